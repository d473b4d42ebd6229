// The line reader the OBJ reader reads its statements with.

#include "../support/scratchfolder.h"
#include "../support/utf16text.h"

#include "core/kfile.h"
#include "formats/mesh/kzelmeshtext.h"

#include <gtest/gtest.h>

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
