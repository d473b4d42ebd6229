/*
 * Tests of the COLLADA reader, which hand it small XML texts and compare error codes, notification
 * texts and the resulting scene with what is expected. Open parses a text and leaves a reader in
 * mReader, which answers questions about takes and axes before a scene exists; Read goes on to
 * fill mScene, whose nodes are then examined. Messages gather in the manager's notification
 * accumulator and the scene stays in the fixture, so a test that loops over several documents has
 * to clear whichever of the two its checks depend on. The later tests cover documents built to
 * overrun the reader, such as entity declarations, instancing cycles and extreme nesting.
 */
#include "colladatesting.h"

#include "core/ktime.h"
#include "scene/kzelaxissystem.h"
#include "scene/kzeldisplaylayer.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzellight.h"
#include "scene/kzelnode.h"
#include "scene/kzelnull.h"
#include "scene/kzelskeleton.h"
#include "scene/kzelsystemunit.h"
#include "scene/kzeltakeinfo.h"
#include "support/regressions.h"

using namespace zelsdk_2012_0;
using zeltest::ColladaDocument;
using zeltest::ColladaScene;

namespace {

using ColladaReaderTest = zeltest::ColladaTest;

// The line feed belongs to the message. The checks compare the text exactly, both alone and behind
// the "ERROR: " prefix of a detail.
const char kParseText[] = "Unable to parse xml/dae file\n";

// The element's id is kept in a property of its own because the object's name may come from
// elsewhere: a node with id "a" and name "Arm" is called "Arm" and still gives "a" here.
KString Id(KZelObject* object)
{
    KString id;
    object->FindProperty("COLLADA_ID").Get(&id, eZelTypeString);
    return id;
}

// ---- Opening ----------------------------------------------------------------------------------

TEST_F(ColladaReaderTest, AFileThatIsNotXmlIsRefusedWithOneErrorDetail)
{
    EXPECT_FALSE(Open("this is no markup at all"));
    EXPECT_EQ(mReader->GetLastErrorID(), KZelReader::eFileCorrupted);
    EXPECT_STREQ(mReader->GetLastErrorString(), kParseText);
    // Comparing the whole list, not searching it, also fails the test when the same error is
    // reported twice.
    EXPECT_EQ(Details(), (std::vector<std::string>{std::string("ERROR: ") + kParseText}));
}

// The reader is built by hand because Open takes the text of a document, while this case needs a
// path with no file behind it. FileOpen takes a writable character pointer, hence the address of
// the first character instead of c_str().
TEST_F(ColladaReaderTest, AMissingFileIsNotOpened)
{
    mReader = std::make_unique<KZelReaderCollada>(*mManager, 4);
    std::string path = Path("missing.dae");
    EXPECT_FALSE(mReader->FileOpen(&path[0]));
    EXPECT_EQ(mReader->GetLastErrorID(), KZelReader::eFileNotOpened);
    // Closing after a failed open fails too, and the error is still that nothing was opened.
    EXPECT_FALSE(mReader->FileClose());
    EXPECT_EQ(mReader->GetLastErrorID(), KZelReader::eFileNotOpened);
}

TEST_F(ColladaReaderTest, AnimationClipsBecomeTakeInformationsNamedByTheirIds)
{
    ASSERT_TRUE(Open(ColladaDocument("<library_animation_clips>"
                                     "<animation_clip id=\"walk\" start=\"0\" end=\"2\"><instance_animation url=\"#a\"/>"
                                     "</animation_clip><animation_clip id=\"run\"/></library_animation_clips>")));
    // The takes are there after Open alone; no scene has been read. The second clip has no times
    // and no animation instance, and still counts as a take.
    KArrayTemplate<KZelTakeInfo*>* takes = mReader->GetTakeInfo();
    ASSERT_EQ(takes->GetCount(), 2);
    EXPECT_EQ(takes->GetAt(0)->mName, "walk");
    EXPECT_EQ(takes->GetAt(1)->mName, "run");
}

TEST_F(ColladaReaderTest, ClipsWithoutIdsAreNamedByTheirNamesOrByNumbersOfTheirOwn)
{
    // The third clip's number is taken by the fourth's name: it gets the next one.
    ASSERT_TRUE(Open(ColladaDocument("<library_animation_clips>"
                                     "<animation_clip id=\"walk\" name=\"Walking\"/>"
                                     "<animation_clip name=\"Run_fast\"/>"
                                     "<animation_clip/>"
                                     "<animation_clip name=\"Clip 3\"/>"
                                     "<animation_clip/>"
                                     "</library_animation_clips>")));
    // An id goes before a name, so the first clip is "walk" and not "Walking". The last clip has
    // neither and becomes "Clip 5", since 3 and 4 are in use by then. The list keeps the order of
    // the document.
    KArrayTemplate<KZelTakeInfo*>* takes = mReader->GetTakeInfo();
    std::vector<std::string> names;
    for (int i = 0; i < takes->GetCount(); ++i)
        names.push_back(takes->GetAt(i)->mName.Buffer());
    EXPECT_EQ(names, (std::vector<std::string>{"walk", "Run_fast", "Clip 4", "Clip 3", "Clip 5"}));
}

TEST_F(ColladaReaderTest, WithoutARootAssetThereIsNoAxisInformation)
{
    ASSERT_TRUE(Open(ColladaScene("<node id=\"a\"/>")));
    // The axes start as Z up because Y up is what an asset without a usable up_axis gives. Were
    // the start Y up, a reader that wrongly filled in that default would go unnoticed.
    KZelAxisSystem axes(KZelAxisSystem::eTamoZUp);
    KZelSystemUnit unit(1.0);
    EXPECT_FALSE(mReader->GetAxisInfo(&axes, &unit));
    EXPECT_TRUE(axes == KZelAxisSystem::TamoZUp);
}

// Opening succeeds since the text is well-formed XML; the root element's name is judged only by
// Read. The failure then carries the same code and text as a file that could not be parsed.
TEST_F(ColladaReaderTest, ARootOtherThanColladaReadsNothingAndFails)
{
    ASSERT_TRUE(Open("<scene><node/></scene>"));
    mScene = KZelScene::Create(mManager, "");
    EXPECT_FALSE(mReader->Read(mScene));
    EXPECT_EQ(mReader->GetLastErrorID(), KZelReader::eFileCorrupted);
    EXPECT_STREQ(mReader->GetLastErrorString(), kParseText);
    EXPECT_TRUE(HasDetail(std::string("ERROR: ") + kParseText));
    EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), 0);
    // The document is gone with the first read.
    EXPECT_FALSE(mReader->Read(mScene));
    EXPECT_EQ(mReader->GetLastErrorID(), KZelReader::eFileNotOpened);
}

// The second call reports the wrong kind of document and not eFileNotOpened, which is what a
// reader answers once its document is used up. A refused null argument therefore does not hide the
// next error.
TEST_F(ColladaReaderTest, ReadRefusesAMissingDocumentAndOneThatIsNoScene)
{
    ASSERT_TRUE(Open(ColladaScene("")));
    EXPECT_FALSE(mReader->Read(nullptr));
    EXPECT_EQ(mReader->GetLastErrorID(), KZelReader::eStreamOptionsNotSet);
    KZelDocument* document = KZelDocument::Create(mManager, "");
    EXPECT_FALSE(mReader->Read(document));
    EXPECT_EQ(mReader->GetLastErrorID(), KZelReader::eInvalidDocumentHandle);
    document->Destroy();
}

// ---- Asset and version ------------------------------------------------------------------------

struct AssetCase
{
    const char* mVersion;
    const char* mAsset;
    const char* mWarning; ///< the one detail expected, or null for none
};

// Each case compares the complete list of details, so a null warning means that the reader must
// stay silent. Versions 1.4 and 1.4.1 are accepted quietly, 1.3.1 and 1.5.0 are read with a
// warning, and an unknown child of the asset is passed over without a word.
TEST_F(ColladaReaderTest, VersionsAndAssetsGiveTheirSettingsAndWarnings)
{
    const AssetCase cases[] = {
        {"1.4.1", "", nullptr},
        {"1.4", "", nullptr},
        {"1.3.1", "",
         "Warning: Old Collada format (1.3.1). This format is weakly supported and could cause read errors. There is "
         "strong support for Collada format 1.4.*."},
        {"1.5.0", "", "Warning: Collada format (1.5.0)  newer than supported format 1.4.*. Might be weakly supported."},
        {"1.4.1", "<up_axis>z_up</up_axis>", "Warning: Unrecognized up_axis value: z_up"},
        {"1.4.1", "<unknown_child/><created>2011-01-01T00:00:00Z</created>", nullptr},
    };
    for (const AssetCase& c : cases) {
        KZelUserNotification* notification = mManager->GetUserNotification();
        // The accumulator belongs to the manager, which outlives a case. Without this reset the
        // warning about 1.3.1 would still be listed when the 1.5.0 case compares its details.
        notification->ClearAccumulator();
        notification->InitAccumulator();
        // The previous case's scene is destroyed here and the pointer cleared, as the next Read
        // puts a new scene in its place.
        if (mScene)
            mScene->Destroy();
        mScene = nullptr;
        Read(ColladaDocument(std::string("<asset>") + c.mAsset + "</asset>" +
                                 "<library_visual_scenes><visual_scene id=\"s\"><node id=\"n\"/></visual_scene>"
                                 "</library_visual_scenes><scene><instance_visual_scene url=\"#s\"/></scene>",
                             c.mVersion));
        EXPECT_EQ(Details(), c.mWarning ? std::vector<std::string>{c.mWarning} : std::vector<std::string>{})
            << c.mVersion << c.mAsset;
        // Starting from Z up proves that the reader itself wrote Y up. The comparison of up_axis
        // values respects case: "z_up" is not "Z_UP", so it is warned about and the default holds.
        // A null unit is allowed when only the axes are wanted.
        KZelAxisSystem axes(KZelAxisSystem::eTamoZUp);
        EXPECT_TRUE(mReader->GetAxisInfo(&axes, nullptr));
        EXPECT_TRUE(axes == KZelAxisSystem::TamoYUp) << c.mAsset; // also for z_up
    }
}

TEST_F(ColladaReaderTest, UpAxisUnitAndTextsReachTheScene)
{
    // The texts are chosen for what could get lost: an escaped ampersand, a line feed, and two
    // spaces in a row. With two title elements the later one wins.
    Read(ColladaDocument("<asset><contributor><author>Ann &amp; Bo</author><comments>two\nlines</comments>"
                         "</contributor><title>first</title><title>A  title</title><subject>s</subject>"
                         "<keywords>k1 k2</keywords><revision>7</revision>"
                         "<unit meter=\"0.0254\" name=\"inch\"/><up_axis>Z_UP</up_axis></asset>" +
                         std::string("<library_visual_scenes><visual_scene id=\"s\"/></library_visual_scenes>"
                                     "<scene><instance_visual_scene url=\"#s\"/></scene>")));
    // Y up is the opposite of what the document says, so the check below fails if the axes are
    // left untouched.
    KZelAxisSystem axes(KZelAxisSystem::eTamoYUp);
    KZelSystemUnit unit(1.0);
    EXPECT_TRUE(mReader->GetAxisInfo(&axes, &unit));
    EXPECT_TRUE(axes == KZelAxisSystem::TamoZUp);
    // The scale factor counts centimetres while the file gives metres: 0.0254 m is 2.54 cm. The
    // same value must come from the reader and from the settings of the scene.
    EXPECT_DOUBLE_EQ(unit.GetScaleFactor(), 2.54);
    KZelGlobalSettings& settings = mScene->GetGlobalSettings();
    EXPECT_DOUBLE_EQ(settings.GetSystemUnit().GetScaleFactor(), 2.54);
    EXPECT_TRUE(settings.GetAxisSystem() == KZelAxisSystem::TamoZUp);
    KZelDocumentInfo* info = mScene->GetDocumentInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mAuthor, "Ann & Bo");
    EXPECT_EQ(info->mComment, "two\nlines");
    EXPECT_EQ(info->mTitle, "A  title");
    EXPECT_EQ(info->mKeywords, "k1 k2");
    EXPECT_EQ(info->mRevision, "7");
}

// The frame rate and the end time stand in techniques of different profiles, and both must take
// effect in one scene.
TEST_F(ColladaReaderTest, FrameRateAndTimeSpanComeFromTheVisualSceneTechniques)
{
    struct Case
    {
        const char* mRate;
        KTime::ETimeMode mMode;
    };
    // 24 has a time mode of its own. 23.5 matches none, and the setting is then expected to be the
    // mode with value zero.
    for (const Case& c : {Case{"24", KTime::ConvertFrameRateToTimeMode(24.0)}, Case{"23.5", KTime::ETimeMode(0)}}) {
        if (mScene)
            mScene->Destroy();
        mScene = nullptr;
        Read(ColladaScene(std::string("<node id=\"n\"/><extra><technique profile=\"DREMOR\"><frame_rate>") + c.mRate +
                          "</frame_rate></technique><technique profile=\"FCOLLADA\"><end_time>10</end_time>"
                          "</technique></extra>"));
        EXPECT_EQ(mScene->GetGlobalSettings().TimeMode.Get(), c.mMode) << c.mRate;
        KTimeSpan span;
        mScene->GetGlobalSettings().GetTimelineDefaultTimeSpan(span);
        // The end_time of 10 is in seconds, and it must arrive whichever frame rate goes with it.
        EXPECT_DOUBLE_EQ(span.GetStop().GetSecondDouble(), 10.0);
    }
    // Guards the loop above: if 24 also converted to mode zero, the two cases would expect the
    // same value and prove nothing about the rate.
    EXPECT_NE(KTime::ConvertFrameRateToTimeMode(24.0), KTime::ETimeMode(0));
}

// ---- Nodes ------------------------------------------------------------------------------------

TEST_F(ColladaReaderTest, NodesWithoutInstancesGetNullsOrSkeletons)
{
    // The last two nodes reach the name "my box" by different ways. The first has a character
    // reference that the XML parser resolves. The second has no name, so its id is used, and in it
    // ZELASC032 stands for the character with code 32, a space.
    Read(ColladaScene("<node id=\"a\" name=\"Arm\" sid=\"arm\"><node id=\"b\" type=\"JOINT\"/></node>"
                      "<node id=\"c\" name=\"my&#32;box\"/><node id=\"myZELASC032box\"/>"));
    KZelNode* arm = Top(0);
    EXPECT_STREQ(arm->GetName(), "Arm");
    EXPECT_EQ(Id(arm), "a");
    EXPECT_EQ(arm->GetNodeAttribute(), nullptr); // a parent node without instance: no null
    ASSERT_EQ(arm->GetChildCount(), 1);
    // The JOINT type alone makes the skeleton limb; the element has no instance. Its name is the
    // id because it has no name attribute.
    KZelSkeleton* joint = arm->GetChild(0)->GetSkeleton();
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->GetSkeletonType(), KZelSkeleton::eSkeletonLimbNode);
    EXPECT_STREQ(joint->GetName(), "b");
    // A node with neither children nor instances gets a null attribute, unlike the parent above.
    EXPECT_NE(Top(1)->GetNull(), nullptr);
    EXPECT_STREQ(Top(1)->GetName(), "my box");
    EXPECT_STREQ(Top(2)->GetName(), "my box"); // a written name read back decodes
}

// Makes a light of every light element, a spot light when its id says so, as the light reader
// will; the node reader's part is what is tested.
class LightMakingReader : public KZelReaderCollada
{
public:
    using KZelReaderCollada::KZelReaderCollada;
    // Only the light library is answered here. Other libraries go to the base class, so the rest
    // of the reading is the reader's own behaviour.
    KZelObject* CreateLibraryObject(const KString& libraryName, xmlNode* element) override
    {
        if (libraryName != "library_lights")
            return KZelReaderCollada::CreateLibraryObject(libraryName, element);
        const KString id = ZEL_COLLADA::GetAttributeText(element, "id");
        // The light is named by its id, which lets the test tell the light's name from that of the
        // node holding it.
        KZelLight* light = KZelLight::Create(mScene, id.Buffer());
        // Find gives a negative value when the text is absent, and zero is a hit: in "spot1" the
        // match is at position 0. Testing for more than zero would make that a point light.
        light->LightType.Set(id.Find("spot") >= 0 ? KZelLight::eSpotLight : KZelLight::ePointLight);
        return light;
    }
};

class ColladaLightReaderTest : public zeltest::ColladaTest
{
protected:
    // Replaces the fixture's factory, so that the usual Read helper works with the light-making
    // reader.
    std::unique_ptr<KZelReaderCollada> MakeReader() override
    {
        return std::make_unique<LightMakingReader>(*mManager, 4);
    }
};

// A node holds one attribute here, so the first light stays on "Rig" and the second needs a child.
// That child comes before "kid", the child written in the document, which shifts to index 1.
TEST_F(ColladaLightReaderTest, ASecondInstanceGoesToAChildNamedAfterIt)
{
    Read(ColladaScene("<node id=\"n\" name=\"Rig\"><instance_light url=\"#lamp\"/><instance_light url=\"#spot1\"/>"
                      "<node id=\"kid\"/></node><node id=\"m\"><instance_light url=\"#lamp\"/></node>",
                      "<library_lights><light id=\"lamp\"/><light id=\"spot1\"/></library_lights>"));
    KZelNode* rig = Top(0);
    EXPECT_STREQ(rig->GetName(), "Rig"); // the element's name replaces the light's
    ASSERT_NE(rig->GetLight(), nullptr);
    EXPECT_STREQ(rig->GetLight()->GetName(), "lamp");
    ASSERT_EQ(rig->GetChildCount(), 2);
    KZelNode* spot = rig->GetChild(0);
    EXPECT_STREQ(spot->GetName(), "spot1");
    ASSERT_NE(spot->GetLight(), nullptr);
    // A spot light's node is turned by -90 degrees about X through its post rotation. The turn
    // must be on the child made for the light.
    EXPECT_DOUBLE_EQ(spot->GetPostRotation(KZelNode::eSourcePivot)[0], -90.0);
    EXPECT_STREQ(rig->GetChild(1)->GetName(), "kid");
    EXPECT_EQ(Top(1)->GetLight(), rig->GetLight()); // one light element, one light
    EXPECT_TRUE(zeltest::BrokenNodeTree(*mScene).empty());
}

// Both instances name the same library node, and each must yield nodes of its own, since a node
// can have only one parent in the tree. The leaf is checked below the second copy to show that the
// whole subtree is copied again.
TEST_F(ColladaReaderTest, LibraryNodesAreCopiedForEveryInstance)
{
    Read(ColladaScene("<node id=\"holder\"><instance_node url=\"#lib\"/><instance_node url=\"#lib\"/></node>",
                      "<library_nodes><node id=\"lib\" name=\"Part\"><node id=\"leaf\"/></node></library_nodes>"));
    KZelNode* holder = Top(0);
    ASSERT_EQ(holder->GetChildCount(), 2);
    EXPECT_NE(holder->GetChild(0), holder->GetChild(1));
    EXPECT_STREQ(holder->GetChild(0)->GetName(), "Part");
    EXPECT_EQ(holder->GetChild(1)->GetChildCount(), 1);
    EXPECT_TRUE(zeltest::BrokenNodeTree(*mScene).empty());
}

// The id "persp" marks a default view camera. Its subtree goes with it: "under" is not moved up to
// the root, so a single top node remains.
TEST_F(ColladaReaderTest, DefaultViewCamerasAreSkippedWithAWarning)
{
    Read(ColladaScene("<node id=\"persp\"><node id=\"under\"/></node><node id=\"kept\"/>"));
    ASSERT_EQ(mScene->GetRootNode()->GetChildCount(), 1);
    EXPECT_STREQ(Top(0)->GetName(), "kept");
    EXPECT_TRUE(HasDetail("Warning: Camera persp will not be imported."));
}

// The layer is named by two attributes and by a listing, and must still be created once. Nodes a
// and b are found both ways but counted once, c comes from the listing alone, "nosuch" matches no
// node and the layer without a name adds nothing: three members.
TEST_F(ColladaReaderTest, LayerAttributesAndATamoListingGiveOneDisplayLayer)
{
    Read(ColladaScene("<node id=\"a\" layer=\"L1\"/><node id=\"b\" layer=\"L1\"/><node id=\"c\"/>"
                      "<extra><technique profile=\"TAMO\"><layer name=\"L1\">a b c nosuch</layer><layer>a</layer>"
                      "<other/></technique></extra>"));
    ASSERT_EQ(mScene->GetSrcObjectCount(KZelDisplayLayer::ClassId), 1);
    KZelDisplayLayer* layer = static_cast<KZelDisplayLayer*>(mScene->GetSrcObject(KZelDisplayLayer::ClassId, 0));
    EXPECT_STREQ(layer->GetName(), "L1");
    EXPECT_EQ(layer->GetMemberCount(), 3);
    EXPECT_TRUE(HasDetail("Warning: The unsupported element in visual_scene TAMO extension: \"other\""));
}

// When "cam" is read, the node "goal" does not exist yet, so the target can be connected only
// after the later nodes have been made. The visibility next to it comes from another profile's
// technique in the same extra element.
TEST_F(ColladaReaderTest, AZelTargetNamesALaterNode)
{
    Read(ColladaScene("<node id=\"cam\"><extra><technique profile=\"ZEL\"><target>#goal</target></technique>"
                      "<technique profile=\"FCOLLADA\"><visibility>0</visibility></technique></extra></node>"
                      "<node id=\"goal\"/>"));
    EXPECT_EQ(Top(0)->GetTarget(), Top(1));
    EXPECT_DOUBLE_EQ(Top(0)->Visibility.Get(), 0.0);
}

// Unknown elements are reported as errors, in a node as well as in the visual scene, whereas an
// unknown technique profile is only a warning that names the node.
TEST_F(ColladaReaderTest, UnknownElementsAndTechniquesAreReported)
{
    Read(ColladaScene("<node id=\"n\"><bogus/><extra><technique profile=\"XYZ\"/></extra></node>"
                      "<evaluate_scene/>"));
    EXPECT_TRUE(HasDetail("ERROR: Structure bogus unknown"));
    EXPECT_TRUE(HasDetail("ERROR: Structure evaluate_scene unknown"));
    EXPECT_TRUE(HasDetail("Warning: The unsupported technique element with profile \"XYZ\" in node element \"n\""));
}

TEST_F(ColladaReaderTest, AMissingSceneInstanceOrVisualSceneIsAnError)
{
    struct Case
    {
        std::string mBody;
        const char* mError;
    };
    // The cases get one step further each time: no scene, no instance in it, no library, no
    // matching visual scene, and finally a node instance that leads nowhere. The ids in the
    // messages lack the "#" of the url.
    const Case cases[] = {
        {"", "ERROR: There is no <scene> element in this COLLADA file."},
        {"<scene/>", "ERROR: There is no <instance_visual_scene> element in the <scene> element."},
        {"<scene><instance_visual_scene url=\"#x\"/></scene>",
         "ERROR: There is no <library_visual_scene> element in this COLLADA file."},
        {"<library_visual_scenes/><scene><instance_visual_scene url=\"#x\"/></scene>",
         "ERROR: There is no <visual_scene> element with ID \"x\"."},
        {"<library_visual_scenes><visual_scene id=\"s\"><node><instance_node url=\"#nope\"/></node></visual_scene>"
         "</library_visual_scenes><scene><instance_visual_scene url=\"#s\"/></scene>",
         "ERROR: No <node> element with ID \"nope\" exists."},
    };
    for (const Case& c : cases) {
        if (mScene)
            mScene->Destroy();
        mScene = nullptr;
        Read(ColladaDocument(c.mBody));
        EXPECT_TRUE(HasDetail(c.mError)) << c.mError;
    }
}

TEST_F(ColladaReaderTest, AVisualSceneUnitIsConvertedToTheDocumentUnit)
{
    // The visual scene has a unit of its own, which differs from that of the root asset. The
    // factor is the inner unit divided by the outer one, 0.01 / 1, and it goes into the scaling of
    // the top node.
    Read(ColladaDocument("<asset><unit meter=\"1\"/></asset><library_visual_scenes><visual_scene id=\"s\">"
                         "<asset><unit meter=\"0.01\"/></asset><node id=\"n\"/></visual_scene>"
                         "</library_visual_scenes><scene><instance_visual_scene url=\"#s\"/></scene>"));
    // Centimetres read as metres: the node's scaling is a hundredth.
    EXPECT_NEAR(Top(0)->LclScaling.Get()[0], 0.01, 1e-12);
}

// ---- Hostile documents ------------------------------------------------------------------------

TEST_F(ColladaReaderTest, DocumentsDeclaringEntitiesAreRefused)
{
    // The entities multiply: a is 10 characters, b is ten times a, c is eight times b, 800 in all.
    // That is small, so the refusal comes from the declarations and does not wait for a large
    // expansion.
    const std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE COLLADA [<!ENTITY a \"aaaaaaaaaa\">"
                             "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                             "<COLLADA version=\"1.4.1\"><asset><title>&c;</title></asset></COLLADA>";
    // The entity here refers to a local file. Open must already fail, before a title could be
    // filled from it.
    const std::string external = "<?xml version=\"1.0\"?><!DOCTYPE COLLADA [<!ENTITY x SYSTEM \"/etc/passwd\">]>"
                                 "<COLLADA version=\"1.4.1\"><asset><title>&x;</title></asset></COLLADA>";
    for (const std::string& text : {bomb, external}) {
        // The accumulator is emptied for each text, as the size check below has to count the
        // details of one document only.
        mManager->GetUserNotification()->ClearAccumulator();
        mManager->GetUserNotification()->InitAccumulator();
        EXPECT_FALSE(Open(text));
        EXPECT_EQ(mReader->GetLastErrorID(), KZelReader::eFileCorrupted);
        EXPECT_EQ(Details().size(), 1u);
    }
}

TEST_F(ColladaReaderTest, TruncatedDocumentsAreRefused)
{
    const std::string whole = ColladaScene("<node id=\"a\"><node id=\"b\"/></node>");
    // The cuts give an empty text, a few characters of the beginning, half of the document, and
    // all but its last three characters. In the last case the nodes are complete and only the end
    // of the markup is damaged.
    for (size_t length : {size_t(0), size_t(10), whole.size() / 2, whole.size() - 3}) {
        EXPECT_FALSE(Open(whole.substr(0, length))) << length;
        EXPECT_EQ(mReader->GetLastErrorID(), KZelReader::eFileCorrupted);
    }
}

// The cycle runs over two library nodes and a child: A instances B, whose child "inner" instances
// A again. Only looking at direct self-reference would miss it, and copying would never end. The
// instance that closes the circle is dropped; what was built before it must still be a sound tree.
TEST_F(ColladaReaderTest, InstancingCyclesAreWarnedAndEndTheWalk)
{
    Read(ColladaScene("<node id=\"holder\"><instance_node url=\"#A\"/></node>",
                      "<library_nodes><node id=\"A\"><instance_node url=\"#B\"/></node>"
                      "<node id=\"B\"><node id=\"inner\"><instance_node url=\"#A\"/></node></node></library_nodes>"));
    EXPECT_TRUE(HasDetail("Warning: The node element with ID \"A\" is instanced inside itself: the instance is not "
                          "imported."));
    EXPECT_TRUE(zeltest::BrokenNodeTree(*mScene).empty());
}

// The names of the node's subtree, depth first, children in brackets.
std::string Tree(KZelNode* node)
{
    // A leaf gives its bare name, a parent its name and its children separated by spaces. A node
    // "second" with a leaf "hand" and an "arm" that holds a "hand" becomes "second(hand
    // arm(hand))".
    std::string text = node->GetName();
    if (node->GetChildCount() == 0)
        return text;
    text += "(";
    for (int i = 0; i < node->GetChildCount(); ++i)
        text += (i ? " " : "") + Tree(node->GetChild(i));
    return text + ")";
}

TEST_F(ColladaReaderTest, InstancesMayNameAnyNodeOfTheVisualSceneButNotAnAncestor)
{
    // "arm" is instanced before and after its own element; "loop" instances itself, and its
    // child instances their parent.
    Read(ColladaScene("<node id=\"first\"><instance_node url=\"#arm\"/></node>"
                      "<node id=\"arm\"><translate>1 2 3</translate><node id=\"hand\"/></node>"
                      "<node id=\"second\"><instance_node url=\"#hand\"/><instance_node url=\"#arm\"/></node>"
                      "<node id=\"loop\"><instance_node url=\"#loop\"/><node id=\"child\">"
                      "<instance_node url=\"#loop\"/></node></node>"));
    KZelNode* root = mScene->GetRootNode();
    ASSERT_EQ(root->GetChildCount(), 4);
    EXPECT_EQ(Tree(root->GetChild(0)), "first(arm(hand))");
    EXPECT_EQ(Tree(root->GetChild(1)), "arm(hand)");
    EXPECT_EQ(Tree(root->GetChild(2)), "second(hand arm(hand))");
    // Both instances of "loop" are refused, the one directly in it and the one in its child, which
    // leaves just the child element.
    EXPECT_EQ(Tree(root->GetChild(3)), "loop(child)");
    // Each instance is a copy of its own, with the transform of its element.
    KZelNode* copy = root->GetChild(0)->GetChild(0);
    EXPECT_NE(copy, root->GetChild(1));
    // The third component of the translate element, 1 2 3, shows that the copy took over the
    // transform, although it was made before the element's own turn came.
    EXPECT_EQ(copy->LclTranslation.Get()[2], 3.0);
    EXPECT_TRUE(HasDetail("Warning: The node element with ID \"loop\" is instanced inside itself: the instance is "
                          "not imported."));
    // The instance in "first" refers to an element further down, which must be found. A refused
    // cycle must not be reported as a missing node either.
    for (const std::string& detail : Details())
        EXPECT_EQ(detail.find("No <node> element"), std::string::npos) << detail;
    EXPECT_TRUE(zeltest::BrokenNodeTree(*mScene).empty());
}

// Two limits are checked. Nesting in the text itself is refused while parsing, so Open fails.
// Nesting that arises from instances is found only by Read, which leaves out what is too deep and
// keeps the rest.
TEST_F(ColladaReaderTest, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    std::string nested;
    for (int i = 0; i < 100000; ++i)
        nested += "<node>";
    for (int i = 0; i < 100000; ++i)
        nested += "</node>";
    EXPECT_FALSE(Open(ColladaScene(nested)));
    EXPECT_EQ(mReader->GetLastErrorID(), KZelReader::eFileCorrupted);

    // Instancing nests nodes past what the parser itself allows: the node reader caps it.
    std::string chain = "<library_nodes>";
    // The elements stand side by side, each instancing the next, so the text stays shallow. The
    // holder is level 1 and n0 level 2, so node number k is on level k + 2: n254 is on level 256,
    // the last one allowed, and n255 is the first to be refused.
    for (int i = 0; i < 300; ++i)
        chain += "<node id=\"n" + std::to_string(i) + "\"><instance_node url=\"#n" + std::to_string(i + 1) +
                 "\"/></node>";
    chain += "<node id=\"n300\"/></library_nodes>";
    Read(ColladaScene("<node id=\"holder\"><instance_node url=\"#n0\"/></node>", chain));
    EXPECT_TRUE(HasDetail("ERROR: The node element with ID \"n255\" is nested deeper than 256 levels: it is not "
                          "imported."));
    EXPECT_TRUE(zeltest::BrokenNodeTree(*mScene).empty());
}

TEST_F(ColladaReaderTest, ExponentialInstancingStopsAtTheInstanceLimit)
{
    // Each level instances the next twice: 2^20 nodes asked for by a few lines.
    std::string library = "<library_nodes>";
    // The copies double from level to level: one of l0, two of l1, up to 2^20 of l20. Together
    // that makes 2^21 - 1, about two million nodes.
    for (int i = 0; i < 20; ++i) {
        const std::string next = "#l" + std::to_string(i + 1);
        library += "<node id=\"l" + std::to_string(i) + "\"><instance_node url=\"" + next +
                   "\"/><instance_node url=\"" + next + "\"/></node>";
    }
    library += "<node id=\"l20\"/></library_nodes>";
    // Open and Read are called separately because the limit has to be set on the reader that Open
    // creates, before its Read starts.
    ASSERT_TRUE(Open(ColladaScene("<node id=\"holder\"><instance_node url=\"#l0\"/></node><node id=\"after\"/>",
                                  library)));
    // The default limit works the same way; a small one keeps the test short.
    mReader->SetMaxInstancedNodes(500);
    mScene = KZelScene::Create(mManager, "");
    // Reaching the limit does not make the read fail; it is reported as a detail.
    EXPECT_TRUE(mReader->Read(mScene));
    // The scene's root, the two nodes of the visual scene and the instances allowed.
    EXPECT_EQ(mScene->GetSrcObjectCount(KZelNode::ClassId), 3 + 500);
    EXPECT_TRUE(HasDetail("ERROR: The document instances more than 500 nodes: the other instances are not imported."));
    // The node stands behind the one that used up the limit. It must still appear, because the
    // limit applies to instanced nodes and not to elements of the visual scene.
    EXPECT_NE(mScene->GetRootNode()->FindChild("after", false), nullptr);
    EXPECT_TRUE(zeltest::BrokenNodeTree(*mScene).empty());
}

// The line feed is written as a character reference because an XML parser turns a plain one inside
// an attribute into a space.
TEST_F(ColladaReaderTest, NamesHoldingMarkupAndLineFeedsReadBackEqual)
{
    Read(ColladaScene("<node id=\"n\" name=\"a&amp;b&lt;c&#10;d\"/>"));
    EXPECT_STREQ(Top(0)->GetName(), "a&b<c\nd");
}

TEST_F(ColladaReaderTest, InputsThatOnceBrokeThePromisesAreAnsweredClearly)
{
    // Stored inputs run through a common check, which answers with an empty string when nothing is
    // broken and otherwise with a text that the failure shows. Each input gets a fresh folder, so
    // files from one cannot influence the next.
    for (const zeltest::RegressionInput& input : zeltest::RegressionInputs("formats", "collada")) {
        zeltest::ScratchFolder folder;
        EXPECT_EQ(zeltest::BrokenColladaPromise(*mManager, folder.Path(), input.mBytes), "") << input.mName;
    }
}

} // namespace
