/*
 * Gives polygon corners control points of their own, folds coincident points back together, and
 * finds or removes polygons that name a point more than once. Splitting first records what the
 * corners read under the old numbering, then grows the point array and writes the records to
 * clusters, normals, UVs, edges and blend shape targets. Merging works in two steps: one method
 * fills a list that names a representative for each point, and the other checks that list and
 * renumbers everything that refers to points. Both directions depend on reading old values before
 * the arrays holding them are resized or rewritten. The polygon checks share one test and differ
 * in how they treat corners whose point lies outside the mesh.
 */
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzellayer.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelmeshinternal.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelskin.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

typedef KZelLayerElement E;

/// Points closer than this are one point.
const double kMergeDistance = 1e-4;
/// Polygons up to this size are searched for a repeated point pair by pair.
const int kPairwiseCorners = 16;

bool Within(int index, int count) { return index >= 0 && index < count; }

// Passes the non-null clusters of the geometry's skins to visit. A null skin ends the inner loop
// at once through its condition, so GetCluster is not called on it.
template <typename F>
void ForEachCluster(KZelGeometry& geometry, F visit)
{
    for (int s = 0; s < geometry.GetDeformerCount(KZelDeformer::eSkin); ++s) {
        KZelSkin* skin = static_cast<KZelSkin*>(geometry.GetDeformer(s, KZelDeformer::eSkin));
        for (int c = 0; skin && c < skin->GetClusterCount(); ++c) {
            if (KZelCluster* cluster = skin->GetCluster(c))
                visit(*cluster);
        }
    }
}

// The same walk one level deeper, from blend shape to channel to target shape, with the null tests
// again placed in the loop conditions.
template <typename F>
void ForEachTarget(KZelGeometry& geometry, F visit)
{
    for (int b = 0; b < geometry.GetDeformerCount(KZelDeformer::eBlendShape); ++b) {
        KZelBlendShape* blendShape = static_cast<KZelBlendShape*>(geometry.GetDeformer(b, KZelDeformer::eBlendShape));
        for (int c = 0; blendShape && c < blendShape->GetBlendShapeChannelCount(); ++c) {
            KZelBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
            for (int t = 0; channel && t < channel->GetTargetShapeCount(); ++t) {
                if (KZelShape* shape = channel->GetTargetShape(t))
                    visit(*shape);
            }
        }
    }
}

/// The value an element read by control point gives a point; the default when none.
template <typename T>
T PointValue(const KZelLayerElementTemplate<T>* element, int point, T fallback = T())
{
    if (!element)
        return fallback;
    // Both steps are range checked, so a short index array or an index past the values gives the
    // fallback. With indices {0, 0, 1, 1}, point 3 reads index 1 and returns the second direct
    // value.
    int index = point;
    if (element->GetReferenceMode() != E::eDirect) {
        if (!Within(index, element->GetIndexArray().GetCount()))
            return fallback;
        index = element->GetIndexArray().GetAt(index);
    }
    return Within(index, element->GetDirectArray().GetCount()) ? element->GetDirectArray().GetAt(index) : fallback;
}

/// Removes the marked control points of a geometry and their entries in every element of
/// its layers that maps by control point, but skip.
void RemovePointsOf(KZelGeometryBase& geometry, const KZelMeshMarks& marks, const KZelLayerElement* skip)
{
    KZelVector4* positions = geometry.GetControlPoints();
    const int count = geometry.GetControlPointsCount();
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        // Packs the kept points towards the front in place; kept cannot pass i, so no position is
        // overwritten before it is read. Marks {0, 1, 0} turn A, B, C into A, C. Points past the
        // end of the marks are kept.
        if (static_cast<size_t>(i) >= marks.size() || !marks[static_cast<size_t>(i)])
            positions[kept++] = positions[i];
    }
    geometry.SetControlPointCount(kept);
    for (int l = 0; l < geometry.GetLayerCount(); ++l) {
        KZelLayer* layer = geometry.GetLayer(l);
        for (int type = E::eNormal; type <= E::LAYERELEMENT_TYPE_TEXTURE_END_INDEX; ++type) {
            // Slot 6 repeats channel 14's UVs; the channels are read through their UV slots.
            if (type == E::eUVSet)
                continue;
            KZelLayerElement* element = layer->GetLayerElementOfType(static_cast<E::ELayerElementType>(type), true);
            if (element && element != skip && element->GetMappingMode() == E::eByVertice)
                ZelRemoveMarkedEntries(element, marks);
        }
    }
}

/// The working record of one polygon vertex while points are split.
struct SplitRecord
{
    // The corner's position in mPolygonVertices, which is where its new point index is written
    // back.
    int mPolygonVertex;
    // The point the corner named before the split.
    int mSource;
    // The point the corner names afterwards: the source itself for its first use, otherwise a new
    // index at or above the old point count.
    int mPoint;
    KZelVector4 mNormal;
    KZelVector2 mUV;
    // The edge found for the side that starts at this corner, or -1 when there is none or the mesh
    // has no edges.
    int mEdge;
};

/// The records grouped by the point they were split from: group i is mOrder[mStart[i]] to
/// mOrder[mStart[i + 1] - 1], in polygon-vertex order; its first keeps the point.
struct SplitGroups
{
    std::vector<SplitRecord> mRecords;
    // Holds one entry more than there are points, so the end of the last group can be read like
    // the others. While records are collected it holds use counts, shifted by one.
    std::vector<int> mStart;
    std::vector<int> mOrder;

    const SplitRecord& At(int position) const
    {
        return mRecords[static_cast<size_t>(mOrder[static_cast<size_t>(position)])];
    }
    int Begin(int point) const { return mStart[static_cast<size_t>(point)]; }
    int End(int point) const { return mStart[static_cast<size_t>(point) + 1]; }
};

/// A target whose points stand for the mesh's points one for one takes the split points'
/// copies at their new indices.
void SplitDenseTarget(KZelShape& shape, const SplitGroups& groups, int points, int total)
{
    const int count = shape.GetControlPointsCount();
    // Positions, normals and UVs are copied out first, because the arrays they come from are set
    // up again below at the larger size.
    const std::vector<KZelVector4> positions(shape.GetControlPoints(), shape.GetControlPoints() + count);
    KZelLayer* layer = shape.GetLayer(0);
    const KZelLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
    KZelLayerElementUV* uvs = layer ? layer->GetUVs(E::eDiffuseTextures) : nullptr;
    std::vector<KZelVector4> normalValues(static_cast<size_t>(count));
    std::vector<KZelVector2> uvValues(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        normalValues[static_cast<size_t>(i)] = PointValue(normals, i);
        uvValues[static_cast<size_t>(i)] = PointValue<KZelVector2>(uvs, i);
    }

    shape.InitControlPoints(total);
    if (normals)
        shape.InitNormals();
    if (uvs) {
        // The old UV element is destroyed only once a new one exists. If none could be created,
        // uvs becomes null and the lock below is given no array.
        KZelLayerElementUV* fresh =
            static_cast<KZelLayerElementUV*>(layer->CreateLayerElementOfType(E::eDiffuseTextures, true));
        if (fresh) {
            uvs->Destroy();
            fresh->SetMappingMode(E::eByVertice);
            fresh->SetReferenceMode(E::eDirect);
            fresh->GetDirectArray().SetCount(total);
        }
        uvs = fresh;
    }
    // The point pointer and the normal element are fetched after the arrays were set up again, not
    // carried over from before.
    KZelVector4* targetPoints = shape.GetControlPoints();
    KZelLayerElementNormal* newNormals = normals ? layer->GetNormals() : nullptr;
    KZelLockedValues<KZelVector4> normalsOut(newNormals ? &newNormals->GetDirectArray() : nullptr,
                                             KZelLayerElementArray::eReadWriteLock);
    KZelLockedValues<KZelVector2> uvsOut(uvs ? &uvs->GetDirectArray() : nullptr, KZelLayerElementArray::eReadWriteLock);
    auto write = [&](int at, int i) {
        if (!Within(at, shape.GetControlPointsCount()))
            return;
        targetPoints[at] = positions[static_cast<size_t>(i)];
        if (normalsOut.Has(at))
            normalsOut[at] = normalValues[static_cast<size_t>(i)];
        if (uvsOut.Has(at))
            uvsOut[at] = uvValues[static_cast<size_t>(i)];
    };
    // A target may have fewer points than the mesh, so the loop stops at the smaller count. The
    // first record of a group is passed over because it kept index i, which write(i, i) has
    // already filled; a point without corners has an empty group and is only copied to itself.
    for (int i = 0; i < count && i < points; ++i) {
        write(i, i);
        for (int g = groups.Begin(i) + 1; g < groups.End(i); ++g)
            write(groups.At(g).mPoint, i);
    }
}

/// A target that lists the points it stands for gains an entry for each split point of a
/// listed point, a copy of that point's own.
void SplitSparseTarget(KZelShape& shape, const SplitGroups& groups, int points)
{
    const int entries = shape.GetControlPointIndicesCount();
    const std::vector<int> indices(shape.GetControlPointIndices(), shape.GetControlPointIndices() + entries);
    int added = 0;
    for (int index : indices) {
        // A listed point used by three corners adds two entries. The test for a non-empty group
        // matters: a point that no corner uses would otherwise contribute -1 and make the total
        // too small.
        if (Within(index, points) && groups.End(index) > groups.Begin(index))
            added += groups.End(index) - groups.Begin(index) - 1;
    }
    if (added == 0)
        return;
    const KZelLayer* layer = shape.GetLayer(0);
    const KZelLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
    // New entries start right after the existing ones, so position and normal number next belong
    // to the point index appended in the same pass. The count is raised beforehand to make room
    // for them and is not lowered if the shape already has more.
    int next = entries;
    shape.SetControlPointCount(std::max(shape.GetControlPointsCount(), entries + added));
    for (int e = 0; e < entries; ++e) {
        const int index = indices[static_cast<size_t>(e)];
        if (!Within(index, points))
            continue;
        const KZelVector4 position = shape.GetControlPointAt(e);
        const KZelVector4 normal = PointValue(normals, e);
        for (int g = groups.Begin(index) + 1; g < groups.End(index); ++g) {
            shape.AddControlPointIndex(groups.At(g).mPoint);
            shape.SetControlPointAt(position, next);
            if (normals)
                shape.SetControlPointNormalAt(normal, next);
            ++next;
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// Splitting points

bool KZelMesh::SplitPoints(ELayerElementType uvChannel)
{
    // Corners are visited in polygon order; the first use of a point keeps its index and each
    // later use takes the next free one. Normals, UVs and edges must be looked up before the point
    // count or mPolygonVertices changes, since those lookups go by the old indices.
    KZelLayer* layer = GetLayer(0);
    if (!layer)
        return false;
    DropEdgeTable();
    const int points = GetControlPointsCount();
    KZelLayerElementNormal* normals = layer->GetNormals();
    KZelLayerElementUV* diffuse = layer->GetUVs(E::eDiffuseTextures);

    // Collect: one record per corner, in polygon-vertex order.
    SplitGroups groups;
    groups.mRecords.reserve(static_cast<size_t>(mPolygonVertices.GetCount()));
    groups.mStart.assign(static_cast<size_t>(points) + 1, 0);
    int total = points;
    {
        // The edge table and the read locks live only in this block, so they are gone before the
        // arrays they refer to are resized and locked for writing.
        std::unique_ptr<KZelMeshEdgeTable> edges(mEdgeArray.GetCount() > 0 ? new KZelMeshEdgeTable(*this) : nullptr);
        const bool normalsDirect = normals && normals->GetReferenceMode() == E::eDirect;
        const E::EMappingMode normalMapping = normals ? normals->GetMappingMode() : E::eNoMappingInformation;
        KZelLockedValues<KZelVector4> normalValues(normals ? &normals->GetDirectArray() : nullptr,
                                                   KZelLayerElementArray::eReadLock);
        KZelLockedValues<int> normalIndices(normals && !normalsDirect ? &normals->GetIndexArray() : nullptr,
                                            KZelLayerElementArray::eReadLock);
        const bool uvsDirect = diffuse && diffuse->GetReferenceMode() == E::eDirect;
        const E::EMappingMode uvMapping = diffuse ? diffuse->GetMappingMode() : E::eNoMappingInformation;
        KZelLockedValues<KZelVector2> uvValues(diffuse ? &diffuse->GetDirectArray() : nullptr,
                                               KZelLayerElementArray::eReadLock);
        KZelLockedValues<int> uvIndices(diffuse && !uvsDirect ? &diffuse->GetIndexArray() : nullptr,
                                        KZelLayerElementArray::eReadLock);
        for (int p = 0; p < mPolygons.GetCount(); ++p) {
            const int size = mPolygons[p].mSize;
            for (int k = 0; k < size; ++k) {
                const int g = CornerPosition(p, k);
                // A missing corner position becomes point -1, which the range check then drops
                // along with indices outside the mesh. Such corners get no record and stay as they
                // are.
                const int c = g >= 0 ? mPolygonVertices[g] : -1;
                if (!Within(c, points))
                    continue;
                SplitRecord record{g, c, c, KZelVector4(0.0, 0.0, 0.0, 1.0), KZelVector2(), -1};
                // One counter serves two ends: it tells whether this is the first use and it
                // builds the group sizes. For four points and corners 0, 1, 2, 0, 2, 3, the second
                // use of 0 becomes point 4, the second use of 2 becomes point 5, and total ends at
                // 6.
                if (groups.mStart[static_cast<size_t>(c) + 1]++ > 0)
                    record.mPoint = total++;
                if (normalMapping == E::eByPolygonVertex || normalMapping == E::eByVertice) {
                    // The record's initial normal stands when the mapping is neither per corner
                    // nor per point; for those two mappings the lookup starts from zero instead.
                    record.mNormal = KZelVector4(0.0, 0.0, 0.0, 0.0);
                    ZelLockedCornerValue(normalValues, normalIndices, normalMapping == E::eByVertice, normalsDirect, c,
                                         g, record.mNormal);
                }
                if (uvMapping == E::eByPolygonVertex || uvMapping == E::eByVertice)
                    ZelLockedCornerValue(uvValues, uvIndices, uvMapping == E::eByVertice, uvsDirect, c, g, record.mUV);
                bool reversed = false;
                // The modulo closes the polygon, pairing the last corner with the first.
                if (edges)
                    record.mEdge = edges->Find(c, GetPolygonVertex(p, (k + 1) % size), reversed);
                groups.mRecords.push_back(record);
            }
        }
    }
    // Running sums turn the counts into group starts. In the example of four points above, {0, 2,
    // 1, 2, 1} becomes {0, 2, 3, 5, 6}, so point 2 owns positions 3 and 4.
    for (int i = 0; i < points; ++i)
        groups.mStart[static_cast<size_t>(i) + 1] += groups.mStart[static_cast<size_t>(i)];
    groups.mOrder.resize(groups.mRecords.size());
    {
        // A counting sort: each point's cursor starts at its group and moves on with every record
        // placed. Taking records in order keeps corners in order within a group, so the record
        // that kept the point comes first. The example gives mOrder {0, 3, 1, 2, 4, 5}.
        std::vector<int> cursor(groups.mStart.begin(), groups.mStart.end() - 1);
        for (size_t r = 0; r < groups.mRecords.size(); ++r)
            groups.mOrder[static_cast<size_t>(cursor[static_cast<size_t>(groups.mRecords[r].mSource)]++)] =
                static_cast<int>(r);
    }
    SetControlPointCount(total);
    // The one step whose failure is checked comes before clusters, layers and polygons are
    // touched, so going back only takes restoring the old count.
    if (GetControlPointsCount() != total) {
        SetControlPointCount(points);
        return false;
    }

    // Skins: a split point weighs what its point weighed.
    ForEachCluster(*this, [&groups, points](KZelCluster& cluster) {
        // The lists are copied because entries are added to the same cluster while they are being
        // walked.
        const int count = cluster.GetControlPointIndicesCount();
        const std::vector<int> indices(cluster.GetControlPointIndices(), cluster.GetControlPointIndices() + count);
        const std::vector<double> weights(cluster.GetControlPointWeights(), cluster.GetControlPointWeights() + count);
        for (int j = 0; j < count; ++j) {
            const int index = indices[static_cast<size_t>(j)];
            // An index outside the mesh starts g at 0, and g > 0 then ends the loop before End
            // reads past mStart. A valid index starts at 1 or more, past the record that kept the
            // point.
            for (int g = Within(index, points) ? groups.Begin(index) + 1 : 0; g > 0 && g < groups.End(index); ++g)
                cluster.AddControlPointIndex(groups.At(g).mPoint, weights[static_cast<size_t>(j)]);
        }
    });

    // Normals: the first use of a point keeps its value there, every split point gets its own.
    if (normals) {
        const E::EMappingMode mapping = normals->GetMappingMode();
        const bool direct = normals->GetReferenceMode() == E::eDirect;
        // Old slots are rewritten only for normals stored per point or per corner. Normals stored
        // per polygon are left as they are, because both flags are false for them.
        const bool writeOld = mapping == E::eByVertice || mapping == E::eByPolygonVertex;
        const bool writeNew = mapping != E::eByPolygon;
        KZelLayerElementArrayTemplate<KZelVector4>& values = normals->GetDirectArray();
        KZelLayerElementArrayTemplate<int>& indices = normals->GetIndexArray();
        const int oldValues = values.GetCount();
        if (direct) {
            values.SetCount(std::max(oldValues, std::max(writeOld ? points : 0, writeNew ? total : 0)));
        } else {
            // For indexed normals per corner, the first slots become one value per old point, so
            // the appended values must start past both those slots and the existing values. With 3
            // old values, 4 points and a total of 6, kept is 4, the array grows to 6, and new
            // values go to slots 4 and 5.
            const int kept = mapping == E::eByPolygonVertex ? std::max(oldValues, points) : oldValues;
            values.SetCount(kept + (writeNew ? total - points : 0));
            const int indexCount = indices.GetCount();
            indices.SetCount(
                std::max(indexCount, std::max(writeNew ? total : 0, mapping == E::eByPolygonVertex ? points : 0)));
        }
        KZelLockedValues<KZelVector4> out(&values, KZelLayerElementArray::eReadWriteLock);
        KZelLockedValues<int> outIndices(direct ? nullptr : &indices, KZelLayerElementArray::eReadWriteLock);
        int appended = direct ? 0 : (mapping == E::eByPolygonVertex ? std::max(oldValues, points) : oldValues);
        for (int i = 0; i < points; ++i) {
            if (groups.End(i) == groups.Begin(i))
                continue;
            if (writeOld) {
                // The index entry used to belong to a corner and now has to belong to point i, so
                // it is reset to that point's own slot. Overwriting loses nothing, as the old
                // normals are already in the records.
                if (!direct && mapping == E::eByPolygonVertex && outIndices.Has(i))
                    outIndices[i] = i;
                const int at = direct ? i : outIndices.Has(i) ? outIndices[i] : -1;
                if (out.Has(at))
                    out[at] = groups.At(groups.Begin(i)).mNormal;
            }
            for (int g = groups.Begin(i) + 1; writeNew && g < groups.End(i); ++g) {
                const SplitRecord& record = groups.At(g);
                // Direct normals sit at the point's own index. Indexed ones are appended in the
                // order of their source points, which can differ from the order of the new points,
                // so the index entry links the two.
                const int at = direct ? record.mPoint : appended++;
                if (!direct && outIndices.Has(record.mPoint))
                    outIndices[record.mPoint] = at;
                if (out.Has(at))
                    out[at] = record.mNormal;
            }
        }
    }

    // UVs: the channel's set holds one UV per point.
    KZelLayerElementUV* uvs = layer->GetUVs(uvChannel);
    // The UVs in the records come from the diffuse channel, whichever channel is being written.
    // Clearing is therefore possible even when both are the same element.
    if (uvs) {
        uvs->GetDirectArray().Clear();
        uvs->GetDirectArray().SetCount(total);
    }
    {
        KZelLockedValues<KZelVector2> uvsOut(uvs ? &uvs->GetDirectArray() : nullptr,
                                             KZelLayerElementArray::eReadWriteLock);
        // For a first use, source and point are equal and the position is copied onto itself. New
        // points lie above the old range, so no source position is overwritten before another
        // record needs it.
        for (const SplitRecord& record : groups.mRecords) {
            if (uvsOut.Has(record.mPoint))
                uvsOut[record.mPoint] = record.mUV;
            mControlPoints[record.mPoint] = mControlPoints[record.mSource];
            mPolygonVertices[record.mPolygonVertex] = record.mPoint;
        }
    }

    // Edges: a polygon vertex whose edge another one stood for now starts an edge of its own.
    if (mEdgeArray.GetCount() > 0 && mPolygonVertices.GetCount() > 0) {
        // An entry of mEdgeArray is the polygon vertex its edge starts at, so only that corner
        // keeps the edge. Triangles 0, 1, 2 and 0, 2, 3 share one side and have 5 edges; the
        // corner on the other side of the shared one gets its own, which makes 6.
        std::vector<int> own;
        for (const SplitRecord& record : groups.mRecords) {
            if (!Within(record.mEdge, mEdgeArray.GetCount()) || mEdgeArray[record.mEdge] != record.mPolygonVertex)
                own.push_back(record.mPolygonVertex);
        }
        std::sort(own.begin(), own.end());
        for (int polygonVertex : own)
            mEdgeArray.Add(polygonVertex);
        // Per-edge smoothing no longer matches the edges.
        if (KZelLayer* smoothed = GetLayer(0, E::eSmoothing)) {
            KZelLayerElementSmoothing* smoothing = smoothed->GetSmoothing();
            // The layer lets go of the element before it is destroyed, so it does not keep a
            // pointer to it.
            smoothed->SetSmoothing(nullptr);
            smoothing->Destroy();
        }
    }

    ForEachTarget(*this, [&groups, points, total](KZelShape& shape) {
        // A target with an index list names the mesh points it moves; one without stands for the
        // points by position.
        if (shape.GetControlPointIndicesCount() > 0)
            SplitSparseTarget(shape, groups, points);
        else
            SplitDenseTarget(shape, groups, points, total);
    });

    // The mapping changes last, since the code above chooses its slots by the old mode.
    if (normals && normals->GetMappingMode() != E::eByPolygon)
        normals->SetMappingMode(E::eByVertice);
    if (uvs) {
        uvs->SetMappingMode(E::eByVertice);
        uvs->SetReferenceMode(E::eDirect);
    }
    return points > 0;
}

// ---------------------------------------------------------------------------------------
// Merging points

namespace {

// Grid coordinates of a point, used as the key for looking up its neighbours.
struct Cell
{
    int64_t mX;
    int64_t mY;
    int64_t mZ;
    bool operator==(const Cell& other) const { return mX == other.mX && mY == other.mY && mZ == other.mZ; }
};

struct CellHash
{
    size_t operator()(const Cell& cell) const
    {
        // The arithmetic is unsigned, so negative coordinates and overflowing products wrap in a
        // defined way. Cells that collide are still told apart by operator==.
        uint64_t h = static_cast<uint64_t>(cell.mX) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<uint64_t>(cell.mY) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= static_cast<uint64_t>(cell.mZ) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        return static_cast<size_t>(h);
    }
};

/// Cells twice the merge distance wide: points closer than the distance lie in the same or
/// neighbouring cells, whatever the rounding.
int64_t CellOf(double value)
{
    // Rounding down keeps cells equally wide across zero: -0.00005 gives -0.25 and cell -1, where
    // truncation would put it in cell 0 with 0.00005. The limit keeps the cast within 64 bits and
    // leaves room for the steps of one to neighbouring cells.
    const double cell = std::floor(value / (2.0 * kMergeDistance));
    const double limit = 4.0e18;
    return static_cast<int64_t>(cell < -limit ? -limit : cell > limit ? limit : cell);
}

} // namespace

// On return true, each entry names a point whose own entry is itself, which the merge requires.
// Another kind than eByNormal leaves the list untouched; when no points are close the result is
// also false, but the list is filled with each point's own index.
bool KZelMesh::BuildMergeList(KArrayTemplate<int>& mergeList, ESplitObject kind, bool)
{
    if (kind != eByNormal)
        return false;
    const int points = GetControlPointsCount();
    mergeList.Clear();
    mergeList.SetCount(points);
    if (mergeList.GetCount() != points)
        return false;
    // Each point takes the representative of the last earlier point close to it, as a walk
    // that lets every point overwrite the entries of the later points near it would.
    std::unordered_map<Cell, std::vector<int>, CellHash> cells;
    bool merged = false;
    for (int j = 0; j < points; ++j) {
        const KZelVector4& point = mControlPoints[j];
        mergeList[j] = j;
        // Nothing is close to a point that is not finite.
        if (!std::isfinite(point[0]) || !std::isfinite(point[1]) || !std::isfinite(point[2]))
            continue;
        const Cell cell{CellOf(point[0]), CellOf(point[1]), CellOf(point[2])};
        // Looks for the highest earlier index within the distance, over the point's own cell and
        // its 26 neighbours.
        int last = -1;
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dz = -1; dz <= 1; ++dz) {
                    const auto found = cells.find(Cell{cell.mX + dx, cell.mY + dy, cell.mZ + dz});
                    if (found == cells.end())
                        continue;
                    const std::vector<int>& near = found->second;
                    // Indices were added in rising order, so walking from the back meets the
                    // latest candidate first. The walk stops at the first hit, or once the rest
                    // cannot beat what another cell gave.
                    for (size_t k = near.size(); k > 0 && near[k - 1] > last; --k) {
                        if (point.Distance(mControlPoints[near[k - 1]]) < kMergeDistance) {
                            last = near[k - 1];
                            break;
                        }
                    }
                }
            }
        }
        if (last >= 0) {
            // Taking the neighbour's representative rather than the neighbour makes chains
            // collapse. For x at 0, 0.00008 and 0.00016, point 2 is close to point 1 only, yet
            // takes mergeList[1], which is 0.
            mergeList[j] = mergeList[last];
            merged = true;
        }
        // Added after the search, so a point does not find itself.
        cells[cell].push_back(j);
    }
    return merged;
}

// Needs one entry per point, each naming a point that represents itself. The list is checked in
// full before anything changes, so false means the mesh is as it was; a list that merges nothing
// returns true without touching it.
bool KZelMesh::MergePointsForPolygonVerteNormals(KArrayTemplate<int>& mergeList)
{
    const int points = GetControlPointsCount();
    if (mergeList.GetCount() != points)
        return false;
    bool identity = true;
    for (int i = 0; i < points; ++i) {
        const int to = mergeList[i];
        if (!Within(to, points) || mergeList[to] != to)
            return false;
        identity = identity && to == i;
    }
    if (identity)
        return true;
    DropEdgeTable();

    KZelMeshMarks removed(static_cast<size_t>(points), 0);
    std::vector<int> newIndex(static_cast<size_t>(points), 0);
    for (int i = 0, gone = 0; i < points; ++i) {
        // For mergeList {0, 1, 0, 3}, removed is {0, 0, 1, 0} and newIndex is {0, 1, 1, 2}. The
        // newIndex of a removed point belongs to some other point, so an old index has to go
        // through mergeList first, as merged does: point 2 becomes 0, not 1.
        removed[static_cast<size_t>(i)] = mergeList[i] != i;
        gone += removed[static_cast<size_t>(i)];
        newIndex[static_cast<size_t>(i)] = i - gone;
    }
    auto merged = [&mergeList, &newIndex](int point) { return newIndex[static_cast<size_t>(mergeList[point])]; };

    // Normals go per polygon vertex; every corner keeps its point's normal.
    const int total = mPolygonVertices.GetCount();
    KZelLayerElementNormal* normals = NormalsOfLayer0();
    if (normals) {
        // Read while mPolygonVertices still names the unmerged points; after the rewrite below,
        // corners of a merged point would get the representative's normal instead of their own.
        // The values are taken as one per control point.
        std::vector<KZelVector4> byCorner(static_cast<size_t>(std::max(points, total)));
        for (int v = 0; v < total; ++v) {
            if (Within(mPolygonVertices[v], points))
                byCorner[static_cast<size_t>(v)] = PointValue<KZelVector4>(normals, mPolygonVertices[v]);
        }
        normals->SetReferenceMode(E::eDirect);
        normals->GetIndexArray().Clear();
        normals->GetDirectArray().SetCount(static_cast<int>(byCorner.size()));
        KZelLockedValues<KZelVector4> out(&normals->GetDirectArray(), KZelLayerElementArray::eReadWriteLock);
        for (int v = 0; v < out.Count(); ++v)
            out[v] = byCorner[static_cast<size_t>(v)];
    }
    // Corners move to their representatives but keep the old numbering, as the points have not
    // been packed yet. The edge search needs this state: edges that have become equal now name the
    // same two points.
    for (int v = 0; v < total; ++v) {
        if (Within(mPolygonVertices[v], points))
            mPolygonVertices[v] = mergeList[mPolygonVertices[v]];
    }

    // Edges that now join the same points as an earlier one go, with their values.
    if (mEdgeArray.GetCount() > 1) {
        const KZelMeshEdgeTable table(*this);
        KArrayTemplate<int> duplicates;
        // Edge 0 has no earlier edge to repeat, so the search starts at 1. An edge whose ends
        // cannot be read is dropped with the duplicates.
        for (int e = 1; e < mEdgeArray.GetCount(); ++e) {
            int start = -1;
            int end = -1;
            bool reversed = false;
            if (!EdgeEnds(e, start, end) || table.Find(start, end, reversed) != e)
                duplicates.Add(e);
        }
        // A negative result means the edges are dropped here instead, by packing the edge array in
        // place.
        if (duplicates.GetCount() > 0 && RemoveDuplicatedEdges(duplicates) < 0) {
            KZelMeshMarks gone(static_cast<size_t>(mEdgeArray.GetCount()), 0);
            for (int i = 0; i < duplicates.GetCount(); ++i)
                gone[static_cast<size_t>(duplicates[i])] = 1;
            int kept = 0;
            for (int e = 0; e < mEdgeArray.GetCount(); ++e) {
                if (!gone[static_cast<size_t>(e)])
                    mEdgeArray[kept++] = mEdgeArray[e];
            }
            mEdgeArray.SetCount(kept);
        }
    }

    // Clusters name the merged points; a point named twice keeps its first weight.
    ForEachCluster(*this, [&merged, points](KZelCluster& cluster) {
        // The cluster is emptied and refilled from copies. With mergeList {0, 1, 0, 3}, entries
        // for points 2 and 0 weighing 0.3 and 0.7 both become point 0, and 0.3 stays. Indices
        // outside the mesh are passed on unchanged.
        const int count = cluster.GetControlPointIndicesCount();
        const std::vector<int> indices(cluster.GetControlPointIndices(), cluster.GetControlPointIndices() + count);
        const std::vector<double> weights(cluster.GetControlPointWeights(), cluster.GetControlPointWeights() + count);
        std::unordered_set<int> named;
        cluster.SetControlPointIWCount(0);
        for (int j = 0; j < count; ++j) {
            const int index = indices[static_cast<size_t>(j)];
            const int to = Within(index, points) ? merged(index) : index;
            if (named.insert(to).second)
                cluster.AddControlPointIndex(to, weights[static_cast<size_t>(j)]);
        }
    });

    // The normals already hold one value per corner while their mapping mode may still say per
    // point, so they must be skipped; the point marks would otherwise remove corner values.
    RemovePointsOf(*this, removed, normals);
    for (int v = 0; v < total; ++v) {
        // The second half of the renumbering: corners already name representatives, so newIndex
        // alone is enough here.
        if (Within(mPolygonVertices[v], points))
            mPolygonVertices[v] = newIndex[static_cast<size_t>(mPolygonVertices[v])];
    }

    ForEachTarget(*this, [&](KZelShape& shape) {
        const int entries = shape.GetControlPointIndicesCount();
        // Without an index list the target's points match the mesh's, so the same marks apply.
        if (entries == 0) {
            RemovePointsOf(shape, removed, nullptr);
            return;
        }
        // A listed point merged into one listed before it leaves with its entry.
        int* indices = shape.GetControlPointIndices();
        // These marks count the target's own entries, not mesh points, because its positions and
        // layer values are stored by entry. The index list is packed in the loop, and
        // RemovePointsOf then packs the rest the same way.
        KZelMeshMarks gone(static_cast<size_t>(entries), 0);
        std::unordered_set<int> listed;
        int kept = 0;
        for (int e = 0; e < entries; ++e) {
            const int to = Within(indices[e], points) ? merged(indices[e]) : indices[e];
            if (!listed.insert(to).second) {
                gone[static_cast<size_t>(e)] = 1;
                continue;
            }
            indices[kept++] = to;
        }
        shape.SetControlPointIndicesCount(kept);
        RemovePointsOf(shape, gone, nullptr);
    });

    if (normals)
        normals->SetMappingMode(E::eByPolygonVertex);
    return true;
}

// ---------------------------------------------------------------------------------------
// Bad polygons

bool KZelMesh::RepeatsPoint(int polygon, bool skipOutside) const
{
    // Tells whether two corners name the same point. The first 16 corners stay in a fixed array,
    // so common polygons need no heap memory and at most 120 comparisons; larger ones are sorted
    // instead.
    const int points = GetControlPointsCount();
    const int size = GetPolygonSize(polygon);
    int corners[kPairwiseCorners];
    std::vector<int> many;
    int count = 0;
    for (int k = 0; k < size; ++k) {
        const int position = CornerPosition(polygon, k);
        const int point = position >= 0 ? mPolygonVertices[position] : -1;
        // With skipOutside false, two corners holding the same index outside the mesh count as a
        // repeat as well. Corners without a position are left out either way.
        if (position < 0 || (skipOutside && !Within(point, points)))
            continue;
        if (count < kPairwiseCorners)
            corners[count] = point;
        else
            many.push_back(point);
        ++count;
    }
    if (count <= kPairwiseCorners) {
        for (int a = 0; a < count; ++a) {
            for (int b = a + 1; b < count; ++b) {
                if (corners[a] == corners[b])
                    return true;
            }
        }
        return false;
    }
    // The corners held in the fixed array join the rest, so that sorting brings equal points next
    // to each other wherever they were stored.
    many.insert(many.end(), corners, corners + kPairwiseCorners);
    std::sort(many.begin(), many.end());
    return std::adjacent_find(many.begin(), many.end()) != many.end();
}

// Stricter about what counts than the list below: in a mesh of 4 points, a polygon naming point 5
// twice is not bad here, but GetBadPolyIndices reports it.
bool KZelMesh::IsBadPoly(int polygon) { return RepeatsPoint(polygon, true); }

// Appends to the list without clearing it, and the final result covers entries that were there
// before. With stopAtFirst the list is left alone and only the return value tells of a find.
bool KZelMesh::GetBadPolyIndices(KArrayTemplate<int>& list, bool stopAtFirst)
{
    for (int p = 0; p < mPolygons.GetCount(); ++p) {
        if (!RepeatsPoint(p, false))
            continue;
        if (stopAtFirst)
            return true;
        list.Add(p);
    }
    return list.GetCount() > 0;
}

bool KZelMesh::CheckSamePointTwice()
{
    // The list is only there to satisfy the call; stopping at the first find leaves it empty.
    KArrayTemplate<int> scratch;
    return GetBadPolyIndices(scratch, true);
}

int KZelMesh::RemoveBadPolygons()
{
    // The indices are gathered in full before any polygon goes, since removal shifts those that
    // follow.
    KArrayTemplate<int> bad;
    GetBadPolyIndices(bad, false);
    RemovePolygons(bad);
    return bad.GetCount();
}

} // namespace zelsdk_2012_0
