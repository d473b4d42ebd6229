// The destinations of "BinaryData" payloads that the version-7 reader decodes.

#include "formats/native/kzelbinarytarget.h"

#include "core/kfile.h"
#include "fileio/kzel.h"

#include <cstring>

namespace zelsdk_2012_0 {

// ---------------------------------------------------------------------------------------
// Blobs

bool KZelBinaryBlobTarget::Begin(int size)
{
    if (size < 0)
        return false;
    mSize = size;
    // A repeated Begin drops what an earlier payload gathered, so the target can be used again.
    mBytes.clear();
    return true;
}

bool KZelBinaryBlobTarget::Append(const void* data, int length)
{
    // The sum is made in 64 bits so that it cannot wrap an int. With 10 bytes announced and 8
    // gathered, a chunk of 2 fits, while one of 3 is refused and leaves the gathered bytes as they
    // were.
    if (length < 0 || static_cast<int64_t>(mBytes.size()) + length > mSize)
        return false;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    mBytes.insert(mBytes.end(), bytes, bytes + length);
    return true;
}

bool KZelBinaryBlobTarget::End(int)
{
    mBlob = zelBlob(mSize);
    if (mSize == 0)
        return true;
    unsigned char* storage = static_cast<unsigned char*>(mBlob.Modify());
    if (!storage || mBlob.Size() != mSize)
        return false;
    if (!mBytes.empty())
        std::memcpy(storage, mBytes.data(), mBytes.size());
    // With 10 bytes announced and 7 gathered, the last 3 become zero. Append never lets the
    // gathered bytes pass mSize, so the difference cannot be negative.
    std::memset(storage + mBytes.size(), 0, static_cast<size_t>(mSize) - mBytes.size());
    // Assigning a new vector gives the memory back, where clear() would keep the capacity.
    mBytes = std::vector<unsigned char>();
    return true;
}

// ---------------------------------------------------------------------------------------
// Files

KZelBinaryFileTarget::KZelBinaryFileTarget(KZel& engine, const KString& folder, const KString& name)
    : mEngine(engine), mFolder(folder), mName(name)
{
}

KZelBinaryFileTarget::~KZelBinaryFileTarget() { CloseFile(); }

void KZelBinaryFileTarget::CloseFile()
{
    if (mFile)
        std::fclose(mFile);
    mFile = nullptr;
}

bool KZelBinaryFileTarget::Begin(int)
{
    if (mFile)
        return true;
    mFile = mEngine.CreateEmbeddedFile(mFolder, mName, mPath);
    return mFile != nullptr;
}

bool KZelBinaryFileTarget::Append(const void* data, int length)
{
    if (!mFile || length < 0)
        return false;
    // A short write counts as failure; a chunk of length 0 succeeds.
    return std::fwrite(data, 1, static_cast<size_t>(length), mFile) == static_cast<size_t>(length);
}

bool KZelBinaryFileTarget::End(int)
{
    if (!mFile)
        return false;
    const bool written = std::fflush(mFile) == 0;
    // The file is closed even when the flush failed, so the handle never outlives this call.
    const bool closed = std::fclose(mFile) == 0;
    // Null keeps the destructor from closing the file twice. mPath stays, so Discard can still
    // remove the file after End.
    mFile = nullptr;
    return written && closed;
}

void KZelBinaryFileTarget::Discard()
{
    // The file is closed before it is removed, since Windows normally refuses to delete an open
    // one.
    CloseFile();
    if (!mPath.IsEmpty())
        KFile::Remove(mPath);
    mPath.Empty();
}

} // namespace zelsdk_2012_0
