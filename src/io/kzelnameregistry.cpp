#include "io/kzelnameregistry.h"

#include "core/kzelmemoryallocator.h"
#include "io/kzelrenamingstrategyutilities.h"

#include <cstring>
#include <new>

namespace zelsdk_2012_0 {

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(const char* left, const char* right)
{
    for (; *left && *right; ++left, ++right) {
        if (LowerAscii(*left) != LowerAscii(*right))
            return false;
    }
    return *left == *right;
}

SNameEntry* EntryOf(uint64_t value) { return reinterpret_cast<SNameEntry*>(static_cast<uintptr_t>(value)); }

/// Walks the keys equal to the name without regard to case, from the first of them; in a set
/// that sorts by exact bytes the exact keys come first. The first that has an entry and that
/// the test accepts wins.
template <class Accept>
SNameEntry* FindName(KCharPtrSet& registry, const char* name, Accept accept)
{
    if (!name)
        return nullptr;
    int index = -1;
    registry.Get(name, &index);
    if (index < 0)
        return nullptr;
    for (; index < registry.GetCount(); ++index) {
        const char* key = nullptr;
        const uint64_t value = registry.GetFromIndex(index, &key);
        if (!EqualNoCase(key, name))
            break;
        if (value && accept(key))
            return EntryOf(value);
    }
    return nullptr;
}

SNameEntry* NewEntry(const char* name)
{
    SNameEntry* entry = ZelSdkAllocObject<SNameEntry>();
    if (entry)
        entry->mName = name;
    return entry;
}

} // namespace

void RegisterName(KCharPtrSet& registry, const char* name)
{
    SNameEntry* entry = NewEntry(name);
    if (!registry.Add(name, reinterpret_cast<uintptr_t>(entry)))
        ZelSdkFreeObject(entry);
}

SNameEntry* FindNameExact(KCharPtrSet& registry, const char* name)
{
    return FindName(registry, name, [name](const char* key) { return std::strcmp(key, name) == 0; });
}

SNameEntry* FindNameNoCase(KCharPtrSet& registry, const char* name)
{
    return FindName(registry, name, [](const char*) { return true; });
}

void ClearNameRegistry(KCharPtrSet& registry)
{
    for (int i = 0; i < registry.GetCount(); ++i)
        ZelSdkFreeObject(EntryOf(registry.GetFromIndex(i)));
    registry.Clear();
}

KString NextFreeDuplicate(KCharPtrSet& registry, SNameEntry& entry, const char* base, const char* keyPrefix)
{
    KString name;
    KString key;
    do {
        ++entry.mCount;
        name = base;
        KZelRenamingStrategyUtilities::EncodeDuplicate(name, entry.mCount);
        key = KString(keyPrefix) + name;
    } while (FindNameExact(registry, key.Buffer()));
    return name;
}

SNameEntry* KZelNameList::Find(const char* name) const
{
    const auto found = mFirst.find(name ? name : "");
    return found == mFirst.end() ? nullptr : mEntries.GetAt(found->second);
}

bool KZelNameList::Append(const char* name)
{
    SNameEntry* entry = NewEntry(name);
    if (!entry)
        return false;
    const int index = mEntries.Add(entry);
    if (index < 0) {
        ZelSdkFreeObject(entry);
        return false;
    }
    try {
        mFirst.emplace(entry->mName.Buffer(), index);
    } catch (const std::bad_alloc&) {
        mEntries.RemoveLast();
        ZelSdkFreeObject(entry);
        return false;
    }
    return true;
}

void KZelNameList::Clear()
{
    for (int i = 0; i < mEntries.GetCount(); ++i)
        ZelSdkFreeObject(mEntries.GetAt(i));
    mEntries.Clear();
    mFirst.clear();
}

} // namespace zelsdk_2012_0
