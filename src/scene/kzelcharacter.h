#ifndef ZEL_SCENE_KZELCHARACTER_H
#define ZEL_SCENE_KZELCHARACTER_H

#include "core/kerror.h"
#include "core/kstring.h"
#include "core/kstringlist.h"
#include "manager/kzelobjectclass.h"
#include "math/kzellimits.h"
#include "math/kzelvector4.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelconstraint.h"

#include <cstdint>

namespace zelsdk_2012_0 {

class KZelCharacter;
class KZelControlSetPlug;
class KZelNode;

/// The slots of a character rig, 0 to 192, each with a fixed name.
enum ECharacterNodeId : int32_t {
    eCharacterHips = 0,
    eCharacterLeftUpLeg,
    eCharacterLeftLeg,
    eCharacterLeftFoot,
    eCharacterLeftToeBase,
    eCharacterRightUpLeg,
    eCharacterRightLeg,
    eCharacterRightFoot,
    eCharacterRightToeBase,
    eCharacterSpine,
    eCharacterSpine1,
    eCharacterLeftShoulder,
    eCharacterLeftArm,
    eCharacterLeftForeArm,
    eCharacterLeftHand,
    eCharacterRightShoulder,
    eCharacterRightArm,
    eCharacterRightForeArm,
    eCharacterRightHand,
    eCharacterNeck,
    eCharacterHead,
    eCharacterLeftUpLegRoll,
    eCharacterLeftLegRoll,
    eCharacterRightUpLegRoll,
    eCharacterRightLegRoll,
    eCharacterLeftArmRoll,
    eCharacterLeftForeArmRoll,
    eCharacterRightArmRoll,
    eCharacterRightForeArmRoll,
    eCharacterSpine2,
    eCharacterSpine3,
    eCharacterSpine4,
    eCharacterSpine5,
    eCharacterSpine6,
    eCharacterSpine7,
    eCharacterSpine8,
    eCharacterSpine9,
    eCharacterLeftHandThumb1,
    eCharacterLeftHandThumb2,
    eCharacterLeftHandThumb3,
    eCharacterLeftHandIndex1,
    eCharacterLeftHandIndex2,
    eCharacterLeftHandIndex3,
    eCharacterLeftHandMiddle1,
    eCharacterLeftHandMiddle2,
    eCharacterLeftHandMiddle3,
    eCharacterLeftHandRing1,
    eCharacterLeftHandRing2,
    eCharacterLeftHandRing3,
    eCharacterLeftHandPinky1,
    eCharacterLeftHandPinky2,
    eCharacterLeftHandPinky3,
    eCharacterRightHandThumb1,
    eCharacterRightHandThumb2,
    eCharacterRightHandThumb3,
    eCharacterRightHandIndex1,
    eCharacterRightHandIndex2,
    eCharacterRightHandIndex3,
    eCharacterRightHandMiddle1,
    eCharacterRightHandMiddle2,
    eCharacterRightHandMiddle3,
    eCharacterRightHandRing1,
    eCharacterRightHandRing2,
    eCharacterRightHandRing3,
    eCharacterRightHandPinky1,
    eCharacterRightHandPinky2,
    eCharacterRightHandPinky3,
    eCharacterReference,
    eCharacterLeftFloorContact,
    eCharacterRightFloorContact,
    eCharacterHipsTranslation,
    eCharacterProps0,
    eCharacterProps1,
    eCharacterProps2,
    eCharacterProps3,
    eCharacterProps4,
    eCharacterGameModeParentLeftHipRoll,
    eCharacterGameModeParentLeftKnee,
    eCharacterGameModeParentLeftKneeRoll,
    eCharacterGameModeParentRightHipRoll,
    eCharacterGameModeParentRightKnee,
    eCharacterGameModeParentRightKneeRoll,
    eCharacterGameModeParentLeftShoulderRoll,
    eCharacterGameModeParentLeftElbow,
    eCharacterGameModeParentLeftElbowRoll,
    eCharacterGameModeParentRightShoulderRoll,
    eCharacterGameModeParentRightElbow,
    eCharacterGameModeParentRightElbowRoll,
    eCharacterLeftHandFloorContact,
    eCharacterRightHandFloorContact,
    eCharacterLeftFingerBase,
    eCharacterRightFingerBase,
    eCharacterNeck1,
    eCharacterNeck2,
    eCharacterNeck3,
    eCharacterNeck4,
    eCharacterNeck5,
    eCharacterNeck6,
    eCharacterNeck7,
    eCharacterNeck8,
    eCharacterNeck9,
    eCharacterLeftInHandThumb,
    eCharacterLeftHandThumb4,
    eCharacterLeftInHandIndex,
    eCharacterLeftHandIndex4,
    eCharacterLeftInHandMiddle,
    eCharacterLeftHandMiddle4,
    eCharacterLeftInHandRing,
    eCharacterLeftHandRing4,
    eCharacterLeftInHandPinky,
    eCharacterLeftHandPinky4,
    eCharacterLeftInHandExtraFinger,
    eCharacterLeftHandExtraFinger1,
    eCharacterLeftHandExtraFinger2,
    eCharacterLeftHandExtraFinger3,
    eCharacterLeftHandExtraFinger4,
    eCharacterRightInHandThumb,
    eCharacterRightHandThumb4,
    eCharacterRightInHandIndex,
    eCharacterRightHandIndex4,
    eCharacterRightInHandMiddle,
    eCharacterRightHandMiddle4,
    eCharacterRightInHandRing,
    eCharacterRightHandRing4,
    eCharacterRightInHandPinky,
    eCharacterRightHandPinky4,
    eCharacterRightInHandExtraFinger,
    eCharacterRightHandExtraFinger1,
    eCharacterRightHandExtraFinger2,
    eCharacterRightHandExtraFinger3,
    eCharacterRightHandExtraFinger4,
    eCharacterLeftInFootThumb,
    eCharacterLeftFootThumb1,
    eCharacterLeftFootThumb2,
    eCharacterLeftFootThumb3,
    eCharacterLeftFootThumb4,
    eCharacterLeftInFootIndex,
    eCharacterLeftFootIndex1,
    eCharacterLeftFootIndex2,
    eCharacterLeftFootIndex3,
    eCharacterLeftFootIndex4,
    eCharacterLeftInFootMiddle,
    eCharacterLeftFootMiddle1,
    eCharacterLeftFootMiddle2,
    eCharacterLeftFootMiddle3,
    eCharacterLeftFootMiddle4,
    eCharacterLeftInFootRing,
    eCharacterLeftFootRing1,
    eCharacterLeftFootRing2,
    eCharacterLeftFootRing3,
    eCharacterLeftFootRing4,
    eCharacterLeftInFootPinky,
    eCharacterLeftFootPinky1,
    eCharacterLeftFootPinky2,
    eCharacterLeftFootPinky3,
    eCharacterLeftFootPinky4,
    eCharacterLeftInFootExtraFinger,
    eCharacterLeftFootExtraFinger1,
    eCharacterLeftFootExtraFinger2,
    eCharacterLeftFootExtraFinger3,
    eCharacterLeftFootExtraFinger4,
    eCharacterRightInFootThumb,
    eCharacterRightFootThumb1,
    eCharacterRightFootThumb2,
    eCharacterRightFootThumb3,
    eCharacterRightFootThumb4,
    eCharacterRightInFootIndex,
    eCharacterRightFootIndex1,
    eCharacterRightFootIndex2,
    eCharacterRightFootIndex3,
    eCharacterRightFootIndex4,
    eCharacterRightInFootMiddle,
    eCharacterRightFootMiddle1,
    eCharacterRightFootMiddle2,
    eCharacterRightFootMiddle3,
    eCharacterRightFootMiddle4,
    eCharacterRightInFootRing,
    eCharacterRightFootRing1,
    eCharacterRightFootRing2,
    eCharacterRightFootRing3,
    eCharacterRightFootRing4,
    eCharacterRightInFootPinky,
    eCharacterRightFootPinky1,
    eCharacterRightFootPinky2,
    eCharacterRightFootPinky3,
    eCharacterRightFootPinky4,
    eCharacterRightInFootExtraFinger,
    eCharacterRightFootExtraFinger1,
    eCharacterRightFootExtraFinger2,
    eCharacterRightFootExtraFinger3,
    eCharacterRightFootExtraFinger4,
    eCharacterLeftShoulderExtra,
    eCharacterRightShoulderExtra,
    eCharacterLastNodeId
};

/// The groups the slots are listed in; every slot but "Reference" belongs to one.
enum ECharacterGroupId : int32_t {
    eCharacterGroupBase,
    eCharacterGroupAuxiliary,
    eCharacterGroupSpine,
    eCharacterGroupRoll,
    eCharacterGroupSpecial,
    eCharacterGroupLeftHand,
    eCharacterGroupRightHand,
    eCharacterGroupProps,
    eCharacterGroupGameModeParent,
    eCharacterGroupNeck,
    eCharacterGroupLeftFoot,
    eCharacterGroupRightFoot,
    eCharacterGroupFloorContact,
    eCharacterLastGroupId
};

/// What drives a character. No operation makes or accepts 3.
enum ECharacterInputType : int32_t {
    eCharacterInputActor = 0,
    eCharacterInputCharacter = 1,
    eCharacterInputControlSet = 2,
    eCharacterInputNone = 4
};

// The value types of the character's enumerated properties.
/// "Biped", "Quadruped".
enum ECharacterPosture : int32_t {
    eCharacterPostureBiped,
    eCharacterPostureQuadruped
};
/// "Off", "Auto", "User".
enum ECharacterOffAutoUser : int32_t {
    eParamModeOff,
    eParamModeAuto,
    eParamModeUser
};
/// "Auto", "User".
enum ECharacterAutoUser : int32_t {
    eParamModeAutoOnly,
    eParamModeUserOnly
};
/// "Relative", "Absolute".
enum ECharacterRollExtractionMode : int32_t {
    eRelativeRollExtraction,
    eAbsoluteRollExtraction
};
/// "Auto", "Ankle", "Toes".
enum ECharacterFloorPivot : int32_t {
    eFloorPivotAuto,
    eFloorPivotAnkle,
    eFloorPivotToes
};
/// "Normal", "Ankle", "ToeBase", "Hoof".
enum ECharacterFootContactType : int32_t {
    eFootTypeNormal,
    eFootTypeAnkle,
    eFootTypeToeBase,
    eFootTypeHoof
};
/// "Normal", "Wrist", "FingerBase", "Hoof".
enum ECharacterHandContactType : int32_t {
    eHandTypeNormal,
    eHandTypeWrist,
    eHandTypeFingerBase,
    eHandTypeHoof
};
/// "Sticky", "Spread", "Sticky & Spread".
enum ECharacterFingerContactMode : int32_t {
    eFingerContactModeSticky,
    eFingerContactModeSpread,
    eFingerContactModeStickySpread
};
/// "Never Sync", "Sync On Key", "Always Sync".
enum ECharacterContactBehaviour : int32_t {
    eContactNeverSync,
    eContactSyncOnKey,
    eContactAlwaysSync
};
/// "World Rigid", "Body Rigid".
enum ECharacterHipsTranslationMode : int32_t {
    eHipsTranslationWorldRigid,
    eHipsTranslationBodyRigid
};

/// What a solver parameter measures; handed out with its description, never applied.
enum kCharacterPropertyUnit : int32_t {
    eCharacterUnitNone = 0,
    eCharacterUnitFraction = 1,
    eCharacterUnitTime = 2,
    eCharacterUnitLength = 3,
    eCharacterUnitAngle = 4,
    eCharacterUnitEnum = 5,
    eCharacterUnitNumber = 6
};

/// The effectors of a control set, 0 to 43, each with a fixed name.
enum EEffectorNodeId : int32_t {
    eHipsEffector = 0,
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
    eRightFootExtraFingerEffector,
    eLastEffectorNodeId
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
    eEffectorSetAux14,
    eLastEffectorSetId
};

/// The mapping of one character slot onto a node, with the offsets, limits and rotation
/// data of the mapping. In use when it has a node or a name.
class KZelCharacterLink
{
public:
    /// As after Reset.
    KZelCharacterLink();
    /// The property handles start empty: a copy is not a slot of a character.
    KZelCharacterLink(const KZelCharacterLink& other);
    /// Every field but the property handles, which stay as they were.
    KZelCharacterLink& operator=(const KZelCharacterLink& other);
    ~KZelCharacterLink();

    /// No node, no name, identity offsets, unit scaling, no limit, axis length 1; the link
    /// property becomes empty.
    void Reset();

    KZelNode* mNode;
    KString mName;
    KZelVector4 mOffsetT;
    KZelVector4 mOffsetR;
    KZelVector4 mOffsetS;
    KZelVector4 mParentROffset;
    bool mHasRotSpace;
    KZelLimits mRLimits;
    KZelVector4 mPreRotation;
    KZelVector4 mPostRotation;
    int32_t mRotOrder;
    double mAxisLen;

    /// The character's "<slot name>Link" property, held by the character's own links only.
    KZelProperty mPropertyLink;
    KZelProperty mPropertyOffsetT;
    KZelProperty mPropertyOffsetR;
    KZelProperty mPropertyOffsetS;
    KZelProperty mPropertyParentOffsetR;
    KZelProperty mPropertyTemplateName;

private:
    void CopyValues(const KZelCharacterLink& other);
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

/// The handles and effectors of a character: a plain value owned by the character, mirrored
/// into a KZelControlSetPlug to travel through files and connections. Each node that the
/// character's own set names carries a matching character-link record (kinds 1, 2 and 3).
/// Copies are plain values: they keep no record, so copying or destroying one changes no node.
class KZelControlSet
{
public:
    enum EType : int32_t
    {
        eControlSetNode,
        eControlSetFkIk,
        eControlSetIkOnly
    };

    static constexpr int kLinkCount = 193;
    static constexpr int kEffectorCount = 44;
    static constexpr int kAuxSetCount = 14;

    /// Every field, the owner included.
    KZelControlSet(const KZelControlSet& other) = default;
    /// Every field. The set a character holds keeps its owner and moves its records from the
    /// nodes it left to the nodes it took.
    KZelControlSet& operator=(const KZelControlSet& other);
    ~KZelControlSet() = default;

    /// Type 0, no lock, every handle with a node, every effector and auxiliary node let go,
    /// the effector flags as new. Handles with only a name keep it; the use-axis flag stays.
    void Reset();

    void SetType(EType type) { mType = type; }
    EType GetType() const { return mType; }
    void SetUseAxis(bool useAxis) { mUseAxis = useAxis; }
    bool GetUseAxis() const { return mUseAxis; }
    void SetLockTransform(bool lock) { mLockTransform = lock; }
    bool GetLockTransform() const { return mLockTransform; }
    void SetLock3DPick(bool lock) { mLock3DPick = lock; }
    bool GetLock3DPick() const { return mLock3DPick; }

    /// False for an id outside 0 to 192.
    bool SetControlSetLink(ECharacterNodeId id, const KZelControlSetLink& link);
    /// False for an id outside 0 to 192 or a handle out of use.
    bool GetControlSetLink(ECharacterNodeId id, KZelControlSetLink* link) const;
    /// False for an id outside 0 to 43. An effector without a node resets the slot.
    bool SetEffector(EEffectorNodeId id, KZelEffector effector);
    /// False for an id outside 0 to 43 or an effector without node.
    bool GetEffector(EEffectorNodeId id, KZelEffector* effector) const;
    /// False for an id outside 0 to 43 or a set outside 1 to 14.
    bool SetEffectorAux(EEffectorNodeId id, KZelNode* node, EEffectorSetId set);
    /// False for an id outside 0 to 43, a set outside 1 to 14 or no node there.
    bool GetEffectorAux(EEffectorNodeId id, KZelNode** node, EEffectorSetId set) const;

    /// Null outside 0 to 43.
    static const char* GetEffectorNodeName(EEffectorNodeId id);
    /// Case-sensitive; -1 for a name no effector has.
    static EEffectorNodeId GetEffectorNodeId(const char* name);

    /// Writes the type, the use-axis flag and the nodes into the plug's properties. The
    /// effector and lock flags do not travel.
    void ToPlug(KZelControlSetPlug* plug);
    /// Reset, then the type, the use-axis flag and the nodes from the plug.
    void FromPlug(KZelControlSetPlug* plug);

private:
    friend class KZelCharacter;

    KZelControlSet();
    /// The hips, ankles and wrists start active.
    void SetInitialEffectorFlags();
    /// The character whose records this set keeps: its owner when it is the owner's own set.
    KZelCharacter* RecordOwner() const;
    /// Every node the set names, as a record (node, kind, id, index).
    template <typename Visit>
    void ForEachNode(Visit&& visit) const;
    void AddRecord(KZelNode* node, int kind, int id, int index) const;
    void RemoveRecord(KZelNode* node, int kind, int id, int index) const;

    KZelCharacter* mCharacter = nullptr;
    EType mType = eControlSetNode;
    bool mUseAxis = true;
    bool mLockTransform = false;
    bool mLock3DPick = false;
    KZelControlSetLink mLinks[kLinkCount];
    KZelEffector mEffectors[kEffectorCount];
    KZelNode* mEffectorAux[kEffectorCount][kAuxSetCount] = {};
};

/// A character rig: the named slots of a humanoid skeleton mapped onto scene nodes, the
/// settings of a character solver as properties, a control set, and an optional input (a
/// character or a control-set plug) that drives it. Data only: nothing here solves.
///
/// Each slot is mirrored by a reference property "<slot name>Link" (user tag: slot id + 1000)
/// whose source object is the slot's node; connecting a node there sets the slot. Every node
/// a slot names carries a character-link record (kind 0).
class KZelCharacter : public KZelObjectClass<KZelCharacter, KZelConstraint>
{
public:
    static constexpr int kLinkCount = 193;
    static constexpr int kGroupCount = 13;

    enum EError
    {
        eInternalError = 0,
        eErrorCount
    };

    // The slot vocabulary. Groups and indexes outside the tables answer -1 (counts, ids and
    // versions), null (names) or false.
    static int GetCharacterGroupCount(ECharacterGroupId group);
    static ECharacterNodeId GetCharacterGroupElementByIndex(ECharacterGroupId group, int index);
    static const char* GetCharacterGroupNameByIndex(ECharacterGroupId group, int index);
    static int GetCharacterGroupVersionByIndex(ECharacterGroupId group, int index);
    /// Searches groups 0 up to group when limitToGroup, else all; case-sensitive. The outputs
    /// change only when found. "Reference" is in no group.
    static bool FindCharacterGroupIndexByName(const char* name, bool limitToGroup, ECharacterGroupId& group,
                                              int& index);
    static bool GetCharacterGroupIndexByElement(ECharacterNodeId id, ECharacterGroupId& group, int& index);
    /// "Reference" for 67.
    static bool GetCharacterNodeNameFromNodeId(ECharacterNodeId id, const char*& name);
    /// 4000 for 67.
    static bool GetCharacterGroupVersionByElement(ECharacterNodeId id, int& version);
    /// 67 for "Reference".
    static bool GetCharacterNodeIdFromNodeName(const char* name, ECharacterNodeId& id);

    // The solver parameters: 168 entries relating a solver name to a value property (a
    // component of it for three-double properties) and a mode property.
    static int GetPropertyInfoCount();
    /// Null names and index -1 for an entry outside 0 to 167.
    static void GetPropertyInfo(const char*& valueProperty, const char*& modeProperty, kCharacterPropertyUnit& unit,
                                int& index, const char*& solverName, int entry);
    /// The first entry of that solver name; the outputs stay when there is none.
    static void GetKZelCharacterPropertyFromGYRProperty(const char*& valueProperty, const char*& modeProperty,
                                                        kCharacterPropertyUnit& unit, int& index,
                                                        const char* solverName);
    /// The first entry with that value property; the outputs stay when there is none.
    static void GetGYRPropertyFromKZelCharacterProperty(const char*& solverName, kCharacterPropertyUnit& unit,
                                                        const char* valueProperty);

    /// An allocation that fails leaves null, nothing registered.
    static KZelPlug* SdkManagerCreate(KZelSdkManager& manager, const char* name, const KZelPlug* from,
                                      const char* fileType, const char* fileSubType);

    EConstraintType GetConstraintType() const override { return eConstraintCharacter; }
    /// "Character".
    KStringList GetTypeFlags() const override;

    /// False for an id outside 0 to 192. The node left and the node taken keep their records
    /// in step; with updateProperty the node also becomes the only source of the slot's link
    /// property.
    bool SetCharacterLink(ECharacterNodeId id, const KZelCharacterLink& link, bool updateProperty = true);
    /// False for an id outside 0 to 192 or a link out of use.
    bool GetCharacterLink(ECharacterNodeId id, KZelCharacterLink* link) const;
    /// The slot as it stands, in use or not (its property handles included): readers fill a
    /// slot before its node is connected. False for an id outside 0 to 192.
    bool GetCharacterLinkSlot(ECharacterNodeId id, KZelCharacterLink* link) const;

    /// A character (eCharacterInputCharacter) or a control-set plug (eCharacterInputControlSet)
    /// becomes the input; anything else changes nothing.
    void SetInput(ECharacterInputType type, KZelObject* object);
    ECharacterInputType GetInputType() const;
    KZelObject* GetInputObject() const;

    KZelControlSet& GetControlSet() const;

    /// No name, every slot let go and reset, the control set reset. The link properties stay
    /// the slots' mirrors.
    void Reset();
    /// Names, property values, input, links and the control set (its type, handles, effectors
    /// and auxiliary set 1) of another character.
    KZelObject& Copy(const KZelObject& source) override;

    KError& GetError() { return mError; }
    EError GetLastErrorID() const { return static_cast<EError>(mError.GetLastErrorID()); }
    const char* GetLastErrorString() const { return mError.GetLastErrorString(); }

    // The character's properties, in creation order.
    KZelTypedProperty<zelObjectRef> SourceObject;
    KZelTypedProperty<zelObjectRef> DestinationObject;
    KZelTypedProperty<zelObjectRef> Actor;
    KZelTypedProperty<zelObjectRef> Character;
    KZelTypedProperty<zelObjectRef> ControlSet;
    KZelTypedProperty<int> PullIterationCount;
    KZelTypedProperty<ECharacterPosture> Posture;
    KZelTypedProperty<bool> ForceActorSpace;
    KZelTypedProperty<double> ScaleCompensation;
    KZelTypedProperty<ECharacterOffAutoUser> ScaleCompensationMode;
    KZelTypedProperty<double> HipsHeightCompensation;
    KZelTypedProperty<ECharacterOffAutoUser> HipsHeightCompensationMode;
    KZelTypedProperty<double> AnkleHeightCompensation;
    KZelTypedProperty<ECharacterOffAutoUser> AnkleHeightCompensationMode;
    KZelTypedProperty<double> AnkleProximityCompensation;
    KZelTypedProperty<ECharacterOffAutoUser> AnkleProximityCompensationMode;
    KZelTypedProperty<double> MassCenterCompensation;
    KZelTypedProperty<bool> ApplyLimits;
    KZelTypedProperty<double> ChestReduction;
    KZelTypedProperty<double> CollarReduction;
    KZelTypedProperty<double> NeckReduction;
    KZelTypedProperty<double> HeadReduction;
    KZelTypedProperty<double> ReachActorLeftAnkle;
    KZelTypedProperty<double> ReachActorRightAnkle;
    KZelTypedProperty<double> ReachActorLeftKnee;
    KZelTypedProperty<double> ReachActorRightKnee;
    KZelTypedProperty<double> ReachActorChest;
    KZelTypedProperty<double> ReachActorHead;
    KZelTypedProperty<double> ReachActorLeftWrist;
    KZelTypedProperty<double> ReachActorRightWrist;
    KZelTypedProperty<double> ReachActorLeftElbow;
    KZelTypedProperty<double> ReachActorRightElbow;
    KZelTypedProperty<double> ReachActorLeftFingerBase;
    KZelTypedProperty<double> ReachActorRightFingerBase;
    KZelTypedProperty<double> ReachActorLeftToesBase;
    KZelTypedProperty<double> ReachActorRightToesBase;
    KZelTypedProperty<double> ReachActorLeftFingerBaseRotation;
    KZelTypedProperty<double> ReachActorRightFingerBaseRotation;
    KZelTypedProperty<double> ReachActorLeftToesBaseRotation;
    KZelTypedProperty<double> ReachActorRightToesBaseRotation;
    KZelTypedProperty<double> ReachActorLeftAnkleRotation;
    KZelTypedProperty<double> ReachActorRightAnkleRotation;
    KZelTypedProperty<double> ReachActorHeadRotation;
    KZelTypedProperty<double> ReachActorLeftWristRotation;
    KZelTypedProperty<double> ReachActorRightWristRotation;
    KZelTypedProperty<double> ReachActorChestRotation;
    KZelTypedProperty<double> ReachActorLowerChestRotation;
    KZelTypedProperty<zelVectorTemplate3<double>> HipsTOffset;
    KZelTypedProperty<zelVectorTemplate3<double>> ChestTOffset;
    KZelTypedProperty<double> LeftUpLegRoll;
    KZelTypedProperty<bool> LeftUpLegRollMode;
    KZelTypedProperty<double> LeftLegRoll;
    KZelTypedProperty<bool> LeftLegRollMode;
    KZelTypedProperty<double> RightUpLegRoll;
    KZelTypedProperty<bool> RightUpLegRollMode;
    KZelTypedProperty<double> RightLegRoll;
    KZelTypedProperty<bool> RightLegRollMode;
    KZelTypedProperty<double> LeftArmRoll;
    KZelTypedProperty<bool> LeftArmRollMode;
    KZelTypedProperty<double> LeftForeArmRoll;
    KZelTypedProperty<bool> LeftForeArmRollMode;
    KZelTypedProperty<double> RightArmRoll;
    KZelTypedProperty<bool> RightArmRollMode;
    KZelTypedProperty<double> RightForeArmRoll;
    KZelTypedProperty<bool> RightForeArmRollMode;
    KZelTypedProperty<ECharacterRollExtractionMode> RollExtractionMode;
    KZelTypedProperty<bool> FootFloorContact;
    KZelTypedProperty<bool> FootAutomaticToes;
    KZelTypedProperty<ECharacterFloorPivot> FootFloorPivot;
    KZelTypedProperty<double> FootBottomToAnkle;
    KZelTypedProperty<double> FootBackToAnkle;
    KZelTypedProperty<double> FootMiddleToAnkle;
    KZelTypedProperty<double> FootFrontToMiddle;
    KZelTypedProperty<double> FootInToAnkle;
    KZelTypedProperty<double> FootOutToAnkle;
    KZelTypedProperty<double> FootContactSize;
    KZelTypedProperty<double> FootContactStiffness;
    KZelTypedProperty<double> FootFingerContactRollStiffness;
    KZelTypedProperty<bool> HandFloorContact;
    KZelTypedProperty<bool> HandAutomaticFingers;
    KZelTypedProperty<ECharacterFloorPivot> HandFloorPivot;
    KZelTypedProperty<double> HandBottomToWrist;
    KZelTypedProperty<double> HandBackToWrist;
    KZelTypedProperty<double> HandMiddleToWrist;
    KZelTypedProperty<double> HandFrontToMiddle;
    KZelTypedProperty<double> HandInToWrist;
    KZelTypedProperty<double> HandOutToWrist;
    KZelTypedProperty<double> HandContactSize;
    KZelTypedProperty<double> HandContactStiffness;
    KZelTypedProperty<double> HandFingerContactRollStiffness;
    KZelTypedProperty<double> CtrlPullLeftToeBase;
    KZelTypedProperty<double> CtrlPullLeftFoot;
    KZelTypedProperty<double> CtrlPullLeftKnee;
    KZelTypedProperty<double> CtrlPullRightToeBase;
    KZelTypedProperty<double> CtrlPullRightFoot;
    KZelTypedProperty<double> CtrlPullRightKnee;
    KZelTypedProperty<double> CtrlPullLeftFingerBase;
    KZelTypedProperty<double> CtrlPullLeftHand;
    KZelTypedProperty<double> CtrlPullLeftElbow;
    KZelTypedProperty<double> CtrlPullRightFingerBase;
    KZelTypedProperty<double> CtrlPullRightHand;
    KZelTypedProperty<double> CtrlPullRightElbow;
    KZelTypedProperty<double> CtrlChestPullLeftHand;
    KZelTypedProperty<double> CtrlChestPullRightHand;
    KZelTypedProperty<double> CtrlPullHead;
    KZelTypedProperty<double> CtrlResistHipsPosition;
    KZelTypedProperty<double> CtrlEnforceGravity;
    KZelTypedProperty<double> CtrlResistHipsOrientation;
    KZelTypedProperty<double> CtrlResistChestPosition;
    KZelTypedProperty<double> CtrlResistChestOrientation;
    KZelTypedProperty<double> CtrlResistLeftCollar;
    KZelTypedProperty<double> CtrlResistRightCollar;
    KZelTypedProperty<double> CtrlResistLeftKnee;
    KZelTypedProperty<double> CtrlResistMaximumExtensionLeftKnee;
    KZelTypedProperty<double> CtrlResistCompressionFactorLeftKnee;
    KZelTypedProperty<double> CtrlResistRightKnee;
    KZelTypedProperty<double> CtrlResistMaximumExtensionRightKnee;
    KZelTypedProperty<double> CtrlResistCompressionFactorRightKnee;
    KZelTypedProperty<double> CtrlResistLeftElbow;
    KZelTypedProperty<double> CtrlResistMaximumExtensionLeftElbow;
    KZelTypedProperty<double> CtrlResistCompressionFactorLeftElbow;
    KZelTypedProperty<double> CtrlResistRightElbow;
    KZelTypedProperty<double> CtrlResistMaximumExtensionRightElbow;
    KZelTypedProperty<double> CtrlResistCompressionFactorRightElbow;
    KZelTypedProperty<double> CtrlSpineStiffness;
    KZelTypedProperty<double> CtrlNeckStiffness;
    KZelTypedProperty<bool> MirrorMode;
    KZelTypedProperty<double> ShoulderCorrection;
    KZelTypedProperty<bool> LeftKneeKillPitch;
    KZelTypedProperty<bool> RightKneeKillPitch;
    KZelTypedProperty<bool> LeftElbowKillPitch;
    KZelTypedProperty<bool> RightElbowKillPitch;
    KZelTypedProperty<ECharacterHipsTranslationMode> HipsTranslationMode;
    KZelTypedProperty<bool> WriteReference;
    KZelTypedProperty<bool> SyncMode;
    KZelTypedProperty<double> Damping;
    KZelTypedProperty<double> OrientationDamping;
    KZelTypedProperty<ECharacterOffAutoUser> OrientationDampingMode;
    KZelTypedProperty<double> DisplacementDamping;
    KZelTypedProperty<ECharacterOffAutoUser> DisplacementDampingMode;
    KZelTypedProperty<double> DisplacementMemory;
    KZelTypedProperty<ECharacterAutoUser> DisplacementMemoryMode;
    KZelTypedProperty<double> HipsDisplacementDamping;
    KZelTypedProperty<ECharacterAutoUser> HipsDisplacementDampingMode;
    KZelTypedProperty<double> AnkleDisplacementDamping;
    KZelTypedProperty<ECharacterAutoUser> AnkleDisplacementDampingMode;
    KZelTypedProperty<double> WristDisplacementDamping;
    KZelTypedProperty<ECharacterAutoUser> WristDisplacementDampingMode;
    KZelTypedProperty<double> Stabilization;
    KZelTypedProperty<double> AnkleStabilizationTime;
    KZelTypedProperty<ECharacterAutoUser> AnkleStabilizationTimeMode;
    KZelTypedProperty<double> AnkleStabilizationPerimeter;
    KZelTypedProperty<ECharacterAutoUser> AnkleStabilizationPerimeterMode;
    KZelTypedProperty<double> AnkleStabilizationAngularPerimeter;
    KZelTypedProperty<ECharacterOffAutoUser> AnkleStabilizationAngularPerimeterMode;
    KZelTypedProperty<double> AnkleStabilizationFloorProximity;
    KZelTypedProperty<ECharacterOffAutoUser> AnkleStabilizationFloorProximityMode;
    KZelTypedProperty<double> AnkleStabilizationDamping;
    KZelTypedProperty<ECharacterOffAutoUser> AnkleStabilizationDampingMode;
    KZelTypedProperty<double> AnkleStabilizationRecoveryTime;
    KZelTypedProperty<ECharacterOffAutoUser> AnkleStabilizationRecoveryTimeMode;
    KZelTypedProperty<double> LeftHandThumbTip;
    KZelTypedProperty<double> LeftHandIndexTip;
    KZelTypedProperty<double> LeftHandMiddleTip;
    KZelTypedProperty<double> LeftHandRingTip;
    KZelTypedProperty<double> LeftHandPinkyTip;
    KZelTypedProperty<double> LeftHandExtraFingerTip;
    KZelTypedProperty<double> RightHandThumbTip;
    KZelTypedProperty<double> RightHandIndexTip;
    KZelTypedProperty<double> RightHandMiddleTip;
    KZelTypedProperty<double> RightHandRingTip;
    KZelTypedProperty<double> RightHandPinkyTip;
    KZelTypedProperty<double> RightHandExtraFingerTip;
    KZelTypedProperty<double> LeftFootThumbTip;
    KZelTypedProperty<double> LeftFootIndexTip;
    KZelTypedProperty<double> LeftFootMiddleTip;
    KZelTypedProperty<double> LeftFootRingTip;
    KZelTypedProperty<double> LeftFootPinkyTip;
    KZelTypedProperty<double> LeftFootExtraFingerTip;
    KZelTypedProperty<double> RightFootThumbTip;
    KZelTypedProperty<double> RightFootIndexTip;
    KZelTypedProperty<double> RightFootMiddleTip;
    KZelTypedProperty<double> RightFootRingTip;
    KZelTypedProperty<double> RightFootPinkyTip;
    KZelTypedProperty<double> RightFootExtraFingerTip;
    KZelTypedProperty<bool> FingerSolving;
    KZelTypedProperty<bool> FootFingerContact;
    KZelTypedProperty<ECharacterFootContactType> FootContactType;
    KZelTypedProperty<ECharacterFingerContactMode> FootFingerContactMode;
    KZelTypedProperty<bool> HandFingerContact;
    KZelTypedProperty<ECharacterHandContactType> HandContactType;
    KZelTypedProperty<ECharacterFingerContactMode> HandFingerContactMode;
    KZelTypedProperty<ECharacterContactBehaviour> ContactBehaviour;
    KZelTypedProperty<double> GyrVersion;
    KZelTypedProperty<bool> Characterize;
    KZelTypedProperty<bool> LockXForm;
    KZelTypedProperty<bool> LockPick;

protected:
    friend class KZelObjectClass<KZelCharacter, KZelConstraint>;
    friend class KZelNode;
    KZelCharacter(KZelSdkManager& manager, const char* name);
    ~KZelCharacter() override;

    /// The constraint's properties, the link properties, then the solver settings, whose
    /// defaults every construction writes.
    bool ConstructProperties(bool forceSet) override;
    /// Inputs connected to the root, nodes connected to the link properties.
    bool ConnecNotify(const KZelConnectEvent& event) override;
    /// Lets every node go, then the object's own destruction.
    void Destruct(bool recursive, bool dependents) override;

private:
    friend class KZelControlSet;

    /// The slot takes the link's values; the node left and the node taken keep their records
    /// in step. The id is in range.
    void StoreLink(int id, const KZelCharacterLink& link);
    /// The slot's node becomes node, records in step. The id is in range.
    void StoreLinkNode(int id, KZelNode* node);
    /// The node becomes the only source of the slot's link property.
    void MirrorLink(int id);
    /// Empties the slot of one record, when it still holds the node; no record is touched.
    void ClearNodeSlot(const KZelNode* node, int linkType, int nodeId, int setId);
    /// The object becomes the only source of the property.
    static void Reconnect(KZelProperty& property, KZelObject* object);

    KError mError;
    /// kLinkCount links in one block; null only while a failed creation is undone.
    KZelCharacterLink* mLinks = nullptr;
    mutable KZelControlSet mControlSet;
};

} // namespace zelsdk_2012_0

#endif
