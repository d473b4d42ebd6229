// What the take readers of versions 5 and 6 share: curves moved from the curve engine's trees
// onto animation curve nodes, and the optional plotting of layered channels into plain curves.

#include "formats/native/kzelnativetakes.h"

#include "animation/filters/kfcurvefilterconstantkeyreducer.h"
#include "animation/kfcurve.h"
#include "animation/kfcurvenode.h"
#include "animation/kfcurveplot.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "core/kset.h"
#include "object/kzelproperty.h"
#include "object/zeltypes.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

/// The curve node's channel property of that index: the index-th child of its "d".
KZelProperty ChannelOf(KZelAnimCurveNode& curveNode, unsigned index)
{
    KZelProperty channel = curveNode.FindProperty("d", true).GetChild();
    for (unsigned i = 0; i < index && channel.IsValid(); ++i)
        channel = channel.GetSibling();
    return channel;
}

KTime LargestTime() { return KTime(std::numeric_limits<int64_t>::max()); }
KTime SmallestTime() { return KTime(-std::numeric_limits<int64_t>::max()); }

/// A channel's curve: child c's, or the node's own (channel 0) when it has no children.
KFCurve* ChannelCurve(KFCurveNode& node, int channel)
{
    if (node.GetCount() == 0)
        return channel == 0 ? node.FCurveGet() : nullptr;
    KFCurveNode* child = node.Get(channel);
    return child ? child->FCurveGet() : nullptr;
}

struct NodeDeleter
{
    void operator()(KFCurveNode* node) const
    {
        if (node)
            node->Destroy();
    }
};

/// A file's keys can spread over any span: past this many samples a channel is not plotted.
constexpr uint64_t kMaxPlotSamples = uint64_t(1) << 22;

/// The node's layers plotted into its base curves, over the span of its time warp when it has
/// one (the warp decides which times the plain curves must cover), else over its own. False,
/// and nothing plotted, for an empty span or one of more samples than a plot may take.
bool PlotLayeredCurveNode(KFCurveNode& node, KFCurveNode* timeWarp)
{
    KTime start = LargestTime();
    KTime stop = SmallestTime();
    (timeWarp ? timeWarp : &node)->GetAnimationInterval(start, stop);
    const KTime period = KFCURVE_GetPlotPeriod();
    if (!(start <= stop) || period.Get() <= 0)
        return false;
    // Unsigned: the span of the whole time range does not fit a signed difference.
    const uint64_t span = static_cast<uint64_t>(stop.Get()) - static_cast<uint64_t>(start.Get());
    if (span / static_cast<uint64_t>(period.Get()) >= kMaxPlotSamples)
        return false;
    // The plot goes to a node of its own and is copied into the base curves: a base curve may be
    // lent by an animation curve, so it must not be replaced by another.
    std::unique_ptr<KFCurveNode, NodeDeleter> plotted(node.CloneTemplate(true, false, true, -1));
    if (!plotted)
        return false;
    KFCurve_PlotInLayers(&node, nullptr, 0, 0, start, stop, period, plotted.get(), nullptr, true, nullptr);
    const int channels = std::max(node.GetCount(), 1);
    for (int c = 0; c < channels; ++c) {
        KFCurve* base = ChannelCurve(node, c);
        KFCurve* result = ChannelCurve(*plotted, c);
        if (!base || !result)
            continue;
        // The keys and extrapolation are the plot's; the default value, which stands for the
        // property's own value, and the look stay the base's.
        const float value = base->GetValue();
        float color[3];
        std::copy_n(base->GetColor(), 3, color);
        const int wasData = base->GetWasData();
        base->CopyFrom(*result, true);
        base->SetValue(value);
        base->SetColor(color);
        base->SetWasData(wasData);
    }
    return true;
}

} // namespace

void KZelCopyEngineCurves(KFCurveNode& engine, unsigned channels, KZelAnimCurveNode& curveNode)
{
    std::vector<KFCurve*> slots(channels, nullptr);
    if (channels == 1) {
        slots[0] = engine.FCurveGet();
    } else {
        const int children = engine.GetCount();
        for (unsigned i = 0; i < channels && static_cast<int>(i) < children; ++i) {
            if (KFCurveNode* child = engine.Get(static_cast<int>(i)))
                slots[i] = child->FCurveGet();
        }
    }
    for (unsigned i = 0; i < channels; ++i) {
        KFCurve* source = slots[i];
        if (!source)
            continue;
        KZelProperty channel = ChannelOf(curveNode, i);
        if (channel.IsValid()) {
            const float value = source->GetValue();
            channel.Set(&value, eZelTypeFloat);
        }
        KZelAnimCurve* curve = curveNode.GetCurve(i);
        if (!curve && source->KeyGetCount() == 0)
            continue;
        if (!curve)
            curve = curveNode.CreateCurve(curveNode.GetName(), i);
        if (!curve)
            continue;
        KFCurve* own = curve->GetKFCurve();
        if (own && own != source)
            own->CopyFrom(*source, true);
        curve->SetPreExtrapolation(static_cast<KZelAnimCurve::EExtrapolationType>(source->GetPreExtrapolation()));
        curve->SetPreExtrapolationCount(source->GetPreExtrapolationCount());
        curve->SetPostExtrapolation(static_cast<KZelAnimCurve::EExtrapolationType>(source->GetPostExtrapolation()));
        curve->SetPostExtrapolationCount(source->GetPostExtrapolationCount());
    }
}

bool KZelMergeLayersAndTimeWarps(KFCurveNode& engine)
{
    // Unplotted, the layers and the warp stay: the channel reads as if no merge was asked for.
    if (!engine.LayerGet() || !PlotLayeredCurveNode(engine, engine.TimeWarpGet()))
        return false;
    // The base now holds what the layers and the warp made of it: kept, they would act twice.
    while (KFCurveNode* layer = engine.LayerGet()) {
        const int id = layer->GetLayerID();
        engine.RemoveLayer(id, true);
        if (engine.LayerGet() && engine.LayerGet()->GetLayerID() == id)
            break;
    }
    engine.TimeWarpSet(nullptr);
    KFCURVE_ApplyRotationFilter(&engine, SmallestTime(), LargestTime());
    return true;
}

void KZelReduceMergedKeys(KZelAnimCurveNode& curveNode)
{
    if (KFCURVE_GetUseConstantKeyReducer()) {
        KZelAnimCurveFilterConstantKeyReducer reducer;
        reducer.Apply(curveNode);
    }
}

KZelAnimCurve* KZelTimeWarpCurve(const KFCurveNode& engine, const KSet* nodes, const KSet* curves)
{
    const KFCurveNode* warp = engine.TimeWarpGet();
    if (!warp || !nodes || !curves)
        return nullptr;
    int index = -1;
    const uint64_t id = nodes->Get(reinterpret_cast<uint64_t>(warp), &index);
    for (int i = 0; index >= 0 && i < curves->GetCount(); ++i) {
        uint64_t curve = 0;
        if (curves->GetFromIndex(i, &curve) == id && curve)
            return reinterpret_cast<KZelAnimCurve*>(curve);
    }
    return nullptr;
}

bool KZelSetPropertyValues(KZelProperty& property, const std::vector<double>& v)
{
    switch (v.size()) {
    case 1:
        return property.Set(&v[0], eZelTypeDouble);
    case 2: {
        const zelVectorTemplate2<double> value(v[0], v[1]);
        return property.Set(&value, eZelTypeDouble2);
    }
    case 3: {
        const zelVectorTemplate3<double> value(v[0], v[1], v[2]);
        return property.Set(&value, eZelTypeDouble3);
    }
    case 4: {
        const zelVectorTemplate4<double> value(v[0], v[1], v[2], v[3]);
        return property.Set(&value, eZelTypeDouble4);
    }
    case 16: {
        zelDouble44 value;
        for (int row = 0; row < 4; ++row)
            value[row] = zelVectorTemplate4<double>(v[row * 4], v[row * 4 + 1], v[row * 4 + 2], v[row * 4 + 3]);
        return property.Set(&value, eZelTypeDouble44);
    }
    default:
        return false;
    }
}

} // namespace zelsdk_2012_0
