// What a page overrides of its instance-of chain: entries, items, values and flags.

#include "object/kzelpropertypage.h"

#include <cstddef>

namespace zelsdk_2012_0 {

namespace {

// Decides, property by property, whether a page answers for itself or lets its instance-of chain
// answer. Reads take the nearest item along the chain, except flags, which are merged from all
// pages. Writes first make the entry local, then copy the value or use the entry's own flags word,
// so a farther page is never altered through an inheriting one. Going back to inherited clears the
// item and drops the entry once it is empty. Setters that check equality use this to avoid storing
// what the chain already says, and the push at the end moves items one page up.
typedef ZelPropertyFlags::eZelPropertyFlags eZelPropertyFlags;

const eZelPropertyFlags kAllFlags = ZelPropertyFlags::eZelPropertyFlagsAll;

// Whether the value, read in the caller's type, equals data. A value that does not convert
// to that type is never equal.
bool EqualsInType(const KZelPropertyValue* value, const void* data, EZelType type)
{
    // Every set of a value compares first: the scratch value lives on the stack.
    static_assert(sizeof(KString) <= sizeof(zelDouble44) && sizeof(zelBlob) <= sizeof(zelDouble44) &&
                      sizeof(zelDistance) <= sizeof(zelDouble44) && sizeof(zelDateTime) <= sizeof(zelDouble44),
                  "the 4x4 matrix is the largest value");
    // The buffer is raw bytes that must host whichever type the caller names, hence the strictest
    // standard alignment.
    alignas(std::max_align_t) unsigned char scratch[sizeof(zelDouble44)];
    if (!zelConstructAt(type, scratch))
        return false;
    // Get runs first and a failed conversion skips the comparison. The result is kept in a
    // variable so that the scratch value is destroyed on both outcomes.
    const bool equal = value->Get(scratch, type) && zelIsEqual(scratch, data, type);
    zelDestructAt(type, scratch);
    return equal;
}

// Gives flags back to the chain; their value bits go too, so they cannot show through later.
void Unset(KZelPropertyFlags& word, eZelPropertyFlags flags)
{
    word.ModifyFlags(flags, false);
    word.UnsetMask(flags);
}

/// What holder->GetFlags(id) answers, and so what any page whose search along its chain
/// first meets id on holder answers: merging one word again changes nothing.
eZelPropertyFlags ShownFlags(KZelPropertyEntry& entry, const KZelPropertyPage& holder, int id)
{
    // The word is used without a null check: an entry is taken to have a flags word at all times.
    // The entry must be the one holder itself keeps for id, as the merge continues from the page
    // after holder.
    const KZelPropertyFlags& word = *entry.Get(static_cast<const KZelPropertyFlags*>(nullptr));
    const KZelPropertyPage* next = holder.GetInstanceOf();
    const uint32_t merged = next ? word.GetMergedFlags(next->GetFlags(id)) : word.GetFlags();
    return static_cast<eZelPropertyFlags>(merged & kAllFlags);
}

/// ChangePropertyItemState<KZelPropertyValue>(id, eZelLocal) for a value the page inherits,
/// without searching the chain for it again.
KZelPropertyValue* CopyHere(KZelPropertyPage& page, int id, const KZelPropertyValue& inherited)
{
    KZelPropertyEntry* entry = page.ChangePropertyEntryState(id, eZelLocal);
    KZelPropertyValue* copy = entry ? inherited.Clone(&page) : nullptr;
    if (copy)
        entry->Set(copy);
    return copy;
}

} // namespace

// For eZelLocal this returns the page's own entry, inserting one if the id was only inherited, or
// null if no page on the chain knows the id. With any other state it removes the own entry and
// returns null, so callers must not use an entry pointer they held before.
KZelPropertyEntry* KZelPropertyPage::ChangePropertyEntryState(int id, KZelInheritType state)
{
    KZelPropertyPage* holder = nullptr;
    KZelPropertyEntry* entry = GetPropertyEntry(id, &holder);
    if (state == eZelLocal) {
        if (!entry || holder == this)
            return entry;
        // The new entry takes over the inherited parent id, so the property stays at the same
        // place in the hierarchy.
        return InsertEntry(id, entry->GetParentId());
    }
    if (entry && holder == this) {
        // If the chain has no entry for id either, erasing this one makes the property disappear
        // altogether, and the family has to be revised. Otherwise the chain's entry simply shows
        // through.
        const bool vanishes = !mInstanceOf || !mInstanceOf->GetPropertyEntry(id);
        EraseEntry(id);
        if (vanishes)
            ReviseFamily(false);
    }
    return nullptr;
}

// For eZelLocal the result is the page's own item, cloned from the nearest page that has one. For
// other states the result is null whether or not an item was dropped, so success has to be checked
// by looking again, as SetValueInherit does.
template <typename T>
T* KZelPropertyPage::ChangePropertyItemState(int id, KZelInheritType state)
{
    NoteChange();
    KZelPropertyPage* holder = nullptr;
    T* item = FindPropertyItem<T>(id, &holder);
    if (state == eZelLocal) {
        if (!item || holder == this)
            return item;
        // The page may already have an entry that lacks only this item; then that entry is reused
        // and gets the clone.
        KZelPropertyEntry* entry = ChangePropertyEntryState(id, eZelLocal);
        T* copy = entry ? item->Clone(this) : nullptr;
        if (copy)
            entry->Set(copy);
        return copy;
    }
    if (!item || holder != this)
        return nullptr;
    // Inheriting needs something to inherit: the last copy on the chain is kept. A state other
    // than eZelLocal and eZelInherited skips this test and drops the item regardless.
    if (state == eZelInherited && !(mInstanceOf && mInstanceOf->FindPropertyItem<T>(id)))
        return nullptr;
    ClassDefaultChanged();
    KZelPropertyEntry* entry = GetPropertyEntry(id);
    entry->Set(static_cast<T*>(nullptr));
    // Other items may still live in the entry, so it goes only when nothing is left in it.
    if (entry->IsEmpty())
        ChangePropertyEntryState(id, eZelInherited);
    return nullptr;
}

// The template body is visible only in this source file, so each item type used from elsewhere
// needs an instantiation here.
template KZelPropertyInfo* KZelPropertyPage::ChangePropertyItemState<KZelPropertyInfo>(int, KZelInheritType);
template KZelPropertyValue* KZelPropertyPage::ChangePropertyItemState<KZelPropertyValue>(int, KZelInheritType);

// The flags word is part of the entry and not an item of its own, so a local entry is all that
// eZelLocal needs and nothing is cloned. Dropping the flags means storing an empty word instead of
// a null pointer.
template <>
KZelPropertyFlags* KZelPropertyPage::ChangePropertyItemState<KZelPropertyFlags>(int id, KZelInheritType state)
{
    // The caller may change the flags word handed back.
    NoteChange();
    KZelPropertyPage* holder = nullptr;
    KZelPropertyEntry* entry = GetPropertyEntry(id, &holder);
    const KZelPropertyFlags* none = nullptr;
    if (state == eZelLocal) {
        if (entry && holder != this)
            entry = ChangePropertyEntryState(id, eZelLocal);
        return entry ? entry->Get(none) : nullptr;
    }
    if (!entry || holder != this)
        return nullptr;
    // The test asks for an entry, not an item, because an entry on the chain already brings a
    // flags word.
    if (state == eZelInherited && !(mInstanceOf && mInstanceOf->GetPropertyEntry(id)))
        return nullptr;
    ClassDefaultChanged();
    entry->Set(KZelPropertyFlags());
    if (entry->IsEmpty())
        ChangePropertyEntryState(id, eZelInherited);
    return nullptr;
}

KZelPropertyFlags* KZelPropertyPage::FindFlags(int id, KZelPropertyPage** page) const
{
    return FindPropertyItem<KZelPropertyFlags>(id, page);
}

uint32_t KZelPropertyPage::OwnFlagsWord(int id) const
{
    const KZelPropertyEntryMap::RecordType* record = mEntryMap.Find(id);
    const KZelPropertyFlags* none = nullptr;
    const KZelPropertyFlags* word = record ? record->GetValue()->Get(none) : nullptr;
    // Mask in the upper half, flags in the lower: mask 0x3 with flags 0x1 gives 0x00030001. No
    // entry and an entirely clear word both give 0, so merely creating an empty word does not
    // count as a change for the callers that compare before and after.
    return word ? (static_cast<uint32_t>(word->GetMask()) << 16) | static_cast<uint32_t>(word->GetFlags()) : 0u;
}

// ---------------------------------------------------------------------------------------
// Values

bool KZelPropertyPage::Get(int id, void* value, EZelType valueType) const
{
    const KZelPropertyValue* stored = FindPropertyItem<KZelPropertyValue>(id);
    return stored && stored->Get(value, valueType);
}

bool KZelPropertyPage::GetDefaultValue(int id, void* value, EZelType valueType) const
{
    KZelPropertyPage* holder = nullptr;
    const KZelPropertyValue* stored = FindPropertyItem<KZelPropertyValue>(id, &holder);
    // Steps from holder to holder until no farther page has a value. With pages A, B and C in
    // chain order, 5 on A, nothing on B and 9 on C, the first step goes straight from A to C and
    // the answer is 9.
    while (stored && holder->mInstanceOf) {
        KZelPropertyPage* farther = nullptr;
        const KZelPropertyValue* older = holder->mInstanceOf->FindPropertyItem<KZelPropertyValue>(id, &farther);
        if (!older)
            break;
        stored = older;
        holder = farther;
    }
    return stored && stored->Get(value, valueType);
}

KZelInheritType KZelPropertyPage::GetValueInherit(int id, bool checkReferences) const
{
    KZelPropertyPage* holder = nullptr;
    const KZelPropertyValue* stored = FindPropertyItem<KZelPropertyValue>(id, &holder);
    if (stored && holder == this)
        return eZelLocal;
    // With checkReferences an override anywhere along the chain counts. If this page has no value
    // but its instance-of page overrides a still farther one, the answer is eZelLocal; without
    // checkReferences it is eZelInherited.
    if (!checkReferences || !stored || !holder->mInstanceOf)
        return eZelInherited;
    return holder->mInstanceOf->FindPropertyItem<KZelPropertyValue>(id) ? eZelLocal : eZelInherited;
}

bool KZelPropertyPage::SetValueInherit(int id, KZelInheritType state)
{
    if (state != eZelLocal && state != eZelInherited)
        return false;
    ChangePropertyItemState<KZelPropertyValue>(id, state);
    // Read back, because the change returns null both when it drops the value and when it refuses
    // to.
    return GetValueInherit(id, false) == state;
}

bool KZelPropertyPage::Set(int id, const void* value, EZelType valueType, bool checkEquality)
{
    if (!value)
        return false;
    NoteChange();
    KZelPropertyPage* holder = nullptr;
    KZelPropertyValue* stored = FindPropertyItem<KZelPropertyValue>(id, &holder);
    // Set never creates a value: some page on the chain must already have one, which also provides
    // the object to clone.
    if (!stored)
        return false;
    if (checkEquality) {
        // The chain already gives this value, so no copy is made. False here means that nothing
        // was stored, not that the value was rejected.
        if (holder != this && EqualsInType(stored, value, valueType))
            return false;
        const KZelPropertyValue* inherited =
            holder == this && mInstanceOf ? mInstanceOf->FindPropertyItem<KZelPropertyValue>(id) : nullptr;
        // With 7 stored here and 5 on the chain, setting 5 removes the own value instead of
        // storing a second 5, and later changes on the chain show through again.
        if (inherited && EqualsInType(inherited, value, valueType)) {
            ChangePropertyItemState<KZelPropertyValue>(id, eZelInherited);
            return true;
        }
    }
    // Remembered before stored is replaced by the copy, because only a copy made by this call may
    // be undone below.
    const bool copied = holder != this;
    if (copied)
        stored = CopyHere(*this, id, *stored);
    else
        ClassDefaultChanged();
    if (stored && stored->Set(value, valueType))
        return true;
    // A value that does not convert leaves the page as it was.
    if (copied)
        ChangePropertyItemState<KZelPropertyValue>(id, eZelInherited);
    return false;
}

// ---------------------------------------------------------------------------------------
// Flags

ZelPropertyFlags::eZelPropertyFlags KZelPropertyPage::GetFlags(int id) const
{
    // Each page's own word once, merged from the farthest page in: the page answers as the
    // chain below it answers, overridden by its nearest word.
    constexpr int kShortChain = 8;
    const KZelPropertyFlags* own[kShortChain];
    int count = 0;
    const KZelPropertyPage* from = this;
    // One slot is filled per page, null where the page has no entry. The loop ends with from null
    // only if the whole chain fitted, a chain of exactly eight pages included.
    for (; from && count < kShortChain; from = from->mInstanceOf) {
        const KZelPropertyEntryMap::RecordType* record = from->mEntryMap.Find(id);
        own[count++] = record ? record->GetValue()->Get(static_cast<KZelPropertyFlags*>(nullptr)) : nullptr;
    }
    if (!from) {
        const KZelPropertyFlags* nearest = nullptr;
        uint32_t merged = 0;
        for (int i = count - 1; i >= 0; --i) {
            // A page without its own word repeats the nearest one behind it, which leaves the
            // merged result as it was. Pages beyond the farthest word are skipped and contribute
            // 0.
            if (own[i])
                nearest = own[i];
            if (!nearest)
                continue;
            // The farthest page has nothing behind it to merge with, so its flags are taken
            // directly.
            const uint32_t flags = i == count - 1 ? nearest->GetFlags()
                                                  : nearest->GetMergedFlags(static_cast<eZelPropertyFlags>(merged));
            merged = flags & kAllFlags;
        }
        return static_cast<eZelPropertyFlags>(merged);
    }
    // Longer chains peel off one page per call until the rest fits the array: with ten pages, this
    // page and the next come through here and the remaining eight are merged in the loop above.
    const KZelPropertyFlags* word = FindFlags(id);
    if (!word)
        return ZelPropertyFlags::eZelNoFlag;
    const uint32_t merged = mInstanceOf ? word->GetMergedFlags(mInstanceOf->GetFlags(id)) : word->GetFlags();
    return static_cast<eZelPropertyFlags>(merged & kAllFlags);
}

KZelInheritType KZelPropertyPage::GetFlagsInheritType(eZelPropertyFlags flags, bool checkReferences, int id) const
{
    KZelPropertyPage* holder = nullptr;
    const KZelPropertyFlags* word = FindFlags(id, &holder);
    // One matching mask bit is enough: asking for 0x3 when only 0x1 is masked here still answers
    // eZelLocal.
    if (!checkReferences)
        return word && holder == this && (word->GetMask() & flags) ? eZelLocal : eZelInherited;
    // Each word of the chain once: a flag set here, or set on two pages, is local.
    bool setBefore = false;
    while (word) {
        if (word->GetMask() & flags) {
            if (holder == this || setBefore)
                return eZelLocal;
            setBefore = true;
        }
        // The next search starts behind the holder just seen, not behind this page, so no word is
        // counted twice.
        const KZelPropertyPage* next = holder->mInstanceOf;
        word = next ? next->FindFlags(id, &holder) : nullptr;
    }
    return eZelInherited;
}

bool KZelPropertyPage::ModifyFlags(int id, eZelPropertyFlags flags, bool value, bool checkReferences)
{
    NoteChange();
    // The own word is compared before and after only where a class default has to hear about real
    // changes.
    if (!mClassDefault)
        return ModifyOwnFlags(id, flags, value, checkReferences);
    const uint32_t before = OwnFlagsWord(id);
    const bool done = ModifyOwnFlags(id, flags, value, checkReferences);
    if (OwnFlagsWord(id) != before)
        ClassDefaultChanged();
    return done;
}

bool KZelPropertyPage::ModifyOwnFlags(int id, eZelPropertyFlags flags, bool value, bool checkReferences)
{
    // Every entry is searched for once: objects reset their flags often, mostly to what they are.
    if (checkReferences) {
        KZelPropertyPage* holder = nullptr;
        KZelPropertyEntry* entry = GetPropertyEntry(id, &holder);
        // The comparisons below look only at the bits in flags. With flags 0x5 to be set, wanted
        // is 0x5; a chain showing 0x7 differs by 0x2, which the mask removes, so it counts as
        // equal. A chain showing 0x1 differs by 0x4 and does not.
        const uint32_t wanted = value ? static_cast<uint32_t>(flags) : 0u;
        if (entry && holder == this) {
            KZelPropertyFlags& word = *entry->Get(static_cast<const KZelPropertyFlags*>(nullptr));
            word.ModifyFlags(flags, value);
            // No flag to change: only a word that sets nothing, in an entry that holds
            // nothing else, may go back to the chain.
            if (flags == ZelPropertyFlags::eZelNoFlag &&
                (word.GetMask() != 0 || (word.GetFlags() == 0 && !entry->IsEmpty())))
                return true;
            // The chain is asked from the instance-of page on, since this page's own word would
            // hide what it says.
            KZelPropertyPage* chainHolder = nullptr;
            KZelPropertyEntry* chain = mInstanceOf ? mInstanceOf->GetPropertyEntry(id, &chainHolder) : nullptr;
            // Set back to what the chain says: given back to the chain.
            if (chain && ((ShownFlags(*chain, *chainHolder, id) ^ wanted) & flags) == 0) {
                Unset(word, flags);
                // Other flags may still be overridden here; the word is reset only when its mask
                // is empty.
                if (word.GetMask() == 0) {
                    entry->Set(KZelPropertyFlags());
                    if (entry->IsEmpty())
                        ChangePropertyEntryState(id, eZelInherited);
                }
            }
            return true;
        }
        // The inherited flags already show what is wanted, so no local entry is made.
        if (entry && ((ShownFlags(*entry, *holder, id) ^ wanted) & flags) == 0)
            return true;
    }
    // Reached without checkReferences, or when the flags shown by the chain differ, or when no
    // page knows id. In the last case there is no word to change and the answer is false.
    KZelPropertyFlags* word = ChangePropertyItemState<KZelPropertyFlags>(id, eZelLocal);
    if (!word)
        return false;
    word->ModifyFlags(flags, value);
    return true;
}

bool KZelPropertyPage::SetFlagsInheritType(KZelInheritType state, eZelPropertyFlags flags, int id)
{
    NoteChange();
    if (!mClassDefault)
        return SetOwnFlagsInheritType(state, flags, id);
    const uint32_t before = OwnFlagsWord(id);
    const bool done = SetOwnFlagsInheritType(state, flags, id);
    if (OwnFlagsWord(id) != before)
        ClassDefaultChanged();
    return done;
}

bool KZelPropertyPage::SetOwnFlagsInheritType(KZelInheritType state, eZelPropertyFlags flags, int id)
{
    if (state == eZelLocal) {
        KZelPropertyFlags* word = ChangePropertyItemState<KZelPropertyFlags>(id, eZelLocal);
        if (!word || !mInstanceOf || !mInstanceOf->GetPropertyEntry(id))
            return false;
        // Pins what the chain says now, so that later changes there no longer reach this page. For
        // flags 0x3 and a chain showing 0x5, the local word gets 0x1 set and 0x2 clear.
        const uint32_t chain = static_cast<uint32_t>(mInstanceOf->GetFlags(id));
        word->ModifyFlags(flags, false);
        word->SetFlags(flags, static_cast<eZelPropertyFlags>(chain & flags));
        return true;
    }
    if (state != eZelInherited)
        return false;
    KZelPropertyPage* holder = nullptr;
    KZelPropertyFlags* word = FindFlags(id, &holder);
    if (!word)
        return false;
    // The nearest word is on a farther page, so the flags are inherited already and that word must
    // not be touched.
    if (holder != this)
        return true;
    Unset(*word, flags);
    // With no override left the word can go, and with it the entry if that is then empty. If the
    // chain has no entry for id, the page keeps its own.
    if (word->GetMask() == 0)
        ChangePropertyItemState<KZelPropertyFlags>(id, eZelInherited);
    return true;
}

// ---------------------------------------------------------------------------------------
// Moving an instance's items to its instance-of page

void KZelPropertyPage::PushPropertiesToParentInstance()
{
    KZelPropertyPage* target = mInstanceOf;
    if (!target)
        return;
    NoteChange();
    target->NoteChange();
    const KZelPropertyEntryMap::RecordType* last = mEntryMap.Maximum();
    // Ids run from 0 to the larger of the two ranges: a highest own id of 11 gives 12, and against
    // a target count of 8 the loop makes 12 rounds. A page without own entries gives 0 here.
    const int ownCount = last ? last->GetKey() + 1 : 0;
    const int targetCount = target->GetPropertyEntryCount();
    const int count = ownCount > targetCount ? ownCount : targetCount;
    const KZelPropertyInfo* noInfo = nullptr;
    const KZelPropertyValue* noValue = nullptr;
    const KZelPropertyFlags* noFlags = nullptr;
    for (int id = 0; id < count; ++id) {
        // The target needs its own entry first. Otherwise items would be written into a page
        // behind it, and the comparison below could not tell that this page has no entry of its
        // own.
        KZelPropertyEntry* targetEntry = target->ChangePropertyEntryState(id, eZelLocal);
        KZelPropertyEntry* entry = GetPropertyEntry(id);
        if (!entry)
            continue;
        // Neither the target nor its chain knows this id, so it gets a new entry with the same
        // parent id.
        if (!targetEntry)
            targetEntry = target->InsertEntry(id, entry->GetParentId());
        // Equal pointers mean that the search from this page ended at the target: there is nothing
        // here to push.
        if (!targetEntry || entry == targetEntry)
            continue;
        if (KZelPropertyInfo* info = entry->Get(noInfo))
            targetEntry->Set(info);
        if (KZelPropertyValue* value = entry->Get(noValue))
            targetEntry->Set(value);
        targetEntry->Set(entry->Get(noFlags));
        // The target must hold the items by now, because a change to eZelInherited is refused
        // while the chain has nothing to offer. These calls can erase the entry, so it is not used
        // after them. Connect items are not pushed.
        ChangePropertyItemState<KZelPropertyInfo>(id, eZelInherited);
        ChangePropertyItemState<KZelPropertyValue>(id, eZelInherited);
        ChangePropertyItemState<KZelPropertyFlags>(id, eZelInherited);
    }
    target->ReviseFamily(false);
    // Pushed to a class default after it was built: what moved up is shared from now on.
    if (target->mClassDefault) {
        target->ShareAsClassDefault();
        target->ClassDefaultChanged();
    }
}

} // namespace zelsdk_2012_0
