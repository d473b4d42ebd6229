#ifndef ZEL_FORMATS_NATIVE_KZELCHARACTERSECTIONS_H
#define ZEL_FORMATS_NATIVE_KZELCHARACTERSECTIONS_H
// Internal: not part of the interface.

#include <cstdint>
#include <functional>

// The sections of a character's links, which every native version reads and writes alike.

namespace zelsdk_2012_0 {

class KZel;
class KZelCharacter;
class KZelCharacterLink;
class KZelScene;
enum ECharacterNodeId : int32_t;
enum ECharacterGroupId : int32_t;

/// A link that has a section of its own.
struct KZelCharacterSlotSection
{
    const char* mField;
    ECharacterNodeId mId;
};

/// A group of links under one section.
struct KZelCharacterGroupSection
{
    const char* mField;
    ECharacterGroupId mId;
};

/// In file order: "REFERENCE", then the floor contacts.
extern const KZelCharacterSlotSection kZelCharacterSlotSections[5];
/// In file order, "BASE" to "PROPS"; a control set has every group but the last.
extern const KZelCharacterGroupSection kZelCharacterGroupSections[11];
constexpr int kZelControlSetGroupSectionCount = 10;

/// The twelve offset fields of a link record, "TOFFSETX" to "PARENTROFFSETZ", into the link's
/// four offset vectors (scaling defaults to 1, the others to 0; fourth components untouched).
void KZelReadCharacterLinkOffsets(KZel& zel, KZelCharacterLink& link);

/// "ROTATIONSPACE": without it the link has no rotation space; with it, pre- and
/// post-rotation, axis length, order, limit flags and limits from its block.
void KZelReadCharacterRotationSpace(KZel& zel, KZelCharacterLink& link);

/// The slot and group sections of a character description as the readers of versions 6 and 7
/// find them: each section present, in file order, calls its reader inside the section's block.
void KZelReadCharacterSections(KZel& zel, const std::function<void(ECharacterNodeId)>& slot,
                               const std::function<void(ECharacterGroupId)>& group);

/// The character description the writers of versions 6 and 7 put after a character's own
/// fields: a block for each slot section and each group section, holding the records of the
/// links whose node lies in the scene written or that have a template name (empty otherwise).
void KZelWriteCharacterDescription(KZel& zel, const KZelCharacter& character, const KZelScene* scene);

/// A character's control set travels in the control-set plug that is its input, which the
/// files connect through the input properties, not the character itself: each character of
/// the scene read takes its set back from such a plug.
void KZelTakeControlSetsFromPlugs(KZelScene& scene);

} // namespace zelsdk_2012_0

#endif
