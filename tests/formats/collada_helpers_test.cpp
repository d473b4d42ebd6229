/*
 * Checks the COLLADA helper functions with GoogleTest, working from the text parsers through the
 * element lookups to the builders and two writer helpers. The parser and lookup tests feed short
 * literals, or small XML documents held by a scoped owner, to the helpers and compare the value,
 * the success flag and often the place where reading stopped. Tables of cases drive many of them,
 * and the failing text is streamed into the message so that a broken row can be told from its
 * neighbours. The builder tests run in the other direction: they append elements below a fresh
 * root and compare the serialised XML character by character, so a change of spacing, attribute
 * order or number format fails them.
 */
#include "formats/collada/kzelwritercollada.h"
#include "formats/collada/zelcolladabuilders.h"
#include "formats/collada/zelcolladaelement.h"
#include "formats/collada/zelcolladasource.h"
#include "formats/collada/zelcolladautils.h"
#include "core/kstringlist.h"
#include "geometry/kzeltexture.h"
#include "manager/kzelusernotification.h"
#include "math/kzelcolor.h"
#include "math/kzelmatrix.h"
#include "math/kzelvector4.h"
#include "math/kzelxmatrix.h"
#include "scene/kzelscene.h"
#include "scene/kzelsystemunit.h"
#include "support/managerfixture.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using namespace zelsdk_2012_0::ZEL_COLLADA;

namespace {

// A parsed element for the lookups, freed with its document.
class Element
{
public:
    // Entity substitution and CDATA merging are not requested, so entity references and CDATA
    // sections stay separate nodes, which the tests on text in pieces depend on. Text that does
    // not parse leaves a null document, for which Root() gives null and the destructor does
    // nothing.
    explicit Element(const char* text) : mDocument(xmlReadDoc(reinterpret_cast<const xmlChar*>(text), nullptr, nullptr, XML_PARSE_NONET)) {}
    ~Element() { xmlFreeDoc(mDocument); }
    // A copy would free the same document a second time.
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;
    xmlNode* Root() const { return xmlDocGetRootElement(mDocument); }

private:
    xmlDoc* mDocument;
};

// The serialised form of a detached or attached element.
std::string Text(xmlNode* element)
{
    // Level 0 and format 0 add no indentation or line breaks, so the expected strings can be
    // exact. The content belongs to the buffer and has to be copied before the buffer is freed.
    xmlBuffer* buffer = xmlBufferCreate();
    xmlNodeDump(buffer, element->doc, element, 0, 0);
    std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)));
    xmlBufferFree(buffer);
    return text;
}

// ---- Parsers ---------------------------------------------------------------------------------

TEST(ColladaParsers, IntsStopAtTheFirstCharacterThatIsNoDigit)
{
    struct Case
    {
        const char* mText;
        bool mRead;
        int mValue;
        // Offset from the start of the text at which reading stopped, checked for failed reads
        // too.
        int mEnd;
    };
    // In the first row two blanks, the sign and two digits are consumed, so the end is 5. A lone
    // sign is consumed although the read fails. A number past the int range fails with value 0,
    // yet its digits are passed over to the last one, so a caller can go on with the next token.
    const Case cases[] = {
        {"  -12abc", true, -12, 5}, {"+", false, 0, 1},        {"3.5", true, 3, 1},
        {"2147483647", true, 2147483647, 10}, {"-2147483648", true, -2147483647 - 1, 11},
        {"2147483648", false, 0, 10}, {"99999999999999999999999", false, 0, 23}, {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        // 77 is in no row's expected value, so a parser that failed without writing its result
        // would be noticed: a failed read has to store 0.
        int value = 77;
        const char* end = nullptr;
        EXPECT_EQ(FromString(&value, c.mText, &end), c.mRead) << c.mText;
        EXPECT_EQ(value, c.mValue) << c.mText;
        EXPECT_EQ(end - c.mText, c.mEnd) << c.mText;
    }
}

TEST(ColladaParsers, DoublesAreCorrectlyRoundedAndOutOfRangeExponentsFail)
{
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* mText;
        bool mRead;
        double mValue;
        int mEnd;
    };
    // An exponent mark without digits is consumed but adds nothing, so "1e" reads as 1 and ends at
    // 2. Overflow fails with a signed infinity and underflow to nothing fails with 0, while a zero
    // mantissa succeeds whatever its exponent. The smallest subnormal, 4.9e-324, still counts as a
    // good read.
    const Case cases[] = {
        {"2.5E+2", true, 250.0, 6},    {"1e", true, 1.0, 2},          {".5", true, 0.5, 2},
        {"-.5e1", true, -5.0, 5},      {"0.1", true, 0.1, 3},         {"  7 8", true, 7.0, 3},
        {"1e-2000", false, 0.0, 7},    {"1e400", false, infinity, 5}, {"-1e400", false, -infinity, 6},
        {"0.000e9999", true, 0.0, 10}, {"nan", false, 0.0, 0},        {"-x", false, 0.0, 1},
        {"4.9e-324", true, 4.9e-324, 8}, {"0.30000000000000004", true, 0.30000000000000004, 19},
    };
    for (const Case& c : cases) {
        double value = 77.0;
        const char* end = nullptr;
        EXPECT_EQ(FromString(&value, c.mText, &end), c.mRead) << c.mText;
        // An exact comparison, not a tolerant one, because correct rounding of the last bit is
        // what is being tested.
        EXPECT_EQ(value, c.mValue) << c.mText;
        EXPECT_EQ(end - c.mText, c.mEnd) << c.mText;
    }
}

TEST(ColladaParsers, ValuesThatAreNoFiniteNumberTakeTheirSchemaForms)
{
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* mText;
        bool mRead;
        double mValue; ///< NaN stands for NaN
        int mEnd;
    };
    // The spellings are case sensitive and must be whole tokens: "INFINITY" is refused at offset 0
    // instead of being read as INF with letters left over. In " INF 2" the blank and three letters
    // give the end 4.
    const Case cases[] = {
        {"NaN", true, std::numeric_limits<double>::quiet_NaN(), 3}, {" INF 2", true, infinity, 4},
        {"-INF", true, -infinity, 4}, {"+INF", true, infinity, 4}, {"INFINITY", false, 0.0, 0},
        {"Inf", false, 0.0, 0},
    };
    for (const Case& c : cases) {
        double value = 77.0;
        const char* end = nullptr;
        EXPECT_EQ(FromString(&value, c.mText, &end), c.mRead) << c.mText;
        // NaN compares unequal to itself, so this row needs its own check.
        if (std::isnan(c.mValue))
            EXPECT_TRUE(std::isnan(value)) << c.mText;
        else
            EXPECT_EQ(value, c.mValue) << c.mText;
        EXPECT_EQ(end - c.mText, c.mEnd) << c.mText;
    }
    // Writing uses the same spellings that the parser accepts, so values that are not finite
    // survive a round trip.
    EXPECT_EQ(ToString(std::numeric_limits<double>::quiet_NaN()), "NaN");
    EXPECT_EQ(ToString(infinity), "INF");
    EXPECT_EQ(ToString(-infinity), "-INF");
    EXPECT_EQ(ToString(1.5), "1.500000");
    EXPECT_EQ(ToString(KZelVector4(-infinity, 0, 1, std::numeric_limits<double>::quiet_NaN())),
              "-INF 0.000000 1.000000 NaN");
}

TEST(ColladaParsers, SourcesReadTheirAccessorAndHoldNoMoreItemsThanTheirArray)
{
    struct Case
    {
        const char* mSource;
        // Number of whole items the source can deliver, which may be lower than the count the
        // accessor declares.
        int mCount;
        int mStride;
        int mOffset;
        // The accessor's own count, with a negative or absent one taken as 0.
        int mDeclared;
        const char* mFirst; ///< the first token read, or "" for none
    };
    // The held count is the declared one limited by array length divided by stride: 7 values at
    // stride 3 hold 2 items although 9 are declared. The offset takes no part in this, as 6 values
    // at stride 3 and offset 1 still hold 2. A stride of 0 holds nothing instead of dividing by
    // it, and the huge count and stride must not overflow. A missing stride counts as 1.
    const Case cases[] = {
        {"<source><float_array>1 2 3 4 5 6</float_array><technique_common><accessor count=\"2\" stride=\"3\" "
         "offset=\"1\"/></technique_common></source>",
         2, 3, 1, 2, "1"},
        {"<source><float_array>1 2 3</float_array><technique_common><accessor count=\"3\"/></technique_common>"
         "</source>",
         3, 1, 0, 3, "1"},
        {"<source><float_array>1 2 3</float_array></source>", 0, 1, 0, 0, ""},
        {"<source><float_array>1 2 3</float_array><technique_common><accessor count=\"2147483647\" "
         "stride=\"2147483647\"/></technique_common></source>",
         0, 2147483647, 0, 2147483647, "1"},
        {"<source><float_array>1 2 3 4 5 6 7</float_array><technique_common><accessor count=\"9\" stride=\"3\"/>"
         "</technique_common></source>",
         2, 3, 0, 9, "1"},
        {"<source><float_array>1 2</float_array><technique_common><accessor count=\"2\" stride=\"0\"/>"
         "</technique_common></source>",
         0, 0, 0, 2, "1"},
        {"<source><technique_common><accessor count=\"-4\"/></technique_common></source>", 0, 1, 0, 0, ""},
    };
    for (const Case& c : cases) {
        Element element(c.mSource);
        SourceElementContentAccessor<double> source(element.Root());
        EXPECT_EQ(source.mCount, c.mCount) << c.mSource;
        EXPECT_EQ(source.mStride, c.mStride) << c.mSource;
        EXPECT_EQ(source.mOffset, c.mOffset) << c.mSource;
        EXPECT_EQ(source.mDeclaredCount, c.mDeclared) << c.mSource;
        EXPECT_EQ(source.IsTruncated(), c.mDeclared > c.mCount) << c.mSource;
        KString first;
        // The token is read as a string even though the source is one of doubles. Reading starts
        // at the first token whatever the offset is, and a source without an accessor yields
        // nothing even if it has an array. The result is not checked because some rows have no
        // token.
        source.GetNext(&first);
        EXPECT_EQ(first, c.mFirst) << c.mSource;
    }
    // Names come from Name_array, else from IDREF_array; numbers only from float_array.
    Element names("<source><IDREF_array>a b</IDREF_array><float_array>1 2</float_array><technique_common>"
                  "<accessor count=\"2\"/></technique_common></source>");
    // One source offers both arrays, so the template argument alone decides which of them is read.
    SourceElementContentAccessor<KString> idrefs(names.Root());
    KString name;
    EXPECT_TRUE(idrefs.GetNext(&name));
    EXPECT_EQ(name, "a");
    SourceElementContentAccessor<double> numbers(names.Root());
    double number = 0.0;
    EXPECT_TRUE(numbers.GetNext(&number));
    EXPECT_EQ(number, 1.0);
}

TEST(ColladaParsers, TokensVectorsColoursAndMatrices)
{
    KString token("unchanged");
    // Unlike the number parsers, a failed token read leaves the target as it was.
    EXPECT_FALSE(FromString(&token, "   "));
    EXPECT_EQ(token, "unchanged");
    const char* end = nullptr;
    EXPECT_TRUE(FromString(&token, " ab\tcd", &end));
    EXPECT_EQ(token, "ab");
    // The end points at the separator, not past it, so the next read has to skip blanks itself.
    EXPECT_STREQ(end, "\tcd");

    KZelVector4 vector(9, 9, 9, 9);
    // The fourth component becomes 1 when the text has three numbers; the 9 it held before does
    // not survive.
    EXPECT_TRUE(FromString(&vector, "1 2 3"));
    EXPECT_EQ(vector, KZelVector4(1, 2, 3, 1));
    KZelColor color(9, 9, 9, 0.5);
    // A failed read is not undone: the components before the bad token are already stored, while
    // the alpha after it keeps its old 0.5.
    EXPECT_FALSE(FromString(&color, "0.1 0.2 x"));
    EXPECT_DOUBLE_EQ(color[0], 0.1);
    EXPECT_DOUBLE_EQ(color[1], 0.2);
    EXPECT_DOUBLE_EQ(color[3], 0.5);

    // Listed column by column: the text's fourth value is the X translation.
    KZelXMatrix matrix;
    EXPECT_TRUE(FromString(&matrix, "1 0 0 5  0 1 0 6  0 0 1 7  0 0 0 1"));
    EXPECT_DOUBLE_EQ(matrix[3][0], 5.0);
    EXPECT_DOUBLE_EQ(matrix[3][2], 7.0);
    // Writing uses the same order as reading, so the text comes back with its translation in the
    // fourth, eighth and twelfth places.
    EXPECT_EQ(ToString(matrix), "1.000000 0.000000 0.000000 5.000000 0.000000 1.000000 0.000000 6.000000 0.000000 "
                                "0.000000 1.000000 7.000000 0.000000 0.000000 0.000000 1.000000");
}

TEST(ColladaParsers, ArraysSpreadSlotsIntoPaddedRowsAndStopAtTheirCapacity)
{
    double out[16];
    std::fill(std::begin(out), std::end(out), -1.0);
    // After the capacity come start, size and stride in the text, then start, size and stride in
    // the output. Here slot 1 of each group of three is taken, which gives 2 and 5 packed side by
    // side.
    EXPECT_EQ(FromStringArray("1 2 3 4 5 6", out, 16, 1, 1, 3, 0, 1, 1, 0.0), 2);
    EXPECT_EQ(out[0], 2.0);
    EXPECT_EQ(out[1], 5.0);
    EXPECT_EQ(out[2], -1.0);

    std::fill(std::begin(out), std::end(out), -1.0);
    // Slots 0 and 1 of each three go to places 1 and 2 of rows four wide, so "1 2 3" becomes 0 1 2
    // 0. The padding is filled with the default value, but the result counts the 4 values taken
    // from the text, not the 8 places written.
    EXPECT_EQ(FromStringArray("1 2 3 4 5 6", out, 16, 0, 2, 3, 1, 2, 4, 0.0), 4);
    const double rows[8] = {0, 1, 2, 0, 0, 4, 5, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[i], rows[i]) << i;
    EXPECT_EQ(out[8], -1.0);

    // Extra values are dropped at the capacity; bad tokens keep their place with the default.
    ArrayReadReport report;
    std::fill(std::begin(out), std::end(out), -1.0);
    // Seven tokens meet room for five. The two bad ones are replaced by 0 and still count towards
    // the result, so later values keep their index.
    EXPECT_EQ(FromStringArray("1 nan 3 abc 5 6 7", out, 5, 0, 1, 1, 0, 1, 1, 0.0, &report), 5);
    const double kept[6] = {1, 0, 3, 0, 5, -1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[i], kept[i]) << i;
    EXPECT_EQ(report.mSkipped, 2);
    EXPECT_TRUE(report.mFull);

    // Nothing is read for nonsense layouts, and a count past the text stops at the text.
    EXPECT_EQ(FromStringArray("1 2", out, 16, 0, -5, 1, 0, 1, 1, 0.0), 0);
    // With a stride of 0 the read would never move on to another group.
    EXPECT_EQ(FromStringArray("1 2", out, 16, 0, 1, 0, 0, 1, 1, 0.0), 0);
    EXPECT_EQ(FromStringArray("1 2", out, -1, 0, 1, 1, 0, 1, 1, 0.0), 0);
    // The trailing blank must not be taken for a third, empty value.
    EXPECT_EQ(FromStringArray("1 2 ", out, 16, 0, 2147483647, 1, 0, 1, 1, 0.0), 2);
}

TEST(ColladaParsers, AnArrayWithBadTokensWarnsOnce)
{
    KZelSdkManager* manager = KZelSdkManager::Create();
    // The notification object has to exist before the read, since it is where the manager's
    // warning is collected.
    KZelUserNotification::Create(manager, "", "");
    Element element("<a>1 x 2 y</a>");
    ElementContentAccessor content(element.Root());
    int out[4] = {};
    // The array becomes 1, -1, 2, -1: bad tokens are replaced by the default and included in the
    // count of 4.
    EXPECT_EQ(content.GetArray(out, 4, 0, 1, 1, 0, 1, 1, -1, manager), 4);
    EXPECT_EQ(out[1], -1);
    const AccumulatorEntry* entry = manager->GetUserNotification()->GetEntry(KZelUserNotification::eFileIONotification);
    // Two bad tokens give one entry that carries their number, so a badly damaged array cannot
    // flood the log. The check is fatal because the next one reads entry 0.
    ASSERT_EQ(entry->GetDetailsCount(), 1);
    EXPECT_STREQ(entry->GetDetail(0)->Buffer(),
                 "Warning: 2 values of an array are not numbers; the default value takes their place.");
    manager->Destroy();
}

TEST(ColladaParsers, TextInPiecesIsTheLibrarysContent)
{
    // The rows cover what splits text into several nodes: comments and processing instructions,
    // which add nothing, and CDATA, nested elements, character references and entities, which do.
    // The first row joins to "1 2 3 4 5".
    const char* const documents[] = {
        "<a>1 <!--c-->2<?p 9?> 3<![CDATA[ 4 ]]>5</a>",
        "<a>1<b>2 <c>3</c></b> &#x34;&amp;<!---->5</a>",
        "<!DOCTYPE a [<!ENTITY e \"7 <!--in-->8\">]><a>6 &e; &e;9</a>",
        "<a><!--only a comment--></a>",
        "<a/>",
    };
    for (const char* text : documents) {
        Element element(text);
        ASSERT_NE(element.Root(), nullptr) << text;
        // libxml2's own result serves as the reference, so no expected text is written out by
        // hand.
        xmlChar* expected = xmlNodeGetContent(element.Root());
        xmlChar* joined = JoinedContent(element.Root());
        ASSERT_NE(expected, nullptr) << text;
        // An element without text gives an empty string, not null; null is the answer for a null
        // element.
        ASSERT_NE(joined, nullptr) << text;
        EXPECT_STREQ(reinterpret_cast<const char*>(joined), reinterpret_cast<const char*>(expected)) << text;
        // The joined text belongs to the caller and comes from libxml2's allocator, so it is
        // released with xmlFree.
        xmlFree(joined);
        xmlFree(expected);
    }
    EXPECT_EQ(JoinedContent(nullptr), nullptr);
}

// Counts the reallocations libxml2 makes while it lives.
class CountedXmlReallocations
{
public:
    // The five current hooks are saved and put back with just the reallocation replaced. The
    // replacement passes each call on to the saved function, so blocks made before, during and
    // after the counter's life share one allocator. Do not nest two counters: the inner one would
    // save the wrapper as its target, and the wrapper would then call itself without end.
    CountedXmlReallocations()
    {
        xmlGcMemGet(&mFree, &mMalloc, &mMallocAtomic, &mRealloc, &mStrdup);
        sRealloc = mRealloc;
        sCalls = 0;
        xmlGcMemSetup(mFree, mMalloc, mMallocAtomic, &Realloc, mStrdup);
    }
    // The hooks are global to libxml2, so they must be restored or later tests would keep running
    // through the counter.
    ~CountedXmlReallocations() { xmlGcMemSetup(mFree, mMalloc, mMallocAtomic, mRealloc, mStrdup); }
    CountedXmlReallocations(const CountedXmlReallocations&) = delete;
    CountedXmlReallocations& operator=(const CountedXmlReallocations&) = delete;

    static int Calls() { return sCalls; }

private:
    static void* Realloc(void* block, size_t size)
    {
        ++sCalls;
        return sRealloc(block, size);
    }

    xmlFreeFunc mFree = nullptr;
    xmlMallocFunc mMalloc = nullptr;
    xmlMallocFunc mMallocAtomic = nullptr;
    xmlReallocFunc mRealloc = nullptr;
    xmlStrdupFunc mStrdup = nullptr;
    // Static because libxml2 takes a plain function pointer with no context argument, so the
    // wrapper has no object to ask.
    inline static xmlReallocFunc sRealloc = nullptr;
    inline static int sCalls = 0;
};

TEST(ColladaParsers, AnArrayBrokenIntoThousandsOfPiecesIsJoinedWithoutGrowingPieceByPiece)
{
    constexpr int kNumbers = 20000;
    std::string text = "<a>";
    // Every third number sits in a CDATA section and the others are cut off by a comment, so no
    // two share a text node. The blank after each number keeps neighbours from merging into one
    // once the pieces are joined.
    for (int i = 0; i < kNumbers; ++i)
        text += i % 3 == 0 ? "<![CDATA[" + std::to_string(i) + " ]]>" : std::to_string(i) + " <!--c-->";
    // Parsed before the counter is installed, so the parser's own reallocations are not counted.
    Element element((text + "</a>").c_str());
    ASSERT_NE(element.Root(), nullptr);
    int calls = 0;
    std::vector<int> numbers(kNumbers + 1, -1);
    {
        CountedXmlReallocations counted;
        ElementContentAccessor content(element.Root());
        // Taken straight after construction, so the figure covers the joining of the content and
        // not the reading of numbers below.
        calls = CountedXmlReallocations::Calls();
        // Room for one more number than the text has, so a result of kNumbers shows that the text
        // ended the read and not the capacity.
        EXPECT_EQ(content.GetArray(numbers.data(), kNumbers + 1, 0, kNumbers + 1, 1, 0, 1, 1, -2), kNumbers);
    }
    // Growth by a factor: a handful of reallocations, however many pieces.
    EXPECT_LT(calls, 64);
    for (int i = 0; i < kNumbers; ++i)
        ASSERT_EQ(numbers[static_cast<size_t>(i)], i);
}

// ---- Lookups and other services ----------------------------------------------------------------

TEST(ColladaLookups, FragmentsChildrenAndInputs)
{
    Element element("<p url='#geom-1' source='a#b#c' target='node1/translate.X'>"
                    "<input semantic='POSITION' source='#positions'/><input source='positions'/>"
                    "<technique profile='X'/><technique/><n id='one'/><n/></p>");
    xmlNode* p = element.Root();
    // The id is what follows the first '#', so "a#b#c" gives "b#c", and a value without '#' is
    // returned whole. A null element gives an empty id.
    EXPECT_EQ(GetURLId(p), "geom-1");
    EXPECT_EQ(GetSourceId(p), "b#c");
    EXPECT_EQ(GetTargetId(p), "node1/translate.X");
    EXPECT_EQ(GetURLId(nullptr), "");
    const std::map<KString, xmlNode*> sources = {{"positions", p}, {"", nullptr}};
    // The input's "#positions" is looked up without its '#', so the map's keys must be bare ids.
    EXPECT_EQ(FindInputSource(p, "POSITION", sources), p);
    EXPECT_EQ(FindInputSource(p, "NORMAL", sources), nullptr);
    // An empty profile must not settle for the technique of profile X, although that one comes
    // first.
    EXPECT_EQ(GetAttributeText(FindTechnique(p, ""), "profile"), "");
    EXPECT_NE(FindTechnique(p, "X"), nullptr);
    // A missing attribute counts as an empty value, so the first child, an input without an id,
    // matches.
    EXPECT_EQ(FindChildElementByAttribute(p, "id", "", ""), FindChildElement(p, "input"));
    KArrayTemplate<xmlNode*> found;
    FindChildElements(p, "n", found);
    EXPECT_EQ(found.GetCount(), 2);
}

TEST(ColladaLookups, UrlsDecodeTheirEscapes)
{
    EXPECT_EQ(DecodeURL("my%20file.png"), "my file.png");
    // A truncated escape, one with digits that are not hexadecimal, or one for a zero byte voids
    // the whole result instead of being passed through. A decoded zero would end the string early.
    EXPECT_EQ(DecodeURL("100%"), "");
    EXPECT_EQ(DecodeURL("a%zz"), "");
    EXPECT_EQ(DecodeURL("a%00b"), "");
    EXPECT_EQ(DecodeURL("%41%62"), "Ab");
}

TEST(ColladaLookups, TransformStacksThatFitTheNodeModel)
{
    struct Case
    {
        const char* mNode;
        bool mSupported;
    };
    // A repeated sid, a matrix, a rotation with an unknown sid and a second scale are each
    // refused. Skew, lookat and nested nodes do not make a stack fail, so true does not mean that
    // the node model can express each child.
    const Case cases[] = {
        {"<node><translate sid='rotatePivot'/><translate sid='rotatePivot'/></node>", false},
        {"<node><translate sid='translate'/><translate sid='origin'/><rotate sid='rotateZ'/><rotate sid='rotateY'/>"
         "<rotate sid='rotateX'/><scale/></node>", true},
        {"<node><matrix/></node>", false},
        {"<node><rotate sid='spin'/></node>", false},
        {"<node><scale/><scale sid='s'/></node>", false},
        {"<node><skew/><lookat/><node/></node>", true},
    };
    for (const Case& c : cases) {
        Element element(c.mNode);
        EXPECT_EQ(IsSupportedTransformStack(element.Root()), c.mSupported) << c.mNode;
    }
}

TEST(ColladaLookups, ParamScopesAreSearchedInnermostFirst)
{
    Element element("<e><newparam sid='a' n='1'/><setparam ref='r'/><p><newparam sid='a' n='2'/></p><q/></e>");
    xmlNode* e = element.Root();
    ParamScopeStack scopes;
    scopes.PushScope(e);
    scopes.PushScope(FindChildElement(e, "p"));
    // Both parameters share the sid "a", so the attribute n tells which scope answered.
    EXPECT_EQ(GetAttributeText(scopes.FindNewParam("a"), "n"), "2");
    scopes.PushScope(FindChildElement(e, "q"));
    // The first pop removes q, which declares no parameters but still takes up a level; the second
    // removes p and uncovers the outer "a" again.
    scopes.PopScope();
    scopes.PopScope();
    EXPECT_EQ(GetAttributeText(scopes.FindNewParam("a"), "n"), "1");
    EXPECT_EQ(scopes.GetSetParamCount(), 1);
    EXPECT_NE(scopes.FindSetParam("r"), nullptr);
    scopes.PopScope();
    // With the stack empty, searches and indexed access give null.
    EXPECT_EQ(scopes.FindNewParam("a"), nullptr);
    EXPECT_EQ(scopes.GetSetParam(0), nullptr);
}

TEST(ColladaLookups, ElementsKnowTheirIdAndUnit)
{
    Element withUnit("<g id='x'><asset><unit meter='0.0254'/></asset></g>");
    ElementBase base;
    base.mElement = withUnit.Root();
    EXPECT_EQ(*base.GetID(), "x");
    ASSERT_NE(base.GetUnit(), nullptr);
    // The scale factor is in centimetres: 0.0254 metres times 100 is 2.54.
    EXPECT_DOUBLE_EQ(base.GetUnit()->GetScaleFactor(), 2.54);

    Element bare("<g/>");
    ElementBase none;
    none.mElement = bare.Root();
    // A missing id still yields a valid pointer, to an empty string, whereas a missing unit yields
    // null.
    EXPECT_EQ(*none.GetID(), "");
    EXPECT_EQ(none.GetUnit(), nullptr);
    // Asked a second time because the answer must stay null on repeated calls.
    EXPECT_EQ(none.GetUnit(), nullptr);

    Element words("<unit meter='abc'/>");
    KZelSystemUnit unit(5.0);
    // The 5.0 passed in is overwritten in both cases: a meter value that is no number gives 0,
    // while no element at all gives 100, which is one metre.
    EXPECT_DOUBLE_EQ(ReadUnit(unit, words.Root()).GetScaleFactor(), 0.0);
    EXPECT_DOUBLE_EQ(ReadUnit(unit, nullptr).GetScaleFactor(), 100.0);
}

TEST(ColladaLookups, WrittenNamesAreXmlNamesThatDecodeBack)
{
    // Each name breaks a rule of XML names or comes close to one: a blank, a leading digit, a
    // colon, markup characters, a line break and letters outside ASCII. The empty name is the
    // hardest, because its encoded form may not be empty and must still decode to nothing.
    for (const char* name : {"my box", "1st", "a:b", "x&y<z\nw", "", "_ok", "Würfel"}) {
        const KString encoded = EncodeName(name);
        // xmlValidateNCName returns 0 for a valid name, and its second argument of 0 forbids
        // blanks around it.
        EXPECT_EQ(xmlValidateNCName(reinterpret_cast<const xmlChar*>(encoded.Buffer()), 0), 0) << name;
        EXPECT_STREQ(DecodeName(encoded).Buffer(), name) << name;
    }
    // A name that is already valid stays unchanged, so ordinary names remain readable in the
    // output.
    EXPECT_EQ(EncodeName("Box_1"), "Box_1");
}

// ---- Builders ----------------------------------------------------------------------------------

class ColladaBuilders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mDocument = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
        mRoot = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("root"));
        // Making the root part of the document lets TearDown free it together with whatever a test
        // has appended.
        xmlDocSetRootElement(mDocument, mRoot);
    }
    void TearDown() override { xmlFreeDoc(mDocument); }

    xmlDoc* mDocument = nullptr;
    xmlNode* mRoot = nullptr;
};

TEST_F(ColladaBuilders, NumbersAndTextsTakeTheirWrittenForm)
{
    EXPECT_EQ(Text(AppendChildElement(mRoot, "a", 0.5)), "<a>0.500000</a>");
    // Doubles are written with six fixed decimals, so small values are lost and 1e-7 turns into
    // zero. Integers are written without decimals.
    EXPECT_EQ(Text(AppendChildElement(mRoot, "a", 1e-7)), "<a>0.000000</a>");
    EXPECT_EQ(Text(AppendChildElement(mRoot, "a", -1)), "<a>-1</a>");
    EXPECT_EQ(Text(AppendChildElement(mRoot, "a", KString("x & <y>"))), "<a>x &amp; &lt;y&gt;</a>");
    xmlNode* b = AppendChildElement(mRoot, "b");
    AppendAttribute(b, "v", 2.25);
    AppendAttribute(b, "t", "a\"b");
    EXPECT_EQ(Text(b), "<b v=\"2.250000\" t=\"a&quot;b\"/>");
}

TEST_F(ColladaBuilders, SourcesAccessorsAndArrays)
{
    const double values[2] = {0.0, 1.0};
    // The array id and the accessor's reference are both derived from the source id, so they have
    // to change together. This param is written with separate opening and closing tags, unlike the
    // self-closed one from AddAccessor, and the comparison keeps that difference.
    EXPECT_EQ(Text(AddSourceElement<double>(mRoot, "box-translate.X-input", values, 2, 1)),
              "<source id=\"box-translate.X-input\"><float_array id=\"box-translate.X-input-array\" count=\"2\">"
              "0 1</float_array><technique_common><accessor source=\"#box-translate.X-input-array\" "
              "count=\"2\" stride=\"1\"><param type=\"float\"></param></accessor></technique_common></source>");
    EXPECT_EQ(AddSourceElement<double>(nullptr, "x", values, 2, 1), nullptr);

    xmlNode* technique = AppendChildElement(mRoot, "technique_common");
    // A stride of 1 and an empty param name are left out here, whereas the source above writes its
    // stride of 1.
    EXPECT_EQ(Text(AddAccessor(technique, "#s", 3, 1, "", "float")),
              "<accessor source=\"#s\" count=\"3\"><param type=\"float\"/></accessor>");
    EXPECT_EQ(Text(AddArray(mRoot, "double", "1", "d", 1)), "<array type=\"double\" id=\"d\" count=\"1\">1</array>");

    KStringList names;
    names.Add("X");
    names.Add("Y");
    KArrayTemplate<double> four;
    for (double v : {1.0, 2.0, 3.0, 4.0})
        four.Add(v);
    // The number of names sets the stride: 4 values over X and Y give an accessor count of 2,
    // while the array's own count stays 4.
    EXPECT_EQ(Text(AddDoubleSource(mRoot, "s", names, four, true)),
              "<source id=\"s\"><float_array id=\"s-array\" count=\"4\">\n\n1 2 3 4"
              "</float_array><technique_common><accessor source=\"#s-array\" count=\"2\" stride=\"2\">"
              "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/></accessor></technique_common>"
              "</source>");

    KStringList six;
    for (const char* name : {"abcdef", "ghijkl", "mnopqr"})
        six.Add(name);
    EXPECT_EQ(Text(AddNameArray(mRoot, "n", six)), "<Name_array id=\"n\" count=\"3\">\n abcdef ghijkl mnopqr</Name_array>");
}

TEST_F(ColladaBuilders, MatricesAreWrittenByColumnsOrByRows)
{
    KZelXMatrix transform;
    transform.SetIdentity();
    // Three different values in [3][0] to [3][2] show where the translation lands in the text,
    // which zeros or equal values would hide.
    transform[3][0] = 1.0;
    transform[3][1] = 2.0;
    transform[3][2] = 3.0;
    const std::string byColumns = "1.000000 0.000000 0.000000 1.000000 0.000000 1.000000 0.000000 2.000000 0.000000 "
                                  "0.000000 1.000000 3.000000 0.000000 0.000000 0.000000 1.000000";
    EXPECT_EQ(std::string(MatrixToText(transform).Buffer()), byColumns + "\n");
    KArrayTemplate<KZelXMatrix> transforms;
    transforms.Add(transform);
    xmlNode* source = AddMatrixSource(mRoot, "m", transforms);
    // Arrays take the shortest form of each number; a lone matrix keeps six decimals.
    EXPECT_EQ(Text(FindChildElement(source, "float_array")),
              "<float_array id=\"m-array\" count=\"16\">\n1 0 0 1 0 1 0 2 0 0 1 3 0 0 0 1\n</float_array>");
    // The same elements in the other matrix type are written in the opposite order: element (3,0)
    // is the fourth number for a KZelXMatrix but the thirteenth here. Changing the container type
    // therefore transposes the output.
    KZelMatrix plain;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            plain.Set(row, column, transform.Get(row, column));
    KArrayTemplate<KZelMatrix> plains;
    plains.Add(plain);
    EXPECT_EQ(Text(FindChildElement(AddMatrixSource(mRoot, "p", plains), "float_array")),
              "<float_array id=\"p-array\" count=\"16\">\n1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1\n</float_array>");
}

TEST(ColladaWriterHelpers, VectorTolerancesAndTextureElements)
{
    // A difference of 1e-6 still counts as equal and one of 1e-5 does not.
    EXPECT_FALSE(KZelWriterCollada::DiffersFromUniform(KZelVector4(1, 1, 1.000001), 1.0));
    EXPECT_TRUE(KZelWriterCollada::DiffersFromUniform(KZelVector4(1, 1, 1.00001), 1.0));
    // The fourth component is ignored, so the 9 does not make the vector nonzero. A component of
    // 1e-6 already does.
    EXPECT_FALSE(KZelWriterCollada::IsNonZeroVector(KZelVector4(5e-7, -5e-7, 0, 9)));
    EXPECT_TRUE(KZelWriterCollada::IsNonZeroVector(KZelVector4(0, 1e-6, 0)));

    KZelSdkManager* manager = KZelSdkManager::Create();
    {
        // The inner scope ends the writer's life before the manager it refers to is destroyed.
        KZelWriterCollada writer(*manager, 8);
        KZelScene* scene = KZelScene::Create(manager, "");
        KZelTexture* texture = KZelTexture::Create(scene, "t");
        texture->SetBlendMode(KZelTexture::eModulate);
        // The final argument numbers the layer and appears in CHANNEL1, wrapU1 and wrapV1 alike.
        xmlNode* element = writer.ExportTextureElement(texture, "img", 1);
        EXPECT_EQ(Text(element), "<texture texture=\"img\" texcoord=\"CHANNEL1\"><extra><technique profile=\"TAMO\">"
                                 "<wrapU sid=\"wrapU1\">TRUE</wrapU><wrapV sid=\"wrapV1\">TRUE</wrapV>"
                                 "<blend_mode>ADD</blend_mode></technique></extra></texture>");
        // The returned element was not attached to a document, so it has to be freed by itself.
        xmlFreeNode(element);
        scene->Destroy();
    }
    manager->Destroy();
}

} // namespace
