// The document an object belongs to: its first destination object of the document class,
// carried down to what the object owns.

#include "object/kzelobject.h"
#include "scene/kzelscene.h"

namespace zelsdk_2012_0 {

KZelDocument* KZelObject::GetDocument() const
{
    return static_cast<KZelDocument*>(GetDstObject(KZelDocument::ClassId, 0));
}

KZelScene* KZelObject::GetScene() const { return static_cast<KZelScene*>(GetDstObject(KZelScene::ClassId, 0)); }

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
    if (object && !object->GetDocument())
        object->SetDocument(document);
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
    if (!IsConnectedDstObject(document))
        ConnectDstObject(document, eZelConnectionNone);

    const int sources = GetSrcObjectCount();
    for (int i = 0; i < sources; ++i)
        Adopt(GetSrcObject(i), document);
    for (KZelProperty property = GetFirstProperty(); property.IsValid(); property = GetNextProperty(property)) {
        const int count = property.GetSrcObjectCount();
        for (int i = 0; i < count; ++i)
            Adopt(property.GetSrcObject(i), document);
    }
}

} // namespace zelsdk_2012_0
