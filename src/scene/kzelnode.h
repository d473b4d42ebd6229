#ifndef ZEL_SCENE_KZELNODE_H
#define ZEL_SCENE_KZELNODE_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// A node of the scene hierarchy, with its transform and attributes.
class KZelNode : public KZelObjectClass<KZelNode, KZelObject>
{
protected:
    friend class KZelObjectClass<KZelNode, KZelObject>;
    KZelNode(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelNode, KZelObject>(manager, name) {}
};

} // namespace zelsdk_2012_0

#endif
