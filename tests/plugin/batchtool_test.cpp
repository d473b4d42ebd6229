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

class BatchTool : public HostTest
{
protected:
    BatchTool()
    {
        mHero = new KCharacter("Hero");
        KEntity_GetMain()->ObjectAdd(mHero);
        KCharacter_GetBaseManager()->SetCurrentCharacter(mHero);
    }
    ~BatchTool() override { Close(); }

    BatchLayout* Open()
    {
        Close();
        IObject* object = ZelAM_CreateBatchTool(nullptr, nullptr, nullptr);
        mTool = dynamic_cast<ToolBatch*>(object);
        return mTool ? mTool->GetLayout() : nullptr;
    }
    void Close()
    {
        if (mTool) {
            mTool->Destroy();
        }
        mTool = nullptr;
    }

    KtControl* Control(const char* region) const { return mTool->GetLayout()->FindControl(region); }
    KtCheckBox* Box(const char* region) const { return dynamic_cast<KtCheckBox*>(Control(region)); }
    KtList* List(const char* region) const { return dynamic_cast<KtList*>(Control(region)); }
    KtTextField* Field(const char* region) const { return dynamic_cast<KtTextField*>(Control(region)); }
    void ChooseFormat(const char* list, int format) const
    {
        List(list)->Choose(List(list)->FindText(KCharacterBatch::mBatchFileFormatName[format]));
    }
    std::string SelectedText(const char* list) const { return List(list)->GetText(List(list)->GetSelected()); }
    static std::string Stored(const char* key)
    {
        return KConfigFile("@Application.txt", false).Get("BatchTool", key, "<none>").Buffer();
    }
    static void Store(const char* key, const char* value)
    {
        KConfigFile("@Application.txt", true).Set("BatchTool", key, value);
    }

    KCharacter* mHero;
    ToolBatch* mTool = nullptr;
    zeltest::ScratchFolder mFolder;
};

} // namespace

TEST_F(BatchTool, WithoutStoredValuesTheWindowStartsAsTheHostLeftIt)
{
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(mTool->IQuery(0, 0), mTool);
    EXPECT_EQ(mTool->IQuery(2, 0), mTool);
    EXPECT_EQ(mTool->IQuery(100000, 0), nullptr);
    EXPECT_EQ(mTool->GetStartWidth(), 540);
    EXPECT_EQ(mTool->GetStartHeight(), 406);
    EXPECT_EQ(mTool->GetMinWidth(), 200);
    EXPECT_EQ(mTool->GetMinHeight(), 200);

    EXPECT_EQ(SelectedText("CharacterList"), "Hero");
    EXPECT_EQ(List("CharacterList")->GetCount(), 2);
    EXPECT_STREQ(List("CharacterList")->GetText(1), "<No Selection>");
    EXPECT_EQ(SelectedText("InputFormatList"), "Motion Analysis TRC");
    EXPECT_EQ(List("InputFormatList")->GetCount(), 6);
    EXPECT_EQ(SelectedText("OutputFormatList"), "Acclaim AMC");
    EXPECT_EQ(List("OutputFormatList")->GetCount(), 4);
    EXPECT_TRUE(Box("Convert")->IsChecked());
    EXPECT_FALSE(Box("Load")->IsChecked());
    for (const char* box : {"StartAnimationAtZeroButton", "FrameAnimationButton", "OverwriteScalingButton",
                            "KeepDummyBonesButton", "WriteRateButton", "WriteTranslationButton", "PlotToCharacter",
                            "PlotToControlSet", "UseSingleTake", "UseBatchSuffix", "KeepCharacterConstraint"}) {
        EXPECT_FALSE(Box(box)->IsChecked()) << box;
    }
    EXPECT_STREQ(Field("InputDirectoryText")->GetText(), "");
    EXPECT_FALSE(Box("PlotToCharacter")->IsEnabled());
    EXPECT_FALSE(Box("PlotToControlSet")->IsEnabled());

    // A few places and captions of the layout.
    const KtControl* start = Control("StartButton");
    EXPECT_EQ(start->GetX(), 336);
    EXPECT_EQ(start->GetY(), 324);
    EXPECT_EQ(start->GetWidth(), 180);
    EXPECT_STREQ(Control("Load")->GetCaption(), "Load ");
    EXPECT_STREQ(Control("Save")->GetParentRegion(), "KtGroupBox1");
    EXPECT_STREQ(Control("UseBatchSuffix")->GetParentRegion(), "ActionTypeRegion");
    EXPECT_STREQ(Control("CharacterList")->GetCaption(), "<No Input Format>");
}

TEST_F(BatchTool, TheBatchToolKeysRoundTrip)
{
    const std::string skeleton = mFolder / "walk.asf";
    zeltest::WriteBytes(skeleton, ":version 1.10\n");
    ASSERT_NE(Open(), nullptr);
    ChooseFormat("InputFormatList", eBatchFormatBVH);
    ChooseFormat("OutputFormatList", eBatchFormatHTR);
    Field("InputDirectoryText")->SetText(mFolder.Path().c_str());
    Field("OutputDirectoryText")->SetText(mHome.Path().c_str());
    Field("SkeletonFileText")->SetText(skeleton.c_str());
    Box("Load")->Click();
    for (const char* box : {"StartAnimationAtZeroButton", "KeepDummyBonesButton", "WriteTranslationButton",
                            "PlotToControlSet", "UseBatchSuffix", "KeepCharacterConstraint"}) {
        Box(box)->SetChecked(true);
    }
    Close();

    EXPECT_EQ(Stored("Character"), "Hero");
    EXPECT_EQ(Stored("InputFormat"), "bvh");
    EXPECT_EQ(Stored("OutputFormat"), "htr");
    EXPECT_EQ(Stored("InputDirectory"), mFolder.Path());
    EXPECT_EQ(Stored("SkeletonFile"), skeleton);
    EXPECT_EQ(Stored("ProcessType"), "Load");
    EXPECT_EQ(Stored("StartAnimationAtZero"), "Yes");
    EXPECT_EQ(Stored("FrameAnimation"), "No");
    EXPECT_EQ(Stored("PlotToControlRig"), "Yes");
    EXPECT_EQ(Stored("KeepCharacterConstraint"), "<none>");

    // Another character is current now, but the stored one is chosen.
    KCharacter* other = new KCharacter("Other");
    KEntity_GetMain()->ObjectAdd(other);
    KCharacter_GetBaseManager()->SetCurrentCharacter(other);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(SelectedText("CharacterList"), "Hero");
    EXPECT_EQ(SelectedText("InputFormatList"), "Biovision BVH");
    EXPECT_EQ(SelectedText("OutputFormatList"), "Motion Analysis HTR");
    EXPECT_EQ(Field("InputDirectoryText")->GetText(), mFolder.Path());
    EXPECT_EQ(Field("OutputDirectoryText")->GetText(), mHome.Path());
    EXPECT_EQ(Field("SkeletonFileText")->GetText(), skeleton);
    EXPECT_TRUE(Box("Load")->IsChecked());
    EXPECT_FALSE(Box("Convert")->IsChecked());
    for (const char* box : {"StartAnimationAtZeroButton", "KeepDummyBonesButton", "WriteTranslationButton",
                            "PlotToControlSet", "UseBatchSuffix"}) {
        EXPECT_TRUE(Box(box)->IsChecked()) << box;
    }
    EXPECT_FALSE(Box("FrameAnimationButton")->IsChecked());
    EXPECT_FALSE(Box("KeepCharacterConstraint")->IsChecked());
    // The load handler ran: the plot boxes are open to the user.
    EXPECT_TRUE(Box("PlotToCharacter")->IsEnabled());
}

TEST_F(BatchTool, StoredValuesThatNoLongerFitAreLeftOut)
{
    Store("OutputDirectory", (mFolder / "gone").c_str());
    Store("InputDirectory", (mFolder / "file").c_str());
    zeltest::WriteBytes(mFolder / "file", "x");
    Store("SkeletonFile", (mFolder / "gone.asf").c_str());
    Store("InputFormat", "xyz");
    Store("OutputFormat", "trc");
    Store("ProcessType", "Explode");
    Store("FrameAnimation", "maybe");
    Store("Character", "Nobody");
    ASSERT_NE(Open(), nullptr);
    EXPECT_STREQ(Field("OutputDirectoryText")->GetText(), "");
    EXPECT_STREQ(Field("InputDirectoryText")->GetText(), "");
    EXPECT_STREQ(Field("SkeletonFileText")->GetText(), "");
    EXPECT_EQ(SelectedText("InputFormatList"), "Motion Analysis TRC");
    EXPECT_EQ(SelectedText("OutputFormatList"), "Acclaim AMC");
    EXPECT_TRUE(Box("Convert")->IsChecked());
    EXPECT_FALSE(Box("FrameAnimationButton")->IsChecked());
    EXPECT_EQ(SelectedText("CharacterList"), "Hero");
}

TEST_F(BatchTool, ThePlotBoxesExcludeEachOther)
{
    ASSERT_NE(Open(), nullptr);
    Box("Load")->Click();
    KtCheckBox* skeleton = Box("PlotToCharacter");
    KtCheckBox* rig = Box("PlotToControlSet");
    skeleton->Click();
    EXPECT_TRUE(skeleton->IsChecked());
    rig->Click();
    EXPECT_TRUE(rig->IsChecked());
    EXPECT_FALSE(skeleton->IsChecked());
    skeleton->Click();
    EXPECT_TRUE(skeleton->IsChecked());
    EXPECT_FALSE(rig->IsChecked());
}

TEST_F(BatchTool, TheProcessChoosesTheControlsAndTheRigBoxCaption)
{
    ASSERT_NE(Open(), nullptr);
    Box("UseSingleTake")->SetChecked(true);
    Box("Save")->Click();
    EXPECT_FALSE(Box("Convert")->IsChecked());
    EXPECT_STREQ(Control("PlotToControlSet")->GetCaption(), "Save From Control Rig");
    EXPECT_TRUE(Control("PlotToControlSet")->IsEnabled());
    EXPECT_FALSE(Control("PlotToCharacter")->IsEnabled());
    EXPECT_FALSE(Box("UseSingleTake")->IsChecked());
    EXPECT_FALSE(Control("UseSingleTake")->IsEnabled());
    EXPECT_FALSE(Control("InputFormatList")->IsEnabled());
    EXPECT_FALSE(Control("StartAnimationAtZeroButton")->IsEnabled());
    EXPECT_TRUE(Control("OutputDirectoryText")->IsEnabled());

    Box("PlotToControlSet")->Click();
    Box("Load")->Click();
    EXPECT_FALSE(Box("Save")->IsChecked());
    EXPECT_STREQ(Control("PlotToControlSet")->GetCaption(), "Plot To Control Rig");
    EXPECT_TRUE(Box("PlotToControlSet")->IsChecked());
    EXPECT_TRUE(Control("InputFormatList")->IsEnabled());
    EXPECT_FALSE(Control("OutputFormatList")->IsEnabled());

    Box("Convert")->Click();
    EXPECT_STREQ(Control("PlotToControlSet")->GetCaption(), "Plot To Control Rig");
    EXPECT_FALSE(Box("PlotToControlSet")->IsChecked());
    EXPECT_FALSE(Control("PlotToControlSet")->IsEnabled());
    EXPECT_TRUE(Control("UseSingleTake")->IsEnabled());
}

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
    const Case cases[] = {
        {"Save", eBatchFormatBVH, false, false, false, true},  {"Load", eBatchFormatBVH, true, true, false, false},
        {"Convert", eBatchFormatBVH, true, true, false, true}, {"Save", eBatchFormatAMC, true, false, true, true},
        {"Convert", eBatchFormatZEL, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mProcess) + " " + std::to_string(c.mOutput));
        if (c.mProcess != std::string("Load")) {
            ChooseFormat("OutputFormatList", c.mOutput);
        }
        Box(c.mProcess)->Click();
        for (const char* region : {"SkeletonFile", "SkeletonFileText", "SkeletonBrowseButton"}) {
            EXPECT_EQ(Control(region)->IsEnabled(), c.mSkeleton) << region;
        }
        EXPECT_EQ(Control("KeepDummyBonesButton")->IsEnabled(), c.mDummies);
        EXPECT_EQ(Control("WriteRateButton")->IsEnabled(), c.mRate);
        EXPECT_EQ(Control("WriteTranslationButton")->IsEnabled(), c.mTranslation);
        EXPECT_EQ(Control("KeepCharacterConstraint")->IsEnabled(), c.mOutput == eBatchFormatZEL);
    }
    EXPECT_FALSE(Control("OverwriteScalingButton")->IsEnabled());
    ChooseFormat("InputFormatList", eBatchFormatZEL);
    EXPECT_TRUE(Control("OverwriteScalingButton")->IsEnabled());
}

TEST_F(BatchTool, StartingWithoutACharacterStopsWithItsStatus)
{
    ASSERT_NE(Open(), nullptr);
    List("CharacterList")->Choose(List("CharacterList")->FindText("<No Selection>"));
    KDialogScript::AnswerMessage(1);
    KDialogScript::AnswerMessage(1);
    static_cast<KtButton*>(Control("StartButton"))->Click();
    ASSERT_EQ(KDialogScript::GetCallCount(), 2);
    EXPECT_STREQ(KDialogScript::GetCall(0)->mTitle.Buffer(), "Tool batch");
    EXPECT_STREQ(KDialogScript::GetCall(0)->mText.Buffer(),
                 "Convert trc files to amc files from input actor markerset to character");
    EXPECT_STREQ(KDialogScript::GetCall(1)->mText.Buffer(), "Character is not specified");
    EXPECT_STREQ(KDialogScript::GetCall(1)->mChoices[0].Buffer(), "Close");
}

TEST_F(BatchTool, StartRunsTheBatchWithTheWindowsChoices)
{
    zeltest::WriteBytes(mFolder / "walk.bvh", "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n"
                                              "  CHANNELS 3 Xposition Yposition Zposition\n"
                                              "  End Site\n  {\n    OFFSET 0 5 0\n  }\n}\n"
                                              "MOTION\nFrames: 2\nFrame Time: 0.0333333\n0 0 0\n1 0 0\n");
    KModelRoot* hips = new KModelRoot("Hips");
    KEntity_GetMain()->ObjectAdd(hips);
    mHero->mCharacterize = true;
    mHero->GetReferenceLink().mModel = hips->GetPlugHdl();
    ASSERT_NE(Open(), nullptr);
    Box("Load")->Click();
    ChooseFormat("InputFormatList", eBatchFormatBVH);
    Field("InputDirectoryText")->SetText(mFolder.Path().c_str());
    Box("UseBatchSuffix")->Click();
    KDialogScript::AnswerMessage(1);
    static_cast<KtButton*>(Control("StartButton"))->Click();
    ASSERT_EQ(KDialogScript::GetCallCount() > 0, true);
    EXPECT_STREQ(KDialogScript::GetCall(0)->mText.Buffer(), "Load bvh files on character");
    EXPECT_NE(KCore::TheOne().GetScene().FindTake("walk (batch)"), nullptr);

    // A second start finds the take and asks (take conflicts ask from the window).
    KDialogScript::AnswerMessage(1);
    KDialogScript::AnswerMessage(2);
    static_cast<KtButton*>(Control("StartButton"))->Click();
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
    KFCURVE_SetPlotTranslationOnRootOnly(false);
    ASSERT_NE(Open(), nullptr);
    BatchLayout* layout = mTool->GetLayout();
    EXPECT_TRUE(layout->GetPlotOptions().mPreciseTimeDiscontinuities);
    EXPECT_TRUE(layout->GetPlotOptions().mPlotTranslationOnRootOnly);

    static bool sOpticalPreset = true;
    KtPlotPopup::SetUserHook([](KtPlotPopup& popup) {
        sOpticalPreset = !popup.GetShowTranslationOnRootOnly();
        popup.EditPlotOptions().mRotationFilter = 3;
    });
    KDialogScript::AnswerForm(false);
    static_cast<KtButton*>(Control("PlotOptionsButton"))->Click();
    EXPECT_EQ(layout->GetPlotOptions().mRotationFilter, 0);
    EXPECT_TRUE(sOpticalPreset);
    EXPECT_STREQ(KDialogScript::GetCall(0)->mTitle.Buffer(), "Plot Options");

    ChooseFormat("InputFormatList", eBatchFormatBVH);
    KDialogScript::AnswerForm(true);
    static_cast<KtButton*>(Control("PlotOptionsButton"))->Click();
    EXPECT_EQ(layout->GetPlotOptions().mRotationFilter, 3);
    EXPECT_FALSE(sOpticalPreset);
}

TEST_F(BatchTool, TheCharacterListFollowsTheCharacterManager)
{
    ASSERT_NE(Open(), nullptr);
    KCharacterManager* manager = KCharacter_GetBaseManager();
    EXPECT_EQ(manager->GetRefreshRegistrationCount(), 1);
    KCharacter* other = new KCharacter("Other");
    KEntity_GetMain()->ObjectAdd(other);
    manager->Refresh(2);
    EXPECT_EQ(List("CharacterList")->GetCount(), 2);
    manager->Refresh(4);
    EXPECT_EQ(List("CharacterList")->GetCount(), 3);
    EXPECT_EQ(SelectedText("CharacterList"), "Hero");
    other->Destroy();
    manager->Refresh(1);
    EXPECT_EQ(List("CharacterList")->GetCount(), 2);
    Close();
    EXPECT_EQ(manager->GetRefreshRegistrationCount(), 0);
}

TEST_F(BatchTool, TheBrowseButtonsFillTheirFields)
{
    ASSERT_NE(Open(), nullptr);
    Field("InputDirectoryText")->SetText("/start");
    KDialogScript::AnswerFile(mFolder.Path().c_str());
    static_cast<KtButton*>(Control("InputBrowseButton"))->Click();
    EXPECT_EQ(Field("InputDirectoryText")->GetText(), mFolder.Path());
    EXPECT_STREQ(KDialogScript::GetCall(0)->mTitle.Buffer(), "Input Directory");
    EXPECT_STREQ(KDialogScript::GetCall(0)->mText.Buffer(), "/start");

    KDialogScript::CancelFile();
    static_cast<KtButton*>(Control("OutputBrowseButton"))->Click();
    EXPECT_STREQ(Field("OutputDirectoryText")->GetText(), "");
    EXPECT_STREQ(KDialogScript::GetCall(1)->mTitle.Buffer(), "Output Directory");

    Field("SkeletonFileText")->SetText("/bones/old.asf");
    KDialogScript::AnswerFile("/bones/new.asf");
    static_cast<KtButton*>(Control("SkeletonBrowseButton"))->Click();
    EXPECT_STREQ(Field("SkeletonFileText")->GetText(), "/bones/new.asf");
    const KDialogCall* call = KDialogScript::GetCall(2);
    EXPECT_STREQ(call->mTitle.Buffer(), "Skeleton File");
    EXPECT_STREQ(call->mText.Buffer(), "/bones/old.asf");
    ASSERT_EQ(call->mChoices.size(), 1u);
    EXPECT_STREQ(call->mChoices[0].Buffer(), "*.asf");
}
