/*
 * Moves meshes between chunk databases and flat mesh3ds records, and manages the arrays such a
 * record owns. Reading copies a NAMED_OBJECT subtree, moves the arrays out of the copy's chunk
 * data into the record and then checks that the indices fit. Writing runs the other way: it checks
 * the record, finds or adds the object of its name and fills it with chunks that hold copies, so
 * the caller keeps the record. Counts and allocated sizes are separate fields, and callers set a
 * count before sizing its array. Errors are left pending, and the steps test for them before going
 * on.
 */
#include "formats/mesh/3ds/toolkit/mesh3ds.h"

#include "core/kzelmemoryallocator.h"
#include "formats/mesh/3ds/toolkit/chunkdata3ds.h"
#include "formats/mesh/3ds/toolkit/chunkdb3ds.h"
#include "formats/mesh/3ds/toolkit/chunkid3ds.h"
#include "formats/mesh/3ds/toolkit/chunknode3ds.h"
#include "formats/mesh/3ds/toolkit/ftkfile3ds.h"
#include "formats/mesh/3ds/toolkit/hiernode3ds.h"
#include "formats/mesh/3ds/toolkit/records3ds.h"

#include <algorithm>
#include <cstring>

namespace zelsdk_2012_0 {

namespace {

// Raised by FtkPutMesh when one of its steps left an error pending; it has no text of its own.
constexpr int32_t kMeshPutFailed = 21;
// Fills the faces a grown array gains. It names vertices up to 2, so a mesh with faces left at
// this default needs at least three vertices to pass HoldsTogether: with 2 vertices and 1 face,
// FtkPutMesh refuses it.
constexpr meshface3ds kDefaultFace{0, 1, 2, 0};

// The display flags and the chunks that stand for them, in the order they are written.
struct DisplayFlag
{
    // Chunk below the NAMED_OBJECT whose mere presence sets the flag; it is written only when the
    // flag is nonzero.
    int32_t tag;
    uint8_t mesh3ds::*field;
};
// Both FtkMeshFromChunk and FtkPutMesh walk this table, so a flag added here is read and written
// alike. OBJ_PROCEDURAL stays out because writing it also depends on the procedural data.
constexpr DisplayFlag kDisplayFlags[] = {
    {OBJ_HIDDEN, &mesh3ds::hidden},     {OBJ_VIS_LOFTER, &mesh3ds::vislofter},
    {OBJ_MATTE, &mesh3ds::matte},       {OBJ_DOESNT_CAST, &mesh3ds::nocast},
    {OBJ_FAST, &mesh3ds::fast},         {OBJ_DONT_RCVSHADOW, &mesh3ds::norcvshadow},
    {OBJ_FROZEN, &mesh3ds::frozen},
};

// Overwrites the array pointers without freeing them, so whatever the record owns must be released
// first, as FtkInitMesh does. The allocated sizes become zero along with the pointers.
void Reset(mesh3ds& mesh)
{
    std::memset(&mesh, 0, sizeof(mesh));
    mapping3ds& mapping = mesh.mapping;
    mapping.tilex = mapping.tiley = 1.0f;
    mapping.iconscaling = 1.0f;
    mapping.matrix[0] = mapping.matrix[4] = 1.0f;
    mapping.iconwidth = mapping.iconheight = mapping.cylinderheight = 1.0f;
}

// Sizes an array to count elements, keeping the first ones and filling the rest; false with
// ERR_NO_MEM (the array unchanged) when it cannot.
template <typename T, typename Size>
bool Resize(T*& array, Size& allocated, uint32_t count, const T& fill)
{
    // A count of zero releases the array, so an empty array is a null pointer with size zero.
    if (count == 0) {
        ZelSdkFree(array);
        array = nullptr;
        allocated = 0;
        return true;
    }
    if (array && allocated == count)
        return true;
    auto* fresh = static_cast<T*>(ZelSdkMalloc(static_cast<size_t>(count) * sizeof(T)));
    if (!fresh) {
        FtkRaiseError(ERR_NO_MEM);
        return false;
    }
    // Growing from 4 to 6 keeps 4 elements and fills numbers 4 and 5; shrinking from 6 to 4 keeps
    // 4 and fills none. The elements are moved bytewise, so T must be trivially copyable, and
    // anything that dropped elements own must be freed by the caller beforehand.
    const uint32_t kept = array ? std::min<uint32_t>(allocated, count) : 0;
    if (kept > 0)
        std::memcpy(fresh, array, kept * sizeof(T));
    std::fill(fresh + kept, fresh + count, fill);
    // The old array goes only after the new one is complete, which is what leaves it intact when
    // the allocation fails.
    ZelSdkFree(array);
    array = fresh;
    allocated = static_cast<Size>(count);
    return true;
}

// Frees the face lists of the groups from index "from" on, but not the group array itself. The
// bound is the allocated size, not matgroupcount, because a caller may already have changed the
// count to the size it wants next.
void FreeGroupFaces(mesh3ds& mesh, uint32_t from)
{
    for (uint32_t i = from; mesh.matgroups && i < mesh.allocated.matgroups; ++i) {
        ZelSdkFree(mesh.matgroups[i].faces);
        mesh.matgroups[i].faces = nullptr;
        mesh.matgroups[i].count = 0;
    }
}

// Takes an array over from a chunk's record, freeing the one the mesh held.
template <typename T>
void Take(T*& array, uint16_t& count, uint16_t& allocated, T*& source, uint16_t sourceCount)
{
    // Freeing first means that a repeated chunk replaces the array of an earlier one instead of
    // leaking it.
    ZelSdkFree(array);
    array = source;
    count = allocated = source ? sourceCount : 0;
    // Ownership has moved: with the pointer cleared, freeing the chunk later does not free the
    // array the mesh now holds.
    source = nullptr;
}

// Goes over the MSH_MAT_GROUP children twice, first to count them for a single allocation, then to
// fill the slots in the same order. Groups the mesh held before are dropped even when the new face
// array has none.
void TakeGroups(mesh3ds& mesh, chunknode3ds* faceArray)
{
    chunknode3ds* first = FtkChildOf(faceArray, MSH_MAT_GROUP);
    uint32_t count = 0;
    for (chunknode3ds* group = first; group; group = FtkFindSibling(group->next, MSH_MAT_GROUP))
        ++count;
    FreeGroupFaces(mesh, 0);
    ZelSdkFree(mesh.matgroups);
    mesh.matgroups = nullptr;
    mesh.matgroupcount = mesh.allocated.matgroups = 0;
    if (count == 0)
        return;
    // Each MSH_MAT_GROUP takes at least six bytes of its FACE_ARRAY, whose count is 16-bit.
    if (count > UINT16_MAX) {
        FtkRaiseError(ERR_INVALID_DATA);
        return;
    }
    // Zeroed memory matters: a slot that is never filled, because its data is missing or an error
    // ends the loop, has a null face list that FreeGroupFaces can handle.
    mesh.matgroups = static_cast<facegroup3ds*>(ZelSdkCalloc(count, sizeof(facegroup3ds)));
    if (!mesh.matgroups) {
        FtkRaiseError(ERR_NO_MEM);
        return;
    }
    // Set before the loop, so that the face lists already taken are found and freed if a later
    // group fails.
    mesh.matgroupcount = mesh.allocated.matgroups = static_cast<uint16_t>(count);
    uint32_t i = 0;
    // The index advances with the sibling, also on continue, so a group without data leaves an
    // empty slot rather than shifting the ones after it.
    for (chunknode3ds* group = first; group && !FtkErrorPending(); group = FtkFindSibling(group->next, MSH_MAT_GROUP), ++i) {
        auto* data = FtkChunkDataAs<meshmatgroupdata3ds>(group);
        if (!data)
            continue;
        facegroup3ds& target = mesh.matgroups[i];
        FtkCopyName(target.name, sizeof(target.name), data->materialname);
        target.faces = data->faces;
        // A group without a face list gets count 0 whatever its chunk says, so count and pointer
        // agree.
        target.count = data->faces ? data->count : 0;
        data->faces = nullptr;
    }
}

// Takes the faces first, then what hangs below them: material groups, smoothing and box map. An
// error pending after one part keeps the later ones from being read.
void TakeFaceArray(mesh3ds& mesh, chunknode3ds* faceArray)
{
    if (auto* data = FtkChunkDataAs<facearraydata3ds>(faceArray))
        Take(mesh.faces, mesh.facecount, mesh.allocated.faces, data->faces, data->count);
    if (FtkErrorPending())
        return;
    TakeGroups(mesh, faceArray);
    if (chunknode3ds* smoothing = FtkChildOf(faceArray, SMOOTH_GROUP); smoothing && !FtkErrorPending()) {
        if (auto* data = FtkChunkDataAs<smoothgroupdata3ds>(smoothing)) {
            // The record has no count for smoothing, since it runs parallel to the faces. The
            // length read is kept only as the allocated size, which HoldsTogether compares with
            // the face count.
            uint16_t ignored = 0;
            Take(mesh.smoothing, ignored, mesh.allocated.smoothing, data->groups, data->count);
        }
    }
    if (chunknode3ds* boxmap = FtkChildOf(faceArray, MSH_BOXMAP); boxmap && !FtkErrorPending()) {
        if (auto* data = FtkChunkDataAs<boxmapdata3ds>(boxmap)) {
            for (int i = 0; i < 6; ++i)
                FtkCopyName(mesh.boxmap[i], kFtkMaterialRefSize, data->names[i]);
            // Set only once the six names are in, so a mesh without a readable MSH_BOXMAP keeps
            // the 0 from Reset.
            mesh.useboxmap = 1;
        }
    }
}

// Handles one child of N_TRI_OBJECT; tags not listed are passed over. Arrays are moved out of the
// chunk, which is why FtkMeshFromChunk hands over chunks of a private copy.
void TakeChunk(mesh3ds& mesh, chunknode3ds* chunk)
{
    switch (chunk->tag) {
    case POINT_ARRAY:
        if (auto* data = FtkChunkDataAs<pointarraydata3ds>(chunk))
            Take(mesh.vertices, mesh.vertexcount, mesh.allocated.vertices, data->points, data->count);
        break;
    case POINT_FLAG_ARRAY:
        if (auto* data = FtkChunkDataAs<pointflagarraydata3ds>(chunk))
            Take(mesh.vflags, mesh.vflagcount, mesh.allocated.vflags, data->flags, data->count);
        break;
    case FACE_ARRAY:
        TakeFaceArray(mesh, chunk);
        break;
    case TEX_VERTS:
        if (auto* data = FtkChunkDataAs<texvertsdata3ds>(chunk))
            Take(mesh.texverts, mesh.texvertcount, mesh.allocated.texverts, data->texverts, data->count);
        break;
    case MESH_MATRIX:
        if (auto* data = FtkChunkDataAs<meshmatrixdata3ds>(chunk))
            std::memcpy(mesh.matrix, data->xmatrix, sizeof(mesh.matrix));
        break;
    case MESH_COLOR:
        if (auto* data = FtkChunkDataAs<bytedata3ds>(chunk))
            mesh.meshcolor = data->value;
        break;
    case MESH_TEXTURE_INFO:
        if (auto* data = FtkChunkDataAs<meshtextureinfodata3ds>(chunk)) {
            mesh.usemapping = 1;
            // An array member cannot be initialised from another array, so the matrix is left
            // empty here and copied just after.
            mesh.mapping = {data->maptype, data->tilex, data->tiley, data->iconpos, data->iconscaling, {},
                            data->iconwidth, data->iconheight, data->cylinderheight};
            std::memcpy(mesh.mapping.matrix, data->xmatrix, sizeof(mesh.mapping.matrix));
        }
        break;
    case PROC_NAME:
        if (auto* data = FtkChunkDataAs<stringdata3ds>(chunk))
            FtkCopyName(mesh.procname, sizeof(mesh.procname), data->text);
        break;
    case PROC_DATA:
        if (auto* data = FtkChunkDataAs<rawdata3ds>(chunk)) {
            // Same transfer as in Take, written out for the untyped pointer; a chunk without bytes
            // gives size 0.
            ZelSdkFree(mesh.procdata);
            mesh.procdata = data->bytes;
            mesh.procsize = mesh.allocated.procdata = data->bytes ? data->size : 0;
            data->bytes = nullptr;
        }
        break;
    default:
        break;
    }
}

// Whether every face names vertices of the mesh, the smoothing groups cover every face and every
// material group names faces of it.
bool HoldsTogether(const mesh3ds& mesh)
{
    // A count without a face array counts as no faces, and then any index in a material group is
    // out of range.
    const uint16_t faces = mesh.faces ? mesh.facecount : 0;
    for (uint32_t i = 0; i < faces; ++i) {
        const meshface3ds& face = mesh.faces[i];
        if (face.v1 >= mesh.vertexcount || face.v2 >= mesh.vertexcount || face.v3 >= mesh.vertexcount)
            return false;
    }
    // Absent smoothing passes, and so does a longer array; with 12 faces, an array of 10 fails.
    // AddFaceArray relies on this when it copies one value per face.
    if (mesh.smoothing && mesh.allocated.smoothing < faces)
        return false;
    // The smaller of the two sizes bounds the loop because Sized does not check the groups of a
    // mesh without faces, so the count may exceed the allocated array.
    for (uint32_t g = 0; mesh.matgroups && g < std::min(mesh.matgroupcount, mesh.allocated.matgroups); ++g) {
        const facegroup3ds& group = mesh.matgroups[g];
        for (uint32_t i = 0; group.faces && i < group.count; ++i) {
            // Valid indices run from 0 to faces - 1: with 12 faces, 11 passes and 12 fails.
            if (group.faces[i] >= faces)
                return false;
        }
    }
    return true;
}

// Whether the record holds the arrays its counts promise.
bool Sized(const mesh3ds& mesh)
{
    // Vertices, vertex flags and procedural data may be absent despite a count, as AddTriObject
    // then leaves out their chunks. Texture vertices may not: a count without the array is
    // refused.
    const meshsizes3ds& allocated = mesh.allocated;
    if (mesh.vertices && mesh.vertexcount > allocated.vertices)
        return false;
    if (mesh.vflags && mesh.vflagcount > allocated.vflags)
        return false;
    if (mesh.texvertcount > 0 && (!mesh.texverts || mesh.texvertcount > allocated.texverts))
        return false;
    if (mesh.procdata && mesh.procsize > allocated.procdata)
        return false;
    // Without faces AddTriObject writes no FACE_ARRAY, so the material groups need no check here.
    // Smoothing is left to HoldsTogether.
    if (mesh.facecount == 0)
        return true;
    if (!mesh.faces || mesh.facecount > allocated.faces)
        return false;
    if (mesh.matgroupcount > 0 && (!mesh.matgroups || mesh.matgroupcount > allocated.matgroups))
        return false;
    for (uint32_t g = 0; g < mesh.matgroupcount; ++g) {
        if (mesh.matgroups[g].count > 0 && !mesh.matgroups[g].faces)
            return false;
    }
    return true;
}

// Null has two meanings: nothing to copy, with no error raised, or no memory, with ERR_NO_MEM
// pending. Callers that must tell them apart look at the count or the pending error.
template <typename T>
T* Copied(const T* items, size_t count)
{
    if (!items || count == 0)
        return nullptr;
    auto* copy = static_cast<T*>(ZelSdkMalloc(count * sizeof(T)));
    if (!copy) {
        FtkRaiseError(ERR_NO_MEM);
        return nullptr;
    }
    std::memcpy(copy, items, count * sizeof(T));
    return copy;
}

// An array chunk holding a copy of the elements.
template <typename Record, typename T>
void AddArray(chunknode3ds* parent, int32_t tag, uint16_t count, const T* items, T* Record::*field)
{
    // An empty or null array yields no copy and therefore no chunk at all, rather than a chunk
    // with count 0.
    T* copy = Copied(items, count);
    chunknode3ds* chunk = copy ? FtkAddChunkWithData(tag, parent) : nullptr;
    if (!chunk) {
        ZelSdkFree(copy);
        return;
    }
    auto* data = static_cast<Record*>(chunk->data);
    data->count = count;
    // From here the chunk owns the copy; until then a failure has to free it, as above.
    data->*field = copy;
}

// Writes the faces and, below them, material groups, smoothing and box map. It trusts the checks
// FtkPutMesh made with Sized and HoldsTogether and does not test the sizes again.
void AddFaceArray(chunknode3ds* tri, const mesh3ds& mesh)
{
    chunknode3ds* faceArray = nullptr;
    {
        meshface3ds* copy = Copied(mesh.faces, mesh.facecount);
        faceArray = copy ? FtkAddChunkWithData(FACE_ARRAY, tri) : nullptr;
        if (!faceArray) {
            ZelSdkFree(copy);
            return;
        }
        *static_cast<facearraydata3ds*>(faceArray->data) = {mesh.facecount, copy};
    }
    for (uint32_t g = 0; g < mesh.matgroupcount && !FtkErrorPending(); ++g) {
        const facegroup3ds& group = mesh.matgroups[g];
        char* name = FtkNameDup(group.name, sizeof(group.name));
        uint16_t* faces = name ? Copied(group.faces, group.count) : nullptr;
        // A group with no faces is still written, with its name and count 0. A null copy for a
        // count above 0 means the allocation failed, so no chunk is added and the name is freed.
        chunknode3ds* chunk = name && (faces || group.count == 0) ? FtkAddChunkWithData(MSH_MAT_GROUP, faceArray) : nullptr;
        if (!chunk) {
            ZelSdkFree(name);
            ZelSdkFree(faces);
            return;
        }
        *static_cast<meshmatgroupdata3ds*>(chunk->data) = {name, faces ? group.count : uint16_t{0}, faces};
    }
    // The length is the face count, not the allocated size, so surplus smoothing values are not
    // written.
    if (mesh.smoothing && !FtkErrorPending())
        AddArray(faceArray, SMOOTH_GROUP, mesh.facecount, mesh.smoothing, &smoothgroupdata3ds::groups);
    if (mesh.useboxmap && !FtkErrorPending()) {
        chunknode3ds* chunk = FtkAddChunkWithData(MSH_BOXMAP, faceArray);
        auto* data = chunk ? static_cast<boxmapdata3ds*>(chunk->data) : nullptr;
        for (int i = 0; data && i < 6 && !FtkErrorPending(); ++i)
            data->names[i] = FtkNameDup(mesh.boxmap[i], kFtkMaterialRefSize);
    }
}

// Builds the N_TRI_OBJECT in a fixed chunk order. Each step is skipped once an error is pending,
// which leaves a partial tree for FtkPutMesh to report.
void AddTriObject(chunknode3ds* object, const mesh3ds& mesh)
{
    chunknode3ds* tri = FtkAddChildChunk(N_TRI_OBJECT, object);
    if (!tri)
        return;
    if (mesh.vertexcount > 0 && mesh.vertices)
        AddArray(tri, POINT_ARRAY, mesh.vertexcount, mesh.vertices, &pointarraydata3ds::points);
    if (mesh.texvertcount > 0 && !FtkErrorPending())
        AddArray(tri, TEX_VERTS, mesh.texvertcount, mesh.texverts, &texvertsdata3ds::texverts);
    if (mesh.usemapping && !FtkErrorPending()) {
        if (chunknode3ds* chunk = FtkAddChunkWithData(MESH_TEXTURE_INFO, tri)) {
            const mapping3ds& m = mesh.mapping;
            auto* data = static_cast<meshtextureinfodata3ds*>(chunk->data);
            *data = {m.maptype, m.tilex, m.tiley, m.iconpos, m.iconscaling, {}, m.iconwidth, m.iconheight, m.cylinderheight};
            std::memcpy(data->xmatrix, m.matrix, sizeof(data->xmatrix));
        }
    }
    if (mesh.vflagcount > 0 && mesh.vflags && !FtkErrorPending())
        AddArray(tri, POINT_FLAG_ARRAY, mesh.vflagcount, mesh.vflags, &pointflagarraydata3ds::flags);
    // Matrix and colour have no condition on their values, so they are written even when they are
    // zero.
    if (!FtkErrorPending()) {
        if (chunknode3ds* chunk = FtkAddChunkWithData(MESH_MATRIX, tri))
            std::memcpy(static_cast<meshmatrixdata3ds*>(chunk->data)->xmatrix, mesh.matrix, sizeof(mesh.matrix));
    }
    if (!FtkErrorPending()) {
        if (chunknode3ds* chunk = FtkAddChunkWithData(MESH_COLOR, tri))
            static_cast<bytedata3ds*>(chunk->data)->value = mesh.meshcolor;
    }
    if (mesh.facecount > 0 && !FtkErrorPending())
        AddFaceArray(tri, mesh);
    // The name goes out only together with the data: a procname without procedural bytes is not
    // written.
    const bool procedural = mesh.procsize > 0 && mesh.procdata;
    if (procedural && !FtkErrorPending())
        FtkAddStringChunk(tri, PROC_NAME, mesh.procname, kFtkProcNameSize - 1);
    if (procedural && !FtkErrorPending())
        FtkAddRawChunk(tri, PROC_DATA, mesh.procdata, mesh.procsize);
}

} // namespace

// Needs *mesh to be null or a record initialised earlier, since the arrays of an existing record
// are freed. With 8 vertices, 12 faces and kMeshTexVerts it gives 8 vertices, 8 texture vertices
// and 12 default faces. If an array cannot be allocated, the record remains and is the caller's to
// free.
void FtkInitMesh(mesh3ds** mesh, uint16_t vertexcount, uint16_t facecount, uint32_t flags)
{
    if (!mesh) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (!*mesh) {
        *mesh = static_cast<mesh3ds*>(ZelSdkCalloc(1, sizeof(mesh3ds)));
        if (!*mesh) {
            FtkRaiseError(ERR_NO_MEM);
            return;
        }
    } else {
        // Has to come before Reset, which would wipe the only pointers to these arrays.
        FtkFreeMeshArrays(*mesh, kMeshAllArrays);
    }
    Reset(**mesh);
    (*mesh)->vertexcount = vertexcount;
    (*mesh)->facecount = facecount;
    if (flags & kMeshTexVerts)
        (*mesh)->texvertcount = vertexcount;
    if (flags & kMeshVertexFlags)
        (*mesh)->vflagcount = vertexcount;
    // Vertices and faces are always requested. Flags for material groups and procedural data are
    // masked out, as their counts are zero after Reset.
    FtkAllocMeshArrays(*mesh, kMeshVertices | kMeshFaces | (flags & (kMeshTexVerts | kMeshVertexFlags | kMeshSmoothing)));
}

// Brings the flagged arrays to the counts now in the record, so set the counts first. Existing
// elements survive up to the new size. After a failure the arrays already resized keep their new
// size and the rest are not touched.
void FtkAllocMeshArrays(mesh3ds* mesh, uint32_t flags)
{
    if (!mesh) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    meshsizes3ds& allocated = mesh->allocated;
    if (flags & kMeshVertices)
        Resize(mesh->vertices, allocated.vertices, mesh->vertexcount, point3ds{});
    if ((flags & kMeshTexVerts) && !FtkErrorPending())
        Resize(mesh->texverts, allocated.texverts, mesh->texvertcount, uvcoord3ds{});
    if ((flags & kMeshFaces) && !FtkErrorPending())
        Resize(mesh->faces, allocated.faces, mesh->facecount, kDefaultFace);
    if ((flags & kMeshMatGroups) && !FtkErrorPending()) {
        // Resize copies only the group records, so the face lists of dropped groups must be freed
        // first or they are lost. Going from 5 groups to 3 frees the lists of groups 3 and 4.
        if (mesh->matgroupcount < allocated.matgroups)
            FreeGroupFaces(*mesh, mesh->matgroupcount);
        Resize(mesh->matgroups, allocated.matgroups, mesh->matgroupcount, facegroup3ds{});
    }
    if ((flags & kMeshSmoothing) && !FtkErrorPending())
        Resize(mesh->smoothing, allocated.smoothing, mesh->facecount, uint32_t{0});
    if ((flags & kMeshProcData) && !FtkErrorPending()) {
        // Resize needs a typed pointer to work out sizes, so the untyped one goes through a local
        // and is stored back; on failure that is the old pointer.
        auto* bytes = static_cast<uint8_t*>(mesh->procdata);
        Resize(bytes, allocated.procdata, mesh->procsize, uint8_t{0});
        mesh->procdata = bytes;
    }
    if ((flags & kMeshVertexFlags) && !FtkErrorPending())
        Resize(mesh->vflags, allocated.vflags, mesh->vflagcount, uint16_t{0});
}

// Gives one group a new list of count entries, all naming face 0 until the caller fills them; the
// old list is discarded, not kept as in Resize. The faces and the group array must exist already,
// so size those with FtkAllocMeshArrays first.
void FtkAllocFaceGroupFaces(mesh3ds* mesh, uint16_t group, uint16_t count)
{
    if (!mesh) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    const bool hasFaces = mesh->faces && mesh->facecount > 0;
    if (!hasFaces || !mesh->matgroups || group >= mesh->matgroupcount || group >= mesh->allocated.matgroups) {
        FtkRaiseError(ERR_INVALID_DATA);
        return;
    }
    if (count == 0) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    // Allocated before the old list is freed, so the group is unchanged when memory runs out.
    auto* faces = static_cast<uint16_t*>(ZelSdkCalloc(count, sizeof(uint16_t)));
    if (!faces) {
        FtkRaiseError(ERR_NO_MEM);
        return;
    }
    facegroup3ds& target = mesh->matgroups[group];
    ZelSdkFree(target.faces);
    target.faces = faces;
    target.count = count;
}

// Releases the flagged arrays and zeroes their allocated sizes but leaves the counts alone.
// FtkAllocMeshArrays can thus recreate them at the same length, while a record with texvertcount
// above 0 and no array fails Sized.
void FtkFreeMeshArrays(mesh3ds* mesh, uint32_t flags)
{
    if (!mesh) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    meshsizes3ds& allocated = mesh->allocated;
    // Generic because the arrays differ in element type; the untyped procedural data passes
    // through it too.
    auto release = [](auto*& array, auto& size) {
        ZelSdkFree(array);
        array = nullptr;
        size = 0;
    };
    if (flags & kMeshVertices)
        release(mesh->vertices, allocated.vertices);
    if (flags & kMeshTexVerts)
        release(mesh->texverts, allocated.texverts);
    if (flags & kMeshFaces)
        release(mesh->faces, allocated.faces);
    if (flags & kMeshMatGroups) {
        // The lists are reachable only through the group array, so they go first.
        FreeGroupFaces(*mesh, 0);
        release(mesh->matgroups, allocated.matgroups);
    }
    if (flags & kMeshSmoothing)
        release(mesh->smoothing, allocated.smoothing);
    if (flags & kMeshProcData)
        release(mesh->procdata, allocated.procdata);
    if (flags & kMeshVertexFlags)
        release(mesh->vflags, allocated.vflags);
}

void FtkFreeMesh(mesh3ds** mesh)
{
    if (!mesh) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (!*mesh)
        return;
    FtkFreeMeshArrays(*mesh, kMeshAllArrays);
    ZelSdkFree(*mesh);
    *mesh = nullptr;
}

uint32_t FtkCountMeshes(chunkdb3ds* database)
{
    return FtkCountObjectsOf(database, kObjMesh);
}

void FtkMeshNames(chunkdb3ds* database, strlist3ds** list)
{
    FtkObjectNamesOf(database, kObjMesh, list);
}

// When no object is found at n, *mesh is not touched, so a record passed in for reuse still holds
// its earlier mesh.
void FtkGetMeshAt(chunkdb3ds* database, uint32_t n, mesh3ds** mesh)
{
    if (!mesh) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (!FtkDatabaseOfKind(database, kKindsMeshOrProject, ERR_WRONG_DATABASE))
        return;
    if (chunknode3ds* object = FtkObjectOfAt(database, kObjMesh, n))
        FtkMeshFromChunk(object, mesh);
}

// A name that is not found, or one whose object has no N_TRI_OBJECT, raises no error here and
// leaves *mesh as it was. Callers should therefore start from a null pointer, or compare the name,
// to tell whether a mesh was read.
void FtkGetMesh(chunkdb3ds* database, const char* name, mesh3ds** mesh)
{
    if (!name || !mesh) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (!FtkDatabaseOfKind(database, kKindsMeshOrProject, ERR_WRONG_DATABASE))
        return;
    chunknode3ds* object = FtkFindObject(database, name);
    if (object && FtkChildOf(object, N_TRI_OBJECT))
        FtkMeshFromChunk(object, mesh);
}

// Empties or creates the record, then fills it from the object. Once that has succeeded, an error
// still leaves the caller a record with whatever was read, to be released with FtkFreeMesh.
void FtkMeshFromChunk(chunknode3ds* object, mesh3ds** mesh)
{
    if (!object || !mesh) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (object->tag != NAMED_OBJECT || !FtkChildOf(object, N_TRI_OBJECT)) {
        FtkRaiseError(ERR_WRONG_OBJECT);
        return;
    }
    FtkInitMesh(mesh, 0, 0, 0);
    // A copy of its own: the arrays the record takes over leave the database as it was, and
    // data loaded from the file goes away with the copy.
    chunknode3ds* work = FtkErrorPending() ? nullptr : FtkCopyChunk(object);
    if (!work)
        return;
    mesh3ds& target = **mesh;
    if (auto* data = FtkChunkDataAs<stringdata3ds>(work))
        FtkCopyName(target.name, sizeof(target.name), data->text);
    // Cannot be null: the object was checked for this child above, and work is a copy of it.
    chunknode3ds* tri = FtkChildOf(work, N_TRI_OBJECT);
    for (chunknode3ds* child = tri->children; child && !FtkErrorPending(); child = child->next)
        TakeChunk(target, child);
    // The display flags are siblings of N_TRI_OBJECT, directly below the object, hence a second
    // loop.
    for (chunknode3ds* child = work->children; child && !FtkErrorPending(); child = child->next) {
        for (const DisplayFlag& flag : kDisplayFlags) {
            if (child->tag == flag.tag)
                target.*flag.field = 1;
        }
        if (child->tag == OBJ_PROCEDURAL)
            target.procedural = 1;
    }
    // Checked only after all chunks are in, because their order in the file is free: faces may
    // come before the vertices they name.
    if (!FtkErrorPending() && !HoldsTogether(target))
        FtkRaiseError(ERR_INVALID_DATA);
    // Reached with or without an error, so the copy is always released; arrays taken over were
    // cleared in it and stay with the mesh.
    FtkFreeChunkList(work);
}

// Replaces the object of the mesh's name or adds a new one. The record is only read and copied
// from, so it remains the caller's.
void FtkPutMesh(chunkdb3ds* database, mesh3ds* mesh)
{
    if (!mesh) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (!FtkDatabaseOfKind(database, kKindsMeshOrProject, ERR_WRONG_DATABASE))
        return;
    // Sized goes first, as HoldsTogether indexes the arrays by their counts. Both run before the
    // database is changed, so a refused mesh leaves it as it was.
    if (!Sized(*mesh) || !HoldsTogether(*mesh)) {
        FtkRaiseError(ERR_INVALID_DATA);
        return;
    }
    // Adds kMeshPutFailed on top of the error a step has already raised, and does nothing when
    // none is pending.
    auto failed = [] {
        if (!FtkErrorPending())
            return false;
        FtkRaiseError(kMeshPutFailed);
        return true;
    };
    chunknode3ds* mdata = FtkFindOrAddMData(database->root);
    char* name = mdata ? FtkNameDup(mesh->name, sizeof(mesh->name)) : nullptr;
    // The object's kind is not examined: whatever FtkFindObject returns for the name gets the mesh
    // as its new content.
    chunknode3ds* object = name ? FtkFindObject(database, name) : nullptr;
    if (failed()) {
        ZelSdkFree(name);
        return;
    }
    // The old object's extra data belongs to the object, whatever its new content.
    chunknode3ds* xdata = nullptr;
    if (object) {
        chunknode3ds* found = FtkFindBelow(object, XDATA_SECTION);
        // Must be copied before FtkClearChunk empties the object that holds it.
        xdata = found ? FtkCopyChunk(found) : nullptr;
        if (xdata)
            FtkLoadChunkTree(xdata);
        FtkClearChunk(object);
        // The node itself is reused, so it already has its place in the tree and is not inserted
        // again; only a new one goes below mdata.
        object->tag = NAMED_OBJECT;
    } else {
        object = FtkNewChunkTagged(NAMED_OBJECT);
        if (object)
            FtkInsertChild(mdata, object);
    }
    if (object && !FtkErrorPending())
        FtkAllocChunkData(object);
    if (failed()) {
        ZelSdkFree(name);
        FtkFreeChunkList(xdata);
        return;
    }
    // The object's data owns the name from here on. Failures before this line free it, later ones
    // must not.
    static_cast<stringdata3ds*>(object->data)->text = name;
    FtkMarkObjectsDirty(database);

    AddTriObject(object, *mesh);
    for (const DisplayFlag& flag : kDisplayFlags) {
        if (mesh->*flag.field && !FtkErrorPending())
            FtkAddFlagChunk(object, flag.tag);
    }
    // Unlike the display flags, this needs the value to be exactly 1 and the procedural data to be
    // there, the same data condition under which AddTriObject writes PROC_DATA.
    if (mesh->procedural == 1 && mesh->procsize > 0 && mesh->procdata && !FtkErrorPending())
        FtkAddFlagChunk(object, OBJ_PROCEDURAL);
    if (failed()) {
        FtkFreeChunkList(xdata);
        return;
    }
    // Goes below the newly built N_TRI_OBJECT, which is why it waits until the content is
    // complete. The tree then owns the copy.
    if (xdata)
        FtkInsertChild(FtkChildOf(object, N_TRI_OBJECT), xdata);
}

} // namespace zelsdk_2012_0
