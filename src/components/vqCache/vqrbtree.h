#ifndef ZEL_COMPONENTS_VQCACHE_VQRBTREE_H
#define ZEL_COMPONENTS_VQCACHE_VQRBTREE_H

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace zelsdk_2012_0 {

struct vqRbTree;

/// The links every node block starts with; the key and the value follow at the offsets
/// of the tree's descriptor. A node on the free list links on through mRight.
struct vqRbTreeNode
{
    vqRbTreeNode* mLeft;
    vqRbTreeNode* mRight;
    vqRbTreeNode* mParent;
    int32_t mColour; // 1 red, 0 black
};

/// Positions as a pair; EqualRange answers with one.
struct vqRbTreePair
{
    vqRbTreeNode* mFirst;
    vqRbTreeNode* mSecond;
};

/// What a tree knows of its key and value types. Static, one per type; the three search
/// members must agree with mLess.
struct vqRbTreeDescriptor
{
    int32_t mNodeSize;
    int32_t mKeyOffset;
    int32_t mValueOffset;
    bool (*mLess)(const void* a, const void* b);
    void (*mKeyCopy)(void* destination, const void* source);
    void (*mValueCopy)(void* destination, const void* source);
    void (*mValueDefault)(void* destination);
    void (*mKeyDestroy)(void* key);
    void (*mValueDestroy)(void* value);
    /// Hands every node of the subtree to vqRbTree::ReleaseNode; a null node is allowed.
    void (*mEraseSubtree)(vqRbTree* tree, vqRbTreeNode* node);
    vqRbTreeNode* (*mLowerBound)(vqRbTree* tree, const void* key);
    vqRbTreeNode* (*mUpperBound)(vqRbTree* tree, const void* key);
    /// The parent a new node hangs from (the header in an empty tree); true for its left.
    /// Equal keys go right, after the keys already present.
    bool (*mInsertPosition)(vqRbTree* tree, const void* key, vqRbTreeNode** parent);
};

/// An ordered container of raw node blocks described by a vqRbTreeDescriptor. The tree
/// record is its own header node: mLeft holds the leftmost node, mRight the rightmost, mParent
/// the root, all three pointing back at the record itself (the end position) when empty.
/// Nodes that leave the tree wait on a free list for the next insertion; only FreeNodeCache
/// returns them to the C heap. When no node block can be had, insertions answer null and
/// leave the tree as it was.
struct vqRbTree : vqRbTreeNode
{
    int32_t mCount;
    const vqRbTreeDescriptor* mDescriptor;
    vqRbTreeNode* mFreeList;

    // Lifecycle. Destroy a tree with DestroyNodes and then FreeNodeCache.
    static void Init(vqRbTree* tree, const vqRbTreeDescriptor* descriptor);
    static void InitHeader(vqRbTree* tree);
    static bool CopyConstruct(vqRbTree* destination, const vqRbTree* source);
    /// Replaces the destination's nodes by copies of the source's; on failure it is empty.
    static bool CopyFrom(vqRbTree* destination, const vqRbTree* source);
    static int Clear(vqRbTree* tree);
    static void DestroyNodes(vqRbTree* tree);
    static void FreeNodeCache(vqRbTree* tree);
    static vqRbTreeNode* AllocNode(vqRbTree* tree);
    static vqRbTreeNode* ReleaseNode(vqRbTree* tree, vqRbTreeNode* node);
    /// The erase-subtree step of trees whose keys and values need no destruction.
    static void ReleaseSubtree(vqRbTree* tree, vqRbTreeNode* node);

    // Navigation; the header is the end position.
    static vqRbTreeNode* Header(vqRbTree* tree) { return tree; }
    static vqRbTreeNode* Increment(vqRbTreeNode* node);
    static vqRbTreeNode* Decrement(vqRbTreeNode* node);
    static vqRbTreeNode* Minimum(vqRbTreeNode* node);
    static vqRbTreeNode* Maximum(vqRbTreeNode* node);
    /// Increment steps from first to last, stopping at the end position.
    static int Distance(vqRbTreeNode* first, vqRbTreeNode* last);
    static void* KeyOf(const vqRbTree* tree, vqRbTreeNode* node);
    static void* ValueOf(const vqRbTree* tree, vqRbTreeNode* node);
    static bool Less(const vqRbTree* tree, const void* a, const void* b);
    static void MakePair(vqRbTreePair* out, vqRbTreeNode* first, vqRbTreeNode* second);
    static vqRbTreeNode* Deref(vqRbTreeNode* const* position) { return *position; }

    // Search.
    static vqRbTreeNode* Find(vqRbTree* tree, const void* key);
    static vqRbTreeNode* LowerBound(vqRbTree* tree, const void* key);
    static vqRbTreeNode* UpperBound(vqRbTree* tree, const void* key);
    static void EqualRange(vqRbTreePair* out, vqRbTree* tree, const void* key);
    static int Count(vqRbTree* tree, const void* key);

    // Insertion: value points at the caller's value, or is null for the default value.
    static vqRbTreeNode* InsertUnique(vqRbTree* tree, const void* key, const void* value = nullptr);
    static vqRbTreeNode* InsertEqual(vqRbTree* tree, const void* key, const void* value = nullptr);
    static vqRbTreeNode* InsertUniqueHint(vqRbTree* tree, vqRbTreeNode* hint, const void* key,
                                          const void* value = nullptr);
    static vqRbTreeNode* InsertEqualHint(vqRbTree* tree, vqRbTreeNode* hint, const void* key,
                                         const void* value = nullptr);
    /// The address of the value under key, inserting a default value when it is absent.
    static void* FindOrInsert(vqRbTree* tree, const void* key);

    // Removal.
    static void Erase(vqRbTree* tree, vqRbTreeNode* node);
    static void EraseRange(vqRbTree* tree, vqRbTreeNode* first, vqRbTreeNode* last);
    static int EraseKey(vqRbTree* tree, const void* key);

    // Steps of the insertions.
    static vqRbTreeNode* InsertAt(vqRbTree* tree, vqRbTreeNode* x, vqRbTreeNode* parent, const void* key,
                                  const void* value, bool forceRight);
    static void Rebalance(vqRbTree* tree, vqRbTreeNode* node);
    static void RotateLeft(vqRbTree* tree, vqRbTreeNode* node);
    static void RotateRight(vqRbTree* tree, vqRbTreeNode* node);
};

/// Key order of the typed trees: pointers by address as unsigned numbers, others by operator<.
template <typename T>
struct vqRbTreeLess
{
    bool operator()(const T& a, const T& b) const { return a < b; }
};

template <typename T>
struct vqRbTreeLess<T*>
{
    bool operator()(T* a, T* b) const { return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b); }
};

template <typename Value>
struct vqRbTreeValueLayout
{
    static constexpr int32_t kSize = sizeof(Value);
    static constexpr int32_t kAlign = alignof(Value);
};

template <>
struct vqRbTreeValueLayout<void>
{
    static constexpr int32_t kSize = 0;
    static constexpr int32_t kAlign = 1;
};

/// The descriptor and typed access of a tree of plain-data keys and values; Value void makes
/// a set. The key sits right after the links and the block ends with the value.
template <typename Key, typename Value = void, typename KeyLess = vqRbTreeLess<Key>>
struct vqRbTreeType
{
    static_assert(std::is_trivially_copyable<Key>::value, "keys are plain data");
    static_assert(std::is_void<Value>::value || std::is_trivially_copyable<Value>::value, "values are plain data");

    static constexpr int32_t kKeyOffset = sizeof(vqRbTreeNode);
    static constexpr int32_t kValueOffset =
        (kKeyOffset + static_cast<int32_t>(sizeof(Key)) + vqRbTreeValueLayout<Value>::kAlign - 1) /
        vqRbTreeValueLayout<Value>::kAlign * vqRbTreeValueLayout<Value>::kAlign;
    static constexpr int32_t kNodeSize = kValueOffset + vqRbTreeValueLayout<Value>::kSize;
    static constexpr bool kHasValue = !std::is_void<Value>::value;

    static const Key& KeyAt(const vqRbTreeNode* node)
    {
        return *reinterpret_cast<const Key*>(reinterpret_cast<const char*>(node) + kKeyOffset);
    }
    static void* ValueAt(vqRbTreeNode* node) { return reinterpret_cast<char*>(node) + kValueOffset; }

    static bool LessKeys(const void* a, const void* b)
    {
        return KeyLess()(*static_cast<const Key*>(a), *static_cast<const Key*>(b));
    }
    static void CopyKey(void* destination, const void* source) { std::memcpy(destination, source, sizeof(Key)); }
    static void CopyValue(void* destination, const void* source)
    {
        std::memcpy(destination, source, static_cast<size_t>(vqRbTreeValueLayout<Value>::kSize));
    }
    static void DefaultValue(void* destination)
    {
        std::memset(destination, 0, static_cast<size_t>(vqRbTreeValueLayout<Value>::kSize));
    }
    static vqRbTreeNode* LowerBoundOf(vqRbTree* tree, const void* key)
    {
        const Key& k = *static_cast<const Key*>(key);
        vqRbTreeNode* result = tree;
        for (vqRbTreeNode* x = tree->mParent; x;) {
            if (!KeyLess()(KeyAt(x), k)) {
                result = x;
                x = x->mLeft;
            } else
                x = x->mRight;
        }
        return result;
    }
    static vqRbTreeNode* UpperBoundOf(vqRbTree* tree, const void* key)
    {
        const Key& k = *static_cast<const Key*>(key);
        vqRbTreeNode* result = tree;
        for (vqRbTreeNode* x = tree->mParent; x;) {
            if (KeyLess()(k, KeyAt(x))) {
                result = x;
                x = x->mLeft;
            } else
                x = x->mRight;
        }
        return result;
    }
    static bool InsertPositionOf(vqRbTree* tree, const void* key, vqRbTreeNode** parent)
    {
        const Key& k = *static_cast<const Key*>(key);
        vqRbTreeNode* y = tree;
        bool left = true;
        for (vqRbTreeNode* x = tree->mParent; x;) {
            y = x;
            left = KeyLess()(k, KeyAt(x));
            x = left ? x->mLeft : x->mRight;
        }
        *parent = y;
        return left;
    }

    static constexpr vqRbTreeDescriptor kDescriptor = {
        kNodeSize,
        kKeyOffset,
        kValueOffset,
        &LessKeys,
        &CopyKey,
        kHasValue ? &CopyValue : nullptr,
        kHasValue ? &DefaultValue : nullptr,
        nullptr,
        nullptr,
        &vqRbTree::ReleaseSubtree,
        &LowerBoundOf,
        &UpperBoundOf,
        &InsertPositionOf,
    };
};

} // namespace zelsdk_2012_0

#endif
