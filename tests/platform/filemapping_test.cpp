/*
 * Maps scratch files into memory and compares the bytes seen through the view with those written,
 * then checks which paths give no view.
 */
#include "platform/filemapping.h"

#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <string>

using zelsdk_2012_0::platform::FileMapping;
using zeltest::ScratchFolder;
using zeltest::WriteBytes;

TEST(PlatformFileMappingTest, ShowsTheWholeFile)
{
    ScratchFolder folder;
    const std::string path = folder / "text";
    // The 70003 bytes fill 17 pages of 4096 bytes and 371 bytes of another, so the size must not
    // be rounded to whole pages.
    const std::string bytes = std::string(70000, 'a') + "end";
    WriteBytes(path, bytes);
    FileMapping mapping;
    ASSERT_TRUE(mapping.Map(path.c_str()));
    ASSERT_EQ(mapping.Size(), bytes.size());
    EXPECT_EQ(std::string(mapping.Data(), mapping.Size()), bytes);

    // A new view replaces the old one; dropping it leaves none.
    WriteBytes(folder / "other", "xyz");
    ASSERT_TRUE(mapping.Map((folder / "other").c_str()));
    EXPECT_EQ(std::string(mapping.Data(), mapping.Size()), "xyz");
    mapping.Unmap();
    EXPECT_EQ(mapping.Data(), nullptr);
    EXPECT_EQ(mapping.Size(), 0u);
}

TEST(PlatformFileMappingTest, RefusesWhatIsNoFileWithBytes)
{
    ScratchFolder folder;
    WriteBytes(folder / "empty", "");
    // Each path fails for a reason of its own: no bytes, no such file, a folder, a device, an
    // empty path.
    const std::string names[] = {folder / "empty", folder / "missing", folder.Path(), "/dev/null", ""};
    for (const std::string& name : names) {
        FileMapping mapping;
        EXPECT_FALSE(mapping.Map(name.c_str())) << name;
        EXPECT_EQ(mapping.Data(), nullptr) << name;
    }
    FileMapping mapping;
    EXPECT_FALSE(mapping.Map(nullptr));
}
