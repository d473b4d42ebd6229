#ifndef ZEL_GEOMETRY_KZELTEXTURE_H
#define ZEL_GEOMETRY_KZELTEXTURE_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// The base of textures.
class KZelTexture : public KZelObjectClass<KZelTexture, KZelObject>
{
protected:
    friend class KZelObjectClass<KZelTexture, KZelObject>;
    KZelTexture(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelTexture, KZelObject>(manager, name) {}
};

} // namespace zelsdk_2012_0

#endif
