#ifndef ZEL_GEOMETRY_KZELMESH_H
#define ZEL_GEOMETRY_KZELMESH_H

#include "core/karraytemplate.h"
#include "geometry/kzelgeometry.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// A polygon mesh.
class KZelMesh : public KZelObjectClass<KZelMesh, KZelGeometry>
{
public:
    /// One polygon: its polygon vertices are mPolygonVertices[mIndex] to
    /// [mIndex + mSize - 1]; mGroup is the caller's tag, -1 when none was given.
    struct KPolygon
    {
        int mIndex;
        int mSize;
        int mGroup;
    };

    EAttributeType GetAttributeType() const override { return eAttributeMesh; }

    int GetPolygonCount() const { return mPolygons.GetCount(); }
    /// -1 outside [0, count).
    int GetPolygonSize(int polygon) const
    {
        return polygon >= 0 && polygon < mPolygons.GetCount() ? mPolygons[polygon].mSize : -1;
    }

protected:
    friend class KZelObjectClass<KZelMesh, KZelGeometry>;
    KZelMesh(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelMesh, KZelGeometry>(manager, name) {}

    KArrayTemplate<KPolygon> mPolygons;
    /// One control-point index per polygon vertex, polygon after polygon.
    KArrayTemplate<int> mPolygonVertices;
};

} // namespace zelsdk_2012_0

#endif
