#ifndef ZEL_MATH_KELEMENTWISE_H
#define ZEL_MATH_KELEMENTWISE_H

// Internal: not part of the interface.

// Element-by-element arithmetic on the small double arrays behind the vector and quaternion
// classes.

#include <functional>

namespace zelsdk_2012_0 {
namespace elementwise {

/// r[i] = op(r[i], v) for the first N elements.
template <int N, typename Op>
void EachScalar(double* r, double v, Op op)
{
    for (int i = 0; i < N; ++i)
        r[i] = op(r[i], v);
}

/// r[i] = op(r[i], v[i]) for the first N elements.
template <int N, typename Op>
void EachElement(double* r, const double* v, Op op)
{
    for (int i = 0; i < N; ++i)
        r[i] = op(r[i], v[i]);
}

constexpr std::plus<double> kAdd{};
constexpr std::minus<double> kSub{};
constexpr std::multiplies<double> kMul{};
constexpr std::divides<double> kDiv{};

} // namespace elementwise
} // namespace zelsdk_2012_0

#endif
