#include "animation/kzelanimstack.h"

#include "animation/kzelanimpropertytable.h"
#include "core/kzelmemoryallocator.h"
#include "manager/kzelsdkmanager.h"

#include <new>

namespace zelsdk_2012_0 {

kZelClassId KZelAnimStack::ClassId;

namespace {

const KString kNoDescription;
const KTime kTimeZero;

// In the order of the stack's property members.
const KZelAnimPropertyRow kStackProperties[] = {
    {"Description", &DTString, eZelTypeString, &kNoDescription, ZelPropertyFlags::eZelNoFlag},
    {"LocalStart", &DTTime, eZelTypeTime, &kTimeZero, ZelPropertyFlags::eZelNoFlag},
    {"LocalStop", &DTTime, eZelTypeTime, &kTimeZero, ZelPropertyFlags::eZelNoFlag},
    {"ReferenceStart", &DTTime, eZelTypeTime, &kTimeZero, ZelPropertyFlags::eZelNoFlag},
    {"ReferenceStop", &DTTime, eZelTypeTime, &kTimeZero, ZelPropertyFlags::eZelNoFlag},
};

} // namespace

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
    static_assert(sizeof(kStackProperties) / sizeof(kStackProperties[0]) == ePropertyCount, "one row a member");
    KZelAnimConstructProperties(this, kStackProperties, ePropertyCount, mProperties, forceSet);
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

void KZelAnimStack::SetSpan(EProperty start, EProperty stop, const KTimeSpan& span)
{
    const KTime startTime = span.GetStart();
    const KTime stopTime = span.GetStop();
    mProperties[start].Set(&startTime, eZelTypeTime, true);
    mProperties[stop].Set(&stopTime, eZelTypeTime, true);
}

KTimeSpan KZelAnimStack::GetSpan(EProperty start, EProperty stop) const
{
    KTime startTime;
    KTime stopTime;
    mProperties[start].Get(&startTime, eZelTypeTime);
    mProperties[stop].Get(&stopTime, eZelTypeTime);
    return KTimeSpan(startTime, stopTime);
}

void KZelAnimStack::SetLocalTimeSpan(const KTimeSpan& span) { SetSpan(eLocalStart, eLocalStop, span); }

KTimeSpan KZelAnimStack::GetLocalTimeSpan() const { return GetSpan(eLocalStart, eLocalStop); }

void KZelAnimStack::SetReferenceTimeSpan(const KTimeSpan& span) { SetSpan(eReferenceStart, eReferenceStop, span); }

KTimeSpan KZelAnimStack::GetReferenceTimeSpan() const { return GetSpan(eReferenceStart, eReferenceStop); }

} // namespace zelsdk_2012_0
