#ifndef ZEL_SCENE_KZELTHUMBNAIL_H
#define ZEL_SCENE_KZELTHUMBNAIL_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// A small picture of a document or an animation stack.
class KZelThumbnail : public KZelObjectClass<KZelThumbnail, KZelObject>
{
protected:
    friend class KZelObjectClass<KZelThumbnail, KZelObject>;
    KZelThumbnail(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelThumbnail, KZelObject>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
