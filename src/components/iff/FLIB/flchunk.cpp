/*
 * Reads and writes nested tagged chunks, each an 8-byte big-endian header of tag and size followed
 * by padded data. Open groups form a chain of FlContext levels from file->current up to file->top,
 * and a nonzero tag on a level means that its chunk is still open. Reading takes a header, then
 * either consumes the data or enters the group as a new level and later leaves it. Writing begins
 * a chunk, adds data and ends it; padding, sizes not known earlier and end markers are written at
 * the end. Failure codes are also stored as the library's last error.
 */
#include "components/iff/FLIB/flchunk.h"

#include "components/iff/FLIB/flprivate.h"
#include "components/vqCache/vqcachelibrarylock.h"
#include "core/kzelmemoryallocator.h"

#include <algorithm>
#include <cstring>

namespace zelsdk_2012_0 {

namespace {

// Limits how far RecoverSize looks ahead, and so also the largest size it can give a chunk.
constexpr size_t kRecoveryWindow = 4096;

// Each byte is widened before shifting so that a high first byte cannot overflow a signed int. The
// bytes 'F', 'O', 'R', '4' give 0x464F5234.
uint32_t BigEndian(const unsigned char* bytes)
{
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

void PutBigEndian(unsigned char* bytes, uint32_t value)
{
    bytes[0] = static_cast<unsigned char>(value >> 24);
    bytes[1] = static_cast<unsigned char>(value >> 16);
    bytes[2] = static_cast<unsigned char>(value >> 8);
    bytes[3] = static_cast<unsigned char>(value);
}

// A size with the top bit set is a marker and not a length, which limits real lengths to
// 0x7FFFFFFF.
bool IsMarker(uint32_t size) { return (size & 0x80000000u) != 0; }
// The mask is the alignment minus one and must be a power of two minus one. Length 5 becomes 8
// with mask 3 and 6 with mask 1; an aligned length is unchanged.
int64_t Align(int64_t length, uint32_t mask) { return (length + mask) & ~static_cast<int64_t>(mask); }

// Stores the code and hands it back, so a failing function can set the error and return in one
// statement.
int Fail(int code)
{
    FlSetErrorInternal(code);
    return code;
}

struct GroupEntry
{
    uint32_t tag;
    // Alignment minus one for the chunks inside the group: 1, 3 or 7.
    uint32_t mask;
    uint32_t kind;
};

// Groups carry the end-class bit too, which keeps EndWriting from putting the plain chunk's end
// marker after them.
constexpr uint32_t kGroupKinds = kFlChunkGroup | kFlChunkEndClass;
// The PROP family lacks the top-level bit, and Classify accepts it only directly inside a group
// with kFlChunkHoldsProp, the LIST family.
constexpr GroupEntry kGroupTable[] = {
    {FlTags::kFOR4, 3, kGroupKinds | kFlChunkTopLevel | kFlChunkForm},
    {FlTags::kFORM, 1, kGroupKinds | kFlChunkTopLevel | kFlChunkForm},
    {FlTags::kFOR8, 7, kGroupKinds | kFlChunkTopLevel | kFlChunkForm},
    {FlTags::kCAT4, 3, kGroupKinds | kFlChunkTopLevel | kFlChunkCat},
    {FlTags::kCAT, 1, kGroupKinds | kFlChunkTopLevel | kFlChunkCat},
    {FlTags::kCAT8, 7, kGroupKinds | kFlChunkTopLevel | kFlChunkCat},
    {FlTags::kLIS4, 3, kGroupKinds | kFlChunkTopLevel | kFlChunkList | kFlChunkHoldsProp},
    {FlTags::kLIST, 1, kGroupKinds | kFlChunkTopLevel | kFlChunkList | kFlChunkHoldsProp},
    {FlTags::kLIS8, 7, kGroupKinds | kFlChunkTopLevel | kFlChunkList | kFlChunkHoldsProp},
    {FlTags::kPRO4, 3, kGroupKinds | kFlChunkProp | kFlChunkForm},
    {FlTags::kPROP, 1, kGroupKinds | kFlChunkProp | kFlChunkForm},
    {FlTags::kPRO8, 7, kGroupKinds | kFlChunkProp | kFlChunkForm},
};

/// What a tag is on a level: its kind bits and mask, or an error code.
struct Classified
{
    int error;
    uint32_t kind;
    uint32_t mask;
};

bool AtTopLevel(const FlContext* level) { return level->parent == nullptr; }

/// The kind bits of the group that holds the level.
uint32_t EnclosingKind(const FlContext* level) { return level->parent ? level->parent->kind : 0; }

// Decides whether a tag may stand on this level, for reading and writing alike. Group tags are
// recognised by their first three letters and then looked up whole, since the fourth selects the
// alignment.
Classified Classify(const FlContext* level, uint32_t tag)
{
    const uint32_t inherited = level->mask;
    const uint32_t head = tag & 0xFFFFFF00u;
    const bool groupLike = head == (FlTags::kFOR4 & 0xFFFFFF00u) || head == (FlTags::kCAT4 & 0xFFFFFF00u) ||
                           head == (FlTags::kLIS4 & 0xFFFFFF00u) || head == (FlTags::kPRO4 & 0xFFFFFF00u);
    if (groupLike) {
        for (const GroupEntry& entry : kGroupTable)
            if (entry.tag == tag) {
                if (AtTopLevel(level) && !(entry.kind & kFlChunkTopLevel))
                    return {kFlErrTopLevel, 0, 0};
                if ((entry.kind & kFlChunkProp) && !(EnclosingKind(level) & kFlChunkHoldsProp))
                    return {kFlErrProperty, 0, 0};
                // Alignment never gets looser with depth: a FORM (mask 1) inside a FOR4 (mask 3)
                // keeps mask 3.
                return {kFlOk, entry.kind, std::max(inherited, entry.mask)};
            }
        // A group name with an unlisted digit, such as FOR2, is an error. With another last
        // character, such as FORX, the tag goes on to the tests for ordinary chunks.
        const char fourth = static_cast<char>(tag & 0xFF);
        if (fourth >= '0' && fourth <= '9')
            return {kFlErrBadTag, 0, 0};
    }
    if (AtTopLevel(level))
        return {kFlErrTopLevel, 0, 0};
    if (tag == FlTags::kGEND)
        return {kFlOk, kFlChunkEndClass | kFlChunkGend, 3};
    if (tag == FlTags::kPATH || tag == FlTags::kINCL)
        return {kFlOk, kFlChunkEndClass | kFlChunkReserved, 3};
    return {kFlOk, kFlChunkPlain, inherited};
}

// A zero tag is what tells the other functions that no chunk is open here. The position is not
// moved, and dataStart and chunkMask keep their old values until the next header.
void ClearChunk(FlContext* level)
{
    level->tag = 0;
    level->kind = 0;
    level->size = 0;
    level->type = 0;
}

// For a group this includes the 4-byte type, because dataStart is taken before the type is read or
// written.
int64_t Count(const FlFile* file, const FlContext* level) { return file->position - level->dataStart; }

/// Bytes left in the level's group, or -1 when its end is unknown.
int64_t Room(const FlFile* file, const FlContext* level)
{
    return level->end < 0 ? -1 : level->end - file->position;
}

/// Bytes left in the file, or -1 when unknown.
int64_t FileLeft(const FlFile* file)
{
    return file->size == kFlUnknownLength || (file->flags & kFlStream) ? -1
                                                                       : std::max<int64_t>(0, file->size - file->position);
}

bool IsRecoveryTag(uint32_t tag) { return tag == FlTags::kFRAM || tag == FlTags::kGRUP || tag == FlTags::kSHAP; }

// Old writers left wrong sizes on these chunks: the size becomes the distance to the next of
// them, looked for in the bytes that follow.
void RecoverSize(FlFile* file, FlContext* level)
{
    size_t window = kRecoveryWindow;
    const int64_t room = Room(file, level);
    // The search stops at the end of the enclosing group, so a tag in a later group cannot be
    // taken for the next chunk.
    if (room >= 0)
        window = static_cast<size_t>(std::min<int64_t>(room, static_cast<int64_t>(window)));
    unsigned char bytes[kRecoveryWindow];
    const size_t got = window ? FlRead(file, bytes, window) : 0;
    // The bytes are given back, so the position is again at the chunk's data when its reader
    // starts.
    if (got)
        FlUnread(file, bytes, got);
    uint32_t size = static_cast<uint32_t>(got);
    // Tags are looked for at even offsets. If the next one stands at offset 20 the size becomes
    // 20; if none is found, all the bytes looked at count as data.
    for (size_t j = 0; j + 4 <= got; j += 2)
        if (IsRecoveryTag(BigEndian(bytes + j))) {
            size = static_cast<uint32_t>(j);
            break;
        }
    level->size = size;
}

// Pushes a level for the group whose header is open on the current one. The position must already
// be past the group's type: groupStart lies before the type and dataStart after it. An end of -1
// means unknown. On failure the current level is unchanged.
bool NewLevel(FlFile* file, int64_t groupStart, int64_t end)
{
    FlContext* level = file->current;
    if (level->depth >= kFlMaxDepth) {
        Fail(kFlErrTooDeep);
        return false;
    }
    FlContext* inner;
    {
        vqScopedLock lock(vqCacheLibraryLock());
        // The zeroed block starts with tag 0, so the new level has no open chunk. The inner scope
        // releases the lock before the failure path runs.
        inner = static_cast<FlContext*>(ZelSdkCalloc(1, sizeof(FlContext)));
    }
    if (!inner) {
        Fail(kFlErrNoMemory);
        return false;
    }
    inner->parent = level;
    // The group's own alignment becomes the one inherited by everything in it.
    inner->mask = level->chunkMask;
    inner->depth = level->depth + 1;
    inner->groupStart = groupStart;
    inner->end = end;
    inner->dataStart = file->position;
    file->current = inner;
    return true;
}

void DropLevel(FlFile* file)
{
    FlContext* level = file->current;
    // The top level is part of the FlFile itself and must not be freed.
    if (!level->parent)
        return;
    file->current = level->parent;
    vqScopedLock lock(vqCacheLibraryLock());
    ZelSdkFree(level);
}

size_t CountedRead(FlFile* file, void* buffer, size_t n, int* error)
{
    const size_t got = FlRead(file, buffer, n);
    if (got < n) {
        // No bytes at all means the end of the file; some but too few means it was cut short, with
        // separate codes for streams and files.
        const int code = got == 0 ? kFlErrEndOfFile : (file->flags & kFlStream) ? kFlErrShortStream : kFlErrShortFile;
        if (error)
            *error = code;
        FlSetErrorInternal(code);
    }
    return got;
}

// Reads the next header and leaves it open on the level. Until that chunk is finished, repeated
// calls return the same tag and size without reading. A group's type is read here as well, so the
// position is then at its first inner chunk.
int ReadHeader(FlFile* file, uint32_t* tagOut, uint32_t* sizeOut)
{
    FlContext* level = file->current;
    if (level->tag) {
        if (tagOut)
            *tagOut = level->tag;
        if (sizeOut)
            *sizeOut = level->size;
        // GEND stays open on its level, so each further call reports the end again.
        if (level->kind & kFlChunkGend)
            return kFlEnd;
        return (level->kind & kFlChunkGroup) ? kFlGroup : kFlOk;
    }
    const int64_t room = Room(file, level);
    if (room == 0)
        return kFlEnd;
    if (room > 0 && room < 8)
        return Fail(kFlErrShortGroup);
    // Room also comes out negative when the position has passed a known end; testing end separates
    // that from an unknown one.
    if (room < 0 && level->end >= 0)
        return Fail(kFlErrShortGroup);
    unsigned char header[8];
    const size_t got = FlRead(file, header, sizeof header);
    if (got < sizeof header) {
        // At the top level, fewer than 8 remaining bytes are the normal end of the file. Inside a
        // group the same shortage is an error.
        if (AtTopLevel(level)) {
            FlSetErrorInternal(kFlOk);
            return kFlEnd;
        }
        return Fail(kFlErrEndOfFile);
    }
    const uint32_t tag = BigEndian(header);
    uint32_t size = BigEndian(header + 4);
    if (IsMarker(size) && size > kFlSizeUnknownOther)
        return Fail(AtTopLevel(level) ? kFlErrTopLevel : kFlErrBadSize);
    // Legacy chunks get their size from what follows them, whatever their size field says.
    const bool recover = (file->flags & kFlRead) && !(file->flags & kFlWrite) && IsRecoveryTag(tag) && !AtTopLevel(level);
    // Room was measured before the header was read, so its 8 bytes count: with 100 bytes left a
    // chunk may hold at most 92. Recoverable chunks are exempt because their stored size is about
    // to be replaced.
    if (!IsMarker(size) && room >= 0 && static_cast<int64_t>(size) + 8 > room && !recover)
        return Fail(kFlErrBadSize);
    FlSetErrorInternal(kFlOk);
    const Classified classified = Classify(level, tag);
    if (classified.error)
        return Fail(classified.error);
    level->dataStart = file->position;
    level->kind = classified.kind;
    level->chunkMask = classified.mask;
    // A group holds at least its 4-byte type, so a stored 0 cannot be a length and is taken as not
    // yet known.
    if ((classified.kind & kFlChunkGroup) && size == 0)
        size = kFlSizeUnknown;
    level->size = size;
    level->tag = tag;
    level->type = 0;
    if (classified.kind & kFlChunkGroup) {
        if (!IsMarker(size) && size < 4) {
            ClearChunk(level);
            return Fail(kFlErrBadSize);
        }
        unsigned char type[4];
        int error = kFlOk;
        if (CountedRead(file, type, sizeof type, &error) < sizeof type) {
            // The chunk is closed again, so a half-read group is not reported as open by the next
            // call.
            ClearChunk(level);
            return error;
        }
        level->type = BigEndian(type);
    } else if (classified.kind & kFlChunkGend) {
        FlContext* group = level->parent;
        // The size the group must have if it ends here, GEND's header included: with the group's
        // start at 12 and the position now at 60, it is 48.
        const uint32_t implied = static_cast<uint32_t>(file->position - level->groupStart);
        if (group && group->size == kFlSizeUnknown) {
            // Once the real size is stored on the parent, FlLeaveGroup can seek past the group.
            group->size = implied;
            level->end = level->groupStart + implied;
        } else if (group && !IsMarker(group->size) && group->size != implied) {
            ClearChunk(level);
            return Fail(kFlErrGroupEnd);
        }
        if (tagOut)
            *tagOut = tag;
        if (sizeOut)
            *sizeOut = 0;
        return kFlEnd;
    } else if (classified.kind & kFlChunkReserved) {
        ClearChunk(level);
        return Fail(kFlErrUnsupported);
    } else if (recover) {
        RecoverSize(file, level);
    }
    if (tagOut)
        *tagOut = level->tag;
    if (sizeOut)
        *sizeOut = level->size;
    return (level->kind & kFlChunkGroup) ? kFlGroup : kFlOk;
}

// Turns the group header that ReadHeader left open into a new current level. A start of 8 and a
// size of 100 give an end of 108; a marker size gives -1. The parent's chunk stays open until
// FlLeaveGroup clears it.
int EnterPending(FlFile* file)
{
    FlContext* level = file->current;
    const int64_t groupStart = level->dataStart;
    const int64_t end = IsMarker(level->size) ? -1 : groupStart + level->size;
    return NewLevel(file, groupStart, end) ? kFlOk : FlGetError();
}

// Moves past the rest of the open chunk, however much of it was read, and closes it. GEND is the
// exception: it is left open so that the level goes on reporting its end.
int FinishRead(FlFile* file)
{
    FlContext* level = file->current;
    if (level->kind & kFlChunkGend)
        return kFlOk;
    if (level->kind & kFlChunkGroup) {
        // Skipped whole: finishing its header alone would read its content as the next chunks.
        const int entered = EnterPending(file);
        if (entered != kFlOk) {
            ClearChunk(level);
            return entered;
        }
        return FlLeaveGroup(file);
    }
    int result = kFlOk;
    if (level->kind & kFlChunkEndClass) {
        // Nothing follows the data of a reserved chunk.
    } else if (level->size == kFlSizeStream) {
        const int64_t counted = Count(file, level);
        // The end marker was written after the padding, so the search starts at the aligned
        // position and goes on word by word. Only EOVC directly followed by the end-marker size is
        // accepted.
        result = FlSeek(file, level->dataStart + Align(counted, level->chunkMask), 0);
        bool found = false;
        while (result == kFlOk) {
            unsigned char word[4];
            if (FlRead(file, word, 4) < 4)
                break;
            if (BigEndian(word) != FlTags::kEOVC)
                continue;
            if (FlRead(file, word, 4) < 4)
                break;
            if (BigEndian(word) == kFlSizeEndMarker) {
                found = true;
                break;
            }
        }
        if (result == kFlOk && !found)
            result = Fail(kFlErrNoEndMarker);
    } else if (IsMarker(level->size)) {
        // Without a length or an end marker there is no way to find where the next chunk starts.
        result = Fail((file->flags & kFlStream) ? kFlErrBadSize : kFlErrUnknownSize);
    } else {
        // Measured from the start of the data, so earlier partial reads do not matter: data at 100
        // with size 5 and mask 3 leads to 108.
        result = FlSeek(file, level->dataStart + Align(level->size, level->chunkMask), 0);
    }
    ClearChunk(level);
    return result;
}

// Completes the chunk being written on the current level. The position must be at the end of its
// data, since the distance from dataStart is taken as the length.
int EndWriting(FlFile* file)
{
    FlContext* level = file->current;
    const int64_t count = Count(file, level);
    const int64_t padded = Align(count, level->chunkMask);
    int result = kFlOk;
    // A size promised in the header is already in the file, so the data written must match it
    // exactly.
    if (!IsMarker(level->size) && count != level->size) {
        ClearChunk(level);
        return Fail(kFlErrBadSize);
    }
    // The largest mask is 7, so at most 7 padding bytes are needed.
    static const unsigned char zeros[8] = {0};
    if (padded > count && FlWrite(file, zeros, static_cast<size_t>(padded - count)) != static_cast<size_t>(padded - count))
        result = Fail(kFlErrSystem);
    if (result == kFlOk && level->size == kFlSizeUnknown) {
        unsigned char size[4];
        PutBigEndian(size, static_cast<uint32_t>(count));
        // The length is tested first, since a larger one would read back as a marker. For 5 bytes
        // padded to 8, this seeks back 12 to the size field, writes 5 without the padding, and
        // moves forward 8 to the end again.
        if (count > 0x7FFFFFFF || FlSeek(file, -(padded + 4), 1) != kFlOk || FlWrite(file, size, 4) != 4 ||
            FlSeek(file, padded, 1) != kFlOk)
            result = Fail(kFlErrSystem);
    } else if (result == kFlOk && IsMarker(level->size) && !(level->kind & kFlChunkEndClass)) {
        unsigned char marker[8];
        PutBigEndian(marker, FlTags::kEOVC);
        PutBigEndian(marker + 4, kFlSizeEndMarker);
        if (FlWrite(file, marker, 8) != 8)
            result = Fail(kFlErrSystem);
    }
    ClearChunk(level);
    return result;
}

} // namespace

// Frees the nested levels without writing anything, so chunks still open for writing get neither
// padding nor size. A null file is accepted.
void FlDropLevels(FlFile* file)
{
    while (file && file->current && file->current->parent)
        DropLevel(file);
    if (file)
        ClearChunk(&file->top);
}

// Works from the innermost level outwards, because a group's size is known only after everything
// inside it has been ended. It stops at the first failure, leaving the outer levels open.
int FlFinishWriting(FlFile* file)
{
    for (;;) {
        FlContext* level = file->current;
        if (level->tag && (level->kind & kFlChunkWriting)) {
            const int result = EndWriting(file);
            if (result != kFlOk)
                return result;
        }
        if (!level->parent)
            return kFlOk;
        const int result = FlEndGroup(file);
        if (result != kFlOk)
            return result;
    }
}

int FlReadChunkHeader(FlFile* file, uint32_t* tag, uint32_t* size)
{
    if (!file)
        return Fail(kFlErrSystem);
    return ReadHeader(file, tag, size);
}

int FlFinishChunk(FlFile* file)
{
    if (!file)
        return Fail(kFlErrSystem);
    FlContext* level = file->current;
    // Having no open chunk counts as success, so finishing twice does no harm.
    if (!level->tag)
        return kFlOk;
    return (level->kind & kFlChunkWriting) ? EndWriting(file) : FinishRead(file);
}

namespace {

/// The next plain chunk's whole data, into the file's read buffer or a new block.
void* ReadWhole(FlFile* file, uint32_t* tagOut, uint32_t* sizeOut, bool copy)
{
    if (!file) {
        Fail(kFlErrSystem);
        return nullptr;
    }
    if (AtTopLevel(file->current)) {
        Fail(kFlErrReadTopLevel);
        return nullptr;
    }
    uint32_t tag = 0, size = 0;
    const int header = ReadHeader(file, &tag, &size);
    // Neither case is a failure: null is returned with the error cleared. A group's header stays
    // open, so FlEnterGroup can take it next.
    if (header == kFlGroup || header == kFlEnd)
        FlSetErrorInternal(kFlOk);
    if (header != kFlOk)
        return nullptr;
    if (tagOut)
        *tagOut = tag;
    if (sizeOut)
        *sizeOut = size;
    if (IsMarker(size)) {
        // The chunk is skipped first and the error set afterwards, so the caller sees
        // kFlErrBadSize whatever the skip reported.
        FinishRead(file);
        Fail(kFlErrBadSize);
        return nullptr;
    }
    FlContext* level = file->current;
    const int64_t fileLeft = FileLeft(file);
    const int64_t wanted = static_cast<int64_t>(size) - Count(file, level);
    // A size the file cannot hold is refused before anything is allocated.
    if (wanted < 0 || (fileLeft >= 0 && wanted > fileLeft)) {
        ClearChunk(level);
        Fail(kFlErrBadSize);
        return nullptr;
    }
    const size_t n = static_cast<size_t>(wanted);
    // Data of a file held in memory is returned in place, without a copy. The position is moved by
    // hand, and FinishRead then skips the padding.
    if (!copy && (file->flags & kFlMemory)) {
        void* data = file->image + file->position;
        file->position += wanted;
        const int result = FinishRead(file);
        return result == kFlOk ? data : nullptr;
    }
    unsigned char* buffer;
    if (copy) {
        // At least one byte is requested, so an empty chunk still gives a non-null pointer and is
        // not mistaken for a failure.
        buffer = static_cast<unsigned char*>(ZelSdkMalloc(n ? n : 1));
    } else {
        buffer = static_cast<unsigned char*>(FlReserveBlock(&file->blocks, file->readBuffer, n ? n : 1));
        if (buffer)
            file->readBuffer = buffer;
    }
    if (!buffer) {
        ClearChunk(level);
        Fail(kFlErrNoMemory);
        return nullptr;
    }
    int error = kFlOk;
    if (n && CountedRead(file, buffer, n, &error) < n) {
        // The chunk is given up, and a private copy is freed here because the caller never
        // receives it. The shared buffer stays with the file.
        ClearChunk(level);
        if (copy)
            ZelSdkFree(buffer);
        return nullptr;
    }
    if (FinishRead(file) != kFlOk) {
        if (copy)
            ZelSdkFree(buffer);
        return nullptr;
    }
    return buffer;
}

} // namespace

// The result belongs to the file, as part of its image or read buffer. Another call may reuse that
// buffer, so data needed for longer should come from FlReadChunkCopy.
void* FlReadChunk(FlFile* file, uint32_t* tag, uint32_t* size) { return ReadWhole(file, tag, size, false); }
// The block comes from ZelSdkMalloc and the file keeps no pointer to it, so the caller must free
// it.
void* FlReadChunkCopy(FlFile* file, uint32_t* tag, uint32_t* size) { return ReadWhole(file, tag, size, true); }

int FlEnterGroup(FlFile* file, uint32_t* tag, uint32_t* type)
{
    if (!file)
        return Fail(kFlErrSystem);
    const bool top = AtTopLevel(file->current);
    uint32_t found = 0;
    const int result = ReadHeader(file, &found, nullptr);
    if (result == kFlOk)
        return kFlPlainChunk;
    // A file that breaks off within the group's type is treated like one that ends before the
    // header.
    if (top && (result == kFlErrEndOfFile || result == kFlErrShortFile || result == kFlErrShortStream)) {
        FlSetErrorInternal(kFlOk);
        return kFlEnd;
    }
    if (result != kFlGroup)
        return result;
    // Taken before EnterPending, which makes the new inner level the current one.
    const uint32_t form = file->current->type;
    const int entered = EnterPending(file);
    if (entered != kFlOk)
        return entered;
    if (tag)
        *tag = found;
    if (type)
        *type = form;
    return kFlOk;
}

// Moves past everything left in the current group and returns to its parent. A known size needs
// one seek; otherwise the remaining chunks are read and skipped until the end is reported, with
// nested groups handled by recursion.
int FlLeaveGroup(FlFile* file)
{
    if (!file)
        return Fail(kFlErrSystem);
    FlContext* level = file->current;
    FlContext* parent = level->parent;
    if (!parent)
        return kFlOk;
    if (!parent->tag) {
        DropLevel(file);
        return kFlOk;
    }
    if (parent->kind & kFlChunkWriting)
        return FlEndGroup(file);
    int result = kFlOk;
    if (IsMarker(parent->size)) {
        for (;;) {
            const int header = ReadHeader(file, nullptr, nullptr);
            if (header == kFlOk) {
                result = FinishRead(file);
            } else if (header == kFlGroup) {
                result = EnterPending(file);
                if (result == kFlOk)
                    result = FlLeaveGroup(file);
            } else {
                if (header != kFlEnd)
                    result = header;
                break;
            }
            if (result != kFlOk)
                break;
        }
        if (result == kFlOk) {
            unsigned char marker[8];
            const size_t got = FlRead(file, marker, sizeof marker);
            // An end marker may follow the group but need not. Bytes that are not one belong to
            // the next chunk and are given back.
            if (got && !(got == 8 && BigEndian(marker) == FlTags::kEOVC))
                FlUnread(file, marker, got);
        }
    } else {
        // The group's own mask is used for the padding after it.
        result = FlSeek(file, level->groupStart + Align(parent->size, parent->chunkMask), 0);
    }
    // The level is dropped and the parent's chunk closed even after a failure, so the next header
    // is read on the parent level.
    DropLevel(file);
    ClearChunk(file->current);
    if (result != kFlOk)
        FlSetErrorInternal(result);
    return result;
}

int FlSkipGroup(FlFile* file)
{
    // When the next item is a plain chunk or the end, that code is returned and nothing is
    // skipped.
    const int entered = FlEnterGroup(file, nullptr, nullptr);
    return entered == kFlOk ? FlLeaveGroup(file) : entered;
}

size_t FlReadChunkData(FlFile* file, void* buffer, size_t n)
{
    if (!file || !buffer || n == 0)
        return 0;
    FlContext* level = file->current;
    if (level->tag && !IsMarker(level->size)) {
        const int64_t left = std::max<int64_t>(0, static_cast<int64_t>(level->size) - Count(file, level));
        // The request is cut to what the chunk still holds: after 8 of 10 bytes, asking for 4
        // returns 2 and sets kFlErrPastChunk. Chunks with a marker size are not limited here.
        if (static_cast<int64_t>(n) > left) {
            n = static_cast<size_t>(left);
            FlSetErrorInternal(kFlErrPastChunk);
            if (n == 0)
                return 0;
        }
    }
    return CountedRead(file, buffer, n, nullptr);
}

size_t FlUnreadChunkData(FlFile* file, const void* buffer, size_t n)
{
    if (!file || n == 0)
        return 0;
    FlContext* level = file->current;
    // Giving back more than was read since dataStart would put the position inside the header or
    // before it.
    if (level->tag && static_cast<int64_t>(n) > Count(file, level)) {
        FlSetErrorInternal(kFlErrPastChunk);
        return 0;
    }
    return FlUnread(file, buffer, n);
}

// Reads up to a zero byte, a line end or a full buffer. The line end is kept and the zero is not;
// the buffer is terminated in each of these cases.
char* FlReadString(FlFile* file, char* buffer, size_t capacity)
{
    if (!file || !buffer || capacity < 2)
        return nullptr;
    const bool counted = file->current->tag != 0;
    size_t used = 0;
    bool any = false;
    while (used + 1 < capacity) {
        char c;
        const size_t got = counted ? FlReadChunkData(file, &c, 1) : FlRead(file, &c, 1);
        if (got == 0)
            break;
        any = true;
        if (c == '\0')
            break;
        buffer[used++] = c;
        if (c == '\n' || c == '\r')
            break;
    }
    buffer[used] = '\0';
    // Separates an empty string, where a zero byte was read, from the end of the data, where
    // nothing was.
    return any ? buffer : nullptr;
}

// Writes a header and opens the chunk for data. A negative size means the length is not known yet.
int FlBeginChunk(FlFile* file, uint32_t tag, int64_t size)
{
    if (!file)
        return Fail(kFlErrSystem);
    FlContext* level = file->current;
    // A level can hold one chunk being written; a chunk left open by reading is simply forgotten.
    if (level->tag && (level->kind & kFlChunkWriting))
        return Fail(kFlErrOutOfOrder);
    ClearChunk(level);
    const Classified classified = Classify(level, tag);
    if (classified.error)
        return Fail(classified.error);
    if (size > 0x7FFFFFFF)
        return Fail(kFlErrBadSize);
    uint32_t stored;
    if (size < 0) {
        // An ordinary file gets its size field filled in by EndWriting. A stream is marked to end
        // with a marker, so nothing has to be rewritten.
        stored = (file->flags & kFlStream) ? kFlSizeStream : kFlSizeUnknown;
    } else {
        stored = static_cast<uint32_t>(size);
        const FlContext* group = level->parent;
        if (group && !IsMarker(group->size)) {
            const int64_t left = level->groupStart + group->size - file->position;
            // The header counts too: with 40 bytes left in a group of fixed size, the chunk may
            // hold at most 32.
            if (left < 0 || size + 8 > left)
                return Fail(kFlErrPastChunk);
        }
    }
    unsigned char header[8];
    PutBigEndian(header, tag);
    PutBigEndian(header + 4, stored);
    if (FlWrite(file, header, sizeof header) != sizeof header)
        return Fail(kFlErrSystem);
    // Recorded only after the header is out, so a failed write leaves no chunk open.
    level->tag = tag;
    level->size = stored;
    level->kind = classified.kind | kFlChunkWriting;
    level->chunkMask = classified.mask;
    level->dataStart = file->position;
    FlSetErrorInternal(kFlOk);
    return kFlOk;
}

size_t FlWriteChunkData(FlFile* file, const void* data, size_t n)
{
    if (!file || !data || n == 0)
        return 0;
    FlContext* level = file->current;
    // Data that would overrun a fixed size is refused whole, unlike FlReadChunkData, which
    // shortens the request.
    if (level->tag && !IsMarker(level->size) &&
        static_cast<int64_t>(n) > static_cast<int64_t>(level->size) - Count(file, level)) {
        FlSetErrorInternal(kFlErrPastChunk);
        return 0;
    }
    return FlWrite(file, data, n);
}

int FlEndChunk(FlFile* file)
{
    if (!file)
        return Fail(kFlErrSystem);
    FlContext* level = file->current;
    if (!level->tag)
        return kFlOk;
    // Chunks being read are accepted as well and skipped to their end.
    return (level->kind & kFlChunkWriting) ? EndWriting(file) : FinishRead(file);
}

int FlWriteChunk(FlFile* file, uint32_t tag, int64_t size, const void* data)
{
    if (size < 0)
        return Fail(kFlErrBadSize);
    if (size > 0 && !data)
        return Fail(kFlErrBadSize);
    int result = FlBeginChunk(file, tag, size);
    if (result != kFlOk)
        return result;
    if (size > 0 && FlWriteChunkData(file, data, static_cast<size_t>(size)) != static_cast<size_t>(size)) {
        result = FlGetError() ? FlGetError() : kFlErrSystem;
        // EndWriting would refuse the incomplete chunk, so it is dropped here. Its header and any
        // data already written stay in the file.
        ClearChunk(file->current);
        return result;
    }
    return FlEndChunk(file);
}

int FlWritePrefixedChunk(FlFile* file, uint32_t tag, int64_t size, const void* data, uint32_t prefix)
{
    // The size includes the prefix: 12 means 4 prefix bytes and 8 bytes from data. The prefix is
    // written as it lies in memory, without conversion to big-endian.
    if (size < 4 || (size > 4 && !data))
        return Fail(kFlErrBadSize);
    int result = FlBeginChunk(file, tag, size);
    if (result != kFlOk)
        return result;
    const size_t rest = static_cast<size_t>(size - 4);
    if (FlWriteChunkData(file, &prefix, 4) != 4 || (rest && FlWriteChunkData(file, data, rest) != rest)) {
        result = FlGetError() ? FlGetError() : kFlErrSystem;
        ClearChunk(file->current);
        return result;
    }
    return FlEndChunk(file);
}

int FlBeginGroup(FlFile* file, uint32_t tag, uint32_t type)
{
    if (!file)
        return Fail(kFlErrSystem);
    if (type & 0x80000000u)
        return Fail(kFlErrBadFormType);
    FlContext* level = file->current;
    // Depth and tag are checked before anything is written, so a refused group leaves no header
    // behind.
    if (level->depth >= kFlMaxDepth)
        return Fail(kFlErrTooDeep);
    const Classified classified = Classify(level, tag);
    if (classified.error)
        return Fail(classified.error);
    if (!(classified.kind & kFlChunkGroup))
        return Fail(kFlErrOutOfOrder);
    int result = FlBeginChunk(file, tag, -1);
    if (result != kFlOk)
        return result;
    unsigned char form[4];
    PutBigEndian(form, type);
    // Written as chunk data, so the type counts towards the group's size.
    if (FlWriteChunkData(file, form, 4) != 4) {
        ClearChunk(level);
        return Fail(kFlErrSystem);
    }
    level->type = type;
    // The new level starts with an unknown end; the parent's chunk stays open until FlEndGroup
    // completes it.
    if (!NewLevel(file, level->dataStart, -1)) {
        ClearChunk(level);
        return FlGetError();
    }
    return kFlOk;
}

int FlEndGroup(FlFile* file)
{
    if (!file)
        return Fail(kFlErrSystem);
    FlContext* level = file->current;
    FlContext* parent = level->parent;
    if (!parent || !parent->tag)
        return Fail(kFlErrOutOfOrder);
    // FlLeaveGroup makes the opposite choice on the same bit, so either function can be called for
    // a group being read or written.
    if (!(parent->kind & kFlChunkWriting))
        return FlLeaveGroup(file);
    int result = kFlOk;
    if (level->tag && (level->kind & kFlChunkWriting))
        result = EndWriting(file);
    // A stream's group size is never filled in, so a GEND chunk of size 0 tells the reader where
    // it stops.
    if (result == kFlOk && parent->size == kFlSizeStream) {
        unsigned char marker[8];
        PutBigEndian(marker, FlTags::kGEND);
        PutBigEndian(marker + 4, 0);
        if (FlWrite(file, marker, 8) != 8)
            result = Fail(kFlErrSystem);
    }
    // EndWriting works on file->current, so the inner level must go first for the group's own
    // chunk to be padded and sized. Both steps run even after a failure, and the first error is
    // the one returned.
    DropLevel(file);
    const int ended = EndWriting(file);
    return result != kFlOk ? result : ended;
}

int FlWriteString(FlFile* file, const char* text)
{
    if (!file || !text)
        return kFlOk;
    const size_t length = std::strlen(text);
    // Inside a chunk the terminating zero is written too, outside it is not: "abc" takes 4 bytes
    // in a chunk and 3 elsewhere.
    if (file->current->tag) {
        if (FlWriteChunkData(file, text, length + 1) != length + 1)
            return FlGetError() ? FlGetError() : Fail(kFlErrSystem);
        return kFlOk;
    }
    if (length && FlWrite(file, text, length) != length)
        return FlGetError() ? FlGetError() : Fail(kFlErrSystem);
    return kFlOk;
}

} // namespace zelsdk_2012_0
