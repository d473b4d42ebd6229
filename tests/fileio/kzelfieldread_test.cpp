// Reading records back: the cursor over fields, instances and values, and every typed read.

#include "fileio/kzel.h"

#include "support/scratchfolder.h"
#include "zelbytes.h"
#include "zelfixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using namespace zelsdk_2012_0;
using namespace zeltest;

namespace {

// Round-trips field records through KZel. WriteSample puts down the fields, Written returns the
// finished bytes, and CheckSample reads them back from a reader opened on those bytes, for binary
// and ASCII, from memory and from a file. The two sample functions share names, values and
// instance counts as literals, so a change in one needs the same change in the other. The later
// tests use smaller inputs, an engine with nothing open, or files put together by hand, so that
// conversions, time units and byte order are checked apart from the writer.
constexpr int64_t kTicksPerSecond = 46186158000;
// The length is given because the first byte is zero: built from the literal alone, the string
// would end there and be empty.
const std::string kRaw("\x00\x01\xFF raw\n", 8);

// Needs an engine with a project open for writing. The values are picked so that a wrong width,
// sign or escape would change what CheckSample gets back.
void WriteSample(KZel& e)
{
    e.FieldWriteCH("Char", 'x');
    e.FieldWriteC("Text", "plain");
    e.FieldWriteS("Reference", "Model::Scene");
    // Only one separator splits a name from its class, so a text with two has to come back
    // unchanged.
    e.FieldWriteS("TwoSeparators", "a::b::c");
    e.FieldWriteB("Flag", true);
    e.FieldWriteByte("Byte", -5);
    // 250 has the bits of -6 in a signed byte, so a read that extended the sign would be noticed.
    // In the same way 65000 would turn into -536 and 4000000000 into -294967296.
    e.FieldWriteUByte("UByte", 250);
    e.FieldWriteShort("Short", -1234);
    e.FieldWriteUShort("UShort", 65000);
    e.FieldWriteI("Int", -123456789);
    e.FieldWriteUI("UInt", 4000000000u);
    e.FieldWriteLL("Long", -1234567890123456789LL);
    e.FieldWriteULL("ULong", std::numeric_limits<uint64_t>::max());
    e.FieldWriteF("Float", 1.5f);
    // 0.1 has no exact binary form. CheckSample compares it exactly, so the ASCII text must carry
    // enough digits to restore the same double.
    e.FieldWriteD("Double", 0.1);
    const double point[3] = {1.25, -2.5, 3.0};
    e.FieldWrite3D("Point", point);
    // Writing three times under one name makes three instances of the field, each with one value.
    // "Four" below is the opposite case: one instance with four values.
    for (int i = 1; i <= 3; ++i)
        e.FieldWriteI("Item", i);
    e.FieldWriteR("Raw", kRaw.data(), static_cast<int>(kRaw.size()));
    e.FieldWriteT("Time", KTime(2 * kTicksPerSecond));
    e.FieldWriteTS("Span", KTimeSpan(KTime(-7), KTime(kTicksPerSecond)));
    e.FieldWriteBegin("Four");
    for (int i = 1; i <= 4; ++i)
        e.FieldWriteI(i);
    e.FieldWriteEnd();
    // A field with no values at all, which reads differently from a missing field and from
    // "Blank", whose one value is an empty string.
    e.FieldWriteBegin("Empty");
    e.FieldWriteEnd();
    // Holds a quote, both line-end characters, a bare ampersand and a literal "&amp;". Escaping
    // has to keep the last two apart, or one would come back as the other.
    e.FieldWriteC("Escaped", "say \"hi\"\nnext\rline & &amp;");
    e.FieldWriteC("Blank", "");
    e.FieldWriteBegin("Parent");
    e.FieldWriteI(9);
    // The block opens after the field's own value 9 and closes before the field ends. CheckSample
    // walks through it in the same order.
    e.FieldWriteBlockBegin();
    e.FieldWriteI("Child", 10);
    e.FieldWriteI("Child", 11);
    e.FieldWriteBlockEnd();
    e.FieldWriteEnd();
}

// Needs a reader standing at the top level of the section. Reads by name use up instances and move
// the cursor, so the order of the checks is part of the test.
void CheckSample(KZel& e)
{
    EXPECT_EQ(e.FieldReadCH("Char", 0), 'x');
    EXPECT_STREQ(e.FieldReadC("text", "?"), "plain"); // names are found without regard to case
    EXPECT_STREQ(e.FieldReadS("REFERENCE", "?"), "Model::Scene");
    EXPECT_STREQ(e.FieldReadC("TwoSeparators", "?"), "a::b::c");
    EXPECT_TRUE(e.FieldReadB("Flag", false));
    EXPECT_EQ(e.FieldReadByte("Byte", 0), -5);
    EXPECT_EQ(e.FieldReadUByte("UByte", 0), 250);
    EXPECT_EQ(e.FieldReadShort("Short", 0), -1234);
    EXPECT_EQ(e.FieldReadUShort("UShort", 0), 65000);
    EXPECT_EQ(e.FieldReadI("Int", 0), -123456789);
    EXPECT_EQ(e.FieldReadUI("UInt", 0), 4000000000u);
    EXPECT_EQ(e.FieldReadLL("Long", 0), -1234567890123456789LL);
    EXPECT_EQ(e.FieldReadULL("ULong", 0), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(e.FieldReadF("Float", 0), 1.5f);
    EXPECT_EQ(e.FieldReadD("Double", 0), 0.1);
    double point[3] = {};
    // With no defaults given, the array is zeroed first so that the checks below can't pass on
    // leftover values.
    e.FieldRead3D("Point", point, nullptr);
    EXPECT_EQ(point[0], 1.25);
    EXPECT_EQ(point[1], -2.5);
    EXPECT_EQ(point[2], 3.0);

    // Three instances: three begin/end pairs, then no fourth; a reset starts over.
    ASSERT_EQ(e.FieldGetInstanceCount("Item"), 3);
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(e.FieldReadBegin("Item"));
        EXPECT_EQ(e.FieldReadI(), i);
        e.FieldReadEnd();
    }
    EXPECT_FALSE(e.FieldReadBegin("Item"));
    // All three instances are used up by now, so the read falls back to its default as if the
    // field were missing.
    EXPECT_EQ(e.FieldReadI("Item", 77), 77);
    e.FieldReadResetPosition();
    EXPECT_EQ(e.FieldReadI("Item", 0), 1);
    // Instance numbers start at 0: with three instances, 3 is past the end and 2 gives the last
    // one, whose value is 3. The begin that succeeds has no matching end, and the reads by name
    // that follow still find their fields.
    EXPECT_FALSE(e.FieldReadBegin("Item", 3));
    ASSERT_TRUE(e.FieldReadBegin("Item", 2));
    EXPECT_EQ(e.FieldReadI(), 3);

    int size = 0;
    const void* raw = e.FieldReadR("Raw", &size);
    // Stops here on null, because building a string from the pointer below would be undefined.
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(raw), static_cast<size_t>(size)), kRaw);

    EXPECT_EQ(e.FieldReadT("Time").Get(), 2 * kTicksPerSecond);
    const KTimeSpan span = e.FieldReadTS("Span");
    EXPECT_EQ(span.GetStart().Get(), -7);
    EXPECT_EQ(span.GetStop().Get(), kTicksPerSecond);

    ASSERT_TRUE(e.FieldReadBegin("Four"));
    // The count covers the values of this one instance, unlike FieldGetInstanceCount, which counts
    // the fields of one name.
    EXPECT_EQ(e.FieldReadGetCount(), 4);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(e.FieldReadI(), i);
    // A fifth read of four values gives 0 and still moves the cursor, so the remaining count goes
    // to 4 - 5 = -1. With no value to look at, the type is reported as 'S'.
    EXPECT_EQ(e.FieldReadI(), 0);
    EXPECT_EQ(e.FieldReadGetRemain(), -1);
    EXPECT_EQ(e.FieldReadGetType(), 'S');
    e.FieldReadEnd();

    // Present without values: the empty result, not the default.
    EXPECT_EQ(e.FieldReadI("Empty", 7), 0);
    EXPECT_EQ(e.FieldReadI("Missing", 7), 7);
    EXPECT_STREQ(e.FieldReadC("Missing", "default"), "default");
    // size still holds 8 from the read of "Raw", so the 0 expected next shows that a failed read
    // overwrites it.
    EXPECT_EQ(e.FieldReadR("Missing", &size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(e.FieldReadT("Missing").Get(), 0);
    const float defaults[4] = {1, 2, 3, 4};
    float values[4] = {};
    // For a missing field the defaults are copied into the caller's array; checking the last
    // element shows that the copy reaches the end.
    e.FieldRead4F("Missing", values, defaults);
    EXPECT_EQ(values[3], 4.0f);

    EXPECT_STREQ(e.FieldReadC("Escaped", "?"), "say \"hi\"\nnext\rline & &amp;");
    EXPECT_STREQ(e.FieldReadC("Blank", "?"), "");
    // An empty string is still a value and its field an instance. The count stays 1 although the
    // read above has used that instance.
    EXPECT_EQ(e.FieldGetInstanceCount("Blank"), 1);

    // A block is entered, left, and entered again from its first instance.
    for (int pass = 0; pass < 2; ++pass) {
        // The instance is named because the first pass uses up the only "Parent"; asking for the
        // next one would fail in the second pass.
        ASSERT_TRUE(e.FieldReadBegin("Parent", 0));
        EXPECT_EQ(e.FieldReadI(), 9);
        EXPECT_TRUE(e.FieldReadIsBlock());
        ASSERT_TRUE(e.FieldReadBlockBegin());
        // Counts distinct names, so the two "Child" instances make one field.
        EXPECT_EQ(e.FieldGetCount(), 1);
        // Expected to be 10 in both passes: entering the block again starts its fields over,
        // although the first pass has already read this instance.
        EXPECT_EQ(e.FieldReadI("Child", 0), 10);
        EXPECT_EQ(e.FieldReadI("Item", -1), -1); // the enclosing block's fields are not here
        e.FieldReadBlockEnd();
        e.FieldReadEnd();
    }
    ASSERT_TRUE(e.FieldReadBegin("Four", 0));
    EXPECT_FALSE(e.FieldReadIsBlock());
    EXPECT_FALSE(e.FieldReadBlockBegin());
    // Kept to compare after the surplus block end, which must leave the reader on the same level
    // with the same fields.
    const int fields = e.FieldGetCount();
    e.FieldReadBlockEnd(); // at the top level: nothing happens
    EXPECT_EQ(e.FieldGetCount(), fields);
}

// Returns the sample as a complete closed file. The creation check is an EXPECT because a
// googletest ASSERT returns without a value and so can't be used in a function that returns a
// string.
std::string Written(bool binary)
{
    KZel engine;
    EXPECT_TRUE(CreateInMemory(engine, binary));
    WriteSample(engine);
    return CloseToBytes(engine);
}

} // namespace

TEST(KZelFieldRead, EverythingWrittenReadsBack)
{
    ScratchFolder folder;
    struct Case
    {
        const char* label;
        bool binary;
        bool fromFile;
    } cases[] = {{"binary memory", true, false},
                 {"binary file", true, true},
                 {"ASCII memory", false, false},
                 {"ASCII file", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Declared before the reader and therefore destroyed after it, so the memory stays valid
        // for as long as the reader exists.
        std::string bytes = Written(c.binary);
        KZel reader;
        reader.Zel7Support(true);
        if (c.fromFile) {
            const std::string path = folder / (std::string(c.binary ? "b" : "a") + ".zel");
            WriteBytes(path, bytes);
            ASSERT_TRUE(reader.ProjectOpen(path.c_str(), nullptr, false, true)) << reader.GetLastErrorString();
        } else {
            ASSERT_TRUE(reader.ProjectOpen(&bytes[0], static_cast<uint32_t>(bytes.size()), nullptr, false, true))
                << reader.GetLastErrorString();
        }
        EXPECT_EQ(reader.IsBinary(), c.binary);
        CheckSample(reader);
        EXPECT_TRUE(reader.ProjectClose());
        // -1 means that no error was recorded, not even by the failed begins and missing fields in
        // CheckSample.
        EXPECT_EQ(reader.GetLastErrorID(), -1);
    }
}

TEST(KZelFieldRead, FieldsAreListedInNameOrder)
{
    KZel engine;
    ASSERT_TRUE(CreateInMemory(engine, true));
    engine.FieldWriteI("beta", 1);
    engine.FieldWriteI("Alpha", 2);
    engine.FieldWriteI("BETA", 3); // the same field as "beta": a second instance
    std::string bytes = CloseToBytes(engine);
    KZel reader;
    reader.Zel7Support(true);
    ASSERT_TRUE(reader.ProjectOpen(&bytes[0], static_cast<uint32_t>(bytes.size()), nullptr, false, true));
    // "beta" and "BETA" share one entry, so the two names written and the three header fields make
    // 5. Valid indices run from 0 to 4, and index 5 gives an empty name.
    ASSERT_EQ(reader.FieldGetCount(), 5); // and the three of the section header
    EXPECT_STREQ(reader.FieldGetName(0), "Alpha");
    EXPECT_STREQ(reader.FieldGetName(1), "beta");
    EXPECT_STREQ(reader.FieldGetName(5), "");
    // The arguments are the field's index and then the instance: field 1 is "beta", and its
    // instance 1 is the one written as "BETA" with the value 3. An index out of range in either
    // place makes the begin fail.
    ASSERT_TRUE(reader.FieldReadBegin(1, 1));
    EXPECT_EQ(reader.FieldReadI(), 3);
    EXPECT_FALSE(reader.FieldReadBegin(1, 2));
    EXPECT_FALSE(reader.FieldReadBegin(9, 0));
}

// With no project open, reads give defaults or empty results, and surplus ends are ignored without
// recording an error.
TEST(KZelFieldRead, NothingOpen)
{
    KZel engine;
    EXPECT_EQ(engine.FieldGetCount(), 0);
    EXPECT_STREQ(engine.FieldGetName(0), "");
    EXPECT_FALSE(engine.FieldReadBegin("Version"));
    EXPECT_EQ(engine.FieldReadI(), 0);
    EXPECT_EQ(engine.FieldReadI("Version", 7), 7);
    EXPECT_EQ(engine.FieldReadGetType(), 'S');
    EXPECT_EQ(engine.FieldReadGetRemain(), 0);
    EXPECT_STREQ(engine.FieldReadC(), "");
    // Starts at 5 to show that the call resets it. The pointer is not null even with no elements,
    // so a caller has to go by the count; FieldReadR differs and returns null.
    int count = 5;
    EXPECT_NE(engine.FieldReadArrayD(count), nullptr);
    EXPECT_EQ(count, 0);
    engine.FieldReadEnd();
    engine.FieldReadBlockEnd();
    EXPECT_EQ(engine.GetLastErrorID(), -1);
}

// Binary values are read with the read of their width; the floating reads convert between
// widths and give 0 for other codes.
TEST(KZelFieldRead, BinaryConversions)
{
    const std::vector<Rec> records = {Field("D", {ValueD(0.1)}),    Field("F", {ValueF(0.5f)}),
                                      Field("I", {ValueI(7)}),      Field("Time", {ValueD(1.5)}),
                                      Field("Ticks", {ValueL(kTicksPerSecond)}),
                                      Field("C", {ValueC('q'), ValueI(0x01020304)}),
                                      Field("Tiny", {ValueF(std::ldexp(1.0f, -126)), ValueF(std::ldexp(1.0f, -125))})};
    std::string bytes = BinaryFile(7200, kFixedTime, records);
    KZel e;
    e.Zel7Support(true);
    ASSERT_TRUE(e.ProjectOpen(&bytes[0], static_cast<uint32_t>(bytes.size()), nullptr, false, true))
        << e.GetLastErrorString();
    EXPECT_EQ(e.FieldReadF("D", 0), 0.1f);
    EXPECT_EQ(e.FieldReadD("F", 0), 0.5);
    // An integer value is present, so the result is 0 and not the default 9.
    EXPECT_EQ(e.FieldReadF("I", 9), 0.0f);
    // A double is taken as seconds: 1.5 * 46186158000 = 69279237000. The integer in "Ticks" is
    // taken as ticks and comes back unchanged.
    EXPECT_EQ(e.FieldReadT("Time").Get(), 69279237000LL);
    EXPECT_EQ(e.FieldReadT("Ticks").Get(), kTicksPerSecond);
    ASSERT_TRUE(e.FieldReadBegin("C"));
    EXPECT_EQ(e.FieldReadGetType(), 'C');
    // The value has one byte but the read takes four: 0x71 ('q'), 0x49 ('I'), then 04 and 03 from
    // the next payload. In little-endian order that is 0x03044971. The cursor still moves on by
    // one value, so the next type is 'I'.
    EXPECT_EQ(e.FieldReadI(), static_cast<int>(0x030449u << 8 | 'q')); // 'q', 'I' and two payload bytes
    EXPECT_EQ(e.FieldReadGetType(), 'I');
    // The low byte of that integer is 4, yet a character read of an 'I' value gives 0.
    EXPECT_EQ(e.FieldReadCH(), 0);
    ASSERT_TRUE(e.FieldReadBegin("Tiny"));
    // 2^-126 is the smallest normal float and is still turned into 0, while 2^-125 is the first
    // power of two kept.
    EXPECT_EQ(e.FieldReadF(), 0.0f); // flushed below 2^-125
    EXPECT_EQ(e.FieldReadF(), std::ldexp(1.0f, -125));
}

// ASCII times follow the section's version: seconds before 2001, ticks from it.
TEST(KZelFieldRead, AsciiTimesFollowTheSectionVersion)
{
    for (const char* version : {"2.0.0", "2.0.1"}) {
        // The same text "2" means 2 * 46186158000 ticks under 2.0.0 and 2 ticks under 2.0.1.
        std::string text = std::string("; ZEL ") + version + " project file\n\nTime: 2\n";
        KZel e;
        ASSERT_TRUE(e.ProjectOpen(&text[0], static_cast<uint32_t>(text.size()), nullptr, false, true));
        EXPECT_EQ(e.FieldReadT("Time").Get(), std::string(version) == "2.0.0" ? 2 * kTicksPerSecond : 2);
    }
}

// A file in the other byte order, built by hand: every number is big-endian.
TEST(KZelFieldRead, BigEndianFile)
{
    // Builds one value: the type code, then the number in the given count of bytes with the
    // highest first.
    const auto be = [](char code, uint64_t bits, int size) { return std::string(1, code) + BigEndian(bits, size); };
    uint64_t doubleBits = 0;
    const double half = 0.5;
    // The bits are copied into an integer of the same size, since the byte-order helper works on
    // integers and a pointer cast would break the aliasing rules.
    std::memcpy(&doubleBits, &half, sizeof doubleBits);
    uint32_t floatBits = 0;
    const float quarter = 0.25f;
    std::memcpy(&floatBits, &quarter, sizeof floatBits);
    // The stored form puts the second part first, with the bytes 0 and 1 between them, and reads
    // back as "Model::Scene". The length 12 is 5 + 2 + 5 and keeps the zero byte.
    const std::string stored = std::string("Scene\0\1Model", 12);
    // Values such as 0xFFFE and 0xFFFFFFFE are -2 at their widths, so both byte order and sign are
    // tested. The array holds its element count 2, a zero word, the byte length 8, then the
    // elements 7 and -2.
    const std::vector<Rec> records = {
        Field("Int", {be('I', 0x01020304, 4)}),
        Field("Short", {be('Y', 0xFFFE, 2)}),
        Field("Long", {be('L', 0x0102030405060708ULL, 8)}),
        Field("Double", {be('D', doubleBits, 8)}),
        Field("Float", {be('F', floatBits, 4)}),
        Field("Name", {"S" + BigEndian(stored.size(), 4) + stored}),
        Field("Raw", {"R" + BigEndian(3, 4) + "abc"}),
        Field("Bytes", {ValueC('x'), ValueZ(0xFE)}),
        Field("Array", {"i" + BigEndian(2, 4) + std::string(4, '\0') + BigEndian(8, 4) + BigEndian(7, 4) +
                        BigEndian(0xFFFFFFFE, 4)}),
        Block("Node", {be('I', 5, 4)}, {Field("Inner", {be('I', 6, 4)})})};
    // The byte before the version is 1 here and 0 in a little-endian file, which is how the reader
    // learns the byte order.
    const std::string header = std::string("Quorvel ZEL Binary  ") + std::string("\0\x1A\x01", 3) + BigEndian(7200, 4);
    // Level gets the header's size, 27, because that is where its records start in the file. The
    // null record ends the data, and the file opens without a section header or footer.
    std::string bytes = header + Level(static_cast<uint32_t>(header.size()), records, true) + kNullRecord;
    KZel e;
    e.Zel7Support(true);
    ASSERT_TRUE(e.ProjectOpen(&bytes[0], static_cast<uint32_t>(bytes.size()), nullptr, false, true))
        << e.GetLastErrorString();
    EXPECT_EQ(e.GetFileVersionNumber(), 7200u);
    EXPECT_EQ(e.FieldReadI("Int", 0), 0x01020304);
    EXPECT_EQ(e.FieldReadShort("Short", 0), -2);
    EXPECT_EQ(e.FieldReadLL("Long", 0), 0x0102030405060708LL);
    EXPECT_EQ(e.FieldReadD("Double", 0), 0.5);
    EXPECT_EQ(e.FieldReadF("Float", 0), 0.25f);
    EXPECT_STREQ(e.FieldReadC("Name", "?"), "Model::Scene");
    int size = 0;
    const void* raw = e.FieldReadR("Raw", &size);
    // Checked before the comparison, so that memcmp doesn't run past a shorter block.
    ASSERT_EQ(size, 3);
    EXPECT_EQ(std::memcmp(raw, "abc", 3), 0);
    ASSERT_TRUE(e.FieldReadBegin("Bytes"));
    EXPECT_EQ(e.FieldReadCH(), 'x');
    EXPECT_EQ(e.FieldReadByte(), -2);
    ASSERT_TRUE(e.FieldReadBegin("Array"));
    int count = 0;
    const int* elements = e.FieldReadArrayI(count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(elements[0], 7);
    EXPECT_EQ(elements[1], -2);
    ASSERT_TRUE(e.FieldReadBegin("Node"));
    EXPECT_EQ(e.FieldReadI(), 5);
    ASSERT_TRUE(e.FieldReadBlockBegin());
    EXPECT_EQ(e.FieldReadI("Inner", 0), 6);
}
