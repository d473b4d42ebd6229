#include "assets/kzeluidefinitionbuilder.h"

namespace zelsdk_2012_0 {

KZelUIDefinitionBuilder::~KZelUIDefinitionBuilder() = default;

KZelUIWidgetDefinition* KZelUIDefinitionBuilder::SpecificCreateWidgetDefinition(KZelProperty) { return nullptr; }

} // namespace zelsdk_2012_0
