// The 3DS reader's frame: opening, errors, the nodes made for a file's objects and keyframer
// nodes, the hierarchy, the reference node and the take.

#include "3ds_reader_support.h"

#include "geometry/kzelmesh.h"
#include "io/kzelimporter.h"
#include "scene/kzelcamera.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzellight.h"
#include "scene/kzelmarker.h"
#include "scene/kzeltakeinfo.h"

#include <gtest/gtest.h>

#include <string>

using namespace zelsdk_2012_0;
using namespace ftk3dstest;

namespace {

using Reader3dsSceneTest = Reader3dsTest;

// Within each point the three coordinates differ, so swapped axes or a lost sign show in the
// result.
MeshChunks Triangle()
{
    MeshChunks mesh;
    mesh.points = {{1, 2, 3}, {4, 5, 6}, {7, 8, 10}};
    mesh.faces = {{0, 1, 2}};
    return mesh;
}

// False for a null node, for a chain that ends without meeting the root, and for a cycle.
bool ChainEndsAtRoot(KZelScene& scene, KZelNode* node)
{
    int steps = 0;
    // The step limit ends the walk in a cycle, which would otherwise run forever. The node reached
    // by then is not the root, so the answer is false.
    while (node && node != scene.GetRootNode() && steps++ < 1000)
        node = node->GetParent();
    return node == scene.GetRootNode();
}

} // namespace

TEST_F(Reader3dsSceneTest, FilesThatCannotBeReadSayWhy)
{
    // This test drives the reader itself because it needs opening and reading as separate steps;
    // the fixture's Read would skip the read after a failed open.
    KZelReader3DS reader(*mManager, 3);
    std::string missing = Path("missing.3ds");
    EXPECT_FALSE(reader.FileOpen(&missing[0]));
    EXPECT_EQ(reader.GetLastErrorID(), KZelReader::eFileNotOpened);
    EXPECT_FALSE(reader.Read(mScene)) << "no file is open";
    EXPECT_EQ(reader.GetLastErrorID(), KZelReader::eFileNotOpened);

    zeltest::WriteBytes(Path("in.3ds"), File3ds(Mesh("Tri", Triangle())));
    std::string path = Path("in.3ds");
    // The reader whose first open failed opens a good file now. Both wrong documents below are
    // tried on this one open file, so the errors are about the document.
    ASSERT_TRUE(reader.FileOpen(&path[0]));
    EXPECT_FALSE(reader.Read(nullptr));
    EXPECT_EQ(reader.GetLastErrorID(), KZelReader::eInvalidDocumentHandle);
    // A plain document is not null but is no scene either, hence an error different from the one
    // above.
    EXPECT_FALSE(reader.Read(KZelDocument::Create(mManager, "document")));
    EXPECT_EQ(reader.GetLastErrorID(), KZelReader::eDocumentNotSupported);

    // A file cut in the middle of a chunk, and one that is no 3DS file at all.
    const std::string whole = File3ds(Mesh("Tri", Triangle()));
    // The file ends with the face record of 8 bytes, so cutting 7 leaves a single byte of it while
    // the chunk lengths still count the whole.
    for (const std::string& bytes : {whole.substr(0, whole.size() - 7), std::string("not a 3ds file at all")}) {
        const ReadOutcome outcome = Read(bytes);
        EXPECT_FALSE(outcome.mOk);
        EXPECT_EQ(outcome.mError, KZelReader::eFileCorrupted);
        EXPECT_NE(outcome.mErrorText.find("The 3DS file cannot be read"), std::string::npos) << outcome.mErrorText;
    }
    // The good bytes go into the scene that the failed reads were given, so this also shows that
    // the scene can still be read into.
    EXPECT_TRUE(Read(whole).mOk) << "the reader reads again after a failure";
}

TEST_F(Reader3dsSceneTest, AFileWithoutKeyframerGetsOneNodePerObjectAndAFiveSecondTake)
{
    const std::string objects = Mesh("Tri", Triangle()) + Omni("Bulb", {1, 2, 3}, 0.5f) + Spot("Spot", {0, 0, 5}) +
                                Camera("Cam", 50, 10, 1000);
    const ReadOutcome outcome = Read(File3ds(objects));
    ASSERT_TRUE(outcome.mOk) << outcome.mErrorText;

    KZelNode* tri = Node("Tri");
    ASSERT_NE(tri, nullptr);
    ASSERT_NE(tri->GetMesh(), nullptr);
    EXPECT_EQ(tri->GetParent(), mScene->GetRootNode());
    KZelNode* bulb = Node("Bulb");
    ASSERT_NE(bulb, nullptr);
    ASSERT_NE(bulb->GetLight(), nullptr);
    EXPECT_EQ(bulb->GetLight()->LightType.Get(), KZelLight::ePointLight);
    // The file's multiplier of 0.5 becomes 50, as intensity counts in percent.
    EXPECT_DOUBLE_EQ(bulb->GetLight()->Intensity.Get(), 50.0);
    // Positions come from the keyframer only: without it every light sits at the origin.
    EXPECT_EQ(bulb->LclTranslation.Get(), zelVectorTemplate3<double>(0.0, 0.0, 0.0));
    // White is expected although Omni writes the colour (1, 0.5, 0.25).
    EXPECT_EQ(bulb->GetLight()->Color.Get(), zelVectorTemplate3<double>(1.0, 1.0, 1.0));
    for (const char* name : {"Spot", "Cam"}) {
        SCOPED_TRACE(name);
        KZelNode* node = Node(name);
        // Spots and cameras get a second node, named after the first with ".Target" added. It
        // holds a marker and sits under the root beside its owner, not below it.
        KZelNode* target = Node((std::string(name) + ".Target").c_str());
        ASSERT_NE(node, nullptr);
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(node->GetTarget(), target);
        EXPECT_NE(target->GetMarker(), nullptr);
        EXPECT_EQ(target->GetParent(), mScene->GetRootNode());
    }
    EXPECT_EQ(Node("Spot")->GetLight()->LightType.Get(), KZelLight::eSpotLight);
    // Neither of the two floats that Spot writes, 30 and 40, is the expected angle.
    EXPECT_DOUBLE_EQ(Node("Spot")->GetLight()->ConeAngle.Get(), 45.0);
    EXPECT_DOUBLE_EQ(Node("Spot")->GetPostTargetRotation()[2], 90.0);
    EXPECT_DOUBLE_EQ(Node("Cam")->GetCamera()->FieldOfView.Get(), 45.0);

    EXPECT_STREQ(mScene->ActiveAnimStackName.Get().Buffer(), "Take 001");
    const KZelTakeInfo* take = mScene->GetTakeInfo("Take 001");
    ASSERT_NE(take, nullptr);
    // The start is compared as a whole number of time units, so it must be exactly 0; the stops
    // are compared in seconds.
    EXPECT_EQ(take->mLocalTimeSpan.GetStart().Get(), 0);
    EXPECT_DOUBLE_EQ(take->mLocalTimeSpan.GetStop().GetSecondDouble(), 5.0);
    EXPECT_DOUBLE_EQ(take->mReferenceTimeSpan.GetStop().GetSecondDouble(), 5.0);
}

TEST_F(Reader3dsSceneTest, PointsTurnFromZUpToYUp)
{
    // Without rescaling the values show the turn of the axes alone.
    SetOption("Rescaling", false);
    ASSERT_TRUE(Read(File3ds(Mesh("Tri", Triangle()))).mOk);
    KZelMesh* mesh = Node("Tri")->GetMesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetControlPointsCount(), 3);
    // The file's point (1, 2, 3) becomes (1, 3, -2): y takes the old z, and z takes the old y with
    // its sign turned.
    const KZelVector4 p = mesh->GetControlPointAt(0);
    EXPECT_DOUBLE_EQ(p[0], 1.0);
    EXPECT_DOUBLE_EQ(p[1], 3.0);
    EXPECT_DOUBLE_EQ(p[2], -2.0);

    // The same with Rescaling: inches to centimetres.
    SetOption("Rescaling", true);
    // A scene of its own keeps the two nodes named "Tri" apart, so the lookup below cannot return
    // the unscaled mesh.
    KZelScene* other = KZelScene::Create(mManager, "other");
    ASSERT_TRUE(Read(File3ds(Mesh("Tri", Triangle())), other).mOk);
    KZelMesh* scaled = other->FindNodeByName("Tri")->GetMesh();
    // y holds the file's z, so 3 inches become 7.62.
    EXPECT_NEAR(scaled->GetControlPointAt(0)[1], 3.0 * 2.54, 1e-12);
}

TEST_F(Reader3dsSceneTest, TheReferenceNodeCarriesTheScaleAndThePointsStayAsStored)
{
    SetOption("ReferenceNode", true);
    // The third argument is the master scale. Together with the inches it gives 2 * 2.54 = 5.08 on
    // each axis of the reference node.
    ASSERT_TRUE(Read(File3ds(Mesh("Tri", Triangle()), "", 2.0f)).mOk);
    KZelNode* root = Node("Zel_Root");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetParent(), mScene->GetRootNode());
    const zelVectorTemplate3<double> scaling = root->LclScaling.Get();
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(scaling[c], 2.0 * 2.54, 1e-12);
    KZelNode* tri = Node("Tri");
    EXPECT_EQ(tri->GetParent(), root);
    // The stored 3 stays as it is. The node above already scales it, so a scaled point would have
    // the factor applied twice.
    EXPECT_DOUBLE_EQ(tri->GetMesh()->GetControlPointAt(0)[1], 3.0);
}

TEST_F(Reader3dsSceneTest, KeyframerNodesMakeTheHierarchyAndDummiesAreNamedByTheirInstance)
{
    // Ids are 0, 1 and 2, and a parent of -1 means none. The last two nodes show the same object
    // "Tri"; the instance name "Copy" makes the second one "Tri.Copy".
    const std::string nodes =
        KfNode(OBJECT_NODE_TAG, 0, "$$$DUMMY", -1, Chunk(INSTANCE_NAME, Str("Group"))) +
        KfNode(OBJECT_NODE_TAG, 1, "Tri", 0, Pivot(1, 0, 0)) + KfNode(OBJECT_NODE_TAG, 2, "Tri", 1, Chunk(INSTANCE_NAME, Str("Copy")));
    ASSERT_TRUE(Read(File3ds(Mesh("Tri", Triangle()), nodes)).mOk);
    KZelNode* group = Node("$$$DUMMY.Group");
    ASSERT_NE(group, nullptr);
    // A dummy only groups other nodes, so it has a place in the tree but no attribute.
    EXPECT_EQ(group->GetNodeAttribute(), nullptr);
    EXPECT_EQ(group->GetParent(), mScene->GetRootNode());
    KZelNode* tri = Node("Tri");
    KZelNode* copy = Node("Tri.Copy");
    ASSERT_NE(tri, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(tri->GetParent(), group);
    EXPECT_EQ(copy->GetParent(), tri);
    // Both nodes show the one mesh; the first pivot moved its points (times 2.54).
    EXPECT_EQ(tri->GetMesh(), copy->GetMesh());
    // The first 1.0 is the x of the triangle's first point, the second the x of the pivot on node
    // "Tri". The other node carries no pivot chunk.
    EXPECT_NEAR(tri->GetMesh()->GetControlPointAt(0)[0], (1.0 - 1.0) * 2.54, 1e-12);
}

TEST_F(Reader3dsSceneTest, ParentCyclesAndUnknownParentsEndUnderTheRoot)
{
    // Nodes 0 and 1 name each other, 2 names itself, 3 a node that is not there.
    const std::string nodes = KfNode(OBJECT_NODE_TAG, 0, "A", 1) + KfNode(OBJECT_NODE_TAG, 1, "B", 0) +
                              KfNode(OBJECT_NODE_TAG, 2, "C", 2) + KfNode(OBJECT_NODE_TAG, 3, "D", 77) +
                              KfNode(LIGHT_NODE_TAG, 4, "L", 4) + KfNode(SPOTLIGHT_NODE_TAG, 5, "S", 5) +
                              KfNode(L_TARGET_NODE_TAG, 6, "S", 5) + KfNode(CAMERA_NODE_TAG, 7, "K", 8) +
                              KfNode(TARGET_NODE_TAG, 8, "K", 7);
    // The file holds no objects at all, so the nodes come from the keyframer section alone, and
    // none of the names finds a mesh, light or camera.
    const ReadOutcome outcome = Read(File3ds("", nodes));
    ASSERT_TRUE(outcome.mOk) << outcome.mErrorText;
    // Target nodes carry their owner's name in the file, so the second "S" and "K" appear as
    // "S.Target" and "K.Target".
    for (const char* name : {"A", "B", "C", "D", "L", "S", "S.Target", "K", "K.Target"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(Node(name), nullptr);
        EXPECT_TRUE(ChainEndsAtRoot(*mScene, Node(name)));
    }
    // Of the two links in the cycle the one from A to B is kept. The one back from B to A is given
    // up, and B goes under the root.
    EXPECT_EQ(Node("A")->GetParent(), Node("B"));
    EXPECT_EQ(Node("B")->GetParent(), mScene->GetRootNode());
}

TEST_F(Reader3dsSceneTest, ParentsAreFoundInThisFileOnly)
{
    // A node of the parent's name made before in the same scene takes no child of this file.
    KZelNode* earlier = KZelNode::Create(mScene, "Parent");
    mScene->GetRootNode()->AddChild(earlier);
    // The child comes first and names an id that appears only after it, so its parent cannot be
    // settled while the child is being made. A search by name over the scene could find the
    // earlier node instead.
    const std::string nodes = KfNode(OBJECT_NODE_TAG, 0, "Child", 1) + KfNode(OBJECT_NODE_TAG, 1, "Parent", -1);
    ASSERT_TRUE(Read(File3ds("", nodes)).mOk);
    KZelNode* child = nullptr;
    for (int i = 0; i < mScene->GetNodeCount(); ++i)
        if (std::string(mScene->GetNode(i)->GetName()) == "Child")
            child = mScene->GetNode(i);
    ASSERT_NE(child, nullptr);
    ASSERT_NE(child->GetParent(), nullptr);
    // Two nodes are called "Parent" by now, so the name check below is not enough: the pointer
    // tells that this is the file's own one.
    EXPECT_NE(child->GetParent(), earlier);
    EXPECT_STREQ(child->GetParent()->GetName(), "Parent");
}

TEST_F(Reader3dsSceneTest, OptionsLeaveKindsOfObjectsOut)
{
    const std::string objects = Mesh("Tri", Triangle()) + Omni("Bulb", {0, 0, 0}) + Camera("Cam", 50, 1, 100);
    SetOption("Mesh", false);
    SetOption("Light", false);
    SetOption("Camera", false);
    // With Animation off as well, the file leaves no animation stack in the scene.
    SetOption("Animation", false);
    ASSERT_TRUE(Read(File3ds(objects)).mOk);
    ASSERT_NE(Node("Tri"), nullptr);
    EXPECT_EQ(Node("Tri")->GetNodeAttribute(), nullptr) << "object nodes are made empty without Mesh";
    // Lights and cameras that are switched off leave no node behind, unlike the mesh, whose node
    // stays and is merely empty.
    EXPECT_EQ(Node("Bulb"), nullptr);
    EXPECT_EQ(Node("Cam"), nullptr);
    EXPECT_EQ(mScene->GetSrcObjectCount(KZelAnimStack::ClassId), 0) << "no take without Animation";
}

TEST_F(Reader3dsSceneTest, TheAmbientLightIsTheFilesOrBlack)
{
    // Three different channels, and the middle one is checked. The chunk goes in as one of the
    // objects, so it lands in MDATA.
    const std::string ambient = Chunk(AMBIENT_LIGHT, Chunk(COLOR_F, Point(0.25f, 0.5f, 0.75f)));
    ASSERT_TRUE(Read(File3ds(ambient)).mOk);
    KZelColor color = mScene->GetGlobalSettings().GetAmbientColor();
    EXPECT_FLOAT_EQ(static_cast<float>(color[1]), 0.5f);
    SetOption("AmbientLight", false);
    ASSERT_TRUE(Read(File3ds(ambient)).mOk);
    color = mScene->GetGlobalSettings().GetAmbientColor();
    // The scene still held 0.5 from the first read. Switching the option off must therefore write
    // black, not just leave the colour alone.
    EXPECT_DOUBLE_EQ(color[1], 0.0);
}

TEST_F(Reader3dsSceneTest, TheImporterReadsThreeDsFilesThroughTheRegistry)
{
    zeltest::WriteBytes(Path("scene.3ds"), File3ds(Mesh("Tri", Triangle())));
    KZelImporter* importer = KZelImporter::Create(mManager, "");
    ASSERT_NE(importer, nullptr);
    // Import runs only if Initialize succeeded, and either failure leaves its text for the message
    // below. No reader is created by hand as in the other tests.
    const bool imported = importer->Initialize(Path("scene.3ds").c_str(), -1, mSettings) && importer->Import(mScene);
    EXPECT_TRUE(imported) << importer->GetLastErrorString();
    // Destroyed only after its error text has been used. The nodes belong to the scene and outlive
    // it, as the checks below need.
    importer->Destroy();
    ASSERT_NE(Node("Tri"), nullptr);
    EXPECT_NE(Node("Tri")->GetMesh(), nullptr);
}
