// What the frames of the native writers of versions 5, 6 and 7 share.

#include "formats/native/kzelnativewriterframe.h"

#include "core/kerror.h"
#include "core/kpath.h"
#include "core/kzelmemoryallocator.h"
#include "fileio/kzel.h"
#include "fileio/kzelfileheaderinfo.h"
#include "io/kzelexporter.h"
#include "io/kzeliosettings.h"
#include "io/kzelwriter.h"
#include "manager/kzelpluginevents.h"
#include "manager/kzelsdkmanager.h"

#include <exception>

namespace zelsdk_2012_0 {

namespace {

// Gives a native writer its engine, opens and closes the file on it, and runs a document's write
// between two plug-in events. The writer holds the engine pointer and passes it by reference:
// KZelWriterEngine fills it, while KZelCreateWriterFile and KZelCloseWriterFile use it without a
// null check, so the engine must be made first. A failed creation and a close of either kind free
// the engine and null the pointer, and the next KZelWriterEngine call makes a new one.
// KZelFramedWrite touches no engine; it only orders the caller's callbacks.
constexpr char kCacheSizeOption[] = "Export|AdvOptGrp|Cache|CacheSize";
/// Kilobytes.
constexpr int kDefaultCacheSize = 8;

} // namespace

KZel* KZelWriterEngine(KZel*& own, KZelIOSettings* settings)
{
    if (own)
        return own;
    own = ZelSdkAllocObject<KZel>();
    if (!own)
        return nullptr;
    const int kilobytes = settings ? settings->GetIntProp(kCacheSizeOption, kDefaultCacheSize) : kDefaultCacheSize;
    // A negative option must not reach the unsigned cast, where -1 would become 4294967295; it
    // gives 0.
    own->CacheSize(kilobytes > 0 ? static_cast<unsigned int>(kilobytes) : 0u);
    return own;
}

void KZelWriterErrorFromEngine(const KZel* zel, KError& error)
{
    const int id = zel ? zel->GetLastErrorID() : KZel::eFileNotCreated;
    const char* text = zel ? zel->GetLastErrorString() : "";
    if (id == KZel::eFileCorrupted)
        error.SetLastError(KZelWriter::eFileCorrupted, text);
    else if (id == KZel::eFileNotCreated)
        error.SetLastError(KZelWriter::eFileNotCreated, text);
    else
        error.SetLastError(KZelWriter::eDocumentNotSupported, text);
}

bool KZelCreateWriterFile(KZel*& own, KZelWriter& writer, KZelExporter& exporter, KError& error,
                          const char* fileName, int fileVersion, int writeMode)
{
    KZelFileHeaderInfo local;
    KZelFileHeaderInfo* info = exporter.GetFileHeaderInfo();
    if (!info)
        info = &local;
    // info may be the exporter's own object, so the version and the cleared flag stay in it after
    // the call.
    info->mFileVersion = fileVersion;
    info->mCreationTimeStampPresent = false;
    const KString path = KZelMakeFullPath(KZelGetCurrentDirectory().Buffer(), fileName ? fileName : "");
    const bool binary = writeMode == 1 || writeMode == 2;
    if (own->ProjectCreate(path.Buffer(), &writer, binary, writeMode == 2, info))
        return true;
    // The error is copied first, since its id and text come from the engine freed next.
    KZelWriterErrorFromEngine(own, error);
    ZelSdkFreeObject(own);
    own = nullptr;
    return false;
}

bool KZelCloseWriterFile(KZel*& own, bool complete, KError& error)
{
    KZel* zel = own;
    bool closed = false;
    if (!complete) {
        zel->ProjectClear();
    } else {
        closed = zel->ProjectClose();
        if (!closed && zel->GetLastErrorID() == KZel::eFileNotOpened)
            error.SetLastErrorID(KZelWriter::eFileNotOpened);
        else if (!closed)
            error.SetLastError(KZelWriter::eDocumentNotSupported, zel->GetLastErrorString());
    }
    ZelSdkFreeObject(zel);
    own = nullptr;
    return closed;
}

bool KZelFramedWrite(KZelSdkManager& manager, KZelDocument& document, KError& error,
                     const std::function<void()>& prepare, const std::function<void()>& restore,
                     const std::function<bool()>& write)
{
    manager.EmitPluginsEvent(KZelEventPreExport(&document));
    bool result = false;
    {
        // The guard stands before prepare, so restore runs even when prepare or write throws, and
        // it runs before the post-export event is sent. It is called from a destructor, so restore
        // must not throw.
        struct Restore
        {
            const std::function<void()>& mRestore;
            ~Restore() { mRestore(); }
        } after{restore};
        prepare();
        try {
            result = write();
        } catch (const std::exception&) {
            error.SetLastErrorID(KZelWriter::eUnidentifiedError);
            result = false;
        }
    }
    manager.EmitPluginsEvent(KZelEventPostExport(&document));
    return result;
}

} // namespace zelsdk_2012_0
