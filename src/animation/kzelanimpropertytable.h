#ifndef ZEL_ANIMATION_KZELANIMPROPERTYTABLE_H
#define ZEL_ANIMATION_KZELANIMPROPERTYTABLE_H

#include "object/kzeldatatype.h"
#include "object/kzelproperty.h"

namespace zelsdk_2012_0 {

class KZelObject;

/// One property an animation class makes for itself: its name, data type, the value type
/// its default is given in, the default and the flag it carries.
struct KZelAnimPropertyRow
{
    const char* mName;
    const KZelDataType* mType;
    EZelType mValueType;
    const void* mDefault;
    ZelPropertyFlags::eZelPropertyFlags mFlag;
};

/// Binds members[i] to the owner's property of rows[i], made when missing; a property made
/// here, or any when forced, takes its flag and its default (written without the equality
/// rule).
void KZelAnimConstructProperties(KZelObject* owner, const KZelAnimPropertyRow* rows, int count,
                                 KZelProperty* members, bool forceSet);
/// Every default written again, with the equality rule.
void KZelAnimResetProperties(const KZelAnimPropertyRow* rows, int count, KZelProperty* members);

} // namespace zelsdk_2012_0

#endif
