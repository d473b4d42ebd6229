/*
 * Checks writing, loading and walking XML through two helpers built on libxml2. Documents are
 * loaded from a string, a file or a callback that delivers blocks, and a successful load returns a
 * root node whose document the test has to free, mostly through Loaded. Failures must show in the
 * result and the error text, with nothing printed, so some tests capture the output streams.
 * Streamed reads are held against memory reads of the same bytes. Stored regression inputs go
 * through the same kinds of checks as the handwritten documents.
 */
#include "core/xmlhelper.h"

#include "support/regressions.h"
#include "support/scratchfolder.h"
#include "support/xmlhelperchecks.h"

#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::ReadBytes;
using zeltest::ScratchFolder;
using zeltest::WriteBytes;
using zeltest::XmlFeed;
using zeltest::XmlFeedBlock;

namespace {

// Frees a document read by the helper when the test ends.
struct Loaded
{
    // Takes over the document behind the root, so an instance must not be copied: both copies
    // would free it. The root may be null after a failed load.
    explicit Loaded(xmlNode* root) : root(root) {}
    ~Loaded() { XmlHelper::freeXmlDoc(root); }
    xmlNode* root;
};

std::string TextOf(const xmlNode* node)
{
    // libxml2 returns a newly allocated string that the caller releases with xmlFree, so the
    // characters are copied before that. A null result reads as an empty text.
    xmlChar* content = xmlNodeGetContent(node);
    const std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

// Nested entities, ten references per level: b stands for 10 copies of "lol", c for 100, and i for
// 100 million, which is 300 million characters out of a document of well under a kilobyte.
const char* kLaughs = R"(<?xml version="1.0"?>
<!DOCTYPE l [
 <!ENTITY a "lol">
 <!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">
 <!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">
 <!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">
 <!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;">
 <!ENTITY f "&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;">
 <!ENTITY g "&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;">
 <!ENTITY h "&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;">
 <!ENTITY i "&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;">
]>
<l a="x">&i;</l>)";

} // namespace

TEST(EasyXmlWriterTest, WritesEscapedTextThatReadsBack)
{
    ScratchFolder folder;
    const std::string path = folder / "out.xml";
    EasyXmlWriter writer;
    EXPECT_TRUE(writer.StartElement("a"));
    EXPECT_TRUE(writer.AddAttr("k", "v \"<&>\""));
    // The last two bytes are one accented letter in UTF-8. It must survive the round trip along
    // with the characters that need escaping.
    EXPECT_TRUE(writer.WriteElement("b", "x < y & z > \xC3\xA9"));
    EXPECT_TRUE(writer.StartElement("c"));
    EXPECT_TRUE(writer.WriteContent("1 < 2"));
    EXPECT_TRUE(writer.EndElement());
    EXPECT_TRUE(writer.EndElement());
    EXPECT_TRUE(writer.WriteElement("after", "root ended")) << "becomes a child of the root";
    ASSERT_TRUE(writer.Save(path.c_str()));

    // The raw bytes are checked before parsing because a round trip alone would not show how the
    // text was escaped or which encoding was declared.
    const std::string text = ReadBytes(path);
    EXPECT_NE(text.find("x &lt; y &amp; z &gt;"), std::string::npos) << text;
    EXPECT_NE(text.find("encoding=\"utf-8\""), std::string::npos) << text;

    KString error;
    Loaded doc(XmlHelper::getFileRootNode(path.c_str(), 0, nullptr, &error));
    ASSERT_NE(doc.root, nullptr) << error.Buffer();
    // The element was written as "a", so this match shows that isTag ignores case.
    EXPECT_TRUE(XmlHelper::isTag(doc.root, "A"));
    EXPECT_EQ(XmlHelper::getStringProp(doc.root, "k"), "v \"<&>\"");
    xmlNode* b = XmlHelper::findFirstChild(doc.root, "b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(TextOf(b), "x < y & z > \xC3\xA9");
    EXPECT_EQ(TextOf(XmlHelper::findFirstChild(doc.root, "c")), "1 < 2");
    EXPECT_NE(XmlHelper::findFirstChild(doc.root, "after"), nullptr);
}

TEST(EasyXmlWriterTest, OneFailureFailsEverythingAfter)
{
    ScratchFolder folder;
    const struct
    {
        const char* what;
        // A plain function pointer suffices because the lambdas capture nothing and receive the
        // writer as an argument.
        bool (*step)(EasyXmlWriter&);
    } failures[] = {
        {"end with nothing open", [](EasyXmlWriter& w) { return w.EndElement(); }},
        {"content with nothing open", [](EasyXmlWriter& w) { return w.WriteContent("x"); }},
        {"attribute with nothing open", [](EasyXmlWriter& w) { return w.AddAttr("k", "v"); }},
        {"a name XML cannot hold", [](EasyXmlWriter& w) { return w.StartElement("a b"); }},
        {"a control character", [](EasyXmlWriter& w) { return w.WriteElement("e", "bell\x07"); }},
        {"text that is not UTF-8", [](EasyXmlWriter& w) { return w.WriteElement("e", "\xFF"); }},
    };
    for (const auto& failure : failures) {
        EasyXmlWriter writer;
        // The label decides the setup, so its wording is part of the test. With "nothing open" in
        // it, WriteElement makes a root and closes it again; otherwise StartElement leaves the
        // root open for the step.
        if (std::string(failure.what).find("nothing open") == std::string::npos)
            ASSERT_TRUE(writer.StartElement("root"));
        else
            ASSERT_TRUE(writer.WriteElement("root", "r")); // a root, but nothing open
        EXPECT_FALSE(failure.step(writer)) << failure.what;
        EXPECT_FALSE(writer.IsGood()) << failure.what;
        // This call would be valid on a fresh writer. It fails because the earlier error sticks,
        // and for the same reason Save must not create a file.
        EXPECT_FALSE(writer.StartElement("later")) << failure.what;
        const std::string path = folder / "never.xml";
        EXPECT_FALSE(writer.Save(path.c_str())) << failure.what;
        EXPECT_FALSE(std::filesystem::exists(path)) << failure.what;
    }
    EasyXmlWriter empty;
    EXPECT_FALSE(empty.Save((folder / "empty.xml").c_str())) << "no root";
}

TEST(EasyXmlWriterTest, SaveReplacesOnlyWhenWritten)
{
    ScratchFolder folder;
    const std::string path = folder / "doc.xml";
    WriteBytes(path, "old");
    EasyXmlWriter writer;
    ASSERT_TRUE(writer.WriteElement("new", "n"));
    // The parent folder does not exist, so this Save fails. That does not spoil the writer: the
    // next Save, to a valid path, must succeed.
    EXPECT_FALSE(writer.Save((folder / "missing/doc.xml").c_str()));
    ASSERT_TRUE(writer.Save(path.c_str()));
    EXPECT_NE(ReadBytes(path).find("<new>n</new>"), std::string::npos);
    // One entry in the folder means the old file was replaced and no temporary file was left
    // beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()), 1);
}

TEST(XmlHelperTest, TypedPropertyGetters)
{
    Loaded doc(XmlHelper::getBufferRootNode(
        R"(<e yes="Yes" one="1" off="DISABLED" on="on" n="12abc" bad="abc" sp=" 7" plus="+3" neg="-4"
              huge="99999999999" f="1.5" fe="2.5e1x" fbad="x" empty=""/>)"));
    ASSERT_NE(doc.root, nullptr);
    const struct
    {
        const char* name;
        bool expected;
    } bools[] = {{"yes", true}, {"one", false}, {"off", false}, {"on", true}, {"missing", false}, {"empty", false}};
    // Words such as "Yes" and "DISABLED" are recognized in either case. The value "1" is not, so
    // it gives the default just as a missing or empty attribute does, which is why these three are
    // asked again with the opposite default.
    for (const auto& c : bools) {
        EXPECT_EQ(XmlHelper::getBoolProp(doc.root, c.name, false), c.expected) << c.name;
        if (std::string(c.name) == "one" || std::string(c.name) == "missing" || std::string(c.name) == "empty") {
            EXPECT_TRUE(XmlHelper::getBoolProp(doc.root, c.name, true)) << c.name << " gives the default";
        }
    }
    const struct
    {
        const char* name;
        int expected;
    } ints[] = {{"n", 12}, {"bad", -1}, {"sp", 7}, {"plus", 3}, {"neg", -4}, {"huge", -1}, {"missing", -1}, {"empty", -1}};
    // Leading digits are enough, so "12abc" gives 12, and a leading space or sign is accepted.
    // Text without a number and 99999999999, which does not fit a 32-bit int, give the default -1.
    for (const auto& c : ints)
        EXPECT_EQ(XmlHelper::getIntProp(doc.root, c.name, -1), c.expected) << c.name;
    const struct
    {
        const char* name;
        float expected;
    } floats[] = {{"f", 1.5f}, {"fe", 25.0f}, {"fbad", -2.0f}, {"missing", -2.0f}, {"neg", -4.0f}};
    // The same prefix rule holds here: "2.5e1x" is read as 2.5e1 = 25 and the trailing x is
    // ignored.
    for (const auto& c : floats)
        EXPECT_EQ(XmlHelper::getFloatProp(doc.root, c.name, -2.0f), c.expected) << c.name;

    EXPECT_EQ(XmlHelper::getStringProp(doc.root, "missing", "dflt"), "dflt");
    EXPECT_EQ(XmlHelper::getStringProp(doc.root, "missing"), "");
    // hasProp separates an empty attribute from a missing one, which getStringProp without a
    // default cannot do.
    EXPECT_TRUE(XmlHelper::hasProp(doc.root, "empty"));
    EXPECT_FALSE(XmlHelper::hasProp(doc.root, "missing"));
    EXPECT_TRUE(XmlHelper::setStringProp(doc.root, "made", "m"));
    EXPECT_EQ(XmlHelper::getStringProp(doc.root, "made"), "m");
    EXPECT_FALSE(XmlHelper::setStringProp(doc.root, "bad name", "m"));
}

TEST(XmlHelperTest, FindingAndWalking)
{
    Loaded doc(XmlHelper::getBufferRootNode("<r><a><target/></a><B/><b/>text<skip><hidden/></skip></r>"));
    ASSERT_NE(doc.root, nullptr);
    EXPECT_EQ(XmlHelper::findFirstNode(doc.root, "target"), nullptr) << "grandchildren are not searched";
    // The search includes the node it is given, so the root itself is the match here.
    EXPECT_EQ(XmlHelper::findFirstNode(doc.root, "R"), doc.root);
    xmlNode* b = XmlHelper::findFirstChild(doc.root, "b");
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(b->name), "B") << "the first match, case ignored";

    std::vector<std::string> visited;
    // The callback is a plain function without captures, so the list it fills travels through the
    // void pointer.
    XmlHelper::recurseRead(doc.root, [](xmlNode* node, void* data) {
        auto& names = *static_cast<std::vector<std::string>*>(data);
        names.emplace_back(node->type == XML_TEXT_NODE ? "#text" : reinterpret_cast<const char*>(node->name));
        // Returning false at "skip" keeps its child "hidden" out of the list, while "skip" itself
        // has already been recorded.
        return !XmlHelper::isTag(node, "skip");
    }, &visited);
    EXPECT_EQ(visited, (std::vector<std::string>{"r", "a", "target", "B", "b", "#text", "skip"}));
}

TEST(XmlHelperTest, DeepTreesAreWalkedWithoutRecursion)
{
    xmlDoc* document = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    xmlNode* node = xmlNewDocNode(document, nullptr, reinterpret_cast<const xmlChar*>("n"), nullptr);
    xmlDocSetRootElement(document, node);
    // Each new node becomes the child of the one before, giving a chain 200000 levels below the
    // root. A walk that called itself per level could exhaust the stack.
    for (int i = 0; i < 200000; ++i)
        node = xmlNewChild(node, nullptr, reinterpret_cast<const xmlChar*>("n"), nullptr);
    int count = 0;
    XmlHelper::recurseRead(xmlDocGetRootElement(document), [](xmlNode*, void* data) {
        ++*static_cast<int*>(data);
        return true;
    }, &count);
    EXPECT_EQ(count, 200001);
    // The document was built by hand, so it is passed directly here, where Loaded passes a root
    // node.
    XmlHelper::freeXmlDoc(document);
}

namespace {

// The names the walk visits, in order; a node met twice ends the walk and is reported.
std::vector<std::string> WalkOnce(xmlNode* root)
{
    struct Walk
    {
        std::set<const xmlNode*> seen;
        std::vector<std::string> names;
    } walk;
    XmlHelper::recurseRead(root, [](xmlNode* node, void* data) {
        Walk& walk = *static_cast<Walk*>(data);
        // Nodes are recognized by address, so different elements with the same name do not count
        // as met twice.
        if (!walk.seen.insert(node).second) {
            walk.names.push_back("again");
            return false;
        }
        walk.names.push_back(node->name ? reinterpret_cast<const char*>(node->name) : "?");
        // The limit stops a runaway walk after 100000 names. Callers can tell that it was hit from
        // the length of the list.
        return walk.names.size() < 100000;
    }, &walk);
    return walk.names;
}

} // namespace

// An entity reference leads into the document type, whose declarations lead back to the
// references: the walk visits the reference and never enters it.
TEST(XmlHelperTest, EntityReferencesAreVisitedButNotEntered)
{
    // No parse options are given, so the entity references stay in the tree as nodes of their own
    // instead of being replaced by their text.
    Loaded doc(XmlHelper::getBufferRootNode("<!DOCTYPE x[<!ENTITY a \"t\"><!ENTITY b \"&a;\">]><x>&b;<y>&a;</y></x>"));
    ASSERT_NE(doc.root, nullptr);
    EXPECT_EQ(WalkOnce(doc.root), (std::vector<std::string>{"x", "b", "y", "a"}));
    xmlNode* reference = doc.root->children;
    ASSERT_EQ(reference->type, XML_ENTITY_REF_NODE);
    // In libxml2 the children pointer of a reference leads to the entity's declaration. Following
    // it would reach the declarations of a and b, which are not children in the document.
    EXPECT_EQ(XmlHelper::findFirstChild(reference, "a"), nullptr);
    EXPECT_EQ(XmlHelper::findFirstChild(reference, "b"), nullptr);
}

// Inputs that once failed the fuzz target: each parses to an error or to a tree that the walk
// visits node by node, once each.
TEST(XmlHelperTest, FuzzRegressionsGiveAnErrorOrATreeWalkedOnce)
{
    const std::vector<zeltest::RegressionInput> inputs = zeltest::RegressionInputs("core", "xmlhelper");
    // Without this check, an empty set of inputs would let the test pass having tested nothing.
    ASSERT_FALSE(inputs.empty());
    for (const zeltest::RegressionInput& input : inputs) {
        KString error;
        // The bytes are passed as a C string, so the parsed document ends at the first zero byte.
        Loaded doc(XmlHelper::getBufferRootNode(input.mBytes.c_str(), 0, nullptr, &error));
        if (!doc.root) {
            EXPECT_FALSE(error.IsEmpty()) << input.mName;
            continue;
        }
        const std::vector<std::string> names = WalkOnce(doc.root);
        EXPECT_EQ(std::count(names.begin(), names.end(), "again"), 0) << input.mName;
        EXPECT_LT(names.size(), 100000u) << input.mName;
    }
}

TEST(XmlHelperTest, BadDocumentsFailThroughTheResultAlone)
{
    ScratchFolder folder;
    const struct
    {
        const char* what;
        const char* text;
    } cases[] = {
        {"malformed", "<a><b></a>"},
        {"empty", ""},
        {"nested entities", kLaughs},
        {"not XML", "\xFF\xFE garbage"},
    };
    for (const auto& c : cases) {
        // The second set asks libxml2 to expand entities, lift its size limits and load external
        // document types. The nested entities must be refused even then.
        for (int options : {0, XML_PARSE_NOENT | XML_PARSE_HUGE | XML_PARSE_DTDLOAD}) {
            // Capturing starts anew for each combination, so output is blamed on the right case.
            // Both streams are fetched before the next round starts capturing again.
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            KString error;
            xmlNode* root = XmlHelper::getBufferRootNode(c.text, options, nullptr, &error);
            EXPECT_EQ(root, nullptr) << c.what;
            XmlHelper::freeXmlDoc(root);
            EXPECT_FALSE(error.IsEmpty()) << c.what;
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.what;
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what;
        }
    }
    const std::string missing = folder / "missing.xml";
    KString error;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(XmlHelper::getFileRootNode(missing.c_str(), 0, nullptr, &error), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(std::string(error.Buffer()).rfind("Cannot read file " + missing, 0), 0u) << error.Buffer();
    EXPECT_EQ(XmlHelper::getBufferRootNode(nullptr), nullptr);

    // A file whose bytes its declared encoding cannot convert: libxml2 reports this one
    // outside the parser's context.
    const std::string unconvertible = folder / "unconvertible.xml";
    FILE* file = std::fopen(unconvertible.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("<?xml version=\"1.0\" encoding=\"EUC-JP\"?><a>\x8E\xFF\xFE</a>", file);
    std::fclose(file);
    testing::internal::CaptureStderr();
    EXPECT_EQ(XmlHelper::getFileRootNode(unconvertible.c_str(), 0, nullptr, &error), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(error.IsEmpty());
}

TEST(XmlHelperTest, ExternalEntitiesAreNeverRead)
{
    ScratchFolder folder;
    const std::string secret = folder / "secret.txt";
    // The uppercase marker is written to the two side files and not to the documents, so finding
    // it in a tree means that one of those files was read.
    WriteBytes(secret, "SECRET");
    WriteBytes(folder / "secret.dtd", "<!ENTITY leak \"SECRET\">");
    // Three ways to pull in another file: a general entity whose content is the file, a parameter
    // entity that brings in declarations, and an external document type.
    const std::string documents[] = {
        "<!DOCTYPE r [<!ENTITY e SYSTEM \"file://" + secret + "\">]><r>&e;</r>",
        "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://" + folder / "secret.dtd" + "\"> %p;]><r>&leak;</r>",
        "<!DOCTYPE r SYSTEM \"file://" + folder / "secret.dtd" + "\"><r>&leak;</r>",
    };
    for (const std::string& text : documents) {
        const std::string path = folder / "doc.xml";
        WriteBytes(path, text);
        xmlParserCtxt* context = xmlNewParserCtxt();
        // Each document is read once without a context and once with one supplied by the caller,
        // since the ban on external files must hold for both.
        for (xmlParserCtxt* used : {static_cast<xmlParserCtxt*>(nullptr), context}) {
            Loaded doc(XmlHelper::getFileRootNode(path.c_str(), XML_PARSE_NOENT | XML_PARSE_DTDLOAD, used));
            // Either outcome is accepted: the load may fail, or it may give a tree that lacks the
            // marker.
            if (doc.root) {
                EXPECT_EQ(TextOf(doc.root).find("SECRET"), std::string::npos) << text;
            }
        }
        xmlFreeParserCtxt(context);
    }
}

TEST(XmlHelperTest, ErrorPrintsOnlyItsTexts)
{
    testing::internal::CaptureStdout();
    // The first %s takes "x" and the second prints the null as (null). %d is copied as it stands,
    // %% becomes one percent sign, and the last %s stays because no text is left for it.
    XmlHelper::Error("bad %s in %s %d%% %s", "x", nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: bad x in (null) %d% %s\n");
}

TEST(XmlHelperTest, StreamedReadsGiveTheTreeOfTheMemoryRead)
{
    const std::string documents[] = {
        "<r><a>1 2 3</a><b>x&amp;y&#x33;<![CDATA[z]]>w&lt;</b>\n  <c>  </c><d/>tail</r>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>caf\xE9 \xE9t\xE9<a>\xFC</a></r>",
        "<!DOCTYPE r [<!ENTITY e \"in &#x41; entity\">]><r>before &e; after<a>&e;&e;</a></r>",
        "<r>" + std::string(9000, ' ') + "<a>" + std::string(20000, 'x') + "&#x42;" + std::string(9000, 'y') +
            "</a></r>",
        // Sections read as text, the last one empty.
        "<r b=\"Yes\"><![CDATA[c]]>tpi x?><![CDATA[]]></r>",
        // Empty sections read as text where no text is being grown: alone, after an element
        // or a comment, before text, and after a text of one piece.
        "<r><![CDATA[]]></r>",
        "<r><a/><![CDATA[]]><![CDATA[]]><b><![CDATA[]]></b></r>",
        "<r><!--c--><![CDATA[]]>tail</r>",
        "<r>x<![CDATA[]]><a>" + std::string(9000, 'y') + "<![CDATA[]]></a></r>",
    };
    // The block sizes place the cuts differently. Size 1 splits every tag, reference and
    // multi-character token, 7 cuts at shifting places, and 4000 is shorter than the runs of 9000
    // and 20000 characters, so those span several blocks.
    for (const std::string& text : documents)
        for (const int options : {0, int(XML_PARSE_NOCDATA)})
            for (const size_t step : {size_t(1), size_t(7), size_t(4000)})
                EXPECT_EQ(zeltest::StreamedReadBroken(text, options, step), "")
                    << text.substr(0, 60) << " " << options << " " << step;
}

// Inputs of the fuzz target: four bytes of options, whose top byte gives the block size, then
// the document.
TEST(XmlHelperTest, StreamedRegressionsGiveTheTreeOfTheMemoryRead)
{
    const std::vector<zeltest::RegressionInput> inputs = zeltest::RegressionInputs("core", "xmlhelperstreamed");
    ASSERT_FALSE(inputs.empty());
    for (const zeltest::RegressionInput& input : inputs) {
        // Guards the reads of the first four bytes and the substr(4) below.
        ASSERT_GE(input.mBytes.size(), 4u) << input.mName;
        unsigned options = 0;
        // The first byte ends up highest: bytes 01 02 03 04 give 0x01020304. The cast to unsigned
        // char matters for bytes above 0x7F, which a signed char would extend with ones over the
        // bits already gathered.
        for (int i = 0; i < 4; ++i)
            options = (options << 8) | static_cast<unsigned char>(input.mBytes[static_cast<size_t>(i)]);
        // Masking the top byte with 63 and adding 1 keeps the block size between 1 and 64. A top
        // byte of 65 gives 65 & 63 = 1, so blocks of 2.
        EXPECT_EQ(zeltest::StreamedReadBroken(input.mBytes.substr(4), static_cast<int>(options),
                                              1 + ((options >> 24) & 63)),
                  "")
            << input.mName;
    }
}

TEST(XmlHelperTest, AStreamedTextIsNotLimitedByTheBlocksItSpans)
{
    // Past the 10 MB the parser takes in one text when it reads from blocks, and begun by a
    // piece the parser keeps in its dictionary: the text's later pieces join it.
    std::string digits;
    // The numbers 0 to 999 repeat, each followed by a space, until the text has at least 10.5
    // million characters.
    for (int i = 0; digits.size() < 10500000; ++i)
        digits += std::to_string(i % 1000) + ' ';
    const std::string text = "<r><a>&#x41;" + digits + "</a><b>  </b>&amp;end</r>";
    // Blocks of 4000 bytes cut the long text into more than 2600 pieces.
    XmlFeed feed{text, 4000};
    KString error;
    Loaded doc(XmlHelper::getReadRootNode(XmlFeedBlock, &feed, "long", 0, nullptr, &error));
    ASSERT_NE(doc.root, nullptr) << error.Buffer();
    ASSERT_NE(doc.root->children, nullptr);
    const xmlNode* long_text = doc.root->children->children;
    ASSERT_NE(long_text, nullptr);
    // No sibling may follow, because all the pieces have to end up in one text node.
    EXPECT_EQ(long_text->next, nullptr);
    EXPECT_TRUE(reinterpret_cast<const char*>(long_text->content) == "A" + digits);
    // The content of the whole tree in document order: the long text, the two spaces of b, then
    // the ampersand and "end".
    EXPECT_EQ(TextOf(doc.root), "A" + digits + "  &end");
}

TEST(XmlHelperTest, AStreamedReadFailsOnAReadErrorAndLeavesTheContextAsItWas)
{
    const std::string text = "<r><a>" + std::string(10000, '1') + "</a></r>";
    xmlParserCtxt* context = xmlNewParserCtxt();
    ASSERT_NE(context, nullptr);
    // Remembers the caller's handler for character data, to check after the failed reads that the
    // context was given back with it in place.
    const charactersSAXFunc characters = context->sax->characters;
    for (const bool overclaim : {false, true}) {
        // Two kinds of failing feed: one is given position 5000, inside the 10014 bytes of the
        // text, and the other has no such position but sets the overclaim flag.
        XmlFeed feed{text, 1000, overclaim ? std::string::npos : 5000, overclaim};
        for (xmlParserCtxt* used : {static_cast<xmlParserCtxt*>(nullptr), context}) {
            // Both reads share the feed, so it is rewound before each one. Otherwise the second
            // would go on from where the first had stopped.
            feed.next = 0;
            KString error;
            // XML_PARSE_RECOVER lets libxml2 keep a partial tree after an error. A failed read
            // must still give a null root, not the part received so far.
            xmlNode* root = XmlHelper::getReadRootNode(XmlFeedBlock, &feed, "failing", XML_PARSE_RECOVER, used, &error);
            EXPECT_EQ(root, nullptr) << overclaim;
            XmlHelper::freeXmlDoc(root);
            EXPECT_EQ(std::string(error.Buffer()).rfind("Cannot read failing", 0), 0u) << error.Buffer();
        }
    }
    EXPECT_EQ(context->sax->characters, characters);
    // A complete read through the same context shows that the earlier failures left nothing behind
    // that disturbs it.
    XmlFeed whole{text, 1000};
    Loaded doc(XmlHelper::getReadRootNode(XmlFeedBlock, &whole, "whole", 0, context));
    ASSERT_NE(doc.root, nullptr);
    EXPECT_EQ(TextOf(doc.root), std::string(10000, '1'));
    // The context goes first and the document is freed when doc leaves scope. That order works
    // because a libxml2 document does not depend on the context that parsed it.
    xmlFreeParserCtxt(context);
}
