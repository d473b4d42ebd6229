// The version-6 writer's pieces that every object record shares: the header, the property
// block with its "Property" records, and "ObjectFlags".

#include "core/kzelprogress.h"
#include "fileio/kzel.h"
#include "formats/native/kzelwriterzel6impl.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelpatch.h"
#include "object/kzeldatatype.h"
#include "object/kzelobject.h"
#include "scene/kzelnode.h"
#include "scene/kzelnodeattribute.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

typedef ZelPropertyFlags F;

/// The object flags a file keeps.
constexpr unsigned int kStoredFlags = KZelObject::eZelObjectFlagPersistent;

} // namespace

bool KZel6IsSeparateGeometry(const KZelObject* object)
{
    return object && object->Is(KZelGeometry::ClassId) && !object->Is(KZelMesh::ClassId) &&
           !object->Is(KZelPatch::ClassId) && !object->Is(KZelNurb::ClassId);
}

bool KZel6IsEmbeddedAttribute(const KZelObject* object)
{
    const KZelNodeAttribute* attribute = KZelCheckedCast<KZelNodeAttribute>(const_cast<KZelObject*>(object));
    return attribute && attribute->GetNode(0) && !KZel6IsSeparateGeometry(attribute);
}

const KZelObject* KZelWriterZel6Impl::WrittenReference(const KZelObject& object) const
{
    const KZelObject* referenced = object.GetReferenceTo();
    return referenced && mWriteReferences && mWriteReferences->Find(referenced) ? referenced : nullptr;
}

bool KZelWriterZel6Impl::WriteObjectHeader(KZelObject& object, const char* kind)
{
    if (!kind)
        return false;
    // Looked up first, so that a missing reference still leaves a whole header of two names.
    const KZelObject* referenced = object.GetReferenceTo();
    const KTypeWriteReferences::Entry* entry =
        referenced && mWriteReferences ? mWriteReferences->Find(referenced) : nullptr;
    KZel& zel = *mZel;
    zel.FieldWriteBegin(kind);
    zel.FieldWriteS(object.GetNameWithNameSpacePrefix());
    zel.FieldWriteC(object.GetTypeName());
    if (entry) {
        zel.FieldWriteC("ReferenceTo");
        zel.FieldWriteS(entry->mName);
    }
    return !referenced || entry;
}

bool KZelWriterZel6Impl::WriteObjectProperties(KZelObject& object)
{
    if (mProgress && !mProgressIdle) {
        mProgress->Add(1.0f, KString(object.GetName()));
        mCancelled = mCancelled || mProgress->IsCanceled();
    }
    const bool block = WritePropertyBlock(object);
    const bool flags = WriteObjectFlags(object);
    return block && flags;
}

bool KZelWriterZel6Impl::WritePropertyBlock(KZelObject& object)
{
    // Values the referenced object supplies are left out, but only when the file names it.
    const KZelObject* referenced = WrittenReference(object);
    std::vector<KZelProperty> supplied;
    for (KZelProperty p = referenced ? referenced->GetFirstProperty() : KZelProperty(); p.IsValid();
         p = referenced->GetNextProperty(p))
        supplied.push_back(p);
    KZelObject* attribute = object.Is(KZelNode::ClassId)
                                ? object.GetRootProperty().GetSrcObject(KZelNodeAttribute::ClassId, 0)
                                : nullptr;
    if (KZel6IsSeparateGeometry(attribute))
        attribute = nullptr;

    KZel& zel = *mZel;
    zel.FieldWriteBegin(mWriteProperties70 ? "Properties70" : "Properties60");
    zel.FieldWriteBlockBegin();
    auto write = [&](const KZelObject& owner, bool nodeAttribute) {
        for (KZelProperty property = owner.GetFirstProperty(); property.IsValid();
             property = owner.GetNextProperty(property)) {
            bool skip = mWritePropertyTemplates && KZelProperty::HasDefaultValue(property);
            // The name is a look-up of its own: only an object with a reference needs it.
            const char* name = skip || supplied.empty() ? nullptr : property.GetCStrName();
            for (size_t i = 0; i < supplied.size() && !skip; ++i)
                skip = std::strcmp(supplied[i].GetCStrName(), name) == 0 && property.CompareValue(supplied[i]);
            if (!skip)
                WriteProperty(property, nodeAttribute);
        }
    };
    write(object, false);
    // The attribute's properties follow the node's own in the same block.
    if (attribute)
        write(*attribute, true);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return true;
}

bool KZelWriterZel6Impl::WriteObjectFlags(KZelObject& object)
{
    const unsigned int flags = object.GetObjectFlags() & kStoredFlags;
    const KZelObject* referenced = object.GetReferenceTo();
    if (flags != 0 || (referenced && (referenced->GetObjectFlags() & kStoredFlags) != 0))
        mZel->FieldWriteI("ObjectFlags", static_cast<int>(flags));
    return true;
}

void KZelWriterZel6Impl::WriteProperty(const KZelProperty& property, bool nodeAttribute)
{
    if (!property.IsValid())
        return;
    // Every flag of a record from one look-up: each is a search of the property's page.
    const F::eZelPropertyFlags flags = property.GetPropertyHandle().GetFlags();
    if (flags & F::eZelNotSavable)
        return;
    KZel& zel = *mZel;
    const KZelDataType dataType = property.GetPropertyDataType();
    const char* typeName = KZelPropertyTypeName(dataType, flags);
    zel.FieldWriteBegin("Property");
    KZelWritePropertyName(zel, property);
    zel.FieldWriteS(typeName);
    // An animatable property's type word is its type's own name already.
    if (mWriteProperties70)
        zel.FieldWriteS(flags & F::eZelAnimatable ? "" : KZelPropertyOwnTypeName(dataType, typeName));
    char letters[8];
    zel.FieldWriteS(KZelPropertyFlagLetters(flags, nodeAttribute, letters));
    double limits[2] = {0.0, 0.0};
    const EZelType type = dataType.GetType();
    const bool withLimits = (flags & F::eZelAnimatable) && (flags & F::eZelUser) && KZelPropertyHasLimits(type);
    if (withLimits) {
        // A limit the property does not have is written as its value; the property stays as
        // it is.
        double value = 0.0;
        property.Get(&value, eZelTypeDouble);
        const bool minimum = property.HasMinLimit() && property.GetMinLimit() != -HUGE_VAL;
        const bool maximum = property.HasMaxLimit() && property.GetMaxLimit() != HUGE_VAL;
        limits[0] = minimum ? property.GetMinLimit() : value;
        limits[1] = maximum ? property.GetMaxLimit() : value;
    }
    KZelWritePropertyValue(zel, property, type, withLimits ? limits : nullptr);
    zel.FieldWriteEnd();
}

bool KZelWriterZel6Impl::WriteObjectRecord(KZelObject& object, const char* kind)
{
    if (!kind)
        return false;
    const bool header = WriteObjectHeader(object, kind);
    KZel& zel = *mZel;
    zel.FieldWriteBlockBegin();
    WriteObjectProperties(object);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return header && zel.GetLastErrorID() < 0;
}

} // namespace zelsdk_2012_0
