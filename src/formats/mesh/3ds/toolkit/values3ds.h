#ifndef ZEL_FORMATS_MESH_3DS_TOOLKIT_VALUES3DS_H
#define ZEL_FORMATS_MESH_3DS_TOOLKIT_VALUES3DS_H
// Internal: not part of the interface.

// The small values of 3DS files, shared by the chunk data records and the records built on them.

#include <cstdint>

namespace zelsdk_2012_0 {

struct point3ds
{
    float x, y, z;
};

struct fcolor3ds
{
    float red, green, blue;
};

/// A rotation key: an angle about an axis.
struct kfrotkey3ds
{
    float angle, x, y, z;
};

struct uvcoord3ds
{
    float u, v;
};

/// Three vertex indices and the face's flags.
struct meshface3ds
{
    uint16_t v1, v2, v3, flag;
};

/// Spline flags of a key: which of the five spline values the file stores for it.
enum keyflag3ds : uint16_t {
    kKeyUsesTension = 1,
    kKeyUsesContinuity = 2,
    kKeyUsesBias = 4,
    kKeyUsesEaseTo = 8,
    kKeyUsesEaseFrom = 16,
};

/// One key of a track: its frame and spline values; a value whose flag is clear is 0.
struct keyheader3ds
{
    uint32_t frame;
    uint16_t flags;
    float tension, continuity, bias, easeto, easefrom;
};

} // namespace zelsdk_2012_0

#endif
