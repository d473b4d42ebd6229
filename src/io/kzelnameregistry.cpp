#include "io/kzelnameregistry.h"

#include "core/kzelmemoryallocator.h"
#include "io/kzelrenamingstrategyutilities.h"

#include <algorithm>
#include <new>

namespace zelsdk_2012_0 {

namespace {

constexpr size_t kBlockEntries = 256;
constexpr size_t kFirstSlots = 64;

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

size_t KZelNameRegistry::Hash(std::string_view name, bool ignoreCase)
{
    // FNV-1a, over the small letters when case does not count.
    uint64_t hash = 14695981039346656037ull;
    for (char c : name) {
        hash ^= static_cast<unsigned char>(ignoreCase ? LowerAscii(c) : c);
        hash *= 1099511628211ull;
    }
    return static_cast<size_t>(hash ^ (hash >> 29));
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

SNameEntry* KZelNameRegistry::Find(const SIndex& index, std::string_view name, bool ignoreCase)
{
    if (index.mUsed == 0)
        return nullptr;
    const size_t hash = Hash(name, ignoreCase);
    const size_t mask = index.mSlots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const SSlot& slot = index.mSlots[at];
        if (!slot.mEntry)
            return nullptr;
        if (slot.mHash == hash &&
            Equal(std::string_view(slot.mEntry->mName.Buffer(), slot.mEntry->mName.GetLen()), name, ignoreCase))
            return slot.mEntry;
    }
}

void KZelNameRegistry::Insert(SIndex& index, SNameEntry* entry, bool ignoreCase)
{
    const std::string_view name(entry->mName.Buffer(), entry->mName.GetLen());
    const size_t hash = Hash(name, ignoreCase);
    // One walk of the run finds the name held already or the free place it goes to.
    size_t at = 0;
    if (!index.mSlots.empty()) {
        const size_t mask = index.mSlots.size() - 1;
        for (at = hash & mask; index.mSlots[at].mEntry; at = (at + 1) & mask) {
            const SSlot& slot = index.mSlots[at];
            if (slot.mHash == hash &&
                Equal(std::string_view(slot.mEntry->mName.Buffer(), slot.mEntry->mName.GetLen()), name, ignoreCase))
                return;
        }
    }
    if (2 * (index.mUsed + 1) > index.mSlots.size()) {
        try {
            std::vector<SSlot> larger(index.mSlots.empty() ? kFirstSlots : 2 * index.mSlots.size(), SSlot{0, nullptr});
            const size_t mask = larger.size() - 1;
            for (const SSlot& slot : index.mSlots) {
                if (!slot.mEntry)
                    continue;
                size_t place = slot.mHash & mask;
                while (larger[place].mEntry)
                    place = (place + 1) & mask;
                larger[place] = slot;
            }
            index.mSlots.swap(larger);
            at = hash & mask;
            while (index.mSlots[at].mEntry)
                at = (at + 1) & mask;
        } catch (const std::bad_alloc&) {
            // Without a larger table the name goes in while a free place stays for the
            // lookups to stop at; past that only its lookup is lost.
            if (index.mUsed + 1 >= index.mSlots.size())
                return;
        }
    }
    index.mSlots[at] = SSlot{hash, entry};
    ++index.mUsed;
}

void KZelNameRegistry::Empty(SIndex& index)
{
    // A table much larger than its last use is given back, so that a registry emptied after
    // many names does not clear all their places for every few names that follow.
    if (4 * index.mUsed < index.mSlots.size())
        std::vector<SSlot>().swap(index.mSlots);
    else
        std::fill(index.mSlots.begin(), index.mSlots.end(), SSlot{0, nullptr});
    index.mUsed = 0;
}

SNameEntry* KZelNameRegistry::NewEntry()
{
    if (mBlocks.empty() || mBlockUsed == kBlockEntries) {
        try {
            mBlocks.reserve(mBlocks.size() + 1);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        void* memory = ZelSdkMalloc(kBlockEntries * sizeof(SNameEntry));
        if (!memory)
            return nullptr;
        mBlocks.push_back(static_cast<SNameEntry*>(memory));
        mBlockUsed = 0;
    }
    return new (mBlocks.back() + mBlockUsed++) SNameEntry();
}

void KZelNameRegistry::Add(const char* name)
{
    if (!name)
        return;
    SNameEntry* entry = NewEntry();
    try {
        if (entry)
            entry->mName = name;
        mEntries.push_back(entry);
    } catch (const std::bad_alloc&) {
        // The entry stays in its block, empty and unlisted, until the registry is emptied.
        return;
    }
    if (!entry)
        return;
    // The first registration keeps the name; a failed index insert only loses the lookup.
    Insert(mExact, entry, false);
    if (mIgnoreCaseLookups)
        Insert(mNoCase, entry, true);
}

SNameEntry* KZelNameRegistry::FindExact(const char* name) const
{
    return name ? Find(mExact, std::string_view(name), false) : nullptr;
}

SNameEntry* KZelNameRegistry::FindNoCase(const char* name) const
{
    return mIgnoreCaseLookups && name ? Find(mNoCase, std::string_view(name), true) : nullptr;
}

void KZelNameRegistry::Clear()
{
    for (size_t b = 0; b < mBlocks.size(); ++b) {
        const size_t made = b + 1 == mBlocks.size() ? mBlockUsed : kBlockEntries;
        for (size_t i = 0; i < made; ++i)
            mBlocks[b][i].~SNameEntry();
        ZelSdkFree(mBlocks[b]);
    }
    mBlocks.clear();
    mBlockUsed = 0;
    mEntries.clear();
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
