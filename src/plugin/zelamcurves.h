#ifndef ZEL_PLUGIN_ZELAMCURVES_H
#define ZEL_PLUGIN_ZELAMCURVES_H
// Internal: not part of the interface.

class KAnimationLayer;
class KFCurve;
class KFCurveNode;
namespace zelsdk_2012_0 {
class KFCurve;
class KFCurveKey;
class KZelAnimCurve;
class KZelAnimCurveKey;
class KZelAnimCurveNode;
} // namespace zelsdk_2012_0

/// The host curve's extrapolation and keys (and, with copyDefault, its default value) into the
/// SDK curve, which must hold a curve-engine curve. Nothing for a missing curve.
void ZelAM_ExportCurve(zelsdk_2012_0::KZelAnimCurve* sdkCurve, KFCurve* hostCurve, bool copyDefault);
/// The SDK curve into the host curve: each extrapolation setting followed by the event 32784,
/// then the keys and, with copyDefault, the default value. Nothing for a missing curve.
void ZelAM_ImportCurve(KFCurve* hostCurve, zelsdk_2012_0::KZelAnimCurve* sdkCurve, bool copyDefault);
/// A curve per host child (or the node's own curve on channel 0) that has keys, and every
/// channel's value.
void ZelAM_ExportCurveNode(zelsdk_2012_0::KZelAnimCurveNode* sdkNode, KFCurveNode* hostNode);
/// The SDK node's curves (or channel values) into the host node's own curve or into its
/// children, over the channels both nodes have.
void ZelAM_ImportCurveNode(KFCurveNode* hostNode, zelsdk_2012_0::KZelAnimCurveNode* sdkNode, bool copyDefault);
/// Unless layerTypesSet, re-types the layer's nodes from its accumulation modes (rotation 5 or 2,
/// scaling 6 or 3, else 1), then sets its blend mode again.
void ZelAM_UpdateLayerNodeTypes(KAnimationLayer* layer, bool layerTypesSet);
/// Every key of the source into the target, without extrapolation.
void ZelAM_CopyCurveKeys(zelsdk_2012_0::KFCurve* target, zelsdk_2012_0::KFCurve* source, bool copyDefault);
/// A new SDK key of the host key (the host's keys are the curve engine's).
zelsdk_2012_0::KZelAnimCurveKey* ZelAM_ToZelKey(const zelsdk_2012_0::KFCurveKey& hostKey);
/// A curve-engine key of the host key, its tangent mode set as it is.
zelsdk_2012_0::KFCurveKey ZelAM_ToCurveKey(const zelsdk_2012_0::KFCurveKey& hostKey);
/// The same through the key's own setters: an automatic cubic tangent gains the
/// time-independent bit, and a key made cubic gets default weights and no velocity.
zelsdk_2012_0::KFCurveKey ZelAM_ToCurveKeyStandard(const zelsdk_2012_0::KFCurveKey& hostKey);
/// Time, value and interpolation of the SDK key, which is destroyed.
zelsdk_2012_0::KFCurveKey ZelAM_ToHostKey(zelsdk_2012_0::KZelAnimCurveKey* sdkKey);

#endif
