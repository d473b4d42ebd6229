// The version-7 reader's property records: where each lands, its flags, its value, the extras
// of user properties, the object flags, templates, and the binary data of blobs.

#include "zel7_reader_fixture.h"

#include "object/kzeldatatype.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zel7readertest;
// Each test here writes a small file whose one object carries hand-made property records, reads it
// back and checks the resulting properties. Holder does both halves: it lays out the definitions,
// an optional template and the object, then imports the file and hands back the object. The tests
// pass it callbacks that fill in the records, so each callback runs while the file is being
// written, before anything is read. Value and Bytes then fetch results by property name. The last
// test also drives a reader directly, to see its own error text.
typedef ZelPropertyFlags F;

/// Files of one "TemplatedType" object ("Holder", id 1) whose records the test writes.
class Zel7PropertyRecordsTest : public Zel7ReaderTest
{
protected:
    // The base fixture comes first, and a fatal failure in either step ends the setup there. The
    // custom classes must be registered before a test calls Holder, which looks for a
    // TemplatedThing in the scene it reads.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Zel7ReaderTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(RegisterCustomClasses());
    }

    /// The holder read from a file whose "Properties70" the test writes (and whose content,
    /// after it, too).
    TemplatedThing* Holder(const std::function<void(KZel&)>& properties, bool binary = false,
                           const std::function<void(KZel&)>& templateProperties = nullptr,
                           const std::function<void(KZel&)>& after = nullptr)
    {
        // The counter lives across calls and tests, so every call writes a file of its own:
        // holder0.zel, then holder1.zel. Tests that call Holder several times never reuse a path.
        static int files = 0;
        const std::string path = Path(("holder" + std::to_string(files++) + ".zel").c_str());
        MakeFile(path, [&](KZel& zel) {
            WriteSceneDocument(zel);
            zel.FieldWriteBegin("Definitions");
            zel.FieldWriteBlockBegin();
            zel.FieldWriteBegin("ObjectType");
            zel.FieldWriteS("TemplatedType");
            zel.FieldWriteBlockBegin();
            zel.FieldWriteI("Count", 1);
            // Without a template callback the object type is still defined with its count, but
            // holds no PropertyTemplate at all, which is not the same as an empty one.
            if (templateProperties) {
                zel.FieldWriteBegin("PropertyTemplate");
                // The template goes by the class name "TemplatedThing", while the object type
                // around it and the object's own record say "TemplatedType". The two strings are
                // not interchangeable.
                zel.FieldWriteS("TemplatedThing");
                zel.FieldWriteBlockBegin();
                zel.FieldWriteBegin("Properties70");
                zel.FieldWriteBlockBegin();
                templateProperties(zel);
                zel.FieldWriteBlockEnd();
                zel.FieldWriteEnd();
                zel.FieldWriteBlockEnd();
                zel.FieldWriteEnd();
            }
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
            zel.FieldWriteBegin("Objects");
            zel.FieldWriteBlockBegin();
            WriteObject(zel, "TemplatedType", 1, "TemplatedType::Holder", "", [&] {
                zel.FieldWriteBegin("Properties70");
                zel.FieldWriteBlockBegin();
                properties(zel);
                zel.FieldWriteBlockEnd();
                zel.FieldWriteEnd();
                // This runs once Properties70 is closed, so what it writes becomes a sibling of
                // the property block within the object, as ObjectFlags needs.
                if (after)
                    after(zel);
            });
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
        }, binary);
        KZelScene* read = Import(path);
        EXPECT_TRUE(mImported) << mImporter->GetLastErrorString();
        // The object is written as "TemplatedType::Holder" but looked up as plain "Holder". The
        // lookup asks for TemplatedThing's class id, which is what the downcast relies on.
        return static_cast<TemplatedThing*>(read->FindSrcObject(TemplatedThing::ClassId, "Holder"));
    }
    // T and the type tag must describe the same type, since the property is told through the tag
    // what to store at the address. The value starts zeroed, so a Get that stores nothing yields
    // T's zero and not garbage. The name may be a path such as "Novel|Child".
    template <typename T>
    static T Value(const KZelObject* object, const char* name, EZelType type)
    {
        T value{};
        object->FindPropertyHierarchical(name).Get(&value, type);
        return value;
    }
    /// A blob record: the size given, then chunks of the sizes given, bytes counting from 1.
    static void Blob(KZel& zel, int size, const std::vector<int>& chunks)
    {
        WriteP(zel, "Data", "Blob", "", "U", [&] {
            zel.FieldWriteI(size);
            zel.FieldWriteBlockBegin();
            // With no chunks the record keeps its size and an empty block, without a BinaryData
            // field.
            if (!chunks.empty()) {
                zel.FieldWriteBegin("BinaryData");
                // The count runs on from chunk to chunk, so chunks of 4, 4 and 4 hold 1 to 4, 5 to
                // 8 and 9 to 12, and a chunk lost or read out of order shows up in the result.
                // Past 255 it wraps to 0.
                unsigned char next = 1;
                for (int length : chunks) {
                    std::vector<unsigned char> bytes(static_cast<size_t>(length));
                    for (unsigned char& byte : bytes)
                        byte = next++;
                    // Each chunk is a separate raw value of the one BinaryData field, so the
                    // reader has to join them.
                    zel.FieldWriteR(bytes.data(), length);
                }
                zel.FieldWriteEnd();
            }
            zel.FieldWriteBlockEnd();
        });
    }
    // The local blob must stay alive while its bytes are copied, as the pointer comes from it. The
    // bytes become ints so that they compare directly with the expected lists; a size of 0 gives
    // an empty list.
    static std::vector<int> Bytes(const KZelObject* holder)
    {
        const zelBlob blob = Value<zelBlob>(holder, "Data", eZelTypeBlob);
        const unsigned char* data = static_cast<const unsigned char*>(blob.Access());
        return std::vector<int>(data, data + blob.Size());
    }
};

TEST_F(Zel7PropertyRecordsTest, AnExistingPropertyKeepsItsType)
{
    const TemplatedThing* holder = Holder([](KZel& zel) {
        // The record claims a string, but the class already has this property as an integer: the
        // type stays, and the text "12" arrives as the number 12.
        WriteP(zel, "Kept", "KString", "", "", [&] { zel.FieldWriteS("12"); });
        WriteP(zel, "Novel", "double", "", "", [&] { zel.FieldWriteD(2.5); });
        // A child needs its parent to exist already. "Novel" was made by the record before, so
        // this one lands; "Missing" never was, so the next record is dropped.
        WriteP(zel, "Novel|Child", "int", "", "", [&] { zel.FieldWriteI(3); });
        WriteP(zel, "Missing|Child", "int", "", "", [&] { zel.FieldWriteI(4); });
        // A type name that the reader does not know makes no property.
        WriteP(zel, "Odd", "no such type", "", "", [&] { zel.FieldWriteI(5); });
    });
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->Kept.GetPropertyDataType(), DTInteger);
    EXPECT_EQ(holder->Kept.Get(), 12);
    EXPECT_EQ(Value<double>(holder, "Novel", eZelTypeDouble), 2.5);
    EXPECT_EQ(Value<int>(holder, "Novel|Child", eZelTypeInt), 3);
    EXPECT_FALSE(holder->FindPropertyHierarchical("Missing|Child").IsValid());
    EXPECT_FALSE(holder->FindProperty("Odd").IsValid());
}

TEST_F(Zel7PropertyRecordsTest, FlagLettersSetAndClearTheirFlags)
{
    // The class's "Kept" starts without flags; the template gives it U and H, the record A+.
    const TemplatedThing* holder = Holder(
        [](KZel& zel) { WriteP(zel, "Kept", "int", "", "A+", [&] { zel.FieldWriteI(3); }); }, true,
        [](KZel& zel) { WriteP(zel, "Kept", "int", "", "UH", [&] { zel.FieldWriteI(1); }); });
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(holder->Kept.GetFlag(F::eZelAnimatable));
    EXPECT_TRUE(holder->Kept.GetFlag(F::eZelAnimated));
    // The record's letters replace the template's and are not added to them: U and H are absent
    // from "A+", so both flags end up cleared.
    EXPECT_FALSE(holder->Kept.GetFlag(F::eZelUser));
    EXPECT_FALSE(holder->Kept.GetFlag(F::eZelHidden));
}

TEST_F(Zel7PropertyRecordsTest, ObjectFlagsKeepTheRunTimeBits)
{
    // Writing -1 sets every bit, which makes the mask visible: of the file's bits only the low
    // twenty, 0xFFFFF, come through.
    const TemplatedThing* holder = Holder([](KZel&) {}, true, nullptr,
                                          [](KZel& zel) { zel.FieldWriteI("ObjectFlags", -1); });
    ASSERT_NE(holder, nullptr);
    // The content of every object is in memory: the file can neither set nor clear that.
    EXPECT_EQ(holder->GetObjectFlags(), 0xFFFFFu | KZelObject::eZelObjectFlagContentLoaded);
}

TEST_F(Zel7PropertyRecordsTest, UserPropertiesCarryWhatTheirRecordsHold)
{
    const TemplatedThing* holder = Holder([](KZel& zel) {
        // The value comes first, then the names split at the tildes. The empty entries in
        // "Off~~On~" are skipped, leaving "Off" at 0 and "On" at 1, so the value 1 means "On".
        WriteP(zel, "Mode", "enum", "", "U", [&] {
            zel.FieldWriteI(1);
            zel.FieldWriteS("Off~~On~");
        });
        // The order is value, minimum, maximum.
        WriteP(zel, "Ranged", "double", "", "AU", [&] {
            zel.FieldWriteD(0.5);
            zel.FieldWriteD(-1.0);
            zel.FieldWriteD(1.0);
        });
        WriteP(zel, "Big", "LongLong", "", "AU", [&] {
            zel.FieldWriteLL(5);
            zel.FieldWriteLL(-10);
            zel.FieldWriteLL(10);
        });
        // Writers give no limits for bools and floats: they read as 0 and 0.
        WriteP(zel, "Switch", "bool", "", "AU", [&] { zel.FieldWriteI(1); });
        WriteP(zel, "Ratio", "float", "", "AU", [&] { zel.FieldWriteF(0.25f); });
        WriteP(zel, "Plain", "int", "", "U", [&] { zel.FieldWriteI(6); });
    });
    ASSERT_NE(holder, nullptr);
    const KZelProperty mode = holder->FindProperty("Mode");
    ASSERT_EQ(mode.GetEnumCount(), 2);
    EXPECT_STREQ(mode.GetEnumValue(0), "Off");
    EXPECT_STREQ(mode.GetEnumValue(1), "On");
    EXPECT_EQ(Value<int>(holder, "Mode", eZelTypeInt), 1);
    const KZelProperty ranged = holder->FindProperty("Ranged");
    EXPECT_EQ(ranged.GetMinLimit(), -1.0);
    EXPECT_EQ(ranged.GetMaxLimit(), 1.0);
    // A 64-bit integer reads no limits, whatever its record holds.
    const KZelProperty big = holder->FindProperty("Big");
    EXPECT_FALSE(big.HasMinLimit());
    EXPECT_FALSE(big.HasMaxLimit());
    EXPECT_EQ(Value<int64_t>(holder, "Big", eZelTypeInt64), 5);
    for (const char* name : {"Switch", "Ratio"}) {
        const KZelProperty property = holder->FindProperty(name);
        // The limits are first shown to exist, so that the zeros below count as limits that were
        // set and not as a mere default.
        ASSERT_TRUE(property.HasMinLimit() && property.HasMaxLimit()) << name;
        EXPECT_EQ(property.GetMinLimit(), 0.0) << name;
        EXPECT_EQ(property.GetMaxLimit(), 0.0) << name;
    }
    EXPECT_TRUE(Value<bool>(holder, "Switch", eZelTypeBool));
    EXPECT_EQ(Value<float>(holder, "Ratio", eZelTypeFloat), 0.25f);
    // "Plain" has no A among its flags and holds nothing but its value; unlike "Switch" and
    // "Ratio", it gets no limit of 0.
    EXPECT_FALSE(holder->FindProperty("Plain").HasMaxLimit());
    EXPECT_EQ(Value<int>(holder, "Plain", eZelTypeInt), 6);
}

TEST_F(Zel7PropertyRecordsTest, TextsThatDoNotParseLeaveTheValue)
{
    const TemplatedThing* holder = Holder([](KZel& zel) {
        WriteP(zel, "Made", "DateTime", "", "U", [&] { zel.FieldWriteS("not a date"); });
        WriteP(zel, "Reach", "Distance", "", "U", [&] {
            zel.FieldWriteF(2.0f);
            zel.FieldWriteS("m");
        });
    });
    ASSERT_NE(holder, nullptr);
    EXPECT_FALSE(Value<zelDateTime>(holder, "Made", eZelTypeDateTime).isValid());
    // The number comes back as written, not scaled by its unit.
    EXPECT_EQ(Value<zelDistance>(holder, "Reach", eZelTypeDistance).value(), 2.0f);
}

TEST_F(Zel7PropertyRecordsTest, TemplatesGiveTheirValuesToWhatTheRecordsLeaveOut)
{
    // The writer leaves out what the template holds: the template's 9 comes back, a record's
    // own 7 wins, a template property the class lacks is made.
    const auto templateValues = [](KZel& zel) {
        WriteP(zel, "Kept", "int", "", "", [&] { zel.FieldWriteI(9); });
        WriteP(zel, "Extra", "double", "", "A", [&] { zel.FieldWriteD(1.5); });
        // In a template, too, the parent's record stands before the child's.
        WriteP(zel, "Extra|Inner", "int", "", "", [&] { zel.FieldWriteI(2); });
    };
    const TemplatedThing* pruned = Holder([](KZel&) {}, true, templateValues);
    ASSERT_NE(pruned, nullptr);
    EXPECT_EQ(pruned->Kept.Get(), 9);
    EXPECT_EQ(Value<double>(pruned, "Extra", eZelTypeDouble), 1.5);
    EXPECT_TRUE(pruned->FindProperty("Extra").GetFlag(F::eZelAnimatable));
    EXPECT_EQ(Value<int>(pruned, "Extra|Inner", eZelTypeInt), 2);
    const TemplatedThing* own =
        Holder([](KZel& zel) { WriteP(zel, "Kept", "int", "", "", [&] { zel.FieldWriteI(7); }); }, true,
               templateValues);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->Kept.Get(), 7);
    // The templates belong to the read: none is left with the manager.
    for (int i = 0; i < mManager->GetObjectCount(); ++i)
        EXPECT_EQ(std::string(mManager->GetObject(i)->GetName()).find("_TemplateObject"), std::string::npos);
}

TEST_F(Zel7PropertyRecordsTest, BlobsGatherTheirChunks)
{
    // Both encodings, binary and text, must give the same bytes. In the first case the chunks hold
    // 12 bytes for a size of 10, so the last one gives only its 9 and 10.
    for (const bool binary : {true, false}) {
        // Chunks beyond the size are cut; a short payload ends in zeros.
        EXPECT_EQ(Bytes(Holder([](KZel& zel) { Blob(zel, 10, {4, 4, 4}); }, binary)),
                  (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        EXPECT_EQ(Bytes(Holder([](KZel& zel) { Blob(zel, 10, {6}); }, binary)),
                  (std::vector<int>{1, 2, 3, 4, 5, 6, 0, 0, 0, 0}));
        EXPECT_EQ(Bytes(Holder([](KZel& zel) { Blob(zel, 0, {}); }, binary)), std::vector<int>{});
    }
}

TEST_F(Zel7PropertyRecordsTest, BlobsThatCannotBeDecodedLeaveTheValueAndTheReadGoesOn)
{
    // A negative size, and 2^31 - 1 bytes announced in one kilobyte: nothing is allocated,
    // the error says why, and the records after them are read.
    for (const int size : {-3, 2147483647}) {
        const TemplatedThing* holder = Holder([size](KZel& zel) {
            Blob(zel, size, {1024});
            // This record follows the bad blob, so its value of 8 shows that the reader found its
            // way to the next record.
            WriteP(zel, "After", "int", "", "", [&] { zel.FieldWriteI(8); });
        }, true);
        ASSERT_NE(holder, nullptr) << size;
        EXPECT_TRUE(Bytes(holder).empty()) << size;
        EXPECT_EQ(Value<int>(holder, "After", eZelTypeInt), 8) << size;
        EXPECT_EQ(mImporter->GetLastErrorID(), -1) << "the read succeeds";
    }
    // The importer shows no error after a read that succeeds, so the message is checked on a
    // reader that the test opens and runs itself.
    std::unique_ptr<KZelReaderZel7> reader = MakeReader();
    const std::string path = Path("negative.zel");
    MakeFile(path, [](KZel& zel) {
        WriteSceneDocument(zel);
        WriteDefinitions(zel, {"Model"});
        zel.FieldWriteBegin("Objects");
        zel.FieldWriteBlockBegin();
        WriteObject(zel, "Model", 1, "Model::M", "Null", [&] {
            zel.FieldWriteBegin("Properties70");
            zel.FieldWriteBlockBegin();
            Blob(zel, -1, {});
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
        });
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    });
    ASSERT_TRUE(Open(*reader, path));
    KZelScene* read = KZelScene::Create(mManager, "Read");
    // A true result does not mean that the error text is empty: the bad blob leaves its message
    // behind while the read as a whole succeeds.
    EXPECT_TRUE(reader->Read(read));
    EXPECT_STREQ(reader->GetLastErrorString(), "Error decoding binary data chunk.");
}

} // namespace
