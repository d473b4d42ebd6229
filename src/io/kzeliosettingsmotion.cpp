// The option groups of the motion-capture formats: the "Motion_Base" group each direction
// shares, and one small group per format after it.

#include "core/ktime.h"
#include "io/kzelbuiltinformats.h"
#include "io/kzeliosettings.h"
#include "io/kzeliosettingsentries.h"

namespace zelsdk_2012_0 {

namespace {

using namespace ioentry;

// Builds the motion-capture options of a settings tree. A format's filler names its direction,
// group and switches, and AddSwitches first has the shared "Motion_Base" group of that direction
// added, then puts the format's own group beside it under "FileFormat". The base group is filled
// once and keeps its values afterwards, while a format's group is set back each time its filler
// runs. The "FileFormat" groups must be in the tree beforehand, or the format's group is not
// added.
const char kImportFileFormat[] = "Import|AdvOptGrp|FileFormat";
const char kExportFileFormat[] = "Export|AdvOptGrp|FileFormat";
const char kImportBase[] = "Import|AdvOptGrp|FileFormat|Motion_Base";
const char kExportBase[] = "Export|AdvOptGrp|FileFormat|Motion_Base";

/// A format option: every one is a bool, true at first.
struct Switch
{
    // The last part of the option's path; the label is only the text shown for it.
    const char* mName;
    const char* mLabel;
};

const Switch kBvhImport[] = {{"MotionCreateReferenceNode", "Create Reference Node"}};
const Switch kHtrImport[] = {
    {"MotionCreateReferenceNode", "Create reference node"},
    {"MotionBaseTInOffset", "Rename Base T in Offset"},
    {"MotionBaseRInPrerotation", "Rename Base R in Prerotation"},
};
// Used for both the ASF and the AMC group. Each gets its own nodes, so switching "MotionLimits"
// off in one does not change the other.
const Switch kAcclaimImport[] = {
    {"MotionCreateReferenceNode", "Create reference node"},
    {"MotionDummyNodes", "Dummy nodes"},
    {"MotionLimits", "Limits"},
    {"MotionBaseTInOffset", "Rename Base T in Offset"},
    {"MotionBaseRInPrerotation", "Rename Base R in Prerotation"},
};
const Switch kBvhExport[] = {{"MotionTranslation", "Translation"}};
const Switch kAcclaimExport[] = {
    {"MotionTranslation", "Translation"},
    {"MotionFrameRateUsed", "Frame rate used"},
    {"MotionFrameRange", "Frame range"},
};

// Read when a base group is filled; a later change of the global time mode does not reach an
// option that already holds the rate.
double GlobalFrameRate() { return KTime::GetFrameRate(KTime::GetGlobalTimeMode()); }

template <int N>
void Fill(KZelIOSettings& settings, const Entry (&entries)[N])
{
    AddEntries(settings.GetZelSdkManager(), settings, entries);
}

/// A format's group under a "FileFormat" group, after the direction's "Motion_Base" group.
/// The group is not saved in presets. It is added, or set back, even when it is there.
void AddSwitches(KZelIOSettings& settings, bool import, const char* name, const char* label, const Switch* switches,
                 int count)
{
    // The base comes first so that it stands before the format's group in the tree. Its filler
    // returns at once when the group exists, so this call does not reset base values.
    if (import)
        FillMotionBaseImportOptions(settings);
    else
        FillMotionBaseExportOptions(settings);
    const KZelProperty parent = FillMemo::Find(settings, import ? kImportFileFormat : kExportFileFormat);
    if (!parent.IsValid())
        return;
    // The last three arguments are visible, savable and enabled. As the group is not savable, a
    // preset leaves out its switches too, since the writer passes over the whole subtree.
    const KZelProperty group = settings.AddPropertyGroup(parent, name, DTString, label, true, false, true);
    if (!group.IsValid())
        return;
    // AddProperty takes the initial value by address, with eZelTypeBool telling its type; one
    // variable serves all the switches.
    const bool on = true;
    for (int i = 0; i < count; ++i)
        settings.AddProperty(group, switches[i].mName, DTBool, switches[i].mLabel, &on, eZelTypeBool);
    // Nodes were added here directly, not through AddEntries, so the memo has to be told.
    // Otherwise it would take the tree for changed by others and forget the parents it has found.
    FillMemo::End(settings);
}

// The array gives the count, so a switch added to a table needs no other change.
template <int N>
void AddFormatGroup(KZelIOSettings& settings, bool import, const char* name, const char* label,
                    const Switch (&switches)[N])
{
    AddSwitches(settings, import, name, label, switches, N);
}

/// A format's group without options.
void AddFormatGroup(KZelIOSettings& settings, bool import, const char* name, const char* label)
{
    // A separate overload, because C++ has no arrays of length zero to pass to the template. With
    // a count of 0 the null pointer is never read.
    AddSwitches(settings, import, name, label, nullptr, 0);
}

} // namespace

// Eight readers and eight writers ask for their direction's base group: the first adds it.
void FillMotionBaseImportOptions(KZelIOSettings& settings)
{
    if (FillMemo::Find(settings, kImportBase).IsValid())
        return;
    // The readers set the frame rate from the file or the global time mode before they use
    // it; until then it is the global time mode's, as on export.
    const Entry entries[] = {
        Group(kImportFileFormat, "Motion_Base", "Motion_Base"),
        Option(kImportBase, "MotionStart", DTTime, "Frame Start", NoValue()),
        Option(kImportBase, "MotionFrameCount", DTInteger, "Frame Count", Int(0)),
        Option(kImportBase, "MotionFrameRate", DTDouble, "Frame Rate", Double(GlobalFrameRate())),
        Option(kImportBase, "MotionActorPrefix", DTBool, "Actor Prefix", Bool(true)),
        Option(kImportBase, "MotionRenameDuplicateNames", DTBool, "Rename Duplicate Names", Bool(true)),
        Option(kImportBase, "MotionExactZeroAsOccluded", DTBool, "Exact Zero As Occluded", Bool(true)),
        Option(kImportBase, "MotionSetOccludedToLastValidPos", DTBool, "Set Occluded To Last Valid Pos", Bool(true)),
        Option(kImportBase, "MotionAsOpticalSegments", DTBool, "As Optical Segments", Bool(true)),
        Option(kImportBase, "MotionASFSceneOwned", DTBool, "ASF Scene Owned", Bool(true)),
    };
    // The table is local because the frame rate is known only at run time. Its parent paths are
    // still file-level constants, so their addresses stay valid in the memo after this function
    // returns.
    Fill(settings, entries);
}

// Not a mirror of the import group: both have start, count, rate and "MotionASFSceneOwned", but
// the other options differ, and two of them, "MotionGapsAsValidData" and "MotionC3DRealFormat",
// start as false.
void FillMotionBaseExportOptions(KZelIOSettings& settings)
{
    if (FillMemo::Find(settings, kExportBase).IsValid())
        return;
    const Entry entries[] = {
        Group(kExportFileFormat, "Motion_Base", "Motion_Base"),
        Option(kExportBase, "MotionStart", DTTime, "Frame Start", NoValue()),
        Option(kExportBase, "MotionFrameCount", DTInteger, "Frame Count", Int(0)),
        Option(kExportBase, "MotionFromGlobalPosition", DTBool, "From Global Position", Bool(true)),
        Option(kExportBase, "MotionFrameRate", DTDouble, "Frame Rate", Double(GlobalFrameRate())),
        Option(kExportBase, "MotionGapsAsValidData", DTBool, "Gaps As Valid Data", Bool(false)),
        Option(kExportBase, "MotionC3DRealFormat", DTBool, "C3d Real Format", Bool(false)),
        Option(kExportBase, "MotionASFSceneOwned", DTBool, "ASF Scene Owned", Bool(true)),
    };
    Fill(settings, entries);
}

void FillBvhImportOptions(KZelIOSettings& settings)
{
    AddFormatGroup(settings, true, "Biovision_BVH", "Biovision .bvh", kBvhImport);
}

void FillHtrImportOptions(KZelIOSettings& settings)
{
    AddFormatGroup(settings, true, "MotionAnalysis_HTR", "Motionanalysis .htr", kHtrImport);
}

void FillTrcImportOptions(KZelIOSettings& settings)
{
    // Without switches the call still adds the base group and an empty group for the format.
    AddFormatGroup(settings, true, "MotionAnalysis_TRC", "Motionanalysis .trc");
}

void FillAsfImportOptions(KZelIOSettings& settings)
{
    AddFormatGroup(settings, true, "Acclaim_ASF", "Acclaim .asf", kAcclaimImport);
}

void FillAmcImportOptions(KZelIOSettings& settings)
{
    AddFormatGroup(settings, true, "Acclaim_AMC", "Acclaim .amc", kAcclaimImport);
}

void FillBvhExportOptions(KZelIOSettings& settings)
{
    AddFormatGroup(settings, false, "Biovision_BVH", "Biovision .bvh", kBvhExport);
}

void FillHtrExportOptions(KZelIOSettings& settings)
{
    // HTR has three switches on import and none on export.
    AddFormatGroup(settings, false, "MotionAnalysis_HTR", "Motionanalysis .htr");
}

void FillTrcExportOptions(KZelIOSettings& settings)
{
    AddFormatGroup(settings, false, "MotionAnalysis_TRC", "Motionanalysis .trc");
}

void FillAsfExportOptions(KZelIOSettings& settings)
{
    AddFormatGroup(settings, false, "Acclaim_ASF", "Acclaim .asf", kAcclaimExport);
}

void FillAmcExportOptions(KZelIOSettings& settings)
{
    // Shares its switches with ASF export, so an edit of kAcclaimExport changes both groups.
    AddFormatGroup(settings, false, "Acclaim_AMC", "Acclaim .amc", kAcclaimExport);
}

} // namespace zelsdk_2012_0
