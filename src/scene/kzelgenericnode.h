#ifndef ZEL_SCENE_KZELGENERICNODE_H
#define ZEL_SCENE_KZELGENERICNODE_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// A node outside the hierarchy that only carries properties.
class KZelGenericNode : public KZelObjectClass<KZelGenericNode, KZelObject>
{
protected:
    friend class KZelObjectClass<KZelGenericNode, KZelObject>;
    KZelGenericNode(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelGenericNode, KZelObject>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
