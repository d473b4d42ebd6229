// The character batch: checks, the run over a folder or over the takes, and its take, plot and
// model-set steps.

#include "plugin/kcharacterbatch.h"

#include "io/kzeliosettings.h"
#include "plugin/host/kactor.h"
#include "plugin/host/kcharacter.h"
#include "plugin/host/kdir.h"
#include "plugin/host/kfilepath.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kprogress.h"
#include "plugin/host/kscene.h"
#include "plugin/kmotionstream.h"
#include "plugin/kstreammotion.h"
#include "plugin/zelam.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

// The tables are indexed with the enum values, so an entry must keep its place. Extensions must
// stay in lower case, because LoadFiles compares them with the lower-cased extension of each file.
// "Count" sits at index eBatchFormatCount, which ValidFormat rejects.
const char* const KCharacterBatch::mBatchFileFormatExt[eBatchFormatCount + 1] = {
    "trc", "c3d", "amc", "bvh", "htr", "zel", "Count",
};

const char* const KCharacterBatch::mBatchFileFormatName[eBatchFormatCount + 1] = {
    "Motion Analysis TRC", "Vicon C3D", "Acclaim AMC", "Biovision BVH", "Motion Analysis HTR", "ZEL (animation only)",
    "Count",
};

// Stop reads this with the status as the index, so a new status needs its text at the same
// position. eBatchError heads the list of failed files with its text.
const char* const KCharacterBatch::mBatchStatusText[eBatchStatusCount + 1] = {
    "Success",
    "Error",
    "Character is not specified",
    "Character is not characterized",
    "Character has no reference",
    "Input actor is not specified",
    "Actor input markerset is not specified",
    "Actor input markerset has no reference model",
    "Actor input markerset is not correctly associated with models",
    "Input character is not characterized",
    "Input character has no reference",
    "Input directory is not valid",
    "ASF skeleton file not specified",
    "Can't open ASF skeleton file",
    "Output directory is not valid",
    "Count",
};

namespace {

const char* const kTitle = "Tool batch";
const char* const kBatchSuffix = " (batch)";
// Base names longer than this are cut, as the host's name buffers are.
constexpr size_t kMaxBaseName = 1023;

// Formats arrive as plain integers from the caller, so negative values are refused as well as too
// large ones.
bool ValidFormat(int format) { return format >= 0 && format < eBatchFormatCount; }
// These two formats hold markers and are loaded through the input actor's marker set. The others
// are loaded onto a character.
bool IsOptical(int format) { return format == eBatchFormatTRC || format == eBatchFormatC3D; }

std::string Lower(std::string text)
{
    // The detour through unsigned char matters: std::tolower is undefined for negative values,
    // which a signed char gives for non-ASCII letters.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Measures first, then writes into a string of exactly that size. The + 1 covers the terminator,
// which the string already has room for. A pattern with one %s ignores the second argument, and a
// formatting error gives an empty string.
std::string Format(const char* pattern, const char* first, const char* second = "")
{
    const int size = std::snprintf(nullptr, 0, pattern, first, second);
    std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0)
        std::snprintf(&text[0], text.size() + 1, pattern, first, second);
    return text;
}

// The question asked before the batch starts.
std::string ConfirmationText(const KBatchOptions& o, bool inputCharacter)
{
    // Only the formats the process uses have been checked.
    const char* in = ValidFormat(o.mInputFormat) ? KCharacterBatch::mBatchFileFormatExt[o.mInputFormat] : "";
    const char* out = ValidFormat(o.mOutputFormat) ? KCharacterBatch::mBatchFileFormatExt[o.mOutputFormat] : "";
    const bool optical = IsOptical(o.mInputFormat);
    // Within a load the control rig is tested before the skeleton, so with both options set the
    // text names the rig, which is also the target Plot picks.
    switch (o.mProcessType) {
    case eBatchLoad:
        if (optical) {
            if (o.mPlotToControlRig)
                return Format("Load %s files on input actor markerset and plot to character control rig", in);
            if (o.mPlotToCharacterSkeleton)
                return Format("Load %s files on input actor markerset and plot to character", in);
            return Format("Load %s files on input actor markerset", in);
        }
        if (inputCharacter) {
            if (o.mPlotToControlRig)
                return Format("Load %s files on input character and plot to character control rig", in);
            if (o.mPlotToCharacterSkeleton)
                return Format("Load %s files on input character and plot to character", in);
            return Format("Load %s files on input character", in);
        }
        if (o.mPlotToControlRig)
            return Format("Load %s files on character and plot to character control rig", in);
        return Format("Load %s files on character", in);
    case eBatchSave:
        if (o.mPlotToControlRig)
            return Format("Save character animation from control rig to %s files", out);
        return Format("Save character animation to %s files", out);
    // StartBatch has refused unknown process types by now, so this is the conversion.
    default:
        if (optical)
            return Format("Convert %s files to %s files from input actor markerset to character", in, out);
        if (inputCharacter)
            return Format("Convert %s files to %s files from input character to character", in, out);
        return Format("Convert %s files to %s files using character", in, out);
    }
}

// Opens the host's global progress for the batch and closes it whatever way the batch ends.
class BatchProgress
{
public:
    BatchProgress() : mProgress(KGetGlobalProgress(true))
    {
        mProgress->Begin("Tool Batch");
        mProgress->SetCaption("Please Wait ...");
    }
    ~BatchProgress() { mProgress->End(); }
    // A copy would call End a second time on the same progress.
    BatchProgress(const BatchProgress&) = delete;
    BatchProgress& operator=(const BatchProgress&) = delete;

private:
    KProgress* mProgress;
};

// Disconnects the set's objects without destroying them.
void Empty(KObjectSet& set)
{
    // Each disconnect shortens the list, so the first object is taken until none is left; a rising
    // index would skip every second one.
    while (set.GetSrcCount() > 0)
        set.DisconnectSrc(set.GetSrc(0));
}

// An integer percentage: NaN and negatives are 0, nothing leaves the int range.
int WholePercent(float percent)
{
    // Written as a negated test because every comparison with NaN is false, so NaN lands here too.
    if (!(percent > 0.0f))
        return 0;
    // 2147483520 is the largest float below 2^31, where floats lie 128 apart. Anything at or above
    // it is clamped, since converting a float outside the int range is undefined. In range the
    // fraction is dropped: 42.9 gives 42.
    return percent >= 2147483520.0f ? 2147483520 : static_cast<int>(percent);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Options

void KBatchOptions::Init()
{
    mInputFormat = eBatchFormatZEL;
    mOutputFormat = eBatchFormatZEL;
    mProcessType = eBatchConvert;
    mInputDirectory = "";
    mOutputDirectory = "";
    mSkeletonFile = "";
    mCharacter = nullptr;
    mStartAnimationAtZero = false;
    mFrameAnimation = false;
    mOverwriteScaling = false;
    mKeepDummyBones = false;
    mWriteFrameRate = false;
    mWriteTranslation = false;
    mPlotToCharacterSkeleton = false;
    mPlotToControlRig = false;
    mUseSingleTake = false;
    mUseBatchSuffix = false;
    mKeepCharacterConstraint = false;
    // When a take of that name exists, 0 overwrites it, 1 skips the file and any other value asks
    // through the callback.
    mTakeConflictMode = 1;
    // For a scene that holds takes with the batch suffix, 0 saves only those, 1 saves all takes
    // and any other value asks.
    mBatchTakeMode = 1;
    // Without a callback the batch asks and reports nothing; the caller learns the result from the
    // returned status alone.
    mMessageCallback = nullptr;
}

// Starts from the plot settings in force now, so a batch that is given no plot options writes the
// same values back when it runs. The exception is translation on the root only, which is switched
// on here.
KCharacterBatch::KCharacterBatch()
{
    mPlotOptions.mPlotAllTakes = false;
    mPlotOptions.mPlotOnFrame = KFCURVE_GetPlotOnFrame();
    mPlotOptions.mPlotPeriod = KFCURVE_GetPlotPeriod();
    mPlotOptions.mRotationFilter = KFCURVE_GetRotationFilterToApply();
    mPlotOptions.mUseConstantKeyReducer = KFCURVE_GetUseConstantKeyReducer();
    mPlotOptions.mKeepOneKey = KFCURVE_GetConstantKeyReducerKeepOneKey();
    mPlotOptions.mPlotTranslationOnRootOnly = true;
    mPlotOptions.mPreciseTimeDiscontinuities = KFCURVE_GetPreciseTimeDiscontinuities();
}

KCharacterBatch::KCharacterBatch(const KCharacterBatch& other) = default;
KCharacterBatch& KCharacterBatch::operator=(const KCharacterBatch& other) = default;
KCharacterBatch::~KCharacterBatch() = default;

// Takes a copy, so later changes to the caller's structure have no effect, but pointers in it,
// such as the character, must stay valid until the batch has ended. Null is refused and leaves the
// current options as they were.
bool KCharacterBatch::SetBatchOptions(KBatchOptions* options)
{
    if (!options)
        return false;
    mBatchOptions = *options;
    return true;
}

bool KCharacterBatch::GetBatchOptions(KBatchOptions* options)
{
    if (!options)
        return false;
    *options = mBatchOptions;
    return true;
}

bool KCharacterBatch::SetPlotOptions(kPlotOptions* options)
{
    if (!options)
        return false;
    mPlotOptions = *options;
    return true;
}

bool KCharacterBatch::GetPlotOptions(kPlotOptions* options)
{
    if (!options)
        return false;
    *options = mPlotOptions;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The run

int KCharacterBatch::Ask(const char* text, const char* button1, const char* button2, const char* button3)
{
    // Answers are button numbers counted from 1. Without a callback the answer is 0, which matches
    // no button, so callers must treat 0 as a valid outcome.
    return mBatchOptions.mMessageCallback ? mBatchOptions.mMessageCallback(kTitle, text, button1, button2, button3, 1)
                                          : 0;
}

// Hands the status back so that a caller can report and return in one statement. The details
// follow the status text directly and bring their own separator.
kBatchStatus KCharacterBatch::Stop(kBatchStatus status, const KString& details)
{
    if (mBatchOptions.mMessageCallback) {
        const KString text = KString(mBatchStatusText[status]) + details;
        Ask(text.Buffer(), "Close", nullptr, nullptr);
    }
    return status;
}

// Returns the first problem found, in the order character, input, output, and shows no message
// itself. The two flags say whether StartBatch could open the folders. Later steps rely on these
// checks and use the character, actor and marker set without testing all of them again.
kBatchStatus KCharacterBatch::Check(bool inputOpen, bool outputOpen)
{
    const KBatchOptions& o = mBatchOptions;
    if (!o.mCharacter)
        return eBatchCharacterNotSpecified;
    ICharacter character(o.mCharacter);
    if (!character.IsCharacterized())
        return eBatchCharacterNotCharacterized;
    if (!character.GetReference())
        return eBatchCharacterNoReference;
    // A save reads no files, so the input side is not checked for it.
    if (o.mProcessType != eBatchSave) {
        KCharacter* input = character.GetInputCharacter();
        // An optical format goes to the actor even when the character also has an input character,
        // which is then not checked.
        if (IsOptical(o.mInputFormat)) {
            KActor* actor = character.GetInputActor();
            KMarkerSet* markers = actor ? actor->GetMarkerSet() : nullptr;
            if (!actor)
                return eBatchInputActorNotSpecified;
            if (!markers)
                return eBatchMarkerSetNotSpecified;
            if (!markers->GetReferenceModel())
                return eBatchMarkerSetNoReference;
            if (!markers->GetLinkToModelOk())
                return eBatchMarkerSetNotAssociated;
        } else if (input) {
            ICharacter inputCharacter(input);
            if (!inputCharacter.IsCharacterized())
                return eBatchInputCharacterNotCharacterized;
            if (!inputCharacter.GetReference())
                return eBatchInputCharacterNoReference;
        }
        if (!inputOpen)
            return eBatchInputDirectoryNotValid;
        // AMC files hold motion for a skeleton described in a separate ASF file. That file is read
        // once as a trial, so that an unreadable skeleton stops the batch before any take is made.
        if (o.mInputFormat == eBatchFormatAMC) {
            // Lives only for this block, so it has ended before StartBatch opens the progress for
            // the run itself.
            const BatchProgress progress;
            if (o.mSkeletonFile.IsEmpty())
                return eBatchSkeletonFileNotSpecified;
            KStreamMotion skeleton(o.mSkeletonFile.Buffer(), 1);
            const std::unique_ptr<KMotionFileSettings> settings(skeleton.CreateImportSettings());
            if (!settings || !settings->mIOSettings || settings->mKind != kMotionFileASF)
                return eBatchSkeletonFileNotOpened;
            settings->mIOSettings->SetBoolProp("Import|AdvOptGrp|FileFormat|Motion_Base|MotionRenameDuplicateNames",
                                               true);
            if (!skeleton.ReadFile(settings.get()))
                return eBatchSkeletonFileNotOpened;
        }
    }
    // A load writes no files and can do without an output folder.
    if (o.mProcessType != eBatchLoad && !outputOpen)
        return eBatchOutputDirectoryNotValid;
    return eBatchSuccess;
}

kBatchStatus KCharacterBatch::StartBatch()
{
    // The same object may run more than one batch; failures of an earlier run must not be reported
    // again.
    mFailedFiles.clear();
    KBatchOptions& o = mBatchOptions;
    ICharacter character(o.mCharacter);
    KActor* actor = character.GetInputActor();
    KCharacter* input = character.GetInputCharacter();

    KDir inputFolder, outputFolder;
    const bool inputOpen = !o.mInputDirectory.IsEmpty() && inputFolder.Open(o.mInputDirectory.Buffer());
    const bool outputOpen = !o.mOutputDirectory.IsEmpty() && outputFolder.Open(o.mOutputDirectory.Buffer());

    // Indexes from a caller are checked before any table is read with them.
    const bool load = o.mProcessType == eBatchLoad;
    const bool save = o.mProcessType == eBatchSave;
    // Only the formats the process uses are tested: a save with input format -1 passes, a load
    // with the same value is refused.
    if ((!load && !save && o.mProcessType != eBatchConvert) || (!save && !ValidFormat(o.mInputFormat)) ||
        (!load && !ValidFormat(o.mOutputFormat)))
        return Stop(eBatchError);

    // Button 2 is "Cancel". It ends the run before any plot setting, take or character input has
    // been changed.
    if (o.mMessageCallback && Ask(ConfirmationText(o, input != nullptr).c_str(), "Ok", "Cancel", nullptr) == 2)
        return Stop(eBatchSuccess);
    const kBatchStatus status = Check(inputOpen, outputOpen);
    if (status != eBatchSuccess)
        return Stop(status);

    const BatchProgress progress;
    // These settings are global and have to be in place before the first plot; Plot reads the
    // root-only translation back from them. They stay set after the batch.
    KFCURVE_SetPlotOnFrame(mPlotOptions.mPlotOnFrame);
    KFCURVE_SetPlotPeriod(mPlotOptions.mPlotPeriod);
    KFCURVE_SetRotationFilterToApply(mPlotOptions.mRotationFilter);
    KFCURVE_SetUseConstantKeyReducer(mPlotOptions.mUseConstantKeyReducer);
    KFCURVE_SetPlotTranslationOnRootOnly(mPlotOptions.mPlotTranslationOnRootOnly);
    KFCURVE_SetPreciseTimeDiscontinuities(mPlotOptions.mPreciseTimeDiscontinuities);

    bool plot = false, plotToRig = false, rigAfterwards = false;
    // A conversion plots whatever the two options say: the motion arrives on the actor or input
    // character, while the export collects the character's own models.
    const bool plotAfterLoad = o.mPlotToCharacterSkeleton || o.mPlotToControlRig || !load;
    if (save) {
        if (o.mPlotToControlRig) {
            character.SetInputType(2);
            character.ActiveInput(true);
            plot = true;
        }
    } else if (IsOptical(o.mInputFormat) || input) {
        // The input must be chosen and active before files are loaded, because plotting carries
        // the motion from it to the character. The actor can be used untested here, since Check
        // has refused an optical format without one.
        character.SetInputType(IsOptical(o.mInputFormat) ? 0 : 1);
        if (IsOptical(o.mInputFormat))
            actor->ActorSetActive(true);
        character.ActiveInput(true);
        plot = plotAfterLoad;
        plotToRig = rigAfterwards = load && o.mPlotToControlRig;
    } else if (load && o.mPlotToControlRig) {
        // Here the files load straight onto the character, with no actor or input character
        // between. plotToRig stays false, yet Plot still writes to the rig, because it chooses its
        // target from the options.
        character.SetInputType(3);
        character.ActiveInput(true);
        plot = rigAfterwards = true;
    }

    if (save)
        SaveTakes(plot, plotToRig);
    else
        LoadFiles(inputFolder, plot, plotToRig);

    // After a plot to the rig, the rig becomes the character's active input. After any other plot
    // the input is switched off, so the character shows the plotted keys. With no plot the input
    // is left as it is.
    if (rigAfterwards) {
        KCharacter_GetBaseManager()->SetKeyingMode(0);
        character.SetInputType(2);
        character.ActiveInput(true);
        CharacterAdjustVisibility(o.mCharacter);
    } else if (plot) {
        character.ActiveInput(false);
    }
    KCharacter_GetBaseManager()->PostRefresh(4);
    if (mFailedFiles.empty())
        return eBatchSuccess;
    // Files that failed are told once, together, and the batch is no success.
    KString details;
    // Two failed files give "Error", then "walk.trc" and "run.trc" on lines of their own.
    for (const KString& file : mFailedFiles)
        details += KString("\n") + file;
    return Stop(eBatchError, details);
}

// Gives each matching file a take of its own, imports into it, plots if asked and, for a
// conversion, exports that take. A failed file is noted and the loop goes on. With the suffix
// option, "Walk.BVH" goes to the take "Walk (batch)", while the name passed to import and export
// stays "Walk".
void KCharacterBatch::LoadFiles(const KDir& folder, bool plot, bool plotToRig)
{
    KBatchOptions& o = mBatchOptions;
    ICharacter character(o.mCharacter);
    KCharacter* input = character.GetInputCharacter();
    const std::string extension = mBatchFileFormatExt[o.mInputFormat];
    for (int i = 0; i < folder.GetCount(); ++i) {
        if (!folder.IsFile(i))
            continue;
        const KString file = folder.GetName(i);
        if (Lower(ExtractFileExtension(file.Buffer()).Buffer()) != extension)
            continue;
        std::string name = ExtractFileName(file.Buffer(), false).Buffer();
        if (name.size() > kMaxBaseName)
            name.resize(kMaxBaseName);
        bool created = false;
        KTake* take = CreateTake(&name[0], created, o.mUseBatchSuffix);
        // Null means the file was skipped because its take exists, or the take could not be made.
        // Neither counts as a failed file.
        if (!take)
            continue;
        KModel* model = nullptr;
        if (IsOptical(o.mInputFormat)) {
            KActor* actor = character.GetInputActor();
            model = actor && actor->GetMarkerSet() ? actor->GetMarkerSet()->GetReferenceModel() : nullptr;
        } else {
            // Without an input character the motion goes directly under the character's own
            // reference.
            model = input ? ICharacter(input).GetReference() : character.GetReference();
        }
        if (!LoadFile(nullptr, &name[0], i, model)) {
            mFailedFiles.push_back(file);
            continue;
        }
        if (plot)
            Plot(plotToRig, nullptr);
        if (o.mProcessType != eBatchConvert)
            continue;
        KObjectSet models("");
        FillOutputObjectSet(&character, o.mKeepCharacterConstraint, &models, o.mOutputFormat);
        if (!ExportBatch(&name[0], take, &o, &models))
            mFailedFiles.push_back(GetFileBase(name.c_str()) + "." + mBatchFileFormatExt[o.mOutputFormat]);
        Empty(models);
    }
}

void KCharacterBatch::SaveTakes(bool plot, bool plotToRig)
{
    KBatchOptions& o = mBatchOptions;
    ICharacter character(o.mCharacter);
    KScene& scene = KCore::TheOne().GetScene();
    KObjectSet models("");
    // Every take is written with the same models, so the set is built once and emptied on each way
    // out.
    FillOutputObjectSet(&character, o.mKeepCharacterConstraint, &models, o.mOutputFormat);

    bool batchTakes = false;
    for (int i = 0; i < scene.TakeGetCount() && !batchTakes; ++i)
        batchTakes = std::string(scene[i]->GetTakeName().Buffer()).find(kBatchSuffix) != std::string::npos;
    bool batchOnly = false;
    if (batchTakes) {
        if (o.mBatchTakeMode == 0) {
            batchOnly = true;
        } else if (o.mBatchTakeMode != 1 && o.mMessageCallback) {
            const int answer = Ask("Your scene contains batch takes. Save all takes or only batch takes?",
                                   "Batch only", "All Takes", "Cancel");
            // "Cancel" leaves without a failed file, so StartBatch still tidies up the input and
            // returns success. Code 0 cannot come from a missing callback here, as that case saves
            // all takes without asking.
            if (answer != 1 && answer != 2) {
                Empty(models);
                return;
            }
            batchOnly = answer == 1;
        }
    }

    for (int i = 0; i < scene.TakeGetCount(); ++i) {
        KTake* take = scene[i];
        scene.SetCurrentTake(take, false);
        const std::string fullName = take->GetTakeName().Buffer();
        const size_t suffix = fullName.find(kBatchSuffix);
        if (suffix == std::string::npos && batchOnly)
            continue;
        // The take loses its suffix while it is written: "Walk (batch)" is saved as "Walk". The
        // name is cut where the suffix starts, so "Walk (batch) 2" also becomes "Walk".
        std::string name = suffix == std::string::npos ? fullName : fullName.substr(0, suffix);
        if (suffix != std::string::npos)
            take->SetTakeName(name.c_str());
        if (plot)
            Plot(plotToRig, nullptr);
        // Read after the plot and put back after the export, so that the changed activation and
        // input type last only while this take is written.
        const bool activation = character.GetActivation();
        const int inputType = character.GetInputType();
        if (o.mKeepCharacterConstraint) {
            character.SetActivation(false);
            character.SetInputType(4);
        }
        // The take itself is written: another take may carry the name it has for the save.
        if (!ExportBatch(&name[0], take, &o, &models))
            mFailedFiles.push_back(GetFileBase(name.c_str()) + "." + mBatchFileFormatExt[o.mOutputFormat]);
        if (o.mKeepCharacterConstraint) {
            character.SetActivation(activation);
            character.SetInputType(inputType);
        }
        // Reached after a failed export too, so the take gets its full name back either way.
        take->SetTakeName(fullName.c_str());
    }
    Empty(models);
}

KTake* KCharacterBatch::CreateTake(char* name, bool& created, bool suffix)
{
    KScene& scene = KCore::TheOne().GetScene();
    const KString takeName = KString(name ? name : "") + (suffix ? kBatchSuffix : "");
    if (KTake* take = scene.FindTake(takeName.Buffer())) {
        created = false;
        // Mode 0 counts as the answer "Overwrite" and mode 1 as no answer, which skips. If the
        // mode asks but there is no callback, the answer stays 0 and the existing take is left
        // alone.
        int answer = mBatchOptions.mTakeConflictMode == 0 ? 1 : 0;
        if (mBatchOptions.mTakeConflictMode != 0 && mBatchOptions.mTakeConflictMode != 1)
            answer = Ask((KString("Take ") + takeName + " already exists").Buffer(), "Overwrite", "Skip File",
                         "Overwrite All");
        // Changes this object's copy of the options, so the remaining files overwrite without a
        // question.
        if (answer == 3)
            mBatchOptions.mTakeConflictMode = 0;
        if (answer != 1 && answer != 3)
            return nullptr;
        scene.SetCurrentTake(take, false);
        return take;
    }
    created = true;
    KTake* take = scene.CreateTake(takeName.Buffer());
    if (!take)
        return nullptr;
    scene.TakeAdd(take);
    scene.SetCurrentTake(take, false);
    return take;
}

// Plots the current take. The flag only brackets the plot with the plotting state and a refresh;
// the target comes from the options, the rig for a load with mPlotToControlRig and the skeleton
// otherwise.
void KCharacterBatch::Plot(bool toControlRig, KSmartPlotOptions* smart)
{
    if (!mBatchOptions.mCharacter)
        return;
    ICharacter character(mBatchOptions.mCharacter);
    if (toControlRig) {
        character.SetPlotting(true);
        character.Refresh();
    }
    if (mBatchOptions.mPlotToControlRig && mBatchOptions.mProcessType == eBatchLoad)
        character.PlotToControlRig(KModel_GetPlotPeriod(), false, smart);
    else
        character.PlotToSkeleton(KModel_GetPlotPeriod(), KFCURVE_GetPlotTranslationOnRootOnly(), smart);
    if (toControlRig) {
        character.SetPlotting(false);
        character.Refresh();
    }
}

bool KCharacterBatch::LoadFile(char*, char* name, int, KModel* model)
{
    return ImportBatch(name, &mBatchOptions, model);
}

// Looks the take up by the file's name, so it suits only takes that carry exactly that name.
// SaveTakes passes its take to ExportBatch directly instead.
bool KCharacterBatch::SaveFile(char*, char* name, int, KObjectSet* models)
{
    return ExportBatch(name, KCore::TheOne().GetScene().FindTake(name), &mBatchOptions, models);
}

// Collects the skeleton from its root, or from the reference root when there is none. Only the ZEL
// format also receives the extensions and, on request, the character itself. False means an
// argument or the batch's character was missing.
bool KCharacterBatch::FillOutputObjectSet(ICharacter* character, bool withCharacter, KObjectSet* set, int format)
{
    if (!character || !set || !mBatchOptions.mCharacter)
        return false;
    KModel* root = character->GetSkeletonRoot();
    if (!root)
        root = character->GetReferenceRoot();
    if (root)
        FillOutputObjectSetRecursive(set, root);
    if (format != eBatchFormatZEL)
        return true;
    for (int i = 0; i < 5; ++i) {
        KModel* extension = character->GetExtensionModel(i);
        if (!extension)
            continue;
        bool listed = false;
        // An extension may hang below the skeleton and be in the set already. Full names are
        // compared so that its branch is not added twice.
        for (int j = 0; j < set->GetCount(KTransformNode::ClassId) && !listed; ++j)
            listed = set->Get(j, KTransformNode::ClassId)->GetObjectFullName() == extension->GetObjectFullName();
        if (!listed)
            FillOutputObjectSetRecursive(set, extension);
    }
    if (withCharacter)
        set->Add(mBatchOptions.mCharacter);
    return true;
}

// Adds a node before its children, depth first.
void KCharacterBatch::FillOutputObjectSetRecursive(KObjectSet* set, KTransformNode* node)
{
    if (!set || !node)
        return;
    set->Add(node);
    for (int i = 0; i < node->GetChildCount(); ++i)
        FillOutputObjectSetRecursive(set, node->GetChild(i));
}

// Reports to the same global progress that BatchProgress opened, and replaces null texts with
// empty ones.
void KCharacterBatch::ProgressUpdateCallback(char* caption, char* text, float percent)
{
    KProgress* progress = KGetGlobalProgress(true);
    progress->SetCaption(caption ? caption : "");
    progress->SetText(text ? text : "");
    progress->SetPercent(WholePercent(percent));
}

// ---------------------------------------------------------------------------------------------
// The file plug-in's batch operations

bool ZelAM::ImportBatch(char* name, KBatchOptions* options, KModel* model)
{
    return KCharacterBatch::ImportBatch(name, options, model);
}

// Copies the list into a temporary set, as the batch export takes no other kind. A null list gives
// an empty set. The set is emptied before it goes out of scope, so the caller's objects are let go
// first.
bool ZelAM::ExportBatch(char* name, KTake* take, KBatchOptions* options, KGenericObjectList* objects)
{
    KObjectSet set("");
    for (int i = 0; objects && i < objects->GetCount(); ++i)
        set.Add((*objects)[i]);
    const bool result = KCharacterBatch::ExportBatch(name, take, options, &set);
    Empty(set);
    return result;
}

// The result of the setters is not needed: null plot options leave the defaults of the constructor
// in place. The status comes back as a plain integer.
int ZelAM::RunBatch(KBatchOptions* batchOptions, kPlotOptions* plotOptions)
{
    KCharacterBatch batch;
    batch.SetBatchOptions(batchOptions);
    batch.SetPlotOptions(plotOptions);
    return batch.StartBatch();
}
