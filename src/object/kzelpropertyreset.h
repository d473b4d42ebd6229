#ifndef ZEL_OBJECT_KZELPROPERTYRESET_H
#define ZEL_OBJECT_KZELPROPERTYRESET_H
// Internal: not part of the interface.

#include "object/kzelproperty.h"

namespace zelsdk_2012_0 {

class KZelPropertyPage;

/// Whether page.ModifyFlags(id, flags, true, true) would leave every page as it is. A reset
/// sets each property's flag again, mostly to what it already is, and asks this first.
bool ZelSetsFlagsAlready(const KZelPropertyPage& page, int id, ZelPropertyFlags::eZelPropertyFlags flags);

/// What a reset does to one property: ModifyFlag(flag, true) and then Set(value, type, false),
/// with the same notifications, the flag left alone when setting it changes nothing and a
/// value the page holds itself written in place.
bool ZelSetFlagAndValue(KZelProperty& property, ZelPropertyFlags::eZelPropertyFlags flag, const void* value,
                        EZelType type);

} // namespace zelsdk_2012_0

#endif
