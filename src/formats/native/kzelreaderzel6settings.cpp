// The version-6 reader's scene settings (time, light, renderer, camera switcher, global
// settings object, the embedded pose scene), document information, thumbnails and the summary
// extension section.

#include "core/kzelmemoryallocator.h"
#include "fileio/kzel.h"
#include "formats/native/kzelnativereader.h"
#include "formats/native/kzelreaderzel6content.h"
#include "formats/native/kzelzel5sections.h"
#include "io/kzelimporter.h"
#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzelcharacterpose.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelglobalcamerasettings.h"
#include "scene/kzelgloballightsettings.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelglobaltimesettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "scene/kzeltakeinfo.h"
#include "scene/kzelthumbnail.h"

#include <cstring>

namespace zelsdk_2012_0 {

namespace {

// Reads the scene-wide records of a version-6 file into the scene's time, light, camera and global
// settings, builds thumbnails and document information, and writes a summary extension section.
// The block readers open a named block, copy its fields and leave it again; when the block is
// absent they return early, so whatever was set before that point stays. Time mode, timeline span,
// ambient colour and default camera live in two settings objects and are handed to both, apart
// from one time-mode case. Thumbnail and document-information readers return new objects, or null,
// for the caller to attach. A pose scene is imported by a nested importer over the same open file,
// which borrows the reader's IO settings and puts them back afterwards.
typedef KZelReaderZel6Impl Reader;

/// An embedded pose scene holds a document that may hold pose scenes again: a file cannot
/// make the reader recurse without end.
constexpr int kMaxPoseSceneDepth = 8;
// Counted per thread, so imports running on different threads do not use up each other's depth. It
// is raised only around the nested Import call; once it stands at 8, a further pose scene block is
// entered and left without being imported.
thread_local int tPoseSceneDepth = 0;

// ReadPoseSceneRecord switches these options off for the nested import and restores them
// afterwards. Its two loops and its array of saved values are written for 8 entries, so adding or
// removing an option here means changing them too.
const char* const kPoseSceneOptions[] = {
    "Import|AdvOptGrp|FileFormat|Zel|Model",     "Import|AdvOptGrp|FileFormat|Zel|Material",
    "Import|AdvOptGrp|FileFormat|Zel|Texture",   "Import|AdvOptGrp|FileFormat|Zel|Shape",
    "Import|AdvOptGrp|FileFormat|Zel|Gobo",      "Import|AdvOptGrp|FileFormat|Zel|Pivot",
    "Import|AdvOptGrp|FileFormat|Zel|Animation", "Import|AdvOptGrp|FileFormat|Zel|Global_Settings"};

/// A stored number of one of the settings' enumerations: a value outside it keeps the fallback.
template <typename E>
E ReadEnum(KZel& zel, const char* name, E fallback, int last)
{
    // The fallback also serves as the default of the read, so an absent field and an out-of-range
    // number end the same way. The bound is inclusive: with last at 3, a stored 3 is cast, while 4
    // and -1 give the fallback. This suits only enumerations numbered from 0 without gaps.
    const int value = zel.FieldReadI(name, static_cast<int>(fallback));
    return value >= 0 && value <= last ? static_cast<E>(value) : fallback;
}

void ReadAmbient(KZel& zel, KZelScene& scene)
{
    // Without the block the global settings object keeps the ambient colour it already has, while
    // the light settings keep the defaults that ReadLightSettingsRecords restored just before.
    if (!KZelEnterBlock(zel, "AmbientRenderSettings"))
        return;
    double values[4] = {0.0, 0.0, 0.0, 0.0};
    const double defaults[4] = {0.0, 0.0, 0.0, 0.0};
    zel.FieldRead4D("AmbientLightColor", values, defaults);
    const KZelColor colour(values[0], values[1], values[2], values[3]);
    // Both objects hold an ambient colour of their own; setting one alone would leave them
    // disagreeing.
    scene.GlobalLightSettings().SetAmbientColor(colour);
    scene.GetGlobalSettings().SetAmbientColor(colour);
    KZelLeaveBlock(zel);
}

void ReadFog(KZel& zel, KZelScene& scene)
{
    // A file without fog options keeps the restored defaults. Once the block exists, a missing
    // field is set to the fallback given here instead.
    if (!KZelEnterBlock(zel, "FogOptions"))
        return;
    KZelGlobalLightSettings& light = scene.GlobalLightSettings();
    light.SetFogEnable(zel.FieldReadB("FlogEnable", false));
    light.SetFogMode(
        ReadEnum(zel, "FogMode", KZelGlobalLightSettings::eLINEAR, KZelGlobalLightSettings::eSQUAREROOT_EXPONENTIAL));
    light.SetFogDensity(zel.FieldReadD("FogDensity", 0.0));
    KZel5ReadFogSpan(zel, light);
    double values[4] = {0.0, 0.0, 0.0, 0.0};
    const double defaults[4] = {0.0, 0.0, 0.0, 0.0};
    zel.FieldRead4D("FogColor", values, defaults);
    // Four numbers are read but only three are passed on, so the stored fourth component has no
    // effect on the fog colour.
    light.SetFogColor(KZelColor(values[0], values[1], values[2]));
    KZelLeaveBlock(zel);
}

void ReadShadowPlanes(KZel& zel, KZelScene& scene)
{
    KZelGlobalLightSettings& light = scene.GlobalLightSettings();
    // Planes are dropped before the block is looked for: a file without shadow planes ends with
    // none, and reading twice does not pile them up.
    light.RemoveAllShadowPlanes();
    if (!KZelEnterBlock(zel, "ShadowPlanes"))
        return;
    const int count = zel.FieldReadI("Count", 0);
    // The enable flag and the intensity are read only together with at least one announced plane.
    // With a count of 0, or no count, both stay as they were before this call.
    if (count >= 1) {
        // No more tries than the block holds planes, whatever the count says.
        const int tries = count < zel.FieldGetInstanceCount("Plane") ? count : zel.FieldGetInstanceCount("Plane");
        // A count of 1000 with 2 planes present gives 2 tries, and a count of 1 with 3 planes
        // present gives 1. The index is not used to find a plane; each FieldReadBegin goes on to
        // the next one.
        for (int i = 0; i < tries; ++i) {
            if (!zel.FieldReadBegin("Plane"))
                continue;
            KZelGlobalLightSettings::KZelShadowPlane plane;
            // The values have no names, so the read order is the format: three for the origin,
            // three for the normal, then the enable flag. The fourth components are not stored and
            // are set to 0 here.
            for (int k = 0; k < 3; ++k)
                plane.mOrigin[k] = zel.FieldReadD();
            plane.mOrigin[3] = 0.0;
            for (int k = 0; k < 3; ++k)
                plane.mNormal[k] = zel.FieldReadD();
            plane.mNormal[3] = 0.0;
            plane.mEnable = zel.FieldReadB();
            light.AddShadowPlane(plane);
            zel.FieldReadEnd();
        }
        light.SetShadowEnable(zel.FieldReadB("UseShadow", false));
        light.SetShadowIntensity(zel.FieldReadD("ShadowIntensity", 0.0));
    }
    KZelLeaveBlock(zel);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Settings

void KZel6Content::ReadSettingsRecord(KZelReaderZel6Impl& reader, KZelScene& scene)
{
    KZel& zel = *reader.mZel;
    KZelGlobalTimeSettings& time = scene.GlobalTimeSettings();
    // Defaults come first, so that a file without a "Settings" block still leaves the time
    // settings in a known state and markers or modes of an earlier read do not linger.
    time.RestoreDefaultSettings();
    if (!KZelEnterBlock(zel, "Settings"))
        return;
    KZelGlobalSettings& settings = scene.GetGlobalSettings();
    // "0.0" doubles as the sign for no rate. A text such as "24.0" is looked up as a frame rate;
    // an absent field or a stored "0.0" sends the choice to the numeric "TimeMode", which goes
    // through the conversion from old values.
    const KString rate(zel.FieldReadS("FrameRate", "0.0"));
    const KTime::ETimeMode mode =
        rate == "0.0" ? KTime_GetTimeModeFromOldValue(zel.FieldReadI("TimeMode", static_cast<int>(settings.GetTimeMode())))
                      : KTime_GetTimeModeFromFrameRate(rate.Buffer());
    // Writers store the mode 0 (the process-wide one) as the rate it stands for: the settings
    // object's own 0 stays when the record names that rate.
    const bool standsFor = reader.mSceneSettingsRead && settings.TimeMode.Get() == KTime::eTimeModeDefault &&
                           settings.GetTimeMode() == mode;
    // Overwriting the 0 with the concrete mode would tie the settings object to that mode and end
    // its link to the process-wide one. The test relies on GetTimeMode resolving the 0, while
    // TimeMode.Get returns it raw, and on the settings object having been read before this record.
    if (!standsFor)
        settings.SetTimeMode(mode);
    // The time settings get the concrete mode in either case, also when the settings object keeps
    // its 0.
    time.SetTimeMode(mode);
    time.SetTimeProtocol(ReadEnum(zel, "TimeFormat", time.GetTimeProtocol(), KTime::eTimeProtocolDefault));
    time.SetSnapOnFrameMode(
        ReadEnum(zel, "SnapOnFrames", time.GetSnapOnFrameMode(), KZelGlobalTimeSettings::eSNAP_PLAY_ON_FRAME));
    const KTimeSpan span(KTime(zel.FieldReadLL("TimeLineStartTime", 0)),
                         KTime(zel.FieldReadLL("TimeLineStopTime", 46186158000LL)));
    // The span is held twice, like the mode, and both copies are set from the same two fields so
    // that they agree.
    time.SetTimelineDefautTimeSpan(span);
    settings.SetTimelineDefaultTimeSpan(span);
    const int count = zel.FieldGetInstanceCount("TimeMarker");
    for (int i = 0; i < count; ++i) {
        KZelGlobalTimeSettings::KZelTimeMarker marker;
        if (!zel.FieldReadBegin("TimeMarker"))
            continue;
        marker.mName = KZelObject::StripPrefix(zel.FieldReadS());
        // A marker counts only with its block: one that has just a name is read over and not
        // added. The field is closed in both cases, since the next marker could not be reached
        // with this one still open.
        if (zel.FieldReadBlockBegin()) {
            marker.mTime = zel.FieldReadT("Time");
            marker.mLoop = zel.FieldReadI("Loop", marker.mLoop ? 1 : 0) != 0;
            zel.FieldReadBlockEnd();
            time.AddTimeMarker(marker);
        }
        zel.FieldReadEnd();
    }
    // The index refers to the markers added above, so it is read after the loop and only if at
    // least one marker was kept. An absent field leaves the current marker as it is.
    if (time.GetTimeMarkerCount() > 0)
        time.SetCurrentTimeMarker(zel.FieldReadI("ReferenceTimeIndex", time.GetCurrentTimeMarker()));
    KZelLeaveBlock(zel);
}

void KZel6Content::ReadLightSettingsRecords(KZelReaderZel6Impl& reader, KZelScene& scene)
{
    KZel& zel = *reader.mZel;
    // The three records are optional and independent of one another. Restoring the defaults once,
    // ahead of them, is what gives a meaning to each missing block.
    scene.GlobalLightSettings().RestoreDefaultSettings();
    ReadAmbient(zel, scene);
    ReadFog(zel, scene);
    ReadShadowPlanes(zel, scene);
}

void KZel6Content::ReadRendererSettingRecord(KZelReaderZel6Impl& reader, KZelScene& scene)
{
    KZel& zel = *reader.mZel;
    if (!KZelEnterBlock(zel, "RendererSetting"))
        return;
    KZelGlobalSettings& settings = scene.GetGlobalSettings();
    KZelGlobalCameraSettings& cameras = scene.GlobalCameraSettings();
    // The camera already set in the global settings object is the default of the read, so a block
    // without "DefaultCamera" passes that name on to the camera settings as well.
    const KString current = settings.GetDefaultCamera();
    const KString name =
        MapProducerCameraName(KZelObject::StripPrefix(zel.FieldReadS("DefaultCamera", current.Buffer())));
    settings.SetDefaultCamera(name.Buffer());
    cameras.SetDefaultCamera(name.Buffer());
    cameras.SetDefaultViewingMode(ReadEnum(zel, "DefaultViewingMode", cameras.GetDefaultViewingMode(),
                                           KZelGlobalCameraSettings::eMODELS_ONLY));
    KZelLeaveBlock(zel);
}

KString KZel6Content::MapProducerCameraName(const KString& name)
{
    static const char* const kNames[] = {"Producer Perspective", "Producer Top",   "Producer Bottom",
                                         "Producer Front",       "Producer Back",  "Producer Right",
                                         "Producer Left",        "Camera Switcher"};
    // Only an exact, case-sensitive match after the 7 characters of "Model::" loses the prefix.
    // "Model::Producer Top" becomes "Producer Top"; "Model::Cube" and "Producer Top" come back
    // unchanged.
    const char* text = name.Buffer();
    if (std::strncmp(text, "Model::", 7) != 0)
        return name;
    for (const char* known : kNames) {
        if (std::strcmp(text + 7, known) == 0)
            return KString(known);
    }
    return name;
}

void KZel6Content::ReadSwitcherRecord(KZelReaderZel6Impl& reader, KZelScene& scene)
{
    KZel& zel = *reader.mZel;
    if (!KZelEnterBlock(zel, "Switcher"))
        return;
    // The block has been entered by now, so it must be left even when the scene has no switcher;
    // the test therefore wraps only the read.
    if (KZelCameraSwitcher* switcher = scene.GlobalCameraSettings().GetCameraSwitcher())
        ReadCameraSwitcherIndices(reader, *switcher);
    KZelLeaveBlock(zel);
}

bool KZel6Content::ReadCameraSwitcherIndices(KZelReaderZel6Impl& reader, KZelCameraSwitcher& switcher)
{
    KZel& zel = *reader.mZel;
    switcher.SetDefaultCameraIndex(zel.FieldReadI("CameraId", 0));
    // A camera's place in this list is its meaning: index 1 stands for the first name. Names left
    // from before would shift every new one. FixCameraSwitcherIndices later turns these places
    // into positions among the scene's cameras.
    switcher.ClearCameraNames();
    if (zel.FieldReadBegin("CameraIndexName")) {
        // The list has no stored count; names are taken until the field is used up.
        while (zel.FieldReadGetRemain() > 0) {
            KString name = KZelObject::StripPrefix(zel.FieldReadS());
            switcher.AddCameraName(const_cast<char*>(name.Buffer()));
        }
        zel.FieldReadEnd();
    }
    return true;
}

bool KZel6Content::ReadPoseSceneRecord(KZelReaderZel6Impl& reader, KZelCharacterPose& pose)
{
    KZel& zel = *reader.mZel;
    if (!KZelEnterBlock(zel, "PoseScene"))
        return false;
    KZelNode* root = pose.GetRootNode();
    KZelScene* target = root ? root->GetScene() : nullptr;
    bool imported = false;
    // Four things must hold: a root node, a scene to import into, IO settings, and room in the
    // nesting depth. Otherwise the block is skipped and the result is false, the same as for a
    // failed import.
    if (target && tPoseSceneDepth < kMaxPoseSceneDepth && reader.mIOSettings) {
        KZelImporter* importer = KZelImporter::Create(&reader.mManager, "");
        if (importer) {
            // The importer is given the reader's own settings object, not a copy. Options changed
            // for the pose scene would therefore show in the rest of the outer import unless they
            // are restored.
            importer->SetIOSettings(reader.mIOSettings);
            KZelIOSettings& io = *reader.mIOSettings;
            bool saved[8];
            for (int i = 0; i < 8; ++i) {
                saved[i] = io.GetBoolProp(kPoseSceneOptions[i], false);
                io.SetBoolProp(kPoseSceneOptions[i], false);
            }
            const bool before = zel.IsBeforeVersion6();
            // The flag belongs to the file object shared with the outer reader, so its earlier
            // value is saved and put back right after the import, whether that succeeded or not.
            zel.SetIsBeforeVersion6(true);
            ++tPoseSceneDepth;
            imported = importer->Import(target, &zel);
            --tPoseSceneDepth;
            zel.SetIsBeforeVersion6(before);
            for (int i = 0; i < 8; ++i)
                io.SetBoolProp(kPoseSceneOptions[i], saved[i]);
            importer->Destroy();
        }
    }
    KZelLeaveBlock(zel);
    return imported;
}

void KZel6Content::ReadGlobalSettingsObject(KZelReaderZel6Impl& reader, KZelGlobalSettings& settings)
{
    // The version is read but nothing depends on it; the contents come entirely from the property
    // block.
    reader.mZel->FieldReadI("Version", 1000);
    reader.ReadObjectProperties(&settings);
}

// ---------------------------------------------------------------------------------------
// Document information and thumbnails

KZelThumbnail* KZel6Content::ReadThumbnailRecord(KZelReaderZel6Impl& reader)
{
    KZel& zel = *reader.mZel;
    if (!zel.FieldReadBegin("Thumbnail"))
        return nullptr;
    KZelThumbnail* thumbnail = KZelThumbnail::Create(&reader.mManager, "");
    bool kept = false;
    if (thumbnail && zel.FieldReadBlockBegin()) {
        zel.FieldReadI("Version", 100);
        thumbnail->SetDataFormat(zel.FieldReadI("Format", 0) == 0 ? KZelThumbnail::eRGB_24 : KZelThumbnail::eRGBA_32);
        const int size = zel.FieldReadI("Size", 0);
        const bool known =
            size == KZelThumbnail::e64x64 || size == KZelThumbnail::e128x128 || size == KZelThumbnail::eCUSTOM_SIZE;
        thumbnail->SetSize(known ? static_cast<KZelThumbnail::EImageSize>(size) : KZelThumbnail::eNOT_SET);
        // A thumbnail is kept only with encoding 0 and one of the three known sizes. An unknown
        // size was turned into eNOT_SET just above, so it fails here too. An absent "ImageData"
        // field does not by itself reject the thumbnail.
        kept = zel.FieldReadI("ImageEncoding", 0) == 0 && thumbnail->GetSize() != KZelThumbnail::eNOT_SET;
        if (kept && zel.FieldReadBegin("ImageData")) {
            unsigned char* image = thumbnail->GetThumbnailImage();
            // Data format and size are set by now, and they have to be: the byte count asked for
            // here belongs to the image they describe. The loop is bound by that count and not by
            // the file, so surplus values are ignored.
            const unsigned long bytes = image ? thumbnail->GetSizeInBytes() : 0;
            // Values the field does not hold read as 0.
            for (unsigned long i = 0; i < bytes; ++i)
                image[i] = static_cast<unsigned char>(zel.FieldReadGetRemain() > 0 ? zel.FieldReadI() : 0);
            zel.FieldReadEnd();
        }
        reader.ReadPropertyBlock(thumbnail, reader.mZel, true);
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
    // The object is made before its contents are known, so one that turns out unusable is
    // destroyed here and the caller sees null, as it does for a missing field.
    if (!kept && thumbnail) {
        thumbnail->Destroy();
        thumbnail = nullptr;
    }
    return thumbnail;
}

KZelDocumentInfo* KZel6Content::ReadDocumentInfoRecord(KZelReaderZel6Impl& reader, const KString& type)
{
    // The comparison ignores case; any other type gives null before an object is created. The
    // caller must already have the enclosing block open.
    if (type.CompareNoCase("UserData") != 0)
        return nullptr;
    KZelDocumentInfo* info = KZelDocumentInfo::Create(&reader.mManager, "");
    if (!info)
        return nullptr;
    KZel& zel = *reader.mZel;
    zel.FieldReadI("Version", 0);
    // May hand over null, when the record has no thumbnail or an unusable one.
    info->SetSceneThumbnail(ReadThumbnailRecord(reader));
    if (KZelEnterBlock(zel, "MetaData")) {
        zel.FieldReadI("Version", 0);
        info->mTitle = zel.FieldReadS("Title", "");
        info->mSubject = zel.FieldReadS("Subject", "");
        info->mAuthor = zel.FieldReadS("Author", "");
        info->mKeywords = zel.FieldReadS("Keywords", "");
        info->mRevision = zel.FieldReadS("Revision", "");
        info->mComment = zel.FieldReadS("Comment", "");
        KZelLeaveBlock(zel);
    }
    reader.ReadObjectProperties(info, reader.mZel, true);
    return info;
}

KZelDocumentInfo* KZel6Content::ReadSceneInfoRecord(KZelReaderZel6Impl& reader)
{
    KZel& zel = *reader.mZel;
    if (!KZelEnterBlock(zel, "SceneInfo"))
        return nullptr;
    KZelDocumentInfo* info = ReadDocumentInfoRecord(reader, KString(zel.FieldReadS("Type", "")));
    KZelLeaveBlock(zel);
    return info;
}

// ---------------------------------------------------------------------------------------
// Summary

bool KZel6Content::WriteSummaryExtension(KZelReaderZel6Impl& reader, bool overwriteLastExtension)
{
    if (!reader.mZel)
        return false;
    KZel& zel = *reader.mZel;
    // Failing to open the section is an ordinary outcome reported by the result. The error is
    // cleared so that it does not remain on the file object for later callers to find.
    if (!zel.ProjectCreateExtensionSection(overwriteLastExtension)) {
        zel.GetError().ClearLastError();
        return false;
    }
    // Builds the full option path: "Model_Count" becomes
    // "Import|AdvOptGrp|FileFormat|Zel|Model_Count".
    const auto option = [&](const char* name) { return KString("Import|AdvOptGrp|FileFormat|Zel|") + name; };
    zel.FieldWriteBegin("Summary");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Version", 101);
    zel.FieldWriteB("Template", reader.BoolOption("Template", false));
    zel.FieldWriteB("PasswordProtection", reader.BoolOption("Password_Enable", false));
    zel.FieldWriteBegin("ContentCount");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteS("Version", "100");
    const char* const counts[][2] = {{"Model", "Model_Count"},         {"Device", "Device_Count"},
                                     {"Character", "Character_Count"}, {"Actor", "Actor_Count"},
                                     {"Constraint", "Constraint_Count"}, {"Media", "Media_Count"}};
    // The counts are those stored in the options, not a fresh count of the scene's objects; a
    // missing option is written as 0.
    for (const auto& pair : counts)
        zel.FieldWriteI(pair[0], reader.IntOption(option(pair[1]).Buffer(), 0));
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    if (reader.mSceneInfo)
        KZel5WriteSceneInfo(zel, reader.mSceneInfo);
    zel.FieldWriteBegin("Takes");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Version", 101);
    zel.FieldWriteS("Current", reader.StringOption(option("Current_Take_Name").Buffer(), KString()));
    // Null entries are left out, so the number of "Take" fields can be lower than the size of the
    // array. Comments and thumbnail are written only when the take has them.
    for (int i = 0; i < reader.mTakeInfos.GetCount(); ++i) {
        const KZelTakeInfo* take = reader.mTakeInfos[i];
        if (!take)
            continue;
        zel.FieldWriteBegin("Take");
        zel.FieldWriteS(take->mName);
        zel.FieldWriteBlockBegin();
        if (!take->mDescription.IsEmpty())
            zel.FieldWriteS("Comments", take->mDescription);
        zel.FieldWriteTS("LocalTime", take->mLocalTimeSpan);
        zel.FieldWriteTS("ReferenceTime", take->mReferenceTimeSpan);
        if (const KZelThumbnail* thumbnail = take->GetTakeThumbnail())
            KZel5WriteThumbnail(zel, *thumbnail);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    // The blocks and fields opened above are closed from the inside out before the section itself;
    // a new early return in between would leave the section half written.
    zel.ProjectCloseSection();
    return true;
}

} // namespace zelsdk_2012_0
