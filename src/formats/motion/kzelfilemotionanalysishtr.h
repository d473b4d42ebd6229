#ifndef ZEL_FORMATS_MOTION_KZELFILEMOTIONANALYSISHTR_H
#define ZEL_FORMATS_MOTION_KZELFILEMOTIONANALYSISHTR_H

#include "core/karraytemplate.h"
#include "core/ktime.h"
#include "formats/motion/kzeltextfile.h"
#include "math/kzelvector4.h"

namespace zelsdk_2012_0 {

class KFCurve;
class KZelDocument;
class KZelNode;
class KZelPose;
class KZelScene;
class KZelSdkManager;

/// One segment of an HTR hierarchy: its names, its base position in scene units and degrees,
/// and the node and curves made for it.
struct KZelHtrSegment
{
    KZelHtrSegment();

    /// Both names, each cut at 255 characters.
    void SetNames(const char* name, const char* parentName);
    /// The base translation and length as given; the rotation of the file's X, Y, Z angles in
    /// the rotation order of the code.
    void SetBase(const KZelVector4& translation, const double* euler, int orderCode, double length);
    /// Empties the keys of every curve there is, with room for count keys.
    void BeginKeys(int count);
    void EndKeys();
    /// Key index at the time on every curve there is: translation, rotation, scaling.
    void SetFrameKeys(int index, KTime time, const double* translation, const double* rotation,
                      const double* scaling);

    char mName[256];
    char mParentName[256];
    KZelVector4 mBaseTranslation;
    /// A rotation matrix, 16 values row after row.
    double mBaseRotation[16];
    double mBoneLength = 0.0;
    KZelNode* mNode = nullptr;
    /// Translation X, Y, Z, rotation X, Y, Z, scaling X, Y, Z.
    KFCurve* mCurves[9] = {};
};

/// The HTR file: a header, the segment hierarchy, the base positions and one frame section
/// per segment. Reads a file into segment records, builds the skeleton with its rest pose and
/// curves in a scene, reads the frames, and prints every element for the writer.
class KZelFileMotionAnalysisHtr : public KZelTextFile
{
public:
    explicit KZelFileMotionAnalysisHtr(bool messagesEnabled);
    ~KZelFileMotionAnalysisHtr() override;

    /// The header only: fills the frame count and time mode options. Sets
    /// MotionCreateReferenceNode to true whatever it finds.
    bool ReadOptions();
    /// Header, hierarchy and base positions; the first frame section's line is then current.
    bool ReadMain();
    bool ReadHeaderLine();
    bool ReadHierarchyLine();
    bool ReadBasePositionLine();
    /// The first record of that name, or null.
    KZelHtrSegment* FindSegment(const char* name) const;
    KZelHtrSegment* FindSegmentByNode(const KZelNode* node) const;

    /// One limb node per segment under parent, placed by its base position, with its curves
    /// in the take, and an end node below every leaf. False without segments, with no root or
    /// a second one, a parent loop, nesting beyond 256, or when memory runs out.
    bool CreateNodes(KZelSdkManager* manager, KZelDocument* scene, KZelNode* parent, const char* takeName);
    void SetEndSite(KZelHtrSegment* segment);
    /// Every segment's frame section into keys, converted through the hierarchy, then the
    /// global curve filters.
    bool ReadFrames(KZelNode* parent);
    /// The segment of the frame section that starts at the current line.
    KZelHtrSegment* ReadFrameHeader();
    bool ReadFrameLine(KZelHtrSegment* segment, int index, KTime time);
    /// Frame index of the node and those below, given the parent's global transform.
    bool ConvertFrame(KZelNode* node, const double* parentGlobal, int index);
    /// A rest pose named name + "_RESTPOSE" with every segment's base position.
    bool CreateRestPose(KZelSdkManager* manager, KZelScene* scene, const char* name);
    /// The scene's first pose named name + "_RESTPOSE".
    static KZelPose* FindRestPose(KZelScene* scene, const char* name);

    void PrintHeader(int segmentCount, int frameCount, int frameRate);
    void PrintHierarchyHeader();
    /// A null parent is "GLOBAL".
    void PrintHierarchy(const char* name, const char* parentName);
    void PrintBasePositionHeader();
    void PrintBasePosition(const char* name, const KZelVector4& translation, const KZelVector4& rotation,
                           double length);
    void PrintFrameHeader(const char* name);
    void PrintFrame(int frame, const KZelVector4& translation, const KZelVector4& rotation);
    void PrintEndOfFile();

    int GetSegmentCount() const { return mSegments.GetCount(); }
    KZelHtrSegment* GetSegment(int index) const { return mSegments.GetAt(index); }
    int GetHeaderSegmentCount() const { return mSegmentCount; }
    int GetFrameCount() const { return mFrameCount; }
    int GetDataFrameRate() const { return mDataFrameRate; }
    /// Scene units per file length unit, and degrees per file angle unit.
    double GetLengthFactor() const { return mLengthFactor; }
    double GetAngleFactor() const { return mAngleFactor; }
    double GetScaleFactor() const { return mScaleFactor; }
    int GetRotationOrderCode() const { return mRotationOrderCode; }

    static const char* const smType;
    static const char* const smDel;
    static const char* const smCom;
    static KToken smSections[];
    static KToken smHeaderKeys[];
    static KToken smFileTypes[];
    static KToken smDataTypes[];
    static KToken smEulerOrders[];
    static const int smEulerOrderCodes[];
    static KToken smLengthUnits[];
    static const double smLengthFactors[];
    static KToken smAngleUnits[];
    static const double smAngleFactors[];
    static KToken smAxes[];

private:
    enum ESection
    {
        eSectionNone = -1,
        eSectionHeader = 0,
        eSectionHierarchy = 1,
        eSectionBasePosition = 2,
        eSectionComplete = 100
    };

    struct KIndex;

    void FreeSegments();
    /// The names and nodes of the records, for lookups that a long file makes often.
    void BuildIndex();
    /// Reports the message as an error; false.
    bool Fail(const char* message);
    /// The messages of the steps after the one that failed.
    void ReportAfter(const char* const* messages, int count, int failed);
    /// The record of the frame section word "[name]"; null when none.
    KZelHtrSegment* SegmentOfSection(const char* word) const;

    int mFileType = 0;
    int mDataType = 0;
    int mFileVersion = 1;
    int mSegmentCount = 0;
    int mFrameCount = 0;
    int mDataFrameRate = 60;
    int mEulerOrder = 0;
    int mCalibrationUnits = 0;
    int mRotationUnits = 0;
    int mGravityAxis = 1;
    int mBoneLengthAxis = 1;
    double mScaleFactor = 1.0;
    int mRotationOrderCode = 0;
    double mLengthFactor = 0.1;
    double mAngleFactor = 1.0;
    int mSection = eSectionNone;
    KArrayTemplate<KZelHtrSegment*> mSegments;
    int mSegmentIndex = 0;
    /// The record whose node hangs below the parent given to CreateNodes; -1 before.
    int mRootSegment = -1;
    KIndex* mIndex = nullptr;
};

} // namespace zelsdk_2012_0

#endif
