/*
 * Checks the motion records inside the IO settings, one for import and one for export: the time
 * mode and skeleton scene each holds, and how they stay in step with the options of their half.
 * The fixture adds a frame rate option of 30 to both halves. Tests then change a record, or an
 * option behind its back, and read the other side. Scenes are doubles that count their
 * destruction, which shows whether a record let go of a scene or destroyed it. The ownership
 * option is absent until a test adds it, because its presence changes what decides the scene's
 * fate in Reset.
 */
#include "iosettingsfixture.h"

#include "formats/motion/kzelasfscene.h"

#include <cstring>
#include <functional>

namespace zeltest {

namespace {

// The last two parts of these paths must match the names given in SetUp and AddOwnedOption, or the
// tests would read options that were never added.
const char kImportRate[] = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate";
const char kImportOwned[] = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionASFSceneOwned";
const char kExportRate[] = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate";
// Ticks of KTime in one second. It divides evenly by 24, so a frame at that rate is exactly
// 1924423250 ticks.
const int64_t kTicksPerSecond = 46186158000;

/// A skeleton that counts its destructions.
class CountedScene : public KZelAsfScene
{
public:
    // Built in memory from the SDK's allocator because Destroy ends the scene's life and gives the
    // block back there. Gives null if the allocation fails, which the tests check before use.
    static CountedScene* Create(int& destroyed)
    {
        void* block = ZelSdkMalloc(sizeof(CountedScene));
        return block ? new (block) CountedScene(destroyed) : nullptr;
    }
    // Runs also when the scene is destroyed through a KZelAsfScene pointer, which is all a record
    // holds.
    ~CountedScene() override { ++mDestroyed; }

private:
    explicit CountedScene(int& destroyed) : mDestroyed(destroyed) {}
    // Refers to the test's own counter, which must outlive the scene.
    int& mDestroyed;
};

} // namespace

/// Settings with the motion options of both directions, the ownership options left out
/// unless a test adds them.
class MotionInfoTest : public IOSettingsTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp returns from that function only; this stops here too,
        // before mSettings is used.
        ASSERT_NO_FATAL_FAILURE(IOSettingsTest::SetUp());
        for (const char* half : {"Import|AdvOptGrp|FileFormat", "Export|AdvOptGrp|FileFormat"}) {
            const KZelProperty base = mSettings->AddPropertyGroup(mSettings->GetProperty(half), "Motion_Base");
            const double rate = 30.0;
            ASSERT_TRUE(mSettings->AddProperty(base, "MotionFrameRate", DTDouble, "", &rate, eZelTypeDouble).IsValid());
        }
        // Reset falls back to the global mode, so expected values are worked out from whatever
        // mode is in force rather than a fixed one.
        mGlobalMode = KTime::GetGlobalTimeMode();
    }
    void AddOwnedOption(bool owned)
    {
        const KZelProperty base = mSettings->GetProperty("Import|AdvOptGrp|FileFormat|Motion_Base");
        ASSERT_TRUE(mSettings->AddProperty(base, "MotionASFSceneOwned", DTBool, "", &owned, eZelTypeBool).IsValid());
    }
    // The record is part of the settings object, so the reference is good only while mSettings
    // lives.
    KZelIOMotionInfo& Import() { return mSettings->mImportMotionInfo; }

    KTime::ETimeMode mGlobalMode = KTime::eTimeModeDefault;
    int mDestroyed = 0;
};

TEST_F(MotionInfoTest, RecordsStartEmptyAndPointAtTheirSettings)
{
    for (const KZelIOMotionInfo* record : {&mSettings->mImportMotionInfo, &mSettings->mExportMotionInfo}) {
        EXPECT_EQ(record->mTimeMode, KTime::eTimeModeDefault);
        EXPECT_EQ(record->mAsfScene, nullptr);
        EXPECT_EQ(record->mDirection, record == &mSettings->mExportMotionInfo ? 1 : 0);
        EXPECT_EQ(record->mSettings, mSettings);
    }
    EXPECT_EQ(mSettings->mUILanguage, eLanguageENU);
}

TEST_F(MotionInfoTest, ANewExportRecordKeepsToTheExportOptions)
{
    // The 24 must land in the export half alone; the import rate still has the 30 from SetUp.
    mSettings->mExportMotionInfo.SetTimeMode(KTime::eTimeMode24, 0.0);
    EXPECT_EQ(mSettings->GetDoubleProp(kExportRate, 0.0), 24.0);
    EXPECT_EQ(mSettings->GetDoubleProp(kImportRate, 0.0), 30.0);
}

// With no option to consult, the flag passed to SetAsfScene decides. A scene that is not owned
// even stays attached after Reset.
TEST_F(MotionInfoTest, ResetWithoutTheOwnershipOptionDestroysOnlyAnOwnedScene)
{
    CountedScene* owned = CountedScene::Create(mDestroyed);
    ASSERT_NE(owned, nullptr);
    Import().SetAsfScene(owned, true);
    Import().Reset(0);
    EXPECT_EQ(mDestroyed, 1);
    EXPECT_EQ(Import().mAsfScene, nullptr);

    CountedScene* kept = CountedScene::Create(mDestroyed);
    ASSERT_NE(kept, nullptr);
    Import().SetAsfScene(kept, false);
    Import().Reset(0);
    EXPECT_EQ(mDestroyed, 1);
    EXPECT_EQ(Import().mAsfScene, kept);
    // Detaches the scene without destroying it, so that the settings hold no pointer to it once
    // the test destroys it itself.
    Import().SetAsfScene(nullptr, false);
    EXPECT_EQ(mDestroyed, 1);
    kept->Destroy();
    EXPECT_EQ(mDestroyed, 2);
}

TEST_F(MotionInfoTest, TheOwnershipOptionDecidesWhenPresent)
{
    ASSERT_NO_FATAL_FAILURE(AddOwnedOption(false));
    CountedScene* scene = CountedScene::Create(mDestroyed);
    ASSERT_NE(scene, nullptr);
    Import().SetAsfScene(scene, true);
    // The option was added as false; handing over an owned scene turned it on. From then on Reset
    // follows the option, not the flag given earlier.
    EXPECT_TRUE(mSettings->GetBoolProp(kImportOwned, false));

    // The option taken back by the caller keeps the scene.
    mSettings->SetBoolProp(kImportOwned, false);
    Import().Reset(0);
    EXPECT_EQ(mDestroyed, 0);
    EXPECT_EQ(Import().mAsfScene, scene);

    // Handed over through the option alone.
    mSettings->SetBoolProp(kImportOwned, true);
    Import().Reset(0);
    EXPECT_EQ(mDestroyed, 1);
    EXPECT_EQ(Import().mAsfScene, nullptr);
}

TEST_F(MotionInfoTest, OwnedScenesGoWithTheirReplacementOrTheSettings)
{
    CountedScene* first = CountedScene::Create(mDestroyed);
    CountedScene* second = CountedScene::Create(mDestroyed);
    CountedScene* kept = CountedScene::Create(mDestroyed);
    ASSERT_TRUE(first && second && kept);
    Import().SetAsfScene(first, true);
    // Setting the scene already held must not count as a replacement, or it would be destroyed
    // while still in use.
    Import().SetAsfScene(first, true);
    EXPECT_EQ(mDestroyed, 0);
    Import().SetAsfScene(second, true);
    EXPECT_EQ(mDestroyed, 1);

    mSettings->mExportMotionInfo.Reset(1);
    mSettings->mExportMotionInfo.SetAsfScene(kept, false);
    // Destroying the settings takes the owned second scene along, bringing the count to 2, but
    // spares the one the export record merely borrowed.
    mSettings->Destroy();
    mSettings = nullptr;
    EXPECT_EQ(mDestroyed, 2);
    kept->Destroy();
}

TEST_F(MotionInfoTest, ResetTakesTheGlobalModeAndTheDirection)
{
    Import().SetTimeMode(KTime::eTimeMode24, 0.0);
    Import().Reset(0);
    EXPECT_EQ(Import().mDirection, 0);
    EXPECT_EQ(Import().mTimeMode, mGlobalMode);
    EXPECT_EQ(mSettings->GetDoubleProp(kImportRate, 0.0), KTime::GetFrameRate(mGlobalMode));

    KZelIOMotionInfo& exportInfo = mSettings->mExportMotionInfo;
    // Different values in the two halves show which one Reset writes: export takes the global rate
    // and import keeps its 2.
    mSettings->SetDoubleProp(kExportRate, 1.0);
    mSettings->SetDoubleProp(kImportRate, 2.0);
    exportInfo.Reset(1);
    EXPECT_EQ(exportInfo.mDirection, 1);
    EXPECT_EQ(mSettings->GetDoubleProp(kExportRate, 0.0), KTime::GetFrameRate(mGlobalMode));
    EXPECT_EQ(mSettings->GetDoubleProp(kImportRate, 0.0), 2.0);
}

// Each row gives a mode and a rate, then the mode stored, the rate written to the option and the
// ticks of one frame. A named mode wins over the rate, so 99 is ignored beside the 24 mode; a rate
// counts only with the default mode, and 0 there means the global mode.
TEST_F(MotionInfoTest, TimeModesAndFrameDurations)
{
    struct Case
    {
        KTime::ETimeMode mMode;
        double mRate;
        KTime::ETimeMode mStored;
        double mWritten;
        int64_t mTicks;
    };
    const KTime::ETimeMode near2997 = KTime::ConvertFrameRateToTimeMode(29.97, 0.001);
    ASSERT_NE(near2997, KTime::eTimeModeDefault);
    KTime frame2997;
    frame2997.SetTime(0, 0, 0, 1, 0, near2997);
    KTime frameGlobal;
    frameGlobal.SetTime(0, 0, 0, 1, 0, mGlobalMode);
    KTime custom;
    custom.SetSecondDouble(1.0 / 17.0);
    const Case cases[] = {
        {KTime::eTimeMode24, 99.0, KTime::eTimeMode24, 24.0, kTicksPerSecond / 24},
        {KTime::eTimeModeDefault, 29.97, near2997, 29.97, frame2997.Get()},
        {KTime::eTimeModeDefault, 0.0, mGlobalMode, KTime::GetFrameRate(mGlobalMode), frameGlobal.Get()},
        // No mode has this rate: the custom mode, timed by the option.
        {KTime::eTimeModeDefault, 17.0, KTime::eTimeModeDefault, 17.0, custom.Get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mRate);
        Import().SetTimeMode(c.mMode, c.mRate);
        EXPECT_EQ(Import().mTimeMode, c.mStored);
        EXPECT_EQ(mSettings->GetDoubleProp(kImportRate, -1.0), c.mWritten);
        EXPECT_EQ(Import().GetFrameDuration().Get(), c.mTicks);
    }

    // A rate of 0 in the custom mode never divides.
    mSettings->SetDoubleProp(kImportRate, 0.0);
    // The custom mode is still in place from the last row, so the duration comes from the option
    // just cleared.
    EXPECT_EQ(Import().GetFrameDuration().Get(), 0);
}

// The same mode can be held by default or by choice, and only the former counts. Naming the global
// mode or its rate therefore gives false, although the mode is the one Reset would set.
TEST_F(MotionInfoTest, AGlobalModeHeldIsNoChoiceOfTheCaller)
{
    KZelIOMotionInfo& record = mSettings->mExportMotionInfo;
    // Must differ from the global mode, hence the second choice when that is already 24.
    const KTime::ETimeMode other = mGlobalMode == KTime::eTimeMode24 ? KTime::eTimeModePal : KTime::eTimeMode24;
    struct Case
    {
        const char* mName;
        std::function<void()> mStep;
        bool mHeld;
    };
    // The steps share one record and run in order. The last two call Reset first, so that their
    // own change is what ends the default state.
    const Case cases[] = {
        {"reset", [&] { record.Reset(1); }, true},
        {"no mode and no rate", [&] { record.SetTimeMode(KTime::eTimeModeDefault, 0.0); }, true},
        {"the global mode named", [&] { record.SetTimeMode(mGlobalMode, 0.0); }, false},
        {"the global rate named", [&] { record.SetTimeMode(KTime::eTimeModeDefault, KTime::GetFrameRate(mGlobalMode)); }, false},
        {"another mode", [&] { record.SetTimeMode(other, 0.0); }, false},
        {"the rate option set", [&] { record.Reset(1); mSettings->SetDoubleProp(kExportRate, 29.0); }, false},
        {"the mode set", [&] { record.Reset(1); record.mTimeMode = other; }, false},
    };
    EXPECT_TRUE(record.HoldsGlobalTimeMode()) << "a new record";
    for (const Case& c : cases) {
        c.mStep();
        EXPECT_EQ(record.HoldsGlobalTimeMode(), c.mHeld) << c.mName;
    }
}

// With no option to hold the rate, 17 is lost and the custom mode has a duration of 0. Ownership
// and the fallback to the global mode work without settings.
TEST_F(MotionInfoTest, ARecordWithoutSettingsKeepsItsOwnState)
{
    KZelIOMotionInfo loose;
    loose.SetTimeMode(KTime::eTimeModeDefault, 17.0);
    EXPECT_EQ(loose.mTimeMode, KTime::eTimeModeDefault);
    EXPECT_EQ(loose.GetFrameDuration().Get(), 0);
    CountedScene* scene = CountedScene::Create(mDestroyed);
    ASSERT_NE(scene, nullptr);
    loose.SetAsfScene(scene, true);
    loose.Reset(1);
    EXPECT_EQ(loose.mAsfScene, nullptr);
    EXPECT_EQ(loose.mTimeMode, mGlobalMode);
    EXPECT_EQ(mDestroyed, 1);
}

TEST(AsfScene, StartsEmptyAndIsReleasedThroughTheSdkAllocator)
{
    void* block = ZelSdkMalloc(sizeof(KZelAsfScene));
    ASSERT_NE(block, nullptr);
    KZelAsfScene* scene = new (block) KZelAsfScene();
    EXPECT_STREQ(scene->mName, "");
    // The size includes the terminator, so a name has at most 1023 characters.
    EXPECT_EQ(sizeof(scene->mName), 1024u);
    EXPECT_EQ(scene->mMassUnit, 1.0);
    EXPECT_EQ(scene->mLengthUnit, 1.0);
    EXPECT_EQ(scene->mAngleFactor, 1.0);
    std::strcpy(scene->mName, "walker");
    // Releases the block as well, so it must not be freed separately.
    scene->Destroy();
}

} // namespace zeltest
