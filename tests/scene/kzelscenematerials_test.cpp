// The scene's passes that keep material and texture layer elements in step with the
// materials and textures connected to the nodes.

#include "../support/managerfixture.h"

#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayer.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelsurfacephong.h"
#include "object/kzeldatatype.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zelsdk_2012_0;

namespace {

typedef KZelLayerElement E;
typedef KZelLayerElementTemplate<KZelSurfaceMaterial*> MaterialElement;

// Holds a scene with one mesh that has an empty layer 0 and is not attached to a node. A test
// fills the layer through the helpers and calls Node to put the mesh to use; leaving that call out
// is how the case of an unused geometry is made.
class SceneMaterialsTest : public zeltest::ManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(zeltest::ManagerTest::SetUp());
        mScene = KZelScene::Create(mManager, "scene");
        ASSERT_NE(mScene, nullptr);
        mMesh = KZelMesh::Create(mScene, "mesh");
        ASSERT_NE(mMesh, nullptr);
        // CreateLayer returns the index of the new layer. It has to be 0, because the helpers
        // below write to layer 0 without looking further.
        ASSERT_EQ(mMesh->CreateLayer(), 0);
    }

    // Attaches the geometry but does not connect the materials or textures listed in its layer
    // elements. Closing that gap is the work of the passes under test.
    KZelNode* Node(const char* name, KZelGeometry* geometry)
    {
        KZelNode* node = KZelNode::Create(mScene, name);
        EXPECT_NE(node, nullptr);
        if (node && geometry) {
            EXPECT_TRUE(node->AddNodeAttribute(geometry));
        }
        return node;
    }
    KZelSurfacePhong* Material(const char* name) { return KZelSurfacePhong::Create(mScene, name); }
    KZelFileTexture* Texture(const char* name) { return KZelFileTexture::Create(mScene, name); }

    /// Layer 0's material element, made with the mode and the materials listed directly.
    MaterialElement* Materials(E::EReferenceMode mode, std::initializer_list<KZelSurfaceMaterial*> listed,
                               std::initializer_list<int> indices = {})
    {
        KZelLayer* layer = mMesh->GetLayer(0);
        MaterialElement* element = static_cast<KZelLayerElementMaterial*>(layer->CreateLayerElementOfType(E::eMaterial));
        EXPECT_NE(element, nullptr);
        element->SetMappingMode(E::eAllSame);
        element->SetReferenceMode(mode);
        for (KZelSurfaceMaterial* material : listed)
            element->GetDirectArray().Add(material);
        // Indices are stored as given, with no range check, so tests can plant entries such as -3
        // or one past the end of the list.
        for (int index : indices)
            element->GetIndexArray().Add(index);
        return element;
    }
    // Works as Materials does, for one texture channel. Elements of different channels exist side
    // by side in the layer and are fetched by channel.
    KZelLayerElementTexture* Textures(E::ELayerElementType channel, E::EReferenceMode mode,
                                      std::initializer_list<KZelTexture*> listed,
                                      std::initializer_list<int> indices = {})
    {
        KZelLayer* layer = mMesh->GetLayer(0);
        KZelLayerElementTexture* element =
            static_cast<KZelLayerElementTexture*>(layer->CreateLayerElementOfType(channel));
        EXPECT_NE(element, nullptr);
        element->SetMappingMode(E::eAllSame);
        element->SetReferenceMode(mode);
        for (KZelTexture* texture : listed)
            element->GetDirectArray().Add(texture);
        for (int index : indices)
            element->GetIndexArray().Add(index);
        return element;
    }

    // Copies the entries in order, so one comparison covers count, order and values.
    template <typename T>
    static std::vector<T> Values(const KZelLayerElementArrayTemplate<T>& array)
    {
        std::vector<T> values;
        for (int i = 0; i < array.GetCount(); ++i)
            values.push_back(array.GetAt(i));
        return values;
    }
    static std::vector<KZelSurfaceMaterial*> MaterialsOf(const KZelNode* node)
    {
        std::vector<KZelSurfaceMaterial*> materials;
        for (int i = 0; i < node->GetMaterialCount(); ++i)
            materials.push_back(node->GetMaterial(i));
        return materials;
    }

    KZelScene* mScene = nullptr;
    KZelMesh* mMesh = nullptr;
};

} // namespace

TEST_F(SceneMaterialsTest, ADirectMaterialListReachesItsNodeAsIndexToDirect)
{
    KZelSurfacePhong* a = Material("A");
    KZelSurfacePhong* b = Material("B");
    MaterialElement* element = Materials(E::eDirect, {a, b});
    KZelNode* node = Node("node", mMesh);
    // Listing materials in the layer element has not connected them to the node, so whatever is
    // there afterwards comes from the pass.
    ASSERT_EQ(node->GetMaterialCount(), 0);

    mScene->ConnectMaterials();
    EXPECT_EQ(element->GetReferenceMode(), E::eIndexToDirect);
    // Each direct entry gets its own position as index, so the list keeps its meaning under the
    // new reference mode.
    EXPECT_EQ(Values(element->GetIndexArray()), (std::vector<int>{0, 1}));
    EXPECT_EQ(MaterialsOf(node), (std::vector<KZelSurfaceMaterial*>{a, b}));

    // A second run changes nothing.
    mScene->ConnectMaterials();
    EXPECT_EQ(Values(element->GetIndexArray()), (std::vector<int>{0, 1}));
    // The materials are already connected, and a repeated run must not connect them twice.
    EXPECT_EQ(node->GetMaterialCount(), 2);
}

TEST_F(SceneMaterialsTest, AGeometryNoNodeUsesLosesItsMaterialAndTextureElements)
{
    // No node is made in this test, so the mesh stays unused.
    Materials(E::eDirect, {Material("A")});
    Textures(E::eDiffuseTextures, E::eIndexToDirect, {Texture("t")}, {0});
    // A second channel shows that the texture pass clears more than the diffuse one.
    Textures(E::eBumpTextures, E::eIndexToDirect, {Texture("u")}, {0});
    KZelLayer* layer = mMesh->GetLayer(0);

    mScene->ConnectMaterials();
    EXPECT_EQ(layer->GetMaterials(), nullptr);
    EXPECT_NE(layer->GetTextures(E::eDiffuseTextures), nullptr) << "materials only";
    mScene->ConnectTextures();
    EXPECT_EQ(layer->GetTextures(E::eDiffuseTextures), nullptr);
    EXPECT_EQ(layer->GetTextures(E::eBumpTextures), nullptr);
}

TEST_F(SceneMaterialsTest, AnAssetReferenceMaterialBecomesOneSharedPlainObject)
{
    KZelSurfacePhong* asset = Material("asset");
    KZelSurfacePhong* second = Material("second");
    KZelSurfacePhong* plain = Material("plain");
    for (KZelSurfaceMaterial* material : {asset, second}) {
        // Having a property of this name is what sets the two materials apart from the plain one.
        // Their values differ so that each replacement can be traced to its material.
        KZelTypedProperty<KString> reference(KZelProperty::Create(material, DTString, "BRXTAssetReferenceID"));
        reference.Set(KString(material == asset ? "ref-42" : "ref-7"));
    }
    MaterialElement* element = Materials(E::eIndexToDirect, {asset, second, plain}, {0, 1, 2});
    // Both nodes carry the same mesh and so share one material element. The pass meets each
    // reference material once per node and must still end with a single replacement for it.
    KZelNode* first = Node("first", mMesh);
    KZelNode* other = Node("other", mMesh);
    const int materialsBefore = mScene->GetMaterialCount();

    mScene->ConnectMaterials();

    // Both reference materials of the first node were replaced, the plain one kept.
    for (KZelNode* node : {first, other}) {
        SCOPED_TRACE(node->GetName());
        EXPECT_EQ(MaterialsOf(node), (std::vector<KZelSurfaceMaterial*>{plain}));
        // Three sources remain besides the attribute: the plain material and two replacements. The
        // mesh is itself a source of the node, so attributes are subtracted from the count.
        ASSERT_EQ(node->GetSrcObjectCount(KZelObject::ClassId) - node->GetSrcObjectCount(KZelNodeAttribute::ClassId), 3);
    }
    // The referring materials are gone after the pass, so asset and second must not be
    // dereferenced from here on. The replacements are looked up by the names they took over.
    KZelObject* replacement = first->FindSrcObject("asset");
    ASSERT_NE(replacement, nullptr);
    // The replacement is exactly a KZelObject and not a material, which is why it does not appear
    // in the node's material list above.
    EXPECT_EQ(replacement->GetClassId(), KZelObject::ClassId);
    EXPECT_EQ(other->FindSrcObject("asset"), replacement) << "one replacement serves every node";
    EXPECT_EQ(KZelTypedProperty<KString>(replacement->FindProperty("BRXTAssetReferenceID")).Get(), "ref-42");
    KZelObject* secondReplacement = first->FindSrcObject("second");
    ASSERT_NE(secondReplacement, nullptr);
    EXPECT_EQ(KZelTypedProperty<KString>(secondReplacement->FindProperty("BRXTAssetReferenceID")).Get(), "ref-7");
    EXPECT_TRUE(mScene->IsConnectedSrcObject(replacement));
    EXPECT_EQ(mScene->GetMaterialCount(), materialsBefore - 2) << "the referring materials are destroyed";
    // The element no longer points at them.
    for (KZelSurfaceMaterial* listed : Values(element->GetDirectArray()))
        EXPECT_TRUE(listed == nullptr || listed == plain);
}

TEST_F(SceneMaterialsTest, TextureIndicesPastTheListBecomeMinusOne)
{
    KZelFileTexture* t0 = Texture("t0");
    KZelFileTexture* t1 = Texture("t1");
    // The list has two textures, so 0 is kept, 3 is past the end and becomes -1, and an entry that
    // is already -1 stays so.
    KZelLayerElementTexture* diffuse = Textures(E::eDiffuseTextures, E::eIndexToDirect, {t0, t1}, {0, 3, -1});
    // t1 is listed in this channel as well as in the diffuse one.
    KZelLayerElementTexture* bump = Textures(E::eBumpTextures, E::eDirect, {t1});
    KZelNode* node = Node("node", mMesh);

    mScene->ConnectTextures();
    EXPECT_EQ(Values(diffuse->GetIndexArray()), (std::vector<int>{0, -1, -1}));
    EXPECT_EQ(bump->GetReferenceMode(), E::eIndexToDirect);
    EXPECT_EQ(Values(bump->GetIndexArray()), (std::vector<int>{0}));
    EXPECT_TRUE(node->IsConnectedSrcObject(t0));
    EXPECT_TRUE(node->IsConnectedSrcObject(t1));
    // Three listings across the two channels lead to two connections, because t1 is connected once
    // although both channels name it.
    EXPECT_EQ(node->GetSrcObjectCount(KZelTexture::ClassId), 2);
}

TEST_F(SceneMaterialsTest, ReindexingMapsIndexEntriesThroughTheFirstNodesMaterials)
{
    KZelSurfacePhong* a = Material("A");
    KZelSurfacePhong* b = Material("B");
    // In index mode the entries count through the node's materials, not through this list. B is
    // listed first while the node has A first, so a correct result cannot come from leaving the
    // numbers alone.
    MaterialElement* element = Materials(E::eIndex, {b}, {0, 1, 2, -3});
    KZelNode* node = Node("node", mMesh);
    node->AddMaterial(a);
    node->AddMaterial(b);

    mScene->ReindexMaterialConnections();
    EXPECT_EQ(element->GetReferenceMode(), E::eIndexToDirect);
    // Entry 0 names A (appended), 1 names B (already listed), 2 and -3 name nothing.
    EXPECT_EQ(Values(element->GetDirectArray()), (std::vector<KZelSurfaceMaterial*>{b, a}));
    // The new entries are positions in the direct array, where B is at 0 and A at 1. The old 0
    // meant A and becomes 1, the old 1 meant B and becomes 0.
    EXPECT_EQ(Values(element->GetIndexArray()), (std::vector<int>{1, 0, -1, -1}));

    // Elements not in index mode are left as they are.
    mScene->ReindexMaterialConnections();
    // Mapping the converted entries through the node a second time would swap them back to 0 and
    // 1, so this value shows that the element was skipped.
    EXPECT_EQ(Values(element->GetIndexArray()), (std::vector<int>{1, 0, -1, -1}));
}

TEST_F(SceneMaterialsTest, AnEmptyDirectArrayIsFilledFromTheNodeBeforeItIsSearched)
{
    KZelSurfacePhong* a = Material("A");
    KZelSurfacePhong* b = Material("B");
    // No direct values: the array mirrors the node's materials, and nothing has read it yet.
    MaterialElement* element = Materials(E::eIndex, {}, {0, 1, 2});
    KZelNode* node = Node("node", mMesh);
    node->AddMaterial(a);
    node->AddMaterial(b);

    mScene->ReindexMaterialConnections();
    // The filled array has A and B in the node's order, so entries 0 and 1 keep their numbers, and
    // 2, past the last material, becomes -1.
    EXPECT_EQ(Values(element->GetIndexArray()), (std::vector<int>{0, 1, -1}));
    // Each material appears once: the search found the entries already there and appended nothing.
    EXPECT_EQ(Values(element->GetDirectArray()), (std::vector<KZelSurfaceMaterial*>{a, b}));
}

TEST_F(SceneMaterialsTest, BuildingDirectArraysFromTheFirstNode)
{
    KZelSurfacePhong* a = Material("A");
    KZelSurfacePhong* b = Material("B");
    // Lists A alone, although the node will have A and B. The expected {A, B} shows that the list
    // is rebuilt, since appending would give A twice.
    MaterialElement* materials = Materials(E::eDirect, {a});
    KZelFileTexture* t0 = Texture("t0");
    KZelFileTexture* t1 = Texture("t1");
    KZelLayerElementTexture* diffuse = Textures(E::eDiffuseTextures, E::eDirect, {});
    KZelLayerElementTexture* factor = Textures(E::eDiffuseFactorTextures, E::eDirect, {});
    // In index mode, so the entries refer to the textures connected to the node: 1 is t1, and 5
    // names nothing.
    KZelLayerElementTexture* emissive = Textures(E::eEmissiveTextures, E::eIndex, {}, {1, 5});
    KZelNode* node = Node("node", mMesh);
    node->AddMaterial(a);
    node->AddMaterial(b);
    // The order of connection matters, as it decides which texture each index means.
    node->ConnectSrcObject(t0);
    node->ConnectSrcObject(t1);

    mScene->BuildMaterialLayersDirectArray();
    EXPECT_EQ(Values(materials->GetDirectArray()), (std::vector<KZelSurfaceMaterial*>{a, b}));
    EXPECT_EQ(materials->GetReferenceMode(), E::eDirect);

    mScene->BuildTextureLayersDirectArray();
    EXPECT_EQ(Values(diffuse->GetDirectArray()), (std::vector<KZelTexture*>{t0, t1}));
    EXPECT_EQ(factor->GetDirectArray().GetCount(), 0) << "only the first channel's direct list";
    EXPECT_EQ(emissive->GetReferenceMode(), E::eIndexToDirect);
    EXPECT_EQ(Values(emissive->GetDirectArray()), (std::vector<KZelTexture*>{t1}));
    // Only t1 is named, so it becomes the sole direct entry at position 0. The old 1 therefore
    // turns into 0, and the 5 into -1.
    EXPECT_EQ(Values(emissive->GetIndexArray()), (std::vector<int>{0, -1}));
}

TEST_F(SceneMaterialsTest, PassesOverAGeometryWithoutNodesLeaveItAlone)
{
    KZelSurfacePhong* a = Material("A");
    // Entry 4 could not survive a pass that did its work, since it names no material and would
    // become -1. Finding it unchanged shows that the element was not touched.
    MaterialElement* element = Materials(E::eIndex, {a}, {0, 4});
    // Unlike ConnectMaterials, which removes the material element of an unused geometry, these
    // passes need a node to read from and do nothing without one.
    mScene->ReindexMaterialConnections();
    mScene->BuildMaterialLayersDirectArray();
    mScene->BuildTextureLayersDirectArray();
    EXPECT_EQ(element->GetReferenceMode(), E::eIndex);
    EXPECT_EQ(Values(element->GetIndexArray()), (std::vector<int>{0, 4}));
}
