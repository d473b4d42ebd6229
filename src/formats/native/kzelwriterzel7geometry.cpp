// The version-7 writer's mesh content and the geometry content every geometry shares: the
// layer-element records, numbered as the "Layer" directory names them, then the directory.

#include "fileio/kzel.h"
#include "formats/native/kzelwriterzel7impl.h"
#include "formats/native/kzelnativegeometry.h"
#include "formats/native/kzelnativewriter.h"
#include "geometry/conversion/kzelgeometryconverter.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelboundary.h"
#include "geometry/kzelline.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelnurbscurve.h"
#include "geometry/kzelnurbssurface.h"
#include "geometry/kzelpatch.h"
#include "geometry/kzeltexture.h"
#include "geometry/kzeltrimnurbssurface.h"
#include "math/kzelxmatrix.h"
#include "scene/kzelnode.h"

#include <initializer_list>
#include <unordered_map>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

typedef KZelLayerElement E;

/// The block of an array in one read-locked access; released when it goes.
template <typename T>
class LockedBlock
{
public:
    explicit LockedBlock(const KZelLayerElementArrayTemplate<T>& array)
        : mArray(const_cast<KZelLayerElementArrayTemplate<T>&>(array))
    {
        mCount = mArray.GetCount();
        if (mCount > 0)
            mBlock = mArray.GetLocked(KZelLayerElementArray::eReadLock);
        if (!mBlock)
            mCount = 0;
    }
    ~LockedBlock()
    {
        if (mBlock)
            mArray.Release(&mBlock);
    }
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;

    int Count() const { return mCount; }
    const T* Data() const { return mBlock; }

private:
    KZelLayerElementArrayTemplate<T>& mArray;
    T* mBlock = nullptr;
    int mCount = 0;
};

/// The blend words of texture elements; two end in a tab, as the format spells them.
const char* const kBlendWords[] = {
    "Translucent", "Add",        "Modulate",    "Modulate2",    "Over",        "Normal",      "Dissolve",
    "Darken",      "Colorburn",  "Linearburn",  "Darkercolor",  "Lighten",     "Screen\t",    "Colordodge",
    "Lineardodge", "Lightercolor", "Softlight", "Hardlight\t",  "Vividlight",  "Linearlight", "Pinlight",
    "Hardmix",     "Difference", "Exclusion",   "Subtract",     "Divide",      "Hue",         "Saturation",
    "Color",       "Luminosity", "MaxBlend"};

const char* BlendWord(int mode)
{
    if (mode < 0 || mode >= static_cast<int>(sizeof kBlendWords / sizeof kBlendWords[0]))
        return "Normal";
    return kBlendWords[mode];
}

const char* MappingWord(int mode)
{
    switch (mode) {
    case E::eByVertice:
        return "ByVertice";
    case E::eByPolygonVertex:
        return "ByPolygonVertex";
    case E::eByPolygon:
        return "ByPolygon";
    case E::eByEdge:
        return "ByEdge";
    case E::eAllSame:
        return "AllSame";
    default:
        return "NoMappingInformation";
    }
}

const char* ReferenceWord(int mode)
{
    switch (mode) {
    case E::eIndex:
        return "Index";
    case E::eIndexToDirect:
        return "IndexToDirect";
    default:
        return "Direct";
    }
}

/// The layer-element records of one geometry and the directory that looks their numbers up.
class LayerRecords
{
public:
    LayerRecords(KZelWriterZel7Impl& writer, KZelGeometry& geometry)
        : mWriter(writer), mZel(*writer.mZel), mGeometry(geometry)
    {
    }

    void Write()
    {
        mZel.FieldWriteI("GeometryVersion", 124);
        if (mGeometry.GetAttributeType() == KZelNodeAttribute::eAttributeMesh) {
            WriteVectors(E::eNormal, "Normals", "NormalsIndex");
            WriteVectors(E::eBinormal, "Binormals", "BinormalsIndex");
            WriteVectors(E::eTangent, "Tangents", "TangentsIndex");
            WritePolygonGroups();
            WriteColors();
            for (int channel = E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX;
                 channel <= E::LAYERELEMENT_TYPE_TEXTURE_END_INDEX; ++channel)
                WriteUVs(static_cast<E::ELayerElementType>(channel));
            WriteSmoothing();
            WriteUserData();
            WriteBools(E::eVisibility, "Visibility", 101);
            WriteCreases(E::eEdgeCrease, "EdgeCrease");
            WriteCreases(E::eVertexCrease, "VertexCrease");
            WriteBools(E::eHole, "Hole", 101);
        }
        WriteMaterials();
        mNode = mGeometry.GetNode(0);
        if (mNode) {
            for (int channel = E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX;
                 channel <= E::LAYERELEMENT_TYPE_TEXTURE_END_INDEX; ++channel)
                WriteTextures(static_cast<E::ELayerElementType>(channel));
        }
        WriteDirectory();
    }

private:
    void Begin(const char* word, int number, const KZelLayerElement& element, int version)
    {
        mNumbers[&element] = number;
        mZel.FieldWriteBegin(word);
        mZel.FieldWriteI(number);
        mZel.FieldWriteBlockBegin();
        mZel.FieldWriteI("Version", version);
        mZel.FieldWriteS("Name", element.GetName());
        mZel.FieldWriteC("MappingInformationType", MappingWord(element.GetMappingMode()));
        mZel.FieldWriteC("ReferenceInformationType", ReferenceWord(element.GetReferenceMode()));
    }

    void End()
    {
        mZel.FieldWriteBlockEnd();
        mZel.FieldWriteEnd();
    }

    static const char* Word(E::ELayerElementType type) { return E::NON_TEXTURE_NAMES[type - 1]; }

    const KZelLayerElement* Element(int i, E::ELayerElementType type) const
    {
        const KZelLayer* layer = mGeometry.GetLayer(i, type);
        return layer ? layer->GetLayerElementOfType(type) : nullptr;
    }

    int Count(E::ELayerElementType type) const { return mGeometry.GetLayerCount(type); }

    void WriteInts(const char* name, const KZelLayerElementArrayTemplate<int>& array)
    {
        LockedBlock<int> block(array);
        mWriter.WriteArrayField(name, block.Count(), block.Data());
    }

    void WriteVectors(E::ELayerElementType type, const char* values, const char* indices)
    {
        for (int i = 0; i < Count(type); ++i) {
            const auto* element = static_cast<const KZelLayerElementTemplate<KZelVector4>*>(Element(i, type));
            if (!element)
                continue;
            Begin(Word(type), i, *element, 101);
            LockedBlock<KZelVector4> block(element->GetDirectArray());
            if (block.Count() > 0) {
                mZel.FieldWriteBegin(values);
                mZel.FieldWriteArrayD(block.Count(), static_cast<const double*>(block.Data()[0]), 3, sizeof(KZelVector4));
                mZel.FieldWriteEnd();
            }
            if (element->GetReferenceMode() != E::eDirect)
                WriteInts(indices, element->GetIndexArray());
            End();
        }
    }

    void WritePolygonGroups()
    {
        for (int i = 0; i < Count(E::ePolygonGroup); ++i) {
            const KZelLayerElement* element = Element(i, E::ePolygonGroup);
            if (!element || element->GetReferenceMode() == E::eDirect)
                continue;
            Begin(Word(E::ePolygonGroup), i, *element, 101);
            WriteInts("PolygonGroup", static_cast<const KZelLayerElementPolygonGroup*>(element)->GetIndexArray());
            End();
        }
    }

    void WriteColors()
    {
        for (int i = 0; i < Count(E::eVertexColor); ++i) {
            const auto* element = static_cast<const KZelLayerElementVertexColor*>(Element(i, E::eVertexColor));
            if (!element || element->GetReferenceMode() == E::eIndex)
                continue;
            Begin(Word(E::eVertexColor), i, *element, 101);
            LockedBlock<KZelColor> block(element->GetDirectArray());
            if (block.Count() > 0) {
                std::vector<double> values;
                values.reserve(static_cast<size_t>(block.Count()) * 4);
                for (int k = 0; k < block.Count(); ++k) {
                    for (int c = 0; c < 4; ++c)
                        values.push_back(block.Data()[k][c]);
                }
                mWriter.WriteArrayField("Colors", static_cast<int>(values.size()), values.data());
            }
            if (element->GetReferenceMode() == E::eIndexToDirect)
                WriteInts("ColorIndex", element->GetIndexArray());
            End();
        }
    }

    /// Numbered by the UV records of the channel written before, over every layer.
    void WriteUVs(E::ELayerElementType channel)
    {
        int written = 0;
        for (int i = 0; i < mGeometry.GetLayerCount(); ++i) {
            const KZelLayer* layer = mGeometry.GetLayer(i);
            const KZelLayerElementUV* element = layer ? layer->GetUVs(channel) : nullptr;
            if (!element || element->GetReferenceMode() == E::eIndex)
                continue;
            Begin(E::TEXTURE_UV_NAMES[channel - E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX], written++, *element, 101);
            LockedBlock<KZelVector2> block(element->GetDirectArray());
            if (block.Count() > 0) {
                mZel.FieldWriteBegin("UV");
                mZel.FieldWriteArrayD(block.Count(), &block.Data()[0][0], 2, sizeof(KZelVector2));
                mZel.FieldWriteEnd();
            }
            if (element->GetReferenceMode() == E::eIndexToDirect)
                WriteInts("UVIndex", element->GetIndexArray());
            End();
        }
    }

    void WriteSmoothing()
    {
        for (int i = 0; i < Count(E::eSmoothing); ++i) {
            const auto* element = static_cast<const KZelLayerElementSmoothing*>(Element(i, E::eSmoothing));
            if (!element || element->GetReferenceMode() != E::eDirect ||
                (element->GetMappingMode() != E::eByPolygon && element->GetMappingMode() != E::eByEdge))
                continue;
            Begin(Word(E::eSmoothing), i, *element, 102);
            WriteInts("Smoothing", element->GetDirectArray());
            End();
        }
    }

    void WriteUserData()
    {
        for (int i = 0; i < Count(E::eUserData); ++i) {
            const auto* element = static_cast<const KZelLayerElementUserData*>(Element(i, E::eUserData));
            if (!element)
                continue;
            Begin(Word(E::eUserData), i, *element, 101);
            mZel.FieldWriteI("UserDataId", element->GetId());
            for (int j = 0; j < element->GetDirectArrayCount(); ++j) {
                const KZelDataType type = element->GetDataType(j);
                const char* name = element->GetDataName(j);
                mZel.FieldWriteBegin("UserDataArray");
                mZel.FieldWriteBlockBegin();
                mZel.FieldWriteS("UserDataType", type.GetName() ? type.GetName() : "");
                mZel.FieldWriteS("UserDataName", name ? name : "");
                KZelLayerElementArray* values = const_cast<KZelLayerElementUserData*>(element)->GetDirectArrayVoid(j);
                if (values && values->GetCount() > 0) {
                    mZel.FieldWriteBegin("UserData");
                    switch (values->GetDataType()) {
                    case eZelTypeBool:
                        mWriter.WriteBoolArray(*values);
                        break;
                    case eZelTypeInt:
                        mWriter.WriteIntArray(*values);
                        break;
                    case eZelTypeFloat:
                        mWriter.WriteFloatArray(*values);
                        break;
                    case eZelTypeDouble:
                        mWriter.WriteDoubleArray(*values);
                        break;
                    default:
                        break;
                    }
                    mZel.FieldWriteEnd();
                }
                mZel.FieldWriteBlockEnd();
                mZel.FieldWriteEnd();
            }
            if (element->GetReferenceMode() == E::eIndexToDirect)
                WriteInts("UserDataIndex", element->GetIndexArray());
            End();
        }
    }

    void WriteBools(E::ELayerElementType type, const char* values, int version)
    {
        for (int i = 0; i < Count(type); ++i) {
            const auto* element = static_cast<const KZelLayerElementTemplate<bool>*>(Element(i, type));
            if (!element)
                continue;
            Begin(Word(type), i, *element, version);
            LockedBlock<bool> block(element->GetDirectArray());
            mWriter.WriteArrayField(values, block.Count(), block.Data());
            End();
        }
    }

    void WriteCreases(E::ELayerElementType type, const char* values)
    {
        for (int i = 0; i < Count(type); ++i) {
            const auto* element = static_cast<const KZelLayerElementCrease*>(Element(i, type));
            if (!element)
                continue;
            Begin(Word(type), i, *element, 101);
            LockedBlock<double> block(element->GetDirectArray());
            mWriter.WriteArrayField(values, block.Count(), block.Data());
            End();
        }
    }

    void WriteMaterials()
    {
        for (int i = 0; i < Count(E::eMaterial); ++i) {
            const auto* element = static_cast<const KZelLayerElementMaterial*>(Element(i, E::eMaterial));
            if (!element || element->GetReferenceMode() == E::eDirect)
                continue;
            Begin(Word(E::eMaterial), i, *element, 101);
            LockedBlock<int> block(element->GetIndexArray());
            if (element->GetMappingMode() == E::eAllSame) {
                // One material for everything: an empty index array names the first.
                const int first = block.Count() > 0 ? block.Data()[0] : 0;
                mWriter.WriteArrayField("Materials", 1, &first);
            } else {
                mWriter.WriteArrayField("Materials", block.Count(), block.Data());
            }
            End();
        }
    }

    void WriteTextures(E::ELayerElementType channel)
    {
        std::vector<const KZelObject*> nodeTextures;
        for (int t = 0; t < mNode->GetSrcObjectCount(KZelTexture::ClassId); ++t)
            nodeTextures.push_back(mNode->GetSrcObject(KZelTexture::ClassId, t));
        for (int i = 0; i < Count(channel); ++i) {
            const auto* element = static_cast<const KZelLayerElementTexture*>(Element(i, channel));
            if (!element || element->GetReferenceMode() == E::eDirect)
                continue;
            Begin(E::TEXTURE_NAMES[channel - E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX], i, *element, 101);
            mZel.FieldWriteC("BlendMode", BlendWord(element->GetBlendMode()));
            mZel.FieldWriteD("TextureAlpha", element->GetAlpha());
            LockedBlock<int> block(element->GetIndexArray());
            std::vector<int> ids(block.Data(), block.Data() + block.Count());
            if (element->GetReferenceMode() == E::eIndexToDirect) {
                const KZelLayerElementArrayTemplate<KZelTexture*>& direct = element->GetDirectArray();
                for (int& id : ids) {
                    // An index past the direct array names no texture.
                    const KZelObject* texture = id >= 0 && id < direct.GetCount() ? direct.GetAt(id) : nullptr;
                    int position = -1;
                    for (size_t t = 0; texture && t < nodeTextures.size(); ++t) {
                        if (nodeTextures[t] == texture) {
                            position = static_cast<int>(t);
                            break;
                        }
                    }
                    id = position;
                }
            }
            mWriter.WriteArrayField("TextureId", static_cast<int>(ids.size()), ids.data());
            End();
        }
    }

    static bool HoldsElements(const KZelLayer& layer)
    {
        for (int type = E::eNormal; type <= E::LAYERELEMENT_TYPE_TEXTURE_END_INDEX; ++type) {
            if (layer.GetLayerElementOfType(static_cast<E::ELayerElementType>(type)))
                return true;
        }
        for (int channel = E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX; channel <= E::LAYERELEMENT_TYPE_TEXTURE_END_INDEX;
             ++channel) {
            if (layer.GetLayerElementOfType(static_cast<E::ELayerElementType>(channel), true))
                return true;
        }
        return false;
    }

    void WriteEntry(const KZelLayer& layer, E::ELayerElementType type, bool uv)
    {
        const KZelLayerElement* element = layer.GetLayerElementOfType(type, uv);
        if (!element)
            return;
        const int c = type - E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX;
        const char* word = type < E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX ? Word(type)
                           : uv                                             ? E::TEXTURE_UV_NAMES[c]
                                                                            : E::TEXTURE_NAMES[c];
        const auto found = mNumbers.find(element);
        mZel.FieldWriteBegin("LayerElement");
        mZel.FieldWriteBlockBegin();
        mZel.FieldWriteC("Type", word);
        mZel.FieldWriteI("TypedIndex", found != mNumbers.end() ? found->second : 0);
        mZel.FieldWriteBlockEnd();
        mZel.FieldWriteEnd();
    }

    void WriteDirectory()
    {
        int written = 0;
        for (int i = 0; i < mGeometry.GetLayerCount(); ++i) {
            const KZelLayer* layer = mGeometry.GetLayer(i);
            if (!layer || !HoldsElements(*layer))
                continue;
            mZel.FieldWriteBegin("Layer");
            mZel.FieldWriteI(written++);
            mZel.FieldWriteBlockBegin();
            mZel.FieldWriteI("Version", 100);
            for (int type = E::LAYERELEMENT_TYPE_NON_TEXTURE_START_INDEX;
                 type <= E::LAYERELEMENT_TYPE_NON_TEXTURE_END_INDEX; ++type) {
                if (type != E::eUVSet)
                    WriteEntry(*layer, static_cast<E::ELayerElementType>(type), false);
            }
            for (int channel = E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX;
                 channel <= E::LAYERELEMENT_TYPE_TEXTURE_END_INDEX; ++channel) {
                WriteEntry(*layer, static_cast<E::ELayerElementType>(channel), false);
                WriteEntry(*layer, static_cast<E::ELayerElementType>(channel), true);
            }
            mZel.FieldWriteBlockEnd();
            mZel.FieldWriteEnd();
        }
    }

    KZelWriterZel7Impl& mWriter;
    KZel& mZel;
    KZelGeometry& mGeometry;
    const KZelNode* mNode = nullptr;
    /// The number each element's record carries; an element without a record reads 0.
    std::unordered_map<const KZelLayerElement*, int> mNumbers;
};

} // namespace

/// Points after the geometry's pivot: three doubles each, or four with the weight.
void KZel7WriteControlPoints(KZelWriterZel7Impl& writer, const char* name, const KZelGeometry& geometry,
                             bool withWeight)
{
    const int count = geometry.GetControlPointsCount();
    const KZelVector4* points = geometry.GetControlPoints();
    if (count <= 0 || !points)
        return;
    KZelXMatrix pivot;
    geometry.GetPivot(pivot);
    const int size = withWeight ? 4 : 3;
    KZel& zel = *writer.mZel;
    zel.FieldWriteBegin(name);
    if (pivot != KZelXMatrix()) {
        std::vector<double> values;
        values.reserve(static_cast<size_t>(count) * size);
        for (int i = 0; i < count; ++i) {
            const KZelVector4 point = pivot.MultT(points[i]);
            for (int c = 0; c < 3; ++c)
                values.push_back(point[c]);
            if (withWeight)
                values.push_back(points[i][3]);
        }
        zel.FieldWriteArrayD(count, values.data(), size, 0);
    } else {
        zel.FieldWriteArrayD(count, static_cast<const double*>(points[0]), size, sizeof(KZelVector4));
    }
    zel.FieldWriteEnd();
}

// The 7100 form's target shapes inside their geometry (kzelwriterzel7deformers.cpp).
void KZel7WriteNestedShapes(KZelWriterZel7Impl& writer, KZelGeometry& geometry);

bool KZel7WriteGeometryContent(KZelWriterZel7Impl& writer, KZelGeometry& geometry)
{
    LayerRecords(writer, geometry).Write();
    if (writer.IsVersion7100() && geometry.GetAttributeType() != KZelNodeAttribute::eAttributeTrimNurbsSurface)
        KZel7WriteNestedShapes(writer, geometry);
    return true;
}

bool KZel7MeshContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    KZelMesh* mesh = KZelCheckedCast<KZelMesh>(&object);
    if (!mesh || mesh->GetControlPointsCount() <= 0)
        return true;
    KZel& zel = *writer.mZel;
    KZelWriteMeshSubdivision(zel, *mesh);
    KZel7WriteControlPoints(writer, "Vertices", *mesh, false);

    const int polygons = mesh->GetPolygonCount();
    const int count = mesh->GetPolygonVertexCount();
    const int* vertices = mesh->GetPolygonVertices();
    if (polygons > 0 && count > 0 && vertices) {
        // The last corner of every polygon is stored complemented.
        std::vector<int> values(vertices, vertices + count);
        int j = 1;
        for (int i = 0; i < count; ++i) {
            if (j < polygons && mesh->GetPolygonVertexIndex(j) == i + 1) {
                values[i] = ~values[i];
                ++j;
            } else if (j >= polygons && i == count - 1) {
                values[i] = ~values[i];
            }
        }
        writer.WriteArrayField("PolygonVertexIndex", count, values.data());
    }
    writer.WriteArrayField("Edges", mesh->GetMeshEdgeCount(), mesh->GetMeshEdges());
    return KZel7WriteGeometryContent(writer, *mesh);
}

namespace {

/// One patch type word into the open field; a type outside the table writes none.
void WritePatchTypeWord(KZel& zel, int type)
{
    if (const char* word = KZelPatchTypeName(type))
        zel.FieldWriteC(word);
}

} // namespace

bool KZel7PatchContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    KZelPatch* patch = KZelCheckedCast<KZelPatch>(&object);
    if (!patch || patch->GetControlPointsCount() <= 0)
        return true;
    KZel& zel = *writer.mZel;
    zel.FieldWriteI("PatchVersion", 100);
    zel.FieldWriteBegin("SurfaceDisplay");
    zel.FieldWriteI(patch->GetSurfaceMode());
    zel.FieldWriteI(patch->GetUStep());
    zel.FieldWriteI(patch->GetVStep());
    zel.FieldWriteEnd();
    zel.FieldWriteBegin("PatchType");
    WritePatchTypeWord(zel, patch->GetPatchUType());
    WritePatchTypeWord(zel, patch->GetPatchVType());
    zel.FieldWriteEnd();
    zel.FieldWriteBegin("Dimensions");
    zel.FieldWriteI(patch->GetUCount());
    zel.FieldWriteI(patch->GetVCount());
    zel.FieldWriteEnd();
    zel.FieldWriteBegin("Step");
    zel.FieldWriteI(patch->GetUStep());
    zel.FieldWriteI(patch->GetVStep());
    zel.FieldWriteEnd();
    zel.FieldWriteBegin("Closed");
    zel.FieldWriteI(patch->GetUClosed() ? 1 : 0);
    zel.FieldWriteI(patch->GetVClosed() ? 1 : 0);
    zel.FieldWriteEnd();
    zel.FieldWriteBegin("UCapped");
    zel.FieldWriteI(patch->GetUCappedBottom() ? 1 : 0);
    zel.FieldWriteI(patch->GetUCappedTop() ? 1 : 0);
    zel.FieldWriteEnd();
    zel.FieldWriteBegin("VCapped");
    zel.FieldWriteI(patch->GetVCappedBottom() ? 1 : 0);
    zel.FieldWriteI(patch->GetVCappedTop() ? 1 : 0);
    zel.FieldWriteEnd();
    KZel7WriteControlPoints(writer, "Points", *patch, false);
    return KZel7WriteGeometryContent(writer, *patch);
}

// Destroys a flipped copy together with what its copying made (version-6 writer).
void KZelDestroyFlippedCopy(KZelGeometry* copy);

namespace {

void WriteInts(KZel& zel, const char* name, std::initializer_list<int> values)
{
    zel.FieldWriteBegin(name);
    for (int value : values)
        zel.FieldWriteI(value);
    zel.FieldWriteEnd();
}

/// What a NURBS and a NURBS surface share, "SurfaceDisplay" through "Points".
void WriteGrid(KZelWriterZel7Impl& writer, KZelNurbsGrid& grid, const char* orderField, int uForm, int vForm)
{
    KZel& zel = *writer.mZel;
    WriteInts(zel, "SurfaceDisplay", {grid.GetSurfaceMode(), grid.GetUStep(), grid.GetVStep()});
    WriteInts(zel, orderField, {grid.GetUOrder(), grid.GetVOrder()});
    WriteInts(zel, "Dimensions", {grid.GetUCount(), grid.GetVCount()});
    WriteInts(zel, "Step", {grid.GetUStep(), grid.GetVStep()});
    zel.FieldWriteBegin("Form");
    zel.FieldWriteC(KZelNurbFormName(uForm));
    zel.FieldWriteC(KZelNurbFormName(vForm));
    zel.FieldWriteEnd();
    KZel7WriteControlPoints(writer, "Points", grid, true);
}

} // namespace

bool KZel7NurbContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    KZelNurb* source = KZelCheckedCast<KZelNurb>(&object);
    if (!source)
        return true;
    // A flip is written from a copy, so that the scene keeps its own surface.
    KZelNurb* copy = nullptr;
    if (source->GetApplyFlip()) {
        KZelGeometryConverter converter(&writer.mManager);
        copy = converter.FlipNurb(source, source->GetApplyFlipUV(), source->GetApplyFlipLinks());
    }
    KZelNurb& nurb = copy ? *copy : *source;
    if (nurb.GetControlPointsCount() > 0) {
        KZel& zel = *writer.mZel;
        zel.FieldWriteI("NurbVersion", 200);
        WriteGrid(writer, nurb, "NurbOrder", nurb.GetNurbUType(), nurb.GetNurbVType());
        writer.WriteArrayField("MultiplicityU", nurb.GetUCount(), nurb.GetUMultiplicityVector());
        writer.WriteArrayField("MultiplicityV", nurb.GetVCount(), nurb.GetVMultiplicityVector());
        writer.WriteArrayField("KnotVectorU", nurb.GetUKnotCount(), nurb.GetUKnotVector());
        writer.WriteArrayField("KnotVectorV", nurb.GetVKnotCount(), nurb.GetVKnotVector());
        KZel7WriteGeometryContent(writer, nurb);
    }
    KZelDestroyFlippedCopy(copy);
    return true;
}

bool KZel7NurbsSurfaceContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    KZelNurbsSurface* source = KZelCheckedCast<KZelNurbsSurface>(&object);
    if (!source)
        return true;
    KZelNurbsSurface* copy = nullptr;
    if (source->GetApplyFlip()) {
        KZelGeometryConverter converter(&writer.mManager);
        copy = converter.FlipNurbsSurface(source, source->GetApplyFlipUV(), source->GetApplyFlipLinks());
    }
    KZelNurbsSurface& surface = copy ? *copy : *source;
    if (surface.GetControlPointsCount() > 0) {
        KZel& zel = *writer.mZel;
        zel.FieldWriteC("Type", "NurbsSurface");
        zel.FieldWriteI("NurbsSurfaceVersion", 100);
        WriteGrid(writer, surface, "NurbsSurfaceOrder", surface.GetNurbUType(), surface.GetNurbVType());
        writer.WriteArrayField("KnotVectorU", surface.GetUKnotCount(), surface.GetUKnotVector());
        writer.WriteArrayField("KnotVectorV", surface.GetVKnotCount(), surface.GetVKnotVector());
        KZel7WriteGeometryContent(writer, surface);
        zel.FieldWriteI("FlipNormals", surface.GetFlipNormals() ? 1 : 0);
    }
    KZelDestroyFlippedCopy(copy);
    return true;
}


bool KZel7NurbsCurveContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    KZelNurbsCurve* curve = KZelCheckedCast<KZelNurbsCurve>(&object);
    if (!curve || curve->GetControlPointsCount() <= 0)
        return true;
    KZel7WriteGeometryContent(writer, *curve);
    KZel& zel = *writer.mZel;
    zel.FieldWriteC("Type", "NurbsCurve");
    zel.FieldWriteI("NurbsCurveVersion", 100);
    zel.FieldWriteI("Order", curve->GetOrder());
    zel.FieldWriteI("Dimension", curve->GetDimension());
    const int form = curve->GetType();
    zel.FieldWriteC("Form", form == KZelNurbsCurve::eClosed ? "Closed" : form == KZelNurbsCurve::ePeriodic ? "Periodic" : "Open");
    zel.FieldWriteB("Rational", curve->IsRational());
    KZel7WriteControlPoints(writer, "Points", *curve, true);
    writer.WriteArrayField("KnotVector", curve->GetKnotCount(), curve->GetKnotVector());
    return true;
}

bool KZel7LineContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    KZelLine* line = KZelCheckedCast<KZelLine>(&object);
    if (!line || line->GetControlPointsCount() <= 0)
        return true;
    KZel7WriteGeometryContent(writer, *line);
    KZel& zel = *writer.mZel;
    zel.FieldWriteC("Type", "Line");
    zel.FieldWriteI("LineVersion", 100);
    KZel7WriteControlPoints(writer, "Points", *line, false);
    // A polyline's last index is stored complemented.
    const KArrayTemplate<int>& indices = *line->GetIndexArray();
    std::vector<int> values(indices.GetArray(), indices.GetArray() + indices.GetCount());
    for (int j = 0; j < line->GetEndPointCount(); ++j) {
        const int position = line->GetEndPointAt(j);
        if (position >= 0 && position < static_cast<int>(values.size()) && values[position] >= 0)
            values[position] = ~values[position];
    }
    writer.WriteArrayField("PointsIndex", static_cast<int>(values.size()), values.data());
    return writer.WriteObjectCommon(*line);
}

bool KZel7BoundaryContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    KZelBoundary* boundary = KZelCheckedCast<KZelBoundary>(&object);
    if (!boundary || boundary->GetCurveCount() <= 0)
        return false;
    KZel7WriteGeometryContent(writer, *boundary);
    KZel& zel = *writer.mZel;
    zel.FieldWriteC("Type", "Boundary");
    zel.FieldWriteI("BoundaryVersion", 100);
    return writer.WriteObjectCommon(*boundary);
}

bool KZel7TrimNurbsSurfaceContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    KZelTrimNurbsSurface* surface = KZelCheckedCast<KZelTrimNurbsSurface>(&object);
    if (!surface || !surface->GetNurbsSurface() || surface->GetBoundaryCount(0) <= 0)
        return false;
    const KZelBoundary* first = surface->GetBoundary(0, 0);
    if (!first || first->GetCurveCount() <= 0)
        return false;
    KZel& zel = *writer.mZel;
    zel.FieldWriteI("TrimmedNurbVersion", 100);
    zel.FieldWriteC("Type", "TrimNurbsSurface");
    zel.FieldWriteB("FlipNormals", surface->GetFlipNormals());
    return KZel7WriteGeometryContent(writer, *surface);
}

} // namespace zelsdk_2012_0
