// Bulk writes into layer-element arrays: through GetLocked in the array's own type (what
// readers and converters use), against one SetAt per value (the baseline) and against a
// converted copy in another type.

#include "geometry/kzellayerelementarray.h"

#include <benchmark/benchmark.h>

using namespace zelsdk_2012_0;

namespace {

// Times filling an array that is sized once before the loop, so allocation by Resize stays out of
// the figures. The locked variants take a block, write count values and hand the block back in
// each iteration, so the cost of lock and release is spread over count elements. The vector pair
// compares a lock with SetAt on the same values, and the int pair compares a double view with the
// array's own type.
void WriteLockedOwnType(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    KZelLayerElementArrayTemplate<KZelVector4> normals;
    normals.Resize(count);
    for (auto _ : state) {
        KZelVector4* block = normals.GetLocked(KZelLayerElementArray::eWriteLock);
        for (int i = 0; i < count; ++i)
            block[i] = KZelVector4(0.0, static_cast<double>(i), 1.0, 0.0);
        normals.Release(&block);
        // Makes the compiler treat the stored values as read, so it cannot drop the writes.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(WriteLockedOwnType)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);

void WriteEachWithSetAt(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    KZelLayerElementArrayTemplate<KZelVector4> normals;
    normals.Resize(count);
    for (auto _ : state) {
        for (int i = 0; i < count; ++i)
            normals.SetAt(i, KZelVector4(0.0, static_cast<double>(i), 1.0, 0.0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(WriteEachWithSetAt)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);

void WriteLockedConverted(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    KZelLayerElementArrayTemplate<int> indices;
    indices.Resize(count);
    for (auto _ : state) {
        // The array holds ints but the block is written as doubles, so the type passed here must
        // match the pointer cast.
        double* block = static_cast<double*>(indices.GetLocked(KZelLayerElementArray::eWriteLock, eZelTypeDouble));
        for (int i = 0; i < count; ++i)
            block[i] = static_cast<double>(i);
        // Release takes the address of the pointer as void**, hence the cast. Values up to 1048575
        // are exact in a double, so converting them to int loses nothing.
        indices.Release(reinterpret_cast<void**>(&block));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(WriteLockedConverted)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);

void WriteLockedOwnTypeInts(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    KZelLayerElementArrayTemplate<int> indices;
    indices.Resize(count);
    for (auto _ : state) {
        // Same indices as the converted variant, so the difference between the two is the price of
        // the other type.
        int* block = indices.GetLocked(KZelLayerElementArray::eWriteLock);
        for (int i = 0; i < count; ++i)
            block[i] = i;
        indices.Release(&block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(WriteLockedOwnTypeInts)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);

} // namespace
