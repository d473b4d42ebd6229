#ifndef ZEL_TESTS_GEOMETRY_KZELLAYERTESTSUPPORT_H
#define ZEL_TESTS_GEOMETRY_KZELLAYERTESTSUPPORT_H

#include "../support/managerfixture.h"

#include "geometry/kzellayercontainer.h"
#include "geometry/kzellayerelementarray.h"

#include <gtest/gtest.h>

#include <vector>

namespace zeltest {

/// A manager and one layer container made in it.
class LayerContainerTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ManagerTest::SetUp());
        mContainer = KZelLayerContainer::Create(mManager, "container");
        ASSERT_NE(mContainer, nullptr);
    }

    KZelLayerContainer* mContainer = nullptr;
};

/// The values of an int array, read one by one.
inline std::vector<int> ValuesOf(const KZelLayerElementArrayTemplate<int>& array)
{
    std::vector<int> values;
    for (int i = 0; i < array.GetCount(); ++i)
        values.push_back(array.GetAt(i));
    return values;
}

} // namespace zeltest

#endif
