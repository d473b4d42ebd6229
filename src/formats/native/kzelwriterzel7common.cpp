// The version-7 writer's common object content: "P" records, property templates,
// "Properties70" and "ObjectFlags", and the type definitions that steer them.

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "cache/kzelcache.h"
#include "core/kzelprogress.h"
#include "fileio/kzel.h"
#include "formats/native/kzelbinarydatareader.h"
#include "formats/native/kzelwriterzel7impl.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelboundary.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzelgeometryweightedmap.h"
#include "geometry/kzellayeredtexture.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelnurbscurve.h"
#include "geometry/kzelnurbssurface.h"
#include "geometry/kzelpatch.h"
#include "geometry/kzelproceduraltexture.h"
#include "geometry/kzelskin.h"
#include "geometry/kzelsurfacematerial.h"
#include "geometry/kzeltexture.h"
#include "geometry/kzelvertexcachedeformer.h"
#include "geometry/kzelvideo.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzelcollection.h"
#include "object/kzeldatatype.h"
#include "object/kzelobject.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelcharacterpose.h"
#include "scene/kzelconstraint.h"
#include "scene/kzelcontainer.h"
#include "scene/kzelcontrolsetplug.h"
#include "scene/kzeldocument.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelgenericnode.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelnodeattribute.h"
#include "scene/kzelpose.h"
#include "scene/kzelreference.h"
#include "scene/kzelscene.h"
#include "scene/kzelselectionnode.h"
#include "scene/kzelselectionset.h"
#include "scene/kzelthumbnail.h"
#include "shading/kzelbindingoperator.h"
#include "shading/kzelbindingtable.h"
#include "shading/kzelimplementation.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <functional>

namespace zelsdk_2012_0 {

namespace {

// Writes the content that objects of different classes have in common, and gathers the type
// definitions that decide how much of it is needed. CollectDefinitions walks the document and its
// nested documents to fill mDefinitions, and AdjustDefinitionFlags then corrects the entries.
// WriteObjectProperties consults the same entries to leave out values that a class template
// supplies, so the flags must be final before objects are written. An object written before its
// class has an entry gets its default values in full.
typedef ZelPropertyFlags F;

/// The object flags a file keeps.
constexpr unsigned int kStoredFlags = 0xFFFFF;

/// The limits a record carries: the property's own, or the value twice when it has none
/// (nor infinite ones). The property itself is left as it is.
void Limits(const KZelProperty& property, double limits[2])
{
    // An infinite limit counts the same as none at all.
    const bool noMinimum = !property.HasMinLimit() || property.GetMinLimit() == -HUGE_VAL;
    const bool noMaximum = !property.HasMaxLimit() || property.GetMaxLimit() == HUGE_VAL;
    if (noMinimum && noMaximum) {
        // With neither limit the value fills both places: a property at 5 gives 5 and 5. If just
        // one limit is set this branch is not taken, and the other comes out as the property
        // reports it.
        property.Get(&limits[0], eZelTypeDouble);
        limits[1] = limits[0];
        return;
    }
    limits[0] = property.GetMinLimit();
    limits[1] = property.GetMaxLimit();
}

/// The classes whose objects a writer of their own writes: the generic writer leaves them.
const kZelClassId* const kDedicatedClasses[] = {
    &KZelSurfaceMaterial::ClassId, &KZelVideo::ClassId, &KZelTexture::ClassId,
    &KZelImplementation::ClassId, &KZelBindingTable::ClassId, &KZelBindingOperator::ClassId,
    &KZelFileTexture::ClassId, &KZelLayeredTexture::ClassId, &KZelProceduralTexture::ClassId,
    &KZelCollection::ClassId, &KZelSelectionNode::ClassId, &KZelSelectionSet::ClassId,
    &KZelThumbnail::ClassId, &KZelCache::ClassId, &KZelDocument::ClassId,
    &KZelGeometry::ClassId, &KZelMesh::ClassId, &KZelNurb::ClassId,
    &KZelPatch::ClassId, &KZelNurbsCurve::ClassId, &KZelBoundary::ClassId,
    &KZelNurbsSurface::ClassId, &KZelGeometryWeightedMap::ClassId, &KZelSkin::ClassId,
    &KZelBlendShape::ClassId, &KZelBlendShapeChannel::ClassId, &KZelCluster::ClassId,
    &KZelVertexCacheDeformer::ClassId, &KZelConstraint::ClassId, &KZelNode::ClassId,
    &KZelCharacter::ClassId, &KZelCharacterPose::ClassId, &KZelControlSetPlug::ClassId,
    &KZelPose::ClassId, &KZelNodeAttribute::ClassId, &KZelLayerContainer::ClassId,
    &KZelGenericNode::ClassId, &KZelGlobalSettings::ClassId, &KZelDocumentInfo::ClassId,
    &KZelAnimCurve::ClassId, &KZelAnimCurveNode::ClassId, &KZelAnimLayer::ClassId,
    &KZelAnimStack::ClassId, &KZelContainer::ClassId, &KZelReference::ClassId,
};
// Fifteen rows of three. Adding or removing a class means changing the number too, which guards
// against an entry lost by accident.
static_assert(sizeof kDedicatedClasses / sizeof kDedicatedClasses[0] == 45, "the writers' classes");

} // namespace

// ---------------------------------------------------------------------------------------
// Property records

void KZelWriterZel7Impl::WriteProperty(const KZelProperty& property)
{
    if (!property.IsValid())
        return;
    // Every flag of a record from one look-up: each is a search of the property's page.
    const F::eZelPropertyFlags flags = property.GetPropertyHandle().GetFlags();
    // Decided before the record is begun, so a property that is not to be saved leaves no trace in
    // the file.
    if (flags & F::eZelNotSavable)
        return;
    KZel& zel = *mZel;
    const KZelDataType dataType = property.GetPropertyDataType();
    const char* typeName = KZelPropertyTypeName(dataType, flags);
    // The fields carry no names of their own, so their order is the format: name, type, own type
    // name, flag letters, then the value with any limits.
    zel.FieldWriteBegin("P");
    KZelWritePropertyName(zel, property);
    zel.FieldWriteS(typeName);
    // An animatable property's type word is its type's own name already.
    zel.FieldWriteS(flags & F::eZelAnimatable ? "" : KZelPropertyOwnTypeName(dataType, typeName));
    char letters[8];
    zel.FieldWriteS(KZelPropertyFlagLetters(flags, false, letters));
    const EZelType type = dataType.GetType();
    // Limits go only with user properties that can be animated and whose type can have them. The
    // value writer gets a null pointer for the others. A qualifying property without limits still
    // passes two numbers, its value twice, as Limits fills them.
    const bool withLimits = (flags & F::eZelAnimatable) && (flags & F::eZelUser) && KZelPropertyHasLimits(type);
    double limits[2] = {0.0, 0.0};
    if (withLimits)
        Limits(property, limits);
    KZelWritePropertyValue(zel, property, type, withLimits ? limits : nullptr);
    zel.FieldWriteEnd();
}

void KZelWriterZel7Impl::WritePropertyTemplate(const kZelClassId& classId)
{
    // The defaults come from the class's own property tree, not from an object. A class without
    // such a tree gets no template.
    KZelPropertyHandle* root = classId.GetRootClassDefaultPropertyHandle();
    if (!root || !root->Valid())
        return;
    const KZelProperty rootProperty(*root);
    KZelProperty first = rootProperty.GetFirstDescendent();
    // Tested before anything is begun, so a class without default properties doesn't leave an
    // empty template behind.
    if (!first.IsValid())
        return;
    KZel& zel = *mZel;
    zel.FieldWriteBegin("PropertyTemplate");
    zel.FieldWriteC(classId.GetName());
    zel.FieldWriteBlockBegin();
    zel.FieldWriteBegin("Properties70");
    zel.FieldWriteBlockBegin();
    // Goes through descendants and not just direct children, so nested properties are in the
    // template as well.
    for (KZelProperty property = first; property.IsValid(); property = rootProperty.GetNextDescendent(property))
        WriteProperty(property);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

// ---------------------------------------------------------------------------------------
// Common content

bool KZelWriterZel7Impl::WriteObjectCommon(KZelObject& object)
{
    // Each object counts as one unit of progress. A cancel is only noted here and stays noted: the
    // object is still written whole, and MainWrite acts on it after the objects section.
    if (mProgress && !mProgressSuspended) {
        mProgress->Add(1.0f, KString(object.GetName()));
        mCancelled = mCancelled || mProgress->IsCanceled();
    }
    // Called one after the other into variables, because joining the calls with a logical and
    // would skip the flags whenever the properties answered false.
    const bool properties = WriteObjectProperties(object);
    const bool flags = WriteObjectFlags(object);
    return properties && flags;
}

bool KZelWriterZel7Impl::WriteObjectProperties(KZelObject& object)
{
    const KTypeDefinitionEntry* entry = mDefinitions.Find(object.GetRuntimeClassId().GetZelFileTypeName(true));
    // Defaults may be left out only if the class has an entry whose template is written. Otherwise
    // a reader would have nowhere to take them from.
    const bool pruneDefaults = entry && entry->mTemplate;
    const KZelObject* referenced = object.GetReferenceTo();
    // Gathered once, so that the loop below does not walk the referenced object anew for each
    // property.
    std::vector<KZelProperty> referencedProperties;
    for (KZelProperty p = referenced ? referenced->GetFirstProperty() : KZelProperty(); p.IsValid();
         p = referenced->GetNextProperty(p))
        referencedProperties.push_back(p);

    KZel& zel = *mZel;
    bool opened = false;
    for (KZelProperty property = object.GetFirstProperty(); property.IsValid();
         property = object.GetNextProperty(property)) {
        const char* name = property.GetCStrName();
        bool supplied = false;
        for (const KZelProperty& other : referencedProperties) {
            // Name and value must both match. If the referenced object has a "Size" of 3, a "Size"
            // of 3 here is left out, while a 4 goes on to the template test.
            if (std::strcmp(other.GetCStrName(), name) == 0 && property.CompareValue(other)) {
                supplied = true;
                break;
            }
        }
        // The template never holds an animated property: one keyed at its default is kept, or
        // the read would lose its Animated flag.
        const bool templated = pruneDefaults && KZelProperty::HasDefaultValue(property) &&
                               !property.GetFlag(ZelPropertyFlags::eZelAnimated);
        if (supplied || templated)
            continue;
        // The block is begun at the first property that has to be written, so an object that
        // matches its template or reference throughout gets none.
        if (!opened) {
            zel.FieldWriteBegin("Properties70");
            zel.FieldWriteBlockBegin();
            opened = true;
        }
        WriteProperty(property);
    }
    if (opened) {
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
    return true;
}

bool KZelWriterZel7Impl::WriteObjectFlags(KZelObject& object)
{
    // Keeps the low 20 bits: flags of 0x300001 are stored as 1.
    const unsigned int flags = object.GetObjectFlags() & kStoredFlags;
    const KZelObject* referenced = object.GetReferenceTo();
    // Zero is normally left out, but it is written when the referenced object has stored flags, as
    // the file would otherwise not show that this object differs from it.
    if (flags != 0 || (referenced && (referenced->GetObjectFlags() & kStoredFlags) != 0))
        mZel->FieldWriteI("ObjectFlags", static_cast<int>(flags));
    return true;
}

// ---------------------------------------------------------------------------------------
// Definitions

void KZelWriterZel7Impl::CollectDefinitions(KZelDocument* document)
{
    if (!document)
        return;
    const bool characters = BoolOption("Character", true);
    // Null when the document is not a scene. The root comparison below then never matches, as null
    // objects are sorted out before it.
    const KZelObject* root = mScene ? mScene->GetRootNode() : nullptr;
    std::set<const KZelDocument*> visited;
    // Depth first, each document once, sources in connection order.
    std::function<void(KZelDocument*)> collect = [&](KZelDocument* current) {
        // Also ends the recursion when documents contain each other.
        if (!visited.insert(current).second)
            return;
        for (int i = 0; i < current->GetSrcObjectCount(KZelObject::ClassId); ++i) {
            KZelObject* object = current->GetSrcObject(KZelObject::ClassId, i);
            // The root node is left out here just as GetObjectId gives it no number of its own,
            // and internal objects are not declared either.
            if (!object || object == root || object->GetObjectFlags(KZelObject::eZelObjectFlagInternal))
                continue;
            // Declared as written: a curve without keys has no record.
            if (KZel7RecordFamilies::AnimationSkips(*this, *object))
                continue;
            // A nested document adds its contents but no entry for itself.
            if (KZelDocument* inner = KZelCheckedCast<KZelDocument>(object)) {
                collect(inner);
            } else if (characters && KZelIsCharacter(object)) {
                // Characters are entered under one fixed name instead of the one their class would
                // give. With the option off they are entered like other objects.
                mDefinitions.Add("Character", object->GetRuntimeClassId(), object->IsRuntimePlug());
            } else {
                mDefinitions.Add(*object);
            }
        }
    };
    collect(document);
}

// Works on the entries already there, so it has to follow CollectDefinitions. An entry that
// matches none of the tests keeps the flags it was added with.
void KZelWriterZel7Impl::AdjustDefinitionFlags()
{
    for (KTypeDefinitionEntry& entry : mDefinitions.Entries()) {
        const kZelClassId& id = entry.mClassId;
        // Tested ahead of the list, which holds KZelCollection: a class matching both would
        // otherwise lose its generic flag.
        if (id.Is(KZelCollectionExclusive::ClassId)) {
            entry.mGeneric = true;
        } else {
            for (const kZelClassId* dedicated : kDedicatedClasses) {
                if (id.Is(*dedicated)) {
                    entry.mGeneric = false;
                    break;
                }
            }
        }
        // Without a template the defaults of these classes are not pruned, so
        // WriteObjectProperties writes them out.
        if (id.Is(KZelDocumentInfo::ClassId) || id.Is(KZelGlobalSettings::ClassId) || id.Is(KZelDocument::ClassId))
            entry.mTemplate = false;
    }
}

} // namespace zelsdk_2012_0
