/*
 * Hands out binary data piece by piece, from a blob property or from a file. Both readers follow
 * one protocol: a null data pointer starts over, a non-null one continues, and false marks the
 * end. The pointer handed out leads into the reader's own storage, and the file reader may
 * overwrite it on the next call.
 */
#include "formats/native/kzelbinarydatareader.h"

#include "core/kfile.h"
#include "object/kzeldatatype.h"
#include "object/kzelproperty.h"

#include <algorithm>
#include <climits>

namespace zelsdk_2012_0 {

KZelBinaryBlobReader::KZelBinaryBlobReader(const KZelProperty& property)
{
    // A property that is invalid or of another type leaves the blob as constructed.
    if (property.IsValid() && property.GetPropertyDataType().GetType() == eZelTypeBlob)
        property.Get(&mBlob, eZelTypeBlob);
}

int KZelBinaryBlobReader::GetSize() const { return std::max(mBlob.Size(), 0); }

bool KZelBinaryBlobReader::GetNextChunk(const void*& data, int& size, int maxChunk)
{
    if (!data)
        mHandedOut = 0;
    const int left = GetSize() - mHandedOut;
    if (left <= 0 || maxChunk <= 0)
        return false;
    data = static_cast<const char*>(mBlob.Access()) + mHandedOut;
    size = std::min(maxChunk, left);
    mHandedOut += size;
    return size > 0;
}

KZelBinaryFileReader::KZelBinaryFileReader(KZelFile& file) : mFile(file)
{
    // The size is found by seeking to the end, and the caller's position is restored afterwards.
    const long start = file.GetPosition();
    file.Seek(KZelFile::eEnd, 0);
    const long end = file.GetPosition();
    file.SetPosition(start);
    if (end > INT_MAX)
        mTooLarge = true;
    else if (end > 0)
        mSize = static_cast<int>(end);
    mBuffer.reserve(kBufferSize);
}

int KZelBinaryFileReader::GetSize() const { return mSize; }

bool KZelBinaryFileReader::GetNextChunk(const void*& data, int& size, int maxChunk)
{
    if (!data) {
        mHandedOut = 0;
        // Equal counters mark the buffer as used up, which forces a fresh read from the start of
        // the file.
        mFill = mUsed = 0;
        mFile.SetPosition(0);
    }
    if (mHandedOut >= mSize || maxChunk <= 0)
        return false;
    if (mUsed >= mFill) {
        // Whole chunks per refill, so that no chunk straddles two buffers.
        const size_t length = maxChunk > kBufferSize ? kBufferSize : kBufferSize - kBufferSize % maxChunk;
        mBuffer.resize(length);
        mFill = static_cast<size_t>(mFile.Read(mBuffer.data(), length));
        mUsed = 0;
        if (mFill == 0)
            return false; // the file shrank or failed: the chunks end here
    }
    data = mBuffer.data() + mUsed;
    // The last limit holds the total to the size measured at construction, even if the file has
    // grown since.
    size = static_cast<int>(std::min<size_t>({static_cast<size_t>(maxChunk), mFill - mUsed,
                                              static_cast<size_t>(mSize - mHandedOut)}));
    mUsed += static_cast<size_t>(size);
    mHandedOut += size;
    return size > 0;
}

} // namespace zelsdk_2012_0
