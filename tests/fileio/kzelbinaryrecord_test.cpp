// Binary records, compared byte for byte with layouts built by hand.

#include "fileio/kzel.h"

#include "fileio/kzelimpl.h"
#include "support/scratchfolder.h"
#include "zelbytes.h"
#include "zelfixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::Block;
using zeltest::Field;
using zeltest::kFixedTime;
using zeltest::Rec;

namespace {

// The bytes of a memory project whose main section gets the records the writer writes.
std::string WrittenFile(const std::function<void(KZel&)>& writer, int* errorId = nullptr)
{
    KZel engine;
    EXPECT_TRUE(zeltest::CreateInMemory(engine, true));
    writer(engine);
    // Taken before closing, so the caller sees the state the writer left and not that of the
    // close.
    if (errorId)
        *errorId = engine.GetLastErrorID();
    return zeltest::CloseToBytes(engine);
}

} // namespace

TEST(KZelBinaryRecord, LayoutsBuiltByHand)
{
    // Each case pairs the engine's calls with the same records put together by the helpers, which
    // do not go through the engine's field writers.
    struct Case
    {
        const char* title;
        std::function<void(KZel&)> write;
        std::vector<Rec> records;
    };
    // The scalar case captures these two arrays by reference, so they must live until the loop at
    // the end has run its writer.
    const float three[3] = {1.0f, -2.5f, 0.125f};
    const double four[4] = {0.5, 1e300, -3.0, 0.0};
    const Case cases[] = {
        {"a field without values",
         [](KZel& e) {
             e.FieldWriteBegin("Empty");
             e.FieldWriteEnd();
         },
         {Field("Empty")}},
        {"two siblings chained by their end offsets",
         [](KZel& e) {
             e.FieldWriteI("First", 7);
             // The negative value shows that the sign survives in the same integer code that First
             // uses.
             e.FieldWriteI("Second", -7);
         },
         {Field("First", {zeltest::ValueI(7)}), Field("Second", {zeltest::ValueI(-7)})}},
        {"a block: values first, then the children and their null record",
         [](KZel& e) {
             e.FieldWriteBegin("Parent");
             e.FieldWriteI(1);
             e.FieldWriteC("two");
             // Both values are written before the block opens, since they belong to Parent's own
             // record and stand ahead of its children.
             e.FieldWriteBlockBegin();
             e.FieldWriteI("Child", 3);
             e.FieldWriteBegin("Inner");
             e.FieldWriteBlockBegin();
             e.FieldWriteD("Leaf", 0.5);
             e.FieldWriteBlockEnd();
             e.FieldWriteEnd();
             e.FieldWriteBlockEnd();
             e.FieldWriteEnd();
             // Parent has ended by now, so this record is its sibling and not a child. A bool is
             // stored with the integer code, as 1.
             e.FieldWriteB("After", true);
         },
         {Block("Parent", {zeltest::ValueI(1), zeltest::ValueS("two")},
                {Field("Child", {zeltest::ValueI(3)}), Block("Inner", {}, {Field("Leaf", {zeltest::ValueD(0.5)})})}),
          Field("After", {zeltest::ValueI(1)})}},
        {"an empty block is its null record alone",
         [](KZel& e) {
             e.FieldWriteBegin("Hollow");
             e.FieldWriteCH('q');
             // Opening a block makes a difference even with nothing in it: the expected record is
             // a Block with no children, not a Field.
             e.FieldWriteBlockBegin();
             e.FieldWriteBlockEnd();
             e.FieldWriteEnd();
         },
         {Block("Hollow", {zeltest::ValueC('q')}, {})}},
        {"every scalar code",
         [&](KZel& e) {
             e.FieldWriteBegin("All");
             // Unsigned values share the code of the signed type of their width and just the bits
             // are kept. So 65535 is expected as -1, 4000000000 as 4000000000 - 4294967296 =
             // -294967296, and the largest 64-bit value as -1.
             e.FieldWriteByte(-1);
             e.FieldWriteUByte(200);
             e.FieldWriteShort(-2);
             e.FieldWriteUShort(65535);
             e.FieldWriteUI(4000000000u);
             e.FieldWriteLL(-3);
             e.FieldWriteULL(18446744073709551615ull);
             e.FieldWriteF(1.5f);
             e.FieldWriteS(KString("kstring"));
             e.FieldWriteObjectReference("ref");
             // The length is given because the data starts with a zero byte, which would end a C
             // string at once.
             e.FieldWriteR("\0\1\2", 3);
             // The arrays leave no mark of their own: three floats and four doubles are stored as
             // seven separate values.
             e.FieldWrite3F(three);
             e.FieldWrite4D(four);
             e.FieldWriteEnd();
         },
         {Field("All", {zeltest::ValueZ(0xFF), zeltest::ValueZ(200), zeltest::ValueY(-2), zeltest::ValueY(-1),
                        zeltest::ValueI(static_cast<int32_t>(4000000000u)), zeltest::ValueL(-3), zeltest::ValueL(-1),
                        zeltest::ValueF(1.5f), zeltest::ValueS("kstring"), zeltest::ValueS("ref"),
                        zeltest::ValueR(std::string("\0\1\2", 3)), zeltest::ValueF(1.0f), zeltest::ValueF(-2.5f),
                        zeltest::ValueF(0.125f), zeltest::ValueD(0.5), zeltest::ValueD(1e300), zeltest::ValueD(-3.0),
                        zeltest::ValueD(0.0)})}},
        {"a name-space text is stored name part first",
         [](KZel& e) {
             // The part after the first :: goes first, then the bytes 0 and 1, then the part
             // before it: 5 + 2 + 5 = 12 bytes here. For a::b::c that gives b::c, the two bytes
             // and a, 7 in all. A bare :: leaves the two bytes alone, and a text without :: gets
             // none.
             e.FieldWriteS("Object", "Model::Scene");
             e.FieldWriteS("Two", "a::b::c");
             e.FieldWriteS("Bare", "::");
             e.FieldWriteS("Empty", "");
         },
         {Field("Object", {zeltest::ValueS(std::string("Scene\0\1Model", 12))}),
          Field("Two", {zeltest::ValueS(std::string("b::c\0\1a", 7))}),
          Field("Bare", {zeltest::ValueS(std::string("\0\1", 2))}), Field("Empty", {zeltest::ValueS("")})}},
        {"names are stored without enclosing quotes, blanks kept",
         [](KZel& e) {
             e.FieldWriteI("\"Quoted\"", 1);
             e.FieldWriteI("With space", 2);
         },
         {Field("Quoted", {zeltest::ValueI(1)}), Field("With space", {zeltest::ValueI(2)})}},
        {"one second is a tick count in a section of version 2001 or later",
         [](KZel& e) { e.FieldWriteT("Time", KTime(46186158000LL)); },
         {Field("Time", {zeltest::ValueL(46186158000LL)})}},
        {"a span is its start, then its stop",
         [](KZel& e) { e.FieldWriteTS("Span", KTimeSpan(KTime(1), KTime(2))); },
         {Field("Span", {zeltest::ValueL(1), zeltest::ValueL(2)})}},
        {"an object: reference, block, type",
         [](KZel& e) {
             // The reference is split like any name-space text, and Type is the first child, ahead
             // of the fields written next.
             e.FieldWriteObjectBegin("Model", "Model::Scene", "Null");
             e.FieldWriteI("Version", 232);
             e.FieldWriteObjectEnd();
         },
         {Block("Model", {zeltest::ValueS(std::string("Scene\0\1Model", 12))},
                {Field("Type", {zeltest::ValueS("Null")}), Field("Version", {zeltest::ValueI(232)})})}},
        // A short text goes out with its head in one write, a long one in two: no byte lost or
        // doubled at the edge.
        {"texts on both sides of the length written in one piece",
         [](KZel& e) {
             e.FieldWriteBegin("Texts");
             for (size_t length : {0, 1, 506, 507, 508, 509, 4000})
                 e.FieldWriteS(std::string(length, static_cast<char>('a' + length % 26)).c_str());
             e.FieldWriteEnd();
         },
         {Field("Texts", {zeltest::ValueS(""), zeltest::ValueS("b"), zeltest::ValueS(std::string(506, 'm')),
                          zeltest::ValueS(std::string(507, 'n')), zeltest::ValueS(std::string(508, 'o')),
                          zeltest::ValueS(std::string(509, 'p')), zeltest::ValueS(std::string(4000, 'w'))})}},
        {"the longest name a record takes",
         [](KZel& e) { e.FieldWriteI(std::string(255, 'N').c_str(), 5); },
         {Field(std::string(255, 'N').c_str(), {zeltest::ValueI(5)})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Starts at 0, not at the -1 that means no error, so the check fails if the value is never
        // filled in.
        int errorId = 0;
        const std::string bytes = WrittenFile(c.write, &errorId);
        EXPECT_EQ(errorId, -1);
        // The whole file is compared, header and closing part included, so a wrong offset or count
        // fails as surely as a wrong value.
        EXPECT_EQ(bytes, zeltest::BinaryFile(7200, kFixedTime, c.records));
    }
}

TEST(KZelBinaryRecord, TimesOutsideASectionAreSeconds)
{
    // A project created empty has no section open: times are written as seconds.
    zeltest::ScratchFolder folder;
    const std::string path = folder / "times.zel";
    KZel engine;
    ASSERT_TRUE(engine.ProjectCreateEmpty(path.c_str(), nullptr, 7200, true, false));
    // The precondition of the test: with a section open, the same call could write ticks instead.
    EXPECT_EQ(engine.ProjectGetCurrentSection(), -1);
    // This many ticks are one second, so the value expected below is 1.0.
    engine.FieldWriteT("T", KTime(46186158000LL));
    EXPECT_TRUE(engine.ProjectClose());
    // Without a section nothing completes the record's header: only its name and value count.
    const std::string bytes = zeltest::ReadBytes(path);
    // 13 bytes of record head, one for the name and nine for the value, a code and an 8-byte
    // double. It is an ASSERT because the substr below would throw on a file shorter than 13
    // bytes.
    ASSERT_EQ(bytes.size(), 13u + 1 + 9);
    EXPECT_EQ(bytes.substr(13), "T" + zeltest::ValueD(1.0));
}

TEST(KZelBinaryRecord, TicksFromSectionVersion2001)
{
    // A version belongs to the section with the same index: section 0 has 2000 and section 1 has
    // 2001.
    KArrayTemplate<int> versions;
    versions.Add(2000);
    versions.Add(2001);
    struct Case
    {
        int section;
        bool ticks;
    };
    // The indexes -1 and 2 lie just outside the two versions. They must give seconds, without a
    // read past either end of the array.
    for (const Case& c : {Case{-1, false}, Case{0, false}, Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.section);
        EXPECT_EQ(KZelTimesAsTicks(c.section, versions), c.ticks);
    }
}
