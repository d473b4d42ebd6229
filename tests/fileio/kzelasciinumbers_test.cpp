// ASCII files read quickly: the file on disk mapped instead of read, decimal texts converted
// without the full conversion where that gives the same double, array elements converted where
// they lie, and the lines inside nested blocks passed over at once. Every result must be the one
// the full reading gives.

#include "core/kfile.h"
#include "fileio/kzel.h"
#include "fileio/kzelfield.h"

#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

// The value the full conversion gives: blanks, one sign, then the longest decimal number, 0
// when there is none; magnitudes too small for the engine are flushed to 0. Texts out of the
// range of a double are not asked here.
double Reference(const std::string& text)
{
    const char* p = text.c_str();
    const char* const end = p + text.size();
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    if (p < end && (*p == '+' || *p == '-'))
        return 0.0;
    double value = 0.0;
    const auto result = std::from_chars(p, end, value, std::chars_format::general);
    EXPECT_NE(result.ec, std::errc::result_out_of_range) << text;
    if (result.ec != std::errc())
        value = 0.0;
    value = negative ? -value : value;
    return value != 0.0 && std::fabs(value) < 0x1p-1021 ? 0.0 : value;
}

float ReferenceFloat(double value)
{
    if (std::fabs(value) > std::numeric_limits<float>::max() && !std::isnan(value))
        return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    const float narrowed = static_cast<float>(value);
    return narrowed == 0.0f || std::fabs(narrowed) < 0x1p-125f ? 0.0f : narrowed;
}

uint64_t Bits(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

uint32_t Bits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

class Reader
{
public:
    explicit Reader(std::string bytes) : mBytes(std::move(bytes))
    {
        mEngine.Zel7Support(true);
        mOpened = mEngine.ProjectOpen(&mBytes[0], static_cast<uint32_t>(mBytes.size()), nullptr, false, true);
    }
    KZel* operator->() { return &mEngine; }
    bool Opened() const { return mOpened; }

private:
    std::string mBytes;
    KZel mEngine;
    bool mOpened = false;
};

// Reads every text as one value and, where it can be an element, all of them as one ASCII
// array of doubles and one of floats; each must be bit for bit the full conversion's.
void ExpectConvertedAsTheFullConversion(const std::vector<std::string>& texts)
{
    std::string block;
    std::vector<std::string> elements;
    for (const std::string& text : texts) {
        KZelFieldInstance instance;
        ASSERT_TRUE(instance.AddValue(text.c_str()));
        const double expected = Reference(text);
        EXPECT_EQ(Bits(instance.GetValueD(0, false)), Bits(expected)) << '"' << text << '"';
        EXPECT_EQ(Bits(instance.GetValueF(0, false)), Bits(ReferenceFloat(expected))) << '"' << text << '"';
        if (!text.empty() && text.find_first_of(" ,\t") == std::string::npos) {
            block += (elements.empty() ? "" : ",") + text;
            elements.push_back(text);
        }
    }
    const std::string file =
        "; ZEL 7.2.0 project file\n\nX: *" + std::to_string(elements.size()) + " {\na: " + block + "\n} \n";
    Reader reader(file);
    ASSERT_TRUE(reader.Opened());
    ASSERT_TRUE(reader->FieldReadBegin("X", 0));
    int count = -1;
    const double* doubles = reader->FieldReadArrayD(count);
    ASSERT_EQ(count, static_cast<int>(elements.size()));
    for (int i = 0; i < count; ++i) {
        const std::string& text = elements[static_cast<size_t>(i)];
        EXPECT_EQ(Bits(doubles[i]), Bits(Reference(text))) << text;
    }
    reader->FieldReadEnd();
    ASSERT_TRUE(reader->FieldReadBegin("X", 0));
    const float* floats = reader->FieldReadArrayF(count);
    ASSERT_EQ(count, static_cast<int>(elements.size()));
    for (int i = 0; i < count; ++i) {
        const std::string& text = elements[static_cast<size_t>(i)];
        EXPECT_EQ(Bits(floats[i]), Bits(ReferenceFloat(Reference(text)))) << text;
    }
    reader->FieldReadEnd();
}

TEST(KZelAsciiNumbers, TrickyDecimalTextsReadAsTheFullConversion)
{
    ExpectConvertedAsTheFullConversion({
        "0", "-0", "+0", "000", "0.000", ".5", "-.5", "5.", ".", "-", "+-1", "--1", "", "  7.25", "\t-3",
        "1e", "1e+", "1e-", "1E5", "1e+5", "2.5E-3", "1.5e3x", "0x10", "inf", "-nan", "12,5", "1.5.5",
        // Exact powers at the edge of the quick form and just past it.
        "1e22", "1e23", "1e-22", "1e-23", "123e20", "123e-25", "0e30", "0.0e-30", "000000000000000000000001.5",
        // Significands at 2^53 and past it, and more than 19 digits.
        "9007199254740991", "9007199254740992", "9007199254740993", "18014398509481985", "123456789012345678",
        "1234567890123456789", "12345678901234567890", "0.12345678901234567890123", "1.00000000000000011102230246251565404",
        "3.14159265358979323846264338327950288", "9007199254740993e-5", "0.1", "0.2", "0.3", "1.1", "2.675",
        // Texts whose double lies halfway between two floats or near the smallest kept magnitudes.
        "1.00000005960464477539062499", "1.000000059604644775390625", "16777217", "2.2250738585072014e-308",
        "4.4501477170144028e-308", "1.7976931348623157e308", "1e-37", "2.3509887e-38", "1e38", "3.4028235e38",
        "3.4028236e38", "-3.5e38",
    });
}

// Texts as written by hand and by other tools: a fixed seed, so that a failure repeats.
TEST(KZelAsciiNumbers, RandomDecimalTextsReadAsTheFullConversion)
{
    std::mt19937_64 random(0x9108);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    std::vector<std::string> texts;
    for (int i = 0; i < 20000; ++i) {
        std::string digits;
        const int length = pick(0, 5) == 0 ? pick(17, 26) : pick(1, 17);
        for (int d = 0; d < length; ++d)
            digits += static_cast<char>('0' + pick(0, 9));
        if (pick(0, 4) == 0)
            digits.insert(0, static_cast<size_t>(pick(1, 5)), '0');
        std::string text = pick(0, 2) == 0 ? "-" : "";
        const int point = pick(-1, static_cast<int>(digits.size()));
        if (point < 0)
            text += digits;
        else
            text += digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
        if (pick(0, 2) == 0) {
            const int exponent = pick(0, 3) == 0 ? pick(-250, 250) : pick(-30, 30);
            const bool plus = exponent >= 0 && pick(0, 1);
            text += (pick(0, 1) ? "e" : "E") + std::string(plus ? "+" : "") + std::to_string(exponent);
        }
        texts.push_back(text);
    }
    ExpectConvertedAsTheFullConversion(texts);
}

TEST(KZelAsciiNumbers, TextsOutOfRangeSaturateOrVanish)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        const char* text;
        double value;
    } cases[] = {{"1e400", inf}, {"-1e400", -inf}, {"1e-400", 0.0}, {"-1e-400", -0.0}, {"1e5000", inf},
                 {"0.000000000000000000000001e-330", 0.0}, {"123456789012345678901234567890e300", inf}};
    for (const auto& c : cases) {
        KZelFieldInstance instance;
        ASSERT_TRUE(instance.AddValue(c.text));
        EXPECT_EQ(Bits(instance.GetValueD(0, false)), Bits(c.value)) << c.text;
    }
}

// Inside a nested block whole lines are passed over until one holds a quote, a brace, a
// comment, a carriage return or a zero byte, or is long: what the block and the level around it
// read must not change. A brace passed over by mistake would leave the braces unpaired, which
// the file's open refuses, as it refuses a zero byte that hides the rest of a line.
TEST(KZelAsciiNumbers, LinesInsideBlocksReadAsBefore)
{
    const std::string longLine(7000, '7');
    const struct
    {
        const char* label;
        std::string inside; // the lines of the nested block "B"
        std::string read;   // "After", then the names in "B" with their instance counts
    } cases[] = {
        {"plain lines", "  v: 1,2\n  w: 3\n", "2|v=1|w=1"},
        {"a blank line", "  v: 1,2\n\n  w: 3\n", "2|v=1|w=1"},
        {"a line of blanks", "  v: 1\n \t \n", "2|v=1"},
        {"a comment with a brace", "  v: 1\n; }\n  w: 3\n", "2|v=1|w=1"},
        {"a quoted brace", "  v: \"}\"\n  w: 3\n", "2|v=1|w=1"},
        {"a semicolon inside a line", "  v: 1;{\n    x: 1\n  }\n  w: 3\n", "2|v=1|w=1"},
        {"carriage returns", "  v: 1\r  w: 3\r\n", "2|v=1|w=1"},
        {"a zero byte", std::string("  v: 1 ", 7) + '\0' + "}\n  w: 3\n", "refused"},
        {"a long line", "  v: " + longLine + "\n  w: 3\n", "2|v=1|w=1"},
        // A brace in the second piece of a line.
        {"a long line with a brace past a piece", "  v: {\n" + longLine + "}\n  w: 3\n", "2|v=1|w=1"},
        {"a nested block", "  C: {\n    x: 1\n\n  }\n", "2|C=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Reader reader("; ZEL 7.2.0 project file\n\nA: {\nB: {\n" + c.inside + "}\nAfter: 2\n}\n");
        std::string read = reader.Opened() ? "" : "refused";
        if (reader->FieldReadBegin("A") && reader->FieldReadBlockBegin()) {
            read += reader->FieldReadC("After", "none");
            if (reader->FieldReadBegin("B") && reader->FieldReadBlockBegin()) {
                for (int f = 0; f < reader->FieldGetCount(); ++f) {
                    const char* name = reader->FieldGetName(f);
                    read += std::string("|") + name + "=" + std::to_string(reader->FieldGetInstanceCount(name));
                }
                reader->FieldReadBlockEnd();
            }
            reader->FieldReadBlockEnd();
        }
        EXPECT_EQ(read, c.read);
    }
}

// A file object of the caller's whose name names another file than the one it reads.
class RenamedFile : public KFile
{
public:
    explicit RenamedFile(const std::string& name) : mName(name.c_str()) {}
    const KString& GetFullFileName() override { return mName; }

private:
    KString mName;
};

TEST(KZelAsciiNumbers, FilesOnDiskReadAsTheirFileObjectsReadThem)
{
    zeltest::ScratchFolder folder;
    const std::string named = folder / "named.zel";
    const std::string read = folder / "read.zel";
    const std::string records = "X: *3 {\na: 1.5,2.5,3.5\n} \n" + std::string(70000, ' ') + "\nLast: ";
    zeltest::WriteBytes(named, "; ZEL 7.2.0 project file\n\nValue: 1\n" + records + "1\n");
    zeltest::WriteBytes(read, "; ZEL 7.2.0 project file\n\nValue: 2\n" + records + "2\n");
    {
        KZel engine;
        engine.Zel7Support(true);
        ASSERT_TRUE(engine.ProjectOpen(named.c_str(), nullptr, false, true));
        EXPECT_EQ(engine.FieldReadI("Value", 0), 1);
        EXPECT_EQ(engine.FieldReadI("Last", 0), 1);
        ASSERT_TRUE(engine.FieldReadBegin("X"));
        int count = 0;
        const double* values = engine.FieldReadArrayD(count);
        ASSERT_EQ(count, 3);
        EXPECT_EQ(values[2], 3.5);
        engine.FieldReadEnd();
    }
    // Same size, other bytes: what the caller's file reads is what counts.
    RenamedFile file(named);
    ASSERT_TRUE(file.Open(read.c_str(), "rb"));
    KZel engine;
    engine.Zel7Support(true);
    ASSERT_TRUE(engine.ProjectOpen(&file, nullptr, false, true));
    EXPECT_EQ(engine.FieldReadI("Value", 0), 2);
    EXPECT_EQ(engine.FieldReadI("Last", 0), 2);
    engine.ProjectClose();
}

} // namespace
