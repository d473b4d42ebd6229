#ifndef ZEL_OBJECT_ZELTYPES_H
#define ZEL_OBJECT_ZELTYPES_H

#include "core/kstring.h"
#include "core/ktime.h"
#include "math/zelvectortemplate.h"
#include "scene/kzelsystemunit.h"

#include <cstddef>
#include <cstdint>

namespace zelsdk_2012_0 {

/// How a property value is stored. Enum values are stored and converted as ints.
enum EZelType
{
    eZelTypeNone = 0,
    eZelTypeChar = 1,
    eZelTypeUChar = 2,
    eZelTypeShort = 3,
    eZelTypeUShort = 4,
    eZelTypeUInt = 5,
    eZelTypeInt64 = 6,
    eZelTypeUInt64 = 7,
    eZelTypeHalfFloat = 8,
    eZelTypeBool = 9,
    eZelTypeInt = 10,
    eZelTypeFloat = 11,
    eZelTypeDouble = 12,
    eZelTypeDouble2 = 13,
    eZelTypeDouble3 = 14,
    eZelTypeDouble4 = 15,
    eZelTypeDouble44 = 16,
    eZelTypeEnum = 17,
    eZelTypeString = 18,
    eZelTypeTime = 19,
    eZelTypeReference = 20,
    eZelTypeBlob = 21,
    eZelTypeDistance = 22,
    eZelTypeDateTime = 23
};

/// The number of value types; every EZelType lies below it.
const int kZelTypeCount = 24;

/// Bytes occupied by one value of each type, indexed by EZelType; 0 means no storage.
extern const size_t zelTypeSizes[kZelTypeCount];

typedef zelVectorTemplate4<zelVectorTemplate4<double>> zelDouble44;

/// An IEEE 754 binary16 number, kept as its bits. Equality compares bits: +0 and -0 differ,
/// and a NaN equals a NaN of the same bits.
class zelHalfFloat
{
public:
    zelHalfFloat() : mValue(0) {}
    zelHalfFloat(float value) : mValue(FtoHF(&value)) {}

    bool operator==(const zelHalfFloat& other) const { return mValue == other.mValue; }
    bool operator!=(const zelHalfFloat& other) const { return mValue != other.mValue; }

    unsigned short internal_value() const { return mValue; }
    float value() const { return HFtoF(mValue); }

    /// Truncates toward zero; 65536 and above give infinity, a NaN gives 0x7FFF with its sign.
    static unsigned short FtoHF(const float* value);
    /// Exact; a NaN comes back with every mantissa bit set.
    static float HFtoF(unsigned short bits);

private:
    unsigned short mValue;
};

/// A byte block shared between copies until one of them is modified. The owner count is a
/// plain integer: copies of one blob must stay on one thread.
class zelBlob
{
public:
    zelBlob() : mRefCount(nullptr), mData(nullptr), mSize(0) {}
    /// Uninitialised bytes; empty for a size of 0 or less, or when memory runs out.
    explicit zelBlob(int size);
    zelBlob(const void* data, int size);
    zelBlob(const zelBlob& other);
    zelBlob& operator=(const zelBlob& other);
    ~zelBlob() { Clear(); }

    /// Drops this owner; the last one frees the bytes.
    void Clear();
    /// A private copy of the bytes (empty for a size of 0 or less). False when memory runs
    /// out: the blob then keeps what it held.
    bool Assign(const void* data, int size);
    /// Writable bytes, made private first when shared; null for an empty blob or when the
    /// private copy cannot be made.
    void* Modify();
    const void* Access() const { return mData; }
    int Size() const { return mSize; }

    bool operator==(const zelBlob& other) const;
    bool operator!=(const zelBlob& other) const { return !(*this == other); }

private:
    int* mRefCount;
    void* mData;
    int mSize;
};

/// A length in a unit; the default is 0 centimetres.
class zelDistance
{
public:
    zelDistance() : mValue(0.0f), mUnit(1.0, 1.0) {}
    zelDistance(float value, const KZelSystemUnit& unit) : mValue(value), mUnit(unit) {}
    /// The unit named by a length-unit name or abbreviation, any case ("cm", "Inches",
    /// "'" for feet); centimetres for any other name.
    zelDistance(float value, const char* unitName);

    float value() const { return mValue; }
    const KZelSystemUnit& unit() const { return mUnit; }
    KString unitName() const { return mUnit.GetScaleFactorAsString(true); }
    /// The length in inches.
    float internalValue() const;
    float valueAs(const KZelSystemUnit& otherUnit) const;

    bool operator==(const zelDistance& other) const { return mValue == other.mValue && mUnit == other.mUnit; }
    bool operator!=(const zelDistance& other) const { return !(*this == other); }

private:
    float mValue;
    KZelSystemUnit mUnit;
};

/// A calendar date and time of day. Setters do not validate; the text form needs a valid
/// value (month 1-12, day 1-31, hour 0-23, minute and second 0-59, millisecond 0-999; the
/// year and the month's length are never checked).
class zelDateTime
{
public:
    zelDateTime() { Clear(); }
    zelDateTime(int day, int month, int year, int hour, int minute, int second, int millisecond);

    void Clear();
    void setDate(int day, int month, int year);
    void setTime(int hour, int minute, int second, int millisecond);
    bool isValid() const;

    int millisecond() const { return mMillisecond; }
    int year() const { return mYear; }
    int month() const { return mMonth; }
    int day() const { return mDay; }
    int hour() const { return mHour; }
    int minute() const { return mMinute; }
    int second() const { return mSecond; }

    /// "DD/MM/YYYY hh:mm:ss.mmm", or "" for an invalid value.
    KString toString() const;
    /// Reads the form toString writes; false, with the value unchanged, for a null text, a
    /// text with fewer than seven numbers, or an invalid result.
    bool fromString(const char* text);

    /// Now, in UTC.
    static zelDateTime currentDateTimeGMT();

    bool operator==(const zelDateTime& other) const;
    bool operator!=(const zelDateTime& other) const { return !(*this == other); }

private:
    int16_t mMillisecond;
    int16_t mYear;
    int8_t mMonth;
    int8_t mDay;
    int8_t mHour;
    int8_t mMinute;
    int8_t mSecond;
};

/// A new default value of the type from ZelSdkMalloc; null for eZelTypeNone, a type outside
/// the 24, or when memory runs out.
void* zelCreate(EZelType type);
/// Destroys and frees a value made by zelCreate. True for a null value; false for
/// eZelTypeNone or a type outside the 24.
bool zelDestroy(EZelType type, void* value);
/// The same in memory of the caller, zelTypeSizes[type] bytes aligned for any scalar: a
/// default value made in place (false for a type without storage), and one destroyed in
/// place, its memory left to the caller.
bool zelConstructAt(EZelType type, void* memory);
void zelDestructAt(EZelType type, void* value);

/// Converts the value at src, of srcType, into the value at dst, of dstType. False, with
/// dst untouched, for a pair that does not convert (references and eZelTypeNone never do)
/// and for a text that is not a date when a date-time is asked.
bool zelConvert(void* dst, EZelType dstType, const void* src, EZelType srcType);
/// Equality of two values of one type; floating values compare by value (a NaN equals
/// nothing), half floats by bits; references and unknown types are never equal.
bool zelIsEqual(const void* a, const void* b, EZelType type);

// Number texts, independent of the process locale. Integers: a leading blank run and sign,
// then decimal digits up to the first other character; no number gives 0, and values beyond
// the parsed width are clamped before narrowing. Doubles: the C form with exponent, "inf" and
// "nan". Bool: exactly "true". Every form answers true.
bool zelCopyStr(double& dst, const KString& text);
bool zelCopyStr(bool& dst, const KString& text);
bool zelCopyStr(int& dst, const KString& text);
bool zelCopyStr(char& dst, const KString& text);
bool zelCopyStr(unsigned char& dst, const KString& text);
bool zelCopyStr(short& dst, const KString& text);
bool zelCopyStr(unsigned short& dst, const KString& text);
/// "-n" gives the unsigned wrap of n, as the C parser does.
bool zelCopyStr(unsigned int& dst, const KString& text);
bool zelCopyStr(int64_t& dst, const KString& text);
bool zelCopyStr(uint64_t& dst, const KString& text);
bool zelCopyStr(zelHalfFloat& dst, const KString& text);

// Value texts: integers in decimal with their own signedness, floating values fixed with six
// decimals, vectors and matrices as their values joined by ",", a distance as its value, a
// blank and its unit's abbreviation. Every form answers true.
/// A char is a signed 8-bit value.
bool zelCopyToStr(KString& dst, const char& src);
bool zelCopyToStr(KString& dst, const unsigned char& src);
bool zelCopyToStr(KString& dst, const short& src);
bool zelCopyToStr(KString& dst, const unsigned short& src);
bool zelCopyToStr(KString& dst, const unsigned int& src);
bool zelCopyToStr(KString& dst, const int& src);
bool zelCopyToStr(KString& dst, const int64_t& src);
bool zelCopyToStr(KString& dst, const uint64_t& src);
bool zelCopyToStr(KString& dst, const float& src);
bool zelCopyToStr(KString& dst, const double& src);
bool zelCopyToStr(KString& dst, const zelHalfFloat& src);
bool zelCopyToStr(KString& dst, const zelVectorTemplate2<double>& src);
bool zelCopyToStr(KString& dst, const zelVectorTemplate3<double>& src);
bool zelCopyToStr(KString& dst, const zelVectorTemplate4<double>& src);
/// All sixteen values, row after row.
bool zelCopyToStr(KString& dst, const zelDouble44& src);
/// The time text of the global time mode and protocol.
bool zelCopyToStr(KString& dst, const KTime& src);
bool zelCopyToStr(KString& dst, const zelDistance& src);
bool zelCopyToStr(KString& dst, const zelDateTime& src);

} // namespace zelsdk_2012_0

#endif
