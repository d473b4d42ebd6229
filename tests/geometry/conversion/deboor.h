#ifndef ZEL_TESTS_GEOMETRY_CONVERSION_DEBOOR_H
#define ZEL_TESTS_GEOMETRY_CONVERSION_DEBOOR_H

#include <array>
#include <cstddef>
#include <vector>

namespace zeltest {

/// A plain de Boor evaluation of rational B-spline surfaces, written apart from the library
/// to check it: homogeneous points (x w, y w, z w, w) blended by the textbook recursion.
struct DeBoorDirection
{
    std::vector<double> mKnots;
    int mOrder;
    int mCount;
    /// Indices past the points wrap (a closed direction).
    bool mWrap;

    /// The span k with knots[k] <= x < knots[k + 1] among order - 1 .. knots - order - 1.
    int Span(double x) const
    {
        int k = mOrder - 1;
        const int last = static_cast<int>(mKnots.size()) - mOrder - 1;
        while (k < last && !(mKnots[k] <= x && x < mKnots[k + 1]))
            ++k;
        return k;
    }
    int Point(int index) const { return mWrap ? index % mCount : index; }
};

using std::size_t;
using Homogeneous = std::array<double, 4>;

inline Homogeneous DeBoor(const DeBoorDirection& d, double x, const std::vector<Homogeneous>& points)
{
    const int p = d.mOrder - 1;
    const int k = d.Span(x);
    std::vector<Homogeneous> work(static_cast<size_t>(p) + 1);
    for (int j = 0; j <= p; ++j)
        work[static_cast<size_t>(j)] = points[static_cast<size_t>(d.Point(j + k - p))];
    for (int r = 1; r <= p; ++r) {
        for (int j = p; j >= r; --j) {
            const double left = d.mKnots[static_cast<size_t>(j + k - p)];
            const double right = d.mKnots[static_cast<size_t>(j + 1 + k - r)];
            const double alpha = (x - left) / (right - left);
            for (int c = 0; c < 4; ++c)
                work[static_cast<size_t>(j)][c] =
                    (1.0 - alpha) * work[static_cast<size_t>(j - 1)][c] + alpha * work[static_cast<size_t>(j)][c];
        }
    }
    return work[static_cast<size_t>(p)];
}

/// The surface point at (u, v) of points stored row by row (U fastest), given as (x, y, z)
/// with their weights; returns (x, y, z, W).
inline Homogeneous DeBoorSurface(const DeBoorDirection& du, const DeBoorDirection& dv, double u, double v,
                                 const std::vector<Homogeneous>& points, const std::vector<double>& weights)
{
    std::vector<Homogeneous> column;
    for (int row = 0; row < dv.mCount; ++row) {
        std::vector<Homogeneous> line;
        for (int i = 0; i < du.mCount; ++i) {
            const size_t c = static_cast<size_t>(row * du.mCount + i);
            const double w = weights[c];
            line.push_back({points[c][0] * w, points[c][1] * w, points[c][2] * w, w});
        }
        column.push_back(DeBoor(du, u, line));
    }
    Homogeneous h = DeBoor(dv, v, column);
    return {h[0] / h[3], h[1] / h[3], h[2] / h[3], h[3]};
}

} // namespace zeltest

#endif
