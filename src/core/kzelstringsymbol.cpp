#include "core/kzelstringsymbol.h"

#include "core/kneverdestroyed.h"
#include "core/kredblacktree.h"
#include "core/kstring.h"
#include "core/kzelmemoryallocator.h"

#include <mutex>
#include <new>
#include <string_view>
#include <unordered_map>

namespace zelsdk_2012_0 {

namespace {

typedef KMap<KString, int, KZelMapKStringCompare> StringSymbolMap;

/// The interned copies by their text. Every property made by name interns its name, mostly
/// one interned long before: a hash probe on the caller's text finds it without copying the
/// text or walking the tree. The copies stay where the tree's records are until it goes.
typedef std::unordered_map<std::string_view, const KString*> StringSymbolIndex;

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
    if (sStringSymbolIndex) {
        const auto found = sStringSymbolIndex->find(key);
        if (found != sStringSymbolIndex->end())
            return found->second;
    }
    const StringSymbolMap::RecordType* record = sStringSymbolMap->Insert(KString(text), 1).mFirst;
    if (!record)
        return nullptr;
    const KString* copy = &record->GetKey();
    if (sStringSymbolIndex) {
        try {
            sStringSymbolIndex->emplace(std::string_view(copy->Buffer(), copy->GetLen()), copy);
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
