/*
 * Implements a document: a collection that also tracks root members, animation stacks, take infos,
 * a document info and its references to other documents. Root members are connections to the Roots
 * property, while the take infos are plain allocations that the document frees itself. The
 * document info is an object of the manager, held through a watch and destroyed when replaced. The
 * reference queries go through Gather, which empties the output and runs one recursive walk over
 * members and nested documents, guarded by a list of documents already seen.
 */
#include "scene/kzeldocument.h"

#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzeltakeinfo.h"

#include <algorithm>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// Handed to mError with eErrorCount as its length, so the table needs one message for each error
// code, in the order of the codes.
const char* kDocumentErrors[] = {
    "Take error.",
    "KZel object is null.",
    "KZel object is already owned by the Document.",
    "KZel object does not belong to the Document.",
    "There is no Off-load peripheral associated to the Document.",
    "Failed to off-load one or more objects.",
};

/// The documents already walked: sub-documents may hold each other in a circle.
using Walked = std::vector<const KZelDocument*>;

// The document is recorded before its members are walked. If A holds B and B holds A, the second
// arrival at A gives false and the recursion stops.
bool FirstVisit(Walked& walked, const KZelDocument* document)
{
    if (std::find(walked.begin(), walked.end(), document) != walked.end())
        return false;
    walked.push_back(document);
    return true;
}

// Null items are dropped here, so the walks can pass on a lookup's result untested.
template <typename T>
void AddOnce(KArrayTemplate<T*>& array, T* item)
{
    if (item)
        array.AddUnique(item);
}

/// What the object refers to, when that belongs to a document.
KZelDocument* DocumentOfTarget(const KZelObject* object)
{
    const KZelObject* target = object->GetReferenceTo();
    return target ? target->GetDocument() : nullptr;
}

// Adds the documents that the members' references lead to, descending into members that are
// documents themselves. The document's own reference is looked up last.
void CollectReferencedDocuments(const KZelDocument* document, KArrayTemplate<KZelDocument*>& out, Walked& walked)
{
    if (!FirstVisit(walked, document))
        return;
    for (int i = 0; i < document->GetSrcObjectCount(); ++i) {
        const KZelObject* source = document->GetSrcObject(i);
        if (!source)
            continue;
        AddOnce(out, DocumentOfTarget(source));
        if (const KZelDocument* sub = KZelCheckedCast<KZelDocument>(const_cast<KZelObject*>(source)))
            CollectReferencedDocuments(sub, out, walked);
    }
    AddOnce(out, DocumentOfTarget(document));
}

// The reverse walk: it asks each member who refers to it and adds the documents of those objects,
// then does the same for the document itself.
void CollectReferencingDocuments(const KZelDocument* document, KArrayTemplate<KZelDocument*>& out, Walked& walked)
{
    if (!FirstVisit(walked, document))
        return;
    for (int i = 0; i < document->GetSrcObjectCount(); ++i) {
        const KZelObject* source = document->GetSrcObject(i);
        if (!source)
            continue;
        for (int r = 0; r < source->GetReferencedByCount(); ++r) {
            if (const KZelObject* referencing = source->GetReferencedBy(r))
                AddOnce(out, referencing->GetDocument());
        }
        if (const KZelDocument* sub = KZelCheckedCast<KZelDocument>(const_cast<KZelObject*>(source)))
            CollectReferencingDocuments(sub, out, walked);
    }
    for (int r = 0; r < document->GetReferencedByCount(); ++r) {
        const KZelObject* referencing = document->GetReferencedBy(r);
        KZelDocument* owner = referencing ? referencing->GetDocument() : nullptr;
        // References to the document from its own direct members are left out.
        if (owner != document)
            AddOnce(out, owner);
    }
}

/// The target of object when it belongs to document.
KZelObject* TargetIn(const KZelObject* object, const KZelDocument* document)
{
    KZelObject* target = object->GetReferenceTo();
    // Only the target's immediate document counts; a target in a document nested inside this one
    // gives null.
    return target && target->GetDocument() == document ? target : nullptr;
}

// The walk goes down through document and its nested documents, while to stays the same at every
// level.
void CollectReferencedObjects(const KZelDocument* document, const KZelDocument* to, KArrayTemplate<KZelObject*>& out,
                              Walked& walked)
{
    if (!FirstVisit(walked, document))
        return;
    for (int i = 0; i < document->GetSrcObjectCount(); ++i) {
        const KZelObject* source = document->GetSrcObject(i);
        if (!source)
            continue;
        AddOnce(out, TargetIn(source, to));
        if (const KZelDocument* sub = KZelCheckedCast<KZelDocument>(const_cast<KZelObject*>(source)))
            CollectReferencedObjects(sub, to, out, walked);
    }
    AddOnce(out, TargetIn(document, to));
}

// Here the tree walked is that of from, and document stays fixed as the one referred to.
void CollectReferencingObjects(const KZelDocument* document, const KZelDocument* from,
                               KArrayTemplate<KZelObject*>& out, Walked& walked)
{
    if (!FirstVisit(walked, from))
        return;
    for (int i = 0; i < from->GetSrcObjectCount(); ++i) {
        KZelObject* source = from->GetSrcObject(i);
        if (!source)
            continue;
        if (TargetIn(source, document))
            AddOnce(out, source);
        if (const KZelDocument* sub = KZelCheckedCast<KZelDocument>(source))
            CollectReferencingObjects(document, sub, out, walked);
    }
    // The loop above finds references to objects inside document. References to document itself
    // are found from its own side, keeping those held by direct members of from.
    for (int r = 0; r < document->GetReferencedByCount(); ++r) {
        KZelObject* referencing = document->GetReferencedBy(r);
        if (referencing && referencing->GetDocument() == from)
            AddOnce(out, referencing);
    }
}

/// The output emptied, then filled by one walk; the count. A null walk leaves it empty.
template <typename T, typename Walk, typename... Documents>
int Gather(KArrayTemplate<T*>& out, Walk walk, Documents... documents)
{
    out.Clear();
    // A call without documents comes with nullptr as its walk. The branch is then discarded at
    // compile time, since a null pointer constant could not be called.
    if constexpr (sizeof...(Documents) > 0) {
        // A fresh list for each query, so one query's visits do not cut another's walk short.
        Walked walked;
        walk(documents..., out, walked);
    }
    return out.GetCount();
}

} // namespace

KZelDocument::KZelDocument(KZelSdkManager& manager, const char* name)
    : KZelObjectClass<KZelDocument, KZelCollection>(manager, name), mError(kDocumentErrors, eErrorCount)
{
}

bool KZelDocument::ConstructProperties(bool forceSet)
{
    // Root members are the sources connected to this one property, which sets them apart from the
    // other members.
    Roots = KZelProperty::Create(this, DTReferenceObject, "SourceObject", "", true, nullptr);
    Roots.ModifyFlag(ZelPropertyFlags::eZelNoFlag, true);
    ActiveAnimStackName = KZelProperty::Create(this, DTString, "ActiveAnimStackName", "", true, nullptr);
    ActiveAnimStackName.ModifyFlag(ZelPropertyFlags::eZelNoFlag, true);
    // The properties stay with each document: its root members are its own connections.
    return KZelCollection::ConstructProperties(forceSet);
}

void KZelDocument::Construct(const KZelObject* from)
{
    KZelCollection::Construct(from);
    KZelDocumentInfo* info = KZelDocumentInfo::Create(GetZelSdkManager(), "");
    mDocumentInfo.Set(info);
    // The cast gives null for a null from as well as for an object that is not a document; the new
    // info then keeps its initial state.
    const KZelDocument* source = dynamic_cast<const KZelDocument*>(from);
    if (info && source && source->GetDocumentInfo())
        info->Copy(*source->GetDocumentInfo());
}

// Take infos and document info go while the document is still whole, and the base destruction
// comes last.
void KZelDocument::Destruct(bool recursive, bool dependents)
{
    DeleteTakeInfos();
    SetDocumentInfo(nullptr);
    KZelCollection::Destruct(recursive, dependents);
}

void KZelDocument::DeleteTakeInfos()
{
    while (mTakeInfos.GetCount() > 0)
        ZelSdkFreeObject(mTakeInfos.RemoveLast());
}

// No new info is made here, so the document has none until SetDocumentInfo gives it one.
void KZelDocument::Clear()
{
    SetDocumentInfo(nullptr);
    KZelCollection::Clear();
}

KZelObject& KZelDocument::Copy(const KZelObject& other)
{
    // The static_cast below relies on this check having turned away objects of other types.
    if (!Copyable(other))
        return *this;
    KZelCollection::Copy(other);
    const KZelDocument& source = static_cast<const KZelDocument&>(other);
    mPeripheral = source.mPeripheral;
    ActiveAnimStackName.Set(source.ActiveAnimStackName.Get());
    DeleteTakeInfos();
    for (int i = 0; i < source.mTakeInfos.GetCount(); ++i) {
        // Each document frees its own take infos, so they are duplicated and not shared.
        KZelTakeInfo* copy = ZelSdkAllocObject<KZelTakeInfo>(*source.mTakeInfos.GetAt(i));
        // On failure the array does not hold the copy, so it is freed here. Copying stops, and the
        // document keeps the take infos copied so far.
        if (!copy || mTakeInfos.Add(copy) < 0) {
            ZelSdkFreeObject(copy);
            break;
        }
    }
    return *this;
}

// Makes two links, one to the collection and one to Roots; RootRootRemoveMember undoes both.
void KZelDocument::AddRootMember(KZelObject* member)
{
    AddMember(member);
    if (member)
        Roots.ConnectSrcObject(member);
}

void KZelDocument::RootRootRemoveMember(KZelObject* member)
{
    RemoveMember(member);
    if (member)
        Roots.DisconnectSrcObject(member);
}

// Judged by the connection to Roots alone, as are the count and lookup methods below: being a
// plain member is not enough.
bool KZelDocument::IsRootMember(KZelObject* member) const { return Roots.IsConnectedSrcObject(member); }

int KZelDocument::GetRootMemberCount() const { return Roots.GetSrcObjectCount(); }

int KZelDocument::GetRootMemberCount(KZelCriteria criteria) const { return Roots.GetSrcObjectCount(criteria); }

KZelObject* KZelDocument::GetRootMember(int index) const { return Roots.GetSrcObject(index); }

KZelObject* KZelDocument::GetRootMember(KZelCriteria criteria, int index) const
{
    return Roots.GetSrcObject(criteria, index);
}

// Climbs from this document to its owners and puts each one in front. For C inside B inside A, the
// path grows from C to B, C and then A, B, C. Without firstCall, the entries already in path stay
// behind the new ones.
void KZelDocument::GetDocumentPathToRootDocument(KArrayTemplate<KZelDocument*>& path, bool firstCall) const
{
    if (firstCall)
        path.Clear();
    Walked walked;
    // The visit check ends the climb when documents own each other in a circle.
    for (const KZelDocument* document = this; document && FirstVisit(walked, document);
         document = document->GetDocument())
        path.InsertAt(0, const_cast<KZelDocument*>(document));
}

KString KZelDocument::GetPathToRootDocument() const
{
    KArrayTemplate<KZelDocument*> path;
    GetDocumentPathToRootDocument(path, true);
    KString text;
    for (int i = 0; i < path.GetCount(); ++i) {
        // The separator waits for some text, so a root with an empty name adds no leading "::": an
        // unnamed root holding "B" gives "B".
        if (!text.IsEmpty())
            text += "::";
        text += path.GetAt(i)->GetNameOnly();
    }
    return text;
}

// The document takes charge of info: it will be destroyed when another one is set, on Clear or on
// destruction.
void KZelDocument::SetDocumentInfo(KZelDocumentInfo* info)
{
    KZelDocumentInfo* previous = mDocumentInfo.Get();
    // Setting the info already held must stop here, or the object being set would be the one
    // destroyed.
    if (info == previous)
        return;
    // The manager may destroy the object first (it owns every object): the watch forgets it.
    mDocumentInfo.Set(info);
    if (previous)
        previous->Destroy();
}

// Counts the objects whose content changed. A result of 1 counts, 0 records an error and the loop
// goes on, and other results do neither. Results of 1, 0 and 1 return 2 with
// eObjectPeripheralFailure recorded. An empty document returns 0 before the peripheral is looked
// at, so it reports no error.
int KZelDocument::ChangeContent(bool unload)
{
    const int count = GetSrcObjectCount();
    if (count == 0)
        return 0;
    if (!mPeripheral) {
        mError.SetLastError(eMissingPeripheral, "");
        return 0;
    }
    int changed = 0;
    // The count is asked for again on each pass, so the loop follows changes that loading or
    // unloading makes to the connections.
    for (int i = 0; i < GetSrcObjectCount(); ++i) {
        KZelObject* object = GetSrcObject(i);
        if (!object)
            continue;
        const int result = unload ? object->ContentUnload() : object->ContentLoad();
        if (result == 0)
            mError.SetLastError(eObjectPeripheralFailure, "");
        else if (result == 1)
            ++changed;
    }
    return changed;
}

int KZelDocument::UnloadContent() { return ChangeContent(true); }

int KZelDocument::LoadContent() { return ChangeContent(false); }

bool KZelDocument::CreateAnimStack(const char* name)
{
    if (!name) {
        mError.SetLastErrorID(eKZelObjectIsNull);
        return false;
    }
    // Stack names have to be unique, because RemoveAnimStack and SetTakeInfo find a stack by name
    // and take the first match.
    if (FindSrcObject(KZelAnimStack::ClassId, name, 0)) {
        mError.SetLastError(eTakeError, KString("An AnimStack with this name already exists: ") + name);
        return false;
    }
    KZelAnimStack* stack = KZelAnimStack::Create(this, name);
    KZelAnimLayer* layer = stack ? KZelAnimLayer::Create(this, "Layer0") : nullptr;
    // The layer is null when either creation failed, so one test covers both.
    if (!layer) {
        mError.SetLastError(eTakeError, KString("Unable to create the the animation stack: ") + name);
        return false;
    }
    stack->AddMember(layer);
    return true;
}

// A null or unknown name gives false without recording an error.
bool KZelDocument::RemoveAnimStack(const char* name)
{
    KZelObject* stack = name ? FindSrcObject(KZelAnimStack::ClassId, name, 0) : nullptr;
    if (!stack)
        return false;
    stack->Destroy();
    return true;
}

void KZelDocument::FillAnimStackNameArray(KArrayTemplate<KString*>& names)
{
    // The strings already in the array are freed, so they must come from the allocation hooks. The
    // caller frees the new ones the same way.
    while (names.GetCount() > 0)
        ZelSdkFreeObject(names.RemoveLast());
    for (int i = 0; i < GetSrcObjectCount(KZelAnimStack::ClassId); ++i) {
        const KZelObject* stack = GetSrcObject(KZelAnimStack::ClassId, i);
        // A null stack still gets an entry, an empty name, so positions in the array match the
        // stack indices.
        KString* name = ZelSdkAllocObject<KString>(stack ? stack->GetName() : "");
        // When memory runs out the list just ends early, with the names gathered so far.
        if (!name || names.Add(name) < 0) {
            ZelSdkFreeObject(name);
            return;
        }
    }
}

bool KZelDocument::FindTakeName(const KString& name)
{
    KArrayTemplate<KString*> names;
    FillAnimStackNameArray(names);
    bool found = false;
    for (int i = 0; i < names.GetCount() && !found; ++i)
        found = *names.GetAt(i) == name;
    // The array holds bare pointers, so the strings must be freed before it goes out of scope.
    while (names.GetCount() > 0)
        ZelSdkFreeObject(names.RemoveLast());
    return found;
}

// Returns the document's own record, not a copy. It is freed when the document is destroyed or
// copied over.
KZelTakeInfo* KZelDocument::GetTakeInfo(const KString& name) const
{
    for (int i = 0; i < mTakeInfos.GetCount(); ++i) {
        if (mTakeInfos.GetAt(i)->mName == name)
            return mTakeInfos.GetAt(i);
    }
    return nullptr;
}

bool KZelDocument::SetTakeInfo(const KZelTakeInfo& info)
{
    // A take info is accepted only for an existing animation stack of the same name; otherwise
    // nothing is stored.
    if (!FindTakeName(info.mName))
        return false;
    KZelTakeInfo* stored = GetTakeInfo(info.mName);
    // An existing record is overwritten in place, so pointers handed out by GetTakeInfo stay valid
    // and show the new values.
    if (stored) {
        *stored = info;
    } else {
        stored = ZelSdkAllocObject<KZelTakeInfo>(info);
        if (!stored || mTakeInfos.Add(stored) < 0) {
            ZelSdkFreeObject(stored);
            return false;
        }
    }
    // The stack is reset from the stored record, after that record has been brought up to date.
    if (KZelAnimStack* stack = KZelCheckedCast<KZelAnimStack>(FindSrcObject(KZelAnimStack::ClassId, info.mName, 0)))
        stack->Reset(stored);
    return true;
}

int KZelDocument::GetReferencedDocuments(KArrayTemplate<KZelDocument*>& documents) const
{
    return Gather(documents, CollectReferencedDocuments, this);
}

int KZelDocument::GetReferencingDocuments(KArrayTemplate<KZelDocument*>& documents) const
{
    return Gather(documents, CollectReferencingDocuments, this);
}

int KZelDocument::GetReferencedObjects(const KZelDocument* toDocument, KArrayTemplate<KZelObject*>& objects) const
{
    // A null document gives an emptied array and 0.
    return toDocument ? Gather(objects, CollectReferencedObjects, this, toDocument) : Gather(objects, nullptr);
}

int KZelDocument::GetReferencingObjects(const KZelDocument* fromDocument, KArrayTemplate<KZelObject*>& objects) const
{
    // The walk receives this document as the one referred to and searches the tree of
    // fromDocument.
    return fromDocument ? Gather(objects, CollectReferencingObjects, this, fromDocument) : Gather(objects, nullptr);
}

// Moves the document to another owner, leaving the current one first; null only leaves.
void KZelDocument::SetDocument(KZelDocument* document)
{
    KZelDocument* current = GetDocument();
    // Joining the same document again would leave it and come back, and the connection
    // events would ask for that again without end.
    if (current == document)
        return;
    if (current)
        DisconnectDstObject(current);
    if (document && !IsConnectedDstObject(document))
        ConnectDstObject(document);
}

// Refuses a request to connect a source already connected to the root property, which keeps a
// member from being connected twice. Both property pointers are tested before use, and other
// events go on to the collection.
bool KZelDocument::ConnecNotify(const KZelConnectEvent& event)
{
    const KZelProperty* src = event.GetSrc();
    const KZelProperty* dst = event.GetDst();
    if (event.GetType() == eZelConnectAsk && event.GetDirection() == eZelDirectionSrc && dst &&
        *dst == GetRootProperty() && src && GetRootProperty().IsConnectedSrcProperty(*src))
        return false;
    return KZelCollection::ConnecNotify(event);
}

} // namespace zelsdk_2012_0
