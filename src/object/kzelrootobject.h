#ifndef ZEL_OBJECT_KZELROOTOBJECT_H
#define ZEL_OBJECT_KZELROOTOBJECT_H

// Internal: not part of the interface.

#include "object/kzelproperty.h"

namespace zelsdk_2012_0 {

class KZelObject;

/// The object at a connection's far end, when the end is its root and the object of the class:
/// what the class criteria count.
KZelObject* RootObjectOf(const KZelProperty& end, const kZelClassId& classId);

} // namespace zelsdk_2012_0

#endif
