// The version-6 writer's polygon meshes and the layer section every geometry carries: one
// field per layer element, then the "Layer" records that tie the elements of a layer.

#include "fileio/kzel.h"
#include "formats/native/kzelnativegeometry.h"
#include "formats/native/kzelwriterzel6.h"
#include "formats/native/kzelwriterzel6impl.h"
#include "geometry/conversion/kzelgeometryconverter.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelshape.h"
#include "geometry/kzeltexture.h"
#include "math/kzelxmatrix.h"
#include "scene/kzelnode.h"

#include <cstring>
#include <unordered_map>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

typedef KZelLayerElement E;

/// The export versions whose readers know smoothing by edge only.
const char* const kEdgeSmoothingVersions[] = {"ZEL60_AM60", "ZEL200508_AM70", "ZEL200602_AM75", "ZEL200608",
                                              "ZEL200611"};

/// Each value of the array, in one read-locked block or, when the block is refused, one by
/// one.
template <typename T, typename F>
void EachValue(const KZelLayerElementArrayTemplate<T>& values, F&& f)
{
    auto& array = const_cast<KZelLayerElementArrayTemplate<T>&>(values);
    const int count = array.GetCount();
    if (count <= 0)
        return;
    if (T* block = array.GetLocked(KZelLayerElementArray::eReadLock)) {
        for (int i = 0; i < count; ++i)
            f(block[i]);
        array.Release(&block);
        return;
    }
    for (int i = 0; i < count; ++i)
        f(array.GetAt(i));
}

/// The values as one field of integers; the field is written even when empty.
void WriteInts(KZel& zel, const char* name, const KZelLayerElementArrayTemplate<int>& values)
{
    zel.FieldWriteBegin(name);
    EachValue(values, [&](int value) { zel.FieldWriteI(value); });
    zel.FieldWriteEnd();
}

void WriteDoubles(KZel& zel, const char* name, const KZelLayerElementArrayTemplate<double>& values)
{
    zel.FieldWriteBegin(name);
    EachValue(values, [&](double value) { zel.FieldWriteD(value); });
    zel.FieldWriteEnd();
}

void WriteBools(KZel& zel, const char* name, const KZelLayerElementArrayTemplate<bool>& values)
{
    zel.FieldWriteBegin(name);
    EachValue(values, [&](bool value) { zel.FieldWriteB(value); });
    zel.FieldWriteEnd();
}

/// x, y and z of each vector.
void WriteVectors(KZel& zel, const char* name, const KZelLayerElementArrayTemplate<KZelVector4>& values)
{
    zel.FieldWriteBegin(name);
    EachValue(values, [&](const KZelVector4& v) {
        zel.FieldWriteD(v[0]);
        zel.FieldWriteD(v[1]);
        zel.FieldWriteD(v[2]);
    });
    zel.FieldWriteEnd();
}

/// The writer's blend-mode names: the layer elements' words, and 30 named as the format
/// names it.
const char* BlendModeName(int mode)
{
    if (mode == KZelLayerElementTexture::eMaxBlend)
        return "DremorBlend";
    return KZelLayerElementTexture::GetBlendModeName(static_cast<KZelLayerElementTexture::EBlendMode>(mode));
}

/// The geometry layer section of one geometry: the element fields with the index each was
/// written under, then the "Layer" records that look those indices up.
class LayerSection
{
public:
    LayerSection(KZelWriterZel6Impl& writer, KZelGeometry& geometry)
        : mWriter(writer), mZel(*writer.mZel), mGeometry(geometry)
    {
    }

    void Write()
    {
        mZel.FieldWriteI("GeometryVersion", 124);
        if (mGeometry.GetAttributeType() == KZelNodeAttribute::eAttributeMesh) {
            WriteVectorElements(E::eNormal, "Normals", "NormalsIndex");
            WriteVectorElements(E::eBinormal, "Binormals", "BinormalsIndex");
            WriteVectorElements(E::eTangent, "Tangents", "TangentsIndex");
            WritePolygonGroups();
            WriteVertexColors();
            for (int channel = E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX;
                 channel <= E::LAYERELEMENT_TYPE_TEXTURE_END_INDEX; ++channel)
                WriteUVs(static_cast<E::ELayerElementType>(channel));
            WriteSmoothing();
            WriteUserData();
            WriteVisibility();
            WriteCreases(E::eEdgeCrease, "EdgeCrease");
            WriteCreases(E::eVertexCrease, "VertexCrease");
            WriteHoles();
        }
        // Materials and textures are told against a node: without one, none is written.
        mNode = mWriter.mCurrentNode ? mWriter.mCurrentNode : mGeometry.GetNode(0);
        if (mNode) {
            WriteMaterials();
            for (int channel = E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX;
                 channel <= E::LAYERELEMENT_TYPE_TEXTURE_END_INDEX; ++channel)
                WriteTextures(static_cast<E::ELayerElementType>(channel));
        }
        WriteLayers();
    }

private:
    /// The element's field: its index, then "Version", "Name" and the two modes; the
    /// element's own fields follow before End.
    void Begin(const char* fieldName, int index, const KZelLayerElement& element, int version)
    {
        mRegistry[&element] = index;
        mZel.FieldWriteBegin(fieldName);
        mZel.FieldWriteI(index);
        mZel.FieldWriteBlockBegin();
        mZel.FieldWriteI("Version", version);
        mZel.FieldWriteS("Name", element.GetName());
        mZel.FieldWriteC("MappingInformationType", E::GetMappingModeName(element.GetMappingMode()));
        mZel.FieldWriteC("ReferenceInformationType", E::GetReferenceModeName(element.GetReferenceMode()));
    }

    void End()
    {
        mZel.FieldWriteBlockEnd();
        mZel.FieldWriteEnd();
    }

    static const char* FieldName(E::ELayerElementType type) { return E::NON_TEXTURE_NAMES[type - 1]; }

    /// The type's element of the i-th layer holding one; null past them.
    const KZelLayerElement* Element(int i, E::ELayerElementType type) const
    {
        const KZelLayer* layer = mGeometry.GetLayer(i, type);
        return layer ? layer->GetLayerElementOfType(type) : nullptr;
    }

    int LayerCount(E::ELayerElementType type) const { return mGeometry.GetLayerCount(type); }

    void WriteVectorElements(E::ELayerElementType type, const char* valuesName, const char* indexName)
    {
        for (int i = 0; i < LayerCount(type); ++i) {
            const auto* element = static_cast<const KZelLayerElementTemplate<KZelVector4>*>(Element(i, type));
            if (!element)
                continue;
            Begin(FieldName(type), i, *element, 101);
            WriteVectors(mZel, valuesName, element->GetDirectArray());
            if (element->GetReferenceMode() != E::eDirect && element->GetIndexArray().GetCount() > 0)
                WriteInts(mZel, indexName, element->GetIndexArray());
            End();
        }
    }

    void WritePolygonGroups()
    {
        for (int i = 0; i < LayerCount(E::ePolygonGroup); ++i) {
            const auto* element = static_cast<const KZelLayerElementPolygonGroup*>(Element(i, E::ePolygonGroup));
            if (!element || element->GetReferenceMode() == E::eDirect)
                continue;
            Begin(FieldName(E::ePolygonGroup), i, *element, 101);
            WriteInts(mZel, "PolygonGroup", element->GetIndexArray());
            End();
        }
    }

    void WriteVertexColors()
    {
        for (int i = 0; i < LayerCount(E::eVertexColor); ++i) {
            const auto* element = static_cast<const KZelLayerElementVertexColor*>(Element(i, E::eVertexColor));
            if (!element || element->GetReferenceMode() == E::eIndex)
                continue;
            Begin(FieldName(E::eVertexColor), i, *element, 101);
            mZel.FieldWriteBegin("Colors");
            EachValue(element->GetDirectArray(), [&](const KZelColor& color) {
                for (int c = 0; c < 4; ++c)
                    mZel.FieldWriteD(color[c]);
            });
            mZel.FieldWriteEnd();
            if (element->GetReferenceMode() == E::eIndexToDirect)
                WriteInts(mZel, "ColorIndex", element->GetIndexArray());
            End();
        }
    }

    /// Numbered by the UV elements of the channel written before, over all layers.
    void WriteUVs(E::ELayerElementType channel)
    {
        int written = 0;
        for (int i = 0; i < mGeometry.GetLayerCount(); ++i) {
            const KZelLayer* layer = mGeometry.GetLayer(i);
            const KZelLayerElementUV* element = layer ? layer->GetUVs(channel) : nullptr;
            if (!element || element->GetReferenceMode() == E::eIndex)
                continue;
            Begin(E::TEXTURE_UV_NAMES[channel - E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX], written++, *element, 101);
            mZel.FieldWriteBegin("UV");
            EachValue(element->GetDirectArray(), [&](const KZelVector2& uv) {
                mZel.FieldWriteD(uv[0]);
                mZel.FieldWriteD(uv[1]);
            });
            mZel.FieldWriteEnd();
            if (element->GetReferenceMode() == E::eIndexToDirect)
                WriteInts(mZel, "UVIndex", element->GetIndexArray());
            End();
        }
    }

    void WriteSmoothing()
    {
        const KString& version = mWriter.mWriter.GetFileExportVersion();
        bool byEdge = false;
        for (const char* name : kEdgeSmoothingVersions)
            byEdge = byEdge || version == name;
        for (int i = 0; i < LayerCount(E::eSmoothing); ++i) {
            const auto* element = static_cast<const KZelLayerElementSmoothing*>(Element(i, E::eSmoothing));
            if (!element || element->GetReferenceMode() != E::eDirect ||
                (element->GetMappingMode() != E::eByPolygon && element->GetMappingMode() != E::eByEdge))
                continue;
            if (!byEdge) {
                Begin(FieldName(E::eSmoothing), i, *element, 102);
                WriteInts(mZel, "Smoothing", element->GetDirectArray());
                End();
                continue;
            }
            // The old readers know edges only: the values by edge are made on a copy of the
            // mesh, and the caller's smoothing stays by polygon.
            KZelMesh* copy = nullptr;
            const KZelLayerElementSmoothing* written = element;
            if (element->GetMappingMode() == E::eByPolygon) {
                copy = EdgeSmoothingCopy(*element);
                const KZelLayer* layer = copy ? copy->GetLayer(0) : nullptr;
                if (const KZelLayerElementSmoothing* converted = layer ? layer->GetSmoothing() : nullptr)
                    written = converted;
            }
            mZel.FieldWriteBegin(FieldName(E::eSmoothing));
            mZel.FieldWriteI(i);
            mZel.FieldWriteBlockBegin();
            mRegistry[element] = i;
            mZel.FieldWriteI("Version", 101);
            mZel.FieldWriteS("Name", element->GetName());
            mZel.FieldWriteC("MappingInformationType", E::GetMappingModeName(written->GetMappingMode()));
            mZel.FieldWriteC("ReferenceInformationType", E::GetReferenceModeName(written->GetReferenceMode()));
            mZel.FieldWriteBegin("Smoothing");
            EachValue(written->GetDirectArray(), [&](int value) { mZel.FieldWriteB(value != 0); });
            mZel.FieldWriteEnd();
            End();
            if (copy)
                copy->Destroy();
        }
    }

    /// A mesh outside every scene with the polygons and edges of this one and, in its one
    /// layer, the smoothing element turned by edge: made from the parts the values need (a
    /// copy of the whole would copy its deformers too).
    KZelMesh* EdgeSmoothingCopy(const KZelLayerElementSmoothing& smoothing)
    {
        const KZelMesh* mesh = KZelCheckedCast<KZelMesh>(&mGeometry);
        KZelSdkManager* manager = mGeometry.GetZelSdkManager();
        KZelMesh* copy = mesh && manager ? KZelMesh::Create(manager, "") : nullptr;
        if (!copy)
            return nullptr;
        copy->InitControlPoints(mesh->GetControlPointsCount());
        const int polygons = mesh->GetPolygonCount();
        copy->ReservePolygonCount(polygons);
        copy->ReservePolygonVertexCount(mesh->GetPolygonVertexCount());
        for (int p = 0; p < polygons; ++p) {
            copy->BeginPolygon(-1, -1, -1, false);
            for (int k = 0; k < mesh->GetPolygonSize(p); ++k)
                copy->AddPolygon(mesh->GetPolygonVertex(p, k));
        }
        const int edges = mesh->GetMeshEdgeCount();
        copy->SetMeshEdgeCount(edges);
        for (int e = 0; e < edges; ++e)
            copy->SetMeshEdge(e, mesh->GetMeshEdge(e));
        KZelLayerElementSmoothing* element = KZelLayerElementSmoothing::Create(copy, "");
        if (copy->CreateLayer() < 0 || !element) {
            copy->Destroy();
            return nullptr;
        }
        element->SetMappingMode(E::eByPolygon);
        EachValue(smoothing.GetDirectArray(), [&](int value) { element->GetDirectArray().Add(value); });
        copy->GetLayer(0)->SetSmoothing(element);
        KZelGeometryConverter converter(manager);
        converter.ComputeEdgeSmoothingFromPolygonSmoothing(copy, 0);
        return copy;
    }

    void WriteUserData()
    {
        for (int i = 0; i < LayerCount(E::eUserData); ++i) {
            const auto* element = static_cast<const KZelLayerElementUserData*>(Element(i, E::eUserData));
            if (!element)
                continue;
            Begin(FieldName(E::eUserData), i, *element, 101);
            mZel.FieldWriteI("UserDataId", element->GetId());
            for (int j = 0; j < element->GetDirectArrayCount(); ++j)
                WriteUserDataArray(*element, j);
            if (element->GetReferenceMode() == E::eIndexToDirect)
                WriteInts(mZel, "UserDataIndex", element->GetIndexArray());
            End();
        }
    }

    void WriteUserDataArray(const KZelLayerElementUserData& element, int column)
    {
        const KZelDataType type = element.GetDataType(column);
        const char* name = element.GetDataName(column);
        mZel.FieldWriteBegin("UserDataArray");
        mZel.FieldWriteBlockBegin();
        mZel.FieldWriteS("UserDataType", type.GetName() ? type.GetName() : "");
        mZel.FieldWriteS("UserDataName", name ? name : "");
        mZel.FieldWriteBegin("UserData");
        const KZelLayerElementArray* values = element.GetDirectArrayVoid(column);
        const int count = values ? values->GetCount() : 0;
        const EZelType valueType = values ? values->GetDataType() : eZelTypeNone;
        for (int k = 0; k < count; ++k) {
            union {
                bool b;
                int i;
                float f;
                double d;
            } value{};
            void* slot = &value;
            switch (valueType) {
            case eZelTypeBool:
                values->GetAt(k, &slot, valueType);
                mZel.FieldWriteB(value.b);
                break;
            case eZelTypeInt:
                values->GetAt(k, &slot, valueType);
                mZel.FieldWriteI(value.i);
                break;
            case eZelTypeFloat:
                values->GetAt(k, &slot, valueType);
                mZel.FieldWriteF(value.f);
                break;
            case eZelTypeDouble:
                values->GetAt(k, &slot, valueType);
                mZel.FieldWriteD(value.d);
                break;
            default:
                mZel.FieldWriteI(-1);
                break;
            }
        }
        mZel.FieldWriteEnd();
        mZel.FieldWriteBlockEnd();
        mZel.FieldWriteEnd();
    }

    void WriteVisibility()
    {
        for (int i = 0; i < LayerCount(E::eVisibility); ++i) {
            const auto* element = static_cast<const KZelLayerElementVisibility*>(Element(i, E::eVisibility));
            if (!element)
                continue;
            Begin(FieldName(E::eVisibility), i, *element, 101);
            WriteBools(mZel, "Visibility", element->GetDirectArray());
            End();
        }
    }

    void WriteCreases(E::ELayerElementType type, const char* valuesName)
    {
        for (int i = 0; i < LayerCount(type); ++i) {
            const auto* element = static_cast<const KZelLayerElementCrease*>(Element(i, type));
            if (!element)
                continue;
            Begin(FieldName(type), i, *element, 100);
            WriteDoubles(mZel, valuesName, element->GetDirectArray());
            End();
        }
    }

    void WriteHoles()
    {
        for (int i = 0; i < LayerCount(E::eHole); ++i) {
            const auto* element = static_cast<const KZelLayerElementHole*>(Element(i, E::eHole));
            if (!element)
                continue;
            Begin(FieldName(E::eHole), i, *element, 100);
            WriteBools(mZel, "Hole", element->GetDirectArray());
            End();
        }
    }

    void WriteMaterials()
    {
        for (int i = 0; i < LayerCount(E::eMaterial); ++i) {
            const auto* element = static_cast<const KZelLayerElementMaterial*>(Element(i, E::eMaterial));
            if (!element || element->GetReferenceMode() == E::eDirect)
                continue;
            Begin(FieldName(E::eMaterial), i, *element, 101);
            const KZelLayerElementArrayTemplate<int>& indices = element->GetIndexArray();
            if (element->GetMappingMode() == E::eAllSame) {
                // One material for everything: an empty list means the first.
                mZel.FieldWriteI("Materials", indices.GetCount() > 0 ? indices.GetAt(0) : 0);
            } else {
                WriteInts(mZel, "Materials", indices);
            }
            End();
        }
    }

    void WriteTextures(E::ELayerElementType channel)
    {
        const int c = channel - E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX;
        std::vector<const KZelObject*> nodeTextures;
        for (int t = 0; t < mNode->GetSrcObjectCount(KZelTexture::ClassId); ++t)
            nodeTextures.push_back(mNode->GetSrcObject(KZelTexture::ClassId, t));
        for (int i = 0; i < LayerCount(channel); ++i) {
            const auto* element = static_cast<const KZelLayerElementTexture*>(Element(i, channel));
            if (!element || element->GetReferenceMode() == E::eDirect)
                continue;
            Begin(E::TEXTURE_NAMES[c], i, *element, 101);
            mZel.FieldWriteC("BlendMode", BlendModeName(element->GetBlendMode()));
            mZel.FieldWriteD("TextureAlpha", element->GetAlpha());
            mZel.FieldWriteBegin("TextureId");
            const KZelLayerElementArrayTemplate<KZelTexture*>& direct = element->GetDirectArray();
            const bool toDirect = element->GetReferenceMode() == E::eIndexToDirect;
            const int directCount = direct.GetCount();
            EachValue(element->GetIndexArray(), [&](int index) {
                if (!toDirect) {
                    mZel.FieldWriteI(index);
                    return;
                }
                // An index past the direct array names no texture.
                int position = -1;
                if (index >= 0 && index < directCount) {
                    const KZelObject* texture = direct.GetAt(index);
                    for (size_t t = 0; t < nodeTextures.size() && texture; ++t) {
                        if (nodeTextures[t] == texture) {
                            position = static_cast<int>(t);
                            break;
                        }
                    }
                }
                mZel.FieldWriteI(position);
            });
            mZel.FieldWriteEnd();
            End();
        }
    }

    void WriteLayers()
    {
        int written = 0;
        for (int i = 0; i < mGeometry.GetLayerCount(); ++i) {
            const KZelLayer* layer = mGeometry.GetLayer(i);
            if (!layer || IsEmpty(*layer))
                continue;
            mZel.FieldWriteBegin("Layer");
            mZel.FieldWriteI(written++);
            mZel.FieldWriteBlockBegin();
            mZel.FieldWriteI("Version", 100);
            for (int type = E::LAYERELEMENT_TYPE_NON_TEXTURE_START_INDEX; type <= E::LAYERELEMENT_TYPE_NON_TEXTURE_END_INDEX;
                 ++type) {
                if (type != E::eUVSet)
                    WriteLayerElement(*layer, static_cast<E::ELayerElementType>(type), false);
            }
            for (int channel = E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX; channel <= E::LAYERELEMENT_TYPE_TEXTURE_END_INDEX;
                 ++channel) {
                WriteLayerElement(*layer, static_cast<E::ELayerElementType>(channel), false);
                WriteLayerElement(*layer, static_cast<E::ELayerElementType>(channel), true);
            }
            mZel.FieldWriteBlockEnd();
            mZel.FieldWriteEnd();
        }
    }

    static bool IsEmpty(const KZelLayer& layer)
    {
        for (int type = E::eNormal; type <= E::LAYERELEMENT_TYPE_TEXTURE_END_INDEX; ++type) {
            if (layer.GetLayerElementOfType(static_cast<E::ELayerElementType>(type)))
                return false;
        }
        for (int channel = E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX; channel <= E::LAYERELEMENT_TYPE_TEXTURE_END_INDEX;
             ++channel) {
            if (layer.GetLayerElementOfType(static_cast<E::ELayerElementType>(channel), true))
                return false;
        }
        return true;
    }

    void WriteLayerElement(const KZelLayer& layer, E::ELayerElementType type, bool uv)
    {
        const KZelLayerElement* element = layer.GetLayerElementOfType(type, uv);
        if (!element)
            return;
        const int c = type - E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX;
        const char* name = type < E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX ? FieldName(type)
                           : uv                                             ? E::TEXTURE_UV_NAMES[c]
                                                                            : E::TEXTURE_NAMES[c];
        const auto found = mRegistry.find(element);
        mZel.FieldWriteBegin("LayerElement");
        mZel.FieldWriteBlockBegin();
        mZel.FieldWriteC("Type", name);
        mZel.FieldWriteI("TypedIndex", found != mRegistry.end() ? found->second : 0);
        mZel.FieldWriteBlockEnd();
        mZel.FieldWriteEnd();
    }

    KZelWriterZel6Impl& mWriter;
    KZel& mZel;
    KZelGeometry& mGeometry;
    const KZelNode* mNode = nullptr;
    /// The index each element was written under; one not written reads as 0.
    std::unordered_map<const KZelLayerElement*, int> mRegistry;
};

} // namespace

bool KZelWriterZel6Impl::WriteMesh(KZelMesh& mesh)
{
    if (mesh.GetControlPointsCount() <= 0)
        return false;
    KZelWriteMeshSubdivision(*mZel, mesh);
    WriteVertices(mesh);
    WritePolygonVertexIndex(mesh);
    WriteEdges(mesh);
    WriteGeometryLayers(mesh);
    return true;
}

void KZelWriterZel6Impl::WriteVertices(const KZelGeometry& geometry)
{
    KZel& zel = *mZel;
    KZelXMatrix pivot;
    geometry.GetPivot(pivot);
    const KZelVector4* points = geometry.GetControlPoints();
    const int count = points ? geometry.GetControlPointsCount() : 0;
    zel.FieldWriteBegin("Vertices");
    for (int i = 0; i < count; ++i) {
        const KZelVector4 point = pivot.MultT(points[i]);
        zel.FieldWriteD(point[0]);
        zel.FieldWriteD(point[1]);
        zel.FieldWriteD(point[2]);
    }
    zel.FieldWriteEnd();
}

void KZelWriterZel6Impl::WritePolygonVertexIndex(const KZelMesh& mesh)
{
    const int polygons = mesh.GetPolygonCount();
    const int count = mesh.GetPolygonVertexCount();
    const int* vertices = mesh.GetPolygonVertices();
    if (polygons <= 0 || !vertices)
        return;
    KZel& zel = *mZel;
    zel.FieldWriteBegin("PolygonVertexIndex");
    // The last corner of each polygon is written complemented.
    int k = 1;
    int nextStart = polygons > 1 ? mesh.GetPolygonVertexIndex(1) : -1;
    for (int j = 0; j < count; ++j) {
        const int v = vertices[j];
        if (k < polygons && j == nextStart - 1) {
            zel.FieldWriteI(~v);
            ++k;
            nextStart = k < polygons ? mesh.GetPolygonVertexIndex(k) : -1;
        } else if (k == polygons && j == count - 1) {
            zel.FieldWriteI(~v);
        } else {
            zel.FieldWriteI(v);
        }
    }
    zel.FieldWriteEnd();
}

void KZelWriterZel6Impl::WriteEdges(const KZelMesh& mesh)
{
    const int count = mesh.GetMeshEdgeCount();
    const int* edges = mesh.GetMeshEdges();
    if (count <= 0 || !edges)
        return;
    KZel& zel = *mZel;
    zel.FieldWriteBegin("Edges");
    for (int i = 0; i < count; ++i)
        zel.FieldWriteI(edges[i]);
    zel.FieldWriteEnd();
}

void KZelWriterZel6Impl::WriteGeometryLayers(KZelGeometry& geometry)
{
    LayerSection(*this, geometry).Write();
    if (geometry.GetAttributeType() == KZelNodeAttribute::eAttributeTrimNurbsSurface)
        return;
    for (int b = 0; b < geometry.GetDeformerCount(KZelDeformer::eBlendShape); ++b) {
        const KZelBlendShape* blendShape =
            static_cast<const KZelBlendShape*>(geometry.GetDeformer(b, KZelDeformer::eBlendShape));
        for (int c = 0; blendShape && c < blendShape->GetBlendShapeChannelCount(); ++c) {
            const KZelBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
            if (const KZelShape* shape = channel ? channel->GetTargetShape(0) : nullptr)
                WriteShape(*shape, shape->GetName(), geometry);
        }
    }
}

} // namespace zelsdk_2012_0
