/*
 * Opens the documents that a document being read refers to, in whatever order the references
 * arrive. HandleEvent skips those already open, loads top-level ones at once and puts nested ones
 * under their parent; a nested one whose parent is not open yet waits in mDanglingLibraries and is
 * retried after later events. LoadDocument does the reading and records each file's date and
 * document in mData. Those records let later calls reuse a file, tell whether it has changed on
 * disk, and unload just what was loaded here. An import can lead back into HandleEvent, so the
 * shared sets may change during a load.
 */
#include "io/kzelexternaldocreflistener.h"

#include "assets/kzellibrary.h"
#include "core/kdir.h"
#include "core/kpath.h"
#include "core/kzelmemoryallocator.h"
#include "io/kzelimporter.h"
#include "io/kzeliopluginregistry.h"
#include "io/kzelxrefmanager.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzellibraryevents.h"
#include "object/kzellogmsg.h"
#include "platform/files.h"
#include "scene/kzeldocument.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelscene.h"

#include <cstring>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

int Compare(const KString& a, const KString& b) { return std::strcmp(a.Buffer(), b.Buffer()); }

// Must give the same form as GetPathToRootDocument, with which FindDocument compares it: parent
// "A::B" and name "C" give "A::B::C".
KString PathToRoot(const KZelExternalDocumentInfo& info)
{
    if (info.mParentFullName.IsEmpty())
        return info.mDocumentName;
    return info.mParentFullName + "::" + info.mDocumentName;
}

template <typename T>
KZelDocument* CreateIn(KZelSdkManager& manager, KZelObject* parent)
{
    return parent ? static_cast<KZelDocument*>(T::Create(parent, "")) : T::Create(&manager, "");
}

KZelDocument* CreateDocument(KZelSdkManager& manager, KZelObject* parent, const KString& objectType)
{
    if (objectType == "Library")
        return CreateIn<KZelLibrary>(manager, parent);
    if (objectType == "Scene")
        return CreateIn<KZelScene>(manager, parent);
    // Any other type text, an empty one included, gives a plain document.
    return CreateIn<KZelDocument>(manager, parent);
}

KString SourceUrlOf(const KZelDocument* document)
{
    const KZelDocumentInfo* info = document->GetDocumentInfo();
    // Without document info the URL is empty, so the document cannot be matched to its recorded
    // file.
    return info ? info->SrcDocumentUrl.Get() : KString();
}

// Recorded and current dates both pass through this narrowing, so comparing them stays consistent.
int32_t FileDate(const KString& path) { return static_cast<int32_t>(GetFileLastDate(path.Buffer())); }

// Marks a file as being read for as long as the load runs.
class LoadingMark
{
public:
    LoadingMark(std::set<KString, KZelExternalDocRefTextLess>& loading, const KString& path)
        : mLoading(loading), mPath(path)
    {
        mLoading.insert(mPath);
    }
    ~LoadingMark() { mLoading.erase(mPath); }
    // A copy's destructor would erase the mark while the original load is still running.
    LoadingMark(const LoadingMark&) = delete;
    LoadingMark& operator=(const LoadingMark&) = delete;

private:
    std::set<KString, KZelExternalDocRefTextLess>& mLoading;
    KString mPath;
};

} // namespace

bool KZelExternalDocRefTextLess::operator()(const KString& a, const KString& b) const { return Compare(a, b) < 0; }

// The object type takes no part, so two references that differ only in type count as one entry in
// the waiting set.
bool KZelExternalDocumentInfoLess::operator()(const KZelExternalDocumentInfo& a,
                                              const KZelExternalDocumentInfo& b) const
{
    if (const int name = Compare(a.mDocumentName, b.mDocumentName))
        return name < 0;
    if (const int parent = Compare(a.mParentFullName, b.mParentFullName))
        return parent < 0;
    return Compare(a.mFilePathUrl, b.mFilePathUrl) < 0;
}

KZelExternalDocRefListenerData::KZelExternalDocRefListenerData(KZelSdkManager& manager,
                                                               const KString& documentFilePath)
    : mSdkManager(&manager), mDocumentFilePath(documentFilePath), mAllDocumentsValid(true)
{
}

KZelExternalDocRefListenerData::~KZelExternalDocRefListenerData() = default;

// mData stays null if its allocation fails, which is why the methods test it before use.
KZelExternalDocRefListener::KZelExternalDocRefListener(KZelSdkManager& manager, const KString& documentFilePath)
    : mData(ZelSdkAllocObject<KZelExternalDocRefListenerData>(manager, documentFilePath))
{
}

KZelExternalDocRefListener::~KZelExternalDocRefListener() { ZelSdkFreeObject(mData); }

void KZelExternalDocRefListener::SetDocumentFilePath(const KString& path)
{
    if (mData)
        mData->mDocumentFilePath = path;
}

bool KZelExternalDocRefListener::AreAllExternalDocumentsStillValid() const
{
    if (!mData)
        return true;
    // Reads the dates from disk at each call, unlike WereAllExternalDocumentsValid, which reports
    // what FindDocument noticed when a document was reused. With no recorded files the answer is
    // true.
    for (const auto& file : mData->mFileDates) {
        if (FileDate(file.first) != file.second)
            return false;
    }
    return true;
}

bool KZelExternalDocRefListener::WereAllExternalDocumentsValid() const { return !mData || mData->mAllDocumentsValid; }

void KZelExternalDocRefListener::UnloadExternalDocuments()
{
    if (!mData)
        return;
    KZelSdkManager& manager = *mData->mSdkManager;
    // Collected first, because destroying documents changes the list that the loop indexes. Going
    // through the manager's list also means that a pointer in mLoaded is only compared, never
    // followed, if its document has gone.
    std::vector<KZelDocument*> loaded;
    const int count = manager.GetSrcObjectCount(static_cast<const KZelDocument*>(nullptr));
    for (int i = 0; i < count; ++i) {
        KZelDocument* document = manager.GetSrcObject(static_cast<const KZelDocument*>(nullptr), i);
        if (document && mData->mLoaded.count(document) && mData->mFileDates.count(SourceUrlOf(document)))
            loaded.push_back(document);
    }
    for (KZelDocument* document : loaded) {
        // The project is removed by name, so this has to happen while the document still exists.
        manager.GetXRefManager().RemoveXRefProject(document->GetName());
        document->Destroy(true, false);
    }
    mData->mFileDates.clear();
    mData->mLoaded.clear();
    mData->mAllDocumentsValid = true;
}

void KZelExternalDocRefListener::HandleEvent(const KZelEventReferencedDocument* event)
{
    if (!event || !mData)
        return;
    if (FindDocument(PathToRoot(*event)))
        return;
    // A top-level reference that fails to load is not queued; only a missing parent makes an entry
    // wait.
    if (event->mParentFullName.IsEmpty())
        LoadDocument(nullptr, event->mObjectType, event->mFilePathUrl);
    else if (!ConnectToParentLibrary(*event))
        mData->mDanglingLibraries.insert(*event);
    // The document just loaded may be the parent others wait for. If "C" under "A::B" was
    // announced before "B" under "A", C waits, and once B is open as "A::B" this call loads C.
    TryConnectingDanglingLibraries();
}

KString KZelExternalDocRefListener::MakeFilenameAbsolute(const KString& path) const
{
    const KString folder = mData ? ExtractDirectoryFromFilePath(mData->mDocumentFilePath.Buffer()) : KString();
    // An empty folder would make the path absolute from the root: keep it relative instead.
    if (folder.IsEmpty())
        return KCleanPath(path.Buffer());
    return MakeFullPath(folder.Buffer(), path.Buffer());
}

KZelDocument* KZelExternalDocRefListener::FindDocument(const KString& pathToRoot)
{
    if (!mData)
        return nullptr;
    KZelSdkManager& manager = *mData->mSdkManager;
    const int count = manager.GetSrcObjectCount(static_cast<const KZelDocument*>(nullptr));
    for (int i = 0; i < count; ++i) {
        KZelDocument* document = manager.GetSrcObject(static_cast<const KZelDocument*>(nullptr), i);
        if (!document || Compare(document->GetPathToRootDocument(), pathToRoot) != 0)
            continue;
        // Once false, the flag stays so until UnloadExternalDocuments, so further date checks
        // would add nothing. Documents without a recorded file do not affect it.
        if (mData->mAllDocumentsValid) {
            const auto file = mData->mFileDates.find(SourceUrlOf(document));
            if (file != mData->mFileDates.end() && FileDate(file->first) != file->second)
                mData->mAllDocumentsValid = false;
        }
        return document;
    }
    return nullptr;
}

KZelDocument* KZelExternalDocRefListener::LoadDocument(KZelObject* parent, const KString& objectType,
                                                       const KString& filePath)
{
    if (!mData)
        return nullptr;
    KZelSdkManager& manager = *mData->mSdkManager;
    const KString absolute = MakeFilenameAbsolute(filePath);

    // A file read once is read once: a second reference to it, under another name, finds
    // the document of the first; a reference back to a file being read ends the cycle.
    if (mData->mLoading.count(absolute))
        return nullptr;
    // A document found here stays where it was first placed and is not moved under the new parent.
    // If the recorded document no longer exists, the search finds nothing and the file is read
    // again.
    if (mData->mFileDates.count(absolute)) {
        const int count = manager.GetSrcObjectCount(static_cast<const KZelDocument*>(nullptr));
        for (int i = 0; i < count; ++i) {
            KZelDocument* document = manager.GetSrcObject(static_cast<const KZelDocument*>(nullptr), i);
            if (document && Compare(SourceUrlOf(document), absolute) == 0)
                return document;
        }
    }
    // Folders, devices and pipes are no documents; a pipe could block the read for good.
    if (!platform::IsRegularFile(absolute.Buffer()))
        return nullptr;

    int format = -1;
    KZelIOPluginRegistry* registry = manager.GetIOPluginRegistry();
    if (!registry || !registry->DetectReaderFileFormat(absolute.Buffer(), format))
        return nullptr;
    KZelImporter* importer = KZelImporter::Create(&manager, "");
    if (!importer)
        return nullptr;
    if (!importer->Initialize(absolute.Buffer(), format, manager.GetIOSettings())) {
        importer->Destroy(false, false);
        return nullptr;
    }
    KZelDocument* document = CreateDocument(manager, parent, objectType);
    if (!document) {
        importer->Destroy(false, false);
        return nullptr;
    }

    // Set before the import, whose events can ask for this same file: if a file refers to a second
    // one that refers back, the inner request meets the mark and returns null. The mark lasts
    // until the function returns, by which time the file date is recorded.
    const LoadingMark mark(mData->mLoading, absolute);
    importer->GetImportOptions(KZelImporter::eParseFile);
    if (!importer->Import(document, false)) {
        document->Destroy(false, false);
        document = nullptr;
    }
    // After a failed import document is null, the cast gives null too, and control falls through
    // to the importer's clean-up.
    if (KZelLibrary* library = dynamic_cast<KZelLibrary*>(document)) {
        manager.GetXRefManager().AddXRefProject(library);
        if (library->IsSystemLibrary())
            manager.EmitPluginsEvent(KZelEventPopulateSystemLibrary(library));
    }
    importer->Destroy(false, false);

    if (document) {
        // Set after the import, so that what was read cannot replace it. It has to equal the
        // mFileDates key, because reuse, date checks and unloading all look documents up by this
        // text.
        if (KZelDocumentInfo* info = document->GetDocumentInfo())
            info->SrcDocumentUrl.Set(absolute);
        mData->mFileDates[absolute] = FileDate(absolute);
        mData->mLoaded.insert(document);
    }
    return document;
}

// False means only that the parent is not open yet. A parent that is open but whose library fails
// to load gives true, so the caller drops the entry instead of retrying it at every event.
bool KZelExternalDocRefListener::ConnectToParentLibrary(const KZelExternalDocumentInfo& info)
{
    KZelDocument* parent = FindDocument(info.mParentFullName);
    if (!parent)
        return false;
    if (LoadDocument(parent, info.mObjectType, info.mFilePathUrl))
        return true;
    if (KZelLogMsg* message = KZelLogMsg::CreateDebugLogMsg("Cannot load asset library {name} {path}")) {
        message->Add("name", info.mDocumentName.Buffer()).Add("path", info.mFilePathUrl.Buffer());
        mData->mSdkManager->GetMessageEmitter().LogMessage(message);
    }
    return true;
}

void KZelExternalDocRefListener::TryConnectingDanglingLibraries()
{
    if (!mData)
        return;
    auto& dangling = mData->mDanglingLibraries;
    bool connected = true;
    // Passes repeat until one connects nothing, because the set is ordered by name, not by depth.
    // With "A" under "R::B" and "B" under "R", the first pass skips A and loads B, and the second
    // finds "R::B" and loads A.
    while (connected && !dangling.empty()) {
        connected = false;
        for (auto entry = dangling.begin(); entry != dangling.end();) {
            // A copy: the load may run handlers that change the set.
            const KZelExternalDocumentInfo info = *entry;
            if (!ConnectToParentLibrary(info)) {
                // Looks up the next greater entry by value, so the step does not depend on the old
                // iterator still being valid.
                entry = dangling.upper_bound(info);
                continue;
            }
            // Erased by value as well: a nested run may already have removed the entry, and then
            // this does nothing.
            dangling.erase(info);
            entry = dangling.upper_bound(info);
            connected = true;
        }
    }
}

} // namespace zelsdk_2012_0
