#ifndef ZEL_ANIMATION_KFCURVEPLOT_H
#define ZEL_ANIMATION_KFCURVEPLOT_H

namespace zelsdk_2012_0 {

class KFCurve;
class KFCurveNode;

/// True when the node and all its descendants (and, with includeLayers, their layer nodes)
/// hold at least one key and every key has one of the mask's interpolation bits. A tree
/// without keys, and a null node, answer false.
bool KFCURVE_IsAllSameInterpolation(KFCurveNode* node, unsigned int mask, bool includeLayers);

namespace kfcurve_detail {
/// The test of KFCURVE_IsAllSameInterpolation on one curve: false at the first key without
/// one of the mask's interpolation bits; anyKey is set when the curve has a key.
bool KeysHaveInterpolation(const KFCurve& curve, unsigned int mask, bool& anyKey);
} // namespace kfcurve_detail

} // namespace zelsdk_2012_0

#endif
