#ifndef ZEL_GEOMETRY_KZELSURFACELAMBERT_H
#define ZEL_GEOMETRY_KZELSURFACELAMBERT_H

#include "geometry/kzelsurfacematerial.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// A Lambert surface material.
class KZelSurfaceLambert : public KZelObjectClass<KZelSurfaceLambert, KZelSurfaceMaterial>
{
protected:
    friend class KZelObjectClass<KZelSurfaceLambert, KZelSurfaceMaterial>;
    KZelSurfaceLambert(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelSurfaceLambert, KZelSurfaceMaterial>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
