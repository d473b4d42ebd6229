// Option trees saved as XML presets and loaded back, the labels of the user-interface
// languages, and the settings-store look-ups behind them.

#include "iosettingsfixture.h"

#include "../support/decimalcommalocale.h"
#include "../support/presetchecks.h"
#include "../support/regressions.h"
#include "../support/scratchfolder.h"

#include "core/kregistry.h"
#include "core/ktime.h"
#include "platform/environment.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zeltest {

namespace {

/// Sets (or removes) an environment variable for its lifetime.
class ScopedEnvironment
{
public:
    // The initializer list reads the old value before the body changes it. Passing null for the
    // value removes the variable for the object's lifetime.
    ScopedEnvironment(const char* name, const char* value)
        : mName(name), mOld(zelsdk_2012_0::platform::GetEnvironmentValue(name))
    {
        if (value)
            zelsdk_2012_0::platform::SetEnvironmentValue(name, value);
        else
            zelsdk_2012_0::platform::UnsetEnvironmentValue(name);
    }
    ~ScopedEnvironment()
    {
        // A variable that did not exist before is removed again, not left behind with an empty
        // value.
        if (mOld)
            zelsdk_2012_0::platform::SetEnvironmentValue(mName.c_str(), mOld->c_str());
        else
            zelsdk_2012_0::platform::UnsetEnvironmentValue(mName.c_str());
    }

private:
    // An own copy of the name, because the destructor needs it after the caller's pointer may be
    // gone.
    std::string mName;
    std::optional<std::string> mOld;
};

// The key in which the documents-folder test stores "Personal", the value GetUserMyDocumentDir()
// answers from.
const char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// Case-sensitive search of the whole text: a match tells that the part occurs, not under which
// element.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

/// A tree named "IOSRoot", as importers and exporters make theirs, and a scratch folder.
class PresetsTest : public IOSettingsTest
{
protected:
    // A fatal assertion leaves just the function it stands in, so the base call is wrapped to stop
    // here as well when the base fixture fails.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(IOSettingsTest::SetUp());
        mTree = KZelIOSettings::Create(mManager, "IOSRoot");
        ASSERT_NE(mTree, nullptr);
    }
    // GoogleTest calls this even after a fatal failure in SetUp(), so the tree may still be null.
    // It goes before the base fixture is torn down, the reverse of the order in SetUp().
    void TearDown() override
    {
        if (mTree)
            mTree->Destroy();
        IOSettingsTest::TearDown();
    }

    // Builds a name without creating anything. The string is returned by value, so its c_str() is
    // good until the end of the full expression, which is enough for a call argument.
    std::string Path(const char* name) const { return mFolder / name; }
    /// Reads the document text into the tree, from a file.
    bool Read(const std::string& text)
    {
        WriteBytes(Path("read.xml"), text);
        return mTree->ReadXMLFile(Path("read.xml").c_str());
    }
    /// The whole tree as a preset.
    std::string Written()
    {
        // EXPECT_TRUE rather than ASSERT_TRUE, since the fatal form cannot be used in a function
        // that returns a value. The file stays in the scratch folder, and several tests load
        // "written.xml" again after calling this; each further call replaces it.
        EXPECT_TRUE(mTree->WriteXMLFile(Path("written.xml").c_str()));
        return ReadBytes(Path("written.xml"));
    }
    /// An option added under "Export|AdvOptGrp|UI", which presets hold.
    KZelProperty AddOption(const char* name, const KZelDataType& type, const void* value, EZelType valueType,
                           const double* minimum = nullptr, const double* maximum = nullptr)
    {
        // The name serves as the label too. The value type must match what the untyped pointer
        // points to, and null limits leave "min" and "max" out of the preset.
        return mTree->AddPropertyMinMax(mTree->GetProperty("Export|AdvOptGrp|UI"), name, type, name, value, minimum,
                                        maximum, valueType);
    }

    ScratchFolder mFolder;
    // Owned by the fixture: a test that puts another tree here must destroy the former one itself,
    // and TearDown() destroys whichever is left.
    KZelIOSettings* mTree = nullptr;
};

TEST_F(PresetsTest, TheWholeTreeWithItsAttributesInOrder)
{
    const std::string xml = Written();
    // Searching backwards from position 0 can match at the very start alone, so this is a "starts
    // with" check. The first 200 characters are shown on failure.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<IOSRoot UIH=\"1\" UID=\"0\" UIG=\"1\" UIX=\"0\" "
                        "UIP=\"0\" lbENU=\"IOSRoot\">",
                        0),
              0u)
        << xml.substr(0, 200);
    // Exact text, so the order of the attributes counts: flags, label, type, value, limits. "UIX"
    // appears on nodes that open a body, like Animation, and not on ones closed by "/>", like
    // Camera. Numbers take their short form: 30, not 30.000000, and 9e-05.
    const char* const lines[] = {
        // A group: its flags and label only.
        "<Zel UIH=\"0\" UID=\"0\" UIG=\"1\" UIX=\"0\" UIP=\"0\" lbENU=\"ZEL File Format\">",
        // An enumeration: the selected item before "v", the items after.
        "<AsciiZel UIH=\"0\" UID=\"0\" UIG=\"0\" lbENU=\"Type\" dt=\"Enum\" enumSelected=\"Binary\" v=\"0\" "
        "enumItem_0=\"Binary\" enumItem_1=\"ASCII\"/>",
        "<ExportFileVersion UIH=\"0\" UID=\"0\" UIG=\"0\" lbENU=\"Version\" dt=\"Alias\" enumSelected=\"ZEL201200\" "
        "v=\"0\" enumItem_0=\"ZEL201200\" enumItem_1=\"ZEL201100\" enumItem_2=\"ZEL201000\" "
        "enumItem_3=\"ZEL200900\" enumItem_4=\"ZEL200611\"/>",
        // A bool group.
        "<Animation UIH=\"0\" UID=\"0\" UIG=\"0\" UIBG=\"1\" UIX=\"0\" lbENU=\"Animation\" dt=\"Bool\" v=\"1\">",
        "<Camera UIH=\"0\" UID=\"0\" UIG=\"0\" UIBG=\"0\" lbENU=\"Cameras\" dt=\"Bool\" v=\"1\"/>",
        "<BakeFrameEnd UIH=\"0\" UID=\"0\" UIG=\"0\" lbENU=\"End\" dt=\"Integer\" v=\"200\"/>",
        "<FrameRate UIH=\"0\" UID=\"0\" UIG=\"0\" lbENU=\"Frame Rate\" dt=\"Number\" v=\"30\"/>",
        "<CurveFilterCstKeyRedTPrec UIH=\"0\" UID=\"0\" UIG=\"0\" lbENU=\"Translation Precision\" dt=\"Number\" "
        "v=\"9e-05\" min=\"0\" max=\"1\"/>",
        // Without a selection: neither "enumSelected" nor "v".
        "<Take UIH=\"0\" UID=\"0\" UIG=\"0\" lbENU=\"Animation Take\" dt=\"Enum\"/>",
        // A type without a value written.
        "<TotalUnitsScale UIH=\"0\" UID=\"0\" UIG=\"0\" lbENU=\"Total Units Scale\" dt=\"TextLine\"/>",
        "<ZELExtentionsSDKWarning UIH=\"0\" UID=\"0\" UIG=\"0\" lbENU=\"ZEL Extensions SDK Warning\" dt=\"Warning\" "
        "v=\"Add your custom properties here.\"/>",
    };
    for (const char* line : lines)
        EXPECT_TRUE(Contains(xml, line)) << line;
    // Not-saved nodes go with everything below them, even savable options.
    for (const char* absent : {"<FileFormat", "<Motion_Base", "<Obj ", "<Cache", "<FirstTimeRunNotice", "<Password",
                               "<Compress_Level", "<VersionsUIAlias"})
        EXPECT_FALSE(Contains(xml, absent)) << absent;
    // The space ends the element name. Without it in the list above, "<Obj" would also match
    // "<ObjectDerivation", which is expected here.
    for (const char* present : {"<Collada ", "<Dxf ", "<ObjectDerivation "})
        EXPECT_TRUE(Contains(xml, present)) << present;
}

TEST_F(PresetsTest, PasswordsNeverReachAPreset)
{
    KZelProperty password = mTree->GetProperty("Export|AdvOptGrp|Zel|Password");
    // With the not-savable flag cleared, the option is no longer skipped for that reason, so its
    // absence below must come from its being a password.
    password.ModifyFlag(ZelPropertyFlags::eZelNotSavable, false);
    mTree->SetStringProp("Export|AdvOptGrp|Zel|Password", "hunter2");
    const std::string xml = Written();
    EXPECT_FALSE(Contains(xml, "hunter2"));
    // Matches the word at the end of a quoted attribute, which would catch a label or a type name
    // even if the value itself were left out.
    EXPECT_FALSE(Contains(xml, "Password\""));
}

TEST_F(PresetsTest, NumbersAndLimitsWhateverTheLocale)
{
    // One digit more than the six significant digits a preset keeps: 0.1234567 is written as
    // 0.123457.
    const double ratio = 0.1234567;
    const int level = 3;
    // Limits with fractions on an integer option, to show that they are cut and not rounded: 0.5
    // becomes 0 and 9.9 becomes 9.
    const double low = 0.5, high = 9.9;
    ASSERT_TRUE(AddOption("Ratio", DTDouble, &ratio, eZelTypeDouble).IsValid());
    ASSERT_TRUE(AddOption("Level", DTInteger, &level, eZelTypeInt, &low, &high).IsValid());
    KTime when;
    when.SetTime(0, 1, 2, 3);
    ASSERT_TRUE(AddOption("When", DTTime, &when, eZelTypeTime).IsValid());
    char expectedTime[128];
    // The expected text is made before the locale changes, so it cannot pick up a decimal comma.
    when.GetTimeString(expectedTime, 5);

    // Stays in force to the end of the test, so both writing and reading run under it.
    // Locale-dependent conversions would write "0,123457", or stop at the point and read 0.
    DecimalCommaLocale comma;
    const std::string xml = Written();
    EXPECT_TRUE(Contains(xml, "<Ratio UIH=\"0\" UID=\"0\" UIG=\"0\" lbENU=\"Ratio\" dt=\"Number\" v=\"0.123457\"/>"));
    EXPECT_TRUE(Contains(xml, "dt=\"Integer\" v=\"3\" min=\"0\" max=\"9\"/>"));
    EXPECT_TRUE(Contains(xml, std::string("<When UIH=\"0\" UID=\"0\" UIG=\"0\" lbENU=\"When\" dt=\"Time\" v=\"") +
                                  expectedTime + "\"/>"));

    // Each value is moved away from the saved one; otherwise a load that did nothing would pass.
    mTree->SetDoubleProp("Export|AdvOptGrp|UI|Ratio", 2.0);
    mTree->SetIntProp("Export|AdvOptGrp|UI|Level", 7);
    mTree->SetKTimeProp("Export|AdvOptGrp|UI|When", KTime());
    ASSERT_TRUE(mTree->ReadXMLFile(Path("written.xml").c_str()));
    // Compared with the six-digit number and not with the original ratio, since the seventh digit
    // is lost on saving.
    EXPECT_EQ(mTree->GetDoubleProp("Export|AdvOptGrp|UI|Ratio", 0.0), 0.123457);
    EXPECT_EQ(mTree->GetIntProp("Export|AdvOptGrp|UI|Level", 0), 3);
    const KZelProperty limited = mTree->GetProperty("Export|AdvOptGrp|UI|Level");
    // The limits come back as they were written, 0 and 9, and not as the 0.5 and 9.9 handed to
    // AddOption().
    EXPECT_EQ(limited.GetMinLimit(), 0.0);
    EXPECT_EQ(limited.GetMaxLimit(), 9.0);
    EXPECT_EQ(mTree->GetKTimeProp("Export|AdvOptGrp|UI|When", KTime()).Get(), when.Get());
}

// A tree changed, saved, changed again and loaded is the tree that was saved.
TEST_F(PresetsTest, ReadingBackRestoresTheValues)
{
    // One change of each kind: an enumeration by name and by index, a bool, a deeply nested
    // integer, a string and a flag.
    mTree->SetEnumProp("Export|AdvOptGrp|Zel|ExportFileVersion", KString("ZEL200900"));
    mTree->SetEnumProp("Export|AdvOptGrp|Zel|AsciiZel", 1);
    mTree->SetBoolProp("Export|AdvOptGrp|Collada|Triangulate", false);
    mTree->SetIntProp("Export|IncludeGrp|Animation|BakeComplexAnimation|BakeFrameStep", 4);
    // "&" and "<" have to be escaped in the file and turned back on reading, or the document would
    // not parse.
    mTree->SetStringProp("Import|PlugInGrp|PresetSelected", "mine & <yours>");
    mTree->SetFlag("Import|AdvOptGrp|Dxf", ZelPropertyFlags::eZelUIHidden, false);
    const std::string saved = Written();

    // A new tree holds none of the changes, so what is checked below must come from the file. The
    // old tree is destroyed once the new one is known to exist; if creation fails, TearDown()
    // still has a tree to destroy.
    KZelIOSettings* fresh = KZelIOSettings::Create(mManager, "IOSRoot");
    ASSERT_NE(fresh, nullptr);
    mTree->Destroy();
    mTree = fresh;
    ASSERT_TRUE(mTree->ReadXMLFile(Path("written.xml").c_str()));
    EXPECT_STREQ(mTree->GetEnumProp("Export|AdvOptGrp|Zel|ExportFileVersion", KString("")), "ZEL200900");
    EXPECT_EQ(mTree->GetEnumProp("Export|AdvOptGrp|Zel|AsciiZel", -1), 1);
    EXPECT_FALSE(mTree->GetBoolProp("Export|AdvOptGrp|Collada|Triangulate", true));
    EXPECT_EQ(mTree->GetIntProp("Export|IncludeGrp|Animation|BakeComplexAnimation|BakeFrameStep", 0), 4);
    EXPECT_STREQ(mTree->GetStringProp("Import|PlugInGrp|PresetSelected", ""), "mine & <yours>");
    EXPECT_FALSE(mTree->GetProperty("Import|AdvOptGrp|Dxf").GetFlag(ZelPropertyFlags::eZelUIHidden));
    // Reading again adds no item and changes nothing.
    ASSERT_TRUE(mTree->ReadXMLFile(Path("written.xml").c_str()));
    // Written() replaces the file, so the comparison is with the text kept from the first save.
    // Enumeration items added twice would show up here.
    EXPECT_EQ(Written(), saved);
}

TEST_F(PresetsTest, ASubtreeIsReadBackByItsTopGroupOnly)
{
    mTree->SetBoolProp("Export|AdvOptGrp|Collada|SingleMatrix", false);
    ASSERT_TRUE(mTree->WriteXmlPropToFile(Path("export.xml").c_str(), "Export"));
    ASSERT_TRUE(mTree->WriteXmlPropToFile(Path("advanced.xml").c_str(), "Export|AdvOptGrp"));
    // An unknown path is refused before a file appears, so a failed save leaves no empty preset
    // behind.
    EXPECT_FALSE(mTree->WriteXmlPropToFile(Path("none.xml").c_str(), "Export|Nothing"));
    EXPECT_FALSE(Exists(Path("none.xml")));
    EXPECT_EQ(ReadBytes(Path("export.xml")).find("<Import"), std::string::npos);

    // Set to the opposite of the saved value, so that each load shows whether it was applied.
    mTree->SetBoolProp("Export|AdvOptGrp|Collada|SingleMatrix", true);
    // A group below the top level does not name itself: nothing changes.
    EXPECT_TRUE(mTree->ReadXMLFile(Path("advanced.xml").c_str()));
    // The document is well formed, hence the true answer above, but its root "AdvOptGrp" is no
    // top-level group and is not looked for deeper down.
    EXPECT_TRUE(mTree->GetBoolProp("Export|AdvOptGrp|Collada|SingleMatrix", false));
    // "Export" is a top-level group, so as a root element it is matched and the saved false
    // returns.
    EXPECT_TRUE(mTree->ReadXMLFile(Path("export.xml").c_str()));
    EXPECT_FALSE(mTree->GetBoolProp("Export|AdvOptGrp|Collada|SingleMatrix", true));
}

TEST_F(PresetsTest, EnumerationsMergeItemsAndPreferTheNamedSelection)
{
    const char* const path = "Import|AdvOptGrp|Dxf|ObjectDerivation";
    struct Case
    {
        const char* mAttributes;
        int mIndex;
    };
    // The option starts with the items "By layer", "By entity" and "By block", so "By entity" is
    // index 1 and "By block" index 2.
    const Case cases[] = {
        {"v=\"2\" enumSelected=\"By entity\"", 1}, // the named item wins
        {"v=\"2\" enumSelected=\"by entity\"", 2}, // only an exact name counts
        {"v=\"1\"", 1},
        {"v=\"abc\"", 0},                    // no number reads as 0
        {"v=\"7\"", 0},                      // an index past the items selects the first
        {"v=\"-3\" enumSelected=\"Nope\"", 0},
        {"enumSelected=\"By block\"", -1},   // without "v" nothing of the value is read
    };
    for (const Case& c : cases) {
        // Clearing the selection first keeps one case from leaking into the next and lets the last
        // case show that nothing was read: it stays at -1.
        mTree->SetEnumProp(path, -1);
        ASSERT_TRUE(Read(std::string("<IOSRoot><Import><AdvOptGrp><Dxf><ObjectDerivation dt=\"Enum\" ") +
                         c.mAttributes + "/></Dxf></AdvOptGrp></Import></IOSRoot>"));
        // The fallback -9 is none of the expected indexes, so a path that is not found cannot pass
        // for "no selection".
        EXPECT_EQ(mTree->GetEnumProp(path, -9), c.mIndex) << c.mAttributes;
    }

    // Items are read from 0 up to the first gap; one equal but for case is not added again.
    ASSERT_TRUE(Read("<IOSRoot><Import><AdvOptGrp><Dxf><ObjectDerivation dt=\"Alias\" v=\"3\" enumItem_0=\"BY LAYER\" "
                     "enumItem_1=\"By mesh\" enumItem_3=\"By face\" enumItem_2x=\"x\"/></Dxf></AdvOptGrp></Import>"
                     "</IOSRoot>"));
    const KZelProperty option = mTree->GetProperty(path);
    // "BY LAYER" matches the first item, and "By mesh" is added as index 3. Number 2 is missing,
    // "enumItem_2x" does not stand in for it, and so "By face" is not reached.
    EXPECT_EQ(EnumItems(option), (std::vector<std::string>{"By layer", "By entity", "By block", "By mesh"}));
    // Items are merged before the index is checked: with the original three items, 3 would be past
    // the end and select the first.
    EXPECT_EQ(mTree->GetEnumProp(path, -9), 3);
}

// Each item added is compared with every item there: a document cannot make the list long
// enough for that to take long, however many elements it repeats.
TEST_F(PresetsTest, AnEnumerationTakesItemsWhileItHoldsFewerThan4096)
{
    std::string text = "<IOSRoot><Import><AdvOptGrp><Dxf>";
    for (int element = 0; element < 3; ++element) {
        text += "<ObjectDerivation dt=\"Enum\" v=\"4095\"";
        // The attribute numbers restart at 0 for each element, as a gap would end the reading,
        // while the texts run on, so that no item is dropped as a duplicate.
        for (int i = 0; i < 3000; ++i)
            text += " enumItem_" + std::to_string(i) + "=\"item " + std::to_string(element * 3000 + i) + "\"";
        text += "/>";
    }
    ASSERT_TRUE(Read(text + "</Dxf></AdvOptGrp></Import></IOSRoot>"));
    const KZelProperty option = mTree->GetProperty("Import|AdvOptGrp|Dxf|ObjectDerivation");
    // The 3 items already there plus 3000 from the first element make 3003. The second element
    // adds 1093 more, "item 3000" to "item 4092", and the third finds the list full. Being fatal,
    // the check also guards the look-up of index 4095.
    ASSERT_EQ(option.GetEnumCount(), 4096);
    EXPECT_STREQ(option.GetEnumValue(4095), "item 4092");
    // While the first element was read, 4095 was past the end and selected the first item; once
    // the list is full it names the last one.
    EXPECT_EQ(mTree->GetEnumProp("Import|AdvOptGrp|Dxf|ObjectDerivation", -1), 4095);
}

TEST_F(PresetsTest, ValuesFlagsAndLabelsByDeclaredType)
{
    ASSERT_TRUE(Read("<IOSRoot lbENU=\"Root label\"><Export lbENU=\"Out\"><AdvOptGrp><Collada UIH=\"0\">"
                     "<FrameRate dt=\"Number\" v=\" 24.5fps\" min=\"1\" max=\"x\" lbENU=\"Rate\" UID=\"1\"/>"
                     "<Triangulate dt=\"Bool\" v=\"true\"/>"
                     "<SingleMatrix dt=\"TextLine\" v=\"0\"/>"
                     "</Collada><Dxf UIH=\"yes\"/><UI><ShowUIMode dt=\"Presets\" v=\"0\"/></UI>"
                     "</AdvOptGrp><IncludeGrp><Animation><BakeComplexAnimation><BakeFrameStart dt=\"Integer\" "
                     "v=\"12.9\" min=\"-2.5\"/><Nothing v=\"1\"/></BakeComplexAnimation></Animation></IncludeGrp>"
                     "</Export></IOSRoot>"));
    const KZelProperty rate = mTree->GetProperty("Export|AdvOptGrp|Collada|FrameRate");
    // Leading space is skipped and reading stops at the first character that is not part of the
    // number, so " 24.5fps" gives 24.5.
    EXPECT_EQ(mTree->GetDoubleProp("Export|AdvOptGrp|Collada|FrameRate", 0.0), 24.5);
    EXPECT_EQ(rate.GetMinLimit(), 1.0);
    // "x" holds no number and reads as 0, even though the minimum is 1.
    EXPECT_EQ(rate.GetMaxLimit(), 0.0);
    EXPECT_TRUE(rate.GetFlag(ZelPropertyFlags::eZelUIDisabled));
    EXPECT_FALSE(mTree->GetProperty("Export|AdvOptGrp|Collada").GetFlag(ZelPropertyFlags::eZelUIHidden));
    // "yes" is not taken for "1": the group is not hidden, just as with "0".
    EXPECT_TRUE(mTree->GetProperty("Export|AdvOptGrp|Dxf").GetFlag(ZelPropertyFlags::eZelUIHidden) == false);
    // The label read goes to the English slot; the option's own label stays.
    EXPECT_STREQ(mTree->GetPropInfo(rate)->mLabels.GetStringAt(eLanguageENU), "Rate");
    EXPECT_STREQ(rate.GetLabel(), "Frame Rate");
    EXPECT_STREQ(mTree->GetPropInfo(mTree->GetProperty("Export"))->mLabels.GetStringAt(eLanguageENU), "Out");
    // "true" is not "1".
    EXPECT_FALSE(mTree->GetBoolProp("Export|AdvOptGrp|Collada|Triangulate", true));
    // Another type name reads "v" as a text, converted to the option's type.
    EXPECT_FALSE(mTree->GetBoolProp("Export|AdvOptGrp|Collada|SingleMatrix", true));
    // Under the type "Presets" the value is not taken over: "0" leaves the option true, whereas
    // under "TextLine" above it gave false.
    EXPECT_TRUE(mTree->GetBoolProp("Export|AdvOptGrp|UI|ShowUIMode", false));
    const char* const start = "Export|IncludeGrp|Animation|BakeComplexAnimation|BakeFrameStart";
    // Integers are cut toward zero, limits included: 12.9 gives 12 and -2.5 gives -2, not -3. The
    // unknown element "Nothing" beside it is skipped.
    EXPECT_EQ(mTree->GetIntProp(start, 0), 12);
    EXPECT_EQ(mTree->GetProperty(start).GetMinLimit(), -2.0);
}

TEST_F(PresetsTest, DocumentsThatChangeNothing)
{
    // The whole tree as text is the yardstick: a value, flag or item changed by a document would
    // make a later Written() differ.
    const std::string before = Written();
    // Read, but nothing matches.
    for (const char* text : {"<Nothing><Export><AdvOptGrp><Collada UIH=\"0\"/></AdvOptGrp></Export></Nothing>",
                             "<AdvOptGrp><Collada UIH=\"0\"/></AdvOptGrp>",
                             "<IOSRoot><export><AdvOptGrp><Collada UIH=\"0\"/></AdvOptGrp></export></IOSRoot>",
                             "<IOSRoot><!-- note --><?pi x?>text</IOSRoot>"}) {
        // The answer tells whether the document was read, not whether anything matched. Names are
        // case-sensitive, so "export" does not find "Export", and comments, processing
        // instructions and loose text are passed over.
        EXPECT_TRUE(Read(text)) << text;
        EXPECT_EQ(Written(), before) << text;
    }
    // Not read at all.
    for (const char* text : {"", "<IOSRoot><Export></IOSRoot>", "not xml", "<?xml version=\"1.0\"?>"}) {
        // An empty file, mismatched tags, plain text and a declaration without a root element are
        // not well-formed documents.
        EXPECT_FALSE(Read(text)) << text;
        EXPECT_EQ(Written(), before) << text;
    }
    EXPECT_FALSE(mTree->ReadXMLFile(Path("missing.xml").c_str()));
    // A folder in place of a file is answered with false too.
    EXPECT_FALSE(mTree->ReadXMLFile(mFolder.Path().c_str()));
}

TEST_F(PresetsTest, ExternalEntitiesAreNeverFetched)
{
    WriteBytes(Path("secret.txt"), "top secret");
    // The entity points to a real file with known text and is used both in an attribute and as
    // element content, as parsers treat the two differently.
    const std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE IOSRoot [<!ENTITY leak SYSTEM \"file://" +
                             Path("secret.txt") +
                             "\">]>\n<IOSRoot><Import><PlugInGrp><PresetSelected dt=\"KString\" v=\"&leak;\"/>"
                             "<PluginProductFamily dt=\"KString\" v=\"&#x41;\">&leak;</PluginProductFamily>"
                             "</PlugInGrp></Import></IOSRoot>";
    // The answer is not checked: refusing the document and reading it without the entity are both
    // acceptable, as long as the file's text does not get in.
    Read(text);
    EXPECT_FALSE(Contains(mTree->GetStringProp("Import|PlugInGrp|PresetSelected", "").Buffer(), "secret"));
    EXPECT_FALSE(Contains(Written(), "secret"));
}

// A node whose name XML cannot hold is left out, the rest is written, and the answer is false.
TEST_F(PresetsTest, NamesXmlCannotHoldAreLeftOut)
{
    const bool on = true;
    // The tree itself accepts these names, but an XML element name can neither contain a space nor
    // begin with a digit.
    ASSERT_TRUE(AddOption("two words", DTBool, &on, eZelTypeBool).IsValid());
    ASSERT_TRUE(AddOption("1st", DTBool, &on, eZelTypeBool).IsValid());
    EXPECT_FALSE(mTree->WriteXMLFile(Path("partial.xml").c_str()));
    const std::string xml = ReadBytes(Path("partial.xml"));
    EXPECT_TRUE(Contains(xml, "<ShowWarningsManager "));
    EXPECT_FALSE(Contains(xml, "two words"));
    EXPECT_FALSE(Contains(xml, "1st"));

    // The tree's own name names the root element: one XML cannot hold writes nothing.
    KZelIOSettings* odd = KZelIOSettings::Create(mManager, "my settings");
    ASSERT_NE(odd, nullptr);
    EXPECT_FALSE(odd->WriteXMLFile(Path("odd.xml").c_str()));
    EXPECT_FALSE(Exists(Path("odd.xml")));
    // TearDown() knows just mTree, so this second tree is destroyed by hand.
    odd->Destroy();
}

// Only "IOSRoot" names a tree's root: a tree saved under another name is not read back.
TEST_F(PresetsTest, ATreeOfAnotherNameWritesItsName)
{
    ASSERT_TRUE(mSettings->WriteXMLFile(Path("settings.xml").c_str()));
    const std::string xml = ReadBytes(Path("settings.xml"));
    EXPECT_TRUE(Contains(xml, "<Settings UIH=\"1\" UID=\"0\" UIG=\"1\" UIX=\"0\" UIP=\"0\" lbENU=\"Settings\">"));
    // Changed after saving: were the root "Settings" matched, loading would bring the saved value
    // back. The load still answers true because the document is well formed.
    mSettings->SetBoolProp("Export|AdvOptGrp|Collada|Triangulate", false);
    EXPECT_TRUE(mSettings->ReadXMLFile(Path("settings.xml").c_str()));
    EXPECT_FALSE(mSettings->GetBoolProp("Export|AdvOptGrp|Collada|Triangulate", true));
}

TEST_F(PresetsTest, FuzzRegressionsKeepTheReadingPromises)
{
    const std::vector<RegressionInput> inputs = RegressionInputs("io", "iopreset");
    // Without this, a missing input folder would let the loop run zero times and the test pass.
    ASSERT_FALSE(inputs.empty());
    // An empty answer means that no promise was broken; any other text becomes the failure
    // message, next to the input's name.
    for (const RegressionInput& input : inputs)
        EXPECT_EQ(BrokenPresetPromise(*mManager, mFolder.Path(), input.mBytes), "") << input.mName;
}

// ---------------------------------------------------------------------------------------
// Languages and the settings store

TEST_F(PresetsTest, LanguageLabels)
{
    KZelProperty option = mTree->GetProperty("Export|AdvOptGrp|Collada|FrameRate");
    PropInfo* info = mTree->GetPropInfo(option);
    ASSERT_NE(info, nullptr);
    mTree->mUILanguage = eLanguageFRA;
    EXPECT_STREQ(mTree->GetLanguageLabel(option), "Frame Rate") << "an empty slot falls back to English";
    // Written to the slot directly, because SetLanguageLabel() fills the English slot and the
    // option's own label whatever the current language is, as the next lines show.
    info->mLabels.SetStringAt(eLanguageFRA, "Images par seconde");
    mTree->SetLanguageLabel(option, "Rate");
    EXPECT_STREQ(info->mLabels.GetStringAt(eLanguageENU), "Rate");
    EXPECT_STREQ(option.GetLabel(), "Rate");
    EXPECT_STREQ(mTree->GetLanguageLabel(option), "Images par seconde");
    // One past the last language, so it has no slot of its own; the English label answers.
    mTree->mUILanguage = eLanguageCount;
    EXPECT_STREQ(mTree->GetLanguageLabel(option), "Rate");

    // An option without a record has only its own label.
    KZelProperty bare = KZelProperty::Create(mTree->GetProperty("Export"), DTBool, "Bare", "Bare label", false);
    ASSERT_TRUE(bare.IsValid());
    ASSERT_EQ(mTree->GetPropInfo(bare), nullptr);
    mTree->SetLanguageLabel(bare, "New");
    EXPECT_STREQ(mTree->GetLanguageLabel(bare), "New");
}

// Runs the tree against a settings store kept in a scratch folder, so that look-ups depend on the
// keys a test creates and not on the machine.
class SettingsStoreTest : public PresetsTest
{
protected:
    // Creates the key, and a string value in it if a value name is given. The store is closed
    // before the code under test opens it. A failed assertion ends this helper but not the calling
    // test.
    void Create(KRegistryHive hive, const std::string& key, const char* value = nullptr, const char* text = nullptr)
    {
        KRegistryConnection store;
        ASSERT_TRUE(store.Connect(hive, nullptr));
        ASSERT_TRUE(store.CreateKey(key.c_str(), nullptr, eRegistryNonVolatile, eRegistryAllAccess, nullptr, nullptr));
        if (value) {
            ASSERT_TRUE(store.WriteString(value, text));
        }
        store.Close();
    }

    // Must be declared before the variable that takes its path. Destruction runs in reverse, so
    // the environment is restored before the folder goes. Both exist before SetUp() creates the
    // tree.
    ScratchFolder mStore;
    ScopedEnvironment mVariable{"ZEL_REGISTRY_DIR", mStore.Path().c_str()};
};

TEST_F(SettingsStoreTest, TheLanguageOfAnInstalledPackage)
{
    const KString key("Software\\Dremor\\Dremor 2012");
    // With an empty store the answer is English, the default.
    EXPECT_EQ(mTree->Get_Dremor_Runtime_Language(key), eLanguageENU);
    EXPECT_FALSE(Exists(mStore / "HKEY_LOCAL_MACHINE/Software")) << "a look-up creates nothing";

    Create(eRegistryLocalMachine, "Software\\Dremor\\Dremor 2012\\DREMOR-1:40C");
    EXPECT_EQ(mTree->Get_Dremor_Runtime_Language(key), eLanguageFRA);
    Create(eRegistryLocalMachine, "Software\\Dremor\\Dremor 2012\\DREMOR-1:407");
    // Both language keys now exist, and German wins although it was created last: neither the
    // first key created nor the one found before is preferred.
    EXPECT_EQ(mTree->Get_Dremor_Runtime_Language(key), eLanguageDEU) << "the table's order decides";
    EXPECT_EQ(mTree->Get_Dremor_Runtime_Language("Software\\Other"), eLanguageENU);
}

TEST_F(SettingsStoreTest, PresetsInTheDocumentsFolder)
{
    // Without the "Personal" value there is no documents folder, so saving and loading both fail
    // instead of falling back to some other place.
    EXPECT_STREQ(KZelIOSettings::GetUserMyDocumentDir(), "");
    EXPECT_FALSE(mTree->WriteXmlPropToMyDocument("/presets", "a.xml", "Export"));
    EXPECT_FALSE(mTree->ReadXmlPropFromMyDocument("/presets", "a.xml"));
    EXPECT_FALSE(Exists(mStore / "HKEY_CURRENT_USER/Software")) << "a look-up creates nothing";

    const std::string documents = mFolder / "Documents";
    Create(eRegistryCurrentUser, kShellFolders, "Personal", documents.c_str());
    EXPECT_STREQ(KZelIOSettings::GetUserMyDocumentDir(), documents.c_str());
    // The subfolder is made by the test, ahead of the save. The "/presets" argument brings its own
    // slash, as the path checked below shows.
    std::filesystem::create_directories(documents + "/presets");
    mTree->SetBoolProp("Export|AdvOptGrp|Collada|Triangulate", false);
    ASSERT_TRUE(mTree->WriteXmlPropToMyDocument("/presets", "a.xml", "Export"));
    EXPECT_TRUE(Exists(documents + "/presets/a.xml"));
    mTree->SetBoolProp("Export|AdvOptGrp|Collada|Triangulate", true);
    ASSERT_TRUE(mTree->ReadXmlPropFromMyDocument("/presets", "a.xml"));
    EXPECT_FALSE(mTree->GetBoolProp("Export|AdvOptGrp|Collada|Triangulate", true));
}

} // namespace zeltest
