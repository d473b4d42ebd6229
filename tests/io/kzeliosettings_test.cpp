/*
 * These tests drive a settings object holding a tree of options addressed by paths such as
 * "Import|AdvOptGrp|Cache". They look options up, read and write them through typed calls, change
 * flags and enumeration items, and compare the tree before and after. Tests on IOSettingsTest use
 * the common tree as the fixture hands it over; those on IOSettingsOptionsTest first add a group
 * of their own below it. Property handles and paths are used side by side, so a change made
 * through one is checked through the other. The later tests cover the label records kept for
 * nodes, two settings objects living side by side, and creation under a limited number of
 * allocations.
 */
#include "iosettingsfixture.h"

#include "../support/scopedallocationhooks.h"

#include <functional>

namespace zeltest {

namespace {

// The first two paths name options of the common tree. The last two exist only after
// IOSettingsOptionsTest::SetUp has added the group, so a test on the plain fixture would find
// nothing there.
const char kWidth[] = "Import|PlugInGrp|PlugInUIWidth";
const char kFamily[] = "Import|PlugInGrp|PluginProductFamily";
const char kTestGroup[] = "Import|AdvOptGrp|Test";
const char kEncoding[] = "Import|AdvOptGrp|Test|Encoding";

// Takes the flag as a plain number so that tests can loop over masks and combine them with bit
// operations. The cast is needed because GetFlag accepts only the enumeration type.
bool HasFlag(const KZelProperty& node, uint32_t flag)
{
    return node.GetFlag(static_cast<ZelPropertyFlags::eZelPropertyFlags>(flag));
}

} // namespace

/// The settings with a group of test options: a time, a reference and an enumeration of
/// three items.
class IOSettingsOptionsTest : public IOSettingsTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp merely returns from that function. The macro makes
        // this one return as well, before mSettings is dereferenced.
        ASSERT_NO_FATAL_FAILURE(IOSettingsTest::SetUp());
        KZelProperty group = mSettings->AddPropertyGroup(mSettings->GetProperty("Import|AdvOptGrp"), "Test");
        ASSERT_TRUE(group.IsValid());
        ASSERT_TRUE(mSettings->AddProperty(group, "Time", DTTime, "Time").IsValid());
        ASSERT_TRUE(mSettings->AddProperty(group, "Ref", DTReference, "Ref").IsValid());
        // The handle is kept so that tests can look at the node itself and compare it with what
        // the path finds.
        mEncoding = mSettings->AddProperty(group, "Encoding", DTEnum, "Encoding");
        // The order fixes the indexes the tests rely on: Binary is 0, ASCII is 1 and Base64 is 2.
        for (const char* item : {"Binary", "ASCII", "Base64"})
            mEncoding.AddEnumValue(item);
        ASSERT_EQ(mEncoding.GetEnumCount(), 3);
    }

    KZelProperty mEncoding;
};

TEST_F(IOSettingsTest, RootAndPrefixedPaths)
{
    EXPECT_STREQ(mSettings->GetName(), "Settings");
    // The root's name alone answers the root itself, while followed by a separator and nothing
    // more it finds nothing, as the next test shows.
    EXPECT_EQ(mSettings->GetProperty("IOSRoot"), mSettings->GetRootProperty());

    const KZelProperty advanced = mSettings->GetProperty("Import|AdvOptGrp");
    ASSERT_TRUE(advanced.IsValid());
    EXPECT_STREQ(advanced.GetCStrName(), "AdvOptGrp");
    // The root's name in front is optional: both spellings give a handle to the same node.
    EXPECT_EQ(mSettings->GetProperty("IOSRoot|Import|AdvOptGrp"), advanced);
    EXPECT_EQ(mSettings->GetProperty("IOSRoot|Import"), mSettings->GetProperty("Import"));

    // From a parent the path is plain: "IOSRoot" means nothing there.
    const KZelProperty import = mSettings->GetProperty("Import");
    EXPECT_EQ(mSettings->GetProperty(import, "AdvOptGrp|Cache|CacheSize"),
              mSettings->GetProperty("Import|AdvOptGrp|Cache|CacheSize"));
    // Had the prefix been stripped here too, the first of these would answer the parent and the
    // second its AdvOptGrp child.
    EXPECT_FALSE(mSettings->GetProperty(import, "IOSRoot").IsValid());
    EXPECT_FALSE(mSettings->GetProperty(import, "IOSRoot|AdvOptGrp").IsValid());
}

TEST_F(IOSettingsTest, MalformedAndMiscasedPathsFindNothing)
{
    // Besides null and empty, the list holds stray separators at the start, middle and end, wrong
    // letter case, a doubled root name and a well-formed path to a missing leaf. "Settings|Import"
    // fails because the object's own name is no part of a path.
    const char* const paths[] = {
        nullptr,           "",
        "|",               "IOSRoot|",
        "IOSRoot||Import", "|Import",
        "Import|",         "Import||AdvOptGrp",
        "import",          "Import|advoptgrp",
        "IOSROOT",         "iosroot|Import",
        "IOSRoot|IOSRoot", "Import|AdvOptGrp|Cache|CacheSize|",
        "Settings|Import", "Import|AdvOptGrp|Nothing",
    };
    for (const char* path : paths)
        EXPECT_FALSE(mSettings->GetProperty(path).IsValid()) << (path ? path : "(null)");
}

TEST_F(IOSettingsTest, MissingOptionsReadTheDefaultAndIgnoreWrites)
{
    // Taken before the writes below, so that a node created by any of them shows up as a
    // difference.
    const std::vector<std::string> before = PathsBelow(*mSettings, "IOSRoot");
    // Four ways to miss: an absent leaf, a first name in the wrong case, an empty path and a
    // trailing separator.
    for (const char* path : {"Import|PlugInGrp|Nothing", "import|PlugInGrp|PlugInUIWidth", "", "Import|"}) {
        SCOPED_TRACE(path);
        // The defaults handed in are values such as 7, 2.5 and "text", so an answer of zero or
        // empty text would be noticed.
        EXPECT_TRUE(mSettings->GetBoolProp(path, true));
        EXPECT_EQ(mSettings->GetDoubleProp(path, 2.5), 2.5);
        EXPECT_EQ(mSettings->GetIntProp(path, 7), 7);
        EXPECT_EQ(mSettings->GetEnumProp(path, 3), 3);
        EXPECT_STREQ(mSettings->GetEnumProp(path, KString("none")), "none");
        EXPECT_EQ(mSettings->GetKTimeProp(path, KTime(11)).Get(), 11);
        EXPECT_STREQ(mSettings->GetStringProp(path, "text"), "text");
        // There is no default to hand in here; -1 means that no such item was found.
        EXPECT_EQ(mSettings->GetEnumIndex(path, "ENU"), -1);

        // None of these setters reports the miss, so their lack of effect is checked after the
        // loop by comparing paths and a value.
        mSettings->SetBoolProp(path, false);
        mSettings->SetDoubleProp(path, 1.0);
        mSettings->SetIntProp(path, 1);
        mSettings->SetEnumProp(path, 1);
        mSettings->SetEnumProp(path, KString("ENU"));
        mSettings->SetKTimeProp(path, KTime(1));
        mSettings->SetStringProp(path, "x");
        mSettings->EmptyEnumProp(path);
        mSettings->RemoveEnumPropValue(path, "ENU");
        // SetFlag does report it: false means that the path led to no node.
        EXPECT_FALSE(mSettings->SetFlag(path, ZelPropertyFlags::eZelUIHidden, true));
    }
    EXPECT_EQ(PathsBelow(*mSettings, "IOSRoot"), before);
    // One of the paths differs from kWidth only in the case of its first letter. The real option
    // still holding 500 shows that the integer write did not reach it.
    EXPECT_EQ(mSettings->GetIntProp(kWidth, 0), 500);
}

TEST_F(IOSettingsOptionsTest, TypedReadsAndWritesConvert)
{
    // One row is a write followed by a read. The read turns its result into text, so that
    // integers, doubles, times and strings can share one table and one comparison.
    struct Case
    {
        // Printed on failure, since the expected text alone would not tell which row went wrong.
        const char* mWhat;
        std::function<void(KZelIOSettings&)> mWrite;
        std::function<std::string(const KZelIOSettings&)> mRead;
        std::string mExpected;
    };
    // Copies the characters into a std::string at once, so the result does not depend on how long
    // the KString lives.
    const auto text = [](const KString& value) { return std::string(value.Buffer()); };
    // For rows that only read. An empty std::function would throw when called, so a function doing
    // nothing stands in its place.
    const auto none = [](KZelIOSettings&) {};
    // The rows run in order on the same settings, and some build on that: the text read as time is
    // the "zel" written two rows earlier. The defaults given to the reads differ from the expected
    // results, so a fallback is not mistaken for a conversion. std::to_string prints a double with
    // six decimals, hence "500.000000".
    const Case cases[] = {
        {"int", [](KZelIOSettings& s) { s.SetIntProp(kWidth, 640); },
         [](const KZelIOSettings& s) { return std::to_string(s.GetIntProp(kWidth, -1)); }, "640"},
        {"double into int truncates", [](KZelIOSettings& s) { s.SetDoubleProp(kWidth, 321.9); },
         [](const KZelIOSettings& s) { return std::to_string(s.GetIntProp(kWidth, -1)); }, "321"},
        {"text into int is parsed", [](KZelIOSettings& s) { s.SetStringProp(kWidth, "77"); },
         [](const KZelIOSettings& s) { return std::to_string(s.GetIntProp(kWidth, -1)); }, "77"},
        {"int read as double", none,
         [](const KZelIOSettings& s) { return std::to_string(s.GetDoubleProp(kWidth, -1.0)); }, "500.000000"},
        {"int read as text", none, [&](const KZelIOSettings& s) { return text(s.GetStringProp(kWidth, "x")); },
         "500"},
        {"time into int does not convert", [](KZelIOSettings& s) { s.SetKTimeProp(kWidth, KTime(9)); },
         [](const KZelIOSettings& s) { return std::to_string(s.GetIntProp(kWidth, -1)); }, "500"},
        {"bool", [](KZelIOSettings& s) { s.SetBoolProp("Import|IncludeGrp|Animation", false); },
         [](const KZelIOSettings& s) { return std::to_string(s.GetBoolProp("Import|IncludeGrp|Animation", true)); },
         "0"},
        {"text", [](KZelIOSettings& s) { s.SetStringProp(kFamily, "zel"); },
         [&](const KZelIOSettings& s) { return text(s.GetStringProp(kFamily, "x")); }, "zel"},
        {"time", [](KZelIOSettings& s) { s.SetKTimeProp("Import|AdvOptGrp|Test|Time", KTime(1234)); },
         [](const KZelIOSettings& s) {
             // Reading back 1234 rather than 5 shows that the value came from the node added in
             // SetUp.
             return std::to_string(s.GetKTimeProp("Import|AdvOptGrp|Test|Time", KTime(5)).Get());
         },
         "1234"},
        {"text read as time gives zero ticks", none,
         [](const KZelIOSettings& s) { return std::to_string(s.GetKTimeProp(kFamily, KTime(5)).Get()); }, "0"},
        {"reference read as text gives empty", none,
         [&](const KZelIOSettings& s) { return text(s.GetStringProp("Import|AdvOptGrp|Test|Ref", "x")); }, ""},
        {"enumeration read as int", [](KZelIOSettings& s) { s.SetEnumProp(kEncoding, 2); },
         [](const KZelIOSettings& s) { return std::to_string(s.GetIntProp(kEncoding, -1)); }, "2"},
    };
    for (const Case& c : cases) {
        c.mWrite(*mSettings);
        EXPECT_EQ(c.mRead(*mSettings), c.mExpected) << c.mWhat;
        // Puts the width back after each row. Without it, "int read as double" would find the 77
        // left by the row before instead of 500. The other options are not restored.
        mSettings->SetIntProp(kWidth, 500);
    }
}

// Options are asked for by path over and over: a path answers the tree as it is now, also
// after it was asked while the node was missing, or before the node went or came again.
TEST_F(IOSettingsOptionsTest, PathsAnswerNodesAddedAndRemovedSince)
{
    const char late[] = "Import|AdvOptGrp|Test|Late";
    const KZelProperty group = mSettings->GetProperty(kTestGroup);
    // Asks for the missing node several times, so that a remembered "not found" would be in place
    // before the node is made. The second path is asked in between to show that it is unaffected.
    for (int ask = 0; ask < 3; ++ask) {
        EXPECT_FALSE(mSettings->GetProperty(late).IsValid());
        EXPECT_EQ(mSettings->GetProperty(kEncoding), mEncoding);
    }

    // The node is made directly on the property, without a call on mSettings. The lookup therefore
    // cannot count on being told about the change.
    KZelProperty first = KZelProperty::Create(group, DTBool, "Late");
    ASSERT_TRUE(first.IsValid());
    // Asks twice, because the first answer after a change and a repeated one may come about in
    // different ways.
    for (int ask = 0; ask < 2; ++ask)
        EXPECT_EQ(mSettings->GetProperty(late), first) << "ask " << ask;
    // The default below is false, so true can only come from the new node.
    mSettings->SetBoolProp(late, true);
    EXPECT_TRUE(mSettings->GetBoolProp(late, false));

    // Again without mSettings. The handle is not used after this, and the path must not lead to
    // the destroyed node.
    first.DestroyRecursively();
    for (int ask = 0; ask < 2; ++ask) {
        EXPECT_FALSE(mSettings->GetProperty(late).IsValid()) << "ask " << ask;
        // The old node held true, so a value read from it would show against the default of false.
        EXPECT_FALSE(mSettings->GetBoolProp(late, false));
    }

    // Same name and place but another type, so this must be a new node and not the earlier one
    // come back. The 7 written below has to reach it.
    const KZelProperty again = KZelProperty::Create(group, DTInteger, "Late");
    ASSERT_TRUE(again.IsValid());
    EXPECT_EQ(mSettings->GetProperty(late), again);
    mSettings->SetIntProp(late, 7);
    EXPECT_EQ(mSettings->GetIntProp(late, 0), 7);
    EXPECT_EQ(mSettings->GetProperty(kEncoding), mEncoding) << "the others are found as before";
}

TEST_F(IOSettingsOptionsTest, EnumerationTextsAndIndexes)
{
    // Selecting by text ignores case; looking an index up does not.
    mSettings->SetEnumProp(kEncoding, KString("ascii"));
    EXPECT_EQ(mSettings->GetEnumProp(kEncoding, -1), 1);
    // The answer is spelled as the item is, "ASCII", not as the text that selected it.
    EXPECT_STREQ(mSettings->GetEnumProp(kEncoding, KString("none")), "ASCII");
    EXPECT_EQ(mSettings->GetEnumIndex(kEncoding, "ascii"), -1);
    EXPECT_EQ(mSettings->GetEnumIndex(kEncoding, "ASCII"), 1);
    // These forms take the node and a third argument that tells whether case is ignored. The form
    // taking a path, used above, behaves like false.
    EXPECT_EQ(mSettings->GetEnumIndex(mEncoding, "ascii", true), 1);
    EXPECT_EQ(mSettings->GetEnumIndex(mEncoding, "ascii", false), -1);
    EXPECT_TRUE(mSettings->IsEnumExist(mEncoding, "base64"));
    // The whole text must match; the beginning of "Base64" is not enough.
    EXPECT_FALSE(mSettings->IsEnumExist(mEncoding, "Base"));
    EXPECT_FALSE(mSettings->IsEnumExist(KZelProperty(), "ASCII"));

    // A text no item has changes nothing.
    mSettings->SetEnumProp(kEncoding, KString("utf"));
    // Index 1 is still that of "ASCII" selected above.
    EXPECT_EQ(mSettings->GetEnumProp(kEncoding, -1), 1);

    // No item selected, or an index past the items.
    struct Case
    {
        // The index to store, which is also what must be read back.
        int mIndex;
        const char* mText;
    };
    // With three items, 3 is the first index past the end. A negative index makes the text read
    // answer the caller's default, while one past the end gives an empty text instead.
    for (const Case& c : {Case{-1, "none"}, Case{-5, "none"}, Case{3, ""}, Case{70, ""}, Case{0, "Binary"}}) {
        mSettings->SetEnumProp(kEncoding, c.mIndex);
        // The number is kept as given, neither clamped nor refused: -5 reads back as -5, and the
        // default of 99 is not used.
        EXPECT_EQ(mSettings->GetEnumProp(kEncoding, 99), c.mIndex);
        EXPECT_STREQ(mSettings->GetEnumProp(kEncoding, KString("none")), c.mText) << c.mIndex;
    }
}

TEST_F(IOSettingsOptionsTest, RemovingAndEmptyingItems)
{
    // Removing the first item selects index 0, whatever was selected.
    mSettings->SetEnumProp(kEncoding, 2);
    // The item is spelled "Binary", so the removal ignores case. ASCII moves to index 0 and Base64
    // to 1.
    mSettings->RemoveEnumPropValue(kEncoding, "BINARY");
    ASSERT_EQ(mEncoding.GetEnumCount(), 2);
    // Base64 was selected with index 2, yet the selection is now ASCII. Code that removes the
    // first item has to select again if it wants to keep the choice.
    EXPECT_EQ(mSettings->GetEnumProp(kEncoding, -1), 0);
    EXPECT_STREQ(mSettings->GetEnumProp(kEncoding, KString("none")), "ASCII");

    // Removing another keeps the index, which may now lie past the last item.
    mSettings->SetEnumProp(kEncoding, 1);
    // Base64 was item 1 of two. One item is left while the index stays 1, so the text read below
    // comes out empty.
    mSettings->RemoveEnumPropValue(kEncoding, "base64");
    ASSERT_EQ(mEncoding.GetEnumCount(), 1);
    EXPECT_EQ(mSettings->GetEnumProp(kEncoding, -1), 1);
    EXPECT_STREQ(mSettings->GetEnumProp(kEncoding, KString("none")), "");

    // This item went earlier, and removing it again changes neither the count nor the selected
    // index.
    mSettings->RemoveEnumPropValue(kEncoding, "Binary");
    EXPECT_EQ(mEncoding.GetEnumCount(), 1);
    EXPECT_EQ(mSettings->GetEnumProp(kEncoding, -1), 1);

    // Selects nothing first, so that the 0 read after emptying proves that the index was reset and
    // not merely left alone.
    mSettings->SetEnumProp(kEncoding, -1);
    mSettings->EmptyEnumProp(kEncoding);
    EXPECT_EQ(mEncoding.GetEnumCount(), 0);
    EXPECT_EQ(mSettings->GetEnumProp(kEncoding, -1), 0);
    // An index can be stored even while there are no items. Emptying an already empty enumeration
    // still takes it back to 0.
    mSettings->SetEnumProp(kEncoding, 4);
    mSettings->EmptyEnumProp(kEncoding);
    EXPECT_EQ(mSettings->GetEnumProp(kEncoding, -1), 0);
}

TEST_F(IOSettingsTest, CreationArgumentsSetTheDisplayFlags)
{
    const KZelProperty parent = mSettings->GetProperty("Import|AdvOptGrp");
    // The first three bits are each set when the matching argument is false: visible, savable and
    // enabled. The fourth tells a group from an ordinary option.
    const uint32_t hidden = 0x4000, notSaved = 0x20, disabled = 0x80, group = 0x100;
    struct Case
    {
        bool mVisible, mSavable, mEnabled;
        // The bits expected for the three arguments. With all of them false it is 0x4000 | 0x20 |
        // 0x80, which is 0x40a0.
        uint32_t mFlags;
    };
    const Case cases[] = {
        {false, true, true, hidden},       {true, false, true, notSaved}, {true, true, false, disabled},
        {false, false, false, hidden | notSaved | disabled}, {true, true, true, 0},
    };
    // The same nodes each time: a second creation sets the flags again, clearing as well.
    for (const Case& c : cases) {
        // From the second row on the node already exists, so this call has to bring the flags of
        // the existing node in line with the new arguments.
        const KZelProperty option =
            mSettings->AddProperty(parent, "Flagged", DTBool, "", nullptr, eZelTypeNone, c.mVisible, c.mSavable,
                                   c.mEnabled);
        const KZelProperty node =
            mSettings->AddPropertyGroup(parent, "FlaggedGrp", DTString, "", c.mVisible, c.mSavable, c.mEnabled);
        // Each bit is checked for being clear as well as for being set. The last row expects none,
        // right after a row that set all three, so a flag left over would fail here.
        for (uint32_t flag : {hidden, notSaved, disabled}) {
            EXPECT_EQ(HasFlag(option, flag), (c.mFlags & flag) != 0) << std::hex << c.mFlags << " " << flag;
            EXPECT_EQ(HasFlag(node, flag), (c.mFlags & flag) != 0) << std::hex << c.mFlags << " " << flag;
        }
        EXPECT_FALSE(HasFlag(option, group));
        EXPECT_TRUE(HasFlag(node, group));
    }

    // The root form makes a group and nothing else.
    mSettings->SetFlag("Import|AdvOptGrp|FlaggedGrp", ZelPropertyFlags::eZelUIHidden, true);
    // No parent is given, so the group goes directly below the root. FlaggedGrp was hidden just
    // before so that a side effect on another node could be seen.
    const KZelProperty top = mSettings->AddPropertyGroup("Top");
    ASSERT_EQ(top.GetParent(), mSettings->GetRootProperty());
    EXPECT_TRUE(HasFlag(top, group));
    for (uint32_t flag : {hidden, notSaved, disabled})
        EXPECT_FALSE(HasFlag(top, flag));
    // Still hidden: making the new group did not touch the flags of this one.
    EXPECT_TRUE(HasFlag(mSettings->GetProperty("Import|AdvOptGrp|FlaggedGrp"), hidden));
}

TEST_F(IOSettingsTest, FlagsAndVisibilityByPath)
{
    const char path[] = "Import|AdvOptGrp|UI";
    // The result tells whether the node was found, not the state of the flag, so it is true for
    // the clearing call as well.
    EXPECT_TRUE(mSettings->SetFlag(path, ZelPropertyFlags::eZelUIDisabled, true));
    EXPECT_TRUE(mSettings->GetProperty(path).GetFlag(ZelPropertyFlags::eZelUIDisabled));
    EXPECT_TRUE(mSettings->SetFlag(path, ZelPropertyFlags::eZelUIDisabled, false));
    EXPECT_FALSE(mSettings->GetProperty(path).GetFlag(ZelPropertyFlags::eZelUIDisabled));

    const KZelProperty ui = mSettings->GetProperty(path);
    const KZelProperty child = mSettings->GetProperty("Import|AdvOptGrp|UI|GenerateLogData");
    // The second argument says whether the nodes below are included and the third whether they are
    // shown. Here the group alone is hidden and its child keeps its flag.
    mSettings->SetPropVisible(ui, false, false);
    EXPECT_TRUE(ui.GetFlag(ZelPropertyFlags::eZelUIHidden));
    EXPECT_FALSE(child.GetFlag(ZelPropertyFlags::eZelUIHidden));
    mSettings->SetPropVisible(ui, true, false);
    // Walks the nodes below the group, so that a nested one left out by the recursion is named in
    // the message.
    for (const std::string& below : PathsBelow(*mSettings, path))
        EXPECT_TRUE(mSettings->GetProperty(below.c_str()).GetFlag(ZelPropertyFlags::eZelUIHidden)) << below;
    mSettings->SetPropVisible(ui, true, true);
    EXPECT_FALSE(ui.GetFlag(ZelPropertyFlags::eZelUIHidden));
    // The version address starts hidden and is shown with the rest.
    const KZelProperty address = mSettings->GetProperty("Import|AdvOptGrp|UI|PluginVersionsURL");
    // Showing does not bring back the earlier state of each node: an option that was hidden from
    // the start becomes visible too.
    EXPECT_FALSE(address.GetFlag(ZelPropertyFlags::eZelUIHidden));
    // An invalid handle is accepted; the call only has to return.
    mSettings->SetPropVisible(KZelProperty(), true, true);
}

TEST_F(IOSettingsTest, AddingAgainKeepsTheFirstDefinitionAndWritesTheValue)
{
    const KZelProperty parent = mSettings->GetProperty("Import|AdvOptGrp");
    const int first = 5;
    // The value is passed by address with a tag naming its type, so the tag must agree with the
    // variable the pointer leads to.
    const KZelProperty option = mSettings->AddProperty(parent, "Twice", DTInteger, "First", &first, eZelTypeInt);
    PropInfo* firstInfo = mSettings->GetPropInfo(option);
    ASSERT_NE(firstInfo, nullptr);

    const double second = 2.75;
    // A different type, label and value under the same name. Only the value takes effect, and it
    // is converted to the type the option already has.
    const KZelProperty again = mSettings->AddProperty(parent, "Twice", DTDouble, "Second", &second, eZelTypeDouble);
    EXPECT_EQ(again, option);
    EXPECT_EQ(again.GetPropertyDataType(), DTInteger);
    EXPECT_STREQ(again.GetLabel(), "First");
    // The double 2.75 is cut to 2 on its way into the integer option, replacing the 5 it was
    // created with.
    EXPECT_EQ(mSettings->GetIntProp("Import|AdvOptGrp|Twice", -1), 2);
    PropInfo* info = mSettings->GetPropInfo(again);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->mLabels.GetStringAt(eLanguageENU), "First");

    // Under an invalid parent nothing is made.
    EXPECT_FALSE(mSettings->AddProperty(KZelProperty(), "Orphan", DTBool).IsValid());
    EXPECT_FALSE(mSettings->AddPropertyGroup(KZelProperty(), "Orphan").IsValid());
    const double limit = 1.0;
    // The parent comes from a lookup that fails, which yields an invalid handle like the default
    // one above.
    EXPECT_FALSE(mSettings->AddPropertyMinMax(mSettings->GetProperty("Nothing"), "Orphan", DTDouble, "", &limit,
                                              &limit, &limit)
                     .IsValid());
}

TEST_F(IOSettingsTest, EveryAddedNodeHasARecordOfSixLabels)
{
    const KZelProperty parent = mSettings->GetProperty("Import|AdvOptGrp");
    struct Case
    {
        const char* mName;
        const char* mLabel;
        const char* mEnglish;
    };
    // Without a label the English text falls back to the option's name, as the second case shows.
    for (const Case& c : {Case{"Labelled", "A label", "A label"}, Case{"Unlabelled", "", "Unlabelled"}}) {
        const KZelProperty option = mSettings->AddProperty(parent, c.mName, DTBool, c.mLabel);
        const PropInfo* info = mSettings->GetPropInfo(option);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->mReserved1, nullptr);
        EXPECT_EQ(info->mReserved2, nullptr);
        EXPECT_EQ(info->mReserved3, nullptr);
        // Must hold before the labels are read by index, hence the fatal check.
        ASSERT_EQ(info->mLabels.GetCount(), eLanguageCount);
        EXPECT_STREQ(info->mLabels.GetStringAt(eLanguageENU), c.mEnglish);
        // The label given on creation is stored as the English one. The other languages have an
        // entry too, an empty one, so it can be read without a check for its presence.
        for (int language = eLanguageDEU; language < eLanguageCount; ++language)
            EXPECT_STREQ(info->mLabels.GetStringAt(language), "");
    }
    // Every node of the common tree has one; the root was not added and has none.
    for (const std::string& path : PathsBelow(*mSettings, "IOSRoot"))
        EXPECT_NE(mSettings->GetPropInfo(mSettings->GetProperty(path.c_str())), nullptr) << path;
    // Code that walks the tree from the root has to expect null here.
    EXPECT_EQ(mSettings->GetPropInfo(mSettings->GetRootProperty()), nullptr);
    EXPECT_EQ(mSettings->GetPropInfo(KZelProperty()), nullptr);
}

TEST_F(IOSettingsTest, ASecondFillAddsNothingAndResetsTheValues)
{
    const std::vector<std::string> before = PathsBelow(*mSettings, "IOSRoot");
    // Three values moved away from their defaults, under both Import and Export, so that the
    // second fill has something to reset.
    mSettings->SetIntProp(kWidth, 640);
    mSettings->SetIntProp("Export|AdvOptGrp|Cache|CacheSize", 64);
    mSettings->SetEnumProp("Import|PlugInGrp|UILIndex", 3);

    // One call for each value of the argument; between them they reset the options changed above
    // on both sides.
    mManager->FillCommonIOSettings(*mSettings, true);
    mManager->FillCommonIOSettings(*mSettings, false);

    EXPECT_EQ(PathsBelow(*mSettings, "IOSRoot"), before);
    EXPECT_EQ(mSettings->GetIntProp(kWidth, 0), 500);
    EXPECT_EQ(mSettings->GetIntProp("Export|AdvOptGrp|Cache|CacheSize", 0), 8);
    EXPECT_EQ(mSettings->GetEnumProp("Import|PlugInGrp|UILIndex", -1), 0);
    // A second fill that appended the items again would give 12 here and 18 below.
    EXPECT_EQ(mSettings->GetProperty("Import|PlugInGrp|UILIndex").GetEnumCount(), 6);
    EXPECT_EQ(mSettings->GetProperty("Import|AdvOptGrp|UnitsGrp|UnitsSelector").GetEnumCount(), 9);
}

TEST_F(IOSettingsTest, SettingsObjectsKeepTheirOwnTrees)
{
    // Create hands back an object whose common tree is already filled, so the paths can be used at
    // once.
    KZelIOSettings* other = KZelIOSettings::Create(mManager, "Other");
    ASSERT_NE(other, nullptr);
    const char languages[] = "Import|PlugInGrp|UILIndex";
    const KZelProperty mine = mSettings->GetProperty(languages);
    const KZelProperty theirs = other->GetProperty(languages);
    ASSERT_TRUE(theirs.IsValid());
    // Equal paths in the two objects lead to separate records, which is what lets each object free
    // its own.
    EXPECT_NE(mSettings->GetPropInfo(mine), other->GetPropInfo(theirs));

    // Changes an item and a label in the first object only; the second must keep its six items and
    // its own label.
    mSettings->RemoveEnumPropValue(languages, "ENU");
    mSettings->GetProperty("Import|PlugInGrp").SetLabel("Mine");
    EXPECT_EQ(theirs.GetEnumCount(), 6);
    EXPECT_STREQ(other->GetProperty("Import|PlugInGrp").GetLabel(), "Plugin Information");

    // Each object frees only its own records.
    mSettings->Destroy();
    // The object is gone, so the pointer is cleared to keep later code, the fixture's own
    // included, from using it.
    mSettings = nullptr;
    // The record is read after the other object was destroyed, so it must not have been freed with
    // it.
    const PropInfo* info = other->GetPropInfo(theirs);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->mLabels.GetStringAt(eLanguageENU), "UI language");
    other->Destroy();
}

TEST_F(IOSettingsTest, ObjectsMadeWhileMemoryRunsOutAreWholeOrAbsent)
{
    int calls = 0;
    {
        // A first run without a limit only counts the allocations that a complete object needs.
        // The count is read before the scope ends.
        ScopedAllocationHooks count;
        KZelIOSettings* settings = KZelIOSettings::Create(mManager, "Counted");
        ASSERT_NE(settings, nullptr);
        settings->Destroy();
        calls = ScopedAllocationHooks::MallocCalls() + ScopedAllocationHooks::ReallocCalls();
    }
    ASSERT_GT(calls, 0);
    // Keeps the number of rounds to 150 at most. With 3000 calls the stride is 21, which gives 143
    // rounds; with fewer than 150 calls it is 1 and each point of failure is tried.
    const int stride = calls / 150 + 1;
    for (int allowed = 0; allowed < calls; allowed += stride) {
        KZelIOSettings* settings = nullptr;
        {
            // The limit covers the creation alone. The checks below allocate memory themselves and
            // would fail if it were still in force.
            ScopedAllocationHooks limit(allowed);
            settings = KZelIOSettings::Create(mManager, "Starved");
        }
        // Null is an accepted result. Anything else has to be usable and is examined below.
        if (!settings)
            continue;
        // Whatever was made has a record, or none when its record could not be had.
        for (const std::string& path : PathsBelow(*settings, "IOSRoot")) {
            const PropInfo* info = settings->GetPropInfo(settings->GetProperty(path.c_str()));
            // A missing record is tolerated, a partly built one is not: if it is there, it has all
            // its labels.
            if (info) {
                EXPECT_EQ(info->mLabels.GetCount(), eLanguageCount) << path;
            }
        }
        settings->Destroy();
    }
}

// The function is static, so no manager, settings object or fixture is needed.
TEST(IOSettingsMergeDescriptions, ThreeTextsAndNothingBeyond)
{
    EXPECT_STREQ(KZelIOSettings::GetFileMergeDescription(0), "Adds content to the scene.");
    EXPECT_STREQ(KZelIOSettings::GetFileMergeDescription(1),
                 "Adds new content and updates only animation on matching objects in the scene.");
    EXPECT_STREQ(KZelIOSettings::GetFileMergeDescription(2),
                 "Updates only animation on matching objects in the scene.");
    // An index outside 0 to 2, negative or very large, gives an empty text and not null, so
    // callers can use the result directly.
    for (int index : {-1, 3, 1 << 30})
        EXPECT_STREQ(KZelIOSettings::GetFileMergeDescription(index), "") << index;
}

} // namespace zeltest
