// The version-6 writer's constraints and characters, poses, selection nodes and sets,
// collections, sub-documents, containers, generic nodes and control-set plugs.

#include "zel6_writer_fixture.h"

#include "object/kzelcollection.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelconstraintparent.h"
#include "scene/kzelcontainer.h"
#include "scene/kzeldisplaylayer.h"
#include "scene/kzelgenericnode.h"
#include "scene/kzelpose.h"
#include "scene/kzelselectionnode.h"
#include "scene/kzelselectionset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace zel6writertest;

// Adds one helper to the shared writer fixture. Each test builds objects in mScene, calls Write,
// stops if mWritten is false, and then checks the lines of single records, mostly by position, so
// a change in the order of a record's lines fails here as well as a change of a value.
class Zel6RiggingTest : public Zel6WriterTest
{
protected:
    /// A link of the character's slot to the node, with the template name.
    static void Link(KZelCharacter& character, ECharacterNodeId id, KZelNode* node, const char* name = "")
    {
        // Every link made here carries the same offset, which is where TOFFSETX, Y and Z of 1, 2
        // and 3 in the REFERENCE block come from.
        KZelCharacterLink link;
        link.mNode = node;
        link.mName = name;
        link.mOffsetT = KZelVector4(1, 2, 3, 0);
        // A failed ASSERT returns from this helper only, not from the test that called it; the
        // test goes on and is still reported as failed.
        ASSERT_TRUE(character.SetCharacterLink(id, link));
    }
};

TEST_F(Zel6RiggingTest, AParentConstraintWithASourceWritesItsOffsets)
{
    KZelNode* hand = AddNode("Hand");
    KZelConstraintParent* grip = KZelConstraintParent::Create(mScene, "Grip");
    // The offsets are kept per source, so the source has to be added before the two calls that
    // name it.
    grip->AddConstraintSource(hand);
    grip->SetRotationOffset(hand, KZelVector4(10, 20, 30, 0));
    grip->SetTranslationOffset(hand, KZelVector4(1, 2, 3, 0));
    // The counterpart without a source: its record must have neither a Version nor an Offset line.
    ASSERT_NE(KZelConstraintParent::Create(mScene, "Loose"), nullptr);

    const std::string text = Write(mScene);
    ASSERT_TRUE(mWritten) << mErrorId;
    const std::vector<std::string> top = TopLines(Block(text, "Constraint: \"Constraint::Grip\""));
    // Guards the fixed indexes and the two counted from the end below.
    ASSERT_GE(top.size(), 5u);
    EXPECT_EQ(top[0], "Type: \"Parent-Child\"");
    EXPECT_EQ(top[1], "MultiLayer: 0");
    EXPECT_EQ(top[top.size() - 2], "Version: 101");
    // One line joins both offsets whatever they were called in memory: rotation 10,20,30 first,
    // then translation 1,2,3, then three zeros.
    EXPECT_EQ(top.back(), "Offset: 10,20,30,1,2,3,0,0,0");
    const std::vector<std::string> loose = TopLines(Block(text, "Constraint: \"Constraint::Loose\""));
    EXPECT_EQ(FindLine(loose, "Version"), -1);
    EXPECT_EQ(FindLine(loose, "Offset"), -1);
}

TEST_F(Zel6RiggingTest, ACharacterWritesItsLinksAndElevenGroups)
{
    KZelCharacter* hero = KZelCharacter::Create(mScene, "Hero");
    Link(*hero, eCharacterReference, AddNode("Root"));
    // A slot with a template name but no node is written all the same; its block opens with the
    // NAME line checked below.
    Link(*hero, eCharacterLeftFloorContact, nullptr, "LeftFloorTemplate");
    Link(*hero, eCharacterHips, AddNode("Hips"));
    Link(*hero, eCharacterProps0, AddNode("Sword"));
    // The slot accepts the link, yet its group must stay out of the file, which the count of
    // GameModeParent lines checks.
    Link(*hero, eCharacterGameModeParentLeftHipRoll, AddNode("Parent"));
    // A node of another scene, without a template name, is not written.
    KZelScene* other = KZelScene::Create(mManager, "Other");
    Link(*hero, eCharacterRightFloorContact, KZelNode::Create(other, "Elsewhere"));
    KZelCharacterLink spaced;
    // Finds the node made for the Hips link above, so this has to follow it. The second
    // SetCharacterLink on the same slot then gives that link a rotation space.
    spaced.mNode = mScene->FindNodeByName("Hips");
    spaced.mHasRotSpace = true;
    spaced.mRotOrder = 3;
    // The three flags stand for x, y and z: true, false, true becomes XMINENABLE: 1 and
    // YMINENABLE: 0.
    spaced.mRLimits.SetLimitMinActive(true, false, true);
    ASSERT_TRUE(hero->SetCharacterLink(eCharacterHips, spaced));

    const std::string text = Write(mScene);
    ASSERT_TRUE(mWritten) << mErrorId;
    const std::vector<std::string> record = Block(text, "Constraint: \"Constraint::Hero\"");
    const std::vector<std::string> top = TopLines(record);
    const int first = FindLine(top, "REFERENCE:");
    ASSERT_GE(first, 0);
    // The blocks in file order: the reference and four floor contacts, then the eleven groups from
    // BASE to PROPS, 16 in all. Each one is expected even when nothing is linked in it.
    const char* const blocks[] = {"REFERENCE", "LEFT_FLOOR", "RIGHT_FLOOR", "LEFT_HANDFLOOR", "RIGHT_HANDFLOOR",
                                  "BASE",      "AUXILIARY",  "SPINE",       "NECK",           "ROLL",
                                  "SPECIAL",   "LEFTHAND",   "RIGHTHAND",   "LEFTFOOT",       "RIGHTFOOT",
                                  "PROPS"};
    // An exact size, so nothing may follow PROPS at this level of the record.
    ASSERT_EQ(top.size(), static_cast<size_t>(first) + 16);
    // The compared length includes the colon, so a longer name that merely starts with the
    // expected one does not pass. For BASE, the five characters "BASE:" are compared.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(top[static_cast<size_t>(first + i)].compare(0, std::strlen(blocks[i]) + 1,
                                                              std::string(blocks[i]) + ":"),
                  0)
            << top[static_cast<size_t>(first + i)];
    EXPECT_EQ(top[static_cast<size_t>(first) - 3], "CHARACTERIZE: 1");

    // The whole list is compared, so this also shows that an empty template name gives no NAME
    // line. The scale offsets of 1 and the zero rotation offsets were never set by the test.
    EXPECT_EQ(TopLines(Block(text, "REFERENCE:")), (std::vector<std::string>{"TOFFSETX: 1", "TOFFSETY: 2",
                                                                             "TOFFSETZ: 3", "ROFFSETX: 0",
                                                                             "ROFFSETY: 0", "ROFFSETZ: 0",
                                                                             "SOFFSETX: 1", "SOFFSETY: 1",
                                                                             "SOFFSETZ: 1", "PARENTROFFSETX: 0",
                                                                             "PARENTROFFSETY: 0", "PARENTROFFSETZ: 0"}));
    EXPECT_EQ(TopLines(Block(text, "LEFT_FLOOR:"))[0], "NAME: \"LeftFloorTemplate\"");
    // The slot was linked to a node of the other scene, so the block is still there but has no
    // content.
    EXPECT_TRUE(Block(text, "RIGHT_FLOOR:").size() <= 1) << "an empty block";
    EXPECT_EQ(TopLines(Block(text, "PROPS:")), std::vector<std::string>{"LINK: \"Props0\" {"});
    EXPECT_EQ(Count(text, "LINK: \"GameModeParent"), 0) << "group 8 is never written";
    const std::vector<std::string> space = TopLines(Block(text, "ROTATIONSPACE:"));
    // Only the Hips link has a rotation space, so the first such block is the right one. The order
    // is its fourth line and the minimum switches follow directly.
    ASSERT_GE(space.size(), 12u);
    EXPECT_EQ(space[3], "ORDER: 3");
    EXPECT_EQ(space[4], "XMINENABLE: 1");
    EXPECT_EQ(space[5], "YMINENABLE: 0");
}

TEST_F(Zel6RiggingTest, RestPosesSayWhetherTheirMatricesAreLocal)
{
    KZelNode* arm = AddNode("Arm");
    KZelMatrix matrix;
    // The matrix is reached as 16 doubles in a row, in the order the file lists them: index 12 is
    // the 13th number of the Matrix line, the 5 expected below.
    static_cast<double*>(matrix)[12] = 5.0;
    KZelPose* bind = KZelPose::Create(mScene, "Bind");
    bind->SetIsBindPose(true);
    // Both poses hold the same node and matrix and differ only in the third argument. False here
    // gives no Local line; true for the rest pose gives "Local: 1".
    ASSERT_GE(bind->Add(arm, matrix, false, true), 0);
    KZelPose* rest = KZelPose::Create(mScene, "Rest");
    rest->SetIsBindPose(false);
    ASSERT_GE(rest->Add(arm, matrix, true, true), 0);

    const std::string text = Write(mScene);
    ASSERT_TRUE(mWritten) << mErrorId;
    const std::vector<std::string> bindTop = TopLines(Block(text, "Pose: \"Pose::Bind\""));
    ASSERT_GE(bindTop.size(), 4u);
    EXPECT_EQ(bindTop[0], "Type: \"BindPose\"");
    EXPECT_EQ(bindTop[1], "Version: 100");
    EXPECT_EQ(bindTop[3], "NbPoseNodes: 1");
    // Both poses have a PoseNode block, so the search starts at the line of the wanted pose.
    // Without that start, the check of the second pose would read the node of the first.
    const std::vector<std::string> bindNode = TopLines(Block(text, "PoseNode:", FindLine(Lines(text), "Pose: \"Pose::Bind\"")));
    EXPECT_EQ(bindNode, (std::vector<std::string>{"Node: \"Model::Arm\"", "Matrix: 1,0,0,0,0,1,0,0,0,0,1,0,5,0,0,1"}));
    const std::vector<std::string> restNode = TopLines(Block(text, "PoseNode:", FindLine(Lines(text), "Pose: \"Pose::Rest\"")));
    EXPECT_EQ(restNode, (std::vector<std::string>{"Node: \"Model::Arm\"", "Matrix: 1,0,0,0,0,1,0,0,0,0,1,0,5,0,0,1",
                                                  "Local: 1"}));
    EXPECT_EQ(TopLines(Block(text, "Pose: \"Pose::Rest\""))[0], "Type: \"RestPose\"");
}

TEST_F(Zel6RiggingTest, SelectionsAndCollections)
{
    KZelNode* cube = AddNode("Cube");
    KZelNode* ball = AddNode("Ball");
    KZelSelectionNode* picked = KZelSelectionNode::Create(mScene, "Picked");
    ASSERT_TRUE(picked->SetSelectionObject(cube));
    picked->mVertexIndices.Add(4);
    picked->mVertexIndices.Add(7);
    KZelSelectionNode* whole = KZelSelectionNode::Create(mScene, "Whole");
    // No object is set on this one. The file then names the selection node itself as the node,
    // "Model::Whole", and has no VertexIndexArray line.
    whole->mIsTheNodeInSet = true;
    KZelSelectionSet* set = KZelSelectionSet::Create(mScene, "Set");
    // Ball is added before Picked but comes after it in the file, so the Member lines do not
    // follow the order of adding.
    ASSERT_TRUE(set->AddMember(ball));
    ASSERT_TRUE(set->AddMember(picked));
    ASSERT_NE(KZelCollection::Create(mScene, "Bag"), nullptr);
    ASSERT_NE(KZelDisplayLayer::Create(mScene, "Layer"), nullptr);

    const std::string text = Write(mScene);
    ASSERT_TRUE(mWritten) << mErrorId;
    const std::vector<std::string> node = TopLines(Block(text, "SelectionNode: \"SelectionNode::Picked\""));
    EXPECT_EQ(node, (std::vector<std::string>{"SelectionNode: 100", "Properties60:  {", "Node: \"Model::Cube\"",
                                              "IsTheNodeInSet: 0", "VertexIndexArray: 4,7"}));
    const std::vector<std::string> alone = TopLines(Block(text, "SelectionNode: \"SelectionNode::Whole\""));
    EXPECT_EQ(alone, (std::vector<std::string>{"SelectionNode: 100", "Properties60:  {", "Node: \"Model::Whole\"",
                                               "IsTheNodeInSet: 1"}));
    const std::vector<std::string> members = TopLines(Block(text, "Collection: \"SelectionSet::Set\""));
    EXPECT_EQ(members, (std::vector<std::string>{"Version: 100", "Properties60:  {", "NbMembers: 2",
                                                 "Member: \"SelectionNode::Picked\"", "Member: \"Model::Ball\""}));
    EXPECT_EQ(TopLines(Block(text, "Collection: \"Collection::Bag\"")),
              (std::vector<std::string>{"Version: 100", "Properties60:  {"}));
    EXPECT_EQ(Count(text, "Collection: \"DisplayLayer::Layer\""), 0) << "only collections of the class itself";
}

TEST_F(Zel6RiggingTest, DocumentsGenericNodesPlugsAndContainers)
{
    ASSERT_NE(KZelDocument::Create(mScene, "Sub"), nullptr);
    ASSERT_NE(KZelGenericNode::Create(mScene, "Generic"), nullptr);
    ASSERT_GE(mScene->CreateControlSetPlug("Plug"), 0);
    const std::string path = Path("box.tpl");
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file, so its bytes are on disk before the scene is written.
    std::ofstream(path, std::ios::binary) << "template";
    KZelContainer* box = KZelContainer::Create(mScene, "Box");
    box->TemplatePath.Set(KString(path.c_str()));
    // Set before both writes, so the ASCII and the binary file differ in the mode alone.
    Option("EMBEDDED", true);

    const std::string text = Write(mScene);
    ASSERT_TRUE(mWritten) << mErrorId;
    const std::vector<std::string> versioned = {"Version: 100", "Properties60:  {"};
    EXPECT_EQ(TopLines(Block(text, "Document: \"Document::Sub\"")), versioned);
    // The generic node's record carries the bare name, with no class prefix before it as the
    // document and container have.
    EXPECT_EQ(TopLines(Block(text, "GenericNode: \"Generic\"")), versioned);
    EXPECT_EQ(TopLines(Block(text, "Container: \"Container::Box\"")), versioned) << "ASCII never embeds";
    const std::vector<std::string> plug = TopLines(Block(text, "ControlSetPlug: \"ControlSetPlug::Plug\""));
    ASSERT_GE(plug.size(), 2u);
    EXPECT_EQ(plug[1], "MultiLayer: 0");

    // The same scene again in binary, under another file name, where the template's bytes must now
    // be inside the container's record.
    ReadBack file(Write(mScene, kBinary, "ZEL201000", "binary.zel"));
    ASSERT_TRUE(mWritten) << mErrorId;
    ASSERT_TRUE(file.Enter({"Objects", "Container"}));
    int size = 0;
    const char* content = static_cast<const char*>(file.Zel().FieldReadR("Content", &size));
    // The field is raw bytes with a length, 8 for "template", so the string below is built from
    // that length and not up to a terminator.
    ASSERT_EQ(size, 8);
    EXPECT_EQ(std::string(content, 8), "template");
}

} // namespace
