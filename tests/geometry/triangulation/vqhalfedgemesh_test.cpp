/*
 * Checks a half-edge mesh by building small shapes, applying edits and comparing the resulting
 * links, counts and corner cycles with values worked out by hand. The helpers turn a mesh into
 * comparable data: a face's corners, a vertex's outgoing edges, the number of twin pairs, or a
 * flat list of links for proving that a refused edit changed nothing. Two fixtures supply the
 * usual starting shapes, a pair of triangles and a closed fan. Tests hold raw pointers to mesh
 * records across edits, so many expectations also fix which record survives an edit and which one
 * is new. MeshFault follows most edits as a check of the mesh as a whole, and the last test relies
 * on it through a long seeded run.
 */
#include "triangulationfixture.h"

#include "geometry/conversion/triangulation/vqhalfedgemesh.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace zelsdk_2012_0;
using namespace zeltest;
using Mesh = vqHalfEdgeMesh;
using Vertex = vqHalfEdgeMesh::Vertex;
using Edge = vqHalfEdgeMesh::Edge;
using Face = vqHalfEdgeMesh::Face;
using vqLinear::Vector3;

namespace {

// Returns the records in the order of the points, so index i in a test means point i. The pointers
// refer to the mesh's own records and are of use only while the mesh holds them.
std::vector<Vertex*> AddVertices(Mesh& mesh, const std::vector<Vector3>& points)
{
    std::vector<Vertex*> vertices;
    for (const Vector3& p : points)
        vertices.push_back(mesh.CreateVertex(p));
    return vertices;
}

// The origins of a face's cycle from its first edge.
std::vector<Vertex*> Corners(const Face* f)
{
    std::vector<Vertex*> corners;
    const Edge* e = f->mEdge;
    // The test comes after the step because the walk ends where it began; a test up front would
    // stop before the first corner. It needs a face with a first edge and a closed mNext cycle.
    do {
        corners.push_back(e->mOrigin);
        e = e->mNext;
    } while (e != f->mEdge);
    return corners;
}

// Collects the outgoing edges in the iterator's order before the caller sees them, so a test can
// change the edges while looping over the result.
std::vector<Edge*> Circulate(Vertex* v)
{
    std::vector<Edge*> edges;
    for (Mesh::VertexEdgeIterator it(v); it.mCurrent; it.Next())
        edges.push_back(it.mCurrent);
    return edges;
}

// Both halves of a pair carry a twin link, so the sum counts a pair twice: two triangles sharing
// one edge have 6 half-edges, 2 of them with a twin, giving 1. An odd sum would round down, so the
// result presumes that twin links are mutual.
int TwinPairs(const Mesh& mesh)
{
    int halves = 0;
    for (const Edge* e = mesh.GetFirstEdge(); e; e = e->mListNext)
        halves += e->mTwin ? 1 : 0;
    return halves / 2;
}

// Every link of every edge, to show that a refused edit changed nothing.
std::vector<const void*> Snapshot(const Mesh& mesh)
{
    // The entries follow list order, five links per edge, then one per vertex and one per face.
    // Two snapshots are therefore equal only if the records also kept their places in the lists.
    // They hold addresses, so comparing them makes sense for one and the same mesh, and vertex
    // coordinates are not covered.
    std::vector<const void*> links;
    for (const Edge* e = mesh.GetFirstEdge(); e; e = e->mListNext)
        links.insert(links.end(), {e->mOrigin, e->mNext, e->mPrev, e->mTwin, e->mFace});
    for (const Vertex* v = mesh.GetFirstVertex(); v; v = v->mNext)
        links.push_back(v->mEdge);
    for (const Face* f = mesh.GetFirstFace(); f; f = f->mNext)
        links.push_back(f->mEdge);
    return links;
}

// Two triangles a-b-c and b-a-d sharing the edge a-b.
struct Diamond
{
    Diamond()
    {
        v = AddVertices(mesh, {{0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {1, -1, 0}});
        upper = mesh.CreateTriangle(v[0], v[1], v[2]);
        // The shared pair is named in the opposite order, v1 then v0, so this half-edge runs
        // against the one in the upper face and the two can become twins.
        lower = mesh.CreateTriangle(v[1], v[0], v[3]);
        // A new triangle's first edge leaves its first corner, so this is the half v0 to v1 on the
        // upper side; the half on the lower side is its twin.
        shared = upper->mEdge;
    }
    // The pointers below refer to records inside this mesh. A copied fixture would still point
    // into the mesh it was copied from.
    Mesh mesh;
    std::vector<Vertex*> v;
    Face* upper;
    Face* lower;
    Edge* shared;
};

// A hexagon of triangles around a centre: the centre is interior, the ring on the boundary.
struct Fan
{
    Fan()
    {
        centre = mesh.CreateVertex({0, 0, 0});
        for (int i = 0; i < 6; ++i)
            ring.push_back(mesh.CreateVertex({std::cos(i * 1.0471975511965976), std::sin(i * 1.0471975511965976), 0}));
        // The modulo closes the fan: the last triangle uses ring 5 and ring 0. Triangle i ends
        // with ring i+1 to centre, and triangle i+1 begins with the opposite half, so the six
        // spokes are paired while the six rim edges stay without twins. That makes 6 faces and 18
        // half-edges.
        for (int i = 0; i < 6; ++i)
            mesh.CreateTriangle(centre, ring[i], ring[(i + 1) % 6]);
    }
    Mesh mesh;
    Vertex* centre;
    std::vector<Vertex*> ring;
};

} // namespace

TEST(vqHalfEdgeMesh, RecordsKeepTheirListsInCreationOrder)
{
    Mesh mesh;
    Vertex* a = mesh.CreateVertex({1, 2, 3});
    Vertex* b = mesh.NewVertex();
    Vertex* c = mesh.NewVertex();
    EXPECT_EQ(a->Point(), Vector3(1, 2, 3));
    EXPECT_EQ(a->mEdge, nullptr);
    // b lies between a and c, so taking it out must link a straight to c and leave a count of 2.
    mesh.RemoveVertexRecord(b);
    EXPECT_EQ(mesh.GetVertexCount(), 2);
    EXPECT_EQ(mesh.GetFirstVertex(), a);
    EXPECT_EQ(a->mNext, c);
    Vertex* reused = mesh.NewVertex();
    EXPECT_EQ(reused, b) << "the pool hands the released record out again";
    EXPECT_EQ(mesh.mLastVertex, reused) << "at the end of the list";

    // Bare records start with null links and belong to no cycle, so they can be removed again
    // without any unlinking from neighbours.
    Edge* e = mesh.NewEdge();
    Face* f = mesh.NewFace();
    EXPECT_EQ(e->mTwin, nullptr);
    EXPECT_EQ(f->mEdge, nullptr);
    mesh.RemoveEdgeRecord(e);
    mesh.RemoveFaceRecord(f);
    EXPECT_EQ(mesh.GetEdgeCount(), 0);
    EXPECT_EQ(mesh.GetFaceCount(), 0);
    EXPECT_EQ(MeshFault(mesh), "");
}

TEST(vqHalfEdgeMesh, FreshTriangleHasNoTwins)
{
    Mesh mesh;
    const std::vector<Vertex*> v = AddVertices(mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    Face* f = mesh.CreateTriangle(v[0], v[1], v[2]);
    // Comparing with v in order also fixes the starting point: the face's first edge leaves the
    // first vertex passed in.
    EXPECT_EQ(Corners(f), v);
    EXPECT_EQ(f->EdgeCount(), 3);
    for (Vertex* vertex : v) {
        // Degree counts outgoing half-edges. A corner of a lone triangle touches two sides, but
        // just one of them leaves it, so the degree is 1.
        EXPECT_EQ(vertex->Degree(), 1);
        EXPECT_TRUE(vertex->IsBoundary());
    }
    EXPECT_EQ(TwinPairs(mesh), 0);
    EXPECT_EQ(f->Centroid(), Vector3(1.0 / 3, 1.0 / 3, 0));
    EXPECT_EQ(MeshFault(mesh), "");
}

TEST(vqHalfEdgeMesh, TrianglesOverASharedPairBecomeTwins)
{
    Diamond d;
    ASSERT_NE(d.shared->mTwin, nullptr);
    EXPECT_EQ(d.shared->mTwin->mFace, d.lower);
    EXPECT_EQ(d.upper->SharedEdge(d.lower), d.shared);
    // The lookup has a direction: v0 to v1 gives the upper half, v1 to v0 the lower one.
    EXPECT_EQ(Mesh::FindEdge(d.v[1], d.v[0]), d.shared->mTwin);
    EXPECT_EQ(d.v[2]->FindFaceWith(d.v[0]), d.upper);
    // v0 to v1 and v1 to v2 meet in v1 alone. An edge and its twin meet at both ends, and the
    // answer is then null rather than one of the two.
    EXPECT_EQ(d.shared->CommonVertex(d.shared->mNext), d.v[1]);
    EXPECT_EQ(d.shared->CommonVertex(d.shared->mTwin), nullptr);
    EXPECT_TRUE(d.shared->HasVertex(d.v[0]));
    EXPECT_FALSE(d.shared->HasVertex(d.v[3]));
    EXPECT_EQ(TwinPairs(d.mesh), 1);
    EXPECT_EQ(MeshFault(d.mesh), "");
}

TEST(vqHalfEdgeMesh, SplittingATriangleFansItFromTheNewVertex)
{
    Diamond d;
    Edge* outer = d.shared;
    // The split adds 1 vertex, 2 faces and 3 spokes of two halves, so the diamond goes from 4
    // vertices, 2 faces and 6 half-edges to 5, 4 and 12. Its twin pairs rise from 1 to 4.
    Vertex* m = d.mesh.SplitFace(d.upper, {1, 0.3, 0});
    EXPECT_EQ(d.mesh.GetVertexCount(), 5);
    EXPECT_EQ(d.mesh.GetFaceCount(), 4);
    EXPECT_EQ(d.mesh.GetEdgeCount(), 12);
    EXPECT_EQ(d.mesh.GetFirstFace(), d.upper) << "the old face first";
    EXPECT_EQ(d.upper->mEdge, outer);
    EXPECT_EQ(outer->mTwin->mFace, d.lower) << "the outer edges keep their twins";
    // The old face record is not discarded. It becomes the triangle over its former first edge,
    // with the new vertex as third corner, so pointers to the face and to that edge stay good.
    EXPECT_EQ(Corners(d.upper), (std::vector<Vertex*>{d.v[0], d.v[1], m}));
    EXPECT_EQ(m->Degree(), 3);
    EXPECT_FALSE(m->IsBoundary());
    EXPECT_EQ(TwinPairs(d.mesh), 4);
    EXPECT_EQ(MeshFault(d.mesh), "");

    Mesh lone;
    const std::vector<Vertex*> v = AddVertices(lone, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    lone.SplitFace(lone.CreateTriangle(v[0], v[1], v[2]), {0.2, 0.2, 0});
    EXPECT_EQ(lone.GetVertexCount(), 4);
    EXPECT_EQ(lone.GetFaceCount(), 3);
    EXPECT_EQ(lone.GetEdgeCount(), 9);
    EXPECT_EQ(TwinPairs(lone), 3);
    EXPECT_EQ(MeshFault(lone), "");
}

TEST(vqHalfEdgeMesh, FlipTurnsTheDiagonalUnlessItExists)
{
    Diamond d;
    ASSERT_TRUE(d.mesh.FlipEdge(d.shared));
    // The same edge record is turned from v0-v1 to v2-v3 and stays the first edge of the upper
    // face, so a caller's pointer to the edge survives but now has other ends.
    EXPECT_EQ(d.shared->mOrigin, d.v[2]);
    EXPECT_EQ(d.shared->Destination(), d.v[3]);
    EXPECT_EQ(d.upper->mEdge, d.shared);
    EXPECT_EQ(Corners(d.upper), (std::vector<Vertex*>{d.v[2], d.v[3], d.v[1]}));
    EXPECT_EQ(Corners(d.lower), (std::vector<Vertex*>{d.v[3], d.v[2], d.v[0]}));
    EXPECT_EQ(d.v[2]->mEdge, d.shared);
    EXPECT_EQ(MeshFault(d.mesh), "");

    // A third triangle joins the apexes already: the flip would double that edge.
    Diamond closed;
    // The corners run v1, v3, v2 so that two sides pair with the free sides of the diamond and the
    // third is v3 to v2. Flipping the shared edge would create a second edge between v2 and v3.
    closed.mesh.CreateTriangle(closed.v[1], closed.v[3], closed.v[2]);
    const std::vector<const void*> before = Snapshot(closed.mesh);
    EXPECT_FALSE(closed.mesh.FlipEdge(closed.shared));
    EXPECT_EQ(Snapshot(closed.mesh), before);

    Mesh lone;
    const std::vector<Vertex*> v = AddVertices(lone, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    EXPECT_FALSE(lone.FlipEdge(lone.CreateTriangle(v[0], v[1], v[2])->mEdge)) << "no twin";
}

TEST(vqHalfEdgeMesh, CirculationVisitsEachOutgoingEdgeOnce)
{
    Fan fan;
    const std::vector<Edge*> around = Circulate(fan.centre);
    ASSERT_EQ(around.size(), 6u);
    EXPECT_EQ(around[0], fan.centre->mEdge);
    // The previous edge in the face comes into the centre, and its twin leaves it again in the
    // next face. From centre to ring 0, the previous edge is ring 1 to centre, whose twin is
    // centre to ring 1.
    for (size_t i = 1; i < around.size(); ++i)
        EXPECT_EQ(around[i], around[i - 1]->mPrev->mTwin) << "counterclockwise";

    // A ring vertex starts forward from its representative, then goes back from it.
    Vertex* v = fan.ring[1];
    // Ring 1 has two outgoing edges, to the centre and to ring 2. The representative is the one to
    // the centre; stepping forward from it ends at once, since its previous edge, ring 0 to ring
    // 1, has no twin. The iterator must then go back through the representative's own twin to find
    // the edge to ring 2.
    const std::vector<Edge*> boundary = Circulate(v);
    ASSERT_EQ(boundary.size(), 2u);
    EXPECT_EQ(boundary[0], v->mEdge);
    EXPECT_EQ(boundary[1], v->mEdge->mTwin->mNext);
    Edge* outgoing = nullptr;
    Edge* incoming = nullptr;
    v->FindBoundaryEdges(&outgoing, &incoming);
    EXPECT_EQ(outgoing, Mesh::FindEdge(v, fan.ring[2]));
    EXPECT_EQ(incoming, Mesh::FindEdge(fan.ring[0], v));
    // Both pointers still hold the edges of ring 1, so the nulls show that the call overwrites
    // them for an interior vertex instead of leaving them untouched.
    fan.centre->FindBoundaryEdges(&outgoing, &incoming);
    EXPECT_EQ(outgoing, nullptr);
    EXPECT_EQ(incoming, nullptr);

    Mesh::EdgeCursor cursor;
    // With true the cursor starts at the outgoing boundary edge. The flag repeats the argument
    // even where there is no such edge and the start is null, as at the centre.
    v->BoundaryEdgeStart(&cursor, true);
    EXPECT_EQ(cursor.mStart, Mesh::FindEdge(v, fan.ring[2]));
    EXPECT_EQ(cursor.mCurrent, cursor.mStart);
    EXPECT_TRUE(cursor.mFlag);
    fan.centre->BoundaryEdgeStart(&cursor, false);
    EXPECT_EQ(cursor.mStart, nullptr);
    EXPECT_FALSE(cursor.mFlag);
}

TEST(vqHalfEdgeMesh, JoinFacesRemovesAnInteriorEdge)
{
    Fan fan;
    Edge* spoke = Mesh::FindEdge(fan.centre, fan.ring[2]);
    Edge* rim = Mesh::FindEdge(fan.ring[2], fan.ring[3]);
    EXPECT_FALSE(fan.mesh.JoinFaces(rim)) << "a boundary edge";
    // Two triangles become one face of 3 + 3 - 2 = 4 edges. Both halves of the spoke disappear,
    // which takes the half-edges from 18 to 16.
    ASSERT_TRUE(fan.mesh.JoinFaces(spoke));
    EXPECT_EQ(fan.mesh.GetFaceCount(), 5);
    EXPECT_EQ(fan.mesh.GetEdgeCount(), 16);
    EXPECT_EQ(rim->mFace->EdgeCount(), 4);
    EXPECT_EQ(MeshFault(fan.mesh), "");
}

TEST(vqHalfEdgeMesh, JoiningFacesThatMeetTwice)
{
    // A ring around a square hole, cut in two: the halves meet along two edges. Joining them
    // leaves the other edge inside the merged face; that edge itself cannot be joined.
    Mesh mesh;
    const std::vector<Vertex*> v = AddVertices(mesh, {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}});
    const std::vector<Vertex*> h = AddVertices(mesh, {{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}});
    // The two polygons name the cuts v2-h2 and h0-v0 in opposite directions, which gives the two
    // twin pairs.
    Vertex* const lower[] = {v[0], v[1], v[2], h[2], h[1], h[0]};
    Vertex* const upper[] = {v[2], v[3], v[0], h[0], h[3], h[2]};
    mesh.CreatePolygon(lower, 6);
    Face* kept = mesh.CreatePolygon(upper, 6);
    ASSERT_EQ(TwinPairs(mesh), 2);
    // The edge v0 to h0 belongs to the upper polygon, and the face of the edge passed in is the
    // one that survives.
    ASSERT_TRUE(mesh.JoinFaces(Mesh::FindEdge(v[0], h[0])));
    EXPECT_EQ(mesh.GetFaceCount(), 1);
    // Twelve half-edges less the two of the joined cut leave one cycle of 10, in which the other
    // cut is walked once in either direction.
    EXPECT_EQ(kept->EdgeCount(), 10);
    Edge* bridge = Mesh::FindEdge(v[2], h[2]);
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(bridge->mTwin->mFace, bridge->mFace);
    EXPECT_EQ(MeshFault(mesh), "");
    const std::vector<const void*> before = Snapshot(mesh);
    // Removing the remaining cut would separate the outer square from the hole, leaving two cycles
    // where a face can reach just the one behind its first edge.
    EXPECT_FALSE(mesh.JoinFaces(bridge));
    EXPECT_EQ(Snapshot(mesh), before);
}

TEST(vqHalfEdgeMesh, DeleteFaceLeavesBoundariesAndIsolatedVertices)
{
    Mesh lone;
    const std::vector<Vertex*> v = AddVertices(lone, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // Deleting a face takes its half-edges with it but leaves the vertices in the mesh, now with a
    // null representative edge.
    lone.DeleteFace(lone.CreateTriangle(v[0], v[1], v[2]));
    EXPECT_EQ(lone.GetEdgeCount(), 0);
    EXPECT_EQ(lone.GetVertexCount(), 3);
    for (Vertex* vertex : v)
        EXPECT_EQ(vertex->mEdge, nullptr);
    EXPECT_EQ(MeshFault(lone), "");

    Fan fan;
    // This is triangle 0, with the half-edges centre to ring 0, ring 0 to ring 1 and ring 1 to
    // centre. The opposite half, centre to ring 1, belongs to triangle 1, so it stays and merely
    // loses its twin.
    Face* inner = Mesh::FindEdge(fan.centre, fan.ring[0])->mFace;
    fan.mesh.DeleteFace(inner);
    EXPECT_EQ(fan.mesh.GetFaceCount(), 5);
    EXPECT_TRUE(fan.centre->IsBoundary());
    EXPECT_EQ(Mesh::FindEdge(fan.ring[1], fan.centre), nullptr);
    EXPECT_EQ(Mesh::FindEdge(fan.centre, fan.ring[1])->mTwin, nullptr);
    EXPECT_EQ(fan.centre->Degree(), 5);
    EXPECT_EQ(MeshFault(fan.mesh), "");
}

TEST(vqHalfEdgeMesh, ConnectingAndSplittingEdges)
{
    Mesh mesh;
    const std::vector<Vertex*> v = AddVertices(mesh, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    Face* quad = mesh.CreateQuad(v[0], v[1], v[2], v[3]);
    // The returned half runs v0 to v2 and stays on the old face with v3, while v1 goes to the new
    // face behind its twin. That is why the later request for v0 and v1 on the old face is
    // refused.
    Edge* diagonal = mesh.ConnectVertices(quad, v[0], v[2]);
    ASSERT_NE(diagonal, nullptr);
    EXPECT_EQ(quad->mEdge, diagonal);
    EXPECT_EQ(Corners(quad), (std::vector<Vertex*>{v[0], v[2], v[3]}));
    EXPECT_EQ(Corners(diagonal->mTwin->mFace), (std::vector<Vertex*>{v[2], v[0], v[1]}));
    EXPECT_EQ(mesh.ConnectVertices(quad, v[0], v[1]), nullptr) << "v1 is not on that face";
    EXPECT_EQ(MeshFault(mesh), "");

    // The new vertex enters the faces on both sides of the edge, so the triangle becomes a cycle
    // of 4. The edge passed in keeps its origin and now ends at m.
    Vertex* m = mesh.SplitEdge(diagonal, {0.5, 0.5, 0});
    EXPECT_EQ(quad->EdgeCount(), 4);
    EXPECT_EQ(diagonal->Destination(), m);
    EXPECT_EQ(m->Degree(), 2);
    EXPECT_EQ(MeshFault(mesh), "");

    Mesh other;
    const std::vector<Vertex*> w = AddVertices(other, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    Face* f = other.CreateQuad(w[0], w[1], w[2], w[3]);
    // The new edge joins the origins of the two edges given: the first leaves w0, the one two
    // steps on leaves w2.
    Edge* s = other.ConnectEdges(f->mEdge, f->mEdge->mNext->mNext);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->mOrigin, w[0]);
    EXPECT_EQ(s->Destination(), w[2]);
    EXPECT_EQ(Corners(s->mFace), (std::vector<Vertex*>{w[0], w[2], w[3]}));
    EXPECT_EQ(Corners(s->mTwin->mFace), (std::vector<Vertex*>{w[2], w[0], w[1]}));
    EXPECT_EQ(other.mLastEdge, s) << "the edge to the new face is appended first";
    EXPECT_EQ(MeshFault(other), "");

    // Inserting an edge after s also unpairs s, so a caller that still needs its twin must read it
    // before the call.
    Edge* after = other.InsertEdgeAfter(s, w[1]);
    EXPECT_EQ(s->mNext, after);
    EXPECT_EQ(s->mTwin, nullptr);
}

TEST(vqHalfEdgeMesh, CuttingATriangleAtAnEdge)
{
    Diamond d;
    Edge* e = d.shared;
    // Taken before the cut because it becomes the first edge of the old face: e itself moves to
    // the new triangle.
    Edge* after = e->mNext;
    Vertex* m = d.mesh.CutTriangleAtEdge(d.upper, e, {1, 0.5, 0});
    EXPECT_EQ(d.mesh.GetFaceCount(), 3);
    EXPECT_EQ(d.upper->mEdge, after);
    // The old face keeps the two uncut sides and gains m, becoming the cycle v1, v2, v0, m. The
    // new face is the triangle between e and m, and e keeps its twin on the lower side.
    EXPECT_EQ(Corners(d.upper), (std::vector<Vertex*>{d.v[1], d.v[2], d.v[0], m}));
    EXPECT_EQ(Corners(e->mFace), (std::vector<Vertex*>{d.v[0], d.v[1], m}));
    EXPECT_EQ(e->mTwin->mFace, d.lower);
    EXPECT_EQ(m->mEdge->Destination(), d.v[1]);
    EXPECT_EQ(MeshFault(d.mesh), "");
}

TEST(vqHalfEdgeMesh, ChainsRunInPointOrderOnTheOldFace)
{
    const auto chainPoints = [] {
        Array<Vector3> points(vqPoint3ArrayType, {{0.3, 0.3, 0}, {0.6, 0.6, 0}});
        return points;
    };
    struct Row
    {
        const char* name;
        int u, w;
        std::vector<int> oldFace, farFace; // -1, -2: the chain's first and second point
    };
    // The chain runs from u through the points to w. Where u and w are neighbours, the far face
    // takes the quad's own edge 0 to 1 in both rows, so the old face must get from 0 back to 1
    // along the chain. Going from u = 0 it meets the points in the order given; with u = 1 the
    // chain was laid the other way, and the old face meets them reversed.
    const Row rows[] = {
        {"across", 0, 2, {0, -1, -2, 2, 3}, {2, -2, -1, 0, 1}},
        {"along an edge", 0, 1, {1, 2, 3, 0, -1, -2}, {0, 1, -2, -1}},
        {"against an edge", 1, 0, {1, 2, 3, 0, -2, -1}, {0, 1, -1, -2}},
    };
    for (const Row& row : rows) {
        Mesh mesh;
        const std::vector<Vertex*> v = AddVertices(mesh, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
        Face* quad = mesh.CreateQuad(v[0], v[1], v[2], v[3]);
        const int before = mesh.GetVertexCount();
        // Kept in a local so that the storage passed as points.array outlives the call.
        Array<Vector3> points = chainPoints();
        Face* far = mesh.InsertChain(quad, v[row.u], v[row.w], points.array);
        ASSERT_NE(far, nullptr) << row.name;
        const auto name = [&](Vertex* x) {
            for (int i = 0; i < 4; ++i)
                if (x == v[i])
                    return i;
            // A vertex outside the quad is told by its x alone, compared exactly with the literal
            // it was made from. Whatever is not 0.3 counts as the second point.
            return x->mX == 0.3 ? -1 : -2;
        };
        std::vector<int> oldFace, farFace;
        for (Vertex* x : Corners(quad))
            oldFace.push_back(name(x));
        for (Vertex* x : Corners(far))
            farFace.push_back(name(x));
        EXPECT_EQ(mesh.GetVertexCount(), before + 2) << row.name;
        EXPECT_EQ(oldFace, row.oldFace) << row.name;
        EXPECT_EQ(farFace, row.farFace) << row.name;
        EXPECT_EQ(MeshFault(mesh), "") << row.name;
    }
}

TEST(vqHalfEdgeMesh, RemovingVerticesOfDegreeOneAndThree)
{
    Diamond d;
    Vertex* m = d.mesh.SplitFace(d.upper, {1, 0.3, 0});
    // Degree 3 undoes the split: the three triangles around m merge into one, which is returned,
    // and the mesh is back to 4 vertices and 2 faces.
    Face* triangle = d.mesh.RemoveVertex(m);
    ASSERT_NE(triangle, nullptr);
    EXPECT_EQ(d.mesh.GetVertexCount(), 4);
    EXPECT_EQ(d.mesh.GetFaceCount(), 2);
    EXPECT_EQ(triangle->EdgeCount(), 3);
    EXPECT_NE(Mesh::FindEdge(d.v[0], d.v[1])->mTwin, nullptr) << "paired with the outer edge again";
    EXPECT_EQ(MeshFault(d.mesh), "");

    EXPECT_EQ(d.mesh.RemoveVertex(d.v[0]), nullptr) << "degree 2 is left alone";
    EXPECT_EQ(d.mesh.GetVertexCount(), 4);
    // v2 is a corner of the upper triangle alone, so it goes together with that face. The result
    // is null here as well as for the refused v0, so null does not tell whether the vertex was
    // removed; the counts do.
    EXPECT_EQ(d.mesh.RemoveVertex(d.v[2]), nullptr);
    EXPECT_EQ(d.mesh.GetVertexCount(), 3);
    EXPECT_EQ(d.mesh.GetFaceCount(), 1);
    EXPECT_EQ(MeshFault(d.mesh), "");
}

TEST(vqHalfEdgeMesh, CollapsingAFaceMergesItsVertex)
{
    // Face k-x-v with k-x and x-v shared with neighbours and v-k on the boundary.
    Mesh mesh;
    const std::vector<Vertex*> p = AddVertices(mesh, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}});
    Vertex *k = p[0], *x = p[1], *v = p[2];
    Face* f = mesh.CreateTriangle(k, x, v);
    Face* a = mesh.CreateTriangle(x, k, p[3]);
    Face* b = mesh.CreateTriangle(v, x, p[4]);
    Edge* e1 = Mesh::FindEdge(k, x);
    Edge* e2 = Mesh::FindEdge(x, v);
    ASSERT_NE(e1->mTwin, nullptr);
    ASSERT_NE(e2->mTwin, nullptr);
    // v is merged into k and the face vanishes with its three half-edges. The neighbours' halves x
    // to k and v to x are left over; the second becomes k to x, so they run opposite each other
    // and are paired, making a and b adjacent.
    EXPECT_EQ(mesh.CollapseFace({v, e1, e2, f}), k);
    EXPECT_EQ(mesh.GetVertexCount(), 4);
    EXPECT_EQ(mesh.GetFaceCount(), 2);
    EXPECT_EQ(Corners(b)[0], k);
    EXPECT_EQ(a->SharedEdge(b)->mTwin->mFace, b);
    EXPECT_EQ(MeshFault(mesh), "");
}

TEST(vqHalfEdgeMesh, DissolvingAVertexOfDegreeTwo)
{
    Mesh mesh;
    const std::vector<Vertex*> p =
        AddVertices(mesh, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {0, -1, 0}, {2, -1, 0}});
    Vertex* const above[] = {p[0], p[1], p[2], p[3], p[4]};
    Vertex* const below[] = {p[2], p[1], p[0], p[5], p[6]};
    Face* top = mesh.CreatePolygon(above, 5);
    Face* bottom = mesh.CreatePolygon(below, 5);
    ASSERT_EQ(p[1]->Degree(), 2);
    // p1 has one outgoing edge in either polygon. Taking it out joins p0-p1 and p1-p2 into one
    // edge on both sides, so the pentagons become quads and the two new halves must be twins.
    EXPECT_TRUE(mesh.DissolveVertexIfRedundant(p[1]));
    EXPECT_EQ(mesh.GetVertexCount(), 6);
    EXPECT_EQ(top->EdgeCount(), 4);
    EXPECT_EQ(bottom->EdgeCount(), 4);
    EXPECT_EQ(Mesh::FindEdge(p[0], p[2])->mTwin, Mesh::FindEdge(p[2], p[0]));
    EXPECT_EQ(MeshFault(mesh), "");

    Mesh lone;
    const std::vector<Vertex*> v = AddVertices(lone, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    lone.CreateTriangle(v[0], v[1], v[2]);
    // Without one of its corners a triangle would be a face of two edges.
    EXPECT_FALSE(lone.DissolveVertexIfRedundant(v[0])) << "a triangle keeps its corners";
    EXPECT_EQ(lone.GetVertexCount(), 3);
}

TEST(vqHalfEdgeMesh, SplittingUnzippingCuttingAndSewing)
{
    {
        Diamond d;
        Edge* twin = d.shared->mTwin;
        // The lower triangle gets the copy and the upper one keeps v0. The shared halves no longer
        // have the same two ends, so they cannot stay twins, although v1 is still common to both
        // triangles.
        Vertex* copy = d.mesh.SplitVertex(d.v[0], d.shared);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->Point(), d.v[0]->Point());
        EXPECT_EQ(copy->mEdge, twin->mNext);
        EXPECT_EQ(twin->mNext->mOrigin, copy);
        EXPECT_EQ(d.v[0]->mEdge, d.shared);
        EXPECT_EQ(d.shared->mTwin, nullptr);
        EXPECT_EQ(MeshFault(d.mesh), "");
    }
    {
        Fan fan;
        // Open the fan at the centre between the spokes to ring 2 and ring 3.
        Edge* in = Mesh::FindEdge(fan.ring[2], fan.centre);
        Edge* out = Mesh::FindEdge(fan.centre, fan.ring[3]);
        // Read before the call, which separates the two: in stays with the centre while its former
        // twin goes to the copy.
        Edge* formerTwin = in->mTwin;
        Vertex* copy = fan.mesh.UnzipVertex(in, out);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->mEdge, formerTwin);
        EXPECT_EQ(fan.centre->mEdge, out);
        // The outgoing edges are divided between the centre and its copy, not added to, so the
        // degrees still sum to the 6 of the closed fan.
        EXPECT_EQ(copy->Degree() + fan.centre->Degree(), 6);
        EXPECT_EQ(MeshFault(fan.mesh), "");
    }
    {
        Diamond d;
        // Both ends of the shared edge lie on the boundary, so the cut frees the triangles from
        // each other completely: v0 and v1 are doubled and 4 vertices become 6. The side of the
        // edge passed in keeps the originals.
        d.mesh.CutEdge(d.shared);
        EXPECT_EQ(d.mesh.GetVertexCount(), 6);
        EXPECT_EQ(TwinPairs(d.mesh), 0);
        EXPECT_EQ(Corners(d.upper), (std::vector<Vertex*>{d.v[0], d.v[1], d.v[2]}));
        for (Vertex* corner : Corners(d.lower))
            EXPECT_TRUE(corner == d.v[3] || (corner != d.v[0] && corner != d.v[1]));
        EXPECT_EQ(MeshFault(d.mesh), "");

        // Sewing the cut back merges the copies into the originals.
        d.mesh.SewEdges(d.upper->mEdge, d.lower->mEdge);
        EXPECT_EQ(d.mesh.GetVertexCount(), 4);
        EXPECT_EQ(d.upper->mEdge->mTwin, d.lower->mEdge);
        EXPECT_EQ(Corners(d.lower), (std::vector<Vertex*>{d.v[1], d.v[0], d.v[3]}));
        EXPECT_EQ(MeshFault(d.mesh), "");
    }
}

TEST(vqHalfEdgeMesh, ReleasingARepresentativeHandsItOn)
{
    Fan fan;
    Edge* first = fan.centre->mEdge;
    Mesh::ReleaseVertexEdge(first);
    EXPECT_NE(fan.centre->mEdge, first);
    EXPECT_EQ(fan.centre->mEdge->mOrigin, fan.centre);
    Edge* current = fan.centre->mEdge;
    Mesh::ReleaseVertexEdge(first);
    EXPECT_EQ(fan.centre->mEdge, current) << "only the representative itself is handed on";

    // Gives the spokes a wrong origin on purpose; ClaimEdges then has to restore it, starting from
    // the representative edge that the centre still holds.
    for (Edge* e : Circulate(fan.centre))
        e->mOrigin = fan.ring[0];
    fan.centre->ClaimEdges();
    for (Edge* e : Circulate(fan.centre))
        EXPECT_EQ(e->mOrigin, fan.centre);
}

TEST(vqHalfEdgeMesh, CopiesAreIndependentAndMapped)
{
    Fan fan;
    // The join leaves a face of 4 edges among the triangles, so the copy has to cope with faces of
    // different sizes.
    fan.mesh.JoinFaces(Mesh::FindEdge(fan.centre, fan.ring[2]));
    vqRbTree maps[3];
    for (vqRbTree& map : maps)
        Mesh::CreateMap(&map);
    Mesh copy;
    // A vertex already in the target shows that copying replaces the contents: the count must
    // match the source, without one extra.
    copy.CreateVertex({9, 9, 9});
    ASSERT_TRUE(copy.CopyFrom(fan.mesh, &maps[0], &maps[1], &maps[2]));
    EXPECT_EQ(copy.GetVertexCount(), fan.mesh.GetVertexCount());
    EXPECT_EQ(copy.GetEdgeCount(), fan.mesh.GetEdgeCount());
    EXPECT_EQ(copy.GetFaceCount(), fan.mesh.GetFaceCount());
    EXPECT_EQ(maps[0].mCount, 7);
    EXPECT_EQ(maps[1].mCount, fan.mesh.GetEdgeCount());
    EXPECT_EQ(maps[2].mCount, 5);
    EXPECT_EQ(MeshFault(copy), "");
    // Same shape, other records.
    const Vertex* centre = fan.centre;
    // The maps go from source record to copied record, in the order vertices, edges, faces. The
    // lookup takes the address of the key and yields the header node when there is no entry, so
    // that must be ruled out before the value is read.
    vqRbTreeNode* node = vqRbTree::Find(&maps[0], &centre);
    ASSERT_NE(node, vqRbTree::Header(&maps[0]));
    Vertex* copied = *static_cast<Vertex**>(vqRbTree::ValueOf(&maps[0], node));
    EXPECT_EQ(copied->Point(), fan.centre->Point());
    EXPECT_EQ(copied->Degree(), fan.centre->Degree());
    copy.SplitFace(copy.GetFirstFace(), {0.1, 0.1, 0});
    EXPECT_EQ(fan.mesh.GetVertexCount(), 7);
    EXPECT_EQ(MeshFault(fan.mesh), "");
    for (vqRbTree& map : maps)
        Mesh::DestroyMap(&map);

    const Mesh constructed(fan.mesh);
    EXPECT_EQ(constructed.GetEdgeCount(), fan.mesh.GetEdgeCount());
    EXPECT_EQ(MeshFault(constructed), "");
}

TEST(vqHalfEdgeMesh, HandlesOwnTheirMesh)
{
    vqHalfEdgeMeshHandle handle;
    EXPECT_EQ(handle.Get(), nullptr);
    handle.Create();
    ASSERT_NE(handle.Get(), nullptr);
    const std::vector<Vertex*> v = AddVertices(*handle.Get(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    handle->CreateTriangle(v[0], v[1], v[2]);

    vqHalfEdgeMeshHandle other;
    vqRbTree maps[3];
    for (vqRbTree& map : maps)
        Mesh::CreateMap(&map);
    ASSERT_TRUE(other.CopyFrom(handle, &maps[0], &maps[1], &maps[2]));
    EXPECT_EQ(other->GetEdgeCount(), 3);
    for (vqRbTree& map : maps)
        Mesh::DestroyMap(&map);

    // The handle already holds a mesh with one face; a count of 1 afterwards shows that the old
    // mesh was replaced and not added to.
    other.ResetToCopy(handle);
    EXPECT_EQ(other->GetFaceCount(), 1);
    // Returns a handle allocated for the caller, who has to delete it.
    vqHalfEdgeMeshHandle* fresh = vqHalfEdgeMeshHandle::CreateCopy(handle);
    EXPECT_NE(fresh->Get(), handle.Get());
    EXPECT_EQ(fresh->Get()->GetVertexCount(), 3);
    delete fresh;
    handle.Reset();
    EXPECT_EQ(handle.Get(), nullptr);
}

TEST(vqHalfEdgeMesh, SeededRandomEditsKeepTheMeshWhole)
{
    Mesh mesh;
    const std::vector<Vertex*> v = AddVertices(mesh, {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}});
    mesh.CreateTriangle(v[0], v[1], v[2]);
    mesh.CreateTriangle(v[0], v[2], v[3]);
    // A fixed seed makes a failure repeatable. The numbers are reduced with a plain modulo because
    // the standard fixes the output of mt19937 but not that of its distributions.
    std::mt19937 random(118);
    // The modulo needs at least one face. That holds because deletion stops at 20 faces and a join
    // merges two different faces into one, so it cannot remove the last.
    const auto pickFace = [&] {
        Face* f = mesh.GetFirstFace();
        for (int i = static_cast<int>(random() % mesh.GetFaceCount()); i > 0; --i)
            f = f->mNext;
        return f;
    };
    const auto pickEdge = [&] {
        Edge* e = mesh.GetFirstEdge();
        for (int i = static_cast<int>(random() % mesh.GetEdgeCount()); i > 0; --i)
            e = e->mListNext;
        return e;
    };
    int done[4] = {};
    for (int step = 0; step < 10000; ++step) {
        switch (random() % 4) {
        case 0: {
            Face* f = pickFace();
            mesh.SplitFace(f, f->Centroid());
            ++done[0];
            break;
        }
        case 1:
            // Random edges are often unsuitable, on the boundary for instance, so refusals are
            // normal and only accepted edits are counted.
            done[1] += mesh.FlipEdge(pickEdge()) ? 1 : 0;
            break;
        case 2:
            done[2] += mesh.JoinFaces(pickEdge()) ? 1 : 0;
            break;
        default:
            if (mesh.GetFaceCount() > 20) {
                mesh.DeleteFace(pickFace());
                ++done[3];
            }
            break;
        }
        // Checks at steps 0, 250 and so on up to 9750; the check after the loop covers the edits
        // that follow the last of these.
        if (step % 250 == 0) {
            ASSERT_EQ(MeshFault(mesh), "") << "step " << step;
        }
    }
    ASSERT_EQ(MeshFault(mesh), "");
    // With 10000 steps over four kinds, about 2500 fall to each. Requiring more than 500 done
    // makes the test fail if one kind is refused nearly every time and so goes untested.
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_GT(done[kind], 500) << "edit kind " << kind;
}
