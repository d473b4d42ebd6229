/*
 * Caches the results of animation evaluation for one time, so that a node or property asked for
 * again need not be computed again. Entries sit in two vectors under an index that holds until
 * Reset; maps lead from object ids and property keys to those indices, and two bit sets mark the
 * stale entries. A lookup makes a missing entry and reports whether it needs evaluation; the
 * caller then evaluates it and clears its bit through SetNodeEvaluated or SetPropertyEvaluated. A
 * change of time only marks everything stale, while Reset frees the entries.
 */
#include "animation/kzelanimevalstate.h"

#include "animation/kzelanimcurvenode.h"
#include "core/kzelmemoryallocator.h"
#include "object/kzelproperty.h"
#include "scene/kzelobjectwatch.h"
#include "scene/kzelscene.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zelsdk_2012_0 {

// ---------------------------------------------------------------------------------------
// Bits

KZelBitSet::~KZelBitSet() { ZelSdkFree(mBytes); }

// Makes sure the buffer covers the bit, growing it in steps of four bytes. Bit 37 lies in byte 4,
// so the new length is (4 + 1 + 3) / 4 * 4 = 8; bit 0 on an empty set gives 4.
bool KZelBitSet::Reach(int bit)
{
    if (bit < 0)
        return false;
    const size_t byte = static_cast<size_t>(bit) / 8;
    if (byte < mLength)
        return true;
    const size_t length = (byte + 1 + 3) / 4 * 4;
    void* grown = ZelSdkRealloc(mBytes, length);
    // The members change only after the growth succeeded, so a failed call leaves the set as it
    // was.
    if (!grown)
        return false;
    mBytes = static_cast<uint8_t*>(grown);
    // Written although every bit read was set or cleared first: a stray read stays defined.
    std::memset(mBytes + mLength, 0, length - mLength);
    mLength = length;
    return true;
}

bool KZelBitSet::SetBit(int bit)
{
    if (!Reach(bit))
        return false;
    mBytes[bit / 8] = static_cast<uint8_t>(mBytes[bit / 8] | (1u << (bit % 8)));
    return true;
}

bool KZelBitSet::ClearBit(int bit)
{
    // Clearing grows the buffer too, so true means that the bit lies inside it and reads 0.
    if (!Reach(bit))
        return false;
    mBytes[bit / 8] = static_cast<uint8_t>(mBytes[bit / 8] & ~(1u << (bit % 8)));
    return true;
}

bool KZelBitSet::GetBit(int bit) const
{
    if (bit < 0 || static_cast<size_t>(bit) / 8 >= mLength)
        return false;
    return (mBytes[bit / 8] >> (bit % 8)) & 1u;
}

// This also raises bits past the last entry. Nothing depends on those: a new entry has its own bit
// set when it is made.
void KZelBitSet::SetAll()
{
    if (mLength)
        std::memset(mBytes, 0xFF, mLength);
}

void KZelBitSet::ClearAll()
{
    if (mLength)
        std::memset(mBytes, 0, mLength);
}

// ---------------------------------------------------------------------------------------
// Node states

KZelNodeEvalState::KZelNodeEvalState(KZelNode* node) : mTransformModel(node ? node->GetAMTransform() : nullptr) {}

// ---------------------------------------------------------------------------------------
// The cache

namespace {

// One cached node evaluation. A node has an entry for each pivot set and look-at choice it was
// asked for, chained through mNextOfNode with the newest first.
struct NodeEntry
{
    /// Compared, never followed: the node may be gone.
    KZelNode* mNode;
    uint64_t mId;
    KZelNode::EPivotSet mPivotSet;
    bool mApplyTarget;
    // Allocated apart from the entry, so references into it survive the growth of the vector.
    // Reset frees it.
    KZelNodeEvalState* mState;
    /// The next entry of the same node, or -1.
    int mNextOfNode;
};

// Identifies a property by its owner's id and its place in the property data rather than by the
// address of a handle, so separate handles of one property meet in one entry. The page pointer is
// only compared and hashed.
struct PropertyKey
{
    uint64_t mOwnerId;
    const void* mPage;
    int mId;

    bool operator==(const PropertyKey& other) const
    {
        return mOwnerId == other.mOwnerId && mPage == other.mPage && mId == other.mId;
    }
};

// Uses the same three fields as the comparison, so equal keys hash alike, as the unordered map
// requires.
struct PropertyKeyHash
{
    size_t operator()(const PropertyKey& key) const
    {
        const size_t a = std::hash<uint64_t>()(key.mOwnerId);
        const size_t b = std::hash<const void*>()(key.mPage);
        return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2)) ^ static_cast<size_t>(key.mId);
    }
};

struct PropertyEntry
{
    PropertyKey mKey;
    /// Made for the entry; a value node someone else destroyed is made again.
    KZelObjectWatchOf<KZelAnimCurveNode> mValueNode;
};

/// Null for an invalid property or one without owner.
bool KeyOf(const KZelProperty& property, PropertyKey& key)
{
    const KZelObject* owner = property.IsValid() ? property.GetZelObject() : nullptr;
    if (!owner)
        return false;
    key = {owner->GetUniqueID(), property.GetPropertyHandle().GetPage(), property.GetPropertyHandle().GetId()};
    return true;
}

} // namespace

struct KZelAnimEvalState::KPrivate
{
    KTime mTime = kTimeInfinite;
    std::vector<NodeEntry> mNodes;
    /// The first entry of each node, by unique id.
    std::unordered_map<uint64_t, int> mFirstOfNode;
    KZelBitSet mNodeDirty;
    // Held by pointer, so that an entry and its watch keep their address while the vector grows.
    std::vector<std::unique_ptr<PropertyEntry>> mProperties;
    std::unordered_map<PropertyKey, int, PropertyKeyHash> mPropertyIndex;
    KZelBitSet mPropertyDirty;

    // Follows the node's chain from its newest entry. If a node got entry 0 without its target and
    // later entry 3 with it, the map holds 3 and the search visits 3, then 0, then ends at -1.
    int FindNode(uint64_t id, KZelNode::EPivotSet pivotSet, bool applyTarget) const
    {
        const auto first = mFirstOfNode.find(id);
        for (int i = first == mFirstOfNode.end() ? -1 : first->second; i >= 0; i = mNodes[static_cast<size_t>(i)].mNextOfNode) {
            const NodeEntry& entry = mNodes[static_cast<size_t>(i)];
            if (entry.mPivotSet == pivotSet && entry.mApplyTarget == applyTarget)
                return i;
        }
        return -1;
    }

    // Marks the whole chain, since a change of the node affects its result for every pivot set and
    // look-at choice.
    void MarkNode(uint64_t id)
    {
        const auto first = mFirstOfNode.find(id);
        for (int i = first == mFirstOfNode.end() ? -1 : first->second; i >= 0; i = mNodes[static_cast<size_t>(i)].mNextOfNode)
            mNodeDirty.SetBit(i);
    }
};

KZelAnimEvalState::KZelAnimEvalState() : mPrivate(ZelSdkAllocObject<KPrivate>()) {}

// Reset must come first: the states are raw pointers and the value nodes are destroyed there, so
// freeing the private data alone would leave them behind.
KZelAnimEvalState::~KZelAnimEvalState()
{
    Reset();
    ZelSdkFreeObject(mPrivate);
}

KTime KZelAnimEvalState::GetTime() const { return mPrivate ? mPrivate->mTime : kTimeInfinite; }

// Keeps the entries and their states, so indices and references stay usable; only their contents
// are due for evaluation.
void KZelAnimEvalState::Invalidate(KTime time)
{
    if (!mPrivate)
        return;
    mPrivate->mTime = time;
    mPrivate->mNodeDirty.SetAll();
    mPrivate->mPropertyDirty.SetAll();
}

void KZelAnimEvalState::SetNodeEvaluated(int index)
{
    if (mPrivate)
        mPrivate->mNodeDirty.ClearBit(index);
}

void KZelAnimEvalState::SetPropertyEvaluated(int index)
{
    if (mPrivate)
        mPrivate->mPropertyDirty.ClearBit(index);
}

void KZelAnimEvalState::InvalidateNode(KZelNode* node)
{
    // With no node entries there is nothing to mark, and the walk over the hierarchy is spared.
    if (!mPrivate || !node || mPrivate->mNodes.empty())
        return;
    // A node's global transform depends on every node above it. Walked with a stack of its
    // own, each node once: raw connections may join the hierarchy in a circle.
    try {
        std::vector<KZelNode*> pending{node};
        std::unordered_set<const KZelNode*> seen{node};
        while (!pending.empty()) {
            KZelNode* current = pending.back();
            pending.pop_back();
            mPrivate->MarkNode(current->GetUniqueID());
            for (int i = 0; i < current->GetChildCount(); ++i) {
                KZelNode* child = current->GetChild(i);
                // The insertion succeeds only the first time a node is met, which ends the walk in
                // a circle and keeps a node reached twice from being queued twice.
                if (child && seen.insert(child).second)
                    pending.push_back(child);
            }
        }
    } catch (const std::bad_alloc&) {
        // Without room to walk, everything is evaluated again.
        mPrivate->mNodeDirty.SetAll();
    }
}

// Marks only an entry that exists. A property never asked for needs no mark, as its entry will
// start stale.
void KZelAnimEvalState::InvalidateProperty(const KZelProperty& property)
{
    PropertyKey key;
    if (!mPrivate || !KeyOf(property, key))
        return;
    const auto found = mPrivate->mPropertyIndex.find(key);
    if (found != mPrivate->mPropertyIndex.end())
        mPrivate->mPropertyDirty.SetBit(found->second);
}

void KZelAnimEvalState::Reset()
{
    if (!mPrivate)
        return;
    mPrivate->mTime = kTimeInfinite;
    for (NodeEntry& entry : mPrivate->mNodes)
        ZelSdkFreeObject(entry.mState);
    mPrivate->mNodes.clear();
    mPrivate->mFirstOfNode.clear();
    for (std::unique_ptr<PropertyEntry>& entry : mPrivate->mProperties) {
        // The pointer is taken out and the watch cleared before the value node is destroyed, so
        // the entry no longer watches it by then.
        KZelAnimCurveNode* valueNode = entry->mValueNode.Get();
        entry->mValueNode.Set(nullptr);
        if (valueNode)
            valueNode->Destroy(false, false);
    }
    mPrivate->mProperties.clear();
    mPrivate->mPropertyIndex.clear();
}

KZelNodeEvalState* KZelAnimEvalState::GetNodeTransform(KZelNode* node, int& hint, bool& needsEvaluation,
                                                       KZelNode::EPivotSet pivotSet, bool applyTarget)
{
    needsEvaluation = false;
    if (!mPrivate || !node)
        return nullptr;
    KPrivate& data = *mPrivate;
    const uint64_t id = node->GetUniqueID();
    // The hint is checked against the whole identity of the entry, because after a Reset its index
    // may be past the end or belong to another node. A match spares the search.
    const bool hinted = hint >= 0 && static_cast<size_t>(hint) < data.mNodes.size() &&
                        data.mNodes[static_cast<size_t>(hint)].mId == id &&
                        data.mNodes[static_cast<size_t>(hint)].mPivotSet == pivotSet &&
                        data.mNodes[static_cast<size_t>(hint)].mApplyTarget == applyTarget;
    const int found = hinted ? hint : data.FindNode(id, pivotSet, applyTarget);
    if (found >= 0) {
        hint = found;
        needsEvaluation = data.mNodeDirty.GetBit(found);
        return data.mNodes[static_cast<size_t>(found)].mState;
    }

    KZelNodeEvalState* state = ZelSdkAllocObject<KZelNodeEvalState>(node);
    if (!state)
        return nullptr;
    const int index = static_cast<int>(data.mNodes.size());
    try {
        const auto first = data.mFirstOfNode.find(id);
        // The new entry goes to the head of the node's chain and points to the former head, or to
        // -1 for the node's first entry.
        const int next = first == data.mFirstOfNode.end() ? -1 : first->second;
        data.mNodes.push_back({node, id, pivotSet, applyTarget, state, next});
        data.mFirstOfNode[id] = index;
    } catch (const std::bad_alloc&) {
        // Either the vector or the map may have run out of memory; the size tells whether the
        // entry was already added. The entry does not own the state, so it is freed separately.
        if (data.mNodes.size() > static_cast<size_t>(index))
            data.mNodes.pop_back();
        ZelSdkFreeObject(state);
        return nullptr;
    }
    // A new entry has to start stale, or its unevaluated state would pass for a result. If the bit
    // cannot be stored, the entry is taken back.
    if (!data.mNodeDirty.SetBit(index)) {
        // Makes the former head first again; a node left without entries loses its place in the
        // map.
        data.mFirstOfNode[id] = data.mNodes.back().mNextOfNode;
        if (data.mFirstOfNode[id] < 0)
            data.mFirstOfNode.erase(id);
        data.mNodes.pop_back();
        ZelSdkFreeObject(state);
        return nullptr;
    }
    hint = index;
    needsEvaluation = true;
    return state;
}

KZelAnimCurveNode* KZelAnimEvalState::GetPropertyValue(const KZelProperty& property, int& hint, bool& needsEvaluation,
                                                       KZelScene* scene)
{
    needsEvaluation = false;
    PropertyKey key;
    if (!mPrivate || !KeyOf(property, key))
        return nullptr;
    KPrivate& data = *mPrivate;
    int found = -1;
    if (hint >= 0 && static_cast<size_t>(hint) < data.mProperties.size() &&
        data.mProperties[static_cast<size_t>(hint)]->mKey == key) {
        found = hint;
    } else {
        const auto at = data.mPropertyIndex.find(key);
        found = at == data.mPropertyIndex.end() ? -1 : at->second;
    }
    if (found >= 0) {
        hint = found;
        PropertyEntry& entry = *data.mProperties[static_cast<size_t>(found)];
        // Read before the value node is checked, since a surviving node needs evaluation only when
        // its bit is set.
        needsEvaluation = data.mPropertyDirty.GetBit(found);
        if (KZelAnimCurveNode* valueNode = entry.mValueNode.Get())
            return valueNode;
        // Someone destroyed the value node: a new one holds the value from now on.
        KZelProperty handle(property);
        KZelAnimCurveNode* valueNode = KZelAnimCurveNode::CreateTypedCurveNode(handle, scene);
        entry.mValueNode.Set(valueNode);
        // The new node has not been evaluated yet, so it needs that even if the entry's bit is
        // clear.
        needsEvaluation = valueNode != nullptr;
        return valueNode;
    }

    KZelProperty handle(property);
    KZelAnimCurveNode* valueNode = KZelAnimCurveNode::CreateTypedCurveNode(handle, scene);
    if (!valueNode)
        return nullptr;
    const int index = static_cast<int>(data.mProperties.size());
    try {
        auto entry = std::make_unique<PropertyEntry>();
        entry->mKey = key;
        entry->mValueNode.Set(valueNode);
        data.mProperties.push_back(std::move(entry));
        data.mPropertyIndex[key] = index;
    } catch (const std::bad_alloc&) {
        // The entry leaves the vector before the value node is destroyed, and so does its watch.
        if (data.mProperties.size() > static_cast<size_t>(index))
            data.mProperties.pop_back();
        valueNode->Destroy(false, false);
        return nullptr;
    }
    // As for nodes, an entry that cannot be marked stale is withdrawn from both the map and the
    // vector, and its value node destroyed.
    if (!data.mPropertyDirty.SetBit(index)) {
        data.mPropertyIndex.erase(key);
        data.mProperties.pop_back();
        valueNode->Destroy(false, false);
        return nullptr;
    }
    hint = index;
    needsEvaluation = true;
    return valueNode;
}

} // namespace zelsdk_2012_0
