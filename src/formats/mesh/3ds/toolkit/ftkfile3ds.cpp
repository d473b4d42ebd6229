/*
 * Keeps the calling thread's open files in a table of slots and its errors in a fixed list, both
 * inside one thread-local state. Opening a file makes a record, registers it in a slot and then
 * opens its stream; a file to be written gets a temporary file that takes over the name at
 * closing. The pending flag ties files and errors together: while it is set, no file can be
 * opened, and closing a written file discards it. The current file is a borrowed pointer to a
 * record and is dropped when that record is freed.
 */
#include "formats/mesh/3ds/toolkit/ftkfile3ds.h"

#include "core/kfile.h"
#include "core/kzelmemoryallocator.h"
#include "platform/files.h"
#include "platform/replacefile.h"

#include <climits>
#include <cstring>

namespace zelsdk_2012_0 {

namespace {

const char* const kUnknownErrorText = "Unknown error code was encountered";

// The position of a text is its error code, so the order must follow ftkerrorcode3ds: code 11
// picks the twelfth text, ERR_OPENING_FILE. N_ERRORS is 22, beyond this table, and has its own
// text below.
const char* const kErrorTexts[] = {
    "NO_FTK_ERRORS: No errors are pending",
    "ERR_NO_MEM: Not enough memory to complete operation",
    "ERR_INVALID_ARG: The argument passed to the function is invalid.  Usually caused by a NULL pointer or an out of range numeric argument.",
    "ERR_INVALID_DATA: The structure passed as an argument to the function has invalid or out of range data in its fields.",
    "ERR_INVALID_CHUNK: An invalid chunk structure was encountered while reading the database. Usually caused by a corrupt database or file",
    "ERR_INVALID_DATABASE: The database passed as an argument has not be created yet.",
    "ERR_WRONG_DATABASE: The database passed as an argument is the wrong kind of database for this function.",
    "ERR_UNFOUND_CHUNK: The database is missing important file chunks needed to fill out the requested structure.  Usually caused by a corrupt database or file",
    "ERR_WRONG_OBJECT: The name passed to the functions exists, but is not the type of object asked for.  For example, asking for a mesh object with the GetCameraByName3ds function.",
    "ERR_NO_SUCH_FILE: The filename passed as an argument for reading does not exist",
    "ERR_INIT_FAILED: Failed to initialize structure passed as an argument",
    "ERR_OPENING_FILE: Could not open requested file",
    "ERR_CLOSING_FILE: Could not close requested file",
    "ERR_READING_FILE: Error occurred while reading file",
    "ERR_CREATING_DATABASE: Error occurred while creating database",
    "ERR_READING_DATABASE: Error occurred while reading database",
    "ERR_WRITING_DATABASE: Error occurred while writing database",
    "ERR_WRITING_FILE: Error occurred while writing file",
    "ERR_STRING_TOO_LONG: String encountered in file, structure, or as an argument was longer than expected.  Possibly caused by an uninitialized pointer, corrupt file or database",
    "ERR_TOO_MANY_FILES: The toolkit has reached its maximum open file limit of 252 files.",
};

const char* const kTooManyErrorsText = "N_ERRORS: More errors were reported then could be recorded.";

// Raises stop at slot 18 so that slot 19 always ends the list.
constexpr int kLastFillableSlot = kFtkErrorSlots - 2;
// Index 20 is valid because the array holds kFtkErrorSlots + 1 entries. It lies behind the end
// mark in slot 19, so a walk that stops at code 0 does not reach it.
constexpr int kOverflowSlot = kFtkErrorSlots;
constexpr uint32_t kModeTextLimit = 30;
constexpr uint32_t kFileNameLimit = 512;

void ReleaseRecord(ftkfile3ds* file);

// What the toolkit keeps per thread. A thread that ends with files still open closes them,
// discarding what it had not committed.
struct ToolkitState
{
    // Allocated by the first Register; null again after FtkCloseAllFiles.
    ftkfile3ds** table = nullptr;
    // One more than the highest slot handed out. It reaches 252 at most, so it fits in eight bits
    // and stays below kFtkNoFile.
    uint8_t highWater = 0;
    ftkfile3ds* current = nullptr;
    ftkerror3ds errors[kFtkErrorSlots + 1] = {};
    bool pending = false;

    ~ToolkitState()
    {
        // FinishStream commits only while nothing is pending, so setting the flag first turns
        // every unfinished write into a discard.
        pending = true;
        for (int i = 0; i < highWater && table; ++i) {
            if (table[i]) {
                table[i]->index = kFtkNoFile;
                ReleaseRecord(table[i]);
            }
        }
        ZelSdkFree(table);
    }
};

thread_local ToolkitState tState;

// Closes the stream and either commits the temporary file over the name or removes it.
// False when closing or committing failed.
bool FinishStream(ftkfile3ds* file)
{
    // A stream that was not opened counts as closed, so a record whose open failed still gets its
    // temporary file removed below.
    bool closed = true;
    if (file->stream && file->stream->IsOpened())
        closed = file->stream->Close();
    if (!file->temporary || !file->tempname)
        return closed;
    bool committed = false;
    // A failed close may mean lost bytes, so only a file that closed without failure may replace
    // the old one.
    if (closed && !tState.pending)
        committed = KZelFile::Rename(file->tempname, file->name) == 0;
    if (!committed)
        KZelFile::Remove(file->tempname);
    // CloseRecord finishes the stream and ReleaseRecord then finishes it again; clearing this
    // keeps the second call from renaming or removing anything.
    file->temporary = 0;
    // A discard caused by a pending error is no new failure, since that error is already recorded.
    // A failed rename is one.
    return closed && (committed || tState.pending);
}

// Closes, unregisters and frees; false when the stream could not be closed or committed.
bool CloseRecord(ftkfile3ds* file)
{
    // Done here because ReleaseRecord ignores the result.
    const bool finished = FinishStream(file);
    // An unregistered record has index 255, which is never below the high-water count, so the
    // table is left alone.
    if (file->index < tState.highWater && tState.table && tState.table[file->index] == file)
        tState.table[file->index] = nullptr;
    file->index = kFtkNoFile;
    ReleaseRecord(file);
    return finished;
}

// Frees the record without touching the table, so a registered record must leave its slot first
// unless the table goes with it; otherwise the slot would keep a dangling pointer.
void ReleaseRecord(ftkfile3ds* file)
{
    if (tState.current == file)
        tState.current = nullptr;
    if (file->stream)
        FinishStream(file);
    ZelSdkFreeObject(file->stream);
    ZelSdkFree(file->name);
    ZelSdkFree(file->tempname);
    ZelSdkFree(file->ahead);
    ZelSdkFree(file);
}

// Takes the first empty slot, and raises the high-water count only when there is no gap: with
// slots 0 to 2 handed out and slot 1 closed, the next file gets slot 1 and the count stays 3. On
// failure the error is raised and the record still belongs to the caller.
bool Register(ftkfile3ds* file)
{
    if (!tState.table) {
        tState.table = static_cast<ftkfile3ds**>(ZelSdkCalloc(kFtkMaxFiles, sizeof(ftkfile3ds*)));
        if (!tState.table) {
            FtkRaiseError(ERR_NO_MEM);
            return false;
        }
    }
    int slot = 0;
    while (slot < tState.highWater && tState.table[slot])
        ++slot;
    if (slot >= kFtkMaxFiles) {
        FtkRaiseError(ERR_TOO_MANY_FILES);
        return false;
    }
    if (slot == tState.highWater)
        ++tState.highWater;
    tState.table[slot] = file;
    file->index = static_cast<uint8_t>(slot);
    return true;
}

// Mode 0 matches either mode. Names are compared byte for byte as given, so two spellings of one
// path count as two files.
ftkfile3ds* FindFile(const char* name, uint32_t mode)
{
    for (int i = 0; i < tState.highWater && tState.table; ++i) {
        ftkfile3ds* file = tState.table[i];
        if (file && file->name && std::strcmp(file->name, name) == 0 && (mode == 0 || file->mode == mode))
            return file;
    }
    return nullptr;
}

// The first 'r' or 'w' decides: "rb" and "rw" read, "wb" writes, "ab" gives 0. A text of more than
// 30 characters also gives 0, with ERR_STRING_TOO_LONG raised.
uint32_t ModeOf(const char* text)
{
    const uint32_t length = FtkBoundedLength(text, kModeTextLimit);
    for (uint32_t i = 0; i < length; ++i) {
        if (text[i] == 'r')
            return kFtkReadMode;
        if (text[i] == 'w')
            return kFtkWriteMode;
    }
    return 0;
}

bool OpenForReading(ftkfile3ds* file)
{
    // Only plain files: a pipe or a device would block the open or never end.
    if (!platform::IsRegularFile(file->name) || !file->stream->Open(file->name, "rb"))
        return false;
    // The size is the position at the end of the file. The way back to the start is checked too,
    // since the record's cursor starts at 0 and must agree with the stream.
    file->stream->Seek(KZelFile::eEnd, 0);
    const long size = file->stream->GetPosition();
    file->stream->Seek(KZelFile::eBegin, 0);
    if (size < 0 || file->stream->GetPosition() != 0)
        return false;
    file->size = static_cast<uint64_t>(size);
    file->limit = file->size;
    file->aheadSize = 0;
    return true;
}

bool OpenForWriting(ftkfile3ds* file)
{
    const std::string temporary = platform::CreateReplacementFile(file->name);
    if (temporary.empty())
        return false;
    file->tempname = FtkStrDup(temporary.c_str());
    if (!file->tempname) {
        // No record holds this path yet, so nobody else would remove the file.
        KZelFile::Remove(temporary.c_str());
        return false;
    }
    // Set before the open, so that a failed open still leads FinishStream to remove the file.
    file->temporary = 1;
    return file->stream->Open(file->tempname, "wb");
}

} // namespace

void FtkRaiseError(int32_t code)
{
    if (code == 0)
        return;
    tState.pending = true;
    for (int i = 0; i <= kLastFillableSlot; ++i) {
        if (tState.errors[i].code == 0) {
            tState.errors[i] = {code, FtkErrorText(code)};
            // Renews the end mark behind the newest error; the last fill, slot 18, puts it in slot
            // 19.
            tState.errors[i + 1].code = 0;
            return;
        }
    }
    ftkerror3ds& overflow = tState.errors[kOverflowSlot];
    if (overflow.code == 0)
        overflow = {code, FtkErrorText(code)};
    else
        overflow = {N_ERRORS, kTooManyErrorsText};
}

void FtkClearErrors()
{
    for (int i = 0; i < kFtkErrorSlots; ++i)
        tState.errors[i] = {0, nullptr};
    tState.pending = false;
}

bool FtkErrorPending()
{
    return tState.pending;
}

void FtkDumpErrors(std::FILE* stream)
{
    if (!stream) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    // Slots fill upwards, so going down prints the newest error first.
    for (int i = kFtkErrorSlots - 1; i >= 0; --i) {
        if (tState.errors[i].code != 0)
            std::fprintf(stream, "%s\n", tState.errors[i].text);
    }
}

const ftkerror3ds* FtkErrorList()
{
    return tState.errors;
}

const char* FtkErrorText(int32_t code)
{
    if (code >= 0 && code <= ERR_TOO_MANY_FILES)
        return kErrorTexts[code];
    return code == N_ERRORS ? kTooManyErrorsText : kUnknownErrorText;
}

ftkfile3ds* FtkOpenFile(const char* name, const char* mode)
{
    if (!name || !mode) {
        FtkRaiseError(ERR_INVALID_ARG);
        return nullptr;
    }
    if (tState.pending) {
        FtkRaiseError(ERR_INIT_FAILED);
        return nullptr;
    }
    const uint32_t fileMode = ModeOf(mode);
    if (fileMode == 0) {
        FtkRaiseError(ERR_INIT_FAILED);
        return nullptr;
    }
    // No count of opens is kept: each caller gets the same record, and the first FtkCloseFile
    // frees it for all of them.
    if (ftkfile3ds* existing = FindFile(name, fileMode))
        return existing;
    // The writer of a name still holds that record: a reader would see a file half written.
    if (fileMode == kFtkReadMode && FindFile(name, kFtkWriteMode)) {
        FtkRaiseError(ERR_OPENING_FILE);
        return nullptr;
    }

    ftkfile3ds* file = FtkNewFileRecord();
    if (!file) {
        FtkRaiseError(ERR_INIT_FAILED);
        return nullptr;
    }
    file->mode = fileMode;
    file->name = FtkStrDup(name);
    file->stream = ZelSdkAllocObject<KZelFile>();
    if (!file->name || !file->stream) {
        // FtkStrDup has raised its own ERR_NO_MEM, so only a missing stream needs one here.
        if (!file->stream)
            FtkRaiseError(ERR_NO_MEM);
        FtkRaiseError(ERR_INIT_FAILED);
        ReleaseRecord(file);
        return nullptr;
    }
    if (!Register(file)) {
        ReleaseRecord(file);
        return nullptr;
    }
    const bool opened = fileMode == kFtkReadMode ? OpenForReading(file) : OpenForWriting(file);
    if (!opened) {
        // Raised before the record is closed: with no error pending, FinishStream would rename the
        // empty temporary file over the old one.
        FtkRaiseError(ERR_OPENING_FILE);
        CloseRecord(file);
        return nullptr;
    }
    return file;
}

void FtkCloseFile(ftkfile3ds* file)
{
    if (!file)
        return;
    if (!CloseRecord(file))
        FtkRaiseError(ERR_CLOSING_FILE);
}

void FtkCloseAllFiles()
{
    // Every file is closed, also after an error: stopping early would leave open records
    // behind a freed table.
    for (int i = 0; i < tState.highWater && tState.table; ++i) {
        // A close that fails raises an error, so files still waiting in higher slots are then
        // discarded rather than committed.
        if (tState.table[i])
            FtkCloseFile(tState.table[i]);
    }
    ZelSdkFree(tState.table);
    tState.table = nullptr;
    tState.highWater = 0;
    tState.current = nullptr;
}

ftkfile3ds* FtkNewFileRecord()
{
    auto* file = static_cast<ftkfile3ds*>(ZelSdkCalloc(1, sizeof(ftkfile3ds)));
    if (!file) {
        FtkRaiseError(ERR_NO_MEM);
        return nullptr;
    }
    // The zeroed record would otherwise claim slot 0.
    file->index = kFtkNoFile;
    return file;
}

ftkfile3ds* FtkFileAt(uint8_t index)
{
    if (index >= tState.highWater || !tState.table)
        return nullptr;
    return tState.table[index];
}

bool FtkFileIsLive(uint8_t index)
{
    return index != kFtkNoFile && FtkFileAt(index) != nullptr;
}

ftkfile3ds* FtkFindFile(const char* name)
{
    if (!name) {
        FtkRaiseError(ERR_INVALID_ARG);
        return nullptr;
    }
    return FindFile(name, 0);
}

uint8_t FtkFileHighWater()
{
    return tState.highWater;
}

void FtkSetCurrentFile(ftkfile3ds* file)
{
    if (!file) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    // The record is not taken over and need not be registered.
    tState.current = file;
}

void FtkSetCurrentIndex(uint8_t index)
{
    if (ftkfile3ds* file = FtkFileIsLive(index) ? FtkFileAt(index) : nullptr)
        tState.current = file;
}

ftkfile3ds* FtkCurrentFile()
{
    return tState.current;
}

uint8_t FtkCurrentIndex()
{
    return tState.current ? tState.current->index : kFtkNoFile;
}

KZelFile* FtkCurrentStream()
{
    return tState.current ? tState.current->stream : nullptr;
}

uint64_t FtkCurrentPosition()
{
    return tState.current ? tState.current->cursor : 0;
}

void FtkSeekCurrent(uint64_t position)
{
    ftkfile3ds* file = tState.current;
    // The code is chosen before the checks; without a current file it is ERR_READING_FILE.
    const int32_t failure = file && file->mode == kFtkWriteMode ? ERR_WRITING_FILE : ERR_READING_FILE;
    // The stream takes its position as a long, so a larger value could not be passed on unchanged.
    if (!file || !file->stream || !file->stream->IsOpened() || position > static_cast<uint64_t>(LONG_MAX)) {
        FtkRaiseError(failure);
        return;
    }
    // Reads position the stream themselves, from their read-ahead block.
    if (file->mode == kFtkWriteMode) {
        file->stream->Seek(KZelFile::eBegin, static_cast<long>(position));
        // The position is read back to find out whether the seek worked; the cursor moves only
        // after that.
        if (file->stream->GetPosition() != static_cast<long>(position)) {
            FtkRaiseError(failure);
            return;
        }
    }
    file->cursor = position;
}

void FtkNameCurrentFile(const char* name)
{
    if (!name) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    ftkfile3ds* file = tState.current;
    if (!file)
        return;
    // Length 0 means either an empty name, which is accepted, or one that is too long, whose error
    // is already raised. The first character tells them apart.
    if (FtkBoundedLength(name, kFileNameLimit) == 0 && name[0] != '\0')
        return;
    // Copied before the old name is freed, so a failed copy keeps the old name and the argument
    // may be that name itself. For a file being written, the new name is also the one FinishStream
    // renames to.
    char* copy = FtkStrDup(name);
    if (!copy)
        return;
    ZelSdkFree(file->name);
    file->name = copy;
}

uint32_t FtkBoundedLength(const char* text, uint32_t limit)
{
    if (!text) {
        FtkRaiseError(ERR_INVALID_ARG);
        return 0;
    }
    // Looks at one character more than the limit and no further: with limit 30, a text of 30
    // characters gives 30, while one of 31 or more gives 31 and is refused.
    const size_t length = strnlen(text, static_cast<size_t>(limit) + 1);
    if (length > limit) {
        FtkRaiseError(ERR_STRING_TOO_LONG);
        return 0;
    }
    return static_cast<uint32_t>(length);
}

char* FtkStrDup(const char* text)
{
    if (!text) {
        FtkRaiseError(ERR_INVALID_ARG);
        return nullptr;
    }
    const size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(ZelSdkMalloc(size));
    if (!copy) {
        FtkRaiseError(ERR_NO_MEM);
        return nullptr;
    }
    std::memcpy(copy, text, size);
    return copy;
}

} // namespace zelsdk_2012_0
