#ifndef ZEL_PLUGIN_HOST_KMODEL_H
#define ZEL_PLUGIN_HOST_KMODEL_H
// Internal: not part of the interface.

#include "plugin/host/kgematrix.h"
#include "plugin/host/kgeometrybase.h"
#include "plugin/host/kobject.h"
#include "plugin/host/ktime.h"

#include <string>
#include <unordered_map>
#include <vector>

class KProperty;

/// Interface ids by which the host's models tell their roles (IQuery). The marker model id is
/// 2561397062 as the host's unsigned word, seen here as an int.
enum EModelInterface : int
{
    kInterfaceCamera = 3000001,
    kInterfaceMarker = 3000005,
    kInterfaceLight = 3000030,
    kInterfaceOpticalModel = 384750369,
    kInterfaceSkeletonRoot = 90234650,
    kInterfaceLimbNode = 348349,
    kInterfaceLimb = 54338798,
    kInterfaceMarkerModel = -1733570234,
    kInterfaceConstraint = 560954866,
};

/// Euler orders, the first axis named applied first (the SDK's codes).
enum ERotationOrder
{
    eEulerXYZ = 0,
    eEulerXZY,
    eEulerYZX,
    eEulerYXZ,
    eEulerZXY,
    eEulerZYX,
    eSphericXYZ,
};

/// Limits of one transform channel: per axis a minimum and a maximum, each active or not.
struct KTransformLimits
{
    /// Whether the limits apply at all.
    bool mActive = false;
    bool mMinActive[3] = {false, false, false};
    bool mMaxActive[3] = {false, false, false};
    double mMin[3] = {0, 0, 0};
    double mMax[3] = {0, 0, 0};
};

/// A node of the host's transform hierarchy: local translation, rotation and scaling (as
/// animatable properties), pre- and post-rotation, rotation and scaling offsets and pivots,
/// rotation order, limits, a look-at target, its parent and children, and its matrices:
/// local = T Roff Rp Rpre R Rpost^-1 Rp^-1 Soff Sp S Sp^-1, global = parent global x local.
class KTransformNode : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }

    explicit KTransformNode(const char* name);
    /// Leaves its parent; its children lose theirs.
    ~KTransformNode() override;

    KProperty* GetLclTranslationProperty() const { return mTranslation; }
    KProperty* GetLclRotationProperty() const { return mRotation; }
    KProperty* GetLclScalingProperty() const { return mScaling; }
    void GetLclTranslation(double v[3]) const;
    void SetLclTranslation(const double v[3]);
    void GetLclRotation(double v[3]) const;
    void SetLclRotation(const double v[3]);
    void GetLclScaling(double v[3]) const;
    void SetLclScaling(const double v[3]);

    enum EVector
    {
        ePreRotation,
        ePostRotation,
        eRotationOffset,
        eRotationPivot,
        eScalingOffset,
        eScalingPivot
    };
    void GetVector(EVector which, double v[3]) const;
    void SetVector(EVector which, const double v[3]);
    ERotationOrder GetRotationOrder() const { return mRotationOrder; }
    void SetRotationOrder(ERotationOrder order) { mRotationOrder = order; }

    /// The rest of a node's set-up that motion files carry; the rotation limits' active flag
    /// is also the node's rotation-active flag.
    struct KSetup
    {
        bool mRotationSpaceForLimitOnly = false;
        double mGeometricTranslation[3] = {0, 0, 0};
        double mGeometricRotation[3] = {0, 0, 0};
        double mGeometricScaling[3] = {1, 1, 1};
        bool mQuaternionInterpolate = false;
        double mRotationStiffness[3] = {0, 0, 0};
        /// 0 RrSs, 1 RSrs, 2 Rrs.
        int mInheritType = 0;
    };
    KSetup& GetSetup() { return mSetup; }
    const KSetup& GetSetup() const { return mSetup; }

    KTransformLimits& GetTranslationLimits() { return mLimits[0]; }
    KTransformLimits& GetRotationLimits() { return mLimits[1]; }
    KTransformLimits& GetScalingLimits() { return mLimits[2]; }
    /// The host brings the limits of older set-ups up to date after they were all set; what
    /// that changes is the host's, the stand-in counts the calls.
    void OldLimitSupportCheck() { ++mOldLimitSupportChecks; }
    int GetOldLimitSupportCheckCount() const { return mOldLimitSupportChecks; }

    /// The node it looks at; null once that is gone.
    KTransformNode* GetLookAt() const;
    void SetLookAt(KTransformNode* target);

    /// Takes the child from its former parent; false for null, itself or one of its ancestors.
    bool AddChild(KTransformNode* child);
    KTransformNode* GetParent() const { return mParent; }
    int GetChildCount() const { return static_cast<int>(mChildren.size()); }
    /// Null outside 0 to count - 1.
    KTransformNode* GetChild(int index) const;

    /// The local or the global matrix.
    void GetTransformMatrix(KgeAMatrix& matrix, bool global) const;

private:
    void Detach();

    KProperty* mTranslation;
    KProperty* mRotation;
    KProperty* mScaling;
    double mVectors[6][3] = {};
    ERotationOrder mRotationOrder = eEulerXYZ;
    KTransformLimits mLimits[3];
    KSetup mSetup;
    int mOldLimitSupportChecks = 0;
    HdlKPlug mLookAt;
    KTransformNode* mParent = nullptr;
    std::vector<KTransformNode*> mChildren;
};

/// A model of the scene: a transform node that can be selected and shown.
class KModel : public KTransformNode
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }

    using KTransformNode::KTransformNode;
    bool IsSelected() const { return mSelected; }
    void SetSelected(bool selected) { mSelected = selected; }
    bool IsShown() const { return mShown; }
    void SetShown(bool shown) { mShown = shown; }
    /// Whether the user may pick it in a viewer, and move it there.
    bool IsPickable() const { return mPickable; }
    void SetPickable(bool pickable) { mPickable = pickable; }
    bool IsTransformable() const { return mTransformable; }
    void SetTransformable(bool transformable) { mTransformable = transformable; }
    /// The host's model type word; bit 0 is set for models that may stand in for a null.
    virtual int ModelGetType() const { return 0; }
    int GetDisplayMode() const { return mDisplayMode; }
    void ModelSetDisplayMode(int mode, int) { mDisplayMode = mode; }

private:
    int mDisplayMode = 0;
    bool mSelected = false;
    bool mShown = true;
    bool mPickable = false;
    bool mTransformable = false;
};

// The host's model classes. Each creator answers a new model named with the given text, not
// yet in any scene (KEntity::ObjectAdd puts it in one).

/// A null; its look is 0 none, 1 cross (the default), 2 and up the host's other looks.
class KModelNull : public KModel
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KModel::KModel;
    static KModelNull* Create(const char* name) { return new KModelNull(name); }
    int ModelGetType() const override { return 1; }
    int GetLook() const { return mLook; }
    void SetLook(int look) { mLook = look; }
    double GetSize() const { return mSize; }
    void SetSize(double size) { mSize = size; }

private:
    int mLook = 1;
    double mSize = 100.0;
};

/// A marker; its kind is 0 standard, 1 optical marker, 2 forward-kinematics effector, 3
/// inverse-kinematics effector.
class KModelMarker : public KModel
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    /// Made with its occlusion and inverse-kinematics reach properties (host/kmarker.cpp).
    KModelMarker(const char* name, int kind);
    int GetMarkerKind() const { return mKind; }
    void SetMarkerKind(int kind) { mKind = kind; }
    // Display values of the marker model interface.
    void GetColor(double rgb[3]) const;
    void SetColor(const double rgb[3]);
    double GetSize() const { return mSize; }
    void SetSize(double size) { mSize = size; }
    int GetLook() const { return mLook; }
    void SetLook(int look) { mLook = look; }
    bool GetShowLabel() const { return mShowLabel; }
    void SetShowLabel(bool show) { mShowLabel = show; }
    // Animatable: how hidden an optical marker is (0 seen, 1 occluded), and how strongly an
    // effector pulls its chain (percent).
    KProperty* GetOcclusionProperty() const { return mOcclusion; }
    KProperty* GetIKReachTranslationProperty() const { return mIKReachTranslation; }
    KProperty* GetIKReachRotationProperty() const { return mIKReachRotation; }

private:
    KProperty* mOcclusion;
    KProperty* mIKReachTranslation;
    KProperty* mIKReachRotation;
    int mKind;
    double mColor[3] = {1, 0, 0};
    double mSize = 100.0;
    int mLook = 0;
    bool mShowLabel = false;
};

class KModelRoot : public KModel
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KModel::KModel;
    int ModelGetType() const override { return 1; }
    double GetSize() const { return mSize; }
    void SetSize(double size) { mSize = size; }

private:
    double mSize = 100.0;
};

class KLimb : public KModel
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    KLimb(const char* name, double length) : KModel(name), mLength(length) {}
    double GetLimbLength() const { return mLength; }
    void SetLimbLength(double length) { mLength = length; }
    double GetSize() const { return mSize; }
    void SetSize(double size) { mSize = size; }
    void GetColor(double rgb[3]) const;
    void SetColor(const double rgb[3]);

private:
    double mLength;
    double mSize = 100.0;
    double mColor[3] = {0.8, 0.8, 0.8};
};

class KLimbNode : public KModel
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KModel::KModel;
    int ModelGetType() const override { return 1; }
    double GetSize() const { return mSize; }
    void SetSize(double size) { mSize = size; }
    void GetColor(double rgb[3]) const;
    void SetColor(const double rgb[3]);

private:
    double mSize = 100.0;
    double mColor[3] = {0.8, 0.8, 0.8};
};

/// A camera: where it is, what it looks at, its up direction (four components, the fourth 1)
/// and its orthographic zoom.
class KCamera : public KModel
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KModel::KModel;
    void GetPosition(double v[4]) const { Copy(mPosition, v); }
    void SetPosition(const double v[4]) { Copy(v, mPosition); }
    void GetInterestPosition(double v[4]) const { Copy(mInterest, v); }
    void SetInterestPosition(const double v[4]) { Copy(v, mInterest); }
    void GetUpVector(double v[4]) const { Copy(mUp, v); }
    void SetUpVector(const double v[4]) { Copy(v, mUp); }
    double GetOrthoZoom() const { return mOrthoZoom; }
    void SetOrthoZoom(double zoom) { mOrthoZoom = zoom; }

private:
    static void Copy(const double* from, double* to)
    {
        for (int i = 0; i < 4; ++i)
            to[i] = from[i];
    }
    double mPosition[4] = {0, 0, 0, 1};
    double mInterest[4] = {0, 0, 0, 1};
    double mUp[4] = {0, 1, 0, 1};
    double mOrthoZoom = 1.0;
};

/// A camera pair for stereo views.
class KCameraStereo : public KCamera
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KCamera::KCamera;
};

class KCameraSwitcher : public KModel
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KModel::KModel;
};

class KLight : public KModel
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KModel::KModel;
};

class KFCurve;
class KTake;

/// The model of a set of optical markers: its markers are its children; the captured
/// trajectories it holds are segments, each assigned to a marker or not, sampled at one period.
class KModelOptical : public KModel
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KModel::KModel;

    struct KSample
    {
        KTime mTime;
        double mX, mY, mZ, mOcclusion;
    };
    /// The new segment's index.
    int AddSegment(const char* name, bool assigned, const std::vector<KSample>& samples);
    /// Replaces a segment's samples and its assignment; nothing outside the segments.
    void SetSegment(int index, bool assigned, const std::vector<KSample>& samples);
    void ClearSegments()
    {
        mSegments.clear();
        mSegmentByName.clear();
    }
    /// The first segment of the name; -1 when none has it.
    int FindSegment(const char* name) const;
    const std::vector<KSample>* GetSegmentSamples(int index) const;
    int GetSegmentCount() const { return static_cast<int>(mSegments.size()); }
    bool IsSegmentAssigned(int index) const;
    /// The children that are markers.
    int GetMarkerCount() const;
    /// Looks the marker children up by name for FindMarker, as they are now.
    void IndexMarkers();
    /// The first marker child of that name at the last IndexMarkers; null when none.
    KModelMarker* FindMarker(const char* name) const;
    /// The segment's samples as keys of the four curves; nothing outside the segments.
    void CopySegmentAnimation(int index, KFCurve* x, KFCurve* y, KFCurve* z, KFCurve* occlusion) const;

    void SetSampling(KTime period, KTime first, KTime last) { mPeriod = period, mFirst = first, mLast = last; }
    KTime GetSamplingPeriod() const { return mPeriod; }
    KTime GetFirstSampleTime() const { return mFirst; }
    KTime GetLastSampleTime() const { return mLast; }

    KTake* GetCurrentTake() const { return mTake; }
    void SetCurrentTake(KTake* take, bool) { mTake = take, ++mTakeSwitches; }
    int GetTakeSwitchCount() const { return mTakeSwitches; }
    /// The host recomputes what its segments show; counted here.
    void RefreshSegments(bool) { ++mRefreshes; }
    int GetRefreshCount() const { return mRefreshes; }

private:
    struct KSegment
    {
        KString mName;
        bool mAssigned;
        std::vector<KSample> mSamples;
    };
    std::vector<KSegment> mSegments;
    /// The first segment of each name: thousands of segments are looked up by name.
    std::unordered_map<std::string, int> mSegmentByName;
    std::unordered_map<std::string, KModelMarker*> mMarkerByName;
    KTime mPeriod;
    KTime mFirst;
    KTime mLast;
    KTake* mTake = nullptr;
    int mTakeSwitches = 0;
    int mRefreshes = 0;
};

// The host's optical library: pouring captured trajectories into an optical model.
/// Starts a pour at the file's frame duration over start to stop; drops the model's segments.
void ImportOpticalSegmentsInit(KModelOptical* optical, KTime frameDuration, KTime start, KTime stop);
/// One trajectory as a new segment named like the file's marker, sampled at the keys of x;
/// with assignToMarkers it is assigned when the model has a marker of that name, else it is
/// left unassigned. With unusedSegments false an occluded-everywhere trajectory is dropped.
void ImportOpticalSegmentsMarker(KModelOptical* optical, const char* name, bool assignToMarkers, bool unusedSegments,
                                 KFCurve* x, KFCurve* y, KFCurve* z, KFCurve* occlusion);
/// The marker's translation and occlusion in the take, sampled every frame duration over the
/// span of its translation keys, become the segment's samples; the segment is then assigned.
/// False for a segment outside the optical model or a marker without translation keys.
bool CopyToOpticalSegment(KModelOptical* optical, int segment, KModelMarker* marker, KTake* take,
                          KTime frameDuration);

class KModelPath : public KModel
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KModel::KModel;
};

/// The geometry of a model; it may hold blend shapes.
class KGeometry : public KGeometryBase
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KGeometryBase::KGeometryBase;
    /// The clusters of the skins that deform it, in order (not owned; each once).
    void AddCluster(KObject* cluster);
    int GetClusterCount() const { return static_cast<int>(mClusters.size()); }
    /// Null outside 0 to count - 1 or once the cluster is gone.
    KObject* GetCluster(int index) const;

private:
    std::vector<HdlKPlug> mClusters;
};

/// A model drawn from a geometry (not owned: the scene holds it).
class KModelPolymesh : public KModel
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KModel::KModel;
    static KModelPolymesh* Create(const char* name, int, bool) { return new KModelPolymesh(name); }
    /// Destroys its geometry when it owns it.
    ~KModelPolymesh() override;
    KGeometry* GetGeometry() const { return static_cast<KGeometry*>(mGeometry.HKPlug()); }
    void SetGeometry(KGeometry* geometry) { mGeometry = geometry ? geometry->GetPlugHdl() : HdlKPlug(); }
    /// A mesh in no scene holds its geometry itself: it is destroyed with the mesh.
    void SetOwnsGeometry(bool owns) { mOwnsGeometry = owns; }
    /// Makes the shape properties of the geometry's shapes; counted.
    void SetupPropertiesForShapes() { ++mShapeSetups; }
    int GetShapeSetupCount() const { return mShapeSetups; }

    // Point caches.
    /// The transform the mesh had when a point-cache recording of it began; identity when cleared.
    const KgeAMatrix& GetPointCacheRecordingOffsetMatrix() const { return mRecordingOffset; }
    void SetPointCacheRecordingOffsetMatrix(const KgeAMatrix& offset) { mRecordingOffset = offset; }
    void ClearPointCacheRecordingOffsetMatrix() { mRecordingOffset = KgeAMatrix(); }
    /// Whether a point-cache deformer deforms the mesh.
    bool ModelHasPointCacheDeformer() const;
    /// Whether the mesh plays its point-cache deformers; on when made.
    void ModelSetPointCacheDeformationFlag(bool on) { mPointCacheDeformation = on; }
    bool ModelGetPointCacheDeformationFlag() const { return mPointCacheDeformation; }
    /// A new mesh of that name with the same geometry and local transform, in no scene yet.
    KModelPolymesh* Clone(const char* name) const;
    /// Gives the mesh a copy of the other mesh's geometry, which the main scene holds.
    void CopyGeometry(const KModelPolymesh& from);

private:
    HdlKPlug mGeometry;
    bool mOwnsGeometry = false;
    int mShapeSetups = 0;
    KgeAMatrix mRecordingOffset;
    bool mPointCacheDeformation = true;
};

/// Whether a plug-in registered a custom storable model class.
bool KModel_GetStoreableCustomModelReigstered();
void KModel_SetStoreableCustomModelReigstered(bool registered);

KModelMarker* KMarkerCreate(const char* name, bool);
KModelMarker* KOpticalMarkerCreate(const char* name);
KModelMarker* KFKEffectorCreate(const char* name);
KModelMarker* KIKEffectorCreate(const char* name);
KModelRoot* KModelRootCreate(const char* name, bool);
KLimb* KLimbCreate(const char* name, double limbLength);
KLimbNode* KLimbNodeCreate(const char* name);
KCamera* KCameraCreate(const char* name, bool, int, bool, bool);
KCameraSwitcher* KCameraSwitcherCreate(const char* name);
KLight* KLightCreate(const char* name);
KModelOptical* KModelOpticalCreate(const char* name);

// Selection over the models of the main scene.
int KModel_GetSelectionCount();
/// Null outside 0 to count - 1.
KModel* KModel_GetSelectedModel(int index);
/// The first selected model of the class; null when none is.
KModel* KModel_GetSelectedObject(int classId);
/// Every model of the main scene.
KGenericObjectList KModel_GetModelSet();
/// The host's display set: the main scene's models that are shown. A model handed to it is
/// shown or hidden as it is told, and the set remembers it was handed over.
class KModelDisplaySet
{
public:
    void Add(KModel* model, bool shown);
    /// Whether the model was handed over and still exists.
    bool Contains(const KModel* model) const;
    /// The main scene's models that are shown.
    int GetCount() const;
    void Reset() { mHandedOver.clear(); }

private:
    std::vector<HdlKPlug> mHandedOver;
};
KModelDisplaySet& KModel_GetModelDisplaySet();

#endif
