#ifndef ZEL_GEOMETRY_KZELNURBSSURFACE_H
#define ZEL_GEOMETRY_KZELNURBSSURFACE_H

#include "geometry/kzelnurbsgrid.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

class KZelNode;

/// A NURBS surface: the grid of points and knots, a normal-flip flag and the curves drawn on
/// it, nodes connected as its source objects.
class KZelNurbsSurface : public KZelObjectClass<KZelNurbsSurface, KZelNurbsGrid>
{
public:
    enum ENurbType
    {
        ePeriodic = 0,
        eClosed = 1,
        eOpen = 2
    };

    EAttributeType GetAttributeType() const override { return eAttributeNurbsSurface; }
    /// Another surface's settings, points, knots and clones of its curves on the surface.
    KZelObject& Copy(const KZelObject& other) override;

    /// uCount x vCount zero points and zero knots of both directions, for the caller to
    /// fill; refused, changing nothing, for an order below 1, a negative count or a grid
    /// past an int.
    void InitControlPoints(int uCount, ENurbType uType, int vCount, ENurbType vType);
    using KZelNurbsGrid::InitControlPoints;
    ENurbType GetNurbUType() const { return static_cast<ENurbType>(mUForm); }
    ENurbType GetNurbVType() const { return static_cast<ENurbType>(mVForm); }
    void SetFlipNormals(bool flip) { mFlipNormals = flip; }
    bool GetFlipNormals() const { return mFlipNormals; }

    /// Some weight differs from 1 by more than 1e-6.
    bool IsRational() const;
    /// In both directions, no knot is followed (within order knots) by a smaller one and no
    /// value repeats more than order times.
    bool IsValidKnots() const;

    // Curves on the surface: the node sources of the surface.
    /// Connected once.
    void AddCurveOnSurface(KZelNode* curve);
    bool RemoveCurveOnSurface(KZelNode* curve);
    KZelNode* GetCurveOnSurface(int index);
    const KZelNode* GetCurveOnSurface(int index) const;
    int GetCurveOnSurfaceCount() const;

    /// No knots; orders, counts and steps 0; forms open; surface mode 4; flags false.
    void Reset();

protected:
    friend class KZelObjectClass<KZelNurbsSurface, KZelNurbsGrid>;
    KZelNurbsSurface(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelNurbsSurface, KZelNurbsGrid>(manager, name)
    {
        Reset();
    }

    /// Reset, then the geometry.
    void Destruct(bool recursive, bool dependents) override;

private:
    bool mFlipNormals = false;
};

} // namespace zelsdk_2012_0

#endif
