// Field instances: taking a record's values and converting them on each read.

#include "fileio/kzelfield.h"

#include "core/kzelmemoryallocator.h"
#include "fileio/kchainedfile.h"
#include "fileio/kzelfieldlist.h"
#include "support/decimalcommalocale.h"
#include "zelbytes.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using namespace zeltest;

namespace {

// An instance over a copy of the record's value bytes, owned by the instance.
struct Binary
{
    // The buffer comes from ZelSdkMalloc because the instance is asked to own it, so both sides
    // must use the same allocator. The last argument of SetBufferValues passes that ownership.
    explicit Binary(const std::string& values, uint32_t count, bool swap = false)
    {
        // The extra byte keeps the request above zero when the record has no value bytes.
        data = static_cast<char*>(ZelSdkMalloc(values.size() + 1));
        std::memcpy(data, values.data(), values.size());
        accepted = instance.SetBufferValues(count, static_cast<uint32_t>(values.size()), data, swap, true);
        // A refused buffer still belongs to this struct and is freed here. If the instance reports
        // itself binary, it is taken to hold the buffer, and freeing it here would free it twice.
        if (!accepted && !instance.IsBinary())
            ZelSdkFree(data);
    }
    KZelFieldInstance instance;
    char* data = nullptr;
    bool accepted = false;
};

// Builds one array value: the code byte, three 32-bit words and then the data. The count is in
// elements, while the last word is the number of bytes stored, which for deflated data is the
// compressed size.
std::string Array(char code, uint32_t count, uint32_t encoding, const std::string& data)
{
    return std::string(1, code) + U32(count) + U32(encoding) + U32(static_cast<uint32_t>(data.size())) + data;
}

std::string Deflated(const std::string& raw)
{
    // compressBound gives the worst case, and compress2 then overwrites size with the bytes it
    // really wrote. Without the resize below, the padding would count towards the array's stored
    // length.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), 3);
    out.resize(size);
    return out;
}

// Copies the elements as they lie in memory, in the host's byte order. std::vector<bool> has no
// data(), so bool elements have to be given as a raw string.
template <class T>
std::string Bytes(const std::vector<T>& values)
{
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

// This file is not opened. It must be declared before gNoList, which takes its address while
// globals are set up in order of declaration.
KChainedFile gNoFile;
// The array reads take a field list as an argument, and this one fills that place for arrays held
// in memory.
KZelFieldList gNoList(&gNoFile, 0, true, false);

} // namespace

TEST(KZelFieldInstance, ValuesAreCheckedWhenTaken)
{
    // The cut cases stop inside a value. ValueI(3) is five bytes, and four of them leave the code
    // and three bytes of the number. The 'i' array is 17 bytes, and 15 of them leave two of its
    // four data bytes.
    struct Case
    {
        const char* label;
        std::string values;
        uint32_t count;
        bool accepted;
    } cases[] = {
        {"every scalar code", ValueC('a') + ValueZ(1) + ValueY(2) + ValueI(3) + ValueF(4) + ValueL(5) + ValueD(6), 7, true},
        {"texts and raw data", ValueS("ab") + ValueR("xyz"), 2, true},
        {"an array", Array('d', 1, 0, std::string(8, '\0')), 1, true},
        {"a code outside the format", "Q" + U32(1), 1, false},
        {"a value past the end", ValueI(3).substr(0, 4), 1, false},
        {"a text length past the end", "S" + U32(100) + "ab", 1, false},
        {"an array length past the end", Array('i', 4, 0, "1234").substr(0, 15), 1, false},
        {"more values than bytes can hold", ValueI(3), 3, false},
        {"a count far beyond the bytes", ValueI(3), 0xFFFFFFFF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Binary b(c.values, c.count);
        EXPECT_EQ(b.accepted, c.accepted);
    }
}

// Integer reads take their width whatever the code, but only inside the record's values.
TEST(KZelFieldInstance, BinaryReadsStayInsideTheRecord)
{
    // The value bytes lie together as 'C' 71, 'I' 04 03 02 01, 'Z' 09 in hex after each code. A
    // four-byte read at value 0 therefore runs into the next value and takes 71 49 04 03, which is
    // 0x03044971.
    Binary b(ValueC('q') + ValueI(0x01020304) + ValueZ(9), 3);
    ASSERT_TRUE(b.accepted);
    EXPECT_EQ(b.instance.GetValueI(0, false), static_cast<int>(0x030449u << 8 | 'q'));
    // The low byte of value 1 is 4, so the 0 shows that a character read depends on the code,
    // unlike the integer reads.
    EXPECT_EQ(b.instance.GetValueCH(1, false), 0);
    EXPECT_EQ(b.instance.GetValueByte(2, false), 9);
    EXPECT_EQ(b.instance.GetValueI(2, false), 0); // one byte at the end: no four to read
    // Six bytes are left from the start of value 1's number, four of its own and two of the 'Z'
    // value, so eight cannot be read.
    EXPECT_EQ(b.instance.GetValueLL(1, false), 0);
    EXPECT_EQ(b.instance.GetValueI(3, false), 0);
    EXPECT_EQ(b.instance.GetValueType(3), 'S');
    // Starts at 5 so that the check below proves a failed read writes 0 into the size.
    int size = 5;
    EXPECT_EQ(b.instance.GetValueR(1, false, &size), nullptr); // raw bytes only from 'R' and 'S'
    EXPECT_EQ(size, 0);
    EXPECT_STREQ(b.instance.GetValueC(1, false), "");
}

// A zero byte followed by a byte 1 parts a name from its class, and the text read turns the two
// round with "::" between. A zero byte without the 1 simply ends the text, as in "ab", and an
// empty class still gives "::x".
TEST(KZelFieldInstance, BinaryTexts)
{
    Binary b(ValueS(std::string("Scene\0\1Model", 12)) + ValueS(std::string("ab\0cd", 5)) + ValueS("") +
                 ValueS(std::string("x\0\1", 3)) + ValueR("raw"),
             5);
    ASSERT_TRUE(b.accepted);
    EXPECT_STREQ(b.instance.GetValueC(0, false), "Model::Scene");
    EXPECT_STREQ(b.instance.GetValueC(1, false), "ab");
    EXPECT_STREQ(b.instance.GetValueC(2, false), "");
    EXPECT_STREQ(b.instance.GetValueC(3, false), "::x");
    int size = 0;
    // The text of value 0 was already read above. The raw read still gives the 12 stored bytes in
    // file order, so the conversion did not rewrite the record.
    const void* text = b.instance.GetValueR(0, false, &size);
    EXPECT_EQ(size, 12);
    EXPECT_EQ(std::memcmp(text, "Scene", 5), 0);
    EXPECT_EQ(b.instance.GetValueR(2, false, &size), nullptr);
    EXPECT_EQ(size, 0);
}

// Texts convert as the C library reads numbers, in 32 bits for the int reads, and never
// with the process's decimal separator.
TEST(KZelFieldInstance, TextConversions)
{
    // Must stay alive through the reads, since values convert on each read and not in AddValue.
    // With a decimal comma in force, strtod would stop at the dot of "1.5" and give 1.
    DecimalCommaLocale locale;
    KZelFieldInstance t;
    for (const char* text : {"  -42", "0x10", "4294967296", "-1", "70000", "300", "1.5", "1e400", "-1e-400", "abc",
                             "18446744073709551615", "99999999999999999999", "2.5e-38", "1.2e-38"})
        ASSERT_TRUE(t.AddValue(text));
    EXPECT_EQ(t.GetValueI(0, false), -42);
    EXPECT_EQ(t.GetValueLL(0, false), -42);
    // Base ten stops at the 'x', so "0x10" reads as its leading 0.
    EXPECT_EQ(t.GetValueI(1, false), 0);
    // 4294967296 is 2^32, one more than 32 bits hold. It is clamped to the maximum and does not
    // wrap to 0, whereas "-1" reaches the same number by negation.
    EXPECT_EQ(t.GetValueUI(2, false), 4294967295u);
    EXPECT_EQ(t.GetValueUI(3, false), 4294967295u);
    EXPECT_EQ(t.GetValueI(3, false), -1);
    // The narrow reads cut the converted number and do not clamp it: 70000 - 65536 = 4464 here,
    // and 300 - 256 = 44 for the byte.
    EXPECT_EQ(t.GetValueShort(4, false), static_cast<short>(70000 & 0xFFFF));
    EXPECT_EQ(t.GetValueUByte(5, false), 300 & 0xFF);
    EXPECT_EQ(t.GetValueD(6, false), 1.5);
    EXPECT_EQ(t.GetValueF(6, false), 1.5f);
    EXPECT_EQ(t.GetValueD(7, false), std::numeric_limits<double>::infinity());
    EXPECT_EQ(t.GetValueF(7, false), std::numeric_limits<float>::infinity());
    EXPECT_EQ(t.GetValueD(8, false), 0.0);
    EXPECT_EQ(t.GetValueD(9, false), 0.0);
    // The first text is exactly 2^64 - 1 and fits, while the next one is too large for a signed
    // 64-bit number and is clamped to its maximum.
    EXPECT_EQ(t.GetValueULL(10, false), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(t.GetValueLL(11, false), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(t.GetValueF(12, false), 2.5e-38f); // above 2^-125
    EXPECT_EQ(t.GetValueF(13, false), 0.0f);     // a normal float below 2^-125 is flushed too
    EXPECT_EQ(t.GetValueCH(9, false), 'a');
    EXPECT_EQ(t.GetValueType(0), 'S');
    EXPECT_EQ(t.GetValueI(14, false), 0);
}

TEST(KZelFieldInstance, TextRawIsBase64)
{
    KZelFieldInstance t;
    // "cmF3" decodes to "raw". The others give a null pointer and size 0: an empty text, five
    // characters where base64 needs groups of four, and characters outside its alphabet.
    for (const char* text : {"cmF3", "", "cmF3=", "not base64!"})
        ASSERT_TRUE(t.AddValue(text));
    int size = 0;
    const void* raw = t.GetValueR(0, false, &size);
    ASSERT_EQ(size, 3);
    EXPECT_EQ(std::memcmp(raw, "raw", 3), 0);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(t.GetValueR(i, false, &size), nullptr);
        EXPECT_EQ(size, 0);
    }
}

TEST(KZelFieldInstance, BinaryArrays)
{
    const std::vector<double> doubles = {1.5, -2.25, 3e10};
    const std::vector<int> ints(1000, 7);
    std::vector<int> swapped = {0x01000000, 0x02000000};
    Binary b(Array('d', 3, 0, Bytes(doubles)) + Array('i', 1000, 1, Deflated(Bytes(ints))) + ValueI(42) +
                 Array('d', 2, 0, Bytes(doubles)) + Array('d', 3, 2, Bytes(doubles)) +
                 Array('i', 1001, 1, Deflated(Bytes(ints))) + Array('i', 999, 1, Deflated(Bytes(ints))) +
                 Array('b', 3, 0, std::string("\x00\x01\x07", 3)),
             8);
    // Taking the values checks that each stored length fits, not that it agrees with the count.
    // Values 3 to 6 are therefore accepted here and come back empty when read.
    ASSERT_TRUE(b.accepted);
    const KZelFieldArray<double> d = b.instance.GetValueArrayD(0, false, gNoList);
    ASSERT_EQ(d.mCount, 3);
    EXPECT_EQ(d.mValues[2], 3e10);
    const KZelFieldArray<int> inflated = b.instance.GetValueArrayI(1, false, gNoList);
    ASSERT_EQ(inflated.mCount, 1000);
    EXPECT_EQ(inflated.mValues[999], 7);
    EXPECT_EQ(b.instance.GetValueI(2, false), 42); // found past the arrays' lengths
    struct Empty
    {
        const char* label;
        int index;
    } empties[] = {{"byte length is not count times size", 3},
                   {"encoding 2", 4},
                   {"inflates to fewer bytes than counted", 5},
                   {"inflates to more bytes than counted", 6}};
    for (const Empty& e : empties) {
        SCOPED_TRACE(e.label);
        const KZelFieldArray<double> empty = b.instance.GetValueArrayD(e.index, false, gNoList);
        EXPECT_EQ(empty.mCount, 0);
        // An empty result still carries a pointer that is not null, so the count is what tells it
        // from a filled one.
        ASSERT_NE(empty.mValues, nullptr);
    }
    const KZelFieldArray<bool> flags = b.instance.GetValueArrayB(7, false, gNoList);
    ASSERT_EQ(flags.mCount, 3);
    // The stored byte 7 must come back as 1. It is looked at as an unsigned char because reading a
    // bool that holds 7 would be undefined.
    EXPECT_EQ(static_cast<int>(reinterpret_cast<const unsigned char*>(flags.mValues)[2]), 1);
}

// In the other byte order every element is swapped, after inflating; the encoding byte is
// read as it stands.
TEST(KZelFieldInstance, SwappedArrays)
{
    const std::string elements = BigEndian(1, 4) + BigEndian(0x01020304, 4);
    // The count and the length are big-endian, but the encoding is one byte followed by three
    // zeros. Swapped as a word, 01 00 00 00 would be 0x01000000 and match no encoding.
    const auto header = [](uint32_t count, uint8_t encoding, const std::string& data) {
        return BigEndian(count, 4) + std::string(1, static_cast<char>(encoding)) + std::string(3, '\0') +
               BigEndian(data.size(), 4) + data;
    };
    Binary b("i" + header(2, 0, elements) + "i" + header(2, 1, Deflated(elements)), 2, true);
    ASSERT_TRUE(b.accepted);
    for (int index = 0; index < 2; ++index) {
        const KZelFieldArray<int> a = b.instance.GetValueArrayI(index, true, gNoList);
        ASSERT_EQ(a.mCount, 2);
        EXPECT_EQ(a.mValues[0], 1);
        EXPECT_EQ(a.mValues[1], 0x01020304);
    }
}

// A stream that inflates to far more than it could was never deflated data: its count is
// refused before memory is taken for it.
TEST(KZelFieldInstance, InflationIsBounded)
{
    // Both arrays claim 0x100000 doubles, since 8388608 / 8 = 1048576, and they differ in their
    // compressed data. Deflate shrinks about a thousand to one at best, so the few bytes made from
    // "x" cannot hold eight megabytes.
    const std::string bomb = Deflated(std::string(8 << 20, '\0'));
    Binary b(Array('d', (8 << 20) / 8, 1, bomb) + Array('d', 0x100000, 1, Deflated("x")), 2);
    ASSERT_TRUE(b.accepted);
    EXPECT_GT(b.instance.GetValueArrayD(0, false, gNoList).mCount, 0); // a real stream that size
    EXPECT_EQ(b.instance.GetValueArrayD(1, false, gNoList).mCount, 0);
}

TEST(KZelField, InstancesAndCursors)
{
    KZelField field;
    EXPECT_EQ(field.GetCurrent(), nullptr);
    EXPECT_EQ(field.AddInstance(), 0);
    EXPECT_EQ(field.AddInstance(), 1);
    // The two cursors are separate: adding moves the current instance to the newest, while reading
    // still starts at the first.
    EXPECT_EQ(field.GetCurrent(), field.GetInstance(1));
    EXPECT_EQ(field.GetReadCurrent(), field.GetInstance(0));
    // Two steps pass both instances, so the read cursor gives null until ResetPosition takes it
    // back to the first.
    field.IncReadCurrent();
    field.IncReadCurrent();
    EXPECT_EQ(field.GetReadCurrent(), nullptr);
    field.ResetPosition();
    EXPECT_EQ(field.GetReadCurrent(), field.GetInstance(0));
}
