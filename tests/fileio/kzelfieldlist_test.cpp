// The field list parser: the ASCII tokeniser and the binary record chain.

#include "fileio/kzelfieldlist.h"

#include "fileio/kchainedfile.h"
#include "fileio/kzel.h"
#include "fileio/kzelfield.h"
#include "zelbytes.h"
#include "zelfixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

using namespace zelsdk_2012_0;
using namespace zeltest;

namespace {

// A file layer over a copy of the bytes.
class MemoryLayer
{
public:
    explicit MemoryLayer(std::string bytes) : mBytes(std::move(bytes))
    {
        // An empty string has no byte to point at, so the file is opened with a null pointer and
        // length 0.
        mFile.Open(mBytes.empty() ? nullptr : &mBytes[0], static_cast<uint32_t>(mBytes.size()), false);
    }
    KChainedFile* File() { return &mFile; }

private:
    // Declared before mFile, so the bytes exist when the file is opened on them and are released
    // after the file is destroyed.
    std::string mBytes;
    KChainedFile mFile;
};

// The fields of a parsed list in name order: name(value|value){} per instance, "{}" marking a
// nested block; names and values in quotes.
std::string Dump(KZelFieldList& list)
{
    std::string out;
    for (int f = 0; f < list.GetFieldCount(); ++f) {
        const KZelField* field = list.GetField(f);
        for (int i = 0; i < field->GetInstanceCount(); ++i) {
            KZelFieldInstance* instance = field->GetInstance(i);
            out += std::string(out.empty() ? "" : " ") + "'" + list.GetFieldName(f) + "'(";
            // Values are read as text, so a binary number shows up as ''. Tests that need the
            // numbers of binary records have to read them another way.
            for (int v = 0; v < instance->GetValueCount(); ++v)
                out += std::string(v ? "|" : "") + "'" + instance->GetValueC(v, false) + "'";
            // An extension position of 0 means that the instance has no nested block.
            out += instance->GetExtensionPosition() ? "){}" : ")";
        }
    }
    return out;
}

// The layer is declared before the list so that it outlives it, since the list reads from the
// layer's file. A failed parse is reported, but the fields read so far are still returned for
// comparison.
std::string ParseAscii(const std::string& text)
{
    MemoryLayer layer(text);
    KZelFieldList list(layer.File(), 0, false, false);
    EXPECT_TRUE(list.Parse());
    return Dump(list);
}

} // namespace

TEST(KZelFieldList, AsciiTokeniser)
{
    // With the four bytes of x: " in front, this makes more than 7000 bytes on one line, which is
    // longer than one piece.
    const std::string longRun(7000, 'a');
    // 4 + 6139 = 6143 bytes, so the blanks that follow in the test text open the second piece.
    // Three blanks at that seam must come out as one.
    const std::string cutRun(6139, 'a'); // "x: \"" and these fill the first piece of the line
    struct Case
    {
        const char* label;
        // A std::string and not a char pointer, because one case holds a zero byte that would end
        // a plain C string. That case passes its length, 14, for the same reason.
        std::string text;
        // What Dump must give, in name order and not file order. In "a: 1 b: 2" the text back from
        // the second ':' is the name "1 b", which leaves 'a' without a value and sorts before it,
        // because digits come before letters.
        std::string fields;
    } cases[] = {
        {"braces inside quotes are text", "Model: \"a{b}c\", \"d}\" {\n    Inner: 1\n}\nNext: 2\n",
         "'Model'('a{b}c'|'d}'){} 'Next'('2')"},
        {"a blank before ':' stays in the name", "Name : 5\n", "'Name '('5')"},
        {"two pairs on one line", "a: 1 b: 2\n", "'1 b'('2') 'a'()"},
        {"two commas add nothing, an empty quote adds a value", "v: 1,,2, \"\", 3\n", "'v'('1'|'2'|''|'3')"},
        {"a leading comma is skipped", ",x: 1\n", "'x'('1')"},
        {"comment and blank lines", "; c: 1\n\n   ; d: 2\ny: a;b\n", "'y'('a;b')"},
        {"escapes and nothing else", "t: \"&quot;&lf;&cr;&amp;&x\"\n", "'t'('\"\n\r&amp;&x')"},
        {"names with separators in quotes", "\"a name\": 1\n", "'a name'('1')"},
        {"values before any name", "1, 2\n", "''('1'|'2')"},
        {"lines end with \\r\\n or a lone \\r", "a: 1\r\nb: 2\rc: 3\n", "'a'('1') 'b'('2') 'c'('3')"},
        {"a long line continues without a blank", "x: \"" + longRun + "\"\n", "'x'('" + longRun + "')"},
        {"a piece that starts with blanks is joined with one", "x: \"" + cutRun + "   b\"\n",
         "'x'('" + cutRun + " b')"},
        {"text after the block's end is not this level's", "a: 1 {\n}\nb: 2\n} c: 3\nd: 4\n", "'a'('1'){} 'b'('2')"},
        {"a zero byte ends a line's text, braces after it too", std::string("a: 1\0 {\nb: 2\n", 14), "'1b'('2') 'a'()"},
        {"a brace after a lone \\r and a quoted one", "a: \"{\"\r{\n    b: 2\n}\nc: 3\n", "'a'('{'){} 'c'('3')"},
        {"quoted braces inside a nested block close nothing",
         "a: 1 {\n    q: \"x\", \"y\"\n    r: \"}\"\n    s: \"{\", \"}}\"\n}\nb: 2\n", "'a'('1'){} 'b'('2')"},
        {"an unpaired quote in a nested block does not reach the next line",
         "a: {\n    t: \"open\n    u: 1\n}\nb: 2\n", "'a'(){} 'b'('2')"},
        {"a quote line at this level keeps its text", "a: \"x y\", 1\nb: \"\"\n", "'a'('x y'|'1') 'b'('')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each text gets its own layer and list, so a case cannot inherit names or a half-read
        // line from the one before.
        EXPECT_EQ(ParseAscii(c.text), c.fields);
    }
}

// Names are one field whatever their case, spelled as first met, in name order; enough of
// them that the parse's own copies of the names move while it runs.
TEST(KZelFieldList, AsciiNamesWithoutRegardToCase)
{
    std::string text;
    std::string expected;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 60; ++i) {
            // Starting at 100 keeps the numbers at three digits, so the order of the names as text
            // is also their order as numbers.
            std::string name = "Field_" + std::to_string(100 + i) + "_with_a_long_name";
            // The second pass repeats the names in capitals. They must join the fields of the
            // first pass and not make 60 new ones.
            if (pass == 1)
                for (char& c : name)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            text += name + ": " + std::to_string(pass) + "\n";
        }
    }
    for (int i = 0; i < 60; ++i) {
        const std::string name = "Field_" + std::to_string(100 + i) + "_with_a_long_name";
        // Each field holds two instances, '0' from the first pass and '1' from the second, both
        // under the spelling of the first pass.
        expected += std::string(i ? " " : "") + "'" + name + "'('0') '" + name + "'('1')";
    }
    EXPECT_EQ(ParseAscii(text), expected);
    MemoryLayer layer(text);
    KZelFieldList list(layer.File(), 0, false, false);
    ASSERT_TRUE(list.Parse());
    // Starts at -1, which is not a valid index, so 59 can only come from FindField. Field_159 is
    // the last of the 60 names, 100 to 159.
    int index = -1;
    ASSERT_NE(list.FindField("FIELD_159_WITH_A_LONG_NAME", &index), nullptr);
    EXPECT_EQ(index, 59);
}

// A nested block is read by a child list at the offset just after its '{'.
TEST(KZelFieldList, AsciiChildren)
{
    // The opening comment line shifts the block's offset, so an offset counted from the first
    // field would not match.
    const std::string text = "; banner\nOuter: \"x\" {\n    Inner: 1, 2\n    Deep: {\n        Leaf: 3\n    }\n}\nAfter: 4\n";
    MemoryLayer layer(text);
    KZelFieldList list(layer.File(), 0, false, false);
    ASSERT_TRUE(list.Parse());
    EXPECT_EQ(Dump(list), "'After'('4') 'Outer'('x'){}");
    KZelField* outer = list.FindField("outer");
    ASSERT_NE(outer, nullptr);
    const uint32_t block = outer->GetInstance(0)->GetExtensionPosition();
    EXPECT_EQ(block, text.find('{') + 1);
    // The order of calls matters. The parent must be parsed first, because its parse finds the
    // block's offset. The child made at that offset then needs a Parse of its own before it has
    // fields.
    KZelFieldList* child = list.CreateChildFieldList(block);
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(child->Parse());
    EXPECT_EQ(Dump(*child), "'Deep'(){} 'Inner'('1'|'2')");
    // The offset of Deep comes from the child's instance and is counted from the start of the
    // file, so it can be passed on as it is at any depth.
    KZelFieldList* grandchild = child->CreateChildFieldList(child->FindField("Deep")->GetInstance(0)->GetExtensionPosition());
    ASSERT_NE(grandchild, nullptr);
    ASSERT_TRUE(grandchild->Parse());
    EXPECT_EQ(Dump(*grandchild), "'Leaf'('3')");
    EXPECT_EQ(grandchild->GetParentFieldList(), child);
    list.ResetPosition(); // closes the child and everything below it
}

// A marker is believed only when it points strictly inside the block that holds it.
TEST(KZelFieldList, AsciiMarkersStayInsideTheirBlock)
{
    // A number followed by '@' is a marker for a nested block's offset. It does not become a
    // value, so a refused one leaves 'x' with neither values nor a block.
    EXPECT_EQ(ParseAscii("x: 999999@\n"), "'x'()");
    EXPECT_EQ(ParseAscii("x: 0@\n"), "'x'()");
    // The text is six bytes long and its block starts at 0, so 3 lies inside it, while 0 is the
    // start itself and 999999 is past the end.
    EXPECT_EQ(ParseAscii("x: 3@\n"), "'x'(){}");
    // The comment line takes four bytes and the '{' is at offset 7, so the block of A starts at 8.
    const std::string text = "; c\nA: {\n    B: 2@\n}\n";
    MemoryLayer layer(text);
    KZelFieldList list(layer.File(), 0, false, false);
    ASSERT_TRUE(list.Parse());
    KZelFieldList* child = list.CreateChildFieldList(list.FindField("A")->GetInstance(0)->GetExtensionPosition());
    ASSERT_TRUE(child->Parse());
    EXPECT_EQ(Dump(*child), "'B'()"); // 2 lies before the child's block
}

TEST(KZelFieldList, BinaryChain)
{
    // Four records but three fields, since "b" and "B" share one. Their numbers, 1 and 3, show
    // which record each instance came from.
    const std::vector<Rec> records = {Field("b", {ValueI(1)}), Field("A", {ValueI(2), ValueS("t")}),
                                      Field("B", {ValueI(3)}), Block("C", {}, {Field("D", {ValueI(4)})})};
    // Record ends are offsets in the whole file. Level is therefore told that its first record
    // starts at 16, after the filler bytes, and the null record closes the chain.
    const std::string bytes = std::string(16, 'h') + Level(16, records) + kNullRecord;
    MemoryLayer layer(bytes);
    KZelFieldList list(layer.File(), 16, true, false);
    ASSERT_TRUE(list.Parse());
    EXPECT_EQ(list.GetFieldCount(), 3);
    EXPECT_STREQ(list.GetFieldName(0), "A");
    EXPECT_STREQ(list.GetFieldName(1), "b"); // "b" and "B" are one field, in file order
    KZelField* b = list.GetField(1);
    ASSERT_EQ(b->GetInstanceCount(), 2);
    EXPECT_EQ(b->GetInstance(0)->GetValueI(0, false), 1);
    EXPECT_EQ(b->GetInstance(1)->GetValueI(0, false), 3);
    // The nested block starts at the first byte of record D. Its name length, the 01 before the
    // name, follows three 32-bit words, so 12 is taken off. The literal is split because "\x01D"
    // would read the D as part of the hex number.
    EXPECT_EQ(list.FindField("c")->GetInstance(0)->GetExtensionPosition(), bytes.find("\x01" "D") - 12);
    // Starts at 7 so that the check below proves a failed search writes -1.
    int index = 7;
    EXPECT_EQ(list.FindField("nothing", &index), nullptr);
    EXPECT_EQ(index, -1);

    // A chain that holds nothing but the null record is a valid, empty list, so the parse
    // succeeds.
    MemoryLayer empty(std::string(16, 'h') + kNullRecord);
    KZelFieldList none(empty.File(), 16, true, false);
    EXPECT_TRUE(none.Parse());
    EXPECT_EQ(none.GetFieldCount(), 0);
}

// End offsets that repeat or go backwards end the parse: it never loops.
TEST(KZelFieldList, BrokenBinaryChains)
{
    const std::vector<Rec> records = {Field("a", {ValueI(1)}), Field("b", {ValueI(2)}), Field("c", {ValueI(3)})};
    const std::string good = std::string(16, 'h') + Level(16, records) + kNullRecord;
    // A record is a 13-byte head, a one-byte name and a five-byte 'I' value, 19 bytes in all. The
    // second therefore starts at 35 and the third at 54.
    const uint32_t second = 16 + 13 + 1 + 5;
    const uint32_t third = second + 13 + 1 + 5;
    struct Case
    {
        const char* label;
        uint32_t at;
        // The end offset to write into the record at the position above. For "repeats" the second
        // record ends where it starts, at 35, and for "goes back" the third one ends at 35, the
        // start of the second.
        uint32_t end;
    } cases[] = {{"repeats", second, second}, {"goes back", third, second}, {"goes back to the start", third, 16},
                 {"points past the file", second, 1000000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string bytes = good;
        // The end offset is the first word of a record, so replacing four bytes there leaves its
        // other words, name and value as they were.
        bytes.replace(c.at, 4, U32(c.end));
        MemoryLayer layer(bytes);
        KZelFieldList list(layer.File(), 16, true, false);
        EXPECT_FALSE(list.Parse());
    }
}

// A memory file does not move to a position past its end: a chain that points there must not
// be read at the place it stayed.
TEST(KZelFieldList, EndsPastTheFile)
{
    // One record with no values whose end lies far past the file, followed at once by a null
    // record. If the failed move were ignored, reading would go on at that null record and the
    // parse would seem to end well.
    const std::string bytes = std::string(16, 'h') + U32(0x40000000) + U32(0) + U32(0) + "\x01" "a" + kNullRecord;
    MemoryLayer layer(bytes);
    KZelFieldList list(layer.File(), 16, true, false);
    EXPECT_FALSE(list.Parse());
}

// Values whose length passes their record's end are refused before anything is allocated.
TEST(KZelFieldList, ValueBytesPastTheRecord)
{
    std::string bytes = std::string(16, 'h') + Level(16, {Field("a", {ValueI(1)})}) + kNullRecord;
    // The value byte length is the third word of the head, after the end offset and the value
    // count, so it lies 8 bytes in. The end offset is left alone, which makes the length disagree
    // with it.
    bytes.replace(16 + 8, 4, U32(0x7FFFFFF0)); // value bytes
    MemoryLayer layer(bytes);
    KZelFieldList list(layer.File(), 16, true, false);
    EXPECT_FALSE(list.Parse());
}

TEST(KZelFieldList, FirstBlock)
{
    // The block has a value of its own as well as a nested field, so finding where the nested part
    // starts means stepping over that value.
    const Rec header = Block("ZELHeaderExtension", {ValueI(1)}, {Field("ZELVersion", {ValueI(7200)})});
    const std::string level = Level(16, {header});
    const std::string bytes = std::string(16, 'h') + level + kNullRecord;
    {
        MemoryLayer layer(bytes);
        KZelFieldList list(layer.File(), 16, true, false);
        uint32_t next = 0;
        // This moves the list itself into the block, without a child list. It has to come before
        // Parse, which then reads the block's fields and not the top level.
        ASSERT_TRUE(list.SetPositionToFirstBlock("ZELHeaderExtension", next));
        EXPECT_EQ(next, 16 + level.size() + 13); // past the null record that follows
        // The nested part begins after the 13-byte head, the 18 letters of the name and the
        // five-byte value: 16 + 13 + 18 + 5 = 52.
        EXPECT_EQ(list.GetStart(), 16 + 13 + 18 + 5u);
        ASSERT_TRUE(list.Parse());
        // The version is a binary number, which Dump reads as text, so its value shows as ''.
        EXPECT_EQ(Dump(list), "'ZELVersion'('')");
    }
    MemoryLayer layer(bytes);
    KZelFieldList list(layer.File(), 16, true, false);
    uint32_t next = 0;
    // Unlike FindField, this search does not fold case, so the name must be spelled as in the
    // file.
    EXPECT_FALSE(list.SetPositionToFirstBlock("zelheaderextension", next)); // with case

    // The text form finds the block behind a comment line, and here its number can be compared
    // because it is stored as text.
    MemoryLayer text("; c\nZELHeaderExtension: {\n    ZELVersion: 7200\n}\nOther: 1\n");
    KZelFieldList ascii(text.File(), 0, false, false);
    ASSERT_TRUE(ascii.SetPositionToFirstBlock("ZELHeaderExtension", next));
    ASSERT_TRUE(ascii.Parse());
    EXPECT_EQ(Dump(ascii), "'ZELVersion'('7200')");
}

// A list made again for another block, after a closed child that had children of its own,
// holds that block's fields only, and the first block reads the same when opened again.
TEST(KZelFieldList, ChildrenMadeAgainHoldTheirOwnBlock)
{
    const std::string ascii = "; c\nFirst: {\n    A: 1, \"x\"\n    Deep: {\n        Leaf: 3\n    }\n    B: 2\n}\n"
                              "Second: {\n    C: 4\n}\n";
    const std::string binary =
        std::string(16, 'h') +
        Level(16, {Block("First", {}, {Field("A", {ValueI(1), ValueS("x")}), Block("Deep", {}, {Field("Leaf", {ValueI(3)})}),
                                       Field("B", {ValueI(2)})}),
                   Block("Second", {}, {Field("C", {ValueI(4)})})}) +
        kNullRecord;
    struct Case
    {
        const char* label;
        std::string bytes;
        bool binary;
        const char* first;
        const char* second;
    } cases[] = {
        {"ascii", ascii, false, "'A'('1'|'x') 'B'('2') 'Deep'(){}", "'C'('4')"},
        {"binary", binary, true, "'A'('1'|'x') 'B'('2') 'Deep'(){}", "'C'('4')"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryLayer layer(c.bytes);
        KZelFieldList list(layer.File(), c.binary ? 16 : 0, c.binary, false);
        ASSERT_TRUE(list.Parse());
        // Looks the offset up in the parent each time, which also shows that closing a child
        // leaves the parent's own fields in place.
        const auto block = [&](const char* name) { return list.FindField(name)->GetInstance(0)->GetExtensionPosition(); };
        // Binary values are read as numbers; the dump reads text, so compare numbers apart.
        const auto dump = [&](KZelFieldList& child) {
            if (!c.binary)
                return Dump(child);
            std::string out;
            for (int f = 0; f < child.GetFieldCount(); ++f) {
                // Reading instance 0 is enough here, since no name occurs twice within one of
                // these blocks.
                KZelFieldInstance* instance = child.GetField(f)->GetInstance(0);
                out += std::string(out.empty() ? "" : " ") + "'" + child.GetFieldName(f) + "'(";
                for (int v = 0; v < instance->GetValueCount(); ++v)
                    out += std::string(v ? "|" : "") + "'" +
                           (instance->GetValueType(v) == 'I' ? std::to_string(instance->GetValueI(v, false))
                                                             : std::string(instance->GetValueC(v, false))) +
                           "'";
                out += instance->GetExtensionPosition() ? "){}" : ")";
            }
            return out;
        };
        // The second pass opens both blocks again after ResetPosition, so anything left over from
        // the first pass would show up in the dumps.
        for (int pass = 0; pass < 2; ++pass) {
            KZelFieldList* first = list.CreateChildFieldList(block("First"));
            ASSERT_NE(first, nullptr);
            ASSERT_TRUE(first->Parse());
            EXPECT_EQ(dump(*first), c.first);
            // Gives the first child a child of its own before it is closed, so that closing has
            // two levels to clear.
            KZelFieldList* deep = first->CreateChildFieldList(first->FindField("Deep")->GetInstance(0)->GetExtensionPosition());
            ASSERT_NE(deep, nullptr);
            ASSERT_TRUE(deep->Parse());
            EXPECT_EQ(deep->GetFieldCount(), 1);
            EXPECT_EQ(deep->FindField("Leaf")->GetInstance(0)->GetValueI(0, false), 3);
            // Closes the first child and with it the one below, so the pointers first and deep
            // must not be used from here on.
            list.DeleteChildFieldList();

            KZelFieldList* second = list.CreateChildFieldList(block("Second"));
            ASSERT_NE(second, nullptr);
            ASSERT_TRUE(second->Parse());
            EXPECT_EQ(dump(*second), c.second);
            // A and Deep belong to the first block. Finding them here would mean that the new list
            // had kept the closed one's fields.
            EXPECT_EQ(second->FindField("A"), nullptr);
            EXPECT_EQ(second->FindField("Deep"), nullptr);
            EXPECT_EQ(second->GetParentFieldList(), &list);
            list.ResetPosition();
        }
    }
}

// Records of many values, long values and many records of one name keep every value, in
// order, however the instance holds them.
TEST(KZelFieldList, RecordsOfEverySize)
{
    // The numbers lie on both sides of small sizes: six and seven values, 63 and 64 bytes. An
    // empty value and 600 records of one name cover the ends.
    struct Case
    {
        int values;
        size_t length;
        int records;
    } cases[] = {{1, 0, 1}, {6, 8, 1}, {7, 8, 1}, {40, 3, 2}, {2, 63, 1}, {1, 64, 1}, {3, 200, 3}, {1, 5, 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.values) + " values of " + std::to_string(c.length) + " bytes, " +
                     std::to_string(c.records) + " records");
        // Makes a text that names its record and value, padded or cut to the length. Record 1,
        // value 2 at length 8 gives "1_2vvvvv", so a value in the wrong place fails the
        // comparison. At length 3 longer names are cut, and "0_12" becomes "0_1".
        const auto value = [&](int record, int v) {
            std::string text = std::to_string(record) + "_" + std::to_string(v);
            text.resize(std::max(c.length, text.size()), 'v');
            return c.length == 0 ? std::string() : text.substr(0, c.length);
        };
        std::string text;
        std::string binary = std::string(16, 'h');
        std::vector<Rec> records;
        for (int r = 0; r < c.records; ++r) {
            // An "Other" field stands before each record, so the instances of "Record" do not
            // follow one another in the file and the parser must switch fields each time.
            text += "Other: " + std::to_string(r) + "\nRecord: ";
            std::vector<std::string> values;
            for (int v = 0; v < c.values; ++v) {
                text += std::string(v ? ", " : "") + "\"" + value(r, v) + "\"";
                values.push_back(ValueS(value(r, v)));
            }
            text += "\n";
            records.push_back(Field("Other", {ValueI(r)}));
            records.push_back(Field("Record", values));
        }
        binary += Level(16, records) + kNullRecord;
        // The same records go through both parsers and must give the same counts, texts and order.
        for (bool isBinary : {false, true}) {
            SCOPED_TRACE(isBinary ? "binary" : "ascii");
            MemoryLayer layer(isBinary ? binary : text);
            KZelFieldList list(layer.File(), isBinary ? 16 : 0, isBinary, false);
            ASSERT_TRUE(list.Parse());
            ASSERT_EQ(list.GetFieldCount(), 2);
            KZelField* record = list.FindField("Record");
            KZelField* other = list.FindField("Other");
            ASSERT_EQ(record->GetInstanceCount(), c.records);
            ASSERT_EQ(other->GetInstanceCount(), c.records);
            for (int r = 0; r < c.records; ++r) {
                KZelFieldInstance* instance = record->GetInstance(r);
                ASSERT_EQ(instance->GetValueCount(), c.values);
                for (int v = 0; v < c.values; ++v)
                    ASSERT_EQ(instance->GetValueC(v, false), value(r, v)) << "record " << r << " value " << v;
                // The record's number is kept as text in one form and as a binary integer in the
                // other, and GetValueI reads both. A lost or swapped instance of "Other" would
                // show here.
                ASSERT_EQ(other->GetInstance(r)->GetValueI(0, false), r);
            }
        }
    }
}

// A field added after the parse takes its place in name order, and every other field's index
// follows.
TEST(KZelFieldList, FieldAddedAfterTheParse)
{
    MemoryLayer layer("b: 1\nd: 2\n");
    KZelFieldList list(layer.File(), 0, false, false);
    ASSERT_TRUE(list.Parse());
    // The new field comes with a current instance ready, so a value can be added to it straight
    // away.
    KZelField* added = list.AddField("C");
    ASSERT_NE(added, nullptr);
    ASSERT_TRUE(added->GetCurrent()->AddValue("3"));
    // 'C' goes between 'b' and 'd' because the order ignores case. By plain byte values a capital
    // would come first.
    EXPECT_EQ(Dump(list), "'b'('1') 'C'('3') 'd'('2')");
    int index = -1;
    // The field 'd' had index 1 before 'C' went in, and it must now be found at 2.
    EXPECT_EQ(list.FindField("D", &index), list.GetField(2));
    EXPECT_EQ(index, 2);
    // A name that exists in another case gives the same field back and adds one more instance to
    // it, which makes two.
    EXPECT_EQ(list.AddField("B"), list.GetField(0));
    EXPECT_EQ(list.GetField(0)->GetInstanceCount(), 2);
}

// Names are one field when they differ in ASCII case alone, wherever the difference lies, and
// two otherwise; only ASCII letters fold, and a name is first in order under its first spelling.
TEST(KZelFieldList, NamesThatDifferLate)
{
    struct Case
    {
        const char* first;
        const char* second;
        // The pairs that must stay apart include bytes that differ by 0x20, just as a capital and
        // its small letter do: '@' is 0x40 and '`' is 0x60. A fold that set that bit without
        // checking for a letter would merge them.
        bool same;
    } cases[] = {
        {"abcdefg", "ABCDEFG", true}, // a name of seven bytes and its zero byte fill one word
        {"abcdefgh", "ABCDEFGH", true},
        {"abcdefghijklmno", "ABCDEFGHIJKLMNO", true},
        {"abcdefghi", "abcdefghI", true},
        {"abcdefghijklmnopq", "ABCDEFGHIJKLMNOPQ", true},
        {"abcdefghijklmnop", "abcdefghijklmnoq", false},
        {"abcdefgh", "abcdefghi", false},
        {"abcdefg@", "abcdefg`", false}, // the bytes next to the letters do not fold
        {"abcdefg[", "abcdefg{", false},
        {"abcdefgh\xC4", "abcdefgh\xE4", false},
        {"AbCdEfGhIjKlMnOpQrStUvWxYz", "aBcDeFgHiJkLmNoPqRsTuVwXyZ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        // Binary records take any byte in a name.
        MemoryLayer layer(std::string(16, 'h') +
                          Level(16, {Field(c.first, {ValueI(1)}), Field(c.second, {ValueI(2)})}) + kNullRecord);
        KZelFieldList list(layer.File(), 16, true, false);
        ASSERT_TRUE(list.Parse());
        ASSERT_EQ(list.GetFieldCount(), c.same ? 1 : 2);
        // Two separate fields stand in strcmp order, whichever came first in the file. One merged
        // field keeps the spelling of the first record.
        EXPECT_STREQ(list.GetFieldName(0), std::strcmp(c.first, c.second) < 0 || c.same ? c.first : c.second);
        int index = -1;
        ASSERT_NE(list.FindField(c.second, &index), nullptr);
        // The second record holds 2. It is the last instance of the field found, whether it joined
        // the first record's field or has one of its own.
        EXPECT_EQ(list.GetField(index)->GetInstance(list.GetField(index)->GetInstanceCount() - 1)->GetValueI(0, false), 2);
    }
}
