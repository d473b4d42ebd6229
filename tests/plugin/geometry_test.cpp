// Geometry between the host and the SDK: the kinds, control points, layers and blend shapes,
// both ways, and through the polygon-mesh converter.

#include "hostfixture.h"

#include "geometry/kzelboundary.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayer.h"
#include "geometry/kzelline.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelnurbscurve.h"
#include "geometry/kzelnurbssurface.h"
#include "geometry/kzelpatch.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelsurfacephong.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kmesh.h"
#include "plugin/zelam.h"
#include "plugin/zelamgeometry.h"
#include "io/kzelexporter.h"
#include "manager/kzelsdkmanager.h"
#include "support/hostgeometrychecks.h"
#include "support/regressions.h"
#include "support/scratchfolder.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace sdk = zelsdk_2012_0;
using E = sdk::KZelLayerElement;

namespace {

// Each test runs inside one open file operation. The constructor begins it and the destructor ends
// it while mPlugin is still alive, so SDK objects created through Scene() belong to a scene the
// plug-in knows during the whole test body.
class PluginGeometry : public HostTest
{
protected:
    PluginGeometry()
    {
        // A constructor cannot use the ASSERT macros, because they return from the function. A
        // failure here therefore marks the test as failed but still lets its body run.
        EXPECT_TRUE(mPlugin.BeginFileOperation(KEntity_GetMain(), (mHome / "geometry.zel").c_str()));
    }
    ~PluginGeometry() override { mPlugin.EndFileOperation(); }

    sdk::KZelScene* Scene() { return mPlugin.GetSdkScene(); }

    /// A unit quad and a triangle over five points, in one node.
    sdk::KZelMesh* Quad(const char* name = "QuadShape")
    {
        // The mesh gets no node here; tests that need materials or textures attach one themselves.
        // Both polygons run counter-clockwise in the plane z = 0, so their normals point to +z.
        // The fourth component is 0.5 rather than 1 so that a test can tell a copied value from a
        // default one.
        sdk::KZelMesh* mesh = sdk::KZelMesh::Create(Scene(), name);
        mesh->InitControlPoints(5);
        const double points[5][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}};
        for (int i = 0; i < 5; ++i)
            mesh->SetControlPointAt(sdk::KZelVector4(points[i][0], points[i][1], points[i][2], 0.5), i);
        // The 7 is the polygon group, read back as mGroup after the import. The triangle below
        // passes -1 in its place. It shares the edge between points 1 and 2 with the quad and is
        // the sole user of point 4.
        mesh->BeginPolygon(-1, -1, 7, false);
        for (int corner : {0, 1, 2, 3})
            mesh->AddPolygon(corner);
        mesh->BeginPolygon(-1, -1, -1, false);
        for (int corner : {1, 4, 2})
            mesh->AddPolygon(corner);
        return mesh;
    }

    std::unique_ptr<KGeometry> Import(sdk::KZelGeometry* geometry)
    {
        // The caller of ImportGeometry owns the result, so it goes straight into a unique_ptr and
        // is freed even when an ASSERT leaves the test early. A null result stays a null pointer
        // that tests can compare.
        return std::unique_ptr<KGeometry>(mPlugin.ImportGeometry(geometry));
    }

    // As a member of the derived fixture, the plug-in is built after the HostTest base and
    // destroyed before it, so whatever the base sets up outlives it.
    ZelAM mPlugin;
};

// Components 0 to 3 are x, y, z and w, or red, green, blue and alpha for colours. The index is not
// checked.
float At(const KLayerFloat4& v, int i) { return v.mData[i]; }

TEST_F(PluginGeometry, AMeshWithoutNormalsArrivesWithComputedOnes)
{
    sdk::KZelMesh* source = Quad();
    auto host = Import(source);
    ASSERT_NE(host, nullptr);
    auto* mesh = dynamic_cast<KMesh*>(host.get());
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->GetObjectFullName().Buffer(), "QuadShape");
    ASSERT_EQ(mesh->GetPolygonCount(), 2);
    EXPECT_EQ(mesh->GetPolygons()[0].mIndex, 0);
    EXPECT_EQ(mesh->GetPolygons()[0].mSize, 4);
    EXPECT_EQ(mesh->GetPolygons()[0].mGroup, 7);
    // mIndex is the polygon's start in the flat corner list, not its number. The quad takes places
    // 0 to 3, so the triangle starts at 4.
    EXPECT_EQ(mesh->GetPolygons()[1].mIndex, 4);
    EXPECT_EQ(mesh->GetPolygonVertices(), (std::vector<int>{0, 1, 2, 3, 1, 4, 2}));
    // Control points keep their four components.
    ASSERT_EQ(mesh->GetControlPointCount(), 5);
    EXPECT_EQ(At(mesh->GetControlPoints()[4], 0), 2.0f);
    EXPECT_EQ(At(mesh->GetControlPoints()[4], 3), 0.5f);

    ASSERT_GE(mesh->GetLayerCount(), 1);
    KLayerElementNormal* normals = mesh->GetLayer(0)->GetNormals();
    ASSERT_NE(normals, nullptr);
    // The source has no normal element, so the importer must make one: one normal for each of the
    // five control points, stored directly without an index array.
    EXPECT_EQ(normals->GetMappingMode(), KLayerElement::eByControlPoint);
    EXPECT_EQ(normals->GetReferenceMode(), KLayerElement::eDirect);
    ASSERT_EQ(normals->GetDirectArray().size(), 5u);
    // Each point touches faces in the plane z = 0 only. For point 4 the triangle gives (1,0,0) x
    // (0,1,0) = (0,0,1). The tolerance leaves room for normalising, while the fourth component
    // must be exactly 1.
    for (const KLayerFloat4& n : normals->GetDirectArray()) {
        EXPECT_NEAR(At(n, 2), 1.0f, 1e-6);
        EXPECT_EQ(At(n, 3), 1.0f);
    }
    EXPECT_NE(mesh->GetNormals(), nullptr);
}

TEST_F(PluginGeometry, MaterialIndicesAllSameMinusOneBecomesZeroAndUnknownOnesAreSkipped)
{
    struct Case
    {
        E::EMappingMode mapping;
        std::vector<int> in;
        std::vector<int> out;
    };
    // With one material the sole valid index is 0. A -1 under eAllSame is turned into 0, but under
    // eByPolygon it stays -1, and any index outside the node's materials also becomes -1. The
    // array keeps its length, so later entries still match their polygons.
    const Case cases[] = {
        {E::eAllSame, {-1}, {0}},
        {E::eAllSame, {0}, {0}},
        // The node has one material: 1 and -5 name none.
        {E::eByPolygon, {0, 1}, {0, -1}},
        {E::eByPolygon, {-5, -1}, {-1, -1}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh mesh and node, so materials and layers from one round cannot
        // change the valid range or the layer numbers of the next.
        sdk::KZelMesh* source = Quad();
        sdk::KZelNode* node = sdk::KZelNode::Create(Scene(), "Quad");
        node->SetNodeAttribute(source);
        node->AddMaterial(sdk::KZelSurfacePhong::Create(Scene(), "Red"));
        // The layer has to exist before GetLayer(0) can be used to attach the element. The node
        // must already hold the mesh and the material when the import runs, because the index
        // range comes from the node.
        source->CreateLayer();
        auto* materials = sdk::KZelLayerElementMaterial::Create(source, "mats");
        source->GetLayer(0)->SetMaterials(materials);
        materials->SetMappingMode(c.mapping);
        materials->SetReferenceMode(E::eIndexToDirect);
        for (int index : c.in)
            materials->GetIndexArray().Add(index);

        auto host = Import(source);
        ASSERT_NE(host, nullptr);
        KLayerElementMaterial* imported = host->GetLayer(0)->GetMaterials();
        ASSERT_NE(imported, nullptr);
        EXPECT_STREQ(imported->GetName(), "mats");
        EXPECT_EQ(imported->GetMappingMode(), c.mapping);
        EXPECT_EQ(imported->GetIndexArray(), c.out) << c.in[0];
    }
}

TEST_F(PluginGeometry, TextureIndicesBecomePlacesAmongTheNodesTextures)
{
    sdk::KZelMesh* source = Quad();
    sdk::KZelNode* node = sdk::KZelNode::Create(Scene(), "Quad");
    node->SetNodeAttribute(source);
    auto* wood = sdk::KZelFileTexture::Create(Scene(), "Wood");
    auto* stone = sdk::KZelFileTexture::Create(Scene(), "Stone");
    auto* loose = sdk::KZelFileTexture::Create(Scene(), "Loose");
    // The order of connection sets the numbers the host uses: Wood is texture 0 and Stone is
    // texture 1. Loose stays in the scene but is not connected to the node, so it has no number.
    node->ConnectSrcObject(wood);
    node->ConnectSrcObject(stone);
    source->CreateLayer();
    auto* textures = sdk::KZelLayerElementTexture::Create(source, "diffuse");
    source->GetLayer(0)->SetTextures(E::eDiffuseTextures, textures);
    textures->SetMappingMode(E::eByPolygon);
    textures->SetBlendMode(sdk::KZelLayerElementTexture::eAdd);
    textures->SetAlpha(0.25);
    // The element's own list has a different order from the node's: Stone is entry 0 and Loose is
    // entry 1. An importer that copied the indices unchanged would give 0 for Stone instead of 1.
    textures->GetDirectArray().Add(stone);
    textures->GetDirectArray().Add(loose);
    // Element entry 0 is the node's texture 1, entry 1 is not on the node, 5 is no entry.
    for (int index : {0, 1, 5, -1})
        textures->GetIndexArray().Add(index);

    auto host = Import(source);
    ASSERT_NE(host, nullptr);
    KLayerElementTexture* imported = host->GetLayer(0)->GetTextures(E::eDiffuseTextures);
    ASSERT_NE(imported, nullptr);
    // Each index goes through the element's list to a texture and then to that texture's place on
    // the node. 0 finds Stone and gives 1; 1 finds Loose, which has no place, and gives -1; 5 is
    // past the list's two entries and gives -1; -1 stays -1. All four entries arrive although the
    // mesh has two polygons.
    EXPECT_EQ(imported->GetIndexArray(), (std::vector<int>{1, -1, -1, -1}));
    EXPECT_EQ(imported->GetBlendMode(), 1);
    EXPECT_DOUBLE_EQ(imported->GetAlpha(), 0.25);
    EXPECT_EQ(imported->GetReferenceMode(), KLayerElement::eIndexToDirect);
}

TEST_F(PluginGeometry, EveryLayerAndElementKindArrives)
{
    sdk::KZelMesh* source = Quad();
    // The loop works whatever number of layers a new mesh starts with. The elements go into layer
    // 1 so that an importer which reads the first layer alone, or merges layers, fails the test.
    while (source->GetLayerCount() < 2)
        source->CreateLayer();
    sdk::KZelLayer* layer = source->GetLayer(1);
    auto* colors = sdk::KZelLayerElementVertexColor::Create(source, "paint");
    colors->SetMappingMode(E::eByPolygon);
    colors->SetReferenceMode(E::eIndexToDirect);
    // The four components differ, so a swapped channel shows up. Both index entries point at this
    // one colour, which must arrive as one shared entry and not be unrolled for each polygon.
    colors->GetDirectArray().Add(sdk::KZelColor(0.5, 0.25, 1.0, 0.75));
    colors->GetIndexArray().Add(0);
    colors->GetIndexArray().Add(0);
    layer->SetVertexColors(colors);
    auto* smoothing = sdk::KZelLayerElementSmoothing::Create(source, "");
    smoothing->SetMappingMode(E::eByPolygon);
    smoothing->GetDirectArray().Add(1);
    smoothing->GetDirectArray().Add(258); // narrowed to the host's byte
    layer->SetSmoothing(smoothing);
    auto* visibility = sdk::KZelLayerElementVisibility::Create(source, "");
    visibility->SetMappingMode(E::eByPolygon);
    visibility->GetDirectArray().Add(true);
    visibility->GetDirectArray().Add(false);
    layer->SetVisibility(visibility);
    auto* groups = sdk::KZelLayerElementPolygonGroup::Create(source, "");
    // With the eIndex reference the group numbers live in the index array itself, so the direct
    // array is expected to stay empty on the host side.
    groups->SetMappingMode(E::eByPolygon);
    groups->SetReferenceMode(E::eIndex);
    groups->GetIndexArray().Add(3);
    groups->GetIndexArray().Add(4);
    layer->SetPolygonGroups(groups);
    auto* uvs = sdk::KZelLayerElementUV::Create(source, "map2");
    uvs->SetMappingMode(E::eByVertice);
    uvs->GetDirectArray().Add(sdk::KZelVector2(0.5, 0.125));
    // UV sets are filed by texture channel. This one belongs to the bump channel, and the test
    // later checks that the diffuse channel of the same layer remains empty.
    layer->SetUVs(uvs, E::eBumpTextures);

    auto host = Import(source);
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(host->GetLayerCount(), 2);
    KLayer* imported = host->GetLayer(1);
    ASSERT_NE(imported->GetVertexColors(), nullptr);
    EXPECT_STREQ(imported->GetVertexColors()->GetName(), "paint");
    EXPECT_EQ(imported->GetVertexColors()->GetIndexArray(), (std::vector<int>{0, 0}));
    ASSERT_EQ(imported->GetVertexColors()->GetDirectArray().size(), 1u);
    EXPECT_EQ(At(imported->GetVertexColors()->GetDirectArray()[0], 1), 0.25f);
    EXPECT_EQ(At(imported->GetVertexColors()->GetDirectArray()[0], 3), 0.75f);
    ASSERT_NE(imported->GetSmoothing(), nullptr);
    // The host keeps smoothing in one byte, so 258 arrives as 258 - 256 = 2. Visibility flags are
    // stored in bytes too, as 1 and 0.
    EXPECT_EQ(imported->GetSmoothing()->GetDirectArray(), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(imported->GetSmoothing()->GetReferenceMode(), KLayerElement::eDirect);
    ASSERT_NE(imported->GetVisibility(), nullptr);
    EXPECT_EQ(imported->GetVisibility()->GetDirectArray(), (std::vector<uint8_t>{1, 0}));
    ASSERT_NE(imported->GetPolygonGroups(), nullptr);
    EXPECT_EQ(imported->GetPolygonGroups()->GetIndexArray(), (std::vector<int>{3, 4}));
    EXPECT_TRUE(imported->GetPolygonGroups()->GetDirectArray().empty());
    ASSERT_NE(imported->GetUVs(E::eBumpTextures), nullptr);
    EXPECT_EQ(imported->GetUVs(E::eDiffuseTextures), nullptr);
    EXPECT_EQ(imported->GetUVs(E::eBumpTextures)->GetDirectArray()[0].mData[1], 0.125f);
    // No normals were put into this layer, and the import must not add any here. Computed normals
    // for a mesh without its own belong in layer 0.
    EXPECT_EQ(imported->GetNormals(), nullptr);
}

TEST_F(PluginGeometry, ShapesKeepNormalsOnlyByControlPointAndDirect)
{
    struct Case
    {
        E::EMappingMode mapping;
        E::EReferenceMode reference;
        bool normals;
    };
    // The host keeps a shape's normals in one form alone: one for each control point, stored
    // directly. The first case meets both conditions, and each of the others breaks one of them.
    const Case cases[] = {{E::eByVertice, E::eDirect, true},
                          {E::eByPolygonVertex, E::eDirect, false},
                          {E::eByVertice, E::eIndexToDirect, false}};
    for (const Case& c : cases) {
        sdk::KZelMesh* source = Quad();
        sdk::KZelShape* shape = sdk::KZelShape::Create(Scene(), "Smile");
        // A point beyond the base's count is dropped; one short keeps the base's point.
        const int points = c.normals ? 6 : 4;
        shape->InitControlPoints(points);
        // When there are six points, the sixth repeats point 0 to fill the surplus slot. The
        // copies equal the base, so after the next statement point 2 is the one real change the
        // shape makes.
        for (int i = 0; i < points; ++i)
            shape->SetControlPointAt(source->GetControlPointAt(i < 5 ? i : 0), i);
        shape->SetControlPointAt(sdk::KZelVector4(0, 0, 3, 0.5), 2);
        // InitNormals also creates layer 0 with its normal element, which the next line reads. It
        // makes six normals in every case, even when the shape has four points.
        shape->InitNormals(6);
        sdk::KZelLayerElementNormal* normals = shape->GetLayer(0)->GetNormals();
        normals->SetMappingMode(c.mapping);
        normals->SetReferenceMode(c.reference);
        ASSERT_GE(source->AddShape(shape, "Smile"), 0);

        auto host = Import(source);
        ASSERT_NE(host, nullptr);
        ASSERT_EQ(host->GetShapeCount(), 1);
        KShape* imported = host->GetShape(0);
        EXPECT_STREQ(host->GetShapeName(0), "Smile");
        EXPECT_TRUE(imported->IsCompressed());
        EXPECT_EQ(imported->HasNormals(), c.normals);
        // An imported shape is compressed and holds just the points that differ from the base.
        // Expand needs the base's points, normals and count to fill in the rest before single
        // points can be read by index.
        KShape::Expand(imported, host->GetControlPoints(), host->GetNormals(), host->GetControlPointCount());
        ASSERT_EQ(imported->GetControlPointCount(), 5);
        EXPECT_EQ(At(imported->GetControlPoints()[2], 2), 3.0f);
        // Point 2 was given 0.5 as its fourth component but arrives with 1. The mesh's own control
        // points keep the value they came with.
        EXPECT_EQ(At(imported->GetControlPoints()[2], 3), 1.0f);
        EXPECT_EQ(At(imported->GetControlPoints()[1], 0), 1.0f);
        // In the four-point cases the shape has no point 4, so x = 2 can come from the base alone.
        EXPECT_EQ(At(imported->GetControlPoints()[4], 0), 2.0f);
    }
}

TEST_F(PluginGeometry, APolygonOutsideThePointsIsSkipped)
{
    // The mesh has points 0 to 4. The first added polygon goes above that range with 99, the
    // second below it with -2, and each also has valid corners, so one bad corner must be enough
    // to drop the polygon.
    sdk::KZelMesh* source = Quad();
    source->BeginPolygon(-1, -1, -1, false);
    for (int corner : {0, 99, 1})
        source->AddPolygon(corner);
    source->BeginPolygon(-1, -1, -1, false);
    for (int corner : {3, -2, 1})
        source->AddPolygon(corner);
    auto host = Import(source);
    auto* mesh = dynamic_cast<KMesh*>(host.get());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetPolygonCount(), 2);
    // The two bad polygons are gone from the polygon list, but their corners remain in the flat
    // list: 4 + 3 + 3 + 3 = 13. Elements stored by polygon corner therefore still line up with the
    // corner positions of the source.
    EXPECT_EQ(mesh->GetPolygonVertexCount(), 13);
}

TEST_F(PluginGeometry, EveryKindBuildsItsHostClassAndOthersNone)
{
    auto* nurb = sdk::KZelNurb::Create(Scene(), "Nurb");
    nurb->SetOrder(4, 3);
    nurb->SetStep(5, 6);
    nurb->SetApplyFlipUV(true);
    // The counts must be set before the vectors are written, because they fix the vector sizes.
    // Four points in U give four multiplicities, and 4 x 3 gives the 12 control points checked
    // below.
    nurb->InitControlPoints(4, sdk::KZelNurb::eOpen, 3, sdk::KZelNurb::eOpen);
    nurb->GetUMultiplicityVector()[2] = 2;
    nurb->GetUKnotVector()[7] = 1.5;
    auto host = Import(nurb);
    auto* hostNurb = dynamic_cast<KNurb*>(host.get());
    ASSERT_NE(hostNurb, nullptr);
    EXPECT_EQ(hostNurb->GetUOrder(), 4);
    EXPECT_EQ(hostNurb->GetVStep(), 6);
    EXPECT_TRUE(hostNurb->GetApplyFlipUV());
    EXPECT_EQ(hostNurb->GetControlPointCount(), 12);
    ASSERT_EQ(hostNurb->GetUKnotCount(), nurb->GetUKnotCount());
    // The host stores these knots as floats. 1.5 has an exact binary form, so it can be compared
    // without a tolerance.
    EXPECT_EQ(hostNurb->GetUKnotVector()[7], 1.5f);
    ASSERT_EQ(hostNurb->GetUMultiplicityVector().size(), 4u);
    EXPECT_EQ(hostNurb->GetUMultiplicityVector()[2], 2);

    auto* surface = sdk::KZelNurbsSurface::Create(Scene(), "Surface");
    surface->SetOrder(2, 2);
    surface->SetFlipNormals(true);
    surface->InitControlPoints(2, sdk::KZelNurbsSurface::eOpen, 2, sdk::KZelNurbsSurface::eOpen);
    // Assigning to host frees the geometry of the section before, and the raw pointer cast from it
    // dangles from here on. Finish all checks on one kind before importing the next.
    host = Import(surface);
    auto* hostSurface = dynamic_cast<KNurbsSurface*>(host.get());
    ASSERT_NE(hostSurface, nullptr);
    EXPECT_TRUE(hostSurface->GetFlipNormals());
    EXPECT_EQ(hostSurface->GetVKnotCount(), surface->GetVKnotCount());

    auto* curve = sdk::KZelNurbsCurve::Create(Scene(), "Curve");
    curve->SetOrder(3);
    curve->SetStep(8);
    curve->InitControlPoints(5, sdk::KZelNurbsCurve::eOpen);
    curve->GetKnotVector()[3] = 0.25;
    host = Import(curve);
    auto* hostCurve = dynamic_cast<KNurbsCurve*>(host.get());
    ASSERT_NE(hostCurve, nullptr);
    EXPECT_EQ(hostCurve->GetOrder(), 3);
    EXPECT_EQ(hostCurve->GetStep(), 8);
    EXPECT_EQ(hostCurve->GetControlPointCount(), 5);
    ASSERT_EQ(hostCurve->GetKnotCount(), curve->GetKnotCount());
    EXPECT_EQ(hostCurve->GetKnotVector()[3], 0.25);

    auto* line = sdk::KZelLine::Create(Scene(), "Line");
    line->InitControlPoints(3);
    for (int point : {0, 1, 2, 0})
        line->AddPointIndex(point);
    // End points are positions in the index list, not control point numbers: 3 is valid because
    // the list has four entries, although the line has just points 0 to 2. Here they split the
    // list into the pieces 0, 1 and 2, 0.
    line->AddEndPoint(1);
    line->AddEndPoint(3);
    host = Import(line);
    auto* hostLine = dynamic_cast<KLine*>(host.get());
    ASSERT_NE(hostLine, nullptr);
    EXPECT_EQ(hostLine->GetIndexArray(), (std::vector<int>{0, 1, 2, 0}));
    EXPECT_EQ(hostLine->GetEndPoints(), (std::vector<int>{1, 3}));

    auto* patch = sdk::KZelPatch::Create(Scene(), "Patch");
    patch->SetClosed(true, false);
    patch->SetVCapped(false, true);
    patch->InitControlPoints(4, sdk::KZelPatch::eBezier, 4, sdk::KZelPatch::eBezier);
    host = Import(patch);
    auto* hostPatch = dynamic_cast<KPatch*>(host.get());
    ASSERT_NE(hostPatch, nullptr);
    EXPECT_TRUE(hostPatch->GetUClosed());
    EXPECT_TRUE(hostPatch->GetVCappedTop());
    EXPECT_EQ(hostPatch->GetControlPointCount(), 16);

    // A boundary has no host class, and a null geometry is accepted as input. Both calls give
    // null, so there is nothing to own and the Import wrapper is not needed.
    EXPECT_EQ(mPlugin.ImportGeometry(sdk::KZelBoundary::Create(Scene(), "Boundary")), nullptr);
    EXPECT_EQ(mPlugin.ImportGeometry(nullptr), nullptr);
}

TEST_F(PluginGeometry, ThePolymeshConverterMakesAndPairsTheGeometryOnce)
{
    sdk::KZelMesh* source = Quad();
    sdk::KZelNode* first = sdk::KZelNode::Create(Scene(), "First");
    sdk::KZelNode* second = sdk::KZelNode::Create(Scene(), "Second");
    first->SetNodeAttribute(source);
    second->SetNodeAttribute(source);
    KObject* a = nullptr;
    KObject* b = nullptr;
    // The last argument chooses the direction: 0 reads from the SDK node into the host, and 1,
    // used in the export test further down, writes the other way. The null pointer passed in is
    // replaced by the new host object.
    mPlugin.ConvertPolymesh(a, first, 0);
    mPlugin.ConvertPolymesh(b, second, 0);
    // The test takes over both model objects before the first ASSERT can return. The shared
    // geometry is not among them, since it belongs to the entity given to BeginFileOperation.
    std::unique_ptr<KObject> ownA(a), ownB(b);
    auto* meshA = dynamic_cast<KModelPolymesh*>(a);
    auto* meshB = dynamic_cast<KModelPolymesh*>(b);
    ASSERT_NE(meshA, nullptr);
    ASSERT_NE(meshB, nullptr);
    ASSERT_NE(meshA->GetGeometry(), nullptr);
    // Two nodes share one attribute, so the second conversion must find the geometry made by the
    // first instead of building another. The lookup below relies on the same pairing.
    EXPECT_EQ(meshA->GetGeometry(), meshB->GetGeometry());
    EXPECT_TRUE(meshA->GetGeometry()->Is(KMesh::ClassId));
    EXPECT_EQ(mPlugin.FindHostObjectOfAttribute(source), meshA->GetGeometry());
    // The operation's entity owns the geometry.
    EXPECT_EQ(KEntity_GetMain()->FindObjectByName("QuadShape"), meshA->GetGeometry());
}

// ---- Export ----

/// A host geometry of a kind the export does not know.
class ShapeLikeGeometry : public KGeometry
{
public:
    using KGeometry::KGeometry;
    int GetAttributeType() const override { return 17; }
};

/// A host quad: four points, one polygon, layers made by the caller.
std::unique_ptr<KMesh> HostQuad()
{
    auto mesh = std::make_unique<KMesh>("HostQuadShape");
    mesh->InitControlPoints(4);
    const float points[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // The fourth component 0.25 makes the export rule visible: a mesh's points leave with 1, while
    // a shape's points keep the host's value.
    for (int i = 0; i < 4; ++i)
        mesh->GetControlPoints()[i] = KLayerFloat4{{points[i][0], points[i][1], points[i][2], 0.25f}};
    mesh->GetPolygonVertices() = {0, 1, 2, 3};
    // The three numbers are the start in the corner list, the corner count and the group. Start
    // plus count must stay within the four corners set above.
    mesh->GetPolygons().push_back(KMeshPolygon{0, 4, 2});
    return mesh;
}

TEST_F(PluginGeometry, ExportOfUnknownKindsAndMissingGeometryGivesNone)
{
    KModelPolymesh model("Model");
    EXPECT_EQ(ZelAM_CreateSdkGeometry(Scene(), &model), nullptr);
    ShapeLikeGeometry shape("ShapeShape");
    // The model only points at its geometry and does not delete it, so objects on the stack can be
    // passed in. The model is empty for the first check, then holds one unsupported kind after
    // another.
    model.SetGeometry(&shape);
    EXPECT_EQ(ZelAM_CreateSdkGeometry(Scene(), &model), nullptr);
    KGeometry plain("PlainShape");
    model.SetGeometry(&plain);
    EXPECT_EQ(ZelAM_CreateSdkGeometry(Scene(), &model), nullptr);
    EXPECT_EQ(ZelAM_CreateSdkGeometry(nullptr, &model), nullptr);
}

/// A host geometry that reports the mesh kind without being a host mesh.
class MeshLikeGeometry : public KGeometry
{
public:
    using KGeometry::KGeometry;
    int GetAttributeType() const override { return 4; }
};

// The export makes no node for a mesh whose geometry it cannot make: the look-ahead must
// agree with the export itself, or a mesh with a real geometry would lose its node.
TEST_F(PluginGeometry, TheLookAheadAgreesWithTheExportOnEveryKind)
{
    auto nurb = std::make_unique<KNurb>("NurbShape");
    nurb->InitControlPoints(4, 0, 5, 0);
    auto curve = std::make_unique<KNurbsCurve>("CurveShape");
    curve->InitControlPoints(3, 0);
    auto line = std::make_unique<KLine>("LineShape");
    line->InitControlPoints(2);
    auto patch = std::make_unique<KPatch>("PatchShape");
    patch->InitControlPoints(4, 2, 4, 2);
    auto quad = HostQuad();
    ShapeLikeGeometry shape("ShapeShape");
    MeshLikeGeometry meshLike("MeshLikeShape");
    KGeometry plain("PlainShape");
    // Each geometry is paired with whether the export can make it. MeshLikeGeometry is the subtle
    // case: it reports the type number of a mesh but is no KMesh, so trusting the number alone
    // would promise a mesh that cannot be built.
    const struct
    {
        KGeometry* mGeometry;
        bool mMade;
    } cases[] = {{nullptr, false},    {&shape, false},      {&meshLike, false},    {&plain, false},
                 {nurb.get(), true},  {curve.get(), true},  {line.get(), true},    {patch.get(), true},
                 {quad.get(), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mGeometry ? c.mGeometry->GetObjectFullName().Buffer() : "none");
        KModelPolymesh model("Model");
        model.SetGeometry(c.mGeometry);
        // The look-ahead takes no scene and is asked before anything is made. Both answers are
        // compared with the same expected value, so a kind added to just one of the two functions
        // fails here.
        EXPECT_EQ(ZelAM_CanCreateSdkGeometry(&model), c.mMade);
        EXPECT_EQ(ZelAM_CreateSdkGeometry(Scene(), &model) != nullptr, c.mMade);
    }
}

TEST_F(PluginGeometry, ExportCopiesPointsWithWOneAndEveryLayerUpToTheHostsCount)
{
    auto host = HostQuad();
    host->CreateLayer();
    host->CreateLayer();
    host->CreateLayer();
    KLayer* layer0 = host->GetLayer(0);
    auto* materials = KLayerElementMaterial::Create(host.get(), "mats");
    materials->SetMappingMode(KLayerElement::eAllSame);
    // The host element says eDirect yet carries its number in the index array. The export must
    // write eIndexToDirect instead, and it passes the 3 on unchanged even though the model has
    // been given no materials.
    materials->SetReferenceMode(KLayerElement::eDirect);
    materials->GetIndexArray() = {3};
    layer0->SetMaterials(materials);
    auto* smoothing = KLayerElementSmoothing::Create(host.get(), "");
    smoothing->SetMappingMode(KLayerElement::eByPolygon);
    smoothing->GetDirectArray() = {1};
    layer0->SetSmoothing(smoothing);
    auto* normals = KLayerElementNormal::Create(host.get(), "");
    normals->SetMappingMode(KLayerElement::eByControlPoint);
    // The normals start with 0 as their fourth component, and the export is expected to write 1.
    normals->GetDirectArray().assign(4, KLayerFloat4{{0, 0, 1, 0}});
    layer0->SetNormals(normals);
    // Each pair holds the host's alpha and the value expected after export. Alpha is limited to
    // the range 0 to 1, so 1.5 becomes 1.0 and -0.2 becomes 0.0.
    const double alphas[][2] = {{1.5, 1.0}, {-0.2, 0.0}};
    const int channels[] = {E::eDiffuseTextures, E::eReflectionFactorTextures};
    for (int i = 0; i < 2; ++i) {
        auto* textures = KLayerElementTexture::Create(host.get(), "tex");
        textures->SetMappingMode(KLayerElement::eAllSame);
        textures->GetIndexArray() = {0};
        textures->SetAlpha(alphas[i][0]);
        textures->SetBlendMode(2);
        layer0->SetTextures(channels[i], textures);
    }
    // Layer 1 stays empty; layer 2 has only UVs of the diffuse channel.
    auto* uvs = KLayerElementUV::Create(host.get(), "map1");
    uvs->SetMappingMode(KLayerElement::eByPolygonVertex);
    uvs->SetReferenceMode(KLayerElement::eIndexToDirect);
    uvs->GetDirectArray() = {KLayerFloat2{{0.5f, 0.25f}}};
    uvs->GetIndexArray() = {0, 0, 0, 0};
    host->GetLayer(2)->SetUVs(uvs, E::eDiffuseTextures);

    KModelPolymesh model("Quad");
    model.SetGeometry(host.get());
    sdk::KZelGeometry* made = ZelAM_CreateSdkGeometry(Scene(), &model);
    ASSERT_NE(made, nullptr);
    auto* mesh = dynamic_cast<sdk::KZelMesh*>(made);
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->GetName(), "HostQuadShape");
    ASSERT_EQ(mesh->GetPolygonCount(), 1);
    EXPECT_EQ(mesh->GetPolygonSize(0), 4);
    EXPECT_EQ(mesh->GetPolygonGroup(0), 2);
    EXPECT_EQ(mesh->GetPolygonVertex(0, 3), 3);
    ASSERT_EQ(mesh->GetControlPointsCount(), 4);
    EXPECT_EQ(mesh->GetControlPointAt(2)[0], 1.0);
    EXPECT_EQ(mesh->GetControlPointAt(2)[3], 1.0);

    // The empty layer 1 has to be exported as well. Leaving it out would move the UVs from layer 2
    // to layer 1 and change which elements belong together.
    ASSERT_EQ(mesh->GetLayerCount(), 3);
    sdk::KZelLayer* out0 = mesh->GetLayer(0);
    ASSERT_NE(out0->GetMaterials(), nullptr);
    EXPECT_STREQ(out0->GetMaterials()->GetName(), "mats");
    EXPECT_EQ(out0->GetMaterials()->GetReferenceMode(), E::eIndexToDirect);
    EXPECT_EQ(out0->GetMaterials()->GetMappingMode(), E::eAllSame);
    ASSERT_EQ(out0->GetMaterials()->GetIndexArray().GetCount(), 1);
    EXPECT_EQ(out0->GetMaterials()->GetIndexArray().GetAt(0), 3);
    ASSERT_NE(out0->GetSmoothing(), nullptr);
    EXPECT_EQ(out0->GetSmoothing()->GetReferenceMode(), E::eDirect);
    ASSERT_EQ(out0->GetSmoothing()->GetDirectArray().GetCount(), 1);
    EXPECT_EQ(out0->GetSmoothing()->GetDirectArray().GetAt(0), 1);
    ASSERT_NE(out0->GetNormals(), nullptr);
    EXPECT_EQ(out0->GetNormals()->GetDirectArray().GetAt(1)[3], 1.0);
    for (int i = 0; i < 2; ++i) {
        const auto* textures = out0->GetTextures(static_cast<E::ELayerElementType>(channels[i]));
        ASSERT_NE(textures, nullptr) << i;
        EXPECT_DOUBLE_EQ(textures->GetAlpha(), alphas[i][1]);
        EXPECT_EQ(textures->GetBlendMode(), sdk::KZelLayerElementTexture::eModulate);
        EXPECT_EQ(textures->GetIndexArray().GetCount(), 1);
    }
    sdk::KZelLayer* out1 = mesh->GetLayer(1);
    EXPECT_EQ(out1->GetNormals(), nullptr);
    EXPECT_EQ(out1->GetUVs(E::eDiffuseTextures), nullptr);
    sdk::KZelLayer* out2 = mesh->GetLayer(2);
    ASSERT_NE(out2->GetUVs(E::eDiffuseTextures), nullptr);
    EXPECT_EQ(out2->GetMaterials(), nullptr);
    EXPECT_EQ(out2->GetTextures(E::eDiffuseTextures), nullptr);
    EXPECT_EQ(out2->GetUVs(E::eDiffuseTextures)->GetIndexArray().GetCount(), 4);
    EXPECT_DOUBLE_EQ(out2->GetUVs(E::eDiffuseTextures)->GetDirectArray().GetAt(0)[1], 0.25);
}

TEST_F(PluginGeometry, ExportedShapesKeepTheHostsFourthComponentAndStayCompressed)
{
    auto host = HostQuad();
    host->CreateLayer();
    auto* normals = KLayerElementNormal::Create(host.get(), "");
    normals->SetMappingMode(KLayerElement::eByControlPoint);
    normals->GetDirectArray().assign(4, KLayerFloat4{{0, 0, 1, 1}});
    host->GetLayer(0)->SetNormals(normals);
    auto* shape = new KShape("Frown");
    shape->Init(4, true, false);
    // The shape begins as an exact copy of the base, including the fourth component and the
    // normals. After point 1 is changed below, Compress finds one point that differs, which is why
    // the stored count is 1.
    for (int i = 0; i < 4; ++i) {
        shape->GetControlPoints()[i] = host->GetControlPoints()[i];
        shape->GetNormals()[i] = normals->GetDirectArray()[static_cast<size_t>(i)];
    }
    shape->GetControlPoints()[1] = KLayerFloat4{{1, -1, 0, 0.75f}};
    KShape::Compress(shape, host->GetControlPoints(), host->GetNormals(), 4);
    EXPECT_EQ(shape->GetStoredCount(), 1);
    host->AddShape(shape, "Frown");

    KModelPolymesh model("Quad");
    model.SetGeometry(host.get());
    sdk::KZelGeometry* made = ZelAM_CreateSdkGeometry(Scene(), &model);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->GetShapeCount(), 1);
    sdk::KZelShape* out = made->GetShape(0);
    EXPECT_STREQ(made->GetShapeName(0), "Frown");
    ASSERT_EQ(out->GetControlPointsCount(), 4);
    EXPECT_EQ(out->GetControlPointAt(1)[1], -1.0);
    EXPECT_EQ(out->GetControlPointAt(1)[3], 0.75);
    // Point 0 is not stored in the compressed shape, so its 0.25 has to come from the base mesh.
    // The SDK shape receives all four points, not just the stored one.
    EXPECT_EQ(out->GetControlPointAt(0)[3], 0.25);
    ASSERT_NE(out->GetLayer(0), nullptr);
    ASSERT_NE(out->GetLayer(0)->GetNormals(), nullptr);
    EXPECT_EQ(out->GetLayer(0)->GetNormals()->GetDirectArray().GetCount(), 4);
    // The export has to read the full set of points from a compressed shape. It must leave the
    // host's shape as it found it, still compressed with one stored point.
    EXPECT_TRUE(shape->IsCompressed());
    EXPECT_EQ(shape->GetStoredCount(), 1);
}

TEST_F(PluginGeometry, EveryKindExportsAndComesBackTheSame)
{
    auto nurb = std::make_unique<KNurb>("NurbShape");
    nurb->SetOrder(4, 4);
    nurb->SetStep(3, 5);
    nurb->SetApplyFlipLinks(true);
    nurb->InitControlPoints(4, 0, 5, 0);
    KModelPolymesh model("Model");
    model.SetGeometry(nurb.get());
    auto* made = dynamic_cast<sdk::KZelNurb*>(ZelAM_CreateSdkGeometry(Scene(), &model));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetVCount(), 5);
    EXPECT_TRUE(made->GetApplyFlipLinks());
    // 4 points in U times 5 in V give 20, so index 19 in the next check is the last point. Its
    // fourth component must be 1, although the test sets no point values.
    EXPECT_EQ(made->GetControlPointsCount(), 20);
    EXPECT_EQ(made->GetControlPointAt(19)[3], 1.0);

    auto curve = std::make_unique<KNurbsCurve>("CurveShape");
    curve->SetOrder(2);
    curve->SetDimension(2);
    curve->InitControlPoints(3, 0);
    // The same model is reused for each kind. Replacing its geometry is harmless because the
    // unique_ptr of each kind still owns the object.
    model.SetGeometry(curve.get());
    auto* madeCurve = dynamic_cast<sdk::KZelNurbsCurve*>(ZelAM_CreateSdkGeometry(Scene(), &model));
    ASSERT_NE(madeCurve, nullptr);
    EXPECT_EQ(madeCurve->GetOrder(), 2);
    EXPECT_EQ(madeCurve->GetDimension(), sdk::KZelNurbsCurve::e2D);

    auto line = std::make_unique<KLine>("LineShape");
    line->InitControlPoints(2);
    line->SetIndexArraySize(3);
    line->GetIndexArray() = {0, 1, 0};
    line->AddEndPoint(2);
    model.SetGeometry(line.get());
    auto* madeLine = dynamic_cast<sdk::KZelLine*>(ZelAM_CreateSdkGeometry(Scene(), &model));
    ASSERT_NE(madeLine, nullptr);
    EXPECT_EQ(madeLine->GetIndexArraySize(), 3);
    EXPECT_EQ(madeLine->GetPointIndexAt(1), 1);
    EXPECT_EQ(madeLine->GetEndPointCount(), 1);

    auto patch = std::make_unique<KPatch>("PatchShape");
    patch->SetStep(2, 3);
    patch->SetUCapped(true, false);
    patch->InitControlPoints(4, 2, 4, 2);
    model.SetGeometry(patch.get());
    auto* madePatch = dynamic_cast<sdk::KZelPatch*>(ZelAM_CreateSdkGeometry(Scene(), &model));
    ASSERT_NE(madePatch, nullptr);
    EXPECT_TRUE(madePatch->GetUCappedBottom());
    EXPECT_EQ(madePatch->GetVStep(), 3);
    EXPECT_EQ(madePatch->GetControlPointsCount(), 16);

    // A mesh out and in again.
    auto quad = HostQuad();
    quad->CreateLayer();
    auto* groups = KLayerElementPolygonGroup::Create(quad.get(), "g");
    groups->SetMappingMode(KLayerElement::eByPolygon);
    // This layer element is separate from the group stored in the polygon itself. The polygon
    // keeps 2 and the element keeps 9, and both must survive the trip without overwriting each
    // other.
    groups->GetDirectArray() = {9};
    quad->GetLayer(0)->SetPolygonGroups(groups);
    model.SetGeometry(quad.get());
    sdk::KZelGeometry* out = ZelAM_CreateSdkGeometry(Scene(), &model);
    ASSERT_NE(out, nullptr);
    auto back = Import(out);
    auto* mesh = dynamic_cast<KMesh*>(back.get());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetPolygonVertices(), quad->GetPolygonVertices());
    EXPECT_EQ(mesh->GetPolygons()[0].mGroup, 2);
    ASSERT_NE(mesh->GetLayer(0)->GetPolygonGroups(), nullptr);
    EXPECT_EQ(mesh->GetLayer(0)->GetPolygonGroups()->GetDirectArray(), (std::vector<int>{9}));
    EXPECT_EQ(At(mesh->GetControlPoints()[1], 0), 1.0f);
}

TEST_F(PluginGeometry, ThePolymeshConverterExportsTheGeometryOnce)
{
    auto quad = HostQuad();
    KModelPolymesh a("A");
    KModelPolymesh b("B");
    a.SetGeometry(quad.get());
    b.SetGeometry(quad.get());
    sdk::KZelNode* nodeA = sdk::KZelNode::Create(Scene(), "A");
    sdk::KZelNode* nodeB = sdk::KZelNode::Create(Scene(), "B");
    KObject* slotA = &a;
    KObject* slotB = &b;
    // The host objects are the input here, and the node receives the geometry as its attribute.
    // The quad is shared by both models, so the second call must reuse the attribute made by the
    // first.
    mPlugin.ConvertPolymesh(slotA, nodeA, 1);
    mPlugin.ConvertPolymesh(slotB, nodeB, 1);
    ASSERT_NE(nodeA->GetMesh(), nullptr);
    EXPECT_EQ(nodeA->GetNodeAttribute(), nodeB->GetNodeAttribute());
    EXPECT_EQ(mPlugin.FindAttributeOfHostObject(quad.get()), nodeA->GetNodeAttribute());
}

// ---- Geometry read from files ----

/// A scene with a textured, shaded mesh with a blend shape, a NURBS surface and a line.
void BuildGeometryScene(sdk::KZelScene& scene)
{
    sdk::KZelMesh* mesh = sdk::KZelMesh::Create(&scene, "BoxShape");
    mesh->InitControlPoints(4);
    // The low bit of i gives x and the next bit gives y, so the points are (0,0), (1,0), (0,1) and
    // (1,1). Going round the square therefore takes the corner order 0, 1, 3, 2.
    for (int i = 0; i < 4; ++i)
        mesh->SetControlPointAt(sdk::KZelVector4(i & 1, i >> 1, 0, 1), i);
    mesh->BeginPolygon(-1, -1, -1, false);
    for (int corner : {0, 1, 3, 2})
        mesh->AddPolygon(corner);
    sdk::KZelNode* node = sdk::KZelNode::Create(&scene, "Box");
    node->SetNodeAttribute(mesh);
    scene.GetRootNode()->AddChild(node);
    node->AddMaterial(sdk::KZelSurfacePhong::Create(&scene, "Paint"));
    auto* texture = sdk::KZelFileTexture::Create(&scene, "Grain");
    node->ConnectSrcObject(texture);
    while (mesh->GetLayerCount() < 1)
        mesh->CreateLayer();
    sdk::KZelLayer* layer = mesh->GetLayer(0);
    auto* materials = sdk::KZelLayerElementMaterial::Create(mesh, "");
    materials->SetMappingMode(E::eAllSame);
    materials->SetReferenceMode(E::eIndexToDirect);
    materials->GetIndexArray().Add(0);
    layer->SetMaterials(materials);
    auto* textures = sdk::KZelLayerElementTexture::Create(mesh, "");
    textures->SetMappingMode(E::eAllSame);
    textures->GetDirectArray().Add(texture);
    // The node has one material and one texture, so index 0 is valid for both elements. These are
    // the indices whose range the file tests check after loading.
    textures->GetIndexArray().Add(0);
    layer->SetTextures(E::eDiffuseTextures, textures);
    auto* uvs = sdk::KZelLayerElementUV::Create(mesh, "map1");
    uvs->SetMappingMode(E::eByVertice);
    for (int i = 0; i < 4; ++i)
        uvs->GetDirectArray().Add(sdk::KZelVector2(i & 1, i >> 1));
    layer->SetUVs(uvs, E::eDiffuseTextures);
    sdk::KZelShape* shape = sdk::KZelShape::Create(&scene, "Bulge");
    shape->InitControlPoints(4);
    // The shape equals the base except for point 3, which is raised to z = 1. The blend shape thus
    // has exactly one point to store.
    for (int i = 0; i < 4; ++i)
        shape->SetControlPointAt(sdk::KZelVector4(i & 1, i >> 1, i == 3 ? 1 : 0, 1), i);
    mesh->AddShape(shape, "Bulge");

    auto* surface = sdk::KZelNurbsSurface::Create(&scene, "SheetShape");
    surface->SetOrder(2, 2);
    surface->InitControlPoints(2, sdk::KZelNurbsSurface::eOpen, 2, sdk::KZelNurbsSurface::eOpen);
    sdk::KZelNode* sheet = sdk::KZelNode::Create(&scene, "Sheet");
    sheet->SetNodeAttribute(surface);
    scene.GetRootNode()->AddChild(sheet);

    auto* line = sdk::KZelLine::Create(&scene, "WireShape");
    line->InitControlPoints(3);
    for (int point : {0, 1, 2})
        line->AddPointIndex(point);
    line->AddEndPoint(2);
    sdk::KZelNode* wire = sdk::KZelNode::Create(&scene, "Wire");
    wire->SetNodeAttribute(line);
    scene.GetRootNode()->AddChild(wire);
}

std::string WriteScene(const std::string& path, int writerId)
{
    sdk::KZelSdkManager* manager = ZelAM_GetSdkManager();
    sdk::KZelScene* scene = sdk::KZelScene::Create(manager, "");
    BuildGeometryScene(*scene);
    sdk::KZelExporter* exporter = sdk::KZelExporter::Create(manager, "");
    // EXPECT is used because a function that returns a value cannot contain ASSERT. After a
    // failure the function still returns whatever the file holds, or an empty string if it cannot
    // be opened.
    EXPECT_TRUE(exporter->Initialize(path.c_str(), writerId, manager->GetIOSettings()));
    EXPECT_TRUE(exporter->Export(scene));
    exporter->Destroy();
    scene->Destroy();
    // The exporter and the scene are destroyed before the file is read. Binary mode keeps the
    // bytes as written, without newline translation, which matters for the binary form.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Geometry read from files, whole, cut short, from the seeds and from every input that once
// failed, keeps its promises on the way into the host and back.
TEST_F(PluginGeometry, GeometryFromFilesKeepsItsIndicesInRange)
{
    zeltest::ScratchFolder files;
    const std::string ascii = WriteScene(files / "geometry.zel", 1);
    const std::string binary = WriteScene(files / "geometry-binary.zel", 0);
    // The fixture's own operation is closed first, so that the checks below can use the plug-in
    // for one input after another.
    mPlugin.EndFileOperation();
    std::vector<zeltest::RegressionInput> inputs = zeltest::RegressionInputs("plugin", "hostgeometry");
    zeltest::AddSeedInputs(inputs, "hostgeometry");
    // Besides the whole files, the text form is cut in half and the binary form after 300 bytes.
    // Such inputs may fail to load, but whatever does arrive must still keep its indices in range.
    for (const std::string& bytes : {ascii, ascii.substr(0, ascii.size() / 2), binary, binary.substr(0, 300)})
        inputs.push_back({"written", bytes});
    for (const zeltest::RegressionInput& input : inputs) {
        // The check returns a description of the broken promise, so an empty string means success.
        // The input's name is added to show which one failed.
        EXPECT_EQ(zeltest::HostGeometryPromiseBroken(mPlugin, input.mBytes), "") << input.mName;
    }
    // The whole files' geometries all arrive: the mesh, the surface and the line.
    for (const std::string* bytes : {&ascii, &binary}) {
        // Without this count, an importer that rejected everything would pass the loop above. The
        // optional last argument reports how many geometries were converted.
        int converted = 0;
        EXPECT_EQ(zeltest::HostGeometryPromiseBroken(mPlugin, *bytes, &converted), "");
        EXPECT_EQ(converted, 3);
    }
    // The fixture's destructor ends a file operation, so one is opened again here to keep the
    // calls paired.
    EXPECT_TRUE(mPlugin.BeginFileOperation(KEntity_GetMain(), (mHome / "geometry.zel").c_str()));
}

} // namespace
