// The asset builder: description documents validated against their own DTDs, assets and
// presets validated, created with their values and implementations, and the library written.

#include "assets/builder/kzelassetbuilder.h"
#include "assets/kzellibrary.h"
#include "assets/kzeluidefinition.h"
#include "core/kdir.h"
#include "object/kzelcollection.h"
#include "object/kzeldatatype.h"
#include "object/kzellogmsg.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzeldocumentinfo.h"
#include "shading/kzelbindingoperator.h"
#include "shading/kzelbindingtable.h"
#include "shading/kzelimplementation.h"
#include "probe.h"
#include "support/assetdescriptionchecks.h"
#include "support/assetdescriptiondtd.h"
#include "support/regressions.h"
#include "support/managerfixture.h"
#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::ReadBytes;
using zeltest::ScratchFolder;
using zeltest::WriteBytes;

namespace {

namespace fs = std::filesystem;

// Collects the text of the messages sent through the manager's emitter, one entry a message in the
// order of arrival. The list grows until a test clears it, so a test that builds several times has
// to empty it in between.
class MessageLog : public KZelMessageListener
{
public:
    void ReceiveLogMessage(KZelMessage* message) override
    {
        // Formatting goes into this buffer, with its size passed along as the limit.
        char text[8192];
        KZelLogMsg::FormatMessage(*message, text, sizeof text, nullptr);
        mText.push_back(text);
    }
    // Compares whole messages, so a longer message that merely contains the text does not count.
    bool Has(const std::string& text) const
    {
        for (const std::string& line : mText)
            if (line == text)
                return true;
        return false;
    }
    int CountContaining(const std::string& part) const
    {
        int count = 0;
        // The comparison adds 0 or 1, so a message that holds the part twice still counts once.
        for (const std::string& line : mText)
            count += line.find(part) != std::string::npos;
        return count;
    }
    std::string All() const
    {
        std::string all;
        for (const std::string& line : mText)
            all += line + "\n";
        return all;
    }
    std::vector<std::string> mText;
};

/// A description document of the root "library" with its DTD beside it.
std::string Document(const std::string& body, const std::string& root = "library")
{
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE " + root + " SYSTEM \"asset.dtd\">\n<" + root + ">\n" + body + "\n</" +
           root + ">\n";
}

std::string Asset(const std::string& uid, const std::string& type, const std::string& more = "",
                  const std::string& name = "")
{
    // Without a name the asset is called after its UID: "Glass" gives "Glass name". The text in
    // more goes in unescaped, so callers can pass further elements.
    return "<asset><name val=\"" + (name.empty() ? uid + " name" : name) + "\"/><UID val=\"" + uid +
           "\"/><type val=\"" + type + "\"/>" + more + "</asset>";
}

std::string Preset(const std::string& uid, const std::string& base, const std::string& type,
                   const std::string& more = "")
{
    // The base is named by UID and type together, because the same UID may exist once for a
    // material and once for a light.
    return "<preset><name val=\"" + uid + " name\"/><UID val=\"" + uid + "\"/><base val=\"" + base + "\" type=\"" +
           type + "\"/>" + more + "</preset>";
}

// Gives a test a scratch folder, a message log and a builder on the fixture's manager. A test
// writes its documents with Put or Build, runs the builder and looks at the library and the log.
// The builder is owned through a plain pointer, and tests that need an empty library delete it and
// make a new one.
class AssetBuilderTest : public zeltest::ManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(zeltest::ManagerTest::SetUp());
        // Added before the builder is made, so that messages from its construction are logged too.
        mManager->GetMessageEmitter().AddListener(mLog);
        mBuilder = new KZelAssetBuilder(*mManager);
        ASSERT_NE(mBuilder->GetLibrary(), nullptr);
        // Build writes its document at the top of the folder, so the DTD has to be there first.
        Put("asset.dtd", zeltest::AssetDescriptionDtd());
    }
    void TearDown() override
    {
        // The builder works on the manager and has to go before it. The listener is removed before
        // the base class tears down, and so still hears what the builder's destructor may report.
        delete mBuilder;
        mManager->GetMessageEmitter().RemoveListener(mLog);
        zeltest::ManagerTest::TearDown();
    }
    /// Writes a file of the scratch folder, making its folders.
    void Put(const std::string& name, const std::string& bytes)
    {
        // The name may hold folders, as in "sub/more.aml"; those are made here before the file is
        // written.
        const fs::path path = fs::path(mFolder.Path()) / name;
        fs::create_directories(path.parent_path());
        WriteBytes(path.string(), bytes);
    }
    // Returns the result of createMaterials. True does not mean that every asset was accepted: a
    // rejected asset is reported in the log while the rest is still built.
    bool Build(const std::string& body, const char* file = "assetDesc.aml")
    {
        Put(file, Document(body));
        return mBuilder->createMaterials(mFolder.Path().c_str(), file);
    }
    KZelLibrary& Library() { return *mBuilder->GetLibrary(); }
    KZelObject* Find(const char* name) { return Library().GetRootProperty().FindSrcObject(name); }
    // A null object gives an empty text, so a comparison fails with a message instead of reading
    // through null.
    static std::string Text(const KZelObject* object, const char* property)
    {
        KString text;
        if (object)
            object->FindProperty(property).Get(&text, eZelTypeString);
        return text.Buffer();
    }

    ScratchFolder mFolder;
    MessageLog mLog;
    KZelAssetBuilder* mBuilder = nullptr;
};

TEST_F(AssetBuilderTest, IncludedValuesAndUIDocumentsBuildOneLibrary)
{
    // The documents in this folder name a DTD beside them, so the copy at the top does not serve
    // them.
    Put("sub/asset.dtd", zeltest::AssetDescriptionDtd());
    // The names glass.xml and glass.ui have no folder and are found beside this document, not
    // beside the one that includes it.
    Put("sub/more.aml", Document(Asset("Glass", "material",
                                       "<values val=\"glass.xml\"/><ui val=\"glass.ui\"/>") +
                                 "<path name=\"Shiny\"><path name=\"Clear\"/></path>"));
    Put("sub/glass.xml", Document("<Properties><group><float name=\"IOR\" val=\"1.5\"/></group></Properties>", "values"));
    Put("sub/glass.ui", Document("<PageInfo><Title>Glass</Title></PageInfo><Fields><Boolean id=\"on\"/></Fields>",
                                 "brxui"));
    ASSERT_TRUE(Build("<include val=\"sub/more.aml\"/>" + Asset("Wood", "material") +
                          "<path name=\"Shiny\"/><path name=\"Dull\"/>",
                      "top.aml"))
        << mLog.All();

    KZelDocumentInfo* info = Library().GetDocumentInfo();
    ASSERT_NE(info, nullptr);
    // The library's address ends in assetDesc.aml although the description read here is top.aml.
    EXPECT_EQ(std::string(info->Url.Get().Buffer()), mFolder / "assetDesc.aml");
    EXPECT_EQ(std::string(info->SrcDocumentUrl.Get().Buffer()), mFolder / "assetDesc.aml");

    KZelObject* glass = Find("Glass");
    ASSERT_NE(glass, nullptr);
    float ior = 0;
    EXPECT_TRUE(glass->FindProperty("IOR").Get(&ior, eZelTypeFloat));
    EXPECT_FLOAT_EQ(ior, 1.5f);
    EXPECT_EQ(glass->GetSrcObjectCount(KZelUIDefinition::ClassId), 1);
    EXPECT_EQ(Text(glass, "LocalizedUID"), "Glass name");
    EXPECT_EQ(Text(glass, "InternalType"), "material");
    EXPECT_NE(Find("Wood"), nullptr);
    // Glass from the included document and Wood from the including one land in the same library.
    EXPECT_EQ(Library().GetShadingObjectCount(), 2);

    // The path elements become nested collections below one named "ROOT".
    KZelCollection* root =
        KZelCheckedCast<KZelCollection>(Library().GetRootProperty().FindSrcObject(KZelCollection::ClassId, "ROOT"));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->GetMemberCount(), 2) << "two \"Shiny\" paths are one collection";
    // The include stands first, so its "Shiny" is met before "Dull". The second "Shiny" has no
    // children and must not remove "Clear" from the first.
    KZelCollection* shiny = KZelCheckedCast<KZelCollection>(root->GetMember(0));
    ASSERT_NE(shiny, nullptr);
    EXPECT_STREQ(shiny->GetName(), "Shiny");
    ASSERT_EQ(shiny->GetMemberCount(), 1);
    EXPECT_STREQ(shiny->GetMember(0)->GetName(), "Clear");
    EXPECT_STREQ(root->GetMember(1)->GetName(), "Dull");
}

// One description with what it must lead to: the result of the build, the error messages and the
// objects in the library.
struct ValidationCase
{
    const char* mName;
    std::string mBody;
    // Rejected assets alone leave this true; unresolved references make it false.
    bool mBuilds;
    std::vector<std::string> mMessages; ///< every "Error: " message, in order
    // Names that must be found. Their number is also the expected object count, so a name stands
    // twice when two types share it.
    std::vector<const char*> mCreated;
};

TEST_F(AssetBuilderTest, ValidationReportsEachFaultWithItsMessage)
{
    // Holds fifteen numbers, one fewer than the sixteen a 4x4 matrix needs.
    const std::string sixteen = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0";
    // In "duplicate" the second material M is refused, while the light M is kept because the type
    // belongs to the identity; that makes two objects named M. An unresolved reference is harsher
    // than a rejected asset: it fails the build and nothing is created. The missing names are
    // grouped by type, so "nope" is listed under "map". An asset called "Nope" does not satisfy
    // the reference "nope".
    const std::vector<ValidationCase> cases = {
        {"no name", "<asset><UID val=\"A\"/><type val=\"material\"/></asset>", true,
         {"Error: Tag name is mandatory for assets"}, {}},
        {"duplicate", Asset("M", "material", "", "One") + Asset("M", "material", "", "Two") + Asset("M", "light"),
         true, {"Error: Duplicate asset name M (Two)"}, {"M", "M"}},
        {"preset named like an asset", Asset("M", "material") + Preset("M", "M", "material"), true,
         {"Error: Preset M cannot use the same name as an existing asset"}, {"M"}},
        {"15 numbers", Asset("M", "material", "<values val=\"v.xml\"/>", "Mat"), true,
         {"Error: Malformed matrix44 value for material xf", "Error: Rejected invalid asset M (Mat)"}, {}},
        {"unknown type", Asset("C", "chair"), true, {"Error: Invalid type 'chair' for asset C"}, {}},
        {"missing references",
         Asset("M", "material", "<values val=\"refs.xml\"/>") + Preset("P", "", "material"), false,
         {"Error: Unresolved references detected (maybe CasIng ProBlems?): ", "Error: \tmap",
          "Error: \t\tMissing nope from tex", "Error: \tmaterial", "Error: \t\tMissing  from P"},
         {}},
        {"references are case-sensitive",
         Asset("M", "material", "<values val=\"refs.xml\"/>") + Asset("Nope", "map"), false,
         {"Error: Unresolved references detected (maybe CasIng ProBlems?): ", "Error: \tmap",
          "Error: \t\tMissing nope from tex"},
         {}},
        {"values without Properties", Asset("M", "material", "<values val=\"bare.xml\"/>", "Mat"), true,
         {"Error: Rejected invalid asset M (Mat)"}, {}},
    };
    for (const ValidationCase& c : cases) {
        // A builder keeps its library, so a new one is made for each case; otherwise objects of
        // earlier cases would enter the counts. The log is emptied for the same reason.
        delete mBuilder;
        mBuilder = new KZelAssetBuilder(*mManager);
        mLog.mText.clear();
        // The three value documents are written in each round, and a case picks one by naming it
        // in its body.
        Put("v.xml", Document("<Properties><matrix44 name=\"xf\" val=\"" + sixteen + "\"/></Properties>", "values"));
        Put("refs.xml", Document("<Properties><texture name=\"tex\" ref=\"nope\" type=\"map\"/></Properties>", "values"));
        Put("bare.xml", Document("<float name=\"f\" val=\"1\"/>", "values"));
        EXPECT_EQ(Build(c.mBody), c.mBuilds) << c.mName << "\n" << mLog.All();
        // Keeps the messages that begin with "Error: " and leaves out the rest. The list is
        // compared as a whole, so an extra message or another order fails as well.
        std::vector<std::string> errors;
        for (const std::string& line : mLog.mText)
            if (line.rfind("Error: ", 0) == 0)
                errors.push_back(line);
        EXPECT_EQ(errors, c.mMessages) << c.mName;
        EXPECT_EQ(Library().GetShadingObjectCount(), static_cast<int>(c.mCreated.size())) << c.mName;
        for (const char* name : c.mCreated)
            EXPECT_NE(Find(name), nullptr) << c.mName << ": " << name;
    }
}

TEST_F(AssetBuilderTest, AMaterialAndALightMayShareAUID)
{
    // The UID has to be unique within one type only, so neither asset is reported as a duplicate.
    ASSERT_TRUE(Build(Asset("Same", "material") + Asset("Same", "light"))) << mLog.All();
    EXPECT_EQ(Library().GetShadingObjectCount(), 2);
    EXPECT_EQ(mLog.CountContaining("Error: "), 0) << mLog.All();
}

TEST_F(AssetBuilderTest, AMatrixOf17NumbersTakesTheFirst16)
{
    // Surplus numbers are dropped, while too few reject the asset. The values fill the matrix row
    // by row: the fifth goes to [1][0] and the sixteenth to [3][3].
    Put("v.xml", Document("<Properties><matrix44 name=\"xf\" val=\"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17\"/>"
                          "</Properties>",
                          "values"));
    ASSERT_TRUE(Build(Asset("M", "material", "<values val=\"v.xml\"/>"))) << mLog.All();
    zelDouble44 matrix;
    ASSERT_TRUE(Find("M")->FindProperty("xf").Get(&matrix, eZelTypeDouble44));
    EXPECT_EQ(matrix[0][0], 1.0);
    EXPECT_EQ(matrix[1][0], 5.0);
    EXPECT_EQ(matrix[3][3], 16.0);
}

TEST_F(AssetBuilderTest, AParserWarningIsLoggedAndTheBuildGoesOn)
{
    // The first 21 characters of the document are its declaration for version 1.0. They are cut
    // off and one for version 1.1 is put in front, which the parser warns about; the line break
    // stays, so the lines keep their numbers.
    Put("assetDesc.aml", "<?xml version=\"1.1\"?>" + Document(Asset("M", "material")).substr(21));
    ASSERT_TRUE(mBuilder->createMaterials(mFolder.Path().c_str(), "assetDesc.aml")) << mLog.All();
    // The warning carries the full path and the line of the declaration, and it must appear once.
    ASSERT_EQ(mLog.CountContaining("ASSETBUILDER: file \"" + (mFolder / "assetDesc.aml") + "\", line 1: "), 1)
        << mLog.All();
    EXPECT_NE(Find("M"), nullptr);
}

TEST_F(AssetBuilderTest, AValidityErrorFailsTheBuildAndLaterIncludesAreNotOpened)
{
    Put("bad.aml", Document("<unknown/>"));
    Put("good.aml", Document(Asset("Late", "material")));
    // "Early" is read without trouble before the bad include. It is still missing afterwards,
    // because objects are created after the reading has succeeded as a whole.
    EXPECT_FALSE(Build(Asset("Early", "material") + "<include val=\"bad.aml\"/><include val=\"good.aml\"/>"));
    EXPECT_EQ(mLog.CountContaining("ASSETBUILDER: file \"" + (mFolder / "bad.aml") + "\", line 4: "), 1)
        << mLog.All();
    // The build stops at the first bad include, so the next one is not even mentioned in the log.
    EXPECT_EQ(mLog.CountContaining("good.aml"), 0) << mLog.All();
    EXPECT_TRUE(mLog.Has("Error: Current directory " + mFolder.Path())) << mLog.All();
    EXPECT_EQ(Find("Late"), nullptr);
    EXPECT_EQ(Find("Early"), nullptr) << "nothing is created after a parser error";
}

// A description has to name its DTD, and the DTD has to be a file reached by a relative name
// inside the library folder. The other forms fail the build, and the message tells the reason or
// the refused name.
TEST_F(AssetBuilderTest, HostileDocumentsFailWithAMessageAndNothingIsFetched)
{
    struct Case
    {
        const char* mName;
        std::string mDocument;
        // A part of the message that must be logged, not the whole text.
        const char* mMessage;
    };
    const std::string outside = fs::path(mFolder.Path()).parent_path().string();
    // The operator / binds tighter than +, so the folder and the file name are joined first and
    // the quoted text is built around the result.
    const std::vector<Case> cases = {
        {"network DTD", "<!DOCTYPE library SYSTEM \"http://127.0.0.1:9/asset.dtd\"><library/>", "http://127.0.0.1:9"},
        {"DTD above the folder", "<!DOCTYPE library SYSTEM \"../asset.dtd\"><library/>", "../asset.dtd"},
        {"absolute DTD", "<!DOCTYPE library SYSTEM \"" + mFolder / "asset.dtd" + "\"><library/>", "is not a file"},
        {"no DTD", "<library/>", "No document type names the DTD"},
        {"external parameter entity",
         "<!DOCTYPE library SYSTEM \"pe.dtd\"><library/>", "not found"},
    };
    // The DTD itself lies in the folder and can be read. It declares a parameter entity for a file
    // elsewhere and uses it at once, so the refusal has to come while the DTD is being read.
    Put("pe.dtd", "<!ENTITY % outside SYSTEM \"/etc/hostname\">%outside;<!ELEMENT library ANY>");
    for (const Case& c : cases) {
        delete mBuilder;
        mBuilder = new KZelAssetBuilder(*mManager);
        mLog.mText.clear();
        // Written as it stands, since Document would add a document type of its own.
        Put("hostile.aml", c.mDocument);
        EXPECT_FALSE(mBuilder->createMaterials(mFolder.Path().c_str(), "hostile.aml")) << c.mName;
        EXPECT_GE(mLog.CountContaining(c.mMessage), 1) << c.mName << "\n" << mLog.All();
        EXPECT_EQ(mLog.CountContaining("root:"), 0) << c.mName << ": nothing of another file is read";
    }

    // An entity naming a file is neither read nor expanded.
    delete mBuilder;
    mBuilder = new KZelAssetBuilder(*mManager);
    // Holds a complete asset, so an expanded entity would show up as one object in the library.
    Put("secret.xml", Asset("Secret", "material"));
    Put("hostile.aml", "<!DOCTYPE library SYSTEM \"asset.dtd\" [<!ENTITY x SYSTEM \"secret.xml\">]><library>&x;</library>");
    // Unlike the cases above this build succeeds: the reference is passed over and the library
    // stays empty.
    EXPECT_TRUE(mBuilder->createMaterials(mFolder.Path().c_str(), "hostile.aml")) << mLog.All();
    EXPECT_EQ(Library().GetShadingObjectCount(), 0);
}

TEST_F(AssetBuilderTest, IncludeCyclesEndAndLongPathsAreRead)
{
    Put("a.aml", Document(Asset("A", "material") + "<include val=\"b.aml\"/>"));
    // Written as "./a.aml" on purpose: the cycle has to be noticed although the name is spelled
    // differently from the first include.
    Put("b.aml", Document(Asset("B", "material") + "<include val=\"./a.aml\"/>"));
    ASSERT_TRUE(Build("<include val=\"a.aml\"/>")) << mLog.All();
    EXPECT_EQ(mLog.CountContaining("is already read"), 1) << mLog.All();
    // A and B are each read once, in spite of the cycle.
    EXPECT_EQ(Library().GetShadingObjectCount(), 2);

    // A folder path of more than 1,024 bytes.
    std::string deep;
    // Twelve folders of 100 letters and a slash make 1,212 bytes. A single folder name stays short
    // enough for common file systems while the whole path passes the limit.
    for (int i = 0; i < 12; ++i)
        deep += std::string(100, static_cast<char>('a' + i)) + "/";
    Put(deep + "asset.dtd", zeltest::AssetDescriptionDtd());
    Put(deep + "deep.aml", Document(Asset("Deep", "material", "<thumbnail val=\"t.png\"/>")));
    // Guards the premise: with a shorter path the test would pass without checking anything.
    ASSERT_GT((mFolder / deep).size(), 1024u);
    // A second builder on the same manager has a library of its own, so the two assets from the
    // cycle do not mix with this one.
    KZelAssetBuilder builder(*mManager);
    ASSERT_TRUE(builder.createMaterials((mFolder / deep).c_str(), "deep.aml")) << mLog.All();
    KZelObject* asset = builder.GetLibrary()->GetRootProperty().FindSrcObject("Deep");
    ASSERT_NE(asset, nullptr);
    // No t.png was written; the thumbnail is kept as text all the same.
    EXPECT_EQ(Text(asset, "thumbnail"), "t.png");
}

TEST_F(AssetBuilderTest, CreationSetsDescriptiveValuesReferencesAndChoices)
{
    Put("sub/asset.dtd", zeltest::AssetDescriptionDtd());
    // One picture lies beside the value document and the other at the top of the folder, so both
    // places are tried for a name without a folder.
    Put("sub/here.png", "x");
    Put("base.png", "x");
    Put("sub/v.xml", Document("<Properties>"
                              "<texture name=\"files\" val=\"here.png|base.png\"/>"
                              "<texture name=\"bump\" ref=\"Noise\" type=\"map\"><float name=\"scale\" val=\"2\"/></texture>"
                              "<choice name=\"byIndex\" val=\"2\"><choicevalue name=\"x\"/><choicevalue name=\"y\"/></choice>"
                              "<choice name=\"byText\" val=\"y\"><choicevalue name=\"x\"/><choicevalue name=\"y\"/></choice>"
                              "<color name=\"tint\" valR=\"0.5\"/>"
                              "<date name=\"made\" y=\"2011\" d=\"5\" m=\"3\"/>"
                              "</Properties>",
                              "values"));
    // "hidden" is given twice and the last one counts. The two keywords are both kept and joined.
    Put("sub/more.aml", Document(Asset("Mat", "material",
                                       "<description>\n  Warm  <group/> wood \n</description>"
                                       "<keyword val=\"a\"/><keyword val=\"b\"/><hidden val=\"true\"/>"
                                       "<hidden val=\"false\"/><sort_order val=\"7\"/><values val=\"v.xml\"/>")));
    // The order is deliberately awkward: "Later" is based on "Middle", which follows it, and
    // "Middle" on an asset from the include between them. The texture "bump" refers to "Noise",
    // which comes last.
    ASSERT_TRUE(Build(Preset("Later", "Middle", "material", "<keyword val=\"p\"/>") +
                      "<include val=\"sub/more.aml\"/>" + Preset("Middle", "Mat", "material") +
                      Asset("Noise", "map", "<hidden val=\"maybe\"/>")))
        << mLog.All();

    KZelObject* mat = Find("Mat");
    ASSERT_NE(mat, nullptr);
    // A colon goes in front of each keyword, so a and b give ":a:b".
    EXPECT_EQ(Text(mat, "keyword"), ":a:b");
    // The white space at both ends and the element inside are dropped. The inner blanks stay: two
    // before the element and one after it make three.
    EXPECT_EQ(Text(mat, "description"), "Warm   wood");
    EXPECT_EQ(mat->GetObjectFlags() & 8u, 0u) << "\"hidden\" false clears flag 8";
    EXPECT_NE(Find("Noise")->GetObjectFlags() & 8u, 0u) << "a word that is no truth value counts as true";
    int order = 0;
    EXPECT_TRUE(mat->FindProperty("sort_order").Get(&order, eZelTypeInt));
    EXPECT_EQ(order, 7);
    // The names are split at the bar and handled one by one. here.png was found beside the value
    // document and gets its folder "sub/"; base.png was found at the top and stays as it is.
    EXPECT_EQ(Text(mat, "files"), "sub/here.png|base.png");

    KZelProperty bump = mat->FindProperty("bump");
    ASSERT_TRUE(bump.IsValid());
    EXPECT_EQ(bump.GetPropertyDataType().GetType(), DTXRefUrl.GetType());
    // The reference is a connection to an object and not a text: the property has one source, a
    // clone of "Noise" made for this material.
    ASSERT_EQ(bump.GetSrcObjectCount(), 1);
    KZelObject* clone = bump.GetSrcObject(0);
    // The clone is named after the asset and the property, which tells apart clones of one map
    // used in several places.
    EXPECT_STREQ(clone->GetName(), "Mat_bump");
    // The mask picks two flags, and both have to be set on the clone; 8 is the flag that "hidden"
    // controls.
    EXPECT_EQ(clone->GetObjectFlags() & (8u | 0x10000000u), 8u | 0x10000000u);
    float scale = 0;
    EXPECT_TRUE(clone->FindProperty("scale").Get(&scale, eZelTypeFloat));
    EXPECT_FLOAT_EQ(scale, 2.0f);
    EXPECT_FALSE(mat->FindProperty("scale").IsValid()) << "values under a reference belong to the clone";

    // Start at -1, a value that is no choice index, so a Get that writes nothing is noticed.
    int byIndex = -1, byText = -1;
    EXPECT_TRUE(mat->FindProperty("byIndex").Get(&byIndex, eZelTypeInt));
    EXPECT_TRUE(mat->FindProperty("byText").Get(&byText, eZelTypeInt));
    // The value "2" matches neither "x" nor "y" and gives index 0, while the text "y" gives its
    // position 1.
    EXPECT_EQ(byIndex, 0);
    EXPECT_EQ(byText, 1);
    // Color parts that are not given become 0. The date is stored as y, d, m whatever the order of
    // the attributes, so 2011, 5 and 3 come out.
    zelVectorTemplate3<double> tint, made;
    EXPECT_TRUE(mat->FindProperty("tint").Get(&tint, eZelTypeDouble3));
    EXPECT_EQ(tint[0], 0.5);
    EXPECT_EQ(tint[1], 0.0);
    EXPECT_TRUE(mat->FindProperty("made").Get(&made, eZelTypeDouble3));
    EXPECT_EQ(made[0], 2011.0);
    EXPECT_EQ(made[1], 5.0);
    EXPECT_EQ(made[2], 3.0);

    // "Later" comes first in the documents; its base preset is made on demand.
    KZelObject* later = Find("Later");
    KZelObject* middle = Find("Middle");
    ASSERT_NE(later, nullptr);
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(Text(later, "InternalType"), "preset");
    // The references form a chain from "Later" over "Middle" to "Mat".
    EXPECT_EQ(later->GetReferenceTo(), middle);
    EXPECT_EQ(middle->GetReferenceTo(), mat);
    // A preset starts from the keywords of its base and adds its own: ":a:b" comes through
    // "Middle" unchanged and "p" is appended.
    EXPECT_EQ(Text(later, "keyword"), ":a:b:p");
}

TEST_F(AssetBuilderTest, APresetBaseCycleFailsTheBuild)
{
    // Both bases exist, so the check for unresolved references passes. Making P asks for Q first,
    // and Q asks for P again; that has to end with a message and not in endless recursion.
    EXPECT_FALSE(Build(Preset("P", "Q", "material") + Preset("Q", "P", "material"))) << mLog.All();
    EXPECT_GE(mLog.CountContaining("is based on itself"), 1) << mLog.All();
}

TEST_F(AssetBuilderTest, ImplementationsAreNamedAfterTheAssetAndRead)
{
    Put("shader.fx", "code");
    // The asset has one full implementation and an empty one. The empty one shows that an
    // implementation without a renderer or any content is still created.
    ASSERT_TRUE(Build(Asset("U", "material",
                            "<implementation render=\"R\"><language name=\"HLSL\" version=\"3\"/>"
                            "<constants><color name=\"c\" valR=\"0.25\"/></constants>"
                            "<bindings name=\"root\"><map_interface destination=\"D\" source=\"Diffuse\"/>"
                            "<map_constant destination=\"X\" source=\"c\"/><desc val=\"shader.fx\" tag=\"t\"/></bindings>"
                            "<operator name=\"op\" function=\"Multiply\"><map_constant destination=\"a\" source=\"c\"/>"
                            "</operator></implementation><implementation/>")))
        << mLog.All();
    KZelObject* asset = Find("U");
    ASSERT_NE(asset, nullptr);
    ASSERT_EQ(asset->GetImplementationCount(), 2);
    const KZelImplementation* implementation = asset->GetImplementation(0);
    // The name is the asset's UID, "Impl" and the renderer: "U", "Impl" and "R". Without a
    // renderer the last part is left out.
    EXPECT_STREQ(implementation->GetName(), "UImplR");
    EXPECT_STREQ(asset->GetImplementation(1)->GetName(), "UImpl");
    EXPECT_EQ(implementation->GetDocument(), &Library());
    EXPECT_EQ(std::string(implementation->Language.Get().Buffer()), "HLSL");

    // Only valR is given for the constant, so the other two parts have to be 0.
    zelVectorTemplate3<double> color;
    ASSERT_TRUE(implementation->GetConstants().Find("c").Get(&color, eZelTypeDouble3));
    EXPECT_EQ(color[0], 0.25);
    EXPECT_EQ(color[1], 0.0);
    EXPECT_EQ(color[2], 0.0);

    const KZelBindingTable* table = implementation->GetTableByTargetName("root");
    ASSERT_NE(table, nullptr);
    // The bindings element states no type, and the table then reads "default".
    EXPECT_EQ(std::string(table->TargetType.Get().Buffer()), "default");
    ASSERT_EQ(table->GetEntryCount(), 1u) << "map_constant counts only under an operator";
    EXPECT_EQ(std::string(table->DescRelativeURL.Get().Buffer()), "shader.fx");
    EXPECT_EQ(std::string(table->DescAbsoluteURL.Get().Buffer()), "shader.fx");
    const KZelBindingOperator* op = implementation->GetOperatorByTargetName("op");
    ASSERT_NE(op, nullptr);
    ASSERT_EQ(op->GetEntryCount(), 1u);
    // The same kind of element that was passed over in the bindings does become an entry here.
    EXPECT_STREQ(op->GetEntry(0).GetEntryType(true), "KZelConstantEntry");
}

TEST_F(AssetBuilderTest, WritingStampsTheLibraryAndWritesItsLocalization)
{
    ASSERT_TRUE(Build(Asset("Oak", "material", "", "Oak wood")));
    mBuilder->applicationVendor("Vendor");
    EXPECT_STREQ(mBuilder->applicationVendor(), "Vendor");
    // The description has no path element, so building alone made no "ROOT" collection; writing
    // has to add it.
    ASSERT_EQ(Library().GetRootProperty().FindSrcObject(KZelCollection::ClassId, "ROOT"), nullptr);

    const std::string path = mFolder / "out/lib.zel";
    // The test makes the target folder itself before it writes.
    fs::create_directories(mFolder / "out");
    mBuilder->writeLibrary(path.c_str());
    EXPECT_NE(Library().GetRootProperty().FindSrcObject(KZelCollection::ClassId, "ROOT"), nullptr);
    KZelDocumentInfo* info = Library().GetDocumentInfo();
    // The first write stamps creation and last save with the same time.
    EXPECT_TRUE(info->Original_DateTime_GMT.Get().isValid());
    EXPECT_EQ(info->LastSaved_DateTime_GMT.Get().toString(), info->Original_DateTime_GMT.Get().toString());
    // The file name is stored without its folder.
    EXPECT_EQ(std::string(info->Original_FileName.Get().Buffer()), "lib.zel");
    EXPECT_TRUE(fs::exists(path)) << mLog.All();
    // The localization goes into a folder beside the library that takes its name: lib.zel gives
    // lib.zlm. It has to hold the asset's display name, "Oak wood", and not merely the UID.
    const std::string localization = ReadBytes(mFolder / "out/lib.zlm/ZELASSET-en.xlf");
    EXPECT_NE(localization.find("Oak wood"), std::string::npos) << mLog.All() << localization;
}

TEST_F(AssetBuilderTest, FuzzInputsKeepThePromises)
{
    // A folder apart from the fixture's own, prepared once and shared by the inputs.
    ScratchFolder session;
    zeltest::PrepareAssetDescriptionFolder(session.Path());
    // The recorded regressions are checked together with the seed corpus from the source tree.
    std::vector<zeltest::RegressionInput> inputs = zeltest::RegressionInputs("assets", "assetdescription");
    const fs::path seeds = fs::path(ZEL_SOURCE_DIR) / ".." / "fuzz" / "corpus" / "assetdescription";
    // Throws when the folder does not exist, so a missing corpus fails the test instead of
    // shrinking it.
    for (const auto& entry : fs::directory_iterator(seeds))
        inputs.push_back({entry.path().filename().string(), ReadBytes(entry.path().string())});
    // Guards against a run that checks next to nothing, for instance because the corpus is empty.
    ASSERT_GE(inputs.size(), 5u);
    // An empty result means that the input was handled as promised; otherwise the text says what
    // went wrong.
    for (const zeltest::RegressionInput& input : inputs)
        EXPECT_EQ(zeltest::CheckAssetDescription(*mManager, session.Path(), input.mBytes), "") << input.mName;
    // The checks run on the fixture's manager, so their messages reach this log. The count shows
    // that some inputs really got as far as the folder check.
    EXPECT_GE(mLog.CountContaining("is outside the library folder"), 4) << mLog.All();
}

/// Lets the group write the folder for as long as it lives: the loader refuses what it holds.
class GroupWritable
{
public:
    // Adds the one permission and leaves the others alone; a failure throws.
    explicit GroupWritable(const fs::path& folder) : mFolder(folder)
    {
        fs::permissions(mFolder, fs::perms::group_write, fs::perm_options::add);
    }
    ~GroupWritable()
    {
        // Collects the error instead of throwing, since an exception leaving a destructor would
        // end the program.
        std::error_code ignored;
        fs::permissions(mFolder, fs::perms::group_write, fs::perm_options::remove, ignored);
    }

private:
    fs::path mFolder;
};

TEST_F(AssetBuilderTest, TheRendererPlugInIsLoadedAndAskedToPopulateTheLibrary)
{
    const fs::path plugins = fs::path(KZelGetApplicationDirectory().Buffer()) / "plugins";
    // Without the built renderer the counts below would fail for a reason that has nothing to do
    // with the builder.
    ASSERT_TRUE(fs::exists(plugins / "zelrenderermr.so")) << "built by the fixtures' list";
    zelfixture::Forget();
    ASSERT_TRUE(Build(Asset("Oak", "material")));
    // Set before writing; the population event is then expected with "system" at its end.
    mBuilder->systemLibrary(true);
    // No plug-in is loaded by the test itself up to here: writing the library loads the renderer
    // and asks it to populate the library.
    EXPECT_TRUE(mBuilder->writeLibrary((mFolder / "lib.zel").c_str())) << mLog.All();
    // The folder holds the renderer too: it is not loaded a second time.
    EXPECT_EQ(zelfixture::Count("populate:Renderer:BRXTLibrary:system"), 1) << mLog.All();
    EXPECT_EQ(zelfixture::Count("init:Renderer"), 1);
    EXPECT_EQ(mLog.CountContaining("Loading plug-in " + (plugins / "zelrenderermr.so").string()), 1);
    // Unloaded here, so that the second part starts without the renderer and can tell whether it
    // is loaded again.
    mManager->UnloadPlugins();

    // A plug-in folder others may write loads nothing; the plug-ins loaded before still hear
    // the population event.
    zelfixture::Forget();
    // Loaded directly by its path and not through the plug-in folder, so the refusal of that
    // folder does not concern it.
    ASSERT_TRUE(mManager->LoadPlugin(ZEL_FIXTURE_PLUGIN_DIR "/plugin_a.so"));
    {
        // The permission lasts for this block, so the folder is back to normal before the counts
        // are checked.
        GroupWritable refused(plugins);
        mBuilder->loadPlugIns();
    }
    EXPECT_EQ(zelfixture::Count("populate:PluginA:BRXTLibrary:system"), 1);
    // The renderer still lies in the folder; the count of 0 shows that the folder was refused as a
    // whole.
    EXPECT_EQ(zelfixture::Count("load:Renderer"), 0);
    mManager->UnloadPlugins();
}

} // namespace
