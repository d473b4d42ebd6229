/*
 * Builds, edits, copies, loads and writes trees of chunks, on top of little-endian primitives that
 * work on one shared "current file". Reading a tree records only each chunk's tag, position and
 * length; data is decoded later by going back to that position with the read limit set to the
 * chunk's end. Writing walks the tree depth-first and corrects a length field once the chunk's
 * real end is known. The current file, its cursor, its read limit and the pending error are shared
 * state: a function that may load data can change the current file, so callers set it again before
 * going on.
 */
#include "formats/mesh/3ds/toolkit/chunknode3ds.h"

#include "core/kfile.h"
#include "core/kzelmemoryallocator.h"
#include "formats/mesh/3ds/toolkit/chunkcatalog3ds.h"
#include "formats/mesh/3ds/toolkit/chunkdata3ds.h"
#include "formats/mesh/3ds/toolkit/chunkid3ds.h"
#include "formats/mesh/3ds/toolkit/values3ds.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// Bytes in and out of the current file. A read never passes the file's read limit.

constexpr uint32_t kReadAhead = 64 * 1024;

/// Reads the block at the cursor; false when the file has nothing there.
bool FillAhead(ftkfile3ds& file)
{
    // No larger than the file: a small file costs a small block.
    const uint64_t block = std::min<uint64_t>(kReadAhead, file.size);
    // The block is allocated once per file and reused by each refill. An empty file gets none, so
    // the next test answers false.
    if (!file.ahead && block > 0)
        file.ahead = static_cast<uint8_t*>(ZelSdkMalloc(static_cast<size_t>(block)));
    // Seek takes a long, which has only 32 bits on some platforms, so a cursor beyond its range is
    // refused rather than cut short.
    if (!file.ahead || file.cursor > static_cast<uint64_t>(LONG_MAX))
        return false;
    // The block counts as empty until the new read succeeds; a failed seek would otherwise leave
    // the old bytes looking valid.
    file.aheadSize = 0;
    file.stream->Seek(KZelFile::eBegin, static_cast<long>(file.cursor));
    if (file.stream->GetPosition() != static_cast<long>(file.cursor))
        return false;
    file.aheadStart = file.cursor;
    // Neither the buffer nor the rest of the file is overrun. In a file of 100000 bytes a refill
    // at 0 asks for 65536 bytes and one at 65536 for the remaining 34464.
    file.aheadSize = static_cast<uint32_t>(file.stream->Read(file.ahead, std::min(block, file.size - file.cursor)));
    return file.aheadSize > 0;
}

/// Up to count bytes at the cursor, from the read-ahead block; the count delivered.
uint64_t ReadAhead(ftkfile3ds& file, uint8_t* bytes, uint64_t count)
{
    uint64_t got = 0;
    while (got < count) {
        // The cursor may have been moved anywhere since the last refill, so the block is tested
        // against it on each pass. With a block covering 0 to 65535, a read of 4 bytes at 65534
        // copies 2, refills at 65536 and copies the other 2.
        const bool inside = file.aheadSize > 0 && file.cursor >= file.aheadStart &&
                            file.cursor < file.aheadStart + file.aheadSize;
        if (!inside && !FillAhead(file))
            break;
        const uint64_t offset = file.cursor - file.aheadStart;
        const uint64_t piece = std::min<uint64_t>(count - got, file.aheadSize - offset);
        std::memcpy(bytes + got, file.ahead + offset, piece);
        got += piece;
        file.cursor += piece;
    }
    return got;
}

// A request that would pass the limit is refused as a whole: the cursor stays and the buffer is
// zeroed. When the file itself runs short, the bytes that did arrive are kept, the cursor stands
// behind them and the rest is zeroed.
bool ReadRaw(void* bytes, uint64_t count)
{
    ftkfile3ds* file = FtkCurrentFile();
    if (!file || !file->stream || file->mode != kFtkReadMode || file->cursor + count > file->limit) {
        std::memset(bytes, 0, count);
        FtkRaiseError(ERR_READING_FILE);
        return false;
    }
    const uint64_t got = ReadAhead(*file, static_cast<uint8_t*>(bytes), count);
    if (got != count) {
        std::memset(static_cast<uint8_t*>(bytes) + got, 0, count - got);
        FtkRaiseError(ERR_READING_FILE);
        return false;
    }
    return true;
}

// The cursor advances by what was really written, even when that is too little, so it keeps
// matching the stream.
bool WriteRaw(const void* bytes, uint64_t count)
{
    ftkfile3ds* file = FtkCurrentFile();
    if (!file || !file->stream || file->mode != kFtkWriteMode) {
        FtkRaiseError(ERR_WRITING_FILE);
        return false;
    }
    const uint64_t put = count == 0 ? 0 : file->stream->Write(bytes, count);
    file->cursor += put;
    if (put != count) {
        FtkRaiseError(ERR_WRITING_FILE);
        return false;
    }
    return true;
}

// The result of ReadRaw needs no test, because a failure fills the bytes with zeros. Size is at
// most 8. The bytes 34 12 (hex) are taken from the last to the first: 0x12, then 0x1234.
uint64_t ReadLittleEndian(int size)
{
    uint8_t bytes[8];
    ReadRaw(bytes, size);
    uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

// The lowest byte goes first, so 0x1234 with size 2 is written as 34 12 (hex). Size is at most 8.
void WriteLittleEndian(uint64_t value, int size)
{
    uint8_t bytes[8];
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    WriteRaw(bytes, size);
}

// The sum is made in 64 bits. In 32 bits a position of 0xFFFFFFF0 with a length of 0x20 would wrap
// to 0x10 and pass the range checks.
uint64_t EndOf(const chunknode3ds* node)
{
    return static_cast<uint64_t>(node->position) + node->length;
}

// The one test for nodes that exist in memory but not in a written file. HasWrittenChild and the
// writers share it, so they agree on what counts as a sub-chunk.
bool Skipped(const chunknode3ds* node)
{
    return node->tag == NULL_CHUNK || node->tag == PARENT_NAME;
}

// The file a node's data loads from, or null (with ERR_READING_FILE) when it is not open for
// reading; ERR_INVALID_CHUNK when the node does not lie within it.
ftkfile3ds* SourceOf(const chunknode3ds* node)
{
    ftkfile3ds* file = FtkFileIsLive(node->readfile) ? FtkFileAt(node->readfile) : nullptr;
    if (!file || file->mode != kFtkReadMode) {
        FtkRaiseError(ERR_READING_FILE);
        return nullptr;
    }
    if (node->length < kFtkChunkHeaderSize || EndOf(node) > file->size) {
        FtkRaiseError(ERR_INVALID_CHUNK);
        return nullptr;
    }
    return file;
}

// Calls itself for each child, with depth counting the levels already entered. The node must lie
// within its file, which ReadChildrenOf checks for the first node and the fits test for those
// below. On failure the children linked so far stay in the tree, for its owner to free.
void ReadChildren(chunknode3ds* node, int depth, bool xdata)
{
    ftkfile3ds* file = FtkFileAt(node->readfile);
    const uint64_t end = EndOf(node);
    FtkSetCurrentFile(file);
    FtkSeekCurrent(static_cast<uint64_t>(node->position) + kFtkChunkHeaderSize);
    // The limit belongs to the file, not to the call. Each level narrows it to its own chunk and
    // puts the outer one back at the end, or the parent could not read its later children.
    const uint64_t outerLimit = FtkSetReadLimit(end);
    // The cursor must now stand at the first sub-chunk, since the loop takes the next bytes for a
    // header.
    FtkSkipChunkData(node);

    // New children go behind those already there, so the walk starts from the present last one.
    chunknode3ds* last = node->children;
    while (last && last->next)
        last = last->next;
    while (!FtkErrorPending() && FtkCurrentPosition() < end) {
        const uint64_t at = FtkCurrentPosition();
        // Fewer than 6 bytes cannot hold a header. With the end at 100 and the cursor at 96, the 4
        // bytes left are an error in an ordinary chunk and are passed over in extra data.
        if (end - at < kFtkChunkHeaderSize) {
            if (xdata) {
                FtkSeekCurrent(end);
                break;
            }
            FtkRaiseError(ERR_INVALID_CHUNK);
            break;
        }
        chunknode3ds* child = FtkNewChunk();
        if (!child)
            break;
        child->position = static_cast<uint32_t>(at);
        child->readfile = node->readfile;
        FtkReadChunkHeader(child);
        // A length of at least 6 also makes the loop end, since each accepted child moves the
        // cursor forward by at least a header.
        const bool fits = child->length >= kFtkChunkHeaderSize && EndOf(child) <= end;
        // The entry keeps its whole body as raw data, so what does not read as extra data is
        // only not listed.
        if (xdata && (!fits || child->tag < XDATA_APPNAME || child->tag > XDATA_RFU1)) {
            FtkFreeChunkList(child);
            FtkSeekCurrent(end);
            break;
        }
        // The first call has depth 0 and makes children of level 1, so level 64 is still accepted
        // and level 65 refused. An error already pending is not covered by a second one, and the
        // child is freed here because nothing links to it yet.
        if (FtkErrorPending() || !fits || depth >= kFtkMaxChunkDepth) {
            if (!FtkErrorPending())
                FtkRaiseError(ERR_INVALID_CHUNK);
            FtkFreeChunkList(child);
            break;
        }
        if (last)
            last->next = child;
        else
            node->children = child;
        // The child is linked before its own children are read, so that a failure further down
        // leaves it owned by the tree.
        last = child;
        // Once inside an XDATA_ENTRY, all deeper levels keep the lenient rules.
        ReadChildren(child, depth + 1, xdata || child->tag == XDATA_ENTRY);
        FtkSetCurrentFile(file);
        // Whatever the child left unread is jumped over, so the next header is read exactly where
        // the child's length says.
        if (!FtkErrorPending() && FtkCurrentPosition() != EndOf(child))
            FtkSeekCurrent(EndOf(child));
    }
    // Raised again at each level that the failure passes on its way up.
    if (FtkErrorPending())
        FtkRaiseError(ERR_READING_DATABASE);
    FtkSetCurrentFile(file);
    FtkSetReadLimit(outerLimit);
}

// Reads the children of a node from its own file, after checking that it lies within it.
void ReadChildrenOf(chunknode3ds* node, bool xdata)
{
    if (!node) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (!SourceOf(node)) {
        FtkRaiseError(ERR_READING_DATABASE);
        return;
    }
    ReadChildren(node, 0, xdata);
}

// Cleared children do not count, so a chunk without data can still be written once its sub-chunks
// have been cleared.
bool HasWrittenChild(const chunknode3ds* node)
{
    for (const chunknode3ds* child = node->children; child; child = child->next) {
        if (!Skipped(child))
            return true;
    }
    return false;
}

// Leaves the cursor behind the whole chunk, where the next sibling begins. An error ends the walk
// at once, and what was written so far stays in the file.
void WriteTree(chunknode3ds* node, ftkfile3ds* file)
{
    FtkSetCurrentFile(file);
    node->writefile = file->index;
    // Taken before the data is loaded, because loading may make the read file the current one;
    // that is also why the target is set again before the header.
    const uint64_t begin = FtkCurrentPosition();
    FtkReadChunkData(node);
    if (FtkErrorPending())
        return;
    // A reader finds the sub-chunks of these behind their data: without it they would not read.
    const chunkshape3ds shape = FtkChunkShape(node->tag);
    const bool dataLeads = shape == kChunkRecordThenChildren || node->tag == VPDATA;
    if (dataLeads && !node->data && HasWrittenChild(node)) {
        FtkRaiseError(ERR_INVALID_DATA);
        return;
    }
    FtkSetCurrentFile(file);
    FtkWriteChunkHeader(node->tag, node->length);
    FtkWriteChunkData(node);
    // The raw body of these already holds what their sub-chunks say.
    const bool bodyHoldsChildren = shape == kChunkRawWithChildren && node->data;
    for (chunknode3ds* child = bodyHoldsChildren ? nullptr : node->children; child && !FtkErrorPending();
         child = child->next) {
        if (!Skipped(child))
            WriteTree(child, file);
    }
    if (FtkErrorPending())
        return;
    FtkSetCurrentFile(file);
    const uint64_t end = FtkCurrentPosition();
    // The length field has 32 bits, so a larger chunk cannot be expressed.
    if (end - begin > UINT32_MAX) {
        FtkRaiseError(ERR_WRITING_FILE);
        return;
    }
    // A new chunk with length 0, 12 data bytes and no children ends 18 bytes after its start, so
    // 18 replaces the 0. A length that was already right saves the two seeks.
    if (end - begin != node->length) {
        FtkPatchChunkLength(begin, end);
        node->length = static_cast<uint32_t>(end - begin);
    }
    // Data backed by a live file is dropped as soon as its subtree is written, so a large tree
    // need not be in memory all at once.
    FtkReleaseChunkData(node);
}

// Leaves the sibling link alone: the caller must have read it already. The recursion through
// FtkFreeChunkList goes as deep as the nesting, not as far as the sibling chain.
void FreeNode(chunknode3ds* node)
{
    FtkFreeChunkList(node->children);
    FtkFreeChunkData(node);
    ZelSdkFree(node);
}

} // namespace

chunknode3ds* FtkNewChunk()
{
    auto* node = static_cast<chunknode3ds*>(ZelSdkCalloc(1, sizeof(chunknode3ds)));
    if (!node) {
        FtkRaiseError(ERR_NO_MEM);
        return nullptr;
    }
    // The zeroed block already gives tag 0, length 0 and null links. The file indices need their
    // own value to make the node memory only.
    node->readfile = kFtkNoFile;
    node->writefile = kFtkNoFile;
    return node;
}

chunknode3ds* FtkNewChunkTagged(int32_t tag)
{
    FtkTraceEnter(FtkChunkName(tag));
    chunknode3ds* node = FtkNewChunk();
    if (node)
        node->tag = tag;
    FtkTraceLeave();
    return node;
}

chunknode3ds* FtkNewChunkWithData(int32_t tag)
{
    FtkTraceEnter(FtkChunkName(tag));
    chunknode3ds* node = FtkNewChunkTagged(tag);
    if (node) {
        FtkAllocChunkData(node);
        // The pending error is tested rather than the data, because a tag without a record leaves
        // the data null without having failed.
        if (FtkErrorPending()) {
            FreeNode(node);
            node = nullptr;
        }
    }
    FtkTraceLeave();
    return node;
}

chunknode3ds* FtkFindChunk(chunknode3ds* node, int32_t tag)
{
    if (!node)
        return nullptr;
    if (node->tag == tag)
        return node;
    for (chunknode3ds* child = node->children; child; child = child->next) {
        if (chunknode3ds* found = FtkFindChunk(child, tag))
            return found;
    }
    return nullptr;
}

chunknode3ds* FtkFindSibling(chunknode3ds* node, int32_t tag)
{
    while (node && node->tag != tag)
        node = node->next;
    return node;
}

void FtkAppendChild(chunknode3ds* parent, chunknode3ds* child)
{
    if (!parent || !child) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    // Following the address of the link makes an empty parent the same case as a full one. The
    // walk passes every sibling, so its cost grows with their number.
    chunknode3ds** link = &parent->children;
    while (*link)
        link = &(*link)->next;
    *link = child;
}

// Equal keys are passed, so a new chunk lands behind its equals. Among MESH_VERSION (26),
// MAT_ENTRY (25) and MASTER_SCALE (23), another MAT_ENTRY goes just before MASTER_SCALE.
void FtkInsertChild(chunknode3ds* parent, chunknode3ds* child)
{
    if (!parent || !child) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    const int key = FtkChunkOrderKey(child->tag);
    chunknode3ds** link = &parent->children;
    while (*link && FtkChunkOrderKey((*link)->tag) >= key)
        link = &(*link)->next;
    // The child may bring siblings of its own. The whole chain goes in at one place, chosen by its
    // first tag alone.
    chunknode3ds* tail = child;
    while (tail->next)
        tail = tail->next;
    tail->next = *link;
    *link = child;
}

chunknode3ds* FtkReplaceChild(chunknode3ds* parent, int32_t tag)
{
    if (!parent) {
        FtkRaiseError(ERR_INVALID_ARG);
        return nullptr;
    }
    chunknode3ds* child = FtkFindSibling(parent->children, tag);
    if (!child) {
        child = FtkNewChunkTagged(tag);
        if (child)
            FtkInsertChild(parent, child);
        return child;
    }
    // The tag and the sibling link are kept, so the chunk holds its place in the parent. Without a
    // read file, the next access cannot bring the old data back.
    FtkFreeChunkList(child->children);
    child->children = nullptr;
    FtkFreeChunkData(child);
    child->length = 0;
    child->position = 0;
    child->readfile = kFtkNoFile;
    child->writefile = kFtkNoFile;
    return child;
}

void FtkClearChunk(chunknode3ds* node)
{
    if (!node) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    FtkFreeChunkList(node->children);
    node->children = nullptr;
    // The data is freed while the tag still stands, since the tag tells what kind of record it is.
    FtkFreeChunkData(node);
    node->tag = NULL_CHUNK;
    node->length = 0;
    node->position = 0;
    node->readfile = kFtkNoFile;
    node->writefile = kFtkNoFile;
}

void FtkFreeChunkList(chunknode3ds* node)
{
    // Siblings are walked, not recursed into: a chunk may have very many of them.
    while (node) {
        chunknode3ds* next = node->next;
        FreeNode(node);
        node = next;
    }
}

void FtkFreeChunkTail(chunknode3ds* node)
{
    // The chain is collected first because it has no links backwards. FreeNode does not follow the
    // sibling link, so it does not matter that the successor is already gone.
    std::vector<chunknode3ds*> chain;
    for (; node; node = node->next)
        chain.push_back(node);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        FreeNode(*it);
}

// A copy of a file-backed node keeps its read file and position, so that file must stay open for
// the copy as well until FtkLoadChunkTree has run on it.
chunknode3ds* FtkCopyChunk(chunknode3ds* source)
{
    if (!source) {
        FtkRaiseError(ERR_INVALID_ARG);
        return nullptr;
    }
    chunknode3ds* copy = FtkNewChunk();
    if (!copy)
        return nullptr;
    copy->tag = source->tag;
    copy->length = source->length;
    copy->position = source->position;
    copy->readfile = source->readfile;
    copy->writefile = source->writefile;
    if (source->readfile == kFtkNoFile) {
        FtkCopyChunkData(source, copy);
    } else {
        // The record changes owner without being duplicated: pointers to it stay valid but now
        // belong to the copy. Clearing the source's pointer prevents a double free.
        copy->data = source->data;
        source->data = nullptr;
    }
    chunknode3ds* last = nullptr;
    for (chunknode3ds* child = source->children; child && !FtkErrorPending(); child = child->next) {
        chunknode3ds* childCopy = FtkCopyChunk(child);
        if (!childCopy)
            break;
        (last ? last->next : copy->children) = childCopy;
        last = childCopy;
    }
    // Frees the partial copy with the data moved into it. An error that was pending before the
    // call ends here too.
    if (FtkErrorPending()) {
        FreeNode(copy);
        return nullptr;
    }
    return copy;
}

// Only the order of the keys matters. In KFDATA they give KFHDR (24), KFSEG (6), KFCURTIME (5),
// then the nodes (4 and 3). Tags not listed get 0 and go last, in the order they are inserted.
int FtkChunkOrderKey(int32_t tag)
{
    switch (tag) {
    // The highest key keeps a cleared node from stopping the walk in FtkInsertChild: it is passed
    // like any chunk that comes earlier.
    case NULL_CHUNK: return 35;
    case SMAGIC: return 34;
    case LMAGIC: return 33;
    case M3DMAGIC: return 32;
    case M3D_VERSION: return 31;
    case MDATA: return 30;
    case KFDATA: return 29;
    case COLOR_24: return 28;
    case LIN_COLOR_24: return 27;
    case MESH_VERSION: return 26;
    case MAT_ENTRY: return 25;
    case KFHDR: return 24;
    case MASTER_SCALE: return 23;
    case VIEWPORT_LAYOUT: return 22;
    case LO_SHADOW_BIAS: return 21;
    case SHADOW_MAP_SIZE: return 20;
    case SHADOW_FILTER: return 19;
    case RAY_BIAS: return 18;
    case O_CONSTS: return 17;
    case AMBIENT_LIGHT: return 16;
    case SOLID_BGND: return 15;
    case BIT_MAP: return 14;
    case V_GRADIENT: return 13;
    case USE_BIT_MAP:
    case USE_SOLID_BGND:
    case USE_V_GRADIENT: return 12;
    case FOG: return 11;
    case LAYER_FOG: return 10;
    case DISTANCE_CUE: return 9;
    case DEFAULT_VIEW: return 8;
    case NAMED_OBJECT: return 7;
    case KFSEG: return 6;
    case KFCURTIME: return 5;
    case OBJECT_NODE_TAG:
    case CAMERA_NODE_TAG:
    case TARGET_NODE_TAG:
    case L_TARGET_NODE_TAG:
    case SPOTLIGHT_NODE_TAG: return 4;
    case AMBIENT_NODE_TAG: return 3;
    case N_TRI_OBJECT:
    case N_DIRECT_LIGHT:
    case N_CAMERA: return 2;
    case OBJ_HIDDEN: return 1;
    default: return 0;
    }
}

// A null answer can mean a failure or a chunk that simply has no data, so callers test
// FtkErrorPending. When it loads, the read file is left as the current file with its cursor moved.
void* FtkReadChunkData(chunknode3ds* node)
{
    if (!node) {
        FtkRaiseError(ERR_INVALID_ARG);
        return nullptr;
    }
    FtkTraceEnter(FtkChunkName(node->tag));
    const chunkshape3ds shape = FtkChunkShape(node->tag);
    // Asking twice costs nothing, and nodes without a read file never touch one. A length of
    // exactly 6 is a header with nothing behind it.
    const bool nothingToLoad = node->data || node->readfile == kFtkNoFile || node->length == kFtkChunkHeaderSize ||
                               shape == kChunkContainer || shape == kChunkMemoryOnly;
    ftkfile3ds* file = nothingToLoad ? nullptr : SourceOf(node);
    if (file) {
        FtkSetCurrentFile(file);
        FtkSeekCurrent(static_cast<uint64_t>(node->position) + kFtkChunkHeaderSize);
        // The limit covers the whole chunk, sub-chunks included, so a decoder cannot run into the
        // next sibling.
        const uint64_t outerLimit = FtkSetReadLimit(EndOf(node));
        if (!FtkErrorPending())
            FtkDecodeChunkData(node);
        FtkSetReadLimit(outerLimit);
    }
    FtkTraceLeave();
    return node->data;
}

void FtkReleaseChunkData(chunknode3ds* node)
{
    if (!node) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (FtkFileIsLive(node->readfile))
        FtkFreeChunkData(node);
}

void* FtkDetachChunkData(chunknode3ds* node)
{
    // A null node raises an error here, so the return below comes before the node is used.
    FtkReadChunkData(node);
    if (FtkErrorPending())
        return nullptr;
    // Only now, with the data in memory, may the link to the file be cut. After a failed load the
    // node stays file-backed.
    node->readfile = kFtkNoFile;
    if (!node->data)
        FtkAllocChunkData(node);
    return node->data;
}

// A node is cut from its files before its children are loaded. If a child fails, the nodes done so
// far are memory only and the others still need their files.
void FtkLoadChunkTree(chunknode3ds* node)
{
    if (!node) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    FtkReadChunkData(node);
    if (FtkErrorPending())
        return;
    node->readfile = kFtkNoFile;
    node->writefile = kFtkNoFile;
    for (chunknode3ds* child = node->children; child && !FtkErrorPending(); child = child->next)
        FtkLoadChunkTree(child);
}

void FtkReadChunkChildren(chunknode3ds* node)
{
    ReadChildrenOf(node, false);
}

void FtkReadXDataChildren(chunknode3ds* node)
{
    ReadChildrenOf(node, true);
}

void FtkWriteChunkTree(chunknode3ds* node, uint8_t file)
{
    if (!node) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    ftkfile3ds* target = FtkFileIsLive(file) ? FtkFileAt(file) : nullptr;
    if (!target || target->mode != kFtkWriteMode) {
        FtkRaiseError(ERR_WRITING_FILE);
        return;
    }
    if (!Skipped(node))
        WriteTree(node, target);
}

void FtkReadChunkHeader(chunknode3ds* node)
{
    if (!node) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    // The 16-bit id is widened without a sign, so ids from 0x8000 up stay positive. A failed read
    // gives tag 0 and length 0, which ReadChildren does not accept as a chunk.
    node->tag = FtkReadShort();
    node->length = FtkReadLong();
}

void FtkWriteChunkHeader(int32_t id, uint32_t length)
{
    FtkWriteShort(static_cast<uint16_t>(id));
    FtkWriteLong(length);
}

// The length sits behind the 2-byte id. For a chunk from 100 to 150, the value 50 is written at
// 102 and the cursor goes back to 150 for the next chunk.
void FtkPatchChunkLength(uint64_t start, uint64_t end)
{
    if (end < start || end - start > UINT32_MAX) {
        FtkRaiseError(ERR_WRITING_FILE);
        return;
    }
    FtkSeekCurrent(start + 2);
    FtkWriteLong(static_cast<uint32_t>(end - start));
    FtkSeekCurrent(end);
}

// The sum starts at the header, not at the data. The bytes 01 02 03 (hex) give 0x0201 + 0x0003 =
// 0x0204. After a read error the answer covers only part of the chunk, so callers test the pending
// error.
uint16_t FtkChunkChecksum(chunknode3ds* node)
{
    if (!node) {
        FtkRaiseError(ERR_INVALID_ARG);
        return 0;
    }
    ftkfile3ds* file = SourceOf(node);
    if (!file)
        return 0;
    FtkSetCurrentFile(file);
    FtkSeekCurrent(node->position);
    const uint64_t outerLimit = FtkSetReadLimit(EndOf(node));
    uint32_t sum = 0;
    uint8_t block[4096];
    for (uint64_t offset = 0; offset < node->length && !FtkErrorPending();) {
        const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(sizeof(block), node->length - offset));
        FtkReadBytes(block, count);
        // Words start at even offsets from the chunk's first byte; an odd last byte is a word
        // of its own with a zero high byte.
        for (uint32_t i = 0; i < count; ++i)
            sum += ((offset + i) % 2 == 0) ? block[i] : static_cast<uint32_t>(block[i]) << 8;
        offset += count;
    }
    FtkSetReadLimit(outerLimit);
    // Keeping the low 16 bits at the end gives the same result as cutting after each addition,
    // even if the 32-bit sum wraps.
    return static_cast<uint16_t>(sum);
}

void FtkTraceEnter(const char*) {}

void FtkTraceLeave() {}

// Works on the current file, so the old limit must be put back while the same file is current.
uint64_t FtkSetReadLimit(uint64_t end)
{
    ftkfile3ds* file = FtkCurrentFile();
    if (!file)
        return 0;
    const uint64_t old = file->limit;
    file->limit = std::min(end, file->size);
    return old;
}

uint64_t FtkBytesLeft()
{
    const ftkfile3ds* file = FtkCurrentFile();
    // The comparison comes first because the subtraction is unsigned: a cursor beyond the limit
    // would otherwise give a huge count.
    return file && file->limit > file->cursor ? file->limit - file->cursor : 0;
}

uint8_t FtkReadByte()
{
    return static_cast<uint8_t>(ReadLittleEndian(1));
}

uint16_t FtkReadShort()
{
    return static_cast<uint16_t>(ReadLittleEndian(2));
}

uint32_t FtkReadLong()
{
    return static_cast<uint32_t>(ReadLittleEndian(4));
}

float FtkReadFloat()
{
    const uint32_t bits = FtkReadLong();
    float value;
    // Copying the bits avoids reading an integer through a float pointer, which the language does
    // not allow.
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

double FtkReadDouble()
{
    const uint64_t bits = ReadLittleEndian(8);
    double value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// The later reads still run after a failed one. With 8 bytes left before the limit, x and y are
// read, z becomes 0 and the error is raised.
void FtkReadPoint(point3ds* point)
{
    if (!point) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    point->x = FtkReadFloat();
    point->y = FtkReadFloat();
    point->z = FtkReadFloat();
}

void FtkReadTexVert(uvcoord3ds* vertex)
{
    if (!vertex) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    vertex->u = FtkReadFloat();
    vertex->v = FtkReadFloat();
}

void FtkReadFace(meshface3ds* face)
{
    if (!face) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    face->v1 = FtkReadShort();
    face->v2 = FtkReadShort();
    face->v3 = FtkReadShort();
    face->flag = FtkReadShort();
}

void FtkReadBytes(void* bytes, uint32_t count)
{
    if (!bytes && count > 0) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (count > 0)
        ReadRaw(bytes, count);
}

// Skipping exactly to the limit is allowed; one byte more raises the error and leaves the cursor
// where it was.
void FtkSkipBytes(uint64_t count)
{
    ftkfile3ds* file = FtkCurrentFile();
    if (!file || file->cursor + count > file->limit) {
        FtkRaiseError(ERR_READING_FILE);
        return;
    }
    if (count > 0)
        FtkSeekCurrent(file->cursor + count);
}

// With size 4, "abc" and its NUL fit. Four characters without a NUL raise the error, and the
// buffer keeps "abc".
void FtkReadStringInto(char* buffer, uint32_t size)
{
    if (!buffer || size == 0) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    for (uint32_t i = 0; i < size; ++i) {
        if (!ReadRaw(&buffer[i], 1)) {
            buffer[i] = '\0';
            return;
        }
        if (buffer[i] == '\0')
            return;
    }
    buffer[size - 1] = '\0';
    FtkRaiseError(ERR_READING_FILE);
}

char* FtkReadString(uint32_t limit)
{
    std::string text;
    char c = '\0';
    bool ended = false;
    // One byte more than the limit may be read, so that the NUL behind a string of full length is
    // seen. With limit 3, "abc" ends properly at the fourth byte, while "abcd" is cut to "abc" and
    // raises the error.
    while (text.size() <= limit && ReadRaw(&c, 1)) {
        if (c == '\0') {
            ended = true;
            break;
        }
        text.push_back(c);
    }
    if (!ended) {
        if (text.size() > limit)
            text.resize(limit);
        // A failed read has raised its own error already; only a string that is too long still
        // needs one.
        if (!FtkErrorPending())
            FtkRaiseError(ERR_READING_FILE);
    }
    return FtkStrDup(text.c_str());
}

void FtkReadFixedString(char* buffer, uint32_t size)
{
    if (!buffer || size == 0) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    FtkReadStringInto(buffer, size);
    if (FtkErrorPending())
        return;
    // The string is known to end within the buffer here. With size 8 and "abc", 4 bytes are used
    // and 4 more are read, so the cursor moves by the full field.
    const uint32_t used = static_cast<uint32_t>(std::strlen(buffer)) + 1;
    if (used < size)
        ReadRaw(buffer + used, size - used);
}

void FtkWriteByte(uint8_t value)
{
    WriteLittleEndian(value, 1);
}

void FtkWriteShort(uint16_t value)
{
    WriteLittleEndian(value, 2);
}

void FtkWriteLong(uint32_t value)
{
    WriteLittleEndian(value, 4);
}

void FtkWriteFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    FtkWriteLong(bits);
}

void FtkWriteDouble(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    WriteLittleEndian(bits, 8);
}

void FtkWritePoint(const point3ds* point)
{
    if (!point) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    FtkWriteFloat(point->x);
    FtkWriteFloat(point->y);
    FtkWriteFloat(point->z);
}

void FtkWriteTexVert(const uvcoord3ds* vertex)
{
    if (!vertex) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    FtkWriteFloat(vertex->u);
    FtkWriteFloat(vertex->v);
}

void FtkWriteFace(const meshface3ds* face)
{
    if (!face) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    FtkWriteShort(face->v1);
    FtkWriteShort(face->v2);
    FtkWriteShort(face->v3);
    FtkWriteShort(face->flag);
}

void FtkWriteBytes(const void* bytes, uint32_t count)
{
    if (!bytes && count > 0) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    WriteRaw(bytes, count);
}

void FtkWriteString(const char* text)
{
    if (!text)
        text = "";
    WriteRaw(text, std::strlen(text) + 1);
}

void FtkWriteStringField(const char* text, uint32_t size)
{
    // The search for the NUL stops at size, so a text that fills the field needs none of its own.
    const uint32_t used = text ? static_cast<uint32_t>(strnlen(text, size)) : 0;
    WriteRaw(text ? text : "", used);
    static const char kZeros[64] = {};
    // The padding is written in blocks of up to 64 bytes: "abc" in a field of 200 needs 197 zeros,
    // written as 64, 64, 64 and 5.
    for (uint32_t left = size - used; left > 0 && !FtkErrorPending();) {
        const uint32_t count = std::min<uint32_t>(left, sizeof(kZeros));
        WriteRaw(kZeros, count);
        left -= count;
    }
}

} // namespace zelsdk_2012_0
