// The common, format-independent options of every settings tree: the "Import" and "Export"
// halves that the manager fills before the readers and writers add their own.

#include "io/kzeliosettings.h"
#include "io/kzeliosettingsentries.h"
#include "manager/kzelsdkmanager.h"

#include <cstdint>

namespace zelsdk_2012_0 {

namespace {

using namespace ioentry;

// Marks of the common options beyond the display flags.
const uint32_t kRootMark = 0x800; // the two root groups; nothing reads it
// The bit reaches the node through the mFlags of the two entries, which AddEntry applies together
// with the other flags of the entry. It has to stay distinct from the display flags 0x4000, 0x20
// and 0x80, or setting it would also hide, disable or unsave the option.
const uint32_t kScaleMark = 0x2000; // the two "DynamicScaleConversion" options; nothing reads it

// The version document's address; its host name is reserved and never resolves, and nothing
// in the library fetches it.
const char kPluginVersionsUrl[] = "https://versions.zel.invalid/us/zel/versions/zelversion.xml";

// The items follow the order of ZELUILANGUAGE, so an index of "UILIndex" and a value of that
// enumeration agree: item 3 is "JPN" and eLanguageJPN is 3. A language added to one has to be
// added at the same position in the other. Both halves of the tree use this list.
const char* const kLanguageItems[] = {"ENU", "DEU", "FRA", "JPN", "KOR", "CHS"};
// GetFileMergeDescription takes the same indexes, 0 to 2, and answers "" for others, so an item
// added here would have no description until that method knows it. "MergeMode" starts at index 1,
// "Add and update animation".
const char* const kMergeItems[] = {"Add", "Add and update animation", "Update animation"};
// An enumeration holds the index and not the text, so inserting or reordering items changes what a
// stored index selects. "SamplingRateSelector" starts at index 0, "Scene".
const char* const kSamplingItems[] = {"Scene", "File", "Custom"};

// The plural names of KZelSystemUnit::sPredefinedUnits, in its order: an item's index is the
// unit's position in that table.
constexpr Items kUnitItems = {nullptr, 9};

// The null parent is what makes this a root group: AddEntry then calls the AddPropertyGroup
// overload without a parent, which places the node directly under the root and takes no visible,
// savable or enabled value. Display flags can't be passed along that way.
constexpr Entry RootGroup(const char* name)
{
    // The type is given directly and the type name is null, so AddEntry needs no manager to create
    // this node. The name serves as the label too.
    return Entry{nullptr, name, true, &DTString, nullptr, name, NoValue(), kRootMark, Items{}, false};
}

/// A constant-key reducer precision, between 0 and 1.
constexpr Entry Precision(const char* parent, const char* name, const char* label, double value)
{
    // The last field is the unit-range mark, for which AddEntry passes 0.0 and 1.0 as the limits
    // of the option. A default has to lie in that range, as 0.00009 and 0.009 do.
    return Entry{parent, name, false, &DTDouble, nullptr, label, Double(value), 0, Items{}, true};
}

// These paths name the parents in the import tables. Each has to spell, in the same case, the
// names that the tables create, because path parts are compared case-sensitively. With a misspelt
// path AddEntry finds no parent and adds nothing, without reporting an error. The entries hold
// pointers into these arrays, which works because the arrays last as long as the program.
const char kImportPlugIn[] = "Import|PlugInGrp";
const char kImportInclude[] = "Import|IncludeGrp";
// The node at this path is a boolean option and not a plain group: "Animation" holds its own true
// or false and has further options below it. The same goes for "Deformation".
const char kImportAnimation[] = "Import|IncludeGrp|Animation";
const char kImportExtra[] = "Import|IncludeGrp|Animation|ExtraGrp";
const char kImportDeformation[] = "Import|IncludeGrp|Animation|Deformation";
const char kImportAdvanced[] = "Import|AdvOptGrp";
const char kImportUnits[] = "Import|AdvOptGrp|UnitsGrp";
const char kImportUI[] = "Import|AdvOptGrp|UI";

// The export parents resemble the import ones, but the halves are no mirror images. Replacing
// "Import" by "Export" in a path can miss: the import group "EmbedTexture" corresponds to
// "EmbedTextureGrp" here, and "EmbedTexture" is a boolean option below it.
const char kExportPlugIn[] = "Export|PlugInGrp";
const char kExportInclude[] = "Export|IncludeGrp";
const char kExportAnimation[] = "Export|IncludeGrp|Animation";
// This boolean option is created by the group table, so it is there before the option table puts
// the frame range and the resampling options below it.
const char kExportBake[] = "Export|IncludeGrp|Animation|BakeComplexAnimation";
// Both last parts of this path, "CurveFilter" and "CurveFilterApplyCstKeyRed", are boolean options
// that kExportOptions itself creates. Entries that use the path therefore have to stand after
// those two in that table.
const char kExportKeyReducer[] = "Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed";
const char kExportAdvanced[] = "Export|AdvOptGrp";
const char kExportUnits[] = "Export|AdvOptGrp|UnitsGrp";
const char kExportUI[] = "Export|AdvOptGrp|UI";

const char kWelcome[] = "*** Welcome! ***";
const char kExtensionsNotice[] = "Add your custom properties here.";

// Every parent stands before its children, because AddEntry looks the parent up when it adds a
// node and drops the entry when there is none. A not-saved group also keeps its whole subtree out
// of presets: "EmbededMediaFolder" has no such flag, yet isn't written because "EmbedTexture" has
// it. The notice group and the option in it share one name, so the option's path is
// "Import|FirstTimeRunNotice|FirstTimeRunNotice".
constexpr Entry kImportGroups[] = {
    RootGroup("Import"),
    Group("Import", "FirstTimeRunNotice", "Welcome!", kNotSaved | kExpanded),
    Named("Import|FirstTimeRunNotice", "FirstTimeRunNotice", "Warning", "FirstTimeRunNotice", Text(kWelcome)),
    Group("Import", "PlugInGrp", "Plugin Information", kHidden),
    Group("Import", "PresetsGrp", "Presets", kPanel),
    Named("Import|PresetsGrp", "Presets", "Presets", "Current Preset", NoValue()),
    Group("Import", "StatisticsGrp", "Statistics", kExpanded),
    Named("Import|StatisticsGrp", "Statistics", "Statistics", "Statistics", NoValue()),
    Group("Import", "IncludeGrp", "Include", kExpanded),
    Option(kImportInclude, "MergeMode", DTEnum, "File content", Index(1), 0, ItemsOf(kMergeItems)),
    Option(kImportInclude, "MergeModeDescription", DTTextLine, "MergeModeDescription", Text("---"), kNotSaved),
    Option(kImportInclude, "OneClickMerge", DTBool, "One Click Merge", Bool(false), kHidden | kNotSaved),
    Option(kImportInclude, "OneClickMergeTexture", DTBool, "One Click Merge for Texture only", Bool(false),
           kHidden | kNotSaved),
    Group(kImportInclude, "Geometry", "Geometry"),
    Option(kImportInclude, "Animation", DTBool, "Animation", Bool(true), kBoolGroup),
    Group(kImportAnimation, "ExtraGrp", "Extra Options"),
    Group(kImportInclude, "CameraGrp", "Cameras"),
    Group(kImportInclude, "LightGrp", "Lights"),
    Group(kImportInclude, "EmbedTexture", "Embed Media", kHidden | kNotSaved),
    Option("Import|IncludeGrp|EmbedTexture", "EmbededMediaFolder", DTString, "Embedded Media Folder", Text("")),
    Option(kImportAnimation, "Deformation", DTBool, "Deformations", Bool(true), kBoolGroup),
    Group("Import", "AdvOptGrp", "Advanced Options"),
    Option(kImportAdvanced, "ExtractFolder", DTString, "Extract Folder", Text(""), kHidden | kNotSaved),
    Group("Import", "ZELExtentionsSDK", "ZEL Extensions SDK", kHidden),
    Named("Import|ZELExtentionsSDK", "ZELExtentionsSDKWarning", "Warning", "ZEL Extensions SDK Warning",
          Text(kExtensionsNotice)),
    Group(kImportAdvanced, "UnitsGrp", "Units"),
    Group(kImportAdvanced, "AxisConvGrp", "Axis Conversion", kHidden | kNotSaved),
    Group(kImportAdvanced, "UI", "UI"),
    Group(kImportAdvanced, "Cache", "Cache", kHidden | kNotSaved),
};

// The parents come from kImportGroups, except "SamplingPanel", which this table creates just
// before its two options. "Take" starts at -1, no selection, so reading its text gives the
// caller's default. The import "UnitsSelector" takes its nine items from the table of predefined
// units, since kUnitItems has no texts. "AxisConversion", like the options of "SamplingPanel",
// stays out of presets through the not-saved flag of its parent.
constexpr Entry kImportOptions[] = {
    Option(kImportPlugIn, "PlugInUIWidth", DTInteger, "Plugin UI Width", Int(500), kHidden),
    Option(kImportPlugIn, "PlugInUIHeight", DTInteger, "Plugin UI Height", Int(500), kHidden),
    Option(kImportPlugIn, "PlugInUIXpos", DTInteger, "Plugin UI X Position", Int(100), kHidden),
    Option(kImportPlugIn, "PlugInUIYpos", DTInteger, "Plugin UI Y Position", Int(100), kHidden),
    Option(kImportPlugIn, "PresetSelected", DTString, "Preset Selected", Text(""), kHidden),
    Option(kImportPlugIn, "UILIndex", DTEnum, "UI language", Index(0), kHidden, ItemsOf(kLanguageItems)),
    Option(kImportPlugIn, "PluginProductFamily", DTString, "Plugin product family", Text("")),
    Option(kImportUnits, "ScaleConversion", DTBool, "Use Scale Conversion", Bool(true), kHidden | kNotSaved),
    Option(kImportUnits, "TotalUnitsScale", DTTextLine, "Total Units Scale", NoValue()),
    Option(kImportUnits, "DynamicScaleConversion", DTBool, "Automatic", Bool(true), kScaleMark),
    Option(kImportUnits, "UnitsSelector", DTEnum, "File units converted to", Index(0), kDisabled,
           kUnitItems),
    Option(kImportUnits, "MasterScale", DTDouble, "Additional Scale Factor", Double(1.0), kHidden | kNotSaved),
    Option(kImportUnits, "UnitsScale", DTDouble, "Units Conversion Factor", Double(1.0), kHidden | kNotSaved),
    Option(kImportAnimation, "CurveFilter", DTBool, "Curve Filters", Bool(false), kHidden | kBoolGroup),
    Group(kImportAnimation, "SamplingPanel", "Resampling Frame Rate", kHidden | kNotSaved | kPanel),
    Option("Import|IncludeGrp|Animation|SamplingPanel", "SamplingRateSelector", DTEnum, "Use frame rate from",
           Index(0), 0, ItemsOf(kSamplingItems)),
    Option("Import|IncludeGrp|Animation|SamplingPanel", "CurveFilterSamplingRate", DTDouble,
           "Convert Animation Curves At: (fps)", Double(30.0)),
    Option(kImportAnimation, "KeepFrameRate", DTBool, "Keep Frame Rate", Bool(false), kHidden | kNotSaved),
    Option(kImportExtra, "Take", DTEnum, "Animation Take", Index(-1)),
    Option(kImportExtra, "TimeLine", DTBool, "Fill Timeline", Bool(false)),
    Option(kImportExtra, "TimeLineSpan", DTBool, "Fill Timeline Span", Bool(false), kHidden | kNotSaved),
    Option(kImportExtra, "BakeAnimationLayers", DTBool, "Bake Animation Layers", Bool(true)),
    Option(kImportExtra, "Markers", DTBool, "Optical Markers", Bool(false)),
    Option("Import|IncludeGrp|CameraGrp", "Camera", DTBool, "Cameras", Bool(true)),
    Option("Import|IncludeGrp|LightGrp", "Light", DTBool, "Lights", Bool(true)),
    Option(kImportUI, "ShowWarningsManager", DTBool, "Show Warning Manager", Bool(true)),
    Option(kImportUI, "GenerateLogData", DTBool, "Generate Log Data", Bool(true)),
    Option(kImportUI, "PluginVersionsURL", DTString, "Plugin Versions URL", Text(kPluginVersionsUrl), kHidden),
    Option(kImportUI, "ShowUIMode", DTBool, "Show UI", Bool(true), kHidden | kNotSaved),
    Option(kImportDeformation, "Skins", DTBool, "Skins", Bool(true)),
    Option(kImportDeformation, "UseMatrixFromPose", DTBool, "Use Matrix From Pose", Bool(false), kHidden | kNotSaved),
    Option("Import|AdvOptGrp|AxisConvGrp", "AxisConversion", DTBool, "Axis Conversion", Bool(true)),
    Option("Import|AdvOptGrp|AxisConvGrp", "AutoAxis", DTBool, "Auto Axis Conversion", Bool(true),
           kHidden | kNotSaved),
    Option("Import|AdvOptGrp|Cache", "CacheSize", DTInteger, "Cache size", Int(8), kHidden | kNotSaved),
};

// "FileFormat" is the parent below which the motion records look for "Motion_Base" and its frame
// rate. Because the group is not saved, presets leave out everything that is added below it,
// whatever flags those options have themselves.
constexpr Entry kImportFileFormat[] = {
    Group(kImportAdvanced, "FileFormat", "File Format", kHidden | kNotSaved),
};

// Parents again stand before their children. Some flags differ from the import half:
// "StatisticsGrp" is hidden here, while "AxisConvGrp" is visible and saved, so options placed in
// it can reach presets, which those of the import group can't.
constexpr Entry kExportGroups[] = {
    RootGroup("Export"),
    Group("Export", "FirstTimeRunNotice", "Welcome!", kNotSaved | kExpanded),
    Named("Export|FirstTimeRunNotice", "FirstTimeRunNotice", "Warning", "FirstTimeRunNotice", Text(kWelcome)),
    Group("Export", "PlugInGrp", "Plugin Information", kHidden),
    Group("Export", "PresetsGrp", "Presets", kPanel),
    Named("Export|PresetsGrp", "Presets", "Presets", "Current Preset", NoValue()),
    Group("Export", "StatisticsGrp", "Statistics", kExpanded | kHidden),
    Named("Export|StatisticsGrp", "Statistics", "Statistics", "Statistics", NoValue()),
    Group("Export", "IncludeGrp", "Include", kExpanded),
    Group(kExportInclude, "Geometry", "Geometry"),
    Option(kExportInclude, "Animation", DTBool, "Animation", Bool(true), kBoolGroup),
    Group(kExportAnimation, "ExtraGrp", "Extra Options"),
    Group(kExportInclude, "CameraGrp", "Cameras"),
    Group(kExportInclude, "LightGrp", "Lights"),
    Group(kExportInclude, "EmbedTextureGrp", "Embed Media"),
    Option(kExportAnimation, "BakeComplexAnimation", DTBool, "Bake Animation", Bool(false), kBoolGroup),
    Group("Export", "AdvOptGrp", "Advanced Options"),
    Group("Export", "ZELExtentionsSDK", "ZEL Extensions SDK", kHidden),
    Named("Export|ZELExtentionsSDK", "ZELExtentionsSDKWarning", "Warning", "ZEL Extensions SDK Warning",
          Text(kExtensionsNotice)),
    Group(kExportAdvanced, "UnitsGrp", "Units"),
    Group(kExportAdvanced, "AxisConvGrp", "Axis Conversion"),
    Group(kExportAdvanced, "UI", "UI"),
    Option(kExportAnimation, "Deformation", DTBool, "Deformations", Bool(true), kBoolGroup),
    Group(kExportAdvanced, "Cache", "Cache", kHidden | kNotSaved),
};

// The order matters along the curve filter: "CurveFilter" comes first, then
// "CurveFilterApplyCstKeyRed" below it, then the sampling rate, the precisions and
// "AutoTangentsOnly" below that. Moving a child ahead of its parent would drop it from the tree.
// "UnitsSelector" gets no items from this table, so its index 0 reads as the text "" as long as
// its list is empty.
constexpr Entry kExportOptions[] = {
    Option(kExportPlugIn, "PlugInUIWidth", DTInteger, "Plugin UI Width", Int(500), kHidden),
    Option(kExportPlugIn, "PlugInUIHeight", DTInteger, "Plugin UI Height", Int(500), kHidden),
    Option(kExportPlugIn, "PlugInUIXpos", DTInteger, "Plugin UI X Position", Int(100), kHidden),
    Option(kExportPlugIn, "PlugInUIYpos", DTInteger, "Plugin UI Y Position", Int(100), kHidden),
    Option(kExportPlugIn, "UILIndex", DTEnum, "UI language", Index(0), kHidden, ItemsOf(kLanguageItems)),
    Option(kExportPlugIn, "PluginProductFamily", DTString, "Plugin product family", Text("")),
    Option(kExportPlugIn, "PresetSelected", DTString, "Preset Selected", Text(""), kHidden),
    Option(kExportPlugIn, "UseTmpFilePeripheral", DTBool, "Use Offload Peripheral", Bool(false),
           kHidden | kNotSaved),
    Option(kExportUnits, "TotalUnitsScale", DTTextLine, "Total Units Scale", NoValue()),
    Option(kExportUnits, "DynamicScaleConversion", DTBool, "Automatic", Bool(true), kScaleMark),
    Option(kExportUnits, "UnitsSelector", DTEnum, "Scene units converted to", Index(0), kDisabled),
    Option(kExportUnits, "UnitsScale", DTDouble, "Unit Scale Factor", Double(1.0), kHidden | kNotSaved),
    Option(kExportUnits, "MasterScale", DTDouble, "Additional Scale Factor", Double(1.0), kHidden | kNotSaved),
    Option(kExportBake, "BakeFrameStart", DTInteger, "Start", Int(1)),
    Option(kExportBake, "BakeFrameEnd", DTInteger, "End", Int(200)),
    Option(kExportBake, "BakeFrameStep", DTInteger, "Step", Int(1)),
    Option(kExportBake, "ResampleAnimationCurves", DTBool, "Resample All", Bool(false)),
    Option(kExportBake, "BakeFrameStartNoReset", DTBool, "Bake Frame Start No Reset", Bool(false),
           kHidden | kNotSaved),
    Option(kExportBake, "BakeFrameEndNoReset", DTBool, "Bake Frame End No Reset", Bool(false), kHidden | kNotSaved),
    Option(kExportBake, "BakeFrameStepNoReset", DTBool, "Bake Frame Step No Reset", Bool(false),
           kHidden | kNotSaved),
    Option(kExportAnimation, "CurveFilter", DTBool, "Curve Filters", Bool(false), kBoolGroup),
    Option("Export|IncludeGrp|Animation|CurveFilter", "CurveFilterApplyCstKeyRed", DTBool, "Constant Key Reducer",
           Bool(false), kBoolGroup),
    Option(kExportKeyReducer, "CurveFilterSamplingRate", DTDouble, "Resampling Rate (fps)", Double(30.0),
           kHidden | kNotSaved),
    Precision(kExportKeyReducer, "CurveFilterCstKeyRedTPrec", "Translation Precision", 0.00009),
    Precision(kExportKeyReducer, "CurveFilterCstKeyRedRPrec", "Rotation Precision", 0.009),
    Precision(kExportKeyReducer, "CurveFilterCstKeyRedSPrec", "Scaling Precision", 0.004),
    Precision(kExportKeyReducer, "CurveFilterCstKeyRedOPrec", "Other Precision", 0.009),
    Option(kExportKeyReducer, "AutoTangentsOnly", DTBool, "Auto tangents only", Bool(true)),
    Option("Export|IncludeGrp|Animation|ExtraGrp", "UseSceneName", DTBool, "Use scene name", Bool(false)),
    Option("Export|IncludeGrp|Animation|ExtraGrp", "RemoveSingleKey", DTBool, "Remove single key", Bool(false)),
    Option(kExportInclude, "BindPose", DTBool, "Bind Pose", Bool(true), kHidden),
    Option(kExportInclude, "PivotToNulls", DTBool, "Pivot To Null", Bool(false), kHidden),
    Option("Export|IncludeGrp|EmbedTextureGrp", "EmbedTexture", DTBool, "Embed Media", Bool(false)),
    Option("Export|IncludeGrp|CameraGrp", "Camera", DTBool, "Cameras", Bool(true)),
    Option("Export|IncludeGrp|LightGrp", "Light", DTBool, "Lights", Bool(true)),
    Option("Export|IncludeGrp|Animation|Deformation", "Skins", DTBool, "Skins", Bool(true)),
    Option(kExportUI, "ShowWarningsManager", DTBool, "Show Warning Manager", Bool(true)),
    Option(kExportUI, "GenerateLogData", DTBool, "Generate Log Data", Bool(true)),
    Option(kExportUI, "PluginVersionsURL", DTString, "Plugin Versions URL", Text(kPluginVersionsUrl), kHidden),
    Option(kExportUI, "ShowUIMode", DTBool, "Show UI", Bool(true), kHidden | kNotSaved),
    Option("Export|AdvOptGrp|Cache", "CacheSize", DTInteger, "Cache size", Int(8), kHidden | kNotSaved),
};

// The export counterpart is hidden and not saved as well, so whatever is added below it stays out
// of a saved preset. Its parent "AdvOptGrp" comes from kExportGroups.
constexpr Entry kExportFileFormat[] = {
    Group(kExportAdvanced, "FileFormat", "File Format", kHidden | kNotSaved),
};

} // namespace

// One call fills one half of the tree, so a complete tree takes a call with true and one with
// false. Filling a half again creates no second nodes, but the add operations write the initial
// values once more, which discards values set in between, and give each node a fresh information
// record.
void KZelSdkManager::FillCommonIOSettings(KZelIOSettings& settings, bool import)
{
    if (import) {
        // The groups have to come first. For "Import|AdvOptGrp|UI|ShowUIMode", AddEntry looks up
        // "Import|AdvOptGrp|UI", and without that group the option would silently be missing.
        Create_Common_Import_IOSettings_Groups(settings);
        Add_Common_Import_IOSettings(settings);
        Add_Common_RW_Import_IOSettings(settings);
    } else {
        // The same order holds for exports: the bake options, for example, need
        // "BakeComplexAnimation", which the group step creates although it is an option.
        Create_Common_Export_IOSettings_Groups(settings);
        Add_Common_Export_IOSettings(settings);
        Add_Common_RW_Export_IOSettings(settings);
    }
}

// Creates the "Import" root group and the nodes that the two other import steps use as parents, so
// it has to run before them.
void KZelSdkManager::Create_Common_Import_IOSettings_Groups(KZelIOSettings& settings)
{
    // The manager is passed along because some entries may name their type instead of pointing to
    // it. AddEntry resolves such a name through the manager, and without one it would skip the
    // entry.
    AddEntries(this, settings, kImportGroups);
}

// Relies on the import groups being there. An entry whose parent is missing is left out and
// nothing is returned to tell the caller.
void KZelSdkManager::Add_Common_Import_IOSettings(KZelIOSettings& settings)
{
    AddEntries(this, settings, kImportOptions);
}

// Needs only "Import|AdvOptGrp" from the group step. It has to run before any reader adds options
// below "FileFormat", because a path with a missing parent isn't completed on the way.
void KZelSdkManager::Add_Common_RW_Import_IOSettings(KZelIOSettings& settings)
{
    AddEntries(this, settings, kImportFileFormat);
}

// Creates the "Export" root and the parents for the two other export steps. It touches nothing
// below "Import", so the two halves can be filled independently.
void KZelSdkManager::Create_Common_Export_IOSettings_Groups(KZelIOSettings& settings)
{
    AddEntries(this, settings, kExportGroups);
}

// Runs after the export groups. The parents that are missing from that table are created by
// kExportOptions itself, ahead of their children.
void KZelSdkManager::Add_Common_Export_IOSettings(KZelIOSettings& settings)
{
    AddEntries(this, settings, kExportOptions);
}

// Adds the group below which the export motion record finds its options. While an option is
// missing there, setting it has no effect and reading it gives the caller's default.
void KZelSdkManager::Add_Common_RW_Export_IOSettings(KZelIOSettings& settings)
{
    AddEntries(this, settings, kExportFileFormat);
}

} // namespace zelsdk_2012_0
