#ifndef ZEL_ANIMATION_KFCURVEATTR_H
#define ZEL_ANIMATION_KFCURVEATTR_H
// Internal: not part of the interface.

// The rules on attribute words that key records and key value views share.

#include "animation/kfcurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zelsdk_2012_0 {
namespace kfcurve_detail {

constexpr double kTicksPerSecond = 46186158000.0;

/// The attribute words of a record, without its count.
struct AttrWords
{
    uint32_t mFlags = 0;
    float mData[2] = {0.0f, 0.0f};
    int16_t mWeight[2] = {0, 0};
    int16_t mVelocity[2] = {0, 0};
};

template <typename From>
AttrWords WordsOf(const From& from);

/// Seconds of a tick count, as KTime::GetSecondDouble computes them.
inline double Seconds(int64_t ticks) { return static_cast<double>(ticks) / kTicksPerSecond; }

/// Seconds from a to b; exact in ticks unless the difference leaves 64 bits.
inline double SecondsBetween(KTime a, KTime b)
{
    int64_t ticks;
    if (__builtin_sub_overflow(b.Get(), a.Get(), &ticks))
        return (static_cast<double>(b.Get()) - static_cast<double>(a.Get())) / kTicksPerSecond;
    return Seconds(ticks);
}

/// A weight or velocity as its 16-bit field: truncated, clamped to the field (never wrapped).
inline int16_t ToFixed(double value)
{
    const double scaled = std::trunc(value * KFCURVE_WEIGHT_DIVIDER);
    if (scaled >= 32767.0)
        return 32767;
    if (scaled <= -32767.0)
        return -32767;
    return static_cast<int16_t>(scaled);
}

inline double ClampWeight(double weight)
{
    if (weight < static_cast<double>(KFCURVE_MIN_WEIGHT))
        return KFCURVE_MIN_WEIGHT;
    if (weight > static_cast<double>(KFCURVE_MAX_WEIGHT))
        return KFCURVE_MAX_WEIGHT;
    return weight;
}

inline float FromFixed(int16_t value) { return static_cast<float>(value) / KFCURVE_WEIGHT_DIVIDER; }

template <typename A>
float GetBias(const A& a)
{
    float bias;
    std::memcpy(&bias, a.mWeight, sizeof bias);
    return bias;
}

template <typename A>
void SetBias(A& a, float bias)
{
    std::memcpy(a.mWeight, &bias, sizeof bias);
}

template <typename A>
uint32_t WeightWord(const A& a)
{
    uint32_t word;
    std::memcpy(&word, a.mWeight, sizeof word);
    return word;
}

template <typename A>
uint32_t VelocityWord(const A& a)
{
    uint32_t word;
    std::memcpy(&word, a.mVelocity, sizeof word);
    return word;
}

template <typename To, typename From>
void CopyWords(To& to, const From& from)
{
    to.mFlags = from.mFlags;
    to.mData[0] = from.mData[0];
    to.mData[1] = from.mData[1];
    std::memcpy(to.mWeight, from.mWeight, sizeof to.mWeight);
    std::memcpy(to.mVelocity, from.mVelocity, sizeof to.mVelocity);
}

template <typename From>
AttrWords WordsOf(const From& from)
{
    AttrWords words;
    CopyWords(words, from);
    return words;
}

/// Bit for bit: whether writing one over the other changes anything.
template <typename A, typename B>
bool SameWords(const A& a, const B& b)
{
    return a.mFlags == b.mFlags && std::memcmp(a.mData, b.mData, sizeof a.mData) == 0 &&
           WeightWord(a) == WeightWord(b) && VelocityWord(a) == VelocityWord(b);
}

/// Records that keys may share: flags equal, data equal as floats. The weights and velocities
/// are integer pairs and compared as such, so that no two distinct pairs pass for equal floats.
template <typename A, typename B>
bool RecordEqual(const A& a, const B& b)
{
    return a.mFlags == b.mFlags && a.mData[0] == b.mData[0] && a.mData[1] == b.mData[1] &&
           WeightWord(a) == WeightWord(b) && VelocityWord(a) == VelocityWord(b);
}

template <typename A>
double GetDataDouble(const A& a, EKFCurveDataIndex index)
{
    switch (index) {
    case 0:
    case 1:
        return a.mData[index];
    case 2:
    case 3:
        return FromFixed(a.mWeight[index - 2]);
    case 4:
    case 5:
        return FromFixed(a.mVelocity[index - 4]);
    }
    return 0.0;
}

template <typename A>
void SetDataDouble(A& a, EKFCurveDataIndex index, double value)
{
    switch (index) {
    case 0:
    case 1:
        a.mData[index] = static_cast<float>(value);
        return;
    case 2:
    case 3:
        if (!std::isnan(value))
            a.mWeight[index - 2] = ToFixed(ClampWeight(value));
        return;
    case 4:
    case 5:
        if (!std::isnan(value))
            a.mVelocity[index - 4] = ToFixed(value);
        return;
    }
}

template <typename A>
float GetDataFloat(const A& a, EKFCurveDataIndex index)
{
    if (index == 0 || index == 1)
        return a.mData[index];
    return index == 2 ? GetBias(a) : 0.0f;
}

template <typename A>
void SetDataFloat(A& a, EKFCurveDataIndex index, float value)
{
    if (index == 0 || index == 1)
        a.mData[index] = value;
    else if (index == 2)
        SetBias(a, value);
}

/// A key that becomes cubic starts with unweighted, still tangents.
template <typename A>
void ApplyInterpolation(A& a, unsigned interpolation)
{
    const bool toCubic = (interpolation & KFCURVE_INTERPOLATION_CUBIC) != 0;
    if (toCubic && !(a.mFlags & KFCURVE_INTERPOLATION_CUBIC)) {
        a.mFlags &= ~(KFCURVE_WEIGHTED_ALL | KFCURVE_VELOCITY_ALL);
        a.mWeight[0] = a.mWeight[1] = KFCURVE_DEFAULT_WEIGHT_STORED;
        a.mVelocity[0] = a.mVelocity[1] = 0;
    }
    a.mFlags = (a.mFlags & ~KFCURVE_INTERPOLATION_ALL) | (interpolation & KFCURVE_INTERPOLATION_ALL);
}

/// Tangent bits of a mode; an auto cubic key becomes time-independent when asked.
template <typename A>
void ApplyTangentMode(A& a, unsigned mode, bool convertAuto)
{
    unsigned bits = mode & KFCURVE_TANGEANT_ALL;
    if (convertAuto && (a.mFlags & KFCURVE_INTERPOLATION_CUBIC) && (mode & KFCURVE_TANGEANT_AUTO))
        bits |= KFCURVE_GENERIC_TIME_INDEPENDENT;
    a.mFlags = (a.mFlags & ~KFCURVE_TANGEANT_ALL) | bits;
}

/// Index 2 (right weight, derivative data 0) or 3 (next-left weight, data 1): a tiny weight
/// rescales the derivative so that the handle keeps its length once truncated.
template <typename A>
void WeightAndDerivative(A& a, EKFCurveDataIndex index, double weight)
{
    if ((index != 2 && index != 3) || std::isnan(weight))
        return;
    const double clamped = std::min(weight, static_cast<double>(KFCURVE_MAX_WEIGHT));
    int stored = static_cast<int>(std::max(std::trunc(clamped * KFCURVE_WEIGHT_DIVIDER), 1.0));
    float& derivative = a.mData[index - 2];
    if (clamped < 0.010001)
        derivative = static_cast<float>(derivative * clamped * KFCURVE_WEIGHT_DIVIDER / stored);
    a.mWeight[index - 2] = static_cast<int16_t>(stored);
}

/// The whole-key rule of KeySet and KFCurveKey::Set, applied over the current words.
template <typename A>
void ApplyWholeKey(A& a, unsigned interpolation, unsigned tangentMode, float data0, float data1,
                   unsigned weightedMode, float rightWeight, float nextLeftWeight, float rightVelocity,
                   float nextLeftVelocity)
{
    ApplyInterpolation(a, interpolation);
    unsigned tangent = tangentMode & KFCURVE_TANGEANT_ALL;
    if ((interpolation & KFCURVE_INTERPOLATION_CUBIC) && (tangentMode & KFCURVE_TANGEANT_AUTO))
        tangent |= KFCURVE_GENERIC_TIME_INDEPENDENT;
    a.mFlags = (a.mFlags & ~(KFCURVE_TANGEANT_ALL | KFCURVE_WEIGHTED_ALL | KFCURVE_TANGEANT_SHOW_BOTH)) | tangent |
               (weightedMode & KFCURVE_WEIGHTED_ALL);
    a.mData[0] = data0;
    a.mData[1] = data1;
    SetDataDouble(a, KFCURVEKEY_RIGHT_WEIGHT, rightWeight);
    SetDataDouble(a, KFCURVEKEY_NEXT_LEFT_WEIGHT, nextLeftWeight);
    SetDataDouble(a, KFCURVEKEY_RIGHT_VELOCITY, rightVelocity);
    SetDataDouble(a, KFCURVEKEY_NEXT_LEFT_VELOCITY, nextLeftVelocity);
}

} // namespace kfcurve_detail
} // namespace zelsdk_2012_0

#endif
