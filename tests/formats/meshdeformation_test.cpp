// Blend shapes and skins baked into the points the mesh writers store.

#include "objdxftestsupport.h"

#include "formats/mesh/kzelmeshdeformation.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelskin.h"

namespace zeltest {

namespace {

typedef KZelMeshDeformation D;
typedef zelVectorTemplate3<double> Double3;

// Holds one triangle and the deformers a test hangs on it. Channel and Cluster make the blend
// shape and the skin on first use and add to them afterwards; Shaped and Skinned run the
// deformation over a copy of the points, so a test can call them repeatedly and compare the
// results.
class MeshDeformationTest : public ObjDxfTest
{
protected:
    void SetUp() override
    {
        // The node below needs the scene the base class makes, so a failed base setup ends here.
        ASSERT_NO_FATAL_FAILURE(ObjDxfTest::SetUp());
        mNode = MeshNode("mesh", {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(0, 1, 0)}, {{0, 1, 2}});
        mMesh = mNode->GetMesh();
    }
    /// A fresh scene with the triangle, for the next case of a table.
    void Reset()
    {
        ASSERT_NO_FATAL_FAILURE(NewScene());
        // These point into the scene just replaced. Left set, Channel and Cluster would add to the
        // old deformers and the new mesh would have none.
        mBlendShape = nullptr;
        mSkin = nullptr;
        mNode = MeshNode("mesh", {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(0, 1, 0)}, {{0, 1, 2}});
        mMesh = mNode->GetMesh();
    }

    /// A shape whose points are the mesh's moved by the offset.
    KZelShape* Target(double dx, double dy, double dz)
    {
        KZelShape* shape = KZelShape::Create(mScene, "");
        shape->InitControlPoints(mMesh->GetControlPointsCount());
        for (int i = 0; i < mMesh->GetControlPointsCount(); ++i) {
            // A target holds whole positions, not offsets: Target(2, 0, 0) puts point 1 at (3, 0,
            // 0). The shape takes part only once Channel adds it.
            const KZelVector4 p = mMesh->GetControlPointAt(i);
            shape->SetControlPointAt(KZelVector4(p[0] + dx, p[1] + dy, p[2] + dz), i);
        }
        return shape;
    }
    // Adds a channel with the given targets, each paired with its full weight, and sets its
    // percent on a scale where 100 is all. Every call within one scene goes to the same blend
    // shape, so channels of several calls act together.
    KZelBlendShapeChannel* Channel(const std::vector<std::pair<KZelShape*, double>>& targets, double percent)
    {
        if (!mBlendShape) {
            mBlendShape = KZelBlendShape::Create(mScene, "");
            mMesh->AddDeformer(mBlendShape);
        }
        KZelBlendShapeChannel* channel = KZelBlendShapeChannel::Create(mScene, "");
        mBlendShape->AddBlendShapeChannel(channel);
        for (const auto& target : targets)
            channel->AddTargetShape(target.first, target.second);
        channel->DeformPercent.Set(percent);
        return channel;
    }
    // The mesh's points after its blend shapes alone; the skin is left out.
    std::vector<KZelVector4> Shaped()
    {
        std::vector<KZelVector4> points = Points(mMesh);
        D::ComputeShapeDeformation(mMesh, points.data());
        return points;
    }

    /// A link node placed by its translation.
    KZelNode* Link(const char* name, double x, double y, double z)
    {
        KZelNode* node = KZelNode::Create(mScene, name);
        node->LclTranslation.Set(Double3(x, y, z));
        mScene->GetRootNode()->AddChild(node);
        return node;
    }
    // Adds a cluster to the mesh's one skin, with pairs of control point index and weight. The
    // link may be null and the indices may lie outside the mesh, as one test needs.
    KZelCluster* Cluster(KZelNode* link, KZelCluster::ELinkMode mode,
                         const std::vector<std::pair<int, double>>& weights)
    {
        if (!mSkin) {
            mSkin = KZelSkin::Create(mScene, "");
            mMesh->AddDeformer(mSkin);
        }
        // The bind matrix is left at its default, so the link's whole global transform counts as
        // its move since binding. A test that wants another bind sets it on the cluster returned.
        KZelCluster* cluster = KZelCluster::Create(mScene, "");
        cluster->SetLink(link);
        cluster->SetLinkMode(mode);
        for (const auto& weight : weights)
            cluster->AddControlPointIndex(weight.first, weight.second);
        mSkin->AddCluster(cluster);
        return cluster;
    }
    // The mesh's points after its skin alone. The argument chooses how a link's transform is
    // found: from its local properties, which leave pivots out, or evaluated.
    std::vector<KZelVector4> Skinned(D::ELinkTransform transform = D::eLocalProperties)
    {
        std::vector<KZelVector4> points = Points(mMesh);
        D::ComputeLinkDeformation(KZelXMatrix(), mMesh, points.data(), transform);
        return points;
    }

    KZelNode* mNode = nullptr;
    KZelMesh* mMesh = nullptr;
    // Null until the first call of Channel in a scene.
    KZelBlendShape* mBlendShape = nullptr;
    // Null until the first call of Cluster in a scene.
    KZelSkin* mSkin = nullptr;
};

// The percent is held against the full weights to pick one target, which is then applied by
// percent / 100 and not by its share of its own full weight. With full weights 50 and 100, a
// percent of 25 gives 0.25 of the first target, exactly 50 gives the whole of it, and 75 gives
// 0.75 of the second, a move of 1.5.
TEST_F(MeshDeformationTest, ChannelWeightsSelectATarget)
{
    struct Case
    {
        const char* mName;
        // One target for each entry, in rising order.
        std::vector<double> mFullWeights;
        double mPercent;
        double mMoved; ///< how far point 0 moves along x
    };
    // Target i moves the points by 2^i along x.
    const Case cases[] = {
        {"one target at 50 moves half way", {100}, 50, 0.5},
        {"one target at its full weight applies it fully", {100}, 100, 1.0},
        {"a weight of 0 leaves the points", {100}, 0, 0.0},
        {"a weight above the last full weight applies nothing", {100}, 120, 0.0},
        {"between two full weights the upper target applies with the weight", {50, 100}, 75, 0.75 * 2},
        {"below the first full weight the first target applies", {50, 100}, 25, 0.25},
        {"at the first full weight the first target applies fully", {50, 100}, 50, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        ASSERT_NO_FATAL_FAILURE(Reset());
        std::vector<std::pair<KZelShape*, double>> targets;
        for (size_t i = 0; i < c.mFullWeights.size(); ++i)
            targets.push_back({Target(double(1 << i), 0, 0), c.mFullWeights[i]});
        Channel(targets, c.mPercent);
        const std::vector<KZelVector4> points = Shaped();
        // Point 0 starts at the origin, so it shows the bare move; point 2 shows that its own y of
        // 1 survives.
        EXPECT_TRUE(Near(points[0], KZelVector4(c.mMoved, 0, 0)));
        EXPECT_TRUE(Near(points[2], KZelVector4(c.mMoved, 1, 0)));
    }
}

TEST_F(MeshDeformationTest, ChannelsAddUp)
{
    // Point 1 starts at (1, 0, 0). This channel adds half of 2 along x and the next a quarter of 4
    // along z, which gives (2, 0, 1).
    Channel({{Target(2, 0, 0), 100}}, 50);
    Channel({{Target(0, 0, 4), 100}}, 25);
    EXPECT_TRUE(Near(Shaped()[1], KZelVector4(2, 0, 1)));
}

TEST_F(MeshDeformationTest, LinkModes)
{
    struct Case
    {
        const char* mName;
        KZelCluster::ELinkMode mMode;
        // Point 0 starts at the origin, so its expected position is also its move.
        KZelVector4 mPoint0;
    };
    // One cluster weighting point 0 by 0.5, its link moved by (10, 0, 0) since binding.
    const Case cases[] = {
        {"normalize undoes the weight", KZelCluster::eNormalize, KZelVector4(10, 0, 0)},
        {"total-one moves half way", KZelCluster::eTotalOne, KZelVector4(5, 0, 0)},
        {"additive blends with the identity", KZelCluster::eAdditive, KZelVector4(5, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        ASSERT_NO_FATAL_FAILURE(Reset());
        // With a weight of 0.5 the weighted move is 5. Normalizing over that weight brings back
        // the full 10, while the other two modes leave the missing half with the point's own
        // place.
        Cluster(Link("bone", 10, 0, 0), c.mMode, {{0, 0.5}});
        const std::vector<KZelVector4> points = Skinned();
        EXPECT_TRUE(Near(points[0], c.mPoint0));
        EXPECT_TRUE(Near(points[1], KZelVector4(1, 0, 0))) << "an unweighted point stays";
    }
}

TEST_F(MeshDeformationTest, AdditiveClustersCompose)
{
    // Point 1 goes from x = 1 to 11 by the whole move of the first link, then up by half of the
    // second link's 4. The weights sum to 1.5 and are not scaled back to 1.
    Cluster(Link("a", 10, 0, 0), KZelCluster::eAdditive, {{1, 1.0}});
    Cluster(Link("b", 0, 4, 0), KZelCluster::eAdditive, {{1, 0.5}});
    EXPECT_TRUE(Near(Skinned()[1], KZelVector4(11, 2, 0)));
}

TEST_F(MeshDeformationTest, BindMatricesAndLinkTransforms)
{
    // Bound with the link at (0, 0, 5): only the move since then counts.
    KZelNode* parent = Link("parent", 0, 0, 3);
    KZelNode* bone = KZelNode::Create(mScene, "bone");
    bone->LclTranslation.Set(Double3(0, 0, 2));
    parent->AddChild(bone);
    KZelCluster* cluster = Cluster(bone, KZelCluster::eNormalize, {{2, 1.0}});
    // The bone's global z is 3 + 2 = 5 and the bind matrix stands at 4, so point 2 moves by the
    // difference of 1, from (0, 1, 0) to (0, 1, 1).
    KZelXMatrix bind;
    bind.SetT(KZelVector4(0, 0, 4));
    cluster->SetTransformLinkMatrix(bind);
    EXPECT_TRUE(Near(Skinned(D::eLocalProperties)[2], KZelVector4(0, 1, 1)));
    EXPECT_TRUE(Near(D::GetGlobalPosition(bone).GetT(), KZelVector4(0, 0, 5)));
    // The local-property form ignores pivots; the evaluated one does not.
    bone->SetRotationPivot(KZelNode::eSourcePivot, KZelVector4(1, 0, 0));
    // A quarter turn about the pivot (1, 0, 0) carries the origin to (1, -1, 0). The evaluated
    // transform takes that shift in, while the local form keeps the plain translation (0, 0, 2).
    bone->LclRotation.Set(Double3(0, 0, 90));
    EXPECT_TRUE(Near(D::GetLocalPosition(bone).GetT(), KZelVector4(0, 0, 2)));
    EXPECT_FALSE(Near(Skinned(D::eEvaluated)[2], Skinned(D::eLocalProperties)[2]));
}

TEST_F(MeshDeformationTest, ClustersWithoutLinksAndBadIndicesChangeNothing)
{
    Cluster(nullptr, KZelCluster::eNormalize, {{0, 1.0}});
    // The mesh has points 0 to 2, so -1 and 99 lie outside on either side, and the entry for point
    // 1 is valid but weighs nothing. The link is moved on all three axes, so an entry wrongly
    // applied would show.
    Cluster(Link("bone", 1, 1, 1), KZelCluster::eNormalize, {{-1, 1.0}, {99, 1.0}, {1, 0.0}});
    EXPECT_EQ(Skinned(), Points(mMesh));
}

TEST_F(MeshDeformationTest, MatrixMembers)
{
    // Starts as the identity, so scaling by 3 gives a diagonal of 3 and adding -1 to it leaves 2.
    KZelXMatrix m;
    D::MatrixScale(m, 3.0);
    EXPECT_EQ(m.Get(1, 1), 3.0);
    EXPECT_EQ(m.Get(1, 0), 0.0);
    D::MatrixAddToDiagonal(m, -1.0);
    EXPECT_EQ(m.Get(3, 3), 2.0);
    // The translation sits in row 3. Adding entry by entry gives 0 + 2 at (3, 1) and 2 + 1 at (0,
    // 0), where a matrix product would have left 2 at (0, 0).
    KZelXMatrix t;
    t.SetT(KZelVector4(1, 2, 3));
    D::MatrixAdd(m, t);
    EXPECT_EQ(m.Get(3, 1), 2.0);
    EXPECT_EQ(m.Get(0, 0), 3.0);
}

TEST_F(MeshDeformationTest, WrittenPointsAndNormalsAreDeformed)
{
    // The normals have to exist for the writer to have any to turn; the call makes room for the
    // three set below.
    mMesh->InitNormals(3);
    for (int i = 0; i < 3; ++i)
        mMesh->GetLayer(0)->GetNormals()->GetDirectArray().SetAt(i, KZelVector4(0, 0, 1));
    Channel({{Target(0, 0, 2), 100}}, 50);
    KZelNode* bone = Link("bone", 0, 0, 0);
    bone->LclRotation.Set(Double3(90, 0, 0));
    // All three points hang on the bone with full weight, so the turn applies whole to what the
    // blend shape has lifted.
    Cluster(bone, KZelCluster::eNormalize, {{0, 1.0}, {1, 1.0}, {2, 1.0}});

    mSettings->SetBoolProp("Export|AdvOptGrp|FileFormat|Obj|Triangulate", false);
    ASSERT_TRUE(WriteFile<KZelWriterObj>(Path("scene.obj"), mScene).mOk);
    const std::string obj = ReadBytes(Path("scene.obj"));
    // Lifted by 1, then turned a quarter about x: (0, 1, 0) goes to (0, -1, 1); normals turn.
    EXPECT_NE(obj.find("v 0.000000 -1.000000 1.000000\n"), std::string::npos) << obj;
    EXPECT_NE(obj.find("vn 0.000000 -1.000000 0.000000\n"), std::string::npos) << obj;
    EXPECT_TRUE(Near(Points(mMesh)[2], KZelVector4(0, 1, 0))) << "the scene keeps its own points";

    // The new scene has no skin, so the DXF file shows the blend shape's lift alone.
    ASSERT_NO_FATAL_FAILURE(Reset());
    Channel({{Target(0, 0, 2), 100}}, 50);
    mSettings->SetBoolProp("Export|AdvOptGrp|Dxf|Triangulate", false);
    ASSERT_TRUE(WriteFile<KZelWriterDxf>(Path("scene.dxf"), mScene).mOk);
    EXPECT_TRUE(Near(Points(mNode->GetMesh())[0], KZelVector4(0, 0, 0)));
    // Group code 30 holds the z of a point in DXF; half of the target's 2 gives the 1.
    EXPECT_NE(ReadBytes(Path("scene.dxf")).find(" 30\n1.000000\n"), std::string::npos);

    ASSERT_NO_FATAL_FAILURE(Reset());
    Channel({{Target(0, 0, 2), 100}}, 50);
    mSettings->SetBoolProp("Export|AdvOptGrp|FileFormat|Obj|Deformation", false);
    ASSERT_TRUE(WriteFile<KZelWriterObj>(Path("plain.obj"), mScene).mOk);
    EXPECT_TRUE(Near(Points(mNode->GetMesh())[0], KZelVector4(0, 0, 0))) << "without the option nothing is baked";
}

} // namespace

} // namespace zeltest
