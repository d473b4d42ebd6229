// Where the version-5 reader's frame reaches the section readers of the object families:
// the object table of the version-6 layout and the steps of the main read. A null entry is
// a section not read (its objects are not made).

#include "formats/native/kzelreaderzelimpl.h"
#include "formats/native/kzelzel5characters.h"
#include "formats/native/kzelzel5geometry.h"
#include "formats/native/kzelzel5takes.h"

namespace zelsdk_2012_0 {

namespace {

struct ObjectRow
{
    const char* mType;
    const char* mSubType; ///< null: any
    KZel5ObjectReader mRead;
};

// Rows with a null reader leave their block unread:
// skins and clusters, bind and rest poses, constraints.
const ObjectRow kObjects[] = {
    {"SceneInfo", nullptr, &KZel5ReadSceneInfoObject},
    {"Model", nullptr, &KZel5ReadModelObject},
    {"Material", nullptr, &KZel5Shading::ReadMaterialObject},
    {"Texture", nullptr, &KZel5Shading::ReadTextureObject},
    {"Video", nullptr, &KZel5Shading::ReadVideoObject},
    {"Deformer", "Skin", nullptr},
    {"Deformer", "Cluster", nullptr},
    {"Pose", "CharacterPose", &KZel5ReadCharacterPoseObject},
    {"Pose", "BindPose", nullptr},
    {"Pose", "RestPose", nullptr},
    {"GenericNode", nullptr, &KZel5ReadGenericNodeObject},
    {"Constraint", "Character", &KZel5ReadCharacterObject},
    {"Constraint", "Position From Positions", nullptr},
    {"Constraint", "Rotation From Rotations", nullptr},
    {"Constraint", "Scale From Scales", nullptr},
    {"Constraint", "Parent-Child", nullptr},
    {"Constraint", "Single Chain IK", nullptr},
    {"Constraint", "Aim", nullptr},
    {"ControlSetPlug", "ControlSetPlug", &KZel5ReadControlSetPlugObject},
};

} // namespace

KZel5ObjectReader KZel5ReadSections::Object(const KString& type, const KString& subType)
{
    for (const ObjectRow& row : kObjects) {
        if (type == row.mType && (!row.mSubType || subType == row.mSubType))
            return row.mRead;
    }
    return nullptr;
}

// The model sections, the producer cameras, the "Switcher" section, the connections, the
// cluster links and the switcher's camera indices are read in kzelreaderzelmodels.cpp, the
// media and the merge of duplicates in kzelreaderzelshading.cpp, the takes in
// kzelreaderzeltakes.cpp, the gobos in kzelzel5gobos.cpp, the characters in kzelzel5characters.cpp.
// The pose ("SceneGenericPersistence") sections are read by their own reader, still to come.
KZel5ReadStep KZel5ReadSections::Gobos() { return &KZel5ReadGobos; }
KZel5ReadStep KZel5ReadSections::Characters() { return &KZel5ReadCharacterSections; }
KZel5ReadStep KZel5ReadSections::SceneGenericPersistence() { return nullptr; }
KZel5ReadStep KZel5ReadSections::Takes() { return &KZel5ReadTakes; }
KZel5ReadStep KZel5ReadSections::TakeInfos() { return &KZel5ReadTakeInfos; }

} // namespace zelsdk_2012_0
