/*
 * Checks how a node holds its attributes and materials: attaching, choosing the default,
 * replacing, detaching and destroying. The objects are created in the manager that the fixture
 * supplies, and results are read from both ends, through the node's counts, indexes and getters
 * and through the attribute's own list of nodes. One attribute can hang on several nodes, so
 * several tests set up a second holder to tell detaching from destroying. Survival is decided by
 * looking through the manager's objects. Many steps build on the state left by the lines before
 * them, so their order within a test matters.
 */
#include "../support/managerfixture.h"

#include "geometry/kzelmesh.h"
#include "geometry/kzelnurbscurve.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelsurfacematerial.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcamerastereo.h"
#include "scene/kzellight.h"
#include "scene/kzelnode.h"
#include "scene/kzelnodeattribute.h"
#include "scene/kzelnull.h"
#include "scene/kzelskeleton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

// KZelNull is the attribute of choice here wherever the test depends only on attachment and not on
// the kind of attribute.
class AttributeTest : public zeltest::ManagerTest
{
protected:
    KZelNode* Node(const char* name) { return KZelNode::Create(mManager, name); }
    KZelNull* Null(const char* name) { return KZelNull::Create(mManager, name); }
    /// Still one of the manager's objects.
    bool Alive(const KZelObject* object) const
    {
        // Compares addresses and never dereferences the argument, so it may be asked about an
        // attribute that was just destroyed. Ask before creating further objects, since a new one
        // could be given the same address.
        for (int i = 0; i < mManager->GetObjectCount(); ++i)
            if (mManager->GetObject(i) == object)
                return true;
        return false;
    }
    // Returns a std::string so that EXPECT_EQ against a literal compares the characters, not the
    // pointers. "none" stands for a node without a default attribute, which lets an emptied node
    // share a table with the others.
    static std::string DefaultName(const KZelNode* node)
    {
        const KZelNodeAttribute* attribute = node->GetNodeAttribute();
        return attribute ? attribute->GetName() : "none";
    }
};

} // namespace

TEST_F(AttributeTest, TheBaseCarriesItsColourAndFindsItsNodesInConnectionOrder)
{
    KZelNodeAttribute* attribute = KZelNodeAttribute::Create(mManager, "attribute");
    ASSERT_NE(attribute, nullptr);
    const zelVectorTemplate3<double> color = attribute->Color.Get();
    EXPECT_EQ(color[0], 0.8);
    EXPECT_EQ(color[2], 0.8);
    EXPECT_STREQ(attribute->Color.GetCStrName(), KZelNodeAttribute::sColor);
    EXPECT_TRUE(attribute->Color.GetPropertyDataType() == DTColor3);
    EXPECT_EQ(attribute->GetAttributeType(), KZelNodeAttribute::eAttributeUnidentified);
    EXPECT_EQ(attribute->GetNodeCount(), 0);
    EXPECT_EQ(attribute->GetNode(0), nullptr);

    KZelNode* first = Node("first");
    KZelNode* second = Node("second");
    // Attached in the reverse of creation order, so index 0 must give second; a list in creation
    // order would fail.
    ASSERT_TRUE(second->AddNodeAttribute(attribute));
    ASSERT_TRUE(first->AddNodeAttribute(attribute));
    // A destination that is not a node is not one of its nodes.
    KZelSurfaceMaterial* notANode = KZelSurfaceMaterial::Create(mManager, "material");
    // Connects the attribute to a third destination below the level of nodes. The count must stay
    // 2, and index 2 must give null, not the material.
    notANode->ConnectSrcObject(attribute);
    EXPECT_EQ(attribute->GetNodeCount(), 2);
    EXPECT_EQ(attribute->GetNode(0), second);
    EXPECT_EQ(attribute->GetNode(1), first);
    EXPECT_EQ(attribute->GetNode(2), nullptr);
    EXPECT_EQ(attribute->GetNode(-1), nullptr);
}

TEST_F(AttributeTest, EveryClassReportsItsType)
{
    struct Case
    {
        KZelNodeAttribute* mAttribute;
        // The expected types are written as plain numbers, so renumbering the enumeration fails
        // the test.
        int mType;
    } const cases[] = {
        {KZelNull::Create(mManager, "null"), 1},         {KZelSkeleton::Create(mManager, "skeleton"), 3},
        {KZelMesh::Create(mManager, "mesh"), 4},         {KZelCameraStereo::Create(mManager, "stereo"), 8},
        {KZelLight::Create(mManager, "light"), 10},      {KZelNurbsCurve::Create(mManager, "curve"), 13},
        {KZelGeometry::Create(mManager, "geometry"), 0},
    };
    for (const Case& c : cases) {
        // Stops the test on a failed creation, before the next line dereferences the pointer.
        ASSERT_NE(c.mAttribute, nullptr);
        SCOPED_TRACE(c.mAttribute->GetName());
        EXPECT_EQ(c.mAttribute->GetAttributeType(), c.mType);
        EXPECT_TRUE(c.mAttribute->Color.IsValid()) << "geometry carries the colour too";
    }
}

// One table of steps over attributes A, B and C with the default on C.
TEST_F(AttributeTest, RemovingKeepsTheDefaultOnItsAttributeOrTheOneBefore)
{
    KZelNode* node = Node("node");
    KZelNull* a = Null("A");
    KZelNull* b = Null("B");
    KZelNull* c = Null("C");
    for (KZelNull* attribute : {a, b, c})
        ASSERT_TRUE(node->AddNodeAttribute(attribute));
    EXPECT_EQ(node->GetDefaultNodeAttributeIndex(), 0) << "later attributes leave the default";
    ASSERT_TRUE(node->SetDefaultNodeAttributeIndex(2));

    // Traced from [A, B, C] with index 2: removing A shifts C to index 1 and it stays the default.
    // Removing C, now the default itself, falls back to B at index 0. Removing B empties the node,
    // where the index still reads 0 but no attribute is found.
    struct Step
    {
        KZelNull* mRemoved;
        int mDefaultIndex;
        const char* mDefaultName;
    } const steps[] = {{a, 1, "C"}, {c, 0, "B"}, {b, 0, "none"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.mRemoved->GetName());
        EXPECT_EQ(node->RemoveNodeAttribute(step.mRemoved), step.mRemoved);
        EXPECT_EQ(node->GetDefaultNodeAttributeIndex(), step.mDefaultIndex);
        EXPECT_EQ(DefaultName(node), step.mDefaultName);
        EXPECT_TRUE(Alive(step.mRemoved)) << "removed, not destroyed";
    }
    EXPECT_EQ(node->GetNodeAttributeCount(), 0);
}

TEST_F(AttributeTest, SetNodeAttributeReturnsTheFormerDefaultDetached)
{
    KZelNode* node = Node("node");
    KZelNull* a = Null("A");
    KZelNull* b = Null("B");
    KZelNull* shared = Null("shared");
    KZelNull* x = Null("X");
    node->AddNodeAttribute(a);
    node->AddNodeAttribute(b);
    node->AddNodeAttribute(shared);
    KZelNode* other = Node("other");
    other->AddNodeAttribute(shared);

    // The node holds [a, b, shared] with a as default, being the first one added. Setting x clears
    // all three, each with its own outcome: a is returned alive, b is destroyed, and shared stays
    // on the other node.
    EXPECT_EQ(node->SetNodeAttribute(x), a);
    EXPECT_TRUE(Alive(a));
    EXPECT_EQ(a->GetNodeCount(), 0);
    EXPECT_FALSE(Alive(b)) << "held by no other node: destroyed";
    EXPECT_TRUE(Alive(shared)) << "another node instances it: only detached";
    EXPECT_EQ(other->GetNodeAttribute(), shared);
    EXPECT_EQ(node->GetNodeAttributeCount(), 1);
    EXPECT_EQ(node->GetNodeAttribute(), x);
    EXPECT_EQ(node->GetDefaultNodeAttributeIndex(), 0);
    // The returned attribute belongs to no node any more, so the test destroys it itself.
    a->Destroy();

    // An attribute already attached only becomes the default.
    KZelNull* y = Null("Y");
    // Adding y leaves x as the default. Setting y then moves only the default, so nothing is
    // detached, null is returned and both attributes remain.
    node->AddNodeAttribute(y);
    EXPECT_EQ(node->SetNodeAttribute(y), nullptr);
    EXPECT_EQ(node->GetNodeAttribute(), y);
    EXPECT_EQ(node->GetNodeAttributeCount(), 2);
}

TEST_F(AttributeTest, SetNodeAttributeNullLeavesNoAttribute)
{
    KZelNode* node = Node("node");
    KZelNull* only = Null("only");
    node->AddNodeAttribute(only);
    EXPECT_EQ(node->SetNodeAttribute(nullptr), only);
    EXPECT_EQ(node->GetNodeAttributeCount(), 0);
    // Keep the two error checks directly after this call, as another call on the node could
    // replace the last error.
    EXPECT_EQ(node->GetNodeAttribute(), nullptr);
    EXPECT_EQ(node->GetLastErrorID(), KZelNode::eIndexOutOfRange);
    EXPECT_STREQ(node->GetLastErrorString(), "Index out of range");
    only->Destroy();
}

TEST_F(AttributeTest, BadIndexesAndAttributesAnswerTheNodesError)
{
    KZelNode* node = Node("node");
    KZelNull* loose = Null("loose");
    EXPECT_EQ(node->GetNodeAttributeIndex(loose), -1);
    EXPECT_STREQ(node->GetLastErrorString(), "Attribute not connected");
    EXPECT_EQ(node->GetNodeAttributeIndex(nullptr), -1);
    EXPECT_FALSE(node->SetDefaultNodeAttributeIndex(0));
    EXPECT_EQ(node->GetLastErrorID(), KZelNode::eIndexOutOfRange);
    EXPECT_FALSE(node->AddNodeAttribute(nullptr));
    EXPECT_EQ(node->GetNodeAttributeByIndex(-1), nullptr);
    EXPECT_EQ(node->RemoveNodeAttributeByIndex(0), nullptr);
    EXPECT_EQ(node->RemoveNodeAttribute(loose), nullptr);
    // The node now holds one attribute, so 0 is the sole valid index, and -1 and 1 lie just
    // outside it on either side. The refused calls must leave the default at 0.
    ASSERT_TRUE(node->AddNodeAttribute(loose));
    EXPECT_FALSE(node->AddNodeAttribute(loose)) << "twice";
    EXPECT_FALSE(node->SetDefaultNodeAttributeIndex(-1));
    EXPECT_FALSE(node->SetDefaultNodeAttributeIndex(1));
    EXPECT_EQ(node->GetDefaultNodeAttributeIndex(), 0);

    KZelSdkManager* elsewhere = KZelSdkManager::Create();
    KZelNull* stranger = KZelNull::Create(elsewhere, "stranger");
    EXPECT_FALSE(node->AddNodeAttribute(stranger));
    // Null is also what a successful call returns when nothing was detached, so the next check is
    // what proves the refusal: loose is still the default.
    EXPECT_EQ(node->SetNodeAttribute(stranger), nullptr);
    EXPECT_EQ(node->GetNodeAttribute(), loose);
    // The stranger was created in this second manager, so its pointer must not be used from here
    // on.
    elsewhere->Destroy();
}

TEST_F(AttributeTest, TypedGettersFollowTheDefaultOrTheGeometryRule)
{
    KZelNode* node = Node("node");
    KZelCamera* camera = KZelCamera::Create(mManager, "camera");
    KZelMesh* mesh = KZelMesh::Create(mManager, "mesh");
    node->AddNodeAttribute(camera);
    node->AddNodeAttribute(mesh);
    // The camera at index 0 is the default and the mesh sits at 1. GetMesh still finds it, while
    // GetGeometry answers null until the default moves to the mesh.
    EXPECT_EQ(node->GetMesh(), mesh) << "a mesh behind the default";
    EXPECT_EQ(node->GetGeometry(), nullptr);
    EXPECT_EQ(node->GetNurbsCurve(), nullptr);

    node->SetDefaultNodeAttributeIndex(1);
    EXPECT_EQ(node->GetGeometry(), mesh);
    EXPECT_EQ(node->GetCamera(), nullptr) << "a camera that is not the default";
    EXPECT_EQ(node->GetNull(), nullptr);

    KZelNode* lit = Node("lit");
    KZelLight* light = KZelLight::Create(mManager, "light");
    EXPECT_EQ(lit->SetNodeAttribute(light), nullptr);
    EXPECT_EQ(lit->GetLight(), light);
    EXPECT_EQ(lit->GetMultiTakeMode(), KZelNode::eOldMultiTake) << "a light takes the old multi-take mode";
    KZelNode* viewer = Node("viewer");
    viewer->SetNodeAttribute(KZelCamera::Create(mManager, "lens"));
    EXPECT_EQ(viewer->GetMultiTakeMode(), KZelNode::eOldMultiTake) << "so does a camera";
    // Replacing the lens brings the mode back to eMultiTake, so the old mode does not stick to a
    // node that once held a camera.
    viewer->SetNodeAttribute(KZelNull::Create(mManager, "plain"));
    EXPECT_EQ(viewer->GetMultiTakeMode(), KZelNode::eMultiTake) << "and a null does not";
    KZelNode* stereo = Node("stereo");
    KZelCameraStereo* rig = KZelCameraStereo::Create(mManager, "rig");
    stereo->SetNodeAttribute(rig);
    EXPECT_EQ(stereo->GetCameraStereo(), rig);
    EXPECT_EQ(stereo->GetMultiTakeMode(), KZelNode::eMultiTake);
}

TEST_F(AttributeTest, Materials)
{
    KZelNode* node = Node("node");
    KZelSurfaceMaterial* red = KZelSurfaceMaterial::Create(mManager, "Red");
    KZelSurfaceMaterial* blue = KZelSurfaceMaterial::Create(mManager, "Blue");
    EXPECT_EQ(node->AddMaterial(red), 0);
    EXPECT_EQ(node->AddMaterial(blue), 1);
    EXPECT_EQ(node->AddMaterial(red), -1) << "twice";
    EXPECT_EQ(node->AddMaterial(nullptr), -1);
    EXPECT_EQ(node->GetMaterialCount(), 2);
    EXPECT_EQ(node->GetMaterial(1), blue);
    EXPECT_EQ(node->GetMaterial(2), nullptr);
    EXPECT_EQ(node->GetMaterialIndex("Blue"), 1);
    EXPECT_EQ(node->GetMaterialIndex("blue"), -1);
    EXPECT_EQ(node->GetMaterialIndex(nullptr), -1);
    // Removal closes the gap: Blue moves from index 1 to 0, so an index kept from before is out of
    // date.
    EXPECT_TRUE(node->RemoveMaterial(red));
    EXPECT_EQ(node->GetMaterialIndex("Blue"), 0);
    node->RemoveAllMaterials();
    EXPECT_EQ(node->GetMaterialCount(), 0);
}

// An attribute dies with its node only when no other node holds it.
TEST_F(AttributeTest, DestroyingANodeKeepsAttributesOthersInstance)
{
    KZelNode* first = Node("first");
    KZelNode* second = Node("second");
    KZelNull* shared = Null("shared");
    KZelNull* own = Null("own");
    first->AddNodeAttribute(shared);
    first->AddNodeAttribute(own);
    second->AddNodeAttribute(shared);
    first->Destroy();
    EXPECT_FALSE(Alive(own));
    // An assertion, because the lines below dereference shared.
    ASSERT_TRUE(Alive(shared));
    EXPECT_EQ(shared->GetNodeCount(), 1);
    EXPECT_EQ(second->GetNodeAttribute(), shared);
}
