/*
 * Looks the property up by name on each call and reads it only when the handle is valid.
 */
#include "scene/kzelenvironment.h"

#include "object/kzeltypedproperty.h"

namespace zelsdk_2012_0 {

bool KZelEnvironment::ProvidesLighting() const
{
    const KZelProperty property = FindProperty("ProvidesLighting");
    return property.IsValid() && KZelTypedProperty<bool>(property).Get();
}

} // namespace zelsdk_2012_0
