// The version-6 writer's file: its sections in their forms, its versions, and how a write
// ends when something fails.

#include "zel6_writer_fixture.h"

#include "../fileio/zelfixture.h"
#include "../support/decimalcommalocale.h"
#include "../support/fixturelibraries.h"
#include "probe.h"

#include "core/kzelprogress.h"
#include "fileio/kzel.h"
#include "io/kzelio.h"
#include "scene/kzeltakeinfo.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <limits>

namespace {

using namespace zel6writertest;

/// Enters the block of the file's "Summary", walking its extension sections from the last.
bool EnterSummary(KZel& zel)
{
    // Whatever section is open is closed first, because the loop opens the extension sections one
    // at a time and needs none open when it starts.
    zel.ProjectCloseSection();
    // Counting down makes the highest-numbered section with a "Summary" win. A file without
    // extension sections gives a start of -1, so the loop body does not run and the answer is
    // false.
    for (int i = zel.ProjectGetExtensionSectionCount() - 1; i >= 0; --i) {
        if (!zel.ProjectOpenExtensionSection(i))
            continue;
        // On success the section, the field and its block all stay open, so the caller reads the
        // summary's fields directly. Callers make this their last stop in a file, as nothing here
        // goes back to the main section.
        if (zel.FieldReadBegin("Summary") && zel.FieldReadBlockBegin())
            return true;
        zel.ProjectCloseSection();
    }
    // By now each section tried has been closed again, so there is no block to read from. Callers
    // have to check the result before reading any field.
    return false;
}

// ---------------------------------------------------------------------------------------
// Sections and forms

TEST_F(Zel6WriterTest, AnEmptySceneInEveryFormHasEverySection)
{
    // The heading is compared byte for byte, blank lines included. The bare rule of 66 dashes is
    // counted separately below, and its six hits in the text form include the one of this heading.
    const std::string banner = "\n\n; Object definitions\n;" + std::string(66, '-') + "\n\n";
    // The checks below fix what the three forms are: 0 is plain binary, 1 is text and 2 is
    // encrypted binary.
    for (int form = 0; form < 3; ++form) {
        SCOPED_TRACE(form);
        const int id = WriterId(form);
        ASSERT_GE(id, 0);
        const std::string path = Path(("form" + std::to_string(form) + ".zel").c_str());
        ASSERT_TRUE(mExporter->Initialize(path.c_str(), id, mSettings));
        ASSERT_TRUE(mExporter->Export(mScene)) << mExporter->GetLastErrorString();
        const std::string bytes = ReadBytes(path);
        EXPECT_EQ(Count(bytes, banner), form == 1 ? 1 : 0);
        EXPECT_EQ(Count(bytes, std::string(66, '-')), form == 1 ? 6 : 0);

        ReadBack file(bytes);
        KZel& zel = file.Zel();
        ASSERT_TRUE(file.Opened()) << zel.GetLastErrorString();
        EXPECT_EQ(zel.GetFileVersionNumber(), 6100u);
        EXPECT_EQ(zel.IsBinary(), form != 1);
        EXPECT_EQ(zel.IsEncrypted(), form == 2);
        // Each section must be there exactly once. A count of 2 would fail as well as a missing
        // section.
        for (const char* section : {"Document", "References", "Definitions", "Objects", "Connections"})
            EXPECT_EQ(zel.FieldGetInstanceCount(section), 1) << section;
        ASSERT_TRUE(file.Enter({"References"}));
        // The section is written even when it has nothing to hold, so entering it works and finds
        // no fields.
        EXPECT_EQ(zel.FieldGetCount(), 0);
        file.Leave();
        ASSERT_TRUE(file.Enter({"Definitions"}));
        EXPECT_EQ(zel.FieldReadI("Version", 0), 100);
        file.Leave();

        // The text form has no summary, so the search must fail there and the rest of the loop
        // body, which reads from the summary's block, is skipped for it.
        ASSERT_EQ(EnterSummary(zel), form != 1);
        if (form == 1)
            continue;
        EXPECT_EQ(zel.FieldReadI("Version", 0), 101);
        EXPECT_FALSE(zel.FieldReadB("PasswordProtection", true));
        ASSERT_TRUE(zel.FieldReadBegin("ContentCount") && zel.FieldReadBlockBegin());
        // This version is stored as text, unlike the summary's own integer version above, so it is
        // read with the string call.
        EXPECT_STREQ(zel.FieldReadS("Version", ""), "100");
        // The default of -1 tells a missing count from the stored 0 of an empty scene.
        EXPECT_EQ(zel.FieldReadI("Model", -1), 0);
    }
}

TEST_F(Zel6WriterTest, ADocumentThatIsNotASceneHasItsModelsAndNoSummary)
{
    KZelDocument* document = KZelDocument::Create(mManager, "Parts");
    KZelNode* bolt = KZelNode::Create(document, "Bolt");
    KZelNode::Create(document, "Nut");
    // Index 1 is the second node made, Nut, so Nut becomes the child of Bolt. The connection
    // expected below names the child first and the parent second.
    ASSERT_TRUE(bolt->AddChild(static_cast<KZelNode*>(document->GetSrcObject(KZelNode::ClassId, 1))));
    const std::string text = Write(document);
    ASSERT_TRUE(mWritten) << mErrorId;
    EXPECT_EQ(Count(text, "Name: \"Parts\""), 1);
    const std::vector<std::string> objects = TopLines(Block(text, "Objects:"));
    // The whole list is compared, so order counts and one more object would fail. The scene
    // information comes first, then the models in the order they were made.
    EXPECT_EQ(objects, (std::vector<std::string>{"SceneInfo: \"SceneInfo::GlobalInfo\", \"UserData\" {",
                                                 "Model: \"Model::Bolt\", \"Null\" {",
                                                 "Model: \"Model::Nut\", \"Null\" {"}));
    // Bolt has no parent and gives no connection here. In a scene a top node does get one, as the
    // names test below counts one for each of its nodes.
    EXPECT_EQ(TopLines(Block(text, "Connections:")),
              std::vector<std::string>{"Connect: \"OO\", \"Model::Nut\", \"Model::Bolt\""});
    ReadBack file(Write(document, kBinary));
    // The binary form is needed for this check, because a text file has no summary whatever the
    // document is.
    EXPECT_FALSE(EnterSummary(file.Zel()));
}

TEST_F(Zel6WriterTest, TheSummaryCountsTheSceneAndSpotsATemplate)
{
    KZelNode* parent = AddNode("Parent");
    AddNode("Child", parent);
    // The node that marks the scene as a template is recognized here with a namespace in front of
    // its name.
    AddNode("ns:~zelexport~", parent);
    ASSERT_TRUE(mScene->CreateAnimStack("Walk"));
    ASSERT_TRUE(mScene->CreateAnimStack("Default"));
    ASSERT_TRUE(mScene->CreateAnimStack("Unselected"));
    KZelTakeInfo walk;
    walk.mName = "Walk";
    walk.mDescription = "first steps";
    ASSERT_TRUE(mScene->SetTakeInfo(walk));
    for (const char* name : {"Default", "Unselected"}) {
        KZelTakeInfo other;
        other.mName = name;
        // "Default" stays selected and "Unselected" does not, yet the file must hold neither: one
        // "Take" is expected for three stacks. So being selected is not enough to be written.
        other.mSelect = KString(name) != "Unselected";
        ASSERT_TRUE(mScene->SetTakeInfo(other));
    }
    mScene->ActiveAnimStackName.Set(KString("Walk"));

    ReadBack file(Write(mScene, kBinary));
    KZel& zel = file.Zel();
    ASSERT_TRUE(EnterSummary(zel));
    EXPECT_TRUE(zel.FieldReadB("Template", false));
    // The flag goes to two places, the summary and the export settings, so a write changes the
    // caller's settings.
    EXPECT_TRUE(mSettings->GetBoolProp("Export|AdvOptGrp|Zel|Template", false));
    ASSERT_TRUE(zel.FieldReadBegin("ContentCount") && zel.FieldReadBlockBegin());
    EXPECT_EQ(zel.FieldReadI("Model", -1), 3);
    // The block and then the field are ended before "Takes" is looked for, because it lies beside
    // "ContentCount" and not inside it.
    zel.FieldReadBlockEnd();
    zel.FieldReadEnd();
    ASSERT_TRUE(zel.FieldReadBegin("Takes") && zel.FieldReadBlockBegin());
    EXPECT_STREQ(zel.FieldReadS("Current", ""), "Walk");
    ASSERT_EQ(zel.FieldGetInstanceCount("Take"), 1);
    ASSERT_TRUE(zel.FieldReadBegin("Take") && zel.FieldReadBlockBegin());
    EXPECT_STREQ(zel.FieldReadS("Comments", ""), "first steps");

    // Without such a node the option is turned off again.
    mScene->GetNode(3)->SetName("plain");
    Write(mScene, kBinary);
    // The default is true, so the false can come only from the stored option, which the earlier
    // write had turned on.
    EXPECT_FALSE(mSettings->GetBoolProp("Export|AdvOptGrp|Zel|Template", true));
}

TEST_F(Zel6WriterTest, PluginParametersCountAsOneMoreType)
{
    for (const char* fixture : {"plugin_a", "plugin_b"}) {
        const std::string library = mFolder / (std::string(fixture) + ".so");
        CopyFixtureLibrary(fixture, library);
        ASSERT_TRUE(mManager->LoadPlugin(library.c_str()));
    }
    AddNode("Cube");
    // Notes made up to here, those of the loading included, are dropped, so the list below holds
    // just the calls of this write.
    zelfixture::Forget();
    ReadBack file(Write(mScene, kBinary));
    ASSERT_TRUE(mWritten) << mErrorId;
    std::vector<std::string> heard;
    // Keeping only the first plug-in's notes makes the order of its own calls the thing tested,
    // whatever order the two plug-ins are called in.
    for (const std::string& note : zelfixture::Notes()) {
        if (note.find(":PluginA") != std::string::npos)
            heard.push_back(note);
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"writebegin:PluginA", "writeparameters:PluginA Parameters:PluginA",
                                               "writeend:PluginA", "postexport:PluginA"}));
    KZel& zel = file.Zel();
    ASSERT_TRUE(file.Enter({"Definitions"}));
    // The model, the scene information and the settings, and the plug-ins.
    EXPECT_EQ(zel.FieldReadI("Count", 0), 4);
    // The plug-ins' type is expected last, hence types - 1. Its own count is 2, one for each
    // library, while the total above grew by a single type.
    const int types = zel.FieldGetInstanceCount("ObjectType");
    ASSERT_TRUE(zel.FieldReadBegin("ObjectType", types - 1));
    EXPECT_STREQ(zel.FieldReadS(), "PluginParameters");
    ASSERT_TRUE(zel.FieldReadBlockBegin());
    EXPECT_EQ(zel.FieldReadI("Count", 0), 2);
    zel.FieldReadBlockEnd();
    zel.FieldReadEnd();
    file.Leave();
    ASSERT_TRUE(file.Enter({"Objects"}));
    EXPECT_EQ(zel.FieldGetInstanceCount("PluginParameters"), 2);
    // They come before the models, each with its properties.
    ASSERT_TRUE(zel.FieldReadBegin("PluginParameters", 0));
    ASSERT_TRUE(zel.FieldReadBlockBegin());
    EXPECT_EQ(zel.FieldGetInstanceCount("Properties60"), 1);
}

TEST_F(Zel6WriterTest, ExportVersionNamesMapToTheirNumbers)
{
    // The names must match whole and in case, and anything else gives 0. The two short numbers
    // still sort by age with the long ones: 60, 2005, 200602.
    const std::pair<const char*, int> names[] = {
        {"ZEL200508_AM70", 2005}, {"ZEL60_AM60", 60}, {"ZEL200602_AM75", 200602}, {"ZEL200608", 200608},
        {"ZEL200611", 200611},    {"ZEL200900", 200900}, {"ZEL201000", 201000},    {"ZEL200900v7", 0},
        {"", 0},                  {"zel201000", 0},     {"ZEL201100", 0},
    };
    for (const auto& name : names)
        EXPECT_EQ(KZelWriterZel6::Zel6ExportVersionNumber(name.first), name.second) << name.first;
    KZelWriterZel6 writer(*mManager, *mExporter, 0);
    writer.SetFileExportVersion("ZEL200611");
    EXPECT_TRUE(writer.PostprocessScene(*mScene));
    // The same writer is used again, so the answer follows from the version set last: true for
    // ZEL200611, false for ZEL200900.
    writer.SetFileExportVersion("ZEL200900");
    EXPECT_FALSE(writer.PostprocessScene(*mScene));
}

TEST_F(Zel6WriterTest, ThePasswordIsWrittenInBinaryOnly)
{
    AddNode("Cube");
    mSettings->SetStringProp("Export|AdvOptGrp|Zel|Password", "secret");
    mSettings->SetBoolProp("Export|AdvOptGrp|Zel|Password_Enable", true);
    for (int mode : {kBinary, kAscii}) {
        ReadBack file(Write(mScene, mode));
        ASSERT_TRUE(mWritten) << mode;
        EXPECT_EQ(file.Zel().IsPasswordProtected(), mode == kBinary);
        // What the summary claims is what the file holds.
        EXPECT_EQ(EnterSummary(file.Zel()) && file.Zel().FieldReadB("PasswordProtection", false), mode == kBinary);
    }
}

// ---------------------------------------------------------------------------------------
// Failures

TEST_F(Zel6WriterTest, NullDocumentsAndFilesClosedTwice)
{
    KZelWriterZel6 writer(*mManager, *mExporter, 0);
    EXPECT_FALSE(writer.Write(nullptr));
    EXPECT_EQ(writer.GetLastErrorID(), KZelWriter::eEmbeddedOutOfSpace);
    // The form that takes an engine refuses a null document too, but with another error than the
    // call above.
    EXPECT_FALSE(writer.Write(nullptr, nullptr));
    EXPECT_EQ(writer.GetLastErrorID(), 4);

    // Without a file there is nothing to write into.
    KZelWriterZel6 unopened(*mManager, *mExporter, 0);
    EXPECT_FALSE(unopened.Write(mScene));
    EXPECT_EQ(unopened.GetLastErrorID(), KZelWriter::eFileNotCreated);

    Write(mScene);
    EXPECT_TRUE(mWritten);
    EXPECT_TRUE(mClosed);
    KZelWriterZel6 twice(*mManager, *mExporter, 0);
    std::string path = Path("twice.zel");
    // FileCreate wants a writable character pointer, so the string's own buffer is passed instead
    // of c_str().
    ASSERT_TRUE(twice.FileCreate(&path[0]));
    EXPECT_TRUE(twice.IsFileOpen());
    EXPECT_TRUE(twice.FileClose());
    EXPECT_FALSE(twice.IsFileOpen());
    // Closing again is an error and not a quiet success, and it leaves its own error id.
    EXPECT_FALSE(twice.FileClose());
    EXPECT_EQ(twice.GetLastErrorID(), KZelWriter::eFileNotOpened);
}

TEST_F(Zel6WriterTest, AMissingFolderFailsTheCreation)
{
    KZelWriterZel6 writer(*mManager, *mExporter, 0);
    std::string path = Path("missing/scene.zel");
    EXPECT_FALSE(writer.FileCreate(&path[0]));
    EXPECT_EQ(writer.GetLastErrorID(), KZelWriter::eFileNotCreated);
    EXPECT_NE(std::string(writer.GetLastErrorString()), "File not created");
    EXPECT_FALSE(writer.IsFileOpen());
    // After the failed creation the writer can still be called: writing and closing both answer
    // false.
    EXPECT_FALSE(writer.Write(mScene));
    EXPECT_FALSE(writer.FileClose());

    ASSERT_TRUE(mExporter->Initialize(path.c_str(), WriterId(0), mSettings));
    EXPECT_FALSE(mExporter->Export(mScene));
    EXPECT_EQ(mExporter->GetLastErrorID(), KZelIO::eFileNotCreated);
    // The exporter was given the same path, and neither it nor the writer made the folder on the
    // way.
    EXPECT_FALSE(std::filesystem::exists(mFolder / "missing"));
}

TEST_F(Zel6WriterTest, AFileLayerFailingInObjectsEndsTheWrite)
{
    AddNode("Cube");
    // The binary engine refuses a "::" text longer than 4095 bytes: the model's name.
    const std::string name = "Too::" + std::string(5000, 'x');
    // The name is 5 + 5000 = 5005 bytes. Cube was added before it, so one model is written in full
    // before the engine refuses.
    AddNode(name.c_str());
    mSettings->SetStringProp("Export|AdvOptGrp|Zel|Password", "secret");

    KZel engine;
    ASSERT_TRUE(CreateInMemory(engine, true));
    KZelWriterZel6 writer(*mManager, *mExporter, 0);
    // The engine belongs to the test and stays open after the failure, so the bytes written up to
    // that point can be looked at.
    EXPECT_FALSE(writer.Write(mScene, &engine));
    EXPECT_EQ(writer.GetLastErrorID(), KZelWriter::eOutOfDiskSpace);
    uint32_t size = 0;
    const char* block = static_cast<const char*>(engine.GetMemoryFileInfo(size));
    // The string is made from pointer and size, because binary content holds zero bytes that would
    // end a plain C string early.
    const std::string written(block, size);
    EXPECT_EQ(Count(written, "Objects"), 1);
    EXPECT_EQ(Count(written, "Cube"), 1);
    // None of these may appear: once the objects fail, the later sections are not started.
    for (const char* absent : {"Connections", "Connect", "Version5", "Takes"})
        EXPECT_EQ(Count(written, absent), 0) << absent;
    // The password was set in the options before the write, so this shows that a write that fails
    // does not get as far as protecting the file.
    EXPECT_FALSE(engine.IsPasswordProtected());
    engine.GetError().ClearLastError();
    CloseToBytes(engine);

    // Through the exporter, the file that was there stays, readable as it was.
    const std::string path = Path("kept.zel");
    Write(mScene, kBinary, "ZEL201000", "kept.zel");
    EXPECT_FALSE(mWritten);
    EXPECT_EQ(mErrorId, KZelWriter::eOutOfDiskSpace);
    EXPECT_FALSE(mClosed);
    // With a short name the same scene writes, which gives the good file. The long name is then
    // put back so that the next export fails on top of it.
    mScene->GetNode(2)->SetName("Short");
    const std::string previous = Write(mScene, kBinary, "ZEL201000", "kept.zel");
    ASSERT_TRUE(mWritten);
    mScene->GetNode(2)->SetName(name.c_str());
    ASSERT_TRUE(mExporter->Initialize(path.c_str(), WriterId(0), mSettings));
    EXPECT_FALSE(mExporter->Export(mScene));
    EXPECT_EQ(mExporter->GetLastErrorID(), KZelWriter::eOutOfDiskSpace);
    EXPECT_EQ(ReadBytes(path), previous);
    ReadBack file(ReadBytes(path));
    EXPECT_TRUE(file.Opened());
}

/// Cancels at the step given.
struct Steps
{
    // The callback is a plain function without user data, so its state has to be static. It
    // outlives a test, so both values are set again before use.
    inline static int sSeen = 0;
    inline static int sCancelAt = -1;
    static bool Report(float, KString)
    {
        // Steps count from 1. With sCancelAt at 2 the calls answer true, false, and true again
        // from the third on, so the write has to act on the one refusal. The start value of -1
        // matches no step.
        return ++sSeen != sCancelAt;
    }
};

TEST_F(Zel6WriterTest, ACancelledWriteStopsAndKeepsTheOldFile)
{
    for (int i = 0; i < 100; ++i)
        AddNode(("N" + std::to_string(i)).c_str());
    const std::string path = Path("cancel.zel");
    WriteBytes(path, "previous");
    ASSERT_TRUE(mExporter->Initialize(path.c_str(), WriterId(0), mSettings));
    Steps::sSeen = 0;
    Steps::sCancelAt = 2;
    mExporter->SetProgressCallback(&Steps::Report);
    EXPECT_FALSE(mExporter->Export(mScene));
    EXPECT_STREQ(mExporter->GetLastErrorString(), "Operation canceled");
    EXPECT_EQ(ReadBytes(path), "previous");
    // A hundred nodes would give far more reports than this if the write went on after the refusal
    // at step 2.
    EXPECT_LT(Steps::sSeen, 100);
}

// ---------------------------------------------------------------------------------------
// Names and numbers

TEST_F(Zel6WriterTest, NamesWithSeparatorsTildesAndHighBytesComeBack)
{
    // The third name is UTF-8 with letters of two bytes and a sign of three. The "t" after \xA9 is
    // not a hex digit, so the escape ends where it should.
    const std::vector<std::string> names = {"a::b", "til~de", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", "quote\"d"};
    for (const std::string& name : names)
        AddNode(name.c_str());
    for (int mode : {kAscii, kBinary}) {
        SCOPED_TRACE(mode);
        ReadBack file(Write(mScene, mode));
        ASSERT_TRUE(file.Opened());
        KZel& zel = file.Zel();
        ASSERT_TRUE(file.Enter({"Objects"}));
        ASSERT_EQ(zel.FieldGetInstanceCount("Model"), static_cast<int>(names.size()));
        for (int i = 0; i < static_cast<int>(names.size()); ++i) {
            ASSERT_TRUE(zel.FieldReadBegin("Model", i));
            // Only the first "::" parts the type from the name, so "a::b" must come back as
            // "Model::a::b".
            EXPECT_EQ(std::string(zel.FieldReadS()), "Model::" + names[i]);
            zel.FieldReadEnd();
        }
        file.Leave();
        ASSERT_TRUE(file.Enter({"Connections"}));
        EXPECT_EQ(zel.FieldGetInstanceCount("Connect"), static_cast<int>(names.size()));
    }
}

TEST_F(Zel6WriterTest, NotANumberAndInfinitiesKeepTheirBits)
{
    KZelNode* node = AddNode("Odd");
    // HUGE_VAL is infinity for IEEE doubles. The -0.0 equals 0.0 in a comparison, which is why the
    // sign is tested on its own below.
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), HUGE_VAL, -HUGE_VAL, -0.0};
    for (int i = 0; i < 4; ++i) {
        KZelProperty property = KZelProperty::Create(node, DTDouble, ("V" + std::to_string(i)).c_str());
        // The two flags together give the "AU" read back below, and the user flag also puts the
        // property among the last four.
        property.ModifyFlag(ZelPropertyFlags::eZelUser, true);
        property.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
        property.Set(&values[i], eZelTypeDouble, false);
    }
    for (int mode : {kBinary, kAscii}) {
        SCOPED_TRACE(mode);
        ReadBack file(Write(mScene, mode));
        ASSERT_TRUE(file.Enter({"Objects", "Model", "Properties60"}));
        KZel& zel = file.Zel();
        const int count = zel.FieldGetInstanceCount("Property");
        for (int i = 0; i < 4; ++i) {
            // The user's properties come last.
            ASSERT_TRUE(zel.FieldReadBegin("Property", count - 4 + i));
            EXPECT_EQ(std::string(zel.FieldReadS()), "V" + std::to_string(i));
            EXPECT_STREQ(zel.FieldReadS(), "Number");
            EXPECT_STREQ(zel.FieldReadS(), "AU");
            // The value, then the two limits it stands in for.
            for (int v = 0; v < 3; ++v) {
                const double read = zel.FieldReadD();
                // NaN is unequal to itself, so EXPECT_EQ could not pass for it and the test has to
                // ask isnan instead.
                if (std::isnan(values[i]))
                    EXPECT_TRUE(std::isnan(read));
                else
                    EXPECT_EQ(read, values[i]) << i;
                EXPECT_EQ(std::signbit(read), std::signbit(values[i])) << i;
            }
            zel.FieldReadEnd();
        }
    }
}

TEST_F(Zel6WriterTest, TheCallersLocaleStaysAndNumbersUseAPoint)
{
    // Without such a locale the test would pass whatever the writer did, so it is skipped instead.
    DecimalCommaLocale comma;
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma";
    // The text is copied, because a later setlocale call may overwrite the buffer the pointer
    // leads to.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    KZelNode* node = AddNode("Half");
    KZelProperty property = KZelProperty::Create(node, DTDouble, "Ratio");
    const double value = 0.1;
    property.Set(&value, eZelTypeDouble, false);
    const std::string text = Write(mScene);
    EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), before);
    // With the locale's comma the number would be "0,1", which in this list of values reads as two
    // of them.
    EXPECT_EQ(Count(text, "Property: \"Ratio\", \"double\", \"\",0.1\n"), 1);
}

} // namespace
