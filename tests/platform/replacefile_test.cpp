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
    fs::permissions(shared, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    ASSERT_TRUE(Replace(shared, "new", true));
    EXPECT_EQ(Permissions(shared), 0600u) << "an open file becomes private";
    EXPECT_EQ(zeltest::ReadBytes(shared), "new");
}
