#ifndef ZEL_ASSETS_KZELTILEDIMAGE_H
#define ZEL_ASSETS_KZELTILEDIMAGE_H

#include "assets/kzelimage.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// An image held as tiles.
class KZelTiledImage : public KZelObjectClass<KZelTiledImage, KZelImage>
{
protected:
    friend class KZelObjectClass<KZelTiledImage, KZelImage>;
    KZelTiledImage(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelTiledImage, KZelImage>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
