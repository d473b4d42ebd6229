#ifndef ZEL_FORMATS_NATIVE_KZELNATIVEREADER_H
#define ZEL_FORMATS_NATIVE_KZELNATIVEREADER_H
// Internal: not part of the interface.

#include "core/kpointermap.h"
#include "core/kstring.h"
#include "fileio/kzel.h"

// What the readers of native files of versions 6 and 7 share.

namespace zelsdk_2012_0 {

class KZelObject;
class KZelSdkManager;

/// Older files name a material's colours without "Color" and give no factors: their values
/// go to the current properties (factors 1), opacity as its complement.
void KZelConvertOlderMaterial(KZelObject& material);

/// Every object the manager holds, for telling a reader's records of objects a read destroyed.
/// (Keyed by address, as the manager's lists are.)
KPointerMap<KZelObject, bool> KZelNativeLiveObjects(const KZelSdkManager& manager);

/// Enters the named field's block; false (with nothing left open) without one.
inline bool KZelEnterBlock(KZel& zel, const char* name)
{
    if (!zel.FieldReadBegin(name))
        return false;
    if (zel.FieldReadBlockBegin())
        return true;
    zel.FieldReadEnd();
    return false;
}

/// Leaves the block KZelEnterBlock entered, and its field.
inline void KZelLeaveBlock(KZel& zel)
{
    zel.FieldReadBlockEnd();
    zel.FieldReadEnd();
}

/// Whether the open section holds a section of a scene: a named record with a block, the
/// extended header's aside. Text that holds none is no scene file, however long; the read
/// positions are rewound.
inline bool KZelHoldsSection(KZel& zel)
{
    bool found = false;
    for (int f = 0; f < zel.FieldGetCount() && !found; ++f) {
        const KString name(zel.FieldGetName(f));
        if (name.IsEmpty() || name.CompareNoCase("ZELHeaderExtension") == 0)
            continue;
        for (int i = 0; !found && zel.FieldReadBegin(f, i); ++i)
            found = zel.FieldReadIsBlock();
    }
    zel.FieldReadResetPosition();
    return found;
}

} // namespace zelsdk_2012_0

#endif
