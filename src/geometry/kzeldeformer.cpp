/*
 * Holds the helpers that deformer classes share: swapping a single destination connection, keeping
 * an index array and a weight array in step, and building one-entry type flag lists. The array
 * helpers work on the caller's arrays and allow for a refused growth, so entry i of one array
 * still belongs to entry i of the other.
 */
#include "geometry/kzeldeformer.h"

#include "geometry/kzeldeformerutils.h"

#include <algorithm>

namespace zelsdk_2012_0 {

const char* gZelDeformerErrorTexts[1] = {"Error"};

bool ZelReplaceFirstDstObject(KZelObject& object, const kZelClassId& classId, KZelObject* destination)
{
    KZelObject* current = object.GetDstObject(classId, 0);
    if (current && current == destination)
        return true;
    if (current)
        object.DisconnectDstObject(current);
    return destination ? object.ConnectDstObject(destination) : true;
}

void ZelAddIndexWeight(KArrayTemplate<int>& indices, KArrayTemplate<double>& weights, int index, double weight)
{
    // If the index is refused, the weight is not tried; if only the weight is refused, the index
    // is taken back.
    if (indices.Add(index) >= 0 && weights.Add(weight) < 0)
        indices.RemoveLast();
}

void ZelSetIndexWeightCount(KArrayTemplate<int>& indices, KArrayTemplate<double>& weights, int count)
{
    if (count < 0)
        return;
    indices.SetCount(count);
    weights.SetCount(count);
    // A growth refused to one array must not leave the two out of step.
    const int kept = std::min(indices.GetCount(), weights.GetCount());
    indices.SetCount(kept);
    weights.SetCount(kept);
}

KZelDeformerCommon::KZelDeformerCommon() : mMultiLayer(false), mError(gZelDeformerErrorTexts, eErrorCount) {}

KStringList ZelTypeFlagsOf(const char* flag)
{
    KStringList flags;
    flags.Add(flag);
    return flags;
}

KStringList KZelDeformer::DeformerTypeFlags() { return ZelTypeFlagsOf("Deformer"); }

} // namespace zelsdk_2012_0
