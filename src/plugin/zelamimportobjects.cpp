// The object step of an import: one host object found or made for every object of the SDK
// scene, each pair recorded for the later steps.

#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "cache/kzelcache.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzellayeredtexture.h"
#include "geometry/kzelskin.h"
#include "geometry/kzelsurfacematerial.h"
#include "geometry/kzeltexture.h"
#include "geometry/kzelvertexcachedeformer.h"
#include "geometry/kzelvideo.h"
#include "io/kzelimporter.h"
#include "math/kzelxmatrix.h"
#include "plugin/host/kactor.h"
#include "plugin/host/kanimationstack.h"
#include "plugin/host/kcharacter.h"
#include "plugin/host/kconstraint.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kloadservices.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/knameformatter.h"
#include "plugin/host/kobjectregistry.h"
#include "plugin/host/kpose.h"
#include "plugin/host/kprofiler.h"
#include "plugin/host/kprogress.h"
#include "plugin/host/kproperty.h"
#include "plugin/host/kscene.h"
#include "plugin/host/ksceneinfo.h"
#include "plugin/host/kshading.h"
#include "plugin/host/kskin.h"
#include "plugin/host/kzelobject.h"
#include "plugin/kamgeneric.h"
#include "plugin/kzelstory.h"
#include "plugin/zelam.h"
#include "plugin/zelamimport.h"
#include "plugin/zelamsdkmanager.h"
#include "plugin/zelamtypenames.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelcharacterpose.h"
#include "scene/kzelconstraint.h"
#include "scene/kzelcontrolsetplug.h"
#include "scene/kzelnode.h"
#include "scene/kzelnodeattribute.h"
#include "scene/kzelpose.h"
#include "scene/kzelscene.h"

#include <cstdio>
#include <cstring>

namespace sdk = zelsdk_2012_0;

namespace {

// Asks the object for its storable interface through IQuery. The answer is null for a null object
// as well as for one that does not offer the interface, so callers need only one test.
IKStorable* StorableOf(KObject* object)
{
    return object ? dynamic_cast<IKStorable*>(object->IQuery(kInterfaceStorable, 0)) : nullptr;
}

// Copies cell by cell with row and column kept in place: there is no transposing between the SDK
// matrix and the host one.
KgeAMatrix ToHost(const sdk::KZelXMatrix& matrix)
{
    KgeAMatrix host;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            host.mData[row][column] = matrix.Get(row, column);
    }
    return host;
}

// The matrix made again from its translation, rotation and scaling: no shearing is left.
sdk::KZelXMatrix Rebuilt(const sdk::KZelXMatrix& matrix)
{
    return sdk::KZelXMatrix(matrix.GetT(), matrix.GetR(), matrix.GetS());
}

// A host object the walk made but leaves out: destroyed unless it belongs to the host already.
void Discard(KObject* object)
{
    // A destination count above zero means something is connected to the object and still refers
    // to it, so it is left alive. System objects are spared even with no destination, because
    // ImportObject can return one that was there before the load.
    if (object && !object->IsSystemObject() && object->GetDstCount() == 0)
        object->Destroy();
}

} // namespace

// Works in two stages. It first indexes the entity's system objects by name, so that ImportObject
// can reuse them, and then walks the scene's source objects: make or find the host, drop what the
// options exclude, settle its name, record the pair, add it to the entity. The later steps read
// those pairs, so this must run before ImportProperties, ImportRelations, ImportObjectData and
// ImportConnections. With no scene or no entity there is nothing to do, and that counts as
// success.
bool ZelAM::ImportScene()
{
    ZelAM_ProfilerBlock block("ZelAM::ImportScene");
    ZelAM_Trace("\n[ZelAM]: - Importing objects...");
    if (!mScene || !mEntity)
        return true;
    // The namespaces of the main entity are gathered once, before anything is added, and serve
    // with the names set for the clash checks of the whole walk.
    KStringList namespaces;
    KEntity_GetMain()->GetNamespaceList(namespaces);
    KCharPtrSet names(20);
    KString loadNamespace;
    GenerateOnLoadNamespace(loadNamespace, &mOptions, mFilePath.Buffer());

    // Only system objects that can be stored get in. ImportFindSystemObject compares storable type
    // names, so an object without that interface could not be matched anyway.
    mNameToHost.Clear();
    for (int i = 0; i < mEntity->GetSrcCount(); ++i) {
        KPlug* plug = mEntity->GetSrc(i);
        if (!plug->Is(KObject::ClassId))
            continue;
        auto* object = static_cast<KObject*>(plug);
        if (!object->IsSystemObject() || !StorableOf(object))
            continue;
        // The slot is overwritten whether it is new or not, so of two objects with the same key
        // the later one in the entity's source list wins.
        if (KObject** slot = mNameToHost.LookupOrInsert(object->GetObjectFullName()))
            *slot = object;
        // Other objects can be found by their short name too. A folder is entered under its full
        // name only, so it does not take the short name of a system object that shares it.
        if (!object->Is(KFolder::ClassId)) {
            if (KObject** slot = mNameToHost.LookupOrInsert(KString(object->GetObjectName())))
                *slot = object;
        }
    }

    // The scene and its root node are entered by hand, as the entity and the model set stand for
    // them. Without these two entries a link to either would find no counterpart in the connection
    // step.
    mSdkToHost.Clear();
    if (KObject** slot = mSdkToHost.LookupOrInsert(mScene))
        *slot = mEntity;
    if (KObject** slot = mSdkToHost.LookupOrInsert(mScene->GetRootNode()))
        *slot = KModel_GetModelSetObject();

    KProgress* progress = KGetGlobalProgress(true);
    progress->Begin(nullptr);
    const int count = mScene->GetSrcObjectCount();
    progress->SetStepCount(count);
    for (int i = 0; i < count; ++i) {
        sdk::KZelObject* sdkObject = mScene->GetSrcObject(i);
        if (!sdkObject)
            continue;
        KString caption("Importing Object: ");
        if (mDisplayDetails)
            caption += sdkObject->GetName();
        progress->Step(caption.Buffer());
        // Internal SDK objects get no host. The test comes after the progress step, so the bar
        // still moves for them and reaches the count set above.
        if (sdkObject->GetObjectFlags(sdk::KZelObject::eZelObjectFlagInternal))
            continue;
        KObject* host = ImportObject(sdkObject);
        // Null covers several cases: a class with no host form, an object an extension took over,
        // a take that is not selected. No pair is recorded, so the later steps pass the object by.
        if (!host)
            continue;
        // Read before the namespace work below, which may rename the host. The pair is registered
        // with the name the object had when it was made or found.
        const KString originalName = host->GetObjectFullOriginalName();
        // The walk still has to run ImportObject first, since the class of the host decides. For
        // cameras only the system ones fall under the option; a camera made for this scene stays.
        // A system object that is left out survives Discard and merely gets no pair, so the
        // property and connection steps do not touch it.
        const bool leftOut = (host->Is(KGlobalLight::ClassId) && !mOptions.mGlobalLighting.Get()) ||
                             (host->Is(KCameraSwitcher::ClassId) && !mOptions.mCameraSwitcher.Get()) ||
                             (host->Is(KCamera::ClassId) && host->IsSystemObject() && !mOptions.mSystemCameras.Get());
        if (leftOut) {
            Discard(host);
            continue;
        }
        // The load namespace goes on first, so the clash checks below see the name the object will
        // really carry. Scene info keeps its name untouched.
        if (KNameFormatter::NeedNamespaceValidation(host) && !host->Is(KSceneInfo::ClassId)) {
            if (!loadNamespace.IsEmpty())
                KNameFormatter::AppendNamespaceOnLoad(loadNamespace.Buffer(), host, false);
            const int job = mOptions.GetSceneOption(host).Element();
            // Appending checks each object for a clash. Merging does so only when the main entity
            // already has an object of that full name, and passes true as the last argument. For
            // example, a merged object whose name is not found in the main entity keeps the name
            // it has here. Other element choices leave the name alone.
            if (job == KSceneOption::eElementAppend)
                KNameFormatter::ValidateNamespaceClashing(namespaces, names, false, host, false);
            else if (job == KSceneOption::eElementMerge &&
                     KEntity_GetMain()->FindObjectByName(host->GetObjectFullName().Buffer()))
                KNameFormatter::ValidateNamespaceClashing(namespaces, names, false, host, true);
        }
        RegisterObjectPair(sdkObject, host, originalName.Buffer());
        // A system object is in the entity already, so only the others are flagged and added.
        if (!host->IsSystemObject()) {
            // What a load adds to the scene is the scene's own: a later save writes it again.
            host->SetObjectFlags(kObjectSaveable | kObjectStoreable, true);
            mEntity->ObjectAdd(host);
        }
    }
    progress->End();
    progress->Finish();
    return true;
}

// Returns the host counterpart of one SDK object, or null when it gets none. The order matters: a
// matching system object wins over making a new one, then the root node maps to the model set,
// then extensions may claim the object, and only then does the class decide. In the chain the
// first matching class wins, so a class that derives from another one listed here has to be tested
// before its base.
KObject* ZelAM::ImportObject(sdk::KZelObject* sdkObject)
{
    ZelAM_ProfilerBlock block("ZelAM::ImportObject");
    if (!sdkObject)
        return nullptr;
    // A system object returns at once: neither the class chain nor ImportExtensionsTranslated runs
    // for it, and its own conversion happens inside the lookup.
    if (KObject* system = ImportFindSystemObject(sdkObject))
        return system;
    if (mScene && sdkObject == mScene->GetRootNode())
        return KModel_GetModelSetObject();
    if (ImportExtensionHandled(sdkObject))
        return nullptr;

    // Must start as null: the Convert functions hand their object back through this variable, and
    // a class that matches no branch leaves it null.
    KObject* host = nullptr;
    sdk::KZelObject* in = sdkObject;
    // An attribute gets no host of its own here. ImportNode reads it together with its node, and
    // ImportObjectProperties later puts its properties on the node's host.
    if (sdkObject->Is(sdk::KZelNodeAttribute::ClassId))
        host = nullptr;
    else if (sdkObject->Is(sdk::KZelNode::ClassId))
        host = ImportNode(static_cast<sdk::KZelNode*>(sdkObject));
    else if (sdkObject->Is(sdk::KZelSurfaceMaterial::ClassId))
        host = ImportMaterial(sdkObject);
    else if (sdkObject->Is(sdk::KZelTexture::ClassId))
        host = ImportTexture(sdkObject);
    else if (sdkObject->Is(sdk::KZelVideo::ClassId))
        ConvertVideo(host, in, 0);
    else if (sdkObject->Is(sdk::KZelPose::ClassId))
        host = ImportBindPose(sdkObject);
    else if (sdkObject->Is(sdk::KZelCharacter::ClassId))
        host = ImportCharacter(sdkObject);
    else if (sdkObject->Is(sdk::KZelCharacterPose::ClassId))
        host = ImportCharacterPose(sdkObject);
    else if (sdkObject->Is(sdk::KZelControlSetPlug::ClassId))
        host = ImportControlSetPlug(sdkObject);
    else if (sdkObject->Is(sdk::KZelConstraint::ClassId))
        host = ImportConstraint(sdkObject);
    else if (sdkObject->Is(sdk::KZelSkin::ClassId))
        host = ImportSkin(sdkObject);
    else if (sdkObject->Is(sdk::KZelCluster::ClassId))
        host = ImportCluster(sdkObject);
    else if (sdkObject->Is(sdk::KZelVertexCacheDeformer::ClassId))
        ConvertVertexCacheDeformer(host, in, 0);
    else if (sdkObject->Is(sdk::KZelCache::ClassId))
        ConvertCache(host, in, 0);
    else if (sdkObject->Is(sdk::KZelAnimStack::ClassId))
        host = ImportAnimStack(sdkObject);
    else if (sdkObject->Is(sdk::KZelAnimLayer::ClassId))
        host = ImportAnimLayer(sdkObject);
    else if (sdkObject->Is(sdk::KZelStory::ClassId) || sdkObject->Is(sdk::KZelStoryTrack::ClassId) ||
             sdkObject->Is(sdk::KZelStoryClip::ClassId))
        host = nullptr;
    else if (sdkObject->Is(sdk::KAmGeneric::ClassId))
        ConvertGenericObject(host, in, 0);

    // The shape properties have to exist before the property step, where ImportObjectProperties
    // looks for a host property under each blend shape target's name.
    if (host && host->Is(KModelPolymesh::ClassId))
        static_cast<KModelPolymesh*>(host)->SetupPropertiesForShapes();
    if (host && !sdkObject->Is(sdk::KAmGeneric::ClassId))
        ImportExtensionsTranslated(sdkObject, host);
    return host;
}

// Finds the system object that an SDK object stands for, or null, which sends ImportObject on to
// make a new one. A matching name is not enough: the host must have no name prefix, be a system
// object, and agree in its storable type. An unnamed SDK object matches nothing.
KObject* ZelAM::ImportFindSystemObject(sdk::KZelObject* sdkObject)
{
    ZelAM_ProfilerBlock block("ZelAM::ImportFindSystemObject");
    if (!sdkObject || !*sdkObject->GetName())
        return nullptr;
    KObject* host = mNameToHost.Find(KString(sdkObject->GetName()));
    if (!host || *host->GetObjectPrefixName() != '\0' || !host->IsSystemObject())
        return nullptr;
    IKStorable* storable = StorableOf(host);
    if (!storable)
        return nullptr;
    KString type, subType;
    ZelAM_GetStorableTypeNames(sdkObject, type, subType);
    if (type != storable->GetStorableTypeName())
        return nullptr;
    // Models share one type name, so the subtype decides as well. A node that bears the name of a
    // system camera but has another subtype is refused here and becomes an object of its own.
    if (type == "Model" && subType != storable->GetStorableSubTypeName())
        return nullptr;
    // With the option on, the scene's settings are written into the camera the host already has.
    // With it off the object is still returned, and ImportScene then leaves system cameras out.
    if (mOptions.mSystemCameras.Get() && sdkObject->Is(sdk::KZelNode::ClassId)) {
        auto* node = static_cast<sdk::KZelNode*>(sdkObject);
        // The converters get a copy of the pointer, already set to the object to fill. Whatever
        // they do to it, the function returns the object that was found.
        KObject* existing = host;
        if (host->Is(KCameraSwitcher::ClassId))
            ConvertCameraSwitcher(existing, node, 0);
        else if (host->Is(KCamera::ClassId))
            ConvertCamera(existing, node, 0);
    }
    return host;
}

// Makes the model for a node according to its attribute, then sets what depends on the node
// itself: multi-take mode, shading mode and rotation order. ImportGeometryFromFile calls it
// directly too, so it must not rely on a pair being recorded.
KObject* ZelAM::ImportNode(sdk::KZelNode* node)
{
    ZelAM_ProfilerBlock block("ZelAM::ImportNode");
    if (!node)
        return nullptr;
    sdk::KZelNodeAttribute* attribute = node->GetNodeAttribute();
    KObject* host = nullptr;
    // A node without an attribute still becomes a null model, which keeps its name and its place
    // for child nodes.
    if (!attribute) {
        host = KModelNull::Create(node->GetName());
    } else {
        switch (static_cast<int>(attribute->GetAttributeType())) {
        case sdk::KZelNodeAttribute::eAttributeNull:
            ConvertNull(host, node, 0);
            break;
        case sdk::KZelNodeAttribute::eAttributeMarker:
            ConvertMarker(host, node, 0);
            break;
        case sdk::KZelNodeAttribute::eAttributeSkeleton:
            ConvertSkeleton(host, node, 0);
            break;
        case sdk::KZelNodeAttribute::eAttributeMesh:
        case sdk::KZelNodeAttribute::eAttributeNurb:
        case sdk::KZelNodeAttribute::eAttributePatch:
        case sdk::KZelNodeAttribute::eAttributeNurbsCurve:
        case sdk::KZelNodeAttribute::eAttributeLine:
            ConvertPolymesh(host, node, 0);
            break;
        case sdk::KZelNodeAttribute::eAttributeCamera:
        case sdk::KZelNodeAttribute::eAttributeCameraStereo:
            ConvertCamera(host, node, 0);
            break;
        // Nothing is made here. A switcher is filled only when ImportFindSystemObject matches it
        // with the one the host has.
        case sdk::KZelNodeAttribute::eAttributeCameraSwitcher:
        case 12:
            break;
        case sdk::KZelNodeAttribute::eAttributeLight:
            ConvertLight(host, node, 0);
            break;
        case sdk::KZelNodeAttribute::eAttributeOpticalReference:
            ConvertOpticalReference(host, node, 0);
            break;
        // These surfaces are not turned into meshes: a null model takes the node's place.
        // ImportGeometryFromFile converts NURBS surfaces before it calls, so they arrive under the
        // Nurb case above instead.
        case sdk::KZelNodeAttribute::eAttributeTrimNurbsSurface:
        case sdk::KZelNodeAttribute::eAttributeBoundary:
        case sdk::KZelNodeAttribute::eAttributeNurbsSurface:
        case sdk::KZelNodeAttribute::eAttributeSubdiv:
            host = KModelNull::Create(node->GetName());
            break;
        // The host stays null, so the node gets no pair and links that name it are dropped in the
        // connection step.
        default:
            ZelAM_Trace("\n[ZelAM]: Unidentified attribute node type! Node not created.");
            break;
        }
    }
    if (!host)
        return nullptr;
    if (host->Is(BBox::ClassId)) {
        if (auto* box = dynamic_cast<BBox*>(host->IQuery(kInterfaceBBox, 0)))
            box->SetMultiTake(static_cast<int>(node->GetMultiTakeMode()) == 1, false);
    }
    if (host->Is(KModel::ClassId)) {
        auto* model = static_cast<KModel*>(host);
        model->ModelSetDisplayMode(ZelAM_ToHostShadingMode(static_cast<int>(node->GetShadingMode())), -1);
    }
    if (host->Is(KTransformNode::ClassId)) {
        sdk::ERotationOrder order = sdk::eEulerXYZ;
        node->GetRotationOrder(sdk::KZelNode::eSourcePivot, order);
        // A file may hold an order the host has none of: the host then keeps its first.
        if (order < sdk::eEulerXYZ || order > sdk::eSphericXYZ)
            order = sdk::eEulerXYZ;
        // The value is cast straight across, which holds only as long as both rotation order
        // enumerations number their members alike.
        static_cast<KTransformNode*>(host)->SetRotationOrder(static_cast<ERotationOrder>(order));
    }
    return host;
}

// A material that no node uses is not brought over.
KObject* ZelAM::ImportMaterial(sdk::KZelObject* sdkObject)
{
    if (sdkObject->GetDstObjectCount(sdk::KZelNode::ClassId) < 1)
        return nullptr;
    return KMaterialCreate(sdkObject->GetName());
}

KObject* ZelAM::ImportTexture(sdk::KZelObject* sdkObject)
{
    // The layered texture is built without a name, so the SetObjectFullName call is what names it.
    KTexture* texture =
        sdkObject->Is(sdk::KZelLayeredTexture::ClassId) ? new KLayeredTexture("") : new KTexture(sdkObject->GetName());
    texture->SetObjectFullName(sdkObject->GetName());
    return texture;
}

// Only bind poses are taken; another kind of pose returns null and so gets no pair. The pose is
// converted here at once, not in a later step.
KObject* ZelAM::ImportBindPose(sdk::KZelObject* sdkObject)
{
    auto* pose = static_cast<sdk::KZelPose*>(sdkObject);
    if (!pose->IsBindPose())
        return nullptr;
    auto* host = new KBindPose(sdkObject->GetName());
    ConvertPose(host, pose, 0);
    return host;
}

// Only the named object is made. Its values and links follow from the recorded pair in the
// property and connection steps.
KObject* ZelAM::ImportCharacterPose(sdk::KZelObject* sdkObject) { return new KCharacterPose(sdkObject->GetName()); }

KObject* ZelAM::ImportControlSetPlug(sdk::KZelObject* sdkObject) { return new KControlSetPlug(sdkObject->GetName()); }

// The skin starts without its clusters. ImportNodeAttributeConnections hands them to the geometry
// once the walk has made them.
KObject* ZelAM::ImportSkin(sdk::KZelObject* sdkObject)
{
    KDeformerSkin* skin = KDeformerSkin::Create();
    skin->SetObjectFullName(sdkObject->GetName());
    skin->SetDeformAccuracy(static_cast<sdk::KZelSkin*>(sdkObject)->GetDeformAccuracy());
    skin->IncUpdateId();
    return skin;
}

// One SDK cluster becomes two host objects: the KCluster holds the control points and weights, and
// the link holds the matrices and user data. The link is what is returned and paired, and the
// cluster is reached through it.
KObject* ZelAM::ImportCluster(sdk::KZelObject* sdkObject)
{
    auto* cluster = static_cast<sdk::KZelCluster*>(sdkObject);
    KClusterLink* link = KClusterLink::Create();
    if (*cluster->GetName()) {
        link->SetObjectFullName(cluster->GetName());
    } else {
        link->SetObjectFullName("Cluster");
        if (mEntity)
            mEntity->ConnectSrc(link);
    }
    // The name is read back from the link after the steps above, so both objects carry the same
    // one, even for an unnamed cluster.
    auto* hostCluster = new KCluster(link->GetObjectFullName().Buffer());
    link->SetCluster(hostCluster);
    hostCluster->SetLinkMode(static_cast<int>(cluster->GetLinkMode()));
    if (!cluster->GetUserDataID().IsEmpty())
        link->mUserDataId = cluster->GetUserDataID().Buffer();
    if (!cluster->GetUserData().IsEmpty())
        link->mUserData = cluster->GetUserData().Buffer();
    const int count = cluster->GetControlPointIndicesCount();
    const int* indices = cluster->GetControlPointIndices();
    const double* weights = cluster->GetControlPointWeights();
    // With either array missing the loop does not start, whatever the count says, and the cluster
    // stays without points. Weights are narrowed from double to float.
    for (int i = 0; i < count && indices && weights; ++i)
        hostCluster->AddControlPoint(indices[i], static_cast<float>(weights[i]));
    sdk::KZelXMatrix transform, transformLink, associate, parent;
    cluster->GetTransformMatrix(transform);
    cluster->GetTransformLinkMatrix(transformLink);
    cluster->GetTransformAssociateModelMatrix(associate);
    cluster->GetTransformParentMatrix(parent);
    link->mTransform = ToHost(transform);
    link->mTransformLink = ToHost(transformLink);
    link->mTransformAssociateModel = ToHost(associate);
    link->mTransformParent = ToHost(parent);
    // Rebuilt without shearing; relative to the link's bind (the transform first, then the
    // inverse of the link's).
    const sdk::KZelXMatrix inverseLink = Rebuilt(transformLink).Inverse();
    // With a link bind at translation (10, 0, 0) and a transform at (12, 0, 0), neither rotated
    // nor scaled, the inverse moves by -10 and the result is (2, 0, 0). When both are equal the
    // result is the identity. mTransformLink and mTransformParent stay as they were read, shearing
    // included.
    link->mTransform = ToHost(inverseLink * Rebuilt(transform));
    link->mTransformAssociateModel = ToHost(inverseLink * Rebuilt(associate));
    link->mTransformParentSet = cluster->IsTransformParentSet();
    return link;
}

// The host makes constraints by type name, so the SDK number is turned into one first. The table's
// order must follow the SDK's numbering from 1.
KObject* ZelAM::ImportConstraint(sdk::KZelObject* sdkObject)
{
    static const char* const kTypes[] = {"Position From Positions", "Rotation From Rotations", "Scale From Scales",
                                         "Parent-Child",            "Single Chain IK",         "Aim"};
    const int type = static_cast<sdk::KZelConstraint*>(sdkObject)->GetConstraintType();
    // Type 4, for example, reads entry 3, "Parent-Child". The range test keeps 0, or 7 and above,
    // from reading outside the table; such types go on with an empty name.
    const char* typeName = type >= 1 && type <= 6 ? kTypes[type - 1] : "";
    IObject* made = Object_Create("Constraints", typeName, nullptr, sdkObject->GetName(), nullptr, 0);
    KObject* host = dynamic_cast<KObject*>(made);
    // Something was created that is not a KObject, so it could not be returned; it is destroyed
    // here because nothing else holds it.
    if (made && !host)
        made->Destroy();
    return host;
}

// When loading into the main entity the character manager makes the character; for another entity
// it is created on its own with its properties.
KObject* ZelAM::ImportCharacter(sdk::KZelObject* sdkObject)
{
    auto* character = static_cast<sdk::KZelCharacter*>(sdkObject);
    KCharacter* host = mEntity == KEntity_GetMain() ? KCharacter_GetManager()->Create(sdkObject->GetName())
                                                    : KCharacterWithPropertiesCreate(sdkObject->GetName());
    if (!host)
        return nullptr;
    // Set before the notification, so whoever reacts to it reads the new state.
    host->mCharacterize = character->Characterize.Get();
    KCharacter_NotifyCharacterize(host);
    const double version = character->GyrVersion.Get();
    // A version of 5 gives "GYR 5.0 Solver". Version 4 and below leave the solver name as it is.
    if (version > 4) {
        char solver[40];
        std::snprintf(solver, sizeof solver, "GYR %.1f Solver", version);
        KProperty* property = KCharacter_GetSolverNameProperty(host);
        if (property && property->GetString() != solver)
            property->SetString(solver);
    }
    return host;
}

KObject* ZelAM::ImportAnimStack(sdk::KZelObject* sdkObject)
{
    if (!IsTakeSelected(mOptions, sdkObject->GetName()))
        return nullptr;
    return new KAnimationStack(sdkObject->GetName());
}

// A layer follows its stack: it is made only when the first stack it belongs to is selected. A
// layer without a stack is left out.
KObject* ZelAM::ImportAnimLayer(sdk::KZelObject* sdkObject)
{
    sdk::KZelObject* stack = sdkObject->GetDstObject(sdk::KZelAnimStack::ClassId, 0);
    if (!stack || !IsTakeSelected(mOptions, stack->GetName()))
        return nullptr;
    auto* layer = new KAnimationLayer(sdkObject->GetName(), 0);
    const sdk::KZelProperty label = sdkObject->FindProperty("Label", true);
    sdk::KString text;
    // A readable "Label" replaces the object name given by the constructor; otherwise the SDK name
    // stays.
    if (label.IsValid() && label.Get(&text, sdk::eZelTypeString))
        layer->SetObjectName(text.Buffer());
    return layer;
}

// The first record with exactly this name decides, case included. A take that the options do not
// list counts as not selected, and a null name is compared as an empty one.
bool ZelAM::IsTakeSelected(KZelOptions& options, const char* takeName)
{
    for (int i = 0; i < options.GetTakeCount(); ++i) {
        KZelOptionsTake* record = options.GetTake(i);
        if (std::strcmp(record->mName.Buffer(), takeName ? takeName : "") == 0)
            return record->mSelected;
    }
    return false;
}

// Loads one mesh from a file, within a file operation of its own. With a model name it looks for
// the node of that name; with null it takes the first geometry node that yields a host. The result
// is null when the file cannot be read or no mesh comes out of it, and it is added to no entity.
KModelPolymesh* ZelAM::ImportGeometryFromFile(const char* path, const char* modelName)
{
    if (!BeginFileOperation(nullptr, path))
        return nullptr;
    KModelPolymesh* result = nullptr;
    sdk::KZelImporter* importer = ZelAM_CreateImporter();
    if (importer && importer->Initialize(path, -1, nullptr) && importer->Import(mScene, false)) {
        // These run before the walk: ImportNode would answer an unconverted NURBS surface with a
        // null model instead of a mesh.
        mScene->ConvertNurbsSurfaceToNurb();
        mScene->ConvertNurbCurvesToNulls();
        for (int i = 0; i < mScene->GetSrcObjectCount(sdk::KZelNode::ClassId); ++i) {
            auto* node = static_cast<sdk::KZelNode*>(mScene->GetSrcObject(sdk::KZelNode::ClassId, i));
            sdk::KZelNodeAttribute* attribute = node->GetNodeAttribute();
            if (!attribute || !attribute->Is(sdk::KZelGeometry::ClassId))
                continue;
            if (modelName && std::strcmp(node->GetName(), modelName) != 0)
                continue;
            // ImportNode is called directly, so there is no system object lookup and no extension
            // gets a say.
            KObject* host = ImportNode(node);
            if (!host)
                continue;
            if (host->Is(KModelPolymesh::ClassId)) {
                // No entity holds what this operation makes: the mesh keeps its geometry.
                result = static_cast<KModelPolymesh*>(host);
                result->SetOwnsGeometry(true);
            } else {
                // The first host made ends the search. If it is not a mesh it is destroyed and the
                // result stays null; later nodes are not tried.
                host->Destroy();
            }
            break;
        }
    }
    ZelAM_DestroyIO(importer);
    EndFileOperation();
    return result;
}
