#ifndef ZEL_ASSETS_KZELUIDEFINITIONBUILDER_H
#define ZEL_ASSETS_KZELUIDEFINITIONBUILDER_H

#include "object/kzelproperty.h"

namespace zelsdk_2012_0 {

class KZelUIWidgetDefinition;

/// Builds a UI definition from the properties of an object.
class KZelUIDefinitionBuilder
{
public:
    KZelUIDefinitionBuilder() = default;
    virtual ~KZelUIDefinitionBuilder();

protected:
    /// The widget of a property that the general rules do not cover; the base builder makes
    /// none and answers null.
    virtual KZelUIWidgetDefinition* SpecificCreateWidgetDefinition(KZelProperty property);
};

} // namespace zelsdk_2012_0

#endif
