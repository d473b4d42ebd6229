// Exports with the options every writer presets and nothing else chosen: no frame range, no
// selection. What is written must read back as the scene's animation.

#include "motion_support.h"

#include "formats/motion/kzelmotionscene.h"
#include "io/kzelwriter.h"
#include "scene/kzelglobalsettings.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::Frame;
using zeltest::MotionTest;

namespace {

const int kFrames = 60;
const char* const kJoints[] = {"hips", "knee", "foot"};

/// One format's export: the file names written in order (a skeleton before its motion), the
/// names the three joints come back under, and the joints whose positions come back (an
/// Acclaim skeleton takes its bones from rotation offsets, not from the joints' translations).
struct Format
{
    std::vector<std::string> mFiles;
    std::vector<std::string> mReadNames;
    size_t mPlacedJoints = 3;
};

const std::vector<std::string> kSameNames = {"hips", "knee", "foot"};
// Files without names number their markers in the order they were written: parents first.
const std::vector<std::string> kNumbered = {"Marker1", "Marker2", "Marker3"};

const Format kFormats[] = {
    {{"walk.bvh"}, kSameNames},
    {{"walk.htr"}, kSameNames},
    {{"walk.asf", "walk.amc"}, {"root", "knee", "foot"}, 1},
    {{"walk.trc"}, kSameNames},
    {{"walk.c3d"}, kSameNames},
    {{"walk.aoa"}, kNumbered},
    {{"walk.mcd"}, kNumbered},
};

class MotionDefaultsTest : public MotionTest
{
protected:
    /// A three-joint leg animated over 60 frames, nothing selected.
    void MakeLeg()
    {
        KZelNode* hips = Limb("hips");
        KZelNode* knee = Limb("knee", hips);
        KZelNode* foot = Limb("foot", knee);
        knee->LclTranslation.Set(zelVectorTemplate3<double>(0, -40, 0));
        foot->LclTranslation.Set(zelVectorTemplate3<double>(0, -40, 5));
        std::vector<float> walk, swing, bend, flex;
        for (int i = 0; i < kFrames; ++i) {
            walk.push_back(static_cast<float>(i) * 2.0f);
            swing.push_back(static_cast<float>(i % 20) * 3.0f - 30.0f);
            bend.push_back(static_cast<float>(i % 15) * 4.0f);
            flex.push_back(static_cast<float>(i % 10) * 2.0f - 10.0f);
        }
        Keys(hips->LclTranslation, 0, walk);
        Keys(hips->LclRotation, 0, swing);
        Keys(knee->LclRotation, 0, bend);
        Keys(foot->LclRotation, 2, flex);
        mScene->ActiveAnimStackName.Set(KString("Take"));
    }

    /// Each joint's global position at every frame, found under the names given in joint order.
    static std::map<std::string, std::vector<KZelVector4>> Positions(KZelScene* scene,
                                                                     const std::vector<std::string>& names)
    {
        std::map<std::string, std::vector<KZelVector4>> positions;
        for (size_t j = 0; j < names.size(); ++j) {
            KZelNode* node = scene->GetRootNode()->FindChild(names[j].c_str());
            for (int i = 0; node && i < kFrames; ++i)
                positions[kJoints[j]].push_back(node->EvaluateGlobalTransform(Frame(i)).GetT());
        }
        return positions;
    }

    /// Exports to the files with a settings object of their own each, as separate exports do,
    /// with the change (when given) after the writer's options.
    bool ExportWithDefaults(const std::vector<std::string>& files, KZelScene* scene = nullptr,
                            const std::function<void(KZelIOSettings&)>& change = nullptr)
    {
        for (const std::string& file : files) {
            mSettings = KZelIOSettings::Create(mManager, "IOSRoot");
            if (!Export(mFolder / file, scene ? scene : mScene, change))
                return false;
        }
        return true;
    }

    /// The files imported in order into a new scene with one settings object, as a skeleton and
    /// its motion are; with or without the options step.
    KZelScene* ImportAll(const std::vector<std::string>& files, bool options = true)
    {
        KZelScene* scene = KZelScene::Create(mManager, "read");
        mSettings = KZelIOSettings::Create(mManager, "IOSRoot");
        for (const std::string& file : files) {
            if (!Import(mFolder / file, scene, options))
                ADD_FAILURE() << file << ": " << mErrorText;
        }
        return scene;
    }

    /// The key times of the first joint's (or marker's) translation along X.
    static std::vector<KTime> KeyTimes(KZelScene* scene, const std::string& name)
    {
        std::vector<KTime> times;
        KZelNode* node = scene->GetRootNode()->FindChild(name.c_str());
        KZelAnimCurve* curve = node ? Curve(node->LclTranslation, 0) : nullptr;
        for (int k = 0; curve && k < curve->KeyGetCount(); ++k)
            times.push_back(curve->KeyGetTime(k));
        return times;
    }
};

/// The files of a format with a prefix to their names.
std::vector<std::string> Prefixed(const std::string& prefix, const std::vector<std::string>& files)
{
    std::vector<std::string> named;
    for (const std::string& file : files)
        named.push_back(prefix + file);
    return named;
}

/// One frame at 120 frames per second.
KTime Frame120(int frame)
{
    KTime one;
    one.SetTime(0, 0, 0, 1, 0, KTime::eTimeMode120);
    return one * frame;
}

/// The leg's 60 frames at 30 frames per second, sampled at 120.
const int kFrames120 = (kFrames - 1) * 4 + 1;

TEST_F(MotionDefaultsTest, EveryFormatWritesTheAnimatedSpanAndReadsBackTheSameMotion)
{
    MakeLeg();
    const auto before = Positions(mScene, kSameNames);
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.mFiles.back());
        ASSERT_TRUE(ExportWithDefaults(format.mFiles)) << mErrorText;
        KZelScene* back = KZelScene::Create(mManager, "back");
        mSettings = KZelIOSettings::Create(mManager, "IOSRoot");
        for (const std::string& file : format.mFiles)
            ASSERT_TRUE(Import(mFolder / file, back)) << mErrorText;
        const auto after = Positions(back, format.mReadNames);
        ASSERT_EQ(after.size(), 3u);
        for (size_t j = 0; j < 3; ++j) {
            const char* joint = kJoints[j];
            ASSERT_EQ(after.at(joint).size(), static_cast<size_t>(kFrames)) << joint;
            for (int i = 0; j < format.mPlacedJoints && i < kFrames; i += 7) {
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(after.at(joint)[i][c], before.at(joint)[i][c], 1e-2)
                        << joint << " frame " << i << " axis " << c;
            }
        }
        // One key per written frame on the root's (or marker's) translation.
        KZelNode* root = back->GetRootNode()->FindChild(format.mReadNames[0].c_str());
        KZelAnimCurve* curve = Curve(root->LclTranslation, 0);
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(curve->KeyGetCount(), kFrames);
    }
}

// Every writer that samples the scene frame by frame, the Collada one with its single matrix:
// the last frame written must hold the last key's pose, also when that key falls between two
// frames, and a span that ends on a frame gets no frame more.
TEST_F(MotionDefaultsTest, EverySampledFileEndsOnTheLastKeysPose)
{
    struct Span
    {
        double mLastKey; ///< seconds; the first key is at 0
        int mFrames;     ///< the keys the root's translation comes back with
    };
    const Span spans[] = {{0.05, 3}, {1.0, 31}};
    std::vector<Format> formats(std::begin(kFormats), std::end(kFormats));
    formats.push_back({{"walk.dae"}, kSameNames});
    for (const Span& span : spans) {
        KTime last;
        last.SetSecondDouble(span.mLastKey);
        mScene = KZelScene::Create(mManager, "scene");
        mScene->GetGlobalSettings().SetTimeMode(KTime::eTimeMode30);
        KZelNode* hips = Limb("hips");
        Limb("knee", hips)->LclTranslation.Set(zelVectorTemplate3<double>(0, -40, 0));
        Keys(hips->LclTranslation, 0, {});
        KFCurve* curve = Curve(hips->LclTranslation, 0)->GetKFCurve();
        curve->KeyAppendFast(KTime(), 0.0f);
        curve->KeyAppendFast(last, 10.0f);
        mScene->ActiveAnimStackName.Set(KString("Take"));
        for (const Format& format : formats) {
            SCOPED_TRACE(format.mFiles.back() + " keyed up to " + std::to_string(span.mLastKey) + " s");
            ASSERT_TRUE(ExportWithDefaults(format.mFiles)) << mErrorText;
            KZelScene* back = ImportAll(format.mFiles);
            KZelNode* root = back->GetRootNode()->FindChild(format.mReadNames[0].c_str());
            ASSERT_NE(root, nullptr);
            EXPECT_NEAR(root->EvaluateGlobalTransform(last + Frame(30)).GetT()[0], 10.0, 1e-2);
            const std::vector<KTime> times = KeyTimes(back, format.mReadNames[0]);
            ASSERT_FALSE(times.empty());
            EXPECT_EQ(times.size(), static_cast<size_t>(span.mFrames));
            // A sample carries its own time; a frame's time is its number's.
            const bool sampled = format.mFiles.back() == "walk.dae";
            EXPECT_EQ(times.back() - times.front(), sampled ? last : Frame(span.mFrames - 1));
        }
    }
}

// The range every sampling writer shares, at the ends of time: a span longer than the ticks
// can count, and a last key so late that no frame after it can be timed.
TEST_F(MotionDefaultsTest, TheRangeToTheLastKeyHoldsAtTheEndsOfTime)
{
    const int64_t step = Frame(1).Get();
    const int64_t end = std::numeric_limits<int64_t>::max();
    struct Case
    {
        int64_t mFirstKey;
        int64_t mLastKey;
        int mFrames;
    };
    const Case cases[] = {
        {0, step * 3 / 2, 3},
        {0, step * 30, 31},
        {-2 * step, -step / 2, 3}, // a take that ends before time 0
        {-(int64_t(1) << 62), (int64_t(1) << 62) + (int64_t(1) << 61), INT_MAX},
        {end - 2 * step, end - step / 2, 3}, // its last frame is the last tick
        {end - 2 * step + 1, end - step / 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "keys at " << c.mFirstKey << " and " << c.mLastKey);
        mScene = KZelScene::Create(mManager, "scene");
        KZelNode* hips = Limb("hips");
        Keys(hips->LclTranslation, 0, {});
        KFCurve* curve = Curve(hips->LclTranslation, 0)->GetKFCurve();
        curve->KeyAppendFast(KTime(c.mFirstKey), 0.0f);
        curve->KeyAppendFast(KTime(c.mLastKey), 10.0f);
        mScene->ActiveAnimStackName.Set(KString("Take"));
        mSettings->mExportMotionInfo.SetTimeMode(KTime::eTimeMode30, 0.0);
        motionscene::ExportRange range;
        ASSERT_TRUE(motionscene::GetExportRange(*mScene, mSettings, range));
        EXPECT_EQ(range.mStart, KTime(c.mFirstKey));
        EXPECT_EQ(range.mStep, Frame(1));
        EXPECT_EQ(range.mFrames, c.mFrames);
    }
}

TEST_F(MotionDefaultsTest, WithNothingAnimatedTheSceneTimeSpanIsWritten)
{
    KZelNode* hips = Limb("hips");
    Limb("knee", hips);
    mScene->GetGlobalSettings().SetTimelineDefaultTimeSpan(KTimeSpan(Frame(0), Frame(9)));
    ASSERT_TRUE(ExportWithDefaults({"still.trc"})) << mErrorText;
    const std::string text = zeltest::ReadBytes(mFolder / "still.trc");
    EXPECT_NE(text.find("\n10\t"), std::string::npos) << text.substr(0, 400);
    EXPECT_EQ(text.find("\n11\t"), std::string::npos);
}

TEST_F(MotionDefaultsTest, WritesThatWouldHoldNothingFailSayingWhy)
{
    // Each case: the scene to make, the file, the reason expected.
    struct Case
    {
        const char* mFile;
        bool mTwoSkeletons;
        bool mNoFrame;
        const char* mReason;
    };
    const Case cases[] = {
        {"two.bvh", true, false, "The scene holds several skeleton roots: select the one to export."},
        {"two.htr", true, false, "The scene holds several skeleton roots: select the one to export."},
        {"two.asf", true, false, "The scene holds several skeleton roots: select the one to export."},
        {"two.amc", true, false, "The scene holds several skeleton roots: select the one to export."},
        {"empty.bvh", false, true, "The frame range to export holds no frame."},
        {"empty.htr", false, true, "The frame range to export holds no frame."},
        {"empty.amc", false, true, "The frame range to export holds no frame."},
        {"empty.trc", false, true, "The frame range to export holds no frame."},
        {"empty.c3d", false, true, "The frame range to export holds no frame."},
        {"empty.aoa", false, true, "The frame range to export holds no frame."},
        {"empty.mcd", false, true, "The frame range to export holds no frame."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mFile);
        mScene = KZelScene::Create(mManager, "scene");
        KZelNode* hips = Limb("hips");
        Limb("knee", hips);
        if (c.mTwoSkeletons)
            Limb("other");
        // A span that ends before it starts holds no frame.
        mScene->GetGlobalSettings().SetTimelineDefaultTimeSpan(
            c.mNoFrame ? KTimeSpan(Frame(5), Frame(1)) : KTimeSpan(Frame(0), Frame(3)));
        EXPECT_FALSE(ExportWithDefaults({c.mFile}));
        EXPECT_EQ(mErrorText, c.mReason);
    }
}

TEST_F(MotionDefaultsTest, AFrameCountChosenStillHolds)
{
    MakeLeg();
    mSettings = KZelIOSettings::Create(mManager, "IOSRoot");
    ASSERT_TRUE(Export(mFolder / "short.bvh", mScene, [](KZelIOSettings& settings) {
        settings.SetIntProp(zeltest::kExportFrameCount, 5);
    })) << mErrorText;
    EXPECT_NE(zeltest::ReadBytes(mFolder / "short.bvh").find("Frames:\t5\n"), std::string::npos);
}

TEST_F(MotionDefaultsTest, AFileReadAndWrittenAgainWithTheDefaultsKeepsItsRateAndFrames)
{
    MakeLeg();
    const auto fast = [](KZelIOSettings& settings) { settings.mExportMotionInfo.SetTimeMode(KTime::eTimeMode120, 0.0); };
    for (const Format& format : kFormats) {
        for (const bool options : {true, false}) {
            SCOPED_TRACE(format.mFiles.back() + (options ? " read through the options step" : " read plainly"));
            ASSERT_TRUE(ExportWithDefaults(Prefixed("fast_", format.mFiles), mScene, fast)) << mErrorText;
            KZelScene* read = ImportAll(Prefixed("fast_", format.mFiles), options);
            EXPECT_EQ(read->GetGlobalSettings().GetTimeMode(), KTime::eTimeMode120);
            ASSERT_EQ(KeyTimes(read, format.mReadNames[0]).size(), static_cast<size_t>(kFrames120));

            ASSERT_TRUE(ExportWithDefaults(Prefixed("again_", format.mFiles), read)) << mErrorText;
            KZelScene* back = ImportAll(Prefixed("again_", format.mFiles), options);
            EXPECT_EQ(back->GetGlobalSettings().GetTimeMode(), KTime::eTimeMode120);
            const std::vector<KTime> times = KeyTimes(back, format.mReadNames[0]);
            ASSERT_EQ(times.size(), static_cast<size_t>(kFrames120));
            EXPECT_EQ(times.back() - times.front(), Frame120(kFrames120 - 1));
        }
    }
}

TEST_F(MotionDefaultsTest, AnExportRateChosenStillHoldsOverTheScenesOwn)
{
    MakeLeg();
    mScene->GetGlobalSettings().SetTimeMode(KTime::eTimeMode120);
    // The process-wide rate, chosen: a choice all the same.
    ASSERT_TRUE(ExportWithDefaults({"chosen.bvh"}, mScene, [](KZelIOSettings& settings) {
        settings.mExportMotionInfo.SetTimeMode(KTime::GetGlobalTimeMode(), 0.0);
    })) << mErrorText;
    EXPECT_EQ(KeyTimes(ImportAll({"chosen.bvh"}), "hips").size(), static_cast<size_t>(kFrames));
    ASSERT_TRUE(ExportWithDefaults({"scene.bvh"}, mScene)) << mErrorText;
    EXPECT_EQ(KeyTimes(ImportAll({"scene.bvh"}), "hips").size(), static_cast<size_t>(kFrames120));
}

TEST_F(MotionDefaultsTest, MarkerFilesReadWithoutTheOptionsStepKeepEveryFrame)
{
    MakeLeg();
    for (const char* file : {"plain.trc", "plain.c3d"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(ExportWithDefaults({file}, mScene, [](KZelIOSettings& settings) {
            settings.mExportMotionInfo.SetTimeMode(KTime::eTimeMode120, 0.0);
        })) << mErrorText;
        KZelScene* read = ImportAll({file}, false);
        const std::vector<KTime> times = KeyTimes(read, "hips");
        ASSERT_EQ(times.size(), static_cast<size_t>(kFrames120));
        for (int i = 0; i < kFrames120; i += 17)
            EXPECT_EQ(times[static_cast<size_t>(i)], Frame120(i)) << "frame " << i;
        EXPECT_EQ(read->GetGlobalSettings().GetTimeMode(), KTime::eTimeMode120);
    }
}

} // namespace
