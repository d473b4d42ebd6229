// The export road: the writer a save chooses, one file or one per take, which host objects go
// and what they become, their properties, connections and blind data, the settings, the
// document information and the takes.

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelskin.h"
#include "geometry/kzelsurfacephong.h"
#include "io/kzelexporter.h"
#include "io/kzelimporter.h"
#include "io/kzeliopluginregistry.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzelproperty.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcamerastereo.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelconstraintaim.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelnode.h"
#include "scene/kzelpose.h"
#include "scene/kzelscene.h"
#include "plugin/host/kanimationstack.h"
#include "plugin/host/kcharacter.h"
#include "plugin/host/kconfigfile.h"
#include "plugin/host/kconstraint.h"
#include "plugin/host/kdatatype.h"
#include "plugin/host/kdialogscript.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kpose.h"
#include "plugin/host/kproperty.h"
#include "plugin/host/kscene.h"
#include "plugin/host/ksceneinfo.h"
#include "plugin/host/kshading.h"
#include "plugin/host/kskin.h"
#include "plugin/host/kstory.h"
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

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace sdk = zelsdk_2012_0;

namespace {

// Both bits have to be set before the export takes an object. Add gives this pair by default, and
// SceneOptionsLeaveObjectsOutUnlessForced shows that an object with just one of the two stays out
// of the SDK scene.
constexpr uint32_t kExportable = kObjectSaveable | kObjectStoreable;

// Any host class made storable: it stores a block of the size asked for.
template <class Base>
class Storable : public Base, public IKStorable
{
public:
    // The arguments are forwarded unchanged, so each host class keeps its own constructor:
    // Storable<KConstraint>("Aimer", "Aim") builds a KConstraint from both strings.
    template <class... Args>
    explicit Storable(Args&&... args) : Base(std::forward<Args>(args)...)
    {
    }
    IObject* IQuery(int interfaceId, int reserved) override
    {
        // The export learns through this query whether an object can store itself. The explicit
        // cast selects the IKStorable base, which with two base classes can lie at another address
        // than the Base part of the same object.
        if (interfaceId == kInterfaceStorable)
            return static_cast<IKStorable*>(this);
        // All other ids go to the host class, so the object still answers as the class it wraps
        // and only gains the storable interface.
        return Base::IQuery(interfaceId, reserved);
    }
    // The object deletes itself here, so a Storable has to be made with new and must not live on
    // the stack.
    void Destroy() override { delete this; }
    bool ZelStore(IZelObject* bridge, int kind) override
    {
        // The kinds are kept in the order the calls arrive. BlindDataIsBinaryForWriter0 reads this
        // list to check the sequence in which the export asks for the blocks.
        mKinds.push_back(kind);
        // Only the length of the block matters to the checks, so it is filled with one letter. The
        // size is read at each call, which lets a test change mBlockSize between two builds of the
        // same object.
        const std::string block(mBlockSize, 'b');
        return bridge->GetZel().PutBytes(block.data(), block.size());
    }
    bool ZelRetrieve(IZelObject*, int) override { return true; }
    KString GetStorableTypeName() const override { return "Thing"; }

    // The default of 16 bytes lies well below the 2048 at which a text writer changes from string
    // to blob.
    size_t mBlockSize = 16;
    std::vector<int> mKinds;
};

// A folder nobody writes into while it lives: without write permission, and for a user who
// writes anyway (root), immutable where the file system allows it.
class LockedFolder
{
public:
    // The lock is tried in two steps and then measured, not assumed. Removing write permission is
    // enough for an ordinary user; the immutable flag is tried only if a probe file could still be
    // written.
    explicit LockedFolder(std::string folder) : mFolder(std::move(folder))
    {
        // Read and search permission stay, because the tests still have to open the old file in
        // the folder and compare its contents while the lock holds.
        std::filesystem::permissions(mFolder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        // mImmutable is set only when the flag was really put on, so that the destructor takes
        // away just what was added here.
        if (Writable() && SetImmutable(true))
            mImmutable = true;
        // A second probe decides the answer. If the flag could not be set, for example on a file
        // system without it, the probe succeeds, IsLocked() is false and the caller can skip its
        // test.
        mLocked = !Writable();
    }
    ~LockedFolder()
    {
        // The flag has to go first: Linux refuses a permission change on an immutable folder, and
        // its entries could not be deleted afterwards either.
        if (mImmutable)
            SetImmutable(false);
        std::filesystem::permissions(mFolder, std::filesystem::perms::owner_all);
    }
    // A copy would run the destructor a second time and open the folder while the other object
    // still counts on the lock.
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;
    bool IsLocked() const { return mLocked; }

private:
    bool Writable() const
    {
        // Creating a real file is the only check that covers root too, since root passes
        // permission bits that would stop another user.
        const std::string probe = mFolder + "/probe";
        // The stream is a temporary that closes at the end of this statement, so the probe file is
        // already closed when it is removed below.
        const bool written = static_cast<bool>(std::ofstream(probe));
        std::error_code ignored;
        // The error code overload is used because a locked folder has no probe file to remove, and
        // that must not throw.
        std::filesystem::remove(probe, ignored);
        return written;
    }
    bool SetImmutable(bool on) const
    {
        // The flag calls need only a read descriptor. O_DIRECTORY makes the open fail if the path
        // is anything but a folder.
        const int fd = open(mFolder.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        // The flags are read, changed in one bit and written back, so the folder's other
        // attributes survive. If the read failed, the value computed here is never written,
        // because the next line tests done first.
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        // Setting this flag needs a privilege that ordinary users lack, and some file systems do
        // not support it. Both cases come back as false, not as a test failure.
        done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        close(fd);
        return done;
    }

    std::string mFolder;
    bool mImmutable = false;
    bool mLocked = false;
};

// Each call returns the same moment, so a date stored during a save can be compared exactly.
// DocumentInformationNamesTheApplicationWithOneDateTime relies on that for both of its dates.
sdk::zelDateTime FixedClock() { return sdk::zelDateTime(24, 12, 2011, 18, 30, 15, 250); }

// The plug-in whose file export builds the SDK scene and lets the test look at it instead of
// writing it.
class SnapshotZelAM : public ZelAM
{
public:
    // It is called once the build is over, with the plug-in's SDK scene. The checks belong inside
    // this callback, as Build destroys its plug-in before it returns.
    std::function<void(sdk::KZelScene*)> mLook;
    /// Runs on the fresh SDK scene before the build.
    std::function<void(sdk::KZelScene*)> mBefore;
    /// Rebuilds the connections a second time after the build.
    bool mConnectTwice = false;

protected:
    // The base class's file export is not called, so the exporter passed in goes unused.
    // ExportToFile still does its own preparation around this call, which gives the checks a scene
    // built under real save options.
    bool ExportFile(sdk::KZelExporter*) override
    {
        // This must come before ExportSceneToSdk: a geometry pair registered here, or a stack name
        // set here, has to be in place when the build looks for it.
        if (mBefore)
            mBefore(GetSdkScene());
        bool built = ExportSceneToSdk();
        // ExportConnections stands on the left of && so that the second pass runs even if the
        // build reported a failure, while that failure still reaches the result.
        if (mConnectTwice)
            built = ExportConnections() && built;
        // The look runs for a failed build as well, so a test reports what is missing from the
        // scene besides the failed result.
        if (mLook)
            mLook(GetSdkScene());
        return built;
    }
};

// The plug-in that notes the take selection its export leaves behind.
class SelectionZelAM : public ZelAM
{
public:
    // Entries are only appended, one per take record, so a plug-in of this class serves a single
    // export. With three takes a list of exactly three also shows that ExportFile ran once,
    // however many files it wrote.
    std::vector<bool> mSelectionAfter;

protected:
    bool ExportFile(sdk::KZelExporter* exporter) override
    {
        // The real export runs first. Saving one file per take has to narrow the selection for
        // each file, so the state noted afterwards shows whether the user's choice was put back.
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
        // The clock is set before a test makes its plug-in, so each date written during the test
        // is the fixed one.
        ZelAM_SetClock(FixedClock);
        mEntity = KEntity_GetMain();
    }
    ~ExportTest() override
    {
        // Scenes handed out by Read belong to the fixture and stay valid until the test ends. A
        // test must not destroy them itself.
        for (sdk::KZelScene* scene : mRead)
            ZelAM_DestroySdkScene(scene);
        // The clock is shared beyond this fixture, so the function is withdrawn here and does not
        // reach the next test.
        ZelAM_SetClock(nullptr);
    }

    template <class T>
    T* Add(T* object, uint32_t flags = kExportable)
    {
        // The flags are set before the object enters the entity. The pointer comes back in its own
        // type, so a call can follow directly, as in Add(new
        // KMaterial("Shiny"))->SetShadingModel("blinn").
        object->SetObjectFlags(flags, true);
        mEntity->ObjectAdd(object);
        return object;
    }

    // Takes named so, the first current, each with its stack object.
    void MakeTakes(const std::vector<const char*>& names)
    {
        // Takes left in the host scene are removed first, so that take indexes in a test match the
        // order of the names given. The list must hold at least one name, because take 0 is made
        // current at the end.
        KScene& scene = KCore::TheOne().GetScene();
        // Index 0 is destroyed again and again because the takes behind it move up after each
        // removal.
        while (scene.TakeGetCount() > 0)
            scene.TakeDestroy(scene.FindTake(0));
        for (const char* name : names) {
            KTake* take = scene.CreateTake(name);
            scene.TakeAdd(take);
            // The stack object has the take's name and the exportable flags. That is why a test
            // finds the stack of take "A" with Exported(scene, "A").
            take->SetAnimationStack(Add(new KAnimationStack(name)));
        }
        scene.SetCurrentTake(scene.FindTake(0), true);
    }

    // Save options for the scene's takes, only the named ones selected.
    static void SaveOptions(KZelOptions& options, const std::vector<std::string>& selected)
    {
        // This makes one record for each take in the host scene, so MakeTakes has to run first; a
        // take added later has no record here.
        options.StoreInit(true);
        for (int i = 0; i < options.GetTakeCount(); ++i) {
            KZelOptionsTake* record = options.GetTake(i);
            // Each record is cleared, then matched against the whole list. With the takes "Take
            // 001", "A", "B" and the list {"A", "B"} the flags become false, true, true. An empty
            // list selects nothing, and a name without a take is passed over.
            record->mSelected = false;
            for (const std::string& name : selected)
                record->mSelected = record->mSelected || name == record->mName.Buffer();
        }
    }

    // The SDK scene built from the entity with these options, looked at by look.
    void Build(KZelOptions& options, const std::function<void(sdk::KZelScene*)>& look, bool selection = false,
               const std::function<void(SnapshotZelAM&)>& prepare = nullptr)
    {
        // Each build gets its own plug-in, so no object pairs or settings carry over from one
        // build to the next, even when a test loops with the same options.
        SnapshotZelAM plugin;
        plugin.mLook = look;
        // The hook runs after mLook is set and before the export. A test uses it to set mBefore or
        // mConnectTwice, or to keep the plug-in's address for use inside the look.
        if (prepare)
            prepare(plugin);
        // The plug-in returns the result of the build itself, so a build that fails makes each
        // test using this helper fail, whatever its own checks say.
        EXPECT_TRUE(plugin.ExportToFile((mFolder / "built.zel").c_str(), mEntity, &options, selection, false, false));
    }

    sdk::KZelScene* Read(const std::string& path)
    {
        sdk::KZelScene* scene = ZelAM_CreateSdkScene();
        sdk::KZelImporter* importer = ZelAM_CreateImporter();
        // Import runs only if Initialize accepted the path.
        const bool read = importer->Initialize(path.c_str()) && importer->Import(scene);
        // The importer is destroyed before the result is checked, so it is released whether or not
        // the read worked.
        ZelAM_DestroyIO(importer);
        EXPECT_TRUE(read) << path;
        // The scene is kept even if the read failed. The caller then still gets a valid, perhaps
        // empty, scene, and the destructor frees it.
        mRead.push_back(scene);
        return scene;
    }
    static std::string Contents(const std::string& path)
    {
        // A file that cannot be opened gives an empty string. A comparison that expects "old"
        // therefore also proves that the file is still there. Binary mode returns the bytes as
        // they are stored.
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
        // The value -1 marks the rows where the description decides; it is never compared.
        int mWriter;
    };
    // The rows set the configuration against the options. "BINARY" alone gives writer 0, but with
    // options of type 1 and format 1 the result is writer 1, so the options win. The format number
    // also depends on the type: with type 0, format 1 selects the binary 6.0 writer, while with
    // type 1 it gives the writer that "ASCII" gives.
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
            // The settings object lives only in this inner block, so it is gone before the plug-in
            // below reads the format.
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
        // The version 6 writers are recognised by the text the registry holds for their id, since
        // that id is not a fixed number.
        if (c.mDescription) {
            const sdk::KZelIOPluginRegistry* registry = ZelAM_GetSdkManager()->GetIOPluginRegistry();
            EXPECT_STREQ(registry->GetWriterFormatDescription(plugin.GetFileFormat()), c.mDescription);
        } else {
            EXPECT_EQ(plugin.GetFileFormat(), c.mWriter);
        }
        EXPECT_TRUE(std::filesystem::exists(path));
        // The file is removed so that the existence check of the next case cannot be met by this
        // case's file.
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
        // This class calls the real ExportFile, so the files are written and can be read back.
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
        // In this mode the path given to the save supplies only the folder, the extension and,
        // without mUseTakeName, the prefix "scene-". No file is written under the path itself.
        EXPECT_FALSE(Exists("scene.zel"));
        EXPECT_FALSE(Exists("scene.bck"));

        // Each file holds its own take, active.
        sdk::KZelScene* a = Read(mFolder / first);
        EXPECT_STREQ(a->ActiveAnimStackName.Get().Buffer(), "A");
        // Take information is present for the file's own take and missing for the other selected
        // one, so each file was built with a single take selected.
        EXPECT_NE(a->GetTakeInfo("A"), nullptr);
        EXPECT_EQ(a->GetTakeInfo("B"), nullptr);
        EXPECT_STREQ(Read(mFolder / second)->ActiveAnimStackName.Get().Buffer(), "B");

        // The first take was never selected, so this result differs both from all selected and
        // from only the last exported take selected, which would be the state without a restore.
        EXPECT_EQ(plugin.mSelectionAfter, (std::vector<bool>{false, true, true}));
    }
}

// With no take selected there is no file to write. The save counts that as success and leaves the
// folder empty; it does not fall back to writing the whole scene.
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
    // Each save gets a fresh plug-in, so an answer such as "Yes to all" cannot last from one save
    // to the next.
    auto save = [&](std::vector<std::string> takes) {
        ZelAM plugin;
        KZelOptions options;
        SaveOptions(options, takes);
        options.mOneTakePerFile.Set(true);
        return plugin.ExportToFile((mFolder / "scene.zel").c_str(), mEntity, &options, false, false, false);
    };

    // Answers are button positions counted from 1 and are queued before the save. A single file
    // offers "Yes" and "No", so "No" is 2 here; with several files "Yes to all" comes first and
    // "No" becomes 3.
    KDialogScript::AnswerMessage(2); // "No"
    // Refusing to overwrite is the user's decision and no error, so the save still returns true.
    EXPECT_TRUE(save({"A"}));
    ASSERT_EQ(KDialogScript::GetCallCount() > 0, true);
    const KDialogCall* asked = nullptr;
    // The script records progress steps as well as questions, so the loop picks out the message.
    // With one file selected, the last message is the overwrite question.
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

    // The calls recorded by the first save are dropped, so the count below covers only the second
    // one.
    KDialogScript::Clear();
    KDialogScript::AnswerMessage(3); // A: "No"
    KDialogScript::AnswerMessage(1); // B: "Yes to all", and C is not asked about
    EXPECT_TRUE(save({"A", "B", "C"}));
    int questions = 0;
    for (int i = 0; i < KDialogScript::GetCallCount(); ++i)
        questions += KDialogScript::GetCall(i)->mKind == KDialogKind::eMessage;
    // Three files exist but two questions are asked: "No" settles A alone, and "Yes to all" for B
    // settles C too.
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(Contents(mFolder / "scene-A.zel"), "old");
    EXPECT_NE(Contents(mFolder / "scene-B.zel"), "old");
    EXPECT_NE(Contents(mFolder / "scene-C.zel"), "old");
    // Per-take files get no backups.
    for (const auto& entry : std::filesystem::directory_iterator(mFolder.Path()))
        EXPECT_EQ(entry.path().extension(), ".zel") << entry.path();
}

// The plug-in whose scene build fails for the takes named.
class FailingBuildZelAM : public ZelAM
{
public:
    // These are endings of the file path in work, not take names. In a save with one file per take
    // this picks the file whose build is to fail.
    std::vector<std::string> mFailFor;

    bool ExportSceneToSdk() override
    {
        // The real build runs in full first. The failure is only reported afterwards, so the test
        // covers what the export does with that report, with a complete scene in hand.
        const bool built = ZelAM::ExportSceneToSdk();
        const std::string file = GetFilePath();
        for (const std::string& name : mFailFor) {
            // The length check comes first because the subtraction would wrap around for a path
            // shorter than the name. A path ending in "scene-A.zel" matches that name but not
            // "scene.zel".
            if (file.size() >= name.size() && file.compare(file.size() - name.size(), name.size(), name) == 0)
                return false;
        }
        return built;
    }
};

// A scene that was not built whole is not written, the old file stays, and the export fails
// even when a later file was written.
TEST_F(ExportTest, AFailedBuildWritesNoFileAndFailsTheExport)
{
    MakeTakes({"A", "B"});
    std::ofstream(mFolder / "scene.zel") << "old";
    std::ofstream(mFolder / "scene-A.zel") << "old";
    {
        FailingBuildZelAM plugin;
        plugin.mFailFor = {"scene.zel"};
        KZelOptions options;
        SaveOptions(options, {"A", "B"});
        EXPECT_FALSE(plugin.ExportToFile((mFolder / "scene.zel").c_str(), mEntity, &options, false, false, false));
        EXPECT_EQ(Contents(mFolder / "scene.zel"), "old");
    }
    FailingBuildZelAM plugin;
    plugin.mFailFor = {"scene-A.zel"};
    KZelOptions options;
    SaveOptions(options, {"A", "B"});
    options.mOneTakePerFile.Set(true);
    // Two takes are selected, so the question has three buttons and 2 is "Yes". Since overwriting
    // is allowed, the old contents can only have survived because the build failed.
    KDialogScript::AnswerMessage(2); // overwrite scene-A.zel: "Yes"
    EXPECT_FALSE(plugin.ExportToFile((mFolder / "scene.zel").c_str(), mEntity, &options, false, false, false));
    EXPECT_EQ(Contents(mFolder / "scene-A.zel"), "old");
    // The failure of A does not stop the loop: B is still written, although the whole export
    // returns false.
    EXPECT_TRUE(Exists("scene-B.zel"));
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
        // A refusal is a false return. Separators and control characters inside a name are
        // accepted, whereas a parent folder reference or an empty name is refused outright.
        EXPECT_EQ(ZelAM_TakeFileName(c.mStored, name), c.mWritten);
    }

    MakeTakes({"One", "Two"});
    SelectionZelAM plugin;
    KZelOptions options;
        SaveOptions(options, {"One", "Two"});
    options.mOneTakePerFile.Set(true);
    // The stored names are set after SaveOptions, which selects by the take's own name. The export
    // takes the file name from the stored one, so take "Two" ends up in scene-a_b.zel.
    options.GetTake(0)->mStoredName = "../x";
    options.GetTake(1)->mStoredName = "a/b";
    // The save goes into a nested folder so that a file written through "../x" would land in
    // mFolder, where the count below would find it.
    const std::string inner = mFolder / "inner";
    std::filesystem::create_directory(inner);
    // The first take is refused and fails the export, but the second is still written. The result
    // therefore tells whether everything was written, not whether anything was.
    EXPECT_FALSE(plugin.ExportToFile((inner + "/scene.zel").c_str(), mEntity, &options, false, false, false));
    EXPECT_TRUE(std::filesystem::exists(inner + "/scene-a_b.zel"));
    // Nothing but that file, inside or beside the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(inner), std::filesystem::directory_iterator()), 1);
    // The outer folder may hold one entry only, the folder "inner" itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mFolder.Path()), std::filesystem::directory_iterator()),
              1);
    // The selection the user made is back.
    EXPECT_EQ(plugin.mSelectionAfter, (std::vector<bool>{true, true}));
}

// Saving the whole scene over an existing file keeps the old contents in a backup, whose path the
// plug-in reports. This differs from saving one file per take, which makes none.
TEST_F(ExportTest, WholeSceneSaveMakesABackupOfTheOldFile)
{
    MakeTakes({"A"});
    const std::string path = mFolder / "scene.zel";
    std::ofstream(path) << "old";
    ZelAM plugin;
    // The backup depends on this setting being on, so it is checked first; otherwise a missing
    // backup below would have an unclear cause.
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
    // The old file has to be written before the lock is made, since nothing can be created in the
    // folder afterwards.
    std::ofstream(path) << "old";
    // The lock is a local object, so it is released before the fixture's scratch folder is cleaned
    // up, also when the test is skipped or fails.
    const LockedFolder locked(folder);
    if (!locked.IsLocked())
        GTEST_SKIP() << "this user writes into any folder";
    // Both ways of saving are tried. The save for the whole scene would replace scene.zel, the one
    // per take would create scene-A.zel beside it; neither may succeed or touch the old file.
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

namespace {

// The SDK object paired with the host object of that name: the scene's object of that name.
sdk::KZelObject* Exported(sdk::KZelScene* scene, const char* name)
{
    // The first object with the name wins, so objects a test looks up need names that no other
    // object in the scene shares. The null result is used throughout to show that an object was
    // left out.
    for (int i = 0; i < scene->GetSrcObjectCount(); ++i) {
        sdk::KZelObject* object = scene->GetSrcObject(i);
        if (std::string(object->GetName()) == name)
            return object;
    }
    return nullptr;
}

// The position in the scene's own list shows the order of export, as
// RelationsComeAfterTheirSources needs it. A missing object gives -1.
int IndexOf(sdk::KZelScene* scene, const char* name)
{
    for (int i = 0; i < scene->GetSrcObjectCount(); ++i) {
        if (std::string(scene->GetSrcObject(i)->GetName()) == name)
            return i;
    }
    return -1;
}

} // namespace

// An object whose scene option leaves it out stays out, unless it is a global light, a camera
// switcher or a system camera that the options' switches force.
TEST_F(ExportTest, SceneOptionsLeaveObjectsOutUnlessForced)
{
    MakeTakes({"A"});
    KZelOptions options;
    SaveOptions(options, {"A"});
    const KSceneOption discard(KSceneOption::eElementDiscard, true);
    options.SetSceneOption(Add(new KModelNull("Kept")), KSceneOption());
    options.SetSceneOption(Add(new KModelNull("Left")), discard);
    options.SetSceneOption(Add(new Storable<KGlobalLight>("Ambient")), discard);
    options.SetSceneOption(Add(new KCameraSwitcher("Switcher")), discard);
    // The system flag is what separates this camera from "Shot" below: both are discarded by their
    // scene option, and the system camera switch brings back only this one.
    options.SetSceneOption(Add(new KCamera("Producer Top"), kExportable | kObjectSystem), discard);
    options.SetSceneOption(Add(new KCamera("Shot")), discard);
    // These two carry one of the two exportable bits each and have no scene option, so only the
    // missing bit can keep them out.
    Add(new KModelNull("NotSaveable"), kObjectSaveable);
    Add(new KModelNull("NotStoreable"), kObjectStoreable);

    // The scene options stay the same in both rounds and only the three switches change, so a
    // difference between the rounds comes from the switches alone.
    for (bool forced : {true, false}) {
        SCOPED_TRACE(forced);
        options.mGlobalLighting.Set(forced);
        options.mCameraSwitcher.Set(forced);
        options.mSystemCameras.Set(forced);
        Build(options, [&](sdk::KZelScene* scene) {
            EXPECT_NE(Exported(scene, "Kept"), nullptr);
            EXPECT_EQ(Exported(scene, "Left"), nullptr);
            EXPECT_EQ(Exported(scene, "Shot"), nullptr);
            EXPECT_EQ(Exported(scene, "Ambient") != nullptr, forced);
            EXPECT_EQ(Exported(scene, "Switcher") != nullptr, forced);
            EXPECT_EQ(Exported(scene, "Producer Top") != nullptr, forced);
            // Both exportable bits are needed.
            EXPECT_EQ(Exported(scene, "NotSaveable"), nullptr);
            EXPECT_EQ(Exported(scene, "NotStoreable"), nullptr);
        });
    }
}

// A selection save writes the selected objects and, with "Materials" 0, the materials,
// textures and deformers they use; nothing else.
TEST_F(ExportTest, SelectionSaveAddsWhatTheSelectionUses)
{
    MakeTakes({"A"});
    KModelNull* chosen = Add(new KModelNull("Chosen"));
    // Only this model is selected. Its parent, the model "Other" and all the materials are not, so
    // whatever else appears in the scene was brought in by the export.
    chosen->SetSelected(true);
    KModelNull* parent = Add(new KModelNull("Unchosen parent"));
    parent->AddChild(chosen);
    KModelNull* other = Add(new KModelNull("Other"));
    KMaterial* material = Add(new KMaterial("Paint"));
    KTexture* texture = Add(new KTexture("Grain"));
    KMaterial* unused = Add(new KMaterial("Unused"));
    chosen->ConnectSrc(material);
    // The texture hangs on a property of the material, not on the material itself. To find it, the
    // search has to go from the model to the material and on through the material's property
    // sources.
    material->PropertyCreate("DiffuseColor", KDataTypeColor::DataType, 0)->ConnectSrc(texture);
    // This material is used as well, but by a model outside the selection, so it must stay out
    // even when materials go along.
    other->ConnectSrc(unused);

    for (int materials : {0, 3}) {
        SCOPED_TRACE(materials);
        KZelOptions options;
        SaveOptions(options, {"A"});
        // The same option is run with two values: 0 brings the used materials and textures along,
        // 3 leaves them out.
        options.SetSceneOption("Materials", KSceneOption(materials, true));
        Build(
            options,
            [&](sdk::KZelScene* scene) {
                ASSERT_NE(Exported(scene, "Chosen"), nullptr);
                EXPECT_EQ(Exported(scene, "Other"), nullptr);
                // A model whose parent stays out hangs under the root.
                EXPECT_EQ(static_cast<sdk::KZelNode*>(Exported(scene, "Chosen"))->GetParent(), scene->GetRootNode());
                EXPECT_EQ(Exported(scene, "Paint") != nullptr, materials == 0);
                EXPECT_EQ(Exported(scene, "Grain") != nullptr, materials == 0);
                EXPECT_EQ(Exported(scene, "Unused"), nullptr);
                // The stack of a selected take goes along.
                EXPECT_NE(Exported(scene, "A"), nullptr);
            },
            true);
    }
}

// Relations are written after the relations that feed them, whatever their order in the
// scene; a feeding cycle ends.
TEST_F(ExportTest, RelationsComeAfterTheirSources)
{
    MakeTakes({"A"});
    auto* a = Add(new Storable<KConstraintRelation>("RelationA"));
    auto* b = Add(new Storable<KConstraintRelation>("RelationB"));
    auto* c = Add(new Storable<KConstraintRelation>("RelationC"));
    // The sources run against the order of creation: A is fed by B and B by C. The export
    // therefore has to give C, B, A where the scene lists A, B, C.
    a->ConnectSrc(b);
    b->ConnectSrc(c);
    KZelOptions options;
    SaveOptions(options, {"A"});
    Build(options, [&](sdk::KZelScene* scene) {
        EXPECT_LT(IndexOf(scene, "RelationC"), IndexOf(scene, "RelationB"));
        EXPECT_LT(IndexOf(scene, "RelationB"), IndexOf(scene, "RelationA"));
    });

    c->ConnectSrc(a); // a cycle
    // In a cycle no order can put every source first. What counts is that the build ends and that
    // no relation is lost.
    Build(options, [&](sdk::KZelScene* scene) {
        for (const char* name : {"RelationA", "RelationB", "RelationC"})
            EXPECT_GE(IndexOf(scene, name), 0) << name;
    });
    ZelAM_RelationOrder order;
    order.Visit(a);
    // Starting from A, the visit reaches B and C and then meets A again. Three entries mean that
    // each relation was taken exactly once.
    EXPECT_EQ(order.mOrdered.size(), 3u);
}

// Each object's progress caption names that object alone, whatever names came before it
// (a longer one, then shorter ones).
TEST_F(ExportTest, ProgressCaptionsNameEachObjectExactly)
{
    MakeTakes({"A"});
    // The names get shorter on purpose. If the text of the longer name were left behind the next
    // one, the second caption would end in "MidryLongModelName" and match nothing.
    const std::vector<std::string> names = {"AVeryLongModelName", "Mid", "B"};
    for (const std::string& name : names)
        Add(KModelNull::Create(name.c_str()));
    KZelOptions options;
    SaveOptions(options, {"A"});
    // Earlier calls are dropped so that only the steps of this build are counted.
    KDialogScript::Clear();
    Build(options, [](sdk::KZelScene*) {});
    for (const char* text : {"Export Object properties: ", "Export relations: "}) {
        for (const std::string& name : names) {
            const std::string caption = text + name;
            int steps = 0;
            for (int i = 0; i < KDialogScript::GetCallCount(); ++i) {
                const KDialogCall* call = KDialogScript::GetCall(i);
                // The comparison is true or false and adds 1 or 0. The whole caption has to match,
                // so text left at its end would lower the count.
                steps += call->mKind == KDialogKind::eProgress && call->mTitle == "Step" && call->mText == caption.c_str();
            }
            // Each object gives one step for its properties and one for its relations, which is
            // why the two prefixes are counted separately.
            EXPECT_EQ(steps, 1) << caption;
        }
    }
}

// What the host classes become.
TEST_F(ExportTest, HostClassesGiveTheirSdkClasses)
{
    MakeTakes({"A"});
    // The three materials cover the choice by shading model: "blinn" gives a phong surface,
    // "LAMBERT" is recognised in capitals, and a name with no SDK class of its own, "Toon", gives
    // the plain surface material.
    Add(new KMaterial("Shiny"))->SetShadingModel("blinn");
    Add(new KMaterial("Matte"))->SetShadingModel("LAMBERT");
    Add(new KMaterial("Toon"))->SetShadingModel("Toon");
    Add(new KLayeredTexture("Layers"));
    Add(new Storable<KConstraint>("Aimer", "Aim"));
    // A constraint type the SDK does not know is not lost: it becomes a KAmGeneric object, where
    // "Aim" gets its own constraint class.
    Add(new Storable<KConstraint>("Odd", "Made Up"));
    Add(new Storable<KModelPath>("Path"));
    // This path has both exportable flags but no storable interface. With no SDK class of its own
    // and no way to store itself it is left out, while the storable one above becomes generic.
    Add(new KModelPath("PathNotStorable"));
    Add(new KLight("Lamp"))->SetRotationOrder(eEulerZYX);
    KZelOptions options;
    SaveOptions(options, {"A"});
    Build(options, [&](sdk::KZelScene* scene) {
        ASSERT_NE(Exported(scene, "Shiny"), nullptr);
        EXPECT_TRUE(Exported(scene, "Shiny")->Is(sdk::KZelSurfacePhong::ClassId));
        EXPECT_STREQ(Exported(scene, "Matte")->GetClassId().GetName(), "KZelSurfaceLambert");
        EXPECT_STREQ(Exported(scene, "Toon")->GetClassId().GetName(), "KZelSurfaceMaterial");
        EXPECT_STREQ(Exported(scene, "Layers")->GetClassId().GetName(), "KZelLayeredTexture");
        EXPECT_TRUE(Exported(scene, "Aimer")->Is(sdk::KZelConstraintAim::ClassId));
        EXPECT_TRUE(Exported(scene, "Odd")->Is(sdk::KAmGeneric::ClassId));
        EXPECT_TRUE(Exported(scene, "Path")->Is(sdk::KAmGeneric::ClassId));
        EXPECT_EQ(Exported(scene, "PathNotStorable"), nullptr);
        auto* lamp = static_cast<sdk::KZelNode*>(Exported(scene, "Lamp"));
        ASSERT_NE(lamp, nullptr);
        ASSERT_NE(lamp->GetNodeAttribute(), nullptr);
        EXPECT_EQ(lamp->GetParent(), scene->GetRootNode());
        sdk::ERotationOrder order;
        lamp->GetRotationOrder(sdk::KZelNode::eSourcePivot, order);
        EXPECT_EQ(order, sdk::eEulerZYX);
    });
}

// Properties: a property the SDK object lacks is made unless the host says not to; one found
// on the node's attribute pairs with the attribute's.
TEST_F(ExportTest, PropertiesPairWithTheNodeOrItsAttribute)
{
    MakeTakes({"A"});
    KModelNull* null = Add(new KModelNull("Null"));
    // The bit 0x20 tells the export not to make the property in the SDK. "Shared" is the same kind
    // of property without the bit and is made with its value.
    null->PropertyCreate("Secret", KDataTypeNumber::DataType, kPropertyUser | 0x20)->SetDouble(7);
    null->PropertyCreate("Shared", KDataTypeNumber::DataType, kPropertyUser)->SetDouble(8);
    const double where[3] = {1, 2, 3};
    null->SetLclTranslation(where);
    // The same bit is set on the translation, which the SDK node already has. The bit stops only
    // the making of a property, so the values 1, 2, 3 still arrive.
    null->GetLclTranslationProperty()->ModifyPropertyFlag(0x20, true);
    KCamera* camera = Add(new KCamera("Camera"));
    camera->PropertyCreate("FieldOfView", KDataTypeNumber::DataType, 0)->SetDouble(33);
    KZelOptions options;
    SaveOptions(options, {"A"});
    Build(options, [&](sdk::KZelScene* scene) {
        auto* node = static_cast<sdk::KZelNode*>(Exported(scene, "Null"));
        ASSERT_NE(node, nullptr);
        EXPECT_FALSE(node->FindProperty("Secret", true).IsValid());
        sdk::KZelProperty shared = node->FindProperty("Shared", true);
        ASSERT_TRUE(shared.IsValid());
        double value = 0;
        shared.Get(&value, sdk::eZelTypeDouble);
        EXPECT_EQ(value, 8);
        const sdk::KZelVector4 translation = node->LclTranslation.Get();
        EXPECT_EQ(translation[0], 1);
        EXPECT_EQ(translation[2], 3);

        auto* cameraNode = static_cast<sdk::KZelNode*>(Exported(scene, "Camera"));
        ASSERT_NE(cameraNode, nullptr);
        // The field of view exists on the SDK camera, so the host's property is paired with that
        // one. A second property of the same name on the node would mean that the search had
        // missed the attribute.
        EXPECT_FALSE(cameraNode->FindProperty("FieldOfView", true).IsValid());
        EXPECT_EQ(cameraNode->GetCamera()->FieldOfView.Get(), 33);
    });
}

// Connections: type 1 is not rebuilt; a connection made already is not made again.
TEST_F(ExportTest, ConnectionsAreRebuiltOnceAndNotOfType1)
{
    MakeTakes({"A"});
    KMaterial* paint = Add(new KMaterial("Paint"));
    // The two models are linked to the same material and differ only in the connection type, 0
    // here and 1 below, so the type alone explains the different counts.
    Add(new KModelNull("Linked"))->ConnectSrc(paint, 0);
    Add(new KModelNull("Hidden"))->ConnectSrc(paint, 1);
    KModelNull* parent = Add(new KModelNull("Parent"));
    parent->AddChild(Add(new KModelNull("Child")));
    KZelOptions options;
    SaveOptions(options, {"A"});
    Build(
        options,
        [&](sdk::KZelScene* scene) {
            const sdk::kZelClassId material = sdk::KZelSurfaceMaterial::ClassId;
            // The connections were built twice, so a count of 1 shows that the second pass found
            // the existing connection and added nothing.
            EXPECT_EQ(Exported(scene, "Linked")->GetSrcObjectCount(material), 1);
            EXPECT_EQ(Exported(scene, "Hidden")->GetSrcObjectCount(material), 0);
            auto* child = static_cast<sdk::KZelNode*>(Exported(scene, "Child"));
            EXPECT_EQ(child->GetParent(), Exported(scene, "Parent"));
            // The same holds for the parent link: after two passes the parent has one child node,
            // not two.
            EXPECT_EQ(Exported(scene, "Parent")->GetSrcObjectCount(sdk::KZelNode::ClassId), 1);
        },
        false, [](SnapshotZelAM& plugin) { plugin.mConnectTwice = true; });
}

// Blind data: writer 0 keeps every block as a blob; other writers keep a block under 2048
// bytes as text.
TEST_F(ExportTest, BlindDataIsBinaryForWriter0)
{
    struct Case
    {
        int mWriter;
        size_t mBytes;
        sdk::EZelType mType;
    };
    // The last two rows stand on either side of the limit: 2047 bytes are still text, 2048 already
    // a blob. The first row has the same size as the second and differs only in the writer.
    const Case cases[] = {
        {0, 100, sdk::eZelTypeBlob},
        {1, 100, sdk::eZelTypeString},
        {1, 2047, sdk::eZelTypeString},
        {1, 2048, sdk::eZelTypeBlob},
    };
    MakeTakes({"A"});
    // The extra flag asks for the object data block. It stands beside the default flags because
    // passing a value replaces them.
    auto* thing = Add(new Storable<KObject>("Thing"), kExportable | kObjectHasObjectData);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mWriter) + " " + std::to_string(c.mBytes));
        thing->mBlockSize = c.mBytes;
        // The same object is used for each case, so its list is emptied; otherwise the first
        // entries would belong to an earlier build.
        thing->mKinds.clear();
        KZelOptions options;
        SaveOptions(options, {"A"});
        options.mFileFormat.Set(c.mWriter);
        Build(options, [&](sdk::KZelScene* scene) {
            sdk::KZelObject* object = Exported(scene, "Thing");
            ASSERT_NE(object, nullptr);
            for (const char* name : {"AnmoAttrBlindData", "AnmoRelationBlindData", "AnmoObjectBlindData"}) {
                const sdk::KZelProperty property = object->FindProperty(name, true);
                ASSERT_TRUE(property.IsValid()) << name;
                EXPECT_EQ(property.GetPropertyDataType().GetType(), c.mType) << name;
            }
        });
        // Properties, attribute data, relation data and object data, in the road's order.
        ASSERT_GE(thing->mKinds.size(), 4u);
        // The numbers are the kinds handed to ZelStore: the properties come first as 1, the
        // attribute data next as 2, and the object data, 16, closes the sequence.
        EXPECT_EQ(thing->mKinds[0], 1);
        EXPECT_EQ(thing->mKinds[1], 2);
        EXPECT_EQ(thing->mKinds.back(), 16);
    }
}

// Settings and takes.
TEST_F(ExportTest, NoSelectedTakeLeavesTheActiveStackName)
{
    MakeTakes({"A"});
    KZelOptions options;
    SaveOptions(options, {});
    Build(
        options,
        [&](sdk::KZelScene* scene) {
            // The name was put into the scene before the build. It survives because without a
            // selected take the export sets no active stack, not even an empty name.
            EXPECT_STREQ(scene->ActiveAnimStackName.Get().Buffer(), "kept");
            EXPECT_EQ(scene->GetTakeInfo("A"), nullptr);
            EXPECT_EQ(Exported(scene, "A"), nullptr);
        },
        false,
        [](SnapshotZelAM& plugin) {
            plugin.mBefore = [](sdk::KZelScene* scene) { scene->ActiveAnimStackName.Set(sdk::KString("kept")); };
        });
}

// The active stack in the file is the current take if it is selected, otherwise the first selected
// take. It is written under the stored name, which may differ from the take's name in the host.
TEST_F(ExportTest, TheCurrentTakeIsActiveWhenSelected)
{
    MakeTakes({"Early", "Now", "Late"});
    KScene& hostScene = KCore::TheOne().GetScene();
    // The current take is the middle one, so choosing it cannot be confused with choosing the
    // first or the last.
    hostScene.SetCurrentTake(hostScene.FindTake(1), true);
    for (bool currentSelected : {true, false}) {
        SCOPED_TRACE(currentSelected);
        KZelOptions options;
        // With "Early" and "Now" selected, the current take wins although it is second. With
        // "Early" and "Late" the current take is not in the file, and the first selected one is
        // used.
        SaveOptions(options, currentSelected ? std::vector<std::string>{"Early", "Now"}
                                             : std::vector<std::string>{"Early", "Late"});
        // Each stored name gets a suffix, so the checks can tell whether the export used the
        // stored name or the take's own.
        for (int i = 0; i < options.GetTakeCount(); ++i)
            options.GetTake(i)->mStoredName = options.GetTake(i)->mName + "Stored";
        Build(options, [&](sdk::KZelScene* scene) {
            EXPECT_STREQ(scene->ActiveAnimStackName.Get().Buffer(), currentSelected ? "NowStored" : "EarlyStored");
            // Every exported stack carries its stored name.
            EXPECT_NE(Exported(scene, "EarlyStored"), nullptr);
            EXPECT_EQ(Exported(scene, "Early"), nullptr);
        });
    }
}

// The title and author come from the host's scene information, the application's vendor, name and
// version from the plug-in. The original and last saved entries are filled alike, with one moment
// for both.
TEST_F(ExportTest, DocumentInformationNamesTheApplicationWithOneDateTime)
{
    MakeTakes({"A"});
    auto* info = Add(new KSceneInfo("SceneInfo"));
    info->SetTitle("Title");
    info->SetAuthor("Author");
    KZelOptions options;
    SaveOptions(options, {"A"});
    Build(options, [&](sdk::KZelScene* scene) {
        sdk::KZelDocumentInfo* document = scene->GetDocumentInfo();
        ASSERT_NE(document, nullptr);
        for (auto* text : {&document->Original_ApplicationVendor, &document->LastSaved_ApplicationVendor})
            EXPECT_STREQ(text->Get().Buffer(), "Brixtane");
        for (auto* text : {&document->Original_ApplicationName, &document->LastSaved_ApplicationName})
            EXPECT_STREQ(text->Get().Buffer(), "Animora");
        for (auto* text : {&document->Original_ApplicationVersion, &document->LastSaved_ApplicationVersion})
            EXPECT_STREQ(text->Get().Buffer(), "2012");
        EXPECT_TRUE(document->Original_DateTime_GMT.Get() == FixedClock());
        EXPECT_TRUE(document->LastSaved_DateTime_GMT.Get() == FixedClock());
        EXPECT_STREQ(document->mTitle.Buffer(), "Title");
        EXPECT_STREQ(document->mAuthor.Buffer(), "Author");
    });
}

// A keyed property gets its curves on the take's stack; an unkeyed bool its value alone.
TEST_F(ExportTest, TakeAnimationAndValuesOfPairedProperties)
{
    MakeTakes({"A"});
    KModelNull* null = Add(new KModelNull("Moving"));
    // This property can be animated but has no keys, which makes it the counterpart of the keyed
    // translation below: its value has to arrive without any curve.
    KProperty* flag = null->PropertyCreate("Flag", KDataTypeBool::DataType, kPropertyUser | kPropertyAnimatable, true);
    flag->SetDouble(1.0);
    KTake* take = KCore::TheOne().GetScene().FindTake(0);
    // The last argument asks for the node to be made, since a new take holds none for this
    // property. Its first child, Get(0), belongs to X and is the only one that gets a curve.
    KFCurveNode* node = take->GetAnimationNode(null->GetLclTranslationProperty(), 0, true);
    ASSERT_NE(node, nullptr);
    ASSERT_GT(node->GetCount(), 0);
    KFCurve* curve = node->Get(0)->FCurveCreate();
    curve->KeyAdd(KTime(0), 0.0f);
    curve->KeyAdd(KTime(KTime::kOneSecond), 10.0f);
    KZelOptions options;
    SaveOptions(options, {"A"});
    Build(options, [&](sdk::KZelScene* scene) {
        auto* moving = static_cast<sdk::KZelNode*>(Exported(scene, "Moving"));
        auto* stack = static_cast<sdk::KZelAnimStack*>(Exported(scene, "A"));
        ASSERT_NE(moving, nullptr);
        ASSERT_NE(stack, nullptr);
        auto* layer = static_cast<sdk::KZelAnimLayer*>(
            stack->GetMember(sdk::KZelCriteria::ObjectType(sdk::KZelAnimLayer::ClassId), 0));
        ASSERT_NE(layer, nullptr);
        // With false the curve node is only looked up, so a null result means that the export made
        // none on this layer.
        sdk::KZelAnimCurveNode* curves = moving->LclTranslation.GetCurveNode(layer, false);
        ASSERT_NE(curves, nullptr);
        sdk::KZelAnimCurve* x = curves->GetCurve(0);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->KeyGetCount(), 2);
        EXPECT_TRUE(moving->LclTranslation.GetFlag(sdk::ZelPropertyFlags::eZelAnimated));

        sdk::KZelProperty sdkFlag = moving->FindProperty("Flag", true);
        ASSERT_TRUE(sdkFlag.IsValid());
        bool value = false;
        sdkFlag.Get(&value, sdk::eZelTypeBool);
        EXPECT_TRUE(value);
        // The two flags are separate: the property stays animatable in the SDK but is not marked
        // animated, because no take holds a key for it.
        EXPECT_FALSE(sdkFlag.GetFlag(sdk::ZelPropertyFlags::eZelAnimated));
        EXPECT_TRUE(sdkFlag.GetFlag(sdk::ZelPropertyFlags::eZelAnimatable));
    });
}

// Every selected take gets the keys it holds and its own progress step per animated property,
// whichever take holds them: only a later take, only the first selected one, several, or only
// a take left out (then no take has curves, yet the property is animated).
TEST_F(ExportTest, EachSelectedTakeExportsItsOwnKeys)
{
    MakeTakes({"A", "B", "C"});
    KScene& scene = KCore::TheOne().GetScene();
    struct Case
    {
        const char* mName;
        std::vector<int> mKeyedIn;
    };
    // The numbers are take indexes, with 0 for A, 1 for B and 2 for C. A is left out of the save
    // below, so "KeyedInA" is the case with keys in no exported take.
    const Case cases[] = {{"KeyedInB", {1}}, {"KeyedInC", {2}}, {"KeyedInBAndC", {1, 2}}, {"KeyedInA", {0}}};
    // The value depends on the take: 11 for B and 21 for C. Keys exported into the wrong take
    // would show at once.
    const auto keyValue = [](int take) { return static_cast<float>(10 * take + 1); };
    for (const Case& c : cases) {
        KModelNull* model = Add(new KModelNull(c.mName));
        for (const int t : c.mKeyedIn) {
            KFCurveNode* node = scene.FindTake(t)->GetAnimationNode(model->GetLclTranslationProperty(), 0, true);
            ASSERT_NE(node, nullptr);
            node->Get(0)->FCurveCreate()->KeyAdd(KTime(0), keyValue(t));
        }
    }
    KZelOptions options;
    SaveOptions(options, {"B", "C"});
    KDialogScript::Clear();
    Build(options, [&](sdk::KZelScene* built) {
        for (const Case& c : cases) {
            auto* model = static_cast<sdk::KZelNode*>(Exported(built, c.mName));
            ASSERT_NE(model, nullptr) << c.mName;
            // The flag has to be set for "KeyedInA" too. The property counts as animated in the
            // host although its keys lie in a take that is not saved.
            EXPECT_TRUE(model->LclTranslation.GetFlag(sdk::ZelPropertyFlags::eZelAnimated)) << c.mName;
            for (const int t : {1, 2}) {
                const char* takeName = t == 1 ? "B" : "C";
                auto* stack = static_cast<sdk::KZelAnimStack*>(Exported(built, takeName));
                ASSERT_NE(stack, nullptr) << takeName;
                auto* layer = static_cast<sdk::KZelAnimLayer*>(
                    stack->GetMember(sdk::KZelCriteria::ObjectType(sdk::KZelAnimLayer::ClassId), 0));
                ASSERT_NE(layer, nullptr) << takeName;
                sdk::KZelAnimCurveNode* curves = model->LclTranslation.GetCurveNode(layer, false);
                const bool keyed = std::find(c.mKeyedIn.begin(), c.mKeyedIn.end(), t) != c.mKeyedIn.end();
                // This works both ways: a take with keys must have a curve node, and a take
                // without keys must not get an empty one.
                ASSERT_EQ(curves != nullptr, keyed) << c.mName << " in " << takeName;
                if (!keyed)
                    continue;
                sdk::KZelAnimCurve* x = curves->GetCurve(0);
                ASSERT_NE(x, nullptr) << c.mName << " in " << takeName;
                ASSERT_EQ(x->KeyGetCount(), 1) << c.mName << " in " << takeName;
                EXPECT_EQ(x->KeyGetValue(0), keyValue(t)) << c.mName << " in " << takeName;
            }
        }
    });
    for (const Case& c : cases) {
        const std::string caption = std::string("Export Object Animation: ") + c.mName;
        int steps = 0;
        for (int i = 0; i < KDialogScript::GetCallCount(); ++i) {
            const KDialogCall* call = KDialogScript::GetCall(i);
            steps += call->mKind == KDialogKind::eProgress && call->mTitle == "Step" && call->mText == caption.c_str();
        }
        // One step is counted for each selected take, B and C, and the number is the same wherever
        // the keys are. Steps given only to takes with keys would make it 1, or 0 for "KeyedInA".
        EXPECT_EQ(steps, 2) << c.mName;
    }
}

// A property keyed in two takes gets one curve node on each take's layer, with that take's
// keys: alone, and with a source object of its own before its animation is exported.
TEST_F(ExportTest, AKeyedPropertyGetsOneCurveNodePerTakeLayer)
{
    MakeTakes({"A", "B"});
    KScene& scene = KCore::TheOne().GetScene();
    KMaterial* paint = Add(new KMaterial("Paint"));
    struct Case
    {
        const char* mName;
        bool mSourced;
    };
    const Case cases[] = {{"Alone", false}, {"Sourced", true}};
    for (const Case& c : cases) {
        KModelNull* model = Add(new KModelNull(c.mName));
        // The material becomes a source of the translation itself, so the SDK property already has
        // a source when its curves are made. Finding the take's curve node must not depend on the
        // property having no other sources.
        if (c.mSourced)
            ASSERT_TRUE(model->GetLclTranslationProperty()->ConnectSrc(paint, 0));
        for (int t = 0; t < 2; ++t) {
            KFCurveNode* node = scene.FindTake(t)->GetAnimationNode(model->GetLclTranslationProperty(), 0, true);
            ASSERT_NE(node, nullptr);
            // Take 0 gets the value 1 and take 1 the value 2, so each layer's curve can be matched
            // to its take.
            node->Get(0)->FCurveCreate()->KeyAdd(KTime(0), static_cast<float>(t + 1));
        }
    }
    KZelOptions options;
    SaveOptions(options, {"A", "B"});
    Build(options, [&](sdk::KZelScene* built) {
        for (const Case& c : cases) {
            auto* model = static_cast<sdk::KZelNode*>(Exported(built, c.mName));
            ASSERT_NE(model, nullptr) << c.mName;
            const sdk::KZelProperty& translation = model->LclTranslation;
            EXPECT_EQ(translation.GetSrcObjectCount(sdk::KZelSurfaceMaterial::ClassId), c.mSourced ? 1 : 0) << c.mName;
            // There is one node for each of the two takes. More would mean that a node was made
            // twice, fewer that both takes share one.
            ASSERT_EQ(translation.GetSrcObjectCount(sdk::KZelAnimCurveNode::ClassId), 2) << c.mName;
            for (int t = 0; t < 2; ++t) {
                auto* stack = static_cast<sdk::KZelAnimStack*>(Exported(built, t == 0 ? "A" : "B"));
                ASSERT_NE(stack, nullptr);
                auto* layer = static_cast<sdk::KZelAnimLayer*>(
                    stack->GetMember(sdk::KZelCriteria::ObjectType(sdk::KZelAnimLayer::ClassId), 0));
                ASSERT_NE(layer, nullptr);
                int onLayer = 0;
                for (int i = 0; i < 2; ++i)
                    onLayer += layer->IsMember(translation.GetSrcObject(sdk::KZelAnimCurveNode::ClassId, i));
                // Of the two nodes exactly one may belong to this layer. Together with the total
                // of two, this shows that the nodes are divided between the takes and not both
                // placed on one layer.
                EXPECT_EQ(onLayer, 1) << c.mName << " in take " << t;
                sdk::KZelAnimCurveNode* curves = model->LclTranslation.GetCurveNode(layer, false);
                sdk::KZelAnimCurve* x = curves ? curves->GetCurve(0) : nullptr;
                ASSERT_NE(x, nullptr) << c.mName << " in take " << t;
                ASSERT_EQ(x->KeyGetCount(), 1);
                EXPECT_EQ(x->KeyGetValue(0), static_cast<float>(t + 1)) << c.mName << " in take " << t;
            }
        }
    });
}

// A stereo camera's eye given as a camera node becomes the stereo camera's own camera; the
// node goes.
TEST_F(ExportTest, StereoCameraTakesItsEyeCamerasFromTheirNodes)
{
    MakeTakes({"A"});
    KCameraStereo* stereo = Add(new KCameraStereo("Stereo"));
    KCamera* left = Add(new KCamera("Left"));
    // The eye is given through a reference property whose source is the camera, not through a
    // connection to the stereo camera itself.
    stereo->PropertyCreate("LeftCamera", KDataTypeReference::DataType, 0)->ConnectSrc(left);
    KZelOptions options;
    SaveOptions(options, {"A"});
    Build(options, [&](sdk::KZelScene* scene) {
        auto* node = static_cast<sdk::KZelNode*>(Exported(scene, "Stereo"));
        ASSERT_NE(node, nullptr);
        auto* camera = dynamic_cast<sdk::KZelCameraStereo*>(node->GetNodeAttribute());
        ASSERT_NE(camera, nullptr);
        ASSERT_NE(camera->GetLeftCamera(), nullptr);
        EXPECT_STREQ(camera->GetLeftCamera()->GetName(), "Left");
        // Only nodes are searched, because the camera taken over keeps the name "Left" and may
        // still be in the scene as an attribute.
        for (int i = 0; i < scene->GetSrcObjectCount(sdk::KZelNode::ClassId); ++i)
            EXPECT_STRNE(scene->GetSrcObject(sdk::KZelNode::ClassId, i)->GetName(), "Left");
    });
}

// Skins and their cluster links; the deformers of a mesh's geometry and of the mesh itself go
// to its SDK geometry.
TEST_F(ExportTest, SkinsClustersAndTheirGeometry)
{
    MakeTakes({"A"});
    KDeformerSkin* skin = Add(new KDeformerSkin("Skin"));
    skin->SetDeformAccuracy(80);
    KDeformerSkin* extra = Add(new KDeformerSkin("Extra"));
    KClusterLink* link = Add(new KClusterLink("Link"));
    link->SetCluster(new KCluster("Link"));
    link->GetCluster()->SetLinkMode(1);
    link->GetCluster()->AddControlPoint(4, 0.25f);
    link->GetCluster()->AddControlPoint(9, 0.75f);
    link->mUserDataId = "id";
    link->mUserData = "data";
    // The two matrices move along different axes, X by 2 and Y by 3, so the result shows which of
    // them went into it.
    link->mTransformLink.mData[3][0] = 2;        // the link's translation
    link->mTransform.mData[3][1] = 3;            // the transform's, applied first
    link->mTransformParent.mData[3][2] = 5;
    link->mTransformParentSet = true;
    Add(new Storable<KCharacterPose>("Stance"));
    Add(new KControlSetPlug("Controls"));
    Add(new KBindPose("Bound"));
    Add(new KGenericPose("Rest"));

    KGeometry* geometry = Add(new KGeometry("BodyShape"));
    KModelPolymesh* body = Add(KModelPolymesh::Create("Body", 0, false));
    body->SetGeometry(geometry);
    body->ConnectSrc(geometry);
    // One skin hangs on the geometry and the other on the model. Both have to arrive at the same
    // SDK mesh, which gives the count of two below.
    geometry->ConnectSrc(skin);
    body->ConnectSrc(extra);

    KZelOptions options;
    SaveOptions(options, {"A"});
    // The pointer is set just before the build and read after it. It lives outside both callbacks
    // because they share nothing else.
    sdk::KZelMesh* mesh = nullptr;
    Build(
        options,
        [&](sdk::KZelScene* scene) {
            auto* sdkSkin = dynamic_cast<sdk::KZelSkin*>(Exported(scene, "Skin"));
            ASSERT_NE(sdkSkin, nullptr);
            EXPECT_EQ(sdkSkin->GetDeformAccuracy(), 80);
            auto* cluster = dynamic_cast<sdk::KZelCluster*>(Exported(scene, "Link"));
            ASSERT_NE(cluster, nullptr);
            EXPECT_EQ(cluster->GetLinkMode(), sdk::KZelCluster::eAdditive);
            EXPECT_STREQ(cluster->GetUserDataID().Buffer(), "id");
            EXPECT_STREQ(cluster->GetUserData().Buffer(), "data");
            ASSERT_EQ(cluster->GetControlPointIndicesCount(), 2);
            EXPECT_EQ(cluster->GetControlPointIndices()[1], 9);
            EXPECT_EQ(cluster->GetControlPointWeights()[1], 0.75);
            sdk::KZelXMatrix matrix;
            cluster->GetTransformLinkMatrix(matrix);
            EXPECT_EQ(matrix.Double44()[3][0], 2);
            // The link matrix goes over as it is: 2 along X and nothing along Y.
            EXPECT_EQ(matrix.Double44()[3][1], 0);
            cluster->GetTransformMatrix(matrix);
            // The cluster's transform is the host's transform combined with the link's. The host's
            // own moves only along Y by 3, so the 2 along X comes from the link.
            EXPECT_EQ(matrix.Double44()[3][0], 2);
            EXPECT_EQ(matrix.Double44()[3][1], 3);
            ASSERT_TRUE(cluster->IsTransformParentSet());
            cluster->GetTransformParentMatrix(matrix);
            EXPECT_EQ(matrix.Double44()[3][2], 5);
            EXPECT_TRUE(Exported(scene, "Stance")->Is(sdk::KAmGeneric::ClassId));
            EXPECT_STREQ(Exported(scene, "Controls")->GetClassId().GetName(), "KZelControlSetPlug");
            auto* bound = dynamic_cast<sdk::KZelPose*>(Exported(scene, "Bound"));
            auto* rest = dynamic_cast<sdk::KZelPose*>(Exported(scene, "Rest"));
            ASSERT_TRUE(bound && rest);
            EXPECT_TRUE(bound->IsBindPose());
            EXPECT_FALSE(rest->IsBindPose());

            ASSERT_NE(mesh, nullptr);
            EXPECT_EQ(mesh->GetDeformerCount(), 2);
            auto* node = static_cast<sdk::KZelNode*>(Exported(scene, "Body"));
            ASSERT_NE(node, nullptr);
            // The node carries the very mesh that was registered beforehand, so the export looked
            // up the pair of the geometry and made no second mesh.
            EXPECT_EQ(node->GetNodeAttribute(), mesh);
        },
        false,
        [&](SnapshotZelAM& plugin) {
            // The geometry as the geometry export would pair it.
            plugin.mBefore = [&](sdk::KZelScene* scene) {
                mesh = sdk::KZelMesh::Create(scene, "BodyShape");
                plugin.RegisterAttributePair(mesh, geometry, false);
            };
        });
}

// A selection save that meets a selected piece of the story (a track, a clip, a shot or a
// timeline) takes both root timelines along when the options ask for the story; a root that
// is selected itself goes once.
TEST_F(ExportTest, ASelectedStoryPieceTakesTheStoryRootsAlong)
{
    MakeTakes({"A"});
    KTimelineX* action = Add(new Storable<KTimelineX>("Action"));
    KTimelineX* edit = Add(new Storable<KTimelineX>("Edit"));
    GetTimelineXManager()->SetRoot(0, action);
    // The manager holds the two roots at indexes 0 and 1. They are ordinary objects of the entity
    // too, so a root can be selected like any other piece.
    GetTimelineXManager()->SetRoot(1, edit);
    KObject* pieces[] = {Add(new Storable<KTimelineXTrack>("Track")), Add(new Storable<KClip>("Clip")),
                         Add(new Storable<KShot>("Shot"))};
    // This model stays selected in every case, so the selection is not empty when no story piece
    // is chosen.
    Add(new KModelNull("Chosen"))->SetSelected(true);

    struct Case
    {
        KObject* mSelected;
        int mStoryChoice;
        bool mRoots;
    };
    // The first four rows select a track, a clip, a shot and a root with the story choice 0. The
    // last two show what keeps the roots out: the choice 1 in spite of a selected clip, and no
    // selected story piece at all.
    const Case cases[] = {{pieces[0], 0, true}, {pieces[1], 0, true}, {pieces[2], 0, true}, {edit, 0, true},
                          {pieces[1], 1, false}, {nullptr, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mSelected ? c.mSelected->GetObjectName() : "nothing");
        SCOPED_TRACE(c.mStoryChoice);
        // Each round sets the selection of all five objects anew, so the piece selected before is
        // released. With a null entry all five are deselected.
        for (KObject* object : {static_cast<KObject*>(action), static_cast<KObject*>(edit), pieces[0], pieces[1],
                                pieces[2]})
            object->SetSelected(object == c.mSelected);
        KZelOptions options;
        SaveOptions(options, {"A"});
        options.mStoryChoice.Set(c.mStoryChoice);
        Build(
            options,
            [&](sdk::KZelScene* scene) {
                EXPECT_NE(Exported(scene, "Chosen"), nullptr);
                EXPECT_EQ(Exported(scene, "Action") != nullptr, c.mRoots);
                EXPECT_EQ(Exported(scene, "Edit") != nullptr, c.mRoots || c.mSelected == edit);
                int edits = 0;
                for (int i = 0; i < scene->GetSrcObjectCount(); ++i)
                    edits += std::string(scene->GetSrcObject(i)->GetName()) == "Edit";
                // When "Edit" is selected it qualifies twice, by its selection and as a root, and
                // still may appear only once.
                EXPECT_LE(edits, 1);
            },
            true);
    }
}

// A selection save takes the sub-deformers the selection uses along, as its deformers.
TEST_F(ExportTest, SelectionSaveTakesSubDeformersAlong)
{
    MakeTakes({"A"});
    KDeformerSkin* skin = Add(new KDeformerSkin("Skin"));
    KClusterLink* link = Add(new KClusterLink("Link"));
    // The cluster link is not connected to the model. It is reached only through the skin, so the
    // search has to follow the sources of a deformer as well.
    skin->ConnectSrc(link);
    KModelNull* chosen = Add(new KModelNull("Chosen"));
    chosen->SetSelected(true);
    chosen->ConnectSrc(skin);
    KZelOptions options;
    SaveOptions(options, {"A"});
    // Although it is named for materials, this option also decides whether the deformers go along;
    // 0 takes them.
    options.SetSceneOption("Materials", KSceneOption(0, true));
    Build(
        options,
        [&](sdk::KZelScene* scene) {
            EXPECT_NE(Exported(scene, "Skin"), nullptr);
            ASSERT_NE(Exported(scene, "Link"), nullptr);
            EXPECT_TRUE(Exported(scene, "Link")->Is(sdk::KZelCluster::ClassId));
        },
        true);
}

// A character's "GyrVersion" is its solver's version, 1.0 without a solver.
TEST_F(ExportTest, TheCharacterSolverGivesTheGyrVersion)
{
    MakeTakes({"A"});
    Add(new KCharacter("Plain"));
    // The version comes from the solver object, so 5.5 has to appear in the file unchanged, while
    // the character above has no solver and falls back to 1.0.
    Add(new KCharacter("Solved"))->SetSolver(std::make_shared<KCharacterSolver>(5.5));
    KZelOptions options;
    SaveOptions(options, {"A"});
    Build(options, [&](sdk::KZelScene* scene) {
        const std::pair<const char*, double> cases[] = {{"Plain", 1.0}, {"Solved", 5.5}};
        for (const auto& c : cases) {
            auto* character = dynamic_cast<sdk::KZelCharacter*>(Exported(scene, c.first));
            ASSERT_NE(character, nullptr) << c.first;
            EXPECT_EQ(character->GyrVersion.Get(), c.second) << c.first;
        }
    });
}

// An animation layer takes the host layer's bypass list: the SDK types of its data types.
TEST_F(ExportTest, AnimationLayersTakeTheirBypassList)
{
    MakeTakes({"A"});
    KTake* take = KCore::TheOne().GetScene().FindTake(0);
    ASSERT_TRUE(take->AddLayer("Extra", 3, false));
    KAnimationLayer* extra = take->FindLayerByID(3);
    // The take makes this layer itself, so it does not pass through Add and needs the exportable
    // flags set by hand.
    extra->SetObjectFlags(kExportable, true);
    extra->GetBlendModeBypass().Add(&KDataTypeBool::DataType);
    extra->GetBlendModeBypass().Add(&KDataTypeInteger::DataType);
    KZelOptions options;
    SaveOptions(options, {"A"});
    // The address is taken in the prepare step and used in the look. The plug-in is local to
    // Build, so the pointer must not be used after that call.
    SnapshotZelAM* exporter = nullptr;
    Build(
        options,
        [&](sdk::KZelScene*) {
            auto* layer = dynamic_cast<sdk::KZelAnimLayer*>(exporter->ExportObject(extra));
            ASSERT_NE(layer, nullptr);
            EXPECT_TRUE(layer->GetBlendModeBypass(sdk::eZelTypeBool));
            EXPECT_TRUE(layer->GetBlendModeBypass(sdk::eZelTypeInt));
            // A type that is not in the host's list stays off, so the export sets single types and
            // does not switch the bypass on as a whole.
            EXPECT_FALSE(layer->GetBlendModeBypass(sdk::eZelTypeDouble));
        },
        false, [&](SnapshotZelAM& plugin) { exporter = &plugin; });
}

// A polygon mesh that weighs shapes makes its missing animatable properties on its geometry,
// but for the first shape property; without shape properties every one goes on the node.
TEST_F(ExportTest, ShapePropertiesOfAMeshGoToItsGeometry)
{
    MakeTakes({"A"});
    for (bool shapes : {true, false}) {
        SCOPED_TRACE(shapes);
        const std::string name = shapes ? "Blended" : "Plain";
        KGeometry* geometry = Add(new KGeometry((name + "Shape").c_str()));
        KModelPolymesh* mesh = Add(KModelPolymesh::Create(name.c_str(), 0, false));
        mesh->SetGeometry(geometry);
        mesh->ConnectSrc(geometry);
        const uint32_t animatable = kPropertyUser | kPropertyAnimatable;
        // The four properties differ in one point each: two shape properties, one animatable
        // property that is no shape, and one that cannot be animated.
        KProperty* first = mesh->PropertyCreate("Smile", KDataTypeNumber::DataType, animatable, true);
        KProperty* second = mesh->PropertyCreate("Frown", KDataTypeNumber::DataType, animatable, true);
        mesh->PropertyCreate("Wobble", KDataTypeNumber::DataType, animatable, true);
        mesh->PropertyCreate("Label", KDataTypeNumber::DataType, kPropertyUser);
        if (shapes) {
            // The order matters: "Smile" is registered first and is therefore the shape property
            // that stays on the node, while "Frown" goes to the geometry.
            mesh->AddShapeProperty(first);
            mesh->AddShapeProperty(second);
        }
        KZelOptions options;
        SaveOptions(options, {"A"});
        sdk::KZelMesh* attribute = nullptr;
        Build(
            options,
            [&](sdk::KZelScene* scene) {
                auto* node = static_cast<sdk::KZelNode*>(Exported(scene, name.c_str()));
                ASSERT_NE(node, nullptr);
                ASSERT_EQ(node->GetNodeAttribute(), attribute);
                // With shapes, "Frown" and "Wobble" move to the geometry, while "Smile" as the
                // first shape and "Label" as not animatable stay on the node. Without shapes all
                // four stay on the node.
                const std::pair<const char*, bool> onGeometry[] = {
                    {"Smile", false}, {"Frown", shapes}, {"Wobble", shapes}, {"Label", false}};
                for (const auto& p : onGeometry) {
                    EXPECT_EQ(attribute->FindProperty(p.first, true).IsValid(), p.second) << p.first;
                    // Each property must be found in exactly one of the two places, so a copy on
                    // both sides counts as an error.
                    EXPECT_EQ(node->FindProperty(p.first, true).IsValid(), !p.second) << p.first;
                }
            },
            false,
            [&](SnapshotZelAM& plugin) {
                plugin.mBefore = [&](sdk::KZelScene* scene) {
                    attribute = sdk::KZelMesh::Create(scene, (name + "Shape").c_str());
                    plugin.RegisterAttributePair(attribute, geometry, false);
                };
            });
    }
}

// A model's node attributes travel with it: their connection to it is not rebuilt, where that
// of another object is.
TEST_F(ExportTest, NodeAttributeSourcesAreNoConnections)
{
    MakeTakes({"A"});
    KModelNull* model = Add(new KModelNull("Holder"));
    // The two sources are connected in the same way and differ only in class, so the class decides
    // whether the connection is rebuilt.
    model->ConnectSrc(Add(new Storable<KNodeAttribute>("Settings")));
    model->ConnectSrc(Add(new Storable<KFolder>("Bin")));
    KZelOptions options;
    SaveOptions(options, {"A"});
    Build(options, [&](sdk::KZelScene* scene) {
        sdk::KZelObject* holder = Exported(scene, "Holder");
        ASSERT_NE(holder, nullptr);
        // Both sources must exist in the SDK scene first; otherwise a missing connection could
        // simply mean a missing object.
        ASSERT_NE(Exported(scene, "Settings"), nullptr);
        ASSERT_NE(Exported(scene, "Bin"), nullptr);
        EXPECT_FALSE(holder->IsConnectedSrcObject(Exported(scene, "Settings")));
        EXPECT_TRUE(holder->IsConnectedSrcObject(Exported(scene, "Bin")));
    });
}

// A property a constraint drives is flagged animated whatever its own animation, keyed but
// left out of the animation, or not keyed; one no constraint drives is not.
TEST_F(ExportTest, ConstrainedPropertiesAreFlaggedAnimated)
{
    MakeTakes({"A"});
    KTake* take = KCore::TheOne().GetScene().FindTake(0);
    auto* constraint = Add(new Storable<KConstraint>("Aimer", "Aim"));
    KProperty* output = constraint->PropertyCreate("Result", KDataTypeNumber::DataType, 0);
    struct Case
    {
        const char* mName;
        bool mKeyed;
        bool mConstrained;
    };
    // The four rows combine the two conditions. "KeyedFree" shows that keys alone do not set the
    // flag here, and "StillDriven" that a constraint sets it without any key.
    const Case cases[] = {{"KeyedDriven", true, true}, {"KeyedFree", true, false},
                          {"StillDriven", false, true}, {"StillFree", false, false}};
    KZelOptions options;
    SaveOptions(options, {"A"});
    KEvaluationProperty* lastDriven = nullptr;
    for (const Case& c : cases) {
        KModelNull* model = Add(new KModelNull(c.mName));
        // This option leaves the model's animation out of the save while the model itself still
        // goes. The flag can then come only from the constraint.
        options.SetSceneOption(model, KSceneOption(0, false));
        KProperty* driven = model->PropertyCreate("Driven", KDataTypeNumber::DataType,
                                                  kPropertyUser | kPropertyAnimatable, true);
        if (c.mConstrained)
            driven->ConnectSrc(output);
        if (c.mKeyed)
            take->GetAnimationNode(driven, 0, true)->FCurveCreate()->KeyAdd(KTime(0), 1.0f);
        // The host's own answer is checked before the export, so a wrong flag later can be put
        // down to the export and not to the way the scene was set up.
        EXPECT_EQ(static_cast<KEvaluationProperty*>(driven)->IsConstrainted(false), c.mConstrained) << c.mName;
        if (c.mConstrained)
            lastDriven = static_cast<KEvaluationProperty*>(driven);
    }
    Build(options, [&](sdk::KZelScene* scene) {
        for (const Case& c : cases) {
            sdk::KZelObject* model = Exported(scene, c.mName);
            ASSERT_NE(model, nullptr) << c.mName;
            sdk::KZelProperty driven = model->FindProperty("Driven", true);
            ASSERT_TRUE(driven.IsValid()) << c.mName;
            // The flag follows the mConstrained column alone: it is true for the two driven rows
            // and false for the two free ones, whatever the keys.
            EXPECT_EQ(driven.GetFlag(sdk::ZelPropertyFlags::eZelAnimated), c.mConstrained) << c.mName;
        }
    });

    // Asked for valid constraints only, one that fails its check drives nothing.
    constraint->SetValid(false);
    // The connection still exists after the constraint becomes invalid, so the plain question is
    // answered as before. Only the call with true also looks at the constraint's validity.
    EXPECT_TRUE(lastDriven->IsConstrainted(false));
    EXPECT_FALSE(lastDriven->IsConstrainted(true));
}
