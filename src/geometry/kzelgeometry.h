#ifndef ZEL_GEOMETRY_KZELGEOMETRY_H
#define ZEL_GEOMETRY_KZELGEOMETRY_H

#include "geometry/kzelgeometrybase.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// The base of the geometries: deformers, pivot and weighted maps.
class KZelGeometry : public KZelObjectClass<KZelGeometry, KZelGeometryBase>
{
protected:
    friend class KZelObjectClass<KZelGeometry, KZelGeometryBase>;
    KZelGeometry(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelGeometry, KZelGeometryBase>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
