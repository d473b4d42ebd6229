#ifndef ZEL_SHADING_KZELIMPLEMENTATIONBLOCK_H
#define ZEL_SHADING_KZELIMPLEMENTATIONBLOCK_H
// Internal: not part of the interface.

#include "core/kstring.h"

#include <libxml/tree.h>

namespace zelsdk_2012_0 {

class KZelImplementation;
class KZelObject;
class KZelSdkManager;

/// Where an implementation block read inside another document differs from a description file.
struct KZelImplementationBlockOptions
{
    /// The document the implementation is made in; null: the manager alone.
    KZelObject* mContainer = nullptr;
    /// The implementation's name; its render name is then left unset. Null: named after "render".
    const char* mName = nullptr;
    /// Resolves the "val" list of a "desc" or "code" element; null: the manager's external
    /// references, piece by piece.
    KString (*mResolve)(const xmlNode* element, const KString& value, const void* data) = nullptr;
    const void* mResolveData = nullptr;
};

/// Builds an implementation from an implementation element (the root of a description file,
/// or an implementation block of an asset description): its "render" attribute names it, its
/// children give language, interface, root bindings, constants, binding tables and binding
/// operators. Locations of "desc" and "code" are resolved through the manager's external
/// references. The implementation stays with the manager, connected to nothing; null when it
/// cannot be made.
KZelImplementation* KZelReadImplementationBlock(KZelSdkManager& manager, const xmlNode* element);
KZelImplementation* KZelReadImplementationBlock(KZelSdkManager& manager, const xmlNode* element,
                                                const KZelImplementationBlockOptions& options);

} // namespace zelsdk_2012_0

#endif
