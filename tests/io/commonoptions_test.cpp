/*
 * Compares the tree of import and export options that a settings object is born with against two
 * hand-written tables. Each row gives a node's path, type, label, initial value, display flags and
 * enum items, and the fixture's ExpectRow reads the node back and compares them. The fixture first
 * swaps the base fixture's settings for an object of a class registered here, so that the common
 * options stand alone. Further tests cover what the rows leave out: the order of children, the
 * version address, and building the options when one group is missing.
 */
#include "iosettingsfixture.h"

#include <algorithm>
#include <map>
#include <variant>

namespace zeltest {

namespace {

// The display flags of the option tree.
const uint32_t kNS = 0x20;   // not saved
const uint32_t kD = 0x80;    // disabled
const uint32_t kG = 0x100;   // group
const uint32_t kBG = 0x200;  // bool group
const uint32_t kX = 0x400;   // expanded
const uint32_t kR = 0x800;   // root group
const uint32_t kP = 0x1000;  // panel
const uint32_t kS = 0x2000;  // scale conversion mark
const uint32_t kH = 0x4000;  // hidden
// The flags that a row is checked for. Other bits that a node may carry are left out of the
// comparison, so a flag missing from this mask would go unnoticed in both tables.
const uint32_t kDisplayFlags = kNS | kD | kG | kBG | kX | kR | kP | kS | kH;

/// No initial value given: the option keeps its type's own.
struct Unset
{
};
using Expected = std::variant<Unset, bool, int, double, std::string>;

// What one node of the tree must look like; ExpectRow compares a row with the live property.
struct Row
{
    // Full path from the half's root, with names joined by a bar. Just the pointer is kept, so the
    // text must live as long as the row.
    const char* mPath;
    // Type name as TypeNamed resolves it, either one of the built-in types or one that the manager
    // knows by name.
    const char* mType;
    const char* mLabel;
    // The alternative held here picks the getter used for the check, so a number must be written
    // in its option's type: 30.0 for a Double, 30 for an Integer.
    Expected mValue;
    // The exact set of display flags, not a minimum: an extra flag on the node fails as well as a
    // missing one.
    uint32_t mFlags;
    // Expected enum entries in order. Left empty for other types and for enums that start without
    // entries, such as the animation take.
    std::vector<std::string> mItems;
};

const std::vector<std::string> kLanguages = {"ENU", "DEU", "FRA", "JPN", "KOR", "CHS"};
// Used by the import side's unit selector alone; the selector on the export side starts with no
// entries.
const std::vector<std::string> kUnitPlurals = {"Millimeters", "Centimeters", "Decimeters", "Meters", "Kilometers",
                                               "Inches",      "Feet",        "Yards",      "Miles"};
// The end of the version address, which the address test cuts off to get at the host.
const std::string kVersionsPath = "/us/zel/versions/zelversion.xml";
const char kWelcome[] = "*** Welcome! ***";
const char kNotice[] = "Add your custom properties here.";

// Every node of the two halves; the address of the version document is checked apart.
const std::vector<Row>& ImportRows()
{
    // Built on the first call and kept, so the returned reference stays good. The "Import" root
    // must stay in front, because the test takes the start of its tree walk from the first row;
    // the order of the others is free. Text values are wrapped in std::string, since a bare
    // character array could turn into a bool inside the variant.
    static const std::vector<Row> rows = {
        {"Import", "String", "Import", Unset{}, kG | kR, {}},
        {"Import|FirstTimeRunNotice", "String", "Welcome!", Unset{}, kG | kNS | kX, {}},
        {"Import|FirstTimeRunNotice|FirstTimeRunNotice", "Warning", "FirstTimeRunNotice", std::string(kWelcome), 0, {}},
        {"Import|PlugInGrp", "String", "Plugin Information", Unset{}, kG | kH, {}},
        {"Import|PlugInGrp|PlugInUIWidth", "Integer", "Plugin UI Width", 500, kH, {}},
        {"Import|PlugInGrp|PlugInUIHeight", "Integer", "Plugin UI Height", 500, kH, {}},
        {"Import|PlugInGrp|PlugInUIXpos", "Integer", "Plugin UI X Position", 100, kH, {}},
        {"Import|PlugInGrp|PlugInUIYpos", "Integer", "Plugin UI Y Position", 100, kH, {}},
        {"Import|PlugInGrp|PresetSelected", "String", "Preset Selected", std::string(), kH, {}},
        {"Import|PlugInGrp|UILIndex", "Enum", "UI language", 0, kH, kLanguages},
        {"Import|PlugInGrp|PluginProductFamily", "String", "Plugin product family", std::string(), 0, {}},
        {"Import|PresetsGrp", "String", "Presets", Unset{}, kG | kP, {}},
        {"Import|PresetsGrp|Presets", "Presets", "Current Preset", Unset{}, 0, {}},
        {"Import|StatisticsGrp", "String", "Statistics", Unset{}, kG | kX, {}},
        {"Import|StatisticsGrp|Statistics", "Statistics", "Statistics", Unset{}, 0, {}},
        {"Import|IncludeGrp", "String", "Include", Unset{}, kG | kX, {}},
        {"Import|IncludeGrp|MergeMode", "Enum", "File content", 1, 0,
         {"Add", "Add and update animation", "Update animation"}},
        {"Import|IncludeGrp|MergeModeDescription", "TextLine", "MergeModeDescription", std::string("---"), kNS, {}},
        {"Import|IncludeGrp|OneClickMerge", "Bool", "One Click Merge", false, kH | kNS, {}},
        {"Import|IncludeGrp|OneClickMergeTexture", "Bool", "One Click Merge for Texture only", false, kH | kNS, {}},
        {"Import|IncludeGrp|Geometry", "String", "Geometry", Unset{}, kG, {}},
        {"Import|IncludeGrp|Animation", "Bool", "Animation", true, kBG, {}},
        {"Import|IncludeGrp|Animation|ExtraGrp", "String", "Extra Options", Unset{}, kG, {}},
        {"Import|IncludeGrp|Animation|ExtraGrp|Take", "Enum", "Animation Take", -1, 0, {}},
        {"Import|IncludeGrp|Animation|ExtraGrp|TimeLine", "Bool", "Fill Timeline", false, 0, {}},
        {"Import|IncludeGrp|Animation|ExtraGrp|TimeLineSpan", "Bool", "Fill Timeline Span", false, kH | kNS, {}},
        {"Import|IncludeGrp|Animation|ExtraGrp|BakeAnimationLayers", "Bool", "Bake Animation Layers", true, 0, {}},
        {"Import|IncludeGrp|Animation|ExtraGrp|Markers", "Bool", "Optical Markers", false, 0, {}},
        {"Import|IncludeGrp|Animation|Deformation", "Bool", "Deformations", true, kBG, {}},
        {"Import|IncludeGrp|Animation|Deformation|Skins", "Bool", "Skins", true, 0, {}},
        {"Import|IncludeGrp|Animation|Deformation|UseMatrixFromPose", "Bool", "Use Matrix From Pose", false,
         kH | kNS, {}},
        {"Import|IncludeGrp|Animation|CurveFilter", "Bool", "Curve Filters", false, kH | kBG, {}},
        {"Import|IncludeGrp|Animation|SamplingPanel", "String", "Resampling Frame Rate", Unset{},
         kG | kH | kNS | kP, {}},
        {"Import|IncludeGrp|Animation|SamplingPanel|SamplingRateSelector", "Enum", "Use frame rate from", 0, 0,
         {"Scene", "File", "Custom"}},
        {"Import|IncludeGrp|Animation|SamplingPanel|CurveFilterSamplingRate", "Double",
         "Convert Animation Curves At: (fps)", 30.0, 0, {}},
        {"Import|IncludeGrp|Animation|KeepFrameRate", "Bool", "Keep Frame Rate", false, kH | kNS, {}},
        {"Import|IncludeGrp|CameraGrp", "String", "Cameras", Unset{}, kG, {}},
        {"Import|IncludeGrp|CameraGrp|Camera", "Bool", "Cameras", true, 0, {}},
        {"Import|IncludeGrp|LightGrp", "String", "Lights", Unset{}, kG, {}},
        {"Import|IncludeGrp|LightGrp|Light", "Bool", "Lights", true, 0, {}},
        {"Import|IncludeGrp|EmbedTexture", "String", "Embed Media", Unset{}, kG | kH | kNS, {}},
        {"Import|IncludeGrp|EmbedTexture|EmbededMediaFolder", "String", "Embedded Media Folder", std::string(), 0, {}},
        {"Import|AdvOptGrp", "String", "Advanced Options", Unset{}, kG, {}},
        {"Import|AdvOptGrp|ExtractFolder", "String", "Extract Folder", std::string(), kH | kNS, {}},
        {"Import|AdvOptGrp|UnitsGrp", "String", "Units", Unset{}, kG, {}},
        {"Import|AdvOptGrp|UnitsGrp|ScaleConversion", "Bool", "Use Scale Conversion", true, kH | kNS, {}},
        {"Import|AdvOptGrp|UnitsGrp|TotalUnitsScale", "TextLine", "Total Units Scale", Unset{}, 0, {}},
        {"Import|AdvOptGrp|UnitsGrp|DynamicScaleConversion", "Bool", "Automatic", true, kS, {}},
        {"Import|AdvOptGrp|UnitsGrp|UnitsSelector", "Enum", "File units converted to", 0, kD, kUnitPlurals},
        {"Import|AdvOptGrp|UnitsGrp|MasterScale", "Double", "Additional Scale Factor", 1.0, kH | kNS, {}},
        {"Import|AdvOptGrp|UnitsGrp|UnitsScale", "Double", "Units Conversion Factor", 1.0, kH | kNS, {}},
        {"Import|AdvOptGrp|AxisConvGrp", "String", "Axis Conversion", Unset{}, kG | kH | kNS, {}},
        {"Import|AdvOptGrp|AxisConvGrp|AxisConversion", "Bool", "Axis Conversion", true, 0, {}},
        {"Import|AdvOptGrp|AxisConvGrp|AutoAxis", "Bool", "Auto Axis Conversion", true, kH | kNS, {}},
        {"Import|AdvOptGrp|UI", "String", "UI", Unset{}, kG, {}},
        {"Import|AdvOptGrp|UI|ShowWarningsManager", "Bool", "Show Warning Manager", true, 0, {}},
        {"Import|AdvOptGrp|UI|GenerateLogData", "Bool", "Generate Log Data", true, 0, {}},
        {"Import|AdvOptGrp|UI|PluginVersionsURL", "String", "Plugin Versions URL", Unset{}, kH, {}},
        {"Import|AdvOptGrp|UI|ShowUIMode", "Bool", "Show UI", true, kH | kNS, {}},
        {"Import|AdvOptGrp|Cache", "String", "Cache", Unset{}, kG | kH | kNS, {}},
        {"Import|AdvOptGrp|Cache|CacheSize", "Integer", "Cache size", 8, kH | kNS, {}},
        {"Import|AdvOptGrp|FileFormat", "String", "File Format", Unset{}, kG | kH | kNS, {}},
        {"Import|ZELExtentionsSDK", "String", "ZEL Extensions SDK", Unset{}, kG | kH, {}},
        {"Import|ZELExtentionsSDK|ZELExtentionsSDKWarning", "Warning", "ZEL Extensions SDK Warning",
         std::string(kNotice), 0, {}},
    };
    return rows;
}

const std::vector<Row>& ExportRows()
{
    // Static because the rows keep this pointer and outlive the call.
    static const char kBake[] = "Export|IncludeGrp|Animation|BakeComplexAnimation";
    static const char kReducer[] = "Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed";
    const auto at = [](const char* parent, const char* name) { return std::string(parent) + "|" + name; };
    // Long paths are put together here once. The rows point into these strings, so the vector must
    // be static, be built before the rows and not change afterwards. The rows refer to it by
    // index: 0 to 6 lie below the bake option, 7 is the key reducer itself and 8 to 13 lie below
    // it. Inserting a path in the middle shifts the indices used further down.
    static const std::vector<std::string> paths = {
        at(kBake, "BakeFrameStart"),
        at(kBake, "BakeFrameEnd"),
        at(kBake, "BakeFrameStep"),
        at(kBake, "ResampleAnimationCurves"),
        at(kBake, "BakeFrameStartNoReset"),
        at(kBake, "BakeFrameEndNoReset"),
        at(kBake, "BakeFrameStepNoReset"),
        kReducer,
        at(kReducer, "CurveFilterSamplingRate"),
        at(kReducer, "CurveFilterCstKeyRedTPrec"),
        at(kReducer, "CurveFilterCstKeyRedRPrec"),
        at(kReducer, "CurveFilterCstKeyRedSPrec"),
        at(kReducer, "CurveFilterCstKeyRedOPrec"),
        at(kReducer, "AutoTangentsOnly"),
    };
    // The same rules hold as for the import rows, with "Export" in front. The halves are not
    // mirror images: the statistics group is hidden here, and the embed media switch sits inside a
    // group of its own, so a change to one table need not apply to the other.
    static const std::vector<Row> rows = {
        {"Export", "String", "Export", Unset{}, kG | kR, {}},
        {"Export|FirstTimeRunNotice", "String", "Welcome!", Unset{}, kG | kNS | kX, {}},
        {"Export|FirstTimeRunNotice|FirstTimeRunNotice", "Warning", "FirstTimeRunNotice", std::string(kWelcome), 0, {}},
        {"Export|PlugInGrp", "String", "Plugin Information", Unset{}, kG | kH, {}},
        {"Export|PlugInGrp|PlugInUIWidth", "Integer", "Plugin UI Width", 500, kH, {}},
        {"Export|PlugInGrp|PlugInUIHeight", "Integer", "Plugin UI Height", 500, kH, {}},
        {"Export|PlugInGrp|PlugInUIXpos", "Integer", "Plugin UI X Position", 100, kH, {}},
        {"Export|PlugInGrp|PlugInUIYpos", "Integer", "Plugin UI Y Position", 100, kH, {}},
        {"Export|PlugInGrp|UILIndex", "Enum", "UI language", 0, kH, kLanguages},
        {"Export|PlugInGrp|PluginProductFamily", "String", "Plugin product family", std::string(), 0, {}},
        {"Export|PlugInGrp|PresetSelected", "String", "Preset Selected", std::string(), kH, {}},
        {"Export|PlugInGrp|UseTmpFilePeripheral", "Bool", "Use Offload Peripheral", false, kH | kNS, {}},
        {"Export|PresetsGrp", "String", "Presets", Unset{}, kG | kP, {}},
        {"Export|PresetsGrp|Presets", "Presets", "Current Preset", Unset{}, 0, {}},
        {"Export|StatisticsGrp", "String", "Statistics", Unset{}, kG | kX | kH, {}},
        {"Export|StatisticsGrp|Statistics", "Statistics", "Statistics", Unset{}, 0, {}},
        {"Export|IncludeGrp", "String", "Include", Unset{}, kG | kX, {}},
        {"Export|IncludeGrp|Geometry", "String", "Geometry", Unset{}, kG, {}},
        {"Export|IncludeGrp|Animation", "Bool", "Animation", true, kBG, {}},
        {"Export|IncludeGrp|Animation|ExtraGrp", "String", "Extra Options", Unset{}, kG, {}},
        {"Export|IncludeGrp|Animation|ExtraGrp|UseSceneName", "Bool", "Use scene name", false, 0, {}},
        {"Export|IncludeGrp|Animation|ExtraGrp|RemoveSingleKey", "Bool", "Remove single key", false, 0, {}},
        {kBake, "Bool", "Bake Animation", false, kBG, {}},
        {paths[0].c_str(), "Integer", "Start", 1, 0, {}},
        {paths[1].c_str(), "Integer", "End", 200, 0, {}},
        {paths[2].c_str(), "Integer", "Step", 1, 0, {}},
        {paths[3].c_str(), "Bool", "Resample All", false, 0, {}},
        {paths[4].c_str(), "Bool", "Bake Frame Start No Reset", false, kH | kNS, {}},
        {paths[5].c_str(), "Bool", "Bake Frame End No Reset", false, kH | kNS, {}},
        {paths[6].c_str(), "Bool", "Bake Frame Step No Reset", false, kH | kNS, {}},
        {"Export|IncludeGrp|Animation|Deformation", "Bool", "Deformations", true, kBG, {}},
        {"Export|IncludeGrp|Animation|Deformation|Skins", "Bool", "Skins", true, 0, {}},
        {"Export|IncludeGrp|Animation|CurveFilter", "Bool", "Curve Filters", false, kBG, {}},
        {paths[7].c_str(), "Bool", "Constant Key Reducer", false, kBG, {}},
        {paths[8].c_str(), "Double", "Resampling Rate (fps)", 30.0, kH | kNS, {}},
        {paths[9].c_str(), "Double", "Translation Precision", 0.00009, 0, {}},
        {paths[10].c_str(), "Double", "Rotation Precision", 0.009, 0, {}},
        {paths[11].c_str(), "Double", "Scaling Precision", 0.004, 0, {}},
        {paths[12].c_str(), "Double", "Other Precision", 0.009, 0, {}},
        {paths[13].c_str(), "Bool", "Auto tangents only", true, 0, {}},
        {"Export|IncludeGrp|CameraGrp", "String", "Cameras", Unset{}, kG, {}},
        {"Export|IncludeGrp|CameraGrp|Camera", "Bool", "Cameras", true, 0, {}},
        {"Export|IncludeGrp|LightGrp", "String", "Lights", Unset{}, kG, {}},
        {"Export|IncludeGrp|LightGrp|Light", "Bool", "Lights", true, 0, {}},
        {"Export|IncludeGrp|EmbedTextureGrp", "String", "Embed Media", Unset{}, kG, {}},
        {"Export|IncludeGrp|EmbedTextureGrp|EmbedTexture", "Bool", "Embed Media", false, 0, {}},
        {"Export|IncludeGrp|BindPose", "Bool", "Bind Pose", true, kH, {}},
        {"Export|IncludeGrp|PivotToNulls", "Bool", "Pivot To Null", false, kH, {}},
        {"Export|AdvOptGrp", "String", "Advanced Options", Unset{}, kG, {}},
        {"Export|AdvOptGrp|UnitsGrp", "String", "Units", Unset{}, kG, {}},
        {"Export|AdvOptGrp|UnitsGrp|TotalUnitsScale", "TextLine", "Total Units Scale", Unset{}, 0, {}},
        {"Export|AdvOptGrp|UnitsGrp|DynamicScaleConversion", "Bool", "Automatic", true, kS, {}},
        {"Export|AdvOptGrp|UnitsGrp|UnitsSelector", "Enum", "Scene units converted to", 0, kD, {}},
        {"Export|AdvOptGrp|UnitsGrp|UnitsScale", "Double", "Unit Scale Factor", 1.0, kH | kNS, {}},
        {"Export|AdvOptGrp|UnitsGrp|MasterScale", "Double", "Additional Scale Factor", 1.0, kH | kNS, {}},
        {"Export|AdvOptGrp|AxisConvGrp", "String", "Axis Conversion", Unset{}, kG, {}},
        {"Export|AdvOptGrp|UI", "String", "UI", Unset{}, kG, {}},
        {"Export|AdvOptGrp|UI|ShowWarningsManager", "Bool", "Show Warning Manager", true, 0, {}},
        {"Export|AdvOptGrp|UI|GenerateLogData", "Bool", "Generate Log Data", true, 0, {}},
        {"Export|AdvOptGrp|UI|PluginVersionsURL", "String", "Plugin Versions URL", Unset{}, kH, {}},
        {"Export|AdvOptGrp|UI|ShowUIMode", "Bool", "Show UI", true, kH | kNS, {}},
        {"Export|AdvOptGrp|Cache", "String", "Cache", Unset{}, kG | kH | kNS, {}},
        {"Export|AdvOptGrp|Cache|CacheSize", "Integer", "Cache size", 8, kH | kNS, {}},
        {"Export|AdvOptGrp|FileFormat", "String", "File Format", Unset{}, kG | kH | kNS, {}},
        {"Export|ZELExtentionsSDK", "String", "ZEL Extensions SDK", Unset{}, kG | kH, {}},
        {"Export|ZELExtentionsSDK|ZELExtentionsSDKWarning", "Warning", "ZEL Extensions SDK Warning",
         std::string(kNotice), 0, {}},
    };
    return rows;
}

// Gathers a node's display flags into one word by asking for them bit by bit. A hidden node that
// is not saved gives 0x4000 | 0x20 = 0x4020, which a row writes as kH | kNS.
uint32_t DisplayFlags(const KZelProperty& node)
{
    uint32_t word = 0;
    // kH is the highest flag, so the loop must include it. Bits below it that are not in the mask,
    // such as 0x40, are skipped without asking the node.
    for (uint32_t bit = 1; bit <= kH; bit <<= 1) {
        if ((kDisplayFlags & bit) && node.GetFlag(static_cast<ZelPropertyFlags::eZelPropertyFlags>(bit)))
            word |= bit;
    }
    return word;
}

} // namespace

/// The common options alone: the built-in formats add their groups beside them.
class CommonOptionsTest : public IOSettingsTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(IOSettingsTest::SetUp());
        // The settings made by the base fixture are destroyed before mSettings is pointed at the
        // replacement, so the inherited member and the helpers that use it keep working on one
        // live object.
        mSettings->Destroy();
        // The class has to be registered before Create is called below, and its id is stored in
        // the class itself. Each test registers it anew with its own manager.
        CommonSettings::ClassId = mManager->Internal_RegisterZelClass(
            "CommonSettings", KZelIOSettings::ClassId, &CommonSettings::SdkManagerCreate, nullptr, nullptr);
        ASSERT_TRUE(CommonSettings::ClassId.IsValid());
        mSettings = CommonSettings::Create(mManager, "Settings");
        ASSERT_NE(mSettings, nullptr);
    }

    // Turns a row's type name into a data type. Six names map straight to the SDK's global types;
    // others, such as "Warning", "Presets" and "Statistics", are looked up in the manager. An
    // unknown name is caught by the validity check in ExpectRow.
    KZelDataType TypeNamed(const std::string& name) const
    {
        // Holds pointers, so the map can be kept between tests while the types are read at the
        // time of each lookup.
        static const std::map<std::string, const KZelDataType*> builtIn = {
            {"String", &DTString}, {"Bool", &DTBool},   {"Integer", &DTInteger},
            {"Double", &DTDouble}, {"Enum", &DTEnum},   {"TextLine", &DTTextLine},
        };
        const auto found = builtIn.find(name);
        return found != builtIn.end() ? *found->second : mManager->GetZelDataTypeFromName(name.c_str());
    }

    // Checks one row against the live tree. The getters are called with a fallback that differs
    // from the expected value, so an option that cannot be read fails instead of passing by luck.
    void ExpectRow(const Row& row) const
    {
        // Adds the path to any failure below, as the same lines run for each row of both tables.
        SCOPED_TRACE(row.mPath);
        const KZelProperty node = mSettings->GetProperty(row.mPath);
        // A failed assertion ends the check of this row alone; the caller's loop goes on to the
        // next one.
        ASSERT_TRUE(node.IsValid());
        const KZelDataType type = TypeNamed(row.mType);
        ASSERT_TRUE(type.Valid());
        EXPECT_EQ(node.GetPropertyDataType(), type);
        EXPECT_STREQ(node.GetLabel(false), row.mLabel);
        // The flags are printed in hexadecimal on failure, so they can be matched with the
        // constants at the top.
        EXPECT_EQ(DisplayFlags(node), row.mFlags) << std::hex << DisplayFlags(node) << " " << row.mFlags;
        EXPECT_EQ(EnumItems(node), row.mItems);
        // The label is checked a second time, in the property's own info, where it must be stored
        // under the English language index.
        const PropInfo* info = mSettings->GetPropInfo(node);
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->mLabels.GetStringAt(eLanguageENU), row.mLabel);

        const std::string path = row.mPath;
        // Groups are skipped, because they hold no value worth checking, and so is the version
        // address, which has a test of its own. What remains here are options such as the total
        // units scale, which must read as an empty string.
        if (std::holds_alternative<Unset>(row.mValue)) {
            // The initial value of the option's type.
            if ((row.mFlags & kG) == 0 && path.find("PluginVersionsURL") == std::string::npos) {
                if (type.GetType() == eZelTypeEnum)
                    EXPECT_EQ(mSettings->GetEnumProp(row.mPath, -9), 0);
                else
                    EXPECT_STREQ(mSettings->GetStringProp(row.mPath, "(none)"), "");
            }
        } else if (const bool* flag = std::get_if<bool>(&row.mValue)) {
            // The fallback is the opposite of the expected value: if true is expected, an
            // unreadable option gives false and fails.
            EXPECT_EQ(mSettings->GetBoolProp(row.mPath, !*flag), *flag);
        } else if (const int* number = std::get_if<int>(&row.mValue)) {
            // Enum rows store their expected index as an int too, so the type decides which getter
            // is used. The index may be negative: the animation take starts at -1.
            const bool isEnum = type == DTEnum;
            EXPECT_EQ(isEnum ? mSettings->GetEnumProp(row.mPath, 12345) : mSettings->GetIntProp(row.mPath, 12345),
                      *number);
        } else if (const double* real = std::get_if<double>(&row.mValue)) {
            // An exact comparison is meant here: the value is expected to be stored as written,
            // not computed.
            EXPECT_EQ(mSettings->GetDoubleProp(row.mPath, -1.0), *real);
        } else {
            // An expected empty text is told apart from a missing option by the "(none)" fallback.
            EXPECT_EQ(mSettings->GetStringProp(row.mPath, "(none)").Buffer(), std::get<std::string>(row.mValue));
        }
        // True for the four precision options of the key reducer. Both words are needed: the
        // reducer's own name contains "CstKeyRed", so each path below it does too, including the
        // sampling rate and the tangent switch, which have no limits.
        const bool limited = path.find("CstKeyRed") != std::string::npos && path.find("Prec") != std::string::npos;
        // Checked for each row, so a limit on an option that should have none also fails.
        EXPECT_EQ(node.HasMinLimit(), limited);
        EXPECT_EQ(node.HasMaxLimit(), limited);
        if (limited) {
            EXPECT_EQ(node.GetMinLimit(), 0.0);
            EXPECT_EQ(node.GetMaxLimit(), 1.0);
        }
    }
};

TEST_F(CommonOptionsTest, EveryImportAndExportEntry)
{
    const KZelProperty root = mSettings->GetRootProperty();
    // The invisible root above both halves is itself a hidden group and has no row in the tables.
    EXPECT_EQ(DisplayFlags(root), kG | kH);
    EXPECT_EQ(ChildNames(*mSettings, "IOSRoot"), (std::vector<std::string>{"Import", "Export"}));

    // Both halves go through the same steps. Addresses are used because an initializer list cannot
    // hold references.
    for (const std::vector<Row>* rows : {&ImportRows(), &ExportRows()}) {
        std::vector<std::string> listed;
        for (const Row& row : *rows) {
            ExpectRow(row);
            listed.push_back(row.mPath);
        }
        // Nothing beyond the listed entries.
        std::vector<std::string> made = PathsBelow(*mSettings, rows->front().mPath);
        // The walk returns what lies below the given path, without that node itself, while the
        // table lists it as its first row.
        made.insert(made.begin(), rows->front().mPath);
        // Both lists are sorted, so this compares which entries exist and how often, not their
        // order. An unlisted option in the tree fails here, even though no row asked for it.
        std::sort(listed.begin(), listed.end());
        std::sort(made.begin(), made.end());
        EXPECT_EQ(made, listed);
    }
}

// Covers the order that the previous test sorts away, for the larger groups of both halves.
TEST_F(CommonOptionsTest, ChildrenInTheirOrder)
{
    struct Case
    {
        const char* mPath;
        std::vector<std::string> mChildren;
    };
    // The halves differ in places where one might expect them to agree. In the units group, import
    // has the master scale before the units scale and export has them the other way round; the
    // selected preset also sits at different positions in the plugin group.
    const Case cases[] = {
        {"Import",
         {"FirstTimeRunNotice", "PlugInGrp", "PresetsGrp", "StatisticsGrp", "IncludeGrp", "AdvOptGrp",
          "ZELExtentionsSDK"}},
        {"Import|IncludeGrp",
         {"MergeMode", "MergeModeDescription", "OneClickMerge", "OneClickMergeTexture", "Geometry", "Animation",
          "CameraGrp", "LightGrp", "EmbedTexture"}},
        {"Import|IncludeGrp|Animation", {"ExtraGrp", "Deformation", "CurveFilter", "SamplingPanel", "KeepFrameRate"}},
        {"Import|AdvOptGrp", {"ExtractFolder", "UnitsGrp", "AxisConvGrp", "UI", "Cache", "FileFormat"}},
        {"Import|AdvOptGrp|UnitsGrp",
         {"ScaleConversion", "TotalUnitsScale", "DynamicScaleConversion", "UnitsSelector", "MasterScale",
          "UnitsScale"}},
        {"Import|PlugInGrp",
         {"PlugInUIWidth", "PlugInUIHeight", "PlugInUIXpos", "PlugInUIYpos", "PresetSelected", "UILIndex",
          "PluginProductFamily"}},
        {"Export",
         {"FirstTimeRunNotice", "PlugInGrp", "PresetsGrp", "StatisticsGrp", "IncludeGrp", "AdvOptGrp",
          "ZELExtentionsSDK"}},
        {"Export|IncludeGrp",
         {"Geometry", "Animation", "CameraGrp", "LightGrp", "EmbedTextureGrp", "BindPose", "PivotToNulls"}},
        {"Export|IncludeGrp|Animation", {"ExtraGrp", "BakeComplexAnimation", "Deformation", "CurveFilter"}},
        {"Export|AdvOptGrp", {"UnitsGrp", "AxisConvGrp", "UI", "Cache", "FileFormat"}},
        {"Export|AdvOptGrp|UnitsGrp",
         {"TotalUnitsScale", "DynamicScaleConversion", "UnitsSelector", "UnitsScale", "MasterScale"}},
        {"Export|PlugInGrp",
         {"PlugInUIWidth", "PlugInUIHeight", "PlugInUIXpos", "PlugInUIYpos", "UILIndex", "PluginProductFamily",
          "PresetSelected", "UseTmpFilePeripheral"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChildNames(*mSettings, c.mPath), c.mChildren) << c.mPath;
}

TEST_F(CommonOptionsTest, VersionAddressIsReservedAndShared)
{
    const std::string address = mSettings->GetStringProp("Import|AdvOptGrp|UI|PluginVersionsURL", "").Buffer();
    // Both halves must hold the same address, so the checks below need to look at just one of
    // them.
    EXPECT_EQ(address, mSettings->GetStringProp("Export|AdvOptGrp|UI|PluginVersionsURL", "").Buffer());
    // Must stop the test on failure: with a shorter address the subtraction below would wrap
    // around and substr would throw.
    ASSERT_GT(address.size(), kVersionsPath.size());
    EXPECT_EQ(address.substr(address.size() - kVersionsPath.size()), kVersionsPath);
    // The host lies under the top-level domain reserved never to resolve.
    const std::string host = address.substr(0, address.size() - kVersionsPath.size());
    // Searching backwards from position 0 can match at the very start alone, so this is a "starts
    // with" test.
    EXPECT_EQ(host.rfind("https://", 0), 0u) << host;
    // ".invalid" has 8 characters. A host of that length or less would leave no name in front of
    // the ending, or break the subtraction that follows.
    ASSERT_GT(host.size(), 8u);
    EXPECT_EQ(host.substr(host.size() - 8), ".invalid") << host;
}

// Builds the import half step by step on an empty settings object, takes one group out in between,
// and expects the adding functions to pass over the options of that group while still adding the
// rest.
TEST_F(CommonOptionsTest, MissingUnitsGroupKeepsOnlyItsOwnOptionsOut)
{
    BareSettings::ClassId = mManager->Internal_RegisterZelClass("BareSettings", KZelIOSettings::ClassId,
                                                                &BareSettings::SdkManagerCreate, nullptr, nullptr);
    ASSERT_TRUE(BareSettings::ClassId.IsValid());
    BareSettings* bare = BareSettings::Create(mManager, "Bare");
    ASSERT_NE(bare, nullptr);
    // Proves that the bare object starts empty, so what is found later comes from the calls below.
    EXPECT_TRUE(PathsBelow(*bare, "IOSRoot").empty());

    mManager->Create_Common_Import_IOSettings_Groups(*bare);
    // The group must go after the groups are created and before the options are added; otherwise
    // it would either come back or take finished options with it.
    bare->Remove("Import|AdvOptGrp|UnitsGrp");
    ASSERT_FALSE(bare->GetProperty("Import|AdvOptGrp|UnitsGrp").IsValid());
    mManager->Add_Common_Import_IOSettings(*bare);
    mManager->Add_Common_RW_Import_IOSettings(*bare);

    // The expectation is derived from the complete tree in mSettings rather than from the table,
    // so it follows later changes to the options without an edit here.
    std::vector<std::string> expected;
    for (const std::string& path : PathsBelow(*mSettings, "Import")) {
        // Keeps the paths that do not start with the removed group, which drops the group node as
        // well as its options.
        if (path.rfind("Import|AdvOptGrp|UnitsGrp", 0) != 0)
            expected.push_back(path);
    }
    // Nothing is sorted here, so the remaining options must also come in the same order as in the
    // complete tree.
    EXPECT_EQ(PathsBelow(*bare, "Import"), expected);
    // The 7 are the units group itself and its six options. The check also shows that the filter
    // above really removed something; adding an option to that group means raising this number.
    EXPECT_EQ(expected.size() + 7, PathsBelow(*mSettings, "Import").size());
    bare->Destroy();
}

} // namespace zeltest
