#ifndef ZEL_GEOMETRY_CONVERSION_KZELGEOMETRYCONVERTER_H
#define ZEL_GEOMETRY_CONVERSION_KZELGEOMETRYCONVERTER_H

#include "core/karraytemplate.h"
#include "math/kzelvector4.h"

namespace zelsdk_2012_0 {

namespace zelconversion {
struct KSurfaceSampler;
}

class KZELSurfaceEvaluator;
class KZelCluster;
class KZelGeometry;
class KZelGeometryBase;
class KZelLayerContainer;
class KZelLayerElementMaterial;
class KZelMesh;
class KZelNode;
class KZelNodeAttribute;
class KZelNurb;
class KZelNurbsCurve;
class KZelNurbsGrid;
class KZelNurbsSurface;
class KZelPatch;
class KZelScene;
class KZelSdkManager;
class KZelWeightedMapping;

/// The conversion service of geometries: triangulates meshes (in place on a node, with a
/// constrained Delaunay triangulation of each polygon, or with fixed strips), carries layer
/// data along with the new polygons, converts between the forms of smoothing, gives every
/// polygon corner its own control point and splits meshes per material; tessellates NURBS
/// and patches, converts between the surface classes, and carries skins and blend shapes
/// from a geometry onto the one made from it through weighted mappings. Everything it
/// creates is created with its manager. It reports only through its results.
///
/// A converter holds nothing between conversions; make one around a conversion. Two
/// conversions must not work on the same geometry at once.
class KZelGeometryConverter
{
public:
    explicit KZelGeometryConverter(KZelSdkManager* manager);
    ~KZelGeometryConverter();

    // Triangulation.
    /// Replaces the node's mesh, NURBS, patch or NURBS surface by a triangle mesh (a surface's
    /// tessellation), on every node that shares it, with its blend-shape animation, and
    /// destroys the old geometry. False, with the node untouched, for a node without geometry
    /// or with geometry of another type, and for a surface that cannot be tessellated (a NURBS
    /// surface is then already a NURBS).
    bool TriangulateInPlace(KZelNode* node);
    /// Gives the new attribute to the node and to every node that shares its attribute, then
    /// destroys the old attribute. A node without attribute is left as it is.
    void ReplaceNodeAttribute(KZelNode* node, KZelNodeAttribute* newAttribute);
    /// A new mesh, named "", with the source's content and each polygon cut by a constrained
    /// Delaunay triangulation of its projection (a strip when that fails). Polygons of fewer
    /// than three corners, or with a corner outside the control points, are left out with
    /// their layer data. The source is the same on return; status is true. Null only when
    /// memory runs out.
    KZelMesh* TriangulateMeshAdvance(const KZelMesh* source, bool& status);
    /// The same with every polygon cut by the strip of KTriangulation, keeping the source's
    /// edges (moved to their new positions) and adding the strips' diagonals as edges.
    KZelMesh* TriangulateMesh(const KZelMesh* source);
    /// Ear clipping of the n corners polygonVertices[start] to [start + n - 1] (indices into
    /// controlPoints) about normal (x, y, z). Each triangle is added to the mesh with the
    /// material and written into triangles (3 * (n - 2) ints) as control-point indices. The
    /// number of triangles: n - 2, fewer when no ear is left (a polygon turning the other way
    /// about the normal, or crossing itself); 0 for fewer than three corners or a null array.
    int TriangulatePolygon(KZelMesh* mesh, KZelVector4* controlPoints, int* polygonVertices, int* triangles,
                           int start, KZelVector4& normal, int material, int n, int unused = 0);

    // Tessellation of surfaces. The mesh has one control point per sample of the surface's
    // grid (steps samples per span or patch interval), normals per control point, two
    // triangles per grid cell and four UVs per cell in layer 0's diffuse UV element (by
    // polygon vertex, through indices). Null (false) for a surface that cannot be sampled: a
    // count below its order, a step below 1, a patch type outside 0 to 4, a NURBS order above
    // 4, a knot vector shorter than its count and order ask, or more samples than the
    // evaluator takes.
    /// The tessellation, with the NURBS's skin and blend shapes carried onto it.
    KZelMesh* TriangulateNurb(const KZelNurb* nurb);
    KZelMesh* TriangulatePatch(const KZelPatch* patch);
    /// Adds beside the node's NURBS or patch its tessellation at stepFactor times its steps,
    /// related to it by a weighted map, with its deformers carried over through that map.
    bool AddTriangulatedMeshGeometry(KZelNode* node, int stepFactor);

    // Conversions between surfaces. Every result is a new object; sources are left as they
    // are.
    /// A copy with U and V exchanged (flipUV) and/or its cluster indices and target shapes
    /// rearranged as if they were (flipLinks); null for a null source.
    KZelNurb* FlipNurb(KZelNurb* nurb, bool flipUV, bool flipLinks);
    /// The same for a NURBS surface, whose two-dimensional curves on surface are flipped too;
    /// the copy is connected to the source's first node.
    KZelNurbsSurface* FlipNurbsSurface(KZelNurbsSurface* surface, bool flipUV, bool flipLinks);
    /// The surface as a NURBS: U and V exchanged unless the surface flips its normals; all
    /// weights 1. Null for a null source.
    KZelNurb* ConvertNurbsSurfaceToNurb(KZelNurbsSurface* surface);
    /// The NURBS as a surface, U and V exchanged. Null for a null source.
    KZelNurbsSurface* ConvertNurbToNurbsSurface(KZelNurb* nurb);
    /// The in-place forms replace the node's attribute (on every node that shares it) and
    /// carry its blend-shape animation; false, the node untouched, for a node whose geometry
    /// is not of the source class or cannot be converted.
    bool ConvertNurbsSurfaceToNurbInPlace(KZelNode* node);
    bool ConvertNurbToNurbsSurfaceInPlace(KZelNode* node);
    /// Bezier, B-spline and linear patches as NURBS; null for quadric Bezier and Cardinal
    /// directions.
    KZelNurb* ConvertPatchToNurb(KZelPatch* patch);
    KZelNurbsSurface* ConvertPatchToNurbsSurface(KZelPatch* patch);
    bool ConvertPatchToNurbInPlace(KZelNode* node);
    bool ConvertPatchToNurbsSurfaceInPlace(KZelNode* node);

    // Deformers of converted geometry.
    /// Carries the clusters, shapes and shape animation of the source onto the destination
    /// through the weighted map the destination was made from. False when either is not an
    /// attribute of the node or the destination has no map from the source.
    bool ConvertGeometryAnimation(KZelNode* node, KZelGeometry* source, KZelGeometry* destination);
    /// Adds the destination to the node beside the source; with a mapping (allocated with
    /// the SDK allocator, which the new weighted map then owns) relates the two, and with
    /// convertAnimation carries the deformers over.
    bool AddAlternateGeometry(KZelNode* node, KZelGeometry* source, KZelGeometry* destination,
                              KZelWeightedMapping* mapping, bool convertAnimation);

    // Mappings onto a mesh of the same shape.
    /// Relates the source's control points (a NURBS through its conversion to a NURBS
    /// surface, whose layout exchanges U and V) to the vertices of the destination mesh and
    /// carries the source's clusters and shapes over. Surfaces relate each vertex to the
    /// basis products at its diffuse UV (a fraction of the knot domain when domainScaled);
    /// meshes relate each vertex to the corners of the first source triangle its normal line
    /// meets, and a vertex that meets none to its neighbours' relations. Relations are only
    /// added. False for a null argument, a destination that is not a mesh, a source of
    /// another kind, missing UVs or normals, or a source polygon that is not a triangle.
    bool ComputeGeometryControlPointsWeightedMapping(KZelGeometry* source, KZelGeometry* destination,
                                                     KZelWeightedMapping* mapping, bool domainScaled);

    // Meshes split per material.
    /// Makes the target's layer 0 (when it has none) and empty elements in it shaped like the
    /// source layer 0's normals, materials (all same, index 0), vertex colours, user data and
    /// UVs of channels 14 to 29. False without a source layer 0.
    bool CreateAndCopyLayerElement(KZelMesh* target, KZelMesh* source);
    /// Appends the values that a corner of the source (polygon, corner, its polygon-vertex
    /// index) brings to the target's layer-0 elements; per control point only when the
    /// corner's point is new to the target. With perPolygon, the polygon's values instead.
    bool SetLayerElements(KZelMesh* target, KZelMesh* source, int polygon, int vertexInPolygon, int polygonVertex,
                          bool existingControlPoint, bool perPolygon);

    // Smoothing. layerIndex counts the layers that hold a smoothing element. On false the
    // element is as it was, except where said.
    /// Per-edge smoothing from the first normals: an edge between two polygons is smooth when
    /// both have the same normals at both its ends; border edges and edges of three or more
    /// polygons are hard. The new element replaces the first smoothing element (cleared) in
    /// its layer, else goes to layer 0. False for missing or unsuitable normals, or a refused
    /// lock (then after the new element is in place).
    bool ComputeEdgeSmoothingFromNormals(KZelMesh* mesh) const;
    /// Per-polygon smoothing groups (bit masks) to per-edge flags: an edge is smooth when all
    /// its polygons share a group.
    bool ComputeEdgeSmoothingFromPolygonSmoothing(KZelMesh* mesh, int layerIndex) const;
    /// Per-edge flags to per-polygon smoothing groups; false when 32 groups do not suffice.
    bool ComputePolygonSmoothingFromEdgeSmoothing(KZelMesh* mesh, int layerIndex) const;

    // Repairs.
    /// Gives each polygon corner its own control point, so that the normals stored per
    /// polygon vertex hold per control point; target shapes, skin clusters and the other
    /// per-point elements follow. False, changing nothing, when the normals or a target shape
    /// do not match the polygon vertices, or a corner lies outside the control points.
    bool EmulateNormalsByPolygonVertex(KZelMesh* mesh);
    /// One new mesh per material of the mesh's first node ("Name_0", "Name_1", ...; one more
    /// for polygons without a material), attached to every node that uses the mesh, beside
    /// it. True, doing nothing, when there is nothing to split; false without a node, when
    /// the node's geometry is not the mesh, or with several material layers.
    bool SplitMeshPerMaterial(KZelMesh* mesh);
    /// SplitMeshPerMaterial on each mesh of the scene; true when every one succeeded.
    bool SplitMeshesPerMaterial(KZelScene* scene);

protected:
    // Layer data of rebuilt polygons.
    /// Empties and sizes the arrays of every element that maps by polygon vertex or by
    /// polygon: polygonVertexCount or polygonCount zero values.
    void ResizePolygon(KZelMesh* mesh, int polygonVertexCount, int polygonCount, bool clear);
    /// The layer values of a source polygon onto the triangles of its strip, whose corners
    /// are given as positions within the polygon; both starts move past its triangles.
    void UpdatePolygon(KZelMesh* target, const KZelMesh* source, int sourcePolygon, int* corners,
                       int& polygonVertexStart, int& polygonStart);
    /// The same for triangleCount triangles given as control-point indices: a corner takes
    /// the values of the polygon's first corner on that control point.
    void UpdatePolygon(KZelMesh* target, const KZelMesh* source, int sourcePolygon, int* triangles,
                       int& polygonVertexStart, int& polygonStart, int triangleCount);
    /// Switches the first material element in direct mode to index-to-direct with the
    /// indices 0, 1, ...: true when one was switched.
    bool ConvertMaterialReferenceMode(KZelMesh* mesh) const;
    /// Switches the element that ConvertMaterialReferenceMode switched on this mesh back.
    void RevertMaterialReferenceModeConversion(KZelMesh* mesh) const;

    // Tessellation.
    /// Two triangles and four UVs per cell of an a x b grid of samples, closed in a direction
    /// where the evaluator's type says so; reverse turns the triangles round.
    void TriangulateContinuousSurface(KZelMesh* mesh, KZELSurfaceEvaluator* evaluator, unsigned int uCount,
                                      unsigned int vCount, bool reverse);
    /// A new mesh named "" with the geometry's layers and pivot.
    KZelMesh* CreateMeshFromParametricSurface(const KZelGeometry* geometry);
    void InitializeWeightInControlPoints(KZelGeometryBase* geometry);
    /// Component 3 of the first normals to 1.
    void InitializeWeightInNormals(KZelLayerContainer* container);

    // Surface conversions.
    /// The a x b grid read as a rows of b points is written as b rows of a points.
    void FlipControlPoints(KZelGeometryBase* geometry, int uCount, int vCount) const;
    /// Exchanges the first two coordinates of a two-dimensional curve; always false.
    bool FlipNurbsCurve(KZelNurbsCurve* curve) const;
    KZelNurb* CreateNurbFromPatch(KZelPatch* patch);
    KZelNurbsSurface* CreateNurbsSurfaceFromPatch(KZelPatch* patch);

    // Mappings onto meshes.
    bool ComputeNurbToMeshControlPointsWeightedMapping(KZelNurbsSurface* surface, KZelMesh* mesh,
                                                       KZelWeightedMapping* mapping, bool domainScaled, bool swapUV);
    bool ComputePatchToMeshControlPointsWeightedMapping(KZelPatch* patch, KZelMesh* mesh,
                                                        KZelWeightedMapping* mapping, bool domainScaled);

    // Shapes and animation of converted geometry.
    /// Each target shape of the source resampled onto the destination's points through the
    /// mapping's destination relations; blend shapes and channels the destination lacks are
    /// made. Shapes whose size is not the source's are skipped.
    void ConvertShapes(const KZelGeometry* source, KZelGeometry* destination, KZelWeightedMapping* mapping);
    /// Each target shape of uCount x vCount points sampled by the evaluator on the mesh's
    /// grid.
    void ConvertShapes(const KZelGeometry* source, KZelGeometry* destination, KZELSurfaceEvaluator* evaluator,
                       int uCount, int vCount);
    /// Component 3 of 0 or less becomes 1 in every target shape's points and normals.
    void CheckForZeroWeightInShape(KZelGeometry* geometry);
    /// The destination's skins replaced by one skin of the source's first skin's clusters
    /// carried through the mapping; none when the source has no skin.
    void ConvertClusters(const KZelGeometry* source, KZelGeometry* destination, KZelWeightedMapping* mapping);
    /// Reads the sums of the destination relations; changes nothing.
    void CheckClusterToSourceMapping(KZelWeightedMapping* mapping);
    /// The node's geometry's blend-shape animation onto the new geometry, which then replaces
    /// it. False for a node without geometry.
    bool CopyAnimationCurves(KZelNode* node, KZelGeometry* newGeometry);

    // Skin clusters through a mapping between two geometries' control points.
    /// New clusters, one per source cluster, over the destination's points. Normalises the
    /// mapping's destination side first.
    void ConvertClusters(const KArrayTemplate<KZelCluster*>& sourceClusters, int sourceCount,
                         KArrayTemplate<KZelCluster*>& newClusters, int destinationCount,
                         KZelWeightedMapping* mapping);
    void ConvertCluster(int clusterIndex, KZelWeightedMapping* clusterToSource,
                        KZelWeightedMapping* sourceToDestination, KZelCluster* cluster);
    void BuildClusterToSourceMapping(const KArrayTemplate<KZelCluster*>& clusters,
                                     KZelWeightedMapping* clusterToSource);

    /// Point i becomes the old point indices[i] (the zero point for an index outside them).
    void DuplicateControlPoints(KArrayTemplate<KZelVector4>& points, KArrayTemplate<int>& indices);

    KZelSdkManager* mManager;

private:
    /// An element that ConvertMaterialReferenceMode switched and that waits to go back.
    struct KSwitchedMaterials
    {
        const KZelMesh* mMesh;
        KZelLayerElementMaterial* mElement;
    };
    mutable KArrayTemplate<KSwitchedMaterials> mSwitchedMaterials;

    /// build(source) while the source's first direct material element goes through indices.
    KZelMesh* WithSwitchedMaterials(const KZelMesh* source, KZelMesh* (KZelGeometryConverter::*build)(const KZelMesh*));
    /// A new mesh copied from the source, its smoothing per edge turned into groups.
    KZelMesh* CopyForTriangles(const KZelMesh* source);
    /// The two triangulations once the source's materials are switched.
    KZelMesh* TriangulateSwitched(const KZelMesh* source);
    KZelMesh* StripSwitched(const KZelMesh* source);
    /// An evaluator on the surface at stepFactor times its steps; false when the surface
    /// cannot be sampled.
    bool MakeSampler(const KZelNurbsGrid* nurb, int stepFactor, zelconversion::KSurfaceSampler& sampler);
    bool MakeSampler(const KZelPatch* patch, int stepFactor, zelconversion::KSurfaceSampler& sampler);
    /// count samples (points, normals with component 3 at 1) into the target, and the
    /// mapping when given; false when the target's arrays cannot be had or the mapping lost
    /// a relation.
    bool SampleInto(KZelGeometryBase* target, KZELSurfaceEvaluator* evaluator, int count,
                    KZelWeightedMapping* mapping);
    /// U and V of the grid exchanged: orders, forms, counts, steps, knots, multiplicities.
    void ExchangeDirections(KZelNurbsGrid* grid) const;
    /// A copy's directions exchanged (flipUV) and its cluster indices remapped (flipLinks) as
    /// the other layout places their points; with either, its target shapes transposed.
    void Flip(KZelNurbsGrid* grid, bool flipUV, bool flipLinks) const;
    void FlipCurvesOnSurface(KZelNurbsSurface* surface) const;
    /// The source's fields, points, knots, deformers, shapes, layers and pivot into the
    /// target of the other NURBS class.
    void CopySurfaceFields(KZelNurbsGrid* target, const KZelNurbsGrid* source);
    /// The patch as the target's grid; false for a direction that cannot be converted.
    bool FillFromPatch(KZelNurbsGrid* target, KZelPatch* patch);
    /// The surface's mesh with its shapes and clusters.
    KZelMesh* Tessellate(const KZelGeometry* surface, zelconversion::KSurfaceSampler& sampler, int uCount,
                         int vCount);
    /// Points the source's edges at the new triangles through the map from source polygon
    /// vertex to new edge start; edges of polygons left out find another triangle or go.
    void MoveSourceEdges(KZelMesh* mesh, const KZelMesh* source, const KArrayTemplate<int>& edgeMap);
};

} // namespace zelsdk_2012_0

#endif
