// The version-6 writer's "Property" records, property blocks and "ObjectFlags", in both
// forms of property block.

#include "zel6_writer_fixture.h"

#include "assets/kzellibrary.h"
#include "object/kzeltypedproperty.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace zel6writertest;
typedef ZelPropertyFlags F;

// Gives each test one custom object, Holder, to hang properties on. Its kind has no writer of its
// own, so the properties come out in a "CustomType" record that the tests can find by name.
class Zel6PropertiesTest : public Zel6WriterTest
{
protected:
    void SetUp() override
    {
        // The base must be set up first, since the manager and scene used below come from it, and
        // the custom classes must be registered before CustomThing's id is used.
        ASSERT_NO_FATAL_FAILURE(Zel6WriterTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(RegisterCustomClasses());
        mHolder = mManager->CreateNewObjectFromClassId(CustomThing::ClassId, "Holder", mScene);
        ASSERT_NE(mHolder, nullptr);
    }

public:

    // Appends a property to Holder and raises the given flags one by one. It is public, like Set,
    // because the lambdas in the record cases call it from outside the class.
    KZelProperty Add(const KZelDataType& type, const char* name, std::initializer_list<F::eZelPropertyFlags> flags)
    {
        KZelProperty property = KZelProperty::Create(mHolder, type, name);
        for (F::eZelPropertyFlags flag : flags)
            property.ModifyFlag(flag, true);
        return property;
    }
    template <typename T>
    void Set(KZelProperty property, T value, EZelType type)
    {
        // Only an address and a type tag are passed on, so T must be the C++ type the tag stands
        // for: 1.5f goes with eZelTypeFloat and 1.5 with eZelTypeDouble.
        property.Set(&value, type, false);
    }

    KZelObject* mHolder = nullptr;
};

struct RecordCase
{
    const char* mTitle;
    std::function<void(Zel6PropertiesTest&)> mMake;
    const char* mRecord; ///< the record's line in the ASCII file
};

TEST_F(Zel6PropertiesTest, RecordsByTypeAndFlags)
{
    typedef Zel6PropertiesTest T;
    // All cases share Holder and a single file, so each needs a property name of its own for its
    // record to be found exactly once.
    const RecordCase cases[] = {
        {"a plain double", [](T& t) { t.Set(t.Add(DTDouble, "Plain", {}), 1.5, eZelTypeDouble); },
         "Property: \"Plain\", \"double\", \"\",1.5"},
        {"animatable: the data type's own name",
         [](T& t) { t.Set(t.Add(DTDouble, "Anim", {F::eZelAnimatable}), 1.5, eZelTypeDouble); },
         "Property: \"Anim\", \"Number\", \"A\",1.5"},
        {"keyed",
         [](T& t) { t.Set(t.Add(DTDouble, "Keyed", {F::eZelAnimatable, F::eZelAnimated}), 1.5, eZelTypeDouble); },
         "Property: \"Keyed\", \"Number\", \"A+\",1.5"},
        {"keyed and the user's: limits pinned to the value in the record",
         [](T& t) {
             // No limits are set, yet a user property's record has places for them, so the value
             // fills all three: value 1.5, minimum 1.5, maximum 1.5.
             t.Set(t.Add(DTDouble, "User", {F::eZelAnimatable, F::eZelAnimated, F::eZelUser}), 1.5, eZelTypeDouble);
         },
         "Property: \"User\", \"Number\", \"A+U\",1.5,1.5,1.5"},
        {"user limits -5 and 5",
         [](T& t) {
             // The record gives value, minimum and maximum in that order, hence 3,-5,5. Floor
             // below sets only a minimum, and its value 3 stands in for the maximum.
             KZelProperty p = t.Add(DTInteger, "Limited", {F::eZelAnimatable, F::eZelUser});
             t.Set(p, 3, eZelTypeInt);
             p.SetLimits(-5.0, 5.0);
         },
         "Property: \"Limited\", \"Integer\", \"AU\",3,-5,5"},
        {"only a minimum: the maximum is the value",
         [](T& t) {
             KZelProperty p = t.Add(DTInteger, "Floor", {F::eZelAnimatable, F::eZelUser});
             t.Set(p, 3, eZelTypeInt);
             p.SetMinLimit(-5.0);
         },
         "Property: \"Floor\", \"Integer\", \"AU\",3,-5,3"},
        {"a user enum with its values",
         [](T& t) {
             // The value 1 is the index of "b". Because the property is the user's, the record
             // also lists the names, joined by "~"; the enum after this one lacks the flag and
             // writes its index alone.
             KZelProperty p = t.Add(DTEnum, "Choice", {F::eZelUser});
             for (const char* value : {"a", "b", "c"})
                 p.AddEnumValue(value);
             t.Set(p, 1, eZelTypeEnum);
         },
         "Property: \"Choice\", \"enum\", \"U\",1, \"a~b~c\""},
        {"an enum of the class: its index alone",
         [](T& t) {
             KZelProperty p = t.Add(DTEnum, "Fixed", {});
             p.AddEnumValue("x");
             p.AddEnumValue("y");
             t.Set(p, 1, eZelTypeEnum);
         },
         "Property: \"Fixed\", \"enum\", \"\",1"},
        {"half float as float", [](T& t) { t.Set(t.Add(DTHalfFloat, "Half", {}), 1.5f, eZelTypeFloat); },
         "Property: \"Half\", \"HalfFloat\", \"\",1.5"},
        {"hidden", [](T& t) { t.Set(t.Add(DTBool, "Shown", {F::eZelHidden}), true, eZelTypeBool); },
         "Property: \"Shown\", \"bool\", \"H\",1"},
        {"a string", [](T& t) { t.Set(t.Add(DTString, "Text", {}), KString("a~b"), eZelTypeString); },
         "Property: \"Text\", \"KString\", \"\", \"a~b\""},
        {"an empty blob",
         [](T& t) { t.Add(DTBlob, "Empty", {}); },
         "Property: \"Empty\", \"Blob\", \"\",0 {"},
    };
    for (const RecordCase& c : cases)
        c.mMake(*this);
    KZelProperty matrix = Add(DTDouble44, "Matrix", {});
    double values[16];
    for (int i = 0; i < 16; ++i)
        values[i] = i + 0.5;
    matrix.Set(values, eZelTypeDouble44, false);
    Set(Add(DTInteger, "Unsaved", {F::eZelNotSavable}), 7, eZelTypeInt);

    const std::string text = Write(mScene);
    ASSERT_TRUE(mWritten) << mErrorId;
    const std::vector<std::string> block = Block(text, "CustomType: \"Holder\"");
    ASSERT_FALSE(block.empty());
    // The search starts at the "CustomType:" line, so a "Properties60" block of an object written
    // earlier in the file cannot be taken for Holder's.
    const std::vector<std::string> properties = Block(text, "Properties60:", zel7writertest::FindLine(Lines(text), "CustomType:"));
    for (const RecordCase& c : cases) {
        int found = 0;
        for (const std::string& line : properties)
            found += line == c.mRecord;
        EXPECT_EQ(found, 1) << c.mTitle << ": " << c.mRecord;
    }
    EXPECT_EQ(Count(text, "Property: \"Matrix\", \"matrix4x4\", \"\",0.5,1.5,2.5,3.5,4.5,5.5,6.5,7.5,8.5,9.5,10.5,"
                          "11.5,12.5,13.5,14.5,15.5"),
              1);
    EXPECT_EQ(Count(text, "Unsaved"), 0);
    // The property is left with the limits it had.
    KZelProperty user = mHolder->FindProperty("User");
    // Writing "User" put 1.5 in the record as both limits. That must not stay on the property, or
    // the write would have confined it to a single value.
    EXPECT_FALSE(user.HasMinLimit());
    EXPECT_FALSE(user.HasMaxLimit());
}

TEST_F(Zel6PropertiesTest, BlobsTravelInChunksTheEngineTakes)
{
    std::string bytes(6000, '\0');
    // The cast wraps at 256, so index 37 gives 259 and is stored as 3. Since 7 is odd, each run of
    // 256 bytes contains every byte value once, zero and line breaks included, which tests that
    // the data is treated as raw bytes.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    KZelProperty property = Add(DTBlob, "Data", {});
    zelBlob blob(bytes.data(), static_cast<int>(bytes.size()));
    property.Set(&blob, eZelTypeBlob, false);
    for (int mode : {kAscii, kBinary}) {
        SCOPED_TRACE(mode);
        ReadBack file(Write(mScene, mode));
        KZel& zel = file.Zel();
        ASSERT_TRUE(file.Enter({"Objects", "CustomType", "Properties60"}));
        const int records = zel.FieldGetInstanceCount("Property");
        // Data was added to Holder last, so its record is the last one in the block.
        ASSERT_TRUE(zel.FieldReadBegin("Property", records - 1));
        // The reads must follow the order of the record: name, type, flags, then the size in
        // bytes. The data itself sits in the nested block, which can be entered only afterwards.
        EXPECT_STREQ(zel.FieldReadS(), "Data");
        EXPECT_STREQ(zel.FieldReadS(), "Blob");
        EXPECT_STREQ(zel.FieldReadS(), "");
        EXPECT_EQ(zel.FieldReadI(), 6000);
        ASSERT_TRUE(zel.FieldReadBlockBegin());
        ASSERT_TRUE(zel.FieldReadBegin("BinaryData"));
        const int chunks = zel.FieldReadGetCount();
        // One check covers both modes: ASCII must split the 6000 bytes into several chunks, and
        // binary must not. The loop then joins whatever it finds, using each chunk's size because
        // the data contains zero bytes.
        EXPECT_EQ(chunks > 1, mode == kAscii) << chunks;
        std::string read;
        for (int i = 0; i < chunks; ++i) {
            int size = 0;
            const char* chunk = static_cast<const char*>(zel.FieldReadR(&size));
            read.append(chunk, static_cast<size_t>(size));
        }
        EXPECT_EQ(read, bytes);
    }
}

TEST_F(Zel6PropertiesTest, TemplatesVersionWritesProperties70WithoutDefaults)
{
    KZelObject* templated = mManager->CreateNewObjectFromClassId(TemplatedThing::ClassId, "Templated", mScene);
    ASSERT_NE(templated, nullptr);
    Set(Add(DTDouble, "Plain", {}), 1.5, eZelTypeDouble);
    Set(Add(DTDouble, "Anim", {F::eZelAnimatable}), 1.5, eZelTypeDouble);

    std::string text = Write(mScene, kAscii, "ZEL200900v7");
    ASSERT_TRUE(mWritten);
    EXPECT_EQ(Count(text, "Properties60"), 0);
    // The newer form has two type strings before the flags. A plain double gives "double",
    // "Number", while an animatable one gives "Number" and an empty second string.
    EXPECT_EQ(Count(text, "Property: \"Plain\", \"double\", \"Number\", \"\",1.5"), 1);
    EXPECT_EQ(Count(text, "Property: \"Anim\", \"Number\", \"\", \"A\",1.5"), 1);
    // The default lives in the class's template only.
    const std::vector<std::string> object = Block(text, "TemplatedType: \"Templated\"");
    ASSERT_FALSE(object.empty());
    for (const std::string& line : object)
        EXPECT_EQ(line.find("\"Kept\""), std::string::npos) << line;
    EXPECT_EQ(Count(text, "PropertyTemplate: \"TemplatedThing\""), 1);
    // Kept still has its default of 1, so this single line is the template's. Once it is set to 2
    // below, the object writes a line of its own with the new value.
    EXPECT_EQ(Count(text, "Property: \"Kept\", \"int\", \"Integer\", \"\",1"), 1);

    static_cast<TemplatedThing*>(templated)->Kept.Set(2);
    text = Write(mScene, kAscii, "ZEL200900v7");
    EXPECT_EQ(Count(text, "Property: \"Kept\", \"int\", \"Integer\", \"\",2"), 1);
    // Any other version: every savable property, in "Properties60" blocks, no templates.
    text = Write(mScene, kAscii, "ZEL200900");
    EXPECT_EQ(Count(text, "Properties70"), 0);
    EXPECT_EQ(Count(text, "PropertyTemplate"), 0);
    EXPECT_EQ(Count(text, "Property: \"Kept\", \"int\", \"\",2"), 1);
}

TEST_F(Zel6PropertiesTest, ValuesTheReferencedObjectSuppliesAreLeftOut)
{
    KZelLibrary* library = KZelLibrary::Create(mManager, "Props");
    KZelNode* lamp = KZelNode::Create(library, "Lamp");
    // Set before cloning, so the clone starts with the same translation as its original, and the
    // first write can leave it to the reference.
    lamp->LclTranslation.Set(zelVectorTemplate3<double>(0.0, 5.0, 0.0));
    KZelNode* here = static_cast<KZelNode*>(lamp->Clone(KZelObject::eZelCloneReference, mScene));
    ASSERT_NE(here, nullptr);
    here->SetName("LampHere");
    mScene->GetRootNode()->AddChild(here);

    std::string text = Write(mScene);
    ASSERT_TRUE(mWritten) << mErrorId;
    EXPECT_EQ(Count(text, "Reference: \"Reference_1\", \"External\" {"), 1);
    EXPECT_EQ(Count(text, "Model: \"Model::LampHere\", \"Null\", \"ReferenceTo\", \"Reference_1\" {"), 1);
    std::vector<std::string> block = Block(text, "Model: \"Model::LampHere\"");
    for (const std::string& line : block)
        EXPECT_EQ(line.find("Lcl Translation"), std::string::npos) << line;

    // Only x differs from the original now, but the record must hold the whole vector, 1,5,0, and
    // not just the changed part.
    here->LclTranslation.Set(zelVectorTemplate3<double>(1.0, 5.0, 0.0));
    text = Write(mScene);
    block = Block(text, "Model: \"Model::LampHere\"");
    int translations = 0;
    for (const std::string& line : block)
        translations += line.find("\"Lcl Translation\", \"Lcl Translation\", \"A\",1,5,0") != std::string::npos;
    EXPECT_EQ(translations, 1);
}

TEST_F(Zel6PropertiesTest, ObjectFlagsKeepTheirStoredBits)
{
    KZelNode* flagged = AddNode("Flagged");
    // The flag word is 0x200005. The file keeps only the 5, while the object must still have the
    // full word after the write. Plain, which sets no flags, gets no "ObjectFlags" line at all.
    flagged->SetObjectFlags(5u | 0x200000u);
    AddNode("Plain");
    const std::string text = Write(mScene);
    ASSERT_TRUE(mWritten);
    const std::vector<std::string> block = TopLines(Block(text, "Model: \"Model::Flagged\""));
    int flags = 0;
    for (const std::string& line : block)
        flags += line == "ObjectFlags: 5";
    EXPECT_EQ(flags, 1);
    for (const std::string& line : TopLines(Block(text, "Model: \"Model::Plain\"")))
        EXPECT_EQ(line.find("ObjectFlags"), std::string::npos);
    EXPECT_EQ(flagged->GetObjectFlags(), 5u | 0x200000u);
}

} // namespace
