#ifndef ZEL_ANIMATION_KFCURVENODE_H
#define ZEL_ANIMATION_KFCURVENODE_H

#include "animation/kfcurve.h"
#include "core/karraytemplate.h"
#include "core/kstring.h"
#include "core/ktime.h"
#include "math/kgematrix.h"
#include "math/kgevector.h"

#include <memory>
#include <vector>

namespace zelsdk_2012_0 {

class KDataType;
class KFCurveNode;
class KSet;
class KZel;

/// Change events a curve node raises.
constexpr int KFCURVENODEEVENT_VISIBILITY = 0x01;
constexpr int KFCURVENODEEVENT_DESTROY = 0x02;
constexpr int KFCURVENODEEVENT_FCURVE = 0x04;
constexpr int KFCURVENODEEVENT_TIMEWARP = 0x08;
constexpr int KFCURVENODEEVENT_LAYERS = 0x10;

/// The changes a curve node accumulated since it last told its callbacks: the union of their
/// kinds (the type word) and how many there were.
class KFCurveNodeEvent : public KEventBase
{
public:
    KFCurveNodeEvent() = default;

    /// Mask, count and data to 0.
    void Clear();
    /// ORs the kind into the mask and counts it.
    void Add(int kind);
    void SetData(void* data) { mData = data; }
    void* GetData() const { return mData; }
    int GetEventCount() const { return mEventCount; }

private:
    int mEventCount = 0;
    void* mData = nullptr;
};

typedef void (*kFCurveNodeCallback)(KFCurveNode* node, KFCurveNodeEvent* event, void* object);

/// A node's registrations (a function and its object at the same index) and its pending event.
struct KFCurveNodeCallbackRecord
{
    KFCurveNodeEvent mEvent;
    KArrayTemplate<kFCurveNodeCallback> mCallbackFunctions;
    KArrayTemplate<void*> mCallbackObjects;
    bool mEnabled = true;
};

/// A saved copy of the candidates of a node, of its children and of its layers. Copies are
/// deep: each state owns its sub-states.
class KFCurveNodeCandidateState
{
public:
    KFCurveNodeCandidateState();
    ~KFCurveNodeCandidateState();
    KFCurveNodeCandidateState(const KFCurveNodeCandidateState& other);
    KFCurveNodeCandidateState& operator=(const KFCurveNodeCandidateState& other);

    /// Visits the saved tree; writes nothing.
    void Dump(int depth = 0) const;
    void SetCandidateTotalTime(KTime& time) { mCandidateTotalTime = time; }
    void SetCandidateSpecificTime(KTime& time) { mCandidateSpecificTime = time; }

    int GetLayerID() const { return mLayerID; }
    KTime GetCandidateTotalTime() const { return mCandidateTotalTime; }
    KTime GetCandidateSpecificTime() const { return mCandidateSpecificTime; }
    const KFCurveNodeCandidateState* GetNextLayerState() const { return mNextLayerState.get(); }
    /// Null past the saved children.
    const KFCurveNodeCandidateState* GetChildState(int index) const;

private:
    friend class KFCurveNode;

    struct Release
    {
        void operator()(KFCurveNodeCandidateState* state) const;
    };
    typedef std::unique_ptr<KFCurveNodeCandidateState, Release> Owned;
    static Owned Make();
    static Owned MakeCopy(const KFCurveNodeCandidateState* state);
    void DropSubStates();

    int mSpecificMethod = 0;
    int mTotalMethod = 0;
    /// One value per channel, at least four.
    std::vector<double> mCandidateTotalValue;
    KTime mCandidateTotalTime = 0;
    double mFCurveCandidateValue = 0.0;
    double mFCurveValue = 0.0;
    KTime mCandidateSpecificTime = 0;
    /// One per child of the saved node.
    std::vector<Owned> mChildStates;
    Owned mNextLayerState;
    int mLayerID = 0;
};

/// The curve engine's tree: a node stands for one animatable value or a group of them; its
/// children are its channels, and it may hold one function curve of its own. Each node also
/// carries a chain of animation layers (nodes of the same shape linked by increasing layer id),
/// an optional time warp, a candidate value and change callbacks.
///
/// Nodes live in SDK memory: make them with KFCurveNodeCreate and end them with Destroy (or a
/// parent's Delete). Evaluation writes the node's values in tree order (own curve first, then
/// the children, depth first) into the caller's doubles; a rotation node (layer type 2)
/// writes three angles, and so does a quaternion base node (layer type 4, layer id 0).
class KFCurveNode
{
public:
    /// How the layers of a node combine.
    enum ELayerType
    {
        eLayerTypeNone = 0,
        eLayerTypeAdd = 1,
        eLayerTypeEulerXYZ = 2,
        eLayerTypeMult = 3,
        eLayerTypeQuat = 4
    };
    /// How a rotation node interpolates between keys (the use-quaternion mode).
    enum EQuaternionInterpolation
    {
        eQuatInterpOff = 0,
        eQuatInterpClassic = 1,
        eQuatInterpSlerp = 2,
        eQuatInterpCubic = 3,
        eQuatInterpTangentDependent = 4
    };

    /// The name record that a node shares with its template copies and its layers.
    struct NameInfo
    {
        KString mName;
        KString mTimeWarpName;
        KDataType* mDataType = nullptr;
        int mRefCount = 1;
    };

    /// Runs the destructor and frees the node; nothing for a null node.
    void Destroy(int local = 0);

    // ---- Tree (children, names, links, flags, callbacks)

    /// Destroys the children (removes them for a container), the own curve, and the next layer
    /// and time warp unless they have other owners.
    virtual void Clear();
    /// Appends; the child's parent becomes this node unless this node is a container. Returns
    /// the index, or -1 for a null child.
    virtual int Add(KFCurveNode* child);
    /// Takes the child out without destroying it; nothing for an index out of range.
    virtual void Remove(int index);
    /// Takes the child out and destroys it; nothing for an index out of range.
    virtual void Delete(int index);
    virtual int GetCount() const;
    /// Null out of range.
    virtual KFCurveNode* Get(int index) const;
    virtual bool IsChild(KFCurveNode* node, bool recursive = false) const;
    /// The first direct child of that type, or null.
    virtual KFCurveNode* Find(KDataType* type) const;
    /// -1 when the node is not a child.
    virtual int Find(KFCurveNode* node) const;
    /// The first child whose name equals the name ignoring case, or -1.
    virtual int Find(const char* name) const;
    virtual void SetParent(KFCurveNode* parent);
    virtual KFCurveNode* GetParent() const;
    /// Inserts before the first child whose name is not below the new one (ignoring case);
    /// the parent is not set. Returns the index, or -1 for a null child.
    virtual int SortedAdd(KFCurveNode* child);

    /// Destroys the node when it is one of the children, taking it out; otherwise nothing.
    void Delete(KFCurveNode* child);

    /// Depth first; "T", "R" and "S" also find the local translation, rotation and scaling.
    KFCurveNode* FindRecursive(const char* name) const;
    KFCurveNode* FindRecursive(KDataType* type) const;
    /// The child of that name, or a new one added (with an empty curve when asked); null when
    /// the heap refuses.
    KFCurveNode* FindOrCreate(const char* name, bool createCurve = true);
    /// The X, Y and Z curves of the translation, rotation and scaling nodes below; false at
    /// the first one missing.
    bool GetTransformCurves(KFCurve* translation[3], KFCurve* rotation[3], KFCurve* scaling[3]) const;

    const char* GetName() const;
    const char* GetTimeWarpName() const;
    void SetTimeWarpName(const char* name);
    /// "" without a data type.
    const char* GetTypeName() const;
    KDataType* GetDataType() const;

    KFCurveNode* TemplateGet() const { return mTemplate; }
    /// Shares the template's name record, and the children take the template's children.
    void TemplateSet(KFCurveNode* templateNode);
    void DataNodeSet(KFCurveNode* node, bool recursive = true);
    /// The end of the chain of data-node links; this node without one.
    KFCurveNode* DataNodeGet();

    KFCurve* FCurveGet() const { return mFCurve; }
    /// Null, with nothing changed, for the current curve. Else stores the curve and answers
    /// the old one (owned by the caller now) or, with destroyOld, destroys it and answers null.
    KFCurve* FCurveSet(KFCurve* curve, bool destroyOld = false);
    void FCurveReplace(KFCurve* curve);
    /// An empty curve on every leaf without one; false when the heap refuses.
    bool CreateFCurve();
    bool FCurveCreated() const;
    /// Null without curve.
    float* GetColor();
    void SetColor(const float* color);
    bool SetPreExtrapolation(unsigned type, bool respectUserLock = true);
    bool SetPreExtrapolationCount(unsigned count, bool respectUserLock = true);
    bool SetPostExtrapolation(unsigned type, bool respectUserLock = true);
    bool SetPostExtrapolationCount(unsigned count, bool respectUserLock = true);
    /// The curves' default values in tree order; answers the position after them.
    double* GetValue(double* values) const;
    const double* SetValue(const double* values);

    KFCurveNode* TimeWarpGet() const { return mTimeWarp; }
    /// Refuses (false, nothing changed) a node whose evaluation would come back here: this node,
    /// one of its ancestors or layers, or a node that reaches one of them.
    bool TimeWarpSet(KFCurveNode* timeWarp);

    int IncReferenceCount() { return ++mReferenceCount; }
    int DecReferenceCount() { return --mReferenceCount; }
    int GetReferenceCount() const { return mReferenceCount; }

    void SetVisibility(bool visible, bool recursive = false, bool onLayers = false, int childIndex = -1);
    bool GetVisibility() const { return (mFlags & kVisible) != 0; }
    bool IsEditable() const { return GetVisibility() && mFCurve; }
    /// On the node, its layers and all their descendants.
    void UserLockAdd() { ChangeUserLock(1); }
    void UserLockRemove() { ChangeUserLock(-1); }
    bool IsUserLocked() const { return mUserLock != 0; }
    int GetUpdateId() const;
    int GetValuesUpdateId() const;
    int GetNodeUpdateId() const { return mNodeUpdateId; }

    int GetIOType() const { return mFlags & kIOType; }
    /// Copies bit 0x01 of the argument.
    void SetIOType(int type);
    int GetContainerType() const { return mFlags & kContainer; }
    /// Copies bit 0x08 of the argument.
    void SetContainerType(int type);
    int GetTakeType() const { return mFlags & kTakeType; }
    /// Copies bit 0x10 of the argument.
    void SetTakeType(int type);
    int IsExpended() const { return mFlags & kExpanded; }
    void SetExpended(bool expanded);
    int IsMultiLayer() const { return mFlags & kMultiLayer; }
    /// On this node and every descendant.
    void SetMultiLayer(bool multiLayer);

    void CallbackRegister(kFCurveNodeCallback callback, void* object);
    void CallbackUnregister(kFCurveNodeCallback callback, void* object);
    /// Enabling delivers the events collected while disabled, once, in registration order.
    bool CallbackEnable(bool enable);
    bool CallbackIsEnable() const;
    void CallbackClear();
    /// Counts the event and, when enabled, delivers it at once, last registration first.
    void CallbackAddEvent(int kind);

    /// A tree of the same shape: sharing the name records (layer id 0), or with its own
    /// records and the given layer id (-1: this node's); with copied or empty curves.
    KFCurveNode* CloneTemplate(bool shareName = false, bool copyCurves = true, bool emptyCurves = false,
                               int layerId = -1);
    KFCurveNode* Clone(bool shareName = false) { return CloneTemplate(shareName, true, false, -1); }

    // ---- Layers

    int GetLayerType() const { return mLayerType; }
    /// Type 4 adds a "W" channel to three, type 2 takes it away from four.
    void SetLayerType(int type, KFCurveNode* objectLayer = nullptr);
    int GetLayerID() const { return mLayerID; }
    void SetLayerID(int id) { mLayerID = id; }
    /// The id when the node is multi-layer, else 0.
    int GetCorrectLayerID(int id) const { return IsMultiLayer() ? id : 0; }
    KFCurveNode* ObjectLayerGet() const { return mObjectLayer; }
    void ObjectLayerSet(KFCurveNode* node) { mObjectLayer = node; }
    /// The neutral value of each channel: 0 added, 1 multiplied, (0, 0, 0, 1) for quaternions.
    /// Answers the position after them.
    double* GetZeroValues(double* values) const;

    KFCurveNode* LayerGet() const { return mNextLayer; }
    /// From this node along the chain: the node of that id, or null.
    KFCurveNode* LayerGet(int id);
    KFCurveNode* GetLayerNode(int id) { return LayerGet(GetCorrectLayerID(id)); }
    /// The node after which layer id belongs; null for id 0.
    KFCurveNode* GetPreviousLayer(int id);
    KFCurveNode* GetCorrectLayer(int id, bool create = false);
    void LayerSet(KFCurveNode* layer, bool destroyOld = true);
    /// Inserts a new layer of that id between the smaller and greater ids.
    void CreateLayerAt(int id);
    KFCurveNode* InsertOrCopyLayer(int id, KFCurveNode* source);
    /// Unlinks the layer of that id (never the base): destroyed with destroy, else answered.
    KFCurveNode* RemoveLayer(int id, bool destroy = true);

    int GetRotationOrder() const { return mRotationOrder; }
    /// On the node and its whole layer chain.
    void SetRotationOrder(int order);
    unsigned short GetUseQuaternion() const { return mUseQuaternion; }
    /// On the node and its layer chain; clears the candidates.
    void SetUseQuaternion(unsigned short mode);

    KFCurveNode* SingleLayerCopy(KTime start, KTime stop);
    KFCurveNode* Copy(KTime start, KTime stop);
    void SingleLayerCopyFrom(KFCurveNode* source, bool transferCurve = false);
    void LayerCopyFromRecursive(KFCurveNode* source, bool transferCurve = false);
    void CopyFrom(KFCurveNode* source, bool transferCurve = false);

    // ---- Evaluation. Each answers the position after the values written; a hint may be null.

    /// The curves alone: no time warp, layers or rotation handling.
    double* Evaluate(double* values, KTime time, int* hint = nullptr);
    /// Time warp, layers, rotation interpolation and, with candidate, the candidates.
    double* GeneralEvaluate(double* values, KTime time, int* hint = nullptr, bool candidate = false);
    double* CandidateEvaluate(double* values, KTime time, int* hint = nullptr);
    /// The raw curves of one layer of the chain; nothing for an id not in it.
    double* EvaluateSpecificLayer(double* values, KTime time, int layerId, int* hint = nullptr);
    double* CandidateEvaluateSpecificLayer(double* values, KTime time, int layerId, int* hint = nullptr);
    /// The accumulator holds one value per channel (one for a node with only its own curve).
    void EvaluateCurvesExceptLayerRecursiveAdd(double* accumulator, KTime time, int layerId, int* hint = nullptr);
    void EvaluateCurvesExceptLayerRecursiveMult(double* accumulator, KTime time, int layerId, int* hint = nullptr);

    // ---- Rotation

    /// The control points of the classic quaternion spline around the time, as absolute
    /// rotations; nothing written when the node does not interpolate there.
    void GetQuaternionInterpolationBezierPoints(KTime time, KgeQuaternion& p0, KgeQuaternion& p1,
                                                KgeQuaternion& p2, KgeQuaternion& p3);
    /// Fold the rotations of the layers before (base included) or after a layer into m or q.
    void EvaluateCurvesBeforeLayerRecursiveEulerXYZ(KgeRMatrix& m, KTime time, int layerId, int* hint = nullptr);
    void EvaluateCurvesAfterLayerRecursiveEulerXYZ(KgeRMatrix& m, KTime time, int layerId, int* hint = nullptr);
    void EvaluateCurvesBeforeLayerRecursiveQuat(KgeQuaternion& q, KTime time, int layerId, int* hint = nullptr);
    void EvaluateCurvesAfterLayerRecursiveQuat(KgeQuaternion& q, KTime time, int layerId, int* hint = nullptr);

    // ---- Candidates

    bool IsCandidate() const { return mCandidateTotalMethod == 2; }
    int GetCandidateSpecificMethod() const { return mCandidateSpecificMethod; }
    void SetCandidateSpecificMethod(int method) { mCandidateSpecificMethod = method; }
    int GetCandidateTotalMethod() const { return mCandidateTotalMethod; }
    void SetCandidateTotalMethod(int method) { mCandidateTotalMethod = method; }
    KTime GetCandidateTotalTime() const { return mCandidateTotalTime; }
    void SetCandidateTotalTime(KTime time) { mCandidateTotalTime = time; }
    /// GetCandidateTotalValueSize doubles.
    double* GetCandidateTotalValue() { return mCandidateTotalValue.data(); }
    /// Copies GetCandidateTotalValueSize doubles.
    void SetCandidateTotalValue(const double* values);
    /// One per channel, at least four.
    int GetCandidateTotalValueSize() const { return static_cast<int>(mCandidateTotalValue.size()); }
    void CandidateGetTotalCandidate(double* values, KTime& time) const;
    /// The stored total, laid out as the node evaluates; nothing without one.
    double* CandidateGet(double* values, int = 0) const;
    double* CandidateGetWithTime(double* values, KTime& time) const;
    bool CandidateClear(int layerId = 0, bool clearLaterLayers = true);
    void CandidateClearSubLayers();
    /// A total candidate (base nodes only); answers the position after the values read.
    const double* CandidateSet(KTime time, const double* values, int layerId = 0, int = -1);
    const double* CandidateSetSpecificLayer(KTime time, const double* values, int layerId = 0);
    /// Null, with the neutral values written, for a layer not in the chain.
    double* CandidateGetSpecificLayer(double* values, KTime& time, int layerId = 0);
    /// The values the layer must take for the combined value to be total (a quaternion for
    /// layer type 4).
    void ComputeCandidateForLayer(double* values, const double* total, KTime time, int layerId, int* hint = nullptr);
    bool CandidateKey(int* lastIndex = nullptr, int layerId = 0, bool* channelMask = nullptr,
                      bool keyNeutralValue = false, int interpolation = KFCURVE_INTERPOLATION_CUBIC,
                      int tangentMode = KFCURVE_TANGEANT_AUTO, int continuity = 0, bool tangentOverride = true,
                      KTime time = kTimeInfinite, double keyIndexTolerance = 0.0);
    bool CandidateKeySpecificLayer(int* lastIndex = nullptr, int layerId = 0, bool* channelMask = nullptr,
                                   int interpolation = KFCURVE_INTERPOLATION_CUBIC,
                                   int tangentMode = KFCURVE_TANGEANT_AUTO, int continuity = 0,
                                   bool tangentOverride = true, KTime time = kTimeInfinite,
                                   double keyIndexTolerance = 0.0);
    void GetCandidateState(KFCurveNodeCandidateState& state) const;
    void SetCandidateState(const KFCurveNodeCandidateState& state, bool removeUnsavedLayers = false);

    // ---- Key queries and editing. A channel mask has one entry per channel of the node it is
    // given to (entry 0 also governs the node's own curve); a null mask selects everything.

    int KeyGetCount(bool includeLayers = false) const;
    void KeyGetCount(int& curveCount, int& totalCount, int& minCount, int& maxCount) const;
    int KeyGetCountOnChild(int childIndex) const;
    bool GetAnimationInterval(KTime& start, KTime& stop) const;
    void GetTimeSpan(KTime& start, KTime& stop) const;
    bool LookLikeSampledData(KTime period);
    void GetCurveWithFirstKey(KFCurve*& curve, bool* mask = nullptr, bool includeLayers = false) const;
    void GetCurveWithLastKey(KFCurve*& curve, bool* mask = nullptr, bool includeLayers = false) const;
    KTime GetFirstKeyTime(bool* mask = nullptr, bool includeLayers = false) const;
    KTime GetLastKeyTime(bool* mask = nullptr, bool includeLayers = false) const;
    KTime GetPrevKeyTime(KTime time, bool* mask = nullptr);
    KTime GetNextKeyTime(KTime time, bool* mask = nullptr, bool includeLayers = false);
    /// 2 when every masked curve is keyed at the time within the value range, 1 when some
    /// are, 0 when none.
    int IsKey(KTime& time, int* hint = nullptr, bool* mask = nullptr, double keyIndexTolerance = 0.0,
              double minimumValue = -1e300, double maximumValue = 1e300);
    const double* KeyAdd(KTime time, const double* values);
    const double* KeyAppend(KTime time, const double* values, bool unrollRotation = false);
    bool Delete(KTime start, KTime stop);
    bool DeleteKey(KTime& time, bool* mask = nullptr, double keyIndexTolerance = 0.0);
    void Replace(KFCurveNode* source, KTime start, KTime stop, bool exactSpan, bool keyBordersWhenEmpty,
                 KTime timeOffset);
    void ReplaceForQuaternion(KFCurveNode* source, KTime start, KTime stop, double scaleStart, double scaleStop,
                              bool exactSpan, bool keyBordersWhenEmpty, KTime timeOffset);
    /// The whole-turn offsets that bring the angles next to the reference; true when the
    /// angles were flipped first.
    bool GetContinuousOffset(double* offset, const double* angles, const double* reference) const;
    void GetContinuousRotation(double* out, const double* angles, KTime time);

    // ---- Records in native scene files (field engine). Readers refuse what would make an unsound
    // tree (records nested deeper than kMaxRecordDepth, layer ids that do not increase, unknown
    // layer types, layers with more channels than their base): the read goes on without it,
    // answers false and leaves eInvalidData in the file's error.

    static constexpr int kMaxRecordDepth = 200;
    /// Writes the record under the field name: the name ("T", "R" or "S" for the local transforms
    /// with short names), the time-warp name and number, the own curve, the children as "Channel"
    /// records, the layer id and type and, unless only defaults are written, the next layer as a
    /// "LayerChannel" record. True. The time-warp number is looked up in the given set (a warp
    /// node's entry with its number as reference), else in the process-wide one: a writer
    /// that passes its own set shares nothing with another thread.
    bool ZelStore(KZel* file, bool onlyDefaults, bool shortNames, bool omitUserNames, const char* fieldName,
                  bool withColor, KFCurve::ZelStoreVersionID version, const KSet* timeWarps = nullptr);
    /// Reads the next "Channel" record into this node: false when there is none.
    bool ZelRetrieve(KZel* file, bool onlyDefaults, bool createMissing, bool withColor);
    /// Reads the block of the current record into this node.
    bool ZelInternalRetrieve(KZel* file, bool onlyDefaults, bool createMissing, bool withColor);
    /// Only the layer id and type, the next layer and the time-warp number of the current block.
    bool ZelLayerAndTimeWarpRetrieve(KZel* file, bool onlyDefaults, bool, bool);
    /// "UserName" of the current block, when not empty, becomes the time-warp name. True.
    bool ZelTimeWarpNameRetrieve(KZel* file);

    /// The engine's plotting reaches the node's sizes and time warp through this; defined by the
    /// plotting code alone.
    struct Plotting;

protected:
    KFCurveNode(const char* name, const char* timeWarpName, KDataType* type, int layerType = eLayerTypeNone,
                int layerId = 0);
    explicit KFCurveNode(KFCurveNode* templateNode);
    virtual ~KFCurveNode();
    KFCurveNode(const KFCurveNode&) = delete;
    KFCurveNode& operator=(const KFCurveNode&) = delete;

    void FromTotalCandidateToSpecificCandidate(int layerId);

    friend KFCurveNode* KFCurveNodeCreate(const char*, const char*, const char*, int, int);
    friend KFCurveNode* KFCurveNodeCreate(const char*, KDataType*, int, int);
    friend KFCurveNode* KFCurveNodeCreate(KFCurveNode*);
    friend KFCurveNode* KFCurveNodeCreate(KZel*, KFCurveNode*, bool, bool, bool);
    friend KFCurveNode* KFCurveNodeLayerCreate(KZel*, KFCurveNode*, bool);
    struct RecordReader;

private:
    static constexpr int kIOType = 0x01;
    static constexpr int kVisible = 0x02;
    static constexpr int kContainer = 0x08;
    static constexpr int kTakeType = 0x10;
    static constexpr int kExpanded = 0x20;
    static constexpr int kMultiLayer = 0x40;

    struct Rotation;

    /// A channel mask with the number of entries it holds; null entries select everything,
    /// and entries past the end select nothing.
    struct Mask
    {
        const bool* mEntries;
        int mSize;
        bool At(int index) const;
        Mask Advance(int index) const;
    };
    Mask MaskOf(const bool* entries) const;

    /// A node in SDK memory; null when the heap refuses.
    static KFCurveNode* Allocate(const char* name, const char* timeWarpName, KDataType* type, int layerType,
                                 int layerId);
    void SetNameInfo(NameInfo* info);
    void ChangeUserLock(int change);
    /// This node's next layer made anew with that id.
    KFCurveNode* LayerCreate(int id, bool destroyOld);
    /// This node when it has the id, else the layer of that id after it; null when none.
    KFCurveNode* LayerFrom(int id);
    /// The time as this node's time warp gives it (the time itself without one).
    KTime Warped(KTime time, bool candidate);
    /// Lowers a shared node's count and destroys it when no owner is left.
    static void ReleaseShared(KFCurveNode* node);
    /// Whether evaluating this node can evaluate target (through children, layers and time
    /// warps).
    bool Reaches(const KFCurveNode* target) const;
    /// An upper bound of the doubles any evaluation of this node writes.
    int ValueCapacity() const;
    /// Where the candidate totals of the children fit.
    void EnsureTotalCapacity(int count);

    double* EvaluateChildren(double* values, KTime time, int* hint, bool candidate);
    double* RotationNodeEvaluate(double* values, KTime time, int* hint, bool candidate, bool);
    double* SpecificLayer(double* values, KTime time, int layerId, int* hint, bool candidate);
    template <typename Combine>
    void EvaluateCurvesExceptLayer(double* accumulator, KTime time, int layerId, int* hint, double neutral,
                                   Combine combine);

    /// The layer's values for a total given as the node evaluates it (Euler angles for a
    /// quaternion node).
    void ComputeCandidateFromTotal(double* values, const double* total, KTime time, int layerId, int* hint);
    /// The channels of this node or its children that have no key in any layer.
    std::vector<bool> UnkeyedChannels() const;
    bool CandidateKeyMasked(int* lastIndex, int layerId, Mask mask, int interpolation, int tangentMode,
                            int continuity, bool tangentOverride, KTime time, double keyIndexTolerance);

    // Key walks, with masks that know their size.
    void CurveWithKey(KFCurve*& curve, Mask mask, bool includeLayers, bool first) const;
    bool PrevKeyTime(KTime time, Mask mask, KTime& found);
    bool NextKeyTime(KTime time, Mask mask, bool includeLayers, KTime& found);
    void IsKeyRecursive(KTime time, int* hint, Mask mask, double tolerance, double minimum, double maximum,
                        int& examined, int& keyed);
    bool DeleteKeyRecursive(KTime time, Mask mask, double tolerance);
    bool KeySpan(KTime& start, KTime& stop) const;

    unsigned short mUseQuaternion = 0;
    NameInfo* mNameInfo = nullptr;
    int mFlags = kExpanded | kMultiLayer;
    int mReferenceCount = 0;
    KArrayTemplate<KFCurveNode*> mNodes;
    KFCurve* mFCurve = nullptr;
    KFCurveNode* mTimeWarp = nullptr;
    KFCurveNode* mNextLayer = nullptr;
    KFCurveNode* mObjectLayer = this;
    KFCurveNode* mTemplate = nullptr;
    KFCurveNode* mDataNode = nullptr;
    KFCurveNode* mParent = nullptr;
    int mLayerType = eLayerTypeNone;
    int mLayerID = 0;
    int mNodeUpdateId = 0;
    int mRotationOrder = 0;
    int mCandidateSpecificMethod = 1;
    int mCandidateTotalMethod = 1;
    /// One value per channel, at least four.
    std::vector<double> mCandidateTotalValue;
    KTime mCandidateTotalTime = kTimeInfinite;
    KFCurveNodeCallbackRecord* mCallback = nullptr;
    int mUserLock = 0;
};

/// A node typed by name (KDataTypeGet); null when the heap refuses.
KFCurveNode* KFCurveNodeCreate(const char* name, const char* timeWarpName, const char* dataTypeName,
                               int layerType = KFCurveNode::eLayerTypeNone, int layerId = 0);
/// The name serves as both names, except for time-warp nodes, whose time-warp name is empty.
KFCurveNode* KFCurveNodeCreate(const char* name, KDataType* type = nullptr,
                               int layerType = KFCurveNode::eLayerTypeNone, int layerId = 0);
/// A node sharing the template's name record.
KFCurveNode* KFCurveNodeCreate(KFCurveNode* templateNode);
/// Reads the next "Channel" record of the current block into the parent's channel it names
/// (by "T", "R" or "S", by name ignoring case, or by the name cut before a "(" suffix), or into a
/// new node (added to the parent) when createMissing is set; records that find no channel are
/// passed over. Null when no "Channel" record is left.
KFCurveNode* KFCurveNodeCreate(KZel* file, KFCurveNode* parent, bool onlyDefaults, bool createMissing,
                               bool withColor);
/// A new top-level node from the next "Channel" record, owned by the caller.
KFCurveNode* KFCurveNodeCreate(KZel* file, bool onlyDefaults, bool withColor);
/// The next "LayerChannel" record read into a new next layer of the node; null without one, or
/// when the record is refused.
KFCurveNode* KFCurveNodeLayerCreate(KZel* file, KFCurveNode* node, bool onlyDefaults);
/// A node for a value of that type, with one channel per member ("X", "Y", "Z", then " ") and
/// the layer type of rotations, scalings or other values.
KFCurveNode* FCurveNodeCreateFromDataType(KDataType* type, const char* name);

} // namespace zelsdk_2012_0

#endif
