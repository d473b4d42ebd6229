/*
 * Keeps a database as a chunk tree under one root, with three name indexes (objects, materials,
 * nodes) made from that tree on demand. A lookup first rebuilds its index if the dirty flag is
 * set, then searches the entries in tree order; code that changes the tree has to set the flag
 * again, because entries point straight at chunks. Index entries own their names but not their
 * chunks. Reading, copying and initialising replace the whole tree and mark every index dirty.
 * Failures are reported through FtkRaiseError, and multi-step work checks FtkErrorPending between
 * steps, so an error still pending from earlier also stops it.
 */
#include "formats/mesh/3ds/toolkit/chunkdb3ds.h"

#include "core/kfile.h"
#include "core/kzelmemoryallocator.h"
#include "formats/mesh/3ds/toolkit/chunkdata3ds.h"
#include "formats/mesh/3ds/toolkit/chunkid3ds.h"
#include "formats/mesh/3ds/toolkit/chunknode3ds.h"
#include "formats/mesh/3ds/toolkit/ftkfile3ds.h"
#include "formats/mesh/3ds/toolkit/hiernode3ds.h"

#include <atomic>
#include <cstring>
#include <utility>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// Slots added each time a string list is full, and the capacity of a list created for 0 strings.
constexpr uint32_t kStrListGrowth = 5;
// M3D_VERSION and MESH_VERSION by release, then the KFHDR revision.
constexpr int32_t kVersions[] = {1, 2, 3, 4};
// Indexed by release like kVersions, so the two arrays must keep the same length and order.
constexpr int16_t kKfRevisions[] = {1, 2, 5, 6};
// Used only when SetKfRevision has to create the KFHDR; an existing header keeps its own length.
constexpr int32_t kDefaultAnimLength = 30;

// Tells a null database (ERR_INVALID_ARG) from one that has no tree yet (ERR_INVALID_DATABASE),
// such as one fresh from FtkCreateDatabase.
bool Usable(chunkdb3ds* database)
{
    if (!database) {
        FtkRaiseError(ERR_INVALID_ARG);
        return false;
    }
    if (!database->root) {
        FtkRaiseError(ERR_INVALID_DATABASE);
        return false;
    }
    return true;
}

bool IsMeshOrProject(chunkdb3ds* database)
{
    const int32_t kind = FtkDatabaseKind(database);
    return kind == kDbMeshFile || kind == kDbProject;
}

// Usable, and a mesh file or project (else ERR_WRONG_DATABASE).
bool UsableMeshOrProject(chunkdb3ds* database)
{
    if (!Usable(database))
        return false;
    if (!IsMeshOrProject(database)) {
        FtkRaiseError(ERR_WRONG_DATABASE);
        return false;
    }
    return true;
}

void MarkAllDirty(chunkdb3ds* database)
{
    database->objectsdirty = database->materialsdirty = database->nodesdirty = 1;
}

// The tree and the indexes have to go together, since index entries point into the tree. The
// database is left without a root, so Usable rejects it until the caller sets a new one.
void FreeContent(chunkdb3ds* database)
{
    FtkFreeChunkList(database->root);
    database->root = nullptr;
    FtkFreeIndex(&database->objects);
    FtkFreeIndex(&database->materials);
    FtkFreeIndex(&database->nodes);
    MarkAllDirty(database);
}

// Null for a null root, for a root that is itself MDATA, and when the tree has none.
chunknode3ds* MDataOf(chunknode3ds* root)
{
    return root && root->tag != MDATA ? FtkFindChunk(root, MDATA) : nullptr;
}

// Adds the chunk directly below the root when it is absent. Callers check first that the root is a
// mesh file or project.
chunknode3ds* FindOrAddMData(chunknode3ds* root)
{
    chunknode3ds* mdata = MDataOf(root);
    return mdata ? mdata : FtkAddChildChunk(MDATA, root);
}

// Somewhere below the node, the node itself aside.
chunknode3ds* FindBelow(chunknode3ds* node, int32_t tag)
{
    // A null node gives null, which lets FtkObjectWithChunk nest one search inside another.
    for (chunknode3ds* child = node ? node->children : nullptr; child; child = child->next) {
        if (chunknode3ds* found = FtkFindChunk(child, tag))
            return found;
    }
    return nullptr;
}

// A copy of the string record of a chunk (a NAMED_OBJECT's name, a MAT_NAME); empty without one.
char* StringOf(chunknode3ds* chunk)
{
    // A null result means failure, while a missing chunk or text gives an owned empty string. The
    // caller frees the result. The text is copied before the chunk's data is released, so the name
    // does not depend on the record staying loaded.
    auto* data = chunk ? static_cast<stringdata3ds*>(FtkReadChunkData(chunk)) : nullptr;
    if (FtkErrorPending())
        return nullptr;
    char* copy = FtkStrDup(data && data->text ? data->text : "");
    if (chunk)
        FtkReleaseChunkData(chunk);
    return copy;
}

using NamedChunks = std::vector<std::pair<char*, chunknode3ds*>>;

// Replaces the index by one of the chunks with their names (which it takes over).
void Rebuild(chunkindex3ds** index, NamedChunks& named)
{
    FtkNewIndex(index, static_cast<uint32_t>(named.size()));
    // Without a new index nothing owns the names, so they are freed here. On success the entries
    // hold them until FtkFreeIndex.
    if (FtkErrorPending()) {
        for (auto& entry : named)
            ZelSdkFree(entry.first);
        return;
    }
    for (size_t i = 0; i < named.size(); ++i)
        (*index)->entries[i] = {named[i].first, named[i].second};
}

// Collects the chunks and names; false (the names freed) when an error is pending afterwards.
template <class Name>
bool Collect(chunknode3ds* first, int32_t tag, Name&& nameOf, NamedChunks& named)
{
    // Entries keep sibling order, and duplicate names each get an entry. The tag is tested on each
    // chunk because siblings of other kinds can lie between the matches.
    for (chunknode3ds* chunk = first; chunk && !FtkErrorPending(); chunk = chunk->next) {
        if (chunk->tag != tag)
            continue;
        char* name = nameOf(chunk);
        if (name)
            named.emplace_back(name, chunk);
    }
    if (!FtkErrorPending())
        return true;
    for (auto& entry : named)
        ZelSdkFree(entry.first);
    named.clear();
    return false;
}

// Null means an error is pending, including one raised by Usable for a null database; the database
// is dereferenced only when there is none. A database without objects still gives an index, with a
// count of 0. Materials and Nodes follow the same pattern.
chunkindex3ds* Objects(chunkdb3ds* database)
{
    FtkRebuildObjectIndex(database);
    return FtkErrorPending() ? nullptr : database->objects;
}

chunkindex3ds* Materials(chunkdb3ds* database)
{
    FtkRebuildMaterialIndex(database);
    return FtkErrorPending() ? nullptr : database->materials;
}

chunkindex3ds* Nodes(chunkdb3ds* database)
{
    FtkRebuildNodeIndex(database);
    return FtkErrorPending() ? nullptr : database->nodes;
}

// Accepts null so that FtkSetRelease can pass on the result of FtkReplaceChild unchecked.
void SetVersion(chunknode3ds* chunk, int32_t version)
{
    auto* data = chunk ? static_cast<intdata3ds*>(FtkDetachChunkData(chunk)) : nullptr;
    if (data)
        data->value = version;
}

void SetKfRevision(chunknode3ds* kfdata, int16_t revision)
{
    if (!kfdata)
        return;
    // An existing header has only its revision changed; its file name and animation length stay.
    if (chunknode3ds* header = FtkFindSibling(kfdata->children, KFHDR)) {
        if (auto* data = static_cast<kfhdrdata3ds*>(FtkDetachChunkData(header)))
            data->revision = revision;
        return;
    }
    // The record must own its file name, so the empty string is allocated first and freed again if
    // the chunk cannot be made.
    char* name = FtkStrDup("");
    chunknode3ds* header = name ? FtkNewChunkWithData(KFHDR) : nullptr;
    if (!header) {
        ZelSdkFree(name);
        return;
    }
    *static_cast<kfhdrdata3ds*>(header->data) = {revision, name, kDefaultAnimLength};
    FtkInsertChild(kfdata, header);
}

// Replaces rather than duplicates: copying an object named "Box" into a target that has a "Box"
// first deletes the target's one. A target without that name is no error.
void CopyObjectChunk(chunkdb3ds* target, chunknode3ds* object)
{
    char* name = StringOf(object);
    chunknode3ds* mdata = name ? FindOrAddMData(target->root) : nullptr;
    if (mdata && !FtkErrorPending())
        FtkDeleteObject(target, name);
    ZelSdkFree(name);
    chunknode3ds* copy = mdata && !FtkErrorPending() ? FtkCopyChunk(object) : nullptr;
    if (!copy)
        return;
    FtkInsertChild(mdata, copy);
    // Needed even after the deletion above: FtkDeleteObject rebuilds the index for its search and
    // marks it dirty again only if it found something.
    FtkMarkObjectsDirty(target);
}

} // namespace

// A non-null *database is taken as an existing database and emptied for reuse, so the caller's
// pointer must be null or valid on entry. The result has no root until it is initialised, read
// into or copied into.
void FtkCreateDatabase(chunkdb3ds** database)
{
    if (!database) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (!*database) {
        *database = static_cast<chunkdb3ds*>(ZelSdkCalloc(1, sizeof(chunkdb3ds)));
        if (!*database) {
            FtkRaiseError(ERR_NO_MEM);
            return;
        }
    }
    // For a new database this sets the dirty flags, which the zeroed allocation left at 0; without
    // them the first lookup would not build an index.
    FreeContent(*database);
}

void FtkReleaseDatabase(chunkdb3ds** database)
{
    if (!database || !*database)
        return;
    FreeContent(*database);
    ZelSdkFree(*database);
    *database = nullptr;
}

void FtkInitDatabaseKind(chunkdb3ds* database, int32_t kind)
{
    if (!database) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    // A tag of 0 marks a kind that cannot be created, kDbUnknown included.
    const int32_t tag = kind == kDbMeshFile ? M3DMAGIC : kind == kDbProject ? CMAGIC : kind == kDbMaterials ? MLIBMAGIC : 0;
    if (tag == 0) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    // The new root is made before the old content is freed, so a failed allocation leaves the
    // database as it was.
    chunknode3ds* root = FtkNewChunkTagged(tag);
    if (!root)
        return;
    FreeContent(database);
    database->root = root;
    // Gives mesh files and projects their version chunks and keyframer header; a material library
    // is left with its bare root.
    FtkSetRelease(database, kRelease3);
}

void FtkReadDatabase(ftkfile3ds* file, chunkdb3ds* database)
{
    if (!file || !database) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    // A file in another mode is passed over without an error, and the database keeps its content.
    if (file->mode != kFtkReadMode)
        return;
    chunknode3ds* root = FtkNewChunk();
    if (!root) {
        FtkRaiseError(ERR_CREATING_DATABASE);
        return;
    }
    FreeContent(database);
    database->root = root;
    // Records which file the node came from; this and the current file, limit and position are set
    // before the header is read.
    root->readfile = file->index;
    FtkSetCurrentFile(file);
    FtkSetReadLimit(file->size);
    FtkSeekCurrent(0);
    FtkReadChunkHeader(root);
    // With any other root tag the children are not read and no error is raised here; the root
    // stays, and FtkDatabaseKind answers kDbUnknown.
    const bool known = root->tag == M3DMAGIC || root->tag == CMAGIC || root->tag == MLIBMAGIC;
    if (known && !FtkErrorPending())
        FtkReadChunkChildren(root);
    // Runs once the whole tree is in place, because a NODE_HDR refers to its parent by index while
    // memory uses a PARENT_NAME child.
    if (known && !FtkErrorPending())
        FtkResolveParentNames(root);
    // Added on top of the error that caused it. Whatever was read up to then remains in the
    // database.
    if (FtkErrorPending())
        FtkRaiseError(ERR_CREATING_DATABASE);
}

void FtkWriteDatabase(ftkfile3ds* file, chunkdb3ds* database)
{
    if (!file || !database) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (!Usable(database))
        return;
    // A root the writer would skip would leave an empty file reported as written.
    if (database->root->tag == NULL_CHUNK || database->root->tag == PARENT_NAME) {
        FtkRaiseError(ERR_INVALID_DATABASE);
        FtkRaiseError(ERR_WRITING_DATABASE);
        return;
    }
    // Changes the database itself, not just the output: mesh files and projects carry kRelease3
    // afterwards, even if the file turns out not to be in write mode.
    FtkSetRelease(database, kRelease3);
    if (!FtkErrorPending() && file->mode == kFtkWriteMode) {
        // PARENT_NAME chunks are never written, so the parent links have to be put back into the
        // node headers before the tree goes out.
        FtkStoreParentIds(database);
        if (!FtkErrorPending()) {
            FtkSetCurrentFile(file);
            FtkSeekCurrent(0);
        }
        if (!FtkErrorPending())
            FtkWriteChunkTree(database->root, file->index);
        // A database written twice into one file leaves nothing of a longer first one.
        if (!FtkErrorPending() && file->stream->Truncate(FtkCurrentPosition()) != 0)
            FtkRaiseError(ERR_WRITING_FILE);
    }
    if (FtkErrorPending())
        FtkRaiseError(ERR_WRITING_DATABASE);
}

void FtkCopyDatabase(chunkdb3ds* source, chunkdb3ds* target)
{
    if (!target) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (!Usable(source))
        return;
    if (source == target)
        return;
    // Copied before the target is emptied, so a failure leaves the target intact. The target may
    // be without a root, unlike the source.
    chunknode3ds* copy = FtkCopyChunk(source->root);
    if (!copy)
        return;
    FreeContent(target);
    target->root = copy;
}

void FtkLoadDatabase(chunkdb3ds* database)
{
    if (Usable(database))
        FtkLoadChunkTree(database->root);
}

// A null database raises an error, but one without a root is simply kDbUnknown.
int32_t FtkDatabaseKind(chunkdb3ds* database)
{
    if (!database) {
        FtkRaiseError(ERR_INVALID_ARG);
        return kDbUnknown;
    }
    switch (database->root ? database->root->tag : 0) {
    case M3DMAGIC:
        return kDbMeshFile;
    case CMAGIC:
        return kDbProject;
    case MLIBMAGIC:
        return kDbMaterials;
    default:
        return kDbUnknown;
    }
}

// A mesh file has its version directly below the root, a project below MDATA. A material library
// stores none and counts as kRelease3.
int32_t FtkGetRelease(chunkdb3ds* database)
{
    if (!Usable(database))
        return kReleaseOther;
    chunknode3ds* version = nullptr;
    switch (FtkDatabaseKind(database)) {
    case kDbMeshFile:
        version = FtkFindSibling(database->root->children, M3D_VERSION);
        break;
    case kDbProject: {
        chunknode3ds* mdata = MDataOf(database->root);
        version = mdata ? FtkFindSibling(mdata->children, MESH_VERSION) : nullptr;
        break;
    }
    case kDbMaterials:
        return kRelease3;
    default:
        return kReleaseOther;
    }
    auto* data = version ? static_cast<intdata3ds*>(FtkReadChunkData(version)) : nullptr;
    const int32_t value = data ? data->value : 0;
    if (version)
        FtkReleaseChunkData(version);
    // Reverses kVersions: a stored 3 gives 2, while 4, or 0 for a missing version chunk, gives
    // kReleaseOther.
    return value >= 1 && value <= 3 ? value - 1 : kReleaseOther;
}

void FtkSetRelease(chunkdb3ds* database, int32_t release)
{
    if (!Usable(database))
        return;
    // The release indexes kVersions and kKfRevisions, so it must be in range before the lines
    // below use it.
    if (release < kRelease1 || release > kReleaseOther) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    const int32_t kind = FtkDatabaseKind(database);
    // Material libraries and unknown roots have no version chunks to set, which is not treated as
    // an error.
    if (kind != kDbMeshFile && kind != kDbProject)
        return;
    chunknode3ds* root = database->root;
    if (kind == kDbMeshFile)
        SetVersion(FtkReplaceChild(root, M3D_VERSION), kVersions[release]);
    // Each step runs only if the ones before raised nothing, so a failure can leave the earlier
    // version chunks already updated.
    chunknode3ds* mdata = FtkErrorPending() ? nullptr : FindOrAddMData(root);
    if (mdata && !FtkErrorPending())
        SetVersion(FtkReplaceChild(mdata, MESH_VERSION), kVersions[release]);
    chunknode3ds* kfdata = FtkErrorPending() ? nullptr : FtkGetKFData(root);
    if (!FtkErrorPending())
        SetKfRevision(kfdata, kKfRevisions[release]);
}

// Stamps start at 1 and are shared by all databases and threads, so a stamp identifies one build
// of one index, and the 0 in a fresh cursor matches none.
uint64_t FtkNewIndexStamp()
{
    static std::atomic<uint64_t> sStamps{0};
    return ++sStamps;
}

void FtkRebuildObjectIndex(chunkdb3ds* database)
{
    if (!Usable(database) || !database->objectsdirty)
        return;
    database->objectsdirty = 0;
    database->objectsstamp = FtkNewIndexStamp();
    FtkFreeIndex(&database->objects);
    chunknode3ds* mdata = MDataOf(database->root);
    NamedChunks named;
    if (!Collect(FtkFindSibling(mdata ? mdata->children : nullptr, NAMED_OBJECT), NAMED_OBJECT, StringOf, named)) {
        // Set again so that a later lookup, once the error is cleared, retries the collection.
        database->objectsdirty = 1;
        return;
    }
    Rebuild(&database->objects, named);
}

void FtkRebuildMaterialIndex(chunkdb3ds* database)
{
    if (!Usable(database) || !database->materialsdirty)
        return;
    database->materialsdirty = 0;
    FtkFreeIndex(&database->materials);
    chunknode3ds* mdata = MDataOf(database->root);
    // A material library holds its MAT_ENTRY chunks directly below the root, without an MDATA.
    if (!mdata && database->root->tag == MLIBMAGIC)
        mdata = database->root;
    NamedChunks named;
    // An entry without a MAT_NAME is indexed under the empty name instead of being dropped, so it
    // still counts in FtkMaterialAt.
    auto nameOf = [](chunknode3ds* entry) { return StringOf(FtkFindSibling(entry->children, MAT_NAME)); };
    if (!Collect(FtkFindSibling(mdata ? mdata->children : nullptr, MAT_ENTRY), MAT_ENTRY, nameOf, named)) {
        database->materialsdirty = 1;
        return;
    }
    Rebuild(&database->materials, named);
}

void FtkRebuildNodeIndex(chunkdb3ds* database)
{
    if (!Usable(database) || !database->nodesdirty)
        return;
    database->nodesdirty = 0;
    database->nodesstamp = FtkNewIndexStamp();
    FtkFreeIndex(&database->nodes);
    chunknode3ds* kfdata = FtkFindChunk(database->root, KFDATA);
    NamedChunks named;
    for (chunknode3ds* node = kfdata ? kfdata->children : nullptr; node && !FtkErrorPending(); node = node->next) {
        // Nodes come in several tags, so the loop takes the whole range instead of using Collect,
        // which matches one tag. Other children, such as KFHDR, fall outside it.
        if (node->tag < AMBIENT_NODE_TAG || node->tag > SPOTLIGHT_NODE_TAG)
            continue;
        if (char* name = FtkNodeNameOf(node))
            named.emplace_back(name, node);
    }
    if (FtkErrorPending()) {
        for (auto& entry : named)
            ZelSdkFree(entry.first);
        database->nodesdirty = 1;
        return;
    }
    Rebuild(&database->nodes, named);
}

// To be called after adding, removing or renaming objects. The old index stays in place until the
// next lookup, and its entries may no longer match the tree.
void FtkMarkObjectsDirty(chunkdb3ds* database)
{
    if (database)
        database->objectsdirty = 1;
    else
        FtkRaiseError(ERR_INVALID_ARG);
}

void FtkMarkMaterialsDirty(chunkdb3ds* database)
{
    if (database)
        database->materialsdirty = 1;
    else
        FtkRaiseError(ERR_INVALID_ARG);
}

void FtkMarkNodesDirty(chunkdb3ds* database)
{
    if (database)
        database->nodesdirty = 1;
    else
        FtkRaiseError(ERR_INVALID_ARG);
}

// Compares case-sensitively, and the first of several objects with the same name wins. No match
// gives null without an error.
chunknode3ds* FtkFindObject(chunkdb3ds* database, const char* name)
{
    if (!name) {
        FtkRaiseError(ERR_INVALID_ARG);
        return nullptr;
    }
    const chunkindex3ds* index = Objects(database);
    for (uint32_t i = 0; index && i < index->count; ++i) {
        if (std::strcmp(index->entries[i].name, name) == 0)
            return index->entries[i].chunk;
    }
    return nullptr;
}

chunknode3ds* FtkObjectWithChunk(chunkdb3ds* database, int32_t tag, uint32_t n)
{
    const chunkindex3ds* index = Objects(database);
    for (uint32_t i = 0; index && i < index->count; ++i) {
        chunknode3ds* object = index->entries[i].chunk;
        // A DL_SPOTLIGHT counts only if it lies below the object's first N_DIRECT_LIGHT; other
        // tags may be anywhere below the object.
        const bool holds = tag == DL_SPOTLIGHT ? FindBelow(FindBelow(object, N_DIRECT_LIGHT), DL_SPOTLIGHT) != nullptr
                                               : FindBelow(object, tag) != nullptr;
        // n drops only at objects that hold the tag. With n = 1 the first holder takes it to 0 and
        // the second is returned.
        if (holds && n-- == 0)
            return object;
    }
    return nullptr;
}

chunknode3ds* FtkFindMaterial(chunkdb3ds* database, const char* name)
{
    if (!name) {
        FtkRaiseError(ERR_INVALID_ARG);
        return nullptr;
    }
    if (!Usable(database))
        return nullptr;
    if (FtkDatabaseKind(database) == kDbUnknown) {
        FtkRaiseError(ERR_WRONG_DATABASE);
        return nullptr;
    }
    const chunkindex3ds* index = Materials(database);
    for (uint32_t i = 0; index && i < index->count; ++i) {
        if (std::strcmp(index->entries[i].name, name) == 0)
            return index->entries[i].chunk;
    }
    return nullptr;
}

// Counts from 0 in tree order; an n past the end gives null without an error.
chunknode3ds* FtkMaterialAt(chunkdb3ds* database, uint32_t n)
{
    if (!Usable(database))
        return nullptr;
    if (FtkDatabaseKind(database) == kDbUnknown) {
        FtkRaiseError(ERR_WRONG_DATABASE);
        return nullptr;
    }
    const chunkindex3ds* index = Materials(database);
    return index && n < index->count ? index->entries[n].chunk : nullptr;
}

// Both the tag and the name must match, so nodes of different kinds that share a name are told
// apart.
chunknode3ds* FtkFindNode(chunkdb3ds* database, const char* name, int32_t tag)
{
    if (!name) {
        FtkRaiseError(ERR_INVALID_ARG);
        return nullptr;
    }
    const chunkindex3ds* index = Nodes(database);
    for (uint32_t i = 0; index && i < index->count; ++i) {
        const chunkindexentry3ds& entry = index->entries[i];
        if (entry.chunk->tag == tag && std::strcmp(entry.name, name) == 0)
            return entry.chunk;
    }
    return nullptr;
}

chunknode3ds* FtkNodeAt(chunkdb3ds* database, uint32_t n, int32_t tag)
{
    // Where the last answer was: a caller walking the nodes of a tag in order goes on from there
    // instead of from the first node each time.
    struct Cursor
    {
        uint64_t stamp;
        int32_t tag;
        // n counts the nodes of the tag; position is the place among all entries of the index.
        uint32_t n, position;
    };
    // One cursor per thread, shared by all databases, hence the stamp in it: a rebuilt index or
    // another database fails the comparison and the search starts over.
    thread_local Cursor tCursor{0, 0, 0, 0};
    const chunkindex3ds* index = Nodes(database);
    if (!index)
        return nullptr;
    // The cursor only helps going forward; a smaller n than last time starts again from the first
    // entry.
    const bool onward = tCursor.stamp == database->nodesstamp && tCursor.tag == tag && tCursor.n <= n &&
                        tCursor.position < index->count;
    // The remembered node is counted again, so both values resume together. If n = 2 was at
    // position 5, a request for n = 3 starts with seen = 2 at entry 5, passes it, and returns the
    // next node of that tag.
    uint32_t seen = onward ? tCursor.n : 0;
    for (uint32_t i = onward ? tCursor.position : 0; i < index->count; ++i) {
        if (index->entries[i].chunk->tag != tag)
            continue;
        if (seen++ == n) {
            tCursor = {database->nodesstamp, tag, n, i};
            return index->entries[i].chunk;
        }
    }
    return nullptr;
}

// Also 0 when the index cannot be built; only the pending error tells the two apart.
uint32_t FtkCountNodes(chunkdb3ds* database, int32_t tag)
{
    const chunkindex3ds* index = Nodes(database);
    uint32_t count = 0;
    for (uint32_t i = 0; index && i < index->count; ++i)
        count += index->entries[i].chunk->tag == tag ? 1 : 0;
    return count;
}

void FtkNodeNames(chunkdb3ds* database, int32_t tag, strlist3ds** list)
{
    if (!list) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    const chunkindex3ds* index = Nodes(database);
    if (!index)
        return;
    // Replaces the caller's list, freeing the old one, but only once the index is available. *list
    // must be null or a valid list. An error while adding leaves the names added so far.
    FtkNewStrList(list, 0);
    for (uint32_t i = 0; i < index->count && !FtkErrorPending(); ++i) {
        if (index->entries[i].chunk->tag == tag)
            FtkAddToStrList(list, index->entries[i].name);
    }
}

void FtkDeleteObjectAt(chunkdb3ds* database, int32_t tag, uint32_t n)
{
    chunknode3ds* object = FtkObjectWithChunk(database, tag, n);
    if (!object)
        return;
    // The index still has an entry for this chunk, so it has to be marked dirty right after.
    FtkClearChunk(object);
    FtkMarkObjectsDirty(database);
}

// Deletes only the first object with the name; an unknown name does nothing.
void FtkDeleteObject(chunkdb3ds* database, const char* name)
{
    chunknode3ds* object = FtkFindObject(database, name);
    if (!object)
        return;
    FtkClearChunk(object);
    FtkMarkObjectsDirty(database);
}

void FtkCopyObjectAt(chunkdb3ds* target, chunkdb3ds* source, int32_t tag, uint32_t n)
{
    // Copying within one database is skipped because CopyObjectChunk deletes the object of the
    // same name first, which could be the very one to copy.
    if (!UsableMeshOrProject(target) || !UsableMeshOrProject(source) || target == source)
        return;
    if (chunknode3ds* object = FtkObjectWithChunk(source, tag, n))
        CopyObjectChunk(target, object);
}

void FtkCopyObject(chunkdb3ds* target, chunkdb3ds* source, const char* name)
{
    if (!name) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (!UsableMeshOrProject(target) || !UsableMeshOrProject(source) || target == source)
        return;
    if (chunknode3ds* object = FtkFindObject(source, name))
        CopyObjectChunk(target, object);
}

void FtkNewStrList(strlist3ds** list, uint32_t n)
{
    if (!list) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    // The old list goes before the new one is allocated, so *list is null if that fails.
    FtkFreeStrList(list);
    auto* fresh = static_cast<strlist3ds*>(ZelSdkCalloc(1, sizeof(strlist3ds)));
    // n is the initial count as well as the capacity, so added strings come after n null slots.
    // With n = 3 the first added string grows the array to 8 and lands in items[3]; with n = 0 it
    // lands in items[0] of 5.
    const uint32_t capacity = n == 0 ? kStrListGrowth : n;
    char** items = fresh ? static_cast<char**>(ZelSdkCalloc(capacity, sizeof(char*))) : nullptr;
    if (!items) {
        ZelSdkFree(fresh);
        FtkRaiseError(ERR_NO_MEM);
        return;
    }
    *fresh = {n, capacity, items};
    *list = fresh;
}

void FtkAddToStrList(strlist3ds** list, const char* text)
{
    if (!list || !*list || !text) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    strlist3ds* names = *list;
    if (names->count == names->capacity) {
        const uint32_t capacity = names->capacity + kStrListGrowth;
        // Kept in a separate pointer so that on failure the list still has its old array and
        // strings.
        auto* items = static_cast<char**>(ZelSdkRealloc(names->items, capacity * sizeof(char*)));
        if (!items) {
            FtkRaiseError(ERR_NO_MEM);
            return;
        }
        // Must come before the capacity is updated, since the old capacity marks where the new
        // slots begin.
        std::memset(items + names->capacity, 0, kStrListGrowth * sizeof(char*));
        names->items = items;
        names->capacity = capacity;
    }
    // The count grows only when the copy succeeded, so a failed add leaves the list's contents
    // unchanged.
    char* copy = FtkStrDup(text);
    if (copy)
        names->items[names->count++] = copy;
}

void FtkFreeStrList(strlist3ds** list)
{
    if (!list) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (!*list)
        return;
    for (uint32_t i = 0; i < (*list)->count; ++i)
        ZelSdkFree((*list)->items[i]);
    ZelSdkFree((*list)->items);
    ZelSdkFree(*list);
    *list = nullptr;
}

void FtkNewIndex(chunkindex3ds** index, uint32_t n)
{
    if (!index) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    FtkFreeIndex(index);
    auto* fresh = static_cast<chunkindex3ds*>(ZelSdkCalloc(1, sizeof(chunkindex3ds)));
    // An n of 0 gives an index with no entry array, which is how an empty index differs from the
    // null one that follows a failure.
    auto* entries = fresh && n > 0 ? static_cast<chunkindexentry3ds*>(ZelSdkCalloc(n, sizeof(chunkindexentry3ds)))
                                   : nullptr;
    if (!fresh || (n > 0 && !entries)) {
        ZelSdkFree(fresh);
        FtkRaiseError(ERR_NO_MEM);
        return;
    }
    *fresh = {n, entries};
    *index = fresh;
}

// Frees the names but not the chunks, which belong to the database's tree.
void FtkFreeIndex(chunkindex3ds** index)
{
    if (!index) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (!*index)
        return;
    for (uint32_t i = 0; i < (*index)->count; ++i)
        ZelSdkFree((*index)->entries[i].name);
    ZelSdkFree((*index)->entries);
    ZelSdkFree(*index);
    *index = nullptr;
}

} // namespace zelsdk_2012_0
