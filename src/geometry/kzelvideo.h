#ifndef ZEL_GEOMETRY_KZELVIDEO_H
#define ZEL_GEOMETRY_KZELVIDEO_H

#include "core/kerror.h"
#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// A video or image file used by textures.
class KZelVideo : public KZelObjectClass<KZelVideo, KZelObject>
{
public:
    /// The error holder of videos, over the one message "Error".
    static KError smError;

protected:
    friend class KZelObjectClass<KZelVideo, KZelObject>;
    KZelVideo(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelVideo, KZelObject>(manager, name) {}
};

} // namespace zelsdk_2012_0

#endif
