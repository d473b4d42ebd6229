/*
 * Exercises the typed-value layer, in which a raw pointer travels with an EZelType tag, through
 * zelConvert, zelIsEqual, zelCreate and zelDestroy, and then the half-float, blob, distance and
 * date-time types themselves. Value owns one created value and Fill gives it one of two known
 * contents, which lets a double loop try each source type against each destination type. The later
 * conversion tests mostly go through Converted, which works on local values and expects success.
 * Refusals call zelConvert directly and then look at the destination, because a refused conversion
 * must leave it as it was.
 */
#include "object/zeltypes.h"

#include "support/decimalcommalocale.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using namespace zelsdk_2012_0;

namespace {

// One constructed value of a type, destroyed with it.
class Value
{
public:
    // The pointer is null for a type that zelCreate makes nothing for, such as eZelTypeNone, so
    // look at Data() before using As on a type picked at run time.
    explicit Value(EZelType type) : mType(type), mData(zelCreate(type)) {}
    // The tag goes along because a void pointer does not say what has to be destroyed. For
    // eZelTypeNone the call returns false, which is ignored here.
    ~Value() { zelDestroy(mType, mData); }
    // A copy would hold the same mData, and both destructors would destroy it.
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;

    // The cast is unchecked: T has to fit the storage of the tagged type. Fill relies on this when
    // it writes chars and bools alike through unsigned char.
    template <typename T>
    T& As()
    {
        return *static_cast<T*>(mData);
    }
    void* Data() { return mData; }
    EZelType Type() const { return mType; }

private:
    EZelType mType;
    void* mData;
};

// Fills a value with something other than its default; variant picks one of two.
void Fill(Value& value, int variant)
{
    // Both numbers are non-zero and fit even a char, so each integer type holds them exactly and a
    // stray write to a destination shows up.
    const double number = variant == 0 ? 5.0 : 9.0;
    switch (value.Type()) {
    case eZelTypeChar:
    case eZelTypeUChar:
    case eZelTypeBool:
        value.As<unsigned char>() = static_cast<unsigned char>(number);
        break;
    case eZelTypeShort:
    case eZelTypeUShort:
    case eZelTypeHalfFloat:
        // A half float receives 5 or 9 as its bit pattern and not as its number: pattern 5 is the
        // tiny value 5 * 2^-24.
        value.As<unsigned short>() = static_cast<unsigned short>(number);
        break;
    case eZelTypeUInt:
    case eZelTypeInt:
    case eZelTypeEnum:
        value.As<int>() = static_cast<int>(number);
        break;
    case eZelTypeInt64:
    case eZelTypeUInt64:
        value.As<int64_t>() = static_cast<int64_t>(number);
        break;
    case eZelTypeFloat:
        value.As<float>() = static_cast<float>(number);
        break;
    case eZelTypeDouble:
    case eZelTypeDouble2:
    case eZelTypeDouble3:
    case eZelTypeDouble4:
    case eZelTypeDouble44:
        // The element count comes from the type's size, so one loop serves a lone double and the
        // 4x4 matrix. A double3 in variant 0 becomes 5, 6, 7; distinct elements would expose a
        // partial write.
        for (size_t i = 0; i < zelTypeSizes[value.Type()] / sizeof(double); ++i)
            static_cast<double*>(value.Data())[i] = number + static_cast<double>(i);
        break;
    case eZelTypeString:
        // Variant 0 has to be a valid date text, since text converts to a date-time only when it
        // parses. As a number the same text still reads as 12.
        value.As<KString>() = variant == 0 ? "12/03/2011 10:20:30.400" : "sentinel";
        break;
    case eZelTypeTime:
        // One second is 46186158000 units, as the conversion of a time to a double confirms below,
        // so the variants are 5 and 9 seconds.
        value.As<KTime>() = KTime(static_cast<int64_t>(number) * 46186158000);
        break;
    case eZelTypeBlob:
        value.As<zelBlob>().Assign(variant == 0 ? "abc" : "xyzw", variant == 0 ? 3 : 4);
        break;
    case eZelTypeDistance:
        value.As<zelDistance>() = zelDistance(static_cast<float>(number), KZelSystemUnit::m);
        break;
    case eZelTypeDateTime:
        value.As<zelDateTime>() = zelDateTime(variant == 0 ? 1 : 2, 1, 2000, 0, 0, 0, 0);
        break;
    // Only eZelTypeNone, which has no storage, and eZelTypeReference arrive here; both stay as
    // they were created.
    default:
        break;
    }
}

// References need their own path because zelIsEqual returns false for them, even when one is
// compared with itself. The other types are compared by zelIsEqual, so equality follows each
// type's own rule and is not always a byte comparison.
bool SameBytes(Value& left, Value& right)
{
    if (left.Type() == eZelTypeReference)
        return std::memcmp(left.Data(), right.Data(), 1) == 0;
    return zelIsEqual(left.Data(), right.Data(), left.Type());
}

// Which destinations each source converts to, one character per destination type 0 to 23.
// Integers, bools, ints, floats and doubles reach every integer, half, bool, float,
// double, double2, double3, text and blob; 64-bit integers no float; narrower integers
// only what is at least as wide; text, vectors and the object types their own few.
const char* const kAcceptance[kZelTypeCount] = {
    "........................", // 0 none
    ".xxxxxxxxxxxxxx..xx..x..", // 1 char
    ".xxxxxxxxxxxxxx..xx..x..", // 2 uchar
    "...xxxxxxxxxxxx..xx..x..", // 3 short
    "....xxxxxxxxxxx..xx..x..", // 4 ushort
    ".....xxxxxxxxxx..xx..x..", // 5 uint
    ".....xxxxxx.xxx..xx..x..", // 6 int64
    ".....xxxxxx.xxx..xx..x..", // 7 uint64
    "........x..xxxx...x..x..", // 8 half
    ".xxxxxxxxxxxxxx..xx..x..", // 9 bool
    ".xxxxxxxxxxxxxx..xx..x..", // 10 int
    ".xxxxxxxxxxxxxx..xx..x..", // 11 float
    ".xxxxxxxxxxxxxx..xx..x..", // 12 double
    "............xx....x..x..", // 13 double2
    "............x.xx..x..x..", // 14 double3
    "............x.xx..x..x..", // 15 double4
    "............x...x.x..x..", // 16 4x4
    ".xxxxxxxxxxxxxx..xx..x..", // 17 enum
    ".xxxxxxx.xx.x....xx..x.x", // 18 text
    "............x.....xx.x..", // 19 time
    "........................", // 20 reference
    "..................x..x..", // 21 blob
    "........x..xx.....x...x.", // 22 distance
    "..................x....x", // 23 date-time
};

// Tries all 24 * 24 = 576 pairs. Adding a type or changing a conversion rule means updating
// kAcceptance, whose rows are indexed by source and whose characters are indexed by destination.
TEST(ZelConvert, AcceptsExactlyTheMatrixAndLeavesRefusedDestinationsUntouched)
{
    for (int source = 0; source < kZelTypeCount; ++source) {
        // A row of the wrong length would make the lookup below read past its end or ignore a
        // column, so the test stops here.
        ASSERT_EQ(std::strlen(kAcceptance[source]), static_cast<size_t>(kZelTypeCount));
        for (int destination = 0; destination < kZelTypeCount; ++destination) {
            const EZelType srcType = static_cast<EZelType>(source);
            const EZelType dstType = static_cast<EZelType>(destination);
            // The third value is a twin of the destination, filled the same way but never passed
            // to zelConvert, and serves as the reference for what a refused destination must still
            // hold.
            Value src(srcType), dst(dstType), before(dstType);
            Fill(src, 0);
            Fill(dst, 1);
            Fill(before, 1);
            // A type without storage still gets a buffer: only the type may decide.
            char noValue[8] = {};
            const void* srcData = src.Data() ? src.Data() : noValue;
            void* dstData = dst.Data() ? dst.Data() : noValue;
            const bool expected = kAcceptance[source][destination] == 'x';
            EXPECT_EQ(zelConvert(dstData, dstType, srcData, srcType), expected)
                << "source " << source << ", destination " << destination;
            // A none destination has no value to compare, so only the return value is checked for
            // it.
            if (!expected && dstType != eZelTypeNone) {
                EXPECT_TRUE(SameBytes(dst, before)) << "refused pair " << source << " -> " << destination;
            }
        }
    }
}

// 24 is one past the last type and -1 one before the first, so both ends of the range check are
// tried. The destination still being 1 afterwards covers all five refused conversions at once.
TEST(ZelConvert, RefusesTypesOutsideTheTableAndNullValues)
{
    int source = 7, destination = 1;
    EXPECT_FALSE(zelConvert(&destination, eZelTypeInt, &source, static_cast<EZelType>(24)));
    EXPECT_FALSE(zelConvert(&destination, static_cast<EZelType>(24), &source, eZelTypeInt));
    EXPECT_FALSE(zelConvert(&destination, static_cast<EZelType>(-1), &source, eZelTypeInt));
    EXPECT_FALSE(zelConvert(nullptr, eZelTypeInt, &source, eZelTypeInt));
    EXPECT_FALSE(zelConvert(&destination, eZelTypeInt, nullptr, eZelTypeInt));
    EXPECT_EQ(destination, 1);
    EXPECT_FALSE(zelIsEqual(&source, &source, static_cast<EZelType>(24)));
    EXPECT_FALSE(zelIsEqual(&source, &source, eZelTypeReference));
}

// S and D must match the storage of the two tags, because zelConvert sees only addresses. Pass an
// initial that differs from the expected result where that result equals D(); otherwise an
// unwritten destination would look right. A failed conversion is recorded and the initial value
// returned, since a fatal assertion cannot be used in a function that returns a value. Callers
// wrap the template arguments in parentheses because the macros would split them at the comma.
template <typename S, typename D>
D Converted(S source, EZelType srcType, EZelType dstType, D initial = D())
{
    D destination = initial;
    EXPECT_TRUE(zelConvert(&destination, dstType, &source, srcType));
    return destination;
}

TEST(ZelConvert, IntegersKeepTheirLowBitsAndSignedness)
{
    // 300 is 0x12C; a char keeps the low byte 0x2C, which is 44.
    EXPECT_EQ((Converted<int, signed char>)(300, eZelTypeInt, eZelTypeChar), 44);
    EXPECT_EQ((Converted<int, unsigned char>)(-1, eZelTypeInt, eZelTypeUChar), 255);
    EXPECT_EQ((Converted<short, unsigned short>)(-1, eZelTypeShort, eZelTypeUShort), 65535);
    EXPECT_EQ((Converted<signed char, short>)(-3, eZelTypeChar, eZelTypeShort), -3);
    EXPECT_EQ((Converted<unsigned char, short>)(200, eZelTypeUChar, eZelTypeShort), 200);
    // The sign is extended before the value is read as unsigned, so -1 becomes 64 one bits.
    EXPECT_EQ((Converted<signed char, uint64_t>)(-1, eZelTypeChar, eZelTypeUInt64), UINT64_MAX);
    EXPECT_EQ((Converted<int, int64_t>)(-7, eZelTypeEnum, eZelTypeInt64), -7);
    // The same 32 one bits give -1 in an int, but stay 4294967295 in an int64 because an unsigned
    // source is widened with zeros.
    EXPECT_EQ((Converted<unsigned int, int>)(4294967295u, eZelTypeUInt, eZelTypeInt), -1);
    EXPECT_EQ((Converted<unsigned int, int64_t>)(4294967295u, eZelTypeUInt, eZelTypeInt64), 4294967295);
    EXPECT_EQ((Converted<int64_t, unsigned int>)(0x100000005, eZelTypeInt64, eZelTypeUInt), 5u);
    EXPECT_EQ((Converted<uint64_t, int>)(0xFFFFFFFF00000002u, eZelTypeUInt64, eZelTypeInt), 2);
    // The source is declared as unsigned char because the byte 2 is not a valid C++ bool.
    EXPECT_EQ((Converted<unsigned char, int>)(2, eZelTypeBool, eZelTypeInt), 2) << "the bool byte as it is";
    short narrow = 5;
    signed char byte = 9;
    // The types decide and not the value: 5 would fit a char, yet a short is refused. In the same
    // way a short converts to a ushort while a ushort does not convert back.
    EXPECT_FALSE(zelConvert(&byte, eZelTypeChar, &narrow, eZelTypeShort));
    unsigned short wide = 5;
    EXPECT_FALSE(zelConvert(&narrow, eZelTypeShort, &wide, eZelTypeUShort));
    EXPECT_EQ(byte, 9);
}

// A short is widened by its sign into every wider integer, and by its signed value into the
// floating types.
TEST(ZelConvert, ShortsAreSignExtended)
{
    const short minusTwo = -2;
    EXPECT_EQ((Converted<short, int>)(minusTwo, eZelTypeShort, eZelTypeInt), -2);
    EXPECT_EQ((Converted<short, int>)(minusTwo, eZelTypeShort, eZelTypeEnum), -2);
    EXPECT_EQ((Converted<short, int64_t>)(minusTwo, eZelTypeShort, eZelTypeInt64), -2);
    // Sign extension gives 2^32 - 2 here and 2^64 - 2 in the next check; widening with zeros would
    // give 65534 in both.
    EXPECT_EQ((Converted<short, unsigned int>)(minusTwo, eZelTypeShort, eZelTypeUInt), 4294967294u);
    EXPECT_EQ((Converted<short, uint64_t>)(minusTwo, eZelTypeShort, eZelTypeUInt64), 18446744073709551614u);
    EXPECT_EQ((Converted<short, float>)(minusTwo, eZelTypeShort, eZelTypeFloat), -2.0f);
    EXPECT_EQ((Converted<short, double>)(minusTwo, eZelTypeShort, eZelTypeDouble), -2.0);
    EXPECT_EQ((Converted<short, int>)(short(-32768), eZelTypeShort, eZelTypeInt), -32768);
}

TEST(ZelConvert, FloatingValuesTruncateAndSaturateIntoIntegers)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The fraction is dropped toward zero for either sign, so -2.9 gives -2 and not -3.
    EXPECT_EQ((Converted<double, int>)(2.9, eZelTypeDouble, eZelTypeInt), 2);
    EXPECT_EQ((Converted<double, int>)(-2.9, eZelTypeDouble, eZelTypeInt), -2);
    // A char destination wraps where the 32- and 64-bit ones saturate: 300.7 is cut to 300, whose
    // low byte is 44.
    EXPECT_EQ((Converted<float, unsigned char>)(300.7f, eZelTypeFloat, eZelTypeUChar), 44);
    EXPECT_EQ((Converted<double, int>)(1e10, eZelTypeDouble, eZelTypeInt), INT_MAX);
    EXPECT_EQ((Converted<double, int>)(-1e10, eZelTypeDouble, eZelTypeEnum), INT_MIN);
    // NaN becomes 0. Starting from 7 proves that the 0 was written.
    EXPECT_EQ((Converted<double, int>)(nan, eZelTypeDouble, eZelTypeInt, 7), 0);
    // 3e9 lies above INT_MAX but fits an unsigned int, so clamping to the signed range first would
    // lose it. The 9.3e18 case below does the same for 64 bits, INT64_MAX being about 9.22e18.
    EXPECT_EQ((Converted<double, unsigned int>)(3e9, eZelTypeDouble, eZelTypeUInt), 3000000000u);
    EXPECT_EQ((Converted<double, int64_t>)(1e30, eZelTypeDouble, eZelTypeInt64), INT64_MAX);
    EXPECT_EQ((Converted<double, uint64_t>)(-1.0, eZelTypeDouble, eZelTypeUInt64, 7), 0u);
    EXPECT_EQ((Converted<double, uint64_t>)(9.3e18, eZelTypeDouble, eZelTypeUInt64), 9300000000000000000u);
    EXPECT_EQ((Converted<double, uint64_t>)(1e20, eZelTypeDouble, eZelTypeUInt64), UINT64_MAX);
    EXPECT_EQ((Converted<float, uint64_t>)(std::numeric_limits<float>::infinity(), eZelTypeFloat, eZelTypeUInt64),
              UINT64_MAX);
}

TEST(ZelConvert, NumbersIntoFloatingValuesBoolsAndVectors)
{
    // A double has 53 significant bits, so 2^64 - 1 rounds up to 2^64. The next line shows the
    // same for a float, where 2^32 - 1 becomes 2^32.
    EXPECT_EQ((Converted<uint64_t, double>)(UINT64_MAX, eZelTypeUInt64, eZelTypeDouble), 18446744073709551616.0);
    EXPECT_EQ((Converted<unsigned int, float>)(4294967295u, eZelTypeUInt, eZelTypeFloat), 4294967296.0f);
    int64_t big = 1;
    float single = 3.0f;
    // 64-bit integers are refused by float although half and double accept them.
    EXPECT_FALSE(zelConvert(&single, eZelTypeFloat, &big, eZelTypeInt64));
    EXPECT_EQ(single, 3.0f);
    EXPECT_EQ((Converted<double, float>)(0.1, eZelTypeDouble, eZelTypeFloat), 0.1f);
    // Bool conversion asks whether the value differs from zero. NaN does, so it is true; -0.0
    // equals zero, so it is false, and the initial true shows that false was written.
    EXPECT_TRUE((Converted<float, bool>)(std::numeric_limits<float>::quiet_NaN(), eZelTypeFloat, eZelTypeBool));
    EXPECT_FALSE((Converted<double, bool>)(-0.0, eZelTypeDouble, eZelTypeBool, true));
    EXPECT_TRUE((Converted<short, bool>)(-4, eZelTypeShort, eZelTypeBool));
    // Pattern 0x3E00 has exponent 2^0 and half of its mantissa range set, which makes 1 + 0.5.
    EXPECT_EQ((Converted<unsigned short, double>)(0x3E00, eZelTypeHalfFloat, eZelTypeDouble), 1.5);

    // A single number is spread over all three components.
    const auto d3 = (Converted<int, zelVectorTemplate3<double>>)(-4, eZelTypeInt, eZelTypeDouble3);
    EXPECT_EQ(d3, zelVectorTemplate3<double>(-4, -4, -4));
    const zelVectorTemplate3<double> xyz(1, 2, 3);
    // Only the three components the source has are written; the fourth keeps the 9 it started
    // with. Going down from four to three drops the last one.
    EXPECT_EQ(Converted(xyz, eZelTypeDouble3, eZelTypeDouble4, zelVectorTemplate4<double>(9, 9, 9, 9)),
              zelVectorTemplate4<double>(1, 2, 3, 9));
    EXPECT_EQ(Converted(zelVectorTemplate4<double>(5, 6, 7, 8), eZelTypeDouble4, eZelTypeDouble3,
                        zelVectorTemplate3<double>()),
              zelVectorTemplate3<double>(5, 6, 7));
    EXPECT_EQ((Converted<zelVectorTemplate2<double>, double>)(zelVectorTemplate2<double>(4, 5), eZelTypeDouble2,
                                                           eZelTypeDouble),
              4.0);
    zelVectorTemplate2<double> xy(1, 2);
    zelVectorTemplate3<double> unchanged(7, 7, 7);
    // The step from two to three components is refused, unlike the one from three to four.
    EXPECT_FALSE(zelConvert(&unchanged, eZelTypeDouble3, &xy, eZelTypeDouble2));
    EXPECT_EQ(unchanged, zelVectorTemplate3<double>(7, 7, 7));
}

TEST(ZelConvert, TextsParseIntoNumbersBoolsAndDates)
{
    struct Case
    {
        const char* text;
        int asInt;
        int64_t asInt64;
        unsigned int asUInt;
        signed char asChar;
    };
    // Parsing skips leading spaces, takes a sign and digits, and stops at the first other
    // character; no digits give 0. Values beyond the range clamp, so 99999999999 fills an int with
    // INT_MAX but fits an int64. A negative number wraps in an unsigned int: -42 becomes 2^32 - 42
    // = 4294967254. The char column keeps the low byte, so 300 gives 44 and the last two rows give
    // 0xFF, which is -1, and 0.
    const Case cases[] = {
        {"abc", 0, 0, 0u, 0},
        {"  -42xyz", -42, -42, 4294967254u, -42},
        {"+17", 17, 17, 17u, 17},
        {"300", 300, 300, 300u, 44},
        {"99999999999", INT_MAX, 99999999999, UINT_MAX, -1},
        {"-99999999999999999999999", INT_MIN, INT64_MIN, UINT_MAX, 0},
    };
    for (const Case& c : cases) {
        const KString text(c.text);
        EXPECT_EQ((Converted<KString, int>)(text, eZelTypeString, eZelTypeInt), c.asInt) << c.text;
        EXPECT_EQ((Converted<KString, int64_t>)(text, eZelTypeString, eZelTypeInt64), c.asInt64) << c.text;
        EXPECT_EQ((Converted<KString, unsigned int>)(text, eZelTypeString, eZelTypeUInt), c.asUInt) << c.text;
        EXPECT_EQ((Converted<KString, signed char>)(text, eZelTypeString, eZelTypeChar), c.asChar) << c.text;
    }
    // This text lies above INT64_MAX, so the unsigned destination needs a parse of its own and not
    // a signed one.
    EXPECT_EQ((Converted<KString, uint64_t>)(KString("18446744073709551615"), eZelTypeString, eZelTypeUInt64),
              UINT64_MAX);

    // The conversion succeeds for each of these texts but writes false over the initial true:
    // case, spaces and the text 1 all count as not being the exact word.
    for (const char* text : {"True", "TRUE", "1", " true", "yes", "true "})
        EXPECT_FALSE((Converted<KString, bool>)(KString(text), eZelTypeString, eZelTypeBool, true)) << text;
    EXPECT_TRUE((Converted<KString, bool>)(KString("true"), eZelTypeString, eZelTypeBool));

    // Text to double also skips leading spaces and ignores what follows the number. Overflow gives
    // infinity, underflow gives 0, and hexadecimal is accepted, so 0x10 is 16.
    EXPECT_EQ((Converted<KString, double>)(KString(" 1.5e3"), eZelTypeString, eZelTypeDouble), 1500.0);
    EXPECT_EQ((Converted<KString, double>)(KString("-0.25kg"), eZelTypeString, eZelTypeDouble), -0.25);
    EXPECT_EQ((Converted<KString, double>)(KString("1e999"), eZelTypeString, eZelTypeDouble), HUGE_VAL);
    EXPECT_EQ((Converted<KString, double>)(KString("1e-999"), eZelTypeString, eZelTypeDouble, 7.0), 0.0);
    EXPECT_EQ((Converted<KString, double>)(KString("0x10"), eZelTypeString, eZelTypeDouble), 16.0);

    const zelDateTime date = (Converted<KString, zelDateTime>)(KString("12/03/2011 10:20:30.400"), eZelTypeString,
                                                             eZelTypeDateTime);
    EXPECT_EQ(date, zelDateTime(12, 3, 2011, 10, 20, 30, 400));
    KString invalid("32/01/2011 00:00:00.000");
    zelDateTime kept(1, 2, 2003, 4, 5, 6, 7);
    // A text that is no date is refused and the destination kept, whereas a text that is no number
    // converts to 0.
    EXPECT_FALSE(zelConvert(&kept, eZelTypeDateTime, &invalid, eZelTypeString));
    EXPECT_EQ(kept, zelDateTime(1, 2, 2003, 4, 5, 6, 7));
}

TEST(ZelConvert, ValuesWriteTheirTexts)
{
    struct Case
    {
        // The type must name what value points to, since nothing else records it.
        EZelType type;
        const void* value;
        const char* text;
    };
    const signed char minusFive = -5;
    const unsigned int maxUInt = 4294967295u;
    const uint64_t maxUInt64 = UINT64_MAX;
    const int64_t minInt64 = INT64_MIN;
    const unsigned char trueByte = 2;
    const double onePointFive = 1.5, quarter = -0.25, large = 100000.0;
    const float single = 0.5f;
    const unsigned short halfOne = 0x3C00;
    const zelVectorTemplate3<double> vector(1, 2.5, -3);
    const zelDistance distance(2.5f, KZelSystemUnit::Inch);
    const zelDateTime date(31, 12, 2011, 23, 59, 59, 999);
    const zelBlob blob("xyz", 3);
    // Floating values have six decimals and no exponent, even at 100000. Vectors join their
    // components with commas, any non-zero bool byte reads as true, and a blob yields a fixed word
    // in place of its bytes.
    const Case cases[] = {
        {eZelTypeChar, &minusFive, "-5"},
        {eZelTypeUInt, &maxUInt, "4294967295"},
        {eZelTypeUInt64, &maxUInt64, "18446744073709551615"},
        {eZelTypeInt64, &minInt64, "-9223372036854775808"},
        {eZelTypeBool, &trueByte, "true"},
        {eZelTypeDouble, &onePointFive, "1.500000"},
        {eZelTypeDouble, &quarter, "-0.250000"},
        {eZelTypeDouble, &large, "100000.000000"},
        {eZelTypeFloat, &single, "0.500000"},
        {eZelTypeHalfFloat, &halfOne, "1.000000"},
        {eZelTypeDouble3, &vector, "1.000000,2.500000,-3.000000"},
        {eZelTypeDistance, &distance, "2.500000 in"},
        {eZelTypeDateTime, &date, "31/12/2011 23:59:59.999"},
        {eZelTypeBlob, &blob, "<blob>"},
    };
    for (const Case& c : cases) {
        // The earlier content makes sure that the text is replaced and not appended to.
        KString text("old");
        EXPECT_TRUE(zelConvert(&text, eZelTypeString, c.value, c.type));
        EXPECT_STREQ(text, c.text) << "type " << c.type;
    }
    zelDouble44 matrix;
    for (int i = 0; i < 16; ++i)
        matrix.Buffer()[i] = i;
    KString text;
    EXPECT_TRUE(zelConvert(&text, eZelTypeString, &matrix, eZelTypeDouble44));
    // The buffer holds 0 to 15 in memory order, so a prefix running on to 4 crosses from the first
    // row into the second, and 16 tokens mean that no element is left out.
    EXPECT_EQ(text.Find("0.000000,1.000000,2.000000,3.000000,4.000000"), 0) << "every value, row after row";
    EXPECT_EQ(text.GetTokenCount(","), 16);
}

TEST(ZelConvert, NumberTextsIgnoreTheProcessLocale)
{
    zeltest::DecimalCommaLocale comma;
    // Under a decimal point the checks below would pass without proving anything, so the test is
    // skipped instead.
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma";
    const double value = 1.5;
    KString text;
    EXPECT_TRUE(zelConvert(&text, eZelTypeString, &value, eZelTypeDouble));
    EXPECT_STREQ(text, "1.500000");
    // A parser that followed the locale would stop at the point and return 2; a writer that
    // followed it would have produced 1,500000 above.
    EXPECT_EQ((Converted<KString, double>)(KString("2.5"), eZelTypeString, eZelTypeDouble), 2.5);
}

TEST(ZelConvert, ObjectValuesConvertAsTheirRulesSay)
{
    const zelDistance inches(2.54f, KZelSystemUnit::cm);
    // Distances turn into numbers in inches: 2.54 cm gives 1.
    EXPECT_FLOAT_EQ((Converted<zelDistance, double>)(inches, eZelTypeDistance, eZelTypeDouble), 1.0);
    EXPECT_EQ((Converted<zelDistance, unsigned short>)(inches, eZelTypeDistance, eZelTypeHalfFloat), 0x3C00);
    const KTime second(46186158000);
    EXPECT_EQ((Converted<KTime, double>)(second, eZelTypeTime, eZelTypeDouble), 1.0);
    const zelBlob timeBytes = (Converted<KTime, zelBlob>)(second, eZelTypeTime, eZelTypeBlob);
    ASSERT_EQ(timeBytes.Size(), 8);
    EXPECT_EQ(std::memcmp(timeBytes.Access(), &second, 8), 0);

    const int number = 258;
    const zelBlob bytes = (Converted<int, zelBlob>)(number, eZelTypeInt, eZelTypeBlob);
    ASSERT_EQ(bytes.Size(), 4);
    // 258 is 0x102, and the blob takes the int's bytes as they lie in memory, low byte first. The
    // expected bytes therefore hold on a little-endian machine.
    EXPECT_EQ(std::memcmp(bytes.Access(), "\x02\x01\x00\x00", 4), 0);
    // Text is copied without its terminator, giving three bytes here. An empty text gives an empty
    // blob, which replaces the initial one.
    const zelBlob characters = (Converted<KString, zelBlob>)(KString("abc"), eZelTypeString, eZelTypeBlob);
    EXPECT_EQ(characters, zelBlob("abc", 3));
    EXPECT_EQ((Converted<KString, zelBlob>)(KString(), eZelTypeString, eZelTypeBlob, zelBlob("x", 1)).Size(), 0);

    zelBlob shared;
    EXPECT_TRUE(zelConvert(&shared, eZelTypeBlob, &bytes, eZelTypeBlob));
    EXPECT_EQ(shared.Access(), bytes.Access()) << "blob to blob shares the block";

    KString copy;
    const KString text("Cube");
    EXPECT_TRUE(zelConvert(&copy, eZelTypeString, &text, eZelTypeString));
    EXPECT_EQ(copy, text);
    unsigned char reference = 1, other = 0;
    EXPECT_FALSE(zelConvert(&other, eZelTypeReference, &reference, eZelTypeReference));
}

// ---------------------------------------------------------------------------------------
// Half floats

float FromBits(uint32_t bits)
{
    float value;
    // Copying the bytes keeps the bit pattern without the aliasing trouble of a pointer cast.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TEST(ZelHalfFloat, TruncatesAndMapsSpecialValues)
{
    struct Case
    {
        float value;
        unsigned short bits;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Extra mantissa bits are cut and never rounded: 65535 falls to 65504, the largest finite
    // half, and only 65536 becomes infinity. One step above 1.0 is 1/1024, so 1/2048 vanishes.
    // 2^-14 is the smallest normal half and 2^-24 the smallest of all; anything below that becomes
    // a zero that keeps its sign. A NaN gets every mantissa bit set.
    const Case cases[] = {
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {65504.0f, 0x7BFF},
        {65535.0f, 0x7BFF},
        {65536.0f, 0x7C00},
        {1e30f, 0x7C00},
        {-std::numeric_limits<float>::infinity(), 0xFC00},
        {nan, 0x7FFF},
        {-nan, 0xFFFF},
        {1.0f + 1.0f / 1024, 0x3C01},
        {1.0f + 1.0f / 2048, 0x3C00},
        {std::ldexp(1.0f, -14), 0x0400},
        {std::ldexp(1.0f, -24), 0x0001},
        {std::ldexp(1.5f, -24), 0x0001},
        {std::ldexp(1.0f, -25), 0x0000},
        {-std::ldexp(1.0f, -25), 0x8000},
        {FromBits(1), 0x0000},
        {-0.0f, 0x8000},
    };
    for (const Case& c : cases) {
        float value = c.value;
        EXPECT_EQ(zelHalfFloat::FtoHF(&value), c.bits) << c.value;
    }
    // 1e300 does not fit a float either, and still has to arrive as half infinity.
    EXPECT_EQ((Converted<double, unsigned short>)(1e300, eZelTypeDouble, eZelTypeHalfFloat), 0x7C00);
    EXPECT_EQ((Converted<double, unsigned short>)(65535.0, eZelTypeDouble, eZelTypeHalfFloat), 0x7BFF);
    EXPECT_EQ((Converted<uint64_t, unsigned short>)(UINT64_MAX, eZelTypeUInt64, eZelTypeHalfFloat), 0x7C00);
}

TEST(ZelHalfFloat, WidensExactly)
{
    EXPECT_EQ(zelHalfFloat::HFtoF(0x0001), std::ldexp(1.0f, -24));
    // 0x03FF is the largest subnormal half: 1023 steps of 2^-24.
    EXPECT_EQ(zelHalfFloat::HFtoF(0x03FF), std::ldexp(1023.0f, -24));
    EXPECT_EQ(zelHalfFloat::HFtoF(0x7BFF), 65504.0f);
    // Pattern 0x8000 is minus zero, which compares equal to plus zero, so the sign bit is asked
    // for directly.
    EXPECT_TRUE(std::signbit(zelHalfFloat::HFtoF(0x8000)));
    const float nan = zelHalfFloat::HFtoF(0xFC01);
    uint32_t bits;
    std::memcpy(&bits, &nan, sizeof bits);
    EXPECT_EQ(bits, 0xFFFFFFFFu) << "sign kept, every mantissa bit set";
}

TEST(ZelHalfFloat, EveryPatternSurvivesTheRoundTrip)
{
    // The counter is wider than 16 bits because an unsigned short could never exceed 0xFFFF and
    // the loop would not end.
    for (uint32_t bits = 0; bits <= 0xFFFF; ++bits) {
        // NaN patterns are left out because their mantissa is not kept: 0xFC01 comes back as
        // 0xFFFF. The infinities have a zero mantissa and stay in.
        const bool isNaN = (bits & 0x7C00) == 0x7C00 && (bits & 0x3FF) != 0;
        if (isNaN)
            continue;
        float widened = zelHalfFloat::HFtoF(static_cast<unsigned short>(bits));
        ASSERT_EQ(zelHalfFloat::FtoHF(&widened), bits) << std::hex << bits;
    }
}

TEST(ZelHalfFloat, ComparesBitsWhileFloatsCompareValues)
{
    const zelHalfFloat nanA = zelHalfFloat(std::numeric_limits<float>::quiet_NaN());
    const zelHalfFloat nanB = nanA;
    // Equal bits are enough for halves, so a NaN matches its copy, while the two zeros, 0x0000 and
    // 0x8000, differ. Floats and doubles give the opposite answers below.
    EXPECT_TRUE(zelIsEqual(&nanA, &nanB, eZelTypeHalfFloat));
    const zelHalfFloat plusZero(0.0f), minusZero(-0.0f);
    EXPECT_FALSE(zelIsEqual(&plusZero, &minusZero, eZelTypeHalfFloat));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(zelIsEqual(&nan, &nan, eZelTypeFloat));
    const double plus = 0.0, minus = -0.0;
    EXPECT_TRUE(zelIsEqual(&plus, &minus, eZelTypeDouble));
    KString cube("Cube"), lower("cube");
    EXPECT_FALSE(zelIsEqual(&cube, &lower, eZelTypeString));
}

// ---------------------------------------------------------------------------------------
// Blobs, distances, date-times, creation

TEST(ZelBlob, SharesUntilModified)
{
    zelBlob original("abcd", 4);
    zelBlob copy(original);
    EXPECT_EQ(copy.Access(), original.Access());
    // Asking for write access already gives the copy a block of its own, before any byte changes.
    // The two blobs still compare equal at that point, since comparison looks at the bytes and not
    // at the block.
    char* bytes = static_cast<char*>(copy.Modify());
    ASSERT_NE(bytes, nullptr);
    EXPECT_NE(copy.Access(), original.Access());
    EXPECT_EQ(copy, original);
    bytes[0] = 'z';
    EXPECT_NE(copy, original);
    EXPECT_EQ(static_cast<const char*>(original.Access())[0], 'a');

    zelBlob alone("q", 1);
    // The source is the block being replaced, so its bytes must be read before that block is given
    // up.
    EXPECT_TRUE(alone.Assign(alone.Access(), alone.Size())) << "its own bytes";
    EXPECT_EQ(alone, zelBlob("q", 1));
    EXPECT_EQ(zelBlob(0), zelBlob(-5));
    EXPECT_EQ(zelBlob(-5).Size(), 0);
    // An empty blob has nothing to write to, so callers of Modify must expect null.
    EXPECT_EQ(zelBlob().Modify(), nullptr);
}

TEST(ZelDistance, FindsUnitsByNameInAnyCase)
{
    struct Case
    {
        const char* name;
        const KZelSystemUnit& unit;
    };
    // Names match in any case, including plurals and the inch and foot marks. An unknown, empty or
    // null name is not reported; it falls back to centimetres, so a misspelt unit changes the
    // length silently.
    const Case cases[] = {
        {"INCHES", KZelSystemUnit::Inch}, {"\"", KZelSystemUnit::Inch}, {"m", KZelSystemUnit::m},
        {"M", KZelSystemUnit::m},         {"Feet", KZelSystemUnit::Foot}, {"'", KZelSystemUnit::Foot},
        {"yards", KZelSystemUnit::Yard},  {"mi", KZelSystemUnit::Mile},   {"Millimetres", KZelSystemUnit::mm},
        {"furlong", KZelSystemUnit::cm},  {"", KZelSystemUnit::cm},       {nullptr, KZelSystemUnit::cm},
    };
    for (const Case& c : cases) {
        const zelDistance distance(2.5f, c.name);
        EXPECT_EQ(distance.unit(), c.unit) << (c.name ? c.name : "null");
        EXPECT_EQ(distance.value(), 2.5f);
    }
    // The internal value is in inches, so an inch distance keeps its number.
    EXPECT_FLOAT_EQ(zelDistance(2.5f, "inches").internalValue(), 2.5f);
    EXPECT_FLOAT_EQ(zelDistance(1.0f, KZelSystemUnit::m).valueAs(KZelSystemUnit::cm), 100.0f);
    EXPECT_STREQ(zelDistance(1.0f, "km").unitName(), "km");
    EXPECT_EQ(zelDistance(), zelDistance(0.0f, KZelSystemUnit(1.0, 1.0)));
    EXPECT_NE(zelDistance(1.0f, KZelSystemUnit::cm), zelDistance(1.0f, KZelSystemUnit::m));
}

TEST(ZelDateTime, WritesAndReadsItsText)
{
    const zelDateTime last(31, 12, 2011, 23, 59, 59, 999);
    EXPECT_STREQ(last.toString(), "31/12/2011 23:59:59.999");
    zelDateTime read;
    EXPECT_TRUE(read.fromString(last.toString()));
    EXPECT_EQ(read, last);
    EXPECT_STREQ(zelDateTime().toString(), "") << "a cleared value is not a date";
    EXPECT_STREQ(zelDateTime(1, 2, 7, 3, 4, 5, 6).toString(), "01/02/0007 03:04:05.006");

    // One value goes through all the refused texts, so the comparison after the loop shows that
    // none of them wrote even part of a date.
    zelDateTime kept(1, 1, 2000, 0, 0, 0, 0);
    for (const char* text : {"2011-12-31 23:59:59.999", "31/12/2011", "31/13/2011 00:00:00.000",
                             "31/12/2011 24:00:00.000", "31/12/2011 23:59:60.000", "", "x"})
        EXPECT_FALSE(kept.fromString(text)) << text;
    EXPECT_FALSE(kept.fromString(nullptr));
    EXPECT_EQ(kept, zelDateTime(1, 1, 2000, 0, 0, 0, 0));
    // This has to follow the comparison above, because a successful parse overwrites the value.
    EXPECT_TRUE(kept.fromString("31/02/2011 00:00:00.000")) << "the day is not checked against the month";

    const zelDateTime now = zelDateTime::currentDateTimeGMT();
    EXPECT_TRUE(now.isValid());
    // Depends on the machine's clock being set to a plausible date.
    EXPECT_GE(now.year(), 2024);
}

TEST(ZelCreate, MakesDefaultsAndRefusesUnknownTypes)
{
    EXPECT_EQ(zelCreate(eZelTypeNone), nullptr);
    EXPECT_EQ(zelCreate(static_cast<EZelType>(24)), nullptr);
    EXPECT_FALSE(zelDestroy(eZelTypeNone, nullptr));
    EXPECT_FALSE(zelDestroy(static_cast<EZelType>(24), nullptr));
    // The result says whether the type can be destroyed and not whether anything was freed, so
    // null is accepted for a string while none is refused.
    EXPECT_TRUE(zelDestroy(eZelTypeString, nullptr));

    Value distance(eZelTypeDistance), date(eZelTypeDateTime), blob(eZelTypeBlob), matrix(eZelTypeDouble44);
    EXPECT_EQ(distance.As<zelDistance>(), zelDistance());
    EXPECT_EQ(date.As<zelDateTime>(), zelDateTime());
    EXPECT_EQ(blob.As<zelBlob>().Size(), 0);
    EXPECT_EQ(matrix.As<zelDouble44>(), zelDouble44());
    Value reference(eZelTypeReference);
    EXPECT_EQ(reference.As<unsigned char>(), 0);
}

} // namespace
