/*
 * Gives callers a (page, id) view of one property and turns each call into the matching page call
 * with the stored id. Pages hold all the data, while a handle carries only the pointer and id, so
 * copies see the same property and do not keep its page alive. An id the page returns is wrapped
 * as a handle on that page, type pages and new pages come back as handles on their roots, and
 * connection queries may lead to another page. Without a page, calls stop here and answer a
 * neutral value.
 */
#include "object/kzelpropertyhandle.h"

#include <cstring>

namespace zelsdk_2012_0 {

namespace {

// The constexpr constructor makes this a compile-time constant, so it is ready even for code that
// runs during static initialization.
const KZelPropertyHandle kNone;

// A null page gives {null, 0}, which is not Valid() yet differs from kNone, because Is() compares
// ids as well.
KZelPropertyHandle RootOf(KZelPropertyPage* page) { return KZelPropertyHandle(page, 0); }

} // namespace

KZelPropertyHandle KZelPropertyHandle::Create() { return RootOf(KZelPropertyPage::Create(nullptr)); }

KZelPropertyHandle KZelPropertyHandle::Create(const KZelPropertyHandle& instanceOf)
{
    // A handle without page passes null on, and the page class then makes an independent page
    // whose root has an empty name and type eZelTypeNone.
    return RootOf(KZelPropertyPage::Create(instanceOf.mPage));
}

KZelPropertyHandle KZelPropertyHandle::Create(const char* name, EZelType type)
{
    return RootOf(KZelPropertyPage::Create(name, type));
}

KZelPropertyHandle KZelPropertyHandle::Create(const char* name, const KZelPropertyHandle& typeInfo)
{
    // The test decides which empty handle comes back: without it a missing type page would end as
    // {null, 0} from RootOf instead of kNone.
    return typeInfo.mPage ? RootOf(KZelPropertyPage::Create(name, typeInfo.mPage)) : kNone;
}

KZelPropertyHandle KZelPropertyHandle::Add(const char* name, const KZelPropertyHandle& typeInfo)
{
    if (!mPage)
        return kNone;
    // A failed add keeps the page in the result, so test it with Valid() and not with GetPage().
    // On success the page has also copied the children of the type page under the new property.
    return Sibling(typeInfo.mPage ? mPage->Add(mId, name, typeInfo.mPage) : -1);
}

bool KZelPropertyHandle::Destroy()
{
    if (!mPage)
        return false;
    // The page must be reached before the handle is reset, since the reset clears mPage.
    // Destroying the root leaves every other handle on this page with a dangling pointer. Removing
    // another id takes away only the entry held here, so an id that an instance overrides can
    // still be found through its instance-of chain afterwards.
    if (mId == 0)
        mPage->Destroy();
    else if (!mPage->RemoveProperty(mId))
        return false;
    *this = kNone;
    return true;
}

// ---------------------------------------------------------------------------------------
// Description

const char* KZelPropertyHandle::GetName() const { return mPage ? mPage->GetName(mId) : ""; }
const char* KZelPropertyHandle::GetLabel() const { return mPage ? mPage->GetLabel(mId) : ""; }
// The page changes the info it finds for the id, which an instance may share with the page it was
// made from, so a label set here can show up on other pages of the family.
bool KZelPropertyHandle::SetLabel(const char* label) { return mPage && mPage->SetLabel(mId, label); }
EZelType KZelPropertyHandle::GetType() const { return mPage ? mPage->GetType(mId) : eZelTypeNone; }

KZelPropertyHandle KZelPropertyHandle::GetTypeInfo() const
{
    return mPage ? RootOf(mPage->GetTypeInfo(mId)) : kNone;
}

void* KZelPropertyHandle::GetUserData() const { return mPage ? mPage->GetUserData(mId) : nullptr; }
bool KZelPropertyHandle::SetUserData(const void* data) { return mPage && mPage->SetUserData(mId, data); }
int KZelPropertyHandle::GetUserTag() const { return mPage ? mPage->GetUserTag(mId) : 0; }
bool KZelPropertyHandle::SetUserTag(int tag) { return mPage && mPage->SetUserTag(mId, tag); }
int KZelPropertyHandle::AddEnumValue(const char* text) { return mPage ? mPage->AddEnumValue(mId, text) : -1; }

void KZelPropertyHandle::AddEnumValues(const char* const* texts, int count)
{
    // Objects add their whole list at every construction and reset, and the shared info
    // mostly holds it already in that order: a text found at its place needs no search.
    // An info that is not an enum takes no text, so its type is checked once.
    KZelPropertyInfo* info = mPage && count > 0 ? mPage->FindPropertyItem<KZelPropertyInfo>(mId) : nullptr;
    // This also covers a handle without page, a count of zero or less and an id without info, all
    // of which leave info null.
    if (!info || info->GetType() != eZelTypeEnum)
        return;
    // The loop below writes to the info directly and so bypasses the page's AddEnumValue, which
    // would record the change; it is recorded once for the whole list instead.
    mPage->NoteChange();
    for (int i = 0; i < count; ++i) {
        // The count is read again on each pass because an earlier pass may have lengthened the
        // list.
        const char* held = i < info->GetEnumCount() ? info->GetEnumValue(i) : nullptr;
        // The null tests must come before strcmp. With "X", "Y" held and "X", "Z" given, "X"
        // matches at place 0 and is skipped, while "Z" differs from "Y" and goes to AddEnumValue.
        if (!held || !texts[i] || std::strcmp(held, texts[i]) != 0)
            info->AddEnumValue(texts[i]);
    }
}

void KZelPropertyHandle::InsertEnumValue(int index, const char* text)
{
    if (mPage)
        mPage->InsertEnumValue(mId, index, text);
}

int KZelPropertyHandle::GetEnumCount() const { return mPage ? mPage->GetEnumCount(mId) : 0; }

void KZelPropertyHandle::SetEnumValue(int index, const char* text)
{
    if (mPage)
        mPage->SetEnumValue(mId, index, text);
}

void KZelPropertyHandle::RemoveEnumValue(int index)
{
    if (mPage)
        mPage->RemoveEnumValue(mId, index);
}

const char* KZelPropertyHandle::GetEnumValue(int index) const { return mPage ? mPage->GetEnumValue(mId, index) : ""; }

// ---------------------------------------------------------------------------------------
// Limits

bool KZelPropertyHandle::HasLimit(KZelPropertyInfo::eValueIndex index) const
{
    // The twelve minimum, maximum and soft limit methods below differ only in the index they pass
    // to this method and the two after it.
    return mPage && mPage->HasMinMax(mId, index);
}

bool KZelPropertyHandle::GetLimit(KZelPropertyInfo::eValueIndex index, void* value, EZelType valueType) const
{
    return mPage && mPage->GetMinMax(mId, index, value, valueType);
}

bool KZelPropertyHandle::SetLimit(KZelPropertyInfo::eValueIndex index, const void* value, EZelType valueType)
{
    return mPage && mPage->SetMinMax(mId, index, value, valueType);
}

bool KZelPropertyHandle::HasMin() const { return HasLimit(KZelPropertyInfo::eZelIndexMin); }
bool KZelPropertyHandle::GetMin(void* value, EZelType valueType) const
{
    return GetLimit(KZelPropertyInfo::eZelIndexMin, value, valueType);
}
bool KZelPropertyHandle::SetMin(const void* value, EZelType valueType)
{
    return SetLimit(KZelPropertyInfo::eZelIndexMin, value, valueType);
}
bool KZelPropertyHandle::HasSoftMin() const { return HasLimit(KZelPropertyInfo::eZelIndexSoftMin); }
bool KZelPropertyHandle::GetSoftMin(void* value, EZelType valueType) const
{
    return GetLimit(KZelPropertyInfo::eZelIndexSoftMin, value, valueType);
}
bool KZelPropertyHandle::SetSoftMin(const void* value, EZelType valueType)
{
    return SetLimit(KZelPropertyInfo::eZelIndexSoftMin, value, valueType);
}
bool KZelPropertyHandle::HasMax() const { return HasLimit(KZelPropertyInfo::eZelIndexMax); }
bool KZelPropertyHandle::GetMax(void* value, EZelType valueType) const
{
    return GetLimit(KZelPropertyInfo::eZelIndexMax, value, valueType);
}
bool KZelPropertyHandle::SetMax(const void* value, EZelType valueType)
{
    return SetLimit(KZelPropertyInfo::eZelIndexMax, value, valueType);
}
bool KZelPropertyHandle::HasSoftMax() const { return HasLimit(KZelPropertyInfo::eZelIndexSoftMax); }
bool KZelPropertyHandle::GetSoftMax(void* value, EZelType valueType) const
{
    return GetLimit(KZelPropertyInfo::eZelIndexSoftMax, value, valueType);
}
bool KZelPropertyHandle::SetSoftMax(const void* value, EZelType valueType)
{
    return SetLimit(KZelPropertyInfo::eZelIndexSoftMax, value, valueType);
}

// ---------------------------------------------------------------------------------------
// Values and flags

bool KZelPropertyHandle::Get(void* value, EZelType valueType) const
{
    return mPage && mPage->Get(mId, value, valueType);
}

bool KZelPropertyHandle::GetDefaultValue(void* value, EZelType valueType) const
{
    return mPage && mPage->GetDefaultValue(mId, value, valueType);
}

bool KZelPropertyHandle::Set(const void* value, EZelType valueType, bool checkEquality)
{
    return mPage && mPage->Set(mId, value, valueType, checkEquality);
}

KZelInheritType KZelPropertyHandle::GetValueInheritType(bool checkReferences) const
{
    // The neutral answer here is eZelLocal, but GetFlagsInheritType gives eZelInherited, so
    // neither result tells whether the handle has a page.
    return mPage ? mPage->GetValueInherit(mId, checkReferences) : eZelLocal;
}

bool KZelPropertyHandle::SetValueInheritType(KZelInheritType state)
{
    return mPage && mPage->SetValueInherit(mId, state);
}

ZelPropertyFlags::eZelPropertyFlags KZelPropertyHandle::GetFlags() const
{
    return mPage ? mPage->GetFlags(mId) : ZelPropertyFlags::eZelNoFlag;
}

bool KZelPropertyHandle::ModifyFlags(eZelPropertyFlags flags, bool value)
{
    return mPage && mPage->ModifyFlags(mId, flags, value, true);
}

KZelInheritType KZelPropertyHandle::GetFlagsInheritType(eZelPropertyFlags flags, bool checkReferences) const
{
    return mPage ? mPage->GetFlagsInheritType(flags, checkReferences, mId) : eZelInherited;
}

bool KZelPropertyHandle::SetFlagsInheritType(eZelPropertyFlags flags, KZelInheritType state)
{
    // The page takes the state first and the id last, unlike its SetValueInherit.
    return mPage && mPage->SetFlagsInheritType(state, flags, mId);
}

bool KZelPropertyHandle::PushPropertiesToParentInstance()
{
    if (!IsRoot())
        return false;
    // The page reports nothing back, so true means only that the call was made on a root.
    mPage->PushPropertiesToParentInstance();
    return true;
}

// ---------------------------------------------------------------------------------------
// Hierarchy and search

KZelPropertyHandle KZelPropertyHandle::GetParent() const { return mPage ? Sibling(mPage->GetParent(mId)) : kNone; }
KZelPropertyHandle KZelPropertyHandle::GetChild() const { return mPage ? Sibling(mPage->GetChild(mId)) : kNone; }
// Siblings come in ascending id order, and the last one is followed by {page, -1}; a loop from
// GetChild must therefore end on Valid(). The root has no siblings.
KZelPropertyHandle KZelPropertyHandle::GetSibling() const { return mPage ? Sibling(mPage->GetSibling(mId)) : kNone; }

KZelPropertyHandle KZelPropertyHandle::GetFirstDescendent() const
{
    return mPage ? Sibling(mPage->GetFirstDescendent(mId)) : kNone;
}

KZelPropertyHandle KZelPropertyHandle::GetNextDescendent(const KZelPropertyHandle& current) const
{
    // The walk follows ids, not depth. If 1 and 2 are children of the root and 3 was added under
    // 1, walking from the root gives 1, 2, 3.
    return mPage ? Sibling(mPage->GetNextDescendent(mId, current.mId)) : kNone;
}

bool KZelPropertyHandle::IsChildOf(const KZelPropertyHandle& parent) const
{
    // An instance and the page it came from use the same ids for the same properties, so the ids
    // mean nothing together until the pages are known to match.
    return mPage && mPage == parent.mPage && mPage->IsChildOf(mId, parent.mId);
}

bool KZelPropertyHandle::IsDescendentOf(const KZelPropertyHandle& ancestor) const
{
    // The page answers true for an ancestor id of 0 or less, even when the property is the root
    // itself. For larger ids a property is not its own descendent.
    return mPage && mPage == ancestor.mPage && mPage->IsDescendentOf(mId, ancestor.mId);
}

KZelPropertyHandle KZelPropertyHandle::Find(const char* name, bool caseSensitive) const
{
    // Only direct children of this property are searched, and the null means no type check. From
    // id -1 the one candidate is the root.
    return mPage ? Sibling(mPage->FastFind(mId, name, nullptr, caseSensitive)) : kNone;
}

KZelPropertyHandle KZelPropertyHandle::Find(const char* name, const KZelPropertyHandle& typeInfo,
                                            bool caseSensitive) const
{
    return mPage ? Sibling(mPage->FastFind(mId, name, typeInfo.mPage, caseSensitive)) : kNone;
}

KZelPropertyHandle KZelPropertyHandle::Find(const char* path, const char* separators, bool caseSensitive) const
{
    // Each character of separators splits the path: "A/B.C" with "/." finds child A, then B under
    // it, then C. A missing step gives {page, -1}, and null or empty separators make the whole
    // path one name.
    return mPage ? Sibling(mPage->Find(mId, path, nullptr, caseSensitive, separators)) : kNone;
}

KZelPropertyHandle KZelPropertyHandle::Find(const char* path, const char* separators,
                                            const KZelPropertyHandle& typeInfo, bool caseSensitive) const
{
    // The type is checked for the last name of the path only; the steps before it match by name
    // alone.
    return mPage ? Sibling(mPage->Find(mId, path, typeInfo.mPage, caseSensitive, separators)) : kNone;
}

void KZelPropertyHandle::BeginCreateOrFindProperty()
{
    // While the scope is open, case-sensitive searches on the page can use its name cache. Scopes
    // do not nest: a second begin is ignored, so the first end closes the scope, and an end
    // without a begin does nothing.
    if (mPage)
        mPage->BeginCreateOrFindProperty();
}

void KZelPropertyHandle::EndCreateOrFindProperty()
{
    if (mPage)
        mPage->EndCreateOrFindProperty();
}

// ---------------------------------------------------------------------------------------
// Connections

bool KZelPropertyHandle::ConnectSrc(const KZelPropertyHandle& src, kZelConnectionType type)
{
    return mPage && mPage->ConnectSrc(mId, src.mPage, src.mId, type);
}

bool KZelPropertyHandle::ConnectDst(const KZelPropertyHandle& dst, kZelConnectionType type)
{
    // Connections are made from the destination's side, so the roles swap: a.ConnectDst(b) does
    // what b.ConnectSrc(a) does. The call runs on dst's page, which is why that page must exist
    // too.
    return mPage && dst.mPage && dst.mPage->ConnectSrc(dst.mId, mPage, mId, type);
}

bool KZelPropertyHandle::DisconnectSrc(const KZelPropertyHandle& src)
{
    return mPage && mPage->DisconnectSrc(mId, src.mPage, src.mId);
}

bool KZelPropertyHandle::DisconnectDst(const KZelPropertyHandle& dst)
{
    return mPage && dst.mPage && dst.mPage->DisconnectSrc(dst.mId, mPage, mId);
}

bool KZelPropertyHandle::MoveSrc(int from, int to) { return mPage && mPage->MoveSrc(mId, from, to); }
bool KZelPropertyHandle::MoveDst(int from, int to) { return mPage && mPage->MoveDst(mId, from, to); }

bool KZelPropertyHandle::IsConnectedSrc(const KZelPropertyHandle& src) const
{
    return mPage && mPage->IsConnectedSrc(mId, src.mPage, src.mId);
}

bool KZelPropertyHandle::IsConnectedDst(const KZelPropertyHandle& dst) const
{
    return mPage && dst.mPage && dst.mPage->IsConnectedSrc(dst.mId, mPage, mId);
}

int KZelPropertyHandle::GetSrcCount(KZelConnectionPointFilter* filter) const
{
    return mPage ? mPage->GetSrcCount(mId, filter) : 0;
}

int KZelPropertyHandle::GetDstCount(KZelConnectionPointFilter* filter) const
{
    return mPage ? mPage->GetDstCount(mId, filter) : 0;
}

KZelPropertyHandle KZelPropertyHandle::GetSrc(KZelConnectionPointFilter* filter, int index) const
{
    // The source may lie on another page, so Sibling cannot build the result; the page fills in
    // both fields, and without a page the handle stays {null, -1}.
    KZelPropertyHandle other;
    if (mPage)
        mPage->GetSrc(mId, index, filter, &other.mPage, &other.mId);
    return other;
}

KZelPropertyHandle KZelPropertyHandle::GetDst(KZelConnectionPointFilter* filter, int index) const
{
    KZelPropertyHandle other;
    if (mPage)
        mPage->GetDst(mId, index, filter, &other.mPage, &other.mId);
    return other;
}

void KZelPropertyHandle::ClearConnectCache()
{
    if (mPage)
        mPage->ClearConnectCache(mId);
}

void KZelPropertyHandle::WipeAllConnections()
{
    if (mPage)
        mPage->WipeAllConnections(mId);
}

// ---------------------------------------------------------------------------------------
// Owner and references

void KZelPropertyHandle::SetPageDataPtr(void* data)
{
    // The pointer belongs to the page, so every handle on it sees the change, whatever its id.
    if (mPage)
        mPage->SetDataPtr(data);
}

void* KZelPropertyHandle::GetPageDataPtr() const { return mPage ? mPage->GetDataPtr() : nullptr; }

bool KZelPropertyHandle::IsAReferenceTo() const { return GetReferenceTo() != nullptr; }

void* KZelPropertyHandle::GetReferenceTo() const
{
    // Only the nearest page of the instance-of chain is asked. Null can mean that this page is no
    // instance or that the page above it has no owner.
    const KZelPropertyPage* instanceOf = mPage ? mPage->GetInstanceOf() : nullptr;
    return instanceOf ? instanceOf->GetDataPtr() : nullptr;
}

bool KZelPropertyHandle::IsReferencedBy() const { return GetReferencedByCount() > 0; }

int KZelPropertyHandle::GetReferencedByCount() const { return mPage ? mPage->GetInstances().GetCount() : 0; }

void* KZelPropertyHandle::GetReferencedBy(int index) const
{
    // This test also guards the use of mPage below, because the count is 0 without a page.
    if (index < 0 || index >= GetReferencedByCount())
        return nullptr;
    // The owner may itself be null. Indexes are not stable: when an instance goes, the last one
    // takes its place, so of three instances the one at 2 moves to 0 when the first is destroyed.
    return mPage->GetInstances().GetAt(index)->GetDataPtr();
}

} // namespace zelsdk_2012_0
