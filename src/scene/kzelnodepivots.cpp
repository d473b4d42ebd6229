/*
 * Keeps the pivot values of a node in step across three places: a table of pivot sets in the
 * node's private data, the transform model, and the node's properties. Records and vectors are
 * allocated on first need, and reads of anything not stored fall back to shared defaults. Setters
 * write the table and, for the source set, pass on to the transform model the values it has a
 * counterpart for. UpdatePivotsAndLimitsFromProperties carries property values into the table,
 * model, limits and rotation curves; UpdatePropertiesFromPivotsAndLimits carries the source set
 * and the limits back. Values written through the setters therefore generally reach the properties
 * only once that second method runs.
 */
#include "scene/kzelnode.h"

#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimstack.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelnodeprivate.h"
#include "scene/kzelscene.h"

#include <array>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

using EVector = KZelNode::KPivotSetData::EVector;

// Load-time constants: plain values, nothing allocated.
const KZelVector4 kZeroVector(0.0, 0.0, 0.0, 1.0);
const KZelVector4 kOneVector(1.0, 1.0, 1.0, 1.0);

// The comparison is exact, without tolerance, so 1e-12 already differs from 0. The fourth
// component is ignored, and a NaN never matches, which makes it count as a non-default value.
bool SameXYZ(const KZelVector4& a, const KZelVector4& b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

KgeTVector ToT(const KZelVector4& v) { return KgeTVector(v[0], v[1], v[2]); }
KgeRVector ToR(const KZelVector4& v) { return KgeRVector(v[0], v[1], v[2]); }

KZelVector4 FromProperty(const KZelTypedProperty<zelVectorTemplate3<double>>& property)
{
    return KZelVector4(property.Get());
}

/// Sets the value, unless the property shows it already from its class: that set would
/// store nothing, yet tell every watcher and move the node's change counts, for every node of
/// every write.
template <typename T>
void Assign(KZelTypedProperty<T>& property, const T& value)
{
    constexpr EZelType type = KZelTypedProperty<T>::kType;
    T current = ZelDefaultValue<T>();
    // The inheritance test comes first: a value held by the object itself is set again even when
    // equal. The qualified call picks the base class Get, which reports whether it could fill
    // current; if it could not, the value is set.
    if (property.GetValueInheritType() == eZelInherited && property.KZelProperty::Get(&current, type) &&
        zelIsEqual(&current, &value, type))
        return;
    property.Set(value);
}

// Drops the fourth component, so a w stored in a pivot vector does not reach the property.
void ToProperty(KZelTypedProperty<zelVectorTemplate3<double>>& property, const KZelVector4& v)
{
    Assign(property, zelVectorTemplate3<double>(v[0], v[1], v[2]));
}

// Stored values outside an enumeration never index a table of the transform model.
int TransformOrder(int order) { return order >= eEulerXYZ && order <= eSphericXYZ ? 2 * order : 0; }
// The range check has to happen before the mode is narrowed to unsigned short, where -1 would turn
// into 65535. Unknown modes become 0.
int KnownQuaternionMode(int mode) { return mode >= eQuatInterpOff && mode <= eQuatInterpSquad ? mode : 0; }

} // namespace

// ---------------------------------------------------------------------------------------
// Records and the table

void KZelNode::KPivotSetData::Reset()
{
    // The loop variable is a reference to the pointer, so setting it to null clears the array slot
    // itself and GetVector falls back to the default afterwards.
    for (KZelVector4*& vector : mVectors) {
        ZelSdkFreeObject(vector);
        vector = nullptr;
    }
    mRotationOrder = 0;
    mRotationSpaceForLimitOnly = false;
    mQuaternionInterpolation = 0;
    mPivotState = ePivotInactive;
}

// The neutral value of a scaling is one, that of every other field zero. This is also the value a
// write is compared with to decide whether it needs storing.
const KZelVector4& KZelNode::KPivotSetData::DefaultVector(EVector field)
{
    return field == eGeometricScaling ? kOneVector : kZeroVector;
}

// The reference points at the stored vector or at a shared constant. A later SetVector changes a
// stored vector in place, Reset frees it, and a reference taken before the first store keeps
// showing the default.
const KZelVector4& KZelNode::KPivotSetData::GetVector(EVector field) const
{
    return mVectors[field] ? *mVectors[field] : DefaultVector(field);
}

// Allocates on the first store of a field and overwrites in place after that. The result is false
// only when the allocation gave nothing, in which case the field still reads as its default.
bool KZelNode::KPivotSetData::SetVector(EVector field, const KZelVector4& value)
{
    if (!mVectors[field])
        mVectors[field] = ZelSdkAllocObject<KZelVector4>(value);
    else
        *mVectors[field] = value;
    return mVectors[field] != nullptr;
}

// One constant record serves every table, so reading a set that was never written costs no
// allocation.
const KZelNode::KPivotSetData& KZelNode::KPivotSetData::Defaults()
{
    // Never written, so it never allocates.
    static const KPivotSetData defaults;
    return defaults;
}

// The table owns its records; an entry that was never written has none.
KZelNode::KPivotSetTable::~KPivotSetTable()
{
    for (KSet& set : mSets)
        ZelSdkFreeObject(set.mRecord);
}

// Records stay allocated for reuse, but their vectors are freed. Turning mHoldsDefaults back on
// makes the next default-valued writes no-ops again.
void KZelNode::KPivotSetTable::Reset()
{
    for (KSet& set : mSets) {
        set.mHoldsDefaults = true;
        set.mState = ePivotInactive;
        if (set.mRecord)
            set.mRecord->Reset();
    }
}

// Never allocates: a set without a record reads from the shared defaults.
const KZelNode::KPivotSetData& KZelNode::KPivotSetTable::Read(EPivotSet set) const
{
    const KPivotSetData* record = mSets[set].mRecord;
    return record ? *record : KPivotSetData::Defaults();
}

// Gives the record to write into, creating it if needed. On a failed allocation it returns null
// and leaves mHoldsDefaults as it was, so callers must test the result.
KZelNode::KPivotSetData* KZelNode::KPivotSetTable::Write(EPivotSet set)
{
    KSet& entry = mSets[set];
    if (!entry.mRecord) {
        entry.mRecord = ZelSdkAllocObject<KPivotSetData>();
        if (!entry.mRecord)
            return nullptr;
    }
    // The entry is the authority on the state. It may have been set before the record existed, or
    // the record alone may have been reset, so the record's copy is refreshed on every write.
    entry.mRecord->mPivotState = entry.mState;
    // From here on the set stores defaults too; otherwise a value could not be put back to its
    // default once it had been changed.
    entry.mHoldsDefaults = false;
    return entry.mRecord;
}

// ---------------------------------------------------------------------------------------
// Per-set values

namespace {

/// The write rule: a set that holds defaults stores nothing equal to the default.
KZelNode::KPivotSetData* WriteUnlessDefault(KZelNode::KPivotSetTable& table, KZelNode::EPivotSet set,
                                            bool isDefault)
{
    // On a fresh set, rotation order 0 ends here and allocates nothing. After order 2 has been
    // stored, the flag is off, so a later 0 goes on to Write and replaces the 2.
    if (table.mSets[set].mHoldsDefaults && isDefault)
        return nullptr;
    return table.Write(set);
}

} // namespace

void KZelNode::SetPivotState(EPivotSet set, EPivotState state)
{
    // Only a table reset makes a set inactive again.
    if (!mPrivate || state == ePivotInactive)
        return;
    // The state goes into the table entry directly, not through Write, so activating a set neither
    // allocates a record nor ends its default-holding status.
    mPrivate->mPivots.mSets[set].mState = state;
    if (KPivotSetData* record = mPrivate->mPivots.mSets[set].mRecord)
        record->mPivotState = state;
}

void KZelNode::SetPivotStateRecursive(EPivotSet set, EPivotState state)
{
    std::vector<KZelNode*> pending{this};
    // Walks breadth first over a list that grows during the loop. It goes by index because
    // push_back may move the storage and would invalidate iterators.
    for (size_t i = 0; i < pending.size(); ++i) {
        KZelNode* node = pending[i];
        node->SetPivotState(set, state);
        // Each node once, even where raw connections joined branches.
        for (int c = 0; c < node->GetChildCount(); ++c) {
            KZelNode* child = node->GetChild(c);
            bool seen = false;
            // The list holds visited and waiting nodes alike, including the start node, so a cycle
            // also ends. The linear search makes the cost grow with the square of the node count.
            for (const KZelNode* known : pending)
                seen = seen || known == child;
            if (child && !seen)
                pending.push_back(child);
        }
    }
}

// Reads the table entry, not the record, which may not exist. A node without private data reports
// inactive.
void KZelNode::GetPivotState(EPivotSet set, EPivotState& state) const
{
    state = static_cast<EPivotState>(mPrivate ? mPrivate->mPivots.mSets[set].mState : ePivotInactive);
}

void KZelNode::SetRotationOrder(EPivotSet set, ERotationOrder order)
{
    if (!mPrivate)
        return;
    // The record keeps the order as given, even one outside the enumeration; only the transform
    // model gets a converted value.
    if (KPivotSetData* record = WriteUnlessDefault(mPrivate->mPivots, set, order == 0))
        record->mRotationOrder = order;
    // The model is updated even if the table skipped a default. An in-range order of 2 reaches it
    // as 4, and an order outside the range as 0.
    if (set == eSourcePivot)
        mPrivate->mTransform.GetRotationSpace().GetRotationOrder().SetOrder(TransformOrder(order));
}

void KZelNode::GetRotationOrder(EPivotSet set, ERotationOrder& order) const
{
    order = static_cast<ERotationOrder>(mPrivate ? mPrivate->mPivots.Read(set).mRotationOrder : 0);
}

void KZelNode::SetUseRotationSpaceForLimitOnly(EPivotSet set, bool useForLimitOnly)
{
    if (!mPrivate)
        return;
    // There is no default test here: even false creates the record and ends the default-holding
    // status, after which default values for this set are stored as well. Callers that want
    // defaults skipped must write those values first.
    if (KPivotSetData* record = mPrivate->mPivots.Write(set))
        record->mRotationSpaceForLimitOnly = useForLimitOnly;
    if (set == eSourcePivot)
        mPrivate->mTransform.SetRotationSpaceForLimitOnly(useForLimitOnly);
}

bool KZelNode::GetUseRotationSpaceForLimitOnly(EPivotSet set) const
{
    return mPrivate && mPrivate->mPivots.Read(set).mRotationSpaceForLimitOnly;
}

void KZelNode::SetQuaternionInterpolation(EPivotSet set, EQuaternionInterpolation interpolation)
{
    if (!mPrivate)
        return;
    // For the source set the property is written at once, whether or not the table stores
    // anything. The transform model is not involved.
    if (set == eSourcePivot)
        QuaternionInterpolate.Set(interpolation);
    if (KPivotSetData* record = WriteUnlessDefault(mPrivate->mPivots, set, interpolation == 0))
        record->mQuaternionInterpolation = interpolation;
}

// Answers from the table alone, so a change made directly to the QuaternionInterpolate property
// shows here only after the properties have been carried into the table.
EQuaternionInterpolation KZelNode::GetQuaternionInterpolation(EPivotSet set) const
{
    return static_cast<EQuaternionInterpolation>(mPrivate ? mPrivate->mPivots.Read(set).mQuaternionInterpolation
                                                          : 0);
}

void KZelNode::SetUseQuaternionForInterpolation(EPivotSet set, bool useQuaternion)
{
    if (!mPrivate)
        return;
    // True stores the classic mode, replacing any other mode the set had, and false stores off.
    // Only the table changes; the QuaternionInterpolate property is left alone.
    if (KPivotSetData* record = WriteUnlessDefault(mPrivate->mPivots, set, !useQuaternion))
        record->mQuaternionInterpolation = useQuaternion ? eQuatInterpClassic : eQuatInterpOff;
}

// Every mode other than off counts as true, not just the classic one that the matching setter
// stores.
bool KZelNode::GetUseQuaternionForInterpolation(EPivotSet set) const
{
    return GetQuaternionInterpolation(set) != eQuatInterpOff;
}

namespace {

void StoreVector(KZelNode::KPivotSetTable& table, KZelNode::EPivotSet set, EVector field, const KZelVector4& value)
{
    // Only x, y and z decide. While the set holds defaults, a geometric scaling of (1, 1, 1, 0)
    // counts as default and its w is not kept.
    const bool isDefault = SameXYZ(value, KZelNode::KPivotSetData::DefaultVector(field));
    if (KZelNode::KPivotSetData* record = WriteUnlessDefault(table, set, isDefault))
        record->SetVector(field, value);
}

/// The transform model's counterpart of a pivot-set vector.
void MirrorVector(KAMTransform& transform, EVector field, const KZelVector4& v)
{
    switch (field) {
    case KZelNode::KPivotSetData::eRotationOffset:
        transform.SetROffset(ToT(v));
        break;
    case KZelNode::KPivotSetData::eRotationPivot:
        transform.SetRPivot(ToT(v));
        break;
    case KZelNode::KPivotSetData::ePreRotation:
        transform.SetPreRM(ToR(v));
        break;
    case KZelNode::KPivotSetData::ePostRotation:
        transform.SetPostRM(ToR(v));
        break;
    case KZelNode::KPivotSetData::eScalingOffset:
        transform.SetSOffset(ToT(v));
        break;
    case KZelNode::KPivotSetData::eScalingPivot:
        transform.SetSPivot(ToT(v));
        break;
    default:
        // The transform model has no geometric transform.
        break;
    }
}

} // namespace

void KZelNode::SetPivotVector(EPivotSet set, int field, const KZelVector4& vector)
{
    if (!mPrivate)
        return;
    // The field indexes the vector array without a check, so it must be a valid EVector value.
    const EVector which = static_cast<EVector>(field);
    StoreVector(mPrivate->mPivots, set, which, vector);
    // The source set is mirrored even when nothing was stored.
    if (set == eSourcePivot)
        MirrorVector(mPrivate->mTransform, which, vector);
}

// The reference may point into the set's record: later writes to the field show through it, and it
// must not be used after the set is reset.
const KZelVector4& KZelNode::GetPivotVector(EPivotSet set, int field) const
{
    const EVector which = static_cast<EVector>(field);
    return mPrivate ? mPrivate->mPivots.Read(set).GetVector(which) : KPivotSetData::DefaultVector(which);
}

// The named accessors from here on only choose the field. Setters take the vector by value, so
// passing the result of a getter of the same node is fine even though it refers into the table.
void KZelNode::SetRotationOffset(EPivotSet set, KZelVector4 vector) { SetPivotVector(set, KPivotSetData::eRotationOffset, vector); }
const KZelVector4& KZelNode::GetRotationOffset(EPivotSet set) const { return GetPivotVector(set, KPivotSetData::eRotationOffset); }
void KZelNode::SetRotationPivot(EPivotSet set, KZelVector4 vector) { SetPivotVector(set, KPivotSetData::eRotationPivot, vector); }
const KZelVector4& KZelNode::GetRotationPivot(EPivotSet set) const { return GetPivotVector(set, KPivotSetData::eRotationPivot); }
void KZelNode::SetPreRotation(EPivotSet set, KZelVector4 vector) { SetPivotVector(set, KPivotSetData::ePreRotation, vector); }
const KZelVector4& KZelNode::GetPreRotation(EPivotSet set) const { return GetPivotVector(set, KPivotSetData::ePreRotation); }
void KZelNode::SetPostRotation(EPivotSet set, KZelVector4 vector) { SetPivotVector(set, KPivotSetData::ePostRotation, vector); }
const KZelVector4& KZelNode::GetPostRotation(EPivotSet set) const { return GetPivotVector(set, KPivotSetData::ePostRotation); }
void KZelNode::SetScalingOffset(EPivotSet set, KZelVector4 vector) { SetPivotVector(set, KPivotSetData::eScalingOffset, vector); }
const KZelVector4& KZelNode::GetScalingOffset(EPivotSet set) const { return GetPivotVector(set, KPivotSetData::eScalingOffset); }
void KZelNode::SetScalingPivot(EPivotSet set, KZelVector4 vector) { SetPivotVector(set, KPivotSetData::eScalingPivot, vector); }
const KZelVector4& KZelNode::GetScalingPivot(EPivotSet set) const { return GetPivotVector(set, KPivotSetData::eScalingPivot); }
// The geometric setters change the table only, for the source set too, because MirrorVector has no
// case for their fields.
void KZelNode::SetGeometricTranslation(EPivotSet set, KZelVector4 vector) { SetPivotVector(set, KPivotSetData::eGeometricTranslation, vector); }
// Unlike the pivot getters, the geometric getters return copies, which later writes and resets do
// not touch.
KZelVector4 KZelNode::GetGeometricTranslation(EPivotSet set) const { return GetPivotVector(set, KPivotSetData::eGeometricTranslation); }
void KZelNode::SetGeometricRotation(EPivotSet set, KZelVector4 vector) { SetPivotVector(set, KPivotSetData::eGeometricRotation, vector); }
KZelVector4 KZelNode::GetGeometricRotation(EPivotSet set) const { return GetPivotVector(set, KPivotSetData::eGeometricRotation); }
void KZelNode::SetGeometricScaling(EPivotSet set, KZelVector4 vector) { SetPivotVector(set, KPivotSetData::eGeometricScaling, vector); }
KZelVector4 KZelNode::GetGeometricScaling(EPivotSet set) const { return GetPivotVector(set, KPivotSetData::eGeometricScaling); }

// ---------------------------------------------------------------------------------------
// The transform model and the properties

void KZelNode::PivotSetToAMTransform(EPivotSet set)
{
    if (!mPrivate)
        return;
    // Reading the set yields defaults for whatever is not stored, and these are written too, so no
    // value from a previously loaded set lingers in the model for the fields handled here.
    const KPivotSetData& values = mPrivate->mPivots.Read(set);
    KAMTransform& transform = mPrivate->mTransform;
    transform.GetRotationSpace().GetRotationOrder().SetOrder(TransformOrder(values.mRotationOrder));
    transform.SetRotationSpaceForLimitOnly(values.mRotationSpaceForLimitOnly);
    for (EVector field : {KPivotSetData::eRotationOffset, KPivotSetData::eRotationPivot, KPivotSetData::ePreRotation,
                          KPivotSetData::ePostRotation, KPivotSetData::eScalingOffset, KPivotSetData::eScalingPivot})
        MirrorVector(transform, field, values.GetVector(field));
}

void KZelNode::UpdatePivotsAndLimitsFromProperties()
{
    if (!mPrivate)
        return;
    // The properties are read up front into arrays that pair by index with the field arrays:
    // pivots[2] is PreRotation and fields[2] is ePreRotation. A change to one array needs the same
    // change in the other.
    const KZelVector4 pivots[] = {FromProperty(RotationOffset), FromProperty(RotationPivot), FromProperty(PreRotation),
                                  FromProperty(PostRotation),   FromProperty(ScalingOffset), FromProperty(ScalingPivot)};
    const EVector fields[] = {KPivotSetData::eRotationOffset, KPivotSetData::eRotationPivot,
                              KPivotSetData::ePreRotation,    KPivotSetData::ePostRotation,
                              KPivotSetData::eScalingOffset,  KPivotSetData::eScalingPivot};
    const KZelVector4 geometric[] = {FromProperty(GeometricTranslation), FromProperty(GeometricRotation),
                                     FromProperty(GeometricScaling)};
    const EVector geometricFields[] = {KPivotSetData::eGeometricTranslation, KPivotSetData::eGeometricRotation,
                                       KPivotSetData::eGeometricScaling};
    const int order = RotationOrder.Get();
    const int quaternion = QuaternionInterpolate.Get();

    // Decides whether any property departs from its neutral value. RotationSpaceForLimitOnly does
    // not take part in the decision.
    bool custom = order != 0 || quaternion != 0;
    for (const KZelVector4& v : pivots)
        custom = custom || !SameXYZ(v, kZeroVector);
    for (int i = 0; i < 3; ++i)
        custom = custom || !SameXYZ(geometric[i], KPivotSetData::DefaultVector(geometricFields[i]));

    // With neutral properties the pivot table stays untouched, so a plain node gets no record from
    // this method.
    if (custom) {
        SetRotationOrder(eSourcePivot, static_cast<ERotationOrder>(order));
        for (int i = 0; i < 6; ++i)
            SetPivotVector(eSourcePivot, fields[i], pivots[i]);
        // These go straight to the table, since the transform model has nothing to mirror them to.
        for (int i = 0; i < 3; ++i)
            StoreVector(mPrivate->mPivots, eSourcePivot, geometricFields[i], geometric[i]);
        // Must follow the order and the vectors: this call always creates the record and ends
        // default-holding, so placed earlier it would make every default vector be allocated too.
        SetUseRotationSpaceForLimitOnly(eSourcePivot, RotationSpaceForLimitOnly.Get());
        SetQuaternionInterpolation(eSourcePivot, static_cast<EQuaternionInterpolation>(quaternion));
        KPivotSetTable::KSet& destination = mPrivate->mPivots.mSets[eDestinationPivot];
        // Clears the destination values but keeps the record. The state in the table entry is not
        // changed and returns to the record with the next write.
        if (destination.mRecord)
            destination.mRecord->Reset();
    }
    // The inheritance of the transform model follows its property too.
    const int inherit = InheritType.Get();
    // The raw property value is checked against the enumeration before the cast; anything outside
    // becomes eInheritRrSs.
    mPrivate->mTransform.SetInheritType(inherit >= eInheritRrSs && inherit <= eInheritRrs
                                            ? static_cast<kAMInheritType>(inherit)
                                            : eInheritRrSs);
    // Limits and curve modes are carried over even when the pivots were all neutral.
    CopyLimitsFromProperties();
    HandQuaternionModeToRotationCurves();
}

namespace {

/// The properties of one limit block of the node.
struct KLimitProperties
{
    // The members refer to the node's own properties rather than copies, so one structure serves
    // both reading and writing, and it must not outlive the node. The per-axis flags are pointers
    // because C++ has no arrays of references.
    KZelTypedProperty<bool>& mActive;
    KZelTypedProperty<bool>* mMinActive[3];
    KZelTypedProperty<bool>* mMaxActive[3];
    KZelTypedProperty<zelVectorTemplate3<double>>& mMin;
    KZelTypedProperty<zelVectorTemplate3<double>>& mMax;
};

/// Translation, rotation and scaling, in that order.
std::array<KLimitProperties, 3> LimitProperties(KZelNode& node)
{
    return {{
        {node.TranslationActive, {&node.TranslationMinX, &node.TranslationMinY, &node.TranslationMinZ},
         {&node.TranslationMaxX, &node.TranslationMaxY, &node.TranslationMaxZ}, node.TranslationMin,
         node.TranslationMax},
        {node.RotationActive, {&node.RotationMinX, &node.RotationMinY, &node.RotationMinZ},
         {&node.RotationMaxX, &node.RotationMaxY, &node.RotationMaxZ}, node.RotationMin, node.RotationMax},
        {node.ScalingActive, {&node.ScalingMinX, &node.ScalingMinY, &node.ScalingMinZ},
         {&node.ScalingMaxX, &node.ScalingMaxY, &node.ScalingMaxZ}, node.ScalingMin, node.ScalingMax},
    }};
}

// The order must match that of LimitProperties, because both copy directions pair the two arrays
// by index.
std::array<KZelLimits*, 3> LimitBlocks(KZelNodeLimits& limits)
{
    return {{&limits.mTranslationLimits, &limits.mRotationLimits, &limits.mScalingLimits}};
}

} // namespace

void KZelNode::CopyLimitsFromProperties()
{
    // The private data is used without a check here; the caller must have made sure it exists.
    KZelNodeLimits& limits = mPrivate->mLimits;
    const std::array<KLimitProperties, 3> groups = LimitProperties(*this);
    const std::array<KZelLimits*, 3> blocks = LimitBlocks(limits);
    // The overall switches are set through the node limits rather than through the blocks, which
    // is why they stay outside the loop.
    limits.SetTranslationLimitActive(groups[0].mActive.Get());
    limits.SetRotationLimitActive(groups[1].mActive.Get());
    limits.SetScalingLimitActive(groups[2].mActive.Get());
    for (int g = 0; g < 3; ++g) {
        const KLimitProperties& group = groups[g];
        blocks[g]->SetLimitMinActive(group.mMinActive[0]->Get(), group.mMinActive[1]->Get(), group.mMinActive[2]->Get());
        blocks[g]->SetLimitMaxActive(group.mMaxActive[0]->Get(), group.mMaxActive[1]->Get(), group.mMaxActive[2]->Get());
        blocks[g]->SetLimitMin(FromProperty(group.mMin));
        blocks[g]->SetLimitMax(FromProperty(group.mMax));
    }
}

void KZelNode::HandQuaternionModeToRotationCurves()
{
    const int quaternion = QuaternionInterpolate.Get();
    KZelScene* scene = GetScene();
    // Mode 0 returns early, so curve nodes keep whatever mode they had. A node outside a scene has
    // no stacks to search.
    if (quaternion == 0 || !scene)
        return;
    const unsigned short mode = static_cast<unsigned short>(KnownQuaternionMode(quaternion));
    for (int i = 0; i < scene->GetSrcObjectCount(KZelAnimStack::ClassId); ++i) {
        const KZelObject* stack = scene->GetSrcObject(KZelAnimStack::ClassId, i);
        // The curve node is looked up by stack name, so a stack without a name is skipped.
        if (!stack || !stack->GetName())
            continue;
        // A stack may have no rotation curve node for this node, hence the null test.
        if (KZelAnimCurveNode* curveNode = LclRotation.GetCurveNode(false, stack->GetName()))
            curveNode->SetQuaternionInterpolation(mode);
    }
}

void KZelNode::UpdatePropertiesFromPivotsAndLimits()
{
    if (!mPrivate)
        return;
    // If nothing was stored, this is the shared default record, and the properties receive neutral
    // values through the same path.
    const KPivotSetData& source = mPrivate->mPivots.Read(eSourcePivot);
    ToProperty(RotationOffset, source.GetVector(KPivotSetData::eRotationOffset));
    ToProperty(RotationPivot, source.GetVector(KPivotSetData::eRotationPivot));
    ToProperty(PreRotation, source.GetVector(KPivotSetData::ePreRotation));
    ToProperty(PostRotation, source.GetVector(KPivotSetData::ePostRotation));
    ToProperty(ScalingOffset, source.GetVector(KPivotSetData::eScalingOffset));
    ToProperty(ScalingPivot, source.GetVector(KPivotSetData::eScalingPivot));
    ToProperty(GeometricTranslation, source.GetVector(KPivotSetData::eGeometricTranslation));
    ToProperty(GeometricRotation, source.GetVector(KPivotSetData::eGeometricRotation));
    ToProperty(GeometricScaling, source.GetVector(KPivotSetData::eGeometricScaling));
    // The order goes back exactly as stored, not in the doubled form given to the transform model,
    // so it survives a round trip through the table.
    Assign(RotationOrder, static_cast<ERotationOrder>(source.mRotationOrder));
    Assign(RotationSpaceForLimitOnly, source.mRotationSpaceForLimitOnly);
    Assign(QuaternionInterpolate, static_cast<EQuaternionInterpolation>(source.mQuaternionInterpolation));

    KZelNodeLimits& limits = mPrivate->mLimits;
    const std::array<KLimitProperties, 3> groups = LimitProperties(*this);
    const std::array<KZelLimits*, 3> blocks = LimitBlocks(limits);
    // Listed as translation, rotation, scaling to match the index g used for the groups and blocks
    // below.
    const bool active[] = {limits.GetTranslationLimitActive(), limits.GetRotationLimitActive(),
                           limits.GetScalingLimitActive()};
    for (int g = 0; g < 3; ++g) {
        const KLimitProperties& group = groups[g];
        bool minimum[3];
        bool maximum[3];
        // The block hands out its three flags through reference parameters, so they pass through
        // local arrays before each is assigned to its own property.
        blocks[g]->GetLimitMinActive(minimum[0], minimum[1], minimum[2]);
        blocks[g]->GetLimitMaxActive(maximum[0], maximum[1], maximum[2]);
        Assign(group.mActive, active[g]);
        for (int axis = 0; axis < 3; ++axis)
            Assign(*group.mMinActive[axis], minimum[axis]);
        ToProperty(group.mMin, blocks[g]->GetLimitMin());
        for (int axis = 0; axis < 3; ++axis)
            Assign(*group.mMaxActive[axis], maximum[axis]);
        ToProperty(group.mMax, blocks[g]->GetLimitMax());
    }
}

} // namespace zelsdk_2012_0
