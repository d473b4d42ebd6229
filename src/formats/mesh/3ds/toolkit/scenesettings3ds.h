#ifndef ZEL_FORMATS_MESH_3DS_TOOLKIT_SCENESETTINGS3DS_H
#define ZEL_FORMATS_MESH_3DS_TOOLKIT_SCENESETTINGS3DS_H
// Internal: not part of the interface.

// The scene-wide settings of MDATA (master scale, shadows, ambient light, O_CONSTS) and its
// background (a bitmap, a solid colour or a vertical gradient, and which one is used), as the
// records scenesettings3ds and backdrop3ds.

#include "formats/mesh/3ds/toolkit/values3ds.h"

#include <cstdint>

namespace zelsdk_2012_0 {

struct chunkdb3ds;

struct scenesettings3ds
{
    float masterscale;
    float shadowbias;
    float raybias;
    uint16_t shadowmapsize;
    float shadowfilter;
    fcolor3ds ambientlight;
    point3ds oconsts;
};

enum backdropkind3ds : int32_t { kBackdropNone = 0, kBackdropSolid = 1, kBackdropGradient = 2, kBackdropBitmap = 3 };

struct backdrop3ds
{
    char* bitmap; ///< owned, or null
    fcolor3ds solid;
    float gradientmidpoint;
    fcolor3ds gradienttop, gradientmiddle, gradientbottom;
    int32_t use; ///< backdropkind3ds
};

/// Each init allocates the record when the pointer is null and resets it.
void FtkInitSceneSettings(scenesettings3ds** settings);
void FtkFreeSceneSettings(scenesettings3ds** settings);
/// Frees the bitmap name of a record it resets.
void FtkInitBackdrop(backdrop3ds** backdrop);
void FtkFreeBackdrop(backdrop3ds** backdrop);

/// Without MDATA the record is left as it is; otherwise it is reset and filled.
void FtkGetSceneSettings(chunkdb3ds* database, scenesettings3ds** settings);
void FtkGetBackdrop(chunkdb3ds* database, backdrop3ds** backdrop);
/// Mesh files and projects; MDATA is created when missing.
void FtkPutSceneSettings(chunkdb3ds* database, scenesettings3ds* settings);
void FtkPutBackdrop(chunkdb3ds* database, backdrop3ds* backdrop);
/// Copy the chunks of the settings (the ambient light aside) or of the background from the
/// source's MDATA into the target's, each replacing the target's chunk of its tag.
void FtkCopySceneSettings(chunkdb3ds* target, chunkdb3ds* source);
void FtkCopyBackdrop(chunkdb3ds* target, chunkdb3ds* source);

} // namespace zelsdk_2012_0

#endif
