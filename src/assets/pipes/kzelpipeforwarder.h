#ifndef ZEL_ASSETS_PIPES_KZELPIPEFORWARDER_H
#define ZEL_ASSETS_PIPES_KZELPIPEFORWARDER_H

#include "object/kzelmessage.h"

namespace zelsdk_2012_0 {

class KZelNamedPipe;
class KZelSdkManager;

// Messages travel as frames: a little-endian signed 32-bit length N, above 0 and at most
// 1 MiB, then N bytes of a block of KZelMessageSerializer. A frame that cannot be followed
// to its end (a short read, a length above the limit) closes the pipe: what comes after it
// can no longer be told apart.

/// A message listener that writes every message it receives to its pipe, one frame each. The
/// pipe is not owned: it must outlive the forwarder or be let go with Close.
class KZelPipeForwarder : public KZelMessageListener
{
public:
    KZelPipeForwarder();
    explicit KZelPipeForwarder(KZelNamedPipe& pipe);
    ~KZelPipeForwarder() override;
    KZelPipeForwarder(const KZelPipeForwarder&) = delete;
    KZelPipeForwarder& operator=(const KZelPipeForwarder&) = delete;

    /// Uses the pipe from now on; answers whether it is valid.
    bool Open(KZelNamedPipe& pipe);
    /// Lets the pipe go; it stays open.
    void Close();
    bool IsValid() const;

    /// Sends the message when a pipe is set; the message stays the caller's.
    void ReceiveLogMessage(KZelMessage* message) override;
    /// Sends one frame. False when the pipe is not valid, the message's block exceeds a
    /// frame (nothing is sent then), or the pipe took less than the frame.
    static bool WriteOneMessage(KZelNamedPipe& pipe, KZelMessage& message);

private:
    struct KImpl;
    KImpl* mImpl;
};

/// Reads messages from its pipe and emits them again through a manager. The pipe is not
/// owned.
class KZelPipeRetransmitter
{
public:
    KZelPipeRetransmitter();
    explicit KZelPipeRetransmitter(KZelNamedPipe& pipe);
    ~KZelPipeRetransmitter();
    KZelPipeRetransmitter(const KZelPipeRetransmitter&) = delete;
    KZelPipeRetransmitter& operator=(const KZelPipeRetransmitter&) = delete;

    bool Open(KZelNamedPipe& pipe);
    void Close();
    bool IsValid() const;

    /// Reads one frame and rebuilds its message (the caller destroys it). With a timeoutMs
    /// other than -1, null at once when no byte comes within it; -1 waits without limit. Null
    /// for a pipe that is not valid, a length not above 0 (its 4 bytes consumed), and every
    /// frame that cannot be read or rebuilt.
    static KZelMessage* ReadOneMessage(KZelNamedPipe& pipe, int timeoutMs);
    /// Rebuilds a message from a block in memory; null for no block or a length not above 0.
    static KZelMessage* ReadOneMessage(const char* block, int length);
    /// Reads one message and logs it through the manager's message emitter; answers whether
    /// one came. False, reading nothing, without a manager or a pipe.
    bool RetransmitPipeMessage(KZelSdkManager* manager, int timeoutMs);

private:
    struct KImpl;
    KImpl* mImpl;
};

} // namespace zelsdk_2012_0

#endif
