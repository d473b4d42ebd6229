#ifndef ZEL_SCENE_KZELCHARACTER_H
#define ZEL_SCENE_KZELCHARACTER_H

#include "core/kstring.h"
#include "manager/kzelobjectclass.h"
#include "scene/kzelconstraint.h"

#include <cstdint>

namespace zelsdk_2012_0 {

class KZelCharacter;
class KZelNode;

/// The slots of a character rig, 0 to 192.
enum ECharacterNodeId : int32_t {
    eCharacterHips = 0,
    eCharacterReference = 67
};

/// The effectors of a control set, 0 to 43.
enum EEffectorNodeId : int32_t {
    eHipsEffector,
    eLeftAnkleEffector,
    eRightAnkleEffector,
    eLeftWristEffector,
    eRightWristEffector,
    eLeftKneeEffector,
    eRightKneeEffector,
    eLeftElbowEffector,
    eRightElbowEffector,
    eChestOriginEffector,
    eChestEndEffector,
    eLeftFootEffector,
    eRightFootEffector,
    eLeftShoulderEffector,
    eRightShoulderEffector,
    eHeadEffector,
    eLeftHipEffector,
    eRightHipEffector,
    eLeftHandEffector,
    eRightHandEffector,
    eLeftHandThumbEffector,
    eLeftHandIndexEffector,
    eLeftHandMiddleEffector,
    eLeftHandRingEffector,
    eLeftHandPinkyEffector,
    eLeftHandExtraFingerEffector,
    eRightHandThumbEffector,
    eRightHandIndexEffector,
    eRightHandMiddleEffector,
    eRightHandRingEffector,
    eRightHandPinkyEffector,
    eRightHandExtraFingerEffector,
    eLeftFootThumbEffector,
    eLeftFootIndexEffector,
    eLeftFootMiddleEffector,
    eLeftFootRingEffector,
    eLeftFootPinkyEffector,
    eLeftFootExtraFingerEffector,
    eRightFootThumbEffector,
    eRightFootIndexEffector,
    eRightFootMiddleEffector,
    eRightFootRingEffector,
    eRightFootPinkyEffector,
    eRightFootExtraFingerEffector
};

/// 0 the effector itself, 1 to 14 its auxiliary effector nodes.
enum EEffectorSetId : int32_t {
    eEffectorSetDefault,
    eEffectorSetAux1,
    eEffectorSetAux2,
    eEffectorSetAux3,
    eEffectorSetAux4,
    eEffectorSetAux5,
    eEffectorSetAux6,
    eEffectorSetAux7,
    eEffectorSetAux8,
    eEffectorSetAux9,
    eEffectorSetAux10,
    eEffectorSetAux11,
    eEffectorSetAux12,
    eEffectorSetAux13,
    eEffectorSetAux14
};

/// The mapping of one character slot onto a node. In use when it has a node or a name.
class KZelCharacterLink
{
public:
    /// No node, no name.
    void Reset();

    KZelNode* mNode = nullptr;
    KString mName;
};

/// One forward-kinematics handle of a control set. In use when it has a node or a name.
class KZelControlSetLink
{
public:
    void Reset();

    KZelNode* mNode = nullptr;
    KString mName;
};

/// One inverse-kinematics effector of a control set.
class KZelEffector
{
public:
    /// (no node, shown, nothing active).
    void Reset();

    KZelNode* mNode = nullptr;
    bool mShow = true;
    bool mTActive = false;
    bool mRActive = false;
    bool mCandidateTActive = false;
    bool mCandidateRActive = false;
};

/// The handles and effectors of a character. Each node it names carries a matching
/// character-link record (types 1, 2 and 3).
class KZelControlSet
{
public:
    static constexpr int kLinkCount = 193;
    static constexpr int kEffectorCount = 44;
    static constexpr int kAuxSetCount = 14;

    KZelControlSet(const KZelControlSet&) = delete;
    KZelControlSet& operator=(const KZelControlSet&) = delete;

    /// Every handle, effector and auxiliary node let go, the effector flags as new.
    void Reset();
    /// False for an id outside 0 to 192.
    bool SetControlSetLink(ECharacterNodeId id, const KZelControlSetLink& link);
    /// False for an id outside 0 to 192 or a handle out of use.
    bool GetControlSetLink(ECharacterNodeId id, KZelControlSetLink* link) const;
    /// False for an id outside 0 to 43.
    bool SetEffector(EEffectorNodeId id, KZelEffector effector);
    /// False for an id outside 0 to 43 or an effector without node.
    bool GetEffector(EEffectorNodeId id, KZelEffector* effector) const;
    /// False for an id outside 0 to 43 or a set outside 1 to 14.
    bool SetEffectorAux(EEffectorNodeId id, KZelNode* node, EEffectorSetId set);
    bool GetEffectorAux(EEffectorNodeId id, KZelNode** node, EEffectorSetId set) const;

private:
    friend class KZelCharacter;
    friend class KZelNode;

    KZelControlSet();
    /// The hips, ankles and wrists start active.
    void SetInitialEffectorFlags();

    KZelCharacter* mCharacter = nullptr;
    KZelControlSetLink mLinks[kLinkCount];
    KZelEffector mEffectors[kEffectorCount];
    KZelNode* mEffectorAux[kEffectorCount][kAuxSetCount] = {};
};

/// A character: the nodes of a body and how they drive each other.
class KZelCharacter : public KZelObjectClass<KZelCharacter, KZelConstraint>
{
public:
    static constexpr int kLinkCount = 193;

    /// False for an id outside 0 to 192. The node left and the node taken keep their
    /// character-link records (type 0) in step.
    bool SetCharacterLink(ECharacterNodeId id, const KZelCharacterLink& link, bool updateProperty = true);
    /// False for an id outside 0 to 192 or a link out of use.
    bool GetCharacterLink(ECharacterNodeId id, KZelCharacterLink* link) const;
    KZelControlSet& GetControlSet() const;

protected:
    friend class KZelObjectClass<KZelCharacter, KZelConstraint>;
    friend class KZelNode;
    KZelCharacter(KZelSdkManager& manager, const char* name);

    /// Lets every node go, then the object's own destruction.
    void Destruct(bool recursive, bool dependents) override;

private:
    friend class KZelControlSet;

    /// A character link or control-set handle: the node left and the node taken keep their
    /// records in step. False outside the slots.
    template <typename Link>
    static bool StoreLink(Link* slots, int count, int id, const Link& link, KZelCharacter* character, int linkType);
    /// Empties the slot of one record, when it still holds the node; no record is touched.
    void ClearNodeSlot(const KZelNode* node, int linkType, int nodeId, int setId);

    KZelCharacterLink mLinks[kLinkCount];
    mutable KZelControlSet mControlSet;
};

} // namespace zelsdk_2012_0

#endif
