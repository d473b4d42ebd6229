// The option groups the built-in formats add to every settings tree.

#include "iosettingsfixture.h"

#include "../support/presetchecks.h"

#include "core/ktime.h"
#include "io/kzelbuiltinformats.h"
#include "io/kzeliopluginregistry.h"
#include "io/kzeliosettingsentries.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zeltest {

namespace {

// Flags() sets these bits itself from the GetFlag() results, so they only have to differ from each
// other. A node that is both hidden and not saved gives 0x4020.
const uint32_t kNS = 0x20;  // not saved
const uint32_t kH = 0x4000; // hidden

uint32_t Flags(const KZelProperty& node)
{
    return (node.GetFlag(ZelPropertyFlags::eZelNotSavable) ? kNS : 0) |
           (node.GetFlag(ZelPropertyFlags::eZelUIHidden) ? kH : 0);
}

std::vector<std::string> Items(const KZelIOSettings& settings, const char* path)
{
    return EnumItems(settings.GetProperty(path));
}

} // namespace

class FormatOptionsTest : public IOSettingsTest
{
protected:
    /// A settings object of a class that fills nothing on creation.
    BareSettings* MakeBare()
    {
        // The class has to be registered with the manager before an object of it can be created.
        // An invalid id gives null, which the callers assert against; they also destroy the object
        // they get.
        BareSettings::ClassId = mManager->Internal_RegisterZelClass("BareSettings", KZelIOSettings::ClassId,
                                                                    &BareSettings::SdkManagerCreate, nullptr, nullptr);
        return BareSettings::ClassId.IsValid() ? BareSettings::Create(mManager, "Bare") : nullptr;
    }
};

// The fallback given to each getter differs from the value expected, so an option that is missing
// fails the check and can't pass by luck: Media_Count has to be 0 while the fallback is -1.
TEST_F(FormatOptionsTest, InitialValues)
{
    KZelIOSettings& s = *mSettings;
    EXPECT_TRUE(s.GetBoolProp("Import|AdvOptGrp|FileFormat|Zel|Model", false));
    EXPECT_FALSE(s.GetBoolProp("Import|AdvOptGrp|FileFormat|Zel|Template", true));
    EXPECT_FALSE(s.GetBoolProp("Import|AdvOptGrp|FileFormat|Zel|Merge_Layer_and_Timewarp", true));
    EXPECT_EQ(s.GetIntProp("Import|AdvOptGrp|FileFormat|Zel|Media_Count", -1), 0);
    EXPECT_EQ(s.GetIntProp("Export|AdvOptGrp|Zel|Compress_Minsize", -1), 1024);
    EXPECT_EQ(s.GetIntProp("Export|AdvOptGrp|Zel|Compress_Level", -1), 1);
    EXPECT_TRUE(s.GetBoolProp("Export|AdvOptGrp|Zel|COLLAPSE EXTERNALS", false));
    EXPECT_FALSE(s.GetBoolProp("Export|AdvOptGrp|Zel|EMBEDDED", true));
    EXPECT_EQ(s.GetDoubleProp("Export|AdvOptGrp|Collada|FrameRate", -1.0), 30.0);
    EXPECT_STREQ(s.GetEnumProp("Import|AdvOptGrp|Dxf|ObjectDerivation", KString("none")), "By layer");
    EXPECT_STREQ(s.GetEnumProp("Export|AdvOptGrp|Zel|AsciiZel", KString("none")), "Binary");
    EXPECT_STREQ(s.GetEnumProp("Export|AdvOptGrp|Zel|ExportFileVersion", KString("none")), "ZEL201200");
    // The version is read like an enumeration above, yet its type is the alias type; both are
    // pinned here.
    EXPECT_EQ(s.GetProperty("Export|AdvOptGrp|Zel|ExportFileVersion").GetPropertyDataType(), DTAlias);
    EXPECT_TRUE(s.GetBoolProp("Import|AdvOptGrp|FileFormat|Dremor_3ds|AmbientLight", false));
    // Labels are compared letter for letter, and the import and export options of the same name
    // each have their own text.
    EXPECT_STREQ(s.GetProperty("Import|AdvOptGrp|FileFormat|Dremor_3ds|AmbientLight").GetLabel(), "Ambien light");
    EXPECT_TRUE(s.GetBoolProp("Export|AdvOptGrp|FileFormat|Obj|Deformation", false));
    // Collada has no import options.
    EXPECT_FALSE(s.GetProperty("Import|AdvOptGrp|Collada").IsValid());
    EXPECT_TRUE(s.GetBoolProp("Export|AdvOptGrp|FileFormat|Dremor_3ds|Mesh", false));

    // Run by hand on a tree that already has the 3ds export group. The checks after it cover that
    // group once this fill has gone over it.
    Fill3dsExportOptions(s);
    EXPECT_TRUE(s.GetBoolProp("Export|AdvOptGrp|FileFormat|Dremor_3ds|TexuvbyPoly", false));
    EXPECT_STREQ(s.GetProperty("Export|AdvOptGrp|FileFormat|Dremor_3ds|AmbientLight").GetLabel(), "Ambiant light");
}

// One index names one version in the three enumerations.
TEST_F(FormatOptionsTest, TheVersionEnumerationsRunParallel)
{
    // Index 2, for example, is "ZEL201000" here, "ZEL 2010" in the labels and the 2010 text in the
    // descriptions. A version added to one list needs its counterpart at the same place in the
    // others.
    const std::vector<std::string> versions = {"ZEL201200", "ZEL201100", "ZEL201000", "ZEL200900", "ZEL200611"};
    const std::vector<std::string> labels = {"ZEL 2012", "ZEL 2011", "ZEL 2010", "ZEL 2009", "ZEL 2006"};
    EXPECT_EQ(Items(*mSettings, "Export|AdvOptGrp|Zel|ExportFileVersion"), versions);
    EXPECT_EQ(Items(*mSettings, "Export|AdvOptGrp|Zel|VersionsUIAlias"), labels);
    const std::vector<std::string> descriptions = Items(*mSettings, "Export|AdvOptGrp|Zel|VersionsCompDescriptions");
    // A fatal check, because the next line indexes the list and would read past the end of a
    // shorter one.
    ASSERT_EQ(descriptions.size(), 5u);
    EXPECT_EQ(descriptions[2], "Compatible with Brixtane 2010 applications, 2010 ZEL plug-ins and Animora 2009");
    EXPECT_EQ(Items(*mSettings, "Export|AdvOptGrp|Zel|AsciiZel"), (std::vector<std::string>{"Binary", "ASCII"}));
    // The writers offer the same versions.
    const char* const* offered = mManager->GetIOPluginRegistry()->GetWritableVersions(3);
    ASSERT_NE(offered, nullptr);
    // The left side is a std::string, so this compares the text and not the pointers. The first
    // version offered has to be "ZEL201000".
    EXPECT_EQ(versions[2], offered[0]);
}

// The first part checks the exact flags of chosen nodes, the second that nothing else below the
// Zel export group is shown.
TEST_F(FormatOptionsTest, WhatIsShownAndWhatIsSaved)
{
    struct Case
    {
        const char* mPath;
        uint32_t mFlags;
    };
    // An entry of 0 means both shown and saved. The flags belong to the single node and aren't
    // taken over from its group: Collada is hidden while its FrameRate has neither flag.
    const Case cases[] = {
        {"Import|AdvOptGrp|FileFormat|Zel", 0},
        {"Import|AdvOptGrp|FileFormat|Zel|Model", kH | kNS},
        {"Import|AdvOptGrp|FileFormat|Zel|Password", kH | kNS},
        {"Export|AdvOptGrp|Zel", 0},
        {"Export|AdvOptGrp|Zel|AsciiZel", 0},
        {"Export|AdvOptGrp|Zel|ExportFileVersion", 0},
        {"Export|AdvOptGrp|Zel|VersionsUIAlias", kH | kNS},
        {"Export|AdvOptGrp|Zel|Compress_Level", kH | kNS},
        {"Export|AdvOptGrp|Zel|Password", kH | kNS},
        {"Export|AdvOptGrp|Collada", kH},
        {"Export|AdvOptGrp|Collada|FrameRate", 0},
        {"Import|AdvOptGrp|Dxf", kH},
        {"Import|AdvOptGrp|Dxf|ObjectDerivation", 0},
        {"Export|AdvOptGrp|Dxf", kH},
        {"Import|AdvOptGrp|FileFormat|Obj|ReferenceNode", 0},
        {"Import|AdvOptGrp|FileFormat|Motion_Base", 0},
        {"Import|AdvOptGrp|FileFormat|Acclaim_ASF", kNS},
        {"Import|AdvOptGrp|FileFormat|Acclaim_ASF|MotionLimits", 0},
        {"Export|AdvOptGrp|FileFormat|MotionAnalysis_TRC", kNS},
    };
    for (const Case& c : cases) {
        const KZelProperty node = mSettings->GetProperty(c.mPath);
        // Stops at the first path that isn't there, since the flags of an invalid property would
        // say nothing about the option.
        ASSERT_TRUE(node.IsValid()) << c.mPath;
        EXPECT_EQ(Flags(node), c.mFlags) << c.mPath;
        EXPECT_FALSE(node.GetFlag(ZelPropertyFlags::eZelUIDisabled)) << c.mPath;
    }
    std::vector<std::string> shown;
    // Goes through the whole subtree, so a new Zel export option that is left visible by mistake
    // fails here even without a line in the table above.
    for (const std::string& path : PathsBelow(*mSettings, "Export|AdvOptGrp|Zel")) {
        if (!mSettings->GetProperty(path.c_str()).GetFlag(ZelPropertyFlags::eZelUIHidden))
            shown.push_back(path);
    }
    EXPECT_EQ(shown,
              (std::vector<std::string>{"Export|AdvOptGrp|Zel|AsciiZel", "Export|AdvOptGrp|Zel|ExportFileVersion"}));
}

// The formats' groups follow the common ones, readers' before writers', in id order.
TEST_F(FormatOptionsTest, GroupsInRegistrationOrder)
{
    // The vectors are compared element by element, so these checks pin the order as well as the
    // names. A format registered at another place moves its group and fails the test.
    EXPECT_EQ(ChildNames(*mSettings, "Import|AdvOptGrp"),
              (std::vector<std::string>{"ExtractFolder", "UnitsGrp", "AxisConvGrp", "UI", "Cache", "FileFormat",
                                        "Dxf"}));
    EXPECT_EQ(ChildNames(*mSettings, "Export|AdvOptGrp"),
              (std::vector<std::string>{"UnitsGrp", "AxisConvGrp", "UI", "Cache", "FileFormat", "Zel", "Dxf",
                                        "Collada"}));
    // Eight readers and eight writers ask for their "Motion_Base" group: it is there once.
    EXPECT_EQ(ChildNames(*mSettings, "Import|AdvOptGrp|FileFormat"),
              (std::vector<std::string>{"Zel", "Obj", "Dremor_3ds", "Motion_Base", "Biovision_BVH",
                                        "MotionAnalysis_HTR", "MotionAnalysis_TRC", "Acclaim_ASF", "Acclaim_AMC"}));
    // The Zel group isn't in this list because on the export side it lies directly under
    // "Export|AdvOptGrp", while on the import side it is below "FileFormat". Dremor_3ds comes
    // third among the import groups but last here.
    EXPECT_EQ(ChildNames(*mSettings, "Export|AdvOptGrp|FileFormat"),
              (std::vector<std::string>{"Obj", "Motion_Base", "Biovision_BVH", "MotionAnalysis_HTR",
                                        "MotionAnalysis_TRC", "Acclaim_ASF", "Acclaim_AMC", "Dremor_3ds"}));
    EXPECT_EQ(ChildNames(*mSettings, "Import|AdvOptGrp|FileFormat|Motion_Base"),
              (std::vector<std::string>{"MotionStart", "MotionFrameCount", "MotionFrameRate", "MotionActorPrefix",
                                        "MotionRenameDuplicateNames", "MotionExactZeroAsOccluded",
                                        "MotionSetOccludedToLastValidPos", "MotionAsOpticalSegments",
                                        "MotionASFSceneOwned"}));
    EXPECT_EQ(ChildNames(*mSettings, "Export|AdvOptGrp|FileFormat|Acclaim_AMC"),
              (std::vector<std::string>{"MotionTranslation", "MotionFrameRateUsed", "MotionFrameRange"}));
    // The group itself is in the export list above; it just holds no options.
    EXPECT_TRUE(ChildNames(*mSettings, "Export|AdvOptGrp|FileFormat|MotionAnalysis_HTR").empty());
    // Two formats use the same option name with labels that differ in capitals, so a shared label
    // for both would fail one of these checks.
    EXPECT_STREQ(mSettings->GetProperty("Import|AdvOptGrp|FileFormat|Biovision_BVH|MotionCreateReferenceNode")
                     .GetLabel(),
                 "Create Reference Node");
    EXPECT_STREQ(mSettings->GetProperty("Import|AdvOptGrp|FileFormat|Acclaim_AMC|MotionCreateReferenceNode")
                     .GetLabel(),
                 "Create reference node");
}

// Covers the options in the "Motion_Base" groups, which the motion formats share. As elsewhere,
// the fallbacks differ from the expected values, such as KTime(5) where 0 is expected.
TEST_F(FormatOptionsTest, MotionDefaults)
{
    const char* const importBase = "Import|AdvOptGrp|FileFormat|Motion_Base|";
    // The base path ends in a separator, so adding the name gives the full path. The name is
    // printed on failure, since the loop checks six options on one line.
    for (const char* name : {"MotionActorPrefix", "MotionRenameDuplicateNames", "MotionExactZeroAsOccluded",
                             "MotionSetOccludedToLastValidPos", "MotionAsOpticalSegments", "MotionASFSceneOwned"})
        EXPECT_TRUE(mSettings->GetBoolProp((std::string(importBase) + name).c_str(), false)) << name;
    EXPECT_EQ(mSettings->GetIntProp("Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", -1), 0);
    EXPECT_EQ(mSettings->GetKTimeProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionStart", KTime(5)).Get(), 0);
    EXPECT_TRUE(mSettings->GetBoolProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFromGlobalPosition", false));
    EXPECT_FALSE(mSettings->GetBoolProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionGapsAsValidData", true));
    EXPECT_FALSE(mSettings->GetBoolProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionC3DRealFormat", true));
}

// The export frame rate is the global time mode's when the tree is filled, and stays.
TEST_F(FormatOptionsTest, TheExportFrameRateFollowsTheGlobalModeWhenFilled)
{
    // The global time mode is shared by the whole process, so it is noted here and put back at the
    // end for the tests that follow.
    const KTime::ETimeMode old = KTime::GetGlobalTimeMode();
    const char* const rate = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate";
    // Two modes are tried so that a fixed rate in the fill couldn't satisfy both rounds.
    for (KTime::ETimeMode mode : {KTime::eTimeMode50, KTime::eTimeMode48}) {
        KTime::SetGlobalTimeMode(mode);
        KZelIOSettings* settings = KZelIOSettings::Create(mManager, "filled");
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->GetDoubleProp(rate, -1.0), KTime::GetFrameRate(mode));
        // Changing the global mode after the fill shows that the rate was stored as a value: the
        // tree made under eTimeMode50 still gives that mode's rate while the global mode is
        // eTimeMode60.
        KTime::SetGlobalTimeMode(KTime::eTimeMode60);
        EXPECT_EQ(settings->GetDoubleProp(rate, -1.0), KTime::GetFrameRate(mode));
        settings->Destroy();
    }
    KTime::SetGlobalTimeMode(old);
}

// A second fill sets the format options back, but leaves a native group that is there alone.
TEST_F(FormatOptionsTest, ASecondFillResetsAllButTheNativeGroups)
{
    // Each change moves an option off its default, so the checks below can tell a reset from a
    // value left alone. The frame rate goes from 30 to 24 and has to come back as 30, while the
    // compression level goes from 1 to 9 and has to stay 9.
    mSettings->SetDoubleProp("Export|AdvOptGrp|Collada|FrameRate", 24.0);
    mSettings->SetIntProp("Export|AdvOptGrp|Zel|Compress_Level", 9);
    mSettings->SetBoolProp("Import|AdvOptGrp|FileFormat|Zel|Model", false);
    mSettings->SetBoolProp("Export|AdvOptGrp|FileFormat|Acclaim_ASF|MotionTranslation", false);
    // "Motion_Base" is shared by many formats. Its count of 12 survives the second fill, so the
    // group is left alone once it exists, just like the native ones.
    mSettings->SetIntProp("Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", 12);
    // Taking out an enumeration item shows that the fill rebuilds the list: "By entity" has to be
    // back, in its old place and only once.
    mSettings->RemoveEnumPropValue("Import|AdvOptGrp|Dxf|ObjectDerivation", "By entity");
    mSettings->GetProperty("Export|AdvOptGrp|Collada").ModifyFlag(ZelPropertyFlags::eZelUIHidden, false);
    // Only paths are noted, not values, so the changes above don't matter for the comparison at
    // the end.
    const std::vector<std::string> before = PathsBelow(*mSettings, "IOSRoot");

    mManager->FillIOSettingsForReadersRegistered(*mSettings);
    mManager->FillIOSettingsForWritersRegistered(*mSettings);
    EXPECT_EQ(mSettings->GetDoubleProp("Export|AdvOptGrp|Collada|FrameRate", -1.0), 30.0);
    EXPECT_TRUE(mSettings->GetProperty("Export|AdvOptGrp|Collada").GetFlag(ZelPropertyFlags::eZelUIHidden));
    EXPECT_TRUE(mSettings->GetBoolProp("Export|AdvOptGrp|FileFormat|Acclaim_ASF|MotionTranslation", false));
    EXPECT_EQ(mSettings->GetIntProp("Export|AdvOptGrp|Zel|Compress_Level", -1), 9);
    EXPECT_FALSE(mSettings->GetBoolProp("Import|AdvOptGrp|FileFormat|Zel|Model", true));
    EXPECT_EQ(mSettings->GetIntProp("Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", -1), 12);
    EXPECT_EQ(Items(*mSettings, "Import|AdvOptGrp|Dxf|ObjectDerivation"),
              (std::vector<std::string>{"By layer", "By block", "By entity"}));
    // The version list lies in a native group. Five items mean that the second fill didn't append
    // the versions again.
    EXPECT_EQ(Items(*mSettings, "Export|AdvOptGrp|Zel|ExportFileVersion").size(), 5u);
    EXPECT_EQ(PathsBelow(*mSettings, "IOSRoot"), before) << "nothing added twice";
}

// A tree whose "FileFormat" groups are missing gets nothing of the formats below them.
TEST_F(FormatOptionsTest, NothingWithoutTheParentGroups)
{
    BareSettings* bare = MakeBare();
    ASSERT_NE(bare, nullptr);
    // The two calls, one for each value of the flag, make the common groups that the formats are
    // added below.
    mManager->FillCommonIOSettings(*bare, true);
    mManager->FillCommonIOSettings(*bare, false);
    // On the import side only "FileFormat" goes, so "Import|AdvOptGrp" is still there to take
    // entries. On the export side the whole "AdvOptGrp" goes, which leaves the writers' groups no
    // parent at all.
    bare->Remove("Import|AdvOptGrp|FileFormat");
    bare->Remove("Export|AdvOptGrp");
    const std::vector<std::string> before = PathsBelow(*bare, "IOSRoot");
    mManager->FillIOSettingsForReadersRegistered(*bare);
    mManager->FillIOSettingsForWritersRegistered(*bare);

    std::vector<std::string> added;
    for (const std::string& path : PathsBelow(*bare, "IOSRoot")) {
        if (std::find(before.begin(), before.end(), path) == before.end())
            added.push_back(path);
    }
    // Only the DXF import group, which lies directly under "Import|AdvOptGrp".
    ASSERT_FALSE(added.empty());
    // Asking rfind() for a match at position 0 tests for a prefix, so the group and the options
    // below it both pass. The check for an empty list before it keeps this loop from passing
    // without looking at anything.
    for (const std::string& path : added)
        EXPECT_EQ(path.rfind("Import|AdvOptGrp|Dxf", 0), 0u) << path;
    bare->Destroy();
}

// Filling a tree on creation finds each entry's parent from what earlier entries found: the
// tree must be the one the steps give when run one by one on an empty object.
TEST_F(FormatOptionsTest, ATreeFilledOnCreationIsTheTreeOfItsSteps)
{
    // An ordinary settings object is already filled when it is created, so the steps need this
    // class to start from an empty tree. They have to run in this order, because the formats'
    // groups go below the common ones.
    BareSettings* bare = MakeBare();
    ASSERT_NE(bare, nullptr);
    mManager->FillCommonIOSettings(*bare, true);
    mManager->FillCommonIOSettings(*bare, false);
    mManager->FillIOSettingsForReadersRegistered(*bare);
    mManager->FillIOSettingsForWritersRegistered(*bare);
    const std::string stepped = PresetTreeState(*bare, bare->GetRootProperty());
    // Makes sure that the steps really filled the tree down to a nested motion option; otherwise
    // two equally empty trees would compare as equal.
    ASSERT_TRUE(bare->GetProperty("Export|AdvOptGrp|FileFormat|Biovision_BVH|MotionTranslation").IsValid());
    EXPECT_EQ(PresetTreeState(*mSettings, mSettings->GetRootProperty()), stepped);
    bare->Destroy();
}

// A parent found for one entry is not used for the next once the tree changed otherwise: a
// group removed and made again takes the entries added after.
TEST_F(FormatOptionsTest, EntriesFollowAGroupMadeAgainDuringTheFill)
{
    using namespace ioentry;
    BareSettings* bare = MakeBare();
    ASSERT_NE(bare, nullptr);
    // Both options name their parent through this one array, so the path has the same text and the
    // same address before and after the group is made again.
    static const char kGroup[] = "Import|Test";
    {
        // The memo lives for this block only, so it is gone before the tree is checked and
        // destroyed.
        FillMemo memo(*bare);
        // The null parent puts the group directly below the root, which is why its path is just
        // "Import".
        ASSERT_TRUE(AddEntry(mManager, *bare, Group(nullptr, "Import", "Import")).IsValid());
        ASSERT_TRUE(AddEntry(mManager, *bare, Group("Import", "Test", "Test")).IsValid());
        ASSERT_TRUE(AddEntry(mManager, *bare, Option(kGroup, "First", DTBool, "First", Bool(true))).IsValid());
        // This takes "First" away along with its group. The next step makes a new group under the
        // same path without going through AddEntry(), so a parent remembered from "First" would
        // now be the wrong one.
        bare->Remove(kGroup);
        ASSERT_TRUE(bare->AddPropertyGroup(bare->GetProperty("Import"), "Test").IsValid());
        EXPECT_TRUE(AddEntry(mManager, *bare, Option(kGroup, "Second", DTBool, "Second", Bool(true))).IsValid());
    }
    // "First" is missing because it went with the removed group. "Second" shows up only if its
    // parent was looked up again and found to be the new group.
    EXPECT_EQ(PathsBelow(*bare, "IOSRoot"), (std::vector<std::string>{"Import", "Import|Test", "Import|Test|Second"}));
    EXPECT_TRUE(bare->GetBoolProp("Import|Test|Second", false));
    bare->Destroy();
}

} // namespace zeltest
