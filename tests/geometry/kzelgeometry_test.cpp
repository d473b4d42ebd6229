/*
 * Checks how a mesh holds its deformers, applies a pivot, copies itself and links to another
 * geometry through a weighted map. The deformer tests share a fixture that adds a skin, a blend
 * shape and a second skin in that order, so their index expectations rest on it. The pivot tests
 * build two-point meshes with PivotedMesh, set a pivot, apply it and compare points and normals
 * with values worked out separately. Objects come from the support fixture's Make, and the copy
 * test also counts objects in that fixture's manager.
 */
#include "kzelgeometrytestsupport.h"

#include "core/kzelweightedmapping.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelgeometryweightedmap.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelskin.h"
#include "scene/kzelnode.h"

#include <cmath>

namespace zeltest {
namespace {

typedef KZelLayerElement E;

// The blend shape sits between the two skins on purpose: an index among all deformers then differs
// from an index among skins, and mixing up the two kinds of index makes a test fail.
class DeformerListTest : public GeometryTest
{
protected:
    void SetUp() override
    {
        // A fatal failure inside the base SetUp returns only from that function, so this wrapper
        // is needed to stop here before objects are made on a half-prepared fixture.
        ASSERT_NO_FATAL_FAILURE(GeometryTest::SetUp());
        mMesh = Make<KZelMesh>("mesh");
        mFirstSkin = Make<KZelSkin>("first skin");
        mBlendShape = Make<KZelBlendShape>("blend");
        mSecondSkin = Make<KZelSkin>("second skin");
        ASSERT_EQ(mMesh->AddDeformer(mFirstSkin), 0);
        ASSERT_EQ(mMesh->AddDeformer(mBlendShape), 1);
        ASSERT_EQ(mMesh->AddDeformer(mSecondSkin), 2);
    }

    KZelMesh* mMesh = nullptr;
    KZelSkin* mFirstSkin = nullptr;
    KZelBlendShape* mBlendShape = nullptr;
    KZelSkin* mSecondSkin = nullptr;
};

TEST_F(DeformerListTest, DeformersByIndexAndType)
{
    EXPECT_EQ(mMesh->GetDeformerCount(), 3);
    // eUnidentified works as "any type" and gives the same count as the call without a type.
    EXPECT_EQ(mMesh->GetDeformerCount(KZelDeformer::eUnidentified), 3);
    EXPECT_EQ(mMesh->GetDeformerCount(KZelDeformer::eSkin), 2);
    EXPECT_EQ(mMesh->GetDeformerCount(KZelDeformer::eVertexCache), 0);
    // The index counts only deformers of the type asked for: the second skin is number 2 in the
    // whole list but number 1 among the skins.
    EXPECT_EQ(mMesh->GetDeformer(1, KZelDeformer::eSkin), mSecondSkin);
    EXPECT_EQ(mMesh->GetDeformer(0, KZelDeformer::eBlendShape), mBlendShape);
    EXPECT_EQ(mMesh->GetDeformer(2, KZelDeformer::eUnidentified), mSecondSkin);
    // Has to run before the failing lookups below, since it shows that successful lookups leave
    // the error at -1.
    EXPECT_EQ(mMesh->GetLastErrorID(), -1) << "nothing recorded yet";

    struct Case
    {
        int mIndex;
        KZelDeformer::EDeformerType mType;
    };
    // Index 2 exists in the whole list but is past the two skins; 3 is one past the whole list;
    // and with no vertex cache present even index 0 is out of range.
    const Case outOfRange[] = {{2, KZelDeformer::eSkin}, {-1, KZelDeformer::eSkin}, {3, KZelDeformer::eUnidentified},
                               {-1, KZelDeformer::eUnidentified}, {0, KZelDeformer::eVertexCache}};
    for (const Case& c : outOfRange) {
        // Without clearing, the error left by the previous case would satisfy the checks even if
        // this lookup recorded nothing.
        mMesh->GetError().ClearLastError();
        EXPECT_EQ(mMesh->GetDeformer(c.mIndex, c.mType), nullptr) << c.mIndex << " " << c.mType;
        EXPECT_EQ(mMesh->GetLastErrorID(), KZelGeometry::eIndexOutOfRange);
        EXPECT_STREQ(mMesh->GetLastErrorString(), "Parameter out of range.");
    }
    EXPECT_EQ(mMesh->AddDeformer(nullptr), -1);
}

TEST_F(DeformerListTest, RemovingAndClearingOnlyDisconnect)
{
    mMesh->GetError().ClearLastError();
    EXPECT_EQ(mMesh->RemoveDeformer(-1), nullptr);
    EXPECT_EQ(mMesh->GetLastErrorID(), KZelGeometry::eIndexOutOfRange);
    // The removed deformer is handed back and the later ones move down, leaving the blend shape at
    // 0 and the second skin at 1.
    EXPECT_EQ(mMesh->RemoveDeformer(0), mFirstSkin);
    EXPECT_EQ(mMesh->GetDeformerCount(), 2);
    EXPECT_EQ(mFirstSkin->GetGeometry(), nullptr);

    // Clears the blend shape but not the skin, which moves from index 1 to 0.
    mMesh->ClearShape();
    EXPECT_EQ(mMesh->GetDeformerCount(), 1);
    EXPECT_EQ(mMesh->GetDeformer(0), mSecondSkin);
    EXPECT_EQ(mBlendShape->GetDeformerType(), KZelDeformer::eBlendShape) << "still alive";
}

/// A mesh of two points with a normal element, the second normal given.
KZelMesh* PivotedMesh(KZelMesh* mesh, const KZelVector4& normal)
{
    // The points come first because InitNormals(0) makes one normal per control point; only then
    // is there a slot 1 to write. Normal 0 stays zero.
    mesh->SetControlPointAt(KZelVector4(1.0, 2.0, 3.0, 1.0), 0);
    mesh->SetControlPointAt(KZelVector4(0.0, 0.0, 0.0, 1.0), 1);
    mesh->InitNormals(0);
    mesh->GetElementNormal(0)->GetDirectArray().SetAt(1, normal);
    return mesh;
}

using PivotTest = GeometryTest;

TEST_F(PivotTest, ApplyPivotMovesPointsAndTurnsNormals)
{
    struct Case
    {
        KZelVector4 mT;
        KZelVector4 mR;
        KZelVector4 mS;
    };
    // A pure translation, a pure rotation, and a mix with a uniform scale of 2, which is the case
    // that would reveal normals being stretched.
    const Case cases[] = {
        {KZelVector4(10.0, 0.0, 0.0), KZelVector4(0.0, 0.0, 0.0), KZelVector4(1.0, 1.0, 1.0)},
        {KZelVector4(0.0, 0.0, 0.0), KZelVector4(30.0, 45.0, 60.0), KZelVector4(1.0, 1.0, 1.0)},
        {KZelVector4(1.0, -1.0, 2.0), KZelVector4(0.0, 90.0, 0.0), KZelVector4(2.0, 2.0, 2.0)},
    };
    // Of unit length, since 0.36 + 0.64 = 1, so the length check below shows whether scale leaked
    // into the normal.
    const KZelVector4 normal(0.0, 0.6, 0.8, 0.0);
    for (const Case& c : cases) {
        // ApplyPivot changes points in place, so each case needs a mesh of its own.
        KZelMesh* mesh = PivotedMesh(Make<KZelMesh>("mesh"), normal);
        KZelXMatrix pivot;
        pivot.SetTRS(c.mT, c.mR, c.mS);
        mesh->SetPivot(pivot);
        mesh->ApplyPivot();

        KZelVector4 moved = pivot.MultT(KZelVector4(1.0, 2.0, 3.0, 1.0));
        // The point keeps its own fourth component of 1 whatever the matrix product gives there.
        // In the first case (1, 2, 3) becomes (11, 2, 3).
        moved[3] = 1.0;
        EXPECT_TRUE(SameVector(mesh->GetControlPointAt(0), moved));
        // The normal turns as the point of the same x, y, z under the rotation alone.
        KZelXMatrix rotation;
        rotation.SetTRS(KZelVector4(0.0, 0.0, 0.0), c.mR, KZelVector4(1.0, 1.0, 1.0));
        KZelVector4 turned = rotation.MultT(normal);
        turned[3] = 0.0;
        const KZelVector4 result = mesh->GetElementNormal(0)->GetDirectArray().GetAt(1);
        EXPECT_TRUE(SameVector(result, turned));
        EXPECT_NEAR(result.Length(), 1.0, 1e-12);
        KZelXMatrix kept;
        EXPECT_TRUE(mesh->GetPivot(kept) == pivot) << "the pivot stays";
    }
}

TEST_F(PivotTest, AZeroScalePivotKeepsTheNormals)
{
    const KZelVector4 normal(0.0, 0.6, 0.8, 0.0);
    KZelMesh* mesh = PivotedMesh(Make<KZelMesh>("mesh"), normal);
    KZelXMatrix pivot;
    // A y scale of 0 leaves the matrix without an inverse. The points are still moved: y becomes 2
    // * 0 = 0 and z becomes 3 + 5 = 8, while the normal stays as given.
    pivot.SetTRS(KZelVector4(0.0, 0.0, 5.0), KZelVector4(0.0, 0.0, 0.0), KZelVector4(1.0, 0.0, 1.0));
    mesh->SetPivot(pivot);
    mesh->ApplyPivot();
    EXPECT_TRUE(SameVector(mesh->GetElementNormal(0)->GetDirectArray().GetAt(1), normal));
    EXPECT_TRUE(SameVector(mesh->GetControlPointAt(0), KZelVector4(1.0, 0.0, 8.0, 1.0)));
}

TEST_F(PivotTest, TargetsWithAnotherPointCountAreSkipped)
{
    KZelMesh* mesh = PivotedMesh(Make<KZelMesh>("mesh"), KZelVector4(0.0, 0.0, 1.0, 0.0));
    KZelBlendShape* blendShape = Make<KZelBlendShape>();
    KZelBlendShapeChannel* channel = Make<KZelBlendShapeChannel>();
    KZelShape* matching = Make<KZelShape>("matching");
    KZelShape* other = Make<KZelShape>("other");
    // Two points match the mesh and three do not; that count decides which target follows the
    // pivot.
    matching->InitControlPoints(2);
    other->InitControlPoints(3);
    mesh->AddDeformer(blendShape);
    blendShape->AddBlendShapeChannel(channel);
    channel->AddTargetShape(matching, 100.0);
    channel->AddTargetShape(other, 100.0);

    KZelXMatrix pivot;
    EXPECT_TRUE(mesh->GetPivot(pivot) == KZelXMatrix()) << "no pivot reads as the identity";
    mesh->ApplyPivot();
    EXPECT_TRUE(SameVector(mesh->GetControlPointAt(0), KZelVector4(1.0, 2.0, 3.0, 1.0)));

    // GetPivot filled this matrix with the identity, so setting T makes it a pure translation.
    pivot.SetT(KZelVector4(10.0, 0.0, 0.0));
    mesh->SetPivot(pivot);
    mesh->ApplyPivot();
    EXPECT_TRUE(SameVector(mesh->GetControlPointAt(0), KZelVector4(11.0, 2.0, 3.0, 1.0)));
    EXPECT_TRUE(SameVector(mesh->GetElementNormal(0)->GetDirectArray().GetAt(1), KZelVector4(0.0, 0.0, 1.0, 0.0)));
    // The target's points start as (0, 0, 0, 0). The translation applies in full although the
    // fourth component is 0, and that 0 is kept.
    EXPECT_TRUE(SameVector(matching->GetControlPointAt(1), KZelVector4(10.0, 0.0, 0.0, 0.0)));
    EXPECT_TRUE(SameVector(other->GetControlPointAt(1), KZelVector4(0.0, 0.0, 0.0, 0.0)));
}

TEST_F(PivotTest, CopyingAGeometryCopiesDeformersTargetsAndPivot)
{
    KZelMesh* source = PivotedMesh(Make<KZelMesh>("source"), KZelVector4(0.0, 0.0, 1.0, 0.0));
    KZelSkin* skin = Make<KZelSkin>("skin");
    KZelCluster* cluster = Make<KZelCluster>("cluster");
    KZelNode* bone = Make<KZelNode>("bone");
    cluster->SetLink(bone);
    skin->AddCluster(cluster);
    source->AddDeformer(skin);
    KZelBlendShape* blendShape = Make<KZelBlendShape>("blend");
    KZelBlendShapeChannel* channel = Make<KZelBlendShapeChannel>("smile");
    KZelShape* target = Make<KZelShape>("smile target");
    target->SetControlPointAt(KZelVector4(4.0, 4.0, 4.0, 1.0), 1);
    source->AddDeformer(blendShape);
    blendShape->AddBlendShapeChannel(channel);
    channel->AddTargetShape(target, 80.0);
    channel->DeformPercent.Set(35.0);
    KZelXMatrix pivot;
    pivot.SetT(KZelVector4(0.0, 3.0, 0.0));
    source->SetPivot(pivot);

    KZelMesh* copy = Make<KZelMesh>("copy");
    // Gives the destination a skin beforehand, so the count of one skin after Copy proves that the
    // old deformers are replaced, not added to.
    KZelSkin* previous = Make<KZelSkin>("previous");
    copy->AddDeformer(previous);
    copy->Copy(*source);

    ASSERT_EQ(copy->GetDeformerCount(KZelDeformer::eSkin), 1);
    const KZelSkin* copiedSkin = static_cast<KZelSkin*>(copy->GetDeformer(0, KZelDeformer::eSkin));
    EXPECT_NE(copiedSkin, skin);
    ASSERT_EQ(copiedSkin->GetClusterCount(), 1);
    // The skin and its cluster are duplicated, but the link still leads to the same bone: nodes
    // are referenced, not copied.
    EXPECT_EQ(copiedSkin->GetCluster(0)->GetLink(), bone);
    ASSERT_EQ(copy->GetDeformerCount(KZelDeformer::eBlendShape), 1);
    KZelBlendShape* copiedBlend = static_cast<KZelBlendShape*>(copy->GetDeformer(0, KZelDeformer::eBlendShape));
    EXPECT_STREQ(copiedBlend->GetName(), "blend");
    ASSERT_EQ(copiedBlend->GetBlendShapeChannelCount(), 1);
    KZelBlendShapeChannel* copiedChannel = copiedBlend->GetBlendShapeChannel(0);
    EXPECT_STREQ(copiedChannel->GetName(), "smile");
    ASSERT_EQ(copiedChannel->GetTargetShapeCount(), 1);
    EXPECT_NE(copiedChannel->GetTargetShape(0), target);
    EXPECT_TRUE(SameVector(copiedChannel->GetTargetShape(0)->GetControlPointAt(1), KZelVector4(4.0, 4.0, 4.0, 1.0)));
    EXPECT_EQ(copiedChannel->GetTargetShapeFullWeights()[0], 80.0);
    EXPECT_EQ(copiedChannel->DeformPercent.Get(), 35.0) << "the copy deforms as much as its source";
    // Guards against a copy that moves the target to the new channel instead of duplicating it.
    EXPECT_EQ(channel->GetTargetShapeCount(), 1) << "the source keeps its target";

    KZelXMatrix copied;
    EXPECT_TRUE(copy->GetPivot(copied) == pivot);
    EXPECT_EQ(copy->GetControlPointsCount(), 2);
    // The null pointer only selects the class to count. The source's cluster and its copy make 2,
    // so Copy created exactly one.
    EXPECT_EQ(mManager->GetSrcObjectCount(static_cast<const KZelCluster*>(nullptr)), 2);
}

TEST_F(GeometryTest, WeightedMapsLinkTwoGeometries)
{
    KZelMesh* from = Make<KZelMesh>("from");
    KZelMesh* to = Make<KZelMesh>("to");
    KZelGeometryWeightedMap* map = Make<KZelGeometryWeightedMap>("map");
    // The direction of the connections carries the meaning: the source geometry feeds the map, and
    // the map feeds the destination.
    ASSERT_TRUE(map->ConnectSrcObject(from));
    ASSERT_TRUE(to->ConnectSrcObject(map));
    EXPECT_EQ(map->GetSourceGeometry(), from);
    EXPECT_EQ(map->GetDestinationGeometry(), to);
    EXPECT_EQ(to->GetSourceGeometryWeightedMap(), map);
    // The lookups are not symmetric: "from" only feeds a map and receives none, so it has no
    // source map, yet it counts one destination map.
    EXPECT_EQ(from->GetSourceGeometryWeightedMap(), nullptr);
    EXPECT_EQ(from->GetDestinationGeometryWeightedMapCount(), 1);
    EXPECT_EQ(from->GetDestinationGeometryWeightedMap(0), map);
    EXPECT_EQ(from->GetDestinationGeometryWeightedMap(1), nullptr);
    EXPECT_EQ(from->GetDestinationGeometryWeightedMap(-1), nullptr);
}

} // namespace
} // namespace zeltest
