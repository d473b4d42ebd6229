/*
 * Exercises the FLIB file layer: opening, seeking, search folders, temporary names, name
 * splitting, node lists, memory images and error codes. Tests that need files build them in a
 * ScratchFolder, act through an FlFile, and then compare bytes read back or the code from
 * FlGetError. The search list and the name forms are settings of the library rather than of one
 * file, so tests that change them hold a scoped object that puts the old value back. The last test
 * runs two threads at once to show that an error code stays with the thread that caused it.
 */
#include "components/iff/FLIB/flfile.h"
#include "components/iff/FLIB/fllist.h"
#include "core/kzelmemoryallocator.h"

#include "components/iff/ifftestbytes.h"
#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace zelsdk_2012_0;
using namespace ifftest;
using zeltest::ReadBytes;
using zeltest::ScratchFolder;
using zeltest::WriteBytes;

namespace {

// Joins the names in list order with a bar after each, so one comparison checks content and order
// together. Nodes b and a give "b|a|", and a node without a name shows as a dash.
std::string Names(FlList* list)
{
    std::string names;
    for (FlNode* node = FlFirstNode(list); node; node = node->next)
        names += std::string(node->name ? node->name : "-") + "|";
    return names;
}

/// Restores the library's search list when it goes.
class ScopedSearchList
{
public:
    // Swapping in null hands back the installed list, which is kept here untouched while the test
    // works on a list of its own.
    ScopedSearchList() : mSaved(FlSwapSearchList(nullptr)) {}
    ~ScopedSearchList()
    {
        // Clearing must come before the swap: it acts on the list installed at that moment, which
        // afterwards would be the saved one.
        FlSetSearchPath(nullptr);
        FlSetSearchList(mSaved);
    }

private:
    FlList* mSaved;
};

} // namespace

TEST(FlFileTest, EmptyFileForReadingFails)
{
    ScratchFolder folder;
    WriteBytes(folder / "empty", "");
    // Cleared so that the EPIPE expected below can only come from this open.
    errno = 0;
    // A file that exists but holds nothing fails like a missing one, as a system error; EPIPE in
    // errno tells the two cases apart.
    EXPECT_EQ(FlOpen((folder / "empty").c_str(), "r"), nullptr);
    EXPECT_EQ(FlGetError(), kFlErrSystem);
    EXPECT_EQ(errno, EPIPE);
    EXPECT_EQ(FlOpenPlain((folder / "empty").c_str(), "r"), nullptr);
    EXPECT_EQ(FlOpen((folder / "missing").c_str(), "r"), nullptr);
    EXPECT_EQ(FlGetError(), kFlErrSystem);
    EXPECT_EQ(FlOpen(folder.Path().c_str(), "r"), nullptr);
}

TEST(FlFileTest, ShortForwardSeeksReadLongOnesReposition)
{
    ScratchFolder folder;
    WriteBytes(folder / "fifty", std::string(50, 'x'));
    FlFile* file = FlOpen((folder / "fifty").c_str(), "r");
    ASSERT_NE(file, nullptr);
    // 100 bytes forward are read, and the file has only 50.
    EXPECT_EQ(FlSeek(file, 100, 0), kFlErrSystem);
    FlClose(file);
    file = FlOpen((folder / "fifty").c_str(), "r");
    // 300 bytes is too far to be read through, so the position is simply set. That succeeds even
    // though it lies beyond the 50 bytes of the file.
    EXPECT_EQ(FlSeek(file, 300, 0), kFlOk);
    EXPECT_EQ(FlTell(file), 300);
    EXPECT_EQ(FlSeek(file, 10, 0), kFlOk);
    char byte = 0;
    // Reading works again after the return to offset 10, so the stay beyond the end leaves no
    // lasting failure.
    EXPECT_EQ(FlRead(file, &byte, 1), 1u);
    // Origin 2 counts back from the end with a positive offset: 50 - 5 gives 45.
    EXPECT_EQ(FlSeek(file, 5, 2), kFlOk);
    EXPECT_EQ(FlTell(file), 45);
    FlClose(file);
}

TEST(FlFileTest, StreamsSeekOnlyForwards)
{
    int readEnd = -1, writeEnd = -1;
    ASSERT_TRUE(platform::MakePipe(readEnd, writeEnd));
    ASSERT_TRUE(platform::WriteDescriptor(writeEnd, "0123456789", 10));
    // With the last write end closed, the reader meets the end of the data after ten bytes instead
    // of waiting for more.
    platform::CloseDescriptor(writeEnd);
    // Names of the form "fd:" and a number are understood only while name forms are on.
    ScopedNameForms forms;
    FlFile* file = FlOpen(("fd:" + std::to_string(readEnd)).c_str(), "r");
    // The reads below must still work, so the file may not depend on the caller's descriptor
    // staying open.
    platform::CloseDescriptor(readEnd);
    ASSERT_NE(file, nullptr);
    char bytes[4] = {};
    EXPECT_EQ(FlRead(file, bytes, 2), 2u);
    // Bytes pushed back need not be the ones that were read. They come out first, and then the
    // pipe goes on with its third byte, which makes "ab2".
    EXPECT_EQ(FlUnread(file, "ab", 2), 2u);
    EXPECT_EQ(FlRead(file, bytes, 3), 3u);
    EXPECT_EQ(std::string(bytes, 3), "ab2");
    // The position is now 2 - 2 + 3 = 3, so offset 1 lies behind it, and a pipe cannot go back.
    EXPECT_EQ(FlSeek(file, 1, 0), kFlErrSeekBack);
    // Origin 1 is relative: 3 + 2 = 5, and the byte at offset 5 is '5'.
    EXPECT_EQ(FlSeek(file, 2, 1), kFlOk);
    EXPECT_EQ(FlRead(file, bytes, 1), 1u);
    EXPECT_EQ(bytes[0], '5');
    EXPECT_EQ(FlSeek(file, 0, 2), kFlErrNoLength);
    // Only four bytes are left in the pipe, so skipping 100 runs out of data and is reported.
    EXPECT_EQ(FlSeek(file, 100, 1), kFlErrPastChunk);
    EXPECT_EQ(FlClose(file), 0);
}

TEST(FlFileTest, SearchListTriesFoldersInOrder)
{
    ScratchFolder folder;
    ScopedSearchList restore;
    std::filesystem::create_directories(folder / "a");
    std::filesystem::create_directories(folder / "b");
    WriteBytes(folder / "b/x", "from b");
    // One folder is given without a closing slash and the other with it; lookups return both with
    // the slash, ready for a name to be appended.
    ASSERT_EQ(FlSetSearchPath((folder / "a" + ";" + folder / "b/").c_str()), kFlOk);
    // Only b holds x at this point, so the search has to pass over a without failing.
    EXPECT_EQ(std::string(FlFindFile("x", "r")), folder / "b/");
    FlFile* file = FlOpen("x", "r");
    ASSERT_NE(file, nullptr);
    char bytes[6];
    EXPECT_EQ(FlRead(file, bytes, 6), 6u);
    EXPECT_EQ(std::string(bytes, 6), "from b");
    FlClose(file);
    // Now both folders hold x, and the one listed first wins.
    WriteBytes(folder / "a/x", "from a");
    EXPECT_EQ(std::string(FlFindFile("x", "r")), folder / "a/");
    // Absolute names are tested directly; a folder is never a file.
    EXPECT_EQ(std::string(FlFindFile((folder / "b/x").c_str(), "r")), "");
    EXPECT_EQ(FlFindFile("a", "r"), nullptr);

    FlSetSearchReorder(true);
    // Even with reordering on, a folder that no longer holds the file must be passed over.
    std::filesystem::remove(folder / "a/x");
    EXPECT_EQ(std::string(FlFindFile("x", "r")), folder / "b/");
    FlSetSearchReorder(false);
    // Folder c was never created, so adding a folder does not require it to exist.
    ASSERT_EQ(FlAddSearchPath((folder / "c").c_str()), kFlOk);

    // Tab and semicolon both separate entries, the empty entry between two semicolons is dropped,
    // and a doubled closing slash becomes a single one.
    FlList* list = FlNewPathList("/one//\t/two;;/three/");
    EXPECT_EQ(Names(list), "/one/|/two/|/three/|");
    // An entry of 300 characters is refused, and the names already in the list stay as they were.
    EXPECT_EQ(FlParsePathList(list, std::string(300, 'x').c_str()), kFlErrSystem);
    EXPECT_EQ(Names(list), "/one/|/two/|/three/|");
    FlFreePathList(list);
}

TEST(FlFileTest, CloseOfAWriterPatchesOpenGroups)
{
    ScratchFolder folder;
    FlFile* file = FlOpen((folder / "open.iff").c_str(), "w");
    ASSERT_EQ(FlBeginGroup(file, Tag("FOR4"), Tag("CACH")), kFlOk);
    // The 4 bytes are the three characters of "0.1" and their closing zero. With 8 bytes of chunk
    // header and 4 of group type, the size patched in at close is 4 + 8 + 4 = 16.
    ASSERT_EQ(FlWriteChunk(file, Tag("VRSN"), 4, "0.1"), kFlOk);
    ASSERT_EQ(FlClose(file), 0);
    EXPECT_EQ(ReadBytes(folder / "open.iff"), Group("FOR4", "CACH", Chunk("VRSN", std::string("0.1", 4))));
    // Aborting leaves the group as it stood.
    file = FlOpen((folder / "aborted.iff").c_str(), "w");
    ASSERT_EQ(FlBeginGroup(file, Tag("FOR4"), Tag("CACH")), kFlOk);
    EXPECT_EQ(FlAbort(file), 0);
    // 0x80000001 is what the size field holds while a group is open; a normal close would have
    // replaced it.
    EXPECT_EQ(ReadBytes(folder / "aborted.iff"), "FOR4" + BE32(0x80000001) + "CACH");
}

TEST(FlFileTest, TemporaryFilesAreExclusiveAndNamelessAtOnce)
{
    const int descriptor = FlOpenTempFile();
    ASSERT_GE(descriptor, 0);
    struct stat status;
    ASSERT_EQ(fstat(descriptor, &status), 0);
    // A link count of zero means that the name is already gone, so the file disappears when its
    // descriptor is closed.
    EXPECT_EQ(status.st_nlink, 0u);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    close(descriptor);
    char name[4096];
    ASSERT_TRUE(FlMakeTempName(name, sizeof name, "flt"));
    // Only a name is made here; creating the file is left to the caller.
    EXPECT_FALSE(std::filesystem::exists(name));
    EXPECT_NE(std::string(name).find("/flt"), std::string::npos);
    // "/flt" and its closing zero alone need five bytes, so a buffer of four makes the call return
    // false.
    EXPECT_FALSE(FlMakeTempName(name, 4, "flt"));
}

TEST(FlFileTest, NameHelpers)
{
    struct Split
    {
        const char* path;
        const char* base;
        const char* extension;
        const char* frame;
    };
    // A number is taken as the frame whether it stands before or after the extension, with its
    // sign. In "shot.12" it is the only part after the base, so the extension stays empty. Folders
    // are cut off at forward slashes and backslashes alike.
    const Split splits[] = {
        {"shot.0012.iff", "shot", "iff", "0012"}, {"/a/b/shot.iff", "shot", "iff", ""},
        {"C:\\x\\shot.iff.12", "shot", "iff", "12"}, {"shot.-5.iff", "shot", "iff", "-5"},
        {"plain", "plain", "", ""},               {"shot.12", "shot", "", "12"},
    };
    for (const Split& s : splits) {
        SCOPED_TRACE(s.path);
        char base[64], extension[64], frame[64];
        // One size is passed for all the output buffers, so they must be equally large.
        ASSERT_TRUE(FlSplitName(s.path, base, extension, frame, sizeof base));
        EXPECT_STREQ(base, s.base);
        EXPECT_STREQ(extension, s.extension);
        EXPECT_STREQ(frame, s.frame);
    }
    // "long" with its closing zero needs five bytes and only three are there.
    char tiny[3];
    EXPECT_FALSE(FlSplitName("long.iff", tiny, nullptr, nullptr, sizeof tiny));

    // Only the first word of a command is looked up. The result is the folder with its closing
    // slash, so the program's name can be appended directly.
    const char* folder = FlWhich("sh -c true");
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(std::filesystem::exists(std::string(folder) + "sh"));
    EXPECT_EQ(FlWhich("no-such-program-anywhere"), nullptr);

    // The extension may be followed by a comma part or by another dot part, but it has to match
    // whole, so "Zip" is not "Z". Names that stand for commands do not count even when they end in
    // ".Z".
    EXPECT_TRUE(FlHasExtension("a.Z", "Z"));
    EXPECT_TRUE(FlHasExtension("a.Z,2", "Z"));
    EXPECT_TRUE(FlHasExtension("a.Z.old", "Z"));
    EXPECT_FALSE(FlHasExtension("a.Zip", "Z"));
    EXPECT_FALSE(FlHasExtension("|cat a.Z", "Z"));
    EXPECT_FALSE(FlHasExtension("pipe:cat a.Z", "Z"));
}

TEST(FlFileTest, ListsAndBlocks)
{
    FlList* list = FlNewList();
    FlNode* a = FlNewNode(sizeof(FlNode), "a", 1);
    FlNode* b = FlNewNodeZeroed(sizeof(FlNode) + 16, "b", 2);
    FlNode* c = FlNewNode(sizeof(FlNode), "c", 3);
    // Starting from a alone, b goes in front and c behind b, so the order is b, c, a with the
    // values 2, 3, 1.
    FlAddTail(list, a);
    FlAddHead(list, b);
    FlInsertAfter(list, b, c);
    EXPECT_EQ(Names(list), "b|c|a|");
    EXPECT_EQ(FlFindValue(list, 3), c);
    EXPECT_EQ(FlFindValueBackwards(list, 2), b);
    EXPECT_EQ(FlFindValue(list, 9), nullptr);
    // Matches b and c but not a. Walking forwards meets b first and c last, walking backwards the
    // reverse, so the four searches give b, c, c, b.
    const auto big = [](const FlNode* node, void*) { return node->value >= 2; };
    EXPECT_EQ(FlFindNode(list, big, nullptr), b);
    EXPECT_EQ(FlFindNodeBackwards(list, big, nullptr), c);
    EXPECT_EQ(FlFindLastNode(list, big, nullptr), c);
    EXPECT_EQ(FlFindLastNodeBackwards(list, big, nullptr), b);
    ASSERT_TRUE(FlSetNodeName(c, "renamed"));
    // Removing only unlinks the node; c stays allocated and is put into another list below.
    FlRemoveNode(c);
    EXPECT_EQ(Names(list), "b|a|");
    FlList other;
    FlInitList(&other);
    FlAddTail(&other, c);
    // The nodes themselves move over and leave the source list empty, so nothing is left in it to
    // free.
    FlAppendList(list, &other);
    EXPECT_EQ(FlFirstNode(&other), nullptr);
    EXPECT_EQ(Names(list), "b|a|renamed|");
    EXPECT_EQ(FlLastNode(list), c);
    // Freeing also takes the node out of its list, so no separate removal is needed first.
    FlFreeNode(a);
    EXPECT_EQ(Names(list), "b|renamed|");

    // A block lives in a list as a node that bears its name, which is why Names can show it later.
    char* block = static_cast<char*>(FlAllocNamedBlock(list, 4, "blk"));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "abcd", 4);
    EXPECT_EQ(FlBlockSize(block), 4u);
    // Growing may return a different address, so the old pointer must be replaced; the first four
    // bytes are carried over.
    block = static_cast<char*>(FlGrowBlock(list, block, 64));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(block, 4), "abcd");
    // The block already has room for 64 bytes, so asking for 8 leaves it where it is.
    EXPECT_EQ(FlGrowBlock(list, block, 8), block);
    EXPECT_EQ(FlAllocBlock(list, 0), nullptr);
    FlList moved;
    FlInitList(&moved);
    // Moving changes the owning list but not the address, so the same pointer can be freed
    // afterwards without naming a list.
    FlMoveBlock(block, &moved);
    EXPECT_EQ(Names(&moved), "blk|");
    FlFreeBlock(block);
    EXPECT_EQ(FlFirstNode(&moved), nullptr);
    FlFreeList(list);
}

TEST(FlFileTest, RecordsAndGraphProj)
{
    ScratchFolder folder;
    WriteBytes(folder / "r", "data");
    FlFile* file = FlOpen((folder / "r").c_str(), "r");
    // No record 7 was ever attached, so looking for it and removing it give the same error.
    EXPECT_EQ(FlProbeRecord(file, 7), kFlErrNoRecord);
    EXPECT_EQ(FlRemoveRecord(file, 7), kFlErrNoRecord);
    FlClose(file);
    const char* proj = nullptr;
    const char* graph = FlGetGraphProj(&proj);
    ASSERT_NE(graph, nullptr);
    ASSERT_NE(proj, nullptr);
    FlSetGraphProj("/graph", nullptr);
    EXPECT_STREQ(FlGetGraphProj(nullptr), "/graph");
    // The setter also writes the value to the environment, so code that reads the variable sees
    // the same folder.
    EXPECT_EQ(platform::GetEnvironmentValue("GRAPH").value_or(""), "/graph");
}

TEST(FlFileTest, CallerAreaFollowsTheRecord)
{
    ScratchFolder folder;
    WriteBytes(folder / "r", "data");
    // The 4096 bytes asked for here are what FlCallerArea returns; a file from plain FlOpen has no
    // such area and gives null.
    FlFile* file = FlOpenSized((folder / "r").c_str(), "r", 4096);
    ASSERT_NE(file, nullptr);
    unsigned char* area = static_cast<unsigned char*>(FlCallerArea(file));
    ASSERT_NE(area, nullptr);
    // Writing here must not disturb the file's own data, which the name compared next would show.
    area[0] = 1;
    EXPECT_STREQ(FlFileName(file), (folder / "r").c_str());
    FlClose(file);
    file = FlOpen((folder / "r").c_str(), "r");
    EXPECT_EQ(FlCallerArea(file), nullptr);
    FlClose(file);
}

TEST(FlFileTest, MemoryImagesStopAtTheirEnd)
{
    char image[8] = {};
    FlFile* file = FlOpenMemory(image, sizeof image, "w");
    ASSERT_NE(file, nullptr);
    // Eight of the ten bytes fit: the call stores those, returns their count and sets an error for
    // the rest.
    EXPECT_EQ(FlWrite(file, "0123456789", 10), 8u);
    EXPECT_EQ(FlGetError(), kFlErrPastChunk);
    EXPECT_EQ(std::string(image, 8), "01234567");
    EXPECT_EQ(FlClose(file), 0);
    ScopedNameForms forms;
    // An address in a name is refused even with name forms on; a memory image is opened through
    // FlOpenMemory instead.
    EXPECT_EQ(FlOpen("mem:4096,16", "r"), nullptr);
    EXPECT_EQ(FlGetError(), kFlErrUnsupported);
}

TEST(FlFileTest, ReopenRewindsOrSwitches)
{
    ScratchFolder folder;
    WriteBytes(folder / "a", "aaaa");
    WriteBytes(folder / "b", "bbbb");
    FlFile* file = FlOpen((folder / "a").c_str(), "r");
    char bytes[4];
    ASSERT_EQ(FlRead(file, bytes, 4), 4u);
    // A null name means the same file again: the pointer stays the same and the position returns
    // to 0.
    ASSERT_EQ(FlReopen(nullptr, "r", file), file);
    EXPECT_EQ(FlTell(file), 0);
    // With a new name, the result replaces the old pointer, which must not be used any more.
    file = FlReopen((folder / "b").c_str(), "r", file);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(FlRead(file, bytes, 4), 4u);
    EXPECT_EQ(std::string(bytes, 4), "bbbb");
    EXPECT_EQ(FlReopen(nullptr, "x", file), nullptr);
    EXPECT_EQ(FlGetError(), kFlErrMode);
}

TEST(FlFileTest, RewindReadsAgainFromTopLevel)
{
    ScratchFolder folder;
    WriteBytes(folder / "a", "abcd");
    FlFile* file = FlOpen((folder / "a").c_str(), "r");
    ASSERT_NE(file, nullptr);
    char bytes[4];
    ASSERT_EQ(FlRead(file, bytes, 4), 4u);
    ASSERT_EQ(FlRewind(file), kFlOk);
    ASSERT_EQ(FlRead(file, bytes, 2), 2u);
    EXPECT_EQ(std::string(bytes, 2), "ab");
    EXPECT_EQ(FlClose(file), 0);
    file = FlOpen((folder / "b").c_str(), "w");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(FlRewind(file), kFlErrSeekBack) << "only a file open for reading rewinds";
    EXPECT_EQ(FlClose(file), 0);
}

// A read-ahead thread reads a cache while its caller writes another: a failure on one thread
// neither fails the other's calls nor answers its question of why.
TEST(FlFileConcurrency, TheLastErrorIsTheCallingThreads)
{
    ScratchFolder folder;
    WriteBytes(folder / "empty", "");
    // Both threads touch these two, so they are atomic; writesFailed belongs to the main thread
    // alone.
    std::atomic<bool> done{false};
    std::atomic<int> errorsLost{0};
    std::thread failing([&] {
        while (!done) {
            // After a failed open this thread must find its own code. Finding kFlOk would mean
            // that the reset in the other thread's loop had wiped it.
            if (FlOpen((folder / "empty").c_str(), "r") == nullptr && FlGetError() == kFlOk)
                ++errorsLost;
        }
    });
    int writesFailed = 0;
    for (int i = 0; i < 200; ++i) {
        // With a shared code this reset would erase the other thread's error, and that thread's
        // failures would show up in the last check of this loop, so both directions are covered.
        FlSetError(kFlOk);
        FlFile* file = FlOpen((folder / "written.iff").c_str(), "w");
        if (!file || FlBeginGroup(file, Tag("FOR4"), Tag("CACH")) != kFlOk ||
            FlWriteChunk(file, Tag("VRSN"), 4, "0.1") != kFlOk || FlClose(file) != 0 || FlGetError() != kFlOk)
            ++writesFailed;
    }
    // Must be set before the join, or the other loop would never end.
    done = true;
    failing.join();
    EXPECT_EQ(writesFailed, 0);
    EXPECT_EQ(errorsLost, 0);
}
