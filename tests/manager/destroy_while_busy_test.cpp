// A manager destroyed, or cleared, while one of its importers or exporters works in the
// background: the destruction waits for the work before it releases anything, whatever the
// format. Without that the worker read and filled freed objects, or the two threads waited
// for each other for ever. Each case is a small file of the format, read or written while the
// caller destroys the manager at once; a deadlock aborts the run instead of holding it.

#include "../support/managerfixture.h"
#include "../support/registrywriters.h"
#include "../support/scratchfolder.h"

#include "core/kstring.h"
#include "formats/native/kzelwriterzel.h"
#include "io/kzelexporter.h"
#include "io/kzelimporter.h"
#include "io/kzeliopluginregistry.h"
#include "io/kzeliosettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zeltest {
namespace {

using namespace zelsdk_2012_0;

/// Aborts the program when the scope is not left within the limit: a call that deadlocks then
/// fails the run rather than holding it for ever.
class Deadline
{
public:
    explicit Deadline(std::string what) : mWhat(std::move(what))
    {
        mWatch = std::thread([this] {
            std::unique_lock<std::mutex> hold(mLock);
            if (!mLeft.wait_for(hold, std::chrono::seconds(60), [this] { return mDone; })) {
                std::fprintf(stderr, "%s did not return within 60 s: the threads wait for each other\n",
                             mWhat.c_str());
                std::abort();
            }
        });
    }
    ~Deadline()
    {
        {
            std::lock_guard<std::mutex> hold(mLock);
            mDone = true;
        }
        mLeft.notify_all();
        mWatch.join();
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

private:
    std::string mWhat;
    std::mutex mLock;
    std::condition_variable mLeft;
    bool mDone = false;
    std::thread mWatch;
};

// Heard on the worker when an import or export reaches its end.
std::atomic<int> gFinished{0};

bool CountFinished(float percentage, KString)
{
    if (percentage >= 100.0f)
        gFinished.fetch_add(1);
    return true;
}

std::string MatrixFile(const std::string& name)
{
    return (std::filesystem::path(ZEL_SOURCE_DIR) / ".." / "tests" / "formats" / "matrix" / name).string();
}

/// Files the suite writes once through the writers, for the formats that have no hand-made
/// fixture: the native forms and the binary ones.
class MadeFiles
{
public:
    MadeFiles()
    {
        KZelSdkManager* manager = KZelSdkManager::Create();
        KZelScene* rig = Read(manager, {MatrixFile("rig.dae"), MatrixFile("box.obj")});
        KZelScene* markers = Read(manager, {MatrixFile("markers.trc")});
        const KZelIOPluginRegistry& registry = *manager->GetIOPluginRegistry();
        for (const RegisteredWriter& writer : RegisteredWriters(registry)) {
            const std::string version = writer.mVersion;
            // One version of each native form: the newest of each major version.
            if (!version.empty() && version != "ZEL201200" && version != "ZEL201000")
                continue;
            const bool onMarkers = writer.mExtension == "c3d" || writer.mExtension == "mcd";
            if (!onMarkers && writer.mExtension != "3ds" && writer.mExtension != "zel")
                continue;
            Write(manager, onMarkers ? markers : rig, writer, Name(writer));
        }
        for (const int mode : {1, 0}) {
            KZelExporter* exporter = KZelExporter::Create(manager, "exporter");
            KZelWriterZel writer(*manager, *exporter, 0);
            writer.SetWriteMode(mode);
            std::string path = mFolder / (mode == 1 ? "five-binary.zel" : "five-ascii.zel");
            EXPECT_TRUE(writer.FileCreate(&path[0]) && writer.Write(rig) && writer.FileClose()) << path;
            exporter->Destroy();
        }
        manager->Destroy();
    }

    /// A file made here by its name.
    std::string operator/(const std::string& name) const { return mFolder / name; }

    /// The name a writer's file is made under: "zel7-binary.zel", "3ds.3ds".
    static std::string Name(const RegisteredWriter& writer)
    {
        if (writer.mExtension != "zel")
            return writer.mExtension + "." + writer.mExtension;
        const std::string form = writer.mDescription.find("ascii") != std::string::npos       ? "ascii"
                                 : writer.mDescription.find("encrypted") != std::string::npos ? "encrypted"
                                                                                              : "binary";
        return std::string(writer.mVersion == "ZEL201200" ? "zel7-" : "zel6-") + form + ".zel";
    }

private:
    static KZelScene* Read(KZelSdkManager* manager, const std::vector<std::string>& files)
    {
        KZelScene* scene = KZelScene::Create(manager, "scene");
        for (const std::string& file : files) {
            KZelImporter* importer = KZelImporter::Create(manager, "importer");
            EXPECT_TRUE(importer->Initialize(file.c_str()) && importer->Import(scene)) << file;
            importer->Destroy();
        }
        return scene;
    }

    void Write(KZelSdkManager* manager, KZelScene* scene, const RegisteredWriter& writer, const std::string& name)
    {
        KZelExporter* exporter = KZelExporter::Create(manager, "exporter");
        bool written = exporter->Initialize((mFolder / name).c_str(), writer.mId);
        if (written && !writer.mVersion.empty())
            written = exporter->SetFileExportVersion(writer.mVersion.c_str(), KZelSceneRenamer::eRenamingMode0);
        EXPECT_TRUE(written && exporter->Export(scene)) << name << ": " << exporter->GetLastErrorString();
        exporter->Destroy();
    }

    ScratchFolder mFolder;
};

/// One format's file read in the background, after the files it needs were read before it.
struct ReadCase
{
    const char* mName;
    std::vector<std::string> mBefore; ///< hand-made fixtures read first, blocking
    std::string mFile;                ///< a hand-made fixture, else a file of MadeFiles
    bool mMade;
};

std::ostream& operator<<(std::ostream& out, const ReadCase& c) { return out << c.mName; }

const ReadCase kReadCases[] = {
    {"zel7_binary", {}, "zel7-binary.zel", true},
    {"zel7_ascii", {}, "zel7-ascii.zel", true},
    {"zel7_encrypted", {}, "zel7-encrypted.zel", true},
    {"zel6_binary", {}, "zel6-binary.zel", true},
    {"zel6_ascii", {}, "zel6-ascii.zel", true},
    {"zel6_encrypted", {}, "zel6-encrypted.zel", true},
    {"zel5_binary", {}, "five-binary.zel", true},
    {"zel5_ascii", {}, "five-ascii.zel", true},
    {"collada", {}, "rig.dae", false},
    {"obj", {}, "box.obj", false},
    {"dxf", {}, "box.dxf", false},
    {"threeds", {}, "3ds.3ds", true},
    {"bvh", {}, "rig.bvh", false},
    {"htr", {}, "rig.htr", false},
    {"asf", {}, "rig.asf", false},
    {"amc", {"rig.asf"}, "rig.amc", false},
    {"trc", {}, "markers.trc", false},
    {"c3d", {}, "c3d.c3d", true},
    {"aoa", {}, "markers.aoa", false},
    {"mcd", {}, "mcd.mcd", true},
};

/// A writer of the registry, by its description, and the version it writes.
struct WriteCase
{
    const char* mName;
    const char* mDescription;
    const char* mVersion;
    const char* mExtension;
};

std::ostream& operator<<(std::ostream& out, const WriteCase& c) { return out << c.mName; }

const WriteCase kWriteCases[] = {
    {"zel7_binary", "ZEL binary (*.zel)", "ZEL201200", "zel"},
    {"zel7_ascii", "ZEL ascii (*.zel)", "ZEL201200", "zel"},
    {"zel7_encrypted", "ZEL encrypted (*.zel)", "ZEL201200", "zel"},
    {"zel6_binary", "ZEL 6.0 binary (*.zel)", "ZEL201000", "zel"},
    {"zel6_ascii", "ZEL 6.0 ascii (*.zel)", "ZEL201000", "zel"},
    {"zel6_encrypted", "ZEL 6.0 encrypted (*.zel)", "ZEL201000", "zel"},
    {"collada", "Collada DAE (*.dae)", "", "dae"},
    {"obj", "Orlen OBJ (*.obj)", "", "obj"},
    {"dxf", "Draftel DXF (*.dxf)", "", "dxf"},
    {"threeds", "Vectrum 3DS (*.3ds)", "", "3ds"},
    {"bvh", "Biovision BVH (*.bvh)", "", "bvh"},
    {"htr", "Motion Analysis HTR (*.htr)", "", "htr"},
    {"asf", "Acclaim ASF (*.asf)", "", "asf"},
    {"amc", "Acclaim AMC (*.amc)", "", "amc"},
    {"trc", "Motion Analysis TRC (*.trc)", "", "trc"},
    {"c3d", "Vicon C3D (*.c3d)", "", "c3d"},
    {"aoa", "Adaptive Optics AOA (*.aoa)", "", "aoa"},
    {"mcd", "Superfluo MCD (*.mcd)", "", "mcd"},
};

/// A manager of the test's own, with a scene; a deadlock in what it destroys aborts the run.
class BusyManagerTest
{
protected:
    void MakeManager()
    {
        gFinished.store(0);
        mManager = ClearableManager::Create();
        ASSERT_NE(mManager, nullptr);
        MakeScene("scene");
    }
    /// A scene and the settings its reads share: the AMC reader finds its skeleton in them.
    void MakeScene(const char* name)
    {
        mScene = KZelScene::Create(mManager, name);
        mSettings = KZelIOSettings::Create(mManager, "IOSRoot");
    }
    void DestroyManager()
    {
        if (mManager)
            mManager->Destroy();
        mManager = nullptr;
    }

    /// Reads the file into the scene, in the background or not.
    void Import(const std::string& path, bool nonBlocking)
    {
        KZelImporter* importer = KZelImporter::Create(mManager, "importer");
        ASSERT_TRUE(importer->Initialize(path.c_str(), -1, mSettings)) << path << ": " << importer->GetLastErrorString();
        if (!nonBlocking) {
            ASSERT_TRUE(importer->Import(mScene)) << path << ": " << importer->GetLastErrorString();
            importer->Destroy();
            return;
        }
        importer->SetProgressCallback(&CountFinished);
        ASSERT_TRUE(importer->Import(mScene, true));
    }

    /// Destroys the manager at once, as its caller may while the work goes on.
    void DestroyNow(const std::string& during)
    {
        {
            Deadline deadline("Destroy during " + during);
            mManager->Destroy();
        }
        mManager = nullptr;
        EXPECT_GE(gFinished.load(), 1) << "the manager was released before " << during << " ended";
    }

    ClearableManager* mManager = nullptr;
    KZelScene* mScene = nullptr;
    KZelIOSettings* mSettings = nullptr;
};

class ManagerDestroyConcurrency : public BusyManagerTest, public ::testing::TestWithParam<ReadCase>
{
protected:
    static void SetUpTestSuite() { sMade = std::make_unique<MadeFiles>(); }
    static void TearDownTestSuite() { sMade.reset(); }
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(MakeManager()); }
    void TearDown() override { DestroyManager(); }

    /// Reads the case's earlier files, then the case's file in the background or not.
    void ImportCase(bool nonBlocking)
    {
        const ReadCase& c = GetParam();
        for (const std::string& name : c.mBefore)
            ASSERT_NO_FATAL_FAILURE(Import(MatrixFile(name), false));
        ASSERT_NO_FATAL_FAILURE(Import(c.mMade ? *sMade / c.mFile : MatrixFile(c.mFile), nonBlocking));
    }

    static std::unique_ptr<MadeFiles> sMade;
};

std::unique_ptr<MadeFiles> ManagerDestroyConcurrency::sMade;

TEST_P(ManagerDestroyConcurrency, DestroyWaitsForTheBackgroundImport)
{
    ASSERT_NO_FATAL_FAILURE(ImportCase(true));
    DestroyNow(std::string("the import of ") + GetParam().mName);
}

TEST_P(ManagerDestroyConcurrency, ClearWaitsForTheBackgroundImport)
{
    ASSERT_NO_FATAL_FAILURE(ImportCase(true));
    {
        Deadline deadline(std::string("Clear during the import of ") + GetParam().mName);
        mManager->Clear();
    }
    EXPECT_GE(gFinished.load(), 1) << "the objects were destroyed before the import ended";
    EXPECT_EQ(mManager->GetSrcObjectCount(static_cast<const KZelScene*>(nullptr)), 0);

    // The manager serves on: the same files read again.
    MakeScene("again");
    ASSERT_NO_FATAL_FAILURE(ImportCase(false));
    EXPECT_GT(mScene->GetRootNode()->GetChildCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryReader, ManagerDestroyConcurrency, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.mName); });

class ManagerDestroyDuringExportConcurrency : public BusyManagerTest, public ::testing::TestWithParam<WriteCase>
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(MakeManager()); }
    void TearDown() override { DestroyManager(); }

    ScratchFolder mFolder;
};

TEST_P(ManagerDestroyDuringExportConcurrency, DestroyWaitsForTheBackgroundExport)
{
    const WriteCase& c = GetParam();
    // A skeleton with its motion, two meshes with materials and moving markers: something
    // for every writer.
    for (const char* name : {"rig.dae", "box.obj", "markers.trc"})
        ASSERT_NO_FATAL_FAILURE(Import(MatrixFile(name), false));
    int id = -1;
    const KZelIOPluginRegistry& registry = *mManager->GetIOPluginRegistry();
    for (int i = 0; i < registry.GetWriterFormatCount(); ++i) {
        if (std::string(registry.GetWriterFormatDescription(i)) == c.mDescription)
            id = i;
    }
    ASSERT_GE(id, 0) << c.mDescription;

    KZelExporter* exporter = KZelExporter::Create(mManager, "exporter");
    const std::string path = mFolder / (std::string("written.") + c.mExtension);
    ASSERT_TRUE(exporter->Initialize(path.c_str(), id));
    if (*c.mVersion) {
        ASSERT_TRUE(exporter->SetFileExportVersion(c.mVersion, KZelSceneRenamer::eRenamingMode0));
    }
    exporter->SetProgressCallback(&CountFinished);
    ASSERT_TRUE(exporter->Export(mScene, true));
    DestroyNow(std::string("the export to ") + c.mName);
    EXPECT_TRUE(std::filesystem::exists(path)) << "no file was left complete";
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, ManagerDestroyDuringExportConcurrency, ::testing::ValuesIn(kWriteCases),
                         [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.mName); });

} // namespace
} // namespace zeltest
