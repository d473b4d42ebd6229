#ifndef ZEL_PLUGIN_ZELAMSETTINGS_H
#define ZEL_PLUGIN_ZELAMSETTINGS_H
// Internal: not part of the interface.

/// A number of the host's configuration read as atoi reads it (blanks, a sign, the digits up
/// to the first other character; 0 without digits), saturating at the int limits instead of
/// overflowing.
int ZelAM_ConfigInt(const char* text);

#endif
