/*
 * Adds per-point multiplicities to the grid that KZelNurbsGrid keeps. Init, copy and reset each
 * deal with the grid first and the two multiplicity vectors after it, so that both describe the
 * same points.
 */
#include "geometry/kzelnurb.h"

namespace zelsdk_2012_0 {

namespace {

/// count multiplicities of 1; empty when they cannot be had.
void Ones(KArrayTemplate<int>& multiplicity, int count)
{
    multiplicity.Clear();
    multiplicity.SetCount(count);
    // Bounded by the count SetCount reached, so a vector that fell short is not written past its
    // end.
    for (int i = 0; i < multiplicity.GetCount(); ++i)
        multiplicity[i] = 1;
}

} // namespace

void KZelNurb::Reset()
{
    ResetGrid();
    mUMultiplicity.Clear();
    mVMultiplicity.Clear();
}

void KZelNurb::Destruct(bool recursive, bool dependents)
{
    Reset();
    KZelObjectClass<KZelNurb, KZelNurbsGrid>::Destruct(recursive, dependents);
}

KZelObject& KZelNurb::Copy(const KZelObject& other)
{
    if (!Copyable(other))
        return *this;
    const KZelNurb& source = static_cast<const KZelNurb&>(other);
    CopyGrid(source);
    mUMultiplicity = source.mUMultiplicity;
    mVMultiplicity = source.mVMultiplicity;
    return KZelObjectClass<KZelNurb, KZelNurbsGrid>::Copy(other);
}

void KZelNurb::InitControlPoints(int uCount, ENurbType uType, int vCount, ENurbType vType)
{
    // A refused grid leaves the old multiplicities in place too.
    if (!InitGrid(uCount, uType, vCount, vType))
        return;
    Ones(mUMultiplicity, uCount);
    Ones(mVMultiplicity, vCount);
}

} // namespace zelsdk_2012_0
