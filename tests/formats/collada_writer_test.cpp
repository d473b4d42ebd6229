/*
 * Checks whole COLLADA documents as the writer produces them: exact text, units, names and ids,
 * schema validity, what survives reading back, and how failures are reported. Most tests fill the
 * fixture's scene, write out.dae and then inspect its text, parse it with libxml2 or read it into
 * a second scene for comparison with the first. The failure tests drive KZelWriterCollada
 * directly, where FileCreate must succeed before Write can, and the last test goes through the
 * exporter and the plugin registry. A scoped file size limit stands in for a full disk.
 */
#include "colladatesting.h"

#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "core/kfile.h"
#include "core/ktime.h"
#include "geometry/kzelsurfacematerial.h"
#include "io/kzelexporter.h"
#include "io/kzeliopluginregistry.h"
#include "io/kzeliosettings.h"
#include "scene/kzelaxissystem.h"
#include "scene/kzeldisplaylayer.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelnull.h"
#include "scene/kzelskeleton.h"
#include "scene/kzelsystemunit.h"
#include "support/colladaschema.h"
#include "support/decimalcommalocale.h"

#include <libxml/parser.h>

#include <clocale>
#include <csignal>
#include <cstring>
#include <map>
#include <set>
#include <filesystem>
#include <sys/resource.h>

using namespace zelsdk_2012_0;

namespace {

// Lowers the largest file this process may write, making writes past it fail as on a full disk.
class ScopedFileSizeLimit
{
public:
    // The limit holds for the whole process, so other files written while the object lives are
    // bound by it too. Keep its scope down to the write under test.
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &mOld);
        // Going past the limit raises SIGXFSZ, which ends the process by default. It is ignored
        // before the limit drops, so that the write call returns an error instead.
        mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = mOld;
        // Only the soft limit is lowered. The hard limit stays as it was, because a process
        // without privileges could not raise it again in the destructor.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit()
    {
        // Undone in reverse order: the signal stays ignored until the old limit is back.
        setrlimit(RLIMIT_FSIZE, &mOld);
        std::signal(SIGXFSZ, mOldHandler);
    }
    // A copy would restore the limit and the handler a second time, possibly in the middle of
    // another scope.
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit mOld{};
    void (*mOldHandler)(int) = nullptr;
};

// Every "id" and every "sid" of the document, in order.
void CollectIds(xmlNode* node, std::vector<std::string>& ids, std::vector<std::string>& sids)
{
    // Loops over siblings and recurses into children, so an element's own values come before those
    // of its descendants.
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        for (const char* attribute : {"id", "sid"}) {
            // xmlGetProp returns an allocated copy, or null if the attribute is absent. The copy
            // is freed below in either case, as freeing null does nothing.
            xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(attribute));
            if (value)
                (std::strcmp(attribute, "id") == 0 ? ids : sids).push_back(reinterpret_cast<char*>(value));
            xmlFree(value);
        }
        CollectIds(node->children, ids, sids);
    }
}

// Has the same name as its base in zeltest. Inside this namespace the unqualified name means this
// class, so the tests below get its helpers along with the base's.
class ColladaWriterTest : public zeltest::ColladaWriterTest
{
protected:
    KZelNode* AddNull(KZelNode* parent, const char* name) { return AddNode(parent, name, KZelNull::Create(mScene, "")); }
    KZelNode* AddJoint(KZelNode* parent, const char* name)
    {
        KZelSkeleton* skeleton = KZelSkeleton::Create(mScene, "");
        // The round trip test expects limb nodes when it reads joints back, so the type is set
        // explicitly.
        skeleton->SetSkeletonType(KZelSkeleton::eSkeletonLimbNode);
        return AddNode(parent, name, skeleton);
    }
};

// ---- Text-exact documents ----------------------------------------------------------------------

const char kEmptyScene[] = R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset>
    <contributor/>
    <created>2011-03-14T09:05:00Z</created>
    <modified>2011-03-14T09:05:00Z</modified>
    <unit meter="0.010000" name="centimeter"/>
    <up_axis>Y_UP</up_axis>
  </asset>
  <library_visual_scenes>
    <visual_scene id="Scene" name="Scene">
      <extra>
        <technique profile="DREMOR">
          <frame_rate>30.000000</frame_rate>
        </technique>
        <technique profile="FCOLLADA">
          <start_time>0.000000</start_time>
          <end_time>0.000000</end_time>
        </technique>
      </extra>
    </visual_scene>
  </library_visual_scenes>
  <scene>
    <instance_visual_scene url="#Scene"/>
  </scene>
</COLLADA>
)";

// Compares the file byte for byte, so everything that reaches the text has to be pinned: document
// information, ambient colour, frame rate and time span. The fixed time stamps in the expected
// text need a fixed clock as well.
TEST_F(ColladaWriterTest, AnEmptySceneGivesExactlyTheFrameDocument)
{
    mScene->SetDocumentInfo(nullptr);
    mScene->GetGlobalSettings().SetAmbientColor(KZelColor(0.0, 0.0, 0.0, 1.0));
    mScene->GetGlobalSettings().SetTimeMode(KTime::ConvertFrameRateToTimeMode(30.0));
    // A default span is expected as start and end time 0.000000.
    KTimeSpan span;
    mScene->GetGlobalSettings().SetTimelineDefaultTimeSpan(span);
    ASSERT_TRUE(Write());
    EXPECT_EQ(Written(), kEmptyScene);
    // A visual scene needs a node: no valid document holds an empty scene.
    EXPECT_NE(zeltest::ColladaSchemaProblems(Path("out.dae")), "");
    // The stack the write made to write curves from was the write's: the scene has none.
    EXPECT_EQ(mScene->FindSrcObject(KZelAnimStack::ClassId, "dummy"), nullptr);
    EXPECT_EQ(mScene->FindSrcObject(KZelAnimLayer::ClassId, "dummyL"), nullptr);
}

TEST_F(ColladaWriterTest, UnitsAxesAndNamesTakeTheirWrittenForms)
{
    // An inch is 2.54 cm, hence meter="0.025400" below. The name attribute is expected to stay
    // "centimeter" for this unit too.
    mScene->GetGlobalSettings().SetSystemUnit(KZelSystemUnit::Inch);
    mScene->GetGlobalSettings().SetAxisSystem(KZelAxisSystem(KZelAxisSystem::eUpZ,
                                                             KZelAxisSystem::eFrontSecond,
                                                             KZelAxisSystem::eRightHandedSystem));
    KZelNode* box = AddNull(mScene->GetRootNode(), "ns:Box");
    // With the namespace set, the prefix "ns:" is dropped and the node is written, and named in
    // the warning, as Box.
    box->SetNameSpace("ns");
    KZelNode* geometry = AddNull(mScene->GetRootNode(), "Other");
    // A COLLADA_ID property replaces the id alone: name and sid still come from the node's name,
    // as the expected "Other" with id "geom_7" shows.
    KZelProperty id = KZelProperty::Create(geometry, DTString, "COLLADA_ID", "");
    const KString geom7("geom_7");
    id.Set(&geom7, eZelTypeString);
    ASSERT_TRUE(Write());
    const std::string text = Written();
    EXPECT_NE(text.find("<unit meter=\"0.025400\" name=\"centimeter\"/>"), std::string::npos);
    EXPECT_NE(text.find("<up_axis>Z_UP</up_axis>"), std::string::npos);
    EXPECT_NE(text.find("<node name=\"Box\" id=\"Box\" sid=\"Box\">"), std::string::npos);
    EXPECT_NE(text.find("<node name=\"Other\" id=\"geom_7\" sid=\"Other\">"), std::string::npos);
    EXPECT_TRUE(HasDetail("Warning: Null not supported by COLLADA. Node Box will lose its geometric information. The "
                          "node transforms will be saved."));
    EXPECT_EQ(zeltest::ColladaSchemaProblems(Path("out.dae")), "");
}

TEST_F(ColladaWriterTest, ACallerLocaleWithADecimalCommaStillGetsPoints)
{
    zeltest::DecimalCommaLocale comma;
    // Without an active comma locale the test would pass whatever the writer does, so it fails
    // here instead.
    ASSERT_TRUE(comma.Active());
    // Gives a unit with a fraction, so that a decimal separator has to be written.
    mScene->GetGlobalSettings().SetSystemUnit(KZelSystemUnit::Inch);
    AddJoint(mScene->GetRootNode(), "Joint");
    ASSERT_TRUE(Write());
    EXPECT_NE(Written().find("meter=\"0.025400\""), std::string::npos);
    EXPECT_EQ(zeltest::ColladaSchemaProblems(Path("out.dae")), "");
    // The comma must still be in force after the write: the writer may not leave the caller's
    // locale changed.
    EXPECT_EQ(std::localeconv()->decimal_point[0], ',');
}

// ---- Round trip and schema ---------------------------------------------------------------------

TEST_F(ColladaWriterTest, ATreeOfNullsAndJointsComesBackWithItsSettings)
{
    KZelDocumentInfo* info = KZelDocumentInfo::Create(mManager, "");
    // The ampersand and angle brackets must be escaped in XML and come back as they were; the line
    // break in the comment has to survive as well.
    info->mAuthor = "Ann & Bo <studio>";
    info->mComment = "first line\nsecond line";
    info->mTitle = "Walk";
    info->mSubject = "tests";
    info->mKeywords = "a b";
    info->mRevision = "3";
    mScene->SetDocumentInfo(info);
    KZelGlobalSettings& settings = mScene->GetGlobalSettings();
    settings.SetSystemUnit(KZelSystemUnit::m);
    settings.SetAxisSystem(KZelAxisSystem::TamoZUp);
    settings.SetTimeMode(KTime::ConvertFrameRateToTimeMode(24.0));
    KTimeSpan span;
    KTime start, stop;
    // Both times are exact in binary, so a difference after the round trip comes from the
    // conversion or from the written text.
    start.SetSecondDouble(1.5);
    stop.SetSecondDouble(4.25);
    span.Set(start, stop);
    settings.SetTimelineDefaultTimeSpan(span);

    KZelNode* hips = AddJoint(mScene->GetRootNode(), "Hips");
    KZelNode* spine = AddJoint(hips, "Spine");
    KZelNode* head = AddNull(spine, "Head");
    KZelNode* hand = AddJoint(hips, "Hand");
    KZelNode* prop = AddNull(mScene->GetRootNode(), "Prop");
    prop->Visibility.Set(0.0);
    // Its members are a joint and a null, both directly below the root.
    KZelDisplayLayer* layer = KZelDisplayLayer::Create(mScene, "Rig");
    layer->AddMember(hips);
    layer->AddMember(prop);
    (void)head;
    (void)hand;

    ASSERT_TRUE(Write());
    EXPECT_EQ(zeltest::ColladaSchemaProblems(Path("out.dae")), "");
    // The scene read back is separate from mScene, whose settings are still used for comparison
    // further down.
    KZelScene* back = ReadBack();

    struct Expected
    {
        const char* mName;
        // An empty string stands for the root node.
        const char* mParent;
        KZelNodeAttribute::EAttributeType mType;
    };
    const Expected expected[] = {
        {"Hips", "", KZelNodeAttribute::eAttributeSkeleton},  {"Spine", "Hips", KZelNodeAttribute::eAttributeSkeleton},
        {"Head", "Spine", KZelNodeAttribute::eAttributeNull}, {"Hand", "Hips", KZelNodeAttribute::eAttributeSkeleton},
        {"Prop", "", KZelNodeAttribute::eAttributeNull},
    };
    for (const Expected& e : expected) {
        KZelNode* node = back->GetRootNode()->FindChild(e.mName, true);
        ASSERT_NE(node, nullptr) << e.mName;
        KZelNode* parent = node->GetParent();
        EXPECT_STREQ(parent == back->GetRootNode() ? "" : parent->GetName(), e.mParent) << e.mName;
        ASSERT_NE(node->GetNodeAttribute(), nullptr) << e.mName;
        EXPECT_EQ(node->GetNodeAttribute()->GetAttributeType(), e.mType) << e.mName;
        // GetSkeleton gives null for nodes with another attribute, so only the joints are checked
        // for their type.
        if (KZelSkeleton* skeleton = node->GetSkeleton()) {
            EXPECT_EQ(skeleton->GetSkeletonType(), KZelSkeleton::eSkeletonLimbNode);
        }
    }
    // Counts the whole tree. The loop above finds the five expected nodes, and this shows that
    // reading added no others.
    EXPECT_EQ(back->GetRootNode()->GetChildCount(true), 5);
    EXPECT_DOUBLE_EQ(back->GetRootNode()->FindChild("Prop", true)->Visibility.Get(), 0.0);

    KZelDocumentInfo* backInfo = back->GetDocumentInfo();
    ASSERT_NE(backInfo, nullptr);
    EXPECT_EQ(backInfo->mAuthor, "Ann & Bo <studio>");
    EXPECT_EQ(backInfo->mComment, "first line\nsecond line");
    EXPECT_EQ(backInfo->mTitle, "Walk");
    EXPECT_EQ(backInfo->mSubject, "tests");
    EXPECT_EQ(backInfo->mKeywords, "a b");
    EXPECT_EQ(backInfo->mRevision, "3");
    const KZelGlobalSettings& backSettings = back->GetGlobalSettings();
    // The scale factor counts centimetres, so a metre comes back as 100.
    EXPECT_NEAR(backSettings.GetSystemUnit().GetScaleFactor(), 100.0, 1e-6);
    // GetAxisSystem is not a const method, so the const reference has to be cast to call it.
    EXPECT_TRUE(const_cast<KZelGlobalSettings&>(backSettings).GetAxisSystem() == KZelAxisSystem::TamoZUp);
    EXPECT_EQ(backSettings.GetTimeMode(), settings.GetTimeMode());
    KTimeSpan backSpan;
    backSettings.GetTimelineDefaultTimeSpan(backSpan);
    EXPECT_NEAR(backSpan.GetStart().GetSecondDouble(), 1.5, 1e-6);
    EXPECT_NEAR(backSpan.GetStop().GetSecondDouble(), 4.25, 1e-6);
    // Has to hold before index 0 is fetched. The cast below fits because the query asks for that
    // class only.
    ASSERT_EQ(back->GetSrcObjectCount(KZelDisplayLayer::ClassId), 1);
    KZelDisplayLayer* backLayer = static_cast<KZelDisplayLayer*>(back->GetSrcObject(KZelDisplayLayer::ClassId, 0));
    EXPECT_STREQ(backLayer->GetName(), "Rig");
    EXPECT_EQ(backLayer->GetMemberCount(), 2);
}

TEST_F(ColladaWriterTest, IdsAndSidsAreUniqueXmlNamesThatReadBackToTheOriginalNames)
{
    // Most of these cannot be an XML name as they stand: a space, a leading digit, a colon, and
    // markup with a line break. "Box" is valid but is claimed again below.
    const char* const names[] = {"my box", "1st", "a:b", "x&y<z\nw", "Box"};
    for (const char* name : names)
        AddNull(mScene->GetRootNode(), name);
    KZelNode* target = AddNull(mScene->GetRootNode(), "Box2");
    KZelProperty id = KZelProperty::Create(target, DTString, "COLLADA_ID", "");
    const KString taken("Box"); // an id a node already has
    id.Set(&taken, eZelTypeString);
    // The reference has to follow the id that the target really gets, as the one it asks for is
    // also wanted by another node.
    mScene->GetRootNode()->GetChild(0)->SetTarget(target);
    mScene->SetName("Box"); // a clash across kinds: the visual scene comes after the nodes
    KZelSurfaceMaterial::Create(mScene, "Box");

    ASSERT_TRUE(Write());
    // Two nodes want the id Box before the scene does: the one named Box, and Box2 through its
    // property. The scene therefore gets a numbered id, while its name attribute stays Box.
    EXPECT_NE(Written().find("<visual_scene id=\"Box_2\" name=\"Box\">"), std::string::npos);
    EXPECT_EQ(zeltest::ColladaSchemaProblems(Path("out.dae")), "");
    xmlDoc* document = xmlReadFile(Path("out.dae").c_str(), nullptr, XML_PARSE_NONET);
    ASSERT_NE(document, nullptr);
    std::vector<std::string> ids, sids;
    CollectIds(xmlDocGetRootElement(document), ids, sids);
    xmlFreeDoc(document);
    for (const std::vector<std::string>* list : {&ids, &sids}) {
        // A set drops duplicates, so equal sizes mean that no value occurs twice. Ids and sids are
        // checked apart, since a node may use one text for both.
        EXPECT_EQ(std::set<std::string>(list->begin(), list->end()).size(), list->size());
        // xmlValidateNCName returns 0 for a valid name. The second argument 0 means that blanks
        // around the name are not accepted.
        for (const std::string& value : *list)
            EXPECT_EQ(xmlValidateNCName(reinterpret_cast<const xmlChar*>(value.c_str()), 0), 0) << value;
    }

    KZelScene* back = ReadBack();
    for (const char* name : names)
        EXPECT_NE(back->GetRootNode()->FindChild(name, false), nullptr) << name;
    KZelNode* backTarget = back->GetRootNode()->FindChild("Box2", false);
    ASSERT_NE(backTarget, nullptr);
    // Pointer equality shows that the reference leads to the node read from this file, and not to
    // another that also asked for the id Box.
    EXPECT_EQ(back->GetRootNode()->FindChild("my box", false)->GetTarget(), backTarget);
}

// ---- Failures ----------------------------------------------------------------------------------

TEST_F(ColladaWriterTest, BadDocumentsAndFoldersAreRefused)
{
    KZelWriterCollada writer(*mManager, 8);
    std::string path = Path("out.dae");
    // FileCreate takes a writable char pointer, hence the address of the first character of a
    // named string.
    ASSERT_TRUE(writer.FileCreate(&path[0]));
    EXPECT_FALSE(writer.Write(nullptr));
    EXPECT_EQ(writer.GetLastErrorID(), 4);
    // A plain document is not a scene and is refused with another error than null: 5 instead of 4.
    KZelDocument* document = KZelDocument::Create(mManager, "");
    EXPECT_FALSE(writer.Write(document));
    EXPECT_EQ(writer.GetLastErrorID(), 5);
    document->Destroy();

    // A folder that cannot be made, as its parent is a file: refused even for root.
    zeltest::WriteBytes(Path("plain"), "x");
    std::string inside = Path("plain") + "/sub/out.dae";
    EXPECT_FALSE(writer.FileCreate(&inside[0]));
    EXPECT_EQ(writer.GetLastErrorID(), 1);
    // The scene is fine, but the last FileCreate failed. The one that succeeded earlier must not
    // serve as the target.
    EXPECT_FALSE(writer.Write(mScene));
}

TEST_F(ColladaWriterTest, AFailedSaveLeavesTheOldFileAndASecondWriteStartsClean)
{
    zeltest::WriteBytes(Path("out.dae"), "old contents");
    KZelWriterCollada writer(*mManager, 8);
    // The two documents compared at the end carry time stamps, so the clock has to stand still
    // between the writes.
    writer.SetClock(&zeltest::FixedClock);
    std::string path = Path("out.dae");
    ASSERT_TRUE(writer.FileCreate(&path[0]));
    EXPECT_EQ(Written(), "old contents"); // creating leaves the target alone
    AddNull(mScene->GetRootNode(), "Node");
    {
        // The XML declaration and the COLLADA start tag alone take more than 64 bytes, so the
        // write must fail. The block ends the limit before anything else is written.
        ScopedFileSizeLimit limit(64);
        EXPECT_FALSE(writer.Write(mScene));
    }
    EXPECT_EQ(writer.GetLastErrorID(), 2);
    EXPECT_EQ(Written(), "old contents");
    // Uses the same writer without another FileCreate: a failed write must leave it ready for a
    // retry.
    ASSERT_TRUE(writer.Write(mScene));
    const std::string first = Written();
    ASSERT_TRUE(writer.Write(mScene));
    // Identical text shows that the first write leaves nothing behind, such as ids already taken,
    // that would change the second.
    EXPECT_EQ(Written(), first);
    EXPECT_EQ(zeltest::ColladaSchemaProblems(path), "");
}

TEST_F(ColladaWriterTest, ExportsChooseTheColladaWriterThroughTheRegistry)
{
    AddJoint(mScene->GetRootNode(), "Joint");
    KZelExporter* exporter = KZelExporter::Create(mManager, "");
    ASSERT_NE(exporter, nullptr);
    int format = -1;
    // This test has not written reg.dae yet, so the format has to be found from the file name.
    ASSERT_TRUE(mManager->GetIOPluginRegistry()->DetectWriterFileFormat(Path("reg.dae").c_str(), format));
    ASSERT_TRUE(exporter->Initialize(Path("reg.dae").c_str(), format));
    EXPECT_TRUE(exporter->Export(mScene));
    exporter->Destroy();
    KZelScene* back = ReadBack("reg.dae");
    ASSERT_NE(back->GetRootNode()->FindChild("Joint", false), nullptr);
    // Having the node is not enough: its skeleton shows that the joint came back as a joint.
    EXPECT_NE(back->GetRootNode()->FindChild("Joint", false)->GetSkeleton(), nullptr);
}

} // namespace
