#ifndef ZEL_ASSETS_PIPES_KZELNAMEDPIPE_H
#define ZEL_ASSETS_PIPES_KZELNAMEDPIPE_H

namespace zelsdk_2012_0 {

/// A byte stream between two processes of one user, opened by name: one side serves (it waits
/// for one client), the other connects. Both directions run at once: while a write waits, the
/// pipe keeps taking in what the peer sends, so two peers that write at the same time never
/// block each other. One thread at a time uses a pipe.
class KZelNamedPipe
{
public:
    enum CommMode
    {
        eServer = 0,
        eClient = 1
    };

    KZelNamedPipe();
    /// Opens as Open does; IsValid or IsConnected then tell how it went.
    KZelNamedPipe(const char* name, CommMode mode);
    ~KZelNamedPipe();
    KZelNamedPipe(const KZelNamedPipe&) = delete;
    KZelNamedPipe& operator=(const KZelNamedPipe&) = delete;

    /// Closes what the pipe held, then serves the name (waiting up to 30 seconds for a client)
    /// or connects to its server; any other mode opens nothing. Names are plain file names.
    /// A null or empty name changes nothing. Answers whether the pipe is connected.
    bool Open(const char* name, CommMode mode);
    void Close();

    /// Open, and neither side has seen the peer go.
    bool IsValid() const;
    /// Valid, and the peer has not closed its end.
    bool IsConnected() const;
    /// Whether a byte can be read now, waiting up to timeoutMs for one (-1: without limit while
    /// the peer is there). An idle pipe keeps a one-byte read going, which the next Read or
    /// Write takes first.
    bool IsDataAvailable(int timeoutMs) const;
    /// Reads size bytes, waiting for them; answers how many were delivered (fewer when the
    /// peer goes).
    int Read(void* buffer, int size) const;
    /// Writes size bytes, waiting until they are sent and taking in what arrives meanwhile;
    /// answers how many were written. 0 once the peer has closed.
    int Write(const void* data, int size) const;

private:
    friend void SetNamedPipeServerWait(KZelNamedPipe& pipe, int milliseconds);
    friend bool ConnectNamedPipePair(KZelNamedPipe& first, KZelNamedPipe& second);

    struct KImpl;
    KImpl* mImpl;
};

} // namespace zelsdk_2012_0

#endif
