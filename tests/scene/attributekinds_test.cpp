/*
 * Checks what the attribute classes of a scene report about themselves: attribute type, type name
 * and type flags, property defaults and property flags, and enumeration labels. The tests run over
 * tables whose rows pair an object, a maker or a property name with the expected answer, and
 * SCOPED_TRACE names the row that fails. Objects are made on the fixture's mManager. Several tests
 * make more than one object of a class on purpose, since the first sets up what later ones inherit
 * and both must answer alike.
 */
#include "../support/managerfixture.h"

#include "scene/kzelcachedeffect.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzelgenericnode.h"
#include "scene/kzellight.h"
#include "scene/kzellodgroup.h"
#include "scene/kzelmarker.h"
#include "scene/kzelnull.h"
#include "scene/kzelopticalreference.h"
#include "scene/kzelskeleton.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

using AttributeKindsTest = zeltest::ManagerTest;

// Copies the list into a vector so that one EXPECT_EQ compares count, order and text, and prints
// both sides on failure.
std::vector<std::string> Items(const KStringList& list)
{
    std::vector<std::string> items;
    for (int i = 0; i < list.GetCount(); ++i)
        items.push_back(list.GetStringAt(i));
    return items;
}

// Creates and types the skeleton in a single expression, so that a table row can hold the result.
KZelSkeleton* SkeletonOf(KZelSdkManager* manager, KZelSkeleton::ESkeletonType type)
{
    KZelSkeleton* skeleton = KZelSkeleton::Create(manager, "skeleton");
    skeleton->SetSkeletonType(type);
    return skeleton;
}

// The marker's counterpart of SkeletonOf, again so that a row can be written as one expression.
KZelMarker* MarkerOf(KZelSdkManager* manager, KZelMarker::EType type)
{
    KZelMarker* marker = KZelMarker::Create(manager, "marker");
    marker->SetType(type);
    return marker;
}

/// Reads a property as one double or as three; the first component answers for a scalar.
zelVectorTemplate3<double> ValueOf(const KZelObject* object, const char* name, bool triple)
{
    // No row expects -12345, so a read that writes nothing fails the comparison instead of passing
    // as a plausible zero.
    zelVectorTemplate3<double> value(-12345.0);
    const KZelProperty property = object->FindProperty(name);
    // The scalar read gets the address of the first component alone. The other two then keep their
    // start value, and callers must not compare them.
    if (triple)
        property.Get(&value, eZelTypeDouble3);
    else
        property.Get(&value[0], eZelTypeDouble);
    return value;
}

} // namespace

// Type flags are compared with their order. The effector row expects the same name and the same
// three flags as the root row, while limb and limb node share their flags and differ in name.
TEST_F(AttributeKindsTest, EveryClassAndTypeTellsItsKindToTheWriters)
{
    KZelCachedEffect* cachedAsNull = KZelCachedEffect::Create(mManager, "asNull");
    // This one flag changes the type name and the type flags of a cached effect to "Null", while
    // its attribute type stays 20. The last two rows show the pair side by side.
    cachedAsNull->SetObjectFlags(KZelObject::eZelObjectFlagInternal, true);
    struct Case
    {
        const char* mWhat;
        KZelObject* mObject;
        int mAttributeType; ///< -1: not an attribute
        const char* mTypeName;
        std::vector<std::string> mTypeFlags;
    } const cases[] = {
        {"root", SkeletonOf(mManager, KZelSkeleton::eSkeletonRoot), 3, "Root", {"Null", "Skeleton", "Root"}},
        {"limb", SkeletonOf(mManager, KZelSkeleton::eSkeletonLimb), 3, "Limb", {"Skeleton"}},
        {"limb node", SkeletonOf(mManager, KZelSkeleton::eSkeletonLimbNode), 3, "LimbNode", {"Skeleton"}},
        {"effector", SkeletonOf(mManager, KZelSkeleton::eSkeletonEffector), 3, "Root", {"Null", "Skeleton", "Root"}},
        {"marker", MarkerOf(mManager, KZelMarker::eMarkerStandard), 2, "Marker", {"Marker"}},
        {"optical marker", MarkerOf(mManager, KZelMarker::eMarkerOptical), 2, "OpticalMarker", {"Marker"}},
        {"FK effector", MarkerOf(mManager, KZelMarker::eMarkerFKEffector), 2, "FKEffector", {"Marker"}},
        {"IK effector", MarkerOf(mManager, KZelMarker::eMarkerIKEffector), 2, "IKEffector", {"Marker"}},
        {"optical reference", KZelOpticalReference::Create(mManager, "o"), 11, "Optical", {"Marker"}},
        {"null", KZelNull::Create(mManager, "n"), 1, "Null", {"Null"}},
        {"light", KZelLight::Create(mManager, "l"), 10, "Light", {"Light"}},
        {"LOD group", KZelLodGroup::Create(mManager, "g"), 18, "LodGroup", {"LodGroup"}},
        {"camera switcher", KZelCameraSwitcher::Create(mManager, "s"), 9, "CameraSwitcher", {}},
        {"generic node", KZelGenericNode::Create(mManager, "x"), -1, "GenericNode", {"GenericNode"}},
        {"cached effect", KZelCachedEffect::Create(mManager, "c"), 20, "CachedEffect", {"Cached_Effect"}},
        {"cached effect, flag 1", cachedAsNull, 20, "Null", {"Null"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        // Ends the test on a null object, since the lines below dereference it.
        ASSERT_NE(c.mObject, nullptr);
        // A generic node is no KZelNodeAttribute, so the cast gives null and the row expects -1.
        // For the other rows a failed cast shows up as -1 against their real number.
        const auto* attribute = dynamic_cast<const KZelNodeAttribute*>(c.mObject);
        EXPECT_EQ(attribute ? attribute->GetAttributeType() : -1, c.mAttributeType);
        EXPECT_STREQ(c.mObject->GetTypeName(), c.mTypeName);
        EXPECT_EQ(Items(c.mObject->GetTypeFlags()), c.mTypeFlags);
    }
}

// The first object of a class makes the class's defaults; the second inherits them.
TEST_F(AttributeKindsTest, DefaultsComeFromTheClassTemplate)
{
    using Maker = std::function<KZelObject*(KZelSdkManager*)>;
    // The makers are named variables because the rows keep pointers to them, so they have to live
    // as long as the table.
    const Maker null = [](KZelSdkManager* m) { return KZelNull::Create(m, "null"); };
    const Maker light = [](KZelSdkManager* m) { return KZelLight::Create(m, "light"); };
    const Maker lod = [](KZelSdkManager* m) { return KZelLodGroup::Create(m, "lod"); };
    const Maker switcher = [](KZelSdkManager* m) { return KZelCameraSwitcher::Create(m, "switcher"); };
    const Maker skeleton = [](KZelSdkManager* m) { return KZelSkeleton::Create(m, "skeleton"); };
    const Maker marker = [](KZelSdkManager* m) { return KZelMarker::Create(m, "marker"); };
    const Maker cached = [](KZelSdkManager* m) { return KZelCachedEffect::Create(m, "cached"); };
    using V = zelVectorTemplate3<double>;
    struct Case
    {
        const char* mClass;
        const Maker* mMaker;
        const char* mProperty;
        // Selects the read in ValueOf and how much of mExpected counts: when false, only component
        // 0 is compared.
        bool mTriple;
        V mExpected;
    } const cases[] = {
        {"null", &null, "Size", false, V(100.0)},
        {"null", &null, "Look", false, V(1.0)},
        {"null", &null, "Color", true, V(0.8)},
        {"light", &light, "Intensity", false, V(100.0)},
        {"light", &light, "Cone angle", false, V(45.0)},
        {"light", &light, "Fog", false, V(50.0)},
        {"light", &light, "Color", true, V(1.0)},
        {"light", &light, "ShadowColor", true, V(0.0)},
        {"light", &light, "CastLightOnObject", false, V(1.0)},
        {"light", &light, "DrawFrontFacingVolumetricLight", false, V(0.0)},
        {"LOD group", &lod, "MinDistance", false, V(-100.0)},
        {"LOD group", &lod, "MaxDistance", false, V(100.0)},
        {"LOD group", &lod, "MinMaxDistance", false, V(0.0)},
        {"switcher", &switcher, "Camera Index", false, V(1.0)},
        {"skeleton", &skeleton, "Size", false, V(100.0)},
        {"skeleton", &skeleton, "LimbLength", false, V(1.0)},
        {"marker", &marker, "Color", true, V(1.0, 0.0, 0.0)},
        {"marker", &marker, "Size", false, V(100.0)},
        {"cached effect", &cached, "Category", false, V(3.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mClass) + " " + c.mProperty);
        // Two objects are made in turn for every row, so that a default which reaches only the
        // first one, or only later ones, is caught.
        KZelObject* first = (*c.mMaker)(mManager);
        KZelObject* second = (*c.mMaker)(mManager);
        ASSERT_NE(second, nullptr);
        for (const KZelObject* object : {first, second}) {
            const V value = ValueOf(object, c.mProperty, c.mTriple);
            // The comparison is exact on purpose. A default of 0.8 that had passed through a float
            // would come back as about 0.800000012 and fail.
            EXPECT_EQ(value[0], c.mExpected[0]);
            if (c.mTriple) {
                EXPECT_EQ(value[1], c.mExpected[1]);
                EXPECT_EQ(value[2], c.mExpected[2]);
            }
        }
        // Both go before the next row, so each row starts with a fresh pair.
        first->Destroy();
        second->Destroy();
    }
}

// Asks two lights for the same flags, so that a flag set while the first object is built but not
// inherited by the second is noticed. The rows with false matter as much: LightType and FileName
// must not become animatable along with the others.
TEST_F(AttributeKindsTest, FlagsComeFromTheClassTemplateToo)
{
    struct Case
    {
        const char* mProperty;
        ZelPropertyFlags::eZelPropertyFlags mFlag;
        bool mSet;
    } const cases[] = {
        {"Color", ZelPropertyFlags::eZelAnimatable, true},      {"Intensity", ZelPropertyFlags::eZelAnimatable, true},
        {"ShadowColor", ZelPropertyFlags::eZelAnimatable, true}, {"LightType", ZelPropertyFlags::eZelAnimatable, false},
        {"FileName", ZelPropertyFlags::eZelAnimatable, false},   {"DecayStart", ZelPropertyFlags::eZelAnimatable, true},
    };
    KZelLight* first = KZelLight::Create(mManager, "first");
    KZelLight* second = KZelLight::Create(mManager, "second");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mProperty);
        EXPECT_EQ(first->FindProperty(c.mProperty).GetFlag(c.mFlag), c.mSet);
        EXPECT_EQ(second->FindProperty(c.mProperty).GetFlag(c.mFlag), c.mSet);
    }
    // These two are read through the member properties instead of FindProperty, which also shows
    // that the members are bound to properties carrying the flags.
    KZelCameraSwitcher* switcher = KZelCameraSwitcher::Create(mManager, "switcher");
    EXPECT_TRUE(switcher->CameraIndex.GetFlag(ZelPropertyFlags::eZelAnimatable));
    EXPECT_TRUE(KZelSkeleton::Create(mManager, "s")->LimbLength.GetFlag(ZelPropertyFlags::eZelHidden));
}

// Labels belong to the class's shared property definition. If each new object appended its labels
// again, the count for LightType would grow past 3 with the second light, so the first and the
// last of a hundred are both checked.
TEST_F(AttributeKindsTest, EnumerationLabelsStayUniqueHoweverManyObjects)
{
    std::vector<KZelLight*> lights;
    for (int i = 0; i < 100; ++i)
        lights.push_back(KZelLight::Create(mManager, "light"));
    for (KZelLight* light : {lights.front(), lights.back()}) {
        // The count is asserted first, because the label lookups below rely on the indexes being
        // in range.
        ASSERT_EQ(light->LightType.GetEnumCount(), 3);
        EXPECT_STREQ(light->LightType.GetEnumValue(0), "Point Light");
        EXPECT_STREQ(light->LightType.GetEnumValue(1), "Infinite Light");
        EXPECT_STREQ(light->LightType.GetEnumValue(2), "Spot Light");
        ASSERT_EQ(light->DecayType.GetEnumCount(), 4);
        EXPECT_STREQ(light->DecayType.GetEnumValue(0), "None");
        EXPECT_STREQ(light->DecayType.GetEnumValue(3), "Cubic");
    }
    KZelNull* null = nullptr;
    KZelMarker* marker = nullptr;
    // Only the last object of each class is kept for the checks, as it is the one that would see
    // labels added by the two before it.
    for (int i = 0; i < 3; ++i) {
        null = KZelNull::Create(mManager, "null");
        marker = KZelMarker::Create(mManager, "marker");
    }
    ASSERT_EQ(null->Look.GetEnumCount(), 2);
    EXPECT_STREQ(null->Look.GetEnumValue(1), "Cross");
    // Ten labels use the indexes 0 to 9, so the check of index 9 below reads the last one.
    ASSERT_EQ(marker->Look.GetEnumCount(), 10);
    EXPECT_STREQ(marker->Look.GetEnumValue(1), "Hard Cross");
    EXPECT_STREQ(marker->Look.GetEnumValue(9), "Stick");
    // An enumeration may have no labels at all: Category still reads as 3 in the defaults test
    // above.
    EXPECT_EQ(KZelCachedEffect::Create(mManager, "c")->Category.GetEnumCount(), 0);
}
