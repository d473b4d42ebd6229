#ifndef ZEL_TESTS_SUPPORT_CURVENODERECORD_H
#define ZEL_TESTS_SUPPORT_CURVENODERECORD_H

// Reading a curve-node record from the bytes of a native scene file, as the fuzz target and the
// replaying suite both do, and the promises a tree read from any bytes keeps.

#include "curverecord.h"

#include "animation/kfcurvenode.h"
#include "animation/kfcurveplot.h"

namespace zeltest {

/// Opens the bytes as a project and reads its first "Channel" record into a new tree, making
/// every channel it names; null when there is none.
inline zelsdk_2012_0::KFCurveNode* ReadCurveNodeRecord(std::string bytes)
{
    zelsdk_2012_0::KZel file;
    file.Zel7Support(true);
    if (bytes.empty() || !file.ProjectOpen(&bytes[0], static_cast<uint32_t>(bytes.size()), nullptr, false, true))
        return nullptr;
    zelsdk_2012_0::KFCurveNode* node = zelsdk_2012_0::KFCurveNodeCreate(&file, false, true);
    file.ProjectClose();
    return node;
}

/// Every curve sound, layer types known, and each layer after the one before it by a greater id
/// and with no more channels than the base of its chain.
inline bool CurveNodeIsSound(const zelsdk_2012_0::KFCurveNode& node)
{
    int previousId = 0;
    for (const zelsdk_2012_0::KFCurveNode* layer = &node; layer; layer = layer->LayerGet()) {
        if (layer != &node && (layer->GetLayerID() <= previousId || layer->GetCount() > node.GetCount()))
            return false;
        previousId = layer->GetLayerID();
        if (layer->GetLayerType() < 0 || layer->GetLayerType() > 4)
            return false;
        if (layer->FCurveGet() && !CurveIsSound(*layer->FCurveGet()))
            return false;
        for (int i = 0; i < layer->GetCount(); ++i) {
            if (!layer->Get(i) || !CurveNodeIsSound(*layer->Get(i)))
                return false;
        }
    }
    return true;
}

/// A short smart plot of the node's layers into a node of its shape, over [0, 0.5 s].
inline void PlotBriefly(zelsdk_2012_0::KFCurveNode& node)
{
    using namespace zelsdk_2012_0;
    KSmartPlotOptions options;
    options.mSmartPlot = true;
    KTime frame;
    frame.SetSecondDouble(1.0 / 30.0);
    KTime stop;
    stop.SetSecondDouble(0.5);
    KFCurveNode* output = node.CloneTemplate(false, false, true, 0);
    KFCurve_PlotInLayers(&node, nullptr, 0, 0, KTime(0), stop, frame, output, nullptr, false, &options);
    if (output)
        output->Destroy();
}

} // namespace zeltest

#endif
