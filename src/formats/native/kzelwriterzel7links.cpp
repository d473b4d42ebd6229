// The version-7 writer's last two sections: "Connections", every link that ends at a written
// object, property or document, and "Takes", the scene's animation stacks.

#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "core/karraytemplate.h"
#include "core/kzelmemoryallocator.h"
#include "fileio/kzel.h"
#include "formats/native/kzelwriterzel7impl.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelconstraint.h"
#include "scene/kzelcontrolsetplug.h"
#include "scene/kzeldocument.h"
#include "scene/kzelnode.h"
#include "scene/kzelnodeattribute.h"
#include "scene/kzelscene.h"
#include "scene/kzelthumbnail.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// Writes the two closing sections through the writer's KZel engine. For each collected document a
// ConnectionWalk visits the objects connected to it, sorts the incoming links by the kind of their
// two ends and hands them to one of five small writers, which emit a "C" field with a two-letter
// code. Links name objects by GetObjectId, the same ids the other sections use. Hidden filters
// internal objects and answers false for null, so null has to be tested apart from it. The takes
// follow from the scene's animation stacks, with time spans measured from the curves where a stack
// keeps its defaults.
bool Hidden(const KZelObject* object) { return object && object->GetObjectFlags(KZelObject::eZelObjectFlagInternal); }

/// The walk of one document: writes the links that end at each object it is given.
class ConnectionWalk
{
public:
    // The writer must already have its engine, since mZel binds to *writer.mZel here. The "Model"
    // option is read once, so it holds for the whole walk.
    ConnectionWalk(KZelWriterZel7Impl& writer, KZelDocument* document)
        : mWriter(writer), mZel(*writer.mZel), mDocument(document),
          mModels(writer.BoolOption("Model", true))
    {
    }

    // Links are found from their destination: first those that end at the object itself, then
    // those at its properties, last those at its root property. A link is therefore written when
    // its target is walked. A null or internal target is left out together with what ends at it.
    void Walk(KZelObject* object)
    {
        if (!object || Hidden(object))
            return;
        if (KZelCheckedCast<KZelDocument>(object)) {
            // A nested document gets one link to the document being walked. Its source objects are
            // not followed here, because CollectDocuments lists it too and it has a walk of its
            // own.
            ObjectToObject(object, mDocument);
        } else {
            const bool node = object->Is(KZelNode::ClassId);
            for (int i = 0; i < object->GetSrcObjectCount(KZelObject::ClassId); ++i) {
                KZelObject* source = object->GetSrcObject(KZelObject::ClassId, i);
                // An object source must belong to the walked document and must not be the object
                // itself. The property loops below set neither limit.
                if (!source || Hidden(source) || source->GetDocument() != mDocument || source == object)
                    continue;
                // With "Model" off the objects section of a scene skips WriteNodeAttributes, so a
                // link from an attribute to its node would name an id without a record from there.
                if (!mModels && node && source->Is(KZelNodeAttribute::ClassId))
                    continue;
                ObjectToObject(source, object);
            }
        }
        for (KZelProperty property = object->GetFirstProperty(); property.IsValid();
             property = object->GetNextProperty(property)) {
            // The owner of the source property is what decides here. A null owner passes the
            // Hidden test and is stopped in PropertyToProperty.
            for (int i = 0; i < property.GetSrcPropertyCount(); ++i) {
                const KZelProperty source = property.GetSrcProperty(i);
                if (!Hidden(source.GetZelObject()))
                    PropertyToProperty(source, property);
            }
            for (int i = 0; i < property.GetSrcObjectCount(); ++i) {
                KZelObject* source = property.GetSrcObject(i);
                if (!source || Hidden(source))
                    continue;
                // The document as a source takes the "EP" form, which carries the target alone and
                // no source id.
                if (source == mDocument)
                    DocumentToProperty(property);
                else
                    ObjectToProperty(source, property);
            }
        }
        // Properties connected to the root property are links to the object as a whole and become
        // "PO" fields. Internal owners are not filtered in this loop but inside PropertyToObject.
        const KZelProperty& root = object->GetRootProperty();
        for (int i = 0; i < root.GetSrcPropertyCount(); ++i)
            PropertyToObject(root.GetSrcProperty(i), object);
    }

private:
    /// The names of both ends (an empty source for the document) as a comment. A binary
    /// file keeps no comments: there the names, often far apart in memory, are not read.
    void Comment(const KZelObject* source, const KZelObject* destination)
    {
        mZel.WriteComments("");
        if (mZel.IsBinary())
            return;
        // A null source gives ", Name", so the target still stands second. The destination is
        // dereferenced unchecked: callers must test it before they call.
        const KString sourceName = source ? source->GetNameWithNameSpacePrefix() : KString();
        KZelWriteComment(mZel, sourceName + ", " + destination->GetNameWithNameSpacePrefix());
    }
    int64_t Id(const KZelObject* object) { return mWriter.GetObjectId(object); }

    void ObjectToObject(KZelObject* source, KZelObject* destination)
    {
        // The tests come before Comment and FieldWriteBegin, so a rejected link leaves neither a
        // stray comment nor an open field.
        if (!source || !destination || source == destination)
            return;
        Comment(source, destination);
        mZel.FieldWriteBegin("C");
        mZel.FieldWriteC("OO");
        // The source id comes first: a link from object 10 to object 20 is written as "OO", 10,
        // 20.
        mZel.FieldWriteLL(Id(source));
        mZel.FieldWriteLL(Id(destination));
        mZel.FieldWriteEnd();
    }
    void ObjectToProperty(KZelObject* source, const KZelProperty& destination)
    {
        KZelObject* owner = destination.GetZelObject();
        if (!source || !owner || !destination.IsValid())
            return;
        Comment(source, owner);
        mZel.FieldWriteBegin("C");
        mZel.FieldWriteC("OP");
        mZel.FieldWriteLL(Id(source));
        mZel.FieldWriteLL(Id(owner));
        // The name follows the id of the object that owns the property: object 10 into property
        // "Size" of object 20 gives "OP", 10, 20, "Size".
        KZelWritePropertyName(mZel, destination);
        mZel.FieldWriteEnd();
    }
    void PropertyToObject(const KZelProperty& source, KZelObject* destination)
    {
        KZelObject* owner = source.GetZelObject();
        if (!owner || !destination || !source.IsValid() || Hidden(owner))
            return;
        Comment(owner, destination);
        mZel.FieldWriteBegin("C");
        mZel.FieldWriteC("PO");
        mZel.FieldWriteLL(Id(owner));
        // Here the name belongs to the source and sits between the ids: property "Size" of object
        // 10 into object 20 gives "PO", 10, "Size", 20.
        KZelWritePropertyName(mZel, source);
        mZel.FieldWriteLL(Id(destination));
        mZel.FieldWriteEnd();
    }
    void PropertyToProperty(const KZelProperty& source, const KZelProperty& destination)
    {
        KZelObject* sourceOwner = source.GetZelObject();
        KZelObject* owner = destination.GetZelObject();
        if (!sourceOwner || !owner || !source.IsValid() || !destination.IsValid())
            return;
        Comment(sourceOwner, owner);
        mZel.FieldWriteBegin("C");
        mZel.FieldWriteC("PP");
        mZel.FieldWriteLL(Id(sourceOwner));
        // Both ends are a pair of id and name, source pair first, as in "PP", 10, "Size", 20,
        // "Width".
        KZelWritePropertyName(mZel, source);
        mZel.FieldWriteLL(Id(owner));
        KZelWritePropertyName(mZel, destination);
        mZel.FieldWriteEnd();
    }
    void DocumentToProperty(const KZelProperty& destination)
    {
        KZelObject* owner = destination.GetZelObject();
        if (!owner || !destination.IsValid())
            return;
        Comment(nullptr, owner);
        mZel.FieldWriteBegin("C");
        mZel.FieldWriteC("EP");
        mZel.FieldWriteLL(Id(owner));
        KZelWritePropertyName(mZel, destination);
        mZel.FieldWriteEnd();
    }

    KZelWriterZel7Impl& mWriter;
    KZel& mZel;
    // Serves as the target of links from nested documents and as the measure by which Walk
    // recognises sources of another document.
    KZelDocument* mDocument;
    bool mModels;
};

} // namespace

void KZelWriterZel7Impl::WriteConnectionsSection()
{
    KZel& zel = *mZel;
    KZelWriteBanner(zel, " Object connections");
    zel.FieldWriteBegin("Connections");
    zel.FieldWriteBlockBegin();
    std::vector<KZelDocument*> documents;
    // A document is listed before those nested in it and no document is listed twice, so no
    // document is walked twice.
    CollectDocuments(documents, mDocument);
    const bool characters = BoolOption("Character", true);
    for (KZelDocument* document : documents) {
        ConnectionWalk walk(*this, document);
        // The sources are copied to a list because the scene branch goes through them twice.
        std::vector<KZelObject*> sources;
        for (int i = 0; i < document->GetSrcObjectCount(KZelObject::ClassId); ++i)
            sources.push_back(document->GetSrcObject(KZelObject::ClassId, i));
        KZelScene* scene = KZelCheckedCast<KZelScene>(document);
        if (scene && characters) {
            // Plugs and characters first, the rest of the scene after them.
            std::vector<KZelObject*> first;
            // A plug may also be among the document's sources; the search in the last loop keeps
            // it from being walked a second time.
            for (int i = 0; i < scene->GetControlSetPlugCount(); ++i)
                first.push_back(scene->GetControlSetPlug(i));
            for (KZelObject* source : sources) {
                if (KZelIsCharacter(source))
                    first.push_back(source);
            }
            for (KZelObject* object : first)
                walk.Walk(object);
            // With sources A, C, B, where C is a character, and one plug P, first holds P and C,
            // and the whole order is P, C, A, B.
            for (KZelObject* source : sources) {
                if (std::find(first.begin(), first.end(), source) == first.end())
                    walk.Walk(source);
            }
        } else {
            for (KZelObject* source : sources)
                walk.Walk(source);
        }
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

void KZelWriterZel7Impl::WriteTakesSection()
{
    // A document that is no scene gets no "Takes" section, not even an empty one.
    if (!mScene)
        return;
    KZel& zel = *mZel;
    // The strings the array receives belong to this method and are freed by its last loop, so a
    // return added in between would leak them.
    KArrayTemplate<KString*> names;
    mScene->FillAnimStackNameArray(names);
    // Start is the largest value and stop nearly the smallest. This inverted span marks that
    // nothing has been measured yet.
    KTimeSpan interval(std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min() + 1);

    zel.WriteComments("Takes section");
    zel.WriteComments(KString('-', 52).Buffer());
    zel.WriteComments("");
    zel.FieldWriteBegin("Takes");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteS("Current", mScene->ActiveAnimStackName.Get());
    for (int i = 0; i < names.GetCount(); ++i) {
        const KString& name = *names[i];
        // Name and stack are paired by index, so the name array must have the order of the scene's
        // stack connections.
        KZelAnimStack* stack = static_cast<KZelAnimStack*>(mScene->GetSrcObject(KZelAnimStack::ClassId, i));
        if (name == "Default" || !stack)
            continue;
        for (int l = 0; l < stack->GetSrcObjectCount(KZelAnimLayer::ClassId); ++l) {
            const KZelObject* layer = stack->GetSrcObject(KZelAnimLayer::ClassId, l);
            for (int n = 0; n < layer->GetSrcObjectCount(KZelAnimCurveNode::ClassId); ++n)
                static_cast<KZelAnimCurveNode*>(layer->GetSrcObject(KZelAnimCurveNode::ClassId, n))
                    ->GetAnimationInterval(interval);
        }
        zel.FieldWriteBegin("Take");
        zel.FieldWriteS(name);
        zel.FieldWriteBlockBegin();
        zel.FieldWriteS("FileName", KZelTakeFileName(name));
        // A stop before the start means that the curve nodes gave no span. The take then gets 0 to
        // 1 second instead of the two extreme values.
        if (interval.GetStop() < interval.GetStart()) {
            KTime second;
            second.SetTime(0, 0, 1);
            interval.Set(KTime(0), second);
        }
        KZelProperty start = stack->FindProperty("LocalStart");
        KZelProperty stop = stack->FindProperty("LocalStop");
        // Both ends must be untouched for the measured span to be used. With LocalStart at its
        // default and LocalStop changed, localDefault is false and the stack's own span is
        // written.
        const bool localDefault = KZelProperty::HasDefaultValue(start) && KZelProperty::HasDefaultValue(stop);
        zel.FieldWriteTS("LocalTime", localDefault ? interval : stack->GetLocalTimeSpan());
        start = stack->FindProperty("ReferenceStart");
        stop = stack->FindProperty("ReferenceStop");
        // The reference span is judged by its own two properties, so a take can have a measured
        // LocalTime beside a ReferenceTime of the stack's own.
        const bool referenceDefault = KZelProperty::HasDefaultValue(start) && KZelProperty::HasDefaultValue(stop);
        zel.FieldWriteTS("ReferenceTime", referenceDefault ? interval : stack->GetReferenceTimeSpan());
        const KString description = KZelTypedProperty<KString>(stack->FindProperty("Description")).Get();
        if (!description.IsEmpty())
            zel.FieldWriteS("Comments", description);
        // A stack without a thumbnail passes null, which writes nothing.
        WriteThumbnailBlock(stack->GetTakeThumbnail());
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    for (int i = 0; i < names.GetCount(); ++i)
        ZelSdkFreeObject(names[i]);
}

} // namespace zelsdk_2012_0
