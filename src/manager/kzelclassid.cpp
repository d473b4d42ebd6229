#include "manager/kzelclassid.h"

#include "core/kstring.h"
#include "core/kzelmemoryallocator.h"
#include "object/kzelcriteria.h"
#include "object/kzelobject.h"
#include "object/kzelpropertyhandle.h"

#include <atomic>
#include <new>

namespace zelsdk_2012_0 {

struct KZelClassIdInfo
{
    KZelClassIdInfo(const char* name, KZelClassIdInfo* parent, kZelPlugConstructor creator, const char* fileTypeName,
                    const char* fileSubTypeName)
        : mName(name), mParent(parent), mCreator(creator), mFileTypeName(fileTypeName),
          mFileSubTypeName(fileSubTypeName), mInstanceCount(0)
    {
    }

    KString mName;
    KZelClassIdInfo* mParent;
    kZelPlugConstructor mCreator;
    KString mFileTypeName;
    KString mFileSubTypeName;
    KString mObjectTypePrefix;
    KZelPropertyHandle mRootClassDefaultPropertyHandle;
    // Objects of one class may live in managers on different threads.
    std::atomic<int> mInstanceCount;
};

kZelClassId::kZelClassId(const char* name, const kZelClassId& parent, kZelPlugConstructor creator,
                         const char* fileTypeName, const char* fileSubTypeName)
    : mClassInfo(nullptr)
{
    void* block = ZelSdkMalloc(sizeof(KZelClassIdInfo));
    if (block)
        mClassInfo = new (block) KZelClassIdInfo(name, parent.mClassInfo, creator, fileTypeName, fileSubTypeName);
}

void kZelClassId::Destroy()
{
    if (!mClassInfo)
        return;
    // Queries on the class must not outlive its record, nor a class default kept for it.
    KZelCriteria::ForgetClass(*this);
    KZelObject::ReleaseKeptClassDefault(*this);
    mClassInfo->~KZelClassIdInfo();
    ZelSdkFree(mClassInfo);
    mClassInfo = nullptr;
}

KZelPlug* kZelClassId::Create(KZelSdkManager& manager, const char* name, const KZelPlug* from) const
{
    if (!mClassInfo || !mClassInfo->mCreator)
        return nullptr;
    return mClassInfo->mCreator(manager, name, from, mClassInfo->mFileTypeName, mClassInfo->mFileSubTypeName);
}

bool kZelClassId::Is(const kZelClassId& other) const
{
    if (!other.mClassInfo)
        return false;
    for (const KZelClassIdInfo* info = mClassInfo; info; info = info->mParent) {
        if (info == other.mClassInfo)
            return true;
    }
    return false;
}

kZelClassId kZelClassId::GetParent() const
{
    return kZelClassId(mClassInfo ? mClassInfo->mParent : nullptr);
}

const char* kZelClassId::GetName() const { return mClassInfo ? mClassInfo->mName.Buffer() : ""; }

const char* kZelClassId::GetObjectTypePrefix() const
{
    if (!mClassInfo)
        return "";
    const KZelClassIdInfo* info = mClassInfo;
    while (info->mObjectTypePrefix.IsEmpty() && info->mParent)
        info = info->mParent;
    return info->mObjectTypePrefix;
}

void kZelClassId::SetObjectTypePrefix(const char* prefix) const
{
    if (mClassInfo)
        mClassInfo->mObjectTypePrefix = prefix;
}

const char* kZelClassId::GetZelFileTypeName(bool askParent) const
{
    if (!mClassInfo)
        return "";
    const KZelClassIdInfo* info = mClassInfo;
    while (askParent && info->mFileTypeName.IsEmpty() && info->mParent)
        info = info->mParent;
    return info->mFileTypeName;
}

const char* kZelClassId::GetZelFileSubTypeName() const
{
    return mClassInfo ? mClassInfo->mFileSubTypeName.Buffer() : "";
}

KZelPropertyHandle* kZelClassId::GetRootClassDefaultPropertyHandle() const
{
    return mClassInfo ? &mClassInfo->mRootClassDefaultPropertyHandle : nullptr;
}

int kZelClassId::ClassInstanceIncRef() const { return mClassInfo ? ++mClassInfo->mInstanceCount : 0; }

int kZelClassId::ClassInstanceDecRef() const { return mClassInfo ? --mClassInfo->mInstanceCount : 0; }

int kZelClassId::GetInstanceRef() const { return mClassInfo ? mClassInfo->mInstanceCount.load() : 0; }

bool kZelClassId::Override(kZelPlugConstructor creator) const
{
    if (!mClassInfo)
        return false;
    mClassInfo->mCreator = creator;
    return true;
}

} // namespace zelsdk_2012_0
