// An export is a read of the caller's scene: every writer, given one rich scene, leaves its
// digest as it was, the order of every connection included - after a write that succeeds and
// after one whose target folder cannot be written - and writing the scene twice gives the
// same file apart from the fields a clock writes.

#include "../support/managerfixture.h"
#include "../support/richscene.h"
#include "../support/registrywriters.h"
#include "../support/scenedigest.h"
#include "../support/scratchfolder.h"
#include "../support/zelreadall.h"

#include "core/kzelmemoryallocator.h"
#include "fileio/kzel.h"
#include "io/kzelexporter.h"
#include "io/kzeliopluginregistry.h"
#include "io/kzeliosettings.h"
#include "io/kzelwriter.h"
#include "manager/kzelsdkmanager.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace zeltest;

/// The exporter records where the document was saved in its document information: that is
/// the one change an export makes on purpose.
SceneDigestOptions ExportDigest()
{
    SceneDigestOptions options;
    options.mIgnoredProperties = {"DocumentUrl", "SrcDocumentUrl"};
    options.mConnectionOrder = true;
    return options;
}

/// The rich scene with what a scene read from a file holds and one made through the interface
/// seldom does: a mesh and a material that met their nodes before the scene, a texture
/// without a relative file name, and a camera node whose pivots hold a post-rotation and an
/// active rotation that its properties do not show.
RichScene MakeScene(KZelSdkManager* manager)
{
    RichScene rich = MakeRichScene(manager);
    KZelScene* scene = rich.mScene;
    KZelMesh* box = rich.mBox->GetMesh();
    KZelSurfaceMaterial* metal = rich.mBox->GetMaterial(0);
    for (KZelObject* object : std::initializer_list<KZelObject*>{box, metal}) {
        scene->DisconnectSrcObject(object);
        scene->ConnectSrcObject(object);
    }
    EXPECT_EQ(box->GetDstObject(0), rich.mBox);
    EXPECT_EQ(box->GetDstObject(1), scene);

    KZelFileTexture* bare = KZelFileTexture::Create(scene, "Bare");
    bare->SetFileName("textures/bare.png");
    metal->FindProperty(KZelSurfaceMaterial::sSpecular).ConnectSrcObject(bare);

    rich.mCamera->SetPostRotation(KZelNode::eSourcePivot, KZelVector4(0.0, -90.0, 0.0));
    rich.mCamera->SetRotationActive(true);
    rich.mCamera->SetRotationActiveProperty(false);
    return rich;
}

using WriterCase = RegisteredWriter;

/// The fields of a native file that the time of the write fills: the creation time stamp of
/// the extended header, and in the binary forms the creation time and the file id made from
/// it. (A binary section's footer check is made from the time too, and the encrypted form
/// enciphers with it: binary files are compared by their records, read back, text files by
/// their bytes without the time stamp's values.)
const std::set<std::string> kNativeClockFields = {"CreationTimeStamp", "CreationTime", "FileId"};

/// A native file's records without the clock's: a sum over every value of every other record.
uint64_t NativeRecords(const std::string& bytes)
{
    zelsdk_2012_0::KZel engine;
    engine.Zel7Support(true);
    ReadAll reader(engine);
    reader.Skip(kNativeClockFields);
    EXPECT_TRUE(reader.Open(bytes));
    EXPECT_EQ(reader.Broken(), "");
    return reader.Sum();
}

/// A native text file without the values of its creation time stamp.
std::string WithoutNativeTextClock(const std::string& text)
{
    static const std::regex kStamp("CreationTimeStamp: *\\{[^}]*\\}");
    return std::regex_replace(text, kStamp, "CreationTimeStamp: {}");
}

/// A Collada document's clock fields: its asset's "created" and "modified" times.
std::string WithoutColladaClock(const std::string& text)
{
    static const std::regex kClock("<(created|modified)>[^<]*</(created|modified)>");
    return std::regex_replace(text, kClock, "<$1/>");
}

/// A folder that cannot be written while the object lives. Permissions do not stop a
/// privileged process: the folder then moves away as well, so that nothing can be made there.
class UnwritableFolder
{
public:
    explicit UnwritableFolder(const std::string& path) : mPath(path)
    {
        ::chmod(mPath.c_str(), 0555);
        if (::access(mPath.c_str(), W_OK) == 0) {
            mMoved = mPath + ".away";
            std::filesystem::rename(mPath, mMoved);
        }
    }
    ~UnwritableFolder()
    {
        if (!mMoved.empty())
            std::filesystem::rename(mMoved, mPath);
        ::chmod(mPath.c_str(), 0755);
    }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

private:
    std::string mPath;
    std::string mMoved;
};

class WritersLeaveSceneTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ManagerTest::SetUp());
        mSettings = KZelIOSettings::Create(mManager, "IOSRoot");
        mManager->GetIOPluginRegistry()->FillIOSettingsForWritersRegistered(*mSettings);
        mExporter = KZelExporter::Create(mManager, "exporter");
        mExporter->SetIOSettings(mSettings);
    }
    void TearDown() override
    {
        mExporter->Destroy();
        mSettings->Destroy();
        ManagerTest::TearDown();
    }

    std::vector<WriterCase> Writers() const { return RegisteredWriters(*mManager->GetIOPluginRegistry()); }

    std::unique_ptr<KZelWriter, void (*)(KZelWriter*)> MakeWriter(const WriterCase& writer)
    {
        KZelWriter* made = mManager->GetIOPluginRegistry()->CreateWriter(*mManager, *mExporter, writer.mId);
        if (made) {
            made->SetIOSettings(mSettings);
            made->SetFileExportVersion(writer.mVersion.c_str());
        }
        return {made, [](KZelWriter* w) { ZelSdkFreeObject(w); }};
    }

    /// The scene written through the exporter, or, with a step to take between the file's
    /// creation and the write, through a writer made as the exporter makes it; true when the
    /// write says it succeeded.
    bool Write(const WriterCase& writer, const std::string& path, const std::function<void()>& beforeWrite = nullptr)
    {
        if (!beforeWrite) {
            EXPECT_TRUE(mExporter->Initialize(path.c_str(), writer.mId, mSettings));
            mExporter->SetFileExportVersion(writer.mVersion.c_str(), KZelSceneRenamer::eRenamingMode0);
            return mExporter->Export(mRich.mScene);
        }
        auto made = MakeWriter(writer);
        std::string name = path;
        if (!made || !made->FileCreate(&name[0]))
            return false;
        if (beforeWrite)
            beforeWrite();
        // Some writers complete the file as they close it.
        const bool written = made->Write(mRich.mScene);
        return made->FileClose() && written;
    }

    ScratchFolder mFolder;
    KZelIOSettings* mSettings = nullptr;
    KZelExporter* mExporter = nullptr;
    RichScene mRich;
};

TEST_F(WritersLeaveSceneTest, WritingLeavesTheSceneAsItWasAndTwoWritesGiveOneFile)
{
    for (const WriterCase& writer : Writers()) {
        SCOPED_TRACE(writer.Name());
        mRich = MakeScene(mManager);
        const SceneDigest before = SceneDigest::Of(*mRich.mScene, ExportDigest());
        const std::string path = mFolder / ("scene." + writer.mExtension);
        const bool written = Write(writer, path);
        const SceneDigest after = SceneDigest::Of(*mRich.mScene, ExportDigest());
        EXPECT_TRUE(before == after) << before.Explain(after);

        // The C3D writer has no markers to write in this scene.
        if (!written) {
            EXPECT_EQ(writer.mExtension, "c3d");
            continue;
        }
        const std::string first = ReadBytes(path);
        ASSERT_TRUE(Write(writer, path));
        const std::string second = ReadBytes(path);
        const bool text = writer.mDescription.find("ascii") != std::string::npos;
        if (writer.mExtension == "zel" && text) {
            ASSERT_NE(WithoutNativeTextClock(first), first) << "the time stamp is found";
            EXPECT_EQ(WithoutNativeTextClock(first), WithoutNativeTextClock(second));
        } else if (writer.mExtension == "zel")
            EXPECT_EQ(NativeRecords(first), NativeRecords(second));
        else if (writer.mExtension == "dae")
            EXPECT_EQ(WithoutColladaClock(first), WithoutColladaClock(second));
        else
            EXPECT_EQ(first, second);
    }
}

TEST_F(WritersLeaveSceneTest, AFailedWriteLeavesTheSceneAsItWas)
{
    for (const WriterCase& writer : Writers()) {
        SCOPED_TRACE(writer.Name());
        mRich = MakeScene(mManager);
        const SceneDigest before = SceneDigest::Of(*mRich.mScene, ExportDigest());
        const std::string folder = mFolder / "locked";
        std::filesystem::create_directory(folder);
        {
            std::unique_ptr<UnwritableFolder> locked;
            EXPECT_FALSE(Write(writer, folder + "/scene." + writer.mExtension,
                               [&] { locked.reset(new UnwritableFolder(folder)); }));
        }
        const SceneDigest after = SceneDigest::Of(*mRich.mScene, ExportDigest());
        EXPECT_TRUE(before == after) << before.Explain(after);
        std::filesystem::remove_all(folder);
    }
}

} // namespace
