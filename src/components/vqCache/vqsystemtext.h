#ifndef ZEL_COMPONENTS_VQCACHE_VQSYSTEMTEXT_H
#define ZEL_COMPONENTS_VQCACHE_VQSYSTEMTEXT_H
// Internal: not part of the interface.

#include "components/vqCache/vqstring.h"

#include <string>

namespace zelsdk_2012_0 {
namespace vqOS {

/// A name or path as the system gives it (UTF-8 bytes), as text; a leading U+FEFF is kept,
/// since it is part of the name.
vqString::IString FromSystemText(const std::string& bytes);

} // namespace vqOS
} // namespace zelsdk_2012_0

#endif
