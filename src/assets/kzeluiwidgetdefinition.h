#ifndef ZEL_ASSETS_KZELUIWIDGETDEFINITION_H
#define ZEL_ASSETS_KZELUIWIDGETDEFINITION_H

#include "assets/kzeluiobject.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// One widget of a UI definition; the interface widget classes are made as it.
class KZelUIWidgetDefinition : public KZelObjectClass<KZelUIWidgetDefinition, KZelUIObject>
{
protected:
    friend class KZelObjectClass<KZelUIWidgetDefinition, KZelUIObject>;
    KZelUIWidgetDefinition(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelUIWidgetDefinition, KZelUIObject>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
