#ifndef ZEL_CORE_KSET_H
#define ZEL_CORE_KSET_H

#include <cstdint>

namespace zelsdk_2012_0 {

/// One entry of a KCharPtrSet: a key owned by the set and its value.
struct SCharPtrSet
{
    char* key;
    uint64_t value;
};

/// Text keys mapped to 64-bit values, kept in key order in one array for binary search.
/// Keys compare without regard to ASCII case unless the set is made case-sensitive.
/// Equal keys may be added more than once; lookups then find one of them.
class KCharPtrSet
{
public:
    /// The array grows blockSize entries at a time (at least 1).
    explicit KCharPtrSet(int blockSize = 20);
    ~KCharPtrSet();
    KCharPtrSet(const KCharPtrSet&) = delete;
    KCharPtrSet& operator=(const KCharPtrSet&) = delete;

    /// Stores a copy of the key. False for a null key or when memory runs out; the set is
    /// then unchanged.
    bool Add(const char* key, uint64_t value);
    /// The value of the key, or 0 when it is absent; the index is -1 then.
    uint64_t Get(const char* key, int* index = nullptr);
    /// 0 for an index outside the entries, leaving the key untouched. The key stays owned
    /// by the set.
    uint64_t GetFromIndex(int index, const char** key = nullptr);
    /// Not checked: 0 <= index < GetCount().
    uint64_t& operator[](int index);
    /// Ignores an index outside the entries.
    void RemoveFromIndex(int index);
    bool Remove(const char* key);
    void Sort();
    int GetCount() const { return mCount; }
    /// Changing the rule of a set that holds entries re-sorts it before the next use.
    void SetCaseSensitive(bool caseSensitive);
    void Clear();

private:
    int Compare(const char* left, const char* right) const;
    /// Binary search, first of equal keys; no sorting first.
    SCharPtrSet* FindEqual(const char* key) const;

    SCharPtrSet* items;
    int mCount;
    int mBlockCount;
    int mBlockSize;
    bool mSortPending;
    bool mCaseSensitive;
};

/// One entry of a KSet.
struct SSet
{
    uint64_t item;
    uint64_t reference;
};

/// 64-bit keys (typically object addresses) mapped to 64-bit references, kept in key
/// order in one array. Equal keys may be added more than once.
class KSet
{
public:
    explicit KSet(int blockSize = 20);
    KSet(const KSet& other);
    /// Leaves this set unchanged when memory runs out.
    KSet& operator=(const KSet& other);
    ~KSet();

    /// False when memory runs out; the set is then unchanged.
    bool Add(uint64_t item, uint64_t reference);
    /// The reference of the item, or 0 when it is absent; the index is -1 then.
    uint64_t Get(uint64_t item, int* index = nullptr) const;
    /// 0 for an index outside the entries, leaving the item untouched.
    uint64_t GetFromIndex(int index, uint64_t* item = nullptr) const;
    /// The set is always in order; answers true.
    bool Sort() { return true; }
    /// Sets the reference of the item; false when it is absent.
    bool SetItem(uint64_t item, uint64_t reference);
    bool Remove(uint64_t item);
    bool RemoveFromIndex(int index);
    /// Removes every entry with this reference; false when there was none.
    bool RemoveItem(uint64_t reference);
    /// Exchanges item and reference in every entry and re-sorts: the set then maps
    /// references to items.
    bool Swap();
    int GetCount() const { return mCount; }
    void Clear();

private:
    SSet* FindEqual(uint64_t item) const;

    SSet* items;
    int mCount;
    int mBlockCount;
    int mBlockSize;
};

} // namespace zelsdk_2012_0

#endif
