/*
 * Checks the vector types and the array searches built on their equality. KZelVector4 compares X,
 * Y and Z within a tolerance and mostly treats w as a passenger, KZelVector2 compares exactly, and
 * KgVector compares all four elements. Array lookups inherit whichever rule the element type has.
 * The other tests fix how each type treats zero length, NaN and the fourth component, where the
 * types differ from one another.
 */
#include "math/kzelvector4.h"

#include "core/karraytemplate.h"
#include "math/kgvector.h"
#include "math/kzelquaternion.h"
#include "mathtesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zelsdk_2012_0;
using namespace mathtesting;

TEST(KZelVector4, EqualityIsAToleranceOnXYZOnly)
{
    struct Case {
        KZelVector4 other;
        bool equal;
    };
    const KZelVector4 base(1, 2, 3, 4);
    // The tolerance lies between 5e-7, which passes, and 2e-6, which fails on each axis in turn. A
    // NaN difference is not greater than the tolerance, so the last row counts as equal; w is 99
    // in the first row and is ignored.
    const Case cases[] = {
        {KZelVector4(1, 2, 3 + 5e-7, 99), true},
        {KZelVector4(1 + 2e-6, 2, 3, 4), false},
        {KZelVector4(1, 2 - 2e-6, 3, 4), false},
        {KZelVector4(1, 2, 3 + 2e-6, 4), false},
        {KZelVector4(NAN, 2, 3, 4), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base == c.other, c.equal) << Text(c.other, 4);
        EXPECT_EQ(base != c.other, !c.equal) << Text(c.other, 4);
    }
}

TEST(KZelVector4, ConstructionAndArithmetic)
{
    EXPECT_TRUE(Near(KZelVector4(), {0, 0, 0, 0}, 0.0));
    // A three-component source sets w to 1, whereas the default constructor leaves it at 0.
    EXPECT_TRUE(Near(KZelVector4(zelVectorTemplate3<double>(5, 6, 7)), {5, 6, 7, 1}, 0.0));
    KZelVector4 v(9, 9, 9, 9);
    v = zelVectorTemplate3<double>(1, 2, 3);
    EXPECT_TRUE(Near(v, {1, 2, 3, 1}, 0.0));

    const KZelVector4 a(1, 2, 3, 4), b(2, 4, 8, 16);
    EXPECT_TRUE(Near(a + b, {3, 6, 11, 20}, 0.0));
    EXPECT_TRUE(Near(b / a, {2, 2, 8.0 / 3.0, 4}, 0.0)) << "component-wise quotient over all four";
    EXPECT_TRUE(Near(a * 2.0, {2, 4, 6, 8}, 0.0));
    EXPECT_TRUE(Near(-a, {-1, -2, -3, -4}, 0.0));
    // Including w would add 4 * 16 = 64 to the sum.
    EXPECT_EQ(a.DotProduct(b), 2 + 8 + 24) << "w takes no part";
    EXPECT_EQ(KZelVector4(3, 4, 0, 100).Length(), 5.0);
    EXPECT_EQ(a.Distance(KZelVector4(1, 2, 7, -50)), 4.0);
    // The result's w is set to 1, whatever the operands hold there.
    EXPECT_TRUE(Near(KZelVector4(1, 0, 0, 5).CrossProduct(KZelVector4(0, 1, 0, 9)), {0, 0, 1, 1}, 0.0));
}

TEST(KZelVector4, NormalizeAndFixWeirdValue)
{
    KZelVector4 zero(0, 0, 0, 7);
    // Zero length is guarded against: the vector comes back unchanged instead of as NaN.
    EXPECT_TRUE(Near(zero.Normalize(), {0, 0, 0, 7}, 0.0));
    KZelVector4 v(3, 0, 4, 7);
    EXPECT_TRUE(Near(v.Normalize(), {0.6, 0, 0.8, 7}, 1e-15));

    const double inf = std::numeric_limits<double>::infinity();
    const double denormal = std::numeric_limits<double>::denorm_min();
    KZelVector4 weird(NAN, -inf, denormal, NAN);
    weird.FixWeirdValue();
    // NaN and infinity become 0, while the smallest denormal is a legitimate value and is kept.
    // Only three values are listed because w is still NaN.
    EXPECT_TRUE(Near(weird, {0, 0, denormal}, 0.0));
    EXPECT_TRUE(std::isnan(weird[3])) << "w is left alone";
}

TEST(KZelVector4, SetXYZReadsTheRotationOfAnyQuaternion)
{
    KZelVector4 angles(0, 0, 0, 5);
    const double h = std::sqrt(0.5);
    // Length 3 instead of 1. Only the rotation is read, and the 5 in the fourth component of
    // angles stays.
    angles.SetXYZ(KZelQuaternion(0, 0, 3 * h, 3 * h));
    EXPECT_TRUE(Near(angles, {0, 0, 90, 5}, 1e-12)) << "a scaled quaternion is accepted";
    angles.SetXYZ(KZelQuaternion());
    EXPECT_TRUE(Near(angles, {0, 0, 0, 5}, 0.0)) << "the zero quaternion is the identity";
}

TEST(KZelVector4, AxisAlignmentInEulerAngle)
{
    struct Case {
        KZelVector4 q;
        double x, y, z;
    };
    const Case cases[] = {
        {KZelVector4(2, 0.0001, 0), 0, 0, 0},
        {KZelVector4(-1, 0, 0), 180, 0, 0},
        {KZelVector4(0, 1, 0), 0, 0, 90},
        {KZelVector4(0, 0, -3), 0, 90, 0},
    };
    const KZelVector4 o(0, 0, 0), p(1, 0, 0);
    for (const Case& c : cases) {
        KZelVector4 angles(7, 7, 7, 42);
        EXPECT_TRUE(KZelVector4::AxisAlignmentInEulerAngle(o, p, c.q, angles));
        EXPECT_TRUE(Near(angles, {c.x, c.y, c.z, 42}, 1e-9)) << Text(c.q, 3);
    }
    // From a moved origin the directions, not the points, count.
    KZelVector4 angles;
    // Relative to the origin the two points are (1, 0, 0) and (0, 1, 0), the same situation as the
    // third row above.
    KZelVector4::AxisAlignmentInEulerAngle(KZelVector4(5, 5, 5), KZelVector4(6, 5, 5), KZelVector4(5, 6, 5), angles);
    EXPECT_TRUE(Near(angles, {0, 0, 90}, 1e-9));
}

TEST(KZelVector2, ExactComparisonAndUncheckedNormalize)
{
    KZelVector2 v(0, 0);
    // There is no guard for zero length in this type, so both components become 0/0; FixWeirdValue
    // turns them back into 0 below.
    v.Normalize();
    EXPECT_TRUE(std::isnan(v[0]) && std::isnan(v[1]));
    EXPECT_NE(v, v) << "NaN makes the values unequal";
    v.FixWeirdValue();
    EXPECT_EQ(v, KZelVector2(0, 0));
    // A difference of 5e-7 would be within the tolerance of KZelVector4.
    EXPECT_NE(KZelVector2(1, 1), KZelVector2(1, 1.0000005));
    // The comparison is exact, and it holds because 3/5 and 4/5 round to the same doubles as the
    // literals. Multiplying 3 by 0.2 instead would give a slightly different number.
    EXPECT_EQ(KZelVector2(3, 4).Normalize(), KZelVector2(0.6, 0.8));
    EXPECT_EQ(KZelVector2(1, 2) * KZelVector2(3, 4), KZelVector2(3, 8));
    EXPECT_EQ(KZelVector2(1, 2).DotProduct(KZelVector2(3, 4)), 11.0);
}

TEST(KZelVectorArrays, SearchesUseEachElementTest)
{
    KArrayTemplate<KZelVector4> fours;
    fours.Add(KZelVector4(1, 1, 1.0000005, 3));
    fours.Add(KZelVector4(2, 2, 2, 2));
    // The stored element differs by 5e-7 in Z and has another w, yet it is a match. AddUnique
    // below likewise returns index 1 of the existing element and adds nothing.
    EXPECT_EQ(fours.Find(KZelVector4(1, 1, 1, 0)), 0);
    EXPECT_EQ(fours.AddUnique(KZelVector4(2, 2, 2.0000001, 0)), 1);
    EXPECT_EQ(fours.GetCount(), 2);

    KArrayTemplate<KZelVector4> other;
    other.Add(KZelVector4(3, 3, 3));
    other.Add(KZelVector4(3, 3, 3.0000001));
    fours.AddArrayNoDuplicate(other);
    EXPECT_EQ(fours.GetCount(), 3) << "repeats inside the other array are added once";
    // The zero tolerance shows that the first of the two near-duplicates was the one kept.
    EXPECT_TRUE(Near(fours[2], {3, 3, 3, 1}, 0.0));

    KArrayTemplate<KZelVector2> twos;
    twos.Add(KZelVector2(1, 1.0000005));
    // The exact equality of KZelVector2 carries over to the search, so the near match is not
    // found.
    EXPECT_EQ(twos.Find(KZelVector2(1, 1)), -1);
    EXPECT_EQ(twos.Find(KZelVector2(1, 1.0000005)), 0);
}

TEST(KgVector, CopiesAndCrossProducts)
{
    const KgVector a(1, 2, 3, 0);
    const KgVector copied(a);
    EXPECT_TRUE(Near(copied.Vector4(), {1, 2, 3, 1}, 0.0)) << "the copy constructor sets w to 1";
    KgVector assigned(0, 0, 0, 5);
    assigned = a;
    EXPECT_TRUE(Near(assigned.Vector4(), {1, 2, 3, 0}, 0.0)) << "the copy assignment copies w";
    const double three[3] = {7, 8, 9};
    assigned = three;
    EXPECT_TRUE(Near(assigned.Vector4(), {7, 8, 9, 0}, 0.0)) << "assignment from an array keeps w";

    const KgVector b(4, 5, 6, 1);
    KgVector inPlace(a);
    // The copy constructor has just set w to 1, so it is cleared to show that the in-place cross
    // product leaves w alone. The binary operator below gives 1 instead.
    inPlace[3] = 0;
    inPlace *= b;
    EXPECT_TRUE(Near(inPlace.Vector4(), {-3, 6, -3, 0}, 0.0));
    EXPECT_TRUE(Near((a * b).Vector4(), {-3, 6, -3, 1}, 0.0));
    // The caret is the dot product: 4 + 10 + 18 = 32.
    EXPECT_EQ(a ^ b, 32.0);
    EXPECT_TRUE(Near((a + b).Vector4(), {5, 7, 9, 1}, 0.0));
    EXPECT_EQ(KgVector(1, 2, 3, 4) == KgVector(1, 2, 3, 4), 1);
    EXPECT_EQ(KgVector(1, 2, 3, 4) == KgVector(1, 2, 3, 5), 0) << "all four elements compare";
}

TEST(KgVector, Normalisation)
{
    KgVector zero(0, 0, 0, 0);
    EXPECT_TRUE(Near(zero.Normalize().Vector4(), {0, 0, 0, 0}, 0.0)) << "a zero vector is left as it is";
    // The returned copy has w = 1 even for a zero vector, while the in-place Normalize keeps the
    // original w.
    EXPECT_TRUE(Near(zero.GetNormalizedVector().Vector4(), {0, 0, 0, 1}, 0.0));
    KgVector v(0, 3, 4, 9);
    EXPECT_TRUE(Near(v.GetNormalizedVector().Vector4(), {0, 0.6, 0.8, 1}, 1e-15));
    EXPECT_TRUE(Near(v.Vector4(), {0, 3, 4, 9}, 0.0)) << "GetNormalizedVector leaves the vector";
    EXPECT_TRUE(Near(v.Normalize().Vector4(), {0, 0.6, 0.8, 9}, 1e-15));
}
