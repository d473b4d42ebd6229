/*
 * Checks the general 4x4 matrix, in which a point is a row vector, row 3 holds the translation and
 * column 3 may be anything. The tests run from construction and products through inversion to
 * splitting a matrix into translation, rotation, shear, scale and sign. Singular input to Inverse
 * yields the identity rather than an error, and no small-determinant threshold is applied.
 * Expected values are written out by hand or checked by multiplying the parts back together.
 */
#include "math/kzelmatrix.h"

#include "math/kgekernels.h"
#include "mathtesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace zelsdk_2012_0;
using namespace mathtesting;

namespace {

// Copies the values straight into the matrix storage, four per row, so values 12 to 14 are the
// translation. The copy length is fixed, so the list must hold at least sixteen values.
KZelMatrix FromRows(std::initializer_list<double> values)
{
    KZelMatrix m;
    std::memcpy(static_cast<double*>(m), values.begin(), 16 * sizeof(double));
    return m;
}

// Largest element of |a b - I|, scaled by the size of the elements of a and b.
double InverseResidual(const KZelMatrix& a, const KZelMatrix& b)
{
    const KZelMatrix product = a * b;
    double worst = 0.0;
    for (int i = 0; i < 16; ++i)
        worst = std::fmax(worst, std::fabs(static_cast<const double*>(product)[i] - KmIdentity[i / 4][i % 4]));
    // This is the plain absolute difference, so the limits the callers compare it with are
    // absolute too.
    return worst;
}

} // namespace

TEST(KZelMatrix, ConstructionFromTransforms)
{
    const KZelMatrix m(KZelVector4(1, 2, 3), KZelVector4(0, 0, 90), KZelVector4(2, 2, 2));
    // The point (1, 0, 0) is scaled to (2, 0, 0), turned 90 degrees about Z to (0, 2, 0) and moved
    // to (1, 4, 3). The 9 in its fourth component plays no part.
    EXPECT_TRUE(Near(m.MultNormalize(KZelVector4(1, 0, 0, 9)), {1, 4, 3, 1}, 1e-12));
    const double h = std::sqrt(0.5);
    // (0, 0, 3h, 3h) has length 3 and stands for the same 90 degree turn about Z.
    const KZelMatrix fromQuaternion(KZelVector4(1, 2, 3), KZelQuaternion(0, 0, 3 * h, 3 * h), KZelVector4(2, 2, 2));
    EXPECT_TRUE(fromQuaternion == m) << "the quaternion need not be of unit length";
    EXPECT_TRUE(m.GetColumn(3) == KZelVector4(0, 0, 0, 1) && m[3][3] == 1.0);

    KZelMatrix projective;
    // SetTRS must leave column 3 as it was, so a value placed there beforehand has to survive.
    projective.Set(0, 3, 5);
    projective.SetTRS(KZelVector4(0, 0, 0), KZelVector4(0, 0, 0), KZelVector4(1, 1, 1));
    EXPECT_EQ(projective.Get(0, 3), 5.0);
}

TEST(KZelMatrix, ProductOrderAndProjection)
{
    const KZelMatrix a(KZelVector4(1, 0, 0), KZelVector4(0, 0, 0), KZelVector4(1, 1, 1));
    const KZelMatrix b(KZelVector4(0, 1, 0), KZelVector4(0, 0, 0), KZelVector4(1, 1, 1));
    EXPECT_TRUE(Near((a * b).GetRow(3), {1, 1, 0, 1}, 0.0));

    const KZelMatrix scale(KZelVector4(0, 0, 0), KZelVector4(0, 0, 0), KZelVector4(3, 3, 3));
    const KZelVector4 p(1, 2, 3);
    // (1, 2, 3) is moved to (2, 2, 3) and then tripled to (6, 6, 9). The opposite order would give
    // (4, 6, 9).
    EXPECT_TRUE(Near((scale * a).MultNormalize(p), {6, 6, 9, 1}, 0.0)) << "a first, then the scaling";
    KZelMatrix c = scale;
    c *= a;
    EXPECT_TRUE(c == scale * a);

    KZelMatrix halving;
    // With m33 = 2 the transformed fourth component is 2, and dividing by it halves the point.
    halving.Set(3, 3, 2);
    EXPECT_TRUE(Near(halving.MultNormalize(KZelVector4(2, 4, 6)), {1, 2, 3, 1}, 0.0));
    halving.Set(3, 3, 0);
    // The divisor is now 0 and is not guarded against: 2/0 gives infinity and 0/0 gives NaN.
    const KZelVector4 atInfinity = halving.MultNormalize(KZelVector4(2, 0, 0));
    EXPECT_TRUE(std::isinf(atInfinity[0]) && std::isnan(atInfinity[1]));

    // A KZelXMatrix operand is the same layout.
    KZelXMatrix x;
    x.SetT(KZelVector4(0, 0, 5));
    EXPECT_TRUE(Near((a * x).GetRow(3), {1, 0, 5, 1}, 0.0));
}

TEST(KZelMatrix, InverseOfSingularAndNearlySingularMatrices)
{
    const KZelMatrix zero = FromRows({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(zero.Inverse() == KZelMatrix());
    const KZelMatrix zeroRow = FromRows({0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3});
    EXPECT_TRUE(zeroRow.Inverse() == KZelMatrix());
    // Row 1 is twice row 0, so the matrix is singular without having a zero row, and the
    // elimination has to discover it.
    const KZelMatrix rankTwo = FromRows({1, 2, 0, 0, 2, 4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    EXPECT_TRUE(rankTwo.Inverse() == KZelMatrix());

    // No threshold: tiny and nearly dependent matrices get their inverse.
    const KZelMatrix tiny = FromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1e-300});
    const KZelMatrix huge = tiny.Inverse();
    // The slack of 1e285 is a relative error of 1e-15 on 1e300.
    EXPECT_NEAR(huge.Get(3, 3), 1e300, 1e285);
    // Fifteen values are listed on purpose: the last element was checked above with its own
    // tolerance.
    EXPECT_TRUE(Near(huge, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}, 0.0));

    const KZelMatrix nearlyDependent = FromRows({1, 1, 0, 0, 1, 1 + 1e-9, 0, 0, 0, 0, 2, 0, 3, -1, 0, 1});
    const KZelMatrix inverse = nearlyDependent.Inverse();
    // The top left 2x2 block has determinant 1e-9, so its inverse starts with (1 + 1e-9) / 1e-9 =
    // 1e9 + 1. Rounding 1 + 1e-9 to a double shifts that tiny difference by about 8e-8 of itself,
    // which is why a slack near 1e2 is needed.
    EXPECT_NEAR(inverse.Get(0, 0), 1e9 + 1, 1e2);
    EXPECT_LT(InverseResidual(nearlyDependent, inverse), 1e-6);
}

TEST(KZelMatrix, InverseOfGeneralMatrices)
{
    // Each pivot position is reached by one of these.
    const KZelMatrix matrices[] = {
        FromRows({2, 1, 0, 3, 1, 3, 1, 0, 0, 1, 4, 1, 1, 0, 2, 5}),
        FromRows({0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0}),
        FromRows({0.1, 7, -3, 0.5, 4, -0.2, 9, 1, 0, 6, 0.3, -8, 2, 2, 2, 0.7}),
        FromRows({1, 2, 3, 4, 2, 1, 4, 3, 3, 4, 1, 2, 4, 3, 2, 10}),
    };
    for (const KZelMatrix& m : matrices) {
        // The product is checked in both orders, as a left and as a right inverse.
        EXPECT_LT(InverseResidual(m, m.Inverse()), 1e-12) << Text(m, 16);
        EXPECT_LT(InverseResidual(m.Inverse(), m), 1e-12) << Text(m, 16);
    }
}

TEST(KZelMatrix, ArithmeticAndComparison)
{
    KZelMatrix a = FromRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    const KZelMatrix t = a.Transpose();
    EXPECT_EQ(t.Get(0, 3), 13.0);
    // Element 3 is compared separately because equality of KZelVector4 looks at X, Y and Z only.
    EXPECT_TRUE(t.GetRow(1) == a.GetColumn(1) && t.GetRow(1)[3] == 14.0);
    EXPECT_TRUE(a + a - a == a);
    EXPECT_TRUE(-a + a == FromRows({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    a.SetRow(2, KZelVector4(0, 0, 0, 0));
    a.SetColumn(0, KZelVector4(9, 9, 9, 9));
    EXPECT_TRUE(Near(a.GetRow(2), {9, 0, 0, 0}, 0.0));

    KZelXMatrix x;
    KZelMatrix m(x);
    // Element (3, 3) lies in column 3, which a comparison between two KZelXMatrix values ignores.
    // A difference of 1e-7 is within the tolerance and 1e-5 is beyond it.
    m.Set(3, 3, 1 + 1e-7);
    EXPECT_TRUE(m == x);
    EXPECT_TRUE(x == m);
    m.Set(3, 3, 1 + 1e-5);
    EXPECT_TRUE(m != x);
    EXPECT_TRUE(x != m) << "column 3 counts for the general matrix on either side";
    EXPECT_EQ(KgeMatrixCompare(KZelMatrix(), KZelMatrix(), 0.0), 0);
    KZelMatrix negativeZero;
    // -0.0 equals 0.0 as a number but differs in its sign bit, which separates the byte comparison
    // from the tolerant one.
    negativeZero.Set(0, 1, -0.0);
    EXPECT_NE(KgeMatrixCompare(KZelMatrix(), negativeZero, 0.0), 0) << "tolerance 0 compares bytes";
    EXPECT_EQ(KgeMatrixCompare(KZelMatrix(), negativeZero, 1e-6), 0);
}

TEST(KZelMatrix, GetElements)
{
    struct Case {
        const char* name;
        KZelMatrix m;
        double sign;
    };
    const KZelMatrix mirror = FromRows({-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    KZelMatrix turned(KZelVector4(4, 5, 6), KZelVector4(10, 20, 30), KZelVector4(2, 3, 4));
    const Case cases[] = {{"mirror", mirror, -1.0}, {"turned", turned, 1.0}, {"mirrored turn", turned * mirror, -1.0}};
    for (const Case& c : cases) {
        // The sevens are markers: the fourth components of shear and scale must come back
        // untouched.
        KZelVector4 t, shear(7, 7, 7, 7), scale(7, 7, 7, 7);
        KZelQuaternion q;
        double sign = 0;
        c.m.GetElements(t, q, shear, scale, sign);
        EXPECT_EQ(sign, c.sign) << c.name;
        EXPECT_TRUE(Near(shear, {0, 0, 0, 7}, 1e-12)) << c.name;
        EXPECT_EQ(scale[3], 7.0) << c.name;
        // Rebuilding from the parts gives the matrix back.
        const KZelMatrix rebuilt(t, q, scale * c.sign);
        EXPECT_LT(DiffN(rebuilt, c.m, 16), 1e-12) << c.name;
    }
    KZelVector4 t, shear, scale;
    KZelQuaternion q;
    double sign = 0;
    mirror.GetElements(t, q, shear, scale, sign);
    EXPECT_TRUE(Near(scale, {1, 1, 1}, 0.0));
    EXPECT_TRUE(Near(t, {0, 0, 0, 1}, 0.0));

    // A shear of row 1 along row 0.
    const KZelMatrix sheared = FromRows({2, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    sheared.GetElements(t, q, shear, scale, sign);
    // Row 1 is (1, 1, 0) and row 0 points along X with length 2. The shear is 1, the component
    // along the unit axis, and not 0.5, which would count in lengths of row 0.
    EXPECT_TRUE(Near(shear, {1, 0, 0}, 1e-15));
    EXPECT_TRUE(Near(scale, {2, 1, 1}, 1e-15));

    // A marker value, so that a write to sign would show.
    sign = 42;
    const KZelMatrix flat = FromRows({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 1});
    flat.GetElements(t, q, shear, scale, sign);
    EXPECT_EQ(sign, 42.0) << "a singular 3x3 part leaves the sign alone";
}
