/*
 * Manages a skin's connections and its per-point blend weights. Clusters are source objects and
 * the geometry is a destination object, so both are looked up through connections, not kept in
 * members. Indices and weights sit in two parallel arrays that are changed together through shared
 * helpers, so entry i of one belongs to entry i of the other.
 */
#include "geometry/kzelskin.h"

#include "geometry/kzelcluster.h"
#include "geometry/kzeldeformerutils.h"
#include "geometry/kzelgeometry.h"

#include <cmath>

namespace zelsdk_2012_0 {

bool KZelSkin::AddCluster(KZelCluster* cluster) { return ConnectSrcObject(cluster); }

KZelCluster* KZelSkin::RemoveCluster(KZelCluster* cluster) { return DisconnectSrcObject(cluster) ? cluster : nullptr; }

int KZelSkin::GetClusterCount() const { return GetSrcObjectCount(KZelCluster::ClassId); }

KZelCluster* KZelSkin::GetCluster(int index)
{
    return index >= 0 ? KZelCheckedCast<KZelCluster>(GetSrcObject(KZelCluster::ClassId, index)) : nullptr;
}

// Forwards to the non-const overload, so the index check and the lookup exist once.
const KZelCluster* KZelSkin::GetCluster(int index) const { return const_cast<KZelSkin*>(this)->GetCluster(index); }

KZelGeometry* KZelSkin::GetGeometry() { return KZelCheckedCast<KZelGeometry>(GetDstObject(KZelGeometry::ClassId, 0)); }

bool KZelSkin::SetGeometry(KZelGeometry* geometry)
{
    return ZelReplaceFirstDstObject(*this, KZelGeometry::ClassId, geometry);
}

int* KZelSkin::GetControlPointIndices() const { return ZelArrayOrNull(mControlPointIndices); }

double* KZelSkin::GetControlPointBlendWeights() const { return ZelArrayOrNull(mControlPointBlendWeights); }

// A weight of 1.7 is stored as 1.0, -0.2 as 0.0, and 0.4 unchanged. Without the isnan test a NaN
// would fail both comparisons and be stored as it came.
void KZelSkin::AddControlPointIndex(int index, double blendWeight)
{
    if (index < 0)
        return;
    // NaN is outside [0, 1] like any other bad weight: it becomes the lower bound.
    const double weight = std::isnan(blendWeight) || blendWeight <= 0.0 ? 0.0 : blendWeight >= 1.0 ? 1.0 : blendWeight;
    ZelAddIndexWeight(mControlPointIndices, mControlPointBlendWeights, index, weight);
}

void KZelSkin::SetControlPointIWCount(int count)
{
    ZelSetIndexWeightCount(mControlPointIndices, mControlPointBlendWeights, count);
}

KZelObject& KZelSkin::Copy(const KZelObject& other)
{
    if (!Copyable(other))
        return *this;
    KZelObjectClass<KZelSkin, KZelDeformer>::Copy(other);
    const KZelSkin& source = static_cast<const KZelSkin&>(other);
    mDeformAccuracy = source.mDeformAccuracy;
    mSkinningType = source.mSkinningType;
    for (int i = 0; i < source.GetClusterCount(); ++i) {
        const KZelCluster* cluster = source.GetCluster(i);
        KZelCluster* copy = cluster ? KZelCluster::Create(GetZelSdkManager(), "") : nullptr;
        // An empty source slot or a failed creation is skipped and the loop goes on, so this skin
        // can gain fewer clusters than the source has.
        if (!copy)
            continue;
        // The new cluster takes the source's settings before it is connected to this skin.
        copy->Copy(*cluster);
        AddCluster(copy);
    }
    return *this;
}

} // namespace zelsdk_2012_0
