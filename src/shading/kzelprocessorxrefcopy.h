#ifndef ZEL_SHADING_KZELPROCESSORXREFCOPY_H
#define ZEL_SHADING_KZELPROCESSORXREFCOPY_H

#include "manager/kzelobjectclass.h"
#include "shading/kzelprocessor.h"

namespace zelsdk_2012_0 {

/// Copies the files that external references name.
class KZelProcessorXRefCopy : public KZelObjectClass<KZelProcessorXRefCopy, KZelProcessor>
{
protected:
    friend class KZelObjectClass<KZelProcessorXRefCopy, KZelProcessor>;
    KZelProcessorXRefCopy(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelProcessorXRefCopy, KZelProcessor>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
