#ifndef ZEL_GEOMETRY_KZELLAYEREDTEXTURE_H
#define ZEL_GEOMETRY_KZELLAYEREDTEXTURE_H

#include "geometry/kzeltexture.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// A stack of textures blended together.
class KZelLayeredTexture : public KZelObjectClass<KZelLayeredTexture, KZelTexture>
{
protected:
    friend class KZelObjectClass<KZelLayeredTexture, KZelTexture>;
    KZelLayeredTexture(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelLayeredTexture, KZelTexture>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
