/*
 * Checks the transform utilities by round trips and by small cases with known answers: composing
 * and splitting matrices, blending, quaternions between directions, building frames, and inverse
 * kinematics. Several functions share one name and differ only by their arguments, so the argument
 * order decides whether a call composes or decomposes; outputs come first. Matrices hold their
 * axes in rows, and scaling multiplies a whole row, which is why row lengths give the scaling
 * back. Degenerate input, such as zero axes, parallel vectors or unreachable targets, is tested
 * beside the normal cases because the functions answer it with fixed fallbacks.
 */
#include "math/kgetransformutils.h"

#include "math/kgekernels.h"
#include "math/kmeuler.h"
#include "mathtesting.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zelsdk_2012_0;
using namespace mathtesting;

namespace {

constexpr double kPi = 3.141592653589793;

// Elements 0, 5 and 10 are the diagonal of the upper 3x3 part; the rest keeps its default values.
// An odd number of negative arguments gives a left-handed matrix.
KgeAMatrix Diagonal(double x, double y, double z)
{
    KgeAMatrix m;
    m[0] = x;
    m[5] = y;
    m[10] = z;
    return m;
}

} // namespace

TEST(KgeTransformUtils, ComposeAndDecompose)
{
    const KgeTVector t(1, 2, 3);
    const KgeRMatrix r(20, -40, 70);
    const KgeSVector s(2, 0.5, 3);
    KgeAMatrix m;
    m[3] = 9;
    KgeSetTRMS(m, t, r, s);
    EXPECT_EQ(m[3], 9.0) << "column 3 is not written";
    KgeTVector t2;
    KgeRMatrix r2;
    KgeSVector s2;
    // This overload runs the other way and splits m: the length of each row becomes the scaling,
    // and the row divided by that length becomes the rotation.
    KgeSetTRMS(t2, r2, s2, m);
    EXPECT_TRUE(Near(t2, {1, 2, 3}, 0.0));
    EXPECT_TRUE(Near(s2, {2, 0.5, 3}, 1e-15));
    EXPECT_LE(Diff3x3(r2, r), 1e-15);

    // Left-handed: the plain decomposition keeps positive lengths, the right-handed one does not.
    const KgeAMatrix left = Diagonal(2, 3, -4);
    EXPECT_TRUE(IsLeftHand(left));
    KgeSetTRMS(t2, r2, s2, left);
    EXPECT_TRUE(Near(s2, {2, 3, 4}, 0.0));
    // The determinant is 2 * 3 * -4 = -24. Negating all three lengths moves the mirroring into the
    // scaling: the rows divided by -2, -3 and -4 give the diagonal (-1, -1, 1), whose determinant
    // is +1.
    KgeSetRightHandTRMS(t2, r2, s2, left);
    EXPECT_TRUE(Near(s2, {-2, -3, -4}, 0.0));
    EXPECT_TRUE(Near(r2, {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, 0.0));

    // A zero axis gives non-finite values without failing.
    KgeSetTRMS(t2, r2, s2, Diagonal(1, 0, 1));
    // Element 5 lies in the zero row, whose length is 0, so normalising it has no finite result.
    // Callers must rule out zero axes themselves.
    EXPECT_FALSE(std::isfinite(r2[5]));
}

TEST(KgeTransformUtils, RotationReplacedAxisLengthsKept)
{
    const KgeRMatrix r(10, 20, 30);
    KgeAMatrix m = Diagonal(2, 2, 2);
    // Only the directions of the rows are replaced. Each row of m had length 2, so every element
    // becomes twice that of r.
    KgeSetRM(m, r);
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
        EXPECT_NEAR(m[i], 2 * r[i], 1e-15) << i;
    KgeRMatrix unit;
    // The target's rows have length 1, so it takes the directions of m without its factor 2.
    KgeSetRM(unit, m);
    EXPECT_LE(Diff3x3(unit, r), 1e-15);

    // Uniform scaling commutes with any rotation; unequal scaling about a quarter turn swaps axes.
    KgeSVector out;
    KgeRotateScaleAprox(out, KgeRMatrix(0, 0, 90), KgeSVector(2, 5, 7));
    EXPECT_TRUE(Near(out, {5, 2, 7}, 1e-14));
}

TEST(KgeTransformUtils, Interpolation)
{
    KgeTVector v;
    const KgeTVector a(0, 0, 0), b(10, 20, 30);
    KgeLinearInterpolation(v, a, b, 0.25);
    EXPECT_TRUE(Near(v, {2.5, 5, 7.5}, 1e-15));
    // The parameter is clamped to the range 0 to 1: -1 returns the first point and 3 the second,
    // with no extrapolation.
    KgeLinearInterpolation(v, a, b, -1);
    EXPECT_TRUE(Near(v, {0, 0, 0}, 0.0));
    KgeLinearInterpolation(v, a, b, 3);
    EXPECT_TRUE(Near(v, {10, 20, 30}, 0.0));

    KgeRMatrix out;
    KgeLinearInterpolation(out, KgeRMatrix(), KgeRMatrix(0, 0, 90), 0.5);
    EXPECT_LE(Diff3x3(out, KgeRMatrix(0, 0, 45)), 1e-15);
    // At 180 degrees both ways round are equally long; the expected result settles on the positive
    // one.
    KgeLinearInterpolation(out, KgeRMatrix(), KgeRMatrix(0, 0, 180), 0.5);
    EXPECT_LE(Diff3x3(out, KgeRMatrix(0, 0, 90)), 1e-15);
    // The blend takes the shorter way: 350 degrees is 10 degrees back.
    KgeLinearInterpolation(out, KgeRMatrix(), KgeRMatrix(0, 0, 350), 0.5);
    // Half of the 10 degrees back is -5; blending the long way would give 175.
    EXPECT_LE(Diff3x3(out, KgeRMatrix(0, 0, -5)), 1e-15);
}

TEST(KgeTransformUtils, QuaternionsBetweenDirectionsAndLimits)
{
    KgeQuaternion q;
    KgeSetQuaternion(q, KgeTVector(0, 1, 0));
    // Row 0 of the matrix is the image of X, so comparing the first three values is enough to see
    // where X went.
    KgeRMatrix m(q);
    EXPECT_TRUE(Near(m, {0, 1, 0}, 1e-15)) << "X is carried onto the vector";

    GetQuaternionFromPositionToPosition(q, KgeTVector(2, 0, 0), KgeTVector(0, 0, 5));
    m = KgeRMatrix(q);
    EXPECT_TRUE(Near(m, {0, 0, 1}, 1e-15));
    // The first point is the centre: the directions are (2, 0, 0) and (0, 3, 0), so X turns onto
    // Y.
    GetQuaternionFromPositionToPosition(q, KgeTVector(1, 1, 1), KgeTVector(3, 1, 1), KgeTVector(1, 4, 1));
    m = KgeRMatrix(q);
    EXPECT_TRUE(Near(m, {0, 1, 0}, 1e-15));
    // The vertex overload does not normalise. The vector part is the cross product (0, 0, 6), and
    // the fourth value is the product of the lengths plus the dot product, 2 * 3 + 0 = 6.
    GetQuaternionFromPositionToPosition(q, KgeVertex(2, 0, 0, 1), KgeVertex(0, 3, 0, 1));
    EXPECT_TRUE(Near(q, {0, 0, 6, 6}, 0.0));
    KgeQuaternionFromUnitVertices(q, KgeVertex(1, 0, 0, 1), KgeVertex(0, 1, 0, 1));
    EXPECT_TRUE(Near(q, {0, 0, 1, 1}, 0.0));
    // The fourth component is left out: sqrt(9 + 16) = 5.
    EXPECT_EQ(KgeVertexLength(KgeVertex(3, 4, 0, 1)), 5.0f);

    // The angle here is in radians, whereas the limit given to ConstraintQuaternion below is in
    // degrees.
    QuaternionFromAngularDisplacement(q, KgeTVector(0, 0, 1), kPi / 2);
    EXPECT_TRUE(Near(q, {0, 0, std::sin(kPi / 4), std::cos(kPi / 4)}, 1e-15));
    KgeQuaternion limited(q);
    ConstraintQuaternion(limited, 30);
    // A quaternion stores half its angle, so a limit of 30 degrees shows up as the sine and cosine
    // of 15 degrees.
    const double half = 15 * 0.017453292519943295;
    EXPECT_TRUE(Near(limited, {0, 0, std::sin(half), std::cos(half)}, 1e-15));
    // The rotation is 90 degrees, already within 120, so it must come back bit for bit equal in
    // value.
    limited = q;
    ConstraintQuaternion(limited, 120);
    EXPECT_LE(DiffN(limited, q, 4), 0.0);
    KgeQuaternion zero(0, 0, 0, 0);
    ConstraintQuaternion(zero, 30);
    EXPECT_TRUE(Near(zero, {0, 0, 0, 0}, 0.0)) << "the zero quaternion is left alone";

    KgeQuaternion projected;
    // The vector part along the axis is 0.8, and the fourth value matches sqrt(1 - 0.8 * 0.8) =
    // 0.6, which restores unit length. The input's own fourth value, 0, does not carry over.
    ProjectQuaternionOnAxis(projected, KgeTVector(0, 0, 1), KgeQuaternion(0.6, 0, 0.8, 0));
    EXPECT_TRUE(Near(projected, {0, 0, 0.8, 0.6}, 1e-15));
}

TEST(KgeTransformUtils, Frames)
{
    KgeRMatrix r;
    // This marker tells two outcomes apart: a normal call writes only the axes and keeps the 4,
    // while the fallback resets the whole matrix.
    r[12] = 4;
    // The return value is the length of the axis before normalising. Row 0 is the axis, row 2 the
    // up direction, and row 1 their cross product, up x axis = (0, 0, -1).
    EXPECT_EQ(ComputeAxisRM(r, KgeTVector(2, 0, 0), KgeTVector(0, 1, 0)), 2.0);
    EXPECT_TRUE(Near(r, {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 4}, 0.0));
    r[1] = 7;
    EXPECT_EQ(ComputeAxisRM(r, KgeTVector(0, 0, 0), KgeTVector(0, 1, 0)), 0.0);
    EXPECT_LE(DiffN(r, &KmIdentity[0][0], 16), 0.0) << "a zero axis gives the full identity";
    r[1] = 7;
    // The length is still returned as 3 here, so a nonzero result alone does not mean that a frame
    // was built.
    EXPECT_EQ(ComputeAxisRM(r, KgeTVector(0, 3, 0), KgeTVector(0, 1, 0)), 3.0);
    EXPECT_LE(DiffN(r, &KmIdentity[0][0], 16), 0.0) << "up parallel to the axis gives the identity";

    KgeRMatrix skewed;
    skewed[0] = 2;
    skewed[4] = 0.5;
    skewed[6] = 0.3;
    skewed[10] = 5;
    Orthogonalize(skewed);
    KgeRMatrix product;
    // A matrix times its own transpose is the identity exactly when its rows are orthonormal, so
    // this one product tests both lengths and angles.
    KgeRMatrixMultTranspose(product, skewed, skewed);
    EXPECT_LE(Diff3x3(product, &KmIdentity[0][0]), 1e-15);
    EXPECT_TRUE(Near(skewed, {1, 0, 0}, 0.0));

    KgeAMatrix frame;
    double area2 = -1, sine = -1;
    // The edges (2, 0, 0) and (0, 2, 0) have the cross product (0, 0, 4): its length is twice the
    // triangle's area, and divided by 2 * 2 it gives a sine of 1. The origin is the centroid.
    ThreePointsTransform(frame, area2, sine, KgeTVector(0, 0, 0), KgeTVector(2, 0, 0), KgeTVector(0, 2, 0));
    EXPECT_EQ(area2, 4.0);
    EXPECT_EQ(sine, 1.0);
    EXPECT_TRUE(Near(frame + 12, {2.0 / 3, 2.0 / 3, 0}, 1e-15));
    EXPECT_TRUE(Near(frame, {0, 0, 1}, 0.0)) << "row 0 is the normal";
    EXPECT_TRUE(Near(frame + 4, {std::sqrt(0.5), std::sqrt(0.5), 0}, 1e-15)) << "row 1 is toward the midpoint";

    // Points on one line have no normal, so the rotation falls back to the identity, but the
    // centroid is still stored.
    ThreePointsTransform(frame, area2, sine, KgeTVector(0, 0, 0), KgeTVector(1, 1, 1), KgeTVector(3, 3, 3));
    EXPECT_EQ(sine, 0.0);
    EXPECT_LE(Diff3x3(frame, &KmIdentity[0][0]), 0.0);
    EXPECT_TRUE(Near(frame + 12, {4.0 / 3, 4.0 / 3, 4.0 / 3}, 1e-15));

    // The angle lies opposite the first side: (9 + 16 - 25) / 24 = 0 gives a right angle. Sides
    // 10, 3, 4 form no triangle; their cosine of -3.125 is clamped to -1, giving pi.
    EXPECT_NEAR(TriangleBaseAngle(5, 3, 4), kPi / 2, 1e-15);
    EXPECT_NEAR(TriangleBaseAngle(10, 3, 4), kPi, 0.0);
}

TEST(KgeTransformUtils, RotationToAHeight)
{
    const KgeTVector from(1, 5, 2);
    KgeRMatrix r;
    // The last argument is an absolute height. The end would have to sit 2 - 5 = -3 from the
    // start, but the segment is only 2 long.
    GetRToH(r, from, KgeTVector(1, 7, 2), 2);
    EXPECT_LE(Diff3x3(r, &KmIdentity[0][0]), 0.0) << "out of reach and antiparallel";

    // Now the end must rise by 1, which leaves sqrt(4 - 1) sideways. A vertical segment has no
    // heading of its own, and the expected result tips it toward +X.
    GetRToH(r, from, KgeTVector(1, 7, 2), 6);
    KgeTVector turned;
    KgeTVectorMultRMatrix(turned, r, KgeTVector(0, 2, 0));
    EXPECT_TRUE(Near(turned, {std::sqrt(3.0), 1, 0}, 1e-15));

    // A sloped segment keeps its length and its vertical plane while its end reaches the height.
    const KgeTVector to(4, 9, 6);
    GetRToH(r, from, to, 3);
    KgeTVector d, end;
    KgeTVectorSub(d, to, from);
    KgeTVectorMultRMatrix(end, r, d);
    EXPECT_NEAR(end[1], 3 - 5, 1e-14);
    EXPECT_NEAR(KgeTVectorLength(end), KgeTVectorLength(d), 1e-14);
    // The segment started with x : z = 3 : 4, so 4x - 3z stays zero as long as it has not left its
    // vertical plane.
    EXPECT_NEAR(end[0] * 4 - end[2] * 3, 0.0, 1e-14);

    GetRToH(r, from, from, 9);
    EXPECT_LE(Diff3x3(r, &KmIdentity[0][0]), 0.0);
}

TEST(KgeTransformUtils, InverseKinematics)
{
    // One segment whose length is the reach turns exactly onto the target direction.
    KgeTVector single[2] = {KgeTVector(1, 1, 0), KgeTVector(3, 1, 0)};
    // The joint is at height 1 and the reach is 2, so the effector stops at height 3, short of the
    // target at 4.
    IKSolve(single, 2, 2.0, KgeTVector(1, 4, 0), 1);
    EXPECT_TRUE(Near(single[1], {1, 3, 0}, 1e-15));

    // A two-segment chain that can reach the target gets its effector there; segment lengths hold.
    KgeTVector chain[3] = {KgeTVector(0, 0, 0), KgeTVector(1, 0, 0), KgeTVector(2, 0, 0)};
    const KgeTVector target(1, 1.2, 0.3);
    // The target is sqrt(2.53), about 1.59, from the root, inside the total reach of 2. The third
    // argument is the length of one segment, the last the number of iterations.
    IKSolve(chain, 3, 1.0, target, 50);
    EXPECT_LT(KgeTVectorDistance(chain[2], target), 1e-6);
    EXPECT_NEAR(KgeTVectorDistance(chain[0], chain[1]), 1.0, 1e-12);
    EXPECT_NEAR(KgeTVectorDistance(chain[1], chain[2]), 1.0, 1e-12);
    EXPECT_TRUE(Near(chain[0], {0, 0, 0}, 0.0)) << "the root stays";

    // A reach of 0 (or none at all) moves nothing and does not fail.
    for (double reach : {0.0, double(NAN), double(INFINITY)}) {
        KgeTVector points[2] = {KgeTVector(0, 0, 0), KgeTVector(1, 0, 0)};
        IKSolve(points, 2, reach, KgeTVector(0, 1, 0), 3);
        EXPECT_TRUE(Near(points[1], {1, 0, 0}, 0.0)) << reach;
    }
    KgeTVector points[2] = {KgeTVector(0, 0, 0), KgeTVector(1, 0, 0)};
    // No iterations, a chain of one point and a null array must each return without moving or
    // reading anything.
    IKSolve(points, 2, 1.0, KgeTVector(0, 1, 0), 0);
    IKSolve(points, 1, 1.0, KgeTVector(0, 1, 0), 3);
    IKSolve(nullptr, 2, 1.0, KgeTVector(0, 1, 0), 3);
    EXPECT_TRUE(Near(points[1], {1, 0, 0}, 0.0));
    // An effector on its joint has no direction: it stays.
    KgeTVector folded[2] = {KgeTVector(1, 1, 1), KgeTVector(1, 1, 1)};
    IKSolve(folded, 2, 1.0, KgeTVector(0, 1, 0), 2);
    EXPECT_TRUE(Near(folded[1], {1, 1, 1}, 0.0));
}
