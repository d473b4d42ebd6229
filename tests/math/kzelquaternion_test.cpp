/*
 * Checks quaternions, stored as x, y, z, w, and dual quaternions, which pair a rotation with a
 * second quaternion carrying the translation. For both, Product composes transforms with the
 * argument acting first, while the multiplication operator works component by component. Several
 * operations accept or return quaternions that are not of unit length, and the tests fix what
 * happens to zero and unnormalised input. Spherical composition takes degrees while decomposition
 * returns radians, so round trips must convert.
 */
#include "math/kzelquaternion.h"

#include "math/kzeldualquaternion.h"
#include "mathtesting.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zelsdk_2012_0;
using namespace mathtesting;

namespace {

// Sine and cosine of 45 degrees, the half angle of a quarter turn: (0, 0, kH, kH) is 90 degrees
// about Z.
const double kH = std::sqrt(0.5);
constexpr double kDegToRad = 0.017453292519943295;

} // namespace

TEST(KZelQuaternion, InverseAndNormalize)
{
    struct Case {
        KZelQuaternion q;
        KZelQuaternion inverse;
    };
    // The inverse is the conjugate divided by the squared length. For (1, 2, 3, 4) that is 1 + 4 +
    // 9 + 16 = 30, and for (0, 0, 0, 2) it is 2/4 = 0.5. The zero quaternion stays zero instead of
    // turning into NaN.
    const Case cases[] = {
        {KZelQuaternion(), KZelQuaternion(0, 0, 0, 0)},
        {KZelQuaternion(0, 0, 0, 2), KZelQuaternion(0, 0, 0, 0.5)},
        {KZelQuaternion(0.6, 0, 0, 0.8), KZelQuaternion(-0.6, 0, 0, 0.8)},
        {KZelQuaternion(1, 2, 3, 4), KZelQuaternion(-1 / 30.0, -2 / 30.0, -3 / 30.0, 4 / 30.0)},
    };
    for (const Case& c : cases) {
        KZelQuaternion q = c.q;
        q.Inverse();
        EXPECT_TRUE(Near(q, {c.inverse[0], c.inverse[1], c.inverse[2], c.inverse[3]}, 1e-15)) << Text(c.q, 4);
    }
    KZelQuaternion zero;
    // Unlike Inverse, Normalize has no guard for zero length, so each component becomes 0/0.
    zero.Normalize();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(std::isnan(zero[i]));
}

TEST(KZelQuaternion, ComponentWiseProductAgainstRotationProduct)
{
    EXPECT_TRUE(Near(KZelQuaternion(1, 2, 3, 4) * KZelQuaternion(2, 2, 2, 2), {2, 4, 6, 8}, 0.0));
    const KZelQuaternion x90(kH, 0, 0, kH);
    // Two quarter turns about X make a half turn, whose quaternion is (1, 0, 0, 0).
    EXPECT_TRUE(Near(x90.Product(x90), {1, 0, 0, 0}, 1e-15));
    // As rotations the argument acts first: Z after X differs from X after Z.
    const KZelQuaternion z90(0, 0, kH, kH);
    KZelVector4 angles;
    angles.SetXYZ(z90.Product(x90));
    EXPECT_TRUE(Near(angles, {90, 0, 90}, 1e-9));
    EXPECT_EQ(KZelQuaternion(1, 2, 3, 4).DotProduct(KZelQuaternion(1, 1, 1, 1)), 10.0);
    EXPECT_TRUE(KZelQuaternion(0, 0, 0, 1) == KZelQuaternion(0, 0, 5e-7, 1));
    // Both stand for the same rotation, so code that compares rotations with these operators has
    // to try both signs.
    EXPECT_TRUE(KZelQuaternion(0, 0, 0, 1) != KZelQuaternion(0, 0, 0, -1)) << "q and -q are unequal";
}

TEST(KZelQuaternion, RotationBetweenPositions)
{
    KZelQuaternion q;
    q.GetKZelQuaternionFromPositionToPosition(KZelVector4(1, 0, 0), KZelVector4(0, 2, 0));
    // The vector part is the cross product, (0, 0, 2), and w is the product of the lengths plus
    // the dot product, 2 + 0 = 2. The result is not normalised.
    EXPECT_TRUE(Near(q, {0, 0, 2, 2}, 0.0));
    q.GetKZelQuaternionFromPositionToPosition(KZelVector4(1, 0, 0), KZelVector4(-1, 0, 0));
    // Opposite directions have a zero cross product and w = 1 - 1 = 0. No axis is chosen, so
    // callers get the zero quaternion.
    EXPECT_TRUE(Near(q, {0, 0, 0, 0}, 0.0));
}

TEST(KZelQuaternion, SphericComposeAndDecompose)
{
    KZelQuaternion q;
    q.ComposeSphericalXYZ(KZelVector4(10, 20, 30));
    // The reference values have four decimals, hence the wide tolerance; the unit length is
    // checked far more tightly below.
    EXPECT_TRUE(Near(q, {0.0828, 0.1953, 0.2425, 0.9467}, 1e-4));
    EXPECT_NEAR(q.Length(), 1.0, 1e-15);
    EXPECT_TRUE(Near(q.DecomposeSphericalXYZ(), {10 * kDegToRad, 20 * kDegToRad, 30 * kDegToRad, 0}, 1e-12))
        << "radians out, degrees in";

    // Round trips over a spread of angles, small swings (the cancellation-prone range) included.
    const double angles[][3] = {{0, 0, 0}, {-35, 0.5, 0.5}, {170, -60, 25}, {5, 89, -1}, {0, 1e-4, 2e-4}};
    for (const auto& a : angles) {
        q.ComposeSphericalXYZ(KZelVector4(a[0], a[1], a[2]));
        EXPECT_TRUE(Near(q.DecomposeSphericalXYZ(), {a[0] * kDegToRad, a[1] * kDegToRad, a[2] * kDegToRad}, 1e-12))
            << Text(a, 3);
    }
}

TEST(KZelQuaternion, SphericDecomposeOfHalfTurns)
{
    KZelQuaternion q;
    q.ComposeSphericalXYZ(KZelVector4(180, 0, 0));
    EXPECT_TRUE(Near(q, {1, 0, 0, 0}, 1e-15));
    EXPECT_TRUE(Near(q.DecomposeSphericalXYZ(), {M_PI, 0, 0, 0}, 1e-12));

    // A swing that turns X fully around has no direction of its own: the answer is still the
    // rotation, as a half turn about Y after the twist, never NaN.
    for (double twist : {0.0, 40.0, -100.0}) {
        q.ComposeSphericalXYZ(KZelVector4(twist, 180, 0));
        const KZelVector4 v = q.DecomposeSphericalXYZ();
        EXPECT_TRUE(Near(v, {twist * kDegToRad, M_PI, 0, 0}, 1e-12)) << twist;
        KZelQuaternion back;
        back.ComposeSphericalXYZ(KZelVector4(v[0] / kDegToRad, v[1] / kDegToRad, v[2] / kDegToRad));
        // The sign of a quaternion does not change its rotation but does matter to the equality
        // operator, so either sign is accepted.
        EXPECT_TRUE(back == q || back == -q);
    }
}

TEST(KZelDualQuaternion, TranslationAndDeform)
{
    const KZelDualQuaternion shift(KZelQuaternion(0, 0, 0, 1), KZelVector4(1, 2, 3));
    // The second quaternion is half the translation times the rotation, which for the identity
    // rotation is simply (1, 2, 3) / 2.
    EXPECT_TRUE(Near(shift.GetSecondQuaternion(), {0.5, 1, 1.5, 0}, 0.0));
    EXPECT_TRUE(Near(shift.GetTranslation(), {1, 2, 3, 1}, 0.0));
    EXPECT_TRUE(Near(shift.Deform(KZelVector4(0, 0, 0)), {1, 2, 3, 1}, 0.0));

    const KZelDualQuaternion turnThenShift(KZelQuaternion(0, 0, kH, kH), KZelVector4(10, 0, 0));
    // (1, 0, 0) turns to (0, 1, 0) and then moves by 10 along X. Translating first would give (0,
    // 11, 0). The input's fourth component, 55, is replaced by 1.
    EXPECT_TRUE(Near(turnThenShift.Deform(KZelVector4(1, 0, 0, 55)), {10, 1, 0, 1}, 1e-12))
        << "rotation first, then translation";
    EXPECT_TRUE(Near(turnThenShift.GetTranslation(), {10, 0, 0, 1}, 1e-12));
    EXPECT_TRUE(Near(turnThenShift.GetRotation(), {0, 0, kH, kH}, 0.0));

    // The constructor keeps a rotation of length 2 as it is, so Deform multiplies the point by 2 *
    // 2 = 4.
    const KZelDualQuaternion doubled(KZelQuaternion(0, 0, 0, 2), KZelVector4(0, 0, 0));
    EXPECT_TRUE(Near(doubled.Deform(KZelVector4(1, 2, 3)), {4, 8, 12, 1}, 0.0)) << "scaled by |r|^2";
}

TEST(KZelDualQuaternion, ZeroValueIsLeftAlone)
{
    KZelDualQuaternion zero;
    // Here zero is guarded against, in contrast to KZelQuaternion::Normalize, which yields NaN.
    // Deform through the zero value collapses a point to the origin.
    zero.Normalize();
    zero.Inverse();
    EXPECT_TRUE(zero == KZelDualQuaternion(0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(std::isnan(zero.GetFirstQuaternion()[0]));
    EXPECT_TRUE(Near(zero.Deform(KZelVector4(4, 5, 6)), {0, 0, 0, 1}, 0.0));
}

TEST(KZelDualQuaternion, NormalizeInverseAndProduct)
{
    KZelDualQuaternion q(0, 0, 0, 2, 1, 0, 0, 0);
    q.Normalize();
    // Both halves are divided by the length of the first one, 2, so the second goes from 1 to 0.5.
    EXPECT_TRUE(q == KZelDualQuaternion(0, 0, 0, 1, 0.5, 0, 0, 0));

    KZelQuaternion r;
    r.ComposeSphericalXYZ(KZelVector4(30, -20, 75));
    const KZelDualQuaternion x(r, KZelVector4(3, -4, 5));
    KZelDualQuaternion y(x);
    y.Inverse();
    const KZelDualQuaternion identity = x.Product(y);
    EXPECT_TRUE(Near(identity.GetFirstQuaternion(), {0, 0, 0, 1}, 1e-12));
    EXPECT_TRUE(Near(identity.GetSecondQuaternion(), {0, 0, 0, 0}, 1e-12));

    // Product composes: the argument's transform first.
    const KZelDualQuaternion shift(KZelQuaternion(0, 0, 0, 1), KZelVector4(1, 0, 0));
    const KZelVector4 p(0.5, -2, 7);
    // The two transforms are applied one after the other as the reference for the composed one.
    const KZelVector4 expected = x.Deform(shift.Deform(p));
    EXPECT_TRUE(Near(x.Product(shift).Deform(p), {expected[0], expected[1], expected[2], 1}, 1e-12));

    // The component-wise product is something else entirely.
    const KZelDualQuaternion a(1, 2, 3, 4, 5, 6, 7, 8), b(2, 2, 2, 2, 3, 3, 3, 3);
    // Each component is multiplied by its counterpart, the second half included: 5 * 3 = 15 up to
    // 8 * 3 = 24.
    EXPECT_TRUE(a * b == KZelDualQuaternion(2, 4, 6, 8, 15, 18, 21, 24));
}

TEST(KZelDualQuaternion, Conjugates)
{
    KZelDualQuaternion q(1, 2, 3, 4, 5, 6, 7, 8);
    KZelDualQuaternion c = q;
    c.Conjugate();
    EXPECT_TRUE(c == KZelDualQuaternion(-1, -2, -3, 4, -5, -6, -7, 8));
    c = q;
    c.Dual();
    EXPECT_TRUE(c == KZelDualQuaternion(1, 2, 3, 4, -5, -6, -7, -8));
    c = q;
    c.DualConjugate();
    // DualConjugate combines the two changes above: the second vector part is negated twice and
    // keeps its sign, while the second w is negated once.
    EXPECT_TRUE(c == KZelDualQuaternion(-1, -2, -3, 4, 5, 6, 7, -8));
}
