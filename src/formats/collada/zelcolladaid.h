#ifndef ZEL_FORMATS_COLLADA_ZELCOLLADAID_H
#define ZEL_FORMATS_COLLADA_ZELCOLLADAID_H
// Internal: not part of the interface.

#include "core/kstring.h"

namespace zelsdk_2012_0 {
namespace ZEL_COLLADA {

/// "COLLADA_ID": the string property in which an object keeps the id of the Collada
/// element it was read from, and from which the writer takes the id back.
extern const KString COLLADA_ID;

} // namespace ZEL_COLLADA
} // namespace zelsdk_2012_0

#endif
