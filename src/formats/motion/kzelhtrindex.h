#ifndef ZEL_FORMATS_MOTION_KZELHTRINDEX_H
#define ZEL_FORMATS_MOTION_KZELHTRINDEX_H
// Internal: not part of the interface.

// What the HTR file's two sources share beyond its interface.

#include "formats/motion/kzelfilemotionanalysishtr.h"

#include <string>
#include <unordered_map>

namespace zelsdk_2012_0 {

struct KZelFileMotionAnalysisHtr::KIndex
{
    /// The first record of each name, and the record of each node.
    std::unordered_map<std::string, int> mByName;
    std::unordered_map<const KZelNode*, int> mByNode;
};

namespace htrdetail {

/// The rotation of a file's X, Y, Z angles in the rotation order of an Euler-order code: each
/// angle turns about its own axis, in the order the code applies the axes.
void FileEulerToMatrix(double* m, const double* xyz, int orderCode);

} // namespace htrdetail
} // namespace zelsdk_2012_0

#endif
