#ifndef ZEL_SCENE_KZELSELECTIONNODE_H
#define ZEL_SCENE_KZELSELECTIONNODE_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// The parts of one object that belong to a selection set.
class KZelSelectionNode : public KZelObjectClass<KZelSelectionNode, KZelObject>
{
protected:
    friend class KZelObjectClass<KZelSelectionNode, KZelObject>;
    KZelSelectionNode(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelSelectionNode, KZelObject>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
