// The checks' reading of a whole file: read once per value, with the read of the value's own
// type, it still reads every value of every kind, so that a fault in a written value shows.

#include "fileio/kzel.h"

#include "support/zelreadall.h"
#include "zelfixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace zelsdk_2012_0;
using namespace zeltest;

namespace {

using WriteValue = std::function<void(KZel&, int)>;

// A file whose one field holds the value written by write for v, then an int: a read that
// leaves the value unread would read neither.
std::string OneValue(const WriteValue& write, int v, bool binary)
{
    KZel e;
    // Set before the project is created, and again on the engine that reads the bytes back.
    e.Zel7Support(true);
    EXPECT_TRUE(CreateInMemory(e, binary));
    e.FieldWriteBegin("Values");
    write(e, v);
    // The same for both values of v, so two files of one kind differ in the value under test and
    // not in this int.
    e.FieldWriteI(7);
    e.FieldWriteEnd();
    return CloseToBytes(e);
}

// Open walks the whole file, so the sum is complete once it returns. The checks are EXPECT and not
// ASSERT because a function that returns a value cannot use the ASSERT macros.
uint64_t OwnTypeSum(const std::string& bytes, const std::string& label)
{
    KZel engine;
    engine.Zel7Support(true);
    ReadAll all(engine, ReadAll::Reads::kOwnType);
    EXPECT_TRUE(all.Open(bytes)) << label;
    EXPECT_EQ(all.Broken(), "") << label;
    return all.Sum();
}

} // namespace

TEST(ReadAllOwnType, ReadsEveryKindOfValue)
{
    // Each writer must give two different values of one type for v = 0 and v = 1, or the sums
    // could not differ. The long values lie outside 32 bits, and the raw ones differ after an
    // embedded zero byte, so a read that cut either short could miss the change.
    const std::vector<std::pair<const char*, WriteValue>> kinds = {
        {"char", [](KZel& e, int v) { e.FieldWriteCH(static_cast<char>('a' + v)); }},
        {"byte", [](KZel& e, int v) { e.FieldWriteByte(static_cast<signed char>(v - 3)); }},
        {"short", [](KZel& e, int v) { e.FieldWriteShort(static_cast<short>(-300 + v)); }},
        {"int", [](KZel& e, int v) { e.FieldWriteI(70000 + v); }},
        {"long", [](KZel& e, int v) { e.FieldWriteLL(-5000000000LL + v); }},
        // A number read is summed as zero or not.
        {"float", [](KZel& e, int v) { e.FieldWriteF(v ? 0.5f : 0.0f); }},
        {"double", [](KZel& e, int v) { e.FieldWriteD(v ? 0.25 : 0.0); }},
        {"text", [](KZel& e, int v) { e.FieldWriteS(v ? "Model::B" : "Model::A"); }},
        {"raw", [](KZel& e, int v) { e.FieldWriteR(v ? "raw\0b" : "raw\0a", 5); }},
        {"bool array",
         [](KZel& e, int v) {
             // The arrays keep their first element and change the second, so a read that stopped
             // after one element would give equal sums.
             const bool values[] = {true, v != 0};
             e.FieldWriteArrayB(2, values);
         }},
        {"byte array",
         [](KZel& e, int v) {
             const unsigned char values[] = {1, static_cast<unsigned char>(2 + v)};
             e.FieldWriteArrayBytes(2, values);
         }},
        {"short array",
         [](KZel& e, int v) {
             const short values[] = {1, static_cast<short>(-2 - v)};
             e.FieldWriteArrayShort(2, values);
         }},
        {"int array",
         [](KZel& e, int v) {
             const int values[] = {1, 2 + v};
             e.FieldWriteArrayI(2, values);
         }},
        {"long array",
         [](KZel& e, int v) {
             // 5000000000 and 5000000001, both too large for 32 bits.
             const int64_t values[] = {1, 5000000000LL + v};
             e.FieldWriteArrayLL(2, values);
         }},
        {"float array",
         [](KZel& e, int v) {
             // 2.5 against 3.5: neither is zero, so this row passes only if the sum takes more
             // from an array element than whether it is zero.
             const float values[] = {1.0f, 2.5f + static_cast<float>(v)};
             e.FieldWriteArrayF(2, values);
         }},
        {"double array",
         [](KZel& e, int v) {
             const double values[] = {1.0, 2.25 + v};
             e.FieldWriteArrayD(2, values);
         }},
    };
    // Sixteen kinds in two forms, with two files for each pair.
    for (const bool binary : {true, false}) {
        for (const auto& kind : kinds) {
            const std::string label = std::string(kind.first) + (binary ? " (binary)" : " (text)");
            // Equal sums would mean that the walk passed over the value or did not count it.
            EXPECT_NE(OwnTypeSum(OneValue(kind.second, 0, binary), label),
                      OwnTypeSum(OneValue(kind.second, 1, binary), label))
                << label << ": the value is read";
        }
    }
}

namespace {

// A written version-7 scene's main section: an optional Objects block of models (each its id,
// its name and a nested block), and a trailing record.
std::string Scene(const std::vector<std::string>& models, bool withObjects, bool binary)
{
    KZel e;
    e.Zel7Support(true);
    EXPECT_TRUE(CreateInMemory(e, binary));
    // Without the block the file still holds the trailing record, so it is a readable file that
    // merely lacks its objects.
    if (withObjects) {
        e.FieldWriteBegin("Objects");
        e.FieldWriteBlockBegin();
        for (const std::string& model : models) {
            e.FieldWriteBegin("Model");
            // The id follows from the length of the name: "Model::a" has 8 characters and gets
            // 1008. Names of equal length therefore share an id, and swapping one for another
            // changes the name alone.
            e.FieldWriteLL(1000 + static_cast<int64_t>(model.size()));
            e.FieldWriteS(model.c_str());
            // The block opens after the id and the name, inside the same field, and must be closed
            // before that field ends.
            e.FieldWriteBlockBegin();
            e.FieldWriteI("Version", 232);
            e.FieldWriteBlockEnd();
            e.FieldWriteEnd();
        }
        e.FieldWriteBlockEnd();
        e.FieldWriteEnd();
    }
    // Written after the objects are closed, so a walk has to come out of the block properly to
    // reach it.
    e.FieldWriteI("After", 1);
    return CloseToBytes(e);
}

} // namespace

TEST(ReadWrittenModels, ChecksTheModelNamesInTheWalkOfTheObjects)
{
    const struct
    {
        const char* label;
        std::vector<std::string> models;
        bool withObjects;
        // The node names the models are checked against, without the "Model::" that the file's
        // names carry.
        std::vector<std::string> names;
        // The message expected back, empty when the file agrees with the names. For a changed name
        // it ends with the name that was expected: the file holds c, the message says b.
        std::string broken;
    } cases[] = {
        {"names in order", {"Model::a", "Model::b"}, true, {"a", "b"}, ""},
        {"a name changed", {"Model::a", "Model::c"}, true, {"a", "b"}, "a model keeps its node's name: b"},
        {"a model missing", {"Model::a"}, true, {"a", "b"}, "every node has its model record"},
        {"no nodes, no models", {}, true, {}, ""},
        {"no objects block", {}, false, {}, "a written scene has objects"},
    };
    for (const bool binary : {true, false}) {
        for (const auto& c : cases) {
            // Every row is built and checked in both forms, and the message must be the same in
            // each.
            const std::string file = Scene(c.models, c.withObjects, binary);
            EXPECT_EQ(ReadWrittenModels(file, c.names, binary, true), c.broken)
                << c.label << (binary ? " (binary)" : " (text)");
        }
    }
}

// The names are read inside the walk: the walk still reads every value, of the Objects block
// too, as a walk without the hook does.
TEST(ReadWrittenModels, AHookInTheObjectsBlockLeavesTheWalkAsItWas)
{
    for (const bool binary : {true, false}) {
        // Keeps the hooked walk's sum for each of the two files, to be compared after the loop.
        uint64_t sums[2] = {};
        for (int v = 0; v < 2; ++v) {
            // The two files differ in one letter of the second name. Both names have 8 characters,
            // so the ids stay equal and cannot account for different sums.
            const std::string file = Scene({"Model::a", v ? "Model::b" : "Model::c"}, true, binary);
            // Two engines read the same bytes side by side, one without a hook, to give the values
            // and the sum the hooked walk must match.
            KZel plainEngine, hookedEngine;
            plainEngine.Zel7Support(true);
            hookedEngine.Zel7Support(true);
            ReadAll plain(plainEngine, ReadAll::Reads::kOwnType), hooked(hookedEngine, ReadAll::Reads::kOwnType);
            int runs = 0;
            // Must be set before Open, which does the walk and runs the hook. The name is given in
            // lower case while the file says "Objects".
            hooked.InBlock("objects", [&](KZel& engine) {
                ++runs;
                // Holds only if the hook runs with the block entered, where the two models are
                // visible.
                EXPECT_EQ(engine.FieldGetInstanceCount("Model"), 2);
            });
            ASSERT_TRUE(plain.Open(file));
            ASSERT_TRUE(hooked.Open(file));
            EXPECT_EQ(runs, 1) << "found whatever the case of its name, once";
            EXPECT_TRUE(hooked.InBlockRan());
            EXPECT_FALSE(plain.InBlockRan());
            // Equal counts and sums show that the hook made the walk neither skip a value nor read
            // one twice.
            EXPECT_EQ(hooked.Values(), plain.Values());
            EXPECT_EQ(hooked.Sum(), plain.Sum());
            sums[v] = hooked.Sum();
        }
        // Without this, two walks that both passed over the names would still agree with each
        // other.
        EXPECT_NE(sums[0], sums[1]) << (binary ? "binary" : "text") << ": the models' names are read";
    }
}
