/*
 * Compresses arrays into zlib streams and inflates them again, passing output to a consumer one
 * fixed window at a time. An object holds at most one open compression and one open decompression,
 * each a heap-allocated cookie recorded in a slot of the lazily created implementation.
 * Compression runs start, any number of chunks, then one of the two ends; a cookie that doesn't
 * match its slot is refused. Chunks and the finishing end share one deflate loop, and a consumer
 * that takes less than a full window stops it. Compression results count bytes taken by the
 * consumer, while decompression results count input bytes consumed.
 */
#include "fileio/kzelfieldzlib.h"

#include "core/kzelmemoryallocator.h"
#include "fileio/kchainedfile.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace zelsdk_2012_0 {

namespace {

constexpr int kDefaultLevel = 3;
constexpr int kWindowBits = 15;
constexpr int kMemoryLevel = 8;
constexpr int kOutputWindow = 65536;
constexpr int kStagingBytes = 4096;
constexpr int kLargeItem = 1024;
constexpr uint64_t kRecommendedBytes = 1024;

voidpf ZlibAlloc(voidpf, uInt items, uInt size)
{
    // The product is formed in 64 bits so it cannot wrap: 65,536 items of 65,536 bytes would come
    // out as 0 in 32 bits. A null return makes zlib report a memory error.
    const uint64_t bytes = static_cast<uint64_t>(items) * size;
    return bytes > UINT32_MAX ? nullptr : ZelSdkMalloc(static_cast<size_t>(bytes));
}

void ZlibFree(voidpf, voidpf block) { ZelSdkFree(block); }

// What a call hands over in all, as the int the interface answers; a total that does not fit
// an int is a failure.
int Result(int64_t handed, bool succeeded)
{
    // INT_MIN + 1 rather than INT_MIN, because its negation still fits an int. A failure before
    // any byte was taken gives 0, the same value as a refused call.
    if (handed > INT_MAX)
        return INT_MIN + 1;
    return succeeded ? static_cast<int>(handed) : -static_cast<int>(handed);
}

} // namespace

struct KZelFieldZlib::KZelCookie
{
    z_stream mStream;
    // Overwritten by each following window, so a consumer must be done with the bytes when its
    // Write returns.
    unsigned char mOutput[kOutputWindow];
};

struct KZelFieldZlib::KZelImpl
{
    // Null while no stream of that kind is open; a filled slot blocks a second start.
    KZelCookie* mCompressCookie = nullptr;
    KZelCookie* mDecompressCookie = nullptr;
    int mLevel = kDefaultLevel;
};

namespace {

using Cookie = KZelFieldZlib::KZelCookie;

// Opens a stream into the free slot with zlib's initialisation; null when the slot is taken or
// zlib refuses.
template <class Init>
Cookie* OpenCookie(Cookie*& slot, Init init)
{
    if (slot)
        return nullptr;
    // Zeroed memory matters here: zlib reads the opaque pointer and, for inflate, the input fields
    // during initialisation.
    Cookie* cookie = static_cast<Cookie*>(ZelSdkCalloc(1, sizeof(Cookie)));
    if (!cookie)
        return nullptr;
    cookie->mStream.zalloc = &ZlibAlloc;
    cookie->mStream.zfree = &ZlibFree;
    if (init(cookie->mStream) != Z_OK) {
        ZelSdkFree(cookie);
        return nullptr;
    }
    // Filled only after zlib has accepted the stream, so the end methods never meet a
    // half-initialised one.
    slot = cookie;
    return cookie;
}

// Hands one window's output to the consumer; false when it takes less.
bool Deliver(Cookie& cookie, KZelFieldZlibConsumer& consumer, int64_t& handed)
{
    const int produced = kOutputWindow - static_cast<int>(cookie.mStream.avail_out);
    if (produced == 0)
        return true;
    const int taken = consumer.Write(cookie.mOutput, produced);
    // A partial take still counts towards the total, so a failure result shows how much reached
    // the consumer.
    if (taken > 0)
        handed += taken;
    return taken == produced;
}

// Deflates the bytes with the flush mode, window after window, while a window comes back
// full or input remains.
bool Deflate(Cookie& cookie, KZelFieldZlibConsumer& consumer, const void* data, uint64_t length, int flush,
             int64_t& handed)
{
    z_stream& stream = cookie.mStream;
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    stream.avail_in = static_cast<uInt>(length);
    // A full window may hide more pending output, so the loop runs again: 70,000 bytes leave as
    // 65,536 and then 4,464. If nothing was pending after all, deflate reports Z_BUF_ERROR and
    // produces nothing, which is harmless; hence only Z_STREAM_ERROR aborts.
    do {
        stream.next_out = cookie.mOutput;
        stream.avail_out = kOutputWindow;
        if (deflate(&stream, flush) == Z_STREAM_ERROR)
            return false;
        if (!Deliver(cookie, consumer, handed))
            return false;
    } while (stream.avail_out == 0 || stream.avail_in > 0);
    return true;
}

} // namespace

// Consumers.

KZelFieldZlibConsumer::~KZelFieldZlibConsumer() = default;

// The file is not owned and must outlive the consumer. With a null file each write takes 0 bytes,
// which fails the running operation.
KZelFieldZlibFileConsumer::KZelFieldZlibFileConsumer(KChainedFile* file) : mFile(file) {}

int KZelFieldZlibFileConsumer::Write(const void* data, int length)
{
    if (!mFile || !data || length <= 0)
        return 0;
    return static_cast<int>(mFile->Write(data, static_cast<uint64_t>(length)));
}

KZelFieldZlibBufferConsumer::KZelFieldZlibBufferConsumer(void* buffer, int capacity)
    : mBuffer(buffer), mCapacity(buffer && capacity > 0 ? capacity : 0), mWritten(0)
{
}

int KZelFieldZlibBufferConsumer::Write(const void* data, int length)
{
    if (!data || length < 0)
        return 0;
    // Takes what still fits: with capacity 100 and 90 written, an offer of 20 copies 10 and
    // returns 10. The caller sees the shortfall as a failure, and the buffer keeps the truncated
    // output.
    const int taken = std::min(length, mCapacity - mWritten);
    if (taken > 0) {
        std::memcpy(static_cast<char*>(mBuffer) + mWritten, data, static_cast<size_t>(taken));
        mWritten += taken;
    }
    return taken;
}

// The compressor.

KZelFieldZlib::KZelFieldZlib() : mImpl(nullptr) {}

KZelFieldZlib::~KZelFieldZlib()
{
    if (!mImpl)
        return;
    // Null cookies are ignored by both calls. They must precede freeing the implementation, since
    // they check and clear its slots.
    EndCompressBuffer(mImpl->mCompressCookie);
    EndDecompressBuffer(mImpl->mDecompressCookie);
    ZelSdkFreeObject(mImpl);
}

KZelFieldZlib::KZelImpl* KZelFieldZlib::GetImpl()
{
    if (!mImpl)
        mImpl = ZelSdkAllocObject<KZelImpl>();
    return mImpl;
}

void KZelFieldZlib::CompressionLevel(int level)
{
    // If the implementation cannot be allocated, the level is dropped silently and the default
    // stays.
    if (level >= 0 && level <= 9 && GetImpl())
        mImpl->mLevel = level;
}

bool KZelFieldZlib::IsCompressionRecommended(const void*, int count, int components, int, int elementSize) const
{
    if (count <= 0 || components <= 0 || elementSize <= 0)
        return false;
    // Only the packed size decides; data and stride play no part. For three 4-byte components, 85
    // items make 1,020 bytes and are declined, 86 make 1,032 and are recommended.
    const uint64_t bytes = static_cast<uint64_t>(count) * static_cast<uint64_t>(components) * elementSize;
    return bytes >= kRecommendedBytes;
}

KZelFieldZlib::KZelCookie* KZelFieldZlib::StartCompressBuffer()
{
    KZelImpl* impl = GetImpl();
    if (!impl)
        return nullptr;
    const int level = impl->mLevel;
    return OpenCookie(impl->mCompressCookie, [level](z_stream& stream) {
        return deflateInit2(&stream, level, Z_DEFLATED, kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY);
    });
}

int KZelFieldZlib::CompressBufferChunk(KZelCookie* cookie, KZelFieldZlibConsumer& consumer, const void* data,
                                       int count, int components, int stride, int elementSize)
{
    if (!mImpl || !data || count <= 0 || !cookie || cookie != mImpl->mCompressCookie || components <= 0 ||
        elementSize <= 0)
        return 0;
    const uint64_t itemSize = static_cast<uint64_t>(components) * static_cast<uint64_t>(elementSize);
    if (itemSize * static_cast<uint64_t>(count) > INT_MAX)
        return 0;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    int64_t handed = 0;
    bool succeeded = true;
    if (stride == 0 || static_cast<uint64_t>(stride) == itemSize) {
        succeeded = Deflate(*cookie, consumer, bytes, itemSize * static_cast<uint64_t>(count), Z_NO_FLUSH, handed);
    } else if (itemSize >= kLargeItem) {
        // The offset is a signed 64-bit product, so it does not overflow an int and a negative
        // stride walks backwards through memory.
        for (int i = 0; i < count && succeeded; ++i)
            succeeded = Deflate(*cookie, consumer, bytes + static_cast<int64_t>(i) * stride, itemSize, Z_NO_FLUSH,
                                handed);
    } else {
        // Small items are gathered so that zlib is not called once per item.
        unsigned char staging[kStagingBytes];
        // Items here are below 1,024 bytes, so at least four fit. With 12-byte items a batch holds
        // 341, and 1,000 items go out as 341, 341 and 318.
        const int perBatch = static_cast<int>(kStagingBytes / itemSize);
        for (int first = 0; first < count && succeeded; first += perBatch) {
            const int items = std::min(perBatch, count - first);
            for (int i = 0; i < items; ++i)
                std::memcpy(staging + static_cast<uint64_t>(i) * itemSize,
                            bytes + static_cast<int64_t>(first + i) * stride, static_cast<size_t>(itemSize));
            succeeded = Deflate(*cookie, consumer, staging, itemSize * static_cast<uint64_t>(items), Z_NO_FLUSH, handed);
        }
    }
    // A later chunk can succeed with 0 because zlib may keep small input buffered. Failure leaves
    // the compression open, so the caller still has to end it.
    return Result(handed, succeeded);
}

int KZelFieldZlib::EndCompressBuffer(KZelCookie* cookie, KZelFieldZlibConsumer& consumer)
{
    if (!mImpl || !cookie || cookie != mImpl->mCompressCookie)
        return 0;
    int64_t handed = 0;
    const bool succeeded = Deflate(*cookie, consumer, nullptr, 0, Z_FINISH, handed);
    // Closes the stream whether or not finishing succeeded; the cookie is invalid from here on.
    EndCompressBuffer(cookie);
    return Result(handed, succeeded);
}

void KZelFieldZlib::EndCompressBuffer(KZelCookie* cookie)
{
    if (!mImpl || !cookie || cookie != mImpl->mCompressCookie)
        return;
    deflateEnd(&cookie->mStream);
    ZelSdkFree(cookie);
    mImpl->mCompressCookie = nullptr;
}

int KZelFieldZlib::CompressBuffer(KZelFieldZlibConsumer& consumer, const void* data, int count, int components,
                                  int stride, int elementSize)
{
    if (!data || count <= 0)
        return 0;
    KZelCookie* cookie = StartCompressBuffer();
    if (!cookie)
        return 0;
    const int chunk = CompressBufferChunk(cookie, consumer, data, count, components, stride, elementSize);
    // The first deflate call already emits the zlib header, so 0 here means refusal or a consumer
    // that took nothing, not buffered input.
    if (chunk <= 0) {
        EndCompressBuffer(cookie);
        return chunk;
    }
    const int end = EndCompressBuffer(cookie, consumer);
    // Adds magnitudes so that a failed end still reports all bytes taken: a chunk of 2 and an end
    // of -100 give -102.
    const int64_t total = static_cast<int64_t>(chunk) + (end > 0 ? end : -static_cast<int64_t>(end));
    return Result(total, end > 0);
}

KZelFieldZlib::KZelCookie* KZelFieldZlib::StartDecompressBuffer()
{
    KZelImpl* impl = GetImpl();
    if (!impl)
        return nullptr;
    return OpenCookie(impl->mDecompressCookie, [](z_stream& stream) { return inflateInit2(&stream, kWindowBits); });
}

int KZelFieldZlib::DecompressBufferChunk(KZelCookie* cookie, KZelFieldZlibConsumer& consumer, const void* data,
                                         int length, bool lastChunk)
{
    if (!mImpl || !cookie || cookie != mImpl->mDecompressCookie || !data || length <= 0)
        return 0;
    z_stream& stream = cookie->mStream;
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    stream.avail_in = static_cast<uInt>(length);
    int64_t handed = 0;
    bool failed = false;
    bool ended = false;
    do {
        stream.next_out = cookie->mOutput;
        stream.avail_out = kOutputWindow;
        const int result = inflate(&stream, Z_NO_FLUSH);
        // Z_BUF_ERROR is not a failure: it appears when the previous window was filled exactly and
        // no input is left.
        if (result == Z_NEED_DICT || result == Z_DATA_ERROR || result == Z_MEM_ERROR || result == Z_STREAM_ERROR)
            failed = true;
        else if (!Deliver(*cookie, consumer, handed))
            failed = true;
        ended = result == Z_STREAM_END;
    } while (!failed && !ended && stream.avail_out == 0);
    const int consumed = length - static_cast<int>(stream.avail_in);
    // A last chunk without the stream's end marks truncated input. Bytes after the end stay
    // unconsumed, so the result is then positive but below length.
    if (failed || (lastChunk && !ended))
        return -consumed;
    return consumed;
}

void KZelFieldZlib::EndDecompressBuffer(KZelCookie* cookie)
{
    if (!mImpl || !cookie || cookie != mImpl->mDecompressCookie)
        return;
    inflateEnd(&cookie->mStream);
    ZelSdkFree(cookie);
    mImpl->mDecompressCookie = nullptr;
}

int KZelFieldZlib::DecompressBuffer(KZelFieldZlibConsumer& consumer, const void* data, int length)
{
    if (!data || length <= 0)
        return 0;
    KZelCookie* cookie = StartDecompressBuffer();
    if (!cookie)
        return 0;
    const int result = DecompressBufferChunk(cookie, consumer, data, length, true);
    EndDecompressBuffer(cookie);
    return result;
}

} // namespace zelsdk_2012_0
