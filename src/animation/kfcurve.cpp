#include "animation/kfcurve.h"

namespace zelsdk_2012_0 {

void KFCurveEvent::Add(int type, int keyIndex)
{
    mType |= type;
    ++mEventCount;
    if (mFirstKeyIndex == -1 || keyIndex < mFirstKeyIndex)
        mFirstKeyIndex = keyIndex;
    if (keyIndex > mLastKeyIndex)
        mLastKeyIndex = keyIndex;
}

void KFCurveEvent::Clear()
{
    mType = 0;
    mFirstKeyIndex = -1;
    mLastKeyIndex = -1;
    mEventCount = 0;
}

// The curve engine keeps no process-wide key storage yet.
void KFCurve::AllocateGlobals() {}

void KFCurve::FreeGlobals() {}

} // namespace zelsdk_2012_0
