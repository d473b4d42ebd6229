/*
 * Checks that a cached file behaves like a plain one: the same bytes read, the same position
 * reported and the same content on disk after Close. Two tests drive KCachedFile and an in-memory
 * Model through the same random steps and compare them after each one. The remaining tests look at
 * the cache itself, through the size of the file on disk and through bytes changed behind its
 * back. A cache size has to be set before Open, which fixes it.
 */
#include "core/kfile.h"

#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::ReadBytes;
using zeltest::ScratchFolder;
using zeltest::WriteBytes;

namespace {

std::string RandomBytes(std::mt19937& random, size_t count)
{
    // The standard does not allow char as the type of uniform_int_distribution, so ints are drawn
    // and then narrowed.
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = static_cast<char>(byte(random));
    return bytes;
}

// The file as it should be, with the position the cached file should report.
struct Model
{
    std::string data;
    size_t position = 0;

    // Overwrites from the current position and grows the data when the write passes its end: with
    // 10 bytes and position 8, writing 5 gives 13 bytes and position 13.
    void Write(const std::string& bytes)
    {
        if (data.size() < position + bytes.size())
            data.resize(position + bytes.size());
        data.replace(position, bytes.size(), bytes);
        position += bytes.size();
    }
    // Near the end substr returns fewer bytes and the position moves by that smaller number, like
    // a short file read. The position must not exceed the data size, or substr throws; the tests
    // keep to that when they choose positions.
    std::string Read(size_t count)
    {
        const std::string bytes = data.substr(position, count);
        position += bytes.size();
        return bytes;
    }
};

// Byte strings compared without printing megabytes of them.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                         << ", first difference at " << at;
}

std::string ReadFrom(KFile& file, size_t count)
{
    std::string bytes(count, '\0');
    // The string shrinks to the number of bytes that Read reports, so a short read shows up as a
    // size difference in SameBytes.
    bytes.resize(file.Read(&bytes[0], count));
    return bytes;
}

} // namespace

TEST(KCachedFileTest, WriteCacheMatchesAModelAcrossSeeksAndReads)
{
    ScratchFolder folder;
    const std::string path = folder / "written.bin";
    std::mt19937 random(1234);
    KCachedFile file;
    file.SetCacheSize(1); // 1 KB: many cache boundaries with small data
    ASSERT_TRUE(file.Open(path.c_str(), "w+b"));
    Model model;
    std::uniform_int_distribution<int> operation(0, 9);
    // Sizes of up to 3000 bytes span several 1 KB caches in one call, while small ones stay inside
    // one.
    std::uniform_int_distribution<size_t> size(1, 3000);
    for (int step = 0; step < 600; ++step) {
        const int op = operation(random);
        if (op < 5) {
            const std::string bytes = RandomBytes(random, size(random));
            ASSERT_EQ(file.Write(bytes.data(), bytes.size()), bytes.size());
            model.Write(bytes);
        } else if (op < 7) { // back into what the cache may still hold
            // Steps back are below 1200 bytes, so they land both inside the last 1024 bytes and
            // just before them. The minimum keeps the position from going below 0.
            const size_t back = std::min(model.position, size(random) % 1200);
            model.position -= back;
            // The count is converted to long before it is negated, because negating the unsigned
            // value would wrap to a huge number.
            file.Seek(kSeekCurrent, -static_cast<long>(back));
        } else if (op < 8) {
            model.position = std::uniform_int_distribution<size_t>(0, model.data.size())(random);
            file.SetPosition(static_cast<long>(model.position));
        } else {
            const size_t count = size(random);
            ASSERT_TRUE(SameBytes(ReadFrom(file, count), model.Read(count))) << "step " << step;
        }
        ASSERT_EQ(file.GetPosition(), static_cast<long>(model.position)) << "step " << step;
    }
    file.Seek(kSeekEnd, 0);
    EXPECT_EQ(file.GetPosition(), static_cast<long>(model.data.size()));
    // The file must be closed before it is compared on disk, since the last bytes written may
    // still be in the cache.
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(SameBytes(ReadBytes(path), model.data));
}

TEST(KCachedFileTest, ReadCacheMatchesAModelAcrossSeeksAndWrites)
{
    ScratchFolder folder;
    const std::string path = folder / "read.bin";
    std::mt19937 random(99);
    Model model;
    // The data is much larger than the 4 KB cache, and reads of up to 6000 bytes can exceed a
    // whole cache, so both cached reads and reads longer than the cache occur.
    model.data = RandomBytes(random, 50000);
    WriteBytes(path, model.data);
    KCachedFile file;
    file.SetCacheSize(4);
    ASSERT_TRUE(file.Open(path.c_str(), "r+b"));
    std::uniform_int_distribution<int> operation(0, 11);
    std::uniform_int_distribution<size_t> size(1, 6000);
    for (int step = 0; step < 800; ++step) {
        const int op = operation(random);
        if (op < 5) {
            const size_t count = size(random);
            ASSERT_TRUE(SameBytes(ReadFrom(file, count), model.Read(count))) << "step " << step;
        } else if (op < 7) {
            const size_t back = std::min(model.position, size(random) % 4096);
            model.position -= back;
            file.Seek(kSeekCurrent, -static_cast<long>(back));
        } else if (op < 8) {
            model.position = std::uniform_int_distribution<size_t>(0, model.data.size())(random);
            file.SetPosition(static_cast<long>(model.position));
        } else if (op < 9) {
            const size_t back = std::uniform_int_distribution<size_t>(0, model.data.size())(random);
            model.position = model.data.size() - back;
            file.Seek(kSeekEnd, -static_cast<long>(back));
        } else if (op < 10) {
            unsigned int value = 0;
            const std::string bytes = model.Read(4);
            unsigned int expected = 0;
            // With fewer than four bytes left, ReadUInt32 is expected to give 0. At position 49998
            // of 50000 the model reads two bytes and expected stays 0. A complete value is taken
            // in the byte order of the machine.
            if (bytes.size() == 4)
                std::memcpy(&expected, bytes.data(), 4);
            ASSERT_EQ(file.ReadUInt32(&value), expected) << "step " << step;
            // Both positions are put back to where they were before the number was read, so the
            // model does not have to know how far a short read moved the file.
            model.position -= bytes.size();
            file.SetPosition(static_cast<long>(model.position)); // a short read may have moved
        } else {
            const std::string bytes = RandomBytes(random, size(random) % 300 + 1);
            ASSERT_EQ(file.Write(bytes.data(), bytes.size()), bytes.size());
            model.Write(bytes);
        }
        ASSERT_EQ(file.GetPosition(), static_cast<long>(model.position)) << "step " << step;
    }
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(SameBytes(ReadBytes(path), model.data));
}

TEST(KCachedFileTest, CacheSizeIsFixedAtOpen)
{
    ScratchFolder folder;
    const std::string path = folder / "any";
    WriteBytes(path, "x");
    struct Case
    {
        uint64_t requested;
        uint64_t atOpen;
    };
    // A new file reports 8. Requesting 0 gives that default again, requests of 1 and 32 are kept
    // as they are, and the requests of 33 and above all report 32768 after Open.
    const Case cases[] = {{0, 8}, {1, 1}, {32, 32}, {33, 32768}, {1024, 32768}, {UINT64_MAX, 32768}};
    for (const Case& c : cases) {
        KCachedFile file;
        EXPECT_EQ(file.GetCacheSize(), 8u);
        file.SetCacheSize(c.requested);
        ASSERT_TRUE(file.Open(path.c_str(), "rb"));
        EXPECT_EQ(file.GetCacheSize(), c.atOpen) << c.requested;
    }
}

// Ten bytes are requested, but the default cache takes in the first 8 KB. The next 100 bytes must
// therefore still be the old ones after the file has been overwritten with z.
TEST(KCachedFileTest, SmallReadFillsTheCacheOnce)
{
    ScratchFolder folder;
    const std::string path = folder / "big.bin";
    std::mt19937 random(7);
    const std::string data = RandomBytes(random, 20000);
    WriteBytes(path, data);
    KCachedFile file;
    ASSERT_TRUE(file.Open(path.c_str(), "rb"));
    EXPECT_TRUE(SameBytes(ReadFrom(file, 10), data.substr(0, 10)));
    EXPECT_EQ(file.GetPosition(), 10);
    // The rest of the first 8 KB now comes from the cache, even after the disk changed.
    WriteBytes(path, std::string(20000, 'z'));
    EXPECT_TRUE(SameBytes(ReadFrom(file, 100), data.substr(10, 100)));
    char line[4];
    EXPECT_NE(file.ReadString(line, sizeof line, false), nullptr) << "a line read leaves the cache";
    // Only the position is checked, not the characters: 10 + 100 bytes were consumed before, and
    // the line adds its own length.
    EXPECT_EQ(file.GetPosition(), 110 + static_cast<long>(std::strlen(line)));
}

TEST(KCachedFileTest, WritesReachTheDiskInWholeCaches)
{
    ScratchFolder folder;
    const std::string path = folder / "blocks.bin";
    KCachedFile file;
    ASSERT_TRUE(file.Open(path.c_str(), "wb"));
    Model model;
    const std::string hundred(100, 'h');
    // 81 writes of 100 bytes stay below the 8192 bytes of the default cache, so the disk size is
    // still 0. The next write reaches 8200: one full cache goes out and 8 bytes stay behind.
    for (int i = 0; i < 81; ++i) { // 8100 bytes: all still cached
        file.Write(hundred.data(), hundred.size());
        model.Write(hundred);
    }
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    file.Write(hundred.data(), hundred.size()); // crosses 8192
    model.Write(hundred);
    EXPECT_EQ(std::filesystem::file_size(path), 8192u);
    // Back into the still-cached tail: the disk does not change.
    file.SetPosition(8195);
    model.position = 8195;
    file.Write("XY", 2);
    model.Write("XY");
    EXPECT_EQ(std::filesystem::file_size(path), 8192u);
    EXPECT_EQ(file.GetPosition(), 8197);
    // Close has to write out the 8-byte tail, because the comparison below reads the file from
    // disk while the KCachedFile object still exists.
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(file.IsOpened()) << "the file stays open until destruction";
    EXPECT_TRUE(SameBytes(ReadBytes(path), model.data));
}
