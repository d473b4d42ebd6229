// Version-5 skins and clusters of the version-6 layout: "Deformer" objects read into a skin and
// a cluster of the scene, tied together and to their link by the connections.

#include "zel5_fixture.h"

#include "geometry/kzelcluster.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelskin.h"
#include "scene/kzelnode.h"
#include "math/kzelxmatrix.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace zel5test;

// Writes "Deformer" objects and their connections into version-5 files, reads them, and checks the
// skins and clusters that result. The objects block supplies the values of each deformer, while
// the connections block puts the cluster into its skin, gives the cluster its link and attaches
// the skin to a model. The first test covers the values and matrices of a cluster, the second
// where a skin ends up depending on whether its model has geometry. Test matrices mix translation,
// rotation and sometimes scale, so a product taken in the wrong order or a swapped matrix shows up
// in the comparison.
KZelXMatrix Matrix(double tx, double rz, double s)
{
    KZelXMatrix m;
    m.SetTRS(KZelVector4(tx, 1, 2), KZelVector4(5, 0, rz), KZelVector4(s, s, s));
    return m;
}

// Writes the 16 numbers as one array field in the matrix's own memory order, which the cast to a
// pointer of doubles exposes.
void WriteMatrix(KZel& zel, const char* name, const KZelXMatrix& m)
{
    zel.FieldWriteDn(name, static_cast<const double*>(m), 16);
}

// The first object named after the kind goes into the second: "SubDeformer::Cluster" followed by
// "Deformer::Skin" puts the cluster into the skin. The full names must equal those given to
// WriteObject.
void Connect(KZel& zel, std::initializer_list<const char*> values)
{
    zel.FieldWriteBegin("Connect");
    for (const char* value : values)
        zel.FieldWriteS(value);
    zel.FieldWriteEnd();
}

// Compares with a small absolute tolerance instead of exactly, because reading multiplies matrices
// and so rounds. The index of a differing element is printed with the failure.
void ExpectNear(const KZelXMatrix& a, const KZelXMatrix& b)
{
    for (int k = 0; k < 16; ++k) {
        EXPECT_NEAR(static_cast<const double*>(a)[k], static_cast<const double*>(b)[k], 1e-9) << k;
    }
}

// Checks that each value of a skin and a cluster arrives, and that their ties come from the
// connections alone.
TEST_F(Zel5Test, DeformerObjectsMakeASkinAndItsClusters)
{
    // The four matrices differ in translation and rotation, so reading one field into another's
    // place fails. The scale of 2 in the link also makes a forgotten multiplication by it visible.
    const KZelXMatrix transform = Matrix(1, 30, 1);
    const KZelXMatrix link = Matrix(-2, 45, 2);
    const KZelXMatrix associate = Matrix(3, 10, 1);
    const KZelXMatrix parent = Matrix(4, 0, 1);
    const std::string path = Make5(Path("deformers.zel"), 5800, [&](KZel& zel) {
        WriteDefinitions(zel, {"Model", "Deformer"});
        WriteBlock(zel, "Objects", [&] {
            WriteObject(zel, "Model", "Model::Bone", "Limb", [&] { zel.FieldWriteS("Type", "Null"); });
            WriteObject(zel, "Deformer", "Deformer::Skin", "Skin", [&] {
                zel.FieldWriteI("Version", 100);
                zel.FieldWriteI("MultiLayer", 1);
                WriteBlock(zel, "Properties", [&] { zel.FieldWriteI("Version", 100); });
                zel.FieldWriteD("Link_DeformAcuracy", 25.0);
            });
            WriteObject(zel, "Deformer", "SubDeformer::Cluster", "Cluster", [&] {
                zel.FieldWriteI("Version", 100);
                zel.FieldWriteI("MultiLayer", 1);
                zel.FieldWriteS("Mode", "TOTAL1");
                zel.FieldWriteBegin("UserData");
                zel.FieldWriteS("id");
                zel.FieldWriteS("data");
                zel.FieldWriteEnd();
                zel.FieldWriteBegin("Indexes");
                // Indexes and weights are two parallel lists matched by position: control point 4
                // has weight 0.5, point 1 has 0.25 and point 7 has 1.0.
                for (int i : {4, 1, 7})
                    zel.FieldWriteI(i);
                zel.FieldWriteEnd();
                zel.FieldWriteBegin("Weights");
                for (double w : {0.5, 0.25, 1.0})
                    zel.FieldWriteD(w);
                zel.FieldWriteEnd();
                WriteMatrix(zel, "Transform", transform);
                WriteMatrix(zel, "TransformLink", link);
                // No name: the associate model would come with a connection.
                WriteBlock(zel, "AssociateModel", [&] { WriteMatrix(zel, "Transform", associate); });
                WriteMatrix(zel, "TransformParent", parent);
            });
            // Neither a skin nor a cluster: left unread.
            WriteObject(zel, "Deformer", "Deformer::Shape", "BlendShape");
        });
        WriteBlock(zel, "Connections", [&] {
            Connect(zel, {"OO", "SubDeformer::Cluster", "Deformer::Skin"});
            // A model connected to a cluster becomes its link. The name "Bone" checked below can
            // come from nowhere else.
            Connect(zel, {"OO", "Model::Bone", "SubDeformer::Cluster"});
        });
    });
    // The test keeps the reader itself, because its object map is examined after the read.
    std::unique_ptr<KZelReaderZel> reader = MakeReader();
    ASSERT_TRUE(Read5(path, reader.get()));
    ASSERT_EQ(mRead->GetSrcObjectCount(KZelSkin::ClassId), 1);
    KZelSkin* skin = static_cast<KZelSkin*>(mRead->GetSrcObject(KZelSkin::ClassId, 0));
    EXPECT_STREQ(skin->GetName(), "Skin");
    EXPECT_TRUE(skin->GetMultiLayer());
    EXPECT_EQ(skin->GetDeformAccuracy(), 25.0);
    ASSERT_EQ(skin->GetClusterCount(), 1);
    KZelCluster* cluster = skin->GetCluster(0);
    EXPECT_EQ(mRead->GetSrcObjectCount(KZelCluster::ClassId), 1);
    EXPECT_STREQ(cluster->GetName(), "Cluster");
    EXPECT_TRUE(cluster->GetMultiLayer());
    ASSERT_NE(cluster->GetLink(), nullptr);
    EXPECT_STREQ(cluster->GetLink()->GetName(), "Bone");
    EXPECT_EQ(cluster->GetLinkMode(), KZelCluster::eTotalOne);
    EXPECT_EQ(std::string(cluster->GetUserDataID().Buffer()), "id");
    EXPECT_EQ(std::string(cluster->GetUserData().Buffer()), "data");
    ASSERT_EQ(cluster->GetControlPointIndicesCount(), 3);
    // The lists keep the order of the file and are not sorted: the third index is 7, and the
    // second weight is 0.25, belonging to point 1.
    EXPECT_EQ(cluster->GetControlPointIndices()[2], 7);
    EXPECT_EQ(cluster->GetControlPointWeights()[1], 0.25);
    // Stored relative to the link: the link's matrix is multiplied back in.
    KZelXMatrix read;
    // The link stands on the left of the product, and the order matters because both matrices
    // rotate. The associate model's matrix is treated the same way, while the link and parent
    // matrices come back just as written.
    ExpectNear(cluster->GetTransformMatrix(read), link * transform);
    ExpectNear(cluster->GetTransformLinkMatrix(read), link);
    ExpectNear(cluster->GetTransformAssociateModelMatrix(read), link * associate);
    EXPECT_TRUE(cluster->IsTransformParentSet());
    ExpectNear(cluster->GetTransformParentMatrix(read), parent);
    // The map is searched by the full name used in the file. Having no entry means that a
    // connection naming this object would not find it there.
    EXPECT_EQ(reader->GetImpl()->mObjectMap.Find(KString("Deformer::Shape")), nullptr);
}

// Two skins are connected to models in the same way and end in different places: one on the mesh
// of "Body", the other on the node "Bone", which has no geometry.
TEST_F(Zel5Test, ASkinConnectedToAModelDeformsTheModelsGeometry)
{
    const std::string path = Make5(Path("skinned.zel"), 5800, [&](KZel& zel) {
        WriteDefinitions(zel, {"Model", "Deformer"});
        WriteBlock(zel, "Objects", [&] {
            // Meshes are the models without a "Type".
            WriteObject(zel, "Model", "Model::Body", "Mesh", [&] {
                // Nine numbers make three control points, with three coordinates each.
                zel.FieldWriteBegin("Vertices");
                for (double v : {0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0})
                    zel.FieldWriteD(v);
                zel.FieldWriteEnd();
                zel.FieldWriteBegin("PolygonVertexIndex");
                // The negative entry closes the polygon and stands for corner -(-3) - 1 = 2, so
                // the triangle uses points 0, 1 and 2.
                for (int i : {0, 1, -3})
                    zel.FieldWriteI(i);
                zel.FieldWriteEnd();
            });
            WriteObject(zel, "Model", "Model::Bone", "Limb", [&] { zel.FieldWriteS("Type", "Null"); });
            WriteObject(zel, "Deformer", "Deformer::Skin", "Skin", [&] { zel.FieldWriteI("Version", 100); });
            WriteObject(zel, "Deformer", "Deformer::Loose", "Skin", [&] { zel.FieldWriteI("Version", 100); });
            WriteObject(zel, "Deformer", "SubDeformer::Cluster", "Cluster", [&] { zel.FieldWriteI("Version", 100); });
        });
        WriteBlock(zel, "Connections", [&] {
            // The models are connected to the scene so that they hang below the root node, where
            // FindChild looks for them.
            Connect(zel, {"OO", "Model::Body", "Model::Scene"});
            Connect(zel, {"OO", "Model::Bone", "Model::Scene"});
            Connect(zel, {"OO", "SubDeformer::Cluster", "Deformer::Skin"});
            Connect(zel, {"OO", "Model::Bone", "SubDeformer::Cluster"});
            // Given twice: connected once.
            Connect(zel, {"OO", "Deformer::Skin", "Model::Body"});
            Connect(zel, {"OO", "Deformer::Skin", "Model::Body"});
            // A model without geometry keeps the deformer itself.
            Connect(zel, {"OO", "Deformer::Loose", "Model::Bone"});
        });
    });
    ASSERT_TRUE(Read5(path));
    KZelNode* body = mRead->GetRootNode()->FindChild("Body", true, false);
    KZelNode* bone = mRead->GetRootNode()->FindChild("Bone", true, false);
    ASSERT_NE(body, nullptr);
    ASSERT_NE(bone, nullptr);
    KZelMesh* mesh = KZelCheckedCast<KZelMesh>(body->GetGeometry());
    ASSERT_NE(mesh, nullptr);
    // A count of one shows both that the skin was passed on from the model to its mesh and that
    // the repeated connection added nothing.
    ASSERT_EQ(mesh->GetDeformerCount(KZelDeformer::eSkin), 1);
    KZelSkin* skin = static_cast<KZelSkin*>(mesh->GetDeformer(0, KZelDeformer::eSkin));
    EXPECT_STREQ(skin->GetName(), "Skin");
    EXPECT_EQ(skin->GetGeometry(), mesh);
    ASSERT_EQ(skin->GetClusterCount(), 1);
    // The bone serves as the cluster's link and also holds the loose skin, and neither tie
    // disturbs the other.
    EXPECT_EQ(skin->GetCluster(0)->GetLink(), bone);
    // The skin must not stay on the node as well once the mesh has it.
    EXPECT_EQ(body->GetSrcObjectCount(KZelSkin::ClassId), 0);
    // Without geometry there is no mesh to pass the skin to, so it is found among the node's own
    // source objects.
    ASSERT_EQ(bone->GetSrcObjectCount(KZelSkin::ClassId), 1);
    EXPECT_STREQ(bone->GetSrcObject(KZelSkin::ClassId, 0)->GetName(), "Loose");
}

} // namespace
