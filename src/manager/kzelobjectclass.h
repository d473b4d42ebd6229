#ifndef ZEL_MANAGER_KZELOBJECTCLASS_H
#define ZEL_MANAGER_KZELOBJECTCLASS_H

#include "core/kzelmemoryallocator.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzelobject.h"

#include <new>

namespace zelsdk_2012_0 {

/// The class-level members every concrete object class T carries, placed between T and its
/// base class: the static class id that the class table fills, the creator it registers,
/// the class-id query and the two Create forms. T derives from KZelObjectClass<T, Base>,
/// declares its constructor (manager, name) protected and makes this template its friend,
/// so that only the creator builds it.
template <typename T, typename Base>
class KZelObjectClass : public Base
{
public:
    /// Invalid until the first manager registers the class; invalid again after the last
    /// manager is gone.
    inline static kZelClassId ClassId;

    /// Allocates with ZelSdkMalloc, constructs, then Construct(from); null when the block
    /// cannot be had. Neither registers nor connects the object.
    static KZelPlug* SdkManagerCreate(KZelSdkManager& manager, const char* name, const KZelPlug* from,
                                      const char* /*fileType*/, const char* /*fileSubType*/)
    {
        void* block = ZelSdkMalloc(sizeof(T));
        return KZelObject::FinishCreate(block ? new (block) T(manager, name) : nullptr, from);
    }

    /// A registered object of the class; null for a null manager or when it cannot be made.
    static T* Create(KZelSdkManager* manager, const char* name)
    {
        return manager ? Typed(manager->CreateNewObjectFromClassId(ClassId, name)) : nullptr;
    }
    /// The same, connected into the container as a source object; null for a null container.
    static T* Create(KZelObject* container, const char* name)
    {
        KZelSdkManager* manager = container ? container->GetZelSdkManager() : nullptr;
        return manager ? Typed(manager->CreateNewObjectFromClassId(ClassId, name, container)) : nullptr;
    }

    kZelClassId GetClassId() const override { return ClassId; }

protected:
    KZelObjectClass(KZelSdkManager& manager, const char* name) : Base(manager, name) {}

private:
    // A creator put in the class's place at run time may make something that is not a T;
    // it is destroyed rather than handed out under the wrong type.
    static T* Typed(KZelObject* object)
    {
        T* typed = dynamic_cast<T*>(object);
        if (object && !typed)
            object->Destroy();
        return typed;
    }
};

} // namespace zelsdk_2012_0

#endif
