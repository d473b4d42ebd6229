/*
 * Checks the reader and writer of the cache's IFF files against bytes put together by hand, so
 * that the layout on disk is fixed and not merely consistent with itself. Header, TimeGroup and
 * BEDouble build the expected or input files, and CountingIO counts opens and rewinds while
 * searching. A file is a header group followed by channel groups. Readers find a time, then a
 * channel, then read the size before the array, and leave the group before the next search.
 * Further tests cover damaged input, replacing a file on close, appending and general chunks.
 */
#include "components/vqCache/vqcachefileio.h"

#include "components/iff/ifftestbytes.h"
#include "support/scratchfolder.h"
#include "support/vqcachechecks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

using namespace zelsdk_2012_0;
using ifftest::BE32;
using ifftest::Chunk;
using ifftest::Group;
using vqString::IString;
using zeltest::ReadBytes;
using zeltest::ScratchFolder;
using zeltest::Utf8;
using zeltest::WriteBytes;

namespace {

// Gives the eight bytes of a double with the high word first: 1.5 becomes 3F F8 followed by six
// zero bytes. memcpy takes the bits without breaking the aliasing rules.
std::string BEDouble(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, 8);
    return BE32(static_cast<uint32_t>(bits >> 32)) + BE32(static_cast<uint32_t>(bits));
}

// The version's default is built with length 4 so that the zero after "0.1" is part of the chunk.
// The constructor that takes only a pointer would stop before it.
std::string Header(const std::string& version = std::string("0.1", 4), int start = 0, int end = 1)
{
    return Group("FOR4", "CACH",
                 Chunk("VRSN", version) + Chunk("STIM", BE32(static_cast<uint32_t>(start))) +
                     Chunk("ETIM", BE32(static_cast<uint32_t>(end))));
}

/// One channel group of a one-file cache: its time and one double record per name.
std::string TimeGroup(int t, const std::string& type = "MYCH", const std::string& name = "cloth", double value = 0)
{
    // The time comes first because a group is matched by its first chunk, and SIZE stands before
    // the array because it tells how many elements follow. The name carries its ending zero byte.
    return Group("FOR4", type,
                 Chunk("TIME", BE32(static_cast<uint32_t>(t))) + Chunk("CHNM", name + std::string(1, '\0')) +
                     Chunk("SIZE", BE32(1)) + Chunk("DBLA", BEDouble(value)));
}

/// Counts the files it opens and the rewinds it makes.
class CountingIO : public vqCacheFileIffIO
{
public:
    // The counters are public and start at 0, so a test can read them directly after each search.
    explicit CountingIO(int mode) : vqCacheFileIffIO(mode) {}
    // Counts the attempt before passing it on, so a failed open is counted too. A rewind that went
    // through this virtual method would show up here.
    bool Open(const IString& path) override
    {
        ++mOpens;
        return vqCacheFileIffIO::Open(path);
    }
    // Counts the rewinds that a search makes by itself; the tests that use this class do not call
    // Reopen directly.
    bool Reopen() override
    {
        ++mReopens;
        return vqCacheFileIffIO::Reopen();
    }
    int mOpens = 0;
    int mReopens = 0;
};

// The total is 8 bytes of group tag and size, 4 of type and three chunks of 12 each: 8 + 4 + 36 =
// 48. The group's size field leaves out its own first 8 bytes, hence 40, or 0x28.
TEST(vqCacheFileIffIO, HeaderIsExactlyItsFortyEightBytes)
{
    ScratchFolder folder;
    vqCacheFileIffIO io(vqCacheFileIO::kWrite);
    ASSERT_TRUE(io.Open(Utf8(folder / "cloth.qm")));
    // A file opened for writing has no header to read, and the refused call does not disturb the
    // write that follows.
    EXPECT_FALSE(io.ReadHeader());
    ASSERT_TRUE(io.WriteHeader(Utf8("0.1"), 0, 1));
    ASSERT_TRUE(io.Close());
    const std::string bytes = ReadBytes(folder / "cloth.qm");
    // The literals are split after \x28 and \x04 because the next characters are hex digits and
    // would join the escape. The length is given because the text contains zero bytes.
    const std::string expected("FOR4\0\0\0\x28" "CACH" "VRSN\0\0\0\x04" "0.1\0" "STIM\0\0\0\x04\0\0\0\0"
                               "ETIM\0\0\0\x04\0\0\0\x01",
                               48);
    EXPECT_EQ(bytes, expected);

    vqCacheFileIffIO reader(vqCacheFileIO::kRead);
    // Opening for reading already reads the header, so the version and the times are available
    // without another call.
    ASSERT_TRUE(reader.Open(Utf8(folder / "cloth.qm")));
    EXPECT_EQ(reader.GetVersion(), IString(L"0.1"));
    EXPECT_EQ(reader.GetStartTime(), 0);
    EXPECT_EQ(reader.GetEndTime(), 1);
}

// Writes one time through the API and compares the whole file with bytes built by hand, then reads
// the same record back under both group types.
TEST(vqCacheFileIffIO, WrittenTimeIsAGroupOfItsRecords)
{
    ScratchFolder folder;
    const std::string path = folder / "cloth.qm";
    vqCacheFileIffIO io(vqCacheFileIO::kWrite);
    ASSERT_TRUE(io.Open(Utf8(path)));
    ASSERT_TRUE(io.WriteHeader(Utf8("0.1"), 0, 1));
    ASSERT_TRUE(io.BeginChannelGroup());
    ASSERT_TRUE(io.WriteTime(250));
    ASSERT_TRUE(io.WriteChannelName(Utf8("cloth")));
    const double points[6] = {1.5, -2, 3, 4, 5, 6.25};
    // Writes two chunks, the SIZE and the data. The count is in points, so 2 covers all six
    // doubles.
    ASSERT_TRUE(io.WriteDoubleVectorArray(points, 2));
    ASSERT_TRUE(io.EndGroup());
    ASSERT_TRUE(io.Close());

    std::string values;
    for (double value : points)
        values += BEDouble(value);
    // SIZE holds 2, the number of points, while DVCA holds 48 bytes, 2 points of 3 doubles of 8
    // bytes.
    const std::string record = Chunk("TIME", BE32(250)) + Chunk("CHNM", std::string("cloth\0", 6)) +
                               Chunk("SIZE", BE32(2)) + Chunk("DVCA", values);
    EXPECT_EQ(ReadBytes(path), Header() + Group("FOR4", "MYCH", record));
    // The name of five characters: size 6, then two zero bytes.
    EXPECT_NE(ReadBytes(path).find(std::string("CHNM\0\0\0\x06" "cloth\0\0\0", 16)), std::string::npos);

    // Groups of the other channel-group type read the same.
    for (const char* type : {"MYCH", "TQCH"}) {
        SCOPED_TRACE(type);
        WriteBytes(path, Header() + Group("FOR4", type, record));
        vqCacheFileIffIO reader(vqCacheFileIO::kRead);
        ASSERT_TRUE(reader.Open(Utf8(path)));
        int found = 0;
        // On success the reader stands inside the matching group, so FindChannel, ReadSize and the
        // array read continue from there in file order.
        ASSERT_TRUE(reader.FindTime(250, found));
        EXPECT_EQ(found, 250);
        ASSERT_TRUE(reader.FindChannel(Utf8("cloth")));
        EXPECT_EQ(reader.ReadSize(), 2u);
        double read[6] = {};
        ASSERT_TRUE(reader.ReadDoubleVectorArray(read, 2));
        // Compares bits, not values, so a change in the sign of zero or the last digit would be
        // noticed.
        EXPECT_EQ(std::memcmp(read, points, sizeof points), 0);
        EXPECT_TRUE(reader.LeaveGroup());
    }
}

// Uses one group with only names and one with only arrays, which shows that the calls can be used
// separately and that chunks come back in the order they were written.
TEST(vqCacheFileIffIO, ArraysOfEveryTypeRoundTrip)
{
    ScratchFolder folder;
    const std::string path = folder / "types.qm";
    // Negative zero equals zero under ==, so only the byte comparison below proves that its sign
    // survives.
    const double doubles[3] = {1e300, -0.0, 2.5};
    const float floats[6] = {1.5f, -3.25f, 1e-30f, 7, 8, 9};
    // The smallest int is written as a subtraction because 2147483648 by itself does not fit an
    // int.
    const int32_t ints[3] = {-2147483647 - 1, 0, 2147483647};
    {
        vqCacheFileIffIO io(vqCacheFileIO::kWrite);
        ASSERT_TRUE(io.Open(Utf8(path)));
        ASSERT_TRUE(io.WriteHeader(Utf8("0.1"), 250, 250));
        ASSERT_TRUE(io.BeginChannelGroup());
        for (const char* name : {"d", "f", "i", "fv", "empty"})
            ASSERT_TRUE(io.WriteChannelName(Utf8(name))) << name;
        ASSERT_TRUE(io.EndGroup());
        ASSERT_TRUE(io.BeginChannelGroup());
        ASSERT_TRUE(io.WriteDoubleArray(doubles, 3));
        // Only the first three of the six floats go here; the vector array below uses all six as
        // two points.
        ASSERT_TRUE(io.WriteFloatArray(floats, 3));
        ASSERT_TRUE(io.WriteIntArray(ints, 3));
        ASSERT_TRUE(io.WriteFloatVectorArray(floats, 2));
        // A null pointer is accepted when there is nothing to write and refused when an element is
        // promised. The refusal leaves the group in order, as the read back shows.
        ASSERT_TRUE(io.WriteDoubleArray(nullptr, 0));
        EXPECT_FALSE(io.WriteDoubleArray(nullptr, 1));
        ASSERT_TRUE(io.EndGroup());
    }
    vqCacheFileIffIO io(vqCacheFileIO::kRead);
    ASSERT_TRUE(io.Open(Utf8(path)));
    EXPECT_EQ(io.GetStartTime(), 250);
    EXPECT_EQ(io.GetEndTime(), 250);
    ASSERT_TRUE(io.FindChannelGroup());
    IString name;
    for (const wchar_t* expected : {L"d", L"f", L"i", L"fv", L"empty"}) {
        ASSERT_TRUE(io.ReadChannelName(name));
        EXPECT_EQ(name, IString(expected));
    }
    // All five names are used up. The failure stays within this group, so LeaveGroup and the next
    // group still work.
    EXPECT_FALSE(io.ReadChannelName(name));
    ASSERT_TRUE(io.LeaveGroup());
    ASSERT_TRUE(io.FindChannelGroup());
    double d[3] = {};
    float f[6] = {};
    int32_t i[3] = {};
    EXPECT_EQ(io.ReadSize(), 3u);
    ASSERT_TRUE(io.ReadDoubleArray(d, 3));
    EXPECT_EQ(io.ReadSize(), 3u);
    ASSERT_TRUE(io.ReadFloatArray(f, 3));
    EXPECT_EQ(io.ReadSize(), 3u);
    ASSERT_TRUE(io.ReadIntArray(i, 3));
    EXPECT_EQ(std::memcmp(d, doubles, sizeof d), 0);
    // Only three floats have been read so far; the remaining three slots of the array are filled
    // by the vector read below.
    EXPECT_EQ(std::memcmp(f, floats, 3 * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(i, ints, sizeof i), 0);
    EXPECT_EQ(io.ReadSize(), 2u);
    ASSERT_TRUE(io.ReadFloatVectorArray(f, 2));
    EXPECT_EQ(std::memcmp(f, floats, sizeof f), 0);
    // The empty array still has its own SIZE chunk, and reading it needs no buffer.
    EXPECT_EQ(io.ReadSize(), 0u);
    EXPECT_TRUE(io.ReadDoubleArray(nullptr, 0));
}

// Reading times in ascending order never goes back; an earlier time goes back once.
TEST(vqCacheFileIffIO, FindTimeRewindsAtMostOnce)
{
    ScratchFolder folder;
    const std::string path = folder / "cloth.qm";
    // The three groups lie in ascending order, so the position in the file decides whether a
    // search can go forward or has to start again from the top.
    WriteBytes(path, Header() + TimeGroup(250) + TimeGroup(500) + TimeGroup(750));
    CountingIO io(vqCacheFileIO::kRead);
    ASSERT_TRUE(io.Open(Utf8(path)));
    int found = 0;
    for (int t : {250, 500, 750}) {
        ASSERT_TRUE(io.FindTime(t, found)) << t;
        EXPECT_EQ(found, t);
        // The group has to be left before the next search, because FindTime ends inside the group
        // it found.
        ASSERT_TRUE(io.LeaveGroup());
    }
    EXPECT_EQ(io.mReopens, 0);
    // The reader is past 750, so 500 lies behind it and costs the one rewind.
    ASSERT_TRUE(io.FindTime(500, found));
    EXPECT_EQ(io.mReopens, 1);
    ASSERT_TRUE(io.LeaveGroup());
    ASSERT_TRUE(io.FindTime(750, found));
    // 750 lies ahead of the group just left, so the count stays at 1.
    EXPECT_EQ(io.mReopens, 1);
    ASSERT_TRUE(io.LeaveGroup());
    // The same time again: its group has already been passed, so nothing is found ahead and the
    // search starts from the top once more.
    ASSERT_TRUE(io.FindTime(750, found));
    EXPECT_EQ(io.mReopens, 2);

    // A time between two groups fails, after at most one rewind.
    CountingIO between(vqCacheFileIO::kRead);
    ASSERT_TRUE(between.Open(Utf8(path)));
    EXPECT_FALSE(between.FindTime(300, found));
    EXPECT_LE(between.mReopens, 1);
    // The count runs on from the search for 300, so the limit of 2 allows one rewind for each of
    // the two failed searches.
    EXPECT_FALSE(between.FindTime(1000, found));
    EXPECT_LE(between.mReopens, 2);
}

// A backward search reads the file again from its top: the header read at the open still
// holds, and the groups after it are found as at the first pass.
TEST(vqCacheFileIffIO, RewindKeepsTheHeaderAndFindsEveryGroup)
{
    ScratchFolder folder;
    const std::string path = folder / "cloth.qm";
    // The times 5 and 6 are common to all cases and differ from the usual 0 and 1, so a header
    // that fell back to such values would be noticed.
    const std::string times = Chunk("STIM", BE32(5)) + Chunk("ETIM", BE32(6));
    struct Case
    {
        const char* what;
        std::string header;
        const wchar_t* version;
    };
    // The headers differ in length and in their first and last chunks, so a rewind that assumed a
    // fixed header size would miss the first group after it.
    const Case cases[] = {
        {"plain header", Group("FOR4", "CACH", Chunk("VRSN", std::string("9\0", 2)) + times), L"9"},
        {"another first chunk", Group("FOR4", "CACH", Chunk("NOTE", "xy") + times), L""},
        {"chunks after the times",
         Group("FOR4", "CACH", Chunk("VRSN", std::string("9\0", 2)) + times + Chunk("MORE", "zz")), L"9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The two groups hold different values, 3 and 4, so reading the wrong group cannot pass.
        WriteBytes(path, c.header + TimeGroup(250, "MYCH", "cloth", 3) + TimeGroup(500, "MYCH", "cloth", 4));
        CountingIO io(vqCacheFileIO::kRead);
        ASSERT_TRUE(io.Open(Utf8(path)));
        // The order 500, 250, 500, 250 alternates between going forward and going back. Only the
        // two steps to 250 need a rewind, which gives the count of 2 below.
        for (const auto& [t, expected] : {std::pair<int, double>{500, 4}, {250, 3}, {500, 4}, {250, 3}}) {
            int found = 0;
            ASSERT_TRUE(io.FindTime(t, found)) << t;
            ASSERT_TRUE(io.FindChannel(Utf8("cloth")));
            EXPECT_EQ(io.ReadSize(), 1u);
            double value = 0;
            ASSERT_TRUE(io.ReadDoubleArray(&value, 1));
            EXPECT_EQ(value, expected) << t;
            ASSERT_TRUE(io.LeaveGroup());
        }
        EXPECT_EQ(io.mReopens, 2);
        EXPECT_EQ(io.mOpens, 1) << "a rewind opens nothing";
        // The version and the times were read at the open and must still be there after the
        // rewinds, including the empty version of the second case.
        EXPECT_EQ(io.GetVersion(), IString(c.version));
        EXPECT_EQ(io.GetStartTime(), 5);
        EXPECT_EQ(io.GetEndTime(), 6);
    }
}

// Puts two groups that must be passed over in front of the right one: in the first the time is not
// the first chunk, in the second it has two bytes and not four. The value 9 proves that the third
// group was chosen.
TEST(vqCacheFileIffIO, GroupsWithoutReadableTimeNeverMatch)
{
    ScratchFolder folder;
    const std::string path = folder / "cloth.qm";
    // This group does hold a TIME of 250, but behind the name, and that does not count.
    const std::string timeless = Group("FOR4", "MYCH", Chunk("CHNM", std::string("cloth\0", 6)) + Chunk("TIME", BE32(250)));
    const std::string shortTime = Group("FOR4", "MYCH", Chunk("TIME", std::string(2, '\0')));
    WriteBytes(path, Header() + timeless + shortTime + TimeGroup(250, "MYCH", "cloth", 9));
    vqCacheFileIffIO io(vqCacheFileIO::kRead);
    ASSERT_TRUE(io.Open(Utf8(path)));
    int found = 0;
    ASSERT_TRUE(io.FindTime(250, found));
    ASSERT_TRUE(io.FindChannel(Utf8("cloth")));
    EXPECT_EQ(io.ReadSize(), 1u);
    double value = 0;
    ASSERT_TRUE(io.ReadDoubleArray(&value, 1));
    EXPECT_EQ(value, 9.0);
}

// A count that does not match the stored chunk must fail before anything is copied. Covers a
// caller asking for 100 where 99 are stored, and counts so large that their byte size overflows.
TEST(vqCacheFileIffIO, ArrayOfAnotherCountLeavesTheCallersArray)
{
    ScratchFolder folder;
    const std::string path = folder / "cloth.qm";
    std::string values;
    for (int i = 0; i < 99; ++i)
        values += BEDouble(i);
    // And a count whose bytes wrap 32 bits onto an empty chunk.
    const std::string record = Chunk("TIME", BE32(0)) + Chunk("SIZE", BE32(99)) + Chunk("DBLA", values) +
                               Chunk("SIZE", BE32(0x20000000)) + Chunk("DBLA", "") +
                               Chunk("SIZE", BE32(0x20000000)) + Chunk("DBLA", "");
    WriteBytes(path, Header() + Group("FOR4", "MYCH", record));
    vqCacheFileIffIO io(vqCacheFileIO::kRead);
    ASSERT_TRUE(io.Open(Utf8(path)));
    ASSERT_TRUE(io.FindChannelGroup());
    int t = -1;
    ASSERT_TRUE(io.ReadTime(t));
    EXPECT_EQ(t, 0);
    // Filled with -1, a value that is not in the file, so a partial copy would be visible.
    std::vector<double> array(100, -1.0);
    EXPECT_EQ(io.ReadSize(), 99u);
    EXPECT_FALSE(io.ReadDoubleArray(array.data(), 100));
    for (double value : array)
        ASSERT_EQ(value, -1.0);
    // The next count is found after the refused read, so a failure does not leave the reader stuck
    // on the old array.
    EXPECT_EQ(io.ReadSize(), 0x20000000u);
    // The array holds 100 doubles, so accepting this count would permit a write far beyond its
    // end.
    EXPECT_FALSE(io.ReadDoubleArray(array.data(), 0x20000000u));
    EXPECT_EQ(io.ReadSize(), 0x20000000u);
    EXPECT_FALSE(io.ReadDoubleVectorArray(array.data(), 0x20000000u));
    EXPECT_EQ(array[0], -1.0);
}

TEST(vqCacheFileIffIO, HeaderVariants)
{
    ScratchFolder folder;
    const std::string path = folder / "h.qm";
    struct Case
    {
        const char* what;
        std::string bytes;
        bool reads;
        const wchar_t* version;
    };
    // The first chunk takes the place of the version whatever its tag: NOTE gives an empty version
    // and the times are still read, but with STIM in front the start time is used up in that place
    // and the header fails.
    const Case cases[] = {
        {"no version chunk", Group("FOR4", "CACH", Chunk("STIM", BE32(5)) + Chunk("ETIM", BE32(6))), false, L""},
        {"another first chunk",
         Group("FOR4", "CACH", Chunk("NOTE", "x") + Chunk("STIM", BE32(5)) + Chunk("ETIM", BE32(6))), true, L""},
        {"extra chunks after the times",
         Group("FOR4", "CACH", Chunk("VRSN", std::string("9\0", 2)) + Chunk("STIM", BE32(5)) + Chunk("ETIM", BE32(6)) +
                                   Chunk("MORE", "zz")),
         true, L"9"},
        {"short start time", Group("FOR4", "CACH", Chunk("VRSN", std::string("9\0", 2)) + Chunk("STIM", "\0\0")), false,
         L""},
        {"another group type", Group("FOR4", "CACX", Chunk("VRSN", std::string("9\0", 2))), false, L""},
        {"empty file", "", false, L""},
        {"not IFF", "hello, world", false, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(path, c.bytes);
        vqCacheFileIffIO io(vqCacheFileIO::kRead);
        EXPECT_EQ(io.Open(Utf8(path)), c.reads);
        // An open that fails on the header must also leave the file closed, so both checks use the
        // same expectation.
        EXPECT_EQ(io.IsOpen(), c.reads);
        // The getters are checked only after a successful open; the version given in the refused
        // cases is not used.
        if (c.reads) {
            EXPECT_EQ(io.GetVersion(), IString(c.version));
            EXPECT_EQ(io.GetStartTime(), 5);
            EXPECT_EQ(io.GetEndTime(), 6);
        }
    }
    vqCacheFileIffIO io(vqCacheFileIO::kRead);
    EXPECT_FALSE(io.Open(IString()));
    EXPECT_FALSE(io.Open(Utf8(folder / "missing.qm")));
    // Both opens above failed, so there is no file to go back to.
    EXPECT_FALSE(io.Reopen());
}

// A file written is complete before it takes the target's place; reopening one being written
// would empty it and is refused.
TEST(vqCacheFileIffIO, WrittenFileReplacesTheOldOneWhenClosed)
{
    ScratchFolder folder;
    const std::string path = folder / "cloth.qm";
    // Stands for an earlier file, so the test can tell which of the two is in place before and
    // after the close.
    WriteBytes(path, "old");
    {
        vqCacheFileIffIO io(vqCacheFileIO::kWrite);
        ASSERT_TRUE(io.Open(Utf8(path)));
        ASSERT_TRUE(io.WriteHeader(Utf8("0.1"), 0, 1));
        EXPECT_FALSE(io.Reopen());
        // The header has been written by now, but not to the target, which still has its old
        // content.
        EXPECT_EQ(ReadBytes(path), "old");
    }
    // Nothing called Close: leaving the block destroyed the object, and that finished the file and
    // put it in place.
    EXPECT_EQ(ReadBytes(path), Header());
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        (void)entry;
        ++files;
    }
    // One file is left, so the one used while writing has not stayed behind beside the target.
    EXPECT_EQ(files, 1);

    // A target in a folder that does not exist cannot be written.
    vqCacheFileIffIO io(vqCacheFileIO::kWrite);
    EXPECT_FALSE(io.Open(Utf8(folder / "none/cloth.qm")));
}

// Append mode keeps the existing bytes and needs no WriteHeader; the result must equal the old
// file followed by the new group, with nothing changed in between.
TEST(vqCacheFileIffIO, AppendAddsGroupsAtTheEnd)
{
    ScratchFolder folder;
    const std::string path = folder / "cloth.qm";
    WriteBytes(path, Header() + TimeGroup(250, "MYCH", "cloth", 1));
    {
        vqCacheFileIffIO io(vqCacheFileIO::kAppend);
        ASSERT_TRUE(io.Open(Utf8(path)));
        ASSERT_TRUE(io.BeginChannelGroup());
        ASSERT_TRUE(io.WriteTime(500));
        ASSERT_TRUE(io.WriteChannelName(Utf8("cloth")));
        const double value = 2;
        ASSERT_TRUE(io.WriteDoubleArray(&value, 1));
        ASSERT_TRUE(io.EndGroup());
        ASSERT_TRUE(io.Close());
    }
    EXPECT_EQ(ReadBytes(path), Header() + TimeGroup(250, "MYCH", "cloth", 1) + TimeGroup(500, "MYCH", "cloth", 2));
}

TEST(vqCacheFileIffIO, GeneralChunks)
{
    ScratchFolder folder;
    const std::string path = folder / "general.iff";
    {
        vqCacheFileIffIO io(vqCacheFileIO::kWrite);
        ASSERT_TRUE(io.Open(Utf8(path)));
        // Nests SKIP and WANT inside ROOT, so the search later has to pass one group to reach the
        // other.
        ASSERT_TRUE(io.BeginGroup(vqIffTag("ROOT")));
        ASSERT_TRUE(io.BeginGroup(vqIffTag("SKIP")));
        ASSERT_TRUE(io.EndGroup());
        ASSERT_TRUE(io.BeginGroup(vqIffTag("WANT")));
        ASSERT_TRUE(io.WriteInt3(-7));
        ASSERT_TRUE(io.WriteBool(true));
        ASSERT_TRUE(io.WriteBool(false));
        ASSERT_TRUE(io.WriteIntChunk(vqIffTag("NUMB"), 42));
        ASSERT_TRUE(io.WriteStringChunk(vqIffTag("TEXT"), Utf8("two\nlines \xC3\xA9")));
        ASSERT_TRUE(io.EndGroup());
        ASSERT_TRUE(io.EndGroup());
    }
    const std::string bytes = ReadBytes(path);
    // The single byte T has a size of 1 and is then filled up with three zeros to a multiple of
    // four.
    EXPECT_NE(bytes.find(std::string("BOOL\0\0\0\x01T\0\0\0", 12)), std::string::npos);

    vqCacheFileIffIO io(vqCacheFileIO::kAppend);
    // Opening for append works on a file without a cache header, while Reopen is refused in this
    // mode as it is in write mode.
    ASSERT_TRUE(io.Open(Utf8(path)));
    EXPECT_FALSE(io.Reopen());
    vqCacheFileIffIO reader(vqCacheFileIO::kRead);
    // Not a cache file: the header read fails, the general reads work on the raw file.
    EXPECT_FALSE(reader.Open(Utf8(path)));
    // Opens the underlying IFF file directly, which avoids the header check that has just failed.
    ASSERT_TRUE(reader.GetIffFile().Open(path.c_str(), "r"));
    vqIffTag type;
    ASSERT_TRUE(reader.EnterNextGroup(&type));
    EXPECT_EQ(type, vqIffTag("ROOT"));
    // Searches among the groups inside ROOT and enters the match, so the reads below start at the
    // first chunk of WANT.
    ASSERT_TRUE(reader.FindGroup(vqIffTag("WANT")));
    EXPECT_EQ(reader.ReadInt3(), -7);
    bool flag = false;
    EXPECT_TRUE(reader.ReadBool(flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(reader.ReadBool(flag));
    EXPECT_FALSE(flag);
    int32_t number = 0;
    // A tag that is not there fails, and the TEXT chunk can still be read afterwards.
    EXPECT_FALSE(reader.ReadIntChunk(vqIffTag("OTHR"), number));
    IString text;
    ASSERT_TRUE(reader.ReadStringChunk(vqIffTag("TEXT"), text));
    // The whole chunk is the text: a line break stays in it.
    EXPECT_EQ(text, IString(L"two\nlines \u00e9"));
    // The group has no chunks left. ReadInt3 has no separate sign of failure, so its 0 cannot be
    // told apart from a stored 0.
    EXPECT_EQ(reader.ReadInt3(), 0);
}

// A flag must be exactly one known byte. "X" has the right size but the wrong letter, and "TT"
// starts with a valid letter but is too long.
TEST(vqCacheFileIffIO, BoolOfAnotherByteFails)
{
    ScratchFolder folder;
    const std::string path = folder / "bool.iff";
    WriteBytes(path, Group("FOR4", "ROOT", Chunk("BOOL", "X") + Chunk("BOOL", "TT")));
    vqCacheFileIffIO io(vqCacheFileIO::kRead);
    ASSERT_TRUE(io.GetIffFile().Open(path.c_str(), "r"));
    ASSERT_TRUE(io.EnterNextGroup());
    // Starts as true so that a failed read which cleared the flag would be seen in the last check.
    bool flag = true;
    EXPECT_FALSE(io.ReadBool(flag));
    EXPECT_FALSE(io.ReadBool(flag));
    EXPECT_TRUE(flag);
}

} // namespace
