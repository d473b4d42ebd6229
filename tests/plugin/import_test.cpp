// The front half of the import road (the importer and the load options prepared, the file read
// into the SDK scene and normalised) and the plug-in's questions about a file, on files written
// by the SDK's own native writers.

#include "hostfixture.h"

#include "animation/kzelanimstack.h"
#include "core/kzelmemoryallocator.h"
#include "io/kzelexporter.h"
#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"
#include "plugin/host/kdialogscript.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kimage.h"
#include "plugin/host/kprofiler.h"
#include "plugin/host/kprogress.h"
#include "plugin/zelam.h"
#include "plugin/zelamimport.h"
#include "scene/kzelaxissystem.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcamerastereo.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelnull.h"
#include "scene/kzelscene.h"
#include "scene/kzelsystemunit.h"
#include "scene/kzelthumbnail.h"
#include "support/hostmemoryfilechecks.h"
#include "support/leftbehind.h"
#include "support/regressions.h"
#include "support/scratchfolder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace sdk = zelsdk_2012_0;

namespace {

// What the SDK scene held when the host conversion would have begun.
struct Snapshot
{
    bool mSeen = false;
    int mUp = 0;
    double mUnit = 0.0;
    std::vector<std::string> mNodes;
    std::vector<bool> mVisibilityInheritance;
    // Every node below a node of the scene that has no parent, as the path of names from
    // there; a node's attributes as the node's path, ':' and the name.
    std::vector<std::string> mTree;
};

void AddTree(const sdk::KZelNode& node, const std::string& path, std::vector<std::string>& tree)
{
    tree.push_back(path);
    for (int i = 0; i < node.GetNodeAttributeCount(); ++i)
        tree.push_back(path + ":" + node.GetNodeAttributeByIndex(i)->GetName());
    for (int i = 0; i < node.GetChildCount(); ++i)
        AddTree(*node.GetChild(i), path + "/" + node.GetChild(i)->GetName(), tree);
}

// The plug-in with its conversion steps replaced by a look at the normalised SDK scene.
class SnapshotZelAM : public ZelAM
{
public:
    Snapshot mSnapshot;
    bool mStepsAnswer = true;

protected:
    bool RunImportSteps(bool) override
    {
        sdk::KZelScene* scene = GetSdkScene();
        mSnapshot.mSeen = true;
        int sign = 0;
        mSnapshot.mUp = scene->GetGlobalSettings().GetAxisSystem().GetUpVector(sign);
        mSnapshot.mUnit = scene->GetGlobalSettings().GetSystemUnit().GetScaleFactor();
        for (int i = 0; i < scene->GetSrcObjectCount(sdk::KZelNode::ClassId); ++i) {
            auto* node = static_cast<sdk::KZelNode*>(scene->GetSrcObject(sdk::KZelNode::ClassId, i));
            mSnapshot.mNodes.push_back(node->GetName());
            mSnapshot.mVisibilityInheritance.push_back(node->VisibilityInheritance.Get());
            if (!node->GetParent())
                AddTree(*node, node->GetName(), mSnapshot.mTree);
        }
        return mStepsAnswer;
    }
};

class PluginImport : public HostTest
{
protected:
    // Writes an SDK scene, built by the caller, with the writer of that id and version (text
    // writers: 1 for version 7, 4 for version 6); the file's text.
    std::string Write(const char* name, int writerId, const char* version,
                      const std::function<void(sdk::KZelScene&)>& build)
    {
        sdk::KZelSdkManager* manager = ZelAM_GetSdkManager();
        sdk::KZelScene* scene = sdk::KZelScene::Create(manager, "");
        build(*scene);
        sdk::KZelExporter* exporter = sdk::KZelExporter::Create(manager, "");
        const std::string path = mFiles / name;
        EXPECT_TRUE(exporter->Initialize(path.c_str(), writerId, manager->GetIOSettings()));
        EXPECT_TRUE(exporter->SetFileExportVersion(version, sdk::KZelSceneRenamer::eRenamingMode0));
        EXPECT_TRUE(exporter->Export(scene));
        exporter->Destroy();
        scene->Destroy();
        return path;
    }
    // The file with one text replaced by another.
    static void Replace(const std::string& path, const std::string& from, const std::string& to)
    {
        std::string text = zeltest::ReadBytes(path);
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        zeltest::WriteBytes(path, text);
    }

    zeltest::ScratchFolder mFiles;
    KEntityScene mEntity{"Scene"};
};

void AddNode(sdk::KZelScene& scene, const char* name)
{
    scene.GetRootNode()->AddChild(sdk::KZelNode::Create(&scene, name));
}

} // namespace

// Which files are brought to the host's axes and centimetres, and which lose their nodes'
// visibility inheritance.
TEST_F(PluginImport, NormalisationFollowsTheFileVersion)
{
    struct Case
    {
        const char* name;
        int writer;
        const char* version;
        const char* tamper; // a version the file is made to claim
        bool zUp;
        double unit;
        int up;
        double unitAfter;
        bool inheritance;
    };
    const Case cases[] = {
        {"v60.zel", 4, "ZEL201000", "6000", true, 2.54, sdk::KZelAxisSystem::eUpZ, 2.54, false},
        {"v61.zel", 4, "ZEL201000", nullptr, true, 2.54, sdk::KZelAxisSystem::eUpY, 1.0, false},
        {"v71.zel", 1, "ZEL201100", nullptr, true, 0.98, sdk::KZelAxisSystem::eUpY, 1.0, false},
        {"v72y.zel", 1, "ZEL201200", nullptr, false, 1.005, sdk::KZelAxisSystem::eUpY, 1.005, true},
        {"v72z.zel", 1, "ZEL201200", nullptr, true, 2.54, sdk::KZelAxisSystem::eUpY, 1.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.writer, c.version, [&](sdk::KZelScene& scene) {
            scene.GetGlobalSettings().SetAxisSystem(c.zUp ? sdk::KZelAxisSystem::TamoZUp
                                                          : sdk::KZelAxisSystem::TamoYUp);
            scene.GetGlobalSettings().SetSystemUnit(sdk::KZelSystemUnit(c.unit));
            AddNode(scene, "Cube");
        });
        if (c.tamper) {
            Replace(path, "ZELVersion: 6100", std::string("ZELVersion: ") + c.tamper);
        }
        SnapshotZelAM plugin;
        ASSERT_TRUE(plugin.ImportFile(path.c_str(), &mEntity, nullptr, false, false));
        ASSERT_TRUE(plugin.mSnapshot.mSeen);
        EXPECT_EQ(plugin.mSnapshot.mUp, c.up);
        EXPECT_NEAR(plugin.mSnapshot.mUnit, c.unitAfter, 1e-9);
        ASSERT_FALSE(plugin.mSnapshot.mNodes.empty());
        for (size_t i = 0; i < plugin.mSnapshot.mNodes.size(); ++i) {
            if (plugin.mSnapshot.mNodes[i] == "Cube") {
                EXPECT_EQ(plugin.mSnapshot.mVisibilityInheritance[i], c.inheritance);
            }
        }
    }
}

// The file version is kept, and the host is told that a load begins and ends.
TEST_F(PluginImport, KeepsTheFileVersionAndNotifiesTheLoad)
{
    const std::string path = Write("a.zel", 1, "ZEL201200", [](sdk::KZelScene& scene) { AddNode(scene, "Cube"); });
    SnapshotZelAM plugin;
    ASSERT_TRUE(plugin.ImportFile(path.c_str(), &mEntity, nullptr, false, false));
    int major = 0, minor = 0;
    plugin.GetFileVersion(major, minor);
    EXPECT_EQ(major, 7);
    EXPECT_EQ(minor, 2);
    EXPECT_EQ(mEntity.GetLoadBeginCount(), 1);
    EXPECT_EQ(mEntity.GetLoadEndCount(), 1);
}

// The caller's load options give the SDK's read cache its size; without options the size the
// plug-in set up stays.
TEST_F(PluginImport, LoadOptionsSizeTheReadCache)
{
    const std::string path = Write("cache.zel", 1, "ZEL201200", [](sdk::KZelScene& scene) { AddNode(scene, "Cube"); });
    SnapshotZelAM plugin;
    sdk::KZelIOSettings* settings = ZelAM_GetSdkManager()->GetIOSettings();
    ASSERT_NE(settings, nullptr);
    const int before = settings->GetIntProp("Import|AdvOptGrp|Cache|CacheSize", -1);
    ASSERT_TRUE(plugin.ImportFile(path.c_str(), &mEntity, nullptr, false, false));
    EXPECT_EQ(settings->GetIntProp("Import|AdvOptGrp|Cache|CacheSize", -1), before);
    KZelOptions options;
    options.mCacheSize.Set(77);
    ASSERT_TRUE(plugin.ImportFile(path.c_str(), &mEntity, &options, false, false));
    EXPECT_EQ(settings->GetIntProp("Import|AdvOptGrp|Cache|CacheSize", -1), 77);
}

// A file the host wrote itself is meant for the host's own commands: only an interactive
// import warns, and closing the warning stops it. A file written by the SDK never warns.
TEST_F(PluginImport, WarnsOnlyInteractivelyAboutHostWrittenFiles)
{
    const std::string sdkFile =
        Write("sdk.zel", 1, "ZEL201200", [](sdk::KZelScene& scene) { AddNode(scene, "Cube"); });
    const std::string hostFile =
        Write("host.zel", 1, "ZEL201200", [](sdk::KZelScene& scene) { AddNode(scene, "Cube"); });
    Replace(hostFile, "Creator: \"ZEL SDK/ZEL Plugins version 2012.0\"", "Creator: \"Animora 2012\"");

    struct Case
    {
        const std::string* path;
        bool interactive;
        int button; // the warning's answer; 0 for none expected
        bool result;
        int warnings;
    };
    const Case cases[] = {
        {&sdkFile, true, 0, true, 0},
        {&sdkFile, false, 0, true, 0},
        {&hostFile, false, 0, true, 0},
        {&hostFile, true, 1, false, 1},
        {&hostFile, true, 2, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.path + (c.interactive ? " interactive" : "") + " button " + std::to_string(c.button));
        KDialogScript::Clear();
        if (c.button) {
            KDialogScript::AnswerMessage(c.button);
        }
        if (c.interactive && c.result) {
            KDialogScript::AnswerForm(true);
        }
        SnapshotZelAM plugin;
        EXPECT_EQ(plugin.ImportFile(c.path->c_str(), &mEntity, nullptr, false, c.interactive), c.result);
        int warnings = 0;
        for (int i = 0; i < KDialogScript::GetCallCount(); ++i) {
            const KDialogCall* call = KDialogScript::GetCall(i);
            if (call->mKind == KDialogKind::eMessage) {
                ++warnings;
                EXPECT_EQ(call->mTitle, "Import Warning");
                EXPECT_EQ(call->mText,
                          "This is a native Animora .zel scene. Use Open, Merge, or Import to load this scene "
                          "instead.");
            }
        }
        EXPECT_EQ(warnings, c.warnings);
        EXPECT_EQ(KDialogScript::GetPendingCount(), 0);
    }
}

// Cancelling the open-options dialog stops the import before the file is read.
TEST_F(PluginImport, CancelledOpenOptionsStopTheImport)
{
    const std::string path = Write("a.zel", 1, "ZEL201200", [](sdk::KZelScene& scene) { AddNode(scene, "Cube"); });
    KDialogScript::AnswerForm(false);
    SnapshotZelAM plugin;
    EXPECT_FALSE(plugin.ImportFile(path.c_str(), &mEntity, nullptr, false, true));
    EXPECT_FALSE(plugin.mSnapshot.mSeen);
    EXPECT_EQ(mEntity.GetLoadBeginCount(), 0);
}

// A failed conversion still ends the load; a file that cannot be read never reaches it.
TEST_F(PluginImport, FailuresEndWhatWasBegun)
{
    const std::string path = Write("a.zel", 1, "ZEL201200", [](sdk::KZelScene& scene) { AddNode(scene, "Cube"); });
    SnapshotZelAM failing;
    failing.mStepsAnswer = false;
    EXPECT_FALSE(failing.ImportFile(path.c_str(), &mEntity, nullptr, false, false));
    EXPECT_EQ(mEntity.GetLoadBeginCount(), 1);
    EXPECT_EQ(mEntity.GetLoadEndCount(), 1);
    EXPECT_FALSE(KGetGlobalProgress(true)->IsRunning());

    const std::string garbage = mFiles / "garbage.zel";
    zeltest::WriteBytes(garbage, "; not a scene at all\n\x01\x02\x03");
    SnapshotZelAM plugin;
    EXPECT_FALSE(plugin.ImportFile(garbage.c_str(), &mEntity, nullptr, false, false));
    EXPECT_FALSE(plugin.mSnapshot.mSeen);
    EXPECT_FALSE(plugin.ImportFile((mFiles / "missing.zel").c_str(), &mEntity, nullptr, false, false));
    EXPECT_EQ(mEntity.GetLoadBeginCount(), 1);
    EXPECT_EQ(plugin.GetSdkScene(), nullptr);
}

// The SDK read is timed by its statistic.
TEST_F(PluginImport, TheFileReadIsTimed)
{
    const std::string path = Write("a.zel", 1, "ZEL201200", [](sdk::KZelScene& scene) { AddNode(scene, "Cube"); });
    SnapshotZelAM plugin;
    ASSERT_TRUE(plugin.ImportFile(path.c_str(), &mEntity, nullptr, false, false));
    KProfiler& profiler = KProfiler::TheOne();
    const int index = profiler.GetStatIndex("ImportLoadZEL", 1, "Import Load ZEL File");
    ASSERT_NE(profiler.GetStat(index), nullptr);
    EXPECT_EQ(profiler.GetStat(index)->GetStartCount(), 1);
    EXPECT_FALSE(profiler.GetStat(index)->IsRunning());
    EXPECT_TRUE(profiler.GetOpenBlocks().empty());
}

// A stereo camera whose left camera has a node gets a node for its right camera only.
TEST_F(PluginImport, StereoCamerasGetNodesForTheirCameras)
{
    const std::string path = Write("stereo.zel", 1, "ZEL201200", [](sdk::KZelScene& scene) {
        auto* stereo = sdk::KZelCameraStereo::Create(&scene, "Rig");
        auto* left = sdk::KZelCamera::Create(&scene, "LeftEye");
        auto* right = sdk::KZelCamera::Create(&scene, "RightEye");
        stereo->SetLeftCamera(left);
        stereo->SetRightCamera(right);
        sdk::KZelNode* rig = sdk::KZelNode::Create(&scene, "Rig");
        rig->SetNodeAttribute(stereo);
        scene.GetRootNode()->AddChild(rig);
        sdk::KZelNode* leftNode = sdk::KZelNode::Create(&scene, "LeftNode");
        leftNode->SetNodeAttribute(left);
        rig->AddChild(leftNode);
    });
    SnapshotZelAM plugin;
    ASSERT_TRUE(plugin.ImportFile(path.c_str(), &mEntity, nullptr, false, false));
    const std::vector<std::string>& nodes = plugin.mSnapshot.mNodes;
    EXPECT_EQ(std::count(nodes.begin(), nodes.end(), "RightEye"), 1) << ::testing::PrintToString(nodes);
    EXPECT_EQ(std::count(nodes.begin(), nodes.end(), "LeftEye"), 0) << ::testing::PrintToString(nodes);
    EXPECT_EQ(std::count(nodes.begin(), nodes.end(), "LeftNode"), 1);
}

// Only native files of version 6 or later written by the SDK count as SDK files, on disk or in
// memory.
TEST_F(PluginImport, SdkFilesAreNativeFilesTheSdkWrote)
{
    const std::string v7 = Write("v7.zel", 1, "ZEL201200", [](sdk::KZelScene& scene) { AddNode(scene, "Cube"); });
    const std::string host = Write("host.zel", 1, "ZEL201200", [](sdk::KZelScene& scene) { AddNode(scene, "C"); });
    Replace(host, "Creator: \"ZEL SDK/ZEL Plugins version 2012.0\"", "Creator: \"Animora 2012\"");
    const std::string v5 = Write("v5.zel", 4, "ZEL201000", [](sdk::KZelScene& scene) { AddNode(scene, "Cube"); });
    Replace(v5, "ZELVersion: 6100", "ZELVersion: 5800");
    const std::string garbage = mFiles / "garbage.zel";
    zeltest::WriteBytes(garbage, "\x01\x02 nothing");

    ZelAM plugin;
    const struct
    {
        const std::string* path;
        bool sdkFile;
    } cases[] = {{&v7, true}, {&host, false}, {&v5, false}, {&garbage, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.path);
        EXPECT_EQ(plugin.IsSdkFile(c.path->c_str()), c.sdkFile);
        const std::string bytes = zeltest::ReadBytes(*c.path);
        EXPECT_EQ(plugin.IsSdkMemoryFile(bytes.data(), bytes.size()), c.sdkFile);
        EXPECT_EQ(plugin.GetSdkScene(), nullptr);
    }
    EXPECT_FALSE(plugin.IsSdkFile((mFiles / "missing.zel").c_str()));
    EXPECT_FALSE(plugin.IsSdkMemoryFile(nullptr, 10));
}

// The longest take in frames, rounded up; by the absolute length of a reversed span.
TEST_F(PluginImport, MemoryFileFrameCountIsTheLongestTake)
{
    auto stack = [](sdk::KZelScene& scene, const char* name, double start, double stop) {
        auto* take = sdk::KZelAnimStack::Create(&scene, name);
        sdk::KTime from, to;
        from.SetSecondDouble(start);
        to.SetSecondDouble(stop);
        take->SetLocalTimeSpan(sdk::KTimeSpan(from, to));
    };
    const std::string takes = Write("takes.zel", 1, "ZEL201200", [&](sdk::KZelScene& scene) {
        AddNode(scene, "Cube");
        stack(scene, "Short", 0.0, 0.5);
        stack(scene, "Long", 0.0, 1.01);
    });
    const std::string reversed = Write("reversed.zel", 1, "ZEL201200", [&](sdk::KZelScene& scene) {
        AddNode(scene, "Cube");
        stack(scene, "Back", 2.0, 0.0);
    });
    ZelAM plugin;
    const struct
    {
        const std::string* path;
        int frames;
    } cases[] = {{&takes, 31}, {&reversed, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.path);
        const std::string bytes = zeltest::ReadBytes(*c.path);
        int frames = -1;
        EXPECT_TRUE(plugin.GetMemoryFileFrameCount(bytes.data(), bytes.size(), &mEntity, frames, 30));
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(plugin.GetSdkScene(), nullptr);
    }
    int frames = -1;
    const std::string garbage = "\x01\x02 nothing";
    EXPECT_FALSE(plugin.GetMemoryFileFrameCount(garbage.data(), garbage.size(), &mEntity, frames, 30));
    EXPECT_EQ(frames, 0);
}

// The file's takes become load-option take records, once per name.
TEST_F(PluginImport, FileOptionsCarryTheTakes)
{
    const std::string path = Write("takes.zel", 1, "ZEL201200", [&](sdk::KZelScene& scene) {
        AddNode(scene, "Cube");
        sdk::KZelAnimStack::Create(&scene, "Walk");
        sdk::KZelAnimStack::Create(&scene, "Run");
    });
    ZelAM plugin;
    KZelOptions options;
    KZelOptionsTake known;
    known.mName = "Run";
    options.AddTake(known);
    ASSERT_TRUE(plugin.ReadFileOptions(path.c_str(), &options));
    EXPECT_TRUE(options.mFileInfo.mNative);
    std::vector<std::string> names;
    for (int i = 0; i < options.GetTakeCount(); ++i) {
        names.push_back(options.GetTake(i)->mName.Buffer());
    }
    EXPECT_FALSE(options.mFileInfo.mTemplate);
    EXPECT_EQ(names, std::vector<std::string>({"Run", "Walk"}));
    EXPECT_STREQ(options.GetTake(1)->mStoredName.Buffer(), "Walk");
    EXPECT_FALSE(options.GetTake(1)->mCreateNewTake);
    const std::string bytes = zeltest::ReadBytes(path);
    KZelOptions fromMemory;
    ASSERT_TRUE(plugin.ReadMemoryOptions(bytes.data(), bytes.size(), &fromMemory));
    EXPECT_EQ(fromMemory.mFileInfo.mTemplate, options.mFileInfo.mTemplate);
    EXPECT_FALSE(plugin.ReadFileOptions((mFiles / "missing.zel").c_str(), &options));
}

// A question or an import from memory begun while a two-phase import still holds its scene
// ends that operation first; whatever it answers, the next import from memory reads the
// image into a scene like a fresh plug-in's, and the manager is left as it was.
TEST_F(PluginImport, FileOperationsAfterAnOpenOrFailedOneStartFromANewScene)
{
    const std::string path = Write("a.zel", 1, "ZEL201200", [](sdk::KZelScene& scene) { AddNode(scene, "Cube"); });
    const std::string bytes = zeltest::ReadBytes(path);
    const std::string garbage = "\x01\x02 nothing";
    const std::string garbagePath = mFiles / "garbage.zel";
    zeltest::WriteBytes(garbagePath, garbage);
    // An import from memory of the image into an entity of its own.
    const auto fromMemory = [](const std::string& image) {
        return [&image](ZelAM& plugin) {
            KEntityScene entity("Target");
            return plugin.ImportFromMemory(image.data(), image.size(), &entity, nullptr, false, false);
        };
    };
    const auto importFromMemory = [&](SnapshotZelAM& plugin) {
        plugin.mSnapshot = Snapshot();
        EXPECT_TRUE(fromMemory(bytes)(plugin));
        return plugin.mSnapshot.mNodes;
    };
    SnapshotZelAM fresh;
    const std::vector<std::string> nodes = importFromMemory(fresh);
    ASSERT_NE(std::find(nodes.begin(), nodes.end(), "Cube"), nodes.end());
    sdk::KZelSdkManager* manager = ZelAM_GetSdkManager();
    const int objects = manager->GetObjectCount();

    KZelOptions options;
    int frames = 0;
    const struct
    {
        const char* name;
        std::function<bool(ZelAM&)> run;
        bool answer;
    } cases[] = {
        {"SDK file", [&](ZelAM& p) { return p.IsSdkFile(path.c_str()); }, true},
        {"SDK memory file", [&](ZelAM& p) { return p.IsSdkMemoryFile(bytes.data(), bytes.size()); }, true},
        {"not an SDK memory file", [&](ZelAM& p) { return p.IsSdkMemoryFile(garbage.data(), garbage.size()); },
         false},
        {"file options", [&](ZelAM& p) { return p.ReadFileOptions(path.c_str(), &options); }, true},
        {"frame count",
         [&](ZelAM& p) { return p.GetMemoryFileFrameCount(bytes.data(), bytes.size(), &mEntity, frames, 30); }, true},
        {"failed frame count",
         [&](ZelAM& p) { return p.GetMemoryFileFrameCount(garbage.data(), garbage.size(), &mEntity, frames, 30); },
         false},
        {"import", fromMemory(bytes), true},
        {"failed import", fromMemory(garbage), false},
        {"failed two-phase import",
         [&](ZelAM& p) {
             KEntityScene entity("Target");
             return p.ImportFileToHost(garbagePath.c_str(), &entity, nullptr, false, false, false, false);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SnapshotZelAM plugin;
        KEntityScene held("Held");
        ASSERT_TRUE(plugin.ImportFileToHost(path.c_str(), &held, nullptr, false, false, false, false));
        ASSERT_NE(plugin.GetSdkScene(), nullptr);
        plugin.mSnapshot = Snapshot();
        EXPECT_EQ(c.run(plugin), c.answer);
        EXPECT_EQ(held.GetTransactionDepth(), 0);
        if (plugin.mSnapshot.mSeen) {
            EXPECT_EQ(plugin.mSnapshot.mNodes, nodes);
        }
        EXPECT_EQ(plugin.GetSdkScene(), nullptr);
        EXPECT_EQ(mEntity.GetTransactionDepth(), 0);
        EXPECT_EQ(manager->GetObjectCount(), objects);
        EXPECT_EQ(importFromMemory(plugin), nodes);
        EXPECT_EQ(plugin.GetSdkScene(), nullptr);
        EXPECT_EQ(manager->GetObjectCount(), objects);
    }
}

// The plug-in's questions about a file image keep their promises on every input that once
// failed, on the seeds' kinds of file and on broken ones.
TEST_F(PluginImport, MemoryFileInputsThatOnceFailedAnswerClearly)
{
    const std::string v7 = Write("a.zel", 1, "ZEL201200", [](sdk::KZelScene& scene) { AddNode(scene, "Cube"); });
    const std::string v7binary =
        Write("b.zel", 0, "ZEL201200", [](sdk::KZelScene& scene) { AddNode(scene, "Cube"); });
    const std::string text = zeltest::ReadBytes(v7);
    ZelAM plugin;
    for (const zeltest::RegressionInput& input : zeltest::RegressionInputs("plugin", "hostmemoryfile")) {
        EXPECT_EQ(zeltest::HostMemoryFilePromiseBroken(plugin, input.mBytes), "") << input.mName;
    }
    for (const std::string& bytes : {std::string(), text, text.substr(0, text.size() / 2),
                                     zeltest::ReadBytes(v7binary), zeltest::ReadBytes(v7binary).substr(0, 200)}) {
        EXPECT_EQ(zeltest::HostMemoryFilePromiseBroken(plugin, bytes), "") << bytes.size();
    }
}

// Only a scene thumbnail of 64 or 128 pixels gives the host an image.
TEST_F(PluginImport, ThumbnailsOnlyAt64And128)
{
    const struct
    {
        sdk::KZelThumbnail::EImageSize size;
        int custom;
        int width; // 0: no image
    } cases[] = {{sdk::KZelThumbnail::e64x64, 0, 64},
                 {sdk::KZelThumbnail::e128x128, 0, 128},
                 {sdk::KZelThumbnail::eCUSTOM_SIZE, 32, 0}};
    ZelAM plugin;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string path = Write("thumb.zel", 1, "ZEL201200", [&](sdk::KZelScene& scene) {
            AddNode(scene, "Cube");
            sdk::KZelDocumentInfo* info = scene.GetDocumentInfo();
            if (!info) {
                info = sdk::KZelDocumentInfo::Create(&scene, "SceneInfo");
                scene.SetDocumentInfo(info);
            }
            auto* thumbnail = sdk::KZelThumbnail::Create(&scene, "");
            thumbnail->CustomHeight.Set(c.custom);
            thumbnail->CustomWidth.Set(c.custom);
            thumbnail->SetDataFormat(sdk::KZelThumbnail::eRGB_24);
            thumbnail->SetSize(c.size);
            info->SetSceneThumbnail(thumbnail);
        });
        KImage* image = nullptr;
        plugin.GetThumbnail(path.c_str(), &image);
        if (c.width == 0) {
            EXPECT_EQ(image, nullptr);
        } else {
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->GetWidth(), c.width);
            EXPECT_EQ(image->GetHeight(), c.width);
            image->Destroy();
        }
    }
    KImage* image = nullptr;
    plugin.GetThumbnail((mFiles / "missing.zel").c_str(), &image);
    EXPECT_EQ(image, nullptr);
}

// A file's further document belongs to the scene through its connection record; cut off from
// it (the record lost or broken), the import still reads the file, and the document goes with
// the operation instead of staying in the plug-in's manager for good: with what it holds
// (nodes, their children and attributes, stacks, the documents inside it), but for what the
// scene holds too.
TEST_F(PluginImport, ADocumentAttachedToNothingGoesWithTheImport)
{
    const std::string bare = zeltest::ReadBytes(Write("sub.zel", 1, "ZEL201200", [](sdk::KZelScene& scene) {
        AddNode(scene, "Cube");
        sdk::KZelDocument::Create(&scene, "Sub");
    }));
    // Ids: scene 1, Sub 2, Inner 3, Mark 4, Cube 5, Arm 6.
    const auto holding = [this](int writerId) {
        return zeltest::ReadBytes(Write("held.zel", writerId, "ZEL201200", [](sdk::KZelScene& scene) {
            AddNode(scene, "Cube");
            sdk::KZelDocument* sub = sdk::KZelDocument::Create(&scene, "Sub");
            sdk::KZelNode* arm = sdk::KZelNode::Create(sub, "Arm");
            arm->AddChild(sdk::KZelNode::Create(sub, "Hand"));
            arm->SetNodeAttribute(sdk::KZelNull::Create(sub, "Mark"));
            sub->CreateAnimStack("Take");
            sdk::KZelNode::Create(sdk::KZelDocument::Create(sub, "Inner"), "Deep");
        }));
    };
    const std::string text = holding(1);
    const std::string binary = holding(0);
    // A connection record's two ids as the binary writer stores them: the same length for any
    // ids, so the record's offsets stay true.
    const auto link = [](int64_t source, int64_t destination) {
        std::string bytes = "OO";
        for (const int64_t id : {source, destination}) {
            bytes += 'L';
            for (int i = 0; i < 8; ++i)
                bytes += static_cast<char>((static_cast<uint64_t>(id) >> (8 * i)) & 0xff);
        }
        return bytes;
    };
    const struct
    {
        const char* name;
        const std::string& written;
        std::string from; // bytes of the written file and what they become
        std::string to;
        std::vector<std::string> tree; // what the scene shows of the document
    } cases[] = {
        {"attached", bare, "", "", {}},
        {"record lost", bare, "C: \"OO\",2,1", "", {}},
        {"record broken", bare, "C: \"OO\",2,1", "C: \"OO\",2,77", {}},
        {"holding objects, attached", text, "", "", {}},
        {"holding objects, record lost", text, "C: \"OO\",2,1", "", {}},
        {"holding objects, record broken", text, "C: \"OO\",2,1", "C: \"OO\",2,77", {}},
        {"holding the document it is in", text, "C: \"OO\",2,1", "C: \"OO\",2,3", {}},
        {"a node in the scene too", text, "C: \"OO\",2,1", "C: \"OO\",6,1", {"Arm:Mark", "Arm/Hand"}},
        {"a node a node of the scene holds", text, "C: \"OO\",2,1", "C: \"OO\",6,5",
         {"RootNode/Cube/Arm:Mark", "RootNode/Cube/Arm/Hand"}},
        {"an attribute a node of the scene shows", text, "C: \"OO\",2,1", "C: \"OO\",4,5",
         {"RootNode/Cube:Mark"}},
        {"binary, holding objects, attached", binary, "", "", {}},
        {"binary, holding objects, record broken", binary, link(2, 1), link(2, 77), {}},
        {"binary, a node a node of the scene holds", binary, link(2, 1), link(6, 5),
         {"RootNode/Cube/Arm:Mark", "RootNode/Cube/Arm/Hand"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string image = c.written;
        if (!c.from.empty()) {
            const size_t at = image.find(c.from);
            ASSERT_NE(at, std::string::npos);
            image.replace(at, c.from.size(), c.to);
        }
        SnapshotZelAM plugin;
        const zeltest::ObjectsAtStart start(*ZelAM_GetSdkManager());
        KEntityScene entity("Target");
        EXPECT_TRUE(plugin.ImportFromMemory(image.data(), image.size(), &entity, nullptr, false, false));
        EXPECT_NE(std::find(plugin.mSnapshot.mNodes.begin(), plugin.mSnapshot.mNodes.end(), "Cube"),
                  plugin.mSnapshot.mNodes.end());
        const std::vector<std::string>& tree = plugin.mSnapshot.mTree;
        for (const std::string& path : c.tree) {
            EXPECT_TRUE(std::find(tree.begin(), tree.end(), path) != tree.end())
                << path << " not in " << ::testing::PrintToString(tree);
        }
        EXPECT_EQ(start.Left(), "");
    }
}
