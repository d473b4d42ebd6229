/*
 * Keeps the entries of a binding table in one raw block from ZelSdkMalloc, of which only the first
 * mCount slots hold constructed objects. AddNewEntry builds into the next slot and calls Reserve
 * when the block is full; the destructor and Copy empty the table through FreeEntries. Lookups by
 * text scan from the front. Failed appends and out-of-range access to a non-const table share one
 * spare entry.
 */
#include "shading/kzelbindingtablebase.h"

#include "core/kzelmemoryallocator.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace zelsdk_2012_0 {

namespace {

/// Grows by half, so that appending one entry at a time stays cheap.
size_t GrownCapacity(size_t count, size_t capacity)
{
    // A full table of 4 grows to 6. At capacity 0 or 1 the half rounds down to nothing, so count +
    // 1 decides and gives 1 or 2.
    const size_t grown = capacity + capacity / 2;
    return grown > count + 1 ? grown : count + 1;
}

} // namespace

KZelBindingTableBase::~KZelBindingTableBase() { FreeEntries(); }

KZelBindingTableEntry& KZelBindingTableBase::GetEntry(size_t index)
{
    if (index < mCount)
        return mEntries[index];
    // Blanked on each miss, so nothing an earlier caller wrote into the spare shows up again.
    mSpare = KZelBindingTableEntry();
    return mSpare;
}

const KZelBindingTableEntry& KZelBindingTableBase::GetEntry(size_t index) const
{
    static const KZelBindingTableEntry blank;
    return index < mCount ? mEntries[index] : blank;
}

const KZelBindingTableEntry* KZelBindingTableBase::GetEntryForSource(const char* text) const
{
    for (size_t i = 0; text && i < mCount; ++i) {
        if (std::strcmp(mEntries[i].GetSource(), text) == 0)
            return &mEntries[i];
    }
    return nullptr;
}

const KZelBindingTableEntry* KZelBindingTableBase::GetEntryForDestination(const char* text) const
{
    for (size_t i = 0; text && i < mCount; ++i) {
        if (std::strcmp(mEntries[i].GetDestination(), text) == 0)
            return &mEntries[i];
    }
    return nullptr;
}

KZelBindingTableEntry& KZelBindingTableBase::AddNewEntry()
{
    if (mCount == mCapacity && !Reserve(GrownCapacity(mCount, mCapacity))) {
        mSpare = KZelBindingTableEntry();
        return mSpare;
    }
    new (&mEntries[mCount]) KZelBindingTableEntry();
    return mEntries[mCount++];
}

bool KZelBindingTableBase::Reserve(size_t capacity)
{
    // Keeps the byte count below from wrapping round to a block that is too small.
    if (capacity > SIZE_MAX / sizeof(KZelBindingTableEntry))
        return false;
    void* block = ZelSdkMalloc(capacity * sizeof(KZelBindingTableEntry));
    if (!block)
        return false;
    KZelBindingTableEntry* entries = static_cast<KZelBindingTableEntry*>(block);
    for (size_t i = 0; i < mCount; ++i) {
        // The new block is raw memory, so each entry is copy-constructed in place before its old
        // one is destroyed.
        new (&entries[i]) KZelBindingTableEntry(mEntries[i]);
        mEntries[i].~KZelBindingTableEntry();
    }
    ZelSdkFree(mEntries);
    mEntries = entries;
    mCapacity = capacity;
    return true;
}

void KZelBindingTableBase::FreeEntries()
{
    for (size_t i = 0; i < mCount; ++i)
        mEntries[i].~KZelBindingTableEntry();
    ZelSdkFree(mEntries);
    mEntries = nullptr;
    mCapacity = 0;
    mCount = 0;
}

KZelObject& KZelBindingTableBase::Copy(const KZelObject& other)
{
    if (!Copyable(other))
        return *this;
    KZelObject::Copy(other);
    const KZelBindingTableBase& source = static_cast<const KZelBindingTableBase&>(other);
    if (&source == this)
        return *this;
    // The copies are built in a block of their own before FreeEntries runs. An empty source needs
    // no block, so a null block is a failure only when there are entries to copy.
    void* block = source.mCount ? ZelSdkMalloc(source.mCount * sizeof(KZelBindingTableEntry)) : nullptr;
    if (source.mCount && !block)
        return *this;
    KZelBindingTableEntry* entries = static_cast<KZelBindingTableEntry*>(block);
    for (size_t i = 0; i < source.mCount; ++i)
        new (&entries[i]) KZelBindingTableEntry(source.mEntries[i]);
    FreeEntries();
    mEntries = entries;
    mCapacity = source.mCount;
    mCount = source.mCount;
    return *this;
}

} // namespace zelsdk_2012_0
