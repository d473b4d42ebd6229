/*
 * Builds a constrained Delaunay triangulation incrementally on a half-edge mesh. Triangulate
 * validates the input, surrounds the points with one large triangle, inserts them one by one with
 * edge flips, forces the loops in as edges, removes the outer faces and emits index triples. The
 * steps run in that order on shared state: the mesh, the vertex-to-index map and its inverse
 * array, both of which Reset empties when it makes a new mesh. mEdges and mWork are scratch arrays
 * reused from call to call. The static helpers towards the end work on their arguments alone, and
 * TriangulatePlanarLoops projects points in space onto a plane before running a triangulator of
 * its own.
 */
#include "geometry/conversion/triangulation/vqconstraineddelaunay.h"

#include "geometry/conversion/triangulation/vqlinearbox.h"
#include "geometry/conversion/triangulation/vqlinearline.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <unordered_map>

namespace zelsdk_2012_0 {

using vqLinear::Point2;
using vqLinear::Vector3;

namespace {

using Vertex = vqHalfEdgeMesh::Vertex;
using Edge = vqHalfEdgeMesh::Edge;
using Face = vqHalfEdgeMesh::Face;
using VertexIndexMap = vqRbTreeType<const Vertex*, int32_t>;
using PointSet = vqRbTreeType<Point2>;

// Counts in pointers, so it fits only arrays with pointer elements. It makes the slots of
// mVertices null until Record or a repeated point fills them.
void ZeroFill(void* first, int count) { std::memset(first, 0, static_cast<size_t>(count) * sizeof(void*)); }

/// One hash for the points that compare equal: -0 and +0 give one bit pattern once 0 is added.
struct PlaceHash
{
    size_t operator()(const Point2& p) const
    {
        const double x = p.x + 0.0, y = p.y + 0.0;
        uint64_t bits[2];
        std::memcpy(&bits[0], &x, sizeof x);
        std::memcpy(&bits[1], &y, sizeof y);
        // The multiplication comes before the xor. With a plain xor every point with x == y would
        // hash the same value 0, and (a, b) would collide with (b, a).
        return std::hash<uint64_t>()(bits[0] * 0x9E3779B97F4A7C15ull ^ bits[1]);
    }
};

} // namespace

// ---- Insertion order

int vqInsertionOrder::Next()
{
    // The phases are separate ifs, so an exhausted phase falls through to the next within one
    // call. With start 7 and count 10 the calls give 7, 8, 9, then 0, 5, then 1, 2, 3, 4, 6, then
    // -1.
    if (mPhase == 0) {
        ++mCursor;
        if (mCursor < mTailCount)
            return mStart + mCursor;
        mPhase = 1;
        mCursor = -5;
    }
    if (mPhase == 1) {
        // The sum is widened because mCursor + 5 could pass the int range when mStart is close to
        // INT_MAX.
        if (static_cast<long long>(mCursor) + 5 < mStart) {
            mCursor += 5;
            return mCursor;
        }
        mPhase = 2;
        mCursor = -1;
    }
    if (mPhase == 2) {
        // Skips the multiples of 5 already given by the phase before; the bound on mStart stops
        // the loop when the skipped index is the last one.
        do
            ++mCursor;
        while (mCursor % 5 == 0 && mCursor < mStart);
        if (mCursor < mStart)
            return mCursor;
        mPhase = 3;
    }
    return -1;
}

// ---- Point location

Face* vqTriangleLocator::Locate(const Point2& point, Face* start) const
{
    // SideOf gives 0 on the line and 1 or 2 for the two sides; which of them is outside depends on
    // the winding of the faces. A point on an edge is not outside, so either neighbouring face may
    // be returned for it.
    const int outside = mCounterClockwise ? 2 : 1;
    Face* face = start;
    // The step limit ends a walk that circles among the same faces; the scan then takes over.
    for (int steps = 0; face && steps <= mMesh->GetFaceCount(); ++steps) {
        Edge* edges[3] = {face->mEdge, face->mEdge->mNext, face->mEdge->mNext->mNext};
        Edge* across = nullptr;
        int onLine = 0;
        for (Edge* e : edges) {
            const int side = point.SideOf(e->mOrigin->PlanarPoint(), e->Destination()->PlanarPoint());
            if (side == outside) {
                across = e;
                break;
            }
            onLine += side == 0 ? 1 : 0;
        }
        // A point on the lines of all three edges means a face without area, which cannot be said
        // to hold the point, so the scan decides instead.
        if (!across)
            return onLine == 3 ? LocateByScan(point) : face;
        // The enclosing triangle has no twins outside: a point beyond it is found by no walk.
        if (!across->mTwin)
            break;
        face = across->mTwin->mFace;
    }
    return LocateByScan(point);
}

// Tests the faces in list order and returns the first that accepts the point, or null when none
// does. Its cost grows with the face count, which is why Locate tries the walk first.
Face* vqTriangleLocator::LocateByScan(const Point2& point) const
{
    for (Face* face = mMesh->GetFirstFace(); face; face = face->mNext) {
        const Edge* e = face->mEdge;
        const Point2 corners[3] = {e->mOrigin->PlanarPoint(), e->mNext->mOrigin->PlanarPoint(),
                                   e->mNext->mNext->mOrigin->PlanarPoint()};
        if (point.LocateInTriangle(corners, mCounterClockwise) == 1)
            return face;
    }
    return nullptr;
}

// ---- The triangulator

vqConstrainedDelaunay::vqConstrainedDelaunay() : mPointCount(0), mCounterClockwise(true)
{
    vqRbTree::Init(&mVertexIndex, &VertexIndexMap::kDescriptor);
    KDynArray::Init(&mVertices, 0, nullptr, &vqPointerArrayType);
    KDynArray::Init(&mEdges, 0, nullptr, &vqPointerArrayType);
    // The descriptor is static so that its address outlives every array referring to it. The null
    // callbacks suit WorkFrame, which is plain data.
    static const KDynArrayType frameType = {nullptr, nullptr, nullptr, nullptr, nullptr, sizeof(WorkFrame)};
    KDynArray::Init(&mWork, 0, nullptr, &frameType);
}

vqConstrainedDelaunay::~vqConstrainedDelaunay()
{
    mMesh.Reset();
    vqRbTree::DestroyNodes(&mVertexIndex);
    vqRbTree::FreeNodeCache(&mVertexIndex);
}

// Everything later reads the arrays unchecked, so all ranges are settled here. A startIndex equal
// to the point count is allowed: the tail is then empty and the order begins with 0, 5, 10.
bool vqConstrainedDelaunay::ValidInput(const KDynArray& points, int startIndex, const KDynArray& loopIndices,
                                       const KDynArray& loopSizes) const
{
    if (!vqArrayHolds(points, vqPoint2ArrayType) || !vqArrayHolds(loopIndices, vqIntArrayType) ||
        !vqArrayHolds(loopSizes, vqIntArrayType))
        return false;
    const int n = points.mCount;
    // The three corners of the enclosing triangle take the indices n, n + 1 and n + 2.
    if (n > INT_MAX - 3 || startIndex < 0 || startIndex > n)
        return false;
    for (int i = 0; i < n; ++i) {
        const Point2& p = vqArrayAt<Point2>(points, i);
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
    }
    // The sum is wide and is compared after each addition, so it stays close to the int range
    // however many sizes there are. Sizes 4 and 3 need at least 7 loop entries; further entries
    // belong to no loop and are not checked.
    long long total = 0;
    for (int i = 0; i < loopSizes.mCount; ++i) {
        const int size = vqArrayAt<int32_t>(loopSizes, i);
        total += size;
        if (size < 0 || total > loopIndices.mCount)
            return false;
    }
    for (int i = 0; i < total; ++i) {
        const int index = vqArrayAt<int32_t>(loopIndices, i);
        if (index < 0 || index >= n)
            return false;
    }
    return true;
}

bool vqConstrainedDelaunay::Triangulate(const KDynArray& points, int startIndex, const KDynArray& loopIndices,
                                        const KDynArray& loopSizes, bool counterClockwise, KDynArray& triangles)
{
    if (!vqArrayHolds(triangles, vqIntArrayType))
        return false;
    if (!triangles.mType)
        KDynArray::Init(&triangles, 0, nullptr, &vqIntArrayType);
    // Cleared before the input is checked, so that a refusal also leaves no old triangles behind.
    KDynArray::Clear(&triangles);
    if (!ValidInput(points, startIndex, loopIndices, loopSizes))
        return false;
    mCounterClockwise = counterClockwise;
    mPointCount = points.mCount;
    bool ok = false;
    try {
        // Exactly three points become one face directly. There is no enclosing triangle, so
        // mVertices needs only three slots, and the loops play no part.
        if (mPointCount == 3) {
            Vertex* corners[3];
            ok = Reset() && KDynArray::Resize(&mVertices, 3, &ZeroFill);
            for (int i = 0; ok && i < 3; ++i) {
                const Point2& p = vqArrayAt<Point2>(points, i);
                corners[i] = mMesh->CreateVertex(Vector3(p.x, p.y, 0.0));
                ok = Record(corners[i], i);
            }
            ok = ok && mMesh->CreateTriangle(corners[0], corners[1], corners[2]) && CollectTriangles(triangles);
        } else {
            bool failed = false;
            // A degenerate set counts as success with an empty result, unless the test itself ran
            // out of memory.
            if (IsDegenerate(points, &failed))
                ok = !failed;
            else
                ok = BuildEnclosingTriangle(points) && InsertPoints(points, startIndex) &&
                    InsertConstraints(loopIndices, loopSizes) && RemoveOuterFaces(loopIndices, loopSizes) &&
                    CollectTriangles(triangles);
        }
    } catch (const std::bad_alloc&) {
        // The arrays and trees report lack of memory through their results, but the hash map in
        // InsertPoints throws. Both end as false, and the partly filled result is cleared below.
        ok = false;
    }
    if (!ok)
        KDynArray::Clear(&triangles);
    return ok;
}

// The map and mVertices hold addresses of vertices in the previous mesh, so they must be emptied
// together with it; a new vertex could otherwise match an old address.
bool vqConstrainedDelaunay::Reset()
{
    mMesh.Create();
    vqRbTree::Clear(&mVertexIndex);
    KDynArray::Clear(&mVertices);
    return true;
}

// Writes both directions, vertex to index and index to vertex. mVertices must already have been
// resized to cover the index, as the slot is written unchecked.
bool vqConstrainedDelaunay::Record(Vertex* vertex, int index)
{
    const Vertex* key = vertex;
    int32_t* value = static_cast<int32_t*>(vqRbTree::FindOrInsert(&mVertexIndex, &key));
    if (!value)
        return false;
    *value = index;
    vqArrayAt<Vertex*>(mVertices, index) = vertex;
    return true;
}

int vqConstrainedDelaunay::IndexOf(const Vertex* vertex)
{
    vqRbTreeNode* node = vqRbTree::Find(&mVertexIndex, &vertex);
    // A search that finds nothing ends at the tree's header node, which carries no value and must
    // not be read.
    return node == vqRbTree::Header(&mVertexIndex) ? -1 : *static_cast<int32_t*>(VertexIndexMap::ValueAt(node));
}

Vertex* vqConstrainedDelaunay::VertexAt(int index) const { return vqArrayAt<Vertex*>(mVertices, index); }

bool vqConstrainedDelaunay::IsDegenerate(const KDynArray& points, bool* failed) const
{
    *failed = false;
    const int n = points.mCount;
    if (n < 3)
        return true;
    // The set drops repeated points, so its count is that of distinct places. Both exits of the
    // test below reach the cleanup at the end; an early return would leak the nodes.
    vqRbTree set;
    CreatePointSet(&set);
    const Point2* first = &vqArrayAt<Point2>(points, 0);
    bool degenerate = true;
    if (!AddPointsToSet(&set, first, first + n))
        *failed = true;
    else if (set.mCount >= 3) {
        // The first two nodes are distinct points and so give the line a direction. One further
        // point beyond the length tolerance from that line is enough to make the set
        // two-dimensional.
        vqRbTreeNode* node = set.mLeft;
        const Vector3 p1 = Vector3::FromPoint2(PointSet::KeyAt(node));
        node = vqRbTree::Increment(node);
        const vqLinear::Line3 line = vqLinear::Line3::Through(p1, Vector3::FromPoint2(PointSet::KeyAt(node)));
        for (node = vqRbTree::Increment(node); node != vqRbTree::Header(&set); node = vqRbTree::Increment(node)) {
            if (line.DistanceTo(Vector3::FromPoint2(PointSet::KeyAt(node))) > vqLinear::smLengthTolerance) {
                degenerate = false;
                break;
            }
        }
    }
    vqRbTree::DestroyNodes(&set);
    vqRbTree::FreeNodeCache(&set);
    return degenerate;
}

// Needs at least one point. The triangle is equilateral about the box centre, with b equal to the
// box diagonal: its corners lie 2b from the centre and its sides b, while the points lie within b
// / 2. For a box from (0, 0) to (6, 8), b is 10, the centre (3, 4), the top corner (3, 24) and the
// base lies at y = -6.
void vqConstrainedDelaunay::ComputeEnclosingTriangle(const KDynArray& points, Point2 corners[3]) const
{
    vqLinear::Box2 box = vqLinear::Box2::FromPoint(vqArrayAt<Point2>(points, 0));
    for (int i = 1; i < points.mCount; ++i)
        box.Extend(vqArrayAt<Point2>(points, i));
    const Point2 centre = box.Centre();
    const double b = 2.0 * centre.DistanceTo(box.High());
    // Twelve decimals of the square root of 3, as the triangle has always been built.
    const double side = 1.732050807568 * b;
    corners[0] = Point2(centre.x, centre.y + 2.0 * b);
    corners[1] = Point2(centre.x - side, centre.y - b);
    corners[2] = Point2(centre.x + side, centre.y - b);
    // Top, left, right runs counterclockwise; exchanging the last two turns the winding round,
    // which the side tests in Locate and NeedsFlip rely on.
    if (!mCounterClockwise) {
        const Point2 swap = corners[1];
        corners[1] = corners[2];
        corners[2] = swap;
    }
}

bool vqConstrainedDelaunay::BuildEnclosingTriangle(const KDynArray& points)
{
    const int n = mPointCount;
    Point2 corners[3];
    ComputeEnclosingTriangle(points, corners);
    // Three slots beyond the points take the corners. Their indices start at mPointCount, by which
    // CollectTriangles later recognises and drops the faces touching them.
    if (!Reset() || !KDynArray::Resize(&mVertices, n + 3, &ZeroFill))
        return false;
    Vertex* vertices[3];
    for (int i = 0; i < 3; ++i) {
        vertices[i] = mMesh->CreateVertex(Vector3(corners[i].x, corners[i].y, 0.0));
        if (!Record(vertices[i], n + i))
            return false;
    }
    mMesh->CreateTriangle(vertices[0], vertices[1], vertices[2]);
    return true;
}

bool vqConstrainedDelaunay::InsertPoints(const KDynArray& points, int startIndex)
{
    vqHalfEdgeMesh* mesh = mMesh.Get();
    // Insertion must start from the enclosing triangle alone, as BuildEnclosingTriangle leaves it.
    if (!mesh || mesh->GetFaceCount() != 1)
        return false;
    const int n = mPointCount;
    const vqTriangleLocator locator(mesh, mCounterClockwise);
    vqInsertionOrder order(startIndex, n);
    Face* start = mesh->GetFirstFace();
    // A point where one already is takes that vertex, which keeps the index it came with. Its
    // own vertex would only add faces without area, and every later walk would cross them and
    // then scan every face: an outline that passes one place many times took time in the
    // square of its corners.
    std::unordered_map<Point2, Vertex*, PlaceHash> placed;
    placed.reserve(static_cast<size_t>(n));
    for (int inserted = 0; inserted < n; ++inserted) {
        const int index = order.Next();
        if (index < 0)
            return false;
        const Point2& p = vqArrayAt<Point2>(points, index);
        const auto there = placed.find(p);
        if (there != placed.end()) {
            // Only the inverse array gets an entry here. If points 2 and 6 coincide and 2 came
            // first, both slots lead to one vertex, and IndexOf answers 2 for it.
            vqArrayAt<Vertex*>(mVertices, index) = there->second;
            continue;
        }
        Face* face = inserted == 0 ? start : locator.Locate(p, start);
        if (!face)
            return false;
        Vertex* v = mesh->SplitFace(face, Vector3(p.x, p.y, 0.0));
        if (!Record(v, index))
            return false;
        placed.emplace(p, v);
        // The next search starts beside the newest vertex, which keeps the walk short when
        // successive points are neighbours.
        start = v->mEdge->mFace;
        // After the first point the edges opposite it are the sides of the enclosing triangle,
        // which have no twin and cannot flip.
        if (inserted == 0)
            continue;
        // The edges are listed before any flip, because flips add edges at v. LegalizeEdge keeps
        // its stack in mWork and leaves this list alone.
        if (!CollectVertexEdges(v, mEdges))
            return false;
        // The outcome of the last edge decides, as the point has always been judged.
        bool outcome = true;
        for (int i = 0; i < mEdges.mCount; ++i)
            outcome = LegalizeEdge(vqArrayAt<Edge*>(mEdges, i)->mNext, v);
        if (!outcome)
            return false;
    }
    return true;
}

// Takes the two ends of the edge and the apex on each side of it. A null edge or one without a
// twin has no second apex and never flips. For clockwise faces the apexes are exchanged to suit
// the orientation SwapTest expects.
bool vqConstrainedDelaunay::NeedsFlip(const Edge* g) const
{
    if (!g || !g->mTwin)
        return false;
    const Point2 a = g->mOrigin->PlanarPoint();
    const Point2 b = g->mNext->mOrigin->PlanarPoint();
    const Point2 own = g->mPrev->mOrigin->PlanarPoint();
    const Point2 other = g->mTwin->mPrev->mOrigin->PlanarPoint();
    return mCounterClockwise ? vqLinear::SwapTest(a, b, own, other) : vqLinear::SwapTest(a, b, other, own);
}

// Stage 0 means the edge is still to be tested, stage 1 that it was flipped and its own side is
// done. If edge a-b faces v with w beyond it, the flip makes it v-w, and a-w and w-b are then
// tested in turn.
bool vqConstrainedDelaunay::LegalizeEdge(Edge* e, Vertex* v)
{
    // The recursion of the swap test on an explicit stack, in the same order: after a flip
    // the edge opposite v on e's side, then the one on its twin's side, whose result counts.
    // Every flip adds an edge at v, so the work ends within v's possible degree.
    const auto opposite = [v](Face* face) {
        // In a triangle the edge after the one leaving v is the one opposite v. Null passes
        // through and is settled by NeedsFlip.
        Edge* from = face ? face->EdgeFrom(v) : nullptr;
        return from ? from->mNext : nullptr;
    };
    KDynArray::Clear(&mWork);
    WorkFrame* first = static_cast<WorkFrame*>(KDynArray::PushBackEmpty(&mWork));
    if (!first)
        return false;
    *first = WorkFrame{e, nullptr, 0};
    bool result = true;
    while (mWork.mCount > 0) {
        WorkFrame& top = vqArrayAt<WorkFrame>(mWork, mWork.mCount - 1);
        Edge* edge = top.mEdge;
        if (top.mStage == 1) {
            // The first half is done; the second takes the frame's place and its result.
            top = WorkFrame{opposite(edge->mTwin ? edge->mTwin->mFace : nullptr), nullptr, 0};
            continue;
        }
        if (!NeedsFlip(edge)) {
            result = true;
            KDynArray::PopBack(&mWork);
            continue;
        }
        // A refused flip ends only this branch; frames still on the stack go on, and the last one
        // finished sets the return value.
        if (!mMesh->FlipEdge(edge)) {
            result = false;
            KDynArray::PopBack(&mWork);
            continue;
        }
        // The stage is set before the push, since growing the array may move the frames and leave
        // top dangling. Below the push only the copied edge pointer is used.
        top.mStage = 1;
        WorkFrame* next = static_cast<WorkFrame*>(KDynArray::PushBackEmpty(&mWork));
        if (!next)
            return false;
        *next = WorkFrame{opposite(edge->mFace), nullptr, 0};
    }
    return result;
}

// Appends to the array, which Triangulate has cleared. The result is false when no face is left
// with three corners among the input points.
bool vqConstrainedDelaunay::CollectTriangles(KDynArray& triangles)
{
    // Three entries per face is an upper bound, as faces at the enclosing corners are dropped; the
    // product is widened so that it can be compared with INT_MAX.
    const long long room = 3LL * mMesh->GetFaceCount();
    if (room > INT_MAX || !KDynArray::Reserve(&triangles, static_cast<int>(room)))
        return false;
    for (Face* face = mMesh->GetFirstFace(); face; face = face->mNext) {
        if (face->EdgeCount() != 3)
            continue;
        int32_t corners[3];
        bool inside = true;
        const Edge* e = face->mEdge;
        for (int i = 0; i < 3; ++i, e = e->mNext) {
            corners[i] = IndexOf(e->mOrigin);
            // An index of -1 marks a vertex without a record, and one from mPointCount up a corner
            // of the enclosing triangle.
            inside = inside && corners[i] >= 0 && corners[i] < mPointCount;
        }
        for (int i = 0; inside && i < 3; ++i)
            if (!KDynArray::PushBackCopy(&triangles, &corners[i]))
                return false;
    }
    return triangles.mCount > 0;
}

// ---- Further operations

Vertex* vqConstrainedDelaunay::SplitEdgeAndConnect(Face* face, Edge* edge, const Vector3& point)
{
    vqHalfEdgeMesh* mesh = mMesh.Get();
    // The twin and the apex are read before the split changes the links around the edge. With
    // triangles on both sides, joining the new vertex to each apex turns two faces into four; a
    // border edge turns one into two.
    Edge* twin = edge->mTwin;
    Vertex* apex = edge->mPrev->mOrigin;
    Vertex* m = mesh->SplitEdge(edge, point);
    mesh->ConnectVertices(face, m, apex);
    if (twin)
        mesh->ConnectVertices(twin->mFace, twin->mPrev->mOrigin, m);
    return m;
}

// Compares addresses without reading through the argument; null gives false.
bool vqConstrainedDelaunay::HasVertex(const Vertex* vertex) const
{
    if (!mMesh.Get())
        return false;
    for (const Vertex* v = mMesh->GetFirstVertex(); v; v = v->mNext)
        if (v == vertex)
            return true;
    return false;
}

// Without a mesh there is no face to break the rule, so the answer is true.
bool vqConstrainedDelaunay::AllFacesAreTriangles() const
{
    if (!mMesh.Get())
        return true;
    for (const Face* f = mMesh->GetFirstFace(); f; f = f->mNext)
        if (f->EdgeCount() != 3)
            return false;
    return true;
}

int vqConstrainedDelaunay::VertexDegree(Vertex* vertex) { return vertex->Degree(); }

// On false the array holds only the edges added before memory ran out.
bool vqConstrainedDelaunay::CollectVertexEdges(Vertex* vertex, KDynArray& edges)
{
    KDynArray::Clear(&edges);
    for (vqHalfEdgeMesh::VertexEdgeIterator it(vertex); it.mCurrent; it.Next())
        if (!KDynArray::PushBackPointer(&edges, it.mCurrent))
            return false;
    return true;
}

// Follows mNext until it returns to the start, so the edges must form a closed ring and cycleEdge
// must not be null. Entry i of points is the origin of entry i of corners.
bool vqConstrainedDelaunay::GatherCycle(Edge* cycleEdge, KDynArray& corners, KDynArray& points)
{
    KDynArray::Clear(&corners);
    KDynArray::Clear(&points);
    Edge* e = cycleEdge;
    do {
        const Point2 p = e->mOrigin->PlanarPoint();
        if (!KDynArray::PushBackPointer(&corners, e) || !KDynArray::PushBackCopy(&points, &p))
            return false;
        e = e->mNext;
    } while (e != cycleEdge);
    return true;
}

// Reads three corners from the face's own first edge on, so it suits triangular faces only.
void vqConstrainedDelaunay::GatherTriangleCorners(const Face* face, Vector3* a, Vector3* b, Vector3* c)
{
    const Edge* e = face->mEdge;
    *a = e->mOrigin->Point();
    *b = e->mNext->mOrigin->Point();
    *c = e->mNext->mNext->mOrigin->Point();
}

// Joins the first corner to each later pair: 4, 7, 9, 2 gives (4, 7, 9) and (4, 9, 2). Convexity
// is not tested. The two arrays must be different, as the output is cleared before the input is
// read.
bool vqConstrainedDelaunay::FanTriangulate(const KDynArray& indices, KDynArray& triangles)
{
    if (indices.mCount < 3 || !vqArrayHolds(indices, vqIntArrayType) || !vqArrayHolds(triangles, vqIntArrayType))
        return false;
    if (!triangles.mType)
        KDynArray::Init(&triangles, 0, nullptr, &vqIntArrayType);
    KDynArray::Clear(&triangles);
    for (int k = 2; k < indices.mCount; ++k) {
        const int32_t corners[3] = {vqArrayAt<int32_t>(indices, 0), vqArrayAt<int32_t>(indices, k - 1),
                                    vqArrayAt<int32_t>(indices, k)};
        for (const int32_t& corner : corners)
            if (!KDynArray::PushBackCopy(&triangles, &corner))
                return false;
    }
    return true;
}

long long vqConstrainedDelaunay::SumOfSizes(const KDynArray& sizes)
{
    long long sum = 0;
    for (int i = 0; i < sizes.mCount; ++i)
        sum += vqArrayAt<int32_t>(sizes, i);
    return sum;
}

// Searches the half-open range from begin to end, clipped to the array, and gives the first match.
// A miss leaves -1 in position.
bool vqConstrainedDelaunay::FindIndex(const KDynArray& indices, int begin, int end, int key, int* position)
{
    *position = -1;
    for (int i = begin < 0 ? 0 : begin; i < end && i < indices.mCount; ++i) {
        if (vqArrayAt<int32_t>(indices, i) == key) {
            *position = i;
            return true;
        }
    }
    return false;
}

void vqConstrainedDelaunay::CreatePointSet(vqRbTree* pointSet) { vqRbTree::Init(pointSet, &PointSet::kDescriptor); }

// Stops at the first failed insertion, with the earlier points still in the set; IsDegenerate
// reads false as lack of memory.
bool vqConstrainedDelaunay::AddPointsToSet(vqRbTree* pointSet, const Point2* first, const Point2* last)
{
    for (; first != last; ++first)
        if (!vqRbTree::InsertUnique(pointSet, first))
            return false;
    return true;
}

bool vqConstrainedDelaunay::TriangulatePlanarLoops(const KDynArray& points, const KDynArray& loopIndices,
                                                   const KDynArray& loopSizes, KDynArray& triangles)
{
    if (!vqArrayHolds(points, vqPoint3ArrayType) || !vqArrayHolds(loopIndices, vqIntArrayType) ||
        !vqArrayHolds(loopSizes, vqIntArrayType) || points.mCount <= 2 || loopSizes.mCount < 1)
        return false;
    // Only the first loop is checked here, because the normal and the area read it directly;
    // Triangulate checks them all.
    const int size = vqArrayAt<int32_t>(loopSizes, 0);
    if (size < 0 || size > loopIndices.mCount)
        return false;
    for (int j = 0; j < size; ++j) {
        const int index = vqArrayAt<int32_t>(loopIndices, j);
        if (index < 0 || index >= points.mCount)
            return false;
    }
    const auto at = [&](int j) { return vqArrayAt<Vector3>(points, vqArrayAt<int32_t>(loopIndices, j)); };
    // Newell's normal of the first loop.
    Vector3 normal(0.0, 0.0, 0.0);
    // The sum has no wrap-around edge, since a closed loop repeats its first entry at the end. A
    // loop of fewer than two entries leaves the normal zero and is refused below.
    for (int j = 0; j + 1 < size; ++j) {
        const Vector3 p = at(j);
        const Vector3 q = at(j + 1);
        normal += Vector3((q.z + p.z) * (q.y - p.y), (q.z - p.z) * (q.x + p.x), (q.y + p.y) * (q.x - p.x));
    }
    const vqLinear::UnitVector3 unit(normal);
    if (!unit.mValid)
        return false;
    vqLinear::PlaneFrame frame;
    // The frame may sit at the origin even when the loop's plane does not, because only the two
    // in-plane coordinates are used.
    frame.mOrigin = Vector3(0.0, 0.0, 0.0);
    frame.mNormal = unit;
    frame.mU = unit.AnyPerpendicular();
    frame.mV = vqLinear::Cross(unit, frame.mU);
    KDynArray projected;
    if (!KDynArray::Init(&projected, points.mCount, nullptr, &vqPoint2ArrayType))
        return false;
    // Every point is projected at its own index, so the resulting triples also refer to the
    // caller's points.
    for (int i = 0; i < points.mCount; ++i)
        vqArrayAt<Point2>(projected, i) = frame.Coordinates(vqArrayAt<Vector3>(points, i));
    double area = 0.0;
    for (int j = 0; j + 1 < size; ++j) {
        const Point2& p = vqArrayAt<Point2>(projected, vqArrayAt<int32_t>(loopIndices, j));
        const Point2& q = vqArrayAt<Point2>(projected, vqArrayAt<int32_t>(loopIndices, j + 1));
        // Twice the signed area: a counterclockwise unit square sums to 2, so its half is 1.
        // Taking the sign in the projected frame gives triangles the first loop's winding
        // whichever way the normal points.
        area += p.x * q.y - p.y * q.x;
    }
    vqConstrainedDelaunay triangulator;
    return triangulator.Triangulate(projected, 0, loopIndices, loopSizes, area * 0.5 > 0, triangles);
}

} // namespace zelsdk_2012_0
