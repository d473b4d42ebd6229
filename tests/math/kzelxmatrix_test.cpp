/*
 * Checks the affine matrix type, whose operations mostly work on the 3x3 part and the translation
 * in row 3 and leave column 3 alone. The right operand of a product acts first, and SetTRS scales,
 * then rotates, then translates. Setters for a single part split the matrix and rebuild it, which
 * drops shear. The closing tests cover comparison, the view of the same storage as a kernel
 * matrix, and conversions for each rotation order.
 */
#include "math/kzelxmatrix.h"

#include "math/kamrotationorder.h"
#include "math/kgekernels.h"
#include "math/kmeuler.h"
#include "mathtesting.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zelsdk_2012_0;
using namespace mathtesting;

namespace {

KZelXMatrix Diagonal(double x, double y, double z)
{
    KZelXMatrix m;
    m[0][0] = x;
    m[1][1] = y;
    m[2][2] = z;
    return m;
}

KZelXMatrix Translation(double x, double y, double z)
{
    KZelXMatrix m;
    m.SetT(KZelVector4(x, y, z));
    return m;
}

} // namespace

TEST(KZelXMatrix, SetTRSThenMultT)
{
    KZelXMatrix m;
    m.SetTRS(KZelVector4(1, 2, 3), KZelVector4(0, 0, 90), KZelVector4(2, 2, 2));
    // (1, 0, 0) doubles to (2, 0, 0), turns to (0, 2, 0) and moves to (1, 4, 3). MultT returns 0
    // in the fourth component, unlike MultNormalize of KZelMatrix, which returns 1.
    EXPECT_TRUE(Near(m.MultT(KZelVector4(1, 0, 0, 7)), {1, 4, 3, 0}, 1e-12));
    EXPECT_TRUE(Near(m.GetR(), {0, 0, 90, 0}, 1e-12));
    EXPECT_TRUE(Near(m.GetS(), {2, 2, 2, 0}, 1e-12));
    EXPECT_TRUE(Near(m.GetT(), {1, 2, 3, 0}, 0.0));
    const double h = std::sqrt(0.5);
    EXPECT_TRUE(Near(m.GetQ(), {0, 0, h, h}, 1e-12)) << "the rotation alone, whatever the scaling";

    // Scaling is applied before rotation, and column 3 is left alone.
    KZelXMatrix projective;
    projective[0][3] = 5;
    projective.SetTRS(KZelVector4(0, 0, 0), KZelVector4(0, 0, 90), KZelVector4(3, 1, 1));
    // X is tripled and then turned onto Y. Rotating first would leave (0, 1, 0), since the Y scale
    // is 1.
    EXPECT_TRUE(Near(projective.MultT(KZelVector4(1, 0, 0)), {0, 3, 0, 0}, 1e-12));
    EXPECT_EQ(projective[0][3], 5.0);
    EXPECT_EQ(projective[3][3], 1.0);
}

TEST(KZelXMatrix, ProductAppliesTheRightOperandFirst)
{
    const KZelXMatrix a = Translation(1, 0, 0);
    const KZelXMatrix b = Diagonal(2, 2, 2);
    // The scaling acts first: 1 * 2 + 1 = 3. In the swapped product below the shift comes first:
    // (1 + 1) * 2 = 4.
    EXPECT_TRUE(Near((a * b).MultT(KZelVector4(1, 0, 0)), {3, 0, 0}, 0.0));
    EXPECT_TRUE(Near((b * a).MultT(KZelVector4(1, 0, 0)), {4, 0, 0}, 0.0));

    KZelXMatrix c = a;
    c[2][3] = 9;
    c *= b;
    EXPECT_TRUE(Near(c.MultT(KZelVector4(1, 0, 0)), {3, 0, 0}, 0.0));
    EXPECT_EQ(c[2][3], 9.0) << "the in-place product keeps column 3";
    EXPECT_EQ((c * b)[2][3], 0.0) << "a fresh product starts from the identity";
}

TEST(KZelXMatrix, ScalarProducts)
{
    KZelXMatrix m = Translation(1, 2, 3);
    const KZelXMatrix twice = m * 2.0;
    // The binary product with a scalar starts afresh and so loses the translation, while the
    // in-place operators below scale only the 3x3 part and keep it.
    EXPECT_TRUE(Near(twice.GetT(), {0, 0, 0}, 0.0));
    EXPECT_TRUE(Near(twice.GetS(), {2, 2, 2}, 0.0));
    m *= 2.0;
    EXPECT_TRUE(Near(m.GetT(), {1, 2, 3}, 0.0));
    m /= 4.0;
    EXPECT_TRUE(Near(m.GetS(), {0.5, 0.5, 0.5}, 0.0));
    // Negation, unlike the scalar products, reaches m33.
    EXPECT_EQ((-KZelXMatrix())[3][3], -1.0);
}

TEST(KZelXMatrix, InverseHasADeterminantThreshold)
{
    struct Case {
        double scale;
        bool invertible;
    };
    // The determinant is the cube of the scale: 1e-12 is refused and 1e-6 is accepted, so the
    // threshold lies between them. The accepted -0.01 shows that the magnitude is what counts, and
    // NaN is refused as well.
    const Case cases[] = {{1e-4, false}, {0.01, true}, {-0.01, true}, {0.0, false}, {NAN, false}};
    for (const Case& c : cases) {
        KZelXMatrix m = Diagonal(c.scale, c.scale, c.scale);
        m.SetT(KZelVector4(1, 2, 3));
        const KZelXMatrix inverse = m.Inverse();
        if (!c.invertible) {
            // A refused inverse is the plain identity, so the translation (1, 2, 3) is not undone
            // either.
            EXPECT_TRUE(inverse == KZelXMatrix()) << c.scale;
            continue;
        }
        EXPECT_TRUE(Near(inverse.GetS(), {1 / c.scale, 1 / c.scale, 1 / c.scale}, 1e-9)) << c.scale;
        EXPECT_TRUE(Near((m * inverse).MultT(KZelVector4(4, 5, 6)), {4, 5, 6}, 1e-12)) << c.scale;
    }

    // Sheared matrices get their true affine inverse.
    KZelXMatrix sheared;
    sheared.SetTRS(KZelVector4(3, -1, 2), KZelVector4(10, 20, 30), KZelVector4(1, 2, 3));
    // Adding to one element tilts row 1 towards row 0, so the inverse can no longer be formed from
    // scale, rotation and translation alone.
    sheared[1][0] += 0.5;
    const KZelXMatrix identity = sheared * sheared.Inverse();
    EXPECT_LT(DiffN(identity, &KmIdentity[0][0], 16), 1e-12);
}

TEST(KZelXMatrix, MirrorExtraction)
{
    const KZelXMatrix mirror = Diagonal(-1, 1, 1);
    // A negative determinant puts the minus sign on all three scales, whichever axis was mirrored.
    // What remains for the rotation is diag(-1, 1, 1) / -1 = diag(1, -1, -1), a half turn about X.
    EXPECT_TRUE(Near(mirror.GetS(), {-1, -1, -1, 0}, 0.0));
    // The angles of diag(1, -1, -1); the sign of the half turn follows the signed zeros.
    const KZelVector4 r = mirror.GetR();
    // Both signs describe the same half turn, so the expected sign is taken from the result.
    EXPECT_TRUE(Near(r, {r[0] < 0 ? -180.0 : 180.0, 0, 0, 0}, 1e-12));
    KZelXMatrix rebuilt;
    rebuilt.SetTRS(KZelVector4(0, 0, 0), mirror.GetR(), mirror.GetS());
    // The half turn times -1 on each axis gives the mirror back, so GetR and GetS have to be used
    // together.
    EXPECT_TRUE(rebuilt == mirror);
}

TEST(KZelXMatrix, SettersDecomposeAndRebuild)
{
    KZelXMatrix m;
    m.SetTRS(KZelVector4(1, 2, 3), KZelVector4(10, -20, 30), KZelVector4(2, 3, 4));
    // A marker in column 3, which the setters must not disturb.
    m[1][3] = 7;
    KZelXMatrix moved = m;
    moved.SetT(KZelVector4(-5, 6, 0.5));
    EXPECT_TRUE(Near(moved.GetT(), {-5, 6, 0.5}, 0.0));
    EXPECT_TRUE(Near(moved.GetR(), {10, -20, 30}, 1e-9));
    EXPECT_TRUE(Near(moved.GetS(), {2, 3, 4}, 1e-12));
    EXPECT_EQ(moved[1][3], 7.0);

    KZelXMatrix rescaled = m;
    rescaled.SetS(KZelVector4(1, 1, 1));
    EXPECT_TRUE(Near(rescaled.GetS(), {1, 1, 1}, 1e-12));
    EXPECT_TRUE(Near(rescaled.GetR(), {10, -20, 30}, 1e-9));

    KZelXMatrix turned = m;
    // Only the rotation is replaced; the scales 2, 3, 4 and the translation come from the matrix
    // as it was.
    turned.SetR(KZelVector4(0, 45, 0));
    EXPECT_TRUE(Near(turned.GetR(), {0, 45, 0}, 1e-9));
    EXPECT_TRUE(Near(turned.GetS(), {2, 3, 4}, 1e-12));
    turned.SetQ(KZelQuaternion(0, 0, 2, 2));
    EXPECT_TRUE(Near(turned.GetR(), {0, 0, 90}, 1e-9)) << "a quaternion of any length";
    EXPECT_TRUE(Near(turned.GetT(), {1, 2, 3}, 0.0));

    KZelXMatrix sheared;
    sheared[1][0] = 0.5;
    // Even setting a zero translation triggers the rebuild. Rows 0 and 1 had a dot product of 0.5
    // before it and are perpendicular afterwards.
    sheared.SetT(KZelVector4(0, 0, 0));
    EXPECT_NEAR(KgeTVectorDot(sheared.GetRow(0), sheared.GetRow(1)), 0.0, 1e-12) << "the shear is dropped";

    KZelXMatrix mirror = Diagonal(-1, 1, 1);
    mirror.SetT(KZelVector4(1, 1, 1));
    EXPECT_LT(KgeMatrix3Determinant(mirror), 0.0) << "a left-handed matrix stays left-handed";
}

TEST(KZelXMatrix, RotationFromCanonicalAngles)
{
    KZelXMatrix m;
    m.SetTRS(KZelVector4(4, 5, 6), KZelVector4(0, 0, 0), KZelVector4(3, 3, 3));
    // 450 degrees is a full turn plus 90, and the angles read back are in the usual range.
    m.CreateKZelXMatrixRotation(0, 0, 450);
    EXPECT_TRUE(Near(m.GetR(), {0, 0, 90}, 1e-12));
    EXPECT_TRUE(Near(m.GetS(), {1, 1, 1}, 1e-12)) << "the scaling is replaced";
    EXPECT_TRUE(Near(m.GetT(), {4, 5, 6}, 0.0));
}

TEST(KZelXMatrix, MultROfSAndQ)
{
    KZelXMatrix m;
    m.SetTRS(KZelVector4(0, 0, 0), KZelVector4(0, 0, 90), KZelVector4(2, 2, 2));
    EXPECT_TRUE(Near(m.MultR(KZelVector4(90, 0, 0)), {90, 0, 90}, 1e-9)) << "about X first, then the matrix";
    // The argument has one negative scale, so its determinant is negative and extraction spreads
    // the sign over all axes: (-1, -3, -1), times 2.
    EXPECT_TRUE(Near(m.MultS(KZelVector4(1, 3, -1)), {-2, -6, -2}, 1e-12));
    m.SetS(KZelVector4(1, 1, 1));
    const double h = std::sqrt(0.5);
    KZelVector4 angles;
    angles.SetXYZ(m.MultQ(KZelQuaternion(h, 0, 0, h)));
    EXPECT_TRUE(Near(angles, {90, 0, 90}, 1e-9)) << "the argument acts first";
}

TEST(KZelXMatrix, ComparisonIgnoresColumn3)
{
    KZelXMatrix a, b;
    // Element (0, 3) is ignored by the operators but is among the bytes that a comparison with
    // tolerance 0 looks at.
    b[0][3] = 1;
    EXPECT_TRUE(a == b);
    EXPECT_NE(KgeAMatrixCompare(a, b, 0.0), 0);
    b = a;
    b[3][3] = 2;
    EXPECT_EQ(KgeAMatrixCompare(a, b, 0.0), 0) << "m33 lies beyond the compared bytes";
    b = a;
    b[3][1] = 2e-6;
    EXPECT_TRUE(a != b);
    b[3][1] = NAN;
    EXPECT_TRUE(a == b) << "a NaN difference is not above the tolerance";
}

TEST(KZelXMatrix, AssignmentFromAnAffineKernelMatrix)
{
    KgeAMatrix affine(KgeTVector(1, 2, 3));
    // The assignment takes element 15, which is m33, but skips element 3, so the 8 must not
    // replace the 6 stored below.
    static_cast<double*>(affine)[3] = 8;
    static_cast<double*>(affine)[15] = 4;
    KZelXMatrix m;
    m[0][3] = 6;
    m = affine;
    EXPECT_TRUE(Near(m.GetT(), {1, 2, 3}, 0.0));
    EXPECT_EQ(m[0][3], 6.0);
    EXPECT_EQ(m[3][3], 4.0);

    // The affine view is the same storage.
    KgeAMatrix& view = m;
    KgeAMatrixSetT(view, 7, 8, 9);
    EXPECT_TRUE(Near(m.GetT(), {7, 8, 9}, 0.0));
    // Elements are stored row by row: 2 * 4 + 1 = 9.
    EXPECT_EQ(&m.Double44()[2][1], static_cast<double*>(m) + 9);
}

TEST(KZelXMatrix, RotationOrderConversions)
{
    const KZelVector4 angles(10, -35, 70, 3);
    for (int order = 0; order <= 6; ++order) {
        KZelXMatrix m;
        m[0][3] = 2;
        // V2M is expected to clear this translation while leaving the value in column 3.
        m.SetT(KZelVector4(5, 5, 5));
        KZelXMatrix::V2M(m, angles, static_cast<ERotationOrder>(order));
        KgeRMatrix expected;
        // KAMRotationOrder serves as the independent reference; its constructor takes twice the
        // number of the order used here.
        KAMRotationOrder(2 * order).V2M(expected, KgeRVector(angles));
        EXPECT_LT(Diff3x3(m, expected), 1e-15) << order;
        EXPECT_TRUE(Near(m.GetT(), {0, 0, 0}, 0.0));
        EXPECT_EQ(m[0][3], 2.0);

        // The 42 marks the fourth component, which M2V must leave alone.
        KZelVector4 back(0, 0, 0, 42);
        m *= 3.0;
        KZelXMatrix::M2V(back, m, static_cast<ERotationOrder>(order));
        EXPECT_TRUE(Near(back, {10, -35, 70, 42}, 1e-9)) << "scaling does not disturb order " << order;
    }
    KZelXMatrix outside, xyz;
    KZelXMatrix::V2M(outside, angles, static_cast<ERotationOrder>(9));
    KZelXMatrix::V2M(xyz, angles, eEulerXYZ);
    EXPECT_TRUE(outside == xyz) << "an order outside the table counts as X-Y-Z";
}
