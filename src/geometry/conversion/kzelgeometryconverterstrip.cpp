// Triangulation by fixed strips, keeping the mesh's edges, and by ear clipping.

#include "geometry/conversion/kzelgeometryconverter.h"

#include "core/kzelmemoryallocator.h"
#include "geometry/conversion/ktriangulation.h"
#include "geometry/conversion/kzelgeometryconverterinternal.h"
#include "geometry/kzelmesh.h"

#include <climits>
#include <cmath>
#include <vector>

namespace zelsdk_2012_0 {

using namespace zelconversion;

namespace {

/// 2^-52: the tolerance of the ear tests.
constexpr double kEpsilon = 2.220446049250313e-16;
/// Strips of up to 172 corners fit without an allocation.
constexpr int kFixedStrip = 512;

struct KVec
{
    double x, y, z;
};

KVec Sub(const KVec& a, const KVec& b) { return KVec{a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(const KVec& a, const KVec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
KVec Cross(const KVec& a, const KVec& b)
{
    return KVec{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
/// Length 1; a zero vector stays zero.
KVec Unit(const KVec& v)
{
    // The exact test for zero avoids a division by zero. IsEar relies on the zero vector coming
    // back: its dot products are 0, which counts as lying on the border.
    const double length = std::sqrt(Dot(v, v));
    return length == 0.0 ? v : KVec{v.x / length, v.y / length, v.z / length};
}

/// The ear clipper's view of one polygon.
class KEarClipper
{
public:
    // Keeps pointers to the points and corners, not copies, so both must outlive the clipper. All
    // n corners start out active.
    KEarClipper(const KZelVector4* points, const int* corners, const KZelVector4& normal, int n)
        : mPoints(points), mCorners(corners), mNormal{normal[0], normal[1], normal[2]}, mActive(n, 1), mCount(n)
    {
    }

    KVec At(int i) const
    {
        const KZelVector4& p = mPoints[mCorners[i]];
        return KVec{p[0], p[1], p[2]};
    }
    // Steps at least once and wraps at the end. At least one corner must be active or the loop
    // never ends; if i is the only one, the result is i itself.
    int NextActive(int i) const
    {
        do
            i = i + 1 == mCount ? 0 : i + 1;
        while (!mActive[static_cast<size_t>(i)]);
        return i;
    }
    int PreviousActive(int i) const
    {
        do
            i = i == 0 ? mCount - 1 : i - 1;
        while (!mActive[static_cast<size_t>(i)]);
        return i;
    }
    // The corner is only flagged, so the positions of the others stay valid while the polygon
    // shrinks.
    void Clip(int i) { mActive[static_cast<size_t>(i)] = 0; }

    /// Whether the triangle (apex's neighbours first and last) is an ear: convex about the
    /// normal, with no other active corner inside it or on its border. a, b, c run as the
    /// triangle's edges are tested: the edge b -> c is the one facing the apex a.
    bool IsEar(int previous, int apex, int next) const
    {
        const KVec a = At(apex);
        const KVec b = At(next);
        const KVec c = At(previous);
        // The normal crossed with an edge points to the inner side of that edge when the corners
        // run counter-clockwise about the normal. With normal (0,0,1), a = (0,0), b = (1,0) and c
        // = (0,1), m is about (-0.71, -0.71, 0) and its product with a - b is 0.71, so the corner
        // is convex.
        const KVec m = Cross(mNormal, Unit(Sub(c, b)));
        // Written as a negated comparison so that a NaN from bad coordinates also rejects the ear.
        if (!(Dot(m, Sub(a, b)) > kEpsilon))
            return false;
        const KVec l = Cross(mNormal, Unit(Sub(a, c)));
        const KVec u = Cross(mNormal, Unit(Sub(b, a)));
        for (int i = 0; i < mCount; ++i) {
            if (!mActive[static_cast<size_t>(i)] || i == apex || i == next || i == previous)
                continue;
            const KVec o = At(i);
            // A corner blocks the ear when it is on the inner side of all three edges. The
            // tolerance is negative, so a corner on an edge, or at the same place as one of the
            // ear's corners, blocks it too.
            if (Dot(m, Unit(Sub(o, b))) > -kEpsilon && Dot(l, Unit(Sub(o, c))) > -kEpsilon &&
                Dot(u, Unit(Sub(o, a))) > -kEpsilon)
                return false;
        }
        return true;
    }

private:
    const KZelVector4* mPoints;
    const int* mCorners;
    KVec mNormal;
    std::vector<char> mActive;
    int mCount;
};

/// The corner positions of a polygon's usable triangles, in a fixed buffer or on the heap.
class KStripBuffer
{
public:
    explicit KStripBuffer(int largestPolygon)
    {
        // A polygon of n corners gives n - 2 triangles of three positions each: 172 corners need
        // 510 and fit, 173 need 513 and go to the heap. The arithmetic is in long long so that a
        // huge polygon cannot overflow it.
        const long long needed = largestPolygon >= 3 ? 3LL * (largestPolygon - 2) : 0;
        if (needed > kFixedStrip)
            mHeap = static_cast<int*>(ZelSdkMalloc(sizeof(int) * static_cast<size_t>(needed)));
        // A failed allocation leaves this null, which StripSwitched tests before it uses the
        // strip.
        mStrip = needed > kFixedStrip ? mHeap : mFixed;
    }
    ~KStripBuffer() { ZelSdkFree(mHeap); }
    // A copy would point into the other object's fixed buffer or free the same heap block twice.
    KStripBuffer(const KStripBuffer&) = delete;
    KStripBuffer& operator=(const KStripBuffer&) = delete;

    int* Get() const { return mStrip; }

private:
    int mFixed[kFixedStrip];
    int* mHeap = nullptr;
    int* mStrip;
};

} // namespace

KZelMesh* KZelGeometryConverter::TriangulateMesh(const KZelMesh* source)
{
    return WithSwitchedMaterials(source, &KZelGeometryConverter::StripSwitched);
}

// Works in two passes: the first finds the usable polygons and adds up the sizes, the second
// writes the triangles into the copy. The allocations it tests are checked between the two, before
// the copy's polygons are cleared, and a failure there destroys the copy and returns null.
KZelMesh* KZelGeometryConverter::StripSwitched(const KZelMesh* source)
{
    KZelMesh* mesh = CopyForTriangles(source);
    if (!mesh)
        return nullptr;
    const KCarriedSmoothing smoothing(mesh, source);

    const int polygons = source->GetPolygonCount();
    const int pointCount = source->GetControlPointsCount();
    std::vector<char> usable(static_cast<size_t>(polygons), 0);
    KArrayTemplate<int> corners;
    long long polygonVertexTotal = 0;
    long long polygonTotal = 0;
    int largest = 0;
    for (int f = 0; f < polygons; ++f) {
        if (!UsableCorners(source, f, pointCount, corners))
            continue;
        const int n = corners.GetCount();
        usable[static_cast<size_t>(f)] = 1;
        // A quad and a pentagon add 6 and 9 corners and 2 and 3 triangles, and the largest polygon
        // is then 5.
        polygonVertexTotal += 3LL * n - 6;
        polygonTotal += n - 2;
        largest = n > largest ? n : largest;
    }
    const KStripBuffer buffer(largest);
    int* strip = buffer.Get();
    const int sourceEdges = source->GetMeshEdgeCount();
    KArrayTemplate<int> edgeMap;
    // Maps a polygon-vertex position of the source to the position in the new mesh from which the
    // same side runs. It starts at -1, meaning not found, and is built only when the source has
    // edges.
    if (sourceEdges >= 1) {
        edgeMap.Resize(source->GetPolygonVertexCount());
        for (int i = 0; i < edgeMap.GetCount(); ++i)
            edgeMap[i] = -1;
    }
    // The totals are cast to int below. The corner total is three times the triangle total, so
    // testing it covers both.
    if (polygonVertexTotal > INT_MAX || !strip ||
        (sourceEdges >= 1 && edgeMap.GetCount() != source->GetPolygonVertexCount())) {
        mesh->Destroy();
        return nullptr;
    }

    // The polygons are rebuilt from nothing, but mEdgeArray is not cleared: MoveSourceEdges later
    // rewrites its front entries in place, so the diagonals have to be appended behind them.
    mesh->DropEdgeTable();
    mesh->mPolygons.Clear();
    mesh->mPolygonVertices.Clear();
    mesh->ReservePolygonCount(static_cast<int>(polygonTotal));
    mesh->ReservePolygonVertexCount(static_cast<int>(polygonVertexTotal));
    ResizePolygon(mesh, static_cast<int>(polygonVertexTotal), static_cast<int>(polygonTotal), true);
    {
        KPolygonMaterials materials(source);
        int polygonVertexStart = 0;
        int polygonStart = 0;
        for (int f = 0; f < polygons; ++f) {
            if (!usable[static_cast<size_t>(f)])
                continue;
            const int n = source->GetPolygonSize(f);
            const int first = source->GetPolygonVertexIndex(f);
            // The position of the polygon's first new corner, taken before its triangles are
            // added; the edge positions below count from it.
            const int e = mesh->GetPolygonVertexCount();
            const int triangles = n - 2;
            if (n == 3) {
                for (int k = 0; k < 3; ++k)
                    strip[k] = k;
            } else {
                KTriangulation(strip, n);
            }
            for (int t = 0; t < triangles; ++t) {
                mesh->BeginPolygon(materials.Get(f), -1, -1, false);
                // The strip holds positions within the polygon, which are turned into control
                // points here.
                for (int k = 0; k < 3; ++k)
                    mesh->AddPolygon(source->GetPolygonVertex(f, strip[3 * t + k]), -1);
                mesh->EndPolygon();
            }
            // A polygon of n corners has n - 3 diagonals. With n = 5 and e = 30 they are recorded
            // at 32, the closing side of the first triangle, and at 34, the middle side of the
            // second. This depends on the order in which KTriangulation writes its triangles.
            if (sourceEdges >= 1) {
                // The strip's diagonals, each where it first runs along a triangle.
                for (int m = 0; m < n - 3; ++m)
                    mesh->mEdgeArray.Add(m == 0 ? e + 2 : e + 3 * m + 1);
                // Each side of the polygon, at the triangle corner it now runs from.
                for (int i = 0; i < 3 * triangles; ++i) {
                    const int from = strip[i];
                    // The third corner of a triangle leads back to its first. For a triangle with
                    // strip 0, 1, 2, i = 2 runs from 2 to 0, which is a side of the polygon
                    // because (2 + 1) % 3 is 0.
                    const int to = strip[i % 3 == 2 ? i - 2 : i + 1];
                    int& mapped = edgeMap[first + from];
                    // Only a side running in the polygon's own direction matches, which leaves
                    // diagonals out; the first match is kept.
                    if (to == (from + 1) % n && mapped < 0)
                        mapped = e + i;
                }
            }
            // Carry needs polygonStart to be this polygon's first triangle. The loop itself never
            // moves the two start counters on, so that is left to UpdatePolygon, and Carry has to
            // come before it.
            smoothing.Carry(mesh, f, polygonStart, triangles);
            UpdatePolygon(mesh, source, f, strip, polygonVertexStart, polygonStart);
        }
    }
    if (sourceEdges >= 1)
        MoveSourceEdges(mesh, source, edgeMap);
    return mesh;
}

// Rewrites the source's edges at their old places in the edge list, so that edge j stays edge j.
// Edges without a mapped position are collected, looked up again by their end points, and removed
// if that fails too.
void KZelGeometryConverter::MoveSourceEdges(KZelMesh* mesh, const KZelMesh* source, const KArrayTemplate<int>& edgeMap)
{
    const int sourceEdges = source->GetMeshEdgeCount();
    KArrayTemplate<int> lost;
    for (int j = 0; j < sourceEdges && j < mesh->GetMeshEdgeCount(); ++j) {
        const int start = source->mEdgeArray[j];
        const int mapped = start >= 0 && start < edgeMap.GetCount() ? edgeMap[start] : -1;
        if (mapped >= 0)
            mesh->mEdgeArray[j] = mapped;
        else
            lost.Add(j);
    }
    if (lost.GetCount() == 0)
        return;
    // Edges of left-out polygons run along a kept triangle elsewhere, or go.
    KArrayTemplate<int> gone;
    // The lookups by end points are bracketed by this call and EndAddMeshEdgeIndex, and the
    // removals wait until the bracket is closed.
    mesh->BeginAddMeshEdgeIndex();
    for (int i = 0; i < lost.GetCount(); ++i) {
        int a = -1;
        int b = -1;
        source->GetMeshEdgeVertices(lost[i], a, b);
        if (a < 0 || mesh->SetMeshEdgeIndex(lost[i], a, b, false) < 0)
            gone.Add(lost[i]);
    }
    mesh->EndAddMeshEdgeIndex();
    // The positions in gone are ascending, so the loop below removes from the back: with 2 and 5,
    // taking 5 out first leaves 2 valid.
    if (gone.GetCount() == 0 || mesh->RemoveDuplicatedEdges(gone) >= 0)
        return;
    // Without a layer 0 no element maps by edge: the list alone changes.
    for (int i = gone.GetCount() - 1; i >= 0; --i)
        mesh->mEdgeArray.RemoveAt(gone[i]);
    // The removals shift the later edges down, so a table built for the old positions must not be
    // kept.
    mesh->DropEdgeTable();
}

// Clips ears from the n corners starting at start, writes three control point indices per triangle
// and, when a mesh is given, adds the triangles to it as well. The normal sets which turn counts
// as convex. triangles needs room for 3 * (n - 2) values. The return value is the number of
// triangles written: 0 for unusable arguments, and fewer than n - 2 when no further ear is found.
int KZelGeometryConverter::TriangulatePolygon(KZelMesh* mesh, KZelVector4* controlPoints, int* polygonVertices,
                                              int* triangles, int start, KZelVector4& normal, int material, int n,
                                              int)
{
    if (!controlPoints || !polygonVertices || !triangles || n < 3 || start < 0)
        return 0;
    const int* corners = polygonVertices + start;
    KEarClipper polygon(controlPoints, corners, normal, n);
    int emitted = 0;
    auto emit = [&](int a, int b, int c) {
        int* out = triangles + 3 * emitted;
        out[0] = corners[a];
        out[1] = corners[b];
        out[2] = corners[c];
        ++emitted;
        if (!mesh)
            return;
        mesh->BeginPolygon(material, -1, -1, false);
        for (int k = 0; k < 3; ++k)
            mesh->AddPolygon(out[k], -1);
        mesh->EndPolygon();
    };

    // Four neighbouring active corners form a window, and the two in the middle are tried as ears.
    // The loop ends when next meets prev2, which means three corners are left; a triangle starts
    // that way and goes straight to the last emit.
    int prev2 = n - 2;
    int prev = n - 1;
    int cur = 0;
    int next = 1;
    // Marks where a fruitless round began. The initial mark of 0 counts as set, so with five
    // corners next runs through 1, 2, 3, 4 and 0 before the search gives up.
    int mark = 0;
    bool markSet = true;
    bool lastAtCur = false;
    while (next != prev2) {
        const bool earAtCur = polygon.IsEar(prev, cur, next);
        const bool earAtPrev = polygon.IsEar(prev2, prev, cur);
        bool clipCur = earAtCur;
        if (earAtCur && earAtPrev) {
            const KVec a = polygon.At(cur);
            const KVec b = polygon.At(next);
            const KVec c = polygon.At(prev);
            const KVec d = polygon.At(prev2);
            // The cosine each remaining corner would have: the rounder corner is kept.
            const double atPrev = Dot(Unit(Sub(b, c)), Unit(Sub(d, c)));
            // Clipping cur leaves the angle at prev, and clipping prev leaves the one at cur. With
            // cosines 0 at prev and 0.5 at cur, cur is clipped, keeping 90 degrees rather than 60.
            const double atCur = Dot(Unit(Sub(d, a)), Unit(Sub(b, a)));
            // On a tie the side changes from the last clip, so that equal choices give a zigzag of
            // triangles rather than a fan around one corner.
            if (std::fabs(atPrev - atCur) < kEpsilon)
                clipCur = !lastAtCur;
            else
                clipCur = atCur > atPrev;
        }
        // clipCur turns false for an ear at cur only when prev is an ear too, so the next branch
        // always takes over in that case.
        if (earAtCur && clipCur) {
            emit(prev, cur, next);
            polygon.Clip(cur);
            cur = next;
            next = polygon.NextActive(cur);
            lastAtCur = true;
            // A clip changes the outline, so corners that failed before may now be ears and a full
            // new round is allowed.
            markSet = false;
        } else if (earAtPrev) {
            emit(prev2, prev, cur);
            polygon.Clip(prev);
            prev = prev2;
            prev2 = polygon.PreviousActive(prev);
            lastAtCur = false;
            markSet = false;
        } else {
            if (!markSet) {
                mark = next;
                markSet = true;
            } else if (mark == next) {
                // A whole round without a clip: the triangles written so far stay, and the caller
                // can tell from the count that some are missing.
                return emitted;
            }
            // No ear here, so the window moves on by one active corner.
            prev2 = prev;
            prev = cur;
            cur = next;
            next = polygon.NextActive(cur);
        }
    }
    // The last three corners are written without an ear test, which brings the count to n - 2.
    emit(prev, cur, next);
    return emitted;
}

} // namespace zelsdk_2012_0
