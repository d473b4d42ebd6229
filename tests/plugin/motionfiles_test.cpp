// Multi-file motion import and export: the format check, the options and their memory, reading
// with progress and questions, and writing one file per take.

#include "motionfilestest.h"

#include "io/kzeliosettings.h"
#include "plugin/host/kconfigfile.h"
#include "plugin/host/kdialogscript.h"
#include "plugin/host/kprogress.h"
#include "plugin/kmotionstream.h"
#include "plugin/zelam.h"
#include "plugin/kstreammotion.h"
#include "plugin/kstreamoptions.h"
#include "scene/kzeltakeinfo.h"
#include "support/hostmotionfilechecks.h"
#include "support/regressions.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Answers every question from its fields and remembers what was asked.
class ScriptedDriver : public KMotionFileImportExport
{
public:
    // The text is kept before the answer is given, so a test can compare the exact question even
    // when it refuses.
    bool Confirm(const char* text) override
    {
        mConfirms.emplace_back(text);
        return mConfirmAnswer;
    }
    int AskExistingFileOverwrite(const char* name) override
    {
        // The number of questions so far picks the answer: with {1, 2, 3} the second file gets 2.
        // Once the list runs out the answer is 1, which overwrites; 2 keeps the old file and 3
        // stops the export.
        mOverwriteAsked.emplace_back(name);
        const size_t index = mOverwriteAsked.size() - 1;
        return index < mOverwriteAnswers.size() ? mOverwriteAnswers[index] : 1;
    }
    // Every merge question gets the same answer. With the default 2 the existing file stays as it
    // is and the export goes on; 3 makes the export fail.
    int AskExistingFileMerge(const char* name) override
    {
        mMergeAsked.emplace_back(name);
        return mMergeAnswer;
    }
    // Answers go by order of asking, as for overwriting: 1 applies the file, 2 skips it, 3 ends
    // the import. The match counts are ignored, so a test controls the outcome whatever they are.
    int ConfirmModelMatch(int, int, int, const char* fileName, bool, bool& dontPromptAgain) override
    {
        mMatchAsked.emplace_back(fileName);
        // The caller's flag is set on each call, so it does not depend on what it held before.
        dontPromptAgain = mTickDontPrompt;
        const size_t index = mMatchAsked.size() - 1;
        return index < mMatchAnswers.size() ? mMatchAnswers[index] : 1;
    }

    // Copies the names in the driver's present order, which pairing may have changed since they
    // were added.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> files;
        for (int i = 0; i < GetFileCount(); ++i)
            files.emplace_back(GetFile(i));
        return files;
    }

    bool mConfirmAnswer = true;
    int mMergeAnswer = 2;
    bool mTickDontPrompt = false;
    std::vector<int> mMatchAnswers;
    std::vector<int> mOverwriteAnswers;
    std::vector<std::string> mOverwriteAsked;
    std::vector<std::string> mConfirms;
    std::vector<std::string> mMergeAsked;
    std::vector<std::string> mMatchAsked;
};

// Searches the recorded dialog calls for a progress caption containing the text. A partial match
// is enough, so a test can name just the file and leave out the hint about the ESC key.
bool CaptionShown(const std::string& part)
{
    for (int i = 0; i < KDialogScript::GetCallCount(); ++i) {
        const KDialogCall* call = KDialogScript::GetCall(i);
        if (call->mKind == KDialogKind::eProgress && call->mTitle == "Caption" &&
            std::string(call->mText.Buffer()).find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Adds the remembered-options file and an unmatched scene to the base fixture; the export fixture
// further down builds on this one in turn.
class MotionFiles : public MotionFilesTest
{
protected:
    // The options are remembered in this text file, so writing it before a call plays the part of
    // an earlier session.
    void WriteApplication(const std::string& text) const { zeltest::WriteBytes(HomeFile("@Application.txt"), text); }

    // Other > Thing, selected: a scene whose names match nothing in the BVH files.
    void MakeUnrelatedSelection()
    {
        // Two models are made and only the parent is selected. Tests that expect the scene to stay
        // as it was compare against this count of 2.
        auto* other = Make<KModelNull>(nullptr, "Other");
        Make<KModelNull>(other, "Thing");
        other->SetSelected(true);
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Format check and pairing

TEST_F(MotionFiles, FormatCheckAndAsfPairing)
{
    // One row gives the files to add, the answer to the user question and the expected result,
    // with the order after pairing checked only where one is listed.
    struct Case
    {
        std::vector<std::string> files;
        bool confirm;
        bool expected;
        const char* error;
        std::vector<std::string> order; // after pairing; empty: not checked
        bool asksLoneAsf;
    };
    // The rows show that extensions are compared without regard to case, so a.asf and b.ASF count
    // as two skeletons. Pairing moves the skeleton to the front and keeps the others in order: b,
    // a, c becomes a, b, c.
    const Case cases[] = {
        {{}, true, false, "", {}, false},
        {{"a.xyz"}, true, false, "File format not supported.", {}, false},
        {{"a.bvh", "b.c3d"}, true, false, "All files must be of the same file format.", {}, false},
        {{"a.asf", "b.ASF", "c.amc"}, true, false, "Must select one and only one ASF file.", {}, false},
        {{"a.asf"}, true, true, "", {"a.asf"}, true},
        {{"a.asf"}, false, false, "", {"a.asf"}, true},
        {{"b.amc", "a.asf", "c.amc"}, true, true, "", {"a.asf", "b.amc", "c.amc"}, false},
        {{"x.ASF", "y.amc"}, true, true, "", {"x.ASF", "y.amc"}, false},
        // Without an ASF file the user is asked for one; the unattended answer is none.
        {{"y.amc"}, true, false, "", {"y.amc"}, false},
    };
    for (const Case& c : cases) {
        ScriptedDriver driver;
        driver.mConfirmAnswer = c.confirm;
        for (const std::string& file : c.files)
            driver.AddFile(file.c_str());
        int formatId = -1;
        bool result = driver.CheckFileFormat(&formatId, true);
        // Pairing runs only if the format check passed and found the ASF/AMC pair, the order in
        // which the two steps depend on each other.
        if (result && KMotionFileImportExport::IsAsfAmcFormat(formatId, true)) {
            result = driver.PairAsfAmcFiles();
        }
        const std::string label = c.files.empty() ? "(none)" : c.files[0] + "...";
        EXPECT_EQ(result, c.expected) << label;
        EXPECT_STREQ(driver.GetErrorText().Buffer(), c.error) << label;
        if (!c.order.empty()) {
            EXPECT_EQ(driver.Files(), c.order) << label;
        }
        const std::vector<std::string> lone = {"No AMC file selected, continue?"};
        // The whole list of questions is compared, so the row holds only if this one question was
        // asked and nothing else.
        EXPECT_EQ(driver.mConfirms == lone, c.asksLoneAsf) << label;
    }
}

// ---------------------------------------------------------------------------------------------
// Options and their memory

TEST_F(MotionFiles, RememberedOptionsApplyOnlyWhereAllowedAndExactly)
{
    auto* a = Make<KModelNull>(nullptr, "A");
    auto* b = Make<KModelNull>(nullptr, "B");
    a->SetSelected(true);
    b->SetSelected(true);
    // The text mixes valid answers with ones that must be ignored: "yes" in the wrong case and an
    // unknown word for scaling. An ignored entry leaves the option at its default and does not
    // fail the load.
    WriteApplication("[MotionImportGlobal]\nModelSelection = SelectedModelAndChildren\n"
                     "CreateUnmatchedModels = yes\nIgnoreModelType = No\nTakeStartEnd = FrameAnimation\n"
                     "ImportScaling = Bogus\n"
                     "[MotionExportGlobal]\nFileCreation = Merge\nTakeStartEnd = FrameAnimation\n");
    KStreamOptions import;
    KStreamOptions::InitForImport(&import, 1, nullptr);
    ASSERT_EQ(import.modelSelection, kSelectionSelectedModelsOnly);
    EXPECT_TRUE(KMotionFileImportExport::LoadOptions(false, &import, true));
    EXPECT_EQ(import.modelSelection, kSelectionSelectedModelsOnly); // mode 3 is not offered for two models
    EXPECT_FALSE(import.createUnmatchedModels);                      // "yes" is no answer
    EXPECT_FALSE(import.ignoreModelType);
    EXPECT_FALSE(import.importScaling);
    EXPECT_EQ(import.takeStartEnd, 2);

    KStreamOptions exported;
    KStreamOptions::InitForExport(&exported, false);
    KMotionFileImportExport::LoadOptions(true, &exported, true);
    EXPECT_EQ(exported.fileCreation, 0) << "Merge needs a merge chosen just before";
    EXPECT_EQ(exported.takeStartEnd, 0);
    // The same file is loaded again with only this flag changed, so the stored Merge is accepted
    // solely because a merge was chosen.
    exported.mergeExisting = true;
    KMotionFileImportExport::LoadOptions(true, &exported, true);
    EXPECT_EQ(exported.fileCreation, 2);

    // Export neither reads nor writes the take start/end.
    exported.takeStartEnd = 1;
    KMotionFileImportExport::SaveOptions(true, &exported);
    const KConfigFile file("@Application.txt", false);
    // The option was set to 1, but the file keeps its old text, which shows that saving an export
    // leaves this key alone.
    EXPECT_STREQ(file.Get("MotionExportGlobal", "TakeStartEnd", "").Buffer(), "FrameAnimation");
    // The section had no such key before; saving adds it with the default for two selected models.
    EXPECT_STREQ(file.Get("MotionExportGlobal", "ModelSelection", "").Buffer(), "SelectedModelsOnly");
}

TEST_F(MotionFiles, WithoutSelectionOnlyTheUnselectingKeysAreRead)
{
    WriteApplication("[MotionImportGlobal]\nModelSelection = AllModels\nImportScaling = Yes\n"
                     "TakeStartEnd = 7\n");
    Make<KModelNull>(nullptr, "Root");
    KStreamOptions options;
    KStreamOptions::InitForImport(&options, 2, nullptr);
    // The last argument tells whether the model selection may be read. With false the stored
    // AllModels is passed over while the scaling entry still applies.
    KMotionFileImportExport::LoadOptions(false, &options, false);
    EXPECT_EQ(options.modelSelection, kSelectionSameHierarchy);
    EXPECT_TRUE(options.importScaling);
    EXPECT_EQ(options.takeStartEnd, 1); // an unknown text changes nothing
    // Reading the same file again with true now takes the selection as well, so the first result
    // came from the argument and not from a bad entry.
    KMotionFileImportExport::LoadOptions(false, &options, true);
    EXPECT_EQ(options.modelSelection, kSelectionAllModels);
}

// Saving compares each value with the stored one and writes only on a difference. The byte
// comparison works because the stored values equal the import defaults for a scene without a
// selection.
TEST_F(MotionFiles, SavingUnchangedValuesWritesNothing)
{
    // Compact lines would be rewritten as "key = value" by any write.
    const std::string text = "[MotionImportGlobal]\nModelSelection=SameHierarchy\nCreateUnmatchedModels=Yes\n"
                             "IgnoreModelType=Yes\nImportScaling=No\nTakeStartEnd=ImportFromFile\n";
    WriteApplication(text);
    KStreamOptions options;
    KStreamOptions::InitForImport(&options, 1, nullptr);
    KMotionFileImportExport::SaveOptions(false, &options);
    EXPECT_EQ(zeltest::ReadBytes(HomeFile("@Application.txt")), text);

    options.importScaling = true;
    KMotionFileImportExport::SaveOptions(false, &options);
    // A newly opened config object reads the file from disk, so this proves that the change was
    // written.
    EXPECT_STREQ(KConfigFile("@Application.txt", false).Get("MotionImportGlobal", "ImportScaling", "").Buffer(),
                 "Yes");
}

TEST_F(MotionFiles, DefaultsFollowTheSelection)
{
    KStreamOptions none;
    KStreamOptions::InitForImport(&none, 1, nullptr);
    EXPECT_EQ(none.modelSelection, kSelectionSameHierarchy);
    EXPECT_TRUE(none.createUnmatchedModels);
    // A 1 means the mode cannot be chosen. With nothing selected only mode 1 stays open, the one
    // that needs no selected model.
    const int32_t noneDisabled[] = {1, 0, 1, 1, 1, 1, 1};
    for (int i = 0; i < kSelectionModeCount; ++i) {
        EXPECT_EQ(none.modelSelectionDisabled[i], noneDisabled[i]) << i;
    }

    Make<KModelNull>(nullptr, "Root")->SetSelected(true);
    KStreamOptions one;
    // With one model selected, export starts with that model and its children. The second argument
    // switches on the options about the files.
    KStreamOptions::InitForExport(&one, true);
    EXPECT_EQ(one.modelSelection, kSelectionSelectedModelAndChildren);
    EXPECT_TRUE(one.fileOptionsEnabled);
    EXPECT_TRUE(one.addPrefix);
    // Modes 0 and 1, the two that let an import create models, are not offered for an export.
    EXPECT_TRUE(one.modelSelectionDisabled[0] && one.modelSelectionDisabled[1]);
}

// ---------------------------------------------------------------------------------------------
// Import

TEST_F(MotionFiles, UnopenableFilesAreListedAndQuestioned)
{
    const std::string good = WriteBvh("good.bvh");
    // Both answers are tried on the same pair of files. Going on reads the good file and leaves no
    // error; refusing makes the question itself the error text.
    for (const bool proceed : {false, true}) {
        ScriptedDriver driver;
        driver.mConfirmAnswer = proceed;
        driver.AddFile(good.c_str());
        // This path is never written, so the file cannot be opened, while the good one beside it
        // can.
        driver.AddFile((mHome / "missing.bvh").c_str());
        const bool result = driver.Import(nullptr, false, nullptr, nullptr);
        const std::string question = "The following files could not be opened:\n    missing.bvh"
                                     "\nDo you want to proceed anyway?";
        ASSERT_EQ(driver.mConfirms.size(), 1u);
        EXPECT_EQ(driver.mConfirms[0], question);
        EXPECT_EQ(result, proceed) << driver.GetErrorText().Buffer();
        EXPECT_STREQ(driver.GetErrorText().Buffer(), proceed ? "" : question.c_str());
    }
}

TEST_F(MotionFiles, ReadFailuresAreGatheredWithTheStreamsText)
{
    const std::string good = WriteBvh("good.bvh");
    const std::string broken = mHome / "broken.bvh";
    // The file opens and has the right extension but ends in the middle of its header, so the
    // failure comes from reading and not from opening.
    zeltest::WriteBytes(broken, "HIERARCHY\nROOT\n");
    ScriptedDriver driver;
    driver.AddFile(broken.c_str());
    driver.AddFile(good.c_str());
    EXPECT_FALSE(driver.Import(nullptr, false, nullptr, nullptr));
    const std::string text = driver.GetErrorText().Buffer();
    // Only the start is compared, since the rest is the stream's own wording. A search that may
    // begin only at position 0 acts as a "starts with" test.
    EXPECT_EQ(text.rfind("The following files could not be read:\n    broken.bvh", 0), 0u) << text;
    EXPECT_EQ(text.find("good.bvh"), std::string::npos) << text;
}

TEST_F(MotionFiles, EscapeDuringTheSecondOfFourListsTheRest)
{
    ScriptedDriver driver;
    for (const char* name : {"w1.bvh", "w2.bvh", "w3.bvh", "w4.bvh"})
        driver.AddFile(WriteBvh(name).c_str());
    // The cancel request goes to the shared progress object before the import starts. It takes
    // effect after two steps, so w2 is still read to its end and w3 is the first file left out.
    KGetGlobalProgress(true)->RequestCancelAfterSteps(2);
    EXPECT_FALSE(driver.Import(nullptr, false, nullptr, nullptr));
    EXPECT_STREQ(driver.GetErrorText().Buffer(),
                 "Operation canceled before the following files could be read:\n    w3.bvh\n    w4.bvh");
    EXPECT_TRUE(CaptionShown("Importing w2.bvh - Hold ESC key to cancel next files"));
    EXPECT_FALSE(CaptionShown("Importing w3.bvh"));
}

TEST_F(MotionFiles, CancelAtThePartialMatchStopsBeforeTheNextFile)
{
    MakeUnrelatedSelection();
    ScriptedDriver driver;
    // The first file is applied and the second cancels. The third is neither asked about nor shown
    // in a caption.
    driver.mMatchAnswers = {1, 3};
    for (const char* name : {"m1.bvh", "m2.bvh", "m3.bvh"})
        driver.AddFile(WriteBvh(name).c_str());
    // Cancelling at this question counts as the user's choice: the import returns true and leaves
    // no error, unlike ESC during reading.
    EXPECT_TRUE(driver.Import(nullptr, false, nullptr, nullptr)) << driver.GetErrorText().Buffer();
    EXPECT_EQ(driver.mMatchAsked, (std::vector<std::string>{"m1.bvh", "m2.bvh"}));
    EXPECT_STREQ(driver.GetErrorText().Buffer(), "");
    EXPECT_FALSE(CaptionShown("Importing m3.bvh"));
}

TEST_F(MotionFiles, SkipAtThePartialMatchGoesOnWithTheNextFile)
{
    MakeUnrelatedSelection();
    ScriptedDriver driver;
    // Both files are skipped, yet both questions are asked, so a skip ends only the current file.
    driver.mMatchAnswers = {2, 2};
    for (const char* name : {"s1.bvh", "s2.bvh"})
        driver.AddFile(WriteBvh(name).c_str());
    EXPECT_TRUE(driver.Import(nullptr, false, nullptr, nullptr));
    EXPECT_EQ(driver.mMatchAsked.size(), 2u);
    // Skipped files leave the scene as it was.
    EXPECT_EQ(KEntity_GetMain()->GetCount(KModel::ClassId), 2);
}

TEST_F(MotionFiles, DontPromptAgainHoldsForTheProcess)
{
    MakeUnrelatedSelection();
    const std::string path = WriteBvh("once.bvh");
    ScriptedDriver first;
    // The answer itself stays at 1, so the file is applied; the tick only affects later questions.
    first.mTickDontPrompt = true;
    first.AddFile(path.c_str());
    EXPECT_TRUE(first.Import(nullptr, false, nullptr, nullptr));
    EXPECT_EQ(first.mMatchAsked.size(), 1u);
    // The choice is kept in a static member and not in the driver, which is why the second driver
    // below asks nothing.
    EXPECT_FALSE(KMotionFileImportExport::sPromptOnPartialMatch);

    ScriptedDriver second;
    second.AddFile(path.c_str());
    EXPECT_TRUE(second.Import(nullptr, false, nullptr, nullptr));
    EXPECT_TRUE(second.mMatchAsked.empty());
}

TEST_F(MotionFiles, ImportIntoANewHierarchyMakesTheFilesModelsAndTake)
{
    ScriptedDriver driver;
    driver.AddFile(WriteBvh("walk.bvh", 10).c_str());
    ASSERT_TRUE(driver.Import(nullptr, false, nullptr, nullptr)) << driver.GetErrorText().Buffer();
    // Nothing is selected, so the import makes new models, and their names carry the prefix "BVH:"
    // in front of the joint name.
    EXPECT_NE(KEntity_GetMain()->FindObjectByName("BVH:Hips"), nullptr);
    EXPECT_NE(KEntity_GetMain()->FindObjectByName("BVH:Chest"), nullptr);
    // The shared progress must be closed when the import ends, or it would still be running for
    // the next operation.
    EXPECT_FALSE(KGetGlobalProgress(true)->IsRunning());
}

// Fills the target set for every selection mode over one scene of six models: Top > Hips > Chest
// and Other > Box > Lid, with only Chest selected.
TEST_F(MotionFiles, TargetsFollowTheSelectionMode)
{
    auto* top = Make<KModelNull>(nullptr, "Actor:Top");
    auto* hips = Make<KModelRoot>(top, "Actor:Hips");
    auto* chest = Make<KLimbNode>(hips, "Actor:Chest");
    auto* other = Make<KModelNull>(nullptr, "Other");
    auto* outside = Make<KModelNull>(other, "Prop:Box");
    Make<KModelNull>(outside, "Prop:Lid");
    chest->SetSelected(true);
    struct Case
    {
        int mode;
        int count;
    };
    // Mode 4 climbs to the null with one skeleton child and starts at that child.
    const Case cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 3}, {6, 6}};
    for (const Case& c : cases) {
        KStreamOptions options;
        KStreamOptions::InitForImport(&options, 2, nullptr);
        options.modelSelection = c.mode;
        KObjectSet targets("");
        KMotionImportOptions importOptions;
        KMotionFileImportExport::FillImportTargets(&targets, &options, &importOptions, nullptr);
        EXPECT_EQ(targets.GetCount(), c.count) << c.mode;
        // Modes 0 and 1 have no existing targets, so they are the ones that must be allowed to
        // create models.
        EXPECT_EQ(importOptions.mCreateUnmatched, c.mode <= 1) << c.mode;
        EXPECT_TRUE(importOptions.mApplyTakeTimes);
        targets.DisconnectAll();
    }
    // With true the climb stays within the name prefix and stops at Prop:Box, because its parent
    // has none. With false it goes on to the top model.
    EXPECT_EQ(KMotionFileImportExport::FindGroupRoot(outside, true), outside);
    EXPECT_EQ(KMotionFileImportExport::FindGroupRoot(outside, false), other);
}

// ---------------------------------------------------------------------------------------------
// Export

class MotionExportFiles : public MotionFiles
{
protected:
    // Hips > Chest selected at Hips, with the takes "Take 001" (1 s) and "walk/run" (2 s).
    void MakeSkeleton()
    {
        // One take name holds a space and the other a slash, so file names made from them have to
        // be cleaned. Only Hips is selected, which makes the default export mode "selected model
        // and children".
        mHips = Make<KModelRoot>(nullptr, "Hips");
        Make<KLimbNode>(mHips, "Chest");
        mHips->SetSelected(true);
        AddTake("Take 001", 1.0);
        AddTake("walk/run", 2.0);
    }

    // Null until a test makes the skeleton; a test that needs only the root sets it itself.
    KModelRoot* mHips = nullptr;
};

TEST_F(MotionExportFiles, EveryTakeGoesToItsOwnCleanedFile)
{
    MakeSkeleton();
    ScriptedDriver driver;
    driver.AddFile((mHome / "clip.bvh").c_str());
    ASSERT_TRUE(driver.Export(true, nullptr)) << driver.GetErrorText().Buffer();
    // The take name follows the given file name after an underscore. The space and the slash
    // become underscores too; a slash left in place would be read as a folder.
    EXPECT_TRUE(std::filesystem::exists(mHome / "clip_Take_001.bvh"));
    EXPECT_TRUE(std::filesystem::exists(mHome / "clip_walk_run.bvh"));
    // The given name serves only as the base for the take files and is not written itself.
    EXPECT_FALSE(std::filesystem::exists(mHome / "clip.bvh"));
    // The options were remembered.
    EXPECT_STREQ(KConfigFile("@Application.txt", false).Get("MotionExportGlobal", "ModelSelection", "").Buffer(),
                 "SelectedModelAndChildren");
}

// Calls the preparing step directly, so the options of each file can be read before anything is
// written. It yields one entry per take, each with its own settings.
TEST_F(MotionExportFiles, FrameCountsRoundHalfUpAtTheRateJustWritten)
{
    mHips = Make<KModelRoot>(nullptr, "Hips");
    mHips->SetSelected(true);
    AddTake("Take 001", 1.02);
    AddTake("exact", 1.0);
    ScriptedDriver driver;
    driver.AddFile((mHome / "count.bvh").c_str());
    int formatId = -1;
    // The check comes first because it supplies the format id that the preparing step needs.
    ASSERT_TRUE(driver.CheckFileFormat(&formatId, false));
    KStreamOptions options;
    KStreamOptions::InitForExport(&options, false);
    KMotionStreamEntries entries;
    ASSERT_TRUE(driver.PrepareExportFiles(formatId, &options, entries, false, true));
    ASSERT_EQ(entries.GetCount(), 2);
    // The first take lasts 1.02 s, or 30.6 frames at 30 per second; that rounds to 31, and the
    // frame at time 0 makes 32. The second is exactly 30 frames, plus one.
    const int expected[] = {32, 31};
    for (int i = 0; i < 2; ++i) {
        zelsdk_2012_0::KZelIOSettings* io = entries[i]->settings->mIOSettings;
        EXPECT_EQ(io->GetIntProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", 0), expected[i]);
        EXPECT_DOUBLE_EQ(io->GetDoubleProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", 0), 30.0);
        // The default passed is true, so a false result means the option really was written.
        EXPECT_FALSE(io->GetBoolProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFromGlobalPosition", true));
    }
    // The entries own their settings objects and must be released by whoever had them prepared; no
    // export runs here to do it.
    KMotionFileImportExport::DestroyEntries(entries);
}

TEST_F(MotionExportFiles, SelectionsMustFormAHierarchy)
{
    auto* a = Make<KModelNull>(nullptr, "A");
    auto* b = Make<KModelNull>(nullptr, "B");
    // The two selected models lie under different top models, so no selected model could be the
    // root of the written hierarchy.
    Make<KModelNull>(a, "A1")->SetSelected(true);
    Make<KModelNull>(b, "B1")->SetSelected(true);
    ScriptedDriver unrelated;
    unrelated.AddFile((mHome / "h.bvh").c_str());
    EXPECT_FALSE(unrelated.Export(false, nullptr));
    EXPECT_STREQ(unrelated.GetErrorText().Buffer(), "Selected models must form a hierarchy.");

    // Under a single root model the export falls back to all models.
    KEntity_GetMain()->Clear();
    auto* root = Make<KModelNull>(nullptr, "Root");
    // Left and Right are siblings and form no hierarchy either, but they share the only top model,
    // so exporting everything is possible.
    Make<KModelNull>(root, "Left")->SetSelected(true);
    Make<KModelNull>(root, "Right")->SetSelected(true);
    ScriptedDriver single;
    single.AddFile((mHome / "h.bvh").c_str());
    int formatId = -1;
    ASSERT_TRUE(single.CheckFileFormat(&formatId, false));
    KStreamOptions options;
    KStreamOptions::InitForExport(&options, false);
    KMotionStreamEntries entries;
    EXPECT_TRUE(single.PrepareExportFiles(formatId, &options, entries, false, true));
    // The fallback changes the caller's options in place and disables the mode that could not be
    // used.
    EXPECT_EQ(options.modelSelection, kSelectionAllModels);
    EXPECT_NE(options.modelSelectionDisabled[kSelectionSelectedModelsOnly], 0);
    KMotionFileImportExport::DestroyEntries(entries);

    KEntity_GetMain()->Clear();
    // With two top models and no selection there is neither a chosen root nor a single one to fall
    // back on.
    Make<KModelNull>(nullptr, "One");
    Make<KModelNull>(nullptr, "Two");
    ScriptedDriver nothing;
    nothing.AddFile((mHome / "h.bvh").c_str());
    EXPECT_FALSE(nothing.Export(false, nullptr));
    EXPECT_STREQ(nothing.GetErrorText().Buffer(), "At least one model must be selected.");
}

// The ASF holds the skeleton that all takes share, and each take gets its own AMC. An ASF that is
// already there is offered for merging and must not be written anew.
TEST_F(MotionExportFiles, AnExistingAsfIsMergedNotRewritten)
{
    MakeSkeleton();
    const std::string asf = mHome / "skel.asf";
    const std::string amc = mHome / "motion.amc";
    {
        ScriptedDriver first;
        first.AddFile(asf.c_str());
        first.AddFile(amc.c_str());
        ASSERT_TRUE(first.Export(false, nullptr)) << first.GetErrorText().Buffer();
        // On the first export no skeleton file exists, so there is nothing to ask.
        EXPECT_TRUE(first.mMergeAsked.empty());
    }
    ASSERT_TRUE(std::filesystem::exists(asf));
    // The added line would be lost if the file were written again, so equal bytes afterwards prove
    // that it was left alone.
    const std::string kept = zeltest::ReadBytes(asf) + "# kept by the merge\n";
    zeltest::WriteBytes(asf, kept);
    // One motion file is removed so the second export has to make it again. The other is still
    // there and is overwritten through the default answer.
    std::filesystem::remove(mHome / "motion_Take_001.amc");

    ScriptedDriver second;
    second.AddFile(asf.c_str());
    second.AddFile(amc.c_str());
    ASSERT_TRUE(second.Export(false, nullptr)) << second.GetErrorText().Buffer();
    EXPECT_EQ(second.mMergeAsked, std::vector<std::string>{"skel.asf"});
    EXPECT_EQ(zeltest::ReadBytes(asf), kept);
    EXPECT_GT(std::filesystem::file_size(mHome / "motion_Take_001.amc"), 0u);
    EXPECT_TRUE(std::filesystem::exists(mHome / "motion_walk_run.amc"));

    ScriptedDriver refused;
    // Answer 3 refuses the merge. Without a skeleton the motion files would be useless, so the
    // whole export fails.
    refused.mMergeAnswer = 3;
    refused.AddFile(asf.c_str());
    refused.AddFile(amc.c_str());
    EXPECT_FALSE(refused.Export(false, nullptr));
    EXPECT_STREQ(refused.GetErrorText().Buffer(), "Can not create skel.asf");
}

TEST_F(MotionExportFiles, AsfFirstAmongItsMotionFilesIsReadAndEachAmcApplied)
{
    MakeSkeleton();
    {
        ScriptedDriver exporter;
        exporter.AddFile((mHome / "skel.asf").c_str());
        exporter.AddFile((mHome / "motion.amc").c_str());
        ASSERT_TRUE(exporter.Export(false, nullptr)) << exporter.GetErrorText().Buffer();
    }
    ScriptedDriver driver;
    // The skeleton is added in the middle on purpose. Import has to move it to the front, because
    // an AMC can be read only once its skeleton is known.
    driver.AddFile((mHome / "motion_Take_001.amc").c_str());
    driver.AddFile((mHome / "skel.asf").c_str());
    driver.AddFile((mHome / "motion_walk_run.amc").c_str());
    // Counted before the import, so that an equal count afterwards shows no new models were made.
    const int models = KEntity_GetMain()->GetCount(KModel::ClassId);
    ASSERT_TRUE(driver.Import(nullptr, false, nullptr, nullptr)) << driver.GetErrorText().Buffer();
    EXPECT_EQ(driver.Files()[0], mHome / "skel.asf");
    EXPECT_EQ(driver.Files()[1], mHome / "motion_Take_001.amc");
    // Only the skeleton is matched; the motion files follow it.
    EXPECT_EQ(driver.mMatchAsked, std::vector<std::string>{"skel.asf"});
    // Applied to the selected skeleton, whose names the files carry.
    EXPECT_EQ(KEntity_GetMain()->GetCount(KModel::ClassId), models);
    EXPECT_TRUE(CaptionShown("Importing motion_walk_run.amc"));

    // Without its skeleton a motion file cannot be read.
    ScriptedDriver alone;
    alone.AddFile((mHome / "motion_walk_run.amc").c_str());
    EXPECT_FALSE(alone.Import(nullptr, false, nullptr, nullptr));
    // The missing skeleton would have been asked for, and going without one is treated like a
    // cancel: the result is false but no error text is set.
    EXPECT_STREQ(alone.GetErrorText().Buffer(), "");
}

TEST_F(MotionExportFiles, CancelAllKeepsWhatWasWritten)
{
    MakeSkeleton();
    AddTake("third", 1.0);
    // Each take's target file exists beforehand, so each one raises the overwrite question.
    for (const char* name : {"c_Take_001.bvh", "c_walk_run.bvh", "c_third.bvh"})
        zeltest::WriteBytes(mHome / name, "old");
    ScriptedDriver driver;
    // The takes are answered in order: overwrite the first, keep the second, cancel at the third.
    // The first stays written, and the export still returns true with no error.
    driver.mOverwriteAnswers = {1, 2, 3};
    driver.AddFile((mHome / "c.bvh").c_str());
    EXPECT_TRUE(driver.Export(false, nullptr)) << driver.GetErrorText().Buffer();
    EXPECT_EQ(driver.mOverwriteAsked, (std::vector<std::string>{"c_Take_001.bvh", "c_walk_run.bvh", "c_third.bvh"}));
    EXPECT_STREQ(driver.GetErrorText().Buffer(), "");
    EXPECT_NE(zeltest::ReadBytes(mHome / "c_Take_001.bvh"), "old");
    EXPECT_EQ(zeltest::ReadBytes(mHome / "c_walk_run.bvh"), "old");
    EXPECT_EQ(zeltest::ReadBytes(mHome / "c_third.bvh"), "old");
}

TEST_F(MotionExportFiles, AFailedWriteNamesTheFileAndTheStreamsText)
{
    MakeSkeleton();
    ScriptedDriver driver;
    // After a failed write the user is asked whether to go on. Refusing here ends the export at
    // the first take, so just one question is recorded.
    driver.mConfirmAnswer = false;
    // The folder does not exist, and the export must report that and not create it.
    driver.AddFile((mHome / "nowhere/clip.bvh").c_str());
    EXPECT_FALSE(driver.Export(false, nullptr));
    const std::string text = driver.GetErrorText().Buffer();
    const std::string head = "File clip_Take_001.bvh could not be written: ";
    EXPECT_EQ(text.rfind(head, 0), 0u) << text;
    // Something must stand between the fixed opening and the final full stop, namely the stream's
    // own reason for the failure.
    EXPECT_GT(text.size(), head.size() + 1);
    EXPECT_EQ(text.back(), '.');
    EXPECT_EQ(driver.mConfirms, std::vector<std::string>{text});
    EXPECT_FALSE(std::filesystem::exists(mHome / "nowhere"));
}

// The models fail the check for unique names before the target is opened, so the old file must
// come through unchanged.
TEST_F(MotionExportFiles, AFailedWriteKeepsAFileThatWasThere)
{
    // Two models of one name cannot be written to a motion file.
    auto* body = Make<KModelRoot>(nullptr, "Body");
    Make<KLimbNode>(Make<KLimbNode>(body, "L"), "Hand");
    Make<KLimbNode>(Make<KLimbNode>(body, "R"), "Hand");
    body->SetSelected(true);
    AddTake("second", 1.0);
    const std::string existing = mHome / "clip_Take_001.bvh";
    zeltest::WriteBytes(existing, "old");
    ScriptedDriver driver;
    driver.AddFile((mHome / "clip.bvh").c_str());
    // Each of the two takes fails with its own message box, so two answers are queued. The
    // question after the first failure is answered with yes, which is why the second take is tried
    // at all.
    KDialogScript::AnswerMessage(1);
    KDialogScript::AnswerMessage(1);
    EXPECT_FALSE(driver.Export(false, nullptr));
    EXPECT_EQ(zeltest::ReadBytes(existing), "old");
    EXPECT_FALSE(std::filesystem::exists(mHome / "clip_second.bvh"));
    EXPECT_EQ(driver.mConfirms.size(), 2u);
}

TEST_F(MotionExportFiles, EscapeStopsTheWritingAfterTheCurrentFile)
{
    MakeSkeleton();
    AddTake("third", 1.0);
    ScriptedDriver driver;
    driver.AddFile((mHome / "esc.bvh").c_str());
    // One step is allowed, so the first take is finished and kept, and the other two are listed as
    // not written. Unlike a cancel at the overwrite question, this makes the export return false.
    KGetGlobalProgress(true)->RequestCancelAfterSteps(1);
    EXPECT_FALSE(driver.Export(false, nullptr));
    EXPECT_STREQ(driver.GetErrorText().Buffer(),
                 "Operation canceled before the following files could be written:\n    esc_walk_run.bvh"
                 "\n    esc_third.bvh");
    EXPECT_TRUE(std::filesystem::exists(mHome / "esc_Take_001.bvh"));
    EXPECT_FALSE(std::filesystem::exists(mHome / "esc_walk_run.bvh"));
}

// A native scene file can hold several takes, so both go into the one file under the exact name
// given, with no take added to it.
TEST_F(MotionExportFiles, NativeExportWritesOneFileWithItsTakes)
{
    MakeSkeleton();
    ScriptedDriver driver;
    const std::string path = mHome / "scene.zel";
    driver.AddFile(path.c_str());
    ASSERT_TRUE(driver.Export(false, nullptr)) << driver.GetErrorText().Buffer();
    ASSERT_TRUE(std::filesystem::exists(path));
    // Opening settings for reading lists the takes stored in the file, so no full import is needed
    // to count them.
    KMotionFileSettings settings(path.c_str(), true);
    ASSERT_EQ(settings.mTakeInfos.GetCount(), 2);
    // The take keeps its slash inside the file; only names of files are cleaned.
    EXPECT_STREQ(settings.mTakeInfos[1]->mName.Buffer(), "walk/run");
}

// The remembered options alone can split a native export into one file per take. The prefix option
// then decides whether the main file's name comes first.
TEST_F(MotionExportFiles, OneTakePerFileWithoutTheFormWritesEachTakeBesideTheMainFile)
{
    MakeSkeleton();
    // Each case: whether the remembered options ask for the prefix, the files expected.
    struct Case
    {
        const char* mAddPrefix;
        const char* mFirst;
        const char* mSecond;
    };
    const Case cases[] = {
        {"No", "Take_001.zel", "walk_run.zel"},
        {"Yes", "scene_Take_001.zel", "scene_walk_run.zel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mAddPrefix);
        // The options file is written anew for each case, because an export also saves its options
        // there.
        zeltest::WriteBytes(HomeFile("@Application.txt"),
                            std::string("[MotionExportGlobal]\nOneTakePerFile = Yes\nAddPrefix = ") + c.mAddPrefix +
                                "\n");
        ScriptedDriver driver;
        const std::string path = mHome / "scene.zel";
        driver.AddFile(path.c_str());
        ASSERT_TRUE(driver.Export(false, nullptr)) << driver.GetErrorText().Buffer();
        // The path given supplies the folder and perhaps the prefix, but no file of that name is
        // made.
        EXPECT_FALSE(std::filesystem::exists(path));
        for (const char* name : {c.mFirst, c.mSecond}) {
            const std::string written = mHome / name;
            ASSERT_TRUE(std::filesystem::exists(written)) << name;
            KMotionFileSettings settings(written.c_str(), true);
            EXPECT_EQ(settings.mTakeInfos.GetCount(), 1) << name;
            // Removed so that the next case starts without files from this one.
            std::filesystem::remove(written);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The file plug-in object's motion-file operations

TEST_F(MotionExportFiles, ThePluginObjectRunsTheDriver)
{
    // Runs the same driver through the plug-in object, as the host does: export to a list, load,
    // import with options, and the two ways to end without a result.
    MakeSkeleton();
    ZelAM plugin;
    KStringList files;
    files.Add((mHome / "list.bvh").c_str());
    // An explicit list writes the current take only, without a take suffix.
    ASSERT_TRUE(plugin.ExportMotionFileList(&files));
    EXPECT_TRUE(std::filesystem::exists(mHome / "list.bvh"));
    EXPECT_FALSE(std::filesystem::exists(mHome / "list_Take_001.bvh"));

    EXPECT_TRUE(plugin.LoadMotionFile((mHome / "list.bvh").c_str()));
    // Neither this file nor the next is ever written in this test, so both loads answer false.
    EXPECT_FALSE(plugin.LoadMotionFile((mHome / "scene.zel").c_str()));
    EXPECT_FALSE(plugin.LoadMotionFile((mHome / "missing.bvh").c_str()));

    // Applied to the selected skeleton: no model is made.
    const int models = KEntity_GetMain()->GetCount(KModel::ClassId);
    // The list still holds the file exported above. Its names match the selected skeleton, so the
    // motion is applied to those models.
    EXPECT_TRUE(plugin.ImportMotionFilesWithOptions(&files, 1, true));
    EXPECT_EQ(KEntity_GetMain()->GetCount(KModel::ClassId), models);

    KStringList unsupported;
    unsupported.Add("a.xyz");
    // The unsupported format is reported in a message box, which needs its answer queued before
    // the call.
    KDialogScript::AnswerMessage(1);
    EXPECT_FALSE(plugin.ImportMotionFiles(&unsupported, nullptr, false, nullptr));
    // The export below asks for a file name first; cancelling that dialog ends it with false
    // before anything is written.
    KDialogScript::CancelFile();
    EXPECT_FALSE(plugin.ExportMotionFiles());
}

namespace {

// The motion-file fuzz target's seeds (every road, every format) and every input that once
// broke one of its promises keep them.
TEST_F(MotionFiles, MotionFileInputsKeepEveryPromise)
{
    // One plug-in object runs through all the inputs, so state left by one of them can affect the
    // next.
    ZelAM plugin;
    // Two sources are joined here: the inputs saved for this target, then its seeds.
    std::vector<zeltest::RegressionInput> inputs = zeltest::RegressionInputs("plugin", "hostmotionfile");
    zeltest::AddSeedInputs(inputs, "hostmotionfile");
    // The loop below would pass with no inputs at all, so a lower limit catches a folder that was
    // not found.
    EXPECT_GE(inputs.size(), 20u);
    zeltest::ScratchFolder folder;
    for (const zeltest::RegressionInput& input : inputs)
        EXPECT_EQ(zeltest::HostMotionFilePromiseBroken(plugin, input.mBytes, folder.Path()), "") << input.mName;
}

} // namespace
