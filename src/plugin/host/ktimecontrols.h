#ifndef ZEL_PLUGIN_HOST_KTIMECONTROLS_H
#define ZEL_PLUGIN_HOST_KTIMECONTROLS_H
// Internal: not part of the interface.

#include "plugin/host/kstring.h"

// The host's lists of frame rates for time controls, in the global time format.

/// The rate names, separated by "~".
KString KTime_GetControlStringList();
/// The position of the host time mode in that list; -1 when it is not listed.
int KTime_GetFrameRateStringListIndex(int mode);
/// The host time mode at that position of the list; 0 outside it.
int KTime_GetFrameRateStringListMode(int index);

#endif
