#ifndef ZEL_GEOMETRY_KZELPROCEDURALTEXTURE_H
#define ZEL_GEOMETRY_KZELPROCEDURALTEXTURE_H

#include "geometry/kzeltexture.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// A texture that a program computes.
class KZelProceduralTexture : public KZelObjectClass<KZelProceduralTexture, KZelTexture>
{
protected:
    friend class KZelObjectClass<KZelProceduralTexture, KZelTexture>;
    KZelProceduralTexture(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelProceduralTexture, KZelTexture>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
