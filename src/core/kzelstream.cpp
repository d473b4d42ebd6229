/*
 * Defines a base byte stream whose operations do nothing and report failure or a count of 0, and a
 * stream over a temporary file in a private folder. Opening makes the folder, then the file in it,
 * and keeps both names, because closing only ends access and a later removal needs them. Reading,
 * writing and positioning work only while the open flag is set, which goes together with a
 * non-null file handle.
 */
#include "core/kzelstream.h"

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/tempfiles.h"

namespace zelsdk_2012_0 {

KZelStream::~KZelStream() = default;
int KZelStream::GetState() { return 0; }
bool KZelStream::Open() { return false; }
bool KZelStream::Close() { return false; }
bool KZelStream::CloseAndRemove() { return false; }
int KZelStream::Write(const void*, int) { return 0; }
int KZelStream::Read(void*, int) { return 0; }

KZelTempFileStream::KZelTempFileStream() : mStream(nullptr), mOpen(false), mRemoved(false) {}

KZelTempFileStream::~KZelTempFileStream() { KZelTempFileStream::CloseAndRemove(); }

int KZelTempFileStream::GetState()
{
    if (mOpen)
        return eOpen;
    return mRemoved ? eRemoved : eNeverOpened;
}

bool KZelTempFileStream::Open()
{
    if (mOpen)
        return true;
    const std::string temp = platform::TempFolder();
    if (temp.empty())
        return false;
    // A closed stream may still hold its file: it is replaced, not leaked.
    CloseAndRemove();
    // Clears what the removal just set, so a failure below leaves the state as never opened rather
    // than removed.
    mRemoved = false;
    mFolder = platform::MakePrivateFolder(temp.c_str(), "zelsdk-");
    if (mFolder.empty())
        return false;
    std::string path;
    mStream = platform::OpenTempFile(mFolder.c_str(), "tolp", path);
    if (!mStream) {
        platform::RemoveFolder(mFolder.c_str(), false);
        mFolder.clear();
        return false;
    }
    mFileName = path.c_str();
    mOpen = true;
    return true;
}

bool KZelTempFileStream::Close()
{
    if (mStream)
        std::fclose(mStream);
    // The names stay, so a later removal or reopening can still delete the file.
    mStream = nullptr;
    mOpen = false;
    return true;
}

bool KZelTempFileStream::CloseAndRemove()
{
    Close();
    if (!mFileName.IsEmpty())
        platform::RemoveFile(mFileName.Buffer());
    if (!mFolder.empty())
        platform::RemoveFolder(mFolder.c_str(), false);
    // Emptied names make a second call, such as the destructor's, remove nothing.
    mFileName.Empty();
    mFolder.clear();
    mRemoved = true;
    return true;
}

int KZelTempFileStream::Write(const void* data, int size)
{
    if (!mOpen || !data || size < 1)
        return 0;
    // An element size of 1 makes the result a byte count, which is short after a partial write.
    return static_cast<int>(std::fwrite(data, 1, static_cast<size_t>(size), mStream));
}

int KZelTempFileStream::Read(void* data, int size)
{
    if (!mOpen || !data || size < 1)
        return 0;
    return static_cast<int>(std::fread(data, 1, static_cast<size_t>(size), mStream));
}

bool KZelTempFileStream::SeekTo(int64_t offset) { return mOpen && platform::SeekFile(mStream, offset, SEEK_SET); }
bool KZelTempFileStream::SeekToEnd() { return mOpen && platform::SeekFile(mStream, 0, SEEK_END); }
int64_t KZelTempFileStream::Tell() { return mOpen ? platform::TellFile(mStream) : -1; }
bool KZelTempFileStream::Flush() { return mOpen && std::fflush(mStream) == 0; }

} // namespace zelsdk_2012_0
