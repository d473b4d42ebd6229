#include "geometry/kzelnurb.h"

#include "geometry/kzelnurbsutils.h"

namespace zelsdk_2012_0 {

namespace {

/// count multiplicities of 1; empty when they cannot be had.
void Ones(KArrayTemplate<int>& multiplicity, int count)
{
    multiplicity.Clear();
    multiplicity.SetCount(count);
    for (int i = 0; i < multiplicity.GetCount(); ++i)
        multiplicity[i] = 1;
}

} // namespace

void KZelNurb::Reset()
{
    mUOrder = mVOrder = 0;
    mUCount = mVCount = 0;
    mUStep = mVStep = 0;
    mUType = mVType = eOpen;
    mUKnots.Clear();
    mVKnots.Clear();
    mUMultiplicity.Clear();
    mVMultiplicity.Clear();
    mSurfaceMode = KZelGeometry::ESurfaceMode(4);
    mApplyFlipUV = false;
    mApplyFlipLinks = false;
}

void KZelNurb::Destruct(bool recursive, bool dependents)
{
    Reset();
    KZelObjectClass<KZelNurb, KZelGeometry>::Destruct(recursive, dependents);
}

KZelObject& KZelNurb::Copy(const KZelObject& other)
{
    if (!Copyable(other))
        return *this;
    const KZelNurb& source = static_cast<const KZelNurb&>(other);
    Reset();
    mApplyFlipUV = source.mApplyFlipUV;
    mApplyFlipLinks = source.mApplyFlipLinks;
    mSurfaceMode = source.mSurfaceMode;
    mUOrder = source.mUOrder;
    mVOrder = source.mVOrder;
    mUStep = source.mUStep;
    mVStep = source.mVStep;
    InitControlPoints(source.mUCount, source.mUType, source.mVCount, source.mVType);
    ZelNurbsCopyKnots(mUKnots, source.mUKnots);
    ZelNurbsCopyKnots(mVKnots, source.mVKnots);
    mUMultiplicity = source.mUMultiplicity;
    mVMultiplicity = source.mVMultiplicity;
    return KZelObjectClass<KZelNurb, KZelGeometry>::Copy(other);
}

void KZelNurb::SetOrder(unsigned int uOrder, unsigned int vOrder)
{
    mUOrder = static_cast<int>(uOrder);
    mVOrder = static_cast<int>(vOrder);
}

void KZelNurb::SetStep(int uStep, int vStep)
{
    mUStep = uStep;
    mVStep = vStep;
}

void KZelNurb::InitControlPoints(int uCount, ENurbType uType, int vCount, ENurbType vType)
{
    const KZelNurbsDirection u{mUOrder, ZelSurfaceForm(uType), uCount, &mUKnots};
    const KZelNurbsDirection v{mVOrder, ZelSurfaceForm(vType), vCount, &mVKnots};
    if (!ZelNurbsInitGrid(*this, u, v))
        return;
    mUCount = uCount;
    mVCount = vCount;
    mUType = uType;
    mVType = vType;
    Ones(mUMultiplicity, uCount);
    Ones(mVMultiplicity, vCount);
}

int KZelNurb::GetUKnotCount() const { return ZelNurbsKnotCount(mUCount, mUOrder, ZelSurfaceForm(mUType)); }

int KZelNurb::GetVKnotCount() const { return ZelNurbsKnotCount(mVCount, mVOrder, ZelSurfaceForm(mVType)); }

int KZelNurb::GetUSpanCount() const
{
    return GetControlPointsCount() == 0 ? -1 : ZelNurbsSpanCount(mUCount, mUOrder, ZelSurfaceForm(mUType));
}

int KZelNurb::GetVSpanCount() const
{
    return GetControlPointsCount() == 0 ? -1 : ZelNurbsSpanCount(mVCount, mVOrder, ZelSurfaceForm(mVType));
}

} // namespace zelsdk_2012_0
