/*
 * Checks the line-based text class KZelTextFile from both sides. For reading, the fixture writes a
 * string to a scratch file and opens it; typed reads then eat the current line from the front,
 * NextLine moves on, and Rest shows what is left, so a test can check value and position together.
 * For writing, tests build their own object and compare the bytes on disk before and after Commit.
 * Error and warning texts land in one global list that is emptied before each test.
 */
#include "../support/decimalcommalocale.h"
#include "../support/scratchfolder.h"

#include "core/kstring.h"
#include "formats/motion/kzeltextfile.h"

#include <gtest/gtest.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::ReadBytes;
using zeltest::ScratchFolder;
using zeltest::WriteBytes;

namespace {

const double kInf = std::numeric_limits<double>::infinity();

// The callback is a plain function without a context argument, so what it collects has to live in
// a global.
std::vector<std::string> gMessages;
void Collect(const char* message) { gMessages.push_back(message); }

class TextFileTest : public ::testing::Test
{
protected:
    // The list outlives a single test, so texts from an earlier one would otherwise spoil the size
    // checks.
    void SetUp() override { gMessages.clear(); }

    /// A file of the text opened with the delimiters " \t\r\n" and the comment set "#".
    KZelTextFile& Open(const std::string& text, bool caseSensitive = true)
    {
        const std::string path = mFolder / "input.txt";
        WriteBytes(path, text);
        // Resetting destroys the reader of the previous call, so a reference from an earlier Open
        // must not be used once Open is called again.
        mFile.reset(new KZelTextFile("Test", " \t\r\n", "#", caseSensitive, true));
        mFile->SetErrorCallback(&Collect);
        mFile->SetWarningCallback(&Collect);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this method
        // returns a reference.
        EXPECT_TRUE(mFile->Open(path.c_str(), "r"));
        return *mFile;
    }

    // The conversion gives the unread part of the current line and leaves the position alone, so
    // it can be called between reads.
    static std::string Rest(KZelTextFile& file) { return std::string(static_cast<char*>(file)); }

    // Declared before mFile: members are destroyed in reverse order, so the file object goes
    // before the folder it reads from.
    ScratchFolder mFolder;
    std::unique_ptr<KZelTextFile> mFile;
};

TEST_F(TextFileTest, LongLinesAreReadWhole)
{
    const std::string longLine(25000, 'a');
    KZelTextFile& file = Open(longLine + "\nlast, without a line feed");
    // Open has already loaded the first line; a NextLine before the first read would lose it.
    EXPECT_EQ(Rest(file), longLine);
    EXPECT_EQ(file.GetLineNumber(), 1);
    ASSERT_TRUE(file.NextLine());
    EXPECT_EQ(Rest(file), "last, without a line feed");
    EXPECT_FALSE(file.NextLine());
    EXPECT_TRUE(file.Eof());
    // Past the end the text is an empty string, not a null pointer, which std::string could not be
    // built from.
    EXPECT_EQ(Rest(file), "");
}

TEST_F(TextFileTest, LinesComeWholeWhereverTheFileIsCutIntoBlocks)
{
    // Lengths around and across the 64 KiB the file is read by, blank lines among them.
    std::vector<std::string> lines;
    std::string text;
    for (size_t length : {0ul, 1ul, 65535ul, 65536ul, 65537ul, 7ul, 0ul, 131072ul, 3ul, 200000ul, 65534ul}) {
        std::string line(length, 'a');
        // Every 997th character is a letter that depends on its position, so a piece lost, doubled
        // or shifted where two blocks meet shows up; a line of 'a' alone would only reveal a wrong
        // length.
        for (size_t i = 0; i < length; i += 997)
            line[i] = static_cast<char>('b' + i % 20);
        // Blank lines go into the file but not into the expected list, since the reader passes
        // over them.
        if (length > 0)
            lines.push_back(line);
        text += line + "\n";
    }
    text += "tail";
    lines.push_back("tail");
    KZelTextFile& file = Open(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(Rest(file), lines[i]) << i;
        EXPECT_EQ(file.NextLine(), i + 1 < lines.size());
    }
    // Eleven lengths plus the tail make 12 physical lines. The two blank ones count although they
    // are never returned, and the failed NextLine at the end adds nothing.
    EXPECT_EQ(file.GetLineNumber(), 12);
    ASSERT_TRUE(file.FirstLine()) << "after a seek the blocks are read anew";
    EXPECT_EQ(Rest(file), lines[0]);
}

TEST_F(TextFileTest, SkippedLinesStillCountAndCommentsOnlyStartALine)
{
    // Physical lines: 1 empty, 2 blanks, 3 comment, 4 OFFSET, 5 END, 6 a tab. The first line with
    // content is therefore number 4.
    KZelTextFile& file = Open("\n  \n  # comment\nOFFSET 1 # 2\r\nEND\n\t\n");
    EXPECT_EQ(Rest(file), "OFFSET 1 # 2\r") << "a '#' after content is text; the carriage return stays";
    EXPECT_EQ(file.GetLineNumber(), 4);
    EXPECT_TRUE(file.EmptyLineSkipped());
    file.Error("bad %s", "value");
    ASSERT_EQ(gMessages.size(), 1u);
    EXPECT_EQ(gMessages[0], "Test read error (line 4): bad value");

    ASSERT_TRUE(file.NextLine());
    EXPECT_EQ(Rest(file), "END");
    EXPECT_EQ(file.GetLineNumber(), 5);
    EXPECT_FALSE(file.EmptyLineSkipped()) << "the next physical line came directly";
    EXPECT_FALSE(file.NextLine());

    ASSERT_TRUE(file.FirstLine());
    EXPECT_EQ(Rest(file), "OFFSET 1 # 2\r");
    EXPECT_EQ(file.GetLineNumber(), 10) << "FirstLine does not restart the count";
}

TEST_F(TextFileTest, AZeroByteEndsTheLineText)
{
    // The explicit length of 9 keeps the bytes behind the zero; building the string from the
    // literal alone would stop at "ab". "cd" is dropped from the text, yet the next line still
    // starts after the line feed.
    KZelTextFile& file = Open(std::string("ab\0cd\nef\n", 9));
    EXPECT_EQ(Rest(file), "ab");
    ASSERT_TRUE(file.NextLine());
    EXPECT_EQ(Rest(file), "ef");
    EXPECT_EQ(file.GetLineNumber(), 2);
}

TEST_F(TextFileTest, KeywordsAreCaseInsensitivePrefixes)
{
    // No length is passed with the array; the entry with the empty name ends it.
    static KToken motion[] = {{"Frames:", 0}, {"Frame Time:", 0}, {"", 0}};
    KZelTextFile& file = Open("frame time: 0.033\n");
    KZelTextFile::InitTokens(motion);
    // The file was opened case sensitive and "frame time:" still matches "Frame Time:", so keyword
    // matching does not follow that setting. The result is the index in the array.
    EXPECT_EQ(file.Check(motion), 1);
    EXPECT_EQ(Rest(file), "frame time: 0.033") << "Check does not move";
    // Handle also steps over the keyword and the blank behind it and raises the entry's count. The
    // "0.033" left over matches no keyword, so the next call gives -1.
    EXPECT_EQ(file.Handle(motion), 1);
    EXPECT_EQ(Rest(file), "0.033");
    EXPECT_EQ(motion[1].mCount.load(), 1);
    EXPECT_EQ(file.Handle(motion), -1);
    EXPECT_FALSE(KZelTextFile::InitTokens(motion));
    EXPECT_EQ(motion[1].mCount.load(), 0);

    static KToken joint[] = {{"JOINT", 0}, {"", 0}};
    char joints[] = "joints";
    // A match returns the text right behind the keyword and asks for no word boundary: "joints"
    // matches JOINT and leaves "s".
    EXPECT_STREQ(KZelTextFile::CmpTok(joints, joint[0]), "s");
    EXPECT_EQ(KZelTextFile::CmpTok(nullptr, joint[0]), nullptr);
}

TEST_F(TextFileTest, InfinityWordsOfGetDoubleAreTheWholeRest)
{
    struct Case
    {
        const char* mText;
        bool mCaseSensitive;
        double mScale;
        double mValue;
        const char* mRest;
    };
    // A scale of -1 shows whether a value went through number conversion (scaled) or was an
    // infinity word (not scaled).
    const Case cases[] = {
        {"-inf", true, -1.0, -kInf, ""},
        {"-INF", false, -1.0, -kInf, ""},
        {"inf", true, -1.0, kInf, ""},
        {"INF", true, -1.0, -kInf, ""},
        {"INF", false, -1.0, kInf, ""},
        {"-inf 3", true, -1.0, kInf, "3"},
        {"2.5e1 x", true, 2.0, 50.0, "x"},
        {"+.5", true, 1.0, 0.5, ""},
        {"0x10 y", true, 1.0, 16.0, "y"},
        {"1e999", true, 1.0, kInf, ""},
        {"-1e-999", true, 1.0, -0.0, ""},
    };
    // Case-sensitive "INF" is not the word "inf", so it is converted as a number and scaled:
    // infinity times -1 is minus infinity. In "-inf 3" the word is not the whole rest, so it is
    // converted as well and turns positive, while "-inf" alone keeps its sign.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mText);
        KZelTextFile& file = Open(std::string(c.mText) + "\n", c.mCaseSensitive);
        double value = 0.0;
        ASSERT_TRUE(file.GetDouble(value, c.mScale));
        EXPECT_EQ(value, c.mValue);
        // Zero and minus zero compare equal, so only the sign bit proves that "-1e-999" gives
        // -0.0.
        EXPECT_EQ(std::signbit(value), std::signbit(c.mValue));
        EXPECT_EQ(Rest(file), c.mRest);
    }
    KZelTextFile& file = Open("abc\n");
    double value = 7.0;
    // A failed read must leave both the caller's value and the position as they were.
    EXPECT_FALSE(file.GetDouble(value));
    EXPECT_EQ(value, 7.0);
    EXPECT_EQ(Rest(file), "abc");
}

TEST_F(TextFileTest, DecimalsReadAsTheFullConversionDoes)
{
    // Hand-picked edges: missing digits on either side of the point, an exponent mark without
    // digits, 2^53 + 1, which a double cannot hold, powers of ten around 1e22, the largest that is
    // exact in a double, and signed zeros.
    std::vector<std::string> texts = {"1.",    ".5",   "00012.5000", "1e",   "1e+",  "9007199254740993",
                                      "4.35",  "0.1",  "1e22",       "1e23", "1e-22", "1e-23",
                                      "-0",    "-0.0e5", "123456789012345678901234", "0.000000000000000000001"};
    // The fixed seed makes a failure repeatable on the same standard library.
    std::mt19937 random(108);
    std::uniform_int_distribution<int> digit(0, 9);
    for (int i = 0; i < 3000; ++i) {
        std::string text = i % 3 == 0 ? "-" : "";
        // 1 to 21 digits, so the longest run past what a 64-bit integer can hold.
        const int digits = 1 + i % 21;
        // The point is put before digit number `point`: 0 gives a leading point, while a value
        // equal to `digits` is never reached and leaves the number without one, as -1 does.
        const int point = digit(random) < 7 ? static_cast<int>(random() % (digits + 1)) : -1;
        for (int d = 0; d < digits; ++d) {
            if (d == point)
                text += '.';
            text += static_cast<char>('0' + digit(random));
        }
        if (i % 5 == 0)
            text += "e" + std::to_string(static_cast<int>(random() % 61) - 30);
        texts.push_back(text);
    }
    std::string line;
    for (const std::string& text : texts)
        line += text + " ";
    KZelTextFile& file = Open(line + "\n");
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // The bool doubles as the offset that skips the minus sign; the sign is put back on the
        // expected value below, which turns 0 into -0.0.
        const bool negative = text[0] == '-';
        double expected = 0.0;
        std::from_chars(text.data() + negative, text.data() + text.size(), expected);
        double value = 7.0;
        ASSERT_TRUE(file.GetDouble(value));
        if (negative)
            expected = -expected;
        // The bytes are compared so that an error in the last bit or a lost sign of zero fails.
        EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << value;
        KString mark;
        // "1e" reads as 1 and leaves "e" in the line; taking it as a string here lets the next
        // number be read.
        if (text.back() == 'e' || text.back() == '+') {
            ASSERT_TRUE(file.GetString(mark)) << "an exponent mark without digits is not read";
        }
    }
}

TEST_F(TextFileTest, GetDoublesReadsAsGetDoubleOneAfterTheOther)
{
    struct Case
    {
        const char* line;
        int count;
    };
    // Infinity words (whole rest of the line only), a word among numbers, fewer numbers than
    // asked, none asked, numbers running past sixteen characters, signs and exponents.
    const Case cases[] = {{"1 2.5 -3", 3},       {"1 -inf", 2},          {"1 -inf 2", 3},    {"Inf", 1},
                          {"1 x 2", 3},          {"1.5 2", 4},           {"7", 0},           {"", 2},
                          {"12345678.123456789 -0.000000001 1e3", 3},    {"+4 -0 .5 5. 0x1p3", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        KZelTextFile& one = Open(std::string(c.line) + "\n", false);
        // Six slots for at most five numbers, filled with 99, so a write past the count or after a
        // failed number shows in the comparison.
        std::vector<double> expected(6, 99.0);
        bool last = true;
        // Stops at the first failure: "1 x 2" gives 1, then false, with "x 2" left. With a count
        // of 0 the result stays true, which GetDoubles must match.
        for (int i = 0; i < c.count && last; ++i)
            last = one.GetDouble(expected[static_cast<size_t>(i)]);
        // Copied now, because the next Open destroys the reader that `one` refers to.
        const std::string rest = Rest(one);
        KZelTextFile& all = Open(std::string(c.line) + "\n", false);
        std::vector<double> values(6, 99.0);
        EXPECT_EQ(all.GetDoubles(values.data(), c.count), last);
        EXPECT_EQ(std::memcmp(values.data(), expected.data(), 6 * sizeof(double)), 0);
        EXPECT_EQ(Rest(all), rest);
    }
}

TEST_F(TextFileTest, TypedReads)
{
    KZelTextFile& file = Open("abcdef  -inf inf 1 2\t-12abc 99999999999 1 2 3 1 2\n");
    // Room for the limit of 3 characters plus the terminating zero.
    char text[4];
    ASSERT_TRUE(file.GetString(text, 3));
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(Rest(file).substr(0, 3), "def") << "characters beyond the limit stay";
    KString word;
    ASSERT_TRUE(file.GetString(word));
    EXPECT_STREQ(word.Buffer(), "def");

    double pair[2];
    ASSERT_TRUE(file.GetPair(pair, 2.0));
    // Text follows both words here, so they go through number conversion; twice an infinity is
    // still the same infinity.
    EXPECT_EQ(pair[0], -kInf);
    EXPECT_EQ(pair[1], kInf);
    ASSERT_TRUE(file.GetPair(pair, 2.0));
    EXPECT_EQ(pair[0], 2.0);
    EXPECT_EQ(pair[1], 4.0);

    int integer = 0;
    ASSERT_TRUE(file.GetInteger(integer));
    EXPECT_EQ(integer, -12);
    // "-12abc" gave -12 and left "abc", which is no integer; reading it as a string clears the way
    // to the next number.
    EXPECT_FALSE(file.GetInteger(integer));
    ASSERT_TRUE(file.GetString(word));
    ASSERT_TRUE(file.GetInteger(integer));
    EXPECT_EQ(integer, INT_MAX) << "out of range integers are clamped";

    double vector[3];
    ASSERT_TRUE(file.GetVector(vector, 10.0));
    EXPECT_EQ(vector[0], 10.0);
    EXPECT_EQ(vector[2], 30.0);
    const std::string before = Rest(file);
    EXPECT_FALSE(file.GetVector(vector)) << "two numbers are not a vector";
    // The position goes back to before the first number, not to where the third was missing.
    EXPECT_EQ(Rest(file), before);

    char c = 0;
    ASSERT_TRUE(file.PeakChar(c));
    EXPECT_EQ(c, '1');
    ASSERT_TRUE(file.GetChar(c));
    EXPECT_EQ(Rest(file), " 2") << "GetChar skips no delimiter";

    ASSERT_FALSE(file.NextLine());
    EXPECT_FALSE(file.GetString(word)) << "every typed read fails at the end";
    EXPECT_FALSE(file.GetDouble(vector[0]));
    EXPECT_FALSE(file.PeakChar(c));
}

TEST_F(TextFileTest, CompareAndSets)
{
    KZelTextFile sensitive("T", " ", "", true, false);
    KZelTextFile insensitive("T", " ", "", false, false);
    EXPECT_EQ(sensitive.Compare("abc", "ABC"), 1);
    EXPECT_EQ(sensitive.Compare("a", "b"), -1);
    // As a signed char the byte 0xe9 would be negative and sort before 'e'; unsigned it is 233
    // against 101.
    EXPECT_EQ(sensitive.Compare("\xe9", "e"), 1) << "bytes compare unsigned";
    EXPECT_EQ(insensitive.Compare("abc", "ABC"), 0);
    EXPECT_LT(insensitive.Compare("abc", "abd"), 0);
    // The setters return the set that was in force before.
    EXPECT_STREQ(sensitive.SetDel(","), " ");
    // A set changed while reading takes effect at the next read.
    KZelTextFile& file = Open("1,,2 3\n");
    double value = 0.0;
    EXPECT_STREQ(file.SetDel(","), " \t\r\n");
    ASSERT_TRUE(file.GetDouble(value));
    // With only the comma as delimiter, both commas after the 1 are skipped at once.
    EXPECT_EQ(Rest(file), "2 3");
    ASSERT_TRUE(file.GetDouble(value));
    EXPECT_EQ(Rest(file), " 3") << "a blank is no delimiter any more";
    EXPECT_STREQ(sensitive.SetStringDel(";"), " ");
    // Only the set is lowered, not the character looked for: "AB" counts as "ab", so 'a' is found
    // and 'A' is not.
    EXPECT_TRUE(KZelTextFile::Find("AB", 'a')) << "set characters compare in lower case";
    EXPECT_FALSE(KZelTextFile::Find("AB", 'A'));
}

TEST_F(TextFileTest, MessagesNeedACallbackAndAreCut)
{
    KZelTextFile quiet("Q", " ", "", true, false);
    quiet.SetErrorCallback(&Collect);
    // Error returns true whether or not the text is delivered, Warning and Debug false. The last
    // constructor argument is false here, which keeps the callback from being called.
    EXPECT_TRUE(quiet.Error("x"));
    EXPECT_FALSE(quiet.Warning("x"));
    EXPECT_FALSE(quiet.Debug("x"));
    EXPECT_TRUE(gMessages.empty());

    KZelTextFile loud("Loud", " ", "", true, true);
    EXPECT_TRUE(loud.Error("no callback"));
    loud.SetWarningCallback(&Collect);
    EXPECT_FALSE(loud.Warning("%s", std::string(3000, 'w').c_str()));
    ASSERT_EQ(gMessages.size(), 1u);
    // The prefix counts towards the 1023 characters, so the long argument loses its end. The line
    // is 0 because no file was opened.
    EXPECT_EQ(gMessages[0].size(), 1023u);
    EXPECT_EQ(gMessages[0].rfind("Loud read warning (line 0): ww", 0), 0u);
}

TEST_F(TextFileTest, PrintedTextReplacesTheTargetOnlyOnCommit)
{
    const std::string target = mFolder / "out.txt";
    WriteBytes(target, "old");
    {
        // The object lives in its own block so that its destructor closes the file without a
        // Commit.
        KZelTextFile file("T", " ", "", true, false);
        ASSERT_TRUE(file.Open(target.c_str(), "w"));
        // The result counts the formatted text only, "x 5\n" being 4; the indent of 3 comes out as
        // six blanks in the committed file below but is not included.
        EXPECT_EQ(file.Print(3, "%s %d\n", "x", 5), 4);
        EXPECT_EQ(file.Print(-1, "y\n"), 2);
    }
    EXPECT_EQ(ReadBytes(target), "old") << "closing without commit keeps the old file";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mFolder.Path()), {}), 1) << "and no partial one";

    KZelTextFile file("T", " ", "", true, false);
    ASSERT_TRUE(file.Open(target.c_str(), "w"));
    file.Print(3, "%s %d\n", "x", 5);
    // Unlike messages, printed text is not cut, however long the formatted result is.
    file.Print(0, "%s\n", std::string(100000, 'z').c_str());
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadBytes(target), "      x 5\n" + std::string(100000, 'z') + "\n");
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.Close());
    // Once closed, the object refuses a second Close and a Print, but it can be opened again, as
    // the calls below do.
    EXPECT_EQ(file.Print(0, "late"), -1);

    EXPECT_FALSE(file.Open((mFolder / "missing/out.txt").c_str(), "w"));
    EXPECT_TRUE(file.Eof());
    EXPECT_FALSE(file.Open(target.c_str(), "a")) << "only reading and writing";
    EXPECT_FALSE(file.Open(mFolder.Path().c_str(), "r")) << "a folder is not a file to read";
}

TEST_F(TextFileTest, ACommitThatCannotRenameKeepsTheTarget)
{
    const std::string target = mFolder / "taken";
    // A folder with something in it stands where the file should go, so the final rename must
    // fail. Open still succeeds, since the target is not touched before Commit.
    std::filesystem::create_directory(target);
    WriteBytes(target + "/inside", "x");
    KZelTextFile file("T", " ", "", true, false);
    ASSERT_TRUE(file.Open(target.c_str(), "w"));
    file.Print(0, "text\n");
    EXPECT_FALSE(file.Commit());
    EXPECT_TRUE(std::filesystem::is_directory(target));
    // Only the folder "taken" is left, so the failed Commit removed its partial file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mFolder.Path()), {}), 1);
}

TEST_F(TextFileTest, NumbersIgnoreTheCallersLocale)
{
    // Must be created before the reads and prints below, so that they run while a comma is the
    // decimal sign.
    zeltest::DecimalCommaLocale comma;
    if (!comma.Active())
        GTEST_SKIP() << "no decimal-comma locale on this machine";
    KZelTextFile& file = Open("0.5 1,5\n");
    double value = 0.0;
    ASSERT_TRUE(file.GetDouble(value));
    EXPECT_EQ(value, 0.5);
    ASSERT_TRUE(file.GetDouble(value));
    // Under the comma locale a locale-aware conversion would have read "1,5" as 1.5.
    EXPECT_EQ(value, 1.0) << "a comma ends the number";

    const std::string target = mFolder / "out.txt";
    KZelTextFile out("T", " ", "", true, false);
    ASSERT_TRUE(out.Open(target.c_str(), "w"));
    out.Print(0, "%g %.10g\n", 0.5, 12.25);
    ASSERT_TRUE(out.Commit());
    EXPECT_EQ(ReadBytes(target), "0.5 12.25\n");
}

} // namespace
