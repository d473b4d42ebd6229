#ifndef ZEL_TESTS_MATH_MATHTESTING_H
#define ZEL_TESTS_MATH_MATHTESTING_H

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <sstream>
#include <string>

namespace mathtesting {

/// Largest absolute difference over the 3x3 parts.
inline double Diff3x3(const double* a, const double* b)
{
    double worst = 0.0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            worst = std::fmax(worst, std::fabs(a[4 * r + c] - b[4 * r + c]));
    return worst;
}

inline double DiffN(const double* a, const double* b, int n)
{
    double worst = 0.0;
    for (int i = 0; i < n; ++i) {
        const double d = std::fabs(a[i] - b[i]);
        worst = std::isnan(d) ? INFINITY : std::fmax(worst, d);
    }
    return worst;
}

inline std::string Text(const double* v, int n)
{
    std::ostringstream s;
    s.precision(17);
    s << "(";
    for (int i = 0; i < n; ++i)
        s << (i ? ", " : "") << v[i];
    s << ")";
    return s.str();
}

/// Expects the first n values of actual to be within tol of the listed values.
inline ::testing::AssertionResult Near(const double* actual, std::initializer_list<double> expected, double tol)
{
    const int n = static_cast<int>(expected.size());
    if (DiffN(actual, expected.begin(), n) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Text(actual, n) << " is not within " << tol << " of "
                                         << Text(expected.begin(), n);
}

/// 3x3 rotation about axis 0, 1 or 2 by degrees, row-vector form, written into a 16-double identity.
inline void AxisRotation(double* m, int axis, double degrees)
{
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0 : 0.0;
    const double a = degrees * 0.017453292519943295;
    const double c = std::cos(a), s = std::sin(a);
    const int j = (axis + 1) % 3, k = (axis + 2) % 3;
    m[4 * j + j] = c;
    m[4 * j + k] = s;
    m[4 * k + j] = -s;
    m[4 * k + k] = c;
}

/// Plain 3x3 product p x q (q applied after p for row vectors) into r (16 doubles, not aliased).
inline void Product3x3(double* r, const double* p, const double* q)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[4 * i + j] = p[4 * i] * q[j] + p[4 * i + 1] * q[4 + j] + p[4 * i + 2] * q[8 + j];
}

} // namespace mathtesting

#endif
