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

KZelDeformer::KZelDeformer(KZelSdkManager& manager, const char* name)
    : KZelObjectClass<KZelDeformer, KZelObject>(manager, name), mMultiLayer(false),
      mError(gZelDeformerErrorTexts, eErrorCount)
{
}

KStringList KZelDeformer::DeformerTypeFlags()
{
    KStringList flags;
    flags.Add("Deformer");
    return flags;
}

} // namespace zelsdk_2012_0
