// The version-6 writer's "Connections" section: every link that ends at a written object or
// one of its properties, and the documents the objects of sub-documents came from.

#include "fileio/kzel.h"
#include "formats/native/kzelwriterzel6impl.h"
#include "geometry/kzelsubdiv.h"
#include "scene/kzelconstraint.h"
#include "scene/kzelcontrolsetplug.h"
#include "scene/kzeldocument.h"
#include "scene/kzelnode.h"
#include "scene/kzelnodeattribute.h"
#include "scene/kzelscene.h"

#include <vector>

namespace zelsdk_2012_0 {

namespace {

bool Hidden(const KZelObject* object) { return object && object->GetObjectFlags(KZelObject::eZelObjectFlagInternal); }

/// Names the root node "Scene" for its life, then gives it its own name back.
class RootAsScene
{
public:
    explicit RootAsScene(KZelScene* scene) : mRoot(scene ? scene->GetRootNode() : nullptr)
    {
        if (!mRoot)
            return;
        mName = mRoot->GetName();
        mRoot->SetName("Scene");
    }
    ~RootAsScene()
    {
        if (mRoot)
            mRoot->SetName(mName.Buffer());
    }
    RootAsScene(const RootAsScene&) = delete;
    RootAsScene& operator=(const RootAsScene&) = delete;

private:
    KZelNode* mRoot;
    KString mName;
};

} // namespace

void KZelWriterZel6Impl::WriteConnections(KZelDocument* document)
{
    KZel& zel = *mZel;
    KZelWriteBanner(zel, " Object connections");
    zel.FieldWriteBegin("Connections");
    zel.FieldWriteBlockBegin();
    {
        KZelScene* scene = KZelCheckedCast<KZelScene>(document);
        RootAsScene root(scene);
        std::vector<KZelObject*> constraints;
        for (int i = 0; i < document->GetSrcObjectCount(KZelObject::ClassId); ++i) {
            KZelObject* object = document->GetSrcObject(KZelObject::ClassId, i);
            if (!object || object->Is(KZelControlSetPlug::ClassId))
                continue;
            if (object->Is(KZelConstraint::ClassId))
                constraints.push_back(object);
            else
                WriteObjectConnections(document, object);
        }
        const bool characters = BoolOption("Character", true);
        const bool others = BoolOption("Constraint", true);
        if (scene && characters) {
            for (int i = 0; i < scene->GetControlSetPlugCount(); ++i)
                WriteObjectConnections(document, scene->GetControlSetPlug(i));
        }
        for (KZelObject* constraint : scene ? constraints : std::vector<KZelObject*>()) {
            if (KZelIsCharacter(constraint) ? characters : others)
                WriteObjectConnections(document, constraint);
        }
    }
    if (mObjectHierarchy) {
        for (const Zel6TypeObjectHierarchy::Entry& entry : mObjectHierarchy->mEntries)
            WriteConnectOD(document, entry.mObject, entry.mHome);
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

void KZelWriterZel6Impl::WriteObjectConnections(KZelDocument* document, KZelObject* object)
{
    if (!object || Hidden(object))
        return;
    for (int i = 0; i < object->GetSrcObjectCount(KZelObject::ClassId); ++i) {
        KZelObject* source = object->GetSrcObject(KZelObject::ClassId, i);
        if (source && !Hidden(source) && source->GetDocument() == document)
            WriteConnectOO(document, source, object);
    }
    for (KZelProperty property = object->GetFirstProperty(); property.IsValid();
         property = object->GetNextProperty(property)) {
        // Most properties have no source at all: one look-up tells, where each count needs its own.
        if (property.GetPropertyHandle().GetSrcCount(nullptr) == 0)
            continue;
        for (int i = 0; i < property.GetSrcPropertyCount(); ++i) {
            const KZelProperty source = property.GetSrcProperty(i);
            if (!Hidden(source.GetZelObject()))
                WriteConnectPP(document, source, property);
        }
        for (int i = 0; i < property.GetSrcObjectCount(); ++i) {
            KZelObject* source = property.GetSrcObject(i);
            if (source && !Hidden(source))
                WriteConnectOP(document, source, property);
        }
    }
    // The file leaves hidden objects out at both ends, these links too.
    const KZelProperty& root = object->GetRootProperty();
    for (int i = 0; i < root.GetSrcPropertyCount(); ++i) {
        const KZelProperty source = root.GetSrcProperty(i);
        if (!Hidden(source.GetZelObject()))
            WriteConnectPO(document, source, object);
    }
}

bool KZelWriterZel6Impl::WriteConnectOO(KZelDocument*, KZelObject* source, KZelObject* destination)
{
    if (!source || !destination || source == destination)
        return false;
    const KZelNodeAttribute* attribute = KZelCheckedCast<KZelNodeAttribute>(source);
    if (attribute && destination->Is(KZelNode::ClassId)) {
        // An attribute that lives inside its node's model is linked by being there.
        KZelNode* node = attribute->GetNode(0);
        if (node && !node->GetSubdiv() && (!BoolOption("Model", true) || !KZel6IsSeparateGeometry(attribute)))
            return true;
    }
    if (KZel6IsEmbeddedAttribute(destination))
        destination = static_cast<KZelNodeAttribute*>(destination)->GetNode(0);
    KZel& zel = *mZel;
    zel.FieldWriteBegin("Connect");
    zel.FieldWriteC("OO");
    zel.FieldWriteS(source->GetNameWithNameSpacePrefix());
    zel.FieldWriteS(destination->GetNameWithNameSpacePrefix());
    zel.FieldWriteEnd();
    return true;
}

bool KZelWriterZel6Impl::WriteConnectOP(KZelDocument* document, KZelObject* source, const KZelProperty& destination)
{
    const KZelObject* owner = destination.IsValid() ? destination.GetZelObject() : nullptr;
    if (!source || !owner)
        return false;
    KZel& zel = *mZel;
    zel.FieldWriteBegin("Connect");
    zel.FieldWriteC(source == document ? "EP" : "OP");
    zel.FieldWriteS(source->GetNameWithNameSpacePrefix());
    zel.FieldWriteS(owner->GetNameWithNameSpacePrefix());
    KZelWritePropertyName(zel, destination);
    zel.FieldWriteEnd();
    return true;
}

bool KZelWriterZel6Impl::WriteConnectPO(KZelDocument*, const KZelProperty& source, KZelObject* destination)
{
    const KZelObject* owner = source.IsValid() ? source.GetZelObject() : nullptr;
    if (!owner || !destination)
        return false;
    if (const KZelNodeAttribute* attribute = KZelCheckedCast<KZelNodeAttribute>(destination)) {
        destination = attribute->GetNode(0);
        if (!destination)
            return false;
    }
    KZel& zel = *mZel;
    zel.FieldWriteBegin("Connect");
    zel.FieldWriteC("PO");
    zel.FieldWriteS(owner->GetNameWithNameSpacePrefix());
    KZelWritePropertyName(zel, source);
    zel.FieldWriteS(destination->GetNameWithNameSpacePrefix());
    zel.FieldWriteEnd();
    return true;
}

bool KZelWriterZel6Impl::WriteConnectPP(KZelDocument*, const KZelProperty& source, const KZelProperty& destination)
{
    const KZelObject* sourceOwner = source.IsValid() ? source.GetZelObject() : nullptr;
    const KZelObject* owner = destination.IsValid() ? destination.GetZelObject() : nullptr;
    if (!sourceOwner || !owner)
        return false;
    KZel& zel = *mZel;
    zel.FieldWriteBegin("Connect");
    zel.FieldWriteC("PP");
    zel.FieldWriteS(sourceOwner->GetNameWithNameSpacePrefix());
    KZelWritePropertyName(zel, source);
    zel.FieldWriteS(owner->GetNameWithNameSpacePrefix());
    KZelWritePropertyName(zel, destination);
    zel.FieldWriteEnd();
    return true;
}

bool KZelWriterZel6Impl::WriteConnectOD(KZelDocument* document, KZelObject* object, KZelDocument* homeDocument)
{
    if (homeDocument == document)
        return true;
    if (!object || !homeDocument || Hidden(object))
        return false;
    KZel& zel = *mZel;
    zel.FieldWriteBegin("Connect");
    zel.FieldWriteC("OD");
    zel.FieldWriteS(object->GetNameWithNameSpacePrefix());
    zel.FieldWriteS(homeDocument->GetNameWithNameSpacePrefix());
    zel.FieldWriteEnd();
    return true;
}

} // namespace zelsdk_2012_0
