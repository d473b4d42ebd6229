// Conversions between smoothing per edge (hard or smooth) and smoothing groups per polygon,
// and edge smoothing derived from the normals.

#include "geometry/conversion/kzelgeometryconverter.h"

#include "core/kredblacktree.h"
#include "geometry/kzellayer.h"
#include "geometry/kzelmesh.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// Converts smoothing between one hard or smooth value per edge and one mask of groups per polygon,
// and derives edge values from the normals. The first two conversions read the element, combine
// its values with an adjacency of edges and polygons, and rewrite the same element under the other
// mapping. From masks to edges a bitwise AND is enough, while the way back needs KGroupBuilder to
// spread groups over regions of polygons. The conversion from normals matches the corners on both
// sides of each edge and puts a new smoothing element on the layer. In edge values 0 is hard and
// anything else is smooth.
typedef KZelLayerElement E;

/// The groups a polygon can be in: one per bit of its mask.
constexpr int kGroupCount = 32;

/// Which polygons each edge joins and which edges each polygon has.
struct KAdjacency
{
    // The lists of all edges lie end to end, and edge e owns the entries from mEdgeOffsets[e] up
    // to, but not including, mEdgeOffsets[e + 1]. Offsets 0, 2, 3 mean that edge 0 has entries 0
    // and 1 and edge 1 has entry 2. The polygon lists work the same way.
    std::vector<int> mEdgeOffsets;
    std::vector<int> mEdgePolygons;
    std::vector<int> mPolygonOffsets;
    std::vector<int> mPolygonEdges;

    // There is one offset more than there are edges, so the counts mean something only after
    // BuildAdjacency has filled the offsets.
    int EdgeCount() const { return static_cast<int>(mEdgeOffsets.size()) - 1; }
    int PolygonCount() const { return static_cast<int>(mPolygonOffsets.size()) - 1; }
    template <typename Visit>
    void ForEachPolygonOf(int edge, Visit visit) const
    {
        for (int i = mEdgeOffsets[static_cast<size_t>(edge)]; i < mEdgeOffsets[static_cast<size_t>(edge) + 1]; ++i)
            visit(mEdgePolygons[static_cast<size_t>(i)]);
    }
    template <typename Visit>
    void ForEachEdgeOf(int polygon, Visit visit) const
    {
        const size_t p = static_cast<size_t>(polygon);
        for (int i = mPolygonOffsets[p]; i < mPolygonOffsets[p + 1]; ++i)
            visit(mPolygonEdges[static_cast<size_t>(i)]);
    }
};

/// The mesh's edges (built when it has none) and their polygons; false when memory runs out.
bool BuildAdjacency(KZelMesh* mesh, KAdjacency& adjacency)
{
    // The edges have to exist before the component maps are computed and before their number is
    // read.
    if (mesh->GetMeshEdgeCount() == 0)
        mesh->BuildMeshEdgeArray();
    KZelMesh::KZelComponentMap edgeToPolygons;
    KZelMesh::KZelComponentMap polygonToEdges;
    mesh->ComputeComponentMaps(edgeToPolygons, polygonToEdges);
    const int edges = mesh->GetMeshEdgeCount();
    const int polygons = mesh->GetPolygonCount();
    // Each offset array must have one entry more than its items; another length means the map was
    // not completed, and reading offsets[edges] would go out of bounds.
    if (edgeToPolygons.mOffsets.GetCount() != edges + 1 || polygonToEdges.mOffsets.GetCount() != polygons + 1)
        return false;
    const int* offsets = edgeToPolygons.mOffsets.GetArray();
    const int* data = edgeToPolygons.mData.GetArray();
    adjacency.mEdgeOffsets.assign(offsets, offsets + edges + 1);
    adjacency.mEdgePolygons.assign(data, data + offsets[edges]);
    // A polygon's slots are as many as its corners; only those its edges filled count.
    std::vector<int> touched(static_cast<size_t>(polygons), 0);
    // Counts how often each polygon is listed by an edge, which is the number of its slots that
    // were really filled. A quad listed by three edges has a fourth slot whose content must not be
    // taken for an edge.
    for (int polygon : adjacency.mEdgePolygons)
        ++touched[static_cast<size_t>(polygon)];
    adjacency.mPolygonOffsets.assign(1, 0);
    for (int p = 0; p < polygons; ++p) {
        const int first = polygonToEdges.mOffsets[p];
        const int slots = std::min(touched[static_cast<size_t>(p)], polygonToEdges.mOffsets[p + 1] - first);
        for (int i = 0; i < slots; ++i)
            adjacency.mPolygonEdges.push_back(polygonToEdges.mData[first + i]);
        // The offsets are rebuilt while the entries are added, because dropping unfilled slots
        // moves the later polygons forward.
        adjacency.mPolygonOffsets.push_back(static_cast<int>(adjacency.mPolygonEdges.size()));
    }
    return true;
}

/// The layer's smoothing element when it maps as required with direct values and can be
/// rewritten; null otherwise.
KZelLayerElementSmoothing* SmoothingOf(KZelMesh* mesh, int layerIndex, E::EMappingMode mapping)
{
    KZelLayer* layer = mesh ? mesh->GetLayer(layerIndex, E::eSmoothing) : nullptr;
    KZelLayerElementSmoothing* smoothing = layer ? layer->GetSmoothing() : nullptr;
    if (!smoothing || smoothing->GetMappingMode() != mapping || smoothing->GetReferenceMode() != E::eDirect ||
        smoothing->GetDirectArray().IsInUse())
        return nullptr;
    return smoothing;
}

std::vector<int> ReadValues(const KZelLayerElementArrayTemplate<int>& array, int count)
{
    // The count comes from the adjacency and not from the array, so the result can be indexed by
    // any polygon or edge number.
    std::vector<int> values(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        values[static_cast<size_t>(i)] = array.GetAt(i);
    return values;
}

/// The element's values become the given ones under the new mapping.
void Rewrite(KZelLayerElementSmoothing* smoothing, E::EMappingMode mapping, const std::vector<int>& values)
{
    KZelLayerElementArrayTemplate<int>& array = smoothing->GetDirectArray();
    smoothing->SetMappingMode(mapping);
    array.Clear();
    array.Resize(static_cast<int>(values.size()));
    if (values.empty())
        return;
    if (int* block = array.GetLocked(KZelLayerElementArray::eReadWriteLock)) {
        std::copy(values.begin(), values.end(), block);
        array.Release(&block);
    }
}

/// Smoothing groups grown region by region over the smooth edges.
class KGroupBuilder
{
public:
    // Adjacency and edge values are kept as references, so both must outlive the builder. A region
    // of -1 marks a polygon that has not been placed yet.
    KGroupBuilder(const KAdjacency& adjacency, const std::vector<int>& edgeValues)
        : mAdjacency(adjacency), mEdgeValues(edgeValues), mMasks(static_cast<size_t>(adjacency.PolygonCount()), 0),
          mProcessed(mMasks.size(), 0), mQueued(mMasks.size(), 0), mRegionOf(mMasks.size(), -1)
    {
    }

    /// False when a region finds no group left.
    bool Build()
    {
        // When s is reached, all polygons before it are processed. One that GrowRegion turns away
        // therefore has a higher index, and the loop still comes to it.
        for (int s = 0; s < mAdjacency.PolygonCount(); ++s) {
            if (!mProcessed[static_cast<size_t>(s)] && !GrowRegion(s))
                return false;
        }
        return true;
    }
    /// The masks as the element stores them.
    std::vector<int> Masks() const
    {
        std::vector<int> masks(mMasks.size());
        for (size_t p = 0; p < mMasks.size(); ++p)
            masks[p] = static_cast<int>(mMasks[p]);
        return masks;
    }

    /// Gives polygon q the group unless a polygon across one of its hard edges has it.
    bool TryAddSmoothingGroup(int bit, int q)
    {
        const uint32_t group = 1u << bit;
        if (mMasks[static_cast<size_t>(q)] & group)
            return true;
        // Two polygons with a common group count as smooth across their edge, so giving q a group
        // that a hard neighbour holds would lose the hard edge.
        bool taken = false;
        mAdjacency.ForEachEdgeOf(q, [&](int edge) {
            if (mEdgeValues[static_cast<size_t>(edge)] != 0)
                return;
            mAdjacency.ForEachPolygonOf(edge, [&](int r) {
                if (r != q && (mMasks[static_cast<size_t>(r)] & group))
                    taken = true;
            });
        });
        if (taken)
            return false;
        mMasks[static_cast<size_t>(q)] |= group;
        return true;
    }

private:
    // Collects the polygons reachable from s over smooth edges, gives them one group that no hard
    // neighbour from an earlier region has, and then joins them to earlier regions through shared
    // groups. If A and B meet at a hard edge and each has a smooth edge elsewhere, A gets mask 1,
    // and B finds bit 0 forbidden and gets mask 2.
    bool GrowRegion(int s)
    {
        bool isolated = true;
        uint32_t forbidden = 0;
        std::vector<int> region;
        std::vector<std::pair<int, int>> pending;
        std::vector<int> stack(1, s);
        std::vector<int> queued;
        while (!stack.empty()) {
            const int c = stack.back();
            stack.pop_back();
            region.push_back(c);
            mProcessed[static_cast<size_t>(c)] = 1;
            mRegionOf[static_cast<size_t>(c)] = s;
            bool conflict = false;
            // The groups of the hard neighbours are kept apart until the polygon is accepted; one
            // that is turned away must not forbid groups to the region.
            uint32_t bits = 0;
            std::vector<int> smooth;
            mAdjacency.ForEachEdgeOf(c, [&](int edge) {
                if (mEdgeValues[static_cast<size_t>(edge)] != 0) {
                    isolated = false;
                    smooth.push_back(edge);
                    return;
                }
                mAdjacency.ForEachPolygonOf(edge, [&](int q) {
                    if (q == c || !mProcessed[static_cast<size_t>(q)])
                        return;
                    // The region's masks are set only after it is complete, so a hard edge inside
                    // it cannot be seen from the masks. The region number shows it.
                    conflict = conflict || mRegionOf[static_cast<size_t>(q)] == s;
                    bits |= mMasks[static_cast<size_t>(q)];
                });
            });
            if (conflict) {
                // Hard against its own region: it starts a region of its own later.
                region.pop_back();
                mProcessed[static_cast<size_t>(c)] = 0;
                mRegionOf[static_cast<size_t>(c)] = -1;
                continue;
            }
            forbidden |= bits;
            for (int edge : smooth) {
                mAdjacency.ForEachPolygonOf(edge, [&](int q) {
                    if (mQueued[static_cast<size_t>(q)])
                        return;
                    // A smooth neighbour placed earlier cannot join the region, so the pair is
                    // noted and gets a common group at the end. The seed also turns up here, as it
                    // never has the queued flag; that does no harm, because it holds group b by
                    // then and the pair settles on b.
                    if (mProcessed[static_cast<size_t>(q)]) {
                        pending.emplace_back(q, c);
                        return;
                    }
                    stack.push_back(q);
                    mQueued[static_cast<size_t>(q)] = 1;
                    queued.push_back(q);
                });
            }
        }
        // The flags are cleared after the growth and not during it, so a polygon turned away is
        // not pushed again in this region but is free for a later one.
        for (int q : queued)
            mQueued[static_cast<size_t>(q)] = 0;
        // A seed without a smooth edge keeps mask 0, so it shares no group with a neighbour and
        // uses none up.
        if (isolated)
            return true;
        // With groups 0, 1 and 3 forbidden, the mask is 1011 in binary, the lowest free group is 2
        // and each polygon of the region gets mask 4.
        const int b = LowestFree(forbidden);
        if (b < 0)
            return false;
        for (int polygon : region)
            mMasks[static_cast<size_t>(polygon)] = 1u << b;
        for (const std::pair<int, int>& pair : pending) {
            int d = -1;
            for (int bit = 0; bit < kGroupCount && d < 0; ++bit) {
                // The group must be free for the whole region and acceptable to the earlier
                // polygon, which either has it already or may take it. The search starts at the
                // lowest bit, so group b is tried first.
                if (!(forbidden & (1u << bit)) && TryAddSmoothingGroup(bit, pair.first))
                    d = bit;
            }
            if (d < 0)
                return false;
            mMasks[static_cast<size_t>(pair.second)] |= 1u << d;
        }
        return true;
    }

    static int LowestFree(uint32_t forbidden)
    {
        for (int bit = 0; bit < kGroupCount; ++bit) {
            if (!(forbidden & (1u << bit)))
                return bit;
        }
        return -1;
    }

    const KAdjacency& mAdjacency;
    const std::vector<int>& mEdgeValues;
    std::vector<uint32_t> mMasks;
    std::vector<char> mProcessed;
    std::vector<char> mQueued;
    std::vector<int> mRegionOf;
};

/// An edge's pair of control points, first then second.
struct KPointPairOrder
{
    // Orders by the first point and then by the second, so the pairs (2, 5) and (5, 2) are
    // different keys. That is why MeetCorners looks up both directions.
    int operator()(const KPair<int, int>& a, const KPair<int, int>& b) const
    {
        if (a.mFirst != b.mFirst)
            return a.mFirst < b.mFirst ? -1 : 1;
        return a.mSecond < b.mSecond ? -1 : (a.mSecond > b.mSecond ? 1 : 0);
    }
};
typedef KMap<KPair<int, int>, int, KPointPairOrder> KEdgeMap;

/// The corners on each side of an edge: the first two polygons met along it.
struct KEdgeSides
{
    // Slot 0 belongs to the first polygon met and slot 1 to the second; mFirst holds their corners
    // at the edge's first point and mSecond those at its second.
    int mFirst[2] = {0, 0};
    int mSecond[2] = {0, 0};
    /// 3 stands for three polygons or more.
    int mCount = 0;

    void Meet(int atFirstPoint, int atSecondPoint)
    {
        if (mCount < 2) {
            mFirst[mCount] = atFirstPoint;
            mSecond[mCount] = atSecondPoint;
        }
        // The count stops at 3, so a test for exactly 2 tells ordinary inner edges from borders
        // and from edges with more polygons.
        mCount = std::min(mCount + 1, 3);
    }
};

/// The edge-to-corner slots of every edge; false when the edge map cannot be made.
bool MeetCorners(KZelMesh* mesh, std::vector<KEdgeSides>& sides)
{
    const int edges = mesh->GetMeshEdgeCount();
    KEdgeMap map;
    mesh->BeginGetMeshEdgeVertices();
    bool ok = true;
    for (int e = 0; e < edges && ok; ++e) {
        int a = -1;
        int b = -1;
        mesh->GetMeshEdgeVertices(e, a, b);
        // A failed insertion ends the loop through its condition and not by a return, so that
        // EndGetMeshEdgeVertices still follows its Begin call.
        ok = map.Insert(KPair<int, int>(a, b), e).mFirst != nullptr;
    }
    mesh->EndGetMeshEdgeVertices();
    if (!ok)
        return false;
    sides.assign(static_cast<size_t>(edges), KEdgeSides());
    const int* vertices = mesh->GetPolygonVertices();
    for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
        const int first = mesh->GetPolygonVertexIndex(p);
        const int size = mesh->GetPolygonSize(p);
        for (int k = 0; k < size; ++k) {
            const int j = first + k;
            // The last corner is joined to the first one: in a quad starting at corner 8, k = 3
            // gives corner 11 and next = 8 + 4 % 4 = 8.
            const int next = first + (k + 1) % size;
            const int a = vertices[j];
            const int b = vertices[next];
            if (const KEdgeMap::RecordType* found = map.Find(KPair<int, int>(a, b)))
                sides[static_cast<size_t>(found->GetValue())].Meet(j, next);
            else if (const KEdgeMap::RecordType* reversed = map.Find(KPair<int, int>(b, a)))
                sides[static_cast<size_t>(reversed->GetValue())].Meet(next, j);
        }
    }
    return true;
}

/// Whether the two polygons along an edge have the same normals at both its ends.
bool SameNormals(const KEdgeSides& side, const KZelVector4* normals, int normalCount,
                 const KZelLayerElementArrayTemplate<int>* indices)
{
    // Finds the normal of a corner, through the index array if there is one. A corner without a
    // valid entry gets the zero vector, so two such corners compare as equal.
    auto normal = [&](int polygonVertex) {
        const int at = indices ? (polygonVertex < indices->GetCount() ? indices->GetAt(polygonVertex) : -1)
                               : polygonVertex;
        return at >= 0 && at < normalCount ? normals[at] : KZelVector4(0.0, 0.0, 0.0, 0.0);
    };
    return normal(side.mFirst[0]) == normal(side.mFirst[1]) && normal(side.mSecond[0]) == normal(side.mSecond[1]);
}

} // namespace

// An edge is smooth when its polygons have a group in common: masks 3 and 6 share bit 1 and give
// 1, masks 1 and 2 share none and give 0.
bool KZelGeometryConverter::ComputeEdgeSmoothingFromPolygonSmoothing(KZelMesh* mesh, int layerIndex) const
{
    KZelLayerElementSmoothing* smoothing = SmoothingOf(mesh, layerIndex, E::eByPolygon);
    KAdjacency adjacency;
    if (!smoothing || !BuildAdjacency(mesh, adjacency))
        return false;
    const std::vector<int> masks = ReadValues(smoothing->GetDirectArray(), adjacency.PolygonCount());
    std::vector<int> values(static_cast<size_t>(adjacency.EdgeCount()), 1);
    for (int e = 0; e < adjacency.EdgeCount(); ++e) {
        // Starting with all bits set lets the first polygon's mask pass unchanged. A border edge
        // thus depends on its one polygon and is hard for mask 0, while an edge without polygons
        // is smooth.
        int shared = ~0;
        bool any = false;
        adjacency.ForEachPolygonOf(e, [&](int polygon) {
            shared &= masks[static_cast<size_t>(polygon)];
            any = true;
        });
        values[static_cast<size_t>(e)] = !any || shared != 0 ? 1 : 0;
    }
    Rewrite(smoothing, E::eByEdge, values);
    return true;
}

bool KZelGeometryConverter::ComputePolygonSmoothingFromEdgeSmoothing(KZelMesh* mesh, int layerIndex) const
{
    KZelLayerElementSmoothing* smoothing = SmoothingOf(mesh, layerIndex, E::eByEdge);
    KAdjacency adjacency;
    if (!smoothing || !BuildAdjacency(mesh, adjacency))
        return false;
    const std::vector<int> edgeValues = ReadValues(smoothing->GetDirectArray(), adjacency.EdgeCount());
    KGroupBuilder groups(adjacency, edgeValues);
    // The element is rewritten only after the groups are complete, so when they run out it keeps
    // its values per edge.
    if (!groups.Build())
        return false;
    Rewrite(smoothing, E::eByPolygon, groups.Masks());
    return true;
}

bool KZelGeometryConverter::ComputeEdgeSmoothingFromNormals(KZelMesh* mesh) const
{
    KZelLayer* normalLayer = mesh ? mesh->GetLayer(0, E::eNormal) : nullptr;
    KZelLayerElementNormal* normals = normalLayer ? normalLayer->GetNormals() : nullptr;
    // The corners must lead to a normal directly or through an index array, and the normals must
    // be stored per corner or per control point; other layouts are refused before anything is
    // created.
    if (!normals || normals->GetReferenceMode() == E::eIndex ||
        (normals->GetMappingMode() != E::eByPolygonVertex && normals->GetMappingMode() != E::eByVertice))
        return false;
    if (mesh->GetMeshEdgeCount() == 0)
        mesh->BuildMeshEdgeArray();
    const int edges = mesh->GetMeshEdgeCount();

    KZelLayerElementSmoothing* smoothing = KZelLayerElementSmoothing::Create(mesh, "");
    KZelLayer* target = mesh->GetLayer(0, E::eSmoothing);
    // The values go to the first layer that has smoothing or, if there is none, to the first layer
    // of the mesh.
    if (!smoothing || !(target || (target = mesh->GetLayer(0))))
        return false;
    smoothing->SetMappingMode(E::eByEdge);
    KZelLayerElementArrayTemplate<int>& values = smoothing->GetDirectArray();
    values.Resize(edges);
    if (KZelLayerElementSmoothing* old = target->GetSmoothing())
        old->Clear();
    target->SetSmoothing(smoothing);
    if (edges == 0)
        return true;

    std::vector<KEdgeSides> sides;
    const bool byPoint = normals->GetMappingMode() == E::eByVertice;
    // The corner lookup is needed just for normals per corner. With one normal per control point,
    // both polygons read the same one and every edge is smooth.
    if (!byPoint && !MeetCorners(mesh, sides))
        return false;
    int* block = values.GetLocked(KZelLayerElementArray::eReadWriteLock);
    if (!block)
        return false;
    if (byPoint) {
        std::fill(block, block + edges, 1);
        values.Release(&block);
        return true;
    }
    KZelLayerElementArrayTemplate<KZelVector4>& direct = normals->GetDirectArray();
    // A count of -1 tells of a writer holding the normals.
    const int normalCount = direct.GetCount();
    KZelVector4* read = normalCount > 0 ? direct.GetLocked(KZelLayerElementArray::eReadLock) : nullptr;
    // The block of edge values is already locked here, so it has to be released before leaving.
    // With no normals at all the read lock is not taken, and a null read is then no failure.
    if (normalCount < 0 || (normalCount > 0 && !read)) {
        values.Release(&block);
        return false;
    }
    const KZelLayerElementArrayTemplate<int>* indices =
        normals->GetReferenceMode() == E::eIndexToDirect ? &normals->GetIndexArray() : nullptr;
    for (int e = 0; e < edges; ++e) {
        const KEdgeSides& side = sides[static_cast<size_t>(e)];
        // Border edges and edges with three or more polygons are hard, whatever their normals. An
        // edge with two polygons is smooth only if the normals agree at both ends.
        block[e] = side.mCount == 2 && SameNormals(side, read, normalCount, indices) ? 1 : 0;
    }
    if (read)
        direct.Release(&read);
    values.Release(&block);
    return true;
}

} // namespace zelsdk_2012_0
