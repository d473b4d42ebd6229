// The version-5 reader's frame: the layout each version reads in, the objects of the
// version-6 layout by their definitions, the errors of a read that cannot start, the
// password, the camera fix-ups and the embedded documents of character poses.

#include "zel5_fixture.h"

#include "scene/kzelcameraswitcher.h"
#include "scene/kzelcharacterpose.h"
#include "scene/kzelgenericnode.h"
#include "scene/kzelglobalcamerasettings.h"

#include <gtest/gtest.h>

namespace {

using namespace zel5test;

/// A file holding both layouts' forms of a node: a top-level "Model" field (pre-6) and, with
/// definitions, a "Model" object (version 6).
void BothLayouts(KZel& zel, bool definitions)
{
    if (definitions)
        WriteDefinitions(zel, {"Model"});
    WriteBlock(zel, "Objects", [&] { WriteObject(zel, "Model", "Model::Late", "Mesh"); });
    zel.FieldWriteBegin("Model");
    zel.FieldWriteS("Model::Early");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

TEST_F(Zel5Test, EachVersionReadsInItsLayout)
{
    struct Case
    {
        int mVersion;
        bool mDefinitions;
        bool mBefore6;
    };
    const Case cases[] = {{4500, true, true},  {5700, true, true},  {5800, true, false},
                          {5800, false, true}, {5801, false, false}, {5801, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mVersion) + (c.mDefinitions ? " with definitions" : " without"));
        const std::string path =
            Make5(Path("layout.zel"), c.mVersion, [&](KZel& zel) { BothLayouts(zel, c.mDefinitions); }, false);
        std::unique_ptr<KZelReaderZel> reader = MakeReader();
        ASSERT_TRUE(Open(*reader, path));
        int major = 0, minor = 0, revision = 0;
        reader->GetVersion(major, minor, revision);
        EXPECT_EQ(major * 1000 + minor * 100 + revision, c.mVersion);
        EXPECT_TRUE(reader->GetReadOptions(true));
        EXPECT_EQ(reader->GetImpl()->mOwnZel->IsBeforeVersion6(), c.mBefore6);
        ASSERT_TRUE(reader->Read(mRead));
        // Pre-6 nodes hang below the root by the hierarchy step; version-6 ones are keyed by
        // their prefixed names.
        EXPECT_EQ(mRead->GetRootNode()->FindChild("Early") != nullptr, c.mBefore6);
        KZelObjectStringMap& map = reader->GetImpl()->mObjectMap;
        EXPECT_EQ(map.Find(KString("Early")) != nullptr, c.mBefore6);
        // A version-6 layout reads only the types its definitions list.
        const bool late = !c.mBefore6 && c.mDefinitions;
        EXPECT_EQ(map.Find(KString("Model::Late")) != nullptr, late);
        EXPECT_EQ(reader->GetImpl()->mModelNames.GetCount(), c.mBefore6 || late ? 1 : 0);
        EXPECT_TRUE(reader->FileClose());
    }
}

TEST_F(Zel5Test, OnlyDefinedTypesAreReadAndTheSceneModelIsTheRoot)
{
    const auto file = [&](std::initializer_list<const char*> types) {
        return Make5(Path("defined.zel"), 5800, [&](KZel& zel) {
            WriteDefinitions(zel, types);
            WriteBlock(zel, "Objects", [&] {
                WriteObject(zel, "GenericNode", "GenericNode::Helper", "");
                WriteObject(zel, "Model", "Model::Scene", "Null");
                WriteObject(zel, "Model", "Model::Cube", "Mesh");
            });
        });
    };
    std::unique_ptr<KZelReaderZel> reader = MakeReader();
    ASSERT_TRUE(Read5(file({"Model", "Model"}), reader.get()));
    EXPECT_EQ(mRead->GetGenericNodeCount(), 0);
    KZelObjectStringMap& map = reader->GetImpl()->mObjectMap;
    ASSERT_NE(map.Find(KString("Model::Scene")), nullptr);
    EXPECT_EQ(map.Find(KString("Model::Scene"))->GetValue(), mRead->GetRootNode());
    ASSERT_NE(map.Find(KString("Model::Cube")), nullptr);
    EXPECT_STREQ(map.Find(KString("Model::Cube"))->GetValue()->GetName(), "Cube");
    EXPECT_EQ(reader->GetImpl()->mModelNames.GetCount(), 2);
    reader->FileClose();

    ASSERT_TRUE(Read5(file({"Model", "GenericNode"}), reader.get()));
    ASSERT_EQ(mRead->GetGenericNodeCount(), 1);
    EXPECT_STREQ(mRead->GetGenericNode(0)->GetName(), "Helper");
    EXPECT_EQ(reader->GetImpl()->mObjectMap.Find(KString("GenericNode::Helper"))->GetValue(),
              mRead->GetGenericNode(0));
}

TEST_F(Zel5Test, OfTwoSwitchersTheLastWalkedStaysAndProducerNodesGo)
{
    // The model sections that give nodes their attributes come later: the fix-up is shown on
    // the reader's registry as those sections leave it.
    std::unique_ptr<KZelReaderZel> reader = MakeReader();
    KZelReaderZelImpl& impl = *reader->GetImpl();
    impl.mScene = mRead;
    KZelNode* nodes[3] = {};
    const char* names[3] = {"A Switcher", "B Switcher", "Producer Top"};
    for (int i = 0; i < 3; ++i) {
        nodes[i] = KZelNode::Create(mRead, names[i]);
        mRead->GetRootNode()->AddChild(nodes[i]);
        if (i < 2)
            nodes[i]->SetNodeAttribute(KZelCameraSwitcher::Create(mRead, names[i]));
        else
            nodes[i]->SetNodeAttribute(KZelCamera::Create(mRead, names[i]));
        impl.AddModel(*nodes[i], KString("Model::") + names[i], true);
    }
    impl.mModelNames.Sort();
    KZelCameraSwitcher* last = nodes[1]->GetCameraSwitcher();
    impl.AdoptProducerCamerasAndSwitcher();
    EXPECT_EQ(mRead->GlobalCameraSettings().GetCameraSwitcher(), last);
    EXPECT_EQ(impl.mModelNames.GetCount(), 1);
    EXPECT_EQ(impl.mObjectMap.Find(KString("Model::A Switcher")), nullptr);
    EXPECT_EQ(impl.mObjectMap.Find(KString("Model::Producer Top")), nullptr);
    EXPECT_NE(impl.mObjectMap.Find(KString("Model::B Switcher")), nullptr);
    EXPECT_EQ(mRead->GetRootNode()->FindChild("A Switcher"), nullptr);
    EXPECT_EQ(mRead->GetRootNode()->FindChild("Producer Top"), nullptr);
    impl.mScene = nullptr;
}

TEST_F(Zel5Test, AReadThatCannotStartSaysWhy)
{
    std::unique_ptr<KZelReaderZel> reader = MakeReader();
    EXPECT_FALSE(reader->Read(static_cast<KZelDocument*>(nullptr)));
    EXPECT_EQ(reader->GetLastErrorID(), KZelReader::eStreamOptionsNotSet);
    KZelDocument* document = KZelDocument::Create(mManager, "Plain");
    EXPECT_FALSE(reader->Read(document));
    EXPECT_EQ(reader->GetLastErrorID(), KZelReader::eInvalidDocumentHandle);
    document->Destroy();

    // Without a file: error 3, and the scene is cleared all the same.
    KZelNode::Create(mRead, "Left over");
    mRead->GetRootNode()->AddChild(mRead->GetNode(1));
    EXPECT_FALSE(reader->Read(mRead));
    EXPECT_EQ(reader->GetLastErrorID(), KZelReader::eFileNotOpened);
    EXPECT_EQ(mRead->GetRootNode()->GetChildCount(), 0);
    EXPECT_FALSE(reader->FileClose());
    EXPECT_EQ(reader->GetLastErrorID(), KZelReader::eFileNotOpened);

    // A failed open leaves no file open.
    EXPECT_FALSE(Open(*reader, Path("missing.zel")));
    EXPECT_FALSE(reader->IsFileOpen());
    EXPECT_FALSE(reader->GetReadOptions(true));
}

TEST_F(Zel5Test, AWrongOrEmptyPasswordLeavesAnEmptyScene)
{
    AddNode("Secret");
    Option("Password_Enable", true);
    mSettings->SetStringProp("Export|AdvOptGrp|Zel|Password", "open sesame");
    Write5(mScene, kBinary, "protected.zel");
    ASSERT_TRUE(mWritten);
    mSettings->SetStringProp("Export|AdvOptGrp|Zel|Password", "");
    Write5(mScene, kBinary, "plain.zel");

    for (const char* password : {"", "wrong"}) {
        SCOPED_TRACE(password);
        mSettings->SetStringProp("Import|AdvOptGrp|FileFormat|Zel|Password", password);
        KZelNode::Create(mRead, "Left over");
        std::unique_ptr<KZelReaderZel> reader = MakeReader();
        EXPECT_FALSE(Read5(Path("protected.zel"), reader.get()));
        EXPECT_EQ(mReadError, KZelReader::eWrongPassword);
        EXPECT_TRUE(ImportBool("Password_Enable", false));
        EXPECT_EQ(mRead->GetNodeCount(), 1); // the root alone
        // An unprotected file ignores the option.
        EXPECT_TRUE(Read5(Path("plain.zel")));
        EXPECT_FALSE(ImportBool("Password_Enable", true));
    }
    mSettings->SetStringProp("Import|AdvOptGrp|FileFormat|Zel|Password", "open sesame");
    EXPECT_TRUE(Read5(Path("protected.zel")));
}

/// Character poses nested depth deep, each document in the version-6 layout, the outermost
/// followed by a generic node.
void NestedPoses(KZel& zel, int depth)
{
    WriteDefinitions(zel, {"Pose", "GenericNode"});
    WriteBlock(zel, "Objects", [&] {
        if (depth > 0) {
            WriteObject(zel, "Pose", "Pose::Level", "CharacterPose", [&] { NestedPoses(zel, depth - 1); });
        }
        WriteObject(zel, "GenericNode", "GenericNode::After", "");
    });
}

/// How many character poses lie one inside the other from the scene.
int PoseDepth(KZelScene* scene)
{
    int depth = 0;
    while (scene && scene->GetCharacterPoseCount() > 0) {
        ++depth;
        KZelNode* root = scene->GetCharacterPose(0)->GetRootNode();
        scene = root ? root->GetScene() : nullptr;
    }
    return depth;
}

TEST_F(Zel5Test, EmbeddedPosesReadUpToEightDeepAndADeeperOneIsDropped)
{
    std::unique_ptr<KZelReaderZel> reader = MakeReader();
    ASSERT_TRUE(Read5(Make5(Path("three.zel"), 5800, [](KZel& zel) { NestedPoses(zel, 3); }), reader.get()));
    EXPECT_EQ(PoseDepth(mRead), 3);
    EXPECT_EQ(mRead->GetGenericNodeCount(), 1);
    EXPECT_LT(mReadError, 0);
    reader->FileClose();

    // The ninth fails: that pose is destroyed, the read goes on and says what was left out.
    ImportOption("Model", true);
    ImportOption("Material", false);
    ASSERT_TRUE(Read5(Make5(Path("deep.zel"), 5800, [](KZel& zel) { NestedPoses(zel, 12); }), reader.get()));
    EXPECT_EQ(PoseDepth(mRead), 8);
    EXPECT_EQ(mRead->GetGenericNodeCount(), 1);
    EXPECT_EQ(mReadError, KZelReader::eFileCorrupted);
    // The nested readers gave the options back.
    EXPECT_TRUE(ImportBool("Model", false));
    EXPECT_FALSE(ImportBool("Material", true));
    EXPECT_TRUE(ImportBool("Gobo", false));
}

} // namespace
