// The control set of a character: handles, effectors and auxiliary effector nodes, and their
// conversion to and from a control-set plug.

#include "scene/kzelcharacter.h"

#include "scene/kzelcontrolsetplug.h"
#include "scene/kzelnode.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace zelsdk_2012_0 {

namespace {

// The kinds of character-link records a control set keeps on its nodes.
enum ERecordKind
{
    eHandleRecord = 1,
    eEffectorRecord = 2,
    eAuxEffectorRecord = 3
};

// Indexed by effector id, so the rows must stay in the order of EEffectorNodeId. A row short would
// still compile, but leave a null pointer at the end that GetEffectorNodeId would hand to strcmp.
const char* const kEffectorNames[KZelControlSet::kEffectorCount] = {
    "HipsEffector",
    "LeftAnkleEffector",
    "RightAnkleEffector",
    "LeftWristEffector",
    "RightWristEffector",
    "LeftKneeEffector",
    "RightKneeEffector",
    "LeftElbowEffector",
    "RightElbowEffector",
    "ChestOriginEffector",
    "ChestEndEffector",
    "LeftFootEffector",
    "RightFootEffector",
    "LeftShoulderEffector",
    "RightShoulderEffector",
    "HeadEffector",
    "LeftHipEffector",
    "RightHipEffector",
    "LeftHandEffector",
    "RightHandEffector",
    "LeftHandThumbEffector",
    "LeftHandIndexEffector",
    "LeftHandMiddleEffector",
    "LeftHandRingEffector",
    "LeftHandPinkyEffector",
    "LeftHandExtraFingerEffector",
    "RightHandThumbEffector",
    "RightHandIndexEffector",
    "RightHandMiddleEffector",
    "RightHandRingEffector",
    "RightHandPinkyEffector",
    "RightHandExtraFingerEffector",
    "LeftFootThumbEffector",
    "LeftFootIndexEffector",
    "LeftFootMiddleEffector",
    "LeftFootRingEffector",
    "LeftFootPinkyEffector",
    "LeftFootExtraFingerEffector",
    "RightFootThumbEffector",
    "RightFootIndexEffector",
    "RightFootMiddleEffector",
    "RightFootRingEffector",
    "RightFootPinkyEffector",
    "RightFootExtraFingerEffector",
};

// One comparison covers both bounds: a negative value wraps to a huge unsigned one, so with a
// 32-bit int -1 becomes 4294967295 and fails.
bool InRange(int value, int count) { return static_cast<unsigned int>(value) < static_cast<unsigned int>(count); }

bool IsAuxSet(EEffectorSetId set) { return set >= eEffectorSetAux1 && set <= eEffectorSetAux14; }

} // namespace

// Drops the node pointer without touching the node's records, so an owned set must call
// RemoveRecord first, while the pointer is still there.
void KZelControlSetLink::Reset()
{
    mNode = nullptr;
    mName = "";
}

void KZelEffector::Reset() { *this = KZelEffector(); }

KZelControlSet::KZelControlSet() { SetInitialEffectorFlags(); }

// Only switches flags on, so it gives the starting state just when the effectors hold their
// defaults; Reset therefore calls it after clearing every effector.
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

// A set writes records on nodes only if it is the very mControlSet object inside its character. A
// copy may carry the same mCharacter, but its address differs, so it gets null here and leaves the
// nodes alone.
KZelCharacter* KZelControlSet::RecordOwner() const
{
    return mCharacter && &mCharacter->mControlSet == this ? mCharacter : nullptr;
}

void KZelControlSet::AddRecord(KZelNode* node, int kind, int id, int index) const
{
    if (KZelCharacter* owner = RecordOwner(); owner && node)
        node->AddCharacterLink(owner, kind, id, index);
}

void KZelControlSet::RemoveRecord(KZelNode* node, int kind, int id, int index) const
{
    if (KZelCharacter* owner = RecordOwner(); owner && node)
        node->RemoveCharacterLink(owner, kind, id, index);
}

// Calls visit with node, record kind, id and index for each filled slot, in the form AddRecord and
// RemoveRecord take. The index is 0 except for auxiliary effectors. A node that fills two slots is
// visited twice, once per record.
template <typename Visit>
void KZelControlSet::ForEachNode(Visit&& visit) const
{
    for (int id = 0; id < kLinkCount; ++id) {
        if (mLinks[id].mNode)
            visit(mLinks[id].mNode, eHandleRecord, id, 0);
    }
    for (int id = 0; id < kEffectorCount; ++id) {
        if (mEffectors[id].mNode)
            visit(mEffectors[id].mNode, eEffectorRecord, id, 0);
        for (int slot = 0; slot < kAuxSetCount; ++slot) {
            if (mEffectorAux[id][slot])
                visit(mEffectorAux[id][slot], eAuxEffectorRecord, id, slot);
        }
    }
}

KZelControlSet& KZelControlSet::operator=(const KZelControlSet& other)
{
    if (this == &other)
        return *this;
    // Settled before anything is copied, so that the removal of old records and the later adding
    // of new ones go by the same answer.
    KZelCharacter* const owner = RecordOwner();
    if (!owner) {
        mCharacter = other.mCharacter;
    } else {
        // A character's own set stays its own: the records leave the nodes it drops and
        // come to the nodes it takes.
        ForEachNode([this](KZelNode* node, int kind, int id, int index) { RemoveRecord(node, kind, id, index); });
    }
    mType = other.mType;
    mUseAxis = other.mUseAxis;
    mLockTransform = other.mLockTransform;
    mLock3DPick = other.mLock3DPick;
    std::copy(std::begin(other.mLinks), std::end(other.mLinks), std::begin(mLinks));
    std::copy(std::begin(other.mEffectors), std::end(other.mEffectors), std::begin(mEffectors));
    std::memcpy(mEffectorAux, other.mEffectorAux, sizeof mEffectorAux);
    if (owner)
        ForEachNode([this](KZelNode* node, int kind, int id, int index) { AddRecord(node, kind, id, index); });
    return *this;
}

// Empties the set but keeps mCharacter, so an owned set can be filled again and still write its
// records. Each record is removed while the slot still holds its node pointer.
void KZelControlSet::Reset()
{
    mType = eControlSetNode;
    mLockTransform = false;
    mLock3DPick = false;
    for (int id = 0; id < kLinkCount; ++id) {
        if (KZelNode* node = mLinks[id].mNode) {
            RemoveRecord(node, eHandleRecord, id, 0);
            mLinks[id].Reset();
        }
    }
    for (int id = 0; id < kEffectorCount; ++id) {
        RemoveRecord(mEffectors[id].mNode, eEffectorRecord, id, 0);
        mEffectors[id].Reset();
        for (int slot = 0; slot < kAuxSetCount; ++slot) {
            RemoveRecord(mEffectorAux[id][slot], eAuxEffectorRecord, id, slot);
            mEffectorAux[id][slot] = nullptr;
        }
    }
    SetInitialEffectorFlags();
}

// Replaces the slot whole, name included. The old node's record goes before the overwrite loses
// its pointer; a link with a null node leaves the slot without a record.
bool KZelControlSet::SetControlSetLink(ECharacterNodeId id, const KZelControlSetLink& link)
{
    if (!InRange(id, kLinkCount))
        return false;
    KZelControlSetLink& slot = mLinks[id];
    RemoveRecord(slot.mNode, eHandleRecord, id, 0);
    slot = link;
    AddRecord(slot.mNode, eHandleRecord, id, 0);
    return true;
}

// A link with only a name counts as set. Passing null for link just asks whether the slot is
// filled; on false the output is left untouched.
bool KZelControlSet::GetControlSetLink(ECharacterNodeId id, KZelControlSetLink* link) const
{
    if (!InRange(id, kLinkCount) || (!mLinks[id].mNode && mLinks[id].mName.IsEmpty()))
        return false;
    if (link)
        *link = mLinks[id];
    return true;
}

// An effector without a node clears the slot to a default effector: the other values passed in are
// dropped, and the result is still true. False means only an id out of range.
bool KZelControlSet::SetEffector(EEffectorNodeId id, KZelEffector effector)
{
    if (!InRange(id, kEffectorCount))
        return false;
    KZelEffector& slot = mEffectors[id];
    RemoveRecord(slot.mNode, eEffectorRecord, id, 0);
    if (effector.mNode) {
        slot = effector;
        AddRecord(slot.mNode, eEffectorRecord, id, 0);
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

// A null node empties the slot: the old record is removed and AddRecord ignores the null. Sets
// outside eEffectorSetAux1 to eEffectorSetAux14 are refused.
bool KZelControlSet::SetEffectorAux(EEffectorNodeId id, KZelNode* node, EEffectorSetId set)
{
    if (!InRange(id, kEffectorCount) || !IsAuxSet(set))
        return false;
    // Records name the auxiliary slot, set id minus 1.
    const int slot = set - 1;
    RemoveRecord(mEffectorAux[id][slot], eAuxEffectorRecord, id, slot);
    mEffectorAux[id][slot] = node;
    AddRecord(node, eAuxEffectorRecord, id, slot);
    return true;
}

bool KZelControlSet::GetEffectorAux(EEffectorNodeId id, KZelNode** node, EEffectorSetId set) const
{
    if (!InRange(id, kEffectorCount) || !IsAuxSet(set) || !mEffectorAux[id][set - 1])
        return false;
    if (node)
        *node = mEffectorAux[id][set - 1];
    return true;
}

const char* KZelControlSet::GetEffectorNodeName(EEffectorNodeId id)
{
    return InRange(id, kEffectorCount) ? kEffectorNames[id] : nullptr;
}

// Compares exactly, case included. A null or unknown name gives -1, which InRange rejects in the
// methods that take an id.
EEffectorNodeId KZelControlSet::GetEffectorNodeId(const char* name)
{
    for (int id = 0; name && id < kEffectorCount; ++id) {
        if (std::strcmp(kEffectorNames[id], name) == 0)
            return static_cast<EEffectorNodeId>(id);
    }
    return static_cast<EEffectorNodeId>(-1);
}

// Writes the type, mUseAxis and the node connections; names, lock flags and effector flags do not
// go to the plug. A property's user tag is 1000 plus its slot id, so tag 1003 stands for id 3.
void KZelControlSet::ToPlug(KZelControlSetPlug* plug)
{
    if (!plug)
        return;
    plug->ControlSetType.Set(mType);
    plug->UseAxis.Set(mUseAxis);
    for (int i = 0; i < plug->mFKCount; ++i) {
        KZelProperty& property = plug->mFKProperties[i];
        // Old sources go first, even for a tag that names no slot, so nothing from an earlier
        // conversion stays connected.
        property.DisconnectAllSrcObject();
        const int id = property.GetUserTag() - 1000;
        if (InRange(id, kLinkCount) && mLinks[id].mNode)
            property.ConnectSrcObject(mLinks[id].mNode);
    }
    for (int i = 0; i < plug->mIKCount; ++i) {
        KZelProperty& property = plug->mIKProperties[i];
        property.DisconnectAllSrcObject();
        const int id = property.GetUserTag() - 1000;
        if (!InRange(id, kEffectorCount))
            continue;
        // In set order: a set without a node moves the later ones up one place.
        if (mEffectors[id].mNode)
            property.ConnectSrcObject(mEffectors[id].mNode);
        for (KZelNode* aux : mEffectorAux[id]) {
            if (aux)
                property.ConnectSrcObject(aux);
        }
    }
}

// Starts from an empty set and refills it through the setters, so records follow the nodes. Reset
// leaves both locks off, and the plug does not bring them back.
void KZelControlSet::FromPlug(KZelControlSetPlug* plug)
{
    if (!plug)
        return;
    Reset();
    mType = plug->ControlSetType.Get();
    mUseAxis = plug->UseAxis.Get();
    for (int i = 0; i < plug->mFKCount; ++i) {
        const KZelProperty& property = plug->mFKProperties[i];
        KZelControlSetLink link;
        link.mNode = KZelCheckedCast<KZelNode>(property.GetSrcObject(KZelNode::ClassId, 0));
        const int id = property.GetUserTag() - 1000;
        if (id >= 0)
            SetControlSetLink(static_cast<ECharacterNodeId>(id), link);
    }
    for (int i = 0; i < plug->mIKCount; ++i) {
        const KZelProperty& property = plug->mIKProperties[i];
        const int id = property.GetUserTag() - 1000;
        if (id < 0)
            continue;
        const int count = property.GetSrcObjectCount(KZelNode::ClassId);
        for (int set = 0; set < count; ++set) {
            KZelNode* node = KZelCheckedCast<KZelNode>(property.GetSrcObject(KZelNode::ClassId, set));
            // A source's position serves as its set id: source 3 goes to auxiliary slot 2. Sources
            // past the last auxiliary set are refused by SetEffectorAux, and the result is not
            // checked.
            if (set == eEffectorSetDefault) {
                KZelEffector effector;
                effector.mNode = node;
                SetEffector(static_cast<EEffectorNodeId>(id), effector);
            } else {
                SetEffectorAux(static_cast<EEffectorNodeId>(id), node, static_cast<EEffectorSetId>(set));
            }
        }
    }
}

} // namespace zelsdk_2012_0
