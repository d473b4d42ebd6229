// The version-7 writer's scene structure: "Model" records, the content of the node attributes
// that are not geometry (nulls, markers, skeletons, cameras, stereo cameras, camera
// switchers, lights), poses, selection nodes and sets, constraints with the description a
// character carries, control-set plugs and the records that are a version and properties.

#include "fileio/kzel.h"
#include "formats/native/kzelcharactersections.h"
#include "formats/native/kzelnativewriter.h"
#include "formats/native/kzelwriterzel7impl.h"
#include "io/kzelwriter.h"
#include "math/kzelmatrix.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcamerastereo.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelconstraint.h"
#include "scene/kzelnode.h"
#include "scene/kzelnodeattribute.h"
#include "scene/kzelpose.h"
#include "scene/kzelscene.h"
#include "scene/kzelselectionnode.h"
#include "scene/kzelselectionset.h"
#include "scene/kzelskeleton.h"

namespace zelsdk_2012_0 {

namespace {

// Fills the records of scene objects after their header. The content functions share one
// signature, so the writer can call them through the tables of its record families. Those for node
// attributes add to common content that is already written, while those for models, poses,
// selections, constraints and plugs call WriteObjectCommon themselves, between their own fields.
// They report a failure of that common content, whereas an attribute that no node holds, or an
// object of an unexpected class, just gets fewer fields and is no failure.
void WriteTypeFlags(KZel& zel, const KStringList& flags)
{
    zel.FieldWriteBegin("TypeFlags");
    for (int i = 0; i < flags.GetCount(); ++i)
        zel.FieldWriteC(flags.GetStringAt(i));
    zel.FieldWriteEnd();
}

/// The node form: the flags of the attribute's first node; nothing without one.
bool WriteNodeTypeFlags(KZel& zel, const KZelNodeAttribute& attribute)
{
    // An attribute shared by several nodes takes the flags of the first one. On false nothing has
    // been written, and the camera code then leaves out its other fields as well.
    const KZelNode* node = attribute.GetNode(0);
    if (!node)
        return false;
    WriteTypeFlags(zel, node->GetTypeFlags());
    return true;
}

// FieldWrite3D takes a pointer to doubles, so the components are copied to an array that lives
// until the call returns.
void Write3D(KZel& zel, const char* name, const zelVectorTemplate3<double>& value)
{
    const double values[3] = {value[0], value[1], value[2]};
    zel.FieldWrite3D(name, values);
}

// Serves single cameras and both eyes of a stereo camera. The flags are tried first, so a camera
// without a node returns before its first field and does not leave half a set behind.
bool WriteCamera(KZel& zel, KZelCamera& camera)
{
    if (!WriteNodeTypeFlags(zel, camera))
        return false;
    zel.FieldWriteI("GeometryVersion", 124);
    Write3D(zel, "Position", camera.Position.Get());
    Write3D(zel, "Up", camera.UpVector.Get());
    Write3D(zel, "LookAt", camera.InterestPosition.Get());
    zel.FieldWriteB("ShowInfoOnMoving", camera.ShowInfoOnMoving.Get());
    zel.FieldWriteB("ShowAudio", camera.ShowAudio.Get());
    Write3D(zel, "AudioColor", camera.AudioColor.Get());
    zel.FieldWriteD("CameraOrthoZoom", camera.OrthoZoom.Get());
    return true;
}

// ---------------------------------------------------------------------------------------
// Characters

void WriteCharacterDescription(KZel& zel, const KZelCharacter& character, const KZelScene* scene)
{
    // These three switches are constants, not values read from the character. What the character
    // itself holds comes from the helper called after them.
    zel.FieldWriteB("CHARACTERIZE", true);
    zel.FieldWriteB("LOCK_XFORM", false);
    zel.FieldWriteB("LOCK_PICK", false);
    KZelWriteCharacterDescription(zel, character, scene);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Models

bool KZel7ModelContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    // An object that is no node still gets its common content, but no version and no model fields.
    KZelNode* node = KZelCheckedCast<KZelNode>(&object);
    if (!node)
        return writer.WriteObjectCommon(object);
    KZel& zel = *writer.mZel;
    zel.FieldWriteI("Version", 232);
    // This object has to exist before WriteObjectCommon and last through it, so it is a named
    // local. An unnamed temporary would be destroyed at the end of its own statement.
    const KZelNodePropertiesFromPivots filed(*node);
    // The result is kept and returned at the end, because the remaining fields are written even if
    // the common content failed.
    const bool written = writer.WriteObjectCommon(*node);
    zel.FieldWriteB("MultiLayer", node->GetMultiLayer());
    zel.FieldWriteI("MultiTake", node->GetMultiTakeMode());
    KZelWriteShadingAndCulling(zel, node->GetShadingMode(), node->mCullingMode);
    return written;
}

// ---------------------------------------------------------------------------------------
// Node attributes: the content after their common content

bool KZel7NullContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    // An attribute supplies its own flags and an object of another class gets the plain word
    // "Null", so TypeFlags is present in both cases.
    KZelNodeAttribute* attribute = KZelCheckedCast<KZelNodeAttribute>(&object);
    if (attribute) {
        WriteTypeFlags(*writer.mZel, attribute->GetTypeFlags());
    } else {
        KStringList flags;
        flags.Add("Null");
        WriteTypeFlags(*writer.mZel, flags);
    }
    return true;
}

// The object is not looked at, so this content suits records whose object has no flags to ask for.
bool KZel7NullWithoutAttribute(KZelWriterZel7Impl& writer, KZelObject&)
{
    KStringList flags;
    flags.Add("Null");
    WriteTypeFlags(*writer.mZel, flags);
    return true;
}

// A marker that no node holds has no TypeFlags, and its content still counts as written.
bool KZel7MarkerContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    if (KZelNodeAttribute* attribute = KZelCheckedCast<KZelNodeAttribute>(&object))
        WriteNodeTypeFlags(*writer.mZel, *attribute);
    return true;
}

bool KZel7SkeletonContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    const KZelSkeleton* skeleton = KZelCheckedCast<KZelSkeleton>(&object);
    // The value -1 stands for an object that is no skeleton. It fails the range test below, which
    // thereby also guards the dereference of skeleton.
    const int type = skeleton ? skeleton->GetSkeletonType() : -1;
    // Types 0 to 3 get the flags of the node. A value such as 4 leaves them out without an error.
    if (type >= 0 && type <= 3)
        WriteNodeTypeFlags(*writer.mZel, *skeleton);
    return true;
}

bool KZel7CameraContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    // A camera that no node holds writes nothing more; the record stays whole.
    if (KZelCamera* camera = KZelCheckedCast<KZelCamera>(&object))
        WriteCamera(*writer.mZel, *camera);
    return true;
}

bool KZel7StereoCameraContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    KZelCameraStereo* stereo = KZelCheckedCast<KZelCameraStereo>(&object);
    KZel& zel = *writer.mZel;
    // Without a node the content ends here, before the version, the embedded file and the eyes.
    if (!stereo || !WriteNodeTypeFlags(zel, *stereo))
        return true;
    zel.FieldWriteI("Version", 100);
    if (writer.BoolOption("EMBEDDED", false)) {
        const KString file = stereo->PrecompFileName.Get();
        zel.FieldWriteBegin("PrecompFileContent");
        // The field is opened before the attempt and closed after it whatever the outcome. A
        // failure is recorded if a file name was set and no error stands yet (a negative id means
        // none), so an earlier error is not overwritten.
        const bool embedded = zel.FieldWriteEmbeddedFile(file, stereo->RelativePrecompFileName.Get());
        zel.FieldWriteEnd();
        // Only regular files are embedded: anything else is told, and the write goes on.
        if (!embedded && !file.IsEmpty() && writer.mError.GetLastErrorID() < 0)
            writer.mError.SetLastErrorID(KZelWriter::eUnidentifiedError);
    }
    // The left eye comes before the right one, and both write their camera fields straight into
    // this record. A missing eye, or one that no node holds, adds nothing.
    for (KZelCamera* eye : {stereo->GetLeftCamera(), stereo->GetRightCamera()}) {
        if (eye)
            WriteCamera(zel, *eye);
    }
    return true;
}

bool KZel7CameraSwitcherContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    const KZelCameraSwitcher* switcher = KZelCheckedCast<KZelCameraSwitcher>(&object);
    if (!switcher)
        return true;
    KZel& zel = *writer.mZel;
    zel.FieldWriteI("Version", 101);
    zel.FieldWriteS("Name", "Model::Camera Switcher");
    zel.FieldWriteI("CameraId", switcher->GetDefaultCameraIndex());
    zel.FieldWriteI("CameraName", 100);
    zel.FieldWriteBegin("CameraIndexName");
    for (unsigned int i = 0; i < switcher->GetCameraNameCount(); ++i) {
        // A null name becomes an empty string, so a name's place in the list stays equal to its
        // camera index: "A", null, "B" gives "A", "", "B".
        const char* name = switcher->GetCameraName(i);
        zel.FieldWriteS(name ? name : "");
    }
    zel.FieldWriteEnd();
    return true;
}

// The flag is fixed and not asked from a node, so a light that no node holds has TypeFlags too.
bool KZel7LightContent(KZelWriterZel7Impl& writer, KZelObject&)
{
    KZel& zel = *writer.mZel;
    KStringList flags;
    flags.Add("Light");
    WriteTypeFlags(zel, flags);
    zel.FieldWriteI("GeometryVersion", 124);
    return true;
}

// ---------------------------------------------------------------------------------------
// Poses, selections, constraints, plugs

bool KZel7PoseContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    KZelPose* pose = KZelCheckedCast<KZelPose>(&object);
    if (!pose)
        return writer.WriteObjectCommon(object);
    KZel& zel = *writer.mZel;
    // The test settles two things: the type word, and whether the entries below carry a "Local"
    // field.
    const bool bind = pose->IsBindPose();
    zel.FieldWriteS("Type", bind ? "BindPose" : "RestPose");
    zel.FieldWriteI("Version", 100);
    const bool written = writer.WriteObjectCommon(*pose);
    // The loop skips no entry, so this count equals the number of PoseNode blocks that follow. A
    // filter added to the loop would have to change the count too.
    zel.FieldWriteI("NbPoseNodes", pose->GetCount());
    for (int i = 0; i < pose->GetCount(); ++i) {
        zel.FieldWriteBegin("PoseNode");
        zel.FieldWriteBlockBegin();
        zel.FieldWriteLL("Node", writer.GetObjectId(pose->GetNode(i)));
        // The cast shows the matrix as 16 doubles in a row and picks the double overload of
        // WriteArrayField.
        writer.WriteArrayField("Matrix", 16, static_cast<const double*>(pose->GetMatrix(i)));
        if (!bind)
            zel.FieldWriteB("Local", pose->IsLocalMatrix(i));
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
    return written;
}

bool KZel7SelectionNodeContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    KZel& zel = *writer.mZel;
    // The number stands under the field name "SelectionNode" here, where a selection set uses
    // "Version".
    zel.FieldWriteI("SelectionNode", 100);
    const bool written = writer.WriteObjectCommon(object);
    KZelSelectionNode* node = KZelCheckedCast<KZelSelectionNode>(&object);
    if (!node)
        return written;
    KZelWriteSelectionNodeFields(zel, *node);
    return written;
}

bool KZel7SelectionSetContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    KZel& zel = *writer.mZel;
    zel.FieldWriteI("Version", 100);
    const bool written = writer.WriteObjectCommon(object);
    // The cast comes after the common content, so an object of another class keeps its version and
    // properties and lacks just the members.
    KZelSelectionSet* set = KZelCheckedCast<KZelSelectionSet>(&object);
    if (!set)
        return written;
    KZelWriteSelectionSetMembers(zel, *set);
    return written;
}

bool KZel7ConstraintContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    KZel& zel = *writer.mZel;
    zel.FieldWriteS("Type", object.GetTypeName());
    zel.FieldWriteI("MultiLayer", 0);
    const bool written = writer.WriteObjectCommon(object);
    KZelConstraint* constraint = KZelCheckedCast<KZelConstraint>(&object);
    // The type value and the class are both checked: a constraint that reports the character type
    // but is no KZelCharacter gets no description. The scene handed on is null when the written
    // document is no scene.
    if (constraint && constraint->GetConstraintType() == KZelConstraint::eConstraintCharacter) {
        if (const KZelCharacter* character = KZelCheckedCast<KZelCharacter>(constraint))
            WriteCharacterDescription(zel, *character, writer.mScene);
    }
    return written;
}

bool KZel7ControlSetPlugContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    KZel& zel = *writer.mZel;
    // The record opens with the same two fields as a constraint and then has nothing but its
    // common content.
    zel.FieldWriteS("Type", object.GetTypeName());
    zel.FieldWriteI("MultiLayer", 0);
    return writer.WriteObjectCommon(object);
}

// No cast is needed, as nothing beyond the version is special to the class. This lets one function
// serve several kinds of record.
bool KZel7VersionedContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    writer.mZel->FieldWriteI("Version", 100);
    return writer.WriteObjectCommon(object);
}

} // namespace zelsdk_2012_0
