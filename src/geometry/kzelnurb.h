#ifndef ZEL_GEOMETRY_KZELNURB_H
#define ZEL_GEOMETRY_KZELNURB_H

#include "core/karraytemplate.h"
#include "geometry/kzelnurbsgrid.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// The older NURBS surface that older files hold: the grid of points and knots with a
/// multiplicity per control point of each direction, and no curves on the surface.
class KZelNurb : public KZelObjectClass<KZelNurb, KZelNurbsGrid>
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

    /// As the NURBS surface's, and multiplicities of 1 for every point of each direction.
    void InitControlPoints(int uCount, ENurbType uType, int vCount, ENurbType vType);
    using KZelNurbsGrid::InitControlPoints;
    ENurbType GetNurbUType() const { return static_cast<ENurbType>(mUForm); }
    ENurbType GetNurbVType() const { return static_cast<ENurbType>(mVForm); }
    /// One entry per point of the direction; null before InitControlPoints.
    int* GetUMultiplicityVector() const { return mUMultiplicity.GetArray(); }
    int* GetVMultiplicityVector() const { return mVMultiplicity.GetArray(); }

    /// No vectors; orders, counts and steps 0; forms open; surface mode 4; flags false.
    void Reset();

protected:
    // The converter exchanges the multiplicities of its copies.
    friend class KZelGeometryConverter;
    friend class KZelObjectClass<KZelNurb, KZelNurbsGrid>;
    KZelNurb(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelNurb, KZelNurbsGrid>(manager, name)
    {
        Reset();
    }

    /// Reset, then the geometry.
    void Destruct(bool recursive, bool dependents) override;

private:
    KArrayTemplate<int> mUMultiplicity;
    KArrayTemplate<int> mVMultiplicity;
};

} // namespace zelsdk_2012_0

#endif
