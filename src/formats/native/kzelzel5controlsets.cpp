// Control sets of version-5 files: the block inside a character's section (before version 6)
// and the control-set plug objects of the version-6 layout.

#include "formats/native/kzelzel5characters.h"

#include "fileio/kzel.h"
#include "formats/native/kzelcharactersections.h"
#include "formats/native/kzelreaderzelimpl.h"
#include "formats/native/kzelzel5properties.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelcontrolsetplug.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

namespace zelsdk_2012_0 {

namespace {

// A control set has no "PROPS" and no "GAMEMODEPARENT".
const KZelCharacterGroupSection* const kGroupsEnd = kZelCharacterGroupSections + kZelControlSetGroupSectionCount;

/// Runs content inside every LINK block of the field's next instance.
template <typename Content>
void EachLink(KZel& zel, const char* name, Content&& content)
{
    // A field that is absent leaves everything untouched. Each begin that succeeds is paired with
    // its end, even when the block inside does not open; skipping an end would leave the reader
    // inside this field for the reads that follow.
    if (!zel.FieldReadBegin(name))
        return;
    if (zel.FieldReadBlockBegin()) {
        const int count = zel.FieldGetInstanceCount("LINK");
        for (int i = 0; i < count; ++i) {
            if (!zel.FieldReadBegin("LINK", i))
                continue;
            if (zel.FieldReadBlockBegin()) {
                content();
                zel.FieldReadBlockEnd();
            }
            zel.FieldReadEnd();
        }
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
}

// Needs the block that holds MODEL and NAME to be open already: a LINK of a group, or REFERENCE
// itself. A record with neither a found model nor a name is dropped, so the set keeps what it has
// for id. If MODEL finds nothing but NAME is "Hips", the link is stored with a null node and that
// name.
void ReadControlSetLinkRecord(KZelReaderZelImpl& reader, KZelControlSet& controlSet, ECharacterNodeId id)
{
    KZel& zel = *reader.mZel;
    KZelControlSetLink link;
    link.mNode = KZel5FindModel(reader, zel.FieldReadS("MODEL", ""));
    link.mName = zel.FieldReadS("NAME", "");
    if (link.mNode || !link.mName.IsEmpty())
        controlSet.SetControlSetLink(id, link);
}

// Works on one opened LINK of EFFECTOR. NAME, not the position of the LINK, picks the effector; a
// negative id or a model that is not found leaves the set unchanged.
void ReadEffectorRecord(KZelReaderZelImpl& reader, KZelControlSet& controlSet)
{
    KZel& zel = *reader.mZel;
    const EEffectorNodeId id = KZelControlSet::GetEffectorNodeId(zel.FieldReadS("NAME", "Unknown"));
    if (id < 0)
        return;
    KZelNode* node = KZel5FindModel(reader, zel.FieldReadS("MODEL", ""));
    if (!node)
        return;
    // An effector without a node answers nothing: it starts as a new one.
    KZelEffector effector;
    // Has to run before the node and the flags are assigned, since it fills the whole effector and
    // would overwrite them.
    controlSet.GetEffector(id, &effector);
    effector.mNode = node;
    // A flag absent keeps its value.
    auto flag = [&zel](const char* name, bool& value) { value = zel.FieldReadI(name, value ? 1 : 0) != 0; };
    // With SHOW absent and mShow true, the default passed is 1 and the flag stays true; a stored 0
    // clears it, and any other number sets it.
    flag("SHOW", effector.mShow);
    flag("TACTIVE", effector.mTActive);
    flag("RACTIVE", effector.mRActive);
    flag("CANDIDATE_TACTIVE", effector.mCandidateTActive);
    flag("CANDIDATE_RACTIVE", effector.mCandidateRActive);
    controlSet.SetEffector(id, effector);
}

// Auxiliary effectors carry a node and no flags, so there is no earlier state to fetch first.
void ReadAuxEffectorRecord(KZelReaderZelImpl& reader, KZelControlSet& controlSet)
{
    KZel& zel = *reader.mZel;
    const EEffectorNodeId id = KZelControlSet::GetEffectorNodeId(zel.FieldReadS("NAME", "Unknown"));
    if (id < 0)
        return;
    if (KZelNode* node = KZel5FindModel(reader, zel.FieldReadS("MODEL", "")))
        controlSet.SetEffectorAux(id, node, eEffectorSetAux1);
}

// False for a null node too, so callers may use the node without a further check once this holds.
bool InScene(const KZelNode* node, const KZelScene& scene) { return node && node->GetScene() == &scene; }

/// The link when it is used: its node lies in the scene, or it has a name.
bool UsedLink(const KZelControlSet& controlSet, ECharacterNodeId id, const KZelScene& scene, KZelControlSetLink& link)
{
    // The link is filled by the first call and only then examined. A link whose node lies outside
    // the scene still counts if it has a name; its record then holds NAME alone.
    return controlSet.GetControlSetLink(id, &link) && (InScene(link.mNode, scene) || !link.mName.IsEmpty());
}

// Can write nothing at all, for an element without a link or one with neither part to write.
// ReadControlSetLinkRecord ignores such an empty record, so it does no harm on reading.
void WriteControlSetLinkRecord(KZel& zel, const KZelControlSet& controlSet, ECharacterNodeId id,
                               const KZelScene& scene)
{
    KZelControlSetLink link;
    if (!controlSet.GetControlSetLink(id, &link))
        return;
    if (InScene(link.mNode, scene))
        zel.FieldWriteS("MODEL", link.mNode->GetNameWithNameSpacePrefix());
    if (!link.mName.IsEmpty())
        zel.FieldWriteS("NAME", link.mName);
}

// Runs content between the opening and closing calls, before returning, so lambdas that capture
// locals by reference are fine here.
template <typename Content>
void WriteBlock(KZel& zel, const char* name, Content&& content)
{
    zel.FieldWriteBegin(name);
    zel.FieldWriteBlockBegin();
    content();
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

template <typename Content>
void WriteLink(KZel& zel, Content&& content)
{
    WriteBlock(zel, "LINK", content);
}

} // namespace

// The caller opens and closes the block. Current values of the set serve as defaults, so an absent
// TYPE or lock field changes nothing.
void KZel5ReadControlSetBlock(KZelReaderZelImpl& reader, KZelControlSet& controlSet)
{
    KZel& zel = *reader.mZel;
    controlSet.SetType(static_cast<KZelControlSet::EType>(zel.FieldReadI("TYPE", controlSet.GetType())));
    controlSet.SetLockTransform(zel.FieldReadI("LOCK_XFORM", controlSet.GetLockTransform() ? 1 : 0) != 0);
    controlSet.SetLock3DPick(zel.FieldReadI("LOCK_PICK", controlSet.GetLock3DPick() ? 1 : 0) != 0);
    // REFERENCE holds its record directly, without the LINK level that the groups have.
    if (zel.FieldReadBegin("REFERENCE")) {
        if (zel.FieldReadBlockBegin()) {
            ReadControlSetLinkRecord(reader, controlSet, eCharacterReference);
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }
    for (const KZelCharacterGroupSection* group = kZelCharacterGroupSections; group != kGroupsEnd; ++group) {
        if (!zel.FieldReadBegin(group->mField))
            continue;
        if (zel.FieldReadBlockBegin()) {
            KZel5ReadLinkGroup(zel, group->mId,
                               [&](ECharacterNodeId id) { ReadControlSetLinkRecord(reader, controlSet, id); });
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }
    EachLink(zel, "EFFECTOR", [&] { ReadEffectorRecord(reader, controlSet); });
    EachLink(zel, "EFFECTOR_AUX1", [&] { ReadAuxEffectorRecord(reader, controlSet); });
}

// Mirrors KZel5ReadControlSetBlock field for field. writeAll affects only the link groups;
// effectors are written only when their node lies in the scene.
void KZel5WriteControlSetBlock(KZel& zel, const KZelControlSet& controlSet, const KZelScene& scene, bool writeAll)
{
    zel.FieldWriteI("TYPE", controlSet.GetType());
    zel.FieldWriteI("LOCK_XFORM", controlSet.GetLockTransform() ? 1 : 0);
    zel.FieldWriteI("LOCK_PICK", controlSet.GetLock3DPick() ? 1 : 0);
    // Written even when the set has no reference link; the block is then empty.
    WriteBlock(zel, "REFERENCE", [&] { WriteControlSetLinkRecord(zel, controlSet, eCharacterReference, scene); });
    for (const KZelCharacterGroupSection* group = kZelCharacterGroupSections; group != kGroupsEnd; ++group) {
        WriteBlock(zel, group->mField, [&] {
            KZel5WriteLinkGroup(
                zel, group->mId, writeAll,
                [&](ECharacterNodeId id) {
                    // Only receives the answer for the test; the record callback fetches the link
                    // again.
                    KZelControlSetLink link;
                    return UsedLink(controlSet, id, scene, link);
                },
                [&](ECharacterNodeId id, bool) { WriteControlSetLinkRecord(zel, controlSet, id, scene); });
        });
    }
    WriteBlock(zel, "EFFECTOR", [&] {
        // Effectors that are left out leave no gap: if only ids 0 and 3 qualify, two LINK blocks
        // follow each other, and the reader recovers the ids from NAME.
        for (int i = 0; i < KZelControlSet::kEffectorCount; ++i) {
            const EEffectorNodeId id = static_cast<EEffectorNodeId>(i);
            KZelEffector effector;
            if (!controlSet.GetEffector(id, &effector) || !InScene(effector.mNode, scene))
                continue;
            WriteLink(zel, [&] {
                zel.FieldWriteS("NAME", KZelControlSet::GetEffectorNodeName(id));
                zel.FieldWriteS("MODEL", effector.mNode->GetNameWithNameSpacePrefix());
                zel.FieldWriteI("SHOW", effector.mShow ? 1 : 0);
                zel.FieldWriteI("TACTIVE", effector.mTActive ? 1 : 0);
                zel.FieldWriteI("RACTIVE", effector.mRActive ? 1 : 0);
                zel.FieldWriteI("CANDIDATE_TACTIVE", effector.mCandidateTActive ? 1 : 0);
                zel.FieldWriteI("CANDIDATE_RACTIVE", effector.mCandidateRActive ? 1 : 0);
            });
        }
    });
    WriteBlock(zel, "EFFECTOR_AUX1", [&] {
        for (int i = 0; i < KZelControlSet::kEffectorCount; ++i) {
            const EEffectorNodeId id = static_cast<EEffectorNodeId>(i);
            KZelNode* node = nullptr;
            // The scene test also guarantees a non-null node for the name written below.
            if (!controlSet.GetEffectorAux(id, &node, eEffectorSetAux1) || !InScene(node, scene))
                continue;
            WriteLink(zel, [&] {
                zel.FieldWriteS("NAME", KZelControlSet::GetEffectorNodeName(id));
                zel.FieldWriteS("MODEL", node->GetNameWithNameSpacePrefix());
            });
        }
    });
}

bool KZel5ReadControlSetPlugObject(KZelReaderZelImpl& reader, const KZel5ObjectField& field)
{
    KZel& zel = *reader.mZel;
    KZelScene* scene = reader.mScene;
    // The scene is tested first, so a missing one returns before any block is opened.
    if (!scene || !zel.FieldReadBlockBegin())
        return false;
    // A negative index means no plug was created; the block is still closed below and the result
    // is false.
    const int index = scene->CreateControlSetPlug(field.mName.Buffer());
    KZelControlSetPlug* plug = index >= 0 ? scene->GetControlSetPlug(index) : nullptr;
    if (plug) {
        // "Version" says nothing the plug keeps.
        KZel5ReadPropertyBlock(zel, *plug);
        // Registered under the object's full name, as constraints are, so that it can be looked up
        // by that name.
        reader.mObjectMap.Insert(field.mFullName, plug);
    }
    zel.FieldReadBlockEnd();
    return plug != nullptr;
}

} // namespace zelsdk_2012_0
