#ifndef ZEL_GEOMETRY_KZELGEOMETRYWEIGHTEDMAP_H
#define ZEL_GEOMETRY_KZELGEOMETRYWEIGHTEDMAP_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// The weighted mapping of one geometry's points onto another's.
class KZelGeometryWeightedMap : public KZelObjectClass<KZelGeometryWeightedMap, KZelObject>
{
protected:
    friend class KZelObjectClass<KZelGeometryWeightedMap, KZelObject>;
    KZelGeometryWeightedMap(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelGeometryWeightedMap, KZelObject>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
