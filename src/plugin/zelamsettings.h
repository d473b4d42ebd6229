#ifndef ZEL_PLUGIN_ZELAMSETTINGS_H
#define ZEL_PLUGIN_ZELAMSETTINGS_H
// Internal: not part of the interface.

#include <cstddef>
#include <cstdint>

/// A number of the host's configuration read as atoi reads it (blanks, a sign, the digits up
/// to the first other character; 0 without digits), saturating at the int limits instead of
/// overflowing.
int ZelAM_ConfigInt(const char* text);

/// Whether a configuration text is "Yes", without regard to case.
bool ZelAM_ConfigYes(const char* text);

/// The settings the plug-in and the host's save dialog exchange, a record of 40 bytes: the
/// dialog passes through the bytes it does not know.
struct ZelAM_SaveSettings
{
    bool mEmbedMedia;
    /// Zero-terminated; when not empty, the export copies it into an option.
    char mText[33];
    bool mOneTakePerFile;
    bool mUseTakeName;
    /// 0 binary, 1 ASCII, or the id of a writer a plug-in library added.
    int32_t mFormat;
};
static_assert(sizeof(ZelAM_SaveSettings) == 40, "the save dialog's record has 40 bytes");
static_assert(offsetof(ZelAM_SaveSettings, mOneTakePerFile) == 34 && offsetof(ZelAM_SaveSettings, mUseTakeName) == 35 &&
                  offsetof(ZelAM_SaveSettings, mFormat) == 36,
              "the save dialog reads its fields at fixed offsets");

#endif
