// Connections between properties, kept per page: unlike infos, values and flags they are
// never read through the instance-of chain.

#include "object/kzelpropertypage.h"

namespace zelsdk_2012_0 {

// Links a property of one page to a property of another, keeping an item at both ends. Connecting
// creates missing items on demand, while the other calls work only with items already there and
// answer false, zero or nothing without one. The calls that connect, disconnect or test from the
// destination side swap the roles and run the matching source call on the other page, so one body
// serves both directions. An edit reports the change on each page it touches before it alters the
// connection.
KZelPropertyConnect* KZelPropertyPage::FindOwnConnect(int id) const
{
    // A connect item found farther along the chain is never this page's: no need to walk it.
    const KZelPropertyEntryMap::RecordType* record = mEntryMap.Find(id);
    // The null pointer carries no data; its type selects which kind of item Get returns.
    const KZelPropertyConnect* none = nullptr;
    return record ? record->GetValue()->Get(none) : nullptr;
}

// An entry that only inherited a connect item gets a new, empty one.
KZelPropertyConnect* KZelPropertyPage::MakeOwnConnect(int id)
{
    // Every connection after a property's first finds its item here, without the chain walk.
    if (KZelPropertyConnect* own = FindOwnConnect(id))
        return own;
    // The entry must be this page's own before an item is set in it; otherwise the item would land
    // in the entry of a page farther along the chain.
    KZelPropertyEntry* entry = ChangePropertyEntryState(id, eZelLocal);
    if (!entry)
        return nullptr;
    const KZelPropertyConnect* none = nullptr;
    KZelPropertyConnect* connect = entry->Get(none);
    if (!connect) {
        connect = KZelPropertyConnect::Create(this, id);
        if (connect)
            entry->Set(connect);
    }
    return connect;
}

bool KZelPropertyPage::ConnectSrc(int id, KZelPropertyPage* srcPage, int srcId, kZelConnectionType type)
{
    // Both ends are checked before any item is made, so a missing property leaves no empty item
    // behind on the other page. An inherited entry passes, since it can still be made local.
    if (!srcPage || !GetPropertyEntry(id) || !srcPage->GetPropertyEntry(srcId))
        return false;
    KZelPropertyConnect* destination = MakeOwnConnect(id);
    KZelPropertyConnect* source = srcPage->MakeOwnConnect(srcId);
    if (!destination || !source)
        return false;
    // Both pages are told, because both ends change. This comes before the link itself, so the
    // pages count as changed even if the items then refuse to connect.
    NoteChange();
    srcPage->NoteChange();
    ClassDefaultChanged();
    srcPage->ClassDefaultChanged();
    return destination->ConnectSrc(source, type);
}

bool KZelPropertyPage::ConnectDst(int id, KZelPropertyPage* dstPage, int dstId, kZelConnectionType type)
{
    // This page becomes the source, so the destination's page does the work and its result is
    // returned.
    return dstPage && dstPage->ConnectSrc(dstId, this, id, type);
}

bool KZelPropertyPage::DisconnectSrc(int id, KZelPropertyPage* srcPage, int srcId)
{
    // Only existing items are looked up: without one at either end there is no link to undo, and
    // none should be created for that.
    KZelPropertyConnect* destination = FindOwnConnect(id);
    KZelPropertyConnect* source = srcPage ? srcPage->FindOwnConnect(srcId) : nullptr;
    if (!destination || !source)
        return false;
    NoteChange();
    srcPage->NoteChange();
    ClassDefaultChanged();
    srcPage->ClassDefaultChanged();
    return destination->DisconnectSrc(source);
}

bool KZelPropertyPage::DisconnectDst(int id, KZelPropertyPage* dstPage, int dstId)
{
    return dstPage && dstPage->DisconnectSrc(dstId, this, id);
}

bool KZelPropertyPage::MoveSrc(int id, int from, int to)
{
    KZelPropertyConnect* destination = FindOwnConnect(id);
    // A property that never got an item has no order to change, so the page is not marked as
    // changed.
    if (!destination)
        return false;
    NoteChange();
    ClassDefaultChanged();
    return destination->GetConnectionPoint().MoveSrcAt(from, to);
}

bool KZelPropertyPage::MoveDst(int id, int from, int to)
{
    KZelPropertyConnect* source = FindOwnConnect(id);
    if (!source)
        return false;
    NoteChange();
    ClassDefaultChanged();
    return source->GetConnectionPoint().MoveDstAt(from, to);
}

bool KZelPropertyPage::IsConnectedSrc(int id, KZelPropertyPage* srcPage, int srcId) const
{
    const KZelPropertyConnect* destination = FindOwnConnect(id);
    KZelPropertyConnect* source = srcPage ? srcPage->FindOwnConnect(srcId) : nullptr;
    return destination && source && destination->IsConnectedSrc(source);
}

bool KZelPropertyPage::IsConnectedDst(int id, KZelPropertyPage* dstPage, int dstId) const
{
    // The cast only fits the parameter type: the call does no more than look up this page's item.
    return dstPage && dstPage->IsConnectedSrc(dstId, const_cast<KZelPropertyPage*>(this), id);
}

KArrayTemplate<KZelPropertyConnect*> KZelPropertyPage::GetConnectedItems() const
{
    KArrayTemplate<KZelPropertyConnect*> items;
    // A lambda without captures converts to a plain function pointer, so the array has to travel
    // through context.
    VisitConnectedItems([](KZelPropertyConnect* item, void* context) {
        static_cast<KArrayTemplate<KZelPropertyConnect*>*>(context)->Add(item);
    }, &items);
    return items;
}

void KZelPropertyPage::VisitConnectedItems(void (*visit)(KZelPropertyConnect* item, void* context), void* context) const
{
    // The table holds this page's own entries in id order; an item found in one is this page's.
    const KZelPropertyConnect* none = nullptr;
    // The successor is read after visit returns, so visit must not remove the current record from
    // this page.
    for (const KZelPropertyEntryMap::RecordType* record = mEntryMap.Minimum(); record; record = record->Successor()) {
        const int id = record->GetKey();
        const KZelPropertyEntry* entry = record->GetValue();
        KZelPropertyConnect* connect = entry->Get(none);
        // An entry with parent id -1 is passed over, except id 0, which may have that parent and
        // still be visited.
        if (!connect || (id != 0 && entry->GetParentId() == -1))
            continue;
        KZelConnectionPoint& point = connect->GetConnectionPoint();
        // Items without links are skipped: 0 sources and 1 destination is visited, 0 and 0 is not.
        if (point.GetSrcCount() + point.GetDstCount() > 0)
            visit(connect, context);
    }
}

int KZelPropertyPage::GetSrcCount(int id, KZelConnectionPointFilter* filter) const
{
    KZelPropertyConnect* connect = FindOwnConnect(id);
    return connect ? connect->GetSrcCount(filter) : 0;
}

int KZelPropertyPage::GetDstCount(int id, KZelConnectionPointFilter* filter) const
{
    KZelPropertyConnect* connect = FindOwnConnect(id);
    return connect ? connect->GetDstCount(filter) : 0;
}

namespace {

// Either output may be null when the caller does not need it. On false both are left untouched.
bool Report(const KZelPropertyConnect* other, KZelPropertyPage** page, int* id)
{
    if (!other)
        return false;
    if (page)
        *page = other->GetPage();
    if (id)
        *id = other->GetPropertyId();
    return true;
}

} // namespace

bool KZelPropertyPage::GetSrc(int id, int index, KZelConnectionPointFilter* filter, KZelPropertyPage** page,
                              int* srcId) const
{
    KZelPropertyConnect* connect = FindOwnConnect(id);
    return connect && Report(connect->GetSrc(filter, index), page, srcId);
}

bool KZelPropertyPage::GetDst(int id, int index, KZelConnectionPointFilter* filter, KZelPropertyPage** page,
                              int* dstId) const
{
    KZelPropertyConnect* connect = FindOwnConnect(id);
    return connect && Report(connect->GetDst(filter, index), page, dstId);
}

void KZelPropertyPage::ClearConnectCache(int id)
{
    if (KZelPropertyConnect* connect = FindPropertyItem<KZelPropertyConnect>(id))
        connect->ClearConnectCache();
}

void KZelPropertyPage::WipeAllConnections(int id)
{
    // Without an own item nothing is wiped and no change is reported.
    if (KZelPropertyConnect* connect = FindOwnConnect(id)) {
        NoteChange();
        ClassDefaultChanged();
        connect->WipeAllConnections();
    }
}

} // namespace zelsdk_2012_0
