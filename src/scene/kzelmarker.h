#ifndef ZEL_SCENE_KZELMARKER_H
#define ZEL_SCENE_KZELMARKER_H

#include "manager/kzelobjectclass.h"
#include "scene/kzelnodeattribute.h"

namespace zelsdk_2012_0 {

/// A marker of motion capture or of an effector.
class KZelMarker : public KZelObjectClass<KZelMarker, KZelNodeAttribute>
{
public:
    EAttributeType GetAttributeType() const override { return eAttributeMarker; }

protected:
    friend class KZelObjectClass<KZelMarker, KZelNodeAttribute>;
    KZelMarker(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelMarker, KZelNodeAttribute>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
