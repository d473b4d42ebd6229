/*
 * Builds and reads the pieces that the 3DS record converters share: fixed-width names, chunks with
 * their data attached, colours and percentages as integers, and named objects looked up by kind.
 * The functions that add chunks signal failure by returning null, and they undo their own
 * allocations first. Counting and fetching objects both work on the database's named-object index,
 * which they have rebuilt before use. Each keeps its last answer per thread, tied to the stamp of
 * that index, so that walking through the objects in order does not start over each time.
 */
#include "formats/mesh/3ds/toolkit/records3ds.h"

#include "core/kzelmemoryallocator.h"
#include "formats/mesh/3ds/toolkit/chunkdata3ds.h"
#include "formats/mesh/3ds/toolkit/chunkdb3ds.h"
#include "formats/mesh/3ds/toolkit/chunkid3ds.h"
#include "formats/mesh/3ds/toolkit/chunknode3ds.h"
#include "formats/mesh/3ds/toolkit/ftkfile3ds.h"
#include "formats/mesh/3ds/toolkit/hiernode3ds.h"
#include "formats/mesh/3ds/toolkit/values3ds.h"

#include <cmath>
#include <cstring>

namespace zelsdk_2012_0 {

namespace {

// A float made an integer of a range: the fraction dropped, NaN as 0, out-of-range values
// kept at the nearest end (a plain cast of those is undefined).
int32_t Clamped(float value, int32_t low, int32_t high)
{
    // NaN has to be caught first: both comparisons below are false for it, so it would reach the
    // cast.
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<float>(low))
        return low;
    if (value >= static_cast<float>(high))
        return high;
    return static_cast<int32_t>(value);
}

} // namespace

void FtkCopyName(char* field, size_t size, const char* text)
{
    if (!field || size == 0) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    // One byte is held back for the terminator: a field of 11 bytes takes at most 10 characters of
    // the text.
    const size_t length = text ? strnlen(text, size - 1) : 0;
    // memcpy must not be given a null pointer even for zero bytes, and text may be null here.
    if (length > 0)
        std::memcpy(field, text, length);
    field[length] = '\0';
}

size_t FtkNameLength(const char* field, size_t size)
{
    // The size test also keeps size - 1 from wrapping round to a huge limit when size is 0.
    return field && size > 0 ? strnlen(field, size - 1) : 0;
}

char* FtkNameDup(const char* field, size_t size)
{
    // The field need not be terminated: the length comes from a bounded scan, and the copy gets
    // its own terminator.
    const size_t length = FtkNameLength(field, size);
    auto* copy = static_cast<char*>(ZelSdkMalloc(length + 1));
    if (!copy) {
        FtkRaiseError(ERR_NO_MEM);
        return nullptr;
    }
    if (length > 0)
        std::memcpy(copy, field, length);
    copy[length] = '\0';
    return copy;
}

chunknode3ds* FtkAddChunkWithData(int32_t tag, chunknode3ds* parent)
{
    // Checked before the chunk is made, so a missing parent leaves no chunk without an owner.
    if (!parent) {
        FtkRaiseError(ERR_INVALID_ARG);
        return nullptr;
    }
    chunknode3ds* child = FtkNewChunkWithData(tag);
    if (child)
        FtkInsertChild(parent, child);
    return child;
}

chunknode3ds* FtkAddFloatChunk(chunknode3ds* parent, int32_t tag, float value)
{
    chunknode3ds* child = FtkAddChunkWithData(tag, parent);
    // The cast relies on the caller: the tag must be one whose record is a floatdata3ds.
    if (child)
        static_cast<floatdata3ds*>(child->data)->value = value;
    return child;
}

chunknode3ds* FtkAddStringChunk(chunknode3ds* parent, int32_t tag, const char* text, size_t size)
{
    if (!parent) {
        FtkRaiseError(ERR_INVALID_ARG);
        return nullptr;
    }
    if (!text)
        text = "";
    // FtkNameDup reads at most one character less than the size it is given, hence the + 1: a size
    // of 8 passes 9 and keeps up to 8 characters. A size of 0 copies the whole text.
    char* copy = size > 0 ? FtkNameDup(text, size + 1) : FtkStrDup(text);
    // The text is copied before the chunk is added, so running out of memory for it leaves the
    // parent as it was.
    chunknode3ds* child = copy ? FtkAddChunkWithData(tag, parent) : nullptr;
    if (!child) {
        ZelSdkFree(copy);
        return nullptr;
    }
    // The chunk's record holds the copy from here on; until this line it had to be freed on
    // failure.
    static_cast<stringdata3ds*>(child->data)->text = copy;
    return child;
}

chunknode3ds* FtkAddRawChunk(chunknode3ds* parent, int32_t tag, const void* bytes, uint32_t size)
{
    if (!parent || (!bytes && size > 0)) {
        FtkRaiseError(ERR_INVALID_ARG);
        return nullptr;
    }
    // A raw chunk built in memory has no length to size its record by: it gets one here.
    auto* record = static_cast<rawdata3ds*>(ZelSdkCalloc(1, sizeof(rawdata3ds)));
    auto* copy = size > 0 && record ? static_cast<uint8_t*>(ZelSdkMalloc(size)) : nullptr;
    // The chunk is made only once both allocations have succeeded; a size of 0 needs no byte copy
    // and stores a null pointer.
    chunknode3ds* child = record && (copy || size == 0) ? FtkNewChunkTagged(tag) : nullptr;
    if (!child) {
        // An error already raised while making the chunk is kept; a failed allocation above raised
        // none, so it is reported here.
        if (!FtkErrorPending())
            FtkRaiseError(ERR_NO_MEM);
        ZelSdkFree(record);
        ZelSdkFree(copy);
        return nullptr;
    }
    if (size > 0)
        std::memcpy(copy, bytes, size);
    *record = {size, copy};
    // Record and bytes now belong to the chunk, which enters the tree only when it is complete.
    child->data = record;
    FtkInsertChild(parent, child);
    return child;
}

chunknode3ds* FtkAddFlagChunk(chunknode3ds* parent, int32_t tag)
{
    return FtkAddChildChunk(tag, parent);
}

chunknode3ds* FtkAddColorChunk(chunknode3ds* parent, int32_t tag, const fcolor3ds& color)
{
    chunknode3ds* child = FtkAddChunkWithData(tag, parent);
    if (!child)
        return nullptr;
    // The tag decides the record type behind data, so any tag other than these two must be one
    // that holds a color24data3ds.
    if (tag == COLOR_F || tag == LIN_COLOR_F)
        *static_cast<fcolor3ds*>(child->data) = color;
    else
        *static_cast<color24data3ds*>(child->data) = {FtkColorByte(color.red), FtkColorByte(color.green),
                                                      FtkColorByte(color.blue)};
    return child;
}

chunknode3ds* FtkChildOf(chunknode3ds* node, int32_t tag)
{
    // Looks at direct children only. A null node gives null, so lookups can be nested without a
    // test between them.
    return node ? FtkFindSibling(node->children, tag) : nullptr;
}

chunknode3ds* FtkFindBelow(chunknode3ds* node, int32_t tag)
{
    // Starting at the children keeps the node itself from matching. The first child is searched to
    // its full depth before the next one.
    for (chunknode3ds* child = node ? node->children : nullptr; child; child = child->next) {
        if (chunknode3ds* found = FtkFindChunk(child, tag))
            return found;
    }
    return nullptr;
}

chunknode3ds* FtkMDataOf(chunknode3ds* root)
{
    return root && root->tag != MDATA ? FtkFindChunk(root, MDATA) : nullptr;
}

chunknode3ds* FtkFindOrAddMData(chunknode3ds* root)
{
    // Looks before adding, so repeated writes to one database share a single MDATA.
    chunknode3ds* mdata = FtkMDataOf(root);
    return mdata ? mdata : FtkAddChildChunk(MDATA, root);
}

uint8_t FtkColorByte(float component)
{
    // 0.5 gives 127.5 and so 127; 1.2 gives 306 and is held at 255.
    return static_cast<uint8_t>(Clamped(component * 255.0f, 0, 255));
}

int16_t FtkPercentTruncated(float fraction)
{
    // 0.376 becomes 37 here and 38 in FtkPercentRounded.
    return static_cast<int16_t>(Clamped(fraction * 100.0f, INT16_MIN, INT16_MAX));
}

int16_t FtkPercentRounded(float fraction)
{
    return static_cast<int16_t>(Clamped(fraction * 100.0f + 0.5f, INT16_MIN, INT16_MAX));
}

float FtkPercentOf(chunknode3ds* chunk)
{
    if (!chunk) {
        FtkRaiseError(ERR_INVALID_ARG);
        return 0;
    }
    float fraction = 0;
    // The integer form wins when both are present: a stored 45 gives 0.45. The data is released
    // once the value has been taken out, also when it could not be read.
    if (chunknode3ds* hundredths = FtkChildOf(chunk, INT_PERCENTAGE)) {
        if (auto* data = FtkChunkDataAs<shortdata3ds>(hundredths))
            fraction = static_cast<float>(data->value) / 100.0f;
        FtkReleaseChunkData(hundredths);
    } else if (chunknode3ds* value = FtkChildOf(chunk, FLOAT_PERCENTAGE)) {
        if (auto* data = FtkChunkDataAs<floatdata3ds>(value))
            fraction = data->value;
        FtkReleaseChunkData(value);
    }
    return fraction;
}

bool FtkDatabaseOfKind(chunkdb3ds* database, uint32_t kinds, int32_t code)
{
    if (!database) {
        FtkRaiseError(ERR_INVALID_ARG);
        return false;
    }
    if (!database->root) {
        FtkRaiseError(ERR_INVALID_DATABASE);
        return false;
    }
    // Each kind number selects one bit of the set: kind 3 tests bit value 8, which
    // kKindsMeshOrProject (2 + 4) lacks, so the caller's code is raised.
    if ((kinds & (1u << FtkDatabaseKind(database))) == 0) {
        FtkRaiseError(code);
        return false;
    }
    return true;
}

bool FtkObjectIsOf(chunknode3ds* object, int32_t kind)
{
    switch (kind) {
    case kObjMesh:
        return FtkFindBelow(object, N_TRI_OBJECT) != nullptr;
    case kObjCamera:
        return FtkFindBelow(object, N_CAMERA) != nullptr;
    case kObjLight:
        return FtkFindBelow(object, N_DIRECT_LIGHT) != nullptr;
    case kObjOmni: {
        chunknode3ds* light = FtkFindBelow(object, N_DIRECT_LIGHT);
        // The spotlight is looked for inside the light, not the whole object, so a light is either
        // omni or spot, while kObjLight takes both.
        return light && !FtkFindBelow(light, DL_SPOTLIGHT);
    }
    case kObjSpot:
        // When there is no light the inner search gives null, which the outer one turns into null
        // again.
        return FtkFindBelow(FtkFindBelow(object, N_DIRECT_LIGHT), DL_SPOTLIGHT) != nullptr;
    default:
        return false;
    }
}

uint32_t FtkCountObjectsOf(chunkdb3ds* database, int32_t kind)
{
    // The reader counts each kind once, then gets its objects one by one: the count is kept
    // with the index it was made from.
    struct Count
    {
        uint64_t stamp;
        int32_t kind;
        uint32_t count;
    };
    thread_local Count tCount{0, 0, 0};
    FtkRebuildObjectIndex(database);
    // The error test comes first so that database is not touched after a failed rebuild; the 0
    // returned here is not remembered.
    if (FtkErrorPending() || !database->objects)
        return 0;
    // One answer is kept per thread: a different kind or another index stamp counts again and
    // replaces it.
    if (tCount.stamp == database->objectsstamp && tCount.kind == kind)
        return tCount.count;
    uint32_t count = 0;
    for (uint32_t i = 0; i < database->objects->count; ++i)
        count += FtkObjectIsOf(database->objects->entries[i].chunk, kind) ? 1 : 0;
    tCount = {database->objectsstamp, kind, count};
    return count;
}

chunknode3ds* FtkObjectOfAt(chunkdb3ds* database, int32_t kind, uint32_t n)
{
    // Where the last answer was: objects got in order are found from there, not from the
    // first object each time.
    struct Cursor
    {
        uint64_t stamp;
        int32_t kind;
        uint32_t n, position;
    };
    thread_local Cursor tCursor{0, 0, 0, 0};
    FtkRebuildObjectIndex(database);
    if (FtkErrorPending() || !database->objects)
        return nullptr;
    const chunkindex3ds* index = database->objects;
    // The cursor helps only for the same index and kind, and only going forward; asking for an
    // earlier object starts again from the first.
    const bool onward = tCursor.stamp == database->objectsstamp && tCursor.kind == kind && tCursor.n <= n &&
                        tCursor.position < index->count;
    // The remembered object is met again, so counting resumes at its own number. If number 2 was
    // found at position 5, asking for number 3 starts at 5 with seen at 2, passes that object, and
    // returns the next match.
    uint32_t seen = onward ? tCursor.n : 0;
    for (uint32_t i = onward ? tCursor.position : 0; i < index->count; ++i) {
        chunknode3ds* object = index->entries[i].chunk;
        if (!FtkObjectIsOf(object, kind))
            continue;
        if (seen++ == n) {
            tCursor = {database->objectsstamp, kind, n, i};
            return object;
        }
    }
    // A miss leaves the cursor at the last object found.
    return nullptr;
}

void FtkObjectNamesOf(chunkdb3ds* database, int32_t kind, strlist3ds** list)
{
    if (!list) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    const uint32_t count = FtkCountObjectsOf(database, kind);
    if (FtkErrorPending())
        return;
    // Sized at once: a list grown five names at a time would copy itself over and over.
    FtkNewStrList(list, count);
    const chunkindex3ds* index = database->objects;
    uint32_t filled = 0;
    // The filled test keeps the writes within the items allocated for count names; a failed copy
    // of a name ends the loop with the list partly filled.
    for (uint32_t i = 0; index && i < index->count && filled < count && !FtkErrorPending(); ++i) {
        if (FtkObjectIsOf(index->entries[i].chunk, kind))
            (*list)->items[filled++] = FtkStrDup(index->entries[i].name);
    }
}

} // namespace zelsdk_2012_0
