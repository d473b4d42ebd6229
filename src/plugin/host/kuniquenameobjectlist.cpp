/*
 * Forwards names and objects to an SDK list that it owns, guarding each call. The list is
 * allocated without throwing, so it may be null; then additions and lookups return empty or null,
 * and removals do nothing. A null name gets the same result without reaching the SDK.
 */
#include "plugin/host/kuniquenameobjectlist.h"

#include "formats/motion/kzeluniquenameobjectlist.h"

#include <new>

KUniqueNameObjectList::KUniqueNameObjectList()
    : mList(new (std::nothrow) zelsdk_2012_0::KZelUniqueNameObjectList())
{
}

KUniqueNameObjectList::~KUniqueNameObjectList() = default;

KString KUniqueNameObjectList::AddObject(const char* name, const void* object)
{
    const char* stored = mList && name ? mList->AddObject(name, object) : nullptr;
    return KString(stored);
}

const void* KUniqueNameObjectList::GetObjectByName(const char* name) const
{
    return mList && name ? mList->GetObjectByName(name) : nullptr;
}

KString KUniqueNameObjectList::GetNameByObject(const void* object) const
{
    return KString(mList ? mList->GetNameByObject(object) : nullptr);
}

void KUniqueNameObjectList::RemoveObject(const char* name)
{
    if (mList && name)
        mList->RemoveObject(name, nullptr);
}

void KUniqueNameObjectList::Clear()
{
    if (mList)
        mList->ClearObject();
}
