#ifndef ZEL_GEOMETRY_KZELGEOMETRYBASE_H
#define ZEL_GEOMETRY_KZELGEOMETRYBASE_H

#include "core/karraytemplate.h"
#include "core/kstringlist.h"
#include "geometry/kzellayercontainer.h"
#include "manager/kzelobjectclass.h"
#include "math/kzelvector4.h"
#include "object/kzeltypedproperty.h"

namespace zelsdk_2012_0 {

/// The control points and layers shared by every geometry, the element shortcuts that work
/// across all its layers, and the bounding box of its points. Control points are x, y, z, w;
/// points made by growing the list are all zero, w included.
class KZelGeometryBase : public KZelObjectClass<KZelGeometryBase, KZelLayerContainer>
{
public:
    // Control points. Negative indices are refused: a write changes nothing, a read gives
    // the zero vector.
    /// count zero points (none for 0 or less).
    virtual void InitControlPoints(int count);
    /// As InitControlPoints, but fill(KZelVector4* first) writes every point at once: a
    /// reader's whole list, not cleared first. No call for 0 or less or when memory runs out.
    template <typename Fill>
    void InitControlPointsFilled(int count, Fill fill)
    {
        mControlPoints.Clear();
        if (count > 0)
            mControlPoints.AppendFilled(static_cast<size_t>(count), fill);
    }
    /// Grows the list up to the index when needed.
    virtual void SetControlPointAt(const KZelVector4& point, int index);
    /// The point and its normal, only when layer 0 has a normal element.
    virtual void SetControlPointAt(const KZelVector4& point, const KZelVector4& normal, int index,
                                   bool searchDirectArray = false);
    /// The zero vector outside [0, count).
    virtual KZelVector4 GetControlPointAt(int index) const;
    /// Into layer 0's normal element, when there is one: at the index of a Direct element, or
    /// through its index array (reusing an equal normal when asked to search).
    virtual void SetControlPointNormalAt(const KZelVector4& normal, int index, bool searchDirectArray = false);
    virtual int GetControlPointsCount() const { return mControlPoints.GetCount(); }
    /// Null while the list has no storage.
    virtual KZelVector4* GetControlPoints() const { return mControlPoints.GetArray(); }
    /// Appends zero points, or truncates.
    virtual void SetControlPointCount(int count);
    /// Bytes: the object, 32 a control point, and its layers.
    virtual int MemoryUsage() const;

    // Elements across the layers. CreateElementX gives an element of the kind to every layer
    // that lacks one and answers the one of the highest layer; when every layer has one (or
    // there is none), it appends a layer with a new element. RemoveElementX empties the
    // first slot that holds the element (which is not destroyed); GetElementX(n) is the
    // element of the n-th layer that has one.
    KZelLayerElementNormal* CreateElementNormal() { return Create<KZelLayerElementNormal>(E::eNormal); }
    bool RemoveElementNormal(KZelLayerElementNormal* element) { return RemoveElement(E::eNormal, element); }
    KZelLayerElementNormal* GetElementNormal(int index = 0) { return Get<KZelLayerElementNormal>(E::eNormal, index); }
    const KZelLayerElementNormal* GetElementNormal(int index = 0) const
    {
        return Get<KZelLayerElementNormal>(E::eNormal, index);
    }
    int GetElementNormalCount() const { return GetLayerCount(E::eNormal); }

    KZelLayerElementBinormal* CreateElementBinormal() { return Create<KZelLayerElementBinormal>(E::eBinormal); }
    bool RemoveElementBinormal(KZelLayerElementBinormal* element) { return RemoveElement(E::eBinormal, element); }
    KZelLayerElementBinormal* GetElementBinormal(int index = 0)
    {
        return Get<KZelLayerElementBinormal>(E::eBinormal, index);
    }
    const KZelLayerElementBinormal* GetElementBinormal(int index = 0) const
    {
        return Get<KZelLayerElementBinormal>(E::eBinormal, index);
    }
    int GetElementBinormalCount() const { return GetLayerCount(E::eBinormal); }

    KZelLayerElementTangent* CreateElementTangent() { return Create<KZelLayerElementTangent>(E::eTangent); }
    bool RemoveElementTangent(KZelLayerElementTangent* element) { return RemoveElement(E::eTangent, element); }
    KZelLayerElementTangent* GetElementTangent(int index = 0)
    {
        return Get<KZelLayerElementTangent>(E::eTangent, index);
    }
    const KZelLayerElementTangent* GetElementTangent(int index = 0) const
    {
        return Get<KZelLayerElementTangent>(E::eTangent, index);
    }
    int GetElementTangentCount() const { return GetLayerCount(E::eTangent); }

    KZelLayerElementMaterial* CreateElementMaterial() { return Create<KZelLayerElementMaterial>(E::eMaterial); }
    bool RemoveElementMaterial(KZelLayerElementMaterial* element) { return RemoveElement(E::eMaterial, element); }
    KZelLayerElementMaterial* GetElementMaterial(int index = 0)
    {
        return Get<KZelLayerElementMaterial>(E::eMaterial, index);
    }
    const KZelLayerElementMaterial* GetElementMaterial(int index = 0) const
    {
        return Get<KZelLayerElementMaterial>(E::eMaterial, index);
    }
    int GetElementMaterialCount() const { return GetLayerCount(E::eMaterial); }

    KZelLayerElementPolygonGroup* CreateElementPolygonGroup()
    {
        return Create<KZelLayerElementPolygonGroup>(E::ePolygonGroup);
    }
    bool RemoveElementPolygonGroup(KZelLayerElementPolygonGroup* element)
    {
        return RemoveElement(E::ePolygonGroup, element);
    }
    KZelLayerElementPolygonGroup* GetElementPolygonGroup(int index = 0)
    {
        return Get<KZelLayerElementPolygonGroup>(E::ePolygonGroup, index);
    }
    const KZelLayerElementPolygonGroup* GetElementPolygonGroup(int index = 0) const
    {
        return Get<KZelLayerElementPolygonGroup>(E::ePolygonGroup, index);
    }
    int GetElementPolygonGroupCount() const { return GetLayerCount(E::ePolygonGroup); }

    KZelLayerElementVertexColor* CreateElementVertexColor()
    {
        return Create<KZelLayerElementVertexColor>(E::eVertexColor);
    }
    bool RemoveElementVertexColor(KZelLayerElementVertexColor* element)
    {
        return RemoveElement(E::eVertexColor, element);
    }
    KZelLayerElementVertexColor* GetElementVertexColor(int index = 0)
    {
        return Get<KZelLayerElementVertexColor>(E::eVertexColor, index);
    }
    const KZelLayerElementVertexColor* GetElementVertexColor(int index = 0) const
    {
        return Get<KZelLayerElementVertexColor>(E::eVertexColor, index);
    }
    int GetElementVertexColorCount() const { return GetLayerCount(E::eVertexColor); }

    KZelLayerElementSmoothing* CreateElementSmoothing() { return Create<KZelLayerElementSmoothing>(E::eSmoothing); }
    bool RemoveElementSmoothing(KZelLayerElementSmoothing* element) { return RemoveElement(E::eSmoothing, element); }
    KZelLayerElementSmoothing* GetElementSmoothing(int index = 0)
    {
        return Get<KZelLayerElementSmoothing>(E::eSmoothing, index);
    }
    const KZelLayerElementSmoothing* GetElementSmoothing(int index = 0) const
    {
        return Get<KZelLayerElementSmoothing>(E::eSmoothing, index);
    }
    int GetElementSmoothingCount() const { return GetLayerCount(E::eSmoothing); }

    KZelLayerElementCrease* CreateElementVertexCrease() { return Create<KZelLayerElementCrease>(E::eVertexCrease); }
    bool RemoveElementVertexCrease(KZelLayerElementCrease* element) { return RemoveElement(E::eVertexCrease, element); }
    KZelLayerElementCrease* GetElementVertexCrease(int index = 0)
    {
        return Get<KZelLayerElementCrease>(E::eVertexCrease, index);
    }
    const KZelLayerElementCrease* GetElementVertexCrease(int index = 0) const
    {
        return Get<KZelLayerElementCrease>(E::eVertexCrease, index);
    }
    int GetElementVertexCreaseCount() const { return GetLayerCount(E::eVertexCrease); }

    KZelLayerElementCrease* CreateElementEdgeCrease() { return Create<KZelLayerElementCrease>(E::eEdgeCrease); }
    bool RemoveElementEdgeCrease(KZelLayerElementCrease* element) { return RemoveElement(E::eEdgeCrease, element); }
    KZelLayerElementCrease* GetElementEdgeCrease(int index = 0)
    {
        return Get<KZelLayerElementCrease>(E::eEdgeCrease, index);
    }
    const KZelLayerElementCrease* GetElementEdgeCrease(int index = 0) const
    {
        return Get<KZelLayerElementCrease>(E::eEdgeCrease, index);
    }
    int GetElementEdgeCreaseCount() const { return GetLayerCount(E::eEdgeCrease); }

    KZelLayerElementHole* CreateElementHole() { return Create<KZelLayerElementHole>(E::eHole); }
    bool RemoveElementHole(KZelLayerElementHole* element) { return RemoveElement(E::eHole, element); }
    KZelLayerElementHole* GetElementHole(int index = 0) { return Get<KZelLayerElementHole>(E::eHole, index); }
    const KZelLayerElementHole* GetElementHole(int index = 0) const
    {
        return Get<KZelLayerElementHole>(E::eHole, index);
    }
    int GetElementHoleCount() const { return GetLayerCount(E::eHole); }

    /// A layer cannot make user data without its columns: this only appends an empty layer
    /// and answers null.
    KZelLayerElementUserData* CreateElementUserData() { return Create<KZelLayerElementUserData>(E::eUserData); }
    bool RemoveElementUserData(KZelLayerElementUserData* element) { return RemoveElement(E::eUserData, element); }
    KZelLayerElementUserData* GetElementUserData(int index = 0)
    {
        return Get<KZelLayerElementUserData>(E::eUserData, index);
    }
    const KZelLayerElementUserData* GetElementUserData(int index = 0) const
    {
        return Get<KZelLayerElementUserData>(E::eUserData, index);
    }
    int GetElementUserDataCount() const { return GetLayerCount(E::eUserData); }

    KZelLayerElementVisibility* CreateElementVisibility()
    {
        return Create<KZelLayerElementVisibility>(E::eVisibility);
    }
    bool RemoveElementVisibility(KZelLayerElementVisibility* element)
    {
        return RemoveElement(E::eVisibility, element);
    }
    KZelLayerElementVisibility* GetElementVisibility(int index = 0)
    {
        return Get<KZelLayerElementVisibility>(E::eVisibility, index);
    }
    const KZelLayerElementVisibility* GetElementVisibility(int index = 0) const
    {
        return Get<KZelLayerElementVisibility>(E::eVisibility, index);
    }
    int GetElementVisibilityCount() const { return GetLayerCount(E::eVisibility); }

    // UV sets: the UV elements of the texture channels 14 to 30 of every layer, walked layer
    // by layer and channel by channel.
    /// A diffuse-channel UV element by the creation rule above, named name (earlier layers'
    /// new elements stay unnamed); null when a UV element of that name exists.
    KZelLayerElementUV* CreateElementUV(const char* name);
    bool RemoveElementUV(KZelLayerElementUV* element);
    KZelLayerElementUV* GetElementUV(int index = 0);
    const KZelLayerElementUV* GetElementUV(int index = 0) const;
    /// The first of that name (case-sensitive); null when none.
    KZelLayerElementUV* GetElementUV(const char* name);
    const KZelLayerElementUV* GetElementUV(const char* name) const;
    int GetElementUVCount() const;
    /// Every UV element's name in walk order, duplicates included.
    void GetUVSetNames(KStringList& names) const;

    // Normals, tangents and binormals. The count forms make a Direct element of zero values,
    // by control point, or by polygon vertex when count is positive and not the control-point
    // count. Tangents and binormals use the given layer, a new one when it does not exist.
    void InitNormals(int count = 0);
    /// A copy of the source's layer-0 normal element.
    void InitNormals(KZelGeometryBase* source);
    void InitTangents(int count = 0, int layerIndex = 0, const char* name = "");
    void InitTangents(KZelGeometryBase* source, int layerIndex = 0);
    void InitBinormals(int count = 0, int layerIndex = 0, const char* name = "");
    void InitBinormals(KZelGeometryBase* source, int layerIndex = 0);
    /// False for a null destination or without the element; the index forms also for a Direct
    /// element.
    bool GetNormals(KZelLayerElementArrayTemplate<KZelVector4>** normals) const;
    bool GetNormalsIndices(KZelLayerElementArrayTemplate<int>** indices) const;
    bool GetTangents(KZelLayerElementArrayTemplate<KZelVector4>** tangents, int layerIndex = 0) const;
    bool GetTangentsIndices(KZelLayerElementArrayTemplate<int>** indices, int layerIndex = 0) const;
    bool GetBinormals(KZelLayerElementArrayTemplate<KZelVector4>** binormals, int layerIndex = 0) const;
    bool GetBinormalsIndices(KZelLayerElementArrayTemplate<int>** indices, int layerIndex = 0) const;

    /// "BBoxMin" and "BBoxMax" from the x, y, z of the points; (0, 0, 0) for no point.
    void ComputeBBox();

    /// The point count, the points (four doubles each), the layer count and each layer's
    /// content. False at the first short write.
    bool ContentWriteTo(KZelStream& stream) const override;
    /// Reads what ContentWriteTo wrote; false at a short read or a negative count, leaving
    /// what was read. The points grow only as their bytes arrive.
    bool ContentReadFrom(const KZelStream& stream) override;
    /// No point and no layer.
    void ContentClear() override;
    /// The layers, then the control points.
    KZelObject& Copy(const KZelObject& other) override;

    KZelTypedProperty<zelVectorTemplate3<double>> BBoxMin;
    KZelTypedProperty<zelVectorTemplate3<double>> BBoxMax;

protected:
    typedef KZelLayerElement E;

    friend class KZelObjectClass<KZelGeometryBase, KZelLayerContainer>;
    KZelGeometryBase(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelGeometryBase, KZelLayerContainer>(manager, name)
    {
    }

    bool ConstructProperties(bool forceSet) override;

    /// The layer at the index, or a new layer appended when there is none there; null when
    /// it cannot be made.
    KZelLayer* LayerOrNew(int index);
    /// Layer 0's normal element; null when none.
    KZelLayerElementNormal* NormalsOfLayer0() const;

    KArrayTemplate<KZelVector4> mControlPoints;

private:
    template <typename T>
    T* Create(ELayerElementType type)
    {
        return static_cast<T*>(CreateElement(type));
    }
    template <typename T>
    T* Get(ELayerElementType type, int index) const
    {
        return static_cast<T*>(ElementOf(type, index));
    }
    KZelLayerElement* CreateElement(ELayerElementType type);
    /// The element of the index-th layer that has one; null when fewer do.
    KZelLayerElement* ElementOf(ELayerElementType type, int index) const;
    bool RemoveElement(ELayerElementType type, KZelLayerElement* element);
    /// The n-th UV element of the walk, or the first named name when name is given.
    KZelLayerElementUV* FindUV(int n, const char* name) const;
    void InitVectors(ELayerElementType type, int count, int layerIndex, const char* name);
    void InitVectorsFrom(ELayerElementType type, KZelGeometryBase* source, int layerIndex);
    /// The normal, tangent or binormal element of a layer (a new layer when it does not
    /// exist), made with the name when missing; null when it cannot be made.
    KZelLayerElementTemplate<KZelVector4>* VectorsIn(ELayerElementType type, int layerIndex, const char* name);
    /// The normal, tangent or binormal element of a layer; null when none.
    KZelLayerElementTemplate<KZelVector4>* VectorsOf(ELayerElementType type, int layerIndex) const;
};

} // namespace zelsdk_2012_0

#endif
