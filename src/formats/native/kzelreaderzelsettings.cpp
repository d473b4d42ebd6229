// The version-5 reader's settings sections (light, fog, shadow planes, time, renderer, the
// producer cameras of old files), the password check, the scene information and thumbnails.

#include "core/ktime.h"
#include "fileio/kzel.h"
#include "formats/native/kzelreaderzelimpl.h"
#include "formats/native/kzelzel5sections.h"
#include "scene/kzelcamera.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelglobalcamerasettings.h"
#include "scene/kzelgloballightsettings.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelglobaltimesettings.h"
#include "scene/kzelscene.h"
#include "scene/kzelthumbnail.h"

#include <algorithm>
#include <cstring>

namespace zelsdk_2012_0 {

namespace {

// The bottom camera is mapped too: without it a default camera or camera block named after it
// would name no camera.
const char* const kMappedCameraNames[] = {"Producer Perspective", "Producer Top",   "Producer Bottom", "Producer Front",
                                          "Producer Back",        "Producer Right", "Producer Left",   "Camera Switcher"};

/// Reads the markers of the current "Settings" block; the stored current marker is applied
/// once, when all markers are there (a setter refusing an index past those held so far
/// would lose every index above 0).
void ReadTimeMarkers(KZel& zel, KZelGlobalTimeSettings& time)
{
    // The loop bound is the number of "TimeMarker" fields in the block that the caller has open,
    // so this must run between the caller's FieldReadBlockBegin and FieldReadBlockEnd.
    const int count = zel.FieldGetInstanceCount("TimeMarker");
    for (int i = 0; i < count; ++i) {
        KZelGlobalTimeSettings::KZelTimeMarker marker;
        if (!zel.FieldReadBegin("TimeMarker"))
            continue;
        // The marker's name is the value of the field itself, not a field of its block, so it is
        // read before the block is opened.
        marker.mName = KZelObject::StripPrefix(zel.FieldReadS());
        if (zel.FieldReadBlockBegin()) {
            marker.mTime = zel.FieldReadT("Time");
            marker.mLoop = zel.FieldReadI("Loop", 0) != 0;
            // A marker is added just when it has a block; a field with a name alone is passed
            // over, and the markers after it move down one index.
            time.AddTimeMarker(marker);
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }
    // With no markers the stored index is not even read. With markers but no "ReferenceTimeIndex",
    // the current index is set again.
    if (time.GetTimeMarkerCount() > 0)
        time.SetCurrentTimeMarker(zel.FieldReadI("ReferenceTimeIndex", time.GetCurrentTimeMarker()));
}

/// The mode a "Settings" block gives: its "FrameRate" text, else its legacy "TimeMode",
/// else the current mode's number read as if it were a legacy one (old files did so).
KTime::ETimeMode ReadTimeMode(KZel& zel, KTime::ETimeMode fallback)
{
    // The default "0.0" doubles as the sign for "no such field", so a file that really stores
    // "0.0" also goes on to "TimeMode".
    const KString rate(zel.FieldReadS("FrameRate", "0.0"));
    if (rate != "0.0")
        return KTime_GetTimeModeFromFrameRate(rate.Buffer());
    return KTime_GetTimeModeFromOldValue(zel.FieldReadI("TimeMode", static_cast<int>(fallback)));
}

/// A stored number of one of the settings' enumerations: a value outside it keeps the
/// fallback (such a value is no mode at all).
template <typename E>
E ReadEnum(KZel& zel, const char* name, E fallback, int last)
{
    // The bound is inclusive: with a last value of 2, a stored 2 is taken, while 3 or -1 gives the
    // fallback, as does a missing field. Callers must pass the highest enumerator as the last one.
    const int value = zel.FieldReadI(name, static_cast<int>(fallback));
    return value >= 0 && value <= last ? static_cast<E>(value) : fallback;
}

KZelColor ReadColor(KZel& zel, const char* name, double alpha, bool keepAlpha)
{
    double values[4] = {0.0, 0.0, 0.0, 0.0};
    const double defaults[4] = {0.0, 0.0, 0.0, 0.0};
    zel.FieldRead4D(name, values, defaults);
    return KZelColor(values[0], values[1], values[2], keepAlpha ? values[3] : alpha);
}

} // namespace

// A file without protection accepts whatever password is given, since the test stops before
// CheckPassword is called.
bool KZelReaderZelImpl::CheckFilePassword(const KString& password)
{
    return !mZel->IsPasswordProtected() || mZel->CheckPassword(password.Buffer());
}

// Chooses between two layouts. Files before version 6 hold the sections at the current level and
// take their camera and time settings from ReadLegacySettings; later ones wrap the sections in a
// "Version5" block.
void KZelReaderZelImpl::ReadGlobalSettings()
{
    KZel& zel = *mZel;
    KZelGlobalLightSettings& light = mScene->GlobalLightSettings();
    if (zel.IsBeforeVersion6()) {
        // The defaults come first because the section readers below return early when their
        // section is missing, which would otherwise leave values from an earlier read in the
        // scene.
        light.RestoreDefaultSettings();
        ReadAmbientRenderSettings();
        ReadFogOptions();
        ReadShadowPlanes();
        ReadLegacySettings();
        return;
    }
    if (!zel.FieldReadBegin("Version5"))
        return;
    if (zel.FieldReadBlockBegin()) {
        // The light defaults are restored once the block is open, so a file without "Version5"
        // leaves the scene's settings as they were.
        light.RestoreDefaultSettings();
        ReadAmbientRenderSettings();
        ReadFogOptions();
        ReadShadowPlanes();
        ReadTimeSettings();
        ReadRendererSetting();
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
}

// Once the section is there a colour is set in any case: a section without a block gives black
// with alpha 0, while a missing section changes nothing.
void KZelReaderZelImpl::ReadAmbientRenderSettings()
{
    KZel& zel = *mZel;
    if (!zel.FieldReadBegin("AmbientRenderSettings"))
        return;
    KZelColor ambient(0.0, 0.0, 0.0, 0.0);
    if (zel.FieldReadBlockBegin()) {
        ambient = ReadColor(zel, "AmbientLightColor", 0.0, true);
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
    // The ambient colour is held in two places, the light settings and the global settings; both
    // get the same value so that they agree.
    mScene->GlobalLightSettings().SetAmbientColor(ambient);
    mScene->GetGlobalSettings().SetAmbientColor(ambient);
}

// A fog section replaces the flag, mode, density and colour as a whole: a field it lacks falls
// back to off, linear, 0.0 or black, not to the value the scene held before.
void KZelReaderZelImpl::ReadFogOptions()
{
    KZel& zel = *mZel;
    if (!zel.FieldReadBegin("FogOptions"))
        return;
    if (zel.FieldReadBlockBegin()) {
        KZelGlobalLightSettings& light = mScene->GlobalLightSettings();
        light.SetFogEnable(zel.FieldReadB("FlogEnable", false));
        light.SetFogMode(ReadEnum(zel, "FogMode", KZelGlobalLightSettings::eLINEAR,
                                  KZelGlobalLightSettings::eSQUAREROOT_EXPONENTIAL));
        light.SetFogDensity(zel.FieldReadD("FogDensity", 0.0));
        KZel5ReadFogSpan(zel, light);
        // Fog has no stored alpha of its own here: the fourth number is dropped and alpha is set
        // to 1.0.
        light.SetFogColor(ReadColor(zel, "FogColor", 1.0, false));
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
}

void KZelReaderZelImpl::ReadShadowPlanes()
{
    KZel& zel = *mZel;
    KZelGlobalLightSettings& light = mScene->GlobalLightSettings();
    // The old planes go before the section is looked for, so a file without "ShadowPlanes" ends
    // with no planes instead of those from before.
    light.RemoveAllShadowPlanes();
    if (!zel.FieldReadBegin("ShadowPlanes"))
        return;
    if (zel.FieldReadBlockBegin()) {
        const int count = zel.FieldReadI("Count", 0);
        // The count governs the whole section: when it is 0, negative or missing, "UseShadow" and
        // "ShadowIntensity" are not read either and keep their present values.
        if (count > 0) {
            // No more planes than the block holds, whatever the count says.
            const int planes = std::min(count, zel.FieldGetInstanceCount("Plane"));
            for (int i = 0; i < planes; ++i) {
                if (!zel.FieldReadBegin("Plane"))
                    continue;
                KZelGlobalLightSettings::KZelShadowPlane plane;
                // The values of a plane have no names, just an order: three for the origin, three
                // for the normal, then the enable flag. A short record is filled up, so 0, 1, 2, 5
                // gives origin (0, 1, 2), normal (5, 0, 0) and an enabled plane.
                for (int k = 0; k < 3; ++k)
                    plane.mOrigin[k] = zel.FieldReadGetRemain() > 0 ? zel.FieldReadD() : 0.0;
                for (int k = 0; k < 3; ++k)
                    plane.mNormal[k] = zel.FieldReadGetRemain() > 0 ? zel.FieldReadD() : 0.0;
                // A record that ends before the flag means an enabled plane; a stored 0 turns it
                // off.
                plane.mEnable = zel.FieldReadGetRemain() > 0 ? zel.FieldReadI() != 0 : true;
                light.AddShadowPlane(plane);
                zel.FieldReadEnd();
            }
            light.SetShadowEnable(zel.FieldReadB("UseShadow", false));
            light.SetShadowIntensity(zel.FieldReadD("ShadowIntensity", 0.0));
        }
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
}

void KZelReaderZelImpl::ReadTimeSettings()
{
    KZel& zel = *mZel;
    KZelGlobalTimeSettings& time = mScene->GlobalTimeSettings();
    // Restoring first gives a file without "Settings" the default times, and makes those defaults
    // the fallbacks for the fields read below.
    time.RestoreDefaultSettings();
    if (!zel.FieldReadBegin("Settings"))
        return;
    if (zel.FieldReadBlockBegin()) {
        KZelGlobalSettings& settings = mScene->GetGlobalSettings();
        // The fallback mode comes from the global settings, not from the time settings just
        // restored. The result is then written to both, which keeps the two in step.
        const KTime::ETimeMode mode = ReadTimeMode(zel, settings.GetTimeMode());
        settings.SetTimeMode(mode);
        time.SetTimeMode(mode);
        time.SetTimeProtocol(ReadEnum(zel, "TimeFormat", time.GetTimeProtocol(), KTime::eTimeProtocolDefault));
        time.SetSnapOnFrameMode(ReadEnum(zel, "SnapOnFrames", time.GetSnapOnFrameMode(),
                                         KZelGlobalTimeSettings::eSNAP_PLAY_ON_FRAME));
        // The markers are fields of the same "Settings" block, so they are read before it is
        // closed.
        ReadTimeMarkers(zel, time);
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
}

void KZelReaderZelImpl::ReadRendererSetting()
{
    KZel& zel = *mZel;
    if (!zel.FieldReadBegin("RendererSetting"))
        return;
    if (zel.FieldReadBlockBegin()) {
        KZelGlobalSettings& settings = mScene->GetGlobalSettings();
        KZelGlobalCameraSettings& cameras = mScene->GlobalCameraSettings();
        const KString current = settings.GetDefaultCamera();
        // A missing "DefaultCamera" gives the current name back. That name goes through the same
        // mapping as a stored one, so a known producer camera loses its "Model::" prefix either
        // way.
        const KString name = MapProducerCameraName(KString(zel.FieldReadS("DefaultCamera", current.Buffer())));
        // The default camera's name is kept in both the global settings and the camera settings,
        // so a change to one must be made to the other.
        settings.SetDefaultCamera(name.Buffer());
        cameras.SetDefaultCamera(name.Buffer());
        cameras.SetDefaultViewingMode(ReadEnum(zel, "DefaultViewingMode", cameras.GetDefaultViewingMode(),
                                               KZelGlobalCameraSettings::eMODELS_ONLY));
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
}

// The counterpart of ReadTimeSettings and ReadRendererSetting for files before version 6. It
// writes to the camera and time settings alone and leaves the global settings untouched.
void KZelReaderZelImpl::ReadLegacySettings()
{
    KZel& zel = *mZel;
    KZelGlobalCameraSettings& cameras = mScene->GlobalCameraSettings();
    KZelGlobalTimeSettings& time = mScene->GlobalTimeSettings();
    // Both groups are reset before anything is read, because either section below may be missing
    // and the second one returns early.
    cameras.RestoreDefaultSettings();
    time.RestoreDefaultSettings();

    if (zel.FieldReadBegin("RendererSetting")) {
        if (zel.FieldReadBlockBegin()) {
            const KString current(cameras.GetDefaultCamera());
            const KString name = MapProducerCameraName(KString(zel.FieldReadS("DefaultCamera", current.Buffer())));
            cameras.SetDefaultCamera(name.Buffer());
            cameras.SetDefaultViewingMode(ReadEnum(zel, "DefaultViewingMode", cameras.GetDefaultViewingMode(),
                                                   KZelGlobalCameraSettings::eMODELS_ONLY));
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }

    if (!zel.FieldReadBegin("Settings"))
        return;
    if (zel.FieldReadBlockBegin()) {
        // This array and the names below run in parallel: entry k of one belongs to entry k of the
        // other, and the loop's bound of 7 is their length. A new camera needs a change in all
        // three places.
        KZelCamera* const producers[] = {
            cameras.GetCameraProducerPerspective(), cameras.GetCameraProducerTop(),  cameras.GetCameraProducerBottom(),
            cameras.GetCameraProducerFront(),       cameras.GetCameraProducerBack(), cameras.GetCameraProducerRight(),
            cameras.GetCameraProducerLeft()};
        const char* const names[] = {"Producer Perspective", "Producer Top",   "Producer Bottom", "Producer Front",
                                     "Producer Back",        "Producer Right", "Producer Left"};
        // The reader comes as a function pointer that is tested before use; when it is null the
        // camera blocks are skipped, but the time fields are still read.
        const KZel5CameraReader read = KZel5ReadSections::ProducerCamera();
        const int count = zel.FieldGetInstanceCount("Camera");
        for (int i = 0; i < count; ++i) {
            if (!zel.FieldReadBegin("Camera"))
                continue;
            // The camera's name is the field's own value and has to be read before its block is
            // opened.
            const KString name = MapProducerCameraName(KZelObject::StripPrefix(zel.FieldReadS()));
            for (int k = 0; k < 7; ++k) {
                // A camera that matches no entry, "Camera Switcher" for one, runs through the loop
                // without its block being opened, and just its field is closed.
                if (name != names[k] || !producers[k] || !read)
                    continue;
                if (zel.FieldReadBlockBegin()) {
                    read(*this, *producers[k]);
                    zel.FieldReadBlockEnd();
                }
                // The names differ from one another, so after a match no other entry can fit.
                break;
            }
            zel.FieldReadEnd();
        }
        // Here the fallback is the mode the time settings were just reset to, whereas
        // ReadTimeSettings falls back on the global settings.
        time.SetTimeMode(ReadTimeMode(zel, time.GetTimeMode()));
        time.SetTimeProtocol(ReadEnum(zel, "TimeFormat", time.GetTimeProtocol(), KTime::eTimeProtocolDefault));
        time.SetSnapOnFrameMode(ReadEnum(zel, "SnapOnFrames", time.GetSnapOnFrameMode(),
                                         KZelGlobalTimeSettings::eSNAP_PLAY_ON_FRAME));
        ReadTimeMarkers(zel, time);
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
}

// Drops "Model::" from the names of the known cameras and from no others: "Model::Producer Top"
// becomes "Producer Top", while "Model::Cube" and a plain "Producer Top" come back unchanged.
KString KZelReaderZelImpl::MapProducerCameraName(const KString& name)
{
    static const KString model("Model::");
    // The length test also turns back a bare "Model::", which has no name after the prefix. Both
    // comparisons mind the case.
    if (name.GetLen() <= model.GetLen() || std::strncmp(name.Buffer(), model.Buffer(), model.GetLen()) != 0)
        return name;
    const char* rest = name.Buffer() + model.GetLen();
    for (const char* known : kMappedCameraNames) {
        if (std::strcmp(rest, known) == 0)
            return KString(rest);
    }
    return name;
}

// ---------------------------------------------------------------------------------------
// Scene information and thumbnails

KZelDocumentInfo* KZelReaderZelImpl::ReadSceneInfo()
{
    // Answers null when the section, its block or a usable type is missing. The object is created
    // through the manager and is not attached to the scene here; that is left to the caller.
    KZel& zel = *mZel;
    if (!zel.FieldReadBegin("SceneInfo"))
        return nullptr;
    KZelDocumentInfo* info = nullptr;
    if (zel.FieldReadBlockBegin()) {
        info = ReadSceneInfoContent(KString(zel.FieldReadS("Type", "")));
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
    return info;
}

// Needs the "SceneInfo" block open and leaves it open for the caller to close, on the early
// returns too. The type is compared without regard to case, so "userdata" is accepted.
KZelDocumentInfo* KZelReaderZelImpl::ReadSceneInfoContent(const KString& type)
{
    if (type.CompareNoCase("UserData") != 0)
        return nullptr;
    KZelDocumentInfo* info = KZelDocumentInfo::Create(&mManager, "");
    if (!info)
        return nullptr;
    KZel& zel = *mZel;
    // The number is read but not used: the fields below are the same for every version.
    zel.FieldReadI("Version", 100);
    // ReadThumbnail answers null when there is no thumbnail it can keep, and that null is passed
    // on as it is.
    info->SetSceneThumbnail(ReadThumbnail());
    if (zel.FieldReadBegin("MetaData")) {
        if (zel.FieldReadBlockBegin()) {
            zel.FieldReadI("Version", 100);
            info->mTitle = zel.FieldReadS("Title", "");
            info->mSubject = zel.FieldReadS("Subject", "");
            info->mAuthor = zel.FieldReadS("Author", "");
            info->mKeywords = zel.FieldReadS("Keywords", "");
            info->mRevision = zel.FieldReadS("Revision", "");
            info->mComment = zel.FieldReadS("Comment", "");
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }
    return info;
}

// A thumbnail is kept when its block opens, its encoding is 0 and its size is a known one.
// Otherwise the object made at the start is destroyed again and the caller gets null.
KZelThumbnail* KZelReaderZelImpl::ReadThumbnail()
{
    KZel& zel = *mZel;
    if (!zel.FieldReadBegin("Thumbnail"))
        return nullptr;
    KZelThumbnail* thumbnail = KZelThumbnail::Create(&mManager, "");
    bool kept = false;
    if (thumbnail && zel.FieldReadBlockBegin()) {
        zel.FieldReadI("Version", 100);
        // Two formats are told apart: 0 stays 0 and every other number counts as 1.
        thumbnail->SetDataFormat(static_cast<KZelThumbnail::EDataFormat>(zel.FieldReadI("Format", 0) == 0 ? 0 : 1));
        const int size = zel.FieldReadI("Size", 0);
        // The number is checked against the known sizes before it is cast; any other becomes
        // eNOT_SET, which makes the thumbnail be turned down below.
        const bool known = size == KZelThumbnail::e64x64 || size == KZelThumbnail::e128x128 ||
                           size == KZelThumbnail::eCUSTOM_SIZE;
        thumbnail->SetSize(known ? static_cast<KZelThumbnail::EImageSize>(size) : KZelThumbnail::eNOT_SET);
        const int encoding = zel.FieldReadI("ImageEncoding", 0);
        // The buffer and its byte count are asked for after format and size are set, so that they
        // belong to the image the file describes.
        unsigned char* image = thumbnail->GetThumbnailImage();
        const unsigned long bytes = image ? thumbnail->GetSizeInBytes() : 0;
        kept = encoding == 0 && thumbnail->GetSize() != KZelThumbnail::eNOT_SET;
        if (kept && bytes > 0) {
            // What "ImageData" does not hold stays zero.
            std::memset(image, 0, bytes);
            if (zel.FieldReadBegin("ImageData")) {
                // Two limits hold at once: the byte count stops a long record from running past
                // the buffer, and the remaining values stop a short one early. The cast keeps the
                // low eight bits, so 256 is stored as 0.
                for (unsigned long i = 0; i < bytes && zel.FieldReadGetRemain() > 0; ++i)
                    image[i] = static_cast<unsigned char>(zel.FieldReadI());
                zel.FieldReadEnd();
            }
        }
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
    // This runs after the field is closed, so a thumbnail turned down leaves the file position the
    // same as one that was kept.
    if (!kept && thumbnail) {
        thumbnail->Destroy();
        thumbnail = nullptr;
    }
    return thumbnail;
}

} // namespace zelsdk_2012_0
