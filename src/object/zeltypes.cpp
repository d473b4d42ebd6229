/*
 * Holds the storage size of each value type, creates and destroys values in raw memory, and
 * implements half floats, shared blobs, distances, date-times and the parsing of numbers from
 * text. zelCreate allocates by the size table and has zelConstructAt build the value; zelDestroy,
 * given the same type, undoes both steps. Blobs share one data block and one counter until Modify
 * or Assign gives a holder its own. Integer texts pass through ParseDecimal, which saturates, and
 * are then clamped to the wanted range, while floating texts go through ParseDouble.
 */
#include "object/zeltypes.h"

#include "core/kzelmemoryallocator.h"

#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>

namespace zelsdk_2012_0 {

// Indexed by EZelType, so the entries must stay in the order of the enumerators. Allocation,
// zero-filling, byte copies and byte comparison all take their lengths from here.
const size_t zelTypeSizes[kZelTypeCount] = {
    0,                    // none
    1,                    // char
    1,                    // uchar
    2,                    // short
    2,                    // ushort
    4,                    // uint
    8,                    // int64
    8,                    // uint64
    2,                    // half
    1,                    // bool
    4,                    // int
    4,                    // float
    8,                    // double
    16,                   // double2
    24,                   // double3
    32,                   // double4
    128,                  // 4x4
    4,                    // enum
    sizeof(KString),      // text
    8,                    // time
    1,                    // reference placeholder
    sizeof(zelBlob),      // blob
    sizeof(zelDistance),  // distance
    sizeof(zelDateTime),  // date-time
};

static_assert(sizeof(zelDouble44) == 128 && sizeof(KTime) == 8 && sizeof(zelHalfFloat) == 2,
              "value sizes are part of the stored layout");

// ---------------------------------------------------------------------------------------
// Half floats

unsigned short zelHalfFloat::FtoHF(const float* value)
{
    uint32_t bits;
    std::memcpy(&bits, value, sizeof bits);
    // Moves the sign from bit 31 to bit 15, where every return below merges it in, so negative
    // zero and negative infinity survive.
    const unsigned short sign = static_cast<unsigned short>((bits >> 16) & 0x8000u);
    const uint32_t exponent = (bits >> 23) & 0xFFu;
    const uint32_t mantissa = bits & 0x7FFFFFu;
    // An exponent field of 143 means a magnitude of 2^16 or more, beyond the largest half, so it
    // becomes infinity. Any NaN becomes the single pattern 0x7FFF plus the sign.
    if (exponent >= 143) {
        const bool isNaN = exponent == 255 && mantissa != 0;
        return static_cast<unsigned short>(sign | (isNaN ? 0x7FFFu : 0x7C00u));
    }
    // Normal halves start at 2^-14, exponent field 113. Subtracting 112 changes the bias from 127
    // to 15, and dropping 13 mantissa bits cuts toward zero without rounding. 1.0f has exponent
    // 127, so 15 << 10 gives 0x3C00.
    if (exponent >= 113)
        return static_cast<unsigned short>(sign | ((exponent - 112) << 10) | (mantissa >> 13));
    // Here the exponent is at most 112 and the result is a subnormal half, counted in steps of
    // 2^-24. For 2^-15 the exponent is 112 and the shift 14, so 0x800000 >> 14 gives 512 steps.
    const uint32_t shift = 126 - exponent;
    // Zeros, float subnormals and values too small for one step become a signed zero. Returning
    // here also keeps the shift below 32, past which it would be undefined.
    if (exponent == 0 || shift > 24)
        return sign;
    return static_cast<unsigned short>(sign | ((mantissa | 0x800000u) >> shift));
}

float zelHalfFloat::HFtoF(unsigned short bits)
{
    const uint32_t sign = static_cast<uint32_t>(bits & 0x8000u) << 16;
    uint32_t exponent = (bits >> 10) & 0x1Fu;
    uint32_t mantissa = bits & 0x3FFu;
    uint32_t result;
    // The top exponent holds infinity, or NaN when mantissa bits are set; every NaN gets a full
    // mantissa.
    if (exponent == 31) {
        result = sign | 0x7F800000u | (mantissa ? 0x7FFFFFu : 0u);
    } else if (exponent != 0) {
        // Reverses the bias change exactly: 0x3C00 has exponent 15, and 15 + 112 = 127 gives 1.0f.
        result = sign | ((exponent + 112) << 23) | (mantissa << 13);
    } else if (mantissa == 0) {
        result = sign;
    } else {
        // A subnormal half is a normal float, so the mantissa is shifted until its leading one
        // reaches bit 10, lowering the exponent each time. 0x0001 takes ten shifts and ends at
        // 103, which is 2^-24. The loop ends because a zero mantissa was handled above.
        exponent = 113;
        while (!(mantissa & 0x400u)) {
            mantissa <<= 1;
            --exponent;
        }
        result = sign | (exponent << 23) | ((mantissa & 0x3FFu) << 13);
    }
    float value;
    std::memcpy(&value, &result, sizeof value);
    return value;
}

// ---------------------------------------------------------------------------------------
// Blobs

zelBlob::zelBlob(int size) : zelBlob()
{
    // A zero or negative size leaves the blob empty, with no block and no counter.
    if (size <= 0)
        return;
    int* count = static_cast<int*>(ZelSdkMalloc(sizeof(int)));
    void* data = ZelSdkMalloc(static_cast<size_t>(size));
    // If either allocation fails the blob stays empty, which Assign recognizes by the null data
    // pointer. The fields are set only once both blocks exist, so counter and data are either both
    // null or both set.
    if (!count || !data) {
        ZelSdkFree(count);
        ZelSdkFree(data);
        return;
    }
    *count = 1;
    mRefCount = count;
    // The bytes are not initialized here; Assign fills them.
    mData = data;
    mSize = size;
}

// A failed allocation is not reported by this constructor; the blob is simply empty, with size 0.
zelBlob::zelBlob(const void* data, int size) : zelBlob() { Assign(data, size); }

// The default constructor has to run first, because the assignment reads the counter pointer and
// calls Clear.
zelBlob::zelBlob(const zelBlob& other) : zelBlob() { *this = other; }

zelBlob& zelBlob::operator=(const zelBlob& other)
{
    // Equal counters mean that both already share a block or that both are empty. Without the self
    // test, Clear would release the data about to be taken over.
    if (this == &other || mRefCount == other.mRefCount)
        return *this;
    Clear();
    mRefCount = other.mRefCount;
    mData = other.mData;
    mSize = other.mSize;
    // Copying shares the block instead of duplicating it. The counter is a plain int, so holders
    // in different threads need their own locking.
    if (mRefCount)
        ++*mRefCount;
    return *this;
}

void zelBlob::Clear()
{
    // The last holder frees data and counter together; earlier ones only lower the count.
    if (mRefCount && --*mRefCount == 0) {
        ZelSdkFree(mData);
        ZelSdkFree(mRefCount);
    }
    // Resetting the fields makes a second Clear do nothing and leaves a usable empty blob.
    mRefCount = nullptr;
    mData = nullptr;
    mSize = 0;
}

bool zelBlob::Assign(const void* data, int size)
{
    // The new block is made before the old one goes, so a blob may be assigned its own bytes.
    zelBlob fresh(size);
    // Returning before Clear preserves the old contents when memory runs out. A size of 0 or less
    // is not a failure: it empties the blob and returns true.
    if (size > 0 && !fresh.mData)
        return false;
    // A null data pointer with a positive size asks for a zero-filled block.
    if (size > 0 && data)
        std::memcpy(fresh.mData, data, static_cast<size_t>(size));
    else if (size > 0)
        std::memset(fresh.mData, 0, static_cast<size_t>(size));
    // Once Clear has emptied this blob, the swaps hand it the new block and leave null fields in
    // the temporary, so the block has one owner and a count of 1.
    Clear();
    std::swap(mRefCount, fresh.mRefCount);
    std::swap(mData, fresh.mData);
    std::swap(mSize, fresh.mSize);
    return true;
}

// Copy on write: a shared block is first replaced by a private copy, so writes through the
// returned pointer do not show in other holders. Null means that the copy failed or that the blob
// is empty.
void* zelBlob::Modify()
{
    if (mRefCount && *mRefCount > 1 && !Assign(mData, mSize))
        return nullptr;
    return mData;
}

bool zelBlob::operator==(const zelBlob& other) const
{
    if (mSize != other.mSize)
        return false;
    // The order matters: an empty blob has no data pointer to give to memcmp, and holders of one
    // block are equal without reading it.
    return mSize == 0 || mData == other.mData || std::memcmp(mData, other.mData, static_cast<size_t>(mSize)) == 0;
}

// ---------------------------------------------------------------------------------------
// Distances

namespace {

// Folds only the letters A to Z and ignores the locale.
bool EqualsNoCase(const char* left, const char* right)
{
    for (; *left && *right; ++left, ++right) {
        const char a = (*left >= 'A' && *left <= 'Z') ? static_cast<char>(*left - 'A' + 'a') : *left;
        const char b = (*right >= 'A' && *right <= 'Z') ? static_cast<char>(*right - 'A' + 'a') : *right;
        if (a != b)
            return false;
    }
    // The loop stops at the first terminator, so equality needs both texts to end there; "m" and
    // "mm" differ here.
    return *left == *right;
}

struct UnitNames
{
    // Only the address is stored, so building the table does not read the unit; UnitFromName reads
    // it when called.
    const KZelSystemUnit* mUnit;
    // Unused places are null and are skipped by the search. A sixth name would need a larger
    // array.
    const char* mNames[5];
};

const UnitNames kUnitNames[] = {
    {&KZelSystemUnit::mm, {"mm", "millimeter", "millimetre", "millimeters", "millimetres"}},
    {&KZelSystemUnit::cm, {"cm", "centimeter", "centimetre", "centimeters", "centimetres"}},
    {&KZelSystemUnit::dm, {"dm", "decimeter", "decimetre", "decimeters", "decimetres"}},
    {&KZelSystemUnit::m, {"m", "meter", "metre", "meters", "metres"}},
    {&KZelSystemUnit::km, {"km", "kilometer", "kilometre", "kilometers", "kilometres"}},
    {&KZelSystemUnit::Inch, {"in", "inch", "\"", "inches", nullptr}},
    {&KZelSystemUnit::Foot, {"ft", "foot", "'", "feet", nullptr}},
    {&KZelSystemUnit::Yard, {"yd", "yard", "yards", nullptr, nullptr}},
    {&KZelSystemUnit::Mile, {"mi", "mile", "miles", nullptr, nullptr}},
};

// Tries every name of every row without regard to case, so "Feet" finds the Foot row. A null or
// unknown name is not reported; it yields the unit built from 1.0 and 1.0 at the end.
KZelSystemUnit UnitFromName(const char* name)
{
    if (name) {
        for (const UnitNames& row : kUnitNames) {
            for (const char* candidate : row.mNames) {
                if (candidate && EqualsNoCase(name, candidate))
                    return *row.mUnit;
            }
        }
    }
    return KZelSystemUnit(1.0, 1.0);
}

} // namespace

zelDistance::zelDistance(float value, const char* unitName) : mValue(value), mUnit(UnitFromName(unitName)) {}

// Inches are the common unit in which zelConvert turns distances into half floats, floats and
// doubles.
float zelDistance::internalValue() const { return valueAs(KZelSystemUnit::Inch); }

float zelDistance::valueAs(const KZelSystemUnit& otherUnit) const
{
    // Multiplies in double and narrows once at the end: 2 feet as inches is 12 * 2 = 24.
    return static_cast<float>(mUnit.GetConversionFactorTo(otherUnit) * static_cast<double>(mValue));
}

// ---------------------------------------------------------------------------------------
// Date-times

zelDateTime::zelDateTime(int day, int month, int year, int hour, int minute, int second, int millisecond)
{
    // Nothing is checked here or in the setters; isValid tells afterwards whether the fields form
    // a usable date-time.
    setDate(day, month, year);
    setTime(hour, minute, second, millisecond);
}

void zelDateTime::Clear()
{
    // Day and month 0 are out of range, so a cleared date-time is not valid and toString gives an
    // empty text.
    mMillisecond = mYear = 0;
    mMonth = mDay = mHour = mMinute = mSecond = 0;
}

void zelDateTime::setDate(int day, int month, int year)
{
    // Day and month must fit 8 bits and the year 16, because the narrowing happens before isValid
    // can look: a month of 257 is stored as 1.
    mDay = static_cast<int8_t>(day);
    mMonth = static_cast<int8_t>(month);
    mYear = static_cast<int16_t>(year);
}

void zelDateTime::setTime(int hour, int minute, int second, int millisecond)
{
    mHour = static_cast<int8_t>(hour);
    mMinute = static_cast<int8_t>(minute);
    mSecond = static_cast<int8_t>(second);
    mMillisecond = static_cast<int16_t>(millisecond);
}

bool zelDateTime::isValid() const
{
    // Each field is checked on its own and the year not at all, so 31 February passes.
    return mMonth >= 1 && mMonth <= 12 && mDay >= 1 && mDay <= 31 && mHour >= 0 && mHour <= 23 && mMinute >= 0 &&
           mMinute <= 59 && mSecond >= 0 && mSecond <= 59 && mMillisecond >= 0 && mMillisecond <= 999;
}

bool zelDateTime::operator==(const zelDateTime& other) const
{
    return mMillisecond == other.mMillisecond && mYear == other.mYear && mMonth == other.mMonth &&
           mDay == other.mDay && mHour == other.mHour && mMinute == other.mMinute && mSecond == other.mSecond;
}

namespace {

// "%0<width>d": a minus sign, then at least width characters in all, zero-padded.
void AppendPadded(std::string& text, int value, int width)
{
    char digits[16];
    // Converts the magnitude only; the sign is added separately so that the zeros can go between
    // the two.
    const auto end = std::to_chars(digits, digits + sizeof digits, value < 0 ? -static_cast<long>(value) : value).ptr;
    // The minus sign counts toward the width: -5 at width 4 gives "-005".
    const int length = static_cast<int>(end - digits) + (value < 0 ? 1 : 0);
    if (value < 0)
        text += '-';
    if (length < width)
        text.append(static_cast<size_t>(width - length), '0');
    text.append(digits, end);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The scanner's "%<width>d": blanks skipped, then at most width characters of an optional
// sign and digits, at least one digit.
bool ScanNumber(const char*& text, int width, int& value)
{
    // Blanks do not count toward the width. The text pointer is the caller's own and moves forward
    // even when no number is found.
    while (IsBlank(*text))
        ++text;
    // Measuring from before the sign makes the sign use up one character: at width 2, "-12" reads
    // as -1 and leaves the "2". The small widths in use also keep the sum from overflowing.
    const char* start = text;
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    int digits = 0;
    value = 0;
    while (text - start < width && *text >= '0' && *text <= '9') {
        value = value * 10 + (*text - '0');
        ++text;
        ++digits;
    }
    if (negative)
        value = -value;
    return digits > 0;
}

// The text form: day, month, year, hour, minute, second, millisecond.
const int kFieldWidths[7] = {2, 2, 4, 2, 2, 2, 3};
// Entry i stands between field i and field i + 1, so there is one fewer than there are fields.
const char kFieldSeparators[6] = {'/', '/', ' ', ':', ':', '.'};

} // namespace

KString zelDateTime::toString() const
{
    // Gives an empty text for an invalid date-time. A valid one looks like "05/03/2024
    // 14:07:09.045", day first.
    if (!isValid())
        return KString();
    std::string text;
    const int fields[] = {mDay, mMonth, mYear, mHour, mMinute, mSecond, mMillisecond};
    for (int i = 0; i < 7; ++i) {
        AppendPadded(text, fields[i], kFieldWidths[i]);
        if (i < 6)
            text += kFieldSeparators[i];
    }
    return KString(text.c_str());
}

bool zelDateTime::fromString(const char* text)
{
    if (!text)
        return false;
    int fields[7];
    for (int i = 0; i < 7; ++i) {
        if (!ScanNumber(text, kFieldWidths[i], fields[i]))
            return false;
        // Nothing follows the milliseconds, so any text after them is ignored.
        if (i == 6)
            break;
        // The blank between date and time matches any run of blanks, even none. The other
        // separators must directly follow their number, though blanks may come after them.
        if (kFieldSeparators[i] == ' ') {
            while (IsBlank(*text))
                ++text;
        } else if (*text++ != kFieldSeparators[i]) {
            return false;
        }
    }
    // Parsing into a separate object leaves this one untouched on failure. Milliseconds are a
    // plain number, not a fraction: ".4" means 4, not 400.
    const zelDateTime parsed(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]);
    if (!parsed.isValid())
        return false;
    *this = parsed;
    return true;
}

zelDateTime zelDateTime::currentDateTimeGMT()
{
    using namespace std::chrono;
    const int64_t milliseconds = duration_cast<std::chrono::milliseconds>(system_clock::now().time_since_epoch()).count();
    int64_t days = milliseconds / 86400000;
    int64_t inDay = milliseconds % 86400000;
    // Division rounds toward zero, so a time before 1970 leaves a negative remainder. One
    // millisecond before the epoch becomes day -1 with 86399999 milliseconds.
    if (inDay < 0) {
        inDay += 86400000;
        --days;
    }
    // Civil date from a day count since 1970-01-01, in 400-year eras.
    days += 719468;
    // The offset moves day 0 to 1 March of year 0, which puts the leap day at the end of each
    // counted year. Subtracting 146096 first makes the division round down for negative days.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days before dividing by 365. For 1970-01-01 the day count is 719468,
    // giving era 4, day of era 135080 and year of era 369.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March = 0, and 153 is the length of five months in a row. Day of year 306
    // gives (1530 + 2) / 153 = 10, which is January.
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    // January and February belong to the counted year that began the March before, hence the added
    // 1: 369 + 1600 + 1 = 1970.
    const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return zelDateTime(day, month, year, static_cast<int>(inDay / 3600000), static_cast<int>(inDay / 60000 % 60),
                       static_cast<int>(inDay / 1000 % 60), static_cast<int>(inDay % 1000));
}

// ---------------------------------------------------------------------------------------
// Creation and destruction of values

namespace {

// Unlike Converts in the conversion code, this admits references, which can be created as a
// one-byte placeholder.
bool IsValueType(EZelType type) { return type > eZelTypeNone && type < kZelTypeCount; }

} // namespace

// The memory must hold zelTypeSizes[type] bytes, suitably aligned. Class types need their
// constructors run, because later assignments rely on a constructed object.
bool zelConstructAt(EZelType type, void* memory)
{
    switch (type) {
    case eZelTypeDouble44:
        new (memory) zelDouble44();
        return true;
    case eZelTypeString:
        new (memory) KString();
        return true;
    case eZelTypeTime:
        new (memory) KTime();
        return true;
    case eZelTypeBlob:
        new (memory) zelBlob();
        return true;
    case eZelTypeDistance:
        new (memory) zelDistance();
        return true;
    case eZelTypeDateTime:
        new (memory) zelDateTime();
        return true;
    default:
        break;
    }
    if (!IsValueType(type))
        return false;
    // Plain numbers and vectors: all bits 0.
    std::memset(memory, 0, zelTypeSizes[type]);
    return true;
}

// Ends the value's life but does not free its memory, which zelDestroy does. Numbers, vectors,
// times and date-times need nothing here.
void zelDestructAt(EZelType type, void* value)
{
    switch (type) {
    case eZelTypeDouble44:
        static_cast<zelDouble44*>(value)->~zelDouble44();
        break;
    case eZelTypeString:
        static_cast<KString*>(value)->~KString();
        break;
    case eZelTypeBlob:
        static_cast<zelBlob*>(value)->~zelBlob();
        break;
    case eZelTypeDistance:
        static_cast<zelDistance*>(value)->~zelDistance();
        break;
    default:
        break;
    }
}

// Null stands both for an invalid type and for failed allocation. Release the result through
// zelDestroy with the same type, so that the right destructor runs and the memory goes back to its
// allocator.
void* zelCreate(EZelType type)
{
    if (!IsValueType(type))
        return nullptr;
    void* memory = ZelSdkMalloc(zelTypeSizes[type]);
    if (memory)
        zelConstructAt(type, memory);
    return memory;
}

bool zelDestroy(EZelType type, void* value)
{
    if (!IsValueType(type))
        return false;
    // A null value of a valid type counts as destroyed, while an invalid type is refused even when
    // the value is null.
    if (!value)
        return true;
    zelDestructAt(type, value);
    ZelSdkFree(value);
    return true;
}

// ---------------------------------------------------------------------------------------
// Number texts

namespace {

// Sign and magnitude are kept apart so that one parser serves every integer width, signed or not.
struct DecimalText
{
    bool mNegative = false;
    uint64_t mMagnitude = 0; // saturated at the largest 64-bit value
};

// Reads blanks, one sign and then digits, stopping at the first other character: "  -42abc" gives
// a negative 42, and text without digits gives 0.
DecimalText ParseDecimal(const char* text)
{
    DecimalText parsed;
    while (IsBlank(*text))
        ++text;
    if (*text == '+' || *text == '-')
        parsed.mNegative = *text++ == '-';
    const uint64_t limit = std::numeric_limits<uint64_t>::max();
    for (; *text >= '0' && *text <= '9'; ++text) {
        const uint64_t digit = static_cast<uint64_t>(*text - '0');
        // Tests before multiplying, so nothing wraps. 18446744073709551615 is still read exactly;
        // a final 6 instead of the 5 saturates, and further digits leave it there.
        parsed.mMagnitude = parsed.mMagnitude > (limit - digit) / 10 ? limit : parsed.mMagnitude * 10 + digit;
    }
    return parsed;
}

// The value clamped to [minimum, maximum] of a signed width.
int64_t ClampedSigned(const DecimalText& parsed, int64_t minimum, int64_t maximum)
{
    if (parsed.mNegative) {
        // Forms the minimum's magnitude without negating the minimum itself, which would overflow:
        // for INT64_MIN it is (2^63 - 1) + 1. Anything from that bound up returns the minimum, so
        // the cast below fits.
        const uint64_t bound = static_cast<uint64_t>(-(minimum + 1)) + 1;
        return parsed.mMagnitude >= bound ? minimum : -static_cast<int64_t>(parsed.mMagnitude);
    }
    return parsed.mMagnitude >= static_cast<uint64_t>(maximum) ? maximum : static_cast<int64_t>(parsed.mMagnitude);
}

// The C unsigned parsers: out of range gives the maximum, "-n" the wrap of n.
uint64_t ClampedUnsigned(const DecimalText& parsed, uint64_t maximum)
{
    // The mask below works only when maximum is all one bits, as for the 32- and 64-bit limits.
    // With the 32-bit one, "-1" gives 4294967295.
    if (parsed.mMagnitude > maximum)
        return maximum;
    return parsed.mNegative ? (0 - parsed.mMagnitude) & maximum : parsed.mMagnitude;
}

int ParseInt(const KString& text)
{
    return static_cast<int>(ClampedSigned(ParseDecimal(text.Buffer()), INT_MIN, INT_MAX));
}

// Whether a number whose digits run from begin to end (an out-of-range result) is too small
// rather than too large: its decimal (or, in hex, binary) magnitude is negative.
bool IsUnderflow(const char* begin, const char* end, char exponentMark)
{
    // Estimates the position of the first nonzero digit and adds the exponent. "1e-400" gives 1 -
    // 400 = -399, an underflow; "0.001e400" gives -2 + 400 = 398, an overflow.
    int64_t magnitude = 0;
    bool seenPoint = false, seenNonZero = false;
    const char* p = begin;
    // Subtracting 32 from the lower-case mark gives the upper-case one, so both "e" and "E" end
    // the digits.
    for (; p < end && *p != exponentMark && *p != exponentMark - 32; ++p) {
        if (*p == '.') {
            seenPoint = true;
        } else if (!seenNonZero && *p == '0') {
            if (seenPoint)
                --magnitude;
        } else {
            seenNonZero = true;
            if (!seenPoint)
                ++magnitude;
        }
    }
    // The exponent is clamped to 32 bits, so adding it to the 64-bit magnitude cannot overflow.
    if (p < end)
        magnitude += ClampedSigned(ParseDecimal(std::string(p + 1, end).c_str()), INT32_MIN, INT32_MAX);
    return magnitude <= 0;
}

double ParseDouble(const char* text)
{
    // from_chars accepts neither leading blanks nor a plus sign, so both are handled here.
    while (IsBlank(*text))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    // from_chars would take a minus of its own, so without this test "+-5" would read as -5
    // instead of 0.
    if (*text == '+' || *text == '-')
        return 0.0;
    const char* end = text + std::strlen(text);
    // from_chars does not know the "0x" prefix; it is skipped here and only selects the hex
    // format, so "0x10" gives 16.
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = hex ? text + 2 : text;
    double value = 0.0;
    const auto result =
        std::from_chars(digits, end, value, hex ? std::chars_format::hex : std::chars_format::general);
    // from_chars leaves the value alone when it is out of range, so the digits decide between 0
    // and HUGE_VAL. Text that is no number gives 0, and trailing characters are ignored: "1.5abc"
    // gives 1.5.
    if (result.ec == std::errc::result_out_of_range)
        value = IsUnderflow(digits, result.ptr, hex ? 'p' : 'e') ? 0.0 : HUGE_VAL;
    else if (result.ec != std::errc())
        value = 0.0;
    return negative ? -value : value;
}

} // namespace

// Like the other overloads, it returns true whatever the text holds, so callers cannot tell an
// unreadable number from a real 0.
bool zelCopyStr(double& dst, const KString& text)
{
    dst = ParseDouble(text.Buffer());
    return true;
}

bool zelCopyStr(bool& dst, const KString& text)
{
    dst = text == "true";
    return true;
}

bool zelCopyStr(int& dst, const KString& text)
{
    dst = ParseInt(text);
    return true;
}

bool zelCopyStr(char& dst, const KString& text)
{
    // The narrow overloads clamp to the int range and then keep the low bits, not the nearest
    // value: "300" as an unsigned char is 44.
    dst = static_cast<char>(ParseInt(text));
    return true;
}

bool zelCopyStr(unsigned char& dst, const KString& text)
{
    dst = static_cast<unsigned char>(ParseInt(text));
    return true;
}

bool zelCopyStr(short& dst, const KString& text)
{
    dst = static_cast<short>(ParseInt(text));
    return true;
}

bool zelCopyStr(unsigned short& dst, const KString& text)
{
    dst = static_cast<unsigned short>(ParseInt(text));
    return true;
}

bool zelCopyStr(unsigned int& dst, const KString& text)
{
    // Uses the unsigned rules, so "5000000000" gives 4294967295, where the int overload would stop
    // at 2147483647.
    dst = static_cast<unsigned int>(ClampedUnsigned(ParseDecimal(text.Buffer()), UINT32_MAX));
    return true;
}

bool zelCopyStr(int64_t& dst, const KString& text)
{
    dst = ClampedSigned(ParseDecimal(text.Buffer()), INT64_MIN, INT64_MAX);
    return true;
}

bool zelCopyStr(uint64_t& dst, const KString& text)
{
    dst = ClampedUnsigned(ParseDecimal(text.Buffer()), UINT64_MAX);
    return true;
}

bool zelCopyStr(zelHalfFloat& dst, const KString& text)
{
    // Narrows twice, to float and then to half.
    dst = zelHalfFloat(static_cast<float>(ParseDouble(text.Buffer())));
    return true;
}

} // namespace zelsdk_2012_0
