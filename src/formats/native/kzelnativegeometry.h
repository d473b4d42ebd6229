#ifndef ZEL_FORMATS_NATIVE_KZELNATIVEGEOMETRY_H
#define ZEL_FORMATS_NATIVE_KZELNATIVEGEOMETRY_H
// Internal: not part of the interface.

// What the readers and writers of native files share for geometry.

namespace zelsdk_2012_0 {

class KZel;
class KZelBlendShapeChannel;
class KZelDocument;
class KZelGeometry;
class KZelMesh;
class KZelScene;
class KZelShape;
class KZelWriteUndo;

/// The mesh's subdivision settings from the current block: nothing without "Smoothness",
/// else each field the block holds.
void KZelReadMeshSubdivision(KZel& zel, KZelMesh& mesh);
/// Appends the polygons of a polygon-vertex list, where a complemented (negative) value ends
/// its polygon. A value whose point the mesh lacks is skipped but still ends an open polygon;
/// values after the last negative one end the polygon they began. True when one was skipped.
bool KZelAppendPolygons(KZelMesh& mesh, const int* values, int count);
/// As KZelAppendPolygons for the current field's next value, an array of ints decoded where
/// the mesh keeps its corners; an array that does not decode appends nothing.
bool KZelReadPolygons(KZel& zel, KZelMesh& mesh);
/// The mesh's subdivision settings into the current block, only for a smoothness above 1.
void KZelWriteMeshSubdivision(KZel& zel, const KZelMesh& mesh);

/// The files keep a cluster's link and associate model as connections: each cluster of the
/// scene whose recorded names are empty takes its nodes' names, as SetLink and
/// SetAssociateModel record them.
void KZelRecordClusterLinkNames(KZelScene& scene);

/// The files keep a blend-shape channel as a property named like its target shape, on the
/// geometry or its first node: the channel takes that property's value and, on the first layer
/// of each stack (the one a take keeps), its curve.
void KZelTakeShapeChannelProperty(KZelScene& scene, KZelGeometry& geometry, KZelBlendShapeChannel& channel,
                                  const KZelShape& shape);
/// The other side of KZelTakeShapeChannelProperty, for a write that stores both the channels
/// and such properties: each property takes its channel's percentage, kept for the undo, so
/// that a reader taking the property gets the percentage the scene shows.
void KZelGiveShapeChannelProperties(KZelWriteUndo& undo, KZelDocument& document);

} // namespace zelsdk_2012_0

#endif
