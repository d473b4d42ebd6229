/*
 * Does the arithmetic that NURBS curves and surfaces share: how many knots and spans a form takes,
 * whether knots are in order, whether weights differ from 1, and how a surface grid is sized.
 * Callers first turn their own form number into EZelNurbsForm, because 0 and 2 stand for opposite
 * forms in the two numberings. Knot vectors start as zeros and are filled afterwards.
 */
#include "geometry/kzelnurbsutils.h"

#include "geometry/kzelgeometrybase.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace zelsdk_2012_0 {

namespace {

const double kSameKnot = 1e-6;
const double kUnitWeight = 1e-6;

} // namespace

EZelNurbsForm ZelCurveForm(int type)
{
    // A number other than 1 or 2 is taken as open.
    return type == 1 ? EZelNurbsForm::eClosed : type == 2 ? EZelNurbsForm::ePeriodic : EZelNurbsForm::eOpen;
}

EZelNurbsForm ZelSurfaceForm(int type)
{
    return type == 0 ? EZelNurbsForm::ePeriodic : type == 1 ? EZelNurbsForm::eClosed : EZelNurbsForm::eOpen;
}

int ZelNurbsKnotCount(int count, int order, EZelNurbsForm form)
{
    if (order < 1)
        return 0;
    // Summed in 64 bits so that the check against INT_MAX sees the true total. 5 points of order 4
    // take 9 knots open, 10 closed and 12 periodic.
    int64_t knots = static_cast<int64_t>(count) + order;
    if (form == EZelNurbsForm::eClosed)
        knots += 1;
    else if (form == EZelNurbsForm::ePeriodic)
        knots += static_cast<int64_t>(order) - 1;
    return knots > INT_MAX ? -1 : static_cast<int>(knots);
}

int ZelNurbsSpanCount(int count, int order, EZelNurbsForm form)
{
    switch (form) {
    case EZelNurbsForm::eOpen:
        return static_cast<int>(static_cast<int64_t>(count) - order + 1);
    case EZelNurbsForm::eClosed:
        return static_cast<int>(static_cast<int64_t>(count) - order + 2);
    case EZelNurbsForm::ePeriodic:
        break;
    }
    return count;
}

bool ZelNurbsIsRational(const KZelVector4* points, int count)
{
    for (int i = 0; points && i < count; ++i) {
        if (!(std::fabs(points[i][3] - 1.0) <= kUnitWeight))
            return true;
    }
    return false;
}

bool ZelNurbsZeroKnots(KArrayTemplate<double>& knots, int count)
{
    knots.Clear();
    if (count < 0)
        return false;
    knots.SetCount(count);
    if (knots.GetCount() == count)
        return true;
    knots.Clear();
    return false;
}

const double* ZelNurbsKnots(const KArrayTemplate<double>& knots, int count)
{
    return count > 0 && knots.GetCount() == count ? knots.GetArray() : nullptr;
}

bool ZelNurbsKnotsValid(const KArrayTemplate<double>& knots, int count, int order)
{
    if (count > 0 && knots.GetCount() != count)
        return false;
    // Stopping at count - order keeps j, which reaches i + order, inside the vector. With order 4,
    // the knots 0 0 0 0 1 1 1 1 pass, while a fifth 0 brings same to 5 and fails.
    for (int i = 0; i < count - order; ++i) {
        const double knot = knots[i];
        int same = 1;
        for (int j = i + 1; j <= i + order; ++j) {
            if (knots[j] < knot)
                return false;
            if (knots[j] - knot < kSameKnot)
                ++same;
        }
        if (same > order)
            return false;
    }
    return true;
}

bool ZelNurbsInitGrid(KZelGeometryBase& surface, const KZelNurbsDirection& u, const KZelNurbsDirection& v)
{
    if (u.mOrder < 1 || v.mOrder < 1 || u.mCount < 0 || v.mCount < 0)
        return false;
    // In 64 bits, since 50000 x 50000 points would already pass an int.
    const int64_t points = static_cast<int64_t>(u.mCount) * v.mCount;
    KArrayTemplate<double> uKnots;
    KArrayTemplate<double> vKnots;
    // Both knot vectors are built aside, so a failure in either direction comes before the surface
    // is touched.
    if (points > INT_MAX || !ZelNurbsZeroKnots(uKnots, ZelNurbsKnotCount(u.mCount, u.mOrder, u.mForm)) ||
        !ZelNurbsZeroKnots(vKnots, ZelNurbsKnotCount(v.mCount, v.mOrder, v.mForm)))
        return false;
    surface.InitControlPoints(static_cast<int>(points));
    if (surface.GetControlPointsCount() != points)
        return false;
    u.mKnots->Clear();
    u.mKnots->AddArray(uKnots);
    v.mKnots->Clear();
    v.mKnots->AddArray(vKnots);
    return true;
}

void ZelNurbsCopyKnots(KArrayTemplate<double>& knots, const KArrayTemplate<double>& source)
{
    for (int i = 0; i < knots.GetCount() && i < source.GetCount(); ++i)
        knots[i] = source[i];
}

} // namespace zelsdk_2012_0
