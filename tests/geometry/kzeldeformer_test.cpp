/*
 * Tests of how skins, clusters, blend shapes, their channels and target shapes store data and
 * connect to each other. Clusters hang below a skin, and target shapes below a channel that hangs
 * below a blend shape; skin and blend shape attach to a geometry. The tests build such chains,
 * then change, copy or reset one link and look at both ends. Two things recur: copying makes new
 * child objects while a cluster's link still points to the same node, and resetting cuts
 * connections without destroying what was connected. The blend shape tests share a channel with
 * three targets made in SetUp.
 */
#include "kzelgeometrytestsupport.h"

#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelskin.h"
#include "scene/kzelnode.h"

#include <cmath>
#include <limits>
#include <vector>

namespace zeltest {
namespace {

using DeformerTest = GeometryTest;

// Returns a copy, so a later change to the channel cannot alter or invalidate it. A channel
// without weights reports a null array, which becomes an empty vector here.
std::vector<double> WeightsOf(KZelBlendShapeChannel& channel)
{
    const double* weights = channel.GetTargetShapeFullWeights();
    return weights ? std::vector<double>(weights, weights + channel.GetTargetShapeFullWeightsCount())
                   : std::vector<double>();
}

TEST_F(DeformerTest, TypesAndTypeFlags)
{
    KZelSkin* skin = Make<KZelSkin>();
    KZelCluster* cluster = Make<KZelCluster>();
    KZelBlendShape* blendShape = Make<KZelBlendShape>();
    KZelBlendShapeChannel* channel = Make<KZelBlendShapeChannel>();
    KZelShape* shape = Make<KZelShape>();
    EXPECT_EQ(skin->GetDeformerType(), KZelDeformer::eSkin);
    EXPECT_EQ(blendShape->GetDeformerType(), KZelDeformer::eBlendShape);
    EXPECT_EQ(cluster->GetSubDeformerType(), KZelSubDeformer::eCluster);
    EXPECT_EQ(channel->GetSubDeformerType(), KZelSubDeformer::eBlendShapeChannel);
    EXPECT_EQ(shape->GetAttributeType(), KZelNodeAttribute::eAttributeShape);
    // The first type flag names the general kind of object, so a skin reports Deformer and not
    // Skin.
    EXPECT_STREQ(skin->GetTypeFlags()[0].Buffer(), "Deformer");
    EXPECT_STREQ(channel->GetTypeFlags()[0].Buffer(), "SubDeformer");
    EXPECT_STREQ(shape->GetTypeFlags()[0].Buffer(), "Shape");
    EXPECT_STREQ(skin->GetError().GetErrorString(KZelDeformer::eError), "Error");
    EXPECT_FALSE(skin->GetMultiLayer());
    EXPECT_EQ(skin->GetDeformAccuracy(), 50.0);
    EXPECT_EQ(skin->GetSkinningType(), KZelSkin::eRigid);

    // A skin without clusters: nothing to find, nothing to copy.
    EXPECT_EQ(skin->GetClusterCount(), 0);
    EXPECT_EQ(skin->GetCluster(0), nullptr);
    EXPECT_EQ(skin->GetGeometry(), nullptr);
    KZelSkin* copy = Make<KZelSkin>();
    // Copying a skin that has no clusters must work and leave the copy without any.
    copy->Copy(*skin);
    EXPECT_EQ(copy->GetClusterCount(), 0);
    EXPECT_EQ(skin->GetControlPointIndices(), nullptr);
}

// The skin keeps blend weights within [0, 1]; a cluster keeps its weights as given.
TEST_F(DeformerTest, ControlPointWeights)
{
    KZelSkin* skin = Make<KZelSkin>();
    KZelCluster* cluster = Make<KZelCluster>();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        int mIndex;
        double mWeight;
        bool mStored;
        double mSkinWeight;
    };
    // The five cases are a weight above the range, one below it, a negative index, an ordinary
    // weight and NaN. The skin clamps 1.7 to 1 and -0.2 to 0 and turns NaN into 0. The negative
    // index is dropped by both objects, whatever its weight.
    const Case cases[] = {{4, 1.7, true, 1.0}, {5, -0.2, true, 0.0}, {-1, 0.5, false, 0.0},
                          {6, 0.25, true, 0.25}, {7, nan, true, 0.0}};
    for (const Case& c : cases) {
        // One count serves both objects. They receive the same calls and refuse the same index, so
        // their arrays grow in step and the new entry sits at this position in each.
        const int before = skin->GetControlPointIndicesCount();
        skin->AddControlPointIndex(c.mIndex, c.mWeight);
        cluster->AddControlPointIndex(c.mIndex, c.mWeight);
        ASSERT_EQ(skin->GetControlPointIndicesCount(), before + (c.mStored ? 1 : 0)) << c.mIndex;
        ASSERT_EQ(cluster->GetControlPointIndicesCount(), before + (c.mStored ? 1 : 0)) << c.mIndex;
        if (!c.mStored)
            continue;
        EXPECT_EQ(skin->GetControlPointIndices()[before], c.mIndex);
        EXPECT_EQ(skin->GetControlPointBlendWeights()[before], c.mSkinWeight) << c.mIndex;
        const double kept = cluster->GetControlPointWeights()[before];
        // NaN never compares equal to itself, so a cluster that kept it unchanged has to be
        // recognised with isnan.
        EXPECT_TRUE(kept == c.mWeight || (std::isnan(kept) && std::isnan(c.mWeight))) << c.mIndex;
    }

    // Four entries were stored above. Growing to 6 appends zero indices and zero weights, and the
    // last of them is checked.
    skin->SetControlPointIWCount(6);
    EXPECT_EQ(skin->GetControlPointIndicesCount(), 6);
    EXPECT_EQ(skin->GetControlPointIndices()[5], 0);
    EXPECT_EQ(skin->GetControlPointBlendWeights()[5], 0.0);
    // An empty list is reported as null arrays, so callers have to look at the count or the
    // pointer before reading. A negative count is treated as zero.
    cluster->SetControlPointIWCount(0);
    EXPECT_EQ(cluster->GetControlPointIndices(), nullptr);
    EXPECT_EQ(cluster->GetControlPointWeights(), nullptr);
    cluster->SetControlPointIWCount(-2);
    EXPECT_EQ(cluster->GetControlPointIndicesCount(), 0);
}

TEST_F(DeformerTest, NewClusterAndItsTransforms)
{
    KZelCluster* cluster = Make<KZelCluster>("cluster");
    EXPECT_EQ(cluster->GetLinkMode(), KZelCluster::eAdditive);
    EXPECT_EQ(cluster->GetLink(), nullptr);
    EXPECT_EQ(cluster->GetAssociateModel(), nullptr);
    EXPECT_FALSE(cluster->IsTransformParentSet());
    EXPECT_TRUE(cluster->SrcModel.IsValid());
    EXPECT_TRUE(cluster->SrcModelReference.IsValid());
    const KZelXMatrix identity;
    KZelXMatrix read;
    // The four getters share one signature: each fills the matrix passed in and returns it. Going
    // through member pointers checks that every transform starts as identity.
    for (auto get : {&KZelCluster::GetTransformMatrix, &KZelCluster::GetTransformLinkMatrix,
                     &KZelCluster::GetTransformAssociateModelMatrix, &KZelCluster::GetTransformParentMatrix})
        EXPECT_TRUE((cluster->*get)(read) == identity);

    KZelXMatrix bound;
    bound.SetTRS(KZelVector4(1.0, 2.0, 3.0), KZelVector4(0.0, 90.0, 0.0), KZelVector4(2.0, 2.0, 2.0));
    cluster->SetTransformMatrix(bound);
    cluster->SetTransformParentMatrix(bound);
    EXPECT_TRUE(cluster->GetTransformMatrix(read) == bound);
    // The translation comes back with a fourth component of 0, even though the vector passed to
    // SetTRS did not name one.
    EXPECT_TRUE(SameVector(read.GetT(), KZelVector4(1.0, 2.0, 3.0, 0.0)));
    // The parent transform carries a flag saying whether it was ever set, since an identity matrix
    // alone could not tell the two cases apart. Reset below clears the flag again.
    EXPECT_TRUE(cluster->IsTransformParentSet());
    EXPECT_TRUE(cluster->GetTransformParentMatrix(read) == bound);
    // The link transform was never set, so it must still be identity; each transform has its own
    // storage.
    EXPECT_TRUE(cluster->GetTransformLinkMatrix(read) == identity);

    cluster->Reset();
    EXPECT_FALSE(cluster->IsTransformParentSet());
    EXPECT_TRUE(cluster->GetTransformMatrix(read) == identity);
}

TEST_F(DeformerTest, ClusterUserDataIdIgnoresCase)
{
    KZelCluster* cluster = Make<KZelCluster>();
    cluster->SetUserData("Bone.Id", "text");
    // The lookup compares the ID without regard to case, but the ID itself is kept as it was
    // written. A different ID yields an empty string and not the stored text.
    EXPECT_STREQ(cluster->GetUserData(KString("bone.ID")).Buffer(), "text");
    EXPECT_STREQ(cluster->GetUserData(KString("other")).Buffer(), "");
    EXPECT_STREQ(cluster->GetUserDataID().Buffer(), "Bone.Id");
}

TEST_F(DeformerTest, ClusterLinkAndAssociateModelReplaceThePreviousOnes)
{
    KZelCluster* cluster = Make<KZelCluster>();
    KZelNode* first = Make<KZelNode>("first");
    KZelNode* second = Make<KZelNode>("second");
    cluster->SetLink(first);
    cluster->SetLink(second);
    EXPECT_EQ(cluster->GetLink(), second);
    // A cluster has one link at a time, so setting another must disconnect the old node. Otherwise
    // both would stay connected and GetLink could find either.
    EXPECT_FALSE(cluster->IsConnectedSrcObject(first)) << "the previous link is let go";
    // Passing null does not clear the link. To detach the node, the cluster has to be reset, as
    // further down.
    cluster->SetLink(nullptr);
    EXPECT_EQ(cluster->GetLink(), second);

    cluster->SetAssociateModel(first);
    cluster->SetAssociateModel(second);
    EXPECT_EQ(cluster->GetAssociateModel(), second);
    // Counting the connections shows that the first model was really disconnected and is not just
    // hidden behind the second.
    EXPECT_EQ(cluster->SrcModelReference.GetSrcObjectCount(), 1);

    cluster->Reset();
    EXPECT_EQ(cluster->GetLink(), nullptr);
    EXPECT_EQ(cluster->GetAssociateModel(), nullptr);
    // The null pointer only selects the type to count.
    EXPECT_NE(mManager->GetSrcObjectCount(static_cast<const KZelCluster*>(nullptr)), 0) << "nothing destroyed";
}

TEST_F(DeformerTest, CopyingASkinCopiesItsClustersWithTheSameLinks)
{
    KZelSkin* source = Make<KZelSkin>("source");
    // Values that differ from the defaults checked in the first test, so a copy that skipped them
    // would be noticed.
    source->SetSkinningType(KZelSkin::eDualQuaternion);
    source->SetDeformAccuracy(12.5);
    source->AddControlPointIndex(3, 0.5);
    std::vector<KZelNode*> bones;
    for (int i = 0; i < 3; ++i) {
        bones.push_back(Make<KZelNode>("bone"));
        KZelCluster* cluster = Make<KZelCluster>("cluster");
        cluster->SetLink(bones.back());
        // Each cluster gets its own index, so the comparison below also shows that the copies keep
        // their order.
        cluster->AddControlPointIndex(i, 0.1 * i);
        cluster->SetLinkMode(KZelCluster::eTotalOne);
        ASSERT_TRUE(source->AddCluster(cluster));
    }

    KZelSkin* copy = Make<KZelSkin>("copy");
    copy->Copy(*source);
    EXPECT_EQ(copy->GetSkinningType(), KZelSkin::eDualQuaternion);
    EXPECT_EQ(copy->GetDeformAccuracy(), 12.5);
    EXPECT_EQ(copy->GetControlPointIndicesCount(), 0) << "the skin's own indices are not copied";
    ASSERT_EQ(copy->GetClusterCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const KZelCluster* cluster = copy->GetCluster(i);
        // The copy owns new clusters. Sharing them would let an edit of one skin change the other.
        // The bones, by contrast, are meant to be the same nodes.
        EXPECT_NE(cluster, source->GetCluster(i));
        EXPECT_EQ(cluster->GetLink(), bones[i]);
        EXPECT_EQ(cluster->GetLinkMode(), KZelCluster::eTotalOne);
        EXPECT_EQ(cluster->GetControlPointIndices()[0], i);
    }
    EXPECT_EQ(source->GetClusterCount(), 3);
    // An index past the end or below zero returns null, so loops may probe without checking the
    // count.
    EXPECT_EQ(copy->GetCluster(3), nullptr);
    EXPECT_EQ(copy->GetCluster(-1), nullptr);

    KZelCluster* removed = copy->GetCluster(0);
    // Removing returns the cluster when it was connected and null when it was not, so a second
    // call reports that there was nothing to do.
    EXPECT_EQ(copy->RemoveCluster(removed), removed);
    EXPECT_EQ(copy->RemoveCluster(removed), nullptr);
    EXPECT_EQ(copy->GetClusterCount(), 2);
}

TEST_F(DeformerTest, SetGeometryMovesTheDeformer)
{
    KZelMesh* first = Make<KZelMesh>("first");
    KZelMesh* second = Make<KZelMesh>("second");
    KZelSkin* skin = Make<KZelSkin>();
    EXPECT_TRUE(skin->SetGeometry(first));
    // Setting the same geometry again succeeds but must not add a second connection, which would
    // make the mesh list the deformer twice.
    EXPECT_TRUE(skin->SetGeometry(first));
    EXPECT_EQ(first->GetDeformerCount(), 1);
    // A deformer belongs to one geometry at a time, so attaching it to the second mesh takes it
    // off the first.
    EXPECT_TRUE(skin->SetGeometry(second));
    EXPECT_EQ(first->GetDeformerCount(), 0);
    EXPECT_EQ(skin->GetGeometry(), second);
    // Unlike SetLink on a cluster, null is a valid argument here: it detaches the deformer and
    // reports success.
    EXPECT_TRUE(skin->SetGeometry(nullptr));
    EXPECT_EQ(skin->GetGeometry(), nullptr);
    EXPECT_EQ(second->GetDeformerCount(), 0);
}

// Gives each test a fresh channel with three targets at full weights 100, 50 and 75.
class BlendShapeTest : public GeometryTest
{
protected:
    void SetUp() override
    {
        // A fatal assertion only leaves the function it is in. Without this wrapper a failed base
        // SetUp would go on to create objects with no working manager.
        ASSERT_NO_FATAL_FAILURE(GeometryTest::SetUp());
        mChannel = Make<KZelBlendShapeChannel>("channel");
        ASSERT_NE(mChannel, nullptr);
        // The weights are deliberately not ascending, so a channel that sorted them would fail the
        // order checks.
        const double weights[] = {100.0, 50.0, 75.0};
        for (int i = 0; i < 3; ++i) {
            mTargets[i] = Make<KZelShape>("target");
            // Target i has its control point at x = i and the index 10 + i, so the copying test
            // can tell the targets apart.
            mTargets[i]->SetControlPointAt(KZelVector4(i, 0.0, 0.0, 1.0), 0);
            mTargets[i]->AddControlPointIndex(10 + i);
            ASSERT_TRUE(mChannel->AddTargetShape(mTargets[i], weights[i]));
        }
    }

    KZelBlendShapeChannel* mChannel = nullptr;
    KZelShape* mTargets[3] = {};
};

TEST_F(BlendShapeTest, FullWeightsFollowTheirTargets)
{
    EXPECT_EQ(WeightsOf(*mChannel), (std::vector<double>{100.0, 50.0, 75.0}));
    // Target and weight share a position. Removing the middle target must take 50 with it and move
    // 75 from slot 2 to slot 1; dropping the last weight instead would leave 100 and 50.
    EXPECT_EQ(mChannel->RemoveTargetShape(mTargets[1]), mTargets[1]);
    EXPECT_EQ(WeightsOf(*mChannel), (std::vector<double>{100.0, 75.0}));
    ASSERT_EQ(mChannel->GetTargetShapeCount(), 2);
    EXPECT_EQ(mChannel->GetTargetShape(0), mTargets[0]);
    EXPECT_EQ(mChannel->GetTargetShape(1), mTargets[2]);
    EXPECT_EQ(mChannel->GetTargetShapeIndex(mTargets[2]), 1);

    // Neither a shape that is no target nor a refused connection touches the weights.
    EXPECT_EQ(mChannel->RemoveTargetShape(mTargets[1]), nullptr);
    EXPECT_EQ(mChannel->RemoveTargetShape(nullptr), nullptr);
    // The weight 30 must not be appended when the connection fails, or the weights would no longer
    // line up with the targets.
    EXPECT_FALSE(mChannel->AddTargetShape(nullptr, 30.0));
    EXPECT_EQ(WeightsOf(*mChannel), (std::vector<double>{100.0, 75.0}));
    EXPECT_EQ(mChannel->GetTargetShapeIndex(mTargets[1]), -1);

    // The number of weights can be changed apart from the number of targets. Growing fills up with
    // zeros and shrinking cuts from the end, while the two targets stay connected.
    mChannel->SetFullWeightsCount(4);
    EXPECT_EQ(WeightsOf(*mChannel), (std::vector<double>{100.0, 75.0, 0.0, 0.0}));
    mChannel->SetFullWeightsCount(1);
    EXPECT_EQ(WeightsOf(*mChannel), (std::vector<double>{100.0}));
}

TEST_F(BlendShapeTest, ATargetAddedTwiceIsFoundAtItsLastPlace)
{
    ASSERT_TRUE(mChannel->AddTargetShape(mTargets[0], 20.0));
    EXPECT_EQ(mChannel->GetTargetShapeCount(), 4);
    // The shape now sits at positions 0 and 3, and the search reports the later one.
    EXPECT_EQ(mChannel->GetTargetShapeIndex(mTargets[0]), 3);
    // Every target that stays keeps its own weight, whichever connection of the shape goes.
    EXPECT_EQ(mChannel->RemoveTargetShape(mTargets[0]), mTargets[0]);
    const std::vector<double> weights = WeightsOf(*mChannel);
    ASSERT_EQ(weights.size(), 3u);
    // The four pairs before the removal. The test leaves open which of the two connections of the
    // first shape goes: if the last one does, 100, 50 and 75 remain, otherwise 50, 75 and 20.
    const std::pair<KZelShape*, double> expected[] = {
        {mTargets[0], 100.0}, {mTargets[1], 50.0}, {mTargets[2], 75.0}, {mTargets[0], 20.0}};
    for (int i = 0; i < 3; ++i) {
        int found = 0;
        for (const auto& pair : expected)
            found += pair.first == mChannel->GetTargetShape(i) && pair.second == weights[i] ? 1 : 0;
        // Each remaining place must match exactly one old pair. Had the weight been removed at the
        // wrong position, some target would now stand beside a foreign weight and match none.
        EXPECT_EQ(found, 1) << i;
    }
}

TEST_F(BlendShapeTest, ResetDetachesWithoutDestroying)
{
    KZelBlendShape* blendShape = Make<KZelBlendShape>("blend");
    ASSERT_TRUE(blendShape->AddBlendShapeChannel(mChannel));
    // The connection can be followed upwards too, from channel to blend shape and from target to
    // channel.
    EXPECT_EQ(mChannel->GetBlendShapeDeformer(), blendShape);
    EXPECT_EQ(mTargets[0]->GetBlendShapeChannel(), mChannel);
    mChannel->DeformPercent.Set(40.0);

    mChannel->Reset();
    EXPECT_EQ(mChannel->GetTargetShapeCount(), 0);
    EXPECT_EQ(mChannel->GetTargetShapeFullWeights(), nullptr);
    EXPECT_EQ(mChannel->DeformPercent.Get(), 0.0);
    EXPECT_EQ(mTargets[0]->GetBlendShapeChannel(), nullptr);
    // The target has lost its channel but keeps its own control point, so it can be used again
    // elsewhere.
    EXPECT_EQ(mTargets[0]->GetControlPointsCount(), 1);

    // Resetting the blend shape must also be visible from the channel's side, which no longer
    // finds a deformer.
    blendShape->Reset();
    EXPECT_EQ(blendShape->GetBlendShapeChannelCount(), 0);
    EXPECT_EQ(mChannel->GetBlendShapeDeformer(), nullptr);
}

TEST_F(BlendShapeTest, CopyingAChannelCopiesItsTargets)
{
    mChannel->DeformPercent.Set(25.0);
    KZelBlendShapeChannel* copy = Make<KZelBlendShapeChannel>("copy");
    copy->Copy(*mChannel);
    EXPECT_EQ(copy->DeformPercent.Get(), 25.0);
    EXPECT_EQ(WeightsOf(*copy), (std::vector<double>{100.0, 50.0, 75.0}));
    ASSERT_EQ(copy->GetTargetShapeCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const KZelShape* target = copy->GetTargetShape(i);
        // The targets are duplicated and not shared, so the source channel keeps its three while
        // the copy gets new shapes with equal contents.
        EXPECT_NE(target, mTargets[i]);
        EXPECT_TRUE(SameVector(target->GetControlPointAt(0), mTargets[i]->GetControlPointAt(0)));
        ASSERT_EQ(target->GetControlPointIndicesCount(), 1);
        EXPECT_EQ(target->GetControlPointIndices()[0], 10 + i);
    }
    EXPECT_EQ(mChannel->GetTargetShapeCount(), 3);

    // A blend shape's copy makes new channels the same way.
    KZelBlendShape* blendShape = Make<KZelBlendShape>("blend");
    blendShape->AddBlendShapeChannel(mChannel);
    KZelBlendShape* blendCopy = Make<KZelBlendShape>("blend copy");
    blendCopy->Copy(*blendShape);
    ASSERT_EQ(blendCopy->GetBlendShapeChannelCount(), 1);
    // The copy goes all the way down: a new channel with three targets of its own, while the
    // original blend shape still has its single channel.
    EXPECT_NE(blendCopy->GetBlendShapeChannel(0), mChannel);
    EXPECT_EQ(blendCopy->GetBlendShapeChannel(0)->GetTargetShapeCount(), 3);
    EXPECT_EQ(blendShape->GetBlendShapeChannelCount(), 1);
}

TEST_F(BlendShapeTest, TargetShapesKnowTheirBaseGeometry)
{
    EXPECT_EQ(mTargets[0]->GetBaseGeometry(), nullptr) << "the channel is in no blend shape";
    KZelBlendShape* blendShape = Make<KZelBlendShape>("blend");
    blendShape->AddBlendShapeChannel(mChannel);
    // The base geometry is found by going from the shape to its channel, to the blend shape and on
    // to the mesh. The last step is still open here, so the answer stays null.
    EXPECT_EQ(mTargets[0]->GetBaseGeometry(), nullptr);
    KZelMesh* mesh = Make<KZelMesh>("mesh");
    ASSERT_TRUE(blendShape->SetGeometry(mesh));
    EXPECT_EQ(mTargets[0]->GetBaseGeometry(), mesh);

    KZelShape* shape = mTargets[0];
    // A negative index is ignored, so only the index added in SetUp remains.
    shape->AddControlPointIndex(-3);
    EXPECT_EQ(shape->GetControlPointIndicesCount(), 1);
    // Growing the list from 1 to 3 fills the new entries with index 0.
    shape->SetControlPointIndicesCount(3);
    EXPECT_EQ(shape->GetControlPointIndices()[2], 0);
    shape->Reset();
    EXPECT_EQ(shape->GetControlPointIndices(), nullptr);
    // Resetting a shape also takes it out of its channel, in addition to emptying its index list.
    EXPECT_EQ(shape->GetBlendShapeChannel(), nullptr);
}

} // namespace
} // namespace zeltest
