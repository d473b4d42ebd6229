#ifndef ZEL_FORMATS_MESH_3DS_TOOLKIT_MESH3DS_H
#define ZEL_FORMATS_MESH_3DS_TOOLKIT_MESH3DS_H
// Internal: not part of the interface.

// Meshes: a NAMED_OBJECT holding an N_TRI_OBJECT, as the record mesh3ds. The record owns its
// arrays; they are sized only through FtkInitMesh, FtkAllocMeshArrays and
// FtkAllocFaceGroupFaces (or filled by FtkMeshFromChunk), which remember each array's size in
// `allocated`: a record whose counts exceed the arrays it holds is refused when put.
//
// Face indices must name vertices of the mesh and material-group indices faces of it: a record
// or a file that breaks this raises ERR_INVALID_DATA when converted.

#include "formats/mesh/3ds/toolkit/values3ds.h"

#include <cstddef>
#include <cstdint>

namespace zelsdk_2012_0 {

struct chunknode3ds;
struct chunkdb3ds;
struct strlist3ds;

constexpr size_t kFtkMeshNameSize = 11;
/// Material-group and box-map material names.
constexpr size_t kFtkMaterialRefSize = 17;
constexpr size_t kFtkProcNameSize = 16;

/// The arrays of a mesh, for FtkAllocMeshArrays and FtkFreeMeshArrays.
enum mesharray3ds : uint32_t {
    kMeshVertices = 1,
    kMeshTexVerts = 2,
    kMeshFaces = 4,
    kMeshMatGroups = 8,
    kMeshSmoothing = 16,
    kMeshProcData = 32,
    kMeshVertexFlags = 64,
    kMeshAllArrays = 127,
};

/// The texture mapping of a mesh (MESH_TEXTURE_INFO).
struct mapping3ds
{
    uint16_t maptype;
    float tilex, tiley;
    point3ds iconpos;
    float iconscaling;
    float matrix[12];
    float iconwidth, iconheight, cylinderheight;
};

/// The faces of a mesh that one material covers (MSH_MAT_GROUP).
struct facegroup3ds
{
    char name[kFtkMaterialRefSize];
    uint16_t count;
    uint16_t* faces; ///< owned
};

/// The element counts the arrays of a mesh were sized with.
struct meshsizes3ds
{
    uint16_t vertices, vflags, texverts, faces, smoothing, matgroups;
    uint32_t procdata;
};

struct mesh3ds
{
    char name[kFtkMeshNameSize];
    uint8_t hidden, vislofter, matte, nocast, fast, norcvshadow, frozen;
    uint16_t vertexcount;
    point3ds* vertices; ///< owned
    uint16_t vflagcount;
    uint16_t* vflags; ///< owned
    uint16_t texvertcount;
    uvcoord3ds* texverts; ///< owned
    uint8_t usemapping;
    mapping3ds mapping;
    /// The three axis rows, then the origin.
    float matrix[12];
    uint16_t facecount;
    meshface3ds* faces; ///< owned
    /// One mask per face, or null.
    uint32_t* smoothing; ///< owned
    uint8_t useboxmap;
    char boxmap[6][kFtkMaterialRefSize];
    uint8_t meshcolor;
    uint16_t matgroupcount;
    facegroup3ds* matgroups; ///< owned
    uint8_t procedural;
    uint32_t procsize;
    char procname[kFtkProcNameSize];
    void* procdata; ///< owned
    meshsizes3ds allocated;
};

/// Allocates the record when *mesh is null, else frees its arrays; resets every field, then
/// allocates the vertices and faces of the counts and, with kMeshTexVerts, kMeshVertexFlags
/// and kMeshSmoothing among the flags, texture vertices and vertex flags (one per vertex) and
/// smoothing groups (one per face).
void FtkInitMesh(mesh3ds** mesh, uint16_t vertexcount, uint16_t facecount, uint32_t flags);
/// Sizes each chosen array to its count, keeping its elements; new elements are zeros, new faces
/// (0, 1, 2, 0). A count of 0 frees the array. Smoothing groups follow the face count.
void FtkAllocMeshArrays(mesh3ds* mesh, uint32_t flags);
/// Gives material group number group a new array of count zeroed face indices. The mesh must
/// have faces and the group exist (else ERR_INVALID_DATA); a count of 0 is ERR_INVALID_ARG.
void FtkAllocFaceGroupFaces(mesh3ds* mesh, uint16_t group, uint16_t count);
/// Frees the chosen arrays (material groups with their face arrays); the counts stay.
void FtkFreeMeshArrays(mesh3ds* mesh, uint32_t flags);
/// Frees the record and all it owns, and empties the pointer.
void FtkFreeMesh(mesh3ds** mesh);

/// The named objects holding an N_TRI_OBJECT.
uint32_t FtkCountMeshes(chunkdb3ds* database);
void FtkMeshNames(chunkdb3ds* database, strlist3ds** list);
/// The n-th mesh (from 0) in the order of the named-object index; nothing when there is none.
/// Mesh files and projects only.
void FtkGetMeshAt(chunkdb3ds* database, uint32_t n, mesh3ds** mesh);
/// The mesh of that name; nothing when the name is no mesh.
void FtkGetMesh(chunkdb3ds* database, const char* name, mesh3ds** mesh);
/// Converts a NAMED_OBJECT with a direct N_TRI_OBJECT child (else ERR_WRONG_OBJECT).
void FtkMeshFromChunk(chunknode3ds* object, mesh3ds** mesh);
/// Writes the record into the database (mesh file or project), replacing an object of its name
/// and keeping that object's XDATA_SECTION. A record that does not hold together is refused
/// before the database is touched; a failure after that raises code 21 too.
void FtkPutMesh(chunkdb3ds* database, mesh3ds* mesh);

} // namespace zelsdk_2012_0

#endif
