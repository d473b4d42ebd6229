#ifndef ZEL_GEOMETRY_KZELFILETEXTURE_H
#define ZEL_GEOMETRY_KZELFILETEXTURE_H

#include "geometry/kzeltexture.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// A texture read from a file.
class KZelFileTexture : public KZelObjectClass<KZelFileTexture, KZelTexture>
{
protected:
    friend class KZelObjectClass<KZelFileTexture, KZelTexture>;
    KZelFileTexture(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelFileTexture, KZelTexture>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
