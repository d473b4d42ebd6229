#ifndef ZEL_ANIMATION_FILTERS_KFCURVEFILTERKEYS_H
#define ZEL_ANIMATION_FILTERS_KFCURVEFILTERKEYS_H
// Internal: not part of the interface.

#include "animation/filters/kfcurvefilter.h"
#include "animation/kfcurve.h"
#include "animation/kzelanimcurve.h"
#include "core/ktime.h"

#include <cmath>
#include <cstdint>
#include <vector>

// What the two filter families share: the span's open ends, the key range of a span, the few
// key operations whose names differ between the curve engine's curves and the scene's, and
// the parking of keys that keeps edits near a moving cursor from shifting a whole curve.

namespace zelsdk_2012_0 {
namespace kfcurvefilter_detail {

/// The smallest 64-bit time counts as the lowest too.
inline bool IsLowest(KTime time) { return time.Get() <= KFCURVEFILTER_LOWEST_TIME.Get(); }
inline bool IsHighest(KTime time) { return time.Get() == KFCURVEFILTER_HIGHEST_TIME.Get(); }

/// How a fractional key index becomes a key: the curve engine truncates both ends, the scene
/// takes the floor of the start and the ceiling of the stop.
enum class Rounding
{
    eTruncate,
    eOutward
};

template <typename Curve>
int StartKey(Curve& curve, KTime start, Rounding)
{
    if (curve.KeyGetCount() <= 0)
        return -1;
    const KTime first = curve.KeyGetTime(0);
    // Truncation and floor agree from -0.5 up; both end at 0.
    const double index = std::floor(curve.KeyFind(start > first ? start : first));
    return index < 0.0 ? 0 : static_cast<int>(index);
}

template <typename Curve>
int StopKey(Curve& curve, KTime stop, Rounding rounding)
{
    const int count = curve.KeyGetCount();
    if (count <= 0)
        return -1;
    const KTime last = curve.KeyGetTime(count - 1);
    const double found = curve.KeyFind(stop < last ? stop : last);
    const double index = rounding == Rounding::eTruncate ? std::trunc(found) : std::ceil(found);
    if (index < 0.0)
        return 0;
    return index > count - 1 ? count - 1 : static_cast<int>(index);
}

/// Hands every non-null curve of an array to each, in order: true, or false for a null array
/// with a positive count.
template <typename Curve, typename Each>
bool EachCurve(Curve** curves, int count, Each each)
{
    if (!curves)
        return count <= 0;
    for (int i = 0; i < count; ++i) {
        if (curves[i])
            each(*curves[i]);
    }
    return true;
}

inline unsigned Interpolation(KFCurve& curve, int index) { return curve.KeyGetInterpolation(index); }
inline unsigned Interpolation(KZelAnimCurve& curve, int index) { return curve.KeyGetInterpolation(index); }
/// Bits 0xF00.
inline unsigned TangentMode(KFCurve& curve, int index) { return curve.KeyGetTangeantMode(index); }
inline unsigned TangentMode(KZelAnimCurve& curve, int index) { return curve.KeyGetTangentMode(index); }
/// Keys first to last, both included.
inline void RemoveKeys(KFCurve& curve, int first, int last) { curve.Delete(first, last); }
inline void RemoveKeys(KZelAnimCurve& curve, int first, int last) { curve.KeyRemove(first, last - first + 1); }
/// The curve-engine curve that holds the keys; null when the scene curve lends none.
inline KFCurve* EngineCurve(KFCurve& curve) { return &curve; }
inline KFCurve* EngineCurve(KZelAnimCurve& curve) { return curve.GetKFCurve(); }

/// Keys taken off the end of a curve and put back later in time order. An edit that moves
/// keys behind it costs what lies behind it; with the keys past a small window parked, edits
/// along a whole curve stay linear. The parked keys are copies of the keys' contents.
class ParkedKeys
{
public:
    /// Takes keys from index from to the last off the curve. Nothing for fewer than two keys
    /// there, for from below 1, or when the copies cannot be made.
    void Park(KFCurve& curve, int from);
    /// Puts back up to count keys, earliest first.
    void Restore(KFCurve& curve, int count);
    void RestoreAll(KFCurve& curve) { Restore(curve, Count()); }
    int Count() const { return static_cast<int>(mKeys.size()); }

private:
    /// The latest key first: the back is put back next.
    std::vector<KFCurveKey> mKeys;
};

/// With keys on frame, a start that is not a whole multiple of the period and lies past the
/// first period moves up to the next multiple. False when that leaves the time range.
bool AlignOnPeriod(KTime& start, KTime period);
/// The whole periods from start to stop, and whether a last sample at stop is added (with
/// addStopKey, when the span is not a whole number of periods). False for a reversed span, a
/// period of 0 or less, or more samples than a curve holds.
bool CountSamples(KTime start, KTime stop, KTime period, bool addStopKey, int64_t& periods, bool& extra);

/// Keys held past the cursor while parking, and the excess that triggers it.
constexpr int kParkingWindow = 8;
constexpr int kParkingSlack = 64;

} // namespace kfcurvefilter_detail
} // namespace zelsdk_2012_0

#endif
