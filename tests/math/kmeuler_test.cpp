/*
 * Tests conversions between Euler angles, matrices and quaternions in every rotation order, then
 * the splitting of affine matrices and the choice of the angle triple nearest a reference. Bit 0
 * of an order marks a repeated-axis order and bit 1 an odd permutation. Angles come in two
 * layouts: conversions take them by position, first rotation first, while the closest-triple
 * functions index them by axis through a KmEulerAxis row. Since several triples describe one
 * rotation, many tests convert back and compare matrices rather than angles.
 */
#include "math/kmeuler.h"

#include "math/kgekernels.h"
#include "mathtesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace zelsdk_2012_0;
using namespace mathtesting;

namespace {

// Includes the gimbal angles of every order: +-90 for the middle angle of the three-axis
// orders, 0 and 180 for that of the repeated-axis ones.
const double kGrid[] = {-180, -135, -90, -45, -30, 0, 10, 45, 90, 120, 180};

// R_i(a1) x R_j(a2) x R_t(a3), t = i for the repeated-axis orders, from plain axis rotations.
void OrderProduct(double* m, const double* a, int n)
{
    // A repeated-axis order turns about axes[0] again at the end, so the third entry of its row is
    // not a rotation axis there. The products run left to right because row vectors meet the left
    // factor first.
    const int* axes = KmEulerAxis[n];
    const int third = (n & 1) ? axes[0] : axes[2];
    double r1[16], r2[16], r3[16], r12[16];
    AxisRotation(r1, axes[0], a[0]);
    AxisRotation(r2, axes[1], a[1]);
    AxisRotation(r3, third, a[2]);
    Product3x3(r12, r1, r2);
    Product3x3(m, r12, r3);
}

} // namespace

TEST(KmEuler, EveryOrderComposesItsAxesFirstToLast)
{
    // The triples include angles beyond 90 and 180 degrees, so the composition is checked outside
    // the ranges that the reverse conversion returns.
    const double angles[][3] = {{10, 20, 30}, {-75, 140, 5}, {200, -33, 91}};
    for (int n = 0; n < KmEulerAxisCount; ++n)
        for (const double* a : angles) {
            double expected[16], actual[16];
            OrderProduct(expected, a, n);
            ASSERT_NE(KmEulerToMatrix(actual, a, n), nullptr);
            EXPECT_LE(Diff3x3(actual, expected), 1e-14) << "order " << n << " angles " << Text(a, 3);
        }
    // X-Y-Z has its own conversion, which must agree with order 0.
    double general[16], own[16];
    KmEulerToMatrix(general, 10, 20, 30, 0);
    KgeEulerXYZToRMatrix(own, 10, 20, 30);
    EXPECT_LE(Diff3x3(general, own), 1e-15);
}

TEST(KmEuler, MatrixToEulerToMatrixReproducesTheMatrixInEveryOrder)
{
    for (int n = 0; n < KmEulerAxisCount; ++n)
        for (double a1 : kGrid)
            for (double a2 : kGrid)
                for (double a3 : kGrid) {
                    const double a[3] = {a1, a2, a3};
                    double m[16], angles[3], back[16];
                    KmEulerToMatrix(m, a, n);
                    KmMatrixToEuler(angles, m, n);
                    KmEulerToMatrix(back, angles, n);
                    // Angles cannot be compared directly: at a gimbal position only a sum or
                    // difference of the outer two is fixed, and elsewhere a second triple gives
                    // the same matrix.
                    ASSERT_LE(Diff3x3(back, m), 1e-12) << "order " << n << " angles " << Text(a, 3) << " gave "
                                                       << Text(angles, 3);
                    // The middle angle's range: [-90, 90] or [0, 180], negated for odd permutations.
                    const double middle = (n & 2) ? -angles[1] : angles[1];
                    if (n & 1) {
                        EXPECT_TRUE(middle >= 0.0 && middle <= 180.0) << n << " " << Text(angles, 3);
                    } else {
                        EXPECT_TRUE(middle >= -90.0 && middle <= 90.0) << n << " " << Text(angles, 3);
                    }
                }
}

TEST(KmEuler, XYZConversionReportsGimbalLockInItsBand)
{
    struct Case
    {
        double in[3];
        double out[3];
        double tol;
    };
    // At a middle angle of 90 only x - z matters, so 30 and 50 come back as -20 and 0. At -90 it
    // is x + z, which gives 80 and 0. The sine of 89.9 degrees is about 0.9999985, just under the
    // band, so that triple returns unchanged.
    const Case cases[] = {
        {{30, 90, 50}, {-20, 90, 0}, 1e-12},
        {{30, -90, 50}, {80, -90, 0}, 1e-12},
        // Inside the 0.999999 band: the middle angle snaps to 90 and x takes the rest.
        {{10, 89.95, 0}, {10, 90, 0}, 0.1},
        {{10, 89.9, 0}, {10, 89.9, 0}, 1e-9},
        {{-170, 45, 100}, {-170, 45, 100}, 1e-12},
    };
    for (const Case& c : cases) {
        double m[16], v[3];
        KgeEulerXYZToRMatrix(m, c.in);
        KgeRMatrixToEulerXYZ(v, m);
        EXPECT_TRUE(Near(v, {c.out[0], c.out[1], c.out[2]}, c.tol)) << Text(c.in, 3);
    }
    // The tolerance of 0.1 in the table would also accept 89.95, so the snap to exactly 90 is
    // checked separately.
    double m[16], v[3];
    KgeEulerXYZToRMatrix(m, 10, 89.95, 0);
    KgeRMatrixToEulerXYZ(v, m);
    EXPECT_EQ(v[1], 90.0);
    EXPECT_EQ(v[2], 0.0);

    // The general conversion has no band, and its degenerate branch answers the identity plainly.
    KmMatrixToEuler(v, &KmIdentity[0][0], 1);
    EXPECT_TRUE(Near(v, {0, 0, 0}, 0.0));
    KmEulerToMatrix(m, 10, 20, 30, 2);
    EXPECT_TRUE(Near(KmMatrixToEuler(v, m, 2), {10, 20, 30}, 1e-12));
}

TEST(KmEuler, OrdersOutsideTheEnumerationAreRefused)
{
    double m[16], reference[16];
    KmEulerToMatrix(m, 10, 20, 30, 12);
    KmEulerToMatrix(reference, 10, 20, 30, 0);
    EXPECT_EQ(Diff3x3(m, reference), 0.0) << "the spheric order is taken as X-Y-Z";

    // A refused order must return null and leave the output as it was. Each buffer is therefore
    // filled with known values first, and 1 << 30 covers an index far past the end of the order
    // table.
    for (int n : {-1, 13, 15, 1 << 30}) {
        double untouched[16], v[3] = {7, 7, 7}, q[4] = {7, 7, 7, 7};
        std::memcpy(untouched, reference, sizeof untouched);
        EXPECT_EQ(KmEulerToMatrix(untouched, 1, 2, 3, n), nullptr) << n;
        EXPECT_EQ(KmAMatrixFromTRS(untouched, v, v, v, n), nullptr) << n;
        EXPECT_EQ(std::memcmp(untouched, reference, sizeof untouched), 0) << n;
        EXPECT_EQ(KmMatrixToEuler(v, reference, n), nullptr) << n;
        EXPECT_EQ(KmQuaternionToEuler(v, q, n), nullptr) << n;
        EXPECT_TRUE(Near(v, {7, 7, 7}, 0.0)) << n;
        EXPECT_EQ(KmEulerToQuaternion(q, v, n), nullptr) << n;
        EXPECT_TRUE(Near(q, {7, 7, 7, 7}, 0.0)) << n;
    }
}

TEST(KmEuler, QuaternionFormsAgreeWithTheMatrixForms)
{
    // Order 3 has a repeated axis and the other three do not; 3, 6 and 10 are odd permutations.
    for (int n : {0, 3, 6, 10}) {
        const double a[3] = {25, -60, 110};
        double q[4], m[16], fromQ[16], angles[3], back[3];
        KmEulerToQuaternion(q, a, n);
        KmEulerToMatrix(m, a, n);
        KgeQuaternionToRMatrix(fromQ, q);
        EXPECT_LE(Diff3x3(fromQ, m), 1e-12) << n;
        KmQuaternionToEuler(angles, q, n);
        KmMatrixToEuler(back, m, n);
        // The two results are compared with each other, not with a, so the test asks only that
        // both routes settle on the same triple.
        EXPECT_LE(DiffN(angles, back, 3), 1e-10) << n;
    }
    double q[4], v[3];
    KgeEulerXYZToQuaternion(q, 10, 20, 30);
    EXPECT_TRUE(Near(KgeQuaternionToEulerXYZ(v, q), {10, 20, 30}, 1e-12));
}

TEST(KmEuler, ScalingAndAnglesOfAffineMatrices)
{
    // Left-handed: all three lengths negative, which leaves the half turn about Z as rotation.
    const double m[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, -4, 0, 5, 6, 7, 1};
    double s[3], v[3];
    EXPECT_TRUE(Near(KgeAMatrixGetScaling(s, m), {-2, -3, -4}, 0.0));
    KgeAMatrixToEulerXYZ(v, m);
    EXPECT_TRUE(Near(v, {0, 0, -180}, 0.0)) << "a signed zero puts z at -180";
    double rebuilt[16];
    KgeAMatrixFromTRS(rebuilt, m + 12, v, s);
    EXPECT_LE(Diff3x3(rebuilt, m), 1e-15);

    // Built from translation, rotation and scaling, the matrix gives the rotation and scaling back.
    const double t[3] = {1, 2, 3}, r[3] = {20, -40, 70}, scale[3] = {2, 0.5, 3};
    double built[16];
    std::memcpy(built, KmIdentity, sizeof built);
    // A value that neither the identity nor the function would put there shows whether column 3 is
    // touched.
    built[3] = 9.0;
    KgeAMatrixFromTRS(built, t, r, scale);
    EXPECT_EQ(built[3], 9.0) << "column 3 is not written";
    EXPECT_TRUE(Near(KgeAMatrixToEulerXYZ(v, built), {20, -40, 70}, 1e-12));
    EXPECT_TRUE(Near(KgeAMatrixGetScaling(s, built), {2, 0.5, 3}, 1e-12));
    EXPECT_TRUE(Near(built + 12, {1, 2, 3}, 0.0));

    // An explicit order takes its angles by position. The expected matrix has row i of the
    // rotation multiplied by scale[i], so scaling acts before rotation.
    const double positional[3] = {20, 70, -40};
    KmAMatrixFromTRS(built, t, positional, scale, 2);
    double rotation[16];
    KmEulerToMatrix(rotation, positional, 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Near(built + 4 * i, {rotation[4 * i] * scale[i], rotation[4 * i + 1] * scale[i],
                                         rotation[4 * i + 2] * scale[i]},
                         1e-15));
}

// An axis scaled to nothing has no direction: the rotation comes from the other rows and the
// scale is 0 there, so the parts are finite and rebuild the matrix.
TEST(KmEuler, AffineMatricesWithZeroAxesDecomposeIntoPartsThatRebuildThem)
{
    struct Case
    {
        double rotation[3];
        double scale[3];
    };
    const Case cases[] = {
        {{0, 30, 0}, {2, 0, 1}},
        {{20, -40, 70}, {0, 0.5, 3}},
        {{20, -40, 70}, {2, 0, 3}},
        {{20, -40, 70}, {2, 0.5, 0}},
        {{20, -40, 70}, {0, 0, 3}},
        {{20, -40, 70}, {0, 0.5, 0}},
        {{20, -40, 70}, {2, 0, 0}},
        {{-65, 15, 100}, {1, 0, 0}},
        {{0, 0, 0}, {0, 0, 0}},
        {{20, -40, 70}, {0, 0, 0}},
        // Mirrored neighbours: a zero axis beside a negative one, and a nearly flat axis that
        // leaves the determinant negative.
        {{20, -40, 70}, {-2, 0, 3}},
        {{20, -40, 70}, {-2, 0.5, 0}},
        {{20, -40, 70}, {0, -0.5, -3}},
        {{20, -40, 70}, {2, -1e-9, 3}},
        {{20, -40, 70}, {-1e-9, 0.5, 3}},
    };
    const double t[3] = {4, -5, 6};
    for (const Case& c : cases) {
        double m[16];
        // KgeAMatrixFromTRS leaves column 3 alone, so both matrices start as the identity;
        // otherwise the comparison of all 16 entries would read uninitialized values.
        std::memcpy(m, KmIdentity, sizeof m);
        KgeAMatrixFromTRS(m, t, c.rotation, c.scale);
        double s[3], r[3];
        KgeAMatrixGetScaling(s, m);
        KgeAMatrixToEulerXYZ(r, m);
        const std::string what = "rotation " + Text(c.rotation, 3) + " scale " + Text(c.scale, 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(std::isfinite(r[i])) << what << " angle " << i << " " << r[i];
            EXPECT_TRUE(std::isfinite(s[i])) << what;
        }
        double rebuilt[16];
        std::memcpy(rebuilt, KmIdentity, sizeof rebuilt);
        KgeAMatrixFromTRS(rebuilt, m + 12, r, s);
        // The parts need not equal the ones put in. With scale (2, 0, 0), for instance, a turn
        // about the one remaining row no longer shows in the matrix, so only the rebuilt matrix
        // can be compared.
        EXPECT_LE(DiffN(rebuilt, m, 16), 1e-12) << what << ": rebuilt as " << Text(r, 3) << " " << Text(s, 3);
    }

    // The identity's rows stand for the axes that nothing else orients.
    const double flat[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 1};
    double r[3];
    EXPECT_TRUE(Near(KgeAMatrixToEulerXYZ(r, flat), {0, 0, 0}, 0.0));
    // The one row with a length already points along its own axis, and identity rows fill in the
    // other two, which gives zero angles.
    const double onlyY[16] = {0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_TRUE(Near(KgeAMatrixToEulerXYZ(r, onlyY), {0, 0, 0}, 0.0));
}

TEST(KmEuler, AngleNormalizeAndNearest)
{
    struct Case
    {
        double a, b, nearest;
    };
    // The first angle moves by whole turns until it is within 180 degrees of the second. A tie
    // takes the smaller move: 0 toward 180 stays at 0, and 0 toward 540 stops at 360 rather than
    // 720. For -10 toward 1000, three turns give 1070, 70 away, while two give 710, 290 away.
    const Case cases[] = {{0, 180, 0}, {0, 181, 360}, {10, -350, -350}, {0, 540, 360},
                          {0, -180, 0}, {0, -181, -360}, {725, 0, 5}, {-10, 1000, 1070}};
    for (const Case& c : cases)
        EXPECT_EQ(KgeAngleNearest(c.a, c.b), c.nearest) << c.a << " toward " << c.b;
    // The whole turns keep their sign when none is added: a zero result keeps the sign the
    // sum of a negative zero turn and a negative zero angle gives.
    EXPECT_TRUE(std::signbit(KgeAngleNearest(-0.0, -10)));
    EXPECT_FALSE(std::signbit(KgeAngleNearest(-0.0, 10)));
    EXPECT_EQ(KgeAngleNearest(1.0, 1e300), 1e300) << "turns beyond 64-bit integers";
    EXPECT_TRUE(std::isnan(KgeAngleNearest(std::nan(""), 0)));
    EXPECT_EQ(KgeAngleNormalize(-90), 270);
    EXPECT_EQ(KgeAngleNormalize(720), 0);
    // Adding 360 to -1e-20 rounds to exactly 360 in a double, which is outside the range from 0 up
    // to but excluding 360, so the result has to be 0.
    EXPECT_EQ(KgeAngleNormalize(-1e-20), 0);
}

TEST(KmEuler, ClosestTripleOfKnownCases)
{
    struct Case
    {
        double in[3], ref[3];
        bool flipped;
        double out[3];
    };
    // Adding 180 to both outer angles and taking 180 minus the middle one gives the same rotation,
    // so (10, 20, 30) becomes (190, 160, 210). At a middle of 90 the outer angles may move
    // together: from (0, 0) toward (10, 30) the shift is the mean, 20. At -90 they move in
    // opposite directions, and (10 - 30) / 2 gives -10 and 10.
    const Case cases[] = {
        {{0, 0, 0}, {180, 180, 180}, true, {180, 180, 180}},
        {{0, 90, 0}, {10, 90, 30}, false, {20, 90, 20}},
        {{0, -90, 0}, {10, -90, 30}, false, {-10, -90, 10}},
        {{350, 10, -370}, {0, 0, 0}, false, {-10, 10, -10}},
        {{10, 20, 30}, {190, 160, 210}, true, {190, 160, 210}},
    };
    for (const Case& c : cases) {
        double out[3];
        EXPECT_EQ(KmEulerClosest(out, c.in, c.ref, KmEulerAxis[0]), c.flipped) << Text(c.in, 3);
        EXPECT_TRUE(Near(out, {c.out[0], c.out[1], c.out[2]}, 1e-12)) << Text(c.in, 3);
    }
}

TEST(KmEuler, ClosestTripleIsTheSameRotationInEveryThreeAxisOrder)
{
    const double triples[][3] = {{0, 90, 0}, {40, 90, -25}, {40, -90, -25}, {10, 270, 100},
                                 {-100, 30, 250}, {33, 150, -10}, {0, 0, 0}};
    const double refs[][3] = {{10, 90, 30}, {-170, 95, 200}, {400, -20, -300}, {0, 0, 0}};
    // Even orders are the three-axis ones, hence the step of 2. The looser bound of 1e-9 applies
    // to matrices rebuilt from angles that may have been shifted by turns, flips or gimbal
    // freedom.
    for (int n = 0; n < KmEulerAxisCount; n += 2)
        for (const double* in : triples)
            for (const double* ref : refs) {
                // Axis-indexed in and out; the matrix takes positional angles.
                const int* axes = KmEulerAxis[n];
                double out[3], mIn[16], mOut[16];
                KmEulerClosest(out, in, ref, axes);
                KmEulerToMatrix(mIn, in[axes[0]], in[axes[1]], in[axes[2]], n);
                KmEulerToMatrix(mOut, out[axes[0]], out[axes[1]], out[axes[2]], n);
                EXPECT_LE(Diff3x3(mIn, mOut), 1e-9)
                    << "order " << n << " in " << Text(in, 3) << " ref " << Text(ref, 3) << " out " << Text(out, 3);
            }

    // The result may be written over in or over ref.
    double v[3] = {0, 90, 0};
    const double ref[3] = {10, 90, 30};
    KmEulerClosest(v, v, ref, KmEulerAxis[0]);
    EXPECT_TRUE(Near(v, {20, 90, 20}, 1e-12));
    // Writing over ref works only if the reference angles are used before the first result is
    // stored.
    const double in[3] = {0, 90, 0};
    double r[3] = {10, 90, 30};
    KmEulerClosest(r, in, r, KmEulerAxis[0]);
    EXPECT_TRUE(Near(r, {20, 90, 20}, 1e-12));

    // A row that is not a permutation of the axes is refused.
    const int bad[3] = {0, 0, 3};
    double out[3];
    EXPECT_FALSE(KmEulerClosest(out, in, ref, bad));
    EXPECT_TRUE(Near(out, {0, 90, 0}, 0.0));
    EXPECT_FALSE(KmEulerClosest(out, in, ref, nullptr));
}

TEST(KmEuler, ClosestMovesTheOuterAnglesTogetherOnlyWithinAMillionthOfAGimbalPosition)
{
    struct Case
    {
        int order;
        double middle;
        bool free;
    };
    // Three-axis orders are free at +-90 and 270, repeated-axis ones at 0 and 180, whole
    // turns away included.
    const Case cases[] = {{0, 90.0, true},          {0, 90.0000009, true},   {0, 89.9999991, true},
                          {0, 90.000002, false},    {0, 90.001, false},      {0, -90.0000005, true},
                          {0, 270.0 + 360.0, true}, {0, 90.0 - 3600.0, true}, {0, 45.0, false},
                          {1, 180.0, true},         {1, 0.0000004, true},    {1, 0.00001, false},
                          {1, 720.0, true}};
    for (const Case& c : cases) {
        const int* axes = KmEulerAxis[c.order];
        // Both outer angles start at 0 and their references are 10 and 30, too close for a whole
        // turn to help. Without freedom they stay 0. With it they become 20 and 20, or -10 and 10
        // where they move in opposite directions, so a nonzero first angle reveals which path was
        // taken.
        double in[3] = {0.0, 0.0, 0.0};
        in[axes[1]] = c.middle;
        double ref[3] = {0.0, 0.0, 0.0};
        ref[axes[0]] = 10.0;
        ref[axes[1]] = c.middle;
        ref[axes[2]] = 30.0;
        double out[3];
        KmEulerClosestInOrder(out, in, ref, c.order);
        EXPECT_EQ(out[axes[0]] != 0.0, c.free) << "order " << c.order << " middle " << c.middle;
    }
}

/// Both equivalent triples brought to their nearest turns and the nearer taken, before any
/// gimbal freedom: the closest triple by its plain definition.
bool NearerOfBothTriples(double* out, const double* in, const double* ref, const int* axes, bool repeated)
{
    const int i = axes[0], j = axes[1], k = axes[2];
    double keep[3], flip[3];
    keep[i] = KgeAngleNearest(in[i], ref[i]);
    keep[j] = KgeAngleNearest(in[j], ref[j]);
    keep[k] = KgeAngleNearest(in[k], ref[k]);
    flip[i] = KgeAngleNearest(in[i] + 180.0, ref[i]);
    // The equivalent triple negates the middle angle in a repeated-axis order and takes it from
    // 180 in a three-axis one.
    flip[j] = KgeAngleNearest(repeated ? -in[j] : 180.0 - in[j], ref[j]);
    flip[k] = KgeAngleNearest(in[k] + 180.0, ref[k]);
    const auto distance = [ref](const double* v) {
        const double d[3] = {v[0] - ref[0], v[1] - ref[1], v[2] - ref[2]};
        return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    };
    // The negated comparison selects the flipped triple on a tie and also when a distance is not a
    // number, since a comparison with NaN is false.
    const bool flipped = !(distance(flip) > distance(keep));
    std::memcpy(out, flipped ? flip : keep, sizeof keep);
    return flipped;
}

TEST(KmEuler, ClosestIsTheNearerOfBothTriplesBitForBit)
{
    // Steps from the reference around the bounds of a short turn, whole turns away, zeros of
    // both signs, values that are not numbers, and magnitudes past any exact turn.
    const double steps[] = {0.0,   -0.0,   1e-9,   -3.5,   59.999, 60.0,   -60.0,   60.001, 80.0,  -100.0,
                            179.9, -180.0, 181.0,  359.0,  -361.0, 719.5,  1e6,     -2e6,   1e300, std::nan("")};
    const double refs[] = {0.0, -0.0, 12.25, -170.0, 179.5, 540.0, -1e6 + 0.5, 3e9, -1e300};
    // A fixed starting state makes every run draw the same sequence. Unsigned overflow wraps by
    // definition, and the shift discards the low bits, which repeat soonest in this kind of
    // generator.
    unsigned state = 6;
    const auto next = [&state](unsigned range) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % range;
    };
    int compared = 0;
    for (int round = 0; round < 60000; ++round) {
        const int order = static_cast<int>(next(KmEulerAxisCount));
        const int* axes = KmEulerAxis[order];
        double ref[3], in[3];
        for (int c = 0; c < 3; ++c) {
            ref[c] = refs[next(sizeof refs / sizeof refs[0])] + static_cast<double>(next(1000)) * 0.01;
            in[c] = ref[c] + steps[next(sizeof steps / sizeof steps[0])];
        }
        double expected[3], out[3];
        const bool flipped = NearerOfBothTriples(expected, in, ref, axes, (order & 1) != 0);
        // Near a gimbal position the outer angles move on: that is not this test's matter.
        const double quarters = expected[axes[1]] / 90.0;
        // Written as a negation so that a middle angle that is not a number is skipped too. The
        // margin of 1e-4 quarter turns is 0.009 degrees, much wider than the gimbal bound of a
        // millionth of a degree.
        if (!(std::fabs(quarters - std::round(quarters)) > 1e-4))
            continue;
        ++compared;
        ASSERT_EQ(KmEulerClosestInOrder(out, in, ref, order), flipped) << "round " << round;
        // Comparing bytes tells -0.0 from 0.0 and accepts identical NaN values, neither of which
        // == would do.
        ASSERT_EQ(std::memcmp(out, expected, sizeof out), 0)
            << "round " << round << " in " << Text(in, 3) << " ref " << Text(ref, 3) << " out " << Text(out, 3)
            << " expected " << Text(expected, 3);
    }
    // Guards against the skip above quietly emptying the test: more than half of the 60000 rounds
    // have to reach the comparison.
    EXPECT_GT(compared, 30000);
}

TEST(KmEuler, AxisTurnsAreTheProductsOfTheirOneAngleMatrices)
{
    // Zeros of both signs, gimbal angles, whole and half turns, tiny and huge angles.
    const double angles[] = {0.0,   -0.0, 90.0, -90.0, 180.0, 360.0, 1e-300, -1e-300, 1e300,
                             33.3, -171.5, 450.0, 1e-8, 7e6};
    unsigned state = 108;
    const auto next = [&state](unsigned range) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % range;
    };
    for (int round = 0; round < 2000; ++round) {
        // The count runs from 0 to 6, which fits the arrays of six. A count of 0 must produce the
        // identity, the starting value of the product.
        const int count = static_cast<int>(next(7));
        int axes[6];
        double degrees[6];
        double product[16];
        KgeMatrixIdentity(product);
        for (int t = 0; t < count; ++t) {
            axes[t] = static_cast<int>(next(3));
            degrees[t] = angles[next(sizeof angles / sizeof angles[0])];
            double one[16];
            KgeMatrixIdentity(one);
            double xyz[3] = {0.0, 0.0, 0.0};
            xyz[axes[t]] = degrees[t];
            KgeEulerXYZToRMatrix(one, xyz);
            // Each new turn is multiplied on the right, so the turns act in array order, as they
            // must in KgeRMatrixFromAxisTurns.
            KgeRMatrixMult(product, product, one);
        }
        double turned[16];
        KgeRMatrixFromAxisTurns(turned, axes, degrees, count);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const double a = turned[4 * i + j];
                const double b = product[4 * i + j];
                // Equality without a tolerance means the shortcut must round exactly as the full
                // products do; only the sign of a zero may differ.
                ASSERT_TRUE(a == b) << "round " << round << " entry " << i << j << ": " << a << " " << b;
            }
    }
}

TEST(KmEuler, CompareTreatsTheFlippedTripleAsEqual)
{
    struct Case
    {
        double a[3], b[3];
        int result;
    };
    // The flipped triple counts as equal, but a whole turn does not: 360 against 0 gives 1. A
    // difference of 0.0000005 is under the tolerance of 1e-6, and 0.01 is over it.
    const Case cases[] = {
        {{0, 0, 0}, {180, 180, 180}, 0},
        {{0, 0, 0}, {360, 0, 0}, 1},
        {{10, 20, 30}, {190, 160, 210}, 0},
        {{10, 20, 30}, {10, 20, 30.0000005}, 0},
        {{10, 20, 30}, {10, 20, 30.01}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KgeRVectorCompare(c.a, c.b, 1e-6), c.result) << Text(c.a, 3) << " " << Text(c.b, 3);
}
