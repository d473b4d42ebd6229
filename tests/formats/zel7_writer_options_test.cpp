// What the version-7 writer's options, the kind of document and the progress change in the
// file.

#include "zel7_writer_fixture.h"

#include "core/kzelprogress.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelsurfacephong.h"
#include "object/kzelcollection.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelconstraintposition.h"
#include "scene/kzeldisplaylayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zeltest;
using namespace zel7writertest;

/// The names of the record headers right under "Objects" in an ASCII file.
std::vector<std::string> ObjectRecords(const std::string& text)
{
    std::vector<std::string> records;
    const std::vector<std::string> lines = Lines(text);
    // The loop starts on the line after "Objects:" and ends at the first "}" in column zero. If
    // FindLine gives -1 for a missing section, i starts at 0, the i > 0 test fails at once and the
    // list stays empty.
    for (int i = FindLine(lines, "Objects:") + 1; i > 0 && i < static_cast<int>(lines.size()) && lines[i] != "}"; ++i) {
        const std::string& line = lines[i];
        // Exactly four spaces mark a record header: fields inside a record are indented deeper,
        // and the brace that closes a record is left out. A line such as "    Model: 2, ..."
        // yields "Model", the text between the indent and the first colon.
        if (line.size() > 4 && line.compare(0, 4, "    ") == 0 && line[4] != ' ' && line[4] != '}')
            records.push_back(line.substr(4, line.find(':') - 4));
    }
    return records;
}

int CountOf(const std::vector<std::string>& records, const std::string& name)
{
    int count = 0;
    for (const std::string& record : records)
        count += record == name ? 1 : 0;
    return count;
}

// The scene is written twice, first with the option untouched, so that what is missing the second
// time can only come from the option.
TEST_F(Zel7WriterTest, TheModelOptionLeavesOutAttributesButNotModels)
{
    KZelNode* node = AddNode("Body");
    node->SetNodeAttribute(KZelMesh::Create(mScene, "BodyMesh"));
    node->AddMaterial(KZelSurfacePhong::Create(mScene, "Skin"));
    std::string text = Write(mScene);
    EXPECT_EQ(CountOf(ObjectRecords(text), "Geometry"), 1);
    EXPECT_EQ(Count(text, ";Geometry::BodyMesh, Model::Body\n"), 1);

    Option("Model", false);
    text = Write(mScene);
    const std::vector<std::string> records = ObjectRecords(text);
    EXPECT_EQ(CountOf(records, "Geometry"), 0);
    // The mesh must not come back under the more general record name either.
    EXPECT_EQ(CountOf(records, "NodeAttribute"), 0);
    EXPECT_EQ(CountOf(records, "Model"), 1);
    EXPECT_EQ(Count(text, ";Geometry::BodyMesh, Model::Body\n"), 0);
    // Only the attribute's connection goes; the material stays connected to the node, which is
    // still written.
    EXPECT_EQ(Count(text, ";Material::Skin, Model::Body\n"), 1);
}

TEST_F(Zel7WriterTest, CharactersAndConstraintsFollowTheirOptions)
{
    ASSERT_GE(mScene->CreateCharacter("Hero"), 0);
    ASSERT_NE(KZelConstraintPosition::Create(mScene, "Follow"), nullptr);
    // One combination of the two options: how often each object's name must occur in the file, and
    // the object type that must be counted on exactly one line.
    struct Case
    {
        bool mCharacter, mConstraint;
        int mHero, mFollow;
        const char* mHeroType;
    };
    // With characters off, the type checked is "Constraint" instead. Its line must be there once
    // even in the last case, where neither Hero nor Follow is written.
    for (const Case& c : {Case{true, true, 1, 1, "Character"}, Case{true, false, 1, 0, "Character"},
                          Case{false, true, 0, 1, "Constraint"}, Case{false, false, 0, 0, "Constraint"}}) {
        SCOPED_TRACE(std::to_string(c.mCharacter) + std::to_string(c.mConstraint));
        // Both options are set in each round, so no case depends on what the one before it left in
        // the settings.
        Option("Character", c.mCharacter);
        Option("Constraint", c.mConstraint);
        const std::string text = Write(mScene);
        EXPECT_EQ(Count(text, "::Hero\", "), c.mHero);
        EXPECT_EQ(Count(text, "::Follow\", "), c.mFollow);
        // Counted under "Character" only while characters are written.
        EXPECT_EQ(Count(text, std::string("ObjectType: \"") + c.mHeroType + "\""), 1);
    }
}

// The option removes the takes and the animation objects, but not the stack's entry among the
// counted object types.
TEST_F(Zel7WriterTest, WithoutAnimationNoTakesAndNoAnimationObjects)
{
    ASSERT_TRUE(mScene->CreateAnimStack("Run"));
    Option("Animation", false);
    const std::string text = Write(mScene);
    EXPECT_EQ(Count(text, "Takes:"), 0);
    EXPECT_EQ(Count(text, "AnimationStack:"), 0);
    EXPECT_EQ(Count(text, "AnimationLayer:"), 0);
    EXPECT_EQ(Count(text, "ObjectType: \"AnimationStack\""), 1) << "still counted";
}

TEST_F(Zel7WriterTest, SubDocumentsAreListedAndTheirObjectsNameThem)
{
    KZelDocument* inner = KZelDocument::Create(mScene, "Inner");
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(KZelSurfacePhong::Create(inner, "Paint"), nullptr);
    const std::string text = Write(mScene);
    ASSERT_TRUE(mWritten);
    // The scene itself is the first of the two listed documents and has the id 1.
    EXPECT_EQ(Count(text, "    Count: 2\n    Document: 1, \"Scene\", \"Scene\" {"), 1);
    // The search resumes one character past the scene's own entry, so it lands on the second
    // document. Its id is not fixed in advance but cut out of the text: it starts after the 10
    // characters of "Document: " and runs to the next comma.
    const size_t inner_ = text.find("Document: ", text.find("Document: 1,") + 1);
    ASSERT_NE(inner_, std::string::npos);
    const std::string innerId = text.substr(inner_ + 10, text.find(',', inner_) - inner_ - 10);
    // The compared length is made up of the 10 characters of "Document: ", the id, and the 9 of
    // the comma, the space and the quoted name.
    EXPECT_EQ(text.compare(inner_, 10 + innerId.size() + 9, "Document: " + innerId + ", \"Inner\""), 0);
    // Documents are listed in their own section and must not be counted as an object type too.
    EXPECT_EQ(Count(text, "ObjectType: \"Document\""), 0);
    // An object of the inner document carries that document's id in its record header, which is
    // how a reader can tell where it belongs.
    EXPECT_EQ(Count(text, "\"Material::Paint\", \"\", \"Doc\"," + innerId + " {"), 1);
    EXPECT_EQ(Count(text, ";Document::Inner, Scene::Scene\n    C: \"OO\"," + innerId + ",1\n"), 1);
}

// The document is created on the manager and is no scene, so the parts that describe a scene must
// be missing while its objects are still written.
TEST_F(Zel7WriterTest, APlainDocumentHasNoSettingsRootNorTakes)
{
    KZelDocument* document = KZelDocument::Create(mManager, "Plain");
    KZelCollection* collection = KZelCollection::Create(document, "Group");
    ASSERT_NE(collection, nullptr);
    ASSERT_NE(KZelDisplayLayer::Create(document, "Layer"), nullptr);
    ASSERT_NE(KZelSurfacePhong::Create(document, "Paint"), nullptr);
    const std::string text = Write(document);
    ASSERT_TRUE(mWritten) << mErrorId;
    EXPECT_EQ(Count(text, "GlobalSettings:"), 0);
    EXPECT_EQ(Count(text, "RootNode:"), 0);
    EXPECT_EQ(Count(text, "Takes:"), 0);
    EXPECT_EQ(Count(text, "Collection: "), 1);
    EXPECT_NE(text.find("\"Collection::Group\", \"\" {\n        Version: 100\n"), std::string::npos);
    // An exclusive collection has no writer of its own: it is a generic object, written last.
    const std::vector<std::string> records = ObjectRecords(text);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front(), "Material");
    EXPECT_EQ(records.back(), KZelDisplayLayer::ClassId.GetZelFileTypeName(true));
}

TEST_F(Zel7WriterTest, OnlyPlugInWritersMarkTheirFiles)
{
    AddNode("Cube");
    const std::string path = Path("genuine.zel");
    // The first file goes through the exporter, which picks one of the registered writers; the
    // second is written by a writer built by hand.
    ASSERT_TRUE(mExporter->Initialize(path.c_str(), 0, mSettings));
    ASSERT_TRUE(mExporter->Export(mScene));
    EXPECT_EQ(Count(ReadBytes(path), "OtherFlags"), 0);
    // A writer id the registry does not list is no built-in writer.
    const std::string text = [&] {
        KZelWriterZel7 writer(*mManager, *mExporter, kAscii, 1000);
        const std::string other = Path("plugin.zel");
        // FileCreate is handed a writable, null-terminated copy of the path, as a std::string's
        // c_str() is const.
        std::vector<char> name(other.begin(), other.end());
        name.push_back('\0');
        writer.FileCreate(name.data());
        // This has to be an EXPECT: a failing ASSERT returns without a value, which a lambda
        // returning a string does not allow.
        EXPECT_TRUE(writer.Write(mScene));
        // The file is closed before its bytes are read back.
        writer.FileClose();
        return ReadBytes(other);
    }();
    EXPECT_EQ(Count(text, "OtherFlags:  {\n        FlagIOPlugin: 1"), 1);
}

TEST_F(Zel7WriterTest, WriteOptionsPutTheWritersDefaults)
{
    // The options are turned off first, so a true value below can only have been put there by
    // GetWriteOptions.
    for (const char* name : {"EMBEDDED", "COLLAPSE EXTERNALS", "Compress_Arrays"})
        Option(name, false);
    KZelWriterZel7 writer(*mManager, *mExporter, kBinary, 0);
    writer.GetWriteOptions();
    for (const char* name : {"EMBEDDED", "COLLAPSE EXTERNALS", "Compress_Arrays"})
        EXPECT_TRUE(mSettings->GetBoolProp((std::string("Export|AdvOptGrp|Zel|") + name).c_str(), false)) << name;
    // A second call must not add the skipped names again: the list is still expected to hold three
    // children, named "#0", "#1" and "#2".
    writer.GetWriteOptions();
    const char* const skipped[] = {"thumbnail", "DescAbsoluteURL", "DescRelativeURL"};
    KZelProperty list = mSettings->GetProperty("Export|AdvOptGrp|Zel|Embedded_Skipped_Properties");
    int children = 0;
    for (KZelProperty child = list.GetChild(); child.IsValid(); child = child.GetSibling()) {
        // Stops the test before a fourth child would index past the end of the skipped array.
        ASSERT_LT(children, 3);
        EXPECT_EQ(child.GetName(), KString("#") + children);
        EXPECT_EQ(KZelTypedProperty<KString>(child).Get(), skipped[children]);
        ++children;
    }
    EXPECT_EQ(children, 3);
}

// ---------------------------------------------------------------------------------------
// Progress

/// Counts the steps it hears and cancels at the one given.
struct Steps
{
    // The state is static because Report is passed as a plain function pointer and has no object
    // to keep it in. It therefore outlives a test and has to be set before use.
    inline static int sSeen = 0;
    inline static int sCancelAt = -1;
    inline static std::vector<std::string> sStatus;
    static bool Report(float, KString status)
    {
        sStatus.push_back(status.Buffer());
        // False asks for the cancel. With sCancelAt at 1 the very first report cancels; with -1
        // none does, since the count only rises from 0.
        return ++sSeen != sCancelAt;
    }
};

TEST_F(Zel7WriterTest, ObjectsAdvanceTheProgressDocumentsDoNot)
{
    for (int i = 0; i < 3; ++i)
        AddNode(("N" + std::to_string(i)).c_str());
    KZelProgress progress;
    KZelWriterZel7 writer(*mManager, *mExporter, kAscii, 0);
    writer.SetProgressHandler(&progress);
    const std::string path = Path("progress.zel");
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    writer.FileCreate(name.data());
    ASSERT_TRUE(writer.Write(mScene));
    writer.FileClose();
    KString status;
    // Four objects counted (three nodes and the settings); three of them written.
    EXPECT_FLOAT_EQ(progress.GetProgress(status), 75.0f);
    // The status text is left at the name of the last object written.
    EXPECT_STREQ(status.Buffer(), "N2");
}

TEST_F(Zel7WriterTest, ACancelledWriteStopsAndKeepsTheOldFile)
{
    for (int i = 0; i < 200; ++i)
        AddNode(("N" + std::to_string(i)).c_str());
    const std::string path = Path("cancel.zel");
    // An earlier file at the same path shows whether a cancelled export touches it.
    WriteBytes(path, "previous");
    ASSERT_TRUE(mExporter->Initialize(path.c_str(), 1, mSettings));
    Steps::sSeen = 0;
    Steps::sCancelAt = 1;
    mExporter->SetProgressCallback(&Steps::Report);
    EXPECT_FALSE(mExporter->Export(mScene));
    EXPECT_EQ(ReadBytes(path), "previous");
    // With 200 nodes in the scene, fewer than 200 reports show that the writer really stopped, and
    // did not just run to the end and then return false.
    EXPECT_LT(Steps::sSeen, 200);
}

} // namespace
