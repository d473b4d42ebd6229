/*
 * Keeps the state behind the host's character tools and records what is asked of them: a plot
 * request becomes an entry in a list and moves no animation, while refreshes and visibility
 * adjustments only raise counters. Those records sit in one shared ToolState. ICharacter forwards
 * to the one KCharacter it was given and answers a neutral value when that is null. Actors, marker
 * sets and the manager refer to other objects by plug handles, resolved at each query.
 */
#include "plugin/host/kactor.h"

#include "plugin/host/kcharacter.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kscene.h"

#include <algorithm>

int KMarkerSet::ClassId = kClassIdMarkerSet;
const KClassDefinition KMarkerSet::ClassDefinition(KMarkerSet::ClassId, "KMarkerSet", &KObject::ClassDefinition,
                                                   nullptr, sizeof(KMarkerSet));
int KActor::ClassId = kClassIdActor;
const KClassDefinition KActor::ClassDefinition(KActor::ClassId, "KActor", &KObject::ClassDefinition, nullptr,
                                               sizeof(KActor));

namespace {

// Shared by every ICharacter, whichever character it wraps, until KCharacterTools_Reset.
struct ToolState
{
    std::vector<KCharacterPlot> mPlots;
    int mRefreshes = 0;
    int mVisibilityAdjustments = 0;
};

ToolState& State()
{
    static ToolState state;
    return state;
}

} // namespace

// The cast is unchecked: it relies on SetReferenceModel, the only writer of this handle, taking
// nothing but a KModel.
KModel* KMarkerSet::GetReferenceModel() const { return static_cast<KModel*>(mReference.HKPlug()); }
void KMarkerSet::SetReferenceModel(KModel* model) { mReference = model ? model->GetPlugHdl() : HdlKPlug(); }

KMarkerSet* KActor::GetMarkerSet() const { return static_cast<KMarkerSet*>(mMarkerSet.HKPlug()); }
void KActor::SetMarkerSet(KMarkerSet* set) { mMarkerSet = set ? set->GetPlugHdl() : HdlKPlug(); }

KActor* ICharacter::GetInputActor() const
{
    return mCharacter ? static_cast<KActor*>(mCharacter->mInputActor.HKPlug()) : nullptr;
}

KCharacter* ICharacter::GetInputCharacter() const
{
    return mCharacter ? static_cast<KCharacter*>(mCharacter->mInputCharacter.HKPlug()) : nullptr;
}

bool ICharacter::IsCharacterized() const { return mCharacter && mCharacter->mCharacterize; }

KModel* ICharacter::GetReference() const
{
    return mCharacter ? mCharacter->GetReferenceLink().GetModel() : nullptr;
}

int ICharacter::GetInputType() const { return mCharacter ? mCharacter->GetInputType() : 0; }

void ICharacter::SetInputType(int type)
{
    if (mCharacter)
        mCharacter->SetInputType(type);
}

bool ICharacter::GetActiveInput() const { return mCharacter && mCharacter->GetActiveInput(); }

void ICharacter::ActiveInput(bool active)
{
    if (mCharacter)
        mCharacter->SetActiveInput(active);
}

KModel* ICharacter::GetSkeletonRoot() const
{
    if (!mCharacter)
        return nullptr;
    // GetModels leaves out handles that no longer resolve, so this is the first surviving model in
    // the order of adding; the hierarchy is not consulted.
    const std::vector<KModel*> skeleton = mCharacter->GetModels(KCharacter::eSkeleton);
    return skeleton.empty() ? nullptr : skeleton.front();
}

KModel* ICharacter::GetExtensionModel(int index) const
{
    if (!mCharacter || index < 0)
        return nullptr;
    // The index counts surviving models only: of extensions A, B and C with B gone, index 1 gives
    // C.
    const std::vector<KModel*> extensions = mCharacter->GetModels(KCharacter::eExtensions);
    return index < static_cast<int>(extensions.size()) ? extensions[index] : nullptr;
}

bool ICharacter::GetActivation() const { return mCharacter && mCharacter->mActive; }

void ICharacter::SetActivation(bool active)
{
    if (mCharacter)
        mCharacter->mActive = active;
}

void ICharacter::SetPlotting(bool plotting)
{
    if (mCharacter)
        mCharacter->mPlotting = plotting;
}

bool ICharacter::GetPlotting() const { return mCharacter && mCharacter->mPlotting; }

// Counted even when there is no character, unlike a plot.
void ICharacter::Refresh() { ++State().mRefreshes; }

void ICharacter::PlotToSkeleton(KTime period, bool translationOnRootOnly, KSmartPlotOptions*)
{
    Plot(false, period, translationOnRootOnly);
}

void ICharacter::PlotToControlRig(KTime period, bool translationOnRootOnly, KSmartPlotOptions*)
{
    Plot(true, period, translationOnRootOnly);
}

void ICharacter::Plot(bool toControlRig, KTime period, bool translationOnRootOnly)
{
    if (!mCharacter)
        return;
    KCharacterPlot plot;
    plot.mCharacter = mCharacter->GetObjectFullName();
    plot.mToControlRig = toControlRig;
    plot.mPeriod = period;
    plot.mTranslationOnRootOnly = translationOnRootOnly;
    // Without a current take the entry is still recorded, with mTake left at its default.
    if (KTake* take = KCore::TheOne().GetScene().GetCurrentTake(true))
        plot.mTake = take->GetTakeName();
    // The flag is read at the moment of the call, so SetPlotting(true) has to come before the plot
    // for the entry to show it.
    plot.mPlotting = mCharacter->mPlotting;
    State().mPlots.push_back(plot);
}

// This is the live list: a further plot may move its entries and a reset empties it, so references
// to entries must not be kept across either.
const std::vector<KCharacterPlot>& KCharacter_GetPlots() { return State().mPlots; }
int KCharacter_GetRefreshCount() { return State().mRefreshes; }

KCharacter* KCharacterManager::GetCurrentCharacter() const { return static_cast<KCharacter*>(mCurrent.HKPlug()); }

void KCharacterManager::SetCurrentCharacter(KCharacter* character)
{
    mCurrent = character ? character->GetPlugHdl() : HdlKPlug();
}

void KCharacterManager::RefreshRegister(RefreshCallback callback, void* data)
{
    if (callback)
        mCallbacks.push_back({callback, data});
}

// Function and data must both match. A pair registered twice loses both registrations here, and
// the rest keep their order.
void KCharacterManager::RefreshUnregister(RefreshCallback callback, void* data)
{
    mCallbacks.erase(std::remove_if(mCallbacks.begin(), mCallbacks.end(),
                                    [&](const Registration& r) { return r.mCallback == callback && r.mData == data; }),
                     mCallbacks.end());
}

void KCharacterManager::Refresh(int flags)
{
    // A function may unregister itself while it is told.
    const std::vector<Registration> callbacks = mCallbacks;
    // The round runs over the copy: a function unregistered by an earlier one is still called this
    // time, so its data must outlive the round, and one registered meanwhile waits for the next.
    for (const Registration& registration : callbacks)
        registration.mCallback(registration.mData, flags);
}

KCharacter* KCharacterManager::Create(const char* name)
{
    // Only the count is kept; the manager holds no pointer to the new character.
    ++mCreated;
    return new KCharacter(name);
}

void KCharacterManager::Reset()
{
    mCurrent = HdlKPlug();
    mCreated = 0;
    mKeyingMode = 1;
    mPostedRefreshes.clear();
    // Registrations go too, so a tool that wants refreshes after a reset must register again.
    mCallbacks.clear();
}

KCharacterManager* KCharacter_GetBaseManager()
{
    static KCharacterManager manager;
    return &manager;
}

void CharacterAdjustVisibility(KCharacter* character)
{
    if (character)
        ++State().mVisibilityAdjustments;
}

int CharacterAdjustVisibility_GetCount() { return State().mVisibilityAdjustments; }

void KCharacterTools_Reset()
{
    // Assigning a fresh state drops the plots and both counters together, including counters added
    // later.
    State() = ToolState();
    KCharacter_GetBaseManager()->Reset();
}
