#include "plugin/host/ktime.h"

#include "core/ktime.h"

namespace {

int sGlobalMode = 6; // 30 frames a second until the scene says otherwise
double sCustomRate = 30.0;

} // namespace

bool KTimeSpan::IsFinite() const
{
    return mStart.Get() != KTime::kInfinite && mStart.Get() != KTime::kMinusInfinite &&
           mStop.Get() != KTime::kInfinite && mStop.Get() != KTime::kMinusInfinite;
}

int KTime_GetGlobalTimeMode() { return sGlobalMode; }

void KTime_SetGlobalTimeMode(int mode, double frameRate)
{
    if (mode < 1 || mode > 14)
        return;
    sGlobalMode = mode;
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

void KTimingManager::Reset() { *this = KTimingManager(); }

KTimingManager* BCore_GetTimingManager() { return &KTimingManager::TheOne(); }
