#ifndef ZEL_SCENE_KZELSWATCHSCENE_H
#define ZEL_SCENE_KZELSWATCHSCENE_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// The scene in which material swatches are rendered.
class KZelSwatchScene : public KZelObjectClass<KZelSwatchScene, KZelObject>
{
protected:
    friend class KZelObjectClass<KZelSwatchScene, KZelObject>;
    KZelSwatchScene(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelSwatchScene, KZelObject>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
