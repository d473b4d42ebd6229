#ifndef ZEL_FORMATS_NATIVE_KZELNATIVETAKES_H
#define ZEL_FORMATS_NATIVE_KZELNATIVETAKES_H
// Internal: not part of the interface.

// What the take readers and writers of native files of versions 5 and 6 share.

#include <vector>

namespace zelsdk_2012_0 {

class KFCurveNode;
class KSet;
class KZelAnimCurve;
class KZelAnimCurveNode;
class KZelProperty;

/// The curves of one engine node (its own for one channel, else those of its first children)
/// copied into the animation curve node's channels, with their extrapolation; each channel's
/// value becomes the curve's value. A channel gets a curve only when it has one or the engine's
/// has keys. The engine keeps its curves.
void KZelCopyEngineCurves(KFCurveNode& engine, unsigned channels, KZelAnimCurveNode& curveNode);

/// A channel's engine node as read, with layers: its layers plotted (through its time warp, when
/// it has one) into its base curves, which stay the same curve objects; the layers and the warp
/// are then dropped, the plain curves standing for them, and rotations filtered. Meant for the
/// read tree, before its curves are copied onto a curve node (then KZelReduceMergedKeys). False,
/// and nothing changed, without a layer, without keys to span, or when the span holds more
/// samples than a plot may take (a channel can spread its keys over any time).
bool KZelMergeLayersAndTimeWarps(KFCurveNode& engine);

/// The curve node that took a merged engine node's curves: its constant keys reduced when the
/// curve engine asks for it.
void KZelReduceMergedKeys(KZelAnimCurveNode& curveNode);

/// The scene's curve of the time warp an engine node plays through: nodes holds each warp node
/// read with its identifier, curves the scene's curve of each identifier. Null without a warp,
/// or when either set lacks it.
KZelAnimCurve* KZelTimeWarpCurve(const KFCurveNode& engine, const KSet* nodes, const KSet* curves);

/// The property's value from n doubles (a number, a vector of 2, 3 or 4, or a 4x4 matrix);
/// false, nothing set, for another count.
bool KZelSetPropertyValues(KZelProperty& property, const std::vector<double>& values);

} // namespace zelsdk_2012_0

#endif
