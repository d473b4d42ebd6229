/*
 * Keeps a NURBS curve's knot vector in step with its points, order and form, tests the knots for
 * special shapes, and samples the curve into points or a line object. The order has to be set
 * first, because InitControlPoints works out the knot count from it; the caller then fills points
 * and knots. The knot tests and the sampler read through Knots(), which gives null once the vector
 * no longer matches, as after a later change of order.
 */
#include "geometry/kzelnurbscurve.h"

#include "geometry/conversion/kzelnurbscurveevaluator.h"
#include "geometry/kzelline.h"
#include "geometry/kzelnurbsutils.h"

#include <algorithm>
#include <vector>

namespace zelsdk_2012_0 {

void KZelNurbsCurve::Reset()
{
    mKnots.Clear();
    mOrder = -1;
    mStep = 16;
}

void KZelNurbsCurve::Destruct(bool recursive, bool dependents)
{
    Reset();
    KZelObjectClass<KZelNurbsCurve, KZelGeometry>::Destruct(recursive, dependents);
}

KZelObject& KZelNurbsCurve::Copy(const KZelObject& other)
{
    if (!Copyable(other))
        return *this;
    const KZelNurbsCurve& source = static_cast<const KZelNurbsCurve&>(other);
    mKnots.Clear();
    mOrder = source.mOrder;
    mStep = source.mStep;
    mDimension = source.mDimension;
    mType = source.mType;
    // Needs the order set above and sizes the knots for the loop below. A source whose order is
    // below 1 is refused here, which leaves this curve without knots.
    InitControlPoints(source.GetControlPointsCount(), source.mType);
    for (int i = 0; i < mKnots.GetCount() && i < source.mKnots.GetCount(); ++i)
        mKnots[i] = source.mKnots[i];
    return KZelObjectClass<KZelNurbsCurve, KZelGeometry>::Copy(other);
}

void KZelNurbsCurve::InitControlPoints(int count, EType form)
{
    const int knots = ZelNurbsKnotCount(count < 0 ? 0 : count, mOrder, ZelCurveForm(form));
    KArrayTemplate<double> zeros;
    // The zeros are built aside, so a refusal comes before the form, points or knots are touched.
    if (mOrder < 1 || !ZelNurbsZeroKnots(zeros, knots))
        return;
    mType = form;
    KZelGeometryBase::InitControlPoints(count);
    mKnots.Clear();
    mKnots.AddArray(zeros);
}

int KZelNurbsCurve::GetKnotCount() const
{
    return ZelNurbsKnotCount(GetControlPointsCount(), mOrder, ZelCurveForm(mType));
}

int KZelNurbsCurve::GetSpanCount() const
{
    const int count = GetControlPointsCount();
    return count == 0 ? -1 : ZelNurbsSpanCount(count, mOrder, ZelCurveForm(mType));
}

bool KZelNurbsCurve::IsRational() const { return ZelNurbsIsRational(GetControlPoints(), GetControlPointsCount()); }

const double* KZelNurbsCurve::Knots() const { return ZelNurbsKnots(mKnots, GetKnotCount()); }

bool KZelNurbsCurve::FullMultiplicity() const
{
    const int count = GetKnotCount();
    const double* knots = Knots();
    if (count <= 0 || mOrder <= 0 || mOrder > count || !knots)
        return false;
    // Compares exactly and from both ends: for order 4, knots 0 to 3 must be equal, and so must
    // the last four.
    for (int i = 1; i < mOrder; ++i) {
        if (knots[i] != knots[0] || knots[count - 1 - i] != knots[count - 1])
            return false;
    }
    return true;
}

bool KZelNurbsCurve::IsBezier() const
{
    const int count = GetKnotCount();
    const double* knots = Knots();
    // Order 1 would make the divisor 0. With order 4, 8 knots pass because 8 - 2 is a multiple of
    // 3, and the groups compared are knots 1 to 3 and 4 to 6.
    if (mOrder < 2 || (count - 2) % (mOrder - 1) != 0 || (count > 2 && !knots))
        return false;
    // Knot 0 and the last knot are not looked at.
    for (int start = 1; start < count - 1; start += mOrder - 1) {
        for (int i = start + 1; i < start + mOrder - 1; ++i) {
            if (knots[i] != knots[start])
                return false;
        }
    }
    return true;
}

int KZelNurbsCurve::TessellateCurve(KArrayTemplate<KZelVector4>& points, int step)
{
    const int count = GetControlPointsCount();
    const int knotCount = GetKnotCount();
    const double* knots = Knots();
    if (step < 1 || mOrder < 1 || count < 1 || !knots)
        return 0;
    const int degree = mOrder - 1;
    // A closed curve counts one point more and a periodic one degree more: 4 points of order 4
    // give 4 open, 5 closed, 7 periodic.
    const int evaluated = count + (mType == eClosed ? 1 : 0) + (mType == ePeriodic ? degree : 0);
    const int end = std::min(evaluated + 1, knotCount);
    // The evaluator reads up to knot evaluated + max(1, degree): one past the vector for a
    // curve of degree 0, which repeats the last knot.
    std::vector<double> u(knots, knots + knotCount);
    const size_t needed = static_cast<size_t>(evaluated) + static_cast<size_t>(std::max(1, degree)) + 1;
    if (u.size() < needed)
        u.resize(needed, u.back());

    const KZELNURBSCurveEvaluator evaluator;
    int appended = 0;
    for (int l = 0; l < end;) {
        const double a = u[static_cast<size_t>(l)];
        int last = l;
        // Equal knots are taken as one run, since a span of no length would only repeat one point
        // step times.
        while (last + 1 < end && u[static_cast<size_t>(last) + 1] == a)
            ++last;
        // A run that ends the knots has nothing after it to step towards.
        const bool final = l == end - 1 || last + 1 >= knotCount;
        const double b = final ? a : u[static_cast<size_t>(last) + 1];
        const int samples = final ? 1 : step;
        for (int j = 0; j < samples; ++j) {
            // b is left to the next run, so joints are not doubled. Four open points with knots 0
            // 0 0 0 1 1 1 1 and step 4 are sampled at 0, 0.25, 0.5, 0.75 and once at 1.
            const double parameter = a + j * (b - a) / samples;
            // Negated so that a parameter that is not a number is skipped along with negative
            // ones.
            if (!(parameter >= 0.0))
                continue;
            KZelVector4 point;
            evaluator.EvaluateCurvePoint(evaluated, count, mType, degree, parameter, u.data(), GetControlPoints(),
                                         point);
            // Drops a sample whose weight is negative or not a number, and counts just those the
            // array took.
            if (point[3] >= 0.0 && points.Add(point) >= 0)
                ++appended;
        }
        l = last + 1;
    }
    return appended;
}

KZelLine* KZelNurbsCurve::TessellateCurve(int step)
{
    KArrayTemplate<KZelVector4> points;
    if (TessellateCurve(points, step) == 0)
        return nullptr;
    // Created only once there are samples, so an empty result makes no object.
    KZelLine* line = KZelLine::Create(GetZelSdkManager(), GetName());
    if (!line)
        return nullptr;
    const int count = points.GetCount();
    line->InitControlPoints(count);
    line->SetIndexArraySize(count);
    for (int i = 0; i < count && i < line->GetControlPointsCount(); ++i) {
        line->SetControlPointAt(points[i], i);
        line->SetPointIndexAt(i, i);
    }
    line->AddEndPoint(count - 1);
    return line;
}

} // namespace zelsdk_2012_0
