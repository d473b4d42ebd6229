#ifndef ZEL_SHADING_KZELPROCESSORXREFCOPYUSERLIBRARY_H
#define ZEL_SHADING_KZELPROCESSORXREFCOPYUSERLIBRARY_H

#include "manager/kzelobjectclass.h"
#include "shading/kzelprocessorxrefcopy.h"

namespace zelsdk_2012_0 {

/// Copies the files of external references into the user library.
class KZelProcessorXRefCopyUserLibrary : public KZelObjectClass<KZelProcessorXRefCopyUserLibrary, KZelProcessorXRefCopy>
{
protected:
    friend class KZelObjectClass<KZelProcessorXRefCopyUserLibrary, KZelProcessorXRefCopy>;
    KZelProcessorXRefCopyUserLibrary(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelProcessorXRefCopyUserLibrary, KZelProcessorXRefCopy>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
