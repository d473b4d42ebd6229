/*
 * Opens a name as a C stream, a pipe, a copied descriptor or an image held in memory, and gives
 * them all one set of read, write, push-back, seek and close calls. An open goes from NewRecord,
 * which links the record into the open list, to FlOpenRecord, which picks the source from the form
 * of the name and then adds copies, filters or a temporary file. Transfers share one logical
 * position, a write buffer and flags for the last direction used, so reads, writes and seeks must
 * flush or reposition when they switch. Closing finishes pending writing, flushes the buffer,
 * closes the data and frees the record, in that order.
 */
#include "components/iff/FLIB/flfile.h"

#include "components/iff/FLIB/flprivate.h"
#include "components/vqCache/vqcachelibrarylock.h"
#include "core/kzelmemoryallocator.h"
#include "platform/files.h"
#include "platform/processes.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace zelsdk_2012_0 {

namespace {

// FlWrite collects data here while the new total stays below 5,242,880 bytes; a write that would
// reach that goes to the stream directly. The spare bytes are allocated but not counted in
// writeCapacity.
constexpr size_t kWriteBufferCapacity = 0x500000;
constexpr size_t kWriteBufferSpare = 256;

// Constant initialization makes the list usable before the constructors of other static objects
// run. Records are linked through their own node, so a record must leave the list before its
// memory is freed.
FlList gOpenFiles = {nullptr, nullptr, nullptr};
// Files are opened and closed from more than one thread (a cache's read-ahead thread beside
// its reader): the list of open files is changed only under this lock, which lives as long
// as the process.
vqThread::Mutex& OpenFilesLock()
{
    // The mutex is allocated and not destroyed, so a file closed by a static destructor at exit
    // can still take the lock.
    static vqThread::Mutex* const lock = new vqThread::Mutex();
    return *lock;
}

/// An errno the caller had survives the library's successful stream calls.
class ErrnoKeeper
{
public:
    // Keep is called on success paths only. There is no restoring destructor, so an early return
    // after a failure leaves the errno of the failed call for the caller to read.
    ErrnoKeeper() : mSaved(errno) {}
    void Keep() { errno = mSaved; }

private:
    int mSaved;
};

// The C library's mode for a library mode: binary always, '+' kept.
std::string StreamMode(const char* mode, bool create)
{
    // The first letter comes from create, not from mode, and letters the C library does not know
    // are dropped: "r0" becomes "rb" and "r+" becomes "r+b".
    std::string result(1, create ? 'w' : 'r');
    if (std::strchr(mode, '+'))
        result += '+';
    return result + 'b';
}

// Writes all n bytes or reports failure. After a short write caused by EINTR it goes on from the
// first byte not yet taken, so nothing is written twice within the call.
bool WriteStream(std::FILE* stream, const void* data, size_t n)
{
    platform::PipeSignalGuard guard;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    while (n > 0) {
        const size_t written = std::fwrite(bytes, 1, n, stream);
        bytes += written;
        n -= written;
        if (n == 0)
            break;
        // A short count without the error flag also ends the loop, otherwise a stream that takes
        // nothing would be tried forever.
        if (!std::ferror(stream) || errno != EINTR)
            return false;
        std::clearerr(stream);
    }
    return true;
}

// Writes everything up to writeHigh, not just up to writePosition, because a seek back inside the
// buffer leaves valid bytes behind the cursor. On a failed write the buffer keeps its content and
// false is returned with the error set.
bool FlushWriteBuffer(FlFile* file)
{
    if (!file->writeBuffer || file->writeHigh == 0)
        return true;
    ErrnoKeeper keeper;
    if (!WriteStream(file->stream, file->writeBuffer, file->writeHigh)) {
        FlSetErrorInternal(kFlErrSystem);
        return false;
    }
    // This must be worked out before the counters are cleared. With a buffer starting at file
    // offset 100, 50 bytes held and the cursor at 20, the stream ends up at 150 while position is
    // 120, so it has to be moved back to 120.
    const bool movedBack = file->writePosition < file->writeHigh;
    file->writeHigh = 0;
    file->writePosition = 0;
    if (movedBack && !platform::SeekFile(file->stream, file->position, SEEK_SET)) {
        FlSetErrorInternal(kFlErrSystem);
        return false;
    }
    keeper.Keep();
    return true;
}

// The known length only grows, and an unknown length stays unknown however much is transferred.
void RaiseLength(FlFile* file)
{
    if (file->length != kFlUnknownLength && file->position > file->length)
        file->length = file->position;
}

// Reads until n bytes have come, an error occurs or the end of file has outlasted the permitted
// retries. The bytes received before an error are still returned, with the error set, so a caller
// must not take a nonzero count as success.
size_t ReadStream(FlFile* file, unsigned char* out, size_t n)
{
    ErrnoKeeper keeper;
    size_t total = 0;
    bool failed = false;
    while (total < n) {
        const size_t got = std::fread(out + total, 1, n - total, file->stream);
        total += got;
        if (got > 0)
            file->retriesLeft = FlOptionValue(0);
        if (total == n)
            break;
        if (std::ferror(file->stream)) {
            // An interrupted read is repeated at once and does not use up a retry.
            if (errno == EINTR) {
                std::clearerr(file->stream);
                continue;
            }
            FlSetErrorInternal(kFlErrSystem);
            failed = true;
            break;
        }
        // The end of file is tried again after a millisecond, for data that is still being
        // produced. With option 0 set to 3, a stream that stays empty is read four times with
        // three waits between; arriving bytes refill the count. The end flag has to be cleared
        // first because it would otherwise stick.
        if (file->retriesLeft <= 0)
            break;
        --file->retriesLeft;
        std::clearerr(file->stream);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!failed)
        keeper.Keep();
    return total;
}

bool IsStandardName(const char* name)
{
    return !std::strcmp(name, "stdin") || !std::strcmp(name, "stdout") || !std::strcmp(name, "stderr");
}

// Builds a record that is already in the open list but has no data yet. After this succeeds, a
// failed open has to be undone through FreeRecord and not by a plain free. The mode is checked
// before the name, so a call with both wrong reports the mode.
FlFile* NewRecord(const char* name, const char* mode, size_t total, uint32_t flags)
{
    if (!mode || (mode[0] != 'r' && mode[0] != 'w')) {
        FlSetErrorInternal(kFlErrMode);
        return nullptr;
    }
    if (!name || !*name) {
        FlSetErrorInternal(kFlErrNoName);
        return nullptr;
    }
    // total is the size of the whole block, record included. If FlFile took 400 bytes, a total of
    // 500 would leave the caller 100 bytes behind it, and a total of 0 would leave none.
    const size_t room = std::max(total, sizeof(FlFile));
    FlFile* file = static_cast<FlFile*>(ZelSdkCalloc(1, room));
    if (!file) {
        FlSetErrorInternal(kFlErrNoMemory);
        return nullptr;
    }
    FlInitNode(&file->node, name, mode[0] == 'r' ? 1 : 2);
    if (!file->node.name) {
        ZelSdkFree(file);
        FlSetErrorInternal(kFlErrNoMemory);
        return nullptr;
    }
    // The block was zeroed, so the last byte of mode stays a terminator even when a long mode is
    // cut.
    std::strncpy(file->mode, mode, sizeof file->mode - 1);
    file->callerArea = room - sizeof(FlFile);
    file->flags = flags;
    file->top.mask = 1;
    file->top.end = -1;
    // current points into the record itself, so copying a record byte by byte would leave the copy
    // pointing at the old one. FlDetachData sets this up anew for that reason.
    file->current = &file->top;
    FlInitList(&file->blocks);
    FlInitList(&file->records);
    {
        vqScopedLock lock(OpenFilesLock());
        FlAddTail(&gOpenFiles, &file->node);
    }
    return file;
}

// Frees what the record owns but does not close its stream or image: FlCloseData must have run
// before. The lock covers only the change to the shared list.
void FreeRecord(FlFile* file)
{
    FlDropLevels(file);
    ZelSdkFree(file->writeBuffer);
    file->writeBuffer = nullptr;
    ZelSdkFree(file->foundFolder);
    file->foundFolder = nullptr;
    FlClearList(&file->records);
    FlClearList(&file->blocks);
    {
        vqScopedLock lock(OpenFilesLock());
        FlReleaseNode(&file->node);
    }
    ZelSdkFree(file);
}

// Resets the transfer state and derives the access flags from the mode, keeping nothing but
// kFlPlain and kFlFiltered. Flags such as kFlMemory must therefore be set after this call. "r+"
// gives read and write without kFlCreate; "w" gives write and create.
void SetAccessFlags(FlFile* file)
{
    const uint32_t kept = file->flags & (kFlPlain | kFlFiltered);
    uint32_t flags = kept;
    if (file->mode[0] == 'r')
        flags |= kFlRead;
    else
        flags |= kFlWrite | kFlCreate;
    if (std::strchr(file->mode, '+'))
        flags |= kFlRead | kFlWrite;
    file->flags = flags;
    // A buffer that survives a reopen is used again. If the allocation fails the file still works:
    // the capacity is 0, and FlWrite passes its data straight to the stream.
    if ((flags & kFlWrite) && !file->writeBuffer) {
        file->writeBuffer = static_cast<unsigned char*>(ZelSdkMalloc(kWriteBufferCapacity + kWriteBufferSpare));
        file->writeCapacity = file->writeBuffer ? kWriteBufferCapacity : 0;
    }
    file->writeHigh = 0;
    file->writePosition = 0;
    file->position = 0;
    file->retriesLeft = FlOptionValue(0);
}

// The whole of a file read into memory: the "mmap:" form.
bool LoadImage(FlFile* file, const char* name)
{
    std::FILE* stream = platform::OpenFile(name, "rb");
    platform::StreamKind kind;
    uint64_t size = 0;
    if (!stream || !platform::GetStreamKind(stream, kind, size) || kind != platform::StreamKind::kRegular) {
        if (stream)
            std::fclose(stream);
        FlSetErrorInternal(stream ? kFlErrNotAFile : kFlErrSystem);
        return false;
    }
    // An empty file still gets one byte, so that a null pointer here means lack of memory and an
    // empty image opens normally.
    unsigned char* image = static_cast<unsigned char*>(ZelSdkMalloc(size ? size : 1));
    const bool read = image && std::fread(image, 1, size, stream) == size;
    std::fclose(stream);
    if (!read) {
        ZelSdkFree(image);
        FlSetErrorInternal(image ? kFlErrSystem : kFlErrNoMemory);
        return false;
    }
    file->image = image;
    file->size = file->length = static_cast<int64_t>(size);
    // kFlMapped marks the image as owned by the record, and FlCloseData frees it. Images given to
    // FlOpenMemory lack this flag.
    file->flags |= kFlMemory | kFlMapped;
    return true;
}

// A stream opened "r+" continues on a copy of its content.
bool CopyStream(FlFile* file)
{
    // 0 leaves the file a stream, 2 continues on the temporary file, and other values load that
    // temporary file into memory.
    const int copyMode = FlOptionValue(kFlOptionStreamCopy);
    if (copyMode == 0)
        return true;
    const int descriptor = FlOpenTempFile();
    std::FILE* copy = descriptor >= 0 ? platform::OpenDescriptorStream(descriptor, "w+b") : nullptr;
    if (!copy) {
        platform::CloseDescriptor(descriptor);
        FlSetErrorInternal(kFlErrSystem);
        return false;
    }
    unsigned char piece[16384];
    int64_t copied = 0;
    for (;;) {
        // Reading through FlRead also picks up bytes that were pushed back, so the copy starts at
        // the logical position and not at that of the C stream.
        const size_t got = FlRead(file, piece, sizeof piece);
        if (got == 0)
            break;
        if (!WriteStream(copy, piece, got)) {
            std::fclose(copy);
            FlSetErrorInternal(kFlErrSystem);
            return false;
        }
        copied += static_cast<int64_t>(got);
    }
    // A stream without data is an error here, not an empty file.
    if (copied == 0) {
        std::fclose(copy);
        FlSetErrorInternal(kFlErrShortStream);
        return false;
    }
    // The source is closed only after the whole copy has been made, since FlCloseData also ends a
    // child process that may be producing it.
    FlCloseData(file);
    // The file can be repositioned from here on, so the stream flag has to go, or FlSeek would
    // refuse to move backwards. No target is set, so later writes stay in the copy.
    file->flags &= ~(kFlStream | kFlStandard | kFlLastRead | kFlLastWrite);
    file->position = 0;
    file->size = file->length = copied;
    file->pushBackLength = 0;
    if (copyMode == 2) {
        platform::SeekFile(copy, 0, SEEK_SET);
        file->stream = copy;
        return true;
    }
    unsigned char* image = static_cast<unsigned char*>(ZelSdkMalloc(static_cast<size_t>(copied)));
    const bool read = image && platform::SeekFile(copy, 0, SEEK_SET) &&
                      std::fread(image, 1, static_cast<size_t>(copied), copy) == static_cast<size_t>(copied);
    std::fclose(copy);
    if (!read) {
        ZelSdkFree(image);
        FlSetErrorInternal(image ? kFlErrSystem : kFlErrNoMemory);
        return false;
    }
    // As a memory image the file keeps its copied size: FlWrite stores up to that size and reports
    // kFlErrPastChunk for the rest.
    file->image = image;
    file->flags |= kFlMemory | kFlMapped;
    return true;
}

// Decides whether the opened stream can be repositioned and how long it is. It is used for named
// files, standard streams and descriptors, and refuses folders.
bool FinishStreamOpen(FlFile* file)
{
    ErrnoKeeper keeper;
    platform::StreamKind kind;
    uint64_t size = 0;
    if (!platform::GetStreamKind(file->stream, kind, size)) {
        FlSetErrorInternal(kFlErrSystem);
        return false;
    }
    if (kind == platform::StreamKind::kFolder) {
        FlSetErrorInternal(kFlErrNotAFile);
        return false;
    }
    if (kind == platform::StreamKind::kStream) {
        file->flags |= kFlStream;
        file->size = file->length = kFlUnknownLength;
    } else {
        file->size = file->length = static_cast<int64_t>(size);
        // Content in a file opened for creation means that it was not truncated, as with standard
        // output appended to a file. With 300 bytes present, position starts at 300 and the file
        // counts as a stream, so a seek back over the existing bytes is refused.
        if (file->flags & kFlCreate) {
            file->position = static_cast<int64_t>(size);
            if (size > 0)
                file->flags |= kFlStream;
        }
    }
    keeper.Keep();
    return true;
}

bool OpenFdName(FlFile* file, const char* text)
{
    char* end = nullptr;
    // strtol reports overflow through errno, so it must be zero beforehand. The whole text has to
    // be a number: "fd:3" is accepted, while "fd:", "fd:3x" and "fd:-1" give kFlErrNoName.
    errno = 0;
    const long number = std::strtol(text, &end, 10);
    if (!*text || *end || errno || number < 0 || number > INT32_MAX) {
        FlSetErrorInternal(kFlErrNoName);
        return false;
    }
    // A copy: closing the file never closes the caller's descriptor.
    const int copy = platform::DuplicateDescriptor(static_cast<int>(number));
    if (copy < 0) {
        FlSetErrorInternal(kFlErrSystem);
        return false;
    }
    return FlOpenOnDescriptor(file, copy);
}

// Tries the standard names first, then the plain open, then creation, then the search for an
// existing file. With nameForms false, "stdin" is just a file of that name.
bool OpenNamedFile(FlFile* file, const char* name, bool nameForms)
{
    const bool create = (file->flags & kFlCreate) != 0;
    const std::string mode = StreamMode(file->mode, create);
    if (nameForms && IsStandardName(name)) {
        file->stream = !std::strcmp(name, "stdin") ? stdin : !std::strcmp(name, "stdout") ? stdout : stderr;
        // This flag makes FlCloseData flush the stream instead of closing it, since it belongs to
        // the process.
        file->flags |= kFlStandard;
        return true;
    }
    if (file->flags & kFlPlain) {
        bool notRegular = false;
        file->stream = platform::OpenPlainFile(name, mode.c_str(), &notRegular);
        if (!file->stream)
            FlSetErrorInternal(notRegular ? kFlErrNotAFile : kFlErrSystem);
        return file->stream != nullptr;
    }
    if (create) {
        file->stream = platform::OpenFile(name, mode.c_str());
    } else {
        // The folder is put in front of the name as it stands, so an empty one means the name is
        // used unchanged. It is remembered only when it is not empty and the open succeeded.
        const char* folder = FlFindFile(name, file->mode);
        if (!folder)
            return false;
        const std::string full = std::string(folder) + name;
        file->stream = platform::OpenFile(full.c_str(), mode.c_str());
        if (file->stream && *folder)
            file->foundFolder = ZelStrDup(folder);
    }
    if (!file->stream)
        FlSetErrorInternal(kFlErrSystem);
    return file->stream != nullptr;
}

// Looks at the first two bytes and puts them back, so the reader still starts at offset 0. The
// bytes 1F 9D mark the output of compress, and such a file is then read through zcat. Input
// without a single byte fails the open, with an errno that depends on how the file was named.
bool CheckSignature(FlFile* file, bool nameForms, bool fdName)
{
    unsigned char bytes[2];
    const size_t got = FlRead(file, bytes, 2);
    if (got == 0) {
        errno = fdName ? ENOENT : EPIPE;
        FlSetErrorInternal(kFlErrSystem);
        return false;
    }
    FlUnread(file, bytes, got);
    if (nameForms && got == 2 && bytes[0] == 0x1F && bytes[1] == 0x9D)
        return FlOpenPipeText(file, "zcat", "r", true);
    return true;
}

} // namespace

// Serves first opens and reopens alike, so it starts from the stored name and mode and assumes no
// data is attached. On failure it may leave a stream or image behind; the callers clean up with
// FlCloseData and FreeRecord.
bool FlOpenRecord(FlFile* file)
{
    SetAccessFlags(file);
    const bool nameForms = !(file->flags & kFlPlain) && FlOptionValue(kFlOptionNameForms) != 0;
    if (nameForms && file->node.name[0] == '|') {
        // "|sort" is stored as "pipe:sort", so a later reopen without a name finds the same form.
        // The pointer to the name is taken only after this change.
        const std::string rewritten = std::string("pipe:") + (file->node.name + 1);
        if (!FlSetNodeName(&file->node, rewritten.c_str()))
            return false;
    }
    const char* name = file->node.name;
    file->path = name;
    const char* colon = nameForms ? std::strchr(name, ':') : nullptr;
    // A colon in second place belongs to a drive letter, as in "C:\data", and not to a prefix.
    if (colon && name[1] == ':')
        colon = nullptr;
    bool fdName = false;
    bool opened = false;
    if (colon) {
        const std::string prefix(name, colon);
        const char* rest = colon + 1;
        file->path = rest;
        if (prefix == "mmap") {
            // Only the exact mode "r0" loads the whole file into memory. Other modes open the rest
            // of the name as an ordinary file, without looking for further forms in it.
            opened = !std::strcmp(file->mode, "r0") ? LoadImage(file, rest) : OpenNamedFile(file, rest, false);
        } else if (prefix == "pipe") {
            // A pipe is complete after this call, so the checks for signatures, copies and
            // compression below are skipped.
            return FlOpenPipeText(file, rest, file->mode, false);
        } else if (prefix == "fd") {
            fdName = true;
            if (!OpenFdName(file, rest))
                return false;
            opened = true;
        } else if (prefix == "mem") {
            // Memory images come from FlOpenMemory: an address is never taken from text.
            FlSetErrorInternal(kFlErrUnsupported);
            return false;
        } else {
            // The program is the part after '@', or the whole prefix without one: for
            // "x@conv:data" the driver conv is started with the arguments "read" or "write" and
            // "data".
            const size_t at = prefix.find('@');
            const std::string program = at == std::string::npos ? prefix : prefix.substr(at + 1);
            char* folder = FlFindDriver(program.c_str());
            if (folder) {
                const std::string path = std::string(folder) + program;
                ZelSdkFree(folder);
                const char* arguments[] = {path.c_str(), file->flags & kFlCreate ? "write" : "read", rest, nullptr};
                if (!FlOpenPipeInternal(file, arguments, file->mode, false, false))
                    return false;
                file->flags |= kFlDriver;
                return true;
            }
            // Without such a driver the colon is just part of a file name, so path goes back to
            // the full name.
            file->path = name;
            opened = OpenNamedFile(file, name, true);
        }
    } else if (!(file->flags & kFlPlain) && FlOptionValue(kFlOptionMapFiles) && !std::strcmp(file->mode, "r0")) {
        opened = LoadImage(file, name);
    } else {
        opened = OpenNamedFile(file, name, nameForms);
    }
    if (!opened)
        return false;
    // Images got their size when they were loaded, and FlOpenOnDescriptor has already made this
    // check for "fd:" names. Running it again there would set position and flags a second time.
    if (!(file->flags & kFlMemory) && !(fdName) && !FinishStreamOpen(file))
        return false;
    if ((file->flags & kFlStream) && std::strchr(file->mode, '+') && file->mode[0] == 'r' && !CopyStream(file))
        return false;
    // This return ends the open for files being read; the two cases below concern files being
    // created. The kFlFiltered test keeps a record that already reads through a filter from being
    // examined again.
    if (file->mode[0] == 'r' && FlOptionValue(kFlOptionCompressSignature) && !(file->flags & kFlFiltered))
        return CheckSignature(file, nameForms, fdName);
    if ((file->flags & kFlCreate) && nameForms && FlOptionValue(kFlOptionCompressFilter) &&
        !(file->flags & kFlStream) && FlHasExtension(name, "Z"))
        return FlOpenPipeText(file, "compress", "w", true);
    // A stream cannot be read back or repositioned, so "w+" works on a temporary file. The real
    // stream waits in target until FlCloseData copies the finished content to it.
    if ((file->flags & kFlStream) && !std::strcmp(file->mode, "w+")) {
        const int descriptor = FlOpenTempFile();
        std::FILE* temporary = descriptor >= 0 ? platform::OpenDescriptorStream(descriptor, "w+b") : nullptr;
        if (!temporary) {
            platform::CloseDescriptor(descriptor);
            FlSetErrorInternal(kFlErrSystem);
            return false;
        }
        file->target = file->stream;
        file->stream = temporary;
        file->flags &= ~kFlStream;
        file->size = file->length = file->position = 0;
    }
    return true;
}

// Takes over the descriptor: it is closed here if no stream can be made from it, and otherwise
// goes with the stream when the file is closed.
bool FlOpenOnDescriptor(FlFile* file, int descriptor)
{
    const std::string mode = StreamMode(file->mode, (file->flags & kFlCreate) != 0);
    file->stream = platform::OpenDescriptorStream(descriptor, mode.c_str());
    if (!file->stream) {
        platform::CloseDescriptor(descriptor);
        FlSetErrorInternal(kFlErrSystem);
        return false;
    }
    if (!FinishStreamOpen(file))
        return false;
    // Reads one byte and pushes it back, so an input that ends at once fails here and not at the
    // first read. The call waits until the input delivers something or ends.
    if (file->mode[0] == 'r' && (file->flags & kFlStream)) {
        unsigned char byte;
        if (FlRead(file, &byte, 1) == 0) {
            errno = ENOENT;
            FlSetErrorInternal(kFlErrSystem);
            return false;
        }
        FlUnread(file, &byte, 1);
    }
    return true;
}

int FlFileDescriptor(FlFile* file) { return file ? platform::StreamDescriptor(file->stream) : -1; }

// Closes the data but keeps the record, so the file can be opened again. Bytes still in
// writeBuffer are not written here, so callers flush first. A second call finds the pointers
// cleared and has no data left to close.
bool FlCloseData(FlFile* file)
{
    ErrnoKeeper keeper;
    bool ok = true;
    if (file->target) {
        // The C library requires a flush or a seek between writing and reading one stream; the
        // seek also takes the copy back to the start of the content.
        if (file->stream && std::fflush(file->stream) == 0 && platform::SeekFile(file->stream, 0, SEEK_SET)) {
            unsigned char piece[512];
            size_t got;
            while ((got = std::fread(piece, 1, sizeof piece, file->stream)) > 0)
                if (!WriteStream(file->target, piece, got)) {
                    ok = false;
                    break;
                }
        } else {
            ok = false;
        }
        const int descriptor = platform::StreamDescriptor(file->target);
        // Descriptors 0 to 2 are the standard ones of the process and stay open; they are only
        // flushed.
        if (descriptor > 2) {
            platform::PipeSignalGuard guard;
            ok = std::fclose(file->target) == 0 && ok;
        } else {
            ok = std::fflush(file->target) == 0 && ok;
        }
        file->target = nullptr;
    }
    if (file->stream && !(file->flags & kFlMemory)) {
        platform::PipeSignalGuard guard;
        if (file->flags & kFlStandard) {
            // The call stands to the left of ok, here and below, so it runs even when an earlier
            // step has failed.
            ok = std::fflush(file->stream) == 0 && ok;
        } else {
            if ((file->flags & kFlWrite) && !(file->flags & kFlStream))
                ok = platform::CommitFile(file->stream) && ok;
            ok = std::fclose(file->stream) == 0 && ok;
        }
    }
    file->stream = nullptr;
    if (file->flags & kFlMapped)
        ZelSdkFree(file->image);
    file->image = nullptr;
    file->flags &= ~(kFlMemory | kFlMapped | kFlStandard);
    // This comes after the stream is closed, because a child reading from a pipe sees the end of
    // its input only once the writing side is closed.
    ok = FlEndChild(file) && ok;
    ZelSdkFree(file->foundFolder);
    file->foundFolder = nullptr;
    if (ok)
        keeper.Keep();
    else
        FlSetErrorInternal(kFlErrSystem);
    return ok;
}

FlFile* FlOpen(const char* name, const char* mode) { return FlOpenSized(name, mode, 0); }

FlFile* FlOpenEx(const char* name, const char* mode, int, int) { return FlOpen(name, mode); }

FlFile* FlOpenSized(const char* name, const char* mode, size_t total)
{
    FlFile* file = NewRecord(name, mode, total, 0);
    if (file && !FlOpenRecord(file)) {
        FlCloseData(file);
        FreeRecord(file);
        return nullptr;
    }
    return file;
}

FlFile* FlOpenPlain(const char* name, const char* mode)
{
    FlFile* file = NewRecord(name, mode, 0, kFlPlain);
    if (file && !FlOpenRecord(file)) {
        // The cleanup may record an error of its own, so the reason for the failed open is kept
        // and set again afterwards.
        const int error = FlGetError();
        FlCloseData(file);
        FreeRecord(file);
        FlSetErrorInternal(error);
        return nullptr;
    }
    return file;
}

// Works directly on the caller's memory, which must outlive the file and is not freed on closing.
// A null image is accepted for size 0. The size is fixed, so writing cannot extend the file.
FlFile* FlOpenMemory(void* image, size_t size, const char* mode)
{
    if (!image && size > 0) {
        FlSetErrorInternal(kFlErrNoName);
        return nullptr;
    }
    FlFile* file = NewRecord("memory", mode, 0, kFlPlain);
    if (!file)
        return nullptr;
    SetAccessFlags(file);
    file->image = static_cast<unsigned char*>(image);
    file->size = file->length = static_cast<int64_t>(size);
    file->flags |= kFlMemory;
    return file;
}

// Uses up the record it is given: on failure the file is closed and freed and null returned, and
// on success the pointer may be a new one. Callers must go on with the result and drop the old
// pointer.
FlFile* FlReopen(const char* name, const char* mode, FlFile* file)
{
    if (!file)
        return FlOpen(name, mode);
    if (file->target) {
        // The name has to be copied because closing the file frees the record that holds it.
        const std::string kept = name ? name : file->node.name;
        const bool plain = (file->flags & kFlPlain) != 0;
        FlClose(file);
        return plain ? FlOpenPlain(kept.c_str(), mode) : FlOpen(kept.c_str(), mode);
    }
    if (!mode || (mode[0] != 'r' && mode[0] != 'w')) {
        FlClose(file);
        FlSetErrorInternal(kFlErrMode);
        return nullptr;
    }
    if (name && !*name) {
        FlClose(file);
        FlSetErrorInternal(kFlErrNoName);
        return nullptr;
    }
    // Open chunks and groups are completed while the old stream can still be written and
    // repositioned.
    if (file->flags & kFlWrite)
        FlFinishWriting(file);
    FlDropLevels(file);
    // Reopening the same seekable file with mode "r" only moves it back to the start; a new name,
    // another mode or a stream takes the full path below.
    if (!std::strcmp(file->mode, mode) && !(file->flags & kFlStream) && !std::strcmp(mode, "r") &&
        (!name || !std::strcmp(name, file->node.name)) && file->stream) {
        FlRewind(file);
        return file;
    }
    FlFlush(file);
    FlCloseData(file);
    if (name && !FlSetNodeName(&file->node, name)) {
        FreeRecord(file);
        return nullptr;
    }
    // Clearing the whole field first keeps a shorter mode from ending in letters of the old one.
    std::memset(file->mode, 0, sizeof file->mode);
    std::strncpy(file->mode, mode, sizeof file->mode - 1);
    file->node.value = mode[0] == 'r' ? 1 : 2;
    file->pushBackLength = 0;
    file->top.tag = 0;
    file->top.kind = 0;
    // Dropping kFlFiltered here lets the new data be examined for a compression signature again.
    file->flags &= kFlPlain;
    if (!FlOpenRecord(file)) {
        const int error = FlGetError();
        FlCloseData(file);
        FreeRecord(file);
        FlSetErrorInternal(error);
        return nullptr;
    }
    return file;
}

namespace {

// Clears the last error first, so that what is found afterwards comes from this close. It returns
// -1 with that error, or 0 with the caller's earlier error restored. Without finish, open chunks
// are not completed, but bytes already buffered are still written.
int CloseFile(FlFile* file, bool finish)
{
    if (!file)
        return 0;
    const int saved = FlGetError();
    FlSetErrorInternal(kFlOk);
    if (finish && (file->flags & kFlWrite))
        FlFinishWriting(file);
    FlDropLevels(file);
    if (file->stream)
        FlushWriteBuffer(file);
    FlCloseData(file);
    const int error = FlGetError();
    FreeRecord(file);
    if (error != kFlOk) {
        FlSetErrorInternal(error);
        return -1;
    }
    FlSetErrorInternal(saved);
    return 0;
}

} // namespace

int FlClose(FlFile* file) { return CloseFile(file, true); }
int FlAbort(FlFile* file) { return CloseFile(file, false); }

// The area starts right behind the record in the same block, so it lives exactly as long as the
// file. It is null unless FlOpenSized was asked for more than the record itself.
void* FlCallerArea(FlFile* file)
{
    return file && file->callerArea ? reinterpret_cast<unsigned char*>(file) + sizeof(FlFile) : nullptr;
}

const char* FlFileName(const FlFile* file) { return file ? file->node.name : nullptr; }

// Moves the stream or image, the buffers and the position into a new record and leaves the old one
// without data. The new record has no name and is not in the open list, so it must be closed with
// FlCloseDetached. A driver process stays with the old record.
FlFile* FlDetachData(FlFile* file)
{
    FlFile* detached = static_cast<FlFile*>(ZelSdkCalloc(1, sizeof(FlFile)));
    if (!detached) {
        FlSetErrorInternal(kFlErrNoMemory);
        return nullptr;
    }
    FlInitNode(&detached->node, nullptr, file->node.value);
    std::memcpy(detached->mode, file->mode, sizeof file->mode);
    detached->stream = file->stream;
    detached->image = file->image;
    detached->size = file->size;
    detached->length = file->length;
    detached->position = file->position;
    detached->target = file->target;
    detached->flags = file->flags & ~(kFlDriver);
    detached->retriesLeft = file->retriesLeft;
    detached->writeBuffer = file->writeBuffer;
    detached->writeHigh = file->writeHigh;
    detached->writePosition = file->writePosition;
    detached->writeCapacity = file->writeCapacity;
    detached->top.mask = 1;
    detached->top.end = -1;
    detached->current = &detached->top;
    FlInitList(&detached->blocks);
    FlInitList(&detached->records);
    // The block changes lists along with the pointer; otherwise freeing the old record's blocks
    // would take the pushed-back bytes with them.
    if (file->pushBack) {
        FlMoveBlock(file->pushBack, &detached->blocks);
        detached->pushBack = file->pushBack;
        detached->pushBackLength = file->pushBackLength;
    }
    file->stream = nullptr;
    file->image = nullptr;
    file->target = nullptr;
    file->pushBack = nullptr;
    file->pushBackLength = 0;
    // With the pointers, counters and flags cleared, closing the old record neither writes the
    // moved bytes nor frees the moved image.
    file->writeBuffer = nullptr;
    file->writeHigh = file->writePosition = file->writeCapacity = 0;
    file->flags &= ~(kFlMemory | kFlMapped | kFlStandard | kFlStream);
    return detached;
}

// Frees the parts one by one because the record was never linked into the open list. It writes
// what is buffered but does not complete open chunks.
int FlCloseDetached(FlFile* file)
{
    if (!file)
        return 0;
    if (file->stream)
        FlushWriteBuffer(file);
    const bool ok = FlCloseData(file);
    ZelSdkFree(file->writeBuffer);
    FlClearList(&file->blocks);
    FlClearList(&file->records);
    ZelSdkFree(file->node.name);
    ZelSdkFree(file);
    return ok ? 0 : -1;
}

// Returns fewer bytes than asked at the end or on an error. Buffered writes go out first, so the
// file can read back what it has just written.
size_t FlRead(FlFile* file, void* buffer, size_t n)
{
    if (!file || !buffer || n == 0)
        return 0;
    if (!FlushWriteBuffer(file))
        return 0;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    size_t total = 0;
    if (file->flags & kFlMemory) {
        // With size 10 and position 7, a request for 5 bytes copies 3. A position beyond the size
        // leaves nothing to read, not a negative amount.
        const int64_t left = std::max<int64_t>(0, file->size - file->position);
        total = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(std::min<size_t>(n, INT64_MAX))));
        if (total)
            std::memcpy(out, file->image + file->position, total);
        file->position += static_cast<int64_t>(total);
        return total;
    }
    if (!file->stream) {
        FlSetErrorInternal(kFlErrSystem);
        return 0;
    }
    // Pushed-back bytes come first, and the rest of the request is taken from the stream: with 2
    // bytes held, a request for 10 reads 8 more.
    if (file->pushBackLength > 0) {
        total = std::min(n, file->pushBackLength);
        std::memcpy(out, file->pushBack, total);
        std::memmove(file->pushBack, file->pushBack + total, file->pushBackLength - total);
        file->pushBackLength -= total;
    }
    // The C library does not allow a read straight after a write without repositioning. Streams
    // are left out because they cannot seek.
    if (!(file->flags & kFlStream) && (file->flags & kFlLastWrite) &&
        !platform::SeekFile(file->stream, file->position, SEEK_SET)) {
        FlSetErrorInternal(kFlErrSystem);
        return 0;
    }
    file->flags = (file->flags & ~kFlLastWrite) | kFlLastRead;
    if (total < n) {
        const size_t got = ReadStream(file, out + total, n - total);
        if (got)
            file->flags |= kFlTransferred;
        total += got;
    }
    file->position += static_cast<int64_t>(total);
    // Only bytes that came raise the length: a seek past the end reaches nothing.
    if (total > 0)
        RaiseLength(file);
    return total;
}

// On a stream it writes all n bytes or returns 0, while a memory image may take only the part that
// fits. A buffered write reports success before the data reaches the stream, so a disk error can
// show up at a later flush, seek or close.
size_t FlWrite(FlFile* file, const void* buffer, size_t n)
{
    if (!file || !buffer || n == 0)
        return 0;
    if (file->flags & kFlMemory) {
        const int64_t left = std::max<int64_t>(0, file->size - file->position);
        const size_t copied = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(std::min<size_t>(n, INT64_MAX))));
        if (copied)
            std::memcpy(file->image + file->position, buffer, copied);
        file->position += static_cast<int64_t>(copied);
        RaiseLength(file);
        if (copied < n)
            FlSetErrorInternal(kFlErrPastChunk);
        return copied;
    }
    if (!file->stream) {
        FlSetErrorInternal(kFlErrSystem);
        return 0;
    }
    ErrnoKeeper keeper;
    if (!(file->flags & kFlStream) && (file->flags & kFlLastRead)) {
        if (!FlushWriteBuffer(file) || !platform::SeekFile(file->stream, file->position, SEEK_SET)) {
            FlSetErrorInternal(kFlErrSystem);
            return 0;
        }
    }
    file->flags = (file->flags & ~kFlLastRead) | kFlLastWrite | kFlTransferred;
    // The buffer covers the file from position minus writePosition onward. After a seek back, new
    // bytes replace old ones and writeHigh keeps the tail.
    if (file->writeBuffer && file->writePosition + n < file->writeCapacity) {
        std::memcpy(file->writeBuffer + file->writePosition, buffer, n);
        file->writePosition += n;
        file->writeHigh = std::max(file->writeHigh, file->writePosition);
    } else {
        if (!FlushWriteBuffer(file))
            return 0;
        // The flush above has left the stream at position, so data too large for the buffer lands
        // in the right place.
        if (!WriteStream(file->stream, buffer, n)) {
            FlSetErrorInternal(kFlErrSystem);
            return 0;
        }
    }
    file->position += static_cast<int64_t>(n);
    RaiseLength(file);
    if (file->size != kFlUnknownLength && file->position > file->size)
        file->size = file->position;
    keeper.Keep();
    return n;
}

// On a stream the bytes given are stored for the next read. On a seekable file or an image only
// the position moves back, and the content of bytes is ignored. Going back beyond offset 0 is
// refused.
size_t FlUnread(FlFile* file, const void* bytes, size_t n)
{
    if (!file || n == 0)
        return 0;
    if (static_cast<int64_t>(n) > file->position) {
        FlSetErrorInternal(kFlErrPastChunk);
        return 0;
    }
    if ((file->flags & kFlStream) && !(file->flags & kFlMemory)) {
        if (!bytes)
            return 0;
        unsigned char* grown =
            static_cast<unsigned char*>(FlGrowBlock(&file->blocks, file->pushBack, file->pushBackLength + n));
        if (!grown)
            return 0;
        file->pushBack = grown;
        // Newer bytes go in front: with "cd" held, pushing back "ab" gives "abcd". The old bytes
        // must be moved before the new ones are copied over their place.
        std::memmove(grown + n, grown, file->pushBackLength);
        std::memcpy(grown, bytes, n);
        file->pushBackLength += n;
        file->position -= static_cast<int64_t>(n);
        return n;
    }
    return FlSeek(file, -static_cast<int64_t>(n), 1) == kFlOk ? n : 0;
}

int FlSeek(FlFile* file, int64_t offset, int whence)
{
    if (!file)
        return kFlErrSystem;
    int64_t target;
    if (whence == 0) {
        target = offset;
    } else if (whence == 1) {
        target = file->position + offset;
    } else if (whence == 2) {
        if (file->length == kFlUnknownLength) {
            FlSetErrorInternal(kFlErrNoLength);
            return kFlErrNoLength;
        }
        // From the end, a positive offset counts backwards, unlike fseek: with length 100, an
        // offset of 10 leads to 90.
        target = file->length - offset;
    } else {
        FlSetErrorInternal(kFlErrUnsupported);
        return kFlErrUnsupported;
    }
    if (target < 0) {
        FlSetErrorInternal(kFlErrPastChunk);
        return kFlErrPastChunk;
    }
    if (target == file->position)
        return kFlOk;
    if (file->flags & kFlMemory) {
        // An image accepts a position past its size; reads there return nothing.
        file->position = target;
        return kFlOk;
    }
    if (file->flags & kFlStream) {
        if (target < file->position) {
            FlSetErrorInternal(kFlErrSeekBack);
            return kFlErrSeekBack;
        }
        // A stream moves forward by reading and discarding. If it ends too early, position stays
        // where the data ended.
        unsigned char piece[512];
        while (file->position < target) {
            const size_t want = static_cast<size_t>(std::min<int64_t>(sizeof piece, target - file->position));
            if (FlRead(file, piece, want) == 0) {
                FlSetErrorInternal(kFlErrPastChunk);
                return kFlErrPastChunk;
            }
        }
        return kFlOk;
    }
    if (file->writeBuffer && file->writeHigh > 0) {
        // A target inside the buffered range moves only the cursor, so a size written shortly
        // before can be patched in memory. With position 1000 and 200 bytes held, the range is 800
        // to 1000, and a seek to 850 puts the cursor at 50.
        const int64_t base = file->position - static_cast<int64_t>(file->writePosition);
        if (target >= base && target <= base + static_cast<int64_t>(file->writeHigh)) {
            file->writePosition = static_cast<size_t>(target - base);
            file->position = target;
            return kFlOk;
        }
    }
    // Short steps forward in a readable file are made by reading, so the skipped bytes have to
    // exist.
    if (target > file->position && target - file->position <= 256 && (file->flags & kFlRead)) {
        unsigned char piece[256];
        const size_t want = static_cast<size_t>(target - file->position);
        if (FlRead(file, piece, want) != want) {
            FlSetErrorInternal(kFlErrSystem);
            return kFlErrSystem;
        }
        return kFlOk;
    }
    // The buffered bytes belong at the old position and must be written before the stream moves.
    if (!FlushWriteBuffer(file))
        return kFlErrSystem;
    ErrnoKeeper keeper;
    if (!platform::SeekFile(file->stream, target, SEEK_SET)) {
        FlSetErrorInternal(kFlErrSystem);
        return kFlErrSystem;
    }
    keeper.Keep();
    file->position = target;
    // After a real seek the C library allows either direction, so neither FlRead nor FlWrite needs
    // to reposition again.
    file->flags &= ~(kFlLastRead | kFlLastWrite);
    return kFlOk;
}

// Works for the exact mode "r" on a seekable stream; images and modes such as "r+" are refused.
// The open groups are dropped and the top level is reset, so chunk reading starts afresh.
int FlRewind(FlFile* file)
{
    if (!file || !file->stream || (file->flags & kFlStream) || std::strcmp(file->mode, "r") != 0) {
        FlSetErrorInternal(kFlErrSeekBack);
        return kFlErrSeekBack;
    }
    FlDropLevels(file);
    const int sought = FlSeek(file, 0, 0);
    file->top.tag = 0;
    file->top.kind = 0;
    return sought;
}

int64_t FlTell(const FlFile* file) { return file ? file->position : -1; }

// Hands the buffered bytes to the C library, which may hold them further; FlSync also empties that
// buffer.
int FlFlush(FlFile* file)
{
    if (!file)
        return kFlOk;
    return file->stream && !FlushWriteBuffer(file) ? kFlErrSystem : kFlOk;
}

int FlSync(FlFile* file)
{
    if (!file || !file->stream || !(file->flags & kFlTransferred))
        return kFlOk;
    if (FlFlush(file) != kFlOk)
        return kFlErrSystem;
    platform::PipeSignalGuard guard;
    if (std::fflush(file->stream) != 0) {
        FlSetErrorInternal(kFlErrSystem);
        return kFlErrSystem;
    }
    // Cleared only after success, so a failed call leaves the next one with work to do. Without a
    // transfer in between, a repeated call returns at once.
    file->flags &= ~kFlTransferred;
    return kFlOk;
}

} // namespace zelsdk_2012_0
