// The line reader the OBJ reader reads its statements with, and the output the OBJ and DXF
// writers write their text through.

#include "../support/decimalcommalocale.h"
#include "../support/scratchfolder.h"
#include "../support/utf16text.h"

#include "core/kfile.h"
#include "formats/mesh/kzelmeshtext.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace zeltest {

namespace {

using namespace zelsdk_2012_0;

std::vector<std::string> Lines(const std::string& bytes)
{
    ScratchFolder folder;
    WriteBytes(folder / "text", bytes);
    KZelFile file;
    EXPECT_TRUE(file.Open((folder / "text").c_str(), "rb"));
    meshtext::KLineSource source(file);
    std::vector<std::string> lines;
    std::string_view line;
    while (source.Next(line))
        lines.emplace_back(line);
    return lines;
}

TEST(LineSource, EveryLineEnd)
{
    // The buffer holds 256 KiB at first.
    const std::string wide(256 * 1024 - 1, 'x');
    const struct
    {
        const char* mName;
        std::string mBytes;
        std::vector<std::string> mLines;
    } cases[] = {
        {"line feeds", "a\nb\n", {"a", "b"}},
        {"carriage return and line feed", "a\r\nb\r\n", {"a", "b"}},
        {"lone carriage returns", "a\rb\r", {"a", "b"}},
        {"empty lines of each kind", "\n\r\n\r\n", {"", "", ""}},
        {"a last line without its end", "a\nlast", {"a", "last"}},
        {"nothing", "", {}},
        {"a carriage return last in the first buffer, its line feed in the next", wide + "\r\nnext",
         {wide, "next"}},
        {"a lone carriage return last in the first buffer", wide + "\rnext", {wide, "next"}},
        {"a carriage return last in the file", wide + "\r", {wide}},
        {"a line longer than the buffer", "a\n" + wide + wide + "\nb", {"a", wide + wide, "b"}},
        {"a zero byte inside a line", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(Lines(c.mBytes), c.mLines);
    }
}

// Numbers go out as "%f" and "%d" write them under the "C" locale, whatever the process's
// locale: ties to even, the digits of the largest double, signed zeros, the values that are
// not numbers.
TEST(TextOutput, NumbersAreWrittenAsTheCLocalePrintsThem)
{
    const DecimalCommaLocale comma;
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             -1.5,
                             0.1,
                             0.0078125, // 0.0078125 exactly: a tie, to 0.007812
                             0.0234375, // and to 0.023438
                             -0.0000004,
                             0.0000005,
                             2.5e-6,
                             123456789.987654321,
                             -9007199254740993.0,
                             1e300,
                             std::numeric_limits<double>::max(),
                             -std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(),
                             -std::numeric_limits<double>::quiet_NaN()};
    for (double value : values) {
        char text[meshtext::kFixedText];
        EXPECT_EQ(std::string(text, meshtext::PutFixedAt(text, value)), meshtext::Format("%f", value)) << value;
    }
    for (int value : {INT_MIN, -1, 0, 7, 1000000, INT_MAX}) {
        char text[meshtext::kIntText];
        EXPECT_EQ(std::string(text, meshtext::PutIntAt(text, value)), meshtext::Format("%d", value)) << value;
    }
}

// Text put a few bytes at a time, in pieces larger than the output's block and filled in
// place, reaches the file whole and in order.
TEST(TextOutput, TextOfEverySizeArrivesInOrder)
{
    ScratchFolder folder;
    const std::string path = folder / "out.txt";
    meshtext::KTextOutput out;
    ASSERT_TRUE(out.Open(path.c_str()));
    std::string expected;
    auto put = [&](const std::string& text) {
        out.Put(text);
        expected += text;
    };
    auto fill = [&](size_t most, char first, size_t count) {
        out.PutFilled(most, [&](char* at) {
            for (size_t i = 0; i < count; ++i)
                *at++ = static_cast<char>(first + i % 26);
            return at;
        });
        for (size_t i = 0; i < count; ++i)
            expected += static_cast<char>(first + i % 26);
    };
    for (int i = 0; i < 200000; ++i)
        put(std::to_string(i) + (i % 10 ? " " : "\n"));
    put(std::string(3 * 1024 * 1024 + 17, 'x'));
    fill(64, 'a', 40);
    fill(5 * 1024 * 1024, 'A', 4 * 1024 * 1024 + 3);
    for (int i = 0; i < 1000; ++i)
        fill(2 + meshtext::kIntText, 'a', static_cast<size_t>(i % 13));
    put("end\n");
    ASSERT_TRUE(out.Commit());
    EXPECT_TRUE(ReadBytes(path) == expected) << "the file differs from what was put";
}

TEST(LineSource, TextAfterAByteOrderMarkIsItsUtf8Form)
{
    // The first read takes 256 KiB, 131,072 units: the mark, 131,070 units of text and the
    // leading surrogate of a pair whose trailing one comes only with the next read.
    const std::u16string cut = std::u16string(131070 - 1, u'a') + u"\n\U0001D11E!";
    const std::string cutLine = std::string(131070 - 1, 'a');
    const struct
    {
        const char* mName;
        std::string mBytes;
        std::vector<std::string> mLines;
    } cases[] = {
        {"a UTF-8 mark is left out", "\xEF\xBB\xBFv 1\r\nf\n", {"v 1", "f"}},
        {"UTF-16, little-endian", Utf16WithMark(u"g W\u00FCrfel\r\n\u20AC\rend", true),
         {"g W\xC3\xBCrfel", "\xE2\x82\xAC", "end"}},
        {"UTF-16, big-endian", Utf16WithMark(u"g W\u00FCrfel\r\n\u20AC\rend", false),
         {"g W\xC3\xBCrfel", "\xE2\x82\xAC", "end"}},
        {"a surrogate pair cut by the end of a read", Utf16WithMark(cut, true),
         {cutLine, "\xF0\x9D\x84\x9E!"}},
        {"a zero unit stays a zero byte", Utf16WithMark(std::u16string(u"a\0b\n", 4), true),
         {std::string("a\0b", 3)}},
        {"an unpaired surrogate", Utf16WithMark(u"a\xD800" u"b", false), {"a\xEF\xBF\xBD" "b"}},
        {"half a unit at the end", Utf16WithMark(u"ab", true) + "c", {"ab\xEF\xBF\xBD"}},
        {"only the mark", Utf16WithMark(u"", false), {}},
        {"marks later in the text are text", "a\n\xFF\xFE" "b", {"a", "\xFF\xFE" "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(Lines(c.mBytes), c.mLines);
    }
}

} // namespace

} // namespace zeltest
