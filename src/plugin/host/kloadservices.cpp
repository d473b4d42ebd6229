/*
 * Supplies the steps around a scene load: notes in the application's log, the model set and the
 * default objects. The model set is one object for the process, made when first asked for and then
 * reused. Default objects all pass through System, which marks them as system objects before the
 * entity receives them.
 */
#include "plugin/host/kloadservices.h"

#include "plugin/host/kapplication.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kshading.h"
#include "plugin/host/kstorableobject.h"
#include "plugin/host/kstory.h"

// ClassId stands before ClassDefinition because the definition's initialiser reads it.
int KModelSet::ClassId = kClassIdModelSet;
const KClassDefinition KModelSet::ClassDefinition(KModelSet::ClassId, "KModelSet", &KModel::ClassDefinition, nullptr,
                                                  sizeof(KModelSet));

void KGlobalNodeAttributeSynchronization() { KApplication_Note("KGlobalNodeAttributeSynchronization"); }
void KGlobalDeformableModelSynchronization() { KApplication_Note("KGlobalDeformableModelSynchronization"); }
void KTransformNode_UpdateMotionHierarchy() { KApplication_Note("UpdateMotionHierarchy"); }
void WarnRotationSpaceForLimitOnly() { KApplication_Note("WarnRotationSpaceForLimitOnly"); }
void WarnUseAxis() { KApplication_Note("WarnUseAxis"); }
void WarnUnsupportedScaleAdditiveOnly() { KApplication_Note("WarnUnsupportedScaleAdditiveOnly"); }

namespace {

// Returns the pointer by reference, so that KModel_GetModelSetObject can store the new set through
// it.
KModelSet*& ModelSet()
{
    static KModelSet* set = nullptr;
    return set;
}

// Hands back the object under its own type, which lets SetRoot take the new timeline directly.
template <class T>
T* System(KEntity* entity, T* object)
{
    object->SetObjectFlags(kObjectSystem, true);
    entity->ObjectAdd(object);
    return object;
}

} // namespace

KModelSet* KModel_GetModelSetObject()
{
    KModelSet*& set = ModelSet();
    if (!set) {
        set = new KModelSet("Scene");
        set->SetObjectFlags(kObjectSystem, true);
    }
    return set;
}

void KModel_ResetModelSetObject()
{
    KModelSet*& set = ModelSet();
    // Only the connections go; the object stays, so pointers to the set remain good after a reset.
    // A set not yet made is not created here.
    if (set)
        set->DisconnectAll();
}

void KHost_CreateDefaultObjects(KEntity* entity)
{
    if (!entity)
        return;
    System(entity, new KStorableObject<KShader>("Shader", "Default", "Default Shader"));
    for (const char* folder : {"Constraints", "Poses", "Takes"})
        System(entity, new KStorableObject<KFolder>("Folder", "Default", folder));
    const char* const roots[KTimelineXManager::kRootCount] = {"Story root", "Edit root"};
    // The position in roots is also the root's index in the story: 0 for "Story root", 1 for "Edit
    // root".
    for (int i = 0; i < KTimelineXManager::kRootCount; ++i)
        GetTimelineXManager()->SetRoot(i, System(entity, new KStorableObject<KTimelineX>("TimelineX", "Default", roots[i])));
    for (const char* camera : {"Producer Perspective", "Producer Front", "Producer Top"})
        System(entity, new KStorableObject<KCamera>("Model", "Camera", camera));
}
