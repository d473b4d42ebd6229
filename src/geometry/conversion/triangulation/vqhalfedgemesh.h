#ifndef ZEL_GEOMETRY_CONVERSION_TRIANGULATION_VQHALFEDGEMESH_H
#define ZEL_GEOMETRY_CONVERSION_TRIANGULATION_VQHALFEDGEMESH_H

#include "components/vqCache/vqrbtree.h"
#include "core/kdynarray.h"
#include "geometry/conversion/triangulation/vqlinear.h"
#include "geometry/conversion/triangulation/vqrecordpool.h"

namespace zelsdk_2012_0 {

/// A purely topological mesh of vertices, directed half-edges and faces, with records from
/// three pools and kept in three lists in creation order. It stores each vertex's point but
/// makes no geometric test: orientation, convexity and the like are the caller's decisions.
/// Operations assume records of this mesh and the preconditions they name; record pools let
/// std::bad_alloc through when the heap is exhausted.
///
/// Kept by every operation: a face's edges form one closed cycle through mNext and mPrev, all
/// naming that face; twins are mutual and join the same two vertices the other way, in other
/// faces except after JoinFaces as it says; a vertex's representative edge leaves that
/// vertex; counts match the lists.
class vqHalfEdgeMesh
{
public:
    struct Edge;
    struct Face;

    struct EdgeCursor
    {
        Edge* mStart;
        Edge* mCurrent;
        bool mFlag;
    };

    struct Vertex
    {
        /// The first outgoing edge whose destination is w, by circulation; null when none.
        Edge* FindEdgeTo(const Vertex* w) const;
        int Degree() const;
        bool IsBoundary() const;
        /// The face of the first circulated edge whose face has w as a corner.
        Face* FindFaceWith(const Vertex* w) const;
        /// Makes this vertex the origin of every circulated edge.
        void ClaimEdges();
        /// The last outgoing and the last incoming edge without twin; both null for an interior vertex.
        void FindBoundaryEdges(Edge** outgoing, Edge** incoming) const;
        /// Starts the cursor on the first circulated outgoing edge without twin; both edges
        /// null when there is none.
        void BoundaryEdgeStart(EdgeCursor* cursor, bool flag) const;
        vqLinear::Vector3 Point() const { return {mX, mY, mZ}; }
        vqLinear::Point2 PlanarPoint() const { return {mX, mY}; }

        double mX, mY, mZ;
        Edge* mEdge; // an outgoing edge, null for an isolated vertex
        Vertex* mNext;
        Vertex* mPrev;
    };

    struct Edge
    {
        Vertex* Destination() const { return mNext->mOrigin; }
        bool HasVertex(const Vertex* v) const { return mOrigin == v || Destination() == v; }
        /// The vertex this edge shares with f; null for f itself or its twin.
        Vertex* CommonVertex(const Edge* f) const;

        Vertex* mOrigin;
        Edge* mNext;
        Edge* mPrev;
        Edge* mTwin; // null on a boundary
        Face* mFace;
        Edge* mListNext;
        Edge* mListPrev;
    };

    struct Face
    {
        /// The first edge from the first edge on whose origin is v; null after a full turn.
        Edge* EdgeFrom(const Vertex* v) const;
        int EdgeCount() const;
        /// The first edge whose twin lies in face g.
        Edge* SharedEdge(const Face* g) const;
        vqLinear::Vector3 Centroid() const;

        Edge* mEdge;
        Face* mNext;
        Face* mPrev;
    };

    /// Walks the outgoing edges of a vertex whose faces form one fan: from the representative
    /// edge on around (counterclockwise for counterclockwise faces) and, after a boundary,
    /// backwards from the representative edge. Loop while mCurrent is not null.
    struct VertexEdgeIterator
    {
        explicit VertexEdgeIterator(Vertex* vertex) : mVertex(vertex), mCurrent(vertex->mEdge), mForward(true) {}
        void Next();

        Vertex* mVertex;
        Edge* mCurrent;
        bool mForward;
    };

    /// What CollapseFace removes: the vertex v, the edges e1 (whose origin is kept) and e2,
    /// and the face f.
    struct CollapseRecord
    {
        Vertex* mVertex;
        Edge* mEdge1;
        Edge* mEdge2;
        Face* mFace;
    };

    static constexpr uint64_t kBlockSize = 1048576;

    vqHalfEdgeMesh();
    /// A copy with fresh records; throws std::bad_alloc when memory runs out.
    vqHalfEdgeMesh(const vqHalfEdgeMesh& other);
    vqHalfEdgeMesh& operator=(const vqHalfEdgeMesh&) = delete;
    ~vqHalfEdgeMesh();

    int GetVertexCount() const { return mVertexCount; }
    int GetFaceCount() const { return mFaceCount; }
    int GetEdgeCount() const { return mEdgeCount; }
    Vertex* GetFirstVertex() const { return mFirstVertex; }
    Face* GetFirstFace() const { return mFirstFace; }
    Edge* GetFirstEdge() const { return mFirstEdge; }

    // Records.
    Vertex* CreateVertex(const vqLinear::Vector3& point);
    Vertex* NewVertex();
    Edge* NewEdge();
    Face* NewFace();
    void RemoveVertexRecord(Vertex* v);
    void RemoveEdgeRecord(Edge* e);
    void RemoveFaceRecord(Face* f);
    static void SetTwins(Edge* a, Edge* b);
    /// A new edge from v after e in e's face; e loses its twin for the caller to pair again.
    Edge* InsertEdgeAfter(Edge* e, Vertex* v);

    // Queries.
    static Edge* FindEdge(const Vertex* u, const Vertex* w) { return u->FindEdgeTo(w); }
    /// When e is its origin's representative, the first other circulated edge takes over.
    static void ReleaseVertexEdge(Edge* e);

    // Faces from vertices in cycle order; twins are paired by search.
    Face* CreateTriangle(Vertex* a, Vertex* b, Vertex* c);
    Face* CreateQuad(Vertex* a, Vertex* b, Vertex* c, Vertex* d);
    /// Null for fewer than three vertices.
    Face* CreatePolygon(Vertex* const* vertices, int count);

    // The triangulator's edits.
    /// Fans the face out from a new vertex at point; f keeps the part on its first edge.
    Vertex* SplitFace(Face* f, const vqLinear::Vector3& point);
    /// Turns the diagonal of the two triangles of e; refused (false, nothing changed) when the
    /// new diagonal exists either way or would be a loop, or e has no twin or does not join
    /// two triangles.
    bool FlipEdge(Edge* e);
    /// Cuts f along a new edge u->w, which it answers; the part from u to w goes to a new face.
    /// Null when u or w is not a corner of f, or they are the same.
    Edge* ConnectVertices(Face* f, Vertex* u, Vertex* w);
    /// Removes e and its twin, merging the twin's face into e's. Where the two faces also meet
    /// along another edge, both halves of that edge are left in the merged face, for later
    /// splits to part. Refused when e has no twin or both its halves lie in one face already:
    /// removing them would cut the face in two.
    bool JoinFaces(Edge* e);
    void DeleteFace(Face* f);
    Vertex* SplitEdge(Edge* e, const vqLinear::Vector3& point);

    // Further edits.
    /// A new edge from e1's origin to e2's origin across their face, which it answers; the
    /// part from e1 on goes to a new face.
    Edge* ConnectEdges(Edge* e1, Edge* e2);
    Vertex* CutTriangleAtEdge(Face* f, Edge* e, const vqLinear::Vector3& point);
    /// A chain u, points..., w across f (points of vqPoint3ArrayType); answers the face on
    /// its far side, or null when u or w is not on f or a cut finds no point.
    Face* InsertChain(Face* f, Vertex* u, Vertex* w, const KDynArray& points);
    /// For a vertex of degree 1 (null answered) or an interior vertex of degree 3 (the new
    /// triangle answered); any other vertex is left alone and null answered.
    Face* RemoveVertex(Vertex* v);
    Vertex* CollapseFace(const CollapseRecord& record);
    bool DissolveVertex(Vertex* v);
    bool DissolveVertexIfRedundant(Vertex* v);
    Vertex* SplitVertex(Vertex* v, Edge* e);
    Vertex* UnzipVertex(Edge* e1, Edge* e2);
    void CutEdge(Edge* e);
    void SewEdges(Edge* e1, Edge* e2);

    /// Replaces this mesh by a copy of source; the maps (address to address, see CreateMap)
    /// are emptied and then take each source record to its copy. False when a map cannot grow.
    bool CopyFrom(const vqHalfEdgeMesh& source, vqRbTree* vertexMap, vqRbTree* edgeMap, vqRbTree* faceMap);
    static void CreateMap(vqRbTree* map);
    static void DestroyMap(vqRbTree* map);

    vqRecordPoolHandle mVertexPool;
    vqRecordPoolHandle mEdgePool;
    vqRecordPoolHandle mFacePool;
    Vertex* mFirstVertex;
    Vertex* mLastVertex;
    Face* mFirstFace;
    Face* mLastFace;
    Edge* mFirstEdge;
    Edge* mLastEdge;
    int32_t mVertexCount;
    int32_t mFaceCount;
    int32_t mEdgeCount;

private:
    /// Makes to follow from in a face cycle.
    static void Link(Edge* from, Edge* to);
    void CreatePools();
    void ClearLists();
    Edge* Connect(Face* f, Edge* from, Edge* to, bool forwardFirst);
};

/// The owning handle callers keep for a mesh; it forwards to the mesh it holds.
class vqHalfEdgeMeshHandle
{
public:
    vqHalfEdgeMeshHandle() = default;
    ~vqHalfEdgeMeshHandle() { Reset(); }
    vqHalfEdgeMeshHandle(const vqHalfEdgeMeshHandle&) = delete;
    vqHalfEdgeMeshHandle& operator=(const vqHalfEdgeMeshHandle&) = delete;

    /// A new empty mesh in place of the one held.
    vqHalfEdgeMeshHandle& Create();
    void Reset();
    /// Copies the source's mesh with the caller's maps, then drops the mesh held before.
    bool CopyFrom(const vqHalfEdgeMeshHandle& source, vqRbTree* vertexMap, vqRbTree* edgeMap, vqRbTree* faceMap);
    /// A copy-constructed mesh of the source's, into this handle.
    void ResetToCopy(const vqHalfEdgeMeshHandle& source);
    static vqHalfEdgeMeshHandle* CreateCopy(const vqHalfEdgeMeshHandle& source);

    vqHalfEdgeMesh* operator->() const { return mMesh; }
    vqHalfEdgeMesh* Get() const { return mMesh; }

    vqHalfEdgeMesh* mMesh = nullptr;
};

} // namespace zelsdk_2012_0

#endif
