/*
 * Checks that colour components are held to the range 0 to 1 when a colour is built, set, copied
 * or assigned. A write through the index operator skips the clamp, so IsValid fails until a copy
 * or an assignment brings the value back into range. NaN slips through the clamp and is caught by
 * IsValid.
 */
#include "math/kzelcolor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zelsdk_2012_0;

TEST(KZelColor, ConstructionSetAndAssignmentClamp)
{
    struct Case {
        double in, stored;
    };
    const Case cases[] = {{1.5, 1}, {-0.2, 0}, {0.5, 0.5}, {0, 0}, {1, 1}, {-INFINITY, 0}, {INFINITY, 1}};
    for (const Case& c : cases) {
        const KZelColor built(c.in, c.in, c.in, c.in);
        KZelColor set;
        set.Set(0.5, c.in, 0.5, c.in);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(built[i], c.stored) << c.in;
        EXPECT_EQ(set[1], c.stored) << c.in;
        EXPECT_EQ(set[3], c.stored) << c.in;
        EXPECT_TRUE(built.IsValid() && set.IsValid());
    }
    EXPECT_EQ(KZelColor(), KZelColor(1, 1, 1, 1));

    KZelColor written(0.2, 0.4, 0.6, 0.8);
    written[1] = 2.0;
    EXPECT_EQ(written[1], 2.0) << "writes through the index operator are not clamped";
    EXPECT_FALSE(written.IsValid());
    KZelColor assigned;
    assigned = written;
    EXPECT_EQ(assigned, KZelColor(0.2, 1, 0.6, 0.8));
    EXPECT_TRUE(assigned.IsValid());
    EXPECT_EQ(KZelColor(written), assigned) << "copies clamp as well";
}

TEST(KZelColor, NaNPassesTheClampButNotTheChecks)
{
    const KZelColor c(NAN, 0.5, 0.5, 1);
    EXPECT_TRUE(std::isnan(c[0]));
    EXPECT_FALSE(c.IsValid());
    // Only component 0, the NaN, can make c differ from itself.
    EXPECT_NE(c, c);
}
