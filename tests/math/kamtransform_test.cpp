/*
 * Checks how a transform combines pivots, offsets, rotation and scaling on the way from local
 * values to global matrices and back. Points are row vectors, so the leftmost factor of a product
 * acts first. The inherit type chooses how a parent's scale-shear reaches the child, and the
 * linked limit decides whether the pre-rotation is used and how angles blend. The transform keeps
 * a pointer to that limit, so later changes to the limit show in the next call.
 */
#include "math/kamtransform.h"

#include "math/kgekernels.h"
#include "math/kmeuler.h"
#include "mathtesting.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zelsdk_2012_0;
using namespace mathtesting;

namespace {

// In the row-vector convention a turn of 90 sends X to Y: (1, 0, 0) becomes (0, 1, 0). The pivot
// numbers below rely on that sign.
KgeRMatrix RotationZ(double degrees) { return KgeRMatrix(0, 0, degrees); }

// A scale-shear matrix with a translation row, as a parent's global one may hold.
KgeSMatrix ShearedScale()
{
    KgeSMatrix m(2, 3, 4);
    // d points into m, so the writes below change m itself. Elements are numbered 4 * row +
    // column: d[1] tilts the X row to (2, 0.5, 0) and d[9] the Z row to (0, -0.25, 4), which
    // leaves the axes no longer orthogonal.
    double* d = m;
    d[1] = 0.5;
    d[9] = -0.25;
    KgeAMatrixSetT(d, 1, 2, 3);
    return m;
}

const kAMInheritType kTypes[] = {eInheritRrSs, eInheritRSrs, eInheritRrs};

} // namespace

TEST(KAMTransform, SumPivots)
{
    struct Case {
        const char* name;
        // A pointer to the setter lets each row of the table exercise one term of the sum by
        // itself.
        void (KAMTransform::*set)(const KgeTVector&);
        KgeTVector value;
        KgeSMatrix s;
        KgeRMatrix r;
        double x, y, z;
    };
    // The scaling pivot gives -1 * 2 + 1 = -1. The rotation pivot gives -(0, 1, 0) + (1, 0, 0) =
    // (1, -1, 0). The scaling offset is turned by R to (0, 1, 0), while the rotation offset is
    // added after R and so depends on neither R nor S.
    const Case cases[] = {
        {"scaling pivot", &KAMTransform::SetSPivot, KgeTVector(1, 0, 0), KgeSMatrix(2, 1, 1), KgeRMatrix(), -1, 0, 0},
        {"rotation pivot", &KAMTransform::SetRPivot, KgeTVector(1, 0, 0), KgeSMatrix(), RotationZ(90), 1, -1, 0},
        {"scaling offset", &KAMTransform::SetSOffset, KgeTVector(1, 0, 0), KgeSMatrix(), RotationZ(90), 0, 1, 0},
        {"rotation offset", &KAMTransform::SetROffset, KgeTVector(1, 2, 3), KgeSMatrix(5), RotationZ(90), 1, 2, 3},
    };
    for (const Case& c : cases) {
        // A new transform for each row keeps the pivot set by the previous row out of the sum.
        KAMTransform transform;
        (transform.*c.set)(c.value);
        KgeTVector t;
        transform.SumPivots(t, c.r, c.s);
        EXPECT_TRUE(Near(t, {c.x, c.y, c.z}, 1e-15)) << c.name;
    }

    // With every term at once, the model's point map keeps both pivots' meaning.
    KAMTransform transform;
    transform.SetSPivot(KgeTVector(1, 2, 3));
    transform.SetSOffset(KgeTVector(0.5, 0, 0));
    transform.SetRPivot(KgeTVector(-1, 0, 2));
    transform.SetROffset(KgeTVector(0, 0, 7));
    const KgeSMatrix s(2, 3, 0.5);
    const KgeRMatrix r(10, 20, 30);
    KgeTVector sum;
    // The pivot terms do not depend on the point, so they collapse into one translation. Adding it
    // to p S R must match the full formula for an arbitrary p.
    transform.SumPivots(sum, r, s);
    const double p[3] = {0.3, -0.7, 1.1};
    double expected[3], actual[3];
    // ((p - Sp) S + Sp + So - Rp) R + Rp + Ro
    for (int i = 0; i < 3; ++i)
        expected[i] = (p[i] - KgeTVector(1, 2, 3)[i]) * static_cast<const double*>(s)[5 * i] +
                      KgeTVector(1, 2, 3)[i] + KgeTVector(0.5, 0, 0)[i] - KgeTVector(-1, 0, 2)[i];
    KgeTVectorMultRMatrix(expected, r, expected);
    // (-1, 0, 9) is Rp + Ro, that is (-1, 0, 2) + (0, 0, 7).
    KgeTVectorAdd(expected, expected, KgeTVector(-1, 0, 9));
    // p S R + the sum
    for (int i = 0; i < 3; ++i)
        actual[i] = p[i] * static_cast<const double*>(s)[5 * i];
    KgeTVectorMultRMatrix(actual, r, actual);
    KgeTVectorAdd(actual, actual, sum);
    EXPECT_LT(DiffN(actual, expected, 3), 1e-14);
}

TEST(KAMTransform, PivotFlagsAndTranslationConversions)
{
    KAMTransform transform;
    KgeTVector t;
    transform.DoF2LT(t, KgeTVector(4, 5, 6), RotationZ(30), KgeSMatrix(2));
    EXPECT_TRUE(Near(t, {4, 5, 6}, 0.0)) << "no pivots, no term";

    // A single non-zero component sets the flag, however small, and NaN does as well. Setting
    // exact zeros clears it again.
    transform.SetROffset(KgeTVector(0, 0, 1e-300));
    EXPECT_TRUE(transform.HasROffset());
    transform.SetROffset(KgeTVector(0, NAN, 0));
    EXPECT_TRUE(transform.HasROffset());
    transform.SetROffset(KgeTVector(0, 0, 0));
    EXPECT_FALSE(transform.HasROffset());

    transform.SetRPivot(KgeTVector(1, 0, 0));
    // The pivot adds (1, -1, 0) for this rotation, so (4, 5, 6) becomes (5, 4, 6). LT2DoF then
    // takes the same sum off in place, which works because it is given the same rotation and
    // scaling.
    transform.DoF2LT(t, KgeTVector(4, 5, 6), RotationZ(90), KgeSMatrix());
    EXPECT_TRUE(Near(t, {5, 4, 6}, 1e-15));
    transform.LT2DoF(t, t, RotationZ(90), KgeSMatrix());
    EXPECT_TRUE(Near(t, {4, 5, 6}, 1e-15));
    KgeTVector pivot;
    transform.GetRPivot(pivot);
    EXPECT_TRUE(Near(pivot, {1, 0, 0, 1}, 0.0));
}

TEST(KAMTransform, RotationSpaceFollowsTheLimitLink)
{
    struct Case {
        const char* name;
        bool linked, active, limitOnly, forLimit, usesSpace;
    };
    // The space applies when a limit is linked and active and, in addition, the space is not
    // reserved for limits or the caller asks on behalf of one.
    const Case cases[] = {
        {"no link", false, true, false, true, false},
        {"inactive", true, false, false, true, false},
        {"active", true, true, false, false, true},
        {"for limits only", true, true, true, false, false},
        {"for limits only, asked for a limit", true, true, true, true, true},
    };
    const KgeRVector pre(0, 90, 0), angles(10, 0, 0);
    KgeRMatrix plain, spaced;
    KgeEulerXYZToRMatrix(plain, angles);
    // The kernel multiplies its second operand by its first, so spaced is plain x pre: the angles
    // act first, then the pre-rotation. No post-rotation is set, so that factor drops out.
    KgeRMatrixMult(spaced, KgeRMatrix(pre), plain);
    for (const Case& c : cases) {
        KAMLimit limit;
        limit.SetActive(c.active);
        KAMTransform transform;
        if (c.linked)
            transform.SetRLimit(&limit);
        transform.SetPreRM(pre);
        transform.SetRotationSpaceForLimitOnly(c.limitOnly);
        // The flag reports that a pre-rotation is stored, also in the cases where the conversion
        // leaves it out.
        EXPECT_TRUE(transform.HasPreRM());

        KgeRMatrix m;
        transform.DoF2LRM(m, angles, c.forLimit);
        EXPECT_LT(Diff3x3(m, c.usesSpace ? spaced : plain), 1e-15) << c.name;
        KgeRVector back;
        // The same forLimit value has to go both ways. Otherwise a matrix built with the space
        // would be decoded without it, and the angles would include the pre-rotation.
        transform.LRM2DoF(back, m, c.forLimit);
        EXPECT_TRUE(Near(back, {10, 0, 0}, 1e-12)) << c.name;
    }
}

TEST(KAMTransform, BlendRWithAndWithoutActiveLimit)
{
    struct Case {
        KgeRVector b;
        double inactiveZ, activeZ;
    };
    // Half of 90 is 45 either way. For 350 the blend without an active limit takes the short way,
    // treating it as -10 and giving -5, while an active limit blends the numbers as given: 0.5 *
    // 350 = 175.
    const Case cases[] = {{KgeRVector(0, 0, 90), 45, 45}, {KgeRVector(0, 0, 350), -5, 175}};
    KAMLimit limit;
    KAMTransform transform;
    for (const Case& c : cases) {
        KgeRVector out;
        transform.BlendR(out, KgeRVector(0, 0, 0), c.b, 0.5, 0.5);
        EXPECT_TRUE(Near(out, {0, 0, c.inactiveZ}, 1e-12)) << "null link";
        transform.SetRLimit(&limit);
        transform.BlendR(out, KgeRVector(0, 0, 0), c.b, 0.5, 0.5);
        EXPECT_TRUE(Near(out, {0, 0, c.inactiveZ}, 1e-12)) << "inactive limit";
        limit.SetActive(true);
        transform.BlendR(out, KgeRVector(0, 0, 0), c.b, 0.5, 0.5);
        EXPECT_TRUE(Near(out, {0, 0, c.activeZ}, 1e-12)) << "active limit";
        // The next row begins with the null link check, so the limit and the link both go back to
        // their initial state.
        limit.SetActive(false);
        transform.SetRLimit(nullptr);
    }
    KgeTVector t;
    // The weights are used as given and need not add up to 1: X is 0.25 * 1 + 2 * 3 = 6.25.
    transform.BlendT(t, KgeTVector(1, 2, 3), KgeTVector(3, 2, 1), 0.25, 2);
    EXPECT_TRUE(Near(t, {6.25, 4.5, 2.75}, 0.0));
    KgeSVector s;
    transform.BlendS(s, KgeSVector(1, 2, 3), KgeSVector(3, 2, 1), 1, -1);
    EXPECT_TRUE(Near(s, {-2, 0, 2}, 0.0));
}

TEST(KAMTransform, ScaleShearMatricesForEveryInheritType)
{
    const KgeSMatrix pgsm = ShearedScale();
    const KgeRMatrix lrm(15, -40, 70);
    const KgeSMatrix lsm(1.5, 0.5, 2);
    for (kAMInheritType type : kTypes) {
        KAMTransform transform;
        transform.SetInheritType(type);
        KgeSMatrix gsm;
        transform.LSM2GSM(gsm, pgsm, lsm, lrm);

        KgeMatrix expected;
        if (type == eInheritRrSs) {
            // This product carries the parent's translation row (1, 2, 3) along, and all 16
            // elements are compared below, so gsm must hold it too.
            KgeAMatrixMult(expected, pgsm, lsm);
        } else if (type == eInheritRSrs) {
            KgeMatrix p;
            // These two steps give lrm x pgsm x transpose(lrm), the parent's scale-shear as seen
            // along the child's axes. The local scaling then goes in front of it.
            KgeRMatrixMult(p, pgsm, lrm);
            KgeRMatrixMultTranspose(p, lrm, p);
            KgeRMatrixMult(expected, p, lsm);
        } else {
            KgeAMatrixCopy(expected, lsm);
        }
        EXPECT_LT(DiffN(gsm, expected, 16), 1e-14) << type;
    }

    // The way back, for the cases the pair inverts.
    KAMTransform transform;
    KgeSMatrix gsm, back;
    const KgeSMatrix diagonal(2, 2, 2);
    // Dividing out the uniform parent scale of 2 turns 4, 6, 8 into 2, 3, 4, with no rounding.
    transform.GSM2LSM(back, diagonal, KgeSMatrix(4, 6, 8), lrm, KgeSVector(1, 1, 1));
    EXPECT_TRUE(Near(back, {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4}, 0.0));

    transform.SetInheritType(eInheritRSrs);
    transform.LSM2GSM(gsm, pgsm, lsm, lrm);
    transform.GSM2LSM(back, pgsm, gsm, lrm, KgeSVector(1, 1, 1));
    EXPECT_LT(Diff3x3(back, lsm), 1e-14);

    // "Rrs" ignores the parent on the way up; on the way down it removes the parent's own
    // scaling, so the two agree when the parent's scale-shear is its own scaling.
    transform.SetInheritType(eInheritRrs);
    transform.LSM2GSM(gsm, pgsm, lsm, lrm);
    transform.GSM2LSM(back, KgeSMatrix(2, 5, 0.5), gsm, lrm, KgeSVector(2, 5, 0.5));
    EXPECT_LT(Diff3x3(back, lsm), 1e-14);

    // Unknown types write nothing.
    transform.SetInheritType(static_cast<kAMInheritType>(7));
    KgeSMatrix untouched(9, 9, 9);
    transform.LSM2GSM(untouched, pgsm, lsm, lrm);
    transform.GSM2LSM(untouched, pgsm, lsm, lrm, KgeSVector());
    EXPECT_TRUE(Near(untouched, {9, 0, 0, 0, 0, 9, 0, 0, 0, 0, 9}, 0.0));
}

TEST(KAMTransform, ScalingVectorsForEveryInheritType)
{
    struct Case {
        kAMInheritType type;
        double x, y, z;
    };
    // The parent's diag(2, 3, 4) seen through a quarter turn about Z swaps X and Y; "Rrs" first
    // takes the parent's own scaling (2, 1, 1) out.
    const Case cases[] = {{eInheritRrSs, 2, 3, 4}, {eInheritRSrs, 3, 2, 4}, {eInheritRrs, 3, 1, 4}};
    const KgeSMatrix pgsm(2, 3, 4);
    const KgeSVector pls(2, 1, 1);
    for (const Case& c : cases) {
        KAMTransform transform;
        transform.SetInheritType(c.type);
        KgeSVector gs, ls;
        // The local factors 1, 10 and 100 keep the axes apart in the result. For "Rrs" the
        // parent's 2, 3, 4 divided by 2, 1, 1 is 1, 3, 4, which the quarter turn swaps to 3, 1, 4,
        // so gs is (3, 10, 400).
        transform.LS2GS(gs, pgsm, KgeSVector(1, 10, 100), RotationZ(90), pls);
        EXPECT_TRUE(Near(gs, {c.x, 10 * c.y, 100 * c.z}, 1e-13)) << c.type;
        transform.GS2LS(ls, pgsm, gs, RotationZ(90), pls);
        EXPECT_TRUE(Near(ls, {1, 10, 100}, 1e-13)) << c.type;

        // The vector pair agrees with the matrix pair for "RSrs" and "RrSs".
        if (c.type == eInheritRrs)
            continue;
        // For "Rrs" the matrix form leaves the parent out and would give (1, 10, 100) instead of
        // (3, 10, 400), so that type does not get this far.
        KgeSMatrix gsm;
        transform.LSM2GSM(gsm, pgsm, KgeSMatrix(1, 10, 100), RotationZ(90));
        EXPECT_TRUE(Near(KgeSVector(gsm), {c.x, 10 * c.y, 100 * c.z}, 1e-13)) << c.type;
    }
    KAMTransform unknown;
    unknown.SetInheritType(static_cast<kAMInheritType>(-1));
    KgeSVector gs(7, 7, 7);
    unknown.LS2GS(gs, pgsm, KgeSVector(), RotationZ(90), pls);
    unknown.GS2LS(gs, pgsm, KgeSVector(), RotationZ(90), pls);
    EXPECT_TRUE(Near(gs, {7, 7, 7}, 0.0));
}

TEST(KAMTransform, GlobalMatricesForEveryInheritType)
{
    const KgeTVector gt(5, -6, 7);
    const KgeRMatrix grm(30, 10, -50);
    const KgeSMatrix gsm = ShearedScale();
    for (kAMInheritType type : kTypes) {
        KAMTransform transform;
        transform.SetInheritType(type);
        KgeAMatrix gx;
        // Element 3 belongs to the projective column. Presetting it to 4 shows whether the call
        // clears that column or leaves the caller's value in place.
        static_cast<double*>(gx)[3] = 4;
        transform.GTRSM2GX(gx, gt, grm, gsm);
        const double* g = gx;
        EXPECT_EQ(g[3], type == eInheritRrSs ? 4.0 : 0.0) << "only RrSs keeps column 3";

        // gx maps p to p gsm grm + gt.
        double expected[3] = {0.5, 2, -1}, actual[3];
        KgeTVectorMultRMatrix(actual, gx, expected);
        KgeTVectorAdd(actual, actual, gt);
        KgeTVectorMultRMatrix(expected, gsm, expected);
        KgeTVectorMultRMatrix(expected, grm, expected);
        KgeTVectorAdd(expected, expected, gt);
        EXPECT_LT(DiffN(actual, expected, 3), 1e-13) << type;

        KgeSMatrix shear;
        // gx holds gsm x grm in its 3x3 part, so taking grm out again must recover the shear as
        // well as the scaling.
        transform.GX2GSM(shear, gx, grm);
        EXPECT_LT(Diff3x3(shear, gsm), 1e-14) << type;
    }
}

TEST(KAMTransform, GlobalInverseForEveryInheritType)
{
    struct Case {
        kAMInheritType type;
        KgeSMatrix gsm;
    };
    // "RrSs" keeps axes orthogonal; the other types may shear.
    const Case cases[] = {{eInheritRrSs, KgeSMatrix(2, 0.5, -3)}, {eInheritRSrs, ShearedScale()}, {eInheritRrs, ShearedScale()}};
    for (const Case& c : cases) {
        KAMTransform transform;
        transform.SetInheritType(c.type);
        KgeAMatrix gx, inverse, product;
        transform.GTRSM2GX(gx, KgeTVector(1, 2, 3), KgeRMatrix(20, 30, 40), c.gsm);
        transform.GX2GXInv(inverse, gx);
        // The product is inverse x gx. The "RrSs" case has a negative Z scale, so the inverse must
        // also hold for a mirror.
        KgeAMatrixMult(product, gx, inverse);
        EXPECT_LT(DiffN(product, &KmIdentity[0][0], 16), 1e-13) << c.type;
    }
}

TEST(KAMTransform, GlobalDecomposition)
{
    KAMTransform transform;
    // With -1 the scaling has determinant -24. grm must stay a proper rotation, so the negative
    // sign has to end up in gsm.
    for (double mirror : {1.0, -1.0}) {
        KgeAMatrix gx;
        transform.GTRSM2GX(gx, KgeTVector(1, 2, 3), KgeRMatrix(20, 30, 40), KgeSMatrix(2, 3, 4 * mirror));
        KgeTVector gt;
        KgeRMatrix grm;
        KgeSMatrix gsm;
        transform.GX2GTRSM(gt, grm, gsm, gx);
        EXPECT_TRUE(Near(gt, {1, 2, 3}, 0.0));
        EXPECT_GT(KgeMatrix3Determinant(grm), 0.0) << "a proper rotation even for a mirror";
        // A mirror can be split into a rotation and signs in more than one way, so grm and gsm are
        // not compared with the inputs. What must hold is that they multiply back to gx.
        KgeAMatrix rebuilt;
        transform.GTRSM2GX(rebuilt, gt, grm, gsm);
        EXPECT_LT(DiffN(rebuilt, gx, 16), 1e-14) << mirror;
    }

    transform.SetInheritType(eInheritRSrs);
    KgeTVector gt(9, 9, 9);
    KgeRMatrix grm(10, 10, 10);
    KgeSMatrix gsm(9);
    // No decomposition takes place for this inherit type, and the preset values of all three
    // results must survive the call.
    transform.GX2GTRSM(gt, grm, gsm, KgeAMatrix(KgeTVector(1, 1, 1)));
    EXPECT_TRUE(Near(gt, {9, 9, 9}, 0.0));
    EXPECT_EQ(Diff3x3(grm, KgeRMatrix(10, 10, 10)), 0.0);
    EXPECT_TRUE(Near(KgeSVector(gsm), {9, 9, 9}, 0.0));
}

TEST(KAMTransform, CopiesKeepTheLimitLink)
{
    KAMLimit limit;
    KAMTransform transform;
    transform.SetRLimit(&limit);
    transform.SetSPivot(KgeTVector(1, 2, 3));
    transform.SetInheritType(eInheritRrs);
    transform.GetRotationSpace().GetRotationOrder().SetOrder(KAMRotationOrder::kSpheric);

    const KAMTransform copy(transform);
    KAMTransform assigned;
    assigned = transform;
    // The copy constructor and the assignment both copy the pointer to the limit, not the limit.
    // All three transforms then share one KAMLimit, which must stay alive while they use it.
    for (const KAMTransform* t : {&copy, static_cast<const KAMTransform*>(&assigned)}) {
        EXPECT_EQ(t->GetRLimit(), &limit);
        EXPECT_TRUE(t->HasSPivot());
        EXPECT_EQ(t->GetInheritType(), eInheritRrs);
        EXPECT_EQ(t->GetRotationSpace().GetRotationOrder().GetOrder(), KAMRotationOrder::kSpheric);
    }
}
