#ifndef ZEL_GEOMETRY_CONVERSION_TRIANGULATION_VQCONSTRAINEDDELAUNAY_H
#define ZEL_GEOMETRY_CONVERSION_TRIANGULATION_VQCONSTRAINEDDELAUNAY_H

#include "components/vqCache/vqrbtree.h"
#include "core/kdynarray.h"
#include "geometry/conversion/triangulation/vqarraytypes.h"
#include "geometry/conversion/triangulation/vqhalfedgemesh.h"
#include "geometry/conversion/triangulation/vqlinear.h"

namespace zelsdk_2012_0 {

/// The order in which points enter the triangulation: start, start + 1, ..., n - 1, then
/// 0, 5, 10, ... below start, then the other indices below start in ascending order; -1 after.
class vqInsertionOrder
{
public:
    vqInsertionOrder(int start, int count) : mStart(start), mTailCount(count - start), mCursor(-1), mPhase(0) {}
    int Next();

    int32_t mStart;
    int32_t mTailCount;
    int32_t mCursor;
    int32_t mPhase;
};

/// Finds the triangle of a mesh that holds a point: a walk across the edges that have the
/// point outside, bounded by the face count, then a scan of every face.
class vqTriangleLocator
{
public:
    vqTriangleLocator(vqHalfEdgeMesh* mesh, bool counterClockwise) : mMesh(mesh), mCounterClockwise(counterClockwise) {}
    vqHalfEdgeMesh::Face* Locate(const vqLinear::Point2& point, vqHalfEdgeMesh::Face* start) const;
    vqHalfEdgeMesh::Face* LocateByScan(const vqLinear::Point2& point) const;

    vqHalfEdgeMesh* mMesh;
    bool mCounterClockwise;
};

/// Triangulates points of the plane so that the given loops appear as edges, removes the
/// faces outside each closed loop and answers the rest as triples of point indices. It reports
/// only through its results; every loop it runs is bounded, and degenerate input gives false or
/// an empty result, never a hang.
class vqConstrainedDelaunay
{
public:
    using Vertex = vqHalfEdgeMesh::Vertex;
    using Edge = vqHalfEdgeMesh::Edge;
    using Face = vqHalfEdgeMesh::Face;

    vqConstrainedDelaunay();
    ~vqConstrainedDelaunay();
    vqConstrainedDelaunay(const vqConstrainedDelaunay&) = delete;
    vqConstrainedDelaunay& operator=(const vqConstrainedDelaunay&) = delete;

    /// points: vqLinear::Point2; loopIndices: the loops one after another, loopSizes: their
    /// lengths (ints). A loop is a polyline of constraint edges, closed when its last entry
    /// repeats its first. triangles (ints) is cleared, then filled with triples whose corners
    /// run counterclockwise when counterClockwise is true. Points at one place share one
    /// vertex, which triangles give with the index of the first of them inserted. True with no
    /// triangle for fewer than three distinct points or points on one line; (0, 1, 2) for three
    /// points. False, with no triangle, for non-finite points, a startIndex outside [0, n], loop
    /// entries outside [0, n), loop sizes that do not fit, a failed insertion or no triangle
    /// left.
    bool Triangulate(const KDynArray& points, int startIndex, const KDynArray& loopIndices, const KDynArray& loopSizes,
                     bool counterClockwise, KDynArray& triangles);

    // The steps of Triangulate.
    bool Reset();
    /// True when there is nothing to triangulate; *failed tells of memory that ran out.
    bool IsDegenerate(const KDynArray& points, bool* failed) const;
    void ComputeEnclosingTriangle(const KDynArray& points, vqLinear::Point2 corners[3]) const;
    bool BuildEnclosingTriangle(const KDynArray& points);
    bool InsertPoints(const KDynArray& points, int startIndex);
    bool NeedsFlip(const Edge* g) const;
    /// Flips e while it fails the swap test, then the edges opposite v around it; false
    /// when a flip is refused.
    bool LegalizeEdge(Edge* e, Vertex* v);
    bool CollectTriangles(KDynArray& triangles);

    // Constraint edges and outer faces.
    bool InsertConstraints(const KDynArray& loopIndices, const KDynArray& loopSizes);
    bool InsertConstraintEdge(Vertex* p, Vertex* q);
    /// Fills mEdges with P's outgoing edges in turning order, or leaves it empty when P's star
    /// is not closed triangles; false only when memory runs out.
    bool CollectClosedStar(Vertex* p);
    bool EdgeCrossesSegment(const Edge* edge, const Vertex* p, const Vertex* q) const;
    bool TriangulatePseudoPolygon(Face* face, Edge* baseEdge);
    /// Deletes the faces on each closed loop's outer side at its corners; every vertex that
    /// faces still use keeps a representative edge.
    bool RemoveOuterFaces(const KDynArray& loopIndices, const KDynArray& loopSizes);

    // Further operations on the triangulation.
    Vertex* SplitEdgeAndConnect(Face* face, Edge* edge, const vqLinear::Vector3& point);
    bool HasVertex(const Vertex* vertex) const;
    bool AllFacesAreTriangles() const;
    bool IsLoopEdge(const Edge* edge, const KDynArray& loopIndices, const KDynArray& loopSizes);
    bool IsFlippable(const Edge* edge) const;
    /// Adds the faces met turning around fromEdge's origin up to toEdge, marked true; false
    /// when the map cannot grow.
    bool MarkFacesAround(vqRbTree* faceMap, Edge* fromEdge, Edge* toEdge) const;
    /// Adds the faces around every corner of the cycle, marked false.
    bool UnmarkFacesAroundCycle(vqRbTree* faceMap, Edge* cycleEdge) const;
    /// A set of faces (addresses) with a flag each, for MarkFacesAround.
    static void CreateFaceMap(vqRbTree* faceMap);
    static void DestroyFaceMap(vqRbTree* faceMap);

    static int VertexDegree(Vertex* vertex);
    static bool CollectVertexEdges(Vertex* vertex, KDynArray& edges);
    /// The cycle's edges (pointers) and their origins (vqLinear::Point2).
    static bool GatherCycle(Edge* cycleEdge, KDynArray& corners, KDynArray& points);
    static void GatherTriangleCorners(const Face* face, vqLinear::Vector3* a, vqLinear::Vector3* b,
                                      vqLinear::Vector3* c);
    static bool FanTriangulate(const KDynArray& indices, KDynArray& triangles);
    static long long SumOfSizes(const KDynArray& sizes);
    static bool FindIndex(const KDynArray& indices, int begin, int end, int key, int* position);
    /// Into a set made with CreatePointSet.
    static bool AddPointsToSet(vqRbTree* pointSet, const vqLinear::Point2* first, const vqLinear::Point2* last);
    static void CreatePointSet(vqRbTree* pointSet);
    /// Triangulates loops of points in space (vqLinear::Vector3) in the plane of the first
    /// loop's normal.
    static bool TriangulatePlanarLoops(const KDynArray& points, const KDynArray& loopIndices,
                                       const KDynArray& loopSizes, KDynArray& triangles);

    int32_t mPointCount;
    bool mCounterClockwise;
    vqHalfEdgeMeshHandle mMesh;
    vqRbTree mVertexIndex; // vertex address -> point index
    KDynArray mVertices; // point index -> vertex
    KDynArray mEdges; // scratch edges

private:
    /// One frame of the explicit work stacks: an edge to legalise, with the step it has
    /// reached, or a face to re-triangulate from its base edge.
    struct WorkFrame
    {
        Edge* mEdge;
        Face* mFace;
        intptr_t mStage;
    };

    bool ValidInput(const KDynArray& points, int startIndex, const KDynArray& loopIndices,
                    const KDynArray& loopSizes) const;
    bool Record(Vertex* vertex, int index);
    int IndexOf(const Vertex* vertex);
    Vertex* VertexAt(int index) const;

    KDynArray mWork; // explicit stacks of the legalisation and the pseudo-polygons
};

} // namespace zelsdk_2012_0

#endif
