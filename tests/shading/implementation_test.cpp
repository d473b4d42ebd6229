// Entry views, the binding table's properties, and implementations with their tables and operators.

#include "../support/managerfixture.h"
#include "../support/scratchfolder.h"

#include "formats/native/kzelwriterzel7.h"
#include "io/kzelexporter.h"
#include "io/kzeliosettings.h"

#include "object/kzelobjectfilter.h"
#include "scene/kzelscene.h"
#include "shading/kzelbindingoperator.h"
#include "shading/kzelbindingtable.h"
#include "shading/kzelentryview.h"
#include "shading/kzelimplementation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

/// The number that ends a name made by AddNewTable or AddNewBindingOperator.
int Number(const char* name)
{
    const std::string text(name);
    // The text after the last space is parsed, so "Diffuse 12" gives 12 and spaces inside the name
    // do no harm. Without a space, rfind returns npos, npos + 1 wraps to 0 and atoi gets the whole
    // name, which yields 0 unless it starts with a number.
    return std::atoi(text.substr(text.rfind(' ') + 1).c_str());
}

/// The names of the object's properties below the root, in their order.
std::vector<std::string> PropertyNames(const KZelObject& object)
{
    std::vector<std::string> names;
    // The walk ends at the first invalid property, so an object without properties gives an empty
    // vector. Callers compare the whole vector, so an added, missing or reordered property makes
    // them fail.
    for (KZelProperty p = object.GetFirstProperty(); p.IsValid(); p = object.GetNextProperty(p))
        names.push_back(p.GetCStrName());
    return names;
}

} // namespace

// One entry is led through a chain of views, so the expectations depend on the kinds and texts
// that earlier steps left behind. The second constructor argument picks the side, true for the
// source and false for the destination; the third asks for the side to be stamped with the view's
// kind.
TEST(EntryViews, CreateStampsTheKindOfAnotherSideAndKeepsItsText)
{
    KZelBindingTableEntry entry;
    entry.SetSource("Diffuse|Color");
    // The source starts as a constant so that the property view below meets a side of another
    // kind. Its text must survive the stamping: only the kind changes from constant to property.
    entry.SetEntryType(KZelConstantEntryView::sEntryType, true);
    entry.SetDestination("TEXCOORD12");
    entry.SetEntryType(KZelSemanticEntryView::sEntryType, false);

    const KZelPropertyEntryView source(&entry, true, true);
    EXPECT_STREQ(entry.GetEntryType(true), "KZelPropertyEntry");
    EXPECT_STREQ(source.GetProperty(), "Diffuse|Color");
    EXPECT_STREQ(entry.GetEntryType(false), "ZelSemanticEntry") << "the other side is left alone";

    // Without create a side of another kind reads empty and ignores writes.
    KZelPropertyEntryView destination(&entry, false, false);
    // The destination is stamped as a semantic, so a property view that may not create finds the
    // wrong kind. "lost" must not replace "TEXCOORD12".
    EXPECT_FALSE(destination.IsValid());
    EXPECT_STREQ(destination.GetProperty(), "");
    destination.SetProperty("lost");
    EXPECT_STREQ(entry.GetDestination(), "TEXCOORD12");

    // A side already of the kind is untouched; the base view stamps the unknown kind.
    KZelOperatorEntryView op(&entry, true, true);
    op.SetOperatorName("Scale");
    EXPECT_STREQ(entry.GetSource(), "Scale");
    // The source is an operator by now, so asking for the same view again has nothing to stamp and
    // "Scale" must still be readable.
    EXPECT_STREQ(KZelOperatorEntryView(&entry, true, true).GetOperatorName(), "Scale");
    KZelEntryView unknown(&entry, false, true);
    // The destination was a semantic until here. Stamping it as unknown replaces that kind but
    // keeps the text.
    EXPECT_STREQ(entry.GetEntryType(false), "ZelUnknownEntry");
    EXPECT_TRUE(unknown.IsValid());
    EXPECT_STREQ(entry.GetDestination(), "TEXCOORD12");

    // Copies of a view work on the same side of the same entry.
    KZelConstantEntryView constant(&entry, false, true);
    KZelConstantEntryView copy = constant;
    copy.SetConstantName("Gain");
    EXPECT_STREQ(constant.GetConstantName(), "Gain");
    EXPECT_STREQ(entry.GetEntryType(false), "KZelConstantEntry");
}

TEST(EntryViews, EveryKindStampsItsOwnName)
{
    KZelBindingTableEntry entry;
    struct Case
    {
        const char* mExpected;
        const char* (*mStamp)(KZelBindingTableEntry*);
    };
    // Lambdas without captures convert to plain function pointers, which lets one table drive
    // seven unrelated constructors. The views are temporaries that are gone when a lambda returns,
    // so the text EntryType returns has to outlive its view.
    const Case cases[] = {
        {"KZelPropertyEntry", [](KZelBindingTableEntry* e) { return KZelPropertyEntryView(e, true, true).EntryType(); }},
        {"ZelSemanticEntry", [](KZelBindingTableEntry* e) { return KZelSemanticEntryView(e, true, true).EntryType(); }},
        {"KZelConstantEntry", [](KZelBindingTableEntry* e) { return KZelConstantEntryView(e, true, true).EntryType(); }},
        {"KZelOperatorEntry", [](KZelBindingTableEntry* e) { return KZelOperatorEntryView(e, true, true).EntryType(); }},
        {"KZelBindingsEntry", [](KZelBindingTableEntry* e) { return KZelBindingsEntryView(e, true, true).EntryType(); }},
        {"KZelMentalShaderParameterEntry",
         [](KZelBindingTableEntry* e) { return KZelMentalShaderParameterView(e, true, true).EntryType(); }},
        {"ZelUnknownEntry", [](KZelBindingTableEntry* e) { return KZelEntryView(e, true, true).EntryType(); }},
    };
    // The entry is shared by all rows, so from the second row on the stamp also has to replace the
    // kind left by the row before. The view's own answer and the entry's stored kind are checked
    // separately.
    for (const Case& c : cases) {
        EXPECT_STREQ(c.mStamp(&entry), c.mExpected);
        EXPECT_STREQ(entry.GetEntryType(true), c.mExpected);
    }
}

TEST(EntryViews, SemanticsSplitTheirTrailingIndexWhateverTheKind)
{
    struct Case
    {
        const char* mText;
        const char* mSemantic;
        int mIndex;
    };
    // The index is the run of digits at the very end: "X1Y2" splits into "X1Y" and 2, and the
    // inner 1 stays in the text. Texts with fewer than two characters before the digits stay
    // whole, so "A5" and "42" report index 0, while "UV0" does split into "UV" and 0.
    const Case cases[] = {
        {"TEXCOORD12", "TEXCOORD", 12}, {"NORMAL3", "NORMAL", 3}, {"COLOR", "COLOR", 0},
        {"A5", "A5", 0},                {"42", "42", 0},          {"", "", 0},
        {"UV0", "UV", 0},               {"X1Y2", "X1Y", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mText);
        KZelBindingTableEntry entry;
        entry.SetEntryType(KZelPropertyEntryView::sEntryType, false);
        // The side is stamped as a property and the view may not create, so the kinds differ
        // throughout. Unlike the property view in the first test, a semantic view still reads and
        // writes the text here.
        KZelSemanticEntryView view(&entry, false, false);
        view.SetSemantic(c.mText);
        EXPECT_STREQ(entry.GetDestination(), c.mText) << "written through a side of another kind";
        EXPECT_STREQ(view.GetSemantic(true), c.mText);
        // With true the text comes back whole, with false without its index. Index 0 alone does
        // not tell whether digits were present: "COLOR" and "UV0" both report 0, and only the two
        // forms of the text differ.
        EXPECT_STREQ(view.GetSemantic(false), c.mSemantic);
        EXPECT_EQ(view.GetIndex(), c.mIndex);
    }
}

TEST(EntryViews, WithoutAnEntryEverythingAnswersEmpty)
{
    // Asking for creation with no entry to stamp has to be harmless: the view stays invalid,
    // Create reports false, writes vanish and reads give an empty text or 0 rather than a null
    // pointer.
    KZelSemanticEntryView semantic(nullptr, true, true);
    EXPECT_FALSE(semantic.IsValid());
    EXPECT_FALSE(semantic.Create());
    semantic.SetSemantic("TEXCOORD1");
    EXPECT_STREQ(semantic.GetSemantic(true), "");
    EXPECT_EQ(semantic.GetIndex(), 0);
    KZelBindingsEntryView table(nullptr, false, true);
    table.SetBindingTableName("lost");
    EXPECT_STREQ(table.GetBindingTableName(), "");
    EXPECT_FALSE(KZelEntryView(nullptr, true, true).IsValid());
}

class ImplementationTest : public zeltest::ManagerTest
{
protected:
    void SetUp() override
    {
        // A fatal failure inside the base SetUp returns from that function alone. The macro stops
        // this one too, so mManager is not used when the base could not prepare it.
        ASSERT_NO_FATAL_FAILURE(zeltest::ManagerTest::SetUp());
        mImplementation = KZelImplementation::Create(mManager, "impl");
        ASSERT_NE(mImplementation, nullptr);
    }

    // Made anew for each test, since GoogleTest builds a fresh fixture object and runs SetUp on
    // it. It is created directly on the manager and so belongs to no document; tests that need one
    // create a second implementation in a scene.
    KZelImplementation* mImplementation = nullptr;
};

TEST_F(ImplementationTest, TablesHaveTheirEightPropertiesInOrder)
{
    KZelBindingTable* table = KZelBindingTable::Create(mManager, "table");
    ASSERT_NE(table, nullptr);
    const std::vector<std::string> expected = {"TargetName",      "TargetType",      "CodeAbsoluteURL",
                                               "CodeRelativeURL", "CodeTAG",         "DescAbsoluteURL",
                                               "DescRelativeURL", "DescTAG"};
    EXPECT_EQ(PropertyNames(*table), expected);
    EXPECT_EQ(table->CodeTAG.Get(), "shader");
    EXPECT_EQ(table->DescTAG.Get(), "shader");
    EXPECT_EQ(table->TargetName.Get(), "");
    EXPECT_EQ(table->CodeAbsoluteURL.GetPropertyDataType(), DTXRefUrl);
    EXPECT_EQ(table->DescRelativeURL.GetPropertyDataType(), DTXRefUrl);
    EXPECT_EQ(table->TargetType.GetPropertyDataType(), DTString);
    // A table created on the manager is connected to nothing, while one created on an
    // implementation becomes its source at once, as the next lines check.
    EXPECT_EQ(table->GetDstObjectCount(), 0);

    KZelBindingTable* contained = KZelBindingTable::Create(mImplementation, "contained");
    ASSERT_NE(contained, nullptr);
    EXPECT_TRUE(mImplementation->IsConnectedSrcObject(contained));
    // The cast selects the form of Create that takes a containing object. With a null container it
    // has to answer null instead of making a loose table.
    EXPECT_EQ(KZelBindingTable::Create(static_cast<KZelObject*>(nullptr), "none"), nullptr);

    KZelBindingTableBase* base = KZelBindingTableBase::Create(mManager, "base");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->GetClassId(), KZelBindingTableBase::ClassId);
    EXPECT_EQ(base->GetEntryCount(), 0u);
}

TEST_F(ImplementationTest, NewImplementationsRenderWithMentalRay)
{
    const std::vector<std::string> expected = {"ShaderLanguage",   "ShaderLanguageVersion", "RenderAPI",
                                               "RenderAPIVersion", "RootBindingName",       "Constants"};
    EXPECT_EQ(PropertyNames(*mImplementation), expected);
    EXPECT_EQ(mImplementation->Language.Get(), "MentalRaySL");
    EXPECT_EQ(mImplementation->RenderAPI.Get(), "MentalRay");
    EXPECT_EQ(mImplementation->LanguageVersion.Get(), "");
    EXPECT_EQ(mImplementation->RootBindingName.Get(), "");
    EXPECT_EQ(mImplementation->GetConstants().GetPropertyDataType(), DTCompound);
    // The render name does not fall back to the object name: the implementation is called "impl",
    // yet this stays empty until it is set.
    EXPECT_EQ(mImplementation->GetRenderName(), "");
    mImplementation->SetRenderName("mental ray");
    EXPECT_EQ(mImplementation->GetRenderName(), "mental ray");

    // The arguments are API, API version, language and language version. "*" also accepts the
    // empty version of a new implementation. In the second filter all but the API are "*", so the
    // miss shows that the API name is compared with regard to case.
    EXPECT_TRUE(KZelImplementationFilter("MentalRay", "*", "MentalRaySL", "*").Match(mImplementation));
    EXPECT_FALSE(KZelImplementationFilter("mentalray", "*", "*", "*").Match(mImplementation));
}

TEST_F(ImplementationTest, TablesAndOperatorsCountOnTheirOwn)
{
    // The order of these calls matters to the numbers checked below: two tables in different
    // implementations, then two operators, then a third table.
    KZelImplementation* other = KZelImplementation::Create(mManager, "other");
    KZelBindingTable* first = mImplementation->AddNewTable("Diffuse", "color");
    KZelBindingTable* second = other->AddNewTable("Diffuse", "color");
    KZelBindingOperator* op = mImplementation->AddNewBindingOperator("Diffuse", "AssignOp");
    KZelBindingOperator* nextOp = other->AddNewBindingOperator("Diffuse", "AddOp");
    KZelBindingTable* third = mImplementation->AddNewTable("Bump", "vector");
    ASSERT_TRUE(first && second && op && nextOp && third);

    // One counter for the tables of every implementation, one of its own for the operators.
    EXPECT_EQ(std::string(first->GetName()).rfind("Diffuse ", 0), 0u);
    // Numbers are compared with the first one, not with constants, so the test does not care where
    // the counters stand when it starts. Counting per implementation would break the step from
    // first to second.
    EXPECT_EQ(Number(second->GetName()), Number(first->GetName()) + 1);
    // If first is "Diffuse 4", third is "Bump 6". A counter shared with the operators would make
    // it 8, because two operators are created in between.
    EXPECT_EQ(Number(third->GetName()), Number(first->GetName()) + 2);
    EXPECT_EQ(Number(nextOp->GetName()), Number(op->GetName()) + 1);
    EXPECT_EQ(std::string(op->GetName()).rfind("Diffuse ", 0), 0u);

    // The number goes into the object's name alone; the target name stays as it was passed, which
    // is what the lookups below search by.
    EXPECT_EQ(first->TargetName.Get(), "Diffuse");
    EXPECT_EQ(first->TargetType.Get(), "color");
    EXPECT_EQ(op->FunctionName.Get(), "AssignOp");
    EXPECT_EQ(op->TargetName.Get(), "Diffuse");

    EXPECT_EQ(mImplementation->GetTableCount(), 2);
    EXPECT_EQ(mImplementation->GetBindingOperatorCount(), 1);
    EXPECT_EQ(mImplementation->GetTable(0), first);
    EXPECT_EQ(mImplementation->GetTable(1), third);
    // An index past the end or below zero answers null, so callers may probe without checking the
    // count first.
    EXPECT_EQ(mImplementation->GetTable(2), nullptr);
    EXPECT_EQ(mImplementation->GetTable(-1), nullptr);
    EXPECT_EQ(mImplementation->GetTableByTargetName("Bump"), third);
    EXPECT_EQ(mImplementation->GetTableByTargetType("color"), first);
    EXPECT_EQ(mImplementation->GetTableByTargetName("bump"), nullptr);
    EXPECT_EQ(mImplementation->GetTableByTargetName(nullptr), nullptr);
    // A table and an operator may share a target name: "Diffuse" finds the operator here and not
    // the table, and "Bump", which is a table only, finds no operator. The search also stays
    // within the implementation that is asked.
    EXPECT_EQ(mImplementation->GetOperatorByTargetName("Diffuse"), op);
    EXPECT_EQ(other->GetOperatorByTargetName("Diffuse"), nextOp);
    EXPECT_EQ(mImplementation->GetOperatorByTargetName("Bump"), nullptr);

    // The root is looked up by name when it is asked for. While RootBindingName is empty no table
    // matches; after it is set to "Bump" the existing table answers without being connected again.
    EXPECT_EQ(mImplementation->GetRootTable(), nullptr);
    mImplementation->RootBindingName.Set(KString("Bump"));
    EXPECT_EQ(mImplementation->GetRootTable(), third);
    const KZelImplementation& readOnly = *mImplementation;
    EXPECT_EQ(readOnly.GetRootTable(), third);

    // Without a document nothing joins one.
    EXPECT_EQ(first->GetDocument(), nullptr);
    EXPECT_EQ(op->GetDocument(), nullptr);
}

TEST_F(ImplementationTest, InADocumentTablesAreMadeInItAndOperatorsFollowTheirImplementation)
{
    KZelScene* scene = KZelScene::Create(mManager, "scene");
    ASSERT_NE(scene, nullptr);
    KZelImplementation* implementation = KZelImplementation::Create(scene, "impl");
    ASSERT_NE(implementation, nullptr);
    ASSERT_EQ(implementation->GetDocument(), scene);

    KZelBindingTable* table = implementation->AddNewTable("Diffuse", "color");
    KZelBindingOperator* op = implementation->AddNewBindingOperator("Scale", "MultiplyOp");
    ASSERT_TRUE(table && op);
    // A table made for an implementation in a document has two containers, the scene and the
    // implementation, and is a source of both.
    EXPECT_TRUE(scene->IsConnectedSrcObject(table));
    EXPECT_TRUE(implementation->IsConnectedSrcObject(table));
    EXPECT_TRUE(implementation->IsConnectedSrcObject(op));
    // The operator is made in no document; joining its implementation puts it in the
    // implementation's, as joining any object in a document does.
    EXPECT_EQ(op->GetDocument(), scene);
    EXPECT_EQ(table->GetDocument(), scene);
}

TEST_F(ImplementationTest, AnOperatorAddedInASceneIsWrittenWithTheScene)
{
    // The operator joins the scene through its implementation, as any object does that joins
    // a container in a document; the scene's file lists only the scene's own sources, so an
    // operator kept out of the scene would be lost on saving.
    KZelScene* scene = KZelScene::Create(mManager, "scene");
    KZelImplementation* implementation = KZelImplementation::Create(scene, "impl");
    ASSERT_NE(implementation, nullptr);
    KZelBindingOperator* op = implementation->AddNewBindingOperator("Scale", "MultiplyOp");
    ASSERT_NE(op, nullptr);
    EXPECT_TRUE(scene->IsConnectedSrcObject(op));

    // The scratch folder and the path come first because the writer needs a real file that can be
    // read back as text afterwards.
    zeltest::ScratchFolder folder;
    const std::string path = folder / "shaded.zel";
    KZelIOSettings* settings = KZelIOSettings::Create(mManager, "IOSRoot");
    KZelExporter* exporter = KZelExporter::Create(mManager, "");
    exporter->SetIOSettings(settings);
    // Declared outside the block because the result is checked after the writer is gone. The
    // writer works with the exporter by reference, so its scope has to end before the exporter is
    // destroyed.
    bool written = false;
    {
        KZelWriterZel7 writer(*mManager, *exporter, 0, 0);
        // FileCreate is given a writable buffer, so the path is copied. A vector adds no
        // terminating zero of its own, hence the push_back.
        std::vector<char> name(path.begin(), path.end());
        name.push_back('\0');
        ASSERT_TRUE(writer.FileCreate(name.data()));
        written = writer.Write(scene);
        writer.FileClose();
    }
    exporter->Destroy();
    settings->Destroy();
    // Checked after both objects are destroyed, so a failed write still cleans them up.
    ASSERT_TRUE(written);
    const std::string text = zeltest::ReadBytes(path);
    // The name carries a counter number, so it is taken from the object. The closing quote keeps
    // "Scale 1" from matching "Scale 12". On failure the whole file is printed.
    EXPECT_NE(text.find(std::string("\"BindingOperator::") + op->GetName() + "\""), std::string::npos) << text;
}
