#ifndef ZEL_FORMATS_MESH_3DS_TOOLKIT_CHUNKDATA3DS_H
#define ZEL_FORMATS_MESH_3DS_TOOLKIT_CHUNKDATA3DS_H
// Internal: not part of the interface.

// The data of each chunk: the bytes between its header and its first sub-chunk, and the record
// that holds them in memory once loaded. A record holds the file's fields in file order, except
// that a string is an owned copy of exactly its length, a counted array its count and an owned
// array, and raw bytes a size and an owned block; every block comes from ZelSdkMalloc.
//
// Chunks fall into these shapes (FtkChunkShape):
// - containers hold sub-chunks and no data (M3DMAGIC, MDATA, KFDATA, MAT_ENTRY, the node tags...);
// - records: data in one of the layouts below, and no sub-chunks;
// - records followed by sub-chunks (NAMED_OBJECT, FACE_ARRAY, N_DIRECT_LIGHT, N_CAMERA, ...);
// - raw bytes: every chunk not named here, flags such as OBJ_HIDDEN and every unknown id
//   included: length - 6 bytes kept as they are, no record when there are none;
// - raw bytes that also read as sub-chunks (SMAGIC, LMAGIC, MATMAGIC, XDATA_ENTRY, VPDATA): the
//   record holds the whole body, and the writer writes that body in place of the sub-chunks;
// - PARENT_NAME, which exists in memory only and is never read or written.
//
// A chunk of length 6 read from a file has no record, whatever its id.
//
// To give a chunk id a layout of its own: declare the record here, list its fields in file
// order with a Fields() function in chunkdata3ds.cpp, and name the id in KindOf() there. Reading,
// writing, skipping, copying and freeing all follow from that one list.

#include "formats/mesh/3ds/toolkit/values3ds.h"

#include <cstdint>

namespace zelsdk_2012_0 {

struct chunknode3ds;

/// The longest string most chunks hold, in characters (without the NUL).
constexpr uint32_t kFtkNameLimit = 63;
/// The longest file name of a KFHDR.
constexpr uint32_t kFtkKfFileNameLimit = 512;
/// The bytes of one morph-target name in a MORPH_TRACK_TAG key, NUL included.
constexpr uint32_t kFtkMorphNameSize = 13;
/// The bytes of a viewport's camera-name field.
constexpr uint32_t kFtkViewportCameraSize = 64;

enum chunkshape3ds {
    kChunkContainer,
    kChunkRecord,
    kChunkRecordThenChildren,
    kChunkRaw,
    kChunkRawWithChildren,
    kChunkMemoryOnly,
};

// Records of one value. The comment names the chunks that use each.

/// M3D_VERSION, MESH_VERSION, SHADOW_RANGE, KFCURTIME.
struct intdata3ds
{
    int32_t value;
};

/// INT_PERCENTAGE, SHADOW_MAP_SIZE, SHADOW_SAMPLES, MAT_SHADING, MAT_BUMP_PERCENT,
/// MAT_MAP_TILING, NODE_ID.
struct shortdata3ds
{
    int16_t value;
};

/// MESH_COLOR.
struct bytedata3ds
{
    uint8_t value;
};

/// FLOAT_PERCENTAGE, MASTER_SCALE, V_GRADIENT (its midpoint), LO_SHADOW_BIAS, HI_SHADOW_BIAS,
/// SHADOW_FILTER, RAY_BIAS, DL_SPOT_ROLL, DL_SPOT_ASPECT, DL_RAY_BIAS, DL_INNER_RANGE,
/// DL_OUTER_RANGE, DL_MULTIPLIER, MAT_WIRESIZE, MAT_MAP_TEXBLUR, MAT_MAP_USCALE, MAT_MAP_VSCALE,
/// MAT_MAP_UOFFSET, MAT_MAP_VOFFSET, MAT_MAP_ANG, MORPH_SMOOTH.
struct floatdata3ds
{
    float value;
};

/// COLOR_24, LIN_COLOR_24, MAT_MAP_COL1, MAT_MAP_COL2, MAT_MAP_RCOL, MAT_MAP_GCOL, MAT_MAP_BCOL.
struct color24data3ds
{
    uint8_t red, green, blue;
};

// COLOR_F and LIN_COLOR_F hold an fcolor3ds; O_CONSTS and PIVOT a point3ds.

/// BIT_MAP, VIEW_CAMERA, NAMED_OBJECT, PROC_NAME, DL_SPOT_PROJECTOR, DL_EXCLUDE, MAT_NAME,
/// MAT_MAPNAME, INSTANCE_NAME (at most 63 characters); XDATA_APPNAME, XDATA_STRING (at most
/// the chunk's length); PARENT_NAME (memory only).
struct stringdata3ds
{
    char* text;
};

/// Every chunk of raw data, and the bodies of SMAGIC, LMAGIC, MATMAGIC, XDATA_ENTRY and VPDATA.
struct rawdata3ds
{
    uint32_t size;
    uint8_t* bytes;
};

// Records of settings and views.

/// FOG.
struct fogdata3ds
{
    float nearplane, neardensity, farplane, fardensity;
};

/// DISTANCE_CUE.
struct distancecuedata3ds
{
    float nearplane, neardim, farplane, fardim;
};

/// LAYER_FOG.
struct layerfogdata3ds
{
    float zmin, zmax, density;
    uint32_t flags;
};

/// VIEW_TOP, VIEW_BOTTOM, VIEW_LEFT, VIEW_RIGHT, VIEW_FRONT, VIEW_BACK: the file holds the
/// width before the target.
struct viewdata3ds
{
    point3ds target;
    float width;
};

/// VIEW_USER: the file holds the four floats before the target.
struct userviewdata3ds
{
    point3ds target;
    float width, horizontalangle, verticalangle, bankangle;
};

/// VIEWPORT_LAYOUT.
struct viewportlayoutdata3ds
{
    uint16_t values[7];
};

/// VIEWPORT_DATA, VIEWPORT_DATA_3. The camera name is a fixed field: written as the name and
/// NULs up to its size.
struct viewportdata3ds
{
    uint16_t values[7];
    float zoom;
    point3ds center;
    float horizontalangle, verticalangle;
    char cameraname[kFtkViewportCameraSize];
};

/// VIEWPORT_SIZE.
struct viewportsizedata3ds
{
    uint16_t x, y, width, height;
};

// Records of meshes.

/// POINT_ARRAY.
struct pointarraydata3ds
{
    uint16_t count;
    point3ds* points;
};

/// POINT_FLAG_ARRAY.
struct pointflagarraydata3ds
{
    uint16_t count;
    uint16_t* flags;
};

/// FACE_ARRAY (sub-chunks follow the faces).
struct facearraydata3ds
{
    uint16_t count;
    meshface3ds* faces;
};

/// MSH_MAT_GROUP: a material and the faces it covers (no array when the count is 0).
struct meshmatgroupdata3ds
{
    char* materialname;
    uint16_t count;
    uint16_t* faces;
};

/// TEX_VERTS.
struct texvertsdata3ds
{
    uint16_t count;
    uvcoord3ds* texverts;
};

/// SMOOTH_GROUP: one mask per face. The file stores no count: it is the data's length / 4, and
/// a chunk of more than 65535 masks is refused.
struct smoothgroupdata3ds
{
    uint16_t count;
    uint32_t* groups;
};

/// MESH_MATRIX: the three axis rows, then the origin.
struct meshmatrixdata3ds
{
    float xmatrix[12];
};

/// MESH_TEXTURE_INFO.
struct meshtextureinfodata3ds
{
    uint16_t maptype;
    float tilex, tiley;
    point3ds iconpos;
    float iconscaling;
    float xmatrix[12];
    float iconwidth, iconheight, cylinderheight;
};

/// MSH_BOXMAP: the six box-map material names.
struct boxmapdata3ds
{
    char* names[6];
};

// Records of lights and cameras.

/// N_DIRECT_LIGHT (sub-chunks follow).
struct directlightdata3ds
{
    point3ds position;
};

/// DL_SPOTLIGHT (sub-chunks follow).
struct dlspotlightdata3ds
{
    point3ds target;
    float hotspot, falloff;
};

/// DL_LOCAL_SHADOW2.
struct localshadowdata3ds
{
    float bias, filter;
    uint16_t mapsize;
};

/// N_CAMERA (sub-chunks follow).
struct cameradata3ds
{
    point3ds position, target;
    float bank, focal;
};

/// CAM_RANGES.
struct camrangesdata3ds
{
    float nearplane, farplane;
};

// Records of materials.

/// MAT_ACUBIC.
struct acubicdata3ds
{
    uint8_t shadelevel, antialias;
    uint16_t flags;
    uint32_t mapsize, framestep;
};

// Records of the keyframer.

/// KFSEG.
struct kfsegdata3ds
{
    int32_t first, last;
};

/// KFHDR.
struct kfhdrdata3ds
{
    int16_t revision;
    char* filename;
    int32_t animlength;
};

/// NODE_HDR; the parent index is -1 for none. In memory its parent is named by a PARENT_NAME
/// child instead (see hiernode3ds.h).
struct nodehdrdata3ds
{
    char* name;
    uint16_t flags1, flags2;
    int16_t parentindex;
};

/// BOUNDBOX.
struct boundboxdata3ds
{
    point3ds min, max;
};

/// One morph-target name of a MORPH_TRACK_TAG key.
typedef char morphname3ds[kFtkMorphNameSize];

/// The ten tracks POS_TRACK_TAG .. HIDE_TRACK_TAG: a 14-byte header, then per key its
/// keyheader3ds (frame, spline flags, one float per flag) and its value. The values are an
/// array of point3ds (POS, SCL), kfrotkey3ds (ROT), fcolor3ds (COL), float (FOV, ROLL, HOT,
/// FALL) or morphname3ds (MORPH); HIDE_TRACK_TAG has none.
struct trackhdr3ds
{
    uint16_t flags;
    uint32_t reserved1, reserved2;
    uint32_t keycount;
    keyheader3ds* keyhdrs;
    void* values;
};

// The per-tag operations the chunk engine calls.

chunkshape3ds FtkChunkShape(int32_t tag);
/// Bytes of one value of a track in memory (0 for HIDE_TRACK_TAG and for other tags).
uint32_t FtkTrackValueSize(int32_t tag);

/// Gives the node an empty record for its tag: none for containers; a zeroed record (a track
/// with one key and no arrays); for raw data a zeroed block of length - 6 bytes (none when the
/// length is 6 or less). ERR_INVALID_DATA when the node already holds data.
void FtkAllocChunkData(chunknode3ds* node);
/// Decodes the data at the current file position into a new record for the node (none for a
/// length of 6 or less, for containers and for PARENT_NAME). Reads stop at the read limit.
/// On failure the record keeps what was read.
void FtkDecodeChunkData(chunknode3ds* node);
/// Encodes the record to the node's write file at its current position; nothing without one.
void FtkWriteChunkData(chunknode3ds* node);
/// Gives the target, which must hold no data yet (else ERR_INVALID_DATA), a deep copy of the
/// source's record.
void FtkCopyChunkData(chunknode3ds* source, chunknode3ds* target);
/// Frees the record and everything it owns; the node's data is then not loaded.
void FtkFreeChunkData(chunknode3ds* node);
/// With the stream just after the node's header: moves past the data that comes before the
/// node's sub-chunks, or to the node's end when it has none.
void FtkSkipChunkData(chunknode3ds* node);

void* FtkReadChunkData(chunknode3ds* node);

/// The node's record as the type its tag uses, loaded when needed (see FtkReadChunkData).
template <typename T>
inline T* FtkChunkDataAs(chunknode3ds* node)
{
    return static_cast<T*>(FtkReadChunkData(node));
}

} // namespace zelsdk_2012_0

#endif
