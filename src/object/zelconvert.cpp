// The conversion matrix between value types, value equality and value texts.

#include "object/zeltypes.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace zelsdk_2012_0 {

namespace {

// Copies the bytes instead of dereferencing a cast pointer, so the source needs no particular
// alignment. T must be trivially copyable and exactly as wide as the stored value.
template <typename T>
T Load(const void* source)
{
    T value;
    std::memcpy(&value, source, sizeof value);
    return value;
}

// The counterpart of Load. It writes sizeof(T) bytes, so callers cast to the destination's exact
// width first; a wider T would run past the value.
template <typename T>
void Store(void* destination, const T& value)
{
    std::memcpy(destination, &value, sizeof value);
}

// The range test relies on the enumerators from char to uint64 being contiguous. Int and enum lie
// outside that run and are tested by name.
bool IsInteger(EZelType type)
{
    return (type >= eZelTypeChar && type <= eZelTypeUInt64) || type == eZelTypeInt || type == eZelTypeEnum;
}

// Bool counts as a whole number when it is read. As a destination it is not an integer, so
// zelConvert sends it to ToBool instead of ToInteger.
bool IsWholeNumber(EZelType type) { return IsInteger(type) || type == eZelTypeBool; }

bool IsFloating(EZelType type) { return type == eZelTypeFloat || type == eZelTypeDouble; }

bool IsScalar(EZelType type) { return IsWholeNumber(type) || IsFloating(type) || type == eZelTypeHalfFloat; }

bool Is64Bit(EZelType type) { return type == eZelTypeInt64 || type == eZelTypeUInt64; }

// Integer pairs convert toward destinations at least as wide as the source's narrowest one:
// a short never narrows to a byte, a 32- or 64-bit value only goes to 32 or 64 bits.
int NarrowestIntegerRank(EZelType source)
{
    // A source may go to every destination whose IntegerRank is at least this number. A ushort has
    // 2, so it reaches ushort and the 32- and 64-bit types but not short, whose rank is 1.
    switch (source) {
    case eZelTypeShort:
        return 1;
    case eZelTypeUShort:
        return 2;
    case eZelTypeUInt:
    case eZelTypeInt64:
    case eZelTypeUInt64:
        return 3;
    // Char, uchar, bool, int and enum get 0 and so reach every integer destination. An int of 300
    // written to a uchar keeps its low byte, 44.
    default:
        return 0;
    }
}

// Compared only with NarrowestIntegerRank. The numbers are an order, not widths: short and ushort
// are equally wide, yet short converts to ushort and not the other way round.
int IntegerRank(EZelType destination)
{
    switch (destination) {
    case eZelTypeChar:
    case eZelTypeUChar:
        return 0;
    case eZelTypeShort:
        return 1;
    case eZelTypeUShort:
        return 2;
    default:
        return 3;
    }
}

// The source's value, sign- or zero-extended as its type is, as 64 bits.
uint64_t LoadWhole(const void* source, EZelType type)
{
    // Extending by the source's own signedness lets StoreWhole widen by merely taking low bits: a
    // char of -1 becomes 64 one bits and arrives in an int64 as -1. A bool is read as its raw
    // byte, so a stored 2 stays 2.
    switch (type) {
    case eZelTypeChar:
        return static_cast<uint64_t>(static_cast<int64_t>(Load<int8_t>(source)));
    case eZelTypeUChar:
    case eZelTypeBool:
        return Load<uint8_t>(source);
    case eZelTypeShort:
        return static_cast<uint64_t>(static_cast<int64_t>(Load<int16_t>(source)));
    case eZelTypeUShort:
        return Load<uint16_t>(source);
    case eZelTypeUInt:
        return Load<uint32_t>(source);
    case eZelTypeInt64:
    case eZelTypeUInt64:
        return Load<uint64_t>(source);
    default: // int, enum
        return static_cast<uint64_t>(static_cast<int64_t>(Load<int32_t>(source)));
    }
}

// Tells LoadScalar how to read the 64 bits from LoadWhole: with the top bit set they are a large
// uint64 but a negative int64.
bool IsUnsigned(EZelType type)
{
    return type == eZelTypeUChar || type == eZelTypeBool || type == eZelTypeUShort || type == eZelTypeUInt ||
           type == eZelTypeUInt64;
}

// The low bits of value, at the destination's width.
void StoreWhole(void* destination, EZelType type, uint64_t value)
{
    // Signed and unsigned types of one width share a case because their low bits are the same. An
    // int of -1 stored as a ushort becomes 65535.
    switch (type) {
    case eZelTypeChar:
    case eZelTypeUChar:
        Store(destination, static_cast<uint8_t>(value));
        break;
    case eZelTypeShort:
    case eZelTypeUShort:
        Store(destination, static_cast<uint16_t>(value));
        break;
    case eZelTypeInt64:
    case eZelTypeUInt64:
        Store(destination, value);
        break;
    default: // uint, int, enum
        Store(destination, static_cast<uint32_t>(value));
        break;
    }
}

// Truncation toward zero into an integer of [minimum, maximum]; beyond it the nearest end,
// and a NaN gives 0.
template <typename T>
T Truncate(double value)
{
    // The NaN test comes first because NaN fails both range comparisons below and would reach the
    // cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    // The minimum is 0 or a negative power of two, so it is exact as a double. For unsigned types
    // this line turns negative values into 0.
    if (value <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    // The maximum of 64-bit types is not a double; 2^63 and 2^64 are.
    if (value >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    // Here the value lies strictly between the two ends, which keeps the cast defined; it drops
    // the fraction, so -2.9 gives -2.
    return static_cast<T>(value);
}

// Clamping happens at the width of the intermediate type, and StoreWhole then cuts to the
// destination. For a uchar, 300.0 becomes 300 and then 44, and -1.0 becomes 255. For a short, 1e10
// is clamped to 2147483647, whose low 16 bits are -1. Only int, enum and the 64-bit types keep the
// clamped result unchanged.
uint64_t TruncateForInteger(double value, EZelType destination)
{
    switch (destination) {
    case eZelTypeUChar:
    case eZelTypeUShort:
    case eZelTypeUInt:
    case eZelTypeInt64:
        return static_cast<uint64_t>(Truncate<int64_t>(value));
    case eZelTypeUInt64:
        return Truncate<uint64_t>(value);
    default: // char, short, int, enum
        return static_cast<uint64_t>(static_cast<int64_t>(Truncate<int32_t>(value)));
    }
}

// The type of the local variable picks the zelCopyStr overload, and with it the range the text is
// clamped to. Text without leading digits gives 0 and still counts as converted.
void StoreParsed(void* destination, EZelType type, const KString& text)
{
    switch (type) {
    case eZelTypeUInt: {
        unsigned int value;
        zelCopyStr(value, text);
        Store(destination, value);
        break;
    }
    case eZelTypeInt64: {
        int64_t value;
        zelCopyStr(value, text);
        Store(destination, value);
        break;
    }
    case eZelTypeUInt64: {
        uint64_t value;
        zelCopyStr(value, text);
        Store(destination, value);
        break;
    }
    // Parsing clamps to the int range before the cut, so for a uchar "300" gives 44 and
    // "99999999999" becomes 2147483647 and then 255.
    default: { // the int parser, cut to the destination's width
        int value;
        zelCopyStr(value, text);
        StoreWhole(destination, type, static_cast<uint64_t>(static_cast<int64_t>(value)));
        break;
    }
    }
}

// Takes whole numbers, floats, doubles and text. Every refusal comes before the first write, so
// the destination keeps its value when this returns false.
bool ToInteger(void* destination, EZelType dstType, const void* source, EZelType srcType)
{
    if (IsWholeNumber(srcType)) {
        if (IntegerRank(dstType) < NarrowestIntegerRank(srcType))
            return false;
        StoreWhole(destination, dstType, LoadWhole(source, srcType));
        return true;
    }
    if (IsFloating(srcType)) {
        // Widening a float to double is exact, so both source types can share one truncation path.
        const double value = srcType == eZelTypeFloat ? Load<float>(source) : Load<double>(source);
        StoreWhole(destination, dstType, TruncateForInteger(value, dstType));
        return true;
    }
    if (srcType == eZelTypeString) {
        StoreParsed(destination, dstType, *static_cast<const KString*>(source));
        return true;
    }
    return false;
}

// The numeric value of a scalar source (whole numbers, half floats, floats and doubles).
double LoadScalar(const void* source, EZelType type)
{
    // Callers check the type first: anything not listed, and not known to LoadWhole, would be read
    // as a 32-bit int. 64-bit values beyond 2^53 may be rounded on the way to double.
    switch (type) {
    case eZelTypeHalfFloat:
        return zelHalfFloat::HFtoF(Load<uint16_t>(source));
    case eZelTypeFloat:
        return Load<float>(source);
    case eZelTypeDouble:
        return Load<double>(source);
    default: {
        const uint64_t bits = LoadWhole(source, type);
        return IsUnsigned(type) ? static_cast<double>(bits) : static_cast<double>(static_cast<int64_t>(bits));
    }
    }
}

// A distance is taken in inches, through internalValue. Unlike ToFloat, this also accepts 64-bit
// integers. FtoHF returns 16 bits, so the store writes two bytes.
bool ToHalf(void* destination, const void* source, EZelType srcType)
{
    float value;
    if (srcType == eZelTypeDistance)
        value = static_cast<const zelDistance*>(source)->internalValue();
    else if (IsScalar(srcType))
        value = static_cast<float>(LoadScalar(source, srcType));
    else
        return false;
    Store(destination, zelHalfFloat::FtoHF(&value));
    return true;
}

// Numbers are true when they differ from zero, so a NaN is true and -0.0 is false. For text only
// "true" counts; "1" gives false. The result is stored as a byte of 0 or 1.
bool ToBool(void* destination, const void* source, EZelType srcType)
{
    bool value;
    if (IsWholeNumber(srcType))
        value = LoadWhole(source, srcType) != 0;
    else if (IsFloating(srcType))
        value = LoadScalar(source, srcType) != 0.0;
    else if (srcType == eZelTypeString)
        zelCopyStr(value, *static_cast<const KString*>(source));
    else
        return false;
    Store(destination, static_cast<uint8_t>(value ? 1 : 0));
    return true;
}

bool ToFloat(void* destination, const void* source, EZelType srcType)
{
    float value;
    if (srcType == eZelTypeDistance)
        value = static_cast<const zelDistance*>(source)->internalValue();
    else if (IsScalar(srcType) && !Is64Bit(srcType))
        value = static_cast<float>(LoadScalar(source, srcType));
    else
        return false;
    Store(destination, value);
    return true;
}

bool ToDouble(void* destination, const void* source, EZelType srcType)
{
    double value;
    // The most permissive destination: besides scalars it takes the first component of a vector or
    // matrix, parsed text, a time in seconds and a distance in inches. Blobs and date-times end in
    // the default branch and are refused.
    switch (srcType) {
    case eZelTypeDouble2:
    case eZelTypeDouble3:
    case eZelTypeDouble4:
    case eZelTypeDouble44:
        value = Load<double>(source); // x, or row 0 column 0
        break;
    case eZelTypeString:
        zelCopyStr(value, *static_cast<const KString*>(source));
        break;
    case eZelTypeTime:
        value = static_cast<const KTime*>(source)->GetSecondDouble();
        break;
    case eZelTypeDistance:
        value = static_cast<const zelDistance*>(source)->internalValue();
        break;
    default:
        if (!IsScalar(srcType))
            return false;
        value = LoadScalar(source, srcType);
        break;
    }
    Store(destination, value);
    return true;
}

// Double vectors: a scalar fills every component; from a double4 a double3 takes x, y, z,
// and a double3 fills the first three components of a double4, whose w stays.
bool ToVector(void* destination, EZelType dstType, const void* source, EZelType srcType)
{
    double* components = static_cast<double*>(destination);
    // A double4 takes no scalar; it goes on to the vector pairs below, where only a double3 source
    // matches.
    if (IsScalar(srcType) && dstType != eZelTypeDouble4) {
        const double value = LoadScalar(source, srcType);
        const int count = dstType == eZelTypeDouble2 ? 2 : 3;
        for (int i = 0; i < count; ++i)
            Store(components + i, value);
        return true;
    }
    const bool fourToThree = srcType == eZelTypeDouble4 && dstType == eZelTypeDouble3;
    const bool threeToFour = srcType == eZelTypeDouble3 && dstType == eZelTypeDouble4;
    if (!fourToThree && !threeToFour)
        return false;
    // Both allowed pairs share their first three doubles. memmove permits source and destination
    // to overlap, as when a value is converted in place.
    std::memmove(components, source, 3 * sizeof(double));
    return true;
}

// Returns false for an unsupported source or when Assign cannot get memory; in both cases the blob
// keeps its old contents.
bool ToBlob(void* destination, const void* source, EZelType srcType)
{
    zelBlob& blob = *static_cast<zelBlob*>(destination);
    if (srcType == eZelTypeString) {
        const KString& text = *static_cast<const KString*>(source);
        // Takes GetLen() bytes of the text. An empty text gives an empty blob and success, since
        // Assign accepts size 0.
        return blob.Assign(text.Buffer(), static_cast<int>(text.GetLen()));
    }
    // These types go in as their bytes in memory, so the blob follows the machine's byte order.
    // The range test needs double2, double3, double4 and the 4x4 matrix to stay adjacent in the
    // enumeration.
    const bool raw = IsScalar(srcType) || (srcType >= eZelTypeDouble2 && srcType <= eZelTypeDouble44) ||
                     srcType == eZelTypeTime;
    return raw && blob.Assign(source, static_cast<int>(zelTypeSizes[srcType]));
}

// Each cast picks the zelCopyToStr overload for the stored type, so the source must really hold
// that type. Characters come out as numbers: a char of 65 gives "65".
bool ToText(KString& text, const void* source, EZelType srcType)
{
    switch (srcType) {
    case eZelTypeChar:
        return zelCopyToStr(text, *static_cast<const char*>(source));
    case eZelTypeUChar:
        return zelCopyToStr(text, *static_cast<const unsigned char*>(source));
    case eZelTypeShort:
        return zelCopyToStr(text, *static_cast<const short*>(source));
    case eZelTypeUShort:
        return zelCopyToStr(text, *static_cast<const unsigned short*>(source));
    case eZelTypeUInt:
        return zelCopyToStr(text, *static_cast<const unsigned int*>(source));
    case eZelTypeInt64:
        return zelCopyToStr(text, *static_cast<const int64_t*>(source));
    case eZelTypeUInt64:
        return zelCopyToStr(text, *static_cast<const uint64_t*>(source));
    case eZelTypeHalfFloat:
        return zelCopyToStr(text, *static_cast<const zelHalfFloat*>(source));
    case eZelTypeBool:
        // Any nonzero byte reads as "true". StoreParsed's counterpart for bool, zelCopyStr, looks
        // for that same word.
        text = Load<uint8_t>(source) != 0 ? "true" : "false";
        return true;
    case eZelTypeInt:
    case eZelTypeEnum:
        return zelCopyToStr(text, *static_cast<const int*>(source));
    case eZelTypeFloat:
        return zelCopyToStr(text, *static_cast<const float*>(source));
    case eZelTypeDouble:
        return zelCopyToStr(text, *static_cast<const double*>(source));
    case eZelTypeDouble2:
        return zelCopyToStr(text, *static_cast<const zelVectorTemplate2<double>*>(source));
    case eZelTypeDouble3:
        return zelCopyToStr(text, *static_cast<const zelVectorTemplate3<double>*>(source));
    case eZelTypeDouble4:
        return zelCopyToStr(text, *static_cast<const zelVectorTemplate4<double>*>(source));
    case eZelTypeDouble44:
        return zelCopyToStr(text, *static_cast<const zelDouble44*>(source));
    case eZelTypeTime:
        return zelCopyToStr(text, *static_cast<const KTime*>(source));
    case eZelTypeBlob:
        // A fixed placeholder: the blob's bytes are not part of the text and cannot be recovered
        // from it.
        text = "<blob>";
        return true;
    case eZelTypeDistance:
        return zelCopyToStr(text, *static_cast<const zelDistance*>(source));
    case eZelTypeDateTime:
        return zelCopyToStr(text, *static_cast<const zelDateTime*>(source));
    default: // text to text is a copy; none and references never get here
        return false;
    }
}

// Enums are stored as 32-bit ints, so int and enum count as one type and zelConvert copies between
// them directly.
bool IsSameValueType(EZelType left, EZelType right)
{
    const auto asInt = [](EZelType type) { return type == eZelTypeEnum ? eZelTypeInt : type; };
    return asInt(left) == asInt(right);
}

// Uses T's own assignment, so the destination must already hold a constructed T.
template <typename T>
void CopyObject(void* destination, const void* source)
{
    *static_cast<T*>(destination) = *static_cast<const T*>(source);
}

void Copy(void* destination, const void* source, EZelType type)
{
    // Text, blobs, distances and date-times go through their assignment operators. For a blob,
    // copying raw bytes would add a second holder without raising the share count, and the block
    // would be freed too early.
    switch (type) {
    case eZelTypeString:
        CopyObject<KString>(destination, source);
        break;
    case eZelTypeBlob:
        CopyObject<zelBlob>(destination, source);
        break;
    case eZelTypeDistance:
        CopyObject<zelDistance>(destination, source);
        break;
    case eZelTypeDateTime:
        CopyObject<zelDateTime>(destination, source);
        break;
    default:
        // The remaining types, time and the 4x4 matrix included, are copied as bytes. memmove also
        // covers a value copied onto itself.
        std::memmove(destination, source, zelTypeSizes[type]);
        break;
    }
}

// Besides refusing none and references, this keeps the type within zelTypeSizes, which Copy and
// zelIsEqual index without a check of their own.
bool Converts(EZelType type) { return type > eZelTypeNone && type < kZelTypeCount && type != eZelTypeReference; }

} // namespace

// Picks the helper by destination type, and the helper decides which sources it takes. On false,
// dst keeps its former value. Destinations such as text and blobs must already be constructed,
// because they are assigned to.
bool zelConvert(void* dst, EZelType dstType, const void* src, EZelType srcType)
{
    if (!dst || !src || !Converts(srcType) || !Converts(dstType))
        return false;
    // Must come before the helpers: they handle only differing types, and ToText, for one, has no
    // case for a text source.
    if (IsSameValueType(dstType, srcType)) {
        Copy(dst, src, srcType);
        return true;
    }
    if (IsInteger(dstType))
        return ToInteger(dst, dstType, src, srcType);
    switch (dstType) {
    case eZelTypeHalfFloat:
        return ToHalf(dst, src, srcType);
    case eZelTypeBool:
        return ToBool(dst, src, srcType);
    case eZelTypeFloat:
        return ToFloat(dst, src, srcType);
    case eZelTypeDouble:
        return ToDouble(dst, src, srcType);
    case eZelTypeDouble2:
    case eZelTypeDouble3:
    case eZelTypeDouble4:
        return ToVector(dst, dstType, src, srcType);
    case eZelTypeString:
        return ToText(*static_cast<KString*>(dst), src, srcType);
    case eZelTypeBlob:
        return ToBlob(dst, src, srcType);
    case eZelTypeDateTime:
        // Text is the only foreign source for a date-time, and fromString changes dst only if the
        // whole text parses to a valid one.
        return srcType == eZelTypeString && static_cast<zelDateTime*>(dst)->fromString(*static_cast<const KString*>(src));
    default: // 4x4, time and distance take only their own type
        return false;
    }
}

bool zelIsEqual(const void* a, const void* b, EZelType type)
{
    // A null pointer equals nothing, not even another null.
    if (!a || !b)
        return false;
    switch (type) {
    case eZelTypeFloat:
        // Compares by value, so 0.0 equals -0.0 and a NaN differs from itself.
        return Load<float>(a) == Load<float>(b);
    case eZelTypeDouble:
    case eZelTypeDouble2:
    case eZelTypeDouble3:
    case eZelTypeDouble4:
    case eZelTypeDouble44: {
        // The table size gives the number of components: 8 / 8 = 1 for a double, 24 / 8 = 3 for a
        // double3, 128 / 8 = 16 for the matrix. One NaN component makes two values unequal.
        const size_t count = zelTypeSizes[type] / sizeof(double);
        for (size_t i = 0; i < count; ++i) {
            if (Load<double>(static_cast<const double*>(a) + i) != Load<double>(static_cast<const double*>(b) + i))
                return false;
        }
        return true;
    }
    case eZelTypeString:
        return *static_cast<const KString*>(a) == *static_cast<const KString*>(b);
    case eZelTypeBlob:
        return *static_cast<const zelBlob*>(a) == *static_cast<const zelBlob*>(b);
    case eZelTypeDistance:
        return *static_cast<const zelDistance*>(a) == *static_cast<const zelDistance*>(b);
    case eZelTypeDateTime:
        return *static_cast<const zelDateTime*>(a) == *static_cast<const zelDateTime*>(b);
    default:
        break;
    }
    // Whole numbers, half floats and times compare by bits.
    if (!Converts(type))
        return false;
    // Comparing bits makes a half float of 0.0 differ from one of -0.0, and a bool byte of 1 from
    // one of 2.
    return std::memcmp(a, b, zelTypeSizes[type]) == 0;
}

// ---------------------------------------------------------------------------------------
// Value texts

namespace {

template <typename T>
KString Decimal(T value)
{
    // The longest results, the largest uint64 and the smallest int64, take 20 characters, so
    // to_chars always has room.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminator, so the length has to be passed along.
    return KString(buffer, static_cast<size_t>(result.ptr - buffer));
}

// "%f": fixed, six decimals.
void AppendFixed(std::string& text, double value)
{
    // Large enough for the widest fixed form of a double (309 digits and six decimals).
    char buffer[400];
    // to_chars ignores the locale, so the decimal sign is a point everywhere: 1.5 gives
    // "1.500000".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    text.append(buffer, result.ptr);
}

KString Fixed(double value)
{
    std::string text;
    AppendFixed(text, value);
    return KString(text.c_str());
}

// Separates the values with a comma and no blank: 1 and 2.5 give "1.000000,2.500000".
KString Joined(const double* values, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += ',';
        AppendFixed(text, values[i]);
    }
    return KString(text.c_str());
}

} // namespace

bool zelCopyToStr(KString& dst, const char& src)
{
    // The signedness of plain char depends on the platform. Going through signed char makes the
    // byte 0xFF read "-1" everywhere.
    dst = Decimal(static_cast<int>(static_cast<signed char>(src)));
    return true;
}

bool zelCopyToStr(KString& dst, const unsigned char& src)
{
    dst = Decimal(static_cast<unsigned int>(src));
    return true;
}

bool zelCopyToStr(KString& dst, const short& src)
{
    dst = Decimal(static_cast<int>(src));
    return true;
}

bool zelCopyToStr(KString& dst, const unsigned short& src)
{
    dst = Decimal(static_cast<unsigned int>(src));
    return true;
}

bool zelCopyToStr(KString& dst, const unsigned int& src)
{
    dst = Decimal(src);
    return true;
}

bool zelCopyToStr(KString& dst, const int& src)
{
    dst = Decimal(src);
    return true;
}

bool zelCopyToStr(KString& dst, const int64_t& src)
{
    dst = Decimal(src);
    return true;
}

bool zelCopyToStr(KString& dst, const uint64_t& src)
{
    dst = Decimal(src);
    return true;
}

bool zelCopyToStr(KString& dst, const float& src)
{
    dst = Fixed(src);
    return true;
}

bool zelCopyToStr(KString& dst, const double& src)
{
    dst = Fixed(src);
    return true;
}

bool zelCopyToStr(KString& dst, const zelHalfFloat& src)
{
    dst = Fixed(src.value());
    return true;
}

bool zelCopyToStr(KString& dst, const zelVectorTemplate2<double>& src)
{
    dst = Joined(src.Buffer(), 2);
    return true;
}

bool zelCopyToStr(KString& dst, const zelVectorTemplate3<double>& src)
{
    dst = Joined(src.Buffer(), 3);
    return true;
}

bool zelCopyToStr(KString& dst, const zelVectorTemplate4<double>& src)
{
    dst = Joined(src.Buffer(), 4);
    return true;
}

bool zelCopyToStr(KString& dst, const zelDouble44& src)
{
    // All sixteen elements go on one line, in the order Buffer() holds them.
    dst = Joined(src.Buffer(), 16);
    return true;
}

bool zelCopyToStr(KString& dst, const KTime& src)
{
    char buffer[128];
    dst = src.GetTimeString(buffer, 5, KTime::eTimeModeDefault, KTime::eTimeProtocolDefault, 0.0);
    return true;
}

bool zelCopyToStr(KString& dst, const zelDistance& src)
{
    // Written in the distance's own unit, while the numeric conversions use inches: 2.5 feet reads
    // "2.500000" and the unit's name here but becomes 30 as a double.
    dst = Fixed(src.value()) + " " + src.unitName();
    return true;
}

bool zelCopyToStr(KString& dst, const zelDateTime& src)
{
    // A date-time that fails isValid gives an empty text, yet the call still returns true.
    dst = src.toString();
    return true;
}

} // namespace zelsdk_2012_0
