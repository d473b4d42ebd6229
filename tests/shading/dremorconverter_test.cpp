// Converting Dremor lights, portals, daylight systems and exposure controls onto library
// objects and a tone mapper.

#include "../support/managerfixture.h"

#include "assets/kzelimageprocess.h"
#include "assets/kzellibrary.h"
#include "core/kzelmemoryallocator.h"
#include "geometry/kzeltexture.h"
#include "object/kzeldatatype.h"
#include "scene/kzelenvironment.h"
#include "scene/kzelexposurecontrol.h"
#include "scene/kzellight.h"
#include "scene/kzelnode.h"
#include "scene/kzelnull.h"
#include "scene/kzelscene.h"
#include "shading/kzelbindingtable.h"
#include "shading/kzeldremorconverter.h"
#include "shading/kzelimplementation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace zelsdk_2012_0;

namespace {

// The names of the properties that conversion fills in. They must match the names the converter
// writes, because the tests read the results back under them.
const char* const kToneMapperValues[] = {"ExposureValue", "Highlights", "Midtones", "Shadows", "WhitePoint",
                                         "Saturation"};

/// The tone mapper an application would register.
class ToneMapper : public KZelImageProcess
{
public:
    // The creation callback handed to the class registration, so that the library can make this
    // type from its class id. The last two arguments are not needed.
    static KZelPlug* Make(KZelSdkManager& manager, const char* name, const KZelPlug* from, const char*, const char*)
    {
        // The object is built in place in a block from the SDK allocator. If there is no memory, a
        // null pointer goes on to FinishCreate instead of a constructor call on null.
        void* block = ZelSdkMalloc(sizeof(ToneMapper));
        return FinishCreate(block ? new (block) ToneMapper(manager, name) : nullptr, from);
    }

protected:
    // Protected, so that instances come from Make and with it from the manager.
    ToneMapper(KZelSdkManager& manager, const char* name) : KZelImageProcess(manager, name) {}
    bool ConstructProperties(bool forceSet) override
    {
        // The base class adds its own properties before the values of the tone mapper are added.
        KZelImageProcess::ConstructProperties(forceSet);
        for (const char* name : kToneMapperValues)
            KZelProperty::Create(this, DTDouble, name);
        return true;
    }
    // Leaves the pixels alone, since the tests look at properties and do not process an image.
    bool DoProcessInplaceImageData(KZelImageData*, EFrameBufferType*, int, int, int, int) override { return true; }
};

/// A value at a "|" path, with the compounds above it made as needed.
template <typename T>
KZelProperty Put(KZelObject* object, const std::string& path, const KZelDataType& type, const T& value, EZelType as)
{
    KZelProperty parent = object->GetRootProperty();
    size_t start = 0;
    size_t bar;
    // Each part before a bar becomes a compound below the previous one. "Dremor|p|gamma" gives the
    // compounds Dremor and p and then the value gamma; a path without a bar puts the value
    // directly below the root property.
    while ((bar = path.find('|', start)) != std::string::npos) {
        parent = KZelProperty::Create(parent, DTCompound, path.substr(start, bar - start).c_str());
        start = bar + 1;
    }
    KZelProperty property = KZelProperty::Create(parent, type, path.substr(start).c_str());
    // The last argument describes the C++ type of the value, not that of the property, and has to
    // fit T because the value is passed by address.
    property.Set(&value, as);
    return property;
}

// This and the two helpers below tie the property type, the C++ type and the value type together,
// so that a test cannot mix them up.
KZelProperty PutDouble(KZelObject* object, const std::string& path, double value)
{
    return Put(object, path, DTDouble, value, eZelTypeDouble);
}
KZelProperty PutInt(KZelObject* object, const std::string& path, int value)
{
    return Put(object, path, DTInteger, value, eZelTypeInt);
}
KZelProperty PutBool(KZelObject* object, const std::string& path, bool value)
{
    return Put(object, path, DTBool, value, eZelTypeBool);
}

template <typename T>
T Get(const KZelObject* object, const char* path, EZelType as)
{
    // Starts out as zero or empty. After a failed read the test is marked as failed with the path
    // but goes on with this value.
    T value{};
    EXPECT_TRUE(object->FindPropertyHierarchical(path).Get(&value, as)) << path;
    return value;
}
double GetDouble(const KZelObject* object, const char* path)
{
    return Get<double>(object, path, eZelTypeDouble);
}

class DremorConverterTest : public zeltest::ManagerTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base set-up returns only from that function, so it has to be
        // passed on here before the manager is used.
        ASSERT_NO_FATAL_FAILURE(zeltest::ManagerTest::SetUp());
        mScene = KZelScene::Create(mManager, "scene");
        mLibrary = KZelLibrary::Create(mManager, "Library");
        ASSERT_TRUE(mScene && mLibrary);
    }

    /// The library's generic photometric light, named as given.
    KZelLight* LibraryPhotometricLight(const char* name = "GenericPhotometricLight")
    {
        // Made in the manager and added to the library, not to the scene, so the conversion meets
        // it as a definition and not as a light to convert.
        KZelLight* light = KZelLight::Create(mManager, name);
        mLibrary->AddShadingObject(light);
        // The starting values here and below differ from the results the tests expect, so a check
        // passes only if the conversion wrote the value. An expected empty file name starts as
        // "unset", and an expected false starts as true.
        for (const char* property : {"intensityValue", "atmosShadowOpacity", "lightobjectexponent"})
            PutDouble(light, property, -1.0);
        for (const char* property : {"distribution", "lightobjectareatype"})
            PutInt(light, property, -1);
        for (const char* property : {"hotSpot", "fallOff", "physicalScale"})
            Put(light, property, DTFloat, -1.0f, eZelTypeFloat);
        for (const char* property : {"lightProfileFileName", "thumbnail", "keyword"})
            Put(light, property, DTString, KString("unset"), eZelTypeString);
        Put(light, "rgbLightColor", DTColor3, zelVectorTemplate3<double>(0, 0, 0), eZelTypeDouble3);
        PutBool(light, "exclusionList", true);
        // Gives the tests an implementation whose clone they can look for on the converted light.
        KZelImplementation* implementation = KZelImplementation::Create(mManager, "lightShader");
        light->AddImplementation(implementation);
        return light;
    }
    /// A node carrying a light, under the scene's root.
    KZelLight* SceneLight(const char* name, KZelNode* parent = nullptr)
    {
        // Returns the light, not the node. Tests that want the values on the node get it through
        // GetNode(0).
        KZelNode* node = KZelNode::Create(mScene, name);
        KZelLight* light = KZelLight::Create(mScene, name);
        node->SetNodeAttribute(light);
        (parent ? parent : mScene->GetRootNode())->AddChild(node);
        return light;
    }
    /// A daylight system of the given number of lights below its null.
    KZelNode* DaylightSystem(int lights)
    {
        // Builds a node, a null below it and the lights below the null, so a system has two nodes
        // more than it has lights.
        KZelNode* system = KZelNode::Create(mScene, "Daylight");
        mScene->GetRootNode()->AddChild(system);
        KZelNode* null = KZelNode::Create(mScene, "DaylightNull");
        null->SetNodeAttribute(KZelNull::Create(mScene, "DaylightNull"));
        system->AddChild(null);
        // The ids sit on the node that carries the null, not on the outer "Daylight" node or on
        // the null attribute.
        PutInt(null, "Dremor|ClassIDa", 0x4A1E6DEB);
        PutInt(null, "Dremor|ClassIDb", 0x31C77D57);
        PutInt(null, "Dremor|SuperClassID", 0x50);
        for (int i = 0; i < lights; ++i)
            SceneLight(("Sun" + std::to_string(i)).c_str(), null);
        return system;
    }
    KZelExposureControl* ExposureControl()
    {
        KZelExposureControl* control = KZelExposureControl::Create(mManager, "exposure");
        // This connection is how the conversion finds the control; once it is undone, no tone
        // mapper is made.
        mScene->ConnectSrcObject(control);
        return control;
    }
    kZelClassId RegisterToneMapper()
    {
        // Registers the class as a child of the image process class. A conversion that has to make
        // a tone mapper needs this first, and finds none to make without it.
        return mManager->Internal_RegisterZelClass("KZelImageProcessSimpleToneMapper", KZelImageProcess::ClassId,
                                                   &ToneMapper::Make, nullptr, nullptr);
    }
    KZelImageProcess* SceneToneMapper() const
    {
        // Takes the first image process among the scene's sources. The cast gives null for objects
        // of other kinds, which skips them.
        for (int i = 0; i < mScene->GetSrcObjectCount(); ++i) {
            if (KZelImageProcess* process = KZelCheckedCast<KZelImageProcess>(mScene->GetSrcObject(i)))
                return process;
        }
        return nullptr;
    }

    KZelScene* mScene = nullptr;
    KZelLibrary* mLibrary = nullptr;
};

} // namespace

TEST_F(DremorConverterTest, PhotometricLightTakesTheLibraryLightAndTranslatedValues)
{
    // Spelled in lower case, unlike the default name used by other tests, so the look-up in the
    // library must ignore case.
    KZelLight* definition = LibraryPhotometricLight("genericphotometriclight");
    KZelLight* light = SceneLight("Spot");
    PutDouble(light, "Dremor|FAreaParameters|intensity", 1500);
    // A percentage: 1500 * 50 / 100 gives the 750 expected below. It counts because useMultiplier
    // is set.
    PutDouble(light, "Dremor|FAreaParameters|multiplier", 50);
    PutBool(light, "Dremor|FAreaParameters|useMultiplier", true);
    PutInt(light, "Dremor|FAreaParameters|BlockID_0_ParameterID_1", 1);
    // Angles come in degrees and arrive in radians: 30 becomes pi / 6, about 0.5236, and 45
    // becomes pi / 4, about 0.7854.
    PutDouble(light, "Dremor|FAreaSpotlight|hotSpot", 30);
    PutDouble(light, "Dremor|FAreaSpotlight|falloff", 45);
    // Also a percentage, which arrives as the fraction 0.4.
    PutDouble(light, "Dremor|FAreaShadows|atmosOpacity", 40);
    // Four components go into a property of three, so 0.4 is dropped.
    Put(light, "Dremor|FAreaParameters|rgb", DTColor4, zelVectorTemplate4<double>(0.1, 0.2, 0.3, 0.4), eZelTypeDouble4);

    KZelDremorLightConverter(*mManager).Convert(mScene);

    EXPECT_DOUBLE_EQ(GetDouble(light, "intensityValue"), 750.0);
    EXPECT_NEAR(Get<float>(light, "hotSpot", eZelTypeFloat), 0.5236f, 1e-4f);
    EXPECT_NEAR(Get<float>(light, "fallOff", eZelTypeFloat), 0.7854f, 1e-4f);
    EXPECT_DOUBLE_EQ(GetDouble(light, "atmosShadowOpacity"), 0.4);
    EXPECT_EQ(Get<int>(light, "distribution", eZelTypeInt), 1);
    EXPECT_EQ(Get<int>(light, "lightobjectareatype", eZelTypeInt), 0);
    // No source value was given for this one. The conversion sets it to pi in single precision,
    // which is why the comparison is exact.
    EXPECT_EQ(Get<float>(light, "physicalScale", eZelTypeFloat), 3.14159274f);
    EXPECT_EQ(Get<KString>(light, "keyword", eZelTypeString), ":lights:dremor");
    // The light names no web file, so the "unset" of the definition must be replaced by an empty
    // text.
    EXPECT_EQ(Get<KString>(light, "lightProfileFileName", eZelTypeString), "");
    EXPECT_FALSE(Get<bool>(light, "exclusionList", eZelTypeBool));
    const auto color = Get<zelVectorTemplate3<double>>(light, "rgbLightColor", eZelTypeDouble3);
    EXPECT_DOUBLE_EQ(color[0], 0.1);
    EXPECT_DOUBLE_EQ(color[2], 0.3);
    // The definition's implementation, as a reference clone in the scene.
    ASSERT_EQ(light->GetImplementationCount(), 1);
    EXPECT_EQ(light->GetImplementation(0)->GetReferenceTo(), definition->GetImplementation(0));
    EXPECT_EQ(light->GetImplementation(0)->GetScene(), mScene);
}

TEST_F(DremorConverterTest, WebDistributionAndValuesOnTheNode)
{
    LibraryPhotometricLight();
    KZelLight* light = SceneLight("Web");
    // The values go onto the node this time and under compounds that begin with TPoint instead of
    // FArea; both places and both spellings must be read.
    KZelNode* node = light->GetNode(0);
    PutInt(node, "Dremor|TPointParameters|BlockID_0_ParameterID_1", 3);
    PutDouble(node, "Dremor|TPointSpotlight|hotSpot", 30);
    Put(node, "Dremor|TPointWeb|webFile", DTString, KString("lamp.ies"), eZelTypeString);
    PutDouble(node, "Dremor|TPointParameters|intensity", 200);

    KZelDremorLightConverter(*mManager).Convert(mScene);

    // The hot spot was given as 30, but with a 3 as the distribution parameter the result is zero.
    // In the test above, with a 1 there, the same 30 becomes 0.5236.
    EXPECT_EQ(Get<float>(light, "hotSpot", eZelTypeFloat), 0.0f);
    EXPECT_EQ(Get<KString>(light, "lightProfileFileName", eZelTypeString), "lamp.ies");
    EXPECT_DOUBLE_EQ(GetDouble(light, "intensityValue"), 200.0) << "no multiplier in use";
    EXPECT_FALSE(node->FindProperty("intensityValue").IsValid()) << "the light, not the node, is converted";
}

TEST_F(DremorConverterTest, WithoutTheLibraryLightNothingChanges)
{
    // The library does hold a photometric light, but under another name, so the look-up finds
    // nothing to take over.
    LibraryPhotometricLight("OtherLight");
    KZelLight* light = SceneLight("Spot");
    PutDouble(light, "Dremor|FAreaParameters|intensity", 1500);
    KZelDremorLightConverter(*mManager).Convert(mScene);
    // The property is not even created, so a failed look-up must be noticed before the light is
    // touched.
    EXPECT_FALSE(light->FindProperty("intensityValue").IsValid());
    EXPECT_EQ(light->GetImplementationCount(), 0);
}

TEST_F(DremorConverterTest, DaylightPortalGetsItsThresholdAndEnvironmentTexture)
{
    KZelLight* definition = KZelLight::Create(mManager, "DaylightPortal");
    mLibrary->AddShadingObject(definition);
    Put(definition, "cutoff_threshold", DTFloat, 0.0f, eZelTypeFloat);
    PutBool(definition, "use_custom_environment", false);
    PutBool(definition, "lookup_using_fg_rays", false);
    PutDouble(definition, "multiplier", 0);
    KZelProperty::Create(definition, DTReference, "custom_environment");

    KZelLight* portal = SceneLight("Portal");
    // The portal carries its ids on the light itself, and they lead it to the definition
    // "DaylightPortal" instead of the photometric one.
    PutInt(portal, "Dremor|ClassIDa", 0x335C655C);
    PutInt(portal, "Dremor|ClassIDb", 0x382151B1);
    PutInt(portal, "Dremor|SuperClassID", 0x30);
    Put(portal, "Dremor|TexSkyParams|cutoff", DTFloat, 0.31415927f, eZelTypeFloat);
    PutBool(portal, "Dremor|TexSkyParams|cutoff_rr", true);
    PutInt(portal, "Dremor|TexSkyParams|mode", 1);
    PutDouble(portal, "Dremor|TexSkyParams|multiplier", 2.5);
    // A reference holds a connection and no value, so the 0 passed here has no meaning. The
    // texture is connected two lines below.
    KZelProperty map = Put(portal, "Dremor|TexSkyParams|map", DTReference, 0, eZelTypeNone);
    KZelTexture* texture = KZelTexture::Create(mScene, "sky");
    ASSERT_TRUE(map.ConnectSrcObject(texture));

    KZelDremorConverter(*mManager).Convert(mScene, nullptr);

    // 0.31415927 divided by pi is 0.1, and the result is negative with cutoff_rr set.
    EXPECT_NEAR(Get<float>(portal, "cutoff_threshold", eZelTypeFloat), -0.1f, 1e-6f);
    // This flag and the next start as false in the definition, so true must come from the
    // conversion.
    EXPECT_TRUE(Get<bool>(portal, "use_custom_environment", eZelTypeBool));
    EXPECT_TRUE(Get<bool>(portal, "lookup_using_fg_rays", eZelTypeBool));
    EXPECT_DOUBLE_EQ(GetDouble(portal, "multiplier"), 2.5);
    // The texture is moved, not shared: the old reference ends up empty and the new one holds the
    // texture.
    EXPECT_EQ(map.GetSrcObjectCount(), 0);
    EXPECT_TRUE(portal->FindProperty("custom_environment").IsConnectedSrcObject(texture));
}

TEST_F(DremorConverterTest, DaylightSystemGivesTheSceneASunAndSkyAndIsDeleted)
{
    KZelEnvironment* sky = KZelEnvironment::Create(mManager, "SunAndSky");
    mLibrary->ConnectSrcObject(sky);
    PutDouble(sky, "sunIntensity", 3.0);
    sky->AddImplementation(KZelImplementation::Create(mManager, "skyShader"));
    // Four nodes: the system, its null and two lights. The system with three lights has five, so
    // the scene holds nine below its root.
    DaylightSystem(2);
    KZelNode* kept = DaylightSystem(3);
    const int nodes = mScene->GetRootNode()->GetChildCount(true);

    KZelDremorLightConverter(*mManager).Convert(mScene);

    // The count includes all levels, so the whole smaller system must go, with its null and both
    // lights, and not just the topmost node.
    EXPECT_EQ(mScene->GetRootNode()->GetChildCount(true), nodes - 4);
    EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), 1);
    EXPECT_EQ(mScene->GetRootNode()->GetChild(0), kept) << "three lights: not a daylight system's shape";
    KZelEnvironment* environment = KZelCheckedCast<KZelEnvironment>(mScene->GetSrcObject(KZelEnvironment::ClassId, 0));
    ASSERT_NE(environment, nullptr);
    // The environment gets a name of its own rather than that of the library object, while its
    // sunIntensity is taken over.
    EXPECT_STREQ(environment->GetName(), "Default Sun And Sky");
    EXPECT_DOUBLE_EQ(GetDouble(environment, "sunIntensity"), 3.0);
    // Both systems pass the test, so both convert; only the one of the right shape goes.
    EXPECT_EQ(environment->GetImplementationCount(), 2);

    // A second conversion uses the scene's environment.
    DaylightSystem(2);
    KZelDremorLightConverter(*mManager).Convert(mScene);
    EXPECT_EQ(mScene->GetSrcObjectCount(KZelEnvironment::ClassId), 1);
    // The new system with two lights is gone again, and the one with three is still there.
    EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), 1);
}

TEST_F(DremorConverterTest, TableEntryHelpersMakeSemanticEntries)
{
    KZelBindingTable* table = KZelBindingTable::Create(mManager, "table");
    const KZelDremorLightConverter converter(*mManager);
    // The arguments after the table are the source and then the destination.
    converter.AddTableEntry(*table, "lights", "LIGHTS");
    converter.AddPropertyEntry(*table, "Color", "DIFFUSE");
    ASSERT_EQ(table->GetEntryCount(), 2u);
    EXPECT_STREQ(table->GetEntry(0).GetEntryType(true), "KZelBindingsEntry");
    EXPECT_STREQ(table->GetEntry(0).GetSource(), "lights");
    EXPECT_STREQ(table->GetEntry(1).GetEntryType(true), "KZelPropertyEntry");
    // With true the entry answers for its source side, with false for its destination side. Here a
    // property feeds a semantic.
    EXPECT_STREQ(table->GetEntry(1).GetEntryType(false), "ZelSemanticEntry");
    EXPECT_STREQ(table->GetEntry(1).GetDestination(), "DIFFUSE");
}

TEST_F(DremorConverterTest, ExposureValueFromCameraSettingsIsClamped)
{
    RegisterToneMapper();
    KZelExposureControl* control = ExposureControl();
    // Mode 1 computes the exposure from the three camera values below. Mode 0, used in the next
    // test, takes exposure_value as it is.
    PutInt(control, "Dremor|p|exposure_mode", 1);
    KZelProperty f = PutDouble(control, "Dremor|p|f_stop", 8);
    KZelProperty s = PutDouble(control, "Dremor|p|shutter_speed", 125);
    KZelProperty iso = PutDouble(control, "Dremor|p|film_isoUI", 100);
    const struct
    {
        // The expected value is log2(f * f * s * iso / 100), held between -6 and 16. For 8, 125
        // and 100 that is log2(8000), about 12.97, and doubling the film speed adds 1.
        double mF, mS, mIso, mExpected;
    } cases[] = {
        {8, 125, 100, std::log2(8000.0)},
        {8, 125, 200, std::log2(8000.0) + 1},
        {64, 8000, 100, 16},        // about 25
        {1, 1.0 / 128, 100, -6},    // -7
        {1, 1.0 / 64, 100, -6},     // -6 (ln 2 is taken in single precision: a hair above)
    };
    // One converter serves all the cases, so it must not keep values from an earlier run.
    KZelDremorExposureControlConverter converter(*mManager);
    for (const auto& c : cases) {
        // The handles were kept from the set-up, so each case overwrites the same three
        // properties.
        f.Set(&c.mF, eZelTypeDouble);
        s.Set(&c.mS, eZelTypeDouble);
        iso.Set(&c.mIso, eZelTypeDouble);
        converter.Convert(mScene, nullptr);
        KZelImageProcess* mapper = SceneToneMapper();
        ASSERT_NE(mapper, nullptr);
        EXPECT_NEAR(GetDouble(mapper, "ExposureValue"), c.mExpected, 1e-6) << c.mF << " " << c.mS << " " << c.mIso;
    }
    // Counts every image process in the scene, because SceneToneMapper stops at the first and
    // would not notice a second.
    int mappers = 0;
    for (int i = 0; i < mScene->GetSrcObjectCount(); ++i)
        mappers += KZelCheckedCast<KZelImageProcess>(mScene->GetSrcObject(i)) ? 1 : 0;
    EXPECT_EQ(mappers, 1) << "later conversions reuse the tone mapper";
    EXPECT_STREQ(SceneToneMapper()->GetName(), "Photographic Exposure Control");
}

TEST_F(DremorConverterTest, ExposureSettingsArriveOnTheToneMapper)
{
    const kZelClassId toneMapper = RegisterToneMapper();
    // Stops here if the class was not registered, since a missing tone mapper further down would
    // hide the cause.
    ASSERT_TRUE(toneMapper.IsValid());
    KZelExposureControl* control = ExposureControl();
    PutInt(control, "Dremor|p|exposure_mode", 0);
    PutDouble(control, "Dremor|p|exposure_value", 11.5);
    PutDouble(control, "Dremor|p|burn_highlights", 0.25);
    PutBool(control, "Dremor|p|gammaOnOff", true);
    PutDouble(control, "Dremor|p|gamma", 2.2);
    PutDouble(control, "Dremor|p|midtones", 0.7);
    PutDouble(control, "Dremor|p|shadows", 0.3);
    PutDouble(control, "Dremor|p|whitepointKelvin", 6500);
    PutDouble(control, "Dremor|p|saturation", 1.2);

    KZelDremorConverter(*mManager).Convert(mScene, nullptr);
    KZelImageProcess* mapper = SceneToneMapper();
    ASSERT_NE(mapper, nullptr);
    EXPECT_DOUBLE_EQ(GetDouble(mapper, "ExposureValue"), 11.5);
    EXPECT_DOUBLE_EQ(GetDouble(mapper, "Highlights"), 0.25);
    // With gamma on, the midtones arrive as 1.0 and not as the 0.7 stored in the control. The same
    // control gives 0.7 once gamma is off.
    EXPECT_DOUBLE_EQ(GetDouble(mapper, "Midtones"), 1.0);
    EXPECT_DOUBLE_EQ(GetDouble(mapper, "Shadows"), 0.3);
    EXPECT_DOUBLE_EQ(GetDouble(mapper, "WhitePoint"), 6500);
    EXPECT_DOUBLE_EQ(GetDouble(mapper, "Saturation"), 1.2);

    // Gamma off copies the midtones; a given process is filled instead of the scene's.
    const bool off = false;
    control->FindPropertyHierarchical("Dremor|p|gammaOnOff").Set(&off, eZelTypeBool);
    // Made from the registered class but not connected to the scene, so the conversion can reach
    // it only through the argument.
    KZelImageProcess* given =
        KZelCheckedCast<KZelImageProcess>(mManager->CreateNewObjectFromClassId(mManager->FindClass("KZelImageProcessSimpleToneMapper"), "given"));
    ASSERT_NE(given, nullptr);
    KZelDremorExposureControlConverter(*mManager).Convert(mScene, given);
    EXPECT_DOUBLE_EQ(GetDouble(given, "Midtones"), 0.7);
    // The scene's own tone mapper keeps the value of the first conversion, which shows that it was
    // not filled as well.
    EXPECT_DOUBLE_EQ(GetDouble(mapper, "Midtones"), 1.0);
}

TEST_F(DremorConverterTest, WithoutAToneMapperClassOrExposureControlNothingIsMade)
{
    KZelExposureControl* control = ExposureControl();
    PutInt(control, "Dremor|p|exposure_mode", 0);
    PutDouble(control, "Dremor|p|exposure_value", 11.5);
    // Both counts are taken after the set-up, so any object the conversion makes or connects
    // changes one of them.
    const int sources = mScene->GetSrcObjectCount();
    const int objects = mManager->GetObjectCount();
    KZelDremorConverter(*mManager).Convert(mScene, nullptr);
    EXPECT_EQ(mScene->GetSrcObjectCount(), sources);
    EXPECT_EQ(mManager->GetObjectCount(), objects);

    // A scene without exposure control is left alone, even with a process given.
    RegisterToneMapper();
    mScene->DisconnectSrcObject(control);
    KZelDremorExposureControlConverter(*mManager).Convert(mScene, nullptr);
    EXPECT_EQ(SceneToneMapper(), nullptr);
    // A null scene must be accepted quietly; the test passes if the call returns.
    KZelDremorConverter(*mManager).Convert(nullptr, nullptr);
}

TEST_F(DremorConverterTest, SourceGraphsThatCircleAreWalkedOnce)
{
    LibraryPhotometricLight();
    KZelLight* light = SceneLight("Spot");
    PutDouble(light, "Dremor|TAreaParameters|intensity", 10);
    // The light leads back to the root node it hangs below.
    ASSERT_TRUE(light->ConnectSrcObject(mScene->GetRootNode()));
    KZelDremorLightConverter(*mManager).Convert(mScene);
    EXPECT_DOUBLE_EQ(GetDouble(light, "intensityValue"), 10.0);
    // Each conversion of a light adds an implementation, so a second visit would show up as a
    // count of 2.
    EXPECT_EQ(light->GetImplementationCount(), 1) << "converted once";
}
