#ifndef ZEL_PLUGIN_ZELAMTIMES_H
#define ZEL_PLUGIN_ZELAMTIMES_H
// Internal: not part of the interface.

#include "core/karraytemplate.h"
#include "core/kstring.h"
#include "core/ktime.h"
#include "plugin/host/ktime.h"

class KImage;
class KTake;
namespace zelsdk_2012_0 {
class KZelScene;
class KZelThumbnail;
class KZelTakeInfo;
class KZelTexture;
} // namespace zelsdk_2012_0

// Host and SDK times count the same ticks.
::KTime ZelAM_ToHostTime(const zelsdk_2012_0::KTime& time);
zelsdk_2012_0::KTime ZelAM_ToZelTime(const ::KTime& time);
::KTimeSpan ZelAM_ToHostTimeSpan(const zelsdk_2012_0::KTimeSpan& span);
zelsdk_2012_0::KTimeSpan ZelAM_ToZelTimeSpan(const ::KTimeSpan& span);
/// Modes 1 to 14 mean the same on both sides; any other code is the default mode 0.
int ZelAM_ToHostTimeMode(int sdkMode);
int ZelAM_ToZelTimeMode(int hostMode);

/// Name, import name, description, spans of the host take, selected. The scene is not used.
void ZelAM_FillTakeInfo(zelsdk_2012_0::KZelScene* scene, KTake* hostTake, zelsdk_2012_0::KZelTakeInfo* takeInfo);
/// Appends a new take info for every take of the host scene (only the current one when asked),
/// with the selected flag given; the list's owner deletes them.
void ZelAM_CollectTakeInfos(zelsdk_2012_0::KArrayTemplate<zelsdk_2012_0::KZelTakeInfo*>& list, bool selected,
                            bool currentOnly);

/// A new host image of the thumbnail: 64 or 128 pixels a side, RGBA (host format 2) or RGB (3).
/// Null for a null thumbnail and for one without a size of 64 or 128.
KImage* ZelAM_ToHostImage(const zelsdk_2012_0::KZelThumbnail* thumbnail);
/// The thumbnail from the image: BGR orders turned to RGB, 128 pixels for an image exactly 128
/// wide, else 64; an image of another size is resampled to that size. Null (nothing changed)
/// when either is null or the image has no pixels.
zelsdk_2012_0::KZelThumbnail* ZelAM_ToZelThumbnail(KImage* image, zelsdk_2012_0::KZelThumbnail* thumbnail);

/// The host's mapping code of the texture's projection; 0 for a null texture.
int ZelAM_ToHostTextureMapping(const zelsdk_2012_0::KZelTexture* texture);
/// The reader (import) or writer id of the plug-in's manager for the file's extension, as the
/// registry answers it.
int ZelAM_FindFormatByExtension(const char* fileName, bool import);

typedef bool (*ZelAM_ProgressCallback)(float percentage, zelsdk_2012_0::KString status);
/// Texts and percentages to the host's progress when the user wants details, else only the
/// percentages. Neither cancels.
ZelAM_ProgressCallback ZelAM_GetProgressCallback();
bool ZelAM_DetailedProgress(float percentage, zelsdk_2012_0::KString status);
bool ZelAM_PercentageProgress(float percentage, zelsdk_2012_0::KString status);
/// "UserInterface" / "DisplayLoadingSavingDetails" of "@Application.txt" is exactly "Yes"
/// (the default).
bool ZelAM_DisplayLoadingSavingDetails();

#endif
