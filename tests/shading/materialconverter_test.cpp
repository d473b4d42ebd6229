// The material converter, both ways between material textures and texture layer elements.

#include "../support/managerfixture.h"

#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayeredtexture.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelsurfacephong.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "shading/kzelmaterialconverter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

typedef KZelLayerElement E;

// Builds small scenes for the converter: nodes with meshes, materials whose DiffuseColor may have
// a texture connected, and layer elements with hand-written index arrays. The helpers create their
// objects in mScene or in the geometry, and each test makes its own converter, so no conversion
// state passes from one test to the next.
class MaterialConverterTest : public zeltest::ManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(zeltest::ManagerTest::SetUp());
        mScene = KZelScene::Create(mManager, "scene");
        ASSERT_NE(mScene, nullptr);
    }

    /// A node of the scene holding a mesh of that many triangles.
    KZelMesh* Mesh(const char* name, int polygons, KZelNode** made = nullptr)
    {
        KZelNode* node = KZelNode::Create(mScene, name);
        KZelMesh* mesh = KZelMesh::Create(mScene, (std::string(name) + "Mesh").c_str());
        EXPECT_TRUE(node && mesh);
        node->SetNodeAttribute(mesh);
        // All triangles reuse control points 0, 1 and 2, so three points are enough for any
        // polygon count. The tests depend on how many polygons there are, not on their shape.
        mesh->InitControlPoints(3);
        for (int p = 0; p < polygons; ++p) {
            mesh->BeginPolygon(-1, -1, -1, false);
            for (int corner = 0; corner < 3; ++corner)
                mesh->AddPolygon(corner);
            mesh->EndPolygon();
        }
        if (made)
            *made = node;
        return mesh;
    }
    // A texture belongs to a material channel by being a source object of that channel's property.
    // Without a diffuse texture the material starts with nothing on DiffuseColor, and a test may
    // connect other channels itself.
    KZelSurfacePhong* Material(const char* name, KZelTexture* diffuse = nullptr)
    {
        KZelSurfacePhong* material = KZelSurfacePhong::Create(mScene, name);
        EXPECT_NE(material, nullptr);
        if (diffuse)
            material->FindProperty("DiffuseColor").ConnectSrcObject(diffuse);
        return material;
    }
    KZelFileTexture* Texture(const char* name)
    {
        KZelFileTexture* texture = KZelFileTexture::Create(mScene, name);
        EXPECT_NE(texture, nullptr);
        return texture;
    }
    /// The material element of the layer, index-to-direct, with the indices.
    static KZelLayerElementMaterial* Materials(KZelGeometry* geometry, int layerIndex, E::EMappingMode mapping,
                                               const std::vector<int>& indices)
    {
        // Adds layers until layerIndex exists and leaves earlier ones as they are: on a mesh
        // without layers, index 2 creates layers 0, 1 and 2. Calling it again for the same layer
        // adds none.
        while (geometry->GetLayerCount() <= layerIndex)
            geometry->CreateLayer();
        KZelLayerElementMaterial* element = KZelLayerElementMaterial::Create(geometry, "");
        geometry->GetLayer(layerIndex)->SetMaterials(element);
        element->SetMappingMode(mapping);
        element->SetReferenceMode(E::eIndexToDirect);
        // The indices are stored unchecked, so a test can write arrays that are too short or point
        // past the node's materials. Their meaning comes from the order in which materials were
        // added to the node.
        for (int index : indices)
            element->GetIndexArray().Add(index);
        return element;
    }
    /// A texture element on the channel of the layer, index-to-direct.
    static KZelLayerElementTexture* Textures(KZelGeometry* geometry, int layerIndex, E::ELayerElementType channel,
                                             E::EMappingMode mapping, const std::vector<KZelTexture*>& textures,
                                             const std::vector<int>& indices)
    {
        while (geometry->GetLayerCount() <= layerIndex)
            geometry->CreateLayer();
        KZelLayerElementTexture* element = KZelLayerElementTexture::Create(geometry, "");
        // The channel picks the slot of the layer, so one layer can hold a diffuse and a bump
        // element side by side. Setting the same channel on layers 0, 1 and 2 instead stacks
        // textures on that channel.
        geometry->GetLayer(layerIndex)->SetTextures(channel, element);
        element->SetMappingMode(mapping);
        element->SetReferenceMode(E::eIndexToDirect);
        // A null texture is added like any other, which one of the failure cases relies on.
        // Repeated textures are not merged here either, so positions in the direct array match the
        // list given.
        for (KZelTexture* texture : textures)
            element->GetDirectArray().Add(texture);
        for (int index : indices)
            element->GetIndexArray().Add(index);
        return element;
    }
    // Copies the array into a vector, so that a test compares length and contents in one check and
    // a mismatch prints both lists.
    static std::vector<int> Indices(const KZelLayerElementArrayTemplate<int>& array)
    {
        std::vector<int> values;
        for (int i = 0; i < array.GetCount(); ++i)
            values.push_back(array.GetAt(i));
        return values;
    }
    /// The manager's first object of that name.
    KZelObject* Named(const char* name) const
    {
        // Searches the whole manager and not just the scene, so a null result shows that no object
        // of that name is left anywhere in it. The tests use this to prove that temporary objects
        // were destroyed.
        for (int i = 0; i < mManager->GetObjectCount(); ++i) {
            if (std::string(mManager->GetObject(i)->GetName()) == name)
                return mManager->GetObject(i);
        }
        return nullptr;
    }
    // Gives the first texture on the diffuse channel, or null when none is connected. A layered
    // texture counts as one texture here, and callers cast the result to look inside it.
    static KZelObject* DiffuseOf(const KZelSurfaceMaterial* material)
    {
        return material->FindProperty("DiffuseColor").GetSrcObject(KZelTexture::ClassId, 0);
    }

    KZelScene* mScene = nullptr;
};

} // namespace

// Polygons 0 to 5 use materials 0, 1, 2, 0, 1, 2, whose textures are wood, stone, wood. Equal
// textures share one place in the direct array, so wood is 0 and stone is 1, and the polygons get
// 0, 1, 0, 0, 1, 0.
TEST_F(MaterialConverterTest, PolygonMaterialsGiveOneTextureElementByPolygon)
{
    KZelNode* node = nullptr;
    KZelMesh* mesh = Mesh("Box", 6, &node);
    KZelFileTexture* wood = Texture("wood");
    KZelFileTexture* stone = Texture("stone");
    KZelSurfacePhong* a = Material("a", wood);
    KZelSurfacePhong* b = Material("b", stone);
    KZelSurfacePhong* c = Material("c", wood);
    // The order of these calls fixes the numbers in the index array below: a is 0, b is 1 and c is
    // 2.
    node->AddMaterial(a);
    node->AddMaterial(b);
    node->AddMaterial(c);
    Materials(mesh, 0, E::eByPolygon, {0, 1, 2, 0, 1, 2});

    KZelMaterialConverter converter(*mManager, nullptr);
    EXPECT_TRUE(converter.AssignTexturesToLayerElements(*mScene));

    ASSERT_EQ(mesh->GetLayerCount(), 1);
    const KZelLayerElementTexture* element = mesh->GetLayer(0)->GetTextures(E::eDiffuseTextures);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetMappingMode(), E::eByPolygon);
    EXPECT_EQ(element->GetReferenceMode(), E::eIndexToDirect);
    ASSERT_EQ(element->GetDirectArray().GetCount(), 2);
    EXPECT_EQ(element->GetDirectArray().GetAt(0), wood);
    EXPECT_EQ(element->GetDirectArray().GetAt(1), stone);
    EXPECT_EQ(Indices(element->GetIndexArray()), (std::vector<int>{0, 1, 0, 0, 1, 0}));
    // k runs from 1 to 16, which covers types 15 to 30. The diffuse channel checked above is not
    // among them, so this shows that no other texture channel received an element.
    for (int k = 1; k < 17; ++k)
        EXPECT_EQ(mesh->GetLayer(0)->GetTextures(static_cast<E::ELayerElementType>(14 + k)), nullptr) << k;

    // The textures left the materials; the node keeps its materials in order.
    EXPECT_EQ(DiffuseOf(a), nullptr);
    EXPECT_EQ(DiffuseOf(b), nullptr);
    ASSERT_EQ(node->GetMaterialCount(), 3);
    EXPECT_EQ(node->GetMaterial(1), b);
}

// The material element maps by polygon, but with a single polygon the result is written as
// eAllSame with one index.
TEST_F(MaterialConverterTest, OneMaterialForAllGivesAnAllSameElement)
{
    KZelNode* node = nullptr;
    KZelMesh* mesh = Mesh("Box", 1, &node);
    KZelFileTexture* wood = Texture("wood");
    node->AddMaterial(Material("a", wood));
    Materials(mesh, 0, E::eByPolygon, {0});

    KZelMaterialConverter converter(*mManager, nullptr);
    EXPECT_TRUE(converter.AssignTexturesToLayerElements(*mScene));
    const KZelLayerElementTexture* element = mesh->GetLayer(0)->GetTextures(E::eDiffuseTextures);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetMappingMode(), E::eAllSame) << "one polygon";
    EXPECT_EQ(Indices(element->GetIndexArray()), std::vector<int>{0});
}

TEST_F(MaterialConverterTest, NestedLayeredTexturesFlattenWithTheirOwnModes)
{
    KZelNode* node = nullptr;
    KZelMesh* mesh = Mesh("Box", 2, &node);
    KZelFileTexture* first = Texture("first");
    KZelFileTexture* second = Texture("second");
    KZelFileTexture* third = Texture("third");
    KZelLayeredTexture* outer = KZelLayeredTexture::Create(mScene, "outer");
    KZelLayeredTexture* inner = KZelLayeredTexture::Create(mScene, "inner");
    // Connection order gives each texture its slot, and the blend modes below are set by slot. The
    // slots must be connected before their modes can be set: first and inner are 0 and 1 of outer,
    // second and third are 0 and 1 of inner.
    outer->ConnectSrcObject(first);
    outer->ConnectSrcObject(inner);
    inner->ConnectSrcObject(second);
    inner->ConnectSrcObject(third);
    inner->ConnectSrcObject(inner); // a layered texture holding itself is not followed
    ASSERT_TRUE(outer->SetTextureBlendMode(0, KZelLayeredTexture::EBlendMode(3)));
    // This mode belongs to the slot that holds the inner layered texture. Flattening replaces that
    // slot with second and third, which bring their own modes, so 12 appears nowhere in the
    // result.
    ASSERT_TRUE(outer->SetTextureBlendMode(1, KZelLayeredTexture::EBlendMode(12)));
    ASSERT_TRUE(inner->SetTextureBlendMode(0, KZelLayeredTexture::EBlendMode(7)));
    ASSERT_TRUE(inner->SetTextureBlendMode(1, KZelLayeredTexture::EBlendMode(30)));
    KZelSurfacePhong* material = Material("a");
    material->FindProperty("DiffuseColor").ConnectSrcObject(outer);
    node->AddMaterial(material);
    Materials(mesh, 0, E::eByPolygon, {0, 0});

    KZelMaterialConverter converter(*mManager, nullptr);
    EXPECT_TRUE(converter.AssignTexturesToLayerElements(*mScene));

    // Each mode needs its own element: modes 3, 7 and 5 (30 is no blend mode) on three layers.
    ASSERT_EQ(mesh->GetLayerCount(), 3);
    // Flattening goes depth first in slot order: first from outer, then inner's second and third.
    // Each lands one layer higher than the one before it, so layer order keeps the stacking order.
    const KZelTexture* expected[] = {first, second, third};
    const int modes[] = {3, 7, 5};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const KZelLayerElementTexture* element = mesh->GetLayer(i)->GetTextures(E::eDiffuseTextures);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->GetBlendMode(), modes[i]);
        ASSERT_EQ(element->GetDirectArray().GetCount(), 1);
        EXPECT_EQ(element->GetDirectArray().GetAt(0), expected[i]);
        // Both polygons use the same material, and with two polygons the by-polygon form stays,
        // giving one index for each polygon on every layer.
        EXPECT_EQ(Indices(element->GetIndexArray()), (std::vector<int>{0, 0}));
    }
    // Counts sources of any kind, so this also shows that the outer layered texture itself was
    // disconnected and not just its files.
    EXPECT_EQ(material->FindProperty("DiffuseColor").GetSrcObjectCount(), 0);
}

TEST_F(MaterialConverterTest, UVSetsFollowTheirTexturesAndSharedOnesAreCopied)
{
    KZelNode* node = nullptr;
    KZelMesh* mesh = Mesh("Box", 1, &node);
    mesh->CreateLayer();
    KZelLayerElementUV* uvs = KZelLayerElementUV::Create(mesh, "map");
    mesh->GetLayer(0)->SetUVs(uvs);
    KZelFileTexture* wood = Texture("wood");
    KZelFileTexture* bumps = Texture("bumps");
    KZelFileTexture* elsewhere = Texture("elsewhere");
    // A texture finds its UV element by name through this property. wood and bumps both name
    // "map", while the name given to elsewhere matches no UV element of the mesh.
    wood->UVSet.Set(KString("map"));
    bumps->UVSet.Set(KString("map"));
    elsewhere->UVSet.Set(KString("nowhere"));
    KZelSurfacePhong* material = Material("a", wood);
    material->FindProperty("Bump").ConnectSrcObject(bumps);
    material->FindProperty("SpecularColor").ConnectSrcObject(elsewhere);
    node->AddMaterial(material);
    Materials(mesh, 0, E::eAllSame, {0});

    KZelMaterialConverter converter(*mManager, nullptr);
    EXPECT_TRUE(converter.AssignTexturesToLayerElements(*mScene));
    KZelLayer* layer = mesh->GetLayer(0);
    EXPECT_EQ(layer->GetUVs(E::eDiffuseTextures), uvs) << "the first texture takes the set itself";
    // One UV element cannot serve two channels here, so the bump channel gets another object. It
    // keeps the name "map", by which the textures refer to the set.
    const KZelLayerElementUV* copy = layer->GetUVs(E::eBumpTextures);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, uvs) << "the second a copy";
    EXPECT_STREQ(copy->GetName(), "map");
    EXPECT_EQ(layer->GetUVs(E::eSpecularTextures), nullptr);
    ASSERT_NE(layer->GetTextures(E::eSpecularTextures), nullptr) << "a texture without its set is still placed";
    EXPECT_EQ(layer->GetTextures(E::eSpecularTextures)->GetDirectArray().GetAt(0), elsewhere);
}

// The two nodes are converted independently. The call returns false because one of them failed,
// yet the good node's texture has already moved; false therefore does not mean that the scene is
// unchanged.
TEST_F(MaterialConverterTest, ANodeThatCannotConvertKeepsItsTextures)
{
    KZelNode* good = nullptr;
    KZelNode* bad = nullptr;
    KZelMesh* goodMesh = Mesh("Good", 1, &good);
    KZelMesh* badMesh = Mesh("Bad", 1, &bad);
    KZelFileTexture* wood = Texture("wood");
    KZelFileTexture* stone = Texture("stone");
    KZelSurfacePhong* moved = Material("moved", wood);
    KZelSurfacePhong* kept = Material("kept", stone);
    good->AddMaterial(moved);
    bad->AddMaterial(kept);
    Materials(goodMesh, 0, E::eAllSame, {0});
    badMesh->CreateLayer();
    // The helper creates layer 1 with the element, while layer 0 has none. Materials are expected
    // on layer 0, so this node fails and its material keeps stone.
    Materials(badMesh, 1, E::eAllSame, {0}); // only layer 1 has materials

    KZelMaterialConverter converter(*mManager, nullptr);
    EXPECT_FALSE(converter.AssignTexturesToLayerElements(*mScene));
    EXPECT_EQ(DiffuseOf(moved), nullptr);
    EXPECT_EQ(DiffuseOf(kept), stone);
    EXPECT_EQ(badMesh->GetLayer(0)->GetTextures(E::eDiffuseTextures), nullptr);
}

// Each case damages the layer elements of a sound node with three polygons and one material, then
// tries both directions. Both must return false and leave the texture on the material, which shows
// that input is checked before anything is moved.
TEST_F(MaterialConverterTest, BadLayerElementsFailTheirNodeOnly)
{
    struct Case
    {
        const char* mWhat;
        // Plain function pointers are enough because the lambdas capture nothing; the mesh and the
        // texture they work on are passed in.
        void (*mBreak)(KZelMesh*, KZelTexture*);
    };
    // With three polygons, two material indices are one too few. With one material, 0 is its only
    // index, so 1 is past the end, and -2 lies below -1, which other tests use for a polygon
    // without material. The bump cases fail in the same way: one texture with index 1, or a
    // mapping by vertex.
    const Case cases[] = {
        {"material indices too short",
         [](KZelMesh* mesh, KZelTexture*) { Materials(mesh, 0, E::eByPolygon, {0, 0}); }},
        {"material index past the materials",
         [](KZelMesh* mesh, KZelTexture*) { Materials(mesh, 0, E::eAllSame, {1}); }},
        {"material index below -1", [](KZelMesh* mesh, KZelTexture*) { Materials(mesh, 0, E::eAllSame, {-2}); }},
        {"direct material element",
         [](KZelMesh* mesh, KZelTexture*) {
             Materials(mesh, 0, E::eAllSame, {0})->SetReferenceMode(E::eDirect);
         }},
        {"a null texture",
         [](KZelMesh* mesh, KZelTexture*) {
             Materials(mesh, 0, E::eAllSame, {0});
             Textures(mesh, 0, E::eDiffuseTextures, E::eAllSame, {nullptr}, {0});
         }},
        {"a texture index past the textures",
         [](KZelMesh* mesh, KZelTexture* texture) {
             Materials(mesh, 0, E::eAllSame, {0});
             Textures(mesh, 0, E::eBumpTextures, E::eAllSame, {texture}, {1});
         }},
        {"texture mapped by vertex",
         [](KZelMesh* mesh, KZelTexture* texture) {
             Materials(mesh, 0, E::eAllSame, {0});
             Textures(mesh, 0, E::eBumpTextures, E::eByVertice, {texture}, {0});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        KZelNode* node = nullptr;
        KZelMesh* mesh = Mesh(c.mWhat, 3, &node);
        KZelFileTexture* texture = Texture("t");
        node->AddMaterial(Material("m", texture));
        c.mBreak(mesh, texture);
        // Back onto materials first: writing rebuilds the material indices of every node.
        KZelMaterialConverter converter(*mManager, nullptr);
        EXPECT_FALSE(converter.ConnectTexturesToMaterials(node));
        EXPECT_FALSE(converter.AssignTexturesToLayerElements(*mScene));
        EXPECT_EQ(DiffuseOf(node->GetMaterial(0)), texture) << "kept on the material";
        // Takes the broken node out of the scene before the next case. Left in place, it would
        // make every later scene conversion return false and hide whether the new case fails on
        // its own.
        mScene->RemoveNode(node);
    }
}

// The mesh has a texture element but neither a material nor a material element, so the converter
// supplies both. The new material's name is the node's name with "Mat" appended: "Box" gives
// "BoxMat".
TEST_F(MaterialConverterTest, ATexturedNodeWithoutMaterialGetsOneNamedAfterIt)
{
    KZelNode* node = nullptr;
    KZelMesh* mesh = Mesh("Box", 4, &node);
    KZelFileTexture* wood = Texture("wood");
    Textures(mesh, 0, E::eDiffuseTextures, E::eAllSame, {wood}, {0});

    KZelMaterialConverter converter(*mManager, nullptr);
    EXPECT_TRUE(converter.ConnectTexturesToMaterials(*mScene));
    ASSERT_EQ(node->GetMaterialCount(), 1);
    const KZelSurfaceMaterial* material = node->GetMaterial(0);
    EXPECT_STREQ(material->GetName(), "BoxMat");
    EXPECT_TRUE(material->Is(KZelSurfacePhong::ClassId));
    EXPECT_EQ(DiffuseOf(material), wood);
    EXPECT_EQ(mesh->GetLayer(0)->GetTextures(E::eDiffuseTextures), nullptr);
    const KZelLayerElementMaterial* materials = mesh->GetLayer(0)->GetMaterials();
    ASSERT_NE(materials, nullptr);
    EXPECT_EQ(Indices(materials->GetIndexArray()), std::vector<int>{0});
    // The texture must hang on the new material's property and not directly on the node.
    EXPECT_EQ(node->GetSrcObjectCount(KZelTexture::ClassId), 0);
}

TEST_F(MaterialConverterTest, OneChannelOnSeveralLayersBecomesANewLayeredTexture)
{
    KZelNode* node = nullptr;
    KZelMesh* mesh = Mesh("Box", 1, &node);
    KZelSurfacePhong* material = Material("M");
    node->AddMaterial(material);
    Materials(mesh, 0, E::eAllSame, {0});
    KZelFileTexture* base = Texture("base");
    KZelFileTexture* dirt = Texture("dirt");
    KZelFileTexture* scratches = Texture("scratches");
    // Three layers use the same channel, but a material property takes one texture here. The
    // converter therefore joins them into a layered texture, with layer 0 as slot 0, layer 1 as
    // slot 1 and layer 2 as slot 2.
    Textures(mesh, 0, E::eDiffuseTextures, E::eAllSame, {base}, {0})->SetBlendMode(KZelLayerElementTexture::eAdd);
    Textures(mesh, 1, E::eDiffuseTextures, E::eAllSame, {dirt}, {0})->SetBlendMode(KZelLayerElementTexture::eOver);
    Textures(mesh, 2, E::eDiffuseTextures, E::eAllSame, {scratches}, {0})
        ->SetBlendMode(KZelLayerElementTexture::eMaxBlend);

    KZelMaterialConverter converter(*mManager, nullptr);
    EXPECT_TRUE(converter.ConnectTexturesToMaterials(*mScene));
    ASSERT_EQ(node->GetMaterialCount(), 1);
    const KZelSurfaceMaterial* copy = node->GetMaterial(0);
    // The node's material is replaced by a copy that carries the textures under the same name, so
    // name checks cannot tell the two apart and the pointers are compared instead.
    EXPECT_NE(copy, material);
    EXPECT_STREQ(copy->GetName(), "M");
    const KZelLayeredTexture* layered = KZelCheckedCast<KZelLayeredTexture>(DiffuseOf(copy));
    ASSERT_NE(layered, nullptr);
    EXPECT_STREQ(layered->GetName(), "NewLayeredTexture0");
    ASSERT_EQ(layered->GetSrcObjectCount(KZelTexture::ClassId), 3);
    const KZelTexture* expected[] = {base, dirt, scratches};
    // The elements' eAdd, eOver and eMaxBlend arrive as 1, 4 and 5 in the layered texture's own
    // modes, in layer order.
    const int modes[] = {1, 4, 5};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(layered->GetSrcObject(KZelTexture::ClassId, i), expected[i]) << i;
        // Starts at a value that none of the expected modes has, so a query that writes nothing
        // cannot pass by accident.
        KZelLayeredTexture::EBlendMode mode = KZelLayeredTexture::EBlendMode(-1);
        EXPECT_TRUE(layered->GetTextureBlendMode(i, mode));
        EXPECT_EQ(mode, modes[i]) << i;
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(mesh->GetLayer(i)->GetTextures(E::eDiffuseTextures), nullptr);
}

// Both nodes pair the same material with the same texture, so their records are equal and one copy
// serves both. The polygon counts, 2 and 3, differ on purpose: they must not count as a difference
// when the mapping is eAllSame.
TEST_F(MaterialConverterTest, NodesWithEqualPolygonsShareOneCopy)
{
    KZelNode* first = nullptr;
    KZelNode* second = nullptr;
    KZelMesh* firstMesh = Mesh("First", 2, &first);
    KZelMesh* secondMesh = Mesh("Second", 3, &second);
    KZelSurfacePhong* material = Material("M");
    KZelFileTexture* wood = Texture("wood");
    for (KZelNode* node : {first, second})
        node->AddMaterial(material);
    for (KZelMesh* mesh : {firstMesh, secondMesh}) {
        Materials(mesh, 0, E::eAllSame, {0});
        Textures(mesh, 0, E::eDiffuseTextures, E::eAllSame, {wood}, {0});
    }

    KZelMaterialConverter converter(*mManager, nullptr);
    EXPECT_TRUE(converter.ConnectTexturesToMaterials(*mScene));
    ASSERT_EQ(first->GetMaterialCount(), 1);
    ASSERT_EQ(second->GetMaterialCount(), 1);
    EXPECT_EQ(first->GetMaterial(0), second->GetMaterial(0));
    EXPECT_NE(first->GetMaterial(0), material);
    EXPECT_EQ(DiffuseOf(first->GetMaterial(0)), wood);
    // The copy received wood, while the original still has no diffuse texture. Anything else that
    // uses the original material is therefore not changed by the conversion.
    EXPECT_EQ(DiffuseOf(material), nullptr) << "the original is untouched";
}

TEST_F(MaterialConverterTest, PolygonTexturesGiveOneCopyPerDistinctPolygon)
{
    KZelNode* node = nullptr;
    KZelMesh* mesh = Mesh("Box", 4, &node);
    KZelSurfacePhong* a = Material("A");
    KZelSurfacePhong* unused = Material("Unused");
    KZelSurfacePhong* b = Material("B");
    node->AddMaterial(a);
    node->AddMaterial(unused);
    node->AddMaterial(b);
    KZelFileTexture* wood = Texture("wood");
    KZelFileTexture* stone = Texture("stone");
    // Index 1, the unused material, appears in no polygon. Once it is dropped, B moves from 2 to
    // 1, so the array {0, 2, 0, 2} has to be rewritten as {0, 1, 0, 1}.
    KZelLayerElementMaterial* materials = Materials(mesh, 0, E::eByPolygon, {0, 2, 0, 2});
    // The element covers polygons 0 to 2 of four. Unlike material indices, a texture index array
    // that is too short is no error in this direction: polygon 3 just has no texture, and the
    // conversion still returns true.
    Textures(mesh, 0, E::eDiffuseTextures, E::eByPolygon, {wood, stone}, {0, 1, 0}); // one short

    KZelMaterialConverter converter(*mManager, nullptr);
    EXPECT_TRUE(converter.ConnectTexturesToMaterials(*mScene));

    // The unused material is gone and the later one moves down.
    ASSERT_EQ(node->GetMaterialCount(), 2);
    EXPECT_STREQ(node->GetMaterial(0)->GetName(), "A");
    EXPECT_STREQ(node->GetMaterial(1)->GetName(), "B");
    EXPECT_EQ(DiffuseOf(node->GetMaterial(0)), wood);
    EXPECT_EQ(Indices(materials->GetIndexArray()), (std::vector<int>{0, 1, 0, 1}));
    // The last polygon had no texture: B's copy for polygon 3 differs from polygon 1's, and
    // the one the node keeps is the last recorded.
    EXPECT_EQ(DiffuseOf(node->GetMaterial(1)), nullptr);
}

// Polygons 0 and 1 give M with wood, polygon 2 gives M with stone, so there are two distinct
// records for material index 0. The node still has one place for that index, and the later record
// wins it.
TEST_F(MaterialConverterTest, PolygonsOfOneMaterialStillDifferByTheirTextures)
{
    KZelNode* node = nullptr;
    KZelMesh* mesh = Mesh("Box", 3, &node);
    node->AddMaterial(Material("M"));
    KZelFileTexture* wood = Texture("wood");
    KZelFileTexture* stone = Texture("stone");
    Materials(mesh, 0, E::eByPolygon, {0, 0, 0});
    Textures(mesh, 0, E::eDiffuseTextures, E::eByPolygon, {wood, stone}, {0, 0, 1});

    KZelMaterialConverter converter(*mManager, nullptr);
    EXPECT_TRUE(converter.ConnectTexturesToMaterials(*mScene));
    // The last polygon's record is the last recorded for index 0: the node keeps its copy.
    ASSERT_EQ(node->GetMaterialCount(), 1);
    EXPECT_EQ(DiffuseOf(node->GetMaterial(0)), stone);
}

// Mapping by polygon needs a polygon count, which this surface does not offer, so the node fails.
// The failure must come before any change: the texture element stays on its layer with its index
// array intact.
TEST_F(MaterialConverterTest, GeometryThatIsNoMeshCannotMapByPolygon)
{
    KZelNode* node = KZelNode::Create(mScene, "surface");
    KZelNurb* nurb = KZelNurb::Create(mScene, "nurb");
    node->SetNodeAttribute(nurb);
    node->AddMaterial(Material("M"));
    Materials(nurb, 0, E::eAllSame, {0});
    KZelFileTexture* wood = Texture("wood");
    KZelLayerElementTexture* textures = Textures(nurb, 0, E::eDiffuseTextures, E::eByPolygon, {wood}, {0});

    KZelMaterialConverter converter(*mManager, nullptr);
    EXPECT_FALSE(converter.ConnectTexturesToMaterials(*mScene));
    EXPECT_EQ(nurb->GetLayer(0)->GetTextures(E::eDiffuseTextures), textures);
    EXPECT_EQ(Indices(textures->GetIndexArray()), std::vector<int>{0});
}

// One counter runs over all layers of the geometry, and only unnamed sets take a number. first on
// layer 0 becomes "UVSet0", named is passed over, and second on layer 1 becomes "UVSet1".
TEST_F(MaterialConverterTest, UnnamedUVSetsAreNumberedAcrossLayers)
{
    KZelNode* node = nullptr;
    KZelMesh* mesh = Mesh("Box", 1, &node);
    node->AddMaterial(Material("M"));
    Materials(mesh, 0, E::eAllSame, {0});
    KZelFileTexture* wood = Texture("wood");
    KZelFileTexture* bumps = Texture("bumps");
    Textures(mesh, 0, E::eDiffuseTextures, E::eAllSame, {wood}, {0});
    Textures(mesh, 1, E::eBumpTextures, E::eAllSame, {bumps}, {0});
    KZelLayerElementUV* first = KZelLayerElementUV::Create(mesh, "");
    KZelLayerElementUV* named = KZelLayerElementUV::Create(mesh, "named");
    KZelLayerElementUV* second = KZelLayerElementUV::Create(mesh, "");
    mesh->GetLayer(0)->SetUVs(first);
    // Placed on a channel that has no texture element. The set still has to survive the
    // conversion, although no texture refers to it.
    mesh->GetLayer(0)->SetUVs(named, E::eEmissiveTextures);
    mesh->GetLayer(1)->SetUVs(second, E::eBumpTextures);

    KZelMaterialConverter converter(*mManager, nullptr);
    EXPECT_TRUE(converter.ConnectTexturesToMaterials(*mScene));
    EXPECT_STREQ(first->GetName(), "UVSet0");
    EXPECT_STREQ(named->GetName(), "named");
    EXPECT_STREQ(second->GetName(), "UVSet1");
    // Each texture now names the UV set that its own channel had: wood the diffuse set of layer 0,
    // bumps the bump set of layer 1. Names had to be given first, since the property can refer to
    // a set by name only.
    EXPECT_EQ(KZelTypedProperty<KString>(wood->FindProperty("UVSet")).Get(), "UVSet0");
    EXPECT_EQ(KZelTypedProperty<KString>(bumps->FindProperty("UVSet")).Get(), "UVSet1");

    // The other channels' UV sets became diffuse ones, on their layer or on a new one.
    EXPECT_EQ(mesh->GetLayer(1)->GetUVs(), second);
    EXPECT_EQ(mesh->GetLayer(0)->GetUVs(E::eEmissiveTextures), nullptr);
    ASSERT_EQ(mesh->GetLayerCount(), 3);
    // The default slot of layer 0 is held by first and that of layer 1 by second, so named needs a
    // third layer.
    EXPECT_EQ(mesh->GetLayer(2)->GetUVs(), named);
}

// The scene conversion rewrites material elements, and this mesh has no node whose materials could
// give its indices a meaning. Its elements must stay on their layers unchanged, and their presence
// must not make the call fail.
TEST_F(MaterialConverterTest, AGeometryOfNoNodeKeepsItsMaterialElements)
{
    KZelNode* node = nullptr;
    KZelMesh* used = Mesh("Box", 1, &node);
    node->AddMaterial(Material("M"));
    Materials(used, 0, E::eAllSame, {0});
    KZelMesh* lonely = KZelMesh::Create(mScene, "Lonely");
    lonely->InitControlPoints(3);
    // Two indices for a mesh without polygons would not match if they were checked against the
    // polygon count. The call still returns true, as no node brings this mesh into the conversion.
    KZelLayerElementMaterial* first = Materials(lonely, 0, E::eByPolygon, {0, 1});
    KZelLayerElementMaterial* second = Materials(lonely, 1, E::eAllSame, {0});

    KZelMaterialConverter converter(*mManager, nullptr);
    EXPECT_TRUE(converter.ConnectTexturesToMaterials(*mScene));
    ASSERT_EQ(lonely->GetLayer(0)->GetMaterials(), first);
    ASSERT_EQ(lonely->GetLayer(1)->GetMaterials(), second);
    EXPECT_EQ(first->GetReferenceMode(), E::eIndexToDirect);
    EXPECT_EQ(Indices(first->GetIndexArray()), (std::vector<int>{0, 1}));
    EXPECT_EQ(used->GetLayer(0)->GetMaterials()->GetReferenceMode(), E::eIndexToDirect);
}

// Equal records share a copy within one scene conversion, but not across two calls on the same
// converter. A second run with the same material and texture therefore has to produce a new
// material.
TEST_F(MaterialConverterTest, ASecondSceneConversionMakesNewCopies)
{
    KZelNode* node = nullptr;
    KZelMesh* mesh = Mesh("Box", 1, &node);
    KZelSurfacePhong* material = Material("M");
    KZelFileTexture* wood = Texture("wood");
    node->AddMaterial(material);
    Materials(mesh, 0, E::eAllSame, {0});
    Textures(mesh, 0, E::eDiffuseTextures, E::eAllSame, {wood}, {0});

    KZelMaterialConverter converter(*mManager, nullptr);
    ASSERT_TRUE(converter.ConnectTexturesToMaterials(*mScene));
    const KZelSurfaceMaterial* firstCopy = node->GetMaterial(0);

    // Back to layer elements on the original material, then onto materials again.
    node->RemoveAllMaterials();
    node->AddMaterial(material);
    // The first run took the texture element off the layer, so it has to be built again. The
    // material element stayed on the layer and still points to index 0.
    Textures(mesh, 0, E::eDiffuseTextures, E::eAllSame, {wood}, {0});
    ASSERT_TRUE(converter.ConnectTexturesToMaterials(*mScene));
    EXPECT_NE(node->GetMaterial(0), firstCopy);
    EXPECT_EQ(DiffuseOf(node->GetMaterial(0)), wood);
}

// Polygons 0 and 1 both have M with base under dirt, which gives equal layered textures and one
// record. Polygon 2 has index -1 and is recorded with the default material, which the node does
// not receive, so the node ends with one material.
TEST_F(MaterialConverterTest, EqualLayeredTexturesOfTwoPolygonsBecomeOne)
{
    KZelNode* node = nullptr;
    KZelMesh* mesh = Mesh("Box", 3, &node);
    KZelSurfacePhong* material = Material("M");
    node->AddMaterial(material);
    KZelLayerElementMaterial* materials = Materials(mesh, 0, E::eByPolygon, {0, 0, -1});
    KZelFileTexture* base = Texture("base");
    KZelFileTexture* dirt = Texture("dirt");
    Textures(mesh, 0, E::eDiffuseTextures, E::eByPolygon, {base}, {0, 0, 0});
    Textures(mesh, 1, E::eDiffuseTextures, E::eByPolygon, {dirt}, {0, 0, 0});

    KZelMaterialConverter converter(*mManager, nullptr);
    EXPECT_TRUE(converter.ConnectTexturesToMaterials(*mScene));
    ASSERT_EQ(node->GetMaterialCount(), 1) << "both polygons give one record";
    const KZelLayeredTexture* layered = KZelCheckedCast<KZelLayeredTexture>(DiffuseOf(node->GetMaterial(0)));
    ASSERT_NE(layered, nullptr);
    EXPECT_STREQ(layered->GetName(), "NewLayeredTexture0");
    // The later passes made equal ones, which are gone again; the third polygon's record has
    // the default material, whose copy the node does not take.
    EXPECT_EQ(Named("NewLayeredTexture1"), nullptr);
    EXPECT_EQ(Named("NewLayeredTexture2"), nullptr);
    // The -1 stays as it is: the polygon without material is not pointed at the default material's
    // copy, and the two others keep index 0.
    EXPECT_EQ(Indices(materials->GetIndexArray()), (std::vector<int>{0, 0, -1}));
    // A null node is refused with false and is not treated as an empty success.
    EXPECT_FALSE(converter.ConnectTexturesToMaterials(nullptr));
}

TEST_F(MaterialConverterTest, DefaultMaterialNothingTookGoesWithTheConverter)
{
    KZelNode* node = nullptr;
    KZelMesh* mesh = Mesh("Box", 2, &node);
    node->AddMaterial(Material("M"));
    // Polygon 1 has no material but does have a texture, which is what makes the converter create
    // a default material to copy from.
    Materials(mesh, 0, E::eByPolygon, {0, -1});
    Textures(mesh, 0, E::eDiffuseTextures, E::eByPolygon, {Texture("base")}, {0, 0});
    {
        // The block sets the converter's lifetime. The default material still exists after the
        // conversion call and is removed when the converter is destroyed, so the checks on both
        // sides of the closing brace see different states.
        KZelMaterialConverter converter(*mManager, nullptr);
        EXPECT_TRUE(converter.ConnectTexturesToMaterials(*mScene));
        EXPECT_TRUE(Named("DefaultMaterial")->Is(KZelSurfaceMaterial::ClassId)) << "made while converting";
    }
    EXPECT_EQ(Named("DefaultMaterial"), nullptr) << "neither it nor its copy stays behind";
    // Looks at every surface material left in the manager and not just at the default's name, so a
    // forgotten copy under another name would show up too. Having no destination connection means
    // that no object uses it.
    for (int i = 0; i < mManager->GetObjectCount(); ++i) {
        const KZelObject* object = mManager->GetObject(i);
        if (object->Is(KZelSurfaceMaterial::ClassId)) {
            EXPECT_GT(object->GetDstObjectCount(), 0) << object->GetName() << " is reached by nothing";
        }
    }
    // The textured polygon without material adds nothing to the node, which keeps the single place
    // it had for M.
    EXPECT_EQ(node->GetMaterialCount(), 1);
}
