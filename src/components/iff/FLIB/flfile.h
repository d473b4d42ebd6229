#ifndef ZEL_COMPONENTS_IFF_FLIB_FLFILE_H
#define ZEL_COMPONENTS_IFF_FLIB_FLFILE_H

#include "components/iff/FLIB/fllist.h"

#include <cstddef>
#include <cstdint>

namespace zelsdk_2012_0 {

/// One open file of the IFF library. Opaque: made by the Fl openers, released by FlClose.
struct FlFile;

/// The library's options (FlSetOption).
enum FlOption
{
    /// Streams opened "r+": 0 no copy, 2 copy into a temporary file, else a memory image of the copy.
    kFlOptionStreamCopy = 1,
    /// Non-zero: plain files opened for reading get "mmap:" before their name.
    kFlOptionMapFiles = 2,
    /// 0 turns off the "compress" filter of names ending in ".Z" (on by default).
    kFlOptionCompressFilter = 3,
    /// 0 turns off the check for the compress signature on reading (on by default).
    kFlOptionCompressSignature = 4,
    /// Non-zero lets FlOpen interpret names: '|', "pipe:", "fd:", "mem:", "mmap:", drivers, the
    /// standard stream names and the compress filters. Off by default: names are plain files.
    kFlOptionNameForms = 5
};

// Opening and closing. Modes begin with 'r' or 'w' (else error 24); '+' adds the other direction.

/// Opens a file by name; null on failure (FlGetError tells why).
FlFile* FlOpen(const char* name, const char* mode);
/// As FlOpen, reserving a caller area: total includes the record's own size.
FlFile* FlOpenSized(const char* name, const char* mode, size_t total);
/// FlOpen; a and b are ignored.
FlFile* FlOpenEx(const char* name, const char* mode, int a, int b);
/// Opens exactly the regular file of this name: no name form, search list, filter or option
/// ever changes what is opened. The entry point for data files whose names come from elsewhere.
FlFile* FlOpenPlain(const char* name, const char* mode);
/// A file over size bytes of memory the caller owns and keeps alive until the close. Writes stop
/// at the end of the image with error 13.
FlFile* FlOpenMemory(void* image, size_t size, const char* mode);
/// Reuses the record for another name (null keeps the name) or mode; a null file opens a new one.
FlFile* FlReopen(const char* name, const char* mode, FlFile* file);
/// Back to the start of a file open for reading, at top level: 0, or error 20 for a stream or
/// another mode (the file is then left where it was).
int FlRewind(FlFile* file);
/// Finishes open chunks and groups of a file opened for writing, then closes: 0, or -1 when
/// anything failed (FlGetError tells what). A null file gives 0.
int FlClose(FlFile* file);
/// FlClose without finishing open chunks and groups.
int FlAbort(FlFile* file);
/// The caller area reserved by FlOpenSized, null when there is none.
void* FlCallerArea(FlFile* file);
/// The name the file was opened with.
const char* FlFileName(const FlFile* file);

// Transfer.
size_t FlRead(FlFile* file, void* buffer, size_t n);
/// Bytes written; 0 on failure.
size_t FlWrite(FlFile* file, const void* buffer, size_t n);
/// Returns bytes so the next read yields them: n, or 0 on failure.
size_t FlUnread(FlFile* file, const void* bytes, size_t n);
/// whence 0 absolute, 1 relative, 2 back from the length. 0 or an error code.
int FlSeek(FlFile* file, int64_t offset, int whence);
int64_t FlTell(const FlFile* file);
/// Writes the write buffer out; 0 or an error code.
int FlFlush(FlFile* file);
/// Flushes the C stream when a transfer happened since the last flush; 0 or error 40.
int FlSync(FlFile* file);

// Search lists and names.
/// The folder prefix under which a file for reading is found ("" when tested directly), or null.
const char* FlFindFile(const char* name, const char* mode);
/// A new folder list from text split at tabs and semicolons (kept by its creator).
FlList* FlNewPathList(const char* text);
/// Appends the folders of the text to a list; 0 or an error code.
int FlParsePathList(FlList* list, const char* text);
int FlAddSearchPath(const char* text);
int FlSetSearchPath(const char* text);
void FlSetSearchList(FlList* list);
FlList* FlSwapSearchList(FlList* list);
void FlFreePathList(FlList* list);
/// The folder (ending with '/') of the command's program along PATH, or null.
const char* FlWhich(const char* command);
/// Splits the last name of a path into base, extension and frame (each without dots); each
/// output (null: not wanted) holds capacity bytes. False when one does not fit.
bool FlSplitName(const char* path, char* base, char* extension, char* frame, size_t capacity);
/// Whether "." and the extension stand in the name followed by its end, ',' or '.'.
bool FlHasExtension(const char* name, const char* extension);
/// A name for a new temporary file in the library's temporary folder; nothing is created. False
/// when it does not fit in capacity bytes.
bool FlMakeTempName(char* buffer, size_t capacity, const char* prefix);
/// A new temporary file, created exclusively (mode 0600) and unlinked at once: its descriptor or -1.
int FlOpenTempFile();

// Options and errors.
void FlSetOption(int kind, int value);
int FlGetOption(int kind);
void FlSetSearchReorder(bool on);
void FlSetRetries(int count);
/// The last error code of the calling thread's calls.
int FlGetError();
void FlSetError(int code);

// Child processes (only through the name forms of kFlOptionNameForms or direct calls).
/// Opens a pipe to a command: mode 'r' reads its standard output, else writes its standard input.
/// A filter reads from or writes into the given file's own data; a command uses this process's
/// other standard stream. The given file (or a new record) stands for the pipe afterwards.
FlFile* FlOpenPipe(const char* command, const char* mode, FlFile* file, bool filter);
FlFile* FlOpenFilter(const char* command, const char* mode, FlFile* file);
FlFile* FlOpenCommand(const char* command, const char* mode, FlFile* file);
FlFile* FlPopen(const char* command, const char* mode);
/// Starts the command (its words split at blanks and tabs; no shell) with the given descriptors
/// (-1: this process's own): the process id, or -1 with error 40.
int FlSpawn(const char* command, int standardInput, int standardOutput);
/// Runs a command and waits for it: 0, or -1 when it could not be started or waited for.
int FlSystem(const char* command);
/// A copy (freed with ZelSdkFree) of the folder of the driver program named prefix, or null.
/// Drivers are looked up only in the absolute standard folders, never in "." or along PATH, and
/// the prefix must be a plain program name.
char* FlFindDriver(const char* prefix);
/// A new list (freed with FlFreePathList) of the absolute standard folders for a subfolder.
FlList* FlLibraryPath(const char* sub);
void FlSetGraphProj(const char* graph, const char* proj);
const char* FlGetGraphProj(const char** proj);

} // namespace zelsdk_2012_0

#endif
