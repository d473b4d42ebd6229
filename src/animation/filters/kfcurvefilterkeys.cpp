#include "animation/filters/kfcurvefilterkeys.h"

#include <algorithm>
#include <new>

namespace zelsdk_2012_0 {
namespace kfcurvefilter_detail {

bool AlignOnPeriod(KTime& start, KTime period)
{
    if (period.Get() <= 0 || start.Get() % period.Get() == 0)
        return true;
    const __int128 aligned = static_cast<__int128>(start.Get() / period.Get()) * period.Get();
    if (aligned <= 0)
        return true;
    const __int128 next = aligned + period.Get();
    if (next > KFCURVEFILTER_HIGHEST_TIME.Get())
        return false;
    start = KTime(static_cast<int64_t>(next));
    return true;
}

bool CountSamples(KTime start, KTime stop, KTime period, bool addStopKey, int64_t& periods, bool& extra)
{
    // No curve holds more keys.
    constexpr int64_t kMaxSamples = (0x7FFFFFFF / KEY_LIST_STEP) * KEY_LIST_STEP - 1;
    if (start >= stop || period.Get() <= 0)
        return false;
    const __int128 span = static_cast<__int128>(stop.Get()) - start.Get();
    const __int128 whole = span / period.Get();
    extra = addStopKey && span % period.Get() != 0;
    if (whole + (extra ? 1 : 0) + 1 > kMaxSamples)
        return false;
    periods = static_cast<int64_t>(whole);
    return true;
}

void ParkedKeys::Park(KFCurve& curve, int from)
{
    const int count = curve.KeyGetCount();
    // A single key would be removed by KeyRemove, which rewrites its neighbour's tangent.
    if (from < 1 || count - from < 2)
        return;
    const size_t needed = mKeys.size() + static_cast<size_t>(count - from);
    try {
        // Parking happens again and again: the room grows geometrically.
        if (needed > mKeys.capacity())
            mKeys.reserve(std::max(needed, 2 * mKeys.capacity()));
    } catch (const std::bad_alloc&) {
        return;
    }
    for (int i = count - 1; i >= from; --i)
        mKeys.push_back(curve.KeyGet(i));
    // Removing the last keys moves nothing and leaves the keys before them as they are.
    curve.Delete(from, count - 1);
}

void ParkedKeys::Restore(KFCurve& curve, int count)
{
    for (; count > 0 && !mKeys.empty(); --count) {
        KFCurveKey& key = mKeys.back();
        curve.KeyAdd(key.GetTime(), key);
        mKeys.pop_back();
    }
}

} // namespace kfcurvefilter_detail
} // namespace zelsdk_2012_0
