/*
 * Computes single points of a rational B-spline curve. EvaluateCurvePoint finds the knot span of
 * the parameter with FindSpan, has GetBasisFunction work out the p + 1 values of that span, and
 * sums as many control points with them before dividing by the weight. Working memory belongs to
 * the call, so nothing is kept from one point to the next.
 */
#include "geometry/conversion/kzelnurbscurveevaluator.h"

#include "core/kzelmemoryallocator.h"

namespace zelsdk_2012_0 {

namespace {

const int kOpen = 0;
const int kClosed = 1;
const int kPeriodic = 2;

/// p + 1 doubles from the SDK allocator, freed with the scope.
class Scratch
{
public:
    explicit Scratch(int p) : mValues(static_cast<double*>(ZelSdkCalloc(static_cast<size_t>(p) + 1, sizeof(double)))) {}
    ~Scratch() { ZelSdkFree(mValues); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    double* Get() const { return mValues; }

private:
    double* mValues;
};

} // namespace

int KZELNURBSCurveEvaluator::FindSpan(int n, int p, double u, const double* U) const
{
    if (!U || p < 0 || n < p)
        return p;
    // Spans are half open, so the end parameter lies in none of them. With p = n = 3 and knots 0,
    // 0, 0, 0, 1, 1, 1, 1, u = 1 gives span 3 here.
    if (u == U[n + 1])
        return n;
    int low = p;
    int high = n + 1;
    int middle = (low + high) / 2;
    for (;;) {
        // A parameter that is not a number fails both tests and ends the search here.
        if (!(U[middle] > u || u >= U[middle + 1]))
            return middle;
        if (U[middle] > u)
            high = middle;
        else
            low = middle;
        middle = (low + high) / 2;
        // Once the bounds are neighbours, middle equals low; this also ends the search for a
        // parameter outside the knots.
        if (high - low <= 1)
            return middle;
    }
}

void KZELNURBSCurveEvaluator::GetBasisFunction(int n, int type, int p, int i, double u, const double* U,
                                               double* N) const
{
    if (!U || !N || p < 0)
        return;
    Scratch left(p);
    Scratch right(p);
    if (!left.Get() || !right.Get()) {
        for (int k = 0; k <= p; ++k)
            N[k] = 0.0;
        return;
    }
    N[0] = 1.0;
    // Raises the degree by one per pass, in place; saved carries the share that goes to the next
    // function. For p = 1, i = 1, knots 0, 0, 1, 1 and u = 0.25, N becomes 0.75 and 0.25.
    for (int j = 1; j <= p; ++j) {
        left.Get()[j] = u - U[i + 1 - j];
        right.Get()[j] = U[i + j] - u;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            const double denominator = right.Get()[r + 1] + left.Get()[j - r];
            const double temp = denominator == 0.0 ? 0.0 : N[r] / denominator;
            N[r] = saved + right.Get()[r + 1] * temp;
            saved = left.Get()[j - r] * temp;
        }
        N[j] = saved;
    }
    if ((type == kOpen || type == kClosed) && i == n)
        N[p] = 1.0;
}

void KZELNURBSCurveEvaluator::EvaluateCurvePoint(int n, int count, int type, int p, double u, const double* U,
                                                 KZelVector4* P, KZelVector4& out) const
{
    // Set first, so that each early return below already reports failure through w.
    out = KZelVector4(0.0, 0.0, 0.0, -1.0);
    if (p < 0 || n < p || count <= 0 || !U || !P)
        return;
    Scratch basis(p);
    if (!basis.Get())
        return;
    const int span = FindSpan(n, p, u, U);
    GetBasisFunction(n, type, p, span, u, U, basis.Get());
    double sums[4] = {0.0, 0.0, 0.0, 0.0};
    for (int k = 0; k <= p; ++k) {
        int j = span - p + k;
        if (j >= count) {
            if (type == kPeriodic)
                j %= count;
            else
                j = type == kClosed ? 0 : count - 1;
        }
        for (int c = 0; c < 4; ++c)
            sums[c] += basis.Get()[k] * P[j][c];
    }
    if (sums[3] == 0.0) {
        out = KZelVector4(sums[0], sums[1], sums[2], -1.0);
        return;
    }
    out = KZelVector4(sums[0] / sums[3], sums[1] / sums[3], sums[2] / sums[3], 1.0);
}

} // namespace zelsdk_2012_0
