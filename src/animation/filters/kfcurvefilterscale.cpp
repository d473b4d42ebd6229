/*
 * Multiplies key values by a factor, through one template that serves both engine and scene
 * curves. The filter object supplies the first and last key of its span, and the curve type
 * selects whether a value of its own is scaled too. The node form also scales the static value of
 * each channel before it passes that channel's curve to the single-curve form.
 */
#include "animation/filters/kfcurvefilterscale.h"

#include "animation/filters/kfcurvefilterkeys.h"
#include "animation/kfcurve.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "object/kzelproperty.h"

namespace zelsdk_2012_0 {

using namespace kfcurvefilter_detail;

namespace {

const char* kName = "Filter Scale";
const char* kErrors[] = {"No key", "Left unchanged"};

/// The curve engine scales the curve's own value too; a scene curve has none to scale.
inline void ScaleOwnValue(KFCurve& curve, double factor)
{
    curve.SetValue(static_cast<float>(curve.GetValue() * factor));
}
inline void ScaleOwnValue(KZelAnimCurve&, double) {}

template <typename Curve, typename Filter>
bool ScaleValues(Curve& curve, double factor, Filter& filter, KError& error)
{
    // An exact comparison: a factor of 1.0001 still runs.
    if (factor == 0.0 || factor == 1.0) {
        error.SetLastError(1, "FilterScale, No key were changed by filter.");
        return false;
    }
    // Done before the key count is looked at, so an engine curve without keys still has its own
    // value scaled and counts as a success.
    ScaleOwnValue(curve, factor);
    if (curve.KeyGetCount() <= 0)
        return true;
    const int first = filter.GetStartKey(curve);
    const int last = filter.GetStopKey(curve);
    const float single = static_cast<float>(factor);
    // Both early returns lie above this point, so each begin is matched by its end. If the last
    // key comes before the first, the loop changes nothing.
    curve.KeyModifyBegin();
    for (int i = first; i <= last; ++i) {
        curve.KeyMultValue(i, single);
        // Zero was refused above, so only negative factors get past the first test. With factor
        // -2, a cubic key with a user tangent, value 3 and right slope 0.5 ends with value -6 and
        // slope -0.5: the sign turns, the size stays.
        if (factor > 0.0 || Interpolation(curve, i) != KFCURVE_INTERPOLATION_CUBIC ||
            !(TangentMode(curve, i) & (KFCURVE_TANGEANT_USER | KFCURVE_TANGEANT_AUTO)))
            continue;
        curve.KeySetRightDerivative(i, -curve.KeyGetRightDerivative(i));
        curve.KeySetLeftDerivative(i, -curve.KeyGetLeftDerivative(i));
    }
    curve.KeyModifyEnd();
    return true;
}

} // namespace

KFCurveFilterScale::KFCurveFilterScale() : KFCurveFilter(kName, kErrors, 2) { KFCurveFilter::Reset(); }

KFCurveFilterScale::~KFCurveFilterScale() = default;

bool KFCurveFilterScale::Apply(KFCurve& curve) { return ScaleValues(curve, mScale, *this, GetError()); }

void KFCurveFilterScale::Reset()
{
    // With this factor Apply refuses to run until SetScale gives another one.
    mScale = 0.0;
    KFCurveFilter::Reset();
}

KZelAnimCurveFilterScale::KZelAnimCurveFilterScale() { FillError(kErrors, 2); }

KZelAnimCurveFilterScale::~KZelAnimCurveFilterScale() = default;

const char* KZelAnimCurveFilterScale::GetName() const { return kName; }

bool KZelAnimCurveFilterScale::Apply(KZelAnimCurve& curve) { return ScaleValues(curve, mScale, *this, *GetError()); }

bool KZelAnimCurveFilterScale::Apply(KZelAnimCurveNode& node)
{
    const float single = static_cast<float>(mScale);
    bool result = true;
    // The channels are the children of the node's "d", in order.
    KZelProperty channel = node.FindProperty("d").GetChild();
    for (unsigned int c = 0; c < node.GetChannelsCount(); ++c) {
        float value = 0.0f;
        // A channel without a valid property skips the write and the step to the next sibling, but
        // its curve is still scaled.
        if (channel.IsValid())
            channel.Get(&value, eZelTypeFloat);
        value *= single;
        if (channel.IsValid()) {
            channel.Set(&value, eZelTypeFloat);
            channel = channel.GetSibling();
        }
        if (KZelAnimCurve* curve = node.GetCurve(c, 0))
            result = Apply(*curve) && result;
    }
    return result;
}

void KZelAnimCurveFilterScale::Reset()
{
    mScale = 1.0;
    KZelAnimCurveFilter::Reset();
}

} // namespace zelsdk_2012_0
