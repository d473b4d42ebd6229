// Array compression: zlib streams handed to consumers, from packed or strided items.

#include "fileio/kzelfieldzlib.h"

#include "core/kzelmemoryallocator.h"
#include "fileio/kchainedfile.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

// Compares KZelFieldZlib with zlib's own compress2 over repeatable data. Sample makes the input,
// Compress2 gives the reference stream, and Compressed runs the class under test into a
// StringConsumer, which gathers the output in a string. Whether data arrives packed, strided or in
// chunks, the stream has to match the reference byte for byte. The remaining tests cover the size
// threshold, the cookie of an open compression, failing inflation and output to a memory file.
class StringConsumer : public KZelFieldZlibConsumer
{
public:
    // Returns the full length to report that everything was taken; the tests compare the
    // compressor's total with the bytes gathered here.
    int Write(const void* data, int length) override
    {
        bytes.append(static_cast<const char*>(data), static_cast<size_t>(length));
        return length;
    }
    std::string bytes;
};

std::string Compress2(const std::string& raw, int level)
{
    // An upper limit at first: compress2 replaces size with the true length, and the string is
    // then cut down to it.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(raw.data()),
                        static_cast<uLong>(raw.size()), level),
              Z_OK);
    out.resize(size);
    return out;
}

// The same size gives the same bytes on every run. Byte 150, for example, is 1050 % 13 + 1 = 11.
// The pattern repeats enough to compress well but drifts every 100 bytes.
std::string Sample(size_t size)
{
    std::string raw(size, '\0');
    for (size_t i = 0; i < size; ++i)
        raw[i] = static_cast<char>((i * 7) % 13 + (i / 100));
    return raw;
}

std::string Compressed(KZelFieldZlib& zlib, const std::string& raw)
{
    StringConsumer out;
    // Passes one component of one byte per item, with stride 0 for packed data. The result is the
    // number of compressed bytes handed to the consumer.
    const int result = zlib.CompressBuffer(out, raw.data(), static_cast<int>(raw.size()), 1, 0, 1);
    EXPECT_EQ(result, static_cast<int>(out.bytes.size()));
    return out.bytes;
}

} // namespace

// The stream is zlib's own: window bits 15, memory level 8, default strategy, at the level set.
TEST(KZelFieldZlib, StreamsAreZlibsAtTheLevelSet)
{
    const std::string raw = Sample(200000);
    KZelFieldZlib fresh;
    EXPECT_EQ(Compressed(fresh, raw), Compress2(raw, 3));
    KZelFieldZlib ignored;
    // Levels outside zlib's range leave the level as it was, so the stream is still that of the
    // default, 3.
    ignored.CompressionLevel(10);
    ignored.CompressionLevel(-1);
    EXPECT_EQ(Compressed(ignored, raw), Compress2(raw, 3));
    KZelFieldZlib best;
    best.CompressionLevel(9);
    EXPECT_EQ(Compressed(best, raw), Compress2(raw, 9));
}

TEST(KZelFieldZlib, CompressionIsRecommendedFrom1024Bytes)
{
    KZelFieldZlib zlib;
    // The size is items * components * component size: 128 * 1 * 8 = 1024 is enough, 127 * 8 =
    // 1016 is not, and 86 * 3 * 4 = 1032 is. The data pointer is null, as the answer depends on
    // the sizes alone.
    EXPECT_TRUE(zlib.IsCompressionRecommended(nullptr, 128, 1, 0, 8));
    EXPECT_FALSE(zlib.IsCompressionRecommended(nullptr, 127, 1, 0, 8));
    EXPECT_TRUE(zlib.IsCompressionRecommended(nullptr, 86, 3, 0, 4));
    EXPECT_FALSE(zlib.IsCompressionRecommended(nullptr, -1, 1, 0, 8));
}

// Strided items compress to the stream of the packed items: small ones gathered, large ones
// one by one.
TEST(KZelFieldZlib, StridedItemsCompressLikePackedOnes)
{
    for (const int itemSize : {12, 2000}) {
        SCOPED_TRACE(itemSize);
        const int count = 1000;
        const int stride = itemSize + 4;
        const std::string packed = Sample(static_cast<size_t>(count) * itemSize);
        // The four bytes between items are filled with 'x', so any gap byte that slipped into the
        // stream would make it differ from the packed one.
        std::string strided(static_cast<size_t>(count) * stride, 'x');
        for (int i = 0; i < count; ++i)
            strided.replace(static_cast<size_t>(i) * stride, itemSize, packed, static_cast<size_t>(i) * itemSize,
                            itemSize);
        KZelFieldZlib zlib;
        StringConsumer out;
        // Items are given as components of 4 bytes, so the two sizes are 3 and 500 components.
        EXPECT_GT(zlib.CompressBuffer(out, strided.data(), count, itemSize / 4, stride, 4), 0);
        EXPECT_EQ(out.bytes, Compress2(packed, 3));
    }
}

TEST(KZelFieldZlib, ChunksAndOpenStreams)
{
    KZelFieldZlib zlib;
    KZelFieldZlib::KZelCookie* cookie = zlib.StartCompressBuffer();
    ASSERT_NE(cookie, nullptr);
    // One compression at a time: a second start gives null until the first is ended.
    EXPECT_EQ(zlib.StartCompressBuffer(), nullptr);
    // A decompression may run while the compression is open.
    const std::string small = Compress2("abcd", 3);
    char back[4];
    KZelFieldZlibBufferConsumer buffer(back, sizeof back);
    // The result counts the compressed bytes consumed, not the 4 bytes produced.
    EXPECT_EQ(zlib.DecompressBuffer(buffer, small.data(), static_cast<int>(small.size())),
              static_cast<int>(small.size()));
    EXPECT_EQ(std::string(back, 4), "abcd");

    const std::string raw = Sample(300000);
    StringConsumer out;
    int total = 0;
    for (size_t at = 0; at < raw.size(); at += 100000)
        total += zlib.CompressBufferChunk(cookie, out, raw.data() + at, 100000, 1, 0, 1);
    // Ending writes whatever zlib still holds back, so its count belongs in the total and the
    // stream is incomplete without it.
    total += zlib.EndCompressBuffer(cookie, out);
    EXPECT_EQ(total, static_cast<int>(out.bytes.size()));
    EXPECT_EQ(out.bytes, Compress2(raw, 3));
    EXPECT_EQ(zlib.EndCompressBuffer(cookie, out), 0); // closed already

    KZelFieldZlib other;
    KZelFieldZlib::KZelCookie* foreign = other.StartCompressBuffer();
    // A cookie is accepted only by the object that issued it; another object writes nothing and
    // returns 0.
    EXPECT_EQ(zlib.CompressBufferChunk(foreign, out, raw.data(), 10, 1, 0, 1), 0);
    cookie = zlib.StartCompressBuffer();
    ASSERT_NE(cookie, nullptr);
    // Ending without a consumer discards the stream but frees the slot for the next start.
    zlib.EndCompressBuffer(cookie); // abandoned: a new one may start
    EXPECT_NE(zlib.StartCompressBuffer(), nullptr);
}

TEST(KZelFieldZlib, InflationFailures)
{
    const std::string raw = Sample(100000);
    const std::string stream = Compress2(raw, 3);
    std::string out(raw.size(), '\0');
    struct Case
    {
        const char* label;
        std::string input;
        // The room for output. The first case leaves it one byte short with a valid stream; the
        // others have enough room and a damaged or foreign input.
        int capacity;
    } cases[] = {{"one byte too small", stream, static_cast<int>(raw.size()) - 1},
                 {"the first half of a stream", stream.substr(0, stream.size() / 2), static_cast<int>(raw.size())},
                 {"a wrong checksum", stream.substr(0, stream.size() - 1) + "\x5A", static_cast<int>(raw.size())},
                 {"not a zlib stream", "this is no stream at all", static_cast<int>(raw.size())}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        KZelFieldZlib zlib;
        KZelFieldZlibBufferConsumer consumer(&out[0], c.capacity);
        EXPECT_LT(zlib.DecompressBuffer(consumer, c.input.data(), static_cast<int>(c.input.size())), 0);
    }
    KZelFieldZlib zlib;
    KZelFieldZlibBufferConsumer consumer(&out[0], static_cast<int>(out.size()));
    // No input gives 0 and not an error, and the same object can then inflate a whole stream.
    EXPECT_EQ(zlib.DecompressBuffer(consumer, stream.data(), 0), 0);
    EXPECT_EQ(zlib.DecompressBuffer(consumer, stream.data(), static_cast<int>(stream.size())),
              static_cast<int>(stream.size()));
    EXPECT_EQ(out, raw);
}

TEST(KZelFieldZlib, FileConsumerWritesToTheLayer)
{
    KChainedFile file;
    ASSERT_TRUE(file.Open(nullptr, 0, true));
    const std::string raw = Sample(5000);
    KZelFieldZlib zlib;
    KZelFieldZlibFileConsumer consumer(&file);
    const int size = zlib.CompressBuffer(consumer, raw.data(), 5000, 1, 0, 1);
    uint32_t length = 0;
    // Fetched while the file is still open. The block outlives Close and belongs to the caller,
    // who releases it with ZelSdkFree.
    const void* block = file.GetMemoryFileInfo(length);
    ASSERT_EQ(static_cast<int>(length), size);
    EXPECT_EQ(std::string(static_cast<const char*>(block), length), Compress2(raw, 3));
    file.Close();
    ZelSdkFree(const_cast<void*>(block));
}
