// The version-7 writer's property records, templates and common object content, and the
// binary data of blobs.

#include "zel7_writer_fixture.h"

#include "core/kfile.h"
#include "formats/native/kzelbinarydatareader.h"
#include "object/kzeldatatype.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace zeltest;
using namespace zel7writertest;
typedef ZelPropertyFlags F;

// Gives each test a scene with one custom object, the holder. A test hangs properties on it with
// Add, then writes the scene and looks at the resulting records through HolderRecords and Find.
class Zel7PropertiesTest : public Zel7WriterTest
{
protected:
    void SetUp() override
    {
        // A fatal failure inside a called function only leaves that function, so the wrapper is
        // needed to stop the set-up here as well. The custom classes are registered before an
        // object of one of them is made.
        ASSERT_NO_FATAL_FAILURE(Zel7WriterTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(RegisterCustomClasses());
        mHolder = Make<CustomThing>("Holder");
        ASSERT_NE(mHolder, nullptr);
    }

    // The flags are a mask of which only the five bits listed in the loop are looked at. Bits that
    // are not given are left as the new property has them, not cleared.
    KZelProperty Add(const char* name, const KZelDataType& type, int flags)
    {
        KZelProperty property = KZelProperty::Create(mHolder, type, name);
        for (int bit : {F::eZelAnimatable, F::eZelUser, F::eZelAnimated, F::eZelNotSavable, F::eZelHidden}) {
            if (flags & bit)
                property.ModifyFlag(static_cast<F::eZelPropertyFlags>(bit), true);
        }
        return property;
    }

    /// One "P" record of a block read back: its four texts and its values' type codes.
    struct Record
    {
        // The codes are joined in file order, one letter for each value, so an enum with its index
        // and its list of names gives "IS".
        std::string mName, mType, mDataType, mFlags, mCodes;
    };
    // The reader must already stand inside a property block. Each record is opened by its index
    // and closed again before the next one, which leaves the reader in the same block afterwards.
    static std::vector<Record> Records(KZel& zel)
    {
        std::vector<Record> records;
        for (int i = 0; i < zel.FieldGetInstanceCount("P"); ++i) {
            zel.FieldReadBegin("P", i);
            Record record;
            // The four texts have to be read in this order, since each read moves on to the next
            // value.
            record.mName = zel.FieldReadS();
            record.mType = zel.FieldReadS();
            record.mDataType = zel.FieldReadS();
            record.mFlags = zel.FieldReadS();
            while (zel.FieldReadGetRemain() > 0) {
                // The type is asked for before the value is stepped over; afterwards it would be
                // that of the following value.
                record.mCodes += zel.FieldReadGetType();
                zel.FieldReadCH();
            }
            zel.FieldReadEnd();
            records.push_back(record);
        }
        return records;
    }
    /// The holder's "P" records, from a binary file.
    std::vector<Record> HolderRecords()
    {
        ReadBack file(Write(mScene, kBinary));
        // EXPECT instead of ASSERT, because the method returns a value.
        EXPECT_TRUE(file.Enter({"Objects", "CustomType", "Properties70"}));
        return Records(file.Zel());
    }
    // Returns the first match, or null if there is none. The pointer leads into the given vector,
    // so callers keep that vector in a variable for as long as they use the result.
    static const Record* Find(const std::vector<Record>& records, const std::string& name)
    {
        for (const Record& record : records) {
            if (record.mName == name)
                return &record;
        }
        return nullptr;
    }

    CustomThing* mHolder = nullptr;
};

TEST_F(Zel7PropertiesTest, EveryValueTypeHasItsTypeNameAndValues)
{
    // A data type with the type name and the value codes its record must have.
    struct Case
    {
        const KZelDataType* mType;
        const char* mTypeName;
        const char* mCodes;
    };
    // One 'D' for each of the 16 elements. The table keeps a pointer to these characters, so the
    // string has to outlive it.
    const std::string matrix(16, 'D');
    // The order matters: each entry must stand at its type's number less one, from DTByte with 1
    // to DTDateTime with 23. Some codes say more than the name does: a bool is stored as an
    // integer, a distance as a float and a text, an object reference has no value, and a blob
    // without data has just its size.
    const Case cases[] = {
        {&DTByte, "Byte", "Z"},         {&DTUByte, "UByte", "Z"},         {&DTShort, "Short", "Y"},
        {&DTUShort, "UShort", "Y"},     {&DTUInteger, "UInteger", "I"},   {&DTLongLong, "LongLong", "L"},
        {&DTULongLong, "ULongLong", "L"}, {&DTHalfFloat, "HalfFloat", "F"}, {&DTBool, "bool", "I"},
        {&DTInteger, "int", "I"},       {&DTFloat, "float", "F"},         {&DTDouble, "double", "D"},
        {&DTDouble2, "Vector2D", "DD"}, {&DTDouble3, "Vector3D", "DDD"},  {&DTDouble4, "Vector4D", "DDDD"},
        {&DTDouble44, "matrix4x4", matrix.c_str()}, {&DTEnum, "enum", "IS"}, {&DTString, "KString", "S"},
        {&DTTime, "KTime", "L"},        {&DTReferenceObject, "object", ""}, {&DTBlob, "Blob", "I"},
        {&DTDistance, "Distance", "FS"}, {&DTDateTime, "DateTime", "S"},
    };
    // Checks the order of the table. The pointer difference is the entry's index, so DTUByte at
    // index 1 must have the type number 2.
    for (const Case& c : cases)
        ASSERT_EQ(c.mType->GetType(), &c - cases + 1) << c.mTypeName;
    // Each property is named after its expected type name, so the same string finds its record
    // later.
    for (const Case& c : cases)
        Add(c.mTypeName, *c.mType, F::eZelUser);
    const std::vector<Record> records = HolderRecords();
    // The count must match exactly: no other property of the holder may show up in the file.
    ASSERT_EQ(records.size(), sizeof cases / sizeof cases[0]);
    for (const Case& c : cases) {
        const Record* record = Find(records, c.mTypeName);
        ASSERT_NE(record, nullptr) << c.mTypeName;
        EXPECT_EQ(record->mType, c.mTypeName);
        const std::string own = c.mType->GetName();
        // The second name is expected only where the data type's own name differs from the first
        // by more than case.
        EXPECT_EQ(record->mDataType, KString(own.c_str()).CompareNoCase(c.mTypeName) == 0 ? "" : own) << c.mTypeName;
        EXPECT_EQ(record->mFlags, "U") << c.mTypeName;
        EXPECT_EQ(record->mCodes, c.mCodes) << c.mTypeName;
    }
}

TEST_F(Zel7PropertiesTest, TypeNamesFlagsAndLimits)
{
    // The second name is left empty when it only repeats the first, whatever its case.
    KZelDataType colorRgb = KZelDataType::Create("colorrgb", DTColor3);
    KZelProperty tint = Add("Tint", colorRgb, 0);
    Add("Color", DTColor3, 0);
    struct Case
    {
        const char* mName;
        int mFlags;
        const char* mLetters;
    };
    // The letters come in a fixed order: "A", "+", "U", "H". The plus only qualifies the "A", so a
    // property that is animated but not animatable gets no letter at all.
    const Case flags[] = {{"None", 0, ""},
                          {"Animatable", F::eZelAnimatable, "A"},
                          {"Animated", F::eZelAnimatable | F::eZelAnimated, "A+"},
                          {"AnimatableUser", F::eZelAnimatable | F::eZelUser, "AU"},
                          {"Everything", F::eZelAnimatable | F::eZelAnimated | F::eZelUser | F::eZelHidden, "A+UH"},
                          {"AnimatedAlone", F::eZelAnimated, ""}};
    for (const Case& c : flags)
        Add(c.mName, DTDouble, c.mFlags);
    const int five = 5;
    // Open and Bounded have the same type, flags and value and differ only in their limits, which
    // are read back further down.
    KZelProperty open = Add("Open", DTInteger, F::eZelAnimatable | F::eZelUser);
    open.Set(&five, eZelTypeInt, false);
    KZelProperty bounded = Add("Bounded", DTInteger, F::eZelAnimatable | F::eZelUser);
    bounded.Set(&five, eZelTypeInt, false);
    bounded.SetLimits(0.0, 10.0);
    KZelProperty toggle = Add("Toggle", DTEnum, F::eZelUser);
    toggle.AddEnumValue("Off");
    toggle.AddEnumValue("On");
    const int on = 1;
    toggle.Set(&on, eZelTypeInt, false);
    // The user flag does not help here: a property that is not savable gets no record.
    Add("Unsaved", DTDouble, F::eZelNotSavable | F::eZelUser);

    const std::vector<Record> records = HolderRecords();
    ASSERT_NE(Find(records, "Tint"), nullptr);
    EXPECT_EQ(Find(records, "Tint")->mType, "ColorRGB");
    EXPECT_EQ(Find(records, "Tint")->mDataType, "");
    EXPECT_EQ(Find(records, "Color")->mType, "ColorRGB");
    EXPECT_EQ(Find(records, "Color")->mDataType, DTColor3.GetName());
    for (const Case& c : flags) {
        ASSERT_NE(Find(records, c.mName), nullptr) << c.mName;
        EXPECT_EQ(Find(records, c.mName)->mFlags, c.mLetters) << c.mName;
        // An animatable property is named after its own data type.
        EXPECT_EQ(Find(records, c.mName)->mType, (c.mFlags & F::eZelAnimatable) ? DTDouble.GetName() : "double");
    }
    EXPECT_EQ(Find(records, "Unsaved"), nullptr);
    // The property is destroyed before the data type it was created with. The scene was already
    // written with both, and the second write below does without them.
    tint.Destroy();
    colorRgb.Destroy();

    ReadBack file(Write(mScene, kBinary));
    ASSERT_TRUE(file.Enter({"Objects", "CustomType", "Properties70"}));
    KZel& zel = file.Zel();
    // Returns the integers stored after the four texts of the named property. A text that follows
    // them is turned into a number, -100 for the expected "Off~On" and -200 for anything else, so
    // that one list of integers can be compared.
    auto values = [&](const char* name) {
        std::vector<int> read;
        for (int i = 0; i < zel.FieldGetInstanceCount("P"); ++i) {
            zel.FieldReadBegin("P", i);
            if (std::string(zel.FieldReadS()) == name) {
                // The name has just been read by the comparison, which leaves three texts before
                // the values.
                for (int skip = 0; skip < 3; ++skip)
                    zel.FieldReadS();
                while (zel.FieldReadGetRemain() > 0 && zel.FieldReadGetType() == 'I')
                    read.push_back(zel.FieldReadI());
                if (zel.FieldReadGetRemain() > 0)
                    read.push_back(std::string(zel.FieldReadS()) == "Off~On" ? -100 : -200);
            }
            zel.FieldReadEnd();
        }
        return read;
    };
    // The three numbers are value, minimum and maximum. Without limits of its own, an animatable
    // user property is written with its value in both places, hence 5, 5, 5; with limits from 0 to
    // 10 it gives 5, 0, 10.
    EXPECT_EQ(values("Open"), (std::vector<int>{5, 5, 5}));
    EXPECT_EQ(values("Bounded"), (std::vector<int>{5, 0, 10}));
    // The value 1 is the index of "On", followed by the mark for the right list of names.
    EXPECT_EQ(values("Toggle"), (std::vector<int>{1, -100}));
    // The limits were only pinned in the file.
    EXPECT_FALSE(open.HasMinLimit());
    EXPECT_FALSE(open.HasMaxLimit());
}

// Nested properties lie flat in the block, each as a record of its own. The name is the path from
// the holder, joined with "|", and compounds get a record as well as what they contain.
TEST_F(Zel7PropertiesTest, NestedPropertiesAreNamedByTheirPath)
{
    KZelProperty outer = Add("Outer", DTCompound, F::eZelUser);
    KZelProperty inner = KZelProperty::Create(outer, DTCompound, "Inner");
    ASSERT_TRUE(KZelProperty::Create(inner, DTDouble, "Deepest").IsValid());
    ASSERT_TRUE(KZelProperty::Create(outer, DTInteger, "Beside").IsValid());
    Add("Top", DTDouble, F::eZelUser);
    const std::vector<Record> records = HolderRecords();
    for (const char* name : {"Outer", "Outer|Inner", "Outer|Inner|Deepest", "Outer|Beside", "Top"})
        EXPECT_NE(Find(records, name), nullptr) << name;
    // The bare name of a nested property must not occur, as it could not be told from a top-level
    // property of that name.
    EXPECT_EQ(Find(records, "Inner"), nullptr);
    EXPECT_EQ(Find(records, "Deepest"), nullptr);
}

TEST_F(Zel7PropertiesTest, TemplatesHoldTheClassDefaultsButTheUnsaved)
{
    TemplatedThing* thing = Make<TemplatedThing>("Thing");
    ASSERT_NE(thing, nullptr);
    // A value set on the object itself, to show that it reaches neither the template nor the
    // object's own block.
    thing->Unsaved.Set(7);
    ReadBack file(Write(mScene, kBinary));
    ASSERT_TRUE(file.Enter({"Definitions"}));
    KZel& zel = file.Zel();
    bool found = false;
    for (int i = 0; i < zel.FieldGetInstanceCount("ObjectType"); ++i) {
        zel.FieldReadBegin("ObjectType", i);
        // Records of other types are closed again before the loop goes on; the matching one stays
        // open, because its nested blocks are read next.
        if (std::string(zel.FieldReadS()) != "TemplatedType") {
            zel.FieldReadEnd();
            continue;
        }
        found = true;
        ASSERT_TRUE(zel.FieldReadBlockBegin());
        EXPECT_EQ(zel.FieldReadI("Count", 0), 1);
        ASSERT_TRUE(zel.FieldReadBegin("PropertyTemplate"));
        EXPECT_STREQ(zel.FieldReadS(), "TemplatedThing");
        ASSERT_TRUE(zel.FieldReadBlockBegin());
        // The block can be entered only once the field has been found, so the order of the two
        // calls counts.
        ASSERT_TRUE(zel.FieldReadBegin("Properties70") && zel.FieldReadBlockBegin());
        const std::vector<Record> records = Records(zel);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].mName, "Kept");
        // The loop is left with the template's blocks still open; file.Leave() follows it.
        break;
    }
    EXPECT_TRUE(found);
    file.Leave();
    // The object holds its defaults and an unsaved value of its own: an empty block.
    ReadBack again(Write(mScene, kBinary));
    ASSERT_TRUE(again.Enter({"Objects", "TemplatedType", "Properties70"}));
    // Enter has succeeded, so the block is there, and it holds nothing.
    EXPECT_EQ(again.Zel().FieldGetCount(), 0);
}

// ---------------------------------------------------------------------------------------
// Common content

class Zel7CommonContentTest : public Zel7WriterTest
{
protected:
    /// The common content in the block of each "Model" record, by node name: the field names
    /// but the model's own, then the properties and flags.
    std::vector<std::string> ModelFields(const std::string& bytes, const char* node)
    {
        // Fields passed over in every model record, so that a node with nothing but defaults gives
        // an empty list.
        const std::vector<std::string> own = {"Version", "MultiLayer", "MultiTake", "Shading", "Culling"};
        ReadBack file(bytes);
        EXPECT_TRUE(file.Enter({"Objects"}));
        KZel& zel = file.Zel();
        std::vector<std::string> fields;
        for (int i = 0; i < zel.FieldGetInstanceCount("Model"); ++i) {
            zel.FieldReadBegin("Model", i);
            // The id comes first in the record and has to be read to get to the name.
            zel.FieldReadLL();
            // The block is opened only if the name matches. Its end is called inside this branch,
            // so begin and end stay paired for the other models too.
            if (std::string(zel.FieldReadS()) == std::string("Model::") + node && zel.FieldReadBlockBegin()) {
                for (int f = 0; f < zel.FieldGetCount(); ++f) {
                    const std::string name = zel.FieldGetName(f);
                    if (std::find(own.begin(), own.end(), name) == own.end())
                        fields.push_back(name);
                }
                if (zel.FieldReadBegin("Properties70") && zel.FieldReadBlockBegin()) {
                    for (int p = 0; p < zel.FieldGetInstanceCount("P"); ++p) {
                        zel.FieldReadBegin("P", p);
                        // The prefix keeps property names apart from field names in the one list.
                        // A single changed translation gives "Properties70" and then "P:Lcl
                        // Translation".
                        fields.push_back(std::string("P:") + zel.FieldReadS());
                        zel.FieldReadEnd();
                    }
                    zel.FieldReadBlockEnd();
                    zel.FieldReadEnd();
                }
                if (zel.FieldReadBegin("ObjectFlags"))
                    fields.push_back("ObjectFlags:" + std::to_string(zel.FieldReadI()));
                zel.FieldReadBlockEnd();
            }
            zel.FieldReadEnd();
        }
        return fields;
    }
};

TEST_F(Zel7CommonContentTest, DefaultsAndReferencedValuesAreLeftOut)
{
    AddNode("Plain");
    KZelNode* source = AddNode("Source");
    source->LclTranslation.Set(zelVectorTemplate3<double>(1.0, 2.0, 3.0));
    // A reference clone takes its values from the source. As long as it changes nothing, it has
    // nothing to write, even though its translation is not the default one.
    KZelNode* same = static_cast<KZelNode*>(source->Clone(KZelObject::eZelCloneReference, mScene));
    ASSERT_NE(same, nullptr);
    same->SetName("Same");
    KZelNode* changed = static_cast<KZelNode*>(source->Clone(KZelObject::eZelCloneReference, mScene));
    changed->SetName("Changed");
    // Only the rotation now differs from the source, so the translation must not be repeated in
    // this node's record.
    changed->LclRotation.Set(zelVectorTemplate3<double>(0.0, 90.0, 0.0));
    // Keyed at its default value: the flags tell what the value does not.
    KZelNode* keyed = AddNode("Keyed");
    keyed->Visibility.ModifyFlag(F::eZelAnimated, true);

    const std::string bytes = Write(mScene, kBinary);
    ASSERT_TRUE(mWritten);
    EXPECT_EQ(ModelFields(bytes, "Plain"), std::vector<std::string>());
    EXPECT_EQ(ModelFields(bytes, "Source"), (std::vector<std::string>{"Properties70", "P:Lcl Translation"}));
    EXPECT_EQ(ModelFields(bytes, "Same"), std::vector<std::string>());
    EXPECT_EQ(ModelFields(bytes, "Changed"), (std::vector<std::string>{"Properties70", "P:Lcl Rotation"}));
    EXPECT_EQ(ModelFields(bytes, "Keyed"), (std::vector<std::string>{"Properties70", "P:Visibility"}));

    // The referencing nodes come after what they reference, named by their reference.
    const std::string text = Write(mScene);
    // Two nodes refer to the same source, yet it is listed as a reference once.
    EXPECT_EQ(Count(text, "Reference: \"Reference_1\", \"Internal\" {"), 1);
    const size_t sourceAt = text.find("Model: 2, \"Model::Source\", \"Null\" {");
    ASSERT_NE(sourceAt, std::string::npos);
    for (const char* name : {"Same", "Changed"}) {
        const std::string header = std::string("\"Model::") + name + "\", \"Null\", \"ReferenceTo\", \"Reference_1\" {";
        EXPECT_GT(text.find(header), sourceAt) << name;
        // Needed besides the comparison above: find returns npos for a missing header, and as the
        // largest size_t that would also count as greater than sourceAt.
        EXPECT_NE(text.find(header), std::string::npos) << name;
    }
}

TEST_F(Zel7CommonContentTest, ObjectFlagsOnlyWhereTheyTellSomething)
{
    KZelNode* flagged = AddNode("Flagged");
    flagged->SetObjectFlags(0x8u);
    KZelNode* cleared = static_cast<KZelNode*>(flagged->Clone(KZelObject::eZelCloneReference, mScene));
    cleared->SetName("Cleared");
    // Zero is normally not worth writing, but here it differs from the 8 of the referenced node,
    // so it has to be in the file.
    cleared->SetObjectFlags(0u);
    KZelNode* loaded = AddNode("Loaded");
    // A flag that is set but must leave no trace in the file.
    loaded->SetObjectFlags(0x100000u);
    const std::string bytes = Write(mScene, kBinary);
    EXPECT_EQ(ModelFields(bytes, "Flagged"), (std::vector<std::string>{"ObjectFlags", "ObjectFlags:8"}));
    EXPECT_EQ(ModelFields(bytes, "Cleared"), (std::vector<std::string>{"ObjectFlags", "ObjectFlags:0"}));
    EXPECT_EQ(ModelFields(bytes, "Loaded"), std::vector<std::string>());
}

// ---------------------------------------------------------------------------------------
// Binary data

TEST_F(Zel7PropertiesTest, BlobsAreWrittenInChunksOfTheLargestRawValue)
{
    // An empty project is opened only to ask the library for its largest raw value, so the sizes
    // below follow that limit instead of repeating a number.
    KZel probe;
    probe.Zel7Support(true);
    ASSERT_TRUE(probe.ProjectCreate(nullptr, 0, nullptr, false, false));
    const int chunk = probe.GetFieldRMaxChunkSize();
    probe.ProjectClose();

    // The sizes need 0, 1 and 2 chunks, which is also their index in the list; the expected number
    // of chunks below relies on that.
    const std::vector<int> sizes = {0, chunk, chunk + 1};
    std::vector<std::string> contents;
    for (size_t i = 0; i < sizes.size(); ++i) {
        std::string bytes(static_cast<size_t>(sizes[i]), '\0');
        for (size_t b = 0; b < bytes.size(); ++b)
            bytes[b] = static_cast<char>((b * 7 + i) & 0xFF);
        contents.push_back(bytes);
        KZelProperty blob = Add(("Blob" + std::to_string(i)).c_str(), DTBlob, F::eZelUser);
        zelBlob value(bytes.data(), static_cast<int>(bytes.size()));
        blob.Set(&value, eZelTypeBlob, false);
    }
    ReadBack file(Write(mScene, kAscii));
    ASSERT_TRUE(file.Enter({"Objects", "CustomType", "Properties70"}));
    KZel& zel = file.Zel();
    ASSERT_EQ(zel.FieldGetInstanceCount("P"), 3);
    for (size_t i = 0; i < sizes.size(); ++i) {
        ASSERT_TRUE(zel.FieldReadBegin("P", static_cast<int>(i)));
        for (int skip = 0; skip < 4; ++skip)
            zel.FieldReadS();
        // The total size stands before the block that holds the data.
        EXPECT_EQ(zel.FieldReadI(), sizes[i]);
        // The block is expected for the empty blob too, only without a "BinaryData" field in it.
        ASSERT_TRUE(zel.FieldReadBlockBegin()) << i;
        const int expectedChunks = static_cast<int>(i);
        // All chunks are values of a single field; a second chunk does not start a second field.
        EXPECT_EQ(zel.FieldGetInstanceCount("BinaryData"), expectedChunks > 0 ? 1 : 0);
        std::string read;
        if (zel.FieldReadBegin("BinaryData")) {
            EXPECT_EQ(zel.FieldReadGetCount(), expectedChunks);
            for (int c = 0; c < zel.FieldReadGetCount(); ++c) {
                int size = 0;
                const char* data = static_cast<const char*>(zel.FieldReadR(&size));
                read.append(data, static_cast<size_t>(size));
            }
            zel.FieldReadEnd();
        }
        EXPECT_EQ(read, contents[i]) << i;
        zel.FieldReadBlockEnd();
        zel.FieldReadEnd();
    }
}

TEST(Zel7BinaryFileReader, RefillsWholeChunksAndMeasuresFromTheStart)
{
    ScratchFolder folder;
    const std::string path = folder / "data.bin";
    // Ten bytes more than the buffer holds, so one fill is not enough.
    std::string bytes(KZelBinaryFileReader::kBufferSize + 10, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 13);
    WriteBytes(path, bytes);
    KZelFile file;
    ASSERT_TRUE(file.Open(path.c_str(), KZelFile::eRead, false));
    // The file is moved off its start on purpose: creating the reader must leave this position
    // alone, while size and content still cover the whole file.
    file.SetPosition(5);
    KZelBinaryFileReader reader(file);
    EXPECT_EQ(file.GetPosition(), 5);
    EXPECT_EQ(reader.GetSize(), static_cast<int>(bytes.size()));
    // Both rounds use the same reader without rewinding it, so after reporting the end it has to
    // begin again at the first byte.
    for (int maxChunk : {3, 0x100000}) {
        std::string read;
        std::vector<int> sizes;
        const void* data = nullptr;
        int size = 0;
        while (reader.GetNextChunk(data, size, maxChunk)) {
            read.append(static_cast<const char*>(data), static_cast<size_t>(size));
            sizes.push_back(size);
        }
        EXPECT_EQ(read, bytes) << maxChunk;
        // With chunks of 3, 0x80000 or 524288 bytes hold 174762 whole chunks, which is 524286
        // bytes, with 2 left over for the next fill.
        if (maxChunk == 3) {
            // 0x80000 is not a multiple of 3: each refill stops at the last whole chunk.
            for (int s : sizes)
                EXPECT_LE(s, 3);
        } else {
            // A limit above the buffer size does not join fills: the first chunk is one full
            // buffer and the second the remaining 10 bytes.
            EXPECT_EQ(sizes, (std::vector<int>{KZelBinaryFileReader::kBufferSize, 10}));
        }
    }
    file.Close();
}

} // namespace
