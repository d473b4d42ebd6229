// The first step of an export: which host objects a save writes, and the SDK object made for
// each, paired in the plug-in's tables for the steps after it.

#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayeredtexture.h"
#include "geometry/kzelsurfacelambert.h"
#include "geometry/kzelsurfacematerial.h"
#include "geometry/kzelsurfacephong.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelconstraintaim.h"
#include "scene/kzelconstraintparent.h"
#include "scene/kzelconstraintposition.h"
#include "scene/kzelconstraintrotation.h"
#include "scene/kzelconstraintscale.h"
#include "scene/kzelconstraintsinglechainik.h"
#include "scene/kzelcontrolsetplug.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzelskin.h"
#include "scene/kzelnode.h"
#include "scene/kzelpose.h"
#include "scene/kzelscene.h"
#include "plugin/host/kanimationstack.h"
#include "plugin/host/kcharacter.h"
#include "plugin/host/kconstraint.h"
#include "plugin/host/kdeformer.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kpose.h"
#include "plugin/host/kproperty.h"
#include "plugin/host/kscene.h"
#include "plugin/host/kshading.h"
#include "plugin/host/kskin.h"
#include "plugin/host/kstory.h"
#include "plugin/host/kvideo.h"
#include "plugin/zelam.h"
#include "plugin/zelamcharacters.h"
#include "plugin/zelamdatatypes.h"
#include "plugin/zelamexport.h"
#include "plugin/zelamgeometry.h"
#include "plugin/zelamtimes.h"

#include <algorithm>
#include <cstring>

namespace sdk = zelsdk_2012_0;

namespace {

// ExportObject compares the masked flags with this whole mask, so an object that is only saveable
// or only storable is not exported.
constexpr uint32_t kExportable = kObjectSaveable | kObjectStoreable;

bool IsStoryObject(const KObject* object)
{
    return object->Is(KTimelineXTrack::ClassId) || object->Is(KClip::ClassId) || object->Is(KShot::ClassId) ||
           object->Is(KTimelineX::ClassId);
}

// std::find compares addresses, so two objects with the same name stay distinct. The search is
// linear.
bool Contains(const std::vector<KObject*>& list, const KObject* object)
{
    return std::find(list.begin(), list.end(), object) != list.end();
}

// The first destination of the plug that is of the class.
KObject* FirstDestination(const KPlug* plug, int classId)
{
    // Null slots are passed over; the plug itself must not be null.
    for (int i = 0; i < plug->GetDstCount(); ++i) {
        KPlug* destination = plug->GetDst(i);
        if (destination && destination->Is(classId))
            return static_cast<KObject*>(destination);
    }
    return nullptr;
}

// The index of the host take whose animation stack this is; -1 when none's is.
int FindTakeOfStack(const KObject* stack)
{
    // The index must stay the scene's own take index, because ExportAnimStack also uses it to pick
    // the take's record in the options.
    const KScene& scene = KCore::TheOne().GetScene();
    for (int i = 0; i < scene.TakeGetCount(); ++i) {
        if (scene.FindTake(i)->GetAnimationStack() == stack)
            return i;
    }
    return -1;
}

// The index of the host take that holds the layer; -1 when none does.
int FindTakeOfLayer(const KObject* layer)
{
    const KScene& scene = KCore::TheOne().GetScene();
    for (int i = 0; i < scene.TakeGetCount(); ++i) {
        const KTake* take = scene.FindTake(i);
        // Should several takes list the layer, the first one in scene order is reported.
        for (int l = 0; l < take->GetLayerCount(); ++l) {
            if (take->GetLayerAt(l) == layer)
                return i;
        }
    }
    return -1;
}

// The constraint classes by the host's type names.
sdk::KZelObject* MakeConstraint(sdk::KZelScene* scene, const char* type, const char* name)
{
    // The names must match exactly, case included. A type that is not listed gives null, and
    // ExportObject then writes the constraint as a generic object.
    if (std::strcmp(type, "Position From Positions") == 0)
        return sdk::KZelConstraintPosition::Create(scene, name);
    if (std::strcmp(type, "Rotation From Rotations") == 0)
        return sdk::KZelConstraintRotation::Create(scene, name);
    if (std::strcmp(type, "Scale From Scales") == 0)
        return sdk::KZelConstraintScale::Create(scene, name);
    if (std::strcmp(type, "Parent-Child") == 0)
        return sdk::KZelConstraintParent::Create(scene, name);
    if (std::strcmp(type, "Single Chain IK") == 0)
        return sdk::KZelConstraintSingleChainIK::Create(scene, name);
    if (std::strcmp(type, "Aim") == 0)
        return sdk::KZelConstraintAim::Create(scene, name);
    return nullptr;
}

const int* DependencyClasses()
{
    // The ids are read anew at each call, so the table holds the class ids as they are at that
    // moment. The array is static, so the returned pointer stays valid after the call.
    static const int* classes = nullptr;
    static int ids[7];
    ids[0] = KVideo::ClassId;
    ids[1] = KTexture::ClassId;
    ids[2] = KMaterial::ClassId;
    ids[3] = KShader::ClassId;
    ids[4] = KDeformer::ClassId;
    ids[5] = KSubDeformer::ClassId;
    ids[6] = KPointCacheFile::ClassId;
    classes = ids;
    return classes;
}
// Bounds the loops over DependencyClasses(), so it must change together with the array there: 7
// for ids[0] to ids[6].
constexpr int kDependencyClassCount = 7;

bool IsDependency(const KObject* object)
{
    const int* classes = DependencyClasses();
    for (int i = 0; i < kDependencyClassCount; ++i) {
        if (object->Is(classes[i]))
            return true;
    }
    return false;
}

} // namespace

// Walks up the sources depth first; a relation enters mOrdered only when none of its sources is
// left to visit. If A feeds B and B feeds C, Visit(C) stacks C, B, A and appends A, B, C. A later
// Visit(A) returns at once, because mVisited is kept between calls until Clear().
void ZelAM_RelationOrder::Visit(KObject* relation)
{
    // Iterative, so that a long chain of relations cannot exhaust the stack; a relation seen
    // before ends the walk, which also ends feeding cycles.
    struct Frame
    {
        KObject* mRelation;
        // The next source slot to look at, so that the walk resumes behind a finished source
        // instead of starting over.
        int mNext;
    };
    if (!relation || IsVisited(relation))
        return;
    // Relations are marked when pushed, not when finished. If A and B feed each other, Visit(A)
    // pushes B, finds A marked and appends B, then A. Marking them at the end would push the two
    // in turn without end.
    mVisited.push_back(relation);
    std::vector<Frame> stack{{relation, 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        KObject* source = nullptr;
        while (frame.mNext < frame.mRelation->GetSrcCount() && !source) {
            KPlug* plug = frame.mRelation->GetSrc(frame.mNext++);
            if (plug && plug->Is(KConstraintRelation::ClassId) && !IsVisited(static_cast<KObject*>(plug)))
                source = static_cast<KObject*>(plug);
        }
        if (source) {
            // The push can move the frames in memory, after which `frame` must not be used. The
            // loop therefore starts over at once and takes the top frame from the stack again.
            mVisited.push_back(source);
            stack.push_back({source, 0});
            continue;
        }
        mOrdered.push_back(frame.mRelation);
        stack.pop_back();
    }
}

bool ZelAM_RelationOrder::IsVisited(const KObject* relation) const { return Contains(mVisited, relation); }

void ZelAM_RelationOrder::Clear()
{
    mCollected.clear();
    mOrdered.clear();
    mVisited.clear();
}

void ZelAM_CollectDependencies(KObject* object, std::vector<KObject*>& set)
{
    // Pending objects are kept on an explicit stack, so dependencies of dependencies are followed
    // to any depth. An object already in the set is skipped together with what lies below it,
    // which ends cycles and lets ExportScene use one set for many start objects.
    std::vector<KObject*> pending{object};
    while (!pending.empty()) {
        KObject* current = pending.back();
        pending.pop_back();
        if (!current || Contains(set, current))
            continue;
        // The start object is expanded even when it is no dependency itself, such as a model, but
        // then it does not enter the set.
        if (IsDependency(current))
            set.push_back(current);
        else if (current != object)
            continue;
        std::vector<KObject*> found;
        const int* classes = DependencyClasses();
        for (int c = 0; c < kDependencyClassCount; ++c) {
            // An object that answers to two of the classes is found twice here; the test against
            // the set drops the second find.
            for (int i = 0; i < current->ObjectGetCount(classes[c]); ++i)
                found.push_back(current->ObjectGet(classes[c], i));
        }
        // Textures plugged into one of the object's properties count as well, and come after the
        // objects listed directly.
        for (int p = 0; p < current->PropertyGetCount(); ++p) {
            const KProperty* property = current->PropertyGet(p);
            for (int s = 0; s < property->GetSrcCount(); ++s) {
                KPlug* source = property->GetSrc(s);
                if (source && source->Is(KTexture::ClassId))
                    found.push_back(static_cast<KObject*>(source));
            }
        }
        // Depth first, in the order found.
        for (auto it = found.rbegin(); it != found.rend(); ++it)
            pending.push_back(*it);
    }
}

// Compares names without regard to case. An unselected record of the same name does not end the
// search, so one selected record is enough. The options are only read here, in spite of the
// const_cast.
bool ZelAM::IsTakeEntrySelected(const char* takeName) const
{
    if (!takeName)
        return false;
    auto& options = const_cast<KZelOptions&>(mOptions);
    for (int i = 0; i < options.GetTakeCount(); ++i) {
        const KZelOptionsTake* record = options.GetTake(i);
        if (record->mSelected && record->mName.CompareNoCase(takeName) == 0)
            return true;
    }
    return false;
}

// Goes through the entity's objects once and exports those that the options and, in a selection
// save, the selection admit. Dependencies, story roots and relations wait until after that loop,
// since they depend on everything it has seen. Each object made is registered as a pair, and the
// later steps work from these pairs. The result is true even when single objects were not made.
bool ZelAM::ExportScene()
{
    ZelAM_ProfilerBlock block("ZelAM::ExportScene");
    const bool selectionSave = mOptions.mSelectionSave.Get();
    // Dependencies matter only to a selection save, since a full save does not ask for a selection
    // in the first place. Element 0 is the choice under which objects are written, as the option
    // test in the loop below shows.
    const bool collectDependencies = selectionSave && mOptions.GetSceneOption("Materials").Element() == 0;
    const bool storyWanted = selectionSave && mOptions.mStoryChoice.Get() == 0;
    bool storySeen = false;

    mHostToSdk.Clear();
    // With this pair, the connection steps turn a link to the entity into a link to the scene. It
    // has to follow Clear(), which would drop it.
    mHostToSdk.Insert(mEntity, mScene);

    ZelAM_RelationOrder relations;
    std::vector<KObject*> dependencies;
    // A null result leaves no pair, so the later steps pass the object by.
    auto exportOne = [this](KObject* object) {
        if (sdk::KZelObject* sdkObject = ExportObject(object))
            RegisterObjectPair(sdkObject, object, nullptr);
    };

    // The entity's objects in index order, read straight from its sources: looking each one
    // up by its object index would walk the list again for every object.
    std::vector<KObject*> objects;
    // An upper bound, as sources that are not objects are counted too.
    objects.reserve(static_cast<size_t>(mEntity->GetSrcCount()));
    for (int i = 0; i < mEntity->GetSrcCount(); ++i) {
        KPlug* source = mEntity->GetSrc(i);
        if (source && source->Is(KObject::ClassId))
            objects.push_back(static_cast<KObject*>(source));
    }
    for (KObject* object : objects) {
        // Set when an object's own option has admitted it, so that the general option for its kind
        // cannot drop it again. It does not stand in for the selection: in a selection save a
        // forced object must still be selected.
        bool forced = false;
        if (object->Is(KGlobalLight::ClassId)) {
            if (!mOptions.mGlobalLighting.Get())
                continue;
            forced = true;
        } else if (object->Is(KCameraSwitcher::ClassId)) {
            if (!mOptions.mCameraSwitcher.Get())
                continue;
            forced = true;
        } else if (object->Is(KCamera::ClassId) && object->IsSystemObject()) {
            if (!mOptions.mSystemCameras.Get())
                continue;
            forced = true;
        }
        if (!forced && mOptions.GetSceneOption(object).Element() != 0)
            continue;

        const bool isStack = object->Is(KAnimationStack::ClassId);
        if (selectionSave) {
            // Stacks and layers follow the chosen takes, not the selection. A layer is judged by
            // the first stack it is connected into; without a stack it is left out.
            if (isStack || object->Is(KAnimationLayer::ClassId)) {
                KObject* stack = isStack ? object : FirstDestination(object, KAnimationStack::ClassId);
                if (stack && IsTakeEntrySelected(stack->GetObjectFullName().Buffer()))
                    exportOne(object);
            } else if (object->IsSelected()) {
                // Relations are only collected here, because one may come before the relations
                // that feed it in the entity's order.
                if (object->Is(KConstraintRelation::ClassId))
                    relations.mCollected.push_back(object);
                else
                    exportOne(object);
                if (collectDependencies)
                    ZelAM_CollectDependencies(object, dependencies);
                storySeen = storySeen || (storyWanted && IsStoryObject(object));
            }
            continue;
        }
        if (object->Is(KConstraintRelation::ClassId)) {
            relations.mCollected.push_back(object);
            continue;
        }
        // Only stacks are tested here. A layer passes on to ExportAnimLayer, which looks up the
        // record of its take itself.
        if (isStack && mOptions.mOneTakePerFile.Get() && !IsTakeEntrySelected(object->GetObjectFullName().Buffer()))
            continue;
        exportOne(object);
    }

    if (collectDependencies) {
        // A selected dependency had its turn in the loop above; exporting it again would make a
        // second SDK object for the same host object.
        for (KObject* object : dependencies) {
            if (!object->IsSelected())
                exportOne(object);
        }
    }
    if (storySeen) {
        // One selected story object is enough to bring along the manager's roots. A root that is
        // itself selected was handled in the main loop.
        for (int i = 0; i < KTimelineXManager::kRootCount; ++i) {
            KTimelineX* root = GetTimelineXManager()->GetRoot(i);
            if (root && !root->IsSelected())
                exportOne(root);
        }
    }

    // Every relation after the relations that feed it.
    const std::vector<KObject*> collected = relations.mCollected;
    // Visit follows sources beyond the collected list, so a relation that feeds a collected one is
    // exported too, even if the main loop passed it over. With only C collected and B feeding it,
    // the order is B, C.
    for (KObject* relation : collected)
        relations.Visit(relation);
    for (KObject* relation : relations.mOrdered)
        exportOne(relation);
    relations.Clear();
    return true;
}

// Picks the exporter by class. Null means that no pair is made, for example because a flag is
// missing, an extension took the object over or its take is not selected.
sdk::KZelObject* ZelAM::ExportObject(KObject* hostObject)
{
    ZelAM_ProfilerBlock block("ZelAM::ExportObject");
    if (!hostObject || (hostObject->GetObjectFlags() & kExportable) != kExportable || !mScene)
        return nullptr;
    // A separate variable, because converters such as those ExportModel calls take the pointer by
    // reference; hostObject stays as it came for the class tests and the extensions.
    KObject* host = hostObject;
    sdk::KZelObject* generic = nullptr;
    // The converter fills `generic`. An object that ends here is not announced through
    // ExportExtensionsTranslated.
    auto genericExport = [&]() {
        ConvertGenericObject(host, generic, 1);
        return generic;
    };

    // System objects have rules of their own. Cameras and the switcher become a node or nothing,
    // with no generic fallback; a shader goes along only when it is connected into a model; the
    // rest is exported generically without asking the extensions.
    if (hostObject->IsSystemObject()) {
        if (hostObject->Is(KCamera::ClassId) || hostObject->Is(KCameraSwitcher::ClassId)) {
            if (ExportExtensionHandled(hostObject))
                return nullptr;
            sdk::KZelObject* node = ExportModel(hostObject);
            if (node)
                ExportExtensionsTranslated(node, hostObject);
            return node;
        }
        if (!hostObject->Is(KShader::ClassId))
            return genericExport();
        bool onModel = false;
        for (int i = 0; i < hostObject->GetDstCount() && !onModel; ++i)
            onModel = hostObject->GetDst(i) && hostObject->GetDst(i)->Is(KModel::ClassId);
        return onModel ? genericExport() : nullptr;
    }
    // An extension that handles the object takes the place of the whole export below.
    if (ExportExtensionHandled(hostObject))
        return nullptr;

    sdk::KZelObject* result = nullptr;
    if (hostObject->Is(KTransformNode::ClassId)) {
        result = ExportModel(hostObject);
    } else if (hostObject->Is(KMaterial::ClassId)) {
        result = ExportMaterial(hostObject);
    } else if (hostObject->Is(KTexture::ClassId)) {
        result = ExportTexture(hostObject);
    } else if (hostObject->Is(KVideo::ClassId)) {
        ConvertVideo(host, result, 1);
    } else if (hostObject->Is(KCharacterPose::ClassId)) {
        // Tested before KGenericPose, so a character pose does not become a KZelPose even if it is
        // a generic pose too.
        return genericExport();
    } else if (hostObject->Is(KGenericPose::ClassId)) {
        result = ExportPose(hostObject);
    } else if (hostObject->Is(KCharacter::ClassId)) {
        result = ExportCharacter(hostObject);
    } else if (hostObject->Is(KControlSetPlug::ClassId)) {
        result = sdk::KZelControlSetPlug::Create(mScene, hostObject->GetObjectLabelName().Buffer());
    } else if (hostObject->Is(KConstraint::ClassId)) {
        result = ExportConstraint(hostObject);
    } else if (hostObject->Is(KDeformerSkin::ClassId)) {
        result = ExportSkin(hostObject);
    } else if (hostObject->Is(KClusterLink::ClassId)) {
        result = ExportCluster(hostObject);
    } else if (hostObject->Is(KDeformerPointCache::ClassId)) {
        ConvertVertexCacheDeformer(host, result, 1);
    } else if (hostObject->Is(KPointCacheFile::ClassId)) {
        ConvertCache(host, result, 1);
    } else if (hostObject->Is(KAnimationStack::ClassId)) {
        // Extensions hear only of objects that were made.
        result = ExportAnimStack(hostObject);
        if (result)
            ExportExtensionsTranslated(result, hostObject);
        // Returns even when the result is null, since the generic export at the end would
        // otherwise write a stack whose take is not selected.
        return result;
    } else if (hostObject->Is(KAnimationLayer::ClassId)) {
        // Extensions hear only of objects that were made.
        result = ExportAnimLayer(hostObject);
        if (result)
            ExportExtensionsTranslated(result, hostObject);
        // Null ends the export here for the same reason as with stacks.
        return result;
    }
    if (result) {
        ExportExtensionsTranslated(result, hostObject);
        return result;
    }
    // Reached by classes without a branch above and by exporters that made nothing, for instance
    // for a model without a node attribute or a constraint type that MakeConstraint does not know.
    return genericExport();
}

sdk::KZelObject* ZelAM::ExportModel(KObject* hostObject)
{
    if (!hostObject || !hostObject->Is(KModel::ClassId))
        return nullptr;
    auto* model = static_cast<KModel*>(hostObject);
    using Convert = void (ZelAM::*)(KObject*&, sdk::KZelNode*, int);
    // Stays null for a model that gets no node, such as a path or a mesh that cannot have a
    // geometry. The first matching class wins, so the limb and skeleton interfaces are asked only
    // when none of the classes before them fits.
    Convert convert = nullptr;
    if (model->Is(KModelNull::ClassId))
        convert = &ZelAM::ConvertNull;
    else if (model->Is(KModelMarker::ClassId))
        convert = &ZelAM::ConvertMarker;
    else if (model->Is(KCamera::ClassId))
        convert = &ZelAM::ConvertCamera;
    else if (model->Is(KCameraSwitcher::ClassId))
        convert = &ZelAM::ConvertCameraSwitcher;
    else if (model->Is(KLight::ClassId))
        convert = &ZelAM::ConvertLight;
    else if (model->Is(KModelOptical::ClassId))
        convert = &ZelAM::ConvertOpticalReference;
    else if (model->IQuery(kInterfaceLimb, 0) || model->IQuery(kInterfaceLimbNode, 0) ||
             model->IQuery(kInterfaceSkeletonRoot, 0))
        convert = &ZelAM::ConvertSkeleton;
    else if (model->Is(KModelPath::ClassId))
        ;
    else if (model->Is(KModelPolymesh::ClassId) && PolymeshMayHaveAttribute(static_cast<KModelPolymesh*>(model)))
        convert = &ZelAM::ConvertPolymesh;
    // A node left without an attribute is not kept: one that surely gets none is not made.
    if (!convert)
        return nullptr;
    sdk::KZelNode* node = sdk::KZelNode::Create(mScene, model->GetObjectLabelName().Buffer());
    if (!node)
        return nullptr;
    // The converters take a KObject*&, to which a KModel* variable cannot bind.
    KObject* host = model;
    (this->*convert)(host, node, 1);

    // The converter is what gives the node its attribute. If it gave none, the node is destroyed,
    // so that the generic export that may follow in ExportObject does not leave two objects for
    // one model.
    if (!node->GetNodeAttribute()) {
        node->Destroy();
        return nullptr;
    }
    node->SetShadingMode(static_cast<sdk::KZelNode::EShadingMode>(ZelAM_ToZelShadingMode(model->GetDisplayMode())));
    // The number is cast as it is, so the host's rotation orders must be numbered like
    // ERotationOrder. The display mode goes through a mapping function instead.
    node->SetRotationOrder(sdk::KZelNode::eSourcePivot, static_cast<sdk::ERotationOrder>(model->GetRotationOrder()));
    return node;
}

bool ZelAM::PolymeshMayHaveAttribute(KModelPolymesh* mesh) const
{
    // The host geometry may already be paired with an SDK geometry, and then the mesh needs none
    // made for it.
    const sdk::KZelNodeAttribute* geometry = FindAttributeOfHostObject(mesh->GetGeometry());
    return (geometry && geometry->Is(sdk::KZelGeometry::ClassId)) || ZelAM_CanCreateSdkGeometry(mesh);
}

sdk::KZelObject* ZelAM::ExportMaterial(KObject* hostObject)
{
    if (!hostObject || !hostObject->Is(KMaterial::ClassId))
        return nullptr;
    const KString& model = static_cast<KMaterial*>(hostObject)->GetShadingModel();
    const KString name = hostObject->GetObjectLabelName();
    // Blinn shares the Phong class, and case does not matter. A shading model not named here
    // becomes the plain KZelSurfaceMaterial. The material's property values follow in
    // ExportProperties.
    if (model.CompareNoCase("Phong") == 0 || model.CompareNoCase("Blinn") == 0)
        return sdk::KZelSurfacePhong::Create(mScene, name.Buffer());
    if (model.CompareNoCase("Lambert") == 0)
        return sdk::KZelSurfaceLambert::Create(mScene, name.Buffer());
    return sdk::KZelSurfaceMaterial::Create(mScene, name.Buffer());
}

sdk::KZelObject* ZelAM::ExportTexture(KObject* hostObject)
{
    if (!hostObject || !hostObject->Is(KTexture::ClassId))
        return nullptr;
    const KString name = hostObject->GetObjectLabelName();
    // Must be asked before the file texture is made, which is the choice for every other texture.
    if (hostObject->Is(KLayeredTexture::ClassId))
        return sdk::KZelLayeredTexture::Create(mScene, name.Buffer());
    return sdk::KZelFileTexture::Create(mScene, name.Buffer());
}

sdk::KZelObject* ZelAM::ExportPose(KObject* hostObject)
{
    if (!hostObject || !hostObject->Is(KGenericPose::ClassId))
        return nullptr;
    sdk::KZelPose* pose = sdk::KZelPose::Create(mScene, hostObject->GetObjectLabelName().Buffer());
    // Only the pose object is made here. ExportRelation converts its content later, when the other
    // objects have been exported.
    if (pose)
        pose->SetIsBindPose(hostObject->Is(KBindPose::ClassId));
    return pose;
}

sdk::KZelObject* ZelAM::ExportCharacter(KObject* hostObject)
{
    if (!hostObject || !hostObject->Is(KCharacter::ClassId))
        return nullptr;
    auto* hostCharacter = static_cast<KCharacter*>(hostObject);
    sdk::KZelCharacter* character = sdk::KZelCharacter::Create(mScene, hostObject->GetObjectLabelName().Buffer());
    if (!character)
        return nullptr;
    const KCharacterSolver* solver = hostCharacter->GetSolver();
    // A character without a solver gets version 1.0.
    character->GyrVersion.Set(solver ? solver->GetVersion() : 1.0);
    ZelAM_ConvertCharacter(hostCharacter, character, 1);
    return character;
}

sdk::KZelObject* ZelAM::ExportConstraint(KObject* hostObject)
{
    IObject* constraint = hostObject ? hostObject->IQuery(kInterfaceConstraint, 0) : nullptr;
    // The cast gives null both when the interface is missing and when what lies behind it is not a
    // KConstraint, so one test covers both.
    auto* typed = dynamic_cast<KConstraint*>(constraint);
    if (!typed)
        return nullptr;
    return MakeConstraint(mScene, typed->GetConstraintTypeName(), hostObject->GetObjectLabelName().Buffer());
}

sdk::KZelObject* ZelAM::ExportSkin(KObject* hostObject)
{
    if (!hostObject || !hostObject->Is(KDeformerSkin::ClassId))
        return nullptr;
    sdk::KZelSkin* skin = sdk::KZelSkin::Create(mScene, hostObject->GetObjectLabelName().Buffer());
    if (skin)
        skin->SetDeformAccuracy(static_cast<KDeformerSkin*>(hostObject)->GetDeformAccuracy());
    return skin;
}

sdk::KZelObject* ZelAM::ExportCluster(KObject* hostObject)
{
    if (!hostObject || !hostObject->Is(KClusterLink::ClassId))
        return nullptr;
    const auto* link = static_cast<KClusterLink*>(hostObject);
    sdk::KZelCluster* cluster = sdk::KZelCluster::Create(mScene, hostObject->GetObjectLabelName().Buffer());
    if (!cluster)
        return nullptr;
    cluster->SetUserData(sdk::KString(link->mUserDataId.Buffer()), sdk::KString(link->mUserData.Buffer()));
    if (const KCluster* hostCluster = link->GetCluster()) {
        cluster->SetLinkMode(static_cast<sdk::KZelCluster::ELinkMode>(hostCluster->GetLinkMode()));
        // The arrays run in parallel: weights[i] belongs to the control point indices[i]. A link
        // without a host cluster still gives an SDK cluster, only without points.
        const int* indices = hostCluster->GetControlPointIndices();
        const float* weights = hostCluster->GetControlPointWeights();
        for (int i = 0; i < hostCluster->GetControlPointIndicesCount(); ++i)
            cluster->AddControlPointIndex(indices[i], static_cast<double>(weights[i]));
    }
    // Copies row to row and column to column, without transposing.
    auto toSdk = [](const KgeAMatrix& host) {
        sdk::KZelXMatrix matrix;
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c)
                matrix.Double44()[r][c] = host.mData[r][c];
        }
        return matrix;
    };
    cluster->SetTransformLinkMatrix(toSdk(link->mTransformLink));
    KgeAMatrix product;
    // The SDK cluster gets the product of the link matrix and mTransform, not mTransform alone;
    // the two are equal only when the link matrix is the identity. The associate model's matrix is
    // formed alike. The operand order must stay, since matrix products do not commute.
    KgeAMatrixMult(product, link->mTransformLink, link->mTransform);
    cluster->SetTransformMatrix(toSdk(product));
    KgeAMatrixMult(product, link->mTransformLink, link->mTransformAssociateModel);
    cluster->SetTransformAssociateModelMatrix(toSdk(product));
    // The parent's matrix goes over without a product, and only when the host has set it.
    if (link->mTransformParentSet)
        cluster->SetTransformParentMatrix(toSdk(link->mTransformParent));
    return cluster;
}

sdk::KZelObject* ZelAM::ExportAnimStack(KObject* hostObject)
{
    // The scene's take index also addresses the options' records, so the options must list the
    // takes in the scene's order. A stack that belongs to no take gets -1 and is not made.
    const int index = hostObject ? FindTakeOfStack(hostObject) : -1;
    const KZelOptionsTake* record = index >= 0 ? const_cast<KZelOptions&>(mOptions).GetTake(index) : nullptr;
    if (!record || !record->mSelected)
        return nullptr;
    const KTake* take = KCore::TheOne().GetScene().FindTake(index);
    sdk::KZelAnimStack* stack = sdk::KZelAnimStack::Create(mScene, hostObject->GetObjectLabelName().Buffer());
    if (!stack)
        return nullptr;
    stack->SetLocalTimeSpan(ZelAM_ToZelTimeSpan(take->GetLocalTimeSpan()));
    stack->SetReferenceTimeSpan(ZelAM_ToZelTimeSpan(take->GetReferenceTimeSpan()));
    sdk::KZelProperty description = stack->FindProperty("Description", true);
    // Set reads the value through a pointer and goes by the type named beside it, so the comments
    // have to be an sdk::KString and not the host's string.
    const sdk::KString comments(take->GetComments().Buffer());
    description.Set(&comments, sdk::eZelTypeString);
    return stack;
}

sdk::KZelObject* ZelAM::ExportAnimLayer(KObject* hostObject)
{
    // A layer has no record of its own: it is made when the take that holds it is selected.
    const int index = hostObject ? FindTakeOfLayer(hostObject) : -1;
    const KZelOptionsTake* record = index >= 0 ? const_cast<KZelOptions&>(mOptions).GetTake(index) : nullptr;
    if (!record || !record->mSelected)
        return nullptr;
    sdk::KZelAnimLayer* layer = sdk::KZelAnimLayer::Create(mScene, hostObject->GetObjectLabelName().Buffer());
    if (!layer)
        return nullptr;
    const KArrayTemplate<const KDataType*, 0>& bypass = static_cast<KAnimationLayer*>(hostObject)->GetBlendModeBypass();
    // Only the data types the host lists are switched to bypass; the others stay as the new layer
    // has them.
    for (int i = 0; i < bypass.GetCount(); ++i)
        layer->SetBlendModeBypass(ZelAM_ToZelDataType(bypass[i]).GetType(), true);
    return layer;
}
