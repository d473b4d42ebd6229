// Weighted mappings from a geometry's control points onto the vertices of a mesh of the same
// shape, through the mesh's UVs (surfaces) or its normals (meshes), and the deformers carried
// over them.

#include "core/kbitset.h"
#include "core/kzelweightedmapping.h"
#include "geometry/conversion/kzelgeometryconverter.h"
#include "geometry/conversion/kzelgeometryconverterinternal.h"
#include "geometry/kzellayer.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelnurbssurface.h"
#include "geometry/kzelpatch.h"

#include <vector>

namespace zelsdk_2012_0 {

using namespace zelconversion;

namespace {

// Fills a weighted mapping that says which source control points drive each vertex of a
// destination mesh, then passes it to the cluster and shape conversion. Surfaces go through
// DirectionBasis and ComputeBasisFunctions, where a vertex's UV picks a span in u and v and the
// products of the basis values become its weights. Meshes go through MatchVertices, which sends a
// line along each vertex normal into the source triangles, and then ShareNeighbours, which reads
// back the relations just written to fill in the vertices that met nothing.
// ComputeGeometryControlPointsWeightedMapping chooses the route by source type; NURBS and patches
// are first turned into a temporary surface that is destroyed before returning.
typedef KZelWeightedMapping M;

/// One direction of a surface as the basis products read it.
struct KBasisDirection
{
    // Borrowed from the surface, so the surface must outlive this struct.
    const double* mKnots;
    int mKnotCount;
    int mOrder;
    int mCount;
    // False for every form other than eOpen; Wrapped then folds indices round instead of dropping
    // them.
    bool mOpen;
};

/// The non-zero basis values of the span at x, first influencing function first; every ratio
/// over a zero denominator is 0.
void ComputeBasisFunctions(double x, int span, const double* knots, int order, double* values)
{
    // The recurrence raises the degree one step per pass of j, updating values in place, so values
    // needs room for order entries. With order 2, knots 0 0 1 1, span 1 and x = 0.25, left[1] is
    // 0.25 and right[1] is 0.75, which gives values 0.75 and 0.25.
    std::vector<double> left(static_cast<size_t>(order), 0.0);
    std::vector<double> right(static_cast<size_t>(order), 0.0);
    values[0] = 1.0;
    for (int j = 1; j < order; ++j) {
        left[static_cast<size_t>(j)] = x - knots[span + 1 - j];
        right[static_cast<size_t>(j)] = knots[span + j] - x;
        // Carries the part of the old values[r] that belongs to the next function, since values[r]
        // is overwritten before r + 1 is computed.
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            const double denominator = right[static_cast<size_t>(r) + 1] + left[static_cast<size_t>(j - r)];
            const double temp = denominator == 0.0 ? 0.0 : values[r] / denominator;
            values[r] = saved + right[static_cast<size_t>(r) + 1] * temp;
            saved = left[static_cast<size_t>(j - r)] * temp;
        }
        values[j] = saved;
    }
}

/// The first influencing control point of x and the basis values of its span.
int DirectionBasis(const KBasisDirection& d, double x, double* values)
{
    // The exact end of the domain belongs to the last span. With order 4, count 4 and knots 0 0 0
    // 0 1 1 1 1, x = 1 takes span 3 and gives the last control point the whole weight; the
    // downward search would stop at knot 7 instead.
    int span = d.mCount - 1;
    if (!(x == d.mKnots[d.mCount])) {
        span = d.mCount + d.mOrder - 1;
        // Walks down to the last knot not above x, so repeated knots resolve to the highest of
        // them: in the same example x = 0 and x = 0.5 both stop at span 3. Written as a negated
        // comparison, it also sends a NaN down to 0, where the clamp below picks it up.
        while (span > 0 && !(d.mKnots[span] <= x))
            --span;
    }
    // Parameters outside the knots would read before or past them: the end spans take them.
    if (span > d.mKnotCount - d.mOrder)
        span = d.mKnotCount - d.mOrder;
    // The basis recurrence reads from knots[span - order + 2] up to knots[span + order - 1]; the
    // two limits keep both ends inside the knot array.
    if (span < d.mOrder - 1)
        span = d.mOrder - 1;
    ComputeBasisFunctions(x, span, d.mKnots, d.mOrder, values);
    // May lie so close to the end of the direction that some of the following order - 1 indices
    // pass mCount, so callers put each index through Wrapped.
    return span - d.mOrder + 1;
}

/// The index within the direction, or -1 when an open direction has none there.
int Wrapped(const KBasisDirection& d, int index)
{
    if (index >= 0 && index < d.mCount)
        return index;
    if (d.mOpen)
        return -1;
    // The second modulo is needed because % keeps the sign of a negative index: with a count of 5,
    // -1 becomes 4 and 6 becomes 1.
    return (index % d.mCount + d.mCount) % d.mCount;
}

/// The Moller-Trumbore test of the whole line (either side of the origin).
bool IntersectRayTriangle(const KZelVector4& origin, const KZelVector4& direction, const KZelVector4& c0,
                          const KZelVector4& c1, const KZelVector4& c2, double& t, double& u, double& v)
{
    // The helpers work on x, y and z alone; the fourth component takes no part.
    auto sub = [](const KZelVector4& a, const KZelVector4& b) { return KZelVector4(a[0] - b[0], a[1] - b[1], a[2] - b[2]); };
    auto cross = [](const KZelVector4& a, const KZelVector4& b) {
        return KZelVector4(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]);
    };
    auto dot = [](const KZelVector4& a, const KZelVector4& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const KZelVector4 e1 = sub(c1, c0);
    const KZelVector4 e2 = sub(c2, c0);
    const KZelVector4 p = cross(direction, e2);
    const double det = dot(p, e1);
    // A determinant near zero means the line runs parallel to the triangle or the triangle has no
    // area, and dividing by it would blow up. Both signs are accepted otherwise, so either face of
    // the triangle can be hit.
    if (det > -1e-6 && det < 1e-6)
        return false;
    const double inverse = 1.0 / det;
    const KZelVector4 s = sub(origin, c0);
    // u and v are the weights of c1 and c2, and c0 gets 1 - u - v. For corners (0,0,0), (1,0,0),
    // (0,1,0), origin (0.25,0.5,1) and direction (0,0,1), u is 0.25, v is 0.5 and t is -1: a hit
    // behind the origin still counts. After a false return the outputs must not be used.
    u = dot(s, p) * inverse;
    if (u < 0.0 || u > 1.0)
        return false;
    const KZelVector4 q = cross(s, e1);
    v = dot(direction, q) * inverse;
    if (v < 0.0 || u + v > 1.0)
        return false;
    t = dot(e2, q) * inverse;
    return true;
}

/// Relations of one destination element, a source met twice summed into one.
class KRelations
{
public:
    // A linear search is enough for the handful of sources one vertex gathers. Source 3 added with
    // 0.2 and again with 0.3 ends as one relation of 0.5.
    void Add(int source, double weight)
    {
        for (KZelWeightedMapping::KElement& element : mElements) {
            if (element.mIndex == source) {
                element.mWeight += weight;
                return;
            }
        }
        mElements.push_back({source, weight});
    }
    /// False when the mapping refused one.
    bool Commit(M* mapping, int destination)
    {
        bool ok = true;
        for (const KZelWeightedMapping::KElement& element : mElements)
            ok = mapping->Add(element.mIndex, destination, element.mWeight) && ok;
        // Emptied even after a refusal, so the same object can serve the next vertex without
        // carrying relations over.
        mElements.clear();
        return ok;
    }

private:
    std::vector<KZelWeightedMapping::KElement> mElements;
};

/// The normals of a mesh under a read-write lock, by control point, with their index array
/// when it has one index per control point; released with the reader.
class KLockedNormals
{
public:
    // Each early return leaves mUsable false, so Usable must be checked before Of is called. An
    // index array whose length differs from the control point count is ignored, and normals are
    // then read directly by vertex number.
    explicit KLockedNormals(const KZelMesh* mesh)
    {
        const int points = mesh->GetControlPointsCount();
        if (!mesh->GetNormals(&mNormals) || !mNormals)
            return;
        const int normalCount = mNormals->GetCount();
        KZelLayerElementArrayTemplate<int>* indices = nullptr;
        const bool indexed = mesh->GetNormalsIndices(&indices) && indices && indices->GetCount() == points;
        mValues = normalCount > 0 ? mNormals->GetLocked(KZelLayerElementArray::eReadWriteLock) : nullptr;
        if (!mValues)
            return;
        if (indexed) {
            mIndexArray = indices;
            mIndices = indices->GetLocked(KZelLayerElementArray::eReadWriteLock);
        }
        // Every vertex must find its normal.
        mUsable = !indexed || mIndices;
        // Checks every lookup once here, which is what lets Of read without bounds tests. With 8
        // control points, 6 normals and no indices, vertex 6 fails the test.
        for (int g = 0; mUsable && g < points; ++g) {
            const int n = indexed ? mIndices[g] : g;
            mUsable = n >= 0 && n < normalCount;
        }
    }
    ~KLockedNormals()
    {
        // Only what was really locked is released, which also covers a constructor that returned
        // early.
        if (mIndices)
            mIndexArray->Release(&mIndices);
        if (mValues)
            mNormals->Release(&mValues);
    }
    // A copy would release the same locks a second time.
    KLockedNormals(const KLockedNormals&) = delete;
    KLockedNormals& operator=(const KLockedNormals&) = delete;

    bool Usable() const { return mUsable; }
    const KZelVector4& Of(int vertex) const { return mValues[mIndices ? mIndices[vertex] : vertex]; }

private:
    KZelLayerElementArrayTemplate<KZelVector4>* mNormals = nullptr;
    KZelLayerElementArrayTemplate<int>* mIndexArray = nullptr;
    KZelVector4* mValues = nullptr;
    int* mIndices = nullptr;
    bool mUsable = false;
};

/// The first source triangle met by each vertex's normal line; false for a source polygon
/// that is not a triangle or a normal that cannot be had. Vertices that meet none go to
/// unmatched.
bool MatchVertices(const KZelMesh* source, const KZelMesh* destination, M* mapping, KBitSet& unmatched, bool& added)
{
    // Holds the locks for the whole function; every return below releases them through the
    // destructor.
    KLockedNormals normals(destination);
    if (!normals.Usable())
        return false;
    const int sourceCount = source->GetControlPointsCount();
    const KZelVector4* sourcePoints = source->GetControlPoints();
    const KZelVector4* points = destination->GetControlPoints();
    KRelations relations;
    for (int g = 0; g < destination->GetControlPointsCount(); ++g) {
        bool met = false;
        // Stops at the first hit in polygon order, not the nearest one, as t is not looked at.
        // Reordering the source's polygons can therefore change the mapping.
        for (int f = 0; f < source->GetPolygonCount() && !met; ++f) {
            // Relations of earlier vertices stay in the mapping after this return, so a caller
            // must discard the mapping on false.
            if (source->GetPolygonSize(f) != 3)
                return false;
            int corners[3];
            bool inside = true;
            for (int k = 0; k < 3; ++k) {
                corners[k] = source->GetPolygonVertex(f, k);
                inside = inside && corners[k] >= 0 && corners[k] < sourceCount;
            }
            double t = 0.0;
            double u = 0.0;
            double v = 0.0;
            // A triangle with a corner outside the control points is skipped before its points are
            // read.
            if (!inside || !IntersectRayTriangle(points[g], normals.Of(g), sourcePoints[corners[0]],
                                                 sourcePoints[corners[1]], sourcePoints[corners[2]], t, u, v))
                continue;
            met = true;
            // Ordered like corners. They sum to 1, so at least one passes the threshold below and
            // a vertex that met a triangle gets at least one relation.
            const double weights[3] = {1.0 - u - v, u, v};
            for (int k = 0; k < 3; ++k) {
                // Drops negligible weights and snaps near-whole ones, so a line through a corner
                // gives that corner alone with weight 1. Weights of 0.25, 0.25 and 0.5 go in
                // unchanged.
                if (weights[k] > 1e-6)
                    relations.Add(corners[k], weights[k] > 0.999999 ? 1.0 : weights[k]);
            }
            // A refused relation is remembered but does not stop the matching.
            added = relations.Commit(mapping, g) && added;
        }
        if (!met && !unmatched.SetBit(g))
            return false;
    }
    return true;
}

/// Each unmatched vertex takes its neighbours' relations, the nearer ones weighing more.
bool ShareNeighbours(const KZelMesh* destination, M* mapping, const KBitSet& unmatched)
{
    const int count = destination->GetControlPointsCount();
    const KZelVector4* points = destination->GetControlPoints();
    std::vector<std::vector<int>> polygonsOf(static_cast<size_t>(count));
    for (int f = 0; f < destination->GetPolygonCount(); ++f) {
        for (int k = 0; k < destination->GetPolygonSize(f); ++k) {
            const int corner = destination->GetPolygonVertex(f, k);
            // Polygons are visited in ascending order, so comparing with the last entry is enough
            // to list a polygon once, even if it repeats a corner.
            if (corner >= 0 && corner < count &&
                (polygonsOf[static_cast<size_t>(corner)].empty() || polygonsOf[static_cast<size_t>(corner)].back() != f))
                polygonsOf[static_cast<size_t>(corner)].push_back(f);
        }
    }
    bool ok = true;
    KRelations relations;
    // Relations are committed vertex by vertex, so an unmatched vertex handled earlier already
    // passes on what it was given, while one still waiting has nothing to give.
    for (int f = unmatched.GetFirstSetBit(); f >= 0 && f < count; f = unmatched.FindNextSetBit(f)) {
        // Neighbours are all other corners of the polygons around the vertex, not just those
        // joined by an edge: in a quad 0 1 2 3, vertex 0 has 1, 2 and 3. A vertex in no polygon
        // gets no neighbours and no relations.
        std::vector<int> neighbours;
        for (int polygon : polygonsOf[static_cast<size_t>(f)]) {
            for (int k = 0; k < destination->GetPolygonSize(polygon); ++k) {
                const int w = destination->GetPolygonVertex(polygon, k);
                bool listed = w == f || w < 0 || w >= count;
                for (int n : neighbours)
                    listed = listed || n == w;
                if (!listed)
                    neighbours.push_back(w);
            }
        }
        std::vector<double> distances;
        double sum = 0.0;
        for (int w : neighbours) {
            distances.push_back(points[f].Distance(points[w]));
            sum += distances.back();
        }
        for (size_t n = 0; n < neighbours.size(); ++n) {
            // Neighbours all on the vertex share it equally.
            const double factor = sum == 0.0 ? 1.0 / static_cast<double>(neighbours.size())
                                             : 1.0 - (sum - distances[n]) / sum;
            for (int r = 0; r < mapping->GetRelationCount(M::eDestination, neighbours[n]); ++r) {
                const KZelWeightedMapping::KElement relation = mapping->GetRelation(M::eDestination, neighbours[n], r);
                // Neighbours often depend on the same source control points; gathering them here
                // first turns those into single relations before anything is written for this
                // vertex.
                relations.Add(relation.mIndex, relation.mWeight * factor);
            }
        }
        ok = relations.Commit(mapping, f) && ok;
    }
    return ok;
}

} // namespace

namespace zelconversion {

bool ComputeMeshToMeshControlPointsWeightedMapping(const KZelMesh* source, const KZelMesh* destination,
                                                   KZelWeightedMapping* mapping)
{
    if (!source || !destination || !mapping || source->GetControlPointsCount() == 0 ||
        destination->GetControlPointsCount() == 0)
        return false;
    KBitSet unmatched;
    // Kept apart from the return value of MatchVertices: false there ends the work, whereas a
    // refused relation only makes the final result false.
    bool added = true;
    if (!MatchVertices(source, destination, mapping, unmatched, added))
        return false;
    // Has to follow MatchVertices, whose relations it reads. The call stands first so that it runs
    // even when a relation was refused earlier.
    added = ShareNeighbours(destination, mapping, unmatched) && added;
    return added && destination->GetControlPointsCount() == mapping->GetElementCount(M::eDestination);
}

} // namespace zelconversion

// The destination must be a mesh, and other source types than the four below return false before
// anything is created. The result reports on the mapping alone; whatever the cluster and shape
// conversion does is not reflected in it.
bool KZelGeometryConverter::ComputeGeometryControlPointsWeightedMapping(KZelGeometry* source,
                                                                        KZelGeometry* destination,
                                                                        KZelWeightedMapping* mapping,
                                                                        bool domainScaled)
{
    if (!source || !destination || !mapping ||
        destination->GetAttributeType() != KZelNodeAttribute::eAttributeMesh)
        return false;
    KZelMesh* mesh = static_cast<KZelMesh*>(destination);
    // The geometry whose clusters and shapes are carried over. For a NURBS it becomes the
    // converted surface, because the mapping numbers that surface's control points.
    KZelGeometry* from = source;
    KZelNurbsSurface* converted = nullptr;
    bool ok = false;
    switch (source->GetAttributeType()) {
    case KZelNodeAttribute::eAttributeMesh:
        ok = ComputeMeshToMeshControlPointsWeightedMapping(static_cast<KZelMesh*>(source), mesh, mapping);
        break;
    case KZelNodeAttribute::eAttributeNurb:
        // The surface exchanges the NURBS's directions; the mesh's UVs keep the NURBS's.
        converted = ConvertNurbToNurbsSurface(static_cast<KZelNurb*>(source));
        from = converted;
        ok = converted && ComputeNurbToMeshControlPointsWeightedMapping(converted, mesh, mapping, domainScaled, true);
        break;
    case KZelNodeAttribute::eAttributePatch:
        ok = ComputePatchToMeshControlPointsWeightedMapping(static_cast<KZelPatch*>(source), mesh, mapping,
                                                           domainScaled);
        break;
    case KZelNodeAttribute::eAttributeNurbsSurface: {
        // A surface is tessellated as the NURBS it converts to, which exchanges its directions
        // unless its normals are flipped: its mesh's UVs come in that NURBS's order.
        KZelNurbsSurface* surface = static_cast<KZelNurbsSurface*>(source);
        ok = ComputeNurbToMeshControlPointsWeightedMapping(surface, mesh, mapping, domainScaled,
                                                          !surface->GetFlipNormals());
        break;
    }
    default:
        return false;
    }
    if (ok) {
        ConvertClusters(from, destination, mapping);
        ConvertShapes(from, destination, mapping);
    }
    // Destroyed only now because the conversions above still read it through from.
    if (converted)
        converted->Destroy();
    return ok;
}

bool KZelGeometryConverter::ComputePatchToMeshControlPointsWeightedMapping(KZelPatch* patch, KZelMesh* mesh,
                                                                          KZelWeightedMapping* mapping,
                                                                          bool domainScaled)
{
    if (!patch || !mesh || !mapping || patch->GetControlPointsCount() == 0 || mesh->GetControlPointsCount() == 0)
        return false;
    KZelNurbsSurface* surface = CreateNurbsSurfaceFromPatch(patch);
    if (!surface)
        return false;
    // The directions are not exchanged here. The mapping receives only indices and weights, so the
    // temporary surface can go as soon as the call returns.
    const bool ok = ComputeNurbToMeshControlPointsWeightedMapping(surface, mesh, mapping, domainScaled, false);
    surface->Destroy();
    return ok;
}

// Each related vertex gets the product of u and v basis values at its UV, so the mesh needs
// diffuse UVs. With domainScaled the UVs run from 0 to 1 over the surface's domain; without it
// they are taken as knot parameters directly.
bool KZelGeometryConverter::ComputeNurbToMeshControlPointsWeightedMapping(KZelNurbsSurface* surface, KZelMesh* mesh,
                                                                         KZelWeightedMapping* mapping,
                                                                         bool domainScaled, bool swapUV)
{
    if (!surface || !mesh || !mapping || surface->GetControlPointsCount() == 0 || mesh->GetControlPointsCount() == 0)
        return false;
    const KBasisDirection u{surface->GetUKnotVector(), surface->GetUKnotCount(), surface->GetUOrder(),
                            surface->GetUCount(), surface->mUForm == KZelNurbsSurface::eOpen};
    const KBasisDirection v{surface->GetVKnotVector(), surface->GetVKnotCount(), surface->GetVOrder(),
                            surface->GetVCount(), surface->mVForm == KZelNurbsSurface::eOpen};
    // The knots must hold what the counts and orders read.
    for (const KBasisDirection* d : {&u, &v}) {
        const int stored = d == &u ? surface->mUKnots.GetCount() : surface->mVKnots.GetCount();
        // DirectionBasis starts its search at knots[count + order - 1], so a count of 5 and order
        // 4 need at least 9 knots. A count no smaller than the order also keeps the indices of one
        // span distinct after wrapping, so no control point is added twice for a vertex.
        if (!d->mKnots || d->mOrder < 1 || d->mCount < d->mOrder || d->mKnotCount < d->mCount + d->mOrder ||
            stored < d->mKnotCount)
            return false;
    }
    KZelLayerElementArrayTemplate<KZelVector2>* uvArray = nullptr;
    if (!mesh->GetTextureUV(&uvArray, KZelLayerElement::eDiffuseTextures) || !uvArray)
        return false;
    const int uvCount = uvArray->GetCount();
    KZelVector2* uvs = uvCount > 0 ? uvArray->GetLocked(KZelLayerElementArray::eReadLock) : nullptr;
    if (!uvs)
        return false;

    // The domain runs between the knots at order - 1 and knot count - order. With order 4 and
    // knots 0 0 0 0 2 2 2 2 it starts at 0 with length 2, so a scaled UV of 0.5 becomes 1.
    const double uStart = u.mKnots[u.mOrder - 1];
    const double uLength = u.mKnots[u.mKnotCount - u.mOrder] - uStart;
    const double vStart = v.mKnots[v.mOrder - 1];
    const double vLength = v.mKnots[v.mKnotCount - v.mOrder] - vStart;
    const int meshCount = mesh->GetControlPointsCount();
    KBitSet usedUVs;
    KBitSet relatedVertices;
    std::vector<double> uBasis(static_cast<size_t>(u.mOrder));
    std::vector<double> vBasis(static_cast<size_t>(v.mOrder));
    // From here on the UV array is locked, so failures clear ok and run out of the loops instead
    // of returning past the release.
    bool ok = true;
    for (int p = 0; ok && p < mesh->GetPolygonCount(); ++p) {
        for (int c = 0; ok && c < mesh->GetPolygonSize(p); ++c) {
            const int t = mesh->GetTextureUVIndex(p, c, KZelLayerElement::eDiffuseTextures);
            if (t < 0 || t >= uvCount || usedUVs.GetBit(t))
                continue;
            const int w = mesh->GetPolygonVertex(p, c);
            ok = usedUVs.SetBit(t);
            // The first UV to reach a control point decides its relations. If a seam vertex has UV
            // 9 at one corner and UV 12 at a later one, 9 is evaluated and 12 is only marked as
            // used.
            if (!ok || w < 0 || w >= meshCount || relatedVertices.GetBit(w))
                continue;
            ok = relatedVertices.SetBit(w);
            double x = swapUV ? uvs[t][1] : uvs[t][0];
            double y = swapUV ? uvs[t][0] : uvs[t][1];
            if (domainScaled) {
                x = x * uLength + uStart;
                y = y * vLength + vStart;
            }
            const int firstColumn = DirectionBasis(u, x, uBasis.data());
            const int firstRow = DirectionBasis(v, y, vBasis.data());
            for (int j = 0; ok && j < v.mOrder; ++j) {
                // A row outside an open direction is -1, which skips the whole inner loop.
                const int row = Wrapped(v, firstRow + j);
                for (int i = 0; ok && row >= 0 && i < u.mOrder; ++i) {
                    const int column = Wrapped(u, firstColumn + i);
                    const double product = uBasis[static_cast<size_t>(i)] * vBasis[static_cast<size_t>(j)];
                    if (column >= 0 && product != 0.0)
                        ok = mapping->Add(column + u.mCount * row, w, product);
                }
            }
        }
    }
    uvArray->Release(&uvs);
    return ok && meshCount == mapping->GetElementCount(M::eDestination);
}

} // namespace zelsdk_2012_0
