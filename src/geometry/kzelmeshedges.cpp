/*
 * Keeps a mesh's edge list, in which an edge is stored only as the polygon vertex it starts at;
 * its other end is worked out from the polygon around that position. Edges are built from the
 * polygons, looked up by their pair of points, added, pruned and mapped to polygons. Two bracketed
 * modes speed this up: one caches closing vertices and allows a hashed pair table, the other
 * groups polygon corners by point. Code that changes the edge array must drop or extend the table,
 * since look-ups answer from it. Creases and holes, at the end, live in layer elements instead.
 */
#include "geometry/kzellayer.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelmeshinternal.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

typedef KZelLayerElement E;

bool Within(int index, int count) { return index >= 0 && index < count; }

} // namespace

// ---------------------------------------------------------------------------------------
// The table of first edges

KZelMeshEdgeTable::KZelMeshEdgeTable(const KZelMesh& mesh, int edgeCount)
    : mPointCount(mesh.GetControlPointsCount())
{
    const int edges = mesh.GetMeshEdgeCount();
    // A negative count, or one past the mesh's edges, means all: with 10 edges, -1 and 12 both
    // give 10, while 4 gives 4.
    const int count = edgeCount < 0 || edgeCount > edges ? edges : edgeCount;
    mFirst.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        Append(mesh, i);
}

// Edges go in strictly by number. The mesh must already hold the edge, because its ends are read
// back from there, so StoreEdge writes the edge array first.
bool KZelMeshEdgeTable::Append(const KZelMesh& mesh, int edge)
{
    if (edge != mEdgeCount)
        return false;
    // Counted even when the ends turn out unreadable, to stay in step with the mesh's edge
    // numbers.
    ++mEdgeCount;
    int start = -1;
    int end = -1;
    // A pair keeps the first edge that joins it.
    if (mesh.EdgeEnds(edge, start, end) && Within(start, mPointCount) && Within(end, mPointCount))
        mFirst.emplace(ZelMeshPairKey(start, end), First{edge, start});
    return true;
}

// The key ignores direction, so the saved start point tells it: an edge stored from 7 to 8 is also
// found for (8, 7), with reversed set. A miss leaves reversed as it was.
int KZelMeshEdgeTable::Find(int start, int end, bool& reversed) const
{
    if (!Within(start, mPointCount) || !Within(end, mPointCount))
        return -1;
    const auto found = mFirst.find(ZelMeshPairKey(start, end));
    if (found == mFirst.end())
        return -1;
    reversed = found->second.mStart != start;
    return found->second.mEdge;
}

// ---------------------------------------------------------------------------------------
// Building and reading edges

void KZelMesh::BuildMeshEdgeArray()
{
    // Records the polygon vertex where each new pair begins. Triangles on points 0 1 2 and 2 1 3
    // give positions 0, 1, 2, 4 and 5: position 3 joins 2 and 1, which position 1 already did.
    DropEdgeTable();
    mEdgeArray.Clear();
    // A pair already joined, in either direction, is the same edge.
    std::unordered_set<uint64_t> joined;
    joined.reserve(static_cast<size_t>(mPolygonVertices.GetCount()));
    for (int p = 0; p < mPolygons.GetCount(); ++p) {
        const int size = mPolygons[p].mSize;
        for (int corner = 0; corner < size; ++corner) {
            const int position = CornerPosition(p, corner);
            const int next = CornerPosition(p, (corner + 1) % size);
            if (position < 0 || next < 0)
                continue;
            if (joined.insert(ZelMeshPairKey(mPolygonVertices[position], mPolygonVertices[next])).second)
                mEdgeArray.Add(position);
        }
    }
}

void KZelMesh::SetMeshEdgeCount(int count)
{
    DropEdgeTable();
    if (count >= 0)
        mEdgeArray.SetCount(count);
}

int KZelMesh::GetMeshEdge(int edge) const { return Within(edge, mEdgeArray.GetCount()) ? mEdgeArray[edge] : -1; }

// The polygon vertex is taken as given; readers such as EdgeEnds test it before use. The table
// must go because the edge may now join another pair while the edge count, which EdgeTable
// compares, stays the same.
void KZelMesh::SetMeshEdge(int edge, int polygonVertex)
{
    DropEdgeTable();
    if (Within(edge, mEdgeArray.GetCount()))
        mEdgeArray[edge] = polygonVertex;
}

// The key carries a polygon vertex in mIndex, and 0 means the record's range takes it in. For a
// record at 3 of size 4, vertex 2 gives -1, 3 to 6 give 0 and 7 gives 1. A record starting exactly
// at the vertex gives 0 even when empty, which PolygonHolding sorts out. The sum is 64 bits wide
// so that it cannot overflow.
int KZelMesh::PolygonIndexCompare(const void* key, const void* record)
{
    const int64_t vertex = static_cast<const KPolygon*>(key)->mIndex;
    const KPolygon& polygon = *static_cast<const KPolygon*>(record);
    if (vertex < polygon.mIndex)
        return -1;
    if (vertex > polygon.mIndex && vertex >= static_cast<int64_t>(polygon.mIndex) + polygon.mSize)
        return 1;
    return 0;
}

// A binary search, so the polygons must lie in ascending order of mIndex.
int KZelMesh::PolygonHolding(int polygonVertex) const
{
    const KPolygon key{polygonVertex, 0, -1};
    int low = 0;
    int high = mPolygons.GetCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const int order = PolygonIndexCompare(&key, &mPolygons[middle]);
        // An empty polygon at the vertex holds nothing: the one that holds it comes after.
        if (order < 0)
            high = middle;
        else if (order > 0 || mPolygons[middle].mSize <= 0)
            low = middle + 1;
        else
            return middle;
    }
    return -1;
}

int KZelMesh::FindPolygonIndex(int edge) const
{
    return Within(edge, mEdgeArray.GetCount()) ? PolygonHolding(mEdgeArray[edge]) : -1;
}

// The end is the next polygon vertex, or the polygon's first when the edge starts at its last
// corner: in a polygon at 3 of size 4, position 6 gives 6 - 3 + 1 = 4, not below 4, so next is 3.
// The outputs are written only on success.
bool KZelMesh::EdgeEnds(int edge, int& start, int& end) const
{
    const int polygon = FindPolygonIndex(edge);
    if (polygon < 0)
        return false;
    const int position = mEdgeArray[edge];
    const KPolygon& record = mPolygons[polygon];
    const int next = position - record.mIndex + 1 < record.mSize ? position + 1 : record.mIndex;
    if (!Within(position, mPolygonVertices.GetCount()) || !Within(next, mPolygonVertices.GetCount()))
        return false;
    start = mPolygonVertices[position];
    end = mPolygonVertices[next];
    return true;
}

// Fills the table with -1 except at each polygon's last corner, which gets the polygon's first
// control point. Triangles 0 1 2 and 2 1 3 give -1 -1 0 -1 -1 2. EdgeEndThrough can then find an
// edge's end without searching for its polygon.
bool KZelMesh::FillClosingVertices(KArrayTemplate<int>& table) const
{
    const int total = mPolygonVertices.GetCount();
    table.Clear();
    table.SetCount(total);
    if (table.GetCount() != total)
        return false;
    for (int v = 0; v < total; ++v)
        table[v] = -1;
    for (int p = 0; p < mPolygons.GetCount(); ++p) {
        const int first = CornerPosition(p, 0);
        const int last = CornerPosition(p, mPolygons[p].mSize - 1);
        if (first >= 0 && last >= 0)
            table[last] = mPolygonVertices[first];
    }
    return true;
}

// An entry other than -1 is the end of a closing side; otherwise the end is the next polygon
// vertex. The table is a snapshot, so it must have been filled from the polygons as they are now.
int KZelMesh::EdgeEndThrough(const KArrayTemplate<int>& table, int polygonVertex) const
{
    if (Within(polygonVertex, table.GetCount()) && table[polygonVertex] != -1)
        return table[polygonVertex];
    return Within(polygonVertex + 1, mPolygonVertices.GetCount()) ? mPolygonVertices[polygonVertex + 1] : -1;
}

// Unlike EdgeEnds, this gives a position that no polygon holds the following polygon vertex as its
// end. When no end is found, both outputs stay -1.
void KZelMesh::GetMeshEdgeVertices(int edge, int& start, int& end) const
{
    start = -1;
    end = -1;
    const int position = Within(edge, mEdgeArray.GetCount()) ? mEdgeArray[edge] : -1;
    if (!Within(position, mPolygonVertices.GetCount()))
        return;
    int last = -1;
    if (mIsCachingEdgeVertices) {
        last = EdgeEndThrough(mEdgeEndCache, position);
    } else {
        const int polygon = PolygonHolding(position);
        const bool closing = polygon >= 0 && position == mPolygons[polygon].mIndex + mPolygons[polygon].mSize - 1;
        const bool following = Within(position + 1, mPolygonVertices.GetCount());
        last = closing ? GetPolygonVertex(polygon, 0) : following ? mPolygonVertices[position + 1] : -1;
    }
    if (last == -1)
        return;
    start = mPolygonVertices[position];
    end = last;
}

// A second call keeps the cache already there. If filling fails the flag stays false, and readers
// search for the polygon each time. The polygons must not change before EndGetMeshEdgeVertices,
// for the cache does not follow them.
void KZelMesh::BeginGetMeshEdgeVertices()
{
    if (!mIsCachingEdgeVertices)
        mIsCachingEdgeVertices = FillClosingVertices(mEdgeEndCache);
}

void KZelMesh::EndGetMeshEdgeVertices()
{
    DropEdgeTable();
    mEdgeEndCache.Clear();
    mIsCachingEdgeVertices = false;
}

// Builds the table on first use and again when the number of points or edges no longer matches. A
// change that keeps both numbers goes unnoticed here, so methods that alter edges in place must
// call DropEdgeTable. The mesh owns the table, and the pointer holds only until the next drop.
const KZelMeshEdgeTable* KZelMesh::EdgeTable() const
{
    if (mEdgeTable && mEdgeTable->GetPointCount() == GetControlPointsCount() &&
        mEdgeTable->GetEdgeCount() == mEdgeArray.GetCount())
        return mEdgeTable;
    DropEdgeTable();
    mEdgeTable = ZelSdkAllocObject<KZelMeshEdgeTable>(*this);
    return mEdgeTable;
}

void KZelMesh::DropEdgeTable() const
{
    ZelSdkFreeObject(mEdgeTable);
    mEdgeTable = nullptr;
}

// Finds the first edge joining two points in either direction. existedEdgeCount limits the search
// to that many leading edges; -1 means all, and a number above the edge count gives -1. reversed
// is written only when an edge is found.
int KZelMesh::GetMeshEdgeIndex(int start, int end, bool& reversed, int existedEdgeCount) const
{
    const int points = GetControlPointsCount();
    const int edges = mEdgeArray.GetCount();
    if (!Within(start, points) || !Within(end, points) || existedEdgeCount > edges)
        return -1;
    const int searched = existedEdgeCount == -1 ? edges : existedEdgeCount;
    // Bracketed by the edge-vertex cache, many look-ups share one hashed pass.
    const KZelMeshEdgeTable* table = mIsCachingEdgeVertices ? EdgeTable() : nullptr;
    if (table) {
        bool found = false;
        const int edge = table->Find(start, end, found);
        // The table holds the first edge of each pair, so when that one lies past the limit no
        // earlier edge can match. With a limit of 5 and the first match at edge 7, the answer is
        // -1.
        if (edge < 0 || edge >= searched)
            return -1;
        reversed = found;
        return edge;
    }
    for (int i = 0; i < searched; ++i) {
        const int position = mEdgeArray[i];
        if (!Within(position, mPolygonVertices.GetCount()))
            continue;
        const int first = mPolygonVertices[position];
        int s = -1;
        int t = -1;
        if ((first != start && first != end) || !EdgeEnds(i, s, t))
            continue;
        if (s == start && t == end) {
            reversed = false;
            return i;
        }
        if (s == end && t == start) {
            reversed = true;
            return i;
        }
    }
    return -1;
}

// The corner test precedes the modulo, so a size of 0 never becomes a divisor.
int KZelMesh::GetMeshEdgeIndexForPolygon(int polygon, int corner) const
{
    const int size = GetPolygonSize(polygon);
    if (corner < 0 || corner >= size)
        return -1;
    bool reversed = false;
    return GetMeshEdgeIndex(GetPolygonVertex(polygon, corner), GetPolygonVertex(polygon, (corner + 1) % size),
                            reversed);
}

// ---------------------------------------------------------------------------------------
// Adding edges

int KZelMesh::VertexEdgeEnd(int point) const
{
    return Within(point, mVertexEdgeEnd.GetCount()) ? mVertexEdgeEnd[point] : -1;
}

// Gives the polygon vertex where the first matching side starts, after a scan over the polygons.
// SetMeshEdgeIndex needs this only outside adding mode.
int KZelMesh::FirstPolygonVertexJoining(int start, int end) const
{
    for (int p = 0; p < mPolygons.GetCount(); ++p) {
        const int size = mPolygons[p].mSize;
        for (int corner = 0; corner < size; ++corner) {
            const int a = GetPolygonVertex(p, corner);
            const int b = GetPolygonVertex(p, (corner + 1) % size);
            if ((a == start && b == end) || (a == end && b == start))
                return mPolygons[p].mIndex + corner;
        }
    }
    return -1;
}

// Append accepts only the edge numbered just past the table, so a new last edge costs one
// insertion, while overwriting an earlier one means a rebuild at the next cached look-up.
void KZelMesh::StoreEdge(int edge, int polygonVertex)
{
    mEdgeArray[edge] = polygonVertex;
    // An edge added last joins the table; any other change leaves it behind.
    if (mEdgeTable && !mEdgeTable->Append(*this, edge))
        DropEdgeTable();
}

// Points an existing slot at a polygon side that joins start and end. Returns the edge, -2 when
// the check finds the pair already joined, or -1 for a bad index or when no such side is found.
// The slot is written only on success.
int KZelMesh::SetMeshEdgeIndex(int edge, int start, int end, bool checkExistence, int existedEdgeCount)
{
    const int points = GetControlPointsCount();
    if (!Within(start, points) || !Within(end, points) || !Within(edge, mEdgeArray.GetCount()))
        return -1;
    if (checkExistence) {
        bool reversed = false;
        // The lookup sees only the last edge recorded from each point.
        const bool exists = mIsAddingEdges ? end == VertexEdgeEnd(start) || start == VertexEdgeEnd(end)
                                           : GetMeshEdgeIndex(start, end, reversed, existedEdgeCount) >= 0;
        if (exists)
            return -2;
    }
    if (!mIsAddingEdges) {
        const int position = FirstPolygonVertexJoining(start, end);
        if (position < 0)
            return -1;
        StoreEdge(edge, position);
        return edge;
    }
    if (!Within(start, mVertexUseCounts.GetCount()))
        return -1;
    // The corners where start sits lie together from its offset on, so only polygons touching
    // start are visited.
    const int from = mVertexUseOffsets[start];
    for (int u = from; u < from + mVertexUseCounts[start]; ++u) {
        const KVertexUse use = mVertexUses[u];
        const int size = GetPolygonSize(use.mPolygon);
        // Polygons changed since the lookup began may have lost the corner.
        if (use.mCorner >= size)
            continue;
        const int previous = use.mCorner == 0 ? size - 1 : use.mCorner - 1;
        // Here the side runs from end to start, so the edge begins at the previous corner and is
        // recorded from end. For a triangle at 3 on points 7, 8, 9 and the request (8, 7), start
        // is corner 1, previous is 0, position 3 is stored and mVertexEdgeEnd[7] becomes 8.
        if (GetPolygonVertex(use.mPolygon, previous) == end) {
            StoreEdge(edge, mPolygons[use.mPolygon].mIndex + previous);
            if (Within(end, mVertexEdgeEnd.GetCount()))
                mVertexEdgeEnd[end] = start;
            return edge;
        }
        if (GetPolygonVertex(use.mPolygon, (use.mCorner + 1) % size) == end) {
            StoreEdge(edge, mPolygons[use.mPolygon].mIndex + use.mCorner);
            if (Within(start, mVertexEdgeEnd.GetCount()))
                mVertexEdgeEnd[start] = end;
            return edge;
        }
    }
    return -1;
}

// Polygon and corner name the side directly, so no polygon search is needed. Refuses when an edge
// in any slot, this one included, already joins the same two points.
bool KZelMesh::SetMeshEdgeIndex(int edge, int polygon, int corner)
{
    const int position = CornerPosition(polygon, corner);
    if (!Within(edge, mEdgeArray.GetCount()) || position < 0)
        return false;
    const int points = GetControlPointsCount();
    const int size = mPolygons[polygon].mSize;
    if (!Within(GetPolygonVertex(polygon, corner), points) ||
        !Within(GetPolygonVertex(polygon, (corner + 1) % size), points) ||
        GetMeshEdgeIndexForPolygon(polygon, corner) >= 0)
        return false;
    StoreEdge(edge, position);
    return true;
}

// Appends a slot and has SetMeshEdgeIndex fill it. The existence check runs before Add because the
// new slot starts out as 0 and would itself be found as the edge at polygon vertex 0; the inner
// call passes false for the same reason.
int KZelMesh::AddMeshEdgeIndex(int start, int end, bool checkExistence)
{
    bool reversed = false;
    if (checkExistence && GetMeshEdgeIndex(start, end, reversed) >= 0)
        return -1;
    if (mEdgeArray.Add(0) < 0)
        return -1;
    const int result = SetMeshEdgeIndex(mEdgeArray.GetCount() - 1, start, end, false);
    // Takes the slot back, so a failed add leaves the edge count, and any table built for it,
    // matching.
    if (result < 0)
        mEdgeArray.RemoveLast();
    return result;
}

int KZelMesh::AddMeshEdgeIndexForPolygon(int polygon, int corner)
{
    const int size = GetPolygonSize(polygon);
    if (corner < 0 || corner >= size || GetMeshEdgeIndexForPolygon(polygon, corner) >= 0)
        return -1;
    return AddMeshEdgeIndex(GetPolygonVertex(polygon, corner), GetPolygonVertex(polygon, (corner + 1) % size),
                            false);
}

// Groups the polygon corners by control point with a counting sort, so SetMeshEdgeIndex can go
// straight to a point's corners. Use counts 2, 3, 1 give offsets 0, 2, 5, 6. If an array cannot be
// sized, everything is cleared and the flag stays false, which leaves SetMeshEdgeIndex on its
// scan.
void KZelMesh::BeginAddMeshEdgeIndex()
{
    if (mIsAddingEdges)
        return;
    // Starts from empty arrays: the counts and the first offset are read below without being set,
    // so this relies on SetCount filling new entries with zeros.
    EndAddMeshEdgeIndex();
    const int points = GetControlPointsCount();
    mVertexUseCounts.SetCount(points);
    mVertexUseOffsets.SetCount(points + 1);
    mVertexEdgeEnd.SetCount(points);
    if (mVertexUseCounts.GetCount() != points || mVertexUseOffsets.GetCount() != points + 1 ||
        mVertexEdgeEnd.GetCount() != points) {
        EndAddMeshEdgeIndex();
        return;
    }
    for (int v = 0; v < mPolygonVertices.GetCount(); ++v) {
        if (Within(mPolygonVertices[v], points))
            ++mVertexUseCounts[mPolygonVertices[v]];
    }
    for (int v = 0; v < points; ++v)
        mVertexUseOffsets[v + 1] = mVertexUseOffsets[v] + mVertexUseCounts[v];
    mVertexUses.SetCount(mVertexUseOffsets[points]);
    if (mVertexUses.GetCount() != mVertexUseOffsets[points]) {
        EndAddMeshEdgeIndex();
        return;
    }
    // The counts serve as each group's cursor and come out as they went in.
    for (int v = 0; v < points; ++v)
        mVertexUseCounts[v] = 0;
    for (int p = 0; p < mPolygons.GetCount(); ++p) {
        for (int corner = 0; corner < mPolygons[p].mSize; ++corner) {
            const int point = GetPolygonVertex(p, corner);
            if (Within(point, points))
                mVertexUses[mVertexUseOffsets[point] + mVertexUseCounts[point]++] = KVertexUse{p, corner};
        }
    }
    for (int v = 0; v < points; ++v)
        mVertexEdgeEnd[v] = -1;
    // A cache the caller already turned on must stay on, so it is ended below only if it was begun
    // here.
    const bool caching = mIsCachingEdgeVertices;
    BeginGetMeshEdgeVertices();
    for (int e = 0; e < mEdgeArray.GetCount(); ++e) {
        int start = -1;
        int end = -1;
        GetMeshEdgeVertices(e, start, end);
        if (Within(start, points))
            mVertexEdgeEnd[start] = end;
    }
    if (!caching)
        EndGetMeshEdgeVertices();
    mIsAddingEdges = true;
}

// Also cleans up after a failed BeginAddMeshEdgeIndex, when the arrays are only partly set.
void KZelMesh::EndAddMeshEdgeIndex()
{
    mVertexUses.Clear();
    mVertexUseOffsets.Clear();
    mVertexUseCounts.Clear();
    mVertexEdgeEnd.Clear();
    mIsAddingEdges = false;
}

// ---------------------------------------------------------------------------------------
// Pruning edges and adjacency

int KZelMesh::RemoveDuplicatedEdges(KArrayTemplate<int>& edges)
{
    // Removes the edges the caller lists, together with their values in layer 0's elements mapped
    // by edge, so that both keep the same numbering. The list is checked in full before any edge
    // goes. With 5 edges and the list 1, 3, edges 0, 2 and 4 become 0, 1 and 2, and the result is
    // 2.
    KZelLayer* layer = GetLayer(0);
    if (!layer)
        return -1;
    DropEdgeTable();
    const int count = edges.GetCount();
    const int edgeCount = mEdgeArray.GetCount();
    KZelMeshMarks gone(static_cast<size_t>(edgeCount), 0);
    for (int i = 0; i < count; ++i) {
        // Ascending and each once: anything else would remove edges the caller did not list.
        if (!Within(edges[i], edgeCount) || (i > 0 && edges[i] <= edges[i - 1]))
            return -1;
        gone[static_cast<size_t>(edges[i])] = 1;
    }
    int kept = 0;
    for (int e = 0; e < edgeCount; ++e) {
        if (!gone[static_cast<size_t>(e)])
            mEdgeArray[kept++] = mEdgeArray[e];
    }
    mEdgeArray.SetCount(kept);
    for (ELayerElementType type : {E::eSmoothing, E::eUserData, E::eVisibility, E::eEdgeCrease}) {
        KZelLayerElement* element = layer->GetLayerElementOfType(type);
        if (element && element->GetMappingMode() == E::eByEdge)
            ZelRemoveMarkedEntries(element, gone);
    }
    return count;
}

// In both maps the values of entry i lie in mData from mOffsets[i] up to mOffsets[i + 1]; polygon
// sizes 3 and 4 give offsets 0, 3, 7. The corner groups come from BeginAddMeshEdgeIndex, and
// adding mode is off on return even if the caller had turned it on.
void KZelMesh::ComputeComponentMaps(KZelComponentMap& edgeToPolygons, KZelComponentMap& polygonToEdges)
{
    BeginAddMeshEdgeIndex();
    const int polygons = mPolygons.GetCount();
    const int edges = mEdgeArray.GetCount();
    const int total = mPolygonVertices.GetCount();

    polygonToEdges.mData.Clear();
    polygonToEdges.mData.SetCount(total);
    polygonToEdges.mOffsets.Clear();
    polygonToEdges.mOffsets.SetCount(polygons + 1);
    edgeToPolygons.mData.Clear();
    edgeToPolygons.mData.Reserve(3 * edges);
    edgeToPolygons.mOffsets.Clear();
    edgeToPolygons.mOffsets.SetCount(edges + 1);
    KArrayTemplate<int> closing;
    if (polygonToEdges.mData.GetCount() != total || polygonToEdges.mOffsets.GetCount() != polygons + 1 ||
        edgeToPolygons.mOffsets.GetCount() != edges + 1 || !FillClosingVertices(closing)) {
        EndAddMeshEdgeIndex();
        return;
    }
    for (int p = 0; p < polygons; ++p)
        polygonToEdges.mOffsets[p + 1] = polygonToEdges.mOffsets[p] + (mPolygons[p].mSize > 0 ? mPolygons[p].mSize : 0);
    // How many edges each polygon has received so far. A polygon's edges therefore come in edge
    // order, not corner order.
    std::vector<int> filled(static_cast<size_t>(polygons), 0);

    for (int l = 0; l < edges; ++l) {
        const int position = mEdgeArray[l];
        const int start = Within(position, total) ? mPolygonVertices[position] : -1;
        const int end = Within(position, total) ? EdgeEndThrough(closing, position) : -1;
        const int uses = Within(start, mVertexUseCounts.GetCount()) ? mVertexUseCounts[start] : 0;
        // A polygon with this edge has start as a corner, so start's corners are enough. Either
        // neighbour may be the end, as two polygons can run a shared edge in opposite directions.
        for (int u = 0; u < uses; ++u) {
            const KVertexUse use = mVertexUses[mVertexUseOffsets[start] + u];
            const int size = GetPolygonSize(use.mPolygon);
            if (use.mCorner >= size)
                continue;
            const int previous = use.mCorner == 0 ? size - 1 : use.mCorner - 1;
            if (GetPolygonVertex(use.mPolygon, (use.mCorner + 1) % size) != end &&
                GetPolygonVertex(use.mPolygon, previous) != end)
                continue;
            edgeToPolygons.mData.Add(use.mPolygon);
            // A polygon touched more often than it has corners keeps the first edges only.
            int& slot = filled[static_cast<size_t>(use.mPolygon)];
            const int at = polygonToEdges.mOffsets[use.mPolygon] + slot;
            if (slot < size && at < total) {
                polygonToEdges.mData[at] = l;
                ++slot;
            }
        }
        edgeToPolygons.mOffsets[l + 1] = edgeToPolygons.mData.GetCount();
    }
    EndAddMeshEdgeIndex();
}

// ---------------------------------------------------------------------------------------
// Creases and holes

template <typename T>
KZelLayerElementTemplate<T>* KZelMesh::InfoElement(ELayerElementType type, KZelLayerElement::EMappingMode mapping) const
{
    // Null unless the element maps as asked and is Direct, so callers can index its values by
    // component number. The caller must name the T that belongs to the type, since the cast does
    // not check it.
    const KZelLayer* layer = GetLayer(0, type);
    const KZelLayerElement* element = layer ? layer->GetLayerElementOfType(type) : nullptr;
    if (!element || element->GetMappingMode() != mapping || element->GetReferenceMode() != E::eDirect)
        return nullptr;
    return const_cast<KZelLayerElementTemplate<T>*>(static_cast<const KZelLayerElementTemplate<T>*>(element));
}

// bound is the mesh's number of edges, points or polygons, while Has tests the stored values,
// which may be fewer; an index must pass both.
template <typename T>
bool KZelMesh::SetInfo(ELayerElementType type, KZelLayerElement::EMappingMode mapping, int bound, int index, T value)
{
    KZelLayerElementTemplate<T>* element = InfoElement<T>(type, mapping);
    if (!element || !Within(index, bound))
        return false;
    KZelLockedValues<T> values(&element->GetDirectArray(), KZelLayerElementArray::eReadWriteLock);
    if (!values.Has(index))
        return false;
    values[index] = value;
    return true;
}

// Copies as many values as both sides have and never resizes the element: 5 values given to 8
// stored ones change the first 5.
template <typename T>
bool KZelMesh::SetInfoArray(ELayerElementType type, KZelLayerElement::EMappingMode mapping, KArrayTemplate<T>* values)
{
    KZelLayerElementTemplate<T>* element = values ? InfoElement<T>(type, mapping) : nullptr;
    if (!element)
        return false;
    KZelLockedValues<T> stored(&element->GetDirectArray(), KZelLayerElementArray::eReadWriteLock);
    if (stored.Count() == 0)
        return false;
    for (int i = 0; i < stored.Count() && i < values->GetCount(); ++i)
        stored[i] = (*values)[i];
    return true;
}

namespace {

// Writes a null array through too, so the caller's pointer does not keep an old value after a
// false return.
template <typename Array>
bool ArrayOut(Array* array, Array** out)
{
    if (!out)
        return false;
    *out = array;
    return array != nullptr;
}

} // namespace

double KZelMesh::GetEdgeCreaseInfo(int edge) const
{
    const KZelLayerElementTemplate<double>* element = InfoElement<double>(E::eEdgeCrease, E::eByEdge);
    return element && Within(edge, mEdgeArray.GetCount()) ? element->GetDirectArray().GetAt(edge) : 0.0;
}

bool KZelMesh::SetEdgeCreaseInfo(int edge, double value)
{
    return SetInfo<double>(E::eEdgeCrease, E::eByEdge, mEdgeArray.GetCount(), edge, value);
}

// Hands out the element's own array, not a copy, so writes through it change the mesh's creases.
bool KZelMesh::GetEdgeCreaseInfoArray(KZelLayerElementArrayTemplate<double>** values)
{
    KZelLayerElementTemplate<double>* element = InfoElement<double>(E::eEdgeCrease, E::eByEdge);
    return ArrayOut(element ? &element->GetDirectArray() : nullptr, values);
}

bool KZelMesh::SetEdgeCreaseInfoArray(KArrayTemplate<double>* values)
{
    return SetInfoArray<double>(E::eEdgeCrease, E::eByEdge, values);
}

double KZelMesh::GetVertexCreaseInfo(int point) const
{
    const KZelLayerElementTemplate<double>* element = InfoElement<double>(E::eVertexCrease, E::eByVertice);
    return element && Within(point, GetControlPointsCount()) ? element->GetDirectArray().GetAt(point) : 0.0;
}

// The element maps by control point, so the bound is the point count, not the edge count.
bool KZelMesh::SetVertexCreaseInfo(int point, double value)
{
    return SetInfo<double>(E::eVertexCrease, E::eByVertice, GetControlPointsCount(), point, value);
}

bool KZelMesh::GetVertexCreaseInfoArray(KZelLayerElementArrayTemplate<double>** values)
{
    KZelLayerElementTemplate<double>* element = InfoElement<double>(E::eVertexCrease, E::eByVertice);
    return ArrayOut(element ? &element->GetDirectArray() : nullptr, values);
}

bool KZelMesh::SetVertexCreaseInfoArray(KArrayTemplate<double>* values)
{
    return SetInfoArray<double>(E::eVertexCrease, E::eByVertice, values);
}

// A missing element or a polygon out of range reads the same as a polygon that is no hole.
bool KZelMesh::GetPolyHoleInfo(int polygon) const
{
    const KZelLayerElementTemplate<bool>* element = InfoElement<bool>(E::eHole, E::eByPolygon);
    return element && Within(polygon, mPolygons.GetCount()) && element->GetDirectArray().GetAt(polygon);
}

bool KZelMesh::SetPolyHoleInfo(int polygon, bool hole)
{
    return SetInfo<bool>(E::eHole, E::eByPolygon, mPolygons.GetCount(), polygon, hole);
}

bool KZelMesh::GetPolyHoleInfoArray(KZelLayerElementArrayTemplate<bool>** values)
{
    KZelLayerElementTemplate<bool>* element = InfoElement<bool>(E::eHole, E::eByPolygon);
    return ArrayOut(element ? &element->GetDirectArray() : nullptr, values);
}

// No element is created here: without a Direct hole element mapped by polygon the call returns
// false.
bool KZelMesh::SetPolyHoleInfoArray(KArrayTemplate<bool>* values)
{
    return SetInfoArray<bool>(E::eHole, E::eByPolygon, values);
}

} // namespace zelsdk_2012_0
