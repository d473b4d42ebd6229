#ifndef ZEL_SCENE_KZELCONTAINERTEMPLATE_H
#define ZEL_SCENE_KZELCONTAINERTEMPLATE_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// The template a container is made from.
class KZelContainerTemplate : public KZelObjectClass<KZelContainerTemplate, KZelObject>
{
protected:
    friend class KZelObjectClass<KZelContainerTemplate, KZelObject>;
    KZelContainerTemplate(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelContainerTemplate, KZelObject>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
