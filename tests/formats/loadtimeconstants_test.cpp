/*
 * Checks that the vectors of a global camera and a global string already hold their values when a
 * test reads them, with no setup call first.
 */
#include "formats/collada/zelcolladaid.h"
#include "formats/native/kzelzel6lastcamera.h"

#include <gtest/gtest.h>

using namespace zelsdk_2012_0;

namespace {

TEST(LoadTimeConstants, HoldTheirValuesBeforeAnyCall)
{
    for (const KZelVector4* vector :
         {&gZel6LastCamera.mPosition, &gZel6LastCamera.mUpVector, &gZel6LastCamera.mInterestPosition}) {
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ((*vector)[i], 0.0);
    }
    EXPECT_STREQ(ZEL_COLLADA::COLLADA_ID.Buffer(), "COLLADA_ID");
}

} // namespace
