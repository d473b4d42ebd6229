/*
 * Reads and writes PC2 files one whole sample at a time. For reading, Open takes the file's size
 * and checks the header, and ReadSample then seeks straight to any sample using the point count
 * found there. For writing, the calls go Open, WriteHeader, WriteSample for 0, 1, 2 and so on,
 * then Close, which commits the replacement file, or Discard, which drops it. The header fields
 * are shared by both directions and keep their values after closing. Values are byte-swapped only
 * on big-endian hosts.
 */
#include "cache/vqpointcache2io.h"

#include "platform/files.h"
#include "platform/replacefile.h"

#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

const char kSignature[12] = {'P', 'O', 'I', 'N', 'T', 'C', 'A', 'C', 'H', 'E', '2', '\0'};
// Twelve signature bytes and five 4-byte values: 12 + 5 * 4 = 32. Sample 0 starts at this offset.
const uint64_t kHeaderSize = 32;
const uint64_t kBytesPerPoint = 12;

bool HostIsLittleEndian()
{
    // The lowest-addressed byte of a 16-bit 1 is 1 only when the low byte is stored first.
    const uint16_t probe = 1;
    unsigned char first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

/// The file's little-endian 4-byte values in the host's order and back (the same swap).
void SwapToFileOrder(void* values, size_t count)
{
    if (HostIsLittleEndian())
        return;
    unsigned char* bytes = static_cast<unsigned char*>(values);
    for (size_t i = 0; i < count; ++i, bytes += 4) {
        std::swap(bytes[0], bytes[3]);
        std::swap(bytes[1], bytes[2]);
    }
}

template <typename Value>
bool ReadValue(std::FILE* file, Value& value)
{
    static_assert(sizeof(Value) == 4, "the header holds 4-byte values");
    if (std::fread(&value, 4, 1, file) != 1)
        return false;
    SwapToFileOrder(&value, 1);
    return true;
}

template <typename Value>
bool WriteValue(platform::FileReplacer& writer, Value value)
{
    static_assert(sizeof(Value) == 4, "the header holds 4-byte values");
    // The value was passed by copy, so swapping it in place leaves the caller's field in host
    // order.
    SwapToFileOrder(&value, 1);
    return writer.Write(&value, 4);
}

} // namespace

vqPointCache2IO::vqPointCache2IO()
    : mFile(nullptr), mFileVersion(0), mPointCount(0), mStartFrame(0.0f), mSampleRate(0.0f), mSampleCount(0),
      mFramesWritten(0), mWriter(nullptr), mFileSize(0)
{
}

vqPointCache2IO::~vqPointCache2IO() { Close(); }

bool vqPointCache2IO::IsOpen() const { return mFile || mWriter; }

bool vqPointCache2IO::Open(const char* path, bool forWrite)
{
    Close();
    if (!path || !*path)
        return false;
    if (forWrite) {
        mWriter = new (std::nothrow) platform::FileReplacer();
        // A writer that cannot open is deleted at once, so IsOpen and IsWriting stay false after
        // the failure.
        if (!mWriter || !mWriter->Open(path)) {
            delete mWriter;
            mWriter = nullptr;
            return false;
        }
        mFramesWritten = 0;
        return true;
    }
    // Only a regular file: a fifo or device named by a scene would make the read wait.
    mFile = platform::OpenRegularFile(path);
    if (!mFile)
        return false;
    platform::StreamKind kind = platform::StreamKind::kRegular;
    if (!platform::GetStreamKind(mFile, kind, mFileSize) || kind != platform::StreamKind::kRegular)
        return false;
    // The stream stays in mFile when a header check fails; Close, the next Open or the destructor
    // releases it.
    return ReadHeader();
}

bool vqPointCache2IO::ReadHeader()
{
    char signature[12];
    if (std::fread(signature, 1, 12, mFile) != 12 || std::memcmp(signature, kSignature, 12) != 0)
        return false;
    if (!ReadValue(mFile, mFileVersion) || mFileVersion != 1)
        return false;
    if (!ReadValue(mFile, mPointCount) || mPointCount <= 0)
        return false;
    if (!ReadValue(mFile, mStartFrame))
        return false;
    // Written as a negated comparison so that a NaN rate is refused as well as zero and negative
    // ones.
    if (!ReadValue(mFile, mSampleRate) || !(mSampleRate > 0.0f))
        return false;
    if (!ReadValue(mFile, mSampleCount) || mSampleCount <= 0)
        return false;
    // Buffers are sized by the point count: one sample of it must fit in the file.
    return static_cast<uint64_t>(mPointCount) * kBytesPerPoint <= mFileSize - kHeaderSize;
}

bool vqPointCache2IO::ReadSample(int index, float* buffer, int* pointCount)
{
    if (!mFile || index < 0 || index >= mSampleCount || !pointCount)
        return false;
    // This comes before the buffer check, so a caller can pass a count of 0 and no buffer to learn
    // the real count, then allocate and call again.
    if (*pointCount != mPointCount) {
        *pointCount = mPointCount;
        return false;
    }
    if (!buffer)
        return false;
    // 64-bit offsets; a sample the file does not hold whole is refused before seeking.
    const uint64_t sampleBytes = static_cast<uint64_t>(mPointCount) * kBytesPerPoint;
    // With 100 points a sample takes 1200 bytes. A 3032-byte file has room for 3000, which is 2
    // whole samples, so index 2 is refused even if the header promises more; index 1 starts at 32
    // + 1200 = 1232.
    const uint64_t room = mFileSize - kHeaderSize;
    if (static_cast<uint64_t>(index) >= room / sampleBytes)
        return false;
    const uint64_t offset = kHeaderSize + static_cast<uint64_t>(index) * sampleBytes;
    if (!platform::SeekFile(mFile, static_cast<int64_t>(offset), SEEK_SET))
        return false;
    const size_t values = static_cast<size_t>(mPointCount) * 3;
    if (std::fread(buffer, sizeof(float), values, mFile) != values)
        return false;
    SwapToFileOrder(buffer, values);
    return true;
}

bool vqPointCache2IO::WriteHeader(int pointCount, int sampleCount, float startFrame, float samplingRate)
{
    if (pointCount < 0 || sampleCount < 0 || !(samplingRate > 0.0f) || !mWriter)
        return false;
    mFileVersion = 1;
    mPointCount = pointCount;
    mStartFrame = startFrame;
    mSampleRate = samplingRate;
    mSampleCount = sampleCount;
    if (!mWriter->Write(kSignature, sizeof kSignature) || !WriteValue(*mWriter, mFileVersion) ||
        !WriteValue(*mWriter, mPointCount) || !WriteValue(*mWriter, mStartFrame) ||
        !WriteValue(*mWriter, mSampleRate) || !WriteValue(*mWriter, mSampleCount))
        return false;
    mFramesWritten = 0;
    return true;
}

bool vqPointCache2IO::WriteSample(int index, const float* data)
{
    // Nothing seeks while writing, so a sample lands in its place only if it is the next one due.
    if (!mWriter || !data || index != mFramesWritten || index >= mSampleCount)
        return false;
    const size_t values = static_cast<size_t>(mPointCount) * 3;
    bool written = false;
    if (HostIsLittleEndian()) {
        written = mWriter->Write(data, values * sizeof(float));
    } else {
        // The caller's data is const, so the swap is done on a copy.
        std::vector<float> copy(data, data + values);
        SwapToFileOrder(copy.data(), values);
        written = mWriter->Write(copy.data(), values * sizeof(float));
    }
    if (!written)
        return false;
    ++mFramesWritten;
    return true;
}

bool vqPointCache2IO::Close()
{
    bool closed = true;
    if (mFile) {
        std::fclose(mFile);
        mFile = nullptr;
    }
    if (mWriter) {
        // Commit decides the result; closing a file that was read, or nothing at all, gives true.
        closed = mWriter->Commit();
        delete mWriter;
        mWriter = nullptr;
    }
    mFileSize = 0;
    return closed;
}

void vqPointCache2IO::Discard()
{
    if (mWriter)
        mWriter->Discard();
    // The writer must be gone before Close runs, since Close would commit it.
    delete mWriter;
    mWriter = nullptr;
    Close();
}

} // namespace zelsdk_2012_0
