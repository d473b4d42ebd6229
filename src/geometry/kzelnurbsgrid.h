#ifndef ZEL_GEOMETRY_KZELNURBSGRID_H
#define ZEL_GEOMETRY_KZELNURBSGRID_H

#include "core/karraytemplate.h"
#include "geometry/kzelgeometry.h"

namespace zelsdk_2012_0 {

/// What the NURBS surface and the older NURBS surface share: a grid of U count x V count
/// homogeneous control points with, per direction, an order, a form, a step and a knot
/// vector, a surface mode and two flip flags. Forms are numbered as both classes number
/// them: 0 periodic, 1 closed, 2 open.
class KZelNurbsGrid : public KZelGeometry
{
public:
    /// Set them before InitControlPoints.
    void SetOrder(unsigned int uOrder, unsigned int vOrder);
    int GetUOrder() const { return mUOrder; }
    int GetVOrder() const { return mVOrder; }
    void SetStep(int uStep, int vStep);
    int GetUStep() const { return mUStep; }
    int GetVStep() const { return mVStep; }
    int GetUCount() const { return mUCount; }
    int GetVCount() const { return mVCount; }

    /// Null before InitControlPoints.
    double* GetUKnotVector() const { return mUKnots.GetArray(); }
    double* GetVKnotVector() const { return mVKnots.GetArray(); }
    /// n + 2k - 1 (periodic), n + k + 1 (closed), n + k (open), for n points of order k.
    int GetUKnotCount() const;
    int GetVKnotCount() const;
    /// n (periodic), n - k + 2 (closed), n - k + 1 (open); -1 without control points.
    int GetUSpanCount() const;
    int GetVSpanCount() const;

    void SetSurfaceMode(KZelGeometry::ESurfaceMode mode) { mSurfaceMode = mode; }
    KZelGeometry::ESurfaceMode GetSurfaceMode() const { return mSurfaceMode; }
    void SetApplyFlipUV(bool flip) { mApplyFlipUV = flip; }
    bool GetApplyFlipUV() const { return mApplyFlipUV; }
    void SetApplyFlipLinks(bool flip) { mApplyFlipLinks = flip; }
    bool GetApplyFlipLinks() const { return mApplyFlipLinks; }
    bool GetApplyFlip() const { return mApplyFlipUV || mApplyFlipLinks; }

protected:
    // The converter exchanges and checks the knot vectors of its copies.
    friend class KZelGeometryConverter;
    KZelNurbsGrid(KZelSdkManager& manager, const char* name) : KZelGeometry(manager, name) {}

    /// uCount x vCount zero points and zero knots of both directions; false, changing
    /// nothing, for an order below 1, a negative count, or a grid or knots past an int.
    bool InitGrid(int uCount, int uForm, int vCount, int vForm);
    /// No knots; orders, counts and steps 0; forms open; surface mode 4; flags false.
    void ResetGrid();
    /// Another grid's settings, counts, forms and knots (its points come with the geometry).
    void CopyGrid(const KZelNurbsGrid& source);
    /// In both directions the vector holds its knots, none is followed (within order knots)
    /// by a smaller one and no value repeats more than order times.
    bool KnotsValid() const;

    int mUForm = 2;
    int mVForm = 2;

private:
    int mUOrder = 0;
    int mVOrder = 0;
    int mUCount = 0;
    int mVCount = 0;
    int mUStep = 0;
    int mVStep = 0;
    KArrayTemplate<double> mUKnots;
    KArrayTemplate<double> mVKnots;
    KZelGeometry::ESurfaceMode mSurfaceMode = KZelGeometry::ESurfaceMode(4);
    bool mApplyFlipUV = false;
    bool mApplyFlipLinks = false;
};

} // namespace zelsdk_2012_0

#endif
