#ifndef ZEL_SHADING_KZELIMPLEMENTATIONBLOCK_H
#define ZEL_SHADING_KZELIMPLEMENTATIONBLOCK_H
// Internal: not part of the interface.

#include <libxml/tree.h>

namespace zelsdk_2012_0 {

class KZelImplementation;
class KZelSdkManager;

/// Builds an implementation from an implementation element (the root of a description file,
/// or an implementation block of an asset description): its "render" attribute names it, its
/// children give language, interface, root bindings, constants, binding tables and binding
/// operators. Locations of "desc" and "code" are resolved through the manager's external
/// references. The implementation stays with the manager, connected to nothing; null when it
/// cannot be made.
KZelImplementation* KZelReadImplementationBlock(KZelSdkManager& manager, const xmlNode* element);

} // namespace zelsdk_2012_0

#endif
