/*
 * Checks how a light, a cached effect and a generic node keep their state in properties and
 * connected source objects. The light's properties are changed through a table, restored by Init
 * and compared with an untouched light of the same manager. The shadow texture and the cache are
 * both found among the connected sources, but under opposite rules: a second texture joins behind
 * the first, while a new cache pushes out the earlier ones.
 */
#include "../support/managerfixture.h"

#include "cache/kzelcache.h"
#include "geometry/kzelsurfacematerial.h"
#include "geometry/kzeltexture.h"
#include "scene/kzelcachedeffect.h"
#include "scene/kzelgenericnode.h"
#include "scene/kzellight.h"

#include <gtest/gtest.h>

#include <string>

using namespace zelsdk_2012_0;

namespace {

/// Reaches the light's protected Init without pretending a light is anything else.
struct LightAccess : KZelLight
{
    // Init is protected, so it has to be named through the derived class. LightAccess declares no
    // Init of its own, so the expression is a pointer to member of KZelLight and can be called on
    // a plain light without a cast.
    static void (KZelLight::*InitOf())() { return &LightAccess::Init; }
};

using LightTest = zeltest::ManagerTest;
using CachedEffectTest = zeltest::ManagerTest;

} // namespace

TEST_F(LightTest, InitRestoresEveryDefault)
{
    // Each property with a value that is not its default, written through its value type.
    struct Change
    {
        const char* mName;
        EZelType mType;
        // One double serves all the types: it is narrowed for eZelTypeInt, tested against zero for
        // eZelTypeBool and spread over three components for eZelTypeDouble3. Color's 0.25 becomes
        // (0.25, 0.25, 0.25), while FileName ignores its 0 and gets "lamp.png".
        double mValue;
    } const changes[] = {
        {"LightType", eZelTypeInt, 2},
        {"CastLightOnObject", eZelTypeBool, 0},
        {"DrawVolumetricLight", eZelTypeBool, 0},
        {"DrawGroundProjection", eZelTypeBool, 0},
        {"DrawFrontFacingVolumetricLight", eZelTypeBool, 1},
        {"Color", eZelTypeDouble3, 0.25},
        {"Intensity", eZelTypeDouble, 7},
        {"HotSpot", eZelTypeDouble, 7},
        {"Cone angle", eZelTypeDouble, 7},
        {"Fog", eZelTypeDouble, 7},
        {"DecayType", eZelTypeInt, 3},
        {"DecayStart", eZelTypeDouble, 7},
        {"FileName", eZelTypeString, 0},
        {"EnableNearAttenuation", eZelTypeBool, 1},
        {"NearAttenuationStart", eZelTypeDouble, 7},
        {"NearAttenuationEnd", eZelTypeDouble, 7},
        {"EnableFarAttenuation", eZelTypeBool, 1},
        {"FarAttenuationStart", eZelTypeDouble, 7},
        {"FarAttenuationEnd", eZelTypeDouble, 7},
        {"CastShadows", eZelTypeBool, 1},
        {"ShadowColor", eZelTypeDouble3, 0.25},
    };
    // Left untouched, it supplies the expected defaults, so the table doesn't have to list them.
    KZelLight* reference = KZelLight::Create(mManager, "reference");
    KZelLight* light = KZelLight::Create(mManager, "light");
    for (const Change& change : changes) {
        SCOPED_TRACE(change.mName);
        KZelProperty property = light->FindProperty(change.mName);
        ASSERT_TRUE(property.IsValid());
        const int asInt = static_cast<int>(change.mValue);
        const bool asBool = change.mValue != 0;
        const zelVectorTemplate3<double> asTriple(change.mValue);
        const KString asText("lamp.png");
        // Set receives an untyped pointer, so the object chosen here must match change.mType; a
        // type without its own branch is passed as a double.
        const void* value = change.mType == eZelTypeInt      ? static_cast<const void*>(&asInt)
                            : change.mType == eZelTypeBool   ? static_cast<const void*>(&asBool)
                            : change.mType == eZelTypeDouble3 ? static_cast<const void*>(&asTriple)
                            : change.mType == eZelTypeString ? static_cast<const void*>(&asText)
                                                             : static_cast<const void*>(&change.mValue);
        ASSERT_TRUE(property.Set(value, change.mType));
        // Proves that the change took effect: an entry equal to the default would let the
        // comparison after Init pass even if Init did nothing.
        EXPECT_FALSE(property.CompareValue(reference->FindProperty(change.mName)));
    }
    (light->*LightAccess::InitOf())();
    // A separate loop, because all the changes must be in place before the single Init call that
    // has to undo them.
    for (const Change& change : changes) {
        SCOPED_TRACE(change.mName);
        EXPECT_TRUE(light->FindProperty(change.mName).CompareValue(reference->FindProperty(change.mName)));
    }
    EXPECT_EQ(light->Color.Get(), KZelLight::sDefaultColor);
    EXPECT_EQ(light->LightType.GetEnumCount(), 3) << "no labels added";
}

TEST_F(LightTest, TheShadowTextureIsTheFirstTextureConnected)
{
    KZelLight* light = KZelLight::Create(mManager, "light");
    EXPECT_EQ(light->GetShadowTexture(), nullptr);
    light->ConnectSrcObject(KZelSurfaceMaterial::Create(mManager, "not a texture"));
    // The connected material must not be taken for a texture, and a null texture must add no
    // connection, so the source count stays at 1.
    light->SetShadowTexture(nullptr);
    EXPECT_EQ(light->GetShadowTexture(), nullptr);
    EXPECT_EQ(light->GetSrcObjectCount(), 1);

    KZelTexture* first = KZelTexture::Create(mManager, "first");
    KZelTexture* second = KZelTexture::Create(mManager, "second");
    light->SetShadowTexture(first);
    light->SetShadowTexture(second);
    EXPECT_EQ(light->GetShadowTexture(), first);
    EXPECT_TRUE(light->IsConnectedSrcObject(second)) << "an earlier texture is not replaced";
}

TEST_F(CachedEffectTest, SetCacheLeavesOneCacheConnected)
{
    KZelCachedEffect* effect = KZelCachedEffect::Create(mManager, "effect");
    EXPECT_EQ(effect->GetCache(), nullptr);
    EXPECT_EQ(effect->GetCategory(), 3);
    KZelCache* c1 = KZelCache::Create(mManager, "C1");
    KZelCache* c2 = KZelCache::Create(mManager, "C2");
    effect->SetCache(c1, static_cast<KZelCachedEffect::ECategory>(1));
    // c1 is disconnected as c2 comes in, and the category moves from 1 to 2 in the same call.
    effect->SetCache(c2, static_cast<KZelCachedEffect::ECategory>(2));
    EXPECT_EQ(effect->GetCache(), c2);
    EXPECT_FALSE(effect->IsConnectedSrcObject(c1));
    EXPECT_EQ(effect->GetCategory(), 2);

    // The two arguments act independently: the null cache is ignored, but the category 5 is still
    // stored.
    effect->SetCache(nullptr, static_cast<KZelCachedEffect::ECategory>(5));
    EXPECT_EQ(effect->GetCache(), c2) << "a null cache keeps the one connected";
    EXPECT_EQ(effect->GetCategory(), 5);

    // Caches connected by other means all go; other sources stay.
    KZelSurfaceMaterial* other = KZelSurfaceMaterial::Create(mManager, "other");
    effect->ConnectSrcObject(other);
    effect->ConnectSrcObject(c1);
    // Connecting directly bypasses SetCache, so the effect now holds three caches, c2, c1 and C3,
    // which the next SetCache must remove together.
    effect->ConnectSrcObject(KZelCache::Create(mManager, "C3"));
    KZelCache* c4 = KZelCache::Create(mManager, "C4");
    effect->SetCache(c4, static_cast<KZelCachedEffect::ECategory>(0));
    EXPECT_EQ(effect->GetSrcObjectCount(KZelCache::ClassId), 1);
    EXPECT_EQ(effect->GetCache(), c4);
    EXPECT_TRUE(effect->IsConnectedSrcObject(other));
}

TEST_F(CachedEffectTest, ACopyPlaysTheSameCache)
{
    KZelCachedEffect* effect = KZelCachedEffect::Create(mManager, "effect");
    KZelCache* cache = KZelCache::Create(mManager, "cache");
    effect->SetCache(cache, static_cast<KZelCachedEffect::ECategory>(1));
    KZelCachedEffect* copy = KZelCachedEffect::Create(mManager, "copy");
    copy->Copy(*effect);
    EXPECT_EQ(copy->GetCache(), cache);
    EXPECT_EQ(copy->GetCategory(), 1);
    EXPECT_EQ(effect->GetCache(), cache) << "shared, not moved";

    // A source without a cache gives its category and leaves the copy's cache.
    KZelCachedEffect* bare = KZelCachedEffect::Create(mManager, "bare");
    // Written directly, so bare has a category but no cache.
    bare->Category.Set(static_cast<KZelCachedEffect::ECategory>(9));
    copy->Copy(*bare);
    EXPECT_EQ(copy->GetCache(), cache);
    EXPECT_EQ(copy->GetCategory(), 9);
}

TEST_F(CachedEffectTest, AGenericNodeHasNoPropertiesAndItsOwnErrors)
{
    KZelGenericNode* node = KZelGenericNode::Create(mManager, "generic");
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(node->GetFirstProperty().IsValid());
    EXPECT_STREQ(node->GetNameWithNameSpacePrefix().Buffer(), "generic") << "no object-name prefix";
    EXPECT_EQ(node->GetLastErrorID(), -1);
    // The error object belongs to the node: an ID set through GetError is what GetLastErrorID and
    // GetLastErrorString then report.
    node->GetError().SetLastErrorID(KZelGenericNode::eGenericNodeError);
    EXPECT_EQ(node->GetLastErrorID(), KZelGenericNode::eGenericNodeError);
    EXPECT_STREQ(node->GetLastErrorString(), "Error");
}
