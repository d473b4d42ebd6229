// The extended header marks files written by a writer that is not one of the SDK's own.

#include "fileio/kzel.h"
#include "io/kzeliopluginregistry.h"

#include "support/managerfixture.h"
#include "support/stubio.h"
#include "zelfixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace zelsdk_2012_0;

namespace {

const char kOtherFlags[] = "    Creator: \"ZEL SDK/ZEL Plugins version 2012.0\"\n"
                           "    OtherFlags:  {\n"
                           "        FlagIOPlugin: 1\n"
                           "    }\n"
                           "}\n";

// The ASCII text of an empty memory project created for the writer.
std::string Written(KZelWriter* writer)
{
    KZel engine;
    engine.SetClock(&zeltest::FixedClock);
    EXPECT_TRUE(engine.ProjectCreate(nullptr, 0, writer, false, false));
    return zeltest::CloseToBytes(engine);
}

using OtherFlagsTest = zeltest::ManagerTest;

TEST_F(OtherFlagsTest, OnlyAWriterThatIsNotGenuineIsRecorded)
{
    EXPECT_EQ(Written(nullptr).find("OtherFlags"), std::string::npos);

    zeltest::StubWriter plugin(*mManager, mManager->GetIOPluginRegistry()->GetWriterFormatCount());
    ASSERT_FALSE(plugin.IsGenuine());
    EXPECT_NE(Written(&plugin).find(kOtherFlags), std::string::npos) << Written(&plugin);

    // Writer 0 is the native writer once the built-in formats are registered.
    zeltest::StubWriter genuine(*mManager, 0);
    ASSERT_TRUE(genuine.IsGenuine());
    EXPECT_EQ(Written(&genuine).find("OtherFlags"), std::string::npos);
}

} // namespace
