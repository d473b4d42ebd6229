// The dialogs before a scene save: the "Save File" dialog with its remembered settings, and
// the save-options form.

#include "hostfixture.h"

#include "io/kzeliopluginregistry.h"
#include "manager/kzelsdkmanager.h"
#include "plugin/host/kconfigfile.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kzeloptions.h"
#include "plugin/zelamentry.h"
#include "plugin/zelamsavedialogs.h"
#include "plugin/zelamsdkmanager.h"
#include "plugin/zelamsettings.h"

#include <cstring>
#include <string>

namespace sdk = zelsdk_2012_0;

namespace {

class PluginSaveDialogs : public HostTest
{
protected:
    // The dialog with the answer scripted; its result, the record and the call.
    bool Show(bool character = false)
    {
        // The suggested name and folder stay empty and are dropped; the tests look only at the
        // path and the settings.
        KString name;
        KString folder;
        return ZelAM_ShowSaveFileDialog(&mScene, name, folder, mPath, mSettings, character);
    }
    // Reads the stored format afresh from the configuration file on each call; empty when nothing
    // was stored.
    std::string Format() const { return KConfigFile("@Application.txt", false).Get("SaveLoad", "Format", "").Buffer(); }
    const KDialogCall& Call(int index) const { return *KDialogScript::GetCall(index); }

    zeltest::ScratchFolder mFiles;
    KEntityScene mScene{"Scene"};
    KString mPath;
    // Zeroed, so format 0, the binary filter, is the starting value.
    ZelAM_SaveSettings mSettings = {};
};

} // namespace

TEST_F(PluginSaveDialogs, TheChosenFilterIsTheFormatAndIsRemembered)
{
    const std::string path = mFiles / "scene.zel";
    // The second argument is the index of the filter the user picks: 0 is binary, 1 is ASCII. The
    // same number ends up in the settings, while the configuration stores the word.
    KDialogScript::AnswerFile(path.c_str(), 1);
    ASSERT_TRUE(Show());
    EXPECT_EQ(mSettings.mFormat, 1);
    EXPECT_EQ(Format(), "ASCII");
    EXPECT_EQ(std::string(mPath.Buffer()), path);

    const KDialogCall& dialog = Call(0);
    EXPECT_EQ(dialog.mTitle, "Save File");
    ASSERT_EQ(dialog.mChoices.size(), 2u);
    EXPECT_EQ(dialog.mChoices[0], "*.zel (Binary)");
    EXPECT_EQ(dialog.mChoices[1], "*.zel (ASCII)");

    // The remembered format is the filter shown next time.
    KDialogScript::AnswerFile(path.c_str());
    ASSERT_TRUE(Show());
    // Calls are numbered from the last clearing of the script, so this is the second dialog. No
    // filter was scripted for it, which leaves the one the dialog proposed.
    EXPECT_EQ(Call(1).mFilter, 1);
    KDialogScript::AnswerFile(path.c_str(), 0);
    ASSERT_TRUE(Show());
    EXPECT_EQ(Format(), "BINARY");
}

TEST_F(PluginSaveDialogs, ExistingFilesAreConfirmedUnlessOneTakePerFile)
{
    const std::string path = mFiles / "scene.zel";
    zeltest::WriteBytes(path, "old");
    KDialogScript::AnswerFile(path.c_str(), 1);
    // Button 2 declines the overwrite, which makes the whole dialog answer false.
    KDialogScript::AnswerMessage(2);
    EXPECT_FALSE(Show());
    ASSERT_EQ(KDialogScript::GetCallCount(), 2);
    EXPECT_EQ(Call(1).mTitle, "ZEL Save");
    EXPECT_EQ(Call(1).mText, "File already exists. Overwrite ?");
    // Refused, the format is stored all the same.
    EXPECT_EQ(Format(), "ASCII");

    KConfigFile("@Application.txt", true).Set("SaveLoad", "OneTakePerFile", "yes");
    KDialogScript::AnswerFile(path.c_str());
    EXPECT_TRUE(Show());
    EXPECT_TRUE(mSettings.mOneTakePerFile);
    // Only one call was added to the earlier two, the file dialog itself. The file still exists,
    // but with one take per file the chosen name is not asked about.
    EXPECT_EQ(KDialogScript::GetCallCount(), 3);
}

// The first source that has a value wins: the last character folder, but only when a character is
// saved, then the scene's own file, then the last folder. The two remembered paths are cut to
// their folder, "/c/hero.zel" giving "/c/", while the scene file is passed with its name.
TEST_F(PluginSaveDialogs, StartsAtTheCharacterFolderTheSceneFileOrTheLastFolder)
{
    struct Case
    {
        const char* mName;
        const char* mCharacterPath;
        const char* mSceneFile;
        const char* mLastPath;
        bool mCharacter;
        const char* mStart;
    };
    const Case cases[] = {
        {"character folder", "/c/hero.zel", "/s/scene.zel", "/l/last.zel", true, "/c/"},
        {"character without folder", "", "/s/scene.zel", "/l/last.zel", true, "/s/scene.zel"},
        {"scene", "/c/hero.zel", "/s/scene.zel", "/l/last.zel", false, "/s/scene.zel"},
        {"last folder", "", "", "/l/last.zel", true, "/l/"},
        {"nothing", "", "", "", false, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.mName);
        // Makes the dialog of this case call 0 again.
        KDialogScript::Clear();
        KConfigFile history("@History.txt", true);
        // Empty values are written too, so that a path from the case before does not remain.
        history.Set("ZEL", "LastPathCharacter", test.mCharacterPath);
        history.Set("ZEL", "LastPath", test.mLastPath);
        mScene.SetSceneFileName(test.mSceneFile);
        // Cancelling is enough, since the starting place is noted when the dialog opens.
        KDialogScript::CancelFile();
        EXPECT_FALSE(Show(test.mCharacter));
        EXPECT_EQ(Call(0).mText, test.mStart);
    }
}

TEST_F(PluginSaveDialogs, TheRecordIsFilledFromTheConfigurationAndItsOtherBytesPassThrough)
{
    zeltest::WriteBytes(HomeFile("@Application.txt"),
                        "[SaveLoad]\nEmbedMedias = no\nOneTakePerFile = YES\nUseTakeName = Yes\n");
    // The dialog sets the fields it knows and must not clear the rest of the record, so this text
    // has to survive the call.
    std::strcpy(mSettings.mText, "kept text");
    KDialogScript::AnswerFile((mFiles / "scene.zel").c_str());
    ASSERT_TRUE(Show());
    EXPECT_FALSE(mSettings.mEmbedMedia);
    EXPECT_TRUE(mSettings.mOneTakePerFile);
    EXPECT_TRUE(mSettings.mUseTakeName);
    EXPECT_EQ(mSettings.mFormat, 0);
    EXPECT_STREQ(mSettings.mText, "kept text");
    // "Format" was missing: it is made, with its help.
    EXPECT_NE(zeltest::ReadBytes(HomeFile("@Application.txt"))
                  .find("; File Export Format, Available Options are: BINARY, ASCII.\nFormat = BINARY"),
              std::string::npos);
}

TEST_F(PluginSaveDialogs, WritersOfPluginLibrariesAreFiltersToo)
{
    struct Formats
    {
        // Answers the registry's questions with lists that end in a null pointer. The arrays are
        // static because the caller uses them after the function returns. Any other request gets
        // null.
        static void* Info(sdk::KZelIOPluginRegistry::KInfoRequest request, int)
        {
            static const char* extensions[] = {"fxw", nullptr};
            static const char* descriptions[] = {"Fixture W (*.fxw)", nullptr};
            if (request == sdk::KZelIOPluginRegistry::eRequestExtensions)
                return extensions;
            return request == sdk::KZelIOPluginRegistry::eRequestDescriptions ? descriptions : nullptr;
        }
    };
    int writer = -1;
    int count = 0;
    // No creating function is given, as no writer is made here. The registry returns the number of
    // the new format in "writer".
    ZelAM_GetSdkManager()->GetIOPluginRegistry()->RegisterWriter(nullptr, &Formats::Info, writer, count);
    ASSERT_TRUE(ZelAM_RegisterFilePlugin());
    KDialogScript::AnswerFile((mFiles / "scene.fxw").c_str(), 2);
    ASSERT_TRUE(Show());
    ASSERT_EQ(Call(0).mChoices.size(), 3u);
    EXPECT_EQ(Call(0).mChoices[2], "*.fxw Fixture W (*.fxw)");
    // The settings carry the registry's format number, not the position in the filter list, which
    // was 2.
    EXPECT_EQ(mSettings.mFormat, writer);
    // The remembered word does not name the library's format; it stays at BINARY.
    EXPECT_EQ(Format(), "BINARY");
}

// Any of three things brings up the form: saving a selection under a new name, the option to show
// it, or the force argument. Without a form the answer is true; with one it is the user's choice.
TEST_F(PluginSaveDialogs, OptionsFormIsShownWhenAskedAndItsAnswerCounts)
{
    struct Case
    {
        bool mSelection;
        bool mSaveAs;
        bool mShowForm;
        bool mForce;
        bool mAccept;
        bool mShown;
    };
    const Case cases[] = {
        {false, false, false, false, false, false}, {true, true, false, false, true, true},
        {false, false, true, false, false, true},   {false, false, false, true, true, true},
    };
    for (const Case& test : cases) {
        KDialogScript::Clear();
        KZelOptions options;
        options.mSelectionSave.Set(test.mSelection);
        options.mSaveAs.Set(test.mSaveAs);
        options.mShowOptionsForm.Set(test.mShowForm);
        options.mFileFormat.Set(1);
        // An answer is scripted only where a form is expected, and the call count below confirms
        // that no other appeared.
        if (test.mShown)
            KDialogScript::AnswerForm(test.mAccept);
        EXPECT_EQ(ZelAM_ShowSaveOptions(&options, test.mForce, true), !test.mShown || test.mAccept);
        ASSERT_EQ(KDialogScript::GetCallCount(), test.mShown ? 1 : 0);
        if (test.mShown) {
            EXPECT_EQ(Call(0).mTitle, test.mSelection ? "Save Selection Options" : "Save Options");
        }
        // The format set before the call must come through whether the form was accepted, declined
        // or not shown.
        EXPECT_EQ(options.mFileFormat.Get(), 1);
    }
    // Without options the answer is false, even when the form is forced.
    EXPECT_FALSE(ZelAM_ShowSaveOptions(nullptr, true, true));
}
