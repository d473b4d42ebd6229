/*
 * Keeps named start counters and a stack of open blocks in one process-wide profiler. Callers look
 * up an index by name, turn it into a pointer and start or stop that statistic. StartFileLog only
 * remembers path and header; the file is written in one go by StopFileLog.
 */
#include "plugin/host/kprofiler.h"

#include "platform/replacefile.h"

#include <string>

KProfiler& KProfiler::TheOne()
{
    static KProfiler profiler;
    return profiler;
}

int KProfiler::GetStatIndex(const char* name, int kind, const char* label)
{
    if (!mEnabled)
        return -1;
    // A known name returns its first registration; the new kind and label are ignored.
    for (size_t i = 0; i < mStats.size(); ++i) {
        if (KString(mStats[i].GetName()) == name)
            return static_cast<int>(i);
    }
    // Growing the vector may move its elements, so a pointer from GetStat must not be kept across
    // a registration.
    mStats.emplace_back(name, kind, label);
    return static_cast<int>(mStats.size()) - 1;
}

KProfilerStat* KProfiler::GetStat(int index)
{
    return index >= 0 && index < static_cast<int>(mStats.size()) ? &mStats[static_cast<size_t>(index)] : nullptr;
}

void KProfiler::StartFileLog(const char* path, const char* header)
{
    mLogPath = path;
    mLogHeader = header;
    mLogStarted = true;
}

bool KProfiler::StopFileLog(const char*, bool, int kind)
{
    if (!mLogStarted)
        return false;
    mLogStarted = false;
    std::string text = mLogHeader.Buffer();
    for (const KProfilerStat& stat : mStats) {
        if (stat.GetKind() == kind)
            text += std::string(stat.GetLabel()) + ": " + std::to_string(stat.GetStartCount()) + "\n";
    }
    zelsdk_2012_0::platform::FileReplacer file;
    return file.Open(mLogPath.Buffer()) && file.Write(text.data(), text.size()) && file.Commit();
}

void KProfiler::CloseBlock()
{
    if (!mBlocks.empty())
        mBlocks.pop_back();
}

void KProfiler::Reset() { *this = KProfiler(); }

void MINIPROFILEROpenBlockST(const char* name) { KProfiler::TheOne().OpenBlock(name); }

void MINIPROFILERCloseBlockST() { KProfiler::TheOne().CloseBlock(); }
