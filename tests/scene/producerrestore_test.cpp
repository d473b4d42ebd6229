/*
 * Checks what Clear() does to the seven producer cameras of a scene: the state it leaves them in,
 * whatever was done to them before, and the writes it reports. States are compared as text.
 * ProducersOf describes the cameras with their nodes, ExactState spells out one camera's
 * properties, and FirstDifference cuts two such texts down to the first line that differs. The
 * table kChanges drives the test of changed cameras, while kClassDefaultCases varies the class
 * default that scenes are made under. That default is shared between scenes, so a case that alters
 * it must put it back before the next one runs.
 */
#include "../support/managerfixture.h"
#include "describeobject.h"

#include "animation/kzelanimcurvenode.h"
#include "object/kzelevents.h"
#include "scene/kzelcamera.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace zeltest;

namespace {

using V3 = zelVectorTemplate3<double>;

/// The scene's producer cameras and their nodes, described.
std::string ProducersOf(KZelScene& scene)
{
    KZelGlobalCameraSettings& settings = scene.GlobalCameraSettings();
    std::string text;
    // The fixed order makes the texts of two scenes line up, so a difference belongs to the same
    // producer in both.
    for (KZelCamera* camera :
         {settings.GetCameraProducerPerspective(), settings.GetCameraProducerTop(), settings.GetCameraProducerBottom(),
          settings.GetCameraProducerFront(), settings.GetCameraProducerBack(), settings.GetCameraProducerRight(),
          settings.GetCameraProducerLeft()}) {
        // A lost camera gets a line of its own instead of being skipped, so it shows up as a
        // difference from a scene that has one.
        if (!camera) {
            text += "(no camera)\n";
            continue;
        }
        text += Describe(*camera);
        const KZelNode* node = camera->GetNode();
        text += node ? Describe(*node) : "(no node)\n";
    }
    return text;
}

/// The first line where the two descriptions differ; empty when they are equal.
std::string FirstDifference(const std::string& expected, const std::string& actual)
{
    size_t begin = 0;
    // One offset serves both texts because the walk only goes on while the lines so far were
    // equal, and so equally long. For "a\nb\n" against "a\nc\n" the first pass compares "a" with
    // "a" and moves begin to 2, the second returns "b" against "c".
    while (begin < expected.size() || begin < actual.size()) {
        const size_t left = expected.find('\n', begin);
        const size_t right = actual.find('\n', begin);
        const std::string a = expected.substr(begin, left == std::string::npos ? std::string::npos : left - begin);
        const std::string b = actual.substr(begin, right == std::string::npos ? std::string::npos : right - begin);
        if (a != b)
            return "expected: " + a + "\n  actual: " + b;
        // npos + 1 would wrap to 0 and start the walk over from the first line, without end.
        if (left == std::string::npos)
            break;
        begin = left + 1;
    }
    return "";
}

// Hexadecimal floating point shows every bit of a finite double. std::to_string would print both
// 0.1 and the next double above it as 0.100000 and hide the difference.
std::string Hex(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%a", value);
    return text;
}

/// Every property of the camera to the bit: its value read as number and as vector, each
/// flag with whether it is the camera's own or inherited (also counted through the chain),
/// and whether the value is the camera's own.
std::string ExactState(const KZelCamera& camera)
{
    std::string text;
    for (KZelProperty p = camera.GetFirstProperty(); p.IsValid(); p = camera.GetNextProperty(p)) {
        const KZelPropertyHandle& handle = p.GetPropertyHandle();
        double number = 0.0;
        zelVectorTemplate3<double> vector;
        KString string;
        // Whether each of these two reads succeeded goes into the text too, so a property that
        // cannot be read as a number is told from one that holds 0.
        const bool asNumber = p.Get(&number, eZelTypeDouble);
        const bool asVector = p.Get(&vector, eZelTypeDouble3);
        p.Get(&string, eZelTypeString);
        // Each property fills one line that starts with its name, so the line FirstDifference
        // returns also says which property is off.
        text += std::string(p.GetHierarchicalName().Buffer()) + " value " + std::to_string(asNumber) + Hex(number) +
                " " + std::to_string(asVector) + Hex(vector[0]) + " " + Hex(vector[1]) + " " + Hex(vector[2]) + " '" +
                string.Buffer() + "' own " + std::to_string(handle.GetValueInheritType(false)) +
                std::to_string(handle.GetValueInheritType(true)) + " flags " + std::to_string(handle.GetFlags()) + " ";
        // Two cameras can have equal flags while one inherits them and the other holds its own.
        // Bits 0 to 14 are therefore asked one by one, each giving two numbers: first without the
        // chain, then through it.
        for (int bit = 0; bit < 15; ++bit) {
            const auto flag = static_cast<ZelPropertyFlags::eZelPropertyFlags>(1 << bit);
            text += std::to_string(handle.GetFlagsInheritType(flag, false)) +
                    std::to_string(handle.GetFlagsInheritType(flag, true));
        }
        text += "\n";
    }
    return text;
}

// The order is that of ProducersOf, and index i means the same producer in any two scenes; the
// tests below pair cameras by it.
std::vector<KZelCamera*> ProducerCameras(KZelScene& scene)
{
    KZelGlobalCameraSettings& settings = scene.GlobalCameraSettings();
    return {settings.GetCameraProducerPerspective(), settings.GetCameraProducerTop(),
            settings.GetCameraProducerBottom(),      settings.GetCameraProducerFront(),
            settings.GetCameraProducerBack(),        settings.GetCameraProducerRight(),
            settings.GetCameraProducerLeft()};
}

/// Counts the property writes an object reports.
class WriteCounter : public kzelevents::KZelListener
{
public:
    // The event's content is ignored: only how many arrive matters to the comparison.
    void OnWrite(const KZelObjectPropertyChanged*) { ++mCount; }
    int mCount = 0;
};

class ProducerRestoreTest : public ManagerTest
{
protected:
    // The tests destroy the scenes they take from here themselves.
    KZelScene* NewScene()
    {
        KZelScene* scene = KZelScene::Create(mManager, "scene");
        EXPECT_NE(scene, nullptr);
        return scene;
    }
};

// One row of kChanges, applied to the top producer camera of a scene that has already been emptied
// once.
struct Change
{
    const char* mWhat;
    /// Whether emptying the scene puts back what the change did.
    bool mUndone;
    // The scene is passed along for rows that need further objects in it, such as a curve node, a
    // parent or a second camera.
    std::function<void(KZelScene&, KZelCamera&)> mChange;
};

/// A property handle's write: no owner hears it, no update id moves.
void SetThroughHandle(KZelProperty& property, double value)
{
    // The handle is a copy but still refers to the caller's property, so the write lands there.
    KZelPropertyHandle handle = property.GetPropertyHandle();
    handle.Set(&value, eZelTypeDouble, true);
}

// Rows marked false are still checked: their scene must match the one restored in full and stay
// the same when emptied again. Only the comparison with a fresh scene is left out for them.
const Change kChanges[] = {
    {"a value", true, [](KZelScene&, KZelCamera& c) { c.FocusDistance.Set(3.0); }},
    {"a value through a property handle", true, [](KZelScene&, KZelCamera& c) { SetThroughHandle(c.FarPlane, 7.0); }},
    {"a value through the page", true,
     [](KZelScene&, KZelCamera& c) {
         // Writes by page and id, going past the camera's property object, so a restore that
         // relied on the property's own Set to notice changes would miss this one.
         const double value = 9.0;
         const KZelPropertyHandle& handle = c.NearPlane.GetPropertyHandle();
         handle.GetPage()->Set(handle.GetId(), &value, eZelTypeDouble, false);
     }},
    {"a value given back", true, [](KZelScene&, KZelCamera& c) { c.FarPlane.SetValueInheritType(eZelInherited); }},
    {"a flag", true, [](KZelScene&, KZelCamera& c) { c.Roll.ModifyFlag(ZelPropertyFlags::eZelAnimatable, false); }},
    {"a flag through the page", true,
     [](KZelScene&, KZelCamera& c) {
         const KZelPropertyHandle& handle = c.Position.GetPropertyHandle();
         handle.GetPage()->ModifyFlags(handle.GetId(), ZelPropertyFlags::eZelAnimatable, false, false);
     }},
    {"a flag the restore leaves", false,
     [](KZelScene&, KZelCamera& c) { c.Position.ModifyFlag(ZelPropertyFlags::eZelHidden, true); }},
    {"a limit", true, [](KZelScene&, KZelCamera& c) { c.FieldOfView.SetMax(90.0); }},
    {"a limit through another camera", true,
     [](KZelScene& s, KZelCamera&) {
         // The second camera is gone again before the scene is emptied, so all that can be left of
         // this change is what the limit did outside that camera.
         KZelCamera* other = KZelCamera::Create(&s, "other");
         other->NearPlane.SetMin(5.0);
         other->Destroy();
     }},
    {"a limit where there was none", false, [](KZelScene&, KZelCamera& c) { c.FocusDistance.SetMin(300.0); }},
    {"a label", false, [](KZelScene&, KZelCamera& c) { c.Roll.SetLabel("Twist"); }},
    {"user data", false,
     [](KZelScene&, KZelCamera& c) {
         // Static because the property keeps the pointer after this lambda has returned.
         static int data = 0;
         c.OrthoZoom.SetUserDataPtr(&data);
         c.OrthoZoom.SetUserTag(4);
     }},
    {"an enum string", false, [](KZelScene&, KZelCamera& c) { c.ProjectionType.AddEnumValue("Fisheye"); }},
    {"a property added", false,
     [](KZelScene&, KZelCamera& c) {
         KZelTypedProperty<double> extra = KZelProperty::Create(&c, DTDouble, "Extra", "", true);
         extra.Set(2.0);
     }},
    {"a property destroyed", true, [](KZelScene&, KZelCamera& c) { c.TurnTable.Destroy(); }},
    {"a property connected to an animation curve", true,
     [](KZelScene& s, KZelCamera& c) {
         KZelAnimCurveNode* curves = KZelAnimCurveNode::CreateTypedCurveNode(c.FieldOfView, &s);
         // A failed ASSERT returns from this lambda only, and the test goes on with the case.
         ASSERT_NE(curves, nullptr);
         c.FieldOfView.ConnectSrcObject(curves);
         c.FieldOfView.Set(12.0);
     }},
    {"a connection to another object", false,
     [](KZelScene& s, KZelCamera& c) { c.ConnectSrcObject(KZelNode::Create(&s, "source")); }},
    {"a connection through the page, unheard", false,
     [](KZelScene& s, KZelCamera& c) {
         KZelNode* other = KZelNode::Create(&s, "other");
         const KZelPropertyHandle& to = c.UpVector.GetPropertyHandle();
         const KZelPropertyHandle& from = other->Visibility.GetPropertyHandle();
         to.GetPage()->ConnectSrc(to.GetId(), from.GetPage(), from.GetId(), eZelConnectionNone);
     }},
    {"the camera reset on its own", true, [](KZelScene&, KZelCamera& c) { c.Reset(); }},
    {"a copy of another camera", false,
     [](KZelScene& s, KZelCamera& c) {
         KZelCamera* other = KZelCamera::Create(&s, "other");
         other->SetFarPlane(777.0);
         // The producer to overwrite is chosen by name, and the name passed is that of the
         // camera's node.
         s.GlobalCameraSettings().CopyProducerCamera(KString(c.GetNode()->GetName()), other);
     }},
    {"a reference to the camera", false,
     [](KZelScene& s, KZelCamera& c) {
         KZelObject* reference = c.Clone(KZelObject::eZelCloneReference, &s);
         ASSERT_NE(reference, nullptr);
         // The label is set on the clone, not on the camera, to see what reaches the camera by way
         // of the reference.
         reference->FindProperty("Roll").SetLabel("Through the reference");
     }},
    {"the class default", true,
     [](KZelScene&, KZelCamera& c) {
         // This writes the class's value, not the camera's own, so it reaches beyond the two
         // scenes of the case.
         KZelTypedProperty<double> shared = c.GetClassRootProperty().Find("FocusAngle");
         shared.Set(9.0);
     }},
    {"renamed", false, [](KZelScene&, KZelCamera& c) { c.SetName("renamed"); }},
    {"its node renamed", false, [](KZelScene&, KZelCamera& c) { c.GetNode()->SetName("renamed"); }},
    {"its node moved", true, [](KZelScene&, KZelCamera& c) { c.GetNode()->LclTranslation.Set(V3(1.0, 2.0, 3.0)); }},
    {"its node shown", false, [](KZelScene&, KZelCamera& c) { c.GetNode()->Show.Set(true); }},
    {"its node given a parent", false,
     [](KZelScene& s, KZelCamera& c) { KZelNode::Create(&s, "parent")->AddChild(c.GetNode()); }},
    {"its node given another attribute", false,
     [](KZelScene& s, KZelCamera& c) { c.GetNode()->SetNodeAttribute(KZelCamera::Create(&s, "stand-in")); }},
};

TEST_F(ProducerRestoreTest, EmptyingASceneLeavesItsProducerCamerasAsAFreshScenesWhenNothingChangedThem)
{
    KZelScene* fresh = NewScene();
    KZelScene* scene = NewScene();
    const std::string expected = ProducersOf(*fresh);
    // The first round empties cameras as their making left them, the later rounds cameras as an
    // emptying left them. All are held against a scene that was never emptied.
    for (int i = 0; i < 3; ++i) {
        scene->Clear();
        EXPECT_EQ(FirstDifference(expected, ProducersOf(*scene)), "") << "after emptying " << i + 1 << " times";
    }
    scene->Destroy();
    fresh->Destroy();
}

TEST_F(ProducerRestoreTest, EmptyingASceneRestoresProducerCamerasWhateverChangedThem)
{
    // Each change is made to the top camera of two scenes emptied before; one of them also
    // gets a value the restore surely writes back, so that its emptying restores the camera
    // in full. Both must then hold the same, and what emptying puts back, a fresh scene's.
    const std::string pristine = [&] {
        // Taken before the first change, so it also describes cameras made under the untouched
        // class default. The text outlives its scene.
        KZelScene* fresh = NewScene();
        const std::string text = ProducersOf(*fresh);
        fresh->Destroy();
        return text;
    }();
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.mWhat);
        KZelScene* scene = NewScene();
        KZelScene* restoredInFull = NewScene();
        for (KZelScene* s : {scene, restoredInFull}) {
            // Emptying first means that the change meets a camera in the state an emptying leaves,
            // not the one its making leaves.
            s->Clear();
            change.mChange(*s, *s->GlobalCameraSettings().GetCameraProducerTop());
        }
        // Written after the change, because a row such as the camera's own Reset would otherwise
        // wipe it out again.
        restoredInFull->GlobalCameraSettings().GetCameraProducerTop()->BackPlaneScaleX.Set(5.0);
        scene->Clear();
        restoredInFull->Clear();
        const std::string restored = ProducersOf(*scene);
        EXPECT_EQ(FirstDifference(ProducersOf(*restoredInFull), restored), "");
        if (change.mUndone)
            EXPECT_EQ(FirstDifference(pristine, restored), "");
        // Nothing changed since the last emptying, so this one must not alter anything, including
        // what the first left standing of the change.
        scene->Clear();
        EXPECT_EQ(FirstDifference(restored, ProducersOf(*scene)), "") << "emptied again";
        scene->Destroy();
        restoredInFull->Destroy();
        // A class default changed is changed back for the next case.
        KZelCamera* camera = KZelCamera::Create(mManager, "");
        KZelTypedProperty<double> shared = camera->GetClassRootProperty().Find("FocusAngle");
        // Done after every case, though only one row sets 9.0. The number must be the value
        // pristine was taken under, or later cases would be compared with cameras of another
        // default.
        shared.Set(3.5);
        camera->Destroy();
    }
}

/// How the camera class default stands while a scene is made: built anew by the scene's first
/// camera, or kept by another camera, as built or changed so that a reset writes flags too.
struct ClassDefaultCase
{
    const char* mWhat;
    // When false there is no camera to reach the class default through, and the test holds an
    // empty property instead; such a case must leave both functions null.
    bool mKept;
    /// Applied to the kept class default, and its undoing.
    std::function<void(KZelProperty&)> mChange;
    // Runs once both scenes are destroyed but while the keeping camera still exists.
    std::function<void(KZelProperty&)> mUndo;
};

const ClassDefaultCase kClassDefaultCases[] = {
    {"built by the scene", false, nullptr, nullptr},
    {"kept", true, nullptr, nullptr},
    {"kept, with a flag taken off and a value changed", true,
     [](KZelProperty& root) {
         root.Find("Roll").ModifyFlag(ZelPropertyFlags::eZelAnimatable, false);
         KZelTypedProperty<double> angle = root.Find("FocusAngle");
         angle.Set(9.0);
     },
     [](KZelProperty& root) {
         root.Find("Roll").ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
         KZelTypedProperty<double> angle = root.Find("FocusAngle");
         angle.Set(3.5);
     }},
};

TEST_F(ProducerRestoreTest, AFreshScenesProducerCamerasHoldToTheBitWhatAFullRestoreWrites)
{
    // The reference cameras are each changed before the emptying, so that each gets a full
    // reset of its own.
    for (const ClassDefaultCase& setup : kClassDefaultCases) {
        SCOPED_TRACE(setup.mWhat);
        // Made before the scenes, so that their cameras find this class default, with any change
        // already applied, instead of building one.
        KZelCamera* keeper = setup.mKept ? KZelCamera::Create(mManager, "keeper") : nullptr;
        KZelProperty classRoot = keeper ? keeper->GetClassRootProperty() : KZelProperty();
        if (setup.mChange)
            setup.mChange(classRoot);
        KZelScene* scene = NewScene();
        KZelScene* reference = NewScene();
        for (KZelCamera* camera : ProducerCameras(*reference))
            camera->FocusDistance.Set(3.0);
        reference->Clear();
        // In round 0 only the reference has been emptied, so a scene just as it was made is
        // compared with a full restore. In round 1 the scene has been emptied once and the
        // reference twice.
        for (int emptied = 0; emptied < 2; ++emptied) {
            // Asked for anew in each round, so the comparison does not rest on an emptying keeping
            // the same camera objects.
            const std::vector<KZelCamera*> cameras = ProducerCameras(*scene);
            const std::vector<KZelCamera*> expected = ProducerCameras(*reference);
            for (size_t i = 0; i < cameras.size(); ++i) {
                ASSERT_NE(cameras[i], nullptr);
                EXPECT_EQ(FirstDifference(ExactState(*expected[i]), ExactState(*cameras[i])), "")
                    << "producer " << i << (emptied ? " after emptying" : "");
            }
            scene->Clear();
            reference->Clear();
        }
        scene->Destroy();
        reference->Destroy();
        if (setup.mUndo)
            setup.mUndo(classRoot);
        if (keeper)
            keeper->Destroy();
    }
}

TEST_F(ProducerRestoreTest, AFreshScenesProducerCamerasTellTheWritesOfAFullRestore)
{
    // A fresh scene's camera has told the writes of a full restore once more than a new
    // camera given a node. Emptying it writes nothing new, but tells the writes its making
    // recorded; emptying it after a change restores in full. All must tell as many.
    // The first camera builds the class default, and tells its writes.
    KZelCamera* keeper = KZelCamera::Create(mManager, "keeper");
    // Made second, so that its update id does not include the writes of building the class
    // default.
    KZelCamera* plain = KZelCamera::Create(mManager, "");
    KZelNode::Create(mManager, "plain")->SetNodeAttribute(plain);
    // The baseline: the update id of a camera that was made and given a node but never restored.
    const int made = plain->GetUpdateId();
    KZelScene* fresh = NewScene();
    KZelScene* changed = NewScene();
    const std::vector<KZelCamera*> cameras = ProducerCameras(*fresh);
    const std::vector<KZelCamera*> changedCameras = ProducerCameras(*changed);
    // Holds two ids per producer: the fresh scene's at 2 * i and the changed scene's at 2 * i + 1,
    // so producer 3 has entries 6 and 7.
    std::vector<int> before;
    for (size_t i = 0; i < cameras.size(); ++i) {
        before.push_back(cameras[i]->GetUpdateId());
        // The change comes before the id is read, so its own write is not counted as part of the
        // restore.
        changedCameras[i]->FocusDistance.Set(3.0);
        before.push_back(changedCameras[i]->GetUpdateId());
    }
    fresh->Clear();
    changed->Clear();
    for (size_t i = 0; i < cameras.size(); ++i) {
        // With made at 10 and a restore that moves the id by 120, a fresh camera must stand at 130
        // before the emptying and at 250 after it.
        const int restore = changedCameras[i]->GetUpdateId() - before[2 * i + 1];
        EXPECT_EQ(before[2 * i] - made, restore) << "producer " << i << " when made";
        EXPECT_EQ(cameras[i]->GetUpdateId() - before[2 * i], restore) << "producer " << i << " emptied";
    }
    // The node takes its attribute with it.
    plain->GetNode()->Destroy();
    keeper->Destroy();
    changed->Destroy();
    fresh->Destroy();
}

TEST_F(ProducerRestoreTest, EveryEmptyingTellsTheSameWritesOfAProducerCamera)
{
    // What a listener hears and how far the update id moves do not depend on whether the
    // camera was changed since the scene was last emptied.
    KZelScene* scene = NewScene();
    KZelCamera* top = scene->GlobalCameraSettings().GetCameraProducerTop();
    KZelCamera* perspective = scene->GlobalCameraSettings().GetCameraProducerPerspective();
    // Empties the whole scene once and returns how far that moved the update ids of the given
    // camera and of its node.
    const auto steps = [&](KZelCamera* camera) {
        const int before = camera->GetUpdateId();
        const int nodeBefore = camera->GetNode()->GetUpdateId();
        scene->Clear();
        return std::make_pair(camera->GetUpdateId() - before, camera->GetNode()->GetUpdateId() - nodeBefore);
    };
    for (KZelCamera* camera : {top, perspective}) {
        // The write makes the first emptying restore this camera in full; the two that follow find
        // it unchanged and must move both ids just as far.
        camera->FocusDistance.Set(3.0);
        const std::pair<int, int> inFull = steps(camera);
        // Without a lower bound, emptyings that told nothing at all would pass as equal.
        EXPECT_GT(inFull.first, 100);
        EXPECT_EQ(steps(camera), inFull) << "nothing changed";
        EXPECT_EQ(steps(camera), inFull) << "nothing changed, twice";
    }

    WriteCounter listener;
    ASSERT_NE(listener.Bind(*top, &WriteCounter::OnWrite), nullptr);
    top->FocusDistance.Set(3.0);
    // The listener heard the write just above as well, and that one is not part of the emptying.
    listener.mCount = 0;
    scene->Clear();
    const int heard = listener.mCount;
    EXPECT_GT(heard, 100);
    listener.mCount = 0;
    // No write comes between the two emptyings, so this one meets an unchanged camera and the
    // listener must still hear as many.
    scene->Clear();
    EXPECT_EQ(listener.mCount, heard) << "nothing changed";
    scene->Destroy();
}

} // namespace
