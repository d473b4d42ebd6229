// The mesh edits beyond the triangulator's own set, and copying.

#include "geometry/conversion/triangulation/vqhalfedgemesh.h"

#include "geometry/conversion/triangulation/vqarraytypes.h"

namespace zelsdk_2012_0 {

using vqLinear::Vector3;

namespace {

using Vertex = vqHalfEdgeMesh::Vertex;
using Edge = vqHalfEdgeMesh::Edge;
using Face = vqHalfEdgeMesh::Face;
using VertexEdgeIterator = vqHalfEdgeMesh::VertexEdgeIterator;
using AddressMap = vqRbTreeType<void*, void*>;

// Splits the last edge of a chain at each point in turn, from index first by step.
void ExtendChain(vqHalfEdgeMesh* mesh, Edge* last, const Vector3* points, int first, int count, int step)
{
    // Each new point cuts the piece left by the previous cut, so the chain grows in one direction.
    // This relies on the vertex SplitEdge returns naming that remaining piece as its mEdge. A
    // count of zero or less changes nothing.
    for (int i = 0, k = first; i < count; ++i, k += step)
        last = mesh->SplitEdge(last, points[k])->mEdge;
}

// The copy of a record through a map; null for a null or unknown record.
void* Mapped(vqRbTree* map, const void* record)
{
    if (!record)
        return nullptr;
    void* key = const_cast<void*>(record);
    // Find answers with the header node when the key is absent, so the header has to be ruled out
    // before a value is read.
    vqRbTreeNode* node = vqRbTree::Find(map, &key);
    return node == vqRbTree::Header(map) ? nullptr : *static_cast<void**>(AddressMap::ValueAt(node));
}

bool Record(vqRbTree* map, const void* source, void* copy)
{
    void* key = const_cast<void*>(source);
    void** value = static_cast<void**>(vqRbTree::FindOrInsert(map, &key));
    // A null slot means the entry could not be made. CopyFrom stops on this false and empties the
    // mesh.
    if (!value)
        return false;
    *value = copy;
    return true;
}

} // namespace

Edge* vqHalfEdgeMesh::ConnectEdges(Edge* e1, Edge* e2)
{
    // The new edge runs through one face, so both edges must border the same face, and an edge
    // cannot be joined to itself.
    if (e1 == e2 || e1->mFace != e2->mFace)
        return nullptr;
    return Connect(e1->mFace, e1, e2, false);
}

// Puts a new vertex m beside e and splits the face in two: the new face h gets the triangle a-b-m
// with e in it, while f keeps its other edges and runs a-m-b where e was. Works for a face with
// any number of edges. Null when e does not belong to f.
Vertex* vqHalfEdgeMesh::CutTriangleAtEdge(Face* f, Edge* e, const Vector3& point)
{
    if (e->mFace != f)
        return nullptr;
    Vertex* a = e->mOrigin;
    Vertex* b = e->Destination();
    // Both neighbours are read now because the links made below replace e->mPrev and e->mNext.
    Edge* before = e->mPrev;
    Edge* after = e->mNext;
    Vertex* m = CreateVertex(point);
    Edge* am = NewEdge();
    Edge* mb = NewEdge();
    Edge* bm = NewEdge();
    Edge* ma = NewEdge();
    Face* h = NewFace();
    am->mOrigin = a;
    mb->mOrigin = m;
    bm->mOrigin = b;
    ma->mOrigin = m;
    Link(before, am);
    Link(am, mb);
    Link(mb, after);
    am->mFace = mb->mFace = f;
    Link(e, bm);
    Link(bm, ma);
    Link(ma, e);
    e->mFace = bm->mFace = ma->mFace = h;
    SetTwins(am, ma);
    SetTwins(mb, bm);
    m->mEdge = mb;
    // e still leaves a, but now borders h, and it keeps its old twin, so the neighbour across e is
    // not touched.
    a->mEdge = e;
    b->mEdge = after;
    f->mEdge = after;
    h->mEdge = e;
    return m;
}

// Joins u to w inside f by a chain through the points, given in order from u to w. The result is
// the face on the far side of the chain, or null when nothing was inserted.
Face* vqHalfEdgeMesh::InsertChain(Face* f, Vertex* u, Vertex* w, const KDynArray& points)
{
    if (!vqArrayHolds(points, vqPoint3ArrayType))
        return nullptr;
    const int count = points.mCount;
    const Vector3* p = static_cast<const Vector3*>(points.mData);
    Edge* eu = f->EdgeFrom(u);
    Edge* ew = f->EdgeFrom(w);
    if (!eu || !ew || u == w)
        return nullptr;
    // Corners already joined by an edge of f cannot be connected again, so the first cut bulges
    // out from that edge. It needs at least one point; otherwise the chain would fall on the edge
    // itself.
    if (eu->Destination() == w || ew->Destination() == u) {
        if (count < 1)
            return nullptr;
        // CutTriangleAtEdge leaves m->mEdge running to the end of the cut edge, so the remaining
        // points must follow that direction. With three points and an edge u-w the order is p[0],
        // p[1], p[2]; with an edge w-u it is p[2], p[1], p[0].
        const bool forward = eu->Destination() == w;
        Edge* cut = forward ? eu : ew;
        Vertex* m = CutTriangleAtEdge(f, cut, p[forward ? 0 : count - 1]);
        if (forward)
            ExtendChain(this, m->mEdge, p, 1, count - 1, 1);
        else
            ExtendChain(this, m->mEdge, p, count - 2, count - 1, -1);
        return cut->mFace;
    }
    Edge* uw = ConnectVertices(f, u, w);
    ExtendChain(this, uw, p, 0, count, 1);
    return uw->mTwin->mFace;
}

// Handles a vertex of degree 1, which goes together with its face, and an inner vertex of degree
// 3, whose three faces become one triangle. Null comes back both after the first case and on
// refusal.
Face* vqHalfEdgeMesh::RemoveVertex(Vertex* v)
{
    const int degree = v->Degree();
    if (degree == 1) {
        DeleteFace(v->mEdge->mFace);
        RemoveVertexRecord(v);
        return nullptr;
    }
    if (degree != 3 || v->IsBoundary())
        return nullptr;
    // Everything needed for the rebuild is collected first, because it is reached through the
    // faces about to be deleted.
    Face* faces[3];
    Vertex* corners[3];
    Edge* outer[3];
    int i = 0;
    for (VertexEdgeIterator it(v); it.mCurrent; it.Next(), ++i) {
        faces[i] = it.mCurrent->mFace;
        corners[i] = it.mCurrent->Destination();
        outer[i] = it.mCurrent->mNext->mTwin;
    }
    for (Face* face : faces)
        DeleteFace(face);
    Face* triangle = CreateTriangle(corners[0], corners[1], corners[2]);
    Edge* e = triangle->mEdge;
    // The i-th outer edge belongs to the i-th side of the new triangle, so both advance together.
    // Sides that already have a twin are left as they are.
    for (Edge* across : outer) {
        if (across && !across->mTwin && !e->mTwin)
            SetTwins(e, across);
        e = e->mNext;
    }
    RemoveVertexRecord(v);
    return triangle;
}

// Merges the record's vertex v into the origin of mEdge1 by closing up the face between them. The
// outer sides of mEdge1 and mEdge2 then lie on each other and become twins. The twins are read
// before the face that leads to them is deleted.
Vertex* vqHalfEdgeMesh::CollapseFace(const CollapseRecord& record)
{
    Vertex* v = record.mVertex;
    Vertex* kept = record.mEdge1->mOrigin;
    Edge* twin1 = record.mEdge1->mTwin;
    Edge* twin2 = record.mEdge2->mTwin;
    DeleteFace(record.mFace);
    // twin2 leaves v, so it becomes a valid starting edge for the kept vertex once the origins are
    // changed. Without it no edges are moved over and v is simply dropped.
    if (twin2) {
        for (VertexEdgeIterator it(v); it.mCurrent; it.Next())
            it.mCurrent->mOrigin = kept;
        kept->mEdge = twin2;
        if (twin1)
            SetTwins(twin1, twin2);
    }
    RemoveVertexRecord(v);
    return kept;
}

bool vqHalfEdgeMesh::DissolveVertex(Vertex* v)
{
    // q leaves v and s enters it on the same face; t is the way back along s on the other face, if
    // there is one.
    Edge* q = v->mEdge;
    if (!q)
        return false;
    Edge* s = q->mPrev;
    Edge* t = s->mTwin;
    // Only a vertex on a plain chain: q's twin must be the edge before t.
    if (t ? q->mTwin != t->mPrev : q->mTwin != nullptr)
        return false;
    // A triangle would be left with two edges. In a square a-b-c-d, dissolving b stretches a-b to
    // a-c and leaves three.
    if (q->mFace->EdgeCount() == 3 || (t && t->mFace->EdgeCount() == 3))
        return false;
    Link(s, q->mNext);
    // The face must not keep pointing at the edge being removed. Other vertices need no such care,
    // since q and t both leave v.
    if (q->mFace->mEdge == q)
        q->mFace->mEdge = s;
    RemoveEdgeRecord(q);
    if (t) {
        Edge* p = t->mPrev;
        Link(p, t->mNext);
        if (t->mFace->mEdge == t)
            t->mFace->mEdge = p;
        RemoveEdgeRecord(t);
        SetTwins(s, p);
    }
    RemoveVertexRecord(v);
    return true;
}

bool vqHalfEdgeMesh::DissolveVertexIfRedundant(Vertex* v)
{
    const int degree = v->Degree();
    // The degree is only a first filter; DissolveVertex tests the chain itself and may still
    // refuse.
    if (degree == 2 || (degree == 1 && !v->mEdge->mTwin))
        return DissolveVertex(v);
    return false;
}

// Opens the edge e, which leaves v, and gives the fan on the twin's side its own vertex at the
// same place. v should already lie on the border: opening one edge of an inner vertex leaves its
// fan in one piece.
Vertex* vqHalfEdgeMesh::SplitVertex(Vertex* v, Edge* e)
{
    Edge* r = e->mTwin;
    if (!r)
        return nullptr;
    e->mTwin = r->mTwin = nullptr;
    Vertex* copy = CreateVertex(v->Point());
    copy->mEdge = r->mNext;
    copy->ClaimEdges();
    v->mEdge = e;
    return copy;
}

// Opens the mesh along the path that enters v by e1 and leaves it by e2. The side of t1 gets the
// copy, the side of e2 keeps v. e2 may already be a border edge, but e1 must have a twin.
Vertex* vqHalfEdgeMesh::UnzipVertex(Edge* e1, Edge* e2)
{
    Edge* t1 = e1->mTwin;
    if (!t1)
        return nullptr;
    Vertex* v = e2->mOrigin;
    e1->mTwin = t1->mTwin = nullptr;
    if (Edge* t2 = e2->mTwin)
        e2->mTwin = t2->mTwin = nullptr;
    Vertex* copy = CreateVertex(v->Point());
    copy->mEdge = t1;
    // Turns about the vertex from t1 until it meets an edge without a twin or is back at t1. The
    // step limit ends the walk even if the links never close.
    int steps = 0;
    for (Edge* e = t1; e && steps <= mEdgeCount; e = e->mPrev->mTwin, ++steps) {
        e->mOrigin = copy;
        if (e->mPrev->mTwin == t1)
            break;
    }
    v->mEdge = e2;
    return copy;
}

void vqHalfEdgeMesh::CutEdge(Edge* e)
{
    Edge* t = e->mTwin;
    if (!t)
        return;
    Vertex* a = e->mOrigin;
    Vertex* b = t->mOrigin;
    e->mTwin = t->mTwin = nullptr;
    Vertex* copyA = CreateVertex(a->Point());
    // t ends at a, so the edge after it is the one that leaves a on t's side. That side gets both
    // copies; e's side keeps the original vertices.
    copyA->mEdge = t->mNext;
    copyA->ClaimEdges();
    Vertex* copyB = CreateVertex(b->Point());
    copyB->mEdge = t;
    copyB->ClaimEdges();
    a->mEdge = e;
    b->mEdge = e->mNext;
}

// Joins two edges that run in opposite directions: the start of e2 merges into the end of e1, and
// the end of e2 into its start. The vertices of e1 survive.
void vqHalfEdgeMesh::SewEdges(Edge* e1, Edge* e2)
{
    Vertex* a = e1->mOrigin;
    Vertex* b = e1->Destination();
    Vertex* c = e2->mOrigin;
    Vertex* d = e2->Destination();
    SetTwins(e1, e2);
    // Edges that already share this end have nothing to merge, and removing c would then remove b.
    if (c != b) {
        e2->mOrigin = b;
        RemoveVertexRecord(c);
    }
    if (d != a) {
        e2->mNext->mOrigin = a;
        RemoveVertexRecord(d);
    }
    b->ClaimEdges();
    a->ClaimEdges();
}

// Rebuilds the source here in two passes: first a copy of each record, noted in the maps, then the
// links between the copies. On success the maps translate source addresses to copies for the
// caller. Copying a mesh onto itself returns before the maps are cleared.
bool vqHalfEdgeMesh::CopyFrom(const vqHalfEdgeMesh& source, vqRbTree* vertexMap, vqRbTree* edgeMap, vqRbTree* faceMap)
{
    if (&source == this)
        return true;
    for (vqRbTree* map : {vertexMap, edgeMap, faceMap})
        vqRbTree::Clear(map);
    CreatePools();
    ClearLists();
    bool ok = true;
    // Edges come first because vertices and faces look up their mEdge in the edge map right away.
    for (Edge* e = source.mFirstEdge; e && ok; e = e->mListNext)
        ok = Record(edgeMap, e, NewEdge());
    for (Vertex* v = source.mFirstVertex; v && ok; v = v->mNext) {
        Vertex* copy = CreateVertex(v->Point());
        copy->mEdge = static_cast<Edge*>(Mapped(edgeMap, v->mEdge));
        ok = Record(vertexMap, v, copy);
    }
    for (Face* f = source.mFirstFace; f && ok; f = f->mNext) {
        Face* copy = NewFace();
        copy->mEdge = static_cast<Edge*>(Mapped(edgeMap, f->mEdge));
        ok = Record(faceMap, f, copy);
    }
    if (!ok) {
        // A partial copy has unset links, so the mesh is started over empty.
        CreatePools();
        ClearLists();
        return false;
    }
    vqRbTree* edges = edgeMap;
    // Links can point forward to any record, so they are filled in only when all three maps are
    // complete. The null twin of a border edge stays null through Mapped.
    for (vqRbTreeNode* node = edges->mLeft; node != vqRbTree::Header(edges); node = vqRbTree::Increment(node)) {
        const Edge* from = static_cast<const Edge*>(AddressMap::KeyAt(node));
        Edge* to = *static_cast<Edge**>(AddressMap::ValueAt(node));
        to->mOrigin = static_cast<Vertex*>(Mapped(vertexMap, from->mOrigin));
        to->mNext = static_cast<Edge*>(Mapped(edgeMap, from->mNext));
        to->mPrev = static_cast<Edge*>(Mapped(edgeMap, from->mPrev));
        to->mTwin = static_cast<Edge*>(Mapped(edgeMap, from->mTwin));
        to->mFace = static_cast<Face*>(Mapped(faceMap, from->mFace));
    }
    return true;
}

// CopyFrom clears its maps but does not create them, so each must pass through here first and
// through DestroyMap at the end.
void vqHalfEdgeMesh::CreateMap(vqRbTree* map) { vqRbTree::Init(map, &AddressMap::kDescriptor); }

void vqHalfEdgeMesh::DestroyMap(vqRbTree* map)
{
    vqRbTree::DestroyNodes(map);
    vqRbTree::FreeNodeCache(map);
}

} // namespace zelsdk_2012_0
