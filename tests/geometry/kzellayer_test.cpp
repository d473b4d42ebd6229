/*
 * Tests a layer's slots for elements: setting and getting them by kind, cloning, streaming,
 * clearing and measuring. Texture channels have two slots, one for textures and one for UVs, and
 * the UVs of the diffuse channel are also mirrored in the slot for eUVSet. Many checks follow from
 * that mirror, since one element held in two slots must be cloned, read and destroyed once.
 * Elements are made in the container, which also creates the layers.
 */
#include "../support/memorystream.h"
#include "kzellayertestsupport.h"

#include "geometry/kzellayer.h"
#include "geometry/kzellayercontainer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zelsdk_2012_0;

namespace {

typedef KZelLayerElement E;

class LayerTest : public zeltest::LayerContainerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(zeltest::LayerContainerTest::SetUp());
        // The container starts empty, so the first layer must get index 0. Tests that need a
        // second layer call NewLayer.
        ASSERT_EQ(mContainer->CreateLayer(), 0);
        mLayer = mContainer->GetLayer(0);
    }

    KZelLayer* NewLayer()
    {
        return mContainer->GetLayer(mContainer->CreateLayer());
    }

    KZelLayer* mLayer = nullptr;
};

} // namespace

// SetUVs on the diffuse channel also fills the eUVSet slot, whereas the generic setter writes just
// the slot it is asked for.
TEST_F(LayerTest, TheDiffuseUVsAreAlsoSlotSix)
{
    KZelLayerElementUV* diffuse = KZelLayerElementUV::Create(mContainer, "diffuse");
    mLayer->SetUVs(diffuse, E::eDiffuseTextures);
    EXPECT_EQ(mLayer->GetLayerElementOfType(E::eUVSet), diffuse);
    EXPECT_EQ(mLayer->GetUVs(), diffuse);

    KZelLayerElementUV* other = KZelLayerElementUV::Create(mContainer, "other");
    mLayer->SetUVs(other, E::eDiffuseFactorTextures);
    // The last argument selects the UV slot of the channel instead of its texture slot. After this
    // call the diffuse channel and the eUVSet slot hold different elements.
    mLayer->SetLayerElementOfType(other, E::eDiffuseTextures, true);
    EXPECT_EQ(mLayer->GetUVs(E::eDiffuseTextures), other);
    EXPECT_EQ(mLayer->GetLayerElementOfType(E::eUVSet), diffuse) << "the generic setter keeps slot 6 as it was";
    mLayer->SetUVs(other, E::eUVSet);
    EXPECT_EQ(mLayer->GetLayerElementOfType(E::eUVSet), diffuse) << "kind 6 is no texture channel";
    // Brings the two slots together again, so both hold the same element when the test ends.
    mLayer->SetLayerElementOfType(diffuse, E::eDiffuseTextures, true);
}

// Checks which slot each kind leads to, and that a kind without a slot or an element of the wrong
// class gives null.
TEST_F(LayerTest, SlotsByKind)
{
    // One kind names two slots, told apart by the flag: with true a UV element is made, without it
    // a texture element. Neither call may replace the other's result.
    KZelLayerElementUV* uvs = static_cast<KZelLayerElementUV*>(mLayer->CreateLayerElementOfType(E::eSpecularTextures, true));
    KZelLayerElementTexture* textures =
        static_cast<KZelLayerElementTexture*>(mLayer->CreateLayerElementOfType(E::eSpecularTextures));
    ASSERT_TRUE(uvs && textures);
    // The specular UVs do not reach the eUVSet slot; that mirror exists for the diffuse channel
    // alone.
    EXPECT_EQ(mLayer->GetUVs(E::eUVSet), nullptr);
    EXPECT_EQ(mLayer->GetTextures(E::eUVSet), nullptr);
    EXPECT_EQ(mLayer->GetLayerElementOfType(E::eSpecularTextures), textures);
    EXPECT_EQ(mLayer->GetLayerElementOfType(E::eSpecularTextures, true), uvs);
    EXPECT_EQ(mLayer->GetLayerElementOfType(static_cast<E::ELayerElementType>(31)), nullptr);
    EXPECT_EQ(mLayer->GetLayerElementOfType(E::eUndefined), nullptr);
    EXPECT_EQ(textures->GetType(), &DTLayerElementTexture) << "made in place, not placed by SetTextures";

    EXPECT_EQ(mLayer->CreateLayerElementOfType(E::eUserData), nullptr) << "user data needs its columns";
    EXPECT_EQ(mLayer->CreateLayerElementOfType(static_cast<E::ELayerElementType>(31)), nullptr);
    KZelLayerElement* crease = mLayer->CreateLayerElementOfType(E::eEdgeCrease);
    EXPECT_EQ(mLayer->GetEdgeCrease(), crease);
    EXPECT_EQ(mLayer->GetVertexCrease(), nullptr);
    // Creating an element for eUVSet fills the diffuse UVs too, so the mirror also works in this
    // direction.
    KZelLayerElement* uvSet = mLayer->CreateLayerElementOfType(E::eUVSet);
    EXPECT_EQ(mLayer->GetUVs(E::eDiffuseTextures), uvSet);

    // A slot only takes its own class: the typed getters hand it out as that class.
    KZelLayerElementNormal* normals = KZelLayerElementNormal::Create(mContainer, "");
    // Storing normals in the colour slot would let GetVertexColors return them as the wrong class.
    // The setter leaves the slot empty instead, and accepts the same element for eNormal.
    mLayer->SetLayerElementOfType(normals, E::eVertexColor);
    EXPECT_EQ(mLayer->GetVertexColors(), nullptr);
    mLayer->SetLayerElementOfType(normals, E::eNormal);
    EXPECT_EQ(mLayer->GetNormals(), normals);
}

TEST_F(LayerTest, PlacedTexturesTakeTheirChannelsMaterialType)
{
    KZelLayerElementTexture* textures = KZelLayerElementTexture::Create(mContainer, "");
    // Placing the element changes its data type to that of the channel. The emissive factor is a
    // single number, hence eZelTypeDouble and not a colour type.
    mLayer->SetTextures(E::eEmissiveFactorTextures, textures);
    ASSERT_NE(textures->GetType(), nullptr);
    EXPECT_EQ(textures->GetType()->GetType(), eZelTypeDouble);
    EXPECT_TRUE(*textures->GetType() == DTMaterialEmissiveFactor);
    // Refused calls must not touch the element either: the type checked at the end is still the
    // one from the emissive factor channel.
    mLayer->SetTextures(E::eVisibility, textures);
    EXPECT_EQ(mLayer->GetLayerElementOfType(E::eVisibility), nullptr) << "a kind outside the channels is ignored";
    mLayer->SetTextures(static_cast<E::ELayerElementType>(31), textures);
    EXPECT_TRUE(*textures->GetType() == DTMaterialEmissiveFactor);
}

// Uses no fixture, because the test needs a moment at which no manager exists. The table is static
// and shared by all managers in the process.
TEST(LayerTextureTypes, FilledByTheFirstManagerAndEmptiedByTheLast)
{
    // A manager left over from elsewhere would already have filled the table, and the checks
    // before and after would mean nothing.
    ASSERT_EQ(KZelSdkManager::GetDefaultKZelManager(), nullptr);
    EXPECT_FALSE(E::TEXTURE_TYPES[0].Valid());
    KZelSdkManager* manager = KZelSdkManager::Create();
    ASSERT_NE(manager, nullptr);
    // The order matters, as entry i is compared with entry i of the table: index 3 is the emissive
    // factor, which is checked again further down.
    const KZelDataType* expected[] = {
        &DTMaterialDiffuse,         &DTMaterialDiffuseFactor,    &DTMaterialEmissive,     &DTMaterialEmissiveFactor,
        &DTMaterialAmbient,         &DTMaterialAmbientFactor,    &DTMaterialSpecular,     &DTMaterialSpecularFactor,
        &DTMaterialShininess,       &DTMaterialNormalMap,        &DTMaterialBump,         &DTMaterialTransparentColor,
        &DTMaterialTransparencyFactor, &DTMaterialReflection,    &DTMaterialReflectionFactor, &DTMaterialDisplacement,
        &DTMaterialVectorDisplacement};
    for (int i = 0; i < 17; ++i) {
        EXPECT_TRUE(E::TEXTURE_TYPES[i] == *expected[i]) << i;
        EXPECT_TRUE(E::TEXTURE_TYPES[i].Valid()) << i;
    }
    KZelSdkManager* second = KZelSdkManager::Create();
    ASSERT_NE(second, nullptr);
    // Destroying the first manager must not empty the table while the second still lives. The
    // entries become invalid when the second goes as well.
    manager->Destroy();
    EXPECT_TRUE(E::TEXTURE_TYPES[3] == DTMaterialEmissiveFactor) << "kept while a manager lives";
    second->Destroy();
    for (const KZelDataType& type : E::TEXTURE_TYPES)
        EXPECT_FALSE(type.Valid());
}

// The specular UVs are set first, yet the diffuse ones are listed first: the order is that of the
// channels, not of the calls.
TEST_F(LayerTest, UVSetsInChannelOrder)
{
    KZelLayerElementUV* specular = KZelLayerElementUV::Create(mContainer, "");
    KZelLayerElementUV* diffuse = KZelLayerElementUV::Create(mContainer, "");
    mLayer->SetUVs(specular, E::eSpecularTextures);
    mLayer->SetUVs(diffuse, E::eDiffuseTextures);
    // The diffuse element also sits in the eUVSet slot but is counted once, so two channels give 2
    // and not 3.
    EXPECT_EQ(mLayer->GetUVSetCount(), 2);
    const KArrayTemplate<E::ELayerElementType> channels = mLayer->GetUVSetChannels();
    ASSERT_EQ(channels.GetCount(), 2);
    EXPECT_EQ(channels[0], E::eDiffuseTextures);
    EXPECT_EQ(channels[1], E::eSpecularTextures);
    const KArrayTemplate<const KZelLayerElementUV*> sets = mLayer->GetUVSets();
    ASSERT_EQ(sets.GetCount(), 2);
    EXPECT_EQ(sets[0], diffuse);
    EXPECT_EQ(sets[1], specular);
}

TEST_F(LayerTest, ACloneCopiesEverySlotAndKeepsTheDiffuseUVsInSlotSix)
{
    KZelLayerElementUV* uvs = KZelLayerElementUV::Create(mContainer, "uv");
    uvs->GetDirectArray().Add(KZelVector2(0.25, 0.75));
    mLayer->SetUVs(uvs, E::eDiffuseTextures);
    KZelLayerElementTexture* textures = KZelLayerElementTexture::Create(mContainer, "tex");
    textures->SetAlpha(0.5);
    textures->SetBlendMode(KZelLayerElementTexture::eAdd);
    mLayer->SetTextures(E::eBumpTextures, textures);

    KZelLayer* copy = NewLayer();
    // The clone makes new elements in the copy's container. The diffuse UVs are copied once and
    // that one copy is placed in both slots; two separate copies would break the mirror.
    copy->Clone(*mLayer, mManager);
    KZelLayerElementUV* copiedUVs = copy->GetUVs(E::eDiffuseTextures);
    ASSERT_NE(copiedUVs, nullptr);
    EXPECT_NE(copiedUVs, uvs);
    EXPECT_EQ(copy->GetLayerElementOfType(E::eUVSet), copiedUVs);
    EXPECT_STREQ(copiedUVs->GetName(), "uv");
    EXPECT_EQ(copiedUVs->GetDirectArray().GetAt(0), KZelVector2(0.25, 0.75));
    const KZelLayerElementTexture* copiedTextures = copy->GetTextures(E::eBumpTextures);
    ASSERT_NE(copiedTextures, nullptr);
    EXPECT_EQ(copiedTextures->GetAlpha(), 0.5);
    EXPECT_EQ(copiedTextures->GetBlendMode(), KZelLayerElementTexture::eAdd);
    EXPECT_EQ(copiedTextures->GetOwner(), mContainer);

    KZelLayer* empty = NewLayer();
    // Cloning an empty layer empties the target as well, so elements from the earlier clone do not
    // linger in any of the three slots checked.
    copy->Clone(*empty, mManager);
    EXPECT_EQ(copy->GetUVs(E::eDiffuseTextures), nullptr);
    EXPECT_EQ(copy->GetLayerElementOfType(E::eUVSet), nullptr);
    EXPECT_EQ(copy->GetTextures(E::eBumpTextures), nullptr);
}

// The same pointer may fill several slots. Clearing has to destroy it once, as a second destroy
// would work on an object that is already gone.
TEST_F(LayerTest, ElementsHeldInTwoSlotsAreDestroyedOnce)
{
    KZelLayerElementTexture* shared = KZelLayerElementTexture::Create(mContainer, "");
    mLayer->SetTextures(E::eDiffuseTextures, shared);
    mLayer->SetTextures(E::eAmbientTextures, shared);
    KZelLayerElementCrease* crease = KZelLayerElementCrease::Create(mContainer, "");
    mLayer->SetVertexCrease(crease);
    mLayer->SetEdgeCrease(crease);
    KZelLayerElementUV* onlySix = KZelLayerElementUV::Create(mContainer, "");
    // This element is in the eUVSet slot without being the diffuse UVs, so a cleanup that relied
    // on the mirror alone would miss it.
    mLayer->SetLayerElementOfType(onlySix, E::eUVSet);
    mContainer->ClearLayers();
    EXPECT_EQ(mContainer->GetLayerCount(), 0);
}

TEST_F(LayerTest, TheContentStreamWritesTheDiffuseUVsTwiceAndReadsThemIntoOneElement)
{
    KZelLayerElementUV* uvs = KZelLayerElementUV::Create(mContainer, "uv");
    uvs->SetMappingMode(E::eByPolygonVertex);
    uvs->GetDirectArray().Add(KZelVector2(1, 2));
    mLayer->SetUVs(uvs, E::eDiffuseTextures);

    zeltest::MemoryStream written;
    ASSERT_TRUE(mLayer->ContentWriteTo(written));
    // Adds up to 38 bytes for a UV element with one entry; the 16 are the two doubles of its
    // vector.
    const size_t uvBytes = 4 + 16 + 4 + 4 + 4 + 4 + 2;
    // There are 13 kinds with one slot and 17 channels with two, so 47 records of 5 bytes make
    // 235. The diffuse UVs are written for both of their slots, adding 2 * 38, for 311 bytes in
    // all.
    EXPECT_EQ(written.Bytes().size(), (13 + 2 * 17) * 5 + 2 * uvBytes);

    KZelLayer* read = NewLayer();
    zeltest::MemoryStream source(written.Bytes());
    ASSERT_TRUE(read->ContentReadFrom(source));
    EXPECT_EQ(source.Left(), 0u);
    KZelLayerElementUV* readUVs = read->GetUVs(E::eDiffuseTextures);
    ASSERT_NE(readUVs, nullptr);
    // The stream holds the element twice, but after reading, both slots must share one object.
    EXPECT_EQ(read->GetLayerElementOfType(E::eUVSet), readUVs);
    EXPECT_EQ(read->GetUVSetCount(), 1);
    EXPECT_TRUE(*readUVs == *uvs);

    // Writing the layer just read must give the same bytes, which also covers slots not compared
    // one by one.
    zeltest::MemoryStream again;
    ASSERT_TRUE(read->ContentWriteTo(again));
    EXPECT_EQ(again.Bytes(), written.Bytes());
}

TEST_F(LayerTest, AContentReadStopsAtTheFirstUnexpectedRecord)
{
    zeltest::MemoryStream written;
    ASSERT_TRUE(mLayer->ContentWriteTo(written));
    // In an empty layer each record takes 5 bytes, so byte 5 begins the second one.
    std::vector<unsigned char> swapped = written.Bytes();
    swapped[5] = 3; // the second record names kind 3 where kind 2 belongs
    KZelLayer* read = NewLayer();
    zeltest::MemoryStream source(swapped);
    EXPECT_FALSE(read->ContentReadFrom(source));

    // Dropping the last byte leaves the final record incomplete, and the read must fail instead of
    // accepting a short stream.
    std::vector<unsigned char> truncated(written.Bytes().begin(), written.Bytes().end() - 1);
    zeltest::MemoryStream shortSource(truncated);
    EXPECT_FALSE(read->ContentReadFrom(shortSource));

    // User data cannot be made from a stream: the layer says so instead of losing its place.
    KArrayTemplate<KZelDataType> types;
    KArrayTemplate<const char*> names;
    mLayer->SetUserData(KZelLayerElementUserData::Create(mContainer, "data", 1, types, names));
    zeltest::MemoryStream withData;
    ASSERT_TRUE(mLayer->ContentWriteTo(withData));
    KZelLayer* empty = NewLayer();
    // The same bytes fail for a layer with no user data element and succeed for the one that has
    // it, because the columns come from the existing element and not from the stream.
    zeltest::MemoryStream dataSource(withData.Bytes());
    EXPECT_FALSE(empty->ContentReadFrom(dataSource));
    zeltest::MemoryStream sameSource(withData.Bytes());
    EXPECT_TRUE(mLayer->ContentReadFrom(sameSource)) << "into its own element it keeps its columns";
}

TEST_F(LayerTest, MemoryUsageCountsEverySlot)
{
    // Measured on the empty layer first, so the check depends on the growth alone: 20 bytes for a
    // texture element with one entry.
    const int bare = mLayer->MemoryUsage();
    KZelLayerElementTexture* textures = KZelLayerElementTexture::Create(mContainer, "");
    textures->GetDirectArray().Add(nullptr);
    mLayer->SetTextures(E::eDiffuseTextures, textures);
    EXPECT_EQ(mLayer->MemoryUsage(), bare + 8 + 12);
}
