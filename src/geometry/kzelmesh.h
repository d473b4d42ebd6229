#ifndef ZEL_GEOMETRY_KZELMESH_H
#define ZEL_GEOMETRY_KZELMESH_H

#include "core/karraytemplate.h"
#include "geometry/kzelgeometry.h"
#include "manager/kzelobjectclass.h"
#include "math/kzelvector4.h"

namespace zelsdk_2012_0 {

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

    EAttributeType GetAttributeType() const override { return eAttributeMesh; }

    /// No polygon, point, layer or edge; every smoothness setting 0.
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

protected:
    friend class KZelObjectClass<KZelMesh, KZelGeometry>;
    KZelMesh(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelMesh, KZelGeometry>(manager, name) {}

    /// Reset, then the geometry.
    void Destruct(bool recursive, bool dependents) override;

    // One polygon's entries out of one element (its size is the polygon's).
    void RemoveUVIndex(KZelLayerElementUV* element, int polygon, int firstPolygonVertex);
    void RemoveTextureIndex(KZelLayerElementTexture* element, int polygon, int firstPolygonVertex);
    /// The texture of the open polygon in one channel of the layer.
    void PolySetTexture(KZelLayer* layer, int texture, ELayerElementType channel);
    void InitTextureIndices(KZelLayerElementTexture* element, KZelLayerElement::EMappingMode mode);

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

private:
    /// Layer 0, made when missing; null when it cannot be.
    KZelLayer* FirstLayer() { return LayerOrNew(0); }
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

    // RemovePolygon's steps.
    void ReconnectEdgesOf(int polygon, KArrayTemplate<int>& removedEdges);
    void RemoveLayerEntries(int polygon, int first, int size, const KArrayTemplate<int>& removedEdges);
};

} // namespace zelsdk_2012_0

#endif
