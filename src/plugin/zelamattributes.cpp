// Node attributes between host models and SDK nodes: one converter per kind of model, each
// working both ways.

#include "geometry/kzelgeometry.h"
#include "object/kzelproperty.h"
#include "plugin/host/kdatatype.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kobjectregistry.h"
#include "plugin/host/kzelobject.h"
#include "plugin/host/kentity.h"
#include "plugin/zelam.h"
#include "plugin/zelamgeometry.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcamerastereo.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzellight.h"
#include "scene/kzelmarker.h"
#include "scene/kzelnode.h"
#include "scene/kzelnull.h"
#include "scene/kzelopticalreference.h"
#include "scene/kzelscene.h"
#include "scene/kzelskeleton.h"

namespace sdk = zelsdk_2012_0;

namespace {

// Maps a null node to an empty name. ConvertLight and ConvertOpticalReference rely on this, since
// they import without checking the node first.
const char* SdkName(const sdk::KZelNode* node) { return node ? node->GetName() : ""; }

sdk::zelVectorTemplate3<double> Vector3(const double v[4]) { return sdk::zelVectorTemplate3<double>(v[0], v[1], v[2]); }

// Reads a three-double property into a host four-component vector. The local starts at zero and
// has three doubles to match eZelTypeDouble3; the fourth component is fixed at 1.0, so (2, 3, 4)
// becomes (2, 3, 4, 1). Vector3 is the reverse and drops that component.
void Vector4(const sdk::KZelProperty& property, double v[4])
{
    sdk::zelVectorTemplate3<double> value(0.0, 0.0, 0.0);
    property.Get(&value, sdk::eZelTypeDouble3);
    v[0] = value[0], v[1] = value[1], v[2] = value[2], v[3] = 1.0;
}

// Checked downcast through the host's own class ids. A null object or one of another class gives
// null, so callers can test the result instead of checking the type beforehand.
template <typename T>
T* As(KObject* object)
{
    return object && object->Is(T::ClassId) ? static_cast<T*>(object) : nullptr;
}

// Reports through valid whether the property exists, separately from its text. ConvertPolymesh
// needs the difference: an existing but empty subtype still marks a custom model, while a missing
// one means a plain mesh.
KString TextProperty(const sdk::KZelNode* node, const char* name, bool& valid)
{
    const sdk::KZelProperty property = node->FindProperty(name);
    valid = property.IsValid();
    sdk::KString text;
    if (valid)
        property.Get(&text, sdk::eZelTypeString);
    return KString(text.Buffer(), text.GetLen());
}

// Attaches a user-flagged string property to the node. If the property cannot be created, the
// function returns silently and the export carries on without that text.
void AddUserText(sdk::KZelNode* node, const char* name, const KString& value)
{
    sdk::KZelProperty property = sdk::KZelProperty::Create(node, sdk::DTCharPtr, name, "", true, nullptr);
    if (!property.IsValid())
        return;
    property.ModifyFlag(sdk::KZelProperty::eZelPropertyFlags(sdk::ZelPropertyFlags::eZelUser), true);
    const sdk::KString text(value.Buffer(), value.GetLen());
    property.Set(&text, sdk::eZelTypeString);
}

} // namespace

// Modes 1 to 3 have the same number on both sides; the rest are renumbered. Host 4 becomes 0, host
// 5 becomes 4, and everything else, host 6 included, becomes 5. Keep it in step with
// ZelAM_ToHostShadingMode: host 5 goes to 4 and comes back as 5, but host 0 goes to 5 and comes
// back as 6.
int ZelAM_ToZelShadingMode(int hostMode)
{
    switch (hostMode) {
    case 1:
    case 2:
    case 3:
        return hostMode;
    case 4:
        return 0;
    case 5:
        return 4;
    default:
        return 5;
    }
}

int ZelAM_ToHostShadingMode(int sdkMode)
{
    switch (sdkMode) {
    case 1:
    case 2:
    case 3:
        return sdkMode;
    case 4:
        return 5;
    case 5:
        return 6;
    // SDK mode 0 is handled here, not by a case of its own, and so are values outside 1 to 5. Host
    // 4 depends on this for its round trip through 0.
    default:
        return 4;
    }
}

// As in the other converters, a nonzero direction writes the host object to the node and zero
// builds the host object from the node. On import an object the caller already holds is kept, and
// the node is not consulted.
void ZelAM::ConvertCameraSwitcher(KObject*& hostObject, sdk::KZelNode* node, int direction)
{
    if (direction) {
        if (node && hostObject)
            node->SetNodeAttribute(sdk::KZelCameraSwitcher::Create(mScene, hostObject->GetObjectLabelName().Buffer()));
        return;
    }
    if (!hostObject)
        hostObject = KCameraSwitcherCreate(nullptr);
}

void ZelAM::ConvertLight(KObject*& hostObject, sdk::KZelNode* node, int direction)
{
    if (direction) {
        if (node && hostObject)
            node->SetNodeAttribute(sdk::KZelLight::Create(mScene, hostObject->GetObjectLabelName().Buffer()));
        return;
    }
    // Import replaces whatever pointer the caller passed in, unlike the camera switcher, and takes
    // nothing from the node but its name.
    hostObject = KLightCreate(SdkName(node));
}

void ZelAM::ConvertOpticalReference(KObject*& hostObject, sdk::KZelNode* node, int direction)
{
    if (direction) {
        if (node && hostObject)
            node->SetNodeAttribute(
                sdk::KZelOpticalReference::Create(mScene, hostObject->GetObjectLabelName().Buffer()));
        return;
    }
    hostObject = KModelOpticalCreate(SdkName(node));
}

// Import has two different outcomes when no marker can be made: a node without a marker attribute
// leaves hostObject as it was, while an unrecognised marker type sets it to null.
void ZelAM::ConvertMarker(KObject*& hostObject, sdk::KZelNode* node, int direction)
{
    if (!node)
        return;
    if (direction) {
        sdk::KZelMarker* marker = sdk::KZelMarker::Create(mScene, "");
        if (!marker)
            return;
        if (auto* host = As<KModelMarker>(hostObject)) {
            const int kind = host->GetMarkerKind();
            // The kind is cast straight to the SDK enum, so the two numberings must agree for 0 to
            // 3. A kind outside that range leaves the type that Create gave the marker, and the
            // marker is still attached.
            if (kind >= 0 && kind <= 3)
                marker->SetType(static_cast<sdk::KZelMarker::EType>(kind));
        }
        node->SetNodeAttribute(marker);
        return;
    }
    sdk::KZelMarker* marker = node->GetMarker();
    if (!marker)
        return;
    const char* name = SdkName(node);
    switch (marker->GetType()) {
    case sdk::KZelMarker::eMarkerStandard:
        hostObject = KMarkerCreate(name, true);
        break;
    case sdk::KZelMarker::eMarkerOptical:
        hostObject = KOpticalMarkerCreate(name);
        break;
    case sdk::KZelMarker::eMarkerFKEffector:
        hostObject = KFKEffectorCreate(name);
        break;
    case sdk::KZelMarker::eMarkerIKEffector:
        hostObject = KIKEffectorCreate(name);
        break;
    default:
        hostObject = nullptr;
        break;
    }
}

// Import creates a host null even when the node has no null attribute; the look is then simply
// left at what KModelNull::Create set.
void ZelAM::ConvertNull(KObject*& hostObject, sdk::KZelNode* node, int direction)
{
    if (!node)
        return;
    if (direction) {
        sdk::KZelNull* attribute = sdk::KZelNull::Create(mScene, "");
        if (!attribute)
            return;
        if (auto* host = As<KModelNull>(hostObject)) {
            const int look = host->GetLook();
            if (look == 0 || look == 1)
                attribute->Look.Set(static_cast<sdk::KZelNull::ELook>(look));
        }
        node->SetNodeAttribute(attribute);
        return;
    }
    KModelNull* host = KModelNull::Create(SdkName(node));
    const sdk::KZelProperty look = node->GetNull() ? node->GetNull()->FindProperty(sdk::KZelNull::sLook)
                                                   : sdk::KZelProperty();
    // Starts at -1, outside the accepted looks 0 and 1, so a missing or non-enum property falls
    // through without touching the host's look.
    int value = -1;
    if (look.IsValid() && look.GetPropertyDataType().GetType() == sdk::eZelTypeEnum)
        look.Get(&value, sdk::eZelTypeInt);
    if (value == 0 || value == 1)
        host->SetLook(value);
    hostObject = host;
}

void ZelAM::ConvertSkeleton(KObject*& hostObject, sdk::KZelNode* node, int direction)
{
    if (!node)
        return;
    if (direction) {
        sdk::KZelSkeleton* skeleton = sdk::KZelSkeleton::Create(mScene, "");
        if (!skeleton)
            return;
        if (hostObject) {
            // The first interface that answers wins, so an object offering both limb and limb node
            // is exported as a limb. If none answers, the skeleton keeps its type from Create.
            if (hostObject->IQuery(kInterfaceLimb, 0))
                skeleton->SetSkeletonType(sdk::KZelSkeleton::eSkeletonLimb);
            else if (hostObject->IQuery(kInterfaceLimbNode, 0))
                skeleton->SetSkeletonType(sdk::KZelSkeleton::eSkeletonLimbNode);
            else if (hostObject->IQuery(kInterfaceSkeletonRoot, 0))
                skeleton->SetSkeletonType(sdk::KZelSkeleton::eSkeletonRoot);
        }
        node->SetNodeAttribute(skeleton);
        return;
    }
    sdk::KZelSkeleton* skeleton = node->GetSkeleton();
    if (!skeleton)
        return;
    const char* name = SdkName(node);
    switch (skeleton->GetSkeletonType()) {
    case sdk::KZelSkeleton::eSkeletonRoot:
        hostObject = KModelRootCreate(name, true);
        break;
    case sdk::KZelSkeleton::eSkeletonLimb: {
        // Stays zero when the attribute has no limb length property, so the limb is created with
        // length 0.
        double length = 0.0;
        const sdk::KZelProperty property = skeleton->FindProperty(sdk::KZelSkeleton::sLimbLength);
        if (property.IsValid())
            property.Get(&length, sdk::eZelTypeDouble);
        hostObject = KLimbCreate(name, length);
        break;
    }
    case sdk::KZelSkeleton::eSkeletonLimbNode:
        hostObject = KLimbNodeCreate(name);
        break;
    // An unlisted skeleton type leaves the caller's pointer alone, whereas ConvertMarker clears
    // it.
    default:
        break;
    }
}

void ZelAM::ConvertCamera(KObject*& hostObject, sdk::KZelNode* node, int direction)
{
    if (!node)
        return;
    if (direction) {
        auto* camera = As<KCamera>(hostObject);
        if (!camera) {
            // A host object that is not a camera clears the node's attribute, where the other
            // converters leave the node alone or attach a default one.
            node->SetNodeAttribute(nullptr);
            return;
        }
        const KString label = hostObject->GetObjectLabelName();
        // A stereo camera also passes the KCamera test above, so the narrower class has to be
        // asked for here to get the matching SDK attribute.
        sdk::KZelCamera* attribute = camera->Is(KCameraStereo::ClassId)
                                         ? sdk::KZelCameraStereo::Create(mScene, label.Buffer())
                                         : sdk::KZelCamera::Create(mScene, label.Buffer());
        if (!attribute)
            return;
        node->SetNodeAttribute(attribute);
        double v[4];
        camera->GetPosition(v);
        attribute->Position.Set(Vector3(v));
        camera->GetInterestPosition(v);
        attribute->InterestPosition.Set(Vector3(v));
        camera->GetUpVector(v);
        attribute->UpVector.Set(Vector3(v));
        attribute->OrthoZoom.Set(camera->GetOrthoZoom());
        return;
    }
    sdk::KZelNodeAttribute* attribute = node->GetNodeAttribute();
    // An existing host camera is reused and updated in place; one is created only when the
    // caller's object is null or not a camera, and then by the attribute's type.
    KCamera* camera = As<KCamera>(hostObject);
    if (!camera) {
        const int type = attribute ? attribute->GetAttributeType() : 0;
        if (type == sdk::KZelNodeAttribute::eAttributeCamera)
            camera = KCameraCreate(SdkName(node), true, 7, false, false);
        else if (type == sdk::KZelNodeAttribute::eAttributeCameraStereo)
            camera = new KCameraStereo(SdkName(node));
    }
    if (camera && attribute && attribute->Is(sdk::KZelCamera::ClassId)) {
        auto* sdkCamera = static_cast<sdk::KZelCamera*>(attribute);
        double v[4];
        Vector4(sdkCamera->Position, v);
        camera->SetPosition(v);
        Vector4(sdkCamera->UpVector, v);
        camera->SetUpVector(v);
        Vector4(sdkCamera->InterestPosition, v);
        camera->SetInterestPosition(v);
        camera->SetOrthoZoom(sdkCamera->OrthoZoom.Get());
    }
    // Assigned unconditionally, so a caller's object that is not a camera is replaced, by null if
    // the node has no camera attribute either.
    hostObject = camera;
}

void ZelAM::ConvertPolymesh(KObject*& hostObject, sdk::KZelNode* node, int direction)
{
    if (!node)
        return;
    if (direction) {
        auto* mesh = As<KModelPolymesh>(hostObject);
        if (!mesh)
            return;
        // Looks for an attribute already paired with this host geometry, so meshes that share a
        // geometry also share one SDK attribute. A new one is registered straight after creation
        // for later meshes to find.
        sdk::KZelNodeAttribute* geometry = FindAttributeOfHostObject(mesh->GetGeometry());
        if (geometry && !geometry->Is(sdk::KZelGeometry::ClassId))
            geometry = nullptr;
        if (!geometry) {
            geometry = ZelAM_CreateSdkGeometry(mScene, mesh);
            if (geometry)
                RegisterAttributePair(geometry, mesh->GetGeometry(), false);
        }
        node->SetNodeAttribute(geometry);
        if ((mesh->GetObjectFlags() & kObjectCustomStorableModel) == 0)
            return;
        auto* storable = dynamic_cast<IKStorable*>(mesh->IQuery(kInterfaceStorable, 0));
        // Writes an empty subtype when the model has no storable interface. The property's
        // presence is what import looks for, and import reads the empty text as "Default".
        AddUserText(node, "AnmoSubTypeName", storable ? storable->GetStorableSubTypeName() : KString());
        AddUserText(node, "AnmoObjectFullName", mesh->GetObjectFullName());
        return;
    }
    if (KModel_GetStoreableCustomModelReigstered()) {
        bool valid = false;
        KString subType = TextProperty(node, "AnmoSubTypeName", valid);
        // A node carrying the subtype property is rebuilt through the object factory, and the
        // result replaces any object the caller passed in.
        if (valid) {
            if (subType.IsEmpty())
                subType = "Default";
            bool named = false;
            KString fullName = TextProperty(node, "AnmoObjectFullName", named);
            if (!named)
                fullName.Empty();
            IObject* created = Object_Create("ZelStorable/Model", subType.Buffer(), nullptr, fullName.Buffer(),
                                             nullptr, 0);
            hostObject = dynamic_cast<KObject*>(created);
            // An object that is not a KObject cannot be handed back, so it is destroyed here.
            // hostObject is then null, and the code below falls back to an ordinary polymesh.
            if (created && !hostObject)
                created->Destroy();
        }
    }
    KModelPolymesh* mesh = nullptr;
    if (hostObject) {
        // The mesh to fill is obtained through the host object and may be a different object from
        // it, so hostObject itself is left unchanged. Without a polymesh behind it, the geometry
        // step is skipped.
        mesh = dynamic_cast<KModelPolymesh*>(hostObject->GetHIObject());
        if (!mesh)
            return;
    } else {
        mesh = KModelPolymesh::Create(SdkName(node), 0, true);
        hostObject = mesh;
    }
    KObject* found = FindHostObjectOfAttribute(node->GetGeometry());
    // A pairing with something other than a KGeometry gives null here and, because found is set,
    // also skips the import below; the mesh then receives a null geometry.
    auto* geometry = found && found->Is(KGeometry::ClassId) ? static_cast<KGeometry*>(found) : nullptr;
    if (!found) {
        geometry = ImportGeometry(node->GetGeometry());
        if (geometry) {
            // The operation's entity owns what the import makes; without one, the mesh's caller.
            if (mEntity)
                mEntity->ObjectAdd(geometry);
            // Records the pair so that another node using the same SDK geometry gets this
            // KGeometry instead of importing it again.
            RegisterAttributePair(node->GetGeometry(), geometry, true);
        }
    }
    mesh->SetGeometry(geometry);
    // Runs after SetGeometry so that the mesh already holds the geometry whose shapes need
    // properties; a null geometry or one with no shapes needs none.
    if (geometry && geometry->GetShapeCount() > 0)
        mesh->SetupPropertiesForShapes();
}
