/*
 * Checks the error-number helpers and the two output routines; the output tests capture the stream
 * and compare everything written to it.
 */
#include "platform/diagnostics.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace zelsdk_2012_0;

TEST(PlatformDiagnostics, ErrorNumbersHaveTexts)
{
    // Keep this directly before the read, as a library call in between could change errno.
    errno = ENOENT;
    EXPECT_EQ(platform::LastErrorNumber(), ENOENT);
    EXPECT_EQ(platform::ErrorNumberText(ENOENT), std::strerror(ENOENT));
    EXPECT_FALSE(platform::ErrorNumberText(123456).empty());
}

TEST(PlatformDiagnostics, ErrorNumbersAreKnownAndClassified)
{
    EXPECT_TRUE(platform::IsKnownErrorNumber(ENOENT));
    EXPECT_FALSE(platform::IsKnownErrorNumber(123456));
    EXPECT_FALSE(platform::IsKnownErrorNumber(-1));
    EXPECT_EQ(platform::ClassifyErrorNumber(ENOENT), platform::ErrorKind::kMissing);
    EXPECT_EQ(platform::ClassifyErrorNumber(EEXIST), platform::ErrorKind::kExists);
    EXPECT_EQ(platform::ClassifyErrorNumber(ENAMETOOLONG), platform::ErrorKind::kNameTooLong);
    EXPECT_EQ(platform::ClassifyErrorNumber(ENOTEMPTY), platform::ErrorKind::kNotEmpty);
    EXPECT_EQ(platform::ClassifyErrorNumber(EACCES), platform::ErrorKind::kOther);
}

TEST(PlatformDiagnostics, MessageIsOneLineOnStandardError)
{
    testing::internal::CaptureStderr();
    platform::ShowMessageLine("Title (x)", "first\nsecond\r\tthird");
    platform::ShowMessageLine(nullptr, nullptr);
    // Each line break or tab becomes one space, so the pair gives two. A null title and text print
    // as empty, leaving the colon and space.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Title (x): first second  third\n: \n");
}

TEST(PlatformDiagnostics, StandardOutputGetsExactlyTheBytes)
{
    testing::internal::CaptureStdout();
    // The zero byte in the middle shows that the length decides and not a terminator. Null is
    // accepted only with length 0.
    const char bytes[] = {'a', '\0', 'b'};
    EXPECT_TRUE(platform::WriteStandardOutput(bytes, sizeof bytes));
    EXPECT_TRUE(platform::WriteStandardOutput(nullptr, 0));
    EXPECT_FALSE(platform::WriteStandardOutput(nullptr, 1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(bytes, sizeof bytes));
}
