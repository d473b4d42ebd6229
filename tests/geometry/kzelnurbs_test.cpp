/*
 * Checks how curves, surfaces, lines and patches size themselves, refuse unusable input, copy and
 * reset. Curves are also sampled, into an array or a line, and patches are written to memory
 * streams, read back and fed damaged bytes. For curves and surfaces the order comes before
 * InitControlPoints, which sizes the knot vectors from it, and knots are written after that. An
 * order changed later no longer matches the knots, and the tests expect the calls to notice.
 */
#include "kzelgeometrytestsupport.h"

#include "../support/memorystream.h"

#include "geometry/kzelline.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelnurbscurve.h"
#include "geometry/kzelnurbssurface.h"
#include "geometry/kzelpatch.h"
#include "scene/kzelnode.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace zeltest {
namespace {

class NurbsTest : public GeometryTest
{
protected:
    /// A curve of the order and form over count points (x = index), knots as given.
    KZelNurbsCurve* Curve(int order, KZelNurbsCurve::EType form, int count, const std::vector<double>& knots = {})
    {
        KZelNurbsCurve* curve = Make<KZelNurbsCurve>("curve");
        // The order goes first: with its initial -1, InitControlPoints would refuse the points.
        curve->SetOrder(order);
        curve->InitControlPoints(count, form);
        for (int i = 0; i < count; ++i)
            curve->SetControlPointAt(KZelVector4(i, i % 2, 0.0, 1.0), i);
        // Knots come last because InitControlPoints makes the vector. The loop stops at the
        // shorter length, so surplus knots are dropped and missing ones stay 0.
        for (size_t i = 0; i < knots.size() && static_cast<int>(i) < curve->GetKnotCount(); ++i)
            curve->GetKnotVector()[i] = knots[i];
        return curve;
    }
};

TEST_F(NurbsTest, KnotAndSpanCountsFollowOrderFormAndPoints)
{
    struct Case
    {
        int mOrder;
        KZelNurbsCurve::EType mForm;
        int mCount;
        int mKnots;
        int mSpans;
    };
    // An open curve has count + order knots (7 + 4 = 11), a closed one one more (5 + 3 + 1 = 9), a
    // periodic one count + 2 * order - 1 (5 + 5 = 10). In the cases with points the spans are
    // knots - 2 * order + 1, as in 11 - 8 + 1 = 4. Without points there are still 4 knots, but the
    // span count is -1.
    const Case cases[] = {{4, KZelNurbsCurve::eOpen, 4, 8, 1},      {4, KZelNurbsCurve::eOpen, 7, 11, 4},
                          {3, KZelNurbsCurve::ePeriodic, 5, 10, 5}, {3, KZelNurbsCurve::eClosed, 5, 9, 4},
                          {2, KZelNurbsCurve::eOpen, 3, 5, 2},      {4, KZelNurbsCurve::eOpen, 0, 4, -1}};
    for (const Case& c : cases) {
        KZelNurbsCurve* curve = Curve(c.mOrder, c.mForm, c.mCount);
        EXPECT_EQ(curve->GetType(), c.mForm);
        EXPECT_EQ(curve->GetKnotCount(), c.mKnots) << c.mOrder << " " << c.mForm << " " << c.mCount;
        EXPECT_EQ(curve->GetSpanCount(), c.mSpans) << c.mOrder << " " << c.mForm << " " << c.mCount;
        ASSERT_NE(curve->GetKnotVector(), nullptr);
        for (int i = 0; i < c.mKnots; ++i)
            EXPECT_EQ(curve->GetKnotVector()[i], 0.0) << "knots start zeroed";
    }

    KZelNurbsCurve* fresh = Make<KZelNurbsCurve>("fresh");
    EXPECT_EQ(fresh->GetOrder(), -1);
    EXPECT_EQ(fresh->GetStep(), 16);
    EXPECT_EQ(fresh->GetDimension(), KZelNurbsCurve::e3D);
    EXPECT_EQ(fresh->GetType(), KZelNurbsCurve::eOpen);
    EXPECT_EQ(fresh->GetKnotVector(), nullptr);
    EXPECT_EQ(fresh->GetAttributeType(), KZelNodeAttribute::eAttributeNurbsCurve);
    // The order is still -1, so the call changes nothing, and the form stays open as well.
    fresh->InitControlPoints(5, KZelNurbsCurve::eClosed);
    EXPECT_EQ(fresh->GetControlPointsCount(), 0) << "an order below 1 is refused";
    EXPECT_EQ(fresh->GetType(), KZelNurbsCurve::eOpen);
    EXPECT_EQ(fresh->GetKnotVector(), nullptr);
}

TEST_F(NurbsTest, BezierAndFullMultiplicity)
{
    // Clamped: the first four and the last four knots are equal, as many as the order. With no
    // inner knots between them this is a single Bezier piece.
    KZelNurbsCurve* single = Curve(4, KZelNurbsCurve::eOpen, 4, {0, 0, 0, 0, 1, 1, 1, 1});
    EXPECT_TRUE(single->FullMultiplicity());
    EXPECT_TRUE(single->IsBezier());
    EXPECT_FALSE(single->IsPolyline());

    // Two cubic pieces joined at point 3, because the inner knot 1 stands order - 1 = 3 times. The
    // next curve has inner knots that stand once, so it is clamped but not Bezier.
    KZelNurbsCurve* chain = Curve(4, KZelNurbsCurve::eOpen, 7, {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2});
    EXPECT_TRUE(chain->IsBezier());
    KZelNurbsCurve* uniform = Curve(4, KZelNurbsCurve::eOpen, 7, {0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4});
    EXPECT_FALSE(uniform->IsBezier());
    EXPECT_TRUE(uniform->FullMultiplicity());
    KZelNurbsCurve* unclamped = Curve(4, KZelNurbsCurve::eOpen, 4, {0, 1, 2, 3, 4, 5, 6, 7});
    EXPECT_FALSE(unclamped->FullMultiplicity());
    EXPECT_FALSE(unclamped->IsBezier());

    // With order 2 an inner knot needs to stand just once, so a clamped polyline passes as Bezier
    // too. Order 1 does not.
    KZelNurbsCurve* polyline = Curve(2, KZelNurbsCurve::eOpen, 3, {0, 0, 1, 2, 2});
    EXPECT_TRUE(polyline->IsPolyline());
    EXPECT_TRUE(polyline->IsBezier());
    KZelNurbsCurve* constant = Curve(1, KZelNurbsCurve::eOpen, 3);
    EXPECT_FALSE(constant->IsBezier());

    // An order changed after the knots were made no longer matches them: nothing reads past.
    single->SetOrder(6);
    // With order 6 four points would call for 10 knots, and 8 were made.
    EXPECT_FALSE(single->FullMultiplicity());
    EXPECT_FALSE(single->IsBezier());
    KArrayTemplate<KZelVector4> samples;
    EXPECT_EQ(single->TessellateCurve(samples, 4), 0);
}

TEST_F(NurbsTest, RationalWhenAWeightDiffersFromOne)
{
    struct Case
    {
        double mWeight;
        bool mRational;
    };
    // The comparison with 1 has a tolerance: 1e-7 off still counts as 1, 1e-3 does not. NaN is not
    // close to 1 and so makes the curve rational.
    const Case cases[] = {{1.0, false}, {1.0000001, false}, {1.001, true}, {0.5, true},
                          {std::numeric_limits<double>::quiet_NaN(), true}};
    for (const Case& c : cases) {
        KZelNurbsCurve* curve = Curve(4, KZelNurbsCurve::eOpen, 4);
        curve->SetControlPointAt(KZelVector4(0, 0, 0, c.mWeight), 2);
        EXPECT_EQ(curve->IsRational(), c.mRational) << c.mWeight;
    }
    // Without points there is no weight that could differ.
    EXPECT_FALSE(Make<KZelNurbsCurve>()->IsRational());
}

TEST_F(NurbsTest, TessellatingAClampedCubic)
{
    KZelNurbsCurve* curve = Curve(4, KZelNurbsCurve::eOpen, 4, {0, 0, 0, 0, 1, 1, 1, 1});
    KArrayTemplate<KZelVector4> points;
    points.Add(KZelVector4(-1, -1, -1));
    // One span of 16 steps gives 17 samples, both ends included, and sample k lands at points[k +
    // 1] behind the point already there. So points[9] is sample 8 of 16, where the weights 1/8,
    // 3/8, 3/8, 1/8 give x = 0.375 + 0.75 + 0.375 = 1.5.
    ASSERT_EQ(curve->TessellateCurve(points, 16), 17);
    ASSERT_EQ(points.GetCount(), 18) << "appended";
    EXPECT_TRUE(SameVector(points[1], KZelVector4(0, 0, 0, 1)));
    EXPECT_TRUE(SameVector(points[17], KZelVector4(3, 1, 0, 1)));
    // The middle sample is the Bezier point at 0.5.
    EXPECT_TRUE(SameVector(points[9], KZelVector4(1.5, 0.5, 0, 1)));

    // A step below 1 yields no samples and leaves the array alone.
    for (int step : {0, -3})
        EXPECT_EQ(curve->TessellateCurve(points, step), 0) << step;
    EXPECT_EQ(points.GetCount(), 18);

    // Two distinct knot spans: step samples each and the end.
    KZelNurbsCurve* longer = Curve(3, KZelNurbsCurve::eOpen, 4, {0, 0, 0, 1, 2, 2, 2});
    KArrayTemplate<KZelVector4> two;
    // 2 * 5 + 1: the join at knot 1 is sampled once, not by both spans.
    EXPECT_EQ(longer->TessellateCurve(two, 5), 11);
    // A periodic curve runs over count + degree spans.
    KZelNurbsCurve* loop = Curve(3, KZelNurbsCurve::ePeriodic, 5, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    KArrayTemplate<KZelVector4> around;
    // 5 points and degree 2 make 7 spans here, more than the 5 that GetSpanCount gives for the
    // same order, form and count in the first test.
    EXPECT_EQ(loop->TessellateCurve(around, 4), 7 * 4 + 1);
    for (int i = 0; i < around.GetCount(); ++i)
        EXPECT_TRUE(std::isfinite(around[i][0]) && around[i][3] == 1.0) << i;
    // Negative parameters are skipped.
    KZelNurbsCurve* early = Curve(2, KZelNurbsCurve::eOpen, 2, {-1, -1, 1, 1});
    KArrayTemplate<KZelVector4> half;
    // The one span runs from -1 to 1 in four steps, at -1, -0.5, 0, 0.5 and 1, so three samples
    // remain.
    EXPECT_EQ(early->TessellateCurve(half, 4), 3);
}

TEST_F(NurbsTest, TessellatingIntoALine)
{
    KZelNurbsCurve* curve = Curve(4, KZelNurbsCurve::eOpen, 4, {0, 0, 0, 0, 1, 1, 1, 1});
    // This overload returns a new line named after the curve, with 8 + 1 points and an index for
    // each, in order.
    KZelLine* line = curve->TessellateCurve(8);
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line->GetName(), "curve");
    EXPECT_EQ(line->GetControlPointsCount(), 9);
    ASSERT_EQ(line->GetIndexArraySize(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(line->GetPointIndexAt(i), i);
    // An end point is a position in the index array, not a point index; the single stroke ends at
    // position 8, its last.
    EXPECT_EQ(line->GetEndPointCount(), 1);
    EXPECT_EQ(line->GetEndPointAt(0), 8);
    EXPECT_TRUE(SameVector(line->GetControlPointAt(8), KZelVector4(3, 1, 0, 1)));
    EXPECT_EQ(line->GetDstObjectCount(), 0) << "connected to nothing";

    KZelNurbsCurve* empty = Make<KZelNurbsCurve>("empty");
    // Comparing the object count shows that the refusal leaves no stray object in the manager.
    const int objects = mManager->GetObjectCount();
    EXPECT_EQ(empty->TessellateCurve(8), nullptr);
    EXPECT_EQ(mManager->GetObjectCount(), objects) << "no line was made";
}

TEST_F(NurbsTest, CopyingACurve)
{
    KZelNurbsCurve* curve = Curve(3, KZelNurbsCurve::eClosed, 5, {0, 1, 2, 3, 4, 5, 6, 7, 8});
    curve->SetStep(7);
    curve->SetDimension(KZelNurbsCurve::e2D);
    KZelNurbsCurve* copy = Make<KZelNurbsCurve>("copy");
    copy->Copy(*curve);
    EXPECT_EQ(copy->GetOrder(), 3);
    EXPECT_EQ(copy->GetStep(), 7);
    EXPECT_EQ(copy->GetDimension(), KZelNurbsCurve::e2D);
    EXPECT_EQ(copy->GetType(), KZelNurbsCurve::eClosed);
    ASSERT_EQ(copy->GetKnotCount(), 9);
    // Different pointers with equal contents: the copy has a vector of its own, so a knot changed
    // in one curve does not reach the other.
    EXPECT_NE(copy->GetKnotVector(), curve->GetKnotVector());
    EXPECT_EQ(std::vector<double>(copy->GetKnotVector(), copy->GetKnotVector() + 9),
              std::vector<double>(curve->GetKnotVector(), curve->GetKnotVector() + 9));
    EXPECT_TRUE(SameVector(copy->GetControlPointAt(3), curve->GetControlPointAt(3)));

    // Copying from a curve without order or points also has to clear what the target held, here
    // nine knots and five points.
    KZelNurbsCurve* unset = Make<KZelNurbsCurve>("unset");
    copy->Copy(*unset);
    EXPECT_EQ(copy->GetOrder(), -1);
    EXPECT_EQ(copy->GetControlPointsCount(), 0);
    EXPECT_EQ(copy->GetKnotVector(), nullptr);
}

TEST_F(NurbsTest, LinesKeepIndicesAndIncreasingEndPoints)
{
    KZelLine* line = Make<KZelLine>("line");
    EXPECT_EQ(line->GetAttributeType(), KZelNodeAttribute::eAttributeLine);
    EXPECT_TRUE(line->Renderable.IsValid());
    EXPECT_FALSE(line->Renderable.Get());
    // The point count bounds the indices a line accepts, here 0 to 2, so it is set before indices
    // are added.
    line->InitControlPoints(3);
    EXPECT_FALSE(line->AddPointIndex(-1, false));
    EXPECT_FALSE(line->AddPointIndex(3, false));
    EXPECT_EQ(line->GetIndexArraySize(), 0);
    EXPECT_TRUE(line->AddPointIndex(0, false));
    // The flag marks the position just added, 1, as an end point; the index stored there is 2.
    EXPECT_TRUE(line->AddPointIndex(2, true));
    // End points must strictly increase and lie inside the index array. With two indices stored, 1
    // repeats the last end point and 2 is past the array; once a third index is added, 2 is
    // accepted.
    EXPECT_FALSE(line->AddEndPoint(1)) << "equal to the last end point";
    EXPECT_FALSE(line->AddEndPoint(2)) << "outside the indices";
    EXPECT_TRUE(line->AddPointIndex(1, false));
    EXPECT_TRUE(line->AddEndPoint(2));
    EXPECT_EQ(line->GetEndPointCount(), 2);
    EXPECT_EQ(line->GetEndPointAt(-1), -1);
    EXPECT_EQ(line->GetEndPointAt(2), -1);

    EXPECT_FALSE(line->SetPointIndexAt(1, 3));
    EXPECT_FALSE(line->SetPointIndexAt(5, 0));
    EXPECT_TRUE(line->SetPointIndexAt(1, 0));
    // Storing the index and marking the end point are separate steps, so false here reports the
    // second one alone; the end points are already 1 and 2.
    EXPECT_FALSE(line->SetPointIndexAt(1, 1, true)) << "position 1 is not after end point 2";
    EXPECT_EQ(line->GetPointIndexAt(1), 1) << "stored all the same";
    EXPECT_EQ(line->GetPointIndexAt(3), -1);
    // Growing fills the new positions with 0, and a negative size below changes nothing.
    line->SetIndexArraySize(5);
    EXPECT_EQ(line->GetPointIndexAt(4), 0);
    line->SetIndexArraySize(-1);
    EXPECT_EQ(line->GetIndexArraySize(), 5);

    KZelLine* copy = Make<KZelLine>("copy");
    line->Renderable.Set(true);
    copy->Copy(*line);
    EXPECT_EQ(copy->GetIndexArraySize(), 5);
    EXPECT_EQ(copy->GetEndPointAt(1), 2);
    EXPECT_EQ(copy->GetControlPointsCount(), 3);
    EXPECT_TRUE(copy->Renderable.Get());
    // Clears the control points together with the indices, whereas Reset on a patch, tested
    // further down, keeps its points.
    line->Reset();
    EXPECT_EQ(line->GetIndexArraySize(), 0);
    EXPECT_EQ(line->GetEndPointCount(), 0);
    EXPECT_EQ(line->GetControlPointsCount(), 0);
}

TEST_F(NurbsTest, SurfacesSizeTheirGridAndKnots)
{
    KZelNurbsSurface* surface = Make<KZelNurbsSurface>("surface");
    EXPECT_EQ(surface->GetAttributeType(), KZelNodeAttribute::eAttributeNurbsSurface);
    EXPECT_EQ(surface->GetUOrder(), 0);
    EXPECT_EQ(surface->GetNurbUType(), KZelNurbsSurface::eOpen);
    EXPECT_EQ(surface->GetSurfaceMode(), 4);
    EXPECT_EQ(surface->GetUKnotVector(), nullptr);
    EXPECT_EQ(surface->GetUSpanCount(), -1);
    // Both orders still have their initial 0, so the whole grid is refused.
    surface->InitControlPoints(4, KZelNurbsSurface::eOpen, 5, KZelNurbsSurface::ePeriodic);
    EXPECT_EQ(surface->GetControlPointsCount(), 0) << "orders below 1 are refused";

    surface->SetOrder(4, 3);
    // U is open, 4 + 4 = 8 knots and 1 span; V is periodic, 5 + 2 * 3 - 1 = 10 knots and 5 spans.
    // The grid holds 4 * 5 = 20 points.
    surface->InitControlPoints(4, KZelNurbsSurface::eOpen, 5, KZelNurbsSurface::ePeriodic);
    EXPECT_EQ(surface->GetControlPointsCount(), 20);
    EXPECT_EQ(surface->GetUKnotCount(), 8);
    EXPECT_EQ(surface->GetVKnotCount(), 10);
    EXPECT_EQ(surface->GetUSpanCount(), 1);
    EXPECT_EQ(surface->GetVSpanCount(), 5);
    EXPECT_EQ(surface->GetNurbVType(), KZelNurbsSurface::ePeriodic);
    ASSERT_NE(surface->GetVKnotVector(), nullptr);
    EXPECT_EQ(surface->GetVKnotVector()[9], 0.0);
    // Both calls have to leave the 4 by 5 grid as it was. 65536 * 65536 is 2^32, which wraps to 0
    // in 32 bits, so the product cannot be judged after an int multiplication.
    surface->InitControlPoints(-1, KZelNurbsSurface::eOpen, 3, KZelNurbsSurface::eOpen);
    surface->InitControlPoints(65536, KZelNurbsSurface::eOpen, 65536, KZelNurbsSurface::eOpen);
    EXPECT_EQ(surface->GetControlPointsCount(), 20) << "refused";
    EXPECT_EQ(surface->GetUCount(), 4);

    surface->SetOrder(3, 3);
    // Fewer V points than the order are accepted: 2 + 3 = 5 knots and 5 - 6 + 1 = 0 spans. Closed
    // U has 3 + 3 + 1 = 7 knots and 7 - 6 + 1 = 2 spans.
    surface->InitControlPoints(3, KZelNurbsSurface::eClosed, 2, KZelNurbsSurface::eOpen);
    EXPECT_EQ(surface->GetUKnotCount(), 7);
    EXPECT_EQ(surface->GetUSpanCount(), 2);
    EXPECT_EQ(surface->GetVSpanCount(), 0);

    KZelNurb* nurb = Make<KZelNurb>("nurb");
    EXPECT_EQ(nurb->GetAttributeType(), KZelNodeAttribute::eAttributeNurb);
    nurb->SetOrder(2, 2);
    nurb->InitControlPoints(3, KZelNurb::eClosed, 2, KZelNurb::eOpen);
    // This class also keeps one multiplicity per U and V point, starting at 1. Its knot counts
    // follow the same rules: 3 + 2 + 1 = 6 for closed U and 2 + 2 = 4 for open V.
    EXPECT_EQ(std::vector<int>(nurb->GetUMultiplicityVector(), nurb->GetUMultiplicityVector() + 3),
              (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(std::vector<int>(nurb->GetVMultiplicityVector(), nurb->GetVMultiplicityVector() + 2),
              (std::vector<int>{1, 1}));
    EXPECT_EQ(nurb->GetUKnotCount(), 6);
    EXPECT_EQ(nurb->GetVKnotCount(), 4);
    EXPECT_EQ(nurb->GetControlPointsCount(), 6);
}

TEST_F(NurbsTest, KnotValidity)
{
    struct Case
    {
        std::vector<double> mKnots;
        bool mValid;
    };
    // Knots may not decrease, and a value may not stand more often than the order, 4 in U. Values
    // 1e-7 apart count as equal: in the fourth case that makes four equal knots, which is allowed,
    // in the fifth it makes five.
    const Case cases[] = {{{0, 0, 0, 0, 1, 1, 1, 1}, true},
                          {{0, 0, 0, 0, 0, 1, 1, 1}, false},
                          {{0, 1, 0.5, 2, 3, 4, 5, 6}, false},
                          {{0, 0, 0, 0.0000001, 1, 1, 1, 1}, true},
                          {{0, 0, 0, 0, 0.0000001, 1, 1, 1}, false}};
    for (const Case& c : cases) {
        KZelNurbsSurface* surface = Make<KZelNurbsSurface>();
        surface->SetOrder(4, 2);
        surface->InitControlPoints(4, KZelNurbsSurface::eOpen, 2, KZelNurbsSurface::eOpen);
        // Copies eight doubles, the 4 + 4 knots of U, so a case has to list that many.
        std::memcpy(surface->GetUKnotVector(), c.mKnots.data(), 8 * sizeof(double));
        // V gets 0, 0, 1, 1, which is valid for order 2, so the result depends on U alone.
        for (int i = 0; i < 4; ++i)
            surface->GetVKnotVector()[i] = i / 2;
        EXPECT_EQ(surface->IsValidKnots(), c.mValid) << c.mKnots[4];
    }
    KZelNurbsSurface* surface = Make<KZelNurbsSurface>();
    surface->SetOrder(2, 2);
    surface->InitControlPoints(2, KZelNurbsSurface::eOpen, 2, KZelNurbsSurface::eOpen);
    surface->SetControlPointAt(KZelVector4(0, 0, 0, 1.001), 3);
    EXPECT_TRUE(surface->IsRational());
    // Order 9 would need 2 + 9 = 11 U knots, and 4 were made.
    surface->SetOrder(9, 2);
    EXPECT_FALSE(surface->IsValidKnots()) << "the knots no longer match the order";
}

TEST_F(NurbsTest, CurvesOnTheSurfaceAreItsNodeSources)
{
    KZelNurbsSurface* surface = Make<KZelNurbsSurface>("surface");
    surface->SetOrder(2, 2);
    surface->InitControlPoints(2, KZelNurbsSurface::eOpen, 2, KZelNurbsSurface::eOpen);
    for (int i = 0; i < 4; ++i)
        surface->GetUKnotVector()[i] = i;
    surface->SetApplyFlipLinks(true);
    surface->SetFlipNormals(true);
    surface->SetStep(3, 5);
    surface->SetSurfaceMode(KZelGeometry::ESurfaceMode(2));
    KZelNode* first = Make<KZelNode>("first");
    KZelNode* second = Make<KZelNode>("second");
    // Adding the same node twice keeps one entry, and null is ignored. The curve connected
    // directly as a source is not a KZelNode, so it does not count either, which leaves 2.
    surface->AddCurveOnSurface(first);
    surface->AddCurveOnSurface(first);
    surface->AddCurveOnSurface(second);
    surface->AddCurveOnSurface(nullptr);
    surface->ConnectSrcObject(Make<KZelNurbsCurve>("not a node"));
    EXPECT_EQ(surface->GetCurveOnSurfaceCount(), 2);
    EXPECT_EQ(surface->GetCurveOnSurface(1), second);
    EXPECT_EQ(surface->GetCurveOnSurface(2), nullptr);
    // One of the two flip flags is enough; here it is the one for links, as the UV flag was not
    // set.
    EXPECT_TRUE(surface->GetApplyFlip());

    KZelNurbsSurface* copy = Make<KZelNurbsSurface>("copy");
    // This node has to be gone after Copy, which replaces the curves and does not add to them.
    copy->AddCurveOnSurface(Make<KZelNode>("old"));
    copy->Copy(*surface);
    ASSERT_EQ(copy->GetCurveOnSurfaceCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(copy->GetCurveOnSurface(i), surface->GetCurveOnSurface(i)) << "a clone";
        EXPECT_STREQ(copy->GetCurveOnSurface(i)->GetName(), surface->GetCurveOnSurface(i)->GetName());
    }
    EXPECT_EQ(copy->GetUKnotVector()[3], 3.0);
    EXPECT_EQ(copy->GetControlPointsCount(), 4);
    EXPECT_TRUE(copy->GetApplyFlipLinks());
    EXPECT_FALSE(copy->GetApplyFlipUV());
    EXPECT_TRUE(copy->GetFlipNormals());
    EXPECT_EQ(copy->GetVStep(), 5);
    EXPECT_EQ(copy->GetSurfaceMode(), 2);

    // The second removal finds nothing, because adding the node twice had left one entry.
    EXPECT_TRUE(surface->RemoveCurveOnSurface(first));
    EXPECT_FALSE(surface->RemoveCurveOnSurface(first));
    EXPECT_EQ(surface->GetCurveOnSurfaceCount(), 1);
    surface->Reset();
    EXPECT_EQ(surface->GetUKnotVector(), nullptr);
    EXPECT_FALSE(surface->GetFlipNormals());
    EXPECT_EQ(surface->GetSurfaceMode(), 4);
}

TEST_F(NurbsTest, OlderSurfacesCopyTheirMultiplicities)
{
    KZelNurb* nurb = Make<KZelNurb>("nurb");
    nurb->SetOrder(3, 2);
    nurb->InitControlPoints(4, KZelNurb::eOpen, 2, KZelNurb::ePeriodic);
    // Both values differ from what InitControlPoints leaves, so a copy that merely sized new
    // vectors would fail. Periodic V has 2 + 2 * 2 - 1 = 5 knots, so index 4 is the last.
    nurb->GetUMultiplicityVector()[2] = 3;
    nurb->GetVKnotVector()[4] = 9.0;
    nurb->SetApplyFlipUV(true);
    KZelNurb* copy = Make<KZelNurb>("copy");
    copy->Copy(*nurb);
    EXPECT_EQ(copy->GetUMultiplicityVector()[2], 3);
    EXPECT_EQ(copy->GetVKnotVector()[4], 9.0);
    EXPECT_EQ(copy->GetVSpanCount(), 2);
    EXPECT_EQ(copy->GetUSpanCount(), 2);
    EXPECT_TRUE(copy->GetApplyFlip());
    copy->Reset();
    EXPECT_EQ(copy->GetUMultiplicityVector(), nullptr);
    EXPECT_EQ(copy->GetUOrder(), 0);
}

TEST_F(NurbsTest, APatchRecordRoundTripsByteForByte)
{
    KZelPatch* patch = Make<KZelPatch>("patch");
    EXPECT_EQ(patch->GetAttributeType(), KZelNodeAttribute::eAttributePatch);
    EXPECT_EQ(patch->GetPatchUType(), KZelPatch::eLinear);
    EXPECT_EQ(patch->GetUCount(), 0);
    EXPECT_EQ(patch->GetVStep(), 0);
    EXPECT_EQ(patch->GetSurfaceMode(), 4);
    patch->InitControlPoints(3, KZelPatch::eBezier, 2, KZelPatch::eBSpline);
    // U and V get different steps, counts and closed flags, so fields written in swapped order
    // would show in the bytes.
    patch->SetStep(4, 6);
    patch->SetClosed(true, false);
    patch->SetUCapped(false, true);
    patch->SetVCapped(true, true);
    patch->SetSurfaceMode(KZelGeometry::ESurfaceMode(1));
    for (int i = 0; i < 6; ++i)
        patch->SetControlPointAt(KZelVector4(i, 2 * i, 3 * i), i);

    MemoryStream written;
    ASSERT_TRUE(patch->ContentWriteTo(written));
    const std::vector<unsigned char>& bytes = written.Bytes();
    // Six 32-bit integers and six flag bytes take the first 30 bytes; the point data follows.
    ASSERT_GE(bytes.size(), 34u);
    int32_t fields[6];
    std::memcpy(fields, bytes.data(), sizeof(fields));
    // In order: U type, V type, U count, V count, U step, V step.
    EXPECT_EQ(std::vector<int32_t>(fields, fields + 6), (std::vector<int32_t>{0, 3, 3, 2, 4, 6}));
    // One byte per flag: closed in U and V, then the two U caps, then the two V caps.
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 24, bytes.begin() + 30),
              (std::vector<unsigned char>{1, 0, 0, 1, 1, 1}));

    KZelPatch* read = Make<KZelPatch>("read");
    MemoryStream source(bytes);
    ASSERT_TRUE(read->ContentReadFrom(source));
    // Writing again what was read compares the whole record, including the fields the getters
    // below do not ask for.
    MemoryStream again;
    ASSERT_TRUE(read->ContentWriteTo(again));
    EXPECT_EQ(again.Bytes(), bytes);
    EXPECT_EQ(read->GetControlPointsCount(), 6);
    EXPECT_EQ(read->GetPatchVType(), KZelPatch::eBSpline);
    EXPECT_TRUE(read->GetVCappedBottom());
    EXPECT_TRUE(SameVector(read->GetControlPointAt(5), KZelVector4(5, 10, 15)));

    KZelPatch* copy = Make<KZelPatch>("copy");
    copy->Copy(*patch);
    MemoryStream copied;
    ASSERT_TRUE(copy->ContentWriteTo(copied));
    EXPECT_EQ(copied.Bytes(), bytes);
    copy->Reset();
    EXPECT_EQ(copy->GetUCount(), 0);
    EXPECT_EQ(copy->GetControlPointsCount(), 6) << "the points stay";

    // The limits stop the write inside the first integer, among the flags and one byte before the
    // end, so a failed write has to reach the result from each of these parts.
    for (size_t limit : {size_t(3), size_t(25), bytes.size() - 1}) {
        MemoryStream shortWrites;
        shortWrites.LimitWrites(limit);
        EXPECT_FALSE(patch->ContentWriteTo(shortWrites)) << limit;
    }
}

TEST_F(NurbsTest, HostilePatchStreamsAreRefused)
{
    KZelPatch* patch = Make<KZelPatch>("patch");
    patch->InitControlPoints(2, KZelPatch::eCardinal, 2, KZelPatch::eCardinal);
    MemoryStream written;
    ASSERT_TRUE(patch->ContentWriteTo(written));
    // Each case damages its own copy of this intact record, so a refusal can be put down to the
    // one change.
    const std::vector<unsigned char> good = written.Bytes();
    struct Case
    {
        const char* mWhat;
        size_t mAt;
        int32_t mValue;
    };
    // Offsets 0, 4, 8 and 12 hold U type, V type, U count and V count. In the last case the grid
    // asks for 2 * 3 = 6 points and the record holds 4.
    const Case cases[] = {{"a type out of range", 0, 5},  {"a negative type", 4, -1},
                          {"a negative U count", 8, -2}, {"a negative V count", 12, INT32_MIN},
                          {"a grid past an int", 8, 65536}, {"a grid the points do not fill", 12, 3}};
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = good;
        std::memcpy(bytes.data() + c.mAt, &c.mValue, sizeof(c.mValue));
        // This case needs both counts large: 65536 * 65536 = 2^32 wraps to 0 in 32 bits, while the
        // U count alone would give just 131072 with a V count of 2.
        if (c.mAt == 8 && c.mValue == 65536)
            std::memcpy(bytes.data() + 12, &c.mValue, sizeof(c.mValue));
        MemoryStream hostile(bytes);
        EXPECT_FALSE(Make<KZelPatch>("read")->ContentReadFrom(hostile)) << c.mWhat;
    }
    // The cuts fall before the first byte, inside the U count, among the flags, in the point data
    // just behind them, and before the last byte.
    for (size_t cut : {size_t(0), size_t(10), size_t(27), size_t(33), good.size() - 1}) {
        MemoryStream truncated(std::vector<unsigned char>(good.begin(), good.begin() + static_cast<long>(cut)));
        EXPECT_FALSE(Make<KZelPatch>("read")->ContentReadFrom(truncated)) << cut;
    }
    // Any byte but 0 is a true flag.
    std::vector<unsigned char> bytes = good;
    // Byte 24 is the first flag, closed in U, which the intact record holds as 0.
    bytes[24] = 0x7f;
    MemoryStream odd(bytes);
    KZelPatch* read = Make<KZelPatch>("read");
    ASSERT_TRUE(read->ContentReadFrom(odd));
    EXPECT_TRUE(read->GetUClosed());
}

} // namespace
} // namespace zeltest
