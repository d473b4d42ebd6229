#ifndef ZEL_CORE_KDECIMALTEXT_H
#define ZEL_CORE_KDECIMALTEXT_H

// Internal: not part of the interface.

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zelsdk_2012_0 {

// Digits, a point and an exponent that read exactly as a 64-bit significand and a power of ten
// (Clinger's fast path): when the significand stays within 2^53 and the power within 10^22,
// both are exact doubles and one multiplication or division rounds the value exactly as a
// full conversion does. False for anything else (more digits, larger powers, no digit at all,
// an exponent without digits), which the full conversion reads. Answers the end of the number
// read, or null.
[[gnu::always_inline]] inline const char* FastDecimal(const char* p, const char* end, double& value)
{
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr uint64_t kExact = uint64_t(1) << 53;
    constexpr int64_t kMostDigits = 19; // more could pass 2^64 (leading zeros included)
    const auto digit = [&](const char* at) { return at < end && static_cast<unsigned char>(*at - '0') < 10; };
    uint64_t significand = 0;
    const char* const first = p;
    for (; digit(p); ++p)
        significand = significand * 10 + static_cast<unsigned char>(*p - '0');
    int64_t digits = p - first;
    int64_t exponent = 0;
    if (p < end && *p == '.') {
        const char* const fraction = ++p;
        for (; digit(p); ++p)
            significand = significand * 10 + static_cast<unsigned char>(*p - '0');
        digits += p - fraction;
        exponent = fraction - p;
    }
    if (digits == 0 || digits > kMostDigits)
        return nullptr;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool negative = false;
        if (q < end && (*q == '+' || *q == '-'))
            negative = *q++ == '-';
        if (!digit(q))
            return nullptr;
        int64_t power = 0;
        for (; digit(q); ++q) {
            if (power > 1000)
                return nullptr;
            power = power * 10 + (*q - '0');
        }
        exponent += negative ? -power : power;
        p = q;
    }
    if (significand == 0) {
        value = 0.0;
        return exponent >= -22 && exponent <= 22 ? p : nullptr;
    }
    if (significand > kExact || exponent < -22 || exponent > 22)
        return nullptr;
    const double exact = static_cast<double>(significand);
    value = exponent < 0 ? exact / kPowers[-exponent] : exact * kPowers[exponent];
    return p;
}

// Short numbers of an array read without a loop over their characters: the digits before
// and after the point are found in one 16-byte look and converted eight at a time. Needs 24
// readable bytes at p. Takes only what FastDecimal would take exactly (at most 8 digits
// before the point, 8 after, a significand within 2^53), so its values are the same; answers
// the end of the number, or null for anything else, which the caller reads the long way.
constexpr ptrdiff_t kPackedReach = 24;

// Up to eight digit characters, first at the lowest byte, as their value.
[[gnu::always_inline]] inline uint64_t PackedDigits(uint64_t chars, unsigned count)
{
    if (count == 0)
        return 0;
    // Bytes past the digits may borrow while '0' is taken away, but only into higher bytes,
    // which the shift drops.
    uint64_t x = (chars - 0x3030303030303030ULL) << (64 - 8 * count);
    x = x * 10 + (x >> 8);
    constexpr uint64_t kMask = 0x000000FF000000FFULL;
    constexpr uint64_t kHundreds = 100 + (1000000ULL << 32);
    constexpr uint64_t kUnits = 1 + (10000ULL << 32);
    return (((x & kMask) * kHundreds) + (((x >> 16) & kMask) * kUnits)) >> 32;
}

[[gnu::always_inline]] inline uint64_t Load8(const char* p)
{
    uint64_t chars;
    std::memcpy(&chars, p, sizeof chars);
    return chars;
}

// Bit i set when p[i] is a decimal digit, for i < 16.
[[gnu::always_inline]] inline unsigned DigitMask(const char* p)
{
#if defined(__SSE2__)
    const __m128i v = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8('0'));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(9)), v)));
#else
    unsigned mask = 0;
    for (unsigned i = 0; i < 16; ++i)
        mask |= static_cast<unsigned>(static_cast<unsigned char>(p[i] - '0') < 10) << i;
    return mask;
#endif
}

[[gnu::always_inline]] inline const char* PackedInteger(const char* p, uint64_t& value)
{
    const unsigned digits = static_cast<unsigned>(__builtin_ctz(~DigitMask(p)));
    if (digits == 0 || digits > 8)
        return nullptr;
    value = PackedDigits(Load8(p), digits);
    return p + digits;
}

[[gnu::always_inline]] inline const char* PackedDecimal(const char* p, double& value)
{
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    static constexpr uint64_t kScales[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    const unsigned others = ~DigitMask(p);
    const unsigned whole = static_cast<unsigned>(__builtin_ctz(others));
    if (whole > 8)
        return nullptr;
    unsigned fraction = 0;
    const char* stop = p + whole;
    if (*stop == '.') {
        fraction = static_cast<unsigned>(__builtin_ctz(others & (others - 1))) - whole - 1;
        if (fraction > 8)
            return nullptr;
        stop += fraction + 1;
    }
    if (whole + fraction == 0 || *stop == 'e' || *stop == 'E')
        return nullptr;
    uint64_t significand;
    const uint64_t chars = Load8(p);
    if (stop - p <= 8) {
        // Within eight bytes: the point is taken out and all digits are converted at once.
        const uint64_t below = whole == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * whole)) - 1;
        significand = PackedDigits((chars & below) | ((chars >> 8) & ~below), whole + fraction);
    } else {
        significand = PackedDigits(chars, whole) * kScales[fraction] + PackedDigits(Load8(p + whole + 1), fraction);
    }
    if (significand > (uint64_t(1) << 53))
        return nullptr;
    value = static_cast<double>(static_cast<int64_t>(significand)) / kPowers[fraction];
    return stop;
}

} // namespace zelsdk_2012_0

#endif
