#ifndef ZEL_SCENE_KZELNULL_H
#define ZEL_SCENE_KZELNULL_H

#include "manager/kzelobjectclass.h"
#include "scene/kzelnodeattribute.h"

namespace zelsdk_2012_0 {

/// A null: a node attribute with no shape of its own.
class KZelNull : public KZelObjectClass<KZelNull, KZelNodeAttribute>
{
public:
    EAttributeType GetAttributeType() const override { return eAttributeNull; }

protected:
    friend class KZelObjectClass<KZelNull, KZelNodeAttribute>;
    KZelNull(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelNull, KZelNodeAttribute>(manager, name) {}
};

} // namespace zelsdk_2012_0

#endif
