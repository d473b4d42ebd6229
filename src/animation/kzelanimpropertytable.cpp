/*
 * Makes and resets an object's properties from a table of rows, where members[i] belongs to
 * rows[i], so both calls need the same rows in the same order.
 */
#include "animation/kzelanimpropertytable.h"

namespace zelsdk_2012_0 {

void KZelAnimConstructProperties(KZelObject* owner, const KZelAnimPropertyRow* rows, int count,
                                 KZelProperty* members, bool forceSet)
{
    for (int i = 0; i < count; ++i) {
        const KZelAnimPropertyRow& row = rows[i];
        bool wasFound = false;
        members[i] = KZelProperty::Create(owner, *row.mType, row.mName, "", true, &wasFound);
        // The member is already bound at this point; skipping only keeps an existing property's
        // flag and value.
        if (wasFound && !forceSet)
            continue;
        if (row.mFlag != ZelPropertyFlags::eZelNoFlag)
            members[i].ModifyFlag(row.mFlag, true);
        members[i].Set(row.mDefault, row.mValueType, false);
    }
}

void KZelAnimResetProperties(const KZelAnimPropertyRow* rows, int count, KZelProperty* members)
{
    for (int i = 0; i < count; ++i)
        members[i].Set(rows[i].mDefault, rows[i].mValueType, true);
}

} // namespace zelsdk_2012_0
