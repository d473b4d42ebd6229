/*
 * Declares a geometry type that adds no data or behaviour of its own to KZelGeometry; its
 * constructor is protected, with the KZelObjectClass base befriended so that it can build
 * instances.
 */
#ifndef ZEL_GEOMETRY_KZELPROCEDURALGEOMETRY_H
#define ZEL_GEOMETRY_KZELPROCEDURALGEOMETRY_H

#include "geometry/kzelgeometry.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// A geometry that a program makes on demand.
class KZelProceduralGeometry : public KZelObjectClass<KZelProceduralGeometry, KZelGeometry>
{
protected:
    friend class KZelObjectClass<KZelProceduralGeometry, KZelGeometry>;
    KZelProceduralGeometry(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelProceduralGeometry, KZelGeometry>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
