/*
 * Builds trim boundaries from straight-edged curves with known corners, so that the expected
 * geometry can be worked out by hand. The fixture turns lists of points into curves and
 * boundaries; the first tests then ask a boundary about validity, orientation, crossings and
 * inside points. The later ones file boundaries into regions of a trimmed surface, where the first
 * boundary of a region is the outer one and the rest are holes. The OuterBoundary flag records
 * that grouping, and RebuildRegions recovers the regions from it.
 */
#include "kzelgeometrytestsupport.h"

#include "geometry/kzelboundary.h"
#include "geometry/kzelnurbscurve.h"
#include "geometry/kzelnurbssurface.h"
#include "geometry/kzeltrimnurbssurface.h"

#include <cmath>
#include <limits>
#include <vector>

namespace zeltest {
namespace {

typedef std::vector<std::pair<double, double>> Polygon2D;

/// A boundary whose protected tests a test can call.
class OpenBoundary : public KZelObjectClass<OpenBoundary, KZelBoundary>
{
public:
    using KZelBoundary::LineSegmentIntersect;
    using KZelBoundary::Reset;

protected:
    // The base template is a friend so that it can reach the protected constructor when it creates
    // an object.
    friend class KZelObjectClass<OpenBoundary, KZelBoundary>;
    OpenBoundary(KZelSdkManager& manager, const char* name) : KZelObjectClass<OpenBoundary, KZelBoundary>(manager, name)
    {
    }
};

class TrimTest : public GeometryTest
{
protected:
    void SetUp() override
    {
        // A fatal failure inside a called function only leaves that function. The wrapper ends
        // this SetUp too, before mManager is used.
        ASSERT_NO_FATAL_FAILURE(GeometryTest::SetUp());
        // Has to happen before a test makes an OpenBoundary. ClassId is static while SetUp runs
        // once per test, so each test assigns it anew.
        OpenBoundary::ClassId = mManager->Internal_RegisterZelClass("OpenBoundary", KZelBoundary::ClassId,
                                                                    &OpenBoundary::SdkManagerCreate, nullptr, nullptr);
        ASSERT_TRUE(OpenBoundary::ClassId.IsValid());
    }

    /// A two-dimensional curve through the points: clamped open (full multiplicity) or of
    /// the form given.
    KZelNurbsCurve* Curve(const Polygon2D& points, KZelNurbsCurve::EType form = KZelNurbsCurve::eOpen,
                          bool clamped = true)
    {
        KZelNurbsCurve* curve = Make<KZelNurbsCurve>("curve");
        // Order 2 means straight pieces, so the curve runs exactly through its control points and
        // they can serve as polygon corners.
        curve->SetOrder(2);
        curve->SetDimension(KZelNurbsCurve::e2D);
        curve->InitControlPoints(static_cast<int>(points.size()), form);
        for (size_t i = 0; i < points.size(); ++i)
            curve->SetControlPointAt(KZelVector4(points[i].first, points[i].second, 0.0), static_cast<int>(i));
        const int knots = curve->GetKnotCount();
        // Clamped knots repeat the first and last value, which is full multiplicity at order 2: an
        // open curve of two points has four knots, 0, 0, 1, 1. Unclamped they simply count 0, 1,
        // 2, 3, and no end is repeated.
        for (int i = 0; i < knots; ++i)
            curve->GetKnotVector()[i] = clamped ? (i == 0 ? 0 : i == knots - 1 ? knots - 3 : i - 1) : i;
        return curve;
    }
    OpenBoundary* Boundary(const std::vector<Polygon2D>& curves)
    {
        OpenBoundary* boundary = Make<OpenBoundary>("boundary");
        for (const Polygon2D& points : curves)
            boundary->AddCurve(Curve(points));
        return boundary;
    }

    // Counterclockwise, with the first point repeated at the end because an open curve does not
    // close itself.
    const Polygon2D mSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
};

TEST_F(TrimTest, ABoundaryIsNeverOuterUntilFiled)
{
    OpenBoundary* boundary = Make<OpenBoundary>("boundary");
    EXPECT_EQ(boundary->GetAttributeType(), KZelNodeAttribute::eAttributeBoundary);
    ASSERT_TRUE(boundary->OuterFlag.IsValid());
    EXPECT_STREQ(boundary->OuterFlag.GetCStrName(), "OuterBoundary");
    EXPECT_STREQ(KZelBoundary::sOuterFlag, "OuterBoundary");
    EXPECT_FALSE(boundary->OuterFlag.Get());
    boundary->OuterFlag.Set(true);
    OpenBoundary* next = Make<OpenBoundary>("next");
    EXPECT_FALSE(next->OuterFlag.Get()) << "not inherited from another boundary";
    boundary->Reset();
    EXPECT_FALSE(boundary->OuterFlag.Get());
}

// Sources of another class are not counted, and an index outside the range gives null. Copy
// replaces the target's curves with clones, so the points match but the objects are separate.
TEST_F(TrimTest, BoundaryCurvesAreItsCurveSources)
{
    OpenBoundary* boundary = Boundary({{{0, 0}, {1, 0}}, {{1, 0}, {0, 0}}});
    boundary->ConnectSrcObject(Make<KZelNurbsSurface>("not a curve"));
    EXPECT_EQ(boundary->GetCurveCount(), 2);
    EXPECT_EQ(boundary->GetCurve(2), nullptr);
    EXPECT_EQ(boundary->GetCurve(-1), nullptr);
    boundary->AddCurve(nullptr);
    EXPECT_EQ(boundary->GetCurveCount(), 2);

    OpenBoundary* copy = Boundary({{{5, 5}, {6, 6}}});
    // Counted, not compared by address: a new curve may take the old one's freed memory.
    const int objects = mManager->GetObjectCount();
    copy->Copy(*boundary);
    ASSERT_EQ(copy->GetCurveCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(copy->GetCurve(i), boundary->GetCurve(i));
        EXPECT_TRUE(SameVector(copy->GetCurve(i)->GetControlPointAt(1), boundary->GetCurve(i)->GetControlPointAt(1)));
    }
    EXPECT_EQ(copy->GetCurve(0)->GetDimension(), KZelNurbsCurve::e2D);
    // One old curve goes and two clones come, a net gain of one object.
    EXPECT_EQ(mManager->GetObjectCount(), objects - 1 + 2) << "the old curve is destroyed";
    copy->ClearCurves();
    EXPECT_EQ(copy->GetCurveCount(), 0);
}

// The argument of IsValid says whether the ends have to meet; it is not about the form of the
// curves. A single curve must be closed or periodic, even if its open form returns to its start,
// while several curves must all be open.
TEST_F(TrimTest, BoundaryValidity)
{
    struct Case
    {
        const char* mWhat;
        std::vector<Polygon2D> mCurves;
        // May be shorter than mCurves; curves without an entry are made open.
        std::vector<KZelNurbsCurve::EType> mForms;
        bool mClosed;
        bool mOpen;
    };
    const Polygon2D a = {{0, 0}, {1, 0}};
    const Polygon2D b = {{1, 0}, {1, 1}};
    const Polygon2D c = {{1, 1}, {0, 0}};
    const Polygon2D gap = {{1.01, 0}, {1, 1}};
    const Case cases[] = {
        {"no curve", {}, {}, false, false},
        {"one closed curve", {mSquare}, {KZelNurbsCurve::eClosed}, true, true},
        {"one periodic curve", {mSquare}, {KZelNurbsCurve::ePeriodic}, true, true},
        {"one open curve", {mSquare}, {KZelNurbsCurve::eOpen}, false, false},
        {"three open curves that meet", {a, b, c}, {}, true, true},
        {"a gap of 0.01", {a, gap, c}, {}, false, true},
        {"a closed curve among open ones", {a, b, c}, {KZelNurbsCurve::eOpen, KZelNurbsCurve::eClosed}, false, false},
    };
    for (const Case& t : cases) {
        OpenBoundary* boundary = Make<OpenBoundary>("boundary");
        for (size_t i = 0; i < t.mCurves.size(); ++i)
            boundary->AddCurve(Curve(t.mCurves[i], i < t.mForms.size() ? t.mForms[i] : KZelNurbsCurve::eOpen));
        EXPECT_EQ(boundary->IsValid(true), t.mClosed) << t.mWhat;
        EXPECT_EQ(boundary->IsValid(false), t.mOpen) << t.mWhat;
    }

    // Only two-dimensional curves; ends are compared only between curves of full
    // multiplicity.
    OpenBoundary* flat = Boundary({mSquare});
    flat->GetCurve(0)->SetDimension(KZelNurbsCurve::e3D);
    EXPECT_FALSE(flat->IsValid(false));
    // The middle curve starts at 1.01, the same gap that fails in the table. Here it passes
    // because the unclamped curve's ends are not compared with its neighbours.
    OpenBoundary* loose = Make<OpenBoundary>("loose");
    loose->AddCurve(Curve(a));
    loose->AddCurve(Curve(gap, KZelNurbsCurve::eOpen, false));
    loose->AddCurve(Curve(c));
    EXPECT_TRUE(loose->IsValid(true));
    // A curve without points has no end to meet.
    OpenBoundary* hollow = Make<OpenBoundary>("hollow");
    hollow->AddCurve(Curve(a));
    KZelNurbsCurve* empty = Make<KZelNurbsCurve>("empty");
    empty->SetOrder(2);
    empty->SetDimension(KZelNurbsCurve::e2D);
    empty->InitControlPoints(0, KZelNurbsCurve::eOpen);
    // Without full multiplicity the empty curve would be passed over like the one in loose, and
    // its missing end would not be put to the test.
    ASSERT_TRUE(empty->FullMultiplicity());
    hollow->AddCurve(empty);
    EXPECT_FALSE(hollow->IsValid(true));
    EXPECT_TRUE(hollow->IsValid(false));
    EXPECT_TRUE(SameVector(hollow->ComputePointInBoundary(), KZelVector4()));
}

TEST_F(TrimTest, OrientationAtTheRightmostPoint)
{
    EXPECT_FALSE(Make<OpenBoundary>("empty")->IsCounterClockwise());
    EXPECT_TRUE(Boundary({mSquare})->IsCounterClockwise());
    const Polygon2D reversed(mSquare.rbegin(), mSquare.rend());
    EXPECT_FALSE(Boundary({reversed})->IsCounterClockwise());
    EXPECT_FALSE(Boundary({{{0, 0}, {0, 1}, {0, 2}}})->IsCounterClockwise()) << "all on one vertical line";
    // The loop split over curves, starting on the vertical right edge.
    EXPECT_TRUE(Boundary({{{1, 0.5}, {1, 1}, {0, 1}}, {{0, 1}, {0, 0}, {1, 0}, {1, 0.5}}})->IsCounterClockwise());
    // The same square run clockwise. Its rightmost x is shared by a whole edge, and that edge is
    // split between the end of the last curve and the start of the first, so the direction has to
    // be found across the seam.
    EXPECT_FALSE(Boundary({{{1, 0.5}, {1, 0}, {0, 0}}, {{0, 0}, {0, 1}, {1, 1}, {1, 0.5}}})->IsCounterClockwise());
}

TEST_F(TrimTest, SegmentIntersections)
{
    OpenBoundary* boundary = Make<OpenBoundary>("boundary");
    struct Case
    {
        const char* mWhat;
        KZelVector4 mP1, mP2, mP3, mP4;
        bool mMeet;
    };
    // Touching ends count as meeting, while parallel segments do not, even when they overlap on
    // one line. For "the other vertical", the diagonal is at y = 0.5 where x = 0.5, but the
    // vertical segment covers only 0.6 to 2, so they miss.
    const Case cases[] = {
        {"crossing diagonals", KZelVector4(0, 0, 0), KZelVector4(1, 1, 0), KZelVector4(0, 1, 0), KZelVector4(1, 0, 0),
         true},
        {"parallel", KZelVector4(0, 0, 0), KZelVector4(1, 1, 0), KZelVector4(0, 1, 0), KZelVector4(1, 2, 0), false},
        {"anti-parallel on one line", KZelVector4(0, 0, 0), KZelVector4(2, 0, 0), KZelVector4(3, 0, 0),
         KZelVector4(1, 0, 0), false},
        {"touching at an end", KZelVector4(0, 0, 0), KZelVector4(1, 1, 0), KZelVector4(1, 1, 0), KZelVector4(2, 0, 0),
         true},
        {"apart", KZelVector4(0, 0, 0), KZelVector4(1, 1, 0), KZelVector4(2, 0, 0), KZelVector4(3, 1, 0), false},
        {"a vertical one", KZelVector4(0.5, -1, 0), KZelVector4(0.5, 2, 0), KZelVector4(0, 0, 0), KZelVector4(1, 1, 0),
         true},
        {"the other vertical", KZelVector4(0, 0, 0), KZelVector4(1, 1, 0), KZelVector4(0.5, 2, 0),
         KZelVector4(0.5, 0.6, 0), false},
        {"a point that is not a number", KZelVector4(std::nan(""), 0, 0), KZelVector4(1, 1, 0), KZelVector4(0, 1, 0),
         KZelVector4(1, 0, 0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(boundary->LineSegmentIntersect(c.mP1, c.mP2, c.mP3, c.mP4), c.mMeet) << c.mWhat;
}

TEST_F(TrimTest, PointsInTheControlHull)
{
    OpenBoundary* square = Boundary({mSquare});
    EXPECT_TRUE(square->IsPointInControlHull(KZelVector4(0.5, 0.5, 0)));
    EXPECT_FALSE(square->IsPointInControlHull(KZelVector4(2, 0.5, 0)));
    EXPECT_FALSE(square->IsPointInControlHull(KZelVector4(0.5, 1.5, 0)));
    EXPECT_FALSE(square->IsPointInControlHull(KZelVector4(0.5, -0.5, 0)));

    // A ray through a vertex two edges share crosses once: a diamond seen from below its
    // lowest vertex, and a point under its top vertex.
    OpenBoundary* diamond = Boundary({{{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}}});
    // Take a ray going up from (0, 0): it meets the outline only at the top vertex (0, 1). Counted
    // for both edges that share the vertex, it would give two crossings, an even number, and the
    // point would seem to be outside.
    EXPECT_TRUE(diamond->IsPointInControlHull(KZelVector4(0, 0, 0)));
    EXPECT_TRUE(diamond->IsPointInControlHull(KZelVector4(0, -0.5, 0)));
    EXPECT_FALSE(diamond->IsPointInControlHull(KZelVector4(0, -2, 0)));
    // The same loop split over two curves at the top vertex.
    OpenBoundary* halves = Boundary({{{0, -1}, {1, 0}, {0, 1}}, {{0, 1}, {-1, 0}, {0, -1}}});
    EXPECT_TRUE(halves->IsPointInControlHull(KZelVector4(0, 0.5, 0)));
    EXPECT_FALSE(halves->IsPointInControlHull(KZelVector4(0, 1.5, 0)));
    // A curve of one point adds nothing.
    halves->AddCurve(Curve({{0, 5}}));
    EXPECT_TRUE(halves->IsPointInControlHull(KZelVector4(0, 0.5, 0)));
}

// The point lies 0.01 from the start, halfway between the directions to the second point and the
// last but one. For the square these are (1, 0) and (0, 1); their sum scaled to 0.01 gives about
// 0.00707 in x and y. Reversing the loop only swaps the two directions.
TEST_F(TrimTest, APointJustInsideTheStart)
{
    const KZelVector4 inside = Boundary({mSquare})->ComputePointInBoundary();
    EXPECT_NEAR(inside[0], 0.01 / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(inside[1], 0.01 / std::sqrt(2.0), 1e-12);
    // Whichever way the loop runs.
    const Polygon2D reversed(mSquare.rbegin(), mSquare.rend());
    const KZelVector4 back = Boundary({reversed})->ComputePointInBoundary();
    EXPECT_NEAR(back[0], 0.01 / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(back[1], 0.01 / std::sqrt(2.0), 1e-12);
    // A straight start: the perpendicular of the leaving direction.
    const KZelVector4 straight =
        Boundary({{{0, 0}, {1, 0}, {1, 1}, {-1, 1}, {-1, 0}, {0, 0}}})->ComputePointInBoundary();
    // The neighbours of the start lie at (1, 0) and (-1, 0), so the directions cancel and their
    // sum has no direction to follow.
    EXPECT_NEAR(straight[0], 0.0, 1e-12);
    EXPECT_NEAR(straight[1], 0.01, 1e-12);
    // Without two points at both ends there is no point inside.
    EXPECT_TRUE(SameVector(Boundary({{{0, 0}}})->ComputePointInBoundary(), KZelVector4()));
    EXPECT_TRUE(SameVector(Make<OpenBoundary>("empty")->ComputePointInBoundary(), KZelVector4()));
}

// The first boundary opens a region without a BeginTrimRegion, and later ones join it as holes
// until a new region begins. GetBoundary takes the index within the region first and the region
// second; a region that does not exist has a count of -1, not 0.
TEST_F(TrimTest, RegionsOfBoundaries)
{
    KZelTrimNurbsSurface* trim = Make<KZelTrimNurbsSurface>("trim");
    EXPECT_EQ(trim->GetAttributeType(), KZelNodeAttribute::eAttributeTrimNurbsSurface);
    EXPECT_EQ(trim->GetTrimRegionCount(), 0);
    EXPECT_TRUE(trim->IsValid(true));
    EXPECT_EQ(trim->GetBoundaryCount(0), -1);
    EXPECT_EQ(trim->GetBoundary(0, 0), nullptr);
    EXPECT_FALSE(trim->AddBoundary(nullptr));

    OpenBoundary* a = Boundary({mSquare});
    OpenBoundary* b = Boundary({mSquare});
    OpenBoundary* c = Boundary({mSquare});
    ASSERT_TRUE(trim->AddBoundary(a));
    ASSERT_TRUE(trim->AddBoundary(b));
    // Two calls with no boundary between them open one region, not two, as the count of 2 below
    // shows.
    trim->BeginTrimRegion();
    trim->BeginTrimRegion();
    ASSERT_TRUE(trim->AddBoundary(c));
    trim->EndTrimRegion();
    ASSERT_EQ(trim->GetTrimRegionCount(), 2);
    EXPECT_EQ(trim->GetBoundaryCount(0), 2);
    EXPECT_EQ(trim->GetBoundaryCount(1), 1);
    EXPECT_EQ(trim->GetBoundaryCount(2), -1);
    EXPECT_EQ(trim->GetBoundary(0, 1), c);
    EXPECT_EQ(trim->GetBoundary(1, 0), b);
    EXPECT_EQ(trim->GetBoundary(1, 1), nullptr) << "past the last boundary";
    EXPECT_TRUE(a->OuterFlag.Get());
    EXPECT_FALSE(b->OuterFlag.Get());
    EXPECT_TRUE(c->OuterFlag.Get());

    // Rebuilt from the flags: false, true, false, false gives ends 0 and 3.
    KZelTrimNurbsSurface* read = Make<KZelTrimNurbsSurface>("read");
    std::vector<OpenBoundary*> filed;
    for (bool outer : {false, true, false, false}) {
        filed.push_back(Boundary({mSquare}));
        filed.back()->OuterFlag.Set(outer);
        // Connected directly instead of through AddBoundary, which would file the boundary and
        // decide its flag.
        read->ConnectSrcObject(filed.back());
    }
    read->RebuildRegions();
    ASSERT_EQ(read->GetTrimRegionCount(), 2);
    EXPECT_EQ(read->GetBoundaryCount(0), 1);
    EXPECT_EQ(read->GetBoundaryCount(1), 3);
    EXPECT_EQ(read->GetBoundary(2, 1), filed[3]);
    // Set to false above, but the first boundary has to open a region, so rebuilding makes it
    // outer.
    EXPECT_TRUE(filed[0]->OuterFlag.Get());
    Make<KZelTrimNurbsSurface>("none")->RebuildRegions();
}

TEST_F(TrimTest, ValidityCopyAndClearing)
{
    KZelTrimNurbsSurface* trim = Make<KZelTrimNurbsSurface>("trim");
    OpenBoundary* outer = Make<OpenBoundary>("outer");
    // The closed form is needed, since a single open curve is not a valid boundary.
    outer->AddCurve(Curve(mSquare, KZelNurbsCurve::eClosed));
    ASSERT_TRUE(trim->AddBoundary(outer));
    EXPECT_FALSE(trim->IsValid(0)) << "no surface";
    EXPECT_EQ(trim->GetControlPointsCount(), 0);
    EXPECT_EQ(trim->GetControlPoints(), nullptr);
    EXPECT_EQ(trim->GetLastErrorID(), KZelGeometry::eUnknownError);
    EXPECT_STREQ(trim->GetLastErrorString(), "Unknown error.");

    KZelNurbsSurface* surface = Make<KZelNurbsSurface>("surface");
    surface->SetOrder(2, 2);
    surface->InitControlPoints(2, KZelNurbsSurface::eOpen, 2, KZelNurbsSurface::eOpen);
    surface->InitNormals();
    trim->SetNurbsSurface(surface);
    EXPECT_EQ(trim->GetNurbsSurface(), surface);
    EXPECT_EQ(trim->GetControlPointsCount(), 4);
    EXPECT_EQ(trim->GetControlPoints(), surface->GetControlPoints());
    KZelVector4 point(3, 4, 5);
    KZelVector4 normal(0, 0, 1, 0);
    trim->SetControlPointAt(point, normal, 2);
    EXPECT_TRUE(SameVector(surface->GetControlPointAt(2), point));
    EXPECT_TRUE(SameVector(surface->GetLayer(0)->GetNormals()->GetDirectArray().GetAt(2), normal));
    // IsValid has two overloads: an int asks about one region, a bool about the whole surface.
    // That is why true succeeds while 1, a region that does not exist, fails; changing the
    // argument's type changes the question.
    EXPECT_TRUE(trim->IsValid(0));
    EXPECT_TRUE(trim->IsValid(true));
    EXPECT_FALSE(trim->IsValid(1));

    // A clockwise outer boundary, or an invalid hole, makes the region invalid.
    const Polygon2D reversed(mSquare.rbegin(), mSquare.rend());
    OpenBoundary* hole = Make<OpenBoundary>("hole");
    hole->AddCurve(Curve(reversed, KZelNurbsCurve::eClosed));
    ASSERT_TRUE(trim->AddBoundary(hole));
    EXPECT_TRUE(trim->IsValid(0)) << "a hole's orientation is not asked";
    // One closed curve made a valid hole; with a second one the hole fails, and the region with
    // it.
    hole->AddCurve(Curve(reversed, KZelNurbsCurve::eClosed));
    EXPECT_FALSE(trim->IsValid(0));

    KZelTrimNurbsSurface* copy = Make<KZelTrimNurbsSurface>("copy");
    copy->SetFlipNormals(true);
    trim->SetFlipNormals(true);
    // The surface is shared between original and copy, but the boundaries are cloned with their
    // curves and outer flags, so the regions come out the same.
    copy->Copy(*trim);
    EXPECT_EQ(copy->GetNurbsSurface(), surface) << "shared";
    ASSERT_EQ(copy->GetTrimRegionCount(), 1);
    EXPECT_EQ(copy->GetBoundaryCount(0), 2);
    EXPECT_NE(copy->GetBoundary(0, 0), outer);
    EXPECT_TRUE(copy->GetBoundary(0, 0)->OuterFlag.Get());
    EXPECT_FALSE(copy->GetBoundary(1, 0)->OuterFlag.Get());
    EXPECT_EQ(copy->GetBoundary(1, 0)->GetCurveCount(), 2);
    EXPECT_TRUE(copy->GetFlipNormals());

    // After a copy a new boundary opens a region of its own.
    ASSERT_TRUE(copy->AddBoundary(Boundary({mSquare})));
    EXPECT_EQ(copy->GetTrimRegionCount(), 2);

    // Kept for its address alone. After ClearBoundaries the pointer must not be followed, so the
    // loop below only checks that no object still in the manager has that address.
    KZelBoundary* kept = copy->GetBoundary(0, 0);
    copy->ClearBoundaries();
    EXPECT_EQ(copy->GetTrimRegionCount(), 0);
    EXPECT_EQ(copy->GetSrcObjectCount(KZelBoundary::ClassId), 0);
    bool destroyed = true;
    for (int i = 0; i < mManager->GetObjectCount(); ++i)
        destroyed = destroyed && mManager->GetObject(i) != kept;
    EXPECT_TRUE(destroyed);
    trim->SetNurbsSurface(nullptr);
    EXPECT_EQ(trim->GetNurbsSurface(), nullptr);
}

} // namespace
} // namespace zeltest
