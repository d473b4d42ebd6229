/*
 * Times plug-in steps through the host profiler. Start and Stop both resolve the statistic through
 * Find and do nothing without one, while the block type ties open and close to its lifetime.
 */
#include "plugin/zelamprofiler.h"

#include "plugin/host/kprofiler.h"

#include <cstring>

KProfilerStat* ZelAM_ProfilerStat::Find()
{
    KProfiler& profiler = KProfiler::TheOne();
    KProfilerStat* stat = profiler.GetStat(mIndex);
    // The name is compared because a kept index may by now belong to another statistic.
    if (!stat || std::strcmp(stat->GetName(), mName) != 0) {
        mIndex = profiler.GetStatIndex(mName, mKind, mLabel);
        stat = profiler.GetStat(mIndex);
    }
    return stat;
}

void ZelAM_ProfilerStat::Register() { Find(); }

void ZelAM_ProfilerStat::Start()
{
    if (KProfilerStat* stat = Find())
        stat->Start();
}

void ZelAM_ProfilerStat::Stop()
{
    if (KProfilerStat* stat = Find())
        stat->Stop();
}

ZelAM_ProfilerBlock::ZelAM_ProfilerBlock(const char* name) { MINIPROFILEROpenBlockST(name); }

ZelAM_ProfilerBlock::~ZelAM_ProfilerBlock() { MINIPROFILERCloseBlockST(); }
