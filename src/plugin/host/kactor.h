#ifndef ZEL_PLUGIN_HOST_KACTOR_H
#define ZEL_PLUGIN_HOST_KACTOR_H
// Internal: not part of the interface.

#include "plugin/host/kobject.h"
#include "plugin/host/ktime.h"

#include <vector>

// What the host's character tools show of a character: its input actor with that actor's
// marker set, its input character, the character interface that drives inputs and plots, and
// the character manager.

class KCharacter;
class KModel;
struct KSmartPlotOptions;

/// The set of markers an actor follows: the optical model they belong to and whether each
/// marker is tied to a model of the actor.
class KMarkerSet : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;

    /// Null when it has none, or it is gone.
    KModel* GetReferenceModel() const;
    void SetReferenceModel(KModel* model);
    bool GetLinkToModelOk() const { return mLinkOk; }
    void SetLinkToModelOk(bool ok) { mLinkOk = ok; }

private:
    HdlKPlug mReference;
    bool mLinkOk = false;
};

/// An actor: a body driven by a marker set.
class KActor : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;

    KMarkerSet* GetMarkerSet() const;
    void SetMarkerSet(KMarkerSet* set);
    void ActorSetActive(bool active) { mActive = active; }
    bool IsActive() const { return mActive; }

private:
    HdlKPlug mMarkerSet;
    bool mActive = false;
};

/// One plot onto a character, as the host records it.
struct KCharacterPlot
{
    KString mCharacter;
    bool mToControlRig = false;
    KTime mPeriod;
    bool mTranslationOnRootOnly = false;
    /// The scene's current take at the time, and whether the character's plotting flag was up.
    KString mTake;
    bool mPlotting = false;
};

/// The host's character interface over one character (null allowed: every query then answers
/// nothing). Input types: 0 actor, 1 character, 2 control rig, 3 stance, 4 none of them.
class ICharacter
{
public:
    explicit ICharacter(KCharacter* character) : mCharacter(character) {}

    KActor* GetInputActor() const;
    KCharacter* GetInputCharacter() const;
    bool IsCharacterized() const;
    /// The reference model (the model of the character's reference link).
    KModel* GetReference() const;
    int GetInputType() const;
    void SetInputType(int type);
    bool GetActiveInput() const;
    void ActiveInput(bool active);
    /// The root queries: the first model of the skeleton group, and the reference.
    KModel* GetSkeletonRoot() const;
    KModel* GetReferenceRoot() const { return GetReference(); }
    /// Extension models 0 to 4; null past them.
    KModel* GetExtensionModel(int index) const;
    /// The activation property.
    bool GetActivation() const;
    void SetActivation(bool active);
    /// The plotting flag, and the refresh that follows a change of it.
    void SetPlotting(bool plotting);
    bool GetPlotting() const;
    void Refresh();
    void PlotToSkeleton(KTime period, bool translationOnRootOnly, KSmartPlotOptions* smart);
    void PlotToControlRig(KTime period, bool translationOnRootOnly, KSmartPlotOptions* smart);

private:
    void Plot(bool toControlRig, KTime period, bool translationOnRootOnly);
    KCharacter* mCharacter;
};

/// Every plot since the last reset, in order; the number of character refreshes.
const std::vector<KCharacterPlot>& KCharacter_GetPlots();
int KCharacter_GetRefreshCount();

/// The host's character manager: the current character, the keying mode, refreshes of the
/// character tools and the functions told of them.
class KCharacterManager
{
public:
    typedef void (*RefreshCallback)(void* data, int flags);

    KCharacter* GetCurrentCharacter() const;
    void SetCurrentCharacter(KCharacter* character);
    int GetKeyingMode() const { return mKeyingMode; }
    void SetKeyingMode(int mode) { mKeyingMode = mode; }
    /// Asks for a refresh of the tools; recorded.
    void PostRefresh(int flags) { mPostedRefreshes.push_back(flags); }
    const std::vector<int>& GetPostedRefreshes() const { return mPostedRefreshes; }
    void RefreshRegister(RefreshCallback callback, void* data);
    void RefreshUnregister(RefreshCallback callback, void* data);
    int GetRefreshRegistrationCount() const { return static_cast<int>(mCallbacks.size()); }
    /// The host's refresh event: tells every registered function.
    void Refresh(int flags);
    /// A new character of that name, not yet in any scene; counted.
    KCharacter* Create(const char* name);
    int GetCreatedCount() const { return mCreated; }
    void Reset();

private:
    struct Registration
    {
        RefreshCallback mCallback;
        void* mData;
    };
    HdlKPlug mCurrent;
    int mKeyingMode = 1;
    std::vector<int> mPostedRefreshes;
    std::vector<Registration> mCallbacks;
    int mCreated = 0;
};

KCharacterManager* KCharacter_GetBaseManager();
/// Shows the character's models as its input asks; counted.
void CharacterAdjustVisibility(KCharacter* character);
int CharacterAdjustVisibility_GetCount();
/// Forgets plots, refreshes and the manager's state.
void KCharacterTools_Reset();

#endif
