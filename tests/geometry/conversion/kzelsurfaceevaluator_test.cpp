/*
 * Tests of surface evaluators that turn a grid of control points into sampled points and normals,
 * first for uniform patch types and then for NURBS. A test creates an evaluator, gives it control
 * points, closure and steps, and only then asks for the sample counts, because those counts size
 * the buffers handed over before Evaluate. Uniform results are checked against corners, counts,
 * tangents or a second evaluator. NURBS results are checked against an independent De Boor
 * evaluation at parameters the tests rebuild themselves. Grids, samples and mapping indices all
 * run with u fastest.
 */
#include "deboor.h"

#include "core/kzelmemoryallocator.h"
#include "core/kzelweightedmapping.h"
#include "geometry/conversion/kzelsurfaceevaluator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace zeltest {
namespace {

using namespace zelsdk_2012_0;

struct Release
{
    // The factories hand out objects that must go back through the SDK's own release function, so
    // a unique_ptr with the default delete would not fit.
    void operator()(KZELSurfaceEvaluator* evaluator) const { ZelSdkFreeObject(evaluator); }
};
using Evaluator = std::unique_ptr<KZELSurfaceEvaluator, Release>;

/// An evaluator whose tangents a test can read.
class OpenEvaluator : public KZELSurfaceEvaluator
{
public:
    // Tangents are stored four doubles to a sample, in the same u-fastest order as the points. The
    // pointer is good only after Evaluate has filled the array.
    const double* UTangent(int sample) const { return &mUTangents[4 * static_cast<size_t>(sample)]; }
    const double* VTangent(int sample) const { return &mVTangents[4 * static_cast<size_t>(sample)]; }
};

/// A grid of nU x nV points at (u, v, f(u, v)).
std::vector<KZelVector4> Grid(int nU, int nV, double (*height)(int, int))
{
    // The u loop is the inner one, so the point at (u, v) has index v * nU + u. Expected values
    // further down, such as points[15] for the far corner of a 4 x 4 grid, rely on this.
    std::vector<KZelVector4> points;
    for (int v = 0; v < nV; ++v) {
        for (int u = 0; u < nU; ++u)
            points.push_back(KZelVector4(u, v, height(u, v), 1.0));
    }
    return points;
}

// An uneven height, so that mixing up rows, columns or neighbours changes the result. For example
// (2, 1) gives 0.5 * (17 % 5) - 0.25 * 2 = 0.5. Both arguments must be non-negative to keep the
// remainder in 0 to 4.
double Bumpy(int u, int v) { return 0.5 * ((u * 7 + v * 3) % 5) - 0.25 * u * v; }

/// Points and normals sized for the evaluator's grid, evaluated.
struct Samples
{
    std::vector<KZelVector4> mPoints;
    std::vector<KZelVector4> mNormals;
    unsigned int mU = 0;
    unsigned int mV = 0;

    // The control points, closure and steps must be set before this call, since the counts read
    // first decide the buffer sizes. The evaluator receives raw pointers into the two vectors, so
    // this object must outlive any later evaluation that still writes there. Filling with 7 makes
    // an element the evaluator never wrote recognisable. With a count of zero the vectors are
    // empty.
    void Evaluate(KZELSurfaceEvaluator& evaluator, KZelWeightedMapping* mapping = nullptr)
    {
        mU = evaluator.GetUCount();
        mV = evaluator.GetVCount();
        mPoints.assign(static_cast<size_t>(mU) * mV, KZelVector4(7, 7, 7, 7));
        mNormals.assign(mPoints.size(), KZelVector4(7, 7, 7, 7));
        evaluator.SetDestinationPoints(mPoints.data());
        evaluator.SetDestinationNormals(mNormals.data());
        evaluator.Evaluate(mapping);
    }
    // Valid only after Evaluate, which sets the row length mU. There is no range check.
    const KZelVector4& At(unsigned int u, unsigned int v) const { return mPoints[v * mU + u]; }
};

// Exact comparison of x, y and z. The fourth component is left out because the evaluator does not
// write it to the destination.
void ExpectSamePoint(const KZelVector4& actual, const KZelVector4& expected)
{
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(actual[c], expected[c]) << c;
}

TEST(KZELSurfaceEvaluator, BezierPatchMeetsItsCornersAndKeepsTheCallersFourthComponent)
{
    Evaluator evaluator(ZELCreateGeneralUniformSurface(KZelPatch::eBezier, KZelPatch::eBezier));
    std::vector<KZelVector4> points = Grid(4, 4, Bumpy);
    evaluator->SetControlPoints(points.data(), 4, 4);
    Samples samples;
    samples.Evaluate(*evaluator);
    // One patch of 4 points gives 13 samples: three times the step of 4 in force here, plus the
    // closing sample. Index 12 is therefore the far end in both directions.
    ASSERT_EQ(samples.mU, 13u);
    ASSERT_EQ(samples.mV, 13u);
    ExpectSamePoint(samples.At(0, 0), points[0]);
    ExpectSamePoint(samples.At(12, 0), points[3]);
    ExpectSamePoint(samples.At(12, 12), points[15]);
    // The 7 comes from the fill in Samples::Evaluate, so finding it again shows that only three
    // components were written.
    EXPECT_EQ(samples.At(5, 5)[3], 7.0);
}

TEST(KZELSurfaceEvaluator, ParametersAccumulateTheirStep)
{
    // At step 2 a Bezier patch has 6 positions of 1/6 each: their sum falls short of 1.
    Evaluator evaluator(ZELCreateGeneralUniformSurface(KZelPatch::eBezier, KZelPatch::eLinear));
    std::vector<KZelVector4> points;
    for (int v = 0; v < 2; ++v) {
        for (int u = 0; u < 4; ++u)
            points.push_back(KZelVector4(u, v, 0));
    }
    evaluator->SetControlPoints(points.data(), 4, 2);
    evaluator->SetUStep(2);
    Samples samples;
    samples.Evaluate(*evaluator);
    ASSERT_EQ(samples.mU, 7u);
    // The parameter is rebuilt by repeated addition as the evaluator does it. Computing 6 * (1.0 /
    // 6) instead could round to a different value and would hide the shortfall this test is about.
    double t = 0.0;
    for (int k = 0; k < 6; ++k)
        t += 1.0 / 6;
    ASSERT_EQ(t, 0.9999999999999999);
    // Evenly spaced points make x = 3 t.
    EXPECT_LT(samples.At(6, 0)[0], 3.0);
    // With control points at x = 0, 1, 2 and 3 the cubic reduces to 3 t, so the shortfall in t
    // shows up directly in the last sample.
    EXPECT_NEAR(samples.At(6, 0)[0], 3.0 * t, 1e-15);
}

TEST(KZELSurfaceEvaluator, SampleCountsFollowTypeAndClosure)
{
    struct Case
    {
        KZelPatch::EPatchType mType;
        int mPoints;
        int mClosed;
        int mStep;
        unsigned int mCount;
    };
    // Open directions have patches times samples per patch, plus one closing sample; closed ones
    // have no closing sample. A B-spline of 6 points at step 4 has 6 patches when closed, giving
    // 24, and 3 when open, giving 13. Bezier patches share end points, so 7 points make 2 patches
    // of 3 * 2 samples, plus one. A cardinal curve of 5 points has 2 patches, so step 3 gives 7.
    // Three linear points give 2 + 1 open and 3 closed.
    const Case cases[] = {
        {KZelPatch::eBSpline, 6, 1, 4, 24}, {KZelPatch::eBSpline, 6, 0, 4, 13}, {KZelPatch::eBezier, 7, 0, 2, 13},
        {KZelPatch::eLinear, 3, 0, 1, 3},   {KZelPatch::eLinear, 3, 1, 1, 3},   {KZelPatch::eCardinal, 5, 0, 3, 7},
    };
    for (const Case& c : cases) {
        Evaluator evaluator(ZELCreateGeneralUniformSurface(c.mType, KZelPatch::eLinear));
        std::vector<KZelVector4> points = Grid(c.mPoints, 2, Bumpy);
        evaluator->SetControlPoints(points.data(), c.mPoints, 2);
        evaluator->SetUType(c.mClosed);
        evaluator->SetUStep(c.mStep);
        evaluator->SetVStep(1);
        EXPECT_EQ(evaluator->GetUCount(), c.mCount) << c.mType << " " << c.mPoints;
        Samples samples;
        samples.Evaluate(*evaluator);
        EXPECT_EQ(samples.mU, c.mCount) << "the walk agrees";
        EXPECT_EQ(samples.mV, 2u);
    }
}

TEST(KZELSurfaceEvaluator, ClosedBSplineWrapsAndItsMappingIsAPartitionOfUnity)
{
    Evaluator evaluator(ZELCreateGeneralUniformSurface(KZelPatch::eBSpline, KZelPatch::eBSpline));
    std::vector<KZelVector4> points = Grid(6, 4, Bumpy);
    evaluator->SetControlPoints(points.data(), 6, 4);
    evaluator->SetUType(1);
    // Sources are the 6 x 4 control points and destinations the samples: 6 wrapped patches times 4
    // in u, and one open patch with 4 + 1 in v.
    KZelWeightedMapping mapping(24, 24 * 5);
    Samples samples;
    samples.Evaluate(*evaluator, &mapping);
    ASSERT_EQ(samples.mU * samples.mV, 24u * 5u);
    for (int s = 0; s < 24 * 5; ++s) {
        EXPECT_NEAR(mapping.GetRelationSum(KZelWeightedMapping::eDestination, s, false), 1.0, 1e-12) << s;
        // The point is its relations' blend of control points.
        double x = 0.0;
        for (int r = 0; r < mapping.GetRelationCount(KZelWeightedMapping::eDestination, s); ++r) {
            const KZelWeightedMapping::KElement e = mapping.GetRelation(KZelWeightedMapping::eDestination, s, r);
            x += e.mWeight * points[static_cast<size_t>(e.mIndex)][2];
        }
        EXPECT_NEAR(x, samples.mPoints[static_cast<size_t>(s)][2], 1e-12) << s;
    }
    // The last sample of a row blends points 5, 0, 1 and 2 at t = 0.75 of its patch.
    const KZelWeightedMapping::KElement first = mapping.GetRelation(KZelWeightedMapping::eDestination, 23, 0);
    // Sample 23 is 5 * 4 + 3, hence patch 5 at its fourth position. The v blend begins at row 0
    // there, so the first relation's index is simply the column, 5.
    EXPECT_EQ(first.mIndex, 5);
}

TEST(KZELSurfaceEvaluator, AGridOfAnotherSizeIsSampledAfresh)
{
    Evaluator evaluator(ZELCreateGeneralUniformSurface(KZelPatch::eBSpline, KZelPatch::eBSpline));
    std::vector<KZelVector4> small = Grid(4, 4, Bumpy);
    std::vector<KZelVector4> large = Grid(9, 7, Bumpy);
    Samples first;
    evaluator->SetControlPoints(small.data(), 4, 4);
    first.Evaluate(*evaluator);
    Samples second;
    // The same evaluator gets a bigger grid after it has already evaluated a small one. Anything
    // it kept from the 4 x 4 run, such as tangents sized for it, must not leak into the 9 x 7
    // result.
    evaluator->SetControlPoints(large.data(), 9, 7);
    second.Evaluate(*evaluator);
    EXPECT_EQ(second.mU, 25u);
    EXPECT_EQ(second.mV, 17u);
    Evaluator fresh(ZELCreateGeneralUniformSurface(KZelPatch::eBSpline, KZelPatch::eBSpline));
    fresh->SetControlPoints(large.data(), 9, 7);
    Samples expected;
    expected.Evaluate(*fresh);
    // Normals depend on the tangents of both directions, so comparing them exactly with a fresh
    // evaluator also covers the intermediate arrays.
    for (size_t s = 0; s < expected.mNormals.size(); ++s)
        ExpectSamePoint(second.mNormals[s], expected.mNormals[s]);
}

TEST(KZELSurfaceEvaluator, CardinalTensionOneIsTheCardinalPatch)
{
    std::vector<KZelVector4> points = Grid(5, 4, Bumpy);
    Evaluator table(ZELCreateGeneralUniformSurface(KZelPatch::eCardinal, KZelPatch::eBSpline));
    Evaluator tension(ZELCreateGeneralUniformSurface(KZelPatch::eLinear, KZelPatch::eBSpline));
    // Setting a tension has to replace the linear basis the evaluator was created with. If the
    // linear patch layout stayed, 5 points would give 4 patches instead of 2 and the size check
    // below would stop the test.
    tension->SetUCardinalTension(1.0);
    Samples a;
    Samples b;
    table->SetControlPoints(points.data(), 5, 4);
    tension->SetControlPoints(points.data(), 5, 4);
    a.Evaluate(*table);
    b.Evaluate(*tension);
    ASSERT_EQ(a.mPoints.size(), b.mPoints.size());
    for (size_t s = 0; s < a.mPoints.size(); ++s)
        ExpectSamePoint(b.mPoints[s], a.mPoints[s]);
}

TEST(KZELSurfaceEvaluator, APoleRowSharesTheNormalOfItsNeighbour)
{
    OpenEvaluator evaluator;
    // One row per control point, with coefficients from t cubed down to the constant. At t = 0
    // only the last column counts, giving 1/6, 2/3, 1/6 and 0, which add up to 1.
    const double bspline[16] = {-1.0 / 6, 0.5, -0.5, 1.0 / 6, 0.5, -1, 0, 2.0 / 3, -0.5, 0.5, 0.5, 1.0 / 6,
                                1.0 / 6,  0,   0,    0};
    evaluator.SetUBasisMatrix(bspline);
    evaluator.SetVBasisMatrix(bspline);
    std::vector<KZelVector4> points = Grid(5, 5, Bumpy);
    // All of row v = 0 moves to one position, which is what makes the v start count as collapsed
    // while the other borders checked below stay open.
    for (int u = 0; u < 5; ++u)
        points[static_cast<size_t>(u)] = KZelVector4(2, -1, 0.5);
    evaluator.SetControlPoints(points.data(), 5, 5);
    EXPECT_TRUE(evaluator.IsVStartCollapsed());
    EXPECT_FALSE(evaluator.IsVEndCollapsed());
    EXPECT_FALSE(evaluator.IsUStartCollapsed());
    Samples samples;
    samples.Evaluate(evaluator);
    const unsigned int nU = samples.mU;
    // The expected normal crosses the v tangent of the very first sample with the u tangent of the
    // first sample one row further in, index nU. The whole collapsed row shares this one value, so
    // the loop below compares each sample in it with the same vector.
    const double* tv = evaluator.VTangent(0);
    const double* tu = evaluator.UTangent(static_cast<int>(nU));
    const double expected[3] = {tv[1] * tu[2] - tv[2] * tu[1], tv[2] * tu[0] - tv[0] * tu[2],
                                tv[0] * tu[1] - tv[1] * tu[0]};
    ASSERT_GT(std::fabs(expected[0]) + std::fabs(expected[1]) + std::fabs(expected[2]), 0.0);
    for (unsigned int u = 0; u < nU; ++u) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(samples.mNormals[u][c], expected[c]) << u;
    }
    // Inside, the normal is the cross product of the sample's own tangents.
    const int inner = static_cast<int>(2 * nU + 3);
    // The inner sample is row 2, column 3, away from the collapsed row, so no tangent is borrowed
    // from a neighbour.
    const double* a = evaluator.VTangent(inner);
    const double* b = evaluator.UTangent(inner);
    EXPECT_DOUBLE_EQ(samples.mNormals[static_cast<size_t>(inner)][2], a[0] * b[1] - a[1] * b[0]);
}

TEST(KZELSurfaceEvaluator, UnusableConfigurationsHaveNoSamples)
{
    std::vector<KZelVector4> points = Grid(4, 4, Bumpy);
    struct Case
    {
        int mType;
        int mUCount;
        int mStep;
    };
    // In turn: a patch type that does not exist, a Bezier direction with fewer than its 4 points,
    // a zero step, a negative step, and a step so large that the sample count must be refused. The
    // v direction is usable throughout, so the u setting alone causes the zero count.
    const Case cases[] = {{7, 4, 4}, {KZelPatch::eBezier, 3, 4}, {KZelPatch::eBSpline, 4, 0},
                          {KZelPatch::eBSpline, 4, -1}, {KZelPatch::eBSpline, 4, 1000000000}};
    for (const Case& c : cases) {
        Evaluator evaluator(
            ZELCreateGeneralUniformSurface(static_cast<KZelPatch::EPatchType>(c.mType), KZelPatch::eBSpline));
        evaluator->SetControlPoints(points.data(), c.mUCount, 4);
        evaluator->SetUStep(c.mStep);
        EXPECT_EQ(evaluator->GetUCount(), 0u) << c.mType << " " << c.mUCount << " " << c.mStep;
        // A single vector serves as both destinations, which is enough because nothing may be
        // written when the count is zero.
        KZelVector4 untouched(7, 7, 7, 7);
        evaluator->SetDestinationPoints(&untouched);
        evaluator->SetDestinationNormals(&untouched);
        evaluator->Evaluate(nullptr);
        EXPECT_EQ(untouched[0], 7.0);
    }
}

// ---------------------------------------------------------------------------------------
// NURBS

/// A NURBS evaluator over caller-owned arrays, as the converter drives it.
struct NurbsRig
{
    std::vector<KZelVector4> mPoints;
    std::vector<double> mWeights;
    std::vector<double> mScratch;
    DeBoorDirection mU;
    DeBoorDirection mV;
    Evaluator mEvaluator;

    // The body reads mU and mV because the parameters have been moved from. The evaluator gets raw
    // pointers to the vectors, so they must keep their size after this; tests change weights only
    // in place. The evaluator is declared last and is therefore destroyed before the arrays it
    // points to.
    NurbsRig(DeBoorDirection u, DeBoorDirection v, int uStep, int vStep) : mU(std::move(u)), mV(std::move(v))
    {
        mPoints = Grid(mU.mCount, mV.mCount, Bumpy);
        mWeights.assign(mPoints.size(), 1.0);
        // Working space for the evaluator, three doubles per control point.
        mScratch.assign(3 * mPoints.size(), 0.0);
        mEvaluator.reset(KZELNURBSurfaceEvaluatorCreate(static_cast<unsigned int>(mU.mOrder),
                                                       static_cast<unsigned int>(mV.mOrder)));
        mEvaluator->SetUType(mU.mWrap ? 1 : 0);
        mEvaluator->SetVType(mV.mWrap ? 1 : 0);
        mEvaluator->SetUStep(uStep);
        mEvaluator->SetVStep(vStep);
        mEvaluator->SetControlPoints(mPoints.data(), mU.mCount, mV.mCount);
        // The first argument selects the array: 1 and 2 take the u and v knots, 0 the weights and
        // 5 the scratch space.
        mEvaluator->SetNurbsArray(1, mU.mKnots.data());
        mEvaluator->SetNurbsArray(2, mV.mKnots.data());
        mEvaluator->SetNurbsArray(0, mWeights.data());
        mEvaluator->SetNurbsArray(5, mScratch.data());
    }

    /// The sample parameters of a direction as the evaluator steps them.
    static std::vector<double> Parameters(const DeBoorDirection& d, int step)
    {
        std::vector<double> values;
        // The index of the last knot span inside the valid domain, which runs from knot order - 1.
        // With 8 knots and order 4 it is 3, so a clamped cubic without interior knots has exactly
        // one span.
        const int last = static_cast<int>(d.mKnots.size()) - d.mOrder - 1;
        // The closing sample belongs to the last span that has a length. Walking back over empty
        // spans keeps it from being lost when the domain ends in repeated knots. At least one real
        // span must exist, or the walk would leave the array.
        int lastSpan = last;
        while (d.mKnots[static_cast<size_t>(lastSpan + 1)] - d.mKnots[static_cast<size_t>(lastSpan)] <= 1e-8)
            --lastSpan;
        for (int k = d.mOrder - 1; k <= last; ++k) {
            const double start = d.mKnots[static_cast<size_t>(k)];
            const double length = d.mKnots[static_cast<size_t>(k) + 1] - start;
            if (length <= 1e-8)
                continue;
            double x = start;
            const int samples = step + (k == lastSpan && !d.mWrap ? 1 : 0);
            // The tiny addition to the step shortens each increment, so the closing sample stays
            // inside its span. On a span of length 1 at step 4 it lands at 4 / (4 + 1e-8), about
            // 2.5e-9 short of the end.
            for (int n = 0; n < samples; ++n, x += length / (step + 1e-8))
                values.push_back(x);
        }
        return values;
    }

    // Rebuilds the parameters and compares every sample with the De Boor result. The sizes are
    // asserted first, as the loops index the samples by the rebuilt parameters. It reads the
    // current mWeights, so weights changed after construction are covered too.
    void ExpectOracle(const Samples& samples, int uStep, int vStep, double tolerance) const
    {
        const std::vector<double> us = Parameters(mU, uStep);
        const std::vector<double> vs = Parameters(mV, vStep);
        ASSERT_EQ(samples.mU, us.size());
        ASSERT_EQ(samples.mV, vs.size());
        std::vector<Homogeneous> points;
        for (const KZelVector4& p : mPoints)
            points.push_back({p[0], p[1], p[2], 1.0});
        for (size_t v = 0; v < vs.size(); ++v) {
            for (size_t u = 0; u < us.size(); ++u) {
                const Homogeneous expected = DeBoorSurface(mU, mV, us[u], vs[v], points, mWeights);
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR(samples.At(static_cast<unsigned int>(u), static_cast<unsigned int>(v))[c],
                                expected[static_cast<size_t>(c)], tolerance)
                        << u << " " << v << " " << c;
            }
        }
    }
};

const DeBoorDirection kClampedCubic{{0, 0, 0, 0, 1, 1, 1, 1}, 4, 4, false};

TEST(KZELNURBSurfaceEvaluator, ClampedBicubicStartsOnItsFirstPointAndApproachesTheFarCorner)
{
    NurbsRig rig(kClampedCubic, kClampedCubic, 4, 4);
    Samples samples;
    samples.Evaluate(*rig.mEvaluator);
    ASSERT_EQ(samples.mU, 5u);
    ASSERT_EQ(samples.mV, 5u);
    ExpectSamePoint(samples.At(0, 0), rig.mPoints[0]);
    EXPECT_NE(samples.At(4, 4)[0], rig.mPoints[15][0]) << "the last sample lies just inside the span";
    // Here x equals 3 t, so a parameter 2.5e-9 short of 1 leaves x about 7.5e-9 short of 3:
    // different from the corner, yet well within the tolerance.
    EXPECT_NEAR(samples.At(4, 4)[0], rig.mPoints[15][0], 1e-7);
    rig.ExpectOracle(samples, 4, 4, 1e-12);
}

TEST(KZELNURBSurfaceEvaluator, RepeatedInteriorKnotGetsNoSamples)
{
    const DeBoorDirection u{{0, 0, 0, 0, 1, 1, 2, 2, 2, 2}, 4, 6, false};
    NurbsRig rig(u, kClampedCubic, 3, 2);
    Samples samples;
    samples.Evaluate(*rig.mEvaluator);
    EXPECT_EQ(samples.mU, 7u) << "two spans of three, and the end";
    rig.ExpectOracle(samples, 3, 2, 1e-12);
}

TEST(KZELNURBSurfaceEvaluator, RationalSamplesMatchTheOracleAndMapTheirWeightSums)
{
    const DeBoorDirection u{{0, 0, 0, 0, 0.5, 1.5, 2, 3, 3, 3, 3}, 4, 7, false};
    const DeBoorDirection v{{0, 0, 0, 1, 2.5, 3, 4, 4, 4}, 3, 6, false};
    NurbsRig rig(u, v, 5, 4);
    // Weights between 0.5 and 2, for instance 0.75 at index 3 because 15 % 7 is 1. They are
    // written after the array was handed over, so the match below needs the evaluator to read them
    // during Evaluate.
    for (size_t c = 0; c < rig.mWeights.size(); ++c)
        rig.mWeights[c] = 0.5 + 0.25 * static_cast<double>((c * 5) % 7);
    const int controlPoints = static_cast<int>(rig.mPoints.size());
    // Both directions have 4 non-empty spans: 4 * 5 + 1 = 21 samples in u and 4 * 4 + 1 = 17 in v.
    KZelWeightedMapping mapping(controlPoints, 21 * 17);
    Samples samples;
    samples.Evaluate(*rig.mEvaluator, &mapping);
    ASSERT_EQ(samples.mU * samples.mV, 21u * 17u);
    rig.ExpectOracle(samples, 5, 4, 1e-10);

    const std::vector<double> us = NurbsRig::Parameters(u, 5);
    const std::vector<double> vs = NurbsRig::Parameters(v, 4);
    // Only the fourth component of the result, the blended weight, is used, so the positions can
    // stay zero.
    std::vector<Homogeneous> points(rig.mPoints.size(), Homogeneous{0, 0, 0, 1});
    for (unsigned int sv = 0; sv < samples.mV; ++sv) {
        for (unsigned int su = 0; su < samples.mU; ++su) {
            const int s = static_cast<int>(sv * samples.mU + su);
            const double W = DeBoorSurface(u, v, us[su], vs[sv], points, rig.mWeights)[3];
            // Relations hold basis value times control point weight without dividing by the total,
            // so their sum is the rational denominator and not 1.
            EXPECT_NEAR(mapping.GetRelationSum(KZelWeightedMapping::eDestination, s, false), W, 1e-10) << s;
            EXPECT_LE(mapping.GetRelationCount(KZelWeightedMapping::eDestination, s), 12) << "order 4 x 3";
        }
    }
}

TEST(KZELNURBSurfaceEvaluator, ClosedDirectionWrapsOverItsPoints)
{
    // Periodic layout: n + 2k - 1 uniform knots, n spans.
    const DeBoorDirection u{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 4, 5, true};
    NurbsRig rig(u, kClampedCubic, 2, 2);
    Samples samples;
    samples.Evaluate(*rig.mEvaluator);
    // Twelve knots of order 4 leave the spans 3 to 7, five in all. Two samples each give 10, with
    // no closing sample because the direction wraps.
    EXPECT_EQ(samples.mU, 10u);
    rig.ExpectOracle(samples, 2, 2, 1e-12);
}

TEST(KZELNURBSurfaceEvaluator, LowOrdersAddNoSpareInfluences)
{
    const DeBoorDirection linear{{0, 0, 1, 2, 2}, 2, 3, false};
    NurbsRig rig(linear, linear, 2, 2);
    KZelWeightedMapping mapping(9, 25);
    Samples samples;
    samples.Evaluate(*rig.mEvaluator, &mapping);
    rig.ExpectOracle(samples, 2, 2, 1e-12);
    // At the clamped corner one basis product is 1 and the others are 0, and influences of zero
    // must not be stored as relations.
    EXPECT_EQ(mapping.GetRelationCount(KZelWeightedMapping::eDestination, 0), 1) << "a sample on a point";
    for (int s = 0; s < 25; ++s)
        EXPECT_LE(mapping.GetRelationCount(KZelWeightedMapping::eDestination, s), 4) << s;
}

TEST(KZELNURBSurfaceEvaluator, ZeroWeightsFallBackToThePlainCombination)
{
    NurbsRig rig(kClampedCubic, kClampedCubic, 2, 2);
    // With every weight zero the rational denominator is zero as well, so a plain division would
    // give NaN or infinity. Assigning the same size keeps the storage the evaluator already points
    // to.
    rig.mWeights.assign(rig.mWeights.size(), 0.0);
    Samples samples;
    samples.Evaluate(*rig.mEvaluator);
    for (size_t s = 0; s < samples.mPoints.size(); ++s) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_TRUE(std::isfinite(samples.mPoints[s][c])) << s;
            EXPECT_TRUE(std::isfinite(samples.mNormals[s][c])) << s;
        }
    }
    rig.mWeights.assign(rig.mWeights.size(), 1.0);
    Samples plain;
    // The step is still 2, so both runs have the same grid and can be compared sample by sample.
    rig.mEvaluator->SetUStep(2);
    plain.Evaluate(*rig.mEvaluator);
    for (size_t s = 0; s < samples.mPoints.size(); ++s)
        EXPECT_NEAR(samples.mPoints[s][2], plain.mPoints[s][2], 1e-12) << s;
}

TEST(KZELNURBSurfaceEvaluator, UnusableSurfacesHaveNoSamples)
{
    struct Case
    {
        int mOrder;
        int mCount;
        int mStep;
    };
    // Order 5 is refused although its knots and points are consistent, 3 points are too few for
    // order 4, a step of zero yields nothing, and the last step would ask for far too many
    // samples. The knots are uniform and strictly increasing, so no case fails because of an empty
    // span.
    const Case cases[] = {{5, 6, 2}, {4, 3, 2}, {4, 4, 0}, {4, 4, 100000000}};
    for (const Case& c : cases) {
        std::vector<double> knots(static_cast<size_t>(c.mCount + c.mOrder));
        for (size_t k = 0; k < knots.size(); ++k)
            knots[k] = static_cast<double>(k);
        NurbsRig rig({knots, c.mOrder, c.mCount, false}, kClampedCubic, c.mStep, 2);
        EXPECT_EQ(rig.mEvaluator->GetUCount(), 0u) << c.mOrder << " " << c.mCount << " " << c.mStep;
    }
}

} // namespace
} // namespace zeltest
