// The version-6 reader's frame: files of the writer read back, opening and its answers, the
// header options of files with and without summary, and the errors of the frame.

#include "zel6_reader_fixture.h"

#include "../support/fixturelibraries.h"
#include "probe.h"

#include "io/kzelstatistics.h"
#include "scene/kzelaxissystem.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelsystemunit.h"
#include "scene/kzelnode.h"
#include "scene/kzeltakeinfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace zel6readertest;

class Zel6FrameTest : public Zel6ReaderTest
{
protected:
    /// A scene of two nodes with values of their own, written in that mode.
    std::string WriteTwoNodes(int mode, const char* name)
    {
        // The nodes are added to the fixture's scene, so a test that calls this once per mode
        // clears the scene in between; otherwise the second file would hold two nodes named "Arm".
        KZelNode* arm = AddNode("Arm");
        AddNode("Leg");
        arm->LclTranslation.Set(zelVectorTemplate3<double>(1.5, -2.0, 0.25));
        // "Weight" is not a member of the node class, so after reading it exists only if the
        // file's own record made it, with its flags and limits.
        KZelProperty weight = KZelProperty::Create(arm, DTDouble, "Weight");
        weight.ModifyFlag(ZelPropertyFlags::eZelUser, true);
        weight.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
        const double five = 5.0;
        weight.Set(&five, eZelTypeDouble, false);
        weight.SetMinLimit(0.0);
        weight.SetMaxLimit(10.0);
        Write(mScene, mode, "ZEL201000", name);
        return Path(name);
    }

    /// Loads the plug-in that hears the import events, and forgets what was heard before.
    void ListenToImports()
    {
        const std::string library = mFolder / "plugin_import.so";
        CopyFixtureLibrary("plugin_import", library);
        ASSERT_TRUE(mManager->LoadPlugin(library.c_str()));
        // Loading the plug-in may itself leave notes, and the tests are to see just those of their
        // own imports.
        zelfixture::Forget();
    }
    static bool HeardPostImport()
    {
        // A note counts when "postimport:" is its very start; what follows the colon is not looked
        // at.
        for (const std::string& note : zelfixture::Notes()) {
            if (note.rfind("postimport:", 0) == 0)
                return true;
        }
        return false;
    }
};

TEST_F(Zel6FrameTest, ScenesOfTheWriterReadBackEqual)
{
    SceneCompareOptions options;
    // The hierarchy comes with the connections' reader; the importer names the file read.
    options.mIgnoredObjects = {"KZelNode::RootNode"};
    options.mIgnoredProperties = {"SrcDocumentUrl"};
    // A node without attribute is written as a "Null" model, which reads back with a null.
    options.mIgnoredClasses.insert("KZelNull");
    for (const int mode : {kAscii, kBinary}) {
        const std::string path = WriteTwoNodes(mode, mode == kAscii ? "two-text.zel" : "two.zel");
        KZelScene* read = Import(path);
        ASSERT_TRUE(mImported) << mImporter->GetLastErrorString();
        EXPECT_EQ(SceneComparer::Join(SceneComparer(options).Compare(*mScene, *read)), "") << mode;
        // The comparison above works on the whole scene; these checks name the values that matter,
        // so they would still fail if the comparison passed over a user property.
        KZelNode* arm = KZelCheckedCast<KZelNode>(Member(*read, KZelNode::ClassId, "Arm"));
        ASSERT_NE(arm, nullptr);
        KZelProperty weight = arm->FindProperty("Weight");
        ASSERT_TRUE(weight.IsValid());
        EXPECT_TRUE(weight.GetFlag(ZelPropertyFlags::eZelUser));
        EXPECT_EQ(weight.GetMaxLimit(), 10.0);
        // Clearing drops the nodes before the next mode adds them again. The time mode is then set
        // once more, as SetUp did for the first pass.
        mScene->Clear();
        mScene->GetGlobalSettings().SetTimeMode(KTime::eTimeMode30);
    }
}

TEST_F(Zel6FrameTest, OpeningAnswersVersionStatisticsAndCounts)
{
    for (const int mode : {kBinary, kAscii}) {
        const std::string path = WriteTwoNodes(mode, mode == kAscii ? "open-text.zel" : "open.zel");
        std::unique_ptr<KZelReaderZel6> reader = MakeReader();
        ASSERT_TRUE(Open(*reader, path)) << reader->GetLastErrorString();
        int major = 0, minor = 0, revision = 0;
        reader->GetVersion(major, minor, revision);
        EXPECT_EQ(major, 6);
        // The kind is 1 for a binary file and 0 for a text file.
        EXPECT_EQ(reader->GetFileKind(), mode == kBinary ? 1 : 0);
        KZelStatistics statistics;
        ASSERT_TRUE(reader->GetStatistics(&statistics));
        // The items are searched by name because the test does not rely on their order. The count
        // is 2 for "Arm" and "Leg"; the root node is not among the models.
        bool models = false;
        for (int i = 0; i < statistics.GetNbItems(); ++i) {
            KString name;
            int count = 0;
            statistics.GetItemPair(i, name, count);
            models = models || (name == "Model" && count == 2);
        }
        EXPECT_TRUE(models) << mode;
        // The binary file's summary and the ASCII file's own records give the same count.
        ASSERT_TRUE(reader->GetReadOptions(true));
        // IntOption answers -1 for an option that was not set, so a count that was never filled in
        // fails here too.
        EXPECT_EQ(IntOption("Model_Count"), 2) << mode;
        EXPECT_FALSE(BoolOption("Template"));
        EXPECT_TRUE(reader->FileClose());
        mScene->Clear();
    }
}

TEST_F(Zel6FrameTest, HeaderOptionsOfAFileWithoutSummary)
{
    for (const bool binary : {false, true}) {
        const std::string path = MakeFile6(Path(binary ? "takes.zel" : "takes-text.zel"), [](KZel& zel) {
            WriteDefinitions6(zel, {"Model"});
            WriteObjects6(zel, [&] {
                WriteObject6(zel, "Model", "Model::Hip", "Null");
                // The header options report a template because of this model's name: the files of
                // the previous test have no such model and answer false.
                WriteObject6(zel, "Model", "Model::~zelexport~", "Null");
            });
            zel.FieldWriteBegin("Takes");
            zel.FieldWriteBlockBegin();
            zel.FieldWriteS("Current", "Jump");
            for (const char* take : {"Walk", "Run"}) {
                zel.FieldWriteBegin("Take");
                zel.FieldWriteS(take);
                zel.FieldWriteBlockBegin();
                zel.FieldWriteS("FileName", "Walk.tak");
                // Each take's comment repeats its name, so the description checked below shows
                // that the second block went to the second take.
                zel.FieldWriteS("Comments", take);
                zel.FieldWriteBlockEnd();
                zel.FieldWriteEnd();
            }
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
        }, binary);
        // Taken before the first open, so the comparison at the end spans opening, the header
        // options and the read.
        const std::string before = ReadBytes(path);
        std::unique_ptr<KZelReaderZel6> reader = MakeReader();
        ASSERT_TRUE(Open(*reader, path));
        ASSERT_TRUE(reader->GetReadOptions(true));
        EXPECT_EQ(IntOption("Model_Count"), 2);
        EXPECT_TRUE(BoolOption("Template"));
        EXPECT_EQ(StringOption("Current_Take_Name"), "Walk") << "no take is named Jump: the first is current";
        ASSERT_EQ(reader->GetTakeInfo()->GetCount(), 2);
        EXPECT_EQ(std::string((*reader->GetTakeInfo())[1]->mDescription.Buffer()), "Run");
        // The takes are skipped with the animation off, and the read still succeeds.
        ImportOption("Animation", false);
        KZelScene* read = KZelScene::Create(mManager, "Read");
        EXPECT_TRUE(reader->Read(read)) << reader->GetLastErrorString();
        EXPECT_NE(Member(*read, KZelNode::ClassId, "Hip"), nullptr);
        EXPECT_TRUE(reader->FileClose());
        // Reading wrote nothing into the file, no summary either.
        EXPECT_EQ(ReadBytes(path), before);
        // Both passes share the settings. The header pass turned "Template" on, so it is reset for
        // the second file to have to turn it on by itself.
        ImportOption("Animation", true);
        ImportOption("Template", false);
    }
}

TEST_F(Zel6FrameTest, ErrorsOfTheFrame)
{
    ListenToImports();
    Option("Password_Enable", true);
    mSettings->SetStringProp("Export|AdvOptGrp|Zel|Password", "Secret");
    const std::string locked = WriteTwoNodes(kBinary, "locked.zel");
    // Differs from the export password in the case of one letter, so a comparison that ignored
    // case would let this read through.
    mSettings->SetStringProp("Import|AdvOptGrp|FileFormat|Zel|Password", "secret");
    // One failing use of a reader. Where mText is null, mError is not used: the expected number
    // and text are then those the field engine gives for the same path.
    struct Case
    {
        const char* mName;
        std::function<bool(KZelReaderZel6&)> mRun;
        int mError;
        const char* mText;
    };
    KZelScene* read = KZelScene::Create(mManager, "Read");
    const Case cases[] = {
        {"wrong password",
         [&](KZelReaderZel6& reader) {
             // The node is put in before the refused read, so that its absence after the loop
             // shows the scene was emptied.
             KZelNode::Create(read, "Stale");
             return Open(reader, locked) && reader.Read(read);
         },
         KZelReader::eWrongPassword, "Wrong password"},
        {"missing file", [&](KZelReaderZel6& reader) { return Open(reader, Path("absent.zel")); }, 0, nullptr},
        {"no document",
         [&](KZelReaderZel6& reader) { return Open(reader, locked) && reader.Read(static_cast<KZelDocument*>(nullptr)); },
         KZelReader::eStreamOptionsNotSet, "Stream options not set"},
        {"closed twice",
         [&](KZelReaderZel6& reader) { return Open(reader, locked) && reader.FileClose() && reader.FileClose(); },
         KZelReader::eFileNotOpened, "File not opened"},
    };
    // Each case gets a reader of its own, so an error left by one cannot be taken for the answer
    // of the next.
    for (const Case& test : cases) {
        zelfixture::Forget();
        std::unique_ptr<KZelReaderZel6> reader = MakeReader();
        EXPECT_FALSE(test.mRun(*reader)) << test.mName;
        if (test.mText) {
            EXPECT_EQ(reader->GetLastErrorID(), test.mError) << test.mName;
            EXPECT_STREQ(reader->GetLastErrorString(), test.mText) << test.mName;
        } else {
            // The engine is asked to open the same absent file, which ties the reader's answer to
            // the engine's own instead of to a number and text that depend on it.
            KZel engine;
            EXPECT_FALSE(engine.ProjectOpen(Path("absent.zel").c_str(), nullptr, false, false));
            EXPECT_EQ(reader->GetLastErrorID(), engine.GetLastErrorID()) << test.mName;
            EXPECT_STREQ(reader->GetLastErrorString(), engine.GetLastErrorString()) << test.mName;
        }
        EXPECT_FALSE(HeardPostImport()) << test.mName;
    }
    EXPECT_EQ(Member(*read, KZelNode::ClassId, "Stale"), nullptr) << "a refused read still empties the scene";

    // The right password reads, and the import is announced.
    zelfixture::Forget();
    // Set before the reader is made, so the reader starts out with the right password.
    mSettings->SetStringProp("Import|AdvOptGrp|FileFormat|Zel|Password", "Secret");
    std::unique_ptr<KZelReaderZel6> reader = MakeReader();
    ASSERT_TRUE(Open(*reader, locked));
    EXPECT_TRUE(reader->Read(read)) << reader->GetLastErrorString();
    EXPECT_TRUE(HeardPostImport());
    EXPECT_NE(Member(*read, KZelNode::ClassId, "Arm"), nullptr);
}

TEST_F(Zel6FrameTest, StatisticsNotCountedAnswerFalseAndReset)
{
    const std::string path = WriteTwoNodes(kBinary, "plain.zel");
    std::unique_ptr<KZelReaderZel6> reader = MakeReader();
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    // FileOpen takes a mutable character buffer, hence the copy with its closing zero. The flag
    // value 0 asks for none of the extra passes, so neither statistics nor settings are gathered.
    ASSERT_TRUE(reader->FileOpen(name.data(), static_cast<KZelReader::EFileOpenSpecialFlags>(0)));
    KZelStatisticsZel statistics;
    KString item("Old");
    // The object starts with an item in it, so that a count of zero afterwards proves a reset and
    // not just that nothing was added.
    statistics.AddItem(item, 3);
    EXPECT_FALSE(reader->GetStatistics(&statistics));
    EXPECT_EQ(statistics.GetNbItems(), 0);
    KTime::ETimeMode mode;
    EXPECT_FALSE(reader->GetFrameRate(mode)) << "no settings were read";
}

TEST_F(Zel6FrameTest, PreReadSettingsGiveAxesUnitAndFrameRate)
{
    mScene->GetGlobalSettings().SetTimeMode(KTime::eTimeMode30);
    const std::string path = WriteTwoNodes(kBinary, "settings.zel");
    std::unique_ptr<KZelReaderZel6> reader = MakeReader();
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    // This flag makes opening gather the global settings, so frame rate and axes can be asked for
    // without GetReadOptions or Read.
    ASSERT_TRUE(reader->FileOpen(name.data(), KZelReader::eParseForGlobalSettings));
    KTime::ETimeMode mode;
    ASSERT_TRUE(reader->GetFrameRate(mode));
    EXPECT_EQ(mode, KTime::eTimeMode30);
    KZelAxisSystem axes(KZelAxisSystem::eTamoZUp);
    KZelSystemUnit unit(2.0);
    EXPECT_TRUE(reader->GetAxisInfo(&axes, &unit));
    EXPECT_TRUE(axes == mScene->GetGlobalSettings().GetAxisSystem());
    // A null axis pointer makes the call answer false even though the unit pointer is valid.
    EXPECT_FALSE(reader->GetAxisInfo(nullptr, &unit));
}

} // namespace

namespace {

using namespace zel6readertest;

TEST_F(Zel6ReaderTest, NamesTheWriterEncodedAreDecoded)
{
    // "Scene" would name the root node in a version-6 file: the writer gives it a suffix,
    // which reading takes off again.
    AddNode("Scene");
    // Text mode keeps the encoded name searchable in the bytes, so the test can first prove that
    // the suffix was written and then that it is gone after reading.
    const std::string bytes = Write(mScene, kAscii, "ZEL201000", "named.zel");
    ASSERT_NE(bytes.find("Model::Scene_ncl1_"), std::string::npos);
    KZelScene* read = Import(Path("named.zel"));
    ASSERT_TRUE(mImported) << mImporter->GetLastErrorString();
    EXPECT_NE(Member(*read, KZelNode::ClassId, "Scene"), nullptr);
}

} // namespace
