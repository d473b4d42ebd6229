#ifndef ZEL_COMPONENTS_IFF_FLIB_VQIFFFILE_H
#define ZEL_COMPONENTS_IFF_FLIB_VQIFFFILE_H

#include "components/vqCache/vqifftag.h"

#include <cstddef>
#include <cstdint>

namespace zelsdk_2012_0 {

struct FlFile;
class vqIffFile;

/// Hooks called while a vqIffFile is parsed. Only the family chosen by SetKind is called; every
/// hook does nothing (0) unless overridden. Group hooks get the tag and form type, chunk hooks
/// the tag and size.
class vqIffParserCallback
{
public:
    virtual ~vqIffParserCallback();
    virtual int OnList1(vqIffFile* file, const vqIffTag* tag, const vqIffTag* type);
    virtual int OnForm1(vqIffFile* file, const vqIffTag* tag, const vqIffTag* type);
    virtual int OnChunk1(vqIffFile* file, const vqIffTag* tag, uint32_t size);
    virtual int OnList2(vqIffFile* file, const vqIffTag* tag, const vqIffTag* type);
    virtual int OnForm2(vqIffFile* file, const vqIffTag* tag, const vqIffTag* type);
    virtual int OnChunk2(vqIffFile* file, const vqIffTag* tag, uint32_t size);
    virtual int OnList3(vqIffFile* file, const vqIffTag* tag, const vqIffTag* type);
    virtual int OnForm3(vqIffFile* file, const vqIffTag* tag, const vqIffTag* type);
    virtual int OnChunk3(vqIffFile* file, const vqIffTag* tag, uint32_t size);
    virtual int OnList4(vqIffFile* file, const vqIffTag* tag, const vqIffTag* type);
    virtual int OnForm4(vqIffFile* file, const vqIffTag* tag, const vqIffTag* type);
    virtual int OnChunk4(vqIffFile* file, const vqIffTag* tag, uint32_t size);

    /// Chooses the hook family, 1 to 4; false (nothing changed) for any other kind.
    bool SetKind(int kind);

    int fKind = 0;
};

/// A group hook of vqIffParserCallback, as recorded in vqIffFile::fFormMethod and fListMethod.
typedef int (vqIffParserCallback::*vqIffGroupMethod)(vqIffFile*, const vqIffTag*, const vqIffTag*);
/// Plain functions called while parsing when no callback object is set.
typedef int (*vqIffGroupFunction)(vqIffFile* file, const vqIffTag* tag, const vqIffTag* type);
typedef int (*vqIffChunkFunction)(vqIffFile* file, const vqIffTag* tag, uint32_t size);

/// Methods that forward to the IFF library, the file first.
class vqFlibWrapper
{
public:
    virtual ~vqFlibWrapper();
    int BeginChunk(FlFile* file, vqIffTag tag, int64_t size);
    int EndChunk(FlFile* file);
    int WriteChunk(FlFile* file, vqIffTag tag, int64_t size, const void* data);
    int WritePrefixedChunk(FlFile* file, vqIffTag tag, int64_t size, const void* data, uint32_t prefix);
    int BeginGroup(FlFile* file, vqIffTag tag, vqIffTag type);
    int EndGroup(FlFile* file);
    int ReadChunkHeader(FlFile* file, vqIffTag* tag, uint32_t* size);
    void* ReadChunk(FlFile* file, vqIffTag* tag, uint32_t* size);
    int EnterGroup(FlFile* file, vqIffTag* tag, vqIffTag* type);
    int SkipGroup(FlFile* file);

    int fValue = 0;
};

/// One chunk held back by the buffered write mode.
struct vqIffBuffer
{
    vqIffTag fTag;
    unsigned char* fData = nullptr; ///< from the SDK allocator
    size_t fUsed = 0;
    size_t fCapacity = 0;

    /// Index of the innermost open chunk buffer, -1 when none.
    static int fsIndex;
};

/// One IFF file of the cache library: opening, writing groups and chunks, reading prefixed
/// chunks, parsing with hooks, copying items, and a process-wide buffered write mode that writes
/// a whole group with exact sizes (one thread writing one file at a time).
class vqIffFile
{
public:
    vqIffFile();
    /// Opens the plain file of exactly this name (a and b are ignored).
    vqIffFile(const char* name, const char* mode, int a = 0, int b = 0);
    virtual ~vqIffFile();
    vqIffFile(const vqIffFile&) = delete;
    vqIffFile& operator=(const vqIffFile&) = delete;

    /// Opens the plain file of exactly this name, never interpreting it; an open file is closed first.
    bool Open(const char* name, const char* mode, int a = 0, int b = 0);
    bool Reopen(const char* name, const char* mode);
    /// The library's close result; -1 when no file is open.
    int Close();
    int Abort();
    FlFile* GetFile() const { return fFile; }

    static void SetBuffered(bool on);
    static bool IsBuffered();
    static void ReleaseBuffers();

    int BeginGroup(vqIffTag tag, vqIffTag type);
    int EndGroup();
    /// A negative size is unknown.
    int BeginChunk(vqIffTag tag, int64_t size);
    int EndChunk();
    /// Bytes written (0 on failure, FlGetError tells why).
    size_t Write(const void* data, size_t n);
    int WriteString(const char* text);
    /// Buffered: at most n characters of the text and a zero; unbuffered: the whole text and its zero.
    int WriteString(const char* text, size_t n);
    /// Always written directly, even in buffered mode.
    int WriteChunk(vqIffTag tag, int64_t size, const void* data);
    /// A chunk of n + 4 bytes: the prefix as it stands in memory, then the data.
    int WritePrefixedChunk(vqIffTag tag, int64_t n, const void* data, uint32_t prefix);

    /// The next plain chunk's data after its 4-byte prefix (in the file's read buffer); null when
    /// no plain chunk of at least 4 bytes comes.
    const unsigned char* ReadPrefixedChunk(vqIffTag* tag, uint32_t* size, uint32_t* prefix);
    /// The same in a new block: the caller frees (ZelSdkFree) the pointer 4 bytes before the result.
    unsigned char* ReadPrefixedChunkCopy(vqIffTag* tag, uint32_t* size, uint32_t* prefix);
    int SkipGroup();
    /// Walks the rest of the current group (or file) calling the hooks: 1 at its end, else the
    /// value that stopped the walk.
    int Parse();
    /// Copies the next item into another file: 0 copied, 1 at the end of the current group, else
    /// the error of the step that failed.
    int CopyItem(vqIffFile& destination);

    /// Read a big-endian 32-bit value, a byte or a flag (byte 1) and lower the remaining count;
    /// null (nothing read) when fewer bytes remain.
    static const unsigned char* TakeInt32(const unsigned char* buffer, int* remaining, int32_t* value);
    static const unsigned char* TakeChar(const unsigned char* buffer, int* remaining, char* value);
    static const unsigned char* TakeBool(const unsigned char* buffer, int* remaining, bool* value);

    void SetFormFunction(vqIffGroupFunction function) { fFormFunction = function; }
    void SetListFunction(vqIffGroupFunction function) { fListFunction = function; }
    void SetChunkFunction(vqIffChunkFunction function) { fChunkFunction = function; }
    /// A callback object replaces the functions; its group methods must be named for the kinds of
    /// group met (a missing one stops the walk with error 42).
    void SetCallback(vqIffParserCallback* callback, vqIffGroupMethod formMethod, vqIffGroupMethod listMethod);

    vqIffGroupMethod fFormMethod = nullptr;
    vqIffGroupMethod fListMethod = nullptr;

    static bool fInGroup;

private:
    int ParseLevel();
    int CallChunkHook(vqIffTag tag, uint32_t size);
    int Overflow();
    vqIffBuffer* OpenBuffer();

    FlFile* fFile = nullptr;
    vqIffGroupFunction fFormFunction = nullptr;
    vqIffGroupFunction fListFunction = nullptr;
    vqIffChunkFunction fChunkFunction = nullptr;
    vqIffParserCallback* fCallback = nullptr;
    vqFlibWrapper fWrapper;
};

} // namespace zelsdk_2012_0

#endif
