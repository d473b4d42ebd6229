#ifndef ZEL_FILEIO_KCHAINEDFILE_H
#define ZEL_FILEIO_KCHAINEDFILE_H

#include "core/kfile.h"
#include "core/kstring.h"

#include <cstddef>
#include <cstdint>

namespace zelsdk_2012_0 {

/// One layer of the stack through which the field engine reads and writes a scene file. A
/// layer passes every operation to the layer below it or, at the bottom of the stack, to one
/// file object: a KFile, a KCachedFile or a KMemoryFile. Subclasses change what passes through.
class KChainedFile
{
public:
    enum EMode : int { eClosed = 0, eRead = 1, eWrite = 2 };

    /// start is where the layer's own data begins; the plain layer ignores it.
    explicit KChainedFile(int start = 0, KChainedFile* next = nullptr, EMode mode = eClosed, bool ownsNext = true);
    virtual ~KChainedFile();
    KChainedFile(const KChainedFile&) = delete;
    KChainedFile& operator=(const KChainedFile&) = delete;

    // Layers live in blocks from the allocation hooks, so that a layer may destroy the layer
    // below it whoever made that one; new answers null when the hooks refuse.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    /// At the bottom: a memory file over the block; a growable block is replaced through
    /// ZelSdkRealloc as writing passes its end, so it must come from the allocation hooks.
    virtual bool Open(void* buffer, uint32_t size, bool growable);
    /// At the bottom: the caller's file, which the layer never destroys. False for null.
    virtual bool Open(KFile* file);
    /// At the bottom: a KCachedFile of cacheSize KiB, or a plain KFile for 0. The mode is read
    /// when the mode text holds 'r', else write.
    virtual bool Open(const char* name, const char* modeText, unsigned int cacheSize);
    virtual bool Open(const char* name, kFileMode mode, bool text, unsigned int cacheSize);
    virtual bool Close();

    virtual uint64_t Read(void* buffer, uint64_t count);
    /// One line of at most size - 1 characters with its end; null at the end of the file.
    virtual char* ReadString(char* buffer, int size);
    virtual uint64_t Write(const void* buffer, uint64_t count);
    virtual void Seek(kSeekPos from, long offset);
    virtual long GetPosition() const;
    virtual void SetPosition(long position);
    virtual bool IsOpened() const;
    virtual const KString& GetFullFileName() const;
    /// Non-zero after a failed read or write, a short write included.
    virtual int GetError();
    virtual void ClearError();
    virtual bool EndOfFile();
    /// Formats under the "C" locale and writes the text, without its terminating zero, through Write.
    virtual void Format(const char* format, ...);
    /// 0 on success, -1 otherwise.
    virtual int Truncate(uint64_t size);
    /// The block and written length of a bottom memory file; null and 0 otherwise.
    virtual void* GetMemoryFileInfo(uint32_t& size);

    EMode GetMode() const { return mMode; }

protected:
    int GetStart() const { return mStart; }
    KChainedFile* GetNext() const { return mNext; }
    /// Writes through the next layer or the file object, remembering a short write.
    uint64_t WriteBelow(const void* buffer, uint64_t count);

private:
    /// Installs a new file object owned by this layer, destroying the one owned before.
    void AdoptFile(KFile* file, bool owned);

    int mStart;
    KChainedFile* mNext;
    EMode mMode;
    bool mOwnsNext;
    KFile* mFile;
    bool mOwnsFile;
    // Memory files never report errors, and a short write is an error wherever it happens.
    bool mShortWrite;
};

} // namespace zelsdk_2012_0

#endif
