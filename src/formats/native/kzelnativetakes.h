#ifndef ZEL_FORMATS_NATIVE_KZELNATIVETAKES_H
#define ZEL_FORMATS_NATIVE_KZELNATIVETAKES_H
// Internal: not part of the interface.

// What the take readers of native files of versions 5 and 6 share.

namespace zelsdk_2012_0 {

class KFCurveNode;
class KZelAnimCurveNode;
class KZelAnimLayer;
class KZelObject;

/// The curves of one engine node (its own for one channel, else those of its first children)
/// copied into the animation curve node's channels, with their extrapolation; each channel's
/// value becomes the curve's value. A channel gets a curve only when it has one or the engine's
/// has keys. The engine keeps its curves.
void KZelCopyEngineCurves(KFCurveNode& engine, unsigned channels, KZelAnimCurveNode& curveNode);

/// Every property of the object whose curve node on the layer (none is made) has layer nodes
/// in its engine tree: the layers (through its time warp, when it has one) plotted into plain
/// curves of that curve node, rotations filtered, constant keys reduced when the curve engine
/// asks for it. Nothing without a layer.
void KZelMergeLayersAndTimeWarps(KZelObject& object, KZelAnimLayer* layer);

} // namespace zelsdk_2012_0

#endif
