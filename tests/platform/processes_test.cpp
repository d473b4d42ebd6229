/*
 * Runs real child programs and moves bytes through pipes to check process spawning, descriptor
 * handling and the refusal of files that are not regular. A typical test makes a pipe, hands one
 * end to a child, closes its own copy of that end, drains the other end and then waits for the
 * child. That order matters: a pipe reports its end only when no process holds the write end any
 * more.
 */
#include "platform/files.h"
#include "platform/processes.h"
#include "platform/tempfiles.h"

#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

using namespace zelsdk_2012_0::platform;
using zeltest::ReadBytes;
using zeltest::ScratchFolder;
using zeltest::WriteBytes;

namespace {

// Collects bytes until a read returns zero or less, so the end of the data and an error both stop
// it. The caller must first close its own copy of the write end, or the last read would block for
// ever.
std::string DrainDescriptor(int descriptor)
{
    std::string bytes;
    char piece[256];
    long got;
    while ((got = ReadDescriptor(descriptor, piece, sizeof piece)) > 0)
        bytes.append(piece, static_cast<size_t>(got));
    return bytes;
}

} // namespace

TEST(PlatformProcessesTest, ChildReadsAndWritesThroughPipes)
{
    int inRead = -1, inWrite = -1, outRead = -1, outWrite = -1;
    ASSERT_TRUE(MakePipe(inRead, inWrite));
    ASSERT_TRUE(MakePipe(outRead, outWrite));
    // Without close-on-exec the child would inherit the write end of its own input, and cat would
    // wait for an end that never comes.
    EXPECT_NE(fcntl(inWrite, F_GETFD) & FD_CLOEXEC, 0);
    const char* const arguments[] = {"cat", nullptr};
    const int child = SpawnProcess(arguments, inRead, outWrite, true);
    ASSERT_GT(child, 0);
    CloseDescriptor(inRead);
    CloseDescriptor(outWrite);
    // The 17 bytes fit in the pipe's buffer, so writing them all before reading any output cannot
    // block.
    ASSERT_TRUE(WriteDescriptor(inWrite, "through the child", 17));
    CloseDescriptor(inWrite);
    EXPECT_EQ(DrainDescriptor(outRead), "through the child");
    CloseDescriptor(outRead);
    int exitCode = -1;
    EXPECT_TRUE(WaitProcess(child, &exitCode));
    EXPECT_EQ(exitCode, 0);
    // The first wait has already collected the child, so a second one finds nothing to wait for.
    EXPECT_FALSE(WaitProcess(child));
}

TEST(PlatformProcessesTest, ArgumentsReachTheProgramUninterpreted)
{
    ScratchFolder folder;
    int outRead = -1, outWrite = -1;
    ASSERT_TRUE(MakePipe(outRead, outWrite));
    const std::string marker = folder / "pwned";
    // Shell syntax in an argument is text: nothing is run, nothing is redirected.
    const std::string text = "$(touch " + marker + ") > " + marker + " | x";
    const char* const arguments[] = {"/bin/echo", text.c_str(), nullptr};
    const int child = SpawnProcess(arguments, -1, outWrite, false);
    ASSERT_GT(child, 0);
    CloseDescriptor(outWrite);
    // The text comes back unchanged, followed by the newline that echo adds. A shell would have
    // expanded it and created the marker.
    EXPECT_EQ(DrainDescriptor(outRead), text + "\n");
    CloseDescriptor(outRead);
    EXPECT_TRUE(WaitProcess(child));
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(PlatformProcessesTest, NamesAreLookedUpOnlyWhenAsked)
{
    const char* const arguments[] = {"true", nullptr};
    // A bare name without the lookup is taken as a path, so "true" is not found. As with the
    // missing program below, the failure comes from the spawn call itself and not from an exit
    // code.
    EXPECT_EQ(SpawnProcess(arguments, -1, -1, false), -1);
    const int child = SpawnProcess(arguments, -1, -1, true);
    ASSERT_GT(child, 0);
    EXPECT_TRUE(WaitProcess(child));
    const char* const missing[] = {"/nonexistent/program", nullptr};
    EXPECT_EQ(SpawnProcess(missing, -1, -1, false), -1);
    const char* const failing[] = {"false", nullptr};
    const int other = SpawnProcess(failing, -1, -1, true);
    int exitCode = 0;
    ASSERT_TRUE(WaitProcess(other, &exitCode));
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(IsExecutableFile("/bin/sh"));
    // A folder usually has execute bits as well, so the permission alone does not make a name an
    // executable file.
    EXPECT_FALSE(IsExecutableFile("/"));
}

TEST(PlatformProcessesTest, WritingToAPipeWithoutReaderFailsInsteadOfEndingTheProcess)
{
    int readEnd = -1, writeEnd = -1;
    ASSERT_TRUE(MakePipe(readEnd, writeEnd));
    CloseDescriptor(readEnd);
    EXPECT_FALSE(WriteDescriptor(writeEnd, "x", 1));
    EXPECT_EQ(errno, EPIPE);
    std::FILE* stream = OpenDescriptorStream(writeEnd, "wb");
    ASSERT_NE(stream, nullptr);
    {
        PipeSignalGuard guard;
        // The stream is buffered, so fputs may succeed and the error may appear only at the flush.
        // The test therefore asks that the two do not both succeed.
        EXPECT_EQ(std::fputs("x", stream) >= 0 && std::fflush(stream) == 0, false);
    }
    std::fclose(stream);
    // A blocked signal stays pending until it is consumed. One left behind by the guard would show
    // up here.
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

TEST(PlatformProcessesTest, PlainFilesOnly)
{
    ScratchFolder folder;
    WriteBytes(folder / "f", "old content");
    bool notRegular = true;
    std::FILE* stream = OpenPlainFile((folder / "f").c_str(), "wb", &notRegular);
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(notRegular);
    std::fputs("new", stream);
    std::fclose(stream);
    EXPECT_EQ(ReadBytes(folder / "f"), "new");
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    // No writer has the pipe open, so an ordinary blocking open for reading would hang here.
    EXPECT_EQ(OpenPlainFile((folder / "fifo").c_str(), "rb", &notRegular), nullptr);
    EXPECT_TRUE(notRegular);
    EXPECT_EQ(OpenPlainFile((folder / "fifo").c_str(), "wb", &notRegular), nullptr);
    EXPECT_EQ(OpenPlainFile(folder.Path().c_str(), "rb", &notRegular), nullptr);

    stream = OpenPlainFile((folder / "f").c_str(), "rb");
    StreamKind kind;
    uint64_t size = 0;
    ASSERT_TRUE(GetStreamKind(stream, kind, size));
    EXPECT_EQ(kind, StreamKind::kRegular);
    EXPECT_EQ(size, 3u);
    char byte;
    ASSERT_EQ(std::fread(&byte, 1, 1, stream), 1u);
    ASSERT_TRUE(SyncStreamOffset(stream, 2));
    // One byte has been consumed, but stdio may have read the whole file ahead. Asking the
    // descriptor itself shows that its offset was really moved to 2.
    EXPECT_EQ(lseek(StreamDescriptor(stream), 0, SEEK_CUR), 2);
    std::fclose(stream);

    const int temporary = OpenUnlinkedTempFile(folder.Path().c_str(), "tmp");
    ASSERT_GE(temporary, 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()) == false);
    // The two entries are "f" and "fifo". The temporary file is open but has no name in the
    // folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 2);
    CloseDescriptor(temporary);
}
