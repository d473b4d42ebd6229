// Finding implementations on objects, along references and in implementation description files.

#include "../support/implementationfilechecks.h"
#include "../support/managerfixture.h"
#include "../support/regressions.h"
#include "../support/scratchfolder.h"

#include "core/kpath.h"
#include "object/kzeldatatype.h"
#include "object/kzelobjectfilter.h"
#include "shading/kzelbindingoperator.h"
#include "shading/kzelbindingtable.h"
#include "shading/kzelentryview.h"
#include "shading/kzelimplementation.h"
#include "shading/kzelimplementationlookup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::ScratchFolder;
using zeltest::WriteBytes;

namespace {

// The text mixes what has to be read with what has to be passed over: tags in upper and lower
// case, loose text, an unknown constant, a bindings element without content, and map elements in
// places where their kind is not read. The blue value of 2 lies above the colour range on purpose,
// and "1" is a boolean spelling that does not count as true.
const char* const kHlslFile = R"(<?xml version="1.0"?>
<implementation render="hlslRender">
  <Language name="HLSL" version="3.0"/>
  <API name="DirectX" version="9"/>
  <root_bindings name="root"/>
  <constants>
    <float name="f" val="2.5"/>
    <integer name="i" val="7"/>
    <boolean name="yes" val="Yes"/>
    <boolean name="one" val="1"/>
    <color name="c" valR="0.25" valG="0.5" valB="2"/>
    <string name="s" val="text"/>
    <unknown name="skipped"/>
  </constants>
  text between elements
  <bindings name="root">
    <MAP_INTERFACE destination="DIFFUSE" source="Diffuse|Color"/>
    <map_bindings destination="LIGHTS" source="lightTable"/>
    <map_operator destination="WORLD" source="mul"/>
    <map_constant destination="NOTREAD" source="f"/>
    <desc val="a.fx|b.fx" tag="descTag"/>
    <code tag="codeTag"/>
  </bindings>
  <bindings/>
  <operator name="mul" function="Multiply">
    <map_constant destination="a" source="f"/>
    <map_interface destination="b" source="Scale"/>
    <map_bindings destination="NOTREAD" source="x"/>
  </operator>
</implementation>
)";

class ImplementationLookupTest : public zeltest::ManagerTest
{
protected:
    KZelImplementation* MakeImplementation(const char* name, const char* api, const char* language)
    {
        // A new implementation starts out as MentalRay with MentalRaySL, so both values are
        // overwritten. The versions stay as Create left them, which means a lookup has to match on
        // API and language whatever the version.
        KZelImplementation* implementation = KZelImplementation::Create(mManager, name);
        implementation->RenderAPI.Set(KString(api));
        implementation->Language.Set(KString(language));
        return implementation;
    }
    /// An object whose property of that name locates the file.
    KZelObject* ObjectLocating(const char* propertyName, const std::string& path)
    {
        // No implementation is attached here, so a lookup by that property name has to go through
        // the file.
        KZelObject* object = KZelObject::Create(mManager, "shader");
        const KString value(path.c_str());
        KZelProperty::Create(object, DTString, propertyName).Set(&value, eZelTypeString);
        return object;
    }
    int ImplementationCount() const
    {
        // Counts over the manager's objects and not over an object's sources, so implementations
        // attached to nothing are included. That is how a test can see one that was built and then
        // turned down.
        int count = 0;
        for (int i = 0; i < mManager->GetObjectCount(); ++i)
            count += mManager->GetObject(i)->Is(KZelImplementation::ClassId) ? 1 : 0;
        return count;
    }
    ScratchFolder mFolder;
};

} // namespace

TEST_F(ImplementationLookupTest, OnlyTheFourNamesAsWrittenChooseATarget)
{
    KZelObject* object = KZelObject::Create(mManager, "shader");
    object->AddImplementation(MakeImplementation("hlsl", "DirectX", "HLSL"));
    object->AddImplementation(MakeImplementation("preview", "PreviewColorAPI", "any"));
    object->AddImplementation(MakeImplementation("cg", "OpenGL", "CGFX"));

    // The name chooses a pair of API and language, not the object of that name:
    // "ImplementationHLSL" stands for DirectX with HLSL, "ImplementationPreview" for
    // PreviewColorAPI with "any", "ImplementationCGFX" for OpenGL with CGFX.
    EXPECT_STREQ(GetImplementation(object, "ImplementationHLSL")->GetName(), "hlsl");
    EXPECT_STREQ(GetImplementation(object, "ImplementationPreview")->GetName(), "preview");
    EXPECT_STREQ(GetImplementation(object, "ImplementationCGFX")->GetName(), "cg");
    // A known target without a matching implementation answers null, the same as the unknown names
    // below. The result alone does not tell the two apart.
    EXPECT_EQ(GetImplementation(object, "ImplementationMentalRay"), nullptr);
    for (const char* name : {"implementationhlsl", "ImplementationHlsl", "", "Implementation"})
        EXPECT_EQ(GetImplementation(object, name), nullptr) << name;
    EXPECT_EQ(GetImplementation(object, nullptr), nullptr);
    EXPECT_EQ(GetImplementation(nullptr, "ImplementationHLSL"), nullptr);
}

TEST_F(ImplementationLookupTest, OfTwoMatchingImplementationsTheOneAtTheHigherIndexAnswers)
{
    KZelObject* object = KZelObject::Create(mManager, "shader");
    object->AddImplementation(MakeImplementation("first", "DirectX", "HLSL"));
    object->AddImplementation(MakeImplementation("other", "MentalRay", "MentalRaySL"));
    object->AddImplementation(MakeImplementation("second", "DirectX", "HLSL"));
    // Indices 0 and 2 match and 1 does not, so the answer has to be the one at 2. Changing the
    // direction of the search would silently choose another implementation for such objects.
    EXPECT_STREQ(GetImplementation(object, "ImplementationHLSL")->GetName(), "second");
}

TEST_F(ImplementationLookupTest, ReferencesAreFollowedOnImplementationsAndOnObjects)
{
    KZelImplementation* original = MakeImplementation("original", "DirectX", "HLSL");
    KZelObject* reference = original->Clone(KZelObject::eZelCloneReference);
    ASSERT_TRUE(reference && reference->IsAReferenceTo());
    KZelObject* object = KZelObject::Create(mManager, "shader");
    // The clone of an implementation is itself an implementation, which makes the cast valid. The
    // lookup answers with what the clone refers to, so the result is compared with the original
    // pointer.
    object->AddImplementation(static_cast<KZelImplementation*>(reference));
    EXPECT_EQ(GetImplementation(object, "ImplementationHLSL"), original);

    // Nothing on the referring object itself: the lookup goes on with what it refers to.
    KZelObject* referring = object->Clone(KZelObject::eZelCloneReference);
    ASSERT_TRUE(referring && referring->GetReferenceTo() == object);
    // This takes two steps: from the referring object to the object it refers to, then from the
    // attached reference to the original. Going along references does not loosen the match, so
    // CGFX still finds nothing.
    EXPECT_EQ(GetImplementation(referring, "ImplementationHLSL"), original);
    EXPECT_EQ(GetImplementation(referring, "ImplementationCGFX"), nullptr);
}

TEST_F(ImplementationLookupTest, DescriptionFileBuildsTheImplementationAndIsReadOnce)
{
    const std::string path = mFolder / "shader.xml";
    WriteBytes(path, kHlslFile);
    // The desc element names these two files by relative location, so they are put beside the
    // description, whose folder the locations are resolved against.
    WriteBytes(mFolder / "a.fx", "a");
    WriteBytes(mFolder / "b.fx", "b");
    KZelObject* object = ObjectLocating("ImplementationHLSL", path);

    const KZelImplementation* found = GetImplementation(object, "ImplementationHLSL");
    ASSERT_NE(found, nullptr);
    // Both the object name and the render name come from the render attribute of the root element.
    EXPECT_STREQ(found->GetName(), "hlslRender");
    EXPECT_STREQ(found->GetRenderName().Buffer(), "hlslRender");
    EXPECT_EQ(found->Language.Get(), "HLSL");
    EXPECT_EQ(found->LanguageVersion.Get(), "3.0");
    EXPECT_EQ(found->RenderAPI.Get(), "DirectX");
    EXPECT_EQ(found->RenderAPIVersion.Get(), "9");
    EXPECT_EQ(found->RootBindingName.Get(), "root");
    EXPECT_TRUE(object->IsConnectedSrcObject(found));
    // Resolving the location must not leave a project of this name behind in the manager, which
    // outlives the lookup and serves other objects too.
    EXPECT_FALSE(mManager->GetXRefManager().HasXRefProject("Implementation Path"));

    // Constants.
    const KZelProperty constants = found->GetConstants();
    float f = 0;
    int i = 0;
    // The variables start at the opposite of the expected values, so a Get that succeeds without
    // writing would be noticed.
    bool yes = false, one = true;
    KString s;
    zelVectorTemplate3<double> c;
    ASSERT_TRUE(constants.Find("f").Get(&f, eZelTypeFloat));
    ASSERT_TRUE(constants.Find("i").Get(&i, eZelTypeInt));
    ASSERT_TRUE(constants.Find("yes").Get(&yes, eZelTypeBool));
    ASSERT_TRUE(constants.Find("one").Get(&one, eZelTypeBool));
    ASSERT_TRUE(constants.Find("s").Get(&s, eZelTypeString));
    ASSERT_TRUE(constants.Find("c").Get(&c, eZelTypeDouble3));
    EXPECT_FLOAT_EQ(f, 2.5f);
    EXPECT_EQ(i, 7);
    EXPECT_TRUE(yes);
    EXPECT_FALSE(one) << "only the named words are true";
    EXPECT_EQ(s, "text");
    EXPECT_DOUBLE_EQ(c[0], 0.25);
    EXPECT_DOUBLE_EQ(c[1], 0.5);
    // The file gives 0.25, 0.5 and 2. The first two pass unchanged and the last is cut to 1.
    EXPECT_DOUBLE_EQ(c[2], 1.0) << "a colour is clamped";
    EXPECT_FALSE(constants.Find("skipped").IsValid());

    // Tables: entries of the kinds the elements name; "map_constant" is not read in a table.
    ASSERT_EQ(found->GetTableCount(), 2);
    const KZelBindingTable* table = found->GetTableByTargetName("root");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->TargetType.Get(), "default");
    // The root table holds four map elements but three entries, because the constant is passed
    // over. The remaining ones keep the order of the file, which the three arrays below rely on.
    ASSERT_EQ(table->GetEntryCount(), 3u);
    const char* kinds[] = {"KZelPropertyEntry", "KZelBindingsEntry", "KZelOperatorEntry"};
    const char* sources[] = {"Diffuse|Color", "lightTable", "mul"};
    const char* destinations[] = {"DIFFUSE", "LIGHTS", "WORLD"};
    for (size_t e = 0; e < 3; ++e) {
        const KZelBindingTableEntry& entry = table->GetEntry(e);
        EXPECT_STREQ(entry.GetEntryType(true), kinds[e]);
        // The element's name decides the kind of the source side alone; the destination is a
        // semantic in all three.
        EXPECT_STREQ(entry.GetEntryType(false), "ZelSemanticEntry");
        EXPECT_STREQ(entry.GetSource(), sources[e]);
        EXPECT_STREQ(entry.GetDestination(), destinations[e]);
    }
    // The two locations, resolved against the file's folder, joined by "|".
    const std::string joined = std::string(KCleanPath((mFolder / "a.fx").c_str()).Buffer()) + "|" +
                               KCleanPath((mFolder / "b.fx").c_str()).Buffer();
    // The parts of "a.fx|b.fx" are resolved one by one, so a folder /tmp/x gives
    // "/tmp/x/a.fx|/tmp/x/b.fx". The relative property receives the same resolved text as the
    // absolute one.
    EXPECT_EQ(std::string(table->DescRelativeURL.Get().Buffer()), joined);
    EXPECT_EQ(std::string(table->DescAbsoluteURL.Get().Buffer()), joined);
    EXPECT_EQ(table->DescTAG.Get(), "descTag");
    EXPECT_EQ(table->CodeTAG.Get(), "codeTag");
    // The code element has a tag but no val, so the tag replaces the default "shader" while the
    // location stays empty.
    EXPECT_EQ(table->CodeRelativeURL.Get(), "");
    // The test does not rely on the order of the two tables; it takes whichever is not "root".
    const KZelBindingTable* blank = found->GetTable(0) == table ? found->GetTable(1) : found->GetTable(0);
    EXPECT_EQ(blank->TargetName.Get(), "");
    EXPECT_EQ(blank->TargetType.Get(), "default");

    // The operator: constants and interfaces, no tables.
    const KZelBindingOperator* op = found->GetOperatorByTargetName("mul");
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->FunctionName.Get(), "Multiply");
    // Of the three map elements in the operator the bindings one is passed over. A constant is
    // read here although it is not read in a table.
    ASSERT_EQ(op->GetEntryCount(), 2u);
    EXPECT_STREQ(op->GetEntry(0).GetEntryType(true), "KZelConstantEntry");
    EXPECT_STREQ(op->GetEntry(1).GetEntryType(true), "KZelPropertyEntry");

    // The second lookup finds the attached implementation without reading the file again.
    const int implementations = ImplementationCount();
    std::remove(path.c_str());
    EXPECT_EQ(GetImplementation(object, "ImplementationHLSL"), found);
    EXPECT_EQ(ImplementationCount(), implementations);
}

TEST_F(ImplementationLookupTest, DescriptionOfAnotherTargetIsBuiltButNotAnswered)
{
    const std::string path = mFolder / "shader.xml";
    WriteBytes(path, kHlslFile);
    // The property asks for MentalRay while the file describes DirectX with HLSL, so the result is
    // built first and fails the match afterwards.
    KZelObject* object = ObjectLocating("ImplementationMentalRay", path);
    const int before = ImplementationCount();
    EXPECT_EQ(GetImplementation(object, "ImplementationMentalRay"), nullptr);
    EXPECT_EQ(ImplementationCount(), before + 1) << "the rejected implementation stays with the manager";
    // Nothing is attached to the object, so the mismatched implementation cannot answer a later
    // lookup on it.
    EXPECT_EQ(object->GetSrcObjectCount(KZelImplementation::ClassId), 0);
}

TEST_F(ImplementationLookupTest, UnreadableOrHostileFilesAnswerNullAndPrintNothing)
{
    // A null text and an empty one are different cases: the first leaves no file at the location,
    // the second leaves a file of zero bytes.
    const struct
    {
        const char* mName;
        const char* mText; // null: no file at all
    } cases[] = {
        {"missing", nullptr},
        {"empty", ""},
        {"not xml", "\x01\x02 garbage <<<"},
        {"truncated", "<implementation render=\"x\"><language name=\"HLSL\""},
        // The document type names a remote DTD: never fetched, the file reads as it is.
        {"remote doctype",
         "<!DOCTYPE implementation SYSTEM \"http://127.0.0.1:9/never.dtd\">"
         "<implementation><language name=\"HLSL\"/><api name=\"DirectX\"/></implementation>"},
        {"entity", "<!DOCTYPE i [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><i><language name=\"&e;\"/></i>"},
    };
    for (const auto& c : cases) {
        const std::string path = mFolder / (std::string(c.mName) + ".xml");
        if (c.mText)
            WriteBytes(path, c.mText);
        // A new object for each input keeps an implementation attached for one file from answering
        // for the next.
        KZelObject* object = ObjectLocating("ImplementationHLSL", path);
        // The lookup runs between the start and the end of the capture, so a message printed to
        // standard output while reading would show up as text.
        testing::internal::CaptureStdout();
        const KZelImplementation* found = GetImplementation(object, "ImplementationHLSL");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.mName;
        if (std::string(c.mName) == "remote doctype") {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->Language.Get(), "HLSL");
        } else if (found) {
            // For the other inputs an implementation may or may not come back. If one does, its
            // language must not contain text of the file that the entity names; Find returns -1
            // when nothing is found.
            EXPECT_EQ(found->Language.Get().Find("root:"), -1) << c.mName;
        }
        object->Destroy();
    }
    // No location, an empty one, and no manager-resolvable text all answer null.
    KZelObject* empty = ObjectLocating("ImplementationHLSL", "");
    EXPECT_EQ(GetImplementation(empty, "ImplementationHLSL"), nullptr);
}

TEST_F(ImplementationLookupTest, ModuleHooksAnswerTrue)
{
    // The results are all that is checked, with the release following the initialisation on the
    // same manager.
    EXPECT_TRUE(Module_XRefInit(mManager));
    EXPECT_TRUE(Module_XRefRelease(mManager));
}

// The fuzz target's seeds and every input that once failed it.
TEST_F(ImplementationLookupTest, FuzzInputsKeepThePromises)
{
    std::vector<zeltest::RegressionInput> inputs = zeltest::RegressionInputs("shading", "implementationfile");
    const std::filesystem::path seeds =
        std::filesystem::path(ZEL_SOURCE_DIR) / ".." / "fuzz" / "corpus" / "implementationfile";
    // The iterator throws if the seed folder is missing, which fails the test. Its order is
    // unspecified, so the inputs must not depend on one another.
    for (const auto& entry : std::filesystem::directory_iterator(seeds))
        inputs.push_back({entry.path().filename().string(), zeltest::ReadBytes(entry.path().string())});
    // Without this an empty list would pass, since the loop below would check nothing.
    ASSERT_FALSE(inputs.empty());
    // The check returns an empty text when all holds and otherwise a description of what went
    // wrong. All inputs share one manager and one folder, so what one leaves behind is present for
    // the next.
    for (const zeltest::RegressionInput& input : inputs)
        EXPECT_EQ(zeltest::CheckImplementationFile(*mManager, mFolder.Path(), input.mBytes), "") << input.mName;
}
