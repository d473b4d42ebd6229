#ifndef ZEL_TESTS_OBJECT_PROPERTYPAGEFIXTURE_H
#define ZEL_TESTS_OBJECT_PROPERTYPAGEFIXTURE_H

#include "object/kzelpropertyhandle.h"

#include <gtest/gtest.h>

#include <vector>

namespace zeltest {

/// Property names are interned: the symbol map lives for each test, and every page made
/// through Track is destroyed before it goes.
class PropertyPageTest : public ::testing::Test
{
protected:
    typedef zelsdk_2012_0::KZelPropertyPage Page;

    void SetUp() override { zelsdk_2012_0::KZelStringSymbol::AllocateGlobalStringSymbolMap(); }
    void TearDown() override
    {
        // Instances first: a class page that goes first would copy its values into them.
        for (auto it = mPages.rbegin(); it != mPages.rend(); ++it)
            (*it)->Destroy();
        mPages.clear();
        zelsdk_2012_0::KZelStringSymbol::FreeGlobalStringSymbolMap();
    }

    Page* Track(Page* page)
    {
        EXPECT_NE(page, nullptr);
        if (page)
            mPages.push_back(page);
        return page;
    }
    /// Forgets a page the test destroyed itself.
    void Untrack(Page* page)
    {
        for (auto it = mPages.begin(); it != mPages.end(); ++it) {
            if (*it == page) {
                mPages.erase(it);
                return;
            }
        }
    }

    std::vector<Page*> mPages;
};

} // namespace zeltest

#endif
