/*
 * Checks that a file can be replaced as a whole and that the result has the right permissions. One
 * path goes through FileReplacer, which opens, writes and commits; the other asks for an empty
 * sibling file that a caller can fill. Modes and contents are read back from the disk afterwards.
 */
#include "platform/replacefile.h"

#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace zelsdk_2012_0::platform;
using zeltest::ScratchFolder;
namespace fs = std::filesystem;

namespace {

unsigned Permissions(const std::string& path) { return static_cast<unsigned>(fs::status(path).permissions()); }

// The chain stops at the first failing step, so a failed open or write is never committed.
bool Replace(const std::string& target, const char* bytes, bool ownerOnly)
{
    FileReplacer file;
    return file.Open(target.c_str(), ownerOnly) && file.Write(bytes, std::strlen(bytes)) && file.Commit();
}

} // namespace

TEST(PlatformReplaceFileTest, OwnerOnlyFilesAreNeverOpenToOthers)
{
    ScratchFolder folder;
    const std::string fresh = folder / "fresh";
    ASSERT_TRUE(Replace(fresh, "1", true));
    EXPECT_EQ(Permissions(fresh), 0600u);

    const std::string shared = folder / "shared";
    zeltest::WriteBytes(shared, "old");
    // Mode 0604 lets others read the old file. An owner-only replacement must not inherit that.
    fs::permissions(shared, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    ASSERT_TRUE(Replace(shared, "new", true));
    EXPECT_EQ(Permissions(shared), 0600u) << "an open file becomes private";
    EXPECT_EQ(zeltest::ReadBytes(shared), "new");
}

TEST(PlatformReplaceFileTest, ReplacementFilesSitBesideTheirTargetWithItsPermissions)
{
    ScratchFolder folder;
    const std::string target = folder / "scene.3ds";
    zeltest::WriteBytes(target, "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    const std::string replacement = CreateReplacementFile(target.c_str());
    ASSERT_FALSE(replacement.empty());
    // A sibling normally shares the target's file system, which a later rename over the target
    // depends on.
    EXPECT_EQ(fs::path(replacement).parent_path(), fs::path(folder.Path()));
    EXPECT_EQ(fs::file_size(replacement), 0u);
    // Without the owner-only request the target's mode 0640 is carried over, group access
    // included.
    EXPECT_EQ(Permissions(replacement), 0640u);
    EXPECT_EQ(zeltest::ReadBytes(target), "old") << "the target is left alone";

    EXPECT_NE(CreateReplacementFile(target.c_str()), replacement) << "each call makes a file of its own";
    // Failure is reported as an empty path, here for a missing folder and for an empty target
    // name.
    EXPECT_TRUE(CreateReplacementFile((folder / "missing/scene.3ds").c_str()).empty());
    EXPECT_TRUE(CreateReplacementFile("").empty());
}
