/*
 * Holds one process-wide time mode and custom rate, turns ticks into frames with them, and runs
 * the player's callbacks. GetFrame asks for mode 0, which resolves to the global mode, so a mode
 * change can alter the frame of the same ticks. Callbacks are sorted as they are registered, so a
 * round simply walks them in order.
 */
#include "plugin/host/ktime.h"

#include "core/ktime.h"

#include <algorithm>
#include <cmath>

namespace {

int sGlobalMode = 6; // 30 frames a second until the scene says otherwise
double sCustomRate = 30.0;

} // namespace

bool KTimeSpan::IsFinite() const
{
    return mStart.Get() != KTime::kInfinite && mStart.Get() != KTime::kMinusInfinite &&
           mStop.Get() != KTime::kInfinite && mStop.Get() != KTime::kMinusInfinite;
}

int64_t KTime::GetFrame() const
{
    // The small allowance keeps a time computed from a frame in that frame despite rounding.
    const double frames = static_cast<double>(mTime) * KTime_GetFrameRate(0) / static_cast<double>(kOneSecond);
    // With the allowance, 2.9999999 frames becomes 3.0000009 and lands in frame 3. Flooring puts
    // -0.5 in frame -1, where a plain cast would give 0.
    return static_cast<int64_t>(std::floor(frames + 1e-6));
}

int KTime_GetGlobalTimeMode() { return sGlobalMode; }

void KTime_SetGlobalTimeMode(int mode, double frameRate)
{
    if (mode < 1 || mode > 14)
        return;
    sGlobalMode = mode;
    // Mode 14 without a positive rate still becomes the global mode, with the custom rate set
    // earlier.
    if (mode == 14 && frameRate > 0.0)
        sCustomRate = frameRate;
}

double KTime_GetFrameRate(int mode)
{
    if (mode == 0)
        mode = sGlobalMode;
    if (mode == 14)
        return sCustomRate;
    return zelsdk_2012_0::KTime::GetFrameRate(static_cast<zelsdk_2012_0::KTime::ETimeMode>(mode));
}

void BCore_SetGlobalTimeMode(int mode, double frameRate) { KTime_SetGlobalTimeMode(mode, frameRate); }

KTimingManager& KTimingManager::TheOne()
{
    static KTimingManager manager;
    return manager;
}

// Assigning a fresh manager also drops the registered callbacks and the open transaction count.
void KTimingManager::Reset() { *this = KTimingManager(); }

void KTimingManager::RegisterCallback(int id, void* object, Callback function, int order)
{
    UnregisterCallback(id, object, function);
    const Registered entry{id, object, function, order};
    // The upper bound puts an entry behind those of equal order, so ties run in the order they
    // were registered.
    const auto place = std::upper_bound(mCallbacks.begin(), mCallbacks.end(), entry,
                                        [](const Registered& a, const Registered& b) { return a.mOrder < b.mOrder; });
    mCallbacks.insert(place, entry);
}

bool KTimingManager::UnregisterCallback(int id, void* object, Callback function)
{
    const auto found = std::find_if(mCallbacks.begin(), mCallbacks.end(), [&](const Registered& entry) {
        return entry.mId == id && entry.mObject == object && entry.mFunction == function;
    });
    if (found == mCallbacks.end())
        return false;
    mCallbacks.erase(found);
    return true;
}

void KTimingManager::CallCallbacks()
{
    // A callback may unregister itself or others: each runs only while still registered.
    const std::vector<Registered> round = mCallbacks;
    // Walks the copy, since a callback that registers or unregisters would invalidate iterators
    // into mCallbacks.
    for (const Registered& entry : round) {
        const bool registered = std::any_of(mCallbacks.begin(), mCallbacks.end(), [&](const Registered& e) {
            return e.mId == entry.mId && e.mObject == entry.mObject && e.mFunction == entry.mFunction;
        });
        if (registered)
            entry.mFunction(entry.mObject);
    }
}

KTimingManager* BCore_GetTimingManager() { return &KTimingManager::TheOne(); }
