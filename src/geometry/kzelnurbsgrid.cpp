/*
 * Holds the per-direction settings and knots of a surface grid and resizes points and knots
 * together. The orders must be in place before InitGrid, which derives the knot counts from them;
 * a later SetOrder changes the expected counts without resizing the vectors.
 */
#include "geometry/kzelnurbsgrid.h"

#include "geometry/kzelnurbsutils.h"

namespace zelsdk_2012_0 {

void KZelNurbsGrid::SetOrder(unsigned int uOrder, unsigned int vOrder)
{
    mUOrder = static_cast<int>(uOrder);
    mVOrder = static_cast<int>(vOrder);
}

void KZelNurbsGrid::SetStep(int uStep, int vStep)
{
    mUStep = uStep;
    mVStep = vStep;
}

int KZelNurbsGrid::GetUKnotCount() const { return ZelNurbsKnotCount(mUCount, mUOrder, ZelSurfaceForm(mUForm)); }

int KZelNurbsGrid::GetVKnotCount() const { return ZelNurbsKnotCount(mVCount, mVOrder, ZelSurfaceForm(mVForm)); }

int KZelNurbsGrid::GetUSpanCount() const
{
    return GetControlPointsCount() == 0 ? -1 : ZelNurbsSpanCount(mUCount, mUOrder, ZelSurfaceForm(mUForm));
}

int KZelNurbsGrid::GetVSpanCount() const
{
    return GetControlPointsCount() == 0 ? -1 : ZelNurbsSpanCount(mVCount, mVOrder, ZelSurfaceForm(mVForm));
}

bool KZelNurbsGrid::InitGrid(int uCount, int uForm, int vCount, int vForm)
{
    const KZelNurbsDirection u{mUOrder, ZelSurfaceForm(uForm), uCount, &mUKnots};
    const KZelNurbsDirection v{mVOrder, ZelSurfaceForm(vForm), vCount, &mVKnots};
    // Counts and forms are stored only after this succeeds, so they go on matching the points and
    // knots they were sized for.
    if (!ZelNurbsInitGrid(*this, u, v))
        return false;
    mUCount = uCount;
    mVCount = vCount;
    mUForm = uForm;
    mVForm = vForm;
    return true;
}

void KZelNurbsGrid::ResetGrid()
{
    mUOrder = mVOrder = 0;
    mUCount = mVCount = 0;
    mUStep = mVStep = 0;
    mUForm = mVForm = 2;
    mUKnots.Clear();
    mVKnots.Clear();
    mSurfaceMode = KZelGeometry::ESurfaceMode(4);
    mApplyFlipUV = false;
    mApplyFlipLinks = false;
}

void KZelNurbsGrid::CopyGrid(const KZelNurbsGrid& source)
{
    // This clears the grid before anything is read, so source must be a different object. The
    // counts stay 0 when InitGrid refuses below, as it does for a source whose orders are still 0.
    ResetGrid();
    mApplyFlipUV = source.mApplyFlipUV;
    mApplyFlipLinks = source.mApplyFlipLinks;
    mSurfaceMode = source.mSurfaceMode;
    mUOrder = source.mUOrder;
    mVOrder = source.mVOrder;
    mUStep = source.mUStep;
    mVStep = source.mVStep;
    InitGrid(source.mUCount, source.mUForm, source.mVCount, source.mVForm);
    // InitGrid has left zeros of the right length in both vectors; the copies overwrite them in
    // place.
    ZelNurbsCopyKnots(mUKnots, source.mUKnots);
    ZelNurbsCopyKnots(mVKnots, source.mVKnots);
}

bool KZelNurbsGrid::KnotsValid() const
{
    return ZelNurbsKnotsValid(mUKnots, GetUKnotCount(), mUOrder) &&
           ZelNurbsKnotsValid(mVKnots, GetVKnotCount(), mVOrder);
}

} // namespace zelsdk_2012_0
