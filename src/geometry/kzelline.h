#ifndef ZEL_GEOMETRY_KZELLINE_H
#define ZEL_GEOMETRY_KZELLINE_H

#include "geometry/kzelgeometry.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// A line made of points and segments.
class KZelLine : public KZelObjectClass<KZelLine, KZelGeometry>
{
public:
    EAttributeType GetAttributeType() const override { return eAttributeLine; }

protected:
    friend class KZelObjectClass<KZelLine, KZelGeometry>;
    KZelLine(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelLine, KZelGeometry>(manager, name) {}
};

} // namespace zelsdk_2012_0

#endif
