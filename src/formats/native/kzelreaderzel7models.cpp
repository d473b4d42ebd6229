// The version-7 reader's scene structure: model records with their display fields, the
// fields that nulls, markers, cameras, stereo cameras, lights and camera switchers keep
// beside their properties, bind and rest poses, character poses with their embedded scene,
// constraints, characters and their links, selection nodes and sets, and the correction of
// the camera switcher's index once the takes are read.

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "fileio/kzel.h"
#include "formats/native/kzelcharactersections.h"
#include "formats/native/kzelreaderzel7impl.h"
#include "formats/native/kzelreaderzelimpl.h"
#include "math/kzelmatrix.h"
#include "object/kzeldatatype.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcamerastereo.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelcharacterpose.h"
#include "scene/kzelconstraint.h"
#include "scene/kzelglobalcamerasettings.h"
#include "scene/kzellight.h"
#include "scene/kzelmarker.h"
#include "scene/kzelnode.h"
#include "scene/kzelnull.h"
#include "scene/kzelpose.h"
#include "scene/kzelscene.h"
#include "scene/kzelselectionnode.h"

#include <vector>

namespace zelsdk_2012_0 {

namespace {

// Most readers here get an object that already exists and a cursor inside its record, check the
// object's class, and copy fields into it. Where a reader loads the properties itself, it does so
// before using values that depend on them. Poses find their nodes through the reader's id map, so
// the models must be registered by then, while character links are filled without their nodes. The
// camera switcher's correction comes last, since it needs the cameras, their names and the
// animation curves in place.
typedef KZelReaderZel7Impl Reader;
typedef zelVectorTemplate3<double> Double3;

const char* const kMediaFolderOption = "Import|IncludeGrp|EmbedTexture|EmbededMediaFolder";

/// A field of three doubles into the vector (other places untouched); false when absent.
bool Read3(KZel& zel, const char* name, KZelVector4& vector)
{
    if (!zel.FieldReadBegin(name))
        return false;
    // Starting from the present values lets a short field replace only the leading ones: (1, 2, 3)
    // with a field holding just 9 becomes (9, 2, 3).
    double values[3] = {vector[0], vector[1], vector[2]};
    for (double& value : values) {
        if (zel.FieldReadGetRemain() > 0)
            value = zel.FieldReadD();
    }
    zel.FieldReadEnd();
    vector.Set(values[0], values[1], values[2], vector[3]);
    return true;
}

bool Read3(KZel& zel, const char* name, Double3& vector)
{
    // Goes through the four-component form so that both overloads treat short and absent fields
    // alike. The added fourth place is thrown away.
    KZelVector4 value(vector[0], vector[1], vector[2], 0.0);
    if (!Read3(zel, name, value))
        return false;
    vector = Double3(value[0], value[1], value[2]);
    return true;
}

/// Stores three doubles (type 14) into the property when the object has it.
void Set3(KZelObject& object, const char* name, const Double3& value)
{
    KZelProperty property = object.FindProperty(name);
    if (property.IsValid())
        property.Set(&value, eZelTypeDouble3, true);
}

template <typename T>
void SetValue(KZelObject& object, const char* name, const T& value, EZelType type)
{
    // The value is handed over by address, so the type argument must match T exactly, such as
    // eZelTypeInt with an int. An object without the property is passed over silently.
    KZelProperty property = object.FindProperty(name);
    if (property.IsValid())
        property.Set(&value, type, true);
}

// ---------------------------------------------------------------------------------------
// Characters


/// The link of the slot from the open block: name, offsets (with their properties) and
/// rotation space.
void ReadCharacterLink(KZel& zel, KZelCharacter& character, ECharacterNodeId id)
{
    KZelCharacterLink link;
    // The slot is filled before its node comes with the connections.
    if (!character.GetCharacterLinkSlot(id, &link))
        return;
    // The link starts as a copy of the slot, so a missing or empty name keeps the one already
    // there.
    const KString name(zel.FieldReadS("NAME", ""));
    if (!name.IsEmpty()) {
        link.mName = name;
        // Name and offsets exist both as members of the link and as properties. Both are written,
        // so that they do not disagree.
        if (link.mPropertyTemplateName.IsValid())
            link.mPropertyTemplateName.Set(&link.mName, eZelTypeString, true);
    }
    KZelReadCharacterLinkOffsets(zel, link);
    const struct
    {
        KZelVector4* mVector;
        KZelProperty* mProperty;
    } offsets[] = {{&link.mOffsetT, &link.mPropertyOffsetT},
                   {&link.mOffsetR, &link.mPropertyOffsetR},
                   {&link.mOffsetS, &link.mPropertyOffsetS},
                   {&link.mParentROffset, &link.mPropertyParentOffsetR}};
    for (const auto& offset : offsets) {
        if (offset.mProperty->IsValid()) {
            // The properties hold three doubles, so the vector's fourth component is left out.
            const Double3 value((*offset.mVector)[0], (*offset.mVector)[1], (*offset.mVector)[2]);
            offset.mProperty->Set(&value, eZelTypeDouble3, true);
        }
    }
    KZelReadCharacterRotationSpace(zel, link);
    // Values only: the slot keeps its property handles, and its node comes with the
    // connections.
    character.SetCharacterLink(id, link, false);
}

void ReadGroupLinks(KZel& zel, KZelCharacter& character, ECharacterGroupId group)
{
    // A look at the first "LINK" decides how the whole group is read: by name if it has one,
    // otherwise by position.
    KString first;
    if (zel.FieldReadBegin("LINK")) {
        first = KZelObject::StripPrefix(zel.FieldReadS());
        zel.FieldReadEnd();
        // The look moved the cursor past the first link. The reset puts it back before the links
        // are read for good.
        zel.FieldReadResetPosition();
    }
    if (!first.IsEmpty()) {
        // By name, in any order; the group found is the limit for the names after it.
        ECharacterGroupId limit = group;
        for (int i = 0; zel.FieldReadBegin("LINK", i); ++i) {
            const KString name = KZelObject::StripPrefix(zel.FieldReadS());
            ECharacterGroupId found = limit;
            int index = -1;
            // The group goes in as the limit and comes back as the one where the name was found.
            // An unknown name leaves the limit as it was, and its link is skipped.
            if (KZelCharacter::FindCharacterGroupIndexByName(name.Buffer(), true, found, index)) {
                limit = found;
                if (zel.FieldReadBlockBegin()) {
                    ReadCharacterLink(zel, character, KZelCharacter::GetCharacterGroupElementByIndex(found, index));
                    zel.FieldReadBlockEnd();
                }
            }
            zel.FieldReadEnd();
        }
        return;
    }
    // Without names the place in the file is the place in the group, so the third "LINK" fills the
    // third element. Links beyond the group's size are not read.
    const int size = KZelCharacter::GetCharacterGroupCount(group);
    for (int i = 0; i < size && zel.FieldReadBegin("LINK", i); ++i) {
        if (zel.FieldReadBlockBegin()) {
            ReadCharacterLink(zel, character, KZelCharacter::GetCharacterGroupElementByIndex(group, i));
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }
}

void ReadIndexList(KZel& zel, const char* name, KArrayTemplate<int>& list)
{
    if (!zel.FieldReadBegin(name))
        return;
    // The writer stores plain values; an array of ints is taken as well.
    int count = 0;
    // Values are appended and the list is not cleared first, so the caller should pass an empty
    // one.
    const int* values = zel.FieldReadArrayI(count);
    for (int i = 0; values && i < count; ++i)
        list.Add(values[i]);
    // The number of values is taken once and counted down, and the remaining count is a second
    // limit, so the loop ends at whichever comes first.
    for (int n = zel.FieldReadGetCount(); n > 0 && zel.FieldReadGetRemain() > 0; --n)
        list.Add(zel.FieldReadI());
    zel.FieldReadEnd();
}

/// The pose matrix of the open block: identity without "Matrix", else its first 16 values
/// in storage order with 0 in the places the record lacks.
KZelMatrix ReadPoseMatrix(KZel& zel)
{
    KZelMatrix matrix;
    if (!zel.FieldReadBegin("Matrix"))
        return matrix;
    double values[16] = {};
    int count = 0;
    const double* array = zel.FieldReadArrayD(count);
    // The array form is preferred, and single values are read only when there is no array or it is
    // empty. Anything past the sixteenth value is ignored.
    if (array && count > 0) {
        for (int i = 0; i < count && i < 16; ++i)
            values[i] = array[i];
    } else {
        for (int i = 0; i < 16 && zel.FieldReadGetRemain() > 0; ++i)
            values[i] = zel.FieldReadD();
    }
    zel.FieldReadEnd();
    KZelMatrix::Double44Array& data = matrix.Double44();
    // Four values fill a row before the next begins, so value 13 lands in row 3, column 1.
    for (int i = 0; i < 16; ++i)
        data[i / 4][i % 4] = values[i];
    return matrix;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Models

bool KZel7ReadModel(Reader& reader, KZelObject& object, const KZel7Record& record)
{
    KZelNode* node = KZelCheckedCast<KZelNode>(&object);
    // An object that is no node still gets its properties; the display fields are then left
    // unread.
    if (!node)
        return KZel7PropertiesOnly(reader, object, record);
    KZel& zel = *reader.mZel;
    // A missing version reads as 100 and so counts as older than 232.
    if (zel.FieldReadI("Version", 100) < 232)
        node->mLegacyModelVersion = true;
    if (zel.FieldReadBegin("Hidden")) {
        zel.FieldReadS();
        zel.FieldReadEnd();
    }
    // Mode 0 stands when the field is absent, empty or holds a letter outside the list.
    int mode = 0;
    if (zel.FieldReadBegin("Shading")) {
        static const char kLetters[] = "WFYTU";
        const char letter = zel.FieldReadGetRemain() > 0 ? zel.FieldReadCH() : '\0';
        // The mode is the letter's place counted from 1, so 'W' gives 1 and 'F' gives 2. The
        // enumeration's order has to stay in step with the string.
        for (int i = 0; letter && i < 5; ++i) {
            if (kLetters[i] == letter)
                mode = i + 1;
        }
        zel.FieldReadEnd();
    }
    node->SetShadingMode(static_cast<KZelNode::EShadingMode>(mode));
    // Text other than the two known words, or no field at all, turns culling off.
    const KString culling(zel.FieldReadC("Culling", ""));
    node->SetCullingMode(culling == "CullingOnCCW"  ? KZelNode::eCullingOnCCW
                         : culling == "CullingOnCW" ? KZelNode::eCullingOnCW
                                                    : KZelNode::eCullingOff);
    // The result of Read3 is not needed: without the field, the zero vector is set and replaces
    // whatever the node had.
    KZelVector4 rotation(0.0, 0.0, 0.0, 0.0);
    Read3(zel, "PostTargetRotation", rotation);
    node->SetPostTargetRotation(rotation);
    KZelVector4 up(0.0, 0.0, 0.0, 0.0);
    Read3(zel, "UpTargetRotation", up);
    node->SetTargetUpVector(up);
    const bool read = reader.ReadObjectProperties(node);
    // Takes pivots and limits from the properties, so it has to follow the property read.
    node->UpdatePivotsAndLimitsFromProperties();
    node->SetMultiLayer(zel.FieldReadB("MultiLayer", true));
    node->SetMultiTakeMode(static_cast<KZelNode::EMultiTakeMode>(zel.FieldReadI("MultiTake", 0)));
    return read;
}

// ---------------------------------------------------------------------------------------
// Node attributes, after their properties

bool KZel7ReadLegacyNull(Reader& reader, KZelObject& object, const KZel7Record&)
{
    KZel& zel = *reader.mZel;
    if (!zel.FieldReadBegin("Properties"))
        return true;
    if (zel.FieldReadBlockBegin()) {
        // The count is checked first because a plain read would return 0.0 for a missing field and
        // overwrite the size the object already has.
        if (zel.FieldGetInstanceCount("Size") > 0)
            SetValue(object, KZelNull::sSize, zel.FieldReadD("Size", 0.0), eZelTypeDouble);
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
    return true;
}

bool KZel7ReadLegacyMarker(Reader& reader, KZelObject& object, const KZel7Record&)
{
    KZelMarker* marker = KZelCheckedCast<KZelMarker>(&object);
    if (!marker)
        return true;
    KZel& zel = *reader.mZel;
    Double3 colour(0.0, 0.0, 0.0);
    // Starts from the marker's present colour, so components the file leaves out survive the
    // unconditional write further down.
    marker->FindProperty("Color").Get(&colour, eZelTypeDouble3);
    // Remembered apart from the block, since the field can open while its block does not. The
    // other branch then has to close the field before it tries the older form.
    const bool properties = zel.FieldReadBegin("Properties");
    if (properties && zel.FieldReadBlockBegin()) {
        if (zel.FieldGetInstanceCount("Look") > 0)
            SetValue(object, KZelMarker::sLook, zel.FieldReadI("Look", 0), eZelTypeInt);
        if (zel.FieldGetInstanceCount("Size") > 0)
            SetValue(object, KZelMarker::sSize, zel.FieldReadD("Size", 0.0), eZelTypeDouble);
        Read3(zel, "Color", colour);
        Double3 pivot;
        // The pivot has no starting value from the marker, so it is stored only when the field is
        // there.
        if (Read3(zel, "IKPivot", pivot))
            Set3(object, KZelMarker::sIKPivot, pivot);
        // The file keeps a number but the property is a bool, so it is compared with 0 to make
        // value and type match.
        if (zel.FieldGetInstanceCount("ShowLabel") > 0)
            SetValue(object, KZelMarker::sShowLabel, zel.FieldReadI("ShowLabel", 0) != 0, eZelTypeBool);
        zel.FieldReadBlockEnd();
        zel.FieldReadEnd();
    } else {
        if (properties)
            zel.FieldReadEnd();
        // The older form: the colour as the defaults of a "Color" channel's X, Y and Z.
        for (int i = 0; zel.FieldReadBegin("Channel", i); ++i) {
            // The name has to be read before the block is opened, and it is kept because it also
            // decides whether the search ends here.
            const bool colourChannel = KZelObject::StripPrefix(zel.FieldReadS()) == "Color";
            if (colourChannel && zel.FieldReadBlockBegin()) {
                const char* const axes[] = {"X", "Y", "Z"};
                for (int j = 0; zel.FieldReadBegin("Channel", j); ++j) {
                    const KString axis = KZelObject::StripPrefix(zel.FieldReadS());
                    for (int k = 0; k < 3; ++k) {
                        if (axis == axes[k] && zel.FieldReadBlockBegin()) {
                            // The axis index picks the component, so the "Default" of "Y" goes to
                            // colour[1]. A channel without one keeps the colour it had.
                            colour[k] = zel.FieldReadD("Default", colour[k]);
                            zel.FieldReadBlockEnd();
                        }
                    }
                    zel.FieldReadEnd();
                }
                zel.FieldReadBlockEnd();
            }
            zel.FieldReadEnd();
            // The first colour channel settles the matter, even if its block could not be opened.
            if (colourChannel)
                break;
        }
        // The search by index moved the cursor, and the reset lets the fields read after it be
        // found from the start of the record.
        zel.FieldReadResetPosition();
    }
    Set3(object, "Color", colour);
    // Everything below concerns IK effectors only; other markers are finished here.
    if (marker->GetType() != KZelMarker::eMarkerIKEffector)
        return true;
    marker->SetDefaultIKReachTranslation(zel.FieldReadD("IKReachTranslation", 0.0));
    marker->SetDefaultIKReachRotation(zel.FieldReadD("IKReachRotation", 0.0));
    const struct
    {
        const char* mName;
        KZelDataType* mType;
    } reaches[] = {{"IK Reach Translation", &DTIKReachTranslation}, {"IK Reach Rotation", &DTIKReachRotation}};
    for (const auto& reach : reaches) {
        // A reach property that is already there is kept with its value. Only a missing one is
        // created and made animatable.
        if (marker->FindProperty(reach.mName).IsValid())
            continue;
        KZelProperty made = KZelProperty::Create(marker, *reach.mType, reach.mName, "", true, nullptr);
        if (made.IsValid())
            made.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
    }
    return true;
}

bool KZel7ReadCameraFields(Reader& reader, KZelObject& object, const KZel7Record&)
{
    KZelCamera* camera = KZelCheckedCast<KZelCamera>(&object);
    if (!camera)
        return true;
    KZel& zel = *reader.mZel;
    zel.FieldReadI("Version", 0);
    Double3 value;
    // The assignment inside the call seeds the value with the camera's present position, so a
    // short field changes only the numbers it holds and an absent one writes nothing.
    if (Read3(zel, "Position", value = camera->Position.Get()))
        Set3(*camera, "Position", value);
    if (Read3(zel, "Up", value = camera->UpVector.Get()))
        Set3(*camera, "UpVector", value);
    if (Read3(zel, "LookAt", value = camera->InterestPosition.Get()))
        Set3(*camera, "InterestPosition", value);
    // Unlike the vectors above, these are written even when the field is missing, so the defaults
    // given here replace the property's value.
    SetValue(*camera, "ShowInfoOnMoving", zel.FieldReadB("ShowInfoOnMoving", false), eZelTypeBool);
    SetValue(*camera, "ShowAudio", zel.FieldReadB("ShowAudio", false), eZelTypeBool);
    // The audio colour falls back to (0, 1, 0), and a short field replaces only its leading
    // components.
    value = Double3(0.0, 1.0, 0.0);
    Read3(zel, "AudioColor", value);
    Set3(*camera, "AudioColor", value);
    SetValue(*camera, "OrthoZoom", zel.FieldReadD("CameraOrthoZoom", 1.0), eZelTypeDouble);
    return true;
}

bool KZel7ReadStereoCameraFile(Reader& reader, KZelObject& object, const KZel7Record&)
{
    KZelCameraStereo* stereo = KZelCheckedCast<KZelCameraStereo>(&object);
    if (!stereo)
        return true;
    KZel& zel = *reader.mZel;
    KString fileName = stereo->PrecompFileName.Get();
    KString relative = stereo->RelativePrecompFileName.Get();
    // The field is opened only if both names are filled, so this return never leaves it open.
    if (fileName.IsEmpty() || relative.IsEmpty() || !zel.FieldReadBegin("PrecompFileContent"))
        return true;
    const KString folder = reader.StringOption(kMediaFolderOption, KString());
    // An empty option is passed as null rather than as an empty path, just as for the embedded
    // media files.
    const KString media = zel.GetMediaDirectory(true, folder.IsEmpty() ? nullptr : folder.Buffer());
    // Only the plain name is used: nothing is written outside the media folder.
    zel.FieldReadEmbeddedFile(fileName, relative, media.IsEmpty() ? nullptr : media.Buffer());
    zel.FieldReadEnd();
    return true;
}

/// Older files keep a light's values in fields beside its properties. Such a field fills
/// only what the properties left out: newer files give every value as a property, and the
/// fields' defaults would otherwise turn every light back into a point light.
template <typename T>
void SetLegacyLightValue(KZelObject& light, const char* name, const T& value, EZelType type)
{
    KZelProperty property = light.FindProperty(name);
    // Modified tells whether a value was already given, so this must run after the object's
    // properties are read. Run earlier, the fields would win over the properties.
    if (property.IsValid() && !property.Modified())
        property.Set(&value, type, true);
}

bool KZel7ReadLegacyLight(Reader& reader, KZelObject& object, const KZel7Record&)
{
    KZel& zel = *reader.mZel;
    // The comparison is strict: 202 takes the four values below, while 201 and a missing version
    // skip them. Light type and cast flag are read in either case.
    if (zel.FieldReadI("LightTypeVersion", 0) > 201) {
        Double3 colour;
        if (Read3(zel, "Color", colour))
            SetLegacyLightValue(object, KZelLight::sColor, colour, eZelTypeDouble3);
        SetLegacyLightValue(object, KZelLight::sIntensity, zel.FieldReadD("Intensity", 0.0), eZelTypeDouble);
        SetLegacyLightValue(object, KZelLight::sConeAngle, zel.FieldReadD("ConeAngle", 0.0), eZelTypeDouble);
        SetLegacyLightValue(object, KZelLight::sFog, zel.FieldReadD("Fog", 0.0), eZelTypeDouble);
    }
    SetLegacyLightValue(object, KZelLight::sLightType, zel.FieldReadI("LightType", 0), eZelTypeInt);
    SetLegacyLightValue(object, KZelLight::sCastLight, zel.FieldReadB("CastLight", true), eZelTypeBool);
    return true;
}

/// "CameraId" and "CameraIndexName" at the current place.
void KZel7ReadCameraSwitcherContent(KZel& zel, KZelCameraSwitcher& switcher)
{
    // The number is stored as the file has it, a place in the switcher's own name list.
    // KZel7FixCameraSwitcherIndex later translates the animated values of the index.
    switcher.SetDefaultCameraIndex(zel.FieldReadI("CameraId", 0));
    // Cleared even when no name list follows, so names from an earlier read are not mixed with the
    // new ones.
    switcher.ClearCameraNames();
    if (!zel.FieldReadBegin("CameraIndexName"))
        return;
    while (zel.FieldReadGetRemain() > 0) {
        KString name = KZelObject::StripPrefix(zel.FieldReadS());
        switcher.AddCameraName(name.Buffer());
    }
    zel.FieldReadEnd();
}

bool KZel7ReadCameraSwitcher(Reader& reader, KZelObject& object, const KZel7Record&)
{
    if (KZelCameraSwitcher* switcher = KZelCheckedCast<KZelCameraSwitcher>(&object))
        KZel7ReadCameraSwitcherContent(*reader.mZel, *switcher);
    return true;
}

void KZel7ReadSwitcherBlock(Reader& reader, KZelScene& scene)
{
    KZelCameraSwitcher* switcher = scene.GlobalCameraSettings().GetCameraSwitcher();
    KZel& zel = *reader.mZel;
    // Without a switcher in the global camera settings there is nothing to fill, and the block is
    // not even opened.
    if (!switcher || !zel.FieldReadBegin("Switcher"))
        return;
    if (zel.FieldReadBlockBegin()) {
        KZel7ReadCameraSwitcherContent(zel, *switcher);
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
}

// ---------------------------------------------------------------------------------------
// Poses

bool KZel7ReadPose(Reader& reader, KZelObject& object, const KZel7Record&)
{
    KZelPose* pose = KZelCheckedCast<KZelPose>(&object);
    if (!pose)
        return false;
    KZel& zel = *reader.mZel;
    // The properties come first so that a pose type given there is already known when IsBindPose
    // is asked.
    reader.ReadObjectProperties(pose);
    const bool bind = pose->IsBindPose();
    const int count = zel.FieldReadI("NbPoseNodes", 0);
    // The turns end with the "PoseNode" records: a count no file holds reads nothing more.
    for (int i = 0; i < count && zel.FieldReadBegin("PoseNode", i); ++i) {
        if (zel.FieldReadBlockBegin()) {
            const int64_t id = zel.FieldReadLL("Node", 0);
            const KZelMatrix matrix = ReadPoseMatrix(zel);
            // For a bind pose the "Local" field is not consulted, and its matrices are always
            // added as global ones.
            const bool local = !bind && zel.FieldReadI("Local", 0) != 0;
            const auto found = reader.mObjectIds.find(id);
            KZelNode* node = id != -1 && found != reader.mObjectIds.end() ? KZelCheckedCast<KZelNode>(found->second)
                                                                          : nullptr;
            // An id of -1, an unknown id or an object that is no node drops this entry only. The
            // pose still counts as read.
            if (node)
                pose->Add(node, matrix, local, true);
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }
    return true;
}

bool KZel7ReadCharacterPose(Reader& reader, KZelObject& object, const KZel7Record&)
{
    KZelCharacterPose* pose = KZelCheckedCast<KZelCharacterPose>(&object);
    if (!pose)
        return false;
    KZel& zel = *reader.mZel;
    reader.ReadObjectProperties(pose);
    KZelNode* root = pose->GetRootNode();
    // The embedded scene is filled into the scene that owns the pose's root node. Without that
    // scene, or without a "PoseScene" field, the record fails, although its properties have been
    // read.
    KZelScene* poseScene = root ? root->GetScene() : nullptr;
    if (!poseScene || !zel.FieldReadBegin("PoseScene"))
        return false;
    bool read = false;
    if (zel.FieldReadBlockBegin()) {
        // The options go off for the nested read and come back as they were, absent ones
        // absent, whatever the read gives.
        read = KZelReadPoseScene(reader.mManager, reader.mIOSettings, zel, *poseScene);
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
    // The nested result is handed back only after block and field are closed, so a failed inner
    // read still leaves the outer cursor in order.
    return read;
}

// ---------------------------------------------------------------------------------------
// Constraints and characters

bool KZel7ReadConstraint(Reader& reader, KZelObject& object, const KZel7Record&)
{
    // With constraints switched off, the record fails before anything is read from it.
    if (!reader.BoolOption("Constraint", true))
        return false;
    KZel& zel = *reader.mZel;
    const bool read = reader.ReadObjectProperties(&object);
    // Only a parent constraint of version 101 goes on to the "Offset" field; for the others the
    // properties are the whole record.
    KZelConstraint* constraint = KZelCheckedCast<KZelConstraint>(&object);
    if (!constraint || constraint->GetConstraintType() != KZelConstraint::eConstraintParent ||
        zel.FieldReadI("Version", 0) != 101)
        return read;
    // The offsets of the source listed first among the properties.
    KZelProperty rotation;
    for (KZelProperty property = constraint->GetFirstProperty(); property.IsValid();
         property = constraint->GetNextProperty(property)) {
        const KString name = property.GetName();
        // The suffix ".Offset R" has nine characters, and the length is checked first so that a
        // shorter name is never cut to nine.
        if (name.GetLen() >= 9 && name.Right(9) == ".Offset R") {
            rotation = property;
            break;
        }
    }
    if (!rotation.IsValid() || !zel.FieldReadBegin("Offset"))
        return read;
    double values[6] = {};
    // Counts the numbers really read, since a stored 0 cannot be told from a missing one in the
    // array.
    int taken = 0;
    for (; taken < 6 && zel.FieldReadGetRemain() > 0; ++taken)
        values[taken] = zel.FieldReadD();
    zel.FieldReadEnd();
    // A record shorter than the offsets sets only what it holds in full.
    if (taken >= 3) {
        // The record gives rotation before translation. With four numbers only the rotation is
        // set; with six both are.
        const Double3 value(values[0], values[1], values[2]);
        rotation.Set(&value, eZelTypeDouble3, true);
    }
    const KString name = rotation.GetName();
    // The partner's name differs in its last letter alone: "Box.Offset R" leads to "Box.Offset T".
    const KString translationName = name.Left(name.GetLen() - 1) + "T";
    KZelProperty translation = constraint->FindProperty(translationName.Buffer());
    if (taken >= 6 && translation.IsValid()) {
        const Double3 value(values[3], values[4], values[5]);
        translation.Set(&value, eZelTypeDouble3, true);
    }
    return read;
}

bool KZel7ReadCharacter(Reader& reader, KZelObject& object, const KZel7Record&)
{
    KZelCharacter* character = KZelCheckedCast<KZelCharacter>(&object);
    if (!character)
        return reader.ReadObjectProperties(&object);
    KZel& zel = *reader.mZel;
    // The links are read after the properties because ReadCharacterLink writes into link
    // properties, and a later property read could replace those values.
    const bool read = reader.ReadObjectProperties(character);
    SetValue(*character, "LockXForm", zel.FieldReadB("LOCK_XFORM", false), eZelTypeBool);
    SetValue(*character, "LockPick", zel.FieldReadB("LOCK_PICK", false), eZelTypeBool);
    // The section walker calls back with the node id of a single link or with the id of a group.
    // Both lambdas hold references to this function's locals, so they are good only during the
    // call.
    KZelReadCharacterSections(
        zel, [&](ECharacterNodeId id) { ReadCharacterLink(zel, *character, id); },
        [&](ECharacterGroupId group) { ReadGroupLinks(zel, *character, group); });
    return read;
}

// ---------------------------------------------------------------------------------------
// Selections

bool KZel7ReadSelectionNode(Reader& reader, KZelObject& object, const KZel7Record& record)
{
    KZelSelectionNode* node = KZelCheckedCast<KZelSelectionNode>(&object);
    if (!node)
        return KZel7PropertiesOnly(reader, object, record);
    KZel& zel = *reader.mZel;
    // Read without using the number; the property read alone decides the result.
    zel.FieldReadI("SelectionNode", 100);
    const bool read = reader.ReadObjectProperties(node);
    node->mIsTheNodeInSet = zel.FieldReadB("IsTheNodeInSet", false);
    // The three lists are independent, and one that is absent leaves its array as it is.
    ReadIndexList(zel, "VertexIndexArray", node->mVertexIndices);
    ReadIndexList(zel, "EdgeIndexArray", node->mEdgeIndices);
    ReadIndexList(zel, "PolygonIndexArray", node->mPolygonIndices);
    return read;
}

bool KZel7ReadSelectionSet(Reader& reader, KZelObject& object, const KZel7Record&)
{
    KZel& zel = *reader.mZel;
    zel.FieldReadI("Collection", 100);
    const bool read = reader.ReadObjectProperties(&object);
    // This count is not used either, so a wrong number in the file has no effect here.
    zel.FieldReadI("NbSelectionNodes", 0);
    return read;
}

// ---------------------------------------------------------------------------------------
// The camera switcher's index: a place in the switcher's names in the file, a place among
// the document's cameras in memory.

void KZel7FixCameraSwitcherIndex(Reader&, KZelScene& scene)
{
    KZelCameraSwitcher* switcher = scene.GlobalCameraSettings().GetCameraSwitcher();
    // If the switcher's first node carries a switcher as its attribute, that one is used for both
    // names and index. Otherwise the one from the global settings stays.
    if (KZelNode* node = switcher ? switcher->GetNode(0) : nullptr) {
        if (KZelCameraSwitcher* attribute = KZelCheckedCast<KZelCameraSwitcher>(node->GetNodeAttribute()))
            switcher = attribute;
    }
    const int n = switcher ? static_cast<int>(switcher->GetCameraNameCount()) : 0;
    if (n <= 0)
        return;
    // Entry j holds the camera number, counted from 1, that belongs to name j, or -1 while no
    // camera of that name is found.
    std::vector<int> table(static_cast<size_t>(n), -1);
    const int cameras = scene.GetSrcObjectCount(KZelCamera::ClassId);
    for (int j = 0; j < n; ++j) {
        const char* wanted = switcher->GetCameraName(static_cast<unsigned int>(j));
        for (int c = 0; wanted && c < cameras; ++c) {
            KZelCamera* camera = KZelCheckedCast<KZelCamera>(scene.GetSrcObject(KZelCamera::ClassId, c));
            if (!camera)
                continue;
            KString name = camera->GetName();
            // A camera without a name of its own is known by the name of its first node; with
            // neither, the name is empty.
            if (name.IsEmpty()) {
                const KZelNode* owner = camera->GetNode(0);
                name = owner ? KString(owner->GetName()) : KString();
            }
            if (name == wanted) {
                // The first match wins. With names "A" and "B" and scene cameras in the order B,
                // A, the table becomes 2, 1, so a stored index 1 turns into 2.
                table[static_cast<size_t>(j)] = c + 1;
                break;
            }
        }
    }
    const auto mapped = [&](int value, int& result) {
        // File indices count from 1, hence the shift by one. A value outside the names, or one
        // whose camera was not found, is refused, and the caller leaves it unchanged.
        if (value < 1 || value > n || table[static_cast<size_t>(value - 1)] == -1)
            return false;
        result = table[static_cast<size_t>(value - 1)];
        return true;
    };
    KZelProperty index = switcher->CameraIndex;
    for (int s = 0; s < scene.GetSrcObjectCount(KZelAnimStack::ClassId); ++s) {
        KZelAnimStack* stack = KZelCheckedCast<KZelAnimStack>(scene.GetSrcObject(KZelAnimStack::ClassId, s));
        for (int l = 0; stack && l < stack->GetSrcObjectCount(KZelAnimLayer::ClassId); ++l) {
            KZelAnimLayer* layer = KZelCheckedCast<KZelAnimLayer>(stack->GetSrcObject(KZelAnimLayer::ClassId, l));
            KZelAnimCurveNode* curveNode = layer ? index.GetCurveNode(layer, false) : nullptr;
            // Layers where the index has no curve node or no channel are passed over.
            if (!curveNode || curveNode->GetChannelsCount() == 0)
                continue;
            // The first channel: the first child of the node's "d".
            KZelProperty channel = curveNode->FindProperty("d").GetChild();
            double value = 0.0;
            int result = 0;
            // The range is checked on the double before the cast, because converting a double that
            // does not fit an int is undefined. A fraction is cut off, so 2.7 is looked up as 2.
            if (channel.IsValid() && channel.Get(&value, eZelTypeDouble) && value >= 1.0 && value <= n &&
                mapped(static_cast<int>(value), result)) {
                const double stored = result;
                channel.Set(&stored, eZelTypeDouble, true);
            }
            KZelAnimCurve* curve = curveNode->GetCurve(0u, 0u);
            // Keys are translated in place, so this may run only once per read: with the table 2,
            // 1 a second pass would turn each index back.
            for (int k = 0; curve && k < curve->KeyGetCount(); ++k) {
                if (mapped(static_cast<int>(curve->KeyGetValue(k)), result))
                    curve->KeySetValue(k, static_cast<float>(result));
            }
        }
    }
}

} // namespace zelsdk_2012_0
