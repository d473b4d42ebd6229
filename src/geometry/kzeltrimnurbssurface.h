#ifndef ZEL_GEOMETRY_KZELTRIMNURBSSURFACE_H
#define ZEL_GEOMETRY_KZELTRIMNURBSSURFACE_H

#include "core/karraytemplate.h"
#include "geometry/kzelgeometry.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

class KZelBoundary;
class KZelNurbsSurface;

/// A NURBS surface of which only some regions remain. The surface and the boundaries are
/// its sources; the boundaries, in connection order, are cut into regions of one outer
/// boundary followed by its holes.
class KZelTrimNurbsSurface : public KZelObjectClass<KZelTrimNurbsSurface, KZelGeometry>
{
public:
    EAttributeType GetAttributeType() const override { return eAttributeTrimNurbsSurface; }
    /// Copies of the other's boundaries and regions, sharing its surface.
    KZelObject& Copy(const KZelObject& other) override;

    // The points are the surface's.
    /// 0 without a surface.
    int GetControlPointsCount() const override;
    /// Null, recording eUnknownError, without a surface.
    KZelVector4* GetControlPoints() const override;
    using KZelObjectClass<KZelTrimNurbsSurface, KZelGeometry>::SetControlPointAt;
    void SetControlPointAt(const KZelVector4& point, const KZelVector4& normal, int index,
                           bool searchDirectArray = false) override;
    /// The surface's point and normal; nothing without a surface.
    virtual void SetControlPointAt(KZelVector4& point, KZelVector4& normal, int index);

    /// Replaces the surface; null leaves none.
    void SetNurbsSurface(const KZelNurbsSurface* surface);
    KZelNurbsSurface* GetNurbsSurface();
    const KZelNurbsSurface* GetNurbsSurface() const;
    /// Stored only.
    void SetFlipNormals(bool flip) { mFlipNormals = flip; }
    bool GetFlipNormals() const { return mFlipNormals; }

    // Regions. The next boundary added after either call starts a new region.
    void BeginTrimRegion() { mNewRegion = true; }
    void EndTrimRegion() { mNewRegion = true; }
    /// Connects the boundary into the current region, or a new one: false for null or when
    /// it cannot be connected.
    bool AddBoundary(KZelBoundary* boundary);
    int GetTrimRegionCount() const { return mRegionEnds.GetCount(); }
    /// -1 for a region out of range.
    int GetBoundaryCount(int region = 0) const;
    /// Null for a region out of range or past the last boundary.
    KZelBoundary* GetBoundary(int index, int region = 0);
    const KZelBoundary* GetBoundary(int index, int region = 0) const;
    /// Destroys every boundary of every region, the last first; no region is left.
    void ClearBoundaries();
    /// Adds copies of the other's boundaries, region by region.
    void CopyBoundaries(const KZelTrimNurbsSurface& other);
    /// The region has boundaries, its outer one counter-clockwise, all valid, and there is
    /// a surface.
    bool IsValid(int region, bool mustClosed = true);
    /// Every region is (true without regions).
    bool IsValid(bool mustClosed = true);
    /// The regions again, from the boundaries' "OuterBoundary" flags.
    void RebuildRegions();

private:
    friend class KZelObjectClass<KZelTrimNurbsSurface, KZelGeometry>;
    KZelTrimNurbsSurface(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelTrimNurbsSurface, KZelGeometry>(manager, name)
    {
    }

    bool mFlipNormals = false;
    /// Per region, the index of its last boundary.
    KArrayTemplate<int> mRegionEnds;
    bool mNewRegion = true;
};

} // namespace zelsdk_2012_0

#endif
