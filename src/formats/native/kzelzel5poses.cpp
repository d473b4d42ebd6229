// Poses of version-5 files: character, bind and rest poses as "Pose" fields of the
// "SceneGenericPersistence" section (which also carries the document information), or as
// "Pose" objects of the version-6 layout.

#include "core/kzelmemoryallocator.h"
#include "fileio/kzel.h"
#include "formats/native/kzelreaderzelimpl.h"
#include "formats/native/kzelwriterzelimpl.h"
#include "formats/native/kzelzel5rigging.h"
#include "formats/native/kzelzel5sections.h"
#include "math/kzelmatrix.h"
#include "scene/kzelcharacterpose.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelnode.h"
#include "scene/kzelpose.h"
#include "scene/kzelscene.h"

namespace zelsdk_2012_0 {

namespace {

constexpr char kModelPrefix[] = "Model::";

/// The object the map holds under the name; failing that, under the name with its prefix
/// taken off or put on. The older layout keeps models under their plain names while written
/// poses name them with their prefix, and hand-made files may do either.
KZelObject* FindPoseNode(KZelReaderZelImpl& reader, const KString& name)
{
    auto find = [&reader](const KString& key) -> KZelObject* {
        const auto* record = reader.mObjectMap.Find(key);
        return record ? record->GetValue() : nullptr;
    };
    if (KZelObject* object = find(name))
        return object;
    const KString stripped = KZelObject::StripPrefix(name.Buffer());
    if (stripped != name)
        return find(stripped);
    return name.IsEmpty() ? nullptr : find(KString(kModelPrefix) + name);
}

/// A bind or rest pose of that name from the open block, added to the scene; nothing when the
/// pose cannot be made.
void ReadBindOrRestPose(KZelReaderZelImpl& reader, const KString& name, bool isBindPose)
{
    KZelPose* pose = KZelPose::Create(&reader.mManager, name.Buffer());
    if (!pose)
        return;
    pose->SetIsBindPose(isBindPose);
    KZel5ReadPoseNodes(reader, *pose, isBindPose);
    if (!reader.mScene->AddPose(pose))
        pose->Destroy();
}

/// A character pose of that name whose scene is the embedded document at the engine's place;
/// removed again when the document cannot be read.
void ReadCharacterPose(KZelReaderZelImpl& reader, const KString& name)
{
    KZelScene& scene = *reader.mScene;
    const int index = scene.CreateCharacterPose(name.Buffer());
    if (index < 0)
        return;
    KZelCharacterPose* pose = scene.GetCharacterPose(index);
    KZelNode* root = pose ? pose->GetRootNode() : nullptr;
    KZelScene* poseScene = root ? root->GetScene() : nullptr;
    if (!poseScene || !reader.ReadEmbeddedDocument(*poseScene))
        scene.DestroyCharacterPose(index);
}

/// Every "Pose" field of the open section; character poses only when characterPoses.
void ReadPoses(KZelReaderZelImpl& reader, bool characterPoses)
{
    KZel& zel = *reader.mZel;
    const int count = zel.FieldGetInstanceCount("Pose");
    for (int i = 0; i < count; ++i) {
        if (!zel.FieldReadBegin("Pose"))
            break;
        const KString name = KZelObject::StripPrefix(zel.FieldReadS());
        if (zel.FieldReadBlockBegin()) {
            const KString type(zel.FieldReadS("Type", ""));
            if (type == "CharacterPose") {
                if (characterPoses && zel.FieldReadBegin("PoseScene")) {
                    if (zel.FieldReadBlockBegin()) {
                        ReadCharacterPose(reader, name);
                        zel.FieldReadBlockEnd();
                    }
                    zel.FieldReadEnd();
                }
            } else if (type == "BindPose" || type == "RestPose") {
                ReadBindOrRestPose(reader, name, type == "BindPose");
            }
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }
}

void WritePoseNodes(KZel& zel, KZelPose& pose)
{
    const bool rest = !pose.IsBindPose();
    int count = 0;
    for (int i = 0; i < pose.GetCount(); ++i)
        count += pose.GetNode(i) ? 1 : 0;
    zel.FieldWriteI("NbPoseNodes", count);
    for (int i = 0; i < pose.GetCount(); ++i) {
        KZelNode* node = pose.GetNode(i);
        if (!node)
            continue;
        zel.FieldWriteBegin("PoseNode");
        zel.FieldWriteBlockBegin();
        zel.FieldWriteS("Node", node->GetNameWithNameSpacePrefix());
        zel.FieldWriteDn("Matrix", static_cast<const double*>(pose.GetMatrix(i)), 16);
        if (rest)
            zel.FieldWriteB("Local", pose.IsLocalMatrix(i));
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
}

void WriteCharacterPoses(KZelWriterZelImpl& writer, KZelScene& scene)
{
    KZel& zel = *writer.mZel;
    for (int i = 0; i < scene.GetCharacterPoseCount(); ++i) {
        KZelCharacterPose* pose = scene.GetCharacterPose(i);
        if (!pose)
            continue;
        zel.FieldWriteBegin("Pose");
        zel.FieldWriteS(pose->GetNameWithNameSpacePrefix());
        zel.FieldWriteBlockBegin();
        zel.FieldWriteS("Type", "CharacterPose");
        zel.FieldWriteBegin("PoseScene");
        zel.FieldWriteBlockBegin();
        writer.WriteEmbeddedDocument(*pose);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
}

void WriteBindAndRestPoses(KZel& zel, KZelScene& scene)
{
    for (int i = 0; i < scene.GetPoseCount(); ++i) {
        KZelPose* pose = scene.GetPose(i);
        if (!pose)
            continue;
        zel.FieldWriteBegin("Pose");
        zel.FieldWriteS(pose->GetNameWithNameSpacePrefix());
        zel.FieldWriteBlockBegin();
        zel.FieldWriteS("Type", pose->IsBindPose() ? "BindPose" : "RestPose");
        WritePoseNodes(zel, *pose);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
}

} // namespace

bool KZel5ReadPoseNodes(KZelReaderZelImpl& reader, KZelPose& pose, bool isBindPose)
{
    KZel& zel = *reader.mZel;
    const int count = zel.FieldReadI("NbPoseNodes", 0);
    // Once no "PoseNode" is left the remaining turns do nothing: a count larger than the
    // blocks ends with them.
    for (int i = 0; i < count && zel.FieldReadBegin("PoseNode"); ++i) {
        if (zel.FieldReadBlockBegin()) {
            const KString name(zel.FieldReadS("Node", ""));
            KZelMatrix matrix;
            if (zel.FieldReadBegin("Matrix")) {
                zel.FieldReadDn(&matrix.Double44()[0][0], 16);
                zel.FieldReadEnd();
            }
            const bool local = !isBindPose && zel.FieldReadI("Local", 0) != 0;
            if (KZelNode* node = KZelCheckedCast<KZelNode>(FindPoseNode(reader, name)))
                pose.Add(node, matrix, local, true);
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }
    return true;
}

bool KZel5ReadSceneGenericPersistence(KZelReaderZelImpl& reader)
{
    KZel& zel = *reader.mZel;
    if (!zel.FieldReadBegin("SceneGenericPersistence"))
        return true;
    if (zel.FieldReadBlockBegin()) {
        ReadPoses(reader, reader.BoolOption("Character", true));
        // A section without information leaves what the scene has (a version-6-layout
        // "SceneInfo" object read before).
        if (KZelDocumentInfo* info = reader.ReadSceneInfo())
            reader.mScene->SetDocumentInfo(info);
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
    return true;
}

bool KZel5ReadPoseObject(KZelReaderZelImpl& reader, const KZel5ObjectField& field)
{
    KZel& zel = *reader.mZel;
    if (!zel.FieldReadBlockBegin())
        return false;
    // Kept by the scene only: no connection names a pose.
    ReadBindOrRestPose(reader, field.mName, field.mSubType == "BindPose");
    zel.FieldReadBlockEnd();
    return true;
}

bool KZel5WriteSceneGenericPersistence(KZelWriterZelImpl& writer, KZelScene& scene)
{
    const bool characterPoses = writer.BoolOption("Character", true) && scene.GetCharacterPoseCount() > 0;
    KZelDocumentInfo* info = scene.GetDocumentInfo();
    if (scene.GetPoseCount() == 0 && !info && !characterPoses)
        return true;
    KZel& zel = *writer.mZel;
    zel.FieldWriteBegin("SceneGenericPersistence");
    zel.FieldWriteBlockBegin();
    if (characterPoses)
        WriteCharacterPoses(writer, scene);
    WriteBindAndRestPoses(zel, scene);
    KZel5WriteSceneInfo(zel, info);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return true;
}

} // namespace zelsdk_2012_0
