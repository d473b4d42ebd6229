/*
 * Starts child processes with posix_spawn and wraps pipes, descriptors and C streams. A caller can
 * make a pipe, hand one end to SpawnProcess, use the other itself and collect the exit code with
 * WaitProcess, which also reaps the child. Reads and writes are retried after signals. Writing
 * holds SIGPIPE back on the calling thread through PipeSignalGuard, so a reader that has gone
 * shows as an error.
 */
#include "platform/processes.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace zelsdk_2012_0 {
namespace platform {

// pipe2 sets the flag as it creates the ends, so a child started meanwhile by another thread
// cannot inherit them. On failure both outputs stay unchanged.
bool MakePipe(int& readEnd, int& writeEnd)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    readEnd = ends[0];
    writeEnd = ends[1];
    return true;
}

namespace {

// dup2 onto the same number keeps close-on-exec, so such a descriptor is first moved.
bool AddRedirection(posix_spawn_file_actions_t& actions, int descriptor, int target)
{
    if (descriptor < 0)
        return true;
    if (descriptor == target) {
        const int flags = fcntl(descriptor, F_GETFD);
        return flags >= 0 && fcntl(descriptor, F_SETFD, flags & ~FD_CLOEXEC) == 0;
    }
    return posix_spawn_file_actions_adddup2(&actions, descriptor, target) == 0;
}

} // namespace

int SpawnProcess(const char* const* arguments, int standardInput, int standardOutput, bool searchPath)
{
    if (!arguments || !arguments[0] || !*arguments[0])
        return -1;
    const bool isPath = std::strchr(arguments[0], '/') != nullptr;
    if (!isPath && !searchPath) {
        errno = ENOENT;
        return -1;
    }
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    pid_t child = -1;
    // Stands as the error when a redirection cannot be set up. posix_spawn returns its error
    // number instead of setting errno, so the result is copied there below.
    int result = EINVAL;
    if (AddRedirection(actions, standardInput, STDIN_FILENO) && AddRedirection(actions, standardOutput, STDOUT_FILENO)) {
        char* const* vector = const_cast<char* const*>(arguments);
        result = isPath ? posix_spawn(&child, arguments[0], &actions, nullptr, vector, environ)
                        : posix_spawnp(&child, arguments[0], &actions, nullptr, vector, environ);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        errno = result;
        return -1;
    }
    return static_cast<int>(child);
}

bool WaitProcess(int processId, int* exitCode)
{
    // waitpid would take 0 or a negative number as a process group or any child.
    if (processId <= 0)
        return false;
    int status = 0;
    pid_t waited;
    do
        waited = waitpid(static_cast<pid_t>(processId), &status, 0);
    while (waited < 0 && errno == EINTR);
    if (waited != processId)
        return false;
    // A child that exits with 3 gives 3; one ended by SIGKILL (9) gives 128 + 9 = 137.
    if (exitCode)
        *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return true;
}

bool IsExecutableFile(const char* path)
{
    struct stat status;
    // The regular-file test is needed because X_OK on a folder means that it may be searched.
    return path && *path && stat(path, &status) == 0 && S_ISREG(status.st_mode) && access(path, X_OK) == 0;
}

int CurrentProcessId() { return static_cast<int>(getpid()); }

bool CloseDescriptor(int descriptor) { return descriptor >= 0 && close(descriptor) == 0; }

std::FILE* OpenDescriptorStream(int descriptor, const char* mode)
{
    // When fdopen fails the descriptor stays open and remains the caller's to close.
    return descriptor >= 0 && mode ? fdopen(descriptor, mode) : nullptr;
}

int DuplicateDescriptor(int descriptor)
{
    return descriptor >= 0 ? fcntl(descriptor, F_DUPFD_CLOEXEC, 0) : -1;
}

int StreamDescriptor(std::FILE* stream) { return stream ? fileno(stream) : -1; }

long ReadDescriptor(int descriptor, void* buffer, size_t size)
{
    ssize_t got;
    do
        got = read(descriptor, buffer, size);
    while (got < 0 && errno == EINTR);
    return static_cast<long>(got);
}

bool WriteDescriptor(int descriptor, const void* data, size_t size)
{
    PipeSignalGuard guard;
    const char* bytes = static_cast<const char*>(data);
    // write may take only a part: after 4 of 10 bytes the loop goes on with the other 6. On
    // failure, earlier parts have already been written.
    while (size > 0) {
        const ssize_t written = write(descriptor, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

PipeSignalGuard::PipeSignalGuard()
{
    sigset_t pipeOnly, previous, pending;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    // A signal that was already blocked leaves mBlocked false, so the destructor does nothing: of
    // nested guards only the outermost unblocks.
    if (pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous) != 0 || sigismember(&previous, SIGPIPE))
        return;
    mBlocked = true;
    mWasPending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE);
}

PipeSignalGuard::~PipeSignalGuard()
{
    if (!mBlocked)
        return;
    // Restored at the end, so that the EPIPE of a failed write still reaches the caller.
    const int savedError = errno;
    sigset_t pipeOnly, pending;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    // Only a signal that our own writes raised is taken away; one that was waiting before stays.
    if (!mWasPending && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE)) {
        const struct timespec immediately = {0, 0};
        while (sigtimedwait(&pipeOnly, nullptr, &immediately) < 0 && errno == EINTR) {
        }
    }
    // Comes after the pending signal is taken, since unblocking first would deliver it.
    pthread_sigmask(SIG_UNBLOCK, &pipeOnly, nullptr);
    errno = savedError;
}

} // namespace platform
} // namespace zelsdk_2012_0
