#include "io/kzelnameregistry.h"

#include "core/kzelmemoryallocator.h"
#include "io/kzelrenamingstrategyutilities.h"

#include <new>

namespace zelsdk_2012_0 {

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

template <class Index>
SNameEntry* Find(const Index& index, const char* name)
{
    if (!name)
        return nullptr;
    const auto found = index.find(std::string_view(name));
    return found == index.end() ? nullptr : found->second;
}

} // namespace

size_t KZelNameRegistry::SNoCaseHash::operator()(std::string_view name) const
{
    // FNV-1a over the small letters.
    uint64_t hash = 14695981039346656037ull;
    for (char c : name) {
        hash ^= static_cast<unsigned char>(LowerAscii(c));
        hash *= 1099511628211ull;
    }
    return static_cast<size_t>(hash);
}

bool KZelNameRegistry::SNoCaseEqual::operator()(std::string_view left, std::string_view right) const
{
    if (left.size() != right.size())
        return false;
    for (size_t i = 0; i < left.size(); ++i) {
        if (LowerAscii(left[i]) != LowerAscii(right[i]))
            return false;
    }
    return true;
}

void KZelNameRegistry::Add(const char* name)
{
    if (!name)
        return;
    SNameEntry* entry = ZelSdkAllocObject<SNameEntry>();
    try {
        if (entry)
            entry->mName = name;
        mEntries.push_back(entry);
    } catch (const std::bad_alloc&) {
        ZelSdkFreeObject(entry);
        return;
    }
    if (!entry)
        return;
    // The first registration keeps the name; a failed index insert only loses the lookup.
    const std::string_view key(entry->mName.Buffer(), entry->mName.GetLen());
    try {
        mExact.emplace(key, entry);
        if (mIgnoreCaseLookups)
            mNoCase.emplace(key, entry);
    } catch (const std::bad_alloc&) {
    }
}

SNameEntry* KZelNameRegistry::FindExact(const char* name) const { return Find(mExact, name); }

SNameEntry* KZelNameRegistry::FindNoCase(const char* name) const
{
    return mIgnoreCaseLookups ? Find(mNoCase, name) : nullptr;
}

void KZelNameRegistry::Clear()
{
    for (SNameEntry* entry : mEntries)
        ZelSdkFreeObject(entry);
    mEntries.clear();
    mExact.clear();
    mNoCase.clear();
}

KString KZelNameRegistry::NextFreeDuplicate(SNameEntry& entry, const char* base, const char* keyPrefix) const
{
    KString name;
    do {
        ++entry.mCount;
        name = base;
        KZelRenamingStrategyUtilities::EncodeDuplicate(name, entry.mCount);
    } while (FindExact((KString(keyPrefix) + name).Buffer()));
    return name;
}

} // namespace zelsdk_2012_0
