#ifndef ZEL_COMPONENTS_VQCACHE_VQLOCALFILETRANSPORT_H
#define ZEL_COMPONENTS_VQCACHE_VQLOCALFILETRANSPORT_H
// Internal: not part of the interface.

#include <string>

namespace zelsdk_2012_0 {
namespace vqOS {

/// The C mode text the local transport opens a file with for the open flags.
std::string LocalOpenModeText(int flags);
/// The local transport's one-time set-up, run when the process-wide file factory is made.
bool InitializeLocalFileTransport();

} // namespace vqOS
} // namespace zelsdk_2012_0

#endif
