#ifndef ZEL_FORMATS_MESH_3DS_TOOLKIT_MATERIAL3DS_H
#define ZEL_FORMATS_MESH_3DS_TOOLKIT_MATERIAL3DS_H
// Internal: not part of the interface.

// Materials: a MAT_ENTRY in MDATA (or below an MLIBMAGIC root), as the record material3ds with
// its sixteen texture-map slots. Colours are fractions (an 8-bit component is component / 255,
// and written as component x 255 with the fraction dropped); percentages are fractions, written
// as hundredths.

#include "formats/mesh/3ds/toolkit/values3ds.h"

#include <cstddef>
#include <cstdint>

namespace zelsdk_2012_0 {

struct chunknode3ds;
struct chunkdb3ds;
struct strlist3ds;

constexpr size_t kFtkMaterialNameSize = 20;
constexpr size_t kFtkMapNameSize = 16;

/// The texture-map slots of a material, in the order they are written.
enum matslot3ds : int32_t {
    kSlotTexture,
    kSlotTextureMask,
    kSlotTexture2,
    kSlotTexture2Mask,
    kSlotOpacity,
    kSlotOpacityMask,
    kSlotBump,
    kSlotBumpMask,
    kSlotSpecular,
    kSlotSpecularMask,
    kSlotShininess,
    kSlotShininessMask,
    kSlotSelfIllum,
    kSlotSelfIllumMask,
    kSlotReflection,     ///< its name and percentage only
    kSlotReflectionMask,
    kMaterialSlots,
};

enum maptiling3ds : int32_t { kTilingTile = 1, kTilingDecal = 2, kTilingBoth = 3 };

/// Tint kinds of a map: 1, 2 and 3 tint with the two tint colours, 4 with the red, green and
/// blue tints.
enum maptint3ds : int32_t { kTintNone = 0, kTintOne = 1, kTintTwo = 2, kTintThree = 3, kTintRGB = 4 };

/// One texture-map slot; an empty name means no map.
struct texmap3ds
{
    char name[kFtkMapNameSize];
    float percent;
    int32_t tiling;
    uint8_t ignorealpha;
    int32_t filter;
    float blur;
    uint8_t mirror, negative;
    float uscale, vscale, uoffset, voffset, rotation;
    int32_t tint;
    fcolor3ds tint1, tint2, redtint, greentint, bluetint;
    uint32_t procsize;
    void* procdata; ///< owned
};

/// Automatic reflection (MAT_ACUBIC).
struct autoreflmap3ds
{
    uint8_t use, firstframeonly, flatmirror;
    int32_t size, framestep;
};

struct material3ds
{
    char name[kFtkMaterialNameSize];
    fcolor3ds ambient, diffuse, specular;
    float shininess, shinstrength, blur, transparency;
    /// Negative: falloff inwards.
    float transfalloff;
    float selfillumpct, wiresize;
    int32_t shading;
    uint8_t useblur, usefalloff, twosided, selfillum, additive, wire, wireabs, facemap, soften;
    texmap3ds maps[kMaterialSlots];
    autoreflmap3ds autoreflection;
};

/// Resets a slot; the procedural data it holds is freed, so the slot must hold zeros or an
/// earlier init.
void FtkInitTexMap(texmap3ds* map);
/// Allocates the record when *material is null (else frees the slots' procedural data) and
/// resets every field and slot.
void FtkInitMaterial(material3ds** material);
void FtkFreeMaterial(material3ds** material);

uint32_t FtkCountMaterials(chunkdb3ds* database);
void FtkMaterialNames(chunkdb3ds* database, strlist3ds** list);
void FtkGetMaterialAt(chunkdb3ds* database, uint32_t index, material3ds** material);
void FtkGetMaterial(chunkdb3ds* database, const char* name, material3ds** material);
void FtkDeleteMaterialAt(chunkdb3ds* database, uint32_t index);
void FtkDeleteMaterial(chunkdb3ds* database, const char* name);
/// Copies a material of the source into the target (mesh files, projects or libraries),
/// replacing one of the same name.
void FtkCopyMaterialAt(chunkdb3ds* target, chunkdb3ds* source, uint32_t index);
void FtkCopyMaterial(chunkdb3ds* target, chunkdb3ds* source, const char* name);
/// Writes the record, replacing a material of its name.
void FtkPutMaterial(chunkdb3ds* database, material3ds* material);

/// Converts a MAT_ENTRY (else ERR_INVALID_CHUNK). Children it does not know are skipped; a
/// diffuse or specular colour without colour chunk raises ERR_UNFOUND_CHUNK.
void FtkMaterialFromChunk(chunknode3ds* entry, material3ds** material);
/// Reads a map chunk's children into the slot.
void FtkTexMapFromChunk(chunknode3ds* map, texmap3ds* slot);
/// Adds the children of a map chunk for a slot with a name.
void FtkTexMapToChunk(chunknode3ds* map, const texmap3ds* slot);

} // namespace zelsdk_2012_0

#endif
