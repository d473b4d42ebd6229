// Node attributes, storable objects, storable type names, poses and thumbnails between the host
// and the SDK.

#include "hostfixture.h"

#include "cache/kzelcache.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelskin.h"
#include "geometry/kzelsurfacephong.h"
#include "geometry/kzelvertexcachedeformer.h"
#include "geometry/kzelvideo.h"
#include "object/kzelproperty.h"
#include "plugin/host/kdeformer.h"
#include "plugin/host/kdialogscript.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kimage.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kobjectregistry.h"
#include "plugin/host/kpose.h"
#include "plugin/host/kvideo.h"
#include "plugin/host/kzelobject.h"
#include "plugin/kamgeneric.h"
#include "plugin/zelam.h"
#include "plugin/zelamtimes.h"
#include "plugin/zelamtypenames.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcamerastereo.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelconstraintaim.h"
#include "scene/kzelmarker.h"
#include "scene/kzelnode.h"
#include "scene/kzelnull.h"
#include "scene/kzelpose.h"
#include "scene/kzelscene.h"
#include "scene/kzelskeleton.h"
#include "scene/kzelthumbnail.h"

#include <memory>
#include <string>
#include <vector>

namespace sdk = zelsdk_2012_0;

namespace {

// Checks how a ZelAM carries objects between host and SDK, and the free functions that map shading
// modes, type names, thumbnails and texture mappings. The Convert calls end with a direction: 1
// writes the SDK side from the host object, 0 writes the host side from the SDK object. Many tests
// export first and then import the result to compare both ends. The fixture opens an operation on
// the main entity, in whose scene the SDK objects are made, and deletes the host objects handed to
// Keep once that operation has ended.
class PluginObjectConversion : public HostTest
{
protected:
    PluginObjectConversion()
    {
        // The folder must exist before the video tests write files into it. The operation's path
        // lies in the same folder, so those files count as lying beside the imported file;
        // walk.zel itself is not written here.
        mFolder = mHome / "scenes";
        std::filesystem::create_directories(mFolder);
        EXPECT_TRUE(mPlugin.BeginFileOperation(KEntity_GetMain(), (mFolder + "/walk.zel").c_str()));
    }
    ~PluginObjectConversion() override
    {
        // Ends the operation before the deletes, because the plugin's tables can still point at
        // the kept host objects.
        mPlugin.EndFileOperation();
        for (KObject* object : mMade)
            delete object;
    }

    sdk::KZelScene* Scene() { return mPlugin.GetSdkScene(); }
    sdk::KZelNode* Node(const char* name) { return sdk::KZelNode::Create(Scene(), name); }
    // Keeps the caller's pointer type, so a KModelNull stays one. Null is passed through without
    // being stored, which lets a conversion's result be kept and checked in one expression.
    template <typename T>
    T* Keep(T* object)
    {
        if (object)
            mMade.push_back(object);
        return object;
    }
    // Chosen over the template when the argument is a plain KObject pointer, as a conversion's
    // slot is.
    KObject* Keep(KObject* object)
    {
        if (object)
            mMade.push_back(object);
        return object;
    }

    ZelAM mPlugin;
    std::string mFolder;
    // Each object may be kept only once, as each entry is deleted. Objects on the stack and
    // objects given to the main entity do not belong here.
    std::vector<KObject*> mMade;
};

// Plain functions, so neither the fixture nor an open operation is needed.
TEST(PluginShadingModes, ShadingModesMapByTheirTables)
{
    // Each row holds the host mode and the SDK mode expected for it. The two tables are not each
    // other's inverse: host 7 becomes SDK 5, but SDK 5 comes back as host 6.
    const int toSdk[][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 0}, {5, 4}, {7, 5}, {0, 5}, {-1, 5}};
    for (const auto& c : toSdk)
        EXPECT_EQ(ZelAM_ToZelShadingMode(c[0]), c[1]) << c[0];
    const int toHost[][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 5}, {5, 6}, {0, 4}, {6, 4}, {-3, 4}};
    for (const auto& c : toHost)
        EXPECT_EQ(ZelAM_ToHostShadingMode(c[0]), c[1]) << c[0];
}

TEST_F(PluginObjectConversion, NullLooksNoneAndCrossCrossAndOthersKeepTheDefault)
{
    // Taken from the SDK, so the rows for looks 2 and 5 follow whatever default it defines.
    const int defaultLook = static_cast<int>(sdk::KZelNull::sDefaultLook);
    const int exported[][2] = {{0, 0}, {1, 1}, {2, defaultLook}, {5, defaultLook}};
    for (const auto& c : exported) {
        KModelNull host("Null");
        host.SetLook(c[0]);
        // The conversions take the host pointer by reference to be able to replace it, so a
        // variable of exactly this type is needed.
        KObject* slot = &host;
        sdk::KZelNode* node = Node("n");
        mPlugin.ConvertNull(slot, node, 1);
        ASSERT_NE(node->GetNull(), nullptr);
        EXPECT_EQ(static_cast<int>(node->GetNull()->Look.Get()), c[1]) << c[0];
        // The attribute is made without a name, unlike a camera's, which is named "Persp" in the
        // camera test.
        EXPECT_STREQ(node->GetNull()->GetName(), "");
    }
    const int imported[][2] = {{0, 0}, {1, 1}, {3, 1}};
    for (const auto& c : imported) {
        sdk::KZelNode* node = Node("Grip");
        sdk::KZelNull* attribute = sdk::KZelNull::Create(Scene(), "");
        node->SetNodeAttribute(attribute);
        const int look = c[0];
        // Goes through the generic property, which takes the address of a value and its type. That
        // way look 3, which the host does not take over, can be stored as well; it imports as 1.
        attribute->FindProperty(sdk::KZelNull::sLook).Set(&look, sdk::eZelTypeEnum);
        KObject* slot = nullptr;
        mPlugin.ConvertNull(slot, node, 0);
        auto* host = static_cast<KModelNull*>(Keep(slot));
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(host->GetLook(), c[1]) << c[0];
        // The node gives the name, since the attribute has none.
        EXPECT_STREQ(host->GetObjectName(), "Grip");
    }
}

TEST_F(PluginObjectConversion, MarkerKindsAndSkeletonTypesCrossBothWays)
{
    // Kind 4 lies past the last kind that crosses. It is exported as type 0, so the way back gives
    // 0 as well, while kind 3 returns as 3.
    for (int kind = 0; kind <= 4; ++kind) {
        KModelMarker host("Marker", kind);
        KObject* slot = &host;
        sdk::KZelNode* node = Node("m");
        mPlugin.ConvertMarker(slot, node, 1);
        ASSERT_NE(node->GetMarker(), nullptr);
        EXPECT_EQ(static_cast<int>(node->GetMarker()->GetType()), kind <= 3 ? kind : 0) << kind;
        KObject* back = nullptr;
        mPlugin.ConvertMarker(back, node, 0);
        ASSERT_NE(Keep(back), nullptr);
        EXPECT_EQ(static_cast<KModelMarker*>(back)->GetMarkerKind(), kind <= 3 ? kind : 0);
    }
    // Each row holds a host object, the SDK type it exports to and the class expected on the way
    // back. Keep in the initialisers already hands the objects to the fixture.
    const struct
    {
        KObject* mHost;
        int mType;
        int mClassId;
    } skeletons[] = {
        {Keep(KModelRootCreate("Root", true)), 0, KModelRoot::ClassId},
        {Keep(KLimbCreate("Limb", 3.5)), 1, KLimb::ClassId},
        {Keep(KLimbNodeCreate("Node")), 2, KLimbNode::ClassId},
    };
    for (const auto& c : skeletons) {
        KObject* slot = c.mHost;
        sdk::KZelNode* node = Node("s");
        mPlugin.ConvertSkeleton(slot, node, 1);
        ASSERT_NE(node->GetSkeleton(), nullptr);
        EXPECT_EQ(static_cast<int>(node->GetSkeleton()->GetSkeletonType()), c.mType);
        // Sets the length on the SDK side directly, so the check after the import does not depend
        // on what the export wrote.
        if (c.mType == 1)
            node->GetSkeleton()->LimbLength.Set(3.5);
        KObject* back = nullptr;
        mPlugin.ConvertSkeleton(back, node, 0);
        ASSERT_NE(Keep(back), nullptr);
        EXPECT_TRUE(back->Is(c.mClassId));
        if (c.mType == 1) {
            EXPECT_EQ(static_cast<KLimb*>(back)->GetLimbLength(), 3.5);
        }
    }
    // A model that answers no skeleton interface keeps the SDK's default type.
    KModelNull plain("Plain");
    KObject* slot = &plain;
    sdk::KZelNode* node = Node("p");
    mPlugin.ConvertSkeleton(slot, node, 1);
    EXPECT_EQ(node->GetSkeleton()->GetSkeletonType(), node->GetSkeleton()->GetSkeletonTypeDefaultValue());
}

TEST_F(PluginObjectConversion, ACameraMergedIntoAnExistingOneUpdatesItsFourValuesAndMakesNoCamera)
{
    KCamera exported("Persp");
    // The three vectors differ in their third value, 3, 6 and 1, so a mix-up between them shows in
    // the checks below.
    const double position[4] = {1, 2, 3, 1}, interest[4] = {4, 5, 6, 1}, up[4] = {0, 0, 1, 1};
    exported.SetPosition(position);
    exported.SetInterestPosition(interest);
    exported.SetUpVector(up);
    exported.SetOrthoZoom(2.5);
    KObject* slot = &exported;
    sdk::KZelNode* node = Node("Persp");
    mPlugin.ConvertCamera(slot, node, 1);
    ASSERT_NE(node->GetNodeAttribute(), nullptr);
    EXPECT_EQ(node->GetNodeAttribute()->GetAttributeType(), sdk::KZelNodeAttribute::eAttributeCamera);
    EXPECT_STREQ(node->GetNodeAttribute()->GetName(), "Persp");

    KCamera existing("Existing");
    KObject* merged = &existing;
    // A slot that already holds a camera is updated in place: the pointer must stay the same and
    // only the values change. With a null slot, as for fresh below, a new camera is made.
    mPlugin.ConvertCamera(merged, node, 0);
    EXPECT_EQ(merged, &existing);
    double v[4];
    existing.GetPosition(v);
    EXPECT_EQ(v[2], 3.0);
    EXPECT_EQ(v[3], 1.0);
    existing.GetInterestPosition(v);
    EXPECT_EQ(v[0], 4.0);
    existing.GetUpVector(v);
    EXPECT_EQ(v[2], 1.0);
    EXPECT_EQ(existing.GetOrthoZoom(), 2.5);

    KObject* fresh = nullptr;
    mPlugin.ConvertCamera(fresh, node, 0);
    ASSERT_NE(Keep(fresh), nullptr);
    EXPECT_TRUE(fresh->Is(KCamera::ClassId));
    // An ordinary camera attribute must not turn into the stereo class.
    EXPECT_FALSE(fresh->Is(KCameraStereo::ClassId));

    KCameraStereo stereo("Stereo");
    KObject* stereoSlot = &stereo;
    sdk::KZelNode* stereoNode = Node("Stereo");
    mPlugin.ConvertCamera(stereoSlot, stereoNode, 1);
    EXPECT_EQ(stereoNode->GetNodeAttribute()->GetAttributeType(), sdk::KZelNodeAttribute::eAttributeCameraStereo);
    KObject* stereoBack = nullptr;
    mPlugin.ConvertCamera(stereoBack, stereoNode, 0);
    ASSERT_NE(Keep(stereoBack), nullptr);
    EXPECT_TRUE(stereoBack->Is(KCameraStereo::ClassId));

    // A model that is no camera exports no attribute; a node that holds none imports nothing.
    KModelNull notACamera("Null");
    KObject* other = &notACamera;
    sdk::KZelNode* empty = Node("Empty");
    mPlugin.ConvertCamera(other, empty, 1);
    EXPECT_EQ(empty->GetNodeAttribute(), nullptr);
    KObject* none = nullptr;
    mPlugin.ConvertCamera(none, empty, 0);
    EXPECT_EQ(none, nullptr);
}

TEST_F(PluginObjectConversion, AnExistingCameraSwitcherIsKeptAndLightsAndOpticalsAreNamedAfterTheNode)
{
    KCameraSwitcher switcher("Switcher");
    KObject* slot = &switcher;
    sdk::KZelNode* node = Node("Switcher");
    mPlugin.ConvertCameraSwitcher(slot, node, 1);
    EXPECT_EQ(node->GetNodeAttribute()->GetAttributeType(), sdk::KZelNodeAttribute::eAttributeCameraSwitcher);
    // The slot still holds the switcher, so the import leaves it alone. Only the null slot below
    // gets a new one.
    mPlugin.ConvertCameraSwitcher(slot, node, 0);
    EXPECT_EQ(slot, &switcher);
    KObject* made = nullptr;
    mPlugin.ConvertCameraSwitcher(made, node, 0);
    // Keep comes first so that a null result ends the expression before Is is called on it.
    EXPECT_TRUE(Keep(made) && made->Is(KCameraSwitcher::ClassId));

    KObject* light = nullptr;
    // The node has no attribute at all; the import still makes a light, which takes the node's
    // name.
    mPlugin.ConvertLight(light, Node("Sun"), 0);
    ASSERT_NE(Keep(light), nullptr);
    EXPECT_STREQ(light->GetObjectName(), "Sun");
    KObject* optical = nullptr;
    mPlugin.ConvertOpticalReference(optical, Node("Optical"), 0);
    ASSERT_NE(Keep(optical), nullptr);
    EXPECT_TRUE(optical->Is(KModelOptical::ClassId));
}

// A model class a plug-in stores itself.
class CustomModel : public KModelPolymesh, public IKStorable
{
public:
    CustomModel(const char* name, const char* subType) : KModelPolymesh(name), mSubType(subType)
    {
        // Set on the object itself, since the class alone does not mark it as a custom model.
        // Gadget further down answers the same interface without this flag.
        SetObjectFlags(kObjectCustomStorableModel, true);
    }
    // IKStorable is the second base, so its part of the object lies at another address than the
    // model part. The cast picks that part; other ids go to the model class.
    IObject* IQuery(int interfaceId, int reserved) override
    {
        if (interfaceId == kInterfaceStorable)
            return static_cast<IKStorable*>(this);
        return KModelPolymesh::IQuery(interfaceId, reserved);
    }
    // Only valid for objects made with new. The instance the test keeps on the stack must not be
    // destroyed this way.
    void Destroy() override { delete this; }
    // Store and retrieve do nothing but report success, so whatever the tests find on the node was
    // written by the conversion.
    bool ZelStore(IZelObject*, int) override { return true; }
    bool ZelRetrieve(IZelObject*, int) override { return true; }
    // Together with the prefix "ZelStorable/" this is the key under which the test registers the
    // factories.
    KString GetStorableTypeName() const override { return "Model"; }
    KString GetStorableSubTypeName() const override { return mSubType; }

private:
    KString mSubType;
};

struct FactoryCall
{
    KString mSubType;
    KString mName;
};
// Shared by both factories and outliving a test, so the test empties it before use.
std::vector<FactoryCall> sFactoryCalls;

// The parameter makes two separate functions from one body, so the log shows which registration
// was used.
template <int Kind>
IObject* MakeCustomModel(IObject*, char* name, void*)
{
    sFactoryCalls.push_back({Kind == 0 ? "Gizmo" : "Default", name});
    // Both bases lead to IObject, as IQuery shows; the cast chooses the way through the model.
    return static_cast<KModelPolymesh*>(new CustomModel(name, Kind == 0 ? "Gizmo" : "Default"));
}

TEST_F(PluginObjectConversion, ACustomStorableModelReturnsThroughItsSubTypeAndAnEmptyOneAsDefault)
{
    sFactoryCalls.clear();
    KModel_SetStoreableCustomModelReigstered(true);
    Object_Register("ZelStorable/Model", "Gizmo", "Gizmo", &MakeCustomModel<0>, true, nullptr, nullptr);
    Object_Register("ZelStorable/Model", "Default", "Default", &MakeCustomModel<1>, true, nullptr, nullptr);

    const char* subTypes[] = {"Gizmo", ""};
    // Lives outside the loop because a pair registered in the first round is still in the plugin's
    // tables during the second.
    KGeometry geometries[2] = {KGeometry("HandleShape"), KGeometry("HandleShape")};
    for (int i = 0; i < 2; ++i) {
        const char* subType = subTypes[i];
        CustomModel model("rig:Handle", subType);
        KGeometry& geometry = geometries[i];
        geometry.SetShapeCount(2);
        model.SetGeometry(&geometry);
        sdk::KZelMesh* mesh = sdk::KZelMesh::Create(Scene(), "HandleShape");
        // Must come before the export. The export looks up the mesh paired with the model's
        // geometry and sets that one on the node; the import uses the same pair to find the
        // geometry again.
        ASSERT_GE(mPlugin.RegisterAttributePair(mesh, &geometry, false), 0);
        KObject* slot = static_cast<KModelPolymesh*>(&model);
        sdk::KZelNode* node = Node("Handle");
        mPlugin.ConvertPolymesh(slot, node, 1);
        EXPECT_EQ(node->GetNodeAttribute(), mesh);
        const sdk::KZelProperty stored = node->FindProperty("AnmoSubTypeName");
        ASSERT_TRUE(stored.IsValid());
        EXPECT_TRUE(stored.GetFlag(sdk::KZelProperty::eZelPropertyFlags(sdk::ZelPropertyFlags::eZelUser)));

        KObject* back = nullptr;
        mPlugin.ConvertPolymesh(back, node, 0);
        ASSERT_NE(back, nullptr);
        // The factory's object belongs to the test. It is held here and not given to Keep, which
        // would delete it a second time.
        std::unique_ptr<CustomModel> made(dynamic_cast<CustomModel*>(back));
        ASSERT_NE(made, nullptr);
        // "Gizmo" returns as itself. The empty sub type has no factory of its own, so the one
        // registered as "Default" makes the object.
        EXPECT_STREQ(made->GetStorableSubTypeName().Buffer(), *subType ? subType : "Default");
        ASSERT_FALSE(sFactoryCalls.empty());
        // The factory gets the full name with its prefix, although the node is only called
        // "Handle".
        EXPECT_STREQ(sFactoryCalls.back().mName.Buffer(), "rig:Handle");
        EXPECT_EQ(made->GetGeometry(), &geometry);
        EXPECT_EQ(made->GetShapeSetupCount(), 1);
    }
    // A plain mesh has no storable names and imports as a plain mesh.
    KModelPolymesh plain("Plain");
    KObject* slot = &plain;
    sdk::KZelNode* node = Node("Plain");
    mPlugin.ConvertPolymesh(slot, node, 1);
    EXPECT_FALSE(node->FindProperty("AnmoSubTypeName").IsValid());
    KObject* back = nullptr;
    mPlugin.ConvertPolymesh(back, node, 0);
    ASSERT_NE(Keep(back), nullptr);
    EXPECT_TRUE(back->Is(KModelPolymesh::ClassId));
    // No mesh was paired for this model, so there is no geometry to give back.
    EXPECT_EQ(static_cast<KModelPolymesh*>(back)->GetGeometry(), nullptr);
}

// --- Storable objects ---------------------------------------------------------------------------

sdk::KZelObject* Video(sdk::KZelScene* scene, const std::string& path, const char* relative)
{
    // Returned as the base class because ConvertVideo takes the SDK object by reference and can
    // replace it too.
    sdk::KZelVideo* video = sdk::KZelVideo::Create(scene, "Clip");
    video->SetFileName(path.c_str());
    video->SetRelativeFileName(relative);
    video->ImageTextureSetMipMap(true);
    return video;
}

TEST_F(PluginObjectConversion, MovVideosAreRefusedWithAWarningAndCapitalsAreOpened)
{
    const std::string lower = mFolder + "/intro.mov", upper = mFolder + "/intro.MOV";
    // Both files exist, so the refusal below comes from the extension and not from a missing file.
    // One byte is enough, as only presence matters here.
    zeltest::WriteBytes(lower, "x");
    zeltest::WriteBytes(upper, "x");
    // The answer has to be in place before the conversion raises its message.
    KDialogScript::AnswerMessage(1);
    sdk::KZelObject* sdkVideo = Video(Scene(), lower, "intro.mov");
    // A pointer that is not null and must not be followed. It shows that a refused import sets the
    // slot to null instead of leaving it as it was.
    KObject* host = reinterpret_cast<KObject*>(1);
    mPlugin.ConvertVideo(host, sdkVideo, 0);
    EXPECT_EQ(host, nullptr);
    ASSERT_EQ(KDialogScript::GetCallCount(), 1);
    EXPECT_STREQ(KDialogScript::GetCall(0)->mTitle.Buffer(), "Warning!");
    EXPECT_STREQ(KDialogScript::GetCall(0)->mText.Buffer(),
                 ".mov file not supported under 64bit Windows platform\nintro.mov");

    sdk::KZelObject* capital = Video(Scene(), upper, "intro.MOV");
    // The extension is compared with its case, so ".MOV" is not caught by the check for ".mov".
    mPlugin.ConvertVideo(host, capital, 0);
    auto* clip = static_cast<KVideoClip*>(Keep(host));
    ASSERT_NE(clip, nullptr);
    EXPECT_FALSE(clip->IsPlaceholder());
    EXPECT_STREQ(clip->GetFileName(), upper.c_str());
    EXPECT_STREQ(clip->GetObjectName(), "Clip");
    EXPECT_TRUE(clip->GetMipMap());
}

TEST_F(PluginObjectConversion, AVideoMissingAtItsPathOpensBesideTheImportedFileOrBecomesAPlaceholder)
{
    zeltest::WriteBytes(mFolder + "/beside.avi", "x");
    KObject* host = nullptr;
    // The absolute path leads nowhere, but the relative name exists in the folder of the imported
    // file, so the clip opens from there.
    sdk::KZelObject* moved = Video(Scene(), "/nowhere/at/all/beside.avi", "beside.avi");
    mPlugin.ConvertVideo(host, moved, 0);
    auto* clip = static_cast<KVideoClip*>(Keep(host));
    ASSERT_NE(clip, nullptr);
    EXPECT_FALSE(clip->IsPlaceholder());
    EXPECT_EQ(std::string(clip->GetFileName()), mFolder + "/beside.avi");

    sdk::KZelObject* lost = Video(Scene(), "/nowhere/at/all/lost.avi", "lost.avi");
    // The slot still holds the clip from before, which the fixture already owns. Unlike a camera
    // it is not updated but replaced, so the new one must be kept as well.
    mPlugin.ConvertVideo(host, lost, 0);
    clip = static_cast<KVideoClip*>(Keep(host));
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->IsPlaceholder());
    // The placeholder keeps the path stored in the file, not the one tried beside it.
    EXPECT_STREQ(clip->GetFileName(), "/nowhere/at/all/lost.avi");

    // Without a file name there is not even a placeholder, and the slot is set to null.
    sdk::KZelObject* unnamed = sdk::KZelVideo::Create(Scene(), "Unnamed");
    mPlugin.ConvertVideo(host, unnamed, 0);
    EXPECT_EQ(host, nullptr);
}

TEST_F(PluginObjectConversion, VideoClipsExportWithTheirMipMapFlagAndOtherVideosDoNot)
{
    KVideoClip clip("/media/a.avi", false);
    clip.SetObjectFullName("Clip");
    clip.SetMipMap(true);
    KObject* host = &clip;
    sdk::KZelObject* sdkObject = nullptr;
    mPlugin.ConvertVideo(host, sdkObject, 1);
    ASSERT_NE(sdkObject, nullptr);
    EXPECT_TRUE(static_cast<sdk::KZelVideo*>(sdkObject)->ImageTextureGetMipMap());
    EXPECT_STREQ(sdkObject->GetName(), "Clip");
    KVideoLive live("Live");
    host = &live;
    // sdkObject still points at the exported clip here. A live video has no counterpart, so the
    // export must reset it to null.
    mPlugin.ConvertVideo(host, sdkObject, 1);
    EXPECT_EQ(sdkObject, nullptr);
}

// A storable host object and its factory.
class Gadget : public KObject, public IKStorable
{
public:
    Gadget(const char* name, const char* subType) : KObject(name), mSubType(subType) {}
    IObject* IQuery(int interfaceId, int reserved) override
    {
        if (interfaceId == kInterfaceStorable)
            return static_cast<IKStorable*>(this);
        return KObject::IQuery(interfaceId, reserved);
    }
    void Destroy() override { delete this; }
    bool ZelStore(IZelObject*, int) override { return true; }
    bool ZelRetrieve(IZelObject*, int) override { return true; }
    KString GetStorableTypeName() const override { return "Gadget"; }
    KString GetStorableSubTypeName() const override { return mSubType; }
    KString mSubType;
};

// Remembers the owner passed to the factory, so the test can tell that imported objects are made
// for the main entity.
IObject* sGadgetOwner = nullptr;
IObject* MakeGadget(IObject* owner, char* name, void*)
{
    sGadgetOwner = owner;
    // Made with the sub type "Default" whatever was stored, since the registration below uses that
    // name.
    return static_cast<KObject*>(new Gadget(name, "Default"));
}

TEST_F(PluginObjectConversion, GenericObjectsExportTheirNamesAndComeBackThroughTheirFactories)
{
    Gadget gadget("lab:Gadget", "");
    KObject* host = &gadget;
    sdk::KZelObject* sdkObject = nullptr;
    mPlugin.ConvertGenericObject(host, sdkObject, 1);
    ASSERT_NE(sdkObject, nullptr);
    EXPECT_FALSE(sdkObject->Is(sdk::KAmSystem::ClassId));
    auto* generic = static_cast<sdk::KAmGeneric*>(sdkObject);
    EXPECT_STREQ(generic->AnmoTypeName.Get().Buffer(), "Gadget");
    // The export writes the empty sub type as it is. "Default" comes in only on import, when a
    // factory is looked for.
    EXPECT_STREQ(generic->AnmoSubTypeName.Get().Buffer(), "");
    EXPECT_STREQ(generic->AnmoObjectFullName.Get().Buffer(), "lab:Gadget");

    // Only the import needs the factory, so it is registered after the export.
    Object_Register("ZelStorable/Gadget", "Default", "Gadget", &MakeGadget, true, nullptr, nullptr);
    KObject* back = nullptr;
    mPlugin.ConvertGenericObject(back, sdkObject, 0);
    ASSERT_NE(Keep(back), nullptr);
    EXPECT_STREQ(back->GetObjectFullName().Buffer(), "lab:Gadget");
    EXPECT_EQ(sGadgetOwner, KEntity_GetMain()->GetHIObject());

    // Without the storable interface nothing is exported.
    KObject plain("Plain");
    host = &plain;
    mPlugin.ConvertGenericObject(host, sdkObject, 1);
    EXPECT_EQ(sdkObject, nullptr);
}

TEST_F(PluginObjectConversion, SystemObjectsAreOnlyFoundByNameAndDevicesAndLiveVideosAreMatched)
{
    Gadget system("Producer Perspective", "Camera");
    // This flag alone decides the class on export: with it a KAmSystem is made, without it a
    // KAmGeneric, as for the gadget.
    system.SetObjectFlags(kObjectSystem, true);
    KObject* host = &system;
    sdk::KZelObject* sdkObject = nullptr;
    mPlugin.ConvertGenericObject(host, sdkObject, 1);
    ASSERT_NE(sdkObject, nullptr);
    EXPECT_TRUE(sdkObject->Is(sdk::KAmSystem::ClassId));
    KObject* back = reinterpret_cast<KObject*>(1);
    // system itself was not added to the entity, so nothing of that name is found, and no new
    // object is made either.
    mPlugin.ConvertGenericObject(back, sdkObject, 0);
    EXPECT_EQ(back, nullptr);
    // A plain KObject, with neither flag nor interface: on import the name alone is enough.
    auto* existing = new KObject("Producer Perspective");
    KEntity_GetMain()->ObjectAdd(existing);
    mPlugin.ConvertGenericObject(back, sdkObject, 0);
    EXPECT_EQ(back, existing);

    auto* keyboard = new KDevice("Keyboard", "KDeviceKeyboard");
    auto* second = new KDevice("Keyboard 2", "KDeviceKeyboard");
    KEntity_GetMain()->ObjectAdd(new KDevice("Mouse", "BDeviceMouse"));
    KEntity_GetMain()->ObjectAdd(keyboard);
    KEntity_GetMain()->ObjectAdd(second);
    sdk::KAmGeneric* device = sdk::KAmGeneric::Create(Scene(), "Keyboard");
    // Type, sub type and full name. The type matches although it is written in lower case.
    device->SetObjectInfo("device", "KDeviceKeyboard", "Keyboard");
    sdk::KZelObject* deviceObject = device;
    // Counted just before the call, so only this conversion's matches enter the check.
    const int matched = mPlugin.GetMatchedObjects().GetCount();
    mPlugin.ConvertGenericObject(back, deviceObject, 0);
    // Both keyboards have the asked sub type and both become matched objects, hence the 2; the
    // mouse does not. The slot ends with the last one, even though the first has the very name
    // asked for.
    EXPECT_EQ(back, second);
    EXPECT_EQ(mPlugin.GetMatchedObjects().GetCount(), matched + 2);

    auto* live = new KVideoLive("Studio Feed");
    live->SetStorableSubTypeName("Live");
    KEntity_GetMain()->ObjectAdd(live);
    sdk::KAmGeneric* video = sdk::KAmGeneric::Create(Scene(), "Feed");
    // Type and name differ from the live video in case only, and it is still found.
    video->SetObjectInfo("VIDEO", "Live", "studio feed");
    sdk::KZelObject* videoObject = video;
    mPlugin.ConvertGenericObject(back, videoObject, 0);
    EXPECT_EQ(back, live);
    // Now type and name are exact and only the sub type differs in case. That is enough to find
    // nothing and set the slot to null.
    video->SetObjectInfo("Video", "live", "Studio Feed");
    mPlugin.ConvertGenericObject(back, videoObject, 0);
    EXPECT_EQ(back, nullptr);
}

TEST_F(PluginObjectConversion, CachesAndCacheDeformersCrossWithTheirNames)
{
    KDeformerPointCache deformer("Deform");
    KObject* host = &deformer;
    sdk::KZelObject* sdkObject = nullptr;
    mPlugin.ConvertVertexCacheDeformer(host, sdkObject, 1);
    ASSERT_NE(sdkObject, nullptr);
    EXPECT_TRUE(sdkObject->Is(sdk::KZelVertexCacheDeformer::ClassId));
    KObject* back = nullptr;
    mPlugin.ConvertVertexCacheDeformer(back, sdkObject, 0);
    ASSERT_NE(Keep(back), nullptr);
    EXPECT_STREQ(back->GetObjectFullName().Buffer(), "Deform");

    KPointCacheFile file("Cache");
    host = &file;
    // sdkObject still holds the deformer of the first half; the export replaces it with a new
    // cache.
    mPlugin.ConvertCache(host, sdkObject, 1);
    ASSERT_NE(sdkObject, nullptr);
    EXPECT_TRUE(sdkObject->Is(sdk::KZelCache::ClassId));
    // No factory for "ZelStorable/Cache": nothing is made.
    mPlugin.ConvertCache(back, sdkObject, 0);
    EXPECT_EQ(back, nullptr);
}

// Gives the file nothing but its name, so the path and folders checked below must come from the
// conversion.
static IObject* MakeBareCacheFile(IObject*, char* name, void*) { return new KPointCacheFile(name); }

TEST_F(PluginObjectConversion, ImportedCacheFilesLookInTheFolderOfTheAbsoluteName)
{
    // Supplies the factory for caches, without which the import makes nothing.
    ASSERT_TRUE(Object_Register("ZelStorable/Cache", "Default", "Vertex Cache File", MakeBareCacheFile, true, nullptr,
                                nullptr));
    sdk::KZelCache* cache = sdk::KZelCache::Create(Scene(), "Run");
    // The relative name comes first, the absolute one second. Cutting the absolute one at its last
    // slash gives the folder "/shots/010/caches", and one step further the parent "/shots/010".
    cache->SetCacheFileName("caches/Run.xml", "/shots/010/caches/Run.xml");
    sdk::KZelObject* sdkObject = cache;
    KObject* back = nullptr;
    mPlugin.ConvertCache(back, sdkObject, 0);
    auto* file = dynamic_cast<KPointCacheFile*>(Keep(back));
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file->GetObjectFullName().Buffer(), "Run");
    EXPECT_STREQ(file->GetCacheFileName().Buffer(), "/shots/010/caches/Run.xml");
    EXPECT_STREQ(file->GetFolder().Buffer(), "/shots/010/caches");
    EXPECT_STREQ(file->GetParentFolder().Buffer(), "/shots/010");

    // A cache that never had a file name gives an empty folder and name, not a stale one.
    sdk::KZelObject* unnamed = sdk::KZelCache::Create(Scene(), "Bare");
    mPlugin.ConvertCache(back, unnamed, 0);
    file = dynamic_cast<KPointCacheFile*>(Keep(back));
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file->GetCacheFileName().Buffer(), "");
    EXPECT_STREQ(file->GetFolder().Buffer(), "");
}

// --- Storable type names ----------------------------------------------------------------------

TEST_F(PluginObjectConversion, NodesAreNamedByTheirAttributesAndOtherObjectsByTheirClasses)
{
    // Joins both names with a bar, so that an empty sub type stays visible, as in "Material|".
    auto names = [](const sdk::KZelObject* object) {
        KString type, subType;
        ZelAM_GetStorableTypeNames(object, type, subType);
        return std::string(type.Buffer()) + "|" + subType.Buffer();
    };
    // The node is what gets named; the attribute set on it decides the sub type.
    auto nodeWith = [&](sdk::KZelNodeAttribute* attribute) {
        sdk::KZelNode* node = Node("n");
        node->SetNodeAttribute(attribute);
        return node;
    };
    EXPECT_EQ(names(nodeWith(sdk::KZelNull::Create(Scene(), ""))), "Model|Null");
    for (int type = 0; type <= 3; ++type) {
        sdk::KZelMarker* marker = sdk::KZelMarker::Create(Scene(), "");
        marker->SetType(static_cast<sdk::KZelMarker::EType>(type));
        // Indexed by the marker type, so the order must follow the values 0 to 3.
        const char* expected[] = {"Model|Marker", "Model|OpticalMarker", "Model|FKEffector", "Model|IKEffector"};
        EXPECT_EQ(names(nodeWith(marker)), expected[type]);
    }
    sdk::KZelSkeleton* limb = sdk::KZelSkeleton::Create(Scene(), "");
    limb->SetSkeletonType(sdk::KZelSkeleton::eSkeletonLimbNode);
    EXPECT_EQ(names(nodeWith(limb)), "Model|LimbNode");
    EXPECT_EQ(names(nodeWith(sdk::KZelMesh::Create(Scene(), ""))), "Model|Mesh");
    EXPECT_EQ(names(nodeWith(sdk::KZelCamera::Create(Scene(), ""))), "Model|Camera");

    // A stereo camera and a node without attribute take their class's names.
    sdk::KZelNode* bare = Node("bare");
    EXPECT_EQ(names(bare), "Model|Default");
    EXPECT_EQ(names(nodeWith(sdk::KZelCameraStereo::Create(Scene(), ""))), "Model|Default");

    sdk::KZelPose* bind = sdk::KZelPose::Create(Scene(), "bind");
    bind->SetIsBindPose(true);
    EXPECT_EQ(names(bind), "Pose|BindPose");
    sdk::KZelPose* rest = sdk::KZelPose::Create(Scene(), "rest");
    EXPECT_EQ(names(rest), "Pose|Default"); // its class's names
    EXPECT_EQ(names(sdk::KZelSurfacePhong::Create(Scene(), "m")), "Material|");
    EXPECT_EQ(names(sdk::KZelFileTexture::Create(Scene(), "t")), "Texture|TextureVideoClip");
    auto* video = sdk::KZelVideo::Create(Scene(), "v");
    video->SetFileName("/media/clip.avi");
    // The sub type is the extension of the file name, here "avi" from "/media/clip.avi".
    EXPECT_EQ(names(video), "Video/FileReader|avi");
    EXPECT_EQ(names(sdk::KZelSkin::Create(Scene(), "s")), "Deformer|Skin");
    EXPECT_EQ(names(sdk::KZelCache::Create(Scene(), "c")), "Cache|Default");
    EXPECT_EQ(names(sdk::KZelConstraintAim::Create(Scene(), "a")), "Constraints|Aim");
    const int character = Scene()->CreateCharacter("Hero");
    // "Constraint" for a character but "Constraints" for an aim constraint: two different type
    // names, both to be kept as they are.
    EXPECT_EQ(names(Scene()->GetCharacter(character)), "Constraint|Character");

    sdk::KZelNode* timeline = mPlugin.CreateFileClassNode("tl", "Timeline", "", true);
    ASSERT_NE(timeline, nullptr);
    // The type comes from the class the node was made with and not from "Model", which a bare node
    // would give.
    EXPECT_EQ(names(timeline), "TimelineX|Default");
}

// --- Poses --------------------------------------------------------------------------------------

TEST_F(PluginObjectConversion, PoseEntriesKeepTheirOrderAndAGlobalEntryComesBackGlobal)
{
    KObject* a = Keep(new KModelNull("A"));
    KObject* b = Keep(new KModelNull("B"));
    KObject* stranger = Keep(new KModelNull("Stranger"));
    sdk::KZelNode* nodeA = Node("A");
    sdk::KZelNode* nodeB = Node("B");
    // Without a name only the way from host to SDK is filled. The import needs the other way too,
    // so the two lines after these enter it by hand.
    mPlugin.RegisterObjectPair(nodeA, a, nullptr);
    mPlugin.RegisterObjectPair(nodeB, b, nullptr);
    *mPlugin.GetSdkToHostMap().LookupOrInsert(nodeA) = a;
    *mPlugin.GetSdkToHostMap().LookupOrInsert(nodeB) = b;

    KGenericPose host("BindPose");
    KgeAMatrix m;
    m.mData[3][0] = 7;
    // The entries go in as B, stranger, A, which is not the order of registration, so a pose
    // sorted by the tables would fail. The values 7, 8 and 9 mark each entry's matrix.
    host.AddNode(KPoseNode(b, m, true));
    m.mData[3][0] = 8;
    host.AddNode(KPoseNode(stranger, m, false));
    m.mData[3][0] = 9;
    host.AddNode(KPoseNode(a, m, false));
    sdk::KZelPose* pose = sdk::KZelPose::Create(Scene(), "BindPose");
    mPlugin.ConvertPose(&host, pose, 1);
    ASSERT_EQ(pose->GetCount(), 2); // the stranger has no node: the SDK pose refuses it
    EXPECT_EQ(pose->GetNode(0), nodeB);
    // The two sides store opposite flags: global true on the host is local false in the SDK.
    EXPECT_FALSE(pose->IsLocalMatrix(0));
    EXPECT_EQ(pose->GetMatrix(0)[3][0], 7.0);
    EXPECT_EQ(pose->GetNode(1), nodeA);
    EXPECT_TRUE(pose->IsLocalMatrix(1));
    // Looking for the stranger's node during the export must not leave an entry for it in the map.
    EXPECT_EQ(mPlugin.GetHostToSdkMap().Find(stranger), nullptr);

    sdk::KZelNode* orphan = Node("Orphan");
    // The reverse case: a node without a host object. The import skips it, so the host pose ends
    // with two entries.
    pose->Add(orphan, sdk::KZelMatrix(), false, true);
    KGenericPose back("Back");
    mPlugin.ConvertPose(&back, pose, 0);
    ASSERT_EQ(back.GetNodeCount(), 2);
    EXPECT_EQ(back.GetNode(0).GetObject(), b);
    EXPECT_TRUE(back.GetNode(0).IsGlobalMatrix());
    EXPECT_EQ(back.GetNode(0).GetMatrix().mData[3][0], 7.0);
    EXPECT_EQ(back.GetNode(1).GetObject(), a);
    EXPECT_FALSE(back.GetNode(1).IsGlobalMatrix());
}

// --- Thumbnails and texture mappings -------------------------------------------------------------

TEST_F(PluginObjectConversion, ThumbnailsCrossAtSixtyFourAndOneHundredTwentyEightPixelsOnly)
{
    // Each row holds the side and format of the host image, then the size and data expected in the
    // thumbnail. Sides 32 and 256 both end at 64, while 64 and 128 stay as they are.
    const struct
    {
        int mSide;
        int mFormat;
        int mSize;
        sdk::KZelThumbnail::EDataFormat mData;
    } cases[] = {
        {32, 3, 64, sdk::KZelThumbnail::eRGB_24},   {256, 2, 64, sdk::KZelThumbnail::eRGBA_32},
        {128, 5, 128, sdk::KZelThumbnail::eRGB_24}, {64, 4, 64, sdk::KZelThumbnail::eRGBA_32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mSide);
        // The test owns the image from KImageCreate, and likewise the one ZelAM_ToHostImage
        // returns below.
        std::unique_ptr<KImage> image(KImageCreate());
        ASSERT_TRUE(image->Init(c.mSide, c.mSide, c.mFormat));
        // The first and third channel get different values so that a change of their order shows.
        image->GetBuffer()[0] = 10; // first channel of the first pixel
        image->GetBuffer()[2] = 30;
        sdk::KZelThumbnail* thumbnail = sdk::KZelThumbnail::Create(Scene(), "t");
        ASSERT_EQ(ZelAM_ToZelThumbnail(image.get(), thumbnail), thumbnail);
        EXPECT_EQ(static_cast<int>(thumbnail->GetSize()), c.mSize);
        EXPECT_EQ(thumbnail->GetDataFormat(), c.mData);
        // Formats 4 and 5 hold these two channels the other way round, so the thumbnail's first
        // byte is 30 there and 10 otherwise.
        const bool swapped = c.mFormat == 4 || c.mFormat == 5;
        EXPECT_EQ(thumbnail->GetThumbnailImage()[0], swapped ? 30 : 10);

        std::unique_ptr<KImage> back(ZelAM_ToHostImage(thumbnail));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetWidth(), c.mSize);
        // The way back knows only formats 2 and 3. An image that began as 5 returns as 3, with its
        // channels in the thumbnail's order.
        EXPECT_EQ(back->GetFormat(), c.mData == sdk::KZelThumbnail::eRGBA_32 ? 2 : 3);
        EXPECT_EQ(back->GetBufferSize(), thumbnail->GetSizeInBytes());
        EXPECT_EQ(back->GetBuffer()[0], swapped ? 30 : 10);
    }
    // Without a size there is nothing to build an image from, and a custom size is refused as
    // well; both give null.
    sdk::KZelThumbnail* unset = sdk::KZelThumbnail::Create(Scene(), "unset");
    EXPECT_EQ(ZelAM_ToHostImage(unset), nullptr);
    unset->SetSize(sdk::KZelThumbnail::eCUSTOM_SIZE);
    EXPECT_EQ(ZelAM_ToHostImage(unset), nullptr);
    EXPECT_EQ(ZelAM_ToHostImage(nullptr), nullptr);
    KImage empty;
    // An image on which Init was not called has no pixels, so no thumbnail is returned.
    EXPECT_EQ(ZelAM_ToZelThumbnail(&empty, unset), nullptr);
    EXPECT_EQ(ZelAM_ToZelThumbnail(nullptr, unset), nullptr);
}

TEST_F(PluginObjectConversion, TextureMappingsFollowTheirTable)
{
    // Each row holds the mapping type, the planar normal and the expected host value. The normal
    // is varied for type 1 only, where 0, 1 and 2 give 3, 4 and 2. Types 0 and 4 give 0, the same
    // as a null texture.
    const int cases[][3] = {{1, 0, 3}, {1, 1, 4}, {1, 2, 2}, {2, 0, 5}, {3, 0, 6},
                            {6, 0, 1}, {7, 0, 7}, {0, 0, 0}, {4, 0, 0}};
    for (const auto& c : cases) {
        sdk::KZelFileTexture* texture = sdk::KZelFileTexture::Create(Scene(), "t");
        texture->SetMappingType(static_cast<sdk::KZelTexture::EMappingType>(c[0]));
        texture->SetPlanarMappingNormal(static_cast<sdk::KZelTexture::EPlanarMappingNormal>(c[1]));
        EXPECT_EQ(ZelAM_ToHostTextureMapping(texture), c[2]) << c[0] << " " << c[1];
    }
    EXPECT_EQ(ZelAM_ToHostTextureMapping(nullptr), 0);
}

} // namespace
