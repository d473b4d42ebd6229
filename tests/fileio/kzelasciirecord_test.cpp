// ASCII records: texts written by hand.

#include "fileio/kzel.h"

#include "core/kzelbase64encoder.h"
#include "support/decimalcommalocale.h"
#include "zelfixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace zelsdk_2012_0;

namespace {

// Checks the text the engine writes for ASCII records, from single values to nested blocks, line
// wrapping and escapes. The tests hand Written a lambda of write calls; it runs them on a new
// memory project, closes the project to get its bytes, compares the front of those with this
// header and returns the rest, which the test compares with text spelled out by hand. No engine
// outlives its call to Written, so the order of the tests does not matter. The creation time is
// compared too, so CreateInMemory must give the project this same moment.
const char kAsciiHeader[] = "; ZEL 7.2.0 project file\n"
                            "; Copyright (C) 1993-2011 Quorvel\n"
                            "; All rights reserved.\n"
                            "; ----------------------------------------------------\n"
                            "\n"
                            "ZELHeaderExtension:  {\n"
                            "    ZELHeaderVersion: 1003\n"
                            "    ZELVersion: 7200\n"
                            "    CreationTimeStamp:  {\n"
                            "        Version: 1000\n"
                            "        Year: 2011\n"
                            "        Month: 1\n"
                            "        Day: 10\n"
                            "        Hour: 13\n"
                            "        Minute: 45\n"
                            "        Second: 30\n"
                            "        Millisecond: 250\n"
                            "    }\n"
                            "    Creator: \"ZEL SDK/ZEL Plugins version 2012.0\"\n"
                            "}\n";

// The text the writer adds after the header of an ASCII memory project.
std::string Written(const std::function<void(KZel&)>& writer, bool zel7 = false)
{
    KZel engine;
    // Set before the project is created. The wrap test passes true to get the width of 256 instead
    // of 120; the header has to come out the same either way.
    engine.Zel7Support(zel7);
    // The checks in here are EXPECT, not ASSERT: a failing ASSERT returns without a value, which a
    // function that returns a string cannot do.
    EXPECT_TRUE(zeltest::CreateInMemory(engine, false));
    writer(engine);
    // An ID of -1 means no error. It is read before the project closes, so a failure here comes
    // from creating the project or from the writer.
    EXPECT_EQ(engine.GetLastErrorID(), -1) << engine.GetLastErrorString();
    const std::string text = zeltest::CloseToBytes(engine);
    const std::string header(kAsciiHeader);
    EXPECT_EQ(text.substr(0, header.size()), header);
    // substr throws when its start lies past the end, so a text shorter than the header comes back
    // whole.
    return text.size() >= header.size() ? text.substr(header.size()) : text;
}

// Puts the separator between the copies and at neither end: "a" three times with "," gives
// "a,a,a". A count of 0 gives an empty text.
std::string Repeated(const std::string& item, int count, const std::string& separator)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i ? separator : "") + item;
    return text;
}

} // namespace

// With no records the file is the header alone: closing must add nothing after it.
TEST(KZelAsciiRecord, WholeFileOfAnEmptyProject)
{
    EXPECT_EQ(Written([](KZel&) {}), "");
}

TEST(KZelAsciiRecord, RecordsAndValues)
{
    struct Case
    {
        const char* title;
        std::function<void(KZel&)> write;
        const char* text;
    };
    const Case cases[] = {
        {"a field without values", [](KZel& e) { e.FieldWriteBegin("Empty"); e.FieldWriteEnd(); }, "Empty: \n"},
        {"integers of every width",
         [](KZel& e) {
             // The smallest or largest value of most widths, so that a wrong sign or a narrowing
             // on the way to text would show.
             e.FieldWriteBegin("N");
             e.FieldWriteByte(-128);
             e.FieldWriteUByte(255);
             e.FieldWriteShort(-32768);
             e.FieldWriteUShort(65535);
             e.FieldWriteI(-5);
             e.FieldWriteUI(4294967295u);
             // Written as a subtraction because 9223372036854775808 does not fit a long long, so
             // the minus sign could not be applied to it.
             e.FieldWriteLL(-9223372036854775807LL - 1);
             e.FieldWriteULL(18446744073709551615ull);
             e.FieldWriteB(true);
             e.FieldWriteB(false);
             e.FieldWriteEnd();
         },
         "N: -128,255,-32768,65535,-5,4294967295,-9223372036854775808,18446744073709551615,1,0\n"},
        {"floats keep six decimals without trailing zeros",
         [](KZel& e) {
             // 1e-7 rounds to 0.000000 and loses its zeros and its point, and the negative one
             // keeps its sign as -0. The zeros of 100 stand before the point and stay.
             const float values[] = {1.5f, 2.0f, 1e-7f, -1e-7f, 0.125f, 100.0f, 3.14159274f};
             e.FieldWriteFn("F", values, 7);
         },
         "F: 1.5,2,0,-0,0.125,100,3.141593\n"},
        {"doubles keep fifteen significant digits",
         [](KZel& e) {
             // The exponent form appears for 1e300, while a third is cut to fifteen digits:
             // 0.333333333333333.
             const double values[] = {0.1, 2.0, 1e300, 1.0 / 3.0};
             e.FieldWriteDn("D", values, 4);
         },
         "D: 0.1,2,1e+300,0.333333333333333\n"},
        {"texts: quotes, escapes, ', ' before later ones",
         [](KZel& e) {
             e.FieldWriteBegin("S");
             // Quotes, line feeds and carriage returns become &quot;, &lf; and &cr;, but a plain
             // ampersand goes out as it is.
             e.FieldWriteC("say \"hi\"\nnow\r&");
             // ASCII keeps the name-space text in the order given; the binary form turns its two
             // parts round.
             e.FieldWriteS("Model::Scene");
             e.FieldWriteS("");
             e.FieldWriteEnd();
         },
         "S: \"say &quot;hi&quot;&lf;now&cr;&\", \"Model::Scene\", \"\"\n"},
        {"texts that begin and end with escapes, escapes back to back",
         [](KZel& e) {
             e.FieldWriteBegin("E");
             // With no plain characters between the escapes or around them, a stray or lost piece
             // at either edge of the text would show.
             e.FieldWriteS("\"\n\r");
             e.FieldWriteS("\rx\"");
             e.FieldWriteEnd();
         },
         "E: \"&quot;&lf;&cr;\", \"&cr;x&quot;\"\n"},
        {"characters, escaped when they must be",
         [](KZel& e) {
             e.FieldWriteBegin("C");
             // Characters get no quotes, even when escaped, and are separated by a bare comma
             // without the blank that texts have.
             e.FieldWriteCH('x');
             e.FieldWriteCH('"');
             e.FieldWriteCH('\n');
             e.FieldWriteEnd();
         },
         "C: x,&quot;,&lf;\n"},
        {"raw data in Base64, later values on a line of their own",
         [](KZel& e) {
             e.FieldWriteBegin("Content");
             e.FieldWriteR("Man", 3);
             // Two bytes do not fill a Base64 group of three, hence the = at the end. The
             // separator here is a comma, a line break and one blank.
             e.FieldWriteR("Ma", 2);
             e.FieldWriteEnd();
         },
         "Content: \"TWFu\",\n \"TWE=\"\n"},
        {"times in a section of version 2001 or later are tick counts",
         [](KZel& e) { e.FieldWriteT("T", KTime(46186158000LL)); },
         "T: 46186158000\n"},
        {"blocks indent by four, close on their own line",
         [](KZel& e) {
             e.FieldWriteBegin("Outer");
             e.FieldWriteI(1);
             // The brace follows the values after one blank. Inner has no values, so the blank
             // after its colon and the one before the brace stand side by side.
             e.FieldWriteBlockBegin();
             e.FieldWriteBegin("Inner");
             e.FieldWriteBlockBegin();
             e.FieldWriteI("Leaf", 2);
             e.FieldWriteBlockEnd();
             // The closing brace has already ended the line, so ending the field after its block
             // adds no text.
             e.FieldWriteEnd();
             e.FieldWriteBlockEnd();
             e.FieldWriteEnd();
             e.FieldWriteBegin("Hollow");
             e.FieldWriteBlockBegin();
             e.FieldWriteBlockEnd();
             e.FieldWriteEnd();
         },
         "Outer: 1 {\n    Inner:  {\n        Leaf: 2\n    }\n}\nHollow:  {\n}\n"},
        {"an object",
         [](KZel& e) {
             // Opens the block as well and writes Type as its first field, so Version lands inside
             // it. FieldWriteObjectEnd closes both block and field.
             e.FieldWriteObjectBegin("Model", "Model::Scene", "Null");
             e.FieldWriteI("Version", 232);
             e.FieldWriteObjectEnd();
         },
         "Model: \"Model::Scene\" {\n    Type: \"Null\"\n    Version: 232\n}\n"},
        {"comments are indented and never escaped",
         [](KZel& e) {
             e.WriteComments("top \"as is\"");
             e.FieldWriteBegin("B");
             e.FieldWriteBlockBegin();
             // An empty comment leaves a line with the indent alone, without the semicolon.
             e.WriteComments("");
             e.WriteComments("inside");
             e.FieldWriteBlockEnd();
             e.FieldWriteEnd();
         },
         ";top \"as is\"\nB:  {\n    \n    ;inside\n}\n"},
        {"a named block opening does nothing",
         [](KZel& e) {
             e.FieldWriteBegin("B");
             // No brace is written and the field stays open for values, so the 3 joins the same
             // record and there is no block to end.
             e.FieldWriteBlockBegin("ignored");
             e.FieldWriteI(3);
             e.FieldWriteEnd();
         },
         "B: 3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(Written(c.write), c.text);
    }
}

TEST(KZelAsciiRecord, NamesAreQuotedWhenTheyMustBe)
{
    struct Case
    {
        const char* name;
        const char* written;
    };
    // Blanks, tabs and the characters : @ ; and , call for quotes. A quote already at one end is
    // completed at the other, and a name with both is not quoted twice. An empty name stays empty,
    // which leaves the line ": 1".
    const Case cases[] = {{"Plain", "Plain"},           {"With space", "\"With space\""}, {"a:b", "\"a:b\""},
                          {"at@", "\"at@\""},          {"semi;", "\"semi;\""},          {"c,d", "\"c,d\""},
                          {"tab\t", "\"tab\t\""},      {"\"Open", "\"Open\""},          {"Close\"", "\"Close\""},
                          {"\"Both\"", "\"Both\""},    {"\"a b\"", "\"a b\""},          {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Written([&](KZel& e) { e.FieldWriteI(c.name, 1); }), std::string(c.written) + ": 1\n");
    }
}

TEST(KZelAsciiRecord, NumbersIgnoreTheProcessLocale)
{
    zeltest::DecimalCommaLocale locale;
    if (!locale.Active())
        GTEST_SKIP() << "no decimal-comma locale";
    // The comma also separates values, so a 1.5 printed as 1,5 would read as two of them.
    const std::string text = Written([](KZel& e) {
        e.FieldWriteBegin("V");
        e.FieldWriteF(1.5f);
        e.FieldWriteF(2.0f);
        e.FieldWriteF(1e-7f);
        e.FieldWriteD(0.25);
        e.FieldWriteEnd();
    });
    EXPECT_EQ(text, "V: 1.5,2,0,0.25\n");
}

TEST(KZelAsciiRecord, LongRecordsWrapAfterTheValueThatPassesTheWidth)
{
    // Each later value adds 10 to a column that starts at 4 and grows by 9 for the first:
    // the twelfth value takes it to 123, past 120; the break comes right after that value.
    const std::string value = "100000000";
    const std::string twelve = Repeated(value, 12, ",");
    // The break comes before the separator, so the continuation line starts with its indent and
    // then the comma. The three values left over from the fifteen follow there.
    std::string expected = "W: " + twelve + "\n    ," + Repeated(value, 3, ",") + "\n";
    EXPECT_EQ(Written([](KZel& e) {
                  e.FieldWriteBegin("W");
                  for (int i = 0; i < 15; ++i)
                      e.FieldWriteI(100000000);
                  e.FieldWriteEnd();
              }),
              expected);

    // With Zel7Support the width is 256: 13 + 10 * 25 = 263 at the 26th value.
    expected = "W: " + Repeated(value, 26, ",") + "\n    ," + value + "\n";
    // The 25th value reaches 13 + 10 * 24 = 253 and stays on the line, so one value of the 27 is
    // left for the next.
    EXPECT_EQ(Written(
                  [](KZel& e) {
                      e.FieldWriteBegin("W");
                      for (int i = 0; i < 27; ++i)
                          e.FieldWriteI(100000000);
                      e.FieldWriteEnd();
                  },
                  true),
              expected);

    // At depth 2 the column and the continuation indent are 2 * 2 + 4 = 8.
    expected = "A:  {\n    B:  {\n        W: " + Repeated(value, 12, ",") + "\n        ," + value + "\n    }\n}\n";
    // Here the first value ends at 17 and the twelfth at 17 + 110 = 127, while the eleventh stops
    // at 117. The break falls after the same value as at depth 0.
    EXPECT_EQ(Written([](KZel& e) {
                  e.FieldWriteBegin("A");
                  e.FieldWriteBlockBegin();
                  e.FieldWriteBegin("B");
                  e.FieldWriteBlockBegin();
                  e.FieldWriteBegin("W");
                  for (int i = 0; i < 13; ++i)
                      e.FieldWriteI(100000000);
                  e.FieldWriteEnd();
                  e.FieldWriteBlockEnd();
                  e.FieldWriteEnd();
                  e.FieldWriteBlockEnd();
                  e.FieldWriteEnd();
              }),
              expected);
}

TEST(KZelAsciiRecord, TextsCountTheirUnescapedLength)
{
    // Column 4, then 1 + 100 + 1 = 106; the second text adds 3 + 10 + 1 = 120, not past the
    // width although its escapes make it longer on the line; the third passes it.
    const std::string hundred(100, 'h');
    const std::string quotes(10, '"');
    // Ten quotes take 60 characters on the line but count as 10. Counted as written, the second
    // text would reach 106 + 64 = 170 and the break would come one value too soon.
    const std::string escaped = Repeated("&quot;", 10, "");
    EXPECT_EQ(Written([&](KZel& e) {
                  e.FieldWriteBegin("T");
                  e.FieldWriteS(hundred.c_str());
                  e.FieldWriteS(quotes.c_str());
                  // Takes the column from 120 to 120 + 3 + 1 + 1 = 125, so the break follows this
                  // text and "y" opens the next line.
                  e.FieldWriteS("x");
                  e.FieldWriteS("y");
                  e.FieldWriteEnd();
              }),
              "T: \"" + hundred + "\", \"" + escaped + "\", \"x\"\n    , \"y\"\n");
}

TEST(KZelAsciiRecord, LongTextsNamesAndIndentsKeepEveryByte)
{
    // Short pieces go out gathered, long ones piece by piece: the line is the same either way.
    struct Case
    {
        const char* title;
        size_t length;
        char fill;
        int depth;
    };
    const Case cases[] = {
        {"an empty text", 0, 't', 0},
        {"a text that just fits with its quotes", 506, 't', 0},
        {"a text one byte longer", 507, 't', 0},
        {"a text far longer", 3000, 't', 0},
        {"a text to escape", 20, '"', 0},
        {"a record whose indent and name just fit", 5, 't', 124},
        {"a record whose indent and name do not", 5, 't', 126},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string text(c.length, c.fill);
        // The blanks force the name into quotes, which the expected line below adds by hand.
        const std::string name = "Name with " + std::to_string(c.length);
        const std::string written = Written([&](KZel& e) {
            for (int i = 0; i < c.depth; ++i) {
                e.FieldWriteBegin("B");
                e.FieldWriteBlockBegin();
            }
            // The integers on both sides of the text show that nothing before or after it is lost,
            // doubled or moved.
            e.FieldWriteBegin("Pair");
            e.FieldWriteI(1);
            e.FieldWriteS(text.c_str());
            e.FieldWriteI(2);
            e.FieldWriteEnd();
            e.FieldWriteS(name.c_str(), text.c_str());
            for (int i = 0; i < c.depth; ++i) {
                e.FieldWriteBlockEnd();
                e.FieldWriteEnd();
            }
        });
        // Blocks open from the outside in, so open grows at its end and close at its front: the
        // deepest brace has to come first.
        std::string open, close;
        for (int i = 0; i < c.depth; ++i) {
            open += std::string(static_cast<size_t>(i) * 4, ' ') + "B:  {\n";
            close = std::string(static_cast<size_t>(i) * 4, ' ') + "}\n" + close;
        }
        const std::string indent(static_cast<size_t>(c.depth) * 4, ' ');
        const std::string shown = c.fill == '"' ? Repeated("&quot;", static_cast<int>(c.length), "") : text;
        // A value that takes the column past 120 ends the line; the column counts unescaped
        // lengths from the record's continuation indent.
        const size_t continuation = static_cast<size_t>(c.depth * c.depth + 4);
        const std::string wrap = "\n" + std::string(continuation, ' ');
        const std::string afterOne = continuation + 1 > 120 ? wrap : "";
        // For a text of 506 at depth 0 this is 4 + 1 + 3 + 506 + 1 = 515. Where the integer has
        // already wrapped, the true column is one less, but it is past 120 anyway, so the outcome
        // is the same.
        const size_t textEnd = continuation + 1 + 3 + c.length + 1;
        const std::string afterText = textEnd > 120 ? wrap : "";
        // A wrap after the text puts the column back to the continuation indent. At depth 0 the
        // ",2" then ends at 6 and stays; at depth 124 the indent alone is 15380, so it wraps
        // again.
        const std::string afterTwo = (textEnd > 120 ? continuation : textEnd) + 2 > 120 ? wrap : "";
        // A sole value pays for its two quotes and no separator. The break comes even though no
        // value follows, leaving a line of blanks before the record ends.
        const std::string afterOnly = continuation + 1 + c.length + 1 > 120 ? wrap : "";
        const std::string expected = open + indent + "Pair: 1" + afterOne + ", \"" + shown + "\"" + afterText + ",2" + afterTwo + "\n" +
                                     indent + "\"" + name + "\": \"" + shown + "\"" + afterOnly + "\n" + close;
        EXPECT_EQ(written, expected);
    }
}

TEST(KZelAsciiRecord, RawDataNeverBreaksTheLine)
{
    // 200 bytes make 67 groups of three, the last one padded, so 268 Base64 characters: far past
    // 120 by themselves.
    const std::string data(200, 'r');
    KString base64;
    ASSERT_GT(KZelBase64Encoder().Encode(data.data(), static_cast<int>(data.size()), base64), 120);
    // The raw value takes the column past the width without a break; the next value breaks.
    EXPECT_EQ(Written([&](KZel& e) {
                  e.FieldWriteBegin("R");
                  e.FieldWriteR(data.data(), static_cast<int>(data.size()));
                  // This integer is what triggers the break, which comes after it and leaves a
                  // last line of four blanks.
                  e.FieldWriteI(1);
                  e.FieldWriteEnd();
              }),
              "R: \"" + std::string(base64.Buffer()) + "\",1\n    \n");
}
