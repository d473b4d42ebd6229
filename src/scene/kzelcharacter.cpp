#include "scene/kzelcharacter.h"

#include "scene/kzelnode.h"

namespace zelsdk_2012_0 {

namespace {

enum ELinkType
{
    eCharacterLinkType = 0,
    eControlSetLinkType = 1,
    eEffectorLinkType = 2,
    eEffectorAuxLinkType = 3
};

bool InRange(int value, int count) { return static_cast<unsigned int>(value) < static_cast<unsigned int>(count); }

} // namespace

template <typename Link>
bool KZelCharacter::StoreLink(Link* slots, int count, int id, const Link& link, KZelCharacter* character,
                              int linkType)
{
    if (!InRange(id, count))
        return false;
    Link& slot = slots[id];
    if (slot.mNode)
        slot.mNode->RemoveCharacterLink(character, linkType, id, 0);
    slot = link;
    if (slot.mNode)
        slot.mNode->AddCharacterLink(character, linkType, id, 0);
    return true;
}

namespace {

/// False outside the slots or for a link out of use (no node, no name).
template <typename Link>
bool ReadLink(const Link* slots, int count, int id, Link* link)
{
    if (!InRange(id, count) || (!slots[id].mNode && slots[id].mName.IsEmpty()))
        return false;
    if (link)
        *link = slots[id];
    return true;
}

} // namespace

void KZelCharacterLink::Reset()
{
    mNode = nullptr;
    mName = "";
}

void KZelControlSetLink::Reset()
{
    mNode = nullptr;
    mName = "";
}

void KZelEffector::Reset() { *this = KZelEffector(); }

// ---------------------------------------------------------------------------------------
// Control set

KZelControlSet::KZelControlSet() { SetInitialEffectorFlags(); }

void KZelControlSet::SetInitialEffectorFlags()
{
    mEffectors[eHipsEffector].mTActive = true;
    mEffectors[eHipsEffector].mRActive = true;
    for (EEffectorNodeId ankle : {eLeftAnkleEffector, eRightAnkleEffector}) {
        KZelEffector& effector = mEffectors[ankle];
        effector.mTActive = effector.mRActive = effector.mCandidateTActive = effector.mCandidateRActive = true;
    }
    for (EEffectorNodeId wrist : {eLeftWristEffector, eRightWristEffector})
        mEffectors[wrist].mTActive = mEffectors[wrist].mCandidateTActive = true;
}

void KZelControlSet::Reset()
{
    for (int id = 0; id < kLinkCount; ++id) {
        if (KZelNode* node = mLinks[id].mNode) {
            node->RemoveCharacterLink(mCharacter, eControlSetLinkType, id, 0);
            mLinks[id].Reset();
        }
    }
    for (int id = 0; id < kEffectorCount; ++id) {
        if (KZelNode* node = mEffectors[id].mNode)
            node->RemoveCharacterLink(mCharacter, eEffectorLinkType, id, 0);
        mEffectors[id].Reset();
        for (int set = 0; set < kAuxSetCount; ++set) {
            if (KZelNode* node = mEffectorAux[id][set]) {
                node->RemoveCharacterLink(mCharacter, eEffectorAuxLinkType, id, set);
                mEffectorAux[id][set] = nullptr;
            }
        }
    }
    SetInitialEffectorFlags();
}

bool KZelControlSet::SetControlSetLink(ECharacterNodeId id, const KZelControlSetLink& link)
{
    return KZelCharacter::StoreLink(mLinks, kLinkCount, id, link, mCharacter, eControlSetLinkType);
}

bool KZelControlSet::GetControlSetLink(ECharacterNodeId id, KZelControlSetLink* link) const
{
    return ReadLink(mLinks, kLinkCount, id, link);
}

bool KZelControlSet::SetEffector(EEffectorNodeId id, KZelEffector effector)
{
    if (!InRange(id, kEffectorCount))
        return false;
    KZelEffector& slot = mEffectors[id];
    if (slot.mNode)
        slot.mNode->RemoveCharacterLink(mCharacter, eEffectorLinkType, id, 0);
    if (effector.mNode) {
        slot = effector;
        slot.mNode->AddCharacterLink(mCharacter, eEffectorLinkType, id, 0);
    } else {
        slot.Reset();
    }
    return true;
}

bool KZelControlSet::GetEffector(EEffectorNodeId id, KZelEffector* effector) const
{
    if (!InRange(id, kEffectorCount) || !mEffectors[id].mNode)
        return false;
    if (effector)
        *effector = mEffectors[id];
    return true;
}

bool KZelControlSet::SetEffectorAux(EEffectorNodeId id, KZelNode* node, EEffectorSetId set)
{
    if (!InRange(id, kEffectorCount) || set < eEffectorSetAux1 || set > eEffectorSetAux14)
        return false;
    // Records name the auxiliary slot, set id minus 1.
    const int slot = set - 1;
    if (KZelNode* current = mEffectorAux[id][slot])
        current->RemoveCharacterLink(mCharacter, eEffectorAuxLinkType, id, slot);
    mEffectorAux[id][slot] = node;
    if (node)
        node->AddCharacterLink(mCharacter, eEffectorAuxLinkType, id, slot);
    return true;
}

bool KZelControlSet::GetEffectorAux(EEffectorNodeId id, KZelNode** node, EEffectorSetId set) const
{
    if (!InRange(id, kEffectorCount) || set < eEffectorSetAux1 || set > eEffectorSetAux14)
        return false;
    if (node)
        *node = mEffectorAux[id][set - 1];
    return true;
}

// ---------------------------------------------------------------------------------------
// Character

KZelCharacter::KZelCharacter(KZelSdkManager& manager, const char* name)
    : KZelObjectClass<KZelCharacter, KZelConstraint>(manager, name)
{
    mControlSet.mCharacter = this;
}

bool KZelCharacter::SetCharacterLink(ECharacterNodeId id, const KZelCharacterLink& link, bool)
{
    // The link properties that would also take the node do not exist yet.
    return StoreLink(mLinks, kLinkCount, id, link, this, eCharacterLinkType);
}

bool KZelCharacter::GetCharacterLink(ECharacterNodeId id, KZelCharacterLink* link) const
{
    return ReadLink(mLinks, kLinkCount, id, link);
}

KZelControlSet& KZelCharacter::GetControlSet() const { return mControlSet; }

void KZelCharacter::Destruct(bool recursive, bool dependents)
{
    // Nodes must not keep records of a character that is gone. A scene destroyed whole may
    // have freed them already.
    if (!GetWipeMode()) {
        for (int id = 0; id < kLinkCount; ++id) {
            if (KZelNode* node = mLinks[id].mNode)
                node->RemoveCharacterLink(this, eCharacterLinkType, id, 0);
            mLinks[id].Reset();
        }
        mControlSet.Reset();
    }
    KZelObjectClass<KZelCharacter, KZelConstraint>::Destruct(recursive, dependents);
}

void KZelCharacter::ClearNodeSlot(const KZelNode* node, int linkType, int nodeId, int setId)
{
    KZelNode** slot = nullptr;
    switch (linkType) {
    case eCharacterLinkType:
        slot = InRange(nodeId, kLinkCount) ? &mLinks[nodeId].mNode : nullptr;
        break;
    case eControlSetLinkType:
        slot = InRange(nodeId, KZelControlSet::kLinkCount) ? &mControlSet.mLinks[nodeId].mNode : nullptr;
        break;
    case eEffectorLinkType:
        slot = InRange(nodeId, KZelControlSet::kEffectorCount) ? &mControlSet.mEffectors[nodeId].mNode : nullptr;
        break;
    case eEffectorAuxLinkType:
        slot = InRange(nodeId, KZelControlSet::kEffectorCount) && InRange(setId, KZelControlSet::kAuxSetCount)
                   ? &mControlSet.mEffectorAux[nodeId][setId]
                   : nullptr;
        break;
    default:
        break;
    }
    if (slot && *slot == node)
        *slot = nullptr;
}

} // namespace zelsdk_2012_0
