// The version-6 reader's definitions and objects, property blocks and templates, on files
// written record by record (each in ASCII and binary) and on the reader's reference list.

#include "zel6_reader_fixture.h"

#include "fileio/kzel.h"
#include "formats/native/kzelreaderzel6impl.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelcharacter.h"
#include "scene/kzellight.h"
#include "scene/kzelnode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zel6readertest;
typedef ZelPropertyFlags F;

// Keeps the reader alive after a read, so a test can still query its object map, templates and
// error text through mReader. Records are handed over as lambdas, which lets one description be
// written out in both file forms.
class Zel6ObjectsTest : public Zel6ReaderTest
{
protected:
    void SetUp() override
    {
        // A fatal assertion inside a called function returns only from that function. The macro
        // stops this SetUp as well, so no classes are registered on top of a base that failed to
        // set up.
        ASSERT_NO_FATAL_FAILURE(Zel6ReaderTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(RegisterCustomClasses());
    }
    void TearDown() override
    {
        // A reader goes before its manager.
        mReader.reset();
        Zel6ReaderTest::TearDown();
    }

    /// The hand-written file read by a reader of the test's own into a new scene.
    KZelScene* ReadFile(const std::function<void(KZel&)>& records, bool binary, const char* name = "hand.zel")
    {
        // Replaces the reader of an earlier call. Anything got through the old reader's GetImpl()
        // ends here, while a scene already read must outlive it: the first test compares two
        // scenes after the second read.
        mReader = MakeReader();
        const std::string path = MakeFile6(Path(name), records, binary);
        KZelScene* scene = KZelCheckedCast<KZelScene>(ReadWith(*mReader, path));
        // EXPECT rather than ASSERT, because fatal assertions need a function returning void. The
        // caller has to test the returned pointer itself.
        EXPECT_TRUE(mRead) << mReader->GetLastErrorString();
        return scene;
    }

    /// The records of one object block, written by the caller, read onto the target through
    /// the reader's property-block reader; answers what the reader answered.
    bool ReadBlockOnto(KZelObject* target, const std::function<void(KZel&)>& records, bool binary)
    {
        const std::string path = MakeFile6(Path(binary ? "block.zel" : "block-text.zel"), [&](KZel& zel) {
            // The caller's records become the body of a single Thing object, so a test writes only
            // what stands inside the object's block.
            WriteObjects6(zel, [&] { WriteObject6(zel, "Thing", "Thing::X", "", [&] { records(zel); }); });
        }, binary);
        mReader = MakeReader();
        KZel zel;
        EXPECT_TRUE(zel.ProjectOpen(path.c_str(), nullptr, false, true));
        // The field must be begun before its block can be entered, and && keeps that order. After
        // these two lines the position is inside the Thing block, which is where
        // ReadObjectProperties takes over.
        EXPECT_TRUE(zel.FieldReadBegin("Objects") && zel.FieldReadBlockBegin());
        EXPECT_TRUE(zel.FieldReadBegin("Thing") && zel.FieldReadBlockBegin());
        const bool read = mReader->GetImpl()->ReadObjectProperties(target, &zel, true);
        // Taken before ProjectClose, while the text still belongs to this read. A null error
        // string becomes "", since a std::string cannot be assigned from null.
        mEngineError = zel.GetLastErrorString() ? zel.GetLastErrorString() : "";
        zel.ProjectClose();
        return read;
    }

    // Made anew by each ReadFile and ReadBlockOnto call, so it always refers to the latest file
    // read.
    std::unique_ptr<KZelReaderZel6> mReader;
    // The KZel object's own error text from the last ReadBlockOnto, empty if there was none.
    // ReadFile leaves it alone.
    std::string mEngineError;
};

// Reads a property's value by name. T and type must be paired by the caller, such as int with
// eZelTypeInt; nothing here checks the pairing.
template <typename T>
T Value(KZelObject* object, const char* name, EZelType type)
{
    // Value-initialised, so a Get that writes nothing yields zero rather than an indeterminate
    // value. That is why expectations on values other than zero tell more.
    T value{};
    object->FindPropertyHierarchical(name).Get(&value, type);
    return value;
}

// One lambda writes both files, so a difference between the two scenes can only come from the file
// form. The detailed checks then look at the binary scene alone, as the comparison has already
// tied the ASCII one to it.
TEST_F(Zel6ObjectsTest, HandWrittenFilesReadAlikeInBothForms)
{
    const auto records = [](KZel& zel) {
        WriteDefinitions6(zel, {"Model", "Thing", "Collection"});
        WriteObjects6(zel, [&] {
            WriteObject6(zel, "Model", "Model::Hip", "Null", [&] {
                WriteBlock(zel, "Properties70", [&] {
                    // The comma operator evaluates left to right, so the three numbers are written
                    // in x, y, z order.
                    WriteProperty(zel, "Lcl Translation", "Lcl Translation", "", "A",
                                  [&] { zel.FieldWriteD(0.5), zel.FieldWriteD(-2.25), zel.FieldWriteD(8.0); });
                    WriteProperty(zel, "Note", "KString", "", "U", [&] { zel.FieldWriteS("left hip"); });
                });
            });
            WriteObject6(zel, "Thing", "Thing::Crate", "Box", [&] {
                // This object uses Properties60 where the Model above uses Properties70, so the
                // comparison covers both kinds of block.
                WriteBlock(zel, "Properties60",
                           [&] { WriteProperty(zel, "Size", "int", nullptr, "A", [&] { zel.FieldWriteI(3); }); });
                zel.FieldWriteI("ObjectFlags", 5);
            });
            WriteObject6(zel, "Collection", "Collection::Bag", "", [&] { zel.FieldWriteI("Version", 100); });
        });
    };
    KZelScene* ascii = ReadFile(records, false, "alike-text.zel");
    KZelScene* binary = ReadFile(records, true, "alike.zel");
    ASSERT_NE(ascii, nullptr);
    ASSERT_NE(binary, nullptr);
    SceneCompareOptions options;
    // The scenes come from two files with different names, so a difference in this property says
    // nothing about how the records were read.
    options.mIgnoredProperties = {"SrcDocumentUrl"};
    // Joins the differences into one string, so that a failure prints them and no difference gives
    // "".
    EXPECT_EQ(SceneComparer::Join(SceneComparer(options).Compare(*ascii, *binary)), "");
    KZelObject* crate = nullptr;
    // The record is named "Thing::Crate", but the object made from it carries the name without the
    // prefix.
    for (int i = 0; i < binary->GetSrcObjectCount(); ++i) {
        if (std::string(binary->GetSrcObject(i)->GetName()) == "Crate")
            crate = binary->GetSrcObject(i);
    }
    ASSERT_NE(crate, nullptr);
    // The class follows from both the record's type and its subtype: "Thing" with "Box" gives
    // "Thing_Box".
    EXPECT_STREQ(crate->GetRuntimeClassId().GetName(), "Thing_Box");
    EXPECT_EQ(Value<int>(crate, "Size", eZelTypeInt), 3);
    // The mask keeps the low 20 bits, so flags held above them do not disturb the comparison with
    // the 5 that was written.
    EXPECT_EQ(crate->GetObjectFlags() & 0xFFFFF, 5u);
    KZelNode* hip = KZelCheckedCast<KZelNode>(Member(*binary, KZelNode::ClassId, "Hip"));
    ASSERT_NE(hip, nullptr);
    // Exact comparison is fine here, because -2.25 has an exact binary representation.
    EXPECT_EQ(hip->LclTranslation.Get()[1], -2.25);
}

// Checks which records become objects and which of them the reader's name map holds. The file
// lists three definitions, yet has a record of a fourth type and two records sharing one name.
TEST_F(Zel6ObjectsTest, DefinitionsDecideWhatIsMade)
{
    for (const bool binary : {false, true}) {
        KZelScene* read = ReadFile([](KZel& zel) {
            WriteDefinitions6(zel, {"Character", "Constraint", "Thing"});
            WriteObjects6(zel, [&] {
                // The field says Constraint while the name prefix and the subtype say Character.
                // It is to be read as a character.
                WriteObject6(zel, "Constraint", "Character::Bob", "Character");
                // Unlisted: never looked for.
                WriteObject6(zel, "Stray", "Stray::Lost", "");
                // The two Twin records differ only in Order, which is how the checks below tell
                // them apart.
                WriteObject6(zel, "Thing", "Thing::Twin", "", [&] {
                    WriteBlock(zel, "Properties70",
                               [&] { WriteProperty(zel, "Order", "int", "", "", [&] { zel.FieldWriteI(1); }); });
                });
                WriteObject6(zel, "Thing", "Thing::Twin", "", [&] {
                    WriteBlock(zel, "Properties70",
                               [&] { WriteProperty(zel, "Order", "int", "", "", [&] { zel.FieldWriteI(2); }); });
                });
            });
        }, binary, binary ? "defs.zel" : "defs-text.zel");
        ASSERT_NE(read, nullptr);
        // Both definitions are listed and there is one record, so a count of 2 would mean that Bob
        // was made once for each definition.
        EXPECT_EQ(read->GetCharacterCount(), 1) << "Character and Constraint are one definition";
        std::vector<int> twins;
        bool stray = false;
        for (int i = 0; i < read->GetSrcObjectCount(); ++i) {
            KZelObject* object = read->GetSrcObject(i);
            if (std::string(object->GetName()) == "Twin")
                twins.push_back(Value<int>(object, "Order", eZelTypeInt));
            stray = stray || std::string(object->GetName()) == "Lost";
        }
        // Comparing whole vectors also checks the order: the objects are connected to the scene in
        // the order of their records.
        EXPECT_EQ(twins, (std::vector<int>{1, 2})) << "both are made and connected";
        EXPECT_FALSE(stray);
        // The map is keyed by the full name with its prefix, unlike GetName() above.
        KZelObject* mapped = mReader->GetImpl()->FindObject(KString("Thing::Twin"));
        ASSERT_NE(mapped, nullptr);
        EXPECT_EQ(Value<int>(mapped, "Order", eZelTypeInt), 1) << "the map keeps the first";
        EXPECT_NE(mReader->GetImpl()->FindObject(KString("Character::Bob")), nullptr);
        // The file has no record of this name; the map answers it with the scene's root node.
        EXPECT_EQ(mReader->GetImpl()->FindObject(KString("Model::Scene")), read->GetRootNode());
    }
}

// Exercises the reference list by itself, without a file. A reference pairs an object's prefixed
// name with a document path, and both must match for it to resolve.
TEST_F(Zel6ObjectsTest, ReferencesResolveByPathAndPrefixedName)
{
    KZelScene* reading = KZelScene::Create(mManager, "Reading");
    KZelScene* library = KZelScene::Create(mManager, "Library");
    KZelDocument* shelf = KZelDocument::Create(mManager, "Shelf");
    // This connection places the document under the scene and so makes the path "Library::Shelf"
    // hold for the cube.
    library->GetRootProperty().ConnectSrcObject(shelf);
    KZelNode* cube = KZelNode::Create(shelf, "Cube");
    KZelDocument* inside = KZelDocument::Create(mManager, "Inside");
    reading->GetRootProperty().ConnectSrcObject(inside);
    KZelNode* local = KZelNode::Create(inside, "Local");

    Zel6TypeReadReferences references;
    EXPECT_TRUE(references.AllReferencesResolved()) << "an empty list";
    // AddReference answers the index of the new entry, 0 for the first and 1 for the next.
    EXPECT_EQ(references.AddReference(true, "Outer", cube->GetNameWithNameSpacePrefix().Buffer(), "Library",
                                      "Library::Shelf"),
              0);
    EXPECT_EQ(references.AddReference(false, "Inner", local->GetNameWithNameSpacePrefix().Buffer(), "Reading",
                                      "Reading::Inside"),
              1);
    // Two ways to stay unresolved: here the path exists but the object does not, while in the next
    // entry the object exists but the path stops at the library, one document short of Shelf.
    references.AddReference(true, "Missing", "Model::Gone", "Library", "Library::Shelf");
    references.AddReference(true, "WrongPath", cube->GetNameWithNameSpacePrefix().Buffer(), "Library", "Library");
    EXPECT_FALSE(references.AllReferencesResolved());

    // Both calls answer 0 although "Missing" and "WrongPath" still have no object, so 0 must not
    // be taken to mean that everything was resolved.
    EXPECT_EQ(references.ResolveReferences(reading, library, false), 0);
    EXPECT_EQ(references.ResolveReferences(reading, reading, false), 0);
    // The three results are reused by every lookup below, so each check relies on FindReference
    // writing them again.
    KString objectName;
    bool external = false;
    KZelObject* object = nullptr;
    ASSERT_TRUE(references.FindReference("Outer", objectName, external, object));
    EXPECT_EQ(object, cube);
    EXPECT_TRUE(external) << "another root document";
    ASSERT_TRUE(references.FindReference("Inner", objectName, external, object));
    EXPECT_EQ(object, local);
    EXPECT_FALSE(external);
    // The return value says only that the name is listed. Whether it was resolved shows in the
    // object, which is reset to null here after holding local.
    ASSERT_TRUE(references.FindReference("WrongPath", objectName, external, object));
    EXPECT_EQ(object, nullptr);
    EXPECT_FALSE(references.AllReferencesResolved()) << "external ones have no object yet";
    // A marker value: a lookup of an unlisted name must answer false and leave objectName
    // untouched.
    objectName = "kept";
    EXPECT_FALSE(references.FindReference("Nobody", objectName, external, object));
    EXPECT_EQ(objectName, "kept");
    EXPECT_EQ(object, nullptr);
}

// Table-driven: each case writes its records, reads them onto its target and checks the result.
// The cases share holder across both file forms, so each uses property names of its own, and each
// must also pass the second time, when its properties already exist.
TEST_F(Zel6ObjectsTest, PropertyBlocks)
{
    KZelObject* holder = KZelObject::Create(mManager, "Holder");
    KZelNode* lamp = KZelNode::Create(mManager, "Lamp");
    lamp->SetNodeAttribute(KZelLight::Create(mManager, "Bulb"));
    // The name is for the failure trace only. A new case must leave the target in a state that its
    // own check accepts again on the second pass.
    struct Case
    {
        const char* mName;
        KZelObject* mTarget;
        std::function<void(KZel&)> mRecords;
        std::function<void(KZelObject&)> mCheck;
    };
    // The returned lambda outlives this call's argument, so it holds records by value; a reference
    // would dangle by the time the case runs. The inner lambda may capture by reference, as
    // WriteBlock is handed it while records is alive.
    const auto p70 = [](const std::function<void(KZel&)>& records) {
        return [records](KZel& zel) { WriteBlock(zel, "Properties70", [&] { records(zel); }); };
    };
    const Case cases[] = {
        {"Properties70 wins", holder,
         [](KZel& zel) {
             // Properties60 is written first, so a reader that simply took the first block it met
             // would create "Old" and fail.
             WriteBlock(zel, "Properties60", [&] { WriteProperty(zel, "Old", "int", nullptr, "", [&] { zel.FieldWriteI(1); }); });
             WriteBlock(zel, "Properties70", [&] { WriteProperty(zel, "New", "int", "", "", [&] { zel.FieldWriteI(2); }); });
         },
         [](KZelObject& o) {
             EXPECT_FALSE(o.FindProperty("Old").IsValid());
             EXPECT_EQ(Value<int>(&o, "New", eZelTypeInt), 2);
         }},
        {"vectors, matrices, objects", holder,
         p70([](KZel& zel) {
             WriteProperty(zel, "V", "Vector3D", "", "", [&] { zel.FieldWriteD(1), zel.FieldWriteD(2), zel.FieldWriteD(3); });
             // Writes 0 to 15 row by row, so element [3][3] is number 3 * 4 + 3 = 15.
             WriteProperty(zel, "M", "matrix4x4", "", "", [&] { for (int i = 0; i < 16; ++i) zel.FieldWriteD(i); });
             // Has no value field. If the reader tried to read one, "After" would show whether it
             // lost its place.
             WriteProperty(zel, "O", "object", "", "A");
             WriteProperty(zel, "After", "int", "", "", [&] { zel.FieldWriteI(9); });
         }),
         [](KZelObject& o) {
             EXPECT_EQ(Value<zelVectorTemplate3<double>>(&o, "V", eZelTypeDouble3)[2], 3.0);
             EXPECT_EQ(Value<zelDouble44>(&o, "M", eZelTypeDouble44)[3][3], 15.0);
             EXPECT_TRUE(o.FindProperty("O").GetFlag(F::eZelAnimatable));
             EXPECT_EQ(Value<int>(&o, "After", eZelTypeInt), 9) << "an object reads no value";
         }},
        {"flag letters", holder,
         p70([](KZel& zel) {
             // The same property is written twice with different letters. The second record
             // replaces the flags instead of adding to them: A, U and + become animatable, user
             // and animated, and the hidden flag set by H is gone.
             WriteProperty(zel, "Flagged", "int", "", "H", [&] { zel.FieldWriteI(0); });
             WriteProperty(zel, "Flagged", "int", "", "UA+", [&] { zel.FieldWriteI(4); });
         }),
         [](KZelObject& o) {
             const KZelProperty p = o.FindProperty("Flagged");
             EXPECT_TRUE(p.GetFlag(F::eZelAnimatable) && p.GetFlag(F::eZelUser) && p.GetFlag(F::eZelAnimated));
             EXPECT_FALSE(p.GetFlag(F::eZelHidden));
             EXPECT_EQ(Value<int>(&o, "Flagged", eZelTypeInt), 4);
         }},
        {"limits", holder,
         p70([](KZel& zel) {
             // The order is value, minimum, maximum: 5 lies within 0 to 10.
             WriteProperty(zel, "Weight", "double", "Number", "U", [&] { zel.FieldWriteD(5), zel.FieldWriteD(0), zel.FieldWriteD(10); });
         }),
         [](KZelObject& o) {
             const KZelProperty p = o.FindProperty("Weight");
             EXPECT_EQ(Value<double>(&o, "Weight", eZelTypeDouble), 5.0);
             EXPECT_EQ(p.GetMinLimit(), 0.0);
             EXPECT_EQ(p.GetMaxLimit(), 10.0);
         }},
        {"enumeration items", holder,
         p70([](KZel& zel) {
             // The items are split at each ~, so "a~b~~c" gives a, b, an empty item and c, four in
             // all. A trailing ~ adds no item: "x~" gives one. The integer before the text is the
             // selected index, here 1.
             WriteProperty(zel, "Four", "enum", "", "U", [&] { zel.FieldWriteI(1), zel.FieldWriteS("a~b~~c"); });
             WriteProperty(zel, "One", "enum", "", "U", [&] { zel.FieldWriteI(0), zel.FieldWriteS("x~"); });
         }),
         [](KZelObject& o) {
             const KZelProperty four = o.FindProperty("Four");
             ASSERT_EQ(four.GetEnumCount(), 4);
             EXPECT_STREQ(four.GetEnumValue(2), "");
             EXPECT_STREQ(four.GetEnumValue(3), "c");
             EXPECT_EQ(Value<int>(&o, "Four", eZelTypeInt), 1);
             EXPECT_EQ(o.FindProperty("One").GetEnumCount(), 1);
         }},
        {"an existing int stored as double", holder,
         p70([](KZel& zel) {
             // The second record calls the property a double, but the existing property keeps its
             // int type and takes the value 3. "Next" shows that the reader is still in step
             // afterwards.
             WriteProperty(zel, "Count", "int", "", "", [&] { zel.FieldWriteI(7); });
             WriteProperty(zel, "Count", "double", "", "", [&] { zel.FieldWriteI(3); });
             WriteProperty(zel, "Next", "int", "", "", [&] { zel.FieldWriteI(11); });
         }),
         [](KZelObject& o) {
             EXPECT_EQ(o.FindProperty("Count").GetPropertyDataType().GetType(), eZelTypeInt);
             EXPECT_EQ(Value<int>(&o, "Count", eZelTypeInt), 3);
             EXPECT_EQ(Value<int>(&o, "Next", eZelTypeInt), 11);
         }},
        {"unknown types are skipped", holder,
         p70([](KZel& zel) {
             // The record is dropped without creating a property, and the block is still read on
             // to "Fine".
             WriteProperty(zel, "Odd", "NoSuchType", "", "A", [&] { zel.FieldWriteI(7); });
             WriteProperty(zel, "Fine", "int", "", "", [&] { zel.FieldWriteI(6); });
         }),
         [](KZelObject& o) {
             EXPECT_FALSE(o.FindProperty("Odd").IsValid());
             EXPECT_EQ(Value<int>(&o, "Fine", eZelTypeInt), 6);
         }},
        {"a node's property found on its light", lamp,
         p70([](KZel& zel) { WriteProperty(zel, "Intensity", "Number", "", "A", [&] { zel.FieldWriteD(42); }); }),
         [](KZelObject& o) {
             // The cast holds because this case's target is lamp, a KZelNode. The value must land
             // on the node's light, with no property of that name created on the node.
             KZelNode& node = static_cast<KZelNode&>(o);
             EXPECT_FALSE(node.FindProperty("Intensity").IsValid());
             EXPECT_EQ(Value<double>(node.GetNodeAttribute(), "Intensity", eZelTypeDouble), 42.0);
         }},
        {"blob chunks", holder,
         p70([](KZel& zel) {
             // The declared size rules over the chunks: three chunks of 4 bytes hold 12, so the
             // last one is cut to "ij" to give 10.
             WriteProperty(zel, "Data", "Blob", "", "", [&] {
                 zel.FieldWriteI(10);
                 zel.FieldWriteBlockBegin();
                 for (const char* chunk : {"abcd", "efgh", "ijkl"})
                     zel.FieldWriteR("BinaryData", chunk, 4);
                 zel.FieldWriteBlockEnd();
             });
             // Declares 2^31 - 1 bytes and holds four: four are made, no more.
             WriteProperty(zel, "Huge", "Blob", "", "", [&] {
                 zel.FieldWriteI(2147483647);
                 zel.FieldWriteBlockBegin();
                 zel.FieldWriteR("BinaryData", "wxyz", 4);
                 zel.FieldWriteBlockEnd();
             });
         }),
         [](KZelObject& o) {
             const zelBlob data = Value<zelBlob>(&o, "Data", eZelTypeBlob);
             // Fatal on purpose, since the next line reads 10 bytes from the blob. It leaves only
             // this check; the loop goes on with the next case.
             ASSERT_EQ(data.Size(), 10);
             EXPECT_EQ(std::string(static_cast<const char*>(data.Access()), 10), "abcdefghij");
             EXPECT_EQ(Value<zelBlob>(&o, "Huge", eZelTypeBlob).Size(), 4);
         }},
    };
    for (const bool binary : {false, true}) {
        for (const Case& test : cases) {
            // Names the case and the file form in any failure raised inside the shared helpers.
            SCOPED_TRACE(std::string(test.mName) + (binary ? " (binary)" : " (ASCII)"));
            EXPECT_TRUE(ReadBlockOnto(test.mTarget, test.mRecords, binary));
            test.mCheck(*test.mTarget);
        }
        // Without a block nothing is read, not even the flags.
        const unsigned int flags = holder->GetObjectFlags();
        EXPECT_FALSE(ReadBlockOnto(holder, [](KZel& zel) { zel.FieldWriteI("ObjectFlags", 7); }, binary));
        EXPECT_EQ(holder->GetObjectFlags(), flags);
    }
}

// A blob whose second chunk cannot be decoded must leave the property's earlier value whole, and
// the rest of the block must still be read.
TEST_F(Zel6ObjectsTest, ADamagedBlobChunkKeepsTheValue)
{
    KZelObject* holder = KZelObject::Create(mManager, "Holder");
    // The property exists with a value beforehand, so there is something for the failed read to
    // spoil.
    KZelProperty data = KZelProperty::Create(holder, DTBlob, "Data");
    const zelBlob old("old", 3);
    data.Set(&old, eZelTypeBlob, false);
    for (const bool binary : {false, true}) {
        // The block still answers true. The failure shows only in the error strings checked below.
        EXPECT_TRUE(ReadBlockOnto(holder, [binary](KZel& zel) {
            WriteBlock(zel, "Properties70", [&] {
                WriteProperty(zel, "Data", "Blob", "", "", [&] {
                    // Declares 8 bytes and supplies 4 good ones before the bad chunk, so the
                    // failure comes halfway. Storing the part already decoded would show as "abcd"
                    // in place of "old".
                    zel.FieldWriteI(8);
                    zel.FieldWriteBlockBegin();
                    zel.FieldWriteR("BinaryData", "abcd", 4);
                    // An empty chunk (binary) or text that is no Base64 (ASCII).
                    if (binary)
                        zel.FieldWriteR("BinaryData", "", 0);
                    else
                        zel.FieldWriteS("BinaryData", "*not base64*");
                    zel.FieldWriteBlockEnd();
                });
                WriteProperty(zel, "After", "int", "", "", [&] { zel.FieldWriteI(5); });
            });
        }, binary));
        // The value is set just once, before the loop, so the binary pass also depends on the
        // ASCII pass having left it alone.
        EXPECT_EQ(Value<zelBlob>(holder, "Data", eZelTypeBlob), old) << binary;
        EXPECT_EQ(Value<int>(holder, "After", eZelTypeInt), 5) << binary;
        // The same message must reach both the KZel object that was reading and the reader that
        // drove it.
        EXPECT_EQ(mEngineError, "Error decoding binary data chunk.") << binary;
        EXPECT_STREQ(mReader->GetLastErrorString(), "Error decoding binary data chunk.");
    }
}

// A template supplies property values and flags for objects of its class, but gives way to what
// the object's record or the caller has set. The first half tests this through a file, the second
// by calling Apply directly.
TEST_F(Zel6ObjectsTest, TemplatesFillWhatObjectsLeave)
{
    const auto records = [](KZel& zel) {
        zel.FieldWriteBegin("Definitions");
        zel.FieldWriteBlockBegin();
        zel.FieldWriteI("Version", 100);
        // Writes one ObjectType holding one PropertyTemplate with a Properties70 block. The type
        // name is what object records use, while className names the class the template is for.
        // Each name goes between its field's begin and its block's begin, and blocks close before
        // their fields.
        const auto type = [&](const char* name, const char* className, const std::function<void()>& properties) {
            zel.FieldWriteBegin("ObjectType");
            zel.FieldWriteS(name);
            zel.FieldWriteBlockBegin();
            zel.FieldWriteI("Count", 1);
            zel.FieldWriteBegin("PropertyTemplate");
            zel.FieldWriteS(className);
            zel.FieldWriteBlockBegin();
            WriteBlock(zel, "Properties70", properties);
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
        };
        // "Kept" has a value and a flag, while "Marked" has a flag but no value, to show that a
        // flag alone is enough for the property to be made.
        type("TemplatedType", "TemplatedThing", [&] {
            WriteProperty(zel, "Kept", "int", "", "H", [&] { zel.FieldWriteI(50); });
            WriteProperty(zel, "Marked", "Compound", "", "A");
            WriteProperty(zel, "Shade", "double", "", "H", [&] { zel.FieldWriteD(1); });
        });
        type("CustomType", "CustomThing", [&] { WriteProperty(zel, "Extra", "double", "", "", [&] { zel.FieldWriteD(50); }); });
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
        WriteObjects6(zel, [&] {
            // "Fresh" brings no properties, so whatever it ends up with comes from the template.
            // "Own" brings a different Kept to compete with the template's 50.
            WriteObject6(zel, "TemplatedType", "TemplatedType::Fresh", "");
            WriteObject6(zel, "TemplatedType", "TemplatedType::Own", "", [&] {
                WriteBlock(zel, "Properties70", [&] { WriteProperty(zel, "Kept", "int", "", "", [&] { zel.FieldWriteI(7); }); });
            });
            WriteObject6(zel, "CustomType", "CustomType::Base", "");
        });
    };
    for (const bool binary : {false, true}) {
        KZelScene* read = ReadFile(records, binary, binary ? "templates.zel" : "templates-text.zel");
        ASSERT_NE(read, nullptr);
        TemplatedThing* fresh = KZelCheckedCast<TemplatedThing>(Member(*read, TemplatedThing::ClassId, "Fresh"));
        TemplatedThing* own = KZelCheckedCast<TemplatedThing>(Member(*read, TemplatedThing::ClassId, "Own"));
        KZelObject* base = Member(*read, CustomThing::ClassId, "Base");
        ASSERT_TRUE(fresh && own && base);
        EXPECT_EQ(fresh->Kept.Get(), 50);
        EXPECT_TRUE(fresh->Kept.GetFlag(F::eZelHidden));
        EXPECT_EQ(own->Kept.Get(), 7) << "the record's own value wins";
        EXPECT_TRUE(fresh->FindProperty("Marked").IsValid()) << "flags marked: made";
        EXPECT_EQ(Value<double>(base, "Extra", eZelTypeDouble), 50.0);
        // "Extra" is only in the CustomThing template, which must reach an object of exactly that
        // class, such as base.
        EXPECT_FALSE(fresh->FindProperty("Extra").IsValid()) << "a derived class gets no template";

        // Applied to objects of the caller's: a modified value and a modified flag stay.
        TemplatedThing* mine = TemplatedThing::Create(mManager, "Mine");
        TemplatedThing* untouched = TemplatedThing::Create(mManager, "Untouched");
        // Setting the value marks the property as modified, which is what keeps the template's 50
        // away from it.
        mine->Kept.Set(5);
        KZelProperty mineShade = KZelProperty::Create(mine, DTDouble, "Shade");
        // Clearing the flag still marks it as modified. The template's Shade is hidden, so only
        // this mark keeps the flag false after Apply.
        mineShade.ModifyFlag(F::eZelHidden, false);
        ASSERT_TRUE(mineShade.ModifiedFlag(F::eZelHidden));
        EXPECT_TRUE(mReader->GetImpl()->mTemplates.Apply(mine));
        EXPECT_TRUE(mReader->GetImpl()->mTemplates.Apply(untouched));
        EXPECT_EQ(mine->Kept.Get(), 5);
        EXPECT_EQ(untouched->Kept.Get(), 50);
        EXPECT_FALSE(mineShade.GetFlag(F::eZelHidden)) << "a flag marked modified stays";
        EXPECT_TRUE(untouched->Kept.GetFlag(F::eZelHidden)) << "flag 64 follows the template's mark";
        // "Unsaved" is the class's own in the template (inherited, never marked): ignored.
        EXPECT_FALSE(untouched->Unsaved.Modified());
        // Apply answers false when there is no template for the object's class, as for a plain
        // KZelObject here.
        EXPECT_FALSE(mReader->GetImpl()->mTemplates.Apply(KZelObject::Create(mManager, "NoTemplate")));
        // The templates belong to the reader: none is left with the manager.
        for (int i = 0; i < mManager->GetObjectCount(); ++i)
            EXPECT_EQ(std::string(mManager->GetObject(i)->GetName()).find("_TemplateObject"), std::string::npos);
    }
}

} // namespace
