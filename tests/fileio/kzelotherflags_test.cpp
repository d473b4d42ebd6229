// The extended header marks files written by a writer that is not one of the SDK's own.

#include "fileio/kzel.h"
#include "io/kzeliopluginregistry.h"
#include "io/kzelwriter.h"

#include "support/managerfixture.h"
#include "zelfixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace zelsdk_2012_0;

namespace {

class PlainWriter : public KZelWriter
{
public:
    PlainWriter(KZelSdkManager& manager, int id) : KZelWriter(manager, id) {}
    bool FileCreate(char*) override { return true; }
    bool FileClose() override { return true; }
    bool IsFileOpen() override { return false; }
    void GetWriteOptions() override {}
    bool Write(KZelDocument*) override { return true; }
    bool PreprocessScene(KZelScene&) override { return true; }
    bool PostprocessScene(KZelScene&) override { return true; }
};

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

    PlainWriter plugin(*mManager, mManager->GetIOPluginRegistry()->GetWriterFormatCount());
    ASSERT_FALSE(plugin.IsGenuine());
    EXPECT_NE(Written(&plugin).find(kOtherFlags), std::string::npos) << Written(&plugin);

    // Writer 0 is the native writer once the built-in formats are registered.
    PlainWriter genuine(*mManager, 0);
    if (!genuine.IsGenuine())
        GTEST_SKIP() << "no built-in writer is registered yet";
    EXPECT_EQ(Written(&genuine).find("OtherFlags"), std::string::npos);
}

} // namespace
