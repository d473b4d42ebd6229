// Skins, blend shapes and their animation carried from a geometry onto the geometry made
// from it, and alternate geometries related to a node's geometry by a weighted map.

#include "core/kzelmemoryallocator.h"
#include "core/kzelweightedmapping.h"
#include "geometry/conversion/kzelgeometryconverter.h"
#include "geometry/conversion/kzelgeometryconverterinternal.h"
#include "geometry/conversion/kzelsurfaceevaluator.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelgeometryweightedmap.h"
#include "geometry/kzellayer.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelskin.h"
#include "manager/kzelsdkmanager.h"
#include "scene/kzelnode.h"

namespace zelsdk_2012_0 {

using namespace zelconversion;

namespace {

/// visit(b, d, k, shape, full weight) for every target shape of the source, once the
/// destination has blend shape b and its channel d.
template <typename Visit>
void ForEachTargetShape(KZelSdkManager* manager, const KZelGeometry* source, KZelGeometry* destination, Visit visit)
{
    // Blend shapes and channels are made before their target shapes are looked at, so b and d mean
    // the same on both sides even where visit turns a shape down. A blend shape that cannot be
    // read or made is skipped and the walk goes on with the next.
    for (int b = 0; b < source->GetDeformerCount(KZelDeformer::eBlendShape); ++b) {
        KZelBlendShape* sourceShape = BlendShapeOf(source, b);
        KZelBlendShape* targetShape = sourceShape ? TargetBlendShape(manager, destination, b, sourceShape) : nullptr;
        for (int d = 0; targetShape && d < sourceShape->GetBlendShapeChannelCount(); ++d) {
            KZelBlendShapeChannel* channel = sourceShape->GetBlendShapeChannel(d);
            if (!channel || !TargetChannel(manager, targetShape, d, sourceShape))
                continue;
            // The weight array may be missing or shorter than the list of shapes, and a shape
            // without an entry gets 100. With weights {50} and two shapes, visit receives 50 and
            // then 100.
            const double* fullWeights = channel->GetTargetShapeFullWeights();
            const int weightCount = channel->GetTargetShapeFullWeightsCount();
            for (int k = 0; k < channel->GetTargetShapeCount(); ++k) {
                if (const KZelShape* shape = channel->GetTargetShape(k))
                    visit(b, d, shape, fullWeights && k < weightCount ? fullWeights[k] : 100.0);
            }
        }
    }
}

/// A copy of the shape, or null.
KZelShape* CloneShape(const KZelShape* shape)
{
    return KZelCheckedCast<KZelShape>(shape->Clone(KZelObject::eZelCloneCopy));
}

// ConvertClusters reads just this skin of its source, so clusters held by a second skin are not
// carried over.
KZelSkin* FirstSkin(const KZelGeometry* geometry)
{
    return KZelCheckedCast<KZelSkin>(geometry->GetDeformer(0, KZelDeformer::eSkin));
}

} // namespace

// Each destination point becomes the weighted sum of the source shape's points it is related to.
// With relations to points 2 and 5 weighted 0.25 and 0.75, whose x are 4 and 8, the new x is 1 + 6
// = 7. Weights are used as stored, so a sum other than 1 scales the point, and a point with no
// relation lands on the origin.
void KZelGeometryConverter::ConvertShapes(const KZelGeometry* source, KZelGeometry* destination,
                                          KZelWeightedMapping* mapping)
{
    if (!source || !destination || !mapping)
        return;
    const int count = destination->GetControlPointsCount();
    const int sourceCount = source->GetControlPointsCount();
    const KZelWeightedMapping::ESet to = KZelWeightedMapping::eDestination;
    ForEachTargetShape(mManager, source, destination, [&](int b, int d, const KZelShape* shape, double full) {
        // A shape of another size than its geometry has no point for some relations.
        if (shape->GetControlPointsCount() != sourceCount)
            return;
        KZelShape* copy = CloneShape(shape);
        if (!copy)
            return;
        // The clone still has the source's number of points, and its normals belong to those
        // points, so both are reset before filling.
        copy->InitControlPoints(count);
        copy->InitNormals(0);
        // The loop below writes x, y and z only, so the fourth component keeps what it is given
        // here.
        InitializeWeightInControlPoints(copy);
        InitializeWeightInNormals(copy);
        const KZelVector4* from = shape->GetControlPoints();
        KZelVector4* points = copy->GetControlPoints();
        for (int p = 0; points && p < count; ++p) {
            double sums[3] = {0.0, 0.0, 0.0};
            for (int r = 0; r < mapping->GetRelationCount(to, p); ++r) {
                const KZelWeightedMapping::KElement relation = mapping->GetRelation(to, p, r);
                // A relation to a point outside the source is left out, and its weight is not
                // shared among the others.
                if (relation.mIndex < 0 || relation.mIndex >= sourceCount)
                    continue;
                for (int c = 0; c < 3; ++c)
                    sums[c] += relation.mWeight * from[relation.mIndex][c];
            }
            for (int c = 0; c < 3; ++c)
                points[p][c] = sums[c];
        }
        if (!destination->AddShape(b, d, copy, full))
            copy->Destroy();
    });
}

// Puts each target shape's points in turn into an evaluator the caller has set up, and samples it
// like the surface itself. uCount and vCount describe the grid of control points, not of samples:
// 4 by 5 accepts shapes of exactly 20 points and skips the rest. Afterwards the evaluator holds
// the last accepted shape's points.
void KZelGeometryConverter::ConvertShapes(const KZelGeometry* source, KZelGeometry* destination,
                                          KZELSurfaceEvaluator* evaluator, int uCount, int vCount)
{
    if (!source || !destination || !evaluator)
        return;
    const long long grid = static_cast<long long>(uCount) * vCount;
    ForEachTargetShape(mManager, source, destination, [&](int b, int d, const KZelShape* shape, double full) {
        if (shape->GetControlPointsCount() != grid || grid <= 0)
            return;
        evaluator->SetControlPoints(shape->GetControlPoints(), uCount, vCount);
        // The product is taken in 64 bits and held against kMaxSamples before cloning, so only a
        // checked count is narrowed to int.
        const unsigned long long samples = static_cast<unsigned long long>(evaluator->GetUCount()) *
                                           evaluator->GetVCount();
        KZelShape* copy = samples != 0 && samples <= KZELSurfaceEvaluator::kMaxSamples ? CloneShape(shape) : nullptr;
        if (!copy)
            return;
        if (!SampleInto(copy, evaluator, static_cast<int>(samples), nullptr) ||
            !destination->AddShape(b, d, copy, full))
            copy->Destroy();
    });
}

// Fourth components that are zero or negative become 1, in the points of the target shapes and in
// the normals of their layers. A point (2, 3, 4, 0) becomes (2, 3, 4, 1): x, y and z are not
// rescaled.
void KZelGeometryConverter::CheckForZeroWeightInShape(KZelGeometry* geometry)
{
    if (!geometry)
        return;
    for (int b = 0; b < geometry->GetDeformerCount(KZelDeformer::eBlendShape); ++b) {
        KZelBlendShape* blendShape = BlendShapeOf(geometry, b);
        for (int d = 0; blendShape && d < blendShape->GetBlendShapeChannelCount(); ++d) {
            KZelBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(d);
            for (int k = 0; channel && k < channel->GetTargetShapeCount(); ++k) {
                KZelShape* shape = channel->GetTargetShape(k);
                if (!shape)
                    continue;
                KZelVector4* points = shape->GetControlPoints();
                for (int p = 0; points && p < shape->GetControlPointsCount(); ++p) {
                    if (points[p][3] <= 0.0)
                        points[p][3] = 1.0;
                }
                for (int l = 0; l < shape->GetLayerCount(); ++l) {
                    KZelLayerElementNormal* normals = shape->GetLayer(l)->GetNormals();
                    if (!normals)
                        continue;
                    KZelLayerElementArrayTemplate<KZelVector4>& array = normals->GetDirectArray();
                    for (int n = 0; n < array.GetCount(); ++n) {
                        KZelVector4 normal = array.GetAt(n);
                        if (normal[3] <= 0.0) {
                            normal[3] = 1.0;
                            array.SetAt(n, normal);
                        }
                    }
                }
            }
        }
    }
}

// The destination's skins are replaced by one converted from the source's first skin. They are
// removed before the new one is built, so a source without a skin, or a failed clone, leaves the
// destination with no skin.
void KZelGeometryConverter::ConvertClusters(const KZelGeometry* source, KZelGeometry* destination,
                                            KZelWeightedMapping* mapping)
{
    if (!source || !destination)
        return;
    KZelSkin* sourceSkin = FirstSkin(source);
    KArrayTemplate<KZelCluster*> clusters;
    for (int i = 0; sourceSkin && i < sourceSkin->GetClusterCount(); ++i)
        clusters.Add(sourceSkin->GetCluster(i));
    // The count is taken once and runs down, so the loop ends even if a skin stays attached.
    // Taking the first each time avoids indexing a list that shrinks.
    for (int left = destination->GetDeformerCount(KZelDeformer::eSkin); left > 0; --left) {
        if (KZelSkin* skin = FirstSkin(destination))
            skin->Destroy();
    }
    if (!sourceSkin)
        return;
    KArrayTemplate<KZelCluster*> newClusters;
    ConvertClusters(clusters, source->GetControlPointsCount(), newClusters, destination->GetControlPointsCount(),
                    mapping);
    KZelSkin* skin = KZelCheckedCast<KZelSkin>(sourceSkin->Clone(KZelObject::eZelCloneCopy));
    // The new clusters belong to no skin yet, so they have to be destroyed here.
    if (!skin) {
        for (int i = 0; i < newClusters.GetCount(); ++i)
            newClusters[i]->Destroy();
        return;
    }
    // The clone's clusters are copies of the old ones: the converted ones take their place.
    for (int left = skin->GetClusterCount(); left > 0; --left) {
        if (KZelCluster* copy = skin->RemoveCluster(skin->GetCluster(0)))
            copy->Destroy();
    }
    for (int i = 0; i < newClusters.GetCount(); ++i)
        skin->AddCluster(newClusters[i]);
    if (destination->AddDeformer(skin) < 0)
        skin->Destroy();
}

void KZelGeometryConverter::CheckClusterToSourceMapping(KZelWeightedMapping* mapping)
{
    const int count = mapping ? mapping->GetElementCount(KZelWeightedMapping::eDestination) : 0;
    for (int i = 0; i < count; ++i)
        mapping->GetRelationSum(KZelWeightedMapping::eDestination, i, true);
}

// Puts the new geometry in the old one's place on the node. The replacement comes last because the
// animation copy still reads the old geometry. False means there was no node or no geometry on it,
// and nothing changed.
bool KZelGeometryConverter::CopyAnimationCurves(KZelNode* node, KZelGeometry* newGeometry)
{
    KZelGeometry* old = node ? node->GetGeometry() : nullptr;
    if (!old)
        return false;
    CopyBlendShapeChannelAnimation(node->GetScene(), old, newGeometry);
    ReplaceNodeAttribute(node, newGeometry);
    return true;
}

// Both geometries must already be attributes of the node, and the destination's weighted map must
// name this source and hold values, which is the state AddAlternateGeometry sets up. The checks
// all come before the first change, so false leaves the destination as it was.
bool KZelGeometryConverter::ConvertGeometryAnimation(KZelNode* node, KZelGeometry* source, KZelGeometry* destination)
{
    if (!node || !source || !destination || node->GetNodeAttributeIndex(source) < 0 ||
        node->GetNodeAttributeIndex(destination) < 0)
        return false;
    KZelGeometryWeightedMap* map = destination->GetSourceGeometryWeightedMap();
    if (!map || map->GetSourceGeometry() != source || !map->GetValues())
        return false;
    ConvertClusters(source, destination, map->GetValues());
    ConvertShapes(source, destination, map->GetValues());
    // Keys belong to channels, not to points, so this step needs no mapping. Channels made by
    // ConvertShapes are met again at the same indices.
    CopyBlendShapeChannelAnimation(node->GetScene(), source, destination);
    return true;
}

// The source must already be an attribute of the node and the destination must not be. Without a
// mapping the destination is just attached, and convertAnimation has no effect. With one, false
// can also come after the destination was attached, so it does not mean that the node is
// unchanged.
bool KZelGeometryConverter::AddAlternateGeometry(KZelNode* node, KZelGeometry* source, KZelGeometry* destination,
                                                 KZelWeightedMapping* mapping, bool convertAnimation)
{
    if (!node || !source || !destination || node->GetNodeAttributeIndex(source) < 0 ||
        node->GetNodeAttributeIndex(destination) >= 0)
        return false;
    node->AddNodeAttribute(destination);
    if (!mapping)
        return true;
    KZelGeometryWeightedMap* map = KZelGeometryWeightedMap::Create(mManager, "");
    if (!map) {
        // Nothing took the mapping over.
        ZelSdkFreeObject(mapping);
        return false;
    }
    map->SetValues(mapping);
    // Both connections are tried before the results are combined. Animation waits for both, since
    // ConvertGeometryAnimation finds the mapping through them.
    const bool fromSource = map->ConnectSrcObject(source);
    const bool toDestination = map->ConnectDstObject(destination);
    bool ok = fromSource && toDestination;
    if (ok && convertAnimation)
        ok = ConvertGeometryAnimation(node, source, destination);
    return ok;
}

} // namespace zelsdk_2012_0
