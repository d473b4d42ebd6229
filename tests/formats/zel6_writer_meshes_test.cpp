// The version-6 writer's meshes and layer elements: one scene per case, each written and
// read as text within the mesh's model.

#include "zel6_writer_fixture.h"

#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelsurfacephong.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace zel6writertest;

// Keeps the rows of the case table short, as they name the element's type, mapping and reference
// enums many times.
typedef KZelLayerElement E;

/// Two triangles over four points, sharing the edge 1-2.
KZelMesh* TwoTriangles(KZelMesh& mesh)
{
    mesh.InitControlPoints(4);
    const double points[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    for (int i = 0; i < 4; ++i)
        mesh.SetControlPointAt(KZelVector4(points[i][0], points[i][1], points[i][2], 1.0), i);
    // The second triangle runs along the shared edge from 2 to 1, against the first one's 1 to 2,
    // so both face the same way. Together they have six corners and five edges, numbers the
    // expected texts below depend on.
    for (const auto& corners : {std::vector<int>{0, 1, 2}, std::vector<int>{2, 1, 3}}) {
        mesh.BeginPolygon();
        for (int corner : corners)
            mesh.AddPolygon(corner);
        mesh.EndPolygon();
    }
    // Hands back the address of its argument, so a mesh can be created and filled in one
    // expression.
    return &mesh;
}

// Makes an element on the given layer and sets its modes, leaving its arrays empty for the caller
// to fill. T must be the class that goes with type and uv, because the cast is unchecked.
template <typename T>
T* Element(KZelMesh& mesh, int layer, E::ELayerElementType type, E::EMappingMode mapping, E::EReferenceMode reference,
           bool uv = false)
{
    // Creates the layers below as well: asking for layer 1 on a new mesh makes layers 0 and 1.
    while (mesh.GetLayerCount() <= layer)
        mesh.CreateLayer();
    // The texture types serve two classes: with uv true eDiffuseTextures gives a UV set, with
    // false a texture element.
    T* element = static_cast<T*>(mesh.GetLayer(layer)->CreateLayerElementOfType(type, uv));
    element->SetMappingMode(mapping);
    element->SetReferenceMode(reference);
    return element;
}

// One row of the table: a mesh built by mBuild, written as version mVersion, and the texts its
// model block must and must not hold.
struct MeshCase
{
    const char* mName;
    const char* mVersion;
    // Gets the empty mesh, the node that already carries it, and the scene in which to create
    // materials and textures.
    std::function<void(KZelMesh&, KZelNode&, KZelScene&)> mBuild;
    /// Lines (after their indentation) the model block holds, in this order.
    std::vector<std::string> mPresent;
    /// Texts it does not hold anywhere.
    std::vector<std::string> mAbsent;
};

/// The position of the first line from `from` on that starts with the text; -1 when none.
int Find(const std::vector<std::string>& lines, const std::string& text, int from)
{
    for (int i = from; i < static_cast<int>(lines.size()); ++i) {
        const size_t first = lines[i].find_first_not_of(' ');
        // Only the start of the line is compared, so "Materials: 0" also accepts "Materials: 0,1".
        // The npos test must come first, since compare throws for a position past the end of a
        // blank line.
        if (first != std::string::npos && lines[i].compare(first, text.size(), text) == 0)
            return i;
    }
    return -1;
}

TEST_F(Zel6WriterTest, MeshesAndTheirLayerElements)
{
    const MeshCase cases[] = {
        {"a triangle ends its polygon with the complement", "ZEL201000",
         [](KZelMesh& mesh, KZelNode&, KZelScene&) {
             // The last corner is stored as -(index + 1), so 0, 1, 2 becomes 0,1,-3 and the
             // negative number marks the polygon's end. The points are never set and are expected
             // as nine zeros.
             mesh.InitControlPoints(3);
             mesh.BeginPolygon();
             for (int corner : {0, 1, 2})
                 mesh.AddPolygon(corner);
         },
         {"Vertices: 0,0,0,0,0,0,0,0,0", "PolygonVertexIndex: 0,1,-3", "GeometryVersion: 124"},
         {"Edges:", "\nLayer: 0"}},
        {"no points, no field", "ZEL201000", [](KZelMesh&, KZelNode&, KZelScene&) {},
         {"Culling: \"CullingOff\"", "NodeAttributeName: \"Geometry::BodyMesh\""},
         {"Vertices", "GeometryVersion", "PolygonVertexIndex"}},
        {"a direct material list is written index-to-direct", "ZEL201000",
         [](KZelMesh& mesh, KZelNode& node, KZelScene& scene) {
             TwoTriangles(mesh);
             node.AddMaterial(KZelSurfacePhong::Create(&scene, "Red"));
             node.AddMaterial(KZelSurfacePhong::Create(&scene, "Blue"));
             // The element gets no entries of its own, yet the file must list 0,1, one index for
             // each of the two polygons.
             Element<KZelLayerElementMaterial>(mesh, 0, E::eMaterial, E::eByPolygon, E::eDirect);
         },
         {"LayerElementMaterial: 0 {", "Version: 101", "MappingInformationType: \"ByPolygon\"",
          "ReferenceInformationType: \"IndexToDirect\"", "Materials: 0,1", "Layer: 0 {",
          "Type: \"LayerElementMaterial\"", "TypedIndex: 0"},
         {}},
        {"an index-mode colour is skipped, its layer still lists it", "ZEL201000",
         [](KZelMesh& mesh, KZelNode&, KZelScene&) {
             TwoTriangles(mesh);
             // The absent text ends in ": 0" so that it matches the element's own record and not
             // the Type line inside the layer, which must be there.
             Element<KZelLayerElementVertexColor>(mesh, 0, E::eVertexColor, E::eByVertice, E::eIndex)
                 ->GetDirectArray()
                 .Add(KZelColor(1, 0, 0, 1));
         },
         {"Layer: 0 {", "Type: \"LayerElementColor\"", "TypedIndex: 0"},
         {"LayerElementColor: 0"}},
        {"an empty colour index is still written", "ZEL201000",
         [](KZelMesh& mesh, KZelNode&, KZelScene&) {
             TwoTriangles(mesh);
             Element<KZelLayerElementVertexColor>(mesh, 0, E::eVertexColor, E::eByVertice, E::eIndexToDirect)
                 ->GetDirectArray()
                 .Add(KZelColor(0.5, 0.25, 0, 1));
         },
         {"LayerElementColor: 0 {", "Colors: 0.5,0.25,0,1", "ColorIndex: "},
         {}},
        {"UV numbers leave out the skipped elements", "ZEL201000",
         [](KZelMesh& mesh, KZelNode&, KZelScene&) {
             TwoTriangles(mesh);
             // This element takes no number, so the one on layer 1 is written as number 0, and
             // layer 1 must refer to it by TypedIndex 0 rather than 1.
             Element<KZelLayerElementUV>(mesh, 0, E::eDiffuseTextures, E::eByVertice, E::eIndex, true)
                 ->SetName("skipped");
             auto* second = Element<KZelLayerElementUV>(mesh, 1, E::eDiffuseTextures, E::eByVertice, E::eIndexToDirect,
                                                        true);
             second->SetName("kept");
             second->GetDirectArray().Add(KZelVector2(0.25, 0.75));
             second->GetIndexArray().Add(0);
         },
         {"LayerElementUV: 0 {", "Name: \"kept\"", "UV: 0.25,0.75", "UVIndex: 0", "Layer: 1 {",
          "Type: \"LayerElementUV\"", "TypedIndex: 0"},
         {"\"skipped\"", "LayerElementUV: 1"}},
        {"a lone specular UV makes a layer of its own", "ZEL201000",
         [](KZelMesh& mesh, KZelNode&, KZelScene&) {
             TwoTriangles(mesh);
             // UV sets of the specular channel have a record name of their own, so the expected
             // texts say LayerElementSpecularUV both for the element and in the layer's entry.
             Element<KZelLayerElementUV>(mesh, 0, E::eSpecularTextures, E::eByVertice, E::eDirect, true)
                 ->GetDirectArray()
                 .Add(KZelVector2(1, 0));
         },
         {"LayerElementSpecularUV: 0 {", "Layer: 0 {", "Version: 100", "LayerElement:  {",
          "Type: \"LayerElementSpecularUV\"", "TypedIndex: 0"},
         {"LayerElementUV:"}},
        // 1 AND 2 is 0: the one edge the two triangles share is hard.
        {"old versions write smoothing by edge, as booleans", "ZEL200611",
         [](KZelMesh& mesh, KZelNode&, KZelScene&) {
             TwoTriangles(mesh);
             // The first triangle's sides are 0-1, 1-2 and 2-0, so the shared edge comes second
             // and gives the 0 in 1,0,1,1,1. The four border edges have one polygon each and count
             // as smooth.
             auto* smoothing = Element<KZelLayerElementSmoothing>(mesh, 0, E::eSmoothing, E::eByPolygon, E::eDirect);
             smoothing->GetDirectArray().Add(1);
             smoothing->GetDirectArray().Add(2);
         },
         {"LayerElementSmoothing: 0 {", "Version: 101", "MappingInformationType: \"ByEdge\"",
          "Smoothing: 1,0,1,1,1"},
         {"Edges:", "\"ByPolygon\""}},
        {"other versions write smoothing by polygon, as integers", "ZEL201000",
         [](KZelMesh& mesh, KZelNode&, KZelScene&) {
             TwoTriangles(mesh);
             // Same mesh and values as the row before; only the version differs, and the groups 1
             // and 2 must come out unconverted under element version 102.
             auto* smoothing = Element<KZelLayerElementSmoothing>(mesh, 0, E::eSmoothing, E::eByPolygon, E::eDirect);
             smoothing->GetDirectArray().Add(1);
             smoothing->GetDirectArray().Add(2);
         },
         {"LayerElementSmoothing: 0 {", "Version: 102", "MappingInformationType: \"ByPolygon\"", "Smoothing: 1,2"},
         {"\"ByEdge\""}},
        {"a texture joins its node and is told by its place there", "ZEL201000",
         [](KZelMesh& mesh, KZelNode& node, KZelScene& scene) {
             TwoTriangles(mesh);
             // Takes place 0 among the node's textures, so the texture of the element, which the
             // row does not connect to the node itself, must get place 1.
             node.ConnectSrcObject(KZelFileTexture::Create(&scene, "Before"));
             auto* textures =
                 Element<KZelLayerElementTexture>(mesh, 0, E::eDiffuseTextures, E::eAllSame, E::eIndexToDirect);
             textures->GetDirectArray().Add(KZelFileTexture::Create(&scene, "Joined"));
             textures->GetIndexArray().Add(0);
             // The direct array has a single entry, so index 7 points at no texture and must be
             // written as -1.
             textures->GetIndexArray().Add(7);
             textures->SetBlendMode(KZelLayerElementTexture::eScreen);
         },
         {"LayerElementTexture: 0 {", "BlendMode: \"Screen\t\"", "TextureAlpha: 1", "TextureId: 1,-1"},
         {}},
        // Arrays as the caller left them: indices past their arrays, fewer values than the
        // mapping needs, an all-same list without index.
        {"arrays that do not fit their mapping are written as they stand", "ZEL201000",
         [](KZelMesh& mesh, KZelNode& node, KZelScene& scene) {
             TwoTriangles(mesh);
             // By polygon vertex the two triangles would need six indices. The three given, two of
             // them outside the one-entry array, must be written unchanged, and the normal loses
             // its fourth component.
             auto* normals = Element<KZelLayerElementNormal>(mesh, 0, E::eNormal, E::eByPolygonVertex,
                                                             E::eIndexToDirect);
             normals->GetDirectArray().Add(KZelVector4(0, 0, 1, 0));
             for (int index : {0, 9, -4})
                 normals->GetIndexArray().Add(index);
             Element<KZelLayerElementUV>(mesh, 0, E::eDiffuseTextures, E::eByPolygonVertex, E::eDirect, true)
                 ->GetDirectArray()
                 .Add(KZelVector2(0.5, 0.5));
             node.AddMaterial(KZelSurfacePhong::Create(&scene, "Only"));
             Element<KZelLayerElementMaterial>(mesh, 0, E::eMaterial, E::eAllSame, E::eIndexToDirect);
         },
         {"LayerElementNormal: 0 {", "Normals: 0,0,1", "NormalsIndex: 0,9,-4", "LayerElementUV: 0 {", "UV: 0.5,0.5",
          "LayerElementMaterial: 0 {", "Materials: 0"},
         {}},
    };
    for (const MeshCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // A new scene for each row, and AddNode works on mScene, so nothing built for one row
        // shows up in the next one's file.
        mScene = KZelScene::Create(mManager, c.mName);
        KZelNode* node = AddNode("Body");
        KZelMesh* mesh = KZelMesh::Create(mScene, "BodyMesh");
        node->SetNodeAttribute(mesh);
        c.mBuild(*mesh, *node, *mScene);
        const std::string text = Write(mScene, kAscii, c.mVersion);
        ASSERT_TRUE(mWritten) << mErrorId;
        const std::vector<std::string> model = Block(text, "Model: \"Model::Body\"");
        // Stops here because the checks for absent texts would all pass on an empty block.
        ASSERT_FALSE(model.empty());
        int at = 0;
        for (const std::string& line : c.mPresent) {
            const int found = Find(model, line, at);
            EXPECT_GE(found, 0) << "missing, or out of order: " << line;
            // Moves past the line just found, which is what enforces the order. After a miss the
            // position stays, so the remaining lines are still checked from the last match.
            at = found >= 0 ? found + 1 : at;
        }
        // The leading newline lets a text such as "\nLayer: 0" match the block's first line too,
        // and only lines without indentation.
        std::string joined = "\n";
        for (const std::string& line : model)
            joined += line + "\n";
        for (const std::string& absent : c.mAbsent)
            EXPECT_EQ(joined.find(absent), std::string::npos) << absent;
    }
}

// Writing an old version turns smoothing into by-edge values and direct materials into indices.
// That must not touch the caller's mesh: the same elements, modes and values have to be there
// afterwards, and no extra objects.
TEST_F(Zel6WriterTest, OldVersionsLeaveTheCallersSmoothingAndMaterialsAsTheyWere)
{
    KZelNode* node = AddNode("Body");
    KZelMesh* mesh = TwoTriangles(*KZelMesh::Create(mScene, "BodyMesh"));
    node->SetNodeAttribute(mesh);
    auto* smoothing = Element<KZelLayerElementSmoothing>(*mesh, 0, E::eSmoothing, E::eByPolygon, E::eDirect);
    smoothing->GetDirectArray().Add(1);
    smoothing->GetDirectArray().Add(2);
    node->AddMaterial(KZelSurfacePhong::Create(mScene, "Red"));
    auto* materials = Element<KZelLayerElementMaterial>(*mesh, 0, E::eMaterial, E::eByPolygon, E::eDirect);
    // What the smoothing is worked out on goes after the write, with nothing of the mesh's.
    KZelBlendShape* blendShape = KZelBlendShape::Create(mScene, "Blend");
    KZelBlendShapeChannel* channel = KZelBlendShapeChannel::Create(mScene, "Channel");
    ASSERT_GE(mesh->AddDeformer(blendShape), 0);
    ASSERT_TRUE(blendShape->AddBlendShapeChannel(channel));
    ASSERT_TRUE(channel->AddTargetShape(KZelShape::Create(mScene, "Target"), 100.0));
    // Asked for before the count, so that an evaluator made on first request is not mistaken for
    // an object the write left behind.
    mScene->GetEvaluator();
    const int objects = mManager->GetObjectCount();

    Write(mScene, kBinary, "ZEL200611");
    ASSERT_TRUE(mWritten) << mErrorId;
    // Compares pointers, so a converted copy left on the layer would fail even if its values were
    // equal.
    EXPECT_EQ(mesh->GetLayer(0)->GetSmoothing(), smoothing);
    EXPECT_EQ(smoothing->GetMappingMode(), E::eByPolygon);
    ASSERT_EQ(smoothing->GetDirectArray().GetCount(), 2);
    EXPECT_EQ(smoothing->GetDirectArray().GetAt(1), 2);
    // By-edge smoothing needs an edge list, and the mesh had none before the write, so none may
    // remain on it.
    EXPECT_EQ(mesh->GetMeshEdgeCount(), 0);
    EXPECT_EQ(mesh->GetLayer(0)->GetMaterials(), materials);
    EXPECT_EQ(materials->GetReferenceMode(), E::eDirect);
    EXPECT_EQ(mManager->GetObjectCount(), objects);
}

TEST_F(Zel6WriterTest, TheTwoBlendNamesThatEndInATab)
{
    // mBytes counts the tab, so "Screen" plus tab makes 7, and a name that lost its tab would fail
    // on length as well as on text.
    const struct
    {
        KZelLayerElementTexture::EBlendMode mMode;
        const char* mName;
        size_t mBytes;
    } cases[] = {{KZelLayerElementTexture::eScreen, "Screen\t", 7},
                 {KZelLayerElementTexture::eHardLight, "Hardlight\t", 10},
                 {KZelLayerElementTexture::eMaxBlend, "DremorBlend", 11},
                 {KZelLayerElementTexture::eNormal, "Normal", 6}};
    KZelNode* node = AddNode("Body");
    KZelMesh* mesh = TwoTriangles(*KZelMesh::Create(mScene, "BodyMesh"));
    node->SetNodeAttribute(mesh);
    KZelFileTexture* wood = KZelFileTexture::Create(mScene, "Wood");
    for (int i = 0; i < 4; ++i) {
        // Each mode gets a layer of its own, so the number of the element in the file equals the
        // row's index.
        auto* textures = Element<KZelLayerElementTexture>(*mesh, i, E::eDiffuseTextures, E::eAllSame, E::eIndexToDirect);
        textures->GetDirectArray().Add(wood);
        textures->GetIndexArray().Add(0);
        textures->SetBlendMode(cases[i].mMode);
    }
    ReadBack file(Write(mScene, kBinary));
    ASSERT_TRUE(mWritten) << mErrorId;
    KZel& zel = file.Zel();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].mName);
        // Must be paired with the Leave at the end of the loop, as each path starts again from
        // "Objects".
        ASSERT_TRUE(file.Enter({"Objects", "Model", "LayerElementTexture#" + std::to_string(i)}));
        const char* name = zel.FieldReadC("BlendMode", "");
        EXPECT_EQ(std::strlen(name), cases[i].mBytes);
        EXPECT_STREQ(name, cases[i].mName);
        file.Leave();
    }
}

} // namespace
