// The version-5 writer's frame and the "Summary" section: the file it creates, the errors
// of a write that cannot start or fails midway, the preparation for "ZEL53_AM55", what the
// summary says and how the reader takes it, also from a file without one.

#include "zel5_fixture.h"

#include "../fileio/zelfixture.h"

#include "animation/kzelanimcurvenode.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelglobalsettings.h"

#include <gtest/gtest.h>

namespace {

using namespace zel5test;

/// Into the summary's block; false without one.
bool EnterSummary(KZel& zel)
{
    // Sections are tried from the last to the first, so with two summaries the later one is
    // entered. On success the section, the field and its block all stay open, and the caller reads
    // the summary's fields directly. The section open before the call is closed either way, so
    // whatever a test wants from it must be asked first.
    zel.ProjectCloseSection();
    for (int i = zel.ProjectGetExtensionSectionCount() - 1; i >= 0; --i) {
        if (!zel.ProjectOpenExtensionSection(i))
            continue;
        if (zel.FieldReadBegin("Summary") && zel.FieldReadBlockBegin())
            return true;
        zel.ProjectCloseSection();
    }
    return false;
}

/// The summary's "ContentCount" values of those names; -1 for one missing.
std::vector<int> ContentCount(KZel& zel, std::initializer_list<const char*> names)
{
    // Must be called while the summary's block is open. Without a "ContentCount" block each name
    // still gets its -1, so the result has one entry per name and a missing count differs from a
    // written 0.
    std::vector<int> counts;
    const bool block = zel.FieldReadBegin("ContentCount") && zel.FieldReadBlockBegin();
    for (const char* name : names)
        counts.push_back(block ? zel.FieldReadI(name, -1) : -1);
    // Both ends run only if both begins succeeded. They bring the position back into the summary,
    // where further fields can be read.
    if (block) {
        zel.FieldReadBlockEnd();
        zel.FieldReadEnd();
    }
    return counts;
}

TEST_F(Zel5Test, ACreatedFileIsVersion5800InTheOldLayoutWithItsSummary)
{
    AddNode("Cube");
    ReadBack file(Write5(mScene));
    ASSERT_TRUE(mWritten);
    EXPECT_TRUE(mClosed);
    ASSERT_TRUE(file.Opened());
    KZel& zel = file.Zel();
    EXPECT_EQ(zel.GetFileVersionNumber(), 5800u);
    // These counts look at the main section and therefore come before EnterSummary, which closes
    // it.
    EXPECT_EQ(zel.FieldGetInstanceCount("Definitions"), 0);
    for (const char* section : {"AmbientRenderSettings", "FogOptions", "RendererSetting", "Settings"})
        EXPECT_EQ(zel.FieldGetInstanceCount(section), 1) << section;
    EXPECT_EQ(zel.FieldGetInstanceCount("ShadowPlanes"), 0);
    ASSERT_TRUE(EnterSummary(zel));
    EXPECT_EQ(zel.FieldReadI("Version", 0), 101);
    // One node was added and one model is counted, so the scene's root node is not part of the
    // number.
    EXPECT_EQ(ContentCount(zel, {"Model"}), std::vector<int>{1});

    // The reader takes the file in the old layout, from its summary.
    std::unique_ptr<KZelReaderZel> reader = MakeReader();
    ASSERT_TRUE(Open(*reader, Path("five.zel")));
    ASSERT_TRUE(reader->GetReadOptions(false));
    EXPECT_TRUE(reader->GetImpl()->mOwnZel->IsBeforeVersion6());
    EXPECT_EQ(ImportInt("Model_Count"), 1);
}

TEST_F(Zel5Test, AWriteWithoutAFileOrAScene)
{
    KZelWriterZel writer(*mManager, *mExporter, 0);
    // The writer has no file in this whole test, yet the three writes give three different errors.
    // The null document and the document that is no scene are reported as such, so the check of
    // the document comes before the check for an open file.
    EXPECT_FALSE(writer.Write(mScene));
    EXPECT_EQ(writer.GetLastErrorID(), KZelWriter::eFileNotCreated);
    EXPECT_FALSE(writer.FileClose());
    EXPECT_EQ(writer.GetLastErrorID(), KZelWriter::eFileNotOpened);
    EXPECT_FALSE(writer.Write(static_cast<KZelDocument*>(nullptr)));
    EXPECT_EQ(writer.GetLastErrorID(), KZelWriter::eEmbeddedOutOfSpace);
    KZelDocument* document = KZelDocument::Create(mManager, "Plain");
    EXPECT_FALSE(writer.Write(document));
    EXPECT_EQ(writer.GetLastErrorID(), KZelWriter::eInvalidDocumentHandle);
    document->Destroy();
    // None of the refused calls may leave even an empty file in the test's folder.
    EXPECT_TRUE(std::filesystem::is_empty(mFolder.Path()));
}

TEST_F(Zel5Test, AFailedCreationLeavesNoFileOpen)
{
    KZelWriterZel writer(*mManager, *mExporter, 0);
    // FileCreate takes a mutable character pointer, hence the named, non-const string. Its folder
    // does not exist, which makes the creation fail.
    std::string path = Path("nofolder/x.zel");
    EXPECT_FALSE(writer.FileCreate(&path[0]));
    EXPECT_EQ(writer.GetLastErrorID(), KZelWriter::eFileNotCreated);
    EXPECT_FALSE(writer.IsFileOpen());
    EXPECT_FALSE(writer.Write(mScene));
    // The missing folder is not created on the way to the failure.
    EXPECT_FALSE(std::filesystem::exists(mFolder / "nofolder"));
}

TEST_F(Zel5Test, AFailingSectionEndsTheWriteAndKeepsTheOldFile)
{
    AddNode("Cube");
    // The first write has to succeed: its bytes are what the second, failing write to the same
    // name is compared with.
    const std::string previous = Write5(mScene, kBinary, "kept.zel");
    ASSERT_TRUE(mWritten);
    // The binary engine refuses a "::" text longer than 4095 bytes: the default camera.
    const std::string name = "Too::" + std::string(5000, 'x');
    // Set only after the good write. The name has 5 + 5000 = 5005 bytes, above the limit of 4095,
    // so the failure comes from inside a section, when the writing has already begun.
    mScene->GetGlobalSettings().SetDefaultCamera(name.c_str());
    Option("Password_Enable", true);
    mSettings->SetStringProp("Export|AdvOptGrp|Zel|Password", "secret");
    EXPECT_EQ(Write5(mScene, kBinary, "kept.zel"), previous);
    EXPECT_FALSE(mWritten);
    EXPECT_EQ(mErrorId, KZelWriter::eOutOfDiskSpace);
    // The close after a failed write reports failure too, so a caller cannot take it for a
    // finished file.
    EXPECT_FALSE(mClosed);
}

TEST_F(Zel5Test, TheOldestVersionPreparesTheSceneAndTheOthersLeaveIt)
{
    KZelNode* cube = AddNode("Cube");
    ASSERT_TRUE(mScene->CreateAnimStack("Take"));
    // The newer version has to be written first. The preparation stays in the scene after the
    // write, so in the other order the curve nodes would already exist and the null check below
    // would fail.
    Write5(mScene, kBinary, "new.zel", "ZEL200611");
    ASSERT_TRUE(mWritten);
    // With false the call only looks for a curve node and does not create one, so the check itself
    // leaves the scene as it was.
    EXPECT_EQ(cube->LclTranslation.GetCurveNode(false, nullptr), nullptr);
    KZelWriterZel writer(*mManager, *mExporter, 0);
    EXPECT_FALSE(writer.PostprocessScene(*mScene));

    Write5(mScene, kBinary, "old.zel", "ZEL53_AM55");
    ASSERT_TRUE(mWritten);
    EXPECT_NE(cube->LclTranslation.GetCurveNode(false, nullptr), nullptr);
    EXPECT_NE(cube->LclScaling.GetCurveNode(false, nullptr), nullptr);
    // The answer depends on the version set in the writer: the same writer said false above. It is
    // true here although the write before has already prepared this scene.
    writer.SetFileExportVersion("ZEL53_AM55");
    EXPECT_TRUE(writer.PostprocessScene(*mScene));
}

TEST_F(Zel5Test, TheSummarySaysWhatTheSceneHolds)
{
    struct Case
    {
        const char* mNode;
        bool mTemplate;
    };
    // The name counts after its namespace is taken off, so "Library::~zelexport~" marks a
    // template. It has to match as a whole: "~zelexport~ copy" does not.
    for (const Case& c : {Case{"~zelexport~", true}, Case{"Library::~zelexport~", true},
                          Case{"~zelexport~ copy", false}, Case{"Plain", false}}) {
        SCOPED_TRACE(c.mNode);
        KZelScene* scene = KZelScene::Create(mManager, "Template");
        KZelNode* node = KZelNode::Create(scene, c.mNode);
        scene->GetRootNode()->AddChild(node);
        ReadBack file(Write5(scene));
        ASSERT_TRUE(EnterSummary(file.Zel()));
        // The default is the opposite of the expected value, so a summary without the field fails
        // the check instead of passing by chance.
        EXPECT_EQ(file.Zel().FieldReadB("Template", !c.mTemplate), c.mTemplate);
        scene->Destroy();
    }

    // The result is an index, so 0 is a success. Each character is also counted as a constraint,
    // which gives 2 and 2 below.
    ASSERT_GE(mScene->CreateCharacter("Left"), 0);
    ASSERT_GE(mScene->CreateCharacter("Right"), 0);
    Option("Texture", false);
    // A password enabled but empty is not claimed.
    Option("Password_Enable", true);
    ReadBack file(Write5(mScene));
    KZel& zel = file.Zel();
    // With textures switched off the section is left out altogether, while the summary still
    // states the count as 0.
    EXPECT_EQ(zel.FieldGetInstanceCount("Media"), 0);
    ASSERT_TRUE(EnterSummary(zel));
    EXPECT_FALSE(zel.FieldReadB("PasswordProtection", true));
    EXPECT_EQ(ContentCount(zel, {"Character", "Constraint", "Media"}), (std::vector<int>{2, 2, 0}));
}

TEST_F(Zel5Test, ThePasswordIsClaimedOnlyWhereItWasWritten)
{
    Option("Password_Enable", true);
    mSettings->SetStringProp("Export|AdvOptGrp|Zel|Password", "secret");
    ReadBack binary(Write5(mScene, kBinary, "binary.zel"));
    EXPECT_TRUE(binary.Zel().IsPasswordProtected());
    ASSERT_TRUE(EnterSummary(binary.Zel()));
    EXPECT_TRUE(binary.Zel().FieldReadB("PasswordProtection", false));

    // An ASCII file takes no password; a document embedded in another never claims one.
    ReadBack text(Write5(mScene, kAscii, "text.zel"));
    EXPECT_FALSE(text.Zel().IsPasswordProtected());
    KZel engine;
    ASSERT_TRUE(CreateInMemory(engine, true));
    engine.FieldWriteBegin("Holder");
    engine.FieldWriteBlockBegin();
    // No FileCreate here: the writer puts the scene into the engine it is given, inside the open
    // "Holder" block, which the caller closes itself. The password options are still on from the
    // start of the test.
    KZelWriterZel writer(*mManager, *mExporter, 0);
    EXPECT_TRUE(writer.Write(mScene, &engine));
    engine.FieldWriteBlockEnd();
    engine.FieldWriteEnd();
    ReadBack embedded(CloseToBytes(engine));
    EXPECT_FALSE(embedded.Zel().IsPasswordProtected());
}

TEST_F(Zel5Test, TheLastSummaryIsReadAndItsVersionDecidesOnTheSceneInformation)
{
    const auto summary = [](int version, const char* title, int models) {
        // The returned function runs after this call has ended, so it captures by value. The inner
        // ones run at once and may refer to its copies.
        return [=](KZel& zel) {
            WriteBlock(zel, "Summary", [&] {
                zel.FieldWriteI("Version", version);
                // Tied to the count so that the two summaries differ: 1 model gives false, 2 give
                // true.
                zel.FieldWriteB("Template", models > 1);
                WriteBlock(zel, "ContentCount", [&] { zel.FieldWriteI("Model", models); });
                WriteBlock(zel, "SceneInfo", [&] {
                    zel.FieldWriteS("Type", "UserData");
                    WriteBlock(zel, "MetaData", [&] { zel.FieldWriteS("Title", title); });
                });
            });
        };
    };
    // Two summaries, the last with 101: its information replaces the reader's.
    const std::string path = Make5(Path("two.zel"), 5800, [](KZel&) {}, true, [&](KZel& zel) {
        summary(101, "First", 1)(zel);
        // The function is called with an extension section already open. It closes that one and
        // leaves the second open in its place.
        zel.ProjectCloseSection();
        zel.ProjectCreateExtensionSection(false);
        summary(101, "Second", 2)(zel);
    });
    std::unique_ptr<KZelReaderZel> reader = MakeReader();
    ASSERT_TRUE(Open(*reader, path));
    ASSERT_TRUE(reader->GetReadOptions(false));
    EXPECT_EQ(ImportInt("Model_Count"), 2);
    EXPECT_TRUE(ImportBool("Template", false));
    ASSERT_NE(reader->GetSceneInfo(), nullptr);
    EXPECT_STREQ(reader->GetSceneInfo()->mTitle.Buffer(), "Second");
    reader->FileClose();

    // Version 100: the information the reader had stays.
    ASSERT_TRUE(Open(*reader, Make5(Path("old.zel"), 5800, [](KZel&) {}, true, summary(100, "Old", 3))));
    ASSERT_TRUE(reader->GetReadOptions(false));
    // The counts are taken from version 100 as well; only the scene information is not. The title
    // below therefore still comes from the file read before, through the same reader.
    EXPECT_EQ(ImportInt("Model_Count"), 3);
    ASSERT_NE(reader->GetSceneInfo(), nullptr);
    EXPECT_STREQ(reader->GetSceneInfo()->mTitle.Buffer(), "Second");
}

TEST_F(Zel5Test, AFileWithoutSummaryIsCountedInMemory)
{
    const std::string path = Make5(Path("counted.zel"), 5800, [](KZel& zel) {
        // One template name among three models is enough for the template flag, and that model is
        // still counted.
        for (const char* model : {"Model::Cube", "Model::Lib::~zelexport~", "Model::Cone"}) {
            zel.FieldWriteBegin("Model");
            zel.FieldWriteS(model);
            zel.FieldWriteEnd();
        }
        zel.FieldWriteBegin("CHARACTER");
        zel.FieldWriteEnd();
        WriteBlock(zel, "Constraints", [&] {
            // The groups hold 1 and 2 constraints, so the expected 3 is the sum over both and not
            // the number of groups.
            for (int group = 0; group < 2; ++group) {
                WriteBlock(zel, "Group", [&] {
                    for (int i = 0; i <= group; ++i) {
                        zel.FieldWriteBegin("Constraint");
                        zel.FieldWriteEnd();
                    }
                });
            }
        });
        WriteBlock(zel, "Media", [&] {
            WriteBlock(zel, "Video", [&] {
                // Only the two of type "Clip" count as media, hence 2 and not 3.
                for (const char* type : {"Clip", "Still", "Clip"})
                    WriteBlock(zel, "Video", [&] { zel.FieldWriteS("Type", type); });
            });
        });
        WriteBlock(zel, "SceneGenericPersistence", [&] {
            WriteBlock(zel, "SceneInfo", [&] {
                zel.FieldWriteS("Type", "USERDATA");
                WriteBlock(zel, "MetaData", [&] { zel.FieldWriteS("Author", "Someone"); });
            });
        });
    });
    const std::string before = ReadBytes(path);
    std::unique_ptr<KZelReaderZel> reader = MakeReader();
    ASSERT_TRUE(Open(*reader, path));
    // With false the reader does not count and reports that it has no options. With true it goes
    // through the sections and fills in the same settings a summary would.
    EXPECT_FALSE(reader->GetReadOptions(false));
    EXPECT_TRUE(reader->GetReadOptions(true));
    EXPECT_EQ(ImportInt("Model_Count"), 3);
    EXPECT_TRUE(ImportBool("Template", false));
    EXPECT_EQ(ImportInt("Character_Count"), 1);
    EXPECT_EQ(ImportInt("Constraint_Count"), 3);
    EXPECT_EQ(ImportInt("Media_Count"), 2);
    ASSERT_NE(reader->GetSceneInfo(), nullptr);
    EXPECT_STREQ(reader->GetSceneInfo()->mAuthor.Buffer(), "Someone");
    // Asked again, the same answer: nothing was written into the file.
    EXPECT_TRUE(reader->GetReadOptions(true));
    // Closed before the bytes are compared, so that anything written as late as the close would
    // show up too.
    EXPECT_TRUE(reader->FileClose());
    EXPECT_EQ(ReadBytes(path), before);
}

} // namespace
