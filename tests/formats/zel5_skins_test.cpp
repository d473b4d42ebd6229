// Version-5 skins: clusters as "Link" fields of their geometry's section, one skin a geometry,
// matrices stored relative to the link and read back as they were.

#include "zel5_fixture.h"

#include "geometry/kzelcluster.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelskin.h"
#include "math/kzelxmatrix.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zel5test;

// Checks how skins are stored in version-5 files, from both sides. One test writes "Link" fields
// by hand and reads them into mRead, to pin down cluster order, link modes and the pairing of
// indices with weights. The other builds clusters in mScene, writes them with Write5 and compares
// what Read5 brings back, matrices included. Both find the result through SkinOf, which accepts a
// geometry only if it has exactly one skin.
class Zel5SkinTest : public Zel5Test
{
protected:
    KZelNode* Found(const char* name) { return mRead->GetRootNode()->FindChild(name, true, false); }
    // Gives null when the node is missing, has no geometry, or has any number of skins other than
    // one. A non-null result therefore already proves that the clusters were gathered into a
    // single skin.
    KZelSkin* SkinOf(const char* name)
    {
        KZelNode* node = Found(name);
        KZelGeometry* geometry = node ? node->GetGeometry() : nullptr;
        if (!geometry || geometry->GetDeformerCount(KZelDeformer::eSkin) != 1)
            return nullptr;
        return static_cast<KZelSkin*>(geometry->GetDeformer(0, KZelDeformer::eSkin));
    }
    // The depth of 0.5, the 10 degrees about X and the Z scale of 1 are fixed. Even a call with
    // plain arguments thus gives a matrix that differs from the identity.
    static KZelXMatrix Matrix(double tx, double ty, double rz, double s)
    {
        KZelXMatrix m;
        m.SetTRS(KZelVector4(tx, ty, 0.5), KZelVector4(10, 0, rz), KZelVector4(s, s, 1));
        return m;
    }
    // Compares with a tolerance, since the matrices are stored relative to the link and multiplied
    // back on reading, which costs a few rounding errors.
    static void ExpectNear(const KZelXMatrix& a, const KZelXMatrix& b)
    {
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                EXPECT_NEAR(a.Get(r, c), b.Get(r, c), 1e-9) << r << "," << c;
            }
        }
    }
};

// Writes one triangle into the open block: nine doubles for three points, then their indices. The
// last index of a polygon is stored as -(index + 1), so -3 stands for point 2 and closes the
// triangle.
void Triangle(KZel& zel)
{
    zel.FieldWriteBegin("Vertices");
    for (double v : {0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0})
        zel.FieldWriteD(v);
    zel.FieldWriteEnd();
    zel.FieldWriteBegin("PolygonVertexIndex");
    for (int i : {0, 1, -3})
        zel.FieldWriteI(i);
    zel.FieldWriteEnd();
}

TEST_F(Zel5SkinTest, LinkFieldsMakeOneSkinOfClustersInFileOrder)
{
    const std::string path = Make5(Path("skins.zel"), 5800, [](KZel& zel) {
        // The bones are written as A, B, C while the links below name B, A, C. The expected order
        // can then come only from the links.
        for (const char* bone : {"A", "B", "C"}) {
            zel.FieldWriteBegin("Model");
            zel.FieldWriteS((std::string("Model::") + bone).c_str());
            zel.FieldWriteBlockBegin();
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
        }
        zel.FieldWriteBegin("Model");
        zel.FieldWriteS("Model::M");
        zel.FieldWriteBlockBegin();
        Triangle(zel);
        // No block: a cluster with its link name only.
        zel.FieldWriteBegin("Link");
        zel.FieldWriteC("B");
        zel.FieldWriteEnd();
        // The first string differs from the usual spelling in case alone. It must still be
        // recognised: an unknown string such as the second gives eNormalize, while this one is
        // expected to give eAdditive.
        const char* const modes[] = {"aDDitive", "Total1x"};
        const char* const links[] = {"A", "C"};
        for (int i = 0; i < 2; ++i) {
            zel.FieldWriteBegin("Link");
            zel.FieldWriteC(links[i]);
            zel.FieldWriteBlockBegin();
            zel.FieldWriteC("Mode", modes[i]);
            // Indices and weights pair up by position: point 2 gets 0.25 and point 0 gets 0.75.
            // The checks at the end expect this order kept, not sorted by index.
            zel.FieldWriteBegin("Indexes");
            zel.FieldWriteI(2);
            zel.FieldWriteI(0);
            zel.FieldWriteEnd();
            zel.FieldWriteBegin("Weights");
            zel.FieldWriteD(0.25);
            zel.FieldWriteD(0.75);
            zel.FieldWriteEnd();
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
        }
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }, false);
    ASSERT_TRUE(Read5(path));
    KZelSkin* skin = SkinOf("M");
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->GetClusterCount(), 3);
    const char* const expected[] = {"B", "A", "C"};
    // The block-less cluster keeps a new cluster's mode; an unknown mode string reads as 0.
    const KZelCluster::ELinkMode modes[] = {KZelCluster::eAdditive, KZelCluster::eAdditive, KZelCluster::eNormalize};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        KZelCluster* cluster = skin->GetCluster(i);
        ASSERT_NE(cluster, nullptr);
        // Fatal, because the link's name is read through this pointer on the next line.
        ASSERT_NE(cluster->GetLink(), nullptr);
        EXPECT_STREQ(cluster->GetLink()->GetName(), expected[i]);
        EXPECT_EQ(cluster->GetLinkMode(), modes[i]);
        EXPECT_EQ(cluster->GetControlPointIndicesCount(), i == 0 ? 0 : 2);
    }
    EXPECT_EQ(skin->GetCluster(1)->GetControlPointIndices()[0], 2);
    EXPECT_EQ(skin->GetCluster(1)->GetControlPointWeights()[1], 0.75);
}

TEST_F(Zel5SkinTest, WrittenClustersReadBackWithTheirMatrices)
{
    KZelNode* bone = AddNode("Bone");
    // This node serves twice: as the associate model of the first cluster and as the link of the
    // second.
    KZelNode* other = AddNode("Other");
    KZelNode* node = AddNode("M");
    KZelMesh* mesh = KZelMesh::Create(mManager, "");
    mesh->InitControlPoints(3);
    mesh->BeginPolygon();
    for (int i = 0; i < 3; ++i)
        mesh->AddPolygon(i);
    mesh->EndPolygon();
    node->SetNodeAttribute(mesh);
    KZelSkin* skin = KZelSkin::Create(mManager, "");
    mesh->AddDeformer(skin);
    KZelCluster* normalized = KZelCluster::Create(mManager, "");
    normalized->SetLink(bone);
    normalized->SetLinkMode(KZelCluster::eNormalize);
    normalized->AddControlPointIndex(1, 0.5);
    // The four matrices of this cluster all differ, so storing or reading one in the place of
    // another would be noticed.
    normalized->SetTransformMatrix(Matrix(1, 2, 30, 2));
    normalized->SetTransformLinkMatrix(Matrix(-3, 4, 45, 0.5));
    normalized->SetAssociateModel(other);
    normalized->SetTransformAssociateModelMatrix(Matrix(7, 8, 60, 3));
    // Only this cluster gets a parent matrix. The second one goes without, and its
    // IsTransformParentSet must still be false after reading.
    normalized->SetTransformParentMatrix(Matrix(0, 1, 90, 1));
    normalized->SetUserData("id", "data");
    skin->AddCluster(normalized);
    KZelCluster* additive = KZelCluster::Create(mManager, "");
    additive->SetLink(other);
    additive->SetLinkMode(KZelCluster::eAdditive);
    skin->AddCluster(additive);
    // Without a link a cluster cannot be written.
    skin->AddCluster(KZelCluster::Create(mManager, ""));

    const std::string bytes = Write5(mScene, kAscii);
    // The cluster without a link does not make the write fail; it is left out, and two "Link"
    // fields remain for the three clusters added.
    ASSERT_TRUE(mWritten);
    {
        ReadBack file(bytes);
        // The number after "#" counts from 0, so this is the third model: "Bone" and "Other" were
        // added before "M".
        ASSERT_TRUE(file.Enter({"Model#2"}));
        ASSERT_EQ(file.Zel().FieldGetInstanceCount("Link"), 2);
        ASSERT_TRUE(file.Enter({"Link"}));
        // eNormalize is written by leaving "Mode" out. The reader must then set that mode itself
        // for a link with a block, as a new cluster starts out as eAdditive.
        EXPECT_EQ(file.Zel().FieldGetInstanceCount("Mode"), 0);
    }
    ASSERT_TRUE(Read5(Path("five.zel")));
    KZelSkin* read = SkinOf("M");
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetClusterCount(), 2);
    KZelCluster* first = read->GetCluster(0);
    EXPECT_EQ(first->GetLinkMode(), KZelCluster::eNormalize);
    EXPECT_EQ(first->GetLink(), Found("Bone"));
    EXPECT_EQ(first->GetAssociateModel(), Found("Other"));
    EXPECT_EQ(std::string(first->GetUserDataID().Buffer()), "id");
    EXPECT_EQ(std::string(first->GetUserData().Buffer()), "data");
    ASSERT_EQ(first->GetControlPointIndicesCount(), 1);
    EXPECT_EQ(first->GetControlPointWeights()[0], 0.5);
    // Each getter is handed a matrix to fill. Two are needed because both results are in use
    // within one ExpectNear call.
    KZelXMatrix a, b;
    ExpectNear(first->GetTransformMatrix(a), normalized->GetTransformMatrix(b));
    ExpectNear(first->GetTransformLinkMatrix(a), normalized->GetTransformLinkMatrix(b));
    ExpectNear(first->GetTransformAssociateModelMatrix(a), normalized->GetTransformAssociateModelMatrix(b));
    EXPECT_TRUE(first->IsTransformParentSet());
    ExpectNear(first->GetTransformParentMatrix(a), normalized->GetTransformParentMatrix(b));
    EXPECT_EQ(read->GetCluster(1)->GetLinkMode(), KZelCluster::eAdditive);
    EXPECT_FALSE(read->GetCluster(1)->IsTransformParentSet());
}

} // namespace
