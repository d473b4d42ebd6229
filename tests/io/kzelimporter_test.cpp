/*
 * Drives an importer with fake file formats whose reader obeys a shared script. A test writes the
 * version, statistics, results or errors into Script() first, then Initialize opens the file and
 * Import reads it, so script changes must come before the call that should see them. Checks
 * compare the importer's answers with what the fake recorded about its calls and living readers.
 * The concurrent tests start Import on a worker, may hold its read at a gate, and poll IsImporting
 * for the result.
 */
#include "builtinslots.h"
#include "fakeformats.h"

#include "core/kfile.h"
#include "core/kpath.h"
#include "fileio/kzel.h"
#include "fileio/kzelfileheaderinfo.h"
#include "io/kzeliosettings.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelscene.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace zelsdk_2012_0;
using zeltest::FakeFormatTest;
using zeltest::FakeReader;
using zeltest::NativeReaderSlot;
using zeltest::Script;

namespace {

class ImporterTest : public FakeFormatTest
{
protected:
    void SetUp() override
    {
        // A fatal failure inside a called function ends just that function. The macro makes this
        // method return too, so the objects below are not created on a manager that failed to
        // start.
        ASSERT_NO_FATAL_FAILURE(FakeFormatTest::SetUp());
        mImporter = KZelImporter::Create(mManager, "importer");
        mScene = KZelScene::Create(mManager, "scene");
        ASSERT_NE(mImporter, nullptr);
        ASSERT_NE(mScene, nullptr);
    }

    // Checks id and text together because they can vary apart: the same id 7 appears in this file
    // with several different texts.
    void ExpectError(int id, const char* text)
    {
        EXPECT_EQ(mImporter->GetLastErrorID(), id);
        EXPECT_STREQ(mImporter->GetLastErrorString(), text);
    }

    // A test that destroys the importer itself resets this to null afterwards, so that no stale
    // pointer stays in the fixture.
    KZelImporter* mImporter = nullptr;
    KZelScene* mScene = nullptr;
};

TEST_F(ImporterTest, OpeningCollectsWhatTheReaderKnows)
{
    // Both start values differ from the expected defaults, so the checks prove that the call
    // writes its outputs even before a file is open.
    KZelAxisSystem axis = KZelAxisSystem::Lightwave;
    KZelSystemUnit unit = KZelSystemUnit::Mile;
    ASSERT_TRUE(mImporter->GetAxisInfo(&axis, &unit));
    EXPECT_EQ(axis, KZelAxisSystem::TamoYUp);
    EXPECT_EQ(unit, KZelSystemUnit::cm);
    // The frame rate has no default: before an opening the call fails and the 3 stays in place.
    KTime::ETimeMode mode = static_cast<KTime::ETimeMode>(3);
    EXPECT_FALSE(mImporter->GetFrameRate(mode));
    EXPECT_EQ(mode, 3);

    // These must be set before Initialize, since the getters below are answered from the opening,
    // ahead of the first Import.
    Script().mVersion[0] = 6;
    Script().mVersion[1] = 1;
    Script().mVersion[2] = 2;
    Script().mTimeMode = static_cast<KTime::ETimeMode>(6);
    Script().mStatistics = {{"Model", 3}, {"Material", 5}};
    Script().mReadProgress = 4.0f;
    ASSERT_TRUE(mImporter->Initialize("scene.fk1"));

    // The variables still hold the defaults from the first call, so the new values show that the
    // opening replaced them.
    ASSERT_TRUE(mImporter->GetAxisInfo(&axis, &unit));
    EXPECT_EQ(axis, KZelAxisSystem::Dremor);
    EXPECT_EQ(unit, KZelSystemUnit::m);
    EXPECT_FALSE(mImporter->GetAxisInfo(nullptr, &unit));
    ASSERT_TRUE(mImporter->GetFrameRate(mode));
    EXPECT_EQ(mode, 6);
    KZelStatistics statistics;
    ASSERT_TRUE(mImporter->GetStatistics(&statistics));
    EXPECT_FALSE(mImporter->GetStatistics(nullptr));
    KString name;
    int count = 0;
    // Items are counted from 0 in the order the reader gave them, so index 1 is the Material pair.
    ASSERT_TRUE(statistics.GetItemPair(1, name, count));
    EXPECT_STREQ(name.Buffer(), "Material");
    EXPECT_EQ(count, 5);
    int major = 0, minor = 0, revision = 0;
    mImporter->GetFileVersion(major, minor, revision);
    // Folds the three parts into one number: 6 * 100 + 1 * 10 + 2 = 612.
    EXPECT_EQ(major * 100 + minor * 10 + revision, 612);
    // Flags of the opening: statistics by default.
    EXPECT_EQ(Script().mCalls.front(), "flags 2");

    // The progress total is the sum of the counts: a read of 4 of them is half way.
    ASSERT_TRUE(mImporter->Import(mScene));
    // The total is 3 + 5 = 8 items, and 4 / 8 gives 50 percent.
    EXPECT_FLOAT_EQ(Script().mPercentageSeen, 50.0f);
    KString status;
    // A finished import reports 100 although the reader's last progress was 4 of 8, so the end
    // value does not depend on the reader counting to the end.
    EXPECT_FLOAT_EQ(mImporter->GetProgress(status), 100.0f);
}

TEST_F(ImporterTest, OldVersionsReportVersionFive)
{
    Script().mVersion[0] = 3;
    ASSERT_TRUE(mImporter->Initialize("scene.fk1"));
    // The nines show that minor and revision are really written as 0 and not just left alone; a
    // major of 3 is reported as 5.
    int major = 0, minor = 9, revision = 9;
    mImporter->GetFileVersion(major, minor, revision);
    EXPECT_EQ(major, 5);
    EXPECT_EQ(minor, 0);
    EXPECT_EQ(revision, 0);
}

TEST_F(ImporterTest, ABlockingImportKeepsTheReaderMessageAndTheCleanedSource)
{
    Script().mMessage = "two warnings";
    // Cleaning drops the "." and lets ".." cancel "sub", which leaves dir/scene.fk2.
    ASSERT_TRUE(mImporter->Initialize("dir/./sub/../scene.fk2"));
    // fk2 is the second fake format, hence one above the group's first id.
    EXPECT_EQ(mImporter->GetFileFormat(), mReaderId + 1);
    ASSERT_TRUE(mImporter->Import(mScene));
    KString message;
    mImporter->GetMessage(message);
    EXPECT_STREQ(message.Buffer(), "two warnings");
    KZelDocumentInfo* info = mScene->GetDocumentInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->SrcDocumentUrl.Get().Buffer(), "dir/scene.fk2");
    // Checked against KCleanPath as well as the literal, so that the recorded source and the
    // shared path function cannot drift apart.
    EXPECT_STREQ(info->SrcDocumentUrl.Get().Buffer(), KCleanPath("dir/./sub/../scene.fk2").Buffer());
    // The same open reader serves a second import.
    EXPECT_TRUE(mImporter->Import(mScene));
    EXPECT_EQ(Script().mCreated, 1);
}

TEST_F(ImporterTest, AFailedReadLeavesTheReadersErrorAndNumbering)
{
    Script().mReadResult = false;
    Script().mReadErrorId = 7;
    Script().mReadErrorText = "No scene in there";
    ASSERT_TRUE(mImporter->Initialize("scene.fk1"));
    EXPECT_FALSE(mImporter->Import(mScene));
    ExpectError(7, "No scene in there");
    // Ids the importer sets later read the reader's table.
    KZel engine;
    KZelDocument* notAScene = KZelDocument::Create(mManager, "document");
    // A valid document that is not a scene is refused as a bad handle. The id is 7 again, so only
    // the text tells this failure from the one above.
    EXPECT_FALSE(mImporter->Import(notAScene, &engine));
    ExpectError(7, "Invalid document handle");
    // The source is recorded even after a failed read.
    ASSERT_NE(mScene->GetDocumentInfo(), nullptr);
    EXPECT_STREQ(mScene->GetDocumentInfo()->SrcDocumentUrl.Get().Buffer(), "scene.fk1");
}

TEST_F(ImporterTest, OpeningErrors)
{
    const char* uninitialised = "Uninitialized filename, use method Initialize(char* pFilename) first";
    // Nothing has been initialised yet, so this call and GetImportOptions must fail for want of a
    // file name. An empty or null name counts as no name and gives the same error.
    EXPECT_FALSE(mImporter->Import(mScene));
    ExpectError(6, uninitialised);
    EXPECT_FALSE(mImporter->GetImportOptions());
    ExpectError(6, uninitialised);
    EXPECT_FALSE(mImporter->Initialize(""));
    ExpectError(6, uninitialised);
    // The cast selects the overload for file names, because Initialize also accepts a stream
    // pointer.
    EXPECT_FALSE(mImporter->Initialize(static_cast<const char*>(nullptr)));
    ExpectError(6, uninitialised);

    // No reader for the id: the importer's own text, not the table's.
    for (int id : {Registry().GetReaderFormatCount(), 1000}) {
        // The reader count is the first id past the end and 1000 lies far beyond it. Both fail
        // although fk1 has a reader, so an explicit id is not replaced by detection from the
        // extension.
        EXPECT_FALSE(mImporter->Initialize("scene.fk1", id));
        ExpectError(0, "Corrupted or invalid file.");
    }
    int first = -1, count = 0;
    // This id is within range once registered, so the opening fails at creating the reader and not
    // at the range check, yet the error is the same.
    Registry().RegisterReader(&zeltest::CreateNoReader, &zeltest::FakeInfo, first, count);
    EXPECT_FALSE(mImporter->Initialize("scene.fk1", first));
    ExpectError(0, "Corrupted or invalid file.");
    EXPECT_EQ(mImporter->GetFile(), nullptr);

    // A reader that cannot open keeps its text; ids past the four shared ones become 7.
    struct Case
    {
        int mReaderId;
        int mExpectedId;
    };
    // 0 and 3 are the ends of the shared range and pass unchanged, while 5, 42 and -1 all come out
    // as 7.
    for (Case c : {Case{0, 0}, Case{3, 3}, Case{5, 7}, Case{42, 7}, Case{-1, 7}}) {
        Script().mOpenResult = false;
        Script().mOpenErrorId = c.mReaderId;
        Script().mOpenErrorText = "cannot read this";
        EXPECT_FALSE(mImporter->Initialize("scene.fk1"));
        EXPECT_EQ(mImporter->GetLastErrorID(), c.mExpectedId) << c.mReaderId;
        // A negative reader id loses the text as well: -1 yields an empty string even though the
        // script supplied one.
        EXPECT_STREQ(mImporter->GetLastErrorString(), c.mReaderId < 0 ? "" : "cannot read this");
    }
    EXPECT_EQ(Script().mAlive, 0); // a failed opening keeps no reader

    KZel engine;
    // The cast selects the overload that takes a KZel; a null one gives id 4, whatever went wrong
    // in the openings before.
    EXPECT_FALSE(mImporter->Import(mScene, static_cast<KZel*>(nullptr)));
    ExpectError(4, "File not created");
    EXPECT_FALSE(mImporter->GetImportOptions(static_cast<KZel*>(nullptr)));
    ExpectError(4, "File not created");
    // No version-5 reader is linked in yet: an embedded read fails as a failed read does.
    EXPECT_FALSE(mImporter->Import(mScene, &engine));
    ExpectError(7, "Unidentified error");
}

TEST_F(ImporterTest, NativeFilesAboveVersionSevenAreRefusedAfterOpening)
{
    Script().mVersion[0] = 8;
    // The fake opens the file without complaint and the importer refuses it afterwards by its
    // version. That is why the version can still be read below although the reader is already
    // gone.
    EXPECT_FALSE(mImporter->Initialize("scene.fkn"));
    ExpectError(1, "ZEL File version 8 is not supported in this product");
    int major = 0, minor = 0, revision = 0;
    mImporter->GetFileVersion(major, minor, revision);
    EXPECT_EQ(major, 8);
    EXPECT_EQ(Script().mAlive, 0);

    // 7 is the highest version accepted. The same importer can be initialised again after the
    // refusal.
    Script().mVersion[0] = 7;
    ASSERT_TRUE(mImporter->Initialize("scene.fkn"));
    EXPECT_TRUE(mImporter->IsZEL());
    // Take information is gathered once per opening.
    EXPECT_EQ(mImporter->GetAnimStackCount(), 0);
    // With no stacks, both -1 and 0 are out of range and give null.
    EXPECT_EQ(mImporter->GetTakeInfo(-1), nullptr);
    EXPECT_EQ(mImporter->GetTakeInfo(0), nullptr);
    mImporter->GetAnimStackCount();
    // The four take queries above may cost just one "options parse" between them.
    int optionReads = 0;
    for (const std::string& call : Script().mCalls)
        optionReads += call == "options parse";
    EXPECT_EQ(optionReads, 1);
}

// Creates the fake reader that the slots below use in place of a native one. It hands over the
// importer's settings before returning, so the reader has them by the time it is asked to open.
KZelReader* MakeFakeNative(KZelSdkManager& manager, KZelImporter& importer, int readerId)
{
    KZelReader* reader = ZelSdkAllocObject<FakeReader>(manager, readerId);
    reader->SetIOSettings(importer.GetIOSettings());
    return reader;
}

TEST_F(ImporterTest, AStreamIsReadWithTheFirstReaderWhateverTheId)
{
    // The first reader is the native one, which makes fake readers of version 7 here: the
    // version-6 one looks into the stream, and the version-7 one that opened it goes to the
    // importer.
    NativeReaderSlot zel6(KZelBuiltInFormats::sReaderZel6, &MakeFakeNative);
    NativeReaderSlot zel7(KZelBuiltInFormats::sReaderZel7, &MakeFakeNative);
    Script().mVersion[0] = 7;
    char bytes[] = "scene";
    KMemoryFile* stream = ZelSdkAllocObject<KMemoryFile>();
    // The length leaves out the terminating zero: the array has 6 bytes and the stream gets 5.
    ASSERT_TRUE(stream->Open(bytes, sizeof(bytes) - 1, false));
    KZelIOSettings* settings = KZelIOSettings::Create(mManager, "mine");
    ASSERT_TRUE(mImporter->Initialize(stream, 5, settings));
    EXPECT_EQ(mImporter->GetFileFormat(), 0);
    EXPECT_EQ(mImporter->GetFile(), stream);
    EXPECT_EQ(mImporter->GetIOSettings(), settings);
    // One opening by the version-6 reader and one by the version-7 reader.
    ASSERT_EQ(Script().mCalls.size(), 2u);
    for (const std::string& call : Script().mCalls)
        EXPECT_EQ(call.rfind("open ", 0), 0u); // read from a private copy
    // The version-6 reader has been discarded, so the one alive is the reader the importer kept.
    EXPECT_EQ(Script().mAlive, 1);
    // The caller's settings outlive the importer.
    mImporter->Destroy();
    mImporter = nullptr;
    // Reading the settings after the importer is gone is the point here: passing them in does not
    // transfer ownership, so the test destroys them itself.
    EXPECT_EQ(settings->GetClassId(), KZelIOSettings::ClassId);
    settings->Destroy();
}

TEST_F(ImporterTest, TheExtractionFolderIsHandedOnOnlyWhenSet)
{
    // Null is taken as an empty folder, and the getter then gives an empty string instead of null.
    mImporter->SetEmbeddingExtractionFolder(nullptr);
    EXPECT_STREQ(mImporter->GetEmbeddingExtractionFolder(), "");
    mImporter->SetEmbeddingExtractionFolder("media");
    EXPECT_STREQ(mImporter->GetEmbeddingExtractionFolder(), "media");
    mImporter->SetEmbeddingExtractionFolder("");
    EXPECT_STREQ(mImporter->GetEmbeddingExtractionFolder(), "");
}

TEST_F(ImporterTest, IsImportingWithoutAWorkerLeavesItsArgument)
{
    // False means that no import is running, not that one failed. The argument is left as it was,
    // so a caller must give it a value first.
    bool result = true;
    EXPECT_FALSE(mImporter->IsImporting(result));
    EXPECT_TRUE(result);
}

// Non-blocking imports: the worker reads while the test polls.
class ImporterConcurrencyTest : public ImporterTest
{
protected:
    // Asks up to 2000 times with a pause of 1 ms, so it gives up after two seconds or a little
    // more. True means that the import has ended and result was filled by that last call; after
    // false, result says nothing. The result is handed out once, so callers must use this value
    // and not ask again.
    bool Poll(bool& result)
    {
        for (int i = 0; i < 2000; ++i) {
            if (!mImporter->IsImporting(result))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
};

TEST_F(ImporterConcurrencyTest, TheResultIsDeliveredOnce)
{
    zeltest::Gate gate;
    // Holds the read until the gate opens. Without it the worker could finish before the first
    // IsImporting below, which expects it to be still running.
    Script().mReadGate = &gate;
    Script().mReadResult = false;
    ASSERT_TRUE(mImporter->Initialize("scene.fk1"));
    ASSERT_TRUE(mImporter->Import(mScene, true));
    // Starts as the opposite of the scripted outcome, so the later false must come from the
    // worker.
    bool result = true;
    EXPECT_TRUE(mImporter->IsImporting(result));
    gate.Open();
    ASSERT_TRUE(Poll(result));
    EXPECT_FALSE(result);
    // Set back to true to show that a second query neither repeats the false nor touches the
    // argument.
    result = true;
    EXPECT_FALSE(mImporter->IsImporting(result));
    EXPECT_TRUE(result);

    // Changed only after Poll has seen the first import end, because the worker's read uses the
    // script too. The gate is still open and does not hold up the second import.
    Script().mReadResult = true;
    ASSERT_TRUE(mImporter->Import(mScene, true));
    ASSERT_TRUE(Poll(result));
    EXPECT_TRUE(result);
}

TEST_F(ImporterConcurrencyTest, AWorkerOpensTheFileItselfWhenNoReaderIsHeld)
{
    Script().mOpenResult = false;
    // The failed opening leaves the importer with a file name but no reader, which is the state
    // this test needs.
    EXPECT_FALSE(mImporter->Initialize("scene.fk1"));
    Script().mOpenResult = true;
    ASSERT_TRUE(mImporter->Import(mScene, true));
    bool result = false;
    ASSERT_TRUE(Poll(result));
    EXPECT_TRUE(result);
    // The reader made on the worker stays with the importer after the import has ended.
    EXPECT_EQ(Script().mAlive, 1);
}

TEST_F(ImporterConcurrencyTest, DestroyingTheImporterWaitsForTheWorker)
{
    zeltest::Gate gate;
    Script().mReadGate = &gate;
    ASSERT_TRUE(mImporter->Initialize("scene.fk1"));
    ASSERT_TRUE(mImporter->Import(mScene, true));
    // The gate has to be opened from another thread: Destroy waits for the worker and the worker
    // waits at the gate, so opening it after Destroy on this thread would hang.
    std::thread opener([&gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate.Open();
    });
    mImporter->Destroy();
    mImporter = nullptr;
    // Must be joined before the function ends, since the thread refers to the local gate and
    // destroying a joinable std::thread terminates the program.
    opener.join();
    EXPECT_EQ(Script().mAlive, 0);
}

} // namespace
