#ifndef ZEL_FILEIO_KZELFIELDZLIB_H
#define ZEL_FILEIO_KZELFIELDZLIB_H
// Internal: not part of the interface.

#include <cstdint>

namespace zelsdk_2012_0 {

class KChainedFile;

/// Receives what a compression or an inflation produces; answers the bytes it took. Taking
/// fewer than offered makes the running operation fail.
class KZelFieldZlibConsumer
{
public:
    virtual ~KZelFieldZlibConsumer();
    virtual int Write(const void* data, int length) = 0;
};

/// Streams the bytes into a file layer.
class KZelFieldZlibFileConsumer : public KZelFieldZlibConsumer
{
public:
    explicit KZelFieldZlibFileConsumer(KChainedFile* file);
    int Write(const void* data, int length) override;

private:
    KChainedFile* mFile;
};

/// Fills a buffer of fixed capacity; what does not fit is refused.
class KZelFieldZlibBufferConsumer : public KZelFieldZlibConsumer
{
public:
    KZelFieldZlibBufferConsumer(void* buffer, int capacity);
    int Write(const void* data, int length) override;
    int GetWritten() const { return mWritten; }

private:
    void* mBuffer;
    int mCapacity;
    int mWritten;
};

/// One zlib deflate and one zlib inflate stream (RFC 1950, window bits 15, memory level 8,
/// default strategy) whose output goes to a consumer in windows of 64 KiB. Strided input is
/// compressed without first copying the array out of its structure. Results are byte counts:
/// 0 for a refused call, negative for a failure in flight.
class KZelFieldZlib
{
public:
    struct KZelCookie;
    struct KZelImpl;

    KZelFieldZlib();
    ~KZelFieldZlib();
    KZelFieldZlib(const KZelFieldZlib&) = delete;
    KZelFieldZlib& operator=(const KZelFieldZlib&) = delete;

    /// 0 to 9; other values are ignored. Takes effect at the next start.
    void CompressionLevel(int level);
    /// At least 1,024 bytes in all.
    bool IsCompressionRecommended(const void* data, int count, int components, int stride, int elementSize) const;

    /// Null when a compression is already open or zlib cannot start.
    KZelCookie* StartCompressBuffer();
    /// Deflates count items of components elements, stride bytes apart (0: packed), without
    /// ending the stream; the bytes handed to the consumer by this call.
    int CompressBufferChunk(KZelCookie* cookie, KZelFieldZlibConsumer& consumer, const void* data, int count,
                           int components, int stride, int elementSize);
    /// Ends the stream into the consumer and closes the compression.
    int EndCompressBuffer(KZelCookie* cookie, KZelFieldZlibConsumer& consumer);
    /// Abandons the compression, writing nothing.
    void EndCompressBuffer(KZelCookie* cookie);
    /// Start, one chunk, end: the size of the whole stream, or a value below 1 on failure.
    int CompressBuffer(KZelFieldZlibConsumer& consumer, const void* data, int count, int components, int stride,
                       int elementSize);
    /// Inflates one complete stream; equals length when the stream was whole and fitted.
    int DecompressBuffer(KZelFieldZlibConsumer& consumer, const void* data, int length);

private:
    KZelImpl* GetImpl();
    KZelCookie* StartDecompressBuffer();
    int DecompressBufferChunk(KZelCookie* cookie, KZelFieldZlibConsumer& consumer, const void* data, int length,
                              bool lastChunk);
    void EndDecompressBuffer(KZelCookie* cookie);

    KZelImpl* mImpl;
};

} // namespace zelsdk_2012_0

#endif
