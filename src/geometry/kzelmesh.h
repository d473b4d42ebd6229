#ifndef ZEL_GEOMETRY_KZELMESH_H
#define ZEL_GEOMETRY_KZELMESH_H

#include "core/karraytemplate.h"
#include "core/kstring.h"
#include "geometry/kzelgeometry.h"
#include "manager/kzelobjectclass.h"
#include "math/kzelvector4.h"

#include <cstdint>

namespace zelsdk_2012_0 {

class KZelGeometryConverter;
class KZelMeshEdgeTable;

/// A polygon mesh: polygons whose corners (polygon vertices) name control points, stored
/// contiguously in polygon order. A polygon is a closed loop of any size, 0 included; it is
/// complete when the next one begins. While polygons are built the material, texture and UV
/// elements of layer 0 are kept in step; per-corner normals and UVs are looked up through the
/// layer elements.
class KZelMesh : public KZelObjectClass<KZelMesh, KZelGeometry>
{
public:
    /// One polygon: its polygon vertices are mPolygonVertices[mIndex] to
    /// [mIndex + mSize - 1]; mGroup is the caller's tag, -1 when none was given.
    struct KPolygon
    {
        int mIndex;
        int mSize;
        int mGroup;
    };

    // Subdivision settings: the values are the callers'; the mesh stores and copies them.
    enum EMeshSmoothness : int32_t
    {
    };
    enum EBoundaryRule : int32_t
    {
    };

    /// What makes BuildMergeList take two points for one.
    enum ESplitObject
    {
        eByNormal = 0
    };

    /// Lists of components, one after the other: list n is mData[mOffsets[n]] to
    /// mData[mOffsets[n + 1] - 1].
    struct KZelComponentMap
    {
        KArrayTemplate<int> mData;
        KArrayTemplate<int> mOffsets;
    };

    EAttributeType GetAttributeType() const override { return eAttributeMesh; }

    /// No polygon, point, layer or edge; every smoothness setting 0; both edge accelerators
    /// ended.
    void Reset();
    /// The geometry, then the polygons, the edges and the smoothness settings.
    KZelObject& Copy(const KZelObject& other) override;

    // Building: BeginPolygon, one AddPolygon per corner, then the next BeginPolygon.
    /// Opens a polygon; records the material (and with recordTexture the texture of channel
    /// 14) in layer 0's elements that map by polygon through indices.
    void BeginPolygon(int material = -1, int texture = -1, int group = -1, bool recordTexture = true);
    /// As BeginPolygon, with textures[t] recorded in texture channel t for t from 14 to 30:
    /// the array needs 31 entries; a null array records no texture.
    void BeginPolygonExt(int material, int* textures);
    /// A corner of the open polygon; ignored before any BeginPolygon. A UV index other than
    /// -1 is recorded in channel 14's UV element when it maps by polygon vertex through
    /// indices to direct values.
    void AddPolygon(int controlPoint, int uvIndex = -1);
    void EndPolygon() {}
    /// Polygons p = 0 .. polygons - 1 of sizes[p] corners each, taken in order from corners,
    /// as BeginPolygon() and one AddPolygon per corner would add them, in one block.
    void AppendPolygons(const int* corners, const int* sizes, int polygons);
    /// What a build wrote: its corners and the polygons over them.
    struct KBuiltPolygons
    {
        int mCorners;
        int mPolygons;
    };
    /// For readers that make the polygons where they are kept: build(int* corners, KPolygon*
    /// polygons, int first) gets room for count corners and count polygons past the ones
    /// there (first: the position of its first corner) and answers how many of each it wrote;
    /// the mesh keeps them as AppendPolygons would. False, with no call, when layer 0 records
    /// materials or textures by polygon (each polygon must then begin on its own) or memory
    /// runs out; true without a call for 0 or less.
    template <typename Build>
    bool AppendPolygonsBuilt(int count, Build build)
    {
        KPolygonRoom room;
        if (!OpenPolygonRoom(count, room))
            return false;
        if (count > 0)
            KeepBuiltPolygons(room, build(mPolygonVertices.GetArray() + room.mCorners,
                                          mPolygons.GetArray() + room.mPolygons, room.mCorners));
        return true;
    }
    /// Room for n polygons (or polygon vertices); below the count, the ones from n on are
    /// dropped. 0 changes nothing.
    void ReservePolygonCount(int count);
    void ReservePolygonVertexCount(int count);

    // Reading. Indices outside the ranges give -1 (false), and change nothing.
    int GetPolygonCount() const { return mPolygons.GetCount(); }
    int GetPolygonSize(int polygon) const;
    /// The position of the polygon's first polygon vertex.
    int GetPolygonVertexIndex(int polygon) const;
    /// The control point at a corner of a polygon.
    int GetPolygonVertex(int polygon, int corner) const;
    /// Null while there is no storage.
    int* GetPolygonVertices() const { return mPolygonVertices.GetArray(); }
    int GetPolygonVertexCount() const { return mPolygonVertices.GetCount(); }
    int GetPolygonGroup(int polygon) const;
    void SetPolygonGroup(int polygon, int group);
    /// Every polygon has 3 corners (true without polygons).
    bool IsTriangleMesh() const;

    // Per-corner values through layer elements: by control point, polygon vertex or polygon,
    // through the index array unless Direct; any other mapping, or an index that leads
    // outside an array, fails.
    /// From layer 0's normal element.
    bool GetPolygonVertexNormal(int polygon, int corner, KZelVector4& normal) const;
    /// One normal per polygon vertex; empty and false at the first that fails.
    bool GetPolygonVertexNormals(KArrayTemplate<KZelVector4>& normals) const;
    /// From the UV element of that name.
    bool GetPolygonVertexUV(int polygon, int corner, const char* uvSetName, KZelVector2& uv) const;
    bool GetPolygonVertexUVs(const char* uvSetName, KArrayTemplate<KZelVector2>& uvs) const;

    // UVs, textures and materials of layer 0; channels are the texture channels 14 to 30.
    /// The channel's UV element (made when missing) with count zero UVs.
    void InitTextureUV(int count, ELayerElementType channel = KZelLayerElement::eDiffuseTextures);
    /// The channel's UV element (made when missing) emptied and set up for the mapping: by
    /// polygon vertex through indices, by control point or all same directly, else none.
    void InitTextureUVIndices(KZelLayerElement::EMappingMode mode,
                              ELayerElementType channel = KZelLayerElement::eDiffuseTextures);
    /// Appends to the channel's UVs when the element exists.
    void AddTextureUV(KZelVector2 uv, ELayerElementType channel = KZelLayerElement::eDiffuseTextures);
    bool GetTextureUV(KZelLayerElementArrayTemplate<KZelVector2>** uvs,
                      ELayerElementType channel = KZelLayerElement::eDiffuseTextures);
    int GetTextureUVCount(ELayerElementType channel = KZelLayerElement::eDiffuseTextures);
    /// The channels of a layer that hold UVs.
    KArrayTemplate<ELayerElementType> GetAllChannelUV(int layer);
    /// The layers with UVs in at least one channel.
    int GetUVLayerCount() const;
    /// The UV index of a corner, when the channel's UVs map by polygon vertex through indices
    /// to direct values; else -1.
    int GetTextureUVIndex(int polygon, int corner, ELayerElementType channel = KZelLayerElement::eDiffuseTextures);
    /// Under the same conditions; the index array grows to the polygon-vertex count.
    void SetTextureUVIndex(int polygon, int corner, int uvIndex,
                           ELayerElementType channel = KZelLayerElement::eDiffuseTextures);
    /// The material element (made when missing) set up to take indices for the mapping.
    void InitMaterialIndices(KZelLayerElement::EMappingMode mode);
    bool GetMaterialIndices(KZelLayerElementArrayTemplate<int>** indices) const;
    /// The channel's texture element (made when missing) set up to take indices.
    void InitTextureIndices(KZelLayerElement::EMappingMode mode, ELayerElementType channel);
    bool GetTextureIndices(KZelLayerElementArrayTemplate<int>** indices, ELayerElementType channel) const;

    /// Removes the polygon, its corners and its entries in every layer element; its edges go
    /// unless another polygon shares them. The index; -1 outside [0, count).
    int RemovePolygon(int polygon);

    // Edges. An edge is the polygon vertex at which it starts; it ends at the next corner of
    // that polygon. Edges are the index space of every element mapped by edge.
    /// One edge per distinct pair of consecutive corners, at its first occurrence, directed
    /// as it first occurs.
    void BuildMeshEdgeArray();
    int GetMeshEdgeCount() const { return mEdgeArray.GetCount(); }
    /// New edges are 0; a negative count changes nothing.
    void SetMeshEdgeCount(int count);
    /// Ignored outside [0, edge count).
    void SetMeshEdge(int edge, int polygonVertex);
    /// The polygon vertex at which the edge starts; -1 outside [0, edge count).
    int GetMeshEdge(int edge) const;
    /// The edge array, one polygon vertex per edge; null while there are no edges.
    const int* GetMeshEdges() const { return mEdgeArray.GetArray(); }
    /// The edge's two control points; both -1 for an edge outside the range, or one that
    /// leads outside the polygon vertices.
    void GetMeshEdgeVertices(int edge, int& start, int& end) const;
    /// While it lasts, GetMeshEdgeVertices reads each edge's end from a table.
    void BeginGetMeshEdgeVertices();
    void EndGetMeshEdgeVertices();
    /// The first of the first existedEdgeCount edges (all for -1) that joins the two points,
    /// reversed when it runs from end to start; -1 when none, or for a point outside the
    /// control points.
    int GetMeshEdgeIndex(int start, int end, bool& reversed, int existedEdgeCount = -1) const;
    /// The edge from a corner to the next; -1 for a corner that does not exist.
    int GetMeshEdgeIndexForPolygon(int polygon, int corner) const;
    /// Points the edge at a polygon vertex where the two points are consecutive: the edge;
    /// -1 when impossible; -2 when checkExistence finds the pair an edge already.
    int SetMeshEdgeIndex(int edge, int start, int end, bool checkExistence, int existedEdgeCount = -1);
    /// Points the edge at a corner unless the corner's pair is an edge already.
    bool SetMeshEdgeIndex(int edge, int polygon, int corner);
    /// Appends an edge joining the two points: its index, or -1.
    int AddMeshEdgeIndex(int start, int end, bool checkExistence);
    /// Appends the edge that starts at a corner unless its pair is an edge already.
    int AddMeshEdgeIndexForPolygon(int polygon, int corner);
    /// While it lasts, SetMeshEdgeIndex finds a pair through each point's uses and tests
    /// existence against the last edge recorded per point. Adding many edges: bracket them.
    void BeginAddMeshEdgeIndex();
    void EndAddMeshEdgeIndex();
    /// Removes the listed edges (ascending, each once) and their values in layer 0's
    /// elements mapped by edge: the list's count; -1 for a bad list or without layer 0.
    int RemoveDuplicatedEdges(KArrayTemplate<int>& edges);
    /// Per edge, the polygons in which its two points are consecutive; per polygon, the edges
    /// that touch it, in slots counted by its size. Ends the edge-adding lookup.
    void ComputeComponentMaps(KZelComponentMap& edgeToPolygons, KZelComponentMap& polygonToEdges);

    // Creases and holes: values of the first layer with an element of the kind, mapped by
    // edge, control point or polygon with direct values. Reads outside give 0 (false).
    double GetEdgeCreaseInfo(int edge) const;
    bool SetEdgeCreaseInfo(int edge, double value);
    bool GetEdgeCreaseInfoArray(KZelLayerElementArrayTemplate<double>** values);
    /// As many values as the element holds, from the start of the given array.
    bool SetEdgeCreaseInfoArray(KArrayTemplate<double>* values);
    double GetVertexCreaseInfo(int point) const;
    bool SetVertexCreaseInfo(int point, double value);
    bool GetVertexCreaseInfoArray(KZelLayerElementArrayTemplate<double>** values);
    bool SetVertexCreaseInfoArray(KArrayTemplate<double>* values);
    bool GetPolyHoleInfo(int polygon) const;
    bool SetPolyHoleInfo(int polygon, bool hole);
    bool GetPolyHoleInfoArray(KZelLayerElementArrayTemplate<bool>** values);
    bool SetPolyHoleInfoArray(KArrayTemplate<bool>* values);

    // Subdivision settings.
    EMeshSmoothness GetMeshSmoothness() const { return static_cast<EMeshSmoothness>(mSmoothness); }
    void SetMeshSmoothness(EMeshSmoothness smoothness) { mSmoothness = smoothness; }
    int GetMeshPreviewDivisionLevels() const { return mPreviewDivisionLevels; }
    /// A negative level is stored as 0.
    void SetMeshPreviewDivisionLevels(int levels) { mPreviewDivisionLevels = levels < 0 ? 0 : levels; }
    int GetMeshRenderDivisionLevels() const { return mRenderDivisionLevels; }
    /// A negative level is stored as 0.
    void SetMeshRenderDivisionLevels(int levels) { mRenderDivisionLevels = levels < 0 ? 0 : levels; }
    bool GetDisplaySubdivisions() const { return mDisplaySubdivisions; }
    void SetDisplaySubdivisions(bool display) { mDisplaySubdivisions = display; }
    EBoundaryRule GetBoundaryRule() const { return static_cast<EBoundaryRule>(mBoundaryRule); }
    void SetBoundaryRule(EBoundaryRule rule) { mBoundaryRule = rule; }
    bool GetPreserveBorders() const { return mPreserveBorders; }
    void SetPreserveBorders(bool preserve) { mPreserveBorders = preserve; }
    bool GetPreserveHardEdges() const { return mPreserveHardEdges; }
    void SetPreserveHardEdges(bool preserve) { mPreserveHardEdges = preserve; }
    bool GetPropagateEdgeHardness() const { return mPropagateEdgeHardness; }
    void SetPropagateEdgeHardness(bool propagate) { mPropagateEdgeHardness = propagate; }

    // Normals and tangents.
    /// Per control point, the mean of its corners' normals (unnormalised cross products of
    /// the corner's edges), normalised, into layer 0: by control point, direct. A point no
    /// polygon uses gets (0, 0, 0, 1).
    void ComputeVertexNormals(bool clockwise = false);
    /// Some point used by a polygon has a stored normal within 0.01 of its counter-clockwise
    /// normal.
    bool CheckIfVertexNormalsCCW();
    /// Tangents and binormals, per polygon vertex, of the first UV set of that name, into its
    /// layer. Triangles only, with normals in layer 0; false changes nothing.
    bool GenerateTangentsData(KString uvSetName);
    /// The same for the diffuse-channel UV set of a layer.
    bool GenerateTangentsData(int layer);
    /// The same for every UV set of every layer; a layer stops at its first channel that fails.
    bool GenerateTangentsDataForAllUVSets();

    // Repairs.
    /// Gives every polygon vertex a control point of its own, carrying normals, the diffuse
    /// UVs (into the channel's UV set), skin weights and blend-shape targets along.
    bool SplitPoints(ELayerElementType uvChannel = KZelLayerElement::eDiffuseTextures);
    /// One entry per control point: the point that stands for it (itself when kept). True
    /// when two points lie closer than 1e-4.
    bool BuildMergeList(KArrayTemplate<int>& mergeList, ESplitObject kind, bool ignored = false);
    /// Merges split points back by the list, keeping their normals per polygon vertex; skins
    /// and blend-shape targets follow. False, changing nothing, for a list that does not fit.
    bool MergePointsForPolygonVerteNormals(KArrayTemplate<int>& mergeList);
    /// Some polygon uses a control point twice.
    bool CheckSamePointTwice();
    /// Removes every polygon that uses a control point twice: how many.
    int RemoveBadPolygons();

protected:
    friend class KZelObjectClass<KZelMesh, KZelGeometry>;
    KZelMesh(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelMesh, KZelGeometry>(manager, name) {}
    ~KZelMesh() override;

    /// Reset, then the geometry.
    void Destruct(bool recursive, bool dependents) override;

    // One polygon's entries out of one element (its size is the polygon's).
    void RemoveUVIndex(KZelLayerElementUV* element, int polygon, int firstPolygonVertex);
    void RemoveTextureIndex(KZelLayerElementTexture* element, int polygon, int firstPolygonVertex);
    /// The texture of the open polygon in one channel of the layer.
    void PolySetTexture(KZelLayer* layer, int texture, ELayerElementType channel);
    void InitTextureIndices(KZelLayerElementTexture* element, KZelLayerElement::EMappingMode mode);

    /// The polygon holding the edge's polygon vertex; -1 when none holds it.
    int FindPolygonIndex(int edge) const;
    /// Key: a polygon record whose mIndex is the polygon vertex.
    static int PolygonIndexCompare(const void* key, const void* record);

    /// A corner's control point repeats in the polygon (corners outside the points skipped).
    bool IsBadPoly(int polygon);
    /// Appends each bad polygon once; with stopAtFirst, stops at the first. The list is not
    /// emptied first. Whether it holds any.
    bool GetBadPolyIndices(KArrayTemplate<int>& list, bool stopAtFirst);

    // The smoothness settings; edges give them their meaning.
    int mSmoothness = 0;
    int mPreviewDivisionLevels = 0;
    int mRenderDivisionLevels = 0;
    bool mDisplaySubdivisions = false;
    int mBoundaryRule = 0;
    bool mPreserveBorders = false;
    bool mPreserveHardEdges = false;
    bool mPropagateEdgeHardness = false;

    KArrayTemplate<KPolygon> mPolygons;
    /// One control-point index per polygon vertex, polygon after polygon.
    KArrayTemplate<int> mPolygonVertices;
    /// Edges: one entry per edge, the polygon vertex at which it starts.
    KArrayTemplate<int> mEdgeArray;

    // The edge-vertex cache: per polygon vertex, its polygon's first control point when it is
    // the polygon's last, else -1.
    KArrayTemplate<int> mEdgeEndCache;
    bool mIsCachingEdgeVertices = false;

    // The edge-adding lookup: every corner, grouped by its control point.
    struct KVertexUse
    {
        int mPolygon;
        int mCorner;
    };
    KArrayTemplate<KVertexUse> mVertexUses;
    KArrayTemplate<int> mVertexUseOffsets;
    KArrayTemplate<int> mVertexUseCounts;
    /// Per control point, the end of the last edge recorded from it; -1 when none.
    KArrayTemplate<int> mVertexEdgeEnd;
    bool mIsAddingEdges = false;

private:
    friend class KZelMeshEdgeTable;
    // The converter empties and rebuilds the polygons of the copies it makes.
    friend class KZelGeometryConverter;

    /// While the edge-vertex cache lasts, the first edge of every pair, hashed, for
    /// GetMeshEdgeIndex: built at the first look-up, dropped by every change of polygons or
    /// edges made through the mesh.
    mutable KZelMeshEdgeTable* mEdgeTable = nullptr;
    /// The table, current for the points and edges; null when it cannot be had.
    const KZelMeshEdgeTable* EdgeTable() const;
    void DropEdgeTable() const;
    /// Layer 0, made when missing; null when it cannot be.
    KZelLayer* FirstLayer() { return LayerOrNew(0); }
    /// The polygons and corners before a build, and the storage they had.
    struct KPolygonRoom
    {
        int mCorners;
        int mPolygons;
        int mCornerCapacity;
        int mPolygonCapacity;
    };
    /// Appends count unset corners and polygons (none for 0 or less); false, with nothing
    /// added, when AppendPolygonsBuilt must refuse.
    bool OpenPolygonRoom(int count, KPolygonRoom& room);
    /// Keeps what the build wrote and gives both arrays the storage AppendPolygons leaves.
    void KeepBuiltPolygons(const KPolygonRoom& room, KBuiltPolygons built);
    /// The material and texture elements of the open polygon.
    void RecordPolygonElements(KZelLayer* layer, int material, int texture, bool recordTexture);
    /// The UV element of a channel of layer 0; null when none.
    KZelLayerElementUV* UVsOf(ELayerElementType channel) const;
    /// The same, made (with layer 0) when missing; null outside the channels.
    KZelLayerElementUV* MakeUVs(ELayerElementType channel);
    /// The UV index array of the channel when it maps by polygon vertex through indices to
    /// direct values; else null.
    KZelLayerElementArrayTemplate<int>* UVIndicesOf(ELayerElementType channel) const;
    /// The polygon-vertex position of a corner; -1 when it does not exist.
    int CornerPosition(int polygon, int corner) const;
    template <typename T>
    bool LookUp(const KZelLayerElementTemplate<T>* element, int polygon, int corner, T& value) const;
    template <typename T>
    bool LookUpAll(const KZelLayerElementTemplate<T>* element, KArrayTemplate<T>& values) const;

    /// Removes the polygons of an ascending list of valid indices, each once, as removing
    /// them one by one from the last would.
    void RemovePolygons(const KArrayTemplate<int>& polygons);

    // Edges.
    /// The non-empty polygon whose corners hold the polygon vertex; -1 when none.
    int PolygonHolding(int polygonVertex) const;
    /// The control points of an edge and of the next corner of its polygon; false when the
    /// edge, its polygon or a corner does not exist.
    bool EdgeEnds(int edge, int& start, int& end) const;
    /// Per polygon vertex, its polygon's first control point when it is the polygon's last;
    /// else -1.
    bool FillClosingVertices(KArrayTemplate<int>& table) const;
    /// The end of the edge at a polygon vertex, through such a table; -1 when none.
    int EdgeEndThrough(const KArrayTemplate<int>& table, int polygonVertex) const;
    /// The first polygon vertex from which the next corner of its polygon joins the two
    /// points; -1 when none.
    int FirstPolygonVertexJoining(int start, int end) const;
    /// -1 outside the lookup.
    int VertexEdgeEnd(int point) const;
    /// Points an edge at a polygon vertex.
    void StoreEdge(int edge, int polygonVertex);
    /// The crease or hole element of the kind, when it maps as required with direct values.
    template <typename T>
    KZelLayerElementTemplate<T>* InfoElement(ELayerElementType type, KZelLayerElement::EMappingMode mapping) const;
    template <typename T>
    bool SetInfo(ELayerElementType type, KZelLayerElement::EMappingMode mapping, int bound, int index, T value);
    template <typename T>
    bool SetInfoArray(ELayerElementType type, KZelLayerElement::EMappingMode mapping, KArrayTemplate<T>* values);

    // Normals and tangents.
    /// Per control point, the sum of its corners' normals and their count.
    void SumCornerNormals(bool clockwise, KArrayTemplate<KZelVector4>& sums, KArrayTemplate<int>& counts) const;
    bool GenerateTangentsData(KZelLayerElementUV* uvSet, int layer);
    bool ComputeTangents(KZelVector4* positions, KZelVector2* uvs, int count, KArrayTemplate<KZelVector4>& tangents,
                         KArrayTemplate<KZelVector4>& binormals);

    // Repairs.
    /// Whether a control point repeats among the polygon's corners; with skipOutside, corners
    /// outside the control points are left out.
    bool RepeatsPoint(int polygon, bool skipOutside) const;
};

} // namespace zelsdk_2012_0

#endif
