#include "core/kzelstringsymbol.h"

#include "core/kneverdestroyed.h"
#include "core/kredblacktree.h"
#include "core/kstring.h"
#include "core/kzelmemoryallocator.h"

#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <string_view>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

typedef KMap<KString, int, KZelMapKStringCompare> StringSymbolMap;

/// The interned copies by their text. Every property made by name interns its name, mostly
/// one interned long before: a hash probe on the caller's text finds it without copying the
/// text or walking the tree. The copies stay where the tree's records are until it goes.
/// Open addressing in one array: a probe mostly reads one slot, where a chained table
/// follows a pointer to a node allocated on its own.
class StringSymbolIndex
{
public:
    const KString* Find(std::string_view text, size_t hash) const
    {
        if (mSlots.empty())
            return nullptr;
        for (size_t i = hash & Mask();; i = (i + 1) & Mask()) {
            const Slot& slot = mSlots[i];
            if (!slot.mText)
                return nullptr;
            if (slot.mHash == hash && slot.mText->GetLen() == text.size() &&
                std::memcmp(slot.mText->Buffer(), text.data(), text.size()) == 0)
                return slot.mText;
        }
    }

    /// The text must not be there yet. Throws bad_alloc, leaving the index as it was.
    void Add(const KString* text, size_t hash)
    {
        // At most half full, so that probes stay short and always meet an empty slot.
        if (2 * (mCount + 1) > mSlots.size())
            Rehash(mSlots.empty() ? 1024 : 2 * mSlots.size());
        Place(mSlots, Slot{hash, text});
        ++mCount;
    }

private:
    struct Slot
    {
        size_t mHash;
        const KString* mText; // null: empty
    };

    size_t Mask() const { return mSlots.size() - 1; }

    static void Place(std::vector<Slot>& slots, const Slot& slot)
    {
        const size_t mask = slots.size() - 1;
        size_t i = slot.mHash & mask;
        while (slots[i].mText)
            i = (i + 1) & mask;
        slots[i] = slot;
    }

    void Rehash(size_t size)
    {
        std::vector<Slot> grown(size, Slot{0, nullptr});
        for (const Slot& slot : mSlots) {
            if (slot.mText)
                Place(grown, slot);
        }
        mSlots.swap(grown);
    }

    std::vector<Slot> mSlots; // a power of two in size, or empty
    size_t mCount = 0;
};

// Symbols are made on whichever thread builds properties (a non-blocking import runs on a
// worker), so the process-wide maps are changed under a lock.
std::mutex sStringSymbolLock;
StringSymbolMap* sStringSymbolMap = nullptr;
StringSymbolIndex* sStringSymbolIndex = nullptr;

const KString* Intern(const char* text)
{
    std::lock_guard<std::mutex> hold(sStringSymbolLock);
    if (!sStringSymbolMap)
        return nullptr;
    const std::string_view key(text ? text : "");
    const size_t hash = std::hash<std::string_view>()(key);
    if (sStringSymbolIndex) {
        if (const KString* found = sStringSymbolIndex->Find(key, hash))
            return found;
    }
    const StringSymbolMap::RecordType* record = sStringSymbolMap->Insert(KString(text), 1).mFirst;
    if (!record)
        return nullptr;
    const KString* copy = &record->GetKey();
    // Not in the index, as the probe above found: a text the tree had already (kept while
    // memory ran out) is indexed now.
    if (sStringSymbolIndex) {
        try {
            sStringSymbolIndex->Add(copy, hash);
        } catch (const std::bad_alloc&) {
            // Found through the tree next time.
        }
    }
    return copy;
}

typedef KPair<KString, KString> SymbolKey; // text, category

struct SymbolKeyCompare
{
    int operator()(const SymbolKey& left, const SymbolKey& right) const
    {
        const int byCategory = left.mSecond.Compare(right.mSecond);
        return byCategory != 0 ? byCategory : left.mFirst.Compare(right.mFirst);
    }
};

struct SymbolIds
{
    std::mutex mLock;
    KMap<SymbolKey, int, SymbolKeyCompare> mIds;
    int mNextId = 1;
};

SymbolIds& GetSymbolIds()
{
    static KNeverDestroyed<SymbolIds> ids;
    return ids.Get();
}

} // namespace

KZelStringSymbol::KZelStringSymbol(const char* text) : mText(Intern(text)) {}

KZelStringSymbol& KZelStringSymbol::operator=(const char* text)
{
    mText = text ? Intern(text) : nullptr;
    return *this;
}

KZelStringSymbol::operator const char*() const { return mText ? mText->Buffer() : nullptr; }

bool KZelStringSymbol::IsEmpty() const { return !mText || mText->IsEmpty(); }

bool KZelStringSymbol::AllocateGlobalStringSymbolMap()
{
    std::lock_guard<std::mutex> hold(sStringSymbolLock);
    if (sStringSymbolMap)
        return true;
    void* memory = ZelSdkMalloc(sizeof(StringSymbolMap));
    if (memory)
        sStringSymbolMap = new (memory) StringSymbolMap();
    if (sStringSymbolMap)
        sStringSymbolIndex = new (std::nothrow) StringSymbolIndex();
    return sStringSymbolMap != nullptr;
}

void KZelStringSymbol::FreeGlobalStringSymbolMap()
{
    std::lock_guard<std::mutex> hold(sStringSymbolLock);
    if (!sStringSymbolMap)
        return;
    delete sStringSymbolIndex;
    sStringSymbolIndex = nullptr;
    sStringSymbolMap->~StringSymbolMap();
    ZelSdkFree(sStringSymbolMap);
    sStringSymbolMap = nullptr;
}

KZelSymbol::KZelSymbol(const char* text, const char* category) : mID(0)
{
    SymbolIds& ids = GetSymbolIds();
    std::lock_guard<std::mutex> hold(ids.mLock);
    const SymbolKey key{KString(text), KString(category)};
    const KPair<decltype(ids.mIds)::RecordType*, bool> inserted = ids.mIds.Insert(key, ids.mNextId);
    if (!inserted.mFirst)
        return;
    if (inserted.mSecond)
        ++ids.mNextId;
    mID = static_cast<unsigned int>(inserted.mFirst->GetValue());
}

} // namespace zelsdk_2012_0
