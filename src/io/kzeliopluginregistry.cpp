/*
 * Keeps one table of formats for readers and one for writers, and answers lookups by id,
 * extension, description or file name. RegisterGroup asks an info callback for its lists and
 * appends one entry per extension; RegisterLibraryGroup feeds it callbacks found in a loaded
 * library. A format's id is its position in the table, so the helpers append and never reorder.
 * The class methods are thin: the templates in the unnamed namespace do the work once for both
 * entry types.
 */
#include "io/kzeliopluginregistry.h"

#include "core/kdebug.h"
#include "core/kstring.h"
#include "core/kzelmemoryallocator.h"
#include "manager/kzelplugin.h"

#include <cstring>
#include <new>

namespace zelsdk_2012_0 {

namespace {

typedef KZelIOPluginRegistry Registry;

// Both ends of the range are checked here, so the -1 of a failed search can be passed straight in.
// With 13 entries, ids 0 to 12 give an entry, while -1 and 13 give null.
template <typename Entry>
const Entry* EntryAt(const KArrayTemplate<Entry*>& entries, int id)
{
    return id >= 0 && id < entries.GetCount() ? entries[id] : nullptr;
}

// ReaderEntry has no mVersions. This empty overload lets RegisterGroup make the same call for both
// entry types.
void AskVersions(Registry::ReaderEntry&, Registry::InfoFunc, int) {}

void AskVersions(Registry::WriterEntry& entry, Registry::InfoFunc info, int subId)
{
    entry.mVersions = static_cast<const char* const*>(info(Registry::eRequestVersions, subId));
}

// Appends one entry per extension the info callback lists. firstId and count follow each
// entry appended, so they stay right when the callback throws half-way.
template <typename Entry, typename CreateFunc>
void RegisterGroup(KArrayTemplate<Entry*>& entries, CreateFunc createFunc, Registry::InfoFunc info, int& firstId,
                   int& count, Registry::IOSettingsFillFunc fillFunc, bool internal)
{
    // Set before the first return, so the caller reads -1 and 0 whichever way registration fails.
    firstId = -1;
    count = 0;
    if (!info)
        return;
    const char* const* extensions = static_cast<const char* const*>(info(Registry::eRequestExtensions, 0));
    const char* const* descriptions = static_cast<const char* const*>(info(Registry::eRequestDescriptions, 0));
    if (!extensions || !descriptions)
        return;
    const int baseId = entries.GetCount();
    // Only the extension list is tested for its end. The descriptions are read at the same index,
    // so that list must be at least as long.
    for (int subId = 0; extensions[subId]; ++subId) {
        void* block = ZelSdkMalloc(sizeof(Entry));
        if (!block)
            return;
        Entry* entry = new (block) Entry();
        entry->mExtension = extensions[subId];
        entry->mDescription = descriptions[subId];
        entry->mCreateFunc = createFunc;
        entry->mIOSettingsFillFunc = fillFunc;
        entry->mBaseID = baseId;
        AskVersions(*entry, info, subId);
        // The callback answers with a pointer to a bool. A null answer counts as not native and
        // must be ruled out before the pointer is read.
        const void* native = info(Registry::eRequestIsNative, subId);
        entry->mIsNative = native && *static_cast<const bool*>(native);
        entry->mIsInternal = internal;
        // An entry the table could not take belongs to nobody else, so it is freed here. Entries
        // appended earlier in the loop stay registered.
        if (entries.Add(entry) < 0) {
            ZelSdkFree(entry);
            return;
        }
        if (firstId == -1)
            firstId = baseId + subId;
        ++count;
    }
}

// A library's group points at the library's own texts and code: it stays loaded once it
// registered anything, and goes at once otherwise.
template <typename Entry, typename CreateFunc>
void RegisterLibraryGroup(KArrayTemplate<Entry*>& entries, const char* path, const char* createName,
                          const char* infoName, int& firstId, int& count)
{
    // Needed here as well, because a library that does not open, or lacks an export, never reaches
    // RegisterGroup.
    firstId = -1;
    count = 0;
    void* library = KLibraryOpen(path);
    if (!library)
        return;
    // The casts cannot check signatures: the library's exports must match CreateFunc and InfoFunc
    // exactly.
    CreateFunc createFunc = reinterpret_cast<CreateFunc>(KLibraryGetProc(library, createName));
    Registry::InfoFunc info = reinterpret_cast<Registry::InfoFunc>(KLibraryGetProc(library, infoName));
    if (createFunc && info) {
        try {
            // Formats from a library get no option filler and are never marked as built-in.
            RegisterGroup(entries, createFunc, info, firstId, count, nullptr, false);
        } catch (...) {
            KTraceFnc("Library %s: %s failed\n", path, infoName);
        }
    } else {
        KTraceFnc("Library %s skipped: it exports no %s or %s\n", path, createName, infoName);
    }
    // Decided after the catch: if the callback threw after two entries, count is 2 and the library
    // must stay, since those entries point into it. The handle is not stored, so nothing closes it
    // later.
    if (count == 0)
        KLibraryClose(library);
}

template <typename Entry, typename Result, typename Manager, typename IO>
Result* Create(const KArrayTemplate<Entry*>& entries, Manager& manager, IO& io, int id)
{
    const Entry* entry = EntryAt(entries, id);
    if (!entry || !entry->mCreateFunc)
        return nullptr;
    // An exception from the create callback ends here. The caller sees the same null as for a bad
    // id.
    try {
        // The callback gets its position within the group, then the absolute id. For a group whose
        // first id is 13, id 15 is passed on as subId 2 and id 15.
        return entry->mCreateFunc(manager, io, id - entry->mBaseID, id);
    } catch (...) {
        return nullptr;
    }
}

// The member pointer chooses which text is compared, so one loop serves extensions and
// descriptions. Entries whose text is null are skipped.
template <typename Entry>
int FindByText(const KArrayTemplate<Entry*>& entries, const char* Entry::*field, const char* text)
{
    if (!text)
        return -1;
    const KString wanted(text);
    // Ascending order settles duplicates: if ids 4 and 13 share an extension, 4 is found and 13
    // can be reached only by its id.
    for (int id = 0; id < entries.GetCount(); ++id) {
        const char* candidate = entries[id]->*field;
        if (candidate && wanted.CompareNoCase(candidate) == 0)
            return id;
    }
    return -1;
}

template <typename Entry>
bool Detect(const KArrayTemplate<Entry*>& entries, const char* fileName, int& id)
{
    // The last dot counts: "walk.001.asf" is looked up as "asf".
    const char* dot = fileName ? std::strrchr(fileName, '.') : nullptr;
    if (!dot)
        return false;
    id = FindByText(entries, &Entry::mExtension, dot + 1);
    return id != -1;
}

template <typename Entry>
void Fill(const KArrayTemplate<Entry*>& entries, KZelIOSettings& settings)
{
    for (int id = 0; id < entries.GetCount(); ++id) {
        if (entries[id]->mIOSettingsFillFunc)
            entries[id]->mIOSettingsFillFunc(settings);
    }
}

// Entries hold only plain values and borrowed pointers, so returning the block is enough: there is
// no destructor to run and the texts are not freed.
template <typename Entry>
void FreeEntries(KArrayTemplate<Entry*>& entries)
{
    for (int id = 0; id < entries.GetCount(); ++id)
        ZelSdkFree(entries[id]);
    entries.Clear();
}

} // namespace

KZelIOPluginRegistry::KZelIOPluginRegistry()
    : mNativeReaderFormat(-1), mNativeWriterFormat(-1), mRegisteringInternal(false),
      mBuiltInFormatsRegistered(false)
{
    RegisterInternalIOPlugins();
}

KZelIOPluginRegistry::~KZelIOPluginRegistry()
{
    FreeEntries(mReaders);
    FreeEntries(mWriters);
}

// The built-in mark comes from mRegisteringInternal at the moment of the call, and ReaderIsGenuine
// later reports it.
void KZelIOPluginRegistry::RegisterReader(ReaderCreateFunc createFunc, InfoFunc infoFunc, int& firstId, int& count,
                                          IOSettingsFillFunc fillFunc)
{
    RegisterGroup(mReaders, createFunc, infoFunc, firstId, count, fillFunc, mRegisteringInternal);
}

void KZelIOPluginRegistry::RegisterWriter(WriterCreateFunc createFunc, InfoFunc infoFunc, int& firstId, int& count,
                                          IOSettingsFillFunc fillFunc)
{
    RegisterGroup(mWriters, createFunc, infoFunc, firstId, count, fillFunc, mRegisteringInternal);
}

// The template arguments are spelled out because CreateFunc appears in no parameter and cannot be
// deduced.
void KZelIOPluginRegistry::RegisterReader(const char* libraryPath, int& firstId, int& count)
{
    RegisterLibraryGroup<ReaderEntry, ReaderCreateFunc>(mReaders, libraryPath, "CreateReader", "GetInfoReader",
                                                        firstId, count);
}

void KZelIOPluginRegistry::RegisterWriter(const char* libraryPath, int& firstId, int& count)
{
    RegisterLibraryGroup<WriterEntry, WriterCreateFunc>(mWriters, libraryPath, "CreateWriter", "GetInfoWriter",
                                                        firstId, count);
}

KZelReader* KZelIOPluginRegistry::CreateReader(KZelSdkManager& manager, KZelImporter& importer, int readerId) const
{
    return Create<ReaderEntry, KZelReader>(mReaders, manager, importer, readerId);
}

KZelWriter* KZelIOPluginRegistry::CreateWriter(KZelSdkManager& manager, KZelExporter& exporter, int writerId) const
{
    return Create<WriterEntry, KZelWriter>(mWriters, manager, exporter, writerId);
}

// Stored extensions carry no dot, so "asf" can match where ".asf" cannot.
int KZelIOPluginRegistry::FindReaderIDByExtension(const char* extension) const
{
    return FindByText(mReaders, &ReaderEntry::mExtension, extension);
}

int KZelIOPluginRegistry::FindWriterIDByExtension(const char* extension) const
{
    return FindByText(mWriters, &WriterEntry::mExtension, extension);
}

int KZelIOPluginRegistry::FindReaderIDByDescription(const char* description) const
{
    return FindByText(mReaders, &ReaderEntry::mDescription, description);
}

int KZelIOPluginRegistry::FindWriterIDByDescription(const char* description) const
{
    return FindByText(mWriters, &WriterEntry::mDescription, description);
}

bool KZelIOPluginRegistry::DetectReaderFileFormat(const char* fileName, int& id) const
{
    return Detect(mReaders, fileName, id);
}

bool KZelIOPluginRegistry::DetectWriterFileFormat(const char* fileName, int& id) const
{
    return Detect(mWriters, fileName, id);
}

// The null test comes first in these four, so an id out of range answers false without touching an
// entry.
bool KZelIOPluginRegistry::ReaderIsZEL(int id) const { return Reader(id) && Reader(id)->mIsNative; }
bool KZelIOPluginRegistry::WriterIsZEL(int id) const { return Writer(id) && Writer(id)->mIsNative; }
bool KZelIOPluginRegistry::ReaderIsGenuine(int id) const { return Reader(id) && Reader(id)->mIsInternal; }
bool KZelIOPluginRegistry::WriterIsGenuine(int id) const { return Writer(id) && Writer(id)->mIsInternal; }

const char* KZelIOPluginRegistry::GetReaderFormatDescription(int id) const
{
    return Reader(id) ? Reader(id)->mDescription : nullptr;
}

const char* KZelIOPluginRegistry::GetWriterFormatDescription(int id) const
{
    return Writer(id) ? Writer(id)->mDescription : nullptr;
}

const char* KZelIOPluginRegistry::GetReaderFormatExtension(int id) const
{
    return Reader(id) ? Reader(id)->mExtension : nullptr;
}

const char* KZelIOPluginRegistry::GetWriterFormatExtension(int id) const
{
    return Writer(id) ? Writer(id)->mExtension : nullptr;
}

// Null has two meanings here: the id is out of range, or the writer's callback gave no versions.
const char* const* KZelIOPluginRegistry::GetWritableVersions(int writerId) const
{
    return Writer(writerId) ? Writer(writerId)->mVersions : nullptr;
}

void KZelIOPluginRegistry::FillIOSettingsForReadersRegistered(KZelIOSettings& settings) { Fill(mReaders, settings); }

void KZelIOPluginRegistry::FillIOSettingsForWritersRegistered(KZelIOSettings& settings) { Fill(mWriters, settings); }

const KZelIOPluginRegistry::ReaderEntry* KZelIOPluginRegistry::Reader(int id) const { return EntryAt(mReaders, id); }

const KZelIOPluginRegistry::WriterEntry* KZelIOPluginRegistry::Writer(int id) const { return EntryAt(mWriters, id); }

} // namespace zelsdk_2012_0
