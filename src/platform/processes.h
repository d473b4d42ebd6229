#ifndef ZEL_PLATFORM_PROCESSES_H
#define ZEL_PLATFORM_PROCESSES_H
// Internal: not part of the interface.

#include <cstddef>
#include <cstdio>

namespace zelsdk_2012_0 {
namespace platform {

// Pipes and child processes. Programs start from an argument vector, never through a shell;
// every descriptor the library makes is close-on-exec, so a child gets only what it is given.

/// Makes a pipe whose two ends are close-on-exec. False on failure.
bool MakePipe(int& readEnd, int& writeEnd);

/// Starts a program. arguments is a null-terminated vector whose first entry names the program:
/// a path when it holds a '/', else a name looked up along PATH when searchPath is true (and
/// refused when it is false). The child's standard input and output are the given descriptors
/// (-1: this process's own); its standard error is this process's. The process id, or -1.
int SpawnProcess(const char* const* arguments, int standardInput, int standardOutput, bool searchPath);

/// Waits, without time-out, for a child to end. exitCode (when given) receives its exit status,
/// or 128 plus the signal that ended it. False when the wait fails.
bool WaitProcess(int processId, int* exitCode = nullptr);

/// Whether the path names a regular file the process may execute.
bool IsExecutableFile(const char* path);

/// The id of this process.
int CurrentProcessId();

/// Closes a descriptor. False on failure.
bool CloseDescriptor(int descriptor);

/// A C stream over the descriptor, which it then owns; the mode is a C mode text. Null on failure.
std::FILE* OpenDescriptorStream(int descriptor, const char* mode);

/// A close-on-exec copy of a descriptor, or -1.
int DuplicateDescriptor(int descriptor);

/// The descriptor of a C stream, or -1.
int StreamDescriptor(std::FILE* stream);

/// Reads up to size bytes (interrupted reads are retried): the count, 0 at the end, -1 on failure.
long ReadDescriptor(int descriptor, void* buffer, size_t size);

/// Writes every byte (interrupted writes are retried); a pipe whose reader is gone fails instead
/// of ending the process. False on failure.
bool WriteDescriptor(int descriptor, const void* data, size_t size);

/// While alive, a write to a pipe whose reader has gone fails (EPIPE) on the calling thread
/// instead of ending the process; a signal raised by such a write is discarded.
class PipeSignalGuard
{
public:
    PipeSignalGuard();
    ~PipeSignalGuard();
    PipeSignalGuard(const PipeSignalGuard&) = delete;
    PipeSignalGuard& operator=(const PipeSignalGuard&) = delete;

private:
    bool mBlocked = false; ///< this guard held the signal back
    bool mWasPending = false; ///< the signal was already waiting before the guard
};

} // namespace platform
} // namespace zelsdk_2012_0

#endif
