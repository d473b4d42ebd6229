// UI definition documents: the elements the importer finds, the widgets it makes, validation
// and the documents it refuses.

#include "uitest.h"

#include "support/managerfixture.h"
#include "support/regressions.h"
#include "support/scratchfolder.h"
#include "support/uidocumentchecks.h"

#include <gtest/gtest.h>

#include <libxml/tree.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace zelsdk_2012_0;
using namespace zeltest;

namespace {

// Every test gets a fresh importer on the fixture's manager. Documents are read through
// ReadDefinition or the importer itself, while Validate covers the separate check that only
// answers yes or no.
class UIImporterTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ManagerTest::SetUp());
        mImporter = KZelUIImporter::Create(mManager, "UIImporter");
        ASSERT_NE(mImporter, nullptr);
    }

    // Parses the text, asks the importer about its root and frees the tree again. The answer is
    // taken before the free, because the root belongs to the document.
    bool Validate(const std::string& xml)
    {
        // XML_PARSE_NOBLANKS drops text nodes made only of white space, so layout between elements
        // does not reach the validator.
        xmlNode* root = XmlHelper::getBufferRootNode(xml.c_str(), XML_PARSE_NOBLANKS);
        const bool valid = mImporter->ValidateUIDefinition(root);
        XmlHelper::freeXmlDoc(root);
        return valid;
    }

    KZelUIImporter* mImporter = nullptr;
};

TEST_F(UIImporterTest, ElementNamesAreReadInAnyLetterCase)
{
    // The structural elements brxui, PageInfo, Title and Fields are found in any letter case, but
    // the property made from the title keeps the spelling "tItLe".
    KZelUIDefinition* definition = ReadDefinition(*mManager, "<BrXui><pageINFO><tItLe>Glass</tItLe></pageINFO>"
                                                            "<FIELDS><Float id='ior'/></FIELDS></BrXui>");
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(TextOf(*definition, "tItLe"), "Glass") << "the title property is named as spelled";
    // The lookup is exact, so the usual spelling finds nothing in this definition.
    EXPECT_FALSE(definition->FindProperty("Title", true).IsValid());
    ASSERT_EQ(WidgetsOf(*definition).size(), 1u);
    EXPECT_EQ(KindOf(*WidgetsOf(*definition)[0]), "KZelUIWidgetFloat");
}

TEST_F(UIImporterTest, TheUIElementIsTheRootOrOneOfItsChildrenNeverDeeper)
{
    const std::string fields = "<brxui><Fields><Boolean id='on'/></Fields></brxui>";
    // The UI element is the second child here, so the search has to go past a sibling that does
    // not match.
    KZelUIDefinition* child = ReadDefinition(*mManager, "<asset><other/>" + fields + "</asset>");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(WidgetsOf(*child).size(), 1u);
    // One level further down, below "ui", the same element is out of reach for both reading and
    // validating.
    EXPECT_EQ(ReadDefinition(*mManager, "<asset><ui>" + fields + "</ui></asset>"), nullptr);
    EXPECT_FALSE(Validate("<asset><ui>" + fields + "</ui></asset>"));
    // A UI element with neither page information nor fields reads nothing.
    EXPECT_EQ(ReadDefinition(*mManager, "<brxui><Other/></brxui>"), nullptr);
}

TEST_F(UIImporterTest, TheTitleIsTrimmed)
{
    // White space is cut at both ends and the single blank inside "Frosted glass" stays. An
    // unknown element before the title is skipped, and the second Title does not replace the
    // first.
    KZelUIDefinition* definition =
        ReadDefinition(*mManager, "<brxui><PageInfo><Ignored>x</Ignored><Title>\n\t  Frosted glass \r\n </Title>"
                                  "<Title>second</Title></PageInfo></brxui>");
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(TextOf(*definition, "Title"), "Frosted glass");
    EXPECT_TRUE(WidgetsOf(*definition).empty()) << "page information alone gives no widgets";

    KZelUIDefinition* untitled = ReadDefinition(*mManager, "<brxui><PageInfo><Title/></PageInfo><Fields/></brxui>");
    ASSERT_NE(untitled, nullptr);
    // Checked apart from the text, because an empty title still makes a property and must not be
    // confused with a title that is absent.
    EXPECT_TRUE(untitled->FindProperty("Title", true).IsValid());
    EXPECT_EQ(TextOf(*untitled, "Title"), "");
    EXPECT_TRUE(WidgetsOf(*untitled).empty());
}

TEST_F(UIImporterTest, KindsAreClassesNamedExactlyAndValidationSeesEveryDepth)
{
    // Kind names, unlike the structural elements, depend on letter case: "Boolean" is a kind and
    // "boolean" is not. One unknown kind three panels down makes the whole document invalid, while
    // comments, text and processing instructions among the fields do no harm.
    const struct
    {
        const char* mFields;
        bool mValid;
    } cases[] = {
        {"<Boolean id='a'/>", true},
        {"<boolean id='a'/>", false},
        {"<StackPanel><StackPanel><StackPanel><Float/></StackPanel></StackPanel></StackPanel>", true},
        {"<StackPanel><StackPanel><StackPanel><float/></StackPanel></StackPanel></StackPanel>", false},
        {"<!-- note --><Label/>text<?pi x?>", true},
        {"", true},
    };
    for (const auto& c : cases) {
        const std::string xml = std::string("<brxui><Fields>") + c.mFields + "</Fields></brxui>";
        EXPECT_EQ(Validate(xml), c.mValid) << c.mFields;
        // Reading is more lenient than validating, so even the rows that fail validation have to
        // give a definition.
        EXPECT_NE(ReadDefinition(*mManager, xml), nullptr) << "unknown kinds are still read: " << c.mFields;
    }
    EXPECT_FALSE(Validate("<other/>"));
    // A null root is refused with false.
    EXPECT_FALSE(mImporter->ValidateUIDefinition(nullptr));

    KZelUIDefinition* definition = ReadDefinition(*mManager, "<brxui><Fields><Boolean id='a'/><boolean id='b'/>"
                                                            "</Fields></brxui>");
    ASSERT_NE(definition, nullptr);
    const auto widgets = WidgetsOf(*definition);
    ASSERT_EQ(widgets.size(), 2u);
    EXPECT_EQ(KindOf(*widgets[0]), "KZelUIWidgetBoolean");
    // A widget of unknown kind is kept in its place as the plain base class, so the order and
    // number of widgets match the document.
    EXPECT_EQ(KindOf(*widgets[1]), "KZelUIWidgetDefinition");
}

TEST_F(UIImporterTest, WidgetsKeepDocumentOrderTheirAttributesAndNestedNames)
{
    // Long enough to pass the limit on object names, which is checked at the end of this test.
    const std::string longId(5000, 'x');
    KZelUIDefinition* definition = ReadDefinition(
        *mManager,
        "<brxui><Fields><StackPanel id='top' label='Top' empty=''><Float id='inner' OnPaint='paint()'/>"
        "<Label/></StackPanel><String id='" + longId + "'/></Fields></brxui>",
        "/lib/glass.ui");
    ASSERT_NE(definition, nullptr);
    // The object name is the file name without folder and extension: "/lib/glass.ui" gives
    // "glass".
    EXPECT_STREQ(definition->GetName(), "glass");
    const auto top = WidgetsOf(*definition);
    ASSERT_EQ(top.size(), 2u);
    // Each name is the parent's name, "::" and the widget's own id.
    EXPECT_STREQ(top[0]->GetName(), "glass::top");
    EXPECT_EQ(TextOf(*top[0], "label"), "Top");
    // An empty attribute still becomes a property, so the definition can tell it from one that was
    // not written.
    EXPECT_TRUE(top[0]->FindProperty("empty", true).IsValid());
    EXPECT_EQ(TextOf(*top[0], "empty"), "");
    EXPECT_EQ(top[0]->FindProperty("label", true).GetPropertyDataType(), DTString);

    const auto nested = WidgetsOf(*top[0]);
    ASSERT_EQ(nested.size(), 2u);
    EXPECT_STREQ(nested[0]->GetName(), "glass::top::inner");
    EXPECT_EQ(TextOf(*nested[0], "OnPaint"), "paint()");
    EXPECT_STREQ(nested[1]->GetName(), "glass::top::") << "a widget without id";

    // "glass::" and the id make 5007 characters, of which 2047 are kept. Two long ids that differ
    // only after the cut would therefore give the same object name.
    EXPECT_EQ(std::string(top[1]->GetName()).size(), 2047u) << "long names are cut";
    EXPECT_EQ(TextOf(*top[1], "id").GetLen(), 5000u) << "the attribute itself is whole";
}

TEST_F(UIImporterTest, FilesNameTheirDefinitionAndUnreadableOnesAreReported)
{
    ScratchFolder folder;
    const std::string document = "<brxui><Fields><Float id='f'/></Fields></brxui>";
    // Only the last extension is dropped: "a.b.ui" gives "a.b", "plain" has none to lose, and
    // ".ui" leaves an empty name.
    const struct
    {
        const char* mFile;
        const char* mName;
    } cases[] = {{"a.b.ui", "a.b"}, {"plain", "plain"}, {".ui", ""}};
    for (const auto& c : cases) {
        WriteBytes(folder / c.mFile, document);
        KZelUIDefinition* definition = mImporter->ImportUIDefinitionFromXML((folder / c.mFile).c_str(), nullptr);
        ASSERT_NE(definition, nullptr) << c.mFile;
        EXPECT_STREQ(definition->GetName(), c.mName);
    }

    // Folders written on either system are dropped from the name.
    xmlNode* root = XmlHelper::getBufferRootNode(document.c_str());
    // Backslashes separate folders too, and the dot in the folder "x.y" must not be taken for the
    // start of the extension.
    KZelUIDefinition* windows = mImporter->ImportUIDefinitionFromXML(root, "C:\\assets\\x.y\\glass.ui", nullptr);
    ASSERT_NE(windows, nullptr);
    EXPECT_STREQ(windows->GetName(), "glass");
    // Both a missing file name and a missing root are refused with null.
    EXPECT_EQ(mImporter->ImportUIDefinitionFromXML(root, nullptr, nullptr), nullptr);
    EXPECT_EQ(mImporter->ImportUIDefinitionFromXML(nullptr, "x.ui", nullptr), nullptr);

    // The parent form connects the definition under it.
    KZelObject* parent = KZelObject::Create(mManager, "asset");
    // The same parsed tree is imported again: importing does not consume it, and the caller frees
    // it afterwards.
    KZelUIDefinition* connected = mImporter->ImportUIDefinitionFromXML(root, "glass.ui", parent);
    ASSERT_NE(connected, nullptr);
    EXPECT_EQ(parent->GetSrcObject(KZelUIDefinition::ClassId, 0), connected);
    XmlHelper::freeXmlDoc(root);

    // Counted after the good imports, so any difference at the end comes from the refused
    // documents alone.
    const int objects = mManager->GetObjectCount();
    const struct
    {
        const char* mFile;
        const char* mBytes;
    } bad[] = {
        {"malformed.ui", "<brxui><Fields><Float id='f'></Fields></brxui>"},
        {"truncated.ui", "<brxui><Fields><Float id='f'/></Fie"},
        {"empty.ui", ""},
        // An external entity is never fetched: naming one in an attribute is an error.
        {"entity.ui", "<!DOCTYPE brxui [<!ENTITY x SYSTEM 'file:///etc/passwd'>]><brxui><Fields>"
                      "<Float id='&x;'/></Fields></brxui>"},
    };
    for (const auto& b : bad) {
        WriteBytes(folder / b.mFile, b.mBytes);
        // Output is captured separately for each file, so that exactly one message naming that
        // file can be expected.
        testing::internal::CaptureStdout();
        KZelUIDefinition* definition = mImporter->ImportUIDefinitionFromXML((folder / b.mFile).c_str(), nullptr);
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_EQ(definition, nullptr) << b.mFile;
        EXPECT_EQ(said, "Error: Cannot read file " + (folder / b.mFile) + "\n");
    }
    testing::internal::CaptureStdout();
    // A file that does not exist gives the same message as one that cannot be parsed.
    EXPECT_EQ(mImporter->ImportUIDefinitionFromXML((folder / "missing.ui").c_str(), nullptr), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Cannot read file " + (folder / "missing.ui") + "\n");
    EXPECT_EQ(mManager->GetObjectCount(), objects) << "a refused document leaves nothing behind";
}

TEST_F(UIImporterTest, NestingTenThousandDeepIsReadAndValidated)
{
    // Deeper than the parser allows in a file, but a caller's own tree may be this deep.
    xmlDoc* document = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    xmlNode* ui = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("brxui"));
    // The document owns its root from here on, so the single xmlFreeDoc at the end releases the
    // whole tree.
    xmlDocSetRootElement(document, ui);
    xmlNode* level = xmlNewChild(ui, nullptr, reinterpret_cast<const xmlChar*>("Fields"), nullptr);
    // Each pass hangs a new panel under the previous one, so "level" ends as the deepest of 10000.
    for (int i = 0; i < 10000; ++i) {
        level = xmlNewChild(level, nullptr, reinterpret_cast<const xmlChar*>("StackPanel"), nullptr);
        xmlNewProp(level, reinterpret_cast<const xmlChar*>("id"), reinterpret_cast<const xmlChar*>("p"));
    }
    EXPECT_TRUE(mImporter->ValidateUIDefinition(ui));
    KZelUIDefinition* definition = mImporter->ImportUIDefinitionFromXML(ui, "deep.ui", nullptr);
    ASSERT_NE(definition, nullptr);
    int depth = 0;
    // Follows the chain while a widget has exactly one child. The deepest has none and ends the
    // loop, so the count is 10000 only if no level was lost.
    for (KZelObject* widget = definition; WidgetsOf(*widget).size() == 1; widget = WidgetsOf(*widget)[0])
        ++depth;
    EXPECT_EQ(depth, 10000);
    // One letter changes case in the deepest element only, so validation has to reach level 10000
    // to answer false.
    xmlNodeSetName(level, reinterpret_cast<const xmlChar*>("Stackpanel"));
    EXPECT_FALSE(mImporter->ValidateUIDefinition(ui)) << "the deepest widget is of no kind";
    xmlFreeDoc(document);
}

TEST_F(UIImporterTest, DefinitionsAreMadeThroughTheirClasses)
{
    KZelUIObject* object = KZelUIObject::Create(mManager, "ui");
    ASSERT_NE(object, nullptr) << "the base class makes objects too";
    EXPECT_EQ(object->GetClassId(), KZelUIObject::ClassId);
    // Counted after the first object is made, so the two refused calls below must leave the number
    // as it is.
    const int objects = mManager->GetObjectCount();
    // The cast selects the Create form that takes a parent object, which a bare nullptr would not
    // identify. A null parent gives null and makes no object.
    EXPECT_EQ(KZelUIDefinition::Create(static_cast<KZelObject*>(nullptr), "none"), nullptr);
    EXPECT_EQ(KZelUIWidgetDefinition::Create(static_cast<KZelObject*>(nullptr), "none"), nullptr);
    EXPECT_EQ(mManager->GetObjectCount(), objects);
}

// The fuzz target's seeds and every input that once failed it keep the target's promises.
TEST_F(UIImporterTest, FuzzInputsKeepTheReadersPromises)
{
    // Both sources are put into one list: the stored regression inputs first, then the seed files
    // from the fuzz corpus.
    std::vector<RegressionInput> inputs = RegressionInputs("assets", "uidefinition");
    const std::filesystem::path seeds = std::filesystem::path(ZEL_SOURCE_DIR) / ".." / "fuzz" / "corpus" / "uidefinition";
    for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
        // Opened as binary so that the bytes reach the reader unchanged on every platform.
        std::ifstream file(entry.path(), std::ios::binary);
        inputs.push_back({entry.path().filename().string(),
                          std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>())});
    }
    // Without this an empty list would run no check and still pass the loop.
    ASSERT_FALSE(inputs.empty());
    int imported = 0;
    for (const RegressionInput& input : inputs) {
        // mBroken is expected to be empty; otherwise its text is shown together with the name of
        // the input.
        const UIDocumentOutcome outcome = CheckUIDocument(*mManager, input.mBytes);
        EXPECT_EQ(outcome.mBroken, "") << input.mName;
        imported += outcome.mImported ? 1 : 0;
    }
    // A reader that refused everything could keep its promises too, so at least one input has to
    // be imported.
    EXPECT_GT(imported, 0);
}

} // namespace
