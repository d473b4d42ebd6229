#ifndef ZEL_CORE_KFILE_H
#define ZEL_CORE_KFILE_H

#include "core/kstring.h"

#include <cstdint>
#include <cstdio>

namespace zelsdk_2012_0 {

// Fixed underlying types: a caller's out-of-range value is a value to refuse, not undefined.
enum kFileMode : int { kRead = 0, kWrite = 1, kReadWrite = 2, kAppend = 3 };
enum kSeekPos : int { kSeekBegin = 0, kSeekCurrent = 1, kSeekEnd = 2 };

/// Reads one line of at most size - 1 characters; a line ends after "\n", "\r\n" or a lone "\r"
/// and keeps its end. Always zero-terminated; null at the end of the stream or for size <= 0.
char* KFgets(char* buffer, int size, std::FILE* stream);
/// Opens the UTF-8 name with a C mode text; true when a stream came back.
bool WideCharFileOpen(std::FILE*& stream, const char* name, const char* mode);

/// A file on disk through the C library's buffered streams; names are UTF-8 and opened by
/// their exact bytes. Positions are 64-bit. Failures answer false, 0, null or -1.
class KFile
{
public:
    KFile();
    virtual ~KFile();
    KFile(const KFile&) = delete;
    KFile& operator=(const KFile&) = delete;

    /// Opens with a C mode text ("rb", "w+t", ...). An open file is closed first. The name is
    /// kept even when the open fails.
    virtual bool Open(const char* name, const char* mode);
    /// kRead "r", kWrite "w", kReadWrite "w+", kAppend "a", then "t" or "b"; through the text form.
    virtual bool Open(const char* name, kFileMode mode, bool text);
    /// True when nothing was open; else whether every buffered byte reached the file.
    virtual bool Close();

    virtual uint64_t Read(void* data, uint64_t count);
    /// A line (as KFgets) or, with word, one whitespace-delimited word of at most size - 1
    /// characters (the rest of a longer word is left for the next read).
    virtual char* ReadString(char* buffer, int size, bool word);
    // Each stores the value only when all its bytes were read, and answers what the variable holds.
    virtual int ReadInt32(int* value, bool swap = false);
    virtual unsigned int ReadUInt32(unsigned int* value, bool swap = false);
    virtual short ReadInt16(short* value, bool swap = false);
    virtual unsigned short ReadUInt16(unsigned short* value, bool swap = false);
    virtual char ReadChar(char* value);
    virtual unsigned char ReadUChar(unsigned char* value);
    virtual uint64_t Write(const void* data, uint64_t count);

    /// Any other origin counts as kSeekBegin. A target before the start is refused.
    virtual void Seek(kSeekPos origin, long offset);
    virtual long GetPosition() const;
    virtual void SetPosition(long position);
    virtual bool IsOpened() const;
    virtual const KString& GetFullFileName();
    /// The mode of the last successful open (from its mode text).
    virtual kFileMode GetFileMode() const;
    virtual int GetError();
    virtual void ClearError();
    virtual bool EndOfFile();
    /// Formats (under the "C" locale, however long the text) and writes through Write.
    virtual void Format(const char* format, ...);
    /// 0 on success, -1 otherwise.
    virtual int Truncate(uint64_t size);
    /// A disk file has no memory block: size 0, null.
    virtual void* GetMemoryFileInfo(uint32_t& size);

    /// 0 on success, -1 on failure.
    static int Remove(KString name);
    static int Rename(KString from, KString to);

protected:
    std::FILE* GetStream() const;
    /// Reads exactly count bytes through Read into value, reversing them when swap is set;
    /// the value is left alone after a short read.
    bool ReadNumber(void* value, size_t count, bool swap);

    kFileMode mFileMode;
    KString mFullFileName;

private:
    struct KFileHandle;
    KFileHandle* mHandle;
};

/// The same operations over a block of memory. The block belongs to the caller; a growable
/// file replaces it through ZelSdkRealloc, so the caller takes the current block back through
/// GetMemoryFileInfo. Data is limited to 2147483647 bytes.
class KMemoryFile : public KFile
{
public:
    KMemoryFile();
    ~KMemoryFile() override;

    /// Fails for a null buffer unless the size is 0 and the file is growable.
    virtual bool Open(void* buffer, uint64_t size, bool growable);
    /// One line, ended as KFgets ends it.
    virtual char* ReadString(char* buffer, int size);

    bool Close() override;
    uint64_t Read(void* data, uint64_t count) override;
    char* ReadString(char* buffer, int size, bool word) override;
    int ReadInt32(int* value, bool swap = false) override;
    unsigned int ReadUInt32(unsigned int* value, bool swap = false) override;
    short ReadInt16(short* value, bool swap = false) override;
    unsigned short ReadUInt16(unsigned short* value, bool swap = false) override;
    char ReadChar(char* value) override;
    unsigned char ReadUChar(unsigned char* value) override;
    /// A fixed file writes what fits; a growable one grows by max(capacity, missing + 1).
    uint64_t Write(const void* data, uint64_t count) override;
    /// The target is clamped to 0 .. length.
    void Seek(kSeekPos origin, long offset) override;
    long GetPosition() const override;
    /// Taken only within 0 .. length.
    void SetPosition(long position) override;
    bool IsOpened() const override;
    int GetError() override { return 0; }
    void ClearError() override {}
    bool EndOfFile() override;
    void* GetMemoryFileInfo(uint32_t& size) override;

    uint64_t GetCapacity() const { return mCapacity; }

private:
    // A memory file is never opened by name.
    bool Open(const char* name, const char* mode) override;
    bool Open(const char* name, kFileMode mode, bool text) override;

    uint64_t Remaining() const { return mLength - mPosition; }
    bool Grow(uint64_t needed);

    unsigned char* mBuffer;
    uint64_t mCapacity;
    uint64_t mLength;
    uint64_t mPosition;
    bool mGrowable;
};

/// A disk file with a read or a write cache of its own in front of it; which one is chosen
/// by the mode text at open ("r" anywhere: read). The cache size counts in kilobytes.
class KCachedFile : public KFile
{
public:
    KCachedFile();
    ~KCachedFile() override;

    using KFile::Open;
    bool Open(const char* name, const char* mode) override;
    /// Writes out the cache and releases it; false when a byte could not be written. The file
    /// itself stays open until the object is destroyed.
    bool Close() override;
    uint64_t Read(void* data, uint64_t count) override;
    char* ReadString(char* buffer, int size, bool word) override;
    int ReadInt32(int* value, bool swap = false) override;
    unsigned int ReadUInt32(unsigned int* value, bool swap = false) override;
    short ReadInt16(short* value, bool swap = false) override;
    unsigned short ReadUInt16(unsigned short* value, bool swap = false) override;
    char ReadChar(char* value) override;
    unsigned char ReadUChar(unsigned char* value) override;
    /// Answers the bytes accepted: short when the file refused some of them.
    uint64_t Write(const void* data, uint64_t count) override;
    void Seek(kSeekPos origin, long offset) override;
    long GetPosition() const override;
    void SetPosition(long position) override;
    bool EndOfFile() override;

    /// Takes effect at the next open: 0 gives 8 KB, anything above 32 KB gives 32 MB.
    virtual void SetCacheSize(uint64_t kilobytes);
    virtual uint64_t GetCacheSize() const;

private:
    bool Flush();
    void DropReadCache();
    void Settle();
    void ReleaseCache();
    uint64_t Logical() const;
    uint64_t WriteToFile(const void* data, uint64_t count);

    uint64_t mCacheSize;
    unsigned char* mCache;
    bool mCacheHasData;
    uint64_t mCachePosition;
    uint64_t mFill;
    uint64_t mFileOffset;
};

/// The public file that format readers and writers hold: a plain KFile behind it.
class KZelFile
{
public:
    enum eFileMode : int { eRead = kRead, eWrite = kWrite, eReadWrite = kReadWrite, eAppend = kAppend };
    enum eSeekPos : int { eBegin = kSeekBegin, eCurrent = kSeekCurrent, eEnd = kSeekEnd };

    KZelFile();
    virtual ~KZelFile();
    KZelFile(const KZelFile&) = delete;
    KZelFile& operator=(const KZelFile&) = delete;

    bool Open(const char* name, eFileMode mode, bool text);
    bool Open(const char* name, const char* mode);
    bool IsOpened() const;
    bool Close();
    uint64_t Read(void* data, uint64_t count);
    char* ReadString(char* buffer, int size, bool word);
    int ReadInt32(int* value, bool swap = false);
    unsigned int ReadUInt32(unsigned int* value, bool swap = false);
    short ReadInt16(short* value, bool swap = false);
    unsigned short ReadUInt16(unsigned short* value, bool swap = false);
    char ReadChar(char* value);
    unsigned char ReadUChar(unsigned char* value);
    uint64_t Write(const void* data, uint64_t count);
    /// Writes the formatted text unchanged (a "%" in it stays a "%").
    void Format(const char* format, ...);
    void Seek(eSeekPos origin, long offset);
    long GetPosition() const;
    void SetPosition(long position);
    bool EndOfFile();
    eFileMode GetFileMode() const;
    int GetError();
    void ClearError();
    int Truncate(uint64_t size);
    const char* GetFullFileName();

    static int Remove(const char* name);
    static int Rename(const char* from, const char* to);

private:
    KFile* mFile;
};

} // namespace zelsdk_2012_0

#endif
