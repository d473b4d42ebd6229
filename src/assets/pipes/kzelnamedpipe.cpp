#include "assets/pipes/kzelnamedpipe.h"

#include "assets/pipes/kzelnamedpipeinternal.h"
#include "core/kzelmemoryallocator.h"
#include "platform/localsockets.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

const int kServerWaitMs = 30000;
const int kInfinite = -1;
const int kWaitSliceMs = 15000;
const size_t kDrainChunk = 1048576;

typedef platform::LocalSocket KSocket;

// One direction's operation: started, then finished when the socket is ready. The socket
// does the work only when it is ready, so a pending operation has moved no bytes yet,
// except the part of a write already sent.
struct KOperation
{
    bool mOpen = false; ///< false once this direction saw the peer go
    uint32_t mTransferred = 0; ///< bytes of the last finished operation not yet taken
    bool mPending = false;
    char* mBuffer = nullptr;
    size_t mSize = 0; ///< bytes asked for
    size_t mSent = 0; ///< bytes of a pending write already sent

    void Reset(bool open)
    {
        *this = KOperation();
        mOpen = open;
    }
};

// Bytes taken from the socket before a reader asked for them, in arrival order.
class KByteQueue
{
public:
    size_t Size() const { return mBytes.size() - mFront; }
    size_t Take(char* out, size_t wanted)
    {
        const size_t taken = std::min(wanted, Size());
        if (taken == 0)
            return 0;
        std::memcpy(out, mBytes.data() + mFront, taken);
        mFront += taken;
        if (mFront == mBytes.size())
            Clear();
        return taken;
    }
    void Append(const char* bytes, size_t count) { std::memcpy(Grow(count), bytes, count); }
    /// Room for count more bytes at the end; Shrink gives back what was not filled.
    char* Grow(size_t count)
    {
        if (mFront > 0 && mFront >= mBytes.size() / 2) {
            mBytes.erase(mBytes.begin(), mBytes.begin() + static_cast<std::ptrdiff_t>(mFront));
            mFront = 0;
        }
        mBytes.resize(mBytes.size() + count);
        return mBytes.data() + mBytes.size() - count;
    }
    void Shrink(size_t count) { mBytes.resize(mBytes.size() - count); }
    void Clear()
    {
        mBytes.clear();
        mFront = 0;
    }

private:
    std::vector<char> mBytes;
    size_t mFront = 0;
};

enum EFinish
{
    eFinished,
    eNotYet,
    eFailed
};

} // namespace

struct KZelNamedPipe::KImpl
{
    KOperation mReadOp;
    KOperation mWriteOp;
    KSocket mPipe;
    char mProbeByte = 0;
    KByteQueue mReceived;
    int mServerWaitMs = kServerWaitMs;

    bool IsValid() const { return mPipe.IsOpen() && mReadOp.mOpen && mWriteOp.mOpen; }
    bool IsConnected() const { return IsValid() && mPipe.IsPeerConnected(); }

    void PeerGone(KOperation& op) { op.Reset(false); }

    bool StartRead(char* buffer, size_t size)
    {
        KOperation& op = mReadOp;
        const bool open = op.mOpen;
        op.Reset(open);
        op.mBuffer = buffer;
        op.mSize = size;
        if (!open || !mPipe.IsOpen())
            return false;
        const long received = mPipe.Receive(buffer, size);
        if (received < 0) {
            PeerGone(op);
            return false;
        }
        op.mTransferred = static_cast<uint32_t>(received);
        op.mPending = received == 0;
        return true;
    }

    bool StartWrite(const char* data, size_t size)
    {
        KOperation& op = mWriteOp;
        const bool open = op.mOpen;
        op.Reset(open);
        op.mBuffer = const_cast<char*>(data);
        op.mSize = size;
        if (!open || !mPipe.IsOpen())
            return false;
        const long sent = mPipe.Send(data, size);
        if (sent < 0) {
            PeerGone(op);
            return false;
        }
        op.mSent = static_cast<size_t>(sent);
        op.mPending = op.mSent < size;
        if (!op.mPending)
            op.mTransferred = static_cast<uint32_t>(size);
        return true;
    }

    EFinish FinishRead()
    {
        KOperation& op = mReadOp;
        const long received = mPipe.Receive(op.mBuffer, op.mSize);
        if (received == 0)
            return eNotYet;
        op.mPending = false;
        if (received < 0) {
            PeerGone(op);
            return eFailed;
        }
        op.mTransferred = static_cast<uint32_t>(received);
        return eFinished;
    }

    EFinish FinishWrite()
    {
        KOperation& op = mWriteOp;
        const long sent = mPipe.Send(op.mBuffer + op.mSent, op.mSize - op.mSent);
        if (sent < 0) {
            PeerGone(op);
            return eFailed;
        }
        op.mSent += static_cast<size_t>(sent);
        if (op.mSent < op.mSize)
            return eNotYet;
        op.mPending = false;
        op.mTransferred = static_cast<uint32_t>(op.mSize);
        return eFinished;
    }

    // Waits until the pending read or write finishes, the read first when both can; false on
    // time-out, failure or a peer gone. -1 waits in slices for as long as the peer is there.
    bool WaitPending(int timeoutMs)
    {
        const bool infinite = timeoutMs == kInfinite;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
        for (;;) {
            const int wanted = (mReadOp.mPending ? KSocket::eReadable : 0) | (mWriteOp.mPending ? KSocket::eWritable : 0);
            if (!wanted)
                return false;
            const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                       deadline - std::chrono::steady_clock::now())
                                       .count();
            const int ready = mPipe.Wait(wanted, infinite ? kWaitSliceMs : static_cast<int>(std::max(left, 0LL)));
            if (ready < 0)
                return false;
            if (ready == 0) {
                if (infinite && IsConnected())
                    continue;
                return false;
            }
            const int readReady = KSocket::eReadable | KSocket::eHungUp;
            if (mReadOp.mPending && (ready & readReady)) {
                const EFinish finish = FinishRead();
                if (finish != eNotYet)
                    return finish == eFinished;
            }
            if (mWriteOp.mPending && (ready & (KSocket::eWritable | KSocket::eHungUp))) {
                const EFinish finish = FinishWrite();
                if (finish != eNotYet)
                    return finish == eFinished;
            }
            if ((ready & KSocket::eHungUp) || (!infinite && left <= 0))
                return false;
        }
    }

    // Moves what the last finished read brought into the queue.
    void KeepFinishedRead()
    {
        if (mReadOp.mBuffer && mReadOp.mTransferred)
            mReceived.Append(mReadOp.mBuffer, mReadOp.mTransferred);
        mReadOp.mTransferred = 0;
    }

    void Drain()
    {
        for (size_t available = mPipe.Available(); available > 0; available = mPipe.Available()) {
            const size_t chunk = std::min(available, kDrainChunk);
            char* room = mReceived.Grow(chunk);
            const long received = mPipe.Receive(room, chunk);
            mReceived.Shrink(chunk - static_cast<size_t>(std::max(received, 0L)));
            if (received <= 0)
                return;
        }
    }

    // A read left pending into the caller's buffer moves to the pipe's own byte: nothing has
    // arrived in it yet, and the buffer is the caller's again once Read returns.
    void AbandonRead(const char* buffer, size_t size)
    {
        KOperation& op = mReadOp;
        if (op.mPending && op.mBuffer >= buffer && op.mBuffer < buffer + size) {
            op.mBuffer = &mProbeByte;
            op.mSize = 1;
        }
    }

    // The rest of an unfinished write is dropped: its bytes are the caller's.
    void AbandonWrite()
    {
        if (!mWriteOp.mPending)
            return;
        const bool open = mWriteOp.mOpen;
        mWriteOp.Reset(open);
    }

    void Close()
    {
        mPipe.Close();
        mReadOp.Reset(false);
        mWriteOp.Reset(false);
        mReceived.Clear();
    }
};

KZelNamedPipe::KZelNamedPipe() : mImpl(ZelSdkAllocObject<KImpl>()) {}

KZelNamedPipe::KZelNamedPipe(const char* name, CommMode mode) : KZelNamedPipe() { Open(name, mode); }

KZelNamedPipe::~KZelNamedPipe() { ZelSdkFreeObject(mImpl); }

bool KZelNamedPipe::Open(const char* name, CommMode mode)
{
    if (!mImpl || !name || !*name)
        return false;
    KImpl& d = *mImpl;
    d.Close();
    bool opened = false;
    if (mode == eServer)
        opened = d.mPipe.Serve(name, d.mServerWaitMs);
    else if (mode == eClient)
        opened = d.mPipe.Connect(name);
    if (opened) {
        d.mReadOp.Reset(true);
        d.mWriteOp.Reset(true);
    }
    return d.IsConnected();
}

void KZelNamedPipe::Close()
{
    if (mImpl)
        mImpl->Close();
}

bool KZelNamedPipe::IsValid() const { return mImpl && mImpl->IsValid(); }

bool KZelNamedPipe::IsConnected() const { return mImpl && mImpl->IsConnected(); }

bool KZelNamedPipe::IsDataAvailable(int timeoutMs) const
{
    if (!mImpl)
        return false;
    KImpl& d = *mImpl;
    if (d.mReceived.Size() > 0 || d.mReadOp.mTransferred != 0)
        return true;
    if (!d.mReadOp.mPending && !d.StartRead(&d.mProbeByte, 1))
        return false;
    if (d.mReadOp.mPending)
        d.WaitPending(timeoutMs);
    return !d.mReadOp.mPending && d.mReadOp.mTransferred != 0;
}

int KZelNamedPipe::Read(void* buffer, int size) const
{
    if (!mImpl || !buffer || size <= 0)
        return 0;
    KImpl& d = *mImpl;
    // Bytes already taken in are delivered even after the peer has gone.
    if (!d.IsValid() && d.mReceived.Size() == 0)
        return 0;
    char* out = static_cast<char*>(buffer);
    size_t delivered = d.mReceived.Take(out, static_cast<size_t>(size));
    size_t remaining = static_cast<size_t>(size) - delivered;
    while (remaining > 0) {
        KOperation& op = d.mReadOp;
        if (!op.mPending) {
            const size_t finished = op.mTransferred;
            const char* from = op.mBuffer;
            op.mTransferred = 0;
            const size_t taken = std::min(finished, remaining);
            if (taken && from != out + delivered)
                std::memmove(out + delivered, from, taken);
            delivered += taken;
            remaining -= taken;
            if (finished > taken) {
                d.mReceived.Append(from + taken, finished - taken);
                break;
            }
            if (remaining > 0 && !d.StartRead(out + delivered, remaining))
                break;
        }
        if (op.mPending && !d.WaitPending(kInfinite))
            break;
    }
    d.AbandonRead(out, static_cast<size_t>(size));
    return static_cast<int>(delivered);
}

int KZelNamedPipe::Write(const void* data, int size) const
{
    if (!mImpl || !data || size <= 0 || !mImpl->IsConnected())
        return 0;
    KImpl& d = *mImpl;
    const char* next = static_cast<const char*>(data);
    size_t left = static_cast<size_t>(size);
    size_t written = 0;
    do {
        // Take in what the peer sends, and keep a read going while the write waits, so that
        // a peer writing to us as well is never stuck.
        if (!d.mReadOp.mPending) {
            d.KeepFinishedRead();
            bool reading = d.StartRead(&d.mProbeByte, 1);
            for (; reading && !d.mReadOp.mPending; reading = d.StartRead(&d.mProbeByte, 1)) {
                d.KeepFinishedRead();
                d.Drain();
            }
            if (!reading)
                break;
        }
        if (!d.mWriteOp.mPending) {
            // A finished write is counted on the next pass.
            const size_t sent = d.mWriteOp.mTransferred;
            d.mWriteOp.mTransferred = 0;
            written += sent;
            left -= sent;
            next += sent;
            if (left > 0 && !d.StartWrite(next, left))
                break;
        }
        if (d.mWriteOp.mPending && !d.WaitPending(kInfinite))
            break;
    } while (left > 0);
    d.AbandonWrite();
    return static_cast<int>(written);
}

void SetNamedPipeServerWait(KZelNamedPipe& pipe, int milliseconds)
{
    if (pipe.mImpl)
        pipe.mImpl->mServerWaitMs = milliseconds;
}

bool ConnectNamedPipePair(KZelNamedPipe& first, KZelNamedPipe& second)
{
    if (!first.mImpl || !second.mImpl)
        return false;
    first.Close();
    second.Close();
    if (!KSocket::ConnectPair(first.mImpl->mPipe, second.mImpl->mPipe))
        return false;
    for (KZelNamedPipe* pipe : {&first, &second}) {
        pipe->mImpl->mReadOp.Reset(true);
        pipe->mImpl->mWriteOp.Reset(true);
    }
    return true;
}

} // namespace zelsdk_2012_0
