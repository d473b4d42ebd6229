#ifndef ZEL_TESTS_SUPPORT_CURVENODERECORD_H
#define ZEL_TESTS_SUPPORT_CURVENODERECORD_H

// Reading a curve-node record from the bytes of a native scene file, as the fuzz target and the
// replaying suite both do, and the promises a tree read from any bytes keeps.

#include "curverecord.h"

#include "animation/kfcurvenode.h"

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

/// Every curve sound, layer types known, and each layer after its node by a greater id and with
/// no more channels than the node it layers.
inline bool CurveNodeIsSound(const zelsdk_2012_0::KFCurveNode& node)
{
    if (node.GetLayerType() < 0 || node.GetLayerType() > 4)
        return false;
    if (node.FCurveGet() && !CurveIsSound(*node.FCurveGet()))
        return false;
    for (int i = 0; i < node.GetCount(); ++i) {
        if (!node.Get(i) || !CurveNodeIsSound(*node.Get(i)))
            return false;
    }
    const zelsdk_2012_0::KFCurveNode* layer = node.LayerGet();
    if (!layer)
        return true;
    if (layer->GetLayerID() <= node.GetLayerID() || layer->GetCount() > node.GetCount())
        return false;
    return CurveNodeIsSound(*layer);
}

} // namespace zeltest

#endif
