// The character's properties and the table relating solver parameters to them.

#include "scene/kzelcharacter.h"

#include "object/kzeldatatype.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace zelsdk_2012_0 {

namespace {

// The value lists of the enumerated properties, each ended by null.
const char* const kPostureLabels[] = {"Biped", "Quadruped", nullptr};
// The property stores the position in the list, so 0 is "Off", 1 is "Auto" and 2 is "User". Most
// rows using this list default to 1.0 and therefore start on "Auto";
// "AnkleStabilizationDampingMode" defaults to 0.0 and starts on "Off". Inserting or reordering
// labels changes the meaning of the defaults in kProperties.
const char* const kOffAutoUserLabels[] = {"Off", "Auto", "User", nullptr};
// Without an "Off" entry the numbers shift by one against the list above: 0 is "Auto" here and 1
// is "User". "DisplacementMemoryMode" with its default of 0.0 thus starts on "Auto". A row moved
// from one list to the other needs its default adjusted as well.
const char* const kAutoUserLabels[] = {"Auto", "User", nullptr};
// The default of 0.0 in the "RollExtractionMode" row selects "Relative".
const char* const kRollExtractionModeLabels[] = {"Relative", "Absolute", nullptr};
// Shared by "FootFloorPivot" and "HandFloorPivot", so a change to a label shows up on both the
// foot and the hand property. Both default to 0.0, which is "Auto".
const char* const kFloorPivotLabels[] = {"Auto", "Ankle", "Toes", nullptr};
// The hand list below has the same length, with "Normal" at 0 and "Hoof" at 3 in both, while
// positions 1 and 2 name different joints. The foot and hand rows both default to 0.0, "Normal".
const char* const kFootContactTypeLabels[] = {"Normal", "Ankle", "ToeBase", "Hoof", nullptr};
const char* const kHandContactTypeLabels[] = {"Normal", "Wrist", "FingerBase", "Hoof", nullptr};
// Used for the foot and the hand alike. Both rows default to 1.0, which is "Spread" and not the
// first entry.
const char* const kFingerContactModeLabels[] = {"Sticky", "Spread", "Sticky & Spread", nullptr};
// The "ContactBehaviour" row defaults to 0.0, so a new character starts on "Never Sync".
const char* const kContactBehaviourLabels[] = {"Never Sync", "Sync On Key", "Always Sync", nullptr};
const char* const kHipsTranslationModeLabels[] = {"World Rigid", "Body Rigid", nullptr};

/// A property created without a value keeps the one it is created with.
constexpr double kUnset = std::numeric_limits<double>::quiet_NaN();

// Turns a pointer to a member into an ordinary function, one instantiation per property, so that
// the table can hold a plain function pointer and needs no character at hand when it is set up.
// The result is a reference because ConstructProperties assigns the newly created property through
// it; a returned copy would leave the character's own member unset.
template <auto Member>
KZelProperty& Bind(KZelCharacter& character)
{
    return character.*Member;
}

// One property of the character, as ConstructProperties needs it: what to create, which default to
// write, which labels to add, which flag to set and which member receives the result. The rows are
// initialised by position, so moving a field here means rewriting every row in kProperties.
struct KZelCharacterPropertyRow
{
    // The name is the link between the two tables: kParameters refers to properties by this
    // string, and KZelCharacterPose looks them up by it when it copies a character. A spelling
    // changed in one table only still compiles, but the lookup then finds nothing.
    const char* mName;
    // Only the address is stored. The type object itself is read when a character is constructed,
    // so the table does not depend on that object being initialised before it.
    const KZelDataType* mDataType;
    /// Reference rows hold no value.
    EZelType mValueType;
    /// Every component of a three-double default; kUnset for none.
    double mDefault;
    // Null for a property that is not an enumeration. Otherwise the list must end in a null
    // pointer, since no length is stored and the loop in ConstructProperties stops at that entry
    // alone.
    const char* const* mLabels;
    /// Applied after the default.
    ZelPropertyFlags::eZelPropertyFlags mFlag;
    // Called with the character under construction, it yields that character's own member. The
    // same row therefore serves any number of characters, and the table itself keeps no state
    // between them.
    KZelProperty& (*mMember)(KZelCharacter& character);
};

using C = KZelCharacter;
// Stands for no flag at all, which lets ConstructProperties call ModifyFlag for every value row
// without a test of its own.
constexpr ZelPropertyFlags::eZelPropertyFlags kNone = ZelPropertyFlags::eZelNoFlag;
// Used by "SyncMode" alone, which is also the one row without a default.
constexpr ZelPropertyFlags::eZelPropertyFlags kHidden = ZelPropertyFlags::eZelHidden;
// Marks "LockXForm" and "LockPick", the two lock switches at the end of the table.
constexpr ZelPropertyFlags::eZelPropertyFlags kNotSavable = ZelPropertyFlags::eZelNotSavable;

// Properties are created in the order of these rows. The data type decides what is created and the
// value type how SetDefault writes it, so the two must agree in each row. Defaults of every kind
// are held as doubles: 1.0 becomes true for "FingerSolving", 10.0 becomes the integer 10 for
// "PullIterationCount", and 0.6 stays as it is for "LeftArmRoll". A new property needs a member in
// KZelCharacter and a row here, plus an entry in kParameters if the solver has a parameter for it
// or if a pose copy is to carry it over.
const KZelCharacterPropertyRow kProperties[] = {
    {"SourceObject", &DTReferenceObject, eZelTypeReference, 0.0, nullptr, kNone, &Bind<&C::SourceObject>},
    {"DestinationObject", &DTReferenceObject, eZelTypeReference, 0.0, nullptr, kNone, &Bind<&C::DestinationObject>},
    {"Actor", &DTReferenceObject, eZelTypeReference, 0.0, nullptr, kNone, &Bind<&C::Actor>},
    {"Character", &DTReferenceObject, eZelTypeReference, 0.0, nullptr, kNone, &Bind<&C::Character>},
    {"ControlSet", &DTReferenceObject, eZelTypeReference, 0.0, nullptr, kNone, &Bind<&C::ControlSet>},
    {"PullIterationCount", &DTInteger, eZelTypeInt, 10.0, nullptr, kNone, &Bind<&C::PullIterationCount>},
    {"Posture", &DTEnum, eZelTypeEnum, 0.0, kPostureLabels, kNone, &Bind<&C::Posture>},
    {"ForceActorSpace", &DTBool, eZelTypeBool, 0.0, nullptr, kNone, &Bind<&C::ForceActorSpace>},
    {"ScaleCompensation", &DTDouble, eZelTypeDouble, 100.0, nullptr, kNone, &Bind<&C::ScaleCompensation>},
    {"ScaleCompensationMode", &DTEnum, eZelTypeEnum, 1.0, kOffAutoUserLabels, kNone, &Bind<&C::ScaleCompensationMode>},
    {"HipsHeightCompensation", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::HipsHeightCompensation>},
    {"HipsHeightCompensationMode", &DTEnum, eZelTypeEnum, 1.0, kOffAutoUserLabels, kNone, &Bind<&C::HipsHeightCompensationMode>},
    {"AnkleHeightCompensation", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::AnkleHeightCompensation>},
    {"AnkleHeightCompensationMode", &DTEnum, eZelTypeEnum, 1.0, kOffAutoUserLabels, kNone, &Bind<&C::AnkleHeightCompensationMode>},
    {"AnkleProximityCompensation", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::AnkleProximityCompensation>},
    {"AnkleProximityCompensationMode", &DTEnum, eZelTypeEnum, 1.0, kOffAutoUserLabels, kNone, &Bind<&C::AnkleProximityCompensationMode>},
    {"MassCenterCompensation", &DTDouble, eZelTypeDouble, 80.0, nullptr, kNone, &Bind<&C::MassCenterCompensation>},
    {"ApplyLimits", &DTBool, eZelTypeBool, 0.0, nullptr, kNone, &Bind<&C::ApplyLimits>},
    {"ChestReduction", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::ChestReduction>},
    {"CollarReduction", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::CollarReduction>},
    {"NeckReduction", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::NeckReduction>},
    {"HeadReduction", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::HeadReduction>},
    {"ReachActorLeftAnkle", &DTDouble, eZelTypeDouble, 1.0, nullptr, kNone, &Bind<&C::ReachActorLeftAnkle>},
    {"ReachActorRightAnkle", &DTDouble, eZelTypeDouble, 1.0, nullptr, kNone, &Bind<&C::ReachActorRightAnkle>},
    {"ReachActorLeftKnee", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::ReachActorLeftKnee>},
    {"ReachActorRightKnee", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::ReachActorRightKnee>},
    {"ReachActorChest", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::ReachActorChest>},
    {"ReachActorHead", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::ReachActorHead>},
    {"ReachActorLeftWrist", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::ReachActorLeftWrist>},
    {"ReachActorRightWrist", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::ReachActorRightWrist>},
    {"ReachActorLeftElbow", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::ReachActorLeftElbow>},
    {"ReachActorRightElbow", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::ReachActorRightElbow>},
    {"ReachActorLeftFingerBase", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::ReachActorLeftFingerBase>},
    {"ReachActorRightFingerBase", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::ReachActorRightFingerBase>},
    {"ReachActorLeftToesBase", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::ReachActorLeftToesBase>},
    {"ReachActorRightToesBase", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::ReachActorRightToesBase>},
    {"ReachActorLeftFingerBaseRotation", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::ReachActorLeftFingerBaseRotation>},
    {"ReachActorRightFingerBaseRotation", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::ReachActorRightFingerBaseRotation>},
    {"ReachActorLeftToesBaseRotation", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::ReachActorLeftToesBaseRotation>},
    {"ReachActorRightToesBaseRotation", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::ReachActorRightToesBaseRotation>},
    {"ReachActorLeftAnkleRotation", &DTDouble, eZelTypeDouble, 1.0, nullptr, kNone, &Bind<&C::ReachActorLeftAnkleRotation>},
    {"ReachActorRightAnkleRotation", &DTDouble, eZelTypeDouble, 1.0, nullptr, kNone, &Bind<&C::ReachActorRightAnkleRotation>},
    {"ReachActorHeadRotation", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::ReachActorHeadRotation>},
    {"ReachActorLeftWristRotation", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::ReachActorLeftWristRotation>},
    {"ReachActorRightWristRotation", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::ReachActorRightWristRotation>},
    {"ReachActorChestRotation", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::ReachActorChestRotation>},
    {"ReachActorLowerChestRotation", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::ReachActorLowerChestRotation>},
    {"HipsTOffset", &DTDouble3, eZelTypeDouble3, 0.0, nullptr, kNone, &Bind<&C::HipsTOffset>},
    {"ChestTOffset", &DTDouble3, eZelTypeDouble3, 0.0, nullptr, kNone, &Bind<&C::ChestTOffset>},
    {"LeftUpLegRoll", &DTDouble, eZelTypeDouble, 0.6, nullptr, kNone, &Bind<&C::LeftUpLegRoll>},
    {"LeftUpLegRollMode", &DTBool, eZelTypeBool, 0.0, nullptr, kNone, &Bind<&C::LeftUpLegRollMode>},
    {"LeftLegRoll", &DTDouble, eZelTypeDouble, 0.6, nullptr, kNone, &Bind<&C::LeftLegRoll>},
    {"LeftLegRollMode", &DTBool, eZelTypeBool, 0.0, nullptr, kNone, &Bind<&C::LeftLegRollMode>},
    {"RightUpLegRoll", &DTDouble, eZelTypeDouble, 0.6, nullptr, kNone, &Bind<&C::RightUpLegRoll>},
    {"RightUpLegRollMode", &DTBool, eZelTypeBool, 0.0, nullptr, kNone, &Bind<&C::RightUpLegRollMode>},
    {"RightLegRoll", &DTDouble, eZelTypeDouble, 0.6, nullptr, kNone, &Bind<&C::RightLegRoll>},
    {"RightLegRollMode", &DTBool, eZelTypeBool, 0.0, nullptr, kNone, &Bind<&C::RightLegRollMode>},
    {"LeftArmRoll", &DTDouble, eZelTypeDouble, 0.6, nullptr, kNone, &Bind<&C::LeftArmRoll>},
    {"LeftArmRollMode", &DTBool, eZelTypeBool, 0.0, nullptr, kNone, &Bind<&C::LeftArmRollMode>},
    {"LeftForeArmRoll", &DTDouble, eZelTypeDouble, 0.6, nullptr, kNone, &Bind<&C::LeftForeArmRoll>},
    {"LeftForeArmRollMode", &DTBool, eZelTypeBool, 0.0, nullptr, kNone, &Bind<&C::LeftForeArmRollMode>},
    {"RightArmRoll", &DTDouble, eZelTypeDouble, 0.6, nullptr, kNone, &Bind<&C::RightArmRoll>},
    {"RightArmRollMode", &DTBool, eZelTypeBool, 0.0, nullptr, kNone, &Bind<&C::RightArmRollMode>},
    {"RightForeArmRoll", &DTDouble, eZelTypeDouble, 0.6, nullptr, kNone, &Bind<&C::RightForeArmRoll>},
    {"RightForeArmRollMode", &DTBool, eZelTypeBool, 0.0, nullptr, kNone, &Bind<&C::RightForeArmRollMode>},
    {"RollExtractionMode", &DTEnum, eZelTypeEnum, 0.0, kRollExtractionModeLabels, kNone, &Bind<&C::RollExtractionMode>},
    {"FootFloorContact", &DTBool, eZelTypeBool, 0.0, nullptr, kNone, &Bind<&C::FootFloorContact>},
    {"FootAutomaticToes", &DTBool, eZelTypeBool, 0.0, nullptr, kNone, &Bind<&C::FootAutomaticToes>},
    {"FootFloorPivot", &DTEnum, eZelTypeEnum, 0.0, kFloorPivotLabels, kNone, &Bind<&C::FootFloorPivot>},
    {"FootBottomToAnkle", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::FootBottomToAnkle>},
    {"FootBackToAnkle", &DTDouble, eZelTypeDouble, 4.5, nullptr, kNone, &Bind<&C::FootBackToAnkle>},
    {"FootMiddleToAnkle", &DTDouble, eZelTypeDouble, 13.0, nullptr, kNone, &Bind<&C::FootMiddleToAnkle>},
    {"FootFrontToMiddle", &DTDouble, eZelTypeDouble, 7.0, nullptr, kNone, &Bind<&C::FootFrontToMiddle>},
    {"FootInToAnkle", &DTDouble, eZelTypeDouble, 5.0, nullptr, kNone, &Bind<&C::FootInToAnkle>},
    {"FootOutToAnkle", &DTDouble, eZelTypeDouble, 5.0, nullptr, kNone, &Bind<&C::FootOutToAnkle>},
    {"FootContactSize", &DTDouble, eZelTypeDouble, 100.0, nullptr, kNone, &Bind<&C::FootContactSize>},
    {"FootContactStiffness", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::FootContactStiffness>},
    {"FootFingerContactRollStiffness", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::FootFingerContactRollStiffness>},
    {"HandFloorContact", &DTBool, eZelTypeBool, 0.0, nullptr, kNone, &Bind<&C::HandFloorContact>},
    {"HandAutomaticFingers", &DTBool, eZelTypeBool, 0.0, nullptr, kNone, &Bind<&C::HandAutomaticFingers>},
    {"HandFloorPivot", &DTEnum, eZelTypeEnum, 0.0, kFloorPivotLabels, kNone, &Bind<&C::HandFloorPivot>},
    {"HandBottomToWrist", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::HandBottomToWrist>},
    {"HandBackToWrist", &DTDouble, eZelTypeDouble, 4.5, nullptr, kNone, &Bind<&C::HandBackToWrist>},
    {"HandMiddleToWrist", &DTDouble, eZelTypeDouble, 13.0, nullptr, kNone, &Bind<&C::HandMiddleToWrist>},
    {"HandFrontToMiddle", &DTDouble, eZelTypeDouble, 7.0, nullptr, kNone, &Bind<&C::HandFrontToMiddle>},
    {"HandInToWrist", &DTDouble, eZelTypeDouble, 5.0, nullptr, kNone, &Bind<&C::HandInToWrist>},
    {"HandOutToWrist", &DTDouble, eZelTypeDouble, 5.0, nullptr, kNone, &Bind<&C::HandOutToWrist>},
    {"HandContactSize", &DTDouble, eZelTypeDouble, 100.0, nullptr, kNone, &Bind<&C::HandContactSize>},
    {"HandContactStiffness", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::HandContactStiffness>},
    {"HandFingerContactRollStiffness", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::HandFingerContactRollStiffness>},
    {"CtrlPullLeftToeBase", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::CtrlPullLeftToeBase>},
    {"CtrlPullLeftFoot", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::CtrlPullLeftFoot>},
    {"CtrlPullLeftKnee", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::CtrlPullLeftKnee>},
    {"CtrlPullRightToeBase", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::CtrlPullRightToeBase>},
    {"CtrlPullRightFoot", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::CtrlPullRightFoot>},
    {"CtrlPullRightKnee", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::CtrlPullRightKnee>},
    {"CtrlPullLeftFingerBase", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::CtrlPullLeftFingerBase>},
    {"CtrlPullLeftHand", &DTDouble, eZelTypeDouble, 1.0, nullptr, kNone, &Bind<&C::CtrlPullLeftHand>},
    {"CtrlPullLeftElbow", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::CtrlPullLeftElbow>},
    {"CtrlPullRightFingerBase", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::CtrlPullRightFingerBase>},
    {"CtrlPullRightHand", &DTDouble, eZelTypeDouble, 1.0, nullptr, kNone, &Bind<&C::CtrlPullRightHand>},
    {"CtrlPullRightElbow", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::CtrlPullRightElbow>},
    {"CtrlChestPullLeftHand", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::CtrlChestPullLeftHand>},
    {"CtrlChestPullRightHand", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::CtrlChestPullRightHand>},
    {"CtrlPullHead", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::CtrlPullHead>},
    {"CtrlResistHipsPosition", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::CtrlResistHipsPosition>},
    {"CtrlEnforceGravity", &DTDouble, eZelTypeDouble, 0.6, nullptr, kNone, &Bind<&C::CtrlEnforceGravity>},
    {"CtrlResistHipsOrientation", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::CtrlResistHipsOrientation>},
    {"CtrlResistChestPosition", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::CtrlResistChestPosition>},
    {"CtrlResistChestOrientation", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::CtrlResistChestOrientation>},
    {"CtrlResistLeftCollar", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::CtrlResistLeftCollar>},
    {"CtrlResistRightCollar", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::CtrlResistRightCollar>},
    {"CtrlResistLeftKnee", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::CtrlResistLeftKnee>},
    {"CtrlResistMaximumExtensionLeftKnee", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::CtrlResistMaximumExtensionLeftKnee>},
    {"CtrlResistCompressionFactorLeftKnee", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::CtrlResistCompressionFactorLeftKnee>},
    {"CtrlResistRightKnee", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::CtrlResistRightKnee>},
    {"CtrlResistMaximumExtensionRightKnee", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::CtrlResistMaximumExtensionRightKnee>},
    {"CtrlResistCompressionFactorRightKnee", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::CtrlResistCompressionFactorRightKnee>},
    {"CtrlResistLeftElbow", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::CtrlResistLeftElbow>},
    {"CtrlResistMaximumExtensionLeftElbow", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::CtrlResistMaximumExtensionLeftElbow>},
    {"CtrlResistCompressionFactorLeftElbow", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::CtrlResistCompressionFactorLeftElbow>},
    {"CtrlResistRightElbow", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::CtrlResistRightElbow>},
    {"CtrlResistMaximumExtensionRightElbow", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::CtrlResistMaximumExtensionRightElbow>},
    {"CtrlResistCompressionFactorRightElbow", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::CtrlResistCompressionFactorRightElbow>},
    {"CtrlSpineStiffness", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::CtrlSpineStiffness>},
    {"CtrlNeckStiffness", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::CtrlNeckStiffness>},
    {"MirrorMode", &DTBool, eZelTypeBool, 0.0, nullptr, kNone, &Bind<&C::MirrorMode>},
    {"ShoulderCorrection", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::ShoulderCorrection>},
    {"LeftKneeKillPitch", &DTBool, eZelTypeBool, 0.0, nullptr, kNone, &Bind<&C::LeftKneeKillPitch>},
    {"RightKneeKillPitch", &DTBool, eZelTypeBool, 0.0, nullptr, kNone, &Bind<&C::RightKneeKillPitch>},
    {"LeftElbowKillPitch", &DTBool, eZelTypeBool, 0.0, nullptr, kNone, &Bind<&C::LeftElbowKillPitch>},
    {"RightElbowKillPitch", &DTBool, eZelTypeBool, 0.0, nullptr, kNone, &Bind<&C::RightElbowKillPitch>},
    {"HipsTranslationMode", &DTEnum, eZelTypeEnum, 0.0, kHipsTranslationModeLabels, kNone, &Bind<&C::HipsTranslationMode>},
    {"WriteReference", &DTBool, eZelTypeBool, 0.0, nullptr, kNone, &Bind<&C::WriteReference>},
    {"SyncMode", &DTBool, eZelTypeBool, kUnset, nullptr, kHidden, &Bind<&C::SyncMode>},
    {"Damping", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::Damping>},
    {"OrientationDamping", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::OrientationDamping>},
    {"OrientationDampingMode", &DTEnum, eZelTypeEnum, 1.0, kOffAutoUserLabels, kNone, &Bind<&C::OrientationDampingMode>},
    {"DisplacementDamping", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::DisplacementDamping>},
    {"DisplacementDampingMode", &DTEnum, eZelTypeEnum, 1.0, kOffAutoUserLabels, kNone, &Bind<&C::DisplacementDampingMode>},
    {"DisplacementMemory", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::DisplacementMemory>},
    {"DisplacementMemoryMode", &DTEnum, eZelTypeEnum, 0.0, kAutoUserLabels, kNone, &Bind<&C::DisplacementMemoryMode>},
    {"HipsDisplacementDamping", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::HipsDisplacementDamping>},
    {"HipsDisplacementDampingMode", &DTEnum, eZelTypeEnum, 0.0, kAutoUserLabels, kNone, &Bind<&C::HipsDisplacementDampingMode>},
    {"AnkleDisplacementDamping", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::AnkleDisplacementDamping>},
    {"AnkleDisplacementDampingMode", &DTEnum, eZelTypeEnum, 0.0, kAutoUserLabels, kNone, &Bind<&C::AnkleDisplacementDampingMode>},
    {"WristDisplacementDamping", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::WristDisplacementDamping>},
    {"WristDisplacementDampingMode", &DTEnum, eZelTypeEnum, 0.0, kAutoUserLabels, kNone, &Bind<&C::WristDisplacementDampingMode>},
    {"Stabilization", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::Stabilization>},
    {"AnkleStabilizationTime", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::AnkleStabilizationTime>},
    {"AnkleStabilizationTimeMode", &DTEnum, eZelTypeEnum, 0.0, kAutoUserLabels, kNone, &Bind<&C::AnkleStabilizationTimeMode>},
    {"AnkleStabilizationPerimeter", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::AnkleStabilizationPerimeter>},
    {"AnkleStabilizationPerimeterMode", &DTEnum, eZelTypeEnum, 0.0, kAutoUserLabels, kNone, &Bind<&C::AnkleStabilizationPerimeterMode>},
    {"AnkleStabilizationAngularPerimeter", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::AnkleStabilizationAngularPerimeter>},
    {"AnkleStabilizationAngularPerimeterMode", &DTEnum, eZelTypeEnum, 1.0, kOffAutoUserLabels, kNone, &Bind<&C::AnkleStabilizationAngularPerimeterMode>},
    {"AnkleStabilizationFloorProximity", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::AnkleStabilizationFloorProximity>},
    {"AnkleStabilizationFloorProximityMode", &DTEnum, eZelTypeEnum, 1.0, kOffAutoUserLabels, kNone, &Bind<&C::AnkleStabilizationFloorProximityMode>},
    {"AnkleStabilizationDamping", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::AnkleStabilizationDamping>},
    {"AnkleStabilizationDampingMode", &DTEnum, eZelTypeEnum, 0.0, kOffAutoUserLabels, kNone, &Bind<&C::AnkleStabilizationDampingMode>},
    {"AnkleStabilizationRecoveryTime", &DTDouble, eZelTypeDouble, 0.0, nullptr, kNone, &Bind<&C::AnkleStabilizationRecoveryTime>},
    {"AnkleStabilizationRecoveryTimeMode", &DTEnum, eZelTypeEnum, 1.0, kOffAutoUserLabels, kNone, &Bind<&C::AnkleStabilizationRecoveryTimeMode>},
    {"LeftHandThumbTip", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::LeftHandThumbTip>},
    {"LeftHandIndexTip", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::LeftHandIndexTip>},
    {"LeftHandMiddleTip", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::LeftHandMiddleTip>},
    {"LeftHandRingTip", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::LeftHandRingTip>},
    {"LeftHandPinkyTip", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::LeftHandPinkyTip>},
    {"LeftHandExtraFingerTip", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::LeftHandExtraFingerTip>},
    {"RightHandThumbTip", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::RightHandThumbTip>},
    {"RightHandIndexTip", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::RightHandIndexTip>},
    {"RightHandMiddleTip", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::RightHandMiddleTip>},
    {"RightHandRingTip", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::RightHandRingTip>},
    {"RightHandPinkyTip", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::RightHandPinkyTip>},
    {"RightHandExtraFingerTip", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::RightHandExtraFingerTip>},
    {"LeftFootThumbTip", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::LeftFootThumbTip>},
    {"LeftFootIndexTip", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::LeftFootIndexTip>},
    {"LeftFootMiddleTip", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::LeftFootMiddleTip>},
    {"LeftFootRingTip", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::LeftFootRingTip>},
    {"LeftFootPinkyTip", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::LeftFootPinkyTip>},
    {"LeftFootExtraFingerTip", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::LeftFootExtraFingerTip>},
    {"RightFootThumbTip", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::RightFootThumbTip>},
    {"RightFootIndexTip", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::RightFootIndexTip>},
    {"RightFootMiddleTip", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::RightFootMiddleTip>},
    {"RightFootRingTip", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::RightFootRingTip>},
    {"RightFootPinkyTip", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::RightFootPinkyTip>},
    {"RightFootExtraFingerTip", &DTDouble, eZelTypeDouble, 0.5, nullptr, kNone, &Bind<&C::RightFootExtraFingerTip>},
    {"FingerSolving", &DTBool, eZelTypeBool, 1.0, nullptr, kNone, &Bind<&C::FingerSolving>},
    {"FootFingerContact", &DTBool, eZelTypeBool, 0.0, nullptr, kNone, &Bind<&C::FootFingerContact>},
    {"FootContactType", &DTEnum, eZelTypeEnum, 0.0, kFootContactTypeLabels, kNone, &Bind<&C::FootContactType>},
    {"FootFingerContactMode", &DTEnum, eZelTypeEnum, 1.0, kFingerContactModeLabels, kNone, &Bind<&C::FootFingerContactMode>},
    {"HandFingerContact", &DTBool, eZelTypeBool, 0.0, nullptr, kNone, &Bind<&C::HandFingerContact>},
    {"HandContactType", &DTEnum, eZelTypeEnum, 0.0, kHandContactTypeLabels, kNone, &Bind<&C::HandContactType>},
    {"HandFingerContactMode", &DTEnum, eZelTypeEnum, 1.0, kFingerContactModeLabels, kNone, &Bind<&C::HandFingerContactMode>},
    {"ContactBehaviour", &DTEnum, eZelTypeEnum, 0.0, kContactBehaviourLabels, kNone, &Bind<&C::ContactBehaviour>},
    {"GyrVersion", &DTDouble, eZelTypeDouble, 1.0, nullptr, kNone, &Bind<&C::GyrVersion>},
    {"Characterize", &DTBool, eZelTypeBool, 1.0, nullptr, kNone, &Bind<&C::Characterize>},
    {"LockXForm", &DTBool, eZelTypeBool, 0.0, nullptr, kNotSavable, &Bind<&C::LockXForm>},
    {"LockPick", &DTBool, eZelTypeBool, 0.0, nullptr, kNotSavable, &Bind<&C::LockPick>},
};

// Relates one solver parameter to at most two properties, one for the mode and one for the value.
// Four shapes occur: value only, as in "Posture"; mode only, as in "Mirror"; two different
// properties, as in "ScaleCompensation"; and the same property in both places, as in
// "FloorContact". Code that reads a row must therefore accept null for either name, and must not
// take two names to mean two properties.
struct KZelCharacterParameter
{
    // Often the same text as the property's name, but not reliably: "FloorContact" belongs to
    // "FootFloorContact" and "Orientation" to "OrientationDamping". Set in every row, so the
    // lookup by solver name compares it without a null test. It should stay unique, because that
    // lookup ends at the first match.
    const char* mSolverName;
    // Null when the parameter has no mode. For a plain switch such as "ApplyLimits" the bool
    // property is named here and the value name is null. The data type varies: "LeftArmRollMode"
    // is a bool, while "ScaleCompensationMode" is an enumeration.
    const char* mModeProperty;
    // Null for a parameter that is nothing but a switch. Several rows may name the same property
    // when each stands for one component, as the X, Y and Z rows of "HipsTOffset" do with indices
    // 0, 1 and 2.
    const char* mValueProperty;
    /// The component of a three-double value property.
    int32_t mIndex;
    // Handed to the caller as it stands; nothing in the lookups below converts a value by it.
    // eCharacterUnitNone is found in ordinary rows, such as "FingerSolving", and is also what
    // GetPropertyInfo gives for an entry out of range, so the unit alone does not tell whether an
    // entry exists.
    kCharacterPropertyUnit mUnit;
};

// The solver's names as stored, including "ReachActorLeftAnkleRotationRotation".
const KZelCharacterParameter kParameters[] = {
    {"PullIterationCount", nullptr, "PullIterationCount", 0, eCharacterUnitNumber},
    {"Posture", nullptr, "Posture", 0, eCharacterUnitEnum},
    {"ForceActorSpace", "ForceActorSpace", nullptr, 0, eCharacterUnitNone},
    {"ScaleCompensation", "ScaleCompensationMode", "ScaleCompensation", 0, eCharacterUnitNumber},
    {"HipsHeightCompensation", "HipsHeightCompensationMode", "HipsHeightCompensation", 0, eCharacterUnitLength},
    {"AnkleHeightCompensation", "AnkleHeightCompensationMode", "AnkleHeightCompensation", 0, eCharacterUnitLength},
    {"AnkleProximityCompensation", "AnkleProximityCompensationMode", "AnkleProximityCompensation", 0, eCharacterUnitLength},
    {"MassCenterCompensation", nullptr, "MassCenterCompensation", 0, eCharacterUnitNumber},
    {"ApplyLimits", "ApplyLimits", nullptr, 0, eCharacterUnitNone},
    {"ChestReduction", nullptr, "ChestReduction", 0, eCharacterUnitFraction},
    {"CollarReduction", nullptr, "CollarReduction", 0, eCharacterUnitFraction},
    {"NeckReduction", nullptr, "NeckReduction", 0, eCharacterUnitFraction},
    {"HeadReduction", nullptr, "HeadReduction", 0, eCharacterUnitFraction},
    {"ParamFootContactStiffness", nullptr, "FootContactStiffness", 0, eCharacterUnitFraction},
    {"ParamHandContactStiffness", nullptr, "HandContactStiffness", 0, eCharacterUnitFraction},
    {"ParamFootFingerContactRollStiffness", nullptr, "FootFingerContactRollStiffness", 0, eCharacterUnitFraction},
    {"ParamHandFingerContactRollStiffness", nullptr, "HandFingerContactRollStiffness", 0, eCharacterUnitFraction},
    {"ReachActorLeftAnkle", nullptr, "ReachActorLeftAnkle", 0, eCharacterUnitFraction},
    {"ReachActorRightAnkle", nullptr, "ReachActorRightAnkle", 0, eCharacterUnitFraction},
    {"ReachActorLeftKnee", nullptr, "ReachActorLeftKnee", 0, eCharacterUnitFraction},
    {"ReachActorRightKnee", nullptr, "ReachActorRightKnee", 0, eCharacterUnitFraction},
    {"ReachActorChest", nullptr, "ReachActorChest", 0, eCharacterUnitFraction},
    {"ReachActorHead", nullptr, "ReachActorHead", 0, eCharacterUnitFraction},
    {"ReachActorLeftWrist", nullptr, "ReachActorLeftWrist", 0, eCharacterUnitFraction},
    {"ReachActorRightWrist", nullptr, "ReachActorRightWrist", 0, eCharacterUnitFraction},
    {"ReachActorLeftElbow", nullptr, "ReachActorLeftElbow", 0, eCharacterUnitFraction},
    {"ReachActorRightElbow", nullptr, "ReachActorRightElbow", 0, eCharacterUnitFraction},
    {"ReachActorRightFingerBase", nullptr, "ReachActorRightFingerBase", 0, eCharacterUnitFraction},
    {"ReachActorLeftFingerBase", nullptr, "ReachActorLeftFingerBase", 0, eCharacterUnitFraction},
    {"ReachActorRightToesBase", nullptr, "ReachActorRightToesBase", 0, eCharacterUnitFraction},
    {"ReachActorLeftToesBase", nullptr, "ReachActorLeftToesBase", 0, eCharacterUnitFraction},
    {"ReachActorRightFingerBaseRotation", nullptr, "ReachActorRightFingerBaseRotation", 0, eCharacterUnitFraction},
    {"ReachActorLeftFingerBaseRotation", nullptr, "ReachActorLeftFingerBaseRotation", 0, eCharacterUnitFraction},
    {"ReachActorRightToesBaseRotation", nullptr, "ReachActorRightToesBaseRotation", 0, eCharacterUnitFraction},
    {"ReachActorLeftToesBaseRotation", nullptr, "ReachActorLeftToesBaseRotation", 0, eCharacterUnitFraction},
    {"ReachActorLeftAnkleRotationRotation", nullptr, "ReachActorLeftAnkleRotation", 0, eCharacterUnitFraction},
    {"ReachActorRightAnkleRotation", nullptr, "ReachActorRightAnkleRotation", 0, eCharacterUnitFraction},
    {"ReachActorHeadRotation", nullptr, "ReachActorHeadRotation", 0, eCharacterUnitFraction},
    {"ReachActorLeftWristRotation", nullptr, "ReachActorLeftWristRotation", 0, eCharacterUnitFraction},
    {"ReachActorRightWristRotation", nullptr, "ReachActorRightWristRotation", 0, eCharacterUnitFraction},
    {"ReachActorChestRotation", nullptr, "ReachActorChestRotation", 0, eCharacterUnitFraction},
    {"ReachActorLowerChestRotation", nullptr, "ReachActorLowerChestRotation", 0, eCharacterUnitFraction},
    {"HipsTOffsetX", nullptr, "HipsTOffset", 0, eCharacterUnitLength},
    {"HipsTOffsetY", nullptr, "HipsTOffset", 1, eCharacterUnitLength},
    {"HipsTOffsetZ", nullptr, "HipsTOffset", 2, eCharacterUnitLength},
    {"ChestTOffsetX", nullptr, "ChestTOffset", 0, eCharacterUnitLength},
    {"ChestTOffsetY", nullptr, "ChestTOffset", 1, eCharacterUnitLength},
    {"ChestTOffsetZ", nullptr, "ChestTOffset", 2, eCharacterUnitLength},
    {"LeftUpLegRoll", "LeftUpLegRollMode", "LeftUpLegRoll", 0, eCharacterUnitFraction},
    {"LeftLegRoll", "LeftLegRollMode", "LeftLegRoll", 0, eCharacterUnitFraction},
    {"RightUpLegRoll", "RightUpLegRollMode", "RightUpLegRoll", 0, eCharacterUnitFraction},
    {"RightLegRoll", "RightLegRollMode", "RightLegRoll", 0, eCharacterUnitFraction},
    {"LeftArmRoll", "LeftArmRollMode", "LeftArmRoll", 0, eCharacterUnitFraction},
    {"LeftForeArmRoll", "LeftForeArmRollMode", "LeftForeArmRoll", 0, eCharacterUnitFraction},
    {"RightArmRoll", "RightArmRollMode", "RightArmRoll", 0, eCharacterUnitFraction},
    {"RightForeArmRoll", "RightForeArmRollMode", "RightForeArmRoll", 0, eCharacterUnitFraction},
    {"FloorContact", "FootFloorContact", "FootFloorContact", 0, eCharacterUnitNone},
    {"AutomaticToes", "FootAutomaticToes", nullptr, 0, eCharacterUnitNone},
    {"RollExtractionMode", nullptr, "RollExtractionMode", 0, eCharacterUnitEnum},
    {"FloorPivot", nullptr, "FootFloorPivot", 0, eCharacterUnitEnum},
    {"FootBottomToAnkle", nullptr, "FootBottomToAnkle", 0, eCharacterUnitLength},
    {"FootBackToAnkle", nullptr, "FootBackToAnkle", 0, eCharacterUnitLength},
    {"FootMiddleToAnkle", nullptr, "FootMiddleToAnkle", 0, eCharacterUnitLength},
    {"FootFrontToMiddle", nullptr, "FootFrontToMiddle", 0, eCharacterUnitLength},
    {"FootInToAnkle", nullptr, "FootInToAnkle", 0, eCharacterUnitLength},
    {"FootOutToAnkle", nullptr, "FootOutToAnkle", 0, eCharacterUnitLength},
    {"ContactSize", nullptr, "FootContactSize", 0, eCharacterUnitNumber},
    {"HandFloorContact", "HandFloorContact", "HandFloorContact", 0, eCharacterUnitNone},
    {"AutomaticFingers", "HandAutomaticFingers", nullptr, 0, eCharacterUnitNone},
    {"HandFloorPivot", nullptr, "HandFloorPivot", 0, eCharacterUnitEnum},
    {"HandBottomToWrist", nullptr, "HandBottomToWrist", 0, eCharacterUnitLength},
    {"HandBackToWrist", nullptr, "HandBackToWrist", 0, eCharacterUnitLength},
    {"HandMiddleToWrist", nullptr, "HandMiddleToWrist", 0, eCharacterUnitLength},
    {"HandFrontToMiddle", nullptr, "HandFrontToMiddle", 0, eCharacterUnitLength},
    {"HandInToWrist", nullptr, "HandInToWrist", 0, eCharacterUnitLength},
    {"HandOutToWrist", nullptr, "HandOutToWrist", 0, eCharacterUnitLength},
    {"HandContactSize", nullptr, "HandContactSize", 0, eCharacterUnitLength},
    {"LeftHandThumbTip", nullptr, "LeftHandThumbTip", 0, eCharacterUnitLength},
    {"LeftHandIndexTip", nullptr, "LeftHandIndexTip", 0, eCharacterUnitLength},
    {"LeftHandMiddleTip", nullptr, "LeftHandMiddleTip", 0, eCharacterUnitLength},
    {"LeftHandRingTip", nullptr, "LeftHandRingTip", 0, eCharacterUnitLength},
    {"LeftHandPinkyTip", nullptr, "LeftHandPinkyTip", 0, eCharacterUnitLength},
    {"LeftHandExtraFingerTip", nullptr, "LeftHandExtraFingerTip", 0, eCharacterUnitLength},
    {"RightHandThumbTip", nullptr, "RightHandThumbTip", 0, eCharacterUnitLength},
    {"RightHandIndexTip", nullptr, "RightHandIndexTip", 0, eCharacterUnitLength},
    {"RightHandMiddleTip", nullptr, "RightHandMiddleTip", 0, eCharacterUnitLength},
    {"RightHandRingTip", nullptr, "RightHandRingTip", 0, eCharacterUnitLength},
    {"RightHandPinkyTip", nullptr, "RightHandPinkyTip", 0, eCharacterUnitLength},
    {"RightHandExtraFingerTip", nullptr, "RightHandExtraFingerTip", 0, eCharacterUnitLength},
    {"LeftFootThumbTip", nullptr, "LeftFootThumbTip", 0, eCharacterUnitLength},
    {"LeftFootIndexTip", nullptr, "LeftFootIndexTip", 0, eCharacterUnitLength},
    {"LeftFootMiddleTip", nullptr, "LeftFootMiddleTip", 0, eCharacterUnitLength},
    {"LeftFootRingTip", nullptr, "LeftFootRingTip", 0, eCharacterUnitLength},
    {"LeftFootPinkyTip", nullptr, "LeftFootPinkyTip", 0, eCharacterUnitLength},
    {"LeftFootExtraFingerTip", nullptr, "LeftFootExtraFingerTip", 0, eCharacterUnitLength},
    {"RightFootThumbTip", nullptr, "RightFootThumbTip", 0, eCharacterUnitLength},
    {"RightFootIndexTip", nullptr, "RightFootIndexTip", 0, eCharacterUnitLength},
    {"RightFootMiddleTip", nullptr, "RightFootMiddleTip", 0, eCharacterUnitLength},
    {"RightFootRingTip", nullptr, "RightFootRingTip", 0, eCharacterUnitLength},
    {"RightFootPinkyTip", nullptr, "RightFootPinkyTip", 0, eCharacterUnitLength},
    {"RightFootExtraFingerTip", nullptr, "RightFootExtraFingerTip", 0, eCharacterUnitLength},
    {"FingerSolving", "FingerSolving", nullptr, 0, eCharacterUnitNone},
    {"FootFingerContact", "FootFingerContact", "FootFingerContact", 0, eCharacterUnitNone},
    {"FootContactType", nullptr, "FootContactType", 0, eCharacterUnitEnum},
    {"FootFingerContactMode", nullptr, "FootFingerContactMode", 0, eCharacterUnitEnum},
    {"HandFingerContact", "HandFingerContact", "HandFingerContact", 0, eCharacterUnitNone},
    {"HandContactType", nullptr, "HandContactType", 0, eCharacterUnitEnum},
    {"HandFingerContactMode", nullptr, "HandFingerContactMode", 0, eCharacterUnitEnum},
    {"CtrlPullLeftToeBase", nullptr, "CtrlPullLeftToeBase", 0, eCharacterUnitFraction},
    {"CtrlPullLeftFoot", nullptr, "CtrlPullLeftFoot", 0, eCharacterUnitFraction},
    {"CtrlPullLeftKnee", nullptr, "CtrlPullLeftKnee", 0, eCharacterUnitFraction},
    {"CtrlPullRightToeBase", nullptr, "CtrlPullRightToeBase", 0, eCharacterUnitFraction},
    {"CtrlPullRightFoot", nullptr, "CtrlPullRightFoot", 0, eCharacterUnitFraction},
    {"CtrlPullRightKnee", nullptr, "CtrlPullRightKnee", 0, eCharacterUnitFraction},
    {"CtrlPullLeftFingerBase", nullptr, "CtrlPullLeftFingerBase", 0, eCharacterUnitFraction},
    {"CtrlPullLeftHand", nullptr, "CtrlPullLeftHand", 0, eCharacterUnitFraction},
    {"CtrlPullLeftElbow", nullptr, "CtrlPullLeftElbow", 0, eCharacterUnitFraction},
    {"CtrlPullRightFingerBase", nullptr, "CtrlPullRightFingerBase", 0, eCharacterUnitFraction},
    {"CtrlPullRightHand", nullptr, "CtrlPullRightHand", 0, eCharacterUnitFraction},
    {"CtrlPullRightElbow", nullptr, "CtrlPullRightElbow", 0, eCharacterUnitFraction},
    {"CtrlChestPullLeftHand", nullptr, "CtrlChestPullLeftHand", 0, eCharacterUnitFraction},
    {"CtrlChestPullRightHand", nullptr, "CtrlChestPullRightHand", 0, eCharacterUnitFraction},
    {"CtrlPullHead", nullptr, "CtrlPullHead", 0, eCharacterUnitFraction},
    {"CtrlResistHipsPosition", nullptr, "CtrlResistHipsPosition", 0, eCharacterUnitFraction},
    {"CtrlEnforceGravity", nullptr, "CtrlEnforceGravity", 0, eCharacterUnitFraction},
    {"CtrlResistHipsOrientation", nullptr, "CtrlResistHipsOrientation", 0, eCharacterUnitFraction},
    {"CtrlResistChestPosition", nullptr, "CtrlResistChestPosition", 0, eCharacterUnitFraction},
    {"CtrlResistChestOrientation", nullptr, "CtrlResistChestOrientation", 0, eCharacterUnitFraction},
    {"CtrlResistLeftCollar", nullptr, "CtrlResistLeftCollar", 0, eCharacterUnitFraction},
    {"CtrlResistRightCollar", nullptr, "CtrlResistRightCollar", 0, eCharacterUnitFraction},
    {"CtrlResistLeftKnee", nullptr, "CtrlResistLeftKnee", 0, eCharacterUnitFraction},
    {"CtrlResistMaximumExtensionLeftKnee", nullptr, "CtrlResistMaximumExtensionLeftKnee", 0, eCharacterUnitFraction},
    {"CtrlResistCompressionFactorLeftKnee", nullptr, "CtrlResistCompressionFactorLeftKnee", 0, eCharacterUnitFraction},
    {"CtrlResistRightKnee", nullptr, "CtrlResistRightKnee", 0, eCharacterUnitFraction},
    {"CtrlResistMaximumExtensionRightKnee", nullptr, "CtrlResistMaximumExtensionRightKnee", 0, eCharacterUnitFraction},
    {"CtrlResistCompressionFactorRightKnee", nullptr, "CtrlResistCompressionFactorRightKnee", 0, eCharacterUnitFraction},
    {"CtrlResistLeftElbow", nullptr, "CtrlResistLeftElbow", 0, eCharacterUnitFraction},
    {"CtrlResistMaximumExtensionLeftElbow", nullptr, "CtrlResistMaximumExtensionLeftElbow", 0, eCharacterUnitFraction},
    {"CtrlResistCompressionFactorLeftElbow", nullptr, "CtrlResistCompressionFactorLeftElbow", 0, eCharacterUnitFraction},
    {"CtrlResistRightElbow", nullptr, "CtrlResistRightElbow", 0, eCharacterUnitFraction},
    {"CtrlResistMaximumExtensionRightElbow", nullptr, "CtrlResistMaximumExtensionRightElbow", 0, eCharacterUnitFraction},
    {"CtrlResistCompressionFactorRightElbow", nullptr, "CtrlResistCompressionFactorRightElbow", 0, eCharacterUnitFraction},
    {"ParamCtrlSpineStiffness", nullptr, "CtrlSpineStiffness", 0, eCharacterUnitFraction},
    {"ParamCtrlNeckStiffness", nullptr, "CtrlNeckStiffness", 0, eCharacterUnitFraction},
    {"Mirror", "MirrorMode", nullptr, 0, eCharacterUnitNone},
    {"ShoulderCorrection", nullptr, "ShoulderCorrection", 0, eCharacterUnitFraction},
    {"LeftKneeKillPitch", "LeftKneeKillPitch", nullptr, 0, eCharacterUnitNone},
    {"RightKneeKillPitch", "RightKneeKillPitch", nullptr, 0, eCharacterUnitNone},
    {"LeftElbowKillPitch", "LeftElbowKillPitch", nullptr, 0, eCharacterUnitNone},
    {"RightElbowKillPitch", "RightElbowKillPitch", nullptr, 0, eCharacterUnitNone},
    {"HipsTranslationMode", nullptr, "HipsTranslationMode", 0, eCharacterUnitEnum},
    {"WriteReference", "WriteReference", nullptr, 0, eCharacterUnitNone},
    {"SyncMode", "SyncMode", nullptr, 0, eCharacterUnitNone},
    {"Damping", nullptr, "Damping", 0, eCharacterUnitNumber},
    {"Orientation", "OrientationDampingMode", "OrientationDamping", 0, eCharacterUnitTime},
    {"Displacement", "DisplacementDampingMode", "DisplacementDamping", 0, eCharacterUnitNumber},
    {"DisplacementMemory", "DisplacementMemoryMode", "DisplacementMemory", 0, eCharacterUnitTime},
    {"HipsDisplacementDamping", "HipsDisplacementDampingMode", "HipsDisplacementDamping", 0, eCharacterUnitNumber},
    {"AnkleDisplacementDamping", "AnkleDisplacementDampingMode", "AnkleDisplacementDamping", 0, eCharacterUnitNumber},
    {"WristDisplacementDamping", "WristDisplacementDampingMode", "WristDisplacementDamping", 0, eCharacterUnitNumber},
    {"Stabilization", nullptr, "Stabilization", 0, eCharacterUnitNumber},
    {"AnkleStabilizationTime", "AnkleStabilizationTimeMode", "AnkleStabilizationTime", 0, eCharacterUnitTime},
    {"AnkleStabilizationPerimeter", "AnkleStabilizationPerimeterMode", "AnkleStabilizationPerimeter", 0, eCharacterUnitLength},
    {"AnkleStabilizationAngularPerimeter", "AnkleStabilizationAngularPerimeterMode", "AnkleStabilizationAngularPerimeter", 0, eCharacterUnitAngle},
    {"AnkleStabilizationFloorProximity", "AnkleStabilizationFloorProximityMode", "AnkleStabilizationFloorProximity", 0, eCharacterUnitLength},
    {"AnkleStabilizationDamping", "AnkleStabilizationDampingMode", "AnkleStabilizationDamping", 0, eCharacterUnitTime},
    {"AnkleStabilizationRecoveryTime", "AnkleStabilizationRecoveryTimeMode", "AnkleStabilizationRecoveryTime", 0, eCharacterUnitTime},
    {"ContactBehaviour", nullptr, "ContactBehaviour", 0, eCharacterUnitNone},
};

// Computed from the array, so a row added to the table is counted without further edits. The size
// is unsigned; the cast makes it an int, which lets it be compared with the signed entry number in
// GetPropertyInfo without turning a negative entry into a huge positive one.
constexpr int kParameterCount = static_cast<int>(sizeof(kParameters) / sizeof(kParameters[0]));

// Converts the table's double into the type the property expects and writes it. The caller must
// have left out reference rows, which hold no value, and rows with kUnset: a NaN would become true
// in the bool case, and its conversion to int is undefined.
void SetDefault(KZelProperty& property, const KZelCharacterPropertyRow& row)
{
    switch (row.mValueType) {
    case eZelTypeBool: {
        // Set takes an address, so the converted value needs a variable of exactly the type
        // announced in the call. Handing over the double itself under the bool type would have its
        // bytes read as something they are not. Any default other than 0.0 counts as true.
        const bool value = row.mDefault != 0.0;
        property.Set(&value, eZelTypeBool, false);
        break;
    }
    case eZelTypeInt:
    case eZelTypeEnum: {
        // The cast drops a fraction, which loses nothing here because the integer and enumeration
        // rows have whole defaults, such as 10.0 for "PullIterationCount" and 1.0 for
        // "HipsHeightCompensationMode".
        const int value = static_cast<int>(row.mDefault);
        // Both kinds are passed as eZelTypeInt, since the variable is an int in either case. For
        // an enumeration the number is the position of the label in the row's list.
        property.Set(&value, eZelTypeInt, false);
        break;
    }
    case eZelTypeDouble3: {
        // The one number in the row is spread over the three components: 0.0 for "ChestTOffset"
        // gives (0, 0, 0). A default with differing components cannot be expressed in the table as
        // it is.
        const zelVectorTemplate3<double> value(row.mDefault);
        property.Set(&value, eZelTypeDouble3, false);
        break;
    }
    default:
        // This is the path of the double rows, whose default already has the right type and is
        // passed straight from the table. It also catches any value type without a case of its
        // own, so a new type in the table needs a new case above, or its default is written as a
        // double.
        property.Set(&row.mDefault, eZelTypeDouble, false);
        break;
    }
}

} // namespace

// Builds the character's properties in three steps: those of the constraint, one reference
// property for each named link slot, and then the rows of kProperties. The handles end up in the
// link array and in the character's members, so other code can use them without a search by name.
// forceSet goes to the constraint only and does not affect the defaults written here. The result
// is true whatever the individual steps gave.
bool KZelCharacter::ConstructProperties(bool forceSet)
{
    // The base class goes first, so the constraint's own properties are already there when the
    // character's are added. Its return value is not looked at.
    KZelObjectClass<KZelCharacter, KZelConstraint>::ConstructProperties(forceSet);
    KZelProperty& root = GetRootProperty();
    // Paired with EndCreateOrFindProperty at the bottom, with all of the character's creations in
    // between. The loops below leave a round early with continue but do not return, and that has
    // to stay so: a return between the two calls would skip the closing one.
    root.BeginCreateOrFindProperty();
    // The test of mLinks is part of the loop condition, so a character without a link array skips
    // the link properties and goes on to the table.
    for (int id = 0; id < kLinkCount && mLinks; ++id) {
        KZelProperty& link = mLinks[id].mPropertyLink;
        // The handle is emptied before the name is looked up. A slot that has no name is then left
        // with an empty property instead of one from an earlier construction.
        link = KZelProperty();
        const char* name = nullptr;
        // The name comes back through the second argument, and the result tells whether the slot
        // has one. Slots without a name get no property and no tag.
        if (!GetCharacterNodeNameFromNodeId(static_cast<ECharacterNodeId>(id), name))
            continue;
        // The buffer holds 63 characters and the terminating zero. With four taken by "Link", a
        // node name of up to 59 characters fits; snprintf would cut a longer one short and still
        // end the string properly. A slot named "Hips", for example, gives "HipsLink".
        char linkName[64];
        std::snprintf(linkName, sizeof linkName, "%sLink", name);
        // The property is a reference, meant to be connected to an object, and so gets no default.
        // Assigning through the local reference stores the handle in the slot's own entry of
        // mLinks.
        link = KZelProperty::Create(this, DTReferenceObject, linkName, "", true);
        // The tag records the slot on the property itself: slot 0 gets 1000, slot 5 gets 1005.
        // Subtracting 1000 gives the slot back, so code that reads these tags depends on the same
        // offset.
        link.SetUserTag(id + 1000);
    }
    // Unlike the constraint's own, these defaults are written on every construction.
    for (const KZelCharacterPropertyRow& row : kProperties) {
        // Bound by reference, so the assignment on the next line fills the member of this
        // character and not a local copy.
        KZelProperty& member = row.mMember(*this);
        member = KZelProperty::Create(this, *row.mDataType, row.mName, "", true);
        // Reference rows are finished once the property exists. Skipping the rest loses nothing
        // from the table, as each of them has a null label list and kNone for its flag; the 0.0 in
        // their default column is just a filler.
        if (row.mValueType == eZelTypeReference)
            continue;
        // kUnset is a NaN, which compares unequal even to itself, so a test with == would not
        // recognise it and isnan is needed. "SyncMode" is the row that takes this way out and
        // keeps the value it was created with.
        if (!std::isnan(row.mDefault))
            SetDefault(member, row);
        // Two ends are tested: a null list for properties that are not enumerations, and the null
        // entry that closes a list. kAutoUserLabels, for instance, leads to two calls, "Auto" and
        // then "User". The order of the calls matters because the row's default refers to a label
        // by its position.
        for (const char* const* label = row.mLabels; label && *label; ++label)
            member.AddEnumValue(*label);
        // The second argument switches the named flag on. For most rows that is kNone, which
        // leaves the property's flags as they are.
        member.ModifyFlag(row.mFlag, true);
    }
    // Reached on every path through the loops, including the one where mLinks is null, so the
    // opening call above is matched.
    root.EndCreateOrFindProperty();
    return true;
}

// Valid entries for GetPropertyInfo run from 0 to one less than this count. KZelCharacterPose uses
// the pair to walk the whole table when it copies parameter values.
int KZelCharacter::GetPropertyInfoCount() { return kParameterCount; }

// Reads the table by position. All five outputs are written on every call, so the caller need not
// set them beforehand, in contrast to the two lookups by name below. A null value or mode name can
// belong to a valid entry; only the solver name is null solely for an entry out of range.
void KZelCharacter::GetPropertyInfo(const char*& valueProperty, const char*& modeProperty,
                                    kCharacterPropertyUnit& unit, int& index, const char*& solverName, int entry)
{
    // The count itself is already out of range, since entries start at 0. Without this test a
    // negative or too large number would read outside the array.
    if (entry < 0 || entry >= kParameterCount) {
        valueProperty = modeProperty = solverName = nullptr;
        unit = eCharacterUnitNone;
        // A valid row has 0, 1 or 2 here, so -1 cannot be mistaken for a component.
        index = -1;
        return;
    }
    // The names passed out are string literals in the table. They last as long as the program, and
    // the caller must neither free nor change them.
    const KZelCharacterParameter& parameter = kParameters[entry];
    valueProperty = parameter.mValueProperty;
    modeProperty = parameter.mModeProperty;
    unit = parameter.mUnit;
    index = parameter.mIndex;
    solverName = parameter.mSolverName;
}

// Finds the properties behind a solver name. "HipsTOffsetY", for example, gives the value property
// "HipsTOffset", a null mode property, the length unit and index 1. For a null or unknown name
// none of the outputs is touched and nothing is returned to say so, so a caller has to set them
// first, for instance to null, and test them afterwards.
void KZelCharacter::GetKZelCharacterPropertyFromGYRProperty(const char*& valueProperty, const char*& modeProperty,
                                                            kCharacterPropertyUnit& unit, int& index,
                                                            const char* solverName)
{
    if (!solverName)
        return;
    // A linear search in table order that ends at the first match. The table is not sorted by
    // name, so a binary search would not work on it.
    for (const KZelCharacterParameter& parameter : kParameters) {
        // The whole name must match, including upper and lower case. The solver's spelling is the
        // one that counts: "ReachActorLeftAnkleRotationRotation" is found, while the property's
        // name "ReachActorLeftAnkleRotation" matches no row in this direction.
        if (std::strcmp(parameter.mSolverName, solverName) == 0) {
            valueProperty = parameter.mValueProperty;
            modeProperty = parameter.mModeProperty;
            unit = parameter.mUnit;
            index = parameter.mIndex;
            return;
        }
    }
}

// The way back, from a value property to the solver's name and unit. Mode names are not searched:
// "ForceActorSpace" stands only in the mode column and is not found, whereas "FootFloorContact"
// stands in both columns and gives "FloorContact". As in the lookup above, the outputs keep their
// earlier contents when the name is null or nothing matches.
void KZelCharacter::GetGYRPropertyFromKZelCharacterProperty(const char*& solverName, kCharacterPropertyUnit& unit,
                                                            const char* valueProperty)
{
    if (!valueProperty)
        return;
    // The first row wins where several share a property. "HipsTOffset" therefore gives
    // "HipsTOffsetX", and the Y and Z names cannot be reached from here; GetPropertyInfo lists
    // them together with their indices. Reordering such rows would change the answer.
    for (const KZelCharacterParameter& parameter : kParameters) {
        // Rows such as "Mirror" or "AutomaticToes" have no value property. The null test has to
        // come first, because strcmp must not be given a null pointer.
        if (parameter.mValueProperty && std::strcmp(parameter.mValueProperty, valueProperty) == 0) {
            solverName = parameter.mSolverName;
            unit = parameter.mUnit;
            return;
        }
    }
}

} // namespace zelsdk_2012_0
