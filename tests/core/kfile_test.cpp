/*
 * Tests the file classes over a plain stream, a block of memory and a cache, and the helpers
 * around them. For the reads that must agree, AnyFile puts the same bytes behind each of the three
 * kinds, and ReadAll pulls them out piece by piece through the common KFile interface. The other
 * tests fix what differs or fails: open modes, closed files, full devices, and the growth,
 * clamping and ownership of memory files. Tests that need files on disk create a ScratchFolder and
 * build their paths from it.
 */
#include "core/kfile.h"
#include "core/kzelmemoryallocator.h"

#include "support/filereaders.h"
#include "support/regressions.h"
#include "support/scopedallocationhooks.h"
#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::ReadBytes;
using zeltest::ScratchFolder;
using zeltest::WriteBytes;

namespace {

enum class Kind { Plain, Memory, Cached };

const char* KindName(Kind kind)
{
    return kind == Kind::Plain ? "plain" : kind == Kind::Memory ? "memory" : "cached";
}

// One file of each kind over the same bytes.
class AnyFile
{
public:
    AnyFile(Kind kind, const std::string& contents, const ScratchFolder& folder) : mContents(contents)
    {
        if (kind == Kind::Memory) {
            auto memory = std::make_unique<KMemoryFile>();
            // The file works directly on mContents, and false forbids it to grow or replace that
            // block. The string must therefore stay in place while the file is in use.
            EXPECT_TRUE(memory->Open(mContents.data(), mContents.size(), false));
            mFile = std::move(memory);
            return;
        }
        const std::string path = folder / "lines.txt";
        WriteBytes(path, contents);
        mFile = kind == Kind::Plain ? std::make_unique<KFile>() : std::make_unique<KCachedFile>();
        EXPECT_TRUE(mFile->Open(path.c_str(), "rb"));
    }

    KFile& operator*() { return *mFile; }

private:
    // Declared before mFile so that it is destroyed after it, as a memory file points into these
    // bytes.
    std::string mContents;
    std::unique_ptr<KFile> mFile;
};

// Reads everything with one buffer size and checks that nothing lands past the buffer.
std::vector<std::string> ReadAll(KFile& file, int size, bool word)
{
    std::vector<std::string> pieces;
    // A line read with room for just the terminator returns the buffer and not null, so without a
    // bound such a loop might never end.
    for (int guard = 0; guard < 100; ++guard) {
        // Eight marker bytes follow the size told to ReadString, so an overrun of up to eight
        // bytes shows without touching memory outside the vector.
        std::vector<char> buffer(static_cast<size_t>(size) + 8, '#');
        const char* piece = file.ReadString(buffer.data(), size, word);
        for (size_t i = static_cast<size_t>(size); i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], '#') << "written past the buffer";
        if (!piece)
            break;
        EXPECT_EQ(piece, buffer.data());
        pieces.emplace_back(piece);
    }
    return pieces;
}

struct TextCase
{
    const char* contents;
    int size;
    bool word;
    std::vector<std::string> expected;
};

} // namespace

TEST(KFileTest, LinesAndWordsAreTheSameForEveryKindOfFile)
{
    // A carriage return ends a line by itself and takes a line feed right behind it along, so
    // \r\r\n\n is read as \r, \r\n and \n. Word reads drop the white space, and text of white
    // space alone gives no word.
    const TextCase cases[] = {
        {"a\r\nb", 100, false, {"a\r\n", "b"}},
        {"a\rb", 100, false, {"a\r", "b"}},
        {"a\nb\n", 100, false, {"a\n", "b\n"}},
        {"a\r\n", 3, false, {"a\r", "\n"}},          // the line feed waits for the next call
        {"abcde\n", 3, false, {"ab", "cd", "e\n"}},
        {"\r\r\n\n", 100, false, {"\r", "\r\n", "\n"}},
        {"", 100, false, {}},
        {"abc", 1, false, {}},                        // only room for the terminator: nothing read
        {"  one two\r\nthree\n", 100, true, {"one", "two", "three"}},
        {"abcdefg hi", 4, true, {"abc", "def", "g", "hi"}},
        {" \t\r\n", 100, true, {}},
        {"word", 1, true, {}},
    };
    for (Kind kind : {Kind::Plain, Kind::Memory, Kind::Cached}) {
        for (const TextCase& c : cases) {
            ScratchFolder folder;
            AnyFile file(kind, c.contents, folder);
            // This case skips ReadAll: a size 1 line read answers the buffer with an empty text,
            // while a size 1 word read answers null and can go through the loop.
            if (c.size == 1 && !c.word) {
                char buffer[1] = {'#'};
                EXPECT_EQ((*file).ReadString(buffer, 1, false), buffer) << KindName(kind);
                EXPECT_EQ(buffer[0], '\0');
                continue;
            }
            EXPECT_EQ(ReadAll(*file, c.size, c.word), c.expected)
                << KindName(kind) << " reading \"" << c.contents << "\" size " << c.size;
        }
    }
}

TEST(KFileTest, FgetsRefusesEmptyBuffers)
{
    ScratchFolder folder;
    WriteBytes(folder / "x", "abc");
    std::FILE* stream = nullptr;
    ASSERT_TRUE(WideCharFileOpen(stream, (folder / "x").c_str(), "rb"));
    char buffer[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(KFgets(buffer, 0, stream), nullptr);
    EXPECT_EQ(KFgets(buffer, -5, stream), nullptr);
    EXPECT_EQ(buffer[0], '#');
    // The refused calls read nothing, so the stream still stands at its start; 4 leaves room for
    // three characters and the terminator.
    EXPECT_STREQ(KFgets(buffer, 4, stream), "abc");
    std::fclose(stream);
}

TEST(KFileTest, OpenModesBehaveAsTheirModeTexts)
{
    ScratchFolder folder;
    const std::string path = folder / "modes.bin";
    KFile file;
    ASSERT_TRUE(file.Open(path.c_str(), kWrite, false));
    EXPECT_EQ(file.Write("hello", 5), 5u);
    EXPECT_TRUE(file.Close());

    ASSERT_TRUE(file.Open(path.c_str(), kAppend, true));
    EXPECT_EQ(file.GetFileMode(), kAppend);
    file.Write("!", 1);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadBytes(path), "hello!");

    ASSERT_TRUE(file.Open(path.c_str(), kRead, false));
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 6u);
    EXPECT_EQ(file.Write("x", 1), 0u) << "read-only stream";
    EXPECT_NE(file.GetError(), 0);
    file.ClearError();
    EXPECT_EQ(file.GetError(), 0);
    EXPECT_TRUE(file.Close());

    ASSERT_TRUE(file.Open(path.c_str(), kReadWrite, false)); // "w+b" truncates
    EXPECT_EQ(file.GetFileMode(), kReadWrite);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadBytes(path), "");

    // 4 is outside the modes KFile accepts. It must be refused before the file system is touched,
    // which the absence of the file shows.
    const std::string other = folder / "never";
    EXPECT_FALSE(file.Open(other.c_str(), static_cast<kFileMode>(4), false));
    EXPECT_FALSE(std::filesystem::exists(other));
}

TEST(KFileTest, ClosedOrFailedFilesAnswerNothing)
{
    ScratchFolder folder;
    KFile file;
    const std::string missing = folder / "missing";
    EXPECT_FALSE(file.Open(missing.c_str(), "rb"));
    EXPECT_EQ(file.GetFullFileName(), missing.c_str()) << "the name is kept after a failed open";
    EXPECT_FALSE(file.IsOpened());
    char buffer[4];
    int value = 7;
    EXPECT_EQ(file.Read(buffer, 4), 0u);
    EXPECT_EQ(file.Write("ab", 2), 0u);
    EXPECT_EQ(file.ReadString(buffer, 4, false), nullptr);
    // ReadInt32 answers 0 for a failed read, which a stored zero would give too; the untouched
    // variable is the way to tell them apart.
    EXPECT_EQ(file.ReadInt32(&value), 0);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(file.GetPosition(), 0);
    EXPECT_EQ(file.Truncate(0), -1);
    // A closed file does not report its end, so a loop that waits for EndOfFile alone would not
    // stop here.
    EXPECT_FALSE(file.EndOfFile());
    EXPECT_TRUE(file.Close());
}

TEST(KFileTest, BadNamesFailCleanlyAndOddBytesAreExactNames)
{
    ScratchFolder folder;
    KFile file;
    const std::string longName = folder / std::string(5000, 'n');
    EXPECT_FALSE(file.Open(longName.c_str(), "wb"));
    EXPECT_FALSE(file.Open(nullptr, "rb"));
    EXPECT_FALSE(file.Open("", "rb"));

    // The bytes 0xff and 0xfe never occur in UTF-8. The open must pass them on unchanged, or
    // ReadBytes, given the same name, would not find the file.
    const std::string notUtf8 = folder / "\xff\xfe-name";
    ASSERT_TRUE(file.Open(notUtf8.c_str(), "wb"));
    file.Write("z", 1);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadBytes(notUtf8), "z");
}

TEST(KFileTest, IntegersSwapAndShortReadsLeaveTheVariable)
{
    const unsigned char bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05};
    for (Kind kind : {Kind::Plain, Kind::Memory, Kind::Cached}) {
        ScratchFolder folder;
        AnyFile any(kind, std::string(reinterpret_cast<const char*>(bytes), sizeof bytes), folder);
        KFile& file = *any;
        unsigned short half = 0;
        // The bytes 01 02 read as 0x0201 on a little-endian machine; with the swap they give
        // 0x0102. Three of the five bytes are then left, one too few for the 32-bit read.
        EXPECT_EQ(file.ReadUInt16(&half, true), 0x0102) << KindName(kind);
        int whole = 0;
        EXPECT_EQ(file.ReadInt32(&whole, false), kind == Kind::Memory ? 0 : whole) << KindName(kind);
        // Only 3 bytes remain: the variable keeps its value.
        EXPECT_EQ(whole, 0) << KindName(kind);
    }
}

// Inputs that once failed the line reader fuzz target: each script of reads gives the same
// through a plain, a cached and a memory file, and KFgets reads the lines a file reads.
TEST(KFileTest, FuzzRegressionsReadTheSameThroughEveryFile)
{
    const std::vector<zeltest::RegressionInput> inputs = zeltest::RegressionInputs("core", "linereader");
    ASSERT_FALSE(inputs.empty());
    ScratchFolder folder;
    const std::string path = folder / "lines.txt";
    for (const zeltest::RegressionInput& input : inputs) {
        const zeltest::ReadScript script(input.mBytes);
        zeltest::WriteBytes(path, script.mContent);
        EXPECT_EQ(zeltest::ReadersDisagree(script, path), "") << input.mName;
    }
}

TEST(KFileTest, SeekFromEveryOriginAndTruncate)
{
    ScratchFolder folder;
    const std::string path = folder / "seek.bin";
    WriteBytes(path, "0123456789");
    KFile file;
    ASSERT_TRUE(file.Open(path.c_str(), "r+b"));
    file.Seek(kSeekEnd, -3);
    EXPECT_EQ(file.GetPosition(), 7);
    file.Seek(kSeekCurrent, -2);
    EXPECT_EQ(file.GetPosition(), 5);
    file.SetPosition(-4);
    EXPECT_EQ(file.GetPosition(), 5) << "a position before the start is refused";
    file.Seek(static_cast<kSeekPos>(9), 2);
    EXPECT_EQ(file.GetPosition(), 2) << "an unknown origin counts from the start";
    // The position is 2 here, yet the cut falls at byte 4: Truncate takes a length and does not
    // use the position.
    EXPECT_EQ(file.Truncate(4), 0);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadBytes(path), "0123");
}

TEST(KFileTest, RemoveAndRenameAnswerTheLibraryResult)
{
    ScratchFolder folder;
    WriteBytes(folder / "a", "x");
    EXPECT_EQ(KFile::Rename((folder / "a").c_str(), (folder / "b").c_str()), 0);
    EXPECT_EQ(KFile::Rename((folder / "a").c_str(), (folder / "c").c_str()), -1);
    EXPECT_EQ(KFile::Remove((folder / "b").c_str()), 0);
    EXPECT_EQ(KFile::Remove((folder / "b").c_str()), -1);
    std::filesystem::create_directory(folder / "dir");
    EXPECT_EQ(KFile::Remove((folder / "dir").c_str()), -1) << "folders are not files";
}

TEST(KFileTest, WritesToAFullDeviceFail)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // On Linux /dev/full refuses written data with a no-space error. 100000 bytes are more than
    // the stream or the cache holds back, so the failure shows in Write itself; three bytes fail
    // only when Close flushes them.
    std::vector<char> block(100000, 'x');
    KFile plain;
    ASSERT_TRUE(plain.Open("/dev/full", "wb"));
    EXPECT_LT(plain.Write(block.data(), block.size()), block.size());
    EXPECT_NE(plain.GetError(), 0);
    EXPECT_FALSE(plain.Close());

    KFile buffered; // small writes sit in the stream's buffer until the close
    ASSERT_TRUE(buffered.Open("/dev/full", "wb"));
    buffered.Write("abc", 3);
    EXPECT_FALSE(buffered.Close());

    KCachedFile small;
    ASSERT_TRUE(small.Open("/dev/full", "wb"));
    EXPECT_EQ(small.Write("abc", 3), 3u) << "still in the cache";
    EXPECT_FALSE(small.Close());

    KCachedFile large;
    ASSERT_TRUE(large.Open("/dev/full", "wb"));
    EXPECT_LT(large.Write(block.data(), block.size()), block.size());
    EXPECT_FALSE(large.Close());
}

TEST(KMemoryFileTest, GrowsByTheLargerOfCapacityAndMissingBytes)
{
    KMemoryFile file;
    EXPECT_FALSE(file.Open(nullptr, 10, true));
    EXPECT_FALSE(file.Open(nullptr, 0, false));
    ASSERT_TRUE(file.Open(nullptr, 0, true));
    EXPECT_TRUE(file.IsOpened());

    struct Step
    {
        size_t bytes;
        uint64_t capacity;
        uint64_t length;
    };
    // Growth adds the larger of the present capacity and the missing bytes plus one. From 0, 10
    // bytes give 11; at 11, 16 bytes need 6 more, but the capacity of 11 is larger and gives 22;
    // at 22, 46 bytes need 25 more, which beats 22 and gives 47.
    const Step steps[] = {{10, 11, 10}, {1, 11, 11}, {5, 22, 16}, {30, 47, 46}};
    std::string model;
    for (const Step& step : steps) {
        const std::string data(step.bytes, static_cast<char>('a' + model.size() % 26));
        EXPECT_EQ(file.Write(data.data(), data.size()), step.bytes);
        model += data;
        EXPECT_EQ(file.GetCapacity(), step.capacity);
        uint32_t length = 0;
        void* buffer = file.GetMemoryFileInfo(length);
        EXPECT_EQ(length, step.length);
        EXPECT_EQ(std::string(static_cast<char*>(buffer), length), model);
    }
    uint32_t length = 0;
    // The block a growable file made is released by the caller with ZelSdkFree.
    ZelSdkFree(file.GetMemoryFileInfo(length));
}

TEST(KMemoryFileTest, GrowthThatCannotAllocateWritesWhatFits)
{
    char* block = static_cast<char*>(ZelSdkMalloc(4));
    ASSERT_NE(block, nullptr);
    KMemoryFile file;
    ASSERT_TRUE(file.Open(block, 4, true));
    {
        // Allocations fail while this object lives. The inner block ends it before the checks
        // below, and the write fills the 4 bytes already there.
        zeltest::ScopedAllocationHooks noMemory(0);
        EXPECT_EQ(file.Write("abcdef", 6), 4u);
    }
    uint32_t length = 0;
    void* buffer = file.GetMemoryFileInfo(length);
    EXPECT_EQ(buffer, block) << "the old block stays the file's";
    EXPECT_EQ(std::string(static_cast<char*>(buffer), length), "abcd");
    ZelSdkFree(buffer);
}

TEST(KMemoryFileTest, FixedBufferShortensWrites)
{
    char buffer[8] = {};
    KMemoryFile file;
    ASSERT_TRUE(file.Open(buffer, sizeof buffer, false));
    // Five of eight bytes are skipped, so three of the six fit. Once the buffer is full, a write
    // answers 0 and Format leaves the position at 8.
    file.Seek(kSeekBegin, 5);
    EXPECT_EQ(file.Write("abcdef", 6), 3u);
    EXPECT_EQ(std::string(buffer + 5, 3), "abc");
    EXPECT_EQ(file.Write("z", 1), 0u);
    file.Format("%d", 12345);
    EXPECT_EQ(file.GetPosition(), 8);
}

TEST(KMemoryFileTest, SeekClampsAndSetPositionRefuses)
{
    std::vector<char> data(100, 'd');
    KMemoryFile file;
    ASSERT_TRUE(file.Open(data.data(), data.size(), false));
    struct Move
    {
        kSeekPos origin;
        long offset;
        long expected;
    };
    // The order matters, as a move from the current position starts where the one before ended:
    // 100 minus 13 is 87, and 500 back from there stops at 0. An unknown origin goes to 0 and
    // ignores the offset, unlike a plain file, which counts it from the start.
    const Move moves[] = {
        {kSeekEnd, -13, 87},  {kSeekCurrent, -500, 0}, {kSeekBegin, 500, 100},
        {kSeekCurrent, -1, 99}, {kSeekBegin, 40, 40},  {static_cast<kSeekPos>(7), 40, 0},
        {kSeekEnd, LONG_MIN, 0}, {kSeekCurrent, LONG_MAX, 100},
    };
    for (const Move& move : moves) {
        file.Seek(move.origin, move.offset);
        EXPECT_EQ(file.GetPosition(), move.expected) << move.origin << " " << move.offset;
    }
    file.SetPosition(30);
    file.SetPosition(500);
    EXPECT_EQ(file.GetPosition(), 30);
    file.SetPosition(-1);
    EXPECT_EQ(file.GetPosition(), 30);
}

TEST(KMemoryFileTest, EndOfDataAnswersNothing)
{
    char data[] = "ab";
    KMemoryFile file;
    ASSERT_TRUE(file.Open(data, 2, false));
    file.Seek(kSeekEnd, 0);
    char line[8];
    int value = 42;
    EXPECT_TRUE(file.EndOfFile());
    EXPECT_EQ(file.ReadString(line, sizeof line), nullptr);
    EXPECT_EQ(file.ReadInt32(&value), 0);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(file.ReadChar(line), 0);
    KFile& asFile = file;
    EXPECT_FALSE(asFile.Open("whatever", "rb")) << "a memory file is never opened by name";
    EXPECT_TRUE(file.Close());
    // Close rewinds, which is why the read below finds ab again.
    EXPECT_EQ(file.GetPosition(), 0);
    EXPECT_EQ(file.ReadString(line, sizeof line), line) << "the buffer stays after Close";
}

TEST(KZelFileTest, FormatWritesThePercentSignOfItsText)
{
    ScratchFolder folder;
    const std::string path = folder / "f.txt";
    KZelFile file;
    ASSERT_TRUE(file.Open(path.c_str(), KZelFile::eWrite, true));
    // The formatted text must go out as data: used as a format a second time, its lone percent
    // sign would be taken for a conversion.
    file.Format("%s", "100%");
    file.Format(" %.2f %d", 1.5, 7);
    EXPECT_STREQ(file.GetFullFileName(), path.c_str());
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadBytes(path), "100% 1.50 7");
    EXPECT_EQ(KZelFile::Remove(path.c_str()), 0);
}
