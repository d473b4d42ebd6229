#ifndef ZEL_TESTS_SUPPORT_CURVEKEYWORDS_H
#define ZEL_TESTS_SUPPORT_CURVEKEYWORDS_H

// Everything a function curve holds that an edit could change, as words to compare.

#include "animation/kfcurve.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace zeltest {

/// The curve's own value, then every word of every key: time, value, flags, data, weights
/// and velocities.
inline std::vector<uint64_t> KeyWords(const zelsdk_2012_0::KFCurve& curve)
{
    const auto bits = [](float value) {
        uint32_t word;
        std::memcpy(&word, &value, sizeof word);
        return word;
    };
    std::vector<uint64_t> words{bits(curve.GetValue())};
    for (int i = 0; i < curve.KeyGetCount(); ++i) {
        const zelsdk_2012_0::KFCurveKey key = curve.KeyGet(i);
        words.insert(words.end(),
                     {static_cast<uint64_t>(key.GetTime().Get()), bits(key.GetValue()), key.mFlags,
                      bits(key.mData[0]), bits(key.mData[1]),
                      (uint64_t(uint16_t(key.mWeight[0])) << 16) | uint16_t(key.mWeight[1]),
                      (uint64_t(uint16_t(key.mVelocity[0])) << 16) | uint16_t(key.mVelocity[1])});
    }
    return words;
}

} // namespace zeltest

#endif
