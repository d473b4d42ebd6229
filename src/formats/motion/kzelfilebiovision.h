#ifndef ZEL_FORMATS_MOTION_KZELFILEBIOVISION_H
#define ZEL_FORMATS_MOTION_KZELFILEBIOVISION_H

#include "core/karraytemplate.h"
#include "core/ktime.h"
#include "formats/motion/kzeltextfile.h"
#include "math/kzelvector4.h"

#include <vector>

namespace zelsdk_2012_0 {

class KFCurve;
class KZelNode;
class KZelScene;
class KZelSdkManager;

/// One ROOT, JOINT or End Site of a BVH hierarchy, with the work values of the frame being
/// read and the node and curves made for it.
struct KBVHJoint
{
    KBVHJoint* mParent = nullptr;
    /// Not owned: the file's joint list owns every record.
    KArrayTemplate<KBVHJoint*> mChildren;
    /// At most 127 characters; "End" for an End Site.
    char mName[128] = {};
    int mChannelCount = 0;
    /// Per channel in file order, its index in KZelFileBiovision::smChannels.
    int mChannels[6] = {};
    bool mEndSite = false;
    KZelVector4 mOffset{0.0, 0.0, 0.0, 1.0};
    KZelVector4 mTranslation{0.0, 0.0, 0.0, 1.0};
    /// X, Y, Z Euler degrees of the frame, and of the frame before.
    double mRotation[3] = {};
    double mPreviousRotation[3] = {};
    KZelNode* mNode = nullptr;
    /// Translation X, Y, Z, then rotation X, Y, Z.
    KFCurve* mCurves[6] = {};
    /// The values of the keys read for each curve, appended to it when the frames are read.
    std::vector<float> mKeys[6];

    /// The translation (the offset with the position channels in its place) and the X-Y-Z
    /// rotation of the rotation channels composed in file order, from the joint's values.
    void ApplyChannels(const double* values);
    /// Key index of the translation curves (six-channel joints only) and of the rotation
    /// curves, the rotation first brought closest to the frame before. The keys wait in mKeys.
    void SetFrameKeys(int index);
};

/// The BVH file: the hierarchy of joints with their offsets and channels, the motion header,
/// and one line of channel values per frame. Reads a file into joint records, builds the
/// skeleton and its curves in a scene, reads the frames, and prints every element for the
/// writer.
class KZelFileBiovision : public KZelTextFile
{
public:
    explicit KZelFileBiovision(bool messagesEnabled);
    ~KZelFileBiovision() override;

    /// From the first line to the motion header; the frame lines come next.
    bool ReadMain();
    /// Finds the motion header and fills the frame count and time mode options from it.
    /// Sets MotionCreateReferenceNode to true whatever it finds.
    bool ReadOptions();
    /// At a line that starts with ROOT: the root block.
    bool ReadHierarchy();
    bool ReadRoot();
    bool ReadJoint(KBVHJoint* parent);
    bool ReadEndSite(KBVHJoint* parent);
    bool ReadOffset(KBVHJoint* joint);
    bool ReadChannels(KBVHJoint* joint);
    bool ReadMotionHeader();
    /// Up to count numbers; the result of the last read (true for 0).
    bool ReadOneFrame(double* values, int count);

    /// The take's stack and one limb node per joint with its curves under parent. False only
    /// when memory runs out.
    bool CreateNodes(KZelSdkManager* manager, KZelScene* scene, KZelNode* parent, const char* takeName);
    /// One key per frame on every joint's curves, then the global curve filters; true when
    /// every requested frame was read (and memory held).
    bool ReadFrames();

    void PrintJointBegin(const char* name, bool isRoot, const KZelVector4& offset, int depth, bool rotationOnly,
                         bool zxy);
    void PrintJointEnd(int depth);
    void PrintJointEndSite(const KZelVector4& offset, int depth);
    void PrintMotionHeader(int frameCount, double frameTime);
    void PrintMotionFrameBegin();
    void PrintMotionFrameEnd();
    /// The rotation is printed backwards: its components already stand in the order that
    /// the CHANNELS line reads backwards.
    void PrintMotion(bool isRoot, const KZelVector4& translation, const KZelVector4& rotation, bool rotationOnly,
                     bool zxy);

    int GetJointCount() const { return mJoints.GetCount(); }
    KBVHJoint* GetJoint(int index) const { return mJoints.GetAt(index); }
    /// The number of values on a frame line.
    int GetChannelTotal() const { return mChannelTotal; }
    int GetFrameCount() const { return mFrameCount; }
    double GetFrameTime() const { return mFrameTime; }

    static const char* const smType;
    static const char* const smDel;
    static const char* const smCom;
    static KToken smMain[];
    static KToken smHierarchy[];
    static KToken smJoint[];
    static KToken smChannels[];
    static KToken smMotion[];

private:
    /// A record appended to the list and to its parent's children; null when memory runs out.
    KBVHJoint* NewJoint(KBVHJoint* parent);
    bool ReadJointBlock(KBVHJoint* joint);
    /// Up to frames frame lines into the joints' waiting keys, with room made for reserved,
    /// their times into times; the frames read, -1 when memory ran out.
    int ReadFrameLines(int frames, int reserved, KTime time, KTime step, std::vector<KTime>& times);
    /// Each joint's waiting keys onto its curves, the modification of the curves ended and the
    /// filters run; false when a curve cannot hold its keys.
    bool EndFrames(const std::vector<KTime>& times);
    void FreeJoints();
    void PrintOffset(const KZelVector4& offset, int depth);

    KArrayTemplate<KBVHJoint*> mJoints;
    int mChannelTotal = 0;
    int mFrameCount = 0;
    double mFrameTime = 0.0;
};

} // namespace zelsdk_2012_0

#endif
