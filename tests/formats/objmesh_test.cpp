// The normal and index helpers of the OBJ reader's polygon groups.

#include "objdxftestsupport.h"

#include "formats/mesh/kzelobjmesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace zeltest {

namespace {

using namespace zelsdk_2012_0;

// Checks three free functions against fixed inputs. Two of them are driven by tables whose rows
// hold the arguments and the expected result. FillNormals goes through a fixture: a test adds
// faces to mMesh with Face, passes the mesh with the vertex and normal lists to FillNormals, then
// reads the result from the corners' normal indices and from the growth of mNormals. A normal
// index of -1 marks a corner without one, and new normals are appended, so index 0 still means the
// fixture's own normal.
TEST(ObjMesh, ComputeDefaultNormal)
{
    const struct
    {
        const char* mName;
        KZelVector4 mPoints[3];
        KZelVector4 mNormal;
    } cases[] = {
        {"counter-clockwise in XY", {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(0, 1, 0)},
         KZelVector4(0, 0, 1)},
        {"clockwise in XY", {KZelVector4(0, 0, 0), KZelVector4(0, 1, 0), KZelVector4(1, 0, 0)}, KZelVector4(0, 0, -1)},
        {"a large triangle has a unit normal", {KZelVector4(0, 0, 5), KZelVector4(0, 40, 5), KZelVector4(0, 0, 25)},
         KZelVector4(1, 0, 0)},
        {"points on a line have none", {KZelVector4(0, 0, 0), KZelVector4(1, 1, 1), KZelVector4(2, 2, 2)},
         KZelVector4(0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_TRUE(Near(ComputeDefaultNormal(c.mPoints), c.mNormal));
    }
}

TEST(ObjMesh, SwapArrayIndex)
{
    // The expected place is (mA % mC) * mB + mA / mC. For 5, 2, 3 that is 2 * 2 + 1 = 5, and for
    // 3, 2, 3 it is 0 * 2 + 1 = 1. In the last row the remainder is 1, so INT_MAX + INT_MAX / 2
    // does not fit and -1 is expected.
    const struct
    {
        int mA, mB, mC, mIndex;
    } cases[] = {
        {0, 2, 3, 0}, {1, 2, 3, 2}, {2, 2, 3, 4}, {3, 2, 3, 1}, {5, 2, 3, 5},
        {7, 4, 1, 7},           // one column: the same place
        {4, 2, 0, -1},          // no columns
        {4, 2, -3, -1},         // fewer than none
        {INT_MAX, INT_MAX, 2, -1},     // beyond an int
    };
    for (const auto& c : cases)
        EXPECT_EQ(SwapArrayIndex(c.mA, c.mB, c.mC), c.mIndex) << c.mA << " " << c.mB << " " << c.mC;
    // Rows of three stored column by column: every place is taken once.
    std::vector<int> places;
    for (int k = 0; k < 12; ++k)
        places.push_back(SwapArrayIndex(k, 4, 3));
    // Once sorted, twelve distinct places can only read 0 to 11, so a repeated or skipped place
    // shows as a mismatch.
    std::sort(places.begin(), places.end());
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(places[static_cast<size_t>(k)], k);
}

class FillNormalsTest : public ::testing::Test
{
protected:
    /// A face of the corners (vertex, normal), in smoothing group s.
    void Face(int s, std::vector<std::pair<int, int>> corners)
    {
        // The face records the current corner count as its first corner, so it must be added
        // before its corners are.
        mMesh.mFaces.push_back(KObjFace{static_cast<uint32_t>(mMesh.mCorners.size()), static_cast<int>(corners.size()),
                                        nullptr, nullptr, s});
        for (const auto& corner : corners) {
            mMesh.mCorners.push_back(KObjCorner{corner.first, -1, corner.second});
            // One corner without a normal turns the flag off, and later complete faces cannot turn
            // it on again.
            mMesh.mAllNormals = mMesh.mAllNormals && corner.second >= 0;
        }
    }
    KZelVector4 NormalAt(size_t corner) const
    {
        // Valid only for a corner that has a normal: an index of -1 would become a huge subscript.
        return mNormals[static_cast<size_t>(mMesh.mCorners[corner].mNormal)];
    }

    // A unit square in XY, cut along its diagonal 0-2, and a point above it.
    std::vector<KZelVector4> mVertices = {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(1, 1, 0),
                                          KZelVector4(0, 1, 0), KZelVector4(0, 0, 1)};
    // Points along X, unlike the normals computed for the faces below, so a kept normal and a
    // computed one cannot be confused.
    std::vector<KZelVector4> mNormals = {KZelVector4(1, 0, 0, 1)};
    KObjMesh mMesh;
};

TEST_F(FillNormalsTest, ASmoothingGroupSharesOneNormalAVertex)
{
    Face(1, {{0, -1}, {1, -1}, {2, -1}}); // normal (0, 0, 1)
    Face(1, {{0, -1}, {2, -1}, {4, 0}});  // normal (1, -1, 0)/sqrt(2); its last corner has (1, 0, 0)
    ASSERT_TRUE(FillNormals(mMesh, mVertices, mNormals));
    EXPECT_TRUE(mMesh.mAllNormals);
    const double h = 1 / std::sqrt(2.0);
    // Vertices 0 and 2 sum both faces' normals; vertex 1 has only the first's.
    const double length = std::sqrt(2 * h * h + 1);
    const KZelVector4 mean(h / length, -h / length, 1 / length, 1);
    EXPECT_TRUE(Near(NormalAt(0), mean));
    EXPECT_TRUE(Near(NormalAt(1), KZelVector4(0, 0, 1)));
    EXPECT_TRUE(Near(NormalAt(2), NormalAt(4)));
    EXPECT_EQ(mMesh.mCorners[0].mNormal, mMesh.mCorners[3].mNormal) << "one appended normal a vertex";
    EXPECT_EQ(mMesh.mCorners[5].mNormal, 0) << "a corner with a normal keeps it";
    EXPECT_EQ(mNormals.size(), 4u) << "vertices 0, 1 and 2 each gained one";
}

TEST_F(FillNormalsTest, GroupZeroGivesAFaceLackingANormalItsOwnOnEveryCorner)
{
    // Only the middle corner lacks a normal, yet the outer two must also give up index 0 for the
    // face's own normal.
    Face(0, {{0, 0}, {1, -1}, {2, 0}});
    Face(0, {{0, 0}, {2, 0}, {3, 0}});
    ASSERT_TRUE(FillNormals(mMesh, mVertices, mNormals));
    ASSERT_EQ(mNormals.size(), 2u);
    for (size_t k = 0; k < 3; ++k)
        EXPECT_TRUE(Near(NormalAt(k), KZelVector4(0, 0, 1))) << k;
    for (size_t k = 3; k < 6; ++k)
        EXPECT_EQ(mMesh.mCorners[k].mNormal, 0) << "a face with all its normals is left alone";
}

TEST_F(FillNormalsTest, GroupsDoNotMix)
{
    Face(1, {{0, -1}, {1, -1}, {2, -1}});
    Face(2, {{0, -1}, {2, -1}, {4, -1}});
    ASSERT_TRUE(FillNormals(mMesh, mVertices, mNormals));
    EXPECT_TRUE(Near(NormalAt(0), KZelVector4(0, 0, 1)));
    EXPECT_NE(mMesh.mCorners[0].mNormal, mMesh.mCorners[3].mNormal);
}

TEST_F(FillNormalsTest, CornersOutsideTheListsChangeNothing)
{
    // With five vertices and one normal, these are a vertex past the end, a normal past the end
    // and a negative vertex. The bad corner comes last, so two good corners precede it and must
    // still be left unfilled.
    for (const auto& corner : {std::pair<int, int>{5, -1}, std::pair<int, int>{0, 1}, std::pair<int, int>{-1, -1}}) {
        // Only the mesh is renewed for each corner; mNormals carries over, so an entry appended in
        // one pass would also fail the size check in the next.
        mMesh = KObjMesh();
        Face(1, {{0, -1}, {1, -1}, corner});
        const std::vector<KObjCorner> before = mMesh.mCorners;
        EXPECT_FALSE(FillNormals(mMesh, mVertices, mNormals));
        EXPECT_EQ(mNormals.size(), 1u);
        EXPECT_EQ(mMesh.mCorners.size(), before.size());
        EXPECT_EQ(mMesh.mCorners[0].mNormal, -1);
    }
}

} // namespace

} // namespace zeltest
