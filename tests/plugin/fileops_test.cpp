// The slots through which the host opens, imports, saves and exports: their dialogs, the
// application's state around them, and the file operation that frames each road.

#include "hostfixture.h"
#include "roadzelam.h"

#include "io/kzeliopluginregistry.h"
#include "manager/kzelsdkmanager.h"
#include "plugin/host/kapplication.h"
#include "plugin/host/kcharacter.h"
#include "plugin/host/kconfigfile.h"
#include "plugin/host/kfilepopup.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kprofiler.h"
#include "plugin/host/kprogress.h"
#include "plugin/host/kundomanager.h"
#include "plugin/host/kzelobject.h"
#include "plugin/zelamsdkmanager.h"
#include "scene/kzelscene.h"

#include <filesystem>
#include <string>
#include <vector>

namespace sdk = zelsdk_2012_0;

namespace {

// Drives the plug-in's file slots with queued dialog answers and checks what they leave behind. A
// test first queues answers through KDialogScript, then calls a slot on a RoadZelAM, whose preset
// answers decide how each road ends and whose mSeen keeps the state each road ran in. Afterwards
// it compares the recorded dialogs, the application log, the history file and the plug-in's own
// state. Answers must be queued before the call that uses them, in the order the dialogs appear.
class PluginFileOperations : public HostTest
{
protected:
    // Copies the entries into std::string so that the whole log can be compared with the vector
    // from Around, where an extra, missing or misplaced entry fails the test.
    std::vector<std::string> Log() const
    {
        std::vector<std::string> log;
        for (const KString& entry : KApplication_GetLog())
            log.emplace_back(entry.Buffer());
        return log;
    }
    // Reads the configuration anew on each call, so it sees what the slot has just written. A
    // missing key gives the default "", which makes an unwritten key and a cleared one look the
    // same.
    std::string History(const char* key) const
    {
        return KConfigFile("@History.txt", false).Get("ZEL", key, "").Buffer();
    }
    // A file that exists, marked read-only when asked.
    std::string MakeFile(const char* name, bool readOnly = false) const
    {
        const std::string path = mFiles / name;
        zeltest::WriteBytes(path, "old");
        // Setting permissions replaces the old ones, so naming just the three read bits also takes
        // away every write bit.
        if (readOnly)
            std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                                   std::filesystem::perms::others_read);
        return path;
    }
    // Dereferences the recorded call without a check, so index must be below
    // KDialogScript::GetCallCount().
    const KDialogCall& Call(int index) const { return *KDialogScript::GetCall(index); }

    zeltest::ScratchFolder mFiles;
    KEntityScene mScene{"Scene"};
};

// What happens around every open or save with a dialog, whatever its result.
std::vector<std::string> Around(const char* before, const char* after)
{
    // The file operation is the outermost frame and the device pause sits inside it. Tools resume
    // before browsing, the same order in which they were suspended, and the second event is sent
    // while the device is still paused. The first event is at index 2, which the merge test relies
    // on.
    return {"FileOperationBegin", "DevicePause",   std::string("Event:") + before, "Suspend:Tools",
            "Suspend:Browsing",   "Resume:Tools",  "Resume:Browsing",             std::string("Event:") + after,
            "DeviceRelease",      "FileOperationEnd"};
}

// The host is as it was before the operation: no flags, no transaction, no open state.
void ExpectOperationEnded(const ZelAM& plugin, const KEntity& scene)
{
    // These flags belong to the library and not to one plug-in, so a value left set would carry
    // over into the next operation.
    EXPECT_FALSE(KLib_GetLoadingWithPlugin());
    EXPECT_FALSE(KLib_GetPluginNativeIO());
    EXPECT_EQ(scene.GetTransactionDepth(), 0);
    EXPECT_EQ(plugin.GetSdkScene(), nullptr);
    EXPECT_EQ(plugin.GetStorable(), nullptr);
    EXPECT_EQ(plugin.GetEntity(), nullptr);
    // Only the path of the running operation is emptied. GetLastPath outlives the operation and
    // depends on its result, so the tests check it themselves.
    EXPECT_STREQ(plugin.GetFilePath(), "");
    EXPECT_EQ(plugin.GetPairCount(), 0);
    EXPECT_EQ(GetICinedex()->GetFileOperationDepth(), 0);
    EXPECT_FALSE(KEvaluateManager::TheOne().IsDevicePaused());
    EXPECT_FALSE(KDesktop_GetToolManager()->IsSuspended());
}

} // namespace

TEST_F(PluginFileOperations, AnswersOnlyTheFilePluginInterface)
{
    ZelAM plugin;
    for (int id : {0, 2389})
        EXPECT_EQ(plugin.IQuery(id, 0), &plugin) << id;
    // 2388 and 2390 are the neighbours of the accepted 2389, so a range test in place of an exact
    // match would fail here.
    for (int id : {-1, 1, 1001, 2388, 2390})
        EXPECT_EQ(plugin.IQuery(id, 0), nullptr) << id;
}

TEST_F(PluginFileOperations, OpenDialogListsTheFiveFormatsAndCancelEndsTheOperation)
{
    RoadZelAM plugin;
    KDialogScript::CancelFile();
    EXPECT_FALSE(plugin.OpenWithDialog(&mScene, nullptr, false));

    ASSERT_EQ(KDialogScript::GetCallCount(), 1);
    const KDialogCall& dialog = Call(0);
    EXPECT_EQ(dialog.mKind, KDialogKind::eFilePopup);
    EXPECT_EQ(dialog.mTitle, "Open File");
    // The expected labels are built from the registry's own descriptions, so rewording a
    // description does not break the test. What is fixed is the first, combined entry and the
    // order of the five extensions.
    const sdk::KZelIOPluginRegistry* registry = ZelAM_GetSdkManager()->GetIOPluginRegistry();
    std::vector<std::string> expected = {"All Supported Formats (*.zel;*.3ds;*.dae;*.dxf;*.obj)"};
    for (const char* extension : {"zel", "3ds", "dae", "dxf", "obj"}) {
        const int reader = registry->FindReaderIDByExtension(extension);
        // The id is used for a lookup on the next line, so an extension without a reader has to
        // stop the test here.
        ASSERT_GE(reader, 0) << extension;
        expected.emplace_back(registry->GetReaderFormatDescription(reader));
    }
    std::vector<std::string> labels;
    for (const KString& label : dialog.mChoices)
        labels.emplace_back(label.Buffer());
    EXPECT_EQ(labels, expected);

    EXPECT_TRUE(plugin.mSeen.empty());
    // Cancelling still sends both events and undoes each suspension; a listener cannot tell a
    // cancelled open from a finished one by this log.
    EXPECT_EQ(Log(), Around("PreFileOpen", "FileOpen"));
    ExpectOperationEnded(plugin, mScene);
    EXPECT_EQ(History("LastPath"), "");
}

TEST_F(PluginFileOperations, MergeNeitherRenamesTheSceneNorReportsACurrentFile)
{
    for (bool merge : {false, true}) {
        SCOPED_TRACE(merge ? "merge" : "open");
        // Both rounds read the log from its start, and the merge round expects no current file, so
        // nothing from the open round may remain.
        KHost_Reset();
        // Set after the reset and before each call, so the merge round can show that this name
        // survives.
        mScene.SetSceneFileName("earlier.zel");
        const std::string path = MakeFile("opened.zel");
        RoadZelAM plugin;
        KDialogScript::AnswerFile(path.c_str());
        ASSERT_TRUE(plugin.OpenWithDialog(&mScene, nullptr, merge));

        EXPECT_EQ(plugin.Roads(), (std::vector<std::string>{"ImportInitialize", merge ? "ImportInitializedFile:merge"
                                                                                       : "ImportInitializedFile"}));
        EXPECT_STREQ(mScene.GetSceneFileName(), merge ? "earlier.zel" : path.c_str());
        EXPECT_STREQ(GetICinedex()->GetCurrentFile(), merge ? "" : path.c_str());
        EXPECT_EQ(Log().at(2), merge ? "Event:PreFileMerge" : "Event:PreFileOpen");
        // A merge still counts as the last path used, in the history and in the plug-in, although
        // it changes neither the scene's name nor the current file.
        EXPECT_EQ(History("LastPath"), path);
        EXPECT_STREQ(plugin.GetLastPath(), path.c_str());
        ExpectOperationEnded(plugin, mScene);
    }
}

TEST_F(PluginFileOperations, EveryRoadRunsInsideOneFileOperationThatEndsWhateverItsResult)
{
    struct Case
    {
        const char* mName;
        bool mInitialize;
        bool mRoad;
        bool mExport;
    };
    const Case cases[] = {
        {"import", true, true, false},          {"import fails to initialise", false, true, false},
        {"import fails", true, false, false},   {"export", true, true, true},
        {"export fails to initialise", false, true, true}, {"export fails", true, false, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.mName);
        // Three rounds share each profiler stat and each expects a start count of 1, so counts
        // must not carry over from one round to the next.
        KHost_Reset();
        RoadZelAM plugin;
        plugin.mInitializeAnswer = test.mInitialize;
        plugin.mRoadAnswer = test.mRoad;
        KZelOptionsTake take;
        take.mName = "Take 001";
        // Gives the options a take to lose: the count of 0 checked below then shows that the
        // operation cleared the takes, on failure as well as on success.
        plugin.GetOptions()->AddTake(take);
        const std::string path = mFiles / "scene.zel";
        const bool result = test.mExport ? plugin.ExportToFile(path.c_str(), &mScene, nullptr, false, false, false)
                                         : plugin.ImportFile(path.c_str(), &mScene, nullptr, false, false);
        EXPECT_EQ(result, test.mInitialize && test.mRoad);
        // A failed initialise stops the second road from running. "import fails to initialise"
        // therefore records one entry, while "import fails" records two, because there the second
        // road runs and answers false.
        ASSERT_EQ(plugin.mSeen.size(), test.mInitialize ? 2u : 1u);
        for (const RoadZelAM::Seen& seen : plugin.mSeen) {
            SCOPED_TRACE(seen.mRoad);
            EXPECT_EQ(seen.mPath, path);
            EXPECT_TRUE(seen.mLoadingWithPlugin);
            EXPECT_TRUE(seen.mNativeIO);
            // One transaction is open during both roads, so the initialise road already runs
            // inside it and not before it.
            EXPECT_EQ(seen.mTransactions, 1);
            EXPECT_TRUE(seen.mScene);
            EXPECT_TRUE(seen.mStorable);
        }
        ExpectOperationEnded(plugin, mScene);
        EXPECT_EQ(plugin.GetOptions()->GetTakeCount(), 0);
        // The plug-in is new in each round, so an empty last path means that a failed road never
        // recorded its file.
        EXPECT_STREQ(plugin.GetLastPath(), result ? path.c_str() : "");
        // The stat is found by its exact text, so these strings must match the names used by the
        // profiled code letter for letter.
        const char* stat = test.mExport ? "ExportEndSDKScebeDestroy" : "ImportEndSDKScebeDestroy";
        KProfilerStat* destroyed = KProfiler::TheOne().GetStat(KProfiler::TheOne().GetStatIndex(stat, 0, ""));
        ASSERT_NE(destroyed, nullptr);
        // The stat is started once and stopped again even when a road fails, so the clean-up it
        // measures runs on each path.
        EXPECT_EQ(destroyed->GetStartCount(), 1);
        EXPECT_FALSE(destroyed->IsRunning());
    }
}

TEST_F(PluginFileOperations, BeginAndEndPairTheTransactionAndEmptyTheTables)
{
    ZelAM plugin;
    // Called directly here, so the test itself must pair it with EndFileOperation; the slots used
    // elsewhere do this on their own, apart from the two-phase and motion clip imports.
    ASSERT_TRUE(plugin.BeginFileOperation(&mScene, "scene.zel"));
    EXPECT_TRUE(KLib_GetLoadingWithPlugin());
    EXPECT_EQ(mScene.GetTransactionDepth(), 1);
    EXPECT_STREQ(plugin.GetStorable()->GetZel().PartialProjectGetFilePath(), "scene.zel");
    KObject host("Host");
    ASSERT_GE(plugin.RegisterObjectPair(plugin.GetSdkScene(), &host, nullptr), 0);
    plugin.EndFileOperation();
    ExpectOperationEnded(plugin, mScene);
    // The host object is still alive at this point, so the failed lookup comes from the emptied
    // table and not from the object's end.
    EXPECT_TRUE(plugin.GetHostToSdkMap().Find(&host) == nullptr);
}

TEST_F(PluginFileOperations, ImportWritesItsProfileLogBesideTheFileWhenTheHostLogs)
{
    // Must be set before the import, since the log belongs to that one operation.
    KProfiler::TheOne().SetFileLogging(true);
    RoadZelAM plugin;
    const std::string path = mFiles / "scene.zel";
    ASSERT_TRUE(plugin.ImportFile(path.c_str(), &mScene, nullptr, false, false));
    // The log's name is the full path with ".log" added, giving "scene.zel.log", while its heading
    // holds the file name without the folder. The comparison is exact, so any further stat written
    // by an import would have to be added here.
    EXPECT_EQ(zeltest::ReadBytes(path + ".log"),
              "Logging IO performance for: scene.zel\nImportEnd SDKScene Destroy: 1\n");
}

TEST_F(PluginFileOperations, ImportFromMemoryIsKnownAsInMemoryAndClearsTheUndoStack)
{
    // Puts a finished transaction on the undo stack, so that the count of 0 after the import shows
    // it was cleared.
    KUndoManager::TheOne().TransactionBegin("Move");
    KUndoManager::TheOne().TransactionEnd();
    RoadZelAM plugin;
    const char image[] = "image";
    ASSERT_TRUE(plugin.ImportFromMemory(image, sizeof image, &mScene, nullptr, false, false));
    EXPECT_EQ(plugin.Roads(), (std::vector<std::string>{"ImportInitializeMemory", "ImportInitializedFile"}));
    // With no file on disk the operation still needs a path, and this fixed name takes its place;
    // it also becomes the last path.
    EXPECT_EQ(plugin.mSeen.front().mPath, "in-memory.zel");
    EXPECT_EQ(KUndoManager::TheOne().GetCount(), 0);
    EXPECT_STREQ(plugin.GetLastPath(), "in-memory.zel");
    ExpectOperationEnded(plugin, mScene);
}

TEST_F(PluginFileOperations, OnlyAWholeSceneSaveRenamesTheSceneAndClearsItsModifiedState)
{
    for (bool selection : {false, true}) {
        SCOPED_TRACE(selection ? "selection" : "scene");
        // The whole-scene round changes both the name and the modified state, so both are set
        // again before the selection round.
        mScene.SetSceneFileName("earlier.zel");
        mScene.SetModified(true);
        RoadZelAM plugin;
        const std::string path = mFiles / "saved.zel";
        ASSERT_TRUE(plugin.ExportToFile(path.c_str(), &mScene, nullptr, selection, false, false));
        EXPECT_STREQ(mScene.GetSceneFileName(), selection ? "earlier.zel" : path.c_str());
        // Saving a selection leaves the rest of the scene unsaved, so the scene has to stay
        // modified.
        EXPECT_EQ(mScene.IsModified(), selection);
        EXPECT_STREQ(plugin.GetLastPath(), path.c_str());
    }
}

TEST_F(PluginFileOperations, OneTakePerFileForgetsTheLastPath)
{
    RoadZelAM plugin;
    // The export succeeds, so the empty last path follows from this option: without it, a
    // successful export records its path.
    plugin.GetOptions()->mOneTakePerFile.Set(true);
    ASSERT_TRUE(plugin.ExportToFile((mFiles / "takes.zel").c_str(), &mScene, nullptr, false, false, false));
    EXPECT_STREQ(plugin.GetLastPath(), "");
}

TEST_F(PluginFileOperations, ReadOnlyTargetIsRefusedUntilTheUserCancels)
{
    const std::string readOnly = MakeFile("locked.zel", true);
    RoadZelAM plugin;
    // Queues three answers per round: the file, the overwrite question and the refusal. Message
    // answers count buttons from 1, so 1 is "Ok", which leads back to the file dialog, and 2 is
    // "Cancel", which ends the save.
    for (int round = 0; round < 2; ++round) {
        KDialogScript::AnswerFile(readOnly.c_str());
        KDialogScript::AnswerMessage(1); // overwrite: yes
        KDialogScript::AnswerMessage(round == 0 ? 1 : 2);
    }
    EXPECT_FALSE(plugin.SaveWithDialog(&mScene, nullptr, false, true));

    ASSERT_EQ(KDialogScript::GetCallCount(), 6);
    for (int round = 0; round < 2; ++round) {
        // Each round takes three calls, so round 1 starts at index 3 and its refusal is call 5,
        // the last of the six.
        EXPECT_EQ(Call(3 * round).mTitle, "Save File");
        EXPECT_EQ(Call(3 * round + 1).mTitle, "ZEL Save");
        const KDialogCall& refusal = Call(3 * round + 2);
        EXPECT_EQ(refusal.mTitle, "Error");
        EXPECT_EQ(refusal.mText, "Unable to save the file because it is marked as read-only. Please choose a "
                                 "different file name.");
        ASSERT_EQ(refusal.mChoices.size(), 2u);
        EXPECT_EQ(refusal.mChoices[0], "Ok");
        EXPECT_EQ(refusal.mChoices[1], "Cancel");
    }
    EXPECT_TRUE(plugin.mSeen.empty());
    // The file dialog appeared twice, yet the log holds a single frame: the retry runs inside one
    // operation and does not send the events again.
    EXPECT_EQ(Log(), Around("PreFileSave", "FileSave"));
    ExpectOperationEnded(plugin, mScene);
}

TEST_F(PluginFileOperations, SaveAfterARefusalWritesTheFileChosenNext)
{
    const std::string readOnly = MakeFile("locked.zel", true);
    const std::string writable = mFiles / "new.zel";
    RoadZelAM plugin;
    KDialogScript::AnswerFile(readOnly.c_str());
    KDialogScript::AnswerMessage(1);
    KDialogScript::AnswerMessage(1);
    // This file does not exist yet, so no overwrite answer is queued after it, unlike for the
    // locked one.
    KDialogScript::AnswerFile(writable.c_str());
    ASSERT_TRUE(plugin.SaveWithDialog(&mScene, nullptr, false, true));
    ASSERT_EQ(plugin.Roads(), (std::vector<std::string>{"ExportInitialize", "ExportFile"}));
    EXPECT_EQ(plugin.mSeen.front().mPath, writable);
    EXPECT_STREQ(mScene.GetSceneFileName(), writable.c_str());
    EXPECT_STREQ(GetICinedex()->GetCurrentFile(), writable.c_str());
    EXPECT_STREQ(KToolKit_GetApplication()->GetCurrentFile(), writable.c_str());
    EXPECT_EQ(History("LastPath"), writable);
}

TEST_F(PluginFileOperations, SceneWithAFileSavesWithoutADialogToItsWholePath)
{
    // Far past the 256 bytes a name once had.
    std::string folder = mFiles.Path();
    // Each pass adds 61 characters, so a 40-character scratch path grows to 406 in six passes.
    // Splitting the length over folders of 60 characters keeps each single name within usual file
    // system limits.
    while (folder.size() < 400)
        folder += "/" + std::string(60, 'd');
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/scene.zel";
    mScene.SetSceneFileName(path.c_str());
    RoadZelAM plugin;
    ASSERT_TRUE(plugin.SaveWithDialog(&mScene, nullptr, false, false));
    EXPECT_EQ(KDialogScript::GetCallCount(), 0);
    ASSERT_FALSE(plugin.mSeen.empty());
    EXPECT_EQ(plugin.mSeen.front().mPath, path);

    // Options that ask for a file name bring the dialog back, and get its settings.
    KZelOptions options;
    options.mAskForFileName.Set(true);
    // Starts at 1 so that the 0 checked below shows the value was overwritten, even though the
    // dialog is cancelled.
    options.mFileFormat.Set(1);
    KDialogScript::CancelFile();
    EXPECT_FALSE(plugin.SaveWithDialog(&mScene, &options, false, false));
    EXPECT_EQ(Call(0).mTitle, "Save File");
    EXPECT_EQ(options.mFileFormat.Get(), 0); // "Format" is "BINARY" in the configuration
}

TEST_F(PluginFileOperations, FreeSpaceBelowTheThresholdLetsTheUserStopTheExport)
{
    // Shifting by 20 turns megabytes into bytes: 299 becomes 313,524,224, which the warning shows
    // again as 299 M.
    zelsdk_2012_0::platform::OverrideAvailableDiskSpace(true, 299ull << 20);
    RoadZelAM plugin;
    KDialogScript::AnswerMessage(2);
    EXPECT_FALSE(plugin.ExportToFile((mFiles / "scene.zel").c_str(), &mScene, nullptr, false, false, false));
    // The space is checked after the export is initialised and before anything is written, so
    // stopping here must still end an operation that is already open.
    EXPECT_EQ(plugin.Roads(), std::vector<std::string>{"ExportInitialize"});
    ASSERT_EQ(KDialogScript::GetCallCount(), 1);
    EXPECT_EQ(Call(0).mTitle, "Warning");
    EXPECT_EQ(Call(0).mText, "Low Disk Space, Only 299 M Available.");
    ExpectOperationEnded(plugin, mScene);
}

TEST_F(PluginFileOperations, SaveCharacterSelectsItsModelsAroundTheExportAndAnswersTheExportsResult)
{
    KCharacter character("Hero");
    KModel* hips = KModelNull::Create("Hips");
    KModel* rig = KModelNull::Create("Rig");
    KModel* other = KModelNull::Create("Other");
    // SaveCharacter takes no scene argument, so the models go into the main entity and not into
    // mScene.
    for (KModel* model : {hips, rig, other})
        KEntity_GetMain()->ObjectAdd(model);
    character.AddModel(hips, KCharacter::eSkeleton);
    character.AddModel(rig, KCharacter::eControlRig);
    character.SetInputType(KCharacter::eInputCharacter);
    // Selected beforehand and not part of the character, so it shows whether
    // mCharacterDeselectFirst takes effect.
    other->SetSelected(true);

    for (bool exported : {true, false}) {
        SCOPED_TRACE(exported ? "exported" : "export fails");
        // The history outlasts a round. Without this, the failing round would read the path stored
        // by the successful one.
        KConfigFile("@History.txt", true).Set("ZEL", "LastPathCharacter", "");
        RoadZelAM plugin;
        plugin.mRoadAnswer = exported;
        KZelOptions options;
        options.mCharacterSkeleton.Set(true);
        options.mCharacterControlRig.Set(true);
        options.mCharacterDeselectFirst.Set(true);
        std::vector<bool> selected;
        int inputType = -1;
        bool active = false;
        // Selection and input are changed only for the length of the export, so they have to be
        // captured while a road runs; after SaveCharacter returns they can no longer be seen.
        plugin.mDuringRoad = [&] {
            selected = {hips->IsSelected(), rig->IsSelected(), other->IsSelected()};
            inputType = character.GetInputType();
            active = character.GetActiveInput();
        };
        const std::string path = mFiles / "hero.zel";
        EXPECT_EQ(plugin.SaveCharacter(path.c_str(), &character, &options), exported);
        EXPECT_EQ(KDialogScript::GetCallCount(), 0);
        EXPECT_EQ(selected, (std::vector<bool>{true, true, false}));
        EXPECT_EQ(inputType, KCharacter::eInputControlRig);
        EXPECT_TRUE(active);
        EXPECT_TRUE(plugin.GetOptions()->mSelectionSave.Get());
        EXPECT_FALSE(plugin.GetOptions()->mGlobalLighting.Get());
        // The input type and its active state are put back, but the selection is not: all three
        // models end up deselected, including the one selected before the first call.
        EXPECT_EQ(character.GetInputType(), KCharacter::eInputCharacter);
        EXPECT_FALSE(character.GetActiveInput());
        EXPECT_FALSE(hips->IsSelected() || rig->IsSelected() || other->IsSelected());
        EXPECT_EQ(History("LastPathCharacter"), exported ? path : "");
    }
}

TEST_F(PluginFileOperations, SaveCharacterWithoutOptionsAsksForTheFileAndTheOptions)
{
    // Names a different folder from the path passed in below, so the test can tell which of the
    // two the dialog starts from. The file name is dropped, leaving "old/".
    KConfigFile("@History.txt", true).Set("ZEL", "LastPathCharacter", (mFiles / "old/hero.zel").c_str());
    RoadZelAM plugin;
    const std::string path = mFiles / "chosen.zel";
    KDialogScript::AnswerFile(path.c_str());
    KDialogScript::AnswerForm(true);
    ASSERT_TRUE(plugin.SaveCharacter((mFiles / "given.zel").c_str(), nullptr, nullptr));
    ASSERT_EQ(KDialogScript::GetCallCount(), 2);
    EXPECT_EQ(std::string(Call(0).mText.Buffer()), mFiles / "old/"); // the character folder first
    EXPECT_EQ(Call(1).mKind, KDialogKind::eForm);
    EXPECT_EQ(Call(1).mTitle, "Save Selection Options");
    // The file chosen in the dialog wins over the path passed as an argument.
    EXPECT_EQ(plugin.mSeen.front().mPath, path);

    // A cancelled options form saves nothing.
    plugin.mSeen.clear();
    KDialogScript::AnswerFile(path.c_str());
    KDialogScript::AnswerForm(false);
    EXPECT_FALSE(plugin.SaveCharacter(path.c_str(), nullptr, nullptr));
    EXPECT_TRUE(plugin.mSeen.empty());
}

TEST_F(PluginFileOperations, FormatFiltersListOnlyTheFormatsPluginLibrariesAdded)
{
    struct Formats
    {
        static void* Info(sdk::KZelIOPluginRegistry::KInfoRequest request, int)
        {
            // The lists end with a null pointer and are static, because the caller receives plain
            // pointers that must stay valid after this function returns.
            static const char* extensions[] = {"fxw", nullptr};
            static const char* descriptions[] = {"Fixture W (*.fxw)", nullptr};
            if (request == sdk::KZelIOPluginRegistry::eRequestExtensions)
                return extensions;
            return request == sdk::KZelIOPluginRegistry::eRequestDescriptions ? descriptions : nullptr;
        }
    };
    sdk::KZelIOPluginRegistry* registry = ZelAM_GetSdkManager()->GetIOPluginRegistry();
    int writer = -1;
    int reader = -1;
    int count = 0;
    registry->RegisterWriter(nullptr, &Formats::Info, writer, count);
    registry->RegisterReader(nullptr, &Formats::Info, reader, count);
    ASSERT_GE(writer, 0);
    ASSERT_GE(reader, 0);

    ZelAM plugin;
    for (bool exporting : {true, false}) {
        KtFilePopup* popup = KtFilePopupCreate();
        KArrayTemplate<int, 0> ids;
        // An id already in the array shows that the filters add to it: 7 stays at index 0 and the
        // new format lands at index 1.
        ids.Add(7);
        if (exporting)
            plugin.GetExportFormatFilters(popup, &ids);
        else
            plugin.GetImportFormatFilters(popup, &ids);
        ASSERT_EQ(ids.GetCount(), 2);
        EXPECT_EQ(ids[1], exporting ? writer : reader);
        ASSERT_EQ(popup->GetFilterCount(), 1);
        // The label is the pattern, a space and the description, so "*.fxw" appears twice here.
        // The popup's own filter id stays -1; the format's id is found in ids.
        EXPECT_STREQ(popup->GetFilterLabel(0), "*.fxw Fixture W (*.fxw)");
        EXPECT_STREQ(popup->GetFilterPattern(0), "*.fxw");
        EXPECT_EQ(popup->GetFilterId(0), -1);
        popup->Destroy();
    }
}

TEST_F(PluginFileOperations, TwoPhaseImportStaysOpenUntilFinishLoad)
{
    const std::string path = mFiles / "hero.zel";
    RoadZelAM plugin;
    ASSERT_TRUE(plugin.ImportFileToHost(path.c_str(), &mScene, nullptr, true, false, true, false));
    EXPECT_EQ(plugin.Roads(),
              (std::vector<std::string>{"ImportInitialize", "ImportFileToSdkScene", "RunImportSteps"}));
    // Success leaves four things open for the second phase: the SDK scene, the loading flag, the
    // transaction and the scene's load. The caller has to close them with FinishLoad.
    EXPECT_NE(plugin.GetSdkScene(), nullptr);
    EXPECT_TRUE(KLib_GetLoadingWithPlugin());
    EXPECT_EQ(mScene.GetTransactionDepth(), 1);
    EXPECT_TRUE(mScene.IsLoading());
    std::vector<std::string> progress;
    for (int i = 0; i < KDialogScript::GetCallCount(); ++i)
        progress.push_back(std::string(Call(i).mTitle.Buffer()) + ":" + Call(i).mText.Buffer());
    // Progress steps are recorded among the dialog calls as title and text. "Begin" has no
    // matching "End" yet, because the progress also runs on until FinishLoad.
    EXPECT_EQ(progress, (std::vector<std::string>{"Begin:ZELSDK", "Caption:Importing file " + path, "Steps:4", "Step:"}));

    plugin.FinishLoad();
    EXPECT_FALSE(mScene.IsLoading());
    EXPECT_EQ(mScene.GetLoadEndCount(), 1);
    EXPECT_EQ(Call(KDialogScript::GetCallCount() - 1).mTitle, "End");
    ExpectOperationEnded(plugin, mScene);

    // A failed read ends everything at once, and no load began.
    plugin.mRoadAnswer = false;
    EXPECT_FALSE(plugin.ImportFileToHost(path.c_str(), &mScene, nullptr, false, false, true, false));
    // Both counts still stand at 1 from the first import: the load begins only after a successful
    // read, so a failure has no load to end.
    EXPECT_EQ(mScene.GetLoadBeginCount(), 1);
    EXPECT_EQ(mScene.GetLoadEndCount(), 1);
    EXPECT_FALSE(KGetGlobalProgress(true)->IsRunning());
    ExpectOperationEnded(plugin, mScene);
}

TEST_F(PluginFileOperations, MotionClipImportLeavesItsOperationOpenWithoutAHostScene)
{
    RoadZelAM plugin;
    const std::string path = mFiles / "walk.zel";
    ASSERT_TRUE(plugin.ImportFileForMotionClip(path.c_str()));
    EXPECT_EQ(plugin.Roads(), (std::vector<std::string>{"ImportInitialize", "ImportInitializedFile"}));
    EXPECT_TRUE(plugin.mSeen.back().mNativeIO);
    // Native IO is on only while the road runs, whereas the loading flag stays set until
    // EndFileOperation.
    EXPECT_FALSE(KLib_GetPluginNativeIO());
    EXPECT_NE(plugin.GetSdkScene(), nullptr);
    EXPECT_EQ(plugin.GetEntity(), nullptr);
    EXPECT_STREQ(plugin.GetFilePath(), path.c_str());
    // The caller must end this operation itself, whatever the import answered; the failing case
    // below needs the same call.
    plugin.EndFileOperation();
    EXPECT_FALSE(KLib_GetLoadingWithPlugin());

    // The roads are not built yet: the plain plug-in reads nothing, and still leaves it open.
    ZelAM unbuilt;
    EXPECT_FALSE(unbuilt.ImportFileForMotionClip(path.c_str()));
    EXPECT_NE(unbuilt.GetSdkScene(), nullptr);
    unbuilt.EndFileOperation();
}
