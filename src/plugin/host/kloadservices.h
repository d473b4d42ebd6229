#ifndef ZEL_PLUGIN_HOST_KLOADSERVICES_H
#define ZEL_PLUGIN_HOST_KLOADSERVICES_H
// Internal: not part of the interface.

#include "plugin/host/kmodel.h"

class KEntity;

// What the host does after a load: its synchronisations and deferred warnings (each noted in
// the application's log under its own name), the model set that holds the scene's top models,
// and the default objects a host scene starts with.

void KGlobalNodeAttributeSynchronization();
void KGlobalDeformableModelSynchronization();
/// The motion hierarchy of the main scene analysed again.
void KTransformNode_UpdateMotionHierarchy();
void WarnRotationSpaceForLimitOnly();
void WarnUseAxis();
void WarnUnsupportedScaleAdditiveOnly();

/// The system object that stands for the set of the main scene's models: the scene's root,
/// whose sources are the top models.
class KModelSet : public KModel
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KModel::KModel;
};
/// The main scene's model set (made with the process; emptied by KHost_Reset).
KModelSet* KModel_GetModelSetObject();
void KModel_ResetModelSetObject();

/// Puts the host's default objects into the entity as storable system objects: "Default
/// Shader" (storable "Shader"/"Default"), the folders "Constraints", "Poses", "Takes"
/// ("Folder"/"Default"), the timelines "Story root" and "Edit root" ("TimelineX"/"Default"),
/// which become the roots of the story (GetTimelineXManager), and the producer cameras "Producer Perspective", "Producer Front", "Producer Top"
/// ("Model"/"Camera").
void KHost_CreateDefaultObjects(KEntity* entity);

#endif
