/*
 * Covers files and folders meant for their owner alone. Log-like files are opened for appending
 * with mode 0600, and folders are made with mode 0700 or accepted only if already closed to
 * others. The tests set up links, folders and loose permissions in a scratch folder, then read
 * modes and contents back from the disk.
 */
#include "platform/files.h"

#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace zelsdk_2012_0::platform;
using zeltest::ReadBytes;
using zeltest::ScratchFolder;
using zeltest::WriteBytes;

namespace {

// Uses lstat, so a link reports its own mode and not that of its target. On failure it returns
// 0xFFFF, which no mode masked with 0777 can equal, so a missing file cannot pass a comparison.
unsigned Permissions(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 ? static_cast<unsigned>(status.st_mode & 0777) : 0xFFFFu;
}

} // namespace

TEST(PlatformPrivateFilesTest, AppendsToANewOrOwnFileWithOwnerOnlyAccess)
{
    ScratchFolder folder;
    const std::string path = folder / "log.txt";
    std::FILE* stream = OpenPrivateFileForAppend(path.c_str());
    ASSERT_NE(stream, nullptr);
    std::fputs("one\n", stream);
    std::fclose(stream);
    EXPECT_EQ(Permissions(path), 0600u);

    // The file now has mode 0604. Opening it again must both keep "one" and take the read access
    // of others away.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                           std::filesystem::perms::others_read);
    stream = OpenPrivateFileForAppend(path.c_str());
    ASSERT_NE(stream, nullptr);
    std::fputs("two\n", stream);
    std::fclose(stream);
    EXPECT_EQ(ReadBytes(path), "one\ntwo\n");
    EXPECT_EQ(Permissions(path), 0600u) << "others lose the access they had";
}

// The target's bytes and the absence of "missing" are checked after the loop, because a null
// result alone would not show that a link was left unfollowed.
TEST(PlatformPrivateFilesTest, RefusesLinksFoldersAndEmptyNames)
{
    ScratchFolder folder;
    const std::string target = folder / "target";
    WriteBytes(target, "kept");
    std::filesystem::create_symlink(target, folder / "link");
    std::filesystem::create_symlink(folder / "missing", folder / "dangling");
    std::filesystem::create_directory(folder / "sub");
    for (const std::string name : {"link", "dangling", "sub"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(OpenPrivateFileForAppend((folder / name).c_str()), nullptr);
    }
    EXPECT_EQ(ReadBytes(target), "kept");
    EXPECT_FALSE(std::filesystem::exists(folder / "missing")) << "a dangling link creates nothing";
    EXPECT_EQ(OpenPrivateFileForAppend(""), nullptr);
    EXPECT_EQ(OpenPrivateFileForAppend(nullptr), nullptr);
}

TEST(PlatformPrivateFilesTest, PrivateFoldersAreMadeOrCheckedNeverLoosened)
{
    ScratchFolder folder;
    const std::string made = folder / "made";
    ASSERT_TRUE(EnsurePrivateFolder(made.c_str()));
    EXPECT_EQ(Permissions(made), 0700u);
    EXPECT_TRUE(EnsurePrivateFolder(made.c_str())) << "an existing private folder is accepted";

    // Mode 0701 differs from a private folder only in the execute bit for others. That is enough
    // for a refusal: an existing folder is judged as it is and not tightened, whereas a loose file
    // opened for appending is.
    const std::string open = folder / "open";
    std::filesystem::create_directory(open);
    std::filesystem::permissions(open, std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
    EXPECT_FALSE(EnsurePrivateFolder(open.c_str())) << "others may enter it";

    // The link leads to a folder that was accepted above, so the refusal is due to the link
    // itself.
    std::filesystem::create_directory_symlink(made, folder / "link");
    EXPECT_FALSE(EnsurePrivateFolder((folder / "link").c_str()));
    WriteBytes(folder / "file", "");
    EXPECT_FALSE(EnsurePrivateFolder((folder / "file").c_str()));
    EXPECT_FALSE(EnsurePrivateFolder((folder / "no/such/parent").c_str()));
    EXPECT_FALSE(EnsurePrivateFolder(""));
}

TEST(PlatformPrivateFilesTest, TheUserIdOwnsWhatTheProcessCreates)
{
    ScratchFolder folder;
    struct stat status;
    // The owner recorded for the scratch folder serves as an independent reference for the
    // reported id.
    ASSERT_EQ(lstat(folder.Path().c_str(), &status), 0);
    EXPECT_EQ(CurrentUserId(), static_cast<uint32_t>(status.st_uid));
}
