#ifndef ZEL_FORMATS_MESH_3DS_TOOLKIT_CHUNKNODE3DS_H
#define ZEL_FORMATS_MESH_3DS_TOOLKIT_CHUNKNODE3DS_H
// Internal: not part of the interface.

// The chunk engine: a 3DS file as a tree of chunks in memory. Reading builds the tree of
// headers only and remembers where each chunk lies; a chunk's data is loaded from its file the
// first time it is asked for, and may be released and loaded again. Writing writes every
// chunk with its header, data and children and corrects each length field afterwards, so the
// stored lengths of new chunks are only placeholders.
//
// A chunk in a file is a 16-bit id, a 32-bit length (the 6 header bytes, the chunk's own data
// and all its sub-chunks), the data, then the sub-chunks; numbers are little-endian.
//
// Hostile files: every length read is checked (at least 6, and within its parent and the
// file), chunks nest at most kFtkMaxChunkDepth levels below the root, and every count in a
// chunk's data is checked against the bytes left in the chunk before anything is allocated.
// A failure raises ERR_INVALID_CHUNK or ERR_READING_FILE, then ERR_READING_DATABASE.

#include "formats/mesh/3ds/toolkit/ftkfile3ds.h"

#include <cstdint>

namespace zelsdk_2012_0 {

struct point3ds;
struct uvcoord3ds;
struct meshface3ds;

/// How deep chunks may nest below the root of a file.
constexpr int kFtkMaxChunkDepth = 64;
/// The bytes of a chunk header.
constexpr uint32_t kFtkChunkHeaderSize = 6;

/// One chunk in memory. A node owns its data, its first child and, through the sibling chain,
/// every following sibling. Its data is not loaded (null, read file live), loaded from its
/// file (read file live; may be released), or in memory only (read file kFtkNoFile).
struct chunknode3ds
{
    int32_t tag;             ///< the chunk id; 0 (NULL_CHUNK) for a cleared node
    uint32_t length;         ///< as read, or as last written
    uint32_t position;       ///< offset of the header in the read file
    void* data;              ///< the data record (see chunkdata3ds.h), or null
    chunknode3ds* next;      ///< the next sibling
    chunknode3ds* children;  ///< the first child
    uint8_t readfile;        ///< table index of the file the data loads from; kFtkNoFile: memory only
    uint8_t writefile;       ///< table index of the file last written to; kFtkNoFile: none
};

// Tree building. Each raises ERR_NO_MEM and answers null when a node cannot be allocated.

/// A blank node: tag 0, no data, no links, both file indices kFtkNoFile.
chunknode3ds* FtkNewChunk();
chunknode3ds* FtkNewChunkTagged(int32_t tag);
/// A node of the tag holding a fresh, unfilled data record (none for tags without a record).
chunknode3ds* FtkNewChunkWithData(int32_t tag);

/// The node itself when its tag matches, else the first match depth-first among its children.
chunknode3ds* FtkFindChunk(chunknode3ds* node, int32_t tag);
/// The first node of the tag along the sibling chain that starts with the node itself.
chunknode3ds* FtkFindSibling(chunknode3ds* node, int32_t tag);
/// Puts the child after the parent's last child.
void FtkAppendChild(chunknode3ds* parent, chunknode3ds* child);
/// Puts the child before the first child of a lower order key, else last.
void FtkInsertChild(chunknode3ds* parent, chunknode3ds* child);
/// The parent's direct child of the tag, emptied in place (children and data freed, length and
/// position 0, memory only); or a new child of the tag, inserted in order.
chunknode3ds* FtkReplaceChild(chunknode3ds* parent, int32_t tag);
/// Frees the node's children and data and turns it into a NULL_CHUNK where it stands, which the
/// writer skips. Deleting anything from a tree means clearing its chunk.
void FtkClearChunk(chunknode3ds* node);
/// Frees the node, its data, its children and every sibling after it.
void FtkFreeChunkList(chunknode3ds* node);
/// Frees a sibling chain, from its last element back to the first.
void FtkFreeChunkTail(chunknode3ds* node);
/// A deep copy of the node and its subtree (not its siblings). Data of a memory-only node is
/// copied; data loaded from a file moves to the copy, and the source loads it again when asked.
chunknode3ds* FtkCopyChunk(chunknode3ds* source);
/// Where a new child goes among its siblings: higher keys come first.
int FtkChunkOrderKey(int32_t tag);

// Data access.

/// The node's data record, loaded from its read file when not loaded yet. A node whose data
/// is not loaded and whose file is closed raises ERR_READING_FILE.
void* FtkReadChunkData(chunknode3ds* node);
/// Frees data that can be loaded again from a live file; memory-only data stays.
void FtkReleaseChunkData(chunknode3ds* node);
/// Loads the node's data and makes it memory only, so that a change to it is kept (and
/// written) rather than loaded again from the file. Answers the data.
void* FtkDetachChunkData(chunknode3ds* node);
/// Loads the data of the whole subtree and makes it memory only: the tree no longer needs
/// its files.
void FtkLoadChunkTree(chunknode3ds* node);

// File input and output.

/// Builds the subtree below a node whose header has been read, from its read file.
void FtkReadChunkChildren(chunknode3ds* node);
/// The same below an XDATA_ENTRY: a sub-chunk outside XDATA_APPNAME .. XDATA_RFU1, or one that
/// overruns the entry, ends the entry's reading (the entry keeps its whole body as raw data).
void FtkReadXDataChildren(chunknode3ds* node);
/// Writes the node and its subtree to the file at the table index; NULL_CHUNK and PARENT_NAME
/// nodes are skipped with everything below them. A chunk whose sub-chunks follow its data is
/// refused (ERR_INVALID_DATA) when it has sub-chunks and no data: no reader could find them.
void FtkWriteChunkTree(chunknode3ds* node, uint8_t file);
/// Reads a header (id, length) at the current position into the node.
void FtkReadChunkHeader(chunknode3ds* node);
void FtkWriteChunkHeader(int32_t id, uint32_t length);
/// Writes end - start into the length field of the header at start and returns to end.
void FtkPatchChunkLength(uint64_t start, uint64_t end);
/// The 16-bit sum of the chunk's bytes in its file, as little-endian 16-bit words.
uint16_t FtkChunkChecksum(chunknode3ds* node);

/// Called with a chunk's catalogue name where the engine creates, loads or copies chunk data;
/// they do nothing, and are there for a debugger's breakpoints.
void FtkTraceEnter(const char* name);
void FtkTraceLeave();

// Value primitives on the current file. A failed read raises ERR_READING_FILE and yields zeros;
// a failed write raises ERR_WRITING_FILE. Reads never pass the current file's read limit
// (the end of the chunk being decoded).

/// Sets the current file's read limit (clamped to its size) and answers the old one.
uint64_t FtkSetReadLimit(uint64_t end);
/// Bytes between the current position and the read limit.
uint64_t FtkBytesLeft();

uint8_t FtkReadByte();
uint16_t FtkReadShort();
uint32_t FtkReadLong();
float FtkReadFloat();
double FtkReadDouble();
void FtkReadPoint(point3ds* point);
void FtkReadTexVert(uvcoord3ds* vertex);
void FtkReadFace(meshface3ds* face);
void FtkReadBytes(void* bytes, uint32_t count);
void FtkSkipBytes(uint64_t count);
/// Reads up to and including a NUL into a buffer of size bytes; no NUL among them raises
/// ERR_READING_FILE (the buffer then holds size - 1 characters and a NUL).
void FtkReadStringInto(char* buffer, uint32_t size);
/// A string of at most limit characters, copied to a block of its own length (ZelSdkMalloc).
/// A longer one raises ERR_READING_FILE and answers its first limit characters.
char* FtkReadString(uint32_t limit);
/// A field of size bytes holding a string; the bytes behind its NUL are kept too.
void FtkReadFixedString(char* buffer, uint32_t size);

void FtkWriteByte(uint8_t value);
void FtkWriteShort(uint16_t value);
void FtkWriteLong(uint32_t value);
void FtkWriteFloat(float value);
void FtkWriteDouble(double value);
void FtkWritePoint(const point3ds* point);
void FtkWriteTexVert(const uvcoord3ds* vertex);
void FtkWriteFace(const meshface3ds* face);
void FtkWriteBytes(const void* bytes, uint32_t count);
/// Its characters and one NUL; a null text is written as an empty one.
void FtkWriteString(const char* text);
/// Its characters, then NULs up to size bytes (no NUL when it has size characters or more).
void FtkWriteStringField(const char* text, uint32_t size);

} // namespace zelsdk_2012_0

#endif
