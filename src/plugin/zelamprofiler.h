#ifndef ZEL_PLUGIN_ZELAMPROFILER_H
#define ZEL_PLUGIN_ZELAMPROFILER_H
// Internal: not part of the interface.

class KProfilerStat;

/// One statistic of the host profiler that times a step of the plug-in: registered by name on
/// first use and its index kept. A statistic the profiler would not register (it was off) is
/// neither started nor stopped; a kept index that no longer names it (the host reset its
/// profiler) is looked up again.
class ZelAM_ProfilerStat
{
public:
    /// Kind 1 for the import road, 2 for the export road.
    constexpr ZelAM_ProfilerStat(const char* name, int kind, const char* label)
        : mName(name), mLabel(label), mKind(kind)
    {
    }
    void Start();
    void Stop();
    /// Registers the statistic when it is not yet.
    void Register();

private:
    KProfilerStat* Find();

    const char* mName;
    const char* mLabel;
    int mKind;
    int mIndex = -1;
};

/// Opens a block of the host profiler; closed when it goes, on every exit of a road.
class ZelAM_ProfilerBlock
{
public:
    explicit ZelAM_ProfilerBlock(const char* name);
    ~ZelAM_ProfilerBlock();
    ZelAM_ProfilerBlock(const ZelAM_ProfilerBlock&) = delete;
    ZelAM_ProfilerBlock& operator=(const ZelAM_ProfilerBlock&) = delete;
};

#endif
