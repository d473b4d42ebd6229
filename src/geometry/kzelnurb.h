#ifndef ZEL_GEOMETRY_KZELNURB_H
#define ZEL_GEOMETRY_KZELNURB_H

#include "core/karraytemplate.h"
#include "geometry/kzelgeometry.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// The older NURBS surface that older files hold: the NURBS surface's per-direction data
/// with a multiplicity per control point of each direction, and no curves on the surface.
class KZelNurb : public KZelObjectClass<KZelNurb, KZelGeometry>
{
public:
    enum ENurbType
    {
        ePeriodic = 0,
        eClosed = 1,
        eOpen = 2
    };

    EAttributeType GetAttributeType() const override { return eAttributeNurb; }
    /// Another older surface's settings, points, knots and multiplicities.
    KZelObject& Copy(const KZelObject& other) override;

    /// Set them before InitControlPoints.
    void SetOrder(unsigned int uOrder, unsigned int vOrder);
    int GetUOrder() const { return mUOrder; }
    int GetVOrder() const { return mVOrder; }
    void SetStep(int uStep, int vStep);
    int GetUStep() const { return mUStep; }
    int GetVStep() const { return mVStep; }

    /// As the NURBS surface's, and multiplicities of 1 for every point of each direction.
    void InitControlPoints(int uCount, ENurbType uType, int vCount, ENurbType vType);
    int GetUCount() const { return mUCount; }
    int GetVCount() const { return mVCount; }
    ENurbType GetNurbUType() const { return mUType; }
    ENurbType GetNurbVType() const { return mVType; }
    double* GetUKnotVector() const { return mUKnots.GetArray(); }
    double* GetVKnotVector() const { return mVKnots.GetArray(); }
    int GetUKnotCount() const;
    int GetVKnotCount() const;
    int GetUSpanCount() const;
    int GetVSpanCount() const;
    /// One entry per point of the direction; null before InitControlPoints.
    int* GetUMultiplicityVector() const { return mUMultiplicity.GetArray(); }
    int* GetVMultiplicityVector() const { return mVMultiplicity.GetArray(); }

    void SetSurfaceMode(KZelGeometry::ESurfaceMode mode) { mSurfaceMode = mode; }
    KZelGeometry::ESurfaceMode GetSurfaceMode() const { return mSurfaceMode; }
    void SetApplyFlipUV(bool flip) { mApplyFlipUV = flip; }
    bool GetApplyFlipUV() const { return mApplyFlipUV; }
    void SetApplyFlipLinks(bool flip) { mApplyFlipLinks = flip; }
    bool GetApplyFlipLinks() const { return mApplyFlipLinks; }
    bool GetApplyFlip() const { return mApplyFlipUV || mApplyFlipLinks; }

    /// No vectors; orders, counts and steps 0; forms open; surface mode 4; flags false.
    void Reset();

protected:
    friend class KZelObjectClass<KZelNurb, KZelGeometry>;
    KZelNurb(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelNurb, KZelGeometry>(manager, name)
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
    KArrayTemplate<int> mUMultiplicity;
    KArrayTemplate<int> mVMultiplicity;
    KZelGeometry::ESurfaceMode mSurfaceMode = KZelGeometry::ESurfaceMode(4);
    bool mApplyFlipUV = false;
    bool mApplyFlipLinks = false;
};

} // namespace zelsdk_2012_0

#endif
