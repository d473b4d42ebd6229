#ifndef ZEL_SCENE_KZELSELECTIONSET_H
#define ZEL_SCENE_KZELSELECTIONSET_H

#include "manager/kzelobjectclass.h"
#include "object/kzelcollection.h"

namespace zelsdk_2012_0 {

/// A named set of selected objects and parts of geometry.
class KZelSelectionSet : public KZelObjectClass<KZelSelectionSet, KZelCollection>
{
protected:
    friend class KZelObjectClass<KZelSelectionSet, KZelCollection>;
    KZelSelectionSet(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelSelectionSet, KZelCollection>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
