/*
 * Exercises folder listing, creation, removal, file queries, copying and temporary names on real
 * files, often comparing the result with what std::filesystem or ReadBytes finds on disk. Each
 * test works in a ScratchFolder of its own and expects it to start empty. Listings go through
 * List, which opens a KDir and steps through its entries until Next answers false. Several tests
 * also check what a failed call leaves behind, since a false result does not always mean that
 * nothing changed.
 */
#include "core/kdir.h"
#include "core/kpath.h"

#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <ctime>
#include <random>
#include <set>

using namespace zelsdk_2012_0;
using zeltest::ReadBytes;
using zeltest::ScratchFolder;
using zeltest::WriteBytes;
namespace fs = std::filesystem;

namespace {

// A folder that cannot be opened yields one marker name, so it differs from a folder without
// matches, which yields an empty set. The set also makes the result independent of the order in
// which entries arrive.
std::set<std::string> List(const std::string& path)
{
    std::set<std::string> names;
    KDir dir;
    if (!dir.Open(path.c_str()))
        return {"<cannot open>"};
    // HasEntry answers for the first entry, which Open has already reached, so Next is called only
    // after that entry is stored.
    for (bool more = dir.HasEntry(); more; more = dir.Next())
        names.insert(std::string(dir.Name().Buffer()) + (dir.GetType() == kDirEntryFolder ? "/" : ""));
    return names;
}

// Owner-only permission bits, as the file system reports them.
unsigned Permissions(const std::string& path)
{
    // The mask also keeps the group and other bits, so a result of 0600 shows that neither has
    // access.
    return static_cast<unsigned>(fs::status(path).permissions() & fs::perms::all);
}

} // namespace

TEST(KDirTest, ListsWithAndWithoutAPattern)
{
    ScratchFolder folder;
    // The byte FF is not valid UTF-8, so the last name comes back intact only if names are passed
    // on as raw bytes.
    for (const char* name : {"a.txt", "b.TXT", "c.obj", ".hidden", "\xff-odd.txt"})
        WriteBytes(folder / name, "x");
    fs::create_directory(folder / "sub");
    fs::create_symlink(folder / "sub", folder / "link");

    // The link to sub is listed as a folder: the type is that of the link's target. The entries .
    // and .. do not appear.
    const std::set<std::string> all = {"a.txt", "b.TXT", "c.obj", ".hidden", "\xff-odd.txt", "sub/", "link/"};
    EXPECT_EQ(List(folder.Path()), all);
    EXPECT_EQ(List(folder.Path() + "/"), all);
    EXPECT_EQ(List(folder / "*.*"), all) << "\"*.*\" means every name";
    // Letters match without regard to case, so *.txt also finds b.TXT.
    EXPECT_EQ(List(folder / "*.txt"), (std::set<std::string>{"a.txt", "b.TXT", "\xff-odd.txt"}));
    EXPECT_EQ(List(folder / "?.o*"), (std::set<std::string>{"c.obj"}));
    EXPECT_EQ(List(folder / "*.none"), std::set<std::string>{});
    EXPECT_EQ(List(folder / "missing"), std::set<std::string>{"<cannot open>"});
}

TEST(KDirTest, AStarInAFolderNameIsPartOfTheName)
{
    ScratchFolder folder;
    fs::create_directory(folder / "we*ird");
    fs::create_directory(folder / "weXird");
    WriteBytes(folder / "we*ird/x.txt", "x");
    WriteBytes(folder / "weXird/y.txt", "y");
    // Were the star in the folder name expanded, y.txt from weXird would be listed too.
    EXPECT_EQ(List(folder / "we*ird/*.txt"), std::set<std::string>{"x.txt"});
    EXPECT_EQ(List(folder / "we*ird"), (std::set<std::string>{"we*ird/", "weXird/"})) << "a last component is a pattern";
    EXPECT_EQ(List(folder / "we*ird/"), std::set<std::string>{"x.txt"}) << "a path ending in a separator is a folder";
}

TEST(KDirTest, CurrentEntryNameTypeAndExtension)
{
    ScratchFolder folder;
    WriteBytes(folder / "scene.tar.gz", "x");
    KDir dir;
    ASSERT_TRUE(dir.Open((folder / "*.gz").c_str()));
    ASSERT_TRUE(dir.HasEntry());
    EXPECT_EQ(dir.Name(), "scene.tar.gz");
    EXPECT_EQ(dir.GetType(), kDirEntryFile);
    EXPECT_STREQ(dir.GetExt(), "gz");
    EXPECT_FALSE(dir.Next());
    EXPECT_EQ(dir.Name(), "");
    EXPECT_EQ(dir.GetType(), kDirEntryFolder) << "no entry: skipped by loops that skip folders";
    dir.Close();
    EXPECT_FALSE(dir.IsOpen());
}

TEST(KDirTest, EmptinessAndCreation)
{
    ScratchFolder folder;
    KDir dir;
    const std::string made = folder / "made";
    EXPECT_TRUE(dir.Create(made.c_str()));
    EXPECT_TRUE(dir.IsOpen());
    EXPECT_FALSE(dir.HasEntry());
    EXPECT_TRUE(dir.IsEmpty(made.c_str()));
    EXPECT_TRUE(dir.Create(made.c_str())) << "an existing folder is no error";
    EXPECT_FALSE(dir.Create((folder / "no/parent").c_str())) << "one level only";
    // A missing folder counts as empty, so true does not prove that the folder exists.
    EXPECT_TRUE(dir.IsEmpty((folder / "missing").c_str()));

    fs::create_directory(made + "/sub");
    EXPECT_FALSE(dir.IsEmpty(made.c_str()));
    fs::remove(made + "/sub");
    WriteBytes(made + "/f", "");
    EXPECT_FALSE(dir.IsEmpty(made.c_str()));
    // With a pattern only matching names count: f is there, but no .txt file is.
    EXPECT_TRUE(dir.IsEmpty((made + "/*.txt").c_str()));
}

TEST(KDirTest, DeleteRemovesFilesButNeverFollowsALink)
{
    ScratchFolder folder;
    const std::string outside = folder / "outside";
    fs::create_directory(outside);
    WriteBytes(outside + "/keep", "k");

    const std::string target = folder / "target";
    fs::create_directory(target);
    WriteBytes(target + "/a", "a");
    fs::create_directory_symlink(outside, target + "/link");
    KDir dir;
    // The link is removed as an entry of its own, which leaves target empty, so the folder goes as
    // well.
    dir.Delete(target.c_str());
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(ReadBytes(outside + "/keep"), "k");

    fs::create_directory(target);
    WriteBytes(target + "/a", "a");
    fs::create_directory(target + "/sub");
    dir.Delete(target.c_str());
    EXPECT_TRUE(fs::exists(target + "/sub")) << "subfolders stay, and so does their folder";
    EXPECT_FALSE(fs::exists(target + "/a"));
}

TEST(KDirTest, RemovalNeverCrossesALink)
{
    ScratchFolder folder;
    const std::string outside = folder / "outside";
    fs::create_directories(outside + "/deep");
    WriteBytes(outside + "/deep/keep", "k");
    WriteBytes(outside + "/file", "f");

    const std::string tree = folder / "tree";
    fs::create_directories(tree + "/a/b/c");
    WriteBytes(tree + "/a/b/c/f", "x");
    fs::create_directory_symlink(outside, tree + "/a/dirlink");
    fs::create_symlink(outside + "/file", tree + "/a/b/filelink");
    EXPECT_TRUE(KDirectoryRemove(tree.c_str(), true));
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_EQ(ReadBytes(outside + "/deep/keep"), "k");
    EXPECT_EQ(ReadBytes(outside + "/file"), "f");

    const std::string link = folder / "link";
    fs::create_directory_symlink(outside, link);
    EXPECT_FALSE(KDirectoryRemove(link.c_str(), true)) << "a link is not a folder to empty";
    EXPECT_EQ(ReadBytes(outside + "/file"), "f");
    // is_symlink looks at the link itself, whereas exists would follow it and answer for outside.
    EXPECT_TRUE(fs::is_symlink(link));
}

TEST(KDirTest, NonRecursiveRemovalKeepsSubfolders)
{
    ScratchFolder folder;
    const std::string tree = folder / "tree";
    fs::create_directories(tree + "/sub");
    WriteBytes(tree + "/one", "1");
    WriteBytes(tree + "/two", "2");
    // False because sub keeps the tree from being removed, yet both files are already gone by
    // then.
    EXPECT_FALSE(KDirectoryRemove(tree.c_str(), false));
    EXPECT_TRUE(fs::exists(tree + "/sub"));
    EXPECT_FALSE(fs::exists(tree + "/one"));
    EXPECT_FALSE(fs::exists(tree + "/two"));
    EXPECT_FALSE(KDirectoryRemove((folder / "missing").c_str(), true));
}

TEST(KDirTest, EnsureDirectoryCreatesParentsWithoutMovingTheCurrentFolder)
{
    ScratchFolder folder;
    const KString before = KGetCurrentDirectory();
    // The part after the last separator is taken as a file name and not created, whereas out/a/c/
    // with its final separator makes c as well. Doubled separators and . add no level: x//y/./z/f
    // gives x/y/z.
    const struct
    {
        std::string path;
        std::string folder;  // must exist afterwards
        std::string notMade; // must not exist afterwards
    } cases[] = {
        {folder / "out/a/b/file.obj", folder / "out/a/b", folder / "out/a/b/file.obj"},
        {folder / "out/a/c/", folder / "out/a/c", ""},
        {folder / "x//y/./z/f", folder / "x/y/z", folder / "x/y/z/f"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(KEnsureDirectoryExistance(c.path.c_str())) << c.path;
        EXPECT_TRUE(fs::is_directory(c.folder)) << c.path;
        if (!c.notMade.empty()) {
            EXPECT_FALSE(fs::exists(c.notMade)) << c.path;
        }
    }
    EXPECT_EQ(KGetCurrentDirectory(), before);

    WriteBytes(folder / "plain", "p");
    EXPECT_FALSE(KZelEnsureDirectoryExistance((folder / "plain/inside/f").c_str()));
    // A component of 300 characters is over the 255-byte limit that common file systems put on a
    // name, so creating it fails.
    EXPECT_FALSE(KEnsureDirectoryExistance((folder / std::string(300, 'n') + "/f").c_str()));
    EXPECT_FALSE(KEnsureDirectoryExistance(nullptr));
    // Without a separator there is no folder to create, so the call succeeds with nothing to do.
    EXPECT_TRUE(KEnsureDirectoryExistance("file-in-current-folder"));
    EXPECT_EQ(KGetCurrentDirectory(), before);
}

TEST(KDirTest, FolderQueries)
{
    ScratchFolder folder;
    WriteBytes(folder / "f", "x");
    EXPECT_TRUE(KDirectoryExist(folder.Path().c_str()));
    EXPECT_TRUE(KDirectoryExist(""));
    EXPECT_FALSE(KDirectoryExist((folder / "f").c_str()));
    EXPECT_FALSE(KDirectoryExist((folder / "missing").c_str()));
    fs::create_directory(folder / "d");
    EXPECT_TRUE(KDirectoryRename((folder / "d").c_str(), (folder / "e").c_str()));
    EXPECT_TRUE(fs::is_directory(folder / "e"));
    EXPECT_FALSE(KDirectoryRename((folder / "d").c_str(), (folder / "g").c_str()));

    const KString application = KZelGetApplicationDirectory();
    ASSERT_FALSE(application.IsEmpty());
    EXPECT_EQ(application[static_cast<int>(application.GetLen()) - 1], '/');
    // The final separator lets a file name be appended directly. This check needs a file called
    // test_core in the application's folder.
    EXPECT_TRUE(fs::exists(std::string(application.Buffer()) + "test_core"));
}

TEST(KDirTest, FileQueries)
{
    ScratchFolder folder;
    const std::string file = folder / "file";
    WriteBytes(file, "hello");
    const struct
    {
        const char* path;
        bool exists;
    } cases[] = {{file.c_str(), true}, {folder.Path().c_str(), false}, {"", false}, {nullptr, false}};
    for (const auto& c : cases)
        EXPECT_EQ(FileExist(c.path), c.exists) << (c.path ? c.path : "null");
    EXPECT_FALSE(KZelFileExist((folder / "missing").c_str()));

    EXPECT_FALSE(FileIsReadOnly(file.c_str()));
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
    EXPECT_TRUE(FileIsReadOnly(file.c_str()));
    EXPECT_FALSE(FileIsReadOnly((folder / "missing").c_str()));

    WriteBytes(folder / ".dot", "");
    EXPECT_TRUE(IsPathHidden((folder / ".dot").c_str()));
    EXPECT_FALSE(IsPathHidden(file.c_str()));
    // A missing path is reported as hidden, although the queries around it answer false or 0 for
    // one.
    EXPECT_TRUE(IsPathHidden((folder / "missing").c_str()));

    EXPECT_EQ(GetFileSize(file.c_str()), 5u);
    EXPECT_EQ(GetFileSize((folder / "missing").c_str()), 0u);
    // The file is still read-only here; setting its times takes ownership, not write permission.
    EXPECT_TRUE(SetFileLastDate(file.c_str(), 1000000000));
    EXPECT_EQ(GetFileLastDate(file.c_str()), 1000000000u);
    EXPECT_FALSE(SetFileLastDate((folder / "missing").c_str(), 5));
}

TEST(KDirTest, SizesBeyond32BitsAreRefusedBy32BitAnswers)
{
    ScratchFolder folder;
    const std::string big = folder / "sparse";
    WriteBytes(big, "");
    fs::resize_file(big, 5ull << 30); // sparse: no disk used
    // 5 << 30 is 5368709120; cut to 32 bits it would read 1073741824, a believable wrong size. The
    // answer is 0 instead, the same as for a missing file.
    EXPECT_EQ(GetFileSize(big.c_str()), 0u);
    EXPECT_EQ(GetFileSize64(big.c_str()), int64_t(5) << 30);
    EXPECT_EQ(GetFileSizeString(big.c_str(), true), "5368709120");
    EXPECT_EQ(GetFileSizeString(big.c_str(), false), "5.0 GB");
}

TEST(KDirTest, SizeTexts)
{
    ScratchFolder folder;
    // The unit is chosen before rounding: 1048575 is below 1048576, so it stays in KB, and
    // 1023.999 is shown as 1024 KB rather than 1.0 MB. KB have no decimals, so 1536, or 1.5 KB,
    // becomes 2 KB.
    const struct
    {
        uint64_t size;
        const char* text;
    } cases[] = {{0, "0 bytes"},        {1023, "1023 bytes"},    {1024, "1 KB"},
                 {1536, "2 KB"},        {1048575, "1024 KB"},    {1048576, "1.0 MB"},
                 {1572864, "1.5 MB"},   {1073741824, "1.0 GB"}};
    for (const auto& c : cases) {
        const std::string path = folder / "sized";
        WriteBytes(path, "");
        fs::resize_file(path, c.size);
        EXPECT_EQ(GetFileSizeString(path.c_str(), false), c.text) << c.size;
    }
    EXPECT_EQ(GetFileSizeString((folder / "missing").c_str(), false), "0 bytes");
}

TEST(KDirTest, DateTextsUseTheTwelveHourClock)
{
    ScratchFolder folder;
    const std::string path = folder / "dated";
    WriteBytes(path, "");
    const struct
    {
        int hour;
        const char* text;
    } cases[] = {{12, "3/7/2011 12:05 PM"}, {0, "3/7/2011 12:05 AM"}, {13, "3/7/2011 1:05 PM"}, {9, "3/7/2011 9:05 AM"}};
    for (const auto& c : cases) {
        std::tm local = {};
        // tm_year counts from 1900 and tm_mon from 0, so 111 and 2 mean March 2011.
        local.tm_year = 111;
        local.tm_mon = 2;
        local.tm_mday = 7;
        local.tm_hour = c.hour;
        local.tm_min = 5;
        // Lets mktime decide on daylight saving time. Because mktime reads the fields as local
        // time, the expected texts hold in any time zone.
        local.tm_isdst = -1;
        ASSERT_TRUE(SetFileLastDate(path.c_str(), static_cast<int64_t>(std::mktime(&local))));
        EXPECT_EQ(GetFileLastDateString(path.c_str()), c.text);
    }
    EXPECT_EQ(GetFileLastDateString((folder / "missing").c_str()), "");
}

TEST(KDirTest, CopiesAreByteExactAndReplaceOnlyWhenComplete)
{
    ScratchFolder folder;
    std::mt19937 random(5);
    // The odd length leaves a partial last block for any even block size, and the random bytes
    // include zeros and line ends that a text copy could alter.
    std::string data(3 * 1048576 + 17, '\0');
    for (char& c : data)
        c = static_cast<char>(random());
    const std::string source = folder / "source";
    const std::string copy = folder / "copy";
    WriteBytes(source, data);
    WriteBytes(copy, "old");
    EXPECT_TRUE(KCopyFile(copy.c_str(), source.c_str()));
    EXPECT_TRUE(ReadBytes(copy) == data);

    WriteBytes(copy, "old");
    EXPECT_FALSE(KCopyFile(copy.c_str(), (folder / "missing").c_str()));
    EXPECT_FALSE(KCopyFile(copy.c_str(), folder.Path().c_str())) << "a folder is no source";
    EXPECT_EQ(ReadBytes(copy), "old");
    EXPECT_FALSE(KCopyFile((folder / "no/such/folder").c_str(), source.c_str()));

    WriteBytes(folder / "empty", "");
    // An empty source answers false and still replaces the destination, so here false does not
    // mean that the old contents remain.
    EXPECT_FALSE(KCopyFile(copy.c_str(), (folder / "empty").c_str()));
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_EQ(ReadBytes(copy), "");
    // The three are source, copy and empty; a leftover from any of the five copy calls above would
    // be a fourth.
    EXPECT_EQ(List(folder.Path()).size(), 3u) << "no temporary file left behind";
}

TEST(KDirTest, TemporaryNames)
{
    ScratchFolder folder;
    const KString created = GetTempNameInDir(folder.Path().c_str(), "zel");
    ASSERT_FALSE(created.IsEmpty());
    EXPECT_EQ(ExtractDirectory(created.Buffer()), folder.Path().c_str());
    EXPECT_EQ(std::string(ExtractFileName(created.Buffer()).Buffer()).rfind("zel", 0), 0u);
    EXPECT_TRUE(fs::is_regular_file(created.Buffer()));
    EXPECT_EQ(Permissions(created.Buffer()), 0600u);
    // The first file still exists, so the same prefix must lead to another name.
    EXPECT_NE(GetTempNameInDir(folder.Path().c_str(), "zel"), created);

    const KString named = GetTempName(folder.Path().c_str(), "tolp");
    ASSERT_FALSE(named.IsEmpty());
    EXPECT_FALSE(fs::exists(named.Buffer())) << "only a name";
    // A prefix with a separator could place the file outside the folder, so it is refused with an
    // empty name.
    EXPECT_TRUE(GetTempNameInDir(folder.Path().c_str(), "../escape").IsEmpty());
    EXPECT_TRUE(GetTempNameInDir((folder / "missing").c_str(), "zel").IsEmpty());

    const KString temp = kGetTempPath();
    ASSERT_FALSE(temp.IsEmpty());
    EXPECT_EQ(temp[static_cast<int>(temp.GetLen()) - 1], '/');
    EXPECT_GT(KGetProcessVirtualMemoryAvailSize(), 0u);
}
