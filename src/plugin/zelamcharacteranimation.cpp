// Loading the animation of native scene files onto a host character.

#include "plugin/zelamcharacteranimation.h"

#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "plugin/host/kactor.h"
#include "plugin/host/kapplication.h"
#include "plugin/host/kcharacter.h"
#include "plugin/host/kcharacterload.h"
#include "plugin/host/kconfigfile.h"
#include "plugin/host/kconstraint.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kfilepath.h"
#include "plugin/host/kfilepopup.h"
#include "plugin/host/kmessagehandler.h"
#include "plugin/host/kprogress.h"
#include "plugin/host/kscene.h"
#include "plugin/host/kzeloptions.h"
#include "plugin/zelam.h"
#include "scene/kzelscene.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace sdk = zelsdk_2012_0;

namespace {

KString Number(int value) { return KString(std::to_string(value).c_str()); }

/// A layer has animation when some curve node of its take lives on it.
bool LayerHasAnimation(KAnimationLayer* layer)
{
    KScene& scene = KCore::TheOne().GetScene();
    for (int t = 0; t < scene.TakeGetCount(); ++t) {
        KTake* take = scene.FindTake(t);
        for (int l = 0; take && l < take->GetLayerCount(); ++l) {
            // The first take that holds the layer decides the answer; a layer found in no take
            // counts as having no animation.
            if (take->GetLayerAt(l) != layer)
                continue;
            std::vector<KFCurveNode*> nodes;
            take->GetLayerFCurveNodes(layer->GetLayerInfo().GetLayerID(), nodes);
            return !nodes.empty();
        }
    }
    return false;
}

/// The number of animation layers of the SDK stack of that name; 0 without one.
int SdkLayerCount(sdk::KZelScene* scene, const char* stackName)
{
    for (int i = 0; scene && i < scene->GetSrcObjectCount(sdk::KZelAnimStack::ClassId); ++i) {
        auto* stack = static_cast<sdk::KZelAnimStack*>(scene->GetSrcObject(sdk::KZelAnimStack::ClassId, i));
        // The names must match exactly, including case, and the first stack that matches gives the
        // count.
        if (std::strcmp(stack->GetName(), stackName) == 0)
            return stack->GetMemberCount(sdk::KZelCriteria::ObjectType(sdk::KZelAnimLayer::ClassId));
    }
    return 0;
}

// Appends to the list without clearing it, so objects collected earlier are merged together with
// the takes.
void AddTakes(KArrayTemplate<KObject*, 0>& objects)
{
    KScene& scene = KCore::TheOne().GetScene();
    for (int t = 0; t < scene.TakeGetCount(); ++t)
        objects.Add(scene.FindTake(t));
}

} // namespace

// LoadFile ignores the returned number and looks at mCancel, so an override has to set that flag.
// Null options count as a refusal.
int KZELCharacterAnimation::ReportConflicts(KZelOptions* options, const KString&)
{
    mCancel = !(options && options->mCharacterAcceptConflicts.Get());
    return mCancel ? 1 : 0;
}

void KZELCharacterAnimation::Merge(KArrayTemplate<KObject*, 0>& objects)
{
    // The rig replacement reports no objects of its own (its result list stays empty here).
    KArrayTemplate<KObject*, 0> none;
    mPlugin->ExecuteCustomMerge(objects, none);
}

// When a control rig or extensions are wanted, the file is imported twice: first to take these
// over, then again for the animation. Otherwise one import serves. Failures before the transfer
// set mCancel; later ones are collected as flags and turned into error text.
bool KZELCharacterAnimation::LoadFile(const char* path, KCharacter* target, KZelOptions* options,
                                      const KCharacterPlotOptions* plotOptions, bool interactive)
{
    KEntity* main = KEntity_GetMain();
    KProgress* progress = KGetGlobalProgress(true);
    // KtZELCharacterAnimation returns its file count as the mode, so this is true for a batch of
    // two or more files and false for a single one.
    const bool newTakes = GetConflictMode() > 1;
    bool result = false;
    // The choice made for the interactive file is put back here, because the option is switched
    // off again further down for every file that uses it.
    if (mExtensions)
        options->mCharacterExtensions.Set(true);
    if (!mPlugin->ImportFileToHost(path, main, options, true, options->mShowOptionsForm.Get() && interactive, true,
                                   newTakes)) {
        mCancel = true;
    } else {
        int flags = 0;
        // Read before the option is cleared below. LoadFiles makes only its first file
        // interactive, so in a batch the control rig comes from that file and later ones find the
        // option off.
        const bool loadControlRig = options->mCharacterControlRig.Get();
        if (interactive) {
            mExtensions = options->mCharacterExtensions.Get();
            options->mCharacterControlRig.Set(false);
        }
        // Keeps the second import from bringing in the extensions again.
        if (mExtensions)
            options->mCharacterExtensions.Set(false);
        if (loadControlRig || mExtensions) {
            KArrayTemplate<KObject*, 0> objects;
            if (KCharacter* source = mPlugin->FindHostCharacter(nullptr)) {
                // 1 asks for the control rig, 2 for the extensions, 3 for both.
                const int mode = (loadControlRig ? 1 : 0) + (mExtensions ? 2 : 0);
                KArrayTemplate<KObject*, 0> conflicts;
                if (mExtensions && GetConflictsInExtensions(source, target, conflicts) > 0) {
                    KString text("The following objects will be replaced by objects from the loaded Character "
                                 "Extensions:");
                    for (int i = 0; i < conflicts.GetCount(); ++i)
                        text += "\n" + conflicts[i]->GetObjectFullName();
                    // A single file asks the user and may be cancelled; a batch goes on and only
                    // notes the replaced objects.
                    if (GetConflictMode() < 2)
                        ReportConflicts(options, text);
                    else
                        mErrorText += ExtractFileName(path, true) + text + "\n";
                }
                // A refused conflict skips the replacement, but the merge and FinishLoad below
                // still run and bring the first import to its end.
                if (!IsCancelled() && !mCancel)
                    flags = ReplaceRigFromFile(source, target, mode, objects, nullptr);
                AddTakes(objects);
                Merge(objects);
                mPlugin->FinishLoad();
                KControlSetPlug* plug = target->GetControlSetPlug();
                // The control set is adapted only after a replacement that reported no flags.
                if (!IsCancelled() && !mCancel && flags == 0 && plug) {
                    bool first = false;
                    bool second = false;
                    if (loadControlRig) {
                        // Tells LoadFiles to run SettleCharacter after its last file.
                        mControlRigAdapted = true;
                        first = options->mCharacterControlSetAdaptFirst.Get();
                        second = options->mCharacterControlSetAdaptSecond.Get();
                    }
                    plug->ControlSetAdapt(first, second);
                }
            } else {
                Merge(objects);
                mPlugin->FinishLoad();
            }
            // The first import has been finished in both branches above. This one passes false for
            // the options form, which the user has already had the chance to answer.
            if (!mCancel) {
                progress->Step();
                if (!mPlugin->ImportFileToHost(path, main, options, true, false, true, newTakes))
                    mCancel = true;
            }
        }
        if (!mCancel) {
            // Has to come before the transfer, which looks up each host take by the stored name
            // copied here.
            CopyTakeNames(options);
            flags |= TransferAnimation(target, options, plotOptions);
            mPlugin->FinishLoad();
            // Comes out true when either the rig or the extensions were loaded, the same condition
            // that led to the Step above.
            if (loadControlRig || loadControlRig != mExtensions)
                progress->End();
        }
        if (!IsCancelled() && !mCancel) {
            result = flags == 0;
            if (!result) {
                mErrorText += ExtractFileName(path, true) +
                              " : The operation could not be successfully completed because:\n";
                // Each flag is a bit of its own, so several reasons can be listed: a value of 10
                // holds eNoControlRig and eTakeNotTransferred.
                if (flags & eNoControlRig)
                    mErrorText += "    - There is no Control rig in the source file.\n";
                if (flags & eNoCharacter)
                    mErrorText += "    - There is no character in the source file.\n";
                if (flags & eTakeNotTransferred) {
                    mErrorText += "    - Animation from at least one take was not transferred.\n";
                    mErrorText += "      This may be because there is no Control rig in the source file.\n";
                }
                ++mErrorCount;
            }
        }
    }
    KTake_CallLayerChangeEvent(KCore::TheOne().GetScene().GetCurrentTake(true), 0);
    return result;
}

// The load mode picks the route for each selected take. 0 only groups the imported objects, 1 and
// 2 retarget onto the rig, 4 and 5 plot, and 3 retargets unless the source turns out to be
// sampled. Without a source character no take is visited and the flags stay 0.
int KZELCharacterAnimation::TransferAnimation(KCharacter* target, KZelOptions* options,
                                              const KCharacterPlotOptions* plotOptions)
{
    KProgress* progress = KGetGlobalProgress(true);
    KCharacter* source = mPlugin->FindHostCharacter(nullptr);
    if (source) {
        progress->SetCaption("Connecting characters...");
        // The input is cleared and replaced between pause and release; the two calls must stay
        // paired.
        KEvaluateManager::TheOne().DevicePause();
        target->InputClear();
        target->InputInsert(source, 0);
        KEvaluateManager::TheOne().DeviceRelease();
        target->SetInputType(KCharacter::eInputCharacter);
    }
    const int loadMode = options->mCharacterLoadMode.Get();
    KArrayTemplate<KObject*, 0> merge;
    if (loadMode == 0) {
        KGroup* group = KGroupSelectionCreate("Imported Character");
        progress->SetCaption("Cleaning up...");
        KArrayTemplate<KObject*, 0>& matched = mPlugin->GetMatchedObjects();
        for (int i = matched.GetCount() - 1; i >= 0; --i) {
            KObject* object = matched[i];
            auto* layer = dynamic_cast<KAnimationLayer*>(object);
            // Animation layers without curve nodes stay out of both the group and the merge. For
            // other objects the cast gives null, so only the group's own test applies to them.
            if (!group->CanAddObject(object) || (layer && !LayerHasAnimation(layer)))
                continue;
            group->ConnectSrc(object, 0);
            merge.Add(object);
        }
        KEntity_GetMain()->ObjectAdd(group);
    }
    int flags = 0;
    if (source) {
        progress->SetCaption("Transfering Animation...");
        KScene& scene = KCore::TheOne().GetScene();
        KTake* current = scene.GetCurrentTake(true);
        // A null plotOptions falls back to default-built options.
        const KCharacterPlotOptions plot = plotOptions ? *plotOptions : KCharacterPlotOptions();
        for (int j = 0; j < options->GetTakeCount(); ++j) {
            const KZelOptionsTake* record = options->GetTake(j);
            if (!record || !record->mSelected)
                continue;
            const KString& name = record->mStoredName;
            KTake* take = scene.FindTake(name.Buffer());
            if (take)
                scene.SetCurrentTake(take, true);
            int takeFlags = 0;
            bool plotStep = false;
            if (loadMode == 3) {
                progress->SetCaption(("Checking if " + name + " is sampled data...").Buffer());
                // Samples the source at steps of a tenth of a second. A yes leads to the plot
                // branch, a no to the retarget branch.
                plotStep = ShouldWePlot(source, 5000, KTime(KTime::kOneSecond / 10));
            } else if (loadMode == 4 || loadMode == 5) {
                plotStep = true;
            }
            if (plotStep) {
                progress->SetCaption(("Plotting " + name + "...").Buffer());
                target->SetInputType(KCharacter::eInputCharacter);
                // In mode 3 the sampled character is only set as the input and nothing is plotted.
                // Mode 5 passes 1 as the plot target and mode 4 passes 0. A failed plot marks this
                // take, and the loop carries on.
                if (loadMode != 3 && !KCharacterPlotAnimation(target, loadMode == 5 ? 1 : 0, plot, 0))
                    takeFlags = eTakeNotTransferred;
            } else if (loadMode != 0) {
                // A target that is not ready costs only this take; the others are still tried.
                if (!ReadyForRigRetarget(target)) {
                    takeFlags = eTakeNotTransferred;
                } else {
                    progress->SetCaption(("Transfering " + name + "...").Buffer());
                    // With the reset option, one enabled solver is enough to switch off both, and
                    // they are not switched on again here.
                    if (options->mCharacterSolverReset.Get() && (source->mSolverEnabled || target->mSolverEnabled))
                        source->mSolverEnabled = target->mSolverEnabled = false;
                    CharacterRigRetarget(target, loadMode != 1, options->mCharacterRetarget.Get());
                    // Layers the file's stack does not have were made by the retarget.
                    const int sdkLayers = SdkLayerCount(mPlugin->GetSdkScene(), record->mName.Buffer());
                    // With two layers in the file's stack and four in the host take, layers 2 and
                    // 3 are checked, and those with curves are merged. The stack is found by
                    // mName, the host take by mStoredName.
                    for (int l = sdkLayers; take && l < take->GetLayerCount(); ++l) {
                        KAnimationLayer* layer = take->GetLayerAt(l);
                        if (layer && LayerHasAnimation(layer))
                            merge.Add(layer);
                    }
                }
            }
            // Extension animation follows only a take that raised no flag, so a failed take is not
            // half transferred.
            if (options->mCharacterTransferExtensionAnimation.Get() && takeFlags == 0)
                CopyCharacterExtensionsAnimation(source, target);
            flags |= takeFlags;
        }
        // The loop changed the current take; the one from before is put back.
        scene.SetCurrentTake(current, true);
        // Mode 0 leaves the target driven by the source character; the other modes end on the
        // control rig.
        if (loadMode != 0)
            target->SetInputType(KCharacter::eInputControlRig);
        progress->End();
    }
    // Every take of the scene is merged in each mode, even when no source character was found.
    AddTakes(merge);
    Merge(merge);
    return flags;
}

void KZELCharacterAnimation::CopyTakeNames(KZelOptions* options)
{
    KZelOptions* own = mPlugin->GetOptions();
    // Records are paired by index, and the shorter list sets the end.
    for (int i = 0; i < options->GetTakeCount() && i < own->GetTakeCount(); ++i) {
        // The plug-in's record names the host take the import filled.
        const KZelOptionsTake* from = own->GetTake(i);
        options->GetTake(i)->mStoredName = from->mStoredName.IsEmpty() ? from->mName : from->mStoredName;
    }
}

// Visits each take in turn, evaluates at its start time and posts the character's posture as the
// candidate state, which is then resolved. Begin and end of the background evaluation must stay
// paired within a take, and the current take is restored at the end.
void KZELCharacterAnimation::SettleCharacter(KCharacter* character)
{
    if (!character)
        return;
    KScene& scene = KCore::TheOne().GetScene();
    KTake* current = scene.GetCurrentTake(true);
    KEvaluateManager& evaluation = KEvaluateManager::TheOne();
    for (int t = 0; t < scene.TakeGetCount(); ++t) {
        KTake* take = scene.FindTake(t);
        scene.SetCurrentTake(take, true);
        evaluation.BackgroundEvaluateBegin(take->GetLocalTimeSpan().GetStart());
        character->DefaultToControlSet();
        character->AdjustPosture();
        character->PostCandidateState();
        evaluation.CandidateEvaluationAndResolve(true, KTime(KTime::kInfinite));
        evaluation.BackgroundEvaluateEnd();
    }
    scene.SetCurrentTake(current, true);
}

int KtZELCharacterAnimation::ReportConflicts(KZelOptions*, const KString& text)
{
    const int answer = KtDisplayMessage("Detected conflicts", text.Buffer(), "Continue", "Cancel", nullptr, 0, 0);
    // 2 is the answer for the second button, Cancel. The flag is assigned either way, so Continue
    // clears it.
    mCancel = answer == 2;
    return answer;
}

// The first entry of mFiles supplies the folder and name shown at the start, which is why
// LoadFiles puts its suggestion there beforehand. A dismissed dialog leaves the list as it was.
bool KtZELCharacterAnimation::SelectFiles()
{
    KtFilePopup* popup = KtFilePopupCreate();
    popup->SetCaption("Open File(s)");
    popup->AddFilter("*.zel", "*.zel", 0);
    const KString first = mFiles.empty() ? KString() : mFiles.front();
    popup->SetPath(ExtractDirectory(first.Buffer()).Buffer());
    popup->SetFileName(ExtractFileName(first.Buffer(), true).Buffer());
    popup->SetMode(KtFilePopup::eOpen);
    popup->SetMultipleSelection(true);
    const bool accepted = popup->Show();
    if (accepted) {
        mFiles.clear();
        for (int i = 0; i < popup->GetFileCount(); ++i)
            mFiles.emplace_back(popup->GetFullFileName(i));
    }
    // The popup is destroyed whether it was accepted or not, after the chosen names have been
    // copied into mFiles.
    popup->Destroy();
    return accepted && !mFiles.empty();
}

// Holds the application state around the loop: lock, merge mode, warnings, tools, scene name and
// keying mode are all put back after the last file. Any new exit between these steps has to undo
// what was set so far.
bool KtZELCharacterAnimation::LoadFiles(const char* path, KCharacter* character, KZelOptions* options,
                                        const KCharacterPlotOptions* plotOptions)
{
    int loaded = 0;
    if (!character)
        character = GetCurrentCharacter();
    if (!character) {
        KtDisplayMessage("ZEL Save", "Please select a character in the Character Controls Window.", "Ok", nullptr,
                         nullptr, 0, 0);
        return loaded == mFileCount;
    }
    KZelOptions defaults;
    if (!options)
        options = &defaults;
    // From here every return must release the lock, as the cancelled dialog below does.
    KLib_SetApplicationLock(true);
    KConfigFile history("@History.txt", true);
    KEntityScene* main = KEntity_GetMain();
    mFiles.clear();
    // The given path is used directly only when it exists and the options do not ask for a file
    // name; otherwise the dialog opens.
    if (path && *path && FileExist(path) && !options->mAskForFileName.Get()) {
        mFiles.emplace_back(path);
    } else {
        // The suggestion is the last character path, then the scene's own file, then the last
        // general path.
        KString start = history.Get("ZEL", "LastPathCharacter", "");
        if (start.IsEmpty())
            start = main->GetSceneFileName();
        if (start.IsEmpty())
            start = history.Get("ZEL", "LastPath", "");
        mFiles.push_back(start);
        if (!SelectFiles()) {
            KLib_SetApplicationLock(false);
            return loaded == mFileCount;
        }
    }
    history.Set("ZEL", "LastPathCharacter", mFiles.front().Buffer());
    // The loop gives the scene the name of each loaded file, so this name and the keying mode are
    // kept for restoring.
    const int keyingMode = KCharacter_GetBaseManager()->GetKeyingMode();
    const KString sceneFileName = main->GetSceneFileName();
    // Set before the first LoadFile, since GetConflictMode returns it to choose between asking and
    // collecting.
    mFileCount = static_cast<int>(mFiles.size());
    // The order matters beyond appearance: the first name after sorting becomes the interactive
    // file and provides the control rig.
    std::sort(mFiles.begin(), mFiles.end(),
              [](const KString& a, const KString& b) { return a.Compare(b.Buffer()) < 0; });

    KToolManager* tools = KDesktop_GetToolManager();
    KToolManager* browsing = KDesktop_GetBrowsingToolManager();
    bool suspended = false;
    KProgress* progress = KGetGlobalProgress(true);
    for (int i = 0; i < mFileCount && !mStop; ++i) {
        const char* file = mFiles[static_cast<size_t>(i)].Buffer();
        progress->Begin("ZELSDK");
        if (mFileCount > 1) {
            // A cancel seen here does not leave the loop at once. LoadFile is skipped, while the
            // closing calls for this file still run.
            mStop = progress->IsCancelRequested();
            progress->SetText(("File " + Number(i + 1) + " of " + Number(mFileCount)).Buffer());
        }
        main->SetSceneFileName(file);
        KLib_SetApplicationMerge(true);
        KLib_DisableDisplayWarnings();
        KAssetMng_GetAssetMngManager()->FileBegin(file);
        // The tools are suspended once for the whole batch. The flag limits Resume to a suspension
        // made here, so tools that were already suspended stay so.
        if (!tools->IsSuspended()) {
            tools->Suspend();
            browsing->Suspend();
            suspended = true;
        }
        // Drops the take records of the previous file, which would otherwise be paired with the
        // takes of this one.
        options->ClearTakes();
        KConstraint_IngoreSetupAllConnectorsRelease();
        const bool ok = !mStop && LoadFile(file, character, options, plotOptions, i == 0);
        KConstraint_IngoreSetupAllConnectorsAcquire();
        if (mFileCount > 1)
            mStop = progress->IsCancelRequested();
        if (ok)
            ++loaded;
        else if (i == 0 && !mStop)
            mStop = true;
        KAssetMng_GetAssetMngManager()->FileEnd(file, ok);
        if (!ok || mStop)
            progress->Abort();
        progress->End();
    }
    if (mErrorCount != 0) {
        mErrorText += "\n" + Number(mErrorCount) + " error(s)";
        KtDisplayMessage("Error Loading File(s)", mErrorText.Buffer(), "OK", nullptr, nullptr, 0, 0);
    }
    // Runs once after all files, while the tools are still suspended, so that every imported take
    // is covered.
    if (mControlRigAdapted)
        SettleCharacter(character);
    if (suspended) {
        tools->Resume();
        browsing->Resume();
    }
    main->SetSceneFileName(sceneFileName.Buffer());
    KLib_SetApplicationMerge(false);
    KLib_EnableDisplayWarnings();
    KCharacter_GetBaseManager()->SetKeyingMode(keyingMode);
    KLib_SetApplicationLock(false);
    return loaded == mFileCount;
}

// Works on its own copies of the options and plot options, because the loader switches options off
// and rewrites take records as it goes. The caller's objects stay unchanged.
bool ZelAM::LoadCharacterAnimation(const char* path, KCharacter* character, KZelOptions* options,
                                   const KCharacterPlotOptions* plotOptions)
{
    KZelOptions load;
    if (options) {
        load.Copy(*options);
    } else {
        load.RetrieveInit(path);
        // Set after RetrieveInit so that both dialogs appear whatever it read. The file then comes
        // from the dialog, not from path.
        load.mAskForFileName.Set(true);
        load.mShowOptionsForm.Set(true);
    }
    KCharacterPlotOptions plot;
    if (plotOptions)
        plot = *plotOptions;
    else
        KModel_UpdatePlotOptionsFromSystem(plot);
    // A new loader for each call starts with no errors, no stop flag and a file count of zero.
    KtZELCharacterAnimation loader(this);
    return loader.LoadFiles(path, character, &load, &plot);
}
