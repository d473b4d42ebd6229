/*
 * Holds a take's description and time spans, and bakes a stack of layers down to its base layer.
 * BakeLayers works in a fixed order: it lists the sample times, gathers the curve nodes per
 * property, samples each property through the evaluator, writes the new nodes, and only then
 * destroys the old nodes and the upper layers. Sampling needs those old nodes and layers alive,
 * since the blended result comes from them. The helpers pass samples as one flat array, width
 * values per time, so width must stay the same from sampling to key writing.
 */
#include "animation/kzelanimstack.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimevaluator.h"
#include "animation/kzelanimlayer.h"
#include "scene/kzelnode.h"
#include "scene/kzeltakeinfo.h"

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

namespace zelsdk_2012_0 {

bool KZelAnimStack::ConstructProperties(bool forceSet)
{
    mDescription.InitWithDefault(this, "Description", DTString, KString(), forceSet);
    mLocalStart.InitWithDefault(this, "LocalStart", DTTime, KTime(0), forceSet);
    mLocalStop.InitWithDefault(this, "LocalStop", DTTime, KTime(0), forceSet);
    mReferenceStart.InitWithDefault(this, "ReferenceStart", DTTime, KTime(0), forceSet);
    mReferenceStop.InitWithDefault(this, "ReferenceStop", DTTime, KTime(0), forceSet);
    return true;
}

KZelObject& KZelAnimStack::Copy(const KZelObject& other)
{
    // An object that is not copyable leaves this stack as it was. The check also has to come
    // before the cast below, which does not test the type itself.
    if (!Copyable(other))
        return *this;
    KZelCollection::Copy(other);
    mTakeThumbnail = static_cast<const KZelAnimStack&>(other).mTakeThumbnail;
    return *this;
}

void KZelAnimStack::SetLocalTimeSpan(const KTimeSpan& span)
{
    mLocalStart.Set(span.GetStart());
    mLocalStop.Set(span.GetStop());
}

KTimeSpan KZelAnimStack::GetLocalTimeSpan() const { return KTimeSpan(mLocalStart.Get(), mLocalStop.Get()); }

void KZelAnimStack::SetReferenceTimeSpan(const KTimeSpan& span)
{
    mReferenceStart.Set(span.GetStart());
    mReferenceStop.Set(span.GetStop());
}

void KZelAnimStack::Reset(const KZelTakeInfo* info)
{
    mDescription.Set(info ? info->mDescription : KString());
    // Both spans are cleared before the null test, so a null description still resets them; with a
    // description they are overwritten just below.
    SetLocalTimeSpan(KTimeSpan());
    SetReferenceTimeSpan(KTimeSpan());
    if (!info)
        return;
    SetLocalTimeSpan(info->mLocalTimeSpan);
    SetReferenceTimeSpan(info->mReferenceTimeSpan);
    mTakeThumbnail = info->GetTakeThumbnail();
}

KTimeSpan KZelAnimStack::GetReferenceTimeSpan() const
{
    return KTimeSpan(mReferenceStart.Get(), mReferenceStop.Get());
}

// ---------------------------------------------------------------------------------------
// Baking

namespace {

/// One property animated on the stack: the curve nodes found for it and their layers.
struct BakeTarget
{
    KZelProperty mProperty;
    std::vector<KZelAnimCurveNode*> mNodes;
    std::vector<KZelAnimLayer*> mLayers;
};

// Null when there is no source at that index or it is not a layer, so callers have to test the
// result.
KZelAnimLayer* LayerOf(const KZelAnimStack& stack, int index)
{
    KZelObject* layer = stack.GetSrcObject(KZelAnimLayer::ClassId, index);
    return layer && layer->Is(KZelAnimLayer::ClassId) ? static_cast<KZelAnimLayer*>(layer) : nullptr;
}

/// start, start + period, ... up to the first time at or after stop (start alone when stop
/// is not after it); empty for a period not above 0, more than the cap, or a last time
/// beyond the largest time.
std::vector<KTime> SampleTimes(KTime start, KTime stop, KTime period)
{
    const int64_t step = period.Get();
    if (step <= 0)
        return {};
    uint64_t steps = 0;
    if (stop > start) {
        // The subtraction is done unsigned because a span from a negative start to a large stop
        // may not fit in a signed 64-bit value.
        const uint64_t span = static_cast<uint64_t>(stop.Get()) - static_cast<uint64_t>(start.Get());
        // Rounds up so that the last sample reaches stop: start 0, stop 10 and period 4 give 2 + 1
        // = 3 steps, hence the times 0, 4, 8 and 12.
        steps = span / static_cast<uint64_t>(step) + (span % static_cast<uint64_t>(step) != 0 ? 1 : 0);
    }
    // There is one more sample than there are steps, so a step count equal to the cap is already
    // too many.
    if (steps >= static_cast<uint64_t>(KZelAnimStack::kMaxBakeSamples))
        return {};
    const uint64_t room =
        static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) - static_cast<uint64_t>(start.Get());
    // The last time may lie past stop because of the rounding, so the distance left up to the
    // largest time is checked against the steps, not against stop.
    if (steps > room / static_cast<uint64_t>(step))
        return {};
    std::vector<KTime> times(static_cast<size_t>(steps + 1));
    for (size_t i = 0; i < times.size(); ++i)
        times[i] = KTime(start.Get() + static_cast<int64_t>(i) * step);
    return times;
}

/// 't', 'r' or 's' for a node's local translation, rotation or scaling; 0 for any other
/// property.
char TransformCodeOf(const KZelProperty& property, KZelNode*& node)
{
    KZelObject* owner = property.GetZelObject();
    // The node is handed back through the reference even when the result is 0, and is null when
    // the owner is not a node.
    node = owner && owner->Is(KZelNode::ClassId) ? static_cast<KZelNode*>(owner) : nullptr;
    if (!node)
        return 0;
    if (property == node->LclTranslation)
        return 't';
    if (property == node->LclRotation)
        return 'r';
    if (property == node->LclScaling)
        return 's';
    return 0;
}

/// The property's values at every time through the evaluator, width per sample.
std::vector<float> Sample(KZelAnimEvaluator& evaluator, KZelProperty& property, const std::vector<KTime>& times,
                          size_t& width)
{
    KZelNode* node = nullptr;
    const char code = TransformCodeOf(property, node);
    std::vector<float> samples;
    std::vector<double> channels;
    width = 0;
    for (size_t k = 0; k < times.size(); ++k) {
        const KTime time = times[k];
        // Local transforms are asked from the node-level evaluator calls and have three channels;
        // other properties go through their evaluated curve node.
        if (code) {
            const KZelVector4& v = code == 't'   ? evaluator.GetNodeLocalTranslation(node, time)
                                   : code == 'r' ? evaluator.GetNodeLocalRotation(node, time)
                                                 : evaluator.GetNodeLocalScaling(node, time);
            width = 3;
            samples.insert(samples.end(), {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])});
            continue;
        }
        KZelAnimCurveNode* value = evaluator.GetPropertyValue(property, time, false);
        // The first sample fixes the width for the whole run. With width 2, sample k takes places
        // 2k and 2k + 1.
        if (k == 0) {
            width = value ? value->GetChannelsCount() : 0;
            samples.reserve(width * times.size());
            channels.resize(width);
        }
        // The evaluated node's channels hold static values: its evaluation reads them back.
        if (value && value->GetChannelsCount() == width)
            value->Evaluate(channels.data(), time);
        else
            std::fill(channels.begin(), channels.end(), 0.0);
        for (double channel : channels)
            samples.push_back(static_cast<float>(channel));
    }
    return samples;
}

/// A new curve node of the property on the base layer with one curve per channel holding a
/// key per sample; null, with nothing left behind, when a node or a curve cannot be made.
KZelAnimCurveNode* BakeInto(KZelProperty& property, KZelAnimLayer& base, const std::vector<KTime>& times,
                            const std::vector<float>& samples, size_t width)
{
    KZelAnimCurveNode* node = property.CreateCurveNode(&base);
    if (!node)
        return nullptr;
    std::vector<KZelAnimCurve*> curves;
    for (unsigned int i = 0; i < node->GetChannelsCount(); ++i) {
        KZelAnimCurve* curve = node->CreateCurve(node->GetName(), i);
        if (!curve) {
            // The curves made so far are destroyed one by one as well as the node, so a failure at
            // a later channel leaves none of them behind.
            for (KZelAnimCurve* made : curves)
                made->Destroy();
            node->Destroy();
            return nullptr;
        }
        curve->ResizeKeyBuffer(static_cast<int>(times.size() + 2));
        // Key changes stay open on every curve until all samples are added; each KeyModifyBegin is
        // matched by a KeyModifyEnd after the loop.
        curve->KeyModifyBegin();
        curves.push_back(curve);
    }
    for (size_t k = 0; k < times.size(); ++k) {
        for (size_t j = 0; j < curves.size(); ++j) {
            // Channels beyond the sampled width get keys of value 0 and do not read past their
            // sample.
            const float value = j < width ? samples[k * width + j] : 0.0f;
            KZelAnimCurveKey key(times[k]);
            key.Set(times[k], value);
            curves[j]->KeyAdd(times[k], key, nullptr);
        }
    }
    for (KZelAnimCurve* curve : curves)
        curve->KeyModifyEnd();
    return node;
}

} // namespace

bool KZelAnimStack::BakeLayers(KZelAnimEvaluator* evaluator, KTime start, KTime stop, KTime period)
{
    const int layerCount = GetSrcObjectCount(KZelAnimLayer::ClassId);
    KZelAnimLayer* base = LayerOf(*this, 0);
    // A stack with no layers is refused through the null base, as index 0 then gives no layer.
    if (layerCount == 1 || !base || !evaluator)
        return false;
    try {
        const std::vector<KTime> times = SampleTimes(start, stop, period);
        if (times.empty())
            return false;

        // Collected before the targets, because the search below has to recognise properties owned
        // by any layer that will be destroyed.
        std::vector<KZelAnimLayer*> leaving;
        for (int i = 1; i < layerCount; ++i)
            leaving.push_back(LayerOf(*this, i));
        std::vector<BakeTarget> targets;
        for (int i = 0; i < layerCount; ++i) {
            KZelAnimLayer* layer = LayerOf(*this, i);
            for (int j = 0; layer && j < layer->GetSrcObjectCount(KZelAnimCurveNode::ClassId); ++j) {
                auto* node = static_cast<KZelAnimCurveNode*>(layer->GetSrcObject(KZelAnimCurveNode::ClassId, j));
                KZelProperty property = node ? node->GetDstProperty(0) : KZelProperty();
                // The weights of the layers that go are spent in the blending, not baked.
                if (!property.IsValid() || std::find(leaving.begin(), leaving.end(), property.GetZelObject()) != leaving.end())
                    continue;
                // Nodes animating the same property on different layers join one target, so the
                // property is sampled and baked once.
                auto target = std::find_if(targets.begin(), targets.end(),
                                           [&](const BakeTarget& t) { return t.mProperty == property; });
                if (target == targets.end())
                    target = targets.insert(targets.end(), BakeTarget{property, {}, {}});
                // A node in two layers is destroyed once.
                if (std::find(target->mNodes.begin(), target->mNodes.end(), node) != target->mNodes.end())
                    continue;
                target->mNodes.push_back(node);
                target->mLayers.push_back(layer);
            }
        }
        if (targets.empty())
            return false;

        // Pointers into targets stay valid because nothing is added to that vector from here on.
        std::vector<const BakeTarget*> baked;
        for (BakeTarget& target : targets) {
            // A property animated by a single node on the base layer has nothing to blend, so its
            // original curves are kept and not resampled.
            if (target.mNodes.size() == 1 && target.mLayers.front() == base)
                continue;
            size_t width = 0;
            const std::vector<float> samples = Sample(*evaluator, target.mProperty, times, width);
            if (BakeInto(target.mProperty, *base, times, samples, width))
                baked.push_back(&target);
        }
        // The old curve nodes go only where a new one holds the samples; their curves stay.
        for (const BakeTarget* target : baked) {
            for (KZelAnimCurveNode* old : target->mNodes)
                old->Destroy();
        }
    } catch (const std::bad_alloc&) {
        return false;
    }

    // Runs from the last layer down and stops at one, so the base layer at index 0 is never
    // destroyed and the lower indices do not shift.
    for (int count = GetSrcObjectCount(KZelAnimLayer::ClassId); count > 1; --count) {
        KZelAnimLayer* last = LayerOf(*this, count - 1);
        if (!last)
            break;
        last->Destroy();
    }
    evaluator->GetContext();
    // Going through null makes the second call a change of context even when this stack was
    // already the evaluator's context.
    evaluator->SetContext(nullptr);
    evaluator->SetContext(this);

    if (start != mLocalStart.Get() || stop != mLocalStop.Get()) {
        // The interval begins inside out, with the largest start and the lowest stop, so that the
        // first node's real times can replace both ends.
        KTimeSpan interval(kTimeInfinite, KTime(-std::numeric_limits<int64_t>::max()));
        for (int i = 0; i < base->GetSrcObjectCount(KZelAnimCurveNode::ClassId); ++i) {
            if (auto* node = static_cast<KZelAnimCurveNode*>(base->GetSrcObject(KZelAnimCurveNode::ClassId, i)))
                node->GetAnimationInterval(interval);
        }
        SetLocalTimeSpan(interval);
    }
    return true;
}

} // namespace zelsdk_2012_0
