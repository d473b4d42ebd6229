#ifndef ZEL_GEOMETRY_CONVERSION_KPOLYGONCUTTER_H
#define ZEL_GEOMETRY_CONVERSION_KPOLYGONCUTTER_H
// Internal: not part of the interface.

#include "core/kdynarray.h"
#include "geometry/conversion/triangulation/vqconstraineddelaunay.h"
#include "math/kzelvector4.h"

#include <vector>

namespace zelsdk_2012_0 {

/// Cuts polygons of a mesh into triangles that cover them, as every export that writes
/// triangles does: the constrained Delaunay triangulation of the polygon seen along its
/// normal, checked against the polygon's area. An outline that passes through one place
/// twice (a ring cut open along a bridge edge and walked in and out along it) is cut again
/// with those places joined; what still does not cover its polygon, or what the triangulator
/// refuses, takes the strip of KTriangulation. A quad always gives two triangles, unless no
/// two of its triangles would have any area in space. One cutter serves polygon after polygon.
class KPolygonCutter
{
public:
    KPolygonCutter();
    KPolygonCutter(const KPolygonCutter&) = delete;
    KPolygonCutter& operator=(const KPolygonCutter&) = delete;

    /// The triangles of the polygon whose n corners are the given control points, as corner
    /// positions 0 to n - 1, three per triangle and turning with the polygon; valid until the
    /// next cut. Answers their count, at most n - 2; 0 for a polygon with nothing to show or
    /// when memory runs out. A corner outside the pointCount points gives the strip.
    int Cut(const KZelVector4* points, int pointCount, const int* corners, int n, const int*& triangles);

private:
    /// The places the projected corners fall on, each named after its first corner, and the
    /// outline from place to place without the steps that stay in one.
    struct KPlaces
    {
        std::vector<int> mFirstCorner;
        std::vector<int> mOutline;
    };

    bool Project(const KZelVector4* points, int pointCount, const int* corners, int n);
    /// The constrained triangulation of the outline as it is; -1 when refused.
    int CutOutline(int n);
    /// The constrained triangulation of the outline with the corners that fall on one place
    /// joined, its triangles kept by the even-odd rule; -1 when refused.
    int CutJoined(int n);
    KPlaces JoinPlaces(int n) const;
    /// Whether count triangles cover the projected polygon of n corners.
    bool Covers(int n, int count) const;
    int Strip(int n);
    const vqLinear::Point2& Projected(int k) const;

    vqConstrainedDelaunay mTriangulator;
    KDynArray mProjected;
    KDynArray mPoints;
    KDynArray mLoopIndices;
    KDynArray mLoopSizes;
    KDynArray mTriangles;
};

} // namespace zelsdk_2012_0

#endif
