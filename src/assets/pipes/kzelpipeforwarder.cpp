#include "assets/pipes/kzelpipeforwarder.h"

#include "assets/pipes/kzelmessageserializer.h"
#include "assets/pipes/kzelnamedpipe.h"
#include "core/kzelmemoryallocator.h"
#include "manager/kzelsdkmanager.h"

#include <cstdint>

namespace zelsdk_2012_0 {

namespace {

const int kInfinite = -1;
// Larger lengths are refused rather than allocated: a log message is far smaller.
const int32_t kLargestFrame = 1048576;

struct KAttachment
{
    KZelNamedPipe* mPipe = nullptr;
};

void PutLength(unsigned char* out, uint32_t length)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(length >> (8 * i));
}

int32_t GetLength(const unsigned char* in)
{
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= static_cast<uint32_t>(in[i]) << (8 * i);
    return static_cast<int32_t>(length);
}

} // namespace

struct KZelPipeForwarder::KImpl : KAttachment
{
};

struct KZelPipeRetransmitter::KImpl : KAttachment
{
};

KZelPipeForwarder::KZelPipeForwarder() : mImpl(ZelSdkAllocObject<KImpl>()) {}

KZelPipeForwarder::KZelPipeForwarder(KZelNamedPipe& pipe) : KZelPipeForwarder() { Open(pipe); }

KZelPipeForwarder::~KZelPipeForwarder() { ZelSdkFreeObject(mImpl); }

bool KZelPipeForwarder::Open(KZelNamedPipe& pipe)
{
    if (mImpl)
        mImpl->mPipe = &pipe;
    return IsValid();
}

void KZelPipeForwarder::Close()
{
    if (mImpl)
        mImpl->mPipe = nullptr;
}

bool KZelPipeForwarder::IsValid() const { return mImpl && mImpl->mPipe && mImpl->mPipe->IsValid(); }

void KZelPipeForwarder::ReceiveLogMessage(KZelMessage* message)
{
    if (mImpl && mImpl->mPipe && message)
        WriteOneMessage(*mImpl->mPipe, *message);
}

bool KZelPipeForwarder::WriteOneMessage(KZelNamedPipe& pipe, KZelMessage& message)
{
    if (!pipe.IsValid())
        return false;
    void* block = nullptr;
    uint32_t length = 0;
    KZelMessageSerializer::Serialize(&message, block, length);
    KZelPointerFreeGuard freeBlock(block);
    if (length == 0)
        return true;
    // The other side would refuse it and drop the connection.
    if (length > static_cast<uint32_t>(kLargestFrame))
        return false;
    unsigned char header[4];
    PutLength(header, length);
    const int size = static_cast<int>(length);
    return pipe.Write(header, 4) == 4 && pipe.Write(block, size) == size;
}

KZelPipeRetransmitter::KZelPipeRetransmitter() : mImpl(ZelSdkAllocObject<KImpl>()) {}

KZelPipeRetransmitter::KZelPipeRetransmitter(KZelNamedPipe& pipe) : KZelPipeRetransmitter() { Open(pipe); }

KZelPipeRetransmitter::~KZelPipeRetransmitter() { ZelSdkFreeObject(mImpl); }

bool KZelPipeRetransmitter::Open(KZelNamedPipe& pipe)
{
    if (mImpl)
        mImpl->mPipe = &pipe;
    return IsValid();
}

void KZelPipeRetransmitter::Close()
{
    if (mImpl)
        mImpl->mPipe = nullptr;
}

bool KZelPipeRetransmitter::IsValid() const { return mImpl && mImpl->mPipe && mImpl->mPipe->IsValid(); }

KZelMessage* KZelPipeRetransmitter::ReadOneMessage(KZelNamedPipe& pipe, int timeoutMs)
{
    // Bytes the pipe took in before its peer went still make frames.
    if (!pipe.IsValid() && !pipe.IsDataAvailable(0))
        return nullptr;
    if (timeoutMs != kInfinite && !pipe.IsDataAvailable(timeoutMs))
        return nullptr;
    unsigned char header[4];
    if (pipe.Read(header, 4) != 4) {
        pipe.Close();
        return nullptr;
    }
    // A frame never has an empty or negative length, nor one this large: the stream is out of
    // step with its frames, and whatever came next would be read from the middle of one.
    const int32_t length = GetLength(header);
    if (length <= 0 || length > kLargestFrame) {
        pipe.Close();
        return nullptr;
    }
    void* block = ZelSdkCalloc(static_cast<size_t>(length), 1);
    if (!block) {
        pipe.Close();
        return nullptr;
    }
    KZelPointerFreeGuard freeBlock(block);
    if (pipe.Read(block, length) != length) {
        pipe.Close();
        return nullptr;
    }
    // A peer that sends what does not parse speaks no frames of ours.
    KZelMessage* message = KZelMessageSerializer::Deserialize(block, length);
    if (!message)
        pipe.Close();
    return message;
}

KZelMessage* KZelPipeRetransmitter::ReadOneMessage(const char* block, int length)
{
    return KZelMessageSerializer::Deserialize(block, length);
}

bool KZelPipeRetransmitter::RetransmitPipeMessage(KZelSdkManager* manager, int timeoutMs)
{
    if (!manager || !mImpl || !mImpl->mPipe)
        return false;
    KZelMessage* message = ReadOneMessage(*mImpl->mPipe, timeoutMs);
    if (!message)
        return false;
    manager->GetMessageEmitter().LogMessage(message);
    return true;
}

} // namespace zelsdk_2012_0
