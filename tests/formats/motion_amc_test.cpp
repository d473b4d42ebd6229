/*
 * Imports Acclaim motion text against the walker skeleton and checks the keys, takes, options and
 * messages that result. SetUp imports the skeleton first, which leaves it in mSettings, and the
 * motions that follow take their bones and length unit from there. ImportAmc goes through the
 * importer and is used to check the scene, while ReadAmc drives the file class directly so that
 * its messages can be collected. Both work on the same mSettings, so the frame count and start
 * time that one pass stores are still there for the next.
 */
#include "motion_asf_support.h"

#include "core/kzelmemoryallocator.h"
#include "formats/motion/kzelfileacclaimamc.h"
#include "formats/motion/kzelfileacclaimasf.h"
#include "scene/kzeltakeinfo.h"

#include <cstring>

using namespace zelsdk_2012_0;
using zeltest::MotionTest;

namespace {

// File-level because the callback is a plain function with no context argument to carry a list.
std::vector<std::string> gMessages;
void Collect(const char* message) { gMessages.push_back(message); }

const char kImportStart[] = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionStart";
// 0.45 is the length unit of kWalkerAsf, so a length of 1 in a motion file becomes 2.54 / 0.45 =
// 5.644 in the scene.
const double kUnit = 2.54 / 0.45;

class AmcTest : public MotionTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp returns only from that function; the macro stops this
        // one too, before it uses a half-built fixture.
        ASSERT_NO_FATAL_FAILURE(MotionTest::SetUp());
        gMessages.clear();
        // Without this import mSettings holds no skeleton, and a motion import fails with error 9.
        ASSERT_TRUE(Import(Write("walker.asf", zeltest::kWalkerAsf)));
    }

    /// The motion imported as a program does: the options pre-scan, then the read.
    bool ImportAmc(const std::string& text, const char* name = "walk.amc")
    {
        return Import(Write(name, text));
    }

    /// The file read by the file class alone, with its messages, against the walker.
    bool ReadAmc(const std::string& text, bool optionsOnly)
    {
        // Each call writes and opens the file anew, so the options pass and the full read both
        // start at the first line.
        const std::string path = Write("motion.amc", text);
        KZelFileAcclaimAmc file(true);
        file.SetIOSettings(mSettings);
        file.SetWarningCallback(&Collect);
        file.SetErrorCallback(&Collect);
        if (!file.Open(path.c_str(), "r"))
            return false;
        // The options pass ends here without touching the scene; what it finds goes into
        // mSettings.
        if (optionsOnly)
            return file.ReadOptions();
        return file.Read(mScene, mSettings->mImportMotionInfo.mAsfScene, true, true);
    }

    // Compares only the end of each message, so the reader may put text in front of it. The size
    // test comes first because the subtraction is unsigned and would wrap for a shorter message.
    static bool Said(const char* text)
    {
        for (const std::string& message : gMessages) {
            const size_t length = std::strlen(text);
            if (message.size() >= length && message.compare(message.size() - length, length, text) == 0)
                return true;
        }
        return false;
    }

    // Asked for on each call rather than stored, because a motion's sampling rate changes the time
    // mode in the settings.
    KTime Step() const { return mSettings->mImportMotionInfo.GetFrameDuration(); }

    static std::vector<KTime> KeyTimes(KZelAnimCurve* curve)
    {
        // A null curve gives an empty list, so a missing curve shows up as a failed size check and
        // not as a crash.
        std::vector<KTime> times;
        for (int i = 0; curve && i < curve->KeyGetCount(); ++i)
            times.push_back(curve->KeyGetTime(i));
        return times;
    }
};

TEST_F(AmcTest, FramesWithoutHeaderStartAtZero)
{
    ASSERT_TRUE(ImportAmc(zeltest::RootFrames(1, 100)));
    EXPECT_EQ(mSettings->GetIntProp(zeltest::kImportFrameCount, -1), 100);
    // The fallback KTime(1) differs from the expected zero, so an unset property can't pass as a
    // start at zero.
    EXPECT_EQ(mSettings->GetKTimeProp(kImportStart, KTime(1)), KTime());
    const std::vector<KTime> times = KeyTimes(Curve(Node("root")->LclTranslation, 0));
    ASSERT_EQ(times.size(), 100u);
    // Frame numbers begin at 1 but keys at time zero: frame 1 is at Step() * 0 and frame 100 at
    // Step() * 99, which is also where the take stops.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(times[static_cast<size_t>(i)], Step() * i);
    // The take gets its name from the file, walk.amc without the extension.
    const KZelTakeInfo* take = mScene->GetTakeInfo(KString("walk"));
    ASSERT_NE(take, nullptr);
    EXPECT_EQ(take->mLocalTimeSpan.GetStart(), KTime());
    EXPECT_EQ(take->mLocalTimeSpan.GetStop(), Step() * 99);
    EXPECT_EQ(mScene->ActiveAnimStackName.Get(), KString("walk"));
}

TEST_F(AmcTest, FrameRangeLimitsTheFramesAndSetsTheStart)
{
    ASSERT_TRUE(ImportAmc(":FRAME-RANGE 10-19\n" + zeltest::RootFrames(1, 30)));
    // Both ends of the range count: 10 to 19 is 19 - 10 + 1 = 10 frames, so only 10 of the 30 in
    // the file are keyed.
    EXPECT_EQ(mSettings->GetIntProp(zeltest::kImportFrameCount, -1), 10);
    EXPECT_EQ(mSettings->GetKTimeProp(kImportStart, KTime()), Step() * 10);
    KZelAnimCurve* x = Curve(Node("root")->LclTranslation, 0);
    const std::vector<KTime> times = KeyTimes(x);
    ASSERT_EQ(times.size(), 10u);
    // Frame number 1 of the file is keyed at the start.
    EXPECT_EQ(times.front(), Step() * 10);
    EXPECT_FLOAT_EQ(x->Evaluate(Step() * 10), static_cast<float>(1 * kUnit));
    // A range backwards leaves the count but still sets the start.
    ASSERT_TRUE(ImportAmc(":FRAME-RANGE 20 - 10\n" + zeltest::RootFrames(1, 5), "back.amc"));
    // All five frames are counted, since 20 - 10 gives no usable length.
    EXPECT_EQ(mSettings->GetIntProp(zeltest::kImportFrameCount, -1), 5);
    EXPECT_EQ(mSettings->GetKTimeProp(kImportStart, KTime()), Step() * 20);
}

TEST_F(AmcTest, SamplingRateSelectsItsTimeMode)
{
    ASSERT_TRUE(ImportAmc(":SAMPLES-PER-SECOND 120\n" + zeltest::RootFrames(1, 3)));
    EXPECT_EQ(mSettings->mImportMotionInfo.mTimeMode, KTime::eTimeMode120);
    EXPECT_EQ(mSettings->GetDoubleProp(zeltest::kImportFrameRate, 0.0), 120.0);
    // Three frames span two steps, so the last key lies at 2 / 120 of a second.
    EXPECT_EQ(KeyTimes(Curve(Node("root")->LclTranslation, 0)).back().GetSecondDouble(), 2.0 / 120.0);
}

TEST_F(AmcTest, RefusedFilesSayWhy)
{
    struct Refusal
    {
        const char* mName;
        std::string mText;
        // True where the options pass already rejects the text, false where only the full read
        // does. A header with no frames after it, for example, passes the first and fails the
        // second.
        bool mPrescanFails;
        const char* mMessage;
    };
    const std::vector<Refusal> cases = {
        {"first frame indexed", ":FORMAT FIRSTFRAME-INDEXED\n" + zeltest::RootFrames(1, 2), true,
         "Unsupported DOF line format\n"},
        {"unknown bone", "1\nroot 0 0 0 0 0 0\ntail 1 2 3\n", false, "Unknown bone name (tail)\n"},
        {"two roots in a frame", "1\nroot 0 0 0 0 0 0\nroot 1 0 0 0 0 0\n", false, "Unknown bone name (root)\n"},
        {"frame number 1e18", "1e18\nroot 0 0 0 0 0 0\n", false, "Frame number out of range\n"},
        {"a bone line first", "root 0 0 0 0 0 0\n1\n", true, "Unknown keyword\n"},
        {"keyword at the end", ":FULLY-SPECIFIED\n:DEGREES\n", false, "Unexpected end of file\n"},
    };
    for (const Refusal& test : cases) {
        SCOPED_TRACE(test.mName);
        // Cleared for each case, so that a message from an earlier one can't satisfy the check.
        gMessages.clear();
        EXPECT_EQ(ReadAmc(test.mText, true), !test.mPrescanFails);
        // The options pass may have stored a frame count and start; zeroing them makes the full
        // read find the error without its results.
        mSettings->SetIntProp(zeltest::kImportFrameCount, 0);
        mSettings->SetKTimeProp(kImportStart, KTime());
        EXPECT_FALSE(ReadAmc(test.mText, false));
        EXPECT_TRUE(Said(test.mMessage)) << (gMessages.empty() ? "no message" : gMessages.back());
        EXPECT_FALSE(ImportAmc(test.mText));
        // A refused text fails the import but sets no error id, unlike a missing skeleton.
        EXPECT_EQ(mErrorId, 0);
    }
}

TEST_F(AmcTest, ValuesBecomeKeysInTheSkeletonsTerms)
{
    // More values than dofs use the first ones; fewer leave the rest at 0.
    ASSERT_TRUE(ImportAmc("1\nroot 1 2 3 10 20 30 99\nlfemur 5\n2\nroot 0 0 0 0 0 0\nlfemur 0 0 0\n"));
    KZelNode* root = Node("root");
    // Lengths are scaled by the skeleton's unit, so z = 3 becomes 16.93, while the rotations below
    // stay in degrees as written. The second frame is there because a single one would leave no
    // curves to evaluate.
    EXPECT_FLOAT_EQ(Curve(root->LclTranslation, 0)->Evaluate(KTime()), static_cast<float>(1 * kUnit));
    EXPECT_FLOAT_EQ(Curve(root->LclTranslation, 2)->Evaluate(KTime()), static_cast<float>(3 * kUnit));
    EXPECT_FLOAT_EQ(Curve(root->LclRotation, 0)->Evaluate(KTime()), 10.0f);
    EXPECT_FLOAT_EQ(Curve(root->LclRotation, 2)->Evaluate(KTime()), 30.0f);
    KZelNode* femur = Node("lfemur");
    EXPECT_FLOAT_EQ(Curve(femur->LclRotation, 0)->Evaluate(KTime()), 5.0f);
    // The line gave only rx, yet ry still has a curve, keyed at 0.
    EXPECT_FLOAT_EQ(Curve(femur->LclRotation, 1)->Evaluate(KTime()), 0.0f);
    // The femur has no translation dofs, and no translation curves.
    EXPECT_EQ(Curve(femur->LclTranslation, 0), nullptr);
}

TEST_F(AmcTest, ALengthUnitOfZeroLeavesLengthsAsRead)
{
    KZelScene* scene = KZelScene::Create(mManager, "unitless");
    // This skeleton replaces the walker in mSettings, so the next motion is read against it.
    // Dividing by its unit of 0 would give no finite length, hence 7 stays 7.
    ASSERT_TRUE(Import(Write("unitless.asf", ":units\n  length 0\n:root\n  order TX TY TZ\n:hierarchy\n"), scene));
    ASSERT_TRUE(Import(Write("unitless.amc", "1\nroot 7 0 0\n2\nroot 8 0 0\n"), scene));
    EXPECT_FLOAT_EQ(Curve(Node("root", scene)->LclTranslation, 0)->Evaluate(KTime()), 7.0f);
    scene->Destroy();
}

TEST_F(AmcTest, OneFrameLeavesNoCurves)
{
    ASSERT_TRUE(ImportAmc("1\nroot 1 2 3 10 20 30\nlfemur 5 0 0\n"));
    EXPECT_EQ(Curve(Node("root")->LclTranslation, 0), nullptr);
    EXPECT_EQ(Curve(Node("lfemur")->LclRotation, 0), nullptr);
    // The skeleton keeps its rest pose.
    EXPECT_EQ(Node("lfemur")->LclRotation.Get(), zelVectorTemplate3<double>(0, 0, 0));
}

TEST_F(AmcTest, TwoFilesOfOneNameGiveTwoTakesOnTheSameNodes)
{
    ASSERT_TRUE(ImportAmc(zeltest::kWalkAmc));
    ASSERT_TRUE(ImportAmc(zeltest::kWalkAmc));
    KArrayTemplate<KString*> names;
    mScene->FillAnimStackNameArray(names);
    std::vector<std::string> takes;
    for (int i = 0; i < names.GetCount(); ++i) {
        takes.push_back(names[i]->Buffer());
        // The array holds strings that the caller must free; each name is copied into takes first.
        ZelSdkFreeObject(names[i]);
    }
    EXPECT_EQ(takes, (std::vector<std::string>{"walk", "walk 1"}));
    // The second motion adds a take but no second skeleton below the scene root.
    EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), 1);
    KZelNode* femur = Node("lfemur");
    EXPECT_NE(femur->LclRotation.GetCurveNode(false, "walk"), nullptr);
    EXPECT_NE(femur->LclRotation.GetCurveNode(false, "walk 1"), nullptr);
}

TEST_F(AmcTest, WithoutSkeletonTheImportFailsWithError9)
{
    KZelIOSettings* fresh = KZelIOSettings::Create(mManager, "fresh");
    // ImportAmc works on mSettings, so the fresh settings, which hold no skeleton, stand in for it
    // during the call. The checks in between are non-fatal, so the old settings are put back
    // before the fresh ones are destroyed.
    KZelIOSettings* old = mSettings;
    mSettings = fresh;
    EXPECT_FALSE(ImportAmc(zeltest::kWalkAmc));
    EXPECT_EQ(mErrorId, 9);
    mSettings = old;
    fresh->Destroy();
}

TEST_F(AmcTest, TheSkeletonSurvivesTheOptionsOfEveryMotion)
{
    // Kept to compare the address: a motion's options step must leave this very object in place,
    // not a copy or null.
    KZelAsfScene* asf = mSettings->mImportMotionInfo.mAsfScene;
    ASSERT_NE(asf, nullptr);
    ASSERT_TRUE(ImportAmc(zeltest::kWalkAmc));
    ASSERT_TRUE(ImportAmc(zeltest::kWalkAmc, "run.amc"));
    EXPECT_EQ(mSettings->mImportMotionInfo.mAsfScene, asf);
    // A new skeleton replaces it.
    ASSERT_TRUE(Import(Write("walker.asf", zeltest::kWalkerAsf), KZelScene::Create(mManager, "other")));
    EXPECT_NE(mSettings->mImportMotionInfo.mAsfScene, nullptr);
}

} // namespace
