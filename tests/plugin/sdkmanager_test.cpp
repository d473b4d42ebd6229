// The plug-in's one SDK manager: its set-up from the host's configuration, the plug-in's five
// SDK classes, and the node classes made at run time for file types.

#include "hostfixture.h"

#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzelcollection.h"
#include "object/kzeldatatype.h"
#include "object/zeltypes.h"
#include "plugin/host/kconfigfile.h"
#include "plugin/kamgeneric.h"
#include "plugin/kzelstory.h"
#include "plugin/zelam.h"
#include "plugin/zelamsdkmanager.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <string>

using zelsdk_2012_0::KAmGeneric;
using zelsdk_2012_0::KAmSystem;
using zelsdk_2012_0::KZelCollection;
using zelsdk_2012_0::KZelIOSettings;
using zelsdk_2012_0::KZelNode;
using zelsdk_2012_0::KZelObject;
using zelsdk_2012_0::KZelProperty;
using zelsdk_2012_0::KZelScene;
using zelsdk_2012_0::KZelSdkManager;
using zelsdk_2012_0::KZelStory;
using zelsdk_2012_0::KZelStoryClip;
using zelsdk_2012_0::KZelStoryTrack;

namespace {

// The tests share two helpers on top of the host fixture. ZelAM_GetSdkManager makes the manager on
// demand, so a test that cares about the configuration writes it before its first call.
class PluginSdkManager : public HostTest
{
protected:
    // Builds a path such as "Import|AdvOptGrp|Cache|CacheSize" and reads it from the manager's
    // settings, so the manager and its settings must both exist. No test expects the fallback -2,
    // so a missing option cannot pass for a size of 0.
    static int CacheOption(KZelSdkManager* manager, const char* direction)
    {
        const std::string path = std::string(direction) + "|AdvOptGrp|Cache|CacheSize";
        return manager->GetIOSettings()->GetIntProp(path.c_str(), -2);
    }
    // Has an effect on the cache size only before that size is first read, or after
    // ZelAM_ForgetCacheSize.
    void WriteApplication(const std::string& text) { zeltest::WriteBytes(HomeFile("@Application.txt"), text); }
};

// Reads a property as text whatever class it belongs to. The characters are copied into the
// returned string, because the local value they come from ends with the function.
std::string StringValue(const KZelProperty& property)
{
    zelsdk_2012_0::KString value;
    property.Get(&value, zelsdk_2012_0::eZelTypeString);
    return value.Buffer();
}

} // namespace

TEST_F(PluginSdkManager, OneManagerPerProcessWithTheRootSettings)
{
    KZelSdkManager* manager = ZelAM_GetSdkManager();
    ASSERT_NE(manager, nullptr);
    // The same pointer must come back, since a second manager would have its own settings and
    // scenes.
    EXPECT_EQ(ZelAM_GetSdkManager(), manager);
    ASSERT_NE(manager->GetIOSettings(), nullptr);
    EXPECT_STREQ(manager->GetIOSettings()->GetName(), "IOSRoot");
    KZelScene* scene = ZelAM_CreateSdkScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_STREQ(scene->GetName(), "KZelScene");
    EXPECT_EQ(scene->GetZelSdkManager(), manager);
    ZelAM_DestroySdkScene(scene);
    // Destroying no scene must be accepted, so callers need not test the pointer first.
    ZelAM_DestroySdkScene(nullptr);
}

TEST_F(PluginSdkManager, CacheSizesComeFromTheConfigurationAndANegativeOneCountsAsZero)
{
    struct Case
    {
        const char* mText;
        int mExpected;
    };
    // The rows go from a negative size, raised to 0, to one beyond the int range, held at
    // 2147483647. The third shows that section and key match without regard to case, and that "
    // 512kb" gives 512: leading blanks are skipped and reading stops at the first letter. Text
    // without digits gives 0.
    const Case cases[] = {
        {"[SaveLoad]\nCacheSize = -5\n", 0},
        {"[SaveLoad]\nCacheSize = 2048\n", 2048},
        {"[saveload]\ncachesize=  512kb\n", 512},
        {"[SaveLoad]\nCacheSize = lots\n", 0},
        {"[SaveLoad]\nCacheSize = 99999999999999\n", 2147483647},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.mText);
        WriteApplication(entry.mText);
        // The size outlives a manager, so it has to be dropped here or the second row would still
        // see the value of the first.
        ZelAM_ForgetCacheSize();
        KZelSdkManager* manager = ZelAM_GetSdkManager();
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(CacheOption(manager, "Import"), entry.mExpected);
        EXPECT_EQ(CacheOption(manager, "Export"), entry.mExpected);
        // Ends the round's manager, so that the next row gets one whose options are filled from
        // its own text.
        ZelAM_ReleaseSdkManager();
    }
}

TEST_F(PluginSdkManager, AMissingCacheSizeIsWrittenWithItsHelpText)
{
    // The section is there but lacks the key, so the default of 1024 has to be added to it without
    // disturbing the Format line.
    WriteApplication("[SaveLoad]\nFormat = ASCII\n");
    KZelSdkManager* manager = ZelAM_GetSdkManager();
    EXPECT_EQ(CacheOption(manager, "Export"), 1024);
    // Comparing the whole file pins the order as well: the old line stays first, and the help text
    // comes directly above the new key.
    EXPECT_EQ(zeltest::ReadBytes(HomeFile("@Application.txt")),
              "[SaveLoad]\nFormat = ASCII\n; size of (KB) cached buffer for accelerated IO operation\n"
              "CacheSize = 1024\n");
}

TEST_F(PluginSdkManager, TheConfigurationIsReadOncePerProcessAcrossManagers)
{
    WriteApplication("[SaveLoad]\nCacheSize = 64\n");
    EXPECT_EQ(CacheOption(ZelAM_GetSdkManager(), "Import"), 64);
    // Only the manager goes here. ZelAM_ForgetCacheSize is left out on purpose, so the 64 already
    // read stays in force.
    ZelAM_ReleaseSdkManager();
    WriteApplication("[SaveLoad]\nCacheSize = 128\n");
    // The file now says 128, yet the new manager still gets 64. An edit to the configuration does
    // not reach a running process.
    EXPECT_EQ(CacheOption(ZelAM_GetSdkManager(), "Import"), 64);
    EXPECT_EQ(ZelAM_GetCacheSize(), 64);
}

TEST_F(PluginSdkManager, TheFiveClassesAreRegisteredWithTheirParentsAndGoneAfterRelease)
{
    KZelSdkManager* manager = ZelAM_GetSdkManager();
    struct Row
    {
        const zelsdk_2012_0::kZelClassId* mId;
        const char* mName;
        const zelsdk_2012_0::kZelClassId* mParent;
    };
    // The rows point to the static class ids, so the same table can be asked again after the
    // release and show their state at that moment.
    const Row rows[] = {
        {&KAmGeneric::ClassId, "Animora_Generic", &KZelObject::ClassId},
        {&KAmSystem::ClassId, "Animora_System", &KAmGeneric::ClassId},
        {&KZelStory::ClassId, "Story", &KZelCollection::ClassId},
        {&KZelStoryTrack::ClassId, "StoryTrack", &KZelCollection::ClassId},
        {&KZelStoryClip::ClassId, "StoryClip", &KZelObject::ClassId},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mName);
        // Stops the test on an unregistered id, since the checks below read the name and parent of
        // the class behind it.
        ASSERT_TRUE(row.mId->IsValid());
        EXPECT_STREQ(row.mId->GetName(), row.mName);
        EXPECT_EQ(row.mId->GetParent(), *row.mParent);
        EXPECT_STREQ(row.mId->GetZelFileTypeName(), row.mName);
        // Both lookups must end at the same id: the one by class name, and the one by file type
        // name with no subtype.
        EXPECT_EQ(manager->FindClass(row.mName), *row.mId);
        EXPECT_EQ(manager->FindZelFileClass(row.mName, nullptr), *row.mId);
    }
    // Releasing the manager must also reset the static ids, or they would go on naming classes of
    // a manager that is gone.
    ZelAM_ReleaseSdkManager();
    for (const Row& row : rows)
        EXPECT_FALSE(row.mId->IsValid()) << row.mName;
    // The next manager registers them again.
    ASSERT_NE(ZelAM_GetSdkManager(), nullptr);
    EXPECT_TRUE(KAmSystem::ClassId.IsValid());
}

TEST_F(PluginSdkManager, GenericAndSystemObjectsCarryTheHostNames)
{
    KZelScene* scene = ZelAM_CreateSdkScene();
    KAmSystem* system = KAmSystem::Create(scene, "Producer Perspective");
    ASSERT_NE(system, nullptr);
    // The system class derives from the generic one. The check on the generic object further down
    // shows that the relation does not hold the other way.
    EXPECT_TRUE(system->Is(KAmGeneric::ClassId));
    EXPECT_TRUE(scene->IsConnectedSrcObject(system));
    // The SDK's own type name stays empty. What the host calls the object is kept in the three
    // properties read below.
    EXPECT_STREQ(system->GetTypeName(), "");
    // The arguments are type, subtype and full name, in that order, and each lands in its own
    // property.
    system->SetObjectInfo("Camera", "Producer", "Producer Perspective");
    EXPECT_EQ(StringValue(system->FindProperty("AnmoTypeName")), "Camera");
    EXPECT_EQ(StringValue(system->FindProperty("AnmoSubTypeName")), "Producer");
    EXPECT_EQ(StringValue(system->FindProperty("AnmoObjectFullName")), "Producer Perspective");

    KAmGeneric* generic = KAmGeneric::Create(ZelAM_GetSdkManager(), "Device");
    ASSERT_NE(generic, nullptr);
    EXPECT_FALSE(generic->Is(KAmSystem::ClassId));
    EXPECT_EQ(StringValue(generic->AnmoTypeName), "");
    // The cast picks the overload that takes an object rather than a manager. With no object to
    // create it under, the call gives null.
    EXPECT_EQ(KAmGeneric::Create(static_cast<KZelObject*>(nullptr), "none"), nullptr);
    ZelAM_DestroySdkScene(scene);
}

TEST_F(PluginSdkManager, AStoryHasItsThreePropertiesAndTracksAndClipsOnlyTheDummy)
{
    KZelScene* scene = ZelAM_CreateSdkScene();
    KZelStory* story = KZelStory::Create(scene, "Story");
    ASSERT_NE(story, nullptr);
    EXPECT_STREQ(story->GetTypeName(), "");
    // The type is checked along with the value, because the value is empty and would say little by
    // itself.
    EXPECT_EQ(story->FindProperty("Dummy").GetPropertyDataType(), zelsdk_2012_0::DTString);
    EXPECT_EQ(StringValue(story->Dummy), "");
    EXPECT_EQ(StringValue(story->FindProperty("MyString")), "yeah!");
    zelsdk_2012_0::zelBlob blob;
    ASSERT_TRUE(story->FindProperty("MyBlob").Get(&blob, zelsdk_2012_0::eZelTypeBlob));
    ASSERT_EQ(blob.Size(), 1024);
    // The expected text is built with an explicit length, since a plain C string would end at the
    // first zero byte and compare nothing.
    EXPECT_EQ(std::string(static_cast<const char*>(blob.Access()), 1024), std::string(1024, '\0'));

    // The track is created under the story and the clip under the track. Creation alone must make
    // them members, as no call here adds them.
    KZelStoryTrack* track = KZelStoryTrack::Create(story, "Track");
    KZelStoryClip* clip = KZelStoryClip::Create(track, "Clip");
    ASSERT_NE(track, nullptr);
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(story->IsMember(track));
    EXPECT_TRUE(track->IsMember(clip));
    // The casts give both pointers one common type, which the braced list needs. Neither class may
    // pick up the two properties that belong to the story.
    for (KZelObject* object : {static_cast<KZelObject*>(track), static_cast<KZelObject*>(clip)}) {
        EXPECT_TRUE(object->FindProperty("Dummy").IsValid());
        EXPECT_FALSE(object->FindProperty("MyBlob").IsValid());
        EXPECT_FALSE(object->FindProperty("MyString").IsValid());
    }
    EXPECT_EQ(KZelStoryTrack::Create(static_cast<KZelObject*>(nullptr), "none"), nullptr);
    ZelAM_DestroySdkScene(scene);
}

TEST_F(PluginSdkManager, AFileClassUnknownToTheManagerIsRegisteredOnceUnderTheJoinedName)
{
    ZelAM plugin;
    ASSERT_TRUE(plugin.BeginFileOperation(nullptr, "scene.zel"));
    KZelSdkManager* manager = ZelAM_GetSdkManager();
    // Counted once the operation is open, so classes registered while the manager was set up are
    // not taken for file classes.
    const int classes = KZelSdkManager::GetZelClassCount();
    // The two calls differ in the last argument, which decides whether the node is connected to
    // the scene, as the two connection checks below show.
    KZelNode* first = plugin.CreateFileClassNode("first", "Widget", "Gizmo", true);
    KZelNode* second = plugin.CreateFileClassNode("second", "Widget", "Gizmo", false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Two nodes of one file class add a single class. Its name joins type and subtype with an
    // underscore: "Widget" and "Gizmo" give "Widget_Gizmo".
    EXPECT_EQ(KZelSdkManager::GetZelClassCount(), classes + 1);
    const zelsdk_2012_0::kZelClassId widget = manager->FindClass("Widget_Gizmo");
    ASSERT_TRUE(widget.IsValid());
    EXPECT_EQ(first->GetRuntimeClassId(), widget);
    EXPECT_EQ(second->GetRuntimeClassId(), widget);
    EXPECT_TRUE(widget.Is(KZelNode::ClassId));
    EXPECT_STREQ(first->GetName(), "first");
    EXPECT_TRUE(plugin.GetSdkScene()->IsConnectedSrcObject(first));
    EXPECT_FALSE(plugin.GetSdkScene()->IsConnectedSrcObject(second));
    // A file class the manager knows is used as it is: no class made.
    KZelNode* known = plugin.CreateFileClassNode("known", "Model", "", false);
    ASSERT_NE(known, nullptr);
    EXPECT_EQ(KZelSdkManager::GetZelClassCount(), classes + 1);
    // A file class that is not a node's gives no node, and leaves no object behind.
    const int objects = manager->GetObjectCount();
    EXPECT_EQ(plugin.CreateFileClassNode("attribute", "NodeAttribute", "Null", true), nullptr);
    EXPECT_EQ(manager->GetObjectCount(), objects);
    plugin.EndFileOperation();
}

TEST_F(PluginSdkManager, OneFileOperationRegistersAtMostAThousandFileClasses)
{
    ZelAM plugin;
    ASSERT_TRUE(plugin.BeginFileOperation(nullptr, "many.zel"));
    const int classes = KZelSdkManager::GetZelClassCount();
    // Every pass uses a new type name, "Type0" with "Sub", then "Type1" and so on, so each one
    // uses up one registration until the limit is reached.
    for (int i = 0; i < ZelAM::kMaxFileClasses; ++i) {
        const std::string type = "Type" + std::to_string(i);
        ASSERT_NE(plugin.CreateFileClassNode("node", type.c_str(), "Sub", false), nullptr) << i;
    }
    EXPECT_EQ(plugin.CreateFileClassNode("node", "OneTooMany", "Sub", false), nullptr);
    // Classes made already still serve.
    EXPECT_NE(plugin.CreateFileClassNode("again", "Type7", "Sub", false), nullptr);
    // Neither the refused class nor the reuse of Type7 may change the count.
    EXPECT_EQ(KZelSdkManager::GetZelClassCount(), classes + ZelAM::kMaxFileClasses);
    plugin.EndFileOperation();
    ASSERT_TRUE(plugin.BeginFileOperation(nullptr, "next.zel"));
    // The limit belongs to one file operation. The name refused a moment ago is accepted once a
    // new operation has begun.
    EXPECT_NE(plugin.CreateFileClassNode("node", "OneTooMany", "Sub", false), nullptr);
    plugin.EndFileOperation();
}
