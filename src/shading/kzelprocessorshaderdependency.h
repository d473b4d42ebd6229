#ifndef ZEL_SHADING_KZELPROCESSORSHADERDEPENDENCY_H
#define ZEL_SHADING_KZELPROCESSORSHADERDEPENDENCY_H

#include "manager/kzelobjectclass.h"
#include "shading/kzelprocessor.h"

namespace zelsdk_2012_0 {

/// Finds the files that shaders depend on.
class KZelProcessorShaderDependency : public KZelObjectClass<KZelProcessorShaderDependency, KZelProcessor>
{
protected:
    friend class KZelObjectClass<KZelProcessorShaderDependency, KZelProcessor>;
    KZelProcessorShaderDependency(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelProcessorShaderDependency, KZelProcessor>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
