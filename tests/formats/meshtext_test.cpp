// The line reader the OBJ reader reads its statements with.

#include "../support/scratchfolder.h"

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

} // namespace

} // namespace zeltest
