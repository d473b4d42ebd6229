/*
 * Drives vqIffFile as writer, parser and copier and compares the results with bytes built by Group
 * and Chunk. Writing is tried directly and with buffering, a static setting shared by the class,
 * which switches itself off when the buffered group ends or outgrows its limit. Parsing reports
 * through plain functions or through a Recorder, and both add to the global gCalls, which is
 * cleared before a parse whose calls are compared. Other cases cover copying, prefixed chunks and
 * calls made out of order.
 */
#include "components/iff/FLIB/vqifffile.h"
#include "components/iff/FLIB/flchunk.h"
#include "core/kzelmemoryallocator.h"

#include "components/iff/ifftestbytes.h"
#include "support/iffwalk.h"
#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using namespace ifftest;
using zeltest::ReadBytes;
using zeltest::ScratchFolder;
using zeltest::WriteBytes;

namespace {

/// Writes a header group inside an outer group, buffered or direct.
std::string WriteVersionGroup(const std::string& path, bool buffered, const std::string& data = "0.1")
{
    vqIffFile file;
    EXPECT_TRUE(file.Open(path.c_str(), "w"));
    EXPECT_EQ(file.BeginGroup(vqIffTag("FOR4"), vqIffTag("ROOT")), kFlOk);
    // Set only after the outer group has begun, so the inner group alone is collected in memory.
    vqIffFile::SetBuffered(buffered);
    EXPECT_EQ(file.BeginGroup(vqIffTag("FOR4"), vqIffTag("TQCH")), kFlOk);
    // -1 leaves the size open until EndChunk, while STIM states its four bytes in advance and has
    // to write exactly that many.
    EXPECT_EQ(file.BeginChunk(vqIffTag("VRSN"), -1), kFlOk);
    EXPECT_EQ(file.WriteString(data.c_str()), kFlOk);
    EXPECT_EQ(file.EndChunk(), kFlOk);
    EXPECT_EQ(file.BeginChunk(vqIffTag("STIM"), 4), kFlOk);
    EXPECT_EQ(file.Write("\0\0\0\1", 4), 4u);
    EXPECT_EQ(file.EndChunk(), kFlOk);
    EXPECT_EQ(file.EndGroup(), kFlOk);
    // Holds for both variants: ending the inner group has switched buffering off, so the next
    // EndGroup closes the outer group in the file itself.
    EXPECT_FALSE(vqIffFile::IsBuffered());
    EXPECT_EQ(file.EndGroup(), kFlOk);
    EXPECT_EQ(file.Close(), 0);
    return ReadBytes(path);
}

struct Call
{
    std::string what;
};
// Global because the form, list and chunk functions receive no pointer to caller data.
std::vector<std::string> gCalls;

int RecordForm(vqIffFile*, const vqIffTag* tag, const vqIffTag* type)
{
    gCalls.push_back("form " + zeltest::IffTagText(tag->Value()) + " " + zeltest::IffTagText(type->Value()));
    return 0;
}
int RecordList(vqIffFile*, const vqIffTag* tag, const vqIffTag*)
{
    gCalls.push_back("list " + zeltest::IffTagText(tag->Value()));
    return 0;
}
int RecordChunk(vqIffFile*, const vqIffTag* tag, uint32_t size)
{
    gCalls.push_back("chunk " + zeltest::IffTagText(tag->Value()) + " " + std::to_string(size));
    return 0;
}

// Overrides hooks of the second family, which SetKind(2) selects. OnChunk1 belongs to another
// family and is overridden only so that a wrong choice would show up in the log.
class Recorder : public vqIffParserCallback
{
public:
    int OnForm2(vqIffFile*, const vqIffTag* tag, const vqIffTag*) override
    {
        gCalls.push_back("hook form " + zeltest::IffTagText(tag->Value()));
        return 0;
    }
    int OnChunk2(vqIffFile*, const vqIffTag* tag, uint32_t) override
    {
        gCalls.push_back("hook chunk " + zeltest::IffTagText(tag->Value()));
        // With mStopAt at 0 no tag used here matches, so the walk goes on; otherwise it ends at
        // the chosen chunk, after that chunk has been logged.
        return mStopAt == tag->Value() ? kFlStopWalk : 0;
    }
    int OnChunk1(vqIffFile*, const vqIffTag*, uint32_t) override
    {
        gCalls.push_back("wrong family");
        return 0;
    }
    uint32_t mStopAt = 0;
};

} // namespace

TEST(VqIffFileTest, BufferedGroupWritesTheDirectBytesAndSwitchesItselfOff)
{
    ScratchFolder folder;
    const std::string direct = WriteVersionGroup(folder / "direct.iff", false);
    const std::string buffered = WriteVersionGroup(folder / "buffered.iff", true);
    EXPECT_EQ(buffered, direct);
    // The size 28 checked below is 4 for the type and 8 + 4 for each of the two chunks.
    const std::string inner = Group("FOR4", "TQCH", Chunk("VRSN", std::string("0.1", 4)) + Chunk("STIM", std::string("\0\0\0\1", 4)));
    EXPECT_EQ(direct, Group("FOR4", "ROOT", inner));
    EXPECT_EQ(inner.substr(0, 24), "FOR4" + BE32(28) + "TQCH" + "VRSN" + BE32(4) + std::string("0.1", 4));
    vqIffFile::ReleaseBuffers();
}

TEST(VqIffFileTest, BufferedGroupAtTopLevel)
{
    ScratchFolder folder;
    vqIffFile file;
    ASSERT_TRUE(file.Open((folder / "top.iff").c_str(), "w"));
    vqIffFile::SetBuffered(true);
    ASSERT_EQ(file.BeginGroup(vqIffTag("FOR4"), vqIffTag("TQCH")), kFlOk);
    ASSERT_EQ(file.BeginChunk(vqIffTag("VRSN"), -1), kFlOk);
    // The limit of 1 keeps one character and adds the closing zero, so the chunk holds 2 bytes and
    // is padded to 4.
    ASSERT_EQ(file.WriteString("0.1", 1), kFlOk);
    ASSERT_EQ(file.EndChunk(), kFlOk);
    ASSERT_EQ(file.EndGroup(), kFlOk);
    ASSERT_EQ(file.Close(), 0);
    EXPECT_EQ(ReadBytes(folder / "top.iff"), Group("FOR4", "TQCH", Chunk("VRSN", std::string("0", 2))));
    vqIffFile::ReleaseBuffers();
}

TEST(VqIffFileTest, BufferedGroupsPastTheLimitFallBackToUnknownSizes)
{
    ScratchFolder folder;
    // More than a buffered group can hold, so the second file has to change over to direct writing
    // partway.
    const std::string big(70000, 'b');
    const std::string direct = WriteVersionGroup(folder / "direct.iff", false, big);
    const std::string buffered = WriteVersionGroup(folder / "buffered.iff", true, big);
    EXPECT_EQ(buffered, direct);

    // Past the limit the group is begun at once with an unknown size, before its end.
    vqIffFile file;
    ASSERT_TRUE(file.Open((folder / "fallback.iff").c_str(), "w"));
    ASSERT_EQ(file.BeginGroup(vqIffTag("FOR4"), vqIffTag("ROOT")), kFlOk);
    vqIffFile::SetBuffered(true);
    ASSERT_EQ(file.BeginGroup(vqIffTag("FOR4"), vqIffTag("TQCH")), kFlOk);
    ASSERT_EQ(file.BeginChunk(vqIffTag("VRSN"), -1), kFlOk);
    ASSERT_EQ(file.Write(big.data(), 100), 100u);
    // Only the outer header is in the file so far: tag, size and type, 12 bytes. The 100 bytes of
    // data still wait in the buffer.
    EXPECT_EQ(FlSync(file.GetFile()), kFlOk);
    EXPECT_EQ(ReadBytes(folder / "fallback.iff").size(), 12u);
    // This write passes the limit: what was collected goes to the file with open sizes, and
    // buffering ends while group and chunk are still open.
    ASSERT_EQ(file.Write(big.data(), big.size()), big.size());
    EXPECT_FALSE(vqIffFile::IsBuffered());
    EXPECT_EQ(FlSync(file.GetFile()), kFlOk);
    // Skips the 12 bytes of the outer header. The next 24 are the inner group's 12, the chunk's
    // tag and size, 8, and the first 4 bytes of data.
    EXPECT_EQ(ReadBytes(folder / "fallback.iff").substr(12, 24),
              "FOR4" + BE32(0x80000001) + "TQCH" + "VRSN" + BE32(0x80000001) + big.substr(0, 4));
    ASSERT_EQ(file.EndChunk(), kFlOk);
    ASSERT_EQ(file.EndGroup(), kFlOk);
    ASSERT_EQ(file.Close(), 0);
    // Both writes belong to one chunk of 100 + 70000 bytes, and the sizes are filled in once chunk
    // and groups have ended.
    const std::string data = big.substr(0, 100) + big;
    EXPECT_EQ(ReadBytes(folder / "fallback.iff"), Group("FOR4", "ROOT", Group("FOR4", "TQCH", Chunk("VRSN", data))));
    vqIffFile::ReleaseBuffers();
}

TEST(VqIffFileTest, ParseCallsHooksInFileOrder)
{
    ScratchFolder folder;
    WriteBytes(folder / "p.iff", Group("FOR4", "TYPE", Chunk("ONE ", "1") + Chunk("TWO ", "22")));
    vqIffFile file((folder / "p.iff").c_str(), "r");
    ASSERT_NE(file.GetFile(), nullptr);
    file.SetFormFunction(RecordForm);
    file.SetListFunction(RecordList);
    file.SetChunkFunction(RecordChunk);
    gCalls.clear();
    // The chunk function gets the data size without padding, 1 and 2 here, although each chunk
    // takes up 4 bytes of data in the file. Two GEND calls of size 0 follow the last chunk.
    EXPECT_EQ(file.Parse(), kFlEnd);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"form FOR4 TYPE", "chunk ONE  1", "chunk TWO  2", "chunk GEND 0",
                                                "chunk GEND 0"}));
    // Reaching the end is a normal result and leaves no error code behind.
    EXPECT_EQ(FlGetError(), kFlOk);
}

TEST(VqIffFileTest, ParseWithACallbackObject)
{
    std::string bytes = Group("FOR4", "TYPE", Chunk("ONE ", "1") + Group("CAT4", "LIST", Chunk("TWO ", "22")));
    vqIffFile file;
    // A failed open leaves the object usable; the same one opens a real file below.
    ASSERT_TRUE(file.Open("unused-name-that-does-not-exist", "r") == false);
    Recorder recorder;
    EXPECT_FALSE(recorder.SetKind(0));
    EXPECT_FALSE(recorder.SetKind(5));
    ASSERT_TRUE(recorder.SetKind(2));

    ScratchFolder folder;
    WriteBytes(folder / "c.iff", bytes);
    ASSERT_TRUE(file.Open((folder / "c.iff").c_str(), "r"));
    file.SetCallback(&recorder, &vqIffParserCallback::OnForm2, nullptr);
    gCalls.clear();
    // A list group met without a list method is refused instead of stopping the process.
    EXPECT_EQ(file.Parse(), kFlErrOutOfOrder);
    EXPECT_EQ(FlGetError(), kFlErrOutOfOrder);

    // A null name starts the same file again from its beginning, so the second parse walks the
    // same tree.
    ASSERT_TRUE(file.Reopen(nullptr, "r"));
    file.SetCallback(&recorder, &vqIffParserCallback::OnForm2, &vqIffParserCallback::OnList2);
    recorder.mStopAt = Tag("TWO ");
    gCalls.clear();
    // The refused parse left its code behind, which would otherwise hide whether the next one sets
    // any.
    FlSetError(kFlOk);
    EXPECT_EQ(file.Parse(), kFlStopWalk);
    EXPECT_EQ(FlGetError(), kFlOk);
    // The list group leaves no entry because Recorder does not override OnList2, yet the walk goes
    // into it and reaches the chunk inside.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"hook form FOR4", "hook chunk ONE ", "hook chunk TWO "}));
}

TEST(VqIffFileTest, CopyItemCopiesTheTree)
{
    ScratchFolder folder;
    const std::string tree = Group("FOR4", "ROOT", Chunk("ONE ", "12345") + Group("FOR4", "SUB ", Chunk("TWO ", "22"))) +
                             Group("FOR4", "NEXT", "");
    WriteBytes(folder / "src.iff", tree);
    vqIffFile source((folder / "src.iff").c_str(), "r");
    vqIffFile destination((folder / "dst.iff").c_str(), "w");
    // Each call copies one top-level group with everything inside it: first ROOT, then the empty
    // NEXT. The third finds nothing more and returns kFlEnd.
    EXPECT_EQ(source.CopyItem(destination), kFlOk);
    EXPECT_EQ(source.CopyItem(destination), kFlOk);
    EXPECT_EQ(source.CopyItem(destination), kFlEnd);
    // Closed before the comparison so that all bytes have reached the file.
    EXPECT_EQ(destination.Close(), 0);
    EXPECT_EQ(ReadBytes(folder / "dst.iff"), tree);
}

TEST(VqIffFileTest, PrefixedChunksAndTakers)
{
    ScratchFolder folder;
    {
        // The object goes out of scope at the end of this block, which closes the file before it
        // is read back.
        vqIffFile file((folder / "x.iff").c_str(), "w");
        ASSERT_EQ(file.BeginGroup(vqIffTag("FOR4"), vqIffTag("TYPE")), kFlOk);
        // The six bytes are a big-endian 7 in four bytes, a one for the flag and the letter z, in
        // the order the Take calls below fetch them.
        ASSERT_EQ(file.WritePrefixedChunk(vqIffTag("DATA"), 6, "\0\0\0\7\1z", 0x64636261u), kFlOk);
        ASSERT_EQ(file.WriteChunk(vqIffTag("TINY"), 2, "ab"), kFlOk);
        ASSERT_EQ(file.WritePrefixedChunk(vqIffTag("DATA"), 1, "q", 0x64636261u), kFlOk);
        ASSERT_EQ(file.EndGroup(), kFlOk);
    }
    vqIffFile file((folder / "x.iff").c_str(), "r");
    ASSERT_EQ(FlEnterGroup(file.GetFile(), nullptr, nullptr), kFlOk);
    vqIffTag tag;
    uint32_t size = 0, prefix = 0;
    const unsigned char* data = file.ReadPrefixedChunk(&tag, &size, &prefix);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(tag, vqIffTag("DATA"));
    // The size covers the data alone; the four bytes of the prefix are not counted.
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(prefix, 0x64636261u);
    int remaining = static_cast<int>(size);
    int32_t value = 0;
    bool flag = false;
    char c = 0;
    // Each Take call returns the pointer moved on and lowers the count by what it used: 6, then 2,
    // 1 and 0. With nothing left, the next call returns null.
    data = vqIffFile::TakeInt32(data, &remaining, &value);
    EXPECT_EQ(value, 7);
    data = vqIffFile::TakeBool(data, &remaining, &flag);
    EXPECT_TRUE(flag);
    data = vqIffFile::TakeChar(data, &remaining, &c);
    EXPECT_EQ(c, 'z');
    EXPECT_EQ(remaining, 0);
    EXPECT_EQ(vqIffFile::TakeChar(data, &remaining, &c), nullptr);
    // TINY has only two bytes, too few for a prefix, so null comes back. The chunk is used up all
    // the same, since the next call gets the last DATA.
    EXPECT_EQ(file.ReadPrefixedChunk(&tag, &size, &prefix), nullptr);
    unsigned char* copy = file.ReadPrefixedChunkCopy(&tag, &size, &prefix);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(copy[0], 'q');
    // The copy belongs to the caller, and its allocation starts at the prefix, four bytes before
    // the pointer returned.
    ZelSdkFree(copy - 4);
}

TEST(VqIffFileTest, PreconditionsGiveErrors)
{
    vqIffFile unopened;
    EXPECT_EQ(unopened.Close(), -1);
    EXPECT_EQ(unopened.Abort(), -1);
    EXPECT_EQ(unopened.Parse(), kFlErrOutOfOrder);

    ScratchFolder folder;
    vqIffFile file((folder / "p.iff").c_str(), "w");
    vqIffFile::SetBuffered(true);
    // Buffering is on but no group has begun, so ending or writing anything is out of order.
    EXPECT_EQ(file.EndGroup(), kFlErrOutOfOrder);
    EXPECT_EQ(file.EndChunk(), kFlErrOutOfOrder);
    EXPECT_EQ(file.Write("x", 1), 0u);
    EXPECT_EQ(FlGetError(), kFlErrOutOfOrder);
    ASSERT_EQ(file.BeginGroup(vqIffTag("FOR4"), vqIffTag("A   ")), kFlOk);
    // The buffer holds one group at a time, so a second one inside it is refused.
    EXPECT_EQ(file.BeginGroup(vqIffTag("FOR4"), vqIffTag("B   ")), kFlErrOutOfOrder);
    // The group begun above existed only in memory. Switching off and releasing the buffers drops
    // it, so the next EndGroup finds nothing open and no trace of it reaches the file.
    vqIffFile::SetBuffered(false);
    vqIffFile::ReleaseBuffers();
    EXPECT_EQ(file.EndGroup(), kFlErrOutOfOrder);

    // Opening an open object closes the first file.
    ASSERT_EQ(file.BeginGroup(vqIffTag("FOR4"), vqIffTag("A   ")), kFlOk);
    ASSERT_TRUE(file.Open((folder / "q.iff").c_str(), "w"));
    // The first file was closed with its group still open, and the size was completed to 4, the
    // type alone.
    EXPECT_EQ(ReadBytes(folder / "p.iff"), Group("FOR4", "A   ", ""));
}
