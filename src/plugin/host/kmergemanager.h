#ifndef ZEL_PLUGIN_HOST_KMERGEMANAGER_H
#define ZEL_PLUGIN_HOST_KMERGEMANAGER_H
// Internal: not part of the interface.

#include "plugin/host/kplug.h"
#include "plugin/host/kstring.h"

#include <cstdint>
#include <map>
#include <vector>

class KObject;

/// What the merge of a load does with one object.
class KMergeInfo
{
public:
    enum EElementJob
    {
        eElementLoad,
        eElementAppend,
        eElementMerge,
        eElementDiscard
    };
    enum EAnimationJob
    {
        eAnimationMerge,
        eAnimationDiscard
    };

    KMergeInfo() = default;
    KMergeInfo(EElementJob element, EAnimationJob animation) : mElement(element), mAnimation(animation) {}
    EElementJob ElementJob() const { return mElement; }
    EAnimationJob AnimationJob() const { return mAnimation; }

private:
    EElementJob mElement = eElementLoad;
    EAnimationJob mAnimation = eAnimationMerge;
};

/// The element choice of a scene option as a merge job (anything unknown loads).
KMergeInfo::EElementJob ConvertToMergeInfoElement(int element);
KMergeInfo::EAnimationJob ConvertToMergeInfoAnimation(bool animation);

/// The host's merge manager: the merge information of the objects of a load, and the merge of
/// a load's objects into the scene.
class KMergeManager
{
public:
    void SetMergeInfo(KObject* object, const KMergeInfo& info);
    /// The object's information; whether it has any.
    bool GetMergeInfo(KObject* object, KMergeInfo& info) const;
    int GetMergeInfoCount() const { return static_cast<int>(mInfo.size()); }
    void Clear() { mInfo.clear(), mBatch.clear(), mTakeNames.clear(), mRuns.clear(), mTakenAway.clear(); }

    // The batch of a load: objects added under their names with their jobs, the names of the
    // host takes the load leaves alone, then one run. The runs are kept for inspection.
    struct KBatchEntry
    {
        KString mName;
        HdlKPlug mObject;
        KMergeInfo::EElementJob mElement;
        KMergeInfo::EAnimationJob mAnimation;
        KObject* GetObject() const;
    };
    /// Empties the batch (not the runs).
    void Reset() { mBatch.clear(), mTakeNames.clear(); }
    void Add(const char* name, KObject* object, KMergeInfo::EElementJob element, KMergeInfo::EAnimationJob animation);
    /// The jobs of an object of the batch (also its merge information).
    void SetJobs(KObject* object, KMergeInfo::EElementJob element, KMergeInfo::EAnimationJob animation);
    void AddTakeName(const char* name) { mTakeNames.push_back(KString(name)); }
    const std::vector<KBatchEntry>& GetBatch() const { return mBatch; }
    const std::vector<KString>& GetTakeNames() const { return mTakeNames; }
    /// Runs the batch: its objects get their merge information, and the batch is kept as a run.
    /// Then, in batch order, each object the host may merge (KObject::IsMergeable) does its
    /// element job: one to discard is destroyed; one to merge is folded into the object of its
    /// own scene that has its entry's name and its class and is not of the batch, when there is
    /// one. The kept object takes the loaded one's property values (properties it lacks are
    /// made), its connections and its children; with the animation job to merge also the
    /// animation of its properties in every take, which replaces what the kept properties had,
    /// else that animation goes. The loaded object is destroyed; handles to it, and to its
    /// properties, then read the kept ones. Loading and appending leave the object as it is.
    void Run();
    /// Whether the last run took the object or property away, and what it became then (null
    /// for a discarded one). The plug's address is only compared, never read.
    KPlug* GetTakenAway(const KPlug* plug, bool& takenAway) const;
    int GetRunCount() const { return static_cast<int>(mRuns.size()); }
    /// Null outside 0 to count - 1.
    const std::vector<KBatchEntry>* GetRun(int index) const;

private:
    KObject* FindKept(const char* name, const KObject& loaded) const;
    void Merge(KObject& loaded, KObject& kept, bool animation);
    void TakeAway(KObject& loaded, KObject* kept);

    std::map<int64_t, KMergeInfo> mInfo;
    std::map<const KPlug*, KPlug*> mTakenAway;
    std::vector<KBatchEntry> mBatch;
    std::vector<KString> mTakeNames;
    std::vector<std::vector<KBatchEntry>> mRuns;
};

KMergeManager* Object_GetMergeManager();

#endif
