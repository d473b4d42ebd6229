// What the take readers of versions 5 and 6 share: curves moved from the curve engine's trees
// onto animation curve nodes, and the optional plotting of layered channels into plain curves.

#include "formats/native/kzelnativetakes.h"

#include "animation/filters/kfcurvefilterconstantkeyreducer.h"
#include "animation/kfcurve.h"
#include "animation/kfcurvenode.h"
#include "animation/kfcurveplot.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "object/kzelobject.h"

#include <cstdint>
#include <limits>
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

/// The node's layers plotted into its base curves, over the span of its time warp when it has
/// one (the warp decides which times the plain curves must cover), else over its own.
void PlotCurveNodeInLayers(KFCurveNode& node, KFCurveNode* timeWarp)
{
    KTime start = LargestTime();
    KTime stop = SmallestTime();
    (timeWarp ? timeWarp : &node)->GetAnimationInterval(start, stop);
    // An empty span has nothing to plot.
    if (start <= stop)
        KFCurve_PlotInLayers(&node, nullptr, 0, 16, start, stop, KFCURVE_GetPlotPeriod(), nullptr, nullptr, true,
                             nullptr);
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

void KZelMergeLayersAndTimeWarps(KZelObject& object, KZelAnimLayer* layer)
{
    if (!layer)
        return;
    KZelProperty root = object.GetRootProperty();
    root.BeginCreateOrFindProperty();
    for (KZelProperty property = object.GetFirstProperty(); property.IsValid();
         property = object.GetNextProperty(property)) {
        KZelAnimCurveNode* curveNode = property.GetCurveNode(layer, false);
        if (!curveNode)
            continue;
        KFCurveNode* engine = curveNode->GetKFCurveNode(false);
        if (!engine)
            continue;
        if (!engine->LayerGet()) {
            curveNode->ReleaseKFCurveNode();
            continue;
        }
        PlotCurveNodeInLayers(*engine, engine->TimeWarpGet());
        KFCURVE_ApplyRotationFilter(engine, SmallestTime(), LargestTime());
        // The plotted curves go back to the animation curves.
        KZelCopyEngineCurves(*engine, curveNode->GetChannelsCount(), *curveNode);
        curveNode->ReleaseKFCurveNode();
        if (KFCURVE_GetUseConstantKeyReducer()) {
            KZelAnimCurveFilterConstantKeyReducer reducer;
            reducer.Apply(*curveNode);
        }
    }
    root.EndCreateOrFindProperty();
}

} // namespace zelsdk_2012_0
