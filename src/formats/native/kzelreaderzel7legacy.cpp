// The version-7 reader's "Version5" block: the scene settings in the form older files kept
// them (ambient light, fog, shadow planes, time settings, renderer settings), read into the
// scene's global objects when a file has them.

#include "core/ktime.h"
#include "fileio/kzel.h"
#include "formats/native/kzelnativereader.h"
#include "formats/native/kzelreaderzel7impl.h"
#include "formats/native/kzelzel5sections.h"
#include "scene/kzelglobalcamerasettings.h"
#include "scene/kzelgloballightsettings.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelglobaltimesettings.h"
#include "scene/kzelscene.h"

#include <algorithm>

namespace zelsdk_2012_0 {

namespace {

// Each reader here moves the field cursor of the shared mZel into one named block, copies what it
// finds into the scene's global settings, and closes what it opened. When the block is missing,
// ambient light, fog and renderer settings stay as they are. Shadow planes and time settings are
// cleared or reset before the search, so they lose earlier values either way. Stored mode numbers
// pass a range check, and short colour fields are filled up with zeros.
const char* const kProducerCameras[] = {"Producer Perspective", "Producer Top",  "Producer Bottom", "Producer Front",
                                        "Producer Back",        "Producer Right", "Producer Left",  "Camera Switcher"};

/// Up to four doubles of the field; those it lacks stay 0.
void ReadDoubles(KZel& zel, const char* name, double* values, int count)
{
    for (int i = 0; i < count; ++i)
        values[i] = 0.0;
    if (!zel.FieldReadBegin(name))
        return;
    // Both bounds are needed: with a count of 4 and a field of three numbers, the loop stops after
    // the third and the fourth place keeps its 0.
    for (int i = 0; i < count && zel.FieldReadGetRemain() > 0; ++i)
        values[i] = zel.FieldReadD();
    zel.FieldReadEnd();
}

/// A stored number of one of the settings' enumerations: a value outside it is no mode and
/// keeps the current one.
template <typename E>
E ReadEnum(KZel& zel, const char* name, E current, int last)
{
    // The current value is also the default of the read, so an absent field passes the range check
    // as itself.
    const int value = zel.FieldReadI(name, static_cast<int>(current));
    // The bound is inclusive, so callers pass the highest enumerator, and the check fits only
    // enumerations that run from 0 without gaps.
    return value >= 0 && value <= last ? static_cast<E>(value) : current;
}

} // namespace

// Drops the "Model::" prefix for the listed cameras only: "Model::Producer Top" becomes "Producer
// Top", while "Model::Camera1" comes back whole.
KString KZel7ProducerCameraName(const KString& name)
{
    const char* const prefix = "Model::";
    // The 7 is the length of the prefix and must change with it. A name that is nothing but the
    // prefix is returned unchanged, so the bare name below has at least one character.
    if (name.GetLen() <= 7 || name.Left(7) != prefix)
        return name;
    const KString bare = name.Right(name.GetLen() - 7);
    for (const char* producer : kProducerCameras) {
        if (bare == producer)
            return bare;
    }
    return name;
}

void KZel7ReadAmbientRenderSettings(KZelReaderZel7Impl& reader, KZelScene& scene)
{
    KZel& zel = *reader.mZel;
    if (!zel.FieldReadBegin("AmbientRenderSettings"))
        return;
    // Once the field is there the colour is set even if its block does not open, and then all four
    // components are 0.
    double colour[4] = {};
    if (zel.FieldReadBlockBegin()) {
        ReadDoubles(zel, "AmbientLightColor", colour, 4);
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
    scene.GetGlobalSettings().SetAmbientColor(KZelColor(colour[0], colour[1], colour[2], colour[3]));
}

void KZel7ReadFogOptions(KZelReaderZel7Impl& reader, KZelScene& scene)
{
    KZel& zel = *reader.mZel;
    if (!KZelEnterBlock(zel, "FogOptions"))
        return;
    KZelGlobalLightSettings& light = scene.GlobalLightSettings();
    // The field's name is spelled so in the files; "FogEnable" is not it.
    light.SetFogEnable(zel.FieldReadB("FlogEnable", false));
    // The fallback is linear, not the light's present mode, so a missing or out-of-range number
    // gives linear fog.
    light.SetFogMode(ReadEnum(zel, "FogMode", KZelGlobalLightSettings::eLINEAR,
                              KZelGlobalLightSettings::eSQUAREROOT_EXPONENTIAL));
    light.SetFogDensity(zel.FieldReadD("FogDensity", 0.0));
    KZel5ReadFogSpan(zel, light);
    double colour[3] = {};
    ReadDoubles(zel, "FogColor", colour, 3);
    // Only three components are read from the file, so alpha is fixed at 1.
    light.SetFogColor(KZelColor(colour[0], colour[1], colour[2], 1.0));
    KZelLeaveBlock(zel);
}

void KZel7ReadShadowPlanes(KZelReaderZel7Impl& reader, KZelScene& scene)
{
    KZel& zel = *reader.mZel;
    KZelGlobalLightSettings& light = scene.GlobalLightSettings();
    // Planes are removed before the block is looked for, so a file without one leaves the list
    // empty, and a second read does not add to the first.
    light.RemoveAllShadowPlanes();
    if (!KZelEnterBlock(zel, "ShadowPlanes"))
        return;
    // With a count of 0 or less, the shadow switch and intensity are not read either and keep
    // their values.
    const int count = zel.FieldReadI("Count", 0);
    if (count > 0) {
        // No more turns than the block holds planes, whatever the count says.
        const int turns = std::min(count, zel.FieldGetInstanceCount("Plane"));
        for (int i = 0; i < turns; ++i) {
            if (!zel.FieldReadBegin("Plane"))
                continue;
            // Three numbers of origin come first, then three of normal. A short record leaves the
            // rest at 0.
            double values[6] = {};
            for (double& value : values) {
                if (zel.FieldReadGetRemain() > 0)
                    value = zel.FieldReadD();
            }
            KZelGlobalLightSettings::KZelShadowPlane plane;
            plane.mOrigin = KZelVector4(values[0], values[1], values[2], 0.0);
            plane.mNormal = KZelVector4(values[3], values[4], values[5], 0.0);
            // The enable flag is the seventh value. A record that ends before it gives a disabled
            // plane.
            plane.mEnable = zel.FieldReadGetRemain() > 0 ? zel.FieldReadB() : false;
            zel.FieldReadEnd();
            light.AddShadowPlane(plane);
        }
        light.SetShadowEnable(zel.FieldReadB("UseShadow", false));
        light.SetShadowIntensity(zel.FieldReadD("ShadowIntensity", 0.0));
    }
    KZelLeaveBlock(zel);
}

void KZel7ReadTimeSettings(KZelReaderZel7Impl& reader, KZelScene& scene)
{
    KZel& zel = *reader.mZel;
    KZelGlobalTimeSettings& time = scene.GlobalTimeSettings();
    // The reset comes first, so the defaults passed to the reads below are the restored ones, not
    // values left from an earlier scene.
    time.RestoreDefaultSettings();
    if (!KZelEnterBlock(zel, "Settings"))
        return;
    KZelGlobalSettings& settings = scene.GetGlobalSettings();
    // The text "0.0" stands both for an absent field and for a file that relies on the older
    // "TimeMode" number. The comparison is exact, so "0" would go through the frame rate
    // conversion.
    const KString rate(zel.FieldReadC("FrameRate", "0.0"));
    const int current = static_cast<int>(settings.GetTimeMode());
    const KTime::ETimeMode mode = rate == "0.0" ? KTime_GetTimeModeFromOldValue(zel.FieldReadI("TimeMode", current))
                                                : KTime_GetTimeModeFromFrameRate(rate.Buffer());
    // Mode and timeline span are each kept in two settings objects and are written to both, so
    // that they agree.
    settings.SetTimeMode(mode);
    time.SetTimeMode(mode);
    time.SetTimeProtocol(ReadEnum(zel, "TimeFormat", time.GetTimeProtocol(), KTime::eTimeProtocolDefault));
    time.SetSnapOnFrameMode(
        ReadEnum(zel, "SnapOnFrames", time.GetSnapOnFrameMode(), KZelGlobalTimeSettings::eSNAP_PLAY_ON_FRAME));
    KTime start, stop;
    start.Set(zel.FieldReadLL("TimeLineStartTime", 0));
    stop.Set(zel.FieldReadLL("TimeLineStopTime", 46186158000LL));
    const KTimeSpan span(start, stop);
    time.SetTimelineDefautTimeSpan(span);
    settings.SetTimelineDefaultTimeSpan(span);
    const int markers = zel.FieldGetInstanceCount("TimeMarker");
    for (int i = 0; i < markers; ++i) {
        if (!zel.FieldReadBegin("TimeMarker"))
            break;
        KZelGlobalTimeSettings::KZelTimeMarker marker;
        marker.mName = KZelObject::StripPrefix(zel.FieldReadS());
        // A marker without a block is dropped, name included, but its field is still closed below.
        if (zel.FieldReadBlockBegin()) {
            marker.mTime.Set(zel.FieldReadLL("Time", 0));
            marker.mLoop = zel.FieldReadI("Loop", 0) != 0;
            time.AddTimeMarker(marker);
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }
    // The index refers to the marker list, so it is read after the markers are added, and only if
    // there are some.
    if (time.GetTimeMarkerCount() > 0)
        time.SetCurrentTimeMarker(zel.FieldReadI("ReferenceTimeIndex", time.GetCurrentTimeMarker()));
    KZelLeaveBlock(zel);
}

void KZel7ReadRendererSetting(KZelReaderZel7Impl& reader, KZelScene& scene)
{
    KZel& zel = *reader.mZel;
    if (!KZelEnterBlock(zel, "RendererSetting"))
        return;
    KZelGlobalSettings& settings = scene.GetGlobalSettings();
    // The present camera is the default of the read, so a file without the field writes the same
    // camera back after the prefix handling.
    const KString current = settings.GetDefaultCamera();
    const KString stored(zel.FieldReadC("DefaultCamera", current.Buffer()));
    const KString name = KZel7ProducerCameraName(KZelObject::StripPrefix(stored.Buffer()));
    settings.SetDefaultCamera(name.Buffer());
    KZelGlobalCameraSettings& cameras = scene.GlobalCameraSettings();
    cameras.SetDefaultViewingMode(ReadEnum(zel, "DefaultViewingMode", cameras.GetDefaultViewingMode(),
                                           KZelGlobalCameraSettings::eMODELS_ONLY));
    KZelLeaveBlock(zel);
}

} // namespace zelsdk_2012_0
