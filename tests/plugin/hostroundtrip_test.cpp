// A host scene saved by the plug-in and opened into an empty host comes back as it was.

#include "plugin/host/kanimationstack.h"
#include "plugin/host/kdatatype.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kfcurve.h"
#include "plugin/host/kloadservices.h"
#include "plugin/host/khost.h"
#include "plugin/host/kmesh.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kproperty.h"
#include "plugin/host/kscene.h"
#include "plugin/host/kshading.h"
#include "plugin/host/kzeloptions.h"
#include "plugin/zelam.h"
#include "plugin/zelamexport.h"
#include "support/keptfiles.h"
#include "support/scratchfolder.h"

#include "hostfixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kExportable = kObjectSaveable | kObjectStoreable;

// What the round trip must keep of a host scene, in comparable form.
struct HostSnapshot
{
    // Per object of interest: its class, its parent, its sources.
    std::map<std::string, std::string> mClass;
    std::map<std::string, std::string> mParent;
    std::map<std::string, std::vector<std::string>> mSources;
    std::map<std::string, std::vector<double>> mTranslation;
    std::map<std::string, double> mMood;
    // Per take: the keys of Body's Lcl Translation x on the take's first layer.
    std::map<std::string, std::vector<std::pair<long long, float>>> mKeys;
    // The mesh's geometry: its points and polygon corners.
    std::vector<float> mPoints;
    std::vector<int> mCorners;
};

const char* const kNames[] = {"Body", "Arm", "Cube", "Red"};

KObject* Find(const char* name)
{
    KEntityScene* main = KEntity_GetMain();
    for (int i = 0; i < main->GetCount(); ++i) {
        if (main->Get(i)->GetObjectFullName() == name)
            return main->Get(i);
    }
    return nullptr;
}

HostSnapshot Snapshot()
{
    HostSnapshot shot;
    for (const char* name : kNames) {
        KObject* object = Find(name);
        if (!object)
            continue;
        shot.mClass[name] = object->GetClassDefinition().GetName();
        // Connections beside the hierarchy (a loaded child model is also a source of its parent's).
        for (int i = 0; i < object->GetSrcCount(); ++i) {
            auto* source = dynamic_cast<KObject*>(object->GetSrc(i));
            auto* child = dynamic_cast<KTransformNode*>(source);
            if (source && !(child && child->GetParent() == object))
                shot.mSources[name].push_back(source->GetObjectFullName().Buffer());
        }
        if (auto* model = dynamic_cast<KModel*>(object)) {
            // The model set stands for the scene's root: a model under it has no parent.
            KTransformNode* parent = model->GetParent();
            shot.mParent[name] = parent && parent != static_cast<KTransformNode*>(KModel_GetModelSetObject()) ? parent->GetObjectFullName().Buffer() : "";
            double t[3];
            model->GetLclTranslation(t);
            shot.mTranslation[name].assign(t, t + 3);
        }
        if (KProperty* mood = object->FindPropertyByName("Mood"))
            shot.mMood[name] = mood->GetDouble();
    }
    KScene& scene = KCore::TheOne().GetScene();
    auto* body = dynamic_cast<KModel*>(Find("Body"));
    for (int t = 0; body && t < scene.TakeGetCount(); ++t) {
        KTake* take = scene.FindTake(t);
        if (take->GetLayerCount() == 0)
            continue;
        KFCurveNode* node =
            take->GetAnimationNode(body->GetLclTranslationProperty(), take->GetLayerAt(0)->GetLayerInfo().GetLayerID(), false);
        KFCurve* x = node && node->GetCount() > 0 ? node->Get(0)->FCurveGet() : nullptr;
        auto& keys = shot.mKeys[take->GetTakeName().Buffer()];
        for (int k = 0; x && k < x->KeyGetCount(); ++k)
            keys.emplace_back(x->KeyGetTime(k).Get(), x->KeyGetValue(k));
    }
    auto* cube = dynamic_cast<KModelPolymesh*>(Find("Cube"));
    if (auto* mesh = cube ? dynamic_cast<KMesh*>(cube->GetGeometry()) : nullptr) {
        for (int i = 0; i < mesh->GetControlPointCount(); ++i)
            shot.mPoints.insert(shot.mPoints.end(), mesh->GetControlPoints()[i].mData, mesh->GetControlPoints()[i].mData + 3);
        shot.mCorners = mesh->GetPolygonVertices();
    }
    return shot;
}

class HostRoundTrip : public HostTest
{
protected:
    template <class T>
    static T* Add(T* object)
    {
        object->SetObjectFlags(kExportable, true);
        KEntity_GetMain()->ObjectAdd(object);
        return object;
    }

    // Two takes, each with its stack and keys of its own on Body's x; a hierarchy with a user
    // property, a mesh with its geometry and a material.
    static void BuildScene()
    {
        KScene& scene = KCore::TheOne().GetScene();
        while (scene.TakeGetCount() > 0)
            scene.TakeDestroy(scene.FindTake(0));
        KModelNull* body = Add(new KModelNull("Body"));
        KModelNull* arm = Add(new KModelNull("Arm"));
        KModelPolymesh* cube = Add(KModelPolymesh::Create("Cube", 0, true));
        body->AddChild(arm);
        arm->AddChild(cube);
        const double where[3] = {1, 2, 3};
        body->SetLclTranslation(where);
        const double shift[3] = {0, -4, 0.5};
        cube->SetLclTranslation(shift);
        body->PropertyCreate("Mood", KDataTypeNumber::DataType, kPropertyUser | kPropertyAnimatable, true)->SetDouble(0.75);

        auto* geometry = new KMesh("CubeShape");
        KEntity_GetMain()->ObjectAdd(geometry);
        geometry->InitControlPoints(4);
        const float points[4][3] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 1}};
        for (int i = 0; i < 4; ++i)
            geometry->GetControlPoints()[i] = KLayerFloat4{{points[i][0], points[i][1], points[i][2], 1}};
        geometry->GetPolygonVertices() = {0, 1, 2, 3};
        geometry->GetPolygons().push_back(KMeshPolygon{0, 4, -1});
        cube->SetGeometry(geometry);
        KMaterial* red = Add(KMaterialCreate("Red"));
        cube->ConnectSrc(red);

        const std::pair<const char*, float> takes[] = {{"Walk", 5.0f}, {"Run", -7.5f}};
        for (const auto& [name, value] : takes) {
            KTake* take = scene.CreateTake(name);
            scene.TakeAdd(take);
            take->SetAnimationStack(Add(new KAnimationStack(name)));
            KFCurveNode* node = take->GetAnimationNode(body->GetLclTranslationProperty(), 0, true);
            KFCurve* x = node->Get(0)->FCurveCreate();
            x->KeyAdd(KTime(0), 1.0f);
            x->KeyAdd(KTime(KTime::kOneSecond), value);
        }
        scene.SetCurrentTake(scene.FindTake(0), true);
    }

    zeltest::ScratchFolder mFolder;
};

} // namespace

TEST_F(HostRoundTrip, ExportedSceneOpensIntoAnEmptyHostAsItWas)
{
    BuildScene();
    const HostSnapshot before = Snapshot();
    ASSERT_EQ(before.mKeys.size(), 2u);
    ASSERT_EQ(before.mPoints.size(), 12u);

    const std::string path = mFolder / "roundtrip.zel";
    {
        ZelAM plugin;
        KZelOptions options;
        options.StoreInit(true);
        for (int i = 0; i < options.GetTakeCount(); ++i)
            options.GetTake(i)->mSelected = true;
        ASSERT_TRUE(plugin.ExportToFile(path.c_str(), KEntity_GetMain(), &options, false, false, false));
    }

    KHost_Reset();
    ASSERT_EQ(Find("Body"), nullptr);
    {
        KZelOptions options;
        ZelAM reader;
        ASSERT_TRUE(reader.ReadFileOptions(path.c_str(), &options));
        ASSERT_EQ(options.GetTakeCount(), 2);
        for (int i = 0; i < options.GetTakeCount(); ++i)
            options.GetTake(i)->mSelected = true;
        ZelAM plugin;
        ASSERT_TRUE(plugin.ImportFile(path.c_str(), KEntity_GetMain(), &options, false, false));
    }
    const HostSnapshot after = Snapshot();

    EXPECT_EQ(after.mClass, before.mClass);
    EXPECT_EQ(after.mParent, before.mParent);
    EXPECT_EQ(after.mSources, before.mSources);
    EXPECT_EQ(after.mTranslation, before.mTranslation);
    EXPECT_EQ(after.mMood, before.mMood);
    // The empty host's own default take stays beside the file's two.
    for (const char* take : {"Walk", "Run"}) {
        ASSERT_EQ(after.mKeys.count(take), 1u) << take;
        EXPECT_EQ(after.mKeys.at(take), before.mKeys.at(take)) << take;
    }
    EXPECT_EQ(after.mPoints, before.mPoints);
    EXPECT_EQ(after.mCorners, before.mCorners);

    // What the load made is the scene's own: saved again, it writes the same objects.
    for (const char* name : kNames) {
        KObject* object = Find(name);
        ASSERT_NE(object, nullptr) << name;
        EXPECT_EQ(object->GetObjectFlags() & kExportable, kExportable) << name;
    }
}

namespace {

zelsdk_2012_0::zelDateTime FixedClock() { return zelsdk_2012_0::zelDateTime(24, 12, 2011, 18, 30, 15, 250); }

/// Saves stamped with the fixed time while it lives.
struct FixedClockScope
{
    FixedClockScope() { ZelAM_SetClock(FixedClock); }
    ~FixedClockScope() { ZelAM_SetClock(nullptr); }
};

} // namespace

// The same scene saved at a fixed time, in the file form each writer gives, is the file kept
// under tests/plugin/written/ byte for byte.
TEST_F(HostRoundTrip, SavedFilesAreTheKeptOnes)
{
    BuildScene();
    const FixedClockScope fixed;
    zeltest::WrittenFolder folder;
    const std::pair<int, const char*> forms[] = {{0, "host-binary.zel"}, {1, "host-ascii.zel"}};
    for (const auto& [format, name] : forms) {
        const std::string path = folder / name;
        ZelAM plugin;
        KZelOptions options;
        options.StoreInit(true);
        for (int i = 0; i < options.GetTakeCount(); ++i)
            options.GetTake(i)->mSelected = true;
        options.mFileType.Set(1);
        options.mFileFormat.Set(format);
        ASSERT_TRUE(plugin.ExportToFile(path.c_str(), KEntity_GetMain(), &options, false, false, false)) << name;
        EXPECT_TRUE(zeltest::IsTheKeptFile(zeltest::ReadBytes(path), zeltest::KeptPath("plugin", name)))
            << name << " differs from the kept file";
    }
}
