/*
 * Exercises free functions on plain arrays of doubles: 16 values for a matrix stored row by row
 * with the translation in 12 to 14, four for a quaternion with w last, and vectors of various
 * lengths. Results are checked against loops written out here, helper products or an identity such
 * as a matrix times its inverse. Matrix products take (result, a, b) and yield b x a, so b acts
 * first on a row vector. Several kernels write just part of the 16 values, so what the result
 * array held before the call matters.
 */
#include "math/kgekernels.h"

#include "mathtesting.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using namespace mathtesting;

namespace {

// Full 16-value operands with nothing special about them, so that a kernel reading an element
// it should not, or mixing up rows and columns, shows up in the result.
const double kA[16] = {0.8, -0.3, 0.5, 0.11, 0.2, 1.1, -0.4, 0.12, -0.6, 0.3, 0.9, 0.13, 2.0, -1.0, 3.0, 1.5};
const double kB[16] = {1.2, 0.4, -0.7, 0.21, -0.5, 0.9, 0.3, 0.22, 0.1, -0.8, 1.3, 0.23, -4.0, 5.0, 0.5, 0.7};

// Affine matrix with orthogonal, unequally scaled axes: R_Z(30) x R_X(50) with rows scaled.
void OrthogonalAffine(double* m)
{
    double z[16], x[16];
    AxisRotation(z, 2, 30.0);
    AxisRotation(x, 0, 50.0);
    // The identity supplies column 3, which the scaling and translation below do not touch.
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0 : 0.0;
    Product3x3(m, z, x);
    // Rows are the axes, so one factor per row changes their lengths and keeps them orthogonal.
    // Scaling columns instead would shear them.
    const double scale[3] = {2.0, 0.5, 3.0};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[4 * r + c] *= scale[r];
    m[12] = 1.0;
    m[13] = -2.0;
    m[14] = 4.0;
}

const std::vector<int> kAll = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
// Elements 3, 7, 11 and 15 are absent: the affine products leave column 3 as the caller had it.
const std::vector<int> kAffine = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};
const std::vector<int> kRotation = {0, 1, 2, 4, 5, 6, 8, 9, 10};

struct ProductCase
{
    const char* name;
    std::function<double*(double*, const double*, const double*)> kernel;
    // The lists are constants at namespace scope, so this reference stays valid after ProductCases
    // returns.
    const std::vector<int>& written;
};

std::vector<ProductCase> ProductCases()
{
    return {{"MatrixMult", KgeMatrixMult, kAll},
            {"AMatrixMult", KgeAMatrixMult, kAffine},
            {"RMatrixMult", KgeRMatrixMult, kRotation},
            {"RMatrixMultTranspose", KgeRMatrixMultTranspose, kRotation},
            {"AMatrixMultInverse", KgeAMatrixMultInverse, kAffine}};
}

} // namespace

TEST(KgeKernels, ProductsFollowTheRowVectorConvention)
{
    // r = b x a: transforming a point by r equals transforming it by b, then by a.
    double r[16];
    KgeMatrixMult(r, kA, kB);
    // The fourth value 1 brings the translation row in. All four components are carried through
    // both steps, because column 3 of kB is not (0, 0, 0, 1) and changes w.
    const double p[4] = {0.3, -1.7, 2.2, 1.0};
    double viaB[4] = {}, viaBA[4] = {}, viaR[4] = {};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k)
            viaB[c] += p[k] * kB[4 * k + c];
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) {
            viaBA[c] += viaB[k] * kA[4 * k + c];
            viaR[c] += p[k] * r[4 * k + c];
        }
    EXPECT_LE(DiffN(viaR, viaBA, 4), 1e-12);

    // The affine product applies b's 3x3 part and translation first, then a's.
    double ra[16];
    std::memcpy(ra, KmIdentity, sizeof ra);
    KgeAMatrixMult(ra, kA, kB);
    double point[3] = {0.3, -1.7, 2.2};
    double t1[3], t2[3], expected[3], actual[3];
    KgeTVectorMultRMatrix(t1, kB, point);
    KgeTVectorAdd(t1, t1, kB + 12);
    KgeTVectorMultRMatrix(t2, kA, t1);
    KgeTVectorAdd(expected, t2, kA + 12);
    KgeTVectorMultRMatrix(actual, ra, point);
    KgeTVectorAdd(actual, actual, ra + 12);
    EXPECT_LE(DiffN(actual, expected, 3), 1e-12);
}

TEST(KgeKernels, ProductsAllowTheResultToBeEitherOperand)
{
    double a[16];
    OrthogonalAffine(a);
    for (const ProductCase& c : ProductCases()) {
        // expected is not initialised, so the elements a kernel leaves alone hold no usable value.
        // The comparison therefore goes through c.written.
        double expected[16];
        c.kernel(expected, a, kB);
        double intoA[16], intoB[16];
        std::memcpy(intoA, a, sizeof intoA);
        std::memcpy(intoB, kB, sizeof intoB);
        // One call overwrites a, the other b. A kernel that stored results before it had finished
        // reading that operand would differ from expected here.
        c.kernel(intoA, intoA, kB);
        c.kernel(intoB, a, intoB);
        for (int i : c.written) {
            EXPECT_NEAR(intoA[i], expected[i], 1e-12) << c.name << " into a, element " << i;
            EXPECT_NEAR(intoB[i], expected[i], 1e-12) << c.name << " into b, element " << i;
        }
    }
}

TEST(KgeKernels, KernelsWriteOnlyTheElementsOfTheirKind)
{
    struct Case
    {
        const char* name;
        std::function<void(double*)> apply;
        std::vector<int> written;
    };
    const std::vector<int>& rotation = kRotation;
    const std::vector<int>& affine = kAffine;
    const double s[3] = {2.0, 3.0, 4.0};
    // The lambdas bind the operands so that each kernel becomes a function of its result array.
    // The values written do not matter in this test, just their positions. AMatrixCopy differs
    // from the affine products in that it may write element 15 as well.
    const std::vector<Case> cases = {
        {"AMatrixMult", [](double* r) { KgeAMatrixMult(r, kA, kB); }, affine},
        {"RMatrixMult", [](double* r) { KgeRMatrixMult(r, kA, kB); }, rotation},
        {"RMatrixMultTranspose", [](double* r) { KgeRMatrixMultTranspose(r, kA, kB); }, rotation},
        {"AMatrixMultInverse", [](double* r) { KgeAMatrixMultInverse(r, kA, kB); }, affine},
        {"AMatrixInverse", [](double* r) { KgeAMatrixInverse(r, kA); }, affine},
        {"Matrix3Inverse", [](double* r) { KgeMatrix3Inverse(r, kA); }, rotation},
        {"RMatrixTranspose", [](double* r) { KgeRMatrixTranspose(r, kA); }, rotation},
        {"QuaternionToRMatrix", [](double* r) { const double q[4] = {0.1, 0.2, 0.3, 0.9}; KgeQuaternionToRMatrix(r, q); }, rotation},
        {"AMatrixCopy", [](double* r) { KgeAMatrixCopy(r, kA); }, {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15}},
        {"TMatrixCopy", [](double* r) { KgeTMatrixCopy(r, kA); }, {12, 13, 14}},
        {"RMatrixCopy", [](double* r) { KgeRMatrixCopy(r, kA); }, rotation},
        {"SMatrixCopy", [](double* r) { KgeSMatrixCopy(r, kA); }, {0, 5, 10}},
        {"SMatrixSetS", [s](double* r) { KgeSMatrixSetS(r, s); }, {0, 5, 10}},
        {"RMatrixScaleRows", [s](double* r) { KgeRMatrixScaleRows(r, kA, s); }, rotation},
        {"AMatrixSetTR", [s](double* r) { KgeAMatrixSetTR(r, s, kA); }, affine},
        {"AMatrixClearProjection", [](double* r) { KgeAMatrixClearProjection(r); }, {3, 7, 11, 15}},
        {"RMatrixClearTranslation", [](double* r) { KgeRMatrixClearTranslation(r); }, {3, 7, 11, 12, 13, 14, 15}},
    };
    for (const Case& c : cases) {
        double r[16];
        // Each element gets its own marker, 100 to 115, so a value moved from another position is
        // noticed as well as a new one.
        for (int i = 0; i < 16; ++i)
            r[i] = 100.0 + i;
        c.apply(r);
        for (int i = 0; i < 16; ++i) {
            const bool written = std::find(c.written.begin(), c.written.end(), i) != c.written.end();
            if (!written) {
                EXPECT_EQ(r[i], 100.0 + i) << c.name << " wrote element " << i;
            }
        }
    }
    // The off-diagonal clear keeps the diagonal and zeroes the rest.
    double r[16];
    std::memcpy(r, kA, sizeof r);
    KgeSMatrixClearOffDiagonal(r);
    // Element 15 becomes 1 although kA holds 1.5 there. The byte comparison also requires the
    // cleared elements to be +0, not -0.
    const double expected[16] = {kA[0], 0, 0, 0, 0, kA[5], 0, 0, 0, 0, kA[10], 0, 0, 0, 0, 1};
    EXPECT_EQ(std::memcmp(r, expected, sizeof r), 0);
}

TEST(KgeKernels, InversesUndoTheirMatrix)
{
    double a[16], inverse[16], product[16];
    OrthogonalAffine(a);
    std::memcpy(inverse, KmIdentity, sizeof inverse);
    KgeAMatrixInverse(inverse, a);
    KgeAMatrixMult(product, inverse, a);
    EXPECT_LE(DiffN(product, &KmIdentity[0][0], 15), 1e-12) << Text(product, 16);

    // b x inverse(a) applied after a gives b back.
    double r[16], back[16];
    // The affine kernels do not fill column 3, so both arrays start as the identity. The loop
    // below skips that column, where kB has values of its own.
    std::memcpy(r, KmIdentity, sizeof r);
    KgeAMatrixMultInverse(r, a, kB);
    std::memcpy(back, KmIdentity, sizeof back);
    KgeAMatrixMult(back, a, r);
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14})
        EXPECT_NEAR(back[i], kB[i], 1e-12) << i;

    double general[16];
    // The axes of kA are not orthogonal, so transposing and rescaling would not do: this takes a
    // full 3x3 inverse.
    KgeMatrix3Inverse(general, kA);
    KgeRMatrixMult(product, general, kA);
    EXPECT_LE(Diff3x3(product, &KmIdentity[0][0]), 1e-12);

    // A singular 3x3 part is not reported: the values are simply not finite.
    double singular[16] = {1, 2, 3, 0, 2, 4, 6, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    // Row 1 is twice row 0. The determinant 1 * (0 - 6) - 2 * 0 + 3 * 2 is exactly 0 in these
    // small integers, with no rounding to hide it.
    KgeMatrix3Inverse(general, singular);
    EXPECT_FALSE(std::isfinite(general[0]));

    // A zero axis has no inverse: the values are not finite, and nothing fails.
    double flat[16];
    std::memcpy(flat, KmIdentity, sizeof flat);
    // Element 5 is all there is in the Y row, so that axis has length 0. In the product with kB
    // the same axis feeds column 1, which is why element 1 is examined below.
    flat[5] = 0.0;
    KgeAMatrixInverse(general, flat);
    EXPECT_FALSE(std::isfinite(general[5]));
    KgeAMatrixMultInverse(general, flat, kB);
    EXPECT_FALSE(std::isfinite(general[1]));

    double transposed[16];
    std::memcpy(transposed, kA, sizeof transposed);
    // Source and result are the same array, so each pair across the diagonal must be exchanged,
    // not copied one after the other. Values are moved without arithmetic, hence the exact
    // equality.
    KgeRMatrixTranspose(transposed, transposed);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(transposed[4 * r + c], kA[4 * c + r]);
}

namespace {

// Rebuilds the matrix from its factors: with p the pivot columns, column p_l of the matrix is
// sum over k <= l of L[.][k] U[k][l], L[r][k] = m[r][p_k] (r >= k), U[k][l] = m[k][p_l] (l > k).
void Recompose(double* out, const double* lu)
{
    int p[4];
    // The decomposition keeps the pivot columns as doubles in the four slots after the matrix.
    for (int k = 0; k < 4; ++k)
        p[k] = static_cast<int>(lu[16 + k]);
    for (int r = 0; r < 4; ++r)
        for (int l = 0; l < 4; ++l) {
            // L is zero above its diagonal and U below, so the terms stop at the smaller of r and
            // l. U has an implied unit diagonal, which is why k == l uses 1: the value stored
            // there belongs to L.
            double sum = 0.0;
            for (int k = 0; k <= l && k <= r; ++k)
                sum += lu[4 * r + p[k]] * (k == l ? 1.0 : lu[4 * k + p[l]]);
            // Writing to column p[l] undoes the column exchange, so the result can be compared
            // with the input directly.
            out[4 * r + p[l]] = sum;
        }
}

} // namespace

TEST(KgeKernels, LUDecompositionFactorsOrAnswersNull)
{
    struct Case
    {
        const char* name;
        double m[16];
        bool singular;
        double pivots[4];
    };
    // The pivot list names one column per row. In the second case row 0 has its largest magnitude,
    // -3, in column 1, so the list begins with 1; in the third it is 9 in column 3. In the rank 3
    // case the last row is the sum of the other three.
    const Case cases[] = {
        {"identity", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, false, {0, 1, 2, 3}},
        {"pivot in column 1", {0.5, -3, 1, 2, 4, 0.25, -1, 0.5, 1, 2, 6, -3, -2, 1, 0.5, 7}, false, {1, 0, 2, 3}},
        {"every row exchanges", {1, 2, 3, 9, 0, 1, 7, 2, 5, 0, 1, 1, 2, 8, 0, 3}, false, {3, 2, 0, 1}},
        {"row 0 all zero", {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3}, true, {}},
        {"two equal rows", {1, 2, 3, 4, 2, 0, 1, 5, 1, 2, 3, 4, 7, 1, 0, 2}, true, {}},
        {"rank 3 through a combination", {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 3}, true, {}},
    };
    for (const Case& c : cases) {
        // The array is 20 long: 16 values for the matrix, which the factors replace in place, and
        // 4 for the pivot columns.
        double lu[20];
        std::memcpy(lu, c.m, sizeof c.m);
        // -1 is no column number, so a pivot slot that was not written fails the comparison below.
        for (int k = 16; k < 20; ++k)
            lu[k] = -1.0;
        double* result = KgeLUDecompose(lu);
        if (c.singular) {
            EXPECT_EQ(result, nullptr) << c.name;
            continue;
        }
        ASSERT_EQ(result, lu) << c.name;
        EXPECT_EQ(std::memcmp(lu + 16, c.pivots, sizeof c.pivots), 0) << c.name << ": " << Text(lu + 16, 4);
        double rebuilt[16];
        Recompose(rebuilt, lu);
        EXPECT_LE(DiffN(rebuilt, c.m, 16), 1e-12) << c.name << ": " << Text(rebuilt, 16);
    }
}

TEST(KgeKernels, QuaternionMatrixConversions)
{
    double m[16];
    for (const double* q : {(const double[4]){0, 0, 0, 0}, (const double[4]){0, 0, 0, 2}}) {
        // m starts with the values of kA, so equality with the identity at zero tolerance shows
        // that all nine elements are written. Neither the zero length nor the length 2 may leak
        // into the result.
        std::memcpy(m, kA, sizeof m);
        KgeQuaternionToRMatrix(m, q);
        EXPECT_LE(Diff3x3(m, &KmIdentity[0][0]), 0.0) << Text(q, 4);
    }

    // Half turn about X: the trace is negative and the X branch is taken.
    double q[4];
    const double halfTurnX[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
    EXPECT_TRUE(Near(KgeRMatrixToQuaternion(q, halfTurnX), {1, 0, 0, 0}, 0.0));

    // Each branch of the matrix-to-quaternion conversion gives back the quaternion, up to sign.
    const double quaternions[][4] = {{0.1, 0.2, 0.3, 0.927}, {0.9, 0.2, -0.3, 0.1}, {0.1, -0.95, 0.2, 0.05},
                                     {0.2, 0.1, 0.97, -0.05}};
    for (const double* source : quaternions) {
        double unit[4], back[4];
        // The sources are not exactly of unit length. Normalizing them first allows a comparison
        // by component with the quaternion that comes back.
        KgeQuaternionNormalize(unit, source);
        KgeQuaternionToRMatrix(m, unit);
        KgeRMatrixToQuaternion(back, m);
        // q and -q are the same rotation, so a negative dot product means the conversion chose the
        // other sign.
        if (KgeQuaternionDot(back, unit) < 0.0)
            KgeQuaternionScale(back, back, -1.0);
        EXPECT_LE(DiffN(back, unit, 4), 1e-12) << Text(source, 4);

        double i[3], j[3];
        KgeQuaternionGetIAxis(i, unit);
        KgeQuaternionGetJAxis(j, unit);
        EXPECT_LE(DiffN(i, m, 3), 1e-12);
        EXPECT_LE(DiffN(j, m + 4, 3), 1e-12);
    }
}

TEST(KgeKernels, QuaternionProductComposesRightToLeft)
{
    const double a[4] = {0.1, 0.7, -0.2, 0.68};
    const double b[4] = {-0.5, 0.1, 0.4, 0.76};
    double ab[4], ma[16], mb[16], mab[16], composed[16];
    KgeQuaternionMult(ab, a, b);
    // The squared lengths of a and b are 1.0024 and 0.9976, not 1. The conversion must not depend
    // on the length of its quaternion, or the two sides would differ by far more than 1e-12.
    KgeQuaternionToRMatrix(ma, a);
    KgeQuaternionToRMatrix(mb, b);
    KgeQuaternionToRMatrix(mab, ab);
    // b's rotation first, then a's.
    KgeRMatrixMult(composed, ma, mb);
    EXPECT_LE(Diff3x3(composed, mab), 1e-12);

    double intoA[4], intoB[4];
    std::memcpy(intoA, a, sizeof intoA);
    std::memcpy(intoB, b, sizeof intoB);
    KgeQuaternionMult(intoA, intoA, b);
    KgeQuaternionMult(intoB, a, intoB);
    // Byte equality asks for the same arithmetic on the same inputs, whichever operand the result
    // shares its storage with.
    EXPECT_EQ(std::memcmp(intoA, ab, sizeof ab), 0);
    EXPECT_EQ(std::memcmp(intoB, ab, sizeof ab), 0);
}

TEST(KgeKernels, ComparisonsAndSigns)
{
    const double zero[4] = {0, 0, 0, 0};
    double negated[4] = {1, 1, 1, 1};
    // Negating +0 must give -0. Flipping the sign does that, while a subtraction does not: 0 - 0
    // is +0.
    KgeTVectorNegate(negated, zero);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(std::signbit(negated[i])) << i;
    EXPECT_EQ(negated[3], 1.0);
    // A zero tolerance compares bytes, so -0 and +0 differ; any other tolerance compares values.
    EXPECT_NE(KgeTVectorCompare(zero, negated, 0.0), 0);
    EXPECT_EQ(KgeTVectorCompare(zero, negated, 1e-6), 0);
    const double tiny[4] = {1e-7, 0, 0, 0};
    EXPECT_EQ(KgeTVectorCompare(zero, tiny, 1e-6), 0);
    const double small[4] = {0, 0, 0, 2e-6};
    EXPECT_EQ(KgeTVectorCompare(zero, small, 1e-6), 0) << "w is not a vector component";
    // As quaternions the same pair differs, because w counts there and 2e-6 exceeds the tolerance.
    EXPECT_EQ(KgeQuaternionCompare(zero, small, 1e-6), 1);

    double conjugate[4];
    const double identity[4] = {0, 0, 0, 1};
    // The conjugate of the identity turns x, y and z from +0 into -0, so a byte comparison would
    // tell the two apart although they are equal in value.
    KgeQuaternionConjugate(conjugate, identity);
    EXPECT_TRUE(std::signbit(conjugate[0]) && std::signbit(conjugate[1]) && std::signbit(conjugate[2]));

    // The fives show that a zero vector is answered by writing zeros. KgeVectorNormalize, tested
    // further down, behaves differently and leaves its result alone.
    double unit[3] = {5, 5, 5};
    EXPECT_TRUE(Near(KgeTVectorNormalize(unit, zero), {0, 0, 0}, 0.0));
    const double v[3] = {3, 0, 4};
    EXPECT_TRUE(Near(KgeTVectorNormalize(unit, v), {0.6, 0, 0.8}, 1e-15));
}

TEST(KgeKernels, AxisLengthsAndHandedness)
{
    const double leftHanded[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, -4, 0, 0, 0, 0, 1};
    double s[3];
    // Lengths carry no sign, so the -4 on Z is reported as 4. The mirror shows in the handedness
    // check instead, where the determinant is 2 * 3 * -4 = -24.
    EXPECT_TRUE(Near(KgeAMatrixGetAxisLengths(s, leftHanded), {2, 3, 4}, 0.0));
    EXPECT_FALSE(KgeAMatrixIsRightHand(leftHanded));
    double flat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_TRUE(KgeAMatrixIsRightHand(flat)) << "a zero determinant counts as right-handed";
}

TEST(KgeKernels, Scalars)
{
    struct Case
    {
        double in;
        double out;
    };
    // DBL_MAX is the largest finite double and has to pass through, so a check that cuts off very
    // large values would fail here.
    const Case cases[] = {{NAN, 0.0}, {INFINITY, 0.0}, {-INFINITY, 0.0}, {DBL_MAX, DBL_MAX}, {-2.5, -2.5}};
    for (const Case& c : cases) {
        double x = c.in;
        EXPECT_EQ(KgeZeroIfNotFinite(x), c.out) << c.in;
    }
    EXPECT_DOUBLE_EQ(KgeLength2(3, 4), 5);
    EXPECT_NEAR(KgeCosDegrees(60), 0.5, 1e-15);
    EXPECT_NEAR(KgePow(2, 10), 1024, 1e-9);
}

TEST(KgeKernels, GeneralInverseInPlaceAndSingular)
{
    // Column 3 is not that of an affine matrix, so all 16 elements take part in the inverse. The
    // second array keeps the input, since m is overwritten by its own inverse.
    double m[16] = {2, 1, 0, 3, 1, 3, 1, 0, 0, 1, 4, 1, 1, 0, 2, 5};
    const double original[16] = {2, 1, 0, 3, 1, 3, 1, 0, 0, 1, 4, 1, 1, 0, 2, 5};
    ASSERT_EQ(KgeMatrixInverse(m, m), m) << "the result may be the matrix itself";
    double product[16];
    KgeMatrixMult(product, original, m);
    EXPECT_LE(DiffN(product, &KmIdentity[0][0], 16), 1e-14);

    // Row 1 is twice row 0. A null return goes with an untouched r, so the inverse must not be
    // stored before singularity has been ruled out.
    const double singular[16] = {1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1};
    double r[16] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    EXPECT_EQ(KgeMatrixInverse(r, singular), nullptr);
    EXPECT_TRUE(Near(r, {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}, 0.0)) << "the result is left as it was";
}

TEST(KgeKernels, FrameHelpers)
{
    double v[3] = {0, 0, 0};
    double out[3] = {9, 9, 9};
    KgeVectorNormalize(out, v, 3);
    EXPECT_TRUE(Near(out, {9, 9, 9}, 0.0)) << "a zero vector writes nothing";
    // The length argument decides what counts: with 3 the value 12 is ignored and the divisor is
    // 5, with 4 it is sqrt(9 + 16 + 144) = 13.
    const double w[4] = {3, 4, 0, 12};
    EXPECT_TRUE(Near(KgeVectorNormalize(out, w, 3), {0.6, 0.8, 0}, 0.0));
    double four[4];
    EXPECT_TRUE(Near(KgeVectorNormalize(four, w, 4), {3 / 13.0, 4 / 13.0, 0, 12 / 13.0}, 1e-15));

    // b x a into a fresh affine matrix, whatever the result held.
    double a[16], b[16], r[16];
    AxisRotation(a, 2, 90);
    AxisRotation(b, 0, 90);
    // The fives must all vanish: unlike KgeRMatrixMult, this product also sets column 3 and the
    // translation row.
    std::fill(r, r + 16, 5.0);
    KgeAMatrixFromRMatrixMult(r, a, b);
    double expected[16];
    Product3x3(expected, b, a);
    EXPECT_LE(Diff3x3(r, expected), 1e-15);
    EXPECT_TRUE(Near(r + 12, {0, 0, 0, 1}, 0.0));
    EXPECT_TRUE(r[3] == 0 && r[7] == 0 && r[11] == 0);
    KgeAMatrixFromRMatrixMult(a, a, b);
    EXPECT_LE(Diff3x3(a, expected), 1e-15) << "the result may be an operand";

    std::fill(r, r + 16, 5.0);
    EXPECT_LE(DiffN(KgeAMatrixSetIdentity(r), &KmIdentity[0][0], 16), 0.0);
}

TEST(KgeKernels, VectorKernelsOverAnyLength)
{
    // 23 values: longer than the interpolation scratch, so the Bezier works in pieces.
    constexpr int n = 23;
    double a[n], b[n], r[n];
    for (int i = 0; i < n; ++i) {
        // One input is linear and the other quadratic in i, so a wrong index changes the result.
        // The spot checks look near the end of the arrays, where a kernel working in blocks has
        // its remainder.
        a[i] = 0.5 * i - 3.0;
        b[i] = 2.0 - 0.25 * i * i;
    }
    double dot = 0.0;
    for (int i = 0; i < n; ++i)
        dot += a[i] * b[i];
    EXPECT_DOUBLE_EQ(KgeVectorDot(a, b, n), dot);
    KgeVectorAdd(r, a, b, n);
    EXPECT_EQ(r[22], a[22] + b[22]);
    KgeVectorScale(r, a, -2.0, n);
    EXPECT_EQ(r[21], -2.0 * a[21]);
    KgeVectorLerp(r, a, b, 0.25, n);
    // Here a[22] = 8 and b[22] = -119, so the value is 6 - 29.75 = -23.75.
    EXPECT_DOUBLE_EQ(r[22], 0.75 * a[22] + 0.25 * b[22]);

    // Four points on a line at 0, 1, 2, 3 give the cubic Bezier 3t; a general control polygon
    // matches the Bernstein form component by component.
    double p0[n], p1[n], p2[n], p3[n];
    // Component i of each control point is shifted by i, so the expected curve is 3t + i, or 1.2 +
    // i at t = 0.4.
    for (int i = 0; i < n; ++i) {
        p0[i] = 0.0 + i;
        p1[i] = 1.0 + i;
        p2[i] = 2.0 + i;
        p3[i] = 3.0 + i;
    }
    KgeVectorBezier(r, p0, p1, p2, p3, 0.4, n);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(r[i], 1.2 + i, 1e-12) << i;
    KgeVectorBezier(r, a, b, p2, p0, 0.3, n);
    for (int i = 0; i < n; ++i) {
        const double u = 0.7, t = 0.3;
        EXPECT_NEAR(r[i], u * u * u * a[i] + 3 * u * u * t * b[i] + 3 * u * t * t * p2[i] + t * t * t * p0[i], 1e-12)
            << i;
    }
    // The result may be one of the points.
    KgeVectorBezier(p1, p0, p1, p2, p3, 0.4, n);
    // The last component is 1.2 + 22 = 23.2. As the work is done in pieces, storing one piece into
    // p1 must not disturb those still to be read.
    EXPECT_NEAR(p1[22], 23.2, 1e-12);
}

TEST(KgeKernels, SlerpTakesTheShorterArcAtConstantSpeed)
{
    // sqrt(0.5) is both the sine and the cosine of 45 degrees, the half angle of a quarter turn.
    const double s = std::sqrt(0.5);
    const double identity[4] = {0, 0, 0, 1};
    const double halfTurnX[4] = {1, 0, 0, 0};
    double q[4];
    // Halfway to a half turn about X is a quarter turn.
    EXPECT_TRUE(Near(KgeQuaternionSlerp(q, identity, halfTurnX, 0.5), {s, 0, 0, s}, 1e-15));
    // A third of the way: 60 degrees, not a chord point.
    KgeQuaternionSlerp(q, identity, halfTurnX, 1.0 / 3.0);
    // Half of 60 degrees is 30, so x = 0.5 and w = sqrt(0.75). A normalized point one third along
    // the chord would be a turn of about 53 degrees.
    EXPECT_TRUE(Near(q, {0.5, 0, 0, std::sqrt(0.75)}, 1e-15));

    // The negated end is the same rotation: slerp goes the short way and ends at -q.
    const double quarterZ[4] = {0, 0, s, s};
    const double negated[4] = {0, 0, -s, -s};
    double direct[4], flipped[4];
    // identity and negated have a dot product of about -0.707. That sign marks the longer arc, so
    // the end has to be negated for both calls to follow the same path.
    KgeQuaternionSlerp(direct, identity, quarterZ, 0.3);
    KgeQuaternionSlerp(flipped, identity, negated, 0.3);
    EXPECT_LE(DiffN(direct, flipped, 4), 1e-15);
    EXPECT_TRUE(Near(KgeQuaternionSlerp(q, identity, negated, 1.0), {0, 0, s, s}, 1e-15));

    // Equal ends interpolate linearly (no division by sin 0) and stay put.
    EXPECT_TRUE(Near(KgeQuaternionSlerp(q, quarterZ, quarterZ, 0.7), {0, 0, s, s}, 1e-15));

    // The result may share storage with an operand.
    double p[4] = {0, 0, 0, 1};
    // p is both the start and the result, so its old components must be read before they are
    // overwritten.
    KgeQuaternionSlerp(p, p, halfTurnX, 0.5);
    EXPECT_TRUE(Near(p, {s, 0, 0, s}, 1e-15));
}

namespace {

double* AxisQuaternion(double* q, int axis, double degrees)
{
    // A quaternion holds half the rotation angle, hence 360 and not 180 in the conversion to
    // radians: 90 degrees gives the sine and cosine of 45.
    const double h = degrees * M_PI / 360.0;
    q[0] = q[1] = q[2] = 0.0;
    // axis must be 0, 1 or 2, because index 3 is the slot of w, which the next line fills.
    q[axis] = std::sin(h);
    q[3] = std::cos(h);
    return q;
}

} // namespace

TEST(KgeKernels, QuaternionBezierThroughItsEnds)
{
    const double a[4] = {0, 0, 0, 1};
    double b[4], c[4], d[4], q[4];
    AxisQuaternion(b, 0, 30.0);
    AxisQuaternion(c, 0, 60.0);
    AxisQuaternion(d, 0, 90.0);
    EXPECT_LE(DiffN(KgeQuaternionBezier(q, a, b, c, d, 0.0), a, 4), 1e-15);
    EXPECT_LE(DiffN(KgeQuaternionBezier(q, a, b, c, d, 1.0), d, 4), 1e-15);
    // Evenly spaced controls on one great circle: the curve moves at constant angular speed.
    double expected[4];
    // Worked as repeated interpolation along the arc at 0.4, the angles 0, 30, 60, 90 become 12,
    // 42, 72, then 24, 54, then 36, which is 0.4 * 90.
    AxisQuaternion(expected, 0, 36.0);
    EXPECT_LE(DiffN(KgeQuaternionBezier(q, a, b, c, d, 0.4), expected, 4), 1e-12);
}
