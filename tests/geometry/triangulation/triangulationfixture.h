#ifndef ZEL_TESTS_GEOMETRY_TRIANGULATION_TRIANGULATIONFIXTURE_H
#define ZEL_TESTS_GEOMETRY_TRIANGULATION_TRIANGULATIONFIXTURE_H

// Owning arrays of the triangulation library's element types, and the checks a result of
// the triangulator must pass.

#include "geometry/conversion/triangulation/vqarraytypes.h"
#include "geometry/conversion/triangulation/vqconstraineddelaunay.h"
#include "geometry/conversion/triangulation/vqhalfedgemesh.h"
#include "geometry/conversion/triangulation/vqlinear.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zeltest {

using zelsdk_2012_0::KDynArray;
using zelsdk_2012_0::vqLinear::Point2;

/// A KDynArray of one element type, filled from a vector.
template <typename T>
struct Array
{
    explicit Array(const zelsdk_2012_0::KDynArrayType& type, const std::vector<T>& values = {})
    {
        KDynArray::Init(&array, 0, nullptr, &type);
        for (const T& value : values)
            KDynArray::PushBackCopy(&array, &value);
    }
    std::vector<T> Values() const
    {
        const T* data = static_cast<const T*>(array.mData);
        return std::vector<T>(data, data + array.mCount);
    }
    KDynArray array;
};

struct IntArray : Array<int32_t>
{
    explicit IntArray(const std::vector<int32_t>& values = {}) : Array(zelsdk_2012_0::vqIntArrayType, values) {}
};

struct PointArray : Array<Point2>
{
    explicit PointArray(const std::vector<Point2>& values = {}) : Array(zelsdk_2012_0::vqPoint2ArrayType, values) {}
};

/// 0, 1, ..., n - 1, 0: the closed outline the geometry converter passes.
inline std::vector<int32_t> Outline(int n)
{
    std::vector<int32_t> loop;
    for (int i = 0; i < n; ++i)
        loop.push_back(i);
    loop.push_back(0);
    return loop;
}

inline double SignedArea(const Point2& a, const Point2& b, const Point2& c)
{
    return 0.5 * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

inline double PolygonArea(const std::vector<Point2>& polygon)
{
    double area = 0.0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Point2& p = polygon[i];
        const Point2& q = polygon[(i + 1) % polygon.size()];
        area += p.x * q.y - p.y * q.x;
    }
    return 0.5 * area;
}

/// The triangles of one Triangulate call on a closed outline of all the points.
struct OutlineResult
{
    bool ok = false;
    std::vector<int32_t> triangles;
};

/// Triangulates points with the given loops, from startIndex (n when negative).
inline OutlineResult TriangulateLoops(const std::vector<Point2>& points, const std::vector<int32_t>& loops,
                                      const std::vector<int32_t>& sizes, int startIndex = -1,
                                      bool counterClockwise = true)
{
    PointArray pointArray(points);
    IntArray loopArray(loops);
    IntArray sizeArray(sizes);
    IntArray triangles;
    zelsdk_2012_0::vqConstrainedDelaunay triangulator;
    OutlineResult result;
    const int n = static_cast<int>(points.size());
    result.ok = triangulator.Triangulate(pointArray.array, startIndex < 0 ? n : startIndex, loopArray.array,
                                         sizeArray.array, counterClockwise, triangles.array);
    result.triangles = triangles.Values();
    return result;
}

/// A polygon's arrays and the triangulator that cut it, kept for a look at its mesh.
struct OutlineTriangulation
{
    explicit OutlineTriangulation(const std::vector<Point2>& polygon)
        : points(polygon),
          loop(Outline(static_cast<int>(polygon.size()))),
          sizes({static_cast<int32_t>(polygon.size()) + 1})
    {}
    bool Run()
    {
        return triangulator.Triangulate(points.array, points.array.mCount, loop.array, sizes.array, true,
                                        triangles.array);
    }

    PointArray points;
    IntArray loop;
    IntArray sizes;
    IntArray triangles;
    zelsdk_2012_0::vqConstrainedDelaunay triangulator;
};

/// The converter's call: one closed outline through all the points.
inline OutlineResult TriangulateOutline(const std::vector<Point2>& polygon, int startIndex = -1)
{
    const int n = static_cast<int>(polygon.size());
    return TriangulateLoops(polygon, Outline(n), {n + 1}, startIndex);
}

/// Empty when the triangles tile the polygon given by its corners in order (counterclockwise):
/// n - 2 triangles of positive area whose areas add up to the polygon's, every outline edge
/// used once in its own direction and every other edge twice, once each way. Else what is wrong.
inline std::string TilingFault(const std::vector<Point2>& polygon, const std::vector<int32_t>& triangles)
{
    const int n = static_cast<int>(polygon.size());
    if (static_cast<int>(triangles.size()) != 3 * (n - 2))
        return "triangle count " + std::to_string(triangles.size() / 3) + " for " + std::to_string(n) + " corners";
    std::map<std::pair<int, int>, int> edges;
    double area = 0.0;
    for (size_t i = 0; i < triangles.size(); i += 3) {
        for (int k = 0; k < 3; ++k) {
            const int a = triangles[i + k];
            if (a < 0 || a >= n)
                return "index " + std::to_string(a);
            ++edges[{a, triangles[i + (k + 1) % 3]}];
        }
        const double piece = SignedArea(polygon[triangles[i]], polygon[triangles[i + 1]], polygon[triangles[i + 2]]);
        if (!(piece > 0))
            return "triangle " + std::to_string(i / 3) + " is not counterclockwise";
        area += piece;
    }
    const double expected = PolygonArea(polygon);
    if (std::fabs(area - expected) > 1e-9 * std::fabs(expected))
        return "area " + std::to_string(area) + " instead of " + std::to_string(expected);
    for (const auto& entry : edges) {
        const int a = entry.first.first;
        const int b = entry.first.second;
        const bool outline = b == (a + 1) % n;
        if (entry.second != 1)
            return "edge used twice";
        if (!outline && edges.count({b, a}) == 0)
            return "inner edge without its reverse";
        if (outline && edges.count({b, a}) != 0)
            return "outline edge used from outside";
    }
    for (int a = 0; a < n; ++a)
        if (edges.count({a, (a + 1) % n}) == 0)
            return "outline edge missing";
    return "";
}

/// Empty when the mesh holds together: lists linked both ways and as long as their counts;
/// every face a closed cycle of live edges naming it, every edge in exactly one cycle; twins
/// mutual and running the other way; representatives live edges leaving their vertex. Else
/// the first fault found.
inline std::string MeshFault(const zelsdk_2012_0::vqHalfEdgeMesh& mesh)
{
    using Mesh = zelsdk_2012_0::vqHalfEdgeMesh;
    std::set<const Mesh::Vertex*> vertices;
    std::set<const Mesh::Edge*> edges;
    std::set<const Mesh::Face*> faces;
    const Mesh::Vertex* lastVertex = nullptr;
    for (const Mesh::Vertex* v = mesh.mFirstVertex; v; lastVertex = v, v = v->mNext) {
        if (v->mPrev != lastVertex || !vertices.insert(v).second ||
            static_cast<int>(vertices.size()) > mesh.mVertexCount)
            return "vertex list";
    }
    const Mesh::Edge* lastEdge = nullptr;
    for (const Mesh::Edge* e = mesh.mFirstEdge; e; lastEdge = e, e = e->mListNext) {
        if (e->mListPrev != lastEdge || !edges.insert(e).second || static_cast<int>(edges.size()) > mesh.mEdgeCount)
            return "edge list";
    }
    const Mesh::Face* lastFace = nullptr;
    for (const Mesh::Face* f = mesh.mFirstFace; f; lastFace = f, f = f->mNext) {
        if (f->mPrev != lastFace || !faces.insert(f).second || static_cast<int>(faces.size()) > mesh.mFaceCount)
            return "face list";
    }
    if (lastVertex != mesh.mLastVertex || lastEdge != mesh.mLastEdge || lastFace != mesh.mLastFace)
        return "list ends";
    if (static_cast<int>(vertices.size()) != mesh.mVertexCount || static_cast<int>(edges.size()) != mesh.mEdgeCount ||
        static_cast<int>(faces.size()) != mesh.mFaceCount)
        return "counts";
    std::set<const Mesh::Edge*> onCycles;
    for (const Mesh::Face* f : faces) {
        const Mesh::Edge* e = f->mEdge;
        size_t steps = 0;
        do {
            if (!edges.count(e) || e->mFace != f || !edges.count(e->mNext) || e->mNext->mPrev != e ||
                !vertices.count(e->mOrigin))
                return "face cycle";
            if (!onCycles.insert(e).second || ++steps > edges.size())
                return "edge on two cycles";
            e = e->mNext;
        } while (e != f->mEdge);
    }
    if (onCycles.size() != edges.size())
        return "edge on no cycle";
    for (const Mesh::Edge* e : edges) {
        const Mesh::Edge* t = e->mTwin;
        if (!t)
            continue;
        if (!edges.count(t) || t->mTwin != e)
            return "twins not mutual";
        if (t->mOrigin != e->Destination() || t->Destination() != e->mOrigin)
            return "twins not reversed";
    }
    for (const Mesh::Vertex* v : vertices)
        if (v->mEdge && (!edges.count(v->mEdge) || v->mEdge->mOrigin != v))
            return "representative edge";
    return "";
}

} // namespace zeltest

#endif
