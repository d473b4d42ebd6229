// The version-6 writer's polygon meshes and the layer section every geometry carries: one
// field per layer element, then the "Layer" records that tie the elements of a layer.

#include "fileio/kzel.h"
#include "formats/native/kzellayerrecordwriter.h"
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
#include "math/kzelxmatrix.h"
#include "scene/kzelnode.h"

#include <memory>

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

/// Version 6 writes every value on its own, and a field also when it holds none.
class LayerSection : public KZelLayerRecordWriter
{
public:
    LayerSection(KZelWriterZel6Impl& writer, KZelGeometry& geometry)
        : KZelLayerRecordWriter(*writer.mZel, geometry,
                                writer.mCurrentNode ? writer.mCurrentNode : geometry.GetNode(0), kVersion),
          mWriter(writer)
    {
    }

private:
    static const Version kVersion;

    void IntField(const char* name, const int* values, int count) override
    {
        mZel.FieldWriteBegin(name);
        for (int i = 0; i < count; ++i)
            mZel.FieldWriteI(values[i]);
        mZel.FieldWriteEnd();
    }
    void BoolField(const char* name, const bool* values, int count) override
    {
        mZel.FieldWriteBegin(name);
        for (int i = 0; i < count; ++i)
            mZel.FieldWriteB(values[i]);
        mZel.FieldWriteEnd();
    }
    void DoubleField(const char* name, const double* first, int count, int components, int stride) override
    {
        mZel.FieldWriteBegin(name);
        const char* group = reinterpret_cast<const char*>(first);
        for (int i = 0; i < count; ++i, group += stride) {
            for (int c = 0; c < components; ++c)
                mZel.FieldWriteD(reinterpret_cast<const double*>(group)[c]);
        }
        mZel.FieldWriteEnd();
    }
    /// A column of another type than bool, int, float and double writes -1 for each value.
    void UserDataField(const KZelLayerElementArray* values) override
    {
        mZel.FieldWriteBegin("UserData");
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
    }

    /// The export versions whose readers know smoothing by edge only get it by edge, as
    /// bools, in version 101.
    void WriteSmoothing() override
    {
        const KString& version = mWriter.mWriter.GetFileExportVersion();
        bool byEdge = false;
        for (const char* name : kEdgeSmoothingVersions)
            byEdge = byEdge || version == name;
        if (!byEdge) {
            KZelLayerRecordWriter::WriteSmoothing();
            return;
        }
        for (int i = 0; i < Count(E::eSmoothing); ++i) {
            const auto* element = static_cast<const KZelLayerElementSmoothing*>(Element(i, E::eSmoothing));
            if (!element || element->GetReferenceMode() != E::eDirect ||
                (element->GetMappingMode() != E::eByPolygon && element->GetMappingMode() != E::eByEdge))
                continue;
            // The values by edge are made on a copy of the mesh: the caller's smoothing stays by
            // polygon.
            KZelMesh* copy = nullptr;
            const KZelLayerElementSmoothing* written = element;
            if (element->GetMappingMode() == E::eByPolygon) {
                copy = EdgeSmoothingCopy(*element);
                const KZelLayer* layer = copy ? copy->GetLayer(0) : nullptr;
                if (const KZelLayerElementSmoothing* converted = layer ? layer->GetSmoothing() : nullptr)
                    written = converted;
            }
            Begin(Word(E::eSmoothing), i, *element, 101, written);
            const int count = written->GetDirectArray().GetCount();
            std::unique_ptr<bool[]> values(new bool[count > 0 ? count : 1]());
            int at = 0;
            EachValue(written->GetDirectArray(), [&](int value) { values[at++] = value != 0; });
            BoolField("Smoothing", values.get(), at);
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

    KZelWriterZel6Impl& mWriter;
};

const KZelLayerRecordWriter::Version LayerSection::kVersion = {100, "DremorBlend", true};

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
