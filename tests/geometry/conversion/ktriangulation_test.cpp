/*
 * Checks the strip routine that cuts an n-cornered polygon into n - 2 triangles from the corner
 * count alone, without positions. A helper sizes and marks the output; small counts are then
 * compared with fixed lists, and counts up to 200 by their sides, corner use, winding and area.
 * The last test covers matrix, normalize and cross product helpers and shares no data with the
 * strip.
 */
#include "geometry/conversion/ktriangulation.h"
#include "math/kgekernels.h"
#include "math/kmeuler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace zelsdk_2012_0;

std::vector<int> Strip(int n)
{
    // The output holds 3 * (n - 2) indices, 18 for n = 8. The fill of -1 is no corner, so an entry
    // left unwritten fails the comparisons.
    std::vector<int> triangles(n >= 3 ? static_cast<size_t>(3 * (n - 2)) : 0, -1);
    KTriangulation(triangles.data(), n);
    return triangles;
}

TEST(KTriangulation, AlternatesBetweenTheEndsOfTheCornerList)
{
    struct Case
    {
        int n;
        std::vector<int> triangles;
    };
    const Case cases[] = {
        {3, {0, 1, 2}},
        {4, {0, 1, 2, 2, 3, 0}},
        {5, {0, 1, 2, 2, 3, 0, 0, 3, 4}},
        {6, {0, 1, 2, 2, 3, 0, 0, 3, 5, 3, 4, 5}},
        {8, {0, 1, 2, 2, 3, 0, 0, 3, 7, 3, 4, 7, 7, 4, 6, 4, 5, 6}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Strip(c.n), c.triangles) << c.n << " corners";
}

TEST(KTriangulation, EveryCornerAndEverySideOnceForAnyCount)
{
    for (int n = 3; n <= 200; ++n) {
        const std::vector<int> triangles = Strip(n);
        std::vector<int> sides(static_cast<size_t>(n), 0);
        std::vector<int> uses(static_cast<size_t>(n), 0);
        double area = 0.0;
        for (size_t t = 0; t < triangles.size(); t += 3) {
            for (int k = 0; k < 3; ++k) {
                const int from = triangles[t + k];
                const int to = triangles[t + (k + 1) % 3];
                ASSERT_TRUE(from >= 0 && from < n) << n;
                ++uses[static_cast<size_t>(from)];
                // A side counts when walked from i to i + 1, the last one from n - 1 to 0.
                // Diagonals add nothing and a side walked backwards is missed, so a count of 1
                // proves the direction too.
                if (to == (from + 1) % n)
                    ++sides[static_cast<size_t>(from)];
            }
            // On a regular polygon every triangle turns the polygon's way.
            auto at = [n](int i) { return std::make_pair(std::cos(2 * M_PI * i / n), std::sin(2 * M_PI * i / n)); };
            const auto a = at(triangles[t]);
            const auto b = at(triangles[t + 1]);
            const auto c = at(triangles[t + 2]);
            const double twice =
                (b.first - a.first) * (c.second - a.second) - (b.second - a.second) * (c.first - a.first);
            EXPECT_GT(twice, 0.0) << n << " corners, triangle " << t / 3;
            area += twice / 2;
        }
        EXPECT_EQ(sides, std::vector<int>(static_cast<size_t>(n), 1)) << n;
        for (int use : uses)
            EXPECT_GE(use, 1) << n;
        EXPECT_NEAR(area, n * std::sin(2 * M_PI / n) / 2, 1e-9) << n << ": the strip covers the polygon";
    }
}

TEST(KTriangulation, FewerThanThreeCornersWriteNothing)
{
    for (int n : {-1, 0, 1, 2}) {
        int guard[3] = {7, 7, 7};
        KTriangulation(guard, n);
        EXPECT_EQ(guard[0], 7) << n;
    }
    // Five corners would mean nine writes, so the call has to return before the first one; there
    // is no value to compare afterwards.
    KTriangulation(nullptr, 5);
}

// The look-at helpers' frame routines hold the edge cases the strip's callers rely on.
TEST(KTriangulation, FrameHelpersHoldTheirEdgeCases)
{
    double rotation[16];
    KgeAMatrixSetIdentity(rotation);
    double angles[3];
    KgeRMatrixToEulerXYZ(angles, rotation);
    EXPECT_EQ(angles[0], 0.0);
    EXPECT_EQ(angles[1], 0.0);
    // -0.0 compares equal to 0.0, so the sign needs its own check.
    EXPECT_TRUE(std::signbit(angles[1])) << "asin(0) times the negative factor";
    EXPECT_EQ(angles[2], 0.0);

    // m[0][2] = 1: the gimbal branch reads row 2.
    const double gimbal[16] = {0, 0, 1, 0, 0, 1, 0, 0, -0.6, -0.8, 0, 0, 0, 0, 0, 1};
    KgeRMatrixToEulerXYZ(angles, gimbal);
    // Row 2 starts with -0.6 and -0.8; the expected angle takes both with their signs flipped,
    // about 53.13 degrees.
    EXPECT_DOUBLE_EQ(angles[0], std::atan2(0.8, 0.6) * 57.29577951308232);
    EXPECT_EQ(angles[1], -90.0);
    EXPECT_EQ(angles[2], 0.0);

    double in[3] = {3, 4, 0};
    KgeVectorNormalize(in, in, 3);
    EXPECT_EQ(in[0], 0.6);
    EXPECT_EQ(in[1], 0.8);
    double cross[4];
    const double x[4] = {1, 0, 0, 0};
    const double y[4] = {0, 1, 0, 0};
    KgeTVectorCross(cross, x, y);
    EXPECT_EQ(cross[2], 1.0);
}

} // namespace
