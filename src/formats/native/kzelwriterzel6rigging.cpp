// The version-6 writer's constraints and characters, bind and rest poses, selection nodes
// and sets, and the records that are their version and properties: collections,
// sub-documents, containers (with their embedded templates), generic nodes and control-set
// plugs.

#include "fileio/kzel.h"
#include "formats/native/kzelcharactersections.h"
#include "formats/native/kzelnativewriter.h"
#include "formats/native/kzelwriterzel6impl.h"
#include "manager/kzelsdkmanager.h"
#include "math/kzelmatrix.h"
#include "scene/kname.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelconstraint.h"
#include "scene/kzelconstraintparent.h"
#include "scene/kzelcontainer.h"
#include "scene/kzelcontainertemplate.h"
#include "scene/kzelnode.h"
#include "scene/kzelpose.h"
#include "scene/kzelscene.h"
#include "scene/kzelselectionnode.h"
#include "scene/kzelselectionset.h"

namespace zelsdk_2012_0 {

namespace {

// Adds the character's own fields to a constraint block that is already open; WriteConstraint
// opens and closes it.
void WriteCharacterFields(KZel& zel, const KZelCharacter& character, const KZelScene* scene)
{
    zel.FieldWriteB("CHARACTERIZE", character.Characterize.Get());
    zel.FieldWriteB("LOCK_XFORM", character.LockXForm.Get());
    zel.FieldWriteB("LOCK_PICK", character.LockPick.Get());
    KZelWriteCharacterDescription(zel, character, scene);
}

} // namespace

// Writes any constraint as type and properties, then adds extra fields for characters and parent
// constraints. A wrong object returns false before anything is written. Later the result is that
// of the header: false means a reference could not be named, though the record is still complete.
bool KZelWriterZel6Impl::WriteConstraint(KZelObject& object)
{
    KZelConstraint* constraint = KZelCheckedCast<KZelConstraint>(&object);
    if (!constraint)
        return false;
    KZel& zel = *mZel;
    const bool header = WriteObjectHeader(*constraint, "Constraint");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteC("Type", constraint->GetTypeName());
    zel.FieldWriteI("MultiLayer", 0);
    WriteObjectProperties(*constraint);
    // The constraint type is tested before the cast, so each of the two special cases is a null
    // pointer for other constraints and its fields drop out.
    const KZelCharacter* character = constraint->GetConstraintType() == KZelConstraint::eConstraintCharacter
                                         ? KZelCheckedCast<KZelCharacter>(constraint)
                                         : nullptr;
    if (character)
        WriteCharacterFields(zel, *character, mScene);
    const KZelConstraintParent* parent = constraint->GetConstraintType() == KZelConstraint::eConstraintParent
                                             ? KZelCheckedCast<KZelConstraintParent>(constraint)
                                             : nullptr;
    // Only the first source gives an offset. A parent constraint without sources writes neither
    // "Version" nor "Offset".
    if (const KZelObject* source = parent ? parent->GetConstraintSource(0) : nullptr) {
        zel.FieldWriteI("Version", 101);
        const KZelVector4 rotation = parent->GetRotationOffset(source);
        const KZelVector4 translation = parent->GetTranslationOffset(source);
        // Rotation comes first, then translation, then three constant zeros; the fourth component
        // of both vectors is dropped. Rotation (0, 90, 0) with translation (1, 2, 3) gives 0, 90,
        // 0, 1, 2, 3, 0, 0, 0.
        const double offset[9] = {rotation[0], rotation[1], rotation[2], translation[0], translation[1],
                                  translation[2], 0.0, 0.0, 0.0};
        zel.FieldWriteDn("Offset", offset, 9);
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return header;
}

// Writes a bind or rest pose as a count followed by one "PoseNode" block per entry. As with
// constraints, a failed cast writes nothing and the result is the header's.
bool KZelWriterZel6Impl::WritePose(KZelObject& object)
{
    KZelPose* pose = KZelCheckedCast<KZelPose>(&object);
    if (!pose)
        return false;
    KZel& zel = *mZel;
    const bool header = WriteObjectHeader(*pose, "Pose");
    zel.FieldWriteBlockBegin();
    const bool bind = pose->IsBindPose();
    zel.FieldWriteC("Type", bind ? "BindPose" : "RestPose");
    zel.FieldWriteI("Version", 100);
    WriteObjectProperties(*pose);
    // Taken from the same GetCount that bounds the loop, so the number always agrees with the
    // blocks that follow.
    zel.FieldWriteI("NbPoseNodes", pose->GetCount());
    for (int i = 0; i < pose->GetCount(); ++i) {
        zel.FieldWriteBegin("PoseNode");
        zel.FieldWriteBlockBegin();
        // A pose refers to its node by name, not by connection. The "Model::" prefix marks the
        // name as that of a model record, so "Arm" is written as "Model::Arm".
        zel.FieldWriteS("Node", KZelSdkManager::PrefixName("Model::", pose->GetNodeName(i).GetCurrentName()));
        // The matrix is passed as a plain run of 16 doubles.
        zel.FieldWriteDn("Matrix", static_cast<const double*>(pose->GetMatrix(i)), 16);
        // Just a rest pose says whether each matrix is local; a bind pose leaves the field out.
        if (!bind)
            zel.FieldWriteB("Local", pose->IsLocalMatrix(i));
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return header;
}

// Version and properties come first, then KZelWriteSelectionNodeFields adds the selection itself
// inside the same block.
bool KZelWriterZel6Impl::WriteSelectionNode(KZelObject& object)
{
    KZelSelectionNode* node = KZelCheckedCast<KZelSelectionNode>(&object);
    if (!node)
        return false;
    KZel& zel = *mZel;
    const bool header = WriteObjectHeader(*node, "SelectionNode");
    zel.FieldWriteBlockBegin();
    // The version under the name "SelectionNode", as the format has it.
    zel.FieldWriteI("SelectionNode", 100);
    WriteObjectProperties(*node);
    KZelWriteSelectionNodeFields(zel, *node);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return header;
}

// The record kind is "Collection", not the class's own name. The members follow the properties,
// inside the block.
bool KZelWriterZel6Impl::WriteSelectionSet(KZelObject& object)
{
    KZelSelectionSet* set = KZelCheckedCast<KZelSelectionSet>(&object);
    if (!set)
        return false;
    KZel& zel = *mZel;
    const bool header = WriteObjectHeader(*set, "Collection");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Version", 100);
    WriteObjectProperties(*set);
    KZelWriteSelectionSetMembers(zel, *set);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return header;
}

// Serves the kinds that need no more than version and properties. The kind must not be null:
// WriteObjectHeader would then open no field, while the block and the field end would still be
// written here.
bool KZelWriterZel6Impl::WriteVersionedRecord(KZelObject& object, const char* kind)
{
    KZel& zel = *mZel;
    const bool header = WriteObjectHeader(object, kind);
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Version", 100);
    WriteObjectProperties(object);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return header;
}

// Writes version and properties and, when embedding is on, the template files. Without embedding
// the record has no "Content" field and the function returns true. The header's result is not
// passed on, unlike in the other record writers here.
bool KZelWriterZel6Impl::WriteContainer(KZelObject& object)
{
    KZelContainer* container = KZelCheckedCast<KZelContainer>(&object);
    if (!container)
        return false;
    KZel& zel = *mZel;
    WriteObjectHeader(*container, "Container");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Version", 100);
    WriteObjectProperties(*container);
    bool embedded = true;
    if (Embedding()) {
        // Each path gets a "Content" field of its own, which is closed before a failure is
        // reported, so a file that cannot be embedded does not leave the record open.
        auto embed = [&](const KString& path) {
            zel.FieldWriteBegin("Content");
            embedded = zel.FieldWriteEmbeddedFile(path, path);
            zel.FieldWriteEnd();
            if (!embedded)
                EmbeddingFailed(path.Buffer(), false);
        };
        embed(container->TemplatePath.Get());
        // The container's own template path goes first, then the extension templates in index
        // order. A container without a template object embeds only the first.
        if (const KZelContainerTemplate* containerTemplate = container->GetContainerTemplate()) {
            for (int j = 0; j < containerTemplate->GetExtendTemplateCount(); ++j) {
                const char* path = containerTemplate->GetExtendTemplatePathAt(static_cast<unsigned int>(j));
                // A null path is turned into an empty text before the KString is made; it still
                // gets its "Content" field.
                embed(KString(path ? path : ""));
            }
        }
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return embedded;
}

// Has the same opening as a constraint: the type name appears in the header and again as "Type",
// and "MultiLayer" is a constant 0. The result is the header's.
bool KZelWriterZel6Impl::WriteControlSetPlug(KZelObject& plug)
{
    KZel& zel = *mZel;
    const bool header = WriteObjectHeader(plug, "ControlSetPlug");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteC("Type", plug.GetTypeName());
    zel.FieldWriteI("MultiLayer", 0);
    WriteObjectProperties(plug);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return header;
}

} // namespace zelsdk_2012_0
