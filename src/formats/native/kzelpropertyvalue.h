#ifndef ZEL_FORMATS_NATIVE_KZELPROPERTYVALUE_H
#define ZEL_FORMATS_NATIVE_KZELPROPERTYVALUE_H
// Internal: not part of the interface.

#include "object/zeltypes.h"

namespace zelsdk_2012_0 {

class KZel;
class KZelProperty;

/// The value of the open property record, read by the property's own type into the property.
/// Not blobs: each format keeps its binary data its own way, and reads them itself. References
/// (connections) and the types without a value read nothing.
void ReadPropertyValue(KZel& zel, KZelProperty& property, EZelType type);

} // namespace zelsdk_2012_0

#endif
