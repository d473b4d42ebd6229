// Applying a motion file's scene to host models: model creation, takes and animation.

#include "plugin/kmotionimportcontext.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "io/kzeliosettings.h"
#include "plugin/host/kconfigfile.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kfcurve.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/knameformatter.h"
#include "plugin/host/kproperty.h"
#include "plugin/host/kscene.h"
#include "plugin/kmotionstream.h"
#include "plugin/zelam.h"
#include "plugin/zelamcurves.h"
#include "plugin/zelamtimes.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelmarker.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "scene/kzeltakeinfo.h"

#include <memory>
#include <unordered_map>

namespace sdk = zelsdk_2012_0;

namespace {

// Applies a loaded motion scene to the host's models in two stages. Nodes are first matched to
// existing models, or given new ones, which fills two parallel lists of imported nodes and models;
// these lists then drive the animation import, once per selected take for a native file and once
// for a motion file. Optical segments are written without naming a take, so the optical models
// must be switched to the target take beforehand and back to the current one afterwards. A shorter
// path fills the segments of one existing optical model and does no matching. Options read at the
// start are kept in members that the later steps consult.
const char* const kCurrentTakeName = "Import|AdvOptGrp|FileFormat|Zel|Current_Take_Name";

// Gives null for an index past the last stack; the search loop in Import relies on that to end.
sdk::KZelAnimStack* StackAt(sdk::KZelScene* scene, int index)
{
    return static_cast<sdk::KZelAnimStack*>(scene->GetSrcObject(sdk::KZelAnimStack::ClassId, index));
}

// A null stack gives a null layer, which the import functions below take as "no curves": static
// values are then written instead.
sdk::KZelAnimLayer* FirstLayer(sdk::KZelAnimStack* stack)
{
    return stack ? static_cast<sdk::KZelAnimLayer*>(stack->GetSrcObject(sdk::KZelAnimLayer::ClassId, 0)) : nullptr;
}

// The take a motion file's animation goes to: the named one, made when missing, else the
// current one. A take made here always gets the file's times.
KTake* MotionTake(KScene& hostScene, const sdk::KZelIOSettings* settings, bool applyTakeTimes, bool& apply)
{
    const sdk::KString name = settings ? settings->GetStringProp(kCurrentTakeName, "") : sdk::KString("");
    apply = applyTakeTimes;
    if (name.IsEmpty())
        return hostScene.GetCurrentTake(true);
    if (KTake* take = hostScene.FindTake(name.Buffer()))
        return take;
    KTake* take = hostScene.CreateTake(name.Buffer());
    // A failed creation falls back to the current take, and apply then still holds the caller's
    // applyTakeTimes. The result can be null if there is no current take either, so callers test
    // it.
    if (!take)
        return hostScene.GetCurrentTake(true);
    hostScene.TakeAdd(take);
    // Overrides the caller's choice: a take created a moment ago has no times of its own worth
    // keeping.
    apply = true;
    return take;
}

// The scene's take info of its active stack, or one spanning the root's animation.
void ApplyFileTimes(sdk::KZelScene* scene, KTake* take, bool apply)
{
    const sdk::KString stackName = scene->ActiveAnimStackName.Get();
    const sdk::KZelTakeInfo* info = scene->GetTakeInfo(stackName);
    if (info) {
        if (apply)
            KMotionImportContext::ApplyTakeInfo(take, info);
    } else {
        sdk::KTime start, stop;
        if (scene->GetRootNode()->GetAnimationInterval(start, stop) && apply) {
            sdk::KZelTakeInfo spanned;
            spanned.mLocalTimeSpan = sdk::KTimeSpan(start, stop);
            // Both spans get the same range, as the animation interval is the only source of times
            // here.
            spanned.mReferenceTimeSpan = spanned.mLocalTimeSpan;
            KMotionImportContext::ApplyTakeInfo(take, &spanned);
        }
    }
    // Puts back the name read at the start, so that the active stack is the same after the lookups
    // as before them.
    scene->ActiveAnimStackName.Set(stackName);
}

// Curves of one SDK property into the host property of the take; the static value when the
// file does not animate it. A property the file does not animate gets no empty animation node.
void ImportProperty(KProperty* hostProperty, sdk::KZelProperty* sdkProperty, sdk::KZelAnimLayer* layer, KTake* take,
                    bool curveFlag, bool alwaysValue = false)
{
    if (!hostProperty || !sdkProperty)
        return;
    // A null curve node means the file does not animate the property on this layer. The host node
    // is then only looked up, not created, and the static value is written further down.
    sdk::KZelAnimCurveNode* curveNode = layer ? sdkProperty->GetCurveNode(layer, false) : nullptr;
    KFCurveNode* hostNode =
        curveNode ? KMotionImportContext::GetTakeCurveNode(hostProperty, take)
                  : take->GetAnimationNode(hostProperty, KFCurveLayerInfo::Base.GetLayerID(), false);
    if (hostNode) {
        ZelAM_ImportCurveNode(hostNode, curveNode, curveFlag);
        // A value the user left unkeyed would hide what the file brings.
        hostNode->CandidateClear(0, true);
    }
    // With alwaysValue the static value is written next to the curves too; the marker occlusion
    // and IK reach properties are imported that way.
    if (!curveNode || alwaysValue)
        ZelAM::ImportPropertyValue(hostProperty, *sdkProperty);
}

} // namespace

// Namespace state shared by one whole run of CreateModels. Import fills the list and the flag
// once; the flag stays false when namespace checking is off or the host has no namespaces, and new
// models then skip the clash test.
struct KMotionImportContext::NamespaceRecord
{
    KStringList mList;
    KCharPtrSet mNames{20};
    bool mHostHasNamespaces = false;
};

// Any value other than "Yes", in whatever case, turns this off: "yes" gives true, while "No" or
// "1" give false. The configuration file is opened on each call, so Import asks once and passes
// the answer down.
bool ZelAM_ImportSkeletonAndNullsOnly()
{
    const KConfigFile config("@Application.txt", false);
    return config.Get("MotionImportGlobal", "ImportSkeletonAndNullsOnly", "Yes").CompareNoCase("Yes") == 0;
}

// Returns false only when an argument or the root node is missing, before any member is changed.
// After that it returns true, even if nothing matched or no take could be obtained. The order is
// fixed: options, matching, model creation, look-at links, then takes, since each step reads what
// the earlier ones left in the members.
bool KMotionImportContext::Import(KObject* targets, sdk::KZelScene* scene, KMotionFileSettings* settings,
                                  int nameModeLimit, bool matchThroughChildren, bool ignoreModelType,
                                  bool looseHierarchy, bool createUnmatched, bool applyTakeTimes,
                                  bool takeSpanFromData, bool scaleMatched, bool curveFlag)
{
    if (!targets || !scene || !settings || !settings->mIOSettings || !scene->GetRootNode())
        return false;
    mScaleMatched = scaleMatched;
    mCurveImport = curveFlag;
    // These values stand for files that are not in a motion format; a motion format replaces both
    // from its options, where a missing option counts as false. They must be settled before
    // matching, because the type test and the model creation read mOpticalModels.
    mOpticalModels = true;
    mUnusedSegments = true;
    mImportedNodes.Clear();
    mImportedModels = KGenericObjectList();
    mOpticalModelList = KGenericObjectList();
    sdk::KZelIOSettings* io = settings->mIOSettings;
    if (settings->IsMotionFormat()) {
        KMotionOptionPaths paths(*settings);
        mOpticalModels = io->GetBoolProp(paths.GetPath("MotionAsOpticalSegments"), false);
        mUnusedSegments = io->GetBoolProp(paths.GetPath("MOTION_UNUSED_SEGMENTS"), false);
        mFrameDuration = KTime(io->mImportMotionInfo.GetFrameDuration().Get());
    } else {
        const int mode = ZelAM_ToHostTimeMode(scene->GetGlobalSettings().GetTimeMode());
        const double rate = sdk::KTime::GetFrameRate(static_cast<sdk::KTime::ETimeMode>(mode));
        // A rate of 30 gives a frame of 1/30 second. A rate of zero or less gives a zero duration
        // rather than a division by zero.
        mFrameDuration.SetSecondDouble(rate > 0.0 ? 1.0 / rate : 0.0);
    }

    // The set and the node array are paired by position: the set's transform nodes, in order,
    // belong to the array's nodes. Nothing may be added to or removed from just one of them.
    KObjectSet matched("");
    NodeArray matchedNodes;
    // The name modes run from strict to loose: a nameModeLimit of 2 compares full names only, 1
    // tries full names and then labels, and other values go on to the bare object names. A pair
    // made in an earlier pass is kept by the later ones.
    MatchModels(targets, scene, nameModeLimit, matchThroughChildren, ignoreModelType, looseHierarchy, &matched,
                &matchedNodes);
    // The pairs are read once below, from this call's array.
    mIndexedNodes = nullptr;
    const bool skipMarkers = ZelAM_ImportSkeletonAndNullsOnly();
    NamespaceRecord namespaces;
    if (mCheckNamespaces) {
        KEntity_GetMain()->GetNamespaceList(namespaces.mList);
        namespaces.mHostHasNamespaces = namespaces.mList.GetCount() > 0;
    }
    sdk::KZelNode* root = scene->GetRootNode();
    // The root itself gets no model. Its children start with a null parent, which CreateModels
    // takes as the mark of a top-level node.
    for (int i = 0; i < root->GetChildCount(); ++i)
        CreateModels(targets, nullptr, root->GetChild(i), createUnmatched, looseHierarchy, skipMarkers, &matched,
                     matchedNodes, &namespaces);
    if (!skipMarkers) {
        std::unordered_map<const sdk::KZelNode*, int> imported;
        // Walking backwards lets the lowest index win when a node was imported more than once, as
        // each later write replaces the one before it.
        for (int i = mImportedNodes.GetCount() - 1; i >= 0; --i)
            imported[mImportedNodes[i]] = i;
        for (int i = 0; i < mImportedNodes.GetCount(); ++i) {
            // A node without a target looks up null, which is never a key, and so gets no look-at
            // link. Targets that were not imported are passed over in the same way.
            const auto target = imported.find(mImportedNodes[i]->GetTarget());
            if (target != imported.end()) {
                static_cast<KTransformNode*>(mImportedModels[i])
                    ->SetLookAt(static_cast<KTransformNode*>(mImportedModels[target->second]));
            }
        }
    }
    // From here on only the imported lists are used. IsMatched still answers, because it needs the
    // nodes and not the set.
    matched.DisconnectAll();

    KScene& hostScene = KCore::TheOne().GetScene();
    if (settings->IsNativeImport()) {
        // Existing takes are updated and made current only if the caller asked for it, or once
        // this loop has created a take. Animation is imported into an existing take in either
        // case.
        bool updateExisting = applyTakeTimes;
        for (int j = 0; j < settings->mTakeInfos.GetCount(); ++j) {
            const sdk::KZelTakeInfo* info = settings->mTakeInfos[j];
            if (!info || !info->mSelect)
                continue;
            // The import name, when given, renames the take in the host. The stack is still looked
            // up by mName below, since that is the name the file's stack carries.
            const KString name = (info->mImportName.IsEmpty() ? info->mName : info->mImportName).Buffer();
            KTake* take = hostScene.FindTake(name.Buffer());
            if (take) {
                if (updateExisting) {
                    ApplyTakeInfo(take, info);
                    hostScene.SetCurrentTake(take, false);
                }
            } else {
                take = hostScene.CreateTake(name.Buffer());
                if (!take)
                    continue;
                hostScene.TakeAdd(take);
                ApplyTakeInfo(take, info);
                hostScene.SetCurrentTake(take, false);
                updateExisting = true;
            }
            // Stacks are found by name, so takes left out of the file's list shift nothing.
            sdk::KZelAnimStack* stack = nullptr;
            for (int s = 0; sdk::KZelAnimStack* candidate = StackAt(scene, s); ++s) {
                if (info->mName == candidate->GetName()) {
                    stack = candidate;
                    break;
                }
            }
            // Must precede ApplyAnimation: ImportSegmentsFromNode is passed no take, so the
            // optical models have to be on the target one already.
            SetOpticalModelsTake(take);
            // A stack that was not found is passed as null, and the properties then receive their
            // static values. createUnmatched travels on as the segment flag of the optical import.
            ApplyAnimation(createUnmatched, matchedNodes, take, stack);
            for (int k = 0; k < take->GetLayerCount(); ++k)
                ZelAM_UpdateLayerNodeTypes(take->GetLayerAt(k), false);
            if (takeSpanFromData)
                SetTakeSpanFromData(take);
        }
    } else {
        bool apply = false;
        KTake* take = MotionTake(hostScene, io, applyTakeTimes, apply);
        if (take) {
            ApplyFileTimes(scene, take, apply);
            hostScene.SetCurrentTake(take, false);
            SetOpticalModelsTake(take);
            ApplyAnimation(createUnmatched, matchedNodes, take, StackAt(scene, 0));
            // Comes after the animation because the span is measured from the imported data; it
            // replaces the times set from the file.
            if (takeSpanFromData)
                SetTakeSpanFromData(take);
        }
    }
    // The loop may have left the optical models on a take that was not made current, so they are
    // brought back in line with the scene.
    SetOpticalModelsTake(hostScene.GetCurrentTake(true));
    // The index is recognised by the address of matchedNodes, a local about to go. A later array
    // at the same address with the same count would otherwise be taken for this one.
    mIndexedNodes = nullptr;
    return true;
}

// Feeds the first child of the file's root into the first optical model among the targets, without
// matching or creating models. Unlike Import, it leaves the scene's current take as it is, even
// when the animation goes to another one.
bool KMotionImportContext::ImportOpticalSegments(KObject* targets, sdk::KZelScene* scene,
                                                 KMotionFileSettings* settings, bool segmentFlag, bool applyTakeTimes,
                                                 bool takeSpanFromData, bool scaleMatched)
{
    if (!targets || !scene || !settings || !settings->mIOSettings || !settings->IsMotionImport())
        return false;
    auto* optical = static_cast<KModelOptical*>(targets->ObjectGet(KModelOptical::ClassId, 0));
    sdk::KZelNode* fileNode = scene->GetRootNode() ? scene->GetRootNode()->GetChild(0) : nullptr;
    if (!optical || !fileNode)
        return false;
    // The list is cut down to this one model, so that the take switches below touch no optical
    // model of an earlier import.
    mOpticalModelList = KGenericObjectList();
    mOpticalModelList.InternalAdd(optical);
    mScaleMatched = scaleMatched;
    sdk::KZelIOSettings* io = settings->mIOSettings;
    mFrameDuration = KTime(io->mImportMotionInfo.GetFrameDuration().Get());
    KMotionOptionPaths paths(*settings);
    mUnusedSegments = io->GetBoolProp(paths.GetPath("MOTION_UNUSED_SEGMENTS"), false);

    KScene& hostScene = KCore::TheOne().GetScene();
    bool apply = false;
    KTake* take = MotionTake(hostScene, io, applyTakeTimes, apply);
    if (!take)
        return false;
    ApplyFileTimes(scene, take, apply);
    SetOpticalModelsTake(take);
    ImportSegmentsFromNode(optical, fileNode, mFrameDuration, segmentFlag);
    SetOpticalModelsTake(hostScene.GetCurrentTake(true));
    if (takeSpanFromData)
        SetTakeSpanFromData(take);
    return true;
}

// Turns the translation curves of a node's children into segments of the optical model, which must
// already be on the target take. The curves come from the first layer of the scene's first stack.
// The result counts the node's children, including those skipped for lack of curves: five
// children, two of them unanimated, give 5.
int KMotionImportContext::ImportSegmentsFromNode(KModelOptical* optical, sdk::KZelNode* node, KTime frameDuration,
                                                 bool segmentFlag)
{
    if (!optical || !node)
        return 0;
    // The bounds begin as an empty range, start above stop, and the result of the call is not
    // tested; a call that writes nothing passes this empty range on.
    sdk::KTime start(KTime::kInfinite), stop(KTime::kMinusInfinite);
    node->GetAnimationInterval(start, stop);
    ImportOpticalSegmentsInit(optical, frameDuration, KTime(start.Get()), KTime(stop.Get()));
    sdk::KZelScene* scene = node->GetScene();
    sdk::KZelAnimLayer* layer = scene ? FirstLayer(StackAt(scene, 0)) : nullptr;
    for (int i = 0; i < node->GetChildCount(); ++i) {
        sdk::KZelNode* child = node->GetChild(i);
        sdk::KZelAnimCurveNode* translation = layer ? child->LclTranslation.GetCurveNode(layer, false) : nullptr;
        if (!translation)
            continue;
        // X, Y, Z and occlusion, in that order. A channel the file lacks stays an empty curve, not
        // a null one. The curves are freed at the end of each pass, so ImportOpticalSegmentsMarker
        // must not hold on to the pointers.
        std::unique_ptr<KFCurve> curves[4];
        for (auto& curve : curves)
            curve = std::make_unique<KFCurve>();
        for (unsigned int c = 0; c < 3; ++c) {
            if (sdk::KZelAnimCurve* curve = translation->GetCurve(c))
                ZelAM_ImportCurve(curves[c].get(), curve, true);
        }
        sdk::KZelMarker* marker = child->GetMarker();
        sdk::KZelProperty* occlusion = marker ? marker->GetOcclusion() : nullptr;
        // The layer cannot be null here: a child without a translation curve node, which a null
        // layer implies, was skipped above.
        sdk::KZelAnimCurveNode* occlusionNode = occlusion ? occlusion->GetCurveNode(layer, false) : nullptr;
        if (sdk::KZelAnimCurve* curve = occlusionNode ? occlusionNode->GetCurve(0U) : nullptr)
            ZelAM_ImportCurve(curves[3].get(), curve, true);
        ImportOpticalSegmentsMarker(optical, child->GetName(), segmentFlag, mUnusedSegments, curves[0].get(),
                                    curves[1].get(), curves[2].get(), curves[3].get());
    }
    return node->GetChildCount();
}

// Switches only the models that are on another take, but refreshes the segments of all in the
// list. The cast holds because only optical models are added to it.
void KMotionImportContext::SetOpticalModelsTake(KTake* take)
{
    for (int i = 0; i < mOpticalModelList.GetCount(); ++i) {
        auto* optical = static_cast<KModelOptical*>(mOpticalModelList[i]);
        if (optical->GetCurrentTake() != take)
            optical->SetCurrentTake(take, true);
        optical->RefreshSegments(true);
    }
}

// Accepts just the shape that ImportOpticalSegments reads by index 0: one optical model among the
// targets and one child below the root, which is an optical reference. With two optical models the
// choice would be ambiguous, so the answer is false.
bool KMotionImportContext::IsOpticalSegmentImport(KObject* targets, sdk::KZelScene* scene,
                                                  KMotionFileSettings* settings)
{
    if (!targets || !scene || !settings || !settings->mIOSettings || !settings->IsMotionImport())
        return false;
    KMotionOptionPaths paths(*settings);
    if (!settings->mIOSettings->GetBoolProp(paths.GetPath("MotionAsOpticalSegments"), false))
        return false;
    if (targets->ObjectGetCount(KModelOptical::ClassId) != 1)
        return false;
    sdk::KZelNode* root = scene->GetRootNode();
    return root && root->GetChildCount() == 1 && root->GetChild(0)->GetOpticalReference();
}

// Returns whether the node was matched, and separately its model. True with a null model is
// possible, and CreateModels then creates nothing for the node.
bool KMotionImportContext::FindMatched(KObjectSet* matched, const NodeArray& matchedNodes, const sdk::KZelNode* node,
                                       KTransformNode*& model)
{
    // The index is rebuilt only when the array's address or count differs. Replacing an entry in
    // place goes unnoticed, so a caller that does so must reset mIndexedNodes.
    if (mIndexedNodes != &matchedNodes || mIndexedCount != matchedNodes.GetCount()) {
        mModelByNode.clear();
        int index = 0;
        for (int i = 0, count = matched ? matched->GetSrcCount() : 0; i < count && index < matchedNodes.GetCount();
             ++i) {
            KPlug* source = matched->GetSrc(i);
            // Only transform nodes use up an array position. With nodes n0, n1, n2 and sources A,
            // a plug of another class, B, the pairs are n0 with A and n1 with B, while n2 gets
            // null below. A repeated node keeps its first model, as emplace does not overwrite.
            if (source->Is(KObject::ClassId) && source->Is(KTransformNode::ClassId))
                mModelByNode.emplace(matchedNodes[index++], static_cast<KTransformNode*>(source));
        }
        for (; index < matchedNodes.GetCount(); ++index)
            mModelByNode.emplace(matchedNodes[index], nullptr);
        mIndexedNodes = &matchedNodes;
        mIndexedCount = matchedNodes.GetCount();
    }
    const auto found = mModelByNode.find(node);
    model = found == mModelByNode.end() ? nullptr : found->second;
    return found != mModelByNode.end();
}

// Being const, this uses the index when it fits the array and otherwise searches the array itself;
// it never builds the index.
bool KMotionImportContext::IsMatched(const NodeArray& matchedNodes, const sdk::KZelNode* node) const
{
    if (mIndexedNodes == &matchedNodes && mIndexedCount == matchedNodes.GetCount())
        return mModelByNode.count(node) > 0;
    return matchedNodes.Find(const_cast<sdk::KZelNode*>(node)) >= 0;
}

// Walks the file depth first, finding or creating a model per node, and records each pair for the
// animation step. Existing models keep their place in the host hierarchy; only created ones are
// attached to a parent. The namespaces pointer may be null, which skips the clash test.
void KMotionImportContext::CreateModels(KObject* receiver, KModel* parent, sdk::KZelNode* node, bool createUnmatched,
                                        bool looseHierarchy, bool skipMarkers, KObjectSet* matched,
                                        const NodeArray& matchedNodes, NamespaceRecord* namespaces)
{
    KModel* model = nullptr;
    KTransformNode* matchedModel = nullptr;
    if (FindMatched(matched, matchedNodes, node, matchedModel)) {
        // A matched transform node that is not a KModel leaves this null, and no replacement is
        // created for it.
        model = dynamic_cast<KModel*>(matchedModel);
    } else if (createUnmatched) {
        model = CreateHostModel(node);
        if (model && mCheckNamespaces && namespaces && namespaces->mHostHasNamespaces)
            KNameFormatter::ValidateNamespaceClashing(namespaces->mList, namespaces->mNames, false, model, false);
        if (model) {
            if (parent) {
                // The new model takes over its parent's namespace: below a parent in "A", a model
                // named "Hips" becomes "A:Hips". Below a parent without a namespace it keeps only
                // its object name.
                model->SetObjectFullName((KString(parent->GetObjectNamespace()).IsEmpty()
                                              ? KString(model->GetObjectName())
                                              : KString(parent->GetObjectNamespace()) + ":" + model->GetObjectName())
                                             .Buffer());
                parent->AddChild(model);
            }
            KEntity_GetMain()->ObjectAdd(model);
            KModel_GetModelDisplaySet().Add(model, true);
            // Created models join the receiver, which is the target set when called from Import.
            if (receiver)
                receiver->ConnectSrc(model);
        }
    }
    if (model) {
        ImportAttributeValues(model, node, skipMarkers);
        ImportPivotsAndLimits(model, node);
        // Node and model are added together, so that equal indices in the two lists always form a
        // pair; the look-at links and ApplyAnimation depend on it.
        mImportedNodes.Add(node);
        mImportedModels.InternalAdd(model);
        if (model->Is(KModelOptical::ClassId))
            mOpticalModelList.InternalAdd(model);
    } else if (!looseHierarchy && parent) {
        // In a strict hierarchy a node without a model ends its branch, the rule MatchNode follows
        // as well. A top-level node has no parent and does not stop here, so its children are
        // still tried.
        return;
    }
    for (int i = 0; i < node->GetChildCount(); ++i) {
        sdk::KZelNode* child = node->GetChild(i);
        // The markers of an optical reference become its optical segments.
        if (mOpticalModels && node->GetOpticalReference() && child->GetMarker())
            continue;
        // The children get this node's model as parent, even when it is null: below a node without
        // a model they are treated as top-level nodes.
        CreateModels(receiver, model, child, createUnmatched, looseHierarchy, skipMarkers, matched, matchedNodes,
                     namespaces);
    }
}

// Runs once per take over the pairs recorded by CreateModels, so models are created once however
// many takes are imported.
void KMotionImportContext::ApplyAnimation(bool segmentFlag, const NodeArray& matchedNodes, KTake* take,
                                          sdk::KZelAnimStack* stack)
{
    for (int i = 0; i < mImportedModels.GetCount() && i < mImportedNodes.GetCount(); ++i) {
        ImportNodeAnimation(static_cast<KTransformNode*>(mImportedModels[i]), mImportedNodes[i], segmentFlag,
                            matchedNodes, take, stack);
    }
}

// Writes one node's transform, marker and optical data into the given take. The result is true in
// every case, including missing arguments, and tells nothing about what was imported.
bool KMotionImportContext::ImportNodeAnimation(KTransformNode* model, sdk::KZelNode* node, bool segmentFlag,
                                               const NodeArray& matchedNodes, KTake* take, sdk::KZelAnimStack* stack)
{
    if (!model || !node || !take)
        return true;
    // Only the first layer of the stack is read; curves on further layers are not imported.
    sdk::KZelAnimLayer* layer = FirstLayer(stack);
    ImportProperty(model->GetLclTranslationProperty(), &node->LclTranslation, layer, take, mCurveImport);
    ImportProperty(model->GetLclRotationProperty(), &node->LclRotation, layer, take, mCurveImport);
    // Matched models keep their own scaling unless the import scales them.
    if (mScaleMatched || !IsMatched(matchedNodes, node))
        ImportProperty(model->GetLclScalingProperty(), &node->LclScaling, layer, take, mCurveImport);
    sdk::KZelMarker* marker = node->GetMarker();
    // The marker data needs both sides: a marker in the file and a host model that answers the
    // marker interface. Otherwise only the transform is imported.
    auto* hostMarker = dynamic_cast<KModelMarker*>(model->IQuery(kInterfaceMarker, 0));
    if (marker && hostMarker) {
        if (marker->GetType() == sdk::KZelMarker::eMarkerOptical) {
            ImportProperty(hostMarker->GetOcclusionProperty(), marker->GetOcclusion(), layer, take, mCurveImport, true);
        } else if (hostMarker->GetMarkerKind() == 1 && dynamic_cast<KModelOptical*>(hostMarker->GetParent())) {
            // A file's plain marker laid on an optical marker feeds the optical model's segment
            // of its name.
            auto* optical = static_cast<KModelOptical*>(hostMarker->GetParent());
            const int segment = optical->FindSegment(hostMarker->GetObjectName());
            // -1 means that the optical model has no segment of this name; the marker then just
            // keeps the curves imported above.
            if (segment != -1)
                CopyToOpticalSegment(optical, segment, hostMarker, take, mFrameDuration);
        } else if (marker->GetType() == sdk::KZelMarker::eMarkerIKEffector) {
            ImportProperty(hostMarker->GetIKReachTranslationProperty(), marker->GetIKReachTranslation(), layer, take,
                           mCurveImport, true);
            ImportProperty(hostMarker->GetIKReachRotationProperty(), marker->GetIKReachRotation(), layer, take,
                           mCurveImport, true);
        }
    }
    // When optical models are off, the reference was brought in as a skeleton root and there are
    // no segments to fill. Its markers are then ordinary nodes with models of their own.
    if (node->GetOpticalReference() && mOpticalModels) {
        if (auto* optical = dynamic_cast<KModelOptical*>(model))
            ImportSegmentsFromNode(optical, node, mFrameDuration, segmentFlag);
    }
    return true;
}

// Gives the property's node on the base layer, creating it when needed. ImportProperty calls this
// only when the file has curves, so unanimated properties are not marked as animated.
KFCurveNode* KMotionImportContext::GetTakeCurveNode(KProperty* property, KTake* take)
{
    if (!property || !take)
        return nullptr;
    // The property is marked as animated before its node is requested. Properties of other kinds
    // skip this and are asked for a node all the same.
    if (auto* evaluation = dynamic_cast<KEvaluationProperty*>(property))
        evaluation->SetAnimated(true, KFCurveLayerInfo::Base);
    return take->GetAnimationNode(property, KFCurveLayerInfo::Base.GetLayerID(), true);
}

// Copies the description and both time spans, but not the name, which the caller has already used
// to find or create the take.
void KMotionImportContext::ApplyTakeInfo(KTake* take, const sdk::KZelTakeInfo* info)
{
    if (!take || !info)
        return;
    take->SetComments(info->mDescription.Buffer());
    take->SetLocalTimeSpan(ZelAM_ToHostTimeSpan(info->mLocalTimeSpan));
    take->SetReferenceTimeSpan(ZelAM_ToHostTimeSpan(info->mReferenceTimeSpan));
    // The scene is told only when its current take changed; for a take still to be made current,
    // the caller's SetCurrentTake follows.
    KScene& hostScene = KCore::TheOne().GetScene();
    if (hostScene.GetCurrentTake(true) == take)
        hostScene.CurrentTakeUpdated(true);
}

// Fits both spans to the take's keys, so it has to run after the animation import; called earlier,
// it would measure the old data.
void KMotionImportContext::SetTakeSpanFromData(KTake* take)
{
    if (!take)
        return;
    const KTimeSpan span = take->GetDataTimeSpan();
    // Either bound at its starting extreme means the take holds no data. The spans are then left
    // as they were, rather than set to an endless or inverted range.
    if (span.GetStart().Get() == KTime::kInfinite || span.GetStop().Get() == KTime::kMinusInfinite)
        return;
    take->SetLocalTimeSpan(span);
    take->SetReferenceTimeSpan(span);
    KScene& hostScene = KCore::TheOne().GetScene();
    if (hostScene.GetCurrentTake(true) == take)
        hostScene.CurrentTakeUpdated(true);
}
