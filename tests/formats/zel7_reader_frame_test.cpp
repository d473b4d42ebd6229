// The version-7 reader's frame: opening (by name and from a stream), the errors of a read that
// cannot start, the events around a read, cancelling, closing.

#include "zel7_reader_fixture.h"

#include "../support/fixturelibraries.h"
#include "probe.h"

#include "core/kzelprogress.h"
#include "scene/kzelnode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zel7readertest;

// Drives the reader's opening, reading and closing, partly through the importer and partly on a
// reader the test owns, and checks results, error codes and the state left behind. Plug-in
// libraries copied into the test folder record the events they receive in a shared list of notes,
// which the tests compare with the expected order. That list must be cleared after loading and
// writing, so that it holds the notes of the read alone.
class Zel7FrameTest : public Zel7ReaderTest
{
protected:
    /// Loads the plug-in that hears the import events, and forgets what was heard before.
    void ListenToImports()
    {
        const std::string library = mFolder / "plugin_import.so";
        CopyFixtureLibrary("plugin_import", library);
        ASSERT_TRUE(mManager->LoadPlugin(library.c_str()));
        // Comes after the load, so that notes made while loading, or by an earlier write, do not
        // mix with those of the read under test.
        zelfixture::Forget();
    }
    static std::vector<std::string> Heard()
    {
        std::vector<std::string> heard;
        for (const std::string& note : zelfixture::Notes()) {
            // The list is shared by the fixture plug-ins; the filter keeps this one's notes, in
            // the order they were made.
            if (note.find(":PluginImport") != std::string::npos)
                heard.push_back(note);
        }
        return heard;
    }
    /// A file of the scene with one node.
    std::string WriteNodeFile(int mode = kBinary, const char* name = "node.zel")
    {
        // Each call adds a "Cube" to mScene, on top of the nodes already there, so a test that
        // added one node before gets a file with two.
        AddNode("Cube");
        Write(mScene, mode, "ZEL201200", name);
        return Path(name);
    }
};

TEST_F(Zel7FrameTest, AFileOfVersionEightIsRefusedWithItsVersion)
{
    for (const bool binary : {true, false}) {
        const std::string path = MakeFile(Path(binary ? "eight.zel" : "eight-text.zel"),
                                          [](KZel& zel) { WriteSceneDocument(zel); }, binary);
        // The engine writes only versions it knows, so the file is made as 7200 and its version
        // numbers are patched to 8000, which reads as 8.0.0.
        SetFileVersion(path, 8000);
        std::unique_ptr<KZelReaderZel7> reader = MakeReader();
        EXPECT_FALSE(Open(*reader, path));
        EXPECT_EQ(reader->GetLastErrorID(), KZelReader::eFileVersionNotSupportedYet);
        EXPECT_STREQ(reader->GetLastErrorString(), "ZEL file version 8.0.0 is not supported in this product");
        int major = 0, minor = 0, revision = 0;
        // The version stays available after the refused open, so a caller can tell the user which
        // version was met.
        reader->GetVersion(major, minor, revision);
        EXPECT_EQ(major, 8);
        EXPECT_FALSE(reader->IsFileOpen());

        // The importer reports the same, with the version it was refused for.
        KZelScene* scene = Import(path);
        EXPECT_FALSE(mImported);
        EXPECT_EQ(mImportError, KZelReader::eFileVersionNotSupportedYet);
        mImporter->GetFileVersion(major, minor, revision);
        EXPECT_EQ(major, 8);
        scene->Destroy();
    }
}

TEST_F(Zel7FrameTest, AReadWithoutAFileClearsTheSceneAndSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(ListenToImports());
    // Shows that the scene is emptied even though there is no file to fill it from.
    AddNode("Left over");
    std::unique_ptr<KZelReaderZel7> reader = MakeReader();
    EXPECT_FALSE(reader->Read(mScene));
    EXPECT_EQ(reader->GetLastErrorID(), KZelReader::eFileNotOpened);
    EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), 0);
    // The begin and end events stay paired on failure; only "postimport" is missing.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"readbegin:PluginImport", "preimport:PluginImport",
                                                 "readend:PluginImport"}));

    // A missing scene has its own error code, distinct from that of a missing file.
    EXPECT_FALSE(reader->Read(nullptr));
    EXPECT_EQ(reader->GetLastErrorID(), KZelReader::eStreamOptionsNotSet);
    EXPECT_FALSE(reader->FileClose());
    EXPECT_EQ(reader->GetLastErrorID(), KZelReader::eFileNotOpened);
    EXPECT_FALSE(reader->GetReadOptions(true));
    EXPECT_EQ(reader->GetLastErrorID(), KZelReader::eFileNotOpened);
}

TEST_F(Zel7FrameTest, ASuccessfulReadIsAnnouncedBeforeAndAfter)
{
    // Written before the plug-in is loaded, so the plug-in takes no part in making this file.
    const std::string path = WriteNodeFile();
    ASSERT_NO_FATAL_FAILURE(ListenToImports());
    KZelScene* read = Import(path);
    EXPECT_TRUE(mImported);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"readbegin:PluginImport", "preimport:PluginImport",
                                                 "postimport:PluginImport", "readend:PluginImport"}));
    ASSERT_EQ(read->GetRootNode()->GetChildCount(), 1);
    EXPECT_STREQ(read->GetRootNode()->GetChild(0)->GetName(), "Cube");
}

TEST_F(Zel7FrameTest, PlugInParametersReachTheirPlugIn)
{
    const std::string library = mFolder / "plugin_a.so";
    CopyFixtureLibrary("plugin_a", library);
    ASSERT_TRUE(mManager->LoadPlugin(library.c_str()));
    // Written with the plug-in loaded, unlike in the tests that use ListenToImports, so that the
    // file can carry its parameters; the notes of the write are then forgotten.
    const std::string path = WriteNodeFile();
    zelfixture::Forget();
    Import(path);
    EXPECT_TRUE(mImported);
    std::vector<std::string> heard;
    for (const std::string& note : zelfixture::Notes()) {
        if (note.find(":PluginA") != std::string::npos)
            heard.push_back(note);
    }
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[0], "readbegin:PluginA");
    EXPECT_EQ(heard[1], "preimport:PluginA");
    // rfind with position 0 tests for a prefix, as the rest of the note is not fixed here. The
    // parameters are delivered after "preimport" and before "readend".
    EXPECT_EQ(heard[2].rfind("readparameters:", 0), 0u) << heard[2];
    EXPECT_EQ(heard[3], "readend:PluginA");
}

TEST_F(Zel7FrameTest, APasswordOpensOnlyWithItself)
{
    Option("Password_Enable", true);
    mSettings->SetStringProp("Export|AdvOptGrp|Zel|Password", "Secret");
    const std::string path = WriteNodeFile();
    // An empty password and one that differs only in case are both refused, and the scene stays
    // empty. The same importer must then still accept the right password.
    for (const char* tried : {"", "secret"}) {
        mSettings->SetStringProp("Import|AdvOptGrp|FileFormat|Zel|Password", tried);
        KZelScene* read = Import(path);
        EXPECT_FALSE(mImported) << tried;
        EXPECT_EQ(mImporter->GetLastErrorID(), KZelReader::eWrongPassword) << tried;
        EXPECT_EQ(read->GetRootNode()->GetChildCount(), 0);
    }
    mSettings->SetStringProp("Import|AdvOptGrp|FileFormat|Zel|Password", "Secret");
    KZelScene* read = Import(path);
    EXPECT_TRUE(mImported) << mImporter->GetLastErrorString();
    EXPECT_EQ(read->GetRootNode()->GetChildCount(), 1);
}

TEST_F(Zel7FrameTest, AnEngineOfTheCallersStandsInForTheReadersOwn)
{
    // As for a scene embedded in another file: the engine is open on it already, and the
    // password is the outer file's business.
    Option("Password_Enable", true);
    mSettings->SetStringProp("Export|AdvOptGrp|Zel|Password", "Secret");
    std::string bytes = ReadBytes(WriteNodeFile());
    KZel engine;
    engine.Zel7Support(true);
    ASSERT_TRUE(engine.ProjectOpen(&bytes[0], static_cast<uint32_t>(bytes.size()), nullptr, false, true));
    std::unique_ptr<KZelReaderZel7> reader = MakeReader();
    // The options are read from the caller's engine before the scene, and no import password is
    // set: the read below must succeed without one.
    EXPECT_TRUE(reader->GetReadOptions(&engine, true));
    KZelScene* read = KZelScene::Create(mManager, "Read");
    ASSERT_TRUE(reader->Read(read, &engine)) << reader->GetLastErrorString();
    ASSERT_EQ(read->GetRootNode()->GetChildCount(), 1);
    EXPECT_STREQ(read->GetRootNode()->GetChild(0)->GetName(), "Cube");
    // The reader never opened a file itself, so it reports none open. Closing the engine remains
    // the caller's task, done at the end of the test.
    EXPECT_FALSE(reader->IsFileOpen());
    EXPECT_EQ(engine.ProjectGetCurrentSection(), 0) << "the caller's section stays open";
    engine.ProjectClose();
}

TEST_F(Zel7FrameTest, ClosingTwiceFailsTheSecondTime)
{
    const std::string path = WriteNodeFile();
    std::unique_ptr<KZelReaderZel7> reader = MakeReader();
    ASSERT_TRUE(Open(*reader, path));
    EXPECT_TRUE(reader->IsFileOpen());
    EXPECT_TRUE(reader->FileClose());
    EXPECT_FALSE(reader->IsFileOpen());
    // The first close already ended the file, so the second has nothing to close: it answers false
    // and sets an error instead of repeating the success.
    EXPECT_FALSE(reader->FileClose());
    EXPECT_EQ(reader->GetLastErrorID(), KZelReader::eFileNotOpened);
}

TEST_F(Zel7FrameTest, ACancelledReadAnswersFalseAndIsNotAnnounced)
{
    // Together with the "Cube" from WriteNodeFile this makes two nodes, so finding fewer than 2
    // below proves that the read stopped early.
    AddNode("First");
    const std::string path = WriteNodeFile();
    ASSERT_NO_FATAL_FAILURE(ListenToImports());
    std::unique_ptr<KZelReaderZel7> reader = MakeReader();
    ASSERT_TRUE(Open(*reader, path));
    KZelProgress progress;
    // Cancelled before the read starts. "readbegin", "preimport" and "readend" are still sent, but
    // no "postimport", which would announce a finished scene.
    progress.Cancel(true);
    reader->SetProgressHandler(&progress);
    KZelScene* read = KZelScene::Create(mManager, "Read");
    EXPECT_FALSE(reader->Read(read));
    EXPECT_LT(read->GetRootNode()->GetChildCount(), 2);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"readbegin:PluginImport", "preimport:PluginImport",
                                                 "readend:PluginImport"}));
}

TEST_F(Zel7FrameTest, TheRenderResolutionOfTheHeaderReachesTheImporter)
{
    // The host's files name the current camera's resolution in their header.
    KDefaultRenderResolution resolution;
    // Without this flag the header is written without the resolution.
    resolution.mIsValid = true;
    resolution.mCameraName = "Producer Front";
    resolution.mResolutionMode = "Custom";
    resolution.mResolutionW = 1920.0;
    resolution.mResolutionH = 1080.0;
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        const std::string path = MakeFile(Path(binary ? "resolution.zel" : "resolution-text.zel"),
                                          [](KZel& zel) { WriteSceneDocument(zel); }, binary, 7200, resolution);
        // Initialize alone must make the resolution available; it is queried here before any scene
        // is imported, and again after the import.
        ASSERT_TRUE(mImporter->Initialize(path.c_str(), -1, mSettings)) << mImporter->GetLastErrorString();
        KString camera, mode;
        double width = 0.0, height = 0.0;
        ASSERT_TRUE(mImporter->GetDefaultRenderResolution(camera, mode, width, height));
        EXPECT_STREQ(camera.Buffer(), "Producer Front");
        EXPECT_STREQ(mode.Buffer(), "Custom");
        EXPECT_EQ(width, 1920.0);
        EXPECT_EQ(height, 1080.0);
        EXPECT_TRUE(mImporter->Import(KZelScene::Create(mManager, "Read"))) << mImporter->GetLastErrorString();
        EXPECT_TRUE(mImporter->GetDefaultRenderResolution(camera, mode, width, height));
    }

    // A reader that opens a file without one after a file with one has none.
    std::unique_ptr<KZelReaderZel7> reader = MakeReader();
    // Relies on the binary file left by the loop above. The same reader then opens a file without
    // a resolution, so values kept from the first file would show up in the last check.
    ASSERT_TRUE(Open(*reader, Path("resolution.zel")));
    KString camera, mode;
    double width = 0.0, height = 0.0;
    EXPECT_TRUE(reader->GetDefaultRenderResolution(camera, mode, width, height));
    EXPECT_TRUE(reader->FileClose());
    ASSERT_TRUE(Open(*reader, MakeFile(Path("plain.zel"), [](KZel& zel) { WriteSceneDocument(zel); }, true)));
    EXPECT_FALSE(reader->GetDefaultRenderResolution(camera, mode, width, height));
}

TEST_F(Zel7FrameTest, AStreamIsReadAndStaysTheCallersAfterTheProbes)
{
    const std::string path = WriteNodeFile(kAscii);
    const std::string bytes = ReadBytes(path);
    // The reader leaves a stream open, where it stood.
    KMemoryFile memory;
    // Open takes a writable buffer, so each stream gets its own copy and the original bytes stay
    // as they were read.
    std::string copy = bytes;
    ASSERT_TRUE(memory.Open(&copy[0], copy.size(), false));
    {
        std::unique_ptr<KZelReaderZel7> reader = MakeReader();
        ASSERT_TRUE(reader->FileOpen(&memory));
        int major = 0, minor = 0, revision = 0;
        reader->GetVersion(major, minor, revision);
        // Rebuilds the file's number from its parts: 7 * 1000 + 2 * 100 + 0 = 7200.
        EXPECT_EQ(major * 1000 + minor * 100 + revision, 7200);
        EXPECT_TRUE(reader->FileClose());
    }
    // Checked after the reader is destroyed, so neither FileClose nor the destructor may close the
    // stream or leave it at another position.
    EXPECT_TRUE(memory.IsOpened());
    EXPECT_EQ(memory.GetPosition(), 0);

    // The importer's road: the registry probes the stream, then its reader reads it.
    KMemoryFile* stream = ZelSdkAllocObject<KMemoryFile>();
    std::string streamed = bytes;
    ASSERT_TRUE(stream->Open(&streamed[0], streamed.size(), false));
    KZelScene* read = KZelScene::Create(mManager, "Streamed");
    ASSERT_TRUE(mImporter->Initialize(stream, -1, mSettings)) << mImporter->GetLastErrorString();
    ASSERT_TRUE(mImporter->Import(read)) << mImporter->GetLastErrorString();
    SceneComparer comparer;
    SceneCompareOptions options;
    // The two document URLs are left out of the comparison; any other difference the comparer
    // finds fails the test.
    options.mIgnoredProperties = {"SrcDocumentUrl", "DocumentUrl"};
    EXPECT_EQ(SceneComparer(options).Compare(*mScene, *read), std::vector<std::string>{});
}

} // namespace
