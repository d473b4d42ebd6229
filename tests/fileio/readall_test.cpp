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
    e.Zel7Support(true);
    EXPECT_TRUE(CreateInMemory(e, binary));
    e.FieldWriteBegin("Values");
    write(e, v);
    e.FieldWriteI(7);
    e.FieldWriteEnd();
    return CloseToBytes(e);
}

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
             const int64_t values[] = {1, 5000000000LL + v};
             e.FieldWriteArrayLL(2, values);
         }},
        {"float array",
         [](KZel& e, int v) {
             const float values[] = {1.0f, 2.5f + static_cast<float>(v)};
             e.FieldWriteArrayF(2, values);
         }},
        {"double array",
         [](KZel& e, int v) {
             const double values[] = {1.0, 2.25 + v};
             e.FieldWriteArrayD(2, values);
         }},
    };
    for (const bool binary : {true, false}) {
        for (const auto& kind : kinds) {
            const std::string label = std::string(kind.first) + (binary ? " (binary)" : " (text)");
            EXPECT_NE(OwnTypeSum(OneValue(kind.second, 0, binary), label),
                      OwnTypeSum(OneValue(kind.second, 1, binary), label))
                << label << ": the value is read";
        }
    }
}
