// The free-space check before a save and the numbered backups kept around it.

#include "hostfixture.h"

#include "plugin/host/kconfigfile.h"
#include "plugin/zelam.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Keeps the saved scene in a scratch folder, with its backups in the sibling folder scene.bck. The
// tests plant backups, run saves through Save() and compare the names and bytes left on disk.
class PluginBackups : public HostTest
{
protected:
    std::string Saved() const { return mFiles / "scene.zel"; }
    std::string Backups() const { return mFiles / "scene.bck"; }
    void Backup(int counter) const
    {
        // The content is the counter itself, so Backup(7) writes "7" into scene.007.zel. The
        // folder is made on demand, so a test may call this first.
        fs::create_directories(Backups());
        char name[32];
        std::snprintf(name, sizeof name, "scene.%03d.zel", counter);
        zeltest::WriteBytes(Backups() + "/" + name, std::to_string(counter));
    }
    std::vector<std::string> Listing() const
    {
        // Directory order is unspecified, hence the sort. With three-digit counters the order by
        // name is also the order by number. Folders are listed too, and a missing backup folder
        // throws.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Backups()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // One save of the file as the export road frames its write: a backup, the new file
    // (unless the write fails, which restores the backup), the pruning.
    bool Save(ZelAM& plugin, const std::string& content, bool writes = true) const
    {
        EXPECT_TRUE(plugin.BeginFileOperation(nullptr, Saved().c_str()));
        // Has to run before the write, while the file still holds the old content. The result says
        // whether a backup was made, not whether the save worked: a failed write can still return
        // true.
        const bool backup = plugin.BackupBeforeSave();
        if (writes)
            zeltest::WriteBytes(Saved(), content);
        else
            plugin.RestoreBackup();
        // Pruning comes last, so the new backup counts towards the number kept, and one that was
        // restored no longer does.
        EXPECT_TRUE(plugin.PruneBackups());
        plugin.EndFileOperation();
        return backup;
    }

    zeltest::ScratchFolder mFiles;
};

} // namespace

// The first save finds no file to back up, yet the folder is already made. The second moves
// "first" into 001 and the third moves "second" into 002, so a backup holds what the save
// replaced.
TEST_F(PluginBackups, FirstSaveMakesNoBackupAndTheNextOnesCountUp)
{
    ZelAM plugin;
    EXPECT_FALSE(Save(plugin, "first"));
    EXPECT_TRUE(fs::is_directory(Backups()));
    EXPECT_TRUE(Listing().empty());
    EXPECT_TRUE(Save(plugin, "second"));
    EXPECT_TRUE(Save(plugin, "third"));
    EXPECT_EQ(Listing(), (std::vector<std::string>{"scene.001.zel", "scene.002.zel"}));
    EXPECT_EQ(zeltest::ReadBytes(Backups() + "/scene.001.zel"), "first");
    EXPECT_EQ(zeltest::ReadBytes(Saved()), "third");
}

// Four backups plus the new 005 make five, one more than is kept, so 001 goes. The path of the new
// backup can still be read after the operation has ended.
TEST_F(PluginBackups, FourIncrementsKeepFourBackupsTheOldestGoing)
{
    for (int counter = 1; counter <= 4; ++counter)
        Backup(counter);
    zeltest::WriteBytes(Saved(), "current");
    ZelAM plugin;
    EXPECT_TRUE(Save(plugin, "new"));
    EXPECT_STREQ(plugin.GetBackupFile(), (Backups() + "/scene.005.zel").c_str());
    EXPECT_EQ(Listing(), (std::vector<std::string>{"scene.002.zel", "scene.003.zel", "scene.004.zel", "scene.005.zel"}));
    EXPECT_EQ(zeltest::ReadBytes(Backups() + "/scene.005.zel"), "current");
}

TEST_F(PluginBackups, CountersHaveThreeDigits)
{
    // The next names are 010, 100 and 124, which covers a change in the number of significant
    // digits and a plain step. The folder is emptied each time, so the planted backup is the
    // newest one.
    for (int newest : {9, 99, 123}) {
        SCOPED_TRACE(newest);
        fs::remove_all(Backups());
        Backup(newest);
        zeltest::WriteBytes(Saved(), "current");
        ZelAM plugin;
        ASSERT_TRUE(Save(plugin, "new"));
        char expected[32];
        std::snprintf(expected, sizeof expected, "/scene.%03d.zel", newest + 1);
        EXPECT_STREQ(plugin.GetBackupFile(), (Backups() + expected).c_str());
    }
}

// After a wrap the smallest number is no longer the oldest backup. Save "a" makes 001 and drops
// 996, and save "b" makes 002 and drops 997.
TEST_F(PluginBackups, CountersWrapNear999AndTheOldestHighOneGoes)
{
    for (int counter : {996, 997, 998, 999})
        Backup(counter);
    zeltest::WriteBytes(Saved(), "current");
    ZelAM plugin;
    ASSERT_TRUE(Save(plugin, "a"));
    EXPECT_EQ(Listing(), (std::vector<std::string>{"scene.001.zel", "scene.997.zel", "scene.998.zel", "scene.999.zel"}));
    ASSERT_TRUE(Save(plugin, "b"));
    EXPECT_EQ(Listing(), (std::vector<std::string>{"scene.001.zel", "scene.002.zel", "scene.998.zel", "scene.999.zel"}));
    // Save "c" drops 998 and "d" drops 999, leaving 001 to 004. Save "e" then makes 005 and drops
    // 001, as in a folder that never wrapped.
    for (const char* content : {"c", "d", "e"})
        ASSERT_TRUE(Save(plugin, content));
    // Once the high ones are gone, numbering goes on from the low ones.
    EXPECT_EQ(Listing(), (std::vector<std::string>{"scene.002.zel", "scene.003.zel", "scene.004.zel", "scene.005.zel"}));

    // Wrapping starts at 999 minus the number kept.
    fs::remove_all(Backups());
    // With four kept, the limit is 999 - 4 = 995. A backup at 995 therefore already counts as
    // wrapped, and the next number follows the low 001, giving 002 and not 996.
    Backup(1);
    Backup(995);
    ASSERT_TRUE(Save(plugin, "f"));
    EXPECT_STREQ(plugin.GetBackupFile(), (Backups() + "/scene.002.zel").c_str());
}

TEST_F(PluginBackups, OnlyExactBackupNamesAreCountedOrRemoved)
{
    for (int counter = 1; counter <= 4; ++counter)
        Backup(counter);
    // Each name misses the pattern in one way: four digits, two digits, counter zero, another
    // extension, another stem, a trailing suffix, or no likeness at all. If 500 were counted, the
    // next backup would be 501.
    const std::vector<std::string> strangers = {"scene.9999.zel", "scene.08.zel", "scene.000.zel", "scene.100.obj",
                                                "scenery.500.zel", "scene.500.zel.tmp", "notes.txt"};
    for (const std::string& name : strangers)
        zeltest::WriteBytes(Backups() + "/" + name, "keep");
    // The name fits exactly, but it is a folder. Counting it would make the next backup 901 and
    // not 005.
    fs::create_directories(Backups() + "/scene.900.zel");
    zeltest::WriteBytes(Saved(), "current");
    ZelAM plugin;
    ASSERT_TRUE(Save(plugin, "new"));
    EXPECT_STREQ(plugin.GetBackupFile(), (Backups() + "/scene.005.zel").c_str());
    for (const std::string& name : strangers)
        EXPECT_TRUE(fs::exists(Backups() + "/" + name)) << name;
    EXPECT_FALSE(fs::exists(Backups() + "/scene.001.zel"));
}

TEST_F(PluginBackups, FailedSaveRenamesTheBackupBack)
{
    zeltest::WriteBytes(Saved(), "precious");
    ZelAM plugin;
    // True because a backup was made before the write failed. Restoring it puts the old bytes back
    // under the scene's name, empties the backup folder and clears the made flag.
    EXPECT_TRUE(Save(plugin, "", false));
    EXPECT_EQ(zeltest::ReadBytes(Saved()), "precious");
    EXPECT_TRUE(Listing().empty());
    EXPECT_FALSE(plugin.IsBackupMade());
}

TEST_F(PluginBackups, ConfiguredFolderHoldsTheBackupsAndOneThatCannotBeMadeMakesNone)
{
    // The configured folder exists beforehand; the save adds scene.bck inside it, so backups still
    // sit in a folder named after the scene.
    const std::string elsewhere = mFiles / "elsewhere";
    fs::create_directories(elsewhere);
    KConfigFile config("@Application.txt", true);
    config.Set("IncrementalSave", "IncrementalFilePathActive", "yes");
    config.Set("IncrementalSave", "IncrementalFilePath", elsewhere.c_str());
    zeltest::WriteBytes(Saved(), "current");
    {
        ZelAM plugin;
        ASSERT_TRUE(Save(plugin, "new"));
        EXPECT_STREQ(plugin.GetBackupFolder(), (elsewhere + "/scene.bck").c_str());
        EXPECT_EQ(zeltest::ReadBytes(elsewhere + "/scene.bck/scene.001.zel"), "current");
    }
    // A folder under a file cannot be made: no backup, and the save goes on.
    const std::string file = mFiles / "a-file";
    zeltest::WriteBytes(file, "x");
    config.Set("IncrementalSave", "IncrementalFilePath", file.c_str());
    // A new plugin object is made after the setting changes, so the check does not depend on an
    // existing one noticing the change.
    ZelAM plugin;
    EXPECT_FALSE(Save(plugin, "newer"));
    EXPECT_EQ(zeltest::ReadBytes(Saved()), "newer");
    EXPECT_FALSE(fs::exists(file + "/scene.bck"));
}

TEST_F(PluginBackups, NoBackupWhenIncrementalSavingIsOffOrTheNameIsTaken)
{
    zeltest::WriteBytes(Saved(), "current");
    // Turning the setting off stops more than the copy: the backup folder is not created either.
    zeltest::WriteBytes(HomeFile("@Application.txt"), "[IncrementalSave]\nIncrementalSaveActive = No\n");
    {
        ZelAM plugin;
        EXPECT_FALSE(Save(plugin, "new"));
        EXPECT_FALSE(fs::exists(Backups()));
    }
    // A backup whose number is taken by a folder is not made over it.
    fs::remove(HomeFile("@Application.txt"));
    // The high numbers force a wrap, so the next backup would be 001, the very name the folder
    // below takes. Save() then reports no backup, and the folder stays where it is.
    for (int counter : {996, 997, 998, 999})
        Backup(counter);
    fs::create_directories(Backups() + "/scene.001.zel");
    ZelAM plugin;
    EXPECT_FALSE(Save(plugin, "newer"));
    EXPECT_TRUE(fs::is_directory(Backups() + "/scene.001.zel"));
}

TEST_F(PluginBackups, FreeSpaceExactlyAtTheThresholdWarnsNot)
{
    ZelAM plugin;
    const std::string path = mFiles / "scene.zel";
    // Shifting by 20 turns 300 MiB into 314572800 bytes. Exactly that much is still enough, so no
    // dialog appears.
    zelsdk_2012_0::platform::OverrideAvailableDiskSpace(true, 300ull << 20);
    EXPECT_TRUE(ZelAM_CheckFreeDiskSpace(&plugin, path.c_str()));
    EXPECT_EQ(KDialogScript::GetCallCount(), 0);

    // One byte below the threshold triggers the warning. The amount is cut down to whole MiB,
    // which is why the text says 299.
    zelsdk_2012_0::platform::OverrideAvailableDiskSpace(true, (300ull << 20) - 1);
    // Answers are scripted before the call that asks. Answer 1 picks "Continue" and lets the save
    // go on; answer 2 further down picks "Cancel" and makes the check return false.
    KDialogScript::AnswerMessage(1);
    EXPECT_TRUE(ZelAM_CheckFreeDiskSpace(&plugin, path.c_str()));
    ASSERT_EQ(KDialogScript::GetCallCount(), 1);
    const KDialogCall& warning = *KDialogScript::GetCall(0);
    EXPECT_EQ(warning.mText, "Low Disk Space, Only 299 M Available.");
    ASSERT_EQ(warning.mChoices.size(), 2u);
    EXPECT_EQ(warning.mChoices[0], "Continue");
    EXPECT_EQ(warning.mChoices[1], "Cancel");
    KDialogScript::AnswerMessage(2);
    EXPECT_FALSE(ZelAM_CheckFreeDiskSpace(&plugin, path.c_str()));

    // The real disk of a folder that is not there cannot be asked about: the save goes on.
    zelsdk_2012_0::platform::OverrideAvailableDiskSpace(false);
    EXPECT_TRUE(ZelAM_CheckFreeDiskSpace(&plugin, "/no/such/folder/scene.zel"));
}
