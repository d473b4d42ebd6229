// Steps 3 to 6 of an export: the host objects' properties onto their SDK objects, their
// private data as blind-data properties, their relations and connections rebuilt between
// the exported objects.

#include "geometry/kzeldeformer.h"
#include "geometry/kzelgeometry.h"
#include "object/kzelproperty.h"
#include "scene/kzelnode.h"
#include "scene/kzelpose.h"
#include "scene/kzelscene.h"
#include "plugin/host/kdeformer.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kpose.h"
#include "plugin/host/kprogress.h"
#include "plugin/host/kproperty.h"
#include "plugin/host/kzelobject.h"
#include "plugin/kamgeneric.h"
#include "plugin/zelam.h"
#include "plugin/zelamexport.h"

namespace sdk = zelsdk_2012_0;

namespace {

// A property the SDK object lacks is not created for a host property with this flag.
constexpr uint32_t kPropertyNotExported = 0x20;

// Gives null for a null object or one without the storable interface, so callers have to test the
// result.
IKStorable* Storable(KObject* object)
{
    return object ? dynamic_cast<IKStorable*>(object->IQuery(kInterfaceStorable, 0)) : nullptr;
}

// False for null, so callers may pass an object that was not made.
bool IsGeneric(const sdk::KZelObject* object) { return object && object->Is(sdk::KAmGeneric::ClassId); }

// One progress group: the item count first, then a caption per item, then its end.
class ProgressGroup
{
public:
    // The constructor announces the count and the destructor ends the group, which closes it on
    // every way out of the scope. The object must therefore live exactly as long as its items are
    // worked on.
    ProgressGroup(int count, bool details) : mDetails(details) { KGetGlobalProgress(true)->SetStepCount(count); }
    ~ProgressGroup() { KGetGlobalProgress(true)->End(); }
    ProgressGroup(const ProgressGroup&) = delete;
    ProgressGroup& operator=(const ProgressGroup&) = delete;
    void Item(const char* text, const KObject* object) const
    {
        // The caption shows the name only with details: the name is not made for nothing.
        ZelAM_ExportCaption(text, mDetails && object ? object->GetObjectFullName().Buffer() : nullptr, mDetails);
    }

private:
    bool mDetails;
};

// Where a property the SDK object lacks is made: on the object, but a polygon mesh that weighs
// shapes keeps its animatable properties on its geometry, all but its first shape property.
sdk::KZelObject* NewPropertyOwner(sdk::KZelObject* sdkObject, sdk::KZelNodeAttribute* attribute, const KObject& host,
                                  const KProperty& property)
{
    // The attribute is null unless the SDK object is a node that has one. For a mesh with the
    // animatable shape properties S0 and S1, a missing S1 is made on the geometry and a missing S0
    // on the node.
    if (!attribute || !host.Is(KModelPolymesh::ClassId) || !property.IsAnimatable())
        return sdkObject;
    const auto& mesh = static_cast<const KModelPolymesh&>(host);
    if (mesh.GetShapePropertyCount() == 0 || mesh.GetShapeProperty(0) == &property)
        return sdkObject;
    return attribute;
}

} // namespace

// Runs over the object pairs, then over the attribute pairs, with the same work for both. The
// property pairs registered on the way are what ExportConnections later reads, so this step has to
// come first.
bool ZelAM::ExportProperties()
{
    // At most a pair per host property: the tables grow once instead of rehashing all along.
    size_t hostProperties = static_cast<size_t>(mPropertyPairs.GetCount());
    for (int i = 0; i < mObjectPairs.GetCount(); ++i) {
        if (const KObject* host = mObjectPairs[i].mHostObject)
            hostProperties += static_cast<size_t>(host->PropertyGetCount());
    }
    for (int i = 0; i < mAttributePairs.GetCount(); ++i) {
        if (const KObject* host = mAttributePairs[i].mHostObject)
            hostProperties += static_cast<size_t>(host->PropertyGetCount());
    }
    // The sum starts from the pairs already held. With none held, two objects of 10 and 5
    // properties and an attribute of 3 reserve room for 18; properties that find no place in the
    // SDK leave some of it unused.
    mPropertyPairs.Reserve(hostProperties);
    {
        // The inner block ends this progress group before the one for the attributes announces its
        // own count.
        const ProgressGroup progress(mObjectPairs.GetCount(), mDisplayDetails);
        for (int i = 0; i < mObjectPairs.GetCount(); ++i) {
            progress.Item("Export Object properties: ", mObjectPairs[i].mHostObject);
            ExportObjectProperties(mObjectPairs[i].mSdkObject, mObjectPairs[i].mHostObject);
        }
    }
    const ProgressGroup progress(mAttributePairs.GetCount(), mDisplayDetails);
    for (int i = 0; i < mAttributePairs.GetCount(); ++i) {
        progress.Item("Export NodeAttr properties: ", mAttributePairs[i].mHostObject);
        ExportObjectProperties(mAttributePairs[i].mAttribute, mAttributePairs[i].mHostObject);
    }
    return true;
}

// Lets the host object store itself first, then brings each property over by name, and last writes
// the private data. A property is looked for on the SDK object, then on the node's attribute, and
// is made new only when both lack it.
void ZelAM::ExportObjectProperties(sdk::KZelObject* sdkObject, KObject* hostObject)
{
    if (!sdkObject || !hostObject)
        return;
    IKStorable* storable = Storable(hostObject);
    if (storable && mStorable) {
        // The media choice has to be set before ZelStore runs, since the object stores itself
        // through mStorable.
        mStorable->SetEmbedMedia(mOptions.mEmbedMedia.Get());
        storable->ZelStore(mStorable, 1);
    }
    const bool isNode = sdkObject->Is(sdk::KZelNode::ClassId);
    sdk::KZelNodeAttribute* attribute = isNode ? static_cast<sdk::KZelNode*>(sdkObject)->GetNodeAttribute() : nullptr;
    for (int i = 0; i < hostObject->PropertyGetCount(); ++i) {
        KProperty* hostProperty = hostObject->PropertyGet(i);
        sdk::KZelProperty property = sdkObject->FindProperty(hostProperty->GetName(), true);
        if (!property.IsValid() && attribute)
            property = attribute->FindProperty(hostProperty->GetName(), true);
        // The flag only prevents a new property. One that the SDK object or its attribute already
        // has still gets its pair and its value.
        if (!property.IsValid() && (hostProperty->GetPropertyFlags() & kPropertyNotExported) == 0)
            property = ExportNewProperty(NewPropertyOwner(sdkObject, attribute, *hostObject, *hostProperty), hostProperty);
        if (!property.IsValid())
            continue;
        RegisterPropertyPair(property, hostProperty);
        ExportPropertyValue(property, hostProperty);
    }
    // Private data goes along for objects that are generic in the SDK or carry the host's relation
    // flag. Each blind-data step writes under a name of its own, so the blocks on one object stay
    // apart.
    if (storable && (IsGeneric(sdkObject) || (hostObject->GetObjectFlags() & kObjectHasRelationData)))
        WriteBlindData(storable, sdkObject, "AnmoAttrBlindData", mFileFormat == 0, 2);
    // Must come after the loop, because pivots and limits are taken from the property values set
    // there.
    if (isNode)
        static_cast<sdk::KZelNode*>(sdkObject)->UpdatePivotsAndLimitsFromProperties();
}

// A separate pass over the pairs, made when all objects exist, so that a relation can refer to an
// object that comes later in the table.
bool ZelAM::ExportRelations()
{
    const ProgressGroup progress(mObjectPairs.GetCount(), mDisplayDetails);
    for (int i = 0; i < mObjectPairs.GetCount(); ++i) {
        progress.Item("Export relations: ", mObjectPairs[i].mHostObject);
        ExportRelation(mObjectPairs[i].mSdkObject, mObjectPairs[i].mHostObject);
    }
    return true;
}

void ZelAM::ExportRelation(sdk::KZelObject* sdkObject, KObject* hostObject)
{
    if (!sdkObject || !hostObject)
        return;
    IKStorable* storable = Storable(hostObject);
    if (storable && (IsGeneric(sdkObject) || (hostObject->GetObjectFlags() & kObjectHasRelationData)))
        WriteBlindData(storable, sdkObject, "AnmoRelationBlindData", mFileFormat == 0, 4);
    if (hostObject->Is(KGenericPose::ClassId)) {
        // Null when the host pose was not exported as a KZelPose, for example when it went out as
        // a generic object.
        auto* pose = sdkObject->Is(sdk::KZelPose::ClassId) ? static_cast<sdk::KZelPose*>(sdkObject) : nullptr;
        ConvertPose(static_cast<KGenericPose*>(hostObject), pose, 1);
    }
}

// The order matters: objects and the model hierarchy come first, then the nodes still without a
// parent, then deformers and properties. Asking for the parent any earlier would put a node under
// the root although its own parent is yet to be handled.
bool ZelAM::ExportConnections()
{
    for (int i = 0; i < mObjectPairs.GetCount(); ++i)
        ExportObjectConnections(mObjectPairs[i].mSdkObject, mObjectPairs[i].mHostObject);
    // The stand-in host keeps its model hierarchy apart from its connections: a model whose
    // parent did not go along hangs under the scene's root, as the host's model set holds it.
    sdk::KZelNode* root = mScene ? mScene->GetRootNode() : nullptr;
    // Without a scene or a root node the loop does not run at all.
    for (int i = 0; i < mObjectPairs.GetCount() && root; ++i) {
        sdk::KZelObject* sdkObject = mObjectPairs[i].mSdkObject;
        if (!sdkObject || sdkObject == root || !sdkObject->Is(sdk::KZelNode::ClassId) ||
            !mObjectPairs[i].mHostObject->Is(KTransformNode::ClassId))
            continue;
        auto* node = static_cast<sdk::KZelNode*>(sdkObject);
        if (!node->GetParent())
            root->AddChild(node);
    }
    for (int i = 0; i < mAttributePairs.GetCount(); ++i)
        ExportDeformerConnections(mAttributePairs[i].mAttribute, mAttributePairs[i].mHostObject);
    for (int i = 0; i < mPropertyPairs.GetCount(); ++i)
        ExportPropertyConnections(mPropertyPairs[i].mProperty, mPropertyPairs[i].mHostPlug);
    return true;
}

// Rebuilds links from the source side only, so each is met at the object it leads into. Deformers
// and node attributes are left out here; ExportDeformerConnections attaches the deformers.
void ZelAM::ExportObjectConnections(sdk::KZelObject* sdkObject, KObject* hostObject)
{
    if (!sdkObject || !hostObject)
        return;
    for (int i = 0; i < hostObject->GetSrcCount(); ++i) {
        KPlug* source = hostObject->GetSrc(i);
        if (hostObject->GetSrcType(i) == 1 || !source || source->Is(KNodeAttribute::ClassId) ||
            source->Is(KDeformer::ClassId) || !source->Is(KObject::ClassId))
            continue;
        // Gives null for a source that was not exported, and the link is then dropped.
        sdk::KZelObject* sdkSource = mHostToSdk.Find(static_cast<KObject*>(source));
        if (sdkSource && !sdkObject->IsConnectedSrcObject(sdkSource))
            sdkObject->ConnectSrcObject(sdkSource);
    }
    // The stand-in's model children are not its connections.
    if (!hostObject->Is(KTransformNode::ClassId) || !sdkObject->Is(sdk::KZelNode::ClassId))
        return;
    auto* model = static_cast<KTransformNode*>(hostObject);
    for (int i = 0; i < model->GetChildCount(); ++i) {
        sdk::KZelObject* child = mHostToSdk.Find(model->GetChild(i));
        // A child may already be connected through the sources above; the test keeps it from being
        // added twice.
        if (child && child->Is(sdk::KZelNode::ClassId) && !sdkObject->IsConnectedSrcObject(child))
            static_cast<sdk::KZelNode*>(sdkObject)->AddChild(static_cast<sdk::KZelNode*>(child));
    }
}

// Deformers can hang on the host geometry or on the mesh models that use it, and both end up on
// the one SDK geometry. If two models share the geometry, it gets the deformers of both, each
// once. Attributes that are not geometries return at once.
void ZelAM::ExportDeformerConnections(sdk::KZelObject* sdkObject, KObject* hostObject)
{
    if (!sdkObject || !hostObject || !hostObject->Is(KGeometry::ClassId) || !sdkObject->Is(sdk::KZelGeometry::ClassId))
        return;
    auto* geometry = static_cast<sdk::KZelGeometry*>(sdkObject);
    auto addDeformers = [&](const KObject* holder) {
        for (int i = 0; i < holder->ObjectGetCount(KDeformer::ClassId); ++i) {
            sdk::KZelObject* deformer = mHostToSdk.Find(holder->ObjectGet(KDeformer::ClassId, i));
            if (deformer && deformer->Is(sdk::KZelDeformer::ClassId) && !geometry->IsConnectedSrcObject(deformer))
                geometry->AddDeformer(static_cast<sdk::KZelDeformer*>(deformer));
        }
    };
    addDeformers(hostObject);
    for (int i = 0; i < hostObject->GetDstCount(); ++i) {
        KPlug* user = hostObject->GetDst(i);
        if (user && user->Is(KModelPolymesh::ClassId))
            addDeformers(static_cast<KObject*>(user));
    }
}

void ZelAM::ExportPropertyConnections(sdk::KZelProperty& sdkProperty, KPlug* hostProperty)
{
    if (!sdkProperty.IsValid() || !hostProperty)
        return;
    for (int i = 0; i < hostProperty->GetSrcCount(); ++i) {
        KPlug* source = hostProperty->GetSrc(i);
        if (hostProperty->GetSrcType(i) == 1 || !source)
            continue;
        if (source->Is(KObject::ClassId)) {
            sdk::KZelObject* object = mHostToSdk.Find(static_cast<KObject*>(source));
            if (object && !sdkProperty.IsConnectedSrcObject(object))
                sdkProperty.ConnectSrcObject(object);
        } else if (source->Is(KProperty::ClassId)) {
            // An invalid result means that the source has no exported property, and no link is
            // made.
            const sdk::KZelProperty property = FindPropertyOfHostPlug(source);
            if (property.IsValid() && !sdkProperty.IsConnectedSrcProperty(property))
                sdkProperty.ConnectSrcProperty(property);
        }
    }
    for (int i = 0; i < hostProperty->GetDstCount(); ++i) {
        KPlug* destination = hostProperty->GetDst(i);
        // Destinations that are properties are skipped, because the link between two properties is
        // made from the receiving one, among its sources above. The connection type is asked of
        // the destination, the side that holds this property as a source.
        if (!destination || destination->GetConnectionType(hostProperty) == 1 || !destination->Is(KObject::ClassId))
            continue;
        sdk::KZelObject* object = mHostToSdk.Find(static_cast<KObject*>(destination));
        if (object && !sdkProperty.IsConnectedDstObject(object))
            sdkProperty.ConnectDstObject(object);
    }
}

bool ZelAM::ExportObjectData()
{
    // The indices are gathered first so that the progress count is exact: if 3 of 200 pairs
    // qualify, the group announces 3 steps. If none does, no group is started.
    std::vector<int> pairs;
    for (int i = 0; i < mObjectPairs.GetCount(); ++i) {
        if ((mObjectPairs[i].mHostObject->GetObjectFlags() & kObjectHasObjectData) &&
            IsGeneric(mObjectPairs[i].mSdkObject))
            pairs.push_back(i);
    }
    if (pairs.empty())
        return true;
    const ProgressGroup progress(static_cast<int>(pairs.size()), mDisplayDetails);
    for (int i : pairs) {
        KObject* host = mObjectPairs[i].mHostObject;
        progress.Item("Export Object Data: ", host);
        // An object without the storable interface still counts as a step but writes nothing.
        if (IKStorable* storable = Storable(host))
            WriteBlindData(storable, mObjectPairs[i].mSdkObject, "AnmoObjectBlindData", mFileFormat == 0, 16);
    }
    return true;
}
