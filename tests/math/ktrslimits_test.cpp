/*
 * Tests joint limits that clamp translation, scaling and rotation, each in its own limit space.
 * The Clamp methods work on values already in that space, while the Constraint methods convert
 * into it, clamp and convert back. For rotations, GetR and SetR are the two conversions, with pre-
 * and post-rotations and the rotation type taking part. Limits are plain fields, so a test that
 * sets mPostR must also fill mPostRInverse before relying on the round trip.
 */
#include "math/ktrslimits.h"

#include "math/kgekernels.h"
#include "math/kmeuler.h"
#include "mathtesting.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zelsdk_2012_0;
using namespace mathtesting;

TEST(KTRSLimits, DefaultLimitsHoldEverythingAtRest)
{
    // By default minimum and maximum coincide, at 0 for translation and rotation and at 1 for
    // scaling, so any input collapses to the rest value.
    const KTRSLimits limits;
    KgeTVector t;
    KgeSVector s;
    KgeRVector r;
    limits.ClampT(t, KgeTVector(5, -3, 9));
    limits.ClampS(s, KgeSVector(2, 3, 4));
    limits.ClampR(r, KgeRVector(10, 20, 30));
    EXPECT_TRUE(Near(t, {0, 0, 0}, 0.0));
    EXPECT_TRUE(Near(s, {1, 1, 1}, 0.0));
    EXPECT_TRUE(Near(r, {0, 0, 0}, 0.0));
}

TEST(KTRSLimits, TranslationAndScalingThroughOffsetAndFactor)
{
    KTRSLimits limits;
    limits.mTOffset = KgeTVector(1, 1, 1);
    limits.mTMin = KgeTVector(0, 0, 0);
    limits.mTMax = KgeTVector(2, 2, 2);
    KgeTVector t;
    // The offset is subtracted before the clamp and added back after it: 5 becomes 4, is cut to 2
    // and returns as 3. ClampT below ignores the offset and gives 2 for the same input.
    limits.ConstraintT(t, KgeTVector(5, 0.5, -1));
    EXPECT_TRUE(Near(t, {3, 1, 1}, 0.0));
    limits.ClampT(t, KgeTVector(5, 0.5, -1));
    EXPECT_TRUE(Near(t, {2, 0.5, 0}, 0.0));
    limits.ClampT(t, KgeTVector(NAN, 1, 1));
    EXPECT_EQ(t[0], 0.0) << "NaN becomes the minimum";
    limits.mTMin = KgeTVector(3, 3, 3);
    limits.ClampT(t, KgeTVector(1, 5, 2.5));
    EXPECT_TRUE(Near(t, {2, 2, 2}, 0.0)) << "crossed limits: the maximum wins";

    limits.mSFactor = KgeSVector(2, 4, 0.5);
    limits.mSMin = KgeSVector(0.5, 0.5, 0.5);
    limits.mSMax = KgeSVector(1, 1, 1);
    KgeSVector s;
    // Scaling is divided by its factor, clamped and multiplied back: 1 / 4 = 0.25 rises to 0.5 and
    // returns as 2. GetS only divides, so 4 / 0.5 gives 8 despite the maximum of 1.
    limits.ConstraintS(s, KgeSVector(4, 1, 0.1));
    EXPECT_TRUE(Near(s, {2, 2, 0.25}, 0.0));
    limits.GetS(s, KgeSVector(4, 4, 4));
    EXPECT_TRUE(Near(s, {2, 1, 8}, 0.0));
}

TEST(KTRSLimits, EllipticClampOfTheSwing)
{
    KTRSLimits limits;
    limits.mRMin = KgeRVector(-10, -30, -60);
    limits.mRMax = KgeRVector(10, 30, 60);
    KgeRVector r;
    limits.ClampR(r, KgeRVector(0, 30, 60));
    EXPECT_TRUE(Near(r, {0, 30, 60}, 0.0)) << "rectangular";
    limits.mRotationClampType = KTRSLimits::eElliptic;
    limits.ClampR(r, KgeRVector(0, 30, 60));
    // With y and z both at their limits, each shrinks by the square root of 0.68, about 0.8246,
    // which keeps their ratio. A plain ellipse would shrink them by 0.7071.
    EXPECT_TRUE(Near(r, {0, 24.7386, 49.4773}, 1e-4));
    // Each quadrant reads its own limits; x is only clamped.
    limits.mRMin = KgeRVector(-10, -10, -20);
    limits.ClampR(r, KgeRVector(50, -10, -20));
    EXPECT_TRUE(Near(r, {10, -10 * std::sqrt(0.68), -20 * std::sqrt(0.68)}, 1e-12));
    limits.ClampR(r, KgeRVector(0, 3, 4));
    EXPECT_TRUE(Near(r, {0, 3, 4}, 0.0)) << "inside the curve";
    // A zero swing has no direction to scale along and must still come back as zeros.
    limits.ClampR(r, KgeRVector(0, 0, 0));
    EXPECT_TRUE(Near(r, {0, 0, 0}, 0.0));
}

TEST(KTRSLimits, RotationInLimitSpace)
{
    for (int type : {KTRSLimits::eSpheric, KTRSLimits::eEulerXYZ}) {
        KTRSLimits limits;
        limits.mRotationType = type;
        KgeRVector v(1, 2, 3);
        limits.GetR(v, KgeRMatrix());
        EXPECT_TRUE(Near(v, {0, 0, 0}, 1e-15)) << type;
    }

    // With pre- and post-rotations (the inverse post-rotation its transpose), SetR and GetR undo
    // each other over a grid that reaches the swing turning X fully around.
    const double grid[] = {-180, -120, -45, 0, 30, 90, 180};
    for (int type : {KTRSLimits::eSpheric, KTRSLimits::eEulerXYZ}) {
        KTRSLimits limits;
        limits.mRotationType = type;
        limits.mPreR = KgeRMatrix(15, -40, 100);
        limits.mPostR = KgeRMatrix(-70, 25, 5);
        // The inverse is a separate field that assigning mPostR does not update; for a rotation
        // the transpose is the inverse.
        KgeRMatrixTranspose(limits.mPostRInverse, limits.mPostR);
        for (double x : grid)
            for (double y : grid)
                for (double z : grid) {
                    KgeRMatrix m, back;
                    KgeRVector v;
                    limits.SetR(m, KgeRVector(x, y, z));
                    limits.GetR(v, m);
                    limits.SetR(back, v);
                    // The angles may return as a different triple for the same rotation, so the
                    // matrices are compared.
                    ASSERT_LE(Diff3x3(back, m), 1e-12)
                        << "type " << type << " angles (" << x << ", " << y << ", " << z << ") gave " << Text(v, 3);
                }
    }

    KTRSLimits spheric;
    spheric.mRotationType = KTRSLimits::eSpheric;
    KgeRMatrix m;
    KgeRVector v;
    spheric.SetR(m, KgeRVector(10, 20, 30));
    spheric.GetR(v, m);
    EXPECT_TRUE(Near(v, {10, 20, 30}, 1e-12));
    // X turned fully around: a half turn about Y as the swing, and the twist that remains.
    spheric.GetR(v, KgeRMatrix(0, 0, 180));
    EXPECT_TRUE(Near(v, {-180, 180, 0}, 1e-12));
}

TEST(KTRSLimits, UnknownRotationTypeKeepsTheRotation)
{
    KTRSLimits limits;
    limits.mRotationType = 5;
    limits.mPreR = KgeRMatrix(0, 0, 90);
    KgeRVector v(1, 2, 3);
    limits.GetR(v, KgeRMatrix(10, 20, 30));
    EXPECT_TRUE(Near(v, {1, 2, 3}, 0.0));
    // With an unknown type SetR ignores the angles and takes the rotation already in m, so m must
    // hold one beforehand. The pre-rotation is still applied on the right.
    KgeRMatrix m(40, 0, 0), expected;
    Product3x3(expected, KgeRMatrix(40, 0, 0), limits.mPreR);
    limits.SetR(m, KgeRVector(9, 9, 9));
    EXPECT_LE(Diff3x3(m, expected), 1e-15);
}

TEST(KTRSLimits, ConstraintOfARotationAndRebuiltMatrix)
{
    KTRSLimits limits;
    limits.mRMin = KgeRVector(-90, -20, -90);
    limits.mRMax = KgeRVector(90, 20, 90);
    KgeRMatrix out;
    // The matrix is split into (10, 50, 30), only y exceeds its limit and drops to 20, and the
    // result is rebuilt from those angles.
    limits.ConstraintR(out, KgeRMatrix(10, 50, 30));
    EXPECT_LE(Diff3x3(out, KgeRMatrix(10, 20, 30)), 1e-12);

    KTRSLimits scaled;
    scaled.mSFactor = KgeSVector(2, 2, 2);
    scaled.mTOffset = KgeTVector(1, 1, 1);
    KgeAMatrix m;
    // Scales 1, 2, 3 times the factor 2 give the diagonal 2, 4, 6. The offset is added to the
    // translation unscaled, giving 2, 3, 4.
    scaled.SetTRS(m, KgeTVector(1, 2, 3), KgeRVector(0, 0, 0), KgeSVector(1, 2, 3));
    EXPECT_TRUE(Near(m, {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 6, 0, 2, 3, 4, 1}, 1e-15));

    KTRSLimits copy(scaled);
    EXPECT_TRUE(Near(copy.mTOffset, {1, 1, 1, 1}, 0.0));
    EXPECT_EQ(copy.mRotationType, KTRSLimits::eEulerXYZ);
}
