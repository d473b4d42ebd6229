#ifndef ZEL_FILEIO_KENCRYPTEDFILE_H
#define ZEL_FILEIO_KENCRYPTEDFILE_H

#include "fileio/kchainedfile.h"

#include <cstdint>

namespace zelsdk_2012_0 {

class KZelTwofish;

/// The layer that enciphers the encrypted part of a binary scene file: every byte from start
/// on passes through Twofish, 16 bytes (one block) at a time, each block on its own, with the
/// 16-byte key the file carries in clear in front of that part. So the encrypted form hides
/// nothing from anyone who has the format: it keeps a file from being read by eye, no more.
///
/// Bytes reach the layer below only when a block is flushed (on moving to another block and
/// on Close), so an enciphered file always ends on a whole block after start.
class KEncryptedFile : public KChainedFile
{
public:
    /// key points to 16 bytes. A layer built in a mode other than eClosed over an open next
    /// layer starts at that layer's position.
    KEncryptedFile(const char* key, int start, KChainedFile* next, EMode mode, bool ownsNext);
    ~KEncryptedFile() override;

    using KChainedFile::Open;
    /// Opens below (read for a mode text with 'r', else read and write), then stands at start.
    bool Open(const char* name, const char* modeText, unsigned int cacheSize) override;
    bool Open(const char* name, kFileMode mode, bool text, unsigned int cacheSize) override;
    /// Flushes the cached block of a layer in write mode; false when that or the close failed.
    bool Close() override;

    /// Stops early, without an error, at the end of the last block; nothing before start.
    uint64_t Read(void* buffer, uint64_t count) override;
    /// One line of at most size - 1 bytes, read a byte at a time; null when a byte is missing.
    char* ReadString(char* buffer, int size) override;
    /// Takes every byte (nothing before start); they are enciphered when their block is flushed.
    uint64_t Write(const void* buffer, uint64_t count) override;
    /// From the end: the physical end of the layer below.
    void Seek(kSeekPos from, long offset) override;
    long GetPosition() const override;
    void SetPosition(long position) override;

private:
    enum EAccess : int { eNone = 0, eReadAccess = 1, eWriteAccess = 2 };

    int64_t GetNearestBlockIndex(int64_t offset) const;
    int64_t GetBlockBoundary(int64_t block) const;
    int GetOffsetInBlock(int64_t offset) const;
    bool FollowsLastTransfer(int64_t block, EAccess access) const;
    void FetchBlock(int64_t block);
    bool FlushBlock(int64_t block);
    void FindLastBlockIndex();
    bool ReadBlock(int64_t block, int offset, int count, unsigned char* destination);
    void WriteBlock(int64_t block, int offset, int count, const unsigned char* source);
    void Encrypt(const unsigned char* in, unsigned char* out) const;
    void Decrypt(const unsigned char* in, unsigned char* out) const;
    /// The layer's state at construction and at every open.
    void Restart();

    EAccess mLastAccess;
    int64_t mPosition;
    int64_t mCachedBlock;
    int64_t mLastTransferredBlock;
    int64_t mLastBlock;
    unsigned char mPlain[16];
    unsigned char mCipher[16];
    KZelTwofish* mTwofish;
};

} // namespace zelsdk_2012_0

#endif
