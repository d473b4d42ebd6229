#ifndef ZEL_FORMATS_NATIVE_KZELZEL5CHARACTERS_H
#define ZEL_FORMATS_NATIVE_KZELZEL5CHARACTERS_H
// Internal: not part of the interface.

#include <cstdint>
#include <functional>

namespace zelsdk_2012_0 {

class KZel;
class KZelControlSet;
class KZelNode;
class KZelReaderZelImpl;
class KZelScene;
class KZelWriterZelImpl;
struct KZel5ObjectField;
enum ECharacterNodeId : int32_t;
enum ECharacterGroupId : int32_t;

// Characters of version-5 files: "CHARACTER" sections (before version 6) or "Constraint"
// objects of sub-type "Character" (version-6 layout), each with link records per character node
// and, before version 6, solver parameters and a control set.

/// Every "CHARACTER" section into a character of the scene, then their control-set plugs and
/// inputs; the version-6 layout has no such sections.
bool KZel5ReadCharacterSections(KZelReaderZelImpl& reader);
/// Characters whose input leads back to themselves lose their input, and the file is said to be
/// damaged; the read goes on. Run once the inputs are set (sections, or connections).
void KZel5RefuseCharacterInputCycles(KZelReaderZelImpl& reader);
/// A character object of the version-6 layout ("Constraint", "Character").
bool KZel5ReadCharacterObject(KZelReaderZelImpl& reader, const KZel5ObjectField& field);
/// One "CHARACTER" section per character of the scene.
bool KZel5WriteCharacterSections(KZelWriterZelImpl& writer, KZelScene& scene);

/// A control-set plug object of the version-6 layout ("ControlSetPlug", "ControlSetPlug").
bool KZel5ReadControlSetPlugObject(KZelReaderZelImpl& reader, const KZel5ObjectField& field);
/// The content of a "CONTROLSET" or "AM_CONTROLSET" block, opened, into the set.
void KZel5ReadControlSetBlock(KZelReaderZelImpl& reader, KZelControlSet& controlSet);
/// The content of an "AM_CONTROLSET" block, opened; nodes outside the scene are left out.
void KZel5WriteControlSetBlock(KZel& zel, const KZelControlSet& controlSet, const KZelScene& scene, bool writeAll);

/// The node a "MODEL" value names: its prefix stripped, looked up among the models read; null
/// when there is none.
KZelNode* KZel5FindModel(KZelReaderZelImpl& reader, const char* value);
/// The "LINK" fields of a group section, opened: each one that lands on an element of the group
/// hands its opened block to record with the element's node id. The first LINK decides: a
/// name reads every LINK by name (groups 0 up to this one), an empty value by position.
void KZel5ReadLinkGroup(KZel& zel, ECharacterGroupId group, const std::function<void(ECharacterNodeId)>& record);
/// One "LINK" per element of the group that is used, or, with writeAll, of version 4000 or
/// less; record writes the LINK's block content, told whether the element is of version 4000
/// or less.
void KZel5WriteLinkGroup(KZel& zel, ECharacterGroupId group, bool writeAll,
                         const std::function<bool(ECharacterNodeId)>& used,
                         const std::function<void(ECharacterNodeId, bool)>& record);

} // namespace zelsdk_2012_0

#endif
