#ifndef ZEL_ASSETS_KZELRAWIMAGE_H
#define ZEL_ASSETS_KZELRAWIMAGE_H

#include "assets/kzelimage.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// An image held as raw pixels.
class KZelRawImage : public KZelObjectClass<KZelRawImage, KZelImage>
{
protected:
    friend class KZelObjectClass<KZelRawImage, KZelImage>;
    KZelRawImage(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelRawImage, KZelImage>(manager, name) {}
};

} // namespace zelsdk_2012_0

#endif
