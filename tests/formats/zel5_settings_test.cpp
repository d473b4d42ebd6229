// The global settings sections: written by the version-5 writer into its own files and by
// the version-6 writer into its "Version5" block, read back by the version-5 reader in both
// layouts; and the values old files store that the reader must still understand.

#include "fogspans.h"
#include "zel5_fixture.h"

#include "core/ktime.h"
#include "scene/kzelcamera.h"
#include "scene/kzelglobalcamerasettings.h"
#include "scene/kzelgloballightsettings.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelglobaltimesettings.h"

#include <gtest/gtest.h>

namespace {

using namespace zel5test;

// Checks that light, fog, shadow, time and camera settings survive a trip through files, and that
// values stored by older files are understood. MakeSettings fills mScene, a writer turns that into
// a file, Read5 loads the file into mRead, and ExpectSettings compares mRead mostly with literals
// repeated from MakeSettings, so these two helpers have to change together. The fog test runs the
// same trip over a table of spans. The last two tests leave mScene alone: one builds small files
// by hand, the other calls the camera name mapping directly.
class Zel5SettingsTest : public Zel5Test
{
protected:
    /// Settings a reader must bring back whole.
    void MakeSettings()
    {
        KZelGlobalLightSettings& light = mScene->GlobalLightSettings();
        mScene->GetGlobalSettings().SetAmbientColor(KZelColor(0.1, 0.2, 0.3, 0.4));
        light.SetFogEnable(true);
        light.SetFogMode(KZelGlobalLightSettings::eEXPONENTIAL);
        light.SetFogDensity(0.5);
        // The alpha of 0.25 does not survive the trip: ExpectSettings looks for 1.0 in its place,
        // while the three colour parts are kept.
        light.SetFogColor(KZelColor(0.7, 0.6, 0.5, 0.25));
        KZelGlobalLightSettings::KZelShadowPlane plane;
        plane.mOrigin = KZelVector4(1.0, 2.0, 3.0);
        plane.mNormal = KZelVector4(0.0, 0.0, 1.0);
        plane.mEnable = false;
        light.AddShadowPlane(plane);
        // A second, default-built plane brings the count to 2, so the count check covers a list
        // and not just a single entry.
        light.AddShadowPlane(KZelGlobalLightSettings::KZelShadowPlane());
        light.SetShadowEnable(true);
        light.SetShadowIntensity(0.75);
        mScene->GetGlobalSettings().SetTimeMode(KTime::eTimeMode48);
        KZelGlobalTimeSettings& time = mScene->GlobalTimeSettings();
        time.SetSnapOnFrameMode(KZelGlobalTimeSettings::ePLAY_ON_FRAME);
        // The markers sit at 1, 2 and 3 seconds (i + 1.0), and only the middle one, "Mark 1",
        // loops. ExpectSettings relies on both facts.
        for (int i = 0; i < 3; ++i) {
            KZelGlobalTimeSettings::KZelTimeMarker marker;
            marker.mName = ("Mark " + std::to_string(i)).c_str();
            marker.mTime.SetSecondDouble(i + 1.0);
            marker.mLoop = i == 1;
            time.AddTimeMarker(marker);
        }
        // Index 2 names the last marker, so it is set after the loop that adds the three.
        time.SetCurrentTimeMarker(2);
        mScene->GlobalCameraSettings().SetDefaultViewingMode(KZelGlobalCameraSettings::eXRAY);
    }

    // Compares mRead with the values MakeSettings gave. The ambient alpha is the exception: it is
    // compared with mScene, which must therefore still hold its settings when this runs. A failing
    // ASSERT leaves this helper only, not the test that called it.
    void ExpectSettings()
    {
        const KZelGlobalLightSettings& light = mRead->GlobalLightSettings();
        const KZelColor ambient = mRead->GetGlobalSettings().GetAmbientColor();
        EXPECT_DOUBLE_EQ(ambient[2], 0.3);
        // The global settings keep no alpha: the one written is theirs.
        EXPECT_DOUBLE_EQ(ambient[3], mScene->GetGlobalSettings().GetAmbientColor()[3]);
        // The ambient colour can be read through the global settings and through the light
        // settings; both views must show the colour that was read.
        EXPECT_DOUBLE_EQ(mRead->GlobalLightSettings().GetAmbientColor()[1], 0.2);
        EXPECT_TRUE(light.GetFogEnable());
        EXPECT_EQ(light.GetFogMode(), KZelGlobalLightSettings::eEXPONENTIAL);
        EXPECT_DOUBLE_EQ(light.GetFogDensity(), 0.5);
        EXPECT_DOUBLE_EQ(light.GetFogColor()[0], 0.7);
        EXPECT_DOUBLE_EQ(light.GetFogColor()[3], 1.0);
        // This has to be fatal, because plane 0 is dereferenced just below.
        ASSERT_EQ(light.GetShadowPlaneCount(), 2);
        KZelGlobalLightSettings::KZelShadowPlane* plane = mRead->GlobalLightSettings().GetShadowPlane(0);
        EXPECT_DOUBLE_EQ(plane->mOrigin[2], 3.0);
        EXPECT_DOUBLE_EQ(plane->mNormal[2], 1.0);
        EXPECT_FALSE(plane->mEnable);
        EXPECT_TRUE(light.GetShadowEnable());
        EXPECT_DOUBLE_EQ(light.GetShadowIntensity(), 0.75);
        // 48 frames a second come back through "FrameRate".
        EXPECT_EQ(mRead->GlobalTimeSettings().GetTimeMode(), KTime::eTimeMode48);
        const KZelGlobalTimeSettings& time = mRead->GlobalTimeSettings();
        EXPECT_EQ(time.GetSnapOnFrameMode(), KZelGlobalTimeSettings::ePLAY_ON_FRAME);
        // Fatal for the same reason: markers 1 and 2 are dereferenced next.
        ASSERT_EQ(time.GetTimeMarkerCount(), 3);
        EXPECT_STREQ(time.GetTimeMarker(1)->mName.Buffer(), "Mark 1");
        EXPECT_TRUE(time.GetTimeMarker(1)->mLoop);
        EXPECT_DOUBLE_EQ(time.GetTimeMarker(2)->mTime.GetSecondDouble(), 3.0);
        // Applied once all markers are there.
        EXPECT_EQ(time.GetCurrentTimeMarker(), 2);
        EXPECT_EQ(mRead->GlobalCameraSettings().GetDefaultViewingMode(), KZelGlobalCameraSettings::eXRAY);
    }
};

TEST_F(Zel5SettingsTest, TheVersion5WriterSettingsComeBack)
{
    MakeSettings();
    // The loop itself does not clear mRead between the modes. In the second pass the counts of 2
    // planes and 3 markers hold only if what the first pass left is replaced and not added to.
    for (const int mode : {kBinary, kAscii}) {
        SCOPED_TRACE(mode);
        const std::string bytes = Write5(mScene, mode);
        ASSERT_TRUE(mWritten);
        if (mode == kAscii) {
            // The search is for literal text, so the key must be spelled here exactly as the
            // writer puts it in the file.
            EXPECT_EQ(Count(bytes, "FlogEnable: 1"), 1);
            // A TimeMode of 3 without a frame rate reads back as 30 frames, as the first case of
            // the old-values test shows. The 48 is carried by the "FrameRate" entry next to it.
            EXPECT_EQ(Count(bytes, "TimeMode: 3"), 1);
            EXPECT_EQ(Count(bytes, "FrameRate: \"48\""), 1);
        }
        ASSERT_TRUE(Read5(Path("five.zel")));
        ExpectSettings();
    }
    // The writer hides the producer cameras, which stay so.
    KZelNode* perspective = mScene->GlobalCameraSettings().GetCameraProducerPerspective()->GetNode();
    EXPECT_FALSE(perspective->Show.Get());
}

TEST_F(Zel5SettingsTest, AVersion6FileCarriesTheSameSettingsInItsVersion5Block)
{
    MakeSettings();
    const std::string text = Write(mScene, kAscii);
    ASSERT_TRUE(mWritten);
    EXPECT_EQ(Count(text, "Version5:  {"), 1);
    // The whole text is searched, not just the block, so 0 means that the key appears nowhere in
    // the file.
    EXPECT_EQ(Count(text, "TimeMode:"), 0);
    EXPECT_EQ(Count(text, "TimeLineStartTime:"), 1);

    // "GlobalSettings" of the objects: version 1000 and the properties.
    ReadBack file(Write(mScene, kBinary));
    ASSERT_TRUE(file.Enter({"Objects", "GlobalSettings"}));
    EXPECT_EQ(file.Zel().FieldReadI("Version", 0), 1000);
    EXPECT_EQ(file.Zel().FieldGetInstanceCount("Properties60"), 1);
    file.Leave();

    // The version-5 reader finds them in the file's "Version5" block.
    ASSERT_TRUE(Read5(Path("scene.zel")));
    ExpectSettings();
    // ExpectSettings asked the time settings for the mode; the general settings have to agree.
    EXPECT_EQ(mRead->GetGlobalSettings().GetTimeMode(), KTime::eTimeMode48);
}

TEST_F(Zel5SettingsTest, TheFogSpanComesBackWhateverSpanTheSceneHadBefore)
{
    // Each span is set over the one before it in the same mScene, and read into the same mRead. A
    // value left behind by the previous span would therefore show up as a mismatch in this one.
    for (const FogSpan& span : kFogSpans) {
        for (const int mode : {kBinary, kAscii}) {
            SCOPED_TRACE(testing::Message() << span << " mode " << mode);
            SetFogSpan(mScene->GlobalLightSettings(), span);
            Write5(mScene, mode);
            ASSERT_TRUE(mWritten);
            ASSERT_TRUE(Read5(Path("five.zel")));
            ExpectFogSpan(mRead->GlobalLightSettings(), span);
        }
    }
}

TEST_F(Zel5SettingsTest, OldValuesOfTheSettingsAreUnderstood)
{
    struct Case
    {
        const char* mFrameRate; // null: none
        int mTimeMode;          // -1: none
        KTime::ETimeMode mExpected;
    };
    // "FrameRate" wins over "TimeMode" when both are there: {"25", 3} gives PAL although 3 alone
    // gives 30 frames. A number that fits no named mode, such as 12.5, becomes the custom mode.
    const Case cases[] = {
        {nullptr, 3, KTime::eTimeMode30}, {"PAL", -1, KTime::eTimeModePal},   {"25", 3, KTime::eTimeModePal},
        {"NTSC Full", -1, KTime::eTimeModeNtscFull}, {"12.5", -1, KTime::eTimeModeCustom},
        // Neither: the current mode's number read as a legacy one (30 frames, 6, gives 60).
        {nullptr, -1, KTime::eTimeMode60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mFrameRate ? c.mFrameRate : std::to_string(c.mTimeMode));
        const std::string path = Make5(Path("old.zel"), 5700, [&](KZel& zel) {
            WriteBlock(zel, "Settings", [&] {
                // Null and -1 leave the field out altogether, so the reader meets a missing field
                // and not an empty or negative one.
                if (c.mFrameRate)
                    zel.FieldWriteS("FrameRate", c.mFrameRate);
                if (c.mTimeMode >= 0)
                    zel.FieldWriteI("TimeMode", c.mTimeMode);
            });
            WriteBlock(zel, "RendererSetting", [&] { zel.FieldWriteS("DefaultCamera", "Model::Producer Perspective"); });
            WriteBlock(zel, "ShadowPlanes", [&] {
                zel.FieldWriteI("Count", 0);
                zel.FieldWriteB("UseShadow", true);
            });
            WriteBlock(zel, "AmbientRenderSettings", [] {});
        }, false);
        // Both lines prepare mRead for every case. The case without either field derives its
        // result from the current mode, which the previous case has changed, and the extra plane
        // gives the reader something to remove when the stored count is 0.
        mRead->GetGlobalSettings().SetTimeMode(KTime::eTimeMode30);
        mRead->GlobalLightSettings().AddShadowPlane(KZelGlobalLightSettings::KZelShadowPlane());
        ASSERT_TRUE(Read5(path));
        EXPECT_EQ(mRead->GlobalTimeSettings().GetTimeMode(), c.mExpected);
        if (c.mExpected == KTime::eTimeModeCustom) {
            // The custom rate is asked of a free function and not of mRead: it is kept outside the
            // scene.
            EXPECT_DOUBLE_EQ(KTime_GetFrameRate(KTime::eTimeModeCustom), 12.5);
        }
        // The file stores "Model::Producer Perspective"; the prefix comes off by the rule that the
        // next test checks name by name.
        EXPECT_STREQ(mRead->GlobalCameraSettings().GetDefaultCamera(), "Producer Perspective");
        // A count of 0 adds no plane, and the flags stay as the defaults left them.
        EXPECT_EQ(mRead->GlobalLightSettings().GetShadowPlaneCount(), 0);
        EXPECT_FALSE(mRead->GlobalLightSettings().GetShadowEnable());
        // A present ambient block without its colour gives (0, 0, 0, 0).
        EXPECT_DOUBLE_EQ(mRead->GetGlobalSettings().GetAmbientColor()[0], 0.0);
        EXPECT_DOUBLE_EQ(mRead->GlobalLightSettings().GetAmbientColor()[3], 0.0);
    }
}

TEST_F(Zel5SettingsTest, TheCameraNameRuleTakesOffTheModelPrefixOfKnownNames)
{
    // The prefix comes off the producer camera and switcher names only. An unknown name such as
    // "Model::Mine", a name without the prefix and the bare prefix itself come back unchanged.
    const struct
    {
        const char* mName;
        const char* mExpected;
    } cases[] = {{"Model::Producer Top", "Producer Top"}, {"Model::Camera Switcher", "Camera Switcher"},
                 {"Model::Producer Bottom", "Producer Bottom"}, {"Model::Mine", "Model::Mine"},
                 {"Producer Left", "Producer Left"}, {"Model::", "Model::"}};
    for (const auto& c : cases)
        EXPECT_STREQ(KZelReaderZelImpl::MapProducerCameraName(KString(c.mName)).Buffer(), c.mExpected) << c.mName;
}

} // namespace
