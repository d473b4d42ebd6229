#ifndef ZEL_FORMATS_MESH_3DS_TOOLKIT_KFRECORDS3DS_H
#define ZEL_FORMATS_MESH_3DS_TOOLKIT_KFRECORDS3DS_H
// Internal: not part of the interface.

// The keyframer as records: the time settings of KFDATA (kfsettings3ds) and one record per
// animated mesh, omni light, spot light and camera node (kfmesh3ds, kfomni3ds, kfspot3ds,
// kfcamera3ds), each holding tracks of keys. A spot light's or camera's target is a node of its
// own (L_TARGET_NODE_TAG, TARGET_NODE_TAG) with the same NODE_HDR name; its record holds the
// target's track and header fields too.
//
// Parents are named, not numbered (see hiernode3ds.h): a record's parent text is the name of the
// parent node ("name.instance" for an instanced mesh node), turned into an index when the
// database is written.

#include "formats/mesh/3ds/toolkit/chunkdata3ds.h"
#include "formats/mesh/3ds/toolkit/values3ds.h"

#include <cstddef>
#include <cstdint>

namespace zelsdk_2012_0 {

struct chunknode3ds;
struct chunkdb3ds;

constexpr size_t kFtkKfNameSize = 11;
constexpr size_t kFtkKfParentSize = 22;
constexpr size_t kFtkKfInstanceSize = 12;

/// A track: its keys and one value per key, both owned.
template <typename T>
struct kftrack3ds
{
    uint32_t keycount;
    uint16_t flags;
    keyheader3ds* keys;
    T* values;
};

/// A track whose keys carry no value (HIDE_TRACK_TAG).
struct kfhidetrack3ds
{
    uint32_t keycount;
    uint16_t flags;
    keyheader3ds* keys;
};

/// OBJECT_NODE_TAG. Sized tracks start with positions 0, 0, 0, rotations 0 about (0, 0, 1),
/// scales 1, 1, 1 and morph targets " ".
struct kfmesh3ds
{
    char name[kFtkKfNameSize];
    char parent[kFtkKfParentSize];
    uint16_t flags1, flags2;
    point3ds pivot;
    char instance[kFtkKfInstanceSize];
    point3ds boundmin, boundmax;
    kftrack3ds<point3ds> position;
    kftrack3ds<kfrotkey3ds> rotation;
    kftrack3ds<point3ds> scale;
    kftrack3ds<morphname3ds> morph;
    kfhidetrack3ds hide;
    float morphsmooth; ///< degrees; written only with bit 2 of flags2
};

/// LIGHT_NODE_TAG. Sized tracks start with positions 0, 0, 0 and colours 1, 1, 1.
struct kfomni3ds
{
    char name[kFtkKfNameSize];
    char parent[kFtkKfParentSize];
    uint16_t flags1, flags2;
    kftrack3ds<point3ds> position;
    kftrack3ds<fcolor3ds> color;
};

/// SPOTLIGHT_NODE_TAG and its L_TARGET_NODE_TAG. Sized tracks start with 0, 0, 0 positions,
/// 0, 0, 0 colours, hotspots and falloffs of 90 and rolls of 0.
struct kfspot3ds
{
    char name[kFtkKfNameSize];
    char parent[kFtkKfParentSize];
    uint16_t flags1, flags2;
    kftrack3ds<point3ds> position;
    kftrack3ds<fcolor3ds> color;
    kftrack3ds<float> hotspot;
    kftrack3ds<float> falloff;
    kftrack3ds<float> roll;
    char targetparent[kFtkKfParentSize];
    kftrack3ds<point3ds> target;
    uint16_t targetflags1, targetflags2;
};

/// CAMERA_NODE_TAG and its TARGET_NODE_TAG. Sized tracks start with 0, 0, 0 positions, fields
/// of view of 60 and rolls of 0.
struct kfcamera3ds
{
    char name[kFtkKfNameSize];
    char parent[kFtkKfParentSize];
    uint16_t flags1, flags2;
    kftrack3ds<point3ds> position;
    kftrack3ds<float> fov;
    kftrack3ds<float> roll;
    char targetparent[kFtkKfParentSize];
    kftrack3ds<point3ds> target;
    uint16_t targetflags1, targetflags2;
};

struct kfsegment3ds
{
    uint8_t use;
    int32_t first, last;
};

/// KFHDR's animation length, KFCURTIME and KFSEG.
struct kfsettings3ds
{
    int32_t animlength;
    int32_t curframe;
    kfsegment3ds segment;
};

// Each init allocates the record when the pointer is null (empty names, zero flags, no keys);
// then every track given a count other than 0 gets that many zeroed key headers and default
// values (its old arrays freed). A track given 0 is left as it is.
void FtkInitKfMesh(kfmesh3ds** record, uint32_t positions, uint32_t rotations, uint32_t scales, uint32_t morphs,
                   uint32_t hides);
void FtkInitKfOmni(kfomni3ds** record, uint32_t positions, uint32_t colors);
void FtkInitKfSpot(kfspot3ds** record, uint32_t positions, uint32_t colors, uint32_t hotspots, uint32_t falloffs,
                   uint32_t rolls, uint32_t targets);
void FtkInitKfCamera(kfcamera3ds** record, uint32_t positions, uint32_t fovs, uint32_t rolls, uint32_t targets);
void FtkFreeKfMesh(kfmesh3ds** record);
void FtkFreeKfOmni(kfomni3ds** record);
void FtkFreeKfSpot(kfspot3ds** record);
void FtkFreeKfCamera(kfcamera3ds** record);

// Gets. Mesh nodes are named as the node index names them (name.instance for an instance);
// the others by their NODE_HDR name, the first node of that name. A spot light by index is
// converted only when it has a target node; by name also without one.
void FtkGetKfMeshAt(chunkdb3ds* database, uint32_t n, kfmesh3ds** record);
void FtkGetKfMesh(chunkdb3ds* database, const char* name, kfmesh3ds** record);
void FtkGetKfOmniAt(chunkdb3ds* database, uint32_t n, kfomni3ds** record);
void FtkGetKfOmni(chunkdb3ds* database, const char* name, kfomni3ds** record);
void FtkGetKfSpotAt(chunkdb3ds* database, uint32_t n, kfspot3ds** record);
void FtkGetKfSpot(chunkdb3ds* database, const char* name, kfspot3ds** record);
void FtkGetKfCameraAt(chunkdb3ds* database, uint32_t n, kfcamera3ds** record);
void FtkGetKfCamera(chunkdb3ds* database, const char* name, kfcamera3ds** record);

/// Converters: the record (allocated when null) is filled from the node; a node of another tag
/// is ERR_WRONG_OBJECT. The target node may be null.
void FtkKfMeshFromChunk(chunknode3ds* node, kfmesh3ds** record);
void FtkKfOmniFromChunk(chunknode3ds* node, kfomni3ds** record);
void FtkKfSpotFromChunks(chunknode3ds* node, chunknode3ds* target, kfspot3ds** record);
void FtkKfCameraFromChunks(chunknode3ds* node, chunknode3ds* target, kfcamera3ds** record);

// Puts add nodes to KFDATA (mesh files and projects; cameras mesh files only, else
// ERR_INVALID_DATA); they leave a node of the same name where it is.
void FtkPutKfMesh(chunkdb3ds* database, kfmesh3ds* record);
void FtkPutKfOmni(chunkdb3ds* database, kfomni3ds* record);
void FtkPutKfSpot(chunkdb3ds* database, kfspot3ds* record);
void FtkPutKfCamera(chunkdb3ds* database, kfcamera3ds* record);

/// Clears a node of the tag (a camera's or spot light's target node with it).
void FtkDeleteKfNodeAt(chunkdb3ds* database, uint32_t n, int32_t tag);
void FtkDeleteKfNode(chunkdb3ds* database, const char* name, int32_t tag);
/// Copies a node of the tag (and a camera's or spot light's target node) from the source's
/// KFDATA into the target's, replacing a node of the same name.
void FtkCopyKfNodeAt(chunkdb3ds* target, chunkdb3ds* source, uint32_t n, int32_t tag);
void FtkCopyKfNode(chunkdb3ds* target, chunkdb3ds* source, const char* name, int32_t tag);

void FtkInitKfSettings(kfsettings3ds** settings);
void FtkFreeKfSettings(kfsettings3ds** settings);
/// Resets the record and fills it from KFDATA (which is created when missing).
void FtkGetKfSettings(chunkdb3ds* database, kfsettings3ds** settings);
void FtkPutKfSettings(chunkdb3ds* database, kfsettings3ds* settings);
/// Replaces the target's KFHDR, KFCURTIME and KFSEG by copies of the source's.
void FtkCopyKfSettings(chunkdb3ds* target, chunkdb3ds* source);

} // namespace zelsdk_2012_0

#endif
