#ifndef ZEL_FORMATS_MESH_3DS_TOOLKIT_RECORDS3DS_H
#define ZEL_FORMATS_MESH_3DS_TOOLKIT_RECORDS3DS_H
// Internal: not part of the interface.

// What the record converters (meshes, materials, cameras and lights, settings, keyframer nodes)
// share: fixed-width name fields, chunks built with their data, the kinds of named objects, and
// the checks of a database's kind.
//
// Name fields of the records have fixed widths. A longer name from a file or a caller is cut to
// the field and always terminated; a field a caller filled to its last byte is read as its
// first size - 1 characters.

#include <cstddef>
#include <cstdint>

namespace zelsdk_2012_0 {

struct chunknode3ds;
struct chunkdb3ds;
struct strlist3ds;
struct fcolor3ds;

// Names.

/// Copies the text into a field of size bytes, cut to size - 1 characters and terminated; a
/// null text leaves the field empty.
void FtkCopyName(char* field, size_t size, const char* text);
/// The characters of a field up to its NUL, at most size - 1 of them.
size_t FtkNameLength(const char* field, size_t size);
/// A terminated copy of a field (ZelSdkMalloc); null with ERR_NO_MEM.
char* FtkNameDup(const char* field, size_t size);

// Chunks built with their data.

/// A new child of the tag holding a zeroed record, inserted in order; null on failure.
chunknode3ds* FtkAddChunkWithData(int32_t tag, chunknode3ds* parent);
/// A new child of the tag holding one float.
chunknode3ds* FtkAddFloatChunk(chunknode3ds* parent, int32_t tag, float value);
/// A new child of the tag holding a copy of the text (of at most size characters when size is
/// not 0, cut there).
chunknode3ds* FtkAddStringChunk(chunknode3ds* parent, int32_t tag, const char* text, size_t size = 0);
/// A new child of a raw-data tag (PROC_DATA, MAT_SXP_...) holding a copy of the bytes.
chunknode3ds* FtkAddRawChunk(chunknode3ds* parent, int32_t tag, const void* bytes, uint32_t size);
/// A new child of the tag without data (the flag chunks: OBJ_HIDDEN, DL_OFF, MAT_TWO_SIDE...).
chunknode3ds* FtkAddFlagChunk(chunknode3ds* parent, int32_t tag);
/// A new child holding the colour: as floats for COLOR_F and LIN_COLOR_F, as 8-bit components
/// for the other colour chunks (COLOR_24, LIN_COLOR_24, MAT_MAP_COL1 ...).
chunknode3ds* FtkAddColorChunk(chunknode3ds* parent, int32_t tag, const fcolor3ds& color);
/// The node's first direct child of the tag, or null.
chunknode3ds* FtkChildOf(chunknode3ds* node, int32_t tag);
/// The first chunk of the tag below the node (the node itself aside), depth first.
chunknode3ds* FtkFindBelow(chunknode3ds* node, int32_t tag);
/// The MDATA of the root, created and inserted when it has none.
chunknode3ds* FtkFindOrAddMData(chunknode3ds* root);
/// The first MDATA below the root, or null.
chunknode3ds* FtkMDataOf(chunknode3ds* root);

// Colours and percentages.

/// An 8-bit component: the float x 255 with the fraction dropped, kept within 0 .. 255.
uint8_t FtkColorByte(float component);
/// A 16-bit percentage: the fraction x 100, with the fraction dropped (or rounded half up),
/// kept within the 16-bit range.
int16_t FtkPercentTruncated(float fraction);
int16_t FtkPercentRounded(float fraction);
/// The fraction of a chunk holding an INT_PERCENTAGE (hundredths) or a FLOAT_PERCENTAGE; 0
/// when it holds neither.
float FtkPercentOf(chunknode3ds* chunk);

// Databases.

enum dbkindset3ds : uint32_t {
    kKindsMeshFile = 1u << 1,
    kKindsMeshOrProject = (1u << 1) | (1u << 2),
    kKindsAny = (1u << 1) | (1u << 2) | (1u << 3),
};

/// Whether the database has a root of one of the kinds; raises ERR_INVALID_ARG for a null
/// database, ERR_INVALID_DATABASE for one without root and the code for another kind.
bool FtkDatabaseOfKind(chunkdb3ds* database, uint32_t kinds, int32_t code);

// Named objects by kind. The n-th object of a kind counts the objects of the named-object index
// in order; a kind agrees with FtkObjectWithChunk of its tag (so that deleting and copying by
// index reach the same objects), except that omni lights leave the spot lights out.

enum objkind3ds : int32_t {
    kObjMesh,   ///< holds an N_TRI_OBJECT
    kObjCamera, ///< holds an N_CAMERA
    kObjLight,  ///< holds an N_DIRECT_LIGHT, spot or not
    kObjOmni,   ///< holds an N_DIRECT_LIGHT without a DL_SPOTLIGHT in it
    kObjSpot,   ///< holds an N_DIRECT_LIGHT with a DL_SPOTLIGHT in it
};

uint32_t FtkCountObjectsOf(chunkdb3ds* database, int32_t kind);
/// The n-th object of the kind (from 0), or null.
chunknode3ds* FtkObjectOfAt(chunkdb3ds* database, int32_t kind, uint32_t n);
/// Whether the named object is of the kind.
bool FtkObjectIsOf(chunknode3ds* object, int32_t kind);
/// A fresh list of the names of the objects of the kind.
void FtkObjectNamesOf(chunkdb3ds* database, int32_t kind, strlist3ds** list);

} // namespace zelsdk_2012_0

#endif
