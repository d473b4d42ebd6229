#ifndef ZEL_PLUGIN_HOST_KCHARACTERLOAD_H
#define ZEL_PLUGIN_HOST_KCHARACTERLOAD_H
// Internal: not part of the interface.

#include "plugin/host/karraytemplate.h"
#include "plugin/host/kobject.h"
#include "plugin/host/ktime.h"

#include <vector>

class KCharacter;
class KTake;

// What the host offers for loading animation onto a character: application states the load
// switches, the current character, the rig and retarget services of the character solver.
// Every service call is noted in a log, in order, so that a test can read what a load did.

/// The application is locked (no user edits) while a load runs.
void KLib_SetApplicationLock(bool locked);
bool KLib_IsApplicationLocked();
/// Loaded objects merge into the scene rather than replace it.
void KLib_SetApplicationMerge(bool merge);
bool KLib_IsApplicationMerging();
void KLib_DisableDisplayWarnings();
void KLib_EnableDisplayWarnings();
bool KLib_AreDisplayWarningsEnabled();

/// The character of the Character Controls window, the base manager's current one; null when
/// none (or it is gone).
KCharacter* GetCurrentCharacter();
void SetCurrentCharacter(KCharacter* character);

/// The asset manager hears of each file a load reads.
class KAssetMngManager
{
public:
    void FileBegin(const char* path);
    void FileEnd(const char* path, bool success);
};
KAssetMngManager* KAssetMng_GetAssetMngManager();

/// Constraint connectors are released while a character file loads and taken back after.
void KConstraint_IngoreSetupAllConnectorsRelease();
void KConstraint_IngoreSetupAllConnectorsAcquire();
/// Releases not yet taken back.
int KConstraint_GetConnectorReleaseDepth();

/// How a plot samples animation onto a character.
struct KCharacterPlotOptions
{
    KTime mPeriod = KTime(KTime::kOneSecond / 30);
    bool mOnFrame = true;
    bool mUseConstantKeyReducer = false;
};
/// The plot options the application's settings hold.
void KModel_UpdatePlotOptionsFromSystem(KCharacterPlotOptions& options);

/// A group selection: a set of objects named together.
class KGroup : public KObject
{
public:
    using KObject::KObject;
    /// Any object but itself and other groups.
    bool CanAddObject(KObject* object) const;
};
/// A new group of that name, in no scene yet.
KGroup* KGroupSelectionCreate(const char* name);

// Rig and retarget services; results as the character solver gives them.
/// The source's extension models whose names the target's extensions use; their count.
int GetConflictsInExtensions(KCharacter* source, KCharacter* target, KArrayTemplate<KObject*, 0>& list);
/// Mode 1 takes the source's control rig, 2 its extensions (3 both) over onto the target, the
/// objects taken over listed. Result flags: 2 when a control rig is asked for and the source
/// has none, else 0.
int ReplaceRigFromFile(KCharacter* source, KCharacter* target, int mode, KArrayTemplate<KObject*, 0>& objects,
                       void* result);
/// Whether the source's animation over the span looks sampled (many keys); the host's
/// judgement, set by KCharacterLoad_SetSampledData here.
bool ShouldWePlot(KCharacter* source, int keyCount, KTime period);
/// Plots the input's animation onto the target (0 skeleton, 1 control rig); false on failure.
bool KCharacterPlotAnimation(KCharacter* target, int where, const KCharacterPlotOptions& options, int);
/// Whether the target's input has a control rig to retarget from.
bool ReadyForRigRetarget(KCharacter* target);
void CharacterRigRetarget(KCharacter* target, bool fullBody, bool retarget);
void CopyCharacterExtensionsAnimation(KCharacter* source, KCharacter* target);
/// Tells the layer editors that the take's layers changed.
void KTake_CallLayerChangeEvent(KTake* take, int reason);

/// The log: "Lock:<0|1>", "Merge:<0|1>", "Warnings:<0|1>", "AssetBegin:<path>",
/// "AssetEnd:<path>:<0|1>", "Release", "Acquire", "Conflicts", "ReplaceRig:<mode>",
/// "ShouldWePlot", "Plot:<where>", "Retarget:<0|1>:<0|1>", "CopyExtensions", "Adapt:<0|1>:<0|1>",
/// "LayerChange".
const std::vector<KString>& KCharacterLoad_GetLog();
void KCharacterLoad_Note(const KString& entry);
/// The answer ShouldWePlot gives; false at reset.
void KCharacterLoad_SetSampledData(bool sampled);
/// The answer KCharacterPlotAnimation gives; true at reset.
void KCharacterLoad_SetPlotSucceeds(bool succeeds);
/// Everything above back as it starts.
void KCharacterLoad_Reset();

#endif
