#ifndef ZEL_FORMATS_MESH_3DS_TOOLKIT_CHUNKDB3DS_H
#define ZEL_FORMATS_MESH_3DS_TOOLKIT_CHUNKDB3DS_H
// Internal: not part of the interface.

// A database: the content of one 3DS file, as the root of a chunk tree and three name indexes
// (named objects, materials, keyframer nodes) rebuilt on demand. Index entries point into the
// tree and are valid until the tree changes; whatever adds, replaces or clears an object, a
// material or a node marks its index dirty, and the next lookup rebuilds it.
//
// While a database is file-backed its file must stay open; FtkLoadDatabase lifts that.
//
// A null database or name raises ERR_INVALID_ARG, a database without root ERR_INVALID_DATABASE,
// and one of the wrong kind ERR_WRONG_DATABASE; each answers its empty result.

#include <cstdint>

namespace zelsdk_2012_0 {

struct chunknode3ds;
struct ftkfile3ds;

enum dbkind3ds : int32_t {
    kDbUnknown = 0,   ///< no root, or a root of another tag
    kDbMeshFile = 1,  ///< M3DMAGIC
    kDbProject = 2,   ///< CMAGIC
    kDbMaterials = 3, ///< MLIBMAGIC
};

/// Releases as the toolkit numbers them.
enum release3ds : int32_t { kRelease1 = 0, kRelease2 = 1, kRelease3 = 2, kReleaseOther = 3 };

struct chunkindexentry3ds
{
    char* name;          ///< owned
    chunknode3ds* chunk; ///< not owned
};

struct chunkindex3ds
{
    uint32_t count;
    chunkindexentry3ds* entries; ///< owned
};

struct chunkdb3ds
{
    chunknode3ds* root; ///< owned
    uint8_t objectsdirty, materialsdirty, nodesdirty;
    chunkindex3ds* objects;
    chunkindex3ds* materials;
    chunkindex3ds* nodes;
    /// Change with every rebuild of their index, and are never the same twice in a process:
    /// a caller that remembers a position in an index knows by them that it still holds.
    uint64_t objectsstamp, nodesstamp;
};

/// A list of names handed to callers.
struct strlist3ds
{
    uint32_t count;
    uint32_t capacity;
    char** items; ///< owned, each owned
};

// Database life.

/// Allocates the database when *database is null and (re)initialises it: no root, no indexes,
/// all dirty (a tree it held is freed).
void FtkCreateDatabase(chunkdb3ds** database);
/// Frees the tree, the indexes and the database, and empties the pointer.
void FtkReleaseDatabase(chunkdb3ds** database);
/// A new blank root of the kind (mesh file, project or material library), then release 3.
void FtkInitDatabaseKind(chunkdb3ds* database, int32_t kind);
/// Reads the tree of a file opened for reading (nothing for one opened for writing); the
/// parent ids of the keyframer become parent names. A first chunk that is no known root is
/// kept as a header alone, in a database of kind 0. Errors end with ERR_CREATING_DATABASE.
void FtkReadDatabase(ftkfile3ds* file, chunkdb3ds* database);
/// Sets release 3, then for a file opened for writing numbers the keyframer nodes and writes
/// the whole tree with its lengths corrected. Errors end with ERR_WRITING_DATABASE; a cleared
/// root (nothing to write) raises ERR_INVALID_DATABASE first.
void FtkWriteDatabase(ftkfile3ds* file, chunkdb3ds* database);
/// Replaces the target's tree with a deep copy of the source's; data loaded from a file moves
/// to the copy (see FtkCopyChunk).
void FtkCopyDatabase(chunkdb3ds* source, chunkdb3ds* target);
/// Loads every chunk's data and detaches the tree from its files.
void FtkLoadDatabase(chunkdb3ds* database);
int32_t FtkDatabaseKind(chunkdb3ds* database);
/// kRelease1 .. kRelease3 from the version chunk of the kind, kReleaseOther otherwise.
int32_t FtkGetRelease(chunkdb3ds* database);
/// Stores the release in the version chunks of the kind (a mesh file: M3D_VERSION,
/// MESH_VERSION and the KFHDR revision; a project: the last two), creating MDATA, KFDATA and a
/// KFHDR (empty file name, length 30) as needed.
void FtkSetRelease(chunkdb3ds* database, int32_t release);

// Indexes and lookups.

/// A new stamp for a rebuilt index.
uint64_t FtkNewIndexStamp();

void FtkRebuildObjectIndex(chunkdb3ds* database);
void FtkRebuildMaterialIndex(chunkdb3ds* database);
void FtkRebuildNodeIndex(chunkdb3ds* database);
void FtkMarkObjectsDirty(chunkdb3ds* database);
void FtkMarkMaterialsDirty(chunkdb3ds* database);
void FtkMarkNodesDirty(chunkdb3ds* database);

/// The NAMED_OBJECT of exactly that name.
chunknode3ds* FtkFindObject(chunkdb3ds* database, const char* name);
/// The n-th (from 0) named object holding a chunk of the tag somewhere below it (DL_SPOTLIGHT:
/// inside its N_DIRECT_LIGHT).
chunknode3ds* FtkObjectWithChunk(chunkdb3ds* database, int32_t tag, uint32_t n);
/// The MAT_ENTRY of that MAT_NAME.
chunknode3ds* FtkFindMaterial(chunkdb3ds* database, const char* name);
chunknode3ds* FtkMaterialAt(chunkdb3ds* database, uint32_t index);
/// The keyframer node of the tag with that name (see hiernode3ds.h for node names).
chunknode3ds* FtkFindNode(chunkdb3ds* database, const char* name, int32_t tag);
/// The n-th keyframer node of the tag. Asking for the nodes of a tag one after the other
/// takes a constant time each.
chunknode3ds* FtkNodeAt(chunkdb3ds* database, uint32_t n, int32_t tag);
uint32_t FtkCountNodes(chunkdb3ds* database, int32_t tag);
/// A fresh list of the names of the nodes of the tag (an old list is freed first).
void FtkNodeNames(chunkdb3ds* database, int32_t tag, strlist3ds** list);

// Named-object edits.

/// Clears the n-th object found by FtkObjectWithChunk.
void FtkDeleteObjectAt(chunkdb3ds* database, int32_t tag, uint32_t n);
void FtkDeleteObject(chunkdb3ds* database, const char* name);
/// Copies an object of the source into the target's MDATA (created when missing), replacing
/// an object of the same name. Both databases must be mesh files or projects.
void FtkCopyObjectAt(chunkdb3ds* target, chunkdb3ds* source, int32_t tag, uint32_t n);
void FtkCopyObject(chunkdb3ds* target, chunkdb3ds* source, const char* name);

// String lists and name indexes.

/// A list of n empty items (capacity n, or 5 for none); an old list is freed first.
void FtkNewStrList(strlist3ds** list, uint32_t n);
/// Appends a copy, growing the capacity by 5 when full.
void FtkAddToStrList(strlist3ds** list, const char* text);
void FtkFreeStrList(strlist3ds** list);
/// An index of n entries without names or chunks; an old index is freed first.
void FtkNewIndex(chunkindex3ds** index, uint32_t n);
void FtkFreeIndex(chunkindex3ds** index);

} // namespace zelsdk_2012_0

#endif
