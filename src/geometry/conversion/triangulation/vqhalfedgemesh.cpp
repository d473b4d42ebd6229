/*
 * Builds, edits and queries a half-edge mesh by rewiring pointers between pooled records. Turning
 * about a vertex starts at its mEdge and crosses from face to face through twins, so star queries,
 * twin pairing and the choice of a new representative all rely on those pointers being current.
 * Edits that remove edges therefore settle the representatives first, while the old links still
 * hold, and free records last. New edges are spliced into cycles with Link, given a face and
 * paired by SetTwins. At the end, an owning handle replaces whole meshes, and its copying calls
 * finish the new one before deleting the old.
 */
#include "geometry/conversion/triangulation/vqhalfedgemesh.h"

#include <new>

namespace zelsdk_2012_0 {

using vqLinear::Vector3;

namespace {

using Vertex = vqHalfEdgeMesh::Vertex;
using Edge = vqHalfEdgeMesh::Edge;
using Face = vqHalfEdgeMesh::Face;
using VertexEdgeIterator = vqHalfEdgeMesh::VertexEdgeIterator;

template <typename Record>
void Append(Record* record, Record*& first, Record*& last)
{
    record->mPrev = last;
    record->mNext = nullptr;
    if (last)
        last->mNext = record;
    else
        first = record;
    last = record;
}

template <typename Record>
void Unlink(Record* record, Record*& first, Record*& last)
{
    if (record->mPrev)
        record->mPrev->mNext = record->mNext;
    else
        first = record->mNext;
    if (record->mNext)
        record->mNext->mPrev = record->mPrev;
    else
        last = record->mPrev;
}

// Gives every edge of the cycle from first the face f.
void Claim(Edge* first, Face* f)
{
    // The cycle must already be closed, or this walk does not end.
    Edge* e = first;
    do {
        e->mFace = f;
        e = e->mNext;
    } while (e != first);
}

/// Whether an edge joins u and w, either way. An edge into a vertex comes before one out of it
/// in its face, so either star tells: the two are walked in turn, and the smaller one ends the
/// search. A corner of the enclosing triangle can meet every point of a long straight outline.
bool Joined(Vertex* u, Vertex* w)
{
    VertexEdgeIterator a(u);
    VertexEdgeIterator b(w);
    for (; a.mCurrent && b.mCurrent; a.Next(), b.Next()) {
        if (a.mCurrent->Destination() == w || a.mCurrent->mPrev->mOrigin == w)
            return true;
        if (b.mCurrent->Destination() == u || b.mCurrent->mPrev->mOrigin == u)
            return true;
    }
    return false;
}

} // namespace

// ---- Records

Edge* Vertex::FindEdgeTo(const Vertex* w) const
{
    // Only edges leaving this vertex count: a boundary edge from w to here has no twin and is not
    // found. The const_cast serves the iterator's constructor; the walk changes nothing.
    for (VertexEdgeIterator it(const_cast<Vertex*>(this)); it.mCurrent; it.Next())
        if (it.mCurrent->Destination() == w)
            return it.mCurrent;
    return nullptr;
}

// Counts outgoing halves, so a boundary vertex gets one less than the edges that meet there: a
// corner of a lone triangle has degree 1.
int Vertex::Degree() const
{
    int degree = 0;
    for (VertexEdgeIterator it(const_cast<Vertex*>(this)); it.mCurrent; it.Next())
        ++degree;
    return degree;
}

bool Vertex::IsBoundary() const
{
    for (VertexEdgeIterator it(const_cast<Vertex*>(this)); it.mCurrent; it.Next())
        if (!it.mCurrent->mTwin)
            return true;
    return false;
}

Face* Vertex::FindFaceWith(const Vertex* w) const
{
    for (VertexEdgeIterator it(const_cast<Vertex*>(this)); it.mCurrent; it.Next())
        if (it.mCurrent->mFace->EdgeFrom(w))
            return it.mCurrent->mFace;
    return nullptr;
}

void Vertex::ClaimEdges()
{
    // The iterator follows mEdge and the links, not mOrigin, so this works while the edges still
    // name another vertex; mEdge must be set first.
    for (VertexEdgeIterator it(this); it.mCurrent; it.Next())
        it.mCurrent->mOrigin = this;
}

void Vertex::FindBoundaryEdges(Edge** outgoing, Edge** incoming) const
{
    *outgoing = nullptr;
    *incoming = nullptr;
    for (VertexEdgeIterator it(const_cast<Vertex*>(this)); it.mCurrent; it.Next()) {
        if (!it.mCurrent->mTwin)
            *outgoing = it.mCurrent;
        if (!it.mCurrent->mPrev->mTwin)
            *incoming = it.mCurrent->mPrev;
    }
}

void Vertex::BoundaryEdgeStart(EdgeCursor* cursor, bool flag) const
{
    cursor->mStart = cursor->mCurrent = nullptr;
    cursor->mFlag = flag;
    for (VertexEdgeIterator it(const_cast<Vertex*>(this)); it.mCurrent; it.Next()) {
        if (!it.mCurrent->mTwin) {
            cursor->mStart = cursor->mCurrent = it.mCurrent;
            return;
        }
    }
}

Vertex* Edge::CommonVertex(const Edge* f) const
{
    if (f == this || f == mTwin)
        return nullptr;
    if (mOrigin == f->mOrigin || mOrigin == f->Destination())
        return mOrigin;
    Vertex* destination = Destination();
    if (destination == f->mOrigin || destination == f->Destination())
        return destination;
    return nullptr;
}

Edge* Face::EdgeFrom(const Vertex* v) const
{
    Edge* e = mEdge;
    do {
        if (e->mOrigin == v)
            return e;
        e = e->mNext;
    } while (e != mEdge);
    return nullptr;
}

int Face::EdgeCount() const
{
    int count = 0;
    Edge* e = mEdge;
    do {
        ++count;
        e = e->mNext;
    } while (e != mEdge);
    return count;
}

Edge* Face::SharedEdge(const Face* g) const
{
    Edge* e = mEdge;
    do {
        if (e->mTwin && e->mTwin->mFace == g)
            return e;
        e = e->mNext;
    } while (e != mEdge);
    return nullptr;
}

// The mean of the corners, not weighted by area: (0,0,0), (3,0,0) and (0,3,0) give (1,1,0). The
// loop runs at least once, so count is not zero.
Vector3 Face::Centroid() const
{
    Vector3 sum(0.0, 0.0, 0.0);
    int count = 0;
    Edge* e = mEdge;
    do {
        sum += e->mOrigin->Point();
        ++count;
        e = e->mNext;
    } while (e != mEdge);
    return sum * (1.0 / count);
}

// Goes forward through mPrev->mTwin until the star closes or a boundary stops it, then backward
// from the representative. For spokes s0, s1, s2 of an open fan with s1 as representative, the
// order is s1, s2, s0. Each step may reread mVertex->mEdge, so it must not change during a walk.
void VertexEdgeIterator::Next()
{
    if (!mCurrent)
        return;
    if (mForward) {
        Edge* next = mCurrent->mPrev->mTwin;
        if (next && next != mVertex->mEdge) {
            mCurrent = next;
            return;
        }
        mForward = false;
        // A non-null next is the representative again, so the star is closed and complete; without
        // a twin on the representative, nothing lies behind it.
        if (next || !mVertex->mEdge->mTwin) {
            mCurrent = nullptr;
            return;
        }
        mCurrent = mVertex->mEdge->mTwin->mNext;
        return;
    }
    mCurrent = mCurrent->mTwin ? mCurrent->mTwin->mNext : nullptr;
}

// ---- The mesh

void vqHalfEdgeMesh::Link(Edge* from, Edge* to)
{
    from->mNext = to;
    to->mPrev = from;
}

vqHalfEdgeMesh::vqHalfEdgeMesh()
{
    ClearLists();
    CreatePools();
}

vqHalfEdgeMesh::vqHalfEdgeMesh(const vqHalfEdgeMesh& other) : vqHalfEdgeMesh()
{
    vqRbTree maps[3];
    for (vqRbTree& map : maps)
        CreateMap(&map);
    const bool copied = CopyFrom(other, &maps[0], &maps[1], &maps[2]);
    for (vqRbTree& map : maps)
        DestroyMap(&map);
    // The delegated constructor has finished by now, so the throw runs the destructor, which
    // destroys the pools with the partial copy.
    if (!copied)
        throw std::bad_alloc();
}

vqHalfEdgeMesh::~vqHalfEdgeMesh()
{
    mVertexPool.Destroy();
    mEdgePool.Destroy();
    mFacePool.Destroy();
}

void vqHalfEdgeMesh::CreatePools()
{
    mVertexPool.Create(sizeof(Vertex), kBlockSize);
    mEdgePool.Create(sizeof(Edge), kBlockSize);
    mFacePool.Create(sizeof(Face), kBlockSize);
}

// Only forgets the records; their memory stays with the pools.
void vqHalfEdgeMesh::ClearLists()
{
    mFirstVertex = mLastVertex = nullptr;
    mFirstFace = mLastFace = nullptr;
    mFirstEdge = mLastEdge = nullptr;
    mVertexCount = mFaceCount = mEdgeCount = 0;
}

Vertex* vqHalfEdgeMesh::CreateVertex(const Vector3& point)
{
    Vertex* v = NewVertex();
    v->mX = point.x;
    v->mY = point.y;
    v->mZ = point.z;
    return v;
}

Vertex* vqHalfEdgeMesh::NewVertex()
{
    // The braces zero every field, so a new vertex starts isolated with a null mEdge. Allocation
    // comes first, so if it throws, the list and count are unchanged.
    Vertex* v = new (mVertexPool.Allocate()) Vertex{};
    Append(v, mFirstVertex, mLastVertex);
    ++mVertexCount;
    return v;
}

Edge* vqHalfEdgeMesh::NewEdge()
{
    Edge* e = new (mEdgePool.Allocate()) Edge{};
    // Edges are listed through mListPrev and mListNext because mNext and mPrev carry the face
    // cycle, so Append does not fit them.
    e->mListPrev = mLastEdge;
    if (mLastEdge)
        mLastEdge->mListNext = e;
    else
        mFirstEdge = e;
    mLastEdge = e;
    ++mEdgeCount;
    return e;
}

Face* vqHalfEdgeMesh::NewFace()
{
    Face* f = new (mFacePool.Allocate()) Face{};
    Append(f, mFirstFace, mLastFace);
    ++mFaceCount;
    return f;
}

void vqHalfEdgeMesh::RemoveVertexRecord(Vertex* v)
{
    Unlink(v, mFirstVertex, mLastVertex);
    mVertexPool.Release(v);
    --mVertexCount;
}

// Takes the edge out of the list only. Twins, neighbours in the cycle, and the vertex or face that
// names it must be redirected by the caller.
void vqHalfEdgeMesh::RemoveEdgeRecord(Edge* e)
{
    if (e->mListPrev)
        e->mListPrev->mListNext = e->mListNext;
    else
        mFirstEdge = e->mListNext;
    if (e->mListNext)
        e->mListNext->mListPrev = e->mListPrev;
    else
        mLastEdge = e->mListPrev;
    mEdgePool.Release(e);
    --mEdgeCount;
}

void vqHalfEdgeMesh::RemoveFaceRecord(Face* f)
{
    Unlink(f, mFirstFace, mLastFace);
    mFacePool.Release(f);
    --mFaceCount;
}

void vqHalfEdgeMesh::SetTwins(Edge* a, Edge* b)
{
    a->mTwin = b;
    b->mTwin = a;
}

Edge* vqHalfEdgeMesh::InsertEdgeAfter(Edge* e, Vertex* v)
{
    Edge* inserted = NewEdge();
    inserted->mOrigin = v;
    inserted->mFace = e->mFace;
    // This link comes first because the next one overwrites e->mNext.
    Link(inserted, e->mNext);
    Link(e, inserted);
    if (!v->mEdge)
        v->mEdge = inserted;
    e->mTwin = nullptr;
    return inserted;
}

// Must run while e is still linked, because the search for a replacement starts from e itself. If
// e was the only outgoing edge, the vertex becomes isolated.
void vqHalfEdgeMesh::ReleaseVertexEdge(Edge* e)
{
    Vertex* origin = e->mOrigin;
    if (origin->mEdge != e)
        return;
    for (VertexEdgeIterator it(origin); it.mCurrent; it.Next()) {
        if (it.mCurrent != e) {
            origin->mEdge = it.mCurrent;
            return;
        }
    }
    origin->mEdge = nullptr;
}

Face* vqHalfEdgeMesh::CreateTriangle(Vertex* a, Vertex* b, Vertex* c)
{
    Vertex* const corners[3] = {a, b, c};
    return CreatePolygon(corners, 3);
}

Face* vqHalfEdgeMesh::CreateQuad(Vertex* a, Vertex* b, Vertex* c, Vertex* d)
{
    Vertex* const corners[4] = {a, b, c, d};
    return CreatePolygon(corners, 4);
}

// Closes the cycle first, then gives each isolated corner a representative, and only then looks
// for twins, since FindEdgeTo starts from the destination's mEdge.
Face* vqHalfEdgeMesh::CreatePolygon(Vertex* const* vertices, int count)
{
    if (count < 3)
        return nullptr;
    Face* f = NewFace();
    Edge* first = nullptr;
    Edge* previous = nullptr;
    for (int i = 0; i < count; ++i) {
        Edge* e = NewEdge();
        e->mOrigin = vertices[i];
        e->mFace = f;
        if (previous)
            Link(previous, e);
        else
            first = e;
        previous = e;
    }
    Link(previous, first);
    f->mEdge = first;
    Edge* e = first;
    do {
        if (!e->mOrigin->mEdge)
            e->mOrigin->mEdge = e;
        e = e->mNext;
    } while (e != first);
    do {
        if (Edge* twin = e->Destination()->FindEdgeTo(e->mOrigin))
            SetTwins(e, twin);
        e = e->mNext;
    } while (e != first);
    return f;
}

// Each side e gets a triangle of e, an edge in to the new vertex and an edge out to e's origin. An
// out edge pairs with the in edge of the side before, and the first one waits for the last. A
// triangle gains 2 faces and 6 half-edges; twins of the old sides stay.
Vertex* vqHalfEdgeMesh::SplitFace(Face* f, const Vector3& point)
{
    Vertex* m = CreateVertex(point);
    Edge* first = f->mEdge;
    Edge* e = first;
    Edge* firstOut = nullptr;
    Edge* previousIn = nullptr;
    do {
        // Saved because Link(e, in) below overwrites e->mNext.
        Edge* next = e->mNext;
        Face* face = f;
        if (e != first) {
            face = NewFace();
            face->mEdge = e;
        }
        Edge* in = NewEdge();
        in->mOrigin = next->mOrigin;
        Edge* out = NewEdge();
        out->mOrigin = m;
        Link(e, in);
        Link(in, out);
        Link(out, e);
        e->mFace = in->mFace = out->mFace = face;
        if (e == first) {
            m->mEdge = out;
            firstOut = out;
        } else
            SetTwins(out, previousIn);
        previousIn = in;
        e = next;
    } while (e != first);
    SetTwins(firstOut, previousIn);
    return m;
}

// With e as a->b in triangle a, b, c and t as b->a in b, a, d, e becomes c->d in the triangle c,
// d, b and t becomes d->c in d, c, a. The two records are reused, so pointers to them stay valid
// but name the new diagonal.
bool vqHalfEdgeMesh::FlipEdge(Edge* e)
{
    Edge* t = e->mTwin;
    if (!t || e->mFace->EdgeCount() != 3 || t->mFace->EdgeCount() != 3)
        return false;
    Edge* en = e->mNext;
    Edge* ep = e->mPrev;
    Edge* tn = t->mNext;
    Edge* tp = t->mPrev;
    Vertex* a = e->mOrigin;
    Vertex* b = t->mOrigin;
    Vertex* c = ep->mOrigin;
    Vertex* d = tp->mOrigin;
    if (c == d || Joined(c, d))
        return false;
    Face* p = e->mFace;
    Face* q = t->mFace;
    e->mOrigin = c;
    t->mOrigin = d;
    Link(e, tp);
    Link(tp, en);
    Link(en, e);
    Link(t, ep);
    Link(ep, tn);
    Link(tn, t);
    tp->mFace = p;
    ep->mFace = q;
    // The old first edge of either face may have moved to the other, and a and b may have been
    // represented by e or t, so all six pointers are set anew.
    p->mEdge = e;
    q->mEdge = t;
    b->mEdge = en;
    a->mEdge = tn;
    c->mEdge = e;
    d->mEdge = t;
    return true;
}

// Splits the cycle in two: f becomes forward, then to and on to the edge before from; g becomes
// backward, then from and on to the edge before to. Cutting a hexagon from e0 to e3 leaves 4 edges
// in each. forwardFirst changes only the order of the new edges in the mesh's list.
Edge* vqHalfEdgeMesh::Connect(Face* f, Edge* from, Edge* to, bool forwardFirst)
{
    Edge* forward = nullptr;
    Edge* backward = nullptr;
    if (forwardFirst) {
        forward = NewEdge();
        backward = NewEdge();
    } else {
        backward = NewEdge();
        forward = NewEdge();
    }
    Face* g = NewFace();
    forward->mOrigin = from->mOrigin;
    backward->mOrigin = to->mOrigin;
    // Both are read before the links below overwrite mPrev.
    Edge* beforeFrom = from->mPrev;
    Edge* beforeTo = to->mPrev;
    Link(beforeFrom, forward);
    Link(forward, to);
    Link(beforeTo, backward);
    Link(backward, from);
    f->mEdge = forward;
    Claim(forward, f);
    g->mEdge = backward;
    Claim(backward, g);
    SetTwins(forward, backward);
    return forward;
}

// Does not check whether u and w are joined already, so a caller that must avoid a double edge
// calls FindEdge first.
Edge* vqHalfEdgeMesh::ConnectVertices(Face* f, Vertex* u, Vertex* w)
{
    Edge* eu = f->EdgeFrom(u);
    Edge* ew = f->EdgeFrom(w);
    if (!eu || !ew || eu == ew)
        return nullptr;
    return Connect(f, eu, ew, true);
}

// The cycles are spliced at both ends of the removed edge, so two triangles become one face of 3 +
// 3 - 2 = 4 edges. The face of e survives, so passing the twin instead would keep the other one.
bool vqHalfEdgeMesh::JoinFaces(Edge* e)
{
    Edge* t = e->mTwin;
    if (!t || t->mFace == e->mFace)
        return false;
    Face* kept = e->mFace;
    Face* gone = t->mFace;
    Claim(t, kept);
    if (kept->mEdge == e)
        kept->mEdge = e->mNext;
    // Both releases turn through the old links and have to come before the splicing and the
    // removals.
    ReleaseVertexEdge(e);
    ReleaseVertexEdge(t);
    Link(e->mPrev, t->mNext);
    Link(t->mPrev, e->mNext);
    RemoveEdgeRecord(e);
    RemoveEdgeRecord(t);
    RemoveFaceRecord(gone);
    return true;
}

void vqHalfEdgeMesh::DeleteFace(Face* f)
{
    Edge* first = f->mEdge;
    Edge* e = first;
    do {
        // The representative moves to an edge that stays.
        Vertex* origin = e->mOrigin;
        if (origin->mEdge == e) {
            Edge* kept = nullptr;
            // Only an edge of another face will do, as all edges of f are about to go. If there is
            // none, the vertex stays in the mesh as isolated.
            for (VertexEdgeIterator it(origin); it.mCurrent && !kept; it.Next())
                if (it.mCurrent->mFace != f)
                    kept = it.mCurrent;
            origin->mEdge = kept;
        }
        e = e->mNext;
    } while (e != first);
    // Cut the cycle open so that the walk ends whatever the removals leave behind.
    first->mPrev->mNext = nullptr;
    for (e = first; e;) {
        Edge* next = e->mNext;
        // The neighbour's half becomes a boundary. If the twin lies in this same face, clearing it
        // also keeps its own turn from writing to the released e.
        if (e->mTwin)
            e->mTwin->mTwin = nullptr;
        RemoveEdgeRecord(e);
        e = next;
    }
    RemoveFaceRecord(f);
}

// For e from u to w, e now ends at m and afterE runs from m to w; t ends at m and afterT runs from
// m to u. The pairs therefore cross over: e with afterT, t with afterE. Each face at the edge
// gains one edge, so a triangle becomes a quadrilateral.
Vertex* vqHalfEdgeMesh::SplitEdge(Edge* e, const Vector3& point)
{
    Vertex* m = CreateVertex(point);
    Edge* t = e->mTwin;
    Edge* afterE = InsertEdgeAfter(e, m);
    if (t) {
        Edge* afterT = InsertEdgeAfter(t, m);
        SetTwins(e, afterT);
        SetTwins(t, afterE);
    }
    return m;
}

// ---- Handle

vqHalfEdgeMeshHandle& vqHalfEdgeMeshHandle::Create()
{
    Reset();
    mMesh = new vqHalfEdgeMesh();
    return *this;
}

void vqHalfEdgeMeshHandle::Reset()
{
    delete mMesh;
    mMesh = nullptr;
}

// An empty source gives an empty mesh and leaves the maps untouched. When copying answers false,
// this handle keeps the mesh it had.
bool vqHalfEdgeMeshHandle::CopyFrom(const vqHalfEdgeMeshHandle& source, vqRbTree* vertexMap, vqRbTree* edgeMap,
                                    vqRbTree* faceMap)
{
    vqHalfEdgeMesh* copy = new vqHalfEdgeMesh();
    if (source.mMesh && !copy->CopyFrom(*source.mMesh, vertexMap, edgeMap, faceMap)) {
        delete copy;
        return false;
    }
    vqHalfEdgeMesh* old = mMesh;
    mMesh = copy;
    delete old;
    return true;
}

void vqHalfEdgeMeshHandle::ResetToCopy(const vqHalfEdgeMeshHandle& source)
{
    // If this throws, the handle still holds its old mesh; deleting that last also lets a handle
    // be copied onto itself.
    vqHalfEdgeMesh* copy = source.mMesh ? new vqHalfEdgeMesh(*source.mMesh) : new vqHalfEdgeMesh();
    vqHalfEdgeMesh* old = mMesh;
    mMesh = copy;
    delete old;
}

// The caller owns the returned handle and must delete it.
vqHalfEdgeMeshHandle* vqHalfEdgeMeshHandle::CreateCopy(const vqHalfEdgeMeshHandle& source)
{
    vqHalfEdgeMeshHandle* handle = new vqHalfEdgeMeshHandle();
    try {
        handle->ResetToCopy(source);
    } catch (...) {
        delete handle;
        throw;
    }
    return handle;
}

} // namespace zelsdk_2012_0
