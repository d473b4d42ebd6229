/*
 * Checks how a layer container numbers, fills, copies and gives up its layers, and how it behaves
 * once a node or a document is attached. The tests work on the fixture's mContainer, build layers
 * and elements through the public calls, and read the results back by layer index, by position
 * among the layers of one kind, or straight from an element's arrays. The order of setup matters,
 * since a connected node changes which materials and textures the container accepts and reports.
 * Tests that destroy the container set mContainer to null afterwards.
 */
#include "kzellayertestsupport.h"

#include "geometry/kzellayercontainer.h"
#include "geometry/kzelsurfacephong.h"
#include "geometry/kzeltexture.h"
#include "scene/kzeldocument.h"
#include "scene/kzelnode.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zelsdk_2012_0;

namespace {

typedef KZelLayerElement E;

/// A material element's list, which the element itself keeps private.
KZelLayerElementArrayTemplate<KZelSurfaceMaterial*>& MaterialsOf(KZelLayerElementMaterial* element)
{
    // The cast to the template base reaches the accessor there. It casts a reference, so callers
    // work on the element's own list and not on a copy.
    return static_cast<KZelLayerElementTemplate<KZelSurfaceMaterial*>&>(*element).GetDirectArray();
}

using zeltest::LayerContainerTest;
using zeltest::ValuesOf;

} // namespace

TEST_F(LayerContainerTest, LayersAreNumberedFromZero)
{
    EXPECT_EQ(mContainer->GetLayerCount(), 0);
    // With no layers even index 0 is out of range, and the index lookup answers -1 because 0 would
    // name a real layer.
    EXPECT_EQ(mContainer->GetLayer(0), nullptr);
    EXPECT_EQ(mContainer->GetLayerIndex(0, E::eNormal), -1);
    EXPECT_EQ(mContainer->CreateLayer(), 0);
    EXPECT_EQ(mContainer->CreateLayer(), 1);
    EXPECT_EQ(mContainer->GetLayer(-1), nullptr);
    EXPECT_EQ(mContainer->GetLayer(2), nullptr);
}

TEST_F(LayerContainerTest, TheNthLayerOfAKindAndItsInverse)
{
    for (int i = 0; i < 3; ++i)
        mContainer->CreateLayer();
    // Layers 0 and 2 get normals and layer 1 gets none, so a position among the normal layers
    // differs from the layer's own index: the second one sits at index 2.
    mContainer->GetLayer(0)->CreateLayerElementOfType(E::eNormal);
    mContainer->GetLayer(2)->CreateLayerElementOfType(E::eNormal);
    mContainer->GetLayer(0)->CreateLayerElementOfType(E::eDiffuseTextures, true);

    EXPECT_EQ(mContainer->GetLayerCount(E::eNormal), 2);
    EXPECT_EQ(mContainer->GetLayerIndex(0, E::eNormal), 0);
    EXPECT_EQ(mContainer->GetLayerIndex(1, E::eNormal), 2);
    EXPECT_EQ(mContainer->GetLayerIndex(2, E::eNormal), -1);
    EXPECT_EQ(mContainer->GetLayer(1, E::eNormal), mContainer->GetLayer(2));
    // The inverse lookup: layer 2 is the second with normals, hence 1. Layer 1 exists without
    // normals and layer 3 does not exist, yet both give the same -1.
    EXPECT_EQ(mContainer->GetLayerTypedIndex(2, E::eNormal), 1);
    EXPECT_EQ(mContainer->GetLayerTypedIndex(1, E::eNormal), -1);
    EXPECT_EQ(mContainer->GetLayerTypedIndex(3, E::eNormal), -1);

    EXPECT_EQ(mContainer->GetLayerCount(E::eDiffuseTextures, true), 1);
    EXPECT_EQ(mContainer->GetLayerCount(E::eUVSet, true), 0) << "with the flag only channels count";
    // The count for this kind and flag is 0, but the index lookup still answers layer 0, so the
    // count is no bound for the lookup here.
    EXPECT_EQ(mContainer->GetLayerIndex(0, E::eUVSet, true), 0);
}

TEST_F(LayerContainerTest, AddingATextureGrowsTheLayersAndListsItOnce)
{
    KZelTexture* texture = KZelTexture::Create(mManager, "wood");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(mContainer->AT(texture, 3, E::eDiffuseTextures), 0);
    // Layer 3 was asked for in an empty container, so layers 0 to 3 all come into being.
    EXPECT_EQ(mContainer->GetLayerCount(), 4);
    EXPECT_EQ(mContainer->AT(texture, 3, E::eDiffuseTextures), 0);
    EXPECT_EQ(mContainer->GTC(3, E::eDiffuseTextures), 1);
    EXPECT_EQ(mContainer->GT(0, 3, E::eDiffuseTextures), texture);
    EXPECT_EQ(mContainer->GT(1, 3, E::eDiffuseTextures), nullptr);
    EXPECT_EQ(mContainer->GTI("wood", 3, E::eDiffuseTextures), 0);
    EXPECT_EQ(mContainer->GTI("Wood", 3, E::eDiffuseTextures), -1);
    EXPECT_EQ(mContainer->GTI(nullptr, 3, E::eDiffuseTextures), -1);
    // Layer 2 was only made on the way to layer 3 and layer 9 does not exist. Both count as zero,
    // and the final count of 4 shows that asking adds no layer.
    EXPECT_EQ(mContainer->GTC(2, E::eDiffuseTextures), 0);
    EXPECT_EQ(mContainer->GTC(9, E::eDiffuseTextures), 0);
    const KZelLayerElementTexture* element = mContainer->GetLayer(3)->GetTextures(E::eDiffuseTextures);
    ASSERT_NE(element, nullptr);
    EXPECT_TRUE(*element->GetType() == DTMaterialDiffuse);

    // The largest unsigned value has no place among int layer indices, and eNormal is not a
    // texture channel. Both are refused without adding a layer.
    EXPECT_EQ(mContainer->AT(texture, 0xffffffffu, E::eDiffuseTextures), -1);
    EXPECT_EQ(mContainer->AT(texture, 0, E::eNormal), -1);
    EXPECT_EQ(mContainer->GetLayerCount(), 4);
}

TEST_F(LayerContainerTest, AddingMaterialsToALayer)
{
    KZelSurfaceMaterial* first = KZelSurfacePhong::Create(mManager, "first");
    KZelSurfaceMaterial* second = KZelSurfacePhong::Create(mManager, "second");
    EXPECT_EQ(mContainer->AM(first, 0, nullptr, true), 0);
    // A material already in the list gives -1, where a repeated texture gives its old index.
    EXPECT_EQ(mContainer->AM(first, 0, nullptr, true), -1);
    KZelLayerElementMaterial* element = mContainer->GetLayer(0)->GetMaterials();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetOwner(), nullptr);
    // AllSame is set so that the next material has a mode to change: with two materials in the
    // list the mapping becomes ByPolygon.
    element->SetMappingMode(E::eAllSame);
    EXPECT_EQ(mContainer->AM(second, 0, nullptr, true), 1);
    EXPECT_EQ(element->GetMappingMode(), E::eByPolygon);
    EXPECT_EQ(MaterialsOf(element).GetAt(1), second);

    EXPECT_EQ(mContainer->AM(first, 0, nullptr, false), -1) << "no node holds the container";
    // 0x80000000 is one more than the largest int, so it is refused, and the count stays at 1.
    EXPECT_EQ(mContainer->AM(first, 0x80000000u, nullptr, true), -1);
    EXPECT_EQ(mContainer->GetLayerCount(), 1);
}

TEST_F(LayerContainerTest, NodeShortcutsUseTheFirstNode)
{
    KZelNode* node = KZelNode::Create(mManager, "node");
    KZelSurfaceMaterial* material = KZelSurfacePhong::Create(mManager, "red");
    ASSERT_TRUE(node && material);
    EXPECT_EQ(mContainer->GMC(0), 0);
    EXPECT_EQ(mContainer->GM(0, 0), nullptr);
    // The node has to hold the container before the next material goes in, because that call no
    // longer passes the flag that lets it work without a node.
    ASSERT_TRUE(node->AddNodeAttribute(mContainer));
    EXPECT_EQ(mContainer->AM(material, 0), 0);
    EXPECT_EQ(mContainer->GMC(0), 1);
    EXPECT_EQ(mContainer->GMI("red", 0), 0);
    EXPECT_EQ(mContainer->GM(0, 0), material);
    EXPECT_EQ(mContainer->GMC(0, node), 1);
}

TEST_F(LayerContainerTest, DirectMaterialsGainAnIndexArrayOverThem)
{
    for (const char* name : {"a", "b", "c"})
        ASSERT_GE(mContainer->AM(KZelSurfacePhong::Create(mManager, name), 0, nullptr, true), 0);
    // The three direct entries get the indices 0, 1 and 2, each pointing at its own position, so
    // the materials keep their order. A second conversion finds the element already indexed and
    // returns false, as does a layer that does not exist.
    EXPECT_TRUE(mContainer->ConvertDirectToIndexToDirect(0));
    const KZelLayerElementMaterial* element = mContainer->GetLayer(0)->GetMaterials();
    EXPECT_EQ(element->GetReferenceMode(), E::eIndexToDirect);
    EXPECT_EQ(ValuesOf(element->GetIndexArray()), (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(mContainer->ConvertDirectToIndexToDirect(0));
    EXPECT_FALSE(mContainer->ConvertDirectToIndexToDirect(1));
}

TEST_F(LayerContainerTest, AnIndexTextureElementCountsItsDistinctIndicesUpToTheNodesTextures)
{
    KZelNode* node = KZelNode::Create(mManager, "node");
    KZelTexture* first = KZelTexture::Create(mManager, "first");
    KZelTexture* second = KZelTexture::Create(mManager, "second");
    ASSERT_TRUE(node && first && second);
    ASSERT_TRUE(node->AddNodeAttribute(mContainer));
    ASSERT_TRUE(node->ConnectSrcObject(first));
    ASSERT_TRUE(node->ConnectSrcObject(second));
    mContainer->CreateLayer();
    KZelLayerElementTexture* element = static_cast<KZelLayerElementTexture*>(
        mContainer->GetLayer(0)->CreateLayerElementOfType(E::eDiffuseTextures));
    element->SetReferenceMode(E::eIndex);
    // The distinct indices are 0, 1 and 2, which makes three, but the node has only two textures,
    // so the expected count is 2. Index 2 then has no texture behind it and gives null.
    for (int index : {2, 0, 2, 1})
        element->GetIndexArray().Add(index);
    EXPECT_EQ(mContainer->GTC(0, E::eDiffuseTextures), 2);
    EXPECT_EQ(mContainer->GT(1, 0, E::eDiffuseTextures), second);
    EXPECT_EQ(mContainer->GT(2, 0, E::eDiffuseTextures), nullptr);
}

TEST_F(LayerContainerTest, ConnectingIntoANodeFillsTheMaterialElements)
{
    KZelNode* node = KZelNode::Create(mManager, "node");
    KZelSurfaceMaterial* first = KZelSurfacePhong::Create(mManager, "first");
    KZelSurfaceMaterial* second = KZelSurfacePhong::Create(mManager, "second");
    // The materials go on the node before the container is connected, so the connection itself has
    // to bring them into the element.
    node->AddMaterial(first);
    node->AddMaterial(second);
    mContainer->CreateLayer();
    KZelLayerElementMaterial* element =
        static_cast<KZelLayerElementMaterial*>(mContainer->GetLayer(0)->CreateLayerElementOfType(E::eMaterial));
    ASSERT_NE(element, nullptr);
    ASSERT_TRUE(node->AddNodeAttribute(mContainer));
    KZelLayerElementArrayTemplate<KZelSurfaceMaterial*>& materials = MaterialsOf(element);
    ASSERT_EQ(materials.GetReadLockCount(), 0);
    // Read without a lock, so that the list shows what the connection left.
    EXPECT_EQ(materials[0], first);
    EXPECT_EQ(materials[1], second);
}

TEST_F(LayerContainerTest, ACopyHasLayersAndElementsOfItsOwn)
{
    mContainer->CreateLayer();
    KZelLayerElementNormal* normals =
        static_cast<KZelLayerElementNormal*>(mContainer->GetLayer(0)->CreateLayerElementOfType(E::eNormal));
    normals->GetDirectArray().Add(KZelVector4(0, 0, 1, 0));
    KZelLayerContainer* copy = KZelLayerContainer::Create(mManager, "copy");
    // The copy starts with two layers against one in the source, so the final count of 1 proves
    // that Copy replaces layers and does not append.
    copy->CreateLayer();
    copy->CreateLayer();
    copy->Copy(*mContainer);
    ASSERT_EQ(copy->GetLayerCount(), 1);
    const KZelLayerElementNormal* copied = copy->GetLayer(0)->GetNormals();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, normals);
    EXPECT_EQ(copied->GetOwner(), copy);
    EXPECT_EQ(copied->GetDirectArray().GetAt(0)[2], 1.0);
}

TEST_F(LayerContainerTest, JoiningADocumentTakesTheTexturesAlongButAnotherDocumentIsRefused)
{
    KZelDocument* document = KZelDocument::Create(mManager, "document");
    KZelDocument* other = KZelDocument::Create(mManager, "other");
    KZelTexture* texture = KZelTexture::Create(mManager, "texture");
    ASSERT_TRUE(document && other && texture);
    ASSERT_EQ(mContainer->AT(texture, 0, E::eBumpTextures), 0);
    KZelObject* object = mContainer;
    // Nothing hands the document to the texture directly, so the texture can only get it through
    // the container.
    object->SetDocument(document);
    EXPECT_EQ(mContainer->GetDocument(), document);
    EXPECT_EQ(texture->GetDocument(), document);
    object->SetDocument(other);
    EXPECT_EQ(mContainer->GetDocument(), document);
}

TEST_F(LayerContainerTest, ElementsNoSlotHoldsGoWithTheContainer)
{
    mContainer->CreateLayer();
    // This element belongs to the container but sits in no slot, so a walk over the layers alone
    // would miss it on destruction.
    KZelLayerElementNormal::Create(mContainer, "never placed");
    KZelLayerElementNormal* displaced = KZelLayerElementNormal::Create(mContainer, "displaced");
    KZelLayer* layer = mContainer->GetLayer(0);
    layer->SetNormals(displaced);
    // The new element takes the slot from displaced, which the container must still let go.
    layer->CreateLayerElementOfType(E::eNormal);
    EXPECT_NE(layer->GetNormals(), displaced);
    mContainer->Destroy();
    mContainer = nullptr;
}

// A file may name one element in several layers: the container lets each go once.
TEST_F(LayerContainerTest, AnElementPlacedInSeveralLayersGoesOnce)
{
    mContainer->CreateLayer();
    mContainer->CreateLayer();
    mContainer->CreateLayer();
    KZelLayerElementNormal* shared = KZelLayerElementNormal::Create(mContainer, "shared");
    KZelLayerElementUV* uvs = KZelLayerElementUV::Create(mContainer, "uvs");
    // With the call after the loop, shared sits in three layers and uvs in two, so a release per
    // slot would destroy them three times and twice.
    for (int l : {0, 2}) {
        mContainer->GetLayer(l)->SetNormals(shared);
        mContainer->GetLayer(l)->SetUVs(uvs, E::eDiffuseTextures);
    }
    mContainer->GetLayer(1)->SetLayerElementOfType(shared, E::eNormal);
    mContainer->ClearLayers();
    EXPECT_EQ(mContainer->GetLayerCount(), 0);

    mContainer->CreateLayer();
    mContainer->CreateLayer();
    // The earlier element went with ClearLayers, so the pointer needs a new one before the same
    // rule is tried through Destroy.
    shared = KZelLayerElementNormal::Create(mContainer, "shared again");
    mContainer->GetLayer(0)->SetNormals(shared);
    mContainer->GetLayer(1)->SetNormals(shared);
    mContainer->Destroy();
    mContainer = nullptr;
}
