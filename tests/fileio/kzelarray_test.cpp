// Array values: written packed, strided or deflated in the binary form, as a nested "a"
// field in the ASCII form, and read back.

#include "fileio/kzel.h"

#include "zelbytes.h"
#include "zelfixture.h"

#include "core/kfile.h"
#include "support/scratchfolder.h"
#include "support/zelreadall.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using namespace zeltest;

namespace {

// What StoredArray decodes from the bytes. When the record isn't there, found stays false and the
// rest stays zero or empty, so tests assert found before they trust the other fields.
struct Stored
{
    bool found = false;
    char code = 0;
    uint32_t count = 0;
    uint32_t encoding = 0;
    std::string data;
};

// The first value of the binary record of that one-character name, read from the bytes.
Stored StoredArray(const std::string& bytes, char name)
{
    Stored s;
    // In the binary form a name is preceded by its length in one byte, so a one-character name is
    // the byte 1 and then the character. The first such pair in the file is taken, so the bytes
    // ahead of the record must not contain it.
    const size_t at = bytes.find(std::string("\x01") + name);
    // Two bytes of name are followed by a 13-byte array header: one byte of type code, then three
    // 32-bit words for the element count, the encoding and the length of the data. A header that
    // would run past the end counts as not found.
    if (at == std::string::npos || at + 2 + 13 > bytes.size())
        return s;
    // Words are little-endian: the bytes 00 04 00 00 give 1024. Each byte goes through unsigned
    // char first, since a char of 0x80 or more could be sign-extended and set all the higher bits.
    const auto word = [&](size_t p) {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[p + i])) << (8 * i);
        return v;
    };
    const size_t value = at + 2;
    s.found = true;
    s.code = bytes[value];
    s.count = word(value + 1);
    s.encoding = word(value + 5);
    // The third word is the length as stored, which for a deflated array is that of the stream and
    // not of the elements. substr stops at the end of the file if the length claims more.
    s.data = bytes.substr(value + 13, word(value + 9));
    return s;
}

// Inflates a whole stream, which must end exactly at the end of its bytes.
std::string Inflate(const std::string& stream, size_t size)
{
    // The caller passes the size it expects after inflating. A stream that holds more does not fit
    // and gives a result other than Z_OK, and one that holds less shortens the string through
    // length.
    std::string out(size, '\0');
    uLongf length = static_cast<uLongf>(size);
    // uncompress2 replaces this with the number of source bytes it used. That is why it is called
    // instead of uncompress: bytes left over behind the stream would make the number smaller than
    // the stream's size.
    uLong consumed = static_cast<uLong>(stream.size());
    const int result = uncompress2(reinterpret_cast<Bytef*>(&out[0]), &length,
                                   reinterpret_cast<const Bytef*>(stream.data()), &consumed);
    EXPECT_EQ(result, Z_OK);
    EXPECT_EQ(consumed, stream.size());
    out.resize(length);
    return out;
}

// Writes one project in memory and returns its bytes. The settings are made before the file is
// created, and write then adds the fields to the open project. The checks are EXPECT and not
// ASSERT because a function that returns a value can't use ASSERT.
template <class Write>
std::string Project(bool binary, Write write, bool compress = false, int minimum = 1024)
{
    KZel engine;
    engine.Zel7Support(true);
    engine.CompressArrays(compress);
    engine.CompressMinimumSize(minimum);
    EXPECT_TRUE(CreateInMemory(engine, binary));
    write(engine);
    bool closed = false;
    std::string bytes = CloseToBytes(engine, &closed);
    EXPECT_TRUE(closed) << engine.GetLastErrorString();
    return bytes;
}

// Opens bytes made by Project, or written out by a test, and gives access to the engine through *
// and ->. Opened() has to be asserted before fields are read.
class Reader
{
public:
    // Read in place from a block of exactly the file's size: a read past its end is seen.
    explicit Reader(const std::string& bytes) : mBytes(bytes.begin(), bytes.end())
    {
        mEngine.Zel7Support(true);
        mOpened = mEngine.ProjectOpen(mBytes.data(), static_cast<uint32_t>(mBytes.size()), nullptr, false, true);
    }
    KZel& operator*() { return mEngine; }
    KZel* operator->() { return &mEngine; }
    bool Opened() const { return mOpened; }

private:
    // Must stay declared before mEngine. Members are destroyed in reverse order, so the engine
    // goes first, while the block it was opened on still exists.
    std::vector<char> mBytes;
    KZel mEngine;
    bool mOpened = false;
};

// Gives n points of four doubles. The first three are half their index and the fourth is -1: point
// 0 is 0, 0.5, 1, -1 and point 1 is 2, 2.5, 3, -1. No coordinate is negative, so a -1 in a result
// shows that padding was taken for data.
std::vector<double> Points(int n)
{
    std::vector<double> points(static_cast<size_t>(n) * 4);
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = i % 4 == 3 ? -1.0 : static_cast<double>(i) * 0.5;
    return points;
}

// The expected result of writing Points with a stride: 24 bytes out of every 32, the fourth double
// left out.
std::string PackedXyz(const std::vector<double>& points)
{
    std::string packed;
    for (size_t i = 0; i < points.size(); i += 4)
        packed.append(reinterpret_cast<const char*>(&points[i]), 3 * sizeof(double));
    return packed;
}

} // namespace

// Strided tuples: the first three doubles of every 32-byte point.
TEST(KZelArray, StridedTuplesReadBackPacked)
{
    // 50 points of three doubles are 1,200 bytes when packed, enough to pass the default minimum
    // of 1,024, so the compressed round really deflates. With 40 points (960 bytes) it would not.
    const int n = 50;
    const std::vector<double> points = Points(n);
    const std::string packed = PackedXyz(points);
    for (const bool compress : {false, true}) {
        for (const bool binary : {true, false}) {
            SCOPED_TRACE(std::string(binary ? "binary" : "ASCII") + (compress ? ", compressed" : ""));
            const std::string bytes = Project(binary, [&](KZel& e) {
                e.FieldWriteBegin("P");
                // n counts tuples, 3 is the doubles in each, and 32 is the distance in bytes from
                // one tuple to the next. The stored count is in doubles: 150, not 50.
                e.FieldWriteArrayD(n, points.data(), 3, 32);
                e.FieldWriteEnd();
            }, compress);
            if (binary) {
                const Stored stored = StoredArray(bytes, 'P');
                ASSERT_TRUE(stored.found);
                EXPECT_EQ(stored.code, 'd');
                EXPECT_EQ(stored.count, 3u * n);
                EXPECT_EQ(stored.encoding, compress ? 1u : 0u);
                EXPECT_EQ(compress ? Inflate(stored.data, packed.size()) : stored.data, packed);
            }
            Reader reader(bytes);
            ASSERT_TRUE(reader.Opened()) << reader->GetLastErrorString();
            ASSERT_TRUE(reader->FieldReadBegin("P"));
            int count = 0;
            const double* values = reader->FieldReadArrayD(count);
            ASSERT_EQ(count, 3 * n);
            // Comparing bytes also works for the ASCII form, because all values are multiples of
            // 0.5 below 100 and come back exactly from their short decimal texts.
            EXPECT_EQ(std::memcmp(values, packed.data(), packed.size()), 0);
        }
    }
}

// Compression needs the setting, the minimum size and 1,024 bytes; a compressed array's
// length is its stream's.
TEST(KZelArray, WhenArraysAreCompressed)
{
    // Sizes are in doubles, minimums in bytes. 128 doubles are 1,024 bytes and 512 are 4,096, each
    // exactly the minimum, so the limit is inclusive. 127 doubles (1,016 bytes) and 200 against a
    // minimum of 4,096 (1,600 bytes) stay below it.
    struct Case
    {
        int doubles;
        int minimum;
        bool compressed;
    } cases[] = {{128, 1024, true}, {127, 1024, false}, {200, 4096, false}, {512, 4096, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doubles);
        std::vector<double> values(static_cast<size_t>(c.doubles), 0.25);
        const std::string bytes = Project(true, [&](KZel& e) {
            e.FieldWriteBegin("A");
            e.FieldWriteArrayD(c.doubles, values.data());
            e.FieldWriteEnd();
        }, true, c.minimum);
        const Stored stored = StoredArray(bytes, 'A');
        ASSERT_TRUE(stored.found);
        EXPECT_EQ(stored.encoding, c.compressed ? 1u : 0u);
        EXPECT_EQ(stored.count, static_cast<uint32_t>(c.doubles));
        const std::string raw(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(double));
        EXPECT_EQ(c.compressed ? Inflate(stored.data, raw.size()) : stored.data, raw);
        // The values are all equal and so deflate well. A length no shorter than the raw bytes
        // would mean that the header holds the wrong one of the two sizes.
        if (c.compressed) {
            EXPECT_LT(stored.data.size(), raw.size());
        }
    }
    // With a minimum of 0, 1,023 bytes are still too few to be worth it.
    std::vector<signed char> small(1023, 5);
    const std::string bytes = Project(true, [&](KZel& e) {
        e.FieldWriteBegin("B");
        e.FieldWriteArraySBytes(1023, small.data());
        e.FieldWriteEnd();
    }, true, 0);
    EXPECT_EQ(StoredArray(bytes, 'B').encoding, 0u);
}

// Every element type, its extremes, in both forms, among other values of its record.
TEST(KZelArray, EveryTypeReadsBack)
{
    const std::vector<signed char> sbytes = {-128, 0, 127};
    const std::vector<unsigned char> bytes = {0, 200, 255};
    // A plain array, since vector<bool> packs its elements and has no pointer to bool values to
    // hand to the writer.
    const bool flags[] = {true, false, true};
    const std::vector<short> shorts = {-32768, 1, 32767};
    const std::vector<unsigned short> ushorts = {0, 65535};
    const std::vector<int> ints = {std::numeric_limits<int>::min(), -1, std::numeric_limits<int>::max()};
    const std::vector<unsigned int> uints = {0, 4294967295u};
    const std::vector<int64_t> longs = {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()};
    const std::vector<uint64_t> ulongs = {0, std::numeric_limits<uint64_t>::max()};
    // The ASCII form writes floats with seven significant digits, as AsciiText shows, so a float
    // needing more would not compare equal here. These values survive that rounding.
    const std::vector<float> floats = {1.5f, -0.125f, 3.0e38f};
    const std::vector<double> doubles = {0.1, -2.5e-300, 1e300};
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ASCII");
        Reader r(Project(binary, [&](KZel& e) {
            e.FieldWriteBegin("Mixed");
            // The integer ahead of the arrays and the string behind them show that each array
            // takes up exactly one value of the record: a reader that moved too far or too little
            // would miss "after".
            e.FieldWriteI(7);
            e.FieldWriteArraySBytes(3, sbytes.data());
            e.FieldWriteArrayBytes(3, bytes.data());
            e.FieldWriteArrayB(3, flags);
            e.FieldWriteArrayShort(3, shorts.data());
            e.FieldWriteArrayUShort(2, ushorts.data());
            e.FieldWriteArrayI(3, ints.data());
            e.FieldWriteArrayUI(2, uints.data());
            e.FieldWriteArrayLL(2, longs.data());
            e.FieldWriteArrayULL(2, ulongs.data());
            e.FieldWriteArrayF(3, floats.data());
            e.FieldWriteArrayD(3, doubles.data());
            e.FieldWriteC("after");
            e.FieldWriteEnd();
        }));
        ASSERT_TRUE(r.Opened()) << r->GetLastErrorString();
        KZel& e = *r;
        ASSERT_TRUE(e.FieldReadBegin("Mixed"));
        EXPECT_EQ(e.FieldReadI(), 7);
        int n = 0;
        // n is captured by reference because the read that sets it is the call's first argument
        // and has run by the time the body starts. The ASSERT leaves only the lambda, which keeps
        // a wrong count from indexing past either array while the test goes on.
        const auto same = [&n](const auto* read, const auto& expected) {
            ASSERT_EQ(n, static_cast<int>(expected.size()));
            for (int i = 0; i < n; ++i)
                EXPECT_EQ(read[i], expected[static_cast<size_t>(i)]) << i;
        };
        same(e.FieldReadArraySBytes(n), sbytes);
        // The null pointer is passed for its type alone, which selects the reading as unsigned
        // bytes.
        same(e.FieldReadArray(n, static_cast<const unsigned char*>(nullptr)), bytes);
        const bool* readFlags = e.FieldReadArrayB(n);
        ASSERT_EQ(n, 3);
        EXPECT_TRUE(readFlags[0] && !readFlags[1] && readFlags[2]);
        same(e.FieldReadArrayShort(n), shorts);
        same(e.FieldReadArrayUShort(n), ushorts);
        same(e.FieldReadArrayI(n), ints);
        same(e.FieldReadArrayUI(n), uints);
        same(e.FieldReadArrayLL(n), longs);
        same(e.FieldReadArrayULL(n), ulongs);
        same(e.FieldReadArrayF(n), floats);
        same(e.FieldReadArrayD(n), doubles);
        EXPECT_STREQ(e.FieldReadC(), "after");
    }
}

// An array read of another type gives nothing and leaves the array to be read.
TEST(KZelArray, AReadOfAnotherTypeLeavesTheArray)
{
    const float values[] = {1.0f, 2.0f};
    Reader r(Project(true, [&](KZel& e) {
        e.FieldWriteBegin("F");
        e.FieldWriteArrayF(2, values);
        e.FieldWriteEnd();
    }));
    ASSERT_TRUE(r->FieldReadBegin("F"));
    // Starts at a value that is not the answer, so the 0 below must have been written by the
    // refused read.
    int n = 9;
    // A refused read still returns a pointer that isn't null; callers tell failure by the count.
    // The type check that follows shows that the read position has not moved past the array.
    EXPECT_NE(r->FieldReadArrayI(n), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(r->FieldReadGetType(), 'f');
    const float* read = r->FieldReadArrayF(n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(read[1], 2.0f);
    EXPECT_EQ(r->FieldReadArrayF(n)[0], 0.0f); // past the last value: the empty array
    EXPECT_EQ(n, 0);
}

TEST(KZelArray, AsciiText)
{
    const float f[] = {1.2345678f, 2.0f};
    const int i[] = {-1, 2, 3};
    std::vector<int> many(1000, 1234567);
    const std::string text = Project(false, [&](KZel& e) {
        e.FieldWriteBegin("Two");
        e.FieldWriteArrayF(2, f);
        e.FieldWriteArrayI(3, i);
        e.FieldWriteEnd();
        e.FieldWriteBegin("None");
        // A null pointer is accepted when the count is 0, while WritersRefuse expects an error for
        // null with a count of 1.
        e.FieldWriteArrayD(0, nullptr);
        e.FieldWriteEnd();
        e.FieldWriteBegin("Many");
        e.FieldWriteArrayI(1000, many.data());
        e.FieldWriteEnd();
    });
    EXPECT_NE(text.find("Two: *2 {\na: 1.234568,2\n} ,*3 {\na: -1,2,3\n} \n"), std::string::npos) << text;
    EXPECT_NE(text.find("None: *0 {\na: \n} \n"), std::string::npos);
    // Lines of elements break after the value that passes 2,048 characters.
    const size_t many_at = text.find("Many: *1000 {\na: ");
    ASSERT_NE(many_at, std::string::npos);
    // After 254 elements the column is 4 + 11 + 254 * 8 = 2047, not yet past 2,048. The 255th
    // takes it to 2055, and the break comes after its comma.
    const size_t first_break = text.find('\n', text.find("a: ", many_at));
    // The column starts at 4, the header adds 11, each element and its comma 8: 255 elements.
    EXPECT_EQ(first_break - text.find("a: ", many_at), 3u + 255 * 8);
    Reader r(text);
    ASSERT_TRUE(r.Opened()) << r->GetLastErrorString();
    ASSERT_TRUE(r->FieldReadBegin("Two"));
    int n = 0;
    // In the ASCII form an array is a nested field, so the type is 'a' whatever its elements are;
    // the binary form gives the element's own code, such as 'f'. The element type is settled by
    // the read that is called.
    EXPECT_EQ(r->FieldReadGetType(), 'a');
    EXPECT_EQ(r->FieldReadArrayF(n)[0], 1.234568f); // each array has its own block
    EXPECT_EQ(n, 2);
    EXPECT_EQ(r->FieldReadArrayI(n)[2], 3);
    EXPECT_EQ(n, 3);
    r->FieldReadEnd();
    ASSERT_TRUE(r->FieldReadBegin("None"));
    EXPECT_NE(r->FieldReadArrayD(n), nullptr);
    EXPECT_EQ(n, 0);
    ASSERT_TRUE(r->FieldReadBegin("Many"));
    const int* read = r->FieldReadArrayI(n);
    ASSERT_EQ(n, 1000);
    EXPECT_EQ(read[999], 1234567);
}

TEST(KZelArray, WritersRefuse)
{
    const double values[] = {1.0};
    // Each case breaks one condition and keeps the others valid, so the message shows which check
    // refused. The values hold a single double, so the huge counts also require the writer to
    // refuse before it touches the data.
    struct Case
    {
        const char* label;
        bool zel7;
        bool open;
        int count;
        const double* data;
        // Doubles in each tuple; count * size is the number of entries. 2^15 * (2^15 + 1) is
        // 1,073,774,592, which fits an int but not once multiplied by 8 bytes. 2^16 * 2^16 is
        // 2^32, which is 0 in 32 bits and would look like an empty array. 2^30 doubles take 2^33
        // bytes, more than the 32-bit length in the header can state.
        int size;
        const char* error;
    } cases[] = {
        {"no field open", true, false, 1, values, 1, "Write field error : Field not opened"},
        {"a negative count", true, true, -1, values, 1, "Write Array Count : negative count"},
        {"no values", true, true, 1, nullptr, 1, "Write Field Error : NULL pointer received"},
        {"no version-7 support", false, true, 1, values, 1,
         "Write field error : Arrays are not supported in ZEL files versions prior to 7.0"},
        {"size 0", true, true, 1, values, 0, "Write Array Error : Size must be at least one."},
        {"too many entries", true, true, 1 << 15, values, (1 << 15) + 1,
         "Write Array Error : Attempt to write too many entries in the array."},
        {"a product that wraps in 32 bits", true, true, 1 << 16, values, 1 << 16,
         "Write Array Error : Attempt to write too many entries in the array."},
        {"more bytes than a length holds", true, true, 1 << 30, values, 1,
         "Write Array Error : Attempt to write too many entries in the array."},
    };
    for (const bool binary : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (binary ? ", binary" : ", ASCII"));
            // A new engine for each case, so that an error left by one can't satisfy the next.
            KZel e;
            e.Zel7Support(c.zel7);
            ASSERT_TRUE(CreateInMemory(e, binary));
            if (c.open)
                e.FieldWriteBegin("A");
            // Taken on both sides of the refused call: an array header written before the check
            // failed would make the two differ.
            uint32_t before = 0;
            e.GetMemoryFileInfo(before);
            e.FieldWriteArrayD(c.count, c.data, c.size);
            uint32_t after = 0;
            e.GetMemoryFileInfo(after);
            EXPECT_EQ(e.GetLastErrorID(), KZel::eInvalidData);
            EXPECT_STREQ(e.GetLastErrorString(), c.error);
            EXPECT_EQ(after, before);
            CloseToBytes(e);
        }
    }
}

// An ASCII array is read straight from the file's text when its block is written as the engine
// writes it; every other block is parsed in full. Either way the array is what reading the block
// value by value gives: all of its values when their number is the declared count, else none.
TEST(KZelArray, AsciiArrayBlocksReadAsTheirValues)
{
    // to_string writes six decimals, so the 2,000 values from 0.000000 to 2498.750000 make a
    // single line of over 23,000 characters.
    std::string longLine = "\na: ";
    for (int i = 0; i < 2000; ++i)
        longLine += (i ? "," : "") + std::to_string(i * 1.25);
    longLine += "\n} ";
    struct Case
    {
        const char* label;
        std::string block; // after "X: *count {"
        // The count declared after the asterisk, which need not be the number of values in the
        // block; expected is the count that the array read must report.
        int count;
        int expected;
    };
    // The cases expecting 0 are those with three or five values, with the values split over two
    // records of the same name, and with values on the line of the closing brace. Blanks separate
    // values just as commas do, and a doubled comma adds none, so " a: 1 2 , 3,,4" holds four.
    const Case cases[] = {
        {"as written", "\na: 1.5,2,-3,4e2\n} ", 4, 4},
        {"carriage returns and line feeds", "\r\na: 1.5,2,\r\n-3,4e2\r\n} ", 4, 4},
        {"lone carriage returns", "\ra: 1,2\r3,4\r} ", 4, 4},
        {"blanks between values", " a: 1 2 , 3,,4\n\t} ", 4, 4},
        {"values on the closing line", "\na: 1,2,3,4} ", 4, 0},
        {"a value too few", "\na: 1,2,3\n} ", 4, 0},
        {"a value too many", "\na: 1,2,3,4,5\n} ", 4, 0},
        {"a quoted value", "\na: \"1\",2,3,4\n} ", 4, 4},
        {"a comment line", "\n; note\na: 1,2,3,4\n} ", 4, 4},
        {"another name", "\nb: 1,2,3,4\n} ", 4, 4},
        {"two records", "\na: 1,2\na: 3,4\n} ", 4, 0},
        {"an escape", "\na: 1,&quot;2,3,4\n} ", 4, 4},
        {"a nested block", "\na: 1,2 {\n} 3,4\n} ", 4, 4},
        {"a line longer than a read", longLine, 2000, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Reader reader("; ZEL 7.2.0 project file\n\nX: *" + std::to_string(c.count) + " {" + c.block);
        ASSERT_TRUE(reader.Opened());
        ASSERT_TRUE(reader->FieldReadBegin("X"));
        int count = -1;
        const double* array = reader->FieldReadArrayD(count);
        // Copied while the field is still open, so the later comparison doesn't depend on how long
        // the engine keeps the array.
        const std::vector<double> values(array, array + count);
        reader->FieldReadEnd();

        std::vector<double> scalars;
        // The explicit instance 0 goes back to the record just read. The block is then walked as
        // ordinary fields, which gives a second result independent of the array reader.
        ASSERT_TRUE(reader->FieldReadBegin("X", 0));
        if (reader->FieldReadBlockBegin()) {
            // The block counts as an array only if it has one name that occurs once. The name is
            // taken by index, because the "another name" case uses b. If this fails, scalars stays
            // empty and the array must be empty too.
            if (reader->FieldGetCount() == 1 && reader->FieldGetInstanceCount(reader->FieldGetName(0)) == 1 &&
                reader->FieldReadBegin(0, 0))
                for (int i = reader->FieldReadGetCount(); i > 0; --i)
                    scalars.push_back(reader->FieldReadD());
            reader->FieldReadBlockEnd();
        }
        reader->FieldReadEnd();

        // The fixed number is checked besides the comparison of the two readings, which would also
        // agree if both were wrong in the same way.
        EXPECT_EQ(count, c.expected);
        if (static_cast<int>(scalars.size()) == c.count) {
            ASSERT_EQ(values.size(), scalars.size());
            EXPECT_EQ(std::memcmp(values.data(), scalars.data(), values.size() * sizeof(double)), 0);
        } else {
            EXPECT_EQ(count, 0);
        }
    }
    // Without its closing brace the file ends inside the block: it was cut short.
    Reader cut("; ZEL 7.2.0 project file\n\nX: *4 {\na: 1,2,3,4\n");
    EXPECT_FALSE(cut.Opened());
    EXPECT_EQ(cut->GetLastErrorID(), KZel::eFileCorrupted);
}

// Long lines go through the array reader many elements at a time: each element must still read
// as the element-by-element reading of the same block reads it, wherever it falls in a line.
template <class T>
void ExpectArrayReadsAsScalars(const std::string& file, const T* (KZel::*array)(int&), T (KZel::*scalar)(),
                               int expected)
{
    Reader reader(file);
    ASSERT_TRUE(reader.Opened());
    ASSERT_TRUE(reader->FieldReadBegin("X"));
    int count = -1;
    // Calling through a member pointer needs the engine object itself, which Reader's operator*
    // supplies.
    const T* read = ((*reader).*array)(count);
    const std::vector<T> values(read, read + count);
    reader->FieldReadEnd();
    std::vector<T> scalars;
    ASSERT_TRUE(reader->FieldReadBegin("X", 0));
    ASSERT_TRUE(reader->FieldReadBlockBegin());
    ASSERT_TRUE(reader->FieldReadBegin(0, 0));
    for (int i = reader->FieldReadGetCount(); i > 0; --i)
        scalars.push_back(((*reader).*scalar)());
    // Closed from the inside out: the field in the block, the block, then X.
    reader->FieldReadEnd();
    reader->FieldReadBlockEnd();
    reader->FieldReadEnd();
    ASSERT_EQ(count, expected);
    ASSERT_EQ(values.size(), scalars.size());
    // Compared by bytes, so that 0 and -0 count as different, which == would not notice.
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(std::memcmp(&values[i], &scalars[i], sizeof(T)), 0) << "element " << i;
}

TEST(KZelArray, LongAsciiArraysReadAsTheirElements)
{
    struct Case
    {
        const char* label;
        std::vector<const char*> elements; // cycled through
        const char* separator;
    };
    const Case cases[] = {
        {"short decimals", {"0", "1.001", "2.5", "-0.25", "12.125", "0.0001", "-7", "5."}, ","},
        {"every width up to sixteen digits",
         {"1", "12.3", "123.45", "1234.567", "12345.6789", "123456.78901", "1234567.890123", "12345678.9012345",
          "12345678.12345678", ".5", "0.12345678", "-99999999.9999999"},
         ","},
        {"texts the long way",
         {"123456789", "1.234567891", "99999999.99999999", "000000000012", "1e5", "-2.5E-3", "+7", "1.2.3", "-",
          "4294967295", "-2147483648", "9007199254740993", "0x10", "1e400"},
         ","},
        {"blanks, doubled commas and carriage returns", {"1.5", " 2", "3 ", "", "-4.75\r\n", "6"}, ","},
        {"line ends without commas", {"1.25", "2.5", "3.75"}, "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string line;
        int count = 0;
        for (int i = 0; i < 700; ++i) {
            const char* element = c.elements[static_cast<size_t>(i) % c.elements.size()];
            line += element;
            line += c.separator;
            // An empty element adds only another comma and so no value. In the case with six
            // elements, one of them empty, 117 of the 700 turns are empty and the declared count
            // is 583. A wrong count here would make the array read give nothing.
            count += *element != 0;
            // 37 shares no factor with the lengths of the element lists (8, 12, 14, 6 and 3), so
            // each text moves to other places in the line from one line to the next.
            if (i % 37 == 36)
                line += "\n";
        }
        const std::string file = "; ZEL 7.2.0 project file\n\nX: *" + std::to_string(count) + " {\na: " + line + "\n} ";
        // The same file is read as four types. Texts that don't suit a type, such as "1e400" as an
        // int, are not given a fixed result: both ways of reading just have to agree.
        ExpectArrayReadsAsScalars<double>(file, &KZel::FieldReadArrayD, &KZel::FieldReadD, count);
        ExpectArrayReadsAsScalars<float>(file, &KZel::FieldReadArrayF, &KZel::FieldReadF, count);
        ExpectArrayReadsAsScalars<int>(file, &KZel::FieldReadArrayI, &KZel::FieldReadI, count);
        ExpectArrayReadsAsScalars<int64_t>(file, &KZel::FieldReadArrayLL, &KZel::FieldReadLL, count);
    }
}

// A file whose reads are counted.
class CountingFile : public KFile
{
public:
    uint64_t Read(void* data, uint64_t count) override
    {
        // Counts what was delivered and not what was asked for, so a request reaching past the end
        // of the file doesn't inflate the total.
        const uint64_t read = KFile::Read(data, count);
        mBytes += read;
        return read;
    }
    char* ReadString(char* buffer, int size, bool word) override
    {
        char* line = KFile::ReadString(buffer, size, word);
        // A null result means that no line was read and adds nothing. Otherwise the length of the
        // returned string stands for the bytes read.
        if (line)
            mBytes += std::strlen(line);
        return line;
    }
    uint64_t Bytes() const { return mBytes; }

private:
    uint64_t mBytes = 0;
};

// Nested blocks and arrays are not read from the file again: reading everything of an ASCII
// file reads its bytes once, besides the first lines that tell its form.
TEST(KZelArray, AsciiFileBytesAreReadOnce)
{
    ScratchFolder folder;
    const std::string path = folder / "nested.zel";
    // 3,000 points are 12,000 doubles, written once in each of three objects.
    const std::vector<double> points = Points(3000);
    {
        // The inner scope ends the writer before the file is measured and opened again.
        KZel writer;
        writer.Zel7Support(true);
        ASSERT_TRUE(writer.ProjectCreate(path.c_str(), nullptr, false, false));
        for (int object = 0; object < 3; ++object) {
            writer.FieldWriteObjectBegin("Geometry", ("Geometry::Mesh" + std::to_string(object)).c_str(), "Mesh");
            writer.FieldWriteBegin("Layer");
            writer.FieldWriteBlockBegin();
            writer.FieldWriteBegin("Vertices");
            writer.FieldWriteArrayD(static_cast<int>(points.size()), points.data());
            writer.FieldWriteEnd();
            writer.FieldWriteBlockEnd();
            writer.FieldWriteEnd();
            writer.FieldWriteObjectEnd();
        }
        ASSERT_TRUE(writer.ProjectClose()) << writer.GetLastErrorString();
    }
    const uint64_t size = ReadBytes(path).size();
    // Declared before the engine, which is given a pointer to it, so that it outlives the engine.
    CountingFile file;
    ASSERT_TRUE(file.Open(path.c_str(), "rb"));
    KZel engine;
    engine.Zel7Support(true);
    ReadAll reader(engine);
    ASSERT_TRUE(engine.ProjectOpen(&file, nullptr, false, true));
    reader.Block();
    engine.ProjectClose();
    EXPECT_TRUE(reader.Broken().empty()) << reader.Broken();
    // More than 36,000 values must have been visited. Without this, a walk that skipped the arrays
    // would read few bytes and pass the check on the byte count.
    EXPECT_GT(reader.Values(), 3u * points.size());
    // The arrays lie three levels deep, in Layer inside each Geometry, so reading them again at
    // each level would take several times the file's size and go far beyond the 1,024 bytes
    // allowed on top.
    EXPECT_LE(file.Bytes(), size + 1024) << "a file of " << size << " bytes";
}
