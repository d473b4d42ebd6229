#include "animation/kfcurveplot.h"

#include "animation/kfcurve.h"
#include "animation/kfcurvenode.h"

namespace zelsdk_2012_0 {

namespace kfcurve_detail {

bool KeysHaveInterpolation(const KFCurve& curve, unsigned int mask, bool& anyKey)
{
    const int count = curve.KeyGetCount();
    if (count > 0)
        anyKey = true;
    for (int i = 0; i < count; ++i) {
        if ((curve.KeyGetInterpolation(i) & mask & KFCURVE_INTERPOLATION_ALL) == 0)
            return false;
    }
    return true;
}

} // namespace kfcurve_detail

namespace {

void Visit(const KFCurveNode& node, unsigned int mask, bool includeLayers, bool& allMatch, bool& anyKey)
{
    if (includeLayers) {
        if (const KFCurveNode* layer = node.LayerGet())
            Visit(*layer, mask, includeLayers, allMatch, anyKey);
    }
    for (int i = 0; i < node.GetCount(); ++i) {
        if (const KFCurveNode* child = node.Get(i))
            Visit(*child, mask, includeLayers, allMatch, anyKey);
    }
    if (const KFCurve* curve = node.FCurveGet()) {
        if (!kfcurve_detail::KeysHaveInterpolation(*curve, mask, anyKey))
            allMatch = false;
    }
}

} // namespace

bool KFCURVE_IsAllSameInterpolation(KFCurveNode* node, unsigned int mask, bool includeLayers)
{
    if (!node)
        return false;
    bool allMatch = true;
    bool anyKey = false;
    Visit(*node, mask, includeLayers, allMatch, anyKey);
    return allMatch && anyKey;
}

} // namespace zelsdk_2012_0
