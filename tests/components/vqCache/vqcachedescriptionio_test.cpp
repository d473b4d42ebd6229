/*
 * Checks how a cache description is written to XML and read back. The round-trip tests fill a
 * vqCacheDescriptionIO, write it and read the file with a second one, so that the values can only
 * have come through the file. The reading tests put hand-made documents on disk, built with
 * Document and Channel, and compare what Read accepts and what the getters then return. The last
 * test covers writes that must fail without harming a file already there.
 */
#include "components/vqCache/vqcachedescriptionio.h"
#include "components/vqCache/vqcachechannel.h"

#include "support/scratchfolder.h"
#include "support/vqcachechecks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>

using namespace zelsdk_2012_0;
using vqString::IString;
using zeltest::ReadBytes;
using zeltest::ScratchFolder;
using zeltest::Utf8;
using zeltest::WriteBytes;

namespace {

// Searched for as one literal, so it also fixes the order of the attributes and the number 0 in
// the element name of the first channel.
const char* const kChannel0 = "<channel0 ChannelName=\"Points\" ChannelType=\"DoubleVectorArray\" "
                              "ChannelInterpretation=\"Points\" SamplingType=\"Regular\" SamplingRate=\"250\" "
                              "StartTime=\"0\" EndTime=\"1000\"/>";

// The prolog goes between the XML declaration and the root, the place where a DOCTYPE has to
// stand. The body is inserted as it is, so the caller must escape it.
std::string Document(const std::string& body, const std::string& root = "Brixtane_Cache_File",
                     const std::string& prolog = "")
{
    return "<?xml version=\"1.0\"?>\n" + prolog + "<" + root + ">" + body + "</" + root + ">\n";
}

std::string Channel(const std::string& attributes, const std::string& element = "channel0")
{
    return "<" + element + " " + attributes + "/>";
}

// A complete set of the seven attributes; the cases that leave one out or spoil one spell out
// their own.
const std::string kFullChannel = "ChannelName=\"cloth\" ChannelType=\"DoubleArray\" ChannelInterpretation=\"Points\" "
                                 "SamplingType=\"Irregular\" SamplingRate=\"0\" StartTime=\"-250\" EndTime=\"750\"";

TEST(vqCacheDescriptionIO, OneFileDescriptionIsWrittenInOrderAndReadsBack)
{
    ScratchFolder folder;
    const std::string path = folder / "cloth.xml";
    vqCacheDescriptionIO written(Utf8(path));
    written.SetKind(vqCacheDescriptionIO::kOneFile);
    written.SetRange(0, 1000);
    written.SetTimePerFrame(250);
    written.SetVersion(Utf8("2.0"));
    written.AddChannel(Utf8("Points"), kCacheDoubleVectorArray, Utf8("Points"), kCacheRegular, 250, 0, 1000);
    ASSERT_TRUE(written.Write());

    const std::string text = ReadBytes(path);
    // Each search starts at the element found before, so an element that is present but out of
    // order fails as well.
    size_t at = 0;
    for (const char* element : {"<Brixtane_Cache_File>", "<cacheType Type=\"OneFile\"/>", "<time Range=\"0-1000\"/>",
                                "<cacheTimePerFrame TimePerFrame=\"250\"/>", "<cacheVersion Version=\"2.0\"/>",
                                "<Channels>", kChannel0, "</Channels>"}) {
        const size_t found = text.find(element, at);
        ASSERT_NE(found, std::string::npos) << element << " in\n" << text;
        at = found;
    }

    vqCacheDescriptionIO read(Utf8(path));
    ASSERT_TRUE(read.Read());
    EXPECT_TRUE(zeltest::SameDescription(written, read));
    IString name;
    EXPECT_TRUE(read.GetChannelName(0, name));
    EXPECT_EQ(name, IString(L"Points"));
    // One channel was written, so index 1 is past the end. The getters that return the value
    // itself fall back to 1 for the sampling type and -1 for rate and start. As -1 could also be a
    // real start time, check the count first.
    EXPECT_FALSE(read.GetChannelName(1, name));
    EXPECT_EQ(read.GetChannelSamplingType(1), 1);
    EXPECT_EQ(read.GetChannelSamplingRate(1), -1);
    EXPECT_EQ(read.GetChannelStartTime(1), -1);
}

TEST(vqCacheDescriptionIO, TextsAndNumbersRoundTrip)
{
    ScratchFolder folder;
    const std::string path = folder / "cache.xml";
    vqCacheDescriptionIO written(Utf8(path));
    written.SetKind(vqCacheDescriptionIO::kOneFilePerFrame);
    written.SetRange(-250, 1000);
    written.SetTimePerFrame(200);
    written.SetVersion(Utf8("2.0"));
    written.AddExtra(Utf8("made by <tool> & \"friends\""));
    written.AddExtra(IString());
    // The literals are split because a hex escape takes in all the hex digits that follow: without
    // the break, \xBC would swallow the c of "ch".
    written.AddExtra(Utf8("T\xC3\xBC" "ch\nzwei"));
    written.AddChannel(Utf8("T\xC3\xBC" "ch \"1\""), kCacheFloatArray, Utf8("Weights"), kCacheIrregular, 0, -250, -10);
    written.AddChannel(Utf8("ids"), kCacheInt32Array, Utf8("Points"), kCacheRegular, 250, 0, 0);
    ASSERT_TRUE(written.Write());
    vqCacheDescriptionIO read(Utf8(path));
    ASSERT_TRUE(read.Read());
    EXPECT_TRUE(zeltest::SameDescription(written, read));
    // A float-array channel comes back as one.
    int type = 0;
    EXPECT_TRUE(read.GetChannelDataType(0, type));
    EXPECT_EQ(type, kCacheFloatArray);
    // The first dash is the sign and the second one the separator, so a negative start needs no
    // other notation.
    EXPECT_NE(ReadBytes(path).find("Range=\"-250-1000\""), std::string::npos);
}

TEST(vqCacheDescriptionIO, ReadingDocuments)
{
    ScratchFolder folder;
    const std::string path = folder / "cache.xml";
    const std::string head = "<cacheType Type=\"OneFile\"/><cacheTimePerFrame TimePerFrame=\"250\"/>"
                             "<cacheVersion Version=\"2.0\"/>";
    struct Case
    {
        const char* what;
        std::string document;
        bool reads;
        int channels;
    };
    // A channel's EndTime has to be there, but a number need not be good: leaving EndTime out
    // fails the read, a StartTime of "abc" does not. A lone time element under the root is enough
    // for a document. A comment is skipped under the root but fails the read under Channels, and
    // two Channels elements add up to 2 channels.
    const Case cases[] = {
        {"the other root", Document(head + "<Channels>" + Channel(kFullChannel) + "</Channels>", "Orlen_Cache_File"), true, 1},
        {"another root", Document(head, "Cache_File"), false, 0},
        {"the root in other letter case", Document(head, "brixtane_cache_file"), false, 0},
        {"a channel of any element name", Document(head + "<Channels>" + Channel(kFullChannel, "foo") + "</Channels>"), true, 1},
        {"a missing EndTime",
         Document(head + "<Channels>" + Channel("ChannelName=\"a\" ChannelType=\"DoubleArray\" "
                                                "ChannelInterpretation=\"P\" SamplingType=\"Regular\" "
                                                "SamplingRate=\"250\" StartTime=\"0\"") + "</Channels>"),
         false, 0},
        {"a StartTime that is not a number",
         Document(head + "<Channels>" + Channel("ChannelName=\"a\" ChannelType=\"DoubleArray\" "
                                                "ChannelInterpretation=\"P\" SamplingType=\"Regular\" "
                                                "SamplingRate=\"250\" StartTime=\"abc\" EndTime=\"0\"") + "</Channels>"),
         true, 1},
        {"a rate with trailing letters",
         Document(head + "<Channels>" + Channel("ChannelName=\"a\" ChannelType=\"DoubleArray\" "
                                                "ChannelInterpretation=\"P\" SamplingType=\"Regular\" "
                                                "SamplingRate=\"25x\" StartTime=\"0\" EndTime=\"0\"") + "</Channels>"),
         true, 1},
        {"a comment under the root", Document("<!-- note -->" + head), true, 0},
        {"a comment under Channels", Document(head + "<Channels><!-- note --></Channels>"), false, 0},
        {"another cache type", Document("<cacheType Type=\"TwoFiles\"/>"), false, 0},
        {"a cache type without Type", Document("<cacheType/>"), false, 0},
        {"a range of one number", Document("<time Range=\"1000\"/>"), true, 0},
        {"a time per frame that is not a number", Document("<cacheTimePerFrame TimePerFrame=\"fast\"/>"), true, 0},
        {"a time per frame beyond int", Document("<cacheTimePerFrame TimePerFrame=\"4294967296\"/>"), true, 0},
        {"a version without Version", Document("<cacheVersion/>"), false, 0},
        {"unknown elements", Document("<colour/><cacheTimePerFrame TimePerFrame=\" 200 \"/>"), true, 0},
        {"two Channels elements",
         Document("<Channels>" + Channel(kFullChannel) + "</Channels><Channels>" + Channel(kFullChannel) + "</Channels>"),
         true, 2},
        {"not XML", "cloth", false, 0},
        {"an external entity",
         Document("<extra>&x;</extra>", "Brixtane_Cache_File",
                  "<!DOCTYPE Brixtane_Cache_File [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"),
         false, 0},
        {"an entity bomb",
         Document("<extra>&e;</extra>", "Brixtane_Cache_File",
                  "<!DOCTYPE Brixtane_Cache_File [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                  "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                  "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>"),
         false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the same path and reads it with a new description, so nothing
        // carries over from the case before.
        WriteBytes(path, c.document);
        vqCacheDescriptionIO description(Utf8(path));
        // The nested entities grow tenfold with each level: 10 characters for a, 100 for b, up to
        // 100000 for e. That document has to be refused, and the limit asks that Read be quick
        // about it.
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(description.Read(), c.reads);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        // The count is compared only after a successful read; what a failed one leaves behind is
        // not fixed here.
        if (c.reads) {
            EXPECT_EQ(description.GetChannelCount(), static_cast<unsigned>(c.channels));
        }
    }
    vqCacheDescriptionIO missing(Utf8(folder / "missing.xml"));
    EXPECT_FALSE(missing.Read());
}

TEST(vqCacheDescriptionIO, FieldsAsRead)
{
    ScratchFolder folder;
    const std::string path = folder / "cache.xml";
    // The second cacheType wins over the first, and the line breaks inside Channels do not count
    // as channels. The empty ChannelInterpretation and SamplingType of the third channel are
    // accepted, as the attributes are present.
    WriteBytes(path, Document("<cacheType Type=\"OneFilePerFrame\"/><cacheType Type=\"OneFile\"/>"
                              "<extra>a &amp; b</extra><extra/><extra><![CDATA[<raw>]]></extra>"
                              "<Channels>\n  " +
                              Channel("ChannelName=\"c\" ChannelType=\"FloatArray\" ChannelInterpretation=\"P\" "
                                      "SamplingType=\"regular\" SamplingRate=\"+250\" StartTime=\"-250\" "
                                      "EndTime=\"1000\"") +
                              Channel("ChannelName=\"d\" ChannelType=\"UnknownData\" ChannelInterpretation=\"P\" "
                                      "SamplingType=\"Regular\" SamplingRate=\"0\" StartTime=\"0\" EndTime=\"1000\"") +
                              Channel("ChannelName=\"e\" ChannelType=\"Bogus\" ChannelInterpretation=\"\" "
                                      "SamplingType=\"\" SamplingRate=\"0\" StartTime=\"0\" EndTime=\"0\"") +
                              "\n</Channels>"));
    vqCacheDescriptionIO description(Utf8(path));
    ASSERT_TRUE(description.Read());
    EXPECT_EQ(description.GetKind(), vqCacheDescriptionIO::kOneFile);
    // The document has neither a time nor a cacheTimePerFrame element: the range stays unset,
    // while the time per frame has 250 as its default.
    EXPECT_FALSE(description.IsRangeSet());
    EXPECT_EQ(description.GetTimePerFrame(), 250);
    // An empty extra element is an entry of its own. In the others, &amp; comes back as a plain &
    // and the CDATA text keeps its angle brackets.
    ASSERT_EQ(description.GetExtraCount(), 3u);
    IString text;
    description.GetExtra(0, text);
    EXPECT_EQ(text, IString(L"a & b"));
    description.GetExtra(1, text);
    EXPECT_EQ(text, IString());
    description.GetExtra(2, text);
    EXPECT_EQ(text, IString(L"<raw>"));
    // A bad index returns false and leaves the caller's text alone.
    IString untouched(L"keep");
    EXPECT_FALSE(description.GetExtra(3, untouched));
    EXPECT_EQ(untouched, IString(L"keep"));
    ASSERT_EQ(description.GetChannelCount(), 3u);
    int types[3] = {};
    for (unsigned i = 0; i < 3; ++i)
        description.GetChannelDataType(i, types[i]);
    EXPECT_EQ(types[0], kCacheFloatArray);
    EXPECT_EQ(types[1], kCacheUnknownData);
    EXPECT_EQ(types[2], kCacheUnknownData);
    // Only "Regular" itself is regular.
    EXPECT_EQ(description.GetChannelSamplingType(0), kCacheIrregular);
    EXPECT_EQ(description.GetChannelSamplingType(1), kCacheRegular);
    EXPECT_EQ(description.GetChannelSamplingType(2), kCacheIrregular);
    EXPECT_EQ(description.GetChannelSamplingRate(0), 250);
    EXPECT_EQ(description.GetChannelStartTime(0), -250);
    EXPECT_EQ(description.GetChannelEndTime(0), 1000);
}

TEST(vqCacheDescriptionIO, NumbersAreReadAsFarAsTheyGo)
{
    // Other tools write "250.0" and the like: each number is its leading integer, blanks
    // before it skipped; a text that does not begin with one that fits leaves the number unset.
    ScratchFolder folder;
    const std::string path = folder / "cache.xml";
    // Marks the rows of the table that yield no number. What the getters return then depends on
    // the field: 0 in a channel, the default 250 for the time per frame.
    constexpr int kUnset = INT_MIN;
    // "1e3" stops at the e and gives 1. A sign must be followed directly by a digit, so "+-5" and
    // "- 5" yield nothing. 4294967296 is 2 to the power of 32, which would wrap to 0 in 32 bits;
    // the time per frame staying at 250 shows that it is dropped instead.
    const struct
    {
        const char* mText;
        int mValue;
    } numbers[] = {{"250.0", 250},   {" 12abc", 12},   {"+7", 7},     {"-250", -250},         {"1e3", 1},
                   {"abc", kUnset}, {"", kUnset},     {"+-5", kUnset}, {"- 5", kUnset}, {"4294967296", kUnset}};
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.mText);
        const std::string text = n.mText;
        // The same text goes into the time per frame and three channel fields, so all four have to
        // be read by the same rule.
        WriteBytes(path, Document("<cacheType Type=\"OneFile\"/><cacheTimePerFrame TimePerFrame=\"" + text +
                                  "\"/><cacheVersion Version=\"2.0\"/><Channels>" +
                                  Channel("ChannelName=\"a\" ChannelType=\"DoubleArray\" ChannelInterpretation=\"P\" "
                                          "SamplingType=\"Regular\" SamplingRate=\"" + text + "\" StartTime=\"" + text +
                                          "\" EndTime=\"" + text + "\"") +
                                  "</Channels>"));
        vqCacheDescriptionIO description(Utf8(path));
        ASSERT_TRUE(description.Read());
        ASSERT_EQ(description.GetChannelCount(), 1u);
        const int channelValue = n.mValue == kUnset ? 0 : n.mValue;
        EXPECT_EQ(description.GetChannelSamplingRate(0), channelValue);
        EXPECT_EQ(description.GetChannelStartTime(0), channelValue);
        EXPECT_EQ(description.GetChannelEndTime(0), channelValue);
        EXPECT_EQ(description.GetTimePerFrame(), n.mValue == kUnset ? 250 : n.mValue);
    }

    // A range is read as "%d-%d" reads it: the end only after the start and a dash.
    const struct
    {
        const char* mText;
        int mStart;
        int mEnd;
    } ranges[] = {{"0-1000", 0, 1000},   {"-250-1000", -250, 1000}, {"0-1000.5", 0, 1000}, {"1000", 1000, 0},
                  {"5 - 6", 5, 0},       {"5-x", 5, 0},             {"x-5", 0, 0},         {"250.0-500.0", 250, 0}};
    // In "250.0-500.0" the start stops at the point, and as no dash comes next, the end stays 0;
    // "5 - 6" stops at the blank in the same way. In "0-1000.5" the dash follows at once and the
    // end is 1000.
    for (const auto& r : ranges) {
        SCOPED_TRACE(r.mText);
        WriteBytes(path, Document("<time Range=\"" + std::string(r.mText) + "\"/>"));
        vqCacheDescriptionIO description(Utf8(path));
        ASSERT_TRUE(description.Read());
        // The attribute alone marks the range as set: "x-5" gives no number at all, yet it counts
        // as a range from 0 to 0.
        EXPECT_TRUE(description.IsRangeSet());
        EXPECT_EQ(description.GetRangeStart(), r.mStart);
        EXPECT_EQ(description.GetRangeEnd(), r.mEnd);
    }
}

TEST(vqCacheDescriptionIO, WritesThatCannotBeMadeFail)
{
    ScratchFolder folder;
    struct Case
    {
        const char* what;
        int kind;
        int sampling;
        std::string name;
        std::string path;
    };
    // Kind 3 and sampling type 2 are refused as unknown values instead of being written as
    // numbers. The character \x01 is not allowed in XML 1.0, and Write does not create a missing
    // folder.
    const Case cases[] = {
        {"a kind of its own", 3, kCacheRegular, "a", folder / "kind.xml"},
        {"a sampling type of its own", 1, 2, "a", folder / "sampling.xml"},
        {"a control character in a name", 1, kCacheRegular, "a\x01", folder / "control.xml"},
        {"a folder that does not exist", 1, kCacheRegular, "a", folder / "none/cache.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vqCacheDescriptionIO description(Utf8(c.path));
        description.SetKind(c.kind);
        description.AddChannel(Utf8(c.name), kCacheDoubleArray, Utf8("Points"), c.sampling, 0, 0, 0);
        EXPECT_FALSE(description.Write());
        // Returning false is not enough: there must be no half-written document at the path
        // either.
        EXPECT_EQ(ReadBytes(c.path), "");
    }
    // A failed write leaves the old document.
    WriteBytes(folder / "old.xml", "old");
    vqCacheDescriptionIO description(Utf8(folder / "old.xml"));
    // The kind has to be refused before the old file is touched, since its bytes are compared
    // afterwards.
    description.SetKind(7);
    EXPECT_FALSE(description.Write());
    EXPECT_EQ(ReadBytes(folder / "old.xml"), "old");
}

} // namespace
