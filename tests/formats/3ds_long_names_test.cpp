// Object names longer than the ten characters a 3DS record field holds: other tools write them,
// and objects whose names share their first characters keep their own nodes through a read and
// a write.

#include "3ds_writer_support.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using namespace ftk3dstest;

namespace {

using Names3dsTest = Writer3dsTest;

/// A mesh of a fan of the given number of triangles, so that each mesh tells itself apart.
MeshChunks Fan(uint16_t triangles)
{
    MeshChunks mesh;
    mesh.points.push_back({0, 0, 0});
    for (uint16_t i = 0; i <= triangles; ++i)
        mesh.points.push_back({1, static_cast<float>(i), 0});
    for (uint16_t i = 0; i < triangles; ++i)
        mesh.faces.push_back({0, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 2)});
    return mesh;
}

/// Three objects whose names share their first ten characters, with one, two and three faces,
/// and a node each; the last node is a child of the second.
std::string GridFile()
{
    const std::string objects =
        Mesh("Grid_Grid_0", Fan(1)) + Mesh("Grid_Grid_1", Fan(2)) + Mesh("Grid_Grid_12", Fan(3));
    const std::string nodes = KfNode(OBJECT_NODE_TAG, 0, "Grid_Grid_0", -1) +
                              KfNode(OBJECT_NODE_TAG, 1, "Grid_Grid_1", -1) +
                              KfNode(OBJECT_NODE_TAG, 2, "Grid_Grid_12", 1);
    return File3ds(objects, nodes);
}

/// The faces of the mesh on each node of the scene that has one, by node name.
std::map<std::string, int> FacesByNode(KZelScene& scene)
{
    std::map<std::string, int> faces;
    for (int i = 0; i < scene.GetNodeCount(); ++i)
        if (KZelMesh* mesh = scene.GetNode(i)->GetMesh())
            faces[scene.GetNode(i)->GetName()] = mesh->GetPolygonCount();
    return faces;
}

/// Whether every mesh of the scene hangs on exactly one node.
bool EveryMeshOnItsOwnNode(KZelScene& scene)
{
    std::set<KZelMesh*> shown;
    int nodes = 0;
    for (int i = 0; i < scene.GetNodeCount(); ++i)
        if (KZelMesh* mesh = scene.GetNode(i)->GetMesh()) {
            shown.insert(mesh);
            ++nodes;
        }
    return nodes == scene.GetSrcObjectCount(KZelMesh::ClassId) && shown.size() == static_cast<size_t>(nodes);
}

} // namespace

TEST_F(Names3dsTest, NodesFindTheirObjectsByTheWholeName)
{
    const ReadOutcome outcome = Read(GridFile());
    ASSERT_TRUE(outcome.mOk) << outcome.mErrorText;
    EXPECT_EQ(FacesByNode(*mScene),
              (std::map<std::string, int>{{"Grid_Grid_0", 1}, {"Grid_Grid_1", 2}, {"Grid_Grid_12", 3}}));
    EXPECT_TRUE(EveryMeshOnItsOwnNode(*mScene));
    ASSERT_NE(Node("Grid_Grid_12"), nullptr);
    EXPECT_EQ(Node("Grid_Grid_12")->GetParent(), Node("Grid_Grid_1"));
}

TEST_F(Names3dsTest, AFileWithoutKeyframerNamesItsNodesWhole)
{
    const std::string objects = Mesh("Grid_Grid_0", Fan(1)) + Mesh("Grid_Grid_1", Fan(2));
    ASSERT_TRUE(Read(File3ds(objects)).mOk);
    EXPECT_EQ(FacesByNode(*mScene), (std::map<std::string, int>{{"Grid_Grid_0", 1}, {"Grid_Grid_1", 2}}));
}

TEST_F(Names3dsTest, LightsCamerasAndTheirTargetsKeepTheirOwnNodes)
{
    // Light and camera records hold eleven characters: these names share them.
    const std::string objects = Omni("Omni_Light_1", {0, 0, 0}) + Omni("Omni_Light_2", {0, 0, 0}) +
                                Spot("Spot_Light_1", {0, 0, 0}, "one.tga") +
                                Spot("Spot_Light_2", {0, 0, 0}, "two.tga") + Camera("Camera_Cam_1", 30, 1, 100) + Camera("Camera_Cam_2", 60, 1, 100) +
                                Mesh("Dummy_Parent_A", Fan(1)) + Mesh("Dummy_Parent_B", Fan(2));
    const std::string nodes =
        KfNode(OBJECT_NODE_TAG, 0, "Dummy_Parent_A", -1) + KfNode(OBJECT_NODE_TAG, 1, "Dummy_Parent_B", -1) +
        KfNode(LIGHT_NODE_TAG, 2, "Omni_Light_1", -1) + KfNode(LIGHT_NODE_TAG, 3, "Omni_Light_2", 1) +
        KfNode(SPOTLIGHT_NODE_TAG, 4, "Spot_Light_1", -1) + KfNode(L_TARGET_NODE_TAG, 5, "Spot_Light_1", -1) +
        KfNode(SPOTLIGHT_NODE_TAG, 6, "Spot_Light_2", 1) + KfNode(L_TARGET_NODE_TAG, 7, "Spot_Light_2", 1) +
        KfNode(CAMERA_NODE_TAG, 8, "Camera_Cam_1", -1) + KfNode(TARGET_NODE_TAG, 9, "Camera_Cam_1", -1) +
        KfNode(CAMERA_NODE_TAG, 10, "Camera_Cam_2", 1) + KfNode(TARGET_NODE_TAG, 11, "Camera_Cam_2", 1);
    const ReadOutcome outcome = Read(File3ds(objects, nodes));
    ASSERT_TRUE(outcome.mOk) << outcome.mErrorText;

    KZelNode* parent = Node("Dummy_Parent_B");
    ASSERT_NE(parent, nullptr);
    for (const char* name : {"Omni_Light_1", "Omni_Light_2", "Spot_Light_1", "Spot_Light_1.Target", "Spot_Light_2",
                             "Spot_Light_2.Target", "Camera_Cam_1", "Camera_Cam_1.Target", "Camera_Cam_2",
                             "Camera_Cam_2.Target"}) {
        SCOPED_TRACE(name);
        KZelNode* node = Node(name);
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->GetNodeAttribute(), nullptr);
        // The second of each pair sits under the second mesh's node, its target too.
        const bool second = std::string(name).find("_2") != std::string::npos;
        EXPECT_EQ(node->GetParent(), second ? parent : mScene->GetRootNode());
    }
    EXPECT_NE(Node("Omni_Light_1")->GetLight(), Node("Omni_Light_2")->GetLight());
    EXPECT_STREQ(Node("Spot_Light_1")->GetLight()->FileName.Get().Buffer(), "one.tga");
    EXPECT_STREQ(Node("Spot_Light_2")->GetLight()->FileName.Get().Buffer(), "two.tga");
    EXPECT_NEAR(Node("Camera_Cam_1")->GetCamera()->FocalLength.Get(), 30.0, 1e-3);
    EXPECT_NEAR(Node("Camera_Cam_2")->GetCamera()->FocalLength.Get(), 60.0, 1e-3);
    EXPECT_NE(Node("Camera_Cam_1.Target")->GetNodeAttribute(), Node("Camera_Cam_2.Target")->GetNodeAttribute());
    EXPECT_EQ(Node("Spot_Light_2")->GetTarget(), Node("Spot_Light_2.Target"));
}

TEST_F(Names3dsTest, AReadSceneWrittenAgainKeepsEachMeshOnceAndOnItsNode)
{
    ASSERT_TRUE(Read(GridFile()).mOk);
    const WriteOutcome written = Write();
    ASSERT_TRUE(written.mOk) << written.mErrorText;

    WrittenFile file(Path("out.3ds"));
    ASSERT_TRUE(file.mOk);
    const uint32_t meshes = FtkCountMeshes(file.mDatabase);
    EXPECT_EQ(meshes, 3u);
    int faces = 0;
    std::set<std::string> names;
    for (uint32_t i = 0; i < meshes; ++i) {
        mesh3ds* mesh = nullptr;
        FtkGetMeshAt(file.mDatabase, i, &mesh);
        ASSERT_NE(mesh, nullptr);
        faces += mesh->facecount;
        names.insert(mesh->name);
        FtkFreeMesh(&mesh);
    }
    EXPECT_EQ(faces, 1 + 2 + 3);
    EXPECT_EQ(names.size(), meshes);

    // The short names the file holds still tie each node to its own mesh.
    KZelScene* back = KZelScene::Create(mManager, "back");
    ASSERT_TRUE(ReadPath(Path("out.3ds"), back).mOk);
    EXPECT_TRUE(EveryMeshOnItsOwnNode(*back));
    std::multiset<int> counts;
    std::map<int, KZelNode*> byFaces;
    for (int i = 0; i < back->GetNodeCount(); ++i)
        if (KZelMesh* mesh = back->GetNode(i)->GetMesh()) {
            counts.insert(mesh->GetPolygonCount());
            byFaces[mesh->GetPolygonCount()] = back->GetNode(i);
        }
    EXPECT_EQ(counts, (std::multiset<int>{1, 2, 3}));
    ASSERT_TRUE(byFaces.count(2) && byFaces.count(3));
    EXPECT_EQ(byFaces[3]->GetParent(), byFaces[2]);
}

TEST_F(Names3dsTest, AThousandNamesThatShareTheirStartStayApartInTheFile)
{
    // Past a thousand, the counters the short names need have four digits.
    const int count = 1002;
    for (int i = 0; i < count; ++i)
        AddTriangle(("Object_Number_" + std::to_string(i)).c_str());
    const WriteOutcome written = Write();
    ASSERT_TRUE(written.mOk) << written.mErrorText;

    WrittenFile file(Path("out.3ds"));
    ASSERT_TRUE(file.mOk);
    EXPECT_EQ(FtkCountMeshes(file.mDatabase), static_cast<uint32_t>(count));
    EXPECT_EQ(FtkCountNodes(file.mDatabase, OBJECT_NODE_TAG), static_cast<uint32_t>(count));
    KZelScene* back = KZelScene::Create(mManager, "back");
    ASSERT_TRUE(ReadPath(Path("out.3ds"), back).mOk);
    EXPECT_EQ(back->GetSrcObjectCount(KZelMesh::ClassId), count);
    EXPECT_TRUE(EveryMeshOnItsOwnNode(*back));
}
