/*
 * Builds, copies, thins out and destroys curves on four threads at once, then checks that
 * allocations, default record references and recording memory return to their starting figures.
 */
#include "kfcurvefixture.h"

#include "animation/kfcurve.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace zeltest {
namespace {

// Curves built on several threads at once share the attribute pool, the default record and
// the block queue.
using KFCurveConcurrency = CurveTest;

void BuildCurves(int seed)
{
    for (int round = 0; round < 20; ++round) {
        KFCurve* curve = KFCurveCreate();
        KFCurve copy;
        for (int i = 0; i < 120; ++i)
            curve->KeyAppendFast(Seconds(i), float(i + seed));
        // The half seconds fall between appended keys, so these 60 additions insert inside the
        // curve, giving 180 keys before the copy.
        for (int i = 0; i < 60; ++i)
            curve->KeyAdd(Seconds(i + 0.5));
        curve->KeySetInterpolation(3, KFCURVE_INTERPOLATION_LINEAR);
        curve->KeySelectAll();
        curve->KeyShrink();
        copy.CopyFrom(*curve);
        // Writing to the copy while the source still lives exercises records that the two may
        // share.
        copy.KeySetValue(0, 1.0f);
        while (curve->KeyGetCount() > 40)
            curve->KeyRemove(curve->KeyGetCount() / 2);
        curve->KeyShrink();
        KFCURVE_SetFCurveRecordMemoryBlockCount(round % 3);
        curve->Destroy();
    }
}

TEST_F(KFCurveConcurrency, CurvesBuiltOnSeveralThreadsGiveEverythingBack)
{
    const int64_t allocated = Allocated();
    const int32_t references = Defaults()->mRefCount.load();
    // Kept blocks would count as memory, so the limit is 0 for both measurements. The threads
    // change it themselves, hence the second call after the joins.
    KFCURVE_SetFCurveRecordMemoryBlockCount(0);
    const unsigned long memory = KFCurve::GetRecordingMemory();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(BuildCurves, t);
    for (std::thread& thread : threads)
        thread.join();
    KFCURVE_SetFCurveRecordMemoryBlockCount(0);
    EXPECT_EQ(Allocated(), allocated);
    EXPECT_EQ(Defaults()->mRefCount.load(), references);
    EXPECT_EQ(KFCurve::GetRecordingMemory(), memory);
    KFCURVE_SetFCurveRecordMemoryBlockCount(1);
}

} // namespace
} // namespace zeltest
