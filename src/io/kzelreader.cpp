/*
 * Gives the format readers a common base: neutral answers for optional operations, and the shared
 * work of opening streams, serving plug-ins and listing repeated node names. Opening a KFile ends
 * in the derived reader's FileOpen(char*), with either the stream's own path or that of a
 * temporary copy whose name the base remembers. PluginsRead goes the same way round: it calls the
 * virtual PluginReadParameters, so the derived reader supplies the data a plug-in receives. The
 * render resolution is stored by the first successful setter call and read back through the
 * getter.
 */
#include "io/kzelreader.h"

#include "core/kdir.h"
#include "core/kfile.h"
#include "core/kzelmemoryallocator.h"
#include "io/kzelpluginhooks.h"
#include "manager/kzelplugin.h"
#include "manager/kzelsdkmanager.h"
#include "manager/kzelusernotification.h"
#include "object/kzelobject.h"
#include "scene/kzelnode.h"
#include "scene/kzelnodefinder.h"

#include <memory>
#include <string>
#include <unordered_set>

namespace zelsdk_2012_0 {

namespace {

// Indexed by EError, so the order here must follow the enum. A code added there without a text
// here would leave a null pointer in the table.
const char* kReaderErrors[KZelReader::eErrorCount] = {
    "File is corrupted",
    "File version is not supported yet",
    "File version is not supported anymore",
    "File not opened",
    "File not created",
    "Wrong password",
    "Stream options not set",
    "Invalid document handle",
    "Document other than scene are not supported",
    "Unidentified error",
};

constexpr int kMissingPluginEntry = 6;
constexpr uint64_t kStreamCopyBlock = 32768;

// Copies the whole stream into the file; false on a short read or write.
bool CopyStream(KFile& stream, KFile& file)
{
    // The nothrow form turns a failed allocation into a plain false instead of an exception.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kStreamCopyBlock]);
    if (!buffer)
        return false;
    // The owner may have read from the stream already; without the rewind the copy would lack its
    // beginning.
    stream.Seek(kSeekBegin, 0);
    for (;;) {
        const uint64_t read = stream.Read(buffer.get(), kStreamCopyBlock);
        // A read of 0 bytes means either the end or a failure, and only the stream's error tells
        // them apart. A stream of 70000 bytes gives blocks of 32768, 32768 and 4464, then 0.
        if (read == 0)
            return stream.GetError() == 0;
        if (file.Write(buffer.get(), read) != read)
            return false;
    }
}

} // namespace

KZelReader::KZelReader(KZelSdkManager& manager, int id)
    : mManager(&manager), mError(kReaderErrors, eErrorCount), mInternalID(id), mIOSettings(nullptr)
{
}

// mStreamCopyName is left empty on purpose: with the name in both readers, the first one destroyed
// would delete the file the other still uses. The manager and the settings are shared pointers to
// the same objects.
KZelReader::KZelReader(const KZelReader& other)
    : mManager(other.mManager), mDefaultRenderResolution(other.mDefaultRenderResolution), mError(other.mError),
      mMessage(other.mMessage), mInternalID(other.mInternalID), mIOSettings(other.mIOSettings)
{
}

KZelReader& KZelReader::operator=(const KZelReader&) { return *this; }

KZelReader::~KZelReader()
{
    // The derived part is already gone here, so FileClose can't be called any more; a derived
    // reader has to close its file in its own destructor.
    if (!mStreamCopyName.IsEmpty())
        KFile::Remove(mStreamCopyName);
}

void KZelReader::GetVersion(int& major, int& minor, int& revision) { major = minor = revision = 0; }

bool KZelReader::FileOpen(char* fileName, EFileOpenSpecialFlags) { return FileOpen(fileName); }

bool KZelReader::FileOpen(KFile* stream)
{
    if (!stream)
        return false;
    KString name = stream->GetFullFileName();
    if (!name.IsEmpty() && FileExist(name.Buffer()))
        return FileOpen(name.Buffer());

    // The reader remembers a single copy, so an earlier one must go before its name is
    // overwritten, or nothing would remove it later.
    if (!mStreamCopyName.IsEmpty()) {
        KFile::Remove(mStreamCopyName);
        mStreamCopyName.Empty();
    }
    mStreamCopyName = GetTempNameInDir(kGetTempPath().Buffer(), "kzelreader");
    if (mStreamCopyName.IsEmpty())
        return false;
    KFile copy;
    bool copied = copy.Open(mStreamCopyName.Buffer(), "wb") && CopyStream(*stream, copy);
    // Close stands first so that it runs even after a failed copy. It also has to precede
    // FileOpen, which opens the same file by name, and a failure to close counts as a failed copy.
    copied = copy.Close() && copied;
    if (copied && FileOpen(mStreamCopyName.Buffer()))
        return true;
    // Clearing the name as well keeps the destructor from removing a file that is no longer this
    // reader's.
    KFile::Remove(mStreamCopyName);
    mStreamCopyName.Empty();
    return false;
}

void KZelReader::PluginReadParameters(KZelObject&) {}

bool KZelReader::GetAxisInfo(KZelAxisSystem*, KZelSystemUnit*) { return false; }

bool KZelReader::GetStatistics(KZelStatistics*) { return false; }

bool KZelReader::GetFrameRate(KTime::ETimeMode& timeMode)
{
    timeMode = static_cast<KTime::ETimeMode>(0);
    return false;
}

KZelDocumentInfo* KZelReader::GetSceneInfo() { return nullptr; }

KArrayTemplate<KZelTakeInfo*>* KZelReader::GetTakeInfo() { return nullptr; }

bool KZelReader::GetDefaultRenderResolution(KString& camName, KString& resolutionMode, double& w, double& h)
{
    if (!mDefaultRenderResolution.mIsValid)
        return false;
    camName = mDefaultRenderResolution.mCameraName;
    resolutionMode = mDefaultRenderResolution.mResolutionMode;
    w = mDefaultRenderResolution.mResolutionW;
    h = mDefaultRenderResolution.mResolutionH;
    return true;
}

KZelIOSettings* KZelReader::GetIOSettings() { return mIOSettings; }

void KZelReader::SetIOSettings(KZelIOSettings* settings) { mIOSettings = settings; }

void KZelReader::SetProgressHandler(KZelProgress*) {}

void KZelReader::SetEmbeddingExtractionFolder(const char*) {}

bool KZelReader::IsGenuine()
{
    const KZelIOPluginRegistry* registry = mManager->GetIOPluginRegistry();
    return registry && registry->ReaderIsGenuine(mInternalID);
}

bool KZelReader::CheckDuplicateNodeNames(KZelNode* rootNode, KString& duplicateNodeNameList)
{
    // No tree means no duplicates, hence true.
    if (!rootNode)
        return true;
    KZelNodeFinderDuplicateName finder(nullptr);
    finder.SetState(KZelNodeFinderDuplicateName::eCheckNodeName, true);
    finder.SetState(KZelNodeFinderDuplicateName::eCheckMaterialName, false);
    finder.SetState(KZelNodeFinderDuplicateName::eCheckTextureName, false);
    finder.Apply(*rootNode);
    const KArrayTemplate<KZelNode*>& duplicates = finder.GetDuplicateNodeArray();
    // The finder may report several nodes of one name. For 'Arm', 'Arm', 'Leg' the set lets two
    // entries through.
    std::unordered_set<std::string> listed;
    for (int i = 0; i < duplicates.GetCount(); ++i) {
        const char* name = duplicates[i]->GetName();
        if (listed.insert(name).second) {
            duplicateNodeNameList += "\n    ";
            duplicateNodeNameList += name;
        }
    }
    return duplicates.GetCount() == 0;
}

void KZelReader::SetDefaultRenderResolution(const char* camName, const char* resolutionMode, double w, double h)
{
    if (mDefaultRenderResolution.mIsValid)
        return;
    mDefaultRenderResolution.mCameraName = camName ? camName : "";
    mDefaultRenderResolution.mResolutionMode = resolutionMode ? resolutionMode : "";
    mDefaultRenderResolution.mResolutionW = w;
    mDefaultRenderResolution.mResolutionH = h;
    mDefaultRenderResolution.mIsValid = true;
}

void KZelReader::SetDefaultRenderResolution(const KDefaultRenderResolution& resolution)
{
    // A header without a mode or with a zero size is ignored here, because storing it would use up
    // the single slot and shut out a later, usable resolution. The camera name may be empty.
    if (resolution.mResolutionW != 0.0 && resolution.mResolutionH != 0.0 && !resolution.mResolutionMode.IsEmpty())
        SetDefaultRenderResolution(resolution.mCameraName.Buffer(), resolution.mResolutionMode.Buffer(),
                                   resolution.mResolutionW, resolution.mResolutionH);
}

void KZelReader::PluginsReadBegin(KZelScene& scene)
{
    ForEachPlugin(*mManager, [&](KZelPlugin& plugin) { plugin.ReadBegin(scene); });
}

void KZelReader::PluginsReadEnd(KZelScene& scene)
{
    ForEachPlugin(*mManager, [&](KZelPlugin& plugin) { plugin.ReadEnd(scene); });
}

void KZelReader::PluginsRead(const char* name, const char* version)
{
    if (!name || !version)
        return;
    if (KZelPlugin* plugin = mManager->FindPlugin(name, version)) {
        KString parametersName(name);
        parametersName += " Parameters";
        KZelObject* parameters = KZelObject::Create(mManager, parametersName.Buffer());
        if (!parameters)
            return;
        // The order matters: the reader fills the object from the file before the plug-in reads
        // it.
        CallPluginHook([&] {
            PluginReadParameters(*parameters);
            plugin->ReadParameters(*parameters);
        });
        // The object lives just for this call, so a plug-in has to take over the values it needs,
        // not the reference.
        parameters->Destroy();
        return;
    }
    KZelUserNotification* notification = mManager->GetUserNotification();
    if (!notification)
        return;
    notification->AddEntry(kMissingPluginEntry, "Missing ZEL Plug-in Extension",
                           "An ZEL extension plug-in used during the import process is missing.",
                           AccumulatorEntry::eAE_WARNING);
    KString detail("The ZEL plug-in cannot locate ZEL plug-in extension ");
    detail += name;
    detail += " version ";
    detail += version;
    detail += " that is associated with this file. The import process will continue without it, which may cause "
              "unexpected results.";
    // The detail is attached by the same entry number, so the entry has to be added first.
    notification->AddDetail(kMissingPluginEntry, detail);
}

} // namespace zelsdk_2012_0
