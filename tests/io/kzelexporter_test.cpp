/*
 * Runs an exporter against scripted fake writers and checks both what the writer is asked to do
 * and what the caller gets back. A test puts the writer's answers into WScript(), calls Initialize
 * and then Export, and reads the recorded calls, counters and settings from the same script.
 * Initialize only fixes the path and format; the writer is made by Export, or earlier by
 * GetExportOptions, and is gone once the export ends. Errors are checked by number and text
 * together, because the text belonging to a number changes when a writer's table takes over.
 */
#include "fakeformats.h"

#include "fileio/kzel.h"
#include "fileio/kzelfileheaderinfo.h"
#include "io/kzeliosettings.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelscene.h"

#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace zelsdk_2012_0;
using zeltest::FakeFormatTest;
using zeltest::WScript;

namespace {

// Makes one exporter and one scene per test on the base fixture's manager. There is no TearDown
// here, so cleaning up is left to the base fixture.
class ExporterTest : public FakeFormatTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FakeFormatTest::SetUp());
        mExporter = KZelExporter::Create(mManager, "exporter");
        mScene = KZelScene::Create(mManager, "scene");
        ASSERT_NE(mExporter, nullptr);
        ASSERT_NE(mScene, nullptr);
    }

    // Compares the text as well as the number, since a number alone is ambiguous: 4 reads "File
    // not created" from the exporter's table but "Out of memory resources for embedding textures"
    // from the writer's.
    void ExpectError(int id, const char* text)
    {
        EXPECT_EQ(mExporter->GetLastErrorID(), id);
        EXPECT_STREQ(mExporter->GetLastErrorString(), text);
    }

    KZelExporter* mExporter = nullptr;
    KZelScene* mScene = nullptr;
};

TEST_F(ExporterTest, EachExportMakesAndDestroysItsOwnWriter)
{
    WScript().mMessage = "written";
    ASSERT_TRUE(mExporter->Initialize("out/./scene.fk2"));
    // The fk2 extension selects the second fake format, one past mWriterId. The path itself
    // reaches the writer unreduced, as the recorded create calls show.
    EXPECT_EQ(mExporter->GetFileFormat(), mWriterId + 1);
    EXPECT_EQ(WScript().mCreated, 0); // Initialize creates no file
    ASSERT_TRUE(mExporter->Export(mScene));
    ASSERT_TRUE(mExporter->Export(mScene));
    EXPECT_EQ(WScript().mCreated, 2);
    EXPECT_EQ(WScript().mAlive, 0);
    EXPECT_EQ(WScript().mCalls,
              (std::vector<std::string>{"create out/./scene.fk2", "write", "create out/./scene.fk2", "write"}));
    KString message;
    mExporter->GetMessage(message);
    EXPECT_STREQ(message.Buffer(), "written");
    KString status;
    EXPECT_FLOAT_EQ(mExporter->GetProgress(status), 100.0f);
}

// The recorded address is the reduced path: the dot is dropped and sub/.. cancels out, leaving
// out/scene.fk1. Both the source address and the current one are set.
TEST_F(ExporterTest, TheDocumentRecordsWhereItWasWritten)
{
    KZelDocumentInfo* info = KZelDocumentInfo::Create(mManager, "info");
    mScene->SetDocumentInfo(info);
    ASSERT_TRUE(mExporter->Initialize("out/./sub/../scene.fk1"));
    ASSERT_TRUE(mExporter->Export(mScene));
    EXPECT_STREQ(info->SrcDocumentUrl.Get().Buffer(), "out/scene.fk1");
    EXPECT_STREQ(info->Url.Get().Buffer(), "out/scene.fk1");
}

TEST_F(ExporterTest, AFailingCreateIsFileNotCreatedWhateverTheWriterSaid)
{
    WScript().mCreateResult = false;
    // Several writer ids are tried, 0 and -1 among them, to show that neither the id nor the text
    // of a failed create reaches the caller.
    for (int writerId : {0, 2, 3, -1}) {
        WScript().mCreateErrorId = writerId;
        WScript().mCreateErrorText = "disk says no";
        ASSERT_TRUE(mExporter->Initialize("scene.fk1"));
        EXPECT_FALSE(mExporter->Export(mScene));
        ExpectError(4, "File not created");
        EXPECT_EQ(WScript().mAlive, 0);
    }
    WScript().mCreateResult = true;
    // An empty name passes Initialize and fails only at Export, so callers must check both
    // results.
    ASSERT_TRUE(mExporter->Initialize(""));
    EXPECT_FALSE(mExporter->Export(mScene));
    ExpectError(4, "File not created");
    // Valid format numbers end at the count minus one, so the count itself names no format. This
    // too passes Initialize and shows up at Export, and then in GetExportOptions.
    ASSERT_TRUE(mExporter->Initialize("scene.fk1", Registry().GetWriterFormatCount()));
    EXPECT_FALSE(mExporter->Export(mScene));
    ExpectError(4, "File not created");
    EXPECT_FALSE(mExporter->GetExportOptions());
    ExpectError(4, "File not created");
}

// Unlike a failed create, a failed write keeps the writer's id and text, and the writer is still
// destroyed.
TEST_F(ExporterTest, AFailedWriteLeavesTheWritersErrorAndNumbering)
{
    WScript().mWriteResult = false;
    WScript().mWriteErrorId = 3;
    WScript().mWriteErrorText = "Out of disk space";
    ASSERT_TRUE(mExporter->Initialize("scene.fk1"));
    EXPECT_FALSE(mExporter->Export(mScene));
    ExpectError(3, "Out of disk space");
    EXPECT_EQ(WScript().mAlive, 0);
    // Ids the exporter sets later read the writer's table.
    EXPECT_FALSE(mExporter->GetExportOptions(static_cast<KZel*>(nullptr)));
    ExpectError(4, "Out of memory resources for embedding textures");
}

// The document is checked before the writer's create call, so a file already at that path keeps
// its content.
TEST_F(ExporterTest, ANullDocumentTouchesNoFile)
{
    zeltest::ScratchFolder folder;
    const std::string path = folder / "scene.fk1";
    zeltest::WriteBytes(path, "previous");
    ASSERT_TRUE(mExporter->Initialize(path.c_str()));
    EXPECT_FALSE(mExporter->Export(nullptr));
    ExpectError(5, "Invalid Document Handle");
    EXPECT_TRUE(WScript().mCalls.empty());
    EXPECT_EQ(WScript().mAlive, 0);
    EXPECT_EQ(zeltest::ReadBytes(path), "previous");
}

TEST_F(ExporterTest, OnlyANonNegligibleResamplingRateIsHandedOn)
{
    struct Case
    {
        double mRate;
        double mSeen;
    };
    // The magnitude decides, not the sign: 1e-11 counts as zero and is not handed on, while 0.001
    // and -0.5 arrive unchanged.
    for (Case c : {Case{1e-11, 0.0}, Case{0.0, 0.0}, Case{0.001, 0.001}, Case{-0.5, -0.5}}) {
        ASSERT_TRUE(mExporter->Initialize("scene.fk1"));
        mExporter->SetResamplingRate(c.mRate);
        ASSERT_TRUE(mExporter->Export(mScene));
        EXPECT_EQ(WScript().mResamplingRate, c.mSeen) << c.mRate;
    }
}

TEST_F(ExporterTest, VersionAndRenamingReachTheWriter)
{
    ASSERT_TRUE(mExporter->Initialize("scene.fk1"));
    // No writer exists yet, so the exporter has to hold the version and renaming mode until Export
    // makes one.
    EXPECT_TRUE(mExporter->SetFileExportVersion("FK200", KZelSceneRenamer::eRenamingMode17));
    EXPECT_EQ(WScript().mCreated, 0);
    ASSERT_TRUE(mExporter->Export(mScene));
    EXPECT_EQ(WScript().mVersion, "FK200");
    EXPECT_EQ(WScript().mRenamingMode, 17);
}

// GetExportOptions makes a writer and keeps it for the next Export, which uses it and then
// destroys it. A version set between the two calls must still reach that writer.
TEST_F(ExporterTest, TheOptionsWriterIsTheOneTheNextExportUses)
{
    ASSERT_TRUE(mExporter->Initialize("scene.fk1"));
    ASSERT_TRUE(mExporter->GetExportOptions());
    EXPECT_EQ(WScript().mCreated, 1);
    EXPECT_TRUE(mExporter->SetFileExportVersion("FK300", KZelSceneRenamer::eRenamingMode3));
    ASSERT_TRUE(mExporter->Export(mScene));
    EXPECT_EQ(WScript().mCreated, 1);
    EXPECT_EQ(WScript().mAlive, 0);
    EXPECT_EQ(WScript().mCalls, (std::vector<std::string>{"options", "create scene.fk1", "write"}));
    EXPECT_EQ(WScript().mVersion, "FK300");
    EXPECT_EQ(WScript().mRenamingMode, 3);
}

TEST_F(ExporterTest, TheRenderResolutionNeedsAModeAndASize)
{
    KDefaultRenderResolution& resolution = mExporter->GetFileHeaderInfo()->mDefaultRenderResolution;
    // These three calls are refused in turn for an empty mode, a zero width and a negative height.
    // The last call is accepted although its camera name is empty.
    mExporter->SetDefaultRenderResolution("cam", "", 640.0, 480.0);
    mExporter->SetDefaultRenderResolution("cam", "Custom", 0.0, 480.0);
    mExporter->SetDefaultRenderResolution("cam", "Custom", 640.0, -1.0);
    EXPECT_FALSE(resolution.mIsValid);
    mExporter->SetDefaultRenderResolution("", "Custom", 640.0, 480.0);
    EXPECT_TRUE(resolution.mIsValid);
    EXPECT_STREQ(resolution.mResolutionMode.Buffer(), "Custom");
    EXPECT_EQ(resolution.mResolutionW, 640.0);
}

TEST_F(ExporterTest, EmbeddedWritesNeedAnEngine)
{
    ASSERT_TRUE(mExporter->Initialize("scene.fk1"));
    // The cast gives the null a KZel pointer type, which selects the overload that takes an
    // engine.
    EXPECT_FALSE(mExporter->Export(mScene, static_cast<KZel*>(nullptr)));
    ExpectError(4, "File not created");
    // No version-5 writer is linked in yet: the embedded write fails as a failed one does.
    KZel engine;
    EXPECT_FALSE(mExporter->Export(mScene, &engine));
    ExpectError(5, "Out of disk space");
    EXPECT_TRUE(mExporter->GetExportOptions(&engine));
}

TEST_F(ExporterTest, SettingsItMadeGoWithItAndTheCallersStay)
{
    KZelIOSettings* mine = KZelIOSettings::Create(mManager, "mine");
    ASSERT_TRUE(mExporter->Initialize("scene.fk1"));
    KZelIOSettings* made = mExporter->GetIOSettings();
    ASSERT_NE(made, nullptr);
    const int before = mManager->GetObjectCount();
    mExporter->SetIOSettings(mine);
    mExporter->Destroy();
    mExporter = nullptr;
    // The count was taken while the exporter, its own settings and the caller's settings all
    // existed. Two of the three are gone, and the name check below reads the survivor.
    EXPECT_EQ(mManager->GetObjectCount(), before - 2); // the exporter and the tree it made
    EXPECT_STREQ(mine->GetName(), "mine");
}

// Adds nothing to ExporterTest, but gives the threaded test a suite name of its own that a test
// filter can select.
class ExporterConcurrencyTest : public ExporterTest
{
};

TEST_F(ExporterConcurrencyTest, ANonBlockingExportDeliversItsResultOnce)
{
    ASSERT_TRUE(mExporter->Initialize("scene.fk1"));
    ASSERT_TRUE(mExporter->Export(mScene, true));
    bool result = false;
    int polls = 0;
    // The poll limit ends the wait after about two seconds or somewhat more, so an export that
    // never finishes fails the test instead of hanging it.
    while (mExporter->IsExporting(result) && polls++ < 2000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(result);
    // Cleared so that a second delivery of the result would be noticed.
    result = false;
    EXPECT_FALSE(mExporter->IsExporting(result));
    EXPECT_FALSE(result);
    EXPECT_EQ(WScript().mAlive, 0);
}

} // namespace
