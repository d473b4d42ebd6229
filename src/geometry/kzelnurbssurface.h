#ifndef ZEL_GEOMETRY_KZELNURBSSURFACE_H
#define ZEL_GEOMETRY_KZELNURBSSURFACE_H

#include "core/karraytemplate.h"
#include "geometry/kzelgeometry.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

class KZelNode;

/// A NURBS surface: a grid of U count x V count homogeneous control points with, per
/// direction, an order, a form, a step and a knot vector; display and orientation flags; and
/// the curves drawn on it, nodes connected as its source objects.
class KZelNurbsSurface : public KZelObjectClass<KZelNurbsSurface, KZelGeometry>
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

    /// Set them before InitControlPoints.
    void SetOrder(unsigned int uOrder, unsigned int vOrder);
    int GetUOrder() const { return mUOrder; }
    int GetVOrder() const { return mVOrder; }
    void SetStep(int uStep, int vStep);
    int GetUStep() const { return mUStep; }
    int GetVStep() const { return mVStep; }

    /// uCount x vCount zero points and zero knots of both directions, for the caller to
    /// fill; refused, changing nothing, for an order below 1, a negative count or a grid
    /// past an int.
    void InitControlPoints(int uCount, ENurbType uType, int vCount, ENurbType vType);
    int GetUCount() const { return mUCount; }
    int GetVCount() const { return mVCount; }
    ENurbType GetNurbUType() const { return mUType; }
    ENurbType GetNurbVType() const { return mVType; }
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
    friend class KZelObjectClass<KZelNurbsSurface, KZelGeometry>;
    KZelNurbsSurface(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelNurbsSurface, KZelGeometry>(manager, name)
    {
        Reset();
    }

    /// Reset, then the geometry.
    void Destruct(bool recursive, bool dependents) override;

private:
    int mUOrder = 0;
    int mVOrder = 0;
    int mUCount = 0;
    int mVCount = 0;
    int mUStep = 0;
    int mVStep = 0;
    ENurbType mUType = eOpen;
    ENurbType mVType = eOpen;
    KArrayTemplate<double> mUKnots;
    KArrayTemplate<double> mVKnots;
    KZelGeometry::ESurfaceMode mSurfaceMode = KZelGeometry::ESurfaceMode(4);
    bool mApplyFlipUV = false;
    bool mApplyFlipLinks = false;
    bool mFlipNormals = false;
};

} // namespace zelsdk_2012_0

#endif
