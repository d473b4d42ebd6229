#ifndef ZEL_PLUGIN_HOST_KGEOMETRYBASE_H
#define ZEL_PLUGIN_HOST_KGEOMETRYBASE_H
// Internal: not part of the interface.

#include "plugin/host/kobject.h"

#include <cstdint>
#include <memory>
#include <vector>

/// Four floats in a 16-byte record: a point, a normal or a colour (red, green, blue, alpha).
struct KLayerFloat4
{
    float mData[4];
};

/// Two floats: a UV.
struct KLayerFloat2
{
    float mData[2];
};

class KLayerContainer;

/// One channel of per-geometry data. Kinds, mapping modes and reference modes use the SDK's
/// numbers (reference 0 direct, 1 index, 2 index to direct; texture channels 14 to 30).
class KLayerElement
{
public:
    enum
    {
        eDirect = 0,
        eIndex = 1,
        eIndexToDirect = 2,
    };
    enum
    {
        eByControlPoint = 1,
        eByPolygonVertex = 2,
        eByPolygon = 3,
        eByEdge = 4,
        eAllSame = 5,
    };
    static constexpr int kFirstChannel = 14;
    static constexpr int kLastChannel = 30;

    virtual ~KLayerElement() = default;
    KLayerElement(const KLayerElement&) = delete;
    KLayerElement& operator=(const KLayerElement&) = delete;

    const char* GetName() const { return mName.Buffer(); }
    void SetName(const char* name) { mName = name ? name : ""; }
    int GetMappingMode() const { return mMappingMode; }
    void SetMappingMode(int mode) { mMappingMode = mode; }
    int GetReferenceMode() const { return mReferenceMode; }
    virtual void SetReferenceMode(int mode) { mReferenceMode = mode; }

protected:
    KLayerElement() = default;

private:
    KString mName;
    int mMappingMode = 0;
    int mReferenceMode = eDirect;
};

/// An element whose values are Ts in the direct array, found through the index array.
template <typename T>
class KLayerElementTemplate : public KLayerElement
{
public:
    std::vector<T>& GetDirectArray() { return mDirect; }
    const std::vector<T>& GetDirectArray() const { return mDirect; }
    std::vector<int>& GetIndexArray() { return mIndex; }
    const std::vector<int>& GetIndexArray() const { return mIndex; }

    /// A new element owned by the container; null without one.
    template <typename E>
    static E* CreateIn(KLayerContainer* container, const char* name);

private:
    std::vector<T> mDirect;
    std::vector<int> mIndex;
};

class KLayerElementNormal : public KLayerElementTemplate<KLayerFloat4>
{
public:
    static KLayerElementNormal* Create(KLayerContainer* container, const char* name);
};

class KLayerElementVertexColor : public KLayerElementTemplate<KLayerFloat4>
{
public:
    static KLayerElementVertexColor* Create(KLayerContainer* container, const char* name);
};

/// Material indices; the materials are the model's.
class KLayerElementMaterial : public KLayerElementTemplate<KObject*>
{
public:
    static KLayerElementMaterial* Create(KLayerContainer* container, const char* name);
};

/// One byte per element; always direct.
class KLayerElementSmoothing : public KLayerElementTemplate<uint8_t>
{
public:
    static KLayerElementSmoothing* Create(KLayerContainer* container, const char* name);
    void SetReferenceMode(int) override {}
};

class KLayerElementVisibility : public KLayerElementTemplate<uint8_t>
{
public:
    static KLayerElementVisibility* Create(KLayerContainer* container, const char* name);
};

class KLayerElementPolygonGroup : public KLayerElementTemplate<int>
{
public:
    static KLayerElementPolygonGroup* Create(KLayerContainer* container, const char* name);
};

class KLayerElementUV : public KLayerElementTemplate<KLayerFloat2>
{
public:
    static KLayerElementUV* Create(KLayerContainer* container, const char* name);
};

/// Texture indices of one channel, with a blend mode and an alpha.
class KLayerElementTexture : public KLayerElementTemplate<KObject*>
{
public:
    static KLayerElementTexture* Create(KLayerContainer* container, const char* name);
    int GetBlendMode() const { return mBlendMode; }
    void SetBlendMode(int mode) { mBlendMode = mode; }
    double GetAlpha() const { return mAlpha; }
    void SetAlpha(double alpha) { mAlpha = alpha; }

private:
    int mBlendMode = 0;
    double mAlpha = 1.0;
};

/// The elements of one layer, each at most once per kind (and channel); the container owns them.
class KLayer
{
public:
    KLayerElementNormal* GetNormals() const { return mNormals; }
    void SetNormals(KLayerElementNormal* element) { mNormals = element; }
    KLayerElementVertexColor* GetVertexColors() const { return mVertexColors; }
    void SetVertexColors(KLayerElementVertexColor* element) { mVertexColors = element; }
    KLayerElementMaterial* GetMaterials() const { return mMaterials; }
    void SetMaterials(KLayerElementMaterial* element) { mMaterials = element; }
    KLayerElementSmoothing* GetSmoothing() const { return mSmoothing; }
    void SetSmoothing(KLayerElementSmoothing* element) { mSmoothing = element; }
    KLayerElementVisibility* GetVisibility() const { return mVisibility; }
    void SetVisibility(KLayerElementVisibility* element) { mVisibility = element; }
    KLayerElementPolygonGroup* GetPolygonGroups() const { return mPolygonGroups; }
    void SetPolygonGroups(KLayerElementPolygonGroup* element) { mPolygonGroups = element; }
    /// Null outside the texture channels.
    KLayerElementTexture* GetTextures(int channel) const;
    /// Nothing outside the texture channels.
    void SetTextures(int channel, KLayerElementTexture* element);
    KLayerElementUV* GetUVs(int channel) const;
    void SetUVs(KLayerElementUV* element, int channel);

private:
    static constexpr int kChannelCount = KLayerElement::kLastChannel - KLayerElement::kFirstChannel + 1;
    KLayerElementNormal* mNormals = nullptr;
    KLayerElementVertexColor* mVertexColors = nullptr;
    KLayerElementMaterial* mMaterials = nullptr;
    KLayerElementSmoothing* mSmoothing = nullptr;
    KLayerElementVisibility* mVisibility = nullptr;
    KLayerElementPolygonGroup* mPolygonGroups = nullptr;
    KLayerElementTexture* mTextures[kChannelCount] = {};
    KLayerElementUV* mUVs[kChannelCount] = {};
};

/// Layers of elements; owns its layers and every element made for it.
class KLayerContainer : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;

    /// The new layer's index.
    int CreateLayer();
    int GetLayerCount() const { return static_cast<int>(mLayers.size()); }
    /// Null outside 0 to count - 1.
    KLayer* GetLayer(int index) const;
    /// Takes the element over; the element.
    KLayerElement* Adopt(std::unique_ptr<KLayerElement> element);

private:
    std::vector<std::unique_ptr<KLayer>> mLayers;
    std::vector<std::unique_ptr<KLayerElement>> mElements;
};

template <typename T>
template <typename E>
E* KLayerElementTemplate<T>::CreateIn(KLayerContainer* container, const char* name)
{
    if (!container)
        return nullptr;
    auto* element = static_cast<E*>(container->Adopt(std::unique_ptr<KLayerElement>(new E)));
    element->SetName(name);
    return element;
}

/// A blend shape: one point (and, when it has them, one normal) per control point of its
/// geometry. The host keeps it compressed, as the points that differ from the geometry's.
class KShape
{
public:
    explicit KShape(const char* name = "") : mName(name ? name : "") {}

    const char* GetName() const { return mName.Buffer(); }
    /// count points (and normals when asked), all zero; expanded.
    void Init(int count, bool withNormals, bool);
    bool IsCompressed() const { return mCompressed; }
    bool HasNormals() const { return mHasNormals; }
    int GetControlPointCount() const { return mCount; }
    /// Null while compressed.
    KLayerFloat4* GetControlPoints();
    KLayerFloat4* GetNormals();
    /// Keeps only what differs from the base (points and normals of count entries; normals may
    /// be null). Nothing when compressed already.
    static void Compress(KShape* shape, const KLayerFloat4* points, const KLayerFloat4* normals, int count);
    /// Back to one entry per control point of the base. Nothing when expanded already.
    static void Expand(KShape* shape, const KLayerFloat4* points, const KLayerFloat4* normals, int count);
    /// Entries that differ from the base while compressed.
    int GetStoredCount() const { return static_cast<int>(mIndices.size()); }

private:
    KString mName;
    int mCount = 0;
    bool mHasNormals = false;
    bool mCompressed = false;
    std::vector<KLayerFloat4> mPoints;
    std::vector<KLayerFloat4> mNormals;
    std::vector<int> mIndices;
};

/// What every host geometry has: control points, layers and blend shapes.
class KGeometryBase : public KLayerContainer
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KLayerContainer::KLayerContainer;

    /// The node-attribute type of the SDK's numbering (4 mesh, 5 NURBS, 6 patch, 13 NURBS
    /// curve, 16 NURBS surface, 21 line); 0 for a plain geometry.
    virtual int GetAttributeType() const { return 0; }

    /// count points, all (0, 0, 0, 1); a negative count gives none.
    void InitControlPoints(int count);
    int GetControlPointCount() const { return static_cast<int>(mPoints.size()); }
    KLayerFloat4* GetControlPoints() { return mPoints.empty() ? nullptr : mPoints.data(); }
    /// Layer 0's direct normals when they hold one per control point; else null.
    KLayerFloat4* GetNormals() const;

    /// Takes the shape over; its index.
    int AddShape(KShape* shape, const char* name);
    int GetShapeCount() const { return static_cast<int>(mShapes.size()); }
    /// Null outside 0 to count - 1.
    KShape* GetShape(int index) const;
    const char* GetShapeName(int index) const;
    /// Keeps the first count shapes, adding empty unnamed ones up to count.
    void SetShapeCount(int count);

private:
    std::vector<KLayerFloat4> mPoints;
    std::vector<std::unique_ptr<KShape>> mShapes;
    std::vector<KString> mShapeNames;
};

#endif
