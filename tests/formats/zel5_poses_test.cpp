// Version-5 poses: character, bind and rest poses in the "SceneGenericPersistence" section (or as
// objects of the version-6 layout), their entries found by node name, written and read back.

#include "zel5_fixture.h"

#include "io/kzeliosettings.h"
#include "scene/kzelcharacterpose.h"
#include "scene/kzelconstraintparent.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelpose.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zel5test;

// Checks version-5 poses on two kinds of file: ones built field by field with Models, PoseNode and
// Pose inside Make5, and ones saved from a scene by Write5. Either way Read5 loads the file into
// mRead, and ReadPose and Entries turn the result into something that compares in one line. Pose
// entries refer to nodes only by name, so each hand-made file also writes the models its poses
// mention. Names carry a prefix such as "Pose::" or "Model::" in the file and are looked up
// without it after the read.
class Zel5PoseTest : public Zel5Test
{
protected:
    // Compares the text of the names and returns the first match, or nullptr when the pose was
    // left out. Tests must assert on the result before using it.
    KZelPose* ReadPose(const char* name)
    {
        for (int i = 0; i < mRead->GetPoseCount(); ++i) {
            if (std::string(mRead->GetPose(i)->GetName()) == name)
                return mRead->GetPose(i);
        }
        return nullptr;
    }
    /// The pose's entries as "node" or "node*" for a local one.
    static std::vector<std::string> Entries(const KZelPose& pose)
    {
        std::vector<std::string> entries;
        // Entries are taken in index order, so comparing the list checks the order of the nodes as
        // well as their names.
        for (int i = 0; i < pose.GetCount(); ++i)
            entries.push_back(std::string(pose.GetNode(i)->GetName()) + (pose.IsLocalMatrix(i) ? "*" : ""));
        return entries;
    }
};

// Writes one "Model" field with an empty block for each plain name, at whatever level is open.
// That lets the same helper serve the file's top level and the scene inside a character pose.
void Models(KZel& zel, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        zel.FieldWriteBegin("Model");
        zel.FieldWriteS((std::string("Model::") + name).c_str());
        zel.FieldWriteBlockBegin();
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
}

/// A "PoseNode" block; local < 0 writes no "Local".
void PoseNode(KZel& zel, const char* node, double tx, int local)
{
    WriteBlock(zel, "PoseNode", [&] {
        zel.FieldWriteS("Node", node);
        // The translation sits in the last row: tx is element 12, which is row 3, column 0, and
        // tests read it back with Get(3, 0). A different tx for each entry shows which block a
        // read matrix came from.
        double matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, tx, 0, 0, 1};
        zel.FieldWriteDn("Matrix", matrix, 16);
        if (local >= 0)
            zel.FieldWriteI("Local", local);
    });
}

// Runs content while the block is open and after "Type" is written, so whatever it writes becomes
// part of this pose. The caller passes the name with its "Pose::" prefix.
void Pose(KZel& zel, const char* name, const char* type, const std::function<void()>& content)
{
    zel.FieldWriteBegin("Pose");
    zel.FieldWriteS(name);
    zel.FieldWriteBlockBegin();
    zel.FieldWriteS("Type", type);
    content();
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

// The number of entries read is the smaller of "NbPoseNodes" and the blocks present. A count of 2
// with 3 blocks gives 2 entries, 3 with 2 blocks gives 2, and -5 gives a pose that exists but is
// empty.
TEST_F(Zel5PoseTest, EntriesEndWithTheCountOrTheBlocksWhicheverIsFewer)
{
    // "B" lacks the prefix on purpose: entries must find their node by either form of the name.
    const char* const nodes[] = {"Model::A", "B", "Model::C"};
    const struct
    {
        const char* name;
        const char* type;
        int count;
        // Must not exceed 3, because it indexes the nodes array above.
        int blocks;
        std::vector<std::string> entries;
    } cases[] = {
        {"TwoOfThree", "BindPose", 2, 3, {"A", "B"}},
        {"ThreeOfTwo", "RestPose", 3, 2, {"A*", "B*"}},
        {"Huge", "RestPose", 2147483647, 3, {"A*", "B*", "C*"}},
        {"Negative", "RestPose", -5, 3, {}},
        // Every entry of a bind pose is global, whatever its "Local" says.
        {"Bind", "BindPose", 3, 3, {"A", "B", "C"}},
    };
    // The file has no definitions, so version 5800 is read in the layout before version 6, where
    // models and poses are plain fields.
    const std::string path = Make5(Path("poses.zel"), 5800, [&](KZel& zel) {
        Models(zel, {"A", "B", "C"});
        WriteBlock(zel, "SceneGenericPersistence", [&] {
            for (const auto& c : cases) {
                Pose(zel, (std::string("Pose::") + c.name).c_str(), c.type, [&] {
                    zel.FieldWriteI("NbPoseNodes", c.count);
                    // Each block is written with "Local" set to 1, so the missing stars in the
                    // expected bind pose entries come from the pose type alone.
                    for (int i = 0; i < c.blocks; ++i)
                        PoseNode(zel, nodes[i], i + 1.0, 1);
                });
            }
            // Passed over: a type in other letters, an unknown one, a pose without block.
            Pose(zel, "Pose::Lower", "bindpose", [&] {
                zel.FieldWriteI("NbPoseNodes", 1);
                PoseNode(zel, "A", 0, -1);
            });
            Pose(zel, "Pose::Other", "Mirror", [] {});
            // Written by hand because the Pose helper would open a block, and this record must
            // have only a name.
            zel.FieldWriteBegin("Pose");
            zel.FieldWriteS("Pose::Bare");
            zel.FieldWriteEnd();
        });
    });
    ASSERT_TRUE(Read5(path));
    // Just the five table cases arrive; the three records written after them add nothing. The huge
    // count must also end at the blocks present.
    EXPECT_EQ(mRead->GetPoseCount(), 5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KZelPose* pose = ReadPose(c.name);
        ASSERT_NE(pose, nullptr);
        EXPECT_EQ(pose->IsBindPose(), std::string(c.type) == "BindPose");
        EXPECT_EQ(Entries(*pose), c.entries);
        for (int i = 0; i < pose->GetCount(); ++i) {
            // Block i was written with translation i + 1, so entry 0 must hold 1, entry 1 must
            // hold 2, and so on. A skipped or swapped block would show here.
            EXPECT_EQ(pose->GetMatrix(i).Get(3, 0), i + 1.0);
        }
    }
}

// In this layout a pose entry may name an object of another type or nothing at all. Such an entry
// is dropped and the rest keep their order, so four blocks give the two entries "B" and "A".
TEST_F(Zel5PoseTest, PoseObjectsOfTheVersion6LayoutKeepNodesOnly)
{
    const std::string path = Make5(Path("six.zel"), 5800, [](KZel& zel) {
        // The definitions make version 5800 read as the version-6 layout, and only the types
        // listed here are read from "Objects". Without "Pose" in the list there would be no poses
        // to check.
        WriteDefinitions(zel, {"Model", "Material", "Pose"});
        WriteBlock(zel, "Objects", [&] {
            for (const char* name : {"Model::A", "Model::B"})
                WriteObject(zel, "Model", name, "Null", [&] { zel.FieldWriteS("Type", "Null"); });
            WriteObject(zel, "Material", "Material::M", "");
            WriteObject(zel, "Pose", "Pose::Bind", "BindPose", [&] {
                zel.FieldWriteI("NbPoseNodes", 4);
                // A material, a name nothing has, a node by its plain name, a node.
                PoseNode(zel, "Material::M", 1, -1);
                PoseNode(zel, "Model::Ghost", 2, -1);
                PoseNode(zel, "B", 3, -1);
                PoseNode(zel, "Model::A", 4, 1);
            });
            WriteObject(zel, "Pose", "Pose::Rest", "RestPose", [&] {
                zel.FieldWriteI("NbPoseNodes", 1);
                PoseNode(zel, "Model::A", 5, 1);
            });
            // "MirrorPose" is neither a bind nor a rest pose, so this object yields nothing and
            // the pose count below stays at 2.
            WriteObject(zel, "Pose", "Pose::Odd", "MirrorPose", [&] {
                zel.FieldWriteI("NbPoseNodes", 1);
                PoseNode(zel, "Model::A", 6, 1);
            });
        });
    });
    // The test keeps its own reader so that its object map can still be inspected after the read.
    std::unique_ptr<KZelReaderZel> reader = MakeReader();
    ASSERT_TRUE(Read5(path, reader.get()));
    ASSERT_EQ(mRead->GetPoseCount(), 2);
    KZelPose* bind = ReadPose("Bind");
    ASSERT_NE(bind, nullptr);
    EXPECT_TRUE(bind->IsBindPose());
    // "A" was written with "Local" 1 but shows no star, as it belongs to a bind pose; the same
    // node in the rest pose below does show one.
    EXPECT_EQ(Entries(*bind), (std::vector<std::string>{"B", "A"}));
    KZelPose* rest = ReadPose("Rest");
    ASSERT_NE(rest, nullptr);
    EXPECT_TRUE(rest->IsRestPose());
    EXPECT_EQ(Entries(*rest), (std::vector<std::string>{"A*"}));
    // No connection names a pose: the map does not hold them.
    EXPECT_EQ(reader->GetImpl()->mObjectMap.Find(KString("Pose::Bind")), nullptr);
}

// The "Character" import option governs character poses alone. The bind pose and the scene
// information in the same section must arrive with it on or off.
TEST_F(Zel5PoseTest, WithoutTheCharacterOptionOnlyBindAndRestPosesAreRead)
{
    const std::string path = Make5(Path("persist.zel"), 5800, [](KZel& zel) {
        Models(zel, {"A"});
        WriteBlock(zel, "SceneGenericPersistence", [&] {
            // "PoseScene" holds a whole embedded document, so model P belongs to the pose's own
            // scene and not to the outer one.
            Pose(zel, "Pose::Stance", "CharacterPose", [&] { WriteBlock(zel, "PoseScene", [&] { Models(zel, {"P"}); }); });
            Pose(zel, "Pose::Bind", "BindPose", [&] {
                zel.FieldWriteI("NbPoseNodes", 1);
                PoseNode(zel, "A", 1, -1);
            });
            WriteBlock(zel, "SceneInfo", [&] {
                zel.FieldWriteS("Type", "UserData");
                WriteBlock(zel, "MetaData", [&] { zel.FieldWriteS("Title", "Persisted"); });
            });
        });
    });
    // The same file is read twice into mRead. A pose count of 1 on both passes shows that the
    // second read replaces the first instead of adding to it.
    for (const bool character : {true, false}) {
        SCOPED_TRACE(character);
        ImportOption("Character", character);
        ASSERT_TRUE(Read5(path));
        EXPECT_EQ(mRead->GetPoseCount(), 1);
        ASSERT_EQ(mRead->GetCharacterPoseCount(), character ? 1 : 0);
        if (character) {
            KZelCharacterPose* stance = mRead->GetCharacterPose(0);
            EXPECT_STREQ(stance->GetName(), "Stance");
            EXPECT_NE(stance->GetRootNode()->FindChild("P", true, false), nullptr);
        }
        ASSERT_NE(mRead->GetDocumentInfo(), nullptr);
        EXPECT_EQ(std::string(mRead->GetDocumentInfo()->mTitle.Buffer()), "Persisted");
    }
}

class Zel5PoseRoundTripTest : public Zel5PoseTest, public ::testing::WithParamInterface<int>
{
};

// Saves a scene with both kinds of pose, a character pose and a title, then compares what comes
// back, once for each file mode.
TEST_P(Zel5PoseRoundTripTest, PosesAndDocumentInformationReadBack)
{
    KZelNode* hips = AddNode("Hips");
    KZelNode* spine = KZelNode::Create(mScene, "Spine");
    hips->AddChild(spine);
    // The two matrices differ in translation, rotation and scaling, so a matrix attached to the
    // wrong node cannot pass the comparison below.
    const KZelMatrix hipsMatrix(KZelVector4(1, 2, 3), KZelVector4(10, 20, 30), KZelVector4(1, 1, 1));
    const KZelMatrix spineMatrix(KZelVector4(0, 5, 0), KZelVector4(0, 0, 45), KZelVector4(2, 2, 2));

    KZelPose* bind = KZelPose::Create(mScene, "Bind");
    bind->SetIsBindPose(true);
    bind->Add(hips, hipsMatrix, false, true);
    bind->Add(spine, spineMatrix, false, true);
    mScene->AddPose(bind);
    KZelPose* rest = KZelPose::Create(mScene, "Rest");
    // The rest pose adds the nodes in the opposite order and marks only the spine as local, so
    // order and the local flag are both checked for each entry.
    rest->Add(spine, spineMatrix, true, true);
    rest->Add(hips, hipsMatrix, false, true);
    mScene->AddPose(rest);

    const int stance = mScene->CreateCharacterPose("Stance");
    ASSERT_GE(stance, 0);
    KZelNode* poseRoot = mScene->GetCharacterPose(stance)->GetRootNode();
    // The new node must be created in the scene that the pose root belongs to, which is the pose's
    // own and not mScene.
    poseRoot->AddChild(KZelNode::Create(poseRoot->GetScene(), "PoseHips"));
    mScene->GetDocumentInfo()->mTitle = "Round";

    // A constraint is not a part of version-5 files: it is left out.
    KZelConstraintParent* constraint = KZelConstraintParent::Create(mScene, "Follow");
    constraint->AddConstraintSource(hips);
    constraint->SetConstrainedObject(spine);

    const std::string bytes = Write5(mScene, GetParam());
    ASSERT_TRUE(mWritten) << mErrorId;
    // Only the text form can be searched for this line. Spine is an entry of both poses, hence the
    // count of 2.
    if (GetParam() == kAscii) {
        // Entries name their nodes with the prefix; the reader finds them by the plain name.
        EXPECT_EQ(Count(bytes, "Node: \"Model::Spine\""), 2);
    }
    ASSERT_TRUE(Read5(Path("five.zel")));

    ASSERT_EQ(mRead->GetPoseCount(), 2);
    const struct
    {
        const char* name;
        bool bind;
        std::vector<std::string> entries;
        // Points at the matrices built above, in the order in which each pose added its nodes.
        const KZelMatrix* matrices[2];
    } expected[] = {{"Bind", true, {"Hips", "Spine"}, {&hipsMatrix, &spineMatrix}},
                    {"Rest", false, {"Spine*", "Hips"}, {&spineMatrix, &hipsMatrix}}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        KZelPose* pose = ReadPose(e.name);
        ASSERT_NE(pose, nullptr);
        EXPECT_EQ(pose->IsBindPose(), e.bind);
        // This has to be a fatal check: the loop below reads entries 0 and 1 and relies on there
        // being two.
        ASSERT_EQ(Entries(*pose), e.entries);
        for (int i = 0; i < 2; ++i) {
            for (int k = 0; k < 16; ++k) {
                EXPECT_NEAR(static_cast<const double*>(pose->GetMatrix(i))[k],
                            static_cast<const double*>(*e.matrices[i])[k], 1e-12);
            }
        }
    }
    ASSERT_EQ(mRead->GetCharacterPoseCount(), 1);
    KZelCharacterPose* readStance = mRead->GetCharacterPose(0);
    EXPECT_STREQ(readStance->GetName(), "Stance");
    EXPECT_NE(readStance->GetRootNode()->FindChild("PoseHips", true, false), nullptr);
    ASSERT_NE(mRead->GetDocumentInfo(), nullptr);
    EXPECT_EQ(std::string(mRead->GetDocumentInfo()->mTitle.Buffer()), "Round");
    EXPECT_EQ(mRead->GetSrcObjectCount(KZelConstraint::ClassId), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, Zel5PoseRoundTripTest, ::testing::Values(kAscii, kBinary));

// The section is written only when something needs it. Here there are no poses, no document
// information, and a character pose that the export option leaves out.
TEST_F(Zel5PoseTest, ASceneWithNothingToPersistWritesNoSection)
{
    AddNode("A");
    mScene->CreateCharacterPose("Stance");
    // Removes the scene's document information, which would otherwise be something to persist.
    mScene->SetDocumentInfo(nullptr);
    Option("Character", false);
    std::string bytes = Write5(mScene, kAscii);
    ASSERT_TRUE(mWritten);
    EXPECT_EQ(Count(bytes, "SceneGenericPersistence"), 0);
    // The character pose alone is enough.
    Option("Character", true);
    bytes = Write5(mScene, kAscii);
    ASSERT_TRUE(mWritten);
    EXPECT_EQ(Count(bytes, "SceneGenericPersistence"), 1);
}

TEST_F(Zel5PoseTest, APoseDocumentTooDeepIsRemovedAndTheReadGoesOn)
{
    // Character poses inside character poses, twelve deep: the documents past the nesting cap
    // cannot be read, so the pose holding the first of them is removed again.
    const std::string path = Make5(Path("deep.zel"), 5800, [](KZel& zel) {
        // A std::function so that the lambda can call itself by name. Each level writes model N
        // and then one character pose holding the next level; depth 0 writes the model alone and
        // ends the recursion.
        std::function<void(int)> nest = [&](int depth) {
            Models(zel, {"N"});
            if (depth == 0)
                return;
            WriteBlock(zel, "SceneGenericPersistence", [&] {
                Pose(zel, "Pose::Deeper", "CharacterPose", [&] { WriteBlock(zel, "PoseScene", [&] { nest(depth - 1); }); });
            });
        };
        nest(12);
    });
    ASSERT_TRUE(Read5(path));
    int depth = 0;
    // Follows the first character pose from scene to scene and counts the steps, ending at the
    // first scene that has none.
    for (KZelScene* scene = mRead; scene->GetCharacterPoseCount() > 0; ++depth) {
        ASSERT_EQ(scene->GetCharacterPoseCount(), 1);
        KZelCharacterPose* pose = scene->GetCharacterPose(0);
        // Finding N at each level shows that the kept documents were read with their contents, not
        // just created.
        EXPECT_NE(pose->GetRootNode()->FindChild("N", true, false), nullptr) << depth;
        scene = pose->GetRootNode()->GetScene();
    }
    // The eighth embedded document is the last one read. The pose that held the ninth was removed
    // from it, so the walk stops there although twelve were written.
    EXPECT_EQ(depth, 8);
}

} // namespace
