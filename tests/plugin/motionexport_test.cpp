// Building an SDK scene from host models and writing it as a motion file.

#include "hostfixture.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "io/kzeliosettings.h"
#include "plugin/host/kconstraint.h"
#include "plugin/host/kdatatype.h"
#include "plugin/host/kdialogscript.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kfcurve.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kproperty.h"
#include "plugin/host/kscene.h"
#include "plugin/kmotionexportcontext.h"
#include "plugin/kmotionimportcontext.h"
#include "plugin/kmotionstream.h"
#include "plugin/kstreammotion.h"
#include "plugin/zelamcurves.h"
#include "plugin/zelamsdkmanager.h"
#include "scene/kzelmarker.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace sdk = zelsdk_2012_0;

namespace {

// Builds small host scenes, exports chosen models into an SDK scene and checks nodes, curves and
// options; some tests also write a file and read it back. Each test puts its models in mModels and
// calls Export with mScene and a settings object, then looks nodes up by name. KeyTake animates a
// host property beforehand, while SdkKeys and HostKeys count what arrived on either side. Several
// import tests take mScene itself as the source, so export must fill it before the host scene is
// reset. The host scene is shared through KCore, whereas the SDK scene belongs to the fixture.
class MotionExport : public HostTest
{
protected:
    // The host scene is reached through a process-wide object, so it is reset here; otherwise
    // takes and curves left by one test would be seen by the next.
    MotionExport() : mScene(ZelAM_CreateSdkScene()) { KCore::TheOne().GetScene().Reset(); }
    // The fixture owns mScene. A stream that is lent this pointer has to give it back before the
    // test ends.
    ~MotionExport() override { ZelAM_DestroySdkScene(mScene); }

    std::string Path(const char* name) const { return mHome / name; }

    sdk::KZelScene* mScene;
    // Export takes this set by address, so a test can add a model between two exports and the
    // second one sees it.
    KObjectSet mModels{"models"};
};

// Adds up the keys of one curve on each of the first three channels. A property without a curve
// node gives 0, and a channel without a curve is passed over. Translation sampled 61 times on X, Y
// and Z therefore counts 183.
int SdkKeys(sdk::KZelProperty& property)
{
    int keys = 0;
    sdk::KZelAnimCurveNode* node = property.GetCurveNode(false);
    for (unsigned int c = 0; node && c < 3; ++c) {
        if (sdk::KZelAnimCurve* curve = node->GetCurve(c))
            keys += curve->KeyGetCount();
    }
    return keys;
}

// Keys at 0 and 1 s on one channel (or the node's own curve) of the property's node in the take.
KFCurveNode* KeyTake(KTake* take, KProperty* property, int channel, float first, float second)
{
    // The last argument asks for the node to be made if the take has none yet; HostKeys passes
    // false there because counting must not add animation.
    KFCurveNode* node = take->GetAnimationNode(property, 0, true);
    // Some properties hold their curve on the node itself, others on one child per channel. The
    // channel number matters only in the second case.
    KFCurveNode* target = node->FCurveGet() ? node : node->Get(channel);
    // An existing curve is reused, so calling this twice for one channel adds to the same keys.
    KFCurve* curve = target->FCurveGet() ? target->FCurveGet() : target->FCurveCreate();
    curve->KeyAdd(0, first);
    curve->KeyAdd(KTime::kOneSecond, second);
    // The property's whole node is returned, even when the keys went onto one of its channels.
    return node;
}

// Counts the node's own curve plus those of its direct children, which covers both layouts that
// KeyTake can fill. A property with no node in the take gives 0; translation keyed twice on X
// alone gives 2.
int HostKeys(KTake* take, KProperty* property)
{
    KFCurveNode* node = take->GetAnimationNode(property, 0, false);
    int keys = node && node->FCurveGet() ? node->FCurveGet()->KeyGetCount() : 0;
    for (int i = 0; node && i < node->GetCount(); ++i)
        keys += node->Get(i)->FCurveGet() ? node->Get(i)->FCurveGet()->KeyGetCount() : 0;
    return keys;
}

double SdkValue(sdk::KZelProperty* property)
{
    // Starting at -1 makes a Get that writes nothing visible, since none of the values compared
    // here is negative.
    double value = -1;
    property->Get(&value, sdk::eZelTypeDouble);
    return value;
}

// Takes the first layer of the scene's first stack. A scene without a stack gives null, and so
// does a stack without a layer, so callers test the result before creating curves on it.
sdk::KZelAnimLayer* FirstLayer(sdk::KZelScene* scene)
{
    auto* stack = static_cast<sdk::KZelAnimStack*>(scene->GetSrcObject(sdk::KZelAnimStack::ClassId, 0));
    return stack ? static_cast<sdk::KZelAnimLayer*>(stack->GetSrcObject(sdk::KZelAnimLayer::ClassId, 0)) : nullptr;
}

} // namespace

// Repeated names must stop the export before it touches the SDK scene. Each repeated name is
// listed once however many models share it, in the order it was first met: Hand, then Finger.
TEST_F(MotionExport, RepeatedNamesAreListedOnceEachAndNothingIsBuilt)
{
    KModelRoot* body = Make<KModelRoot>(nullptr, "Body");
    KLimbNode* left = Make<KLimbNode>(body, "Left");
    KLimbNode* right = Make<KLimbNode>(body, "Right");
    mModels.Add(Make<KLimbNode>(left, "Hand"));
    mModels.Add(Make<KLimbNode>(right, "Hand"));
    // The prefixed name gets no line of its own in the expected text.
    mModels.Add(Make<KLimbNode>(body, "other:Hand"));
    mModels.Add(Make<KLimbNode>(left, "Finger"));
    mModels.Add(Make<KLimbNode>(right, "Finger"));
    KMotionFileSettings settings(Path("out.bvh").c_str(), false);
    // The export shows a message box, so the answer has to be queued before the call.
    KDialogScript::AnswerMessage(1);
    KMotionExportContext context;
    EXPECT_FALSE(context.Export(&mModels, mScene, &settings));
    const std::string expected = "All exported models should have unique names.\n"
                                 "The following names appear more than once:\n    Hand\n    Finger";
    // The same text goes to the context and to the dialog, so a caller that shows no dialog can
    // still report it.
    EXPECT_EQ(context.mErrorText.Buffer(), expected);
    ASSERT_EQ(KDialogScript::GetCallCount(), 1);
    EXPECT_STREQ(KDialogScript::GetCall(0)->mTitle.Buffer(), "Error");
    EXPECT_EQ(KDialogScript::GetCall(0)->mText.Buffer(), expected);
    // No child under the root shows that the name check runs before the first node is created.
    EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), 0);

    // A scene file takes repeated names (its nodes carry labels).
    std::string message;
    KString text;
    KObjectSet unique("unique");
    // Left and Right have different names but children with equal ones. Only members of the set
    // are compared, so the check passes and leaves the text empty.
    unique.Add(left);
    unique.Add(right);
    EXPECT_TRUE(KMotionExportContext::CheckUniqueNames(&unique, text));
    EXPECT_TRUE(text.IsEmpty());
}

// Only C is in the set, yet its node needs the full chain of parents to keep its place. Root, A
// and B are built bare and unselected; C alone is selected and has an attribute.
TEST_F(MotionExport, AncestorsGetPlainNodesAndTheExportedModelItsAttribute)
{
    KModelRoot* root = Make<KModelRoot>(nullptr, "Root");
    KLimbNode* a = Make<KLimbNode>(root, "A");
    KLimbNode* b = Make<KLimbNode>(a, "B");
    KLimbNode* c = Make<KLimbNode>(b, "C");
    mModels.Add(c);
    KMotionFileSettings settings(Path("deep.bvh").c_str(), false);
    KMotionExportContext context;
    ASSERT_TRUE(context.Export(&mModels, mScene, &settings));
    // The context also records the ancestors it had to build: Root, A, B and C make 4.
    EXPECT_EQ(context.mExportedNodes.GetCount(), 4);
    EXPECT_EQ(mScene->GetRootNode()->GetChildCount(true), 4);
    sdk::KZelNode* top = mScene->GetRootNode()->GetChild(0);
    ASSERT_NE(top, nullptr);
    EXPECT_STREQ(top->GetName(), "Root");
    for (const char* name : {"Root", "A", "B", "C"}) {
        // The second argument makes the search go down the whole tree, which is needed because
        // only Root lies directly under the scene root.
        sdk::KZelNode* node = mScene->GetRootNode()->FindChild(name, true, false);
        ASSERT_NE(node, nullptr) << name;
        const bool exported = std::string(name) == "C";
        EXPECT_EQ(node->GetSelected(), exported) << name;
        EXPECT_EQ(node->GetNodeAttribute() != nullptr, exported) << name;
    }
    EXPECT_STREQ(mScene->GetRootNode()->FindChild("C", true, false)->GetParent()->GetName(), "B");

    // An ancestor exported later in the set gets its attribute then.
    mModels.Add(a);
    // A fresh SDK scene keeps the nodes of the first export out of the result. C still comes
    // before A in the set, so A is first built as a bare ancestor and completed when its own turn
    // comes.
    sdk::KZelScene* again = ZelAM_CreateSdkScene();
    KMotionExportContext second;
    ASSERT_TRUE(second.Export(&mModels, again, &settings));
    sdk::KZelNode* nodeA = again->GetRootNode()->FindChild("A", true, false);
    EXPECT_TRUE(nodeA->GetSelected());
    EXPECT_NE(nodeA->GetSkeleton(), nullptr);
    ZelAM_DestroySdkScene(again);
}

// Follows one animated channel through the whole path: host take, SDK curve, motion file, and an
// SDK scene read back from that file.
TEST_F(MotionExport, TakeAnimationReachesTheFileAndComesBack)
{
    KModelRoot* hips = Make<KModelRoot>(nullptr, "Hips");
    KLimbNode* chest = Make<KLimbNode>(hips, "Chest");
    mModels.Add(hips);
    mModels.Add(chest);
    KScene& hostScene = KCore::TheOne().GetScene();
    KTake* take = hostScene.GetCurrentTake(true);
    ASSERT_NE(take, nullptr);
    const sdk::KTime second(KTime::kOneSecond);
    // The take's own span sets the exported range, here 0 to 1 s, and the frame count below is
    // derived from it.
    take->SetLocalTimeSpan(KTimeSpan(0, second.Get()));
    KFCurveNode* node = take->GetAnimationNode(hips->GetLclTranslationProperty(), 0, true);
    ASSERT_NE(node, nullptr);
    ASSERT_GT(node->GetCount(), 0);
    // Only X gets a curve, so the two keys added here are all that SdkKeys can find after the
    // export.
    KFCurve* x = node->Get(0)->FCurveCreate();
    x->KeyAdd(0, 0.0f);
    x->KeyAdd(second.Get(), 30.0f);

    hips->SetSelected(true);
    const std::string path = Path("walk.bvh");
    KMotionFileSettings settings(path.c_str(), false);
    // The rate must be in the options before Export runs, because the export works out the frame
    // count from it.
    settings.mIOSettings->SetDoubleProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", 30.0);
    KMotionExportContext context;
    ASSERT_TRUE(context.Export(&mModels, mScene, &settings));
    // One second at 30 frames per second: 31 frames from the take's start.
    EXPECT_EQ(settings.mIOSettings->GetIntProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", 0), 31);
    sdk::KZelNode* hipsNode = mScene->GetRootNode()->FindChild("Hips", true, false);
    ASSERT_NE(hipsNode, nullptr);
    // The curve arrives with its two original keys and is not resampled to 31; sampling per frame
    // comes only with the motion file.
    EXPECT_EQ(SdkKeys(hipsNode->LclTranslation), 2);

    KZelAMStreamZelSdk writer(path.c_str(), 0);
    // The writer borrows the scene built above and does not build one from host models.
    writer.mScene = mScene;
    EXPECT_TRUE(writer.Export(&settings)) << writer.GetErrorText().Buffer();
    // The pointer is taken back because the fixture's destructor destroys this scene.
    writer.mScene = nullptr;
    KZelAMStreamZelSdk reader(path.c_str(), 1);
    ASSERT_TRUE(reader.Import(nullptr)) << reader.GetErrorText().Buffer();
    sdk::KZelNode* back = reader.mScene->GetRootNode()->FindChild("Hips", true, false);
    ASSERT_NE(back, nullptr);
    // A BVH file stores a value for every frame, not the original keys, so the test asks only that
    // some keys came back and not for exactly two.
    EXPECT_GT(SdkKeys(back->LclTranslation), 0);
}

// An optical model keeps marker data in segments. Those not assigned to a marker are exported as
// extra optical marker nodes, and the model's own sampling sets the frame range.
TEST_F(MotionExport, ASingleOpticalModelKeepsItsSamplingAndItsUnusedSegments)
{
    KModelOptical* optical = Make<KModelOptical>(nullptr, "Optical");
    for (int i = 0; i < 5; ++i)
        Make<KModelMarker>(optical, ("M" + std::to_string(i)).c_str(), 1);
    const KTime frame(KTime::kOneSecond / 30);
    std::vector<KModelOptical::KSample> samples;
    // Frames 0 to 60 inclusive make 61 samples, which cover exactly 2 s at 30 frames per second.
    for (int f = 0; f <= 60; ++f)
        samples.push_back({KTime(frame.Get() * f), 1.0 * f, 2.0, 3.0, f % 2 ? 1.0 : 0.0});
    optical->AddSegment("a", false, samples);
    // The flag marks segment b as assigned, so only a and c count as unused and give the two nodes
    // checked below.
    optical->AddSegment("b", true, samples);
    optical->AddSegment("c", false, samples);
    // No time span is set on the take; the range of 0 to 2 s comes from this sampling and leads to
    // 2 × 30 + 1 = 61 frames.
    optical->SetSampling(frame, KTime(0), KTime(KTime::kOneSecond * 2));
    mModels.Add(optical);

    KMotionFileSettings settings(Path("markers.c3d").c_str(), false);
    settings.mIOSettings->SetDoubleProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", 30.0);
    KMotionExportContext context;
    ASSERT_TRUE(context.Export(&mModels, mScene, &settings));
    // 2.0 s at 30 frames per second.
    EXPECT_EQ(settings.mIOSettings->GetIntProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", 0), 61);
    EXPECT_NEAR(settings.mIOSettings->mExportMotionInfo.GetFrameDuration().GetSecondDouble(), 1.0 / 30, 1e-6);
    // The export leaves the optical model on the scene's current take.
    EXPECT_EQ(optical->GetCurrentTake(), KCore::TheOne().GetScene().GetCurrentTake(true));

    sdk::KZelNode* node = mScene->GetRootNode()->FindChild("Optical", false, false);
    ASSERT_NE(node, nullptr);
    // The five marker models are not in the set and get no nodes. The two children are the unused
    // segments, and their numbers 6 and 7 go on from those five markers.
    ASSERT_EQ(node->GetChildCount(), 2);
    EXPECT_STREQ(node->GetChild(0)->GetName(), "*Unnamed_6");
    EXPECT_STREQ(node->GetChild(1)->GetName(), "*Unnamed_7");
    sdk::KZelNode* unnamed = node->GetChild(0);
    ASSERT_NE(unnamed->GetMarker(), nullptr);
    EXPECT_EQ(unnamed->GetMarker()->GetType(), sdk::KZelMarker::eMarkerOptical);
    EXPECT_TRUE(unnamed->GetSelected());
    // Every sample becomes a key on each of the three axes, 183 in all.
    EXPECT_EQ(SdkKeys(unnamed->LclTranslation), 3 * 61);

    // A second export into the same scene reuses the nodes.
    KMotionExportContext again;
    ASSERT_TRUE(again.Export(&mModels, mScene, &settings));
    EXPECT_EQ(node->GetChildCount(), 2);

    // Without the option nothing is added.
    sdk::KZelScene* other = ZelAM_CreateSdkScene();
    // The first export added the segments without this option being set, so they are exported by
    // default. It is switched off here and tried on a fresh scene, where no earlier nodes can hide
    // the effect.
    settings.mIOSettings->SetBoolProp("Export|AdvOptGrp|FileFormat|Motion_Base|MOTION_UNUSED_SEGMENTS", false);
    KMotionExportContext without;
    ASSERT_TRUE(without.Export(&mModels, other, &settings));
    EXPECT_EQ(other->GetRootNode()->FindChild("Optical", false, false)->GetChildCount(), 0);
    ZelAM_DestroySdkScene(other);
}

// Import has a short way that fills the segments of one optical model directly. The test writes
// two unused segments, reads them into another optical model, then checks each condition that
// rules this way out.
TEST_F(MotionExport, OneOpticalModelTakesTheSegmentRoadAndTwoTheFullImport)
{
    KModelOptical* optical = Make<KModelOptical>(nullptr, "Optical");
    const KTime frame(KTime::kOneSecond / 30);
    std::vector<KModelOptical::KSample> samples;
    for (int f = 0; f <= 10; ++f)
        samples.push_back({KTime(frame.Get() * f), 1.0 * f, 2.0, 3.0, 0.0});
    optical->AddSegment("a", false, samples);
    optical->AddSegment("b", false, samples);
    optical->SetSampling(frame, KTime(0), KTime(frame.Get() * 10));
    mModels.Add(optical);
    const std::string path = Path("markers.c3d");
    {
        // The inner scope ends the writer and its settings before the same path is opened for
        // reading.
        KMotionFileSettings settings(path.c_str(), false);
        settings.mIOSettings->SetDoubleProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", 30.0);
        KStreamMotion writer(path.c_str(), 0);
        // This stream is given the host models and builds the SDK scene itself during Export.
        writer.mHostObject = &mModels;
        ASSERT_TRUE(writer.Export(&settings)) << writer.GetErrorText().Buffer();
    }

    KMotionFileSettings settings(path.c_str(), true);
    settings.mIOSettings->SetBoolProp("Import|AdvOptGrp|FileFormat|Motion_Base|MotionAsOpticalSegments", true);
    KStreamMotion reader(path.c_str(), 1);
    // ReadFile only loads the file into reader.mScene. Nothing in the host changes until
    // ApplyToModels, which leaves room to ask which import applies.
    ASSERT_TRUE(reader.ReadFile(&settings)) << reader.GetErrorText().Buffer();
    KObjectSet one("one");
    KModelOptical* target = Make<KModelOptical>(nullptr, "Target");
    one.Add(target);
    // The short way needs the option switched on and a single optical model as the target. The two
    // checks at the end break one condition each and expect false.
    ASSERT_TRUE(KMotionImportContext::IsOpticalSegmentImport(&one, reader.mScene, &settings));
    KMotionImportOptions options;
    options.Init();
    options.mModels = &one;
    ASSERT_TRUE(reader.ApplyToModels(&settings, &options, true));
    EXPECT_EQ(target->GetSegmentCount(), 2);
    EXPECT_GT(target->GetRefreshCount(), 0);
    // The set still holds only the target, so the segments were added to it and no marker models
    // were made.
    EXPECT_EQ(one.GetCount(KTransformNode::ClassId), 1);

    KObjectSet two("two");
    two.Add(target);
    two.Add(Make<KModelOptical>(nullptr, "Second"));
    EXPECT_FALSE(KMotionImportContext::IsOpticalSegmentImport(&two, reader.mScene, &settings));
    settings.mIOSettings->SetBoolProp("Import|AdvOptGrp|FileFormat|Motion_Base|MotionAsOpticalSegments", false);
    EXPECT_FALSE(KMotionImportContext::IsOpticalSegmentImport(&one, reader.mScene, &settings));
}

TEST_F(MotionExport, MissingArgumentsAnswerFalse)
{
    KMotionFileSettings settings(Path("x.bvh").c_str(), false);
    // One context serves all the calls. Each passes a single null with the other arguments valid,
    // so every argument is shown to be tested on its own.
    KMotionExportContext context;
    EXPECT_FALSE(context.Export(nullptr, mScene, &settings));
    EXPECT_FALSE(context.Export(&mModels, nullptr, &settings));
    EXPECT_FALSE(context.Export(&mModels, mScene, nullptr));
    EXPECT_EQ(context.CreateNode(nullptr, mScene->GetRootNode(), true, true), nullptr);
}

// The stream must write the scene's current frame rate into the export options and leave the
// import option of the same name alone.
TEST_F(MotionExport, AStreamExportWritesItsFrameRateAmongTheExportOptions)
{
    KModelMarker* marker = Make<KModelMarker>(nullptr, "M1", 0);
    mModels.Add(marker);
    KTake* take = KCore::TheOne().GetScene().GetCurrentTake(true);
    take->SetLocalTimeSpan(KTimeSpan(0, KTime::kOneSecond));
    KeyTake(take, marker->GetLclTranslationProperty(), 0, 0.0f, 24.0f);
    // A writer that keeps the rate and the frame range the export engine gives it.
    const std::string path = Path("rate.c3d");
    KMotionFileSettings settings(path.c_str(), false);
    const char* const importRate = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate";
    // The import-side rate is noted first, so the later comparison holds whatever its default is.
    const double importBefore = settings.mIOSettings->GetDoubleProp(importRate, -1.0);
    // The scene's rate differs from the one the options were made with.
    const sdk::KTime::ETimeMode global = sdk::KTime::GetGlobalTimeMode();
    sdk::KTime::SetGlobalTimeMode(sdk::KTime::eTimeMode24);
    // If the option were 24 already, finding 24 after the export would prove nothing.
    ASSERT_NE(settings.mIOSettings->GetDoubleProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", 0), 24.0);
    KStreamMotion stream(path.c_str(), 0);
    stream.mHostObject = &mModels;
    const bool written = stream.Export(&settings);
    // The time mode is global to the process. The result is kept in a variable and the mode
    // restored before the assertion, because a failed assertion leaves the test at once.
    sdk::KTime::SetGlobalTimeMode(global);
    ASSERT_TRUE(written) << stream.GetErrorText().Buffer();
    EXPECT_DOUBLE_EQ(settings.mIOSettings->GetDoubleProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", 0),
                     24.0);
    EXPECT_DOUBLE_EQ(settings.mIOSettings->GetDoubleProp(importRate, -1.0), importBefore);
    // One second at the scene's 24 frames per second.
    EXPECT_EQ(settings.mIOSettings->GetIntProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", 0), 25);

    KMotionFileSettings back(path.c_str(), true);
    KZelAMStreamZelSdk reader(path.c_str(), 1);
    ASSERT_TRUE(reader.Import(&back)) << reader.GetErrorText().Buffer();
    EXPECT_NEAR(back.mIOSettings->mImportMotionInfo.GetFrameDuration().GetSecondDouble(), 1.0 / 24, 1e-6);
    sdk::KTime start, stop;
    ASSERT_TRUE(reader.mScene->GetRootNode()->GetAnimationInterval(start, stop));
    // The 25 frames have 24 gaps of 1/24 s between them, so first key to last key is exactly one
    // second.
    EXPECT_NEAR(stop.GetSecondDouble() - start.GetSecondDouble(), 1.0, 1e-6);
}

// Occlusion has both a static value and keys, and the two travel separately. The test exports
// them, shows that the gaps option drops the keys, then imports them into an emptied host scene.
TEST_F(MotionExport, AnOpticalMarkersOcclusionCrossesBothWaysUnlessGapsAreValidData)
{
    KModelMarker* marker = Make<KModelMarker>(nullptr, "M1", 1);
    mModels.Add(marker);
    KScene& hostScene = KCore::TheOne().GetScene();
    KTake* take = hostScene.GetCurrentTake(true);
    take->SetLocalTimeSpan(KTimeSpan(0, KTime::kOneSecond));
    KeyTake(take, marker->GetLclTranslationProperty(), 0, 0.0f, 10.0f);
    KeyTake(take, marker->GetOcclusionProperty(), 0, 0.0f, 1.0f);
    // The value 0.25 lies apart from the keyed 0 and 1, so finding it later shows that the static
    // value was carried and not read from a key.
    marker->GetOcclusionProperty()->SetDouble(0.25);

    const std::string path = Path("markers.c3d");
    KMotionFileSettings settings(path.c_str(), false);
    KMotionExportContext context;
    ASSERT_TRUE(context.Export(&mModels, mScene, &settings));
    sdk::KZelNode* node = mScene->GetRootNode()->FindChild("M1", false, false);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->GetMarker(), nullptr);
    sdk::KZelProperty* occlusion = node->GetMarker()->GetOcclusion();
    ASSERT_NE(occlusion, nullptr);
    EXPECT_EQ(SdkKeys(*occlusion), 2);
    EXPECT_DOUBLE_EQ(SdkValue(occlusion), 0.25);

    // The second export gets its own scene because mScene, with its occlusion keys, is the source
    // of the import further down.
    sdk::KZelScene* gaps = ZelAM_CreateSdkScene();
    settings.mIOSettings->SetBoolProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionGapsAsValidData", true);
    KMotionExportContext valid;
    ASSERT_TRUE(valid.Export(&mModels, gaps, &settings));
    sdk::KZelNode* gapsNode = gaps->GetRootNode()->FindChild("M1", false, false);
    EXPECT_EQ(SdkKeys(*gapsNode->GetMarker()->GetOcclusion()), 0);
    ZelAM_DestroySdkScene(gaps);

    // Back into a fresh take, over a value the user left unkeyed.
    hostScene.Reset();
    KTake* fresh = hostScene.GetCurrentTake(true);
    // Clearing the value first means that 0.25 after the import can only have come from the SDK
    // scene.
    marker->GetOcclusionProperty()->SetDouble(0.0);
    const double candidate[3] = {5, 5, 5};
    KFCurveNode* translation = fresh->GetAnimationNode(marker->GetLclTranslationProperty(), 0, true);
    // A candidate is a value set on the node but not yet keyed. The import has to drop it, or it
    // would hide the imported curve when the node is evaluated.
    translation->CandidateSet(candidate, 3);
    KMotionFileSettings importSettings(path.c_str(), true);
    KObjectSet targets("targets");
    targets.Add(marker);
    KMotionImportContext import;
    // The source is mScene as the export above left it; no stream writes a file in this test.
    ASSERT_TRUE(import.Import(&targets, mScene, &importSettings, 0, false, false, false, false, true, false, false,
                              true));
    EXPECT_EQ(HostKeys(fresh, marker->GetOcclusionProperty()), 2);
    EXPECT_DOUBLE_EQ(marker->GetOcclusionProperty()->GetDouble(), 0.25);
    EXPECT_FALSE(translation->IsCandidate());
    double values[3] = {0, 0, 0};
    translation->Evaluate(values, 3, KTime(KTime::kOneSecond));
    EXPECT_NEAR(values[0], 10.0, 1e-4);
}

// The reach of an effector is tested with animation put directly on the exported SDK marker:
// translation reach is given two keys, rotation reach only a static value.
TEST_F(MotionExport, AnEffectorTakesItsReachFromTheFile)
{
    KModelMarker* effector = KIKEffectorCreate("Effector");
    // The effector comes from its own factory and not from Make, so it is added to the host's main
    // entity by hand.
    KEntity_GetMain()->ObjectAdd(effector);
    mModels.Add(effector);
    KMotionFileSettings settings(Path("reach.c3d").c_str(), false);
    KMotionExportContext context;
    ASSERT_TRUE(context.Export(&mModels, mScene, &settings));
    sdk::KZelMarker* marker = mScene->GetRootNode()->FindChild("Effector", false, false)->GetMarker();
    ASSERT_NE(marker, nullptr);
    ASSERT_EQ(marker->GetType(), sdk::KZelMarker::eMarkerIKEffector);
    sdk::KZelAnimLayer* layer = FirstLayer(mScene);
    ASSERT_NE(layer, nullptr);
    KFCurve keys;
    keys.KeyAdd(0, 20.0f);
    keys.KeyAdd(KTime::kOneSecond, 80.0f);
    sdk::KZelAnimCurveNode* reachNode = layer->CreateCurveNode(*marker->GetIKReachTranslation());
    ASSERT_NE(reachNode, nullptr);
    // Copies the host curve's two keys into a new SDK curve on the first layer, so the import
    // finds an animated reach.
    ZelAM_ExportCurve(reachNode->CreateCurve("IK Reach Translation", 0U), &keys, true);
    const double rotation = 50.0;
    marker->GetIKReachRotation()->Set(&rotation, sdk::eZelTypeDouble);

    // The reset leaves the current take without animation, so the keys counted below must come
    // from the import.
    KCore::TheOne().GetScene().Reset();
    KMotionFileSettings importSettings(Path("reach.c3d").c_str(), true);
    KObjectSet targets("targets");
    targets.Add(effector);
    KMotionImportContext import;
    ASSERT_TRUE(import.Import(&targets, mScene, &importSettings, 0, false, false, false, false, true, false, false,
                              true));
    KTake* take = KCore::TheOne().GetScene().GetCurrentTake(true);
    EXPECT_EQ(HostKeys(take, effector->GetIKReachTranslationProperty()), 2);
    EXPECT_DOUBLE_EQ(effector->GetIKReachRotationProperty()->GetDouble(), 50.0);
    // The file does not animate the rotation reach: no empty animation for it.
    EXPECT_EQ(take->GetAnimationNode(effector->GetIKReachRotationProperty(), 0, false), nullptr);
}

// A file marker is matched by name to an optical marker of the host. Its motion then goes into the
// segment of the same name on the parent optical model, sampled once per frame.
TEST_F(MotionExport, APlainMarkerOnAnOpticalMarkerFillsTheSegmentOfItsName)
{
    // The file: a plain marker moving 0 to 30 over one second.
    KModelMarker* source = Make<KModelMarker>(nullptr, "M1", 0);
    mModels.Add(source);
    KTake* take = KCore::TheOne().GetScene().GetCurrentTake(true);
    KeyTake(take, source->GetLclTranslationProperty(), 0, 0.0f, 30.0f);
    KMotionFileSettings settings(Path("plain.c3d").c_str(), false);
    KMotionExportContext context;
    ASSERT_TRUE(context.Export(&mModels, mScene, &settings));

    // The host: an optical marker of that name below an optical model with a segment for it.
    KCore::TheOne().GetScene().Reset();
    KModelOptical* optical = Make<KModelOptical>(nullptr, "Optical");
    KModelMarker* target = Make<KModelMarker>(optical, "M1", 1);
    // This segment takes index 0, so a search that simply used the first one would fail the checks
    // on both segments.
    optical->AddSegment("Other", false, {});
    const int segment = optical->AddSegment("M1", false, {});
    KMotionFileSettings importSettings(Path("plain.c3d").c_str(), true);
    // The sampling rate comes from the import settings: one second at 30 frames per second gives
    // samples 0 to 30, or 31.
    importSettings.mIOSettings->mImportMotionInfo.SetTimeMode(sdk::KTime::eTimeMode30, 0.0);
    KObjectSet targets("targets");
    targets.Add(target);
    KMotionImportContext import;
    // The kinds differ, so only a match that ignores them lays the file's marker on it.
    ASSERT_TRUE(import.Import(&targets, mScene, &importSettings, 0, false, true, false, false, true, false, false,
                              true));
    EXPECT_TRUE(optical->IsSegmentAssigned(segment));
    EXPECT_FALSE(optical->IsSegmentAssigned(0));
    const std::vector<KModelOptical::KSample>* samples = optical->GetSegmentSamples(segment);
    ASSERT_NE(samples, nullptr);
    // One sample per frame at 30 frames per second, the last on the last key.
    ASSERT_EQ(samples->size(), 31U);
    EXPECT_EQ(samples->back().mTime.Get(), KTime::kOneSecond);
    EXPECT_NEAR(samples->back().mX, 30.0, 1e-3);
    // Sample 15 lies at half a second, halfway from 0 to 30, so about 15 is expected. The
    // tolerance leaves room for the interpolation between the two keys.
    EXPECT_NEAR((*samples)[15].mX, 15.0, 0.5);

    // A marker without translation keys, or a segment outside the model, copies nothing.
    KModelMarker* still = Make<KModelMarker>(optical, "Still", 1);
    EXPECT_FALSE(CopyToOpticalSegment(optical, segment, still, KCore::TheOne().GetScene().GetCurrentTake(true),
                                      KTime(KTime::kOneSecond / 30)));
    // The model has segments 0 and 1 only, so index 7 must be refused even though this marker has
    // keys.
    EXPECT_FALSE(CopyToOpticalSegment(optical, 7, target, KCore::TheOne().GetScene().GetCurrentTake(true),
                                      KTime(KTime::kOneSecond / 30)));
}

// An optical marker driven by a constraint is exported with the constraint's curve in place of its
// own. A plain marker keeps its own keys even with the same connections.
TEST_F(MotionExport, AConstrainedOpticalMarkerExportsWhatTheConstraintDrives)
{
    KTake* take = KCore::TheOne().GetScene().GetCurrentTake(true);
    auto* constraint = new KConstraint("Follow", "Position");
    KEntity_GetMain()->ObjectAdd(constraint);
    // The constraint's output is an animatable property of its own and can be keyed like a model's
    // translation. Its end value of 50 differs from the marker's 10 and the other model's 70, so
    // the exported value tells which source was used.
    KProperty* output =
        constraint->PropertyCreate("Translation", KDataTypeLclTranslation::DataType, kPropertyAnimatable, true);
    KeyTake(take, output, 0, 0.0f, 50.0f);
    // A property of another object feeding the marker drives nothing.
    KModelNull* other = Make<KModelNull>(nullptr, "Other");
    KeyTake(take, other->GetLclTranslationProperty(), 0, 0.0f, 70.0f);
    const struct
    {
        const char* mName;
        int mKind;
        float mEnd;
    } cases[] = {{"Optical", 1, 50.0f}, {"Plain", 0, 10.0f}};
    for (const auto& c : cases) {
        KModelMarker* marker = Make<KModelMarker>(nullptr, c.mName, c.mKind);
        KeyTake(take, marker->GetLclTranslationProperty(), 0, 0.0f, 10.0f);
        // The unrelated source is connected first, so the export cannot just take the first
        // connection; it has to find the one that belongs to a constraint.
        marker->GetLclTranslationProperty()->ConnectSrc(other->GetLclTranslationProperty());
        marker->GetLclTranslationProperty()->ConnectSrc(output);
        mModels.Add(marker);
    }
    KMotionFileSettings settings(Path("driven.c3d").c_str(), false);
    KMotionExportContext context;
    ASSERT_TRUE(context.Export(&mModels, mScene, &settings));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        sdk::KZelNode* node = mScene->GetRootNode()->FindChild(c.mName, false, false);
        ASSERT_NE(node, nullptr);
        sdk::KZelAnimCurveNode* curves = node->LclTranslation.GetCurveNode(false);
        sdk::KZelAnimCurve* x = curves ? curves->GetCurve(0U) : nullptr;
        ASSERT_NE(x, nullptr);
        ASSERT_EQ(x->KeyGetCount(), 2);
        // The second key decides the case, as all the curves start at 0: 50 for the optical
        // marker, 10 for the plain one.
        EXPECT_FLOAT_EQ(x->KeyGetValue(1), c.mEnd);
    }
    // The constraint's own animation is untouched by the copy the export made.
    EXPECT_EQ(HostKeys(take, output), 2);
}
