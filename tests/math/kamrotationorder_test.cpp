/*
 * Checks the conversion between rotation matrices and triples of angles in degrees, where each
 * angle sits in the slot of its axis whatever the rotation order. Round trips mostly compare
 * matrices instead of angles, because several triples can describe one rotation. The
 * nearest-triple tests then look for the equivalent triple closest to a reference. The last two
 * tests put a pre- and a post-rotation around the ordered rotation, with a flag telling whether
 * each is present.
 */
#include "math/kamrotationorder.h"

#include "math/kgekernels.h"
#include "math/kmeuler.h"
#include "mathtesting.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zelsdk_2012_0;
using namespace mathtesting;

namespace {

// Eleven values give 1331 triples per order, or 17303 round trips over the 13 orders. Both -180
// and 180 are present, so the two names of a half turn are each tried.
const double kGrid[] = {-180, -135, -90, -45, -30, 0, 10, 45, 90, 120, 180};

} // namespace

TEST(KAMRotationOrder, AnglesToMatrixToAnglesReproducesTheMatrixInEveryOrder)
{
    // Orders 0..11 and the spheric order 12; the grid reaches every gimbal branch and, for the
    // spheric order, the swing that turns X fully around.
    for (int order = 0; order <= KAMRotationOrder::kSpheric; ++order) {
        const KAMRotationOrder rotationOrder(order);
        for (double x : kGrid)
            for (double y : kGrid)
                for (double z : kGrid) {
                    KgeRMatrix m, back;
                    KgeRVector v;
                    rotationOrder.V2M(m, KgeRVector(x, y, z));
                    rotationOrder.M2V(v, m);
                    rotationOrder.V2M(back, v);
                    // At a gimbal position the angles that come back may be split differently
                    // between two axes, so v is not compared with (x, y, z). The ASSERT ends the
                    // test at the first mismatch, which keeps one broken order from printing a
                    // line for each triple.
                    ASSERT_LE(Diff3x3(back, m), 1e-12)
                        << "order " << order << " angles (" << x << ", " << y << ", " << z << ") gave " << Text(v, 3);
                }
    }
}

TEST(KAMRotationOrder, AxisIndexedAnglesMeetTheirAxes)
{
    // Order 2 (X-Z-Y): R_X(10) x R_Z(30) x R_Y(20).
    double rx[16], rz[16], ry[16], xz[16], expected[16];
    AxisRotation(rx, 0, 10);
    AxisRotation(rz, 2, 30);
    AxisRotation(ry, 1, 20);
    Product3x3(xz, rx, rz);
    Product3x3(expected, xz, ry);
    const KAMRotationOrder order(2);
    KgeRMatrix m;
    KgeRVector v;
    // 30 goes in the Z slot although Z is the second rotation of this order. Indexing by position
    // in the order would turn Z by 20 and Y by 30 and miss the expected matrix.
    order.V2M(m, KgeRVector(10, 20, 30));
    EXPECT_LE(Diff3x3(m, expected), 1e-15);
    order.M2V(v, m);
    EXPECT_TRUE(Near(v, {10, 20, 30}, 1e-12));
}

TEST(KAMRotationOrder, SphericForm)
{
    const KAMRotationOrder spheric(KAMRotationOrder::kSpheric);
    KgeRMatrix m;
    KgeRVector v;
    spheric.V2M(m, KgeRVector(0, 40, 0));
    EXPECT_LE(Diff3x3(m, KgeRMatrix(0, 40, 0)), 1e-15);
    spheric.V2M(m, KgeRVector(10, 20, 30));
    spheric.M2V(v, m);
    EXPECT_TRUE(Near(v, {10, 20, 30}, 1e-12));

    // Small swings keep full precision.
    for (double swing : {0.4, 1e-3}) {
        // At a swing of 0.001 degrees the cosine differs from 1 by about 3e-10, so an angle taken
        // from an arc cosine alone would lose digits and miss the 1e-12 tolerance.
        spheric.V2M(m, KgeRVector(3, swing, swing));
        spheric.M2V(v, m);
        EXPECT_TRUE(Near(v, {3, swing, swing}, 1e-12));
    }

    // X turned fully around: the half turn about Y with the remaining twist.
    const struct
    {
        double angles[3];
        double expected[3];
    } halfTurns[] = {{{0, 180, 0}, {0, 180, 0}}, {{30, 180, 0}, {30, 180, 0}}, {{0, 0, 180}, {-180, 180, 0}}};
    for (const auto& c : halfTurns) {
        KgeRMatrix rotation(c.angles[0], c.angles[1], c.angles[2]);
        // In the last case a half turn about Z, diag(-1, -1, 1), equals one about X, diag(1, -1,
        // -1), times one about Y, diag(-1, 1, -1). The comparison is on plain numbers, so the
        // twist must come out as -180 and not 180.
        spheric.M2V(v, rotation);
        EXPECT_TRUE(Near(v, {c.expected[0], c.expected[1], c.expected[2]}, 1e-12)) << Text(c.angles, 3);
        KgeRMatrix back;
        spheric.V2M(back, v);
        EXPECT_LE(Diff3x3(back, rotation), 1e-12) << Text(c.angles, 3);
    }

    KgeRVector out(1, 1, 1);
    // No equivalent triple is looked for in the spheric order. 350 stays 350 although -10 would
    // lie closer to the reference 0.
    EXPECT_FALSE(spheric.V2VRef(out, KgeRVector(350, 10, 20), KgeRVector(0, 0, 0)));
    EXPECT_TRUE(Near(out, {350, 10, 20}, 0.0));
}

TEST(KAMRotationOrder, NearestTripleUsesTheOrdersAxes)
{
    const KAMRotationOrder xyz(0);
    KgeRVector out;
    // With the middle angle at 90, X and Z turn about the same axis and just their difference
    // counts. The input has x - z = 0, and the split nearest to 10 and 30 with that difference is
    // 20 and 20.
    EXPECT_FALSE(xyz.V2VRef(out, KgeRVector(0, 90, 0), KgeRVector(10, 90, 30)));
    EXPECT_TRUE(Near(out, {20, 90, 20}, 1e-12));

    // Order 6 (Y-X-Z) has X in the middle: its flip is (x: 180 - x, y: y + 180, z: z + 180).
    const KAMRotationOrder yxz(6);
    // The reference is exactly the flip of the input: 180 - 10 = 170, 20 + 180 = 200, 30 + 180 =
    // 210. True reports that the flipped triple was chosen.
    EXPECT_TRUE(yxz.V2VRef(out, KgeRVector(10, 20, 30), KgeRVector(170, 200, 210)));
    EXPECT_TRUE(Near(out, {170, 200, 210}, 1e-12));
}

TEST(KAMRotationOrder, NearestTripleIsTheSameRotationInEveryOrder)
{
    // Gimbal positions of both kinds of order: middle angles 0, 180 and +-90.
    const double triples[][3] = {{40, 0, -25}, {40, 180, -25}, {40, 90, -25}, {40, -90, -25},
                                 {-100, 30, 250}, {33, 150, -10}, {10, 20, 30}};
    const double refs[][3] = {{10, 90, 30}, {-170, 175, 200}, {400, -20, -300}, {0, 0, 0}};
    for (int order = 0; order < KAMRotationOrder::kSpheric; ++order) {
        const KAMRotationOrder rotationOrder(order);
        for (const double* in : triples)
            for (const double* ref : refs) {
                KgeRVector out;
                rotationOrder.V2VRef(out, KgeRVector(in), KgeRVector(ref));
                KgeRMatrix mIn, mOut;
                rotationOrder.V2M(mIn, KgeRVector(in));
                rotationOrder.V2M(mOut, out);
                EXPECT_LE(Diff3x3(mIn, mOut), 1e-9)
                    << "order " << order << " in " << Text(in, 3) << " ref " << Text(ref, 3) << " out " << Text(out, 3);
                // Whole turns must have been taken out relative to the reference. For instance
                // -100 is 500 away from 400, while 260 is the same angle and 140 away.
                for (int c = 0; c < 3; ++c)
                    EXPECT_LE(std::fabs(out[c] - ref[c]), 360.0) << "order " << order;
            }
    }
}

TEST(KAMRotationOrder, OrdersOutsideTheEnumerationAreRefused)
{
    // Starting from 5 tells a refused call, which keeps the old order, from a fallback to 0, which
    // is what the constructor does with a bad value.
    KAMRotationOrder order(5);
    for (int bad : {-1, 13, 24}) {
        EXPECT_FALSE(order.SetOrder(bad)) << bad;
        EXPECT_EQ(order.GetOrder(), 5);
        EXPECT_EQ(KAMRotationOrder(bad).GetOrder(), 0) << bad;
    }
    EXPECT_TRUE(order.SetOrder(12));
    EXPECT_EQ(order.GetOrder(), 12);
}

TEST(KAMRotationSpace, DegreesOfFreedomRoundTripThroughPreAndPostRotations)
{
    KAMRotationSpace space;
    space.SetPreRM(KgeRVector(15, -40, 100));
    space.SetPostRM(KgeRVector(-70, 25, 5));
    ASSERT_TRUE(space.HasPreRM() && space.HasPostRM());
    KgeRMatrix pre, post;
    space.GetPreRM(pre);
    space.GetPostRM(post);
    const double angles[][3] = {{10, 20, 30}, {-120, 45, 170}, {0, 90, 0}, {33, -90, 12}};
    for (int order = 0; order <= KAMRotationOrder::kSpheric; ++order) {
        // GetRotationOrder gives access to the space's own order object, so the new order takes
        // effect in the conversions that follow.
        ASSERT_TRUE(space.GetRotationOrder().SetOrder(order));
        for (const double* a : angles) {
            const KgeRVector v(a);
            KgeRMatrix local;
            space.DoF2LRM(local, v);

            // transpose(post) x R(v) x pre.
            KgeRMatrix rotation, postT, step, expected;
            space.GetRotationOrder().V2M(rotation, v);
            KgeRMatrixTranspose(postT, post);
            Product3x3(step, postT, rotation);
            Product3x3(expected, step, pre);
            EXPECT_LE(Diff3x3(local, expected), 1e-14) << "order " << order;

            KgeRVector back;
            // Some of these triples sit at a gimbal position, such as Y = 90 in order 0, so the
            // recovered angles are judged by the matrix they rebuild.
            space.LRM2DoF(back, local);
            KgeRMatrix again;
            space.DoF2LRM(again, back);
            EXPECT_LE(Diff3x3(again, local), 1e-12) << "order " << order << " angles " << Text(a, 3);
        }
    }
}

TEST(KAMRotationSpace, FlagsAndAxes)
{
    KAMRotationSpace space;
    space.SetPreRM(KgeRVector(0, 0, 0));
    EXPECT_FALSE(space.HasPreRM());
    space.SetPreRM(KgeRMatrix());
    EXPECT_TRUE(space.HasPreRM()) << "a matrix marks the rotation present, even the identity";
    // The vector setter tests for exact zero with no tolerance, so 1e-300 counts as a rotation.
    // NaN counts too, since it compares unequal to zero.
    space.SetPreRM(KgeRVector(0, 1e-300, 0));
    EXPECT_TRUE(space.HasPreRM());
    space.SetPreRM(KgeRVector(0, 0, 0));
    EXPECT_FALSE(space.HasPreRM());
    space.SetPostRM(KgeRVector(0, NAN, 0));
    EXPECT_TRUE(space.HasPostRM());

    // Both bits clear: the plain rotation of the order.
    KAMRotationSpace plain;
    plain.GetRotationOrder().SetOrder(4);
    KgeRMatrix local, rotation;
    plain.DoF2LRM(local, KgeRVector(10, 20, 30));
    plain.GetRotationOrder().V2M(rotation, KgeRVector(10, 20, 30));
    EXPECT_LE(Diff3x3(local, rotation), 0.0);

    // Equal pre- and post-rotations cancel at zero angles.
    KAMRotationSpace same;
    same.SetPreRM(KgeRVector(0, 0, 90));
    same.SetPostRM(KgeRVector(0, 0, 90));
    same.DoF2LRM(local, KgeRVector(0, 0, 0));
    EXPECT_LE(Diff3x3(local, &KmIdentity[0][0]), 1e-15);

    KAMRotationSpace axes;
    axes.SetPostRM(KgeRVector(10, 20, 30));
    KgeRMatrix post;
    axes.GetPostRM(post);
    axes.GetRotationOrder().SetOrder(6);
    // The axes are rows of the post-rotation picked by the order: in Y-X-Z the first axis is Y,
    // row 1 at elements 4 to 6, and the second is X, row 0.
    EXPECT_TRUE(Near(axes.GetIAxis(), {post[4], post[5], post[6]}, 0.0));
    EXPECT_TRUE(Near(axes.GetJAxis(), {post[0], post[1], post[2]}, 0.0));
    axes.GetRotationOrder().SetOrder(KAMRotationOrder::kSpheric);
    EXPECT_TRUE(Near(axes.GetKAxis(), {post[8], post[9], post[10]}, 0.0));

    axes.SetAxisLen(2.5);
    KAMRotationSpace copy;
    copy = axes;
    EXPECT_EQ(copy.GetAxisLen(), 2.5);
    EXPECT_EQ(copy.GetRotationOrder().GetOrder(), KAMRotationOrder::kSpheric);
    EXPECT_TRUE(copy.HasPostRM());
}
