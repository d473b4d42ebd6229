// The version-7 reader's object section: which records are read, in which order, into which
// classes, under which ids, in which document; and what a file may not make.

#include "zel7_reader_fixture.h"

#include "formats/native/kzelreaderzel7impl.h"
#include "geometry/kzelsurfacelambert.h"
#include "geometry/kzelsurfacephong.h"
#include "io/kzelio.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzelconstraint.h"
#include "scene/kzelglobalcamerasettings.h"
#include "scene/kzelnull.h"
#include "scene/kzelskeleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

using namespace zel7readertest;

// Feeds the reader object sections with unlisted types, repeated ids, unknown classes, foreign
// document ids and older record forms, then checks which objects came out, of which class and in
// which document. Each test writes its file by hand or from the fixture's scene, imports it, and
// looks the objects up by name or through Members, which lists those of one class. Records appear
// in the order the reader needs: documents, references, definitions, objects, then links. Counts
// taken before a read serve as baselines where a test has to show what that read alone added.
// Markers such as 42.0 or 123.0 tell a value from the file apart from a default.
class Zel7ObjectsTest : public Zel7ReaderTest
{
protected:
    /// The file read into a new scene, which must succeed.
    KZelScene* ReadScene(const std::string& path)
    {
        KZelScene* read = Import(path);
        EXPECT_TRUE(mImported) << mImporter->GetLastErrorString();
        return read;
    }
    template <typename T>
    static std::vector<T*> Members(KZelDocument* document)
    {
        // The count and the index use the same class filter, so each object returned is of that
        // class and the cast holds. The order is the document's own.
        std::vector<T*> members;
        for (int i = 0; i < document->GetSrcObjectCount(T::ClassId); ++i)
            members.push_back(static_cast<T*>(document->GetSrcObject(T::ClassId, i)));
        return members;
    }
    /// A type and sub-type pair no class of this process knows yet.
    static std::string Fresh(const char* stem)
    {
        // Run-time classes stay known to the process, so a name used before would spoil a count of
        // new ones. The counter makes each call differ; the address part is the same for the whole
        // process and only adds to the name.
        static std::atomic<int> counter{0};
        return std::string(stem) + std::to_string(counter++) + "x" + std::to_string(reinterpret_cast<uintptr_t>(&counter) % 997);
    }
};

TEST_F(Zel7ObjectsTest, OnlyDefinedTypesAreRead)
{
    const std::string path = MakeFile(Path("defined.zel"), [](KZel& zel) {
        WriteSceneDocument(zel);
        // Only "Model" is defined. The attribute record below is well formed, so its missing
        // definition is the one reason to skip it.
        WriteDefinitions(zel, {"Model"});
        zel.FieldWriteBegin("Objects");
        zel.FieldWriteBlockBegin();
        WriteObject(zel, "Model", 1, "Model::Listed", "Null");
        WriteObject(zel, "NodeAttribute", 2, "NodeAttribute::Unlisted", "Null");
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    });
    KZelScene* read = ReadScene(path);
    // The root node counts as a member, hence 2 for a single model record.
    EXPECT_EQ(Members<KZelNode>(read).size(), 2u) << "the root node and the model";
    EXPECT_EQ(Members<KZelNull>(read).size(), 0u);
}

TEST_F(Zel7ObjectsTest, CharacterAndConstraintAreOneTypeAndOnlyTheFirstTemplatesCount)
{
    const std::string path = MakeFile(Path("constraints.zel"), [](KZel& zel) {
        WriteSceneDocument(zel);
        zel.FieldWriteBegin("Definitions");
        zel.FieldWriteBlockBegin();
        // The order matters: "Character" comes first and so is the entry whose templates would
        // count. The template is written only under the second name.
        for (const char* type : {"Character", "Constraint"}) {
            zel.FieldWriteBegin("ObjectType");
            zel.FieldWriteS(type);
            zel.FieldWriteBlockBegin();
            zel.FieldWriteI("Count", 1);
            // The second entry's template is never read.
            if (std::string(type) == "Constraint") {
                zel.FieldWriteBegin("PropertyTemplate");
                zel.FieldWriteS("KZelConstraintAim");
                zel.FieldWriteBlockBegin();
                zel.FieldWriteBegin("Properties70");
                zel.FieldWriteBlockBegin();
                // The value 42.0 is a marker. Had the template been used, the constraint, which
                // sets no weight itself, would show it.
                WriteP(zel, "Weight", "double", "", "A", [&] { zel.FieldWriteD(42.0); });
                zel.FieldWriteBlockEnd();
                zel.FieldWriteEnd();
                zel.FieldWriteBlockEnd();
                zel.FieldWriteEnd();
            }
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
        }
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
        zel.FieldWriteBegin("Objects");
        zel.FieldWriteBlockBegin();
        // A single record, though two definitions could each claim it. Reading the section once
        // per listed name would make two constraints.
        WriteObject(zel, "Constraint", 1, "Constraint::Aim", "Aim");
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    });
    KZelScene* read = ReadScene(path);
    const std::vector<KZelConstraint*> constraints = Members<KZelConstraint>(read);
    ASSERT_EQ(constraints.size(), 1u) << "read once, though listed under two names";
    const KZelProperty weight = constraints[0]->FindProperty("Weight");
    // An object without this property passes as well, because the test only rules out the
    // template's value.
    if (weight.IsValid()) {
        double value = 0.0;
        weight.Get(&value, eZelTypeDouble);
        EXPECT_NE(value, 42.0);
    }
}

TEST_F(Zel7ObjectsTest, RecordsThatMakeNothing)
{
    // A second material of an id read already; a node attribute of id 0; a record naming an
    // importer; a pose in a plain document is covered by the scope rows.
    const std::string path = MakeFile(Path("nothing.zel"), [](KZel& zel) {
        WriteSceneDocument(zel);
        WriteDefinitions(zel, {"Material", "NodeAttribute", "KZelImporter", "Geometry"});
        zel.FieldWriteBegin("Objects");
        zel.FieldWriteBlockBegin();
        WriteObject(zel, "Material", 5, "Material::First", "Phong");
        // This has the same id as the material before it and another class, so the check on class
        // and name below tells which of the two was kept.
        WriteObject(zel, "Material", 5, "Material::Second", "Lambert");
        // The id 0 belongs to the root node. The attribute after it differs only in name and id
        // and is read, which shows that the id is what matters.
        WriteObject(zel, "NodeAttribute", 0, "NodeAttribute::Zero", "Null");
        WriteObject(zel, "NodeAttribute", 6, "NodeAttribute::Six", "Null");
        // The importer class is named here as the type and in the next record as the sub-type.
        // Neither way may create one.
        WriteObject(zel, "KZelImporter", 7, "Importer::Made", "");
        WriteObject(zel, "Geometry", 8, "Geometry::Steer", "KZelImporter");
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    });
    // Taken before the read so that the loop below looks only at what the read added. The test's
    // own importer already exists and must not be counted.
    const int objects = mManager->GetObjectCount();
    KZelScene* read = ReadScene(path);
    const std::vector<KZelSurfaceMaterial*> materials = Members<KZelSurfaceMaterial>(read);
    ASSERT_EQ(materials.size(), 1u);
    EXPECT_STREQ(materials[0]->GetName(), "First");
    EXPECT_TRUE(materials[0]->Is(KZelSurfacePhong::ClassId));
    const std::vector<KZelNull*> nulls = Members<KZelNull>(read);
    ASSERT_EQ(nulls.size(), 1u);
    EXPECT_STREQ(nulls[0]->GetName(), "Six");
    for (int i = objects; i < mManager->GetObjectCount(); ++i) {
        EXPECT_FALSE(mManager->GetObject(i)->Is(KZelIO::ClassId)) << mManager->GetObject(i)->GetName();
        // No object of this name may remain under any class, so a geometry record with an
        // importer's sub-type does not fall back to a plain geometry either.
        EXPECT_STRNE(mManager->GetObject(i)->GetName(), "Steer");
    }
}

TEST_F(Zel7ObjectsTest, AReferenceToTheRootNodeClonesIt)
{
    const std::string path = MakeFile(Path("clone.zel"), [](KZel& zel) {
        WriteSceneDocument(zel);
        zel.FieldWriteBegin("References");
        zel.FieldWriteBlockBegin();
        zel.FieldWriteBegin("Reference");
        zel.FieldWriteS("Reference_1");
        // An internal reference points into the file itself, here by id 0 and name to the root
        // node.
        zel.FieldWriteS("Internal");
        zel.FieldWriteBlockBegin();
        zel.FieldWriteBegin("Object");
        zel.FieldWriteLL(0);
        zel.FieldWriteS("Model::RootNode");
        zel.FieldWriteEnd();
        zel.FieldWriteBegin("DocumentPath");
        // The path is also the name of a scene already loaded, so a lookup by name alone could
        // find the wrong document.
        zel.FieldWriteS("Scene");
        zel.FieldWriteEnd();
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
        WriteDefinitions(zel, {"Model"});
        zel.FieldWriteBegin("Objects");
        zel.FieldWriteBlockBegin();
        WriteObject(zel, "Model", 3, "Model::Copy", "Null", [] {}, "Reference_1");
        // No record is called "Reference_9". The object is still made, from its type and sub-type.
        WriteObject(zel, "Model", 4, "Model::Unknown", "Null", [] {}, "Reference_9");
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    });
    // A loaded scene of the same name never stands in for the file's own objects.
    ASSERT_STREQ(mScene->GetName(), "Scene");
    KZelScene* read = ReadScene(path);
    KZelObject* copy = read->FindSrcObject(KZelNode::ClassId, "Copy");
    ASSERT_NE(copy, nullptr);
    // Compared with the root node of the scene just read, not with the one of the loaded scene
    // that has the same name.
    EXPECT_EQ(copy->GetReferenceTo(), read->GetRootNode());
    KZelObject* unknown = read->FindSrcObject(KZelNode::ClassId, "Unknown");
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->GetReferenceTo(), nullptr) << "a name no reference has makes a new object";
}

TEST_F(Zel7ObjectsTest, UnknownTypesMakeOneRunTimeClassPerPair)
{
    const std::string type = Fresh("Widget");
    const std::string path = MakeFile(Path("runtime.zel"), [&](KZel& zel) {
        WriteSceneDocument(zel);
        // Unknown types need a definition too; without it the records would be skipped before any
        // class was made.
        WriteDefinitions(zel, {type.c_str()});
        zel.FieldWriteBegin("Objects");
        zel.FieldWriteBlockBegin();
        // Two records share one pair of type and sub-type. The first makes the class and the
        // second has to find it again.
        WriteObject(zel, type.c_str(), 1, "W::One", "Blue");
        WriteObject(zel, type.c_str(), 2, "W::Two", "Blue");
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    });
    const int classes = KZelSdkManager::GetZelClassCount();
    KZelScene* read = ReadScene(path);
    // One more class for two objects. A class per record would give two.
    EXPECT_EQ(KZelSdkManager::GetZelClassCount(), classes + 1);
    // The class name is the type and the sub-type joined by an underscore, so "Blue" gives a name
    // that ends in "_Blue".
    const kZelClassId made = mManager->FindClass((type + "_Blue").c_str());
    ASSERT_TRUE(made.IsValid());
    // The class is also found by the pair as the file writes it. That lookup is what lets later
    // records use it again.
    EXPECT_EQ(mManager->FindZelFileClass(type.c_str(), "Blue"), made);
    EXPECT_TRUE(made.Is(KZelObject::ClassId));
    for (const char* name : {"One", "Two"}) {
        KZelObject* object = read->FindSrcObject(KZelObject::ClassId, name);
        ASSERT_NE(object, nullptr) << name;
        // Both objects carry the run-time class itself, not just its parent KZelObject.
        EXPECT_EQ(object->GetRuntimeClassId(), made);
    }
}

TEST_F(Zel7ObjectsTest, RunTimeClassesArePrintableAndCapped)
{
    // Ten thousand unknown pairs: at most a thousand classes come of one read, and the read
    // goes on; a name that is not printable makes none.
    const std::string stem = Fresh("Flood");
    const std::string path = MakeFile(Path("flood.zel"), [&](KZel& zel) {
        WriteSceneDocument(zel);
        WriteDefinitions(zel, {stem.c_str(), "Model"});
        zel.FieldWriteBegin("Objects");
        zel.FieldWriteBlockBegin();
        // The ids run from 10 to 10009 and the sub-types from "S0" to "S9999". Each record is thus
        // a new pair and would need a class of its own.
        for (int i = 0; i < 10000; ++i)
            WriteObject(zel, stem.c_str(), 10 + i, "F::Flood", ("S" + std::to_string(i)).c_str());
        // The id lies above the flood's range, so it repeats none. The bell character is the whole
        // sub-type and makes the name unprintable.
        WriteObject(zel, stem.c_str(), 20000, "F::Bell", "\a");
        // Written last on purpose: it is read only if the reader goes on after it has reached the
        // cap.
        WriteObject(zel, "Model", 1, "Model::After", "Null");
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }, true);
    const int classes = KZelSdkManager::GetZelClassCount();
    KZelScene* read = ReadScene(path);
    // The exact number is expected, not just an upper bound, so the pairs before the cap must all
    // have got their class.
    EXPECT_EQ(KZelSdkManager::GetZelClassCount(), classes + KZelReaderZel7Impl::kMaxRuntimeClasses);
    EXPECT_FALSE(mManager->FindClass((stem + "_\a").c_str()).IsValid());
    EXPECT_NE(read->FindSrcObject(KZelNode::ClassId, "After"), nullptr);
    int flood = 0;
    for (int i = 0; i < read->GetSrcObjectCount(); ++i)
        flood += std::string(read->GetSrcObject(i)->GetName()) == "Flood";
    EXPECT_EQ(flood, KZelReaderZel7Impl::kMaxRuntimeClasses);
}

TEST_F(Zel7ObjectsTest, DocSendsAnObjectIntoItsDocument)
{
    const std::string path = MakeFile(Path("doc.zel"), [](KZel& zel) {
        zel.FieldWriteBegin("Documents");
        zel.FieldWriteBlockBegin();
        // The count covers both documents below, the scene with id 1000 and the inner one with id
        // 2000.
        zel.FieldWriteI("Count", 2);
        zel.FieldWriteBegin("Document");
        zel.FieldWriteLL(1000);
        zel.FieldWriteS("Scene");
        zel.FieldWriteS("Scene");
        zel.FieldWriteBlockBegin();
        zel.FieldWriteLL("RootNode", 0);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
        zel.FieldWriteBegin("Document");
        zel.FieldWriteLL(2000);
        zel.FieldWriteS("Inner");
        zel.FieldWriteS("Document");
        zel.FieldWriteBlockBegin();
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
        WriteDefinitions(zel, {"Model"});
        zel.FieldWriteBegin("Objects");
        zel.FieldWriteBlockBegin();
        // The records refer to documents by id. 2000 is the inner document, and 77 is an id no
        // document record has.
        const int64_t inner = 2000, unknown = 77;
        // The name carries the document's name between the type and the object's own. Inside its
        // document the object is called just "Held".
        WriteObject(zel, "Model", 1, "Model::Inner::Held", "Null", [] {}, nullptr, &inner);
        WriteObject(zel, "Model", 2, "Model::Stray", "Null", [] {}, nullptr, &unknown);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
        zel.FieldWriteBegin("Connections");
        zel.FieldWriteBlockBegin();
        // The inner document is linked like any object, source first. Here it goes into the scene
        // with id 1000, whose documents are listed below.
        WriteLink(zel, "OO", [&] {
            zel.FieldWriteLL(2000);
            zel.FieldWriteLL(1000);
        });
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    });
    KZelScene* read = ReadScene(path);
    const std::vector<KZelDocument*> documents = Members<KZelDocument>(read);
    ASSERT_EQ(documents.size(), 1u);
    KZelDocument* inner = documents[0];
    EXPECT_STREQ(inner->GetName(), "Inner");
    // Searched in the inner document, since that is where the object has to be a member.
    KZelObject* held = inner->FindSrcObject(KZelNode::ClassId, "Held");
    ASSERT_NE(held, nullptr) << "the document's name no longer prefixes it";
    EXPECT_EQ(held->GetDocument(), inner);
    KZelObject* stray = read->FindSrcObject(KZelNode::ClassId, "Stray");
    ASSERT_NE(stray, nullptr);
    EXPECT_EQ(stray->GetDocument(), read) << "an unknown document id leaves the object in the scene";
}

TEST_F(Zel7ObjectsTest, ADocumentsCountBelowOneFailsTheRead)
{
    const std::string path = MakeFile(Path("nodocuments.zel"), [](KZel& zel) {
        zel.FieldWriteBegin("Documents");
        zel.FieldWriteBlockBegin();
        // The section is complete apart from this number, so a count of zero is enough to give the
        // file up as corrupted.
        zel.FieldWriteI("Count", 0);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    });
    // Imported directly, because ReadScene expects success and would report a failure of its own.
    Import(path);
    EXPECT_FALSE(mImported);
    EXPECT_EQ(mImporter->GetLastErrorID(), KZelReader::eFileCorrupted);
}

TEST_F(Zel7ObjectsTest, DuplicateIdsMakeBothObjectsAndLinkTheFirst)
{
    const std::string path = MakeFile(Path("duplicates.zel"), [](KZel& zel) {
        WriteSceneDocument(zel);
        WriteDefinitions(zel, {"Model"});
        zel.FieldWriteBegin("Objects");
        zel.FieldWriteBlockBegin();
        WriteObject(zel, "Model", 9, "Model::First", "Null");
        // A second model of an id in use is still made, unlike a second material, which is
        // dropped. Only the id's meaning in links stays with the first.
        WriteObject(zel, "Model", 9, "Model::Second", "Null");
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
        zel.FieldWriteBegin("Connections");
        zel.FieldWriteBlockBegin();
        // The link names 9, which both models claim, and 0, the root node.
        WriteLink(zel, "OO", [&] {
            zel.FieldWriteLL(9);
            zel.FieldWriteLL(0);
        });
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    });
    KZelScene* read = ReadScene(path);
    // The second model exists in the scene but hangs under no node, so a walk from the root would
    // miss it.
    ASSERT_NE(read->FindSrcObject(KZelNode::ClassId, "Second"), nullptr);
    // One child in all. Had the id passed to the later model, its name would be "Second".
    ASSERT_EQ(read->GetRootNode()->GetChildCount(), 1);
    EXPECT_STREQ(read->GetRootNode()->GetChild(0)->GetName(), "First");
}

TEST_F(Zel7ObjectsTest, LegacySkeletonSizes)
{
    const std::string path = MakeFile(Path("skeletons.zel"), [](KZel& zel) {
        WriteSceneDocument(zel);
        WriteDefinitions(zel, {"NodeAttribute"});
        zel.FieldWriteBegin("Objects");
        zel.FieldWriteBlockBegin();
        // The size stands directly in the record, outside any properties block. In this place it
        // is read as a factor of 100: 0.5 becomes 50.0.
        WriteObject(zel, "NodeAttribute", 1, "NodeAttribute::Old", "LimbNode", [&] { zel.FieldWriteD("Size", 0.5); });
        WriteObject(zel, "NodeAttribute", 2, "NodeAttribute::Root", "Root", [&] {
            zel.FieldWriteBegin("Properties");
            zel.FieldWriteBlockBegin();
            // Inside a properties block the same name is an ordinary value and comes through
            // unscaled as 3.0.
            zel.FieldWriteD("Size", 3.0);
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
        });
        // This length also stands directly in the record, yet it is taken as it is: 2.0 stays 2.0.
        WriteObject(zel, "NodeAttribute", 3, "NodeAttribute::Limb", "Limb", [&] { zel.FieldWriteD("LimbLength", 2.0); });
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    });
    KZelScene* read = ReadScene(path);
    const auto value = [&](const char* name, const char* property) {
        KZelObject* skeleton = read->FindSrcObject(KZelSkeleton::ClassId, name);
        // A missing skeleton leaves -1.0, which none of the expected values equals, so it shows up
        // as a failed comparison.
        double number = -1.0;
        if (skeleton)
            skeleton->FindProperty(property).Get(&number, eZelTypeDouble);
        return number;
    };
    EXPECT_EQ(value("Old", "Size"), 50.0);
    EXPECT_EQ(value("Root", "Size"), 3.0);
    EXPECT_EQ(value("Limb", "LimbLength"), 2.0);
    KZelSkeleton* limb = static_cast<KZelSkeleton*>(read->FindSrcObject(KZelSkeleton::ClassId, "Limb"));
    ASSERT_NE(limb, nullptr);
    EXPECT_EQ(limb->GetSkeletonType(), KZelSkeleton::eSkeletonLimb);
}

TEST_F(Zel7ObjectsTest, MaterialsFollowTheirShadingModel)
{
    const std::string path = MakeFile(Path("materials.zel"), [](KZel& zel) {
        WriteSceneDocument(zel);
        WriteDefinitions(zel, {"Material"});
        zel.FieldWriteBegin("Objects");
        zel.FieldWriteBlockBegin();
        // An empty sub-type falls back to Phong, for the class as well as for the shading model's
        // text.
        WriteObject(zel, "Material", 1, "Material::Unnamed", "");
        // The lower-case name still selects the Phong class, while the shading model keeps the
        // spelling of the file.
        WriteObject(zel, "Material", 2, "Material::Shiny", "blinn");
        WriteObject(zel, "Material", 3, "Material::Old", "Lambert", [&] {
            zel.FieldWriteI("Version", 101);
            zel.FieldWriteI("MultiLayer", 1);
            zel.FieldWriteBegin("Properties70");
            zel.FieldWriteBlockBegin();
            // Older materials give an opacity, which is turned into its complement: 1 - 0.25 =
            // 0.75 as the transparency factor.
            WriteP(zel, "Opacity", "double", "", "U", [&] { zel.FieldWriteD(0.25); });
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
        });
        // A shading model with no class of its own. The material is made without the Lambert
        // class, and the text is kept.
        WriteObject(zel, "Material", 4, "Material::Other", "Toon");
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    });
    KZelScene* read = ReadScene(path);
    const auto material = [&](const char* name) {
        return static_cast<KZelSurfaceMaterial*>(read->FindSrcObject(KZelSurfaceMaterial::ClassId, name));
    };
    const auto model = [](KZelSurfaceMaterial* found) { return std::string(found->GetShadingModel().Get().Buffer()); };
    // The lookups give null for a missing material, so all four are checked before any is used.
    ASSERT_TRUE(material("Unnamed") && material("Shiny") && material("Old") && material("Other"));
    EXPECT_TRUE(material("Unnamed")->Is(KZelSurfacePhong::ClassId));
    EXPECT_EQ(model(material("Unnamed")), "Phong");
    EXPECT_TRUE(material("Shiny")->Is(KZelSurfacePhong::ClassId));
    EXPECT_EQ(model(material("Shiny")), "blinn");
    EXPECT_FALSE(material("Other")->Is(KZelSurfaceLambert::ClassId));
    EXPECT_EQ(model(material("Other")), "Toon");
    KZelSurfaceMaterial* old = material("Old");
    EXPECT_FALSE(old->Is(KZelSurfacePhong::ClassId));
    EXPECT_TRUE(old->GetMultiLayer().Get());
    double transparency = 0.0;
    old->FindProperty("TransparencyFactor").Get(&transparency, eZelTypeDouble);
    // The opacity of 0.25 must arrive under another property name and inverted. A plain copy would
    // give 0.25.
    EXPECT_DOUBLE_EQ(transparency, 0.75);
}

TEST_F(Zel7ObjectsTest, ASwitcherOfTheRootNodeIsNeverReplaced)
{
    // Replacing a switcher destroys the first node it hangs on: here the root node.
    const std::string path = MakeFile(Path("rootswitcher.zel"), [](KZel& zel) {
        WriteSceneDocument(zel);
        WriteDefinitions(zel, {"Model", "NodeAttribute"});
        zel.FieldWriteBegin("Objects");
        zel.FieldWriteBlockBegin();
        WriteObject(zel, "NodeAttribute", 10, "NodeAttribute::Shared", "CameraSwitcher");
        WriteObject(zel, "NodeAttribute", 11, "NodeAttribute::Own", "CameraSwitcher");
        // Each node shows its first attribute.
        const auto model = [&](int64_t id, const char* name) {
            WriteObject(zel, "Model", id, name, "Null", [&] {
                zel.FieldWriteBegin("Properties70");
                zel.FieldWriteBlockBegin();
                // The index 0 selects the node's first attribute, which for these nodes is the
                // switcher linked below.
                WriteP(zel, "DefaultAttributeIndex", "int", "Integer", "", [&] { zel.FieldWriteI(0); });
                zel.FieldWriteBlockEnd();
                zel.FieldWriteEnd();
            });
        };
        model(1, "Model::A");
        model(2, "Model::B");
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
        zel.FieldWriteBegin("Connections");
        zel.FieldWriteBlockBegin();
        // Sources come first. Switcher 10 is linked to the root before it is linked to "A", which
        // makes the root the first node it hangs on; switcher 11 hangs on "B" alone. The nodes go
        // under the root last.
        for (const std::pair<int64_t, int64_t> link : {std::make_pair(10, 0), {10, 1}, {11, 2}, {1, 0}, {2, 0}}) {
            WriteLink(zel, "OO", [&] {
                zel.FieldWriteLL(link.first);
                zel.FieldWriteLL(link.second);
            });
        }
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    });
    KZelScene* read = ReadScene(path);
    KZelNode* root = read->GetRootNode();
    KZelNode* a = static_cast<KZelNode*>(read->FindSrcObject(KZelNode::ClassId, "A"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->GetCameraSwitcher(), nullptr);
    // The scene settles on the switcher that "A" shares with the root node, so the root is never
    // taken down with a replaced one.
    EXPECT_EQ(read->GlobalCameraSettings().GetCameraSwitcher(), a->GetCameraSwitcher());
    read->Clear();
    // The same pointer as before the clear: the root node survived both the choice of a switcher
    // and the clearing.
    EXPECT_EQ(read->GetRootNode(), root);
    EXPECT_EQ(root->GetChildCount(), 0);
}

TEST_F(Zel7ObjectsTest, APlainDocumentTakesNoSceneRecords)
{
    const std::string path = MakeFile(Path("plain.zel"), [](KZel& zel) {
        WriteSceneDocument(zel, "Library");
        // All four types are defined, so a record that makes nothing was refused for the kind of
        // document and not for its type.
        WriteDefinitions(zel, {"Deformer", "Container", "Pose", "Model"});
        zel.FieldWriteBegin("Objects");
        zel.FieldWriteBlockBegin();
        WriteObject(zel, "Deformer", 1, "Deformer::Skin", "Skin");
        WriteObject(zel, "Container", 2, "Container::Box", "Container");
        WriteObject(zel, "Pose", 3, "Pose::Bind", "BindPose");
        // A plain node is allowed in any document. It comes after the refused records and shows
        // that the read went on past them.
        WriteObject(zel, "Model", 4, "Model::Kept", "Null");
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    });
    // The target is a document and not a scene, which is what the test is about, so the import is
    // set up by hand.
    KZelDocument* document = KZelDocument::Create(mManager, "Document");
    ASSERT_TRUE(mImporter->Initialize(path.c_str(), -1, mSettings));
    ASSERT_TRUE(mImporter->Import(document)) << mImporter->GetLastErrorString();
    // The name given at creation, "Document", is replaced by the one in the file.
    EXPECT_STREQ(document->GetName(), "Library");
    // Looked up by name under the base class, so an object made as some other class would be found
    // as well.
    EXPECT_EQ(document->FindSrcObject(KZelObject::ClassId, "Skin"), nullptr);
    EXPECT_EQ(document->FindSrcObject(KZelObject::ClassId, "Bind"), nullptr);
    EXPECT_NE(document->FindSrcObject(KZelNode::ClassId, "Kept"), nullptr);
    // A container outside a scene is a generic object of the class its record names.
    EXPECT_NE(document->FindSrcObject(KZelObject::ClassId, "Box"), nullptr);
}

TEST_F(Zel7ObjectsTest, ProducerCamerasAreTheScenesAndOneSwitcherStays)
{
    // Node attributes hang on their nodes once the links are read: the cameras and switchers
    // are settled after them.
    for (const char* name : {"Switch B", "Switch A"})
        AddNode(name)->SetNodeAttribute(KZelCameraSwitcher::Create(mScene, name));
    KZelCamera* camera = KZelCamera::Create(mScene, "Lens");
    // An unusual focal length serves as a marker, to recognise this camera's values in the scene's
    // own producer camera.
    camera->FocalLength.Set(123.0);
    AddNode("Producer Perspective")->SetNodeAttribute(camera);
    // The scene goes through the writer here, so the nodes, attributes and links have the form
    // that a real file gives them.
    Write(mScene, kBinary, "ZEL201200", "cameras.zel");
    KZelScene* read = ReadScene(Path("cameras.zel"));
    // The node does not stay in the scene. Its camera's values move to the scene's producer
    // perspective camera, as the next line checks.
    EXPECT_EQ(read->FindSrcObject(KZelNode::ClassId, "Producer Perspective"), nullptr);
    EXPECT_EQ(read->GlobalCameraSettings().GetCameraProducerPerspective()->FocalLength.Get(), 123.0);
    // The name that sorts first byte-wise goes.
    EXPECT_EQ(read->FindSrcObject(KZelNode::ClassId, "Switch A"), nullptr);
    KZelNode* kept = static_cast<KZelNode*>(read->FindSrcObject(KZelNode::ClassId, "Switch B"));
    // The cast keeps a null, so the node is checked here before its switcher is asked for.
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(kept->GetCameraSwitcher(), nullptr);
    // The scene's settings and the remaining node must share one switcher; a copy in the settings
    // would not do.
    EXPECT_EQ(read->GlobalCameraSettings().GetCameraSwitcher(), kept->GetCameraSwitcher());
    // Three nodes were written. The producer camera's node and "Switch A" are gone, which leaves
    // "Switch B".
    EXPECT_EQ(read->GetRootNode()->GetChildCount(), 1);
}

} // namespace
