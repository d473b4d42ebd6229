// Writing asset libraries as scene files and as library packages.

#include "assets/kzelassetwriter.h"

#include "assets/kzellibrary.h"
#include "core/karraytemplate.h"
#include "core/kpath.h"
#include "core/kstring.h"
#include "core/kzelmemoryallocator.h"
#include "io/kzelexporter.h"
#include "io/kzeliopluginregistry.h"
#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeldatatype.h"
#include "object/kzellogmsg.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/localtime.h"
#include "platform/tempfiles.h"
#include "shading/kzelprocessorxrefcopyuserlibrary.h"

#include <minizip/zip.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// Exports an asset library as a scene file and bundles such a file with its media folder into a
// zip package. WriteDocument does each export: it picks a writer, sets the export options,
// optionally runs a processor over the library, and then exports. A packaged write exports into a
// private temporary folder with a processor set to copy referenced files there, then passes the
// result to PackageReferenceLibrary. That method lists the files first, writes the archive under a
// temporary name and renames it at the end. Local objects undo the property changes and remove the
// temporary folder on every way out.
const char* kPackageMessages[] = {
    "Enable to create package file.",
    "Unable to build file list to package",
    "Error creating stream in package file",
    "Error adding content to package file",
};
constexpr int kPackageMessageCount = sizeof(kPackageMessages) / sizeof(kPackageMessages[0]);

// A separate table with a single message, so the standalone error uses id 0 after Reset has
// switched the error holder to this table.
const char* kStandaloneMessages[] = {
    "The library refers to other documents: it cannot be written standalone.",
};

constexpr size_t kCopyBufferBytes = 32768;
// Folder links may lead back up the tree; no media folder is this deep.
constexpr int kMaxFolderDepth = 256;

// Pairs of option path and value. WriteDocument turns "1" into true and anything else into false.
const char* const kExportOptions[][2] = {
    {"Export|AdvOptGrp|Zel|Material", "1"},  {"Export|AdvOptGrp|Zel|Texture", "1"},
    {"Export|AdvOptGrp|Zel|EMBEDDED", "1"},  {"Export|AdvOptGrp|Zel|Shape", "1"},
    {"Export|AdvOptGrp|Zel|Gobo", "1"},      {"Export|AdvOptGrp|Zel|Animation", "0"},
    {"Export|AdvOptGrp|Zel|Global_Settings", "0"},
};

// Written as children "#0" to "#2" of the skipped properties option. The loop in WriteDocument has
// the count 3 written out, so a change here needs one there.
const char* const kSkippedProperties[] = {"thumbnail", "DescAbsoluteURL", "DescRelativeURL"};

/// One file of a package: where it is, its entry name and its local modification time.
struct PackageItem
{
    std::string mPath;
    std::string mName;
    std::tm mTime;
};

// Also false for a folder, a path whose status cannot be read, or a time that cannot be converted.
// In the callers each of these fails the whole file list.
bool LocalModificationTime(const std::string& path, std::tm& time)
{
    platform::FileStatus status;
    return platform::GetFileStatus(path.c_str(), status) && !status.isFolder &&
           platform::ToLocalTime(status.modified, time);
}

/// Lists the folder's files in listing order, each subfolder where it is met; false when a
/// folder cannot be read or a file cannot be examined.
bool ListFolder(const std::string& folder, const std::string& entryPrefix, int depth,
                std::set<std::pair<uint64_t, uint64_t>>& visiting, std::vector<PackageItem>& items)
{
    // visiting holds only the folders between the root and the current one. The depth limit stops
    // chains that the device and inode check does not catch, and reaching it is an error, not a
    // cut.
    platform::FileStatus folderStatus;
    if (depth > kMaxFolderDepth || !platform::GetFileStatus(folder.c_str(), folderStatus))
        return false;
    // A link back to a folder being listed would list it forever.
    const auto id = std::make_pair(folderStatus.device, folderStatus.inode);
    // Meeting a folder that is still being listed is no failure: the link is passed over and the
    // listing goes on.
    if (!visiting.insert(id).second)
        return true;
    platform::FolderReader reader;
    if (!reader.Open(folder.c_str()))
        return false;
    std::string name;
    bool isFolder = false;
    bool listed = true;
    while (listed && reader.Next(name, isFolder)) {
        const std::string path = folder + "/" + name;
        if (isFolder) {
            // The entry prefix grows along with the path: "Kit.zlm/" and the subfolder "tex" give
            // "Kit.zlm/tex/", so a file inside becomes "Kit.zlm/tex/wood.png". A folder without
            // files adds no item.
            listed = ListFolder(path, entryPrefix + name + "/", depth + 1, visiting, items);
        } else {
            PackageItem item{path, entryPrefix + name, std::tm()};
            listed = LocalModificationTime(path, item.mTime);
            if (listed)
                items.push_back(std::move(item));
        }
    }
    // Taken out again once listed, so a folder reached through two different links is packed under
    // both names; only a true cycle is skipped.
    visiting.erase(id);
    return listed;
}

// Copies one file into the zip entry that the caller has opened. The caller also closes the entry,
// whatever the result.
bool CopyIntoEntry(zipFile zip, const std::string& path, std::vector<char>& buffer)
{
    std::FILE* in = platform::OpenRegularFile(path.c_str());
    if (!in)
        return false;
    bool copied = true;
    while (true) {
        const size_t read = std::fread(buffer.data(), 1, buffer.size(), in);
        if (read > 0 && zipWriteInFileInZip(zip, buffer.data(), static_cast<unsigned>(read)) != ZIP_OK) {
            copied = false;
            break;
        }
        // A short read means either the end or an error, and only feof with no ferror counts as
        // success. A file of 40000 bytes reads 32768 and then 7232; one of exactly 32768 needs a
        // second read of 0 bytes to reach the end.
        if (read < buffer.size()) {
            copied = std::feof(in) && !std::ferror(in);
            break;
        }
    }
    std::fclose(in);
    return copied;
}

/// Removes the private folder of a packaged write with everything in it.
struct FolderRemover
{
    // Used as a unique_ptr deleter, so it must free the heap string as well as remove the folder
    // that the string names.
    void operator()(std::string* folder) const
    {
        platform::RemoveFolder(folder->c_str(), true);
        delete folder;
    }
};

// SDK objects end through Destroy(), not delete, so unique_ptr needs its own deleter here.
struct ProcessorDestroyer
{
    void operator()(KZelProcessorXRefCopyUserLibrary* processor) const { processor->Destroy(); }
};

} // namespace

// State behind the writer. The flags start with the defaults shown; the two pointers have none,
// and the constructor fills them right after building the object. Both are borrowed.
struct KZelAssetWriter::Impl
{
    /// Warns of each referenced file that a packaged write cannot copy.
    class KZelMissingUrlHandlerAsset : public KZelProcessorXRefCopy::KZelMissingUrlHandler
    {
    public:
        void MissingUrl(KString& url, KZelProperty& property) override;
    };

    KError mError;
    bool mUseASCII = false;
    bool mReportMissingAssets = true;
    bool mUseZel6 = false;
    KZelSdkManager* mManager;
    KZelIOSettings* mIOSettings;

    bool WriteDocument(KZelLibrary& library, const char* path, KZelProcessorXRefCopy* processor);
    int ChooseWriter(const char* path, bool& byVersion6Description) const;
};

void KZelAssetWriter::Impl::KZelMissingUrlHandlerAsset::MissingUrl(KString& url, KZelProperty& property)
{
    const KString name = property.GetName();
    // An empty URL names no file, and "swatch" properties are left out of the warnings.
    if (url.IsEmpty() || name == "swatch")
        return;
    // Find looks anywhere in the URL, so "shader.mi" is passed over here, and so is any other URL
    // that contains ".mi". This holds only for the two description properties.
    if ((name == "DescAbsoluteURL" || name == "DescRelativeURL") && url.Find(".mi") >= 0)
        return;
    const KZelObject* owner = property.GetZelObject();
    // The warning is sent through the object that owns the property; without one there is nothing
    // to send it from.
    if (!owner)
        return;
    KZelLogMsg* message = KZelLogMsg::CreateWarningLogMsg(
        "{object}.{property}: File \"{file}\" not found, couldn't copy to asset library.");
    if (!message)
        return;
    // The names given to Add must match the placeholders in braces in the message text above.
    message->Add("object", owner->GetName())
        .Add("property", property.GetHierarchicalName().Buffer())
        .Add("file", url.Buffer());
    owner->EmitMessage(message);
}

// Returns -1 only when there is no registry or when the native fallback gives it. The ASCII and
// version 6 flags count only for a path without an extension; otherwise the extension alone
// decides.
int KZelAssetWriter::Impl::ChooseWriter(const char* path, bool& byVersion6Description) const
{
    byVersion6Description = false;
    const KZelIOPluginRegistry* registry = mManager->GetIOPluginRegistry();
    if (!registry)
        return -1;
    const KString fileName = ExtractFileName(path);
    // Searched in the file name only, so a dot in a folder, as in "lib.v2/Kit", is not taken for
    // an extension.
    const int dot = fileName.ReverseFind('.');
    int id = -1;
    if (dot >= 0) {
        // Lowered before the lookup, so "Kit.ZEL" is looked up as "zel".
        id = registry->FindWriterIDByExtension(KString(fileName.Buffer() + dot + 1).Lower().Buffer());
    } else {
        // Only the registered descriptions: version 7 goes by the plain names.
        const char* description = mUseZel6 ? (mUseASCII ? "ZEL 6.0 ascii (*.zel)" : "ZEL 6.0 binary (*.zel)")
                                           : (mUseASCII ? "ZEL ascii (*.zel)" : "ZEL binary (*.zel)");
        id = registry->FindWriterIDByDescription(description);
        byVersion6Description = mUseZel6;
    }
    return id >= 0 ? id : registry->GetNativeWriterFormat();
}

// A null processor exports the library with its file references as they are. On failure of
// Initialize or Export, the exporter's error becomes the writer's error.
bool KZelAssetWriter::Impl::WriteDocument(KZelLibrary& library, const char* path, KZelProcessorXRefCopy* processor)
{
    KZelExporter* exporter = KZelExporter::Create(mManager, "");
    if (!exporter)
        return false;
    bool version6 = false;
    const int writer = ChooseWriter(path, version6);
    if (!exporter->Initialize(path, writer, mManager->GetIOSettings())) {
        // Copied before Destroy, because the error belongs to the exporter.
        mError = exporter->GetError();
        exporter->Destroy();
        return false;
    }
    exporter->SetFileExportVersion(KString("ZEL200900v7"), KZelSceneRenamer::eRenamingMode5);
    // These values are written into the settings object itself and are not put back afterwards, so
    // later users of the same settings will find them.
    if (mIOSettings) {
        for (const auto& option : kExportOptions)
            mIOSettings->SetBoolProp(option[0], option[1][0] == '1');
        if (version6) {
            KZelProperty skipped = mIOSettings->GetProperty("Export|AdvOptGrp|Zel|Embedded_Skipped_Properties");
            if (skipped.IsValid()) {
                // The old children go first, so the list holds exactly the names from
                // kSkippedProperties.
                skipped.DestroyChildren();
                for (int i = 0; i < 3; ++i) {
                    char name[16];
                    std::snprintf(name, sizeof(name), "#%d", i);
                    const KString value(kSkippedProperties[i]);
                    KZelProperty::Create(skipped, DTString, name, "", true).Set(&value, eZelTypeString, true);
                }
            }
        }
    }
    // Runs after Initialize has succeeded, so a bad path leaves the library unchanged, and before
    // Export, so that the written file contains the processor's changes.
    if (processor)
        processor->ProcessCollection(&library);
    const bool exported = exporter->Export(&library, false);
    mError = exporter->GetError();
    exporter->Destroy();
    return exported;
}

KZelAssetWriter::KZelAssetWriter(KZelSdkManager& manager) : mImpl(nullptr), mIOSettings(manager.GetIOSettings())
{
    void* block = ZelSdkMalloc(sizeof(Impl));
    if (!block)
        return;
    // Built in a block from the SDK allocator. If that returned null, mImpl stays null: the
    // setters do nothing and the write methods return false.
    mImpl = new (block) Impl();
    mImpl->mManager = &manager;
    mImpl->mIOSettings = manager.GetIOSettings();
}

KZelAssetWriter::~KZelAssetWriter()
{
    if (!mImpl)
        return;
    mImpl->~Impl();
    ZelSdkFree(mImpl);
}

void KZelAssetWriter::UseASCIIFormat(bool value)
{
    if (mImpl)
        mImpl->mUseASCII = value;
}

bool KZelAssetWriter::UseASCIIFormat() const
{
    return mImpl && mImpl->mUseASCII;
}

void KZelAssetWriter::ReportMissingAssets(bool value)
{
    if (mImpl)
        mImpl->mReportMissingAssets = value;
}

bool KZelAssetWriter::ReportMissingAssets() const
{
    // Without an Impl this answers false, although the default of the flag is true.
    return mImpl && mImpl->mReportMissingAssets;
}

void KZelAssetWriter::UseZel6Format(bool value)
{
    if (mImpl)
        mImpl->mUseZel6 = value;
}

bool KZelAssetWriter::UseZel6Format() const
{
    return mImpl && mImpl->mUseZel6;
}

// Refuses a library that refers to any document other than itself, before anything is written.
// Otherwise the output is the same as that of WriteReferenceLibrary.
bool KZelAssetWriter::WriteStandaloneLibrary(KZelLibrary& library, const char* path)
{
    if (!mImpl)
        return false;
    KArrayTemplate<KZelDocument*> documents;
    library.GetReferencedDocuments(documents);
    for (int i = 0; i < documents.GetCount(); ++i) {
        // The list may contain the library itself, which does not count as an outside reference.
        if (documents[i] != &library) {
            mImpl->mError.Reset(kStandaloneMessages, 1);
            mImpl->mError.SetLastErrorID(0);
            return false;
        }
    }
    return WriteReferenceLibrary(library, path);
}

bool KZelAssetWriter::WriteReferenceLibrary(KZelLibrary& library, const char* path)
{
    return mImpl && path && mImpl->WriteDocument(library, path, nullptr);
}

bool KZelAssetWriter::PackageReferenceLibrary(const char* libraryPath, const char* packagePath)
{
    if (!mImpl || !libraryPath || !packagePath)
        return false;
    KString package(packagePath);
    // A path without an extension gets one: "Shop" becomes "Shop.zpz", while "Shop.zip" stays as
    // it is.
    if (ExtractFileExtension(packagePath).IsEmpty())
        package += ".zpz";
    // Errors gather in a local holder, where -1 means none so far, and are copied to mImpl once at
    // the end.
    KError error(kPackageMessages, kPackageMessageCount);

    // The file list: the library file, then every file under its media folder.
    std::vector<PackageItem> items;
    const std::string libraryName = ExtractFileName(libraryPath).Buffer();
    PackageItem library{libraryPath, libraryName, std::tm()};
    bool listed = !libraryName.empty() && LocalModificationTime(library.mPath, library.mTime);
    if (listed) {
        // The library must be the first item: the reader takes the first entry as the library file
        // and derives the media folder's name from it.
        items.push_back(library);
        const KString media = ChangeFileExtension(libraryPath, ".zlm");
        platform::FileStatus status;
        // A missing media folder is not an error. The package then has a single entry, which the
        // reader accepts.
        if (platform::GetFileStatus(media.Buffer(), status) && status.isFolder) {
            std::set<std::pair<uint64_t, uint64_t>> visiting;
            listed = ListFolder(media.Buffer(), std::string(ExtractFileName(media.Buffer()).Buffer()) + "/", 0,
                                visiting, items);
        }
    }

    // The archive is written beside the package and takes its place only when complete.
    std::string temporary;
    zipFile zip = nullptr;
    if (!listed) {
        error.SetLastErrorID(eFileList);
    } else {
        KString folder = ExtractDirectoryFromFilePath(package.Buffer());
        // Placed in the package's own folder, so the final rename stays within one volume. A bare
        // file name has no folder part and uses ".".
        temporary = platform::UniqueName((std::string(folder.IsEmpty() ? "." : folder.Buffer()) + "/").c_str(),
                                         ".zpz");
        // The name is claimed by creating the file, which is closed again before minizip opens it
        // by path.
        std::FILE* made = temporary.empty() ? nullptr : platform::CreateNewFile(temporary.c_str());
        if (made) {
            std::fclose(made);
            zip = zipOpen64(temporary.c_str(), APPEND_STATUS_CREATE);
        }
        if (!zip)
            error.SetLastErrorID(eCreatePackage);
    }
    if (zip) {
        std::vector<char> buffer(kCopyBufferBytes);
        for (size_t i = 0; i < items.size(); ++i) {
            const PackageItem& item = items[i];
            zip_fileinfo info = {};
            info.tmz_date.tm_sec = static_cast<uInt>(item.mTime.tm_sec);
            info.tmz_date.tm_min = static_cast<uInt>(item.mTime.tm_min);
            info.tmz_date.tm_hour = static_cast<uInt>(item.mTime.tm_hour);
            info.tmz_date.tm_mday = static_cast<uInt>(item.mTime.tm_mday);
            info.tmz_date.tm_mon = static_cast<uInt>(item.mTime.tm_mon);
            // std::tm counts years from 1900 and minizip also accepts the full year, so 112
            // becomes 2012. Months run from 0 to 11 in both and need no change.
            info.tmz_date.tm_year = static_cast<uInt>(item.mTime.tm_year + 1900);
            platform::FileStatus status;
            // The 32-bit size fields of a plain zip entry cannot hold 0xFFFFFFFF (4294967295)
            // bytes or more as a real size, so such files need the zip64 form, which must be
            // chosen before any data is written.
            const bool large = platform::GetFileStatus(item.mPath.c_str(), status) && status.size >= 0xFFFFFFFFu;
            // Only the library, item 0, is compressed; media files go in at level 0, which keeps
            // their bytes as they are.
            if (zipOpenNewFileInZip64(zip, item.mName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      i == 0 ? Z_DEFAULT_COMPRESSION : Z_NO_COMPRESSION, large ? 1 : 0) != ZIP_OK) {
                error.SetLastErrorID(eCreateStream);
                break;
            }
            const bool copied = CopyIntoEntry(zip, item.mPath, buffer);
            // The entry is closed even when the copy failed, since the next one cannot be opened
            // cleanly before that. There is no break here: the loop goes on, but the error is kept
            // and the package will not be put in place.
            if (zipCloseFileInZip(zip) != ZIP_OK || !copied)
                error.SetLastErrorID(eAddContent);
        }
        // zipClose writes the central directory and frees the handle, so it runs after failures
        // too. An earlier error is not overwritten.
        if (zipClose(zip, nullptr) != ZIP_OK && error.GetLastErrorID() == -1)
            error.SetLastErrorID(eCreatePackage);
        // The first step that touches the package path. Any failure before it leaves an existing
        // package as it was.
        if (error.GetLastErrorID() == -1 && !platform::RenamePath(temporary.c_str(), package.Buffer()))
            error.SetLastErrorID(eCreatePackage);
    }
    if (!temporary.empty() && error.GetLastErrorID() != -1)
        platform::RemoveFile(temporary.c_str());
    mImpl->mError = error;
    return error.GetLastErrorID() == -1;
}

bool KZelAssetWriter::WritePackagedReferenceLibrary(KZelLibrary& library, const char* packagePath)
{
    if (!mImpl || !packagePath)
        return false;
    const std::string temp = platform::TempFolder();
    if (temp.empty())
        return false;
    // The temporary library and its media folder share one private folder, removed whole.
    const std::string privateFolder = platform::MakePrivateFolder(temp.c_str(), "zlt");
    if (privateFolder.empty())
        return false;
    // Declared before the processor and the revert object, so it is destroyed after them: the
    // folder goes only when nothing uses it any more.
    std::unique_ptr<std::string, FolderRemover> remover(new std::string(privateFolder));
    const std::string base = platform::UniqueName((privateFolder + "/").c_str(), "zlt");
    if (base.empty())
        return false;
    const KString libraryPath = KString(base.c_str()) + ".zel";
    const KString mediaFolder = ChangeFileExtension(libraryPath.Buffer(), ".zlm");

    std::unique_ptr<KZelProcessorXRefCopyUserLibrary, ProcessorDestroyer> processor(
        KZelProcessorXRefCopyUserLibrary::Create(mImpl->mManager, ""));
    if (!processor)
        return false;
    // The processor puts its copies where PackageReferenceLibrary will look for them: the ".zlm"
    // folder beside the temporary library.
    processor->OutputDirectory.Set(mediaFolder);
    processor->CopyAllAssets.Set(false);
    processor->CopyAbsoluteUrlAssets.Set(true);
    processor->TrackUpdatedProperties.Set(true);
    Impl::KZelMissingUrlHandlerAsset missing;
    // With reporting off, no handler is set and files that cannot be copied bring no warning from
    // here.
    if (mImpl->mReportMissingAssets)
        processor->mMissingUrlHandler = &missing;
    // Declared after the processor: the library's properties come back before it goes.
    KZelProcessorXRefCopy::KZelAutoRevertPropertyChanges revert(processor.get());

    // Packaging starts only after a successful export. The error therefore comes from the exporter
    // if the first step fails, and from the package table otherwise.
    return mImpl->WriteDocument(library, libraryPath.Buffer(), processor.get()) &&
           PackageReferenceLibrary(libraryPath.Buffer(), packagePath);
}

KError& KZelAssetWriter::GetError()
{
    // A stand-by error for a writer without an Impl, so that callers can still use the reference.
    // Each thread has its own.
    static thread_local KError sNoError;
    return mImpl ? mImpl->mError : sNoError;
}

int KZelAssetWriter::GetLastErrorID() const
{
    return mImpl ? mImpl->mError.GetLastErrorID() : 0;
}

const char* KZelAssetWriter::GetLastErrorString() const
{
    return mImpl ? mImpl->mError.GetLastErrorString() : "";
}

KZelIOSettings* KZelAssetWriter::GetIOSettings()
{
    return mIOSettings;
}

void KZelAssetWriter::SetIOSettings(KZelIOSettings* settings)
{
    mIOSettings = settings;
}

} // namespace zelsdk_2012_0
