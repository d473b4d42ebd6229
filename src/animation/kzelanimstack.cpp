#include "animation/kzelanimstack.h"

#include "core/kzelmemoryallocator.h"
#include "manager/kzelsdkmanager.h"

#include <new>

namespace zelsdk_2012_0 {

kZelClassId KZelAnimStack::ClassId;

KZelPlug* KZelAnimStack::SdkManagerCreate(KZelSdkManager& manager, const char* name, const KZelPlug* from,
                                          const char*, const char*)
{
    void* memory = ZelSdkMalloc(sizeof(KZelAnimStack));
    return FinishCreate(memory ? new (memory) KZelAnimStack(manager, name, nullptr) : nullptr, from);
}

KZelAnimStack* KZelAnimStack::Create(KZelSdkManager* manager, const char* name)
{
    if (!manager)
        return nullptr;
    return static_cast<KZelAnimStack*>(manager->CreateNewObjectFromClassId(ClassId, name));
}

KZelAnimStack* KZelAnimStack::Create(KZelObject* container, const char* name)
{
    if (!container)
        return nullptr;
    KZelAnimStack* stack = Create(container->GetZelSdkManager(), name);
    if (stack)
        container->ConnectSrcObject(stack);
    return stack;
}

bool KZelAnimStack::ConstructProperties(bool forceSet)
{
    mDescription.InitWithDefault(this, "Description", DTString, KString(), forceSet);
    mLocalStart.InitWithDefault(this, "LocalStart", DTTime, KTime(0), forceSet);
    mLocalStop.InitWithDefault(this, "LocalStop", DTTime, KTime(0), forceSet);
    mReferenceStart.InitWithDefault(this, "ReferenceStart", DTTime, KTime(0), forceSet);
    mReferenceStop.InitWithDefault(this, "ReferenceStop", DTTime, KTime(0), forceSet);
    return true;
}

KZelObject& KZelAnimStack::Copy(const KZelObject& other)
{
    if (!Copyable(other))
        return *this;
    KZelCollection::Copy(other);
    mTakeThumbnail = static_cast<const KZelAnimStack&>(other).mTakeThumbnail;
    return *this;
}

void KZelAnimStack::SetLocalTimeSpan(const KTimeSpan& span)
{
    mLocalStart.Set(span.GetStart());
    mLocalStop.Set(span.GetStop());
}

KTimeSpan KZelAnimStack::GetLocalTimeSpan() const { return KTimeSpan(mLocalStart.Get(), mLocalStop.Get()); }

void KZelAnimStack::SetReferenceTimeSpan(const KTimeSpan& span)
{
    mReferenceStart.Set(span.GetStart());
    mReferenceStop.Set(span.GetStop());
}

KTimeSpan KZelAnimStack::GetReferenceTimeSpan() const
{
    return KTimeSpan(mReferenceStart.Get(), mReferenceStop.Get());
}

} // namespace zelsdk_2012_0
