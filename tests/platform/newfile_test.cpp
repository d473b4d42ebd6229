/*
 * Exercises two ways of opening files on a real file system: creating a file only where the name
 * is free, and opening a file only if it is a regular one. The tests build files, links, pipes and
 * folders in a scratch folder, call the platform functions on them, then look at the disk again to
 * see that refused calls changed nothing.
 */
#include "platform/files.h"

#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

using namespace zelsdk_2012_0::platform;
using zeltest::ReadBytes;
using zeltest::ScratchFolder;
using zeltest::WriteBytes;

TEST(PlatformNewFileTest, CreatesOnlyWhereNothingIs)
{
    ScratchFolder folder;
    const std::string path = folder / "new";
    // Starts at the opposite of the expected answer, so the check below fails if the call leaves
    // the flag unwritten.
    bool exists = true;
    std::FILE* stream = CreateNewFile(path.c_str(), &exists);
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(exists);
    std::fputs("abc", stream);
    std::fclose(stream);
    EXPECT_EQ(ReadBytes(path), "abc");

    // A second creation never truncates what the first one wrote.
    EXPECT_EQ(CreateNewFile(path.c_str(), &exists), nullptr);
    EXPECT_TRUE(exists);
    EXPECT_EQ(ReadBytes(path), "abc");

    // A folder is something too.
    EXPECT_EQ(CreateNewFile(folder.Path().c_str(), &exists), nullptr);
    EXPECT_TRUE(exists);
}

// Both a link to a real file and a link to nothing count as an existing name. Following the first
// would touch the victim's bytes, and following the second would create "nowhere", so both are
// checked after the loop.
TEST(PlatformNewFileTest, NeverFollowsALink)
{
    ScratchFolder folder;
    const std::string victim = folder / "victim";
    WriteBytes(victim, "keep");
    const std::string link = folder / "link";
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    const std::string dangling = folder / "dangling";
    ASSERT_EQ(symlink((folder / "nowhere").c_str(), dangling.c_str()), 0);

    for (const std::string& name : {link, dangling}) {
        bool exists = false;
        EXPECT_EQ(CreateNewFile(name.c_str(), &exists), nullptr) << name;
        EXPECT_TRUE(exists) << name;
    }
    EXPECT_EQ(ReadBytes(victim), "keep");
    EXPECT_FALSE(std::filesystem::exists(folder / "nowhere"));
}

// The flag separates a taken name from failures such as a missing parent folder or an empty name.
// The last call also shows that the flag pointer may be omitted.
TEST(PlatformNewFileTest, OtherFailuresAreNotExistence)
{
    ScratchFolder folder;
    bool exists = true;
    EXPECT_EQ(CreateNewFile((folder / "missing/file").c_str(), &exists), nullptr);
    EXPECT_FALSE(exists);
    EXPECT_EQ(CreateNewFile("", &exists), nullptr);
    EXPECT_FALSE(exists);
    EXPECT_EQ(CreateNewFile(nullptr), nullptr);
}

TEST(PlatformNewFileTest, RegularFilesOnly)
{
    ScratchFolder folder;
    const std::string file = folder / "file";
    WriteBytes(file, "data");
    const std::string link = folder / "link";
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    const std::string pipe = folder / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

    EXPECT_TRUE(IsRegularFile(file.c_str()));
    EXPECT_TRUE(IsRegularFile(link.c_str()));
    // Unlike creation, opening for reading accepts a link, because what counts is the file it
    // leads to.
    std::FILE* stream = OpenRegularFile(link.c_str());
    ASSERT_NE(stream, nullptr);
    // Eight zeroed bytes for four bytes of data leave a terminator in place for the string
    // comparison.
    char buffer[8] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, stream), 4u);
    EXPECT_STREQ(buffer, "data");
    std::fclose(stream);

    // A pipe without a writer is refused at once rather than waited on.
    for (const std::string& name : {folder.Path(), pipe, std::string("/dev/null"), folder / "missing"}) {
        EXPECT_FALSE(IsRegularFile(name.c_str())) << name;
        EXPECT_EQ(OpenRegularFile(name.c_str()), nullptr) << name;
    }
    EXPECT_FALSE(IsRegularFile(nullptr));
    EXPECT_EQ(OpenRegularFile(""), nullptr);
}
