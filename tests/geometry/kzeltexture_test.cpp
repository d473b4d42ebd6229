/*
 * Checks how textures hold their settings. A test makes objects through the fixture, calls a
 * setter or writes a property directly, and reads the result back through the getter, the raw
 * property or both. Reading both matters for mapping type and texture use, which are stored under
 * numbers of their own and translated on the way in and out. Later tests work on whole objects:
 * equality, Copy, Reset, and the inputs a layered texture keeps in step with the textures
 * connected to it.
 */
#include "kzelgeometrytestsupport.h"

#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayeredtexture.h"
#include "geometry/kzelproceduraltexture.h"
#include "object/kzeldatatype.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

using TextureTest = zeltest::GeometryTest;
typedef KZelTexture::Double3 Double3;

// Walks the chain until an invalid property ends it. The order of the walk is kept, because the
// catalogue test pairs property i with row i.
std::vector<KZelProperty> PropertiesOf(const KZelObject* object)
{
    std::vector<KZelProperty> properties;
    for (KZelProperty p = object->GetFirstProperty(); p.IsValid(); p = object->GetNextProperty(p))
        properties.push_back(p);
    return properties;
}

// A label's position in the result is its enum number, since GetEnumValue is asked for 0, 1, 2 and
// so on.
std::vector<std::string> LabelsOf(const KZelProperty& property)
{
    std::vector<std::string> labels;
    for (int i = 0; i < property.GetEnumCount(); ++i)
        labels.push_back(property.GetEnumValue(i));
    return labels;
}

// Reads the number before GetMappingType translates it. The getter alone cannot tell 1, 2 and 3
// apart, as they all read as ePlanar and differ only in the normal.
int StoredMapping(const KZelTexture* texture) { return texture->CurrentMappingType.Get(); }

struct CatalogueRow
{
    const char* mName;
    const KZelDataType* mType;
    bool mAnimatable;
};

// Rows follow the order in which a file texture lists its properties and are matched by index, so
// a property added, removed or moved needs the same change here.
const CatalogueRow kTextureRows[] = {
    {"TextureTypeUse", &DTEnum, false},          {"Texture alpha", &DTDouble, true},
    {"CurrentMappingType", &DTEnum, false},      {"WrapModeU", &DTEnum, false},
    {"WrapModeV", &DTEnum, false},               {"UVSwap", &DTBool, false},
    {"PremultiplyAlpha", &DTBool, false},        {"Translation", &DTDouble3, true},
    {"Rotation", &DTDouble3, true},              {"Scaling", &DTDouble3, true},
    {"TextureRotationPivot", &DTDouble3, false}, {"TextureScalingPivot", &DTDouble3, false},
    {"CurrentTextureBlendMode", &DTEnum, false}, {"UVSet", &DTString, false},
    {"UseMaterial", &DTBool, false},             {"UseMipMap", &DTBool, false},
};

} // namespace

TEST_F(TextureTest, AFreshFileTextureMapsByUVWithTheCatalogueDefaults)
{
    // A second texture reads the defaults the first one put on the class page.
    Make<KZelFileTexture>("first");
    KZelFileTexture* texture = Make<KZelFileTexture>("Brick");
    ASSERT_NE(texture, nullptr);

    const std::vector<KZelProperty> properties = PropertiesOf(texture);
    // Ends the test on a mismatch: the loop below uses the property index on kTextureRows, and a
    // longer list would read past the table.
    ASSERT_EQ(properties.size(), std::size(kTextureRows));
    for (size_t i = 0; i < properties.size(); ++i) {
        SCOPED_TRACE(kTextureRows[i].mName);
        EXPECT_STREQ(properties[i].GetCStrName(), kTextureRows[i].mName);
        EXPECT_TRUE(properties[i].GetPropertyDataType() == *kTextureRows[i].mType);
        EXPECT_EQ(properties[i].GetFlag(ZelPropertyFlags::eZelAnimatable), kTextureRows[i].mAnimatable);
    }

    EXPECT_EQ(texture->GetMappingType(), KZelTexture::eUV);
    EXPECT_EQ(StoredMapping(texture), 0);
    EXPECT_EQ(texture->UVSet.Get(), "default");
    EXPECT_EQ(texture->GetBlendMode(), KZelTexture::eAdditive);
    EXPECT_TRUE(texture->GetPremultiplyAlpha());
    EXPECT_EQ(texture->GetDefaultAlpha(), 1.0);
    EXPECT_EQ(texture->GetScaleU(), 1.0);
    EXPECT_EQ(texture->Scaling.Get()[2], 1.0);
    EXPECT_EQ(texture->GetTextureUse(), KZelTexture::eStandard);
    EXPECT_EQ(texture->GetMaterialUse(), KZelFileTexture::eNoMaterial);
    EXPECT_EQ(texture->GetUVScaling(), KZelVector2(1.0, 1.0));
    EXPECT_EQ(texture->GetTextureType(), "TextureVideoClip");
    // The order counts, not just the set: the stored use is an index into these labels, so 3 means
    // "Shadow Map".
    EXPECT_EQ(LabelsOf(texture->TextureTypeUse),
              (std::vector<std::string>{"Color", "Spherical Reflection Map", "Sphere Map", "Shadow Map", "Light Map",
                                        "Bump Map (NormalMap)"}));
    EXPECT_EQ(LabelsOf(texture->CurrentMappingType).size(), 11u);
    EXPECT_EQ(LabelsOf(texture->CurrentTextureBlendMode),
              (std::vector<std::string>{"Translucent", "Additive", "Modulate", "Modulate2"}));
}

// One property holds two settings. Planar mapping takes 1 for normal Z, 2 for X and 3 for Y;
// numbers outside that range leave the normal as it was.
TEST_F(TextureTest, TheStoredMappingNumberCarriesTypeAndPlanarNormal)
{
    KZelFileTexture* texture = Make<KZelFileTexture>("t");
    ASSERT_NE(texture, nullptr);

    // Y is set while the mapping is still UV, so 0 stays stored. The texture remembers it all the
    // same: switching to planar gives 3 without naming the normal again.
    texture->SetPlanarMappingNormal(KZelTexture::ePlanarNormalY);
    EXPECT_EQ(StoredMapping(texture), 0) << "the normal alone does not reach a UV mapping";
    texture->SetMappingType(KZelTexture::ePlanar);
    EXPECT_EQ(StoredMapping(texture), 3);
    texture->SetPlanarMappingNormal(KZelTexture::ePlanarNormalZ);
    EXPECT_EQ(StoredMapping(texture), 1);

    struct Case
    {
        int mStored;
        KZelTexture::EMappingType mType;
        KZelTexture::EPlanarMappingNormal mNormal; // what the normal reads afterwards
    };
    // Each written over planar Z: only values 1 to 3 change the normal.
    const Case cases[] = {
        {0, KZelTexture::eUV, KZelTexture::ePlanarNormalZ},
        {2, KZelTexture::ePlanar, KZelTexture::ePlanarNormalX},
        {3, KZelTexture::ePlanar, KZelTexture::ePlanarNormalY},
        {4, KZelTexture::eSpherical, KZelTexture::ePlanarNormalZ},
        {5, KZelTexture::eCylindrical, KZelTexture::ePlanarNormalZ},
        {6, KZelTexture::eEnvironment, KZelTexture::ePlanarNormalZ},
        {7, KZelTexture::eNullMapping, KZelTexture::ePlanarNormalZ},
        {8, KZelTexture::eBox, KZelTexture::ePlanarNormalZ},
        {9, KZelTexture::eFace, KZelTexture::ePlanarNormalZ},
        {10, KZelTexture::eNullMapping, KZelTexture::ePlanarNormalZ},
        {42, KZelTexture::eNullMapping, KZelTexture::ePlanarNormalZ},
    };
    // Planar Z is restored before each number is written. Otherwise the Y left by case 3 would
    // still be there in case 4, which expects Z.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mStored);
        texture->SetMappingType(KZelTexture::ePlanar);
        texture->SetPlanarMappingNormal(KZelTexture::ePlanarNormalZ);
        // The cast carries a catalogue number, not an enumerator. Numbers with no mapping type
        // behind them, such as 42, read as eNullMapping.
        texture->CurrentMappingType.Set(static_cast<KZelTexture::EMappingType>(c.mStored));
        EXPECT_EQ(texture->GetMappingType(), c.mType);
        EXPECT_EQ(texture->GetPlanarMappingNormal(), c.mNormal);
    }

    // Each type written back stores the number that reads as it again.
    const KZelTexture::EMappingType types[] = {KZelTexture::eSpherical, KZelTexture::eCylindrical,
                                               KZelTexture::eBox,       KZelTexture::eFace,
                                               KZelTexture::eUV,        KZelTexture::eEnvironment};
    // Planar is left out because its number depends on the normal. eNullMapping follows
    // separately: 7, 10 and 42 all read as it, and the setter picks 10.
    for (KZelTexture::EMappingType type : types) {
        texture->SetMappingType(type);
        EXPECT_EQ(texture->GetMappingType(), type);
    }
    texture->SetMappingType(KZelTexture::eNullMapping);
    EXPECT_EQ(StoredMapping(texture), 10);
    EXPECT_EQ(texture->GetMappingType(), KZelTexture::eNullMapping);
}

TEST_F(TextureTest, TheUseIsStoredUnderTheNumberOfItsLabel)
{
    KZelFileTexture* texture = Make<KZelFileTexture>("t");
    ASSERT_NE(texture, nullptr);
    // Indexed by the ETextureUse value, whose order differs from that of the labels. Use 1 is
    // stored as 3 and use 3 as 1, and GetTextureUse has to undo the swap.
    const int stored[] = {0, 3, 4, 1, 2, 5};
    for (int use = 0; use < 6; ++use) {
        SCOPED_TRACE(use);
        texture->SetTextureUse(static_cast<KZelTexture::ETextureUse>(use));
        EXPECT_EQ(static_cast<int>(texture->TextureTypeUse.Get()), stored[use]);
        EXPECT_EQ(texture->GetTextureUse(), use);
    }
    // Values out of range fall back in both directions: an unknown use is written as 0, and a
    // stored 9, past the last label at 5, reads as eStandard.
    texture->SetTextureUse(static_cast<KZelTexture::ETextureUse>(17));
    EXPECT_EQ(static_cast<int>(texture->TextureTypeUse.Get()), 0);
    texture->TextureTypeUse.Set(static_cast<KZelTexture::ETextureUse>(9));
    EXPECT_EQ(texture->GetTextureUse(), KZelTexture::eStandard);
}

TEST_F(TextureTest, PlacementSettersWriteTheirProperties)
{
    KZelFileTexture* texture = Make<KZelFileTexture>("t");
    ASSERT_NE(texture, nullptr);
    texture->SetCropping(1, 2, 3, 4);
    EXPECT_EQ(texture->GetCroppingLeft(), 1);
    EXPECT_EQ(texture->GetCroppingTop(), 2);
    EXPECT_EQ(texture->GetCroppingRight(), 3);
    EXPECT_EQ(texture->GetCroppingBottom(), 4);

    // The two-argument setters name U and V only; the third component then reads 0.0 for the
    // translation and 1.0 for the scaling.
    texture->SetTranslation(0.5, 0.25);
    texture->SetScale(2.0, 3.0);
    texture->SetRotation(10.0, 20.0, 30.0);
    EXPECT_EQ(texture->Translation.Get(), Double3(0.5, 0.25, 0.0));
    EXPECT_EQ(texture->Scaling.Get(), Double3(2.0, 3.0, 1.0));
    EXPECT_EQ(texture->GetRotationW(), 30.0);
    // Filled with 9.0 so that a component GetDefaultT did not write would stand out. The fourth
    // comes back as 1.0, which the three-component property cannot hold.
    KZelVector4 t(9.0, 9.0, 9.0, 9.0);
    EXPECT_TRUE(zeltest::SameVector(texture->GetDefaultT(t), KZelVector4(0.5, 0.25, 0.0, 1.0)));
    texture->SetDefaultS(KZelVector4(4.0, 5.0, 6.0, 0.0));
    EXPECT_EQ(texture->Scaling.Get(), Double3(4.0, 5.0, 6.0));

    texture->SetWrapMode(KZelTexture::eClamp, KZelTexture::eRepeat);
    EXPECT_EQ(texture->GetWrapModeU(), KZelTexture::eClamp);
    EXPECT_EQ(texture->GetWrapModeV(), KZelTexture::eRepeat);
    texture->SetDefaultAlpha(7.5);
    EXPECT_EQ(texture->GetDefaultAlpha(), 7.5) << "not clamped";
    texture->SetMaterialUse(KZelFileTexture::eUseMaterial);
    EXPECT_TRUE(texture->UseMaterial.Get());
}

// Names are compared without their trailing digits and spaces, so "Brick 2" counts as "Brick" and
// "Wood 12" as "Wood", while letter case still matters. After the names come changes that equality
// overlooks, then changes it notices.
TEST_F(TextureTest, EqualityIgnoresTrailingNumbersWrapModesAndPivots)
{
    KZelFileTexture* brick = Make<KZelFileTexture>("Brick");
    KZelFileTexture* brick2 = Make<KZelFileTexture>("Brick 2");
    KZelFileTexture* lower = Make<KZelFileTexture>("brick");
    KZelFileTexture* wood = Make<KZelFileTexture>("Wood 12");
    KZelFileTexture* woodPlain = Make<KZelFileTexture>("Wood");
    KZelFileTexture* digits = Make<KZelFileTexture>("12 3");
    KZelFileTexture* empty = Make<KZelFileTexture>("");
    // A no-break space (0xC2 0xA0) is an ordinary character here.
    KZelFileTexture* wide = Make<KZelFileTexture>("Brick\xC2\xA0");
    ASSERT_TRUE(brick && brick2 && lower && wood && woodPlain && digits && empty && wide);

    EXPECT_TRUE(*brick == *brick2);
    EXPECT_FALSE(*brick == *lower);
    EXPECT_TRUE(*wood == *woodPlain);
    EXPECT_TRUE(*digits == *empty);
    EXPECT_FALSE(*brick == *wide);

    brick2->SetWrapMode(KZelTexture::eClamp, KZelTexture::eClamp);
    brick2->SetBlendMode(KZelTexture::eModulate);
    brick2->UVSet.Set(KString("other"));
    brick2->RotationPivot.Set(Double3(1.0, 1.0, 1.0));
    brick2->Translation.Set(Double3(0.0, 0.0, 5.0));
    EXPECT_TRUE(*brick == *brick2);

    // Taken back right after the check; if it stayed, the translation check that follows would
    // pass because of the cropping.
    brick2->SetCropping(0, 0, 0, 1);
    EXPECT_FALSE(*brick == *brick2);
    brick2->SetCropping(0, 0, 0, 0);
    brick2->SetTranslation(0.0, 0.5);
    EXPECT_FALSE(*brick == *brick2);
    brick2->SetTranslation(0.0, 0.0);
    // From here the file name is what parts the two. The file texture comparison sees it, but the
    // cast picks the base class comparison, which does not, so the static type on the left decides
    // the answer.
    brick2->SetFileName("b.png");
    EXPECT_FALSE(*brick == *brick2) << "file textures also compare their file names";
    EXPECT_TRUE(static_cast<const KZelTexture&>(*brick) == *brick2);
}

// A refused name makes the setter return false and leaves the earlier name in place. Reset
// restores cropping and mapping but not the file name.
TEST_F(TextureTest, FileNamesRefuseEmptyTextAndResetKeepsThem)
{
    KZelFileTexture* texture = Make<KZelFileTexture>("t");
    ASSERT_NE(texture, nullptr);
    EXPECT_FALSE(texture->SetFileName(nullptr));
    EXPECT_FALSE(texture->SetFileName(""));
    EXPECT_FALSE(texture->SetRelativeFileName(""));
    EXPECT_TRUE(texture->SetFileName("/maps/brick.png"));
    EXPECT_TRUE(texture->SetRelativeFileName("maps\\brick.png")) << "stored as given";
    EXPECT_FALSE(texture->SetFileName(""));
    EXPECT_STREQ(texture->GetFileName(), "/maps/brick.png");
    EXPECT_STREQ(texture->GetRelativeFileName(), "maps\\brick.png");

    texture->SetCropping(1, 1, 1, 1);
    texture->SetMappingType(KZelTexture::eBox);
    texture->Reset();
    EXPECT_EQ(texture->GetCroppingLeft(), 0);
    EXPECT_EQ(texture->GetMappingType(), KZelTexture::eUV);
    EXPECT_STREQ(texture->GetFileName(), "/maps/brick.png");
}

TEST_F(TextureTest, ACopyTakesNamesAndMembersButNotTheCropping)
{
    KZelFileTexture* source = Make<KZelFileTexture>("source");
    KZelFileTexture* copy = Make<KZelFileTexture>("copy");
    KZelProceduralTexture* other = Make<KZelProceduralTexture>("other");
    ASSERT_TRUE(source && copy && other);
    // The values must differ from those of a fresh texture, such as a UV scaling of (2, 4) against
    // (1, 1), or a Copy that did nothing could pass.
    source->SetFileName("a.png");
    source->SetRelativeFileName("rel/a.png");
    source->SetMediaName("Video::a");
    source->SetCropping(1, 2, 3, 4);
    source->SetAlphaSource(KZelTexture::eBlack);
    KZelVector2 scaling(2.0, 4.0);
    source->SetUVScaling(scaling);
    source->SetTextureUse(KZelTexture::eLightMap);

    copy->Copy(*source);
    EXPECT_STREQ(copy->GetName(), "source");
    EXPECT_STREQ(copy->GetFileName(), "a.png");
    EXPECT_STREQ(copy->GetRelativeFileName(), "rel/a.png");
    EXPECT_EQ(copy->GetMediaName(), "Video::a");
    EXPECT_EQ(copy->GetAlphaSource(), KZelTexture::eBlack);
    EXPECT_EQ(copy->GetUVScaling(), scaling);
    EXPECT_EQ(copy->GetTextureUse(), KZelTexture::eLightMap);
    EXPECT_EQ(copy->GetCroppingLeft(), 0);

    other->Copy(*source);
    EXPECT_STREQ(other->GetName(), "other") << "a texture of another class is not copied";
}

// Inputs run parallel to the connected textures and share their index. Connecting a texture
// appends an input with eNormal and alpha 1.0; disconnecting it removes that input and closes the
// gap.
TEST_F(TextureTest, ALayeredTextureKeepsOneInputPerConnectedTexture)
{
    KZelLayeredTexture* layered = Make<KZelLayeredTexture>("layered");
    KZelFileTexture* a = Make<KZelFileTexture>("a");
    KZelFileTexture* b = Make<KZelFileTexture>("b");
    KZelProceduralTexture* c = Make<KZelProceduralTexture>("c");
    ASSERT_TRUE(layered && a && b && c);
    EXPECT_EQ(PropertiesOf(layered).size(), 14u);

    // The casts give the braced list one element type; a mix of file and procedural pointers would
    // not compile.
    for (KZelTexture* texture : {static_cast<KZelTexture*>(a), static_cast<KZelTexture*>(b),
                                 static_cast<KZelTexture*>(c)})
        ASSERT_TRUE(layered->ConnectSrcObject(texture));
    for (int i = 0; i < 3; ++i) {
        // Starts away from the expected value, as does alpha, to catch a getter that returns true
        // without writing.
        KZelLayeredTexture::EBlendMode mode = KZelLayerElementTexture::eTranslucent;
        double alpha = 0.0;
        ASSERT_TRUE(layered->GetTextureBlendMode(i, mode));
        ASSERT_TRUE(layered->GetTextureAlpha(i, alpha));
        EXPECT_EQ(mode, KZelLayerElementTexture::eNormal);
        EXPECT_EQ(alpha, 1.0);
    }
    // Mark the inputs, so that removing b shows which one went.
    EXPECT_TRUE(layered->SetTextureBlendMode(0, KZelLayerElementTexture::eAdd));
    EXPECT_TRUE(layered->SetTextureBlendMode(2, KZelLayerElementTexture::eOver));
    EXPECT_TRUE(layered->SetTextureAlpha(2, 0.25));

    // b held index 1. Its removal moves c's input from 2 down to 1 along with eOver and 0.25,
    // while a keeps index 0 and eAdd.
    ASSERT_TRUE(layered->DisconnectSrcObject(b));
    KZelLayeredTexture::EBlendMode mode = KZelLayerElementTexture::eTranslucent;
    double alpha = 0.0;
    EXPECT_FALSE(layered->GetTextureBlendMode(2, mode));
    ASSERT_TRUE(layered->GetTextureBlendMode(1, mode));
    EXPECT_EQ(mode, KZelLayerElementTexture::eOver);
    ASSERT_TRUE(layered->GetTextureAlpha(1, alpha));
    EXPECT_EQ(alpha, 0.25);
    ASSERT_TRUE(layered->GetTextureBlendMode(0, mode));
    EXPECT_EQ(mode, KZelLayerElementTexture::eAdd);

    // Alpha must lie between 0 and 1, with 0.0 allowed. NaN gets its own check because it compares
    // false with both limits, so a test for "below 0 or above 1" would let it in.
    EXPECT_FALSE(layered->SetTextureAlpha(0, 1.5));
    EXPECT_FALSE(layered->SetTextureAlpha(0, -0.1));
    EXPECT_FALSE(layered->SetTextureAlpha(0, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_TRUE(layered->SetTextureAlpha(0, 0.0));
    EXPECT_FALSE(layered->SetTextureAlpha(2, 0.5));
    EXPECT_FALSE(layered->SetTextureAlpha(-1, 0.5));
    EXPECT_FALSE(layered->SetTextureBlendMode(0, static_cast<KZelLayeredTexture::EBlendMode>(-1)));
    EXPECT_TRUE(layered->SetTextureBlendMode(0, static_cast<KZelLayeredTexture::EBlendMode>(40)));
    EXPECT_FALSE(layered->GetTextureAlpha(5, alpha));
}

// A texture counts as an input only when it is connected as a source to the layered texture
// itself. The eDarken mark on input 0 shows whether connections made elsewhere disturb the list.
TEST_F(TextureTest, OnlyTexturesOnTheRootAreInputs)
{
    KZelLayeredTexture* layered = Make<KZelLayeredTexture>("layered");
    KZelLayeredTexture* outer = Make<KZelLayeredTexture>("outer");
    KZelFileTexture* a = Make<KZelFileTexture>("a");
    KZelFileTexture* b = Make<KZelFileTexture>("b");
    ASSERT_TRUE(layered && outer && a && b);
    ASSERT_TRUE(layered->ConnectSrcObject(a));
    ASSERT_TRUE(layered->SetTextureBlendMode(0, KZelLayerElementTexture::eDarken));

    // A texture on another property of the layered texture is no input.
    ASSERT_TRUE(layered->Alpha.ConnectSrcObject(b));
    KZelLayeredTexture::EBlendMode mode = KZelLayerElementTexture::eTranslucent;
    EXPECT_FALSE(layered->GetTextureBlendMode(1, mode));
    ASSERT_TRUE(layered->GetTextureBlendMode(0, mode));
    EXPECT_EQ(mode, KZelLayerElementTexture::eDarken);
    ASSERT_TRUE(layered->Alpha.DisconnectSrcObject(b));
    EXPECT_TRUE(layered->GetTextureBlendMode(0, mode));

    // Connected into another layered texture, it gains no input of its own.
    ASSERT_TRUE(outer->ConnectSrcObject(layered));
    EXPECT_FALSE(layered->GetTextureBlendMode(1, mode));
    EXPECT_TRUE(outer->GetTextureBlendMode(0, mode));
}

TEST_F(TextureTest, LayeredTexturesCompareTheirInputs)
{
    KZelLayeredTexture* first = Make<KZelLayeredTexture>("L");
    KZelLayeredTexture* second = Make<KZelLayeredTexture>("L 1");
    KZelFileTexture* a = Make<KZelFileTexture>("a");
    KZelFileTexture* b = Make<KZelFileTexture>("b");
    ASSERT_TRUE(first && second && a && b);
    EXPECT_TRUE(*first == *second);
    first->ConnectSrcObject(a);
    EXPECT_FALSE(*first == *second);
    second->ConnectSrcObject(a);
    second->SetTextureAlpha(0, 0.5);
    EXPECT_TRUE(*first == *second) << "the alphas are not compared";
    second->SetTextureBlendMode(0, KZelLayerElementTexture::eScreen);
    EXPECT_FALSE(*first == *second);
    // Makes the blend modes equal again, leaving the connected textures to decide the last check:
    // first gets b, second is given a once more.
    second->SetTextureBlendMode(0, KZelLayerElementTexture::eNormal);
    first->ConnectSrcObject(b);
    second->ConnectSrcObject(a);
    EXPECT_FALSE(*first == *second);
}

TEST_F(TextureTest, AProceduralTextureHoldsAnOpaqueBlob)
{
    KZelProceduralTexture* texture = Make<KZelProceduralTexture>("p");
    KZelProceduralTexture* twin = Make<KZelProceduralTexture>("p");
    ASSERT_TRUE(texture && twin);
    EXPECT_EQ(PropertiesOf(texture).size(), 15u);
    EXPECT_EQ(texture->GetBlob().Size(), 0);

    // The zero in the middle shows that the blob goes by its size; read as a C string it would end
    // after three bytes.
    const char bytes[] = {1, 2, 3, 0, 4};
    zelBlob blob(bytes, sizeof(bytes));
    texture->SetBlob(blob);
    const zelBlob read = texture->GetBlob();
    ASSERT_EQ(read.Size(), 5);
    EXPECT_EQ(std::memcmp(read.Access(), bytes, sizeof(bytes)), 0);
    // Both textures carry the same name, so the blob alone keeps them apart until twin gets the
    // same bytes.
    EXPECT_FALSE(*texture == *twin);
    twin->SetBlob(blob);
    EXPECT_TRUE(*texture == *twin);

    texture->SetCropping(3, 3, 3, 3);
    texture->Reset();
    EXPECT_EQ(texture->GetBlob().Size(), 0);
    EXPECT_EQ(texture->GetCroppingTop(), 0);
}
