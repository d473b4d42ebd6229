#ifndef ZEL_ASSETS_KZELUIBUILDER_H
#define ZEL_ASSETS_KZELUIBUILDER_H

#include "core/kstring.h"

namespace zelsdk_2012_0 {

/// Builds a live UI tree from a UI definition for one object.
class KZelUIBuilder
{
public:
    /// Orders node names the way KString's less-than does.
    struct KZelStringCompare
    {
        /// -1, 1, or 0 when neither text is less than the other.
        int operator()(const KString& a, const KString& b) const { return a < b ? -1 : (b < a ? 1 : 0); }
    };
};

} // namespace zelsdk_2012_0

#endif
