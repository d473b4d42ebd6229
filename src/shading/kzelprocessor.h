#ifndef ZEL_SHADING_KZELPROCESSOR_H
#define ZEL_SHADING_KZELPROCESSOR_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// The base of processors, which walk the objects of a scene.
class KZelProcessor : public KZelObjectClass<KZelProcessor, KZelObject>
{
protected:
    friend class KZelObjectClass<KZelProcessor, KZelObject>;
    KZelProcessor(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelProcessor, KZelObject>(manager, name)
    {
    }
};

/// Registers the four processor classes with the manager, each under its own creator and
/// without file type, and keeps their ids in their static ClassId; false when one could not
/// be registered or the manager is null. Run by the class table of the first manager.
bool Module_ProcessorsInit(KZelSdkManager* manager);
/// The processor classes' ids become invalid: the class registry destroys their records.
bool Module_ProcessorsRelease(KZelSdkManager* manager);

} // namespace zelsdk_2012_0

#endif
