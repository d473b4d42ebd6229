#ifndef ZEL_PLATFORM_LOCALSOCKETS_H
#define ZEL_PLATFORM_LOCALSOCKETS_H
// Internal: not part of the interface.

#include <cstddef>
#include <string>

namespace zelsdk_2012_0 {
namespace platform {

// Named byte streams between the user's own processes: Unix-domain stream sockets in a folder
// only the user may enter ($XDG_RUNTIME_DIR/zelsdk-pipes, else zelsdk-pipes-<uid> in the
// temporary folder). A name is a plain file name (no "/", not starting with ".") whose path
// fits a socket address.

/// The socket path of a name, making the user's socket folder when missing; empty for a name
/// that is not plain, a path too long, or a folder that is not the user's private one.
std::string LocalSocketPath(const char* name);

/// One end of a connected stream: non-blocking, close-on-exec, never raising SIGPIPE.
class LocalSocket
{
public:
    enum WaitFlags
    {
        eReadable = 1, ///< bytes (or the end of the stream) can be received
        eWritable = 2, ///< bytes can be sent
        eHungUp = 4 ///< the peer has gone or the socket failed
    };

    LocalSocket() = default;
    ~LocalSocket() { Close(); }
    LocalSocket(const LocalSocket&) = delete;
    LocalSocket& operator=(const LocalSocket&) = delete;

    /// Closes what the socket held, listens on the name and waits up to timeoutMs (negative:
    /// without limit) for one client of the user's own; clients of other users are dropped.
    /// The name is free again when this returns. False for a bad name, a name another server
    /// is waiting on, anything at the path but a socket of the user's own, or no client in time.
    bool Serve(const char* name, int timeoutMs);
    /// Closes what the socket held and connects to the server waiting on the name. False when
    /// none waits, and when the path or the server belongs to another user.
    bool Connect(const char* name);
    /// Two sockets connected to each other, with no name; false (both closed) on failure.
    static bool ConnectPair(LocalSocket& first, LocalSocket& second);

    bool IsOpen() const { return mSocket >= 0; }
    void Close();

    /// Sends what the stream takes now: the bytes sent, 0 when it takes nothing yet, -1 when
    /// the peer has gone or the socket failed.
    long Send(const void* data, size_t size);
    /// Receives what has arrived: the bytes received, 0 when nothing has yet, -1 at the end of
    /// the stream (the peer has gone) or when the socket failed.
    long Receive(void* buffer, size_t size);
    /// Bytes that can be received now without waiting; 0 on failure.
    size_t Available() const;
    /// Waits up to timeoutMs (negative: without limit) for any of the WaitFlags asked; answers
    /// those that hold (eHungUp always counts), 0 on time-out, -1 on failure.
    int Wait(int flags, int timeoutMs) const;
    /// Open, with a peer that has neither closed nor shut its sending side.
    bool IsPeerConnected() const;

private:
    int mSocket = -1;
};

} // namespace platform
} // namespace zelsdk_2012_0

#endif
