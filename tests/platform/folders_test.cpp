/*
 * Checks listing, matching, making and removing folders, creating temporary files, and replacing a
 * file in one step. The tests build small trees with std::filesystem, call one helper, and look at
 * the disk again to see what changed and what was left alone. Links get special care: they count
 * as folders when listed, but removal must not reach through them.
 */
#include "platform/folders.h"
#include "platform/replacefile.h"
#include "platform/tempfiles.h"

#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <set>

using namespace zelsdk_2012_0::platform;
using zeltest::ReadBytes;
using zeltest::ScratchFolder;
using zeltest::WriteBytes;
namespace fs = std::filesystem;

namespace {

// Reads the bits of the path itself without following a link. The mask keeps the set-id and sticky
// bits too, so a comparison with 0600 fails if one of them is set.
unsigned Permissions(const std::string& path)
{
    return static_cast<unsigned>(fs::symlink_status(path).permissions() & fs::perms::all);
}

} // namespace

TEST(PlatformFoldersTest, ListingSkipsDotEntriesAndFollowsLinksForTheType)
{
    ScratchFolder folder;
    WriteBytes(folder / "file", "");
    fs::create_directory(folder / "sub");
    fs::create_directory_symlink(folder / "sub", folder / "link");
    FolderReader reader;
    ASSERT_TRUE(reader.Open(folder.Path().c_str()));
    // The system lists entries in no fixed order, so they are gathered in a set before comparing.
    std::set<std::string> seen;
    std::string name;
    bool isFolder = false;
    while (reader.Next(name, isFolder))
        seen.insert(name + (isFolder ? "/" : ""));
    EXPECT_EQ(seen, (std::set<std::string>{"file", "sub/", "link/"}));
    EXPECT_FALSE(reader.Open((folder / "file").c_str()));
    // A failed Open leaves the reader closed, even one that was used before.
    EXPECT_FALSE(reader.IsOpen());
}

TEST(PlatformFoldersTest, PatternsIgnoreCaseAndEscapes)
{
    const struct
    {
        const char* pattern;
        const char* name;
        // A star also matches a leading dot, a question mark stands for exactly one character, a
        // backslash is an ordinary character, and the pattern has to cover the whole name, so
        // "*.txt" does not match "a.txt.bak".
        bool matches;
    } cases[] = {{"*", ".hidden", true},   {"*.txt", "A.TXT", true}, {"?.o", "ab.o", false},
                 {"a\\b", "a\\b", true},   {"[ab]", "b", true},      {"*.txt", "a.txt.bak", false}};
    for (const auto& c : cases)
        EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

TEST(PlatformFoldersTest, CurrentFolderAndProgram)
{
    ScratchFolder folder;
    // The current folder belongs to the whole process. It is restored before the scratch folder
    // goes away, or later tests would run in a folder that no longer exists.
    const std::string before = CurrentFolder();
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(SetCurrentFolder(folder.Path().c_str()));
    // The temporary folder may be reached through a link, so both paths are resolved before they
    // are compared.
    EXPECT_EQ(fs::canonical(CurrentFolder()), fs::canonical(folder.Path()));
    ASSERT_TRUE(SetCurrentFolder(before.c_str()));
    EXPECT_FALSE(SetCurrentFolder((folder / "missing").c_str()));
    // This ties the test to the name of its program: renaming the test binary means changing this
    // line.
    EXPECT_EQ(fs::path(ExecutablePath()).filename(), "test_platform");
    EXPECT_TRUE(MakeFolder((folder / "new").c_str()));
    EXPECT_TRUE(MakeFolder((folder / "new").c_str())) << "an existing folder is success";
    WriteBytes(folder / "file", "");
    EXPECT_FALSE(MakeFolder((folder / "file").c_str())) << "a file is no folder";
    // Starts as the opposite of the expected answer, so a flag that is never written is noticed.
    bool existed = true;
    EXPECT_TRUE(MakeFolder((folder / "fresh").c_str(), &existed));
    EXPECT_FALSE(existed);
    EXPECT_TRUE(MakeFolder((folder / "fresh").c_str(), &existed));
    EXPECT_TRUE(existed);
    EXPECT_FALSE(MakeFolder((folder / "file").c_str(), &existed));
    EXPECT_TRUE(existed);
}

TEST(PlatformFoldersTest, EmptyFoldersAloneAreRemovedAndNeverThroughALink)
{
    ScratchFolder folder;
    fs::create_directories(folder / "full/sub");
    fs::create_directory(folder / "empty");
    fs::create_directory_symlink(folder / "empty", folder / "link");
    EXPECT_EQ(RemoveEmptyFolder((folder / "full").c_str()), FolderRemoval::kNotEmpty);
    // The link leads to an empty folder, which would be removed if the call followed it.
    EXPECT_EQ(RemoveEmptyFolder((folder / "link").c_str()), FolderRemoval::kFailed);
    EXPECT_TRUE(fs::exists(folder / "empty"));
    EXPECT_EQ(RemoveEmptyFolder((folder / "empty").c_str()), FolderRemoval::kRemoved);
    EXPECT_EQ(RemoveEmptyFolder((folder / "empty").c_str()), FolderRemoval::kFailed);
    EXPECT_EQ(RemoveEmptyFolder(nullptr), FolderRemoval::kFailed);
}

TEST(PlatformTempFilesTest, CreatedExclusivelyAndPrivately)
{
    ScratchFolder folder;
    std::string first, second;
    ASSERT_TRUE(CreateTempFile(folder.Path().c_str(), "tolp", first));
    ASSERT_TRUE(CreateTempFile(folder.Path().c_str(), "tolp", second));
    EXPECT_NE(first, second);
    EXPECT_EQ(Permissions(first), 0600u);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // name begins with the prefix.
    EXPECT_EQ(fs::path(first).filename().string().rfind("tolp", 0), 0u);

    std::string opened;
    std::FILE* stream = OpenTempFile(folder.Path().c_str(), "s", opened);
    ASSERT_NE(stream, nullptr);
    std::fputs("data", stream);
    std::fclose(stream);
    EXPECT_EQ(ReadBytes(opened), "data");
    EXPECT_EQ(Permissions(opened), 0600u);

    const std::string privateFolder = MakePrivateFolder(folder.Path().c_str(), "p");
    ASSERT_FALSE(privateFolder.empty());
    EXPECT_EQ(Permissions(privateFolder), 0700u);

    std::string refused;
    // A prefix with a slash could lead out of the given folder, so it is refused here and for
    // private folders below.
    EXPECT_FALSE(CreateTempFile(folder.Path().c_str(), "../x", refused));
    EXPECT_FALSE(CreateTempFile((folder / "missing").c_str(), "x", refused));
    EXPECT_TRUE(MakePrivateFolder(folder.Path().c_str(), "a/b").empty());
    // Unlike CreateTempFile, this only answers a path that is not in use; nothing is created
    // there.
    const std::string name = UniqueName(folder.Path().c_str(), "u");
    EXPECT_FALSE(name.empty());
    EXPECT_FALSE(fs::exists(name));
    const std::string temp = TempFolder();
    ASSERT_FALSE(temp.empty());
    // The slash at the end lets a caller append a name directly.
    EXPECT_EQ(temp.back(), '/');
}

TEST(PlatformReplaceFileTest, TheOldFileStaysUntilTheNewOneIsComplete)
{
    ScratchFolder folder;
    const std::string target = folder / "target";
    WriteBytes(target, "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    {
        // The inner scope destroys the replacer without a commit, which has to undo everything.
        FileReplacer file;
        ASSERT_TRUE(file.Open(target.c_str()));
        EXPECT_TRUE(file.Write("new", 3));
        EXPECT_EQ(ReadBytes(target), "old") << "nothing changes before the commit";
    } // abandoned: the temporary file goes away
    EXPECT_EQ(ReadBytes(target), "old");
    // Only the target is left in the folder, so no temporary file stays beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);

    FileReplacer file;
    ASSERT_TRUE(file.Open(target.c_str()));
    EXPECT_TRUE(file.Write("new", 3));
    EXPECT_TRUE(file.Commit());
    EXPECT_EQ(ReadBytes(target), "new");
    // 0640 is read and write for the owner plus read for the group, as set above. A private
    // temporary file would have 0600, so the mode has to be carried over.
    EXPECT_EQ(Permissions(target), 0640u) << "the replaced file keeps its permissions";
    EXPECT_FALSE(file.Commit()) << "nothing left to commit";
    EXPECT_FALSE(file.Open((folder / "missing/target").c_str()));
}

TEST(PlatformFoldersTest, RemovalStopsAtLinks)
{
    ScratchFolder folder;
    fs::create_directories(folder / "keep/inner");
    WriteBytes(folder / "keep/inner/k", "k");
    fs::create_directories(folder / "tree/a");
    // The link leads out of the tree. Removing the tree has to delete the link and leave the
    // folder behind it whole.
    fs::create_directory_symlink(folder / "keep", folder / "tree/a/link");
    EXPECT_TRUE(RemoveFolder((folder / "tree").c_str(), true));
    EXPECT_EQ(ReadBytes(folder / "keep/inner/k"), "k");
    EXPECT_FALSE(RemoveFolder((folder / "tree").c_str(), true));
    EXPECT_FALSE(RemoveFolder(nullptr, true));
}
