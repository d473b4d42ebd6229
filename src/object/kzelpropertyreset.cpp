/*
 * Sets one property's flag and value for a reset and skips flag work that would change nothing.
 * ZelSetFlagAndValue asks ZelSetsFlagsAlready before it touches the flag, then asks the owner, and
 * writes straight into the value the page itself holds when there is one. Otherwise the write goes
 * through the page's Set.
 */
#include "object/kzelpropertyreset.h"

#include "object/kzelobject.h"
#include "object/kzelpropertypage.h"

namespace zelsdk_2012_0 {

bool ZelSetsFlagsAlready(const KZelPropertyPage& page, int id, ZelPropertyFlags::eZelPropertyFlags flags)
{
    // Follows ModifyFlags case by case.
    const bool noFlag = flags == ZelPropertyFlags::eZelNoFlag;
    KZelPropertyPage* holder = nullptr;
    KZelPropertyEntry* entry = page.GetPropertyEntry(id, &holder);
    if (!entry || (noFlag && holder != &page))
        return true;
    // An inherited entry passes only when its holder shows all the requested bits: asking for 6
    // where the holder shows 2 gives 2, not 6, so the answer is false.
    if (holder != &page)
        return (holder->GetFlags(id) & flags) == flags;
    const KZelPropertyFlags& word = *entry->Get(static_cast<const KZelPropertyFlags*>(nullptr));
    const bool clean = word.GetMask() == 0 && word.GetFlags() == 0;
    if (noFlag)
        return word.GetMask() != 0 || (clean && !entry->IsEmpty());
    // A flag the chain shows is given back to it, and a word left empty with it.
    const KZelPropertyPage* chain = page.GetInstanceOf();
    if (chain && (chain->GetFlags(id) & flags) == flags)
        return clean && !entry->IsEmpty();
    return (word.GetMask() & flags) == flags && (word.GetFlags() & flags) == flags;
}

bool ZelSetFlagAndValue(KZelProperty& property, ZelPropertyFlags::eZelPropertyFlags flag, const void* value,
                        EZelType type)
{
    if (!property.IsValid())
        return false;
    KZelPropertyPage* page = property.GetPropertyHandle().GetPage();
    const int id = property.GetPropertyHandle().GetId();
    if (!ZelSetsFlagsAlready(*page, id, flag))
        page->ModifyFlags(id, flag, true, true);
    KZelObject* owner = property.GetZelObject();
    // The flag is settled before the owner is asked, so a refusal here keeps the new flag beside
    // the old value.
    if (owner && !owner->PropertyNotify(KZelObject::eZelPropertyNotifyPreSet, &property))
        return false;
    // As Set does for a value the page holds itself.
    KZelPropertyPage* holder = nullptr;
    // A null value leaves holder null, so own stays null too and page->Set deals with it.
    KZelPropertyEntry* entry = value ? page->GetPropertyEntry(id, &holder) : nullptr;
    KZelPropertyValue* own = holder == page ? entry->Get(static_cast<const KZelPropertyValue*>(nullptr)) : nullptr;
    // Writing through own goes round page->Set, so the change is noted here.
    if (own)
        page->NoteChange();
    const bool result = own ? own->Set(value, type) : page->Set(id, value, type, false);
    if (owner)
        owner->PropertyNotify(KZelObject::eZelPropertyNotifySet, &property);
    return result;
}

} // namespace zelsdk_2012_0
