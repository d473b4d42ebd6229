#ifndef ZEL_PLUGIN_HOST_KMERGEMANAGER_H
#define ZEL_PLUGIN_HOST_KMERGEMANAGER_H
// Internal: not part of the interface.

#include <cstdint>
#include <map>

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

/// The host's merge manager: the merge information of the objects of a load.
class KMergeManager
{
public:
    void SetMergeInfo(KObject* object, const KMergeInfo& info);
    /// The object's information; whether it has any.
    bool GetMergeInfo(KObject* object, KMergeInfo& info) const;
    int GetMergeInfoCount() const { return static_cast<int>(mInfo.size()); }
    void Clear() { mInfo.clear(); }

private:
    std::map<int64_t, KMergeInfo> mInfo;
};

KMergeManager* Object_GetMergeManager();

#endif
