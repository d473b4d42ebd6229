// Objects made from class ids, and which source objects go with an object destroyed.

#include "manager/kzelsdkmanager.h"
#include "object/kzelobject.h"
#include "scene/kzelscene.h"

namespace zelsdk_2012_0 {

KZelObject* KZelSdkManager::CreateNewObjectFromClassId(const kZelClassId& classId, const char* name,
                                                       KZelObject* container, const KZelObject* from)
{
    KZelPlug* plug = classId.Create(*this, name, from);
    if (!plug)
        return nullptr;
    KZelObject* object = dynamic_cast<KZelObject*>(plug);
    if (!object) {
        // Only objects are kept; anything else a run-time class made goes back at once.
        plug->Destroy(false, false);
        return nullptr;
    }
    object->SetRuntimeClassId(from ? from->GetRuntimeClassId() : classId);
    if (container)
        container->GetRootProperty().ConnectSrcObject(object, eZelConnectionNone);
    return object;
}

bool KZelSdkManager::CanDestroyZelSrcObject(KZelObject* object, KZelObject* source, bool, bool) const
{
    // A scene takes all its sources with it.
    return object && source && object->Is(KZelScene::ClassId);
}

} // namespace zelsdk_2012_0
