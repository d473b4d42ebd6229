#ifndef ZEL_CORE_KDECIMALTEXT_H
#define ZEL_CORE_KDECIMALTEXT_H

// Internal: not part of the interface.

#include <cstdint>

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

} // namespace zelsdk_2012_0

#endif
