// The export road: the writer a save chooses, one file or one per take, which host objects go
// and what they become, their properties, connections and blind data, the settings, the
// document information and the takes.

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "geometry/kzelsurfacephong.h"
#include "io/kzelexporter.h"
#include "io/kzelimporter.h"
#include "io/kzeliopluginregistry.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzelproperty.h"
#include "scene/kzelcamera.h"
#include "scene/kzelconstraintaim.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "plugin/host/kanimationstack.h"
#include "plugin/host/kconfigfile.h"
#include "plugin/host/kconstraint.h"
#include "plugin/host/kdatatype.h"
#include "plugin/host/kdialogscript.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kproperty.h"
#include "plugin/host/kscene.h"
#include "plugin/host/kshading.h"
#include "plugin/host/kzelobject.h"
#include "plugin/kamgeneric.h"
#include "plugin/zelam.h"
#include "plugin/zelamexport.h"
#include "plugin/zelamsdkmanager.h"
#include "hostfixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace sdk = zelsdk_2012_0;

namespace {

constexpr uint32_t kExportable = kObjectSaveable | kObjectStoreable;

// Any host class made storable: it stores a block of the size asked for.
template <class Base>
class Storable : public Base, public IKStorable
{
public:
    template <class... Args>
    explicit Storable(Args&&... args) : Base(std::forward<Args>(args)...)
    {
    }
    IObject* IQuery(int interfaceId, int reserved) override
    {
        if (interfaceId == kInterfaceStorable)
            return static_cast<IKStorable*>(this);
        return Base::IQuery(interfaceId, reserved);
    }
    void Destroy() override { delete this; }
    bool ZelStore(IZelObject* bridge, int kind) override
    {
        mKinds.push_back(kind);
        const std::string block(mBlockSize, 'b');
        return bridge->GetZel().PutBytes(block.data(), block.size());
    }
    bool ZelRetrieve(IZelObject*, int) override { return true; }
    KString GetStorableTypeName() const override { return "Thing"; }

    size_t mBlockSize = 16;
    std::vector<int> mKinds;
};

// A folder nobody writes into while it lives: without write permission, and for a user who
// writes anyway (root), immutable where the file system allows it.
class LockedFolder
{
public:
    explicit LockedFolder(std::string folder) : mFolder(std::move(folder))
    {
        std::filesystem::permissions(mFolder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        if (Writable() && SetImmutable(true))
            mImmutable = true;
        mLocked = !Writable();
    }
    ~LockedFolder()
    {
        if (mImmutable)
            SetImmutable(false);
        std::filesystem::permissions(mFolder, std::filesystem::perms::owner_all);
    }
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;
    bool IsLocked() const { return mLocked; }

private:
    bool Writable() const
    {
        const std::string probe = mFolder + "/probe";
        const bool written = static_cast<bool>(std::ofstream(probe));
        std::error_code ignored;
        std::filesystem::remove(probe, ignored);
        return written;
    }
    bool SetImmutable(bool on) const
    {
        const int fd = open(mFolder.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        close(fd);
        return done;
    }

    std::string mFolder;
    bool mImmutable = false;
    bool mLocked = false;
};

sdk::zelDateTime FixedClock() { return sdk::zelDateTime(24, 12, 2011, 18, 30, 15, 250); }

// The plug-in whose file export builds the SDK scene and lets the test look at it instead of
// writing it.
class SnapshotZelAM : public ZelAM
{
public:
    std::function<void(sdk::KZelScene*)> mLook;

protected:
    bool ExportFile(sdk::KZelExporter*) override
    {
        const bool built = ExportSceneToSdk();
        if (mLook)
            mLook(GetSdkScene());
        return built;
    }
};

// The plug-in that notes the take selection its export leaves behind.
class SelectionZelAM : public ZelAM
{
public:
    std::vector<bool> mSelectionAfter;

protected:
    bool ExportFile(sdk::KZelExporter* exporter) override
    {
        const bool result = ZelAM::ExportFile(exporter);
        for (int i = 0; i < GetOptions()->GetTakeCount(); ++i)
            mSelectionAfter.push_back(GetOptions()->GetTake(i)->mSelected);
        return result;
    }
};

class ExportTest : public HostTest
{
protected:
    ExportTest()
    {
        ZelAM_SetClock(FixedClock);
        mEntity = KEntity_GetMain();
    }
    ~ExportTest() override
    {
        for (sdk::KZelScene* scene : mRead)
            ZelAM_DestroySdkScene(scene);
        ZelAM_SetClock(nullptr);
    }

    template <class T>
    T* Add(T* object, uint32_t flags = kExportable)
    {
        object->SetObjectFlags(flags, true);
        mEntity->ObjectAdd(object);
        return object;
    }

    // Takes named so, the first current, each with its stack object.
    void MakeTakes(const std::vector<const char*>& names)
    {
        KScene& scene = KCore::TheOne().GetScene();
        while (scene.TakeGetCount() > 0)
            scene.TakeDestroy(scene.FindTake(0));
        for (const char* name : names) {
            KTake* take = scene.CreateTake(name);
            scene.TakeAdd(take);
            take->SetAnimationStack(Add(new KAnimationStack(name)));
        }
        scene.SetCurrentTake(scene.FindTake(0), true);
    }

    // Save options for the scene's takes, only the named ones selected.
    static void SaveOptions(KZelOptions& options, const std::vector<std::string>& selected)
    {
        options.StoreInit(true);
        for (int i = 0; i < options.GetTakeCount(); ++i) {
            KZelOptionsTake* record = options.GetTake(i);
            record->mSelected = false;
            for (const std::string& name : selected)
                record->mSelected = record->mSelected || name == record->mName.Buffer();
        }
    }

    // The SDK scene built from the entity with these options, looked at by look.
    void Build(KZelOptions& options, const std::function<void(sdk::KZelScene*)>& look, bool selection = false)
    {
        SnapshotZelAM plugin;
        plugin.mLook = look;
        EXPECT_TRUE(plugin.ExportToFile((mFolder / "built.zel").c_str(), mEntity, &options, selection, false, false));
    }

    sdk::KZelScene* Read(const std::string& path)
    {
        sdk::KZelScene* scene = ZelAM_CreateSdkScene();
        sdk::KZelImporter* importer = ZelAM_CreateImporter();
        const bool read = importer->Initialize(path.c_str()) && importer->Import(scene);
        ZelAM_DestroyIO(importer);
        EXPECT_TRUE(read) << path;
        mRead.push_back(scene);
        return scene;
    }
    static std::string Contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const char* name) const { return std::filesystem::exists(mFolder / name); }

    KEntityScene* mEntity;
    zeltest::ScratchFolder mFolder;
    std::vector<sdk::KZelScene*> mRead;
};

} // namespace

// The writer of a save: from the save settings' format without options, from the options'
// file format, or the version-6 writer of the format when the options' file type is 0.
TEST_F(ExportTest, WriterChoice)
{
    struct Case
    {
        const char* mConfigFormat;
        bool mWithOptions;
        int mFileType;
        int mFileFormat;
        const char* mDescription; // the writer chosen, when not a fixed id
        int mWriter;
    };
    const Case cases[] = {
        {"ASCII", false, 0, 0, nullptr, 1},
        {"BINARY", false, 0, 0, nullptr, 0},
        {"BINARY", true, 0, 1, "ZEL 6.0 binary (*.zel)", -1},
        {"ASCII", true, 0, 0, "ZEL 6.0 ascii (*.zel)", -1},
        {"BINARY", true, 1, 1, nullptr, 1},
        {"ASCII", true, 1, 0, nullptr, 0},
    };
    MakeTakes({"Take 001"});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mConfigFormat) + " options " + std::to_string(c.mWithOptions) + " type " +
                     std::to_string(c.mFileType));
        {
            KConfigFile config("@Application.txt", true);
            ASSERT_TRUE(config.Set("SaveLoad", "Format", c.mConfigFormat));
        }
        ZelAM plugin;
        KZelOptions options;
        SaveOptions(options, {"Take 001"});
        options.mFileType.Set(c.mFileType);
        options.mFileFormat.Set(c.mFileFormat);
        const std::string path = mFolder / "choice.zel";
        ASSERT_TRUE(plugin.ExportToFile(path.c_str(), mEntity, c.mWithOptions ? &options : nullptr, false, false, false));
        if (c.mDescription) {
            const sdk::KZelIOPluginRegistry* registry = ZelAM_GetSdkManager()->GetIOPluginRegistry();
            EXPECT_STREQ(registry->GetWriterFormatDescription(plugin.GetFileFormat()), c.mDescription);
        } else {
            EXPECT_EQ(plugin.GetFileFormat(), c.mWriter);
        }
        EXPECT_TRUE(std::filesystem::exists(path));
        std::filesystem::remove(path);
    }
}

// One take per file: beside the saved name, named after the scene and the take or the take
// alone; the user's selection comes back; no backups.
TEST_F(ExportTest, OneFilePerSelectedTake)
{
    MakeTakes({"Take 001", "A", "B"});
    for (bool useTakeName : {false, true}) {
        SCOPED_TRACE(useTakeName);
        SelectionZelAM plugin;
        KZelOptions options;
        SaveOptions(options, {"A", "B"});
        options.mOneTakePerFile.Set(true);
        options.mUseTakeName.Set(useTakeName);
        ASSERT_TRUE(plugin.ExportToFile((mFolder / "scene.zel").c_str(), mEntity, &options, false, false, false));
        const char* first = useTakeName ? "A.zel" : "scene-A.zel";
        const char* second = useTakeName ? "B.zel" : "scene-B.zel";
        ASSERT_TRUE(Exists(first));
        ASSERT_TRUE(Exists(second));
        EXPECT_FALSE(Exists("scene.zel"));
        EXPECT_FALSE(Exists("scene.bck"));

        // Each file holds its own take, active.
        sdk::KZelScene* a = Read(mFolder / first);
        EXPECT_STREQ(a->ActiveAnimStackName.Get().Buffer(), "A");
        EXPECT_NE(a->GetTakeInfo("A"), nullptr);
        EXPECT_EQ(a->GetTakeInfo("B"), nullptr);
        EXPECT_STREQ(Read(mFolder / second)->ActiveAnimStackName.Get().Buffer(), "B");

        EXPECT_EQ(plugin.mSelectionAfter, (std::vector<bool>{false, true, true}));
    }
}

TEST_F(ExportTest, OneFilePerTakeWithoutSelectedTakeWritesNothing)
{
    MakeTakes({"A", "B"});
    ZelAM plugin;
    KZelOptions options;
        SaveOptions(options, {});
    options.mOneTakePerFile.Set(true);
    EXPECT_TRUE(plugin.ExportToFile((mFolder / "scene.zel").c_str(), mEntity, &options, false, false, false));
    EXPECT_TRUE(std::filesystem::is_empty(mFolder.Path()));
}

// The overwrite question of a take file: "Yes"/"No" for one file, "Yes to all"/"Yes"/"No"
// for several; "Yes to all" silences the rest, "No" skips one file.
TEST_F(ExportTest, ExistingTakeFilesAreOverwrittenOnlyWhenTheUserSaysSo)
{
    MakeTakes({"A", "B", "C"});
    for (const char* name : {"scene-A.zel", "scene-B.zel", "scene-C.zel"})
        std::ofstream(mFolder / name) << "old";
    auto save = [&](std::vector<std::string> takes) {
        ZelAM plugin;
        KZelOptions options;
        SaveOptions(options, takes);
        options.mOneTakePerFile.Set(true);
        return plugin.ExportToFile((mFolder / "scene.zel").c_str(), mEntity, &options, false, false, false);
    };

    KDialogScript::AnswerMessage(2); // "No"
    EXPECT_TRUE(save({"A"}));
    ASSERT_EQ(KDialogScript::GetCallCount() > 0, true);
    const KDialogCall* asked = nullptr;
    for (int i = 0; i < KDialogScript::GetCallCount(); ++i) {
        if (KDialogScript::GetCall(i)->mKind == KDialogKind::eMessage)
            asked = KDialogScript::GetCall(i);
    }
    ASSERT_NE(asked, nullptr);
    EXPECT_STREQ(asked->mTitle.Buffer(), "ZEL Save");
    EXPECT_STREQ(asked->mText.Buffer(), "Take file scene-A.zel already exists. Overwrite?");
    ASSERT_EQ(asked->mChoices.size(), 2u);
    EXPECT_STREQ(asked->mChoices[0].Buffer(), "Yes");
    EXPECT_STREQ(asked->mChoices[1].Buffer(), "No");
    EXPECT_EQ(Contents(mFolder / "scene-A.zel"), "old");

    KDialogScript::Clear();
    KDialogScript::AnswerMessage(3); // A: "No"
    KDialogScript::AnswerMessage(1); // B: "Yes to all", and C is not asked about
    EXPECT_TRUE(save({"A", "B", "C"}));
    int questions = 0;
    for (int i = 0; i < KDialogScript::GetCallCount(); ++i)
        questions += KDialogScript::GetCall(i)->mKind == KDialogKind::eMessage;
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(Contents(mFolder / "scene-A.zel"), "old");
    EXPECT_NE(Contents(mFolder / "scene-B.zel"), "old");
    EXPECT_NE(Contents(mFolder / "scene-C.zel"), "old");
}

// A take's stored name is a file name only through the safe alphabet and never leaves the
// folder; a take that cannot be written fails the export, the others are still written.
TEST_F(ExportTest, TakeNamesNeverLeaveTheFolder)
{
    struct Case
    {
        const char* mStored;
        bool mWritten;
        const char* mFile;
    };
    const Case cases[] = {
        {"a/b", true, "scene-a_b.zel"}, {"c\\d:e", true, "scene-c_d_e.zel"}, {"tab\there", true, "scene-tab_here.zel"},
        {"../x", false, nullptr},       {"..", false, nullptr},              {"", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mStored);
        KString name;
        EXPECT_EQ(ZelAM_TakeFileName(c.mStored, name), c.mWritten);
    }

    MakeTakes({"One", "Two"});
    SelectionZelAM plugin;
    KZelOptions options;
        SaveOptions(options, {"One", "Two"});
    options.mOneTakePerFile.Set(true);
    options.GetTake(0)->mStoredName = "../x";
    options.GetTake(1)->mStoredName = "a/b";
    const std::string inner = mFolder / "inner";
    std::filesystem::create_directory(inner);
    EXPECT_FALSE(plugin.ExportToFile((inner + "/scene.zel").c_str(), mEntity, &options, false, false, false));
    EXPECT_TRUE(std::filesystem::exists(inner + "/scene-a_b.zel"));
    // Nothing but that file, inside or beside the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(inner), std::filesystem::directory_iterator()), 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mFolder.Path()), std::filesystem::directory_iterator()),
              1);
    // The selection the user made is back.
    EXPECT_EQ(plugin.mSelectionAfter, (std::vector<bool>{true, true}));
}

TEST_F(ExportTest, WholeSceneSaveMakesABackupOfTheOldFile)
{
    MakeTakes({"A"});
    const std::string path = mFolder / "scene.zel";
    std::ofstream(path) << "old";
    ZelAM plugin;
    ASSERT_TRUE(plugin.IsIncrementalSaveActive());
    KZelOptions options;
        SaveOptions(options, {"A"});
    ASSERT_TRUE(plugin.ExportToFile(path.c_str(), mEntity, &options, false, false, false));
    EXPECT_TRUE(plugin.IsBackupMade());
    EXPECT_EQ(Contents(plugin.GetBackupFile()), "old");
    EXPECT_NE(Contents(path), "old");
}

// A folder the save cannot write into: the export fails and the old file is intact.
TEST_F(ExportTest, ReadOnlyFolderFailsAndKeepsTheOldFile)
{
    MakeTakes({"A"});
    const std::string folder = mFolder / "locked";
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/scene.zel";
    std::ofstream(path) << "old";
    const LockedFolder locked(folder);
    if (!locked.IsLocked())
        GTEST_SKIP() << "this user writes into any folder";
    for (bool perTake : {false, true}) {
        SCOPED_TRACE(perTake);
        ZelAM plugin;
        KZelOptions options;
        SaveOptions(options, {"A"});
        options.mOneTakePerFile.Set(perTake);
        EXPECT_FALSE(plugin.ExportToFile(path.c_str(), mEntity, &options, false, false, false));
        EXPECT_EQ(Contents(path), "old");
    }
}
