#ifndef ZEL_GEOMETRY_CONVERSION_KZELGEOMETRYCONVERTER_H
#define ZEL_GEOMETRY_CONVERSION_KZELGEOMETRYCONVERTER_H

#include "core/karraytemplate.h"
#include "math/kzelvector4.h"

namespace zelsdk_2012_0 {

class KZelCluster;
class KZelLayerElementMaterial;
class KZelMesh;
class KZelNode;
class KZelNodeAttribute;
class KZelScene;
class KZelSdkManager;
class KZelWeightedMapping;

/// The conversion service of geometries: triangulates meshes (in place on a node, with a
/// constrained Delaunay triangulation of each polygon, or with fixed strips), carries layer
/// data along with the new polygons, converts between the forms of smoothing, gives every
/// polygon corner its own control point and splits meshes per material. Everything it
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
    /// Replaces the node's mesh by a triangle mesh, on every node that shares it, with its
    /// blend-shape animation, and destroys the old mesh. False, with the node untouched, for
    /// a node without geometry or with geometry of another type (NURBS, patches and NURBS
    /// surfaces included, until their tessellation exists).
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
    /// Points the source's edges at the new triangles through the map from source polygon
    /// vertex to new edge start; edges of polygons left out find another triangle or go.
    void MoveSourceEdges(KZelMesh* mesh, const KZelMesh* source, const KArrayTemplate<int>& edgeMap);
};

} // namespace zelsdk_2012_0

#endif
