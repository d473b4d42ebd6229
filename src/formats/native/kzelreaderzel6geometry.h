#ifndef ZEL_FORMATS_NATIVE_KZELREADERZEL6GEOMETRY_H
#define ZEL_FORMATS_NATIVE_KZELREADERZEL6GEOMETRY_H
// Internal: not part of the interface.

#include "core/karraytemplate.h"

namespace zelsdk_2012_0 {

class KZelBoundary;
class KZelCluster;
class KZelConstraint;
class KZelGeometry;
class KZelGeometryBase;
class KZelGeometryWeightedMap;
class KZelLayerContainer;
class KZelLayerElementBinormal;
class KZelLayerElementCrease;
class KZelLayerElementHole;
class KZelLayerElementMaterial;
class KZelLayerElementNormal;
class KZelLayerElementPolygonGroup;
class KZelLayerElementSmoothing;
class KZelLayerElementTangent;
class KZelLayerElementTexture;
class KZelLayerElementUV;
class KZelLayerElementUserData;
class KZelLayerElementVertexColor;
class KZelLayerElementVisibility;
class KZelMesh;
class KZelNodeAttribute;
class KZelNurb;
class KZelNurbsCurve;
class KZelNurbsSurface;
class KZelObject;
class KZelPatch;
class KZelReaderZel6Impl;
class KZelScene;
class KZelShape;
class KZelSkin;
class KZelSubdiv;
class KZelTrimNurbsSurface;

/// The geometry records of a version-6 file: each reader reads the current block of the
/// reader's field engine into the object given. Element lists are keyed by the number each
/// record carries (its first value): a null entry is a number no kept record holds.
struct KZel6Geometry
{
    // Meshes and layer elements ---------------------------------------------------------------

    static bool ReadMesh(KZelReaderZel6Impl& reader, KZelMesh& mesh);
    static bool ReadControlPoints(KZelReaderZel6Impl& reader, KZelGeometryBase& geometry);
    static bool ReadPolygonVertexIndex(KZelReaderZel6Impl& reader, KZelMesh& mesh);

    static int MappingModeFromName(const char* name);
    static int ReferenceModeFromName(const char* name);
    /// The version-6 words: 30 for "MaxBlend" and "DremorBlend", 0 for "Translucent", 5 for
    /// any word not listed.
    static int BlendModeFromName(const char* name);

    static bool ReadLayerElementsMaterial(KZelReaderZel6Impl& r, KZelLayerContainer* c,
                                          KArrayTemplate<KZelLayerElementMaterial*>& list);
    static bool ReadLayerElementsNormal(KZelReaderZel6Impl& r, KZelLayerContainer* c,
                                        KArrayTemplate<KZelLayerElementNormal*>& list);
    static bool ReadLayerElementsTangent(KZelReaderZel6Impl& r, KZelLayerContainer* c,
                                         KArrayTemplate<KZelLayerElementTangent*>& list);
    static bool ReadLayerElementsBinormal(KZelReaderZel6Impl& r, KZelLayerContainer* c,
                                          KArrayTemplate<KZelLayerElementBinormal*>& list);
    static bool ReadLayerElementsColor(KZelReaderZel6Impl& r, KZelLayerContainer* c,
                                       KArrayTemplate<KZelLayerElementVertexColor*>& list);
    static bool ReadLayerElementsPolygonGroup(KZelReaderZel6Impl& r, KZelLayerContainer* c,
                                              KArrayTemplate<KZelLayerElementPolygonGroup*>& list);
    static bool ReadLayerElementsSmoothing(KZelReaderZel6Impl& r, KZelLayerContainer* c,
                                           KArrayTemplate<KZelLayerElementSmoothing*>& list);
    static bool ReadLayerElementsVisibility(KZelReaderZel6Impl& r, KZelLayerContainer* c,
                                            KArrayTemplate<KZelLayerElementVisibility*>& list);
    static bool ReadLayerElementsEdgeCrease(KZelReaderZel6Impl& r, KZelLayerContainer* c,
                                            KArrayTemplate<KZelLayerElementCrease*>& list);
    static bool ReadLayerElementsVertexCrease(KZelReaderZel6Impl& r, KZelLayerContainer* c,
                                              KArrayTemplate<KZelLayerElementCrease*>& list);
    static bool ReadLayerElementsHole(KZelReaderZel6Impl& r, KZelLayerContainer* c,
                                      KArrayTemplate<KZelLayerElementHole*>& list);
    /// channel: a layer-element type from 14 to 30.
    static bool ReadLayerElementsTexture(KZelReaderZel6Impl& r, KZelLayerContainer* c,
                                         KArrayTemplate<KZelLayerElementTexture*>& list, int channel);
    static bool ReadLayerElementsUV(KZelReaderZel6Impl& r, KZelLayerContainer* c,
                                    KArrayTemplate<KZelLayerElementUV*>& list, int channel);
    static bool ReadUserDataElements(KZelReaderZel6Impl& r, KZelLayerContainer* c,
                                     KArrayTemplate<KZelLayerElementUserData*>& list);
    /// Offered for merging duplicate textures; the read does not call it.
    static void ReplaceTexturesInLayerElements(const KArrayTemplate<KZelObject*>& removed,
                                               const KArrayTemplate<KZelObject*>& kept, KZelLayerContainer* container,
                                               int channel);

    // Layers and shapes ---------------------------------------------------------------------

    static bool ReadLayers(KZelReaderZel6Impl& reader, KZelLayerContainer* container);
    static bool ReadShapes(KZelReaderZel6Impl& reader, KZelGeometry& geometry);
    static bool ReadShapeDeltas(KZelReaderZel6Impl& reader, KZelShape& shape, KZelGeometry& base);

    // Surfaces and curves -------------------------------------------------------------------

    static bool ReadNurb(KZelReaderZel6Impl& reader, KZelNurb& nurb);
    static bool ReadNurbsSurface(KZelReaderZel6Impl& reader, KZelNurbsSurface& surface);
    static bool ReadPatch(KZelReaderZel6Impl& reader, KZelPatch& patch);
    static bool ReadTrimNurbsSurface(KZelReaderZel6Impl& reader, KZelTrimNurbsSurface& surface);
    static bool ReadNurbsCurve(KZelReaderZel6Impl& reader, KZelNurbsCurve& curve);
    static bool ReadBoundary(KZelReaderZel6Impl& reader, KZelBoundary& boundary);
    static bool ReadSubdiv(KZelReaderZel6Impl& reader, KZelSubdiv& subdiv);
    /// The next value of the current field as a patch type.
    static int PatchTypeFromName(KZelReaderZel6Impl& reader);
    static void RebuildTrimSurfaceRegions(KZelReaderZel6Impl& reader, KZelScene& scene);
    static void ConnectSubdivMeshes(KZelReaderZel6Impl& reader, KZelScene& scene);

    // Deformers -----------------------------------------------------------------------------

    static bool ReadDeformerSkin(KZelReaderZel6Impl& reader, KZelSkin& skin);
    static bool ReadCluster(KZelReaderZel6Impl& reader, KZelCluster& cluster);
    static bool ReadLinks(KZelReaderZel6Impl& reader, KZelGeometry& geometry);
    /// The "Link" field being open.
    static bool ReadLegacyCluster(KZelReaderZel6Impl& reader, KZelCluster& cluster);
    static bool ReadWeightedMapping(KZelReaderZel6Impl& reader, KZelGeometryWeightedMap& map);
    static bool ReadConstraint(KZelReaderZel6Impl& reader, KZelConstraint& constraint);
    /// Clusters of "Link" records get the nodes their kept names give.
    static void ResolveLegacyLinks(KZelReaderZel6Impl& reader, KZelScene& scene);

    /// The content of a geometry attribute by its type (mesh, NURB, NURBS surface, patch,
    /// trimmed surface, NURBS curve, boundary, subdivision), without the property block that
    /// the caller reads; false for another attribute.
    static bool ReadGeometryContent(KZelReaderZel6Impl& reader, KZelNodeAttribute& attribute);
};

} // namespace zelsdk_2012_0

#endif
