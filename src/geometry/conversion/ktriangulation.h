#ifndef ZEL_GEOMETRY_CONVERSION_KTRIANGULATION_H
#define ZEL_GEOMETRY_CONVERSION_KTRIANGULATION_H

namespace zelsdk_2012_0 {

/// Cuts a polygon of n corners, known only by their count, into the n - 2 triangles of a
/// strip that alternates between the two ends of the corner list: (0, 1, 2), (2, 3, 0),
/// (0, 3, n - 1), ... Each triangle is three corner positions and keeps the polygon's winding.
/// It reads no coordinates, so only convex polygons are sure to be covered exactly.
/// triangles must hold 3 * (n - 2) ints; below three corners nothing is written.
void KTriangulation(int* triangles, int n);

} // namespace zelsdk_2012_0

#endif
