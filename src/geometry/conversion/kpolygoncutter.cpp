// The cut of one polygon into the triangles an export writes.

#include "geometry/conversion/kpolygoncutter.h"

#include "geometry/conversion/ktriangulation.h"
#include "geometry/conversion/kzelgeometryconverterinternal.h"
#include "geometry/conversion/triangulation/vqarraytypes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <unordered_map>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

/// How far the triangles' area may stray from their polygon's, relative to it.
constexpr double kCoverTolerance = 1e-6;

/// Twice the signed area of the triangle o, a, b.
double TwiceArea(const vqLinear::Point2& o, const vqLinear::Point2& a, const vqLinear::Point2& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

bool HasArea(const KZelVector4& a, const KZelVector4& b, const KZelVector4& c)
{
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    return u[1] * v[2] - u[2] * v[1] != 0.0 || u[2] * v[0] - u[0] * v[2] != 0.0 || u[0] * v[1] - u[1] * v[0] != 0.0;
}

/// Whether either pair of triangles of the quad has any area in space.
bool QuadHasSurface(const KZelVector4* points, const int* corners)
{
    const KZelVector4* q[4] = {&points[corners[0]], &points[corners[1]], &points[corners[2]], &points[corners[3]]};
    for (int k = 0; k < 4; ++k) {
        if (HasArea(*q[k], *q[(k + 1) % 4], *q[(k + 2) % 4]))
            return true;
    }
    return false;
}

/// Whether every entry of the triangles lies in [0, limit).
bool EntriesBelow(const KDynArray& triangles, int limit)
{
    const int* entries = static_cast<const int*>(triangles.mData);
    return std::all_of(entries, entries + triangles.mCount, [limit](int e) { return e >= 0 && e < limit; });
}

/// One key for both directions of an edge between two places.
uint64_t EdgeKey(int a, int b)
{
    const auto low = static_cast<uint64_t>(static_cast<uint32_t>(std::min(a, b)));
    const auto high = static_cast<uint64_t>(static_cast<uint32_t>(std::max(a, b)));
    return low << 32 | high;
}

/// Whether each triangle lies inside an outline by the even-odd rule: a triangle on the hull
/// is inside when the outline crosses its hull edge an odd number of times, and each edge
/// between two triangles flips the answer once per time the outline runs along it, so that
/// an edge walked there and back divides nothing. False when the answers disagree.
bool InsideByParity(const int* triangles, int count, const std::unordered_map<uint64_t, int>& crossings,
                    std::vector<signed char>& inside)
{
    auto odd = [&](int slot) {
        const int t = slot / 3, e = slot % 3;
        const auto found = crossings.find(EdgeKey(triangles[3 * t + e], triangles[3 * t + (e + 1) % 3]));
        return found != crossings.end() && (found->second & 1) != 0;
    };
    // The slot of the triangle on the other side of each edge slot, -1 on the hull.
    std::vector<int> across(static_cast<size_t>(3 * count), -1);
    std::unordered_map<uint64_t, int> seen;
    for (int slot = 0; slot < 3 * count; ++slot) {
        const int t = slot / 3, e = slot % 3;
        const auto entry = seen.emplace(EdgeKey(triangles[3 * t + e], triangles[3 * t + (e + 1) % 3]), slot);
        if (entry.second)
            continue;
        across[static_cast<size_t>(slot)] = entry.first->second;
        across[static_cast<size_t>(entry.first->second)] = slot;
    }
    inside.assign(static_cast<size_t>(count), -1);
    std::vector<int> pending;
    auto settle = [&](int t, bool value) {
        signed char& state = inside[static_cast<size_t>(t)];
        if (state < 0) {
            state = value ? 1 : 0;
            pending.push_back(t);
        }
        return state == (value ? 1 : 0);
    };
    for (int slot = 0; slot < 3 * count; ++slot) {
        if (across[static_cast<size_t>(slot)] < 0 && !settle(slot / 3, odd(slot)))
            return false;
    }
    while (!pending.empty()) {
        const int t = pending.back();
        pending.pop_back();
        for (int slot = 3 * t; slot < 3 * t + 3; ++slot) {
            const int other = across[static_cast<size_t>(slot)];
            if (other >= 0 && !settle(other / 3, (inside[static_cast<size_t>(t)] != 0) != odd(slot)))
                return false;
        }
    }
    return std::find(inside.begin(), inside.end(), -1) == inside.end();
}

} // namespace

KPolygonCutter::KPolygonCutter()
{
    KDynArray::Init(&mProjected, 0, nullptr, &vqPoint2ArrayType);
    KDynArray::Init(&mPoints, 0, nullptr, &vqPoint2ArrayType);
    KDynArray::Init(&mLoopIndices, 0, nullptr, &vqIntArrayType);
    KDynArray::Init(&mLoopSizes, 0, nullptr, &vqIntArrayType);
    KDynArray::Init(&mTriangles, 0, nullptr, &vqIntArrayType);
}

int KPolygonCutter::Cut(const KZelVector4* points, int pointCount, const int* corners, int n, const int*& triangles)
{
    static const int kTriangle[3] = {0, 1, 2};
    triangles = kTriangle;
    if (n < 4)
        return n == 3 ? 1 : 0;
    int count = -1;
    const bool projected = Project(points, pointCount, corners, n);
    if (projected) {
        count = CutOutline(n);
        if (count >= 0 && !Covers(n, count))
            count = CutJoined(n);
    }
    if (count < 0 || (projected && n == 4 && count != 2 && QuadHasSurface(points, corners)))
        count = Strip(n);
    triangles = static_cast<const int*>(mTriangles.mData);
    return count;
}

const vqLinear::Point2& KPolygonCutter::Projected(int k) const { return vqArrayAt<vqLinear::Point2>(mProjected, k); }

bool KPolygonCutter::Project(const KZelVector4* points, int pointCount, const int* corners, int n)
{
    // A corner on no point has no place, and a point that is not a number could drop out of
    // the projection unseen and take the polygon with it: such polygons go to the strip.
    for (int k = 0; k < n; ++k) {
        if (!points || corners[k] < 0 || corners[k] >= pointCount)
            return false;
        const KZelVector4& p = points[corners[k]];
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
            return false;
    }
    if (!KDynArray::Resize(&mProjected, n))
        return false;
    const KZelVector4 normal = zelconversion::NewellNormal(points, corners, n);
    const int axis = zelconversion::DominantAxis(normal);
    for (int k = 0; k < n; ++k)
        vqArrayAt<vqLinear::Point2>(mProjected, k) = zelconversion::ProjectCorner(points[corners[k]], axis, normal);
    return true;
}

int KPolygonCutter::CutOutline(int n)
{
    if (!KDynArray::Resize(&mLoopIndices, n + 1) || !KDynArray::Resize(&mLoopSizes, 1))
        return -1;
    for (int k = 0; k < n; ++k)
        vqArrayAt<int32_t>(mLoopIndices, k) = k;
    vqArrayAt<int32_t>(mLoopIndices, n) = 0;
    vqArrayAt<int32_t>(mLoopSizes, 0) = n + 1;
    if (!mTriangulator.Triangulate(mProjected, n, mLoopIndices, mLoopSizes, true, mTriangles) ||
        !EntriesBelow(mTriangles, n))
        return -1;
    return mTriangles.mCount / 3;
}

KPolygonCutter::KPlaces KPolygonCutter::JoinPlaces(int n) const
{
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        const vqLinear::Point2 &p = Projected(a), &q = Projected(b);
        return p.x < q.x || (p.x == q.x && p.y < q.y);
    });
    KPlaces places;
    std::vector<int> placeOf(static_cast<size_t>(n));
    for (int corner : order) {
        if (places.mFirstCorner.empty() || Projected(places.mFirstCorner.back()) != Projected(corner))
            places.mFirstCorner.push_back(corner);
        placeOf[static_cast<size_t>(corner)] = static_cast<int>(places.mFirstCorner.size()) - 1;
    }
    std::vector<int>& outline = places.mOutline;
    for (int place : placeOf) {
        if (outline.empty() || outline.back() != place)
            outline.push_back(place);
    }
    while (outline.size() > 1 && outline.back() == outline.front())
        outline.pop_back();
    return places;
}

int KPolygonCutter::CutJoined(int n)
{
    const KPlaces joined = JoinPlaces(n);
    const std::vector<int>& firstCorner = joined.mFirstCorner;
    const std::vector<int>& outline = joined.mOutline;
    const int places = static_cast<int>(firstCorner.size());
    const int length = static_cast<int>(outline.size());
    if (places < 3 || length < 3)
        return -1;

    // Every edge of the outline is forced, the first one again at the end: a loop that does
    // not close on itself keeps every triangle, and the even-odd rule picks the inside ones.
    if (!KDynArray::Resize(&mPoints, places) || !KDynArray::Resize(&mLoopIndices, length + 2) ||
        !KDynArray::Resize(&mLoopSizes, 1))
        return -1;
    for (int place = 0; place < places; ++place)
        vqArrayAt<vqLinear::Point2>(mPoints, place) = Projected(firstCorner[static_cast<size_t>(place)]);
    std::unordered_map<uint64_t, int> crossings;
    for (int k = 0; k < length + 2; ++k) {
        const int place = outline[static_cast<size_t>(k % length)];
        vqArrayAt<int32_t>(mLoopIndices, k) = place;
        if (k < length)
            ++crossings[EdgeKey(place, outline[static_cast<size_t>((k + 1) % length)])];
    }
    vqArrayAt<int32_t>(mLoopSizes, 0) = length + 2;
    if (!mTriangulator.Triangulate(mPoints, places, mLoopIndices, mLoopSizes, true, mTriangles) ||
        !EntriesBelow(mTriangles, places))
        return -1;

    int* triangles = static_cast<int*>(mTriangles.mData);
    const int all = mTriangles.mCount / 3;
    std::vector<signed char> inside;
    if (!InsideByParity(triangles, all, crossings, inside))
        return -1;
    int count = 0;
    for (int t = 0; t < all; ++t) {
        if (!inside[static_cast<size_t>(t)])
            continue;
        for (int k = 0; k < 3; ++k)
            triangles[3 * count + k] = firstCorner[static_cast<size_t>(triangles[3 * t + k])];
        ++count;
    }
    KDynArray::Resize(&mTriangles, 3 * count);
    return Covers(n, count) ? count : -1;
}

bool KPolygonCutter::Covers(int n, int count) const
{
    if (count > n - 2)
        return false;
    const vqLinear::Point2& origin = Projected(0);
    double polygon = 0.0;
    for (int k = 1; k + 1 < n; ++k)
        polygon += TwiceArea(origin, Projected(k), Projected(k + 1));
    polygon = std::fabs(polygon);
    const int* triangles = static_cast<const int*>(mTriangles.mData);
    double covered = 0.0;
    for (const int* t = triangles; t < triangles + 3 * count; t += 3)
        covered += std::fabs(TwiceArea(Projected(t[0]), Projected(t[1]), Projected(t[2])));
    return std::fabs(covered - polygon) <= kCoverTolerance * polygon;
}

int KPolygonCutter::Strip(int n)
{
    if (!KDynArray::Resize(&mTriangles, 3 * (n - 2)))
        return 0;
    KTriangulation(static_cast<int*>(mTriangles.mData), n);
    return n - 2;
}

} // namespace zelsdk_2012_0
