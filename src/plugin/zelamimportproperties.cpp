// The property, blind-data and connection steps of an import: what the paired objects hold
// and how they are linked.

#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzelgeometrybase.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelskin.h"
#include "plugin/host/kconstraint.h"
#include "plugin/host/kdatatype.h"
#include "plugin/host/kloadservices.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kprogress.h"
#include "plugin/host/kproperty.h"
#include "plugin/host/kskin.h"
#include "plugin/host/kvideo.h"
#include "plugin/host/kzelobject.h"
#include "plugin/kamgeneric.h"
#include "plugin/zelam.h"
#include "plugin/zelamdatatypes.h"
#include "plugin/zelamimport.h"
#include "scene/kzelcamera.h"
#include "scene/kzellight.h"
#include "scene/kzelnode.h"
#include "scene/kzelnodeattribute.h"
#include "scene/kzelskeleton.h"

#include <cstring>

namespace sdk = zelsdk_2012_0;

namespace {

// These two are object flags. The first lets ImportRelations read an object's relation block even
// if its SDK object is not generic; the second is needed, together with a generic SDK object,
// before ImportObjectData reads anything.
constexpr uint32_t kObjectRelationData = 0x20000;
constexpr uint32_t kObjectOwnData = 0x10000;
// Set on a host property made for one of the built-in SDK properties that IsFlagged names.
constexpr uint32_t kPropertyFlagged = 0x1;
// Marks a property that exists on the host only because a load made it and that is not a user
// property.
constexpr uint32_t kPropertyFromLoad = 0x80;
// A device property with this flag is kept out of the pairing by name in ImportObjectProperties.
constexpr uint32_t kPropertyHostOnly = 0x20;
// Tested against a property's status, not its flags: when set, ImportPropertyConnections makes no
// links for it.
constexpr uint32_t kPlugNoLoadConnections = 0x8;

// Names are matched whole and with case. The list matters only for a property that is not a user
// property and that the host did not already have.
const char* const kCameraFlagged[] = {
    "Position",          "UpVector",          "InterestPosition",   "AspectRatioMode",
    "AspectWidth",       "AspectHeight",      "FilmOffsetX",        "FilmOffsetY",
    "PreScale",          "FilmTranslateX",    "FilmTranslateY",     "FilmRollPivotX",
    "FilmRollPivotY",    "FilmRollValue",     "FilmRollOrder",      "ShowInfoOnMoving",
    "ShowAudio",         "AudioColor",        "AutoComputeClipPanes", "BackPlaneOffsetX",
    "BackPlaneOffsetY",  "BackPlaneRotation", "BackPlaneScaleX",    "BackPlaneScaleY",
    "FrontPlaneOffsetX", "FrontPlaneOffsetY", "FrontPlaneRotation", "FrontPlaneScaleX",
    "FrontPlaneScaleY",  "DisplaySafeAreaOnRender", "OrthoZoom",    "AntialiasingMethod",
    "FrameSamplingType"};
const char* const kLightFlagged[] = {"HotSpot",           "DecayStart",           "FileName",
                                     "EnableNearAttenuation", "NearAttenuationStart", "NearAttenuationEnd",
                                     "EnableFarAttenuation",  "FarAttenuationStart",  "FarAttenuationEnd",
                                     "CastShadows",       "ShadowColor"};

// The array size is deduced from the argument, so names can be added to the tables without keeping
// a count anywhere.
template <size_t N>
bool Listed(const char* const (&names)[N], const char* name)
{
    for (const char* listed : names) {
        if (std::strcmp(listed, name) == 0)
            return true;
    }
    return false;
}

bool HasFlag(const sdk::KZelProperty& property, sdk::ZelPropertyFlags::eZelPropertyFlags flag)
{
    return property.GetFlag(sdk::KZelProperty::eZelPropertyFlags(flag));
}

// The object's own properties of the SDK classes are its built-in ones; a property of that
// name that is not a user property is the built-in one.
bool IsSelfProvided(const sdk::KZelObject* object, const char* name)
{
    // A true answer means that a property missing on the host is skipped, not created. A node's
    // built-in "Freeze" is dropped this way, while a user property of that name is still made,
    // because ImportObjectProperties tests the user flag first.
    if (object->Is(sdk::KZelGeometryBase::ClassId) &&
        (std::strcmp(name, "BBoxMin") == 0 || std::strcmp(name, "BBoxMax") == 0))
        return true;
    if (object->Is(sdk::KZelNode::ClassId) && (std::strcmp(name, "DefaultAttributeIndex") == 0 ||
                                               std::strcmp(name, "Freeze") == 0 || std::strcmp(name, "LODBox") == 0))
        return true;
    return object->Is(sdk::KZelNodeAttribute::ClassId) && std::strcmp(name, "Color") == 0;
}

// The first class that fits settles the answer, so a camera property is looked up in the camera
// table alone. Objects of other classes have no flagged names.
bool IsFlagged(const sdk::KZelObject* object, const char* name)
{
    if (object->Is(sdk::KZelCamera::ClassId))
        return Listed(kCameraFlagged, name);
    if (object->Is(sdk::KZelLight::ClassId))
        return Listed(kLightFlagged, name);
    if (object->Is(sdk::KZelSkeleton::ClassId))
        return std::strcmp(name, "LimbLength") == 0;
    if (object->Is(sdk::KZelFileTexture::ClassId))
        return std::strcmp(name, "UseMaterial") == 0;
    return false;
}

IKStorable* StorableOf(KObject* object)
{
    return object ? dynamic_cast<IKStorable*>(object->IQuery(kInterfaceStorable, 0)) : nullptr;
}

bool IsGeneric(const sdk::KZelObject* object) { return object && object->Is(sdk::KAmGeneric::ClassId); }

// Without details the prefix stands alone; with them "Importing Properties: " and "Cube1" give
// "Importing Properties: Cube1".
KString Caption(const char* prefix, const char* name, bool details)
{
    KString caption(prefix);
    if (details)
        caption += name;
    return caption;
}

} // namespace

// Takes the pairs ImportScene recorded and gives each host object the values of its SDK partner.
// On the way it records property pairs, which ImportConnections needs later, so the order of the
// steps is objects, properties, connections.
bool ZelAM::ImportProperties()
{
    KProgress* progress = KGetGlobalProgress(true);
    for (int i = 0; i < mObjectPairs.GetCount(); ++i) {
        const ZelAM_ObjectPair pair = mObjectPairs[i];
        progress->Step(Caption("Importing Properties: ", pair.mSdkObject->GetName(), mDisplayDetails).Buffer());
        ImportObjectProperties(pair.mHostObject, pair.mSdkObject);
    }
    return true;
}

// Walks the SDK object's properties, finds or makes the host property for each, records the pair
// and copies the value. After that come the cases the plain walk does not cover: blind data,
// constraint weights, device properties, shape weights. It then calls itself once for a node's
// attribute, so one host model collects the properties of both.
void ZelAM::ImportObjectProperties(KObject* hostObject, sdk::KZelObject* sdkObject)
{
    if (!hostObject || !sdkObject)
        return;
    bool attributeBlock = false;
    for (sdk::KZelProperty property = sdkObject->GetFirstProperty(); property.IsValid();
         property = sdkObject->GetNextProperty(property)) {
        const sdk::KString name = property.GetName();
        // Names that begin with "Anmo" are the plug-in's own data blocks and must not turn into
        // host properties. "AnmoAttrBlindData" is only noted and read after the loop;
        // "AnmoRelationBlindData" is left for ImportRelations.
        if (std::strncmp(name.Buffer(), "Anmo", 4) == 0) {
            if (name == "AnmoAttrBlindData")
                attributeBlock = true;
            continue;
        }
        KProperty* host = hostObject->FindPropertyByName(name.Buffer());
        if (!host) {
            // User properties are created whatever their name. Others first pass IsSelfProvided,
            // and only they can get the flag from the name tables.
            if (HasFlag(property, sdk::ZelPropertyFlags::eZelUser)) {
                host = ImportNewProperty(hostObject, property);
            } else if (!IsSelfProvided(sdkObject, name.Buffer())) {
                host = ImportNewProperty(hostObject, property);
                if (host && IsFlagged(sdkObject, name.Buffer()))
                    host->ModifyPropertyFlag(kPropertyFlagged, true);
            }
            // No host property could be made, or none is wanted: the value is dropped, and with no
            // pair its connections are not restored either.
            if (!host)
                continue;
        }
        RegisterPropertyPair(property, host);
        ImportPropertyValue(host, property);
    }
    IKStorable* storable = StorableOf(hostObject);
    // Read after the loop, so the block meets a host object whose properties have already been
    // made and filled.
    if (storable && attributeBlock)
        ReadBlindData(storable, sdkObject, "AnmoAttrBlindData", 2);
    // The names of the source weights are refreshed only for a constraint that reports itself
    // valid, after the loop has read its properties.
    if (hostObject->Is(KConstraint::ClassId)) {
        auto* constraint = static_cast<KConstraint*>(hostObject);
        if (constraint->CheckValidity(-1))
            constraint->RefreshSourceWeightPropertyName(mStorable);
    }
    // A second pass from the host's side for devices: a property that has no partner yet is paired
    // by name. Only the pair is recorded, so that connections can be made; no value is read here.
    if (hostObject->Is(KDevice::ClassId)) {
        for (int i = 0; i < hostObject->PropertyGetCount(); ++i) {
            KProperty* host = hostObject->PropertyGet(i);
            if ((host->GetPropertyFlags() & kPropertyHostOnly) != 0 || FindPropertyOfHostPlug(host).IsValid())
                continue;
            const sdk::KZelProperty partner = sdkObject->FindProperty(host->GetName(), true);
            if (partner.IsValid())
                RegisterPropertyPair(partner, host);
        }
    }
    // This holds in the inner call for a node's attribute, where the host is the mesh model and
    // the SDK object its geometry. Only the first blend shape deformer is looked at, and only if
    // the host geometry has shapes.
    if (hostObject->Is(KModelPolymesh::ClassId) && sdkObject->Is(sdk::KZelGeometry::ClassId)) {
        KGeometry* geometry = static_cast<KModelPolymesh*>(hostObject)->GetGeometry();
        auto* sdkGeometry = static_cast<sdk::KZelGeometry*>(sdkObject);
        sdk::KZelDeformer* deformer =
            geometry && geometry->GetShapeCount() > 0 ? sdkGeometry->GetDeformer(0, sdk::KZelDeformer::eBlendShape) : nullptr;
        if (deformer) {
            auto* blendShape = static_cast<sdk::KZelBlendShape*>(deformer);
            for (int c = 0; c < blendShape->GetBlendShapeChannelCount(); ++c) {
                sdk::KZelBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
                // Only a channel with exactly one target can be matched, because the host property
                // is found by that target's name. A channel with two targets yields null and is
                // skipped.
                const sdk::KZelShape* shape = channel && channel->GetTargetShapeCount() == 1 ? channel->GetTargetShape(0)
                                                                                             : nullptr;
                if (!shape || !*shape->GetName())
                    continue;
                KProperty* host = hostObject->FindPropertyByName(shape->GetName());
                if (!host || !host->Is(KEvaluationProperty::ClassId))
                    continue;
                // The channel's weight is paired with the property named after the shape, which
                // SetupPropertiesForShapes prepared when the object was made. The pair also lets
                // ImportConnections link it.
                sdk::KZelProperty weight = channel->DeformPercent;
                RegisterPropertyPair(weight, host);
                ImportPropertyValue(host, weight);
            }
        }
    }
    // The attribute has no pair of its own in the object list, so its properties are put on the
    // node's host. They come after the node's own, so for a name both have the attribute's value
    // is written last. An attribute is not a node, which ends the recursion after one level.
    if (sdkObject->Is(sdk::KZelNode::ClassId)) {
        if (sdk::KZelNodeAttribute* attribute = static_cast<sdk::KZelNode*>(sdkObject)->GetNodeAttribute())
            ImportObjectProperties(hostObject, attribute);
    }
}

// Creates the host property for an SDK one that the host lacks. Null means that none was made, and
// the caller then drops the property. The value is not copied here; ImportObjectProperties does
// that next.
KProperty* ZelAM::ImportNewProperty(KObject* hostObject, sdk::KZelProperty& property)
{
    ZelAM_ProfilerBlock block("ZelAM::ImportNewProperty");
    const bool user = HasFlag(property, sdk::ZelPropertyFlags::eZelUser);
    const bool animatable = HasFlag(property, sdk::ZelPropertyFlags::eZelAnimatable);
    // A device gets no new animatable property unless the user defined it.
    if (!user && animatable && hostObject->Is(KDevice::ClassId))
        return nullptr;
    const KDataType* type = ZelAM_ToHostDataType(property.GetPropertyDataType());
    KProperty* host = nullptr;
    // A data type the host has no match for leaves the host null, which ends in the trace below.
    if (type) {
        // An animatable user property gets both bits; one that is neither gets 0.
        const uint32_t flags = (animatable ? kPropertyAnimatable : 0u) | (user ? kPropertyUser : 0u);
        host = hostObject->PropertyCreate(property.GetHierarchicalName().Buffer(), *type, flags, animatable);
    }
    if (!host) {
        ZelAM_Trace("\n[ZelAM]: Property '%s' NOT created by ZelAM.", property.GetName().Buffer());
        return nullptr;
    }
    // The entries are added in the SDK's order, so an index means the same entry on both sides,
    // and the list is in place before the caller copies the value.
    if (property.GetPropertyDataType().GetType() == sdk::eZelTypeEnum) {
        for (int i = 0; i < property.GetEnumCount(); ++i)
            host->GetEnumList().Add(property.GetEnumValue(i));
    }
    sdk::KZelObject* owner = property.GetZelObject();
    // A user property does not get this mark, nor does one owned by a KAmSystem object. A property
    // without an owner is treated like one of an ordinary object and is marked.
    if (!user && !(owner && owner->Is(sdk::KAmSystem::ClassId)))
        host->ModifyPropertyFlag(kPropertyFromLoad, true);
    return host;
}

// Runs over the same pairs once the host objects exist. Being generic or having the relation flag
// is enough here, unlike in ImportObjectData, which asks for both conditions.
bool ZelAM::ImportRelations()
{
    KProgress* progress = KGetGlobalProgress(true);
    for (int i = 0; i < mObjectPairs.GetCount(); ++i) {
        const ZelAM_ObjectPair pair = mObjectPairs[i];
        progress->Step(Caption("Importing Relations: ", pair.mSdkObject->GetName(), mDisplayDetails).Buffer());
        if (!pair.mHostObject)
            continue;
        if (IsGeneric(pair.mSdkObject) || (pair.mHostObject->GetObjectFlags() & kObjectRelationData) != 0) {
            if (IKStorable* storable = StorableOf(pair.mHostObject))
                ReadBlindData(storable, pair.mSdkObject, "AnmoRelationBlindData", 4);
        }
    }
    return true;
}

bool ZelAM::ImportObjectData()
{
    KProgress* progress = KGetGlobalProgress(true);
    for (int i = 0; i < mObjectPairs.GetCount(); ++i) {
        const ZelAM_ObjectPair pair = mObjectPairs[i];
        progress->Step(Caption("Importing Object Data: ", pair.mSdkObject->GetName(), mDisplayDetails).Buffer());
        // Both the own-data flag and a generic SDK object are needed. An object with flags 0x20000
        // that is not generic had its relation block read, for example, but is passed over here.
        if (!pair.mHostObject || (pair.mHostObject->GetObjectFlags() & kObjectOwnData) == 0 ||
            !IsGeneric(pair.mSdkObject))
            continue;
        if (IKStorable* storable = StorableOf(pair.mHostObject))
            ReadBlindData(storable, pair.mSdkObject, "AnmoObjectBlindData", 16);
    }
    return true;
}

// Links the host objects the way the SDK objects are linked, in three passes: objects, node
// attributes, properties. It looks partners up in the map from SDK to host and in the property
// pairs, so both must be complete; a partner without a host is simply left out.
bool ZelAM::ImportConnections()
{
    KProgress* progress = KGetGlobalProgress(true);
    for (int i = 0; i < mObjectPairs.GetCount(); ++i) {
        const ZelAM_ObjectPair pair = mObjectPairs[i];
        progress->Step(
            Caption("Importing Object connections: ", pair.mSdkObject->GetName(), mDisplayDetails).Buffer());
        ImportObjectConnections(pair.mHostObject, pair.mSdkObject);
    }
    for (int i = 0; i < mAttributePairs.GetCount(); ++i) {
        const ZelAM_AttributePair pair = mAttributePairs[i];
        progress->Step(Caption("Importing NodeAttr connections", pair.mAttribute ? pair.mAttribute->GetName() : "",
                               mDisplayDetails)
                           .Buffer());
        ImportNodeAttributeConnections(pair.mHostObject, pair.mAttribute);
    }
    for (int i = 0; i < mPropertyPairs.GetCount(); ++i) {
        // Copied without const because ImportPropertyConnections takes the property by a reference
        // it may change.
        ZelAM_PropertyPair pair = mPropertyPairs[i];
        sdk::KZelObject* owner = pair.mProperty.GetZelObject();
        progress->Step(
            Caption("Importing Property connections: ", owner ? owner->GetName() : "", mDisplayDetails).Buffer());
        ImportPropertyConnections(pair.mHostPlug, pair.mProperty);
    }
    return true;
}

// Only sources are walked: a link to a destination is made when that destination's own pair is
// handled.
void ZelAM::ImportObjectConnections(KObject* hostObject, sdk::KZelObject* sdkObject)
{
    if (!hostObject || !sdkObject)
        return;
    for (int i = 0; i < sdkObject->GetSrcObjectCount(); ++i) {
        sdk::KZelObject* source = sdkObject->GetSrcObject(i);
        // Attributes are left out here, as they have their own pass over mAttributePairs.
        if (!source || source->Is(sdk::KZelNodeAttribute::ClassId))
            continue;
        KObject* counterpart = mSdkToHost.Find(source);
        // Two SDK objects may lead to the same host object, so a link from an object to itself is
        // ruled out along with one that already exists.
        if (counterpart && counterpart != hostObject && !hostObject->IsConnectedSrc(counterpart))
            hostObject->ConnectSrc(counterpart, 0);
        // The stand-in keeps the model hierarchy beside the connections (the export reads it
        // there): a child node's model goes under its parent's, except under the model set.
        auto* child = dynamic_cast<KTransformNode*>(counterpart);
        auto* parent = dynamic_cast<KTransformNode*>(hostObject);
        auto* node = sdk::KZelCheckedCast<sdk::KZelNode>(source);
        // The source must be a direct child of this very node, not merely connected to it. For a
        // node under the root the link to the model set is made above, but AddChild is not called.
        // A model that already has the right parent is not added again.
        if (child && parent && node && node->GetParent() == sdkObject && parent != KModel_GetModelSetObject() &&
            child->GetParent() != parent)
            parent->AddChild(child);
    }
}

// Attaches skins and vertex caches to a geometry and to the models that show it. Pairs other than
// geometry with geometry are ignored.
void ZelAM::ImportNodeAttributeConnections(KObject* hostObject, sdk::KZelObject* sdkObject)
{
    if (!hostObject || !sdkObject || !sdkObject->Is(sdk::KZelGeometry::ClassId) || !hostObject->Is(KGeometry::ClassId))
        return;
    auto* geometry = static_cast<KGeometry*>(hostObject);
    auto* sdkGeometry = static_cast<sdk::KZelGeometry*>(sdkObject);
    for (int i = 0; i < sdkGeometry->GetDeformerCount(); ++i) {
        sdk::KZelDeformer* deformer = sdkGeometry->GetDeformer(i);
        if (!deformer)
            continue;
        const sdk::KZelDeformer::EDeformerType type = deformer->GetDeformerType();
        // Blend shapes are passed by here; their weights were paired in ImportObjectProperties.
        if (type != sdk::KZelDeformer::eSkin && type != sdk::KZelDeformer::eVertexCache)
            continue;
        KObject* found = mSdkToHost.Find(deformer);
        if (!found || !found->Is(KDeformer::ClassId))
            continue;
        geometry->ConnectSrc(found);
        if (type == sdk::KZelDeformer::eSkin) {
            auto* skin = static_cast<sdk::KZelSkin*>(deformer);
            // The map leads to the cluster link, while the geometry wants the KCluster inside it.
            // A cluster whose host is missing is skipped and the others are still added.
            for (int c = 0; c < skin->GetClusterCount(); ++c) {
                KObject* link = mSdkToHost.Find(skin->GetCluster(c));
                if (link && link->Is(KClusterLink::ClassId))
                    geometry->AddCluster(static_cast<KClusterLink*>(link)->GetCluster());
            }
        }
        // The deformer is linked to the models as well, not just to the geometry.
        for (int n = 0; n < sdkGeometry->GetDstObjectCount(sdk::KZelNode::ClassId); ++n) {
            KObject* model = mSdkToHost.Find(sdkGeometry->GetDstObject(sdk::KZelNode::ClassId, n));
            // A node may lead to a model that holds a different geometry, or to no mesh at all;
            // neither must receive this deformer.
            if (!model || !model->Is(KModelPolymesh::ClassId) ||
                static_cast<KModelPolymesh*>(model)->GetGeometry() != geometry)
                continue;
            model->ConnectSrc(found);
            // A skin goes to the first matching model only, a vertex cache to each of them. With
            // three models on one geometry that makes one link for the skin and three for the
            // cache.
            if (type == sdk::KZelDeformer::eSkin)
                break;
        }
    }
}

// Restores the links of one property: source objects, source properties and destination objects.
// Destination properties are not walked, since such a link is made from the other end, when that
// property's pair handles its sources.
void ZelAM::ImportPropertyConnections(KPlug* hostProperty, sdk::KZelProperty& property)
{
    if (!hostProperty || !property.IsValid())
        return;
    if (hostProperty->Is(KProperty::ClassId) &&
        (static_cast<KProperty*>(hostProperty)->GetStatus() & kPlugNoLoadConnections) != 0)
        return;
    for (int i = 0; i < property.GetSrcObjectCount(); ++i) {
        KObject* counterpart = mSdkToHost.Find(property.GetSrcObject(i));
        if (counterpart && !hostProperty->IsConnectedSrc(counterpart))
            hostProperty->ConnectSrc(counterpart);
    }
    for (int i = 0; i < property.GetSrcPropertyCount(); ++i) {
        KPlug* partner = FindHostPlugOfProperty(property.GetSrcProperty(i));
        // The partner is checked in both directions, so two properties that are already linked one
        // way are not also linked the other way round.
        if (partner && partner != hostProperty && !hostProperty->IsConnectedSrc(partner) &&
            !hostProperty->IsConnectedDst(partner))
            hostProperty->ConnectSrc(partner);
    }
    // Needed here because ImportObjectConnections looks at source objects only and would miss a
    // property that feeds an object.
    for (int i = 0; i < property.GetDstObjectCount(); ++i) {
        KObject* counterpart = mSdkToHost.Find(property.GetDstObject(i));
        if (counterpart && !hostProperty->IsConnectedDst(counterpart))
            hostProperty->ConnectDst(counterpart);
    }
}
