// The dialogs of multi-file motion import and export: file dialogs with remembered folders and
// types, the questions, the option form with its take list, and the scene option forms.

#include "motionfilestest.h"

#include "io/kzeliopluginregistry.h"
#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"
#include "plugin/host/kconfigfile.h"
#include "plugin/host/kdialogscript.h"
#include "plugin/host/ktcontrols.h"
#include "plugin/host/ktimecontrols.h"
#include "plugin/host/kuniquenameobjectlist.h"
#include "plugin/kmotionstream.h"
#include "plugin/kstreammotion.h"
#include "plugin/ktformstreamoptions.h"
#include "plugin/ktformstreamsceneoptions.h"
#include "plugin/ktmotionfileimportexport.h"
#include "plugin/zelamsdkmanager.h"
#include "scene/kzeltakeinfo.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

typedef KtFormStreamOptions Form;

// Searches backwards, so a test that opens several dialogs of one kind gets the latest. The result
// is null if none was recorded, which is why callers assert on it before reading a call that might
// be absent.
const KDialogCall* LastCall(KDialogKind kind)
{
    for (int i = KDialogScript::GetCallCount() - 1; i >= 0; --i) {
        if (KDialogScript::GetCall(i)->mKind == kind)
            return KDialogScript::GetCall(i);
    }
    return nullptr;
}

int64_t Ticks(double seconds)
{
    KTime time;
    time.SetSecondDouble(seconds);
    return time.Get();
}

// Five more reader formats, so that twelve are offered.
void* ExtraReaders(zelsdk_2012_0::KZelIOPluginRegistry::KInfoRequest request, int)
{
    // The arrays are static because their addresses are returned and read after the call ends. The
    // null entry ends each list, which is how registration arrives at five formats, and both lists
    // must keep the same order.
    static const char* extensions[] = {"ra", "rb", "rc", "rf", "re", nullptr};
    static const char* descriptions[] = {"A (*.ra)", "B (*.rb)", "C (*.rc)", "D (*.rf)", "E (*.re)", nullptr};
    switch (request) {
    case zelsdk_2012_0::KZelIOPluginRegistry::eRequestExtensions:
        return extensions;
    case zelsdk_2012_0::KZelIOPluginRegistry::eRequestDescriptions:
        return descriptions;
    default:
        return nullptr;
    }
}

// Converts a frame count to ticks at 30 per second, the rate of the files from WriteBvh. It counts
// intervals, so a clip of 100 samples spans Frames(99).
int64_t Frames(int count) { return count * (KTime::kOneSecond / 30); }

// Builds an option form directly on entries and options the test can inspect. Answers to dialogs
// have to be scripted before the call that opens them, because that call returns only once the
// dialog has been answered. What was shown is read back from KDialogScript afterwards.
class MotionForms : public MotionFilesTest
{
protected:
    // The entries are raw pointers collected by AddEntry or by PrepareExportFiles, so they are
    // released here even when an assertion ends the test early.
    ~MotionForms() override { KMotionFileImportExport::DestroyEntries(mEntries); }

    void AddEntry(const std::string& path, bool read)
    {
        KMotionStreamEntry* entry = mDriver.CreateStreamEntry(path.c_str(), read);
        // A failed assertion leaves just this helper, not the calling test, but it does keep a
        // null entry out of the list.
        ASSERT_NE(entry, nullptr) << path;
        mEntries.Add(entry);
    }

    std::unique_ptr<Form> MakeForm(bool isExport, const char* base, const char* extension, bool asfFirst = false)
    {
        // The form works on the members themselves, so after ApplyToOptions a test reads the
        // outcome from mOptions and mEntries. Both must be filled before this call, since the form
        // builds its rows and defaults from them.
        return std::make_unique<Form>(isExport, &mOptions, mEntries, asfFirst, base, extension);
    }

    static std::vector<std::string> Items(const KtComboBox* list)
    {
        std::vector<std::string> items;
        // A null list gives an empty vector, so a control that is missing shows up as a failed
        // comparison instead of a crash.
        for (int i = 0; list && i < list->GetItemCount(); ++i)
            items.emplace_back(list->GetItem(i));
        return items;
    }

    KtMotionFileImportExport mDriver;
    KMotionStreamEntries mEntries;
    KStreamOptions mOptions;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Questions

TEST_F(MotionForms, PartialMatchQuestionReadsExactly)
{
    // The numbers are models in the file, models in the scene and matches, in that order. "model"
    // and "models" follow each count separately, zero matches has a sentence of its own, and the
    // flag decides between "ignored" and "created".
    EXPECT_STREQ(KtMotionFileImportExport::ModelMatchText(1, 3, 0, "walk.bvh", false).Buffer(),
                 "Trying to merge 1 model from file walk.bvh into 3 models in scene.\n"
                 "No model could be matched.\nUnmatched models will be ignored.");
    EXPECT_STREQ(KtMotionFileImportExport::ModelMatchText(4, 1, 2, "a.c3d", true).Buffer(),
                 "Trying to merge 4 models from file a.c3d into 1 model in scene.\n"
                 "Only 2 models could be matched.\nUnmatched models will be created.");

    // Answers count from 1, so 2 presses mChoices[1], "Skip File". The second argument ticks the
    // check box, which has to come back through dontPrompt.
    KDialogScript::AnswerMessage(2, true);
    bool dontPrompt = false;
    EXPECT_EQ(mDriver.ConfirmModelMatch(1, 3, 0, "walk.bvh", false, dontPrompt), 2);
    EXPECT_TRUE(dontPrompt);
    const KDialogCall* call = LastCall(KDialogKind::eMessage);
    ASSERT_NE(call, nullptr);
    EXPECT_STREQ(call->mTitle.Buffer(), "Warning");
    EXPECT_STREQ(call->mCheckBox.Buffer(), "Don't prompt again");
    ASSERT_EQ(call->mChoices.size(), 3u);
    EXPECT_STREQ(call->mChoices[1].Buffer(), "Skip File");
}

TEST_F(MotionForms, QuestionsAnswerWithTheButtonChosen)
{
    // Confirm turns the second button into false, while the two file questions below return the
    // button number unchanged.
    KDialogScript::AnswerMessage(2);
    EXPECT_FALSE(mDriver.Confirm("Sure?"));
    KDialogScript::AnswerMessage(2);
    EXPECT_EQ(mDriver.AskExistingFileMerge("skel.asf"), 2);
    EXPECT_STREQ(LastCall(KDialogKind::eMessage)->mText.Buffer(), "File skel.asf already exists.");
    KDialogScript::AnswerMessage(3);
    EXPECT_EQ(mDriver.AskExistingFileOverwrite("a.bvh"), 3);
    EXPECT_STREQ(LastCall(KDialogKind::eMessage)->mChoices[2].Buffer(), "Cancel All");
}

TEST_F(MotionForms, FailuresAreReportedInOneErrorBox)
{
    // The extension has no matching format, so the import fails before any option form matters.
    // The answer is queued for the error box that ImportAndReport opens itself.
    KtMotionFileImportExport driver;
    driver.AddFile("a.xyz");
    KDialogScript::AnswerMessage(1);
    EXPECT_FALSE(driver.ImportAndReport(nullptr, false, nullptr));
    const KDialogCall* call = LastCall(KDialogKind::eMessage);
    ASSERT_NE(call, nullptr);
    EXPECT_STREQ(call->mTitle.Buffer(), "Error");
    EXPECT_STREQ(call->mText.Buffer(), "File format not supported.");

    // A closed file dialog fails without a box.
    KtMotionFileImportExport closed;
    KDialogScript::CancelFile();
    // The driver has no file, so the export has to ask for one. The count may rise by one for that
    // file dialog; an error box after the cancel would make it two.
    const int calls = KDialogScript::GetCallCount();
    EXPECT_FALSE(closed.ExportAndReport());
    EXPECT_EQ(KDialogScript::GetCallCount(), calls + 1);
}

// ---------------------------------------------------------------------------------------------
// File dialogs

TEST_F(MotionForms, ImportFiltersListEveryOfferedReaderAfterAllFormats)
{
    zelsdk_2012_0::KZelIOPluginRegistry* registry = ZelAM_GetSdkManager()->GetIOPluginRegistry();
    // The filter count checked below depends on this number: 13 built-in readers, five extra and
    // one more make 19. Leaving out six types and "rd" gives 12, and the filter for all formats
    // makes 13. A new built-in reader changes these sums.
    ASSERT_EQ(registry->GetReaderFormatCount(), 13);
    int first = -1, count = 0;
    registry->RegisterReader(nullptr, &ExtraReaders, first, count);
    ASSERT_EQ(count, 5);
    // A type that occurs anywhere in the list of types never offered is left out ("rd" in "brd").
    int more = -1;
    // The lambda captures nothing, so it can be passed as a plain function pointer, and its arrays
    // are static for the same reason as those in ExtraReaders.
    registry->RegisterReader(nullptr, [](zelsdk_2012_0::KZelIOPluginRegistry::KInfoRequest request, int) -> void* {
        static const char* extensions[] = {"rd", nullptr};
        static const char* descriptions[] = {"R (*.rd)", nullptr};
        return request == zelsdk_2012_0::KZelIOPluginRegistry::eRequestExtensions ? extensions
               : request == zelsdk_2012_0::KZelIOPluginRegistry::eRequestDescriptions ? descriptions
                                                                                    : nullptr;
    }, more, count);
    struct Case
    {
        const char* remembered;
        int shown; // -1: the last filter
    };
    // The remembered type is an index into the 13 filters. 12 is the last valid one and is kept;
    // 40 is past the end, -1 is below the start and "x" is no number, so these three fall back to
    // filter 0.
    for (const Case& c : {Case{"40", 0}, Case{"-1", 0}, Case{"12", -1}, Case{"x", 0}}) {
        KConfigFile("@History.txt", true).Set("PROJECT", "LastImport_Type", c.remembered);
        KtMotionFileImportExport driver;
        KDialogScript::CancelFile();
        // Cancelling makes SelectFiles return false, but the dialog is still recorded with
        // everything it offered.
        EXPECT_FALSE(driver.SelectFiles(true));
        const KDialogCall* call = LastCall(KDialogKind::eFilePopup);
        ASSERT_NE(call, nullptr);
        // Six readers' types are never offered: 12 readers and the filter of all of them.
        ASSERT_EQ(call->mChoices.size(), 13u);
        // Only the label of the combined filter is searched, since it lists the extensions of the
        // readers on offer.
        for (const char* never : {"dxf", "obj", "3ds", "dae", "aoa", "mcd"}) {
            EXPECT_EQ(std::string(call->mChoices[0].Buffer()).find(never), std::string::npos);
        }
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(std::string(call->mChoices[0].Buffer()).rfind("All Supported Formats (*.", 0), 0u);
        EXPECT_EQ(call->mFilter, c.shown < 0 ? 12 : c.shown) << c.remembered;
        EXPECT_TRUE(call->mMultiple);
        EXPECT_STREQ(call->mTitle.Buffer(), "Import Files");
    }
}

TEST_F(MotionForms, ExportOffersOnlyTheCurrentBinaryNativeWriter)
{
    KtMotionFileImportExport driver;
    KDialogScript::CancelFile();
    EXPECT_FALSE(driver.SelectFiles(false));
    const KDialogCall* call = LastCall(KDialogKind::eFilePopup);
    ASSERT_NE(call, nullptr);
    int native = 0;
    // Labels are matched on ".zel" or "ZEL", so other native variants, such as a text one, would
    // be counted too and make the total exceed one.
    for (const KString& label : call->mChoices) {
        const std::string text = label.Buffer();
        if (text.find(".zel") != std::string::npos || text.find("ZEL") != std::string::npos) {
            ++native;
            EXPECT_NE(text.find("binary"), std::string::npos) << text;
        }
    }
    EXPECT_EQ(native, 1);
    EXPECT_FALSE(call->mMultiple);
}

TEST_F(MotionForms, ChosenFilesAreAddedAndTheFolderRememberedOnlyWhenChanged)
{
    const std::string folder = mHome.Path();
    // Two files from one folder check that the driver keeps the order of the choice and that the
    // folder is stored without its file name.
    KDialogScript::AnswerFiles({(folder + "/a.bvh").c_str(), (folder + "/b.bvh").c_str()});
    KtMotionFileImportExport first;
    ASSERT_TRUE(first.SelectFiles(true));
    ASSERT_EQ(first.GetFileCount(), 2);
    EXPECT_STREQ(first.GetFile(1), (folder + "/b.bvh").c_str());
    // Opened after SelectFiles so that it reads what the driver has just stored.
    const KConfigFile history("@History.txt", false);
    EXPECT_STREQ(history.Get("PROJECT", "LastImport_Path", "").Buffer(), folder.c_str());

    // Compact lines would be rewritten by any write.
    const std::string text = "[PROJECT]\nLastImport_Type=0\nLastImport_Path=" + folder + "\n";
    // This replaces the history with the same folder and filter the second dialog will end with.
    // Comparing the whole file byte for byte then shows that an unchanged choice causes no write.
    zeltest::WriteBytes(HomeFile("@History.txt"), text);
    KDialogScript::AnswerFile((folder + "/c.bvh").c_str());
    KtMotionFileImportExport second;
    ASSERT_TRUE(second.SelectFiles(true));
    EXPECT_EQ(zeltest::ReadBytes(HomeFile("@History.txt")), text);
    // The folder is stored without a closing slash, but the dialog is opened with one.
    EXPECT_STREQ(LastCall(KDialogKind::eFilePopup)->mText.Buffer(), (folder + "/").c_str());
}

TEST_F(MotionForms, AsfDialogRemembersItsFolderPerDirection)
{
    // Nothing creates this folder or the file in it; the scripted answer supplies a path, and the
    // path is all that is checked.
    const std::string folder = mHome / "skeletons";
    KDialogScript::AnswerFile((folder + "/body.asf").c_str());
    KString path;
    // False means export, so the folder goes to LastExport_AsfPath and the import key has to stay
    // empty.
    ASSERT_TRUE(mDriver.SelectAsfFile(false, path));
    EXPECT_STREQ(path.Buffer(), (folder + "/body.asf").c_str());
    const KDialogCall* call = LastCall(KDialogKind::eFilePopup);
    EXPECT_STREQ(call->mTitle.Buffer(), "Select ASF File");
    EXPECT_STREQ(call->mChoices[0].Buffer(), "Acclaim (*.asf)");
    const KConfigFile history("@History.txt", false);
    EXPECT_STREQ(history.Get("PROJECT", "LastExport_AsfPath", "").Buffer(), folder.c_str());
    EXPECT_STREQ(history.Get("PROJECT", "LastImport_AsfPath", "").Buffer(), "");

    KDialogScript::CancelFile();
    EXPECT_FALSE(mDriver.SelectAsfFile(true, path));
}

// ---------------------------------------------------------------------------------------------
// The stream option form

TEST_F(MotionForms, ImportOfOneBvhIntoOneSelectedModelOffersTheMergeSide)
{
    // A selected model is what makes merging the default here; compare the empty scene in the next
    // test. It must exist before InitForImport and the form, which choose the side from the
    // scene's state.
    Make<KModelNull>(nullptr, "Target")->SetSelected(true);
    AddEntry(WriteBvh("walk.bvh"), true);
    KStreamOptions::InitForImport(&mOptions, 1, nullptr);
    auto form = MakeForm(false, "walk", "bvh");
    // For a single BVH the create side has just one possibility, so it is a plain radio button
    // without a list, while the merge side offers five choices.
    EXPECT_EQ(form->FindView("CreateList"), nullptr);
    auto* create = form->Find<KtRadioButton>("CreateRadio");
    auto* merge = form->Find<KtRadioButton>("MergeRadio");
    ASSERT_TRUE(create && merge);
    EXPECT_STREQ(create->GetCaption().Buffer(), "Create");
    EXPECT_FALSE(create->GetChecked());
    EXPECT_TRUE(merge->GetChecked());
    const auto* list = form->Find<KtComboBox>("MergeList");
    EXPECT_EQ(Items(list), (std::vector<std::string>{"In Selected Hierarchy", "In All Models",
                                                     "In Selected Models Only", "In Selected Model and Children",
                                                     "In Prefix Group"}));
    EXPECT_EQ(list->GetItemIndex(), 0);
    // Of the format options, a BVH import shows just the reference node. sShown belongs to the
    // class and not to one form, so it is read straight after the form under test is made.
    for (int i = 0; i < Form::eFormatOptionCount; ++i) {
        EXPECT_EQ(Form::sShown[i], i == Form::eCreateReferenceNode) << i;
    }
    auto* reference = form->Find<KtCheckBox>("CreateRefNodeChk");
    ASSERT_NE(reference, nullptr);
    // The reference node goes with creating models, so it is shown but disabled while merging.
    // Scaling is disabled too, because the file is not a native one.
    EXPECT_FALSE(reference->IsEnabled());
    EXPECT_FALSE(form->Find<KtCheckBox>("OverwriteScalingChk")->IsEnabled());

    // Choosing to create turns the side around.
    create->Click();
    EXPECT_TRUE(reference->IsEnabled());
    EXPECT_FALSE(form->Find<KtCheckBox>("IgnoreModelTypeChk")->IsEnabled());
    // Until this call the click has changed only the controls. Applying turns the create side into
    // kSelectionSameHierarchy together with the creation of unmatched models.
    form->ApplyToOptions();
    EXPECT_EQ(mOptions.modelSelection, kSelectionSameHierarchy);
    EXPECT_TRUE(mOptions.createUnmatchedModels);
}

TEST_F(MotionForms, NothingSelectedInAnEmptySceneShowsNoSideChoice)
{
    AddEntry(WriteBvh("walk.bvh"), true);
    KStreamOptions::InitForImport(&mOptions, 1, nullptr);
    auto form = MakeForm(false, "walk", "bvh");
    // With no model to merge into there is nothing to choose between, so the region is left out
    // altogether, while the take list is still built.
    EXPECT_EQ(form->FindView("Region1"), nullptr);
    EXPECT_NE(form->FindView("TakeStartEndList"), nullptr);
}

TEST_F(MotionForms, MergingANativeFileEnablesImportScaling)
{
    Make<KModelNull>(nullptr, "Target")->SetSelected(true);
    // The file is never written: the entry and the form need only its path and extension. With the
    // native extension, the scaling box that stayed disabled for BVH becomes available on the
    // merge side.
    AddEntry(mHome / "scene.zel", true);
    KStreamOptions::InitForImport(&mOptions, 1, nullptr);
    auto form = MakeForm(false, "scene", "zel");
    auto* scaling = form->Find<KtCheckBox>("OverwriteScalingChk");
    ASSERT_NE(scaling, nullptr);
    EXPECT_TRUE(scaling->IsEnabled());
    scaling->Click();
    form->ApplyToOptions();
    EXPECT_TRUE(mOptions.importScaling);
    // Shows that the click on scaling left the default merge target, the selected hierarchy, as it
    // was.
    EXPECT_EQ(mOptions.modelSelection, kSelectionSelectedHierarchy);
}

TEST_F(MotionForms, SamplesAndEndFollowEachOther)
{
    AddEntry(WriteBvh("walk.bvh", 100), true);
    KStreamOptions::InitForImport(&mOptions, 1, nullptr);
    auto form = MakeForm(false, "walk", "bvh");
    KtSpread* spread = form->GetSpread();
    ASSERT_EQ(spread->GetRowCount(), 2);
    EXPECT_STREQ(spread->GetRowHeading(0), "All Files");
    EXPECT_STREQ(spread->GetRowHeading(1), "walk.bvh");
    EXPECT_EQ(spread->GetValue(1, Form::eColSamples), 100);
    // Times are compared relative to the start. Both ends are samples, so 100 samples cover 99
    // intervals, and the 50 set below cover 49.
    const int64_t start = spread->GetTime(1, Form::eColStart);
    EXPECT_EQ(spread->GetTime(1, Form::eColEnd) - start, Frames(99));
    EXPECT_FALSE(spread->IsEditable(1, Form::eColCustom));

    spread->EditValue(1, Form::eColSamples, 50);
    EXPECT_EQ(spread->GetTime(1, Form::eColEnd) - start, Frames(49));
    // The end moves the start back on import.
    spread->EditTime(1, Form::eColEnd, Frames(60));
    // The sample count is held at 50 and the start gives way: 60 - 49 = 11.
    EXPECT_EQ(spread->GetTime(1, Form::eColStart), Frames(11));
    // On import the all row's samples are held to each file's frame count.
    spread->EditValue(0, Form::eColSamples, 500);
    EXPECT_EQ(spread->GetValue(1, Form::eColSamples), 100);

    // The include heading flips; the all row's include reaches every row.
    spread->ClickColumnHeading(Form::eColInclude);
    EXPECT_EQ(spread->GetColumnCheck(Form::eColInclude), 1.0);
    spread->ClickColumnHeading(Form::eColInclude);
    EXPECT_EQ(spread->GetColumnCheck(Form::eColInclude), 0.0);
    spread->EditValue(0, Form::eColInclude, 0);
    EXPECT_EQ(spread->GetValue(1, Form::eColInclude), 0);
    // The file must be included again before applying, because the include cell becomes the
    // entry's selected flag checked below.
    spread->EditValue(0, Form::eColInclude, 1);

    form->ApplyToOptions();
    EXPECT_TRUE(mEntries[0]->selected);
    zelsdk_2012_0::KZelIOSettings* io = mEntries[0]->settings->mIOSettings;
    // The count written is the 100 left by the edit of the all row. The take name is the file name
    // without its extension.
    EXPECT_EQ(io->GetIntProp("Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", 0), 100);
    EXPECT_STREQ(io->GetStringProp("Import|AdvOptGrp|FileFormat|Zel|Current_Take_Name", "").Buffer(), "walk");
}

TEST_F(MotionForms, CustomRateSamplesTheSpanOnExport)
{
    Make<KModelRoot>(nullptr, "Hips")->SetSelected(true);
    AddEntry(mHome / "clip_Take_001.bvh", false);
    // The form takes a clip's take name from this import property even when exporting. It has to
    // be set before the form is made, as the name is used again when the prefix is switched off.
    mEntries[0]->settings->mIOSettings->SetStringProp("Import|AdvOptGrp|FileFormat|Zel|Current_Take_Name",
                                                      "Take 001");
    KStreamOptions::InitForExport(&mOptions, false);
    auto form = MakeForm(true, "clip", "bvh");
    KtSpread* spread = form->GetSpread();
    ASSERT_EQ(spread->GetRowCount(), 2);
    // One file name cannot serve several files, so the all row shows dashes and its cell is
    // locked.
    EXPECT_STREQ(spread->GetText(0, Form::eColTake), "---");
    EXPECT_FALSE(spread->IsEditable(0, Form::eColTake));
    EXPECT_STREQ(spread->GetText(1, Form::eColTake), "clip_Take_001.bvh");
    EXPECT_STREQ(spread->GetColumnItem(Form::eColRate, 0), "CUSTOM");

    // Item 0 of the rate list is "CUSTOM"; choosing it unlocks the custom cell, which therefore
    // has to be edited second.
    spread->EditValue(1, Form::eColRate, 0);
    ASSERT_TRUE(spread->IsEditable(1, Form::eColCustom));
    spread->EditValue(1, Form::eColCustom, 24);
    spread->EditTime(1, Form::eColStart, 0);
    spread->EditTime(1, Form::eColEnd, Ticks(2.5));
    // 2.5 seconds at 24 per second are 60 intervals, and the sample at the end makes 61.
    EXPECT_EQ(spread->GetValue(1, Form::eColSamples), 61);
    // An end before the start pulls the start back on export.
    spread->EditTime(1, Form::eColEnd, -Ticks(1.0));
    EXPECT_EQ(spread->GetTime(1, Form::eColStart), -Ticks(1.0));
    EXPECT_EQ(spread->GetValue(1, Form::eColSamples), 1);

    // Without the prefix the take name alone names the file.
    form->Find<KtCheckBox>("AddPrefixChk")->Click();
    EXPECT_STREQ(spread->GetText(1, Form::eColTake), "Take_001.bvh");
    // The typed name is cleaned as well: the space becomes an underscore, .txt gives way to .bvh,
    // and the file stays in its original folder.
    spread->EditText(1, Form::eColTake, "new name.txt");
    form->ApplyToOptions();
    EXPECT_STREQ(mEntries[0]->stream->mFileName.Buffer(), (mHome / "new_name.bvh").c_str());
    zelsdk_2012_0::KZelIOSettings* io = mEntries[0]->settings->mIOSettings;
    EXPECT_DOUBLE_EQ(io->GetDoubleProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", 0), 24.0);
    EXPECT_FALSE(mOptions.addPrefix);
}

TEST_F(MotionForms, RenamingTheAllRowsTakeRenamesEveryRow)
{
    AddEntry(WriteBvh("walk.bvh"), true);
    AddEntry(WriteBvh("run.bvh"), true);
    KStreamOptions::InitForImport(&mOptions, 2, nullptr);
    auto form = MakeForm(false, "walk", "bvh");
    KtSpread* spread = form->GetSpread();
    ASSERT_EQ(spread->GetRowCount(), 3);
    // Each take list has two items: 0 is the take already in the scene and 1 is the new take,
    // marked "(new)".
    EXPECT_STREQ(spread->GetListView(1, Form::eColTake)->GetItem(1), "walk (new)");

    // The take cell's menu: "Rename" asks for the name in a text pop-up.
    KDialogScript::AnswerMenu(1);
    KDialogScript::AnswerText("Run 2");
    spread->RightClickCell(0, Form::eColTake);
    const KDialogCall* text = LastCall(KDialogKind::eText);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->mText.Buffer(), "New take");
    EXPECT_EQ(LastCall(KDialogKind::eMenu)->mChoices.size(), 2u);
    for (int row = 0; row < 3; ++row) {
        const KtListView* list = spread->GetListView(row, Form::eColTake);
        ASSERT_EQ(list->GetItemCount(), 2);
        EXPECT_STREQ(list->GetItem(1), "Run 2 (new)") << row;
        EXPECT_EQ(list->GetSelected(), 1);
    }
    // A name of a host take chooses that take.
    form->RenameTake(2, "Take 001");
    EXPECT_EQ(spread->GetListView(2, Form::eColTake)->GetSelected(), 0);
    // The second menu entry goes back to the default names, "New take" for the all row and the
    // file's own name for the others, so "Run 2" is gone.
    KDialogScript::AnswerMenu(2);
    spread->RightClickCell(0, Form::eColTake);
    EXPECT_STREQ(spread->GetListView(0, Form::eColTake)->GetItem(1), "New take (new)");
    EXPECT_STREQ(spread->GetListView(2, Form::eColTake)->GetItem(1), "run (new)");
    form->SetNewTakeDefault(0);
    EXPECT_EQ(spread->GetListView(1, Form::eColTake)->GetSelected(), 0);

    // Row names stay apart from each other and from the host's takes.
    KStreamOptions::InitForImport(&mOptions, 2, nullptr);
    KMotionFileImportExport::DestroyEntries(mEntries);
    // Without their extensions the two names differ only in case, and the first equals the scene's
    // own take. That one therefore moves on to "Take 2", with the number raised and its leading
    // zeros dropped.
    AddEntry(WriteBvh("Take 001.bvh"), true);
    AddEntry(mHome / "take 001.htr", true);
    auto clash = MakeForm(false, "x", "bvh");
    EXPECT_STREQ(clash->GetNewTakeName(1).Buffer(), "Take 2");
}

TEST_F(MotionForms, NativeExportFileNamesAreCleanedToTheNativeExtension)
{
    Make<KModelRoot>(nullptr, "Hips")->SetSelected(true);
    AddTake("walk", 2.0);
    KtMotionFileImportExport driver;
    driver.AddFile((mHome / "scene.zel").c_str());
    int formatId = -1;
    // The format id found here is needed by PrepareExportFiles, which fills mEntries. The option
    // set after that must be in place before the form is made, since it decides how the rows are
    // named.
    ASSERT_TRUE(driver.CheckFileFormat(&formatId, false));
    KStreamOptions::InitForExport(&mOptions, true);
    ASSERT_TRUE(driver.PrepareExportFiles(formatId, &mOptions, mEntries, false, true));
    mOptions.oneTakePerFile = true;
    auto form = MakeForm(true, "scene", "zel");
    KtSpread* spread = form->GetSpread();
    // A native export has one entry holding all takes, so the rows are the all row, the scene's
    // first take and "walk". Row 2 is therefore mTakeInfos[1].
    ASSERT_EQ(spread->GetRowCount(), 3);
    EXPECT_STREQ(spread->GetRowHeading(0), "All takes");
    EXPECT_STREQ(spread->GetText(2, Form::eColTake), "scene_walk.zel");
    EXPECT_FALSE(spread->IsEditable(2, Form::eColStart));

    // A colon becomes an underscore, and below a foreign extension is replaced by .zel. With one
    // take per file each row keeps its own name, so editing row 2 leaves row 1 alone.
    spread->EditText(1, Form::eColTake, "take:1.zel");
    EXPECT_STREQ(spread->GetText(1, Form::eColTake), "take_1.zel");
    spread->EditText(2, Form::eColTake, "clip.txt");
    EXPECT_STREQ(spread->GetText(2, Form::eColTake), "clip.zel");
    EXPECT_STREQ(spread->GetText(1, Form::eColTake), "take_1.zel");

    form->ApplyToOptions();
    EXPECT_TRUE(mOptions.oneTakePerFile);
    const zelsdk_2012_0::KZelTakeInfo* walk = mEntries[0]->settings->mTakeInfos[1];
    // On export mImportName carries the full path of the file the take is written to.
    EXPECT_STREQ(walk->mImportName.Buffer(), (mHome / "clip.zel").c_str());

    // Without one take per file every take goes to the one file named.
    form->Find<KtCheckBox>("OneTakePerFileChk")->Click();
    EXPECT_FALSE(form->Find<KtCheckBox>("AddPrefixChk")->IsEnabled());
    EXPECT_STREQ(spread->GetText(1, Form::eColTake), "scene.zel");
    spread->EditText(1, Form::eColTake, "all.zel");
    EXPECT_STREQ(spread->GetText(2, Form::eColTake), "all.zel");
}

TEST_F(MotionForms, AcceptingStoresShownOptionsAndKeepsTheRest)
{
    // The lower-case "no" is deliberate input: it must be read as false, and finding "No"
    // afterwards proves that the value was written again on accepting. "Motion Limits" is absent
    // here, so its later "Yes" comes from the form.
    zeltest::WriteBytes(HomeFile("@History.txt"), "[MotionImportOptions]\nGaps As Valid Data = Yes\n"
                                                  "Create Reference Node = no\n");
    AddEntry(WriteBvh("walk.bvh"), true);
    KStreamOptions::InitForImport(&mOptions, 1, nullptr);
    auto form = MakeForm(false, "walk", "bvh");
    auto* reference = form->Find<KtCheckBox>("CreateRefNodeChk");
    ASSERT_NE(reference, nullptr);
    EXPECT_FALSE(reference->GetChecked());
    KDialogScript::AnswerForm(true);
    // ShowModal returns 0 when accepted and 1 when cancelled, so it must not be read as a success
    // flag.
    EXPECT_EQ(form->ShowModal(), 0);
    const KConfigFile history("@History.txt", false);
    // Not shown for a BVH import: kept as remembered, not reset to its default.
    EXPECT_STREQ(history.Get("MotionImportOptions", "Gaps As Valid Data", "").Buffer(), "Yes");
    EXPECT_STREQ(history.Get("MotionImportOptions", "Create Reference Node", "").Buffer(), "No");
    EXPECT_STREQ(history.Get("MotionImportOptions", "Motion Limits", "").Buffer(), "Yes");
    // The fallback passed is true, so false can only come from a value the form has stored.
    EXPECT_FALSE(mEntries[0]->settings->mIOSettings->GetBoolProp(
        "Import|AdvOptGrp|FileFormat|Biovision_BVH|MotionCreateReferenceNode", true));
    EXPECT_STREQ(LastCall(KDialogKind::eForm)->mTitle.Buffer(), "Import Options");

    // Cancel changes nothing.
    mOptions.modelSelection = 4;
    KDialogScript::AnswerForm(false);
    EXPECT_EQ(form->ShowModal(), 1);
    EXPECT_EQ(mOptions.modelSelection, 4);
}

TEST_F(MotionForms, ExportOfC3dOffersTheNumberFormat)
{
    // The setting is read from the import section although this is an export. "yes" selects
    // "Real", item 0 of the list.
    zeltest::WriteBytes(HomeFile("@History.txt"), "[MotionImportOptions]\nC3D Real Format = yes\n");
    Make<KModelRoot>(nullptr, "Hips")->SetSelected(true);
    AddEntry(mHome / "markers.c3d", false);
    KStreamOptions::InitForExport(&mOptions, false);
    auto form = MakeForm(true, "markers", "c3d");
    const auto* format = form->Find<KtComboBox>("C3DFormatList");
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(Items(format), (std::vector<std::string>{"Real", "Integer"}));
    EXPECT_EQ(format->GetItemIndex(), 0);
    EXPECT_STREQ(form->Find<KtStatic>("C3DFormatLabel")->GetCaption().Buffer(), "Format :");
    // For C3D the choices for an existing file are to ask or to overwrite; merging is not offered.
    EXPECT_EQ(Items(form->Find<KtComboBox>("FileCreationList")), (std::vector<std::string>{"Ask", "Overwrite"}));
}

TEST_F(MotionForms, InteractiveImportShowsTheFormAndReads)
{
    // Here the driver makes its own entries and form, so this covers the whole path from file to
    // scene. The form's answer is queued before ImportAndReport opens it.
    mDriver.AddFile(WriteBvh("walk.bvh").c_str());
    KDialogScript::AnswerForm(true);
    ASSERT_TRUE(mDriver.ImportAndReport(nullptr, true, nullptr)) << mDriver.GetErrorText().Buffer();
    // The imported root is found under the prefix "BVH:". With an empty scene the form chose to
    // create models, which is stored as "SameHierarchy".
    EXPECT_NE(KEntity_GetMain()->FindObjectByName("BVH:Hips"), nullptr);
    EXPECT_STREQ(KConfigFile("@Application.txt", false).Get("MotionImportGlobal", "ModelSelection", "").Buffer(),
                 "SameHierarchy");

    KtMotionFileImportExport cancelled;
    cancelled.AddFile(WriteBvh("run.bvh").c_str());
    KDialogScript::AnswerForm(false);
    EXPECT_FALSE(cancelled.ImportAndReport(nullptr, true, nullptr));
    // A cancelled form makes the import return false as a failure does, but the error text stays
    // empty. Callers can tell the two apart by that text.
    EXPECT_STREQ(cancelled.GetErrorText().Buffer(), "");
}

// ---------------------------------------------------------------------------------------------
// Scene option forms

TEST_F(MotionForms, SceneFormsAnswerWhetherTheUserAccepted)
{
    // Both answers are tried, so a form that always returned the same result would fail. An answer
    // is scripted anew before each form opens.
    for (const bool accept : {true, false}) {
        KDialogScript::AnswerForm(accept);
        EXPECT_EQ(mDriver.ShowImportOptions(nullptr), accept);
        EXPECT_STREQ(LastCall(KDialogKind::eForm)->mTitle.Buffer(), "Import Options");
        KDialogScript::AnswerForm(accept);
        EXPECT_EQ(mDriver.ShowExportOptions(nullptr), accept);
        EXPECT_STREQ(LastCall(KDialogKind::eForm)->mTitle.Buffer(), "Export Options");
    }
}

TEST_F(MotionForms, SceneFormsLayTheirRegionsOut)
{
    KtFormStreamSceneExportOptions form(nullptr);
    const KtLayout& layout = form.GetLayout();
    // The order counts as well as the names, because regions are compared by index. The total is
    // asserted first so that the loop cannot run past the last region.
    const std::vector<std::string> regions = {"ContentLabel", "FileCreationLabel", "TakesSpread",
                                              "MergeList",    "FileCreationList",  "AddPrefixChk",
                                              "ExportButton", "CancelButton",      "OptionsLayout"};
    ASSERT_EQ(layout.GetRegionCount(), static_cast<int>(regions.size()));
    for (size_t i = 0; i < regions.size(); ++i) {
        EXPECT_STREQ(layout.GetRegion(static_cast<int>(i))->mName.Buffer(), regions[i].c_str());
    }
    const KtLayout::Region* button = layout.FindRegion("ExportButton");
    // The left edge is measured from the far end of the form, 141 units in, so the button keeps to
    // that side when the width changes.
    EXPECT_EQ(button->mLeft.mKind, KtAttach::eFromEnd);
    EXPECT_EQ(button->mLeft.mValue, 141);
    EXPECT_TRUE(layout.Find<KtCheckBox>("AddPrefixChk")->GetChecked());
    EXPECT_EQ(Items(layout.Find<KtComboBox>("FileCreationList")), (std::vector<std::string>{"Ask", "Overwrite"}));
    EXPECT_FALSE(layout.Find<KtComboBox>("MergeList")->IsEditable());
    ASSERT_NE(form.GetGroup(), nullptr);
    EXPECT_STREQ(form.GetGroup()->GetCaption().Buffer(), "Options");
    EXPECT_NE(form.GetGroup()->FindRegion("RegionList"), nullptr);
    // The handler depends on the options passed in: null gives none, while the import form below
    // receives an object and has one.
    EXPECT_FALSE(form.HasOptionsHandler());

    KZelOptions options;
    KtFormStreamSceneImportOptions import(&options);
    EXPECT_TRUE(import.HasOptionsHandler());
    import.AddOptionView(new KtStatic("extra"));
    EXPECT_EQ(import.GetRegionList()->GetCount(), 1);
}

// ---------------------------------------------------------------------------------------------
// Stand-in pieces

TEST_F(MotionForms, HostUniqueNamesFollowTheSdksRules)
{
    KUniqueNameObjectList names;
    int a = 0, b = 0, c = 0;
    // A name that is taken has its closing number raised: 001 becomes 2, without the zeros. A name
    // without a number gets one, so the second "Walk" becomes "Walk 1". Spaces at either end are
    // removed before comparing.
    EXPECT_STREQ(names.AddObject("Take 001", &a).Buffer(), "Take 001");
    EXPECT_STREQ(names.AddObject("Take 001", &b).Buffer(), "Take 2");
    EXPECT_STREQ(names.AddObject("  Walk ", &c).Buffer(), "Walk");
    EXPECT_STREQ(names.AddObject("Walk", &a).Buffer(), "Walk 1");
    // The lookup has to find the object added first, not the later one that was renamed to "Walk
    // 1".
    EXPECT_EQ(names.GetObjectByName("Walk"), &c);
    EXPECT_STREQ(names.GetNameByObject(&b).Buffer(), "Take 2");
    names.RemoveObject("Walk");
    EXPECT_EQ(names.GetObjectByName("Walk"), nullptr);
    // An empty name is returned as it is, without a number.
    EXPECT_STREQ(names.AddObject("", &a).Buffer(), "");
}

TEST_F(MotionForms, FrameRateListMapsBackToTimeModes)
{
    const std::string list = KTime_GetControlStringList().Buffer();
    ASSERT_FALSE(list.empty());
    // A closing separator would add an empty item to the list and could put indexes and time modes
    // out of step.
    EXPECT_NE(list.back(), '~');
    // Mode 6 is the one the base class sets for each test. A negative index would mean it is not
    // in the list, so that is ruled out before mapping back.
    const int index = KTime_GetFrameRateStringListIndex(6);
    ASSERT_GE(index, 0);
    EXPECT_EQ(KTime_GetFrameRateStringListMode(index), 6);
    // An index outside the list, below or above, gives mode 0 and reads nothing out of range.
    EXPECT_EQ(KTime_GetFrameRateStringListMode(-1), 0);
    EXPECT_EQ(KTime_GetFrameRateStringListMode(500), 0);
}
