/*
 * Checks the IFF chunk library from both sides: what it writes byte by byte, and what it answers
 * when reading good, damaged and cut files. Writers nest FlBeginGroup and FlEndGroup around
 * chunks; readers mirror that with FlEnterGroup, chunk reads and FlLeaveGroup. Expected bytes come
 * from the Group, Chunk and BE32 helpers, so the library is not compared with its own output
 * alone. Calls report a code or a null pointer, and FlGetError, which takes no file, tells the end
 * of data (kFlOk) from a failure. Sizes not known in advance are patched in later on a seekable
 * file and replaced by end markers on a pipe.
 */
#include "components/iff/FLIB/flchunk.h"
#include "core/kzelmemoryallocator.h"

#include "components/iff/ifftestbytes.h"
#include "support/iffwalk.h"
#include "support/largestblock.h"
#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

using namespace zelsdk_2012_0;
using namespace ifftest;
using zeltest::ReadBytes;
using zeltest::ScratchFolder;
using zeltest::WalkIff;
using zeltest::WriteBytes;

namespace {

/// The header group of a cache file with a 3-byte version, written as the cache writes it.
void WriteCacheHeader(FlFile* file)
{
    ASSERT_EQ(FlBeginGroup(file, Tag("FOR4"), Tag("CACH")), kFlOk);
    // A size of -1 means it is not known yet; FlEndChunk settles it, by patching or by a marker,
    // depending on the output.
    ASSERT_EQ(FlBeginChunk(file, Tag("VRSN"), -1), kFlOk);
    ASSERT_EQ(FlWriteChunkData(file, "0.1", 3), 3u);
    ASSERT_EQ(FlEndChunk(file), kFlOk);
    ASSERT_EQ(FlEndGroup(file), kFlOk);
}

// Takes the string by reference so that the library gets the address of the caller's buffer, not
// of a copy that dies on return. For an empty string the address is that of the terminating zero
// and the size is 0, which the cut at offset 0 uses.
FlFile* OpenBytes(std::string& bytes) { return FlOpenMemory(&bytes[0], bytes.size(), "r"); }

} // namespace

TEST(FlChunkTest, GroupOnSeekableFileGetsItsSizesPatched)
{
    ScratchFolder folder;
    FlFile* file = FlOpen((folder / "a.iff").c_str(), "w");
    ASSERT_NE(file, nullptr);
    WriteCacheHeader(file);
    EXPECT_EQ(FlClose(file), 0);
    // The group size counts the form type, the chunk header, the data and its padding: 4 + 8 + 3 +
    // 1 = 16. The chunk's own size stays 3, without the padding.
    EXPECT_EQ(ReadBytes(folder / "a.iff"), "FOR4" + BE32(16) + "CACH" + "VRSN" + BE32(3) + "0.1" + std::string(1, '\0'));
}

TEST(FlChunkTest, GroupOnStreamEndsWithMarkers)
{
    int readEnd = -1, writeEnd = -1;
    ASSERT_TRUE(platform::MakePipe(readEnd, writeEnd));
    {
        ScopedNameForms forms;
        FlFile* file = FlOpen(("fd:" + std::to_string(writeEnd)).c_str(), "w");
        ASSERT_NE(file, nullptr);
        WriteCacheHeader(file);
        EXPECT_EQ(FlClose(file), 0);
    }
    // A pipe reports its end only when no write descriptor is left open, so this has to come
    // before draining the read end.
    platform::CloseDescriptor(writeEnd);
    // A pipe cannot be rewound to fill in sizes, so both headers keep 0x80000002 in the size
    // field, the chunk is closed by EOVC and the group by GEND.
    const std::string expected = "FOR4" + BE32(0x80000002) + "CACH" + "VRSN" + BE32(0x80000002) + "0.1" +
                                 std::string(1, '\0') + "EOVC" + BE32(0x80000000) + "GEND" + BE32(0);
    const std::string bytes = Drain(readEnd);
    platform::CloseDescriptor(readEnd);
    EXPECT_EQ(bytes, expected);

    // The stream form reads back: the chunk's end is found by its marker, the group's by GEND.
    std::string copy = bytes;
    FlFile* file = OpenBytes(copy);
    uint32_t tag = 0, type = 0;
    ASSERT_EQ(FlEnterGroup(file, &tag, &type), kFlOk);
    uint32_t size = 0;
    ASSERT_EQ(FlReadChunkHeader(file, &tag, &size), kFlOk);
    char data[4] = {};
    // The header gives no byte count here, so the padding zero is handed out like data: four bytes
    // are read from a 3-byte chunk, and the fourth ends the string.
    EXPECT_EQ(FlReadChunkData(file, data, 4), 4u);
    EXPECT_STREQ(data, "0.1");
    EXPECT_EQ(FlFinishChunk(file), kFlOk);
    EXPECT_EQ(FlReadChunkHeader(file, &tag, &size), kFlEnd);
    EXPECT_EQ(FlLeaveGroup(file), kFlOk);
    // Running out of groups is an answer, not a failure, so the error code stays kFlOk.
    EXPECT_EQ(FlEnterGroup(file, &tag, &type), kFlEnd);
    EXPECT_EQ(FlGetError(), kFlOk);
    FlClose(file);
}

TEST(FlChunkTest, PaddingFollowsTheEnclosingGroup)
{
    struct Case
    {
        const char* group;
        size_t padding;
        size_t groupPadding; ///< the group is a chunk too, padded to its own alignment
    };
    // Six data bytes are already even for FORM and need two more to reach 8 in FOR4 and FOR8. The
    // FOR8 group then has size 4 + 8 + 8 = 20 and is itself followed by four zeros to reach 24,
    // which its size field leaves out.
    const Case cases[] = {{"FORM", 0, 0}, {"FOR4", 2, 0}, {"FOR8", 2, 4}};
    ScratchFolder folder;
    // A size given up front and one patched in afterwards must lead to identical bytes.
    for (const Case& c : cases)
        for (const bool declared : {true, false}) {
            SCOPED_TRACE(std::string(c.group) + (declared ? " declared" : " patched"));
            const std::string path = folder / "pad.iff";
            FlFile* file = FlOpen(path.c_str(), "w");
            ASSERT_EQ(FlBeginGroup(file, Tag(c.group), Tag("TEST")), kFlOk);
            if (declared) {
                ASSERT_EQ(FlWriteChunk(file, Tag("DATA"), 6, "abcdef"), kFlOk);
            } else {
                ASSERT_EQ(FlBeginChunk(file, Tag("DATA"), -1), kFlOk);
                ASSERT_EQ(FlWriteChunkData(file, "abcdef", 6), 6u);
                ASSERT_EQ(FlEndChunk(file), kFlOk);
            }
            ASSERT_EQ(FlEndGroup(file), kFlOk);
            ASSERT_EQ(FlClose(file), 0);
            const std::string data = "DATA" + BE32(6) + "abcdef" + std::string(c.padding, '\0');
            EXPECT_EQ(ReadBytes(path), c.group + BE32(static_cast<uint32_t>(4 + data.size())) + "TEST" + data +
                                           std::string(c.groupPadding, '\0'));
        }
}

TEST(FlChunkTest, WrittenTreeReadsBackEqual)
{
    ScratchFolder folder;
    const std::string path = folder / "tree.iff";
    FlFile* file = FlOpen(path.c_str(), "w");
    ASSERT_EQ(FlBeginGroup(file, Tag("FOR4"), Tag("ROOT")), kFlOk);
    ASSERT_EQ(FlWriteChunk(file, Tag("ONE "), 5, "12345"), kFlOk);
    ASSERT_EQ(FlBeginGroup(file, Tag("FORM"), Tag("SUB ")), kFlOk);
    ASSERT_EQ(FlWriteChunk(file, Tag("TWO "), 6, "123456"), kFlOk);
    ASSERT_EQ(FlEndGroup(file), kFlOk);
    ASSERT_EQ(FlBeginGroup(file, Tag("LIS4"), Tag("LST ")), kFlOk);
    ASSERT_EQ(FlBeginGroup(file, Tag("PRO4"), Tag("PRP ")), kFlOk);
    ASSERT_EQ(FlBeginChunk(file, Tag("STR "), -1), kFlOk);
    // FlWriteString stores the terminating zero too, so this chunk has size 5, as the trace below
    // shows.
    ASSERT_EQ(FlWriteString(file, "text"), kFlOk);
    ASSERT_EQ(FlEndChunk(file), kFlOk);
    ASSERT_EQ(FlEndGroup(file), kFlOk);
    ASSERT_EQ(FlBeginGroup(file, Tag("FOR8"), Tag("EMPT")), kFlOk);
    ASSERT_EQ(FlEndGroup(file), kFlOk);
    ASSERT_EQ(FlEndGroup(file), kFlOk);
    // The size covers the 4-byte prefix and the data: 4 + 3 = 7.
    ASSERT_EQ(FlWritePrefixedChunk(file, Tag("PRFX"), 7, "abc", 0x01020304u), kFlOk);
    ASSERT_EQ(FlEndGroup(file), kFlOk);
    ASSERT_EQ(FlClose(file), 0);

    const std::string bytes = ReadBytes(path);
    FlFile* reader = FlOpen(path.c_str(), "r");
    ASSERT_NE(reader, nullptr);
    std::string trace;
    uint32_t tag = 0, type = 0;
    ASSERT_EQ(FlEnterGroup(reader, &tag, &type), kFlOk);
    EXPECT_EQ(tag, Tag("FOR4"));
    EXPECT_EQ(type, Tag("ROOT"));
    uint32_t size = 0;
    const char* one = static_cast<const char*>(FlReadChunk(reader, &tag, &size));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(std::string(one, size), "12345");
    // Passes over the whole FORM group without entering it, so the next group entered is the LIS4.
    EXPECT_EQ(FlSkipGroup(reader), kFlOk);
    ASSERT_EQ(FlEnterGroup(reader, &tag, &type), kFlOk);
    EXPECT_EQ(type, Tag("LST "));
    ASSERT_EQ(FlEnterGroup(reader, &tag, &type), kFlOk);
    EXPECT_EQ(tag, Tag("PRO4"));
    // The STR chunk inside has not been read; leaving must step over it so that the next group
    // found is the FOR8.
    EXPECT_EQ(FlLeaveGroup(reader), kFlOk);
    ASSERT_EQ(FlEnterGroup(reader, &tag, &type), kFlOk);
    EXPECT_EQ(type, Tag("EMPT"));
    EXPECT_EQ(FlReadChunkHeader(reader, &tag, &size), kFlEnd);
    EXPECT_EQ(FlLeaveGroup(reader), kFlOk);
    EXPECT_EQ(FlLeaveGroup(reader), kFlOk);
    uint32_t prefixValue = 0;
    const char* prefixed = static_cast<const char*>(FlReadChunk(reader, &tag, &size));
    ASSERT_NE(prefixed, nullptr);
    ASSERT_EQ(size, 7u);
    // The prefix is copied out in memory order, unlike the big-endian sizes; the expected bytes
    // below hold it as 04 03 02 01.
    std::memcpy(&prefixValue, prefixed, 4);
    EXPECT_EQ(prefixValue, 0x01020304u);
    EXPECT_EQ(std::string(prefixed + 4, 3), "abc");
    // A null pointer alone is ambiguous: together with kFlOk it means that the group has no more
    // chunks.
    EXPECT_EQ(FlReadChunk(reader, &tag, &size), nullptr);
    EXPECT_EQ(FlGetError(), kFlOk);
    EXPECT_EQ(FlLeaveGroup(reader), kFlOk);
    EXPECT_EQ(FlEnterGroup(reader, &tag, &type), kFlEnd);
    FlClose(reader);

    // The same walk on the whole file, sizes included, and the group headers as written.
    std::string copy = bytes;
    FlFile* memory = OpenBytes(copy);
    EXPECT_EQ(WalkIff(memory, &trace), kFlEnd);
    FlClose(memory);
    EXPECT_EQ(trace, "FOR4:ROOT{ ONE =5 FORM:SUB { TWO =6 } LIS4:LST { PRO4:PRP { STR =5 } FOR8:EMPT{ } } PRFX=7 } ");
    const std::string prefix("\x04\x03\x02\x01", 4);
    // Built without the writer, so an error that writer and reader share would still show up here.
    EXPECT_EQ(bytes, Group("FOR4", "ROOT",
                           Chunk("ONE ", "12345") + Group("FORM", "SUB ", Chunk("TWO ", "123456")) +
                               Group("LIS4", "LST ",
                                     Group("PRO4", "PRP ", Chunk("STR ", std::string("text", 5))) +
                                         Group("FOR8", "EMPT", "", 7)) +
                               Chunk("PRFX", prefix + "abc")));
}

TEST(FlChunkTest, ErrorsHaveTheirCodes)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::function<int(FlFile*)> step;
        int expected;
    };
    // Enters the first group and then runs the given step. A failed entry is shifted by 1000 so
    // that it is not taken for the step's own code.
    const auto enterThen = [](std::function<int(FlFile*)> then) {
        return [then](FlFile* file) {
            const int entered = FlEnterGroup(file, nullptr, nullptr);
            return entered == kFlOk ? then(file) : 1000 + entered;
        };
    };
    const auto header = [](FlFile* file) { return FlReadChunkHeader(file, nullptr, nullptr); };
    // The declared size covers 4 bytes of form type, 8 + 76 of DATA, 8 of GEND and 4 zeros, 100 in
    // all. GEND thus turns up while the group still has four bytes to go.
    const std::string declared100 = "FOR4" + BE32(100) + "TEST" + Chunk("DATA", std::string(76, 'd')) + "GEND" +
                                    BE32(0) + std::string(4, '\0');
    const std::vector<Case> cases = {
        {"plain chunk at top level", Chunk("ABCD", "x"), header, kFlErrTopLevel},
        {"PROP in a FORM", Group("FORM", "TYPE", Group("PROP", "PTYP", "", 1), 1), enterThen(header), kFlErrProperty},
        {"PROP in a LIST", Group("LIST", "TYPE", Group("PROP", "PTYP", "", 1), 1), enterThen(header), kFlGroup},
        {"FOR2", Group("FOR2", "TYPE", ""), header, kFlErrBadTag},
        {"FORX is a plain chunk", Group("FOR4", "TYPE", Chunk("FORX", "ab")), enterThen(header), kFlOk},
        {"GEND against the declared size", declared100,
         enterThen([](FlFile* file) {
             FlFinishChunk(file);
             FlReadChunkHeader(file, nullptr, nullptr);
             FlFinishChunk(file);
             // With DATA finished, this header read meets the GEND marker.
             return FlReadChunkHeader(file, nullptr, nullptr);
         }),
         kFlErrGroupEnd},
        {"read past a chunk", Group("FOR4", "TYPE", Chunk("DATA", "abc")),
         enterThen([](FlFile* file) {
             char data[10];
             FlReadChunkHeader(file, nullptr, nullptr);
             // Asks for ten bytes of a 3-byte chunk: the three are delivered and the error is set
             // as well. Another count is returned as 2000 plus that count, to make it visible in
             // the failure message.
             const size_t got = FlReadChunkData(file, data, sizeof data);
             return got == 3 ? FlGetError() : 2000 + static_cast<int>(got);
         }),
         kFlErrPastChunk},
        {"FlReadChunk at top level", Group("FOR4", "TYPE", ""),
         [](FlFile* file) { return FlReadChunk(file, nullptr, nullptr) ? 0 : FlGetError(); }, kFlErrReadTopLevel},
        {"PATH is reserved", Group("FOR4", "TYPE", Chunk("PATH", "x")), enterThen(header), kFlErrUnsupported},
        {"bad size marker in a group", Group("FOR4", "TYPE", "DATA" + BE32(0x80000007)), enterThen(header),
         kFlErrBadSize},
        {"bad size marker at top level", "FOR4" + BE32(0x90000000) + "TYPE", header, kFlErrTopLevel},
        {"chunk larger than its group", Group("FOR4", "TYPE", "DATA" + BE32(100) + "abcd"), enterThen(header),
         kFlErrBadSize},
        {"group smaller than its form type", "FOR4" + BE32(2) + "TY", header, kFlErrBadSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case is const and OpenBytes needs a string it can modify, so each run works on a
        // copy.
        std::string bytes = c.bytes;
        FlFile* file = OpenBytes(bytes);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(c.step(file), c.expected);
        FlClose(file);
    }
}

TEST(FlChunkTest, EnterGroupOnAPlainChunkLeavesItReadable)
{
    std::string bytes = Group("FOR4", "TYPE", Chunk("DATA", "abc"));
    FlFile* file = OpenBytes(bytes);
    ASSERT_EQ(FlEnterGroup(file, nullptr, nullptr), kFlOk);
    // Being refused must not consume the header: the FlReadChunk below still finds DATA with its
    // tag, size and bytes.
    EXPECT_EQ(FlEnterGroup(file, nullptr, nullptr), kFlPlainChunk);
    EXPECT_EQ(FlGetError(), kFlOk);
    uint32_t tag = 0, size = 0;
    const char* data = static_cast<const char*>(FlReadChunk(file, &tag, &size));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(tag, Tag("DATA"));
    EXPECT_EQ(std::string(data, size), "abc");
    FlClose(file);
}

TEST(FlChunkTest, WritingRefusesWhatReadingRefuses)
{
    ScratchFolder folder;
    FlFile* file = FlOpen((folder / "w.iff").c_str(), "w");
    EXPECT_EQ(FlBeginChunk(file, Tag("DATA"), 4), kFlErrTopLevel);
    EXPECT_EQ(FlEndGroup(file), kFlErrOutOfOrder);
    EXPECT_EQ(FlBeginGroup(file, Tag("FOR4"), 0x80000000u), kFlErrBadFormType);
    ASSERT_EQ(FlBeginGroup(file, Tag("FORM"), Tag("TYPE")), kFlOk);
    EXPECT_EQ(FlBeginGroup(file, Tag("PROP"), Tag("TYPE")), kFlErrProperty);
    // The -1 that FlBeginChunk takes as an open size is refused here, since FlWriteChunk writes
    // header and data in one call.
    EXPECT_EQ(FlWriteChunk(file, Tag("DATA"), -1, "x"), kFlErrBadSize);
    ASSERT_EQ(FlBeginChunk(file, Tag("DATA"), 2), kFlOk);
    // Three bytes do not fit the declared two, and the write is refused as a whole instead of
    // being cut to two. The single byte written next is therefore the first in the chunk.
    EXPECT_EQ(FlWriteChunkData(file, "abc", 3), 0u);
    EXPECT_EQ(FlGetError(), kFlErrPastChunk);
    EXPECT_EQ(FlWriteChunkData(file, "a", 1), 1u);
    // Only one of the two declared bytes was written, and the size already stands in the header,
    // so ending the chunk reports the mismatch.
    EXPECT_EQ(FlEndChunk(file), kFlErrBadSize);
    // The chunk that ended with an error is cleared: the file stays usable.
    EXPECT_EQ(FlWriteChunk(file, Tag("FRAM"), 2, "ab"), kFlOk);
    EXPECT_EQ(FlEndGroup(file), kFlOk);
    EXPECT_EQ(FlClose(file), 0);
    // Offset 12 skips the group's tag, size and form type. The short DATA chunk remains with its
    // declared size of 2 and one byte. Form type and chunks add up to 4 + 9 + 10 = 23 bytes, and
    // the last zero makes that even.
    EXPECT_EQ(ReadBytes(folder / "w.iff").substr(12), "DATA" + BE32(2) + "a" + "FRAM" + BE32(2) + "ab" + std::string(1, '\0'));
}

TEST(FlChunkTest, CloseFinishesOpenGroups)
{
    ScratchFolder folder;
    FlFile* file = FlOpen((folder / "c.iff").c_str(), "w");
    ASSERT_EQ(FlBeginGroup(file, Tag("FOR4"), Tag("CACH")), kFlOk);
    ASSERT_EQ(FlWriteChunk(file, Tag("STIM"), 4, "\0\0\0\1"), kFlOk);
    ASSERT_EQ(FlBeginChunk(file, Tag("ETIM"), -1), kFlOk);
    ASSERT_EQ(FlWriteChunkData(file, "\0\0\0\2", 4), 4u);
    // Both the ETIM chunk and its group are still open. Closing has to end them from the inside
    // out, because the group's size includes the chunk's.
    EXPECT_EQ(FlClose(file), 0);
    EXPECT_EQ(ReadBytes(folder / "c.iff"),
              Group("FOR4", "CACH", Chunk("STIM", std::string("\0\0\0\1", 4)) + Chunk("ETIM", std::string("\0\0\0\2", 4))));
}

TEST(FlChunkTest, LegacyChunksTakeTheirSizeFromTheNextOne)
{
    // The size 9999 runs far past the group, which for the DATA chunk in the error table is
    // kFlErrBadSize. Here the FRAM chunk is measured up to the GRUP header instead, which gives
    // the ten digits.
    const std::string content = "FRAM" + BE32(9999) + "0123456789" + Chunk("GRUP", "ab", 1);
    std::string bytes = "FORM" + BE32(static_cast<uint32_t>(4 + content.size())) + "TYPE" + content;
    FlFile* file = OpenBytes(bytes);
    ASSERT_EQ(FlEnterGroup(file, nullptr, nullptr), kFlOk);
    uint32_t tag = 0, size = 0;
    ASSERT_NE(FlReadChunk(file, &tag, &size), nullptr);
    EXPECT_EQ(size, 10u);
    ASSERT_NE(FlReadChunk(file, &tag, &size), nullptr);
    EXPECT_EQ(tag, Tag("GRUP"));
    EXPECT_EQ(size, 2u);
    FlClose(file);
}

TEST(FlChunkTest, ReadStringStopsAtZeroAndLineEnds)
{
    std::string bytes = Group("FOR4", "TYPE", Chunk("TEXT", std::string("ab\ncd\0ef", 8)));
    FlFile* file = OpenBytes(bytes);
    ASSERT_EQ(FlEnterGroup(file, nullptr, nullptr), kFlOk);
    ASSERT_EQ(FlReadChunkHeader(file, nullptr, nullptr), kFlOk);
    char text[8];
    // The line end is kept in the result, while a zero is consumed and dropped.
    EXPECT_STREQ(FlReadString(file, text, sizeof text), "ab\n");
    // A buffer of three holds two characters and the terminator, so reading stops after cd with
    // the zero still unread. The next call meets that zero at once and returns an empty string,
    // not null; null is left for the end of the chunk.
    EXPECT_STREQ(FlReadString(file, text, 3), "cd");
    EXPECT_STREQ(FlReadString(file, text, sizeof text), "");
    EXPECT_STREQ(FlReadString(file, text, sizeof text), "ef");
    EXPECT_EQ(FlReadString(file, text, sizeof text), nullptr);
    EXPECT_EQ(FlReadString(file, text, 1), nullptr);
    FlClose(file);
}

TEST(FlChunkTest, HostileFilesGiveCodesWithoutLargeAllocations)
{
    ScratchFolder folder;
    // A chunk that claims 0x7FFFFFF0 bytes in a file of 20.
    const std::string huge = "FOR4" + BE32(0x7FFFFFF8) + "TEST" + "BIG!" + BE32(0x7FFFFFF0);
    WriteBytes(folder / "huge.iff", huge);
    size_t largest = 0;
    {
        // Records only within this block. The nested string built further down takes 12 bytes a
        // group, 12,000,000 in all, and would break the limit of 1 MiB if it were counted.
        const zeltest::ScopedLargestBlock recording;
        // Both ways of fetching a whole chunk are tried, as each has to check the size before it
        // makes room for the data.
        for (const bool copy : {false, true}) {
            FlFile* file = FlOpenPlain((folder / "huge.iff").c_str(), "r");
            ASSERT_NE(file, nullptr);
            ASSERT_EQ(FlEnterGroup(file, nullptr, nullptr), kFlOk);
            EXPECT_EQ(copy ? FlReadChunkCopy(file, nullptr, nullptr) : FlReadChunk(file, nullptr, nullptr), nullptr);
            EXPECT_EQ(FlGetError(), kFlErrBadSize);
            FlClose(file);
        }
        largest = recording.Largest();
    }
    // The write buffer of a file opened for writing is the largest block the library makes.
    EXPECT_LT(largest, size_t(1) << 20);

    // A million nested groups stop at the nesting limit.
    std::string nested;
    // A group size of 0 is not refused the way the size 2 in the error table is: the walk keeps
    // descending until it reaches the nesting limit. The limit also keeps the depth of the walk
    // from being set by the file.
    for (int i = 0; i < 1000000; ++i)
        nested += "FOR4" + BE32(0) + "NEST";
    FlFile* file = OpenBytes(nested);
    EXPECT_EQ(WalkIff(file), kFlErrTooDeep);
    FlClose(file);

    // A stream chunk without its end marker.
    std::string noMarker = "FOR4" + BE32(0x80000002) + "TYPE" + "DATA" + BE32(0x80000002) + "abcdefgh";
    file = OpenBytes(noMarker);
    ASSERT_EQ(FlEnterGroup(file, nullptr, nullptr), kFlOk);
    ASSERT_EQ(FlReadChunkHeader(file, nullptr, nullptr), kFlOk);
    // With no EOVC before the bytes run out, the end of the chunk cannot be found, and that has a
    // code of its own.
    EXPECT_EQ(FlFinishChunk(file), kFlErrNoEndMarker);
    FlClose(file);
}

TEST(FlChunkTest, FilesCutAtEveryOffsetGiveAnAnswer)
{
    const std::string whole =
        Group("FOR4", "ROOT", Chunk("ONE ", "12345") + Group("FORM", "SUB ", Chunk("TWO ", "123456"), 3)) +
        Group("CAT4", "NEXT", Chunk("DATA", "xy"));
    std::string full = whole;
    FlFile* complete = OpenBytes(full);
    // The uncut bytes must walk to the end first; otherwise the errors expected below could come
    // from the input itself and not from the cut.
    EXPECT_EQ(WalkIff(complete), kFlEnd);
    FlClose(complete);
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        std::string bytes = whole.substr(0, cut);
        FlFile* file = OpenBytes(bytes);
        ASSERT_NE(file, nullptr);
        const int result = WalkIff(file);
        // Whatever the offset, the walk has to return one of the codes that IsIffAnswer accepts.
        EXPECT_TRUE(zeltest::IsIffAnswer(result)) << result;
        // A cut inside a top-level group header reads as the end of the file, and so does one
        // that takes only the padding after a group's last chunk; any other is an error.
        const size_t second = whole.size() - Group("CAT4", "NEXT", Chunk("DATA", "xy")).size();
        // The chunk xy has two data bytes and two of padding, so cuts at the last two offsets lose
        // no data. The same holds for the two bytes just before the second group.
        const bool paddingOnly = cut == second - 2 || cut == second - 1 || cut >= whole.size() - 2;
        // A cut exactly at second leaves a complete first group and may end normally. From second
        // + 12 on the second group's header is whole, so losing any of its chunk header or data
        // must be an error.
        if (cut >= 12 && (cut < second || cut >= second + 12) && !paddingOnly) {
            EXPECT_NE(result, kFlEnd);
        }
        FlClose(file);
    }
}

TEST(FlChunkTest, EmptyFileNameAndBadModeAreErrors)
{
    EXPECT_EQ(FlOpen("", "r"), nullptr);
    // No file object exists after a failed open, so the reason is available only from FlGetError,
    // read right after the call.
    EXPECT_EQ(FlGetError(), kFlErrNoName);
    EXPECT_EQ(FlOpenPlain(nullptr, "r"), nullptr);
    EXPECT_EQ(FlGetError(), kFlErrNoName);
    EXPECT_EQ(FlOpen("x", "a"), nullptr);
    EXPECT_EQ(FlGetError(), kFlErrMode);
    EXPECT_EQ(FlFindFile("", "r"), nullptr);
    EXPECT_EQ(FlGetError(), kFlErrNoName);
    // FlFindFile refuses the write mode that FlOpen accepts.
    EXPECT_EQ(FlFindFile("x", "w"), nullptr);
    EXPECT_EQ(FlGetError(), kFlErrMode);
}
