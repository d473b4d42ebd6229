// Loading character animation from native files onto a host character: the file loop, the
// messages, the control rig and the failures. The conversion steps of the import are replaced
// by a test double that maps the file's character to a host character of the test.

#include "hostfixture.h"

#include "io/kzelexporter.h"
#include "manager/kzelsdkmanager.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "plugin/host/kactor.h"
#include "plugin/host/kanimationstack.h"
#include "plugin/host/kapplication.h"
#include "plugin/host/kcharacter.h"
#include "plugin/host/kcharacterload.h"
#include "plugin/host/kconfigfile.h"
#include "plugin/host/kdialogscript.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kfilepath.h"
#include "plugin/host/kmergemanager.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kscene.h"
#include "plugin/host/kzeloptions.h"
#include "plugin/zelam.h"
#include "plugin/zelamcharacteranimation.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "support/scratchfolder.h"

#include <algorithm>
#include <string>
#include <vector>

namespace sdk = zelsdk_2012_0;

namespace {

/// The import steps stand in: each import is noted by its file name, a file named in mFailing
/// fails, and the file's character (made here) maps to mSource when there is one.
class CharacterZelAM : public ZelAM
{
public:
    std::vector<std::string> mImported;
    std::string mFailing;
    KCharacter* mSource = nullptr;

protected:
    bool RunImportSteps(bool) override
    {
        const std::string name = ExtractFileName(GetFilePath(), true).Buffer();
        mImported.push_back(name);
        if (name == mFailing)
            return false;
        if (mSource) {
            sdk::KZelCharacter* character = sdk::KZelCharacter::Create(GetSdkScene(), "Hero");
            GetSdkToHostMap().Insert(character, mSource);
        }
        return true;
    }
};

class PluginCharacterAnimation : public HostTest
{
protected:
    std::string Write(const char* name)
    {
        sdk::KZelSdkManager* manager = ZelAM_GetSdkManager();
        sdk::KZelScene* scene = sdk::KZelScene::Create(manager, "");
        scene->GetRootNode()->AddChild(sdk::KZelNode::Create(scene, "Hips"));
        sdk::KZelExporter* exporter = sdk::KZelExporter::Create(manager, "");
        const std::string path = mFiles / name;
        EXPECT_TRUE(exporter->Initialize(path.c_str(), 1, manager->GetIOSettings()));
        EXPECT_TRUE(exporter->Export(scene));
        exporter->Destroy();
        scene->Destroy();
        return path;
    }

    bool Logged(const char* entry) const
    {
        const std::vector<KString>& log = KCharacterLoad_GetLog();
        return std::find(log.begin(), log.end(), KString(entry)) != log.end();
    }

    /// The last message shown.
    const KDialogCall* LastMessage() const
    {
        for (int i = KDialogScript::GetCallCount() - 1; i >= 0; --i) {
            const KDialogCall* call = KDialogScript::GetCall(i);
            if (call->mKind == KDialogKind::eMessage)
                return call;
        }
        return nullptr;
    }

    /// Everything a load switches is back as it was.
    void ExpectRestored(const char* sceneFileName) const
    {
        EXPECT_FALSE(KLib_IsApplicationLocked());
        EXPECT_FALSE(KLib_IsApplicationMerging());
        EXPECT_TRUE(KLib_AreDisplayWarningsEnabled());
        EXPECT_EQ(KConstraint_GetConnectorReleaseDepth(), 0);
        EXPECT_FALSE(KDesktop_GetToolManager()->IsSuspended());
        EXPECT_STREQ(KEntity_GetMain()->GetSceneFileName(), sceneFileName);
        EXPECT_EQ(KCharacter_GetBaseManager()->GetKeyingMode(), 2);
    }

    zeltest::ScratchFolder mFiles;
    KCharacter mTarget{"Target"};
    KCharacter mSource{"Source"};
    KZelOptions mOptions;
    CharacterZelAM mPlugin;
};

TEST_F(PluginCharacterAnimation, WithoutACharacterTheUserIsAskedToSelectOne)
{
    const std::string path = Write("a.zel");
    KDialogScript::AnswerMessage(1);
    EXPECT_TRUE(mPlugin.LoadCharacterAnimation(path.c_str(), nullptr, &mOptions, nullptr));
    const KDialogCall* message = LastMessage();
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message->mTitle.Buffer(), "ZEL Save");
    EXPECT_STREQ(message->mText.Buffer(), "Please select a character in the Character Controls Window.");
    EXPECT_TRUE(mPlugin.mImported.empty());
    EXPECT_FALSE(Logged("Lock:1"));
}

TEST_F(PluginCharacterAnimation, ChosenFilesLoadInNameOrderOntoTheCurrentCharacter)
{
    const std::string b = Write("b.zel");
    const std::string a = Write("a.zel");
    SetCurrentCharacter(&mTarget);
    KCharacter_GetBaseManager()->SetKeyingMode(2);
    KEntity_GetMain()->SetSceneFileName("/scenes/current.zel");
    KDialogScript::AnswerFiles({KString(b.c_str()), KString(a.c_str())});
    EXPECT_TRUE(mPlugin.LoadCharacterAnimation(nullptr, nullptr, &mOptions, nullptr));
    EXPECT_EQ(mPlugin.mImported, (std::vector<std::string>{"a.zel", "b.zel"}));
    EXPECT_TRUE(Logged(("AssetEnd:" + a + ":1").c_str()));
    // The dialog allowed several native files and started from the scene's file.
    const KDialogCall* popup = nullptr;
    for (int i = 0; i < KDialogScript::GetCallCount(); ++i) {
        if (KDialogScript::GetCall(i)->mKind == KDialogKind::eFilePopup)
            popup = KDialogScript::GetCall(i);
    }
    ASSERT_NE(popup, nullptr);
    EXPECT_STREQ(popup->mTitle.Buffer(), "Open File(s)");
    EXPECT_STREQ(popup->mText.Buffer(), "/scenes/current.zel");
    EXPECT_TRUE(popup->mMultiple);
    ASSERT_EQ(popup->mChoices.size(), 1u);
    EXPECT_STREQ(popup->mChoices[0].Buffer(), "*.zel");
    // The first file chosen is remembered for the next dialog.
    EXPECT_STREQ(KConfigFile("@History.txt", false).Get("ZEL", "LastPathCharacter", "").Buffer(), b.c_str());
    ExpectRestored("/scenes/current.zel");
    EXPECT_EQ(mTarget.GetSettleCount(0), 0);
}

TEST_F(PluginCharacterAnimation, ASourceWithoutControlRigIsCountedAsAnError)
{
    const std::string path = Write("c.zel");
    KCharacter_GetBaseManager()->SetKeyingMode(2);
    mPlugin.mSource = &mSource;
    mOptions.mCharacterControlRig.Set(true);
    KDialogScript::AnswerMessage(1);
    EXPECT_FALSE(mPlugin.LoadCharacterAnimation(path.c_str(), &mTarget, &mOptions, nullptr));
    // Imported once for the rig and once for the animation.
    EXPECT_EQ(mPlugin.mImported, (std::vector<std::string>{"c.zel", "c.zel"}));
    EXPECT_TRUE(Logged("ReplaceRig:1"));
    EXPECT_EQ(mTarget.InputGet(0), &mSource);
    const KDialogCall* message = LastMessage();
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message->mTitle.Buffer(), "Error Loading File(s)");
    EXPECT_STREQ(message->mText.Buffer(), "c.zel : The operation could not be successfully completed because:\n"
                                          "    - There is no Control rig in the source file.\n"
                                          "\n1 error(s)");
    ExpectRestored("");
}

TEST_F(PluginCharacterAnimation, AFirstFileThatFailsToImportStopsTheLoad)
{
    const std::string a = Write("a.zel");
    const std::string b = Write("b.zel");
    KCharacter_GetBaseManager()->SetKeyingMode(2);
    mPlugin.mFailing = "a.zel";
    KDialogScript::AnswerFiles({KString(a.c_str()), KString(b.c_str())});
    mOptions.mAskForFileName.Set(true);
    EXPECT_FALSE(mPlugin.LoadCharacterAnimation(a.c_str(), &mTarget, &mOptions, nullptr));
    EXPECT_EQ(mPlugin.mImported, (std::vector<std::string>{"a.zel"}));
    EXPECT_TRUE(Logged(("AssetEnd:" + a + ":0").c_str()));
    EXPECT_FALSE(Logged(("AssetBegin:" + b).c_str()));
    EXPECT_EQ(LastMessage(), nullptr);
    ExpectRestored("");
}

TEST_F(PluginCharacterAnimation, AnAdaptedControlRigSettlesTheCharacterInEveryTake)
{
    const std::string path = Write("rig.zel");
    KCharacter_GetBaseManager()->SetKeyingMode(2);
    KModelNull rigModel("Ctrl");
    mSource.AddModel(&rigModel, KCharacter::eControlRig);
    mTarget.CreateControlSetPlug();
    mPlugin.mSource = &mSource;
    KScene& scene = KCore::TheOne().GetScene();
    scene.TakeAdd(scene.CreateTake("Walk"));
    scene.TakeAdd(scene.CreateTake("Run"));
    mOptions.mCharacterControlRig.Set(true);
    mOptions.mCharacterControlSetAdaptFirst.Set(true);
    mOptions.mCharacterLoadMode.Set(1);
    EXPECT_TRUE(mPlugin.LoadCharacterAnimation(path.c_str(), &mTarget, &mOptions, nullptr));
    EXPECT_TRUE(Logged("Adapt:1:0"));
    ASSERT_GE(scene.TakeGetCount(), 2);
    EXPECT_EQ(mTarget.GetSettleCount(0), scene.TakeGetCount());
    EXPECT_EQ(mTarget.GetSettleCount(2), scene.TakeGetCount());
    EXPECT_EQ(mTarget.GetModels(KCharacter::eControlRig).size(), 1u);
    // Load mode 1 retargets and ends on the control rig as input.
    EXPECT_EQ(mTarget.GetInputType(), KCharacter::eInputControlRig);
    ExpectRestored("");
}

// The base class answers the hooks without asking: conflicts cancel unless accepted.
TEST_F(PluginCharacterAnimation, TheSilentFormCancelsOnConflictsUnlessAccepted)
{
    KZELCharacterAnimation silent(&mPlugin);
    EXPECT_EQ(silent.GetConflictMode(), 1);
    EXPECT_FALSE(silent.IsCancelled());
    silent.ReportConflicts(&mOptions, "x");
    EXPECT_TRUE(silent.IsCancelFlagSet());
    KZELCharacterAnimation accepting(&mPlugin);
    mOptions.mCharacterAcceptConflicts.Set(true);
    accepting.ReportConflicts(&mOptions, "x");
    EXPECT_FALSE(accepting.IsCancelFlagSet());
}

} // namespace

namespace {

// Each load mode's way with one selected take: retarget, plot (to skeleton or rig), plot only
// sampled data, or nothing; a take that could not be transferred gives flag 8.
TEST_F(PluginCharacterAnimation, LoadModesRetargetOrPlotEachSelectedTake)
{
    struct Case
    {
        int mode;
        bool sampled;
        bool plotSucceeds;
        bool sourceHasRig;
        int flags;
        const char* expected; // the service the take used, null for none
    };
    const Case cases[] = {
        {0, false, true, true, 0, nullptr},
        {1, false, true, true, 0, "Retarget:0:0"},
        {1, false, true, false, 8, nullptr},
        {3, false, true, true, 0, "Retarget:1:0"},
        {3, true, true, true, 0, "ShouldWePlot"},
        {4, false, true, true, 0, "Plot:0"},
        {5, false, false, true, 8, "Plot:1"},
    };
    KModelNull rigModel("Ctrl");
    for (const Case& c : cases) {
        KCharacterLoad_Reset();
        KCharacterLoad_SetSampledData(c.sampled);
        KCharacterLoad_SetPlotSucceeds(c.plotSucceeds);
        KCharacter source("Source");
        if (c.sourceHasRig)
            source.AddModel(&rigModel, KCharacter::eControlRig);
        ASSERT_TRUE(mPlugin.BeginFileOperation(KEntity_GetMain(), "walk.zel"));
        mPlugin.GetSdkToHostMap().Insert(sdk::KZelCharacter::Create(mPlugin.GetSdkScene(), "Hero"), &source);
        KZelOptions options;
        options.mCharacterLoadMode.Set(c.mode);
        KZelOptionsTake take;
        take.mName = "Walk";
        take.mStoredName = "Walk";
        options.AddTake(take);
        KZELCharacterAnimation loader(&mPlugin);
        EXPECT_EQ(loader.TransferAnimation(&mTarget, &options, nullptr), c.flags) << c.mode;
        mPlugin.EndFileOperation();
        const std::vector<KString>& log = KCharacterLoad_GetLog();
        const bool transferred = std::any_of(log.begin(), log.end(), [](const KString& entry) {
            return entry.Buffer()[0] == 'P' || entry.Buffer()[0] == 'R' || entry.Buffer()[0] == 'S';
        });
        if (c.expected) {
            EXPECT_TRUE(Logged(c.expected)) << c.mode;
        } else {
            EXPECT_FALSE(transferred) << c.mode;
        }
        if (c.mode == 3 && c.sampled) {
            EXPECT_FALSE(Logged("Plot:0")) << "sampled data is judged, not plotted, here";
        }
        EXPECT_EQ(mTarget.InputGet(0), &source);
    }
}

} // namespace

namespace {

// Extension objects the loaded character would replace: with one file the user is asked (and
// Cancel stops the load), with several they only go into the error text.
TEST_F(PluginCharacterAnimation, ConflictsAreAskedAboutForOneFileAndListedForSeveral)
{
    const std::string a = Write("a.zel");
    const std::string b = Write("b.zel");
    KModelNull theirs("Prop");
    KModelNull ours("Prop");
    mSource.AddModel(&theirs, KCharacter::eExtensions);
    mTarget.AddModel(&ours, KCharacter::eExtensions);
    mPlugin.mSource = &mSource;
    const char* listed =
        "The following objects will be replaced by objects from the loaded Character Extensions:\nProp";

    mOptions.mCharacterExtensions.Set(true);
    KDialogScript::AnswerMessage(2);
    KtZELCharacterAnimation one(&mPlugin);
    EXPECT_FALSE(one.LoadFiles(a.c_str(), &mTarget, &mOptions, nullptr));
    const KDialogCall* question = LastMessage();
    ASSERT_NE(question, nullptr);
    EXPECT_STREQ(question->mTitle.Buffer(), "Detected conflicts");
    EXPECT_STREQ(question->mText.Buffer(), listed);
    EXPECT_FALSE(Logged("ReplaceRig:2"));

    KCharacterLoad_Reset();
    mPlugin.mImported.clear();
    const int messages = KDialogScript::GetCallCount();
    mOptions.mCharacterExtensions.Set(true);
    mOptions.mAskForFileName.Set(true);
    KDialogScript::AnswerFiles({KString(a.c_str()), KString(b.c_str())});
    KtZELCharacterAnimation several(&mPlugin);
    EXPECT_TRUE(several.LoadFiles(nullptr, &mTarget, &mOptions, nullptr));
    EXPECT_EQ(mPlugin.mImported, (std::vector<std::string>{"a.zel", "a.zel", "b.zel", "b.zel"}));
    EXPECT_TRUE(Logged("ReplaceRig:2"));
    EXPECT_EQ(several.GetErrorText(), "a.zel" + KString(listed) + "\n" + "b.zel" + KString(listed) + "\n");
    for (int i = messages; i < KDialogScript::GetCallCount(); ++i) {
        EXPECT_NE(KDialogScript::GetCall(i)->mKind, KDialogKind::eMessage);
    }
}

} // namespace

// A real load runs the import steps: the file's character becomes the target's source, and
// every merge of the load (the rig step's and the transfer's) goes through the plug-in's custom
// merge with the take's stack in it.
TEST_F(PluginCharacterAnimation, ARealLoadImportsTheFilesCharacterAndMergesThroughThePlugin)
{
    sdk::KZelSdkManager* manager = ZelAM_GetSdkManager();
    sdk::KZelScene* scene = sdk::KZelScene::Create(manager, "");
    sdk::KZelNode* hips = sdk::KZelNode::Create(scene, "Hips");
    scene->GetRootNode()->AddChild(hips);
    sdk::KZelCharacter::Create(scene, "Hero");
    sdk::KZelAnimStack* stack = sdk::KZelAnimStack::Create(scene, "Walk");
    stack->AddMember(sdk::KZelAnimLayer::Create(scene, "WalkBase"));
    sdk::KZelExporter* exporter = sdk::KZelExporter::Create(manager, "");
    const std::string path = mFiles / "hero.zel";
    ASSERT_TRUE(exporter->Initialize(path.c_str(), 1, manager->GetIOSettings()));
    ASSERT_TRUE(exporter->Export(scene));
    exporter->Destroy();
    scene->Destroy();

    KCharacter_GetBaseManager()->SetKeyingMode(2);
    mOptions.mCharacterControlRig.Set(true);
    KDialogScript::AnswerMessage(1);
    ZelAM plugin;
    plugin.LoadCharacterAnimation(path.c_str(), &mTarget, &mOptions, nullptr);

    auto* source = dynamic_cast<KCharacter*>(mTarget.InputGet(0));
    ASSERT_NE(source, nullptr);
    // The second import of the file meets the first one's "Hero" in the scene: the clash check
    // numbers the newcomer "Hero1", and the merge folds it into "Hero", which the target then
    // takes its input from.
    EXPECT_STREQ(source->GetObjectFullName().Buffer(), "Hero");
    KGenericObjectList heroes;
    EXPECT_EQ(KEntity_GetMain()->FindAllObjectByName("Hero1", -1, heroes), 0);
    EXPECT_TRUE(Logged("ReplaceRig:1"));
    KMergeManager* merge = Object_GetMergeManager();
    ASSERT_GE(merge->GetRunCount(), 2);
    bool stackMerged = false;
    for (const KMergeManager::KBatchEntry& entry : *merge->GetRun(merge->GetRunCount() - 1)) {
        stackMerged = stackMerged || (entry.GetObject() && entry.GetObject()->Is(KAnimationStack::ClassId));
    }
    EXPECT_TRUE(stackMerged);
    ExpectRestored("");
}
