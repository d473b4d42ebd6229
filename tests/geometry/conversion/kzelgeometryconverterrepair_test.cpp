/*
 * Checks the converter calls that rebuild a mesh so that each corner or each material stands by
 * itself. The first tests give every corner its own control point and follow the normals, other
 * elements, target shapes and skin clusters onto the new points. The next carry clusters through a
 * weighted mapping and copy layer elements into a part mesh, where CreateAndCopyLayerElement has
 * to make the empty elements before SetLayerElements can append to them corner by corner. The last
 * group splits a whole mesh by material and looks at the parts that appear on its nodes. Meshes
 * are tiny and values distinct, so a wrong position shows up as a wrong number.
 */
#include "convertertestsupport.h"

#include "core/kzelweightedmapping.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelskin.h"
#include "geometry/kzelsurfacelambert.h"
#include "object/kzeldatatype.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <map>
#include <string>

namespace zeltest {
namespace {

using zelconversion::KSlot;
typedef KZelLayerElement E;

// The second member tells whether the type names a texture channel whose UV element is meant. The
// last channel has its own slot because the split is expected to leave that one behind.
const KSlot kNormals{E::eNormal, false};
const KSlot kColors{E::eVertexColor, false};
const KSlot kMaterials{E::eMaterial, false};
const KSlot kUVs{E::eDiffuseTextures, true};
const KSlot kLastUVs{E::eVectorDisplacementTextures, true};

class RepairTest : public ConverterTest
{
protected:
    /// Two triangles sharing the points 1 and 2: polygon vertices 0, 1, 2 and 2, 1, 3.
    KZelMesh* TwoTriangles()
    {
        return MakeMesh({{0, 1, 2}, {2, 1, 3}}, 4,
                        {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(0, 1, 0), KZelVector4(1, 1, 0)});
    }
    // Folds a position into one number, x + 10 * y, so that a list of points can be compared at a
    // glance. The four points of TwoTriangles read 0, 1, 10 and 11. The numbers stay distinct as
    // long as x is a whole number below 10.
    static std::vector<double> Xs(const KZelGeometryBase* geometry)
    {
        std::vector<double> xs;
        for (int i = 0; i < geometry->GetControlPointsCount(); ++i)
            xs.push_back(geometry->GetControlPointAt(i)[0] + 10 * geometry->GetControlPointAt(i)[1]);
        return xs;
    }
};

// ---------------------------------------------------------------------------------------
// Normals per polygon vertex

TEST_F(RepairTest, EveryCornerGetsItsOwnPointAndTheValuesFollow)
{
    // The corners name points 0, 1, 2, 2, 1, 3, and this list is the key to all the results below:
    // new point 3 is a copy of old point 2, and new point 4 a copy of old point 1.
    KZelMesh* mesh = TwoTriangles();
    AddElement(mesh, kNormals, E::eByPolygonVertex, E::eDirect, {10, 11, 12, 13, 14, 15});
    AddElement(mesh, kUVs, E::eByVertice, E::eDirect, {0.1, 0.2, 0.3, 0.4});
    AddElement(mesh, kColors, E::eByVertice, E::eIndexToDirect, {7, 8}, {0, 1, 1, 0});
    KZelCluster* old = AddCluster(AddSkin(mesh), KZelCluster::eAdditive, {{1, 0.5}, {3, 0.25}});

    ASSERT_TRUE(OpenConverter(mManager).EmulateNormalsByPolygonVertex(mesh));
    EXPECT_EQ(mesh->GetControlPointsCount(), 6);
    EXPECT_EQ(Xs(mesh), (std::vector<double>{0, 1, 10, 10, 1, 11}));
    EXPECT_EQ(AllCorners(mesh), (Polygons{{0, 1, 2}, {3, 4, 5}}));
    // The six normals were already in corner order, which is now also the order of the points, so
    // just their mapping mode has to change.
    EXPECT_EQ(mesh->GetLayer(0)->GetNormals()->GetMappingMode(), E::eByVertice);
    EXPECT_EQ(DirectOf(mesh, kNormals), (std::vector<double>{10, 11, 12, 13, 14, 15}));
    // Values by point are looked up through the old corner, so 0.3 and 0.2 occur twice. For the
    // colours the indices are repeated in the same way, and the two direct values behind them stay
    // as they are.
    EXPECT_EQ(DirectOf(mesh, kUVs), (std::vector<double>{0.1, 0.2, 0.3, 0.3, 0.2, 0.4}));
    EXPECT_EQ(DirectOf(mesh, kColors), (std::vector<double>{7, 8}));
    EXPECT_EQ(IndexOf(mesh, kColors), (std::vector<double>{0, 1, 1, 1, 1, 0}));

    auto* skin = static_cast<KZelSkin*>(mesh->GetDeformer(0, KZelDeformer::eSkin));
    ASSERT_EQ(skin->GetClusterCount(), 1);
    const KZelCluster* cluster = skin->GetCluster(0);
    // An additive weight is copied whole to each copy of its point and not divided among them. Old
    // point 1 is now at 1 and 4, both with 0.5, and old point 3 is at 5.
    EXPECT_EQ(WeightsOf(cluster), (std::map<int, double>{{1, 0.5}, {4, 0.5}, {5, 0.25}}));
    EXPECT_EQ(cluster->GetLinkMode(), KZelCluster::eAdditive);
    EXPECT_FALSE(Alive(old)) << "the old clusters are destroyed";
}

// A target shape must keep as many points as its mesh, in the same order, so it is expanded along
// the same corners. Clusters that asked for normalizing get their weights worked out at the same
// time.
TEST_F(RepairTest, TargetShapesAndNormalizedClustersFollowTheCorners)
{
    KZelMesh* mesh = TwoTriangles();
    AddElement(mesh, kNormals, E::eByPolygonVertex, E::eDirect, {10, 11, 12, 13, 14, 15});
    KZelBlendShape* blendShape = KZelBlendShape::Create(mManager, "blend");
    KZelBlendShapeChannel* channel = KZelBlendShapeChannel::Create(mManager, "channel");
    KZelShape* shape = KZelShape::Create(mManager, "shape");
    for (int i = 0; i < 4; ++i)
        shape->SetControlPointAt(KZelVector4(i, 0, 0), i);
    // The shape needs normals by corner of its own, one for each of the mesh's six corners;
    // without them the whole call is refused, as the next test shows.
    AddElement(shape, kNormals, E::eByPolygonVertex, E::eDirect, {1, 2, 3, 4, 5, 6});
    ASSERT_TRUE(blendShape->AddBlendShapeChannel(channel));
    ASSERT_TRUE(channel->AddTargetShape(shape, 100));
    mesh->AddDeformer(blendShape);
    KZelSkin* skin = AddSkin(mesh);
    KZelNode* bone = KZelNode::Create(mManager, "bone");
    KZelCluster* light = AddCluster(skin, KZelCluster::eNormalize, {{1, 1.0}});
    light->SetLink(bone);
    AddCluster(skin, KZelCluster::eNormalize, {{1, 3.0}, {0, 2.0}});

    ASSERT_TRUE(OpenConverter(mManager).EmulateNormalsByPolygonVertex(mesh));
    EXPECT_EQ(Xs(shape), (std::vector<double>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(shape->GetLayer(0)->GetNormals()->GetMappingMode(), E::eByVertice);
    ASSERT_EQ(skin->GetClusterCount(), 2);
    // At old point 1 the clusters weigh 1 and 3, together 4, which gives 0.25 and 0.75 on both
    // copies of the point. At point 0 the second cluster is alone, so 2 out of 2 becomes 1.
    EXPECT_EQ(WeightsOf(skin->GetCluster(0)), (std::map<int, double>{{1, 0.25}, {4, 0.25}}));
    EXPECT_EQ(WeightsOf(skin->GetCluster(1)), (std::map<int, double>{{0, 1.0}, {1, 0.75}, {4, 0.75}}));
    // The mode changes from eNormalize to eTotalOne because the stored weights now add up to one
    // at each weighted point. The clusters keep their order and their link to the bone.
    EXPECT_EQ(skin->GetCluster(0)->GetLinkMode(), KZelCluster::eTotalOne);
    EXPECT_EQ(skin->GetCluster(0)->GetLink(), bone);
}

TEST_F(RepairTest, MismatchedNormalsShapesOrCornersChangeNothing)
{
    OpenConverter converter(mManager);
    // A refused mesh must keep its four points and its mapping by corner. The call therefore has
    // to find a mismatch, even one in a shape far down the deformers, before it edits anything.
    auto expectUnchanged = [&](KZelMesh* mesh, const char* what) {
        EXPECT_FALSE(converter.EmulateNormalsByPolygonVertex(mesh)) << what;
        EXPECT_EQ(mesh->GetControlPointsCount(), 4) << what;
        EXPECT_EQ(mesh->GetLayer(0)->GetNormals()->GetMappingMode(), E::eByPolygonVertex) << what;
    };
    KZelMesh* shortNormals = TwoTriangles();
    AddElement(shortNormals, kNormals, E::eByPolygonVertex, E::eDirect, {1, 2, 3, 4, 5});
    expectUnchanged(shortNormals, "five normals for six corners");

    // The number of normals is right here, so the corner -1 is what causes the refusal: there is
    // no point to copy for it.
    KZelMesh* badCorner = MakeMesh({{0, 1, 2}, {2, -1, 3}}, 4);
    AddElement(badCorner, kNormals, E::eByPolygonVertex, E::eDirect, {1, 2, 3, 4, 5, 6});
    expectUnchanged(badCorner, "a corner outside the points");

    // Three points do not match the mesh's four. With four points the count fits, and the missing
    // normals are the reason for the refusal.
    for (int points : {3, 4}) {
        KZelMesh* mesh = TwoTriangles();
        AddElement(mesh, kNormals, E::eByPolygonVertex, E::eDirect, {1, 2, 3, 4, 5, 6});
        KZelBlendShape* blendShape = KZelBlendShape::Create(mManager, "blend");
        KZelBlendShapeChannel* channel = KZelBlendShapeChannel::Create(mManager, "channel");
        KZelShape* shape = KZelShape::Create(mManager, "shape");
        shape->InitControlPoints(points);
        blendShape->AddBlendShapeChannel(channel);
        channel->AddTargetShape(shape, 100);
        mesh->AddDeformer(blendShape);
        expectUnchanged(mesh, points == 3 ? "a shape of three points" : "a shape without normals");
    }
    EXPECT_FALSE(converter.EmulateNormalsByPolygonVertex(MakeSquares()));
    EXPECT_FALSE(converter.EmulateNormalsByPolygonVertex(nullptr));
}

// ---------------------------------------------------------------------------------------
// Clusters through a mapping

TEST_F(RepairTest, ClustersAreCarriedThroughTheMappingsWeights)
{
    KZelMesh* mesh = MakeMesh({}, 3);
    KZelSkin* skin = AddSkin(mesh);
    KArrayTemplate<KZelCluster*> additive;
    // The second number of each pair is the weight at that source point. The three clusters cover
    // a normal case with a negative weight, a weight of 0, and a point 7 outside the three source
    // points.
    additive.Add(AddCluster(skin, KZelCluster::eAdditive, {{0, 0.5}, {2, -1.0}}));
    additive.Add(AddCluster(skin, KZelCluster::eAdditive, {{1, 0.0}}));
    additive.Add(AddCluster(skin, KZelCluster::eAdditive, {{7, 1.0}}));
    // Destination 0 lies between source points 0 and 1 (2 and 2), destination 1 on point 2.
    KZelWeightedMapping mapping(3, 2);
    mapping.Add(0, 0, 2.0);
    mapping.Add(1, 0, 2.0);
    mapping.Add(2, 1, 4.0);
    KArrayTemplate<KZelCluster*> made;
    OpenConverter(mManager).ConvertClusters(additive, 3, made, 2, &mapping);
    // The call normalizes the mapping it is given, in place. The two relations of destination 0 go
    // from 2 and 2 to 0.5 each, and the single relation of destination 1 goes from 4 to 1. A
    // caller that still needs the raw weights has to keep a copy.
    EXPECT_EQ(mapping.GetRelation(KZelWeightedMapping::eDestination, 0, 0).mWeight, 0.5);
    EXPECT_EQ(mapping.GetRelation(KZelWeightedMapping::eDestination, 1, 0).mWeight, 1.0);
    ASSERT_EQ(made.GetCount(), 3);
    // Destination 0 gets half of the 0.5 at point 0 and nothing from point 1, which makes 0.25.
    // Destination 1 lies on point 2, whose -1.0 is expected as 1.0, without its sign.
    EXPECT_EQ(WeightsOf(made[0]), (std::map<int, double>{{0, 0.25}, {1, 1.0}}));
    EXPECT_EQ(made[0]->GetLinkMode(), KZelCluster::eAdditive);
    EXPECT_TRUE(WeightsOf(made[1]).empty()) << "a cluster whose weights are all 0 is still made";
    EXPECT_TRUE(WeightsOf(made[2]).empty()) << "a point outside the source is skipped";

    KArrayTemplate<KZelCluster*> none;
    // New clusters are added to the output array and the ones already in it are left alone, so an
    // empty input keeps the count at 3.
    OpenConverter(mManager).ConvertClusters(none, 3, made, 2, &mapping);
    EXPECT_EQ(made.GetCount(), 3);
}

// ---------------------------------------------------------------------------------------
// Elements of split meshes

TEST_F(RepairTest, PartElementsAreShapedLikeTheSourcesAndFilledCornerByCorner)
{
    // The elements cover by corner, by point through indices, by polygon, and materials, because
    // SetLayerElements treats each of these differently. The part starts without points or
    // polygons, and its elements must start without values.
    KZelMesh* source = TwoTriangles();
    AddElement(source, kNormals, E::eByPolygonVertex, E::eDirect, {10, 11, 12, 13, 14, 15})->SetName("normals");
    AddElement(source, kUVs, E::eByVertice, E::eIndexToDirect, {0.5, 0.25}, {1, 1, 0, 0})->SetName("map");
    AddElement(source, kColors, E::eByPolygon, E::eDirect, {7, 8});
    AddElement(source, kMaterials, E::eByPolygon, E::eIndexToDirect, {}, {1, 0});
    AddElement(source, kLastUVs, E::eByPolygonVertex, E::eDirect, {1, 2, 3, 4, 5, 6});
    KZelMesh* part = MakeMesh({}, 0);
    OpenConverter converter(mManager);
    ASSERT_TRUE(converter.CreateAndCopyLayerElement(part, source));
    const KZelLayer* layer = part->GetLayer(0);
    ASSERT_NE(layer->GetNormals(), nullptr);
    EXPECT_STREQ(layer->GetNormals()->GetName(), "normals");
    EXPECT_EQ(layer->GetNormals()->GetMappingMode(), E::eByPolygonVertex);
    ASSERT_NE(layer->GetUVs(), nullptr);
    EXPECT_STREQ(layer->GetUVs()->GetName(), "map");
    EXPECT_EQ(layer->GetUVs()->GetReferenceMode(), E::eIndexToDirect);
    EXPECT_EQ(DirectOf(part, kUVs), std::vector<double>{});
    EXPECT_EQ(layer->GetUVs(E::eVectorDisplacementTextures), nullptr) << "the last channel stays behind";
    ASSERT_NE(layer->GetMaterials(), nullptr);
    // The source maps its materials by polygon, but a part stands for one material, so its element
    // becomes eAllSame with a single index. That index starts at 0 whatever the source holds.
    EXPECT_EQ(layer->GetMaterials()->GetMappingMode(), E::eAllSame);
    EXPECT_EQ(layer->GetMaterials()->GetReferenceMode(), E::eIndexToDirect);
    EXPECT_EQ(IndexOf(part, kMaterials), (std::vector<double>{0}));

    // Corner (0, 1) brings a new point, corner (1, 1) reuses it: the per-point UV comes once,
    // each corner its normal; the polygon call its colour.
    ASSERT_TRUE(converter.SetLayerElements(part, source, 0, 1, 1, false, false));
    // The numbers are polygon, corner and polygon vertex; corner 1 of the second triangle is
    // polygon vertex 3 + 1 = 4. The fourth argument from the source on tells whether the point is
    // already in the part, and the last one marks the call for the polygon itself.
    ASSERT_TRUE(converter.SetLayerElements(part, source, 1, 1, 4, true, false));
    ASSERT_TRUE(converter.SetLayerElements(part, source, 1, 0, 0, true, true));
    EXPECT_EQ(DirectOf(part, kNormals), (std::vector<double>{11, 14}));
    // Point 1 has index 1 in the source, which leads to 0.25. The part stores that value at its
    // own position 0, so the index is written anew and not copied.
    EXPECT_EQ(DirectOf(part, kUVs), (std::vector<double>{0.25}));
    EXPECT_EQ(IndexOf(part, kUVs), (std::vector<double>{0}));
    EXPECT_EQ(DirectOf(part, kColors), (std::vector<double>{8}));
    EXPECT_EQ(IndexOf(part, kMaterials), (std::vector<double>{0})) << "materials are never appended to";

    // Through indices, each corner appends a value of its own.
    ASSERT_TRUE(converter.SetLayerElements(part, source, 1, 0, 3, false, false));
    ASSERT_TRUE(converter.SetLayerElements(part, source, 1, 2, 5, false, false));
    // Points 2 and 3 share the source value 0.5 through index 0, but the part gets it twice, under
    // indices 1 and 2. Sharing in the source is not kept.
    EXPECT_EQ(DirectOf(part, kUVs), (std::vector<double>{0.25, 0.5, 0.5}));
    EXPECT_EQ(IndexOf(part, kUVs), (std::vector<double>{0, 1, 2}));

    EXPECT_FALSE(converter.SetLayerElements(nullptr, source, 0, 0, 0, false, false));
    EXPECT_FALSE(converter.SetLayerElements(part, nullptr, 0, 0, 0, false, false));
    EXPECT_FALSE(converter.CreateAndCopyLayerElement(part, MakeMesh({}, 0)));
    EXPECT_FALSE(converter.CreateAndCopyLayerElement(nullptr, source));
}

// User data holds several columns of different types behind one element. The columns of numbers
// are copied value by value, while the text column keeps its place without being filled.
TEST_F(RepairTest, UserDataColumnsOfNumbersAreCarried)
{
    KZelMesh* source = TwoTriangles();
    KArrayTemplate<KZelDataType> types;
    types.Add(DTInteger);
    types.Add(DTString);
    types.Add(DTFloat);
    KArrayTemplate<const char*> names;
    names.Add("id");
    names.Add("label");
    names.Add("weight");
    KZelLayerElementUserData* data = KZelLayerElementUserData::Create(source, "data", 3, types, names);
    ASSERT_NE(data, nullptr);
    data->SetMappingMode(E::eByPolygonVertex);
    data->SetReferenceMode(E::eIndexToDirect);
    data->ResizeAllDirectArrays(6);
    for (int i = 0; i < 6; ++i) {
        // The arrays come back untyped, so each cast must match the type listed for that column:
        // whole numbers in column 0 and floats in column 2.
        reinterpret_cast<KZelLayerElementArrayTemplate<int>*>(data->GetDirectArrayVoid(0))->SetAt(i, 100 + i);
        reinterpret_cast<KZelLayerElementArrayTemplate<float>*>(data->GetDirectArrayVoid(2))->SetAt(i, 0.5f * i);
        // The indices run backwards, from 5 down to 0, so reading by corner number and reading
        // through the index give different values.
        data->GetIndexArray().Add(5 - i);
    }
    source->GetLayer(0)->SetUserData(data);

    KZelMesh* part = MakeMesh({}, 0);
    OpenConverter converter(mManager);
    ASSERT_TRUE(converter.CreateAndCopyLayerElement(part, source));
    KZelLayerElementUserData* copied = part->GetLayer(0)->GetUserData();
    ASSERT_NE(copied, nullptr);
    EXPECT_STREQ(copied->GetName(), "data");
    EXPECT_EQ(copied->GetDirectArrayCount(), 3);
    EXPECT_EQ(copied->GetArrayCount(0), 0);
    // Corner 1 leads through index 4 to 104 and 2.0, and corner 2 through index 3 to 103. The
    // second call says that its point is already there, but these values belong to corners and are
    // appended all the same.
    ASSERT_TRUE(converter.SetLayerElements(part, source, 0, 1, 1, false, false));
    ASSERT_TRUE(converter.SetLayerElements(part, source, 0, 2, 2, true, false));
    auto* ids = reinterpret_cast<KZelLayerElementArrayTemplate<int>*>(copied->GetDirectArrayVoid(0));
    auto* weights = reinterpret_cast<KZelLayerElementArrayTemplate<float>*>(copied->GetDirectArrayVoid(2));
    EXPECT_EQ(ValuesOf(*ids), (std::vector<int>{104, 103}));
    ASSERT_EQ(weights->GetCount(), 2);
    EXPECT_EQ(weights->GetAt(0), 2.0f);
    EXPECT_EQ(ValuesOf(copied->GetIndexArray()), (std::vector<int>{0, 0, 1, 1})) << "one index per column carried";

    EXPECT_EQ(AppendUserDataValue(data, copied, 1, 0), -1) << "a text column";
    EXPECT_EQ(AppendUserDataValue(data, copied, 3, 0), -1);
    EXPECT_EQ(AppendUserDataValue(nullptr, copied, 0, 0), -1);
    // The result is the position of the appended value, or -1 if the column cannot be carried. The
    // column already holds two values, so the next one lands at 2 even though the position asked
    // for does not exist.
    EXPECT_EQ(AppendUserDataValue(data, copied, 0, 9), 2) << "a position outside the values reads 0";
    EXPECT_EQ(ids->GetAt(2), 0);
}

// ---------------------------------------------------------------------------------------
// Splitting per material

class SplitTest : public RepairTest
{
protected:
    /// Four triangles over five points, materials 0, 1, none, 0, on a node "Body" with two
    /// materials; normals per corner, UVs per point, colours per polygon.
    KZelMesh* MakeBody()
    {
        // The triangles form a fan around point 1, so each material shares points with its
        // neighbours and the split must copy them. Triangle p owns the normals from 100 + 3 * p
        // on.
        KZelMesh* mesh = MakeMesh({{0, 1, 2}, {2, 1, 3}, {3, 1, 4}, {4, 1, 0}}, 5,
                                  {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(2, 0, 0),
                                   KZelVector4(3, 0, 0), KZelVector4(4, 0, 0)});
        std::vector<double> normals;
        for (int i = 0; i < 12; ++i)
            normals.push_back(100 + i);
        AddElement(mesh, kNormals, E::eByPolygonVertex, E::eDirect, normals);
        AddElement(mesh, kUVs, E::eByVertice, E::eDirect, {10, 11, 12, 13, 14});
        AddElement(mesh, kLastUVs, E::eByVertice, E::eDirect, {0, 0, 0, 0, 0});
        AddElement(mesh, kColors, E::eByPolygon, E::eDirect, {50, 51, 52, 53});
        AddElement(mesh, kMaterials, E::eByPolygon, E::eIndexToDirect, {}, {0, 1, -1, 0});
        mNode = KZelNode::Create(mManager, "Body");
        mNode->SetNodeAttribute(mesh);
        mNode->AddMaterial(KZelSurfaceLambert::Create(mManager, "red"));
        mNode->AddMaterial(KZelSurfaceLambert::Create(mManager, "blue"));
        return mesh;
    }
    // Fetches a node's attribute as a mesh. Index 0 is the mesh that was split, and its parts
    // follow from 1.
    static KZelMesh* Part(KZelNode* node, int index)
    {
        return KZelCheckedCast<KZelMesh>(node->GetNodeAttributeByIndex(index));
    }

    // Belongs to the latest MakeBody call. A test that builds a second body has to save this
    // pointer first if it still needs the first node.
    KZelNode* mNode = nullptr;
};

TEST_F(SplitTest, OneMeshPerMaterialAndOneForPolygonsWithout)
{
    KZelMesh* mesh = MakeBody();
    // The second node shares the same mesh. It must receive the very same part objects and not
    // copies, which the loop below checks by comparing pointers.
    KZelNode* twin = KZelNode::Create(mManager, "Twin");
    twin->AddNodeAttribute(mesh);
    ASSERT_TRUE(OpenConverter(mManager).SplitMeshPerMaterial(mesh));

    ASSERT_EQ(mNode->GetNodeAttributeCount(), 4);
    EXPECT_EQ(mNode->GetNodeAttribute(), mesh) << "the mesh stays the node's default";
    ASSERT_EQ(twin->GetNodeAttributeCount(), 4);
    struct Expected
    {
        const char* name;
        Polygons polygons;
        std::vector<double> xs, normals, uvs, colors;
        int material;
    };
    // Body_0 takes triangles 0, 1, 2 and 4, 1, 0. Points are numbered in the order in which they
    // are first used, so old points 0, 1, 2, 4 become 0 to 3 and the second triangle becomes 3, 1,
    // 0. Its normals come from corners 9 to 11.
    const Expected expected[] = {
        {"Body_0", {{0, 1, 2}, {3, 1, 0}}, {0, 1, 2, 4}, {100, 101, 102, 109, 110, 111}, {10, 11, 12, 14}, {50, 53}, 0},
        {"Body_1", {{0, 1, 2}}, {2, 1, 3}, {103, 104, 105}, {12, 11, 13}, {51}, 1},
        {"Body_2", {{0, 1, 2}}, {3, 1, 4}, {106, 107, 108}, {13, 11, 14}, {52}, 2},
    };
    for (int i = 0; i < 3; ++i) {
        const Expected& e = expected[i];
        KZelMesh* part = Part(mNode, i + 1);
        ASSERT_NE(part, nullptr) << e.name;
        EXPECT_EQ(Part(twin, i + 1), part) << e.name;
        EXPECT_STREQ(part->GetName(), e.name);
        EXPECT_EQ(AllCorners(part), e.polygons) << e.name;
        EXPECT_EQ(Xs(part), e.xs) << e.name;
        EXPECT_EQ(DirectOf(part, kNormals), e.normals) << e.name;
        EXPECT_EQ(DirectOf(part, kUVs), e.uvs) << e.name;
        EXPECT_EQ(DirectOf(part, kColors), e.colors) << e.name;
        // The polygon without a material ends up in the last part, whose index 2 is one past the
        // node's two materials.
        EXPECT_EQ(IndexOf(part, kMaterials), std::vector<double>{static_cast<double>(e.material)}) << e.name;
        EXPECT_EQ(part->GetLayer(0)->GetMaterials()->GetMappingMode(), E::eAllSame) << e.name;
        EXPECT_EQ(part->GetLayer(0)->GetUVs(E::eVectorDisplacementTextures), nullptr) << e.name;
    }
    EXPECT_EQ(mesh->GetPolygonCount(), 4) << "the mesh is left whole";
}

TEST_F(SplitTest, IndicesPastTheMaterialsAndBadCornersGoNowhereUsual)
{
    KZelMesh* mesh = MakeBody();
    // The last polygon names a point that does not exist.
    mesh->BeginPolygon();
    for (int point : {0, 1, 9})
        mesh->AddPolygon(point);
    // Five polygons get three indices. The first goes to material 0, the third to material 1.
    // Index 7 is past the two materials, and the last two polygons have no index, so these three
    // fall to the part without material.
    Fill(zelconversion::ArraysOf(mesh->GetLayer(0), kMaterials).mIndex, {0, 7, 1});
    ASSERT_TRUE(OpenConverter(mManager).SplitMeshPerMaterial(mesh));
    ASSERT_EQ(mNode->GetNodeAttributeCount(), 4);
    EXPECT_EQ(AllCorners(Part(mNode, 1)), (Polygons{{0, 1, 2}}));
    EXPECT_EQ(Xs(Part(mNode, 2)), (std::vector<double>{3, 1, 4}));
    // That part keeps triangles 2, 1, 3 and 4, 1, 0, renumbered as 0, 1, 2 and 3, 1, 4. The
    // polygon that names point 9 is left out as a whole.
    EXPECT_EQ(AllCorners(Part(mNode, 3)), (Polygons{{0, 1, 2}, {3, 1, 4}}));
    EXPECT_EQ(Xs(Part(mNode, 3)), (std::vector<double>{2, 1, 3, 4, 0}))
        << "past the materials or past the indices: the part without material";
}

// Separates two outcomes that both leave the node unchanged. If one part would hold everything,
// the call succeeds without making it; if the mesh cannot be split from, it returns false.
TEST_F(SplitTest, NothingToSplitOrNothingToSplitFrom)
{
    OpenConverter converter(mManager);
    KZelMesh* allSame = MakeBody();
    allSame->GetLayer(0)->GetMaterials()->SetMappingMode(E::eAllSame);
    EXPECT_TRUE(converter.SplitMeshPerMaterial(allSame));
    EXPECT_EQ(mNode->GetNodeAttributeCount(), 1);

    KZelMesh* single = MakeBody();
    mNode->RemoveAllMaterials();
    mNode->AddMaterial(KZelSurfaceLambert::Create(mManager, "only"));
    Fill(zelconversion::ArraysOf(single->GetLayer(0), kMaterials).mIndex, {0, 0, 0, 0});
    EXPECT_TRUE(converter.SplitMeshPerMaterial(single));
    EXPECT_EQ(mNode->GetNodeAttributeCount(), 1);

    // Materials in two layers could assign one polygon to two parts, and the call refuses such a
    // mesh.
    KZelMesh* twoLayers = MakeBody();
    twoLayers->CreateLayer();
    twoLayers->GetLayer(1)->CreateLayerElementOfType(E::eMaterial);
    EXPECT_FALSE(converter.SplitMeshPerMaterial(twoLayers));

    KZelMesh* beside = MakeBody();
    KZelMesh* main = MakeMesh({{0, 1, 2}}, 3);
    // The body's node now has another mesh as its geometry, and the body is added again behind it.
    // The parts would belong beside the default geometry, so the call refuses a mesh that is not
    // the default.
    mNode->SetNodeAttribute(main);
    mNode->AddNodeAttribute(beside);
    EXPECT_FALSE(converter.SplitMeshPerMaterial(beside)) << "the node's geometry is another mesh";
    EXPECT_EQ(mNode->GetNodeAttributeCount(), 2);

    EXPECT_FALSE(converter.SplitMeshPerMaterial(MakeSquares()));
    EXPECT_FALSE(converter.SplitMeshPerMaterial(nullptr));
}

TEST_F(SplitTest, EveryMeshOfASceneIsVisited)
{
    KZelScene* scene = KZelScene::Create(mManager, "scene");
    KZelMesh* first = MakeBody();
    // The second MakeBody overwrites mNode, so the first node is saved here for the check at the
    // end.
    KZelNode* body = mNode;
    KZelMesh* second = MakeBody();
    KZelMesh* loose = MakeSquares();
    // The mesh without a node is connected between the two that can be split. One failure makes
    // the result false but must not end the walk over the scene.
    for (KZelMesh* mesh : {first, loose, second})
        scene->ConnectSrcObject(mesh);
    OpenConverter converter(mManager);
    EXPECT_FALSE(converter.SplitMeshesPerMaterial(scene)) << "a mesh without a node fails";
    EXPECT_EQ(body->GetNodeAttributeCount(), 4);
    EXPECT_EQ(mNode->GetNodeAttributeCount(), 4) << "the meshes after it are still split";
    EXPECT_FALSE(converter.SplitMeshesPerMaterial(nullptr));
}

} // namespace
} // namespace zeltest
