// The conversion steps of an import: files written by the SDK's native writers opened into the
// stand-in host, and the steps driven one by one on small SDK scenes.

#include "hostfixture.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "core/kzelmemoryallocator.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelskin.h"
#include "geometry/kzelsurfacematerial.h"
#include "geometry/kzelvertexcachedeformer.h"
#include "io/kzelexporter.h"
#include "io/kzelimporter.h"
#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"
#include "math/kzelmatrix.h"
#include "math/kzelxmatrix.h"
#include "plugin/host/kactor.h"
#include "plugin/host/kanimationstack.h"
#include "plugin/host/kapplication.h"
#include "plugin/host/kcharacter.h"
#include "plugin/host/kconstraint.h"
#include "plugin/host/kdatatype.h"
#include "plugin/host/kfcurve.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kloadservices.h"
#include "plugin/host/kmergemanager.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kpose.h"
#include "plugin/host/kprofiler.h"
#include "plugin/host/kproperty.h"
#include "plugin/host/kscene.h"
#include "plugin/host/kshading.h"
#include "plugin/host/kskin.h"
#include "plugin/host/ktime.h"
#include "plugin/host/kstorableobject.h"
#include "plugin/kamgeneric.h"
#include "plugin/zelam.h"
#include "plugin/zelamdatatypes.h"
#include "plugin/zelamcurves.h"
#include "plugin/zelamtimes.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelconstraintaim.h"
#include "scene/kzelconstraintparent.h"
#include "scene/kzelcontrolsetplug.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzellight.h"
#include "scene/kzelnode.h"
#include "scene/kzelnull.h"
#include "scene/kzelpose.h"
#include "scene/kzelscene.h"
#include "scene/kzeltakeinfo.h"
#include "support/fixturelibraries.h"
#include "support/scratchfolder.h"

#include "probe.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace sdk = zelsdk_2012_0;

namespace {

class PluginImportSteps : public HostTest
{
protected:
    PluginImportSteps() { KHost_CreateDefaultObjects(KEntity_GetMain()); }

    // Writes the scene the caller builds with the version-7 text writer; the path.
    // The scene is that of a file operation of a plug-in of its own, so that the builder may
    // make objects of the host's file classes (CreateFileClassNode), as a host-written file has.
    std::string Write(const char* name, const std::function<void(sdk::KZelScene&, ZelAM&)>& build)
    {
        const std::string path = mFiles / name;
        ZelAM writer;
        EXPECT_TRUE(writer.BeginFileOperation(nullptr, path.c_str()));
        build(*writer.GetSdkScene(), writer);
        sdk::KZelSdkManager* manager = ZelAM_GetSdkManager();
        sdk::KZelExporter* exporter = sdk::KZelExporter::Create(manager, "");
        EXPECT_TRUE(exporter->Initialize(path.c_str(), mWriter, manager->GetIOSettings()));
        EXPECT_TRUE(exporter->SetFileExportVersion("ZEL201200", sdk::KZelSceneRenamer::eRenamingMode0));
        EXPECT_TRUE(exporter->Export(writer.GetSdkScene()));
        exporter->Destroy();
        writer.EndFileOperation();
        return path;
    }
    std::string Write(const char* name, const std::function<void(sdk::KZelScene&)>& build)
    {
        return Write(name, [&](sdk::KZelScene& scene, ZelAM&) { build(scene); });
    }

    // The objects of the main scene of that full name.
    static std::vector<KObject*> Named(const char* name)
    {
        std::vector<KObject*> found;
        KEntityScene* main = KEntity_GetMain();
        for (int i = 0; i < main->GetCount(); ++i) {
            if (main->Get(i)->GetObjectFullName() == name)
                found.push_back(main->Get(i));
        }
        return found;
    }

    zeltest::ScratchFolder mFiles;
    /// The writer of Write: 1 version-7 text, 0 version-7 binary.
    int mWriter = 1;
};

sdk::KZelNode* AddNode(sdk::KZelScene& scene, sdk::KZelNode* parent, const char* name,
                       sdk::KZelNodeAttribute* attribute = nullptr)
{
    sdk::KZelNode* node = sdk::KZelNode::Create(&scene, name);
    if (attribute)
        node->SetNodeAttribute(attribute);
    (parent ? parent : scene.GetRootNode())->AddChild(node);
    return node;
}

// A scene with a hierarchy, a mesh with a textured material, a camera, a light, the host's
// perspective camera and default shader, an unused material, both kinds of pose and two takes.
void BuildRichScene(sdk::KZelScene& scene)
{
    sdk::KZelNode* body = AddNode(scene, nullptr, "Body", sdk::KZelNull::Create(&scene, ""));
    body->LclTranslation.Set(zelsdk_2012_0::zelVectorTemplate3<double>(1.0, 2.0, 3.0));
    sdk::KZelNode* arm = AddNode(scene, body, "Arm", sdk::KZelNull::Create(&scene, ""));
    sdk::KZelNode* cube = AddNode(scene, arm, "Cube", sdk::KZelMesh::Create(&scene, "CubeMesh"));
    auto* red = sdk::KZelSurfaceMaterial::Create(&scene, "Red");
    cube->AddMaterial(red);
    auto* wood = sdk::KZelFileTexture::Create(&scene, "Wood");
    cube->ConnectSrcObject(wood);
    // The host's own objects, as the host writes them.
    sdk::KAmSystem* shader = sdk::KAmSystem::Create(&scene, "Default Shader");
    shader->SetObjectInfo("Shader", "Default", "Default Shader");
    cube->ConnectSrcObject(shader);
    sdk::KAmSystem::Create(&scene, "Producer Perspective")->SetObjectInfo("Model", "Camera", "Producer Perspective");
    sdk::KZelSurfaceMaterial::Create(&scene, "Loose");
    AddNode(scene, nullptr, "Cam", sdk::KZelCamera::Create(&scene, "Cam"));
    AddNode(scene, nullptr, "Lamp", sdk::KZelLight::Create(&scene, "Lamp"));
    auto* bind = sdk::KZelPose::Create(&scene, "Bound");
    bind->SetIsBindPose(true);
    bind->Add(cube, sdk::KZelMatrix(), false, false);
    auto* rest = sdk::KZelPose::Create(&scene, "Resting");
    rest->SetIsBindPose(false);
    rest->Add(cube, sdk::KZelMatrix(), false, false);
    for (const char* take : {"Walk", "Run"}) {
        auto* stack = sdk::KZelAnimStack::Create(&scene, take);
        auto* layer = sdk::KZelAnimLayer::Create(&scene, (std::string(take) + "Base").c_str());
        stack->AddMember(layer);
    }
}

} // namespace

// A file opened into the host gives one host object per SDK object it stands for, named as in
// the file, in the file's hierarchy; the host's own objects are reused by name and stay out of
// the merge; an unused material, a rest pose and the stack of an unselected take stay out.
TEST_F(PluginImportSteps, AFileOpensIntoTheHostObjectForObject)
{
    const std::string path = Write("rich.zel", BuildRichScene);
    KZelOptions options;
    ZelAM reader;
    ASSERT_TRUE(reader.ReadFileOptions(path.c_str(), &options));
    ASSERT_EQ(options.GetTakeCount(), 2);
    for (int i = 0; i < options.GetTakeCount(); ++i) {
        options.GetTake(i)->mSelected = std::string(options.GetTake(i)->mName.Buffer()) == "Walk";
    }
    ZelAM plugin;
    const int before = KEntity_GetMain()->GetCount();
    ASSERT_TRUE(plugin.ImportFile(path.c_str(), KEntity_GetMain(), &options, false, false));

    // The file's scene as the SDK reads it, against the host's.
    sdk::KZelSdkManager* manager = ZelAM_GetSdkManager();
    sdk::KZelScene* file = sdk::KZelScene::Create(manager, "file");
    sdk::KZelImporter* importer = sdk::KZelImporter::Create(manager, "");
    ASSERT_TRUE(importer->Initialize(path.c_str(), -1, nullptr));
    ASSERT_TRUE(importer->Import(file, false));
    importer->Destroy();
    int models = 0;
    for (int i = 0; i < file->GetSrcObjectCount(sdk::KZelNode::ClassId); ++i) {
        auto* node = static_cast<sdk::KZelNode*>(file->GetSrcObject(sdk::KZelNode::ClassId, i));
        if (node == file->GetRootNode()) {
            continue;
        }
        SCOPED_TRACE(node->GetName());
        ++models;
        const std::vector<KObject*> hosts = Named(node->GetName());
        ASSERT_EQ(hosts.size(), 1u);
        ASSERT_TRUE(hosts[0]->Is(KModel::ClassId));
        KObject* parent = node->GetParent() == file->GetRootNode() ? KModel_GetModelSetObject()
                                                                  : Named(node->GetParent()->GetName()).at(0);
        EXPECT_TRUE(parent->IsConnectedSrc(hosts[0]));
    }
    file->Destroy();
    EXPECT_EQ(models, 5);
    double translation[3] = {};
    static_cast<KTransformNode*>(Named("Body").at(0))->GetLclTranslation(translation);
    EXPECT_EQ(std::vector<double>(translation, translation + 3), std::vector<double>({1.0, 2.0, 3.0}));
    EXPECT_TRUE(Named("Cube").at(0)->Is(KModelPolymesh::ClassId));
    EXPECT_TRUE(Named("Cam").at(0)->Is(KCamera::ClassId));
    EXPECT_TRUE(Named("Lamp").at(0)->Is(KLight::ClassId));
    ASSERT_EQ(Named("Red").size(), 1u);
    EXPECT_TRUE(Named("Red")[0]->Is(KMaterial::ClassId));
    EXPECT_TRUE(Named("Cube")[0]->IsConnectedSrc(Named("Red")[0]));
    ASSERT_EQ(Named("Wood").size(), 1u);
    EXPECT_TRUE(Named("Wood")[0]->Is(KTexture::ClassId));
    ASSERT_EQ(Named("Bound").size(), 1u);
    EXPECT_TRUE(Named("Bound")[0]->Is(KBindPose::ClassId));
    EXPECT_EQ(static_cast<KGenericPose*>(Named("Bound")[0])->GetNodeCount(), 1);
    EXPECT_TRUE(Named("Loose").empty());
    EXPECT_TRUE(Named("Resting").empty());
    EXPECT_EQ(Named("Walk").size(), 1u);
    EXPECT_TRUE(Named("Run").empty());
    EXPECT_TRUE(Named("RunBase").empty());

    // The host's perspective camera is the one paired; nothing was added in its name.
    const std::vector<KObject*> perspective = Named("Producer Perspective");
    ASSERT_EQ(perspective.size(), 1u);
    EXPECT_TRUE(perspective[0]->IsSystemObject());
    const std::vector<KObject*> shader = Named("Default Shader");
    ASSERT_EQ(shader.size(), 1u);
    EXPECT_TRUE(shader[0]->IsSystemObject());
    EXPECT_TRUE(Named("Cube")[0]->IsConnectedSrc(shader[0]));
    EXPECT_GT(KEntity_GetMain()->GetCount(), before);

    // One merge batch, without system objects, animation layers or objects outside the load.
    KMergeManager* merge = Object_GetMergeManager();
    ASSERT_EQ(merge->GetRunCount(), 1);
    std::set<std::string> merged;
    for (const KMergeManager::KBatchEntry& entry : *merge->GetRun(0)) {
        KObject* object = entry.GetObject();
        ASSERT_NE(object, nullptr);
        merged.insert(entry.mName.Buffer());
        if (object->Is(KAnimationLayer::ClassId)) {
            continue; // the take step adds its stack's first layer itself
        }
        EXPECT_FALSE(object->IsSystemObject()) << entry.mName.Buffer();
    }
    for (const char* name : {"Body", "Arm", "Cube", "Red", "Wood", "Cam", "Lamp", "Bound", "Walk", "WalkBase"}) {
        EXPECT_EQ(merged.count(name), 1u) << name;
    }
    EXPECT_EQ(merged.count("Producer Perspective"), 0u);
    EXPECT_EQ(merged.count("Default Shader"), 0u);

    // The selected take became the host's take, with the file's stack.
    KScene& scene = KCore::TheOne().GetScene();
    KTake* walk = scene.FindTake("Walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->GetAnimationStack(), Named("Walk").at(0));
    EXPECT_EQ(scene.FindTake("Run"), nullptr);
}

namespace {

// A plug-in with a file operation open on the main scene, for driving the steps one by one.
class OpenOperation
{
public:
    OpenOperation() { EXPECT_TRUE(mPlugin.BeginFileOperation(KEntity_GetMain(), "steps.zel")); }
    ~OpenOperation() { mPlugin.EndFileOperation(); }
    OpenOperation(const OpenOperation&) = delete;
    OpenOperation& operator=(const OpenOperation&) = delete;

    sdk::KZelScene& Scene() { return *mPlugin.GetSdkScene(); }
    // The host object the walk paired with the SDK object; null when none.
    KObject* HostOf(sdk::KZelObject* object) { return mPlugin.GetSdkToHostMap().Find(object); }

    ZelAM mPlugin;
};

template <class Base>
KStorableObject<Base>* AddSystem(KStorableObject<Base>* object)
{
    object->SetObjectFlags(kObjectSystem, true);
    KEntity_GetMain()->ObjectAdd(object);
    return object;
}

} // namespace

// A host system object is reused for the SDK object of its name when their storable kinds
// agree (models: also the sub-kind), never one whose name is in a namespace; the camera it
// stands for takes the file's camera settings.
TEST_F(PluginImportSteps, SystemObjectsArePairedByNameAndKindOutsideNamespaces)
{
    KCamera* witness = AddSystem(new KStorableObject<KCamera>("Model", "Camera", "Witness"));
    AddSystem(new KStorableObject<KCamera>("Model", "Camera", "ns:Side"));
    AddSystem(new KStorableObject<KShader>("Shader", "Default", "Gloss"));
    OpenOperation operation;
    sdk::KZelScene& scene = operation.Scene();
    auto* camera = sdk::KZelCamera::Create(&scene, "Witness");
    camera->Position.Set(zelsdk_2012_0::zelVectorTemplate3<double>(5.0, 6.0, 7.0));
    sdk::KZelNode* witnessNode = AddNode(scene, nullptr, "Witness", camera);
    sdk::KZelNode* side = AddNode(scene, nullptr, "Side", sdk::KZelCamera::Create(&scene, "Side"));
    sdk::KZelNode* gloss = AddNode(scene, nullptr, "Gloss", sdk::KZelNull::Create(&scene, ""));
    ASSERT_TRUE(operation.mPlugin.ImportScene());

    EXPECT_EQ(operation.HostOf(witnessNode), witness);
    EXPECT_EQ(Named("Witness").size(), 1u);
    double position[4] = {};
    witness->GetPosition(position);
    EXPECT_EQ(std::vector<double>(position, position + 3), std::vector<double>({5.0, 6.0, 7.0}));
    KObject* sideHost = operation.HostOf(side);
    ASSERT_NE(sideHost, nullptr);
    EXPECT_FALSE(sideHost->IsSystemObject());
    EXPECT_TRUE(sideHost->Is(KCamera::ClassId));
    EXPECT_EQ(Named("Side").size(), 1u);
    KObject* glossHost = operation.HostOf(gloss);
    ASSERT_NE(glossHost, nullptr);
    EXPECT_TRUE(glossHost->Is(KModelNull::ClassId));
    EXPECT_EQ(Named("Gloss").size(), 2u);
}

// Objects the host has no counterpart for, or that are not wanted, are left without a pair;
// objects without names are made all the same.
TEST_F(PluginImportSteps, ObjectsWithoutCounterpartOrNameOrWish)
{
    OpenOperation operation;
    sdk::KZelScene& scene = operation.Scene();
    auto* unknown = sdk::KZelConstraint::Create(&scene, "Mystery");
    auto* aim = sdk::KZelConstraintAim::Create(&scene, "Look");
    sdk::KZelNode* nameless = AddNode(scene, nullptr, "", sdk::KZelNull::Create(&scene, ""));
    sdk::KZelNode* switcherNode = AddNode(scene, nullptr, "Switch", sdk::KZelCameraSwitcher::Create(&scene, ""));
    auto* unnamedCluster = sdk::KZelCluster::Create(&scene, "");
    auto* namedCluster = sdk::KZelCluster::Create(&scene, "Thigh");
    sdk::KZelXMatrix transform, link;
    transform.SetTRS(sdk::KZelVector4(3, 0, 0), sdk::KZelVector4(0, 0, 0), sdk::KZelVector4(1, 1, 1));
    link.SetTRS(sdk::KZelVector4(1, 0, 0), sdk::KZelVector4(0, 0, 0), sdk::KZelVector4(1, 1, 1));
    namedCluster->SetTransformMatrix(transform);
    namedCluster->SetTransformLinkMatrix(link);
    namedCluster->AddControlPointIndex(4, 0.25);
    auto* stack = sdk::KZelAnimStack::Create(&scene, "Unlisted");
    auto* layer = sdk::KZelAnimLayer::Create(&scene, "UnlistedBase");
    stack->AddMember(layer);
    ASSERT_TRUE(operation.mPlugin.ImportScene());

    EXPECT_EQ(operation.HostOf(unknown), nullptr);
    KObject* aimHost = operation.HostOf(aim);
    ASSERT_NE(aimHost, nullptr);
    ASSERT_TRUE(aimHost->Is(KConstraint::ClassId));
    EXPECT_STREQ(static_cast<KConstraint*>(aimHost)->GetConstraintTypeName(), "Aim");
    KObject* namelessHost = operation.HostOf(nameless);
    ASSERT_NE(namelessHost, nullptr);
    EXPECT_TRUE(namelessHost->Is(KModelNull::ClassId));
    EXPECT_EQ(operation.HostOf(switcherNode), nullptr);
    EXPECT_EQ(operation.HostOf(stack), nullptr);
    EXPECT_EQ(operation.HostOf(layer), nullptr);

    KObject* unnamed = operation.HostOf(unnamedCluster);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_STREQ(unnamed->GetObjectFullName().Buffer(), "Cluster");
    EXPECT_TRUE(KEntity_GetMain()->IsConnectedSrc(unnamed));
    auto* thigh = dynamic_cast<KClusterLink*>(operation.HostOf(namedCluster));
    ASSERT_NE(thigh, nullptr);
    ASSERT_NE(thigh->GetCluster(), nullptr);
    EXPECT_STREQ(thigh->GetCluster()->GetObjectFullName().Buffer(), "Thigh");
    ASSERT_EQ(thigh->GetCluster()->GetControlPointIndicesCount(), 1);
    EXPECT_EQ(thigh->GetCluster()->GetControlPointIndices()[0], 4);
    EXPECT_EQ(thigh->GetCluster()->GetControlPointWeights()[0], 0.25f);
    // The bind transform relative to the link's: 3 along x seen from a link 1 along x.
    EXPECT_DOUBLE_EQ(thigh->mTransform.mData[3][0], 2.0);
    EXPECT_DOUBLE_EQ(thigh->mTransformLink.mData[3][0], 1.0);
}

// A load namespace goes in front of every name; an appended object whose name is taken gets
// the first free number, also against an earlier object of the same load.
TEST_F(PluginImportSteps, NamespacesAndNameClashes)
{
    KEntity_GetMain()->ObjectAdd(KModelNull::Create("Body"));
    {
        OpenOperation operation;
        KZelOptions* options = operation.mPlugin.GetOptions();
        options->SetAll(KSceneOption::eElementAppend, true);
        sdk::KZelScene& scene = operation.Scene();
        sdk::KZelNode* body = AddNode(scene, nullptr, "Body", sdk::KZelNull::Create(&scene, ""));
        sdk::KZelNode* first = AddNode(scene, nullptr, "Twin", sdk::KZelNull::Create(&scene, ""));
        sdk::KZelNode* second = AddNode(scene, nullptr, "Twin", sdk::KZelNull::Create(&scene, ""));
        ASSERT_TRUE(operation.mPlugin.ImportScene());
        EXPECT_STREQ(operation.HostOf(body)->GetObjectFullName().Buffer(), "Body1");
        EXPECT_STREQ(operation.HostOf(body)->GetObjectFullOriginalName().Buffer(), "Body");
        EXPECT_STREQ(operation.HostOf(first)->GetObjectFullName().Buffer(), "Twin");
        EXPECT_STREQ(operation.HostOf(second)->GetObjectFullName().Buffer(), "Twin1");
    }
    {
        OpenOperation operation;
        KZelOptions* options = operation.mPlugin.GetOptions();
        options->mNamespaceOnLoad = "lib";
        options->SetAll(KSceneOption::eElementAppend, true);
        sdk::KZelScene& scene = operation.Scene();
        sdk::KZelNode* body = AddNode(scene, nullptr, "Body", sdk::KZelNull::Create(&scene, ""));
        ASSERT_TRUE(operation.mPlugin.ImportScene());
        EXPECT_STREQ(operation.HostOf(body)->GetObjectFullName().Buffer(), "lib:Body");
    }
}

// Properties arrive with their values and pairs: the plug-in's own ("Anmo...") never, user
// ones always, built-in ones the host provides itself never; enumerations keep their order;
// the flagged built-ins of cameras are marked.
TEST_F(PluginImportSteps, PropertiesArriveAsTheFileHasThem)
{
    OpenOperation operation;
    sdk::KZelScene& scene = operation.Scene();
    sdk::KZelNode* holder = AddNode(scene, nullptr, "Holder", sdk::KZelNull::Create(&scene, ""));
    sdk::KZelProperty::Create(holder, sdk::DTString, "AnmoTypeName", "", true).ModifyFlag(
        sdk::KZelProperty::eZelPropertyFlags(sdk::ZelPropertyFlags::eZelUser), true);
    sdk::KZelProperty weight = sdk::KZelProperty::Create(holder, sdk::DTDouble, "Weight", "", true);
    weight.ModifyFlag(sdk::KZelProperty::eZelPropertyFlags(sdk::ZelPropertyFlags::eZelUser), true);
    const double half = 0.5;
    weight.Set(&half, sdk::eZelTypeDouble);
    sdk::KZelProperty mood = sdk::KZelProperty::Create(holder, sdk::DTEnum, "Mood", "", true);
    mood.ModifyFlag(sdk::KZelProperty::eZelPropertyFlags(sdk::ZelPropertyFlags::eZelUser), true);
    for (const char* value : {"Zeta", "Alpha", "Mid"}) {
        mood.AddEnumValue(value);
    }
    const int two = 2;
    mood.Set(&two, sdk::eZelTypeEnum);
    // The same built-in colour, once made a user property: only that one reaches the host.
    auto* coloured = sdk::KZelNull::Create(&scene, "");
    coloured->Color.ModifyFlag(sdk::KZelProperty::eZelPropertyFlags(sdk::ZelPropertyFlags::eZelUser), true);
    sdk::KZelNode* user = AddNode(scene, nullptr, "UserColour", coloured);
    sdk::KZelNode* plain = AddNode(scene, nullptr, "PlainColour", sdk::KZelNull::Create(&scene, ""));
    sdk::KZelNode* camera = AddNode(scene, nullptr, "Cam", sdk::KZelCamera::Create(&scene, "Cam"));
    ASSERT_TRUE(operation.mPlugin.ImportScene());
    ASSERT_TRUE(operation.mPlugin.ImportProperties());

    KObject* host = operation.HostOf(holder);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->FindPropertyByName("AnmoTypeName"), nullptr);
    EXPECT_EQ(host->FindPropertyByName("Freeze"), nullptr);
    KProperty* hostWeight = host->FindPropertyByName("Weight");
    ASSERT_NE(hostWeight, nullptr);
    EXPECT_TRUE(hostWeight->IsUserProperty());
    EXPECT_DOUBLE_EQ(hostWeight->GetDouble(), 0.5);
    EXPECT_EQ(operation.mPlugin.FindHostPlugOfProperty(weight), hostWeight);
    KProperty* hostMood = host->FindPropertyByName("Mood");
    ASSERT_NE(hostMood, nullptr);
    ASSERT_EQ(hostMood->GetEnumList().GetCount(), 3);
    EXPECT_STREQ(hostMood->GetEnumList()[0], "Zeta");
    EXPECT_STREQ(hostMood->GetEnumList()[1], "Alpha");
    EXPECT_STREQ(hostMood->GetEnumList()[2], "Mid");
    EXPECT_EQ(hostMood->GetInt(), 2);
    EXPECT_NE(operation.HostOf(user)->FindPropertyByName("Color"), nullptr);
    EXPECT_EQ(operation.HostOf(plain)->FindPropertyByName("Color"), nullptr);
    KProperty* zoom = operation.HostOf(camera)->FindPropertyByName("OrthoZoom");
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->GetPropertyFlags() & 0x81u, 0x81u);
    EXPECT_EQ(hostWeight->GetPropertyFlags() & 0x80u, 0u);
}

// Connections are made once and never to the object itself; a property's sources and
// destinations follow their pairs.
TEST_F(PluginImportSteps, ConnectionsFollowTheFileOnceEach)
{
    OpenOperation operation;
    sdk::KZelScene& scene = operation.Scene();
    sdk::KZelNode* a = AddNode(scene, nullptr, "A", sdk::KZelNull::Create(&scene, ""));
    sdk::KZelNode* b = AddNode(scene, nullptr, "B", sdk::KZelNull::Create(&scene, ""));
    a->ConnectSrcObject(b);
    sdk::KZelProperty drive = sdk::KZelProperty::Create(a, sdk::DTDouble, "Drive", "", true);
    drive.ModifyFlag(sdk::KZelProperty::eZelPropertyFlags(sdk::ZelPropertyFlags::eZelUser), true);
    sdk::KZelProperty source = sdk::KZelProperty::Create(b, sdk::DTDouble, "Source", "", true);
    source.ModifyFlag(sdk::KZelProperty::eZelPropertyFlags(sdk::ZelPropertyFlags::eZelUser), true);
    drive.ConnectSrcProperty(source);
    drive.ConnectDstObject(b);
    ZelAM& plugin = operation.mPlugin;
    ASSERT_TRUE(plugin.ImportScene());
    ASSERT_TRUE(plugin.ImportProperties());
    KObject* hostA = operation.HostOf(a);
    KObject* hostB = operation.HostOf(b);
    hostA->ConnectSrc(hostB);
    // An SDK object standing for the same host object never connects that object to itself.
    sdk::KZelObject* alias = sdk::KZelNull::Create(&scene, "alias");
    *plugin.GetSdkToHostMap().LookupOrInsert(alias) = hostA;
    a->ConnectSrcObject(alias);
    ASSERT_TRUE(plugin.ImportConnections());
    ASSERT_TRUE(plugin.ImportConnections());

    int seen = 0;
    for (int i = 0; i < hostA->GetSrcCount(); ++i) {
        seen += hostA->GetSrc(i) == hostB ? 1 : 0;
        EXPECT_NE(hostA->GetSrc(i), hostA);
    }
    EXPECT_EQ(seen, 1);
    KProperty* hostDrive = hostA->FindPropertyByName("Drive");
    KProperty* hostSource = hostB->FindPropertyByName("Source");
    ASSERT_NE(hostDrive, nullptr);
    ASSERT_NE(hostSource, nullptr);
    EXPECT_TRUE(hostDrive->IsConnectedSrc(hostSource));
    EXPECT_TRUE(hostDrive->IsConnectedDst(hostB));
}

// A vertex-cache deformer of a geometry deforms every host mesh of that geometry, a skin only
// the first; the geometry gets both and the skin's clusters.
TEST_F(PluginImportSteps, DeformersReachTheMeshesOfTheirGeometry)
{
    OpenOperation operation;
    sdk::KZelScene& scene = operation.Scene();
    auto* mesh = sdk::KZelMesh::Create(&scene, "Shared");
    sdk::KZelNode* first = AddNode(scene, nullptr, "First", mesh);
    sdk::KZelNode* second = AddNode(scene, nullptr, "Second", mesh);
    auto* skin = sdk::KZelSkin::Create(&scene, "Skin");
    auto* cluster = sdk::KZelCluster::Create(&scene, "Bone");
    skin->AddCluster(cluster);
    auto* cache = sdk::KZelVertexCacheDeformer::Create(&scene, "Cache");
    mesh->AddDeformer(skin);
    mesh->AddDeformer(cache);

    KEntityScene* main = KEntity_GetMain();
    auto* geometry = new KGeometry("Shared");
    KModelPolymesh* one = KModelPolymesh::Create("First", 0, true);
    KModelPolymesh* two = KModelPolymesh::Create("Second", 0, true);
    KDeformerSkin* hostSkin = KDeformerSkin::Create();
    auto* hostCache = new KDeformer("Cache");
    KClusterLink* link = KClusterLink::Create();
    link->SetCluster(new KCluster("Bone"));
    for (KObject* object : std::initializer_list<KObject*>{geometry, one, two, hostSkin, hostCache, link}) {
        main->ObjectAdd(object);
    }
    one->SetGeometry(geometry);
    two->SetGeometry(geometry);
    ZelAM& plugin = operation.mPlugin;
    const std::pair<sdk::KZelObject*, KObject*> pairs[] = {
        {first, one}, {second, two}, {skin, hostSkin}, {cache, hostCache}, {cluster, link}};
    for (const auto& pair : pairs) {
        *plugin.GetSdkToHostMap().LookupOrInsert(pair.first) = pair.second;
    }
    plugin.ImportNodeAttributeConnections(geometry, mesh);

    EXPECT_TRUE(geometry->IsConnectedSrc(hostSkin));
    EXPECT_TRUE(geometry->IsConnectedSrc(hostCache));
    ASSERT_EQ(geometry->GetClusterCount(), 1);
    EXPECT_EQ(geometry->GetCluster(0), link->GetCluster());
    EXPECT_TRUE(one->IsConnectedSrc(hostSkin));
    EXPECT_TRUE(one->IsConnectedSrc(hostCache));
    EXPECT_FALSE(two->IsConnectedSrc(hostSkin));
    EXPECT_TRUE(two->IsConnectedSrc(hostCache));
}

namespace {

// An SDK curve with one key of that value at 0 on channel 0 of the property's node in the layer.
void Key(sdk::KZelScene& scene, sdk::KZelProperty property, sdk::KZelAnimLayer* layer, float value)
{
    sdk::KZelAnimCurveNode* node = property.GetCurveNode(layer, true);
    ASSERT_NE(node, nullptr);
    KFCurve host;
    host.KeyAdd(::KTime(0), value);
    auto* curve = sdk::KZelAnimCurve::Create(&scene, "");
    ZelAM_ExportCurve(curve, &host, true);
    ASSERT_TRUE(node->ConnectToChannel(curve, 0u));
}

// The value of the first key on channel 0 of the property's node of the take's layer; NaN when
// there is none.
float FirstKey(KTake* take, KProperty* property, int layerId)
{
    KFCurveNode* node = take->GetAnimationNode(property, layerId, false);
    KFCurveNode* channel = node ? node->Get(0) : nullptr;
    KFCurve* curve = channel ? channel->FCurveGet() : nullptr;
    return curve && curve->KeyGetCount() > 0 ? curve->KeyGetValue(0) : std::nanf("");
}

} // namespace

// Selected takes become host takes with their stack, spans and layers: the first-take option
// reuses the host's first take, the create-new flag always makes one, an unselected take makes
// none; the SDK base layer's animation lands on the host base layer, the others on the last
// host layers; host takes the load leaves alone are named to the merge.
TEST_F(PluginImportSteps, TakesAndTheirAnimation)
{
    KScene& hostScene = KCore::TheOne().GetScene();
    hostScene.TakeAdd(hostScene.CreateTake("Run"));
    OpenOperation operation;
    ZelAM& plugin = operation.mPlugin;
    sdk::KZelScene& scene = operation.Scene();
    sdk::KZelNode* mover = AddNode(scene, nullptr, "Mover", sdk::KZelNull::Create(&scene, ""));
    auto* walk = sdk::KZelAnimStack::Create(&scene, "Walk");
    auto* walkBase = sdk::KZelAnimLayer::Create(&scene, "WalkBase");
    auto* walkExtra = sdk::KZelAnimLayer::Create(&scene, "WalkExtra");
    walk->AddMember(walkBase);
    walk->AddMember(walkExtra);
    sdk::KZelAnimStack* idle = nullptr;
    for (const char* other : {"Run", "Idle"}) {
        idle = sdk::KZelAnimStack::Create(&scene, other);
        idle->AddMember(sdk::KZelAnimLayer::Create(&scene, (std::string(other) + "Base").c_str()));
    }
    Key(scene, mover->LclTranslation, walkBase, 1.0f);
    Key(scene, mover->LclTranslation, walkExtra, 5.0f);
    sdk::KZelTakeInfo info;
    info.mName = "Walk";
    info.mDescription = "a walk";
    for (const auto& layer : {std::make_pair("Base", 0), std::make_pair("Extra", 7)}) {
        auto* record = sdk::ZelSdkAllocObject<sdk::KLayerInfo>();
        record->mName = layer.first;
        record->mId = layer.second;
        info.mLayerInfoList.Add(record);
    }
    ASSERT_TRUE(scene.SetTakeInfo(info));

    KZelOptions* options = plugin.GetOptions();
    options->mFirstTake.Set(true);
    const struct
    {
        const char* name;
        bool selected;
        bool createNew;
    } records[] = {{"Walk", true, false}, {"Run", true, true}, {"Idle", false, false}};
    for (const auto& r : records) {
        KZelOptionsTake record;
        record.mName = r.name;
        record.mStoredName = r.name;
        record.mSelected = r.selected;
        record.mCreateNewTake = r.createNew;
        options->AddTake(record);
    }
    ASSERT_TRUE(plugin.ImportScene());
    ASSERT_TRUE(plugin.ImportProperties());
    ASSERT_TRUE(plugin.ImportSettings(false));

    // "Take 001" became "Walk"; "Run" was made again beside the host's; no "Idle".
    ASSERT_EQ(hostScene.TakeGetCount(), 3);
    KTake* hostWalk = hostScene[0];
    EXPECT_STREQ(hostWalk->GetTakeName().Buffer(), "Walk");
    EXPECT_STREQ(hostScene[1]->GetTakeName().Buffer(), "Run");
    EXPECT_STREQ(hostScene[2]->GetTakeName().Buffer(), "Run");
    EXPECT_EQ(hostScene.FindTake("Idle"), nullptr);
    EXPECT_EQ(operation.HostOf(idle), nullptr);
    EXPECT_EQ(hostWalk->GetAnimationStack(), operation.HostOf(walk));
    EXPECT_STREQ(hostWalk->GetComments().Buffer(), "a walk");
    ASSERT_EQ(hostWalk->GetLayerCount(), 2);
    EXPECT_EQ(hostWalk->GetLayerAt(1)->GetLayerInfo().GetLayerID(), 7);

    KProperty* translation = static_cast<KTransformNode*>(operation.HostOf(mover))->GetLclTranslationProperty();
    EXPECT_EQ(FirstKey(hostWalk, translation, 0), 1.0f);
    EXPECT_EQ(FirstKey(hostWalk, translation, 7), 5.0f);
    EXPECT_TRUE(Object_GetMergeManager()->GetTakeNames().empty());
}

// A take's property animation from the file replaces the keys and candidates the take held
// for that property.
TEST_F(PluginImportSteps, TheFilesAnimationReplacesWhatTheTakeHeld)
{
    OpenOperation operation;
    ZelAM& plugin = operation.mPlugin;
    sdk::KZelScene& scene = operation.Scene();
    sdk::KZelNode* mover = AddNode(scene, nullptr, "Mover", sdk::KZelNull::Create(&scene, ""));
    auto* stack = sdk::KZelAnimStack::Create(&scene, "Walk");
    auto* base = sdk::KZelAnimLayer::Create(&scene, "WalkBase");
    stack->AddMember(base);
    Key(scene, mover->LclTranslation, base, 1.0f);

    KModel* host = KModelNull::Create("Mover");
    KEntity_GetMain()->ObjectAdd(host);
    KProperty* translation = host->GetLclTranslationProperty();
    KScene& hostScene = KCore::TheOne().GetScene();
    KTake* take = hostScene[0];
    KFCurveNode* held = take->GetAnimationNode(translation, 0, true);
    ASSERT_NE(held, nullptr);
    KFCurve* x = held->Get(0)->FCurveCreate();
    x->KeyAdd(::KTime(5 * ::KTime::kOneSecond), 9.0f);
    const double candidate[3] = {4, 4, 4};
    held->CandidateSet(candidate, 3);

    plugin.ImportPropertyAnimation(translation, take, mover->LclTranslation, stack);
    KFCurveNode* node = take->GetAnimationNode(translation, 0, false);
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(node->IsCandidate());
    KFCurve* curve = node->Get(0)->FCurveGet();
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->KeyGetCount(), 1);
    EXPECT_EQ(curve->KeyGetTime(0).Get(), 0);
    EXPECT_EQ(curve->KeyGetValue(0), 1.0f);
}

// Without the first-take option a selected take is found or made by name, and the host takes
// the load leaves alone are handed to the merge by name.
TEST_F(PluginImportSteps, HostTakesLeftAloneAreNamedToTheMerge)
{
    KScene& hostScene = KCore::TheOne().GetScene();
    hostScene.TakeAdd(hostScene.CreateTake("Keep"));
    hostScene.TakeAdd(hostScene.CreateTake("Walk"));
    OpenOperation operation;
    sdk::KZelScene& scene = operation.Scene();
    sdk::KZelAnimStack::Create(&scene, "Walk")->AddMember(sdk::KZelAnimLayer::Create(&scene, "WalkBase"));
    KZelOptionsTake record;
    record.mName = "Walk";
    record.mStoredName = "Walk";
    operation.mPlugin.GetOptions()->AddTake(record);
    ASSERT_TRUE(operation.mPlugin.ImportScene());
    ASSERT_TRUE(operation.mPlugin.ImportSettings(false));
    EXPECT_EQ(hostScene.TakeGetCount(), 3);
    std::vector<std::string> names;
    for (const KString& name : Object_GetMergeManager()->GetTakeNames()) {
        names.push_back(name.Buffer());
    }
    EXPECT_EQ(names, std::vector<std::string>({"Take 001", "Keep"}));
}

namespace {

// The plug-in with its steps cut down to objects, properties and the clean-up, the control
// rigs given effectors by the "host" between the object step and the clean-up.
class CleanupZelAM : public ZelAM
{
public:
    std::vector<KModelMarker*> mMarkers;

protected:
    bool RunImportSteps(bool) override
    {
        ImportScene();
        ImportProperties();
        for (int i = 0; i < GetPairCount(); ++i) {
            auto* rig = dynamic_cast<KControlSetPlug*>(GetPairHostObject(i));
            if (!rig) {
                continue;
            }
            for (int look : {2, 3, 6, 4}) {
                KModelMarker* marker = KFKEffectorCreate("fk");
                marker->SetLook(look);
                KEntity_GetMain()->ObjectAdd(marker);
                mMarkers.push_back(marker);
                const int index = look == 4 ? rig->AddIKEffector(0, marker) : rig->AddFKModel(marker);
                KControlSetPlug::KElement* element = look == 4 ? rig->GetIKEffector(0, index) : rig->GetFKModel(index);
                element->mTranslationOffset[0] = 9.0;
                element->mScalingOffset[1] = 9.0;
            }
            rig->AddFKModel(nullptr);
        }
        return ImportCleanup();
    }
};

} // namespace

// The clean-up finishes characters and control rigs in old-file mode for files before 7.2 only:
// older rigs get their effectors' looks remapped and offsets reset; every character loses the
// "GyrVersion" the load gave it.
TEST_F(PluginImportSteps, CleanupTreatsFilesBefore72AsOlder)
{
    const struct
    {
        int writer; // 4: version 6 text, 1: version 7 text
        const char* version;
        int cleanUp;
        std::vector<int> looks; // FK 2, 3, 6 then IK 4 afterwards
        double offset;
    } cases[] = {{4, "ZEL201000", 1, {8, 7, 6, 3}, 0.0},
                 {1, "ZEL201100", 1, {8, 7, 6, 3}, 0.0},
                 {1, "ZEL201200", 0, {2, 3, 6, 4}, 9.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        KHost_Reset();
        const std::string path = mFiles / (std::string(c.version) + std::to_string(c.writer) + ".zel");
        {
            sdk::KZelSdkManager* manager = ZelAM_GetSdkManager();
            sdk::KZelScene* scene = sdk::KZelScene::Create(manager, "");
            AddNode(*scene, nullptr, "Hips", sdk::KZelNull::Create(scene, ""));
            sdk::KZelCharacter::Create(scene, "Hero");
            sdk::KZelControlSetPlug::Create(scene, "Rig");
            sdk::KZelExporter* exporter = sdk::KZelExporter::Create(manager, "");
            ASSERT_TRUE(exporter->Initialize(path.c_str(), c.writer, manager->GetIOSettings()));
            ASSERT_TRUE(exporter->SetFileExportVersion(c.version, sdk::KZelSceneRenamer::eRenamingMode0));
            ASSERT_TRUE(exporter->Export(scene));
            exporter->Destroy();
            scene->Destroy();
        }
        CleanupZelAM plugin;
        ASSERT_TRUE(plugin.ImportFile(path.c_str(), KEntity_GetMain(), nullptr, false, false));
        int major = 0, minor = 0;
        plugin.GetFileVersion(major, minor);
        EXPECT_EQ(major * 10 + minor, c.writer == 4 ? 61 : c.version[6] == '1' ? 71 : 72);
        ASSERT_EQ(Named("Hero").size(), 1u);
        auto* hero = dynamic_cast<KCharacter*>(Named("Hero")[0]);
        ASSERT_NE(hero, nullptr);
        EXPECT_EQ(KCharacter_GetRetrieveCleanUp(hero), c.cleanUp);
        EXPECT_EQ(hero->FindPropertyByName("GyrVersion"), nullptr);
        ASSERT_EQ(Named("Rig").size(), 1u);
        auto* rig = dynamic_cast<KControlSetPlug*>(Named("Rig")[0]);
        ASSERT_NE(rig, nullptr);
        EXPECT_EQ(rig->GetOldAxisSupportCheckCount(), 1);
        EXPECT_EQ(rig->FindPropertyByName("HardLook"), nullptr);
        ASSERT_EQ(plugin.mMarkers.size(), 4u);
        std::vector<int> looks;
        for (KModelMarker* marker : plugin.mMarkers) {
            looks.push_back(marker->GetLook());
        }
        EXPECT_EQ(looks, c.looks);
        EXPECT_EQ(rig->GetFKModel(0)->mTranslationOffset[0], c.offset);
        EXPECT_EQ(rig->GetIKEffector(0, 0)->mTranslationOffset[0], c.offset);
        EXPECT_EQ(rig->GetFKModel(2)->mTranslationOffset[0], 9.0); // look 6 is left alone
    }
}

// The other cases of the clean-up: layer bypasses, markers' "DrawLink" unless the host keeps
// it, and the end of every other storable object's retrieval; the host's "GyrVersion" that it
// keeps stays.
TEST_F(PluginImportSteps, CleanupOfLayersMarkersAndStorables)
{
    OpenOperation operation;
    ZelAM& plugin = operation.mPlugin;
    sdk::KZelScene& scene = operation.Scene();
    auto* layer = sdk::KZelAnimLayer::Create(&scene, "Layer");
    auto* usual = sdk::KZelAnimLayer::Create(&scene, "Usual");
    layer->SetBlendModeBypass(sdk::eZelTypeDouble, false);
    usual->SetBlendModeBypass(sdk::eZelTypeDouble, true);
    KAnimationLayer hostLayer("Layer", 1);
    KAnimationLayer hostUsual("Usual", 2);
    KModelMarker* dropped = KMarkerCreate("Dropped", true);
    KModelMarker* kept = KMarkerCreate("Kept", true);
    dropped->PropertyCreate("DrawLink", KDataTypeBool::DataType, 0);
    kept->PropertyCreate("DrawLink", KDataTypeBool::DataType, 0x40);
    auto* gadget = AddSystem(new KStorableObject<KObject>("Gadget", "Default", "Gadget"));
    KCharacter* hero = KCharacter_GetManager()->Create("Hero");
    hero->PropertyCreate("GyrVersion", KDataTypeNumber::DataType, 0x40);
    for (KObject* object : std::initializer_list<KObject*>{dropped, kept, hero}) {
        KEntity_GetMain()->ObjectAdd(object);
    }
    plugin.RegisterObjectPair(layer, &hostLayer, nullptr);
    plugin.RegisterObjectPair(usual, &hostUsual, nullptr);
    plugin.RegisterObjectPair(AddNode(scene, nullptr, "Dropped"), dropped, nullptr);
    plugin.RegisterObjectPair(AddNode(scene, nullptr, "Kept"), kept, nullptr);
    plugin.RegisterObjectPair(sdk::KZelNull::Create(&scene, "Gadget"), gadget, nullptr);
    plugin.RegisterObjectPair(sdk::KZelCharacter::Create(&scene, "Hero"), hero, nullptr);
    ASSERT_TRUE(plugin.ImportCleanup());

    const KDataType* number = ZelAM_ToHostDataType(sdk::DTDouble);
    EXPECT_LT(hostLayer.GetBlendModeBypass().Find(number), 0);
    EXPECT_GE(hostUsual.GetBlendModeBypass().Find(number), 0);
    EXPECT_EQ(hostUsual.GetBlendModeBypass().GetCount(), hostLayer.GetBlendModeBypass().GetCount() + 1);
    EXPECT_EQ(dropped->FindPropertyByName("DrawLink"), nullptr);
    EXPECT_NE(kept->FindPropertyByName("DrawLink"), nullptr);
    EXPECT_EQ(gadget->GetRetrievedKinds(), std::vector<int>({8}));
    EXPECT_NE(hero->FindPropertyByName("GyrVersion"), nullptr);
}

namespace {

// The plug-in whose conversion steps fail.
class FailingZelAM : public ZelAM
{
protected:
    bool RunImportSteps(bool) override { return false; }
};

} // namespace

// Every step of a load is timed once, the statistics started in the road's order; the host's
// synchronisations, the load-end notice and the deferred warnings follow, in order, also when
// a step failed, which leaves out only the merge.
TEST_F(PluginImportSteps, StepsAreTimedAndTheEndRunsAfterAFailure)
{
    const std::string path = Write("steps.zel", [](sdk::KZelScene& scene) {
        AddNode(scene, nullptr, "Cube", sdk::KZelNull::Create(&scene, ""));
    });
    const std::vector<std::string> expectedLog = {
        "KGlobalNodeAttributeSynchronization", "KGlobalDeformableModelSynchronization", "UpdateMotionHierarchy",
        "WarnRotationSpaceForLimitOnly",       "WarnUseAxis",                           "WarnUnsupportedScaleAdditiveOnly"};
    auto log = [] {
        std::vector<std::string> entries;
        for (const KString& entry : KApplication_GetLog()) {
            entries.push_back(entry.Buffer());
        }
        return entries;
    };
    const char* const stats[] = {"ImportLoadZEL",        "ImportObjects",   "ImportPropertiesStory",
                                 "ImportRelations",      "ImportConnections", "ImportObjectData",
                                 "ImportAnimation",      "ImportCleanup",   "ImportZelRetrieveEnd",
                                 "ImportMerge",          "ImportSynchronization", "ImportEndCallback"};
    KEntityScene* main = KEntity_GetMain();
    int cleanups = main->GetCleanupCount();
    {
        KEvaluateManager::TheOne().mState = 2;
        ZelAM plugin;
        ASSERT_TRUE(plugin.ImportFile(path.c_str(), KEntity_GetMain(), nullptr, false, false));
        KProfiler& profiler = KProfiler::TheOne();
        int previous = 0;
        for (const char* name : stats) {
            SCOPED_TRACE(name);
            KProfilerStat* stat = profiler.GetStat(profiler.GetStatIndex(name, 1, ""));
            ASSERT_NE(stat, nullptr);
            EXPECT_EQ(stat->GetStartCount(), 1);
            EXPECT_FALSE(stat->IsRunning());
            EXPECT_GT(stat->GetLastStartOrder(), previous);
            previous = stat->GetLastStartOrder();
        }
        KProfilerStat* destroy = profiler.GetStat(profiler.GetStatIndex("ImportEndSDKScebeDestroy", 1, ""));
        ASSERT_NE(destroy, nullptr);
        EXPECT_GT(destroy->GetLastStartOrder(), previous);
        EXPECT_TRUE(profiler.GetOpenBlocks().empty());
        EXPECT_EQ(Object_GetMergeManager()->GetRunCount(), 1);
        EXPECT_EQ(main->GetCleanupCount(), cleanups + 1);
        EXPECT_EQ(log(), expectedLog);
        EXPECT_EQ(KEvaluateManager::TheOne().mFlag, 1);
        EXPECT_EQ(KConstraint::GetDelayedSetupCount(), 1);
        ASSERT_EQ(Named("Cube").size(), 1u);
        EXPECT_EQ(Named("Cube")[0]->GetObjectFlags() & kObjectRetrieving, 0u);
    }
    KHost_Reset();
    KHost_CreateDefaultObjects(KEntity_GetMain());
    cleanups = main->GetCleanupCount();
    const int loadEnds = main->GetLoadEndCount();
    FailingZelAM failing;
    EXPECT_FALSE(failing.ImportFile(path.c_str(), main, nullptr, false, false));
    EXPECT_EQ(Object_GetMergeManager()->GetRunCount(), 0);
    EXPECT_EQ(main->GetCleanupCount(), cleanups + 1);
    EXPECT_EQ(log(), expectedLog);
    EXPECT_EQ(main->GetLoadEndCount(), loadEnds + 1);
    EXPECT_EQ(failing.GetSdkScene(), nullptr);
}

// The geometry-only entry gives the first geometry model of the file, or the one named, and
// null when no geometry model has the name or the file cannot be read.
TEST_F(PluginImportSteps, GeometryFromFileGivesOneMesh)
{
    const std::string path = Write("meshes.zel", [](sdk::KZelScene& scene) {
        AddNode(scene, nullptr, "Empty", sdk::KZelNull::Create(&scene, ""));
        AddNode(scene, nullptr, "First", sdk::KZelMesh::Create(&scene, "FirstMesh"));
        AddNode(scene, nullptr, "Second", sdk::KZelMesh::Create(&scene, "SecondMesh"));
    });
    ZelAM plugin;
    const struct
    {
        const char* name;
        const char* expected;
    } cases[] = {{nullptr, "First"}, {"Second", "Second"}, {"Empty", nullptr}, {"second", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(any)");
        KModelPolymesh* mesh = plugin.ImportGeometryFromFile(path.c_str(), c.name);
        if (!c.expected) {
            EXPECT_EQ(mesh, nullptr);
            continue;
        }
        ASSERT_NE(mesh, nullptr);
        EXPECT_STREQ(mesh->GetObjectFullName().Buffer(), c.expected);
        EXPECT_EQ(mesh->GetDstCount(), 0);
        EXPECT_NE(mesh->GetGeometry(), nullptr);
        mesh->Destroy();
    }
    EXPECT_EQ(plugin.ImportGeometryFromFile((mFiles / "missing.zel").c_str(), nullptr), nullptr);
    EXPECT_EQ(plugin.GetSdkScene(), nullptr);
}

// The host data kept in the file goes back to the host objects that wrote it: attribute data
// to every storable object, relation data to the plug-in's generic objects and to host objects
// that keep relations, object data only to generic objects whose host object keeps its own.
TEST_F(PluginImportSteps, BlindDataGoesBackToTheObjectsThatWroteIt)
{
    OpenOperation operation;
    ZelAM& plugin = operation.mPlugin;
    sdk::KZelScene& scene = operation.Scene();
    const struct
    {
        bool generic;
        uint32_t hostFlags;
        std::vector<int> kinds;
    } cases[] = {{true, 0, {2, 4, 8}},
                 {true, 0x10000, {2, 4, 16, 8}},
                 {false, 0x20000, {2, 4, 8}},
                 {false, 0x10000, {2, 8}},
                 {false, 0, {2, 8}}};
    std::vector<KStorableObject<KObject>*> hosts;
    for (const auto& c : cases) {
        sdk::KZelObject* object = c.generic ? static_cast<sdk::KZelObject*>(sdk::KAmGeneric::Create(&scene, "g"))
                                            : sdk::KZelNull::Create(&scene, "n");
        for (const char* name : {"AnmoAttrBlindData", "AnmoRelationBlindData", "AnmoObjectBlindData"}) {
            sdk::KZelProperty data = sdk::KZelProperty::Create(object, sdk::DTString, name, "", true);
            const sdk::KString text("bytes");
            data.Set(&text, sdk::eZelTypeString);
        }
        auto* host = new KStorableObject<KObject>("Thing", "Default", "Thing");
        host->SetObjectFlags(c.hostFlags, true);
        KEntity_GetMain()->ObjectAdd(host);
        hosts.push_back(host);
        plugin.RegisterObjectPair(object, host, nullptr);
    }
    ASSERT_TRUE(plugin.ImportProperties());
    ASSERT_TRUE(plugin.ImportRelations());
    ASSERT_TRUE(plugin.ImportObjectData());
    ASSERT_TRUE(plugin.ImportCleanup());
    for (size_t i = 0; i < hosts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(hosts[i]->GetRetrievedKinds(), cases[i].kinds);
        EXPECT_EQ(hosts[i]->FindPropertyByName("AnmoAttrBlindData"), nullptr);
    }
}

// The batch of a character-animation load: every paired object that is not the host's,
// then the two groups of the caller with their own jobs.
TEST_F(PluginImportSteps, CustomMergeGivesTheCallersGroupsTheirJobs)
{
    OpenOperation operation;
    ZelAM& plugin = operation.mPlugin;
    sdk::KZelScene& scene = operation.Scene();
    KObject* kept = KModelNull::Create("Kept");
    KObject* loaded = KModelNull::Create("Loaded");
    KObject* appended = KModelNull::Create("Appended");
    for (KObject* object : {kept, loaded, appended}) {
        KEntity_GetMain()->ObjectAdd(object);
        plugin.RegisterObjectPair(AddNode(scene, nullptr, object->GetObjectName()), object, nullptr);
    }
    plugin.RegisterObjectPair(AddNode(scene, nullptr, "Default Shader"), Named("Default Shader").at(0), nullptr);
    KArrayTemplate<KObject*, 0> a, b;
    a.Add(loaded);
    b.Add(appended);
    plugin.ExecuteCustomMerge(a, b);

    KMergeManager* merge = Object_GetMergeManager();
    ASSERT_EQ(merge->GetRunCount(), 1);
    std::vector<std::string> names;
    for (const KMergeManager::KBatchEntry& entry : *merge->GetRun(0)) {
        names.push_back(entry.mName.Buffer());
    }
    EXPECT_EQ(names, std::vector<std::string>({"Appended", "Loaded", "Kept"}));
    const std::pair<KObject*, KMergeInfo::EElementJob> jobs[] = {
        {kept, KMergeInfo::eElementMerge}, {loaded, KMergeInfo::eElementLoad}, {appended, KMergeInfo::eElementAppend}};
    for (const auto& job : jobs) {
        KMergeInfo info;
        ASSERT_TRUE(merge->GetMergeInfo(job.first, info));
        EXPECT_EQ(info.ElementJob(), job.second);
        EXPECT_EQ(info.AnimationJob(), KMergeInfo::eAnimationDiscard);
    }
    EXPECT_TRUE(merge->GetBatch().empty());
}

// With time-span mode 2 a take whose animation has keys takes their span as its local span and
// that span shifted by the take info's offset as its reference span; a take without animation
// keeps the take info's spans.
TEST_F(PluginImportSteps, TimeSpanModeTwoFollowsTheAnimationData)
{
    OpenOperation operation;
    ZelAM& plugin = operation.mPlugin;
    sdk::KZelScene& scene = operation.Scene();
    sdk::KZelNode* mover = AddNode(scene, nullptr, "Mover", sdk::KZelNull::Create(&scene, ""));
    auto* keyed = sdk::KZelAnimStack::Create(&scene, "Keyed");
    auto* keyedBase = sdk::KZelAnimLayer::Create(&scene, "KeyedBase");
    keyed->AddMember(keyedBase);
    sdk::KZelAnimStack::Create(&scene, "Still")->AddMember(sdk::KZelAnimLayer::Create(&scene, "StillBase"));
    Key(scene, mover->LclTranslation, keyedBase, 1.0f);
    const auto ticks = [](int64_t value) { return sdk::KTime(value); };
    for (const char* name : {"Keyed", "Still"}) {
        sdk::KZelTakeInfo info;
        info.mName = name;
        info.mLocalTimeSpan = sdk::KTimeSpan(ticks(10), ticks(20));
        info.mReferenceTimeSpan = sdk::KTimeSpan(ticks(15), ticks(25));
        ASSERT_TRUE(scene.SetTakeInfo(info));
        KZelOptionsTake record;
        record.mName = name;
        record.mStoredName = name;
        plugin.GetOptions()->AddTake(record);
    }
    plugin.GetOptions()->mTimeSpanMode.Set(2);
    ASSERT_TRUE(plugin.ImportScene());
    ASSERT_TRUE(plugin.ImportProperties());
    ASSERT_TRUE(plugin.ImportSettings(false));

    KScene& hostScene = KCore::TheOne().GetScene();
    KTake* withKeys = hostScene.FindTake("Keyed");
    KTake* without = hostScene.FindTake("Still");
    ASSERT_NE(withKeys, nullptr);
    ASSERT_NE(without, nullptr);
    EXPECT_EQ(withKeys->GetLocalTimeSpan().GetStart().Get(), 0);
    EXPECT_EQ(withKeys->GetLocalTimeSpan().GetStop().Get(), 0);
    EXPECT_EQ(withKeys->GetReferenceTimeSpan().GetStart().Get(), 5);
    EXPECT_EQ(without->GetLocalTimeSpan().GetStart().Get(), 10);
    EXPECT_EQ(without->GetReferenceTimeSpan().GetStop().Get(), 25);
}

namespace {

// The steps with import/export extension libraries installed.
class PluginImportExtensions : public PluginImportSteps
{
protected:
    PluginImportExtensions()
    {
        zelfixture::Forget();
        std::filesystem::create_directories(Folder());
        std::filesystem::permissions(mMaster.Path() + "/plugins", std::filesystem::perms::owner_all |
                                                                      std::filesystem::perms::group_read |
                                                                      std::filesystem::perms::group_exec);
        std::filesystem::permissions(Folder(), std::filesystem::perms::owner_all);
    }
    std::string Folder() const { return mMaster / "plugins/zel"; }
    void Install(const char* fixture) const { zeltest::CopyFixtureLibrary(fixture, Folder() + "/" + fixture + ".so"); }
    static std::vector<std::string> NotesOf(const std::string& prefix)
    {
        std::vector<std::string> kept;
        for (const std::string& note : zelfixture::Notes()) {
            if (note.compare(0, prefix.size(), prefix) == 0) {
                kept.push_back(note.substr(prefix.size()));
            }
        }
        return kept;
    }
};

} // namespace

// Extensions see the import begin, every object offered and every host object made, and its
// end, also when the file's read fails; an object an extension takes over gets no host object.
TEST_F(PluginImportExtensions, ExtensionsFrameTheStepsAndMayTakeObjectsOver)
{
    Install("extension_a");
    const std::string path = Write("ext.zel", [](sdk::KZelScene& scene) {
        AddNode(scene, nullptr, "Body", sdk::KZelNull::Create(&scene, ""));
        sdk::KZelSurfaceMaterial::Create(&scene, "Unused");
    });
    {
        ZelAM plugin;
        zelfixture::Forget();
        ASSERT_TRUE(plugin.ImportFile(path.c_str(), KEntity_GetMain(), nullptr, false, false));
        const std::vector<std::string> notes = NotesOf("ExtA:");
        ASSERT_GE(notes.size(), 3u);
        EXPECT_EQ(notes.front(), "importbegin");
        EXPECT_EQ(notes.back(), "importend");
        EXPECT_EQ(zelfixture::Count("ExtA:importtranslated"), 1); // "Body"; the material is not used
        EXPECT_EQ(Named("Body").size(), 1u);
    }

    // A file the importer opens but cannot read (binary, with a password the import lacks): the
    // extensions still hear the end.
    mWriter = 0;
    sdk::KZelIOSettings* settings = ZelAM_GetSdkManager()->GetIOSettings();
    settings->SetBoolProp("Export|AdvOptGrp|Zel|Password_Enable", true);
    settings->SetStringProp("Export|AdvOptGrp|Zel|Password", "secret");
    const std::string locked = Write("locked.zel", [](sdk::KZelScene& scene) {
        AddNode(scene, nullptr, "Hidden", sdk::KZelNull::Create(&scene, ""));
    });
    settings->SetStringProp("Export|AdvOptGrp|Zel|Password", "");
    {
        ZelAM plugin;
        zelfixture::Forget();
        EXPECT_FALSE(plugin.ImportFile(locked.c_str(), KEntity_GetMain(), nullptr, false, false));
        EXPECT_EQ(NotesOf("ExtA:"), std::vector<std::string>({"importbegin", "importend"}));
        EXPECT_TRUE(Named("Hidden").empty());
    }
}

TEST_F(PluginImportExtensions, AnObjectAnExtensionTakesOverGetsNoHostObject)
{
    Install("extension_handles");
    const std::string path = Write("taken.zel", [](sdk::KZelScene& scene) {
        AddNode(scene, nullptr, "Taken", sdk::KZelNull::Create(&scene, ""));
    });
    ZelAM plugin;
    ASSERT_TRUE(plugin.ImportFile(path.c_str(), KEntity_GetMain(), nullptr, false, false));
    EXPECT_TRUE(Named("Taken").empty());
    EXPECT_GE(zelfixture::Count("ExtHandles:importhandled"), 1);
    EXPECT_EQ(zelfixture::Count("ExtHandles:importtranslated"), 0);
}

// A model is a bounding box of the host: through the box's interface it hears whether its node
// keeps its values per take.
TEST_F(PluginImportSteps, ModelsHearTheirNodesTakeModeThroughTheirBox)
{
    OpenOperation operation;
    sdk::KZelScene& scene = operation.Scene();
    const std::pair<sdk::KZelNode::EMultiTakeMode, bool> cases[] = {
        {static_cast<sdk::KZelNode::EMultiTakeMode>(1), true}, {static_cast<sdk::KZelNode::EMultiTakeMode>(0), false}};
    for (const auto& c : cases) {
        sdk::KZelNode* node = AddNode(scene, nullptr, c.second ? "PerTake" : "Shared", sdk::KZelNull::Create(&scene, ""));
        node->SetMultiTakeMode(c.first);
        KObject* host = operation.mPlugin.ImportNode(node);
        ASSERT_NE(host, nullptr);
        auto* box = dynamic_cast<BBox*>(host->IQuery(kInterfaceBBox, 0));
        ASSERT_EQ(box, host);
        EXPECT_EQ(box->IsMultiTake(), c.second) << node->GetName();
        host->Destroy();
    }
}

namespace {

// A host model that its host never merges.
class FixedNull : public KModelNull
{
public:
    using KModelNull::KModelNull;
    bool IsMergeable() const override { return false; }
};

} // namespace

// The merge of an import leaves out what the host may not merge; what it folds into an object
// of the scene is that object for the plug-in from then on.
TEST_F(PluginImportSteps, TheMergeFoldsTheLoadIntoTheSceneAndThePlugInFollows)
{
    KModelNull* existing = KModelNull::Create("Body");
    KEntity_GetMain()->ObjectAdd(existing);
    OpenOperation operation;
    ZelAM& plugin = operation.mPlugin;
    sdk::KZelScene& scene = operation.Scene();
    sdk::KZelNode* body = AddNode(scene, nullptr, "Body", sdk::KZelNull::Create(&scene, ""));
    body->LclTranslation.Set(zelsdk_2012_0::zelVectorTemplate3<double>(1.0, 2.0, 3.0));
    sdk::KZelNode* fresh = AddNode(scene, nullptr, "Fresh", sdk::KZelNull::Create(&scene, ""));
    plugin.GetOptions()->SetAll(KSceneOption::eElementMerge, true);
    ASSERT_TRUE(plugin.ImportScene());
    ASSERT_TRUE(plugin.ImportProperties());
    auto* fixed = new FixedNull("Fixed");
    KEntity_GetMain()->ObjectAdd(fixed);
    plugin.RegisterObjectPair(sdk::KZelNull::Create(&scene, "Fixed"), fixed, nullptr);
    KObject* loaded = operation.HostOf(body);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded, existing);
    EXPECT_EQ(Named("Body").size(), 2u);
    ASSERT_TRUE(plugin.ExecuteMerge());

    std::set<std::string> batch;
    for (const KMergeManager::KBatchEntry& entry : *Object_GetMergeManager()->GetRun(0)) {
        batch.insert(entry.mName.Buffer());
    }
    EXPECT_EQ(batch, (std::set<std::string>{"Body", "Fresh"}));
    EXPECT_EQ(Named("Body"), std::vector<KObject*>{existing});
    double translation[3] = {};
    existing->GetLclTranslation(translation);
    EXPECT_EQ(translation[2], 3.0);
    EXPECT_EQ(operation.HostOf(body), existing);
    std::vector<KObject*> paired;
    for (int i = 0; i < plugin.GetPairCount(); ++i) {
        paired.push_back(plugin.GetPairHostObject(i));
    }
    EXPECT_EQ(std::count(paired.begin(), paired.end(), existing), 1);
    EXPECT_EQ(std::count(paired.begin(), paired.end(), loaded), 0);
    EXPECT_NE(operation.HostOf(fresh), nullptr);
    EXPECT_EQ(Named("Fresh").size(), 1u);
    const sdk::KZelProperty sdkTranslation = body->LclTranslation;
    EXPECT_EQ(plugin.FindHostPlugOfProperty(sdkTranslation), existing->GetLclTranslationProperty());
}

// The take the file names current ("Current_Take_Name" of its read) is the host's current take
// once loaded; when it is not among the takes loaded, the last take loaded stays current.
TEST_F(PluginImportSteps, TheFilesCurrentTakeBecomesTheHostsCurrentTake)
{
    const std::string path = Write("takes.zel", [](sdk::KZelScene& scene) {
        for (const char* take : {"Walk", "Run", "Idle"}) {
            auto* stack = sdk::KZelAnimStack::Create(&scene, take);
            stack->AddMember(sdk::KZelAnimLayer::Create(&scene, (std::string(take) + "Base").c_str()));
        }
        scene.ActiveAnimStackName.Set("Run");
    });
    const std::pair<std::set<std::string>, const char*> cases[] = {{{"Walk", "Run", "Idle"}, "Run"},
                                                                   {{"Walk", "Idle"}, "Idle"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        KZelOptions options;
        ZelAM reader;
        ASSERT_TRUE(reader.ReadFileOptions(path.c_str(), &options));
        ASSERT_EQ(options.GetTakeCount(), 3);
        for (int i = 0; i < options.GetTakeCount(); ++i) {
            options.GetTake(i)->mSelected = c.first.count(options.GetTake(i)->mName.Buffer()) > 0;
        }
        ZelAM plugin;
        ASSERT_TRUE(plugin.ImportFile(path.c_str(), KEntity_GetMain(), &options, false, false));
        const KTake* current = KCore::TheOne().GetScene().GetCurrentTake(true);
        ASSERT_NE(current, nullptr);
        EXPECT_STREQ(current->GetTakeName().Buffer(), c.second);
    }
}

// The file's ambient colour reaches the host's global light (which keeps its alpha), and its
// time mode and timeline the host's time settings, each only with its switch on.
TEST_F(PluginImportSteps, GlobalLightAndTimeSettingsFollowTheirSwitches)
{
    const sdk::KTime start(sdk::KTime(1000000)), stop(sdk::KTime(5000000));
    const std::string path = Write("settings.zel", [&](sdk::KZelScene& scene) {
        sdk::KZelGlobalSettings& settings = scene.GetGlobalSettings();
        settings.SetAmbientColor(sdk::KZelColor(0.25, 0.5, 0.75));
        settings.SetTimeMode(sdk::KTime::eTimeMode24);
        settings.SetTimelineDefaultTimeSpan(sdk::KTimeSpan(start, stop));
    });
    auto* light = new KGlobalLight("Ambient");
    KEntity_GetMain()->ObjectAdd(light);
    KShaders_GetRenderer()->SetGlobalLight(light);
    const int hostMode = ZelAM_ToHostTimeMode(sdk::KTime::eTimeMode24);
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        const double black[4] = {0, 0, 0, 0.5};
        light->SetAmbientColor(black);
        KTime_SetGlobalTimeMode(6);
        ASSERT_NE(hostMode, 6);
        KTimingManager& timing = KTimingManager::TheOne();
        timing.SetBegin(::KTime(0), 0);
        timing.SetEnd(::KTime(0), 0);

        KZelOptions options;
        ZelAM reader;
        ASSERT_TRUE(reader.ReadFileOptions(path.c_str(), &options));
        options.mGlobalLighting.Set(on);
        options.mTimeSettings.Set(on);
        ZelAM plugin;
        ASSERT_TRUE(plugin.ImportFile(path.c_str(), KEntity_GetMain(), &options, false, false));

        double ambient[4] = {};
        light->GetAmbientColor(ambient);
        const std::vector<double> expected = on ? std::vector<double>{0.25, 0.5, 0.75, 0.5} : std::vector<double>{0, 0, 0, 0.5};
        EXPECT_EQ(std::vector<double>(ambient, ambient + 4), expected);
        EXPECT_EQ(KTime_GetGlobalTimeMode(), on ? hostMode : 6);
        EXPECT_EQ(timing.GetBegin(0).Get(), on ? ZelAM_ToHostTime(start).Get() : 0);
        EXPECT_EQ(timing.GetEnd(0).Get(), on ? ZelAM_ToHostTime(stop).Get() : 0);
    }
}
