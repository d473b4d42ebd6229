/*
 * Moves keyframer data between a database's chunk tree and flat records whose tracks are heap
 * arrays, and deletes or copies whole nodes and the global settings. Reading empties the record,
 * copies the node chunk, moves the track arrays out of that copy and frees the rest, so the
 * database keeps its own data. Writing adds a new node under KFDATA and duplicates the record's
 * arrays into track chunks. Spot lights and cameras span two nodes, the node itself and a target
 * node paired with it by name. Errors stay pending between calls, so steps test FtkErrorPending
 * and the remaining ones are skipped after a failure.
 */
#include "formats/mesh/3ds/toolkit/kfrecords3ds.h"

#include "core/kzelmemoryallocator.h"
#include "formats/mesh/3ds/toolkit/chunkdb3ds.h"
#include "formats/mesh/3ds/toolkit/chunkid3ds.h"
#include "formats/mesh/3ds/toolkit/chunknode3ds.h"
#include "formats/mesh/3ds/toolkit/ftkfile3ds.h"
#include "formats/mesh/3ds/toolkit/hiernode3ds.h"
#include "formats/mesh/3ds/toolkit/records3ds.h"

#include <cstring>

namespace zelsdk_2012_0 {

namespace {

// Applies only to a mesh record that FtkInitKfMesh allocates; one filled from a chunk starts at
// zero.
constexpr float kDefaultMorphSmooth = 24.0f;
// Goes into a KFHDR that FtkPutKfSettings has to create; an existing header keeps its own
// revision.
constexpr int16_t kDefaultKfRevision = 5;
// Serves twice in fresh settings, as the animation length and as the final value of the segment.
constexpr int32_t kDefaultAnimLength = 30;
// Bit of a mesh node's flags 2 that says it has a morph smoothing angle.
constexpr uint16_t kMorphSmoothFlag = 2;
// A mesh node of exactly this name gets a BOUNDBOX when written; under any other name the record's
// box is not stored.
constexpr char kDummyName[] = "$$$DUMMY";

constexpr point3ds kOrigin{0, 0, 0};
constexpr point3ds kUnitScale{1, 1, 1};
constexpr kfrotkey3ds kNoRotation{0, 0, 0, 1};
// New omni light colour keys start white, new spot light ones black.
constexpr fcolor3ds kWhite{1, 1, 1};
constexpr fcolor3ds kBlack{0, 0, 0};
// The type is a fixed character array, so this is one space followed by zeros, and SizeTrack
// copies the whole array.
constexpr morphname3ds kBlankMorph = " ";

// Leaves null pointers and a count of 0, so the track reads as empty and no pointer to freed
// memory remains.
template <typename T>
void FreeTrack(kftrack3ds<T>& track)
{
    ZelSdkFree(track.keys);
    ZelSdkFree(track.values);
    track = {};
}

// Hide tracks have keys but no value array, which is why they need overloads of their own here and
// below.
void FreeTrack(kfhidetrack3ds& track)
{
    ZelSdkFree(track.keys);
    track = {};
}

// Gives the track count keys (headers zero, each value the default); a count of 0 leaves it.
template <typename T>
void SizeTrack(kftrack3ds<T>& track, uint32_t count, const T& fill)
{
    // Testing for a pending error lets the init functions call this for track after track: once
    // one allocation fails, the later tracks stay as they were.
    if (count == 0 || FtkErrorPending())
        return;
    auto* keys = static_cast<keyheader3ds*>(ZelSdkCalloc(count, sizeof(keyheader3ds)));
    auto* values = static_cast<T*>(ZelSdkCalloc(count, sizeof(T)));
    // One allocation can succeed while the other fails, so both are given back.
    if (!keys || !values) {
        ZelSdkFree(keys);
        ZelSdkFree(values);
        FtkRaiseError(ERR_NO_MEM);
        return;
    }
    // Copied by bytes because T may be an array, as the morph name is, and arrays cannot be
    // assigned.
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(&values[i], &fill, sizeof(T));
    // The old arrays go only once both new ones exist, so running out of memory leaves the track
    // intact. Old keys are not carried over: sizing a track of 5 keys to 3 gives 3 default keys.
    FreeTrack(track);
    track = {count, 0, keys, values};
}

void SizeTrack(kfhidetrack3ds& track, uint32_t count)
{
    if (count == 0 || FtkErrorPending())
        return;
    auto* keys = static_cast<keyheader3ds*>(ZelSdkCalloc(count, sizeof(keyheader3ds)));
    if (!keys) {
        FtkRaiseError(ERR_NO_MEM);
        return;
    }
    FreeTrack(track);
    track = {count, 0, keys};
}

// The record of the node's track of the tag, its arrays complete, or null.
trackhdr3ds* TrackOf(chunknode3ds* node, int32_t tag)
{
    // A null node counts as a node without the track.
    chunknode3ds* chunk = node ? FtkChildOf(node, tag) : nullptr;
    auto* data = chunk ? FtkChunkDataAs<trackhdr3ds>(chunk) : nullptr;
    if (!data || FtkErrorPending() || data->keycount == 0 || !data->keyhdrs)
        return nullptr;
    // The condition groups as (value size is 0 or values exist) ? data : null. A value size of 0
    // marks a track made of keys alone, so missing values are accepted there.
    return FtkTrackValueSize(tag) == 0 || data->values ? data : nullptr;
}

// Takes a track over from a node the caller owns (a copy); none leaves the track empty.
template <typename T>
void TakeTrack(kftrack3ds<T>& track, chunknode3ds* node, int32_t tag)
{
    // Freed before the lookup, so a node without this track leaves an empty one and not the
    // previous keys.
    FreeTrack(track);
    trackhdr3ds* data = TrackOf(node, tag);
    if (!data)
        return;
    // Nothing checks that T matches the tag; the caller must pair them, for example POS_TRACK_TAG
    // with point3ds.
    track = {data->keycount, data->flags, data->keyhdrs, static_cast<T*>(data->values)};
    // Ownership passes to the record here. The caller frees the node copy next, and arrays still
    // attached to it would go too while the record points at them.
    data->keyhdrs = nullptr;
    data->values = nullptr;
    data->keycount = 0;
}

// The tag is fixed because HIDE_TRACK_TAG is the one track kind stored without values.
void TakeTrack(kfhidetrack3ds& track, chunknode3ds* node)
{
    FreeTrack(track);
    trackhdr3ds* data = TrackOf(node, HIDE_TRACK_TAG);
    if (!data)
        return;
    track = {data->keycount, data->flags, data->keyhdrs};
    data->keyhdrs = nullptr;
    data->keycount = 0;
}

// Returns a block the caller must free, or null with ERR_NO_MEM raised. AddTrack has already
// refused a count of 0 before it asks for a copy.
template <typename T>
T* Copied(const T* items, uint32_t count)
{
    auto* copy = static_cast<T*>(ZelSdkMalloc(static_cast<size_t>(count) * sizeof(T)));
    if (!copy)
        FtkRaiseError(ERR_NO_MEM);
    else
        std::memcpy(copy, items, static_cast<size_t>(count) * sizeof(T));
    return copy;
}

// A track chunk holding copies of the keys and values; nothing for a track without keys.
void AddTrack(chunknode3ds* node, int32_t tag, uint32_t count, uint16_t flags, const keyheader3ds* keys,
              const void* values, size_t valueSize)
{
    // The value pointer matters only when values have a size, which lets a hide track pass null
    // and 0.
    if (count == 0 || !keys || (valueSize > 0 && !values) || FtkErrorPending())
        return;
    keyheader3ds* keyCopy = Copied(keys, count);
    // Values are copied as bytes, so the count becomes keys times value size: 10 float keys give
    // 10 * 4 = 40 bytes. The product has 32 bits, and the typed overload below rejects tracks for
    // which that is too few. The values are not tried when the key copy failed.
    uint8_t* valueCopy = valueSize > 0 && keyCopy ? Copied(static_cast<const uint8_t*>(values), count * static_cast<uint32_t>(valueSize)) : nullptr;
    // The chunk is made last, so a failed copy does not leave a track chunk without arrays in the
    // node.
    chunknode3ds* chunk = keyCopy && (valueSize == 0 || valueCopy) ? FtkAddChunkWithData(tag, node) : nullptr;
    // No chunk has taken the copies over at this point, so they are freed here.
    if (!chunk) {
        ZelSdkFree(keyCopy);
        ZelSdkFree(valueCopy);
        return;
    }
    *static_cast<trackhdr3ds*>(chunk->data) = {flags, 0, 0, count, keyCopy, valueCopy};
}

template <typename T>
void AddTrack(chunknode3ds* node, int32_t tag, const kftrack3ds<T>& track)
{
    // A count beyond what 32 bits of bytes can say cannot come from an array the record holds.
    if (static_cast<uint64_t>(track.keycount) * sizeof(T) > UINT32_MAX) {
        // With 4-byte floats, 1073741823 keys make 4294967292 bytes and pass; one more makes
        // 4294967296 and is refused.
        FtkRaiseError(ERR_INVALID_DATA);
        return;
    }
    AddTrack(node, tag, track.keycount, track.flags, track.keys, track.values, sizeof(T));
}

// NODE_HDR name, flags and parent text of a node the caller owns.
void ReadHeader(chunknode3ds* node, char* name, char* parent, uint16_t& flags1, uint16_t& flags2)
{
    // Without a NODE_HDR the outputs are left untouched. The callers count on Emptied having
    // zeroed the record, so name, parent and flags then read as empty.
    chunknode3ds* header = FtkChildOf(node, NODE_HDR);
    if (!header)
        return;
    if (auto* data = FtkChunkDataAs<nodehdrdata3ds>(header)) {
        // The name buffer must hold kFtkKfNameSize characters and the parent buffer
        // kFtkKfParentSize, since the sizes are not passed in.
        FtkCopyName(name, kFtkKfNameSize, data->name);
        flags1 = data->flags1;
        flags2 = data->flags2;
    }
    // PARENT_NAME is a child of the NODE_HDR, so the search starts at the header and not at the
    // node.
    if (parent && !FtkErrorPending())
        FtkParentNameOf(header, parent, kFtkKfParentSize);
}

// A node of the tag in KFDATA with its NODE_ID and NODE_HDR; null when it cannot be made.
chunknode3ds* AddNode(chunkdb3ds* database, int32_t tag, const char* name, uint16_t flags1, uint16_t flags2,
                      const char* parent)
{
    // Does not look for a node of the same name: putting the same record twice gives two nodes.
    chunknode3ds* kfdata = FtkGetKFData(database->root);
    chunknode3ds* node = kfdata ? FtkAddChildChunk(tag, kfdata) : nullptr;
    if (!node)
        return nullptr;
    // Marked as soon as the node is in the tree, so the mark is set even if adding the id or
    // header fails below.
    FtkMarkNodesDirty(database);
    // The names go through local buffers of known size, cut to fit, before they reach the header
    // builder.
    char nameText[kFtkKfNameSize];
    char parentText[kFtkKfParentSize];
    FtkCopyName(nameText, sizeof(nameText), name);
    FtkCopyName(parentText, sizeof(parentText), parent);
    FtkAddNodeId(node);
    if (!FtkErrorPending())
        FtkAddNodeHeader(nameText, flags1, flags2, parentText, node);
    // Null tells the put functions to add no tracks, even though the node chunk was created.
    return FtkErrorPending() ? nullptr : node;
}

// The target node of a spot light or camera (when its track has keys), before the node itself.
void AddTarget(chunkdb3ds* database, const char* name, const char* parent, const kftrack3ds<point3ds>& track,
               uint16_t flags1, uint16_t flags2, bool camera)
{
    // A target without keys gets no node at all, so its parent and flags are not stored either.
    if (track.keycount == 0 || !track.keys || !track.values)
        return;
    chunknode3ds* kfdata = FtkGetKFData(database->root);
    if (!kfdata)
        return;
    char nameText[kFtkKfNameSize];
    char parentText[kFtkKfParentSize];
    FtkCopyName(nameText, sizeof(nameText), name);
    FtkCopyName(parentText, sizeof(parentText), parent);
    FtkAddTargetNode(parentText, track.keycount, track.flags, track.keys, track.values, nameText, flags1, flags2,
                     camera, kfdata);
    FtkMarkNodesDirty(database);
}

// Gives NULL_CHUNK for kinds that have no target, such as meshes and omni lights; callers test for
// it to skip the target step.
int32_t TargetTagOf(int32_t tag)
{
    return tag == CAMERA_NODE_TAG ? TARGET_NODE_TAG : tag == SPOTLIGHT_NODE_TAG ? L_TARGET_NODE_TAG : NULL_CHUNK;
}

// The NODE_HDR name of a node, or null with an error.
char* HeaderName(chunknode3ds* node)
{
    // The result is the caller's to free. A node without header or name gives an empty string, so
    // null means an error and nothing else.
    char* name = nullptr;
    chunknode3ds* header = FtkChildOf(node, NODE_HDR);
    auto* data = header ? FtkChunkDataAs<nodehdrdata3ds>(header) : nullptr;
    if (!FtkErrorPending())
        name = FtkStrDup(data && data->name ? data->name : "");
    // Released only after the name was duplicated, because the text belongs to the chunk's data.
    if (header)
        FtkReleaseChunkData(header);
    return name;
}

// The node of the tag at index n, found again by its name as the node names list would give it.
chunknode3ds* NamedNodeAt(chunkdb3ds* database, uint32_t n, int32_t tag)
{
    // Names decide, not positions: if two light nodes are both called Lamp, the index of either
    // one leads to the first of them in KFDATA.
    chunknode3ds* node = FtkNodeAt(database, n, tag);
    char* name = node ? HeaderName(node) : nullptr;
    chunknode3ds* found = name ? FtkFindNodeChunk(database, name, tag) : nullptr;
    ZelSdkFree(name);
    return found;
}

// A target node carries the same NODE_HDR name as its camera or spot light, and that name is the
// only link used between the two.
chunknode3ds* TargetNodeOf(chunkdb3ds* database, chunknode3ds* node, int32_t targetTag)
{
    char* name = node ? HeaderName(node) : nullptr;
    chunknode3ds* target = name ? FtkFindNodeChunk(database, name, targetTag) : nullptr;
    ZelSdkFree(name);
    return target;
}

// A copy of the node that the records may take data from; the node itself stays as it was.
chunknode3ds* WorkCopy(chunknode3ds* node)
{
    // Also null for a null node or a pending error, so callers need just one test before they
    // stop.
    return node && !FtkErrorPending() ? FtkCopyChunk(node) : nullptr;
}

// A non-null pointer is taken to be a live record and kept as it is. Callers must therefore start
// with null or a record from these functions, not an uninitialised pointer. A new record is all
// zeros.
template <typename Record>
bool Allocated(Record** record)
{
    if (*record)
        return true;
    *record = static_cast<Record*>(ZelSdkCalloc(1, sizeof(Record)));
    if (!*record)
        FtkRaiseError(ERR_NO_MEM);
    return *record != nullptr;
}

// The overloads let Emptied and FreeRecord serve all four record types. A track added to a record
// must be listed in its overload, or its arrays leak when the record is emptied or freed.
void FreeTracks(kfmesh3ds& r)
{
    FreeTrack(r.position);
    FreeTrack(r.rotation);
    FreeTrack(r.scale);
    FreeTrack(r.morph);
    FreeTrack(r.hide);
}

void FreeTracks(kfomni3ds& r)
{
    FreeTrack(r.position);
    FreeTrack(r.color);
}

void FreeTracks(kfspot3ds& r)
{
    FreeTrack(r.position);
    FreeTrack(r.color);
    FreeTrack(r.hotspot);
    FreeTrack(r.falloff);
    FreeTrack(r.roll);
    FreeTrack(r.target);
}

void FreeTracks(kfcamera3ds& r)
{
    FreeTrack(r.position);
    FreeTrack(r.fov);
    FreeTrack(r.roll);
    FreeTrack(r.target);
}

// Empties a record about to be filled from chunks: nothing of what it held before stays.
template <typename Record>
bool Emptied(Record** record)
{
    if (!Allocated(record))
        return false;
    // Must come before the memset, which wipes the only pointers to the track arrays.
    FreeTracks(**record);
    std::memset(*record, 0, sizeof(Record));
    return true;
}

template <typename Record>
void FreeRecord(Record** record)
{
    if (!record) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    // Freeing a record that was never allocated is allowed and does nothing.
    if (!*record)
        return;
    FreeTracks(**record);
    ZelSdkFree(*record);
    *record = nullptr;
}

// Works for spot lights and cameras alike because both records use the same target field names. A
// null target gives no working copy, so those fields keep the zeros from Emptied.
template <typename Record>
void ReadTarget(Record& r, chunknode3ds* target)
{
    chunknode3ds* work = WorkCopy(target);
    if (!work)
        return;
    // The record has a single name, read from the node itself, so the target's name goes into a
    // scratch buffer.
    char ignored[kFtkKfNameSize];
    ReadHeader(work, ignored, r.targetparent, r.targetflags1, r.targetflags2);
    // The path of the target is stored as the position track of its own node.
    if (!FtkErrorPending())
        TakeTrack(r.target, work, POS_TRACK_TAG);
    FtkFreeChunkList(work);
}

bool PutAllowed(chunkdb3ds* database, const void* record)
{
    // Tested first, so a null record reports ERR_INVALID_ARG whatever kind of database was given.
    if (!record) {
        FtkRaiseError(ERR_INVALID_ARG);
        return false;
    }
    return FtkDatabaseOfKind(database, kKindsMeshOrProject, ERR_WRONG_DATABASE);
}

// Replaces the target's first chunk of the tag in the parent by a copy of the source chunk.
void ReplaceWithCopy(chunknode3ds* parent, chunknode3ds* source)
{
    chunknode3ds* copy = FtkCopyChunk(source);
    // The copy belongs to the target: it must not need the source's file.
    if (copy)
        FtkLoadChunkTree(copy);
    // An error while loading also discards the copy, so a partly loaded chunk is not inserted.
    if (!copy || FtkErrorPending()) {
        FtkFreeChunkList(copy);
        return;
    }
    // This only inserts. The callers have already cleared the chunk it takes the place of.
    FtkInsertChild(parent, copy);
}

// Finding no such node is no error; otherwise only the first match is cleared.
void ClearNamedNode(chunkdb3ds* database, const char* name, int32_t tag)
{
    if (chunknode3ds* old = FtkFindNodeChunk(database, name, tag)) {
        FtkClearChunk(old);
        FtkMarkNodesDirty(database);
    }
}

void DeleteNode(chunkdb3ds* database, chunknode3ds* node, int32_t tag)
{
    if (!node)
        return;
    const int32_t targetTag = TargetTagOf(tag);
    // The target is found through the node's name, so it has to be looked up and cleared while the
    // node still has its header.
    if (targetTag != NULL_CHUNK) {
        if (chunknode3ds* target = TargetNodeOf(database, node, targetTag))
            FtkClearChunk(target);
    }
    // When the search for the target failed, the node is kept.
    if (!FtkErrorPending())
        FtkClearChunk(node);
    // Marked even after an error.
    FtkMarkNodesDirty(database);
}

void CopyNode(chunkdb3ds* target, chunkdb3ds* source, chunknode3ds* node, const char* name, int32_t tag)
{
    // Creates KFDATA in the receiving database when it has none yet.
    chunknode3ds* kfdata = FtkGetKFData(target->root);
    if (!kfdata)
        return;
    const int32_t targetTag = TargetTagOf(tag);
    if (targetTag != NULL_CHUNK) {
        // The target is matched by the bare NODE_HDR name, while the name passed in is the lookup
        // name and may include an instance.
        char* header = HeaderName(node);
        chunknode3ds* from = header ? FtkFindNodeChunk(source, header, targetTag) : nullptr;
        if (from && !FtkErrorPending()) {
            // Reached only when the source has a target node. Copying a camera without one leaves
            // an existing target of that name in the receiving database.
            ClearNamedNode(target, header, targetTag);
            if (!FtkErrorPending())
                ReplaceWithCopy(kfdata, from);
        }
        ZelSdkFree(header);
    }
    // Only the node itself: a camera's or spot light's target node is the one just copied.
    if (chunknode3ds* old = FtkErrorPending() ? nullptr : FtkFindNode(target, name, tag)) {
        FtkClearChunk(old);
        FtkMarkNodesDirty(target);
    }
    // After an error nothing is inserted, although an old node may already have been cleared.
    if (!FtkErrorPending())
        ReplaceWithCopy(kfdata, node);
    FtkMarkNodesDirty(target);
}

bool KfSettingsAllowed(chunkdb3ds* database)
{
    return FtkDatabaseOfKind(database, kKindsMeshOrProject, ERR_WRONG_DATABASE);
}

// The record of the chunk of the tag below KFDATA, made memory-only so that a change is written;
// a new chunk when there is none.
template <typename T>
T* SettingsRecord(chunknode3ds* kfdata, int32_t tag)
{
    // T must be the data type of the tag; the cast is not checked.
    chunknode3ds* chunk = FtkChildOf(kfdata, tag);
    if (!chunk)
        chunk = FtkAddChunkWithData(tag, kfdata);
    return chunk ? static_cast<T*>(FtkDetachChunkData(chunk)) : nullptr;
}

} // namespace

// On an existing record, only tracks with a non-zero count are replaced, and all else is kept.
// Asking for 5 positions and 0 rotations on a record with 3 rotation keys gives 5 keys at the
// origin and the same 3 rotations.
void FtkInitKfMesh(kfmesh3ds** record, uint32_t positions, uint32_t rotations, uint32_t scales, uint32_t morphs,
                   uint32_t hides)
{
    if (!record) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    // Tested here because Allocated does not tell a new record from an old one, and the smoothing
    // angle of an existing record must not be reset.
    if (!*record) {
        if (!Allocated(record))
            return;
        (*record)->morphsmooth = kDefaultMorphSmooth;
    }
    kfmesh3ds& r = **record;
    SizeTrack(r.position, positions, kOrigin);
    SizeTrack(r.rotation, rotations, kNoRotation);
    SizeTrack(r.scale, scales, kUnitScale);
    SizeTrack(r.morph, morphs, kBlankMorph);
    SizeTrack(r.hide, hides);
}

void FtkInitKfOmni(kfomni3ds** record, uint32_t positions, uint32_t colors)
{
    if (!record) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (!Allocated(record))
        return;
    SizeTrack((*record)->position, positions, kOrigin);
    SizeTrack((*record)->color, colors, kWhite);
}

// In a new record the name, parents and flags stay zero; defaults go only into tracks whose count
// is not 0.
void FtkInitKfSpot(kfspot3ds** record, uint32_t positions, uint32_t colors, uint32_t hotspots, uint32_t falloffs,
                   uint32_t rolls, uint32_t targets)
{
    if (!record) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (!Allocated(record))
        return;
    kfspot3ds& r = **record;
    SizeTrack(r.position, positions, kOrigin);
    SizeTrack(r.color, colors, kBlack);
    SizeTrack(r.hotspot, hotspots, 90.0f);
    SizeTrack(r.falloff, falloffs, 90.0f);
    SizeTrack(r.roll, rolls, 0.0f);
    SizeTrack(r.target, targets, kOrigin);
}

void FtkInitKfCamera(kfcamera3ds** record, uint32_t positions, uint32_t fovs, uint32_t rolls, uint32_t targets)
{
    if (!record) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (!Allocated(record))
        return;
    kfcamera3ds& r = **record;
    SizeTrack(r.position, positions, kOrigin);
    SizeTrack(r.fov, fovs, 60.0f);
    SizeTrack(r.roll, rolls, 0.0f);
    SizeTrack(r.target, targets, kOrigin);
}

// Here and in the three functions below, the tracks are freed with the record and the caller's
// pointer becomes null, so it can be handed to an init or get function again.
void FtkFreeKfMesh(kfmesh3ds** record)
{
    FreeRecord(record);
}

void FtkFreeKfOmni(kfomni3ds** record)
{
    FreeRecord(record);
}

void FtkFreeKfSpot(kfspot3ds** record)
{
    FreeRecord(record);
}

void FtkFreeKfCamera(kfcamera3ds** record)
{
    FreeRecord(record);
}

void FtkGetKfMeshAt(chunkdb3ds* database, uint32_t n, kfmesh3ds** record)
{
    if (!record) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    // Meshes use the indexed node directly. A search by NODE_HDR name ignores instances and would
    // return the first of several instanced nodes. When there is no node at n, the record is not
    // touched.
    if (chunknode3ds* node = FtkNodeAt(database, n, OBJECT_NODE_TAG))
        FtkKfMeshFromChunk(node, record);
}

void FtkGetKfMesh(chunkdb3ds* database, const char* name, kfmesh3ds** record)
{
    if (!record) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    // The name may include an instance as name.instance, which FtkFindNode takes into account and
    // FtkFindNodeChunk does not.
    if (chunknode3ds* node = FtkFindNode(database, name, OBJECT_NODE_TAG))
        FtkKfMeshFromChunk(node, record);
}

void FtkGetKfOmniAt(chunkdb3ds* database, uint32_t n, kfomni3ds** record)
{
    if (!record) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    // The index is turned into a name and back into a node, so this gives the same record as
    // asking by that name.
    if (chunknode3ds* node = NamedNodeAt(database, n, LIGHT_NODE_TAG))
        FtkKfOmniFromChunk(node, record);
}

void FtkGetKfOmni(chunkdb3ds* database, const char* name, kfomni3ds** record)
{
    if (!record) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (chunknode3ds* node = FtkFindNodeChunk(database, name, LIGHT_NODE_TAG))
        FtkKfOmniFromChunk(node, record);
}

void FtkGetKfSpotAt(chunkdb3ds* database, uint32_t n, kfspot3ds** record)
{
    if (!record) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    chunknode3ds* node = NamedNodeAt(database, n, SPOTLIGHT_NODE_TAG);
    chunknode3ds* target = node ? TargetNodeOf(database, node, L_TARGET_NODE_TAG) : nullptr;
    // Access by index needs the target: a spot light without one leaves the record untouched.
    // FtkGetKfSpot passes a null target on instead.
    if (target)
        FtkKfSpotFromChunks(node, target, record);
}

void FtkGetKfSpot(chunkdb3ds* database, const char* name, kfspot3ds** record)
{
    if (!record) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    chunknode3ds* node = FtkFindNodeChunk(database, name, SPOTLIGHT_NODE_TAG);
    // The spot light and its target share one name, so the same text finds both under different
    // tags.
    chunknode3ds* target = node ? FtkFindNodeChunk(database, name, L_TARGET_NODE_TAG) : nullptr;
    // The error test keeps a failed search from passing as a spot light that simply has no target.
    if (node && !FtkErrorPending())
        FtkKfSpotFromChunks(node, target, record);
}

void FtkGetKfCameraAt(chunkdb3ds* database, uint32_t n, kfcamera3ds** record)
{
    if (!record) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    chunknode3ds* node = NamedNodeAt(database, n, CAMERA_NODE_TAG);
    chunknode3ds* target = node ? TargetNodeOf(database, node, TARGET_NODE_TAG) : nullptr;
    // A camera without target node is still read; its target fields are then zero.
    if (node && !FtkErrorPending())
        FtkKfCameraFromChunks(node, target, record);
}

void FtkGetKfCamera(chunkdb3ds* database, const char* name, kfcamera3ds** record)
{
    if (!record) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    chunknode3ds* node = FtkFindNodeChunk(database, name, CAMERA_NODE_TAG);
    chunknode3ds* target = node ? FtkFindNodeChunk(database, name, TARGET_NODE_TAG) : nullptr;
    if (node && !FtkErrorPending())
        FtkKfCameraFromChunks(node, target, record);
}

void FtkKfMeshFromChunk(chunknode3ds* node, kfmesh3ds** record)
{
    if (!node || !record) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    // Checked before the record is emptied, so a node of the wrong kind does not cost the caller
    // the old contents.
    if (node->tag != OBJECT_NODE_TAG) {
        FtkRaiseError(ERR_WRONG_OBJECT);
        return;
    }
    if (!Emptied(record))
        return;
    // TakeTrack strips arrays from the node it is given, so it must work on a copy. If copying
    // fails, the record stays empty.
    chunknode3ds* work = WorkCopy(node);
    if (!work)
        return;
    kfmesh3ds& r = **record;
    ReadHeader(work, r.name, r.parent, r.flags1, r.flags2);
    // Each of these children is optional, and a missing one leaves zeros: without MORPH_SMOOTH the
    // angle is 0, not the init default. If a tag occurs twice, the later child wins.
    for (chunknode3ds* child = work->children; child && !FtkErrorPending(); child = child->next) {
        switch (child->tag) {
        case INSTANCE_NAME:
            if (auto* data = FtkChunkDataAs<stringdata3ds>(child))
                FtkCopyName(r.instance, sizeof(r.instance), data->text);
            break;
        case PIVOT:
            if (auto* data = FtkChunkDataAs<point3ds>(child))
                r.pivot = *data;
            break;
        case BOUNDBOX:
            if (auto* data = FtkChunkDataAs<boundboxdata3ds>(child)) {
                r.boundmin = data->min;
                r.boundmax = data->max;
            }
            break;
        case MORPH_SMOOTH:
            if (auto* data = FtkChunkDataAs<floatdata3ds>(child))
                r.morphsmooth = data->value;
            break;
        default:
            break;
        }
    }
    // After an error in the loop these calls still run, but TrackOf then returns null and the
    // tracks stay empty.
    TakeTrack(r.position, work, POS_TRACK_TAG);
    TakeTrack(r.rotation, work, ROT_TRACK_TAG);
    TakeTrack(r.scale, work, SCL_TRACK_TAG);
    TakeTrack(r.morph, work, MORPH_TRACK_TAG);
    TakeTrack(r.hide, work);
    // A morph target's slot is a name however it was filled.
    for (uint32_t i = 0; r.morph.values && i < r.morph.keycount; ++i)
        r.morph.values[i][kFtkMorphNameSize - 1] = '\0';
    FtkFreeChunkList(work);
}

void FtkKfOmniFromChunk(chunknode3ds* node, kfomni3ds** record)
{
    if (!node || !record) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (node->tag != LIGHT_NODE_TAG) {
        FtkRaiseError(ERR_WRONG_OBJECT);
        return;
    }
    if (!Emptied(record))
        return;
    chunknode3ds* work = WorkCopy(node);
    if (!work)
        return;
    kfomni3ds& r = **record;
    ReadHeader(work, r.name, r.parent, r.flags1, r.flags2);
    TakeTrack(r.position, work, POS_TRACK_TAG);
    TakeTrack(r.color, work, COL_TRACK_TAG);
    FtkFreeChunkList(work);
}

void FtkKfSpotFromChunks(chunknode3ds* node, chunknode3ds* target, kfspot3ds** record)
{
    if (!node || !record) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    // A missing target is accepted, but one that is given must have the light target tag.
    if (node->tag != SPOTLIGHT_NODE_TAG || (target && target->tag != L_TARGET_NODE_TAG)) {
        FtkRaiseError(ERR_WRONG_OBJECT);
        return;
    }
    if (!Emptied(record))
        return;
    chunknode3ds* work = WorkCopy(node);
    if (!work)
        return;
    kfspot3ds& r = **record;
    ReadHeader(work, r.name, r.parent, r.flags1, r.flags2);
    TakeTrack(r.position, work, POS_TRACK_TAG);
    TakeTrack(r.color, work, COL_TRACK_TAG);
    TakeTrack(r.hotspot, work, HOT_TRACK_TAG);
    TakeTrack(r.falloff, work, FALL_TRACK_TAG);
    TakeTrack(r.roll, work, ROLL_TRACK_TAG);
    // The node's copy is freed before ReadTarget makes its own, so only one working copy exists at
    // a time.
    FtkFreeChunkList(work);
    ReadTarget(r, target);
}

void FtkKfCameraFromChunks(chunknode3ds* node, chunknode3ds* target, kfcamera3ds** record)
{
    if (!node || !record) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    // As for spot lights, a null target is allowed and a target of another kind is refused.
    if (node->tag != CAMERA_NODE_TAG || (target && target->tag != TARGET_NODE_TAG)) {
        FtkRaiseError(ERR_WRONG_OBJECT);
        return;
    }
    if (!Emptied(record))
        return;
    chunknode3ds* work = WorkCopy(node);
    if (!work)
        return;
    kfcamera3ds& r = **record;
    ReadHeader(work, r.name, r.parent, r.flags1, r.flags2);
    TakeTrack(r.position, work, POS_TRACK_TAG);
    TakeTrack(r.fov, work, FOV_TRACK_TAG);
    TakeTrack(r.roll, work, ROLL_TRACK_TAG);
    FtkFreeChunkList(work);
    ReadTarget(r, target);
}

// The record is only read and its arrays are duplicated, so the caller still owns it and must free
// it.
void FtkPutKfMesh(chunkdb3ds* database, kfmesh3ds* record)
{
    if (!PutAllowed(database, record))
        return;
    const kfmesh3ds& r = *record;
    chunknode3ds* node = AddNode(database, OBJECT_NODE_TAG, r.name, r.flags1, r.flags2, r.parent);
    if (!node)
        return;
    // Written only when not empty, because an INSTANCE_NAME chunk makes the instance part of the
    // node's name.
    if (FtkNameLength(r.instance, sizeof(r.instance)) > 0)
        FtkAddStringChunk(node, INSTANCE_NAME, r.instance, kFtkKfInstanceSize - 1);
    char name[kFtkKfNameSize];
    // The comparison below needs terminated text, so it works on a bounded copy and not on the
    // record's own array.
    FtkCopyName(name, sizeof(name), r.name);
    if (std::strcmp(name, kDummyName) == 0 && !FtkErrorPending()) {
        if (chunknode3ds* box = FtkAddChunkWithData(BOUNDBOX, node))
            *static_cast<boundboxdata3ds*>(box->data) = {r.boundmin, r.boundmax};
    }
    // Only this bit counts: flags 2 of 3 gives 3 & 2 = 2 and the angle is written, while 1 gives 0
    // and it is left out. Reading does not look at the flag.
    if ((r.flags2 & kMorphSmoothFlag) && !FtkErrorPending())
        FtkAddFloatChunk(node, MORPH_SMOOTH, r.morphsmooth);
    // The pivot is written for every mesh node, also when it is zero.
    if (!FtkErrorPending()) {
        if (chunknode3ds* pivot = FtkAddChunkWithData(PIVOT, node))
            *static_cast<point3ds*>(pivot->data) = r.pivot;
    }
    // AddTrack does nothing for an empty track or with an error pending, so these calls need no
    // tests between them.
    AddTrack(node, POS_TRACK_TAG, r.position);
    AddTrack(node, ROT_TRACK_TAG, r.rotation);
    AddTrack(node, SCL_TRACK_TAG, r.scale);
    AddTrack(node, MORPH_TRACK_TAG, r.morph);
    // Calls the byte form directly, with a value size of 0, since a hide track has no values.
    AddTrack(node, HIDE_TRACK_TAG, r.hide.keycount, r.hide.flags, r.hide.keys, nullptr, 0);
}

void FtkPutKfOmni(chunkdb3ds* database, kfomni3ds* record)
{
    if (!PutAllowed(database, record))
        return;
    const kfomni3ds& r = *record;
    chunknode3ds* node = AddNode(database, LIGHT_NODE_TAG, r.name, r.flags1, r.flags2, r.parent);
    if (!node)
        return;
    AddTrack(node, POS_TRACK_TAG, r.position);
    AddTrack(node, COL_TRACK_TAG, r.color);
}

void FtkPutKfSpot(chunkdb3ds* database, kfspot3ds* record)
{
    if (!PutAllowed(database, record))
        return;
    const kfspot3ds& r = *record;
    AddTarget(database, r.name, r.targetparent, r.target, r.targetflags1, r.targetflags2, false);
    // If the target could not be added, the spot light node is not started.
    chunknode3ds* node = FtkErrorPending() ? nullptr : AddNode(database, SPOTLIGHT_NODE_TAG, r.name, r.flags1, r.flags2, r.parent);
    if (!node)
        return;
    AddTrack(node, POS_TRACK_TAG, r.position);
    AddTrack(node, COL_TRACK_TAG, r.color);
    AddTrack(node, HOT_TRACK_TAG, r.hotspot);
    AddTrack(node, FALL_TRACK_TAG, r.falloff);
    AddTrack(node, ROLL_TRACK_TAG, r.roll);
}

void FtkPutKfCamera(chunkdb3ds* database, kfcamera3ds* record)
{
    if (!record) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    // Cameras have their own test, with a different set of database kinds and a different error
    // from the other put functions.
    if (!FtkDatabaseOfKind(database, kKindsMeshFile, ERR_INVALID_DATA))
        return;
    const kfcamera3ds& r = *record;
    // The final argument selects the camera's target tag and not the spot light's.
    AddTarget(database, r.name, r.targetparent, r.target, r.targetflags1, r.targetflags2, true);
    chunknode3ds* node = FtkErrorPending() ? nullptr : AddNode(database, CAMERA_NODE_TAG, r.name, r.flags1, r.flags2, r.parent);
    if (!node)
        return;
    AddTrack(node, POS_TRACK_TAG, r.position);
    AddTrack(node, FOV_TRACK_TAG, r.fov);
    AddTrack(node, ROLL_TRACK_TAG, r.roll);
}

void FtkDeleteKfNodeAt(chunkdb3ds* database, uint32_t n, int32_t tag)
{
    // An index without a node gives null, which DeleteNode ignores.
    if (FtkDatabaseOfKind(database, kKindsMeshOrProject, ERR_WRONG_DATABASE))
        DeleteNode(database, FtkNodeAt(database, n, tag), tag);
}

void FtkDeleteKfNode(chunkdb3ds* database, const char* name, int32_t tag)
{
    if (!name) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (FtkDatabaseOfKind(database, kKindsMeshOrProject, ERR_WRONG_DATABASE))
        DeleteNode(database, FtkFindNode(database, name, tag), tag);
}

void FtkCopyKfNodeAt(chunkdb3ds* target, chunkdb3ds* source, uint32_t n, int32_t tag)
{
    // Copying a database onto itself must stop here: CopyNode would clear the old node, which is
    // the very one it is about to copy.
    if (!FtkDatabaseOfKind(target, kKindsMeshOrProject, ERR_WRONG_DATABASE) ||
        !FtkDatabaseOfKind(source, kKindsMeshOrProject, ERR_WRONG_DATABASE) || target == source)
        return;
    chunknode3ds* node = FtkNodeAt(source, n, tag);
    // The name as the index gives it: name.instance for an instanced mesh node.
    char* name = node ? FtkNodeNameOf(node) : nullptr;
    if (name)
        CopyNode(target, source, node, name, tag);
    ZelSdkFree(name);
}

void FtkCopyKfNode(chunkdb3ds* target, chunkdb3ds* source, const char* name, int32_t tag)
{
    if (!name) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (!FtkDatabaseOfKind(target, kKindsMeshOrProject, ERR_WRONG_DATABASE) ||
        !FtkDatabaseOfKind(source, kKindsMeshOrProject, ERR_WRONG_DATABASE) || target == source)
        return;
    // A name the source does not have leaves the receiving database unchanged.
    if (chunknode3ds* node = FtkFindNode(source, name, tag))
        CopyNode(target, source, node, name, tag);
}

// Unlike the record init functions, this also resets settings that already exist.
void FtkInitKfSettings(kfsettings3ds** settings)
{
    if (!settings) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (!Allocated(settings))
        return;
    **settings = {kDefaultAnimLength, 0, {0, 0, kDefaultAnimLength}};
}

void FtkFreeKfSettings(kfsettings3ds** settings)
{
    if (!settings) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    // The settings hold no arrays of their own, so one free is enough.
    ZelSdkFree(*settings);
    *settings = nullptr;
}

void FtkGetKfSettings(chunkdb3ds* database, kfsettings3ds** settings)
{
    if (!settings) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (!KfSettingsAllowed(database))
        return;
    // Filling in the defaults first means that a chunk missing from the file leaves its default,
    // for example an animation length of 30.
    FtkInitKfSettings(settings);
    // Also adds an empty KFDATA to a database that has none, even though this is a read.
    chunknode3ds* kfdata = FtkErrorPending() ? nullptr : FtkGetKFData(database->root);
    if (!kfdata)
        return;
    kfsettings3ds& s = **settings;
    if (chunknode3ds* header = FtkChildOf(kfdata, KFHDR)) {
        if (auto* data = FtkChunkDataAs<kfhdrdata3ds>(header))
            s.animlength = data->animlength;
        FtkReleaseChunkData(header);
    }
    if (chunknode3ds* current = FtkChildOf(kfdata, KFCURTIME); current && !FtkErrorPending()) {
        if (auto* data = FtkChunkDataAs<intdata3ds>(current))
            s.curframe = data->value;
        FtkReleaseChunkData(current);
    }
    if (chunknode3ds* segment = FtkChildOf(kfdata, KFSEG); segment && !FtkErrorPending()) {
        // The presence of the KFSEG chunk is what switches the segment on; FtkPutKfSettings clears
        // the chunk to switch it off.
        s.segment.use = 1;
        if (auto* data = FtkChunkDataAs<kfsegdata3ds>(segment)) {
            s.segment.first = data->first;
            s.segment.last = data->last;
        }
        FtkReleaseChunkData(segment);
    }
}

void FtkPutKfSettings(chunkdb3ds* database, kfsettings3ds* settings)
{
    if (!settings) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (!KfSettingsAllowed(database))
        return;
    chunknode3ds* kfdata = FtkGetKFData(database->root);
    if (!kfdata)
        return;
    // Must be asked before SettingsRecord, which creates the chunk and would make every header
    // look old.
    const bool newHeader = !FtkChildOf(kfdata, KFHDR);
    if (auto* header = SettingsRecord<kfhdrdata3ds>(kfdata, KFHDR)) {
        // Only a new header gets a revision and an empty file name; an existing one keeps both and
        // has just its length changed.
        if (newHeader) {
            header->revision = kDefaultKfRevision;
            header->filename = FtkStrDup("");
        }
        header->animlength = settings->animlength;
    }
    if (auto* current = FtkErrorPending() ? nullptr : SettingsRecord<intdata3ds>(kfdata, KFCURTIME))
        current->value = settings->curframe;
    if (FtkErrorPending())
        return;
    if (!settings->segment.use) {
        // Reading takes an existing KFSEG as a segment in use, so an unused one must not stay
        // behind.
        if (chunknode3ds* segment = FtkChildOf(kfdata, KFSEG))
            FtkClearChunk(segment);
        return;
    }
    // The chunk is replaced and its data allocated afresh, since both of its values are set below.
    chunknode3ds* segment = FtkReplaceChild(kfdata, KFSEG);
    if (segment)
        FtkAllocChunkData(segment);
    if (segment && segment->data && !FtkErrorPending())
        *static_cast<kfsegdata3ds*>(segment->data) = {settings->segment.first, settings->segment.last};
}

void FtkCopyKfSettings(chunkdb3ds* target, chunkdb3ds* source)
{
    if (!FtkDatabaseOfKind(target, kKindsMeshOrProject, ERR_WRONG_DATABASE) ||
        !FtkDatabaseOfKind(source, kKindsMeshOrProject, ERR_WRONG_DATABASE) || target == source)
        return;
    // Uses a plain child lookup, because FtkGetKFData would add a KFDATA to the source.
    chunknode3ds* from = FtkChildOf(source->root, KFDATA);
    if (!from)
        return;
    chunknode3ds* to = FtkGetKFData(target->root);
    for (int32_t tag : {KFHDR, KFCURTIME, KFSEG}) {
        chunknode3ds* chunk = FtkChildOf(from, tag);
        // A chunk the source lacks is skipped, so the receiver keeps its own: a source with only a
        // KFHDR changes the header and leaves KFCURTIME and KFSEG alone.
        if (!chunk || !to || FtkErrorPending())
            continue;
        // The old chunk is cleared first because ReplaceWithCopy only inserts, and two chunks of
        // one tag would remain.
        if (chunknode3ds* old = FtkChildOf(to, tag))
            FtkClearChunk(old);
        ReplaceWithCopy(to, chunk);
    }
}

} // namespace zelsdk_2012_0
