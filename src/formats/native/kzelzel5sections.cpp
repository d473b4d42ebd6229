/*
 * Writes scene settings, document information and thumbnails as nested fields, and reads back the
 * fog span. A section opens its field, then its block, writes its values and closes both in
 * reverse order; a missing close would leave later fields inside the wrong block. The functions
 * share no state but the engine's current place, so the order of calls is the order in the file.
 * Scene information and thumbnails have a content function apart from the framing one, for callers
 * that have already opened a block of their own.
 */
#include "formats/native/kzelzel5sections.h"

#include "core/ktime.h"
#include "fileio/kzel.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelglobalcamerasettings.h"
#include "scene/kzelgloballightsettings.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelglobaltimesettings.h"
#include "scene/kzelscene.h"
#include "scene/kzelthumbnail.h"

namespace zelsdk_2012_0 {

// A constant at namespace scope is local to its file by default; the extern declaration in the
// included header is what makes this array visible to other files.
const char* const kZel5ProducerCameraNames[7] = {"Producer Perspective", "Producer Top",  "Producer Front",
                                                 "Producer Right",       "Producer Left", "Producer Back",
                                                 "Producer Bottom"};

namespace {

// Takes the first three components from the colour and the alpha apart, so that the fog can pass a
// fixed 1 while the ambient colour passes its own fourth component.
void WriteColor(KZel& zel, const char* name, const KZelColor& color, double alpha)
{
    const double values[4] = {color[0], color[1], color[2], alpha};
    zel.FieldWrite4D(name, values);
}

void WriteBanner(KZel& zel, const char* title)
{
    zel.WriteComments(title);
    // The temporary string lives until the end of the full expression, so its buffer is valid
    // throughout the call.
    zel.WriteComments(KString('-', 52).Buffer());
}

} // namespace

void KZel5WriteAmbientRenderSettings(KZel& zel, KZelScene& scene)
{
    const KZelColor ambient = scene.GetGlobalSettings().GetAmbientColor();
    zel.FieldWriteBegin("AmbientRenderSettings");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Version", 101);
    WriteColor(zel, "AmbientLightColor", ambient, ambient[3]);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

void KZel5WriteFogOptions(KZel& zel, KZelScene& scene)
{
    KZelGlobalLightSettings& light = scene.GlobalLightSettings();
    zel.FieldWriteBegin("FogOptions");
    zel.FieldWriteBlockBegin();
    // The field's name has always been spelled so; readers look for it.
    zel.FieldWriteB("FlogEnable", light.GetFogEnable());
    // Stored as the enumerator's number, so renumbering the enum would change the meaning of
    // existing files.
    zel.FieldWriteI("FogMode", static_cast<int>(light.GetFogMode()));
    zel.FieldWriteD("FogDensity", light.GetFogDensity());
    zel.FieldWriteD("FogStart", light.GetFogStart());
    zel.FieldWriteD("FogEnd", light.GetFogEnd());
    WriteColor(zel, "FogColor", light.GetFogColor(), 1.0);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

void KZel5ReadFogSpan(KZel& zel, KZelGlobalLightSettings& light)
{
    const double start = zel.FieldReadD("FogStart", 0.0);
    const double end = zel.FieldReadD("FogEnd", 0.0);
    // Each setter holds its value to the other end of the span as it stands: with the start
    // at 0 first, any stored span fits.
    light.SetFogStart(0.0);
    // Had the settings held 100 to 200 and the file 10 to 50, setting the end to 50 at once would
    // run into the start at 100. The steps go 0 to 200, 0 to 50, then 10 to 50.
    light.SetFogEnd(end);
    light.SetFogStart(start);
}

void KZel5WriteShadowPlanes(KZel& zel, KZelScene& scene)
{
    KZelGlobalLightSettings& light = scene.GlobalLightSettings();
    // Without planes the whole section is left out, and with it "UseShadow" and "ShadowIntensity".
    const int count = light.GetShadowPlaneCount();
    if (count <= 0)
        return;
    zel.FieldWriteBegin("ShadowPlanes");
    zel.FieldWriteBlockBegin();
    WriteBanner(zel, "Shadow Planes Section ");
    zel.FieldWriteI("Version", 108);
    zel.FieldWriteI("Count", count);
    for (int i = 0; i < count; ++i) {
        const KZelGlobalLightSettings::KZelShadowPlane* plane = light.GetShadowPlane(i);
        if (!plane)
            continue;
        // One field of seven values and no block: origin x, y, z, normal x, y, z, then 1 or 0 for
        // enabled. A reader has to take them in this order.
        zel.FieldWriteBegin("Plane");
        for (int k = 0; k < 3; ++k)
            zel.FieldWriteD(plane->mOrigin[k]);
        for (int k = 0; k < 3; ++k)
            zel.FieldWriteD(plane->mNormal[k]);
        zel.FieldWriteI(plane->mEnable ? 1 : 0);
        zel.FieldWriteEnd();
    }
    zel.FieldWriteB("UseShadow", light.GetShadowEnable());
    zel.FieldWriteD("ShadowIntensity", light.GetShadowIntensity());
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

void KZel5WriteRendererSetting(KZel& zel, KZelScene& scene)
{
    zel.FieldWriteBegin("RendererSetting");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteS("DefaultCamera", scene.GetGlobalSettings().GetDefaultCamera());
    zel.FieldWriteI("DefaultViewingMode", static_cast<int>(scene.GlobalCameraSettings().GetDefaultViewingMode()));
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

void KZel5WriteTimeFields(KZel& zel, KZelScene& scene, bool legacyTimeMode)
{
    const KTime::ETimeMode mode = scene.GetGlobalSettings().GetTimeMode();
    KZelGlobalTimeSettings& time = scene.GlobalTimeSettings();
    if (legacyTimeMode)
        zel.FieldWriteI("TimeMode", KTime_GetOldTimeModeCorrespondance(mode));
    // Written for both layouts, from the same mode as "TimeMode", which only the legacy layout has
    // besides.
    zel.FieldWriteS("FrameRate", KTime_GetGlobalFrameRateString(mode));
    zel.FieldWriteI("TimeFormat", static_cast<int>(time.GetTimeProtocol()));
    zel.FieldWriteI("SnapOnFrames", static_cast<int>(time.GetSnapOnFrameMode()));
    zel.FieldWriteI("ReferenceTimeIndex", time.GetCurrentTimeMarker());
    for (int i = 0; i < time.GetTimeMarkerCount(); ++i) {
        const KZelGlobalTimeSettings::KZelTimeMarker* marker = time.GetTimeMarker(i);
        if (!marker)
            continue;
        zel.FieldWriteBegin("TimeMarker");
        // The marker's name is the field's own value, so it goes before the block opens.
        zel.FieldWriteS(marker->mName);
        zel.FieldWriteBlockBegin();
        zel.FieldWriteT("Time", marker->mTime);
        zel.FieldWriteI("Loop", marker->mLoop ? 1 : 0);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
}

void KZel5WriteTimeSettings6(KZel& zel, KZelScene& scene)
{
    zel.FieldWriteBegin("Settings");
    zel.FieldWriteBlockBegin();
    KZel5WriteTimeFields(zel, scene, false);
    KTimeSpan span;
    scene.GetGlobalSettings().GetTimelineDefaultTimeSpan(span);
    // The raw 64-bit count of the time, with no conversion to seconds or frames that could round
    // it.
    zel.FieldWriteLL("TimeLineStartTime", span.GetStart().Get());
    zel.FieldWriteLL("TimeLineStopTime", span.GetStop().Get());
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

void KZel5WriteSceneInfoContent(KZel& zel, const KZelDocumentInfo& info)
{
    zel.FieldWriteS("Type", "UserData");
    zel.FieldWriteI("Version", 100);
    // A document without a thumbnail just has no such field; "MetaData" follows either way.
    if (const KZelThumbnail* thumbnail = info.GetSceneThumbnail())
        KZel5WriteThumbnail(zel, *thumbnail);
    zel.FieldWriteBegin("MetaData");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Version", 100);
    zel.FieldWriteS("Title", info.mTitle);
    zel.FieldWriteS("Subject", info.mSubject);
    zel.FieldWriteS("Author", info.mAuthor);
    zel.FieldWriteS("Keywords", info.mKeywords);
    zel.FieldWriteS("Revision", info.mRevision);
    zel.FieldWriteS("Comment", info.mComment);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

void KZel5WriteSceneInfo(KZel& zel, const KZelDocumentInfo* info)
{
    if (!info)
        return;
    zel.FieldWriteBegin("SceneInfo");
    zel.FieldWriteS("SceneInfo::GlobalInfo");
    zel.FieldWriteBlockBegin();
    KZel5WriteSceneInfoContent(zel, *info);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

void KZel5WriteThumbnailContent(KZel& zel, const KZelThumbnail& thumbnail)
{
    zel.FieldWriteI("Version", 100);
    zel.FieldWriteI("Format", static_cast<int>(thumbnail.GetDataFormat()));
    // The number of the size enumerator, not a byte count; the length of the data comes from
    // GetSizeInBytes.
    zel.FieldWriteI("Size", static_cast<int>(thumbnail.GetSize()));
    zel.FieldWriteI("ImageEncoding", 0);
    zel.FieldWriteBegin("ImageData");
    const unsigned char* image = thumbnail.GetThumbnailImage();
    // A null image gives 0 bytes, so "ImageData" is still written, but empty.
    const unsigned long bytes = image ? thumbnail.GetSizeInBytes() : 0;
    for (unsigned long i = 0; i < bytes; ++i)
        zel.FieldWriteI(image[i]);
    zel.FieldWriteEnd();
}

void KZel5WriteThumbnail(KZel& zel, const KZelThumbnail& thumbnail)
{
    // Tested here and not in the content function, which writes its fields even for a thumbnail
    // whose size is not set.
    if (thumbnail.GetSize() == KZelThumbnail::eNOT_SET)
        return;
    zel.FieldWriteBegin("Thumbnail");
    zel.FieldWriteBlockBegin();
    KZel5WriteThumbnailContent(zel, thumbnail);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

} // namespace zelsdk_2012_0
