/*
 * Answers the services that a character load calls, out of one process-wide LoadState. Switches
 * such as the lock and the merge flag are kept there and can be read back, and the calls that act
 * append a text entry to its log, so the log shows their order. The answers about sampling and
 * plotting are not worked out: they are flags set beforehand through the KCharacterLoad_ setters.
 * The rig, extension and input functions do work on the characters passed in, through their model
 * groups and input lists.
 */
#include "plugin/host/kcharacterload.h"

#include "plugin/host/kactor.h"
#include "plugin/host/kapplication.h"
#include "plugin/host/kcharacter.h"
#include "plugin/host/kconstraint.h"
#include "plugin/host/kmodel.h"

#include <string>

namespace {

struct LoadState
{
    bool mLocked = false;
    bool mMerging = false;
    bool mWarnings = true;
    int mReleases = 0;
    bool mSampled = false;
    bool mPlotSucceeds = true;
    std::vector<KString> mLog;
};

LoadState& State()
{
    // Built at first use, so a call made during static initialisation also finds it ready. Access
    // is not synchronised.
    static LoadState state;
    return state;
}

KString Flag(bool on) { return on ? "1" : "0"; }

bool HasName(const std::vector<KModel*>& models, const KString& name)
{
    for (KModel* model : models) {
        // The full names are compared, not the pointers, so two different models of the same full
        // name match.
        if (model->GetObjectFullName() == name)
            return true;
    }
    return false;
}

} // namespace

void KLib_SetApplicationLock(bool locked)
{
    State().mLocked = locked;
    KCharacterLoad_Note("Lock:" + Flag(locked));
}
bool KLib_IsApplicationLocked() { return State().mLocked; }
void KLib_SetApplicationMerge(bool merge)
{
    State().mMerging = merge;
    KCharacterLoad_Note("Merge:" + Flag(merge));
}
bool KLib_IsApplicationMerging() { return State().mMerging; }
void KLib_DisableDisplayWarnings()
{
    State().mWarnings = false;
    KCharacterLoad_Note("Warnings:0");
}
void KLib_EnableDisplayWarnings()
{
    State().mWarnings = true;
    KCharacterLoad_Note("Warnings:1");
}
bool KLib_AreDisplayWarningsEnabled() { return State().mWarnings; }

// The current character is kept by the base manager and not in LoadState, so KCharacterLoad_Reset
// leaves it as it is.
KCharacter* GetCurrentCharacter() { return KCharacter_GetBaseManager()->GetCurrentCharacter(); }
void SetCurrentCharacter(KCharacter* character) { KCharacter_GetBaseManager()->SetCurrentCharacter(character); }

void KAssetMngManager::FileBegin(const char* path) { KCharacterLoad_Note(KString("AssetBegin:") + path); }
void KAssetMngManager::FileEnd(const char* path, bool success)
{
    // A successful load of "a.x" is noted as "AssetEnd:a.x:1".
    KCharacterLoad_Note(KString("AssetEnd:") + path + ":" + Flag(success));
}
KAssetMngManager* KAssetMng_GetAssetMngManager()
{
    static KAssetMngManager manager;
    return &manager;
}

void KConstraint_IngoreSetupAllConnectorsRelease()
{
    // A depth and not a flag, so releases can nest: two releases and one acquire leave 1. Each
    // release needs its own acquire to come back to 0.
    ++State().mReleases;
    KCharacterLoad_Note("Release");
}
void KConstraint_IngoreSetupAllConnectorsAcquire()
{
    --State().mReleases;
    KCharacterLoad_Note("Acquire");
}
int KConstraint_GetConnectorReleaseDepth() { return State().mReleases; }

// Whatever the caller had set is overwritten by the defaults of the struct: 30 samples a second,
// on frame, no constant key reducer.
void KModel_UpdatePlotOptionsFromSystem(KCharacterPlotOptions& options) { options = KCharacterPlotOptions(); }

bool KGroup::CanAddObject(KObject* object) const { return object && object != this && !dynamic_cast<KGroup*>(object); }

KGroup* KGroupSelectionCreate(const char* name) { return new KGroup(name); }

void KControlSetPlug::ControlSetAdapt(bool first, bool second)
{
    KCharacterLoad_Note("Adapt:" + Flag(first) + ":" + Flag(second));
}

void KCharacter::InputInsert(KObject* object, int position)
{
    if (!object)
        return;
    // A negative position or one past the end appends. With two inputs, 0 inserts in front, while
    // 2, 5 and -1 all add at the end.
    const size_t at = position < 0 || position > InputGetCount() ? mInputs.size() : static_cast<size_t>(position);
    // The handle is stored, not the pointer, so that InputGet can answer null after the object is
    // gone.
    mInputs.insert(mInputs.begin() + static_cast<std::ptrdiff_t>(at), object->GetPlugHdl());
}

KObject* KCharacter::InputGet(int index) const
{
    return index >= 0 && index < InputGetCount() ? static_cast<KObject*>(mInputs[static_cast<size_t>(index)].HKPlug())
                                                 : nullptr;
}

// A second call replaces the plug, so fetch it again through GetControlSetPlug afterwards.
void KCharacter::CreateControlSetPlug() { mControlSetPlug = std::make_shared<KControlSetPlug>(); }

int GetConflictsInExtensions(KCharacter* source, KCharacter* target, KArrayTemplate<KObject*, 0>& list)
{
    KCharacterLoad_Note("Conflicts");
    if (!source || !target)
        return 0;
    const std::vector<KModel*> own = target->GetModels(KCharacter::eExtensions);
    int count = 0;
    for (KModel* model : source->GetModels(KCharacter::eExtensions)) {
        // The model listed is the source's, not its namesake in the target. It counts only if Add
        // returns an index of 0 or more, so the count can be lower than the number of matching
        // names.
        if (HasName(own, model->GetObjectFullName()) && list.Add(model) >= 0)
            ++count;
    }
    return count;
}

int ReplaceRigFromFile(KCharacter* source, KCharacter* target, int mode, KArrayTemplate<KObject*, 0>& objects, void*)
{
    KCharacterLoad_Note("ReplaceRig:" + KString(std::to_string(mode).c_str()));
    // The value 4 for a null character is outside the flag the rig step can set (2), so a caller
    // can tell the two apart.
    if (!source || !target)
        return 4;
    int flags = 0;
    // The mode is read bit by bit: 3 runs both steps. A source without a control rig sets flag 2
    // but does not stop the extensions step, so a result of 2 can still come with objects taken
    // over.
    if ((mode & 1) != 0) {
        const std::vector<KModel*> rig = source->GetModels(KCharacter::eControlRig);
        if (rig.empty())
            flags |= 2;
        for (KModel* model : rig) {
            // The model is added to the target's group and not taken out of the source's, so
            // afterwards both characters refer to it.
            target->AddModel(model, KCharacter::eControlRig);
            objects.Add(model);
        }
    }
    if ((mode & 2) != 0) {
        for (KModel* model : source->GetModels(KCharacter::eExtensions)) {
            target->AddModel(model, KCharacter::eExtensions);
            objects.Add(model);
        }
    }
    return flags;
}

bool ShouldWePlot(KCharacter*, int, KTime)
{
    KCharacterLoad_Note("ShouldWePlot");
    return State().mSampled;
}

bool KCharacterPlotAnimation(KCharacter*, int where, const KCharacterPlotOptions&, int)
{
    KCharacterLoad_Note("Plot:" + KString(std::to_string(where).c_str()));
    return State().mPlotSucceeds;
}

bool ReadyForRigRetarget(KCharacter* target)
{
    // Only the first input counts, and it must itself be a character. A null target, an empty
    // input list, an object that is gone or one of another class all give false.
    auto* input = target ? dynamic_cast<KCharacter*>(target->InputGet(0)) : nullptr;
    return input && !input->GetModels(KCharacter::eControlRig).empty();
}

void CharacterRigRetarget(KCharacter*, bool fullBody, bool retarget)
{
    KCharacterLoad_Note("Retarget:" + Flag(fullBody) + ":" + Flag(retarget));
}

void CopyCharacterExtensionsAnimation(KCharacter*, KCharacter*) { KCharacterLoad_Note("CopyExtensions"); }

void KTake_CallLayerChangeEvent(KTake*, int) { KCharacterLoad_Note("LayerChange"); }

const std::vector<KString>& KCharacterLoad_GetLog() { return State().mLog; }
void KCharacterLoad_Note(const KString& entry) { State().mLog.push_back(entry); }
void KCharacterLoad_SetSampledData(bool sampled) { State().mSampled = sampled; }
void KCharacterLoad_SetPlotSucceeds(bool succeeds) { State().mPlotSucceeds = succeeds; }

void KCharacterLoad_Reset()
{
    // Assigning a fresh state also empties the log and sets the release depth to 0, so references
    // to log entries must not be kept across this call.
    State() = LoadState();
}

void KEvaluateManager::BackgroundEvaluateBegin(const KTime&) { KCharacterLoad_Note("EvaluateBegin"); }
void KEvaluateManager::BackgroundEvaluateGoto(const KTime&) { KCharacterLoad_Note("EvaluateGoto"); }
void KEvaluateManager::BackgroundEvaluateEnd() { KCharacterLoad_Note("EvaluateEnd"); }
void KEvaluateManager::CandidateEvaluationAndResolve(bool, const KTime&) { KCharacterLoad_Note("Resolve"); }
