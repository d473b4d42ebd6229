#include "io/kzelrenamingstrategy.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace zelsdk_2012_0;

TEST(RenamingStrategyTest, NoPrefixNameDropsTheTextUpToTheFirstSeparator)
{
    const struct
    {
        const char* mName;
        const char* mExpected;
    } cases[] = {
        {"Model::Arm", "Arm"}, {"a::b::c", "b::c"}, {"Arm", "Arm"}, {"::", ""}, {"a:b", "a:b"}, {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_STREQ(KZelRenamingStrategy::NoPrefixName(c.mName), c.mExpected);
        EXPECT_STREQ(KZelRenamingStrategy::NoPrefixName(KString(c.mName)), c.mExpected);
    }
    EXPECT_STREQ(KZelRenamingStrategy::NoPrefixName(static_cast<const char*>(nullptr)), "");
}

TEST(RenamingStrategyTest, NoPrefixNameCutsLongNamesTo255Characters)
{
    const std::string longName = "NS::" + std::string(300, 'x');
    const std::string result = KZelRenamingStrategy::NoPrefixName(longName.c_str());
    EXPECT_EQ(result, std::string(255, 'x'));
}

TEST(RenamingStrategyConcurrencyTest, EachThreadKeepsItsOwnResult)
{
    auto run = [](const std::string& name, const std::string& expected, bool& same) {
        same = true;
        for (int i = 0; i < 2000 && same; ++i)
            same = expected == KZelRenamingStrategy::NoPrefixName(name.c_str());
    };
    bool first = false;
    bool second = false;
    std::thread a(run, "A::left", "left", std::ref(first));
    std::thread b(run, "B::right", "right", std::ref(second));
    a.join();
    b.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
}
