/*
 * Enciphers and deciphers between the caller and the layer below, holding one block in clear in
 * mPlain. Read and Write cut a request at block edges and go through ReadBlock and WriteBlock,
 * which change the cached block by way of FetchBlock and FlushBlock. mPosition is the position the
 * caller sees, while the layer below stands wherever the last transfer or seek left it. The
 * destructor writes nothing, so Close has to be called after writing.
 */
#include "fileio/kencryptedfile.h"

#include "core/kzelmemoryallocator.h"
#include "fileio/kzeltwofish.h"

#include <algorithm>
#include <cstring>

namespace zelsdk_2012_0 {

namespace {

constexpr int kBlockSize = 16;

} // namespace

KEncryptedFile::KEncryptedFile(const char* key, int start, KChainedFile* next, EMode mode, bool ownsNext)
    : KChainedFile(start, next, mode, ownsNext), mTwofish(ZelSdkAllocObject<KZelTwofish>())
{
    // This puts mPosition at start; the open next layer tested below may then replace that with
    // its own position.
    Restart();
    if (mTwofish && key)
        mTwofish->SetKey(reinterpret_cast<const unsigned char*>(key));
    if (mode != eClosed && next && next->IsOpened()) {
        mPosition = next->GetPosition();
        FindLastBlockIndex();
    }
}

KEncryptedFile::~KEncryptedFile()
{
    std::memset(mPlain, 0, sizeof mPlain);
    ZelSdkFreeObject(mTwofish);
}

void KEncryptedFile::Restart()
{
    mLastAccess = eNone;
    mPosition = GetStart();
    // In these three indices -1 stands for no block, since real blocks count from 0.
    mCachedBlock = -1;
    mLastTransferredBlock = -1;
    mLastBlock = -1;
    std::memset(mPlain, 0, sizeof mPlain);
    std::memset(mCipher, 0, sizeof mCipher);
}

// Blocks.

int64_t KEncryptedFile::GetNearestBlockIndex(int64_t offset) const { return (offset - GetStart()) / kBlockSize; }

// With a start of 100, block 2 begins at 132, and offset 137 is byte 5 of that block.
int64_t KEncryptedFile::GetBlockBoundary(int64_t block) const { return block * kBlockSize + GetStart(); }

int KEncryptedFile::GetOffsetInBlock(int64_t offset) const
{
    return static_cast<int>((offset - GetStart()) % kBlockSize);
}

void KEncryptedFile::Encrypt(const unsigned char* in, unsigned char* out) const
{
    // Without a cipher object the output stays as it was. Read and Write return before they get
    // here in that case.
    if (mTwofish)
        mTwofish->Encrypt(in, out);
}

void KEncryptedFile::Decrypt(const unsigned char* in, unsigned char* out) const
{
    if (mTwofish)
        mTwofish->Decrypt(in, out);
}

void KEncryptedFile::FindLastBlockIndex()
{
    const long remembered = KChainedFile::GetPosition();
    KChainedFile::Seek(kSeekEnd, 0);
    const int64_t size = KChainedFile::GetPosition();
    // With a start of 100, a size of 132 gives last block 1, and a size of 133 gives block 2,
    // which holds a single byte.
    mLastBlock = size <= GetStart() ? -1 : (size - 1 - GetStart()) / kBlockSize;
    KChainedFile::SetPosition(remembered);
}

// Going on from the block just transferred the same way needs no seek below; -1 is no block.
bool KEncryptedFile::FollowsLastTransfer(int64_t block, EAccess access) const
{
    return mLastAccess == access && mLastTransferredBlock >= 0 && mLastTransferredBlock == block - 1;
}

void KEncryptedFile::FetchBlock(int64_t block)
{
    // ReadBlock refuses such a block beforehand, so this serves WriteBlock: the unwritten rest of
    // a new block becomes zeros. Nothing below moves, so the transfer state stays as it is.
    if (block > mLastBlock) {
        std::memset(mPlain, 0, sizeof mPlain);
        return;
    }
    if (!FollowsLastTransfer(block, eReadAccess))
        KChainedFile::SetPosition(static_cast<long>(GetBlockBoundary(block)));
    const uint64_t read = KChainedFile::Read(mCipher, kBlockSize);
    if (read < kBlockSize) {
        // A cut last block: what is missing counts as zeros, and where the layer below
        // stands is no longer known.
        std::memset(mCipher + read, 0, kBlockSize - read);
        mLastTransferredBlock = -1;
    } else {
        mLastTransferredBlock = block;
    }
    // Recording the kind of access makes a change between reading and writing go through
    // SetPosition, even for consecutive blocks.
    mLastAccess = eReadAccess;
    Decrypt(mCipher, mPlain);
}

bool KEncryptedFile::FlushBlock(int64_t block)
{
    Encrypt(mPlain, mCipher);
    if (!FollowsLastTransfer(block, eWriteAccess))
        KChainedFile::SetPosition(static_cast<long>(GetBlockBoundary(block)));
    // This class's own Write would encipher the bytes again. After a failure the place below is
    // unknown, so the next transfer has to seek.
    if (WriteBelow(mCipher, kBlockSize) < kBlockSize) {
        mLastTransferredBlock = -1;
        return false;
    }
    mLastTransferredBlock = block;
    mLastAccess = eWriteAccess;
    // Writing past the old end makes the new block readable.
    mLastBlock = std::max(mLastBlock, block);
    return true;
}

bool KEncryptedFile::ReadBlock(int64_t block, int offset, int count, unsigned char* destination)
{
    if (block > mLastBlock)
        return false;
    if (block != mCachedBlock) {
        FetchBlock(block);
        mCachedBlock = block;
    }
    std::memcpy(destination, mPlain + offset, static_cast<size_t>(count));
    return true;
}

void KEncryptedFile::WriteBlock(int64_t block, int offset, int count, const unsigned char* source)
{
    if (block != mCachedBlock) {
        // The old block goes out first because fetching the new one overwrites mPlain. A failed
        // flush is not returned here, but WriteBelow remembers it for GetError.
        if (mCachedBlock >= 0)
            FlushBlock(mCachedBlock);
        // A block written in part keeps the rest of what it held.
        if (offset != 0 || count < kBlockSize)
            FetchBlock(block);
        mCachedBlock = block;
    }
    std::memcpy(mPlain + offset, source, static_cast<size_t>(count));
}

// Opening and closing.

bool KEncryptedFile::Open(const char* name, kFileMode mode, bool text, unsigned int cacheSize)
{
    Restart();
    // Writing needs read access too, because a block changed in part is fetched before it goes out
    // again.
    if (!KChainedFile::Open(name, mode != kRead ? kReadWrite : kRead, text, cacheSize))
        return false;
    FindLastBlockIndex();
    // The qualified call moves only the layer below; Restart has already put mPosition at start.
    KChainedFile::SetPosition(GetStart());
    return true;
}

bool KEncryptedFile::Open(const char* name, const char* modeText, unsigned int cacheSize)
{
    if (!modeText)
        return false;
    return Open(name, std::strchr(modeText, 'r') ? kRead : kReadWrite, std::strchr(modeText, 't') != nullptr,
                cacheSize);
}

bool KEncryptedFile::Close()
{
    bool flushed = true;
    // Both the mode test and the flush must precede the base Close, which resets the mode and
    // closes the file.
    if (GetMode() == eWrite && mCachedBlock >= 0)
        flushed = FlushBlock(mCachedBlock);
    mCachedBlock = -1;
    const bool closed = KChainedFile::Close();
    return flushed && closed;
}

// Transfers.

uint64_t KEncryptedFile::Read(void* buffer, uint64_t count)
{
    // A position before start would give a negative offset within a block, so it is refused here.
    if (count == 0 || !buffer || !mTwofish || !mTwofish->IsKeyed() || mPosition < GetStart())
        return 0;
    unsigned char* destination = static_cast<unsigned char*>(buffer);
    uint64_t copied = 0;
    while (copied < count) {
        const int64_t block = GetNearestBlockIndex(mPosition);
        const int offset = GetOffsetInBlock(mPosition);
        // Starting at byte 10 of a block, a request for 40 bytes is served in pieces of 6, 16, 16
        // and 2.
        const int n = static_cast<int>(std::min<uint64_t>(count - copied, kBlockSize - offset));
        if (!ReadBlock(block, offset, n, destination + copied))
            break;
        mPosition += n;
        copied += static_cast<uint64_t>(n);
    }
    return copied;
}

char* KEncryptedFile::ReadString(char* buffer, int size)
{
    if (!buffer || size <= 0)
        return nullptr;
    int length = 0;
    // One place is kept for the terminating zero, so a size of 1 reads nothing and gives an empty
    // string.
    while (length < size - 1) {
        char c = 0;
        if (Read(&c, 1) != 1) {
            // The bytes read so far stay in the buffer, terminated, although the result is null.
            buffer[length] = 0;
            return nullptr;
        }
        buffer[length++] = c;
        if (c == '\n')
            break;
    }
    buffer[length] = 0;
    return buffer;
}

uint64_t KEncryptedFile::Write(const void* buffer, uint64_t count)
{
    if (count == 0 || !buffer || !mTwofish || !mTwofish->IsKeyed() || mPosition < GetStart())
        return 0;
    const unsigned char* source = static_cast<const unsigned char*>(buffer);
    uint64_t taken = 0;
    while (taken < count) {
        const int64_t block = GetNearestBlockIndex(mPosition);
        const int offset = GetOffsetInBlock(mPosition);
        const int n = static_cast<int>(std::min<uint64_t>(count - taken, kBlockSize - offset));
        WriteBlock(block, offset, n, source + taken);
        mPosition += n;
        taken += static_cast<uint64_t>(n);
    }
    // The full count is returned even if a flush on the way failed; GetError and Close are where
    // that shows.
    return count;
}

// Positions.

void KEncryptedFile::Seek(kSeekPos from, long offset)
{
    // Any origin other than the current position or the end counts from the beginning of the file,
    // not from start.
    int64_t target = offset;
    if (from == kSeekCurrent) {
        target = mPosition + offset;
    } else if (from == kSeekEnd) {
        KChainedFile::Seek(kSeekEnd, 0);
        target = static_cast<int64_t>(KChainedFile::GetPosition()) + offset;
    }
    SetPosition(static_cast<long>(target));
}

long KEncryptedFile::GetPosition() const
{
    if (!IsOpened())
        return 0;
    // A failure to tell the position below is passed on instead of being hidden by mPosition.
    if (KChainedFile::GetPosition() == -1)
        return -1;
    return static_cast<long>(mPosition);
}

void KEncryptedFile::SetPosition(long position)
{
    if (!IsOpened() || position < 0)
        return;
    // An earlier failure stays visible: a write error lost here would be a failed file
    // reported as written.
    const bool failedBefore = GetError() != 0;
    KChainedFile::SetPosition(position);
    // The layer below may now stand inside a block, so the next transfer must seek to a block
    // boundary. The cached block itself stays valid.
    mLastTransferredBlock = -1;
    // A new error leaves the old position in force. If an error was already pending, a new one
    // cannot be told apart, and the position is accepted.
    if (failedBefore || GetError() == 0)
        mPosition = position;
}

} // namespace zelsdk_2012_0
