// The version-6 writer's constraints and characters, bind and rest poses, selection nodes
// and sets, and the records that are their version and properties: collections,
// sub-documents, containers (with their embedded templates), generic nodes and control-set
// plugs.

#include "core/karraytemplate.h"
#include "fileio/kzel.h"
#include "formats/native/kzelcharactersections.h"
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

static_assert(eCharacterReference == 67 && eCharacterLeftFloorContact == 68 && eCharacterRightFloorContact == 69 &&
                  eCharacterLeftHandFloorContact == 88 && eCharacterRightHandFloorContact == 89,
              "the character slots the file names");

/// The x, y and z fields of an offset, each a double.
void WriteOffset(KZel& zel, const char* prefix, KZelVector4 value, const KZelProperty& property)
{
    // The offset property, when the link carries one, has the last word.
    if (property.IsValid()) {
        zelVectorTemplate3<double> read;
        if (property.Get(&read, eZelTypeDouble3))
            value.Set(read[0], read[1], read[2], value[3]);
    }
    const char* const axes[] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i)
        zel.FieldWriteD((KString(prefix) + axes[i]).Buffer(), value[i]);
}

/// The link of the slot, when it is written: its node lies in the scene, or it has a name.
bool WrittenLink(const KZelCharacter& character, ECharacterNodeId id, const KZelScene* scene, KZelCharacterLink& link)
{
    if (!character.GetCharacterLink(id, &link))
        return false;
    return (link.mNode && link.mNode->GetScene() == scene) || !link.mName.IsEmpty();
}

void WriteLinkRecord(KZel& zel, const KZelCharacterLink& link)
{
    if (!link.mName.IsEmpty())
        zel.FieldWriteS("NAME", link.mName);
    WriteOffset(zel, "TOFFSET", link.mOffsetT, link.mPropertyOffsetT);
    WriteOffset(zel, "ROFFSET", link.mOffsetR, link.mPropertyOffsetR);
    WriteOffset(zel, "SOFFSET", link.mOffsetS, link.mPropertyOffsetS);
    WriteOffset(zel, "PARENTROFFSET", link.mParentROffset, link.mPropertyParentOffsetR);
    if (link.mHasRotSpace)
        KZelWriteCharacterRotationSpace(zel, link);
}

/// A block holding the slot's link record, empty when the link is not written.
void WriteSlot(KZel& zel, const char* name, const KZelCharacter& character, ECharacterNodeId id,
               const KZelScene* scene)
{
    zel.FieldWriteBegin(name);
    zel.FieldWriteBlockBegin();
    KZelCharacterLink link;
    if (WrittenLink(character, id, scene, link))
        WriteLinkRecord(zel, link);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

void WriteGroup(KZel& zel, const char* name, const KZelCharacter& character, ECharacterGroupId group,
                const KZelScene* scene)
{
    zel.FieldWriteBegin(name);
    zel.FieldWriteBlockBegin();
    for (int i = 0; i < KZelCharacter::GetCharacterGroupCount(group); ++i) {
        const ECharacterNodeId id = KZelCharacter::GetCharacterGroupElementByIndex(group, i);
        KZelCharacterLink link;
        if (!WrittenLink(character, id, scene, link))
            continue;
        zel.FieldWriteBegin("LINK");
        zel.FieldWriteS(KZelCharacter::GetCharacterGroupNameByIndex(group, i));
        zel.FieldWriteBlockBegin();
        WriteLinkRecord(zel, link);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

void WriteCharacterFields(KZel& zel, const KZelCharacter& character, const KZelScene* scene)
{
    zel.FieldWriteB("CHARACTERIZE", character.Characterize.Get());
    zel.FieldWriteB("LOCK_XFORM", character.LockXForm.Get());
    zel.FieldWriteB("LOCK_PICK", character.LockPick.Get());
    for (const KZelCharacterSlotSection& slot : kZelCharacterSlotSections)
        WriteSlot(zel, slot.mField, character, slot.mId, scene);
    // Group 8 has no block.
    for (const KZelCharacterGroupSection& group : kZelCharacterGroupSections)
        WriteGroup(zel, group.mField, character, group.mId, scene);
}

void WriteIndexArray(KZel& zel, const char* name, const KArrayTemplate<int>& indices)
{
    if (indices.GetCount() <= 0)
        return;
    zel.FieldWriteBegin(name);
    for (int i = 0; i < indices.GetCount(); ++i)
        zel.FieldWriteI(indices[i]);
    zel.FieldWriteEnd();
}

} // namespace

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
    const KZelCharacter* character = constraint->GetConstraintType() == KZelConstraint::eConstraintCharacter
                                         ? KZelCheckedCast<KZelCharacter>(constraint)
                                         : nullptr;
    if (character)
        WriteCharacterFields(zel, *character, mScene);
    const KZelConstraintParent* parent = constraint->GetConstraintType() == KZelConstraint::eConstraintParent
                                             ? KZelCheckedCast<KZelConstraintParent>(constraint)
                                             : nullptr;
    if (const KZelObject* source = parent ? parent->GetConstraintSource(0) : nullptr) {
        zel.FieldWriteI("Version", 101);
        const KZelVector4 rotation = parent->GetRotationOffset(source);
        const KZelVector4 translation = parent->GetTranslationOffset(source);
        const double offset[9] = {rotation[0], rotation[1], rotation[2], translation[0], translation[1],
                                  translation[2], 0.0, 0.0, 0.0};
        zel.FieldWriteDn("Offset", offset, 9);
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return header;
}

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
    zel.FieldWriteI("NbPoseNodes", pose->GetCount());
    for (int i = 0; i < pose->GetCount(); ++i) {
        zel.FieldWriteBegin("PoseNode");
        zel.FieldWriteBlockBegin();
        zel.FieldWriteS("Node", KZelSdkManager::PrefixName("Model::", pose->GetNodeName(i).GetCurrentName()));
        zel.FieldWriteDn("Matrix", static_cast<const double*>(pose->GetMatrix(i)), 16);
        if (!bind)
            zel.FieldWriteB("Local", pose->IsLocalMatrix(i));
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return header;
}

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
    const KZelObject* selected = node->GetSrcObject(KZelObject::ClassId, 0);
    zel.FieldWriteS("Node", KString("Model::") + (selected ? selected->GetName() : node->GetName()));
    zel.FieldWriteB("IsTheNodeInSet", node->mIsTheNodeInSet);
    WriteIndexArray(zel, "VertexIndexArray", node->mVertexIndices);
    WriteIndexArray(zel, "EdgeIndexArray", node->mEdgeIndices);
    WriteIndexArray(zel, "PolygonIndexArray", node->mPolygonIndices);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return header;
}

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
    zel.FieldWriteI("NbMembers", set->GetSrcObjectCount());
    KArrayTemplate<KZelSelectionNode*> nodes;
    KArrayTemplate<KZelObject*> objects;
    set->GetSelectionNodesAndDirectObjects(nodes, objects);
    for (int i = 0; i < nodes.GetCount(); ++i)
        zel.FieldWriteS("Member", KString("SelectionNode::") + nodes[i]->GetName());
    for (int i = 0; i < objects.GetCount(); ++i)
        zel.FieldWriteS("Member", KString("Model::") + objects[i]->GetName());
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return header;
}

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
        auto embed = [&](const KString& path) {
            zel.FieldWriteBegin("Content");
            embedded = zel.FieldWriteEmbeddedFile(path, path);
            zel.FieldWriteEnd();
            if (!embedded)
                EmbeddingFailed(path.Buffer(), false);
        };
        embed(container->TemplatePath.Get());
        if (const KZelContainerTemplate* containerTemplate = container->GetContainerTemplate()) {
            for (int j = 0; j < containerTemplate->GetExtendTemplateCount(); ++j) {
                const char* path = containerTemplate->GetExtendTemplatePathAt(static_cast<unsigned int>(j));
                embed(KString(path ? path : ""));
            }
        }
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return embedded;
}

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
