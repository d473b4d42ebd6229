// Which source objects go with an object destroyed, the references a clear keeps, the bind
// poses of a scene, and the objects that go with their class.

#include "../support/managerfixture.h"

#include "assets/kzellibrary.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelgeometryweightedmap.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelskin.h"
#include "geometry/kzelsurfacephong.h"
#include "manager/kzelsdkmanager.h"
#include "scene/kzelconstraintposition.h"
#include "scene/kzelnode.h"
#include "scene/kzelnull.h"
#include "scene/kzelpose.h"
#include "scene/kzelreference.h"
#include "scene/kzelscene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

// The search compares addresses and never looks into the object, so the tests may pass a pointer
// whose object is already destroyed. The answer holds only while no newer object can have taken
// the same address, so ask before creating more.
bool Listed(const KZelSdkManager& manager, const KZelObject* object)
{
    for (int i = 0; i < manager.GetObjectCount(); ++i) {
        if (manager.GetObject(i) == object)
            return true;
    }
    return false;
}

class DestroyRulesTest : public zeltest::ManagerTestOf<zeltest::ClearableManager>
{
protected:
    // With a container the new object becomes one of its sources, which is how the tests build
    // their chains; with none it is tied to no other object of the test. A failed creation is
    // recorded but does not stop the test, since a gtest ASSERT cannot be used in a function that
    // returns a value, so the caller receives the null.
    KZelObject* Make(const kZelClassId& classId, const char* name = "object", KZelObject* container = nullptr)
    {
        KZelObject* object = mManager->CreateNewObjectFromClassId(classId, name, container);
        EXPECT_NE(object, nullptr) << classId.GetName();
        return object;
    }
};

} // namespace

// Only the question is put to the manager here; nothing is destroyed, so the objects of earlier
// rows stay in the manager while later rows run.
TEST_F(DestroyRulesTest, SourcesGoWithTheirOwnerByTheKindsOfBoth)
{
    enum Sharing
    {
        eAlone,
        eSharedWithAnotherNode
    };
    struct Case
    {
        const kZelClassId* mObject;
        const kZelClassId* mSource;
        bool mRecursive;
        Sharing mSharing;
        // The expected answer, the same for both values of the query's last argument.
        bool mGoes;
    };
    // The rows are best read in pairs. A node under a node goes when the query is recursive and
    // stays when it is not; a null used by one node goes even without recursion, yet stays with
    // recursion once a second node holds it. The class of the owner counts as well: a cluster goes
    // with a skin but not with a blend shape.
    const Case cases[] = {
        {&KZelNode::ClassId, &KZelNode::ClassId, true, eAlone, true},
        {&KZelNode::ClassId, &KZelNode::ClassId, false, eAlone, false},
        {&KZelNode::ClassId, &KZelNull::ClassId, false, eAlone, true},
        {&KZelNode::ClassId, &KZelNull::ClassId, true, eSharedWithAnotherNode, false},
        {&KZelNode::ClassId, &KZelMesh::ClassId, true, eSharedWithAnotherNode, false},
        {&KZelNode::ClassId, &KZelConstraintPosition::ClassId, false, eAlone, true},
        {&KZelNode::ClassId, &KZelSkin::ClassId, false, eAlone, true},
        {&KZelNode::ClassId, &KZelSurfacePhong::ClassId, true, eAlone, false},
        {&KZelMesh::ClassId, &KZelSkin::ClassId, false, eAlone, true},
        {&KZelMesh::ClassId, &KZelGeometryWeightedMap::ClassId, false, eAlone, true},
        {&KZelMesh::ClassId, &KZelNode::ClassId, true, eAlone, false},
        {&KZelNull::ClassId, &KZelSkin::ClassId, true, eAlone, false},
        {&KZelSkin::ClassId, &KZelCluster::ClassId, false, eAlone, true},
        {&KZelSkin::ClassId, &KZelNode::ClassId, true, eAlone, false},
        {&KZelBlendShape::ClassId, &KZelCluster::ClassId, true, eAlone, false},
        {&KZelScene::ClassId, &KZelSurfacePhong::ClassId, false, eAlone, true},
        {&KZelScene::ClassId, &KZelNode::ClassId, false, eAlone, true},
        {&KZelObject::ClassId, &KZelNode::ClassId, true, eAlone, false},
    };
    for (const Case& c : cases) {
        // Every row runs the same two checks, so the pair of classes is added to the failure
        // message to tell which row failed.
        SCOPED_TRACE(KString(c.mObject->GetName()) + " <- " + c.mSource->GetName());
        KZelObject* object = Make(*c.mObject, "object");
        KZelObject* source = Make(*c.mSource, "source", object);
        // A second node takes the source too, so the object asked about is no longer its only
        // user.
        if (c.mSharing == eSharedWithAnotherNode)
            Make(KZelNode::ClassId, "other")->ConnectSrcObject(source);
        EXPECT_EQ(mManager->CanDestroyZelSrcObject(object, source, c.mRecursive, true), c.mGoes);
        EXPECT_EQ(mManager->CanDestroyZelSrcObject(object, source, c.mRecursive, false), c.mGoes);
    }
    // A null on either side must be answered with false, even with both flags set.
    KZelObject* object = Make(KZelScene::ClassId);
    EXPECT_FALSE(mManager->CanDestroyZelSrcObject(object, nullptr, true, true));
    EXPECT_FALSE(mManager->CanDestroyZelSrcObject(nullptr, object, true, true));
}

// A node destroyed alone takes what only it uses and its deformation, down the chain of
// geometry, skin and clusters; what others hold or what it only points at stays.
TEST_F(DestroyRulesTest, DestroyingANodeFollowsTheRulesDownTheChain)
{
    // The graph built here: the node holds child, shared, material, constraint and mesh; the mesh
    // holds skin and blend; the skin holds the cluster, and the blend holds a cluster of its own.
    KZelNode* node = KZelNode::Create(mManager, "node");
    KZelNode* child = KZelNode::Create(node, "child");
    KZelNode* other = KZelNode::Create(mManager, "other");
    KZelObject* shared = Make(KZelNull::ClassId, "shared", node);
    other->ConnectSrcObject(shared);
    KZelObject* material = Make(KZelSurfacePhong::ClassId, "material", node);
    KZelObject* constraint = Make(KZelConstraintPosition::ClassId, "constraint", node);
    KZelObject* mesh = Make(KZelMesh::ClassId, "mesh", node);
    KZelObject* skin = Make(KZelSkin::ClassId, "skin", mesh);
    KZelObject* cluster = Make(KZelCluster::ClassId, "cluster", skin);
    KZelObject* blend = Make(KZelBlendShape::ClassId, "blend", mesh);
    KZelObject* blendChild = Make(KZelCluster::ClassId, "held by blend", blend);
    // Checked beforehand because the last expectation, that the child has no parent, would
    // otherwise pass for a child that never had one.
    ASSERT_EQ(child->GetParent(), node);

    node->Destroy(false, false);
    for (KZelObject* gone : {constraint, mesh, skin, cluster, blend})
        EXPECT_FALSE(Listed(*mManager, gone)) << "destroyed";
    // The cast gives the braced list a single element type; with a KZelNode pointer beside
    // KZelObject pointers the loop would not compile.
    for (KZelObject* kept : {static_cast<KZelObject*>(child), shared, material, blendChild}) {
        EXPECT_TRUE(Listed(*mManager, kept)) << kept->GetName();
        // The shared null still has the other node as its destination, hence 1; the rest must not
        // keep a link to the destroyed node, hence 0.
        EXPECT_EQ(kept->GetDstObjectCount(KZelNode::ClassId), kept == shared ? 1 : 0) << kept->GetName();
    }
    EXPECT_EQ(child->GetParent(), nullptr);
}

// However many sources a node's root has, and with properties of other objects connected to
// it among them, a node destroyed alone takes the sources the rules give it, a source that
// takes another of them along included, and leaves the others.
TEST_F(DestroyRulesTest, SourcesOfEveryCountGoByTheRules)
{
    // The node ends up with three more source objects than the count: mesh, skin and the last
    // material. For 6, the constraints come at 0, 2 and 4, the materials at 1, 3 and 5, and the
    // property is connected at 1 and 4, so five objects go and five stay, the holder included.
    for (int count : {1, 6, 15, 16, 17, 40}) {
        SCOPED_TRACE(count);
        KZelNode* node = KZelNode::Create(mManager, "node");
        KZelNode* holder = KZelNode::Create(mManager, "holder");
        std::vector<KZelObject*> going;
        std::vector<KZelObject*> staying{holder};
        for (int i = 0; i < count; ++i) {
            // The same pair of properties is connected again at 4, 7 and so on, and the repeat has
            // to report success too.
            if (i % 3 == 1)
                ASSERT_TRUE(node->GetRootProperty().ConnectSrcProperty(holder->LclTranslation));
            if (i % 2 == 0)
                going.push_back(Make(KZelConstraintPosition::ClassId, "goes", node));
            else
                staying.push_back(Make(KZelSurfacePhong::ClassId, "stays", node));
        }
        // The mesh takes its skin, which the node lists as well, with it.
        KZelObject* mesh = Make(KZelMesh::ClassId, "mesh", node);
        KZelObject* skin = Make(KZelSkin::ClassId, "skin", mesh);
        // The skin can now be reached twice, through the mesh and in the node's own list, and must
        // still be destroyed just once.
        ASSERT_TRUE(node->ConnectSrcObject(skin));
        going.push_back(mesh);
        going.push_back(skin);
        // Made after the mesh and skin, so that a source that stays follows the two whose
        // destruction overlaps.
        staying.push_back(Make(KZelSurfacePhong::ClassId, "last", node));

        node->Destroy(false, false);
        for (KZelObject* gone : going)
            EXPECT_FALSE(Listed(*mManager, gone));
        for (KZelObject* kept : staying) {
            EXPECT_TRUE(Listed(*mManager, kept)) << kept->GetName();
            EXPECT_EQ(kept->GetDstObjectCount(), 0) << kept->GetName();
        }
        EXPECT_EQ(holder->LclTranslation.GetDstPropertyCount(), 0);
        holder->Destroy(false, false);
        // Starts at 1 because entry 0 is the holder, destroyed on the line above; the survivors
        // are removed so that the next count begins without them.
        for (size_t i = 1; i < staying.size(); ++i)
            staying[i]->Destroy(false, false);
    }
}

TEST_F(DestroyRulesTest, ReferencesSurviveClearUntilTheyAreCleared)
{
    KZelReference* first = KZelReference::Create(mManager, "first");
    KZelReference* second = KZelReference::Create(mManager, "second");
    KZelObject* plain = KZelObject::Create(mManager, "plain");
    // A successful add returns the index in the list, and a refused one returns -1.
    EXPECT_EQ(mManager->AddReference(first), 0);
    EXPECT_EQ(mManager->AddReference(second), 1);
    EXPECT_EQ(mManager->AddReference(nullptr), -1);
    EXPECT_EQ(mManager->GetReferenceCount(), 2);
    EXPECT_EQ(mManager->GetReference(1), second);
    EXPECT_EQ(mManager->GetReference(2), nullptr);
    EXPECT_EQ(mManager->GetReference(-1), nullptr);

    mManager->Clear();
    EXPECT_FALSE(Listed(*mManager, plain));
    EXPECT_TRUE(Listed(*mManager, first));
    EXPECT_TRUE(Listed(*mManager, second));

    // Leaving the list of references does not unprotect; clearing does not unlist.
    EXPECT_TRUE(mManager->RemoveReference(first));
    EXPECT_FALSE(mManager->RemoveReference(first));
    // From here the two differ: the first is off the list but still protected, the second is on
    // the list but no longer protected. Repeating either call returns false.
    EXPECT_TRUE(mManager->ClearReference(second));
    EXPECT_FALSE(mManager->ClearReference(second));
    EXPECT_EQ(mManager->GetReferenceCount(), 1);
    // The second reference moved from index 1 to 0 when the first left the list.
    EXPECT_EQ(mManager->GetReference(0), second);
    mManager->Clear();
    EXPECT_TRUE(Listed(*mManager, first));
    EXPECT_FALSE(Listed(*mManager, second)) << "cleared references are destroyed like any object";
    EXPECT_EQ(mManager->GetReferenceCount(), 0) << "a destroyed reference leaves the list";

    // A protected reference destroyed directly leaves nothing naming it behind.
    KZelReference* third = KZelReference::Create(mManager, "third");
    // Index 0 again, since the clear emptied the list.
    ASSERT_EQ(mManager->AddReference(third), 0);
    third->Destroy();
    EXPECT_EQ(mManager->GetReferenceCount(), 0);
    // A clear that still remembered the third reference as protected would now be working with a
    // destroyed object.
    mManager->Clear();
    EXPECT_TRUE(Listed(*mManager, first));
    EXPECT_EQ(mManager->GetRootLibrary()->GetName(), KString("Zel Libraries"));
}

TEST_F(DestroyRulesTest, ReferencesOfAnotherManagerAreRefused)
{
    KZelSdkManager* other = KZelSdkManager::Create();
    ASSERT_NE(other, nullptr);
    KZelReference* foreign = KZelReference::Create(other, "foreign");
    EXPECT_EQ(mManager->AddReference(foreign), -1);
    EXPECT_EQ(mManager->GetReferenceCount(), 0);
    // The other manager goes before the clear, so if the refused reference had been recorded after
    // all, the clear would meet an object that no longer exists.
    other->Destroy();
    mManager->Clear();
}

TEST_F(DestroyRulesTest, BindPosesOfAScene)
{
    KZelScene* scene = KZelScene::Create(mManager, "scene");
    EXPECT_EQ(mManager->GetBindPoseCount(scene), 0);
    EXPECT_EQ(mManager->GetBindPoseCount(nullptr), 0);
    // Three poses join the scene, of which the first and third are bind poses.
    for (bool bind : {true, false, true}) {
        KZelPose* pose = KZelPose::Create(mManager, "pose");
        pose->SetIsBindPose(bind);
        ASSERT_TRUE(scene->AddPose(pose));
    }
    // Neither of the next two may be counted: one is made in the scene but never marked as a bind
    // pose, the other is marked but belongs to the manager alone.
    KZelPose::Create(scene, "not a bind pose");
    KZelPose* loose = KZelPose::Create(mManager, "bind pose in no scene");
    loose->SetIsBindPose(true);
    EXPECT_EQ(mManager->GetBindPoseCount(scene), 2);
    // Index 0 is a bind pose, so the count drops from 2 to 1.
    ASSERT_TRUE(scene->RemovePose(0));
    EXPECT_EQ(mManager->GetBindPoseCount(scene), 1);
}

namespace {

/// The classes registered at run time over the scene's creator: their objects are scenes by
/// class and of their own class only by runtime class.
struct RuntimeClasses
{
    explicit RuntimeClasses(KZelSdkManager& manager)
    {
        mBag = manager.Internal_RegisterZelClass("Bag", KZelScene::ClassId, &KZelScene::SdkManagerCreate, nullptr,
                                                 nullptr);
        // Registered second because it names the first class as its parent.
        mPocket = manager.Internal_RegisterZelClass("Pocket", mBag, &KZelScene::SdkManagerCreate, nullptr, nullptr);
    }
    kZelClassId mBag;
    kZelClassId mPocket;
};

} // namespace

// Unregistering a class destroys, in every manager, the objects of the class and of the
// classes derived from it, each once even when one takes another along.
TEST_F(DestroyRulesTest, UnregisteringAClassDestroysItsObjectsInEveryManager)
{
    RuntimeClasses classes(*mManager);
    ASSERT_TRUE(classes.mBag.IsValid());
    KZelSdkManager* second = KZelSdkManager::Create();
    ASSERT_NE(second, nullptr);
    KZelObject* bag = Make(classes.mBag, "bag");
    // This one qualifies twice, by its derived class and as a source of the bag. The loose pocket
    // goes by class alone, and the plain object in the bag only because the bag takes it along.
    KZelObject* pocket = Make(classes.mPocket, "pocket", bag);
    KZelObject* loosePocket = Make(classes.mPocket, "loose pocket");
    KZelObject* inBag = Make(KZelObject::ClassId, "in bag", bag);
    // Made by the same creator as the bags but of their parent class, so it must survive.
    KZelObject* bystander = Make(KZelScene::ClassId, "a plain scene");
    // Counted before the next object is made, because a scene brings further objects with it;
    // returning to this number shows that they went too.
    const int secondCount = second->GetObjectCount();
    KZelObject* elsewhere = second->CreateNewObjectFromClassId(classes.mPocket, "elsewhere");
    ASSERT_NE(elsewhere, nullptr);

    // Not while a scene is being destroyed anywhere.
    second->IncreaseDestroyingSceneFlag();
    mManager->Internal_UnregisterZelClass(classes.mBag);
    EXPECT_EQ(mManager->FindClass("Bag"), classes.mBag);
    EXPECT_TRUE(Listed(*mManager, bag));
    second->DecreaseDestroyingSceneFlag();

    mManager->Internal_UnregisterZelClass(classes.mBag);
    EXPECT_FALSE(mManager->FindClass("Bag").IsValid());
    for (KZelObject* gone : {bag, pocket, loosePocket, inBag})
        EXPECT_FALSE(Listed(*mManager, gone));
    EXPECT_TRUE(Listed(*mManager, bystander));
    EXPECT_EQ(second->GetObjectCount(), secondCount) << "the scene, with all it made";
    EXPECT_FALSE(Listed(*second, elsewhere));
    // The derived class's record is still there and still makes objects.
    EXPECT_EQ(mManager->FindClass("Pocket"), classes.mPocket);
    // Unregistering the parent left this class in place, so it needs a call of its own.
    mManager->Internal_UnregisterZelClass(classes.mPocket);
    second->Destroy();
}

// A manager's library destroyed, directly or with its class, is no longer the manager's; the
// manager still goes cleanly.
TEST_F(DestroyRulesTest, DestroyedLibrariesAreForgotten)
{
    mManager->GetUserLibraries()->Destroy();
    EXPECT_EQ(mManager->GetUserLibraries(), nullptr);
    EXPECT_NE(mManager->GetSystemLibraries(), nullptr);
    KZelSdkManager* second = KZelSdkManager::Create();
    ASSERT_NE(second, nullptr);
    // Looked up first, since the id is needed for the call that removes the class.
    const kZelClassId library = mManager->FindClass("KZelLibrary");
    mManager->Internal_UnregisterZelClass(library);
    for (KZelSdkManager* manager : {static_cast<KZelSdkManager*>(mManager), second}) {
        EXPECT_EQ(manager->GetRootLibrary(), nullptr);
        EXPECT_EQ(manager->GetSystemLibraries(), nullptr);
        // Not only the libraries but everything else the managers listed is gone with the class.
        EXPECT_EQ(manager->GetObjectCount(), 0);
    }
    // Destroying a manager that has already lost its libraries must work as well.
    second->Destroy();
}
