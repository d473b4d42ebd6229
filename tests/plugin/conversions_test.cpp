// Values, times, takes and curves between the host and the SDK.

#include "hostfixture.h"

#include "animation/kfcurve.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvekfcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "object/kzeldatatype.h"
#include "plugin/host/kconfigfile.h"
#include "plugin/host/kdatatype.h"
#include "plugin/host/kfcurve.h"
#include "plugin/host/kobject.h"
#include "plugin/host/kprogress.h"
#include "plugin/host/kproperty.h"
#include "plugin/host/kscene.h"
#include "plugin/zelam.h"
#include "plugin/zelamcurves.h"
#include "plugin/zelamdatatypes.h"
#include "plugin/zelamtimes.h"
#include "scene/kzelconversionutils.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "scene/kzeltakeinfo.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace sdk = zelsdk_2012_0;

namespace {

// Sends values across in one or both directions and reads them with the receiving side's own
// getters. This fixture opens a file operation before a test body runs and ends it afterwards; the
// SDK scene and its nodes come from that operation, so Scene() and Node() need it open. Creating
// an SDK property with ExportNewProperty and filling it with ExportPropertyValue are separate
// steps, in that order. The data type tests need no more than the SDK manager, and the tests of
// time modes and keys work on plain values without a fixture.
class PluginConversion : public HostTest
{
protected:
    PluginConversion() { EXPECT_TRUE(mPlugin.BeginFileOperation(nullptr, "/scenes/walk.zel")); }
    ~PluginConversion() override { mPlugin.EndFileOperation(); }

    sdk::KZelScene* Scene() { return mPlugin.GetSdkScene(); }
    sdk::KZelNode* Node(const char* name) { return sdk::KZelNode::Create(Scene(), name); }

    ZelAM mPlugin;
    KObject mHost{"Host"};
};

// --- Data types -------------------------------------------------------------------------------

// The SDK's data types exist while a manager does.
class PluginDataTypes : public HostTest
{
protected:
    // The manager is fetched before the test body, so that static types such as DTDouble are
    // filled in by the time the tables there are compared.
    PluginDataTypes() { EXPECT_NE(ZelAM_GetSdkManager(), nullptr); }
};

TEST_F(PluginDataTypes, SdkTypesMapToTheirHostTypesInTableOrder)
{
    // Several SDK types share one host type: DTDouble and DTReal both give Number, DTString and
    // DTCharPtr both give String. The way back can therefore return just one of them. Null means
    // that the host has no matching type.
    const struct
    {
        const sdk::KZelDataType* mSdk;
        const KDataType* mHost;
    } cases[] = {
        {&sdk::DTNone, nullptr},
        {&sdk::DTBool, &KDataTypeBool::DataType},
        {&sdk::DTInteger, &KDataTypeInteger::DataType},
        {&sdk::DTLongLong, &KDataTypeInt64::DataType},
        {&sdk::DTFloat, &KDataTypeFloat::DataType},
        {&sdk::DTDouble, &KDataTypeNumber::DataType},
        {&sdk::DTReal, &KDataTypeNumber::DataType},
        {&sdk::DTString, &KDataTypeString::DataType},
        {&sdk::DTCharPtr, &KDataTypeString::DataType},
        {&sdk::DTDouble3, &KDataTypeVector::DataType},
        {&sdk::DTVector3D, &KDataTypeVector::DataType},
        {&sdk::DTDouble4, &KDataTypeVector4::DataType},
        {&sdk::DTColor3, &KDataTypeColor::DataType},
        {&sdk::DTLocalRotation, &KDataTypeLclRotation::DataType},
        {&sdk::DTReferenceObject, &KDataTypeObject::DataType},
        {&sdk::DTIntensity, &KDataTypeIntensity::DataType},
        {&sdk::DTTextureRotation, &KDataTypeTextureRotation::DataType},
        // Not in the table: by type code.
        {&sdk::DTDouble44, nullptr},
        {&sdk::DTBlob, nullptr},
        {&sdk::DTHSB, nullptr},
        {&sdk::DTDouble2, &KDataTypeVector2::DataType},
    };
    for (const auto& c : cases) {
        // A type may have no name, and a null must not reach the trace text.
        SCOPED_TRACE(c.mSdk->GetName() ? c.mSdk->GetName() : "none");
        // Host types are single static objects, so comparing addresses is enough.
        EXPECT_EQ(ZelAM_ToHostDataType(*c.mSdk), c.mHost);
    }
    // A type of the SDK's own making goes by its code.
    const sdk::EZelType codes[] = {sdk::eZelTypeInt, sdk::eZelTypeTime, sdk::eZelTypeDouble3};
    // A type made here with the code for three doubles gives null although DTDouble3 gives Vector.
    // The table matches the SDK's own types, and the code alone has no answer for three doubles.
    const KDataType* expected[] = {&KDataTypeInteger::DataType, &KDataTypeTime::DataType, nullptr};
    for (int i = 0; i < 3; ++i) {
        sdk::KZelDataType custom = sdk::KZelDataType::Create("Custom", codes[i]);
        EXPECT_EQ(ZelAM_ToHostDataType(custom), expected[i]) << codes[i];
        // Released before the next turn creates another type under the same name.
        custom.Destroy();
    }
}

TEST_F(PluginDataTypes, HostTypesMapToSdkTypesAndSomePairsDoNotInvert)
{
    // Null maps to DTNone and DTNone maps to null, so "no type" survives in both directions.
    const struct
    {
        const KDataType* mHost;
        const sdk::KZelDataType* mSdk;
    } cases[] = {
        {nullptr, &sdk::DTNone},
        {&KDataTypeReal::DataType, &sdk::DTReal},
        {&KDataTypeNumber::DataType, &sdk::DTDouble},
        {&KDataTypeString::DataType, &sdk::DTCharPtr},
        {&KDataTypeVector::DataType, &sdk::DTVector3D},
        {&KDataTypeColorHSB::DataType, &sdk::DTHSB},
        {&KDataTypeMatrixTransformation::DataType, &sdk::DTTransformMatrix},
        {&KDataTypeObject::DataType, &sdk::DTReferenceObject},
        {&KDataTypeEnum::DataType, &sdk::DTEnum},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mHost ? c.mHost->GetName() : "null");
        EXPECT_TRUE(ZelAM_ToZelDataType(c.mHost) == *c.mSdk);
    }
    // The pairs that come back as another type.
    EXPECT_TRUE(ZelAM_ToZelDataType(ZelAM_ToHostDataType(sdk::DTString)) == sdk::DTCharPtr);
    // DTDouble3 becomes the host's Vector, and Vector becomes DTVector3D. In the same way DTReal
    // goes to Number and returns as DTDouble.
    EXPECT_TRUE(ZelAM_ToZelDataType(ZelAM_ToHostDataType(sdk::DTDouble3)) == sdk::DTVector3D);
    EXPECT_TRUE(ZelAM_ToZelDataType(ZelAM_ToHostDataType(sdk::DTReal)) == sdk::DTDouble);
    // The loss also happens when starting from the host: Real maps to DTReal, but DTReal maps to
    // Number. Code that compares a type after a round trip must allow for this.
    EXPECT_EQ(ZelAM_ToHostDataType(ZelAM_ToZelDataType(&KDataTypeReal::DataType)), &KDataTypeNumber::DataType);
    EXPECT_EQ(ZelAM_ToHostDataType(sdk::DTTransformMatrix), nullptr);
    // Every host type that maps to an SDK type other than these comes back as itself.
    int count = 0;
    const KDataType* const* all = KDataType_GetAll(count);
    for (int i = 0; i < count; ++i) {
        const sdk::KZelDataType sdkType = ZelAM_ToZelDataType(all[i]);
        const KDataType* back = ZelAM_ToHostDataType(sdkType);
        // Skipped are host types without an SDK type, Real, which returns as Number, and the HSB
        // and matrix types, which have an SDK type but do not come back as themselves. A newly
        // added host type is checked here without further work, since the loop runs over the whole
        // registered list.
        if (sdkType == sdk::DTNone || all[i] == &KDataTypeReal::DataType || sdkType == sdk::DTHSB ||
            sdkType == sdk::DTTransformMatrix || sdkType == sdk::DTTranslationMatrix ||
            sdkType == sdk::DTRotationMatrix || sdkType == sdk::DTScalingMatrix)
            continue;
        EXPECT_EQ(back, all[i]) << all[i]->GetName();
    }
}

TEST_F(PluginDataTypes, ACodeIsAddedOnceAndCodesWithoutHostTypeAddNothing)
{
    // Six calls leave two entries: Number once in spite of the repeated code, then String. The
    // codes 24 and -1 and the blob code have no host type and must not put a null into the list.
    KArrayTemplate<const KDataType*, 0> list;
    ZelAM_AddHostDataTypeForCode(list, sdk::eZelTypeDouble);
    ZelAM_AddHostDataTypeForCode(list, sdk::eZelTypeDouble);
    ZelAM_AddHostDataTypeForCode(list, 24);
    ZelAM_AddHostDataTypeForCode(list, -1);
    ZelAM_AddHostDataTypeForCode(list, sdk::eZelTypeBlob);
    ZelAM_AddHostDataTypeForCode(list, sdk::eZelTypeString);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list[0], &KDataTypeNumber::DataType);
    EXPECT_EQ(list[1], &KDataTypeString::DataType);
}

// --- Property values --------------------------------------------------------------------------

TEST_F(PluginConversion, AUserEnumerationKeepsItsTextsInOrderAndABuiltInOneHasNone)
{
    KProperty* user = mHost.PropertyCreate("Mood", KDataTypeEnum::DataType, kPropertyUser | kPropertyAnimatable);
    user->GetEnumList().Add("Calm");
    user->GetEnumList().Add("Angry");
    user->GetEnumList().Add("Sad");
    // The flags are 0, so this property is not a user one. It has a text on the host side, yet the
    // exported enumeration must be empty.
    KProperty* builtIn = mHost.PropertyCreate("Mode", KDataTypeEnum::DataType, 0);
    builtIn->GetEnumList().Add("A");
    sdk::KZelNode* node = Node("n");

    sdk::KZelProperty exported = ZelAM::ExportNewProperty(node, user);
    ASSERT_TRUE(exported.IsValid());
    EXPECT_TRUE(exported.GetPropertyDataType() == sdk::DTEnum);
    // An enumeration value is stored as an index into these texts, so both their number and their
    // order must be kept.
    ASSERT_EQ(exported.GetEnumCount(), 3);
    EXPECT_STREQ(exported.GetEnumValue(0), "Calm");
    EXPECT_STREQ(exported.GetEnumValue(2), "Sad");
    EXPECT_TRUE(exported.GetFlag(sdk::KZelProperty::eZelPropertyFlags(sdk::ZelPropertyFlags::eZelUser)));
    EXPECT_TRUE(exported.GetFlag(sdk::KZelProperty::eZelPropertyFlags(sdk::ZelPropertyFlags::eZelAnimatable)));
    EXPECT_EQ(ZelAM::ExportNewProperty(node, builtIn).GetEnumCount(), 0);
}

TEST_F(PluginConversion, IntegerValuesAreTruncatedTowardZeroAndOnlyNumericUserPropertiesGetLimits)
{
    sdk::KZelNode* node = Node("n");
    // The negative case tells truncation from rounding: -2.7 must give -2, while rounding down or
    // to the nearest would give -3.
    const struct
    {
        double mHost;
        int mExpected;
    } cases[] = {{2.7, 2}, {-2.7, -2}, {1.0, 1}};
    for (const auto& c : cases) {
        KProperty* host = mHost.PropertyCreate("Count", KDataTypeInteger::DataType, kPropertyUser);
        host->SetDouble(c.mHost);
        sdk::KZelProperty property = sdk::KZelProperty::Create(node, sdk::DTInteger, "Count");
        ZelAM::ExportPropertyValue(property, host);
        // Starts at 99, which is no expected result, so a read that writes nothing would show.
        int value = 99;
        ASSERT_TRUE(property.Get(&value, sdk::eZelTypeInt));
        EXPECT_EQ(value, c.mExpected) << c.mHost;
    }

    KProperty* weight = mHost.PropertyCreate("Weight", KDataTypeNumber::DataType, kPropertyUser);
    // Limits are checked after both export calls, so this test does not depend on which of the two
    // writes them.
    weight->SetPropertyMinMax(0.0, 10.0, false, false);
    weight->SetDouble(4.5);
    sdk::KZelProperty number = ZelAM::ExportNewProperty(node, weight);
    ZelAM::ExportPropertyValue(number, weight);
    EXPECT_TRUE(number.HasMinLimit() && number.HasMaxLimit());
    EXPECT_EQ(number.GetMaxLimit(), 10.0);
    double value = 0;
    number.Get(&value, sdk::eZelTypeDouble);
    EXPECT_EQ(value, 4.5);

    const struct
    {
        const char* mName;
        const KDataType* mType;
    } unlimited[] = {{"Flag", &KDataTypeBool::DataType},
                     {"Choice", &KDataTypeEnum::DataType},
                     {"Label", &KDataTypeString::DataType}};
    // These are user properties with the same limits on the host as the numeric one above. The
    // type alone must keep the limits from being exported.
    for (const auto& u : unlimited) {
        KProperty* host = mHost.PropertyCreate(u.mName, *u.mType, kPropertyUser);
        host->SetPropertyMinMax(0.0, 10.0, false, false);
        sdk::KZelProperty property = ZelAM::ExportNewProperty(node, host);
        ZelAM::ExportPropertyValue(property, host);
        EXPECT_FALSE(property.HasMinLimit() || property.HasMaxLimit()) << u.mName;
    }
}

TEST_F(PluginConversion, LongTextsAndWideRawValuesCrossWhole)
{
    sdk::KZelNode* node = Node("n");
    // At 5000 characters the text would be cut short by any smaller fixed buffer on the way, which
    // the length checks in both directions would reveal.
    const std::string text(5000, 'x');
    KProperty* label = mHost.PropertyCreate("Label", KDataTypeString::DataType, kPropertyUser);
    label->SetString(text.c_str());
    sdk::KZelProperty property = ZelAM::ExportNewProperty(node, label);
    ZelAM::ExportPropertyValue(property, label);
    sdk::KString back;
    property.Get(&back, sdk::eZelTypeString);
    EXPECT_EQ(back.GetLen(), text.size());

    KObject target("Target");
    KProperty* imported = target.PropertyCreate("Label", KDataTypeString::DataType, 0);
    ZelAM::ImportPropertyValue(imported, property);
    EXPECT_EQ(imported->GetString().GetLen(), text.size());

    // A four-double SDK value into a host vector of four, and a three-double one into it.
    sdk::KZelProperty wide = sdk::KZelProperty::Create(node, sdk::DTDouble4, "Wide");
    // Four different numbers, with the check on the last one: it arrives only if all four doubles
    // are copied and not just the first three.
    const sdk::zelVectorTemplate4<double> four(1, 2, 3, 4);
    wide.Set(&four, sdk::eZelTypeDouble4);
    KProperty* hostWide = target.PropertyCreate("Wide", KDataTypeVector4::DataType, 0);
    ZelAM::ImportPropertyValue(hostWide, wide);
    double raw[4] = {};
    hostWide->GetRawData(raw, sizeof raw);
    EXPECT_EQ(raw[3], 4.0);
    sdk::KZelProperty narrow = sdk::KZelProperty::Create(node, sdk::DTDouble3, "Narrow");
    // The host property still holds 4.0 in its last component from the import above. Reading 0.0
    // afterwards shows that a three-double value clears that component and does not leave the old
    // one behind.
    ZelAM::ImportPropertyValue(hostWide, narrow);
    hostWide->GetRawData(raw, sizeof raw);
    EXPECT_EQ(raw[3], 0.0);
}

TEST_F(PluginConversion, TimesAndFloatsTravelAsTheirOwnWidths)
{
    sdk::KZelNode* node = Node("n");
    KProperty* start = mHost.PropertyCreate("Start", KDataTypeTime::DataType, kPropertyUser);
    // The product is 138558474000, well beyond 32 bits, so a trip through an int would change it.
    const long long ticks = 46186158000LL * 3;
    start->SetRawData(&ticks);
    sdk::KZelProperty time = ZelAM::ExportNewProperty(node, start);
    ASSERT_TRUE(time.GetPropertyDataType() == sdk::DTTime);
    ZelAM::ExportPropertyValue(time, start);
    sdk::KTime value;
    time.Get(&value, sdk::eZelTypeTime);
    EXPECT_EQ(value.Get(), ticks);

    KObject target("Target");
    KProperty* back = target.PropertyCreate("Start", KDataTypeTime::DataType, 0);
    ZelAM::ImportPropertyValue(back, time);
    long long raw = 0;
    // A time is read as eight bytes; the float further down is four. The copy must use the width
    // of the property's own type, or it would read or write past the variable.
    back->GetRawData(&raw, sizeof raw);
    EXPECT_EQ(raw, ticks);

    KProperty* gain = mHost.PropertyCreate("Gain", KDataTypeFloat::DataType, 0);
    // 0.5 has an exact binary form, so the comparison at the end needs no tolerance.
    const float half = 0.5f;
    gain->SetRawData(&half);
    sdk::KZelProperty exported = ZelAM::ExportNewProperty(node, gain);
    ZelAM::ExportPropertyValue(exported, gain);
    float f = 0;
    exported.Get(&f, sdk::eZelTypeFloat);
    EXPECT_EQ(f, 0.5f);
}

TEST_F(PluginConversion, UserLimitsAndEnumerationIndicesImport)
{
    sdk::KZelNode* node = Node("n");
    sdk::KZelProperty weight = sdk::KZelProperty::Create(node, sdk::DTDouble, "Weight");
    // The flag and the limits are set before the import, because ImportPropertyValue is expected
    // to bring the limits over together with the value; there is no separate call for them.
    weight.ModifyFlag(sdk::KZelProperty::eZelPropertyFlags(sdk::ZelPropertyFlags::eZelUser), true);
    weight.SetLimits(-1.0, 3.0);
    const double value = 2.5;
    weight.Set(&value, sdk::eZelTypeDouble);
    KProperty* host = mHost.PropertyCreate("Weight", KDataTypeNumber::DataType, kPropertyUser);
    ZelAM::ImportPropertyValue(host, weight);
    EXPECT_EQ(host->GetDouble(), 2.5);
    EXPECT_TRUE(host->HasMin() && host->HasMax());
    EXPECT_EQ(host->GetMin(), -1.0);

    sdk::KZelProperty choice = sdk::KZelProperty::Create(node, sdk::DTEnum, "Choice");
    const int index = 2;
    choice.Set(&index, sdk::eZelTypeEnum);
    KProperty* hostChoice = mHost.PropertyCreate("Choice", KDataTypeEnum::DataType, 0);
    ZelAM::ImportPropertyValue(hostChoice, choice);
    EXPECT_EQ(hostChoice->GetInt(), 2);
    // The SDK enumeration has no limits and no user flag, so the host one must not gain any.
    EXPECT_FALSE(hostChoice->HasMin());
}

TEST_F(PluginConversion, AnAnimatableConnectedSdkPropertyImportsAnimatedAndAnUnconnectedOneDoesNot)
{
    sdk::KZelNode* node = Node("n");
    sdk::KZelProperty connected = sdk::KZelProperty::Create(node, sdk::DTDouble, "Connected");
    sdk::KZelProperty alone = sdk::KZelProperty::Create(node, sdk::DTDouble, "Alone");
    // Both properties are animatable, so the connected curve node is the one difference that can
    // decide the outcome.
    for (sdk::KZelProperty* p : {&connected, &alone})
        p->ModifyFlag(sdk::KZelProperty::eZelPropertyFlags(sdk::ZelPropertyFlags::eZelAnimatable), true);
    // The curve node receives no curves in this test. Being connected is already enough for the
    // host property to count as animated.
    sdk::KZelAnimCurveNode* curveNode = sdk::KZelAnimCurveNode::Create(Scene(), "Connected");
    ASSERT_TRUE(connected.ConnectSrcObject(curveNode));

    // The last argument asks for an animatable property object. The static_casts below rely on it,
    // since they treat the result as a KEvaluationProperty without checking.
    KProperty* hostConnected = mHost.PropertyCreate("Connected", KDataTypeNumber::DataType, kPropertyAnimatable, true);
    KProperty* hostAlone = mHost.PropertyCreate("Alone", KDataTypeNumber::DataType, kPropertyAnimatable, true);
    ZelAM::ImportPropertyValue(hostConnected, connected);
    ZelAM::ImportPropertyValue(hostAlone, alone);
    EXPECT_TRUE(static_cast<KEvaluationProperty*>(hostConnected)->IsAnimated());
    EXPECT_FALSE(static_cast<KEvaluationProperty*>(hostAlone)->IsAnimated());

    // A host property whose evaluation status says it must not animate stays as it is.
    KProperty* locked = mHost.PropertyCreate("Locked", KDataTypeNumber::DataType, kPropertyAnimatable, true);
    static_cast<KEvaluationProperty*>(locked)->SetEvaluationStatus(0x10, true);
    // The source is the same connected property that turned the first one animated, so the
    // difference comes from the status bit alone.
    ZelAM::ImportPropertyValue(locked, connected);
    EXPECT_FALSE(static_cast<KEvaluationProperty*>(locked)->IsAnimated());
}

TEST_F(PluginConversion, AReferencePropertyCopiesNoValue)
{
    sdk::KZelNode* node = Node("n");
    sdk::KZelProperty reference = sdk::KZelProperty::Create(node, sdk::DTReferenceObject, "Target");
    KProperty* host = mHost.PropertyCreate("Target", KDataTypeObject::DataType, kPropertyUser);
    // A reference has no plain value to copy, so both directions must return without touching
    // either property; the check on the limit stands for this.
    ZelAM::ExportPropertyValue(reference, host);
    ZelAM::ImportPropertyValue(host, reference);
    EXPECT_FALSE(reference.HasMinLimit());
}

// --- Times, takes, progress ---------------------------------------------------------------------

TEST(PluginTimes, TimeModesOutsideOneToFourteenBecomeTheDefault)
{
    // Input and expected result. Valid modes have the same number on both sides, so one table
    // serves both directions; 15 and -1 fall outside 1 to 14 and become 0.
    const int cases[][2] = {{15, 0}, {-1, 0}, {0, 0}, {14, 14}, {1, 1}, {7, 7}};
    for (const auto& c : cases) {
        EXPECT_EQ(ZelAM_ToHostTimeMode(c[0]), c[1]) << c[0];
        EXPECT_EQ(ZelAM_ToZelTimeMode(c[0]), c[1]) << c[0];
    }
    // The leading :: picks the host types, as the SDK has its own KTime and KTimeSpan. The
    // negative start checks that the sign survives, the large stop that 64 bits do.
    const ::KTimeSpan span(::KTime(-5), ::KTime(46186158000));
    const sdk::KTimeSpan sdkSpan = ZelAM_ToZelTimeSpan(span);
    EXPECT_EQ(sdkSpan.GetStop().Get(), 46186158000);
    EXPECT_EQ(ZelAM_ToHostTimeSpan(sdkSpan).GetStart().Get(), -5);
}

TEST_F(PluginConversion, TakeInfosCoverEveryTakeOrOnlyTheCurrentOne)
{
    KScene& scene = KCore::TheOne().GetScene();
    // The scene may already contain takes, so the expected total is built on this count instead of
    // a fixed number.
    const int before = scene.TakeGetCount();
    KTake* walk = scene.CreateTake("Walk");
    walk->SetComments("slow");
    // This name ends up as the import name of the take info, separate from the take's own name
    // "Walk".
    walk->SetStoreRetrieveName("Take 001");
    walk->SetLocalTimeSpan(::KTimeSpan(::KTime(10), ::KTime(20)));
    walk->SetReferenceTimeSpan(::KTimeSpan(::KTime(0), ::KTime(30)));
    scene.TakeAdd(walk);
    scene.TakeAdd(scene.CreateTake("Run"));
    scene.SetCurrentTake(walk, false);

    sdk::KArrayTemplate<sdk::KZelTakeInfo*> infos;
    // The second argument becomes mSelect of each new info; the third limits the result to the
    // current take, which is "Walk" here.
    ZelAM_CollectTakeInfos(infos, false, true);
    ASSERT_EQ(infos.GetCount(), 1);
    EXPECT_STREQ(infos[0]->mName.Buffer(), "Walk");
    EXPECT_STREQ(infos[0]->mImportName.Buffer(), "Take 001");
    EXPECT_STREQ(infos[0]->mDescription.Buffer(), "slow");
    EXPECT_FALSE(infos[0]->mSelect);
    EXPECT_EQ(infos[0]->mLocalTimeSpan.GetStart().Get(), 10);
    EXPECT_EQ(infos[0]->mReferenceTimeSpan.GetStop().Get(), 30);
    ZelAM_CollectTakeInfos(infos, true, false);
    // The second call appends to the list and does not clear it: 1 info from the first call, the
    // takes that were there before, and the 2 added by this test.
    EXPECT_EQ(infos.GetCount(), 1 + before + 2);
    EXPECT_TRUE(infos[infos.GetCount() - 1]->mSelect);
    // The infos belong to the caller once collected, and the array does not delete what its
    // pointers refer to.
    for (int i = 0; i < infos.GetCount(); ++i)
        delete infos[i];
}

TEST_F(PluginConversion, OnlyAnExactYesSelectsTheDetailedProgress)
{
    // Without any stored setting the detailed callback is chosen.
    EXPECT_EQ(ZelAM_GetProgressCallback(), &ZelAM_DetailedProgress);
    // Each pair is the stored text and the expected callback, d for detailed and p for percentage.
    // The comparison is case sensitive, so "yes" does not count. The callback is looked up again
    // after every change, so a new setting takes effect at once.
    const char* cases[][2] = {{"yes", "p"}, {"Yes ", "d"}, {"No", "p"}, {"Yes", "d"}};
    for (const auto& c : cases) {
        KConfigFile("@Application.txt", true).Set("UserInterface", "DisplayLoadingSavingDetails", c[0]);
        // A value with a trailing blank is trimmed by the configuration file: it reads "Yes".
        const bool detailed = *c[1] == 'd';
        EXPECT_EQ(ZelAM_GetProgressCallback() == &ZelAM_DetailedProgress, detailed) << '"' << c[0] << '"';
    }
    KProgress* progress = KGetGlobalProgress(true);
    // The fraction is dropped, not rounded: 42.9 shows as 42. Returning true lets the operation go
    // on.
    EXPECT_TRUE(ZelAM_DetailedProgress(42.9f, "Reading"));
    EXPECT_STREQ(progress->GetText(), "Reading");
    EXPECT_EQ(progress->GetPercent(), 42);
    // Converting NaN to an integer is undefined in C++, so it has to be caught first and shown as
    // 0 percent. This callback also leaves the text alone, which is why "Reading" remains.
    EXPECT_TRUE(ZelAM_PercentageProgress(std::numeric_limits<float>::quiet_NaN(), "Ignored"));
    EXPECT_EQ(progress->GetPercent(), 0);
    EXPECT_STREQ(progress->GetText(), "Reading");
}

TEST_F(PluginConversion, FormatIdsComeFromTheRegistryOfThePluginsManager)
{
    // The lookup goes by the extension, with or without a folder in front. The second argument
    // chooses between readers and writers. A name without extension and a null name both give -1.
    const int reader = ZelAM_FindFormatByExtension("/scenes/walk.zel", true);
    EXPECT_GE(reader, 0);
    EXPECT_GE(ZelAM_FindFormatByExtension("walk.zel", false), 0);
    EXPECT_EQ(ZelAM_FindFormatByExtension("walk", true), -1);
    EXPECT_EQ(ZelAM_FindFormatByExtension(nullptr, true), -1);
}

// --- Curves ------------------------------------------------------------------------------------

void CountEvents(KFCurve*, int eventType, int index, void* object)
{
    // Counts just the extrapolation events that concern the whole curve, marked by index -1;
    // events for single keys would spoil the total. The object pointer is the counter given at
    // registration.
    if (eventType == KFCurve::kEventExtrapolation && index == -1)
        ++*static_cast<int*>(object);
}

TEST_F(PluginConversion, ExtrapolationAndKeysTravelBothWaysWithFourEvents)
{
    // Modes and counts are 2, 3, 4 and 5, all different, so swapping before and after, or a mode
    // and its count, cannot go unnoticed.
    KFCurve host;
    host.SetPreExtrapolation(2);
    host.SetPreExtrapolationCount(3);
    host.SetPostExtrapolation(4);
    host.SetPostExtrapolationCount(5);
    host.KeyAdd(::KTime(0), 1.0f);
    host.KeyAdd(::KTime(100), 2.0f, 4);
    // The curve's own value, apart from its keys, which hold 1 and 2. It has to be carried over
    // separately.
    host.SetValue(7.0f);
    auto* sdkCurve = sdk::KZelAnimCurve::Create(Scene(), "c");
    ZelAM_ExportCurve(sdkCurve, &host, true);
    EXPECT_EQ(sdkCurve->GetPreExtrapolationCount(), 3u);
    EXPECT_EQ(static_cast<int>(sdkCurve->GetPostExtrapolation()), 4);
    EXPECT_EQ(sdkCurve->KeyGetCount(), 2);
    EXPECT_EQ(sdkCurve->GetKFCurve()->GetValue(), 7.0f);

    KFCurve back;
    int events = 0;
    // Registered before the import so that no event is missed. Four extrapolation settings cross,
    // a mode and a count for each end, and four events are expected.
    back.CallbackRegister(&CountEvents, &events);
    ZelAM_ImportCurve(&back, sdkCurve, true);
    EXPECT_EQ(events, 4);
    EXPECT_EQ(back.GetPreExtrapolation(), 2);
    EXPECT_EQ(back.GetPostExtrapolationCount(), 5);
    ASSERT_EQ(back.KeyGetCount(), 2);
    EXPECT_EQ(back.KeyGetValue(1), 2.0f);
    EXPECT_EQ(back.GetValue(), 7.0f);
    // A null curve on either side must be accepted and leave nothing to do.
    ZelAM_ImportCurve(&back, nullptr, true);
    ZelAM_ImportCurve(nullptr, sdkCurve, true);
}

TEST_F(PluginConversion, AKeylessChildExportsNoCurveButEveryChannelValueIsSet)
{
    KProperty* property = mHost.PropertyCreate("Lcl Translation", KDataTypeLclTranslation::DataType,
                                               kPropertyAnimatable, true);
    KFCurveNode host("T");
    for (const char* name : {"X", "Y", "Z"})
        host.Add(new KFCurveNode(name));
    // Every child gets a curve with a value, 1 to 3, but keys are added to the first and third
    // only. The second is thus the case of a curve without keys.
    for (int i = 0; i < 3; ++i)
        host.Get(i)->FCurveCreate()->SetValue(static_cast<float>(i + 1));
    host.Get(0)->FCurveGet()->KeyAdd(::KTime(0), 1.0f);
    host.Get(2)->FCurveGet()->KeyAdd(::KTime(0), 3.0f);
    (void)property;

    sdk::KZelNode* node = Node("n");
    sdk::KZelProperty translation = node->LclTranslation;
    // The typed node takes its three channels from the property, so they exist before the export
    // and are matched by position with the three host children.
    sdk::KZelAnimCurveNode* sdkNode = sdk::KZelAnimCurveNode::CreateTypedCurveNode(translation, Scene());
    ASSERT_NE(sdkNode, nullptr);
    ASSERT_EQ(sdkNode->GetChannelsCount(), 3u);
    ZelAM_ExportCurveNode(sdkNode, &host);
    EXPECT_NE(sdkNode->GetCurve(0), nullptr);
    EXPECT_EQ(sdkNode->GetCurve(1), nullptr);
    EXPECT_NE(sdkNode->GetCurve(2), nullptr);
    // The middle channel has no curve, yet must hold 2.0. Without that value a constant channel
    // would be lost in the export.
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(sdk::zelconversion::ChannelValue(sdk::zelconversion::Channel(*sdkNode, i)), i + 1.0);

    // Back into a host node with only two children: the third channel is not walked.
    KFCurveNode narrow("T");
    narrow.Add(new KFCurveNode("X"));
    narrow.Add(new KFCurveNode("Y"));
    narrow.Get(0)->FCurveCreate();
    narrow.Get(1)->FCurveCreate();
    // Two host children against three SDK channels: the walk must stop at the smaller count, or it
    // would ask for a child that does not exist.
    ZelAM_ImportCurveNode(&narrow, sdkNode, true);
    EXPECT_EQ(narrow.Get(0)->FCurveGet()->KeyGetCount(), 1);
    // The SDK has no curve on this channel, so no key arrives, but the host curve still receives
    // the channel value 2.0.
    EXPECT_EQ(narrow.Get(1)->FCurveGet()->KeyGetCount(), 0);
    EXPECT_EQ(narrow.Get(1)->FCurveGet()->GetValue(), 2.0f);
}

TEST_F(PluginConversion, AccumulationModesChooseTheLayerTypesOfRotationAndScalingNodes)
{
    KScene& scene = KCore::TheOne().GetScene();
    KTake* take = scene.CreateTake("Layers");
    scene.TakeAdd(take);
    scene.SetCurrentTake(take, false);
    // The layer gets id 1, the same number used below to look it up and to ask for its animation
    // nodes.
    ASSERT_TRUE(take->AddLayer("Extra", 1, false));
    KAnimationLayer* layer = take->FindLayerByID(1);
    KObject model("Model");
    KProperty* rotation =
        model.PropertyCreate("Lcl Rotation", KDataTypeLclRotation::DataType, kPropertyAnimatable, true);
    KProperty* scaling = model.PropertyCreate("Lcl Scaling", KDataTypeLclScaling::DataType, kPropertyAnimatable, true);
    KProperty* weight = model.PropertyCreate("Weight", KDataTypeNumber::DataType, kPropertyAnimatable, true);
    // The nodes are created on demand by the last argument. Rotation and scaling should react to
    // the layer's modes; the weight node is there to show that others keep type 1.
    KFCurveNode* nodes[] = {take->GetAnimationNode(rotation, 1, true), take->GetAnimationNode(scaling, 1, true),
                            take->GetAnimationNode(weight, 1, true)};
    for (KFCurveNode* n : nodes)
        ASSERT_NE(n, nullptr);
    nodes[0]->SetLayerType(2);
    nodes[1]->SetLayerType(3);

    // Columns are rotation mode, scaling mode and the expected type of the rotation node. With
    // mode 1 rotation becomes 5 and scaling 6; with mode 0 they must return to 2 and 3. The order
    // matters, as the second case then starts from changed types.
    const int cases[][3] = {{1, 1, 5}, {0, 0, 2}};
    for (const auto& c : cases) {
        layer->SetRotationAccumulationMode(c[0]);
        layer->SetScalingAccumulationMode(c[1]);
        // Each update is expected to set the layer's blend mode exactly once, so the count is
        // taken before and must rise by one.
        const int sets = layer->GetBlendModeSetCount();
        ZelAM_UpdateLayerNodeTypes(layer, false);
        EXPECT_EQ(nodes[0]->GetLayerType(), c[2]);
        EXPECT_EQ(nodes[1]->GetLayerType(), c[1] == 1 ? 6 : 3);
        EXPECT_EQ(nodes[2]->GetLayerType(), 1);
        EXPECT_EQ(layer->GetBlendModeSetCount(), sets + 1);
    }
    layer->SetRotationAccumulationMode(1);
    // Rotation mode 1 would give type 5 as in the first case, but with true as second argument the
    // type is 2. The argument overrides the layer's mode.
    ZelAM_UpdateLayerNodeTypes(layer, true);
    EXPECT_EQ(nodes[0]->GetLayerType(), 2);
}

TEST(PluginKeys, InterpolationsOutsideTheKnownOnesBecomeLinearAndTangentsMapByTable)
{
    // Flag bits put into the key and the interpolation expected after conversion. 2, 4, 8 and 14
    // pass unchanged; 6, which is 2 and 4 together, and 0 are not known values and become 4,
    // linear.
    const struct
    {
        unsigned mHost;
        unsigned mInterpolation;
    } interpolations[] = {{6, 4}, {2, 2}, {4, 4}, {8, 8}, {14, 14}, {0, 4}};
    for (const auto& c : interpolations) {
        sdk::KFCurveKey host;
        host.Set(sdk::KTime(5), 1.5f, 8);
        // The interpolation lies in the bits 0x0E. They are cleared and written directly, so that
        // values such as 6 can be stored at all without passing through Set.
        host.mFlags = (host.mFlags & ~0x0Eu) | c.mHost;
        sdk::KZelAnimCurveKey* key = ZelAM_ToZelKey(host);
        EXPECT_EQ(static_cast<unsigned>(key->GetInterpolation()), c.mInterpolation) << c.mHost;
        EXPECT_EQ(key->GetValue(), 1.5f);
        const sdk::KFCurveKey back = ZelAM_ToHostKey(key);
        // The way back starts from an already corrected value, so it is compared with the expected
        // interpolation and not with the bits first put in.
        EXPECT_EQ(back.GetInterpolation(), c.mInterpolation);
        EXPECT_EQ(back.GetTime().Get(), 5);
    }
    // Tangent bits on the host and what they should become. 0x800 alone gains 0x100 and gives
    // 0x900, while 0x4000 falls back to 0x100. Only the bits in 0xF00 are compared.
    const unsigned tangents[][2] = {{0x800, 0x900}, {0x900, 0x900}, {0x400, 0x400}, {0x4000, 0x100}};
    for (const auto& t : tangents) {
        sdk::KFCurveKey host;
        host.Set(sdk::KTime(0), 0.0f, 8);
        host.mFlags = (host.mFlags & ~0x7F00u) | t[0];
        sdk::KZelAnimCurveKey* key = ZelAM_ToZelKey(host);
        EXPECT_EQ(static_cast<unsigned>(key->GetTangentMode()) & 0xF00, t[1] & 0xF00) << std::hex << t[0];
        delete key;
    }
}

TEST(PluginKeys, CurveKeysCopyTangentBitsAsTheyAreOrThroughTheKeysSetters)
{
    sdk::KFCurveKey tcb;
    tcb.Set(sdk::KTime(10), 2.0f, 8);
    tcb.SetTangeantMode(0x200);
    tcb.SetDataFloat(sdk::KFCURVEKEY_TCB_TENSION, 0.5f);
    tcb.SetDataFloat(sdk::KFCURVEKEY_TCB_BIAS, -0.25f);
    // For this tangent mode both converters must agree on flags, tension, bias and time, whether
    // the bits are copied or pass through the key's setters. 0.5 and -0.25 are exact as floats.
    for (bool standard : {false, true}) {
        const sdk::KFCurveKey key = standard ? ZelAM_ToCurveKeyStandard(tcb) : ZelAM_ToCurveKey(tcb);
        EXPECT_EQ(key.mFlags & 0xF00, 0x200u);
        EXPECT_EQ(key.GetDataFloat(sdk::KFCURVEKEY_TCB_TENSION), 0.5f);
        EXPECT_EQ(key.GetDataFloat(sdk::KFCURVEKEY_TCB_BIAS), -0.25f);
        EXPECT_EQ(key.GetTime().Get(), 10);
    }

    sdk::KFCurveKey automatic;
    automatic.Set(sdk::KTime(0), 1.0f, 8);
    // The old tangent bits are cleared first, then 0x100 is set together with one bit from each of
    // the two higher groups checked below.
    automatic.mFlags = (automatic.mFlags & ~0x7F00u) | 0x100 | 0x1000000 | 0x200000;
    const sdk::KFCurveKey plain = ZelAM_ToCurveKey(automatic);
    EXPECT_EQ(plain.mFlags & 0x7F00, 0x100u);
    EXPECT_EQ(plain.mFlags & 0x3000000, 0x1000000u);
    EXPECT_EQ(plain.mFlags & 0x300000, 0x200000u);
    // Here the converters differ. The plain one keeps 0x100 as it is; the one that uses the
    // setters ends with 0x2100, so 0x2000 has been added.
    EXPECT_EQ(ZelAM_ToCurveKeyStandard(automatic).mFlags & 0x7F00, 0x2100u);

    sdk::KFCurveKey broken = automatic;
    // Holds 0x800 with no other tangent bit. ZelAM_ToCurveKey must keep that bit.
    broken.mFlags = (broken.mFlags & ~0x7F00u) | 0x800;
    EXPECT_NE(ZelAM_ToCurveKey(broken).mFlags & 0x800, 0u);

    sdk::KFCurveKey constant;
    constant.Set(sdk::KTime(0), 1.0f, 2);
    constant.mFlags |= 0x100;
    // The mask 0x10E covers the interpolation bits and 0x100. The result 0x102 is interpolation 2
    // plus the tangent bit, so the tangent bit is kept even on a key with constant interpolation.
    EXPECT_EQ(ZelAM_ToCurveKey(constant).mFlags & 0x10E, 0x102u);
}

} // namespace
