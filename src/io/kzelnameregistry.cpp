#include "io/kzelnameregistry.h"

#include "core/kzelmemoryallocator.h"
#include "io/kzelrenamingstrategyutilities.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zelsdk_2012_0 {

namespace {

constexpr size_t kFirstSlots = 64;
constexpr size_t kFirstStore = 4096;
// Places in the store are counted in units of four bytes, plus one, in 32 bits.
constexpr size_t kMostStore = size_t(4) * (UINT32_MAX - 1);

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

/// The bytes an entry and its text take in the store, the closing null included.
size_t EntryBytes(size_t length) { return (sizeof(SNameEntry) + length + 1 + 3) & ~size_t(3); }

} // namespace

KZelNameRegistry::~KZelNameRegistry() { ZelSdkFree(mStore); }

uint32_t KZelNameRegistry::Hash(std::string_view name, bool ignoreCase)
{
    // FNV-1a, over the small letters when case does not count.
    uint64_t hash = 14695981039346656037ull;
    for (char c : name) {
        hash ^= static_cast<unsigned char>(ignoreCase ? LowerAscii(c) : c);
        hash *= 1099511628211ull;
    }
    hash ^= hash >> 29;
    return static_cast<uint32_t>(hash ^ (hash >> 32));
}

bool KZelNameRegistry::Equal(std::string_view left, std::string_view right, bool ignoreCase)
{
    if (left.size() != right.size())
        return false;
    if (!ignoreCase)
        return left == right;
    for (size_t i = 0; i < left.size(); ++i) {
        if (LowerAscii(left[i]) != LowerAscii(right[i]))
            return false;
    }
    return true;
}

SNameEntry* KZelNameRegistry::Find(const SIndex& index, std::string_view name, bool ignoreCase) const
{
    if (index.mUsed == 0)
        return nullptr;
    const uint32_t hash = Hash(name, ignoreCase);
    const size_t mask = index.mSlots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const SSlot slot = index.mSlots[at];
        if (!slot.mAt)
            return nullptr;
        if (slot.mHash == hash) {
            SNameEntry* entry = EntryAt(slot.mAt);
            if (Equal(entry->View(), name, ignoreCase))
                return entry;
        }
    }
}

bool KZelNameRegistry::Grow(SIndex& index, size_t used)
{
    size_t size = index.mSlots.empty() ? kFirstSlots : index.mSlots.size();
    while (2 * used > size)
        size *= 2;
    if (size == index.mSlots.size())
        return true;
    try {
        std::vector<SSlot> larger(size, SSlot{0, 0});
        const size_t mask = size - 1;
        for (const SSlot& slot : index.mSlots) {
            if (!slot.mAt)
                continue;
            size_t place = slot.mHash & mask;
            while (larger[place].mAt)
                place = (place + 1) & mask;
            larger[place] = slot;
        }
        index.mSlots.swap(larger);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void KZelNameRegistry::Insert(SIndex& index, uint32_t at, bool ignoreCase)
{
    const std::string_view name = EntryAt(at)->View();
    const uint32_t hash = Hash(name, ignoreCase);
    // One walk of the run finds the name held already or the free place it goes to.
    size_t place = 0;
    if (!index.mSlots.empty()) {
        const size_t mask = index.mSlots.size() - 1;
        for (place = hash & mask; index.mSlots[place].mAt; place = (place + 1) & mask) {
            const SSlot& slot = index.mSlots[place];
            if (slot.mHash == hash && Equal(EntryAt(slot.mAt)->View(), name, ignoreCase))
                return;
        }
    }
    if (2 * (index.mUsed + 1) > index.mSlots.size()) {
        if (Grow(index, index.mUsed + 1)) {
            const size_t mask = index.mSlots.size() - 1;
            for (place = hash & mask; index.mSlots[place].mAt; place = (place + 1) & mask) {
            }
        } else if (index.mUsed + 1 >= index.mSlots.size()) {
            // Without a larger table the name goes in while a free place stays for the
            // lookups to stop at; past that only its lookup is lost.
            return;
        }
    }
    index.mSlots[place] = SSlot{hash, at};
    ++index.mUsed;
}

void KZelNameRegistry::Empty(SIndex& index)
{
    // A table much larger than its last use is given back, so that a registry emptied after
    // many names does not clear all their places for every few names that follow.
    if (4 * index.mUsed < index.mSlots.size())
        std::vector<SSlot>().swap(index.mSlots);
    else
        std::fill(index.mSlots.begin(), index.mSlots.end(), SSlot{0, 0});
    index.mUsed = 0;
}

bool KZelNameRegistry::Reserve(size_t bytes)
{
    if (bytes <= mStoreSize - mStoreUsed)
        return true;
    if (bytes > kMostStore - mStoreUsed)
        return false;
    size_t size = mStoreSize ? mStoreSize : kFirstStore;
    while (size - mStoreUsed < bytes)
        size = std::min(2 * size, kMostStore);
    auto* larger = static_cast<char*>(ZelSdkMalloc(size));
    if (!larger)
        return false;
    if (mStoreUsed)
        std::memcpy(larger, mStore, mStoreUsed);
    ZelSdkFree(mStore);
    mStore = larger;
    mStoreSize = size;
    return true;
}

void KZelNameRegistry::Expect(size_t names)
{
    Grow(mExact, mExact.mUsed + names);
    mNoCaseExpected = names;
}

void KZelNameRegistry::Prefetch(const char* name) const
{
    if (!name)
        return;
    const std::string_view text(name);
    if (!mExact.mSlots.empty())
        __builtin_prefetch(&mExact.mSlots[Hash(text, false) & (mExact.mSlots.size() - 1)]);
    if (mNoCase.mUsed > 0)
        __builtin_prefetch(&mNoCase.mSlots[Hash(text, true) & (mNoCase.mSlots.size() - 1)]);
}

void KZelNameRegistry::IndexNoCase()
{
    if (mNoCaseExpected) {
        Grow(mNoCase, mNoCase.mUsed + mNoCaseExpected);
        mNoCaseExpected = 0;
    }
    while (mNoCaseUpTo < mStoreUsed) {
        const uint32_t at = static_cast<uint32_t>(mNoCaseUpTo / 4 + 1);
        mNoCaseUpTo += EntryBytes(EntryAt(at)->mLength);
        Insert(mNoCase, at, true);
    }
}

void KZelNameRegistry::Add(const char* name)
{
    if (!name)
        return;
    ++mCount;
    const size_t length = std::strlen(name);
    // A name too long for an entry is registered without one.
    if (length > UINT32_MAX || !Reserve(EntryBytes(length)))
        return;
    auto* entry = new (mStore + mStoreUsed) SNameEntry();
    entry->mLength = static_cast<uint32_t>(length);
    std::memcpy(mStore + mStoreUsed + sizeof(SNameEntry), name, length + 1);
    const uint32_t at = static_cast<uint32_t>(mStoreUsed / 4 + 1);
    mStoreUsed += EntryBytes(length);
    // The first registration keeps the name; a failed index insert only loses the lookup.
    Insert(mExact, at, false);
}

SNameEntry* KZelNameRegistry::FindExact(const char* name) const
{
    return name ? Find(mExact, std::string_view(name), false) : nullptr;
}

SNameEntry* KZelNameRegistry::FindNoCase(const char* name)
{
    if (!mIgnoreCaseLookups || !name)
        return nullptr;
    IndexNoCase();
    return Find(mNoCase, std::string_view(name), true);
}

void KZelNameRegistry::Clear()
{
    // The store is kept for the names that follow unless it is much larger than its last use.
    if (mStoreSize > kFirstStore && 4 * mStoreUsed < mStoreSize) {
        ZelSdkFree(mStore);
        mStore = nullptr;
        mStoreSize = 0;
    }
    mStoreUsed = 0;
    mNoCaseUpTo = 0;
    mNoCaseExpected = 0;
    mCount = 0;
    Empty(mExact);
    Empty(mNoCase);
}

KString KZelNameRegistry::NextFreeDuplicate(SNameEntry& entry, const char* base, const char* keyPrefix) const
{
    const bool prefixed = keyPrefix && *keyPrefix;
    KString name;
    KString key;
    for (;;) {
        ++entry.mCount;
        name = base;
        KZelRenamingStrategyUtilities::EncodeDuplicate(name, entry.mCount);
        if (prefixed) {
            key = keyPrefix;
            key += name;
        }
        if (!FindExact(prefixed ? key.Buffer() : name.Buffer()))
            return name;
    }
}

} // namespace zelsdk_2012_0
