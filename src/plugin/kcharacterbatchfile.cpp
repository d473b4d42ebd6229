// Loading one motion file onto a character's models and writing one take of models, for the
// character batch.

#include "plugin/kcharacterbatch.h"

#include "core/ktime.h"
#include "io/kzeliosettings.h"
#include "plugin/host/kcharacter.h"
#include "plugin/host/kdir.h"
#include "plugin/host/kfilepath.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kprogress.h"
#include "plugin/host/kscene.h"
#include "plugin/kmotionstream.h"
#include "plugin/kstreammotion.h"
#include "plugin/zelamtimes.h"
#include "scene/kzeltakeinfo.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace sdk = zelsdk_2012_0;

namespace {

// KMotionExportContext::Export reads this same path to find the take that ExportBatch names here,
// so the two spellings have to stay identical.
const char* const kTakeNameOption = "Import|AdvOptGrp|FileFormat|Zel|Current_Take_Name";
const char* const kRenameDuplicates = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionRenameDuplicateNames";
const char* const kAmcReferenceNode = "Import|AdvOptGrp|FileFormat|Acclaim_AMC|MotionCreateReferenceNode";
const char* const kAmcDummyNodes = "Import|AdvOptGrp|FileFormat|Acclaim_AMC|MotionDummyNodes";
const char* const kImportStart = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionStart";
// The start and frame count paths are spelled again in kmotionexport.cpp, which looks at both to
// see whether a caller has already set the times; change them together.
const char* const kExportStart = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionStart";
const char* const kExportFrameRate = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate";
const char* const kExportFrameCount = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount";

// Checked before a format indexes mBatchFileFormatExt; eBatchFormatCount itself is refused because
// it is a count, not a format.
bool ValidFormat(int format) { return format >= 0 && format < eBatchFormatCount; }

bool SameNoCase(const std::string& a, const char* b)
{
    // Equal lengths are settled first, so the loop can index b by a's size without running past
    // its end.
    if (a.size() != std::strlen(b))
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The casts matter: tolower is undefined for a negative char, which a byte above 127 can
        // be where char is signed.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The input file of a base name: folder/name.ext, or, when that is not there, the folder's
// first file of that name whose extension is ext in other letter case (the batch picks files
// by extension without regard to case, and files open by their exact names).
KString InputPath(const KString& folder, const char* name, const char* extension)
{
    const KString path = folder + "/" + name + "." + extension;
    if (FileExist(path.Buffer()))
        return path;
    KDir listing;
    // A folder that does not open, like a search without a match, still answers the exact path, so
    // the caller fails on the name it asked for.
    if (!listing.Open(folder.Buffer()))
        return path;
    const std::string prefix = std::string(name) + ".";
    for (int i = 0; i < listing.GetCount(); ++i) {
        const std::string entry = listing.GetName(i).Buffer();
        // With name "walk" and extension "bvh", "walk.BVH" matches, while "walk.old.bvh" does not,
        // because the whole rest after "walk." is compared. The name itself keeps its letter case.
        // substr is reached after the prefix matched, so its position is within the entry.
        if (listing.IsFile(i) && entry.compare(0, prefix.size(), prefix) == 0 &&
            SameNoCase(entry.substr(prefix.size()), extension))
            return folder + "/" + entry.c_str();
    }
    return path;
}

// Captions the host's global progress, opening it when nobody has; closes only what it opened.
class FileProgress
{
public:
    FileProgress() : mProgress(KGetGlobalProgress(true)) {}
    ~FileProgress()
    {
        if (mOpened)
            mProgress->End();
    }
    FileProgress(const FileProgress&) = delete;
    FileProgress& operator=(const FileProgress&) = delete;
    void Caption(const KString& caption)
    {
        // A progress that is already running belongs to somebody else and just gets the new
        // caption. Once Begin has run here, later captions take the same way, so one End matches
        // one Begin.
        if (!mProgress->IsRunning()) {
            mProgress->Begin(caption.Buffer());
            mOpened = true;
        }
        mProgress->SetCaption(caption.Buffer());
    }

private:
    KProgress* mProgress;
    bool mOpened = false;
};

void Empty(KObjectSet& set)
{
    // Takes source 0 each time because the count shrinks with every disconnect; an index counting
    // upward would skip sources.
    while (set.GetSrcCount() > 0)
        set.DisconnectSrc(set.GetSrc(0));
}

// Makes a take the scene's current one for a while.
class CurrentTake
{
public:
    explicit CurrentTake(KTake* take) : mScene(KCore::TheOne().GetScene()), mPrevious(mScene.GetCurrentTake(true))
    {
        mScene.SetCurrentTake(take, false);
    }
    ~CurrentTake()
    {
        // The former take is looked up by pointer and never dereferenced, so a take destroyed in
        // the meantime is not made current again.
        for (int i = 0; i < mScene.TakeGetCount(); ++i) {
            if (mScene[i] == mPrevious)
                mScene.SetCurrentTake(mPrevious, false);
        }
    }
    CurrentTake(const CurrentTake&) = delete;
    CurrentTake& operator=(const CurrentTake&) = delete;

private:
    // Has to stay declared before mPrevious: members are initialised in declaration order, and
    // mPrevious is read through this reference.
    KScene& mScene;
    KTake* mPrevious;
};

} // namespace

KString KCharacterBatch::GetFileBase(const char* name)
{
    // Null counts as an empty name and gives an empty base.
    std::string base = name ? name : "";
    for (char& c : base) {
        // strchr also finds the terminating zero of its list, hence the extra test. "Run: left/2"
        // becomes "Run__left_2": each character is replaced singly, so the length stays the same,
        // and different names can share one base.
        if (std::strchr(" \t\\/:*?\"<>|", c) && c != '\0')
            c = '_';
    }
    return KString(base.c_str());
}

// Works in two stages: the stream reads the file into its own scene, then ApplyToModels carries
// the animation onto the model. For AMC the ASF skeleton is read before that, since the motion
// file refers to it. Null arguments and unknown formats are refused before the scene is touched.
bool KCharacterBatch::ImportBatch(char* name, KBatchOptions* options, KModel* model)
{
    if (!model || !options || !name || !ValidFormat(options->mInputFormat))
        return false;
    const KBatchOptions& o = *options;
    const bool amc = o.mInputFormat == eBatchFormatAMC;
    FileProgress progress;
    KScene& scene = KCore::TheOne().GetScene();
    bool result = false;
    KObjectSet models("");
    // Declared outside the lambda because the motion file's settings point at the skeleton's
    // scene; all four must outlive the reading and are then released by hand in a set order.
    std::unique_ptr<KStreamMotion> skeleton;
    std::unique_ptr<KMotionFileSettings> skeletonSettings;
    std::unique_ptr<KStreamMotion> stream;
    std::unique_ptr<KMotionFileSettings> settings;
    // Called on the spot, so that each early return lands on the clean-up below with result still
    // false.
    [&] {
        sdk::KZelAsfScene* asf = nullptr;
        if (amc) {
            skeleton.reset(new KStreamMotion(o.mSkeletonFile.Buffer(), 1));
            skeletonSettings.reset(skeleton->CreateImportSettings());
            // Only an ASF file holds a skeleton the AMC reader can use.
            if (!skeletonSettings || !skeletonSettings->mIOSettings || skeletonSettings->mKind != kMotionFileASF)
                return;
            progress.Caption(KString("Import Batch - ") + ExtractFileName(o.mSkeletonFile.Buffer(), true));
            sdk::KZelIOSettings* io = skeletonSettings->mIOSettings;
            // Options go in before ReadFile, which is handed these settings; set afterwards they
            // would come too late for this read.
            io->SetBoolProp(kAmcReferenceNode, false);
            io->SetBoolProp(kAmcDummyNodes, o.mKeepDummyBones);
            io->SetBoolProp(kRenameDuplicates, true);
            if (!skeleton->ReadFile(skeletonSettings.get()))
                return;
            // Borrowed from the skeleton's settings, so the pointer is good just as long as
            // skeletonSettings is.
            asf = io->mImportMotionInfo.mAsfScene;
        }
        const KString path = InputPath(o.mInputDirectory, name, mBatchFileFormatExt[o.mInputFormat]);
        stream.reset(new KStreamMotion(path.Buffer(), 1));
        settings.reset(stream->CreateImportSettings());
        if (!settings || !settings->mIOSettings)
            return;
        progress.Caption(KString("Import Batch - ") + ExtractFileName(path.Buffer(), true));
        sdk::KZelIOSettings* io = settings->mIOSettings;
        KTake* current = scene.GetCurrentTake(true);
        // With no current take the name stays empty, and the empty name is what gets written into
        // the settings below.
        const KString currentName = current ? current->GetTakeName() : KString();
        if (settings->IsNativeImport()) {
            const sdk::KString wanted = io->GetStringProp(kTakeNameOption, "");
            for (int i = 0; i < settings->mTakeInfos.GetCount(); ++i) {
                sdk::KZelTakeInfo* info = settings->mTakeInfos[i];
                if (!info)
                    continue;
                // Exactly one take is meant to come in. For a file with takes A and B, an empty
                // option selects A by its index, and "B" selects B; a name that matches neither
                // selects nothing.
                const bool chosen = wanted.IsEmpty() ? i == 0 : info->mName == wanted;
                info->mSelect = chosen;
                // The chosen take comes in under the current take's name instead of the name it
                // has in the file.
                if (chosen)
                    info->mImportName = currentName.Buffer();
                // The offset is cleared on each listed take, chosen or not.
                if (o.mStartAnimationAtZero) {
                    info->mImportOffset = sdk::KTime(0);
                    info->mImportOffsetType = 0;
                }
            }
        } else if (settings->IsMotionImport()) {
            // Motion files get the target take through this option, where the native branch
            // renames a take info.
            io->SetStringProp(kTakeNameOption, currentName.Buffer());
            KMotionOptionPaths paths(*settings);
            io->SetBoolProp(paths.GetPath("MotionCreateReferenceNode"), false);
            io->SetBoolProp(kRenameDuplicates, true);
            if (amc) {
                // The false goes with a skeleton that stays the property of skeletonSettings;
                // these settings merely use it.
                io->mImportMotionInfo.SetAsfScene(asf, false);
                io->SetBoolProp(kAmcDummyNodes, o.mKeepDummyBones);
            }
            if (o.mStartAnimationAtZero)
                io->SetKTimeProp(kImportStart, sdk::KTime(0));
        }
        // Nothing on the host model has been changed up to here, so an unreadable file leaves its
        // animation as it was.
        if (!stream->ReadFile(settings.get()))
            return;
        KMotionImportOptions import;
        import.Init();
        import.mSelectionMode = 2;
        import.mCreateUnmatched = false;
        import.mIgnoreModelType = true;
        import.mApplyTakeTimes = true;
        import.mTakeSpanFromData = o.mFrameAnimation;
        import.mScaleMatched = o.mOverwriteScaling;
        if (amc)
            import.mMatchThroughChildren = true;
        // The import options hold a pointer to this local set, which therefore has to live until
        // ApplyToModels has returned.
        models.Add(model);
        import.mModels = &models;
        result = stream->ApplyToModels(settings.get(), &import, true);
    }();
    // Reached on success and failure alike; the model is disconnected from the temporary set
    // before the set goes out of scope.
    Empty(models);
    // The file's settings let go of the skeleton (not theirs) before its own settings end it.
    settings.reset();
    stream.reset();
    skeletonSettings.reset();
    skeleton.reset();
    // Announced even after a failed import, since ApplyToModels may have run before it answered
    // false.
    scene.CurrentTakeUpdated(false);
    return result;
}

// Prepares a skeleton first when the format is AMC, then writes the motion file with options taken
// from the batch. The take and the current-take switch are in place before any settings are made,
// and each return path restores the former take through CurrentTake's destructor.
bool KCharacterBatch::ExportBatch(char* name, KTake* take, KBatchOptions* options, KObjectSet* models)
{
    // A set without transform nodes has nothing to animate and is refused here, before a file is
    // created.
    if (!models || !take || !options || !name || models->GetCount(KTransformNode::ClassId) == 0 ||
        !ValidFormat(options->mOutputFormat))
        return false;
    const KBatchOptions& o = *options;
    const KString base = GetFileBase(name);
    // Kept apart from base on purpose: a take "Run 1" is written to a file named "Run_1", but the
    // options need the real name, or the take would not be found by it.
    const KString takeName = take->GetTakeName();
    // The export finds the take it writes through the current take.
    const CurrentTake current(take);
    FileProgress progress;

    std::unique_ptr<KStreamMotion> skeleton;
    std::unique_ptr<KMotionFileSettings> skeletonSettings;
    sdk::KZelAsfScene* asf = nullptr;
    // AMC needs an ASF skeleton. The named file is tried first; if it is missing, of another kind
    // or unreadable, asf stays null and a new skeleton is written instead.
    if (o.mOutputFormat == eBatchFormatAMC) {
        if (!o.mSkeletonFile.IsEmpty()) {
            skeleton.reset(new KStreamMotion(o.mSkeletonFile.Buffer(), 1));
            skeletonSettings.reset(skeleton->CreateExportSettings());
            if (skeletonSettings && skeletonSettings->mIOSettings &&
                skeletonSettings->mKind == kMotionFileASF) {
                // Export settings, but the file is read: by the reader of its extension.
                skeletonSettings->mFormatId = ZelAM_FindFormatByExtension(o.mSkeletonFile.Buffer(), true);
                progress.Caption(KString("Export Batch - ") + ExtractFileName(o.mSkeletonFile.Buffer(), true));
                sdk::KZelIOSettings* io = skeletonSettings->mIOSettings;
                io->SetStringProp(kTakeNameOption, takeName.Buffer());
                ZelAM_SetBatchExportTimes(io, take);
                KMotionOptionPaths paths(*skeletonSettings);
                io->SetBoolProp(paths.GetPath("MotionCreateReferenceNode"), false);
                io->SetBoolProp(paths.GetPath("MotionRenameDuplicateNames"), true);
                if (skeleton->ReadFile(skeletonSettings.get()))
                    asf = io->mImportMotionInfo.mAsfScene;
            }
        }
        if (!asf) {
            // The new skeleton lands beside the motion file under the same base name, so a take
            // "Run 1" gives Run_1.asf and the motion file Run_1 with its own extension.
            const KString path = o.mOutputDirectory + "/" + base + ".asf";
            skeleton.reset(new KStreamMotion(path.Buffer(), 0));
            skeleton->mHostObject = models;
            skeletonSettings.reset(skeleton->CreateExportSettings());
            if (!skeletonSettings || !skeletonSettings->mIOSettings)
                return false;
            sdk::KZelIOSettings* io = skeletonSettings->mIOSettings;
            KMotionOptionPaths paths(*skeletonSettings);
            io->SetBoolProp(paths.GetPath("MotionFrameRateUsed"), o.mWriteFrameRate);
            io->SetBoolProp(paths.GetPath("MotionTranslation"), o.mWriteTranslation);
            io->SetStringProp(kTakeNameOption, takeName.Buffer());
            ZelAM_SetBatchExportTimes(io, take);
            if (!skeleton->Export(skeletonSettings.get()))
                return false;
            // The skeleton's export leaves its scene in the settings, and the motion file is
            // written against that same scene. Without it the AMC cannot be written, so the export
            // ends here.
            asf = io->mExportMotionInfo.mAsfScene;
            if (!asf)
                return false;
        }
    }

    const KString path = o.mOutputDirectory + "/" + base + "." + mBatchFileFormatExt[o.mOutputFormat];
    KStreamMotion stream(path.Buffer(), 0);
    stream.mHostObject = models;
    const std::unique_ptr<KMotionFileSettings> settings(stream.CreateExportSettings());
    if (!settings || !settings->mIOSettings)
        return false;
    sdk::KZelIOSettings* io = settings->mIOSettings;
    if (settings->IsNativeExport()) {
        // The native file is cut down to animation: these contents are switched off one by one,
        // and Character follows the batch option.
        for (const char* option : {"Model", "Material", "Texture", "Shape", "Gobo"})
            io->SetBoolProp((KString("Export|AdvOptGrp|Zel|") + option).Buffer(), false);
        io->SetBoolProp("Export|AdvOptGrp|Zel|Animation", true);
        io->SetBoolProp("Export|AdvOptGrp|Zel|Character", o.mKeepCharacterConstraint);
        for (const char* option : {"Global_Settings", "Pivot", "EMBEDDED"})
            io->SetBoolProp((KString("Export|AdvOptGrp|Zel|") + option).Buffer(), false);
        // Added to the caller's own set, where the character remains after the return; the
        // connection test keeps a second take from adding it twice.
        if (o.mKeepCharacterConstraint && o.mCharacter && !models->IsConnectedSrc(o.mCharacter))
            models->Add(o.mCharacter);
    } else if (settings->IsMotionExport()) {
        KMotionOptionPaths paths(*settings);
        if (o.mOutputFormat == eBatchFormatAMC) {
            io->mExportMotionInfo.SetAsfScene(asf, false);
            io->SetBoolProp(paths.GetPath("MotionFrameRateUsed"), o.mWriteFrameRate);
            io->SetBoolProp(paths.GetPath("MotionTranslation"), o.mWriteTranslation);
        } else if (o.mOutputFormat == eBatchFormatBVH) {
            io->SetBoolProp(paths.GetPath("MotionTranslation"), o.mWriteTranslation);
        }
        io->SetStringProp(kTakeNameOption, takeName.Buffer());
        // Sets times that KMotionExportContext::Export then leaves alone, because it works out its
        // own just when the take name is empty and start and frame count are both zero.
        ZelAM_SetBatchExportTimes(io, take);
    }
    progress.Caption(KString("Export Batch - ") + ExtractFileName(path.Buffer(), true));
    const bool result = stream.Export(settings.get());
    // The skeleton stays with its own settings until the file that uses it is written.
    io->mExportMotionInfo.SetAsfScene(nullptr, false);
    return result;
}

// Picks the time span and the rate from one source, the selected optical model if there is one and
// otherwise the take's local span, and derives the frame count from both.
void ZelAM_SetBatchExportTimes(sdk::KZelIOSettings* settings, KTake* take)
{
    if (!settings || !take)
        return;
    ::KTime start, duration;
    if (KModelOptical* optical = ZelAM_GetSelectedOptical()) {
        start = optical->GetFirstSampleTime();
        const double period = optical->GetSamplingPeriod().GetSecondDouble();
        settings->SetKTimeProp(kExportStart, ZelAM_ToZelTime(start));
        // The rate is the inverse of the sampling period: 0.01 s gives 100 frames a second. A
        // period of zero or less passes 0.0 and avoids the division.
        settings->mExportMotionInfo.SetTimeMode(sdk::KTime::eTimeModeDefault, period > 0.0 ? 1.0 / period : 0.0);
        duration = optical->GetLastSampleTime() - start;
    } else {
        start = take->GetLocalTimeSpan().GetStart();
        settings->SetKTimeProp(kExportStart, ZelAM_ToZelTime(start));
        settings->mExportMotionInfo.SetTimeMode(sdk::KTime::GetGlobalTimeMode(), 0.0);
        duration = take->GetLocalTimeSpan().GetStop() - start;
    }
    // The rate option is read after SetTimeMode, which writes it. The added 1 counts the frame at
    // both ends: 2 s at 30 frames a second is 60 steps and 61 frames.
    const double frames = duration.GetSecondDouble() * settings->GetDoubleProp(kExportFrameRate, 0.0) + 1.0;
    double whole = 0.0;
    const double fraction = std::modf(frames, &whole);
    // Half a frame is rounded up even when the rate's last bit makes it a hair less.
    const double count = whole + (fraction >= 0.5 - 1e-9 ? 1.0 : 0.0);
    // Clamped before the cast, as converting a double outside the range of int is undefined.
    settings->SetIntProp(kExportFrameCount, count >= 2147483647.0 ? 2147483647
                                             : count <= -2147483647.0 ? -2147483647
                                                                      : static_cast<int>(count));
}

KModelOptical* ZelAM_GetSelectedOptical()
{
    // Starts from one selected optical model, then walks the whole selection and gives up at the
    // first model that is neither this optical nor one of its markers.
    auto* optical = dynamic_cast<KModelOptical*>(KModel_GetSelectedObject(KModelOptical::ClassId));
    if (!optical)
        return nullptr;
    IObject* opticalInterface = optical->IQuery(kInterfaceOpticalModel, 0);
    for (int i = 0; i < KModel_GetSelectionCount(); ++i) {
        KModel* model = KModel_GetSelectedModel(i);
        if (!model)
            return nullptr;
        // Models are compared through the optical interface, so a second optical model in the
        // selection ends the search with null.
        if (IObject* other = model->IQuery(kInterfaceOpticalModel, 0)) {
            if (other != opticalInterface)
                return nullptr;
            continue;
        }
        auto* marker = dynamic_cast<KModelMarker*>(model->IQuery(kInterfaceMarker, 0));
        // A marker counts when it is of kind 1 and a direct child of the optical; one parented
        // deeper or elsewhere makes the selection mixed.
        if (!marker || marker->GetMarkerKind() != 1 || marker->GetParent() != optical)
            return nullptr;
    }
    return optical;
}
