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

typedef ZelPropertyFlags F;

/// The object flags a file keeps.
constexpr unsigned int kStoredFlags = 0xFFFFF;

// ---------------------------------------------------------------------------------------
// Values

template <typename T>
T Read(const KZelProperty& property, EZelType type)
{
    T value{};
    property.Get(&value, type);
    return value;
}

/// A limit as an integer: saturated at the ends, not-a-number 0.
int64_t ToInteger(double value)
{
    constexpr double kTwo63 = 9223372036854775808.0;
    if (std::isnan(value))
        return 0;
    if (value >= kTwo63)
        return std::numeric_limits<int64_t>::max();
    if (value < -kTwo63)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

/// As ToInteger, but values from 2^63 up keep their top bit.
uint64_t ToUnsigned64(double value)
{
    constexpr double kTwo63 = 9223372036854775808.0;
    constexpr double kTwo64 = 18446744073709551616.0;
    if (value >= kTwo64)
        return std::numeric_limits<uint64_t>::max();
    if (value >= kTwo63)
        return static_cast<uint64_t>(value);
    return static_cast<uint64_t>(ToInteger(value));
}

/// The limits a record carries: the property's own, or the value twice when it has none
/// (nor infinite ones). The property itself is left as it is.
void Limits(const KZelProperty& property, double& minimum, double& maximum)
{
    const bool noMinimum = !property.HasMinLimit() || property.GetMinLimit() == -HUGE_VAL;
    const bool noMaximum = !property.HasMaxLimit() || property.GetMaxLimit() == HUGE_VAL;
    if (noMinimum && noMaximum) {
        minimum = maximum = Read<double>(property, eZelTypeDouble);
        return;
    }
    minimum = property.GetMinLimit();
    maximum = property.GetMaxLimit();
}

/// The letters of the flags a record carries.
KString FlagLetters(const KZelProperty& property)
{
    KString letters;
    if (property.GetFlag(F::eZelAnimatable)) {
        letters += "A";
        if (property.GetFlag(F::eZelAnimated))
            letters += "+";
    }
    if (property.GetFlag(F::eZelUser))
        letters += "U";
    if (property.GetFlag(F::eZelHidden))
        letters += "H";
    return letters;
}

/// The value of the property in the open record, with its limits when withLimits.
void WriteValue(KZelWriterZel7Impl& writer, const KZelProperty& property, EZelType type, bool withLimits)
{
    KZel& zel = *writer.mZel;
    double minimum = 0.0, maximum = 0.0;
    if (withLimits)
        Limits(property, minimum, maximum);
    switch (type) {
    case eZelTypeChar:
        zel.FieldWriteByte(Read<signed char>(property, type));
        if (withLimits) {
            zel.FieldWriteByte(static_cast<signed char>(ToInteger(minimum)));
            zel.FieldWriteByte(static_cast<signed char>(ToInteger(maximum)));
        }
        break;
    case eZelTypeUChar:
        zel.FieldWriteUByte(Read<unsigned char>(property, type));
        if (withLimits) {
            zel.FieldWriteUByte(static_cast<unsigned char>(ToInteger(minimum)));
            zel.FieldWriteUByte(static_cast<unsigned char>(ToInteger(maximum)));
        }
        break;
    case eZelTypeShort:
        zel.FieldWriteShort(Read<short>(property, type));
        if (withLimits) {
            zel.FieldWriteShort(static_cast<short>(ToInteger(minimum)));
            zel.FieldWriteShort(static_cast<short>(ToInteger(maximum)));
        }
        break;
    case eZelTypeUShort:
        zel.FieldWriteUShort(Read<unsigned short>(property, type));
        if (withLimits) {
            zel.FieldWriteUShort(static_cast<unsigned short>(ToInteger(minimum)));
            zel.FieldWriteUShort(static_cast<unsigned short>(ToInteger(maximum)));
        }
        break;
    case eZelTypeUInt:
        zel.FieldWriteUI(Read<unsigned int>(property, type));
        if (withLimits) {
            zel.FieldWriteUI(static_cast<unsigned int>(ToInteger(minimum)));
            zel.FieldWriteUI(static_cast<unsigned int>(ToInteger(maximum)));
        }
        break;
    case eZelTypeInt64:
        zel.FieldWriteLL(Read<int64_t>(property, type));
        if (withLimits) {
            zel.FieldWriteLL(ToInteger(minimum));
            zel.FieldWriteLL(ToInteger(maximum));
        }
        break;
    case eZelTypeUInt64:
        zel.FieldWriteULL(Read<uint64_t>(property, type));
        if (withLimits) {
            zel.FieldWriteULL(ToUnsigned64(minimum));
            zel.FieldWriteULL(ToUnsigned64(maximum));
        }
        break;
    case eZelTypeHalfFloat:
        zel.FieldWriteF(Read<float>(property, eZelTypeFloat));
        if (withLimits) {
            zel.FieldWriteD(minimum);
            zel.FieldWriteD(maximum);
        }
        break;
    case eZelTypeBool:
        zel.FieldWriteB(Read<bool>(property, type));
        break;
    case eZelTypeInt:
        zel.FieldWriteI(Read<int>(property, type));
        if (withLimits) {
            zel.FieldWriteI(static_cast<int>(ToInteger(minimum)));
            zel.FieldWriteI(static_cast<int>(ToInteger(maximum)));
        }
        break;
    case eZelTypeFloat:
        zel.FieldWriteF(Read<float>(property, type));
        break;
    case eZelTypeDouble:
        zel.FieldWriteD(Read<double>(property, type));
        if (withLimits) {
            zel.FieldWriteD(minimum);
            zel.FieldWriteD(maximum);
        }
        break;
    case eZelTypeDouble2:
    case eZelTypeDouble3:
    case eZelTypeDouble4:
    case eZelTypeDouble44: {
        double values[16] = {};
        property.Get(values, type);
        const int count = type == eZelTypeDouble44 ? 16 : 2 + (type - eZelTypeDouble2);
        for (int i = 0; i < count; ++i)
            zel.FieldWriteD(values[i]);
        break;
    }
    case eZelTypeEnum: {
        zel.FieldWriteI(Read<int>(property, eZelTypeInt));
        if (property.GetFlag(F::eZelUser)) {
            KString names;
            for (int i = 0; i < property.GetEnumCount(); ++i) {
                if (i > 0)
                    names += "~";
                names += property.GetEnumValue(i);
            }
            zel.FieldWriteS(names);
        }
        break;
    }
    case eZelTypeString:
        zel.FieldWriteS(Read<KString>(property, type));
        break;
    case eZelTypeTime:
        zel.FieldWriteT(Read<KTime>(property, type));
        break;
    case eZelTypeBlob: {
        KZelBinaryBlobReader reader(property);
        writer.WriteBinaryData(reader);
        break;
    }
    case eZelTypeDistance: {
        const zelDistance distance = Read<zelDistance>(property, type);
        zel.FieldWriteF(distance.value());
        zel.FieldWriteS(distance.unitName());
        break;
    }
    case eZelTypeDateTime:
        zel.FieldWriteS(Read<zelDateTime>(property, type).toString());
        break;
    default:
        break; // compounds, references, events and actions carry no value
    }
}

/// The types whose values carry limits in a record.
bool HasLimits(EZelType type)
{
    switch (type) {
    case eZelTypeChar:
    case eZelTypeUChar:
    case eZelTypeShort:
    case eZelTypeUShort:
    case eZelTypeUInt:
    case eZelTypeInt64:
    case eZelTypeUInt64:
    case eZelTypeHalfFloat:
    case eZelTypeInt:
    case eZelTypeDouble:
        return true;
    default:
        return false;
    }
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
static_assert(sizeof kDedicatedClasses / sizeof kDedicatedClasses[0] == 45, "the writers' classes");

bool IsCharacter(const KZelObject* object)
{
    const KZelConstraint* constraint = KZelCheckedCast<KZelConstraint>(const_cast<KZelObject*>(object));
    return constraint && constraint->GetConstraintType() == KZelConstraint::eConstraintCharacter;
}

} // namespace

bool KZel7IsCharacter(const KZelObject* object) { return IsCharacter(object); }

// ---------------------------------------------------------------------------------------
// Type definitions and references

void KTypeDefinition::Add(const char* typeName, const kZelClassId& classId, bool isRuntimePlug)
{
    if (!typeName || !*typeName)
        return;
    if (KTypeDefinitionEntry* entry = Find(typeName)) {
        ++entry->mCount;
    } else {
        KTypeDefinitionEntry added;
        added.mClassId = classId;
        added.mName = typeName;
        added.mCount = 1;
        added.mIsRuntimePlug = isRuntimePlug;
        mIndex.emplace(typeName, mEntries.size());
        mEntries.push_back(added);
    }
    ++mTotal;
}

void KTypeDefinition::Add(const KZelObject& object)
{
    const kZelClassId classId = object.GetRuntimeClassId();
    Add(classId.GetZelFileTypeName(true), classId, object.IsRuntimePlug());
}

KTypeDefinitionEntry* KTypeDefinition::Find(const char* typeName)
{
    auto found = typeName ? mIndex.find(typeName) : mIndex.end();
    return found == mIndex.end() ? nullptr : &mEntries[found->second];
}

const KTypeDefinitionEntry* KTypeDefinition::Find(const char* typeName) const
{
    return const_cast<KTypeDefinition*>(this)->Find(typeName);
}

void KTypeDefinition::Clear()
{
    mEntries.clear();
    mIndex.clear();
    mTotal = 0;
}

const KTypeWriteReferences::Entry* KTypeWriteReferences::Find(const KZelObject* object) const
{
    for (const Entry& entry : mEntries) {
        if (entry.mObject == object)
            return &entry;
    }
    return nullptr;
}

int KZel7ReferenceDepth(const KZelObject* object)
{
    std::set<const KZelObject*> seen;
    int depth = 0;
    for (const KZelObject* next = object ? object->GetReferenceTo() : nullptr; next && seen.insert(next).second;
         next = next->GetReferenceTo())
        ++depth;
    return depth;
}

// ---------------------------------------------------------------------------------------
// Property records

void KZelWriterZel7Impl::WriteProperty(const KZelProperty& property)
{
    if (!property.IsValid() || property.GetFlag(F::eZelNotSavable))
        return;
    KZel& zel = *mZel;
    const KZelDataType dataType = property.GetPropertyDataType();
    const bool animatable = property.GetFlag(F::eZelAnimatable);
    const char* ownName = dataType.GetName() ? dataType.GetName() : "";
    const char* typeName = animatable ? ownName : ZelDataTypeToFormatPropertyType(dataType);
    zel.FieldWriteBegin("P");
    zel.FieldWriteS(property.GetHierarchicalName());
    zel.FieldWriteS(typeName);
    zel.FieldWriteS(KString(ownName).CompareNoCase(typeName) == 0 ? "" : ownName);
    zel.FieldWriteS(FlagLetters(property));
    const EZelType type = dataType.GetType();
    WriteValue(*this, property, type, animatable && property.GetFlag(F::eZelUser) && HasLimits(type));
    zel.FieldWriteEnd();
}

void KZelWriterZel7Impl::WritePropertyTemplate(const kZelClassId& classId)
{
    KZelPropertyHandle* root = classId.GetRootClassDefaultPropertyHandle();
    if (!root || !root->Valid())
        return;
    const KZelProperty rootProperty(*root);
    KZelProperty first = rootProperty.GetFirstDescendent();
    if (!first.IsValid())
        return;
    KZel& zel = *mZel;
    zel.FieldWriteBegin("PropertyTemplate");
    zel.FieldWriteC(classId.GetName());
    zel.FieldWriteBlockBegin();
    zel.FieldWriteBegin("Properties70");
    zel.FieldWriteBlockBegin();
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
    if (mProgress && !mProgressSuspended) {
        mProgress->Add(1.0f, KString(object.GetName()));
        mCancelled = mCancelled || mProgress->IsCanceled();
    }
    const bool properties = WriteObjectProperties(object);
    const bool flags = WriteObjectFlags(object);
    return properties && flags;
}

bool KZelWriterZel7Impl::WriteObjectProperties(KZelObject& object)
{
    const KTypeDefinitionEntry* entry = mDefinitions.Find(object.GetRuntimeClassId().GetZelFileTypeName(true));
    const bool pruneDefaults = entry && entry->mTemplate;
    const KZelObject* referenced = object.GetReferenceTo();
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
            if (std::strcmp(other.GetCStrName(), name) == 0 && property.CompareValue(other)) {
                supplied = true;
                break;
            }
        }
        if (supplied || (pruneDefaults && KZelProperty::HasDefaultValue(property)))
            continue;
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
    const unsigned int flags = object.GetObjectFlags() & kStoredFlags;
    const KZelObject* referenced = object.GetReferenceTo();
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
    const KZelObject* root = mScene ? mScene->GetRootNode() : nullptr;
    std::set<const KZelDocument*> visited;
    // Depth first, each document once, sources in connection order.
    std::function<void(KZelDocument*)> collect = [&](KZelDocument* current) {
        if (!visited.insert(current).second)
            return;
        for (int i = 0; i < current->GetSrcObjectCount(KZelObject::ClassId); ++i) {
            KZelObject* object = current->GetSrcObject(KZelObject::ClassId, i);
            if (!object || object == root || object->GetObjectFlags(KZelObject::eZelObjectFlagInternal))
                continue;
            if (KZelDocument* inner = KZelCheckedCast<KZelDocument>(object)) {
                collect(inner);
            } else if (characters && IsCharacter(object)) {
                mDefinitions.Add("Character", object->GetRuntimeClassId(), object->IsRuntimePlug());
            } else {
                mDefinitions.Add(*object);
            }
        }
    };
    collect(document);
}

void KZelWriterZel7Impl::AdjustDefinitionFlags()
{
    for (KTypeDefinitionEntry& entry : mDefinitions.Entries()) {
        const kZelClassId& id = entry.mClassId;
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
        if (id.Is(KZelDocumentInfo::ClassId) || id.Is(KZelGlobalSettings::ClassId) || id.Is(KZelDocument::ClassId))
            entry.mTemplate = false;
    }
}

} // namespace zelsdk_2012_0
