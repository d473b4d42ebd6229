/*
 * Carries byte streams between processes of one user over Unix-domain sockets. Serve turns the
 * name into a path, takes a lock file beside it, clears a stale socket, listens and accepts one
 * client; on return the listener, socket file and lock are gone and just the connected descriptor
 * stays. Connect derives the same path, checks the socket's owner and connects. Both ask the
 * kernel who the peer is before keeping the stream. The descriptors are non-blocking, so waiting
 * is left to poll, bounded by a deadline.
 */
#include "platform/localsockets.h"

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/tempfiles.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zelsdk_2012_0 {
namespace platform {

namespace {

typedef std::chrono::steady_clock Clock;

// Refusing a leading dot also rejects "." and "..", and keeps names apart from the lock files: the
// name "a" is locked by ".a.lock", which is itself not a plain name.
bool IsPlainName(const char* name)
{
    return name && *name && *name != '.' && !std::strchr(name, '/');
}

// A relative or empty XDG_RUNTIME_DIR is passed over. TempFolder's answer already ends in "/", so
// the fallback adds none: user 1000 may get "/tmp/zelsdk-pipes-1000".
std::string SocketFolder()
{
    const std::optional<std::string> runtime = GetEnvironmentValue("XDG_RUNTIME_DIR");
    if (runtime && !runtime->empty() && (*runtime)[0] == '/')
        return *runtime + "/zelsdk-pipes";
    const std::string temp = TempFolder();
    return temp.empty() ? temp : temp + "zelsdk-pipes-" + std::to_string(CurrentUserId());
}

// The path must leave room for a closing zero, which the memset supplies: with Linux's 108-byte
// sun_path, 107 bytes fit and 108 are refused.
bool FillAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// Whether the path names a socket of the user's own; absent tells that nothing is there.
bool IsOwnSocket(const std::string& path, bool* absent = nullptr)
{
    struct stat status;
    // lstat judges a symbolic link itself, so a link to a socket does not pass. Errors other than
    // ENOENT leave absent false, which makes Start refuse.
    const bool found = lstat(path.c_str(), &status) == 0;
    if (absent)
        *absent = !found && errno == ENOENT;
    return found && S_ISSOCK(status.st_mode) && status.st_uid == CurrentUserId();
}

bool PeerIsOwnUser(int socket)
{
    ucred credentials = {};
    socklen_t size = sizeof credentials;
    return getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && size == sizeof credentials &&
           static_cast<uint32_t>(credentials.uid) == CurrentUserId();
}

int RemainingMs(Clock::time_point deadline)
{
    // Rounded down to whole milliseconds, so 0.9 ms left counts as 0. The upper clamp keeps a long
    // wait from wrapping to a negative number, which poll would take as no limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : (left > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(left));
}

// poll, resumed after signals with what is left of the time; negative timeouts wait forever.
int PollFor(pollfd& entry, int timeoutMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        entry.revents = 0;
        const int ready = poll(&entry, 1, timeoutMs < 0 ? -1 : RemainingMs(deadline));
        if (ready >= 0 || errno != EINTR)
            return ready;
    }
}

// Whether the descriptor still is the file at the path: a lock file removed (and perhaps made
// anew) after it was opened locks nothing.
bool IsFileAtPath(int fd, const std::string& path)
{
    struct stat opened, named;
    return fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

// The lock a waiting server holds on its name, and the listening socket it made. The server
// that holds the lock removes both files when it ends.
class Listener
{
public:
    // Unlinks only what this object holds: mSocket is set after a successful bind and mLocked once
    // the lock is won, so losing the name to another server leaves that server's files in place.
    ~Listener()
    {
        if (mSocket >= 0) {
            close(mSocket);
            unlink(mPath.c_str());
        }
        // Removed while still locked: a server that opened the old file then finds it gone.
        if (mLocked)
            unlink(mLockPath.c_str());
        if (mLock >= 0)
            close(mLock);
    }

    bool Start(const std::string& path, const std::string& lockPath)
    {
        // The lock comes first: only its holder may conclude that a socket already at the path is
        // stale and remove it.
        if (!Lock(lockPath))
            return false;
        bool absent = false;
        if (!IsOwnSocket(path, &absent) && !absent)
            return false;
        if (!absent && unlink(path.c_str()) != 0)
            return false;
        sockaddr_un address;
        if (!FillAddress(path, address))
            return false;
        const int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (listening < 0)
            return false;
        if (bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(listening);
            return false;
        }
        // Recorded as soon as bind has made the socket file, so that the destructor removes it
        // even if listen fails.
        mSocket = listening;
        mPath = path;
        // One client is queued at most: the next finds the name busy.
        return listen(mSocket, 0) == 0;
    }

    int Accept(int timeoutMs)
    {
        // One deadline covers every round, so clients that are dropped do not restart the time.
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
        for (;;) {
            pollfd entry = {mSocket, POLLIN, 0};
            const int wait = timeoutMs < 0 ? -1 : RemainingMs(deadline);
            if (PollFor(entry, wait) <= 0)
                return -1;
            const int client = accept4(mSocket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (client >= 0 && PeerIsOwnUser(client))
                return client;
            if (client >= 0)
                close(client);
            else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNABORTED && errno != EINTR)
                return -1;
            // Reached after a dropped or vanished client. It ends the wait once the time is up
            // even if more clients are queued, so timeoutMs 0 accepts at most once.
            if (timeoutMs >= 0 && RemainingMs(deadline) == 0)
                return -1;
        }
    }

private:
    // The lock tells a live server's socket from one that a crashed server left behind.
    bool Lock(const std::string& lockPath)
    {
        // The server before may remove the file between our opening and our locking it.
        for (int attempt = 0; attempt < 3; ++attempt) {
            mLock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
            struct stat status;
            if (mLock < 0 || fstat(mLock, &status) != 0 || !S_ISREG(status.st_mode) ||
                status.st_uid != CurrentUserId() || flock(mLock, LOCK_EX | LOCK_NB) != 0)
                return false;
            if (IsFileAtPath(mLock, lockPath)) {
                mLocked = true;
                mLockPath = lockPath;
                return true;
            }
            // The locked file is no longer the one at the path, so another server could lock the
            // new one; the next round opens what is there now.
            close(mLock);
            mLock = -1;
        }
        return false;
    }

    int mLock = -1;
    bool mLocked = false;
    std::string mLockPath;
    int mSocket = -1;
    std::string mPath;
};

} // namespace

std::string LocalSocketPath(const char* name)
{
    if (!IsPlainName(name))
        return std::string();
    const std::string folder = SocketFolder();
    if (folder.empty() || !EnsurePrivateFolder(folder.c_str()))
        return std::string();
    const std::string path = folder + "/" + name;
    sockaddr_un address;
    return FillAddress(path, address) ? path : std::string();
}

bool LocalSocket::Serve(const char* name, int timeoutMs)
{
    Close();
    const std::string path = LocalSocketPath(name);
    if (path.empty())
        return false;
    // For the name "chat", ".../zelsdk-pipes/chat" gives ".../zelsdk-pipes/.chat.lock".
    const std::string lockPath = path.substr(0, path.size() - std::strlen(name)) + "." + name + ".lock";
    Listener listener;
    if (!listener.Start(path, lockPath))
        return false;
    // The accepted stream does not depend on the listening socket, so it stays usable when the
    // listener's destructor frees the name on return.
    mSocket = listener.Accept(timeoutMs);
    return mSocket >= 0;
}

bool LocalSocket::Connect(const char* name)
{
    Close();
    const std::string path = LocalSocketPath(name);
    sockaddr_un address;
    if (path.empty() || !IsOwnSocket(path) || !FillAddress(path, address))
        return false;
    const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (client < 0)
        return false;
    // Without a waiting server, or with its one place taken, this fails at once.
    if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || !PeerIsOwnUser(client)) {
        close(client);
        return false;
    }
    mSocket = client;
    return true;
}

bool LocalSocket::ConnectPair(LocalSocket& first, LocalSocket& second)
{
    first.Close();
    second.Close();
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0)
        return false;
    first.mSocket = pair[0];
    second.mSocket = pair[1];
    return true;
}

void LocalSocket::Close()
{
    if (mSocket >= 0)
        close(mSocket);
    // Reset so that a second call, such as the destructor's, cannot close a descriptor number that
    // has been reused since.
    mSocket = -1;
}

long LocalSocket::Send(const void* data, size_t size)
{
    if (mSocket < 0)
        return -1;
    if (size == 0)
        return 0;
    for (;;) {
        const ssize_t sent = send(mSocket, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0)
            return static_cast<long>(sent);
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}

long LocalSocket::Receive(void* buffer, size_t size)
{
    if (mSocket < 0)
        return -1;
    // recv with size 0 can also answer 0, which would be read below as the end of the stream.
    if (size == 0)
        return 0;
    for (;;) {
        const ssize_t received = recv(mSocket, buffer, size, MSG_DONTWAIT);
        if (received > 0)
            return static_cast<long>(received);
        if (received == 0)
            return -1;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}

size_t LocalSocket::Available() const
{
    int count = 0;
    return mSocket >= 0 && ioctl(mSocket, FIONREAD, &count) == 0 && count > 0 ? static_cast<size_t>(count) : 0;
}

int LocalSocket::Wait(int flags, int timeoutMs) const
{
    if (mSocket < 0)
        return -1;
    // poll reports hang-ups and errors without being asked, so flags 0 waits for those alone. A
    // peer that closed while bytes are unread can give eReadable and eHungUp together, 1 | 4 = 5.
    pollfd entry = {mSocket, static_cast<short>(((flags & eReadable) ? POLLIN : 0) | ((flags & eWritable) ? POLLOUT : 0)),
                    0};
    const int ready = PollFor(entry, timeoutMs);
    if (ready <= 0)
        return ready;
    return ((entry.revents & POLLIN) ? eReadable : 0) | ((entry.revents & POLLOUT) ? eWritable : 0) |
           ((entry.revents & (POLLHUP | POLLERR | POLLNVAL)) ? eHungUp : 0);
}

bool LocalSocket::IsPeerConnected() const
{
    if (mSocket < 0)
        return false;
    // POLLRDHUP has to be asked for, unlike the other three. Unread data is not looked at, so the
    // answer can be false while received bytes still wait.
    pollfd entry = {mSocket, POLLRDHUP, 0};
    return PollFor(entry, 0) >= 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) == 0;
}

} // namespace platform
} // namespace zelsdk_2012_0
