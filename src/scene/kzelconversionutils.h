#ifndef ZEL_SCENE_KZELCONVERSIONUTILS_H
#define ZEL_SCENE_KZELCONVERSIONUTILS_H
// Internal: not part of the interface.

#include "math/kzelmatrix.h"
#include "math/kzelvector4.h"
#include "math/kzelxmatrix.h"

namespace zelsdk_2012_0 {

class KZelAnimCurveNode;
class KZelNode;
class KZelProperty;

namespace zelconversion {

/// T(v), S(v) and R(e) (X-Y-Z degrees) as affine matrices; A * B applies B first.
KZelXMatrix Translation(const KZelVector4& v);
KZelXMatrix Scaling(const KZelVector4& v);
KZelXMatrix Rotation(const KZelVector4& e);
/// The affine part of a general matrix.
KZelXMatrix Affine(const KZelMatrix& matrix);

/// Every skin cluster of the node's geometry gets matrix * M for its transform, transform
/// link and associate-model matrices.
void PremultiplyClusters(KZelNode& node, const KZelXMatrix& matrix);

/// A curve node's channel, invalid at or beyond its channel count.
KZelProperty Channel(KZelAnimCurveNode& curveNode, unsigned int index);
/// The channel's value as a double; 0 for an invalid channel.
double ChannelValue(const KZelProperty& channel);
/// Written only when the channel is valid.
void SetChannelValue(KZelProperty& channel, double value);

} // namespace zelconversion
} // namespace zelsdk_2012_0

#endif
