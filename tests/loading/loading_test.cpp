// The library as it is right after loading: this program never creates a manager, so what it
// checks is the load-time state, and its exit shows that unloading a library that never had
// a manager releases everything (LeakSanitizer runs at exit).

#include "animation/filters/kfcurveutils.h"
#include "animation/filters/kzelkfcurvefilterscale.h"
#include "animation/kzelanimcurvekfcurve.h"
#include "assets/kzelimage.h"
#include "assets/kzeluiwidgetdefinition.h"
#include "cache/kzelcache.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelsurfacephong.h"
#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeldatatype.h"
#include "scene/kzelcamerastereo.h"
#include "scene/kzelscene.h"
#include "scene/kzelsystemunit.h"
#include "shading/kzelbindingoperator.h"
#include "shading/kzelprocessor.h"

#include <gtest/gtest.h>

using namespace zelsdk_2012_0;

TEST(Loading, NothingIsRegisteredAndEveryClassIdIsInvalid)
{
    // Fatal on purpose: with a manager alive the classes and data types would be registered, and
    // the checks below would say nothing about loading.
    ASSERT_EQ(KZelSdkManager::GetDefaultKZelManager(), nullptr);
    EXPECT_EQ(KZelSdkManager::GetZelClassCount(), 0);
    EXPECT_EQ(KZelSdkManager::GetZelDataTypeCount(), 0);
    EXPECT_FALSE(DTBool.Valid());

    // The ids come from different modules and from different depths of the class tree, so one that
    // was filled in by a static initializer would show up here.
    const kZelClassId* const ids[] = {
        &KZelPlug::ClassId,
        &KZelObject::ClassId,
        &KZelScene::ClassId,
        &KZelMesh::ClassId,
        &KZelSurfacePhong::ClassId,
        &KZelCameraStereo::ClassId,
        &KZelAnimCurve::ClassId,
        &KZelAnimCurveKFCurve::ClassId,
        &KZelKFCurveFilterScale::ClassId,
        &KZelIOSettings::ClassId,
        &KZelCache::ClassId,
        &KZelUIWidgetDefinition::ClassId,
        &KZelBindingOperator::ClassId,
        &KZelProcessor::ClassId,
        &KZelImage::ClassId,
    };
    for (const kZelClassId* id : ids) {
        EXPECT_FALSE(id->IsValid());
    }
}

TEST(Loading, CurveUtilitiesHoldTheirFiveMessagesAndNoError)
{
    const char* const texts[] = {"No key", "Multiple interpolation or tangeants types", "Multiple key count",
                                 "Unsynched keys", "Left unchanged"};
    KError& error = KFCurveUtils::GetError();
    // The -1 stands for no error yet; the five messages are registered texts, not errors that
    // occurred.
    EXPECT_EQ(error.GetLastErrorID(), -1);
    EXPECT_STREQ(error.GetLastErrorString(), "");
    // Fatal, because the loop below reads the messages by index.
    ASSERT_EQ(error.GetErrorCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(error.GetErrorString(i), texts[i]) << i;
    }
}

TEST(Loading, PredefinedUnitsPutTheYardBeforeTheMile)
{
    // Index 7 is the yard, 3 x 30.48 = 91.44, and index 8 the mile. Code that picks a unit by
    // index depends on this order.
    const double centimetres[] = {0.1, 1.0, 10.0, 100.0, 100000.0, 2.54, 30.48, 91.44, 160934.4};
    const KZelSystemUnit* units = KZelSystemUnit::sPredefinedUnits;
    ASSERT_NE(units, nullptr);
    for (int i = 0; i < 9; ++i) {
        // Exact comparison of doubles works here because both sides are expected to hold the same
        // literal, without arithmetic between them.
        EXPECT_EQ(units[i].GetScaleFactor(), centimetres[i]) << i;
        EXPECT_EQ(units[i].GetMultiplier(), 1.0) << i;
    }
    EXPECT_EQ(units[7], KZelSystemUnit::Yard);
    EXPECT_EQ(units[8], KZelSystemUnit::Mile);
}

TEST(Loading, TextureChannelTablesAreConstantNamesAndEmptyTypes)
{
    // The loop takes its limit from the library's constant, so this list needs at least that many
    // entries; it holds 17. A channel added to the library needs its name here, in the same
    // position.
    const char* const names[] = {"DiffuseColor",      "DiffuseFactor",    "EmissiveColor",     "EmissiveFactor",
                                 "AmbientColor",      "AmbientFactor",    "SpecularColor",     "SpecularFactor",
                                 "ShininessExponent", "NormalMap",        "Bump",              "TransparentColor",
                                 "TransparencyFactor", "ReflectionColor", "ReflectionFactor",  "DisplacementColor",
                                 "VectorDisplacementColor"};
    for (int i = 0; i < KZelLayerElement::LAYERELEMENT_TYPE_TEXTURE_COUNT; ++i) {
        EXPECT_STREQ(KZelLayerElement::TEXTURE_CHANNEL_NAMES[i], names[i]) << i;
        // The names are plain constants, but the types depend on data types that a manager
        // registers, so here they are still empty.
        EXPECT_FALSE(KZelLayerElement::TEXTURE_TYPES[i].Valid()) << i;
        EXPECT_EQ(KZelLayerElement::TEXTURE_TYPES[i].GetType(), eZelTypeNone) << i;
    }
}
