/*
 * Reads and writes one motion file through the SDK: a stream object holds the scene, and a
 * settings object holds the format, the options and the file's takes. Import and Export both take
 * the caller's settings or make their own for the call, start an SDK importer or exporter with
 * them, run it under the host's progress and destroy it again. A successful import leaves its
 * scene in the stream, and an export needs a scene there. A separate helper turns an option's
 * short name into its full property path, which depends on the direction and the kind of file.
 */
#include "plugin/kmotionstream.h"

#include "core/kerror.h"
#include "io/kzelexporter.h"
#include "io/kzelimporter.h"
#include "io/kzeliosettings.h"
#include "object/kzeldatatype.h"
#include "plugin/host/kfilepath.h"
#include "plugin/host/kprogress.h"
#include "plugin/zelamsdkmanager.h"
#include "plugin/zelamtimes.h"
#include "scene/kzelscene.h"
#include "scene/kzeltakeinfo.h"

#include <cctype>
#include <cstring>
#include <new>
#include <string>

namespace sdk = zelsdk_2012_0;

namespace {

const char* const kImportBaseGroup = "Import|AdvOptGrp|FileFormat|Motion_Base";
const char* const kExportBaseGroup = "Export|AdvOptGrp|FileFormat|Motion_Base";

// Option names that GetPath places under the base group on import; a name missing here goes to the
// format's own group instead. The export list differs, so one name can lead to different groups in
// the two directions: MotionActorPrefix is listed for import only, MotionFromGlobalPosition for
// export only.
const char* const kImportBaseOptions[] = {
    "MotionStart",          "MotionFrameCount",          "MotionFrameRate",
    "MotionActorPrefix",    "MotionRenameDuplicateNames", "MotionExactZeroAsOccluded",
    "MotionSetOccludedToLastValidPos", "MotionAsOpticalSegments", "MotionASFSceneOwned",
    "Current_Take_Name",    "MOTION_UNUSED_SEGMENTS",    "MOTION_ROTATION",
    "MOTION_SCALING",
};
const char* const kExportBaseOptions[] = {
    "MotionStart",           "MotionFrameCount",    "MotionFromGlobalPosition", "MotionFrameRate",
    "MotionGapsAsValidData", "MotionC3DRealFormat", "MotionASFSceneOwned",      "MOTION_UNUSED_SEGMENTS",
    "MOTION_ROTATION",       "MOTION_SCALING",
};

// The array's length is deduced, so a name can be added to a list without keeping a count. The
// comparison is exact, including case.
template <size_t N>
bool Listed(const char* const (&names)[N], const char* name)
{
    for (const char* listed : names) {
        if (std::strcmp(listed, name) == 0)
            return true;
    }
    return false;
}

// Closes the host's global progress around one SDK call, whatever way the call ends.
class ProgressScope
{
public:
    // The host may give no progress object; the pointer is then null and both ends of the scope do
    // nothing.
    ProgressScope() : mProgress(KGetGlobalProgress(true))
    {
        if (mProgress)
            mProgress->Begin(nullptr);
    }
    ~ProgressScope()
    {
        if (mProgress)
            mProgress->End();
    }
    // A copy would call End a second time for a single Begin.
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    KProgress* mProgress;
};

// Settings made for one operation when the caller gave none; deleted with the operation.
class DefaultSettings
{
public:
    // Exactly one of the two is used. Given settings stay the caller's, and mOwned is then null,
    // so the destructor deletes nothing; made settings are both used and owned. Both may be null,
    // so callers test Get() before use.
    DefaultSettings(KMotionFileSettings* given, KMotionFileSettings* made) : mSettings(given ? given : made),
                                                                          mOwned(given ? nullptr : made)
    {
        if (given)
            delete made;
    }
    ~DefaultSettings() { delete mOwned; }
    DefaultSettings(const DefaultSettings&) = delete;
    DefaultSettings& operator=(const DefaultSettings&) = delete;
    KMotionFileSettings* Get() const { return mSettings; }

private:
    KMotionFileSettings* mSettings;
    KMotionFileSettings* mOwned;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// KMotionFileSettings

KMotionFileSettings::KMotionFileSettings(const char* fileName, bool import, sdk::KZelIOSettings* settings)
    : mFileName(fileName), mFormatId(ZelAM_FindFormatByExtension(fileName, import)), mImport(import),
      mKind(GetMotionFileKind(fileName)), mIOSettings(settings), mOwnsIOSettings(settings == nullptr)
{
    // Without settings from the caller, the object creates its own and owns them. If there is no
    // manager or the creation fails, mIOSettings stays null and the ownership flag is cleared to
    // match.
    if (!mIOSettings) {
        // The file's name keeps its extension: "Settings for" + "walk.bvh".
        const KString name = KString("Settings for") + ExtractFileName(mFileName.Buffer(), true);
        if (sdk::KZelSdkManager* manager = ZelAM_GetSdkManager())
            mIOSettings = sdk::KZelIOSettings::Create(manager, name.Buffer());
        mOwnsIOSettings = mIOSettings != nullptr;
    }
    // Runs after the step above because the importer is started with mIOSettings.
    if (mImport)
        ReadTakeInfos();
    // Files of the native kind, which includes unknown extensions, get none of the three extra
    // options below. For the other kinds they start switched on.
    if (mKind == kMotionFileNative || !mIOSettings)
        return;
    const sdk::KZelProperty group = mIOSettings->GetProperty(mImport ? kImportBaseGroup : kExportBaseGroup);
    const bool on = true;
    mIOSettings->AddProperty(group, "MOTION_UNUSED_SEGMENTS", sdk::DTBool, "Unused Segments", &on, sdk::eZelTypeBool);
    mIOSettings->AddProperty(group, "MOTION_ROTATION", sdk::DTBool, "Rotation", &on, sdk::eZelTypeBool);
    mIOSettings->AddProperty(group, "MOTION_SCALING", sdk::DTBool, "Scaling", &on, sdk::eZelTypeBool);
}

KMotionFileSettings::~KMotionFileSettings()
{
    // Settings passed in by the caller are left alone.
    if (mOwnsIOSettings && mIOSettings)
        mIOSettings->Destroy();
    for (int i = mTakeInfos.GetCount() - 1; i >= 0; --i)
        delete mTakeInfos[i];
    mTakeInfos.Clear();
}

// Opens the file once just to list its takes. Stays empty when the importer cannot start or the
// file is not in the SDK's own format, so motion formats such as bvh yield no take infos.
void KMotionFileSettings::ReadTakeInfos()
{
    sdk::KZelImporter* importer = ZelAM_CreateImporter();
    if (!importer)
        return;
    if (importer->Initialize(mFileName.Buffer(), mFormatId, mIOSettings)) {
        importer->GetImportOptions(sdk::KZelImporter::eParseFile);
        if (importer->IsZEL()) {
            const int count = importer->GetAnimStackCount();
            for (int i = 0; i < count; ++i) {
                // Copied because the importer is destroyed at the end of this method, while the
                // list lives as long as the settings, whose destructor deletes the copies.
                if (const sdk::KZelTakeInfo* info = importer->GetTakeInfo(i))
                    mTakeInfos.Add(new sdk::KZelTakeInfo(*info));
            }
        }
    }
    ZelAM_DestroyIO(importer);
}

// Goes by the text after the last dot, ignoring case: "walk.old.BVH" gives "bvh" and so
// kMotionFileBVH. A null name, a name without a dot and an unlisted extension all count as native.
int KMotionFileSettings::GetMotionFileKind(const char* fileName)
{
    if (!fileName)
        return kMotionFileNative;
    const char* dot = std::strrchr(fileName, '.');
    if (!dot)
        return kMotionFileNative;
    std::string extension(dot + 1);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char outside ASCII can have.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const struct
    {
        const char* extension;
        int kind;
    } kinds[] = {{"asf", kMotionFileASF}, {"amc", kMotionFileAMC}, {"bvh", kMotionFileBVH},
                 {"htr", kMotionFileHTR}, {"c3d", kMotionFileC3D}, {"trc", kMotionFileTRC}};
    for (const auto& entry : kinds) {
        if (extension == entry.extension)
            return entry.kind;
    }
    return kMotionFileNative;
}

// ---------------------------------------------------------------------------------------------
// KMotionOptionPaths

KMotionOptionPaths::KMotionOptionPaths(const KMotionFileSettings& settings) : mImport(settings.mImport)
{
    mBaseGroup = mImport ? kImportBaseGroup : kExportBaseGroup;
    const char* format = nullptr;
    switch (settings.mKind) {
    case kMotionFileNative:
        format = mImport ? "Import|AdvOptGrp|FileFormat|Zel" : "Export|AdvOptGrp|Zel";
        break;
    case kMotionFileBVH:
        format = mImport ? "Import|AdvOptGrp|FileFormat|Biovision_BVH" : "Export|AdvOptGrp|FileFormat|Biovision_BVH";
        break;
    case kMotionFileAMC:
        format = mImport ? "Import|AdvOptGrp|FileFormat|Acclaim_AMC" : "Export|AdvOptGrp|FileFormat|Acclaim_AMC";
        break;
    case kMotionFileASF:
        format = mImport ? "Import|AdvOptGrp|FileFormat|Acclaim_ASF" : "Export|AdvOptGrp|FileFormat|Acclaim_ASF";
        break;
    case kMotionFileHTR:
        // HTR has a group of its own on import only.
        format = mImport ? "Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR" : kExportBaseGroup;
        break;
    // The remaining kinds, C3D and TRC, have no group of their own, so listed and unlisted names
    // both end up in the base group.
    default:
        format = mBaseGroup.Buffer();
        break;
    }
    mFormatGroup = format;
}

// For a BVH import, "MotionStart" is listed and becomes
// "Import|AdvOptGrp|FileFormat|Motion_Base|MotionStart", while an unlisted "X" becomes
// "Import|AdvOptGrp|FileFormat|Biovision_BVH|X". A null name is treated as empty. The result
// points into mLastPath, so it holds only until the next call or the end of this object; copy it
// to keep it.
const char* KMotionOptionPaths::GetPath(const char* optionName)
{
    const char* name = optionName ? optionName : "";
    const bool base = mImport ? Listed(kImportBaseOptions, name) : Listed(kExportBaseOptions, name);
    mLastPath = (base ? mBaseGroup : mFormatGroup) + "|" + name;
    return mLastPath.Buffer();
}

// ---------------------------------------------------------------------------------------------
// KZelAMStreamZelSdk

KZelAMStreamZelSdk::KZelAMStreamZelSdk(const char* fileName, int mode) : mFileName(fileName), mMode(mode) {}

KZelAMStreamZelSdk::~KZelAMStreamZelSdk() { ReleaseScene(); }

KMotionFileSettings* KZelAMStreamZelSdk::CreateExportSettings()
{
    // Gives null when the memory cannot be had, which Export and Import answer with false. The
    // caller owns the result.
    return new (std::nothrow) KMotionFileSettings(mFileName.Buffer(), false, nullptr);
}

KMotionFileSettings* KZelAMStreamZelSdk::CreateImportSettings()
{
    return new (std::nothrow) KMotionFileSettings(mFileName.Buffer(), true, nullptr);
}

// Clears the pointer after destroying the scene, so calling it again, as the destructor may, does
// nothing. The answer is always true.
bool KZelAMStreamZelSdk::ReleaseScene()
{
    if (mScene)
        ZelAM_DestroySdkScene(mScene);
    mScene = nullptr;
    return true;
}

bool KZelAMStreamZelSdk::Export(KMotionFileSettings* given)
{
    const DefaultSettings settings(given, given ? nullptr : CreateExportSettings());
    // A format id of -1 is refused here, before an exporter is made.
    if (!settings.Get() || settings.Get()->mFormatId == -1 || !mScene)
        return false;
    sdk::KZelExporter* exporter = ZelAM_CreateExporter();
    if (!exporter)
        return false;
    bool result = false;
    // A writer that cannot start answers false with its own text, instead of writing nothing.
    if (!exporter->Initialize(mFileName.Buffer(), settings.Get()->mFormatId, settings.Get()->mIOSettings)) {
        mErrorText = exporter->GetError().GetLastErrorString();
    } else {
        exporter->SetProgressCallback(ZelAM_GetProgressCallback());
        // Declared inside this block so that the progress is closed before the exporter is
        // destroyed.
        const ProgressScope progress;
        mErrorText = "";
        result = exporter->Export(mScene, false);
        if (!result)
            mErrorText = exporter->GetError().GetLastErrorString();
    }
    ZelAM_DestroyIO(exporter);
    return result;
}

// False when the settings, format or file is missing, when the importer does not start, when the
// file's version is too old or when the read itself fails.
bool KZelAMStreamZelSdk::Import(KMotionFileSettings* given)
{
    const DefaultSettings settings(given, given ? nullptr : CreateImportSettings());
    if (!settings.Get() || settings.Get()->mFormatId == -1 || !FileExist(mFileName.Buffer())) {
        mScene = nullptr;
        return false;
    }
    sdk::KZelImporter* importer = ZelAM_CreateImporter();
    // The scene is made only for a file the importer accepts: making one costs more than most
    // motion files' reads.
    sdk::KZelScene* scene = nullptr;
    bool result = false;
    if (importer &&
        importer->Initialize(mFileName.Buffer(), settings.Get()->mFormatId, settings.Get()->mIOSettings)) {
        int major = 0, minor = 0, revision = 0;
        importer->GetFileVersion(major, minor, revision);
        // Only files in the SDK's own format are held to a version: major 5 gets no scene and the
        // import fails, major 6 goes on. Other formats are read whatever number they report.
        scene = importer->IsZEL() && major < 6 ? nullptr : ZelAM_CreateSdkScene();
        if (scene) {
            importer->SetProgressCallback(ZelAM_GetProgressCallback());
            const ProgressScope progress;
            mErrorText = "";
            result = importer->Import(scene, false);
            if (!result)
                mErrorText = importer->GetError().GetLastErrorString();
        }
    }
    ZelAM_DestroyIO(importer);
    if (result) {
        // The earlier scene is destroyed only now that the new one has been read completely, and
        // the stream takes over the new one.
        ReleaseScene();
        mScene = scene;
    } else {
        mScene = nullptr;
        ZelAM_DestroySdkScene(scene);
    }
    return result;
}
