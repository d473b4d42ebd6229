// The documents, library and implementations an object belongs to: destination objects of
// those classes. A document is carried down to what the object owns.

#include "assets/kzellibrary.h"
#include "object/kzeldeferredwork.h"
#include "object/kzelobject.h"
#include "object/kzelobjectfilter.h"
#include "object/kzelpropertyentry.h"
#include "object/kzelpropertypage.h"
#include "object/kzelrootobject.h"
#include "scene/kzelscene.h"
#include "shading/kzelimplementation.h"

#include <unordered_set>
#include <vector>

namespace zelsdk_2012_0 {

KZelObject* RootObjectOf(const KZelProperty& end, const kZelClassId& classId)
{
    if (!end.IsValid() || !end.IsRoot())
        return nullptr;
    KZelObject* object = end.GetZelObject();
    return object && object->IsRuntime(classId) ? object : nullptr;
}

namespace {

/// The first destination object of the class, as the class criteria would find it. Asked of
/// every object joining a document and of every object written: read straight from the
/// connections, it leaves no filtered view behind to keep in step and to free.
KZelObject* FirstDstObjectOf(const KZelProperty& root, const kZelClassId& classId)
{
    const KZelPropertyHandle& handle = root.GetPropertyHandle();
    const int count = handle.GetDstCount(nullptr);
    for (int i = 0; i < count; ++i) {
        if (KZelObject* object = RootObjectOf(KZelProperty(handle.GetDst(nullptr, i)), classId))
            return object;
    }
    return nullptr;
}

} // namespace

KZelDocument* KZelObject::GetDocument() const
{
    return static_cast<KZelDocument*>(FirstDstObjectOf(mRootProperty, KZelDocument::ClassId));
}

KZelScene* KZelObject::GetScene() const
{
    return static_cast<KZelScene*>(FirstDstObjectOf(mRootProperty, KZelScene::ClassId));
}

KZelLibrary* KZelObject::GetParentLibrary() const
{
    return static_cast<KZelLibrary*>(FirstDstObjectOf(mRootProperty, KZelLibrary::ClassId));
}

KZelDocument* KZelObject::GetRootDocument() const
{
    KZelDocument* document = GetDocument();
    if (!document)
        return Is(KZelDocument::ClassId) ? static_cast<KZelDocument*>(const_cast<KZelObject*>(this)) : nullptr;
    // Walked in a loop, not a recursion: nesting may be deep, and documents may hold each
    // other in a circle.
    std::unordered_set<const KZelObject*> seen{this, document};
    for (KZelDocument* outer = document->GetDocument(); outer; outer = outer->GetDocument()) {
        if (!seen.insert(outer).second)
            break;
        document = outer;
    }
    return document;
}

KZelPeripheral* KZelObject::GetPeripheral()
{
    KZelDocument* document = GetDocument();
    return document ? document->GetPeripheral() : nullptr;
}

KZelDocument* KZelObject::DocumentOfRoot(const KZelProperty* property)
{
    if (!property || !property->IsRoot())
        return nullptr;
    KZelObject* object = property->GetZelObject();
    if (!object)
        return nullptr;
    return object->Is(KZelDocument::ClassId) ? static_cast<KZelDocument*>(object) : object->GetDocument();
}

namespace {

void Adopt(KZelObject* object, KZelDocument* document)
{
    if (!object || object->GetDocument())
        return;
    // Past a fixed depth the next level waits for the outermost call.
    if (KZelChainScope::TooDeep())
        KZelDeferSetDocument(object, document);
    else
        object->SetDocument(document);
}

/// Adopts the objects among the property's sources, read straight from its connections as
/// the object criteria would find them: a view made here would be kept in step with every
/// later connection and freed with the object, for a walk done once.
void AdoptSourceObjects(const KZelProperty& property, KZelDocument* document)
{
    const KZelPropertyHandle& handle = property.GetPropertyHandle();
    const int count = handle.GetSrcCount(nullptr);
    for (int i = 0; i < count; ++i) {
        if (KZelObject* object = RootObjectOf(KZelProperty(handle.GetSrc(nullptr, i)), KZelObject::ClassId))
            Adopt(object, document);
    }
}

} // namespace

void KZelObject::SetDocument(KZelDocument* document)
{
    KZelDocument* current = GetDocument();
    if (!document) {
        if (current)
            DisconnectDstObject(current);
        return;
    }
    if (current && current != document)
        return;
    // A document is never its own document.
    if (static_cast<KZelObject*>(document) == this)
        return;
    // The document found is one of the destinations already.
    if (current != document && !IsConnectedDstObject(document))
        ConnectDstObject(document, eZelConnectionNone);

    const KZelChainScope level;
    AdoptSourceObjects(mRootProperty, document);
    // Only a property with connections of its own can have sources: the page's connected
    // properties, in id order, are the walk of every property without visiting the hundred-odd
    // a node has. Each is read again when its turn comes.
    const KZelPropertyHandle& root = mRootProperty.GetPropertyHandle();
    KZelPropertyPage* page = root.GetPage();
    if (!page)
        return;
    // Most objects have a handful: those stay off the heap, as every joining asks again.
    struct Ids
    {
        enum { kInline = 16 };
        int mInline[kInline];
        std::vector<int> mMore;
        int mCount = 0;
        const KZelPropertyPage* mPage;
        int mRoot;
    } found;
    found.mPage = page;
    found.mRoot = root.GetId();
    page->VisitConnectedItems([](KZelPropertyConnect* item, void* context) {
        auto& ids = *static_cast<Ids*>(context);
        const int id = item->GetPropertyId();
        if (id == ids.mRoot || !ids.mPage->IsDescendentOf(id, ids.mRoot))
            return;
        if (ids.mCount == Ids::kInline)
            ids.mMore.assign(ids.mInline, ids.mInline + Ids::kInline);
        if (ids.mCount >= Ids::kInline)
            ids.mMore.push_back(id);
        else
            ids.mInline[ids.mCount] = id;
        ++ids.mCount;
    }, &found);
    const int idCount = found.mCount;
    const int* ids = idCount > Ids::kInline ? found.mMore.data() : found.mInline;
    for (int n = 0; n < idCount; ++n) {
        const int id = ids[n];
        AdoptSourceObjects(KZelProperty(KZelPropertyHandle(page, id)), document);
    }
}

// ---------------------------------------------------------------------------------------
// Implementations

bool KZelObject::AddImplementation(KZelImplementation* implementation)
{
    return ConnectDstObject(implementation, eZelConnectionNone);
}

bool KZelObject::RemoveImplementation(KZelImplementation* implementation)
{
    if (implementation && GetDefaultImplementation() == implementation)
        SetDefaultImplementationSlot(nullptr);
    return DisconnectDstObject(implementation);
}

bool KZelObject::SetDefaultImplementation(KZelImplementation* implementation)
{
    if (!implementation || !IsConnectedDstObject(implementation))
        return false;
    SetDefaultImplementationSlot(implementation);
    return true;
}

int KZelObject::GetImplementationCount(const KZelImplementationFilter* filter) const
{
    const int count = GetDstObjectCount(KZelImplementation::ClassId);
    if (!filter)
        return count;
    int matched = 0;
    for (int i = 0; i < count; ++i) {
        if (filter->Match(GetDstObject(KZelImplementation::ClassId, i)))
            ++matched;
    }
    return matched;
}

KZelImplementation* KZelObject::GetImplementation(int index, const KZelImplementationFilter* filter) const
{
    if (index < 0)
        return nullptr;
    const int count = GetDstObjectCount(KZelImplementation::ClassId);
    for (int i = 0, matched = 0; i < count; ++i) {
        KZelObject* candidate = GetDstObject(KZelImplementation::ClassId, i);
        if (filter && !filter->Match(candidate))
            continue;
        if (matched++ == index)
            return static_cast<KZelImplementation*>(candidate);
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Url

KString KZelObject::GetUrl() const
{
    const KZelProperty url = FindProperty("Url", true);
    KString value;
    if (!url.IsValid() || !url.Get(&value, eZelTypeString))
        return KString();
    return value;
}

bool KZelObject::SetUrl(char* url)
{
    KZelProperty property = FindProperty("Url", true);
    if (!property.IsValid())
        return false;
    const KString value(url);
    property.Set(&value, eZelTypeString, true);
    return true;
}

} // namespace zelsdk_2012_0
