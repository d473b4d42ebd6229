#ifndef ZEL_CORE_KREDBLACKTREE_H
#define ZEL_CORE_KREDBLACKTREE_H

#include "core/kstring.h"
#include "core/kzelmemoryallocator.h"

#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace zelsdk_2012_0 {

/// Two values copied together; insertion answers (record, inserted) with it.
template <typename First, typename Second>
class KPair
{
public:
    KPair() : mFirst(), mSecond() {}
    KPair(const First& first, const Second& second) : mFirst(first), mSecond(second) {}

    First mFirst;
    Second mSecond;
};

// Compare policies answer a negative number, 0 or a positive number, as strcmp does.
// A policy whose call operator answers bool is taken as a plain less-than test instead.

/// The value type's own operator<; pointers by address.
template <typename T>
struct KZelLessCompare
{
    int operator()(const T& left, const T& right) const
    {
        const std::less<T> less;
        return less(left, right) ? -1 : (less(right, left) ? 1 : 0);
    }
};

/// Zero-terminated texts byte by byte as unsigned characters; a null text sorts before every text.
struct KCharCompare
{
    int operator()(const char* left, const char* right) const;
};

/// KString order: bytes as unsigned characters, a prefix before the longer text.
struct KZelMapKStringCompare
{
    int operator()(const KString& left, const KString& right) const;
};

template <typename Data, typename Compare, typename Allocator>
class KRedBlackTree;
template <typename Data>
class KRedBlackRecord;

/// Links and colour of one record; the balancing works on these alone.
class KRedBlackNodeBase
{
public:
    enum EColor { eRed = 0, eBlack = 1 };

    int GetColor() const { return static_cast<int>(mColor); }

protected:
    KRedBlackNodeBase() : mParent(nullptr), mLeft(nullptr), mRight(nullptr), mColor(eRed) {}
    ~KRedBlackNodeBase() = default;
    KRedBlackNodeBase(const KRedBlackNodeBase&) = delete;
    KRedBlackNodeBase& operator=(const KRedBlackNodeBase&) = delete;

    static const KRedBlackNodeBase* Leftmost(const KRedBlackNodeBase* node);
    static const KRedBlackNodeBase* Rightmost(const KRedBlackNodeBase* node);
    /// In-order neighbours; null past either end.
    static const KRedBlackNodeBase* Next(const KRedBlackNodeBase* node);
    static const KRedBlackNodeBase* Previous(const KRedBlackNodeBase* node);

private:
    friend class KRedBlackTreeBase;
    template <typename, typename, typename>
    friend class KRedBlackTree;
    template <typename>
    friend class KRedBlackRecord;

    KRedBlackNodeBase* mParent;
    KRedBlackNodeBase* mLeft;
    KRedBlackNodeBase* mRight;
    unsigned int mColor : 2;
};

/// Holds a record's data ahead of its links.
template <typename Data>
class KRedBlackRecordData
{
protected:
    template <typename... Args>
    explicit KRedBlackRecordData(Args&&... args) : mData(std::forward<Args>(args)...)
    {
    }

    Data mData;
};

/// One element of a tree: its data, then parent, left and right links and colour.
template <typename Data>
class KRedBlackRecord : public KRedBlackRecordData<Data>, public KRedBlackNodeBase
{
public:
    typedef typename Data::KeyType KeyType;

    const Data& GetData() const { return this->mData; }
    const KeyType& GetKey() const { return this->mData.GetKey(); }
    decltype(auto) GetValue() const { return std::as_const(this->mData).GetValue(); }
    decltype(auto) GetValue() { return this->mData.GetValue(); }

    const KRedBlackRecord* Successor() const { return Cast(Next(this)); }
    KRedBlackRecord* Successor() { return Mutable(Next(this)); }
    const KRedBlackRecord* Predecessor() const { return Cast(Previous(this)); }
    KRedBlackRecord* Predecessor() { return Mutable(Previous(this)); }

    const KRedBlackRecord* GetParent() const { return Cast(mParent); }
    const KRedBlackRecord* GetLeftChild() const { return Cast(mLeft); }
    const KRedBlackRecord* GetRightChild() const { return Cast(mRight); }
    KRedBlackRecord* GetParent() { return Cast(mParent); }
    KRedBlackRecord* GetLeftChild() { return Cast(mLeft); }
    KRedBlackRecord* GetRightChild() { return Cast(mRight); }

private:
    template <typename, typename, typename>
    friend class KRedBlackTree;

    template <typename... Args>
    explicit KRedBlackRecord(Args&&... args) : KRedBlackRecordData<Data>(std::forward<Args>(args)...)
    {
    }
    ~KRedBlackRecord() = default;

    static KRedBlackRecord* Cast(KRedBlackNodeBase* node) { return static_cast<KRedBlackRecord*>(node); }
    static const KRedBlackRecord* Cast(const KRedBlackNodeBase* node)
    {
        return static_cast<const KRedBlackRecord*>(node);
    }
    static KRedBlackRecord* Mutable(const KRedBlackNodeBase* node)
    {
        return const_cast<KRedBlackRecord*>(Cast(node));
    }
};

/// Steps through records in key order; the end iterator holds null. Decrementing the
/// first record, or the end iterator, gives the end iterator.
template <typename RecordType>
class RedBack_IteratorType
{
public:
    RedBack_IteratorType() : mRecord(nullptr) {}
    explicit RedBack_IteratorType(RecordType* record) : mRecord(record) {}
    template <typename Other, typename = std::enable_if_t<std::is_convertible_v<Other*, RecordType*>>>
    RedBack_IteratorType(const RedBack_IteratorType<Other>& other) : mRecord(other.GetRecord())
    {
    }

    RecordType* GetRecord() const { return mRecord; }
    RecordType& operator*() const { return *mRecord; }
    RecordType* operator->() const { return mRecord; }

    RedBack_IteratorType& operator++()
    {
        if (mRecord)
            mRecord = mRecord->Successor();
        return *this;
    }
    RedBack_IteratorType operator++(int)
    {
        RedBack_IteratorType before(*this);
        ++*this;
        return before;
    }
    RedBack_IteratorType& operator--()
    {
        if (mRecord)
            mRecord = mRecord->Predecessor();
        return *this;
    }
    RedBack_IteratorType operator--(int)
    {
        RedBack_IteratorType before(*this);
        --*this;
        return before;
    }

    template <typename Other>
    bool operator==(const RedBack_IteratorType<Other>& other) const
    {
        return mRecord == other.GetRecord();
    }
    template <typename Other>
    bool operator!=(const RedBack_IteratorType<Other>& other) const
    {
        return mRecord != other.GetRecord();
    }

private:
    RecordType* mRecord;
};

template <typename RecordType>
using RedBack_ConstIteratorType = RedBack_IteratorType<const RecordType>;

/// The untyped half of every tree: root, size and the red-black balancing.
class KRedBlackTreeBase
{
public:
    int GetSize() const { return mSize; }
    bool Empty() const { return mSize == 0; }

protected:
    KRedBlackTreeBase() : mRoot(nullptr), mSize(0) {}
    ~KRedBlackTreeBase() = default;
    KRedBlackTreeBase(const KRedBlackTreeBase&) = delete;
    KRedBlackTreeBase& operator=(const KRedBlackTreeBase&) = delete;

    /// Hangs a new node below parent (as root when parent is null), then rebalances.
    void LinkAndRebalance(KRedBlackNodeBase* node, KRedBlackNodeBase* parent, bool asRightChild);
    /// Takes the node out and rebalances; no other node changes address.
    void Unlink(KRedBlackNodeBase* node);
    void SwapBase(KRedBlackTreeBase& other) noexcept;

    KRedBlackNodeBase* mRoot;
    int mSize;

private:
    static KRedBlackNodeBase*& Child(KRedBlackNodeBase* node, bool right);
    static bool IsRed(const KRedBlackNodeBase* node);
    void Replace(KRedBlackNodeBase* node, KRedBlackNodeBase* replacement);
    void Rotate(KRedBlackNodeBase* node, bool toLeft);
    void RebalanceAfterInsert(KRedBlackNodeBase* node);
    void UnlinkWithAtMostOneChild(KRedBlackNodeBase* node);
    void RebalanceAfterRemove(KRedBlackNodeBase* node, KRedBlackNodeBase* parent);
};

/// Three-way order of two keys under a policy of either kind.
template <typename Compare, typename Key>
int KRedBlackOrder(const Key& left, const Key& right)
{
    Compare compare;
    if constexpr (std::is_same_v<std::decay_t<decltype(compare(left, right))>, bool>) {
        return compare(left, right) ? -1 : (compare(right, left) ? 1 : 0);
    } else {
        const auto order = compare(left, right);
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
}

/// Ordered records of Data, each allocated alone through the Allocator policy.
/// Data provides KeyType and GetKey().
template <typename Data, typename Compare, typename Allocator = KBaseAllocator>
class KRedBlackTree : public KRedBlackTreeBase
{
public:
    typedef Data DataType;
    typedef typename Data::KeyType KeyType;
    typedef KRedBlackRecord<Data> RecordType;
    typedef RedBack_IteratorType<RecordType> IteratorType;
    typedef RedBack_ConstIteratorType<RecordType> ConstIteratorType;

    static_assert(alignof(RecordType) <= alignof(std::max_align_t),
                  "records come from the allocation hooks, which align for max_align_t only");

    KRedBlackTree() : mAllocator(sizeof(RecordType)) {}
    /// When a record cannot be allocated the copy is left empty.
    KRedBlackTree(const KRedBlackTree& other) : mAllocator(other.mAllocator) { CopyFrom(other); }
    /// All or nothing: when a record cannot be allocated this tree keeps its old contents.
    KRedBlackTree& operator=(const KRedBlackTree& other)
    {
        if (this == &other)
            return *this;
        KRedBlackTree copy(other);
        if (copy.GetSize() == other.GetSize())
            Swap(copy);
        return *this;
    }
    KRedBlackTree(KRedBlackTree&& other) noexcept : mAllocator(other.mAllocator) { Swap(other); }
    KRedBlackTree& operator=(KRedBlackTree&& other) noexcept
    {
        Swap(other);
        return *this;
    }
    ~KRedBlackTree() { Clear(); }

    void Clear()
    {
        DestroySubtree(mRoot);
        mRoot = nullptr;
        mSize = 0;
    }
    void Reserve(size_t count) { mAllocator.Reserve(count); }

    void Swap(KRedBlackTree& other) noexcept
    {
        SwapBase(other);
        std::swap(mAllocator, other.mAllocator);
    }

    const RecordType* GetRoot() const { return Cast(mRoot); }

    const RecordType* Find(const KeyType& key) const
    {
        const KRedBlackNodeBase* node = mRoot;
        while (node) {
            const int order = KRedBlackOrder<Compare>(Cast(node)->GetKey(), key);
            if (order == 0)
                return Cast(node);
            node = order < 0 ? node->mRight : node->mLeft;
        }
        return nullptr;
    }
    RecordType* Find(const KeyType& key) { return Mutable(std::as_const(*this).Find(key)); }

    /// The record with the smallest key greater than key, or null.
    const RecordType* UpperBound(const KeyType& key) const
    {
        const KRedBlackNodeBase* candidate = nullptr;
        for (const KRedBlackNodeBase* node = mRoot; node;) {
            if (KRedBlackOrder<Compare>(key, Cast(node)->GetKey()) < 0) {
                candidate = node;
                node = node->mLeft;
            } else {
                node = node->mRight;
            }
        }
        return Cast(candidate);
    }
    RecordType* UpperBound(const KeyType& key) { return Mutable(std::as_const(*this).UpperBound(key)); }

    const RecordType* Minimum() const { return mRoot ? Cast(KRedBlackNodeBase::Leftmost(mRoot)) : nullptr; }
    RecordType* Minimum() { return Mutable(std::as_const(*this).Minimum()); }
    const RecordType* Maximum() const { return mRoot ? Cast(KRedBlackNodeBase::Rightmost(mRoot)) : nullptr; }
    RecordType* Maximum() { return Mutable(std::as_const(*this).Maximum()); }

    IteratorType Begin() { return IteratorType(Minimum()); }
    IteratorType End() { return IteratorType(); }
    ConstIteratorType Begin() const { return ConstIteratorType(Minimum()); }
    ConstIteratorType End() const { return ConstIteratorType(); }

    /// (record, true) when data was added; (existing record, false) when its key was
    /// present; (null, false) when no record could be allocated, the tree unchanged.
    KPair<RecordType*, bool> Insert(const DataType& data) { return Emplace(data.GetKey(), data); }

    /// As Insert, with the data built in place from args only when key is absent.
    template <typename... Args>
    KPair<RecordType*, bool> Emplace(const KeyType& key, Args&&... args)
    {
        KRedBlackNodeBase* parent = nullptr;
        bool asRightChild = false;
        for (KRedBlackNodeBase* node = mRoot; node;) {
            const int order = KRedBlackOrder<Compare>(Cast(node)->GetKey(), key);
            if (order == 0)
                return KPair<RecordType*, bool>(Cast(node), false);
            parent = node;
            asRightChild = order < 0;
            node = asRightChild ? node->mRight : node->mLeft;
        }
        RecordType* record = NewRecord(std::forward<Args>(args)...);
        if (!record)
            return KPair<RecordType*, bool>(nullptr, false);
        LinkAndRebalance(record, parent, asRightChild);
        return KPair<RecordType*, bool>(record, true);
    }

    /// 1 when a record held key and was removed, else 0.
    int Remove(const KeyType& key)
    {
        RecordType* record = Find(key);
        if (!record)
            return 0;
        Unlink(record);
        DeleteRecord(record);
        return 1;
    }

private:
    static RecordType* Cast(KRedBlackNodeBase* node) { return static_cast<RecordType*>(node); }
    static const RecordType* Cast(const KRedBlackNodeBase* node) { return static_cast<const RecordType*>(node); }
    static RecordType* Mutable(const RecordType* record) { return const_cast<RecordType*>(record); }

    template <typename... Args>
    RecordType* NewRecord(Args&&... args)
    {
        void* memory = mAllocator.AllocateRecords(1);
        if (!memory)
            return nullptr;
        try {
            return new (memory) RecordType(std::forward<Args>(args)...);
        } catch (...) {
            mAllocator.FreeMemory(memory);
            throw;
        }
    }

    void DeleteRecord(RecordType* record)
    {
        record->~RecordType();
        mAllocator.FreeMemory(record);
    }

    void DestroySubtree(KRedBlackNodeBase* node)
    {
        if (!node)
            return;
        DestroySubtree(node->mLeft);
        DestroySubtree(node->mRight);
        DeleteRecord(Cast(node));
    }

    void CopyFrom(const KRedBlackTree& other)
    {
        bool copied = false;
        try {
            copied = CopySubtree(other.mRoot, nullptr, mRoot);
        } catch (...) {
            Clear();
            throw;
        }
        mSize = copied ? other.mSize : 0;
    }

    // Same shape and colours as the source, so nothing needs rebalancing. On a failed
    // allocation the partial copy is released and the slot left null.
    bool CopySubtree(const KRedBlackNodeBase* source, KRedBlackNodeBase* parent, KRedBlackNodeBase*& slot)
    {
        slot = nullptr;
        if (!source)
            return true;
        RecordType* copy = NewRecord(Cast(source)->GetData());
        if (!copy)
            return false;
        copy->mColor = source->mColor;
        copy->mParent = parent;
        slot = copy;
        if (CopySubtree(source->mLeft, copy, copy->mLeft) && CopySubtree(source->mRight, copy, copy->mRight))
            return true;
        DestroySubtree(copy);
        slot = nullptr;
        return false;
    }

    Allocator mAllocator;
};

/// What KSet2 and KMap share: one tree and its queries, by key.
template <typename Data, typename Compare, typename Allocator>
class KRedBlackContainer
{
public:
    typedef KRedBlackTree<Data, Compare, Allocator> StorageType;
    typedef typename StorageType::RecordType RecordType;
    typedef typename StorageType::IteratorType Iterator;
    typedef typename StorageType::ConstIteratorType ConstIterator;
    typedef typename Data::KeyType KeyType;

    void Clear() { mTree.Clear(); }
    void Reserve(size_t count) { mTree.Reserve(count); }
    int GetSize() const { return mTree.GetSize(); }
    bool Empty() const { return mTree.Empty(); }

    const RecordType* Find(const KeyType& key) const { return mTree.Find(key); }
    RecordType* Find(const KeyType& key) { return mTree.Find(key); }
    const RecordType* Minimum() const { return mTree.Minimum(); }
    RecordType* Minimum() { return mTree.Minimum(); }
    const RecordType* Maximum() const { return mTree.Maximum(); }
    RecordType* Maximum() { return mTree.Maximum(); }
    const RecordType* GetRoot() const { return mTree.GetRoot(); }

    Iterator Begin() { return mTree.Begin(); }
    Iterator End() { return mTree.End(); }
    ConstIterator Begin() const { return mTree.Begin(); }
    ConstIterator End() const { return mTree.End(); }

    int Remove(const KeyType& key) { return mTree.Remove(key); }

protected:
    StorageType mTree;
};

/// A set record's data: the element, which is its own key and is never changed in place.
template <typename T>
class KSet2Value
{
public:
    typedef T KeyType;

    explicit KSet2Value(const T& value) : mValue(value) {}
    const T& GetKey() const { return mValue; }
    const T& GetValue() const { return mValue; }

private:
    T mValue;
};

/// A map record's data: the key, then the value.
template <typename Key, typename Value>
class KMapKeyValuePair
{
public:
    typedef Key KeyType;

    explicit KMapKeyValuePair(const Key& key) : mKey(key), mValue() {}
    KMapKeyValuePair(const Key& key, const Value& value) : mKey(key), mValue(value) {}
    const Key& GetKey() const { return mKey; }
    const Value& GetValue() const { return mValue; }
    Value& GetValue() { return mValue; }

private:
    Key mKey;
    Value mValue;
};

/// An ordered set of values.
template <typename T, typename Compare = KZelLessCompare<T>, typename Allocator = KBaseAllocator>
class KSet2 : public KRedBlackContainer<KSet2Value<T>, Compare, Allocator>
{
public:
    typedef KSet2Value<T> KValue;
    typedef KRedBlackContainer<KValue, Compare, Allocator> Base;
    typedef typename Base::RecordType RecordType;
    typedef typename Base::Iterator Iterator;
    typedef typename Base::ConstIterator ConstIterator;
    using Base::Begin;
    using Base::End;
    using Base::Find;
    using Base::GetSize;

    KPair<RecordType*, bool> Insert(const T& value) { return this->mTree.Emplace(value, value); }

    bool operator==(const KSet2& other) const
    {
        if (this == &other)
            return true;
        if (GetSize() != other.GetSize())
            return false;
        for (ConstIterator mine = Begin(), theirs = other.Begin(); mine != End(); ++mine, ++theirs) {
            if (KRedBlackOrder<Compare>(mine->GetValue(), theirs->GetValue()) != 0)
                return false;
        }
        return true;
    }
    bool operator!=(const KSet2& other) const { return !(*this == other); }

    /// The values of this set that other also holds: the common values. A value whose
    /// record cannot be allocated is missing from the answer.
    KSet2 Union(const KSet2& other) const
    {
        KSet2 common;
        for (ConstIterator it = Begin(); it != End(); ++it) {
            if (other.Find(it->GetValue()))
                common.Insert(it->GetValue());
        }
        return common;
    }
};

/// An ordered map from keys to values.
template <typename Key, typename Value, typename Compare = KZelLessCompare<Key>, typename Allocator = KBaseAllocator>
class KMap : public KRedBlackContainer<KMapKeyValuePair<Key, Value>, Compare, Allocator>
{
public:
    typedef KMapKeyValuePair<Key, Value> KKeyValuePair;
    typedef KRedBlackContainer<KKeyValuePair, Compare, Allocator> Base;
    typedef typename Base::RecordType RecordType;
    typedef typename Base::Iterator Iterator;
    typedef typename Base::ConstIterator ConstIterator;

    const RecordType* UpperBound(const Key& key) const { return this->mTree.UpperBound(key); }
    RecordType* UpperBound(const Key& key) { return this->mTree.UpperBound(key); }

    /// An existing key keeps its value.
    KPair<RecordType*, bool> Insert(const Key& key, const Value& value) { return this->mTree.Emplace(key, key, value); }

    /// The value stored for key, a default value inserted first when key is absent.
    /// When no record can be allocated the map is left unchanged and the answer is a
    /// per-thread scratch value, reset to the default on every such failure.
    Value& operator[](const Key& key)
    {
        RecordType* record = this->mTree.Emplace(key, key).mFirst;
        if (record)
            return record->GetValue();
        static thread_local Value sScratch;
        sScratch = Value();
        return sScratch;
    }

};

} // namespace zelsdk_2012_0

#endif
