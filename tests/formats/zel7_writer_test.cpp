// The version-7 writer's file: its sections in order, its header, its versions and forms, and
// how a write ends when something fails.

#include "zel7_writer_fixture.h"

#include "../fileio/zelfixture.h"
#include "../support/decimalcommalocale.h"
#include "../support/fixturelibraries.h"
#include "probe.h"

#include "core/kzelmemoryallocator.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelline.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelproceduraltexture.h"
#include "geometry/kzelshape.h"
#include "manager/kzelobjectclass.h"
#include "object/kzeltypedproperty.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

using namespace zeltest;
using namespace zel7writertest;

// Adds the custom classes to the plain writer fixture, so that a scene can hold an object outside
// the built-in node types. Populate must run after SetUp, since it creates a CustomThing by its
// class id.
class Zel7LayoutTest : public Zel7WriterTest
{
protected:
    void SetUp() override
    {
        // A fatal assertion in a called function returns only from that function. The wrapper
        // passes the failure on, so that the classes are not registered on a half-built fixture.
        ASSERT_NO_FATAL_FAILURE(Zel7WriterTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(RegisterCustomClasses());
    }

    /// Two nodes under the root, a custom object and the take "Run".
    void Populate()
    {
        AddNode("Cube");
        AddNode("Sphere");
        ASSERT_NE(mManager->CreateNewObjectFromClassId(CustomThing::ClassId, "Thing", mScene), nullptr);
        ASSERT_TRUE(mScene->CreateAnimStack("Run"));
    }
};

// Reads the ASCII text line by line for the section order and the links, and as one string for the
// banners, whose blank lines are part of the check.
TEST_F(Zel7LayoutTest, AsciiSectionsComeInOrderWithTheirBanners)
{
    Populate();
    const std::string text = Write(mScene);
    ASSERT_TRUE(mWritten) << mErrorId;
    const std::vector<std::string> lines = Lines(text);

    int at = 0;
    for (const char* record : {"ZELHeaderExtension:", "SceneInfo: \"SceneInfo::GlobalInfo\", \"UserData\"",
                               "GlobalSettings:", "Documents:", "References:", "Definitions:", "Objects:",
                               "Connections:", "Takes:"}) {
        const int found = FindLine(lines, record, at);
        ASSERT_GT(found, at - 1) << record;
        at = found + 1;
    }
    const int documents = FindLine(lines, "Documents:");
    EXPECT_GT(FindLine(lines, "RootNode: 0", documents), documents);
    const int definitions = FindLine(lines, "Definitions:");
    EXPECT_EQ(lines[definitions + 1], "    Version: 100");

    // The generic object is the last record of "Objects".
    const int objects = FindLine(lines, "Objects:");
    std::string last;
    // Keeps the last line indented by exactly four spaces, which is where a record of the section
    // begins. Fields inside a record have a further space at index 4, a record's end has a brace
    // there, and a brace in the first column ends the section.
    for (int i = objects + 1; i < static_cast<int>(lines.size()) && lines[i] != "}"; ++i) {
        if (lines[i].size() > 4 && lines[i].compare(0, 4, "    ") == 0 && lines[i][4] != ' ' && lines[i][4] != '}')
            last = lines[i];
    }
    EXPECT_EQ(last.rfind("    CustomType: ", 0), 0u) << last;
    EXPECT_GT(FindLine(lines, "AnimationStack: "), objects);

    // Children of the root node connect to id 0.
    for (const char* child : {"Cube", "Sphere"}) {
        // The ASCII file puts a comment naming both ends before each of these links, so the C
        // record to check is on the next line.
        const int comment = FindLine(lines, std::string(";Model::") + child + ", Model::RootNode");
        ASSERT_GT(comment, 0) << child;
        const std::string& link = lines[comment + 1];
        EXPECT_EQ(link.rfind("    C: \"OO\",", 0), 0u) << link;
        EXPECT_EQ(link.substr(link.size() - 2), ",0") << link;
    }

    // The Takes banner differs from the others: 52 dashes instead of 66, and no space after the
    // semicolon of its title.
    const std::string dashes66(66, '-'), dashes52(52, '-');
    for (const char* title : {"Documents Description", "Document References", "Object definitions",
                              "Object properties", "Object connections"}) {
        const std::string banner = "\n\n; " + std::string(title) + "\n;" + dashes66 + "\n\n";
        EXPECT_EQ(Count(text, banner), 1) << title;
    }
    EXPECT_EQ(Count(text, "\n;Takes section\n;" + dashes52 + "\n\nTakes:"), 1);
}

// The stored form of a prefixed name is 4 bytes of Cube, a zero, a one and 5 bytes of Model. The
// search string needs its explicit length of 11, because without it the text would end at the
// zero.
TEST_F(Zel7LayoutTest, BinaryRecordsAndPrefixedNames)
{
    Populate();
    const std::string bytes = Write(mScene, kBinary);
    ASSERT_TRUE(mWritten) << mErrorId;
    // A name with its class prefix is stored name first, then a zero byte, a one and the prefix.
    EXPECT_NE(bytes.find(std::string("Cube\0\1Model", 11)), std::string::npos);
    EXPECT_EQ(bytes.find("Model::Cube"), std::string::npos);

    ReadBack file(bytes);
    ASSERT_TRUE(file.Opened()) << file.Zel().GetLastErrorString();
    KZel& zel = file.Zel();
    for (const char* record : {"GlobalSettings", "Documents", "References", "Definitions", "Objects", "Connections",
                               "Takes"})
        EXPECT_EQ(zel.FieldGetInstanceCount(record), 1) << record;
    ASSERT_TRUE(file.Enter({"Objects"}));
    // Only Cube and Sphere count as models. The root node has no record of its own; it appears as
    // id 0 in Documents, which is why the ids read here must be greater than 0.
    ASSERT_EQ(zel.FieldGetInstanceCount("Model"), 2);
    ASSERT_TRUE(zel.FieldReadBegin("Model"));
    EXPECT_GT(zel.FieldReadLL(), 0);
    // The reader joins the stored parts again, giving the same prefixed text as the ASCII form.
    EXPECT_STREQ(zel.FieldReadS(), "Model::Cube");
    EXPECT_STREQ(zel.FieldReadS(), "Null");
    zel.FieldReadEnd();
    EXPECT_EQ(zel.FieldGetInstanceCount("CustomType"), 1);
    file.Leave();
    ASSERT_TRUE(file.Enter({"Documents", "Document"}));
    // The default of -1 differs from the expected 0, so a missing field cannot pass for the root's
    // id.
    EXPECT_EQ(zel.FieldReadLL("RootNode", -1), 0);
}

// Two plugins each add a parameter object. The test follows one plugin's callbacks during a write,
// then the counts in Definitions, then the numbering of the objects.
TEST_F(Zel7LayoutTest, PluginParametersCountAsOneMoreType)
{
    for (const char* fixture : {"plugin_a", "plugin_b"}) {
        const std::string library = mFolder / (std::string(fixture) + ".so");
        CopyFixtureLibrary(fixture, library);
        ASSERT_TRUE(mManager->LoadPlugin(library.c_str()));
    }
    // Nine nodes and the global settings.
    for (int i = 0; i < 9; ++i)
        AddNode(("Node" + std::to_string(i)).c_str());
    // Clears the notes after the plugins are loaded and the nodes made, so that what is heard
    // comes from the write alone.
    zelfixture::Forget();
    ReadBack file(Write(mScene, kBinary));
    std::vector<std::string> heard;
    for (const std::string& note : zelfixture::Notes()) {
        if (note.find(":PluginA") != std::string::npos)
            heard.push_back(note);
    }
    // The order matters as much as the calls: the parameters are written between the begin and end
    // notices, and the export notice comes last.
    EXPECT_EQ(heard, (std::vector<std::string>{"writebegin:PluginA", "writeparameters:PluginA Parameters:PluginA",
                                               "writeend:PluginA", "postexport:PluginA"}));
    ASSERT_TRUE(file.Enter({"Definitions"}));
    KZel& zel = file.Zel();
    // The total is 9 nodes, 1 global settings and 1 for the plugin parameters, 11 in all. The two
    // parameter objects raise it by one only, although their own entry below counts 2.
    EXPECT_EQ(zel.FieldReadI("Count", 0), 11);
    const int types = zel.FieldGetInstanceCount("ObjectType");
    ASSERT_EQ(types, 3);
    // The plugin parameters come as the last type, after those of the nodes and the global
    // settings.
    ASSERT_TRUE(zel.FieldReadBegin("ObjectType", types - 1));
    EXPECT_STREQ(zel.FieldReadS(), "PluginParameters");
    ASSERT_TRUE(zel.FieldReadBlockBegin());
    EXPECT_EQ(zel.FieldReadI("Count", 0), 2);
    file.Leave();
    zel.FieldReadBlockEnd();
    zel.FieldReadEnd();
    ASSERT_TRUE(file.Enter({"Objects"}));
    EXPECT_EQ(zel.FieldGetInstanceCount("PluginParameters"), 2);
    // The parameter objects are numbered with the others: equal scenes, equal records.
    const std::string text = Write(mScene);
    const size_t objects = text.find("\nObjects:");
    ASSERT_NE(objects, std::string::npos);
    // The header holds the time of writing, whose width varies: compare from each file's own section.
    const std::string again = Write(mScene);
    ASSERT_NE(again.find("\nObjects:"), std::string::npos);
    EXPECT_EQ(again.substr(again.find("\nObjects:")), text.substr(objects));
    EXPECT_EQ(Count(text, "PluginParameters: 2, \"PluginA\""), 1) << "the scene is 1";
}

// ---------------------------------------------------------------------------------------
// Versions and forms

TEST_F(Zel7WriterTest, ExportVersionChoosesTheFileVersion)
{
    // Only ZEL201100 gives a 7100 file. The empty string and ZEL200900 are not errors: both end up
    // as 7200, the same as ZEL201200.
    struct Case
    {
        const char* mVersion;
        const char* mHeader;
    };
    for (const Case& c : {Case{"ZEL201100", "ZELVersion: 7100"}, Case{"ZEL201200", "ZELVersion: 7200"},
                          Case{"", "ZELVersion: 7200"}, Case{"ZEL200900", "ZELVersion: 7200"}}) {
        const std::string text = Write(mScene, kAscii, c.mVersion);
        EXPECT_TRUE(mWritten) << c.mVersion;
        EXPECT_EQ(Count(text, c.mHeader), 1) << c.mVersion;
    }
}

// Builds objects of five classes, writes them as 7200, 7100 and 7200 again, and looks for their
// names. The third write shows that leaving them out of the second changed nothing in the scene.
TEST_F(Zel7WriterTest, Version7100LeavesOutTheClassesItCannotHold)
{
    KZelNode* node = AddNode("Body");
    KZelMesh* mesh = KZelMesh::Create(mScene, "BodyMesh");
    node->SetNodeAttribute(mesh);
    KZelBlendShape* blendShape = KZelBlendShape::Create(mScene, "BlendA");
    KZelBlendShapeChannel* channel = KZelBlendShapeChannel::Create(mScene, "ChannelA");
    KZelShape* shape = KZelShape::Create(mScene, "ShapeA");
    ASSERT_GE(mesh->AddDeformer(blendShape), 0);
    ASSERT_TRUE(blendShape->AddBlendShapeChannel(channel));
    ASSERT_TRUE(channel->AddTargetShape(shape, 100.0));
    KZelLine* line = KZelLine::Create(mScene, "LineA");
    AddNode("Wire")->SetNodeAttribute(line);
    ASSERT_NE(KZelProceduralTexture::Create(mScene, "ProcA"), nullptr);

    // The separator before and the quote after tie each text to an object's own record. The 7100
    // form may still name a property after the shape, but a property name has no prefix and is not
    // counted.
    const char* const names[] = {"::BlendA\"", "::ChannelA\"", "::ShapeA\"", "::LineA\"", "::ProcA\""};
    const std::string v7200 = Write(mScene, kAscii, "ZEL201200");
    const std::string v7100 = Write(mScene, kAscii, "ZEL201100");
    for (const char* name : names) {
        EXPECT_GE(Count(v7200, name), 1) << name;
        EXPECT_EQ(Count(v7100, name), 0) << name;
    }
    // The flags that kept them out are gone again: a later write has them all.
    for (const char* name : names)
        EXPECT_GE(Count(Write(mScene, kAscii, "ZEL201200"), name), 1) << name;
    // The line is a node's attribute rather than part of a deformer, so its flag is checked on its
    // own.
    EXPECT_FALSE(line->GetObjectFlags(KZelObject::eZelObjectFlagInternal));
}

// Goes through the exporter with the form number as the file format: 0 is binary, 1 is ASCII and 2
// is encrypted.
TEST_F(Zel7WriterTest, RegistryFormsWriteBinaryAsciiAndEncrypted)
{
    AddNode("Cube");
    for (int form = 0; form < 3; ++form) {
        const std::string path = Path(("form" + std::to_string(form) + ".zel").c_str());
        ASSERT_TRUE(mExporter->Initialize(path.c_str(), form, mSettings));
        ASSERT_TRUE(mExporter->Export(mScene)) << form << mExporter->GetLastErrorString();
        const std::string bytes = ReadBytes(path);
        // Both sides are booleans: the ASCII comment must open the file for form 1 and must not
        // for the other two.
        EXPECT_EQ(bytes.rfind("; ZEL", 0) == 0, form == 1) << form;
        ReadBack file(bytes);
        ASSERT_TRUE(file.Opened()) << form << file.Zel().GetLastErrorString();
        // The encrypted form also reports itself as binary, so the binary check excludes only form
        // 1.
        EXPECT_EQ(file.Zel().IsBinary(), form != 1);
        EXPECT_EQ(file.Zel().IsEncrypted(), form == 2);
        EXPECT_EQ(file.Zel().FieldGetInstanceCount("Objects"), 1);
    }
}

// ---------------------------------------------------------------------------------------
// Failures

TEST_F(Zel7WriterTest, CloseWithoutCreateAndNullDocument)
{
    // Nothing was created on this writer, so closing it has to fail with an error instead of
    // passing as an empty success.
    KZelWriterZel7 writer(*mManager, *mExporter, kBinary, 0);
    EXPECT_FALSE(writer.FileClose());
    EXPECT_EQ(writer.GetLastErrorID(), KZelWriter::eFileNotOpened);

    // A fresh writer keeps the error of the failed close out of the check that follows.
    KZelWriterZel7 other(*mManager, *mExporter, kBinary, 0);
    EXPECT_FALSE(other.Write(nullptr));
    EXPECT_EQ(other.GetLastErrorID(), 4);
    EXPECT_FALSE(other.Write(nullptr, nullptr));
}

// Creating the file in a folder that does not exist still succeeds; the error appears only when
// Write needs the file. A caller cannot take a true result from FileCreate as proof that the path
// can be written.
TEST_F(Zel7WriterTest, MissingFolderFailsAtTheHeader)
{
    KZelWriterZel7 writer(*mManager, *mExporter, kBinary, 0);
    std::string path = Path("missing/scene.zel");
    // FileCreate takes a pointer to writable characters, so the path is copied into a buffer and
    // given its own terminating zero.
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    EXPECT_TRUE(writer.FileCreate(name.data()));
    EXPECT_FALSE(writer.Write(mScene));
    EXPECT_EQ(writer.GetLastErrorID(), KZelWriter::eFileNotCreated);
    EXPECT_FALSE(writer.FileClose());
}

/// A class whose file type name the binary engine refuses: a "::" text longer than it takes.
class Unstorable : public KZelObjectClass<Unstorable, KZelObject>
{
protected:
    // The base template creates the object, so it needs access to the protected constructor.
    friend class KZelObjectClass<Unstorable, KZelObject>;
    Unstorable(KZelSdkManager& manager, const char* name) : KZelObjectClass<Unstorable, KZelObject>(manager, name) {}
};

// Makes Definitions fail in two ways of writing: into a memory engine, to see which sections got
// out, and through the exporter, to see that an existing file is not replaced.
TEST_F(Zel7WriterTest, FailedDefinitionsWriteNothingMoreAndKeepTheOldFile)
{
    // The prefix and the 5000 letters make a name of 5005 characters, which fails when the class's
    // type is written to Definitions.
    const std::string typeName = "Too::" + std::string(5000, 'x');
    // The id has to be assigned before an object of the class can be created by it. Registering
    // alone does not disturb a write, as the first one below shows.
    Unstorable::ClassId = mManager->Internal_RegisterZelClass("Unstorable", KZelObject::ClassId,
                                                              &Unstorable::SdkManagerCreate, typeName.c_str(), "");
    // With a password enabled, a complete file contains the text NodeId. Its presence in the good
    // file gives meaning to its absence from the failed one.
    mSettings->SetStringProp("Export|AdvOptGrp|Zel|Password", "secret");
    mSettings->SetBoolProp("Export|AdvOptGrp|Zel|Password_Enable", true);
    AddNode("Cube");

    // A whole write stores the password record, which a failed one never reaches.
    EXPECT_GE(Count(Write(mScene, kBinary), "NodeId"), 1);
    ASSERT_TRUE(mWritten);
    // Created only after the good write, because from here on the scene contains a type whose
    // definition cannot be written.
    ASSERT_NE(mManager->CreateNewObjectFromClassId(Unstorable::ClassId, "Odd", mScene), nullptr);

    KZel engine;
    engine.Zel7Support(true);
    ASSERT_TRUE(CreateInMemory(engine, true));
    KZelWriterZel7 writer(*mManager, *mExporter, kBinary, 0);
    EXPECT_FALSE(writer.Write(mScene, &engine));
    // The disk space code also stands for an engine refusal such as this one, so it does not prove
    // that the disk was full.
    EXPECT_EQ(writer.GetLastErrorID(), KZelWriter::eOutOfDiskSpace);
    uint32_t size = 0;
    const char* block = static_cast<const char*>(engine.GetMemoryFileInfo(size));
    // Copies the partial file out of the engine's block before the engine is closed.
    const std::string written(block, size);
    EXPECT_GE(Count(written, "Definitions"), 1);
    for (const char* absent : {"Objects", "Connections", "Takes", "NodeId"})
        EXPECT_EQ(Count(written, absent), 0) << absent;
    // The error of the failed write is still set in the engine and is cleared before closing.
    engine.GetError().ClearLastError();
    CloseToBytes(engine);

    // Through the exporter, the file that was there stays.
    const std::string path = Path("kept.zel");
    // The old content stands in for a user's earlier file. It must survive byte for byte, so a
    // failed export may not write over the target.
    WriteBytes(path, "previous");
    ASSERT_TRUE(mExporter->Initialize(path.c_str(), 0, mSettings));
    EXPECT_FALSE(mExporter->Export(mScene));
    EXPECT_EQ(ReadBytes(path), "previous");
}

/// Refuses to grow a block past a size, so that a memory file fails once it is that long.
class GrowthLimit
{
public:
    // The handler is a plain function with no object to ask, so the limit lives in a static. Two
    // limits at a time would share it, and the first to end would lift both.
    explicit GrowthLimit(size_t limit)
    {
        sLimit = limit;
        SetReallocHandler(&Realloc);
    }
    // Puts back the default allocator's handler, not whichever was set before. This is also why
    // copying is forbidden: a destroyed copy would end the limit early.
    ~GrowthLimit() { SetReallocHandler(KZelDefaultMemoryAllocator().mReallocHandler); }
    GrowthLimit(const GrowthLimit&) = delete;
    GrowthLimit& operator=(const GrowthLimit&) = delete;

private:
    // A request of exactly the limit still passes: with 65536, asking for 65537 is the first to be
    // refused. As with realloc, a null result leaves the old block valid.
    static void* Realloc(void* block, size_t size) { return size > sLimit ? nullptr : std::realloc(block, size); }
    inline static size_t sLimit = 0;
};

// 200 nodes with 1000 characters of text each come to at least 200000 bytes, well past the limit
// of 65536. Since the sections before Objects are small, the failure falls inside Objects.
TEST_F(Zel7WriterTest, FileLayerFailingInObjectsIsErrorThree)
{
    // Small sections before "Objects", a large one after.
    for (int i = 0; i < 200; ++i) {
        KZelNode* node = AddNode(("Node" + std::to_string(i)).c_str());
        KZelTypedProperty<KString> text(KZelProperty::Create(node, DTString, "Text"));
        text.Set(KString(std::string(1000, 'a' + i % 26).c_str()));
    }
    KZel engine;
    engine.Zel7Support(true);
    ASSERT_TRUE(CreateInMemory(engine, false));
    KZelWriterZel7 writer(*mManager, *mExporter, kAscii, 0);
    // Starts as true, so that only a false result from Write satisfies the check after the block.
    bool written = true;
    {
        // The limit holds for the write alone. It has to be gone before the engine is closed and
        // its bytes are collected, which may need memory themselves.
        GrowthLimit limit(64 * 1024);
        written = writer.Write(mScene, &engine);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(writer.GetLastErrorID(), KZelWriter::eOutOfDiskSpace);
    // What reached the file before the failure: "Objects" begun, nothing after it.
    engine.GetError().ClearLastError();
    const std::string text = CloseToBytes(engine);
    EXPECT_EQ(Count(text, "\nObjects:  {"), 1);
    EXPECT_EQ(Count(text, "Connections:"), 0);
}

// ---------------------------------------------------------------------------------------
// Names and numbers

TEST_F(Zel7WriterTest, NamesWithSeparatorsBreaksAndHighBytesComeBack)
{
    // Each name threatens the format in its own way: the class separator, a tab, a line break,
    // bytes above 127 and the quote that ends a string.
    const std::vector<std::string> names = {"a::b", "tab\there", "line\nfeed", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC",
                                            "quote\"d"};
    for (const std::string& name : names)
        AddNode(name.c_str());
    for (int mode : {kAscii, kBinary}) {
        ReadBack file(Write(mScene, mode));
        ASSERT_TRUE(file.Opened()) << mode;
        KZel& zel = file.Zel();
        ASSERT_TRUE(file.Enter({"Objects"})) << mode;
        // A line break or quote written as it stands would split or swallow records, so the number
        // of models is checked before the names.
        ASSERT_EQ(zel.FieldGetInstanceCount("Model"), static_cast<int>(names.size())) << mode;
        for (int i = 0; i < static_cast<int>(names.size()); ++i) {
            ASSERT_TRUE(zel.FieldReadBegin("Model", i));
            zel.FieldReadLL();
            // Only the class prefix is added: the name a::b must come back as Model::a::b, its own
            // separator untouched.
            EXPECT_EQ(std::string(zel.FieldReadS()), "Model::" + names[i]) << mode;
            zel.FieldReadEnd();
        }
        file.Leave();
        // Every link survived its comment.
        ASSERT_TRUE(file.Enter({"Connections"}));
        // Each node has one link to the root. In ASCII a comment with the node's name stands
        // before it, and a raw line break there would spill the rest of the name into the file.
        EXPECT_EQ(zel.FieldGetInstanceCount("C"), static_cast<int>(names.size())) << mode;
    }
}

TEST_F(Zel7WriterTest, NotANumberAndInfinitiesKeepTheirBits)
{
    KZelNode* node = AddNode("Odd");
    // Negative zero belongs here because it compares equal to zero, so losing its sign would go
    // unnoticed in a plain comparison.
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), HUGE_VAL, -HUGE_VAL, -0.0};
    for (int i = 0; i < 4; ++i) {
        KZelProperty property = KZelProperty::Create(node, DTDouble, ("V" + std::to_string(i)).c_str());
        // The user and animatable flags make the record carry limits after the value, which is why
        // three numbers are read back below.
        property.ModifyFlag(ZelPropertyFlags::eZelUser, true);
        property.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
        property.Set(&values[i], eZelTypeDouble, false);
    }
    for (int mode : {kBinary, kAscii}) {
        ReadBack file(Write(mScene, mode));
        ASSERT_TRUE(file.Enter({"Objects", "Model", "Properties70"})) << mode;
        KZel& zel = file.Zel();
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(zel.FieldReadBegin("P", i));
            EXPECT_EQ(std::string(zel.FieldReadS()), "V" + std::to_string(i));
            // Three strings stand between the property's name and its numbers.
            for (int skip = 0; skip < 3; ++skip)
                zel.FieldReadS();
            // Value, then the limits pinned to it in the record.
            for (int v = 0; v < 3; ++v) {
                const double read = zel.FieldReadD();
                // Not-a-number is unequal even to itself and needs its own test. The sign is
                // compared separately for every value, which is what tells -0.0 from 0.0.
                if (std::isnan(values[i]))
                    EXPECT_TRUE(std::isnan(read)) << mode;
                else
                    EXPECT_EQ(read, values[i]) << mode << " " << i;
                EXPECT_EQ(std::signbit(read), std::signbit(values[i])) << mode << " " << i;
            }
            zel.FieldReadEnd();
        }
    }
}

// ---------------------------------------------------------------------------------------
// Decisions

/// The file without the lines of its creation time.
std::string WithoutTimeStamp(const std::string& text)
{
    std::string kept;
    bool inStamp = false;
    for (const std::string& line : Lines(text)) {
        // The flag is set before the line is kept and cleared after it, so both the opening line
        // and the closing brace are dropped. The end is a brace indented by exactly four spaces;
        // deeper ones do not stop the skipping.
        if (line.find("CreationTimeStamp:") != std::string::npos)
            inStamp = true;
        if (!inStamp)
            kept += line + "\n";
        if (inStamp && line == "    }")
            inStamp = false;
    }
    return kept;
}

// Equal output means that ids come from the scene's content, not from addresses or from a counter
// that runs on between writes.
TEST_F(Zel7WriterTest, EqualScenesGiveEqualFiles)
{
    auto build = [this](KZelScene* scene) {
        KZelNode* parent = KZelNode::Create(scene, "Parent");
        scene->GetRootNode()->AddChild(parent);
        KZelNode* child = KZelNode::Create(scene, "Child");
        parent->AddChild(child);
        scene->CreateAnimStack("Run");
    };
    build(mScene);
    const std::string first = WithoutTimeStamp(Write(mScene));
    // Writes the same scene a second time: the first write must leave nothing behind that shows in
    // the next.
    EXPECT_EQ(WithoutTimeStamp(Write(mScene)), first);
    // The second scene is built while the first still exists in the same manager, so its objects
    // lie at other addresses and yet must give the same text.
    KZelScene* other = KZelScene::Create(mManager, "Scene");
    build(other);
    EXPECT_EQ(WithoutTimeStamp(Write(other)), first);
}

TEST_F(Zel7WriterTest, TheCallersLocaleStaysAndNumbersUseAPoint)
{
    DecimalCommaLocale comma;
    // The test means nothing without a locale that prints a comma, so it is skipped on systems
    // that have none.
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma";
    // The name is copied into a string because a later setlocale call may overwrite the text the
    // pointer leads to.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    KZelNode* node = AddNode("Half");
    KZelProperty property = KZelProperty::Create(node, DTDouble, "Ratio");
    const double half = 0.5;
    property.Set(&half, eZelTypeDouble, false);
    const std::string text = Write(mScene);
    EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), before);
    // A comma separates values in the ASCII record. Written with the caller's locale, 0.5 would
    // become 0,5 and read back as two numbers.
    EXPECT_EQ(Count(text, "\"Ratio\", \"double\", \"Number\", \"\",0.5"), 1);
}

} // namespace
