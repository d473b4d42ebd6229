#ifndef ZEL_SHADING_KZELBINDINGOPERATOR_H
#define ZEL_SHADING_KZELBINDINGOPERATOR_H

#include "manager/kzelbindingfunctionregistry.h"
#include "manager/kzelobjectclass.h"
#include "shading/kzelbindingtablebase.h"

namespace zelsdk_2012_0 {

/// A named computation of a shading implementation: its entries are the inputs of a binding
/// function found by name in the process-wide registry.
class KZelBindingOperator : public KZelObjectClass<KZelBindingOperator, KZelBindingTableBase>,
                            public KZelBindingFunctionTypes
{
protected:
    friend class KZelObjectClass<KZelBindingOperator, KZelBindingTableBase>;
    KZelBindingOperator(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelBindingOperator, KZelBindingTableBase>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
