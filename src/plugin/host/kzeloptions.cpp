#include "plugin/host/kzeloptions.h"

#include "plugin/host/kmergemanager.h"
#include "plugin/host/kundomanager.h"

int KZelOptions::ClassId = kClassIdZelOptions;
const KClassDefinition KZelOptions::ClassDefinition(KZelOptions::ClassId, "KZelOptions", &KObject::ClassDefinition,
                                                    nullptr, sizeof(KZelOptions));

void KZelOptions::Copy(const KZelOptions& other)
{
    mDefault = other.mDefault;
    mByObject = other.mByObject;
    mByName = other.mByName;
    mTakes = other.mTakes;
}

KSceneOption KZelOptions::GetSceneOption(KObject* object) const
{
    const auto found = object ? mByObject.find(object->GetPlugHdl().mId) : mByObject.end();
    return found == mByObject.end() ? mDefault : found->second;
}

KSceneOption KZelOptions::GetSceneOption(const char* name) const
{
    const auto found = mByName.find(KString(name));
    return found == mByName.end() ? mDefault : found->second;
}

void KZelOptions::SetSceneOption(KObject* object, const KSceneOption& option)
{
    if (object)
        mByObject[object->GetPlugHdl().mId] = option;
}

void KZelOptions::SetSceneOption(const char* name, const KSceneOption& option) { mByName[KString(name)] = option; }

void KZelOptions::SetAll(int element, bool animation)
{
    mDefault = KSceneOption(element, animation);
    for (auto& entry : mByObject)
        entry.second = mDefault;
    for (auto& entry : mByName)
        entry.second = mDefault;
}

KZelOptionsTake* KZelOptions::GetTake(int index)
{
    return index >= 0 && index < GetTakeCount() ? &mTakes[static_cast<size_t>(index)] : nullptr;
}

int KZelOptions::AddTake(const KZelOptionsTake& take)
{
    mTakes.push_back(take);
    return GetTakeCount() - 1;
}

KMergeInfo::EElementJob ConvertToMergeInfoElement(int element)
{
    switch (element) {
    case KSceneOption::eElementAppend:
        return KMergeInfo::eElementAppend;
    case KSceneOption::eElementMerge:
        return KMergeInfo::eElementMerge;
    case KSceneOption::eElementDiscard:
        return KMergeInfo::eElementDiscard;
    default:
        return KMergeInfo::eElementLoad;
    }
}

KMergeInfo::EAnimationJob ConvertToMergeInfoAnimation(bool animation)
{
    return animation ? KMergeInfo::eAnimationMerge : KMergeInfo::eAnimationDiscard;
}

void KMergeManager::SetMergeInfo(KObject* object, const KMergeInfo& info)
{
    if (object)
        mInfo[object->GetPlugHdl().mId] = info;
}

bool KMergeManager::GetMergeInfo(KObject* object, KMergeInfo& info) const
{
    const auto found = object ? mInfo.find(object->GetPlugHdl().mId) : mInfo.end();
    if (found == mInfo.end())
        return false;
    info = found->second;
    return true;
}

KMergeManager* Object_GetMergeManager()
{
    static KMergeManager manager;
    return &manager;
}

KUndoManager& KUndoManager::TheOne()
{
    static KUndoManager manager;
    return manager;
}

void KUndoManager::TransactionBegin(const char* name)
{
    if (mDepth++ == 0)
        mNames.emplace_back(name);
}

void KUndoManager::TransactionEnd()
{
    if (mDepth > 0)
        --mDepth;
}

const char* KUndoManager::GetName(int index) const
{
    return index >= 0 && index < GetCount() ? mNames[static_cast<size_t>(index)].Buffer() : nullptr;
}

void KUndoManager::Clear()
{
    mNames.clear();
    mDepth = 0;
}
