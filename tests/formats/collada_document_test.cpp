#include "formats/collada/zelcolladabuilders.h"
#include "formats/collada/zelcolladadocument.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace zelsdk_2012_0::ZEL_COLLADA;

namespace {

const xmlChar* Xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// A document whose root the test fills, freed with the test.
class ColladaDocumentWriter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mDocument = xmlNewDoc(Xml("1.0"));
        mRoot = xmlNewNode(nullptr, Xml("COLLADA"));
        xmlDocSetRootElement(mDocument, mRoot);
    }
    void TearDown() override { xmlFreeDoc(mDocument); }

    /// What the document writer makes of the tree, block after block.
    std::string Written()
    {
        std::string text;
        EXPECT_TRUE(WriteDocument(mRoot, [&text](const char* bytes, size_t size) {
            text.append(bytes, size);
            return true;
        }));
        return text;
    }
    /// What libxml2's indented save makes of it.
    std::string Saved()
    {
        xmlChar* bytes = nullptr;
        int size = 0;
        xmlDocDumpFormatMemoryEnc(mDocument, &bytes, &size, "utf-8", 1);
        std::string text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
        xmlFree(bytes);
        return text;
    }

    xmlDoc* mDocument = nullptr;
    xmlNode* mRoot = nullptr;
};

TEST_F(ColladaDocumentWriter, TreesAreLaidOutAsLibxml2LaysThemOut)
{
    // Every shape of content the writer builds: empty elements, empty text, text beside
    // elements, escapes in text and attributes, UTF-8, and nesting past the deepest indent.
    xmlNode* asset = xmlNewTextChild(mRoot, nullptr, Xml("asset"), nullptr);
    xmlNewTextChild(asset, nullptr, Xml("contributor"), nullptr);
    xmlNewTextChild(asset, nullptr, Xml("empty"), Xml(""));
    xmlNewTextChild(asset, nullptr, Xml("title"), Xml("Ann & Bo <studio> \"x\" 'y'\r\nline\ttab"));
    xmlNewTextChild(asset, nullptr, Xml("comments"), Xml("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"));
    xmlNode* unit = xmlNewTextChild(asset, nullptr, Xml("unit"), nullptr);
    xmlNewProp(unit, Xml("meter"), Xml("0.010000"));
    xmlNewProp(unit, Xml("name"), Xml("a&b<c>d\"e\nf\tg\rh"));
    xmlNode* mixed = xmlNewTextChild(mRoot, nullptr, Xml("mixed"), Xml("before"));
    xmlNode* inner = xmlNewTextChild(mixed, nullptr, Xml("inner"), nullptr);
    xmlNewTextChild(inner, nullptr, Xml("deeper"), Xml("x"));
    xmlAddChild(mixed, xmlNewText(Xml("after")));
    xmlNode* nested = mRoot;
    for (int level = 0; level < 40; ++level)
        nested = xmlNewTextChild(nested, nullptr, Xml("node"), nullptr);
    xmlNewTextChild(nested, nullptr, Xml("leaf"), Xml("last"));
    EXPECT_EQ(Written(), Saved());
}

TEST_F(ColladaDocumentWriter, NumberListsAreCopiedAsMadeAndReadBack)
{
    NumberText numbers(4);
    numbers.Add('\n');
    for (double value : {0.1, 1.0 / 3.0, -2.5e-300, 1e21, -0.0, 5e-324})
        numbers.Add(value), numbers.Add(' ');
    numbers.Add(2147483647);
    numbers.Add(' ');
    numbers.Add(-2147483647 - 1);
    numbers.AppendTo(xmlNewTextChild(mRoot, nullptr, Xml("float_array"), nullptr));
    const std::string text = Written();
    EXPECT_NE(text.find("<float_array>\n0.1 0.3333333333333333 -2.5e-300 1e+21 -0 5e-324 2147483647 "
                        "-2147483648</float_array>"),
              std::string::npos)
        << text;
    EXPECT_EQ(text, Saved());
}

TEST_F(ColladaDocumentWriter, WhatXmlCannotHoldBecomesAReplacementCharacter)
{
    // A control character, a byte that begins nothing, a cut sequence, an encoded surrogate,
    // an overlong form and a code point past the last: each byte that starts one is replaced.
    const char hostile[] = "a\x01"
                           "b\xFF"
                           "c\xE2\x82"
                           "d\xED\xA0\x80"
                           "e\xC0\xAF"
                           "f\xF4\x90\x80\x80"
                           "g";
    xmlNewTextChild(mRoot, nullptr, Xml("title"), Xml(hostile));
    xmlNewProp(mRoot, Xml("name"), Xml("q\x02r"));
    const std::string text = Written();
    const std::string r = "\xEF\xBF\xBD";
    EXPECT_NE(text.find("<COLLADA name=\"q" + r + "r\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<title>a" + r + "b" + r + "c" + r + r + "d" + r + r + r + "e" + r + r + "f" + r + r + r + r +
                        "g</title>"),
              std::string::npos)
        << text;
    // The document reads back, with every character in its place.
    xmlDoc* read = xmlReadMemory(text.data(), static_cast<int>(text.size()), "a.dae", nullptr, XML_PARSE_NONET);
    ASSERT_NE(read, nullptr);
    xmlFreeDoc(read);
}

TEST_F(ColladaDocumentWriter, ASinkThatRefusesEndsTheWriting)
{
    // More than one block of text, so that the writer hands over several.
    const std::string big(3 << 20, 'x');
    xmlNewTextChild(mRoot, nullptr, Xml("big"), Xml(big.c_str()));
    size_t blocks = 0, bytes = 0;
    EXPECT_TRUE(WriteDocument(mRoot, [&](const char*, size_t size) {
        ++blocks;
        bytes += size;
        return true;
    }));
    EXPECT_GT(blocks, 1u);
    EXPECT_EQ(bytes, Saved().size());
    blocks = 0;
    EXPECT_FALSE(WriteDocument(mRoot, [&](const char*, size_t) { return ++blocks == 1; }));
    EXPECT_FALSE(WriteDocument(nullptr, [](const char*, size_t) { return true; }));
}

} // namespace
