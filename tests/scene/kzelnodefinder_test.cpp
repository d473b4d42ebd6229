/*
 * Walks small node trees in search of names that occur twice, among nodes and among the materials,
 * textures and videos on their meshes, and checks which object and which node get reported. Apply
 * returns the nodes at fault, while the finder's arrays hold what was met and what was a
 * duplicate. Those arrays outlive a walk and take part in the next one, so the tests call Reset
 * between walks that should not influence each other. Switches set through SetState before Apply
 * choose the kinds of name to compare. The last test covers KName, whose copying and renaming need
 * no finder.
 */
#include "geometry/kzellayer.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelsurfacematerial.h"
#include "geometry/kzeltexture.h"
#include "geometry/kzelvideo.h"
#include "scene/kname.h"
#include "scene/kzelnode.h"
#include "scene/kzelnodefinder.h"
#include "scene/kzelscene.h"

#include "support/managerfixture.h"

#include <gtest/gtest.h>

using namespace zelsdk_2012_0;

namespace {

typedef KZelNodeFinderDuplicateName Finder;

// Nodes are created straight in the manager and joined by AddChild, so a tree holds just what the
// test builds. Without a parent a node stays the root of its own tree, which Apply can start from.
class NodeFinderTest : public zeltest::ManagerTest
{
protected:
    KZelNode* Node(const char* name, KZelNode* parent = nullptr)
    {
        KZelNode* node = KZelNode::Create(mManager, name);
        EXPECT_NE(node, nullptr);
        if (parent) {
            EXPECT_TRUE(parent->AddChild(node));
        }
        return node;
    }
    /// A node with a mesh of the given number of layers, each with a material element.
    KZelNode* MeshNode(const char* name, KZelNode* parent, int layers)
    {
        KZelNode* node = Node(name, parent);
        KZelMesh* mesh = KZelMesh::Create(mManager, name);
        EXPECT_NE(mesh, nullptr);
        node->SetNodeAttribute(mesh);
        for (int i = 0; i < layers; ++i) {
            // CreateLayer answers with the index of the new layer, and GetLayer turns that into
            // the layer itself.
            KZelLayer* layer = mesh->GetLayer(mesh->CreateLayer());
            EXPECT_NE(layer, nullptr);
            EXPECT_NE(layer->CreateLayerElementOfType(KZelLayerElement::eMaterial), nullptr);
        }
        return node;
    }
    // The cast is unchecked: pass a node made by MeshNode, whose default attribute is a mesh.
    KZelMesh* MeshOf(KZelNode* node) { return static_cast<KZelMesh*>(node->GetNodeAttribute()); }
};

// The walk meets A, B, A in that order. The first A has nothing before it to clash with, so the
// report names the third node.
TEST_F(NodeFinderTest, TheLaterOfTwoEqualNamesIsTheDuplicate)
{
    KZelNode* first = Node("A");
    KZelNode* second = Node("B", first);
    KZelNode* third = Node("A", first);
    Finder finder(nullptr);
    const KArrayTemplate<KZelNode*>& found = finder.Apply(*first);
    ASSERT_EQ(found.GetCount(), 1);
    EXPECT_EQ(found[0], third);
    ASSERT_EQ(finder.GetDuplicateNodeArray().GetCount(), 1);
    EXPECT_EQ(finder.GetDuplicateNodeArray()[0], third);
    // The node array holds the nodes that were met, the duplicate included, in the order of the
    // walk.
    EXPECT_EQ(finder.GetNodeArray().GetCount(), 3);
    EXPECT_EQ(finder.GetNodeArray()[1], second);

    // Without Reset a second walk meets every name again.
    finder.Apply(*first);
    // The second walk finds A, B and A already in the node array and reports all three, on top of
    // the one from the first walk: 1 + 3 = 4. The node array stays at 3 because the same nodes are
    // not entered again.
    EXPECT_EQ(finder.GetDuplicateNodeArray().GetCount(), 4);
    EXPECT_EQ(finder.GetNodeArray().GetCount(), 3);
    finder.Reset();
    EXPECT_EQ(finder.GetDuplicateNodeArray().GetCount(), 0);
    EXPECT_EQ(finder.GetNodeArray().GetCount(), 0);
    EXPECT_EQ(finder.Apply(*first).GetCount(), 1);
}

// GetNodeArray hands out the finder's own array, and callers may edit it between walks. The search
// must therefore go by the array's present contents and the nodes' present names, not by an index
// of names kept from earlier.
TEST_F(NodeFinderTest, AWalkSeesTheNodeArrayAsTheCallerLeftIt)
{
    KZelNode* root = Node("A");
    KZelNode* child = Node("B", root);
    KZelNode* outside = Node("C");
    Finder finder(nullptr);
    EXPECT_EQ(finder.Apply(*root).GetCount(), 0);

    // Emptied by the caller: the walk meets no name before.
    finder.GetNodeArray().Clear();
    EXPECT_EQ(finder.Apply(*root).GetCount(), 0);

    // Given a node of another tree, and a node renamed since the last walk.
    finder.GetNodeArray().Clear();
    // The tree's names are A and B, so the given C clashes with nothing yet.
    finder.GetNodeArray().Add(outside);
    finder.Apply(*root);
    // The child was entered as B and is now C. Walking it again must compare the new name and find
    // the outside node that already has it.
    child->SetName("C");
    const KArrayTemplate<KZelNode*>& found = finder.Apply(*child);
    ASSERT_EQ(found.GetCount(), 1);
    EXPECT_EQ(found[0], child);
    // These are the outside node, the root and the child; walking the child a second time added no
    // further entry.
    EXPECT_EQ(finder.GetNodeArray().GetCount(), 3);
}

TEST_F(NodeFinderTest, ANameTheReferenceSceneHoldsIsADuplicateAtItsFirstOccurrence)
{
    KZelScene* scene = KZelScene::Create(mManager, "reference");
    ASSERT_NE(scene, nullptr);
    // The name sits two levels below the scene's root, so looking at the root's direct children
    // would not find it.
    Node("Used", Node("Group", scene->GetRootNode()));
    KZelNode* root = Node("root");
    KZelNode* used = Node("Used", root);
    // The two bytes are a u with diaeresis in UTF-8, so this name must not be taken for "Used".
    // The escape ends at the s, which is no hexadecimal digit; a letter from a to f there would be
    // read as part of it.
    Node("\xc3\xbcsed", root);
    Finder finder(scene);
    const KArrayTemplate<KZelNode*>& found = finder.Apply(*root);
    ASSERT_EQ(found.GetCount(), 1);
    EXPECT_EQ(found[0], used);
}

// Starts from the default switches, then turns the node name check off. The generic node name
// switch stays on, yet three nodes called A give no report; they are still collected in the node
// array.
TEST_F(NodeFinderTest, SwitchesOffReportNothing)
{
    KZelNode* root = Node("A");
    Node("A", root);
    Node("A", root);
    Finder finder(nullptr);
    EXPECT_TRUE(finder.GetState(Finder::eCheckNodeName));
    EXPECT_FALSE(finder.GetState(Finder::eCheckMaterialName));
    EXPECT_TRUE(finder.GetState(Finder::eCheckGenericNodeName));
    // Indices that name no switch are tolerated: 5 reads as off, and setting -1 must not upset the
    // walk that follows.
    EXPECT_FALSE(finder.GetState(5));
    finder.SetState(-1, true);
    finder.SetState(Finder::eCheckNodeName, false);
    EXPECT_EQ(finder.Apply(*root).GetCount(), 0);
    EXPECT_EQ(finder.GetDuplicateNodeArray().GetCount(), 0);
    EXPECT_EQ(finder.GetNodeArray().GetCount(), 3);
}

// Duplicates are told apart by object, not by name alone: one material on two nodes is a single
// entry, while a second material of the same name is a clash.
TEST_F(NodeFinderTest, AMaterialMetTwiceIsNotItsOwnDuplicate)
{
    KZelNode* root = Node("root");
    KZelNode* left = MeshNode("left", root, 2);
    KZelNode* right = MeshNode("right", root, 1);
    KZelNode* third = MeshNode("third", root, 1);
    // Both materials are called "Skin", but namesake is attached only after the first walk, so
    // that walk meets one object twice.
    KZelSurfaceMaterial* shared = KZelSurfaceMaterial::Create(mManager, "Skin");
    KZelSurfaceMaterial* namesake = KZelSurfaceMaterial::Create(mManager, "Skin");
    ASSERT_GE(left->AddMaterial(shared), 0);
    ASSERT_GE(right->AddMaterial(shared), 0);

    Finder finder(nullptr);
    finder.SetState(Finder::eCheckMaterialName, true);
    EXPECT_EQ(finder.Apply(*root).GetCount(), 0);
    EXPECT_EQ(finder.GetMaterialArray().GetCount(), 1);

    ASSERT_GE(third->AddMaterial(namesake), 0);
    // Needed because the node name check is on by default: without it the nodes of the first walk
    // would be reported as their own duplicates.
    finder.Reset();
    const KArrayTemplate<KZelNode*>& found = finder.Apply(*root);
    ASSERT_EQ(found.GetCount(), 1);
    EXPECT_EQ(found[0], third);
    ASSERT_EQ(finder.GetDuplicateMaterialArray().GetCount(), 1);
    EXPECT_EQ(finder.GetDuplicateMaterialArray()[0], namesake);

    // A material element by index is not looked at.
    MeshOf(third)->GetLayer(0)->GetMaterials()->SetReferenceMode(KZelLayerElement::eIndex);
    finder.Reset();
    EXPECT_EQ(finder.Apply(*root).GetCount(), 0);
}

// The same texture, and through it the same clip, is reachable by two ways from one mesh and must
// be entered once. Namesakes on another mesh are then reported, although they sit on a different
// channel.
TEST_F(NodeFinderTest, TexturesAndTheirVideosAreCheckedPerChannel)
{
    KZelNode* root = Node("root");
    KZelNode* first = MeshNode("first", root, 0);
    KZelNode* second = MeshNode("second", root, 0);
    KZelTexture* texture = KZelTexture::Create(mManager, "Wood");
    KZelTexture* namesake = KZelTexture::Create(mManager, "Wood");
    KZelVideo* clip = KZelVideo::Create(mManager, "Clip");
    KZelVideo* otherClip = KZelVideo::Create(mManager, "Clip");
    // Each texture gets a different clip object with the same name, so a texture clash brings a
    // video clash with it.
    ASSERT_TRUE(texture->ConnectSrcObject(clip));
    ASSERT_TRUE(namesake->ConnectSrcObject(otherClip));
    // One texture on two channels and two layers of the same mesh.
    ASSERT_GE(MeshOf(first)->AT(texture, 0, KZelLayerElement::eDiffuseTextures), 0);
    ASSERT_GE(MeshOf(first)->AT(texture, 1, KZelLayerElement::eBumpTextures), 0);

    Finder finder(nullptr);
    finder.SetState(Finder::eCheckTextureName, true);
    finder.SetState(Finder::eCheckVideoName, true);
    EXPECT_EQ(finder.Apply(*root).GetCount(), 0);
    EXPECT_EQ(finder.GetTextureArray().GetCount(), 1);
    EXPECT_EQ(finder.GetVideoArray().GetCount(), 1);

    ASSERT_GE(MeshOf(second)->AT(namesake, 0, KZelLayerElement::eSpecularTextures), 0);
    finder.Reset();
    const KArrayTemplate<KZelNode*>& found = finder.Apply(*root);
    ASSERT_EQ(found.GetCount(), 1);
    // Both a texture and a video clash on this node, yet the node is returned once.
    EXPECT_EQ(found[0], second);
    ASSERT_EQ(finder.GetDuplicateTextureArray().GetCount(), 1);
    EXPECT_EQ(finder.GetDuplicateTextureArray()[0], namesake);
    ASSERT_EQ(finder.GetDuplicateVideoArray().GetCount(), 1);
    EXPECT_EQ(finder.GetDuplicateVideoArray()[0], otherClip);
}

// IsRenamed answers true while the initial and current names are equal: "Arm" with "Arm" gives
// true, "Arm" with "Arm_ncl1_1" gives false.
TEST(Name, ACopyKeepsOnlyTheNamesAndIsRenamedWhileTheyAgree)
{
    KName name("Arm");
    name.SetParentName("Body");
    name.SetNameSpace("rig:left");
    EXPECT_TRUE(name.IsRenamed());
    name.SetCurrentName("Arm_ncl1_1");
    EXPECT_FALSE(name.IsRenamed());

    // Copy construction takes the initial and current names, while the parent name and the
    // namespace start out empty.
    KName copy(name);
    EXPECT_STREQ(copy.GetInitialName(), "Arm");
    EXPECT_STREQ(copy.GetCurrentName(), "Arm_ncl1_1");
    EXPECT_STREQ(copy.GetParentName(), "");
    EXPECT_STREQ(copy.GetNameSpace(), "");
    // Assignment takes the same two names but leaves the target's namespace alone. "kept" tells
    // that apart from clearing it or taking over "rig:left".
    KName assigned("other");
    assigned.SetNameSpace("kept");
    assigned = name;
    EXPECT_STREQ(assigned.GetCurrentName(), "Arm_ncl1_1");
    EXPECT_STREQ(assigned.GetNameSpace(), "kept");
    // The copy's names differed until here. True now means they agree again, so a new initial name
    // brings the current name with it.
    copy.SetInitialName("Leg");
    EXPECT_TRUE(copy.IsRenamed());
}

} // namespace
