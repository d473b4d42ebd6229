/*
 * Holds the values of a record's fields and converts them to C++ types when they are asked for. An
 * instance is binary once SetBufferValues has given it a data block, and the getters then find
 * values through offsets into that block; before that it is text, with strings gathered by
 * AddValue and array blocks noted by MarkTextBlock. Binary arrays pass a header check before being
 * decoded or used in place, and text arrays try a quick scanner before a full parse of their
 * block. Converted strings and arrays share one scratch block per instance, so a new conversion
 * ends the life of the previous result. Fields own their instances, which may lie in an arena;
 * such fields must be destroyed before the arena is reset.
 */
#include "fileio/kzelfield.h"

#include "core/kdecimaltext.h"
#include "core/kzelbase64encoder.h"
#include "core/kzelmemoryallocator.h"
#include "fileio/kzelfieldlist.h"
#include "fileio/kzelfieldzlib.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zelsdk_2012_0 {

namespace {

// A deflate stream inflates to at most about 1,032 times its size: a count claiming more is
// refused before anything is allocated.
constexpr uint64_t kMaxInflation = 1032;
// The inflater and the array counts work with int, so a larger array is refused.
constexpr uint64_t kMaxArrayBytes = INT_MAX;

// What GetValueC returns when there is no string, so its callers need no null test.
const char kEmptyText[] = "";

// Number text as the C library reads it in the "C" locale, whatever the process locale:
// leading blanks and a sign, then decimal digits up to the first other character.

bool IsBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

struct Magnitude
{
    // The absolute value; the sign is kept apart so that one digit loop serves signed and unsigned
    // types.
    uint64_t value = 0;
    bool negative = false;
    bool overflow = false; // the digits passed the limit; value is the limit
};

// Reads up to end, or up to the first other character when end is null.
Magnitude ReadMagnitude(const char* text, uint64_t limit, const char* end = nullptr)
{
    Magnitude m;
    while ((!end || text < end) && IsBlank(static_cast<unsigned char>(*text)))
        ++text;
    if ((!end || text < end) && (*text == '+' || *text == '-'))
        m.negative = *text++ == '-';
    // Nine digits stay below every limit.
    for (int i = 0; i < 9 && (!end || text < end) && *text >= '0' && *text <= '9'; ++i, ++text)
        m.value = m.value * 10 + static_cast<uint64_t>(*text - '0');
    for (; (!end || text < end) && *text >= '0' && *text <= '9'; ++text) {
        const uint64_t digit = static_cast<uint64_t>(*text - '0');
        // Equivalent to asking whether value * 10 + digit passes the limit, without computing a
        // product that could wrap. With limit 4294967295 and value 429496729, a digit 5 passes
        // because (limit - 5) / 10 is 429496729, while a digit 6 gives 429496728 and counts as
        // overflow.
        if (m.overflow || m.value > (limit - digit) / 10) {
            m.overflow = true;
            m.value = limit;
            continue;
        }
        m.value = m.value * 10 + digit;
    }
    return m;
}

// strtoul with a 32-bit unsigned long: a minus sign negates, a value out of range saturates.
uint32_t U32From(const Magnitude& m)
{
    // Overflow wins over the sign: "-4294967296" gives 4294967295, just as the positive number
    // does, while "-1" negates to 4294967295.
    if (m.overflow)
        return UINT32_MAX;
    return m.negative ? static_cast<uint32_t>(0u - static_cast<uint32_t>(m.value)) : static_cast<uint32_t>(m.value);
}
uint32_t TextToU32(const char* text, const char* end = nullptr) { return U32From(ReadMagnitude(text, UINT32_MAX, end)); }

// strtol with a 32-bit long, saturating; also the plain atoi.
int32_t I32From(const Magnitude& m)
{
    // A magnitude of 2147483648 is exactly INT32_MIN and larger ones saturate there too, so one
    // test serves both and the negation sees a value that fits.
    if (m.negative)
        return m.value > static_cast<uint64_t>(INT32_MAX) ? INT32_MIN : -static_cast<int32_t>(m.value);
    return m.value > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(m.value);
}
// One above INT32_MAX, so that the magnitude of INT32_MIN can be held. An overflowed number ends
// at this limit, which I32From turns into INT32_MIN or INT32_MAX without looking at the overflow
// flag.
constexpr uint64_t kI32Limit = static_cast<uint64_t>(INT32_MAX) + 1;
int32_t TextToI32(const char* text, const char* end = nullptr) { return I32From(ReadMagnitude(text, kI32Limit, end)); }

int64_t I64From(const Magnitude& m)
{
    if (m.negative)
        return m.value > static_cast<uint64_t>(INT64_MAX) ? INT64_MIN : -static_cast<int64_t>(m.value);
    return m.value > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(m.value);
}
// The same reasoning as for 32 bits: "-9223372036854775808" is read exactly, and its positive twin
// becomes INT64_MAX.
constexpr uint64_t kI64Limit = static_cast<uint64_t>(INT64_MAX) + 1;
int64_t TextToI64(const char* text, const char* end = nullptr) { return I64From(ReadMagnitude(text, kI64Limit, end)); }

uint64_t U64From(const Magnitude& m)
{
    if (m.overflow)
        return UINT64_MAX;
    // Unsigned subtraction wraps modulo 2^64, so "-1" gives the largest value.
    return m.negative ? 0u - m.value : m.value;
}
uint64_t TextToU64(const char* text, const char* end = nullptr) { return U64From(ReadMagnitude(text, UINT64_MAX, end)); }

// The decimal order of a number whose digits are out of range: above 0 it overflowed.
int64_t DecimalOrder(const char* text, const char* end)
{
    // The order is the power of ten when the number is written as 0.d times 10^order: "123.4"
    // gives 3 and "0.00123" gives -2. Zeros before the first other digit lower it after the point
    // and are ignored before it.
    int64_t order = 0;
    bool leading = true;
    bool fraction = false;
    for (; text < end && ((*text >= '0' && *text <= '9') || *text == '.'); ++text) {
        if (*text == '.') {
            fraction = true;
        } else if (leading && *text == '0') {
            if (fraction)
                --order;
        } else {
            leading = false;
            if (!fraction)
                ++order;
        }
    }
    if (text < end && (*text == 'e' || *text == 'E')) {
        // The exponent saturates at INT32_MAX, so adding it to the 64-bit order cannot overflow.
        // "1e400" ends at 401 and "1e-400" at -399.
        const Magnitude exponent = ReadMagnitude(text + 1, static_cast<uint64_t>(INT32_MAX), end);
        order += exponent.negative ? -static_cast<int64_t>(exponent.value) : static_cast<int64_t>(exponent.value);
    }
    return order;
}

#if defined(__GNUC__)
// For the compilers that know the attribute; elsewhere the macro is empty and the plain inline
// keyword remains.
#define ZEL_ALWAYS_INLINE __attribute__((always_inline))
#else
#define ZEL_ALWAYS_INLINE
#endif

// atof over the text up to end: 0 when no number begins it; an out-of-range magnitude gives an
// infinity or 0.
double TextToDouble(const char* text, const char* end)
{
    while (text < end && IsBlank(static_cast<unsigned char>(*text)))
        ++text;
    bool negative = false;
    // The sign is taken here because std::from_chars accepts no leading plus. It does accept a
    // minus, so without the next test "+-5" would be read as a number.
    if (text < end && (*text == '+' || *text == '-'))
        negative = *text++ == '-';
    if (text < end && (*text == '+' || *text == '-'))
        return 0.0; // a second sign
    double value = 0.0;
    if (!FastDecimal(text, end, value)) {
        const auto result = std::from_chars(text, end, value, std::chars_format::general);
        // from_chars reports numbers that are too large and too small with the same error and
        // leaves value unset, so the digits decide: order 401 becomes infinity, order -399 becomes
        // 0.
        if (result.ec == std::errc::result_out_of_range)
            value = DecimalOrder(text, end) > 0 ? HUGE_VAL : 0.0;
        else if (result.ec != std::errc())
            value = 0.0;
    }
    // Applied last, so it also reaches infinities and zero: "-0" gives a negative zero.
    return negative ? -value : value;
}

double TextToDouble(const char* text) { return TextToDouble(text, text + std::strlen(text)); }

// The smallest magnitudes are flushed to zero: below 2^-125 for floats, 2^-1021 for doubles.
// A binary exponent below m is a magnitude below 2^m.
double Flushed(double value, double smallest)
{
    // Zero keeps its sign here, and infinities and NaN pass unchanged.
    if (value == 0.0 || !std::isfinite(value))
        return value;
    // The bound itself survives, since the comparison is strict.
    return std::fabs(value) < smallest ? 0.0 : value;
}

float Narrowed(double value)
{
    // Converting a double beyond the float range is undefined in C++, so such values are mapped to
    // an infinity by hand: 3.5e38 becomes infinity. NaN fails both comparisons and goes through
    // the cast.
    constexpr double kMax = std::numeric_limits<float>::max();
    if (value > kMax)
        return std::numeric_limits<float>::infinity();
    if (value < -kMax)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

float FlushedFloat(double value)
{
    // Narrowing comes first, so the test sees the float that would be returned. A negative zero
    // compares equal to 0.0 and comes out as plain zero, unlike in FlushedDouble.
    const float narrowed = Narrowed(value);
    return Flushed(narrowed, 0x1p-125) == 0.0 ? 0.0f : narrowed;
}

double FlushedDouble(double value) { return Flushed(value, 0x1p-1021); }

// Builds the value by shifts, so neither the alignment of the bytes nor the machine's own byte
// order matters. The bytes 1, 2, 0, 0 give 513, or 16908288 with swap.
uint64_t ReadLittleEndian(const unsigned char* bytes, int width, bool swap)
{
    uint64_t bits = 0;
    for (int i = 0; i < width; ++i) {
        const int shift = swap ? 8 * (width - 1 - i) : 8 * i;
        bits |= static_cast<uint64_t>(bytes[i]) << shift;
    }
    return bits;
}

uint32_t ReadU32(const unsigned char* bytes, bool swap) { return static_cast<uint32_t>(ReadLittleEndian(bytes, 4, swap)); }

void ReverseElements(unsigned char* bytes, uint64_t count, size_t size)
{
    // One-byte elements have no byte order to reverse.
    if (size < 2)
        return;
    for (uint64_t i = 0; i < count; ++i, bytes += size)
        for (size_t a = 0, b = size - 1; a < b; ++a, --b)
            std::swap(bytes[a], bytes[b]);
}

// An element of an ASCII array from its text (up to end, or up to its zero byte). Integers are
// read as the C function for their type reads them: with its limit, then narrowed.
template <class T>
struct IntegerRead;
template <>
struct IntegerRead<bool>
{
    // The number is judged at 32 bits before it becomes a bool, so "256" is true although its low
    // byte is 0.
    static constexpr uint64_t kLimit = UINT32_MAX;
    static bool From(const Magnitude& m) { return U32From(m) != 0; }
};
template <>
struct IntegerRead<unsigned char>
{
    static constexpr uint64_t kLimit = kI32Limit;
    // Saturates at 32 bits and then keeps the low byte: "300" gives 44 and "-1" gives 255.
    static unsigned char From(const Magnitude& m) { return static_cast<unsigned char>(I32From(m)); }
};
template <>
struct IntegerRead<signed char>
{
    static constexpr uint64_t kLimit = kI32Limit;
    static signed char From(const Magnitude& m) { return static_cast<signed char>(I32From(m)); }
};
template <>
struct IntegerRead<short>
{
    static constexpr uint64_t kLimit = kI32Limit;
    // The same two steps with the low 16 bits: "40000" gives -25536.
    static short From(const Magnitude& m) { return static_cast<short>(I32From(m)); }
};
template <>
struct IntegerRead<unsigned short>
{
    static constexpr uint64_t kLimit = UINT32_MAX;
    static unsigned short From(const Magnitude& m) { return static_cast<unsigned short>(U32From(m)); }
};
template <>
struct IntegerRead<int>
{
    // Read through the unsigned route, as GetValueI does: "3000000000" wraps to -1294967296
    // instead of stopping at INT32_MAX, and "-5" is negated modulo 2^32 and comes back as -5.
    static constexpr uint64_t kLimit = UINT32_MAX;
    static int From(const Magnitude& m) { return static_cast<int>(U32From(m)); }
};
template <>
struct IntegerRead<unsigned int>
{
    static constexpr uint64_t kLimit = UINT32_MAX;
    static unsigned int From(const Magnitude& m) { return U32From(m); }
};
template <>
struct IntegerRead<int64_t>
{
    static constexpr uint64_t kLimit = kI64Limit;
    static int64_t From(const Magnitude& m) { return I64From(m); }
};
template <>
struct IntegerRead<uint64_t>
{
    static constexpr uint64_t kLimit = UINT64_MAX;
    static uint64_t From(const Magnitude& m) { return U64From(m); }
};

// The template serves the integer types. The float and double overloads below are preferred for
// theirs, so IntegerRead needs no floating-point form. A null end means the text runs to its zero
// byte.
template <class T>
void Convert(const char* text, const char* end, T& out)
{
    out = IntegerRead<T>::From(ReadMagnitude(text, IntegerRead<T>::kLimit, end));
}
void Convert(const char* text, const char* end, float& out)
{
    out = FlushedFloat(end ? TextToDouble(text, end) : TextToDouble(text));
}
void Convert(const char* text, const char* end, double& out)
{
    out = FlushedDouble(end ? TextToDouble(text, end) : TextToDouble(text));
}

// The elements of an array block written the way the engine writes it: blanks and line ends,
// "a:", the element texts separated by commas, blanks and line ends, and the closing brace with
// nothing but blanks before it on its line. Read in full, such a block gives exactly these
// texts. Anything else (quotes, escapes, comments, nested blocks, more names, a text before
// the brace, another count) answers false: the block is then read in full.
constexpr size_t kQuickTokenLimit = 64;

// Characters that make QuickTextArray give up when they occur inside an element. The closing brace
// is missing here because it ends an element and is handled by the scanner itself.
bool QuickSpecial(unsigned char c)
{
    return c == 0 || c >= 128 || c == '"' || c == '{' || c == ';' || c == ':' || c == '@' || c == '&';
}

// A number read as an element of this type; decimals are never taken as integers, nor the
// other way round.
template <class T>
void Take(double, T&)
{
}
void Take(double value, float& out) { out = FlushedFloat(value); }
void Take(double value, double& out) { out = FlushedDouble(value); }
// Instantiated for integer elements alone: its callers reach it in the integer branch of an if
// constexpr, and IntegerRead has no floating-point specialisation.
template <class T>
void Take(const Magnitude& m, T& out)
{
    out = IntegerRead<T>::From(m);
}

// The sign set without a branch: signs of vertex coordinates follow no pattern a branch could
// learn.
inline double WithSign(double value, bool negative)
{
    // Bit 63 is the sign of a double. The callers pass a value read without its sign, so flipping
    // the bit makes it negative, and 0.0 becomes -0.0.
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    bits ^= static_cast<uint64_t>(negative) << 63;
    std::memcpy(&value, &bits, sizeof bits);
    return value;
}

// A short decimal read by PackedDecimal is zero or at least 1e-8 and below 1e17: a double has
// nothing to flush, and no test on the quotient holds the next element back. A float still
// reads a negative zero as zero.
template <class T>
void TakePacked(double value, T& out)
{
    Take(value, out);
}
inline void TakePacked(double value, double& out) { out = value; }

// A table built at compile time with one entry for each value of a byte. It judges characters, not
// syntax: "1.5e-3" passes whole, but so would "--"; the conversion that follows decides what the
// text is worth.
struct NumberCharacters
{
    constexpr NumberCharacters() : is()
    {
        for (int c = '0'; c <= '9'; ++c)
            is[c] = true;
        is[static_cast<unsigned char>('.')] = is[static_cast<unsigned char>('e')] = true;
        is[static_cast<unsigned char>('E')] = is[static_cast<unsigned char>('+')] = true;
        is[static_cast<unsigned char>('-')] = true;
    }
    constexpr bool operator[](unsigned char c) const { return is[c]; }
    bool is[256];
};
constexpr NumberCharacters kNumberCharacters;

// Bit i set when p[i] ends an element of an array line (a comma or a line end), for i < 64.
ZEL_ALWAYS_INLINE inline uint64_t SeparatorMask(const char* p)
{
    uint64_t mask = 0;
#if defined(__SSE2__)
    // Needs 64 readable bytes at p, in any alignment. The text "1,2" with a line end after it sets
    // bits 1 and 3.
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i newline = _mm_set1_epi8('\n');
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const unsigned bits =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, newline))));
        // Each comparison yields 16 bits, which the shift places at the block's position in the
        // 64-bit mask.
        mask |= static_cast<uint64_t>(bits) << (16 * k);
    }
#else
    for (unsigned i = 0; i < 64; ++i)
        mask |= static_cast<uint64_t>(p[i] == ',' || p[i] == '\n') << i;
#endif
    return mask;
}

// Array lines as the engine writes them, 64 bytes at a time: the separators are found first,
// so that no element waits for the end of the one before it to be found. Takes every element
// that is a short number ending right at its separator, as the element loop would; stops
// before the first other one and answers where that loop goes on.
template <class T>
const char* PackedRun(const char* p, const char* end, int32_t count, T* out, int32_t& taken, bool& textOnLine)
{
    constexpr ptrdiff_t kWindow = 64;
    // An element may begin at the window's last byte, and the packed readers need kPackedReach
    // bytes from where its digits start. Both must lie before end; the shorter tail is left to the
    // element loop.
    while (end - p >= kWindow + kPackedReach) {
        uint64_t separators = SeparatorMask(p);
        const char* start = p;
        // Visits the separators from left to right: the count of trailing zeros gives the lowest
        // set bit, and the AND clears it.
        for (; separators; separators &= separators - 1) {
            const char* const at = p + __builtin_ctzll(separators);
            // A separator right where an element would begin, such as a line end after a comma,
            // closes no element.
            if (at != start) {
                // More elements than the header announced: the caller's loop meets this one and
                // refuses the block.
                if (taken >= count)
                    return start;
                const bool negative = *start == '-';
                const char* const digits = start + negative;
                if constexpr (std::is_floating_point<T>::value) {
                    double value;
                    // A result other than the separator's place means the packed reader did not
                    // take exactly this element. Nothing has been stored for it, so the element
                    // loop can start again at its first character.
                    if (PackedDecimal(digits, value) != at)
                        return start;
                    TakePacked(WithSign(value, negative), out[taken++]);
                } else {
                    Magnitude m;
                    m.negative = negative;
                    if (PackedInteger(digits, m.value) != at)
                        return start;
                    Take(m, out[taken++]);
                }
                textOnLine = true;
            }
            // A line end clears the flag after an element on that line has set it; the closing
            // brace depends on this state.
            if (*at == '\n')
                textOnLine = false;
            start = at + 1;
        }
        // No separator in 64 bytes means no progress, so going round again would loop forever.
        if (start == p)
            return p;
        // The next window begins after the last separator, so an element cut by the window's edge
        // is scanned again whole. With "1.25," repeated, a window yields 12 elements and the next
        // one starts 60 bytes on.
        p = start;
    }
    return p;
}

template <class T>
bool QuickTextArray(const char* text, const char* end, int32_t count, T* out)
{
    // Scans once from left to right and returns true at a proper closing brace alone. On false,
    // out may hold some elements, so the caller discards it.
    const char* p = text;
    while (p < end && IsBlank(static_cast<unsigned char>(*p)))
        ++p;
    if (end - p < 2 || p[0] != 'a' || p[1] != ':')
        return false;
    p += 2;
    // The name itself is text on this line, so a brace that follows it before a line end is
    // refused.
    bool textOnLine = true;
    int32_t taken = 0;
    // The number of taken elements from which PackedRun is tried again. An attempt without
    // progress moves it 16 ahead, so blocks of unusual texts do not pay for a window search at
    // each element.
    int32_t packedFrom = 0;
    while (p < end) {
        if (taken >= packedFrom && taken < count) {
            const char* const after = PackedRun(p, end, count, out, taken, textOnLine);
            // Lines of other texts: the element loop reads a while before the next try.
            if (after == p)
                packedFrom = taken + 16;
            p = after;
        }
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\n' || c == '\r') {
            textOnLine = false;
            ++p;
            continue;
        }
        if (c == ',' || IsBlank(c)) {
            ++p;
            continue;
        }
        // Ends the block: the brace must stand alone on its line so far, and the elements must
        // match the header's count exactly.
        if (c == '}')
            return !textOnLine && taken == count;
        const char* start = p;
        // Most elements are short numbers that end at a separator: read at once.
        if (taken < count) {
            const bool negative = c == '-';
            // The sign is stepped over here, a plus included, and the digit readers below see an
            // unsigned number.
            const char* const digits = p + (negative || c == '+');
            const char* stop = nullptr;
            // Near the end of the text the packed readers could look past it, so the readers that
            // are given end take over.
            const bool packed = end - digits >= kPackedReach;
            if constexpr (std::is_floating_point<T>::value) {
                double value = 0.0;
                stop = packed ? PackedDecimal(digits, value) : nullptr;
                if (stop) {
                    TakePacked(WithSign(value, negative), out[taken]);
                } else {
                    stop = FastDecimal(digits, end, value);
                    if (stop)
                        Take(negative ? -value : value, out[taken]);
                }
            } else {
                // Nine digits stay below every limit.
                Magnitude m;
                m.negative = negative;
                stop = packed ? PackedInteger(digits, m.value) : nullptr;
                if (!stop) {
                    // Cleared before the digits are gathered again, since the packed reader was
                    // handed this same variable.
                    m.value = 0;
                    const char* at = digits;
                    // Subtracting '0' in an unsigned byte wraps characters below '0' to large
                    // numbers, so one comparison tests both ends of the digit range.
                    for (; at < end && at - digits < 9 && static_cast<unsigned char>(*at - '0') < 10; ++at)
                        m.value = m.value * 10 + static_cast<unsigned char>(*at - '0');
                    // A tenth digit leaves stop null, and the element goes to Convert, which
                    // applies the limit of its type.
                    if (at < end && static_cast<unsigned char>(*at - '0') >= 10)
                        stop = at;
                }
                if (stop)
                    Take(m, out[taken]);
            }
            // The value already lies in out[taken] but does not count until this test passes;
            // otherwise a later conversion writes over it. The number has to end at a separator,
            // so "12abc" is not accepted here as 12.
            if (stop && stop < end && (*stop == ',' || *stop == '}' || IsBlank(static_cast<unsigned char>(*stop))) &&
                static_cast<size_t>(stop - start) <= kQuickTokenLimit) {
                ++taken;
                textOnLine = true;
                // A comma is used up, while a brace, blank or line end stays for the main loop,
                // which needs to see it for the line state.
                p = *stop == ',' ? stop + 1 : stop;
                continue;
            }
        }
        // Most elements hold only the characters of a number: their end is found at once.
        while (p < end && kNumberCharacters[static_cast<unsigned char>(*p)])
            ++p;
        if (p < end && (*p == ',' || *p == '}' || IsBlank(static_cast<unsigned char>(*p))) &&
            static_cast<size_t>(p - start) <= kQuickTokenLimit && taken < count) {
            // Handles what the short readers left over, such as numbers with many digits; the
            // range and rounding rules of the scalar getters apply.
            Convert(start, p, out[taken++]);
            textOnLine = true;
            continue;
        }
        // Reached by elements with other characters, by overlong ones and by those in excess. The
        // scan finds the end, gives up at a special character, and the checks below refuse the
        // last two kinds.
        while (p < end) {
            const unsigned char t = static_cast<unsigned char>(*p);
            if (t == ',' || t == '}' || IsBlank(t))
                break;
            if (QuickSpecial(t))
                return false;
            ++p;
        }
        // Measured from the element's first character, so the part already passed by the faster
        // scan counts too.
        const size_t length = static_cast<size_t>(p - start);
        if (length > kQuickTokenLimit || taken >= count)
            return false;
        // The element is read where it lies: the character that ended it is no part of a number.
        if (p >= end)
            return false;
        Convert(start, p, out[taken++]);
        textOnLine = true;
    }
    return false;
}

// The size of a binary value from its type code, code included; 0 for a code outside the
// format or a value whose length does not lie inside the bytes.
uint64_t BinaryValueSize(const unsigned char* value, uint64_t available, bool swap)
{
    // The caller must have at least one byte here. For the fixed sizes it also checks that the
    // value fits; lengths are added in 64 bits, so a huge stored length cannot wrap into a small
    // size.
    switch (value[0]) {
    case 'C':
    case 'Z':
        return 2;
    case 'Y':
        return 3;
    case 'I':
    case 'F':
        return 5;
    case 'L':
    case 'D':
        return 9;
    case 'S':
    case 'R':
        // Code, 32-bit length, then the bytes: a string of five characters takes 10. The
        // availability test comes first because the length itself may be cut off.
        return available < 5 ? 0 : 5 + static_cast<uint64_t>(ReadU32(value + 1, swap));
    case 'b':
    case 'c':
    case 'd':
    case 'f':
    case 'h':
    case 'i':
    case 'l':
        // The code and a 12-byte header, whose last number, at offset 9, is the payload length.
        // Six plain doubles take 61 bytes.
        return available < 13 ? 0 : 13 + static_cast<uint64_t>(ReadU32(value + 9, swap));
    default:
        return 0;
    }
}

} // namespace

// Makes room for needed bytes by doubling: from 64, a need of 200 leads to 256. On failure block
// and capacity keep their old values, so the caller still holds its data.
bool KZelGrowBlock(char*& block, uint64_t& capacity, uint64_t needed, uint64_t initial)
{
    // A null block is allocated even when the capacity seems sufficient; AddValue passes null with
    // the inline capacity when it leaves its inline storage.
    if (needed <= capacity && block)
        return true;
    uint64_t grown = capacity ? capacity : (initial ? initial : 1);
    while (grown < needed)
        grown *= 2;
    if (grown > SIZE_MAX)
        return false;
    char* moved = static_cast<char*>(ZelSdkRealloc(block, static_cast<size_t>(grown)));
    if (!moved)
        return false;
    block = moved;
    capacity = grown;
    return true;
}

// Instances.

KZelFieldInstance::KZelFieldInstance()
    : mCurrentValue(0), mOffsets(mInlineOffsets), mOffsetCapacity(kInlineOffsets), mTextCount(0), mTexts(mInlineTexts),
      mTextsLength(0), mTextsCapacity(kInlineTexts), mData(nullptr), mValueCount(0), mOwnsData(false), mValueBytes(0),
      mExtensionPosition(0), mScratch(nullptr)
{
}

KZelFieldInstance::~KZelFieldInstance()
{
    // The inline arrays are part of the object, so a pointer still leading to them must not be
    // freed. The data block is freed only when SetBufferValues was told that the instance owns it.
    if (mTexts != mInlineTexts)
        ZelSdkFree(mTexts);
    if (mOffsets != mInlineOffsets)
        ZelSdkFree(mOffsets);
    if (mOwnsData)
        ZelSdkFree(mData);
    ZelSdkFree(mScratch);
}

// Room for count offsets, the ones held kept.
bool KZelFieldInstance::ReserveOffsets(uint32_t count)
{
    if (count <= mOffsetCapacity)
        return true;
    uint64_t capacity = static_cast<uint64_t>(mOffsetCapacity) * 2;
    while (capacity < count)
        capacity *= 2;
    // The capacity is kept in 32 bits, so doubling stops at the largest number that fits.
    capacity = std::min<uint64_t>(capacity, UINT32_MAX);
    if (capacity > SIZE_MAX / sizeof(uint32_t))
        return false;
    // Inline storage cannot be reallocated: the first growth allocates a fresh block and copies
    // the inline offsets below, and later growths let the allocator move them.
    void* block = mOffsets == mInlineOffsets ? ZelSdkMalloc(static_cast<size_t>(capacity) * sizeof(uint32_t))
                                             : ZelSdkRealloc(mOffsets, static_cast<size_t>(capacity) * sizeof(uint32_t));
    if (!block)
        return false;
    if (mOffsets == mInlineOffsets)
        std::memcpy(block, mInlineOffsets, sizeof mInlineOffsets);
    mOffsets = static_cast<uint32_t*>(block);
    mOffsetCapacity = static_cast<uint32_t>(capacity);
    return true;
}

int KZelFieldInstance::GetValueCount() const
{
    return mData ? static_cast<int>(mValueCount) : static_cast<int>(mTextCount);
}

char KZelFieldInstance::GetValueType(int index) const
{
    if (mData) {
        // An index out of range answers 'S', which ends a search for an array without an error.
        if (index < 0 || static_cast<uint32_t>(index) >= mValueCount)
            return 'S';
        // Offsets point just behind the type code, so the code is the byte before.
        return mData[mOffsets[index] - 1];
    }
    const char* text = Text(index);
    // A text has no type of its own; a leading star marks the header of an array, as in "*6".
    return (text && text[0] == '*') ? 'a' : 'S';
}

bool KZelFieldInstance::AddValue(const char* text)
{
    // Once the values are binary a text is ignored, yet this counts as success.
    if (mData)
        return true;
    if (!text)
        return false;
    const uint64_t length = std::strlen(text) + 1;
    // Offsets have 32 bits and GetValueCount answers an int, so both limits are checked before
    // anything changes.
    if (mTextsLength + length > UINT32_MAX || mTextCount >= static_cast<uint32_t>(INT_MAX))
        return false;
    if (mTextsLength + length > mTextsCapacity) {
        char* block = mTexts == mInlineTexts ? nullptr : mTexts;
        if (!KZelGrowBlock(block, mTextsCapacity, mTextsLength + length, kInlineTexts))
            return false;
        // The grown block was allocated empty, so the inline texts move over once, before the
        // pointer changes.
        if (mTexts == mInlineTexts)
            std::memcpy(block, mInlineTexts, static_cast<size_t>(mTextsLength));
        mTexts = block;
    }
    if (!ReserveOffsets(mTextCount + 1))
        return false;
    // The offset is the length before this text is added. Space for text and offset has been
    // secured by now, so a failed call adds no value.
    mOffsets[mTextCount++] = static_cast<uint32_t>(mTextsLength);
    std::memcpy(mTexts + mTextsLength, text, static_cast<size_t>(length));
    mTextsLength += length;
    return true;
}

bool KZelFieldInstance::MarkTextBlock(uint32_t position)
{
    // Kept for any block, array or not; TextArray falls back on it when a value has no block of
    // its own.
    mExtensionPosition = position;
    const int last = static_cast<int>(mTextCount) - 1;
    // A block belongs to an array only if the value before it is an array header. With binary
    // values, no values or another last value, the position above is enough.
    if (mData || last < 0 || Text(last)[0] != '*')
        return true;
    if (last < mValueBlocks.GetCount()) {
        if (mValueBlocks.GetAt(last) != 0)
            return true; // a block after the array's own belongs to the record
    } else {
        mValueBlocks.SetCount(last + 1); // new entries are 0: no block
        if (mValueBlocks.GetCount() != last + 1)
            return false;
    }
    mValueBlocks.SetAt(last, position);
    return true;
}

bool KZelFieldInstance::SetBufferValues(uint32_t count, uint32_t byteLength, char* data, bool swap, bool ownsData)
{
    // Every value takes at least two bytes: a count beyond that is refused before allocating.
    if (!data || count > byteLength / 2)
        return false;
    // Text offsets held before are not read once the values are binary.
    if (!ReserveOffsets(count))
        return false;
    // An owned earlier block is released, unless the same block is being set again. From here the
    // instance holds the new data, and owns it if asked to, even if a value further on proves
    // malformed.
    if (mOwnsData && mData != data)
        ZelSdkFree(mData);
    uint32_t* const offsets = mOffsets;
    mData = data;
    mValueCount = count;
    mOwnsData = ownsData;
    mValueBytes = byteLength;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    uint64_t offset = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // The count claims more values than the bytes contain.
        if (offset >= byteLength)
            return false;
        const uint64_t size = BinaryValueSize(bytes + offset, byteLength - offset, swap);
        if (size == 0 || size > byteLength - offset)
            return false;
        // Stores the place behind the code: an 'I' value followed by a 'D' value gets the offsets
        // 1 and 6. The walk is needed because a value's place follows from the sizes of those
        // before it.
        offsets[i] = static_cast<uint32_t>(offset + 1);
        offset += size;
    }
    return true;
}

int KZelFieldInstance::IncCurrentValue()
{
    // Stops at INT_MAX instead of wrapping to a negative index; an index past the last value
    // simply finds nothing.
    if (mCurrentValue < INT_MAX)
        ++mCurrentValue;
    return mCurrentValue;
}

// Shared steps.

// The payload of a binary value, when width bytes of it lie inside the record.
const unsigned char* KZelFieldInstance::ValueBytes(int index, uint64_t width) const
{
    if (!mData || index < 0 || static_cast<uint32_t>(index) >= mValueCount)
        return nullptr;
    const uint32_t offset = mOffsets[index];
    // The width is 64 bits wide, so the sum cannot wrap even for a length read from a damaged
    // record.
    if (offset + width > mValueBytes)
        return nullptr;
    return reinterpret_cast<const unsigned char*>(mData) + offset;
}

uint64_t KZelFieldInstance::ReadBits(int index, int width, bool swap) const
{
    const unsigned char* bytes = ValueBytes(index, static_cast<uint64_t>(width));
    // A missing or cut-off value reads as 0, so the scalar getters need no error path.
    return bytes ? ReadLittleEndian(bytes, width, swap) : 0;
}

const char* KZelFieldInstance::Text(int index) const
{
    if (mData || index < 0 || static_cast<uint32_t>(index) >= mTextCount)
        return nullptr;
    // Points into the shared text block, so the pointer holds until AddValue has to move that
    // block.
    return mTexts + mOffsets[index];
}

void* KZelFieldInstance::Scratch(uint64_t bytes)
{
    // The old block goes first: a string or array handed out from it earlier is dead after this
    // call, even if the new allocation fails.
    ZelSdkFree(mScratch);
    mScratch = nullptr;
    if (bytes > SIZE_MAX - 1)
        return nullptr;
    // At least one byte is requested, so that a null result means failure and not an empty
    // request.
    mScratch = ZelSdkMalloc(static_cast<size_t>(bytes ? bytes : 1));
    return mScratch;
}

// Scalars.

char KZelFieldInstance::GetValueCH(int index, bool swap)
{
    // A binary value has to be a 'C'; other codes give 0. In text mode the first character is the
    // answer, not a number parsed from it.
    if (mData)
        return GetValueType(index) == 'C' ? static_cast<char>(ReadBits(index, 1, swap)) : 0;
    const char* text = Text(index);
    return text ? text[0] : 0;
}

signed char KZelFieldInstance::GetValueByte(int index, bool swap)
{
    if (mData)
        return static_cast<signed char>(ReadBits(index, 1, swap));
    const char* text = Text(index);
    // Text is read as a number and narrowed: "200" gives -56 here and 200 again through
    // GetValueUByte, which reinterprets the same byte.
    return text ? static_cast<signed char>(TextToI32(text)) : 0;
}

unsigned char KZelFieldInstance::GetValueUByte(int index, bool swap)
{
    return static_cast<unsigned char>(GetValueByte(index, swap));
}

short KZelFieldInstance::GetValueShort(int index, bool swap)
{
    if (mData)
        return static_cast<short>(ReadBits(index, 2, swap));
    const char* text = Text(index);
    return text ? static_cast<short>(TextToI32(text)) : 0;
}

unsigned short KZelFieldInstance::GetValueUShort(int index, bool swap)
{
    if (mData)
        return static_cast<unsigned short>(ReadBits(index, 2, swap));
    const char* text = Text(index);
    return text ? static_cast<unsigned short>(TextToU32(text)) : 0;
}

// Goes through the unsigned getter, so both share the wrapping rule for texts above INT32_MAX.
int KZelFieldInstance::GetValueI(int index, bool swap) { return static_cast<int>(GetValueUI(index, swap)); }

unsigned int KZelFieldInstance::GetValueUI(int index, bool swap)
{
    if (mData)
        return static_cast<unsigned int>(ReadBits(index, 4, swap));
    const char* text = Text(index);
    return text ? TextToU32(text) : 0;
}

int64_t KZelFieldInstance::GetValueLL(int index, bool swap)
{
    if (mData)
        return static_cast<int64_t>(ReadBits(index, 8, swap));
    const char* text = Text(index);
    return text ? TextToI64(text) : 0;
}

uint64_t KZelFieldInstance::GetValueULL(int index, bool swap)
{
    if (mData)
        return ReadBits(index, 8, swap);
    const char* text = Text(index);
    return text ? TextToU64(text) : 0;
}

float KZelFieldInstance::GetValueF(int index, bool swap)
{
    if (!mData) {
        const char* text = Text(index);
        return text ? FlushedFloat(TextToDouble(text)) : 0.0f;
    }
    // The code decides how the bits are read. This getter forwards 'D' to GetValueD, which in turn
    // forwards 'F' back here; since each decodes its own code directly, the two cannot call each
    // other endlessly.
    const char code = GetValueType(index);
    if (code == 'F') {
        const uint32_t bits = static_cast<uint32_t>(ReadBits(index, 4, swap));
        float value = 0.0f;
        // The bits are copied, not converted: they already are a float in the machine's layout.
        std::memcpy(&value, &bits, sizeof value);
        return FlushedFloat(value);
    }
    return code == 'D' ? FlushedFloat(GetValueD(index, swap)) : 0.0f;
}

double KZelFieldInstance::GetValueD(int index, bool swap)
{
    if (!mData) {
        const char* text = Text(index);
        return text ? FlushedDouble(TextToDouble(text)) : 0.0;
    }
    const char code = GetValueType(index);
    if (code == 'D') {
        const uint64_t bits = ReadBits(index, 8, swap);
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof value);
        return FlushedDouble(value);
    }
    return code == 'F' ? FlushedDouble(GetValueF(index, swap)) : 0.0;
}

const char* KZelFieldInstance::GetValueC(int index, bool swap)
{
    if (!mData) {
        const char* text = Text(index);
        return text ? text : kEmptyText;
    }
    const unsigned char* value = ValueBytes(index, 4);
    if (!value || GetValueType(index) != 'S')
        return kEmptyText;
    const uint32_t length = ReadU32(value, swap);
    // The length field is tested before the characters are touched, and the whole string must lie
    // inside the record. An empty string takes the same way out as a malformed one.
    if (length == 0 || length > INT_MAX || !ValueBytes(index, 4 + static_cast<uint64_t>(length)))
        return kEmptyText;
    const char* stored = reinterpret_cast<const char*>(value + 4);
    const char* zero = static_cast<const char*>(std::memchr(stored, 0, length));
    // The text ends at the first zero byte, or at the stored length when there is none.
    const size_t before = zero ? static_cast<size_t>(zero - stored) : length;
    // An object name is stored as name, 0, 1, class: it reads back as class::name.
    const bool separated = zero && before + 1 < length && stored[before + 1] == 1;
    size_t after = 0;
    if (separated) {
        const char* rest = stored + before + 2;
        // The class part may have a zero byte of its own and otherwise runs to the end. Two bytes
        // are skipped, the 0 and the 1.
        const void* end = std::memchr(rest, 0, length - before - 2);
        after = end ? static_cast<size_t>(static_cast<const char*>(end) - rest) : length - before - 2;
    }
    // For "Cube", 0, 1, "Model" this is 5 + 2 + 4 = 11 characters, plus the zero byte, and the
    // result is "Model::Cube".
    const size_t total = separated ? after + 2 + before : before;
    char* text = static_cast<char*>(Scratch(total + 1));
    if (!text)
        return kEmptyText;
    if (separated) {
        std::memcpy(text, stored + before + 2, after);
        std::memcpy(text + after, "::", 2);
        std::memcpy(text + after + 2, stored, before);
    } else {
        std::memcpy(text, stored, before);
    }
    text[total] = 0;
    return text;
}

void* KZelFieldInstance::GetValueR(int index, bool swap, int* size)
{
    int ignored = 0;
    // Without a size pointer the length goes into a local, so the code below can set it
    // unconditionally.
    int& length = size ? *size : ignored;
    length = 0;
    if (!mData) {
        const char* text = Text(index);
        const size_t characters = text ? std::strlen(text) : 0;
        if (characters == 0 || characters > INT_MAX)
            return nullptr;
        // Four characters carry three bytes, and the extra three cover a last incomplete group: 10
        // characters give room for 9 bytes. The result still fits an int for the longest text
        // allowed.
        const int capacity = static_cast<int>(characters / 4 * 3 + 3);
        void* bytes = Scratch(static_cast<uint64_t>(capacity));
        const int decoded = bytes ? KZelBase64Decoder().Decode(text, static_cast<int>(characters), bytes, capacity) : -1;
        if (decoded <= 0)
            return nullptr;
        length = decoded;
        return bytes;
    }
    const char code = GetValueType(index);
    const unsigned char* value = ValueBytes(index, 4);
    // Strings are accepted as raw bytes too, since both codes share the layout of length and
    // bytes.
    if (!value || (code != 'R' && code != 'S'))
        return nullptr;
    const uint32_t n = ReadU32(value, swap);
    if (n == 0 || n > INT_MAX || !ValueBytes(index, 4 + static_cast<uint64_t>(n)))
        return nullptr;
    length = static_cast<int>(n);
    // Returned in place, without a copy: writing through the pointer would change the record's own
    // data.
    return const_cast<unsigned char*>(value + 4);
}

bool KZelFieldInstance::IsEmptyValueR(int index, bool swap) const
{
    if (!mData) {
        const char* text = Text(index);
        // GetValueR returns null for an empty value and for an unreadable one; this tells them
        // apart.
        return text && !*text;
    }
    const char code = GetValueType(index);
    const unsigned char* value = ValueBytes(index, 4);
    return value && (code == 'R' || code == 'S') && ReadU32(value, swap) == 0;
}

// Arrays.

bool KZelFieldInstance::PendingArray(int index, bool swap, size_t size, KZelPendingArray& array) const
{
    // Checks an array without decoding it, so that the caller can allocate first. The output is
    // filled only when the checks have passed, and its data pointer leads into the record's block,
    // which must outlive it.
    const unsigned char* header = ValueBytes(index, 12);
    if (!header)
        return false;
    const uint32_t count = ReadU32(header, swap);
    const unsigned char encoding = header[4]; // never swapped
    const uint32_t stored = ReadU32(header + 8, swap);
    // The stored length must lie inside the record. An empty array also answers false, which
    // GetArray turns into its empty result.
    if (count == 0 || !ValueBytes(index, 12 + static_cast<uint64_t>(stored)))
        return false;
    const uint64_t bytes = static_cast<uint64_t>(count) * size;
    if (bytes > kMaxArrayBytes)
        return false;
    if (encoding == 0) {
        // Plain storage must match the requested element size exactly: six doubles need 48 bytes.
        if (stored != bytes)
            return false;
    } else if (encoding == 1) {
        // For 100 stored bytes at most 104224 inflated ones are believed, which stops a small
        // damaged record from asking for a huge allocation.
        if (stored > INT_MAX || bytes > static_cast<uint64_t>(stored) * kMaxInflation + 1024)
            return false;
    } else {
        return false;
    }
    // The byte limit above also bounds the count, so the narrowing loses nothing.
    array.mCount = static_cast<int>(count);
    array.mData = header + 12;
    array.mStored = stored;
    array.mDeflated = encoding == 1;
    array.mSwap = swap;
    return true;
}

bool KZelFieldInstance::DecodeArray(const KZelPendingArray& array, size_t size, bool isBool, void* target)
{
    // The target must hold count times size bytes; PendingArray has kept that product within an
    // int.
    const uint64_t bytes = static_cast<uint64_t>(array.mCount) * size;
    auto* elements = static_cast<unsigned char*>(target);
    if (array.mDeflated) {
        KZelFieldZlibBufferConsumer consumer(elements, static_cast<int>(bytes));
        const int consumed = KZelFieldZlib().DecompressBuffer(consumer, array.mData, static_cast<int>(array.mStored));
        // Both sides have to come out even: the whole stream used up and the target filled
        // exactly. Anything else means that header and data disagree.
        if (consumed != static_cast<int>(array.mStored) || static_cast<uint64_t>(consumer.GetWritten()) != bytes)
            return false;
    } else {
        std::memcpy(elements, array.mData, static_cast<size_t>(bytes));
    }
    // Swapping follows inflation because it applies to the elements themselves, not to the
    // deflated stream.
    if (array.mSwap)
        ReverseElements(elements, static_cast<uint64_t>(array.mCount), size);
    // The target will be read as bool, for which a byte other than 0 or 1 is not a valid value, so
    // nonzero bytes become 1.
    if (isBool)
        for (int i = 0; i < array.mCount; ++i)
            elements[i] = elements[i] != 0;
    return true;
}

template <class T>
bool KZelFieldInstance::BinaryArray(int index, bool swap, KZelFieldArray<T>& array)
{
    KZelPendingArray pending;
    if (!PendingArray(index, swap, sizeof(T), pending))
        return false;
    // In place when nothing has to change: stored, same byte order, aligned, and no bytes
    // that a bool cannot hold.
    const bool aligned = reinterpret_cast<uintptr_t>(pending.mData) % alignof(T) == 0;
    // Deflated data must be unpacked, swapping would alter the record, and T cannot be read from
    // an unaligned address. When none of this applies, the result points into the record and the
    // scratch block stays as it was.
    if (!pending.mDeflated && !swap && aligned && !std::is_same<T, bool>::value) {
        array.mCount = pending.mCount;
        array.mValues = reinterpret_cast<T*>(const_cast<unsigned char*>(pending.mData));
        return true;
    }
    void* elements = Scratch(static_cast<uint64_t>(pending.mCount) * sizeof(T));
    if (!elements || !DecodeArray(pending, sizeof(T), std::is_same<T, bool>::value, elements))
        return false;
    array.mCount = pending.mCount;
    array.mValues = static_cast<T*>(elements);
    return true;
}

template <class T>
bool KZelFieldInstance::TextArray(int index, KZelFieldList& list, KZelFieldArray<T>& array)
{
    const char* header = Text(index);
    if (!header || header[0] != '*')
        return false;
    // Parses the number behind the star, so "*6" announces six elements. Zero or less counts as no
    // array.
    const int32_t count = TextToI32(header + 1);
    if (count <= 0)
        return false;
    // The block noted for this very value comes first. If there is none, the last block seen for
    // the instance is used, and position 0 stands for no block.
    const uint32_t block = index < mValueBlocks.GetCount() && mValueBlocks.GetAt(index) != 0
                               ? mValueBlocks.GetAt(index)
                               : mExtensionPosition;
    if (block == 0)
        return false;
    KZelAsciiText* text = list.GetAsciiText();
    // An element needs at least one character and a separator, so 1000 remaining bytes can hold
    // 500 elements at most. A larger count skips this path and its allocation.
    if (text && block < text->Size() && static_cast<uint64_t>(count) <= (text->Size() - block) / 2) {
        // Most blocks are as the engine writes them: their elements go straight into the array.
        T* quick = static_cast<T*>(ZelSdkMalloc(static_cast<size_t>(count) * sizeof(T)));
        if (quick && QuickTextArray(text->Bytes() + block, text->Bytes() + text->Size(), count, quick)) {
            // The array was read into a block of its own, and ownership passes to the scratch
            // pointer only on success. A failed attempt frees that block and leaves the scratch
            // for the full parse.
            ZelSdkFree(mScratch);
            mScratch = quick;
            array.mCount = count;
            array.mValues = quick;
            return true;
        }
        ZelSdkFree(quick);
    }
    // The full route parses the nested block as a field list of its own. It has to contain one
    // field with one instance and as many values as the header announced.
    KZelFieldList elements(list.GetFile(), block, false, false, nullptr, 0, text);
    if (!elements.Parse() || elements.GetFieldCount() != 1)
        return false;
    const KZelField* field = elements.GetField(0);
    if (!field || field->GetInstanceCount() != 1)
        return false;
    const KZelFieldInstance* values = field->GetInstance(0);
    if (values->GetValueCount() != count)
        return false;
    // Values are converted into the scratch block because the parsed list, with its texts,
    // disappears at the end of this function.
    T* out = static_cast<T*>(Scratch(static_cast<uint64_t>(count) * sizeof(T)));
    if (!out)
        return false;
    for (int32_t i = 0; i < count; ++i)
        Convert(values->Text(i), nullptr, out[i]);
    array.mCount = count;
    array.mValues = out;
    return true;
}

template <class T>
KZelFieldArray<T> KZelFieldInstance::GetArray(int index, bool swap, KZelFieldList& list)
{
    KZelFieldArray<T> array{0, KZelEmptyArrayElement<T>()};
    const bool read = mData ? BinaryArray(index, swap, array) : TextArray(index, list, array);
    // A failed read yields count 0 and the placeholder pointer, so callers see a damaged array as
    // an empty one.
    if (!read)
        array = KZelFieldArray<T>{0, KZelEmptyArrayElement<T>()};
    return array;
}

// The named getters merely fix the element type. For binary values the list is not used; for text
// values swap has no effect.
KZelFieldArray<bool> KZelFieldInstance::GetValueArrayB(int index, bool swap, KZelFieldList& list)
{
    return GetArray<bool>(index, swap, list);
}

KZelFieldArray<unsigned char> KZelFieldInstance::GetValueArrayBytes(int index, bool swap, KZelFieldList& list)
{
    return GetArray<unsigned char>(index, swap, list);
}

KZelFieldArray<signed char> KZelFieldInstance::GetValueArraySBytes(int index, bool swap, KZelFieldList& list)
{
    return GetArray<signed char>(index, swap, list);
}

KZelFieldArray<short> KZelFieldInstance::GetValueArrayShort(int index, bool swap, KZelFieldList& list)
{
    return GetArray<short>(index, swap, list);
}

KZelFieldArray<unsigned short> KZelFieldInstance::GetValueArrayUShort(int index, bool swap, KZelFieldList& list)
{
    return GetArray<unsigned short>(index, swap, list);
}

KZelFieldArray<int> KZelFieldInstance::GetValueArrayI(int index, bool swap, KZelFieldList& list)
{
    return GetArray<int>(index, swap, list);
}

KZelFieldArray<unsigned int> KZelFieldInstance::GetValueArrayUI(int index, bool swap, KZelFieldList& list)
{
    return GetArray<unsigned int>(index, swap, list);
}

KZelFieldArray<int64_t> KZelFieldInstance::GetValueArrayLL(int index, bool swap, KZelFieldList& list)
{
    return GetArray<int64_t>(index, swap, list);
}

KZelFieldArray<uint64_t> KZelFieldInstance::GetValueArrayULL(int index, bool swap, KZelFieldList& list)
{
    return GetArray<uint64_t>(index, swap, list);
}

KZelFieldArray<float> KZelFieldInstance::GetValueArrayF(int index, bool swap, KZelFieldList& list)
{
    return GetArray<float>(index, swap, list);
}

KZelFieldArray<double> KZelFieldInstance::GetValueArrayD(int index, bool swap, KZelFieldList& list)
{
    return GetArray<double>(index, swap, list);
}

// These overloads ignore their last argument and use its type to choose a getter; KZel::ReadArray
// depends on them to get from its template parameter to the right one.
KZelFieldArray<bool> KZelFieldInstance::GetValueArray(int index, bool swap, KZelFieldList& list, bool*)
{
    return GetValueArrayB(index, swap, list);
}

KZelFieldArray<unsigned char> KZelFieldInstance::GetValueArray(int index, bool swap, KZelFieldList& list,
                                                               unsigned char*)
{
    return GetValueArrayBytes(index, swap, list);
}

KZelFieldArray<signed char> KZelFieldInstance::GetValueArray(int index, bool swap, KZelFieldList& list, signed char*)
{
    return GetValueArraySBytes(index, swap, list);
}

KZelFieldArray<short> KZelFieldInstance::GetValueArray(int index, bool swap, KZelFieldList& list, short*)
{
    return GetValueArrayShort(index, swap, list);
}

KZelFieldArray<unsigned short> KZelFieldInstance::GetValueArray(int index, bool swap, KZelFieldList& list,
                                                                unsigned short*)
{
    return GetValueArrayUShort(index, swap, list);
}

KZelFieldArray<int> KZelFieldInstance::GetValueArray(int index, bool swap, KZelFieldList& list, int*)
{
    return GetValueArrayI(index, swap, list);
}

KZelFieldArray<unsigned int> KZelFieldInstance::GetValueArray(int index, bool swap, KZelFieldList& list,
                                                              unsigned int*)
{
    return GetValueArrayUI(index, swap, list);
}

KZelFieldArray<int64_t> KZelFieldInstance::GetValueArray(int index, bool swap, KZelFieldList& list, int64_t*)
{
    return GetValueArrayLL(index, swap, list);
}

KZelFieldArray<uint64_t> KZelFieldInstance::GetValueArray(int index, bool swap, KZelFieldList& list, uint64_t*)
{
    return GetValueArrayULL(index, swap, list);
}

KZelFieldArray<float> KZelFieldInstance::GetValueArray(int index, bool swap, KZelFieldList& list, float*)
{
    return GetValueArrayF(index, swap, list);
}

KZelFieldArray<double> KZelFieldInstance::GetValueArray(int index, bool swap, KZelFieldList& list, double*)
{
    return GetValueArrayD(index, swap, list);
}

// Fields.

KZelField::KZelField() : mMoreInArena(false), mCount(0), mCurrent(-1), mReadCurrent(0) {}

KZelField::~KZelField()
{
    for (int i = 0; i < mMore.GetCount(); ++i) {
        KZelFieldInstance* instance = mMore.GetAt(i);
        // An arena instance gets its destructor call, which frees its own blocks, while its memory
        // stays with the arena. The others were allocated one by one and are freed the same way.
        if (mMoreInArena)
            instance->~KZelFieldInstance();
        else
            ZelSdkFreeObject(instance);
    }
    mMore.Clear();
}

int KZelField::AddInstance(KZelFieldArena* arena)
{
    if (mCount == INT_MAX)
        return -1;
    // The first instance needs no allocation here; mMore receives the later ones, so a field with
    // a single instance stays cheap.
    if (mCount > 0) {
        // One field's instances all come from one place.
        if (mMore.GetCount() == 0)
            mMoreInArena = arena != nullptr;
        KZelFieldInstance* instance = nullptr;
        if (mMoreInArena) {
            if (void* block = arena ? arena->Allocate(sizeof(KZelFieldInstance)) : nullptr)
                instance = new (block) KZelFieldInstance();
        } else {
            instance = ZelSdkAllocObject<KZelFieldInstance>();
        }
        if (!instance)
            return -1;
        // An instance that could not be listed would be lost to the destructor, so it is undone
        // here. Its arena bytes stay taken until the arena is reset.
        if (mMore.Add(instance) < 0) {
            if (mMoreInArena)
                instance->~KZelFieldInstance();
            else
                ZelSdkFreeObject(instance);
            return -1;
        }
    }
    // The count rises last, so a failed call leaves the count and the current instance as they
    // were.
    mCurrent = mCount++;
    return mCurrent;
}

KZelFieldInstance* KZelField::GetCurrent() const
{
    // Null before the first instance is added, when the position is -1.
    return (mCurrent >= 0 && mCurrent < mCount) ? GetInstance(mCurrent) : nullptr;
}

KZelFieldInstance* KZelField::GetReadCurrent() const
{
    // Reading has its own position, so walking through the instances does not disturb the current
    // one; past the last it answers null.
    return (mReadCurrent >= 0 && mReadCurrent < mCount) ? GetInstance(mReadCurrent) : nullptr;
}

void KZelField::IncReadCurrent()
{
    if (mReadCurrent < INT_MAX)
        ++mReadCurrent;
}

void KZelField::ResetPosition()
{
    // Valid for an empty field too: position 0 is then not below the count, and both getters
    // answer null.
    mCurrent = 0;
    mReadCurrent = 0;
}

// The arena.

struct KZelFieldArena::Block
{
    // Blocks form a list from the newest to the oldest.
    Block* next;
    // The usable bytes behind the header, without the header itself.
    size_t size;
};

namespace {

constexpr size_t kArenaAlignment = alignof(std::max_align_t);
constexpr size_t kArenaBlockSize = 16384;
// Two pointer-sized members rounded up to the alignment, so that the first allocation behind the
// header is aligned for ordinary types.
constexpr size_t kArenaHeader = (sizeof(void*) * 2 + kArenaAlignment - 1) / kArenaAlignment * kArenaAlignment;

} // namespace

KZelFieldArena::~KZelFieldArena()
{
    // Reset leaves one block at most, which the next line frees.
    Reset();
    ZelSdkFree(mBlocks);
}

void* KZelFieldArena::Allocate(size_t size)
{
    // Rounding up keeps the next allocation aligned as well: with an alignment of 16, a request of
    // 40 bytes takes 48.
    size = (size + kArenaAlignment - 1) / kArenaAlignment * kArenaAlignment;
    // Only the newest block is tried, since mUsed describes that one. What is left at the end of
    // older blocks stays unused until the reset.
    if (mBlocks && size <= mBlocks->size - mUsed) {
        void* at = reinterpret_cast<char*>(mBlocks) + kArenaHeader + mUsed;
        mUsed += size;
        return at;
    }
    if (size > SIZE_MAX - kArenaHeader)
        return nullptr;
    // A request larger than the usual room gets a block of its own size.
    const size_t room = std::max(size, kArenaBlockSize - kArenaHeader);
    Block* block = static_cast<Block*>(ZelSdkMalloc(kArenaHeader + room));
    if (!block)
        return nullptr;
    block->next = mBlocks;
    block->size = room;
    mBlocks = block;
    // The new block already contains this request, so its usage starts at the request's size and
    // not at 0.
    mUsed = size;
    return reinterpret_cast<char*>(block) + kArenaHeader;
}

void KZelFieldArena::Reset()
{
    // The oldest block is kept: a block of a handful of records fits it.
    while (mBlocks && mBlocks->next) {
        // The link is read before its block is freed. No destructors run here, so objects built in
        // the arena must have been destroyed beforehand.
        Block* next = mBlocks->next;
        ZelSdkFree(mBlocks);
        mBlocks = next;
    }
    // Refers to the kept block, which is then filled again from its start.
    mUsed = 0;
}

} // namespace zelsdk_2012_0
