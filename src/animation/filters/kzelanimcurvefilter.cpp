/*
 * Turns every way of naming curves into a call on single curves. A node, an object with a stack,
 * or a whole stack is first gathered into a temporary array, which goes to the array form of
 * NeedApply or Apply, and that form visits the curves one at a time. The array forms are called
 * through member pointers, so a derived filter can take over at the array or at the single-curve
 * level. The class also finds the keys at the ends of its time span and computes offsets that keep
 * Euler angles continuous.
 */
#include "animation/filters/kzelanimcurvefilter.h"

#include "animation/filters/kfcurvefilterkeys.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "core/karraytemplate.h"
#include "math/kamrotationorder.h"

#include <cmath>

namespace zelsdk_2012_0 {

using namespace kfcurvefilter_detail;

namespace {

typedef KArrayTemplate<KZelAnimCurve*> Curves;

/// Every curve of every channel, channel by channel.
void NodeCurves(KZelAnimCurveNode& node, Curves& curves)
{
    for (unsigned int c = 0; c < node.GetChannelsCount(); ++c) {
        const int count = node.GetCurveCount(c);
        for (int k = 0; k < count; ++k) {
            if (KZelAnimCurve* curve = node.GetCurve(c, static_cast<unsigned int>(k)))
                curves.Add(curve);
        }
    }
}

/// NeedApply or Apply on an array of curves: the forms that gather curves end in one of them.
typedef bool (KZelAnimCurveFilter::*ArrayForm)(KZelAnimCurve**, int);
// The typedef selects the array overload by its signature. As the methods are virtual, a call
// through the pointer still reaches a derived class's override.
const ArrayForm kNeedApply = &KZelAnimCurveFilter::NeedApply;
const ArrayForm kApply = &KZelAnimCurveFilter::Apply;

/// Gathers the curves with fill and answers what the array form does with them.
template <typename Fill>
bool Gathered(KZelAnimCurveFilter& filter, ArrayForm form, Fill fill)
{
    // The array lives only for this call, so an array form must not keep the pointer. If nothing
    // was gathered, the form is still called, with a count of 0.
    Curves curves;
    fill(curves);
    return (filter.*form)(curves.GetArray(), curves.GetCount());
}

bool OnNode(KZelAnimCurveFilter& filter, ArrayForm form, KZelAnimCurveNode& node)
{
    // The animation test comes first, so an unanimated node answers false without reaching the
    // array form.
    return node.IsAnimated(false) && Gathered(filter, form, [&](Curves& curves) { NodeCurves(node, curves); });
}

bool OnObject(KZelAnimCurveFilter& filter, ArrayForm form, KZelObject* object, KZelAnimStack* stack)
{
    return object && stack &&
           Gathered(filter, form, [&](Curves& curves) { GetAllAnimCurves(object, stack, curves); });
}

bool OnStack(KZelAnimCurveFilter& filter, ArrayForm form, KZelAnimStack* stack)
{
    return stack && Gathered(filter, form, [&](Curves& curves) { GetAllAnimCurves(stack, curves); });
}

} // namespace

// Messages come later, when a derived filter installs its own table with FillError.
KZelAnimCurveFilter::KZelAnimCurveFilter()
    : mStart(KFCURVEFILTER_LOWEST_TIME), mStop(KFCURVEFILTER_HIGHEST_TIME), mError(nullptr, 0)
{
}

KZelAnimCurveFilter::~KZelAnimCurveFilter() = default;

const char* KZelAnimCurveFilter::GetName() const { return nullptr; }

int KZelAnimCurveFilter::GetStartKey(KZelAnimCurve& curve) const { return StartKey(curve, mStart, Rounding::eOutward); }

int KZelAnimCurveFilter::GetStopKey(KZelAnimCurve& curve) const { return StopKey(curve, mStop, Rounding::eOutward); }

// The base cannot judge a curve, so it asks for filtering; a derived filter overrides this to
// report that nothing would change.
bool KZelAnimCurveFilter::NeedApply(KZelAnimCurve&) { return true; }

bool KZelAnimCurveFilter::NeedApply(KZelAnimCurve** curves, int count)
{
    return EachCurve(curves, count, [this](KZelAnimCurve& curve) { NeedApply(curve); });
}

bool KZelAnimCurveFilter::NeedApply(KZelAnimCurveNode& node) { return OnNode(*this, kNeedApply, node); }

bool KZelAnimCurveFilter::NeedApply(KZelObject* object, KZelAnimStack* stack)
{
    return OnObject(*this, kNeedApply, object, stack);
}

bool KZelAnimCurveFilter::NeedApply(KZelAnimStack* stack) { return OnStack(*this, kNeedApply, stack); }

bool KZelAnimCurveFilter::Apply(KZelAnimCurve** curves, int count)
{
    // The virtual single-curve Apply does the work and its answer is dropped. A derived class that
    // declares one Apply hides the other overloads by name unless it brings them in with a using
    // declaration.
    return EachCurve(curves, count, [this](KZelAnimCurve& curve) { Apply(curve); });
}

bool KZelAnimCurveFilter::Apply(KZelAnimCurveNode& node) { return OnNode(*this, kApply, node); }

bool KZelAnimCurveFilter::Apply(KZelObject* object, KZelAnimStack* stack)
{
    return OnObject(*this, kApply, object, stack);
}

bool KZelAnimCurveFilter::Apply(KZelAnimStack* stack) { return OnStack(*this, kApply, stack); }

// The last error is left alone; a derived filter with settings of its own has to reset them in its
// override.
void KZelAnimCurveFilter::Reset()
{
    mStart = KFCURVEFILTER_LOWEST_TIME;
    mStop = KFCURVEFILTER_HIGHEST_TIME;
}

void KZelAnimCurveFilter::GetKFCurvesFromAnimCurve(KZelAnimCurve** curves, int curveCount, KFCurve** engineCurves,
                                                   int& count)
{
    if (!curves || !engineCurves)
        return;
    count = 0;
    for (int i = 0; i < curveCount; ++i) {
        // The output needs room for up to curveCount entries. Null inputs close up, so A, null, B
        // gives A, B and a count of 2, and positions no longer match the input.
        if (curves[i])
            engineCurves[count++] = curves[i]->GetKFCurve();
    }
}

bool KZelAnimCurveFilter::GetContinuousOffset(KAMRotationOrder& order, double* offset, double* angles,
                                              double* reference)
{
    double base[3] = {angles[0], angles[1], angles[2]};
    bool flipped = false;
    if (order.GetOrder() != KAMRotationOrder::kSpheric) {
        KgeRVector nearest;
        // Only the answer is used, not the triple written to nearest.
        flipped = order.V2VRef(nearest, KgeRVector(angles), KgeRVector(reference));
        if (flipped) {
            base[0] = angles[0] + 180.0;
            base[1] = 180.0 - angles[1];
            base[2] = angles[2] + 180.0;
        }
    }
    for (int i = 0; i < 3; ++i) {
        // Slightly above one half, so that an exact half turn keeps its whole part.
        constexpr double kHalf = 0.5000000000000002;
        double whole = 0.0;
        // modf cuts towards zero and leaves a fraction of the same sign, so the corrections below
        // turn that into rounding to the nearest turn. Reference 350 and angle 0 give 0.97, hence
        // one turn and an offset of 360; reference 180 gives exactly 0.5 and the offset stays 0.
        const double fraction = std::modf((reference[i] - base[i]) / 360.0, &whole);
        if (fraction > kHalf)
            whole += 1.0;
        else if (fraction < -kHalf)
            whole -= 1.0;
        // The turns were counted from the flipped base, so its half turn is added back. For a
        // first angle of 170 the base is 350; with reference 0 that is -1 turn, the offset is
        // -180, and the angle lands on -10.
        offset[i] = whole * 360.0 + (flipped ? 180.0 : 0.0);
    }
    return flipped;
}

} // namespace zelsdk_2012_0
