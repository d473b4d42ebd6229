/*
 * Implements a tree of animation nodes in which a node can hold one curve, child nodes, a next
 * layer and a time warp. A non-container node owns its children and destroys them, while a
 * container only refers to them. Next layers and time warps are shared by reference count, and
 * name records are shared between a node and those made from it as a template. Searches, value
 * transfer, curve creation and cloning walk the tree depth first. Changes to curve, time warp or
 * visibility raise events, which are delivered at once or gathered while callbacks are disabled.
 */
#include "animation/kfcurvenode.h"

#include "core/kzelmemoryallocator.h"
#include "object/kdatatype.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_set>

namespace zelsdk_2012_0 {

namespace {

// Placement new is used because the memory comes from ZelSdkMalloc, so ReleaseNameInfo must run
// the destructor by hand and then call ZelSdkFree. Null names are stored as empty strings; a null
// result means that the allocation failed.
KFCurveNode::NameInfo* NewNameInfo(const char* name, const char* timeWarpName, KDataType* type)
{
    void* memory = ZelSdkMalloc(sizeof(KFCurveNode::NameInfo));
    if (!memory)
        return nullptr;
    auto* info = new (memory) KFCurveNode::NameInfo();
    info->mName = name ? name : "";
    info->mTimeWarpName = timeWarpName ? timeWarpName : "";
    info->mDataType = type;
    return info;
}

// Drops one share and frees the record with the last one. Null is accepted, so a node whose name
// record was never allocated can still be torn down.
void ReleaseNameInfo(KFCurveNode::NameInfo* info)
{
    if (info && --info->mRefCount <= 0) {
        info->~NameInfo();
        ZelSdkFree(info);
    }
}

unsigned char LowerAscii(char c)
{
    // Plain char may be signed, so the range test is done on the unsigned value. Bytes outside A
    // to Z, including those of multi-byte characters, come back unchanged: 'Q' gives 'q', '7'
    // stays '7'.
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

/// As KString::CompareNoCase, without a copy: searches compare a name with every node of a tree.
bool SameName(const char* a, const char* b)
{
    // A null name counts as empty, so null and "" match each other.
    a = a ? a : "";
    b = b ? b : "";
    for (;; ++a, ++b) {
        const unsigned char ca = LowerAscii(*a);
        if (ca != LowerAscii(*b))
            return false;
        // Both characters are equal here, so a zero ends both strings together. For "T" against
        // "Tx" the second step compares 0 with 'x' and has already returned false, so neither
        // string is read past its end.
        if (ca == 0)
            return true;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Events.

void KFCurveNodeEvent::Clear()
{
    mType = 0;
    mEventCount = 0;
    mData = nullptr;
}

// Kinds are merged as bits while the count grows per call: adding kinds 1 and 4 leaves mType at 5
// and the count at 2. The order of the events is not kept.
void KFCurveNodeEvent::Add(int kind)
{
    mType |= kind;
    ++mEventCount;
}

// ---------------------------------------------------------------------------------------------
// Construction and destruction.

KFCurveNode::KFCurveNode(const char* name, const char* timeWarpName, KDataType* type, int layerType, int layerId)
    : mNameInfo(NewNameInfo(name, timeWarpName, type)), mCandidateTotalValue(4, 0.0)
{
    SetLayerType(layerType, nullptr);
    mLayerID = layerId;
}

// Copies the settings of the template and takes a share of its name record, so a later
// SetTimeWarpName on either node is seen by both. Children, curve and layer id are not taken over;
// CloneTemplate adds the children and curves itself.
KFCurveNode::KFCurveNode(KFCurveNode* templateNode) : mCandidateTotalValue(templateNode->mCandidateTotalValue)
{
    mTemplate = templateNode;
    SetNameInfo(templateNode->mNameInfo);
    SetLayerType(templateNode->mLayerType, nullptr);
    mRotationOrder = templateNode->mRotationOrder;
    mUseQuaternion = templateNode->mUseQuaternion;
    mCandidateSpecificMethod = templateNode->mCandidateSpecificMethod;
    mCandidateTotalMethod = templateNode->mCandidateTotalMethod;
    mCandidateTotalTime = templateNode->mCandidateTotalTime;
}

KFCurveNode::~KFCurveNode()
{
    // Listeners are told first, while the children, curve and name are still in place. The record
    // is freed right after, so no later step of the teardown can call them again.
    CallbackAddEvent(KFCURVENODEEVENT_DESTROY);
    if (mCallback) {
        mCallback->~KFCurveNodeCallbackRecord();
        ZelSdkFree(mCallback);
        mCallback = nullptr;
    }
    Clear();
    // Delete has already reset mParent through Remove, so this lookup matters when a node is
    // destroyed directly: without it the parent would keep a dangling pointer.
    if (mParent) {
        const int index = mParent->mNodes.Find(this);
        if (index >= 0)
            mParent->mNodes.RemoveAt(index);
    }
    SetNameInfo(nullptr);
    mNodes.Clear();
}

// Pairs with the ZelSdkMalloc in the creation functions, so it must not be called on a node made
// in any other way. The pointer is dead once this returns.
void KFCurveNode::Destroy(int)
{
    this->~KFCurveNode();
    ZelSdkFree(this);
}

KFCurveNode* KFCurveNode::Allocate(const char* name, const char* timeWarpName, KDataType* type, int layerType,
                                   int layerId)
{
    void* memory = ZelSdkMalloc(sizeof(KFCurveNode));
    if (!memory)
        return nullptr;
    KFCurveNode* node = new (memory) KFCurveNode(name, timeWarpName, type, layerType, layerId);
    // The constructor cannot report that the name record failed to allocate, so it is checked here
    // and the half-made node is destroyed. Callers get either a node with a name record or null.
    if (!node->mNameInfo) {
        node->Destroy();
        return nullptr;
    }
    return node;
}

KFCurveNode* KFCurveNodeCreate(const char* name, const char* timeWarpName, const char* dataTypeName, int layerType,
                               int layerId)
{
    return KFCurveNode::Allocate(name, timeWarpName, KDataTypeGet(dataTypeName), layerType, layerId);
}

KFCurveNode* KFCurveNodeCreate(const char* name, KDataType* type, int layerType, int layerId)
{
    // The time warp name defaults to the node's own name, except for a node that is itself of the
    // time warp type, which gets an empty one.
    return KFCurveNode::Allocate(name, type == KDataTypeTimeWarp::DataType ? "" : name, type, layerType, layerId);
}

KFCurveNode* KFCurveNodeCreate(KFCurveNode* templateNode)
{
    if (!templateNode)
        return nullptr;
    void* memory = ZelSdkMalloc(sizeof(KFCurveNode));
    return memory ? new (memory) KFCurveNode(templateNode) : nullptr;
}

// Picks the layer type from the data type: rotations use eLayerTypeEulerXYZ, scalings
// eLayerTypeMult, and the rest eLayerTypeAdd. A type with more than one member also gets one child
// per member, so three members give X, Y and Z, and a fourth child would be named " ". A null or
// single-member type yields a node without children.
KFCurveNode* FCurveNodeCreateFromDataType(KDataType* type, const char* name)
{
    int layerType = KFCurveNode::eLayerTypeAdd;
    if (type == KDataTypeRotation::DataType || type == KDataTypeLclRotation::DataType ||
        type == KDataTypeMatrixRotation::DataType)
        layerType = KFCurveNode::eLayerTypeEulerXYZ;
    else if (type == KDataTypeScaling::DataType || type == KDataTypeLclScaling::DataType ||
             type == KDataTypeMatrixScaling::DataType || type == KDataTypeScalingUV::DataType)
        layerType = KFCurveNode::eLayerTypeMult;

    KFCurveNode* node = KFCurveNodeCreate(name, type, layerType, 0);
    if (!node || !type || type->GetMemberCount() <= 1)
        return node;
    static const char* const kNames[] = {"X", "Y", "Z"};
    for (int i = 0; i < type->GetMemberCount(); ++i) {
        KFCurveNode* child = KFCurveNodeCreate(i < 3 ? kNames[i] : " ", nullptr, 0, 0);
        if (!child) {
            // Destroying the node also destroys the children added so far, so nothing is left
            // behind on failure.
            node->Destroy();
            return nullptr;
        }
        node->Add(child);
    }
    return node;
}

// ---------------------------------------------------------------------------------------------
// Children.

void KFCurveNode::Clear()
{
    // Runs from the end because both branches take the entry out of mNodes; going upwards would
    // skip the entry that moves into the freed slot.
    for (int i = GetCount() - 1; i >= 0; --i) {
        // A container does not own its entries, so they are only unlinked; otherwise the child is
        // destroyed with its whole subtree.
        if (GetContainerType())
            Remove(i);
        else
            Delete(i);
    }
    mNodes.Clear();
    if (mFCurve) {
        mFCurve->Destroy();
        mFCurve = nullptr;
    }
    // The links are dropped with this node's share: a second Clear (the destructor's) must not
    // release the same share again.
    ReleaseShared(mNextLayer);
    mNextLayer = nullptr;
    mObjectLayer = this;
    ReleaseShared(mTimeWarp);
    mTimeWarp = nullptr;
}

// Gives up one share of a next layer or time warp and destroys the node when no share is left. The
// caller must reset its own pointer, since the node may be gone afterwards.
void KFCurveNode::ReleaseShared(KFCurveNode* node)
{
    if (node && node->DecReferenceCount() <= 0)
        node->Destroy();
}

int KFCurveNode::Add(KFCurveNode* child)
{
    if (!child)
        return -1;
    // A container leaves the parent of the child alone, because that still names the node which
    // really holds it. Remove follows the same rule.
    if (!GetContainerType())
        child->SetParent(this);
    mNodes.Add(child);
    return mNodes.GetCount() - 1;
}

int KFCurveNode::SortedAdd(KFCurveNode* child)
{
    if (!child)
        return -1;
    const int count = GetCount();
    int index = 0;
    // Stops at the first name that is not smaller, ignoring case, so the children must already be
    // in order. Adding "b" to "A", "C" gives index 1, and a name equal to an existing one goes in
    // front of it.
    while (index < count && KString(Get(index)->GetName()).CompareNoCase(child->GetName()) < 0)
        ++index;
    mNodes.InsertAt(index, child);
    return index;
}

void KFCurveNode::Remove(int index)
{
    KFCurveNode* child = Get(index);
    if (!child)
        return;
    if (!GetContainerType())
        child->SetParent(nullptr);
    mNodes.RemoveAt(index);
}

void KFCurveNode::Delete(int index)
{
    KFCurveNode* child = Get(index);
    if (!child)
        return;
    // Unlinking comes first so that the destructor of the child finds no parent to search. Below a
    // container the parent is kept, and the destructor then unlinks the child from that node as
    // well.
    Remove(index);
    child->Destroy();
}

void KFCurveNode::Delete(KFCurveNode* child)
{
    const int index = child ? Find(child) : -1;
    if (index >= 0)
        Delete(index);
}

int KFCurveNode::GetCount() const
{
    return mNodes.GetCount();
}

KFCurveNode* KFCurveNode::Get(int index) const
{
    // Out-of-range indexes give null, which lets callers pass the -1 of a failed Find straight in,
    // as FindOrCreate does.
    return index >= 0 && index < mNodes.GetCount() ? mNodes.GetAt(index) : nullptr;
}

bool KFCurveNode::IsChild(KFCurveNode* node, bool recursive) const
{
    for (int i = 0; i < GetCount(); ++i) {
        KFCurveNode* child = Get(i);
        if (child == node || (recursive && child->IsChild(node, true)))
            return true;
    }
    return false;
}

KFCurveNode* KFCurveNode::Find(KDataType* type) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (Get(i)->GetDataType() == type)
            return Get(i);
    return nullptr;
}

int KFCurveNode::Find(KFCurveNode* node) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (Get(i) == node)
            return i;
    return -1;
}

int KFCurveNode::Find(const char* name) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (SameName(Get(i)->GetName(), name))
            return i;
    return -1;
}

void KFCurveNode::SetParent(KFCurveNode* parent)
{
    mParent = parent;
}

KFCurveNode* KFCurveNode::GetParent() const
{
    return mParent;
}

// Tests a child before its subtree, and that subtree before the next sibling, so a deep match
// under the first child wins over a direct match on the second. Names compare without case, but
// the aliases "T", "R" and "S" must be upper case; they also match a child by its local
// translation, rotation or scaling type, whatever its name.
KFCurveNode* KFCurveNode::FindRecursive(const char* name) const
{
    const bool t = name && std::strcmp(name, "T") == 0;
    const bool r = name && std::strcmp(name, "R") == 0;
    const bool s = name && std::strcmp(name, "S") == 0;
    for (int i = 0; i < GetCount(); ++i) {
        KFCurveNode* child = Get(i);
        KDataType* type = child->GetDataType();
        if (SameName(child->GetName(), name) || (t && type == KDataTypeLclTranslation::DataType) ||
            (r && type == KDataTypeLclRotation::DataType) || (s && type == KDataTypeLclScaling::DataType))
            return child;
        if (KFCurveNode* found = child->FindRecursive(name))
            return found;
    }
    return nullptr;
}

KFCurveNode* KFCurveNode::FindRecursive(KDataType* type) const
{
    for (int i = 0; i < GetCount(); ++i) {
        KFCurveNode* child = Get(i);
        if (child->GetDataType() == type)
            return child;
        if (KFCurveNode* found = child->FindRecursive(type))
            return found;
    }
    return nullptr;
}

// Looks at direct children only. With createCurve, an existing child that lacks a curve is given
// one too, while a curve already present is kept.
KFCurveNode* KFCurveNode::FindOrCreate(const char* name, bool createCurve)
{
    KFCurveNode* node = Get(Find(name));
    if (!node) {
        node = KFCurveNodeCreate(name, static_cast<KDataType*>(nullptr), 0, 0);
        if (!node)
            return nullptr;
        Add(node);
    }
    if (createCurve && !node->mFCurve) {
        KFCurve* curve = KFCurveCreate();
        if (!curve)
            return nullptr;
        node->FCurveSet(curve, true);
    }
    return node;
}

namespace {

// Looks for the transform node by name and then by type, and fetches its X, Y and Z curves. It
// succeeds only when the three axes exist and have curves; on failure the array may be partly
// filled.
bool TransformCurves(const KFCurveNode& root, const char* name, KDataType* type, KFCurve* curves[3])
{
    KFCurveNode* node = root.FindRecursive(name);
    if (!node)
        node = root.FindRecursive(type);
    if (!node)
        return false;
    static const char* const kAxes[] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        KFCurveNode* axis = node->FindRecursive(kAxes[i]);
        curves[i] = axis ? axis->FCurveGet() : nullptr;
        if (!curves[i])
            return false;
    }
    return true;
}

} // namespace

bool KFCurveNode::GetTransformCurves(KFCurve* translation[3], KFCurve* rotation[3], KFCurve* scaling[3]) const
{
    // Evaluation stops at the first transform that fails, so after false the later arrays are
    // untouched and earlier ones may hold curves. The result must be checked before any of them is
    // used.
    return TransformCurves(*this, "T", KDataTypeLclTranslation::DataType, translation) &&
           TransformCurves(*this, "R", KDataTypeLclRotation::DataType, rotation) &&
           TransformCurves(*this, "S", KDataTypeLclScaling::DataType, scaling);
}

// ---------------------------------------------------------------------------------------------
// Names, template and data node.

const char* KFCurveNode::GetName() const
{
    return mNameInfo ? mNameInfo->mName.Buffer() : "";
}

const char* KFCurveNode::GetTimeWarpName() const
{
    return mNameInfo ? mNameInfo->mTimeWarpName.Buffer() : "";
}

void KFCurveNode::SetTimeWarpName(const char* name)
{
    // The record may be shared with a template and its copies, and the new name then shows in all
    // of them.
    if (mNameInfo)
        mNameInfo->mTimeWarpName = name ? name : "";
}

const char* KFCurveNode::GetTypeName() const
{
    KDataType* type = GetDataType();
    return type ? type->GetName() : "";
}

KDataType* KFCurveNode::GetDataType() const
{
    return mNameInfo ? mNameInfo->mDataType : nullptr;
}

void KFCurveNode::SetNameInfo(NameInfo* info)
{
    // This early return is needed: releasing the record first could free the very one that is
    // about to be stored.
    if (info == mNameInfo)
        return;
    ReleaseNameInfo(mNameInfo);
    mNameInfo = info;
    if (info)
        ++info->mRefCount;
}

void KFCurveNode::TemplateSet(KFCurveNode* templateNode)
{
    if (!templateNode || templateNode == this)
        return;
    if (templateNode != mTemplate) {
        mTemplate = templateNode;
        SetNameInfo(templateNode->mNameInfo);
    }
    // Children are paired by index, not by name, and the surplus on either side is ignored: with 4
    // children here and 3 in the template, the fourth is left as it was. The walk goes on even
    // when this node already had the template, so children added later are linked too.
    const int count = std::min(GetCount(), templateNode->GetCount());
    for (int i = 0; i < count; ++i)
        Get(i)->TemplateSet(templateNode->Get(i));
}

void KFCurveNode::DataNodeSet(KFCurveNode* node, bool recursive)
{
    // A node set as its own data node is stored as null, which DataNodeGet reads as the end of the
    // chain. Passing null resets this node only, even with recursive set, since there is no tree
    // to pair the children with.
    mDataNode = node == this ? nullptr : node;
    if (!recursive || !node)
        return;
    const int count = std::min(GetCount(), node->GetCount());
    for (int i = 0; i < count; ++i)
        Get(i)->DataNodeSet(node->Get(i), true);
}

KFCurveNode* KFCurveNode::DataNodeGet()
{
    // A chain that comes back on itself ends at the last node before the repeat.
    std::unordered_set<const KFCurveNode*> seen{this};
    KFCurveNode* node = this;
    // The insert fails for a node already visited, which ends the walk. For A to B to C and back
    // to B, the call on A returns C.
    while (node->mDataNode && seen.insert(node->mDataNode).second)
        node = node->mDataNode;
    return node;
}

// ---------------------------------------------------------------------------------------------
// Own curve and values.

KFCurve* KFCurveNode::FCurveSet(KFCurve* curve, bool destroyOld)
{
    // Setting the same curve must do nothing: with destroyOld it would otherwise be destroyed and
    // then stored again. Null is returned here as well as when the old curve was destroyed, so a
    // non-null result means that the caller now holds the previous curve.
    if (curve == mFCurve)
        return nullptr;
    KFCurve* old = mFCurve;
    if (destroyOld && old) {
        old->Destroy();
        old = nullptr;
    }
    mFCurve = curve;
    CallbackAddEvent(KFCURVENODEEVENT_FCURVE);
    return old;
}

void KFCurveNode::FCurveReplace(KFCurve* curve)
{
    if (curve == mFCurve)
        return;
    if (mFCurve)
        mFCurve->Destroy();
    mFCurve = curve;
    CallbackAddEvent(KFCURVENODEEVENT_FCURVE);
}

// Creates curves on the leaves only; a node with children passes the request down. Existing curves
// are kept, so repeating the call after a failure fills just the gaps.
bool KFCurveNode::CreateFCurve()
{
    if (GetCount() == 0) {
        if (mFCurve)
            return true;
        KFCurve* curve = KFCurveCreate();
        if (!curve)
            return false;
        FCurveSet(curve, true);
        return true;
    }
    bool ok = true;
    for (int i = 0; i < GetCount(); ++i)
        ok = Get(i)->CreateFCurve() && ok;
    return ok;
}

bool KFCurveNode::FCurveCreated() const
{
    if (GetCount() == 0)
        return mFCurve != nullptr;
    for (int i = 0; i < GetCount(); ++i)
        if (!Get(i)->FCurveCreated())
            return false;
    return true;
}

float* KFCurveNode::GetColor()
{
    return mFCurve ? mFCurve->GetColor() : nullptr;
}

void KFCurveNode::SetColor(const float* color)
{
    if (mFCurve)
        mFCurve->SetColor(color);
}

namespace {

/// A curve setting the node's lock may refuse.
template <typename Set>
bool SetOnCurve(KFCurve* curve, bool refused, Set set)
{
    if (!curve || refused)
        return false;
    set(*curve);
    return true;
}

} // namespace

bool KFCurveNode::SetPreExtrapolation(unsigned type, bool respectUserLock)
{
    // The lock counts only when respectUserLock is set. False means that nothing was changed,
    // either for want of a curve or because of the lock.
    return SetOnCurve(mFCurve, respectUserLock && IsUserLocked(), [&](KFCurve& c) { c.SetPreExtrapolation(type); });
}

bool KFCurveNode::SetPreExtrapolationCount(unsigned count, bool respectUserLock)
{
    return SetOnCurve(mFCurve, respectUserLock && IsUserLocked(),
                      [&](KFCurve& c) { c.SetPreExtrapolationCount(count); });
}

bool KFCurveNode::SetPostExtrapolation(unsigned type, bool respectUserLock)
{
    return SetOnCurve(mFCurve, respectUserLock && IsUserLocked(), [&](KFCurve& c) { c.SetPostExtrapolation(type); });
}

bool KFCurveNode::SetPostExtrapolationCount(unsigned count, bool respectUserLock)
{
    return SetOnCurve(mFCurve, respectUserLock && IsUserLocked(),
                      [&](KFCurve& c) { c.SetPostExtrapolationCount(count); });
}

// Writes the node's own curve value, then those of the children in order, and returns the position
// after the last one written. A curveless parent with curves on X, Y and Z advances by 3. The
// buffer needs room for one double per curve in the tree, as its size is not checked.
double* KFCurveNode::GetValue(double* values) const
{
    if (mFCurve)
        *values++ = mFCurve->GetValue();
    for (int i = 0; i < GetCount(); ++i)
        values = Get(i)->GetValue(values);
    return values;
}

// Reads values in the same order as GetValue writes them, so the two can be paired while the tree
// keeps its shape. Values are narrowed to float on the way into the curve.
const double* KFCurveNode::SetValue(const double* values)
{
    if (mFCurve)
        mFCurve->SetValue(static_cast<float>(*values++));
    for (int i = 0; i < GetCount(); ++i)
        values = Get(i)->SetValue(values);
    return values;
}

// ---------------------------------------------------------------------------------------------
// Time warp.

bool KFCurveNode::Reaches(const KFCurveNode* target) const
{
    std::unordered_set<const KFCurveNode*> seen;
    std::vector<const KFCurveNode*> pending{this};
    while (!pending.empty()) {
        const KFCurveNode* node = pending.back();
        pending.pop_back();
        if (node == target)
            return true;
        if (!seen.insert(node).second)
            continue;
        for (int i = 0; i < node->GetCount(); ++i)
            pending.push_back(node->Get(i));
        if (node->mNextLayer)
            pending.push_back(node->mNextLayer);
        if (node->mTimeWarp)
            pending.push_back(node->mTimeWarp);
    }
    return false;
}

bool KFCurveNode::TimeWarpSet(KFCurveNode* timeWarp)
{
    if (timeWarp == mTimeWarp)
        return true;
    // A warp that evaluates this node again would never end; the ancestors of this node (its
    // parents and the layers before it) all reach it, so they are caught here too.
    if (timeWarp && timeWarp->Reaches(this))
        return false;
    ReleaseShared(mTimeWarp);
    mTimeWarp = timeWarp;
    if (timeWarp)
        timeWarp->IncReferenceCount();
    CallbackAddEvent(KFCURVENODEEVENT_TIMEWARP);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Visibility, locks, update ids and flags.

void KFCurveNode::SetVisibility(bool visible, bool recursive, bool onLayers, int childIndex)
{
    if (onLayers && mNextLayer)
        mNextLayer->SetVisibility(visible, recursive, true, childIndex);
    // With -1 the change applies to this node, and to its children if recursive; any other index
    // changes that child alone and leaves this node's own flag. The event is raised on this node
    // in both cases.
    if (childIndex == -1) {
        mFlags = visible ? (mFlags | kVisible) : (mFlags & ~kVisible);
        if (recursive)
            for (int i = 0; i < GetCount(); ++i)
                Get(i)->SetVisibility(visible, recursive, onLayers, -1);
    } else if (KFCurveNode* child = Get(childIndex)) {
        child->SetVisibility(visible, recursive, onLayers, -1);
    }
    CallbackAddEvent(KFCURVENODEEVENT_VISIBILITY);
}

void KFCurveNode::ChangeUserLock(int change)
{
    for (KFCurveNode* layer = this; layer; layer = layer->mNextLayer) {
        // The lock is a counter, so a change of +1 has to be matched by a later -1. The loop
        // covers the layers of this node, and the recursion does the same for the children.
        layer->mUserLock += change;
        for (int i = 0; i < layer->GetCount(); ++i)
            layer->Get(i)->ChangeUserLock(change);
    }
}

// Sums the ids of the curves in this subtree, leaving out further layers, which GetValuesUpdateId
// does include. The sum serves to notice a change, not to tell which curve changed.
int KFCurveNode::GetUpdateId() const
{
    int id = mFCurve ? mFCurve->GetUpdateId() : 0;
    for (int i = 0; i < GetCount(); ++i)
        id += Get(i)->GetUpdateId();
    return id;
}

int KFCurveNode::GetValuesUpdateId() const
{
    int id = mFCurve ? mFCurve->GetValuesUpdateId() : 0;
    if (mNextLayer)
        id += mNextLayer->GetValuesUpdateId();
    for (int i = 0; i < GetCount(); ++i)
        id += Get(i)->GetValuesUpdateId();
    return id;
}

void KFCurveNode::SetIOType(int type)
{
    // The value must already sit in the bit positions of kIOType; other bits are masked off so
    // that they cannot disturb the remaining flags. The container and take setters work alike.
    mFlags = (mFlags & ~kIOType) | (type & kIOType);
}

void KFCurveNode::SetContainerType(int type)
{
    mFlags = (mFlags & ~kContainer) | (type & kContainer);
}

void KFCurveNode::SetTakeType(int type)
{
    mFlags = (mFlags & ~kTakeType) | (type & kTakeType);
}

void KFCurveNode::SetExpended(bool expanded)
{
    mFlags = expanded ? (mFlags | kExpanded) : (mFlags & ~kExpanded);
}

void KFCurveNode::SetMultiLayer(bool multiLayer)
{
    mFlags = multiLayer ? (mFlags | kMultiLayer) : (mFlags & ~kMultiLayer);
    for (int i = 0; i < GetCount(); ++i)
        Get(i)->SetMultiLayer(multiLayer);
}

// ---------------------------------------------------------------------------------------------
// Callbacks.

void KFCurveNode::CallbackRegister(kFCurveNodeCallback callback, void* object)
{
    if (!mCallback) {
        void* memory = ZelSdkMalloc(sizeof(KFCurveNodeCallbackRecord));
        if (!memory)
            return;
        mCallback = new (memory) KFCurveNodeCallbackRecord();
        mCallback->mEvent.Clear();
    }
    // Functions and objects form pairs by index, so the two arrays must be changed together. A
    // pair registered twice is called twice, and one unregister call removes only the newest of
    // them.
    mCallback->mCallbackFunctions.Add(callback);
    mCallback->mCallbackObjects.Add(object);
}

void KFCurveNode::CallbackUnregister(kFCurveNodeCallback callback, void* object)
{
    if (!mCallback)
        return;
    for (int i = mCallback->mCallbackFunctions.GetCount() - 1; i >= 0; --i) {
        if (mCallback->mCallbackFunctions[i] == callback && mCallback->mCallbackObjects[i] == object) {
            mCallback->mCallbackFunctions.RemoveAt(i);
            mCallback->mCallbackObjects.RemoveAt(i);
            return;
        }
    }
    if (mCallback->mCallbackFunctions.GetCount() == 0) {
        mCallback->~KFCurveNodeCallbackRecord();
        ZelSdkFree(mCallback);
        mCallback = nullptr;
    }
}

bool KFCurveNode::CallbackEnable(bool enable)
{
    if (!mCallback || mCallback->mEnabled == enable)
        return true;
    // Events gathered while disabled are delivered as one merged event. The flag is still off at
    // this point, so an event raised from inside a callback is recorded without starting another
    // round of calls.
    if (enable && mCallback->mEvent.GetEventCount() > 0) {
        // A callback may unregister: the count is read again at every step.
        for (int i = 0; i < mCallback->mCallbackFunctions.GetCount(); ++i)
            mCallback->mCallbackFunctions[i](this, &mCallback->mEvent, mCallback->mCallbackObjects[i]);
        mCallback->mEvent.Clear();
    }
    mCallback->mEnabled = enable;
    return true;
}

bool KFCurveNode::CallbackIsEnable() const
{
    return !mCallback || mCallback->mEnabled;
}

void KFCurveNode::CallbackClear()
{
    if (mCallback)
        mCallback->mEvent.Clear();
}

void KFCurveNode::CallbackAddEvent(int kind)
{
    if (!mCallback)
        return;
    mCallback->mEvent.Add(kind);
    // Advances only on nodes that have a callback record, but also while callbacks are disabled.
    ++mNodeUpdateId;
    if (!mCallback->mEnabled)
        return;
    for (int i = mCallback->mCallbackFunctions.GetCount() - 1; i >= 0; --i) {
        // A callback may unregister several entries at once, which can leave i beyond the end;
        // such positions are skipped rather than read. Going backwards also keeps lower entries in
        // place when the current one is removed.
        if (i >= mCallback->mCallbackFunctions.GetCount())
            continue;
        mCallback->mCallbackFunctions[i](this, &mCallback->mEvent, mCallback->mCallbackObjects[i]);
    }
    mCallback->mEvent.Clear();
}

// ---------------------------------------------------------------------------------------------
// Cloning.

KFCurveNode* KFCurveNode::CloneTemplate(bool shareName, bool copyCurves, bool emptyCurves, int layerId)
{
    KFCurveNode* node = nullptr;
    int childLayerId = layerId;
    if (shareName) {
        node = KFCurveNodeCreate(this);
    } else {
        // The value -1 keeps the layer id of the node the clone starts from. That id is then
        // passed down, so for a start node in layer 3 the children are created with 3, whatever
        // their own ids are.
        childLayerId = layerId == -1 ? mLayerID : layerId;
        node = Allocate(GetName(), GetTimeWarpName(), GetDataType(), mLayerType, childLayerId);
        if (!node)
            return nullptr;
        node->mUserLock = mUserLock;
        node->mUseQuaternion = mUseQuaternion;
        node->mRotationOrder = mRotationOrder;
        node->mObjectLayer->CandidateClear(0, true);
        node->mObjectLayer->CallbackAddEvent(KFCURVENODEEVENT_LAYERS);
        if (GetVisibility())
            node->SetVisibility(true);
        if (childLayerId != 0)
            node->mObjectLayer = mObjectLayer;
    }
    if (!node)
        return nullptr;

    if (mFCurve && (copyCurves || emptyCurves)) {
        KFCurve* curve = KFCurveCreate();
        // copyCurves takes precedence over emptyCurves: the new curve stays blank only when
        // emptyCurves is set alone. With neither set, the clone has no curves.
        if (!curve || (copyCurves && !curve->CopyFrom(*mFCurve, true))) {
            if (curve)
                curve->Destroy();
            node->Destroy();
            return nullptr;
        }
        node->FCurveSet(curve, true);
    }
    for (int i = 0; i < GetCount(); ++i) {
        KFCurveNode* child = Get(i)->CloneTemplate(shareName, copyCurves, emptyCurves, childLayerId);
        if (!child) {
            // Takes the children cloned so far along with it, so the caller never receives a
            // partial tree.
            node->Destroy();
            return nullptr;
        }
        node->Add(child);
    }
    return node;
}

} // namespace zelsdk_2012_0
