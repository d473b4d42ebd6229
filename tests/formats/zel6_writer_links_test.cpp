// The version-6 writer's "Connections" section.

#include "zel6_writer_fixture.h"

#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelskin.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelconstraintposition.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zel6writertest;

/// The "Connect" lines of the file, without their indentation.
std::vector<std::string> Connections(const std::string& text) { return TopLines(Block(text, "Connections:")); }

// Matches whole lines, and a link written twice fails the test through the EXPECT_LE even where
// the caller expects false, since two matches also make the result false.
bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    int found = 0;
    for (const std::string& each : lines)
        found += each == line;
    EXPECT_LE(found, 1) << line;
    return found == 1;
}

// The skin hangs on the mesh, yet its link must name the node that carries the mesh. The blend
// shape hangs there too and must leave no link at all.
TEST_F(Zel6WriterTest, DeformersLinkToTheModelOfTheirGeometry)
{
    KZelNode* cube = AddNode("Cube");
    KZelMesh* mesh = KZelMesh::Create(mScene, "CubeMesh");
    cube->SetNodeAttribute(mesh);
    ASSERT_GE(mesh->AddDeformer(KZelSkin::Create(mScene, "Wrap")), 0);
    ASSERT_GE(mesh->AddDeformer(KZelBlendShape::Create(mScene, "Blend")), 0);
    const char* rootName = mScene->GetRootNode()->GetName();
    // Copied into a string of its own, so the comparison after the write does not rest on a
    // pointer the node handed out. The root goes into the file as "Model::Scene", and the node
    // itself must keep its name.
    const std::string before = rootName;

    const std::vector<std::string> links = Connections(Write(mScene));
    ASSERT_TRUE(mWritten) << mErrorId;
    EXPECT_TRUE(Has(links, "Connect: \"OO\", \"Deformer::Wrap\", \"Model::Cube\""));
    EXPECT_TRUE(Has(links, "Connect: \"OO\", \"Model::Cube\", \"Model::Scene\""));
    // These are substring searches over every link, so a new object in this scene whose name
    // contains "Blend" or "CubeMesh" would trip them.
    for (const std::string& link : links) {
        EXPECT_EQ(link.find("CubeMesh"), std::string::npos) << link;
        EXPECT_EQ(link.find("Blend"), std::string::npos) << link;
    }
    EXPECT_EQ(mScene->GetRootNode()->GetName(), before);
}

// The first letter tells the source and the second the destination, P for a property and O for an
// object. The source always comes first, and a property adds its name after its owner's.
TEST_F(Zel6WriterTest, PropertyLinksOfEveryKind)
{
    KZelNode* a = AddNode("A");
    KZelNode* b = AddNode("B");
    KZelProperty from = KZelProperty::Create(a, DTDouble, "From");
    KZelProperty to = KZelProperty::Create(b, DTDouble, "To");
    ASSERT_TRUE(to.ConnectSrcProperty(from));
    KZelProperty target = KZelProperty::Create(b, DTDouble, "Target");
    ASSERT_TRUE(target.ConnectSrcObject(a));
    // With the scene as source the kind becomes "EP" instead of "OP".
    KZelProperty owned = KZelProperty::Create(b, DTDouble, "Owned");
    ASSERT_TRUE(owned.ConnectSrcObject(mScene));
    // Connecting into the root property of A makes A as a whole the destination, so the "PO" line
    // ends with the model and names no property.
    ASSERT_TRUE(a->GetRootProperty().ConnectSrcProperty(KZelProperty::Create(b, DTDouble, "Drives")));

    const std::vector<std::string> links = Connections(Write(mScene));
    ASSERT_TRUE(mWritten) << mErrorId;
    EXPECT_TRUE(Has(links, "Connect: \"PP\", \"Model::A\", \"From\", \"Model::B\", \"To\""));
    EXPECT_TRUE(Has(links, "Connect: \"OP\", \"Model::A\", \"Model::B\", \"Target\""));
    EXPECT_TRUE(Has(links, "Connect: \"EP\", \"Scene::Scene\", \"Model::B\", \"Owned\""));
    EXPECT_TRUE(Has(links, "Connect: \"PO\", \"Model::B\", \"Drives\", \"Model::A\""));
}

TEST_F(Zel6WriterTest, AnimationNeverReachesTheConnections)
{
    KZelNode* node = AddNode("Mover");
    ASSERT_TRUE(mScene->CreateAnimStack("Take"));
    // The curve node needs a layer to live on, and the take's first one serves. The cast is
    // unchecked and relies on the class filter of the query.
    auto* layer = static_cast<KZelAnimLayer*>(
        mScene->GetSrcObject(KZelAnimStack::ClassId, 0)->GetSrcObject(KZelAnimLayer::ClassId, 0));
    ASSERT_NE(node->LclTranslation.GetCurveNode(layer, true), nullptr);
    const std::vector<std::string> links = Connections(Write(mScene));
    ASSERT_TRUE(mWritten) << mErrorId;
    // Compares the whole list, so a link of the take, layer or curve node under whatever name
    // would fail here.
    EXPECT_EQ(links, std::vector<std::string>{"Connect: \"OO\", \"Model::Mover\", \"Model::Scene\""});
}

// Both links carry the "Constraint::" prefix, but the character obeys its own option, so each
// option is switched off alone while the other link must stay.
TEST_F(Zel6WriterTest, ConstraintLinksFollowTheirOptions)
{
    KZelNode* node = AddNode("Hips");
    KZelConstraintPosition* stick = KZelConstraintPosition::Create(mScene, "Stick");
    ASSERT_TRUE(stick->GetRootProperty().ConnectSrcObject(node));
    KZelCharacter* hero = KZelCharacter::Create(mScene, "Hero");
    ASSERT_TRUE(hero->GetRootProperty().ConnectSrcObject(node));
    const std::string stickLink = "Connect: \"OO\", \"Model::Hips\", \"Constraint::Stick\"";
    const std::string heroLink = "Connect: \"OO\", \"Model::Hips\", \"Constraint::Hero\"";

    Option("Constraint", false);
    std::vector<std::string> links = Connections(Write(mScene));
    EXPECT_FALSE(Has(links, stickLink));
    EXPECT_TRUE(Has(links, heroLink));
    // The settings object is shared by both writes, so this option must be switched back on before
    // the other one is tested.
    Option("Constraint", true);
    Option("Character", false);
    links = Connections(Write(mScene));
    EXPECT_TRUE(Has(links, stickLink));
    EXPECT_FALSE(Has(links, heroLink));
    // Constraints come after the other objects' links.
    EXPECT_EQ(links.back(), stickLink);
}

} // namespace
