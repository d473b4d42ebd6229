#ifndef ZEL_FORMATS_MESH_3DS_TOOLKIT_HIERNODE3DS_H
#define ZEL_FORMATS_MESH_3DS_TOOLKIT_HIERNODE3DS_H
// Internal: not part of the interface.

// The keyframer hierarchy. In a file each node chunk of KFDATA has a NODE_ID, and its NODE_HDR
// names its parent by that id (-1 for none). In memory the toolkit names parents by name
// instead, in a PARENT_NAME child of the NODE_HDR, so that nodes can be added, removed and
// copied without renumbering: FtkResolveParentNames turns ids into names after a file is read,
// FtkStoreParentIds numbers the nodes and turns names back into ids before one is written.
//
// The name of a node is its NODE_HDR name, followed for an OBJECT_NODE_TAG with an
// INSTANCE_NAME by '.' and the instance name.
//
// The hierarchy list is the calling thread's and lives only during those conversions (and while
// a caller that built it dumps it).

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace zelsdk_2012_0 {

struct chunknode3ds;
struct chunkdb3ds;
struct keyheader3ds;
struct point3ds;
struct fcolor3ds;

/// One node of the hierarchy list.
struct hiernode3ds
{
    int16_t id;          ///< the NODE_ID value, -1 when there is none
    int32_t tag;         ///< the node chunk's tag
    char* name;          ///< owned: the NODE_HDR name
    char* instance;      ///< owned: the INSTANCE_NAME of an OBJECT_NODE_TAG, or null
    int16_t parent;      ///< the NODE_HDR's parent index
    hiernode3ds* next;
    chunknode3ds* chunk; ///< the node chunk the entry was made for
};

// The hierarchy list.

/// The first entry, or null.
hiernode3ds* FtkHierarchyList();
/// Appends an entry for a node chunk that has a NODE_HDR (nothing for one without).
void FtkAddHierEntry(chunknode3ds* node);
/// An entry for each child of KFDATA whose tag is in the node tag table, in tree order; when
/// any has no id, all are renumbered by their place among those children (a node without
/// NODE_HDR has no entry but takes its place, as when nodes are numbered for writing).
void FtkBuildHierarchy(chunknode3ds* root);
/// Numbers the entries 0, 1, 2 ... in list order.
void FtkRenumberHierarchy();
/// The first entry with the id, or null.
hiernode3ds* FtkHierEntryById(int16_t id);
/// The first entry whose name is the text before a '.' and whose instance name is the rest,
/// trying the dots from the first; failing that, the first entry of the whole text as its
/// name without an instance name.
hiernode3ds* FtkHierEntryByName(const char* text);
void FtkFreeHierarchy();
/// One line per entry: id, name (with its instance) and parent index.
void FtkDumpHierList(std::FILE* stream);
/// Each entry without parent, then its descendants one "-" deeper per level. An entry is
/// printed once however its parent indices loop.
void FtkDumpHierTree(std::FILE* stream);
/// The entry at the depth, then its descendants.
void FtkDumpHierBranch(std::FILE* stream, const hiernode3ds* entry, int depth);

// Conversions between parent ids and parent names.

/// After reading: each node's parent index becomes the PARENT_NAME of its NODE_HDR.
void FtkResolveParentNames(chunknode3ds* root);
void FtkParentNamesFromIds(chunknode3ds* root);
/// Before writing: numbers the nodes and turns each PARENT_NAME into a parent index (-1 for
/// a name that names no node). A node keeps its place as its number also when it has no
/// NODE_ID to hold it.
void FtkStoreParentIds(chunkdb3ds* database);
void FtkNumberNodes(chunknode3ds* root);

// Node chunk builders and finders.

/// The node tag table: TARGET_NODE_TAG, OBJECT_NODE_TAG, CAMERA_NODE_TAG, LIGHT_NODE_TAG,
/// L_TARGET_NODE_TAG, SPOTLIGHT_NODE_TAG (the ambient node is never in the hierarchy).
bool FtkIsNodeTag(int32_t tag);
/// The root's KFDATA child, created and inserted when there is none.
chunknode3ds* FtkGetKFData(chunknode3ds* root);
/// A new child of the tag, inserted in order.
chunknode3ds* FtkAddChildChunk(int32_t tag, chunknode3ds* parent);
/// Adds a NODE_ID of -1.
chunknode3ds* FtkAddNodeId(chunknode3ds* node);
/// Adds a NODE_HDR (parent index -1) and below it a PARENT_NAME of the parent text (also an
/// empty one).
chunknode3ds* FtkAddNodeHeader(const char* name, uint16_t flags1, uint16_t flags2, const char* parent,
                               chunknode3ds* node);
chunknode3ds* FtkAddParentName(chunknode3ds* chunk, const char* text);
/// Copies the text of the PARENT_NAME below the chunk into the buffer, cut to fit (empty when
/// there is none).
void FtkParentNameOf(chunknode3ds* chunk, char* buffer, size_t size);
/// The node's name (NODE_HDR name, with ".instance" for an instanced mesh node), as a block of
/// ZelSdkMalloc; empty when it has no NODE_HDR.
char* FtkNodeNameOf(chunknode3ds* node);
/// Each adds a track of the key count with copies of the key headers and values; nothing when
/// the count is 0 or an array is missing.
chunknode3ds* FtkAddPosTrack(uint32_t count, uint16_t flags, const keyheader3ds* keys, const point3ds* values,
                             chunknode3ds* node);
chunknode3ds* FtkAddColTrack(uint32_t count, uint16_t flags, const keyheader3ds* keys, const fcolor3ds* values,
                             chunknode3ds* node);
chunknode3ds* FtkAddRollTrack(uint32_t count, uint16_t flags, const keyheader3ds* keys, const float* values,
                              chunknode3ds* node);
/// Adds the target node of a camera (TARGET_NODE_TAG) or a spot light (L_TARGET_NODE_TAG) to
/// KFDATA, named after its light or camera.
chunknode3ds* FtkAddTargetNode(const char* parent, uint32_t count, uint16_t flags, const keyheader3ds* keys,
                               const point3ds* points, const char* name, uint16_t flags1, uint16_t flags2,
                               bool camera, chunknode3ds* kfdata);
/// The first child of KFDATA of the tag whose NODE_HDR name is the name (instances aside).
chunknode3ds* FtkFindNodeChunk(chunkdb3ds* database, const char* name, int32_t tag);
/// The NODE_ID value, or -1.
int16_t FtkNodeIdOf(chunknode3ds* node);
/// Sets the NODE_ID when the node has one.
void FtkSetNodeId(chunknode3ds* node, int16_t id);

} // namespace zelsdk_2012_0

#endif
