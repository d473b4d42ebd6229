/*
 * Checks the two-, three- and four-element vector templates over doubles, and the same templates
 * nested so that a vector of four rows acts as a 4x4 matrix. The tests go from construction
 * through assignment by shorter vectors or single elements to access by base reference or flat
 * buffer. Equality, on which the earlier tests lean, is itself pinned down at the end.
 */
#include "math/zelvectortemplate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zelsdk_2012_0;

namespace {

using Vector2 = zelVectorTemplate2<double>;
using Vector3 = zelVectorTemplate3<double>;
using Vector4 = zelVectorTemplate4<double>;
using Matrix = zelVectorTemplate4<zelVectorTemplate4<double>>;
using ThreeRows = zelVectorTemplate3<zelVectorTemplate4<double>>;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each element names its own place, so m[2][3] is 23 and a swapped or shifted row shows up in a
// comparison.
Matrix Numbered()
{
    Matrix m;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = 10 * i + j;
    return m;
}

} // namespace

TEST(ZelVectorTemplate, ConstructionFillsEveryElement)
{
    const Matrix zero;
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(zero.Buffer()[k], 0.0) << k; // not the identity

    EXPECT_EQ(Vector2(), Vector2(0, 0));
    EXPECT_EQ(Vector3(), Vector3(0, 0, 0));
    EXPECT_EQ(Vector4(), Vector4(0, 0, 0, 0));
    EXPECT_EQ(Vector2(7), Vector2(7, 7));
    EXPECT_EQ(Vector3(7), Vector3(7, 7, 7));
    EXPECT_EQ(Vector4(7), Vector4(7, 7, 7, 7));

    const Vector4 row(1, 2, 3, 4);
    const Matrix same(row);
    const Matrix rows(Vector4(1), Vector4(2), Vector4(3), Vector4(4));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(same[i], row) << i;
        EXPECT_EQ(rows[i], Vector4(i + 1)) << i;
    }
}

TEST(ZelVectorTemplate, AssignmentFromFewerElementsKeepsTheRest)
{
    Vector4 v(1, 2, 3, 4);
    v = Vector3(7, 8, 9);
    EXPECT_EQ(v, Vector4(7, 8, 9, 4));
    v = 5.0;
    EXPECT_EQ(v, Vector4(5));

    Vector2 pair(1, 2);
    pair = 3.0;
    EXPECT_EQ(pair, Vector2(3));

    Matrix m = Numbered();
    // Three rows are replaced and the last keeps its numbered values, 30 to 33.
    m = ThreeRows(Vector4(1), Vector4(2), Vector4(3));
    EXPECT_EQ(m, Matrix(Vector4(1), Vector4(2), Vector4(3), Vector4(30, 31, 32, 33)));
    // An element of Matrix is a whole row, so one Vector4 fills all four rows, just as 5.0 filled
    // v.
    m = Vector4(6, 7, 8, 9);
    EXPECT_EQ(m, Matrix(Vector4(6, 7, 8, 9)));
}

TEST(ZelVectorTemplate, ViewsAndBufferShareTheStorage)
{
    Vector4 v(1, 2, 3, 4);
    Vector3& front = v;
    front[2] = 30;
    EXPECT_EQ(v, Vector4(1, 2, 30, 4));
    EXPECT_EQ(v.Buffer()[3], 4.0);

    Matrix m = Numbered();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(m.Buffer()[4 * i + j], m[i][j]) << i << "," << j;
    ThreeRows& top = m;
    top[1][3] = -1;
    EXPECT_EQ(m[1][3], -1.0);
    m.Buffer()[15] = 99;
    EXPECT_EQ(m[3][3], 99.0);
}

TEST(ZelVectorTemplate, ComparisonIsExactPerElement)
{
    EXPECT_NE(Vector2(kNaN, 0), Vector2(kNaN, 0));
    // The two zeros differ in their bits but compare equal, so comparison cannot be done on raw
    // bytes.
    EXPECT_EQ(Vector3(-0.0, 1, 2), Vector3(0.0, 1, 2));
    EXPECT_NE(Vector3(0, 1, 2), Vector3(0, 1, 2 + 1e-12));
    EXPECT_NE(Vector4(1, 2, 3, 4), Vector4(1, 2, 3, 5)); // the last element counts too

    Matrix changed = Numbered();
    changed[3][3] += 1e-9;
    EXPECT_NE(changed, Numbered());
    EXPECT_FALSE(changed == Numbered());
    // A copy with the very same NaN still differs from its source.
    changed[3][3] = kNaN;
    Matrix alsoNaN = changed;
    EXPECT_NE(changed, alsoNaN);
}
