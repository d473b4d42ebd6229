#ifndef ZEL_FORMATS_MESH_3DS_TOOLKIT_FTKFILE3DS_H
#define ZEL_FORMATS_MESH_3DS_TOOLKIT_FTKFILE3DS_H
// Internal: not part of the interface.

// The lowest layer of the 3DS toolkit: the table of open files, the current file through which
// every value is read or written, and the error list through which every toolkit routine
// reports failure.
//
// The toolkit's error convention: a routine checks its pointer arguments first (ERR_INVALID_ARG
// for a null one); a routine that raises returns at once with its empty result; after calling
// another toolkit routine it returns at once when an error is pending. Nothing in the toolkit
// clears the pending flag: its callers do, with FtkClearErrors, when they start a new job.
//
// The file table, the current file and the error list belong to the calling thread: two threads
// may each run one import or export, but one database is used by one thread at a time.
//
// Writing never destroys the old file before the new one is complete: a file opened for
// writing writes to a temporary file in the same folder, which FtkCloseFile renames over the
// name only when no error is pending; otherwise the old file stays as it was.

#include <cstdint>
#include <cstdio>

namespace zelsdk_2012_0 {

class KZelFile;

enum ftkerrorcode3ds : int32_t {
    NO_FTK_ERRORS = 0,
    ERR_NO_MEM = 1,
    ERR_INVALID_ARG = 2,
    ERR_INVALID_DATA = 3,
    ERR_INVALID_CHUNK = 4,
    ERR_INVALID_DATABASE = 5,
    ERR_WRONG_DATABASE = 6,
    ERR_UNFOUND_CHUNK = 7,
    ERR_WRONG_OBJECT = 8,
    ERR_NO_SUCH_FILE = 9,
    ERR_INIT_FAILED = 10,
    ERR_OPENING_FILE = 11,
    ERR_CLOSING_FILE = 12,
    ERR_READING_FILE = 13,
    ERR_CREATING_DATABASE = 14,
    ERR_READING_DATABASE = 15,
    ERR_WRITING_DATABASE = 16,
    ERR_WRITING_FILE = 17,
    ERR_STRING_TOO_LONG = 18,
    ERR_TOO_MANY_FILES = 19,
    N_ERRORS = 22,
};

/// One recorded error; a slot is free when its code is 0.
struct ftkerror3ds
{
    int32_t code;
    const char* text;
};

/// The error list has this many slots, then one overflow slot right behind them.
constexpr int kFtkErrorSlots = 20;
/// At most this many files are open at once (per thread).
constexpr int kFtkMaxFiles = 252;
/// The table index of a file that is not registered, and of chunk data that lives in memory.
constexpr uint8_t kFtkNoFile = 255;

enum ftkfilemode3ds : uint32_t { kFtkReadMode = 1, kFtkWriteMode = 2 };

/// One open file, owned by the table while registered.
struct ftkfile3ds
{
    KZelFile* stream;  ///< owned
    char* name;        ///< owned: the name as given
    uint32_t mode;     ///< kFtkReadMode or kFtkWriteMode
    uint8_t index;     ///< the slot in the table; kFtkNoFile when not registered
    /// 1 when the stream writes to a temporary file (tempname) that replaces the name when the
    /// file is closed without an error pending.
    uint8_t temporary;
    char* tempname;    ///< owned, or null
    uint64_t size;     ///< bytes in a file opened for reading
    uint64_t cursor;   ///< the stream position as the toolkit moved it
    uint64_t limit;    ///< reads stop here (the end of the chunk being decoded, else the size)
    uint8_t* ahead;    ///< owned: bytes read from aheadStart on, so that values are not read one by one
    uint64_t aheadStart;
    uint32_t aheadSize;
};

// Errors.

/// Records an error and sets the pending flag; code 0 does nothing. Slots 0 to 18 fill in
/// order; then the overflow slot takes the code, or 22 when it already holds one.
void FtkRaiseError(int32_t code);
/// Frees the 20 slots and clears the pending flag; the overflow slot keeps its content.
void FtkClearErrors();
/// Whether an error was raised since the last FtkClearErrors.
bool FtkErrorPending();
/// Prints the text of each used slot, from slot 19 down to slot 0, one a line.
void FtkDumpErrors(std::FILE* stream);
/// The first of the 20 slots (the overflow slot follows them); the list ends at the first
/// slot whose code is 0.
const ftkerror3ds* FtkErrorList();
/// The whole message of a code, code name included.
const char* FtkErrorText(int32_t code);

// Files.

/// Opens a file for reading (a mode text whose first 'r' or 'w' is an 'r') or writing; null
/// with an error raised when it cannot. Opening a name that is open in the same mode answers
/// that record. A name open for writing is not opened again for reading (ERR_OPENING_FILE);
/// a name open for reading may be opened for writing, and its reader goes on reading the old
/// content. Refused with ERR_INIT_FAILED while an error is pending.
ftkfile3ds* FtkOpenFile(const char* name, const char* mode);
/// Closes and frees one file; a file written to is committed under its name when no error is
/// pending, and discarded otherwise. A null file does nothing.
void FtkCloseFile(ftkfile3ds* file);
/// Closes every file of the table (all of them, also while an error is pending) and frees it.
void FtkCloseAllFiles();

// The table and the current file.

/// A blank record (index kFtkNoFile, no stream); null with ERR_NO_MEM.
ftkfile3ds* FtkNewFileRecord();
/// The record at a table index; null when the index is not below the high-water count.
ftkfile3ds* FtkFileAt(uint8_t index);
/// Whether the index names a registered file.
bool FtkFileIsLive(uint8_t index);
/// The registered file of exactly this name, the first one when there are several.
ftkfile3ds* FtkFindFile(const char* name);
/// The number of slots in use or once used.
uint8_t FtkFileHighWater();

void FtkSetCurrentFile(ftkfile3ds* file);
/// Makes the file at the index current; an index naming no live file leaves the current file.
void FtkSetCurrentIndex(uint8_t index);
ftkfile3ds* FtkCurrentFile();
/// kFtkNoFile when there is no current file.
uint8_t FtkCurrentIndex();
KZelFile* FtkCurrentStream();
uint64_t FtkCurrentPosition();
/// Moves the current file to an absolute position; ERR_READING_FILE or ERR_WRITING_FILE when
/// there is no current file or the seek fails.
void FtkSeekCurrent(uint64_t position);
/// Gives the current file a copy of the name; more than 512 characters raise
/// ERR_STRING_TOO_LONG and leave the name.
void FtkNameCurrentFile(const char* name);

// Texts.

/// The length of a text that must end within limit + 1 characters; 0 with ERR_INVALID_ARG for
/// a null text and with ERR_STRING_TOO_LONG for a longer one.
uint32_t FtkBoundedLength(const char* text, uint32_t limit);
/// A copy made with ZelSdkMalloc; null (ERR_INVALID_ARG, ERR_NO_MEM) when it cannot be made.
char* FtkStrDup(const char* text);

} // namespace zelsdk_2012_0

#endif
