// Forcing the loops' edges into the triangulation and removing the faces outside them.

#include "geometry/conversion/triangulation/vqconstraineddelaunay.h"

#include "geometry/conversion/triangulation/vqlinearbox.h"
#include "geometry/conversion/triangulation/vqlinearline.h"

namespace zelsdk_2012_0 {

using vqLinear::Point2;
using vqLinear::Vector3;

namespace {

using Vertex = vqHalfEdgeMesh::Vertex;
using Edge = vqHalfEdgeMesh::Edge;
using Face = vqHalfEdgeMesh::Face;
using FaceMap = vqRbTreeType<Face*, bool>;

// Adds a face with a flag unless it is there already.
bool Mark(vqRbTree* faceMap, Face* face, bool flag) { return vqRbTree::InsertUnique(faceMap, &face, &flag) != nullptr; }

} // namespace

// loopIndices holds the loops end to end and k is where the current one starts. Only consecutive
// entries are joined, so a loop closes only if it repeats its first index at its end. With sizes 5
// and 2, pairs start at positions 0 to 3 and then at 5.
bool vqConstrainedDelaunay::InsertConstraints(const KDynArray& loopIndices, const KDynArray& loopSizes)
{
    int k = 0;
    for (int loop = 0; loop < loopSizes.mCount; ++loop) {
        const int size = vqArrayAt<int32_t>(loopSizes, loop);
        for (int j = k; j + 1 < k + size; ++j) {
            Vertex* a = VertexAt(vqArrayAt<int32_t>(loopIndices, j));
            Vertex* b = VertexAt(vqArrayAt<int32_t>(loopIndices, j + 1));
            if (a == b || vqHalfEdgeMesh::FindEdge(a, b))
                continue;
            // A lone edge may fail; an outline may not.
            if (!InsertConstraintEdge(a, b) && size != 2)
                return false;
        }
        k += size;
    }
    return true;
}

// Fills mEdges with the edges leaving p in turning order, so that neighbours in the array bound
// one triangle. False means only that the array could not grow; an open star or a face that is no
// triangle answers true with mEdges empty.
bool vqConstrainedDelaunay::CollectClosedStar(Vertex* p)
{
    KDynArray::Clear(&mEdges);
    Edge* start = p->mEdge;
    if (!start)
        return true;
    Edge* e = start;
    do {
        if (!KDynArray::PushBackPointer(&mEdges, e))
            return false;
        // The count test ends a walk that circles without meeting start again, since no star has
        // more edges than the mesh.
        if (!e->mFace || e->mFace->EdgeCount() != 3 || !e->mPrev || !e->mPrev->mTwin ||
            mEdges.mCount > mMesh->GetEdgeCount()) {
            KDynArray::Clear(&mEdges);
            return true;
        }
        e = e->mPrev->mTwin;
    } while (e != start);
    return true;
}

bool vqConstrainedDelaunay::EdgeCrossesSegment(const Edge* edge, const Vertex* p, const Vertex* q) const
{
    const Point2 a0 = edge->mOrigin->PlanarPoint();
    const Point2 a1 = edge->mNext->mOrigin->PlanarPoint();
    if (vqLinear::Box2(a0, a1).ClassifySegment(p->PlanarPoint(), q->PlanarPoint()) == 0)
        return false;
    double t = 0.0;
    Vector3 point;
    bool single = false;
    return vqLinear::IntersectSegments(a0, a1, p->PlanarPoint(), q->PlanarPoint(), 1e-6, &t, &point, &single) && single;
}

// Finds the triangle through which the segment leaves p, collects in mEdges the edges it crosses
// on the way to q, then flips a single crossed edge or merges the crossed triangles and refills
// both sides of p-q. A failure after merging has begun is not undone.
bool vqConstrainedDelaunay::InsertConstraintEdge(Vertex* p, Vertex* q)
{
    vqHalfEdgeMesh* mesh = mMesh.Get();
    if (!CollectClosedStar(p))
        return false;
    const Point2 target = q->PlanarPoint();
    const int entering = mCounterClockwise ? 1 : 2;
    const int leaving = mCounterClockwise ? 2 : 1;
    Edge* crossing = nullptr;
    for (int i = 0; i < mEdges.mCount && !crossing; ++i) {
        Edge* before = vqArrayAt<Edge*>(mEdges, i);
        Edge* after = vqArrayAt<Edge*>(mEdges, (i + 1) % mEdges.mCount);
        // When q lies between two neighbouring spokes, before->mNext is the side of their triangle
        // opposite p, hence the first edge crossed.
        if (target.SideOf(p->PlanarPoint(), before->Destination()->PlanarPoint()) == entering &&
            target.SideOf(p->PlanarPoint(), after->Destination()->PlanarPoint()) == leaving)
            crossing = before->mNext;
    }
    // The segment leaves P along one of its edges, or P has no closed star: nothing to force.
    if (!crossing)
        return true;
    Face* entered = crossing->mFace;
    if (!entered->EdgeFrom(p) || entered->EdgeFrom(q))
        return false;

    KDynArray::Clear(&mEdges);
    for (Edge* current = crossing;;) {
        if (!KDynArray::PushBackPointer(&mEdges, current) || mEdges.mCount > mesh->GetEdgeCount())
            return false;
        Edge* twin = current->mTwin;
        if (!twin || !twin->mFace)
            return false;
        if (twin->mFace->EdgeFrom(q))
            break;
        if (EdgeCrossesSegment(twin->mNext, p, q))
            current = twin->mNext;
        else if (EdgeCrossesSegment(twin->mPrev, p, q))
            current = twin->mPrev;
        else
            return false;
    }

    // With one crossed edge, p and q are the far corners of its two triangles. FlipEdge may
    // refuse, so FindEdge decides the result.
    if (mEdges.mCount == 1) {
        mesh->FlipEdge(vqArrayAt<Edge*>(mEdges, 0));
        return vqHalfEdgeMesh::FindEdge(p, q) != nullptr;
    }
    // JoinFaces keeps the face of the edge it is given, and each stored edge lies in the face
    // reached by the crossing before it. So every join grows this same face: three crossed edges
    // turn four triangles into one face of 6 edges.
    Face* merged = vqArrayAt<Edge*>(mEdges, 0)->mFace;
    // A walk that came back into the merged face would cut it apart: give up instead.
    for (int i = 0; i < mEdges.mCount; ++i)
        if (!mesh->JoinFaces(vqArrayAt<Edge*>(mEdges, i)))
            return false;
    Edge* pq = mesh->ConnectVertices(merged, p, q);
    if (!pq || !TriangulatePseudoPolygon(pq->mFace, pq) || !TriangulatePseudoPolygon(pq->mTwin->mFace, pq->mTwin))
        return false;
    return vqHalfEdgeMesh::FindEdge(p, q) != nullptr;
}

// Fills a face with triangles: the circle test picks an apex for the base edge, the parts beyond
// the apex's two sides are cut off, and each part is handled the same way with its cut as base.
// baseEdge must lie in face.
bool vqConstrainedDelaunay::TriangulatePseudoPolygon(Face* face, Edge* baseEdge)
{
    // The recursion on an explicit stack: a face's first sub-polygon, with everything it
    // splits into, before its second; the first failure ends the work.
    vqHalfEdgeMesh* mesh = mMesh.Get();
    KDynArray::Clear(&mWork);
    WorkFrame* first = static_cast<WorkFrame*>(KDynArray::PushBackEmpty(&mWork));
    if (!first)
        return false;
    *first = WorkFrame{baseEdge, face, 0};
    while (mWork.mCount > 0) {
        const WorkFrame frame = vqArrayAt<WorkFrame>(mWork, mWork.mCount - 1);
        KDynArray::PopBack(&mWork);
        Face* polygon = frame.mFace;
        Edge* base = frame.mEdge;
        if (polygon->EdgeCount() == 3)
            continue;
        Vertex* a = base->mOrigin;
        Vertex* b = base->mNext->mOrigin;
        Vertex* c = base->mNext->mNext->mOrigin;
        const Point2 pa = a->PlanarPoint();
        const Point2 pb = b->PlanarPoint();
        // Starts after the first candidate and stops at base, whose origin is a, so a, b and that
        // candidate are not tested. A determinant of exactly zero also replaces c, so a later
        // corner wins a tie.
        for (Edge* e = base->mNext->mNext->mNext; e != base; e = e->mNext)
            if (vqLinear::InCircleDeterminant(pa, pb, c->PlanarPoint(), e->mOrigin->PlanarPoint()) >= 0)
                c = e->mOrigin;
        WorkFrame parts[2] = {};
        // If c directly follows b, their edge exists and nothing is cut. In a face a, b, v, c, w
        // this cut splits off b, v, c and the next one c, w, a, which leaves the triangle a, b, c.
        if (!vqHalfEdgeMesh::FindEdge(b, c)) {
            Edge* bc = mesh->ConnectVertices(polygon, b, c);
            if (!bc)
                return false;
            polygon = bc->mFace;
            parts[0] = WorkFrame{bc->mTwin, bc->mTwin->mFace, 0};
        }
        if (!vqHalfEdgeMesh::FindEdge(c, a)) {
            Edge* ca = mesh->ConnectVertices(polygon, c, a);
            if (!ca)
                return false;
            polygon = ca->mFace;
            parts[1] = WorkFrame{ca->mTwin, ca->mTwin->mFace, 0};
        }
        // FindEdge searches the whole mesh, so it may have found b-c or c-a outside this polygon;
        // the cut was then skipped and more than three edges remain.
        if (polygon->EdgeCount() != 3)
            return false;
        for (int i = 1; i >= 0; --i) {
            if (!parts[i].mEdge)
                continue;
            WorkFrame* next = static_cast<WorkFrame*>(KDynArray::PushBackEmpty(&mWork));
            if (!next)
                return false;
            *next = parts[i];
        }
    }
    return true;
}

// Marks the faces on one side of each closed loop's corners, for counterclockwise faces the
// right-hand side along the loop, so loop direction decides what goes. Deletion waits until all
// loops are walked because it clears twins the walks follow. A failed mark deletes nothing.
bool vqConstrainedDelaunay::RemoveOuterFaces(const KDynArray& loopIndices, const KDynArray& loopSizes)
{
    vqRbTree faces;
    CreateFaceMap(&faces);
    bool ok = true;
    int k = 0;
    for (int loop = 0; loop < loopSizes.mCount && ok; ++loop) {
        const int size = vqArrayAt<int32_t>(loopSizes, loop);
        const int start = k;
        k += size;
        if (size < 4 || vqArrayAt<int32_t>(loopIndices, start) != vqArrayAt<int32_t>(loopIndices, start + size - 1))
            continue;
        // m leaves out the repeated last index, and adding m before the modulo lets j run from -1
        // to m. With size 5, corner(-1) reads entry 3 and corner(4) entry 0.
        const int m = size - 1;
        const auto corner = [&](int j) { return VertexAt(vqArrayAt<int32_t>(loopIndices, start + (j + m) % m)); };
        for (int j = 0; j < m && ok; ++j) {
            Edge* incoming = vqHalfEdgeMesh::FindEdge(corner(j - 1), corner(j));
            Edge* outgoing = vqHalfEdgeMesh::FindEdge(corner(j), corner(j + 1));
            if (incoming && outgoing && incoming->mTwin)
                ok = MarkFacesAround(&faces, incoming->mTwin, outgoing);
        }
    }
    bool deleted = false;
    for (vqRbTreeNode* node = faces.mLeft; ok && node != vqRbTree::Header(&faces); node = vqRbTree::Increment(node)) {
        if (*static_cast<bool*>(FaceMap::ValueAt(node))) {
            mMesh->DeleteFace(FaceMap::KeyAt(node));
            deleted = true;
        }
    }
    DestroyFaceMap(&faces);
    // A deletion that cuts a vertex's fan in two leaves the representative on one side; when
    // that side goes too, the vertex would look isolated while faces still use it.
    for (Face* face = deleted ? mMesh->GetFirstFace() : nullptr; face; face = face->mNext) {
        Edge* e = face->mEdge;
        do {
            if (!e->mOrigin->mEdge)
                e->mOrigin->mEdge = e;
            e = e->mNext;
        } while (e != face->mEdge);
    }
    return ok;
}

bool vqConstrainedDelaunay::IsLoopEdge(const Edge* edge, const KDynArray& loopIndices, const KDynArray& loopSizes)
{
    const int n = mPointCount;
    const int a = IndexOf(edge->mOrigin);
    const int b = IndexOf(edge->Destination());
    if (a < 0 || b < 0 || a >= n + 3 || b >= n + 3 || a == b)
        return false;
    int k = 0;
    for (int loop = 0; loop < loopSizes.mCount; ++loop) {
        const int size = vqArrayAt<int32_t>(loopSizes, loop);
        // The sum is widened so that it cannot overflow, and the test keeps the searches below
        // inside loopIndices.
        if (size < 0 || static_cast<long long>(k) + size > loopIndices.mCount)
            return false;
        int at = -1;
        int bt = -1;
        if (FindIndex(loopIndices, k, k + size, a, &at) && FindIndex(loopIndices, k, k + size, b, &bt))
            return at - bt == 1 || bt - at == 1;
        k += size;
    }
    return false;
}

// Tests for a convex quadrilateral: c and d must lie on different sides of u-w, and u and w of
// c-d. With u (0,0), w (4,0), c (-1,2) and d (-1,-2), u and w are both right of x = -1, so the
// answer is false.
bool vqConstrainedDelaunay::IsFlippable(const Edge* edge) const
{
    if (!edge->mTwin)
        return false;
    const Point2 u = edge->mOrigin->PlanarPoint();
    const Point2 w = edge->Destination()->PlanarPoint();
    const Point2 c = edge->mPrev->mOrigin->PlanarPoint();
    const Point2 d = edge->mTwin->mPrev->mOrigin->PlanarPoint();
    const int sideC = c.SideOf(u, w);
    const int sideD = d.SideOf(u, w);
    if (sideC == sideD)
        return false;
    const int sideU = u.SideOf(c, d);
    const int sideW = w.SideOf(c, d);
    if (sideU != 0 && sideW != 0)
        return sideU != sideW;
    return (sideU == 0) != (sideW == 0);
}

// Turns about fromEdge's origin and stops before toEdge, whose own face is not marked by that
// step. A boundary or a full turn also ends the walk with true.
bool vqConstrainedDelaunay::MarkFacesAround(vqRbTree* faceMap, Edge* fromEdge, Edge* toEdge) const
{
    const int limit = mMesh.Get() ? mMesh->GetEdgeCount() : 0;
    Edge* e = fromEdge;
    for (int steps = 0; e && e != toEdge && steps <= limit; ++steps) {
        if (!Mark(faceMap, e->mFace, true))
            return false;
        e = e->mPrev->mTwin;
        if (e == fromEdge)
            break;
    }
    return true;
}

// Enters the faces around each vertex of the cycle with false. A face already in the map keeps its
// flag, so faces to be spared must be entered before MarkFacesAround reaches them.
bool vqConstrainedDelaunay::UnmarkFacesAroundCycle(vqRbTree* faceMap, Edge* cycleEdge) const
{
    Edge* e = cycleEdge;
    do {
        for (vqHalfEdgeMesh::VertexEdgeIterator it(e->mOrigin); it.mCurrent; it.Next())
            if (!Mark(faceMap, it.mCurrent->mFace, false))
                return false;
        e = e->mNext;
    } while (e != cycleEdge);
    return true;
}

void vqConstrainedDelaunay::CreateFaceMap(vqRbTree* faceMap) { vqRbTree::Init(faceMap, &FaceMap::kDescriptor); }

void vqConstrainedDelaunay::DestroyFaceMap(vqRbTree* faceMap)
{
    vqRbTree::DestroyNodes(faceMap);
    vqRbTree::FreeNodeCache(faceMap);
}

} // namespace zelsdk_2012_0
