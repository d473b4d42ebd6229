// The per-file settings of motion-file operations, their option paths, and the scene stream
// that reads a file into an SDK scene and writes one back.

#include "hostfixture.h"
#include "walkbvh.h"

#include "formats/native/kzelwriterzel.h"
#include "io/kzelexporter.h"
#include "io/kzelimporter.h"
#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"
#include "plugin/host/kprogress.h"
#include "plugin/kmotionstream.h"
#include "plugin/zelamsdkmanager.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "scene/kzeltakeinfo.h"

#include <string>
#include <vector>

namespace sdk = zelsdk_2012_0;

namespace {

const char* const kWalk = WalkBvh();

// Puts the motion files in the home folder of the fixture, where the streams read and write them
// by full path.
class MotionStream : public HostTest
{
protected:
    std::string WriteWalk(const char* name = "walk.bvh") const
    {
        const std::string path = mHome / name;
        zeltest::WriteBytes(path, kWalk);
        return path;
    }
};

// Tells an option that is absent from one that is present and false, which reading it with a
// default value cannot do.
bool HasOption(sdk::KZelIOSettings* settings, const char* path) { return settings->GetProperty(path).IsValid(); }

} // namespace

// The part after the last dot decides, whatever its case. Unknown, missing and null names all fall
// back to kind 2, which is also the kind of .zel. In "dir.bvh/file" the dot belongs to the folder,
// so the file has no extension.
TEST_F(MotionStream, FileKindsComeFromTheExtensionInAnyCase)
{
    const struct
    {
        const char* mName;
        int mKind;
    } cases[] = {{"WALK.BVH", 4}, {"take.Amc", 8}, {"skel.asf", 16}, {"run.htr", 32}, {"/a/b.C3D", 64},
                 {"m.trc", 128}, {"scene.zel", 2}, {"clip.aoa", 2}, {"noextension", 2}, {"", 2},
                 {"dir.bvh/file", 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(KMotionFileSettings::GetMotionFileKind(c.mName), c.mKind) << c.mName;
    }
    EXPECT_EQ(KMotionFileSettings::GetMotionFileKind(nullptr), 2);
}

// A path is made of the direction, a group and the option. Options on the base list of a direction
// go to Motion_Base and others to the group of the format. The lists differ: MotionGapsAsValidData
// is a base option for export but sits under Biovision_BVH for import. HTR has its own group for
// import only, and its export falls back to Motion_Base.
TEST_F(MotionStream, OptionPathsFollowDirectionKindAndTheBaseLists)
{
    const struct
    {
        const char* mFile;
        bool mImport;
        const char* mOption;
        const char* mPath;
    } cases[] = {
        {"a.c3d", false, "MotionFrameRate", "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate"},
        {"a.c3d", false, "MotionC3DRealFormat", "Export|AdvOptGrp|FileFormat|Motion_Base|MotionC3DRealFormat"},
        {"a.bvh", true, "MotionCreateReferenceNode",
         "Import|AdvOptGrp|FileFormat|Biovision_BVH|MotionCreateReferenceNode"},
        {"a.bvh", true, "MotionStart", "Import|AdvOptGrp|FileFormat|Motion_Base|MotionStart"},
        {"a.bvh", false, "MotionGapsAsValidData", "Export|AdvOptGrp|FileFormat|Motion_Base|MotionGapsAsValidData"},
        {"a.bvh", true, "MotionGapsAsValidData", "Import|AdvOptGrp|FileFormat|Biovision_BVH|MotionGapsAsValidData"},
        {"a.htr", true, "X", "Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR|X"},
        {"a.htr", false, "X", "Export|AdvOptGrp|FileFormat|Motion_Base|X"},
        {"a.amc", false, "X", "Export|AdvOptGrp|FileFormat|Acclaim_AMC|X"},
        {"a.asf", true, "X", "Import|AdvOptGrp|FileFormat|Acclaim_ASF|X"},
        {"a.trc", true, "X", "Import|AdvOptGrp|FileFormat|Motion_Base|X"},
        {"a.zel", true, "X", "Import|AdvOptGrp|FileFormat|Zel|X"},
        {"a.zel", false, "X", "Export|AdvOptGrp|Zel|X"},
        {"a.zel", false, "MOTION_ROTATION", "Export|AdvOptGrp|FileFormat|Motion_Base|MOTION_ROTATION"},
        // Base names compare exactly.
        {"a.bvh", true, "motionstart", "Import|AdvOptGrp|FileFormat|Biovision_BVH|motionstart"},
    };
    sdk::KZelIOSettings* shared = sdk::KZelIOSettings::Create(ZelAM_GetSdkManager(), "shared");
    for (const auto& c : cases) {
        // The caller's settings keep the file out of the reading of takes.
        const KMotionFileSettings settings(c.mFile, c.mImport, shared);
        KMotionOptionPaths paths(settings);
        EXPECT_STREQ(paths.GetPath(c.mOption), c.mPath) << c.mFile << " " << c.mOption;
    }
    // Settings given from outside are not freed by the KMotionFileSettings that used them, so the
    // test destroys them itself.
    shared->Destroy();
}

TEST_F(MotionStream, SettingsOwnTheirOptionsOrLeaveTheCallersAlive)
{
    sdk::KZelSdkManager* manager = ZelAM_GetSdkManager();
    ASSERT_NE(manager, nullptr);
    // The number of objects the SDK manager knows is used to show that the settings free what they
    // create.
    const int before = manager->GetObjectCount();
    {
        // The Windows path shows that a backslash counts as a separator: only walk.bvh goes into
        // the name of the options.
        const KMotionFileSettings settings("D:\\data\\walk.bvh", true);
        ASSERT_NE(settings.mIOSettings, nullptr);
        EXPECT_TRUE(settings.mOwnsIOSettings);
        EXPECT_STREQ(settings.mIOSettings->GetName(), "Settings forwalk.bvh");
        EXPECT_TRUE(settings.IsMotionImport());
        EXPECT_GE(settings.mFormatId, 0);
        EXPECT_EQ(settings.mTakeInfos.GetCount(), 0);
        for (const char* option : {"MOTION_UNUSED_SEGMENTS", "MOTION_ROTATION", "MOTION_SCALING"}) {
            const std::string path = std::string("Import|AdvOptGrp|FileFormat|Motion_Base|") + option;
            ASSERT_TRUE(HasOption(settings.mIOSettings, path.c_str())) << option;
            EXPECT_TRUE(settings.mIOSettings->GetBoolProp(path.c_str(), false)) << option;
        }
        EXPECT_EQ(manager->GetObjectCount(), before + 1);
    }
    EXPECT_EQ(manager->GetObjectCount(), before);

    sdk::KZelIOSettings* mine = sdk::KZelIOSettings::Create(manager, "mine");
    {
        const KMotionFileSettings settings("/x/out.c3d", false, mine);
        EXPECT_FALSE(settings.mOwnsIOSettings);
        EXPECT_TRUE(settings.IsMotionExport());
        EXPECT_TRUE(mine->GetBoolProp("Export|AdvOptGrp|FileFormat|Motion_Base|MOTION_SCALING", false));
        // Only the options of the operation's own direction are added to the caller's settings.
        EXPECT_FALSE(HasOption(mine, "Import|AdvOptGrp|FileFormat|Motion_Base|MOTION_SCALING"));
    }
    // The options outlive the object that added them, because they were written into the caller's
    // settings.
    EXPECT_TRUE(HasOption(mine, "Export|AdvOptGrp|FileFormat|Motion_Base|MOTION_SCALING"));
    mine->Destroy();

    // Native files get none of the motion options, in either direction.
    for (bool import : {true, false}) {
        const KMotionFileSettings native("/x/scene.zel", import);
        EXPECT_TRUE(import ? native.IsNativeImport() : native.IsNativeExport());
        for (const char* group : {"Import|AdvOptGrp|FileFormat|Motion_Base|MOTION_ROTATION",
                                  "Export|AdvOptGrp|FileFormat|Motion_Base|MOTION_ROTATION"}) {
            EXPECT_FALSE(HasOption(native.mIOSettings, group)) << group;
        }
    }
}

// Reads a BVH, writes its scene as BVH and as C3D, and reads both results. One scene serves both
// writers, so each must leave it in place for the next.
TEST_F(MotionStream, ABvhFileIsReadWrittenAsC3dAndReadAgain)
{
    KZelAMStreamZelSdk reader(WriteWalk().c_str(), 1);
    ASSERT_TRUE(reader.Import(nullptr)) << reader.GetErrorText().Buffer();
    ASSERT_NE(reader.mScene, nullptr);
    EXPECT_NE(reader.mScene->GetRootNode()->FindChild("Hips", true, false), nullptr);
    EXPECT_NE(reader.mScene->GetRootNode()->FindChild("Chest", true, false), nullptr);
    EXPECT_FALSE(KGetGlobalProgress(true)->IsRunning());
    // The motion writers start at the selected node of the one chain below the root.
    reader.mScene->GetRootNode()->FindChild("Hips", true, false)->SetSelected(true);

    for (const char* name : {"again.bvh", "markers.c3d"}) {
        KZelAMStreamZelSdk writer((mHome / name).c_str(), 0);
        // The writer borrows the reader's scene. It is taken away again at the end of the loop
        // body, before the writer is destroyed, so that the scene stays with the reader.
        writer.mScene = reader.mScene;
        KMotionFileSettings* settings = writer.CreateExportSettings();
        ASSERT_NE(settings, nullptr);
        // The options are set through paths built from the same settings, because the group in the
        // path depends on the format being written.
        KMotionOptionPaths paths(*settings);
        settings->mIOSettings->SetIntProp(paths.GetPath("MotionFrameCount"), 3);
        settings->mIOSettings->SetDoubleProp(paths.GetPath("MotionFrameRate"), 30.0);
        EXPECT_TRUE(writer.Export(settings)) << name << ": " << writer.GetErrorText().Buffer();
        // CreateExportSettings hands over ownership and Export does not take it back, so the
        // settings are deleted here.
        delete settings;
        EXPECT_EQ(writer.mScene, reader.mScene);
        writer.mScene = nullptr;
    }
    KZelAMStreamZelSdk again((mHome / "again.bvh").c_str(), 1);
    ASSERT_TRUE(again.Import(nullptr)) << again.GetErrorText().Buffer();
    EXPECT_NE(again.mScene->GetRootNode()->FindChild("Chest", true, false), nullptr);
    KZelAMStreamZelSdk markers((mHome / "markers.c3d").c_str(), 1);
    EXPECT_TRUE(markers.Import(nullptr)) << markers.GetErrorText().Buffer();
    // A writer that cannot start answers false with its own text.
    KZelAMStreamZelSdk nowhere((mHome / "no-such-folder/x.bvh").c_str(), 0);
    // A valid scene is supplied, so the failure comes from the folder that does not exist.
    nowhere.mScene = reader.mScene;
    nowhere.SetErrorText("kept");
    EXPECT_FALSE(nowhere.Export(nullptr));
    EXPECT_STRNE(nowhere.GetErrorText().Buffer(), "kept");
    EXPECT_STRNE(nowhere.GetErrorText().Buffer(), "");
    nowhere.mScene = nullptr;
    EXPECT_TRUE(again.ReleaseScene());
    EXPECT_EQ(again.mScene, nullptr);
}

// Two sorts of failure are kept apart. When the operation is refused before any reading, the
// earlier text stays; when the SDK starts to read and fails, its own text replaces it.
TEST_F(MotionStream, RefusalsKeepTheErrorTextAndFailedReadsGiveTheSdkText)
{
    // No writer or reader for the extension, a missing file, no scene to write.
    KZelAMStreamZelSdk unknown((mHome / "a.unknownext").c_str(), 1);
    unknown.SetErrorText("kept");
    EXPECT_FALSE(unknown.Import(nullptr));
    EXPECT_FALSE(unknown.Export(nullptr));
    EXPECT_STREQ(unknown.GetErrorText().Buffer(), "kept");

    KZelAMStreamZelSdk missing((mHome / "missing.bvh").c_str(), 1);
    missing.SetErrorText("kept");
    EXPECT_FALSE(missing.Import(nullptr));
    // No scene was ever given to this stream, so there is nothing to export.
    EXPECT_FALSE(missing.Export(nullptr));
    EXPECT_STREQ(missing.GetErrorText().Buffer(), "kept");
    EXPECT_EQ(missing.mScene, nullptr);

    const std::string broken = mHome / "broken.bvh";
    // The text breaks off inside the root joint: the offset has two numbers where BVH has three,
    // and the brace is not closed.
    zeltest::WriteBytes(broken, "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0\n");
    KZelAMStreamZelSdk bad(broken.c_str(), 1);
    bad.SetErrorText("kept");
    EXPECT_FALSE(bad.Import(nullptr));
    EXPECT_EQ(bad.mScene, nullptr);
    EXPECT_STRNE(bad.GetErrorText().Buffer(), "kept");
    // A failed read must end the progress display too, or it would stay running for the next
    // operation.
    EXPECT_FALSE(KGetGlobalProgress(true)->IsRunning());
}

TEST_F(MotionStream, ANativeFileOfVersion5IsRefusedWithTheErrorTextKept)
{
    sdk::KZelSdkManager* manager = ZelAM_GetSdkManager();
    sdk::KZelScene* scene = ZelAM_CreateSdkScene();
    ASSERT_NE(scene, nullptr);
    sdk::KZelExporter* exporter = ZelAM_CreateExporter();
    const std::string path = mHome / "five.zel";
    {
        // Writes the file with the SDK's writer directly, without the stream. The inner scope ends
        // the writer before the exporter it refers to is destroyed.
        sdk::KZelWriterZel writer(*manager, *exporter, 0);
        // FileCreate gets a writable, null-terminated copy of the path, since the data of a const
        // string cannot be passed as a plain char pointer.
        std::vector<char> name(path.begin(), path.end());
        name.push_back('\0');
        ASSERT_TRUE(writer.FileCreate(name.data()));
        ASSERT_TRUE(writer.Write(scene));
        ASSERT_TRUE(writer.FileClose());
    }
    ZelAM_DestroyIO(exporter);
    // The SDK itself reads the file: the refusal is the stream's.
    sdk::KZelImporter* importer = ZelAM_CreateImporter();
    ASSERT_TRUE(importer->Initialize(path.c_str()));
    int major = 0, minor = 0, revision = 0;
    importer->GetFileVersion(major, minor, revision);
    EXPECT_EQ(major, 5);
    EXPECT_TRUE(importer->Import(scene));
    ZelAM_DestroyIO(importer);
    ZelAM_DestroySdkScene(scene);

    KZelAMStreamZelSdk reader(path.c_str(), 1);
    reader.SetErrorText("kept");
    EXPECT_FALSE(reader.Import(nullptr));
    EXPECT_STREQ(reader.GetErrorText().Buffer(), "kept");
    EXPECT_EQ(reader.mScene, nullptr);
}

// An animation stack written by the stream comes back as one take of the same name, and the stream
// can read its own native output.
TEST_F(MotionStream, ANativeFileOfVersion6IsReadWithItsTakes)
{
    sdk::KZelScene* scene = ZelAM_CreateSdkScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(scene->CreateAnimStack("Walk"));
    const std::string path = mHome / "scene.zel";
    KZelAMStreamZelSdk writer(path.c_str(), 0);
    // The scene stays with this writer; unlike the borrowed one in the BVH test, it is not taken
    // back.
    writer.mScene = scene;
    ASSERT_TRUE(writer.Export(nullptr)) << writer.GetErrorText().Buffer();

    // Without settings from the caller, the constructor opens the file and lists its takes, before
    // any import is run.
    const KMotionFileSettings settings(path.c_str(), true);
    ASSERT_EQ(settings.mTakeInfos.GetCount(), 1);
    EXPECT_STREQ(settings.mTakeInfos[0]->mName.Buffer(), "Walk");
    KZelAMStreamZelSdk reader(path.c_str(), 1);
    EXPECT_TRUE(reader.Import(nullptr)) << reader.GetErrorText().Buffer();
}
