#ifndef ZEL_FORMATS_NATIVE_KZELNATIVEREADER_H
#define ZEL_FORMATS_NATIVE_KZELNATIVEREADER_H
// Internal: not part of the interface.

#include "core/kpointermap.h"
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

} // namespace zelsdk_2012_0

#endif
