#ifndef ZEL_SHADING_KZELBINDINGTABLE_H
#define ZEL_SHADING_KZELBINDINGTABLE_H

#include "manager/kzelobjectclass.h"
#include "shading/kzelbindingtablebase.h"

namespace zelsdk_2012_0 {

/// Binds the parameters of a shader to properties.
class KZelBindingTable : public KZelObjectClass<KZelBindingTable, KZelBindingTableBase>
{
protected:
    friend class KZelObjectClass<KZelBindingTable, KZelBindingTableBase>;
    KZelBindingTable(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelBindingTable, KZelBindingTableBase>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
