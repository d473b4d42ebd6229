#ifndef ZEL_FORMATS_NATIVE_KZELZEL5RIGGING_H
#define ZEL_FORMATS_NATIVE_KZELZEL5RIGGING_H
// Internal: not part of the interface.

namespace zelsdk_2012_0 {

class KZel;
class KZelCluster;
class KZelConstraint;
class KZelGeometry;
class KZelPose;
class KZelReaderZelImpl;
class KZelScene;
class KZelSkin;
class KZelWriterZelImpl;
struct KZel5ObjectField;

/// The "Link" fields of the open geometry section: one cluster each, all in the geometry's one
/// skin (made when it has none). Nothing when the "Link" option is off.
void KZel5ReadGeometryLinks(KZelReaderZelImpl& reader, KZelGeometry& geometry);
/// One "Link" field, open, into the cluster.
bool KZel5ReadLinkSection(KZel& zel, KZelCluster& cluster);
/// One "Link" field per cluster of the geometry's first skin, in cluster order.
void KZel5WriteGeometryLinks(KZel& zel, KZelGeometry& geometry);
/// The cluster's "Link" field; false, nothing written, for a cluster without a link.
bool KZel5WriteLinkSection(KZel& zel, KZelCluster& cluster);

// Version-6-layout deformer objects: the block of a "Deformer" object, opened, into the object;
// and the object readers that make a skin or a cluster of the scene from their field.
bool KZel5ReadDeformerSkin(KZelReaderZelImpl& reader, KZelSkin& skin);
bool KZel5ReadDeformerCluster(KZelReaderZelImpl& reader, KZelCluster& cluster);
bool KZel5ReadDeformerSkinObject(KZelReaderZelImpl& reader, const KZel5ObjectField& field);
bool KZel5ReadDeformerClusterObject(KZelReaderZelImpl& reader, const KZel5ObjectField& field);

// Constraints (kzelzel5constraints.cpp).
/// The constraint type of a "Constraint" object's sub-type (exact, case-sensitive); 0 for none.
int KZel5ConstraintTypeFromName(const char* subType);
/// The open block into the constraint: its properties and, for a parent constraint of
/// "Version" 101, the "Offset" of its first source; false when constraints are not imported.
bool KZel5ReadConstraintObject(KZelReaderZelImpl& reader, KZelConstraint& constraint);
/// After the connections: the "Offset" values of parent constraints that had no source when
/// their block was read go to the first source's offsets.
void KZel5ApplyPendingOffsets(KZelReaderZelImpl& reader);
/// A "Constraint" object of one of the six constraint sub-types, made, read and kept.
bool KZel5ReadConstraintField(KZelReaderZelImpl& reader, const KZel5ObjectField& field);
/// The "Constraints" section: the scene's characters, as constraints; nothing without one.
bool KZel5WriteConstraints(KZelWriterZelImpl& writer, KZelScene& scene);

// Poses (kzelzel5poses.cpp).
/// The "SceneGenericPersistence" section: character, bind and rest poses and the document
/// information.
bool KZel5ReadSceneGenericPersistence(KZelReaderZelImpl& reader);
/// "NbPoseNodes" and the "PoseNode" blocks of the open block into the pose.
bool KZel5ReadPoseNodes(KZelReaderZelImpl& reader, KZelPose& pose, bool isBindPose);
/// A "BindPose" or "RestPose" object of the version-6 layout.
bool KZel5ReadPoseObject(KZelReaderZelImpl& reader, const KZel5ObjectField& field);
/// The "SceneGenericPersistence" section; nothing when the scene has nothing for it.
bool KZel5WriteSceneGenericPersistence(KZelWriterZelImpl& writer, KZelScene& scene);

} // namespace zelsdk_2012_0

#endif
