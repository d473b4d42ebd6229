#ifndef ZEL_PLUGIN_ZELAMEXPORT_H
#define ZEL_PLUGIN_ZELAMEXPORT_H
// Internal: not part of the interface.

#include "object/zeltypes.h"
#include "plugin/host/kstring.h"
#include "plugin/zelamprofiler.h"

#include <vector>

class KObject;
class KProfiler;

// What the steps of the export road share.

/// The clock a save reads its date and time from, once per save; null restores the system's
/// GMT clock. Tests set their own so that files compare exactly.
typedef zelsdk_2012_0::zelDateTime (*ZelAM_Clock)();
void ZelAM_SetClock(ZelAM_Clock clock);
zelsdk_2012_0::zelDateTime ZelAM_ReadClock();

/// The file name (without extension) a take's stored name gives a per-take file: "/", "\",
/// ":" and control characters become "_". False for an empty name or one holding "..".
bool ZelAM_TakeFileName(const char* storedName, KString& fileName);

/// The relation constraints of a save in the order they are written: every relation after the
/// relations that feed it. Feeding cycles end at a relation already visited.
struct ZelAM_RelationOrder
{
    std::vector<KObject*> mCollected;
    std::vector<KObject*> mOrdered;
    std::vector<KObject*> mVisited;

    void Visit(KObject* relation);
    bool IsVisited(const KObject* relation) const;
    void Clear();
};

/// The media, materials, shaders and deformers the object uses, added to the set in the order
/// found (the object itself first when it is one of them).
void ZelAM_CollectDependencies(KObject* object, std::vector<KObject*>& set);

/// Starts the statistic now and stops it when it goes.
class ZelAM_TimedStep
{
public:
    explicit ZelAM_TimedStep(ZelAM_ProfilerStat& stat) : mStat(stat) { mStat.Start(); }
    ~ZelAM_TimedStep() { mStat.Stop(); }
    ZelAM_TimedStep(const ZelAM_TimedStep&) = delete;
    ZelAM_TimedStep& operator=(const ZelAM_TimedStep&) = delete;

private:
    ZelAM_ProfilerStat& mStat;
};

/// A caption of the export's progress: the text, then the name when the plug-in shows details.
void ZelAM_ExportCaption(const char* text, const char* name, bool details);

#endif
