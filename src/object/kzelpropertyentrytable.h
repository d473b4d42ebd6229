#ifndef ZEL_OBJECT_KZELPROPERTYENTRYTABLE_H
#define ZEL_OBJECT_KZELPROPERTYENTRYTABLE_H
// Internal: not part of the interface.

#include "object/kzelpropertyentry.h"

#include <cstddef>
#include <cstdint>

namespace zelsdk_2012_0 {

/// Fixed-size records carved from blocks that double in size, all freed together. A freed
/// record is kept for the next one, so a page that makes and drops overrides again and again
/// does not grow.
class KBlockAllocator
{
public:
    explicit KBlockAllocator(size_t recordSize);
    ~KBlockAllocator();
    KBlockAllocator(const KBlockAllocator&) = delete;
    KBlockAllocator& operator=(const KBlockAllocator&) = delete;

    /// Room for one record, or null when memory runs out.
    void* Allocate();
    void Free(void* record);
    /// Frees every block; records handed out before are gone.
    void Release();

private:
    struct Block;

    size_t mRecordSize;
    Block* mHead;
    size_t mTotal;
    void* mFreeRecords;
};

/// The entries one property page holds, by id, made in the table's own blocks so that an
/// entry never moves while it lives. Ids are drawn from a counter that a page shares with
/// its instances, so a page holds dense runs (a class default every id from 0, an object
/// its overrides and the properties it added): those are indexed by id directly. A page
/// whose ids lie too far apart for that (a few overrides among thousands of ids) keeps them
/// packed and searches them, so no id makes a table larger than twice its entries and a
/// little more.
class KZelPropertyEntryTable
{
public:
    /// One id and its entry. Records move when the table grows: hold them only while the
    /// table is not changed.
    class Record
    {
    public:
        int GetKey() const { return mKey; }
        KZelPropertyEntry* GetValue() const { return mValue; }
        /// The record of the next larger id, or null.
        const Record* Successor() const;

    private:
        friend class KZelPropertyEntryTable;
        Record(int key, KZelPropertyEntry* value) : mKey(key), mValue(value) {}
        int mKey;
        KZelPropertyEntry* mValue; // null for an id not held
    };
    typedef Record RecordType;

    KZelPropertyEntryTable();
    ~KZelPropertyEntryTable();
    KZelPropertyEntryTable(const KZelPropertyEntryTable&) = delete;
    KZelPropertyEntryTable& operator=(const KZelPropertyEntryTable&) = delete;

    int GetSize() const { return mCount; }
    // Inline: every property look-up of a page and its chain comes here.
    const Record* Find(int id) const
    {
        if (!mDense)
            return FindPacked(id);
        const int64_t index = int64_t(id) - mBase;
        if (index < 0 || index >= mUsed)
            return nullptr;
        const Record* record = mRecords + index;
        return record->mValue ? record : nullptr;
    }
    /// The record of the smallest id above id, or null.
    const Record* UpperBound(int id) const
    {
        if (!mDense)
            return PackedUpperBound(id);
        const int64_t above = int64_t(id) - mBase + 1;
        const int64_t index = above < 0 ? 0 : above;
        if (index >= mUsed)
            return nullptr;
        const Record* first = mRecords + index;
        return first->mValue ? first : first->Successor();
    }
    const Record* Minimum() const;
    const Record* Maximum() const;

    /// A new entry for id holding the items, or null (the items untouched) when id is held,
    /// is negative or the largest int, or memory runs out.
    KZelPropertyEntry* Emplace(int id, int parentId, KZelPropertyInfo* info, KZelPropertyValue* value,
                               KZelPropertyConnect* connect);
    /// Takes id's entry out of the table, then destroys it.
    void Erase(int id);
    /// Destroys every entry, in id order; each is out of the table before it goes.
    void Clear();

private:
    const Record* FindPacked(int id) const;
    const Record* PackedUpperBound(int id) const;
    Record* FindRecord(int id) { return const_cast<Record*>(Find(id)); }
    /// A record for id (not held), its entry still null; null when memory runs out.
    Record* MakeSlot(int id);
    Record* MakeDenseSlot(int id);
    Record* MakePackedSlot(int id);
    /// Room for count records and the end mark.
    bool Reserve(int count);
    /// Lays the held records out again, indexed by id from base or packed.
    bool Rebuild(bool dense, int base, int count);
    void MarkEnd();
    void FreeRecords();

    Record* mRecords; // ascending ids, then an end mark
    int mUsed;        // records before the end mark
    int mCapacity;    // records the array holds, the end mark included
    int mCount;       // records that hold an entry
    int mBase;        // the id of the first record while indexed by id
    bool mDense;
    KBlockAllocator mEntries;
};

} // namespace zelsdk_2012_0

#endif
