// The "Version5" block of version-7 files: the scene settings in the form older files kept
// them, and the top-level "Switcher".

#include "fogspans.h"
#include "zel7_reader_fixture.h"

#include "core/ktime.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzelglobalcamerasettings.h"
#include "scene/kzelgloballightsettings.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelglobaltimesettings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace zel7readertest;

// Writes old-style settings records into the "Version5" block of a text scene file, imports it and
// checks the global settings of the resulting scene. ReadLegacy supplies the records around the
// block, and each test supplies its content through a callback, by way of Block. The table-driven
// tests repeat the whole cycle per case, with a new scene each time. The cases reuse one file
// name, so each must be read before the next is written.
class Zel7LegacyTest : public Zel7ReaderTest
{
protected:
    /// A scene file whose "Version5" block the test writes.
    KZelScene* ReadLegacy(const std::function<void(KZel&)>& block)
    {
        const std::string path = MakeFile(Path("legacy.zel"), [&](KZel& zel) {
            WriteSceneDocument(zel);
            WriteDefinitions(zel, {});
            zel.FieldWriteBegin("Objects");
            zel.FieldWriteBlockBegin();
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
            zel.FieldWriteBegin("Version5");
            zel.FieldWriteBlockBegin();
            // Runs while the "Version5" block is open, so the callback must end each record it
            // begins; otherwise the calls below would close its record instead of this one.
            block(zel);
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
        });
        KZelScene* scene = Import(path);
        // Not a fatal assertion, since those cannot be used in a function that returns a value.
        // Import returns its scene even after a failed read.
        EXPECT_TRUE(mImported);
        return scene;
    }

    static void Block(KZel& zel, const char* name, const std::function<void()>& content)
    {
        zel.FieldWriteBegin(name);
        zel.FieldWriteBlockBegin();
        content();
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
};

// Fog is switched on by "FlogEnable"; a "FogEnable" record leaves the flag false. Density and
// colour are checked in both cases, so the ignored record must not stop the rest of the block from
// being read.
TEST_F(Zel7LegacyTest, OnlyTheFileSpellingEnablesFog)
{
    struct Case
    {
        const char* mField;
        bool mEnabled;
    } cases[] = {{"FogEnable", false}, {"FlogEnable", true}};
    for (const Case& c : cases) {
        KZelScene* scene = ReadLegacy([&](KZel& zel) {
            Block(zel, "FogOptions", [&] {
                zel.FieldWriteI(c.mField, 1);
                zel.FieldWriteD("FogDensity", 0.5);
                const double colour[4] = {0.25, 0.5, 0.75, 0.0};
                zel.FieldWrite4D("FogColor", colour);
            });
        });
        KZelGlobalLightSettings& light = scene->GlobalLightSettings();
        EXPECT_EQ(light.GetFogEnable(), c.mEnabled) << c.mField;
        EXPECT_EQ(light.GetFogDensity(), 0.5);
        // The file stores 0.0 as the fourth component, so the 1.0 expected here does not come from
        // the record.
        EXPECT_EQ(light.GetFogColor()[3], 1.0);
        EXPECT_EQ(light.GetFogColor()[2], 0.75);
    }
}

TEST_F(Zel7LegacyTest, TheFogSpanComesBackWhateverSpanTheSceneHadBefore)
{
    for (const FogSpan& span : kFogSpans) {
        SCOPED_TRACE(testing::Message() << span);
        KZelScene* scene = ReadLegacy([&](KZel& zel) {
            Block(zel, "FogOptions", [&] {
                zel.FieldWriteD("FogStart", span.mStart);
                zel.FieldWriteD("FogEnd", span.mEnd);
            });
        });
        ExpectFogSpan(scene->GlobalLightSettings(), span);
    }
}

TEST_F(Zel7LegacyTest, ShadowPlanesAreBoundedByTheRecordsPresent)
{
    // The file holds one "Plane" record whatever "Count" says, and the smaller number wins:
    // 2147483647 and 2 both give one plane, 0 gives none. The count must therefore not be trusted
    // for a loop or an allocation.
    struct Case
    {
        int mCount;
        int mPlanes;
        bool mShadow;
    } cases[] = {{0, 0, false}, {2147483647, 1, true}, {2, 1, true}};
    for (const Case& c : cases) {
        KZelScene* scene = ReadLegacy([&](KZel& zel) {
            Block(zel, "ShadowPlanes", [&] {
                zel.FieldWriteI("Count", c.mCount);
                zel.FieldWriteBegin("Plane");
                // Origin first, then normal: the third value, 3.0, is read back as mOrigin[2] and
                // the sixth, 1.0, as mNormal[2].
                for (double value : {1.0, 2.0, 3.0, 0.0, 0.0, 1.0})
                    zel.FieldWriteD(value);
                zel.FieldWriteB(true);
                zel.FieldWriteEnd();
                zel.FieldWriteB("UseShadow", true);
                zel.FieldWriteD("ShadowIntensity", 0.5);
            });
        });
        KZelGlobalLightSettings& light = scene->GlobalLightSettings();
        EXPECT_EQ(light.GetShadowPlaneCount(), c.mPlanes) << c.mCount;
        // A count of 0 leaves the block at once: the flag keeps its value.
        EXPECT_EQ(light.GetShadowEnable(), c.mShadow) << c.mCount;
        if (c.mPlanes == 1) {
            EXPECT_EQ(light.GetShadowPlane(0)->mOrigin[2], 3.0);
            EXPECT_EQ(light.GetShadowPlane(0)->mNormal[2], 1.0);
        }
    }
}

TEST_F(Zel7LegacyTest, TimeSettingsTakeTheModeFromTheRateOrTheOldNumber)
{
    // Both cases also store 3 as "TimeMode". The rate "0.0" names no mode, so the old number
    // decides; with "30" the rate wins and the 3 is ignored.
    struct Case
    {
        const char* mRate;
        KTime::ETimeMode mExpected;
    } cases[] = {{"0.0", KTime_GetTimeModeFromOldValue(3)}, {"30", KTime_GetTimeModeFromFrameRate("30")}};
    for (const Case& c : cases) {
        KZelScene* scene = ReadLegacy([&](KZel& zel) {
            Block(zel, "Settings", [&] {
                zel.FieldWriteC("FrameRate", c.mRate);
                zel.FieldWriteI("TimeMode", 3);
                zel.FieldWriteLL("TimeLineStartTime", 100);
                zel.FieldWriteBegin("TimeMarker");
                zel.FieldWriteS("Marker::Start");
                zel.FieldWriteBlockBegin();
                zel.FieldWriteLL("Time", 7);
                zel.FieldWriteI("Loop", 1);
                zel.FieldWriteBlockEnd();
                zel.FieldWriteEnd();
            });
        });
        EXPECT_EQ(scene->GetGlobalSettings().GetTimeMode(), c.mExpected) << c.mRate;
        KZelGlobalTimeSettings& time = scene->GlobalTimeSettings();
        EXPECT_EQ(time.GetTimeMode(), c.mExpected);
        // No stop time: one second.
        KTimeSpan span;
        time.GetTimelineDefautTimeSpan(span);
        EXPECT_EQ(span.GetStart().Get(), 100);
        // One second in KTime units, counted from zero and not from the start: the stop is not
        // moved by the 100 stored as start time.
        EXPECT_EQ(span.GetStop().Get(), 46186158000LL);
        ASSERT_EQ(time.GetTimeMarkerCount(), 1);
        EXPECT_EQ(time.GetTimeMarker(0)->mName, KString("Start"));
        EXPECT_TRUE(time.GetTimeMarker(0)->mLoop);
    }
}

TEST_F(Zel7LegacyTest, ProducerCamerasLoseTheirPrefixes)
{
    // One "Model::" is always dropped. A second goes only when a producer camera's name follows,
    // so "Model::Model::Shot" keeps one prefix while "Model::Model::Producer Top" loses both.
    struct Case
    {
        const char* mStored;
        const char* mExpected;
    } cases[] = {{"Model::Producer Top", "Producer Top"},
                 {"Model::Model::Producer Top", "Producer Top"},
                 {"Model::Model::Shot", "Model::Shot"},
                 {"Model::Shot", "Shot"}};
    for (const Case& c : cases) {
        KZelScene* scene = ReadLegacy([&](KZel& zel) {
            Block(zel, "RendererSetting", [&] { zel.FieldWriteS("DefaultCamera", c.mStored); });
            Block(zel, "AmbientRenderSettings", [] {});
            (void)zel;
        });
        EXPECT_EQ(scene->GetGlobalSettings().GetDefaultCamera(), KString(c.mExpected)) << c.mStored;
        // An ambient block without its colour gives black.
        EXPECT_EQ(scene->GetGlobalSettings().GetAmbientColor()[1], 0.0);
    }
}

TEST_F(Zel7LegacyTest, TheBlockIsLeftAloneWithTheOptionOff)
{
    // Must be set before ReadLegacy, which hands the settings to the importer. The import itself
    // still has to succeed.
    ImportOption("Global_Settings", false);
    KZelScene* scene = ReadLegacy([](KZel& zel) {
        // Uses the spelling that does enable fog, so a false flag can only be due to the option.
        Block(zel, "FogOptions", [&] { zel.FieldWriteI("FlogEnable", 1); });
    });
    EXPECT_FALSE(scene->GlobalLightSettings().GetFogEnable());
}

} // namespace
