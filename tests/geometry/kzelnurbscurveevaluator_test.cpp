/*
 * Checks the NURBS curve evaluator against values that can be worked out by hand: which knot span
 * holds a parameter, the basis values in that span, and the curve point blended from them. Two
 * helpers drive it. One chains the span search into the basis calculation, and the other asks for
 * a whole curve point. Both fill their results with odd values beforehand, so an entry the
 * evaluator fails to write shows up in a comparison. The cases cover open, closed and periodic
 * curves, parameters outside the knots, and inputs that yield no point.
 */
#include "geometry/conversion/kzelnurbscurveevaluator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace zeltest {
namespace {

using namespace zelsdk_2012_0;

const int kOpen = 0;
const int kClosed = 1;
const int kPeriodic = 2;

// Returns the p + 1 basis values of the span that holds u. The span comes from FindSpan with the
// same n, p and knots, so an error in the search also shows up here.
std::vector<double> Basis(int n, int type, int p, double u, const std::vector<double>& knots)
{
    const KZELNURBSCurveEvaluator evaluator;
    std::vector<double> basis(static_cast<size_t>(p) + 1, -7.0);
    evaluator.GetBasisFunction(n, type, p, evaluator.FindSpan(n, p, u, knots.data()), u, knots.data(), basis.data());
    return basis;
}

// The number of stored points is passed apart from n because the two can differ: a closed or
// periodic curve runs over more basis functions than it has points, and the indices wrap.
KZelVector4 Point(int n, int type, int p, double u, const std::vector<double>& knots, std::vector<KZelVector4> points)
{
    KZelVector4 out(9, 9, 9, 9);
    KZELNURBSCurveEvaluator().EvaluateCurvePoint(n, static_cast<int>(points.size()), type, p, u, knots.data(),
                                                 points.data(), out);
    return out;
}

void ExpectPoint(const KZelVector4& actual, const KZelVector4& expected)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-12) << i;
}

const std::vector<double> kBezierKnots = {0, 0, 0, 0, 1, 1, 1, 1};
const std::vector<KZelVector4> kSquare = {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(1, 1, 0),
                                          KZelVector4(0, 1, 0)};

TEST(KZELNURBSCurveEvaluator, AnOpenCubicIsItsBezierCurve)
{
    const KZELNURBSCurveEvaluator evaluator;
    // With n = 4 and p = 3 the only non-empty interval is from knot 3 to knot 4, so 0.5 lands in
    // span 3. The end parameter 1.0 gives n itself.
    EXPECT_EQ(evaluator.FindSpan(4, 3, 0.5, kBezierKnots.data()), 3);
    EXPECT_EQ(evaluator.FindSpan(4, 3, 1.0, kBezierKnots.data()), 4);
    const std::vector<double> half = Basis(4, kOpen, 3, 0.5, kBezierKnots);
    const double bernstein[] = {0.125, 0.375, 0.375, 0.125};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(half[static_cast<size_t>(k)], bernstein[k], 1e-15) << k;
    // The Bernstein weights give x = 0.375 + 0.375 = 0.75 and y = 0.375 + 0.125 = 0.5.
    ExpectPoint(Point(4, kOpen, 3, 0.5, kBezierKnots, kSquare), KZelVector4(0.75, 0.5, 0.0, 1.0));
    EXPECT_EQ(Basis(4, kOpen, 3, 1.0, kBezierKnots), (std::vector<double>{0, 0, 0, 1}));
    const KZelVector4 end = Point(4, kOpen, 3, 1.0, kBezierKnots, kSquare);
    // Compared exactly, since at the end of an open curve the basis is exactly 0, 0, 0, 1 and the
    // last point must come back without rounding.
    EXPECT_EQ(end[0], 0.0);
    EXPECT_EQ(end[1], 1.0);
    EXPECT_EQ(end[3], 1.0);
}

TEST(KZELNURBSCurveEvaluator, TheSearchEndsForEveryParameter)
{
    const KZELNURBSCurveEvaluator evaluator;
    const std::vector<double> knots = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    struct Case
    {
        double mU;
        int mSpan;
    };
    // Results stay between p = 2 and n = 6. A parameter on a knot belongs to the span starting
    // there, so 3.0 gives 3, while 7.0 and 70.0 both stay at 6.
    const Case cases[] = {{-5.0, 2}, {2.0, 2}, {2.5, 2}, {3.0, 3}, {4.999, 4}, {6.0, 6}, {6.5, 6}, {7.0, 6}, {70.0, 6}};
    for (const Case& c : cases)
        EXPECT_EQ(evaluator.FindSpan(6, 2, c.mU, knots.data()), c.mSpan) << c.mU;
    // Every ordered comparison with NaN is false, so no particular span is expected, only that the
    // search ends with an index inside the valid range.
    const int span = evaluator.FindSpan(6, 2, std::numeric_limits<double>::quiet_NaN(), knots.data());
    EXPECT_GE(span, 2);
    EXPECT_LE(span, 6);
}

TEST(KZELNURBSCurveEvaluator, ClosedAndPeriodicIndicesWrap)
{
    // A closed quadratic of 4 points: evaluated over count + 1 spans, its clamped end is the
    // first stored point.
    const std::vector<double> closed = {0, 0, 0, 1, 2, 3, 3, 3};
    ExpectPoint(Point(5, kClosed, 2, 3.0, closed, kSquare), KZelVector4(0, 0, 0, 1));

    // Periodic: no forced last value, indices past the points wrap.
    const std::vector<double> uniform = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const std::vector<double> basis = Basis(5, kPeriodic, 2, 6.0, uniform);
    EXPECT_NEAR(basis[1], 0.5, 1e-15);
    EXPECT_NEAR(basis[2], 0.5, 1e-15) << "no forced value";
    EXPECT_EQ(Basis(5, kOpen, 2, 6.0, uniform)[2], 1.0) << "an open curve's last span ends on its last function";
    const KZelVector4 wrapped = Point(5, kPeriodic, 2, 5.5, uniform, kSquare);
    // Span 5 blends stored points 3, 0 and 1 with 1/8, 3/4, 1/8.
    ExpectPoint(wrapped, KZelVector4(0.125, 0.125, 0.0, 1.0));
}

TEST(KZELNURBSCurveEvaluator, DegenerateInputsGiveNoPoint)
{
    // Repeated knots divide by zero: the quotients are 0 and every value stays finite.
    const std::vector<double> repeated = {0, 0, 0, 0, 0, 1, 1, 1, 1};
    for (double value : Basis(5, kOpen, 3, 0.0, repeated))
        EXPECT_TRUE(std::isfinite(value));
    std::vector<KZelVector4> weightless = kSquare;
    for (KZelVector4& point : weightless)
        point[3] = 0.0;
    // The basis is still 0.375 for both points with x = 1, so x sums to 0.75, but the weights sum
    // to 0 and cannot divide it. A fourth component of -1 marks the failure.
    const KZelVector4 none = Point(4, kOpen, 3, 0.5, kBezierKnots, weightless);
    EXPECT_EQ(none[3], -1.0);
    EXPECT_NEAR(none[0], 0.75, 1e-12) << "the sums undivided";
    EXPECT_EQ(Point(4, kOpen, -1, 0.5, kBezierKnots, kSquare)[3], -1.0);

    // Degree 0: one basis value, the span's own point.
    const std::vector<double> steps = {0, 1, 2, 3, 4, 4};
    EXPECT_EQ(Basis(3, kOpen, 0, 1.5, steps), (std::vector<double>{1.0}));
    ExpectPoint(Point(3, kOpen, 0, 1.5, steps, kSquare), kSquare[1]);
}

// Weights combine as homogeneous coordinates: a weight of 2 on the middle point pulls the
// quadratic towards it.
TEST(KZELNURBSCurveEvaluator, WeightsAreHomogeneous)
{
    const std::vector<double> knots = {0, 0, 0, 1, 1, 1};
    const std::vector<KZelVector4> points = {KZelVector4(0, 0, 0, 1), KZelVector4(2, 2, 0, 2), KZelVector4(2, 0, 0, 1)};
    // The basis at 0.5 is 0.25, 0.5, 0.25. Stored coordinates are summed as they are, not
    // multiplied by their weight again: x = 1 + 0.5 = 1.5, y = 1 and weight = 0.25 + 1 + 0.25 =
    // 1.5, which then divides both.
    ExpectPoint(Point(3, kOpen, 2, 0.5, knots, points), KZelVector4(1.5 / 1.5, 1.0 / 1.5, 0.0, 1.0));
}

} // namespace
} // namespace zeltest
