#include "scene/kzelcharacter.h"

#include "core/kzelmemoryallocator.h"
#include "scene/kzelcontrolsetplug.h"
#include "scene/kzelnode.h"

#include <new>

namespace zelsdk_2012_0 {

namespace {

const char* kCharacterErrors[] = {"internal error"};

// The kinds of character-link records a character keeps on its nodes (its control set keeps
// kinds 1 to 3).
enum ERecordKind
{
    eLinkRecord = 0,
    eHandleRecord = 1,
    eEffectorRecord = 2,
    eAuxEffectorRecord = 3
};

bool InRange(int value, int count) { return static_cast<unsigned int>(value) < static_cast<unsigned int>(count); }

} // namespace

// ---------------------------------------------------------------------------------------
// Links

KZelCharacterLink::KZelCharacterLink() { Reset(); }

KZelCharacterLink::KZelCharacterLink(const KZelCharacterLink& other) : mRLimits(other.mRLimits) { CopyValues(other); }

KZelCharacterLink& KZelCharacterLink::operator=(const KZelCharacterLink& other)
{
    if (this != &other)
        CopyValues(other);
    return *this;
}

KZelCharacterLink::~KZelCharacterLink() = default;

void KZelCharacterLink::CopyValues(const KZelCharacterLink& other)
{
    mNode = other.mNode;
    mName = other.mName;
    mOffsetT = other.mOffsetT;
    mOffsetR = other.mOffsetR;
    mOffsetS = other.mOffsetS;
    mParentROffset = other.mParentROffset;
    mHasRotSpace = other.mHasRotSpace;
    mRLimits = other.mRLimits;
    mPreRotation = other.mPreRotation;
    mPostRotation = other.mPostRotation;
    mRotOrder = other.mRotOrder;
    mAxisLen = other.mAxisLen;
}

void KZelCharacterLink::Reset()
{
    const KZelVector4 zero(0.0, 0.0, 0.0, 1.0);
    mNode = nullptr;
    mName = "";
    mOffsetT = zero;
    mOffsetR = zero;
    mOffsetS = KZelVector4(1.0, 1.0, 1.0, 1.0);
    mParentROffset = zero;
    mHasRotSpace = false;
    mRLimits.SetLimitMinActive(false, false, false);
    mRLimits.SetLimitMaxActive(false, false, false);
    mRLimits.SetLimitMin(zero);
    mRLimits.SetLimitMax(zero);
    mPreRotation = zero;
    mPostRotation = zero;
    mRotOrder = 0;
    mAxisLen = 1.0;
    mPropertyLink = KZelProperty();
}

// ---------------------------------------------------------------------------------------
// Life cycle

KZelCharacter::KZelCharacter(KZelSdkManager& manager, const char* name)
    : KZelObjectClass<KZelCharacter, KZelConstraint>(manager, name), mError(kCharacterErrors, eErrorCount)
{
    mControlSet.mCharacter = this;
    // Each link owns a limit block: the links are built where a failed allocation can be
    // undone.
    void* block = ZelSdkMalloc(sizeof(KZelCharacterLink) * kLinkCount);
    if (!block)
        return;
    auto* links = static_cast<KZelCharacterLink*>(block);
    int built = 0;
    try {
        for (; built < kLinkCount; ++built)
            new (&links[built]) KZelCharacterLink();
    } catch (const std::bad_alloc&) {
        while (built > 0)
            links[--built].~KZelCharacterLink();
        ZelSdkFree(block);
        return;
    }
    mLinks = links;
}

KZelCharacter::~KZelCharacter()
{
    if (!mLinks)
        return;
    for (int id = 0; id < kLinkCount; ++id)
        mLinks[id].~KZelCharacterLink();
    ZelSdkFree(mLinks);
    mLinks = nullptr;
}

KZelPlug* KZelCharacter::SdkManagerCreate(KZelSdkManager& manager, const char* name, const KZelPlug* from,
                                          const char*, const char*)
{
    void* block = ZelSdkMalloc(sizeof(KZelCharacter));
    if (!block)
        return nullptr;
    auto* character = new (block) KZelCharacter(manager, name);
    // Constructed first even without its links: the object's own destruction expects its
    // construction to have run.
    if (!FinishCreate(character, from))
        return nullptr;
    if (!character->mLinks) {
        character->Destroy(false, false);
        return nullptr;
    }
    return character;
}

void KZelCharacter::Destruct(bool recursive, bool dependents)
{
    // Nodes must not keep records of a character that is gone. A scene destroyed whole may
    // have freed them already.
    if (!GetWipeMode() && mLinks)
        Reset();
    KZelObjectClass<KZelCharacter, KZelConstraint>::Destruct(recursive, dependents);
}

KStringList KZelCharacter::GetTypeFlags() const
{
    KStringList flags;
    flags.Add("Character");
    return flags;
}

void KZelCharacter::Reset()
{
    SetInitialName("");
    for (int id = 0; mLinks && id < kLinkCount; ++id) {
        KZelCharacterLink& link = mLinks[id];
        if (link.mNode)
            link.mNode->RemoveCharacterLink(this, eLinkRecord, id, 0);
        // The link property stays the slot's mirror, or links set later would no longer
        // reach the file.
        const KZelProperty property = link.mPropertyLink;
        link.Reset();
        link.mPropertyLink = property;
    }
    mControlSet.Reset();
}

// ---------------------------------------------------------------------------------------
// Links

void KZelCharacter::StoreLinkNode(int id, KZelNode* node)
{
    KZelCharacterLink& slot = mLinks[id];
    if (slot.mNode)
        slot.mNode->RemoveCharacterLink(this, eLinkRecord, id, 0);
    slot.mNode = node;
    if (node)
        node->AddCharacterLink(this, eLinkRecord, id, 0);
}

void KZelCharacter::StoreLink(int id, const KZelCharacterLink& link)
{
    KZelCharacterLink& slot = mLinks[id];
    if (slot.mNode)
        slot.mNode->RemoveCharacterLink(this, eLinkRecord, id, 0);
    slot = link;
    if (slot.mNode)
        slot.mNode->AddCharacterLink(this, eLinkRecord, id, 0);
}

void KZelCharacter::MirrorLink(int id)
{
    KZelCharacterLink& slot = mLinks[id];
    if (!slot.mPropertyLink.IsValid())
        return;
    // The events of these connections set the slot's node again (ConnecNotify).
    KZelNode* node = slot.mNode;
    slot.mPropertyLink.DisconnectAllSrcObject();
    if (node)
        slot.mPropertyLink.ConnectSrcObject(node);
}

bool KZelCharacter::SetCharacterLink(ECharacterNodeId id, const KZelCharacterLink& link, bool updateProperty)
{
    if (!InRange(id, kLinkCount) || !mLinks)
        return false;
    StoreLink(id, link);
    if (updateProperty)
        MirrorLink(id);
    return true;
}

bool KZelCharacter::GetCharacterLink(ECharacterNodeId id, KZelCharacterLink* link) const
{
    if (!InRange(id, kLinkCount) || !mLinks)
        return false;
    const KZelCharacterLink& slot = mLinks[id];
    if (!slot.mNode && slot.mName.IsEmpty())
        return false;
    if (link)
        *link = slot;
    return true;
}

bool KZelCharacter::GetCharacterLinkSlot(ECharacterNodeId id, KZelCharacterLink* link) const
{
    if (!InRange(id, kLinkCount) || !mLinks)
        return false;
    if (link)
        *link = mLinks[id];
    return true;
}

KZelControlSet& KZelCharacter::GetControlSet() const { return mControlSet; }

void KZelCharacter::ClearNodeSlot(const KZelNode* node, int linkType, int nodeId, int setId)
{
    KZelNode** slot = nullptr;
    switch (linkType) {
    case eLinkRecord:
        slot = InRange(nodeId, kLinkCount) && mLinks ? &mLinks[nodeId].mNode : nullptr;
        break;
    case eHandleRecord:
        slot = InRange(nodeId, KZelControlSet::kLinkCount) ? &mControlSet.mLinks[nodeId].mNode : nullptr;
        break;
    case eEffectorRecord:
        slot = InRange(nodeId, KZelControlSet::kEffectorCount) ? &mControlSet.mEffectors[nodeId].mNode : nullptr;
        break;
    case eAuxEffectorRecord:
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

// ---------------------------------------------------------------------------------------
// Input

void KZelCharacter::Reconnect(KZelProperty& property, KZelObject* object)
{
    property.DisconnectAllSrcObject();
    property.ConnectSrcObject(object);
}

void KZelCharacter::SetInput(ECharacterInputType type, KZelObject* object)
{
    if (!object)
        return;
    KZelProperty* kind = nullptr;
    if (type == eCharacterInputCharacter && object->Is(KZelCharacter::ClassId))
        kind = &Character;
    else if (type == eCharacterInputControlSet && object->Is(KZelControlSetPlug::ClassId))
        kind = &ControlSet;
    if (!kind)
        return;
    Reconnect(SourceObject, object);
    Reconnect(*kind, object);
}

KZelObject* KZelCharacter::GetInputObject() const { return SourceObject.GetSrcObject(0); }

ECharacterInputType KZelCharacter::GetInputType() const
{
    const KZelObject* input = GetInputObject();
    if (input && input->Is(KZelCharacter::ClassId))
        return eCharacterInputCharacter;
    if (input && input->Is(KZelControlSetPlug::ClassId))
        return eCharacterInputControlSet;
    return eCharacterInputNone;
}

bool KZelCharacter::ConnecNotify(const KZelConnectEvent& event)
{
    const KZelProperty* src = event.GetSrc();
    const KZelProperty* dst = event.GetDst();
    KZelObject* from = src ? src->GetZelObject() : nullptr;
    // Only connections into this character's own properties, from another object as a whole.
    if (!dst || dst->GetZelObject() != this || !from || *src != from->GetRootProperty())
        return KZelObjectClass<KZelCharacter, KZelConstraint>::ConnecNotify(event);

    if (*dst == GetRootProperty()) {
        if (event.GetType() == eZelConnectAsk && GetRootProperty().IsConnectedSrcProperty(*src))
            return false;
        if (event.GetType() == eZelConnectAfter) {
            if (auto* plug = KZelCheckedCast<KZelControlSetPlug>(from)) {
                mControlSet.FromPlug(plug);
                Reconnect(SourceObject, plug);
                Reconnect(ControlSet, plug);
            } else if (from->Is(KZelCharacter::ClassId)) {
                Reconnect(SourceObject, from);
                Reconnect(Character, from);
            }
        }
    } else if (KZelNode* node = KZelCheckedCast<KZelNode>(from)) {
        const int id = dst->GetUserTag() - 1000;
        if (mLinks && InRange(id, kLinkCount)) {
            if (event.GetType() == eZelConnectAfter)
                StoreLinkNode(id, node);
            else if (event.GetType() == eZelDisconnectBefore && mLinks[id].mNode == node)
                StoreLinkNode(id, nullptr);
        }
    }
    return KZelObjectClass<KZelCharacter, KZelConstraint>::ConnecNotify(event);
}

// ---------------------------------------------------------------------------------------
// Copy

KZelObject& KZelCharacter::Copy(const KZelObject& source)
{
    const auto* other = dynamic_cast<const KZelCharacter*>(&source);
    if (!other || !Copyable(source))
        return *this;
    KZelObjectClass<KZelCharacter, KZelConstraint>::Copy(source);
    SetInput(other->GetInputType(), other->GetInputObject());
    for (int id = 0; mLinks && other->mLinks && id < kLinkCount; ++id) {
        if (!other->GetCharacterLink(static_cast<ECharacterNodeId>(id), nullptr))
            continue;
        StoreLink(id, other->mLinks[id]);
        MirrorLink(id);
    }

    // Of the control set: the type, the handles, the effectors and auxiliary set 1.
    const KZelControlSet& controls = other->mControlSet;
    mControlSet.SetType(controls.GetType());
    for (int id = 0; id < KZelControlSet::kLinkCount; ++id) {
        KZelControlSetLink link;
        if (controls.GetControlSetLink(static_cast<ECharacterNodeId>(id), &link))
            mControlSet.SetControlSetLink(static_cast<ECharacterNodeId>(id), link);
    }
    for (int id = 0; id < KZelControlSet::kEffectorCount; ++id) {
        const auto effectorId = static_cast<EEffectorNodeId>(id);
        KZelEffector effector;
        if (controls.GetEffector(effectorId, &effector))
            mControlSet.SetEffector(effectorId, effector);
        KZelNode* aux = nullptr;
        if (controls.GetEffectorAux(effectorId, &aux, eEffectorSetAux1))
            mControlSet.SetEffectorAux(effectorId, aux, eEffectorSetAux1);
    }
    return *this;
}

} // namespace zelsdk_2012_0
