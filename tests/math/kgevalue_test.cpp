/*
 * Checks the value types themselves: what each constructor and assignment copies, how equality is
 * decided, and what conversions between vectors, quaternions and matrices give. The rules differ
 * from type to type, and between construction and assignment of the same type, so the tests put
 * distinctive values in the slots that may be kept, reset or copied. Conversions are mostly
 * checked as round trips. Rejected rotation orders and singular input must leave defined values
 * behind.
 */
#include "math/kgematrix.h"
#include "math/kgevector.h"

#include "math/kgekernels.h"
#include "math/kmeuler.h"
#include "mathtesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace zelsdk_2012_0;
using namespace mathtesting;

namespace {

// The fourth column and the corner differ from the identity's, so the results show which elements
// a matrix type takes from the array and which it keeps.
const double kArray[4][4] = {{3, 4, 0, 0.1}, {0, 2, 0, 0.2}, {1, 0, 5, 0.3}, {5, 6, 7, 0.9}};

} // namespace

TEST(KgeValue, TranslationFourthValueIsOneOnConstructionAndKeptByAssignment)
{
    KgeTVector a(1, 2, 3);
    // The fourth value is changed to make the two kinds of copy differ: construction ignores the 5
    // and sets 1, while assignment leaves the target's own 8.
    a[3] = 5;
    KgeTVector b(a);
    EXPECT_EQ(b[3], 1.0);
    b[3] = 8;
    b = a;
    EXPECT_EQ(b[3], 8.0);
    EXPECT_TRUE(Near(b, {1, 2, 3}, 0.0));
    b.Init();
    EXPECT_TRUE(Near(b, {0, 0, 0, 8}, 0.0));
    // Equality looks at x, y, z within 1e-6 only.
    EXPECT_TRUE(KgeTVector(1, 2, 3) == KgeTVector(1, 2, 3.0000009));
    EXPECT_TRUE(KgeTVector(1, 2, 3) != KgeTVector(1, 2, 3.00001));
    const float f[3] = {1.5f, 2.5f, 3.5f};
    EXPECT_TRUE(Near(KgeTVector(f), {1.5, 2.5, 3.5, 1}, 0.0));
    EXPECT_TRUE(Near(KgeTVector(KgeAMatrix(kArray)), {5, 6, 7, 1}, 0.0));
}

TEST(KgeValue, VectorsFromMatrices)
{
    const double diagonal[4][4] = {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, -4, 0}, {0, 0, 0, 1}};
    // The determinant is negative, so the lengths 2, 3 and 4 come back with all three signs
    // flipped, not just the third.
    EXPECT_TRUE(Near(KgeSVector(KgeAMatrix(diagonal)), {-2, -3, -4}, 0.0));
    EXPECT_TRUE(Near(KgeSVector(KgeSMatrix(2, 3, 4)), {2, 3, 4}, 0.0));

    KgeRMatrix rotation(10, 20, 30);
    EXPECT_TRUE(Near(KgeRVector(rotation), {10, 20, 30}, 1e-12));
    EXPECT_TRUE(Near(KgeRVector(KgeQuaternion(KgeRVector(10, 20, 30))), {10, 20, 30}, 1e-12));
    // The last argument selects the rotation order. The same number must be used to read the
    // angles back, or they would describe another rotation.
    KgeRMatrix ordered(KgeRVector(10, 20, 30), 6);
    EXPECT_TRUE(Near(KgeRVector(ordered, 6), {10, 20, 30}, 1e-12));
    EXPECT_TRUE(Near(KgeRVector(KgeQuaternion(KgeRVector(10, 20, 30), 6), 6), {10, 20, 30}, 1e-12));
    // An order outside the table is refused and leaves the defaults.
    EXPECT_TRUE(Near(KgeRVector(ordered, 14), {0, 0, 0}, 0.0));
    EXPECT_TRUE(Near(KgeQuaternion(KgeRVector(10, 20, 30), -2), {0, 0, 0, 1}, 0.0));
    EXPECT_LE(Diff3x3(KgeRMatrix(1, 2, 3, 99), &KmIdentity[0][0]), 0.0);

    // The quaternion of a scaled matrix is taken as stored, not normalised.
    const double doubled[4][4] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}};
    // The diagonal adds up to 6, so the fourth value is sqrt(6 + 1) / 2, about 1.32, where a unit
    // quaternion could not exceed 1.
    EXPECT_TRUE(Near(KgeQuaternion(KgeAMatrix(doubled)), {0, 0, 0, std::sqrt(7.0) / 2}, 1e-15));
}

TEST(KgeValue, EulerEqualityKnowsTheFlip)
{
    // Angles (x, y, z) and (x + 180, 180 - y, z + 180) describe the same rotation, so these two
    // compare equal. A full turn of 360 on one angle is not folded away.
    EXPECT_TRUE(KgeRVector(0, 0, 0) == KgeRVector(180, 180, 180));
    EXPECT_FALSE(KgeRVector(0, 0, 0) == KgeRVector(360, 0, 0));
    EXPECT_TRUE(KgeRVector(10, 20, 30) != KgeRVector(10, 20, 31));
}

TEST(KgeValue, ColourComparisons)
{
    // The two colour types compare differently. The three-value type tells 0 from -0 and finds NaN
    // equal to itself, as a comparison of stored bits would; the four-value type follows ordinary
    // floating-point equality.
    EXPECT_FALSE(KgeRGBVector(0, 0, 0) == KgeRGBVector(-0.0, 0, 0));
    EXPECT_TRUE(KgeRGBAVector(0, 0, 0, 0) == KgeRGBAVector(-0.0, 0, 0, 0));
    EXPECT_TRUE(KgeRGBVector(NAN, 0, 0) == KgeRGBVector(NAN, 0, 0));
    EXPECT_FALSE(KgeRGBAVector(NAN, 0, 0, 0) == KgeRGBAVector(NAN, 0, 0, 0));
    KgeRGBVector c(1, 2, 3);
    // Only the three colour values are taken over; the fourth stays 1 and the 7 is dropped.
    c = KgeRGBAVector(4, 5, 6, 7);
    EXPECT_TRUE(Near(c, {4, 5, 6, 1}, 0.0));
    EXPECT_TRUE(Near(KgeRGBAVector(), {0, 0, 0, 0}, 0.0));
}

TEST(KgeValue, EachMatrixKindCopiesOnlyItsElements)
{
    // From an array: the constructors start from the identity.
    KgeSMatrix lengths(kArray);
    EXPECT_EQ(lengths[0], 5.0) << "row 0 (3, 4, 0) has length 5";
    EXPECT_EQ(lengths[5], 2.0);
    EXPECT_EQ(lengths[10], std::sqrt(26.0));
    KgeSMatrix diagonal;
    diagonal = kArray;
    EXPECT_EQ(diagonal[0], 3.0) << "assignment takes the diagonal itself";

    KgeTMatrix t(1, 2, 3);
    t = kArray;
    EXPECT_TRUE(Near(t, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}, 0.0));

    KgeRMatrix r(kArray);
    // The 3x3 part is taken as it stands, without being made orthonormal, so this type does not
    // guarantee a pure rotation.
    EXPECT_TRUE(Near(r, {3, 4, 0, 0, 0, 2, 0, 0, 1, 0, 5, 0, 0, 0, 0, 1}, 0.0));

    KgeAMatrix a(kArray);
    EXPECT_TRUE(Near(a, {3, 4, 0, 0, 0, 2, 0, 0, 1, 0, 5, 0, 5, 6, 7, 0.9}, 0.0));
    // Affine assignment keeps the target's m03, m13, m23 and copies m33.
    KgeAMatrix target;
    target[3] = 11;
    target = kArray;
    EXPECT_TRUE(Near(target, {3, 4, 0, 11, 0, 2, 0, 0, 1, 0, 5, 0, 5, 6, 7, 0.9}, 0.0));
    KgeAMatrix copy(target);
    EXPECT_EQ(copy[3], 11.0) << "the copy constructor takes all 16";

    KgeRMatrix rotation;
    rotation = KgeRMatrix(10, 20, 30);
    rotation[12] = 4;
    KgeRMatrix other(0, 0, 90);
    // The target keeps its own last row, so the 4 placed in the source does not arrive.
    other = rotation;
    EXPECT_EQ(other[12], 0.0) << "rotation assignment takes the 3x3 part only";

    KgeMatrix general(kArray);
    EXPECT_TRUE(Near(general, {3, 4, 0, 0.1, 0, 2, 0, 0.2, 1, 0, 5, 0.3, 5, 6, 7, 0.9}, 0.0));
}

TEST(KgeValue, AffineConstructorsComposeTranslationRotationAndScaling)
{
    const KgeTVector t(1, 2, 3);
    const KgeRVector r(20, -40, 70);
    const KgeSVector s(2, 0.5, 3);
    KgeAMatrix trs(t, r, s);
    // The same rotation goes in as a quaternion, so both constructors must agree on all 16
    // elements.
    KgeAMatrix tq(t, KgeQuaternion(r), s);
    EXPECT_LE(DiffN(trs, tq, 16), 1e-12);
    EXPECT_TRUE(Near(KgeRVector(trs), {20, -40, 70}, 1e-12));
    EXPECT_TRUE(Near(KgeSVector(trs), {2, 0.5, 3}, 1e-12));
    EXPECT_TRUE(Near(trs + 12, {1, 2, 3, 1}, 0.0));

    // The scaling is applied before the rotation: row i of the rotation is multiplied by s[i],
    // which the loop checks element by element.
    KgeAMatrix ordered(t, KgeRVector(20, 70, -40), s, 2);
    KgeRMatrix rotation(20, 70, -40, 2);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(ordered[4 * i + j], rotation[4 * i + j] * s[i], 1e-15);
    EXPECT_TRUE(Near(KgeAMatrix(t, KgeRVector(1, 2, 3), s, 40) + 12, {1, 2, 3, 1}, 0.0))
        << "a refused order still places the translation";
}

TEST(KgeValue, LUMatrixOfASingularMatrixDoesNotFail)
{
    KgeLUMatrix lu(KgeMatrix{});
    // Four values after the 16 matrix elements record the row order; the identity needs no
    // exchange, so they read 0, 1, 2, 3.
    EXPECT_TRUE(Near(lu + 16, {0, 1, 2, 3}, 0.0));
    const double zeros[4][4] = {};
    KgeLUMatrix singular{KgeMatrix(zeros)};
    // With no usable pivot the first row must stay 0 and not turn into NaN through a division by
    // zero.
    EXPECT_TRUE(Near(singular, {0, 0, 0, 0}, 0.0));
}
