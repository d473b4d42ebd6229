/*
 * Holds the PC2 reader and writer to the exact bytes of the format and to refusing what does not
 * fit it. The tests either write a file with Open, WriteHeader and WriteSample or build its bytes
 * with Pc2Bytes, then compare bytes or read samples back with ReadSample. The header goes first,
 * because its point and sample counts fix how long a sample is and how many are accepted. Each
 * test works in its own ScratchFolder.
 */
#include "../support/pc2checks.h"
#include "../support/scratchfolder.h"

#include "cache/vqpointcache2io.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

using namespace zelsdk_2012_0;
using zeltest::Pc2Bytes;
using zeltest::Pc2Samples;
using zeltest::ReadBytes;
using zeltest::ScratchFolder;
using zeltest::WriteBytes;

namespace {

TEST(vqPointCache2IO, HeaderIsThe32BytesOfTheFormat)
{
    ScratchFolder folder;
    const std::string path = folder / "a.pc2";
    vqPointCache2IO file;
    ASSERT_TRUE(file.Open(path.c_str(), true));
    ASSERT_TRUE(file.WriteHeader(100, 5, 10.0f, 1.0f));
    ASSERT_TRUE(file.Close());
    // The strings carry explicit lengths because they contain zero bytes, which would end a plain
    // literal. Fields are little-endian: 100 is 64 00 00 00 and 10.0f (0x41200000) is 00 00 20 41.
    // Twelve signature bytes and five 4-byte fields make 32, and with no sample written the file
    // ends there.
    const std::string expected = std::string("POINTCACHE2\0", 12) + std::string("\x01\0\0\0", 4) +
                                 std::string("\x64\0\0\0", 4) + std::string("\0\0\x20\x41", 4) +
                                 std::string("\0\0\x80\x3f", 4) + std::string("\x05\0\0\0", 4);
    EXPECT_EQ(ReadBytes(path), expected);
    EXPECT_EQ(vqPointCache2IO::GetHeaderSize(), 32);
}

TEST(vqPointCache2IO, RefusesHeadersThatFailACheck)
{
    ScratchFolder folder;
    const std::vector<float> values = Pc2Samples(2, 1);
    std::string nonZero = Pc2Bytes(1, 2, 0.0f, 1.0f, 1, values);
    // Byte 11 is the zero that ends the 12-byte signature, so this input differs from the good one
    // in that byte alone.
    nonZero[11] = 'X';
    const struct
    {
        const char* mWhat;
        std::string mBytes;
        bool mOpens;
    } cases[] = {
        {"good", Pc2Bytes(1, 2, 0.0f, 1.0f, 1, values), true},
        {"negative start", Pc2Bytes(1, 2, -5.0f, 1.0f, 1, values), true},
        {"byte 11 not zero", nonZero, false},
        {"version 2", Pc2Bytes(2, 2, 0.0f, 1.0f, 1, values), false},
        {"no points", Pc2Bytes(1, 0, 0.0f, 1.0f, 1, values), false},
        {"rate 0", Pc2Bytes(1, 2, 0.0f, 0.0f, 1, values), false},
        {"rate -1", Pc2Bytes(1, 2, 0.0f, -1.0f, 1, values), false},
        {"no samples", Pc2Bytes(1, 2, 0.0f, 1.0f, 0, values), false},
        {"cut header", Pc2Bytes(1, 2, 0.0f, 1.0f, 1).substr(0, 30), false},
        // 2^30 points in a 40-byte file: refused before any buffer is sized by it.
        {"2^30 points in 40 bytes", Pc2Bytes(1, 1 << 30, 0.0f, 1.0f, 1, {1.0f, 2.0f}), false},
    };
    for (const auto& c : cases) {
        WriteBytes(folder / "h.pc2", c.mBytes);
        vqPointCache2IO file;
        EXPECT_EQ(file.Open((folder / "h.pc2").c_str(), false), c.mOpens) << c.mWhat;
    }
}

TEST(vqPointCache2IO, SamplesAreWrittenInOrderAndReadAnywhere)
{
    ScratchFolder folder;
    const std::string path = folder / "s.pc2";
    const std::vector<float> values = Pc2Samples(4, 3);
    {
        vqPointCache2IO file;
        ASSERT_TRUE(file.Open(path.c_str(), true));
        ASSERT_TRUE(file.WriteHeader(4, 3, 0.0f, 1.0f));
        // Four points of three floats make 12 floats a sample, so this is sample 1's own data and
        // only the order is wrong. The refusal must not keep sample 0 from being accepted next.
        EXPECT_FALSE(file.WriteSample(1, values.data() + 12)) << "sample 1 before sample 0";
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(file.WriteSample(i, values.data() + i * 12));
        EXPECT_FALSE(file.WriteSample(3, values.data())) << "a sample past the count";
    }
    // The writer went out of scope without a Close call, yet the file must be whole here and show
    // no trace of the two refused writes.
    EXPECT_EQ(ReadBytes(path), Pc2Bytes(1, 4, 0.0f, 1.0f, 3, values));

    vqPointCache2IO file;
    ASSERT_TRUE(file.Open(path.c_str(), false));
    std::vector<float> sample(12);
    // The count goes both ways: the caller passes the points it expects, and on a mismatch the
    // read fails and stores the file's count here.
    int points = 4;
    ASSERT_TRUE(file.ReadSample(2, sample.data(), &points));
    EXPECT_EQ(sample, std::vector<float>(values.begin() + 24, values.end()));
    EXPECT_FALSE(file.ReadSample(3, sample.data(), &points));
    points = 7;
    EXPECT_FALSE(file.ReadSample(0, sample.data(), &points));
    EXPECT_EQ(points, 4) << "a wrong count learns the file's";
}

TEST(vqPointCache2IO, AFileStoppedEarlyFailsOnTheMissingSample)
{
    ScratchFolder folder;
    const std::vector<float> values = Pc2Samples(2, 2);
    // The header promises five samples but the data holds two. Open accepts that, so the shortfall
    // shows only when sample 2 is asked for.
    WriteBytes(folder / "short.pc2", Pc2Bytes(1, 2, 0.0f, 1.0f, 5, values));
    vqPointCache2IO file;
    ASSERT_TRUE(file.Open((folder / "short.pc2").c_str(), false));
    std::vector<float> sample(6);
    int points = 2;
    EXPECT_TRUE(file.ReadSample(1, sample.data(), &points));
    EXPECT_FALSE(file.ReadSample(2, sample.data(), &points));
}

TEST(vqPointCache2IO, AFailedWriteLeavesTheOldFile)
{
    ScratchFolder folder;
    const std::string path = folder / "old.pc2";
    WriteBytes(path, "old content");
    vqPointCache2IO file;
    ASSERT_TRUE(file.Open(path.c_str(), true));
    ASSERT_TRUE(file.WriteHeader(1, 1, 0.0f, 1.0f));
    EXPECT_EQ(ReadBytes(path), "old content") << "nothing replaced before the file is whole";
    file.Discard();
    EXPECT_EQ(ReadBytes(path), "old content");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1) << "no temporary file left";
}

TEST(vqPointCache2IO, SamplesPast2GiBAreReadAt64BitOffsets)
{
    ScratchFolder folder;
    const std::string path = folder / "sparse.pc2";
    // 1000 points a sample (12,000 bytes), 200,000 samples: the last lies beyond 2 GiB.
    const int points = 1000, samples = 200000;
    WriteBytes(path, Pc2Bytes(1, points, 0.0f, 1.0f, samples));
    // The cast precedes the multiplication because 199,999 * 1000 * 12 = 2,399,988,000 does not
    // fit a 32-bit int. With the header, the last sample starts at byte 2,399,988,032, above 2^31
    // = 2,147,483,648.
    const uint64_t last = 32 + static_cast<uint64_t>(samples - 1) * points * 12;
    std::vector<float> tail(static_cast<size_t>(points) * 3, 0.0f);
    tail[0] = 42.0f;
    tail.back() = -7.0f;
    {
        // Mode r+b keeps the header already written; w would empty the file.
        std::FILE* stream = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(stream, nullptr);
        ASSERT_EQ(fseeko(stream, static_cast<off_t>(last), SEEK_SET), 0);
        ASSERT_EQ(std::fwrite(tail.data(), sizeof(float), tail.size(), stream), tail.size());
        std::fclose(stream);
    }
    ASSERT_GT(last, 1ull << 31);
    vqPointCache2IO file;
    ASSERT_TRUE(file.Open(path.c_str(), false));
    // Filled with ones so that the zeros expected below can only come from the read.
    std::vector<float> sample(tail.size(), 1.0f);
    int count = points;
    ASSERT_TRUE(file.ReadSample(samples - 1, sample.data(), &count));
    EXPECT_EQ(sample, tail);
    ASSERT_TRUE(file.ReadSample(samples / 2, sample.data(), &count));
    EXPECT_EQ(sample[0], 0.0f) << "a hole reads as zeros";
}

TEST(vqPointCache2IO, NamesAreOpenedAsTheFilesTheySay)
{
    ScratchFolder folder;
    // A fifo is refused without waiting for a writer.
    const std::string fifo = folder / "fifo.pc2";
    // Nobody opens the other end, so a blocking open for reading would hang the test instead of
    // failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    vqPointCache2IO file;
    EXPECT_FALSE(file.Open(fifo.c_str(), false));
    EXPECT_FALSE(file.Open(folder.Path().c_str(), false));
    EXPECT_FALSE(file.Open("", false));
}

} // namespace
