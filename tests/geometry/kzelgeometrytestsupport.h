#ifndef ZEL_TESTS_GEOMETRY_KZELGEOMETRYTESTSUPPORT_H
#define ZEL_TESTS_GEOMETRY_KZELGEOMETRYTESTSUPPORT_H

#include "kzellayertestsupport.h"

#include "math/kzelvector4.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zeltest {

/// A manager in which the test makes its objects; the manager destroys them after the test.
class GeometryTest : public ManagerTest
{
protected:
    template <typename T>
    T* Make(const char* name = "")
    {
        T* object = T::Create(mManager, name);
        EXPECT_NE(object, nullptr);
        return object;
    }
};

/// x, y, z and w each within 1e-9.
inline ::testing::AssertionResult SameVector(const KZelVector4& actual, const KZelVector4& expected)
{
    for (int i = 0; i < 4; ++i) {
        if (!(std::fabs(actual[i] - expected[i]) <= 1e-9))
            return ::testing::AssertionFailure() << "(" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", "
                                                 << actual[3] << ") is not (" << expected[0] << ", " << expected[1]
                                                 << ", " << expected[2] << ", " << expected[3] << ")";
    }
    return ::testing::AssertionSuccess();
}

} // namespace zeltest

#endif
