// Characters of version-5 files: their link records, LINK groups and solver parameters. The
// control set inside a character is in kzelzel5controlsets.cpp.

#include "formats/native/kzelzel5characters.h"

#include "fileio/kzel.h"
#include "formats/native/kzelcharactersections.h"
#include "formats/native/kzelreaderzelimpl.h"
#include "formats/native/kzelwriterzelimpl.h"
#include "formats/native/kzelzel5properties.h"
#include "io/kzelreader.h"
#include "object/kzelproperty.h"
#include "object/zeltypes.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelcontrolsetplug.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <cmath>
#include <string>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// Carries characters between version-5 records and the scene's character objects. Reading goes
// from the CHARACTER blocks through ReadCharacterBlock, which hands slots and group elements to
// ReadCharacterLinkRecord and PARAM records to the solver properties. A character's input is only
// noted while its block is read, connected once all the blocks are done, and then checked for
// cycles. Writing produces the same nesting from WriteCharacterBlock down. All of it shares one
// cursor in the KZel object, so a field or block that was opened must be closed on every path
// before the next is looked up.
constexpr int kLastFileVersion = 4000;

/// Runs content inside the block of the field's next instance, when it has one; false when
/// the field is absent.
template <typename Content>
bool InBlock(KZel& zel, const char* name, Content&& content)
{
    if (!zel.FieldReadBegin(name))
        return false;
    if (zel.FieldReadBlockBegin()) {
        content();
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
    // True also for a field that has no block and so ran no content: callers that try a second
    // field name do so only when the first is absent.
    return true;
}

void ReadCharacterLinkRecord(KZelReaderZelImpl& reader, KZelCharacter& character, ECharacterNodeId id)
{
    KZel& zel = *reader.mZel;
    // Starts from a default link, so whatever the record leaves out takes its default rather than
    // a value from the character's earlier link. The cursor must already stand inside the slot's
    // or LINK's block.
    KZelCharacterLink link;
    // The version-6 layout gives the node through the connections.
    if (zel.IsBeforeVersion6())
        link.mNode = KZel5FindModel(reader, zel.FieldReadS("MODEL", ""));
    const KString name(zel.FieldReadS("NAME", ""));
    if (!name.IsEmpty())
        link.mName = name;
    KZelReadCharacterLinkOffsets(zel, link);
    KZelReadCharacterRotationSpace(zel, link);
    character.SetCharacterLink(id, link, true);
}

void ReadFilterSetRecords(KZel& zel, KZelCharacter& character)
{
    const int count = zel.FieldGetInstanceCount("PARAM");
    for (int i = 0; i < count; ++i) {
        // Begun without an index, so each pass takes the next PARAM. The skips below must
        // therefore leave the field closed when it was opened.
        if (!zel.FieldReadBegin("PARAM"))
            continue;
        if (!zel.FieldReadBlockBegin()) {
            zel.FieldReadEnd();
            continue;
        }
        const KString solverName(zel.FieldReadS("NAME", "PARAM"));
        const int mode = zel.FieldReadI("MODE", 0);
        const double value = zel.FieldReadD("VALUE", 0.0);
        // "VALUE0" wins and "VALUE" is the fallback: a record with only VALUE 5 gives 5, one with
        // both VALUE 5 and VALUE0 7 gives 7, and one with neither gives 0.
        const double value0 = zel.FieldReadD("VALUE0", value);
        const double minimum = zel.FieldReadD("MIN", 0.0);
        const double maximum = zel.FieldReadD("MAX", 0.0);
        zel.FieldReadBlockEnd();
        zel.FieldReadEnd();

        const char* valueName = nullptr;
        const char* modeName = nullptr;
        kCharacterPropertyUnit unit = eCharacterUnitNone;
        int element = -1;
        // Translates the solver's name into the names of a value property and a mode property. A
        // name left null yields an invalid property below, and that half of the record is ignored.
        KZelCharacter::GetKZelCharacterPropertyFromGYRProperty(valueName, modeName, unit, element,
                                                             solverName.Buffer());
        KZelProperty valueProperty = valueName ? character.FindProperty(valueName, true) : KZelProperty();
        if (valueProperty.IsValid()) {
            switch (valueProperty.GetPropertyDataType().GetType()) {
            case eZelTypeInt:
            case eZelTypeEnum: {
                // Out of the int range the value stays as it was rather than wrap.
                const double truncated = std::trunc(value0);
                if (truncated >= -2147483648.0 && truncated <= 2147483647.0) {
                    // Converting a double outside the int range is undefined in C++, hence the
                    // test on the double first; NaN fails both comparisons and is skipped as well.
                    // Within range the fraction is dropped towards zero: 2.9 becomes 2 and -2.9
                    // becomes -2.
                    const int number = static_cast<int>(truncated);
                    valueProperty.Set(&number, valueProperty.GetPropertyDataType().GetType());
                }
                break;
            }
            case eZelTypeBool: {
                // Anything above zero is on, so 1.0 and 0.5 both switch it on, while 0.0 and -1.0
                // switch it off. ParameterValue writes 1.0 or 0.0 to match.
                const bool on = value0 > 0.0;
                valueProperty.Set(&on, eZelTypeBool);
                break;
            }
            case eZelTypeDouble:
                valueProperty.Set(&value0, eZelTypeDouble);
                break;
            case eZelTypeDouble3: {
                zelVectorTemplate3<double> vector;
                // A record carries a single component of the vector, so the current value is
                // fetched first to keep the other two. With element 1 and a value of 30, (10, 20,
                // 5) becomes (10, 30, 5). An element outside 0 to 2 changes nothing.
                if (element >= 0 && element < 3 && valueProperty.Get(&vector, eZelTypeDouble3)) {
                    vector[element] = value0;
                    valueProperty.Set(&vector, eZelTypeDouble3);
                }
                break;
            }
            default:
                break;
            }
            valueProperty.SetLimits(minimum, maximum);
        }
        KZelProperty modeProperty = modeName ? character.FindProperty(modeName, true) : KZelProperty();
        if (modeProperty.IsValid()) {
            const EZelType type = modeProperty.GetPropertyDataType().GetType();
            if (type == eZelTypeBool) {
                // Only a mode of exactly 1 counts as on; 0, 2 or a negative number turns the
                // property off. An enum mode takes the number as it stands.
                const bool on = mode == 1;
                modeProperty.Set(&on, eZelTypeBool);
            } else if (type == eZelTypeEnum) {
                modeProperty.Set(&mode, eZelTypeEnum);
            }
        }
    }
}

/// The "PARAM" records of a "FILTERSET" block into the character's solver properties.
void ReadFilterSetParameters(KZel& zel, KZelCharacter& character)
{
    // Each record looks up two of the character's hundreds of properties by name: an
    // indexed search instead of a walk of them all.
    KZelProperty& root = character.GetRootProperty();
    root.BeginCreateOrFindProperty();
    ReadFilterSetRecords(zel, character);
    // Pairs with the begin call above. ReadFilterSetRecords skips bad records with continue and
    // has no early return, so this line is reached; a return added there would still come back
    // here, but an exit between the two calls would not.
    root.EndCreateOrFindProperty();
}

/// One of the character's switches from its field, when the block has it.
void ReadCharacterState(KZel& zel, const char* field, KZelTypedProperty<bool>& state)
{
    if (zel.FieldGetInstanceCount(field) > 0)
        state.Set(zel.FieldReadB(field, state.Get()));
}

/// The body of a character in either layout; the input fields only before version 6.
void ReadCharacterBlock(KZelReaderZelImpl& reader, KZelCharacter& character, int& inputType, int& inputIndex)
{
    KZel& zel = *reader.mZel;
    const bool before = zel.IsBeforeVersion6();
    if (!before)
        KZel5ReadPropertyBlock(zel, character);
    // The version-6 layout keeps these states in the properties, which the fields do not
    // override; the older one has them only here. "CONSTRAINT" named the character already.
    if (before) {
        ReadCharacterState(zel, "CHARACTERIZE", character.Characterize);
        ReadCharacterState(zel, "LOCK_XFORM", character.LockXForm);
        ReadCharacterState(zel, "LOCK_PICK", character.LockPick);
        // The input is only reported to the caller, not connected: CHARACTERINDEX may point at a
        // character whose block comes later. The first block can name index 2, for instance,
        // before the third character exists. The index is -1 unless the type is an actor or a
        // character.
        inputType = zel.FieldReadI("INPUTOUTPUTTYPE", character.GetInputType());
        if (inputType == eCharacterInputActor)
            inputIndex = zel.FieldReadI("ACTORINDEX", -1);
        else if (inputType == eCharacterInputCharacter)
            inputIndex = zel.FieldReadI("CHARACTERINDEX", -1);
        else
            inputIndex = -1;
    }
    for (const KZelCharacterSlotSection& slot : kZelCharacterSlotSections)
        InBlock(zel, slot.mField, [&] { ReadCharacterLinkRecord(reader, character, slot.mId); });
    auto readGroup = [&](const char* field, ECharacterGroupId group) {
        InBlock(zel, field, [&] {
            KZel5ReadLinkGroup(zel, group,
                               [&](ECharacterNodeId id) { ReadCharacterLinkRecord(reader, character, id); });
        });
    };
    for (const KZelCharacterGroupSection& group : kZelCharacterGroupSections)
        readGroup(group.mField, group.mId);
    if (!before)
        return;
    readGroup("GAMEMODEPARENT", eCharacterGroupGameModeParent);
    InBlock(zel, "FILTERSET", [&] { ReadFilterSetParameters(zel, character); });
    auto readControlSet = [&] { KZel5ReadControlSetBlock(reader, character.GetControlSet()); };
    // "AM_CONTROLSET", the name the writer uses, is tried only when there is no "CONTROLSET"
    // field. An existing "CONTROLSET" without a block still rules out the second name.
    if (!InBlock(zel, "CONTROLSET", readControlSet))
        InBlock(zel, "AM_CONTROLSET", readControlSet);
}

// ---------------------------------------------------------------------------------------
// Writing

/// The link of the slot when it is used: its node lies in the scene, or it has a name.
bool UsedLink(const KZelCharacter& character, ECharacterNodeId id, const KZelScene& scene, KZelCharacterLink& link)
{
    if (!character.GetCharacterLink(id, &link))
        return false;
    // A node in another scene, or in none, does not make the link used by itself; a name does,
    // even without a node. The link is filled in for the caller whatever the answer.
    return (link.mNode && link.mNode->GetScene() == &scene) || !link.mName.IsEmpty();
}

void WriteOffsets(KZel& zel, const char* prefix, const KZelVector4& value)
{
    const char* const axes[] = {"X", "Y", "Z"};
    // The axis letter completes the field name, so "TOFFSET" gives TOFFSETX, TOFFSETY and
    // TOFFSETZ. The vector's fourth component is not stored.
    for (int i = 0; i < 3; ++i)
        zel.FieldWriteD((KString(prefix) + axes[i]).Buffer(), value[i]);
}

// Writes into a block the caller has opened. For an unused link, writeDefaults chooses between an
// empty block and one with default offsets but neither "MODEL" nor "NAME".
void WriteCharacterLinkRecord(KZel& zel, const KZelCharacter& character, ECharacterNodeId id, const KZelScene& scene,
                              bool writeDefaults)
{
    KZelCharacterLink link;
    if (!UsedLink(character, id, scene, link)) {
        if (!writeDefaults)
            return;
        // UsedLink may have filled the link before answering false, so it is reset here to keep
        // the offsets of an unused slot out of the file.
        link = KZelCharacterLink();
    } else {
        if (link.mNode)
            zel.FieldWriteS("MODEL", link.mNode->GetNameWithNameSpacePrefix());
        if (!link.mName.IsEmpty())
            zel.FieldWriteS("NAME", link.mName);
    }
    WriteOffsets(zel, "TOFFSET", link.mOffsetT);
    WriteOffsets(zel, "ROFFSET", link.mOffsetR);
    WriteOffsets(zel, "SOFFSET", link.mOffsetS);
}

void WriteBlock(KZel& zel, const char* name, const std::function<void()>& content)
{
    zel.FieldWriteBegin(name);
    zel.FieldWriteBlockBegin();
    // Runs at once, before the block is closed, and is not kept. Callers can therefore pass
    // lambdas that capture their locals and loop variables by reference.
    content();
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

/// A value property's value as the "VALUE0" of its parameter.
double ParameterValue(const KZelProperty& property, int element)
{
    switch (property.GetPropertyDataType().GetType()) {
    case eZelTypeInt:
    case eZelTypeEnum: {
        int value = 0;
        property.Get(&value, eZelTypeInt);
        return value;
    }
    case eZelTypeBool: {
        bool value = false;
        property.Get(&value, eZelTypeBool);
        return value ? 1.0 : 0.0;
    }
    case eZelTypeDouble: {
        double value = 0.0;
        property.Get(&value, eZelTypeDouble);
        return value;
    }
    case eZelTypeDouble3: {
        zelVectorTemplate3<double> value;
        // One parameter stands for one component of the vector, picked by element. An element of
        // -1, meaning none was given, yields 0 instead of indexing outside the vector.
        if (element < 0 || element >= 3 || !property.Get(&value, eZelTypeDouble3))
            return 0.0;
        return value[element];
    }
    default:
        return 0.0;
    }
}

void WriteFilterSetParameters(KZel& zel, const KZelCharacter& character)
{
    for (int i = 0; i < KZelCharacter::GetPropertyInfoCount(); ++i) {
        const char* valueName = nullptr;
        const char* modeName = nullptr;
        const char* solverName = nullptr;
        kCharacterPropertyUnit unit = eCharacterUnitNone;
        int element = -1;
        // Walks the character class's own table of parameters, not the properties present on this
        // character. Every entry gets a PARAM record; where the property is missing, its numbers
        // are written as 0.
        KZelCharacter::GetPropertyInfo(valueName, modeName, unit, element, solverName, i);
        const KZelProperty value = valueName ? character.FindProperty(valueName, true) : KZelProperty();
        const KZelProperty mode = modeName ? character.FindProperty(modeName, true) : KZelProperty();
        int modeValue = 0;
        if (mode.IsValid()) {
            const EZelType type = mode.GetPropertyDataType().GetType();
            if (type == eZelTypeBool) {
                bool on = false;
                mode.Get(&on, eZelTypeBool);
                modeValue = on ? 1 : 0;
            } else if (type == eZelTypeEnum) {
                mode.Get(&modeValue, eZelTypeInt);
            }
        }
        WriteBlock(zel, "PARAM", [&] {
            zel.FieldWriteS("NAME", solverName ? solverName : "");
            zel.FieldWriteI("MODE", modeValue);
            zel.FieldWriteD("MIN", value.IsValid() && value.HasMinLimit() ? value.GetMinLimit() : 0.0);
            zel.FieldWriteD("MAX", value.IsValid() && value.HasMaxLimit() ? value.GetMaxLimit() : 0.0);
            // Only "VALUE0" is written, not "VALUE"; ReadFilterSetRecords looks at "VALUE0" first,
            // so nothing is lost on the way back.
            zel.FieldWriteD("VALUE0", value.IsValid() ? ParameterValue(value, element) : 0.0);
        });
    }
}

/// The position of the input character among the scene's characters, -1 when none.
int InputCharacterIndex(const KZelCharacter& character, const KZelScene& scene)
{
    const KZelObject* input = character.GetInputObject();
    // Compares identities, not names. The result is the position KZel5ReadCharacterSections later
    // passes to GetCharacter, which fits because the CHARACTER blocks are written in the same
    // scene order. Without an input the loop does not start and -1 comes back.
    for (int i = 0; input && i < scene.GetCharacterCount(); ++i) {
        if (scene.GetCharacter(i) == input)
            return i;
    }
    return -1;
}

void WriteCharacterBlock(KZel& zel, const KZelCharacter& character, const KZelScene& scene)
{
    zel.FieldWriteB("CHARACTERIZE", true);
    zel.FieldWriteB("LOCK_XFORM", false);
    zel.FieldWriteB("LOCK_PICK", false);
    zel.FieldWriteS("CONSTRAINT", character.GetNameWithNameSpacePrefix());
    const ECharacterInputType inputType = character.GetInputType();
    zel.FieldWriteI("INPUTOUTPUTTYPE", inputType);
    // For an actor input neither index is written, and the reader then falls back to -1. Other
    // types get both fields, and only a character input can have an index other than -1.
    if (inputType != eCharacterInputActor) {
        zel.FieldWriteI("ACTORINDEX", -1);
        zel.FieldWriteI("CHARACTERINDEX",
                        inputType == eCharacterInputCharacter ? InputCharacterIndex(character, scene) : -1);
    }
    for (const KZelCharacterSlotSection& slot : kZelCharacterSlotSections)
        WriteBlock(zel, slot.mField, [&] { WriteCharacterLinkRecord(zel, character, slot.mId, scene, true); });
    auto writeGroup = [&](const char* field, ECharacterGroupId group) {
        WriteBlock(zel, field, [&] {
            // The first callback says whether an element is in use and the second writes its
            // record. Passing true for writeAll also brings in unused elements of old enough
            // versions, with default offsets.
            KZel5WriteLinkGroup(
                zel, group, true,
                [&](ECharacterNodeId id) {
                    KZelCharacterLink link;
                    return UsedLink(character, id, scene, link);
                },
                [&](ECharacterNodeId id, bool defaults) {
                    WriteCharacterLinkRecord(zel, character, id, scene, defaults);
                });
        });
    };
    for (const KZelCharacterGroupSection& group : kZelCharacterGroupSections)
        writeGroup(group.mField, group.mId);
    WriteBlock(zel, "FILTERSET", [&] { WriteFilterSetParameters(zel, character); });
    writeGroup("GAMEMODEPARENT", eCharacterGroupGameModeParent);
    WriteBlock(zel, "AM_CONTROLSET", [&] { KZel5WriteControlSetBlock(zel, character.GetControlSet(), scene, true); });
}

constexpr char kInputCycle[] = "A character's input leads back to the character itself";

/// Whether following the inputs from the character comes back to it; no more steps than the
/// scene has characters are taken (more would have met one twice).
bool DrivesItself(const KZelCharacter& character, int characters)
{
    const KZelObject* input = character.GetInputObject();
    // Only a return to the starting character counts. With three characters where A takes B, B
    // takes C and C takes B, the walk from A sees B, C, B and stops at the limit with false, while
    // the walk from B sees C, then B, and answers true. An input that is not a character ends the
    // walk.
    for (int step = 0; step < characters && input; ++step) {
        if (input == &character)
            return true;
        input = input->Is(KZelCharacter::ClassId) ? static_cast<const KZelCharacter*>(input)->GetInputObject() : nullptr;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Shared with the control sets

KZelNode* KZel5FindModel(KZelReaderZelImpl& reader, const char* value)
{
    const KString name = KZelObject::StripPrefix(value);
    if (name.IsEmpty())
        return nullptr;
    int index = -1;
    // The map stores node pointers as integers. The index, not the value, tells whether the name
    // was found. Models must be in the map before characters are read, or their links come back
    // without a node.
    const uint64_t node = reader.mModelNames.Get(name.Buffer(), &index);
    return index >= 0 ? reinterpret_cast<KZelNode*>(static_cast<uintptr_t>(node)) : nullptr;
}

void KZel5ReadLinkGroup(KZel& zel, ECharacterGroupId group, const std::function<void(ECharacterNodeId)>& record)
{
    KString first;
    // Looks ahead at the first LINK to settle how the whole group is read: by name when that LINK
    // carries one, by position otherwise. The position is reset afterwards so that the look-ahead
    // does not use up the record.
    if (zel.FieldReadBegin("LINK")) {
        first = KZelObject::StripPrefix(zel.FieldReadS());
        zel.FieldReadEnd();
        zel.FieldReadResetPosition();
    }
    const int size = KZelCharacter::GetCharacterGroupCount(group);
    const int count = zel.FieldGetInstanceCount("LINK");
    for (int i = 0; i < count; ++i) {
        if (!zel.FieldReadBegin("LINK", i))
            continue;
        // Set afresh for each LINK because the search by name may change it to an earlier group,
        // which must not carry over to the next record.
        ECharacterGroupId found = group;
        int element = -1;
        if (!first.IsEmpty()) {
            // Groups 0 up to this one are searched: a LINK may name an element of an earlier group.
            const KString name = KZelObject::StripPrefix(zel.FieldReadS());
            if (!KZelCharacter::FindCharacterGroupIndexByName(name.Buffer(), true, found, element))
                element = -1;
        } else if (i < size) {
            // Without names, the order of the records decides. In a group of three elements with
            // five LINK records, records 0 to 2 are read; 3 and 4 keep element -1 and are passed
            // over.
            element = i;
        }
        if (element >= 0 && zel.FieldReadBlockBegin()) {
            record(KZelCharacter::GetCharacterGroupElementByIndex(found, element));
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }
}

void KZel5WriteLinkGroup(KZel& zel, ECharacterGroupId group, bool writeAll,
                         const std::function<bool(ECharacterNodeId)>& used,
                         const std::function<void(ECharacterNodeId, bool)>& record)
{
    for (int i = 0; i < KZelCharacter::GetCharacterGroupCount(group); ++i) {
        const ECharacterNodeId id = KZelCharacter::GetCharacterGroupElementByIndex(group, i);
        const bool old = KZelCharacter::GetCharacterGroupVersionByIndex(group, i) <= kLastFileVersion;
        // An element is written when it is used, or when everything is asked for and its version
        // is at most 4000. An unused element of version 4500 is left out even with writeAll, as
        // the name on each LINK makes gaps harmless to the reader.
        if (!used(id) && !(writeAll && old))
            continue;
        zel.FieldWriteBegin("LINK");
        zel.FieldWriteS(KZelCharacter::GetCharacterGroupNameByIndex(group, i));
        zel.FieldWriteBlockBegin();
        record(id, old);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
}

// ---------------------------------------------------------------------------------------
// Entry points

bool KZel5ReadCharacterSections(KZelReaderZelImpl& reader)
{
    KZel& zel = *reader.mZel;
    KZelScene* scene = reader.mScene;
    // Having nothing to read here counts as success. Characters in the version-6 layout come in
    // one at a time through KZel5ReadCharacterObject.
    if (!scene || !zel.IsBeforeVersion6())
        return true;
    // A character's input as its block gave it, held until every character exists and the index
    // can be resolved.
    struct Input
    {
        int mType = eCharacterInputNone;
        int mIndex = -1;
    };
    std::vector<Input> inputs;
    int unnamed = 0;
    const int count = zel.FieldGetInstanceCount("CHARACTER");
    for (int i = 0; i < count; ++i) {
        if (!zel.FieldReadBegin("CHARACTER"))
            continue;
        if (zel.FieldReadBlockBegin()) {
            KString name;
            if (zel.FieldGetInstanceCount("CONSTRAINT") > 0) {
                name = KZelObject::StripPrefix(zel.FieldReadS("CONSTRAINT", ""));
            } else {
                // Only blocks without a "CONSTRAINT" field are counted, so they become
                // "Character", "Character1", "Character2" however many named ones lie between
                // them.
                name = unnamed == 0 ? KString("Character") : KString(("Character" + std::to_string(unnamed)).c_str());
                ++unnamed;
            }
            const int index = scene->CreateCharacter(name.Buffer());
            if (KZelCharacter* character = index >= 0 ? scene->GetCharacter(index) : nullptr) {
                Input input;
                ReadCharacterBlock(reader, *character, input.mType, input.mIndex);
                // Added only for a character that was really created, so a failed one leaves no
                // gap. The loop below pairs entry i with the scene's character i, which relies on
                // the scene having held no characters before this call.
                inputs.push_back(input);
            }
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }

    const int characters = scene->GetCharacterCount();
    for (int i = 0; i < characters && i < static_cast<int>(inputs.size()); ++i) {
        KZelCharacter* character = scene->GetCharacter(i);
        if (!character)
            continue;
        KZelControlSet& controlSet = character->GetControlSet();
        KZelControlSetPlug* plug = nullptr;
        // A control set not of the node type is turned into a plug named after the character,
        // "Hero_Ctrl" for "Hero". For the node type the plug stays null, and an input of the
        // control set type is then not connected.
        if (controlSet.GetType() != KZelControlSet::eControlSetNode) {
            const KString plugName = KString(character->GetName()) + "_Ctrl";
            const int index = scene->CreateControlSetPlug(plugName.Buffer());
            plug = index >= 0 ? scene->GetControlSetPlug(index) : nullptr;
            if (plug)
                controlSet.ToPlug(plug);
        }
        const Input& input = inputs[i];
        // An index outside the scene's characters leaves the input unconnected. A character naming
        // itself passes this test and is dealt with by the cycle check after the loop.
        if (input.mType == eCharacterInputCharacter && input.mIndex >= 0 && input.mIndex < characters)
            character->SetInput(eCharacterInputCharacter, scene->GetCharacter(input.mIndex));
        else if (input.mType == eCharacterInputControlSet && plug)
            character->SetInput(eCharacterInputControlSet, plug);
    }
    // Has to follow the loop, since the last input connected may be the one that closes a cycle.
    KZel5RefuseCharacterInputCycles(reader);
    return true;
}

void KZel5RefuseCharacterInputCycles(KZelReaderZelImpl& reader)
{
    KZelScene* scene = reader.mScene;
    if (!scene)
        return;
    const int count = scene->GetCharacterCount();
    // Every character of a cycle is found before any input is let go.
    std::vector<KZelCharacter*> cycling;
    for (int i = 0; i < count; ++i) {
        KZelCharacter* character = scene->GetCharacter(i);
        // Letting go at once would hide the rest of a cycle: if A and B feed each other and A's
        // input went first, the walk from B would end at A and B would keep its input.
        if (character && DrivesItself(*character, count))
            cycling.push_back(character);
    }
    for (KZelCharacter* character : cycling) {
        character->SourceObject.DisconnectAllSrcObject();
        character->Character.DisconnectAllSrcObject();
    }
    // One error is set however many characters were cycling. They stay in the scene without their
    // inputs, and reading goes on.
    if (!cycling.empty())
        reader.mError.SetLastError(KZelReader::eFileCorrupted, kInputCycle);
}

bool KZel5ReadCharacterObject(KZelReaderZelImpl& reader, const KZel5ObjectField& field)
{
    KZel& zel = *reader.mZel;
    KZelScene* scene = reader.mScene;
    // The scene is tested first, so without one the block is not opened and there is nothing to
    // close on this return.
    if (!scene || !zel.FieldReadBlockBegin())
        return false;
    const int index = scene->CreateCharacter(field.mName.Buffer());
    KZelCharacter* character = index >= 0 ? scene->GetCharacter(index) : nullptr;
    if (character) {
        int inputType = eCharacterInputNone;
        int inputIndex = -1;
        ReadCharacterBlock(reader, *character, inputType, inputIndex);
        // Entered under the full name from the file, so that later lookups in the object map can
        // find the character. A character that could not be created gets no entry, but its block
        // is still closed below.
        reader.mObjectMap.Insert(field.mFullName, character);
    }
    zel.FieldReadBlockEnd();
    return character != nullptr;
}

bool KZel5WriteCharacterSections(KZelWriterZelImpl& writer, KZelScene& scene)
{
    KZel& zel = *writer.mZel;
    // The order matters: each "CHARACTERINDEX" counts positions in this same sequence.
    for (int i = 0; i < scene.GetCharacterCount(); ++i) {
        if (const KZelCharacter* character = scene.GetCharacter(i))
            WriteBlock(zel, "CHARACTER", [&] { WriteCharacterBlock(zel, *character, scene); });
    }
    return true;
}

} // namespace zelsdk_2012_0
