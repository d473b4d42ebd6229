#ifndef ZEL_IO_KZELRENAMINGSTRATEGY_H
#define ZEL_IO_KZELRENAMINGSTRATEGY_H

#include "core/kstring.h"

namespace zelsdk_2012_0 {

/// Renaming of object names for a file format. Only the name helper shared with the pose
/// look-ups exists so far.
class KZelRenamingStrategy
{
public:
    /// The name after its first "::" (the whole name without one), cut to 255 characters. The
    /// text lives in a buffer of the calling thread, valid until that thread's next call.
    static char* NoPrefixName(const KString& name);
    /// The same; null counts as the empty name.
    static char* NoPrefixName(const char* name);
};

} // namespace zelsdk_2012_0

#endif
