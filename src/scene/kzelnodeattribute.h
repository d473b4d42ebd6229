#ifndef ZEL_SCENE_KZELNODEATTRIBUTE_H
#define ZEL_SCENE_KZELNODEATTRIBUTE_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// The base of what a node is: geometry, camera, light, skeleton and the others.
class KZelNodeAttribute : public KZelObjectClass<KZelNodeAttribute, KZelObject>
{
protected:
    friend class KZelObjectClass<KZelNodeAttribute, KZelObject>;
    KZelNodeAttribute(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelNodeAttribute, KZelObject>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
