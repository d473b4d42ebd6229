/*
 * Finds the XLIFF files of one text family in a folder and hands out one table per locale, loaded
 * when first asked for. Locale queries start with a one-time scan that records locale names and
 * paths; GetLocalization then fills a record's table on demand, or tries a file name built from
 * prefix and locale. All state sits in one KImpl, whose map holds the tables until they are
 * destroyed. Folder and prefix should be set before the first query, because a finished scan is
 * repeated only after ResetKnownLocales.
 */
#include "assets/kzellocalizationmanager.h"

#include "assets/kzellocalization.h"
#include "core/kdir.h"
#include "core/kpath.h"
#include "core/kzelmemoryallocator.h"

#include <atomic>
#include <iterator>
#include <map>
#include <mutex>
#include <new>

namespace zelsdk_2012_0 {

const char* KZelLocalizationManager::sEnglishLocale = "en";

namespace {

struct NoCaseLess
{
    // "en" and "EN" form one key, as neither sorts before the other.
    bool operator()(const KString& left, const KString& right) const { return left.CompareNoCase(right) < 0; }
};

bool IsEmpty(const char* text) { return !text || !*text; }

// A locale name that only letters, digits, '_' and '-' make up; only such a name may form a
// file name, so that a caller's locale never reaches outside the repository folder.
bool IsPlainLocale(const char* locale)
{
    for (const char* c = locale; *c; ++c) {
        // "de_DE" passes, while "../de" fails at its first dot.
        const bool letter = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z');
        if (!letter && !(*c >= '0' && *c <= '9') && *c != '_' && *c != '-')
            return false;
    }
    return true;
}

void DestroyTable(KZelLocalization* table)
{
    if (!table)
        return;
    // The table was built in place in SDK memory, so destruction and freeing are separate steps.
    table->~KZelLocalization();
    ZelSdkFree(table);
}

} // namespace

// A locale found by the scan remembers its file: names differ in letter case between the
// family's files and the texts callers give, and here files open by their exact name.
struct KKnownLocale
{
    KZelLocalization* mTable;
    KString mPath;
};

struct KZelLocalizationManager::KImpl
{
    // The owning thread enters again: the scan loads "en" while it holds the lock.
    std::recursive_mutex mLock;
    KString mFolder;
    KString mPrefix;
    // Has no dot: the file name builder adds one, and the scan compares bare extensions.
    const KString mExtension{"xlf"};
    std::atomic<bool> mInitialized{false};
    std::map<KString, KKnownLocale, NoCaseLess> mKnown;
    // Borrowed from a record in mKnown, so it must be cleared whenever the records are.
    KZelLocalization* mCurrent = nullptr;
};

typedef std::lock_guard<std::recursive_mutex> KHold;

KZelLocalizationManager::KZelLocalizationManager() : mImpl(nullptr)
{
    // When the allocation fails mImpl stays null, and the methods answer with empty results.
    if (void* memory = ZelSdkMalloc(sizeof(KImpl)))
        mImpl = new (memory) KImpl;
}

KZelLocalizationManager::~KZelLocalizationManager()
{
    if (!mImpl)
        return;
    // The map holds plain pointers, so its own destructor would leave the tables allocated.
    ResetKnownLocales();
    mImpl->~KImpl();
    ZelSdkFree(mImpl);
}

KString KZelLocalizationManager::GetLocalizationRepositoryFolder() const
{
    if (!mImpl)
        return KString();
    KHold hold(mImpl->mLock);
    return mImpl->mFolder;
}

void KZelLocalizationManager::SetLocalizationRepositoryFolder(const char* folder)
{
    if (!mImpl || IsEmpty(folder))
        return;
    KHold hold(mImpl->mLock);
    mImpl->mFolder = folder;
}

KString KZelLocalizationManager::GetLocalizationBaseNamePrefix() const
{
    if (!mImpl)
        return KString();
    KHold hold(mImpl->mLock);
    return mImpl->mPrefix;
}

void KZelLocalizationManager::SetLocalizationBaseNamePrefix(const char* prefix)
{
    if (!mImpl || IsEmpty(prefix))
        return;
    KHold hold(mImpl->mLock);
    mImpl->mPrefix = prefix;
}

KString KZelLocalizationManager::GetLocalizationFileName(const char* locale) const
{
    if (!mImpl)
        return KString();
    KHold hold(mImpl->mLock);
    // Prefix "app" and locale "de" give "app-de.xlf"; an empty prefix gives "-de.xlf".
    const KString name = mImpl->mPrefix + "-" + locale + "." + mImpl->mExtension;
    return MakeFullPath(mImpl->mFolder.IsEmpty() ? "./" : mImpl->mFolder.Buffer(), name);
}

void KZelLocalizationManager::InitializeKnownLocales() const
{
    if (!mImpl || mImpl->mInitialized.load(std::memory_order_acquire))
        return;
    KHold hold(mImpl->mLock);
    // Another thread may have finished the scan while this one waited for the lock.
    if (mImpl->mInitialized.load(std::memory_order_relaxed))
        return;
    const KString& prefix = mImpl->mPrefix;
    const char* folder = mImpl->mFolder.IsEmpty() ? "./" : mImpl->mFolder.Buffer();
    KDir dir;
    // An empty prefix would match every file, so the folder is not scanned then, yet the scan
    // still counts as done.
    const bool opened = !prefix.IsEmpty() && dir.Open(folder);
    for (bool more = opened; more && dir.HasEntry(); more = dir.Next()) {
        if (dir.GetType() == kDirEntryFolder)
            continue;
        const KString name = dir.Name();
        if (name.GetLen() < prefix.GetLen() || name.Left(prefix.GetLen()).CompareNoCase(prefix) != 0 ||
            ExtractFileExtension(name) != mImpl->mExtension)
            continue;
        // The separator after the prefix is not looked at.
        const size_t start = prefix.GetLen() + 1;
        // The 2 stands for the separator and the dot. For "app-de.xlf" with prefix "app" the
        // length is 10 - 3 - 3 - 2 = 2 from position 4, which gives "de".
        const long length = static_cast<long>(name.GetLen()) - static_cast<long>(prefix.GetLen()) -
                            static_cast<long>(mImpl->mExtension.GetLen()) - 2;
        if (start >= name.GetLen())
            continue;
        const KString locale = length < 0 ? name.Mid(start) : name.Mid(start, static_cast<size_t>(length));
        // Only the path is recorded, no file is read yet. Of names that differ only in case, the
        // first one found stays.
        if (!locale.IsEmpty())
            mImpl->mKnown.emplace(locale, KKnownLocale{nullptr, MakeFullPath(folder, name)});
    }
    // Set before "en" is loaded, because GetLocalization calls back into this method and would
    // otherwise scan again without end. A thread that sees the flag early still waits for the lock
    // in GetCurrentLocalization.
    mImpl->mInitialized.store(true, std::memory_order_release);
    if (!mImpl->mCurrent)
        mImpl->mCurrent = GetLocalization(sEnglishLocale);
}

void KZelLocalizationManager::ResetKnownLocales()
{
    if (!mImpl)
        return;
    for (auto& known : mImpl->mKnown)
        DestroyTable(known.second.mTable);
    mImpl->mKnown.clear();
    mImpl->mCurrent = nullptr;
    mImpl->mInitialized.store(false, std::memory_order_release);
}

int KZelLocalizationManager::GetKnownLocaleCount() const
{
    InitializeKnownLocales();
    return mImpl ? static_cast<int>(mImpl->mKnown.size()) : 0;
}

KString KZelLocalizationManager::GetKnownLocale(int index) const
{
    if (index < 0 || index >= GetKnownLocaleCount())
        return KString();
    // Positions follow the map's case-blind name order, so an index can shift when GetLocalization
    // adds a locale.
    auto known = mImpl->mKnown.begin();
    std::advance(known, index);
    return known->first;
}

KZelLocalization* KZelLocalizationManager::GetLocalization(const char* locale) const
{
    if (!mImpl || IsEmpty(locale))
        return nullptr;
    InitializeKnownLocales();
    KHold hold(mImpl->mLock);
    const auto known = mImpl->mKnown.find(KString(locale));
    if (known == mImpl->mKnown.end()) {
        if (!IsPlainLocale(locale))
            return nullptr;
        KZelLocalization* table = LoadXLIFF(locale, GetLocalizationFileName(locale));
        if (table && !mImpl->mKnown.emplace(KString(locale), KKnownLocale{table, KString()}).second) {
            DestroyTable(table);
            return nullptr;
        }
        return table;
    }
    KKnownLocale& entry = known->second;
    // A failed load leaves the table null, so the next request tries the file again.
    if (!entry.mTable)
        entry.mTable = LoadXLIFF(known->first, entry.mPath.IsEmpty() ? GetLocalizationFileName(locale) : entry.mPath);
    return entry.mTable;
}

KZelLocalization* KZelLocalizationManager::GetCurrentLocalization() const
{
    InitializeKnownLocales();
    if (!mImpl)
        return nullptr;
    KHold hold(mImpl->mLock);
    return mImpl->mCurrent;
}

bool KZelLocalizationManager::SetCurrentLocalization(const char* locale)
{
    if (!mImpl || IsEmpty(locale))
        return false;
    InitializeKnownLocales();
    KHold hold(mImpl->mLock);
    // The name comes from the table itself; a match saves the lookup and keeps the table.
    if (mImpl->mCurrent && mImpl->mCurrent->GetLocaleName().CompareNoCase(locale) == 0)
        return true;
    KZelLocalization* table = GetLocalization(locale);
    if (!table)
        return false;
    mImpl->mCurrent = table;
    return true;
}

} // namespace zelsdk_2012_0
