// The free space of a disk as the caller may use it, and its override for tests.

#include "platform/diskspace.h"
#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <sys/statvfs.h>

using namespace zelsdk_2012_0;

TEST(PlatformDiskSpace, AnswersTheCallersShareOfTheDiskOfAnExistingPath)
{
    zeltest::ScratchFolder folder;
    struct statvfs status;
    ASSERT_EQ(statvfs(folder.Path().c_str(), &status), 0);
    uint64_t bytes = 0;
    ASSERT_TRUE(platform::AvailableDiskSpace(folder.Path().c_str(), bytes));
    // The disk is shared: only the block size is certain to agree.
    EXPECT_EQ(bytes % status.f_frsize, 0u);
    EXPECT_LE(bytes, static_cast<uint64_t>(status.f_blocks) * status.f_frsize);

    for (const char* path : {"", "/no/such/folder/anywhere"})
        EXPECT_FALSE(platform::AvailableDiskSpace(path, bytes)) << path;
    EXPECT_FALSE(platform::AvailableDiskSpace(nullptr, bytes));
}

TEST(PlatformDiskSpace, OverrideAnswersForEveryPathUntilSwitchedOff)
{
    platform::OverrideAvailableDiskSpace(true, 299ull << 20);
    uint64_t bytes = 0;
    EXPECT_TRUE(platform::AvailableDiskSpace("/no/such/folder", bytes));
    EXPECT_EQ(bytes, 299ull << 20);
    platform::OverrideAvailableDiskSpace(false);
    EXPECT_FALSE(platform::AvailableDiskSpace("/no/such/folder", bytes));
}
