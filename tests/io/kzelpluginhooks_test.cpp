// SDK plug-ins taking part in native reads and writes, through fixture plug-in libraries.

#include "fakeformats.h"

#include "fileio/kzel.h"
#include "manager/kzelusernotification.h"
#include "object/kzelobject.h"
#include "scene/kzelscene.h"

#include "../fileio/zelfixture.h"
#include "probe.h"
#include "support/fixturelibraries.h"
#include "support/scratchfolder.h"
#include "support/stubio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

// Makes the plug-in calls of the base reader callable from a test; the using declarations lift
// them to public access. Its only behaviour of its own is a note of when the parameters pass
// through the reader.
class HookReader : public zeltest::StubReader
{
public:
    explicit HookReader(KZelSdkManager& manager) : StubReader(manager, 0) {}
    using KZelReader::PluginsRead;
    using KZelReader::PluginsReadBegin;
    using KZelReader::PluginsReadEnd;
    // Native readers fill the parameters from the file before the plug-in sees them.
    void PluginReadParameters(KZelObject& parameters) override
    {
        // Goes into the same list as the notes of the plug-ins, so that the order between reader
        // and plug-in can be checked. The prefix begins with "read", which lets HookNotes keep it.
        zelfixture::Note(std::string("reader:") + parameters.GetName());
    }
};

// The writing counterpart, which needs no override because the engine's output and the plug-ins'
// notes show all that is checked.
class HookWriter : public zeltest::StubWriter
{
public:
    explicit HookWriter(KZelSdkManager& manager) : StubWriter(manager, 0) {}
    using KZelWriter::PluginsWrite;
};

class PluginHooksTest : public zeltest::ManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(zeltest::ManagerTest::SetUp());
        // The notes outlive a single test, so those of an earlier one are dropped before any
        // plug-in is loaded.
        zelfixture::Forget();
    }
    // Copies the fixture library into the scratch folder and loads it from there. The assertion
    // inside ends only this helper; the calling test goes on.
    void Load(const char* fixture)
    {
        const std::string path = mFolder / (std::string(fixture) + ".so");
        zeltest::CopyFixtureLibrary(fixture, path);
        ASSERT_TRUE(mManager->LoadPlugin(path.c_str()));
    }
    std::vector<std::string> HookNotes()
    {
        std::vector<std::string> notes;
        for (const std::string& note : zelfixture::Notes()) {
            // Finding the prefix at position 0 means that the note starts with it. Notes of other
            // kinds are left out of the comparison.
            if (note.rfind("read", 0) == 0 || note.rfind("write", 0) == 0)
                notes.push_back(note);
        }
        return notes;
    }

    // As a member of the fixture it lasts until after TearDown, so the copied libraries stay on
    // disk while the test runs.
    zeltest::ScratchFolder mFolder;
};

TEST_F(PluginHooksTest, ReadHooksReachEveryPlugInAndAThrowingOneIsPassedOver)
{
    // The throwing plug-in is loaded first. If its exception ended the round, PluginA would leave
    // no notes after it.
    Load("plugin_hooksthrow");
    Load("plugin_a");
    KZelScene* scene = KZelScene::Create(mManager, "scene");
    HookReader reader(*mManager);
    reader.PluginsReadBegin(*scene);
    reader.PluginsRead("PluginA", "1.0");
    reader.PluginsRead("PluginHooksThrow", "1.0");
    reader.PluginsReadEnd(*scene);
    // Begin and end reach both plug-ins in the order of loading, whereas PluginsRead reaches only
    // the one it names. For each, the reader's note comes before the plug-in's, as the plug-in
    // expects filled parameters.
    EXPECT_EQ(HookNotes(), (std::vector<std::string>{
                               "readbegin:PluginHooksThrow", "readbegin:PluginA",
                               "reader:PluginA Parameters", "readparameters:PluginA Parameters:PluginA",
                               "reader:PluginHooksThrow Parameters",
                               "readparameters:PluginHooksThrow Parameters:PluginHooksThrow",
                               "readend:PluginHooksThrow", "readend:PluginA"}));
    // A plug-in found is no missing one; the parameters objects are gone again.
    KZelUserNotification* notification = KZelUserNotification::Create(mManager, "", "");
    // Counted after the notification was created, so that only objects made by the next read could
    // change the number.
    const int objects = mManager->GetObjectCount();
    reader.PluginsRead("PluginA", "1.0");
    EXPECT_EQ(mManager->GetObjectCount(), objects);
    EXPECT_EQ(notification->GetNbDetails(), 0);
    // The name is known but the version is not, which counts as a missing plug-in and adds one
    // detail.
    reader.PluginsRead("PluginA", "2.0");
    EXPECT_EQ(notification->GetNbDetails(), 1);
    KZelUserNotification::Destroy(mManager);
}

TEST_F(PluginHooksTest, EachPlugInWritesOneParametersRecord)
{
    // Loaded in the opposite order to the test above; the records and notes below follow this
    // order.
    Load("plugin_a");
    Load("plugin_hooksthrow");
    HookWriter writer(*mManager);
    KZel engine;
    ASSERT_TRUE(zeltest::CreateInMemory(engine, false));
    writer.PluginsWrite(engine, false);
    const std::string text = zeltest::CloseToBytes(engine);
    const std::string expected = "PluginParameters: \"PluginA\", \"1.0\" {\n"
                                 "}\n"
                                 "PluginParameters: \"PluginHooksThrow\", \"1.0\" {\n"
                                 "}\n";
    // Guards the subtraction below: with a shorter text the unsigned difference would wrap round
    // and substr would throw.
    ASSERT_GE(text.size(), expected.size());
    // Only the end of the text is compared, because the engine may write content of its own before
    // the records.
    EXPECT_EQ(text.substr(text.size() - expected.size()), expected) << text;
    EXPECT_EQ(HookNotes(), (std::vector<std::string>{"writeparameters:PluginA Parameters:PluginA",
                                                      "writeparameters:PluginHooksThrow Parameters:PluginHooksThrow"}));

    // The version-7 form starts with the parameters object's id.
    KZel withIds;
    ASSERT_TRUE(zeltest::CreateInMemory(withIds, false));
    writer.PluginsWrite(withIds, true);
    const std::string idText = zeltest::CloseToBytes(withIds);
    const size_t record = idText.find("PluginParameters: ");
    ASSERT_NE(record, std::string::npos);
    // In the form without ids a quotation mark stands here, as in the text expected above; with
    // ids it is a digit.
    const char first = idText[record + std::string("PluginParameters: ").size()];
    EXPECT_TRUE(first >= '0' && first <= '9') << idText;
}

} // namespace
