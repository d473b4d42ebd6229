/*
 * Checks the geometry helpers against results worked out by hand: placing one box in another,
 * building and reading back look-at frames, meeting a sphere with a ray, and turning one direction
 * onto another. Most tests walk a table of cases or make one call and compare the numbers, naming
 * the failing case in the message. Matrices are read as 16 values in rows: the first three rows
 * are the images of X, Y and Z, and elements 12 to 14 hold the translation. Output variables often
 * start with marker values such as NaN, 7 or 9, which show whether a call wrote them or left them
 * alone.
 */
#include "math/kgeometryhelpers.h"

#include "math/kgekernels.h"
#include "math/kmeuler.h"
#include "mathtesting.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zelsdk_2012_0;
using namespace mathtesting;

TEST(KFitBoxInBox, FitsCoversAndCentres)
{
    // The first two numbers and the four flags are inputs; x, y, outW and outH are the expected
    // placement inside a 10 by 10 container at the origin.
    struct Case {
        const char* name;
        double w, h;
        bool center, resize, keepRatio, cover;
        double x, y, outW, outH;
    };
    // For a 4 by 2 box the two scales are 10/4 = 2.5 and 10/2 = 5. Fitting takes the smaller,
    // giving 10 by 5 with the spare 5 split into y = 2.5. Covering takes the larger, giving 20 by
    // 10, so x = (10 - 20) / 2 = -5. A zero width must not disturb the height scale: the box
    // becomes 0 by 10, centred at x = 5.
    const Case cases[] = {
        {"fit", 4, 2, true, true, true, false, 0, 2.5, 10, 5},
        {"cover", 4, 2, true, true, true, true, -5, 0, 20, 10},
        {"no resize", 4, 2, true, false, true, false, 3, 4, 4, 2},
        {"stretch", 4, 2, true, true, false, false, 0, 0, 10, 10},
        {"tall box fits by height", 2, 4, true, true, true, false, 2.5, 0, 5, 10},
        {"not centred", 4, 2, false, true, true, false, 0, 0, 10, 5},
        {"zero width", 0, 2, true, true, true, false, 5, 0, 0, 10},
        {"empty box", 0, 0, true, true, true, false, 5, 5, 0, 0},
        {"empty box covering", 0, 0, true, true, true, true, 5, 5, 0, 0},
    };
    for (const Case& c : cases) {
        // Starting from NaN keeps an output that was never written from matching an expected
        // number by chance.
        double out[4] = {NAN, NAN, NAN, NAN};
        KFitBoxInBox(c.w, c.h, 0, 0, 10, 10, c.center, c.resize, c.keepRatio, c.cover, false, &out[0], &out[1],
                     &out[2], &out[3]);
        EXPECT_TRUE(Near(out, {c.x, c.y, c.outW, c.outH}, 0.0)) << c.name;
    }
    // The container's origin shifts the placement; null outputs are skipped.
    double x = 0, h = 0;
    // The scale is again 2.5, so the width fills the container and x stays at its left edge, 100,
    // while the height becomes 2 * 2.5 = 5.
    KFitBoxInBox(4, 2, 100, 200, 10, 10, true, true, true, false, true, &x, nullptr, nullptr, &h);
    EXPECT_EQ(x, 100.0);
    EXPECT_EQ(h, 5.0);
}

TEST(LookAtRoll, FramesAndBack)
{
    KgeAMatrix m;
    // A stray value in the fourth column; comparing all 16 elements with the identity then proves
    // that the call rewrites this column too.
    static_cast<double*>(m)[3] = 9;
    KLookAtRoll2Transformation(m, KgeTVector(0, 0, 0), KgeTVector(5, 0, 0), 0, KgeTVector(0, 1, 0));
    EXPECT_LE(DiffN(m, &KmIdentity[0][0], 16), 0.0);

    // The view direction is +X, so the roll of 90 degrees acts in the YZ plane: Y turns to +Z and
    // Z turns to -Y.
    KLookAtRoll2Transformation(m, KgeTVector(1, 2, 3), KgeTVector(6, 2, 3), 90, KgeTVector(0, 1, 0));
    const double* d = m;
    EXPECT_TRUE(Near(d + 4, {0, 0, 1}, 1e-15));
    EXPECT_TRUE(Near(d + 8, {0, -1, 0}, 1e-15));
    EXPECT_TRUE(Near(d + 12, {1, 2, 3, 1}, 0.0));

    // A general frame: X toward the target, Y the up vector made orthogonal, Z = X x Y; the
    // roll comes back out.
    const KgeTVector position(1, -2, 0.5), target(4, 2, -1), up(0.2, 0.1, 1);
    // This up vector is not perpendicular to the direction (3, 4, -1.5): their dot product is
    // -0.5. The frame therefore has to straighten it, and a determinant of 1 shows that the result
    // is orthonormal in volume and not mirrored.
    KLookAtRoll2Transformation(m, position, target, 30, up);
    EXPECT_NEAR(KgeMatrix3Determinant(m), 1.0, 1e-14);
    double toTarget[3];
    // The same array serves as output and input of the normalisation, so the difference is scaled
    // in place.
    KgeTVectorNormalize(toTarget, KgeTVectorSub(toTarget, target, position));
    EXPECT_LT(DiffN(d, toTarget, 3), 1e-15);
    KgeTVector lookAt, back;
    double roll = 0;
    // The matrix does not store the distance to the target, so the point read back lies one unit
    // from the position along the X row.
    KTransformation2LookAtRoll(lookAt, &roll, back, m);
    EXPECT_TRUE(Near(back, {1, -2, 0.5}, 0.0));
    EXPECT_TRUE(Near(lookAt, {1 + toTarget[0], -2 + toTarget[1], 0.5 + toTarget[2]}, 1e-15));
    // The roll read back is the frame's whole X Euler angle, which need not be zero for a frame
    // built with no roll. Subtracting the angle of the unrolled frame leaves just the 30 degrees
    // that were put in.
    KgeAMatrix unrolled;
    KLookAtRoll2Transformation(unrolled, position, target, 0, up);
    double rolledBack[3];
    KgeRMatrixToEulerXYZ(rolledBack, unrolled);
    EXPECT_NEAR(roll - rolledBack[0], 30.0, 1e-9);

    // With no rotation the view direction is +X, so the look-at point is (1, 2, 3) + (1, 0, 0).
    KgeAMatrix translated(KgeTVector(1, 2, 3));
    KTransformation2LookAtRoll(lookAt, &roll, back, translated);
    EXPECT_TRUE(Near(lookAt, {2, 2, 3}, 0.0));
    EXPECT_EQ(roll, 0.0);
}

TEST(LookAtRoll, DegenerateDirectionsStayFinite)
{
    KgeAMatrix m;
    KLookAtRoll2Transformation(m, KgeTVector(1, 1, 1), KgeTVector(1, 1, 1), 45, KgeTVector(0, 1, 0));
    // The direction (0, 3, 0) is parallel to the up vector, so their cross product is zero and
    // gives no side axis to normalise.
    KLookAtRoll2Transformation(m, KgeTVector(0, 0, 0), KgeTVector(0, 3, 0), 45, KgeTVector(0, 1, 0));
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(static_cast<const double*>(m)[i])) << i;
}

TEST(IntersectRayWithSphere, NearFarTangentAndMiss)
{
    // The last three numbers are the expected hit point; they are not used in rows where hits is
    // false.
    struct Case {
        const char* name;
        KgVector origin, direction;
        double radius;
        bool nearest, hits;
        double x, y, z;
    };
    // The line y = 0 enters the unit sphere at x = -1 and leaves at x = 1. The ray counts as an
    // infinite line, and "nearest" means the smaller parameter along the direction, not the point
    // closest to the origin: from (5, 0, 0) along +X the parameters are -6 and -4, and the
    // expected answer is x = -1.
    const Case cases[] = {
        {"nearest", KgVector(-5, 0, 0), KgVector(1, 0, 0), 1, true, true, -1, 0, 0},
        {"farthest", KgVector(-5, 0, 0), KgVector(1, 0, 0), 1, false, true, 1, 0, 0},
        {"not a unit direction", KgVector(-5, 0, 0), KgVector(4, 0, 0), 1, true, true, -1, 0, 0},
        {"behind the origin", KgVector(5, 0, 0), KgVector(1, 0, 0), 1, true, true, -1, 0, 0},
        {"tangent, nearest", KgVector(-5, 1, 0), KgVector(1, 0, 0), 1, true, true, 0, 1, 0},
        {"tangent, farthest", KgVector(-5, 1, 0), KgVector(1, 0, 0), 1, false, true, 0, 1, 0},
        {"miss", KgVector(-5, 2, 0), KgVector(1, 0, 0), 1, true, false, 0, 0, 0},
        {"zero direction", KgVector(0, 0, 0), KgVector(0, 0, 0), 1, true, false, 0, 0, 0},
        {"zero radius", KgVector(-5, 0, 0), KgVector(1, 0, 0), 0, true, false, 0, 0, 0},
        {"negative radius", KgVector(-5, 0, 0), KgVector(1, 0, 0), -1, true, false, 0, 0, 0},
        {"NaN direction", KgVector(-5, 0, 0), KgVector(NAN, 0, 0), 1, true, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The marker values make both outcomes visible: a miss must leave 7, 7, 7 in place, and a
        // hit must replace x, y and z but keep the fourth value, 3.
        KgVector hit(7, 7, 7, 3);
        const bool hits = IntersectRayWithSphere(hit, KgVector(0, 0, 0), c.radius, c.origin, c.direction, c.nearest);
        EXPECT_EQ(hits, c.hits) << c.name;
        const KgVector expected = c.hits ? KgVector(c.x, c.y, c.z, 3) : KgVector(7, 7, 7, 3);
        EXPECT_TRUE(Near(hit.Vector4(), {expected[0], expected[1], expected[2], 3}, 1e-15)) << c.name;
    }
    // The hit may be the origin itself.
    KgVector point(-5, 0, 0);
    // Output and ray origin are the same object here, so the function must finish reading the
    // origin before it stores the hit.
    EXPECT_TRUE(IntersectRayWithSphere(point, KgVector(0, 0, 0), 1, point, KgVector(1, 0, 0), true));
    EXPECT_TRUE(Near(point.Vector3(), {-1, 0, 0}, 0.0));
}

TEST(IntersectRayWithWrapSphere, FoldsMissesBackOntoTheSphere)
{
    const KgVector center(0, 0, 0), direction(1, 0, 0);
    // Rays along X at growing heights above the unit sphere's centre: every one lands on it.
    for (double height : {0.0, 0.6, 1.0, 1.5, 2.0, 3.5, 4.0, 1e6}) {
        KgVector hit;
        ASSERT_TRUE(IntersectRayWithWrapSphere(hit, center, 1, KgVector(-5, height, 0), direction)) << height;
        EXPECT_NEAR(hit.Length(), 1.0, 1e-9) << height;
    }
    KgVector hit;
    // At height 0.6 the sphere is met at x = -sqrt(1 - 0.36) = -0.8, so no folding takes place.
    IntersectRayWithWrapSphere(hit, center, 1, KgVector(-5, 0.6, 0), direction);
    EXPECT_TRUE(Near(hit.Vector3(), {-0.8, 0.6, 0}, 1e-12)) << "a ray that meets the sphere takes the near hit";

    struct Case {
        const char* name;
        double height, aimY;
        bool nearest;
    };
    // The rows fit an aim point that slides down while the far side is hit and climbs again on the
    // near side. Height 1.5 passes the sphere by 0.5 and aims at 1 - 0.5 = 0.5, far hit; height
    // 3.5 passes by 2.5 and aims at -0.5, near hit; height 4 passes by 3 and aims at 0, near hit.
    const Case cases[] = {
        {"misses by half a radius: aimed half-way up, far hit", 1.5, 0.5, false},
        {"one period and a half past: aimed half-way down, near hit", 3.5, -0.5, true},
        {"three radii past: aimed at the centre, near hit", 4.0, 0.0, true},
    };
    for (const Case& c : cases) {
        const KgVector origin(-5, c.height, 0);
        IntersectRayWithWrapSphere(hit, center, 1, origin, direction);
        KgVector expected;
        // The expected point comes from the plain intersection, along a ray from the same origin
        // to the aim point. Each aim point lies inside the sphere, so this ray does meet it.
        IntersectRayWithSphere(expected, center, 1, origin, (KgVector(0, c.aimY, 0) - origin).GetNormalizedVector(),
                               c.nearest);
        EXPECT_TRUE(Near(hit.Vector3(), {expected[0], expected[1], expected[2]}, 1e-12)) << c.name;
    }

    // Refused input must return false and also leave the output as it was.
    KgVector untouched(7, 7, 7);
    const KgVector origin(-5, 1.5, 0);
    EXPECT_FALSE(IntersectRayWithWrapSphere(untouched, center, 0, origin, direction)) << "radius 0";
    EXPECT_FALSE(IntersectRayWithWrapSphere(untouched, center, 1, origin, KgVector(0, 0, 0))) << "zero direction";
    EXPECT_TRUE(Near(untouched.Vector3(), {7, 7, 7}, 0.0));
}

TEST(KgeMatrixRotation, AboutAnAxisAndBetweenTwoPoints)
{
    // The axis has length 2, so the function must normalise it. Row 0 becomes (0, 1, 0): a
    // positive quarter turn about Z carries X onto Y.
    const KgeRMatrix quarter = KgeMatrixRotation(90, KgVector(0, 0, 2));
    const double* q = quarter;
    EXPECT_TRUE(Near(q, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 1e-15));
    EXPECT_LE(DiffN(KgeMatrixRotation(30, KgVector(0, 0, 0)), &KmIdentity[0][0], 16), 0.0);
    EXPECT_LE(DiffN(KgeMatrixRotation(30, KgVector(NAN, 0, 0)), &KmIdentity[0][0], 16), 0.0);
    // About a general axis it agrees with the Euler conversion for a principal one and keeps
    // the axis fixed.
    EXPECT_LT(Diff3x3(KgeMatrixRotation(-40, KgVector(3, 0, 0)), KgeRMatrix(-40, 0, 0)), 1e-15);
    // A vector along the rotation axis is not moved by the rotation, whatever its length, here 3.
    const KgVector axis(1, 2, -2);
    const KgeRMatrix general = KgeMatrixRotation(73, axis);
    double image[3];
    KgeTVectorMultRMatrix(image, general, axis.Vector3());
    EXPECT_TRUE(Near(image, {1, 2, -2}, 1e-14));

    // Only the directions from the centre count: the points lie at distances 1 and 3, yet the
    // result is a pure quarter turn.
    EXPECT_LT(Diff3x3(GetRotMatrixWith2Points(KgVector(0, 0, 0), KgVector(1, 0, 0), KgVector(0, 3, 0)),
                      KgeMatrixRotation(90, KgVector(0, 0, 1))),
              1e-15);
    // Opposite directions have a zero cross product and so define no single axis; the function
    // answers with the identity, not with a half turn.
    EXPECT_LE(DiffN(GetRotMatrixWith2Points(KgVector(0, 0, 0), KgVector(1, 0, 0), KgVector(-1, 0, 0)),
                    &KmIdentity[0][0], 16),
              0.0);
    EXPECT_LE(DiffN(GetRotMatrixWith2Points(KgVector(1, 1, 1), KgVector(1, 1, 1), KgVector(0, 3, 0)),
                    &KmIdentity[0][0], 16),
              0.0)
        << "a zero direction gives the identity";
    // From a moved centre, center -> p1 turns onto center -> p2.
    const KgVector center(1, 1, 1), p1(2, 3, 1), p2(1, 0, 4);
    // The directions to be matched are (1, 2, 0) and (0, -1, 3); they differ in length, so both
    // are normalised before the comparison.
    const KgeRMatrix turn = GetRotMatrixWith2Points(center, p1, p2);
    double from[3];
    KgeTVectorNormalize(from, (p1 - center).Vector3());
    KgeTVectorMultRMatrix(from, turn, from);
    const KgVector to = (p2 - center).GetNormalizedVector();
    EXPECT_TRUE(Near(from, {to[0], to[1], to[2]}, 1e-14));
}
