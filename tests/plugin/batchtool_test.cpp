// The batch tool window: its controls and their rules, its remembered settings, and the batch it
// starts.

#include "hostfixture.h"

#include "plugin/host/kactor.h"
#include "plugin/host/kcharacter.h"
#include "plugin/host/kconfigfile.h"
#include "plugin/host/kdialogscript.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kplot.h"
#include "plugin/host/kscene.h"
#include "plugin/kbatchtool.h"
#include "plugin/kcharacterbatch.h"
#include "plugin/zelamentry.h"
#include "support/scratchfolder.h"

#include <memory>
#include <string>

namespace {

// Sets up a host with one current character, Hero, and at most one open batch window. Tests call
// Open first and stop if it returns null, because the control helpers below go straight through
// mTool. Stored settings outlive a window, so a test can write them before Open or read them after
// Close.
class BatchTool : public HostTest
{
protected:
    BatchTool()
    {
        // The character is handed to the main entity and made current before a window opens, since
        // the character list starts on the current character when no stored name applies. The
        // fixture does not delete it.
        mHero = new KCharacter("Hero");
        KEntity_GetMain()->ObjectAdd(mHero);
        KCharacter_GetBaseManager()->SetCurrentCharacter(mHero);
    }
    // Runs before the members and the base fixture are torn down, so the window goes while the
    // host around it still exists.
    ~BatchTool() override { Close(); }

    BatchLayout* Open()
    {
        // Closing first keeps to one window and makes a second Open start from what the first
        // window stored.
        Close();
        IObject* object = ZelAM_CreateBatchTool(nullptr, nullptr, nullptr);
        // The cast gives null both for a failed creation and for an object of another type, and
        // Open then returns null for the tests to assert on.
        mTool = dynamic_cast<ToolBatch*>(object);
        return mTool ? mTool->GetLayout() : nullptr;
    }
    void Close()
    {
        if (mTool) {
            mTool->Destroy();
        }
        // Lets Close run twice, from a test and again from the destructor, without destroying the
        // same tool a second time.
        mTool = nullptr;
    }

    KtView* Control(const char* region) const { return mTool->GetLayout()->FindControl(region); }
    // This and the next helpers yield null when the region holds another kind of control. Callers
    // use the result at once, so the region name has to match the type asked for.
    KtCheckBox* Box(const char* region) const { return dynamic_cast<KtCheckBox*>(Control(region)); }
    KtButton* Button(const char* region) const { return dynamic_cast<KtButton*>(Control(region)); }
    KtRadioButton* Radio(const char* region) const { return dynamic_cast<KtRadioButton*>(Control(region)); }
    KtComboBox* List(const char* region) const { return dynamic_cast<KtComboBox*>(Control(region)); }
    KtTextField* Field(const char* region) const { return dynamic_cast<KtTextField*>(Control(region)); }
    std::string Text(const char* field) const { return Field(field)->GetText().Buffer(); }
    std::string Caption(const char* region) const { return Control(region)->GetCaption().Buffer(); }
    void ChooseFormat(const char* list, int format) const
    {
        // Finds the entry by the format's displayed name, so the enum value is not taken for a
        // position in the list.
        List(list)->Choose(List(list)->FindItem(KCharacterBatch::mBatchFileFormatName[format]));
    }
    std::string SelectedText(const char* list) const
    {
        const char* text = List(list)->GetItem(List(list)->GetItemIndex());
        // A std::string must not be built from null, so a list with nothing chosen yields a
        // readable mark instead.
        return text ? text : "<none chosen>";
    }
    static std::string Stored(const char* key)
    {
        return KConfigFile("@Application.txt", false).Get("BatchTool", key, "<none>").Buffer();
    }
    static void Store(const char* key, const char* value)
    {
        KConfigFile("@Application.txt", true).Set("BatchTool", key, value);
    }

    KCharacter* mHero;
    // Null while no window is open, which Close relies on.
    ToolBatch* mTool = nullptr;
    zeltest::ScratchFolder mFolder;
};

} // namespace

TEST_F(BatchTool, WithoutStoredValuesTheWindowStartsAsTheHostLeftIt)
{
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(mTool->IQuery(0, 0), mTool);
    EXPECT_EQ(mTool->IQuery(2, 0), mTool);
    // Ids 0 and 2 are answered with the tool itself; an id it does not know must give null.
    EXPECT_EQ(mTool->IQuery(100000, 0), nullptr);
    EXPECT_EQ(mTool->GetStartWidth(), 540);
    EXPECT_EQ(mTool->GetStartHeight(), 406);
    EXPECT_EQ(mTool->GetMinWidth(), 200);
    EXPECT_EQ(mTool->GetMinHeight(), 200);

    EXPECT_EQ(SelectedText("CharacterList"), "Hero");
    // Hero plus a last entry that stands for no character and carries a null reference. Tests
    // choose that entry to start a batch without a character.
    EXPECT_EQ(List("CharacterList")->GetItemCount(), 2);
    EXPECT_STREQ(List("CharacterList")->GetItem(1), "<No Selection>");
    EXPECT_EQ(List("CharacterList")->GetItemReference(0), mHero);
    EXPECT_EQ(List("CharacterList")->GetItemReference(1), nullptr);
    EXPECT_EQ(SelectedText("InputFormatList"), "Motion Analysis TRC");
    EXPECT_EQ(List("InputFormatList")->GetItemCount(), 6);
    EXPECT_EQ(SelectedText("OutputFormatList"), "Acclaim AMC");
    EXPECT_EQ(List("OutputFormatList")->GetItemCount(), 4);
    EXPECT_TRUE(Radio("Convert")->GetChecked());
    EXPECT_FALSE(Radio("Load")->GetChecked());
    for (const char* box : {"StartAnimationAtZeroButton", "FrameAnimationButton", "OverwriteScalingButton",
                            "KeepDummyBonesButton", "WriteRateButton", "WriteTranslationButton", "PlotToCharacter",
                            "PlotToControlSet", "UseSingleTake", "UseBatchSuffix", "KeepCharacterConstraint"}) {
        EXPECT_FALSE(Box(box)->GetChecked()) << box;
    }
    EXPECT_EQ(Text("InputDirectoryText"), "");
    // The window starts on Convert, which keeps both plot boxes closed; choosing Load opens them.
    EXPECT_FALSE(Box("PlotToCharacter")->IsEnabled());
    EXPECT_FALSE(Box("PlotToControlSet")->IsEnabled());

    // A few places, holders and captions of the layout.
    const KtLayout& layout = mTool->GetLayout()->GetLayout();
    const KtLayout* holder = nullptr;
    // The search goes down through nested layouts and reports the one that holds the region in
    // holder. The variable is reused below, so each lookup is asserted before holder is read.
    const KtLayout::Region* start = layout.FindRegionBelow("StartButton", &holder);
    ASSERT_NE(start, nullptr);
    EXPECT_STREQ(holder->GetName().Buffer(), "BatchSettingsTab");
    EXPECT_EQ(start->mLeft.mKind, KtAttach::eFromStart);
    EXPECT_EQ(start->mLeft.mValue, 336);
    EXPECT_EQ(start->mTop.mValue, 324);
    // With this kind the right value is a width and not an edge: the button runs from 336 to 336 +
    // 180 = 516 in its holder.
    EXPECT_EQ(start->mRight.mKind, KtAttach::eSize);
    EXPECT_EQ(start->mRight.mValue, 180);
    EXPECT_EQ(start->mBottom.mValue, 18);
    EXPECT_EQ(start->mView.get(), Control("StartButton"));
    ASSERT_NE(layout.FindRegionBelow("BatchSettingsTab", &holder), nullptr);
    EXPECT_NE(dynamic_cast<const KtPageControl*>(holder), nullptr);
    EXPECT_EQ(Caption("BatchSettingsTab"), "Batch Settings");
    EXPECT_EQ(Caption("Load"), "Load ");
    ASSERT_NE(layout.FindRegionBelow("Save", &holder), nullptr);
    EXPECT_STREQ(holder->GetName().Buffer(), "KtGroupBox1");
    ASSERT_NE(layout.FindRegionBelow("UseBatchSuffix", &holder), nullptr);
    EXPECT_STREQ(holder->GetName().Buffer(), "ActionTypeRegion");
    // The caption is separate from the chosen entry: the list has Hero selected while its caption
    // reads like this.
    EXPECT_EQ(Caption("CharacterList"), "<No Input Format>");
}

// Fills one window, closes it, checks the stored keys and then opens a second window that has to
// show the same choices.
TEST_F(BatchTool, TheBatchToolKeysRoundTrip)
{
    const std::string skeleton = mFolder / "walk.asf";
    // The file has to exist, because a stored skeleton path that leads nowhere is dropped when the
    // window opens. The two directories used below exist for the same reason.
    zeltest::WriteBytes(skeleton, ":version 1.10\n");
    ASSERT_NE(Open(), nullptr);
    ChooseFormat("InputFormatList", eBatchFormatBVH);
    ChooseFormat("OutputFormatList", eBatchFormatHTR);
    Field("InputDirectoryText")->SetText(mFolder.Path().c_str());
    Field("OutputDirectoryText")->SetText(mHome.Path().c_str());
    Field("SkeletonFileText")->SetText(skeleton.c_str());
    Radio("Load")->Click();
    for (const char* box : {"StartAnimationAtZeroButton", "KeepDummyBonesButton", "WriteTranslationButton",
                            "PlotToControlSet", "UseBatchSuffix", "KeepCharacterConstraint"}) {
        Box(box)->SetChecked(true);
    }
    Close();

    EXPECT_EQ(Stored("Character"), "Hero");
    // Formats are stored by a short key, not by the name in the list: "bvh" here comes back as
    // "Biovision BVH" in the second window.
    EXPECT_EQ(Stored("InputFormat"), "bvh");
    EXPECT_EQ(Stored("OutputFormat"), "htr");
    EXPECT_EQ(Stored("InputDirectory"), mFolder.Path());
    EXPECT_EQ(Stored("SkeletonFile"), skeleton);
    EXPECT_EQ(Stored("ProcessType"), "Load");
    EXPECT_EQ(Stored("StartAnimationAtZero"), "Yes");
    EXPECT_EQ(Stored("FrameAnimation"), "No");
    // The key differs from the region name: this is the state of the PlotToControlSet box.
    EXPECT_EQ(Stored("PlotToControlRig"), "Yes");
    // The box was checked above, yet nothing is stored under this name, and the second window
    // shows it unchecked.
    EXPECT_EQ(Stored("KeepCharacterConstraint"), "<none>");

    // Another character is current now, but the stored one is chosen.
    KCharacter* other = new KCharacter("Other");
    KEntity_GetMain()->ObjectAdd(other);
    KCharacter_GetBaseManager()->SetCurrentCharacter(other);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(SelectedText("CharacterList"), "Hero");
    EXPECT_EQ(SelectedText("InputFormatList"), "Biovision BVH");
    EXPECT_EQ(SelectedText("OutputFormatList"), "Motion Analysis HTR");
    EXPECT_EQ(Text("InputDirectoryText"), mFolder.Path());
    EXPECT_EQ(Text("OutputDirectoryText"), mHome.Path());
    EXPECT_EQ(Text("SkeletonFileText"), skeleton);
    EXPECT_TRUE(Radio("Load")->GetChecked());
    EXPECT_FALSE(Radio("Convert")->GetChecked());
    for (const char* box : {"StartAnimationAtZeroButton", "KeepDummyBonesButton", "WriteTranslationButton",
                            "PlotToControlSet", "UseBatchSuffix"}) {
        EXPECT_TRUE(Box(box)->GetChecked()) << box;
    }
    EXPECT_FALSE(Box("FrameAnimationButton")->GetChecked());
    EXPECT_FALSE(Box("KeepCharacterConstraint")->GetChecked());
    // The load handler ran: the plot boxes are open to the user.
    EXPECT_TRUE(Box("PlotToCharacter")->IsEnabled());
}

// Each stored value is unusable in its own way, and each control falls back to its starting value
// without disturbing the others. An unknown character name gives way to the current character.
TEST_F(BatchTool, StoredValuesThatNoLongerFitAreLeftOut)
{
    Store("OutputDirectory", (mFolder / "gone").c_str());
    Store("InputDirectory", (mFolder / "file").c_str());
    // This path exists but is a file, so existence alone does not make a stored input directory
    // acceptable.
    zeltest::WriteBytes(mFolder / "file", "x");
    Store("SkeletonFile", (mFolder / "gone.asf").c_str());
    Store("InputFormat", "xyz");
    // A format the window knows, as the input list starts on it, but not one that the output list
    // accepts.
    Store("OutputFormat", "trc");
    Store("ProcessType", "Explode");
    Store("FrameAnimation", "maybe");
    Store("Character", "Nobody");
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Text("OutputDirectoryText"), "");
    EXPECT_EQ(Text("InputDirectoryText"), "");
    EXPECT_EQ(Text("SkeletonFileText"), "");
    EXPECT_EQ(SelectedText("InputFormatList"), "Motion Analysis TRC");
    EXPECT_EQ(SelectedText("OutputFormatList"), "Acclaim AMC");
    EXPECT_TRUE(Radio("Convert")->GetChecked());
    EXPECT_FALSE(Box("FrameAnimationButton")->GetChecked());
    EXPECT_EQ(SelectedText("CharacterList"), "Hero");
}

TEST_F(BatchTool, ThePlotBoxesExcludeEachOther)
{
    ASSERT_NE(Open(), nullptr);
    // Both boxes are disabled under Convert, the starting process, so Load is chosen before they
    // are clicked.
    Radio("Load")->Click();
    KtCheckBox* skeleton = Box("PlotToCharacter");
    KtCheckBox* rig = Box("PlotToControlSet");
    skeleton->Click();
    EXPECT_TRUE(skeleton->GetChecked());
    rig->Click();
    EXPECT_TRUE(rig->GetChecked());
    EXPECT_FALSE(skeleton->GetChecked());
    // The click on the rig box cleared this one, so clicking it again turns it on and proves the
    // exclusion in the other direction.
    skeleton->Click();
    EXPECT_TRUE(skeleton->GetChecked());
    EXPECT_FALSE(rig->GetChecked());
}

TEST_F(BatchTool, TheProcessChoosesTheControlsAndTheRigBoxCaption)
{
    ASSERT_NE(Open(), nullptr);
    // Checked beforehand to show that Save clears the box as well as disabling it; a box that was
    // merely greyed out would still be checked.
    Box("UseSingleTake")->SetChecked(true);
    Radio("Save")->Click();
    EXPECT_FALSE(Radio("Convert")->GetChecked());
    EXPECT_EQ(Caption("PlotToControlSet"), "Save From Control Rig");
    EXPECT_TRUE(Control("PlotToControlSet")->IsEnabled());
    EXPECT_FALSE(Control("PlotToCharacter")->IsEnabled());
    EXPECT_FALSE(Box("UseSingleTake")->GetChecked());
    EXPECT_FALSE(Control("UseSingleTake")->IsEnabled());
    EXPECT_FALSE(Control("InputFormatList")->IsEnabled());
    EXPECT_FALSE(Control("StartAnimationAtZeroButton")->IsEnabled());
    EXPECT_TRUE(Control("OutputDirectoryText")->IsEnabled());

    // The rig box is open under both Save and Load, so its check survives the change to Load while
    // its caption changes. Convert closes the box and therefore clears it.
    Box("PlotToControlSet")->Click();
    Radio("Load")->Click();
    EXPECT_FALSE(Radio("Save")->GetChecked());
    EXPECT_EQ(Caption("PlotToControlSet"), "Plot To Control Rig");
    EXPECT_TRUE(Box("PlotToControlSet")->GetChecked());
    EXPECT_TRUE(Control("InputFormatList")->IsEnabled());
    EXPECT_FALSE(Control("OutputFormatList")->IsEnabled());

    Radio("Convert")->Click();
    EXPECT_EQ(Caption("PlotToControlSet"), "Plot To Control Rig");
    EXPECT_FALSE(Box("PlotToControlSet")->GetChecked());
    EXPECT_FALSE(Control("PlotToControlSet")->IsEnabled());
    EXPECT_TRUE(Control("UseSingleTake")->IsEnabled());
}

// Goes through pairs of process and output format with AMC as the input, and compares which format
// controls are open with a table.
TEST_F(BatchTool, TheFormatsAndTheProcessOpenTheFormatControls)
{
    ASSERT_NE(Open(), nullptr);
    ChooseFormat("InputFormatList", eBatchFormatAMC);
    ChooseFormat("OutputFormatList", eBatchFormatBVH);
    struct Case
    {
        const char* mProcess;
        int mOutput;
        bool mSkeleton, mDummies, mRate, mTranslation;
    };
    // A format counts only if the process uses that side. Save with BVH ignores the AMC input, so
    // the skeleton controls stay closed; Save with AMC opens them through the output. Load and
    // Convert read the AMC input and open them whatever the output is. In these rows the
    // translation box needs a written BVH or AMC file, and the rate box opens only for Save with
    // AMC.
    const Case cases[] = {
        {"Save", eBatchFormatBVH, false, false, false, true},  {"Load", eBatchFormatBVH, true, true, false, false},
        {"Convert", eBatchFormatBVH, true, true, false, true}, {"Save", eBatchFormatAMC, true, false, true, true},
        {"Convert", eBatchFormatZEL, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mProcess) + " " + std::to_string(c.mOutput));
        // Load closes the output list, so its row keeps the format of the row before. That works
        // because both rows name BVH; a Load row must repeat the output format of its predecessor.
        if (c.mProcess != std::string("Load")) {
            ChooseFormat("OutputFormatList", c.mOutput);
        }
        Radio(c.mProcess)->Click();
        for (const char* region : {"SkeletonFile", "SkeletonFileText", "SkeletonBrowseButton"}) {
            EXPECT_EQ(Control(region)->IsEnabled(), c.mSkeleton) << region;
        }
        EXPECT_EQ(Control("KeepDummyBonesButton")->IsEnabled(), c.mDummies);
        EXPECT_EQ(Control("WriteRateButton")->IsEnabled(), c.mRate);
        EXPECT_EQ(Control("WriteTranslationButton")->IsEnabled(), c.mTranslation);
        EXPECT_EQ(Control("KeepCharacterConstraint")->IsEnabled(), c.mOutput == eBatchFormatZEL);
    }
    // The last row leaves Convert with AMC input. Choosing ZEL then opens the box without another
    // click on a process, so the list's own change handler updates the controls too.
    EXPECT_FALSE(Control("OverwriteScalingButton")->IsEnabled());
    ChooseFormat("InputFormatList", eBatchFormatZEL);
    EXPECT_TRUE(Control("OverwriteScalingButton")->IsEnabled());
}

TEST_F(BatchTool, StartingWithoutACharacterStopsWithItsStatus)
{
    ASSERT_NE(Open(), nullptr);
    List("CharacterList")->Choose(List("CharacterList")->FindItem("<No Selection>"));
    // Both answers are queued before the click, since the click runs through the confirmation and
    // the status message before it returns.
    KDialogScript::AnswerMessage(1);
    KDialogScript::AnswerMessage(1);
    Button("StartButton")->Click();
    ASSERT_EQ(KDialogScript::GetCallCount(), 2);
    EXPECT_STREQ(KDialogScript::GetCall(0)->mTitle.Buffer(), "Tool batch");
    EXPECT_STREQ(KDialogScript::GetCall(0)->mText.Buffer(),
                 "Convert trc files to amc files from input actor markerset to character");
    // The missing character is reported as the second message, so the user confirms the batch
    // before the character is checked.
    EXPECT_STREQ(KDialogScript::GetCall(1)->mText.Buffer(), "Character is not specified");
    EXPECT_STREQ(KDialogScript::GetCall(1)->mChoices[0].Buffer(), "Close");
}

TEST_F(BatchTool, StartRunsTheBatchWithTheWindowsChoices)
{
    // A minimal motion file: one root with three translation channels and two frames. Its root has
    // the same name as the model linked to the character below.
    zeltest::WriteBytes(mFolder / "walk.bvh", "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n"
                                              "  CHANNELS 3 Xposition Yposition Zposition\n"
                                              "  End Site\n  {\n    OFFSET 0 5 0\n  }\n}\n"
                                              "MOTION\nFrames: 2\nFrame Time: 0.0333333\n0 0 0\n1 0 0\n");
    KModelRoot* hips = new KModelRoot("Hips");
    KEntity_GetMain()->ObjectAdd(hips);
    mHero->mCharacterize = true;
    mHero->GetReferenceLink().mModel = hips->GetPlugHdl();
    ASSERT_NE(Open(), nullptr);
    Radio("Load")->Click();
    ChooseFormat("InputFormatList", eBatchFormatBVH);
    Field("InputDirectoryText")->SetText(mFolder.Path().c_str());
    // With the suffix the take is named after the file: walk.bvh becomes "walk (batch)".
    Box("UseBatchSuffix")->Click();
    KDialogScript::AnswerMessage(1);
    Button("StartButton")->Click();
    ASSERT_EQ(KDialogScript::GetCallCount() > 0, true);
    EXPECT_STREQ(KDialogScript::GetCall(0)->mText.Buffer(), "Load bvh files on character");
    EXPECT_NE(KCore::TheOne().GetScene().FindTake("walk (batch)"), nullptr);

    // A second start finds the take and asks (take conflicts ask from the window).
    KDialogScript::AnswerMessage(1);
    // The first answer confirms the start as before, and this one is for the question about the
    // existing take.
    KDialogScript::AnswerMessage(2);
    Button("StartButton")->Click();
    // The script still holds the calls of the first start, so the total of exactly one also shows
    // that the first start did not ask.
    int asked = 0;
    for (int i = 0; i < KDialogScript::GetCallCount(); ++i) {
        asked += KDialogScript::GetCall(i)->mText == "Take walk (batch) already exists" ? 1 : 0;
    }
    EXPECT_EQ(asked, 1);
}

// Decision: the precise-time-discontinuities default comes from its own setting.
TEST_F(BatchTool, PlotOptionsComeFromTheHostAndChangeOnlyWhenThePopupIsAccepted)
{
    KFCURVE_SetPreciseTimeDiscontinuities(true);
    // The option is expected to be true all the same, which shows that it does not follow this
    // host setting. Both settings are made before the window opens.
    KFCURVE_SetPlotTranslationOnRootOnly(false);
    ASSERT_NE(Open(), nullptr);
    BatchLayout* layout = mTool->GetLayout();
    EXPECT_TRUE(layout->GetPlotOptions().mPreciseTimeDiscontinuities);
    EXPECT_TRUE(layout->GetPlotOptions().mPlotTranslationOnRootOnly);

    // Static because the hook is a lambda without captures and could not reach an ordinary local
    // variable.
    static bool sOpticalPreset = true;
    KtPlotPopup::SetUserHook([](KtPlotPopup& popup) {
        sOpticalPreset = !popup.GetShowTranslationOnRootOnly();
        // The edit goes to the popup's options. A rejected form leaves the layout's filter at 0,
        // and an accepted one carries the 3 over.
        popup.EditPlotOptions().mRotationFilter = 3;
    });
    KDialogScript::AnswerForm(false);
    Button("PlotOptionsButton")->Click();
    EXPECT_EQ(layout->GetPlotOptions().mRotationFilter, 0);
    EXPECT_TRUE(sOpticalPreset);
    EXPECT_STREQ(KDialogScript::GetCall(0)->mTitle.Buffer(), "Plot Options");

    // The popup hides the translation choice for the TRC input the window starts with and shows it
    // for BVH.
    ChooseFormat("InputFormatList", eBatchFormatBVH);
    KDialogScript::AnswerForm(true);
    Button("PlotOptionsButton")->Click();
    EXPECT_EQ(layout->GetPlotOptions().mRotationFilter, 3);
    EXPECT_FALSE(sOpticalPreset);
}

TEST_F(BatchTool, TheCharacterListFollowsTheCharacterManager)
{
    ASSERT_NE(Open(), nullptr);
    KCharacterManager* manager = KCharacter_GetBaseManager();
    // The open window holds one registration and gives it up on closing; otherwise the manager
    // would go on notifying a destroyed window.
    EXPECT_EQ(manager->GetRefreshRegistrationCount(), 1);
    KCharacter* other = new KCharacter("Other");
    KEntity_GetMain()->ObjectAdd(other);
    // The list ignores this kind of refresh and still has two entries, although Other already
    // exists. Kinds 4 and 1 below refill it, and the refill keeps Hero selected.
    manager->Refresh(2);
    EXPECT_EQ(List("CharacterList")->GetItemCount(), 2);
    manager->Refresh(4);
    EXPECT_EQ(List("CharacterList")->GetItemCount(), 3);
    EXPECT_EQ(SelectedText("CharacterList"), "Hero");
    other->Destroy();
    manager->Refresh(1);
    EXPECT_EQ(List("CharacterList")->GetItemCount(), 2);
    Close();
    EXPECT_EQ(manager->GetRefreshRegistrationCount(), 0);
}

TEST_F(BatchTool, TheBrowseButtonsFillTheirFields)
{
    ASSERT_NE(Open(), nullptr);
    // The text already in the field is passed to the dialog as its starting place.
    Field("InputDirectoryText")->SetText("/start");
    KDialogScript::AnswerFile(mFolder.Path().c_str());
    Button("InputBrowseButton")->Click();
    EXPECT_EQ(Text("InputDirectoryText"), mFolder.Path());
    EXPECT_STREQ(KDialogScript::GetCall(0)->mTitle.Buffer(), "Input Directory");
    EXPECT_STREQ(KDialogScript::GetCall(0)->mText.Buffer(), "/start");

    // A cancelled dialog leaves the field as it was, which is empty here.
    KDialogScript::CancelFile();
    Button("OutputBrowseButton")->Click();
    EXPECT_EQ(Text("OutputDirectoryText"), "");
    EXPECT_STREQ(KDialogScript::GetCall(1)->mTitle.Buffer(), "Output Directory");

    Field("SkeletonFileText")->SetText("/bones/old.asf");
    KDialogScript::AnswerFile("/bones/new.asf");
    Button("SkeletonBrowseButton")->Click();
    EXPECT_EQ(Text("SkeletonFileText"), "/bones/new.asf");
    const KDialogCall* call = KDialogScript::GetCall(2);
    EXPECT_STREQ(call->mTitle.Buffer(), "Skeleton File");
    EXPECT_STREQ(call->mText.Buffer(), "/bones/old.asf");
    ASSERT_EQ(call->mChoices.size(), 1u);
    EXPECT_STREQ(call->mChoices[0].Buffer(), "*.asf");
}
