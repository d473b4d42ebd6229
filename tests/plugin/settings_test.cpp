// What the plug-in reads from the host's configuration when it is made, and the extension
// libraries it loads once and calls during every import and export.

#include "hostfixture.h"

#include "manager/kzelplugin.h"
#include "plugin/host/kconfigfile.h"
#include "plugin/host/kcxcomponent.h"
#include "plugin/host/kobject.h"
#include "plugin/zelam.h"
#include "plugin/zelamextensions.h"
#include "plugin/zelamsdkmanager.h"
#include "plugin/zelamstatics.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "support/fixturelibraries.h"

#include "probe.h"

#include <filesystem>
#include <string>
#include <vector>

namespace sdk = zelsdk_2012_0;

namespace {

// Every test here writes the configuration, or leaves it out, and then makes a plug-in object,
// whose constructor reads it.
class PluginSettings : public HostTest
{
protected:
    // Call it before constructing ZelAM. The getters are read straight after construction, so the
    // text must already be in place.
    void Configure(const std::string& text) const { zeltest::WriteBytes(HomeFile("@Application.txt"), text); }
};

} // namespace

TEST_F(PluginSettings, MissingKeysGetTheirDefaultsAndTheTwoHelpedKeysAreWritten)
{
    ZelAM plugin;
    const ZelAM_SaveSettings& settings = plugin.GetSaveSettings();
    // Format 0 stands for BINARY, the default written to the file below. The next test gets 1 for
    // "ascii".
    EXPECT_EQ(settings.mFormat, 0);
    EXPECT_TRUE(settings.mEmbedMedia);
    EXPECT_FALSE(settings.mOneTakePerFile);
    EXPECT_FALSE(settings.mUseTakeName);
    EXPECT_STREQ(settings.mText, "");
    EXPECT_TRUE(plugin.IsIncrementalSaveActive());
    EXPECT_EQ(plugin.GetIncrementCount(), 4);
    EXPECT_EQ(plugin.GetFreeSpaceThreshold(), 300);
    EXPECT_TRUE(plugin.GetDisplayDetails());
    EXPECT_EQ(plugin.GetImportReaderId(), -1);

    std::vector<std::string> written;
    // Reads the file back through a new KConfigFile and flattens each entry to
    // "section/key=value", so one comparison covers both what was written and that nothing else
    // was.
    for (const KConfigFile::Entry& entry : KConfigFile("@Application.txt", false).GetEntries())
        written.push_back(entry.mSection + "/" + entry.mKey + "=" + entry.mValue);
    // Only these two keys appear, although the other settings fall back on defaults too. Those
    // defaults stay in memory.
    EXPECT_EQ(written, (std::vector<std::string>{"SaveLoad/Format=BINARY", "SaveLoad/LowFreeDiskSpaceWarningThreshold=300"}));
    // The help texts are comments rather than entries, so they have to be looked for in the raw
    // bytes.
    const std::string text = zeltest::ReadBytes(HomeFile("@Application.txt"));
    EXPECT_NE(text.find("; File Export Format, Available Options are: BINARY, ASCII."), std::string::npos);
    EXPECT_NE(text.find("; The threshold of free disk space to decide if a warning shows in a save process."),
              std::string::npos);
}

TEST_F(PluginSettings, YesCountsWithoutRegardToCaseExceptForTheDetailsSwitch)
{
    struct Case
    {
        // One text is given to all the switches. mYes is the answer expected from four of them,
        // and mDetails the answer from DisplayLoadingSavingDetails alone.
        const char* mValue;
        bool mYes;
        bool mDetails;
    };
    // "yes" and "YES" turn on the four ordinary switches but not the details switch, which wants
    // exactly "Yes". "Yes please" turns on nothing, so the whole value has to match and not just
    // its start.
    for (const Case& test : {Case{"Yes", true, true}, Case{"yes", true, false}, Case{"YES", true, false},
                             Case{"No", false, false}, Case{"Yes please", false, false}}) {
        SCOPED_TRACE(test.mValue);
        const std::string value = test.mValue;
        Configure("[SaveLoad]\nFormat = ascii\nEmbedMedias = " + value + "\nOneTakePerFile = " + value +
                  "\nUseTakeName = " + value + "\n[IncrementalSave]\nIncrementalSaveActive = " + value +
                  "\n[UserInterface]\nDisplayLoadingSavingDetails = " + value + "\n");
        ZelAM plugin;
        const ZelAM_SaveSettings& settings = plugin.GetSaveSettings();
        // The format name is matched without regard to case as well: the file says "ascii".
        EXPECT_EQ(settings.mFormat, 1);
        EXPECT_EQ(settings.mEmbedMedia, test.mYes);
        EXPECT_EQ(settings.mOneTakePerFile, test.mYes);
        EXPECT_EQ(settings.mUseTakeName, test.mYes);
        EXPECT_EQ(plugin.IsIncrementalSaveActive(), test.mYes);
        EXPECT_EQ(plugin.GetDisplayDetails(), test.mDetails);
    }
}

TEST_F(PluginSettings, NumbersReadAsAtoiDoesAndTheIncrementCountStaysWithinThreeDigits)
{
    struct Case
    {
        const char* mIncrements;
        const char* mThreshold;
        int mExpectedIncrements;
        int mExpectedThreshold;
    };
    // Leading digits count and the rest is dropped, so " 7 backups" gives 7 and "512MB" gives 512,
    // while "abc" gives 0. The increment count is then held between 0 and 998: -3 becomes 0 and
    // 5000 becomes 998. The threshold has no such range, so -10 stays, and a number too large for
    // an int ends at 2147483647.
    for (const Case& test : {Case{"abc", "abc", 0, 0}, Case{" 7 backups", "512MB", 7, 512}, Case{"-3", "-10", 0, -10},
                             Case{"5000", "99999999999", 998, 2147483647}}) {
        SCOPED_TRACE(test.mIncrements);
        Configure(std::string("[IncrementalSave]\nNumberOfIncrement = ") + test.mIncrements +
                  "\n[SaveLoad]\nLowFreeDiskSpaceWarningThreshold = " + test.mThreshold + "\n");
        ZelAM plugin;
        EXPECT_EQ(plugin.GetIncrementCount(), test.mExpectedIncrements);
        EXPECT_EQ(plugin.GetFreeSpaceThreshold(), test.mExpectedThreshold);
    }
}

namespace {

// The extension list is shared by the whole process and filled when the first plug-in object is
// made, so a test installs its libraries before constructing ZelAM.
class PluginExtensions : public HostTest
{
protected:
    PluginExtensions()
    {
        // The fixture libraries leave notes of their calls. Old ones are dropped so that the
        // counts belong to this test.
        zelfixture::Forget();
        std::filesystem::create_directories(Folder());
        // The modes are set outright rather than left to the process's umask, because a folder
        // that others may write to is refused and nothing in it would load.
        std::filesystem::permissions(mMaster.Path() + "/plugins", std::filesystem::perms::owner_all |
                                                                      std::filesystem::perms::group_read |
                                                                      std::filesystem::perms::group_exec);
        std::filesystem::permissions(Folder(), std::filesystem::perms::owner_all);
    }
    std::string Folder() const { return mMaster / "plugins/zel"; }
    void Install(const char* fixture) const { zeltest::CopyFixtureLibrary(fixture, Folder() + "/" + fixture + ".so"); }
    // Lists the names in the order of the extension list. They are copied out, so the result stays
    // usable after the manager and its libraries are released.
    std::vector<std::string> Kept() const
    {
        std::vector<std::string> names;
        const KArrayTemplate<ZelAM_ExtensionRecord, 0>& extensions = ZelAM_GetExtensionList();
        for (int i = 0; i < extensions.GetCount(); ++i)
            names.emplace_back(extensions[i].mPlugin->GetDefinition().mName.Buffer());
        return names;
    }
};

} // namespace

TEST_F(PluginExtensions, OnlyLibrariesWithAllNineEntriesThatSayYesAreKeptAndEachIsTraced)
{
    // Six libraries, of which only the first qualifies. The others are a plug-in without all the
    // entries, one that answers no, two that are no extensions, and one without a registration
    // entry.
    for (const char* fixture :
         {"extension_a", "extension_noend", "extension_refuses", "extension_noquery", "plugin_a", "formats"})
        Install(fixture);
    zeltest::WriteBytes(Folder() + "/notes.txt", "not a library");

    // The capture has to surround the constructor, since the loading and its trace happen there.
    testing::internal::CaptureStdout();
    ZelAM plugin;
    const std::string trace = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Kept(), std::vector<std::string>{"ExtA"});
    for (const char* line : {"[ZelAM]: extension ExtA kept", "[ZelAM]: extension ExtNoEnd dropped",
                             "[ZelAM]: plug-in ExtRefuses is no extension: AMExt_IsExtension answered false",
                             "[ZelAM]: plug-in ExtNoQuery is no extension: it has no AMExt_IsExtension",
                             "[ZelAM]: plug-in PluginA is no extension"})
        EXPECT_NE(trace.find(line), std::string::npos) << line << "\n" << trace;
    // Loaded through the SDK: the formats library has no registration entry and was closed.
    EXPECT_NE(trace.find("exports no ZELPluginRegistration"), std::string::npos) << trace;

    // Once per process: a second plug-in object loads nothing more.
    ZelAM second;
    EXPECT_EQ(Kept(), std::vector<std::string>{"ExtA"});
    // The library was asked once, although two plug-in objects have been made by now.
    EXPECT_EQ(zelfixture::Count("ExtA:isextension"), 1);

    // The libraries go with the manager, and their entries first.
    ZelAM_ReleaseSdkManager();
    EXPECT_TRUE(Kept().empty());
}

TEST_F(PluginExtensions, EntriesAreCalledInListOrderBeginHandledTranslatedEnd)
{
    Install("extension_a");
    Install("extension_handles");
    ZelAM plugin;
    // Stops here unless both were kept, because the next two lines index the list.
    ASSERT_EQ(Kept().size(), 2u);
    // The order in which the folder is read is not laid down, so the names are taken from the list
    // and the expected sequence is built from them.
    const std::string first = Kept()[0];
    const std::string second = Kept()[1];
    ASSERT_TRUE(plugin.BeginFileOperation(nullptr, "scene.zel"));
    sdk::KZelScene* scene = plugin.GetSdkScene();
    sdk::KZelNode* node = sdk::KZelNode::Create(scene, "Node");
    KObject host("Host");
    // Clears the notes left by loading and by opening the operation, so that only the calls below
    // are compared.
    zelfixture::Forget();

    plugin.ImportExtensionsBegin(scene);
    // The record returned is that of the extension that took the node over, and null would mean
    // that none did.
    const ZelAM_ExtensionRecord* taker = plugin.ImportExtensionHandled(node);
    plugin.ImportExtensionsTranslated(node, &host);
    plugin.ImportExtensionsEnd(scene);
    ASSERT_NE(taker, nullptr);
    EXPECT_EQ(taker->mPlugin->GetDefinition().mName, "ExtHandles");
    // The first extension that takes the object over ends the question.
    const std::string handles = first == "ExtHandles" ? "ExtHandles:importhandled"
                                                      : "ExtA:importhandled,ExtHandles:importhandled";
    std::string notes;
    for (const std::string& note : zelfixture::Notes())
        notes += (notes.empty() ? "" : ",") + note;
    // With ExtA first, the text runs: both begins, both handled questions, both translated calls,
    // both ends. With ExtHandles first, ExtA is not asked whether it handles the node, but it
    // still gets the other calls.
    EXPECT_EQ(notes, first + ":importbegin," + second + ":importbegin," + handles + "," + first +
                         ":importtranslated," + second + ":importtranslated," + first + ":importend," + second +
                         ":importend");

    // The export half starts from an empty list of notes, or the import's calls would be searched
    // with it.
    zelfixture::Forget();
    plugin.ExportExtensionsBegin(scene);
    EXPECT_NE(plugin.ExportExtensionHandled(&host), nullptr);
    plugin.ExportExtensionsTranslated(node, &host);
    plugin.ExportExtensionsEnd(scene);
    // The host object reaches the extension through its public component.
    EXPECT_NE(VNSDK2012::CXGetCXComponent(&host, false), nullptr);
    for (const std::string& note : zelfixture::Notes())
        EXPECT_EQ(note.find(":null"), std::string::npos) << note;
    // Both extensions are told of the end, whichever of them took the object over.
    EXPECT_EQ(zelfixture::Count(first + ":exportend") + zelfixture::Count(second + ":exportend"), 2);
    plugin.EndFileOperation();
}

TEST_F(PluginExtensions, AFolderOthersMayWriteLoadsNothing)
{
    Install("extension_a");
    // Adds the one bit to the mode set by the fixture and leaves the owner's rights alone, so the
    // folder can still be read and only the write permission can cause the refusal.
    std::filesystem::permissions(Folder(), std::filesystem::perms::others_write, std::filesystem::perm_options::add);
    testing::internal::CaptureStdout();
    ZelAM plugin;
    const std::string trace = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(Kept().empty());
    // An empty list could also mean loaded and then dropped. The missing load note shows that the
    // library was not even opened.
    EXPECT_EQ(zelfixture::Count("load:ExtA"), 0);
    EXPECT_NE(trace.find("extension_a.so skipped"), std::string::npos) << trace;
}

TEST_F(PluginExtensions, NoFolderLoadsNothingAndMakesNoManager)
{
    // Nothing is installed into the folder the fixture made, so the list stays empty and the
    // direct call to the loader below answers 0.
    ZelAM plugin;
    EXPECT_TRUE(Kept().empty());
    // The SDK manager is made on first need, not for an absent folder.
    EXPECT_EQ(ZelAM_LoadExtensions(), 0);
}
