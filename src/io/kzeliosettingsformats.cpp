// The option groups of the native, Collada, 3DS, OBJ and DXF formats, which the registry's
// built-in entries add to every settings tree.

#include "io/kzelbuiltinformats.h"
#include "io/kzeliosettings.h"
#include "io/kzeliosettingsentries.h"

namespace zelsdk_2012_0 {

namespace {

using namespace ioentry;

/// Options the readers and writers keep for themselves: hidden and left out of presets.
constexpr uint32_t kInternal = kHidden | kNotSaved;

// Adds the options of each format to a settings tree from constant tables, one for each direction
// that has options. A table starts with its group, whose parent must already be in the tree, and
// the options follow under the path of that group. The native fillers stop when their group is
// there, so values set since then stay; the other tables are applied again on each call, which
// sets their entries back. The native export also fills three parallel version lists once its
// options exist. FillMemo knows a path by its address, which is why the paths are named constants.
const char kImportAdvanced[] = "Import|AdvOptGrp";
const char kExportAdvanced[] = "Export|AdvOptGrp";
const char kImportFileFormat[] = "Import|AdvOptGrp|FileFormat";
const char kExportFileFormat[] = "Export|AdvOptGrp|FileFormat";

// A group's path must equal the parent given in its Group entry, a "|" and the entry's name:
// kImportFileFormat, "|" and "Zel" give this one. If they differ, the options that follow the
// group do not find their parent. The native export group sits directly under "AdvOptGrp", not
// under "FileFormat".
const char kZelImport[] = "Import|AdvOptGrp|FileFormat|Zel";
const char kZelExport[] = "Export|AdvOptGrp|Zel";
// These three paths name options, not groups: the version enumerations, looked up again after the
// table is added so that their items can be appended.
const char kExportFileVersion[] = "Export|AdvOptGrp|Zel|ExportFileVersion";
const char kVersionLabels[] = "Export|AdvOptGrp|Zel|VersionsUIAlias";
const char kVersionDescriptions[] = "Export|AdvOptGrp|Zel|VersionsCompDescriptions";
const char kColladaExport[] = "Export|AdvOptGrp|Collada";
const char k3dsImport[] = "Import|AdvOptGrp|FileFormat|Dremor_3ds";
const char k3dsExport[] = "Export|AdvOptGrp|FileFormat|Dremor_3ds";
const char kObjImport[] = "Import|AdvOptGrp|FileFormat|Obj";
const char kObjExport[] = "Export|AdvOptGrp|FileFormat|Obj";
const char kDxfImport[] = "Import|AdvOptGrp|Dxf";
const char kDxfExport[] = "Export|AdvOptGrp|Dxf";

// The option stores an index into this list, so 0 means "Binary" and 1 means "ASCII"; a change of
// order changes what a stored index selects.
const char* const kZelTypeItems[] = {"Binary", "ASCII"};
// Stored by index as well: the initial 0 is "By layer", and 2 is "By block".
const char* const kDerivationItems[] = {"By layer", "By entity", "By block"};

// The options carry kInternal but the group carries no flags, so a preset still gets the "Zel"
// element, with none of these options inside it.
constexpr Entry kZelImportEntries[] = {
    Group(kImportFileFormat, "Zel", "Zel"),
    Option(kZelImport, "Current_Take_Name", DTString, "Current Take Name", Text(""), kInternal),
    Option(kZelImport, "Model", DTBool, "Model", Bool(true), kInternal),
    Option(kZelImport, "Texture", DTBool, "Texture", Bool(true), kInternal),
    Option(kZelImport, "Material", DTBool, "Material", Bool(true), kInternal),
    Option(kZelImport, "Link", DTBool, "Link", Bool(true), kInternal),
    Option(kZelImport, "Shape", DTBool, "Shape", Bool(true), kInternal),
    Option(kZelImport, "Gobo", DTBool, "Gobo", Bool(true), kInternal),
    Option(kZelImport, "Animation", DTBool, "Animation", Bool(true), kInternal),
    Option(kZelImport, "Character", DTBool, "Character", Bool(true), kInternal),
    Option(kZelImport, "Global_Settings", DTBool, "Global Settings", Bool(true), kInternal),
    Option(kZelImport, "Pivot", DTBool, "Pivot", Bool(true), kInternal),
    Option(kZelImport, "Merge_Layer_and_Timewarp", DTBool, "Merge Layer and Timewarp", Bool(false), kInternal),
    Option(kZelImport, "Template", DTBool, "Template", Bool(false), kInternal),
    Option(kZelImport, "Constraint", DTBool, "Constraint", Bool(true), kInternal),
    Option(kZelImport, "Password_Enable", DTBool, "Password Enable", Bool(false), kInternal),
    Option(kZelImport, "Password", DTString, "Password", Text(""), kInternal),
    Option(kZelImport, "Model_Count", DTInteger, "Model Count", Int(0), kInternal),
    Option(kZelImport, "Device_Count", DTInteger, "Device Count", Int(0), kInternal),
    Option(kZelImport, "Character_Count", DTInteger, "Character Count", Int(0), kInternal),
    Option(kZelImport, "Actor_Count", DTInteger, "Actor Count", Int(0), kInternal),
    Option(kZelImport, "Constraint_Count", DTInteger, "Constraint Count", Int(0), kInternal),
    Option(kZelImport, "Media_Count", DTInteger, "Media Count", Int(0), kInternal),
};

// The three version enumerations get their items from the native writers' lists, so that
// one index names one version in all three.
constexpr Entry kZelExportEntries[] = {
    Group(kExportAdvanced, "Zel", "ZEL File Format"),
    Option(kZelExport, "AsciiZel", DTEnum, "Type", Index(0), 0, ItemsOf(kZelTypeItems)),
    Option(kZelExport, "ExportFileVersion", DTAlias, "Version", Index(0)),
    Option(kZelExport, "VersionsUIAlias", DTEnum, "Labels", Index(0), kInternal),
    Option(kZelExport, "VersionsCompDescriptions", DTEnum, "Desc", Index(0), kInternal),
    Option(kZelExport, "Model", DTBool, "Model", Bool(true), kInternal),
    Option(kZelExport, "Texture", DTBool, "Texture", Bool(true), kInternal),
    Option(kZelExport, "Material", DTBool, "Material", Bool(true), kInternal),
    Option(kZelExport, "Shape", DTBool, "Shape", Bool(true), kInternal),
    Option(kZelExport, "Gobo", DTBool, "Gobo", Bool(true), kInternal),
    Option(kZelExport, "Animation", DTBool, "Animation", Bool(true), kInternal),
    Option(kZelExport, "Character", DTBool, "Character", Bool(true), kInternal),
    Option(kZelExport, "Global_Settings", DTBool, "Global settings", Bool(true), kInternal),
    Option(kZelExport, "Pivot", DTBool, "Pivot", Bool(true), kInternal),
    Option(kZelExport, "Template", DTBool, "Template", Bool(false), kInternal),
    Option(kZelExport, "Constraint", DTBool, "Constraint", Bool(true), kInternal),
    Option(kZelExport, "EMBEDDED", DTBool, "Embedded", Bool(false), kInternal),
    Option(kZelExport, "Password_Enable", DTBool, "Password Enable", Bool(false), kInternal),
    Option(kZelExport, "Password", DTString, "Password", Text(""), kInternal),
    Option(kZelExport, "COLLAPSE EXTERNALS", DTBool, "Collapse Externals", Bool(true), kInternal),
    Option(kZelExport, "Compress_Arrays", DTBool, "Compress Arrays", Bool(true), kInternal),
    Option(kZelExport, "Compress_Level", DTInteger, "Compress Level", Int(1), kInternal),
    Option(kZelExport, "Compress_Minsize", DTInteger, "Compress MinSize", Int(1024), kInternal),
    Option(kZelExport, "Embedded_Skipped_Properties", DTString, "Skipped Properties", Text(""), kInternal),
};

// Only the group is hidden, and it stays savable: a preset carries it and its options, with the
// hidden flag written as an attribute of the group.
constexpr Entry kColladaExportEntries[] = {
    Group(kExportAdvanced, "Collada", "Collada", kHidden),
    Option(kColladaExport, "Triangulate", DTBool, "Triangulate", Bool(true)),
    Option(kColladaExport, "SingleMatrix", DTBool, "Single Matrix", Bool(true)),
    Option(kColladaExport, "FrameRate", DTDouble, "Frame Rate", Double(30.0)),
};

// No flags are given here, so unlike the native import options these are neither hidden nor kept
// out of presets.
constexpr Entry k3dsImportEntries[] = {
    Group(kImportFileFormat, "Dremor_3ds", "Dremor"),
    Option(k3dsImport, "ReferenceNode", DTBool, "Reference node", Bool(true)),
    Option(k3dsImport, "Texture", DTBool, "Texture", Bool(true)),
    Option(k3dsImport, "Material", DTBool, "Material", Bool(true)),
    Option(k3dsImport, "Animation", DTBool, "Animation", Bool(true)),
    Option(k3dsImport, "Mesh", DTBool, "Mesh", Bool(true)),
    Option(k3dsImport, "Light", DTBool, "Light", Bool(true)),
    Option(k3dsImport, "Camera", DTBool, "Camera", Bool(true)),
    Option(k3dsImport, "AmbientLight", DTBool, "Ambien light", Bool(true)),
    Option(k3dsImport, "Rescaling", DTBool, "Rescaling light", Bool(true)),
    Option(k3dsImport, "Filter", DTBool, "Filter", Bool(true)),
    Option(k3dsImport, "Smoothgroup", DTBool, "Smoothgroup", Bool(true)),
};

// The same eleven switches as on import, plus "TexuvbyPoly". They are separate nodes under the
// export path, so a change on one side leaves the other as it is.
constexpr Entry k3dsExportEntries[] = {
    Group(kExportFileFormat, "Dremor_3ds", "Dremor"),
    Option(k3dsExport, "ReferenceNode", DTBool, "Reference node", Bool(true)),
    Option(k3dsExport, "AmbientLight", DTBool, "Ambiant light", Bool(true)),
    Option(k3dsExport, "Texture", DTBool, "Texture", Bool(true)),
    Option(k3dsExport, "Material", DTBool, "Material", Bool(true)),
    Option(k3dsExport, "Animation", DTBool, "Animation", Bool(true)),
    Option(k3dsExport, "Mesh", DTBool, "Mesh", Bool(true)),
    Option(k3dsExport, "Light", DTBool, "Light", Bool(true)),
    Option(k3dsExport, "Camera", DTBool, "Camera", Bool(true)),
    Option(k3dsExport, "Rescaling", DTBool, "Rescaling light", Bool(true)),
    Option(k3dsExport, "Filter", DTBool, "Filter", Bool(true)),
    Option(k3dsExport, "Smoothgroup", DTBool, "Smoothgroup", Bool(true)),
    Option(k3dsExport, "TexuvbyPoly", DTBool, "Texture UV by Polygon", Bool(true)),
};

constexpr Entry kObjImportEntries[] = {
    Group(kImportFileFormat, "Obj", "Obj"),
    Option(kObjImport, "ReferenceNode", DTBool, "Reference Node", Bool(true)),
};

// Options are told apart by their full path: "Triangulate" and "Deformation" also exist in the DXF
// export group, as nodes of their own.
constexpr Entry kObjExportEntries[] = {
    Group(kExportFileFormat, "Obj", "Obj"),
    Option(kObjExport, "Triangulate", DTBool, "Triangulate", Bool(true)),
    Option(kObjExport, "Deformation", DTBool, "Deformation", Bool(true)),
};

// "ObjectDerivation" is the one DXF option with items, so it is where the match mode passed by
// FillDxfImportOptions matters.
constexpr Entry kDxfImportEntries[] = {
    Group(kImportAdvanced, "Dxf", "Dxf", kHidden),
    Option(kDxfImport, "WeldVertices", DTBool, "Weld Vertices", Bool(true)),
    Option(kDxfImport, "ObjectDerivation", DTEnum, "Object Derivation", Index(0), 0, ItemsOf(kDerivationItems)),
    Option(kDxfImport, "ReferenceNode", DTBool, "Reference Node", Bool(true)),
};

// The name, not the label, forms the path: the option shown as "Deformed Models" is reached as
// "Export|AdvOptGrp|Dxf|Deformation".
constexpr Entry kDxfExportEntries[] = {
    Group(kExportAdvanced, "Dxf", "Dxf", kHidden),
    Option(kDxfExport, "Deformation", DTBool, "Deformed Models", Bool(true)),
    Option(kDxfExport, "Triangulate", DTBool, "Triangulate", Bool(true)),
};

// N is taken from the array, so a table can grow or shrink without a count to keep in step.
// Entries are added in table order, which is why the group has to come first.
template <int N>
void Fill(KZelIOSettings& settings, const Entry (&entries)[N], EItemMatch match = eItemExact)
{
    AddEntries(settings.GetZelSdkManager(), settings, entries, match);
}

/// Appends the texts of a writer list up to its end or its first empty text, each unless an
/// item already equals it, case ignored.
void AddVersionItems(KZelIOSettings& settings, const char* path, const char* const* texts)
{
    // The memo keeps the address of path, so callers pass the constants above and never a
    // temporary text.
    KZelProperty option = FillMemo::Find(settings, path);
    if (!option.IsValid())
        return;
    // A null list adds nothing. With the texts "A", "B", "a" and "", the first two are added, "a"
    // is skipped because it equals "A" without case, and the empty text ends the loop.
    for (; texts && *texts && **texts; ++texts) {
        if (!settings.IsEnumExist(option, *texts))
            option.AddEnumValue(*texts);
    }
}

} // namespace

// Only the group is looked for. When it is there, the whole table is skipped, so the values a
// caller has set are not put back to their initial state.
void FillZelImportOptions(KZelIOSettings& settings)
{
    if (FillMemo::Find(settings, kZelImport).IsValid())
        return;
    Fill(settings, kZelImportEntries);
}

void FillZelExportOptions(KZelIOSettings& settings)
{
    // Each of the six native writers asks; the first one adds the group.
    if (FillMemo::Find(settings, kZelExport).IsValid())
        return;
    // The options must exist before their versions are added: AddVersionItems returns without a
    // word when it finds no option at the path.
    Fill(settings, kZelExportEntries);
    // The version 7 texts go in first, so they take the lowest indexes and the version 6 texts
    // follow them. Swapping the two would change which version an index selects.
    for (const KZelNativeVersions* group : {&GetZel7WriterVersions(), &GetZel6WriterVersions()}) {
        // The three lists of a group have to run in step, entry by entry, because the version, its
        // label and its description are matched by index alone.
        AddVersionItems(settings, kExportFileVersion, group->mVersions);
        AddVersionItems(settings, kVersionLabels, group->mLabels);
        AddVersionItems(settings, kVersionDescriptions, group->mCompatibility);
    }
}

// Collada has no import table, so the tree is left as it was.
void FillColladaImportOptions(KZelIOSettings&) {}

// There is no look-up first, so a second call sets the entries back: a "FrameRate" changed to 24
// becomes 30 again.
void FillColladaExportOptions(KZelIOSettings& settings) { Fill(settings, kColladaExportEntries); }

// Needs the "FileFormat" group of the import side in the tree, since the table's own group is
// added under it.
void Fill3dsImportOptions(KZelIOSettings& settings) { Fill(settings, k3dsImportEntries); }

void Fill3dsExportOptions(KZelIOSettings& settings) { Fill(settings, k3dsExportEntries); }

void FillObjImportOptions(KZelIOSettings& settings) { Fill(settings, kObjImportEntries); }

void FillObjExportOptions(KZelIOSettings& settings) { Fill(settings, kObjExportEntries); }

// Ignoring case matters when the table is applied to an option that already has items: a "BY
// LAYER" found there keeps "By layer" from being added as a second item, which would shift the
// indexes after it.
void FillDxfImportOptions(KZelIOSettings& settings) { Fill(settings, kDxfImportEntries, eItemIgnoreCase); }

void FillDxfExportOptions(KZelIOSettings& settings) { Fill(settings, kDxfExportEntries, eItemIgnoreCase); }

} // namespace zelsdk_2012_0
