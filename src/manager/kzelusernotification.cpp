#include "manager/kzelusernotification.h"

#include "core/kzelmemoryallocator.h"
#include "manager/kzelsdkmanager.h"

namespace zelsdk_2012_0 {

namespace {

struct Predefined
{
    AccumulatorEntry::AEClass mClass;
    const char* mName;
    const char* mDescription;
};

const Predefined kPredefined[] = {
    {AccumulatorEntry::eAE_ERROR, "BindPose - Invalid BindPose", "This object is not a BindPose."},
    {AccumulatorEntry::eAE_ERROR, "BindPose - Invalid Argument", "The pRoot pointer is NULL."},
    {AccumulatorEntry::eAE_WARNING, "BindPose - Incomplete BindPose [nodes parents]",
     "The following parent and/or ancestor node(s) is/are not part of the BindPose definition."},
    {AccumulatorEntry::eAE_WARNING, "BindPose - Incomplete BindPose [link nodes]",
     "The following Link node(s) is/are not part of the BindPose definition."},
    {AccumulatorEntry::eAE_WARNING, "BindPose - Incomplete BindPose [link nodes parents]",
     "The following parent and/or ancestor node of the Link(s) is/are not part of the BindPose definition."},
    {AccumulatorEntry::eAE_WARNING, "BindPose - Mismatched Matrices",
     "The relative matrix of the following link(s) do not match the one stored in the BindPose definition."},
    {AccumulatorEntry::eAE_WARNING, "Reading or writing file.",
     "While reading or writing a file the following notifications have been raised."},
};

} // namespace

AccumulatorEntry::AccumulatorEntry(AEClass entryClass, const KString& name, const KString& description,
                                   KString detail, bool muted)
    : mMute(muted), mAEClass(entryClass), mName(name), mDescr(description)
{
    if (!detail.IsEmpty())
        AppendDetail(detail);
}

AccumulatorEntry::AccumulatorEntry(const AccumulatorEntry& other, bool skipDetails)
    : mMute(other.mMute), mAEClass(other.mAEClass), mName(other.mName), mDescr(other.mDescr)
{
    if (skipDetails)
        return;
    for (int i = 0; i < other.mDetails.GetCount(); ++i)
        AppendDetail(*other.mDetails[i]);
}

AccumulatorEntry::~AccumulatorEntry()
{
    for (int i = 0; i < mDetails.GetCount(); ++i)
        ZelSdkFreeObject(mDetails[i]);
    mDetails.Clear();
}

const KString* AccumulatorEntry::GetDetail(int index) const
{
    return index >= 0 && index < mDetails.GetCount() ? mDetails[index] : nullptr;
}

bool AccumulatorEntry::AppendDetail(const KString& detail)
{
    KString* copy = ZelSdkAllocObject<KString>(detail);
    if (copy && mDetails.Add(copy) >= 0)
        return true;
    ZelSdkFreeObject(copy);
    return false;
}

KZelUserNotification* KZelUserNotification::Create(KZelSdkManager* manager, const KString& logFileName,
                                                   const KString& sessionDescription)
{
    if (!manager)
        return nullptr;
    if (KZelUserNotification* existing = manager->GetUserNotification())
        return existing;
    KZelUserNotification* notification =
        ZelSdkAllocObject<KZelUserNotification>(manager, logFileName, sessionDescription);
    if (!notification)
        return nullptr;
    notification->InitAccumulator();
    manager->SetUserNotification(notification);
    return notification;
}

void KZelUserNotification::Destroy(KZelSdkManager* manager)
{
    KZelUserNotification* notification = manager ? manager->GetUserNotification() : nullptr;
    if (!notification)
        return;
    notification->ClearAccumulator();
    ZelSdkFreeObject(notification);
    manager->SetUserNotification(nullptr);
}

KZelUserNotification::KZelUserNotification(KZelSdkManager* manager, const KString& logFileName,
                                           const KString& sessionDescription)
    : mLogFileName(logFileName), mInitialized(false), mSessionDescription(sessionDescription), mSdkManager(manager)
{
}

// Entries and items left by a notification never cleared are freed here all the same.
KZelUserNotification::~KZelUserNotification()
{
    ResetSequence();
    ResetAccumulator();
}

void KZelUserNotification::InitAccumulator()
{
    ResetSequence();
    ResetAccumulator();
    for (int id = 0; id < static_cast<int>(sizeof(kPredefined) / sizeof(kPredefined[0])); ++id)
        AddEntry(id, kPredefined[id].mName, kPredefined[id].mDescription, kPredefined[id].mClass);
    mInitialized = true;
}

void KZelUserNotification::ClearAccumulator()
{
    if (!mInitialized)
        return;
    ResetSequence();
    ResetAccumulator();
    mInitialized = false;
}

int KZelUserNotification::AddEntry(int id, const KString& name, const KString& description,
                                   AccumulatorEntry::AEClass entryClass)
{
    if (FindId(id) >= 0)
        return id;
    AccumulatorEntry* entry = ZelSdkAllocObject<AccumulatorEntry>(entryClass, name, description, KString(), true);
    if (!entry)
        return id;
    if (mAccuElements.Add(entry) < 0) {
        ZelSdkFreeObject(entry);
        return id;
    }
    if (mIds.Add(id) < 0)
        ZelSdkFreeObject(mAccuElements.RemoveLast());
    return id;
}

int KZelUserNotification::AddDetail(int id, KString detail)
{
    const int position = id < 0 ? -1 : FindId(id);
    if (position < 0)
        return -1;
    AccumulatorEntry* entry = mAccuElements[position];
    entry->Mute(false);
    int detailIndex = -1;
    if (!detail.IsEmpty()) {
        bool present = false;
        for (int i = 0; i < entry->GetDetailsCount() && !present; ++i)
            present = *entry->GetDetail(i) == detail;
        if (!present && entry->AppendDetail(detail))
            detailIndex = entry->GetDetailsCount() - 1;
    }
    AESequence* item = ZelSdkAllocObject<AESequence>(AESequence{entry, detailIndex});
    if (!item)
        return -1;
    const int itemPosition = mAESequence.Add(item);
    if (itemPosition < 0)
        ZelSdkFreeObject(item);
    return itemPosition;
}

int KZelUserNotification::AddDetail(int id) { return AddDetail(id, KString()); }

int KZelUserNotification::GetNbEntries() const { return mInitialized ? mAccuElements.GetCount() : -1; }

const AccumulatorEntry* KZelUserNotification::GetEntry(int id) const
{
    const int position = mInitialized ? FindId(id) : -1;
    return position >= 0 ? mAccuElements[position] : nullptr;
}

const AccumulatorEntry* KZelUserNotification::GetEntryAt(int position) const
{
    return mInitialized && position >= 0 && position < mAccuElements.GetCount() ? mAccuElements[position] : nullptr;
}

int KZelUserNotification::GetNbDetails() const { return mInitialized ? mAESequence.GetCount() : -1; }

int KZelUserNotification::GetDetail(int position, const AccumulatorEntry*& entry) const
{
    entry = nullptr;
    if (!mInitialized)
        return 0;
    if (position < 0 || position >= mAESequence.GetCount())
        return -2;
    entry = mAESequence[position]->mAE;
    return mAESequence[position]->mDetailIndex;
}

void KZelUserNotification::ResetAccumulator()
{
    for (int i = 0; i < mAccuElements.GetCount(); ++i)
        ZelSdkFreeObject(mAccuElements[i]);
    mAccuElements.Clear();
    mIds.Clear();
}

void KZelUserNotification::ResetSequence()
{
    for (int i = 0; i < mAESequence.GetCount(); ++i)
        ZelSdkFreeObject(mAESequence[i]);
    mAESequence.Clear();
}

int KZelUserNotification::FindId(int id) const { return mIds.Find(id); }

} // namespace zelsdk_2012_0
