/*
 * Exercises scenes and documents through their public interface: what a new scene contains, what
 * emptying, copying and destroying do to it, and how references, takes, cameras and time-warp sets
 * behave. The fixture tests share one pattern: objects are made on the fixture's manager or inside
 * a scene, changed, checked, then destroyed by hand, so the order of the closing Destroy calls
 * belongs to the test. Larger tests mirror the expected lists in vectors and compare them with the
 * scene after each round of changes. The last test makes its own manager under a counting
 * allocator, so it can demand that no block is left.
 */
#include "../support/countingallocator.h"
#include "../support/managerfixture.h"
#include "describeobject.h"

#include "animation/kzelanimevalclassic.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "core/kzelperipheral.h"
#include "geometry/kzelline.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelsurfacephong.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelcharacterpose.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelmarker.h"
#include "scene/kzelnode.h"
#include "scene/kzelobjectwatch.h"
#include "scene/kzelscene.h"
#include "scene/kzelskeleton.h"
#include "scene/kzeltakeinfo.h"
#include "scene/kzelthumbnail.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace zeltest;

namespace {

using SceneTest = ManagerTest;

zelVectorTemplate3<double> V(double x, double y, double z) { return zelVectorTemplate3<double>(x, y, z); }

/// A peripheral that refuses everything.
class RefusingPeripheral : public KZelPeripheral
{
public:
    void Clear() override {}
    // Both the asking and the doing methods refuse, so the failure a document reports doesn't
    // depend on which of them it calls first.
    bool StoreContent(KZelObject*) override { return false; }
    bool RestoreContent(KZelObject*) override { return false; }
    bool CanStore(KZelObject*) override { return false; }
    bool CanRestore(KZelObject*) override { return false; }
};

TEST_F(SceneTest, ANewSceneHoldsItsRootNodeAndGlobalSettings)
{
    KZelScene* scene = KZelScene::Create(mManager, "scene");
    ASSERT_NE(scene, nullptr);
    // The two members have fixed places, the root node at 0 and the global settings at 1. ASSERT
    // stops the test here, because the indexed reads below need both.
    ASSERT_EQ(scene->GetSrcObjectCount(), 2);
    EXPECT_EQ(scene->GetSrcObject(0), scene->GetRootNode());
    EXPECT_STREQ(scene->GetRootNode()->GetName(), "RootNode");
    EXPECT_EQ(scene->GetSrcObject(1), &scene->GetGlobalSettings());
    EXPECT_EQ(scene->GetNodeCount(), 1);
    EXPECT_NE(scene->GetSceneInfo(), nullptr);
    EXPECT_FALSE(scene->GetSceneInfo()->GetScene()) << "the information object is not a member";
    EXPECT_EQ(KZelGlobalCameraSettings::GetProducerCamerasCount(), 7);

    // Settings taken out by hand come back: a scene always answers some.
    KZelGlobalSettings* settings = &scene->GetGlobalSettings();
    // The pointer is dead from here on. The next check therefore goes through the scene again and
    // compares a name, not an address that could have been reused.
    settings->Destroy();
    EXPECT_STREQ(scene->GetGlobalSettings().GetName(), "GlobalSettings");
    scene->Destroy();
}

TEST_F(SceneTest, EvaluatorIsMadeOnceAndNeverAnsweredDead)
{
    KZelScene* scene = KZelScene::Create(mManager, "scene");
    // The evaluator is made by this first request, connected to the scene as a source object, and
    // answered again by later requests. That is why the count of evaluators stays at 1 after
    // several calls.
    KZelAnimEvaluator* made = scene->GetEvaluator();
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetName(), "ZelSdkDefaultEvaluator");
    EXPECT_TRUE(made->Is(KZelAnimEvalClassic::ClassId));
    EXPECT_TRUE(scene->IsConnectedSrcObject(made));
    EXPECT_EQ(scene->GetEvaluator(), made);
    EXPECT_EQ(scene->GetSrcObjectCount(KZelAnimEvaluator::ClassId), 1);

    // Setting null doesn't leave the scene without an evaluator: the one connected as a member is
    // answered again.
    scene->SetEvaluator(nullptr);
    EXPECT_EQ(scene->GetEvaluator(), made);
    // Made on the manager, not in the scene, so that a connection found below could only come from
    // SetEvaluator itself.
    KZelAnimEvalClassic* loose = KZelAnimEvalClassic::Create(mManager, "loose");
    scene->SetEvaluator(loose);
    EXPECT_EQ(scene->GetEvaluator(), loose);
    EXPECT_FALSE(scene->IsConnectedSrcObject(loose)) << "neither connected nor owned";

    // Destroyed: the member evaluator is found again.
    loose->Destroy();
    EXPECT_EQ(scene->GetEvaluator(), made);
    // Taken out of the scene: a new one is made.
    scene->DisconnectSrcObject(made);
    KZelAnimEvaluator* again = scene->GetEvaluator();
    // The disconnected evaluator is still alive here, so the two addresses must differ if a new
    // one was made. Destroying it earlier would let its block be reused and make this comparison
    // meaningless.
    EXPECT_NE(again, made);
    EXPECT_TRUE(scene->IsConnectedSrcObject(again));
    made->Destroy();
    again->Destroy();
    // Now both a former and the current member are gone, so the scene can neither remember nor
    // find one. Only existence and connection are checked, since the address may repeat an old
    // one.
    KZelAnimEvaluator* third = scene->GetEvaluator();
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(scene->IsConnectedSrcObject(third));
    scene->Destroy();
}

TEST_F(SceneTest, DocumentPathsAndCircles)
{
    KZelDocument* a = KZelDocument::Create(mManager, "A");
    KZelDocument* b = KZelDocument::Create(a, "B");
    KZelDocument* c = KZelDocument::Create(b, "C");
    EXPECT_EQ(a->GetPathToRootDocument(), "A");
    EXPECT_EQ(c->GetPathToRootDocument(), "A::B::C");
    EXPECT_TRUE(a->IsARootDocument());
    EXPECT_FALSE(c->IsARootDocument());
    KArrayTemplate<KZelDocument*> path;
    path.Add(c);
    c->GetDocumentPathToRootDocument(path, false);
    // Three documents on the path (A, B, C) plus the entry added beforehand make four. The path is
    // put in front, from the root down, and the false argument leaves the old content in the
    // array.
    ASSERT_EQ(path.GetCount(), 4);
    EXPECT_EQ(path.GetAt(0), a);
    EXPECT_EQ(path.GetAt(3), c) << "what the array held stays behind";
    EXPECT_EQ(KZelDocument::Create(static_cast<KZelObject*>(nullptr), "none"), nullptr);

    // A document nested in itself, through another: each is named once.
    a->SetDocument(c);
    // The chain is now closed: A lies in C, C in B and B in A. A walk upwards has to stop when it
    // meets a document again. From C it visits C, B, A and reads "A::B::C"; from A it visits A, C,
    // B and reads "B::C::A".
    ASSERT_EQ(a->GetDocument(), c);
    EXPECT_EQ(c->GetPathToRootDocument(), "A::B::C");
    EXPECT_EQ(a->GetPathToRootDocument(), "B::C::A");
    KArrayTemplate<KZelDocument*> referenced;
    // Nothing here was cloned as a reference, so the answer is zero. The call also has to come to
    // an end although the documents contain one another.
    EXPECT_EQ(a->GetReferencedDocuments(referenced), 0);
    EXPECT_EQ(a->GetReferencingObjects(nullptr, *reinterpret_cast<KArrayTemplate<KZelObject*>*>(&referenced)), 0);
    for (KZelDocument* d : {c, b, a})
        d->Destroy();
}

// References found through members and through sub-documents, each once.
TEST_F(SceneTest, ReferencesBetweenDocuments)
{
    KZelDocument* library = KZelDocument::Create(mManager, "library");
    KZelDocument* user = KZelDocument::Create(mManager, "user");
    KZelDocument* sub = KZelDocument::Create(user, "sub");
    KZelObject* original = KZelObject::Create(library, "original");
    // A reference clone keeps a link to its original, and that link is what the queries below
    // follow. One clone lies directly in the user document, the other one level deeper.
    KZelObject* direct = original->Clone(KZelObject::eZelCloneReference, user);
    KZelObject* nested = original->Clone(KZelObject::eZelCloneReference, sub);
    ASSERT_TRUE(direct && nested);
    ASSERT_EQ(nested->GetReferenceTo(), original);

    KArrayTemplate<KZelDocument*> documents;
    // Put in to show that the query empties the array first: afterwards the library is at index 0,
    // not behind this entry.
    documents.Add(user);
    EXPECT_EQ(user->GetReferencedDocuments(documents), 1);
    EXPECT_EQ(documents.GetAt(0), library);
    // The nested document counts in its own right, so two answers come from one top-level user:
    // the user itself and then its sub-document.
    EXPECT_EQ(library->GetReferencingDocuments(documents), 2);
    EXPECT_EQ(documents.GetAt(0), user);
    EXPECT_EQ(documents.GetAt(1), sub);

    KArrayTemplate<KZelObject*> objects;
    // Two clones lead to the same original, so a count of links would give 2 where a count of
    // objects gives 1.
    EXPECT_EQ(user->GetReferencedObjects(library, objects), 1) << "the original, once";
    EXPECT_EQ(objects.GetAt(0), original);
    EXPECT_EQ(library->GetReferencingObjects(user, objects), 2);
    EXPECT_EQ(objects.GetAt(0), nested) << "the sub-document is the user's first source";
    EXPECT_EQ(objects.GetAt(1), direct);
    // The array still holds two objects from the query before. A null document gives zero results
    // and also leaves the array empty, so no stale entries can be read as an answer.
    EXPECT_EQ(user->GetReferencedObjects(nullptr, objects), 0);
    EXPECT_EQ(objects.GetCount(), 0);
    EXPECT_EQ(library->GetReferencedDocuments(documents), 0);
    // Clones go before their original and contents before the documents around them, so no pointer
    // in the list can already be gone when its turn comes.
    for (KZelObject* object : {nested, direct, original, static_cast<KZelObject*>(sub), static_cast<KZelObject*>(user),
                               static_cast<KZelObject*>(library)})
        object->Destroy();
}

TEST_F(SceneTest, AnimStacksAndTakeDescriptions)
{
    KZelDocument* document = KZelDocument::Create(mManager, "document");
    ASSERT_TRUE(document->CreateAnimStack("T"));
    // Names of stacks are unique within a document. The refusal leaves an error id and a text
    // naming the stack, and the count below shows that no second stack was added.
    EXPECT_FALSE(document->CreateAnimStack("T"));
    EXPECT_EQ(document->GetLastErrorID(), KZelDocument::eTakeError);
    EXPECT_STREQ(document->GetLastErrorString(), "An AnimStack with this name already exists: T");
    EXPECT_FALSE(document->CreateAnimStack(nullptr));
    ASSERT_EQ(document->GetSrcObjectCount(KZelAnimStack::ClassId), 1);
    KZelAnimStack* stack = KZelCheckedCast<KZelAnimStack>(document->GetSrcObject(KZelAnimStack::ClassId, 0));
    // A new stack isn't empty: it arrives with one animation layer, named "Layer0".
    ASSERT_EQ(stack->GetMemberCount(), 1);
    EXPECT_STREQ(stack->GetMember(0)->GetName(), "Layer0");
    EXPECT_TRUE(stack->GetMember(0)->Is(KZelAnimLayer::ClassId));

    KArrayTemplate<KString*> names;
    // The filled array must not keep this entry: one stack gives a count of one. The string is
    // allocated from the SDK's allocator, the same one that ZelSdkFreeObject gives the result back
    // to.
    names.Add(new (ZelSdkMalloc(sizeof(KString))) KString("stale"));
    document->FillAnimStackNameArray(names);
    ASSERT_EQ(names.GetCount(), 1);
    EXPECT_EQ(*names.GetAt(0), "T");
    // The strings handed out belong to the caller, who frees each of them.
    ZelSdkFreeObject(names.GetAt(0));

    KZelTakeInfo info;
    info.mName = "missing";
    // A description is only accepted for a stack that exists under its name. The refused one isn't
    // stored either, as the lookup that follows shows.
    EXPECT_FALSE(document->SetTakeInfo(info));
    EXPECT_EQ(document->GetTakeInfo(KString("missing")), nullptr);

    KZelThumbnail* thumbnail = KZelThumbnail::Create(mManager, "thumbnail");
    info.mName = "T";
    info.mDescription = "first";
    info.mLocalTimeSpan = KTimeSpan(KTime(10), KTime(20));
    // The thumbnail is made on the manager and only pointed to by the description, so the test
    // destroys it itself at the end.
    info.SetTakeThumbnail(thumbnail);
    ASSERT_TRUE(document->SetTakeInfo(info));
    KZelTakeInfo* stored = document->GetTakeInfo(KString("T"));
    ASSERT_NE(stored, nullptr);
    // The document keeps a copy of its own, which lets the same local description be changed and
    // passed in again below.
    EXPECT_NE(stored, &info);
    EXPECT_EQ(stack->GetLocalTimeSpan(), KTimeSpan(KTime(10), KTime(20))) << "the stack is reset from it";
    EXPECT_EQ(stack->GetTakeThumbnail(), thumbnail);
    EXPECT_EQ(stack->FindProperty("Description").GetName(), "Description");

    info.mDescription = "second";
    ASSERT_TRUE(document->SetTakeInfo(info));
    // The lookup is by name and a second description under "T" writes into the stored object, so
    // pointers obtained earlier stay valid and show the new text.
    EXPECT_EQ(document->GetTakeInfo(KString("T")), stored) << "replaced, not appended";
    EXPECT_EQ(stored->mDescription, "second");

    // Without a description a stack forgets its texts and spans but keeps its thumbnail.
    stack->Reset(nullptr);
    // The span of 10 to 20 taken from the description is back to a default-constructed one.
    EXPECT_EQ(stack->GetLocalTimeSpan(), KTimeSpan());
    EXPECT_EQ(stack->GetTakeThumbnail(), thumbnail);

    EXPECT_TRUE(document->RemoveAnimStack("T"));
    // The second removal of the same name finds nothing and answers false, as a null name does.
    EXPECT_FALSE(document->RemoveAnimStack("T"));
    EXPECT_FALSE(document->RemoveAnimStack(nullptr));
    EXPECT_NE(document->GetTakeInfo(KString("T")), nullptr) << "descriptions outlive their stacks";
    document->Clear();
    EXPECT_NE(document->GetTakeInfo(KString("T")), nullptr) << "and a Clear";
    EXPECT_EQ(document->GetDocumentInfo(), nullptr);
    thumbnail->Destroy();
    document->Destroy();
}

TEST_F(SceneTest, ContentOffloadingThroughTheDocument)
{
    KZelDocument* document = KZelDocument::Create(mManager, "document");
    // The document is still empty, so the lack of a peripheral isn't noticed: there is no object
    // that would need one.
    EXPECT_EQ(document->UnloadContent(), 0);
    EXPECT_EQ(document->GetLastErrorID(), -1) << "nothing to do is no error";
    KZelObject::Create(document, "a");
    KZelObject::Create(document, "b");
    // The same call with two objects inside now fails for want of a peripheral. Zero is returned
    // in both cases, so only the last error tells them apart.
    EXPECT_EQ(document->UnloadContent(), 0);
    EXPECT_EQ(document->GetLastErrorID(), KZelDocument::eMissingPeripheral);
    EXPECT_STREQ(document->GetError().GetErrorString(4), "There is no Off-load peripheral associated to the Document.");

    // A local object whose address is handed to the document. It has to live as long as the
    // document may call it, which holds here because the document is destroyed before the function
    // ends.
    RefusingPeripheral refusing;
    document->SetPeripheral(&refusing);
    EXPECT_EQ(document->UnloadContent(), 0);
    EXPECT_EQ(document->GetLastErrorID(), KZelDocument::eObjectPeripheralFailure);
    document->SetPeripheral(NULL_PERIPHERAL);
    // The result counts the objects off-loaded by this call, here "a" and "b". A second call finds
    // both already out and answers 0.
    EXPECT_EQ(document->UnloadContent(), 2);
    EXPECT_EQ(document->UnloadContent(), 0) << "already off-loaded";
    EXPECT_EQ(document->LoadContent(), 0) << "the null peripheral keeps nothing";
    document->Destroy();
}

TEST_F(SceneTest, ClearKeepsTheRootNodeAndTheTimeWarpSets)
{
    KZelScene* scene = KZelScene::Create(mManager, "scene");
    KZelNode* root = scene->GetRootNode();
    KZelNode* child = KZelNode::Create(scene, "child");
    ASSERT_TRUE(root->AddChild(child));
    KZelGlobalSettings* settings = &scene->GetGlobalSettings();
    // Set to metres so that the centimetres found after the Clear prove a reset and not just an
    // untouched default.
    settings->SetSystemUnit(KZelSystemUnit::m);
    // A freed block may be handed out again: a fresh object is told by its id, not its address.
    const uint64_t settingsId = settings->GetUniqueID();
    ASSERT_TRUE(scene->CreateAnimStack("take"));
    KZelTakeInfo info;
    info.mName = "take";
    ASSERT_TRUE(scene->SetTakeInfo(info));
    KSet* set = scene->AddTakeTimeWarpSet("take");
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(set->Add(1, 2));
    scene->GlobalTimeSettings().AddTimeMarker({});
    scene->GlobalLightSettings().SetFogEnable(true);
    KZelCamera* top = scene->GlobalCameraSettings().GetCameraProducerTop();
    top->SetFarPlane(10.0);
    // Counted last, so that everything made above is included. The Clear removes five objects
    // (child, stack, layer, settings, information) and makes one (settings), so the count must
    // fall by 5 - 1 = 4.
    const int listed = mManager->GetObjectCount();

    scene->Clear();
    EXPECT_EQ(scene->GetRootNode(), root);
    EXPECT_EQ(root->GetChildCount(), 0);
    // The new settings are already connected at this point, before anything has asked for them;
    // the root node is the other member.
    EXPECT_EQ(scene->GetSrcObjectCount(), 2);
    EXPECT_NE(scene->GetGlobalSettings().GetUniqueID(), settingsId) << "a fresh object";
    EXPECT_EQ(scene->GetGlobalSettings().GetSystemUnit(), KZelSystemUnit::cm);
    EXPECT_EQ(scene->GetTakeInfo(KString("take")), nullptr);
    // The set is still found although the take and its description are gone: time-warp sets aren't
    // members and don't go with them.
    EXPECT_EQ(scene->GetTakeTimeWarpSet("take"), set);
    EXPECT_EQ(scene->GetSceneInfo(), nullptr);
    EXPECT_EQ(scene->GlobalTimeSettings().GetTimeMarkerCount(), 0);
    EXPECT_FALSE(scene->GlobalLightSettings().GetFogEnable());
    EXPECT_EQ(scene->GlobalCameraSettings().GetCameraProducerTop(), top) << "producer cameras survive";
    // The camera object is the same but its far plane of 10 is back at the default.
    EXPECT_EQ(top->GetFarPlane(), 30000.0);
    // Gone: the child, the stack with its layer, the old settings, the information object;
    // made: the new settings.
    EXPECT_EQ(mManager->GetObjectCount(), listed - 4);
    // Asked for only after the object count, because an evaluator is made on request and would
    // have raised it by one.
    EXPECT_NE(scene->GetEvaluator(), nullptr);
    scene->Destroy();
}

TEST_F(SceneTest, ClearResetsAChangedProducerCameraAndItsNode)
{
    // Emptying a scene brings a producer camera and its node back to a fresh camera's state,
    // whatever was changed on them, on their properties' infos or on the class default.
    struct Case
    {
        const char* mWhat;
        std::function<void(KZelCamera&)> mChange;
        // Left empty where the Clear itself reverts the change. It is filled only for the class
        // default, which lies outside the camera and therefore isn't put back by emptying a scene.
        std::function<void(KZelCamera&)> mUndo;
    };
    const Case cases[] = {
        {"a value", [](KZelCamera& c) { c.FocusDistance.Set(3.0); }, nullptr},
        {"a value given back", [](KZelCamera& c) { c.FarPlane.SetValueInheritType(eZelInherited); }, nullptr},
        {"a flag", [](KZelCamera& c) { c.Roll.ModifyFlag(ZelPropertyFlags::eZelAnimatable, false); }, nullptr},
        {"a limit", [](KZelCamera& c) { c.FieldOfView.SetMax(90.0); }, nullptr},
        {"a property destroyed", [](KZelCamera& c) { c.TurnTable.Destroy(); }, nullptr},
        {"its node", [](KZelCamera& c) { c.GetNode()->LclTranslation.Set(V(1.0, 2.0, 3.0)); }, nullptr},
        {"the class default",
         [](KZelCamera& c) {
             // This is the property on the class, shared by the cameras of this type, not the one
             // on the instance. A camera that merely inherits its value would show 7 after the
             // Clear.
             KZelTypedProperty<double> shared = c.GetClassRootProperty().Find("FocusDistance");
             shared.Set(7.0);
         },
         [](KZelCamera& c) {
             KZelTypedProperty<double> shared = c.GetClassRootProperty().Find("FocusDistance");
             // Puts the shared default back, so that the changed value doesn't reach cameras used
             // after this case.
             shared.Set(200.0);
         }},
    };
    KZelScene* scene = KZelScene::Create(mManager, "scene");
    KZelGlobalCameraSettings& cameras = scene->GlobalCameraSettings();
    KZelCamera* top = cameras.GetCameraProducerTop();
    // The text taken from the untouched camera is the yardstick for all cases, so a difference in
    // whatever Describe prints shows up without being named here.
    const std::string camera = Describe(*top);
    const std::string node = Describe(*top->GetNode());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        // Starts each case from the reset state, so a failure in one case isn't carried into the
        // next. The Clear after the change is the one under test.
        scene->Clear();
        c.mChange(*top);
        scene->Clear();
        EXPECT_EQ(Describe(*top), camera);
        EXPECT_EQ(Describe(*top->GetNode()), node);
        // An empty std::function tests as false and would throw if called.
        if (c.mUndo)
            c.mUndo(*top);
    }
    scene->Destroy();
}

TEST_F(SceneTest, ProducerCamerasAndCameraSettings)
{
    KZelScene* scene = KZelScene::Create(mManager, "scene");
    KZelGlobalCameraSettings& cameras = scene->GlobalCameraSettings();
    KZelCamera* top = cameras.GetCameraProducerTop();
    KZelCamera* perspective = cameras.GetCameraProducerPerspective();
    ASSERT_NE(top, nullptr);
    ASSERT_NE(perspective, nullptr);
    EXPECT_EQ(top->Position.Get(), V(0, 4000, 0));
    EXPECT_EQ(top->UpVector.Get(), V(0, 0, -1));
    EXPECT_EQ(top->ProjectionType.Get(), KZelCamera::eORTHOGONAL);
    EXPECT_EQ(top->GetNearPlane(), 1.0);
    EXPECT_EQ(top->GetFarPlane(), 30000.0);
    EXPECT_EQ(perspective->GetNearPlane(), 10.0);
    EXPECT_EQ(perspective->GetFarPlane(), 4000.0);
    EXPECT_EQ(perspective->FieldOfView.Get(), 40.0);
    // The focal length must match the 40 degree field of view. It is the result of a calculation,
    // so it is compared with a small tolerance, unlike the values above that were set directly.
    EXPECT_DOUBLE_EQ(perspective->FocalLength.Get(), perspective->ComputeFocalLength(40.0));
    EXPECT_EQ(perspective->ProjectionType.Get(), KZelCamera::ePERSPECTIVE);

    KZelNode* topNode = top->GetNode();
    ASSERT_NE(topNode, nullptr);
    EXPECT_STREQ(topNode->GetName(), "Producer Top");
    EXPECT_EQ(topNode->LclTranslation.Get(), V(0, 4000, 0));
    EXPECT_EQ(topNode->GetCamera(), top);
    EXPECT_FALSE(topNode->GetVisibility());
    // Hidden by its Show property as well as by its visibility. This isn't common to all producer
    // cameras: the left one's node is shown.
    EXPECT_FALSE(topNode->Show.Get());
    EXPECT_TRUE(cameras.GetCameraProducerLeft()->GetNode()->Show.Get());
    EXPECT_EQ(perspective->GetNode()->LclTranslation.Get(), V(0, 0, 0)) << "the perspective node is not placed";
    EXPECT_EQ(topNode->GetScene(), nullptr) << "not in the scene's tree";
    EXPECT_TRUE(cameras.IsProducerCamera(top));
    EXPECT_FALSE(cameras.IsProducerCamera(nullptr));

    EXPECT_STREQ(cameras.GetDefaultCamera(), "Producer Perspective");
    // Names are compared with their case: "producer top" isn't "Producer Top", and no node of that
    // name exists yet. The refused call leaves a message that differs from the one for null.
    EXPECT_FALSE(cameras.SetDefaultCamera("producer top"));
    EXPECT_STREQ(cameras.GetLastErrorString(), "Unknown camera name.");
    EXPECT_FALSE(cameras.SetDefaultCamera(nullptr));
    EXPECT_STREQ(cameras.GetLastErrorString(), "Null parameter.");
    // Accepted although no switcher has been set, so this name is known to the settings by itself.
    EXPECT_TRUE(cameras.SetDefaultCamera("Camera Switcher"));
    KZelNode::Create(scene, "producer top");
    EXPECT_TRUE(cameras.SetDefaultCamera("producer top")) << "a node of that name is in the scene";
    EXPECT_STREQ(cameras.GetDefaultCamera(), "producer top");

    KZelCamera* source = KZelCamera::Create(mManager, "source");
    source->SetFarPlane(777.0);
    // The switcher's name is valid as a default camera but not as a target for copying, since it
    // names no producer camera. An empty name and a null source are refused too.
    EXPECT_FALSE(cameras.CopyProducerCamera(KString("Camera Switcher"), source));
    EXPECT_FALSE(cameras.CopyProducerCamera(KString(), source));
    EXPECT_FALSE(cameras.CopyProducerCamera(KString("Producer Top"), nullptr));
    // The values are copied into the existing producer camera. The source stays separate and is
    // destroyed by the test.
    EXPECT_TRUE(cameras.CopyProducerCamera(KString("Producer Bottom"), source));
    EXPECT_EQ(cameras.GetCameraProducerBottom()->GetFarPlane(), 777.0);
    source->Destroy();

    // A producer camera destroyed by hand is forgotten, not destroyed again.
    cameras.GetCameraProducerLeft()->GetNode()->Destroy();
    // Only the node was destroyed, but its camera went with it. The settings notice this and
    // answer null instead of a dead pointer.
    EXPECT_EQ(cameras.GetCameraProducerLeft(), nullptr);
    cameras.RestoreDefaultSettings();
    // Fills gaps only: Left is made anew, while Top keeps its address, so pointers to the
    // surviving cameras remain valid.
    EXPECT_TRUE(cameras.CreateProducerCameras());
    EXPECT_NE(cameras.GetCameraProducerLeft(), nullptr) << "the missing one is made again";
    EXPECT_EQ(cameras.GetCameraProducerTop(), top) << "the others stay";
    scene->Destroy();
}

TEST_F(SceneTest, CameraSwitcherHeldByTheSettings)
{
    KZelScene* scene = KZelScene::Create(mManager, "scene");
    KZelGlobalCameraSettings& cameras = scene->GlobalCameraSettings();
    KZelNode* first = KZelNode::Create(scene, "first");
    KZelCameraSwitcher* switcher = KZelCameraSwitcher::Create(mManager, "switcher");
    first->SetNodeAttribute(switcher);
    cameras.SetCameraSwitcher(switcher);
    // Replacing a switcher destroys the node of the one before. Without a check for the same
    // object, this second call would destroy the node of the switcher being set.
    cameras.SetCameraSwitcher(switcher);
    EXPECT_EQ(cameras.GetCameraSwitcher(), switcher) << "the same switcher again changes nothing";
    EXPECT_EQ(switcher->GetNode(), first);

    KZelNode* second = KZelNode::Create(scene, "second");
    KZelCameraSwitcher* next = KZelCameraSwitcher::Create(mManager, "next");
    second->SetNodeAttribute(next);
    // Root, first and second make three nodes; after the replacement two remain. The pointers to
    // the first node and its switcher must not be used from then on.
    const int nodes = scene->GetNodeCount();
    cameras.SetCameraSwitcher(next);
    EXPECT_EQ(scene->GetNodeCount(), nodes - 1) << "the node of the switcher held before goes";
    EXPECT_EQ(cameras.GetCameraSwitcher(), next);

    // Cleared with the scene's members, it is no longer answered.
    scene->Clear();
    EXPECT_EQ(cameras.GetCameraSwitcher(), nullptr);
    scene->Destroy();
}

TEST_F(SceneTest, TypedListsAndCharacters)
{
    KZelScene* scene = KZelScene::Create(mManager, "scene");
    // The result is the index of the new character in the scene's list. It isn't a lasting handle,
    // since removing an earlier character moves the later ones down.
    EXPECT_EQ(scene->CreateCharacter("a"), 0);
    EXPECT_EQ(scene->CreateCharacter("b"), 1);
    EXPECT_EQ(scene->GetCharacterCount(), 2);
    // An index beyond the end is ignored; the next call removes "a", so "b" moves from index 1 to
    // 0.
    scene->DestroyCharacter(5);
    scene->DestroyCharacter(0);
    EXPECT_STREQ(scene->GetCharacter(0)->GetName(), "b");
    EXPECT_EQ(scene->CreateControlSetPlug("plug"), 0);
    EXPECT_EQ(scene->CreateCharacterPose("pose"), 0);
    EXPECT_EQ(scene->GetCharacterPose(0)->GetScene(), scene);
    scene->DestroyCharacterPose(0);
    EXPECT_EQ(scene->GetCharacterPoseCount(), 0);

    KZelNode* lower = KZelNode::Create(scene, "twin");
    KZelNode::Create(scene, "twin");
    // With two nodes of the same name, the one connected first is found. The search respects case,
    // so "Twin" finds neither.
    EXPECT_EQ(scene->FindNodeByName(KString("twin")), lower);
    EXPECT_EQ(scene->FindNodeByName(KString("Twin")), nullptr);
    KZelSurfacePhong* phong = KZelSurfacePhong::Create(mManager, "phong");
    EXPECT_TRUE(scene->AddMaterial(phong));
    // A material is connected once at most: adding it again answers false, and so does null.
    EXPECT_FALSE(scene->AddMaterial(phong));
    EXPECT_FALSE(scene->AddMaterial(nullptr));
    EXPECT_EQ(scene->GetMaterial("phong"), phong);
    EXPECT_EQ(scene->GetMaterial(static_cast<const char*>(nullptr)), nullptr);
    // Just one material is there, so index 1 is the first one past the end; it and a negative
    // index answer null.
    EXPECT_EQ(scene->GetMaterial(1), nullptr);
    EXPECT_EQ(scene->GetMaterial(-1), nullptr);
    KArrayTemplate<KZelNode*> nodes;
    // Dropped by the fill, which leaves exactly three entries: the root node and the two twins.
    nodes.Add(nullptr);
    scene->FillNodeArray(nodes);
    EXPECT_EQ(nodes.GetCount(), 3);
    EXPECT_EQ(nodes.GetAt(0), scene->GetRootNode());
    // Removing only ends the membership. The material is still alive and the test destroys it two
    // lines further down.
    EXPECT_TRUE(scene->RemoveMaterial(phong));
    EXPECT_EQ(scene->GetMaterialCount(), 0);
    phong->Destroy();

    // These values have no class of their own to answer, so the conversion falls back to the base
    // attribute's id instead of failing.
    for (int type : {22, -1, 0})
        EXPECT_EQ(KZelScene::ConvertAttributeTypeToClassID(KZelNodeAttribute::EAttributeType(type)),
                  KZelNodeAttribute::ClassId);
    EXPECT_EQ(KZelScene::ConvertAttributeTypeToClassID(KZelNodeAttribute::EAttributeType(12)), KZelMarker::ClassId);
    EXPECT_EQ(KZelScene::ConvertAttributeTypeToClassID(KZelNodeAttribute::eAttributeCamera), KZelCamera::ClassId);
    EXPECT_EQ(KZelScene::ConvertAttributeTypeToClassID(KZelNodeAttribute::eAttributeLine), KZelLine::ClassId);
    scene->Destroy();
}

TEST_F(SceneTest, InheritTypeAndInstanceVisibilityFixUps)
{
    KZelScene* scene = KZelScene::Create(mManager, "scene");
    KZelNode* plain = KZelNode::Create(scene, "plain");
    KZelNode* bone = KZelNode::Create(scene, "bone");
    KZelNode* tip = KZelNode::Create(scene, "tip");
    scene->GetRootNode()->AddChild(plain);
    plain->AddChild(bone);
    bone->AddChild(tip);
    // Both nodes get the same attribute type, inherit type and legacy mark. The parent is then the
    // only difference that can explain different results.
    for (KZelNode* node : {bone, tip}) {
        node->SetNodeAttribute(KZelSkeleton::Create(mManager, "skeleton"));
        node->SetTransformationInheritType(eInheritRrs);
        node->mLegacyModelVersion = true;
    }
    // Works down from the given node: the bone is two levels below the root and the tip three.
    scene->FixInheritType(scene->GetRootNode());
    // Starts with a value that neither check expects, so a getter that wrote nothing would be
    // caught.
    ETransformInheritType type = eInheritRrSs;
    bone->GetTransformationInheritType(type);
    EXPECT_EQ(type, eInheritRSrs) << "under a parent that is no skeleton";
    tip->GetTransformationInheritType(type);
    EXPECT_EQ(type, eInheritRrs) << "under a skeleton";
    scene->FixInheritType(nullptr);

    KZelMesh* mesh = KZelMesh::Create(scene, "mesh");
    KZelNode* shown = KZelNode::Create(scene, "shown");
    KZelNode* hidden = KZelNode::Create(scene, "hidden");
    // One mesh on two nodes makes them instances of each other, which is what the synchronisation
    // looks at.
    shown->AddNodeAttribute(mesh);
    hidden->AddNodeAttribute(mesh);
    hidden->Show.Set(false);
    scene->SyncShowPropertyForInstance();
    // A single hidden instance hides the others too. The plain node doesn't carry the mesh and
    // keeps its own setting.
    EXPECT_FALSE(shown->Show.Get());
    EXPECT_TRUE(plain->Show.Get());
    scene->Destroy();
}

// A reader empties the scene and adds a time-warp set under each take's name: read after read
// into one scene, the name finds the set of the last read, and the sets no name finds any more
// go (a set a copy shares stays with the copy).
TEST_F(SceneTest, EachReadIntoOneSceneFindsItsOwnTimeWarpSet)
{
    KZelScene* scene = KZelScene::Create(mManager, "scene");
    KZelScene* copy = KZelScene::Create(mManager, "copy");
    KSet* shared = nullptr;
    // Six rounds, because a Clear keeps earlier sets: a lookup that stopped at the oldest set of
    // that name would already fail in round 1.
    for (int read = 0; read < 6; ++read) {
        scene->Clear();
        KSet* set = scene->AddTakeTimeWarpSet("take");
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(scene->GetTakeTimeWarpSet("take"), set) << "read " << read;
        // The copy is made in the second round, so its set has to survive four more rounds (2 to
        // 5) in which the scene moves on to newer sets.
        if (read == 1) {
            copy->Copy(*scene);
            shared = set;
        }
    }
    ASSERT_NE(shared, nullptr);
    // Still the set from round 1, while the scene itself has long been answering a later one.
    EXPECT_EQ(copy->GetTakeTimeWarpSet("take"), shared);
    EXPECT_TRUE(shared->Add(1, 2)) << "the copy's set outlives the emptyings";
    scene->Destroy();
    copy->Destroy();
}

// A copy shares the time-warp sets; each goes with its last scene.
TEST_F(SceneTest, CopiesShareTimeWarpSetsAndSettings)
{
    KZelScene* first = KZelScene::Create(mManager, "first");
    KZelScene* second = KZelScene::Create(mManager, "second");
    KSet* set = first->AddTakeTimeWarpSet("walk");
    ASSERT_NE(set, nullptr);
    // The same name doesn't lead back to the existing set; a separate one is made under it.
    EXPECT_NE(first->AddTakeTimeWarpSet("walk"), set) << "a name may hold several";
    EXPECT_EQ(first->AddTakeTimeWarpSet(nullptr), nullptr);
    first->GlobalLightSettings().SetShadowIntensity(12.0);
    first->GlobalCameraSettings().GetCameraProducerTop()->SetFarPlane(99.0);
    first->GetGlobalSettings().SetSystemUnit(KZelSystemUnit::Inch);
    // Gives the target something of its own, so the copy can be seen to replace its sets and not
    // add to them.
    second->AddTakeTimeWarpSet("run");

    second->Copy(*first);
    EXPECT_EQ(second->GetTakeTimeWarpSet("run"), nullptr) << "its own sets were released";
    KSet* shared = second->GetTakeTimeWarpSet("walk");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(second->GlobalLightSettings().GetShadowIntensity(), 12.0);
    EXPECT_EQ(second->GlobalCameraSettings().GetCameraProducerTop()->GetFarPlane(), 99.0);
    // Camera settings are copied by value into the target's own cameras. Only the time-warp sets
    // are shared between the two scenes.
    EXPECT_NE(second->GlobalCameraSettings().GetCameraProducerTop(), first->GlobalCameraSettings().GetCameraProducerTop());
    EXPECT_EQ(second->GetGlobalSettings().GetSystemUnit(), KZelSystemUnit::Inch);
    // Copied twice, still counted once per scene.
    second->Copy(*first);

    // The sets are now held by the second scene alone. Had copying twice upset the count of
    // holders, they would either be gone already or never be released.
    first->Destroy();
    EXPECT_TRUE(shared->Add(5, 6)) << "the set outlives the first scene";
    KZelScene* clone = KZelCheckedCast<KZelScene>(second->Clone(KZelObject::eZelCloneCopy));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GlobalLightSettings().GetShadowIntensity(), 12.0);
    EXPECT_EQ(clone->GetGlobalSettings().GetSystemUnit(), KZelSystemUnit::Inch);
    // The clone holds the sets as well, so they have to last until it is destroyed as the final
    // holder.
    second->ForceKill();
    clone->Destroy();
}

/// Gives the scene a take with its description and time-warp set, a time marker, a shadow
/// plane, a camera switcher and an evaluator.
void Fill(KZelSdkManager* manager, KZelScene* scene)
{
    // A failed ASSERT leaves only this helper, not the calling test. Callers therefore wrap the
    // call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(scene->CreateAnimStack("take"));
    KZelTakeInfo info;
    info.mName = "take";
    // Allocated with the SDK's allocator and not freed here: the description's list has to release
    // it, or the block count in the memory test would not balance.
    info.mLayerInfoList.Add(ZelSdkAllocObject<KLayerInfo>(KLayerInfo{KString("layer"), 1}));
    ASSERT_TRUE(scene->SetTakeInfo(info));
    ASSERT_NE(scene->AddTakeTimeWarpSet("take"), nullptr);
    scene->GlobalTimeSettings().AddTimeMarker({KString("marker"), KTime(1), false});
    scene->GlobalLightSettings().AddShadowPlane({});
    KZelNode* node = KZelNode::Create(scene, "switching");
    KZelCameraSwitcher* switcher = KZelCameraSwitcher::Create(manager, "switcher");
    node->SetNodeAttribute(switcher);
    scene->GlobalCameraSettings().SetCameraSwitcher(switcher);
    // The result is dropped on purpose; the request itself makes the evaluator and connects it.
    scene->GetEvaluator();
}

// Everything a scene holds goes with ForceKill: members, records, producer cameras and
// their nodes, take descriptions and time-warp sets, a scene inside it with its own.
/// The scene's members, in the order it lists them (all, or those of one class).
std::vector<KZelObject*> Members(KZelScene* scene, const kZelClassId* classId = nullptr)
{
    std::vector<KZelObject*> out;
    // Count and index must use the same filter: index i among the objects of one class isn't index
    // i among all members.
    const int count = classId ? scene->GetSrcObjectCount(*classId) : scene->GetSrcObjectCount();
    for (int i = 0; i < count; ++i)
        out.push_back(classId ? scene->GetSrcObject(*classId, i) : scene->GetSrcObject(i));
    return out;
}

// Copies the children into a vector in their order, so a whole list can be compared at once and
// isn't affected by later moves.
std::vector<KZelNode*> Children(KZelNode* node)
{
    std::vector<KZelNode*> out;
    for (int i = 0; i < node->GetChildCount(); ++i)
        out.push_back(node->GetChild(i));
    return out;
}

// The item must be in the list, since erasing at the end iterator is undefined. It is compared as
// a raw address, which lets a KZelNode pointer be looked up in a list of KZelObject pointers as
// long as the base class starts at the same address.
template <class T>
void Erase(std::vector<T>& list, const void* item)
{
    list.erase(std::find(list.begin(), list.end(), item));
}

// A scene of hundreds of nodes, meshes and materials: taking members out and putting them
// back, moving children between parents and destroying objects in the middle keep every
// list in the order of the connections (a member put back comes last).
TEST_F(SceneTest, MembersAndChildrenKeepTheirOrderThroughDisconnectAndReconnect)
{
    const int kNodes = 300;
    KZelScene* scene = KZelScene::Create(mManager, "scene");
    KZelNode* root = scene->GetRootNode();
    std::vector<KZelObject*> members = Members(scene);
    std::vector<KZelObject*> nodes = Members(scene, &KZelNode::ClassId);
    std::vector<KZelNode*> rootChildren, otherChildren;
    KZelNode* other = nullptr;
    for (int i = 0; i < kNodes; ++i) {
        KZelNode* node = KZelNode::Create(scene, ("n" + std::to_string(i)).c_str());
        KZelMesh* mesh = KZelMesh::Create(scene, ("m" + std::to_string(i)).c_str());
        node->SetNodeAttribute(mesh);
        // The expected order is node, mesh, node, mesh, just as they were created.
        members.insert(members.end(), {node, mesh});
        nodes.push_back(node);
        ASSERT_TRUE(root->AddChild(node));
        rootChildren.push_back(node);
        // Node 150 becomes the second parent. It stays a child of the root throughout, so the
        // steps below have to leave it out.
        if (i == kNodes / 2)
            other = node;
    }
    // Building may add members of the scene's own; ours come in the order they were made.
    std::vector<KZelObject*> ours = members;
    // The real list becomes the new starting point, so extra members don't disturb later
    // comparisons. Before that list is relied on, the filter below proves that the known members
    // kept their relative order.
    members = Members(scene);
    ASSERT_EQ(Members(scene, &KZelNode::ClassId), nodes);
    std::vector<KZelObject*> listed;
    for (KZelObject* member : members)
        if (std::find(ours.begin(), ours.end(), member) != ours.end())
            listed.push_back(member);
    ASSERT_EQ(listed, ours);
    // Captures by reference, so each call compares against the mirror lists as they are at that
    // moment.
    const auto check = [&](const char* when) {
        EXPECT_EQ(Members(scene), members) << when;
        EXPECT_EQ(Members(scene, &KZelNode::ClassId), nodes) << when;
        EXPECT_EQ(Children(root), rootChildren) << when;
        EXPECT_EQ(Children(other), otherChildren) << when;
    };
    ASSERT_NO_FATAL_FAILURE(check("built"));

    // Every third node leaves the scene and comes back: at the end, in the order they came.
    std::vector<KZelObject*> moved;
    // Index 0 is the root node, which must stay. The picks are nodes[2], nodes[5] and so on to
    // nodes[299], or n1, n4 up to n298: 100 nodes. They are gathered first because erasing shifts
    // the indexes.
    for (int i = 0; i < kNodes; i += 3)
        moved.push_back(nodes[2 + i]);
    for (KZelObject* node : moved) {
        // Leaving the scene doesn't touch the tree: the child lists are expected unchanged in the
        // next check.
        ASSERT_TRUE(scene->DisconnectSrcObject(node));
        Erase(members, node);
        Erase(nodes, node);
    }
    ASSERT_NO_FATAL_FAILURE(check("taken out"));
    // Put back in reverse, n298 first and n1 last. A list that restored old positions or sorted by
    // age would not pass.
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
        ASSERT_TRUE(scene->ConnectSrcObject(*it));
        members.push_back(*it);
        nodes.push_back(*it);
    }
    ASSERT_NO_FATAL_FAILURE(check("put back"));

    // Every fifth child of the root moves under another node, then some come back.
    std::vector<KZelNode*> adopted;
    // Indexes 0, 5, up to 295 give 60 nodes, but node 150 is among them and can't become its own
    // child, so 59 are moved.
    for (size_t i = 0; i < rootChildren.size(); i += 5)
        if (rootChildren[i] != other)
            adopted.push_back(rootChildren[i]);
    for (KZelNode* child : adopted) {
        // Adding a child to a new parent also takes it away from the old one; no separate removal
        // is needed.
        ASSERT_TRUE(other->AddChild(child));
        Erase(rootChildren, child);
        otherChildren.push_back(child);
    }
    ASSERT_NO_FATAL_FAILURE(check("adopted"));
    // Every second one of the 59 returns, which is 30, and 29 stay. The returned ones are expected
    // at the end of the root's children, not in their former places.
    for (size_t i = 0; i < adopted.size(); i += 2) {
        ASSERT_TRUE(root->AddChild(adopted[i]));
        Erase(otherChildren, adopted[i]);
        rootChildren.push_back(adopted[i]);
    }
    ASSERT_NO_FATAL_FAILURE(check("returned"));

    // Objects destroyed here and there leave every list without moving the others.
    for (size_t i = 7; i < rootChildren.size(); i += 11) {
        KZelNode* node = rootChildren[i];
        // The second parent has to survive, since the check still reads its children.
        if (node == other)
            continue;
        // The node takes its attribute with it.
        KZelObject* mesh = node->GetNodeAttribute();
        // From here on node and mesh serve only as addresses to look up in the mirror lists;
        // neither may be dereferenced.
        node->Destroy();
        Erase(members, node);
        Erase(members, mesh);
        Erase(nodes, node);
        rootChildren.erase(rootChildren.begin() + static_cast<std::ptrdiff_t>(i));
    }
    ASSERT_NO_FATAL_FAILURE(check("destroyed"));
    scene->Destroy();
}

// What only the scene's objects hold goes with it, through whichever of their properties
// holds it; what is also held from outside stays, without its ties to what went.
TEST_F(SceneTest, ForceKillTakesWhatOnlyTheSceneHoldsThroughAnyProperty)
{
    KZelScene* scene = KZelScene::Create(mManager, "scene");
    KZelNode* node = KZelNode::Create(scene, "node");
    KZelObject* onProperty = KZelObject::Create(mManager, "onProperty");
    KZelObject* owner = KZelObject::Create(mManager, "owner");
    KZelObject* onDynamic = KZelObject::Create(mManager, "onDynamic");
    KZelObject* shared = KZelObject::Create(mManager, "shared");
    KZelObject* outside = KZelObject::Create(mManager, "outside");
    // Held by a property of the node and not by the node itself, so a search that looked only at
    // object connections would miss it.
    ASSERT_TRUE(node->LclTranslation.ConnectSrcObject(onProperty));
    // The owner is reached indirectly: its property "out" feeds the node's rotation. Although only
    // the property is connected, the whole owner is expected to go.
    ASSERT_TRUE(node->LclRotation.ConnectSrcProperty(KZelProperty::Create(owner, DTDouble, "out")));
    ASSERT_TRUE(KZelProperty::Create(node, DTDouble, "extra").ConnectSrcObject(onDynamic));
    ASSERT_TRUE(node->LclScaling.ConnectSrcObject(shared));
    ASSERT_TRUE(outside->ConnectSrcObject(shared));
    // A watch answers null once its object is destroyed, so the checks after ForceKill never touch
    // a dead pointer.
    KZelObjectWatch watches[4];
    KZelObject* const gone[4] = {node, onProperty, owner, onDynamic};
    for (int i = 0; i < 4; ++i)
        watches[i].Set(gone[i]);

    scene->ForceKill();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(watches[i].Get(), nullptr) << i;
    // The tie to the node's scaling is gone, while the one to the outside object remains as the
    // only connection.
    EXPECT_EQ(shared->GetDstPropertyCount(), 0);
    ASSERT_EQ(shared->GetDstObjectCount(), 1);
    EXPECT_EQ(shared->GetDstObject(0), outside);
    shared->Destroy();
    outside->Destroy();
}

// The scene's objects leave whatever stays without a tie to them, whether they lead to it from
// their root or from a property, whether it was held from outside all along or only reached
// through them, and also when characters let go of their records first.
TEST_F(SceneTest, ForceKillLeavesWhatStaysWithoutTiesToWhatGoes)
{
    for (const bool withCharacter : {false, true}) {
        SCOPED_TRACE(withCharacter ? "with a character" : "without characters");
        KZelScene* scene = KZelScene::Create(mManager, "scene");
        KZelNode* node = KZelNode::Create(scene, "node");
        KZelNode* second = KZelNode::Create(scene, "second");
        // Runs the same connections a second time with a character present, as its teardown comes
        // before the rest and could change which ties are cut.
        if (withCharacter)
            ASSERT_NE(KZelCharacter::Create(scene, "character"), nullptr);
        KZelObject* outside = KZelObject::Create(mManager, "outside");
        KZelObject* owner = KZelObject::Create(mManager, "owner");
        KZelProperty in = KZelProperty::Create(owner, DTDouble, "in");
        KZelObject* shared = KZelObject::Create(mManager, "shared");
        ASSERT_TRUE(node->ConnectDstObject(outside));
        // The direction decides: here the node feeds the owner's property, so the owner isn't held
        // by the scene and must stay. In the test before, the owner fed the node and went with it.
        ASSERT_TRUE(node->LclTranslation.ConnectDstProperty(in));
        ASSERT_TRUE(second->LclRotation.ConnectDstObject(outside));
        ASSERT_TRUE(node->LclScaling.ConnectSrcObject(shared));
        ASSERT_TRUE(outside->ConnectSrcObject(shared));
        // A tie between two survivors. It must still be there afterwards, which shows that only
        // connections to the scene's objects are cut.
        ASSERT_TRUE(shared->ConnectDstProperty(in));

        scene->ForceKill();
        // Two sources were connected as objects, the node and the shared object; only the latter
        // is left. The count is asserted before index 0 is read.
        ASSERT_EQ(outside->GetSrcObjectCount(), 1);
        EXPECT_EQ(outside->GetSrcObject(0), shared);
        EXPECT_EQ(outside->GetSrcPropertyCount(), 0);
        ASSERT_EQ(in.GetSrcObjectCount(), 1);
        EXPECT_EQ(in.GetSrcObject(0), shared);
        EXPECT_EQ(in.GetSrcPropertyCount(), 0);
        ASSERT_EQ(shared->GetDstObjectCount(), 1);
        EXPECT_EQ(shared->GetDstObject(0), outside);
        EXPECT_EQ(shared->GetDstPropertyCount(), 1);
        shared->Destroy();
        owner->Destroy();
        outside->Destroy();
    }
}

TEST(SceneMemory, ForceKillLeavesNothingAllocated)
{
    // Declared outside the inner block so that it is in place before the manager's first
    // allocation and still there after the manager is destroyed.
    CountingAllocator counting;
    ASSERT_TRUE(counting.Installed());
    {
        KZelSdkManager* manager = KZelSdkManager::Create();
        ASSERT_NE(manager, nullptr);
        // The manager's caches (property names, class queries) are filled first.
        KZelScene* warmUp = KZelScene::Create(manager, "warm-up");
        // Goes through the same fill, copy and ForceKill as the measured run. What is allocated
        // once and kept then already counts in the figure taken below and isn't mistaken for a
        // leak.
        ASSERT_NO_FATAL_FAILURE(Fill(manager, warmUp));
        KZelScene* warmCopy = KZelScene::Create(manager, "warm copy");
        warmCopy->Copy(*warmUp);
        warmUp->ForceKill();
        warmCopy->ForceKill();
        const size_t before = CountingAllocator::Live().size();
        const int listed = manager->GetObjectCount();

        KZelScene* scene = KZelScene::Create(manager, "scene");
        // Made inside the outer scene and never destroyed by hand: its own take, set, cameras and
        // evaluator have to go when the outer scene is killed.
        KZelScene* inner = KZelScene::Create(scene, "inner");
        KZelScene* copy = KZelScene::Create(manager, "copy");
        ASSERT_NO_FATAL_FAILURE(Fill(manager, scene));
        ASSERT_NO_FATAL_FAILURE(Fill(manager, inner));
        copy->Copy(*scene);
        // The copy still shares the time-warp set, so this call must release the scene's hold on
        // it without freeing the set.
        scene->ForceKill();
        ASSERT_NE(copy->GetTakeTimeWarpSet("take"), nullptr);
        EXPECT_TRUE(copy->GetTakeTimeWarpSet("take")->Add(1, 1)) << "shared sets last until their last owner";
        copy->ForceKill();
        EXPECT_EQ(manager->GetObjectCount(), listed);
        // Compares blocks, while the line above compares listed objects. Strings, records and sets
        // that aren't objects would only show up here.
        EXPECT_EQ(CountingAllocator::Live().size(), before);
        manager->Destroy();
    }
    // Checked after the manager is gone, so this time its caches must be released as well and the
    // expected number is zero.
    EXPECT_TRUE(CountingAllocator::Live().empty()) << CountingAllocator::Live().size() << " blocks outstanding";
}

} // namespace
