/*
 * Keeps a character's posture in a private scene: construction creates the scene, Reset fills it
 * with one new character, and destruction kills it along with the pose. The queries go from a slot
 * to the character's link and on to that link's offsets or node, and stop with false or null at
 * the first step that yields nothing. Copy clones the node tree first and carries the character
 * over second, because links, handles and effectors are matched to the cloned nodes by name.
 */
#include "scene/kzelcharacterpose.h"

#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <new>
#include <unordered_set>
#include <utility>
#include <vector>

namespace zelsdk_2012_0 {

const char* const KZelCharacterPose::sPoseCharacterName = "PoseCharacter";

void KZelCharacterPose::Construct(const KZelObject* from)
{
    KZelObjectClass<KZelCharacterPose, KZelObject>::Construct(from);
    // The scene has to be in the watch before Reset runs, since Reset works through GetPoseScene
    // and does nothing when that is null.
    KZelScene* scene = KZelScene::Create(GetZelSdkManager(), "");
    mPoseScene.Set(scene);
    Reset();
}

void KZelCharacterPose::Destruct(bool recursive, bool dependents)
{
    // The pose scene is reachable through the pose only. A scene destroyed whole takes
    // everything of the manager's with it already.
    KZelScene* scene = GetPoseScene();
    // The pointer is read beforehand because this empties the watch. From here on GetRootNode and
    // GetCharacter return null, even while the scene is being killed.
    mPoseScene.Set(nullptr);
    if (scene && !GetWipeMode() && !scene->IsBeingDestroyed())
        scene->ForceKill();
    KZelObjectClass<KZelCharacterPose, KZelObject>::Destruct(recursive, dependents);
}

void KZelCharacterPose::Reset()
{
    if (KZelScene* scene = GetPoseScene()) {
        // Clearing comes first, as the reverse order would remove the new character too.
        // GetCharacter then finds that character at index 0.
        scene->Clear();
        scene->CreateCharacter(sPoseCharacterName);
    }
}

KZelNode* KZelCharacterPose::GetRootNode() const
{
    const KZelScene* scene = GetPoseScene();
    return scene ? scene->GetRootNode() : nullptr;
}

KZelCharacter* KZelCharacterPose::GetCharacter() const
{
    const KZelScene* scene = GetPoseScene();
    return scene ? scene->GetCharacter(0) : nullptr;
}

bool KZelCharacterPose::GetOffset(ECharacterNodeId id, KZelXMatrix& offset) const
{
    const KZelCharacter* character = GetCharacter();
    if (!character)
        return false;
    try {
        // The link is built inside the try block so that running out of memory is reported as
        // false, just like an unused slot. The output matrix is written only after the link was
        // read.
        KZelCharacterLink link;
        if (!character->GetCharacterLink(id, &link))
            return false;
        offset.SetTRS(link.mOffsetT, link.mOffsetR, link.mOffsetS);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

KZelNode* KZelCharacterPose::LinkedNode(ECharacterNodeId id) const
{
    const KZelCharacter* character = GetCharacter();
    if (!character)
        return nullptr;
    try {
        KZelCharacterLink link;
        return character->GetCharacterLink(id, &link) ? link.mNode : nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool KZelCharacterPose::GetLocalPosition(ECharacterNodeId id, KZelVector4& translation, KZelVector4& rotation,
                                         KZelVector4& scaling) const
{
    KZelNode* node = LinkedNode(id);
    if (!node)
        return false;
    translation = node->EvaluateLocalTranslation(kTimeInfinite, KZelNode::eSourcePivot, false, false);
    rotation = node->EvaluateLocalRotation(kTimeInfinite, KZelNode::eSourcePivot, false, false);
    scaling = node->EvaluateLocalScaling(kTimeInfinite, KZelNode::eSourcePivot, false, false);
    return true;
}

bool KZelCharacterPose::GetGlobalPosition(ECharacterNodeId id, KZelXMatrix& position) const
{
    KZelNode* node = LinkedNode(id);
    if (!node)
        return false;
    position = node->EvaluateGlobalTransform(kTimeInfinite, KZelNode::eSourcePivot, false, false);
    return true;
}

KZelObject& KZelCharacterPose::Copy(const KZelObject& source)
{
    const auto* other = dynamic_cast<const KZelCharacterPose*>(&source);
    // A source of another class, or one that Copyable refuses, leaves this pose unchanged. The
    // caller gets this pose back either way and cannot tell the cases apart from the result.
    if (!other || !Copyable(source))
        return *this;
    KZelObjectClass<KZelCharacterPose, KZelObject>::Copy(source);
    KZelNode* root = GetRootNode();
    if (!root || !other->GetRootNode())
        return *this;
    CopyNode(other->GetRootNode(), root);
    if (other->GetCharacter() && GetCharacter())
        CopyCharacter(other->GetCharacter(), GetCharacter(), root);
    return *this;
}

void KZelCharacterPose::CopyNode(KZelNode* source, KZelNode* target)
{
    // Iterative, each source node once: a hierarchy may be deep, and raw connections may
    // have joined it in a circle.
    std::vector<std::pair<KZelNode*, KZelNode*>> pending{{source, target}};
    // Seeding the set with the source keeps a circle that leads back to it from cloning it beneath
    // its own copy.
    std::unordered_set<const KZelNode*> seen{source};
    while (!pending.empty()) {
        // The pair is copied out, not bound by reference, because pop_back destroys the element it
        // came from.
        const auto [from, to] = pending.back();
        pending.pop_back();
        const int count = from->GetChildCount(false);
        for (int i = 0; i < count; ++i) {
            KZelNode* child = from->GetChild(i);
            if (!child || !seen.insert(child).second)
                continue;
            // Children are cloned in index order, so siblings are added in the source's order
            // although the stack expands the last subtree first.
            KZelObject* clone = child->Clone(eZelCloneCopy, nullptr);
            KZelNode* node = KZelCheckedCast<KZelNode>(clone);
            // A clone that is no node, or that cannot be placed, goes with the subtree below it.
            if (!node || !to->AddChild(node)) {
                // The cast gives null both for a missing clone and for one of another class; only
                // the latter leaves an object to destroy.
                if (clone)
                    clone->Destroy();
                continue;
            }
            pending.emplace_back(child, node);
        }
    }
}

namespace {

/// The node named like the source's node, under root; null for no node or no such name.
KZelNode* Counterpart(KZelNode* root, const KZelNode* node)
{
    return node ? root->FindChild(node->GetName(), true, false) : nullptr;
}

void CopyValue(const KZelCharacter* source, KZelCharacter* target, const char* name)
{
    if (!name)
        return;
    // Both characters must have the property; a name known to one side only is passed over.
    const KZelProperty from = source->FindProperty(name);
    KZelProperty to = target->FindProperty(name);
    if (from.IsValid() && to.IsValid())
        to.CopyValue(from);
}

} // namespace

void KZelCharacterPose::CopyCharacter(const KZelCharacter* source, KZelCharacter* target, KZelNode* root)
{
    target->SetInput(source->GetInputType(), source->GetInputObject());

    try {
        KZelCharacterLink from;
        KZelCharacterLink to;
        for (int id = 0; id < KZelCharacter::kLinkCount; ++id) {
            const auto slot = static_cast<ECharacterNodeId>(id);
            // A link in use by its name only names no node to look for.
            KZelNode* node = source->GetCharacterLink(slot, &from) ? Counterpart(root, from.mNode) : nullptr;
            if (!node)
                continue;
            // The whole link is taken over, offsets included, and then the node is exchanged. Left
            // as it was, the link would point into the other pose's scene.
            to = from;
            to.mNode = node;
            to.mName = "";
            target->SetCharacterLink(slot, to, true);
        }
    } catch (const std::bad_alloc&) {
        // Without the two working links the mapping is left as it was.
    }

    // The parameter table decides which properties are carried over. A mode-only entry such as
    // "ForceActorSpace" gives a null value name, which CopyValue ignores. "HipsTOffset" comes up
    // three times, once per component, and each pass copies the same whole property.
    for (int entry = 0; entry < KZelCharacter::GetPropertyInfoCount(); ++entry) {
        const char* valueProperty = nullptr;
        const char* modeProperty = nullptr;
        const char* solverName = nullptr;
        kCharacterPropertyUnit unit = eCharacterUnitNone;
        int index = 0;
        KZelCharacter::GetPropertyInfo(valueProperty, modeProperty, unit, index, solverName, entry);
        CopyValue(source, target, valueProperty);
        CopyValue(source, target, modeProperty);
    }

    const KZelControlSet& controls = source->GetControlSet();
    KZelControlSet& targetControls = target->GetControlSet();
    targetControls.SetType(controls.GetType());
    targetControls.SetLockTransform(controls.GetLockTransform());
    targetControls.SetLock3DPick(controls.GetLock3DPick());
    for (int id = 0; id < KZelControlSet::kLinkCount; ++id) {
        const auto slot = static_cast<ECharacterNodeId>(id);
        // A new link for each slot keeps data of the previous slot from leaking into this one.
        KZelControlSetLink link;
        if (!controls.GetControlSetLink(slot, &link))
            continue;
        // A handle whose node has no counterpart keeps its name.
        if (link.mNode)
            link.mNode = Counterpart(root, link.mNode);
        targetControls.SetControlSetLink(slot, link);
    }
    for (int id = 0; id < KZelControlSet::kEffectorCount; ++id) {
        const auto effectorId = static_cast<EEffectorNodeId>(id);
        KZelEffector effector;
        if (controls.GetEffector(effectorId, &effector)) {
            // Unlike a handle above, an effector without a counterpart node is not set at all, so
            // the target keeps what it had for that effector.
            effector.mNode = Counterpart(root, effector.mNode);
            if (effector.mNode)
                targetControls.SetEffector(effectorId, effector);
        }
        KZelNode* aux = nullptr;
        if (controls.GetEffectorAux(effectorId, &aux, eEffectorSetAux1)) {
            if (KZelNode* node = Counterpart(root, aux))
                targetControls.SetEffectorAux(effectorId, node, eEffectorSetAux1);
        }
    }
}

} // namespace zelsdk_2012_0
