#ifndef ZEL_PLUGIN_ZELAMDATATYPES_H
#define ZEL_PLUGIN_ZELAMDATATYPES_H
// Internal: not part of the interface.

#include "object/kzeldatatype.h"
#include "plugin/host/karraytemplate.h"

class KDataType;

/// The host data type of an SDK data type: by the type itself, else by its type code; null
/// for DTNone and for codes the host has no type of.
const KDataType* ZelAM_ToHostDataType(const zelsdk_2012_0::KZelDataType& sdkType);
/// The SDK data type of a host data type; DTNone for null and for a type the SDK lacks.
zelsdk_2012_0::KZelDataType ZelAM_ToZelDataType(const KDataType* hostType);
/// Appends the host data type of an SDK type code (0 to 23) to the list unless it is there
/// already; codes without a host type add nothing.
void ZelAM_AddHostDataTypeForCode(KArrayTemplate<const KDataType*, 0>& list, int typeCode);

#endif
