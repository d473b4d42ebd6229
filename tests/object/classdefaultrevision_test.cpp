// What tells a caller that keeps class defaults alive between uses whether one was changed.

#include "manager/kzelsdkmanager.h"
#include "object/kzelobject.h"
#include "object/kzelpropertypage.h"
#include "scene/kzelcamera.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zeltest {

namespace {

using namespace zelsdk_2012_0;

// One number serves all classes. The tests compare it only for being equal or different, so
// neither its direction nor its step matters.
unsigned int Revision() { return KZelPropertyPage::GetClassDefaultRevision(); }

// The slot can be null, or present without a valid property behind it; both mean that the class
// has no default at the moment.
bool HasClassDefault(const kZelClassId& classId)
{
    const KZelPropertyHandle* slot = classId.GetRootClassDefaultPropertyHandle();
    return slot && slot->Valid();
}

/// A manager with a first camera, whose construction built the camera's class default, and
/// a second one: the second's properties read their infos and values from the default.
class ClassDefaultRevisionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = KZelSdkManager::Create();
        ASSERT_NE(mManager, nullptr);
        mFirst = KZelCamera::Create(mManager, "First");
        mCamera = KZelCamera::Create(mManager, "Camera");
        mNode = KZelNode::Create(mManager, "Node");
        ASSERT_TRUE(mFirst && mCamera && mNode);
    }
    void TearDown() override
    {
        // Runs even when an assertion ended the test body early, so a default that a test kept is
        // given back while the manager still exists.
        KZelObject::ReleaseKeptClassDefaults();
        mManager->Destroy();
    }

    KZelProperty ClassProperty(const char* name) const
    {
        return mCamera->GetClassRootProperty().Find(name, true);
    }

    KZelSdkManager* mManager = nullptr;
    KZelCamera* mFirst = nullptr;
    KZelCamera* mCamera = nullptr;
    // An object of another class, whose default must stay unmarked when the camera's default
    // changes.
    KZelNode* mNode = nullptr;
};

// Goes from the object's class root property to the page behind it. The tests fetch the page anew
// for each check, because defaults are dropped and built again between cases.
const KZelPropertyPage* DefaultPage(const KZelObject& object)
{
    return object.GetClassRootProperty().GetPropertyHandle().GetPage();
}

// Each case makes one change to the camera's default, and the test then looks at both signals: the
// revision shared by all classes and the changed mark on the default's own page.
TEST_F(ClassDefaultRevisionTest, EveryChangeToWhatTheDefaultHoldsMovesIt)
{
    struct Case
    {
        const char* mWhat;
        std::function<void(KZelCamera&, KZelProperty root)> mChange;
    };
    // Only its address is used, as a user data pointer that differs from what the default held. It
    // is declared before the cases so that it outlives them.
    int data = 0;
    const std::vector<Case> cases = {
        {"enum text added through an object", [](KZelCamera& c, KZelProperty) { c.AspectRatioMode.AddEnumValue("Wide"); }},
        {"enum text inserted", [](KZelCamera& c, KZelProperty) { c.AspectRatioMode.InsertEnumValue(0, "First"); }},
        {"enum text replaced", [](KZelCamera& c, KZelProperty) { c.AspectRatioMode.SetEnumValue(1, "Other"); }},
        {"enum text removed", [](KZelCamera& c, KZelProperty) { c.AspectRatioMode.RemoveEnumValue(0); }},
        {"limit changed", [](KZelCamera& c, KZelProperty) { c.FieldOfView.SetMaxLimit(120.0); }},
        {"limit added", [](KZelCamera& c, KZelProperty) { c.FocalLength.SetMinLimit(2.0); }},
        {"label", [](KZelCamera& c, KZelProperty) { c.FocalLength.SetLabel("Lens"); }},
        {"user tag", [](KZelCamera& c, KZelProperty) { c.FocalLength.SetUserTag(7); }},
        {"user data", [&data](KZelCamera& c, KZelProperty) { c.FocalLength.SetUserDataPtr(&data); }},
        {"value of the default",
         [](KZelCamera&, KZelProperty root) {
             const double focal = 12.0;
             root.Find("FocalLength", true).Set(&focal, eZelTypeDouble);
         }},
        {"flag of the default",
         [](KZelCamera&, KZelProperty root) { root.Find("FocalLength", true).ModifyFlag(ZelPropertyFlags::eZelHidden, true); }},
        {"property added to the default",
         [](KZelCamera&, KZelProperty root) { KZelProperty::Create(root, DTDouble, "Added"); }},
        {"property removed from the default",
         [](KZelCamera&, KZelProperty root) { root.Find("FocalLength", true).Destroy(); }},
        {"connection to the default",
         [](KZelCamera& c, KZelProperty root) { root.Find("FocalLength", true).ConnectSrcProperty(c.FocalLength); }},
        {"an object's own values pushed up",
         [](KZelCamera& c, KZelProperty) {
             // Setting the value alone stays with the object and would not move the revision; the
             // push to the parent instance is what writes 80.0 into the default.
             c.FocalLength.Set(80.0);
             KZelPropertyHandle handle = c.GetRootProperty().GetPropertyHandle();
             handle.PushPropertiesToParentInstance();
         }},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.mWhat);
        // Each case meets a default as its first object built it.
        mFirst->Destroy();
        // With both cameras gone the class default goes too, as the assertion confirms. Without
        // this, a case would start from a default already marked as changed by the one before it.
        mCamera->Destroy();
        ASSERT_FALSE(HasClassDefault(KZelCamera::ClassId));
        mFirst = KZelCamera::Create(mManager, "First");
        mCamera = KZelCamera::Create(mManager, "Camera");
        // Read only after both cameras exist, so that building the default anew cannot be taken
        // for the change under test.
        const unsigned int before = Revision();
        EXPECT_FALSE(DefaultPage(*mCamera)->HasClassDefaultChanged());
        one.mChange(*mCamera, mCamera->GetClassRootProperty());
        EXPECT_NE(Revision(), before);
        EXPECT_TRUE(DefaultPage(*mCamera)->HasClassDefaultChanged());
        // The revision has moved for everyone, but the mark belongs to one page: a caller can use
        // the first as a quick check and the second to find the class concerned.
        EXPECT_FALSE(DefaultPage(*mNode)->HasClassDefaultChanged());
    }
}

TEST_F(ClassDefaultRevisionTest, AnObjectsOwnChangesLeaveItAlone)
{
    const unsigned int before = Revision();
    // What construction and resets set again: the texts, limits and labels the default holds.
    KZelCamera* third = KZelCamera::Create(mManager, "Third");
    // Each of these calls hands back what was just read from the same property. That must not
    // count as a change, unlike the new texts and limits in the test above.
    mCamera->AspectRatioMode.AddEnumValue(mCamera->AspectRatioMode.GetEnumValue(0));
    mCamera->AspectRatioMode.SetEnumValue(1, mCamera->AspectRatioMode.GetEnumValue(1));
    mCamera->FieldOfView.SetMaxLimit(mCamera->FieldOfView.GetMaxLimit());
    mCamera->FocalLength.SetLabel(mCamera->FocalLength.GetLabel(false));
    // Values and flags an object holds itself.
    mCamera->FocalLength.Set(80.0);
    mCamera->FocalLength.ModifyFlag(ZelPropertyFlags::eZelHidden, true);
    // Goes back from 80.0 to the value the untouched first camera reads, so both leaving and
    // restoring the default value are covered.
    mCamera->FocalLength.Set(mFirst->FocalLength.Get());
    // A property of the object's own, with everything an info has.
    KZelProperty own = KZelProperty::Create(mCamera, DTEnum, "Own");
    // The list goes from A to B, A after the insertion, then C, A after the replacement, and ends
    // as C alone.
    own.AddEnumValue("A");
    own.InsertEnumValue(0, "B");
    own.SetEnumValue(0, "C");
    own.RemoveEnumValue(1);
    own.SetLimits(0.0, 3.0);
    own.SetLabel("Mine");
    own.SetUserTag(3);
    own.ConnectSrcProperty(third->FocalLength);
    own.Destroy();
    // The first two cameras are still alive, so losing the third does not drop the default, and
    // the check below covers its whole life.
    third->Destroy();
    EXPECT_EQ(Revision(), before);
    EXPECT_FALSE(DefaultPage(*mCamera)->HasClassDefaultChanged());
}

TEST(ClassDefaultRevision, BuildingObjectsOfEveryClassLeavesItAlone)
{
    KZelSdkManager* manager = KZelSdkManager::Create();
    ASSERT_NE(manager, nullptr);
    const auto makeEveryClass = [manager] {
        // An empty class id asks for the first class, and an invalid one marks the end of the
        // walk.
        for (kZelClassId id = manager->GetNextZelClass(kZelClassId()); id.IsValid(); id = manager->GetNextZelClass(id))
            manager->CreateNewObjectFromClassId(id, "");
    };
    // The first round builds the defaults; the next meets them built, and a scene's emptying
    // resets its cameras and makes its global settings afresh over theirs.
    makeEveryClass();
    // Taken after the first round, since that is the one that builds the defaults; the second
    // round has to find them ready.
    const unsigned int before = Revision();
    makeEveryClass();
    KZelScene* scene = KZelScene::Create(manager, "Scene");
    scene->Clear();
    EXPECT_EQ(Revision(), before);
    manager->Destroy();
}

TEST_F(ClassDefaultRevisionTest, AKeptDefaultOutlivesItsObjectsUntilGivenBack)
{
    const struct
    {
        const char* mWhat;
        bool mDestroyManager;
    } cases[] = {{"given back", false}, {"the class goes with the last manager", true}};
    for (const auto& one : cases) {
        SCOPED_TRACE(one.mWhat);
        ASSERT_TRUE(KZelObject::KeepClassDefault(KZelCamera::ClassId));
        // A second keep also succeeds, and a single release below must undo both, so callers need
        // not pair their calls.
        ASSERT_TRUE(KZelObject::KeepClassDefault(KZelCamera::ClassId));
        mCamera->AspectRatioMode.AddEnumValue("Wide");
        // Counted with "Wide" included: a kept default must show this number, and a freshly built
        // one must show one less.
        const int changed = mCamera->AspectRatioMode.GetEnumCount();
        mFirst->Destroy();
        mCamera->Destroy();
        EXPECT_TRUE(HasClassDefault(KZelCamera::ClassId));
        // A kept default still holds the change.
        KZelCamera* kept = KZelCamera::Create(mManager, "Kept");
        EXPECT_EQ(kept->AspectRatioMode.GetEnumCount(), changed);
        // Has to go before the default is given back, because a living camera would hold the
        // default and the check below would fail.
        kept->Destroy();
        if (one.mDestroyManager) {
            // The manager takes its objects with it, mNode included, so nothing after this point
            // may use mNode. The new manager is also the one that TearDown destroys.
            mManager->Destroy();
            mManager = KZelSdkManager::Create();
            ASSERT_NE(mManager, nullptr);
        } else {
            // Kept twice, given back once.
            KZelObject::ReleaseKeptClassDefaults();
        }
        EXPECT_FALSE(HasClassDefault(KZelCamera::ClassId));
        // Builds the default from nothing, which must have lost "Wide", and gives the next case
        // its two cameras.
        mFirst = KZelCamera::Create(mManager, "First");
        mCamera = KZelCamera::Create(mManager, "Camera");
        EXPECT_EQ(mCamera->AspectRatioMode.GetEnumCount(), changed - 1);
    }
}

TEST(ClassDefaultRevision, NoDefaultToKeepWithoutAnObjectThatBuiltIt)
{
    KZelSdkManager* manager = KZelSdkManager::Create();
    ASSERT_NE(manager, nullptr);
    // Asking to keep a default does not build one: with no node made yet there is nothing to hold,
    // and the call says so.
    EXPECT_FALSE(KZelObject::KeepClassDefault(KZelNode::ClassId));
    // The node builds the default and, as its only user, takes it away again. The failed request
    // above must not have left a keep behind for later.
    KZelNode::Create(manager, "Node")->Destroy();
    EXPECT_FALSE(HasClassDefault(KZelNode::ClassId));
    manager->Destroy();
}

} // namespace

} // namespace zeltest
