/*
 * Exercises a transform record that holds one rotation as a matrix, as angles and as a quaternion,
 * and converts between them only when a getter asks. GetValid reports which forms are current as a
 * sum of bits: 1 for the matrix, 2 for the angles, 4 for the quaternion. A rotation setter leaves
 * its own form current and the others stale, and a getter brings the form it returns up to date.
 * Row accessors such as GetI skip that step, so GetM has to run first wherever the matrix may be
 * stale.
 */
#include "math/kgexform.h"

#include "math/kgekernels.h"
#include "math/kmeuler.h"
#include "mathtesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace zelsdk_2012_0;
using namespace mathtesting;

TEST(KgeXForm, ValidFormsAfterConstructionAndEachSetter)
{
    const KgeTVector t(1, 2, 3);
    const KgeRVector r(10, 20, 30);
    const KgeQuaternion q(KgeRVector(5, 6, 7));
    const double array[4][4] = {{1, 0, 0, 9}, {0, 1, 0, 9}, {0, 0, 1, 9}, {4, 5, 6, 1}};
    struct Case
    {
        const char* name;
        std::function<void(KgeXForm&)> apply;
        int valid;
    };
    // Each case starts from a default record, whose three forms all agree, so a refused order or a
    // translation setter leaves 7. "SetR then GetQ" also ends at 7, because the way from angles to
    // quaternion brings the matrix up to date (2 + 1 + 4), while "SetQ then GetR" ends at 6 with
    // the matrix still stale.
    const std::vector<Case> cases = {
        {"default", [](KgeXForm&) {}, 7},
        {"from translation", [&](KgeXForm& x) { x = KgeXForm(t); }, 7},
        {"from angles", [&](KgeXForm& x) { x = KgeXForm(r); }, 2},
        {"from ordered angles", [&](KgeXForm& x) { x = KgeXForm(r, 4); }, 1},
        {"from translation and quaternion", [&](KgeXForm& x) { x = KgeXForm(t, q); }, 5},
        {"from translation and angles", [&](KgeXForm& x) { x = KgeXForm(t, r); }, 3},
        {"from translation and ordered angles", [&](KgeXForm& x) { x = KgeXForm(t, r, 4); }, 1},
        {"from an array", [&](KgeXForm& x) { x = KgeXForm(array); }, 1},
        {"from a matrix", [&](KgeXForm& x) { x = KgeXForm(KgeAMatrix(r)); }, 1},
        {"SetM", [&](KgeXForm& x) { x.SetM(KgeAMatrix(r)); }, 1},
        {"assign an affine matrix", [&](KgeXForm& x) { x = KgeAMatrix(r); }, 1},
        {"assign a rotation matrix", [&](KgeXForm& x) { x = KgeRMatrix(r); }, 1},
        {"assign a translation matrix", [&](KgeXForm& x) { x = KgeTMatrix(1, 2, 3); }, 1},
        {"assign an array", [&](KgeXForm& x) { x = array; }, 1},
        {"SetT", [&](KgeXForm& x) { x.SetT(t); }, 7},
        {"SetTY", [](KgeXForm& x) { x.SetTY(4); }, 7},
        {"SetR", [&](KgeXForm& x) { x.SetR(r); }, 2},
        {"SetR of three angles", [](KgeXForm& x) { x.SetR(1, 2, 3); }, 2},
        {"SetRZ", [](KgeXForm& x) { x.SetRZ(45); }, 2},
        {"SetR in an order", [&](KgeXForm& x) { x.SetR(r, 6); }, 1},
        {"SetR in a refused order", [&](KgeXForm& x) { x.SetR(r, 13); }, 7},
        {"SetQ", [&](KgeXForm& x) { x.SetQ(q); }, 4},
        {"SetR then GetQ", [&](KgeXForm& x) { x.SetR(r); x.GetQ(); }, 7},
        {"SetQ then GetR", [&](KgeXForm& x) { x.SetQ(q); x.GetR(); }, 6},
        {"SetQ then SetT", [&](KgeXForm& x) { x.SetQ(q); x.SetT(t); }, 4},
        {"SetQ then GetM", [&](KgeXForm& x) { x.SetQ(q); x.GetM(); }, 5},
        {"multiply", [&](KgeXForm& x) { x.SetR(r); x *= KgeXForm(r); }, 1},
        {"divide", [&](KgeXForm& x) { x.SetQ(q); x /= KgeXForm(r); }, 1},
    };
    for (const Case& c : cases) {
        KgeXForm x;
        c.apply(x);
        EXPECT_EQ(x.GetValid(), c.valid) << c.name;
    }
}

TEST(KgeXForm, StaleFormsAreRecomputedFromTheValidOne)
{
    KgeXForm x(KgeRVector(0, 90, 0));
    EXPECT_TRUE(Near(x.GetI(), {1, 0, 0}, 0.0)) << "rows are read as stored";
    // GetM is called for its side effect: it builds the matrix from the angles, and 90 degrees
    // about Y turns the first row from (1, 0, 0) into (0, 0, -1).
    x.GetM();
    EXPECT_TRUE(Near(x.GetI(), {0, 0, -1}, 1e-15));

    // Quaternion to angles goes through scratch storage: the matrix stays stale.
    KgeXForm y;
    y.SetQ(KgeQuaternion(KgeRVector(10, 20, 30)));
    EXPECT_TRUE(Near(y.GetR(), {10, 20, 30}, 1e-12));
    EXPECT_TRUE(Near(y.GetI(), {1, 0, 0}, 0.0));
    EXPECT_LE(Diff3x3(y.GetM(), KgeRMatrix(10, 20, 30)), 1e-12);

    KgeXForm z;
    z.SetR(10, 20, 30);
    EXPECT_LE(DiffN(z.GetQ(), KgeQuaternion(KgeRVector(10, 20, 30)), 4), 1e-15);

    // The translation is current whatever the rotation forms.
    KgeXForm w;
    w.SetQ(KgeQuaternion(KgeRVector(1, 2, 3)));
    w.SetT(KgeTVector(4, 5, 6));
    EXPECT_TRUE(Near(w.GetT(), {4, 5, 6, 1}, 0.0));
    EXPECT_EQ(w.GetTZ(), 6.0);
}

TEST(KgeXForm, SettingOneAngleKeepsTheOtherTwo)
{
    // Only the matrix is current here, so SetRX has to derive all three angles from it before
    // replacing one; otherwise 20 and 30 would be lost.
    KgeXForm x(KgeAMatrix(KgeRVector(10, 20, 30)));
    x.SetRX(45);
    EXPECT_TRUE(Near(x.GetR(), {45, 20, 30}, 1e-12));
    EXPECT_LE(Diff3x3(x.GetM(), KgeRMatrix(45, 20, 30)), 1e-12);
}

TEST(KgeXForm, OrderedAnglesAndTheGimbalBand)
{
    // The sine of 89.95 degrees is about 0.9999996, above the 0.999999 at which the X-Y-Z
    // conversion snaps the middle angle to 90.
    KgeXForm x(KgeAMatrix(KgeRVector(10, 89.95, 0)));
    KgeRVector angles;
    x.GetR(angles, 0);
    EXPECT_EQ(angles[1], 90.0) << "order 0 uses the X-Y-Z conversion and its band";
    x.GetR(angles, 2);
    KgeRMatrix back(angles, 2);
    EXPECT_LE(Diff3x3(back, x.GetM()), 1e-12) << "order 2 uses the general conversion";

    KgeXForm y;
    y.SetR(KgeRVector(10, 20, 30), 8);
    EXPECT_LE(Diff3x3(y.GetM(), KgeRMatrix(10, 20, 30, 8)), 0.0);
    KgeRVector untouched(7, 7, 7);
    y.GetR(untouched, -1);
    EXPECT_TRUE(Near(untouched, {7, 7, 7}, 0.0));
}

TEST(KgeXForm, MatrixAssignmentsTakeTheirKindAndKeepTheProjectiveColumn)
{
    KgeXForm x;
    x.SetT(KgeTVector(1, 2, 3));
    x = KgeRMatrix(0, 0, 90);
    EXPECT_TRUE(Near(x.GetT(), {0, 0, 0}, 0.0)) << "a rotation matrix has a zero translation row";
    x = KgeTMatrix(4, 5, 6);
    EXPECT_LE(Diff3x3(x.GetM(), &KmIdentity[0][0]), 0.0) << "a translation matrix has the identity rotation";

    // The 9s in column 3 must not reach the record, which keeps its own zeros there, while the 2
    // in the corner must.
    const double array[4][4] = {{1, 0, 0, 9}, {0, 1, 0, 9}, {0, 0, 1, 9}, {4, 5, 6, 2}};
    KgeXForm fromArray, fromMatrix;
    fromArray = array;
    KgeAMatrix source;
    for (int i = 0; i < 16; ++i)
        source[i] = array[i / 4][i % 4];
    fromMatrix.SetM(source);
    EXPECT_TRUE(Near(fromArray.GetM(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 2}, 0.0));
    EXPECT_LE(DiffN(fromArray.GetM(), fromMatrix.GetM(), 16), 0.0);
}

TEST(KgeXForm, CopiesTakeEveryValue)
{
    const double array[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {4, 5, 6, 1}};
    KgeAMatrix source(array);
    // Index 7 is row 1, column 3, the entry that GetJ()[3] reads back. SetQ then makes the matrix
    // stale, so the copies below must carry over stale storage as well as the current form.
    source[7] = 3;
    KgeXForm a(source);
    a.SetQ(KgeQuaternion(0, 0, 1, 0));
    KgeXForm b;
    b = a;
    EXPECT_EQ(b.GetValid(), 4);
    EXPECT_EQ(b.GetJ()[3], 3.0) << "the projective column is copied too";
    EXPECT_EQ(KgeXForm(a).GetJ()[3], 3.0);
}

TEST(KgeXForm, ProductsApplyThisRecordFirst)
{
    KgeXForm a(KgeTVector(1, 0, 0), KgeRVector(0, 0, 90));
    const KgeXForm b(KgeTVector(0, 2, 0), KgeRVector(90, 0, 0));
    KgeXForm product(a);
    product *= b;
    // The point (1, 0, 0) through a: rotated to (0, 1, 0), moved to (1, 1, 0); through b: rotated
    // about X to (1, 0, 1), moved to (1, 2, 1).
    const KgeTVector p(1, 0, 0);
    KgeTVector out;
    // Points are row vectors, multiplied from the left and then translated, which is why the left
    // factor of a product acts first.
    KgeTVectorMultRMatrix(out, product.GetM(), p);
    KgeTVectorAdd(out, out, product.GetT());
    EXPECT_TRUE(Near(out, {1, 2, 1}, 1e-15));

    product /= b;
    EXPECT_LE(DiffN(product.GetM(), a.GetM(), 15), 1e-15);

    // Only the angles are current before the product. Multiplying the stored matrix without
    // refreshing it would give the identity instead of the rotation.
    KgeXForm fromAngles(KgeRVector(10, 20, 30));
    fromAngles *= KgeXForm();
    EXPECT_EQ(fromAngles.GetValid(), 1);
    EXPECT_LE(Diff3x3(fromAngles.GetM(), KgeRMatrix(10, 20, 30)), 1e-15);
}
