/*
 * Builds against the main SDK header and uses a string and an array once.
 */
#include "zelsdk.h"
#include <gtest/gtest.h>
using namespace zelsdk_2012_0;
TEST(Smoke, Builds) { KString s("a"); KArrayTemplate<double> a; a.Add(1.0); EXPECT_EQ(a.GetCount(), 1); EXPECT_EQ(s, "a"); }
