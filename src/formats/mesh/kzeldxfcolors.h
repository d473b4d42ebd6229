#ifndef ZEL_FORMATS_MESH_KZELDXFCOLORS_H
#define ZEL_FORMATS_MESH_KZELDXFCOLORS_H
// Internal: not part of the interface.

#include "math/zelvectortemplate.h"

namespace zelsdk_2012_0 {
namespace dxf {

/// The colour (components 0 to 1) of a DXF colour number 1 to 255; any other number leaves
/// the colour as it is.
void TranslateColor(int number, zelVectorTemplate3<double>& color);
/// The colour number nearest to a colour: exact primaries and greys first, then a grey for a
/// colour with little saturation, else the hue band of its two largest components with a
/// brightness step.
int GetACIFromColor(const zelVectorTemplate3<double>& color);

} // namespace dxf
} // namespace zelsdk_2012_0

#endif
