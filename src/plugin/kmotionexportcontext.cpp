/*
 * Builds SDK scene nodes from host transform nodes. CreateNode looks a node up by name below the
 * root or makes it, copies pivots, limits and the current local transform onto it, then calls
 * itself for the parent until the chain hangs on the root. Because the lookup goes by name,
 * CheckUniqueNames can test a set of models for repeats beforehand. The exported models and nodes
 * sit in two lists that must keep matching indices. Nothing is created until mScene is set.
 */
#include "plugin/kmotionexportcontext.h"

#include "math/kzellimits.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kproperty.h"
#include "scene/kzelmarker.h"
#include "scene/kzelnode.h"
#include "scene/kzelnull.h"
#include "scene/kzelopticalreference.h"
#include "scene/kzelscene.h"
#include "scene/kzelskeleton.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace sdk = zelsdk_2012_0;

namespace {

sdk::KZelVector4 Vector(const double v[3], double w = 1.0) { return sdk::KZelVector4(v[0], v[1], v[2], w); }

// Carries over only the flags and bounds of each axis; the switch for the whole limit set lives on
// the node limits, and the caller sets it.
void ExportLimits(sdk::KZelLimits& limits, const KTransformLimits& host)
{
    limits.SetLimitMinActive(host.mMinActive[0], host.mMinActive[1], host.mMinActive[2]);
    limits.SetLimitMaxActive(host.mMaxActive[0], host.mMaxActive[1], host.mMaxActive[2]);
    limits.SetLimitMin(Vector(host.mMin));
    limits.SetLimitMax(Vector(host.mMax));
}

sdk::KZelColor Color(const double rgb[3]) { return sdk::KZelColor(rgb[0], rgb[1], rgb[2], 1.0); }

} // namespace

sdk::KZelNode* KMotionExportContext::CreateNode(KTransformNode* model, sdk::KZelNode* root, bool selected,
                                                bool useLabelName)
{
    if (!model || !root || !mScene)
        return nullptr;
    const KString name = useLabelName ? model->GetObjectLabelName() : KString(model->GetObjectName());
    // A name already found below root ends the work here, whichever model made that node, so two
    // models with one name would share it.
    sdk::KZelNode* node = root->FindChild(name.Buffer(), true, false);
    if (node) {
        // A node first made as somebody's ancestor has no attribute. If its own model is exported
        // later, it gains one here, and the selected flag then keeps further calls from attaching
        // another.
        if (selected && !node->GetSelected()) {
            CreateAttribute(model, node);
            node->SetSelected(true);
        }
        return node;
    }
    node = sdk::KZelNode::Create(mScene, name.Buffer());
    if (!node)
        return nullptr;
    // Both lists must grow together, since the clean-up below removes the same index from each.
    // The model goes in before its ancestors do.
    mExportedModels.InternalAdd(model);
    mExportedNodes.Add(node);
    node->SetSelected(selected);
    if (selected)
        CreateAttribute(model, node);
    ExportPivotsAndLimits(model, node);
    ExportCurrentTransform(model, node);
    KTransformNode* parent = model->GetParent();
    // Ancestors are asked for as unselected, so this call alone gives them no attribute; a model
    // without a parent hangs directly on root.
    sdk::KZelNode* parentNode = parent ? CreateNode(parent, root, false, useLabelName) : root;
    if (!parentNode || !parentNode->AddChild(node)) {
        // The node leaves the lists with itself, so that nothing later walks a destroyed node.
        const int index = mExportedNodes.Find(node);
        if (index >= 0) {
            mExportedNodes.RemoveAt(index);
            mExportedModels.RemoveAt(index);
        }
        node->Destroy();
        return nullptr;
    }
    return node;
}

// Works in two passes: the first gathers the models with their ancestors, using full names to stop
// early, and the second compares the plain object names.
bool KMotionExportContext::CheckUniqueNames(KObject* models, KString& message)
{
    if (!models)
        return true;
    std::vector<KTransformNode*> gathered;
    std::set<std::string> fullNames;
    for (int i = 0, count = models->ObjectGetCount(KTransformNode::ClassId); i < count; ++i) {
        auto* model = static_cast<KTransformNode*>(models->ObjectGet(KTransformNode::ClassId, i));
        // A set holds an object once: a model already gathered as an ancestor is not a repeat.
        if (std::find(gathered.begin(), gathered.end(), model) != gathered.end())
            continue;
        gathered.push_back(model);
        // The insert result is ignored on purpose of the count: two listed models with one full
        // name are both gathered and so show up as a repeat.
        fullNames.insert(model->GetObjectFullName().Buffer());
        for (KTransformNode* ancestor = model->GetParent(); ancestor; ancestor = ancestor->GetParent()) {
            // A full name already in the set means that an earlier climb went on from there to the
            // top, so the rest of this chain is gathered.
            if (!fullNames.insert(ancestor->GetObjectFullName().Buffer()).second)
                break;
            gathered.push_back(ancestor);
        }
    }
    std::set<std::string> seen;
    std::set<std::string> repeated;
    bool unique = true;
    for (KTransformNode* model : gathered) {
        const std::string name = model->GetObjectName();
        if (seen.insert(name).second)
            continue;
        unique = false;
        // With A, A, A the second A clears the result and is written to the message; the third
        // fails both inserts and adds nothing.
        if (repeated.insert(name).second) {
            message += "\n    ";
            message += name.c_str();
        }
    }
    return unique;
}

void KMotionExportContext::ExportPivotsAndLimits(KTransformNode* model, sdk::KZelNode* node)
{
    if (!model || !node)
        return;
    const auto source = sdk::KZelNode::eSourcePivot;
    const KTransformNode::KSetup& setup = model->GetSetup();
    double v[3];
    node->SetPivotState(source, sdk::KZelNode::ePivotActive);
    node->SetRotationActiveProperty(model->GetRotationLimits().mActive);
    // Each row pairs a host vector with the SDK setter that takes it; the loop reuses one buffer,
    // which is valid only until the next row.
    const struct
    {
        KTransformNode::EVector mHost;
        void (sdk::KZelNode::*mSet)(sdk::KZelNode::EPivotSet, sdk::KZelVector4);
    } vectors[] = {
        {KTransformNode::eRotationPivot, &sdk::KZelNode::SetRotationPivot},
        {KTransformNode::eRotationOffset, &sdk::KZelNode::SetRotationOffset},
        {KTransformNode::eScalingPivot, &sdk::KZelNode::SetScalingPivot},
        {KTransformNode::eScalingOffset, &sdk::KZelNode::SetScalingOffset},
        {KTransformNode::ePreRotation, &sdk::KZelNode::SetPreRotation},
        {KTransformNode::ePostRotation, &sdk::KZelNode::SetPostRotation},
    };
    for (const auto& vector : vectors) {
        model->GetVector(vector.mHost, v);
        (node->*vector.mSet)(source, Vector(v));
    }
    node->SetUseRotationSpaceForLimitOnly(source, setup.mRotationSpaceForLimitOnly);
    node->SetGeometricTranslation(source, Vector(setup.mGeometricTranslation));
    node->SetGeometricRotation(source, Vector(setup.mGeometricRotation));
    node->SetGeometricScaling(source, Vector(setup.mGeometricScaling));
    // The cast keeps the number as it is, so the host and SDK rotation orders must be numbered
    // alike; the inherit type below relies on the same.
    node->SetRotationOrder(source, static_cast<sdk::ERotationOrder>(model->GetRotationOrder()));
    node->SetQuaternionInterpolation(source, setup.mQuaternionInterpolate ? sdk::eQuatInterpClassic
                                                                          : sdk::eQuatInterpOff);
    node->SetRotationStiffness(Vector(setup.mRotationStiffness));
    node->SetTransformationInheritType(static_cast<sdk::ETransformInheritType>(setup.mInheritType));
    sdk::KZelNodeLimits& limits = node->GetLimits();
    limits.SetTranslationLimitActive(model->GetTranslationLimits().mActive);
    ExportLimits(limits.mTranslationLimits, model->GetTranslationLimits());
    limits.SetRotationLimitActive(model->GetRotationLimits().mActive);
    ExportLimits(limits.mRotationLimits, model->GetRotationLimits());
    limits.SetScalingLimitActive(model->GetScalingLimits().mActive);
    ExportLimits(limits.mScalingLimits, model->GetScalingLimits());
}

void KMotionExportContext::ExportCurrentTransform(KTransformNode* model, sdk::KZelNode* node)
{
    if (!model || !node)
        return;
    // A property the evaluation does not reach has no value of its own: the identity. The
    // stand-in's connected transform properties hold local values.
    auto connected = [](KProperty* property) {
        // The cast of a null property gives null, so a missing property counts as unconnected too.
        auto* evaluation = dynamic_cast<KEvaluationProperty*>(property);
        return evaluation && evaluation->GetPropertyConnector();
    };
    // These values stand for whatever is not connected: with only the translation connected, the
    // node gets rotation 0, 0, 0 and scaling 1, 1, 1.
    double t[3] = {0, 0, 0}, r[3] = {0, 0, 0}, s[3] = {1, 1, 1};
    if (connected(model->GetLclTranslationProperty()))
        model->GetLclTranslation(t);
    if (connected(model->GetLclRotationProperty()))
        model->GetLclRotation(r);
    if (connected(model->GetLclScalingProperty()))
        model->GetLclScaling(s);
    node->LclTranslation.Set(sdk::zelVectorTemplate3<double>(t[0], t[1], t[2]));
    node->LclRotation.Set(sdk::zelVectorTemplate3<double>(r[0], r[1], r[2]));
    node->LclScaling.Set(sdk::zelVectorTemplate3<double>(s[0], s[1], s[2]));
}

// The first kind that matches wins, so the order of the tests matters. A query result that fails
// its cast falls through to the next test, and the plain null at the end catches the rest.
void KMotionExportContext::CreateAttribute(KTransformNode* model, sdk::KZelNode* node)
{
    if (!model || !node || !mScene)
        return;
    sdk::KZelNodeAttribute* attribute = nullptr;
    double rgb[3];
    if (model->IQuery(kInterfaceOpticalModel, 0)) {
        attribute = sdk::KZelOpticalReference::Create(mScene, "");
    } else if (auto* marker = dynamic_cast<KModelMarker*>(model->IQuery(kInterfaceMarker, 0))) {
        sdk::KZelMarker* sdkMarker = sdk::KZelMarker::Create(mScene, "");
        const int kind = marker->GetMarkerKind();
        // Kinds 0 to 3 are taken over by number; with any other kind the marker keeps the type it
        // was created with.
        if (sdkMarker && kind >= 0 && kind <= 3)
            sdkMarker->SetType(static_cast<sdk::KZelMarker::EType>(kind));
        attribute = sdkMarker;
    } else if (auto* root = dynamic_cast<KModelRoot*>(model->IQuery(kInterfaceSkeletonRoot, 0))) {
        sdk::KZelSkeleton* skeleton = sdk::KZelSkeleton::Create(mScene, "");
        if (skeleton) {
            skeleton->SetSkeletonType(sdk::KZelSkeleton::eSkeletonRoot);
            node->SetShadingMode(sdk::KZelNode::eTextureShading);
            skeleton->Size.Set(root->GetSize());
        }
        attribute = skeleton;
    } else if (auto* limbNode = dynamic_cast<KLimbNode*>(model->IQuery(kInterfaceLimbNode, 0))) {
        sdk::KZelSkeleton* skeleton = sdk::KZelSkeleton::Create(mScene, "");
        if (skeleton) {
            skeleton->SetSkeletonType(sdk::KZelSkeleton::eSkeletonLimbNode);
            node->SetShadingMode(sdk::KZelNode::eTextureShading);
            skeleton->Size.Set(limbNode->GetSize());
            limbNode->GetColor(rgb);
            skeleton->SetLimbNodeColor(Color(rgb));
        }
        attribute = skeleton;
    } else if (auto* limb = dynamic_cast<KLimb*>(model->IQuery(kInterfaceLimb, 0))) {
        sdk::KZelSkeleton* skeleton = sdk::KZelSkeleton::Create(mScene, "");
        if (skeleton) {
            skeleton->SetSkeletonType(sdk::KZelSkeleton::eSkeletonLimb);
            skeleton->LimbLength.Set(limb->GetLimbLength());
            node->SetShadingMode(sdk::KZelNode::eTextureShading);
            skeleton->Size.Set(limb->GetSize());
            limb->GetColor(rgb);
            skeleton->SetLimbNodeColor(Color(rgb));
        }
        attribute = skeleton;
    } else if (auto* hostNull = dynamic_cast<KModelNull*>(model)) {
        sdk::KZelNull* null = sdk::KZelNull::Create(mScene, "");
        if (null) {
            node->SetShadingMode(sdk::KZelNode::eTextureShading);
            null->Size.Set(hostNull->GetSize());
            const int look = hostNull->GetLook();
            // Only 0 and 1 are passed on; another look leaves the new null's own value in place.
            if (look == 0 || look == 1)
                null->Look.Set(static_cast<sdk::KZelNull::ELook>(look));
        }
        attribute = null;
    } else {
        attribute = sdk::KZelNull::Create(mScene, "");
    }
    // When creation failed, the node stays in the scene without an attribute and no error is
    // reported.
    if (attribute)
        node->SetNodeAttribute(attribute);
}
