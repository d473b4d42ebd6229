// Euler conversions in every rotation order and the 4x4 product kernels.

#include "math/kamrotationorder.h"
#include "math/kgekernels.h"
#include "math/kgematrix.h"
#include "math/kmeuler.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

// A fixed spread of angle triples, including gimbal cases.
std::vector<KgeRVector> Angles()
{
    std::vector<KgeRVector> angles;
    // Every eighth triple has Y at exactly 90, the gimbal case for orders with Y in the middle: i
    // = 8 gives (-127.6, 90, 0.2). The others sweep Y from -77.3 up to 90.1 at i = 63, just past
    // the pole.
    for (int i = 0; i < 64; ++i)
        angles.emplace_back(-170.0 + 5.3 * i, (i % 8 == 0) ? 90.0 : -80.0 + 2.7 * i, 33.0 - 4.1 * i);
    return angles;
}

void BM_EulerToMatrix(benchmark::State& state)
{
    const int order = static_cast<int>(state.range(0));
    const std::vector<KgeRVector> angles = Angles();
    KgeRMatrix m;
    // One iteration converts all 64 triples, which is why the item count multiplies by
    // angles.size().
    for (auto _ : state)
        for (const KgeRVector& a : angles) {
            KmEulerToMatrix(m, a, order);
            benchmark::DoNotOptimize(m);
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(angles.size()));
}
BENCHMARK(BM_EulerToMatrix)->DenseRange(0, 11);

void BM_MatrixToEuler(benchmark::State& state)
{
    const int order = static_cast<int>(state.range(0));
    std::vector<KgeRMatrix> matrices;
    // The matrices are built beforehand in the order under test, so only the way back to angles is
    // timed.
    for (const KgeRVector& a : Angles())
        matrices.emplace_back(a, order);
    KgeRVector v;
    for (auto _ : state)
        for (const KgeRMatrix& m : matrices) {
            KmMatrixToEuler(v, m, order);
            benchmark::DoNotOptimize(v);
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(matrices.size()));
}
BENCHMARK(BM_MatrixToEuler)->DenseRange(0, 11);

void BM_XYZRoundTrip(benchmark::State& state)
{
    const std::vector<KgeRVector> angles = Angles();
    KgeRMatrix m;
    KgeRVector v;
    for (auto _ : state)
        for (const KgeRVector& a : angles) {
            // The matrix feeds straight into the second call, so keeping v alive keeps both
            // conversions.
            KgeEulerXYZToRMatrix(m, a);
            KgeRMatrixToEulerXYZ(v, m);
            benchmark::DoNotOptimize(v);
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(angles.size()));
}
BENCHMARK(BM_XYZRoundTrip);

// Rotation-order object round trips, spheric form (12) included.
void BM_RotationOrderRoundTrip(benchmark::State& state)
{
    // Built once outside the loop, so the timing covers only the two conversions made through the
    // object.
    const KAMRotationOrder order(static_cast<int>(state.range(0)));
    const std::vector<KgeRVector> angles = Angles();
    KgeRMatrix m;
    KgeRVector v;
    for (auto _ : state)
        for (const KgeRVector& a : angles) {
            order.V2M(m, a);
            order.M2V(v, m);
            benchmark::DoNotOptimize(v);
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(angles.size()));
}
BENCHMARK(BM_RotationOrderRoundTrip)->Arg(0)->Arg(2)->Arg(12);

// Both matrices have 0, 0, 0, 1 in their last column and translation in elements 12 to 14, so the
// same operands suit the general and the affine kernels. Their 3x3 blocks have determinants of
// about 1.23 and 1.75, so either can be inverted.
const double kA[16] = {0.8, -0.3, 0.5, 0.0, 0.2, 1.1, -0.4, 0.0, -0.6, 0.3, 0.9, 0.0, 2.0, -1.0, 3.0, 1.0};
const double kB[16] = {1.2, 0.4, -0.7, 0.0, -0.5, 0.9, 0.3, 0.0, 0.1, -0.8, 1.3, 0.0, -4.0, 5.0, 0.5, 1.0};

// The kernel is a template argument, so each instantiation names its function at compile time. A
// kernel must have exactly this signature to be listed below.
template <double* (*Kernel)(double*, const double*, const double*)>
void BM_Product(benchmark::State& state)
{
    double r[16];
    // Gives r defined contents throughout, even in elements a kernel might not write.
    std::memcpy(r, kB, sizeof r);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Kernel(r, kA, kB));
        benchmark::ClobberMemory();
    }
}
BENCHMARK_TEMPLATE(BM_Product, KgeMatrixMult);
BENCHMARK_TEMPLATE(BM_Product, KgeAMatrixMult);
BENCHMARK_TEMPLATE(BM_Product, KgeRMatrixMult);
BENCHMARK_TEMPLATE(BM_Product, KgeAMatrixMultInverse);

// Accumulating in place: the result is also the right-hand operand, as a chain of parents is.
void BM_MatrixMultInPlace(benchmark::State& state)
{
    double r[16];
    std::memcpy(r, kB, sizeof r);
    for (auto _ : state) {
        KgeMatrixMult(r, kA, r);
        // Restores the operand, as the products would otherwise compound from one iteration to the
        // next. The copy is part of the measured time.
        KgeMatrixCopy(r, kB);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MatrixMultInPlace);

} // namespace
