// Normals stored per polygon vertex turned into normals per control point by giving every
// polygon corner a control point of its own, with the skin clusters carried through a
// mapping between the old and the new points.

#include "geometry/conversion/kzelgeometryconverter.h"

#include "core/kzelmemoryallocator.h"
#include "core/kzelweightedmapping.h"
#include "geometry/conversion/kzelgeometryconverterinternal.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzellayer.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelskin.h"
#include "math/kzelxmatrix.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace zelsdk_2012_0 {

using namespace zelconversion;

namespace {

// Splits the control points of a mesh so that each polygon corner owns one, which lets normals
// stored per corner be read per control point. EmulateNormalsByPolygonVertex first checks the mesh
// and its target shapes without changing them, then moves layer values, points and skin weights to
// the new numbering, and rewrites the polygon corners after that. One index list drives the work:
// entry i names the old point that new point i comes from. For the skin the list is turned into a
// weighted mapping, which ConvertClusters combines with the weights of the old clusters.
typedef KZelLayerElement E;

/// Value i of the array becomes the old value indices[i] (zero for one outside the values).
void RemapValues(KZelLayerElementArray& array, const KArrayTemplate<int>& indices)
{
    const size_t size = KZelLayerElementArray::GetElementSize(array.GetDataType());
    const int count = array.GetCount();
    // Values are moved as raw bytes, so the element size must be known. A negative count would
    // become a huge size in the cast below.
    if (size == 0 || count < 0)
        return;
    // The old bytes are set aside because the array is resized and refilled in place, and one old
    // value may be wanted several times: values A, B, C with indices 2, 0, 2 become C, A, C.
    std::vector<unsigned char> old(static_cast<size_t>(count) * size);
    if (count > 0) {
        void* block = array.GetLocked(KZelLayerElementArray::eReadLock, array.GetDataType());
        if (!block)
            return;
        std::memcpy(old.data(), block, old.size());
        array.Release(&block, array.GetDataType());
    }
    const int n = indices.GetCount();
    std::vector<unsigned char> fresh(static_cast<size_t>(n) * size, 0);
    for (int i = 0; i < n; ++i) {
        const int from = indices[i];
        if (from >= 0 && from < count)
            std::memcpy(&fresh[static_cast<size_t>(i) * size], &old[static_cast<size_t>(from) * size], size);
    }
    array.Resize(n);
    // If the array did not take the new length, copying n values into it would run past its block.
    if (n == 0 || array.GetCount() != n)
        return;
    if (void* block = array.GetLocked(KZelLayerElementArray::eReadWriteLock, array.GetDataType())) {
        std::memcpy(block, fresh.data(), fresh.size());
        array.Release(&block, array.GetDataType());
    }
}

/// The element types that may map by control point; kind 6 is the diffuse channel's UVs
/// again, and user data is handled by its columns.
constexpr E::ELayerElementType kPointKinds[] = {E::eNormal,      E::eBinormal,     E::eTangent,    E::eMaterial,
                                                E::ePolygonGroup, E::eVertexColor,  E::eSmoothing,  E::eVertexCrease,
                                                E::eEdgeCrease,   E::eHole,         E::eVisibility};

/// Every element of the geometry that maps by control point, but the one given, follows the
/// points to their new places.
void RemapPointElements(KZelLayerContainer* geometry, const KZelLayerElement* skipped,
                        const KArrayTemplate<int>& indices)
{
    auto remap = [&](const KZelLayer* layer, const KSlot& slot) {
        const KZelLayerElement* element = layer->GetLayerElementOfType(slot.mType, slot.mUV);
        // Values stored per corner or per polygon need no move, since polygons and corners keep
        // their order and only the points are renumbered. The skipped element is the one whose
        // values already stand in corner order.
        if (!element || element == skipped || element->GetMappingMode() != E::eByVertice)
            return;
        if (KZelLayerElementArray* values = ValueArrayOf(element, ArraysOf(layer, slot), slot.mType))
            RemapValues(*values, indices);
    };
    for (int i = 0; i < geometry->GetLayerCount(); ++i) {
        KZelLayer* layer = geometry->GetLayer(i);
        if (!layer)
            continue;
        for (E::ELayerElementType type : kPointKinds)
            remap(layer, KSlot{type, false});
        for (int channel = E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX; channel <= E::LAYERELEMENT_TYPE_TEXTURE_END_INDEX;
             ++channel) {
            remap(layer, KSlot{static_cast<E::ELayerElementType>(channel), false});
            remap(layer, KSlot{static_cast<E::ELayerElementType>(channel), true});
        }
        KZelLayerElementUserData* userData = layer->GetUserData();
        if (!userData || userData->GetMappingMode() != E::eByVertice)
            continue;
        // With an index array just the indices follow the points; the columns they refer to keep
        // their values and their length. Without one, each column holds a value per point and has
        // to be moved itself.
        if (userData->GetReferenceMode() != E::eDirect) {
            RemapValues(userData->GetIndexArray(), indices);
            continue;
        }
        for (int column = 0; column < userData->GetDirectArrayCount(); ++column) {
            if (KZelLayerElementArray* values = userData->GetDirectArrayVoid(column))
                RemapValues(*values, indices);
        }
    }
}

/// The normals of the geometry's first layer that holds normals when their direct array
/// has count values; null otherwise.
KZelLayerElementNormal* NormalsWith(KZelLayerContainer* geometry, int count)
{
    KZelLayer* layer = geometry->GetLayer(0, E::eNormal);
    KZelLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
    return normals && normals->GetDirectArray().GetCount() == count ? normals : nullptr;
}

/// Every target shape of every channel of every blend shape.
std::vector<KZelShape*> TargetShapes(const KZelGeometry* geometry)
{
    // The null tests sit in the loop conditions, so a failed cast or an empty channel gives no
    // turns instead of ending the search.
    std::vector<KZelShape*> shapes;
    for (int b = 0; b < geometry->GetDeformerCount(KZelDeformer::eBlendShape); ++b) {
        auto* blendShape = KZelCheckedCast<KZelBlendShape>(geometry->GetDeformer(b, KZelDeformer::eBlendShape));
        for (int c = 0; blendShape && c < blendShape->GetBlendShapeChannelCount(); ++c) {
            KZelBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
            for (int t = 0; channel && t < channel->GetTargetShapeCount(); ++t) {
                if (KZelShape* shape = channel->GetTargetShape(t))
                    shapes.push_back(shape);
            }
        }
    }
    return shapes;
}

} // namespace

// New point i is a copy of old point indices[i], and an index outside the old points gives a zero
// vector. Points P0, P1, P2 with indices 0, 1, 2, 0, 2 become the five points P0, P1, P2, P0, P2.
void KZelGeometryConverter::DuplicateControlPoints(KArrayTemplate<KZelVector4>& points, KArrayTemplate<int>& indices)
{
    // This copy is both the source of the new points, as Clear empties the array, and the state to
    // go back to when Resize fails.
    const KArrayTemplate<KZelVector4> old(points);
    const int n = indices.GetCount();
    points.Clear();
    points.Resize(n);
    if (points.GetCount() != n) {
        // Out of memory: the points stay as they were.
        points = old;
        return;
    }
    for (int i = 0; i < n; ++i) {
        const int from = indices[i];
        points[i] = from >= 0 && from < old.GetCount() ? old[from] : KZelVector4(0.0, 0.0, 0.0, 0.0);
    }
}

// Each return of false comes before the first change, so a refused mesh and its shapes are as they
// were. Two triangles sharing an edge have 4 points and 6 corners; afterwards they have 6 points,
// the corners are numbered 0 to 5, and the two shared places are each held by two points.
bool KZelGeometryConverter::EmulateNormalsByPolygonVertex(KZelMesh* mesh)
{
    if (!mesh)
        return false;
    const int n = mesh->GetPolygonVertexCount();
    const int oldCount = mesh->GetControlPointsCount();
    KZelLayerElementNormal* normals = NormalsWith(mesh, n);
    if (!normals)
        return false;
    KArrayTemplate<int> indices;
    indices.Resize(n);
    const int* vertices = mesh->GetPolygonVertices();
    if (indices.GetCount() != n)
        return false;
    for (int i = 0; i < n; ++i) {
        // A corner outside the points would otherwise turn into a point at the origin in
        // DuplicateControlPoints, so the mesh is refused here.
        if (vertices[i] < 0 || vertices[i] >= oldCount)
            return false;
        indices[i] = vertices[i];
    }
    const std::vector<KZelShape*> shapes = TargetShapes(mesh);
    std::vector<KZelLayerElementNormal*> shapeNormals;
    for (KZelShape* shape : shapes) {
        // The same index list is applied to the shapes, so each must have as many points as the
        // mesh and one normal per corner. One shape that does not fit stops the whole conversion.
        shapeNormals.push_back(shape->GetControlPointsCount() == oldCount ? NormalsWith(shape, n) : nullptr);
        if (!shapeNormals.back())
            return false;
    }

    // Brings one geometry, mesh or target shape, to the new numbering. Its normals need no move:
    // value i belongs to corner i, and corner i is about to own point i, so a change of mapping
    // mode is enough.
    auto duplicate = [&](KZelGeometryBase* geometry, KZelLayerElementNormal* geometryNormals) {
        RemapPointElements(geometry, geometryNormals, indices);
        geometryNormals->SetMappingMode(E::eByVertice);
        const KZelVector4* current = geometry->GetControlPoints();
        KArrayTemplate<KZelVector4> points;
        // The points are gathered before InitControlPoints sets up the geometry for the new count,
        // and written back after it.
        for (int i = 0; current && i < geometry->GetControlPointsCount(); ++i)
            points.Add(current[i]);
        DuplicateControlPoints(points, indices);
        geometry->InitControlPoints(points.GetCount());
        if (KZelVector4* fresh = geometry->GetControlPoints())
            std::memcpy(static_cast<void*>(fresh), points.GetArray(), sizeof(KZelVector4) * points.GetCount());
    };
    duplicate(mesh, normals);
    for (size_t s = 0; s < shapes.size(); ++s)
        duplicate(shapes[s], shapeNormals[s]);

    KArrayTemplate<KZelCluster*> oldClusters;
    if (auto* skin = KZelCheckedCast<KZelSkin>(mesh->GetDeformer(0, KZelDeformer::eSkin))) {
        // Cluster 0 is taken each time because a removal brings the next one to the front. The
        // break ends the loop when a removal fails, as the count would then never reach zero.
        while (skin->GetClusterCount() > 0) {
            KZelCluster* cluster = skin->GetCluster(0);
            if (!cluster || !skin->RemoveCluster(cluster))
                break;
            oldClusters.Add(cluster);
        }
        // Old point indices[i] is tied to new point i with weight 1, so a point used by three
        // corners passes its full skin weight to three new points.
        KZelWeightedMapping mapping(oldCount, n);
        for (int i = 0; i < n; ++i)
            mapping.Add(indices[i], i, 1.0);
        KArrayTemplate<KZelCluster*> newClusters;
        ConvertClusters(oldClusters, oldCount, newClusters, n, &mapping);
        for (int i = 0; i < newClusters.GetCount(); ++i)
            skin->AddCluster(newClusters[i]);
    }
    // The edge table was made for the old point numbers, which are about to disappear from the
    // corners.
    mesh->DropEdgeTable();
    int* corners = mesh->GetPolygonVertices();
    for (int i = 0; i < n; ++i)
        corners[i] = i;
    // The old clusters are destroyed after ConvertClusters has read their links, matrices and
    // weights.
    for (int i = 0; i < oldClusters.GetCount(); ++i)
        oldClusters[i]->Destroy();
    return true;
}

// ---------------------------------------------------------------------------------------
// Clusters

void KZelGeometryConverter::ConvertClusters(const KArrayTemplate<KZelCluster*>& sourceClusters, int sourceCount,
                                            KArrayTemplate<KZelCluster*>& newClusters, int /*destinationCount*/,
                                            KZelWeightedMapping* mapping)
{
    // The link mode of the first cluster is applied to all the new ones, so without a first
    // cluster there is nothing to go by and newClusters stays as it was.
    if (sourceClusters.GetCount() == 0 || !mapping || !sourceClusters[0])
        return;
    const KZelCluster::ELinkMode mode = sourceClusters[0]->GetLinkMode();
    // Normalizing over the destination side relates to the weights that arrive at one new point,
    // so a point fed by several old ones gets a weighted mean of them and not a sum.
    mapping->Normalize(KZelWeightedMapping::eDestination, true);
    KZelWeightedMapping clusterToSource(sourceClusters.GetCount(), sourceCount);
    BuildClusterToSourceMapping(sourceClusters, &clusterToSource);
    // In this mapping the clusters are the source side and the old points the destination side, so
    // the weights are evened out per point across the clusters. That is why the new clusters can
    // be marked eTotalOne further down.
    if (mode == KZelCluster::eNormalize)
        clusterToSource.Normalize(KZelWeightedMapping::eDestination, true);
    for (int i = 0; i < sourceClusters.GetCount(); ++i) {
        KZelCluster* source = sourceClusters[i];
        KZelCluster* cluster = source ? KZelCluster::Create(mManager, "") : nullptr;
        // A cluster that is skipped still keeps its number i in clusterToSource, so the later ones
        // go on finding their own weights.
        if (!cluster)
            continue;
        cluster->SetLink(source->GetLink());
        cluster->SetAssociateModel(source->GetAssociateModel());
        cluster->SetUserData(source->GetUserDataID(), source->GetUserData());
        cluster->SetLinkMode(mode == KZelCluster::eNormalize ? KZelCluster::eTotalOne : mode);
        KZelXMatrix matrix;
        cluster->SetTransformMatrix(source->GetTransformMatrix(matrix));
        cluster->SetTransformLinkMatrix(source->GetTransformLinkMatrix(matrix));
        cluster->SetTransformAssociateModelMatrix(source->GetTransformAssociateModelMatrix(matrix));
        ConvertCluster(i, &clusterToSource, mapping, cluster);
        newClusters.Add(cluster);
    }
}

// Multiplies the two mappings: the weight of a new point is the sum, over the old points, of
// cluster weight times mapping weight, each taken as a positive amount. With old points weighted
// 0.8 and 0.2 in the cluster and each feeding the new point by 0.5, the result is 0.4 + 0.1 = 0.5.
void KZelGeometryConverter::ConvertCluster(int clusterIndex, KZelWeightedMapping* clusterToSource,
                                           KZelWeightedMapping* sourceToDestination, KZelCluster* cluster)
{
    if (!clusterToSource || !sourceToDestination || !cluster)
        return;
    const KZelWeightedMapping::ESet from = KZelWeightedMapping::eSource;
    const int destinations = sourceToDestination->GetElementCount(KZelWeightedMapping::eDestination);
    // The sums are gathered in a full array first, because several old points may reach the same
    // new point and the cluster should get one entry for it.
    std::vector<double> weights(static_cast<size_t>(destinations > 0 ? destinations : 0), 0.0);
    for (int r = 0; r < clusterToSource->GetRelationCount(from, clusterIndex); ++r) {
        const KZelWeightedMapping::KElement point = clusterToSource->GetRelation(from, clusterIndex, r);
        for (int s = 0; s < sourceToDestination->GetRelationCount(from, point.mIndex); ++s) {
            const KZelWeightedMapping::KElement vertex = sourceToDestination->GetRelation(from, point.mIndex, s);
            if (vertex.mIndex >= 0 && vertex.mIndex < destinations)
                weights[static_cast<size_t>(vertex.mIndex)] += std::fabs(point.mWeight * vertex.mWeight);
        }
    }
    for (int v = 0; v < destinations; ++v) {
        // Points the cluster does not influence are left out instead of being listed with weight
        // 0.
        if (weights[static_cast<size_t>(v)] != 0.0)
            cluster->AddControlPointIndex(v, weights[static_cast<size_t>(v)]);
    }
}

void KZelGeometryConverter::BuildClusterToSourceMapping(const KArrayTemplate<KZelCluster*>& clusters,
                                                        KZelWeightedMapping* clusterToSource)
{
    // The position of a cluster in the array becomes its source index, and ConvertCluster looks it
    // up by that same number. A null or empty cluster adds no relations but still uses up its
    // position.
    for (int i = 0; clusterToSource && i < clusters.GetCount(); ++i) {
        const KZelCluster* cluster = clusters[i];
        const int count = cluster ? cluster->GetControlPointIndicesCount() : 0;
        const int* points = count > 0 ? cluster->GetControlPointIndices() : nullptr;
        const double* weights = count > 0 ? cluster->GetControlPointWeights() : nullptr;
        // Points outside the source are refused by the mapping, and so skipped.
        for (int j = 0; points && weights && j < count; ++j)
            clusterToSource->Add(i, points[j], weights[j]);
    }
}

} // namespace zelsdk_2012_0
