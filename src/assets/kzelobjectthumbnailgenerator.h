#ifndef ZEL_ASSETS_KZELOBJECTTHUMBNAILGENERATOR_H
#define ZEL_ASSETS_KZELOBJECTTHUMBNAILGENERATOR_H

#include "assets/kzelthumbnailgenerator.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// Makes the thumbnail of an object.
class KZelObjectThumbnailGenerator : public KZelObjectClass<KZelObjectThumbnailGenerator, KZelThumbnailGenerator>
{
protected:
    friend class KZelObjectClass<KZelObjectThumbnailGenerator, KZelThumbnailGenerator>;
    KZelObjectThumbnailGenerator(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelObjectThumbnailGenerator, KZelThumbnailGenerator>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
