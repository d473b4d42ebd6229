// The character batch: its checks, its runs over a folder and over the takes, and the import
// and export of one file.

#include "hostfixture.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "core/ktime.h"
#include "io/kzeliosettings.h"
#include "platform/libraries.h"
#include "plugin/host/kactor.h"
#include "plugin/host/kcharacter.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kfcurve.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kprogress.h"
#include "plugin/host/kscene.h"
#include "plugin/kcharacterbatch.h"
#include "plugin/kmotionstream.h"
#include "plugin/kstreammotion.h"
#include "plugin/zelam.h"
#include "plugin/zelamsdkmanager.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "scene/kzeltakeinfo.h"
#include "support/scratchfolder.h"

#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace sdk = zelsdk_2012_0;

namespace {

// A skeleton of two joints moving over three frames; the root moves by step per frame.
std::string Bvh(double step = 1.0)
{
    // Six channels for Hips and three for Chest make nine values per motion row, and "Frames: 3"
    // has to match the number of rows the loop below appends. Change the joints or the row count
    // and both places must follow.
    std::string text = "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n"
                       "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
                       "  JOINT Chest\n  {\n    OFFSET 0 10 0\n    CHANNELS 3 Zrotation Xrotation Yrotation\n"
                       "    End Site\n    {\n      OFFSET 0 5 0\n    }\n  }\n}\n"
                       "MOTION\nFrames: 3\nFrame Time: 0.0333333\n";
    // Only the first value of a row, the root's X position, ever changes: with a step of 2.0 the
    // three rows start with 0, 2 and 4.
    for (int frame = 0; frame < 3; ++frame)
        text += std::to_string(frame * step) + " 0 0 0 0 0 0 0 0\n";
    return text;
}

// The test's user: answers the batch's questions from a queue (1 when it runs dry) and
// records them.
struct Question
{
    std::string mText;
    std::string mButton1;
};
// These are globals because the batch's callback is a plain function with no argument for a test's
// own data. The fixture's constructor clears both, so one test's questions and answers do not
// reach the next.
std::vector<Question> gQuestions;
std::vector<int> gAnswers;

// Takes the oldest queued answer for each box, so gAnswers must list the answers in the order the
// boxes appear. Texts are copied into strings, with null stored as an empty string, because a
// std::string cannot be built from null.
int Answer(const char*, const char* text, const char* button1, const char*, const char*, int)
{
    gQuestions.push_back({text ? text : "", button1 ? button1 : ""});
    // With nothing queued the answer is 1, which lets a confirmation go ahead. A test that only
    // wants a normal run therefore need not queue anything.
    if (gAnswers.empty())
        return 1;
    const int answer = gAnswers.front();
    gAnswers.erase(gAnswers.begin());
    return answer;
}

// Sets up a character that passes the batch's checks, two scratch folders and options for BVH in
// and BVH out. A test changes mOptions or the scene, calls Run, then looks at the status,
// gQuestions, mFailed, the takes and the output folder.
class CharacterBatch : public HostTest
{
protected:
    CharacterBatch()
    {
        gQuestions.clear();
        gAnswers.clear();
        mHips = Add(new KModelRoot("Hips"));
        mChest = Add(new KLimbNode("Chest"));
        mHips->AddChild(mChest);
        mCharacter = Add(new KCharacter("Hero"));
        // The characterized flag and the reference link below are both needed: without either one
        // a run stops at its checks with a status of its own, as the table of cases in
        // ChecksStopInTheirOrderBeforeAnythingLoads shows.
        mCharacter->mCharacterize = true;
        mCharacter->GetReferenceLink().mModel = mHips->GetPlugHdl();
        mCharacter->AddModel(mHips, KCharacter::eSkeleton);
        mOptions.mCharacter = mCharacter;
        mOptions.mInputFormat = eBatchFormatBVH;
        mOptions.mOutputFormat = eBatchFormatBVH;
        mOptions.mInputDirectory = mIn.Path().c_str();
        mOptions.mOutputDirectory = mOut.Path().c_str();
        mOptions.mMessageCallback = &Answer;
    }

    // Registers the object with the host's main entity and returns the same pointer with its own
    // type, so a test can create, register and keep an object in one expression. The fixture never
    // deletes it.
    template <typename T>
    T* Add(T* object)
    {
        KEntity_GetMain()->ObjectAdd(object);
        return object;
    }

    // Uses a new batch each time, so what carries over between two runs in one test is the scene,
    // the folders and mOptions. The failed files are taken out before the batch goes away,
    // replacing those of the previous run.
    kBatchStatus Run()
    {
        KCharacterBatch batch;
        batch.SetBatchOptions(&mOptions);
        const kBatchStatus status = batch.StartBatch();
        mFailed = batch.GetFailedFiles();
        return status;
    }

    static KTake* Take(const char* name) { return KCore::TheOne().GetScene().FindTake(name); }
    static int TakeCount() { return KCore::TheOne().GetScene().TakeGetCount(); }

    // The keys of the root's X translation in the take.
    int RootKeys(KTake* take) const { return Keys(take, mHips->GetLclTranslationProperty()); }
    // Returns 0 for a missing take, a missing node and a missing curve alike, so a zero says that
    // no keys were found, not why. A test that cares whether the take exists has to check that
    // separately.
    static int Keys(KTake* take, KProperty* property)
    {
        // Passing false looks the node up without making one, so counting keys leaves the take as
        // it was.
        KFCurveNode* node = take ? take->GetAnimationNode(property, 0, false) : nullptr;
        KFCurve* x = node && node->GetCount() > 0 ? node->Get(0)->FCurveGet() : nullptr;
        return x ? x->KeyGetCount() : 0;
    }

    zeltest::ScratchFolder mIn;
    zeltest::ScratchFolder mOut;
    KModelRoot* mHips;
    KLimbNode* mChest;
    KCharacter* mCharacter;
    KBatchOptions mOptions;
    std::vector<KString> mFailed;
};

} // namespace

TEST_F(CharacterBatch, TablesEndWithCountAndAreExportedFromTheLibrary)
{
    // Each table closes with the word "Count" at the index of its count value. An entry added to
    // an enum but not to its table, or the other way round, moves that word and fails here.
    EXPECT_STREQ(KCharacterBatch::mBatchFileFormatExt[eBatchFormatCount], "Count");
    EXPECT_STREQ(KCharacterBatch::mBatchFileFormatName[eBatchFormatCount], "Count");
    EXPECT_STREQ(KCharacterBatch::mBatchStatusText[eBatchStatusCount], "Count");
    EXPECT_STREQ(KCharacterBatch::mBatchFileFormatExt[eBatchFormatZEL], "zel");
    EXPECT_STREQ(KCharacterBatch::mBatchFileFormatName[eBatchFormatZEL], "ZEL (animation only)");
    void* library = sdk::platform::OpenLibrary(ZEL_LIBRARY_FILE);
    ASSERT_NE(library, nullptr);
    // These are the mangled C++ names, looked up in the built library rather than linked. Renaming
    // a member, or changing the parameters of StartBatch or Init, changes the symbol and fails the
    // test even where the source still compiles.
    for (const char* symbol : {"_ZN15KCharacterBatch19mBatchFileFormatExtE",
                               "_ZN15KCharacterBatch20mBatchFileFormatNameE",
                               "_ZN15KCharacterBatch16mBatchStatusTextE", "_ZN15KCharacterBatch10StartBatchEv",
                               "_ZN13KBatchOptions4InitEv"}) {
        EXPECT_NE(sdk::platform::FindLibrarySymbol(library, symbol), nullptr) << symbol;
    }
    sdk::platform::CloseLibrary(library);
}

TEST_F(CharacterBatch, OptionsStartAtTheirDefaultsAndCopyWhole)
{
    // Other tests lean on these defaults without setting them: process type 2 is the conversion
    // run, and take conflict mode 1 skips a take that already exists.
    const KBatchOptions defaults;
    EXPECT_EQ(defaults.mInputFormat, 5);
    EXPECT_EQ(defaults.mOutputFormat, 5);
    EXPECT_EQ(defaults.mProcessType, 2);
    EXPECT_EQ(defaults.mTakeConflictMode, 1);
    EXPECT_EQ(defaults.mBatchTakeMode, 1);
    EXPECT_EQ(defaults.mCharacter, nullptr);
    EXPECT_EQ(defaults.mMessageCallback, nullptr);

    KCharacterBatch batch;
    EXPECT_FALSE(batch.SetBatchOptions(nullptr));
    EXPECT_FALSE(batch.GetPlotOptions(nullptr));
    mOptions.mSkeletonFile = "walk.asf";
    ASSERT_TRUE(batch.SetBatchOptions(&mOptions));
    // The batch must hold its own copy of the options: this change comes after SetBatchOptions,
    // and "walk.asf" is still expected back below.
    mOptions.mSkeletonFile = "changed";
    const KCharacterBatch copy(batch);
    KBatchOptions back;
    // The cast is needed because GetBatchOptions is not a const member. Reading through the copied
    // batch shows that copying carries the options along, the character pointer included.
    ASSERT_TRUE(const_cast<KCharacterBatch&>(copy).GetBatchOptions(&back));
    EXPECT_STREQ(back.mSkeletonFile.Buffer(), "walk.asf");
    EXPECT_EQ(back.mCharacter, mCharacter);
}

// Decision: the default comes from the precise-time-discontinuities setting itself.
TEST_F(CharacterBatch, PlotDefaultsComeFromTheHostAndPreciseTimeFromItsOwnSetting)
{
    KFCURVE_SetPreciseTimeDiscontinuities(true);
    KFCURVE_SetPlotTranslationOnRootOnly(false);
    KFCURVE_SetRotationFilterToApply(2);
    KCharacterBatch batch;
    kPlotOptions plot;
    ASSERT_TRUE(batch.GetPlotOptions(&plot));
    EXPECT_TRUE(plot.mPreciseTimeDiscontinuities);
    // The host's setting was turned off above, yet the default is expected to be on, so this
    // option does not follow that setting. The rotation filter does: the 2 set above comes back.
    EXPECT_TRUE(plot.mPlotTranslationOnRootOnly);
    EXPECT_EQ(plot.mRotationFilter, 2);
}

TEST_F(CharacterBatch, ChecksStopInTheirOrderBeforeAnythingLoads)
{
    zeltest::WriteBytes(mIn / "walk.bvh", Bvh());
    zeltest::WriteBytes(mIn / "walk.amc", ":FULLY-SPECIFIED\n1\nroot 0 0 0 0 0 0\n");
    zeltest::WriteBytes(mIn / "broken.asf", "not a skeleton");
    // One character for each way to fail: Bare is not characterized, while NoReference is
    // characterized but has no reference model, so it gets past the first check and stops at the
    // second.
    KCharacter* bare = Add(new KCharacter("Bare"));
    KCharacter* noReference = Add(new KCharacter("NoReference"));
    noReference->mCharacterize = true;
    KActor* actor = Add(new KActor("Actor"));
    KMarkerSet* markers = Add(new KMarkerSet("Markers"));
    KModelOptical* optical = Add(new KModelOptical("Optical"));
    KCharacter* input = Add(new KCharacter("Input"));
    const std::string missing = mIn / "missing";

    KBatchOptions& o = mOptions;
    const std::string in = mIn.Path();
    // One row per check. The texts are compared exactly, so a change to the batch's status texts
    // must be repeated here.
    struct Case
    {
        const char* mName;
        // Changes the options (put back after the case) or the host (kept for the later cases).
        std::function<void()> mSetUp;
        kBatchStatus mStatus;
        const char* mText;
    };
    // The order of the rows matters. Changes to the host's objects stay, so each row may build on
    // the ones before: the actor linked in one row gets its marker set in the next and the
    // reference model in the one after.
    const std::vector<Case> cases = {
        {"no character", [&] { o.mCharacter = nullptr; }, eBatchCharacterNotSpecified, "Character is not specified"},
        {"not characterized", [&] { o.mCharacter = bare; }, eBatchCharacterNotCharacterized,
         "Character is not characterized"},
        {"no reference", [&] { o.mCharacter = noReference; }, eBatchCharacterNoReference, "Character has no reference"},
        {"optical without actor", [&] { o.mInputFormat = eBatchFormatTRC; }, eBatchInputActorNotSpecified,
         "Input actor is not specified"},
        {"actor without markers",
         [&] {
             o.mInputFormat = eBatchFormatC3D;
             // From here on the actor stays linked to the character. Later rows that do not set an
             // optical format run with BVH input again, where the unfinished marker set does not
             // stop them.
             mCharacter->mInputActor = actor->GetPlugHdl();
         },
         eBatchMarkerSetNotSpecified, "Actor input markerset is not specified"},
        {"markers without reference",
         [&] {
             o.mInputFormat = eBatchFormatTRC;
             actor->SetMarkerSet(markers);
         },
         eBatchMarkerSetNoReference, "Actor input markerset has no reference model"},
        {"markers not linked",
         [&] {
             o.mInputFormat = eBatchFormatTRC;
             markers->SetReferenceModel(optical);
         },
         eBatchMarkerSetNotAssociated, "Actor input markerset is not correctly associated with models"},
        {"input character not characterized", [&] { mCharacter->mInputCharacter = input->GetPlugHdl(); },
         eBatchInputCharacterNotCharacterized, "Input character is not characterized"},
        {"input character without reference", [&] { input->mCharacterize = true; }, eBatchInputCharacterNoReference,
         "Input character has no reference"},
        {"missing input folder",
         [&] {
             // The input character from the rows before is still linked and still has no
             // reference, which would end the run at its own check. Clearing the link lets the run
             // get as far as the folder.
             mCharacter->mInputCharacter = HdlKPlug();
             o.mInputDirectory = missing.c_str();
         },
         eBatchInputDirectoryNotValid, "Input directory is not valid"},
        {"AMC without skeleton", [&] { o.mInputFormat = eBatchFormatAMC; }, eBatchSkeletonFileNotSpecified,
         "ASF skeleton file not specified"},
        {"unreadable skeleton",
         [&] {
             o.mInputFormat = eBatchFormatAMC;
             o.mSkeletonFile = (in + "/broken.asf").c_str();
         },
         eBatchSkeletonFileNotOpened, "Can't open ASF skeleton file"},
        {"missing skeleton",
         [&] {
             o.mInputFormat = eBatchFormatAMC;
             o.mSkeletonFile = (in + "/gone.asf").c_str();
         },
         eBatchSkeletonFileNotOpened, "Can't open ASF skeleton file"},
        {"missing output folder", [&] { o.mOutputDirectory = missing.c_str(); }, eBatchOutputDirectoryNotValid,
         "Output directory is not valid"},
        {"output folder that is a file", [&] { o.mOutputDirectory = (in + "/walk.bvh").c_str(); },
         eBatchOutputDirectoryNotValid, "Output directory is not valid"},
        {"output format outside the table", [&] { o.mOutputFormat = 17; }, eBatchError, "Error"},
        {"input format outside the table", [&] { o.mInputFormat = -1; }, eBatchError, "Error"},
        {"process outside the table", [&] { o.mProcessType = 3; }, eBatchError, "Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        gQuestions.clear();
        // The copy is taken before the row's change and put back at the end of the loop, so option
        // changes last for one row while host changes remain.
        const KBatchOptions saved = mOptions;
        c.mSetUp();
        // Counted after the set-up and just before the run, so any difference afterwards comes
        // from the run itself. An unchanged count and an empty plot list show that the check
        // stopped it before any file was loaded.
        const int takes = TakeCount();
        EXPECT_EQ(Run(), c.mStatus);
        // Ends the test when no box was shown, because calling back() on an empty vector is
        // undefined.
        ASSERT_FALSE(gQuestions.empty());
        EXPECT_EQ(gQuestions.back().mText, c.mText);
        EXPECT_EQ(gQuestions.back().mButton1, "Close");
        EXPECT_EQ(TakeCount(), takes);
        EXPECT_TRUE(KCharacter_GetPlots().empty());
        mOptions = saved;
    }
}

TEST_F(CharacterBatch, ACancelledConfirmationAnswersSuccessAfterItsBox)
{
    zeltest::WriteBytes(mIn / "walk.bvh", Bvh());
    mOptions.mProcessType = eBatchLoad;
    // Answer 2 to the first box cancels the run. The batch then still shows its result box and
    // reports success, so a caller cannot tell a cancelled run from a finished one by the status;
    // the missing take shows that nothing was loaded.
    gAnswers = {2};
    EXPECT_EQ(Run(), eBatchSuccess);
    ASSERT_EQ(gQuestions.size(), 2u);
    EXPECT_EQ(gQuestions[0].mText, "Load bvh files on character");
    EXPECT_EQ(gQuestions[1].mText, "Success");
    EXPECT_EQ(Take("walk"), nullptr);
}

TEST_F(CharacterBatch, LoadingPicksFilesByExtensionWithoutCaseInNameOrder)
{
    mOptions.mOutputFormat = 99; // not used by a load

    // The content is valid BVH, so it is the extension alone that keeps this file out.
    zeltest::WriteBytes(mIn / "c.txt", Bvh());
    zeltest::WriteBytes(mIn / "b.bvh", Bvh());
    zeltest::WriteBytes(mIn / "a.BVH", Bvh());
    // A folder whose name ends in .bvh must not be taken for a file. If it were, the run would
    // gain a take or a failed file, and the status or the take count below would be wrong.
    std::filesystem::create_directory(mIn / "d.bvh");
    mOptions.mProcessType = eBatchLoad;
    mOptions.mPlotToCharacterSkeleton = true;
    EXPECT_EQ(Run(), eBatchSuccess);
    EXPECT_EQ(gQuestions.front().mText, "Load bvh files on character");
    // The scene starts with one take at index 0, so a and b bring the count to three and stand at
    // indexes 1 and 2.
    ASSERT_EQ(TakeCount(), 3);
    // Sorted by name: a before b, whatever the folder lists first.
    EXPECT_STREQ(KCore::TheOne().GetScene()[1]->GetTakeName().Buffer(), "a");
    EXPECT_STREQ(KCore::TheOne().GetScene()[2]->GetTakeName().Buffer(), "b");
    EXPECT_EQ(RootKeys(Take("a")), 3);
    EXPECT_EQ(RootKeys(Take("b")), 3);
    EXPECT_EQ(Take("c"), nullptr);
    // Loading onto the character alone plots only when asked to plot onto its control rig.
    EXPECT_TRUE(KCharacter_GetPlots().empty());
    // One refresh is posted for the whole run, although two files were loaded.
    EXPECT_EQ(KCharacter_GetBaseManager()->GetPostedRefreshes(), std::vector<int>{4});
}

TEST_F(CharacterBatch, LoadingThroughAnInputCharacterPlotsEachFileInItsTake)
{
    zeltest::WriteBytes(mIn / "run.bvh", Bvh());
    zeltest::WriteBytes(mIn / "walk.bvh", Bvh());
    KCharacter* input = Add(new KCharacter("Input"));
    input->mCharacterize = true;
    // The input character needs a reference of its own to pass the checks. It shares the hips with
    // the character it drives, which is enough here.
    input->GetReferenceLink().mModel = mHips->GetPlugHdl();
    mCharacter->mInputCharacter = input->GetPlugHdl();
    mOptions.mProcessType = eBatchLoad;
    mOptions.mPlotToControlRig = true;
    EXPECT_EQ(Run(), eBatchSuccess);
    EXPECT_EQ(gQuestions.front().mText, "Load bvh files on input character and plot to character control rig");
    // The host records each plot with its take. Two entries in name order show that every file was
    // plotted separately, each into the take named after it.
    const std::vector<KCharacterPlot>& plots = KCharacter_GetPlots();
    ASSERT_EQ(plots.size(), 2u);
    EXPECT_STREQ(plots[0].mTake.Buffer(), "run");
    EXPECT_STREQ(plots[1].mTake.Buffer(), "walk");
    for (const KCharacterPlot& plot : plots) {
        EXPECT_TRUE(plot.mToControlRig);
        // The character's plotting flag is set while the host plots and must be cleared again by
        // the end of the run, which is checked on the character below.
        EXPECT_TRUE(plot.mPlotting);
        EXPECT_FALSE(plot.mTranslationOnRootOnly);
    }
    // Afterwards the character follows its control rig.
    EXPECT_EQ(mCharacter->GetInputType(), 2);
    EXPECT_TRUE(mCharacter->GetActiveInput());
    EXPECT_FALSE(mCharacter->mPlotting);
    EXPECT_EQ(KCharacter_GetBaseManager()->GetKeyingMode(), 0);
    // The visibility is adjusted once for the run, not once per file.
    EXPECT_EQ(CharacterAdjustVisibility_GetCount(), 1);
}

/// The batch's file and progress members, reached as a subclass may.
struct OpenBatch : KCharacterBatch
{
    using KCharacterBatch::ProgressUpdateCallback;
    using KCharacterBatch::SaveFile;
};

TEST_F(CharacterBatch, TheProgressCallbackShowsCaptionTextAndTheWholePercent)
{
    // Each case: caption, text, percent given; caption, text and percent shown.
    struct Case
    {
        const char* mCaption;
        const char* mText;
        float mPercent;
        const char* mShownCaption;
        const char* mShownText;
        // The percent is cut, not rounded, so 42.9 gives 42; negative values and NaN give 0.
        // Converting a float beyond int's range is undefined, so 1e30 has to be limited first:
        // 2147483520 is the largest float below 2 to the power 31, where neighbouring floats are
        // 128 apart.
        int mShownPercent;
    };
    const Case cases[] = {
        {"Export Batch", "walk.bvh", 42.9f, "Export Batch", "walk.bvh", 42},
        {nullptr, nullptr, 100.0f, "", "", 100},
        {"Load", "", -3.0f, "Load", "", 0},
        {"Load", "", std::numeric_limits<float>::quiet_NaN(), "Load", "", 0},
        {"Load", "", 1e30f, "Load", "", 2147483520},
    };
    KProgress* progress = KGetGlobalProgress(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mPercent);
        // The callback takes plain char pointers, so the constant texts need a cast. Null is
        // passed on as it is, and the progress must then show empty texts.
        OpenBatch::ProgressUpdateCallback(const_cast<char*>(c.mCaption), const_cast<char*>(c.mText), c.mPercent);
        EXPECT_STREQ(progress->GetCaption(), c.mShownCaption);
        EXPECT_STREQ(progress->GetText(), c.mShownText);
        EXPECT_EQ(progress->GetPercent(), c.mShownPercent);
    }
}

TEST_F(CharacterBatch, SaveFileWritesTheTakeOfItsNameOrNothing)
{
    zeltest::WriteBytes(mIn / "walk.bvh", Bvh());
    // SaveFile looks for an existing take by name, so the file is loaded first to give the scene a
    // take called "walk".
    mOptions.mProcessType = eBatchLoad;
    ASSERT_EQ(Run(), eBatchSuccess);
    ASSERT_NE(Take("walk"), nullptr);

    OpenBatch batch;
    batch.SetBatchOptions(&mOptions);
    KObjectSet models("models");
    models.Add(mHips);
    models.Add(mChest);
    // A writable array, because SaveFile takes a char pointer and a string literal does not
    // convert to one. The name has no folder or extension; the options supply both, giving
    // walk.bvh in the output folder.
    char walk[] = "walk";
    EXPECT_TRUE(batch.SaveFile(nullptr, walk, 0, &models));
    EXPECT_TRUE(std::filesystem::exists(mOut / "walk.bvh"));
    char missing[] = "run";
    // No take is called "run", so the call fails, and it must do so before it creates a file.
    EXPECT_FALSE(batch.SaveFile(nullptr, missing, 0, &models));
    EXPECT_FALSE(std::filesystem::exists(mOut / "run.bvh"));
    // The set is a local object while the models belong to the scene, so they are disconnected
    // before the set goes out of scope.
    models.DisconnectAll();
}

TEST_F(CharacterBatch, TheBatchSuffixNamesTheTakeAndSavingWritesTheBaseName)
{
    zeltest::WriteBytes(mIn / "walk.bvh", Bvh());
    mOptions.mProcessType = eBatchLoad;
    // The suffix is added to the name of the loaded take, so walk.bvh becomes "walk (batch)".
    // Saving removes it again, and the file is walk.bvh once more.
    mOptions.mUseBatchSuffix = true;
    ASSERT_EQ(Run(), eBatchSuccess);
    ASSERT_NE(Take("walk (batch)"), nullptr);
    EXPECT_EQ(RootKeys(Take("walk (batch)")), 3);

    mOptions.mProcessType = eBatchSave;
    // Mode 0 saves only takes with the batch suffix. The scene's starting take has none, so no
    // Take_001.bvh may appear.
    mOptions.mBatchTakeMode = 0;
    gQuestions.clear();
    ASSERT_EQ(Run(), eBatchSuccess);
    EXPECT_EQ(gQuestions.front().mText, "Save character animation to bvh files");
    EXPECT_TRUE(std::filesystem::exists(mOut / "walk.bvh"));
    EXPECT_FALSE(std::filesystem::exists(mOut / "Take_001.bvh"));
    EXPECT_NE(Take("walk (batch)"), nullptr);
    // Saving under the base name must not leave the take renamed: it keeps its suffix, and no take
    // called "walk" is left in the scene.
    EXPECT_EQ(Take("walk"), nullptr);
}

TEST_F(CharacterBatch, SavingAsksAboutBatchTakesAndACancelWritesNothing)
{
    KScene& scene = KCore::TheOne().GetScene();
    scene.TakeAdd(scene.CreateTake("walk (batch)"));
    mOptions.mProcessType = eBatchSave;
    mOptions.mBatchTakeMode = 2;
    // The first answer confirms the run and the second cancels at the question about batch takes.
    // That question comes up because mode 2 asks and the scene holds a take with the suffix.
    gAnswers = {1, 3};
    EXPECT_EQ(Run(), eBatchSuccess);
    ASSERT_EQ(gQuestions.size(), 2u);
    EXPECT_EQ(gQuestions[1].mText, "Your scene contains batch takes. Save all takes or only batch takes?");
    EXPECT_TRUE(std::filesystem::is_empty(mOut.Path()));

    gQuestions.clear();
    // Answer 2 to the second question saves all takes, so the starting take gets a file as well,
    // its space written as an underscore. Neither take was given any keys, and both are still
    // written.
    gAnswers = {1, 2};
    EXPECT_EQ(Run(), eBatchSuccess);
    EXPECT_TRUE(std::filesystem::exists(mOut / "walk.bvh"));
    EXPECT_TRUE(std::filesystem::exists(mOut / "Take_001.bvh"));
}

TEST_F(CharacterBatch, OverwriteAllAnsweredOnceOverwritesEveryLaterTake)
{
    zeltest::WriteBytes(mIn / "a.bvh", Bvh());
    zeltest::WriteBytes(mIn / "b.bvh", Bvh());
    zeltest::WriteBytes(mIn / "c.bvh", Bvh());
    KScene& scene = KCore::TheOne().GetScene();
    scene.TakeAdd(scene.CreateTake("a"));
    scene.TakeAdd(scene.CreateTake("b"));
    mOptions.mProcessType = eBatchLoad;
    mOptions.mTakeConflictMode = 2;
    // Answer 1 confirms the run; answer 3, given for take a, means overwrite all. Take b exists
    // too but must not be asked about, and c is new.
    gAnswers = {1, 3};
    EXPECT_EQ(Run(), eBatchSuccess);
    // The two boxes are the confirmation and the question about a. A run that finishes without
    // failures adds no result box.
    ASSERT_EQ(gQuestions.size(), 2u);
    EXPECT_EQ(gQuestions[1].mText, "Take a already exists");
    EXPECT_EQ(RootKeys(Take("a")), 3);
    EXPECT_EQ(RootKeys(Take("b")), 3);
    EXPECT_EQ(RootKeys(Take("c")), 3);
    // The starting take plus a, b and c: overwriting must not leave a second take behind under the
    // same name.
    EXPECT_EQ(TakeCount(), 4);
}

// Decision: a skipped take is no failure; a file that cannot be loaded or written is, and is named.
TEST_F(CharacterBatch, FailedFilesAnswerErrorAndAreListedWhileSkippedOnesAreNot)
{
    // The hierarchy breaks off inside the root, so reading fails. By name this file comes first,
    // so the keys in walk also show that a failure does not stop the files after it.
    zeltest::WriteBytes(mIn / "bad.bvh", "HIERARCHY\nROOT\n{");
    zeltest::WriteBytes(mIn / "skip.bvh", Bvh());
    zeltest::WriteBytes(mIn / "walk.bvh", Bvh());
    KScene& scene = KCore::TheOne().GetScene();
    scene.TakeAdd(scene.CreateTake("skip"));
    mOptions.mProcessType = eBatchLoad;
    EXPECT_EQ(Run(), eBatchError);
    ASSERT_EQ(mFailed.size(), 1u);
    EXPECT_STREQ(mFailed[0].Buffer(), "bad.bvh");
    // The names of the failed files follow the status text, one per line. Skipped files are not
    // named.
    EXPECT_EQ(gQuestions.back().mText, "Error\nbad.bvh");
    EXPECT_EQ(RootKeys(Take("walk")), 3);
    // The take was created without keys and the default conflict mode skips it, so no key from
    // skip.bvh may arrive in it.
    EXPECT_EQ(RootKeys(Take("skip")), 0);

    std::filesystem::remove(mIn / "bad.bvh");
    gQuestions.clear();
    // Both remaining files now have a take from before, so both are skipped. That counts as
    // success, and the confirmation is the only box.
    EXPECT_EQ(Run(), eBatchSuccess);
    EXPECT_EQ(gQuestions.size(), 1u);
}

TEST_F(CharacterBatch, AnOutputFolderThatCannotBeWrittenFailsEachFile)
{
    zeltest::WriteBytes(mIn / "walk.bvh", Bvh());
    // Listed like any folder, but nothing can be made in it, not even by the superuser.
    mOptions.mOutputDirectory = "/proc";
    // The folder exists, so it passes the check that would answer eBatchOutputDirectoryNotValid.
    // The failure comes later, when the file is written, and is therefore reported per file with
    // the general error.
    EXPECT_EQ(Run(), eBatchError);
    ASSERT_EQ(mFailed.size(), 1u);
    EXPECT_STREQ(mFailed[0].Buffer(), "walk.bvh");
    EXPECT_EQ(gQuestions.back().mText, "Error\nwalk.bvh");
}

TEST_F(CharacterBatch, ConvertingWritesEachLoadedFile)
{
    zeltest::WriteBytes(mIn / "walk.bvh", Bvh(2.0));
    mOptions.mOutputFormat = eBatchFormatHTR;
    EXPECT_EQ(Run(), eBatchSuccess);
    EXPECT_EQ(gQuestions.front().mText, "Convert bvh files to htr files using character");
    ASSERT_TRUE(std::filesystem::exists(mOut / "walk.htr"));
    // Reads the written file back through the plug-in's own reader. Finding Chest shows that the
    // skeleton went out below the root and not just the root itself.
    KStreamMotion back((mOut / "walk.htr").c_str(), 1);
    ASSERT_TRUE(back.ReadFile(nullptr)) << back.GetErrorText().Buffer();
    EXPECT_NE(back.mScene->GetRootNode()->FindChild("Chest", true, false), nullptr);
    // Without an input character the character's own input is left alone and nothing plots.
    EXPECT_TRUE(KCharacter_GetPlots().empty());
    EXPECT_EQ(mCharacter->GetInputType(), 0);
}

TEST_F(CharacterBatch, NativeOutputKeepingTheConstraintWritesTheCharacterAndItsExtensions)
{
    zeltest::WriteBytes(mIn / "walk.bvh", Bvh());
    KModelNull* prop = Add(new KModelNull("Prop"));
    // The prop is not a child of the hips; it belongs to the character as an extension only.
    // Finding it in the file therefore shows that extensions are collected as well as the
    // skeleton.
    mCharacter->AddModel(prop, KCharacter::eExtensions);
    mOptions.mOutputFormat = eBatchFormatZEL;
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        mOptions.mKeepCharacterConstraint = keep;
        // The first pass leaves the take "walk" in the scene, and the default mode would skip it
        // in the second. Mode 0 overwrites without asking.
        mOptions.mTakeConflictMode = 0;
        ASSERT_EQ(Run(), eBatchSuccess);
        KStreamMotion back((mOut / "walk.zel").c_str(), 1);
        ASSERT_TRUE(back.ReadFile(nullptr)) << back.GetErrorText().Buffer();
        EXPECT_NE(back.mScene->GetRootNode()->FindChild("Prop", true, false), nullptr);
        EXPECT_NE(back.mScene->GetRootNode()->FindChild("Chest", true, false), nullptr);
        // The option decides only whether the character itself is written; the prop and the
        // skeleton are expected in both passes.
        EXPECT_EQ(back.mScene->GetCharacterCount(), keep ? 1 : 0);
    }
}

TEST_F(CharacterBatch, ATakeNameIsWrittenWithUnderscoresAndKeepsItsName)
{
    // Each blank, tab and character that a file name may not hold becomes one underscore, with
    // none merged, so the length stays the same. In "run: fast?" below, the colon and the blank
    // give two underscores: "run__fast_".
    EXPECT_STREQ(KCharacterBatch::GetFileBase("a b\tc\\d/e:f*g?h\"i<j>k|l").Buffer(), "a_b_c_d_e_f_g_h_i_j_k_l");
    KTake* take = KCore::TheOne().GetScene().GetCurrentTake(true);
    take->SetTakeName("run: fast?");
    take->SetLocalTimeSpan(KTimeSpan(0, KTime::kOneSecond));
    mOptions.mProcessType = eBatchSave;
    EXPECT_EQ(Run(), eBatchSuccess);
    EXPECT_TRUE(std::filesystem::exists(mOut / "run__fast_.bvh"));
    // The cleaned name is for the file alone. The take keeps its own name and is still found under
    // it as the same object.
    EXPECT_STREQ(take->GetTakeName().Buffer(), "run: fast?");
    EXPECT_EQ(Take("run: fast?"), take);
}

TEST_F(CharacterBatch, AmcOutputWritesItsSkeletonUnlessOneIsGiven)
{
    zeltest::WriteBytes(mIn / "walk.bvh", Bvh());
    mOptions.mOutputFormat = eBatchFormatAMC;
    ASSERT_EQ(Run(), eBatchSuccess);
    ASSERT_TRUE(std::filesystem::exists(mOut / "walk.asf"));
    ASSERT_TRUE(std::filesystem::exists(mOut / "walk.amc"));

    zeltest::ScratchFolder second;
    mOptions.mOutputDirectory = second.Path().c_str();
    // With a skeleton file given, the batch writes the motion against that skeleton and leaves out
    // an .asf of its own, as the check on the second folder shows.
    mOptions.mSkeletonFile = (mOut / "walk.asf").c_str();
    mOptions.mTakeConflictMode = 0;
    ASSERT_EQ(Run(), eBatchSuccess);
    EXPECT_FALSE(std::filesystem::exists(second / "walk.asf"));
    // Three frames of the root's motion, through the skeleton read from the file given.
    const std::string amc = zeltest::ReadBytes(second / "walk.amc");
    // An AMC frame is its number on one line followed by the joints' lines. Finding frame 3 with
    // its root line shows that all the frames of the source were written, not just the first.
    EXPECT_NE(amc.find("\n3\nroot "), std::string::npos) << amc;

    // And the written pair loads back as AMC input (the AMC reader needs the skeleton handed over).
    zeltest::ScratchFolder third;
    KScene& scene = KCore::TheOne().GetScene();
    // The take from the earlier runs has to go; otherwise finding "walk" after the load would
    // prove nothing about the AMC file.
    scene.TakeDestroy(Take("walk"));
    mOptions.mInputFormat = eBatchFormatAMC;
    mOptions.mInputDirectory = second.Path().c_str();
    mOptions.mOutputDirectory = third.Path().c_str();
    mOptions.mProcessType = eBatchLoad;
    EXPECT_EQ(Run(), eBatchSuccess) << (mFailed.empty() ? "" : mFailed[0].Buffer());
    EXPECT_NE(Take("walk"), nullptr);
    // This file exists and can be read but is BVH, not ASF. The answer is the same as for a
    // missing skeleton.
    mOptions.mSkeletonFile = (mIn / "walk.bvh").c_str();
    EXPECT_EQ(Run(), eBatchSkeletonFileNotOpened);
}

TEST_F(CharacterBatch, NativeInputWithoutATakeNameLoadsItsFirstTakeIntoTheCurrentOne)
{
    KScene& scene = KCore::TheOne().GetScene();
    KTake* first = scene.GetCurrentTake(true);
    first->SetTakeName("first");
    KTake* second = scene.CreateTake("second");
    scene.TakeAdd(second);
    for (KTake* take : {first, second}) {
        take->SetLocalTimeSpan(KTimeSpan(0, KTime::kOneSecond));
        // True asks for the node to be made where the take has none, which a new take needs before
        // a curve can be created in it.
        KFCurve* x = take->GetAnimationNode(mHips->GetLclTranslationProperty(), 0, true)->Get(0)->FCurveCreate();
        x->KeyAdd(0, 0.0f);
        x->KeyAdd(KTime::kOneSecond, take == first ? 10.0f : 20.0f);
        // The extra key tells the takes apart by count: two keys in the first and three in the
        // second. The 2 expected after the import can then only come from the first.
        if (take == second) {
            x->KeyAdd(KTime::kOneSecond / 2, 5.0f);
        }
    }
    {
        KObjectSet models("models");
        models.Add(mHips);
        models.Add(mChest);
        KStreamMotion writer((mIn / "moves.zel").c_str(), 0);
        writer.mHostObject = &models;
        KMotionFileSettings settings((mIn / "moves.zel").c_str(), false);
        // Each take to be written is named in the settings. Their order matters, since the import
        // below must pick the first take of the file.
        for (KTake* take : {first, second}) {
            auto* info = new sdk::KZelTakeInfo;
            info->mName = take->GetTakeName().Buffer();
            settings.mTakeInfos.Add(info);
        }
        ASSERT_TRUE(writer.Export(&settings)) << writer.GetErrorText().Buffer();
        // Every disconnect shortens the list, so the loop removes entry 0 until none is left
        // instead of counting upwards. This happens before the set goes away and before the scene
        // is reset.
        while (models.GetSrcCount() > 0) {
            models.DisconnectSrc(models.GetSrc(0));
        }
    }
    // The reset takes the scene back to a single take called "Take 001" without the keys made
    // above, so what is found later came from the file.
    scene.Reset();
    mOptions.mInputFormat = eBatchFormatZEL;
    char name[] = "moves";
    // The name is joined with the options' folder and format, giving moves.zel. The keys go into
    // the current take, which keeps its name; no take is added for those in the file.
    ASSERT_TRUE(KCharacterBatch::ImportBatch(name, &mOptions, mHips));
    EXPECT_EQ(TakeCount(), 1);
    EXPECT_EQ(RootKeys(Take("Take 001")), 2);
    EXPECT_EQ(Take("second"), nullptr);
    EXPECT_EQ(Take("first"), nullptr);
}

TEST_F(CharacterBatch, ImportAndExportRefuseWhatTheyCannotUse)
{
    char name[] = "walk";
    EXPECT_FALSE(KCharacterBatch::ImportBatch(name, &mOptions, nullptr));
    EXPECT_FALSE(KCharacterBatch::ImportBatch(name, &mOptions, mHips)); // no file
    // Nothing to export, no take and a format outside the table are each refused with false, and
    // the last check makes sure that none of them left a file behind.
    KObjectSet empty("empty");
    KTake* take = KCore::TheOne().GetScene().GetCurrentTake(true);
    EXPECT_FALSE(KCharacterBatch::ExportBatch(name, take, &mOptions, &empty));
    KObjectSet models("models");
    models.Add(mHips);
    EXPECT_FALSE(KCharacterBatch::ExportBatch(name, nullptr, &mOptions, &models));
    mOptions.mOutputFormat = -1;
    EXPECT_FALSE(KCharacterBatch::ExportBatch(name, take, &mOptions, &models));
    models.DisconnectSrc(mHips);
    EXPECT_TRUE(std::filesystem::is_empty(mOut.Path()));
}

TEST_F(CharacterBatch, FrameCountsRoundHalfFramesUp)
{
    sdk::KZelIOSettings* settings = sdk::KZelIOSettings::Create(ZelAM_GetSdkManager(), "times");
    ASSERT_NE(settings, nullptr);
    const char* count = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount";
    KTake* take = KCore::TheOne().GetScene().GetCurrentTake(true);
    take->SetLocalTimeSpan(KTimeSpan(0, 2 * KTime::kOneSecond));
    // The time mode is global to the SDK, so it is saved here and put back right after the call to
    // keep it from affecting other tests.
    const sdk::KTime::ETimeMode mode = sdk::KTime::GetGlobalTimeMode();
    sdk::KTime::SetGlobalTimeMode(sdk::KTime::eTimeMode30);
    ZelAM_SetBatchExportTimes(settings, take);
    sdk::KTime::SetGlobalTimeMode(mode);
    // Two seconds at 30 frames per second are 60 steps, and both end frames count, which makes 61.
    EXPECT_EQ(settings->GetIntProp(count, 0), 61);

    // A selected optical model gives its own sampling.
    KModelOptical* optical = Add(new KModelOptical("Optical"));
    KModelMarker* marker = Add(new KModelMarker("M1", 1));
    optical->AddChild(marker);
    // The sampling of an optical model is used only when the selection consists of that model and
    // its markers, so both are selected. The take's two seconds no longer count after this.
    optical->SetSelected(true);
    marker->SetSelected(true);
    const int64_t frame = KTime::kOneSecond / 30;
    const struct
    {
        int64_t mDuration;
        int mFrames;
    } durations[] = {{frame * 3 / 2, 3}, {frame * 14 / 10, 2}, {frame * 60, 61}};
    for (const auto& d : durations) {
        // The span starts one frame in rather than at 0, so the check on MotionStart shows that
        // the start is really taken from the optical model.
        optical->SetSampling(KTime(frame), KTime(frame), KTime(frame + d.mDuration));
        ZelAM_SetBatchExportTimes(settings, take);
        EXPECT_EQ(settings->GetIntProp(count, 0), d.mFrames) << d.mDuration;
        EXPECT_EQ(settings->GetKTimeProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionStart", sdk::KTime()).Get(),
                  frame);
    }
    // Both calls must simply return when an argument is null. There is no result to compare; the
    // test fails here only by crashing.
    ZelAM_SetBatchExportTimes(nullptr, take);
    ZelAM_SetBatchExportTimes(settings, nullptr);
    settings->Destroy();
}

TEST_F(CharacterBatch, TheSelectedOpticalIsTheOneTheSelectionConsistsOf)
{
    KModelOptical* optical = Add(new KModelOptical("Optical"));
    KModelMarker* marker = Add(new KModelMarker("M1", 1));
    optical->AddChild(marker);
    KModelOptical* otherOptical = Add(new KModelOptical("Other"));
    KModelMarker* stranger = Add(new KModelMarker("M2", 1));
    otherOptical->AddChild(stranger);
    EXPECT_EQ(ZelAM_GetSelectedOptical(), nullptr);
    optical->SetSelected(true);
    marker->SetSelected(true);
    EXPECT_EQ(ZelAM_GetSelectedOptical(), optical);
    // Each extra model spoils the selection in its own way: a model that is no part of an optical,
    // a marker of another optical, and a second optical.
    for (KModel* extra : static_cast<std::vector<KModel*>>(std::vector<KModel*>{mHips, stranger, otherOptical})) {
        extra->SetSelected(true);
        EXPECT_EQ(ZelAM_GetSelectedOptical(), nullptr) << extra->GetObjectName();
        // Taken out again so that the next model is tried alone, and so that after the loop the
        // selection is once more the optical and its marker.
        extra->SetSelected(false);
    }
    // The selection is valid again at this point, so the null expected next comes from the
    // marker's kind alone.
    marker->SetMarkerKind(0);
    EXPECT_EQ(ZelAM_GetSelectedOptical(), nullptr);
}

TEST_F(CharacterBatch, ThePlugInObjectOffersTheBatchAndItsSingleFiles)
{
    ZelAM plugin;
    // The calls go through the interface the host uses, so they also show that the plug-in object
    // really overrides it.
    IFilePlugin& host = plugin;
    KTake* take = KCore::TheOne().GetScene().GetCurrentTake(true);
    take->SetLocalTimeSpan(KTimeSpan(0, KTime::kOneSecond));
    KFCurve* x = take->GetAnimationNode(mHips->GetLclTranslationProperty(), 0, true)->Get(0)->FCurveCreate();
    x->KeyAdd(0, 0.0f);
    x->KeyAdd(KTime::kOneSecond, 10.0f);
    KGenericObjectList objects;
    objects.InternalAdd(mHips);
    objects.InternalAdd(mChest);
    char name[] = "walk";
    ASSERT_TRUE(host.ExportBatch(name, take, &mOptions, &objects));
    EXPECT_TRUE(std::filesystem::exists(mOut / "walk.bvh"));

    KTake* fresh = KCore::TheOne().GetScene().CreateTake("fresh");
    KCore::TheOne().GetScene().TakeAdd(fresh);
    // The import writes into the current take, so the new, empty take is made current first. Keys
    // found in it can then only come from the file.
    KCore::TheOne().GetScene().SetCurrentTake(fresh, false);
    // The file just exported serves as the input, so the folder of the export becomes the folder
    // of the import.
    mOptions.mInputDirectory = mOut.Path().c_str();
    EXPECT_TRUE(host.ImportBatch(name, &mOptions, mHips));
    // The number of keys depends on how the export samples the second of motion, so the test asks
    // only for more than one.
    EXPECT_GT(RootKeys(fresh), 1);

    mOptions.mCharacter = nullptr;
    kPlotOptions plot;
    EXPECT_EQ(host.RunBatch(&mOptions, &plot), eBatchCharacterNotSpecified);
}

// The file of a take is named after the take without its suffix, yet holds that take even when
// another take has that name.
TEST_F(CharacterBatch, ConvertingWritesTheLoadedTakeEvenWhenItsBaseNameIsAnotherTake)
{
    zeltest::WriteBytes(mIn / "walk.bvh", Bvh(4.0));
    KScene& scene = KCore::TheOne().GetScene();
    // This take has the base name but no keys. If the batch looked the take up by the file's name
    // when saving, it would write this one, without motion.
    scene.TakeAdd(scene.CreateTake("walk"));
    mOptions.mUseBatchSuffix = true;
    ASSERT_EQ(Run(), eBatchSuccess);
    KStreamMotion back((mOut / "walk.bvh").c_str(), 1);
    ASSERT_TRUE(back.ReadFile(nullptr)) << back.GetErrorText().Buffer();
    sdk::KZelNode* hips = back.mScene->GetRootNode()->FindChild("Hips", true, false);
    ASSERT_NE(hips, nullptr);
    sdk::KZelAnimCurveNode* node = hips->LclTranslation.GetCurveNode(false);
    sdk::KZelAnimCurve* curve = node ? node->GetCurve(0) : nullptr;
    ASSERT_NE(curve, nullptr);
    ASSERT_GT(curve->KeyGetCount(), 1);
    // The source moves by 4 per frame, so the first and last X values differ if the loaded take
    // was written. More than one key is required above, since a single key would be compared with
    // itself.
    EXPECT_NE(curve->KeyGetValue(curve->KeyGetCount() - 1), curve->KeyGetValue(0));
}

TEST_F(CharacterBatch, OpticalFilesLoadThroughTheActorsMarkerSet)
{
    std::string trc = "PathFileType\t4\t(X/Y/Z)\tfile.trc\n"
                      "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\tOrigDataStartFrame\t"
                      "OrigNumFrames\n30\t30\t3\t2\tmm\t30\t1\t3\n"
                      "Frame#\tTime\tLeft\t\t\tRight\t\t\n\t\tX1\tY1\tZ1\tX2\tY2\tZ2\n\n";
    // Each row is the frame number, the time at 30 frames per second, then X, Y and Z for both
    // markers. Left moves to 1, 2 and 3 along X while Right mirrors it to -1, -2 and -3.
    for (int frame = 1; frame <= 3; ++frame)
        trc += std::to_string(frame) + "\t" + std::to_string((frame - 1) / 30.0) + "\t" + std::to_string(frame) +
               "\t0\t0\t" + std::to_string(-frame) + "\t0\t0\n";
    zeltest::WriteBytes(mIn / "capture.trc", trc);
    KModelOptical* optical = Add(new KModelOptical("Optical"));
    KMarkerSet* markers = Add(new KMarkerSet("Markers"));
    // The reference model, the link flag, the actor's marker set and the character's input actor
    // form a chain that must be complete. Each missing link ends the run at a check of its own
    // before a file is read.
    markers->SetReferenceModel(optical);
    markers->SetLinkToModelOk(true);
    KActor* actor = Add(new KActor("Actor"));
    actor->SetMarkerSet(markers);
    mCharacter->mInputActor = actor->GetPlugHdl();
    mOptions.mInputFormat = eBatchFormatTRC;
    mOptions.mProcessType = eBatchLoad;
    mOptions.mPlotToCharacterSkeleton = true;
    ASSERT_EQ(Run(), eBatchSuccess) << (mFailed.empty() ? "" : mFailed[0].Buffer());
    EXPECT_EQ(gQuestions.front().mText, "Load trc files on input actor markerset and plot to character");
    // One segment for each of the two markers in the file, so the markers arrived in the optical
    // model that the set refers to.
    EXPECT_EQ(optical->GetSegmentCount(), 2);
    EXPECT_TRUE(actor->IsActive());
    EXPECT_EQ(mCharacter->GetInputType(), 0);
    // Plotted onto the skeleton, in the file's take, and the input is let go afterwards.
    ASSERT_EQ(KCharacter_GetPlots().size(), 1u);
    EXPECT_FALSE(KCharacter_GetPlots()[0].mToControlRig);
    EXPECT_STREQ(KCharacter_GetPlots()[0].mTake.Buffer(), "capture");
    EXPECT_FALSE(mCharacter->GetActiveInput());
}
