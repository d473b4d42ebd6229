#ifndef ZEL_ASSETS_KZELCREATECHECKED_H
#define ZEL_ASSETS_KZELCREATECHECKED_H
// Internal: not part of the interface.

#include "manager/kzelsdkmanager.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// The object T's class id makes, when it is a T. Abstract classes are registered without a
/// creator, so this is null for them unless a program put a creator in their place; what such
/// a creator makes that is not a T goes back at once.
template <typename T>
T* KZelCreateChecked(KZelSdkManager* manager, const char* name)
{
    KZelObject* object = manager ? manager->CreateNewObjectFromClassId(T::ClassId, name) : nullptr;
    T* typed = object && object->Is(T::ClassId) ? dynamic_cast<T*>(object) : nullptr;
    if (object && !typed)
        object->Destroy();
    return typed;
}

} // namespace zelsdk_2012_0

#endif
