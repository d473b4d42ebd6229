#ifndef ZEL_FORMATS_NATIVE_KZELREADERZEL6SCENEGRAPH_H
#define ZEL_FORMATS_NATIVE_KZELREADERZEL6SCENEGRAPH_H
// Internal: not part of the interface.

#include "formats/native/kzelreaderzel6impl.h"

namespace zelsdk_2012_0 {

class KZelCharacter;
class KZelMesh;
class KZelNode;
class KZelNodeAttribute;

/// The geometry record (mesh, NURB, patch) of an attribute made inside a model record, read
/// from the model's block; null until the geometry readers are placed.
KZel6RecordReader KZel6AttributeGeometryReader(const KString& attributeType);

/// The scene graph of a version-6 file: models and their attributes, the older attribute
/// records, display fields, poses, characters, selections, references and connections. The
/// rows and slots of the dispatch (kzelreaderzel6families.cpp) point here.
struct KZel6SceneGraph
{
    // Makers and record readers of the creation table.
    static KZelObject* MakeNodeAttribute(KZelReaderZel6Impl& reader, const KZel6Record& record);
    static bool ReadModel(KZelReaderZel6Impl& reader, KZelObject& node, const KZel6Record& record);
    static bool ReadPose(KZelReaderZel6Impl& reader, KZelObject& pose, const KZel6Record& record);
    static bool ReadCharacter(KZelReaderZel6Impl& reader, KZelObject& character, const KZel6Record& record);
    static bool ReadSelectionNode(KZelReaderZel6Impl& reader, KZelObject& node, const KZel6Record& record);
    static bool ReadSelectionSet(KZelReaderZel6Impl& reader, KZelObject& set, const KZel6Record& record);
    // Sections.
    static bool ReadReferences(KZelReaderZel6Impl& reader, KZelDocument& document,
                               Zel6TypeReadReferences& references);
    static bool ReadConnections(KZelReaderZel6Impl& reader, KZelDocument& document);

    /// The attribute of that type, name and full name, made or cloned, with its older record
    /// read from the current block; registered under a non-empty full name. Null for types
    /// that come only as geometry objects, and for unknown ones.
    static KZelNodeAttribute* CreateNodeAttribute(KZelReaderZel6Impl& reader, const KString& type, const KString& name,
                                                  const KString& fullName, KZelObject* referenced);
    /// "Edges" of a mesh record: the edge array sized to the values and filled; nothing for none.
    static bool ReadMeshEdges(KZelReaderZel6Impl& reader, KZelMesh& mesh);
    /// "Hidden" and "Shading"; "Culling"; the two target rotations.
    static void ReadNodeDisplay(KZelReaderZel6Impl& reader, KZelNode& node);
    static void ReadNodeCulling(KZelReaderZel6Impl& reader, KZelNode& node);
    static void ReadNodeTargetRotations(KZelReaderZel6Impl& reader, KZelNode& node);
    /// The link block of one slot of the character.
    static void ReadCharacterLinkOffsets(KZelReaderZel6Impl& reader, KZelCharacter& character, int nodeId);
};

} // namespace zelsdk_2012_0

#endif
