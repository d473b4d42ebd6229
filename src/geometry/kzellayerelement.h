#ifndef ZEL_GEOMETRY_KZELLAYERELEMENT_H
#define ZEL_GEOMETRY_KZELLAYERELEMENT_H

#include "core/karraytemplate.h"
#include "core/kstring.h"
#include "geometry/kzellayerelementarray.h"
#include "object/kzeldatatype.h"

namespace zelsdk_2012_0 {

class KZelLayer;
class KZelLayerContainer;
class KZelStream;
class KZelSurfaceMaterial;
class KZelTexture;

/// One channel of per-geometry data (normals, UVs, materials, textures...): what its values
/// are attached to (mapping mode) and how a component finds its value (reference mode).
/// Elements are made for a layer container, which lists them, and placed in layers.
class KZelLayerElement
{
public:
    /// The slot kinds of a layer; 14 to 30 are the texture channels.
    enum ELayerElementType
    {
        eUndefined = 0,
        eNormal = 1,
        eBinormal = 2,
        eTangent = 3,
        eMaterial = 4,
        ePolygonGroup = 5,
        eUVSet = 6,
        eVertexColor = 7,
        eSmoothing = 8,
        eVertexCrease = 9,
        eEdgeCrease = 10,
        eHole = 11,
        eUserData = 12,
        eVisibility = 13,
        eDiffuseTextures = 14,
        eDiffuseFactorTextures = 15,
        eEmissiveTextures = 16,
        eEmissiveFactorTextures = 17,
        eAmbientTextures = 18,
        eAmbientFactorTextures = 19,
        eSpecularTextures = 20,
        eSpecularFactorTextures = 21,
        eShininessTextures = 22,
        eNormalMapTextures = 23,
        eBumpTextures = 24,
        eTransparentTextures = 25,
        eTransparencyFactorTextures = 26,
        eReflectionTextures = 27,
        eReflectionFactorTextures = 28,
        eDisplacementTextures = 29,
        eVectorDisplacementTextures = 30
    };

    enum EMappingMode
    {
        eNoMappingInformation = 0,
        eByVertice = 1,
        eByPolygonVertex = 2,
        eByPolygon = 3,
        eByEdge = 4,
        eAllSame = 5
    };

    enum EReferenceMode
    {
        eDirect = 0,
        eIndex = 1,
        eIndexToDirect = 2
    };

    static const int LAYERELEMENT_TYPE_TEXTURE_START_INDEX = 14;
    static const int LAYERELEMENT_TYPE_TEXTURE_END_INDEX = 30;
    static const int LAYERELEMENT_TYPE_TEXTURE_COUNT = 17;
    static const int LAYERELEMENT_TYPE_NON_TEXTURE_START_INDEX = 1;
    static const int LAYERELEMENT_TYPE_NON_TEXTURE_END_INDEX = 13;
    static const int LAYERELEMENT_TYPE_NON_TEXTURE_COUNT = 13;

    /// The field names of types 1 to 13 (index type - 1), then null.
    static const char* const NON_TEXTURE_NAMES[14];
    /// The field names of the texture and the UV elements of channels 14 to 30, then null.
    static const char* const TEXTURE_NAMES[18];
    static const char* const TEXTURE_UV_NAMES[18];
    /// The material property each texture channel shades.
    static const char* const TEXTURE_CHANNEL_NAMES[17];
    /// The material data type of each texture channel: invalid while no manager lives.
    static KZelDataType TEXTURE_TYPES[17];

    // The words scene files store; a word not listed reads as 0.
    static const char* GetMappingModeName(EMappingMode mode);
    static EMappingMode GetMappingModeFromName(const char* name);
    static const char* GetReferenceModeName(EReferenceMode mode);
    static EReferenceMode GetReferenceModeFromName(const char* name);

    virtual ~KZelLayerElement();

    void SetMappingMode(EMappingMode mode) { mMappingMode = mode; }
    EMappingMode GetMappingMode() const { return mMappingMode; }
    void SetReferenceMode(EReferenceMode mode) { mReferenceMode = mode; }
    EReferenceMode GetReferenceMode() const { return mReferenceMode; }
    void SetName(const char* name) { mName = name ? name : ""; }
    const char* GetName() const { return mName.Buffer(); }
    void SetType(const KZelDataType* type) { mType = type; }
    const KZelDataType* GetType() const { return mType; }
    KZelLayerContainer* GetOwner() const { return mOwner; }

    virtual bool Clear() { return true; }
    virtual int MemorySize() const { return 0; }
    /// The values, the modes and the name as raw little-endian records. Pointer values are
    /// written as they are: the stream is good only within the run that wrote it.
    virtual bool ContentWriteTo(KZelStream& stream);
    virtual bool ContentReadFrom(const KZelStream& stream);

    /// Same name, mapping mode and reference mode.
    bool operator==(const KZelLayerElement& other) const;
    /// The mapping and reference modes.
    KZelLayerElement& operator=(const KZelLayerElement& other);

    /// Leaves the owner's list, then destroys and frees the element.
    void Destroy();

protected:
    friend class KZelLayer;
    friend class KZelLayerContainer;

    KZelLayerElement();
    /// Not registered with any owner.
    KZelLayerElement(const KZelLayerElement& other);

    /// Moves the element from the old owner's list to the new one's.
    virtual void SetOwner(KZelLayerContainer* owner);
    /// Destroys and frees without touching the owner's list.
    void Destruct();
    /// Makes the arrays; false when memory runs out.
    virtual bool AllocateArrays() { return true; }
    /// The last steps of every Create: name, data type, arrays, owner. An element whose
    /// arrays cannot be made is destroyed: null.
    template <typename E>
    static E* Finished(E* element, KZelLayerContainer* owner, const char* name, const KZelDataType& type)
    {
        return static_cast<E*>(FinishCreate(element, owner, name, type));
    }
    static KZelLayerElement* FinishCreate(KZelLayerElement* element, KZelLayerContainer* owner, const char* name,
                                          const KZelDataType& type);

    // The content stream's pieces, shared by every element class.
    static bool WriteValues(KZelStream& stream, KZelLayerElementArray& array);
    /// Counts are checked before anything grows; the array grows only as the bytes arrive.
    static bool ReadValues(const KZelStream& stream, KZelLayerElementArray& array);
    bool WriteModesAndName(KZelStream& stream) const;
    bool ReadModesAndName(const KZelStream& stream);

    EMappingMode mMappingMode;
    EReferenceMode mReferenceMode;
    KString mName;
    const KZelDataType* mType;
    KZelLayerContainer* mOwner;
};

/// Fills KZelLayerElement::TEXTURE_TYPES from the material data types; the first manager
/// calls it once they are registered.
void KZelLayerElementTypesInit();
/// Makes TEXTURE_TYPES invalid again; the last manager calls it before the data types go.
void KZelLayerElementTypesRelease();

/// An element whose values are Ts in a direct array, with an index array of ints.
template <typename T>
class KZelLayerElementTemplate : public KZelLayerElement
{
public:
    ~KZelLayerElementTemplate() override;

    KZelLayerElementArrayTemplate<T>& GetDirectArray() { return *mDirectArray; }
    const KZelLayerElementArrayTemplate<T>& GetDirectArray() const { return *mDirectArray; }
    KZelLayerElementArrayTemplate<int>& GetIndexArray() { return *mIndexArray; }
    const KZelLayerElementArrayTemplate<int>& GetIndexArray() const { return *mIndexArray; }

    /// Both arrays; true when at least one of them was cleared.
    bool Clear() override;
    /// The arrays that the other's reference mode uses, the name and both modes.
    bool operator==(const KZelLayerElementTemplate& other) const;
    /// The arrays that the source's reference mode uses, then both modes; name, data type
    /// and owner stay.
    KZelLayerElementTemplate& operator=(const KZelLayerElementTemplate& other);
    /// Spreads by-polygon indices over the polygon vertices of the owner mesh: 1 done or
    /// nothing to do, 0 without a mesh or index array, -1 for a conversion not offered.
    int RemapIndexTo(EMappingMode newMapping);
    int MemorySize() const override;
    bool ContentWriteTo(KZelStream& stream) override;
    bool ContentReadFrom(const KZelStream& stream) override;

protected:
    KZelLayerElementTemplate() : mDirectArray(nullptr), mIndexArray(nullptr) {}
    /// Its own arrays, holding copies of the other's values.
    KZelLayerElementTemplate(const KZelLayerElementTemplate& other);

    /// The direct array in the EZelType of the element's data type, the index array of ints.
    bool AllocateArrays() override;

    KZelLayerElementArrayTemplate<T>* mDirectArray;
    KZelLayerElementArrayTemplate<int>* mIndexArray;
};

extern template class KZelLayerElementTemplate<bool>;
extern template class KZelLayerElementTemplate<int>;
extern template class KZelLayerElementTemplate<double>;
extern template class KZelLayerElementTemplate<KZelVector2>;
extern template class KZelLayerElementTemplate<KZelVector4>;
extern template class KZelLayerElementTemplate<KZelColor>;
extern template class KZelLayerElementTemplate<KZelSurfaceMaterial*>;
extern template class KZelLayerElementTemplate<KZelTexture*>;
extern template class KZelLayerElementTemplate<void*>;

class KZelLayerElementNormal : public KZelLayerElementTemplate<KZelVector4>
{
public:
    /// Registered with the owner when there is one; null when memory runs out.
    static KZelLayerElementNormal* Create(KZelLayerContainer* owner, const char* name);

protected:
    KZelLayerElementNormal() = default;
};

class KZelLayerElementBinormal : public KZelLayerElementTemplate<KZelVector4>
{
public:
    static KZelLayerElementBinormal* Create(KZelLayerContainer* owner, const char* name);

protected:
    KZelLayerElementBinormal() = default;
};

class KZelLayerElementTangent : public KZelLayerElementTemplate<KZelVector4>
{
public:
    static KZelLayerElementTangent* Create(KZelLayerContainer* owner, const char* name);

protected:
    KZelLayerElementTangent() = default;
};

/// Material assignments. Its direct array mirrors the materials of the node that instances
/// the owner container, and writing it rewrites that node's material connections.
class KZelLayerElementMaterial : public KZelLayerElementTemplate<KZelSurfaceMaterial*>
{
public:
    /// The direct array of a material element.
    class LayerElementArrayProxy : public KZelLayerElementArrayTemplate<KZelSurfaceMaterial*>
    {
    public:
        explicit LayerElementArrayProxy(EZelType type = eZelTypeReference);
        /// The container whose instance-th node the array mirrors.
        void SetContainer(KZelLayerContainer* container, int instance = 0);

    private:
        friend class KZelLayerElementMaterial;
    };

    static KZelLayerElementMaterial* Create(KZelLayerContainer* owner, const char* name);

    virtual void SetOwner(KZelLayerContainer* owner, int instance);
    /// Mirrors another node of the same owner.
    virtual void SetInstance(int instance);

    /// Its own proxy, mirroring no node, with copies of the other's values.
    KZelLayerElementMaterial(const KZelLayerElementMaterial& other);
    /// Through the proxy: the owner node's materials follow the copied list.
    KZelLayerElementMaterial& operator=(const KZelLayerElementMaterial& other) = default;

protected:
    KZelLayerElementMaterial() = default;
    void SetOwner(KZelLayerContainer* owner) override { SetOwner(owner, 0); }
    bool AllocateArrays() override;

private:
    friend class KZelLayer;
    friend class KZelLayerContainer;
    using KZelLayerElementTemplate<KZelSurfaceMaterial*>::GetDirectArray;
};

class KZelLayerElementPolygonGroup : public KZelLayerElementTemplate<int>
{
public:
    static KZelLayerElementPolygonGroup* Create(KZelLayerContainer* owner, const char* name);

protected:
    KZelLayerElementPolygonGroup() = default;
};

class KZelLayerElementUV : public KZelLayerElementTemplate<KZelVector2>
{
public:
    static KZelLayerElementUV* Create(KZelLayerContainer* owner, const char* name);

protected:
    KZelLayerElementUV() = default;
};

class KZelLayerElementVertexColor : public KZelLayerElementTemplate<KZelColor>
{
public:
    static KZelLayerElementVertexColor* Create(KZelLayerContainer* owner, const char* name);

protected:
    KZelLayerElementVertexColor() = default;
};

/// Smoothing values; always Direct.
class KZelLayerElementSmoothing : public KZelLayerElementTemplate<int>
{
public:
    static KZelLayerElementSmoothing* Create(KZelLayerContainer* owner, const char* name);
    void SetReferenceMode(EReferenceMode) {}

protected:
    KZelLayerElementSmoothing() = default;
};

/// Vertex or edge creases; always Direct.
class KZelLayerElementCrease : public KZelLayerElementTemplate<double>
{
public:
    static KZelLayerElementCrease* Create(KZelLayerContainer* owner, const char* name);
    void SetReferenceMode(EReferenceMode) {}

protected:
    KZelLayerElementCrease() = default;
};

/// Holes; always Direct.
class KZelLayerElementHole : public KZelLayerElementTemplate<bool>
{
public:
    static KZelLayerElementHole* Create(KZelLayerContainer* owner, const char* name);
    void SetReferenceMode(EReferenceMode) {}

protected:
    KZelLayerElementHole() = default;
};

class KZelLayerElementVisibility : public KZelLayerElementTemplate<bool>
{
public:
    static KZelLayerElementVisibility* Create(KZelLayerContainer* owner, const char* name);

protected:
    KZelLayerElementVisibility() = default;
};

/// The textures of one channel, IndexToDirect from the start, with a blend mode and an
/// alpha kept within [0, 1].
class KZelLayerElementTexture : public KZelLayerElementTemplate<KZelTexture*>
{
public:
    enum EBlendMode
    {
        eTranslucent = 0,
        eAdd = 1,
        eModulate = 2,
        eModulate2 = 3,
        eOver = 4,
        eNormal = 5,
        eDissolve = 6,
        eDarken = 7,
        eColorBurn = 8,
        eLinearBurn = 9,
        eDarkerColor = 10,
        eLighten = 11,
        eScreen = 12,
        eColorDodge = 13,
        eLinearDodge = 14,
        eLighterColor = 15,
        eSoftLight = 16,
        eHardLight = 17,
        eVividLight = 18,
        eLinearLight = 19,
        ePinLight = 20,
        eHardMix = 21,
        eDifference = 22,
        eExclusion = 23,
        eSubtract = 24,
        eDivide = 25,
        eHue = 26,
        eSaturation = 27,
        eColor = 28,
        eLuminosity = 29,
        eMaxBlend = 30
    };

    /// The scene-file word; "Normal" outside the table. Two words end in a tab.
    static const char* GetBlendModeName(EBlendMode mode);
    /// 0 for a word not listed.
    static EBlendMode GetBlendModeFromName(const char* name);

    static KZelLayerElementTexture* Create(KZelLayerContainer* owner, const char* name);

    void SetBlendMode(EBlendMode mode) { mBlendMode = mode; }
    EBlendMode GetBlendMode() const { return mBlendMode; }
    /// Clamped to [0, 1].
    void SetAlpha(double alpha);
    double GetAlpha() const { return mAlpha; }
    int MemorySize() const override;

protected:
    KZelLayerElementTexture();

private:
    EBlendMode mBlendMode;
    double mAlpha;
};

/// Columns of user values, each a named array of bool, int, float or double; columns of
/// another type have a name and a type but no values.
class KZelLayerElementUserData : public KZelLayerElementTemplate<void*>
{
public:
    static KZelLayerElementUserData* Create(KZelLayerContainer* owner, const char* name, int id,
                                            KArrayTemplate<KZelDataType>& types,
                                            KArrayTemplate<const char*>& names);
    /// A copy of the source's columns and values; the name and modes are the defaults.
    static KZelLayerElementUserData* Create(KZelLayerContainer* owner, const KZelLayerElementUserData& source);
    ~KZelLayerElementUserData() override;

    int GetId() const { return mId; }
    /// The number of columns.
    int GetDirectArrayCount() const;
    /// DTNone out of range.
    KZelDataType GetDataType(int column) const;
    KZelDataType GetDataType(const char* name) const;
    /// Null out of range.
    const char* GetDataName(int column) const;
    /// The column's values, to be cast to the array of the column's type; null when not
    /// found or without values. isValid, when given, tells whether the column was found.
    KZelLayerElementArrayTemplate<void*>* GetDirectArrayVoid(int column, bool* isValid = nullptr);
    const KZelLayerElementArrayTemplate<void*>* GetDirectArrayVoid(int column, bool* isValid = nullptr) const;
    KZelLayerElementArrayTemplate<void*>* GetDirectArrayVoid(const char* name, bool* isValid = nullptr);
    const KZelLayerElementArrayTemplate<void*>* GetDirectArrayVoid(const char* name, bool* isValid = nullptr) const;
    /// -1 out of range or for a column without values.
    int GetArrayCount(int column) const;
    void ResizeAllDirectArrays(int count);
    void RemoveFromAllDirectArrays(int index);

    /// Drops every column.
    bool Clear() override;
    int MemorySize() const override;
    /// The id, the columns and their values; the index array when both elements use one.
    KZelLayerElementUserData& operator=(const KZelLayerElementUserData& other);
    /// The column table holds the element's own arrays: what a stream brings for it is read
    /// and dropped, so that two elements never share columns.
    bool ContentReadFrom(const KZelStream& stream) override;

protected:
    KZelLayerElementUserData(int id, const KArrayTemplate<KZelDataType>& types,
                             const KArrayTemplate<const char*>& names);
    KZelLayerElementUserData(const KZelLayerElementUserData& other);
    /// The column table and one array per column of a type that holds values.
    bool AllocateArrays() override;

private:
    KZelLayerElementArray* Column(int column) const;
    int FindColumn(const char* name) const;
    bool BuildColumns();
    void CopyNames(const KZelLayerElementUserData& source);
    void CopyColumnValues(const KZelLayerElementUserData& source);
    void ReleaseColumns();

    int mId;
    KArrayTemplate<KZelDataType> mDataTypes;
    KArrayTemplate<KString*> mDataNames;
};

} // namespace zelsdk_2012_0

#endif
