// Refused writes and the sticky error.

#include "fileio/kzel.h"

#include "zelfixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace zelsdk_2012_0;

namespace {

// Starts the size at zero, so a call that leaves the argument alone reads as no bytes. The tests
// take it before and after a write to tell whether that write put anything into the memory file.
uint32_t Written(const KZel& engine)
{
    uint32_t size = 0;
    engine.GetMemoryFileInfo(size);
    return size;
}

// kAsciiZel7 creates the same ASCII project as kAscii, but with Zel7Support turned on first, which
// raises the raw size limit.
enum Form { kBinary, kAscii, kAsciiZel7 };

// One row of the table. prepare must leave the engine without an error, and fail must then raise
// the error given by id and text.
struct ErrorCase
{
    const char* title;
    Form form;
    std::function<void(KZel&)> prepare; // writes that are accepted
    std::function<void(KZel&)> fail;    // the refused write
    int id;
    const char* text;
    // Set where the size must stay the same across fail. When false the size is not compared,
    // since fail may put bytes out before it is refused.
    bool failWritesNothing;
};

// Leaves every field and block open, so the next block begun is number blocks + 1. Each block
// needs a field of its own, because a block without an open field is itself refused.
void Nest(KZel& engine, int blocks)
{
    for (int i = 0; i < blocks; ++i) {
        engine.FieldWriteBegin("N");
        engine.FieldWriteBlockBegin();
    }
}

} // namespace

TEST(KZelWriteErrors, RefusedWritesAndTheirErrors)
{
    // 256 and 255 bytes lie on either side of the name limit: the longer must be refused, the
    // shorter accepted.
    const std::string longName(256, 'n');
    const std::string longestName(255, 'n');
    const std::string longSeparated = std::string(2047, 'a') + "::" + std::string(2047, 'b');   // 4096
    const std::string longestSeparated = std::string(2046, 'a') + "::" + std::string(2047, 'b'); // 4095
    // Sized for the largest raw write in the table, 2689 bytes; the writes of 762, 763 and 2688
    // bytes take their data from its front.
    const std::string raw(2689, 'r');
    const ErrorCase cases[] = {
        {"a field begun while one is open", kBinary, [](KZel& e) { e.FieldWriteBegin("A"); },
         [](KZel& e) { e.FieldWriteBegin("B"); }, 10, "Begin Field error last field not closed", false},
        {"a value without a field", kBinary, [](KZel&) {}, [](KZel& e) { e.FieldWriteI(1); }, 10,
         "Write field error : Field not opened", true},
        {"a block without a field", kAscii, [](KZel&) {}, [](KZel& e) { e.FieldWriteBlockBegin(); }, 10,
         "Write field error : Field not opened", false},
        {"a null text", kAscii, [](KZel& e) { e.FieldWriteBegin("A"); }, [](KZel& e) { e.FieldWriteS(nullptr); },
         10, "Write field error : NULL value", true},
        {"a null name", kBinary, [](KZel&) {}, [](KZel& e) { e.FieldWriteBegin(nullptr); }, 10,
         "Write field error : NULL value", true},
        {"null floats", kBinary, [](KZel& e) { e.FieldWriteBegin("A"); },
         [](KZel& e) { e.FieldWrite3F(nullptr); }, 10, "Write field error : NULL value", true},
        {"null raw data in ASCII", kAscii, [](KZel& e) { e.FieldWriteBegin("A"); },
         [](KZel& e) { e.FieldWriteR(nullptr, 2); }, 10, "Write field error : NULL value", true},
        {"a name of 256 bytes", kBinary, [&](KZel& e) { e.FieldWriteI(longestName.c_str(), 1); },
         [&](KZel& e) { e.FieldWriteBegin(longName.c_str()); }, 10, "Begin Field error name longer than 255 bytes",
         true},
        {"a name of 256 bytes in ASCII", kAscii, [](KZel&) {},
         [&](KZel& e) { e.FieldWriteBegin(longName.c_str()); }, 10, "Begin Field error name longer than 255 bytes",
         true},
        {"a text with '::' beyond 4095 bytes", kBinary,
         [&](KZel& e) {
             // The longest accepted text goes first, which also leaves the field open, so the next
             // text can be refused for its length and not for a missing field.
             e.FieldWriteBegin("A");
             e.FieldWriteS(longestSeparated.c_str());
         },
         [&](KZel& e) { e.FieldWriteS(longSeparated.c_str()); }, 10,
         "Write field error : text with \"::\" longer than 4095 bytes", true},
        {"a block deeper than 199", kBinary, [](KZel& e) { Nest(e, 199); },
         [](KZel& e) {
             // The field is begun as part of the refused step, and its bytes may go out before the
             // 200th block is refused, so this row makes no claim about the size.
             e.FieldWriteBegin("Deepest");
             e.FieldWriteBlockBegin();
         },
         10, "Block error nesting deeper than 199 blocks", false},
        {"a block deeper than 199 in ASCII", kAscii,
         [](KZel& e) {
             // Here the field is begun while errors are still ruled out, so fail is the block
             // begin alone and must add no bytes.
             Nest(e, 199);
             e.FieldWriteBegin("Deepest");
         },
         [](KZel& e) { e.FieldWriteBlockBegin(); }, 10, "Block error nesting deeper than 199 blocks", true},
        {"a block end without a block", kBinary, [](KZel& e) { e.FieldWriteI("A", 1); },
         [](KZel& e) { e.FieldWriteBlockEnd(); }, 10, "Block error no block to close", true},
        {"a block end without a block in ASCII", kAscii, [](KZel&) {}, [](KZel& e) { e.FieldWriteBlockEnd(); }, 10,
         "Block error no block to close", true},
        {"a negative raw size", kBinary, [](KZel& e) { e.FieldWriteBegin("A"); },
         [](KZel& e) { e.FieldWriteR("x", -1); }, 10, "Write field error : negative raw data size", true},
        {"763 raw bytes in ASCII", kAscii,
         [&](KZel& e) {
             // 762 bytes pass and 763 do not, with the same field open for both.
             e.FieldWriteBegin("A");
             e.FieldWriteR(raw.data(), 762);
         },
         [&](KZel& e) { e.FieldWriteR(raw.data(), 763); }, 10, "Raw data size too large for current file mode",
         true},
        {"2689 raw bytes in ASCII with Zel7Support", kAsciiZel7,
         [&](KZel& e) {
             // The same pair of writes at the higher limit: 2688 bytes pass, 2689 do not.
             e.FieldWriteBegin("A");
             e.FieldWriteR(raw.data(), 2688);
         },
         [&](KZel& e) { e.FieldWriteR(raw.data(), 2689); }, 10, "Raw data size too large for current file mode",
         true},
    };
    // Each row needs a new engine, because an error once raised stays with its engine.
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.title);
        KZel engine;
        engine.Zel7Support(c.form == kAsciiZel7);
        ASSERT_TRUE(zeltest::CreateInMemory(engine, c.form == kBinary));
        c.prepare(engine);
        // An error raised by prepare would be mistaken for the one under test, so the test stops
        // here.
        ASSERT_EQ(engine.GetLastErrorID(), -1) << engine.GetLastErrorString();
        // Taken after prepare, so that the accepted writes do not count as bytes of the refused
        // one.
        const uint32_t before = Written(engine);
        c.fail(engine);
        EXPECT_EQ(engine.GetLastErrorID(), c.id);
        EXPECT_STREQ(engine.GetLastErrorString(), c.text);
        const uint32_t after = Written(engine);
        if (c.failWritesNothing) {
            EXPECT_EQ(after, before);
        }
        // Nothing is written any more, the footer included, and the project fails.
        engine.FieldWriteEnd();
        // Would be a valid write on an engine without an error, since it brings its own field
        // name.
        engine.FieldWriteI("Later", 1);
        engine.WriteComments("later");
        EXPECT_EQ(Written(engine), after);
        // Starts true, so the false expected below has to come from the close itself.
        bool closed = true;
        EXPECT_EQ(zeltest::CloseToBytes(engine, &closed).size(), after);
        EXPECT_FALSE(closed);
        // Closing must neither clear the error nor put another in its place.
        EXPECT_EQ(engine.GetLastErrorID(), c.id);
    }
}

TEST(KZelWriteErrors, RawLimitsOfEachForm)
{
    struct Case
    {
        bool binary;
        bool zel7;
        int limit;
    };
    // A binary project allows the largest int with or without Zel7Support. In ASCII the switch
    // moves the limit from 762 to 2688, the sizes that the table of refused writes straddles.
    for (const Case& c : {Case{true, false, 2147483647}, Case{true, true, 2147483647}, Case{false, false, 762},
                          Case{false, true, 2688}}) {
        KZel engine;
        engine.Zel7Support(c.zel7);
        ASSERT_TRUE(zeltest::CreateInMemory(engine, c.binary));
        EXPECT_EQ(engine.GetFieldRMaxChunkSize(), c.limit);
        engine.ProjectClose();
    }
}

TEST(KZelWriteErrors, TheSizeRefusalComesFirst)
{
    // Even with an error held, a raw value past the limit replaces it.
    KZel engine;
    ASSERT_TRUE(zeltest::CreateInMemory(engine, false));
    // No field has been begun, so this raises the first error.
    engine.FieldWriteI(1);
    ASSERT_EQ(engine.GetLastErrorID(), 10);
    // The literal holds two bytes, far fewer than the 763 announced, so the size has to be refused
    // before any data is read.
    engine.FieldWriteR("x", 763);
    // Both errors carry id 10, so the text is what shows that the second replaced the first.
    EXPECT_STREQ(engine.GetLastErrorString(), "Raw data size too large for current file mode");
    engine.ProjectClose();
}

TEST(KZelWriteErrors, BinaryRawWithoutDataKeepsItsHeader)
{
    KZel engine;
    ASSERT_TRUE(zeltest::CreateInMemory(engine, true));
    engine.FieldWriteBegin("A");
    // Measured with the field already begun, so the difference below is the raw value alone: 1
    // byte of type and 4 of size.
    const uint32_t before = Written(engine);
    // The field is open and the size is valid, which leaves the null pointer as the sole reason to
    // refuse. In ASCII the same mistake writes nothing.
    engine.FieldWriteR(nullptr, 4);
    EXPECT_EQ(engine.GetLastErrorID(), 10);
    EXPECT_STREQ(engine.GetLastErrorString(), "Write field error : NULL value");
    EXPECT_EQ(Written(engine), before + 5); // 'R' and the size went out before the data was missed
    engine.ProjectClose();
}

TEST(KZelWriteErrors, CommentsWithoutAFile)
{
    KZel engine;
    // Comments report the missing file, unlike the field writes in the next test, which leave the
    // error id at -1.
    engine.WriteComments("nowhere");
    EXPECT_EQ(engine.GetLastErrorID(), 3);
    EXPECT_STREQ(engine.GetLastErrorString(), "File not opened");
}

TEST(KZelWriteErrors, WritesWithoutAFileDoNothing)
{
    KZel engine;
    engine.FieldWriteBegin("A");
    // Without a file even a value is passed over silently, and the close still succeeds.
    engine.FieldWriteI(1);
    engine.FieldWriteEnd();
    EXPECT_EQ(engine.GetLastErrorID(), -1);
    EXPECT_TRUE(engine.ProjectClose());
}

TEST(KZelWriteErrors, AnErrorOutlivesTheProject)
{
    KZel engine;
    ASSERT_TRUE(zeltest::CreateInMemory(engine, true));
    // Raises the error through a value without a field; the close that follows must leave it in
    // place.
    engine.FieldWriteI(1);
    engine.ProjectClose();
    ASSERT_EQ(engine.GetLastErrorID(), 10);
    // A new project is refused at once: its header would be all it ever held.
    EXPECT_FALSE(engine.ProjectCreate(nullptr, 0, nullptr, true, false));
    // The refused project has not even written a header.
    EXPECT_EQ(Written(engine), 0u);
    bool closed = true;
    EXPECT_TRUE(zeltest::CloseToBytes(engine, &closed).empty());
    EXPECT_FALSE(closed);
    EXPECT_STREQ(engine.GetLastErrorString(), "Write field error : Field not opened");
}
