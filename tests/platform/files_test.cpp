/*
 * Runs the helpers for streams, file status, links, access, formatting, time and memory on real
 * files in a scratch folder. Each test builds its own files with the standard library, so that a
 * helper is compared with an independent view of the disk. The status checks all go through
 * GetFileStatus, whose last argument decides whether a link or its target is described.
 */
#include "platform/accounts.h"
#include "platform/clocale.h"
#include "platform/files.h"
#include "platform/localtime.h"
#include "platform/memstatus.h"

#include "support/decimalcommalocale.h"
#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <cstdarg>

using namespace zelsdk_2012_0::platform;
using zeltest::ReadBytes;
using zeltest::ScratchFolder;
using zeltest::WriteBytes;

namespace {

// Turns a variadic call into the va_list that FormatCLocale takes. The text is kept in a variable
// because va_end has to run before the return.
std::string Format(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    const std::string text = FormatCLocale(format, arguments);
    va_end(arguments);
    return text;
}

} // namespace

TEST(PlatformFilesTest, SixtyFourBitPositionsAndTruncation)
{
    ScratchFolder folder;
    const std::string path = folder / "big";
    std::FILE* stream = OpenFile(path.c_str(), "w+b");
    ASSERT_NE(stream, nullptr);
    // The value is 5368709123. An offset cut to 32 bits would come back as 1073741827 and fail the
    // comparison below.
    const int64_t far = (int64_t(5) << 30) + 3; // past every 32-bit offset
    ASSERT_TRUE(SeekFile(stream, far, SEEK_SET));
    EXPECT_EQ(TellFile(stream), far);
    // The byte may still wait in the stream's buffer when the file is cut. Were it written out
    // after the cut, the file would grow back to far + 1 bytes and the end would not be at 10.
    std::fputc('z', stream);
    EXPECT_TRUE(TruncateFile(stream, 10));
    ASSERT_TRUE(SeekFile(stream, 0, SEEK_END));
    EXPECT_EQ(TellFile(stream), 10);
    EXPECT_FALSE(SeekFile(stream, -1, SEEK_SET));
    EXPECT_FALSE(IsFolderStream(stream));
    std::fclose(stream);

    // On Linux fopen opens a folder for reading without complaint and only the reads fail, hence
    // the separate question whether a stream is a folder.
    std::FILE* folderStream = OpenFile(folder.Path().c_str(), "rb");
    ASSERT_NE(folderStream, nullptr);
    EXPECT_TRUE(IsFolderStream(folderStream));
    std::fclose(folderStream);
    EXPECT_EQ(OpenFile("", "rb"), nullptr);
    EXPECT_EQ(OpenFile(nullptr, "rb"), nullptr);
}

TEST(PlatformFilesTest, StatusTimesRemovalAndRenaming)
{
    ScratchFolder folder;
    const std::string path = folder / "f";
    WriteBytes(path, "abc");
    std::filesystem::create_symlink(path, folder / "link");
    FileStatus status;
    ASSERT_TRUE(GetFileStatus((folder / "link").c_str(), status));
    EXPECT_FALSE(status.isLink);
    EXPECT_EQ(status.size, 3u);
    // With false the link itself is described; the call above went through it to the 3 bytes of
    // its target.
    ASSERT_TRUE(GetFileStatus((folder / "link").c_str(), status, false));
    EXPECT_TRUE(status.isLink);
    EXPECT_FALSE(GetFileStatus((folder / "none").c_str(), status));

    ASSERT_TRUE(SetFileTimes(path.c_str(), 1234567890));
    ASSERT_TRUE(GetFileStatus(path.c_str(), status));
    EXPECT_EQ(status.modified, 1234567890);
    EXPECT_EQ(status.modifiedNanoseconds, 0);

    EXPECT_TRUE(RenamePath(path.c_str(), (folder / "g").c_str()));
    EXPECT_EQ(ReadBytes(folder / "g"), "abc");
    EXPECT_TRUE(RemoveFile((folder / "g").c_str()));
    EXPECT_FALSE(RemoveFile((folder / "g").c_str()));
    EXPECT_FALSE(RemoveFile(folder.Path().c_str())) << "never a folder";
}

TEST(PlatformFilesTest, OwnersCreationTimesAccessAndLinks)
{
    ScratchFolder folder;
    const std::string path = folder / "f";
    WriteBytes(path, "abc");
    FileStatus status;
    ASSERT_TRUE(GetFileStatus(path.c_str(), status));
    EXPECT_EQ(status.ownerId, CurrentUserId());
    EXPECT_EQ(status.groupId, CurrentGroupId());
    // This is a moment in July 2017, so a creation time left at zero is noticed.
    EXPECT_GT(status.created, 1500000000);
    EXPECT_LE(status.created, status.modified + 1);
    // With neither reading nor writing asked for, the answer is whether the path exists, as the
    // missing file below shows.
    EXPECT_TRUE(HasAccess(path.c_str(), false, false));
    EXPECT_TRUE(HasAccess(path.c_str(), true, true));
    EXPECT_FALSE(HasAccess((folder / "none").c_str(), false, false));
    EXPECT_FALSE(HasAccess(nullptr, true, false));
    // Root may write whatever the permission bits say, so the refusal shows only for an ordinary
    // user.
    if (CurrentUserId() != 0) {
        std::filesystem::permissions(path, std::filesystem::perms::owner_read);
        EXPECT_FALSE(HasAccess(path.c_str(), false, true));
    }

    // The target is relative on purpose: the copy has to hold the text "f" unchanged, not a
    // resolved path.
    std::filesystem::create_symlink("f", folder / "link");
    EXPECT_TRUE(CopySymbolicLink((folder / "link").c_str(), (folder / "copy").c_str()));
    EXPECT_EQ(std::filesystem::read_symlink(folder / "copy"), "f");
    EXPECT_FALSE(CopySymbolicLink((folder / "link").c_str(), (folder / "copy").c_str())) << "never replaces";
    EXPECT_FALSE(CopySymbolicLink(path.c_str(), (folder / "other").c_str())) << "not a link";
    EXPECT_EQ(kMaxPathBytes, 4096u);
}

TEST(PlatformFilesTest, DeviceAndInodeNameTheFileBehindEveryPath)
{
    ScratchFolder folder;
    const std::string path = folder / "f";
    WriteBytes(path, "abc");
    WriteBytes(folder / "twin", "abc");
    std::filesystem::create_symlink(path, folder / "link");
    std::filesystem::create_hard_link(path, folder / "hard");
    FileStatus file, link, linkItself, hard, twin;
    ASSERT_TRUE(GetFileStatus(path.c_str(), file));
    ASSERT_TRUE(GetFileStatus((folder / "link").c_str(), link));
    ASSERT_TRUE(GetFileStatus((folder / "link").c_str(), linkItself, false));
    ASSERT_TRUE(GetFileStatus((folder / "hard").c_str(), hard));
    ASSERT_TRUE(GetFileStatus((folder / "twin").c_str(), twin));
    // An inode number is unique only within its device, so two paths name the same file when both
    // numbers agree.
    EXPECT_NE(file.inode, 0u);
    EXPECT_EQ(link.device, file.device);
    EXPECT_EQ(link.inode, file.inode);
    EXPECT_EQ(hard.inode, file.inode);
    EXPECT_NE(linkItself.inode, file.inode) << "the link is a file of its own";
    EXPECT_EQ(twin.device, file.device);
    EXPECT_NE(twin.inode, file.inode) << "equal content is not the same file";
}

TEST(PlatformFilesTest, FormattingIgnoresTheProcessLocale)
{
    // In such a locale printf itself would write 1,50 for the first value below.
    zeltest::DecimalCommaLocale comma;
    if (!comma.Active())
        GTEST_SKIP() << "no decimal-comma locale";
    EXPECT_EQ(Format("%.2f|%d|%s", 1.5, -3, "x"), "1.50|-3|x");
    const std::string wide(5000, 'w');
    EXPECT_EQ(Format("%s!", wide.c_str()), wide + "!") << "no length limit";
    EXPECT_EQ(FormatCLocale(nullptr, nullptr), "");
}

TEST(PlatformFilesTest, LocalTimeAndMemory)
{
    std::tm local;
    ASSERT_TRUE(ToLocalTime(0, local));
    // Time 0 is the start of 1970 in UTC. West of Greenwich the local clock still shows 1969,
    // which is 69 in tm_year.
    EXPECT_GE(local.tm_year, 69);
    EXPECT_GT(AvailableVirtualMemory(), 0u);
}
