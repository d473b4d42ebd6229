#ifndef ZEL_COMPONENTS_IFF_FLIB_FLPRIVATE_H
#define ZEL_COMPONENTS_IFF_FLIB_FLPRIVATE_H
// Internal: not part of the interface.

#include "components/iff/FLIB/flchunk.h"

#include <cstdio>

namespace zelsdk_2012_0 {

struct FlRelay;

/// Access flags of a file.
enum FlAccess : uint32_t
{
    kFlRead = 1u << 0,
    kFlWrite = 1u << 1,
    kFlStream = 1u << 2,     ///< no seeking back
    kFlMemory = 1u << 3,     ///< reads and writes copy to and from an image
    kFlMapped = 1u << 4,     ///< the image was loaded from a file and is the library's
    kFlStandard = 1u << 5,   ///< stdin, stdout or stderr: never closed
    kFlDriver = 1u << 6,     ///< opened through a driver program
    kFlLastWrite = 1u << 7,
    kFlLastRead = 1u << 8,
    kFlPlain = 1u << 9,      ///< opened by FlOpenPlain: names are never interpreted
    kFlFiltered = 1u << 10,  ///< reads a child's output: no second signature check
    kFlTransferred = 1u << 11, ///< a transfer happened since the last FlSync
    kFlCreate = 1u << 12     ///< the mode began with 'w'
};

/// Kinds of the chunk current on a level.
enum FlChunkKind : uint32_t
{
    kFlChunkPlain = 1u << 0,
    kFlChunkGroup = 1u << 1,
    kFlChunkTopLevel = 1u << 2,  ///< may stand at top level
    kFlChunkHoldsProp = 1u << 3, ///< a list group: may hold property groups
    kFlChunkForm = 1u << 4,
    kFlChunkCat = 1u << 5,
    kFlChunkList = 1u << 6,
    kFlChunkProp = 1u << 7,
    kFlChunkEndClass = 1u << 8,  ///< groups, GEND, PATH and INCL: nothing follows their data
    kFlChunkWriting = 1u << 9,
    kFlChunkGend = 1u << 10,
    kFlChunkReserved = 1u << 11  ///< PATH or INCL
};

/// One nesting level. Counts are derived from positions: the count of the current chunk is the
/// file position minus its data start.
struct FlContext
{
    FlContext* parent;
    uint32_t kind;     ///< FlChunkKind bits of the current chunk
    uint32_t tag;      ///< current chunk, 0 for none
    uint32_t size;     ///< its size or size marker
    uint32_t type;     ///< its form type when it is a group
    uint32_t chunkMask; ///< alignment mask of the current chunk
    int64_t dataStart; ///< file position of the current chunk's data
    uint32_t mask;     ///< alignment mask inherited by chunks of this level
    int depth;
    int64_t groupStart; ///< position of this level's form type (its group's data)
    int64_t end;       ///< end of this level's group data, -1 while unknown
};

struct FlFile
{
    FlNode node; ///< in the list of open files; name and mode
    std::FILE* stream;
    unsigned char* image; ///< memory-backed files
    int64_t size;   ///< -16 when unknown
    int64_t length; ///< -16 when unknown
    int64_t position;
    FlContext* current;
    FlContext top;
    char* foundFolder;
    const char* path; ///< the name after a recognised prefix (points into the name)
    unsigned char* readBuffer; ///< a block of blocks
    FlList blocks;
    FlList records;
    std::FILE* target; ///< a "w+" stream that receives the temporary file at close
    int child;         ///< process id, 0 for none
    FlRelay* relay;
    unsigned char* pushBack; ///< a block of blocks
    size_t pushBackLength;
    size_t callerArea;
    unsigned char* writeBuffer;
    size_t writeHigh;
    size_t writePosition;
    size_t writeCapacity;
    uint32_t flags;
    int retriesLeft;
    char mode[4];
};

constexpr int64_t kFlUnknownLength = -16;

// Shared inside the library.
void FlSetErrorInternal(int code);
/// Drops every level above the top one.
void FlDropLevels(FlFile* file);
/// Ends every open chunk and group of a file being written, innermost first; 0 or the first error.
int FlFinishWriting(FlFile* file);
/// Runs the opening steps on a record whose name and mode are set; false on failure (the record
/// then holds no stream).
bool FlOpenRecord(FlFile* file);
/// Opens the record on a descriptor it then owns (a pipe end).
bool FlOpenOnDescriptor(FlFile* file, int descriptor);
/// Closes the record's stream, image, temporary target, child and relay; false when something failed.
bool FlCloseData(FlFile* file);
/// A new unlinked record that takes over the file's stream, image or temporary target.
FlFile* FlDetachData(FlFile* file);
/// Frees a record made by FlDetachData after closing its data.
int FlCloseDetached(FlFile* file);
/// Waits for the child and the relay of a file.
bool FlEndChild(FlFile* file);
/// Opens the record on a child process started from an argument vector (a program looked up along
/// PATH when searchPath is true). The record is left as it is on failure.
bool FlOpenPipeInternal(FlFile* file, const char* const* arguments, const char* mode, bool filter, bool searchPath);
/// The same for a command text split into words at blanks and tabs.
bool FlOpenPipeText(FlFile* file, const char* command, const char* mode, bool filter);
/// The process-wide options; kind 0 is the retry count.
int FlOptionValue(int kind);
/// The descriptor of a file's stream, -1 for none.
int FlFileDescriptor(FlFile* file);

} // namespace zelsdk_2012_0

#endif
