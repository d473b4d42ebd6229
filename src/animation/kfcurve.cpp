#include "animation/kfcurve.h"

namespace zelsdk_2012_0 {

// The curve engine keeps no process-wide key storage yet.
void KFCurve::AllocateGlobals() {}

void KFCurve::FreeGlobals() {}

} // namespace zelsdk_2012_0
