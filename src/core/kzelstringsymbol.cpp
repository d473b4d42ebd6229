#include "core/kzelstringsymbol.h"

#include "core/kneverdestroyed.h"
#include "core/kredblacktree.h"
#include "core/kstring.h"
#include "core/kzelmemoryallocator.h"

#include <mutex>
#include <new>

namespace zelsdk_2012_0 {

namespace {

typedef KMap<KString, int, KZelMapKStringCompare> StringSymbolMap;

// Symbols are made on whichever thread builds properties (a non-blocking import runs on a
// worker), so the process-wide maps are changed under a lock.
std::mutex sStringSymbolLock;
StringSymbolMap* sStringSymbolMap = nullptr;

const KString* Intern(const char* text)
{
    std::lock_guard<std::mutex> hold(sStringSymbolLock);
    if (!sStringSymbolMap)
        return nullptr;
    const StringSymbolMap::RecordType* record = sStringSymbolMap->Insert(KString(text), 1).mFirst;
    return record ? &record->GetKey() : nullptr;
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
    return sStringSymbolMap != nullptr;
}

void KZelStringSymbol::FreeGlobalStringSymbolMap()
{
    std::lock_guard<std::mutex> hold(sStringSymbolLock);
    if (!sStringSymbolMap)
        return;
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
