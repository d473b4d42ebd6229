/*
 * Compares the text that KZelDumper prints for small object graphs with the exact output expected.
 * Most tests build objects under the fixture's manager, dump them into a temporary file through
 * Capture() and examine the returned string. Expected texts are assembled at run time, because
 * unique ids appear both in the column at the start of a line and in references to objects already
 * printed. Further tests cover the limits set by the options, very deep nesting, and the different
 * ways to give the dumper a stream.
 */
#include "../support/managerfixture.h"
#include "../support/scratchfolder.h"

#include "core/kzeldumper.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeldatatype.h"
#include "object/kzelobject.h"
#include "scene/kzeldocument.h"
#include "shading/kzelbindingtable.h"
#include "shading/kzelimplementation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

using namespace zelsdk_2012_0;

namespace {

std::string Id(const KZelObject* object) { return std::to_string(object->GetUniqueID()); }

/// The id column: the id left-justified in eight characters.
std::string IdColumn(const KZelObject* object)
{
    // Ids longer than eight characters are kept whole; only shorter ones are padded.
    std::string id = Id(object);
    id.resize(std::max<size_t>(id.size(), 8), ' ');
    return id;
}

class DumperTest : public zeltest::ManagerTest
{
protected:
    static std::string Capture(const std::function<void(KZelDumper&)>& dump)
    {
        std::FILE* file = std::tmpfile();
        // ASSERT macros return without a value and cannot be used in a function returning a
        // string, so the failure is recorded here and the early return follows by hand.
        EXPECT_NE(file, nullptr);
        if (!file)
            return "";
        {
            // The dumper is destroyed before the file is measured. It must leave a stream it was
            // handed open, because the code below goes on using it.
            KZelDumper dumper(file);
            dump(dumper);
        }
        // The position after the last write is the length of the dump. The rewind that follows is
        // also required by the C library between writing and reading the same stream.
        std::string text(static_cast<size_t>(std::ftell(file)), '\0');
        std::rewind(file);
        text.resize(std::fread(&text[0], 1, text.size(), file));
        std::fclose(file);
        return text;
    }
    static std::string Dump(const KZelObject* object, const KZelDumperOptions& options = KZelDumperOptions())
    {
        return Capture([&](KZelDumper& dumper) { dumper.Dump(object, options); });
    }

    /// a, with a double and a text property, holding b, which holds a back.
    void MakeCycle()
    {
        mA = KZelObject::Create(mManager, "a");
        mB = KZelObject::Create(mA, "b");
        // Closes the cycle: b is already connected to a, and now a is connected to b. An ASSERT
        // that fails in this helper leaves only the helper, and the calling test goes on.
        ASSERT_TRUE(mB->ConnectSrcObject(mA));
        const double size = 1.5;
        ASSERT_TRUE(KZelProperty::Create(mA, DTDouble, "Size").Set(&size, eZelTypeDouble));
        const KString label("x");
        ASSERT_TRUE(KZelProperty::Create(mA, DTString, "Label").Set(&label, eZelTypeString));
    }

    KZelObject* mA = nullptr;
    KZelObject* mB = nullptr;
};

} // namespace

// Each object is printed once in full, then as a reference; its properties follow its
// connections.
TEST_F(DumperTest, ObjectsArePrintedOnceThenReferenced)
{
    MakeCycle();
    // Each level indents by ". " after an id column of eight characters, left blank on lines
    // without an id. The line inside b shows only a's id, since a is already being printed;
    // without that the dump would never end.
    EXPECT_EQ(Dump(mA), "\n" + IdColumn(mA) + "a [KZelObject]  {" +           //
                            "\n" + IdColumn(mB) + ". connect-to -> b [KZelObject]  {" + //
                            "\n        . . connect-to -> " + Id(mA) +             //
                            "\n        . }" +                                     //
                            "\n        . Size [Number] { 1.500000 }" +            //
                            "\n        . Label [KString] { x }" +                 //
                            "\n        }");
    EXPECT_EQ(Capture([&](KZelDumper& dumper) { dumper.Dump(mA->FindProperty("Label")); }),
              "\n        Label [KString] { x }");
}

TEST_F(DumperTest, OptionsLimitWhatIsPrinted)
{
    MakeCycle();
    struct Case
    {
        const char* mWhat;
        std::function<void(KZelDumperOptions&)> mSet;
        std::string mExpected;
    };
    // Entries past mMaxEntries appear as 0, while connections and properties past their own limits
    // vanish without a trace. A negative limit acts like 0, so the last case shows no properties.
    // With ids off, the id column of an object line is filled with dots and references use the
    // name.
    const Case cases[] = {
        {"one full entry", [](KZelDumperOptions& o) { o.mMaxEntries = 1; },
         "\n" + IdColumn(mA) + "a [KZelObject]  {\n        . connect-to -> 0\n        . 0\n        . 0\n        }"},
        {"names instead of ids", [](KZelDumperOptions& o) { o.mShowUniqueId = false; },
         "\n. . . . a [KZelObject]  {\n. . . . . connect-to -> b [KZelObject]  {\n        . . connect-to -> a"
         "\n        . }\n        . Size [Number] { 1.500000 }\n        . Label [KString] { x }\n        }"},
        {"no connections, one child",
         [](KZelDumperOptions& o) {
             o.mMaxConnections = 0;
             o.mMaxChildren = 1;
         },
         "\n" + IdColumn(mA) + "a [KZelObject]  {\n        . Size [Number] { 1.500000 }\n        }"},
        {"nothing nested", [](KZelDumperOptions& o) { o.mMaxConnections = o.mMaxChildren = 0; },
         "\n" + IdColumn(mA) + "a [KZelObject]  { }"},
        {"wider indent, negative limits",
         [](KZelDumperOptions& o) {
             o.mIndentWidth = 4;
             o.mMaxChildren = -1;
         },
         "\n" + IdColumn(mA) + "a [KZelObject]  {\n" + IdColumn(mB) + ". . connect-to -> b [KZelObject]  {" +
             "\n        . . . . connect-to -> " + Id(mA) + "\n        . . }\n        }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        // Fresh defaults for each case, so one case's limits do not carry over to the next.
        KZelDumperOptions options;
        c.mSet(options);
        EXPECT_EQ(Dump(mA, options), c.mExpected);
    }
}

// References, implementations, binding entries and documents.
TEST_F(DumperTest, ReferencesImplementationsBindingsAndDocuments)
{
    KZelDocument* document = KZelDocument::Create(mManager, "doc");
    KZelBindingTable* table = KZelBindingTable::Create(document, "table");
    ASSERT_NE(table, nullptr);
    KZelBindingTableEntry& first = table->AddNewEntry();
    first.SetSource("DiffuseColor");
    first.SetEntryType("KZelPropertyEntry", true);
    first.SetDestination("color");
    first.SetEntryType("ZelSemanticEntry", false);
    // An entry left as created prints empty names and the type ZelUnknownEntry on both sides.
    table->AddNewEntry();

    const std::string head = "\n" + IdColumn(table) + "table [KZelBindingTable] <doc> {";
    // The table's own properties follow its entries.
    const std::string properties = "\n        . TargetName [KString] {  }\n        . TargetType [KString] {  }"
                                   "\n        . CodeAbsoluteURL [XRefUrl] {  }\n        . CodeRelativeURL [XRefUrl] {  }"
                                   "\n        . CodeTAG [KString] { shader }\n        . DescAbsoluteURL [XRefUrl] {  }"
                                   "\n        . DescRelativeURL [XRefUrl] {  }\n        . DescTAG [KString] { shader }"
                                   "\n        }";
    EXPECT_EQ(Dump(table), head + "\n        . DiffuseColor [KZelPropertyEntry] <=> color [ZelSemanticEntry]" +
                               "\n        .  [ZelUnknownEntry] <=>  [ZelUnknownEntry]" + properties);
    KZelDumperOptions options;
    options.mBindingEntries = 0;
    EXPECT_EQ(Dump(table, options), head + properties);
    // Adds to the option set above, so the entries stay hidden as well. Without the document name
    // two spaces remain before the brace.
    options.mShowDocument = false;
    EXPECT_EQ(Dump(table, options), "\n" + IdColumn(table) + "table [KZelBindingTable]  {" + properties);

    KZelObject* shaded = KZelObject::Create(mManager, "shaded");
    KZelImplementation* implementation = KZelImplementation::Create(mManager, "implementation");
    ASSERT_TRUE(shaded->AddImplementation(implementation));
    KZelObject* reference = shaded->Clone(KZelObject::eZelCloneReference);
    ASSERT_NE(reference, nullptr);
    ASSERT_EQ(reference->GetReferenceTo(), shaded);
    // The clone leads to its original, and the original to its implementation, so each step sits
    // one level deeper: one dot pair before reference-to, two before implementation and three
    // before the implementation's properties.
    const std::string text = Dump(reference);
    EXPECT_EQ(text.find("\n" + IdColumn(reference) + "shaded [KZelObject]  {"), 0u);
    EXPECT_NE(text.find("\n" + IdColumn(shaded) + ". reference-to -> shaded [KZelObject]  {"), std::string::npos);
    EXPECT_NE(text.find("\n" + IdColumn(implementation) + ". . implementation -> implementation [KZelImplementation]"),
              std::string::npos);
    EXPECT_NE(text.find("\n        . . . ShaderLanguage [KString] { MentalRaySL }"), std::string::npos);
    // Starts again from the defaults, or the binding and document settings from above would still
    // apply.
    options = KZelDumperOptions();
    options.mFollowReference = false;
    EXPECT_EQ(Dump(reference, options).find("reference-to"), std::string::npos);
    options = KZelDumperOptions();
    options.mMaxImplementations = 0;
    EXPECT_EQ(Dump(shaded, options).find("implementation ->"), std::string::npos);
}

// Deep nesting neither widens the padding past 134 characters nor runs out of stack.
TEST_F(DumperTest, DeepNesting)
{
    KZelObject* top = KZelObject::Create(mManager, "top");
    KZelObject* bottom = top;
    const int depth = 20000;
    for (int i = 0; i < depth; ++i)
        bottom = KZelObject::Create(bottom, "link");
    KZelDumperOptions options;
    // With ids off, the first column is always eight characters wide, which the fixed offset in
    // the loop below relies on.
    options.mShowUniqueId = false;
    const std::string text = Dump(top, options);
    // After the id column, each line's padding runs up to its prefix, name or brace.
    size_t lines = 0;
    size_t widest = 0;
    for (size_t start = text.find('\n'); start != std::string::npos; start = text.find('\n', start + 1)) {
        ++lines;
        // Skips the newline and the eight column characters, then measures the run of dots and
        // spaces. At two characters a level, the limit of 134 is reached at level 67.
        const size_t padding = text.find_first_not_of(". ", start + 9);
        widest = std::max(widest, padding - (start + 9));
    }
    EXPECT_EQ(widest, 134u);
    // There are 20001 objects. The innermost is empty and closes on its own line, so 20000 closing
    // lines are added, giving 40001.
    EXPECT_EQ(lines, static_cast<size_t>(2 * depth + 1)) << "every object opens a line; all but the last close on one";
}

TEST_F(DumperTest, StreamsAndNothingToDump)
{
    MakeCycle();
    zeltest::ScratchFolder folder;
    const std::string path = folder / "dump.txt";
    {
        // The inner block ends the dumper's life before the file is read, so its output must have
        // reached the disk by then.
        KZelDumper dumper(path.c_str(), "w");
        ASSERT_NE(dumper.GetFile(), nullptr);
        dumper.Dump(mB);
    }
    EXPECT_EQ(zeltest::ReadBytes(path).find("\n" + IdColumn(mB) + "b [KZelObject]  {"), 0u);

    // Opening for writing does not create the missing folder, so the dumper has no stream and the
    // Dump call below must simply return.
    KZelDumper unopened((folder / "missing/dump.txt").c_str(), "w");
    EXPECT_EQ(unopened.GetFile(), nullptr);
    unopened.Dump(mA);
    EXPECT_EQ(KZelDumper().GetFile(), stdout);
    EXPECT_EQ(Capture([](KZelDumper& dumper) {
                  // The cast selects the object overload, as a bare nullptr does not say which
                  // kind of pointer is meant. Neither a null object nor an empty property may
                  // print even a newline.
                  dumper.Dump(static_cast<const KZelObject*>(nullptr));
                  dumper.Dump(KZelProperty());
              }),
              "");
}
