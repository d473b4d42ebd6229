// The host's load and save options: their switches, their initialisations for a load and a
// save, and the save choices remembered in the host's configuration.

#include "hostfixture.h"

#include "plugin/host/kconfigfile.h"
#include "plugin/host/kscene.h"
#include "plugin/host/kzeloptions.h"

#include <string>
#include <vector>

namespace {

// Adds only a suite name to the host fixture, so these tests can be picked by a gtest filter.
class PluginOptions : public HostTest
{
};

// Flattens each take to name, then "+" if selected or "-" if not, then stored name, so one
// comparison covers content and order. A selected "Run" stored under its own name gives "Run+Run".
std::vector<std::string> TakeNames(KZelOptions& options)
{
    std::vector<std::string> names;
    for (int i = 0; i < options.GetTakeCount(); ++i) {
        const KZelOptionsTake& take = *options.GetTake(i);
        names.push_back(std::string(take.mName.Buffer()) + (take.mSelected ? "+" : "-") + take.mStoredName.Buffer());
    }
    return names;
}

} // namespace

TEST_F(PluginOptions, StoreInitListsTheScenesTakesAndRetrieveInitForgetsThem)
{
    KScene& scene = KCore::TheOne().GetScene();
    scene.TakeAdd(scene.CreateTake("Run"));
    KZelOptions options;
    // This switch and the "Materials" element are moved off the values expected below, so the
    // checks fail unless StoreInit resets both.
    options.mOneTakePerFile.Set(true);
    options.SetSceneOption("Materials", KSceneOption(KSceneOption::eElementDiscard, false));
    options.StoreInit(true);
    EXPECT_TRUE(options.IsStore());
    EXPECT_EQ(TakeNames(options), (std::vector<std::string>{"Take 001+Take 001", "Run+Run"}));
    EXPECT_FALSE(options.mOneTakePerFile.Get());
    EXPECT_EQ(options.GetSceneOption("Materials").Element(), KSceneOption::eElementLoad);
    EXPECT_TRUE(options.mTimeSettings.Get());

    // With false the list stays empty although the scene still holds two takes. The next call
    // fills it again so that RetrieveInit has something to forget.
    options.StoreInit(false);
    EXPECT_EQ(options.GetTakeCount(), 0);
    options.StoreInit(true);
    options.RetrieveInit("scene.zel");
    EXPECT_FALSE(options.IsStore());
    EXPECT_STREQ(options.GetFilePath(), "scene.zel");
    EXPECT_EQ(options.GetTakeCount(), 0);
}

TEST_F(PluginOptions, CopyTakesEverySwitchAndTheSettingsGoTogether)
{
    KZelOptions source;
    source.mFileFormat.Set(1);
    source.mAskForFileName.Set(true);
    source.mCharacterControlRig.Set(true);
    // Turns off the five settings that the loop below reads from the copy.
    source.SetAllSettings(false);
    KZelOptionsTake take;
    take.mName = "Take 001";
    source.AddTake(take);
    KZelOptions copy;
    copy.Copy(source);
    EXPECT_EQ(copy.mFileFormat.Get(), 1);
    EXPECT_TRUE(copy.mAskForFileName.Get());
    EXPECT_TRUE(copy.mCharacterControlRig.Get());
    for (const KPropertyTemplate<bool>* setting : {&copy.mGlobalLighting, &copy.mCameraSwitcher, &copy.mSystemCameras,
                                                   &copy.mCurrentCamera, &copy.mTimeSettings})
        EXPECT_FALSE(setting->Get());
    EXPECT_EQ(copy.GetTakeCount(), 1);
    // SetDefault brings the settings back to true but, unlike StoreInit and RetrieveInit, leaves
    // the take list alone.
    copy.SetDefault(0, false, true);
    EXPECT_TRUE(copy.mGlobalLighting.Get() && copy.mTimeSettings.Get());
    EXPECT_EQ(copy.GetTakeCount(), 1);
}

TEST_F(PluginOptions, LoadFromFileReadsTheRememberedSaveChoices)
{
    KZelOptions options;
    // Set against the default, so the true expected below can only come from LoadFromFile putting
    // the default back when no choice is remembered.
    options.mEmbedMedia.Set(false);
    EXPECT_TRUE(options.LoadFromFile(nullptr, 0, true));
    EXPECT_EQ(options.mFileFormat.Get(), 0);
    EXPECT_TRUE(options.mEmbedMedia.Get());
    EXPECT_FALSE(options.mOneTakePerFile.Get());

    // The spellings differ on purpose: "NO", "yes" and "Yes" must all be understood, and "Ascii"
    // must become format 1.
    zeltest::WriteBytes(HomeFile("@Application.txt"),
                        "[SaveLoad]\nFormat = Ascii\nEmbedMedias = NO\nOneTakePerFile = yes\nUseTakeName = Yes\n");
    EXPECT_TRUE(options.LoadFromFile(nullptr, 0, true));
    EXPECT_EQ(options.mFileFormat.Get(), 1);
    EXPECT_FALSE(options.mEmbedMedia.Get());
    EXPECT_TRUE(options.mOneTakePerFile.Get());
    EXPECT_TRUE(options.mUseTakeName.Get());
    // A load context remembers nothing; no other context exists.
    options.mFileFormat.Set(0);
    EXPECT_TRUE(options.LoadFromFile(nullptr, 1, true));
    EXPECT_EQ(options.mFileFormat.Get(), 0);
    EXPECT_FALSE(options.LoadFromFile(nullptr, 2, true));
    // Nothing was written.
    EXPECT_EQ(KConfigFile("@Application.txt", false).GetEntries().size(), 4u);
}
