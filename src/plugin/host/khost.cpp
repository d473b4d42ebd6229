/*
 * Returns the host's shared state to its starting point and fetches the file plug-in by name. The
 * reset works in place through the modules' own reset functions and singletons, one after another,
 * and keeps no state here. Whatever state a host module adds needs its own call in that list, or
 * it carries over into the next run.
 */
#include "plugin/host/khost.h"

#include "plugin/host/kactor.h"
#include "plugin/host/kapplication.h"
#include "plugin/host/kcharacter.h"
#include "plugin/host/kcharacterload.h"
#include "plugin/host/kconstraint.h"
#include "plugin/host/kcxcomponent.h"
#include "plugin/host/kdialogscript.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kfileplugin.h"
#include "plugin/host/klib.h"
#include "plugin/host/kloadservices.h"
#include "plugin/host/kmergemanager.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/knavigator.h"
#include "plugin/host/kobjectregistry.h"
#include "plugin/host/kplot.h"
#include "plugin/host/kprofiler.h"
#include "plugin/host/kprogress.h"
#include "plugin/host/kscene.h"
#include "plugin/host/kshading.h"
#include "plugin/host/ktime.h"
#include "plugin/host/kundomanager.h"

void KHost_Reset()
{
    Object_ClearRegistry();
    KConstraint_Reset();
    KShaders_GetRenderer()->Reset();
    KModel_ResetModelSetObject();
    KModel_GetModelDisplaySet().Reset();
    KCharacter_GetManager()->Reset();
    KCharacter_ResetLoadStates();
    KEntityScene* main = KEntity_GetMain();
    main->Clear();
    main->SetSceneFileName("");
    // Comes after the clearing and the renaming, so the scene ends up unmodified whatever those
    // two do to the flag.
    main->SetModified(false);
    KCore::TheOne().GetScene().Reset();
    KModel_SetStoreableCustomModelReigstered(false);
    KTimingManager::TheOne().Reset();
    KTime_SetGlobalTimeMode(6);
    KProfiler::TheOne().Reset();
    KUndoManager::TheOne().Clear();
    Object_GetMergeManager()->Clear();
    KGetGlobalProgress(true)->Reset();
    KDialogScript::Clear();
    KApplyManager::TheOne().Reset();
    VNSDK2012::CXReleaseComponents();
    KLib_SetLoadingWithPlugin(false);
    KLib_SetPluginNativeIO(false);
    KApplication_Reset();
    KCharacterLoad_Reset();
    KCharacterTools_Reset();
    KFCURVE_ResetPlotSettings();
}

// Null when no object is created, when the query finds no such interface, or when its answer is
// not an IFilePlugin; the cast passes a null through.
IFilePlugin* GetZelPlugin()
{
    IObject* object = Object_Create("FilePlugins", "ZelAM", nullptr, "ZelAM", nullptr, 0);
    return object ? dynamic_cast<IFilePlugin*>(object->IQuery(kInterfaceFilePlugin, 0)) : nullptr;
}
