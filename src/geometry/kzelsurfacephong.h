#ifndef ZEL_GEOMETRY_KZELSURFACEPHONG_H
#define ZEL_GEOMETRY_KZELSURFACEPHONG_H

#include "geometry/kzelsurfacelambert.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// A Phong surface material.
class KZelSurfacePhong : public KZelObjectClass<KZelSurfacePhong, KZelSurfaceLambert>
{
protected:
    friend class KZelObjectClass<KZelSurfacePhong, KZelSurfaceLambert>;
    KZelSurfacePhong(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelSurfacePhong, KZelSurfaceLambert>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
