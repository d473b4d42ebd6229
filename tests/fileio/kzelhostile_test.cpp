// Broken and hostile files: each gives an error or an empty result, never a crash or a hang.

#include "fileio/kzel.h"

#include "support/regressions.h"
#include "support/zelreadall.h"
#include "zelbytes.h"
#include "zelfixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using namespace zeltest;

namespace {

// A file of every kind of value, nested blocks, arrays plain and deflated, and an extension
// section.
std::string RichFile(bool binary)
{
    KZel e;
    e.Zel7Support(true);
    e.CompressArrays(true);
    EXPECT_TRUE(CreateInMemory(e, binary));
    e.FieldWriteBegin("Values");
    e.FieldWriteCH('c');
    e.FieldWriteS("Model::Scene");
    e.FieldWriteByte(-3);
    e.FieldWriteShort(-300);
    e.FieldWriteI(70000);
    e.FieldWriteLL(-5000000000LL);
    e.FieldWriteF(0.5f);
    e.FieldWriteD(0.25);
    e.FieldWriteT(KTime(12345));
    e.FieldWriteR("raw\0bytes", 9);
    e.FieldWriteEnd();
    e.FieldWriteObjectBegin("Model", "Model::Cube", "Mesh");
    std::vector<double> points(200);
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = static_cast<double>(i) / 3;
    e.FieldWriteBegin("Vertices");
    e.FieldWriteArrayD(50, points.data(), 3, 32);
    e.FieldWriteEnd();
    const int indices[] = {0, 1, 2, -3};
    e.FieldWriteBegin("Indices");
    e.FieldWriteArrayI(4, indices);
    e.FieldWriteEnd();
    e.FieldWriteBegin("Deep");
    e.FieldWriteBlockBegin();
    e.FieldWriteC("Text", "a \"quoted\" {brace}\nline");
    e.FieldWriteBlockEnd();
    e.FieldWriteEnd();
    e.FieldWriteObjectEnd();
    if (binary) {
        e.ProjectCloseSection();
        EXPECT_TRUE(e.ProjectCreateExtensionSection());
        e.FieldWriteI("Extension", 1);
    }
    return CloseToBytes(e);
}

// Opens and reads everything; a file that does not open must say why.
void ExpectClearAnswer(const std::string& bytes, const std::string& label)
{
    KZel engine;
    engine.Zel7Support(true);
    ReadAll reader(engine);
    reader.Open(bytes);
    EXPECT_EQ(reader.Broken(), "") << label;
}

std::string Nested(int depth, bool binary)
{
    if (!binary) {
        std::string text = "; ZEL 6.1.0 project file\n";
        for (int i = 0; i < depth; ++i)
            text += "n: {\n";
        for (int i = 0; i < depth; ++i)
            text += "}\n";
        return text;
    }
    Rec rec = Field("leaf", {ValueI(1)});
    for (int i = 0; i < depth; ++i)
        rec = Block("n", {}, {rec});
    return BinaryHeader(6100) + Level(27, {rec}) + kNullRecord;
}

} // namespace

TEST(KZelHostile, EveryTruncation)
{
    for (const bool binary : {true, false}) {
        const std::string file = RichFile(binary);
        KZel engine;
        engine.Zel7Support(true);
        ReadAll whole(engine);
        ASSERT_TRUE(whole.Open(file));
        EXPECT_GE(whole.Values(), 20u);
        for (size_t length = 0; length < file.size(); ++length)
            ExpectClearAnswer(file.substr(0, length), (binary ? "binary " : "ASCII ") + std::to_string(length));
    }
}

TEST(KZelHostile, EveryByteChanged)
{
    for (const bool binary : {true, false}) {
        const std::string file = RichFile(binary);
        for (size_t at = 0; at < file.size(); ++at) {
            for (const unsigned char value : {0x00, 0xFF}) {
                std::string changed = file;
                changed[at] = static_cast<char>(value);
                ExpectClearAnswer(changed, std::to_string(at) + "=" + std::to_string(value));
            }
        }
    }
}

// Broken records of the main section make the open fail with "File is corrupted".
TEST(KZelHostile, BrokenRecordsAreCorruption)
{
    const std::string good = BinaryHeader(6100) + Level(27, {Field("a", {ValueS("text")}), Field("b", {ValueI(2)})}) +
                             kNullRecord;
    const uint32_t second = 27 + 13 + 1 + 9;
    struct Case
    {
        const char* label;
        size_t at;
        std::string bytes;
    } cases[] = {{"an end offset that repeats", second, U32(second)},
                 {"an end offset that goes back", second, U32(27)},
                 {"a text longer than its record", 27 + 13 + 1 + 1, U32(0x7FFFFFFF)},
                 {"a value count beyond the bytes", 27 + 4, U32(0xFFFFFFFF)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string bytes = good;
        bytes.replace(c.at, c.bytes.size(), c.bytes);
        KZel engine;
        EXPECT_FALSE(engine.ProjectOpen(&bytes[0], static_cast<uint32_t>(bytes.size()), nullptr, false, true));
        EXPECT_EQ(engine.GetLastErrorID(), KZel::eFileCorrupted);
        EXPECT_STREQ(engine.GetLastErrorString(), "File is corrupted");
    }
}

// A '}' that closes no block, or text that a zero byte hides from the line read (a brace, a
// line end), leaves no telling where the blocks and records of an ASCII file end: the open
// fails with "File is corrupted", as for a file cut inside a block. Braces in quotes or
// comments, line ends of every kind and zero bytes after the last line are no damage.
TEST(KZelHostile, BrokenBlocksAreCorruption)
{
    const std::string banner = "; ZEL 7.2.0 project file\n; ---\n";
    const std::string zero(1, '\0');
    const struct
    {
        const char* label;
        std::string text;
        bool whole;
    } cases[] = {
        {"a '}' before the first record", banner + "}\na: {\n    x: 1\n}\n", false},
        {"a '}' between two blocks", banner + "a: {\n    x: 1\n}\n}\nb: {\n    y: 2\n}\n", false},
        {"a '}' after the last block", banner + "a: {\n    x: 1\n}\n}\n", false},
        {"a '}' after a value", banner + "a: 1 }\nb: 2\n", false},
        {"a block's '{' dropped", banner + "a: \n    x: 1\n}\nb: 2\n", false},
        {"a nested block's '{' dropped", banner + "a: {\n    b: \n        x: 1\n    }\n}\nc: 2\n", false},
        {"a zero byte before a block's '{'", banner + "a: 1" + zero + " {\n    x: 1\n}\nb: 2\n", false},
        {"a zero byte before a nested block's '{'",
         banner + "a: {\n    Normals: *3" + zero + " {\n        a: 0,0,1\n    }\n}\nb: 2\n", false},
        {"a zero byte hiding a '}' and the next '{'",
         banner + "a: *1 {\n    a: 1\n" + zero + "} ,*1 {\n    a: 2\n}\n", false},
        {"a zero byte hiding a '{' and its '}'", banner + "a: 1" + zero + " {}\nb: 2\n", false},
        {"a zero byte hiding a line feed", banner + "a: 1" + zero + "\nb: {\n    x: 1\n}\n", false},
        {"a zero byte hiding the end of a nested line",
         banner + "a: {\n    Count: 2" + zero + "\n    ObjectType: 1\n}\nb: 2\n", false},
        {"braces in quotes and comments", banner + "a: \"}\", \"{\"\n; }\nb: {\n    c: \"}}\"\n    ; {\n}\n", true},
        {"carriage returns and no final line feed", banner + "a: {\r\n    x: 1\r\n}\r\n\r\nb: 2", true},
        {"zero bytes after the last line", banner + "a: {\n    x: 1\n}\nb: 2\n" + std::string(20, '\0'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<char> bytes(c.text.begin(), c.text.end());
        KZel engine;
        engine.Zel7Support(true);
        const bool opened =
            engine.ProjectOpen(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr, false, true, nullptr);
        EXPECT_EQ(opened, c.whole) << engine.GetLastErrorString();
        if (!c.whole) {
            EXPECT_EQ(engine.GetLastErrorID(), KZel::eFileCorrupted);
            EXPECT_STREQ(engine.GetLastErrorString(), "File is corrupted");
        } else {
            EXPECT_EQ(engine.FieldGetInstanceCount("b"), 1); // what follows the odd text is read
        }
        engine.ProjectClose();
        ExpectClearAnswer(c.text, c.label);
    }
}

// Blocks nest 200 deep below a section; the next one is refused as corruption.
TEST(KZelHostile, NestingDepthIsBounded)
{
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ASCII");
        std::string bytes = Nested(205, binary);
        KZel engine;
        ASSERT_TRUE(engine.ProjectOpen(&bytes[0], static_cast<uint32_t>(bytes.size()), nullptr, false, true))
            << engine.GetLastErrorString();
        int entered = 0;
        while (engine.FieldReadBegin("n") && engine.FieldReadBlockBegin())
            ++entered;
        EXPECT_EQ(entered, 200);
        EXPECT_EQ(engine.GetLastErrorID(), KZel::eFileCorrupted);
    }
}

// Long lines and odd text cost time in proportion to their length.
TEST(KZelHostile, HostileText)
{
    const std::string megabyte(1 << 20, 'a');
    std::string spaced;
    for (int i = 0; i < (1 << 19); ++i)
        spaced += "a ";
    const std::string cases[] = {
        "; c\nx: " + spaced + "\n",
        "; c\nx: " + megabyte + "\n",
        "; c\nx: " + std::string(1 << 20, '{') + "\n",
        "; c\nx: " + std::string(1 << 20, '}') + "\n",
        "; c\nx: " + std::string(1 << 20, '"') + "\n",
        "; c\nx: \"unterminated\ny: 1 {\nz: 2\n",
        "; c\nx: 5@ 6@ 99999999999999999999@ -1@\n",
        "; c\nx: *3 {\na: 1,2\n}\ny: *-1 {\n}\n",
        std::string("; c\nx: \0\x80\xff", 8) + "\ny: 2\n",
    };
    for (const std::string& text : cases)
        ExpectClearAnswer(text, text.substr(0, 40));
}

TEST(KZelHostile, KeptFuzzInputs)
{
    for (const char* target : {"zelbinary", "zelascii"})
        for (const RegressionInput& input : RegressionInputs("fileio", target))
            ExpectClearAnswer(input.mBytes, input.mName);
}

// The seeds of the field engine's fuzz targets, read as the targets read them: an ASCII input
// that does not start with ';' gets a banner first.
TEST(KZelHostile, FuzzSeeds)
{
    for (const char* target : {"zelbinary", "zelascii"}) {
        const std::filesystem::path folder = std::filesystem::path(ZEL_SOURCE_DIR) / ".." / "fuzz" / "corpus" / target;
        int seeds = 0;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            std::ifstream file(entry.path(), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            if (std::string(target) == "zelascii" && (bytes.empty() || bytes[0] != ';'))
                bytes = "; ZEL 7.2.0 project file\n" + bytes;
            ExpectClearAnswer(bytes, entry.path().filename().string());
            ++seeds;
        }
        EXPECT_GT(seeds, 0) << target;
    }
}
