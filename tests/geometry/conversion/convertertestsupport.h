#ifndef ZEL_TESTS_GEOMETRY_CONVERSION_CONVERTERTESTSUPPORT_H
#define ZEL_TESTS_GEOMETRY_CONVERSION_CONVERTERTESTSUPPORT_H

#include "../kzelmeshtestsupport.h"

#include "geometry/conversion/kzelgeometryconverter.h"
#include "geometry/conversion/kzelgeometryconverterinternal.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzellayer.h"
#include "geometry/kzelskin.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace zeltest {

/// A converter whose protected members a test can call.
class OpenConverter : public KZelGeometryConverter
{
public:
    using KZelGeometryConverter::KZelGeometryConverter;
    using KZelGeometryConverter::CheckForZeroWeightInShape;
    using KZelGeometryConverter::ComputeNurbToMeshControlPointsWeightedMapping;
    using KZelGeometryConverter::ConvertClusters;
    using KZelGeometryConverter::ConvertShapes;
    using KZelGeometryConverter::CreateNurbFromPatch;
    using KZelGeometryConverter::FlipNurbsCurve;
    using KZelGeometryConverter::TriangulateContinuousSurface;
    using KZelGeometryConverter::ConvertMaterialReferenceMode;
    using KZelGeometryConverter::DuplicateControlPoints;
    using KZelGeometryConverter::ResizePolygon;
    using KZelGeometryConverter::RevertMaterialReferenceModeConversion;
    using KZelGeometryConverter::UpdatePolygon;
};

/// Values of a layer array as doubles: ints and flags as they are, vectors and colours by
/// their first component.
inline std::vector<double> Firsts(const KZelLayerElementArray* array)
{
    std::vector<double> values;
    for (int i = 0; array && i < array->GetCount(); ++i) {
        double value[16] = {};
        void* buffer = value;
        array->GetAt(i, &buffer, array->GetDataType());
        if (array->GetDataType() == eZelTypeInt)
            values.push_back(*reinterpret_cast<int*>(value));
        else if (array->GetDataType() == eZelTypeBool)
            values.push_back(*reinterpret_cast<bool*>(value) ? 1 : 0);
        else
            values.push_back(value[0]);
    }
    return values;
}

/// Fills a layer array with values given as doubles, in its own type (the other components 0).
inline void Fill(KZelLayerElementArray* array, const std::vector<double>& values)
{
    array->Resize(static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        double value[4] = {values[i], 0.0, 0.0, 0.0};
        const int asInt = static_cast<int>(values[i]);
        const bool asBool = values[i] != 0;
        const void* item = value;
        if (array->GetDataType() == eZelTypeInt)
            item = &asInt;
        else if (array->GetDataType() == eZelTypeBool)
            item = &asBool;
        array->SetAt(static_cast<int>(i), item, array->GetDataType());
    }
}

class ConverterTest : public MeshFixture
{
protected:
    KZelSkin* AddSkin(KZelGeometry* geometry)
    {
        KZelSkin* skin = KZelSkin::Create(mManager, "skin");
        EXPECT_GE(geometry->AddDeformer(skin), 0);
        return skin;
    }
    KZelCluster* AddCluster(KZelSkin* skin, KZelCluster::ELinkMode mode, const std::map<int, double>& weights)
    {
        KZelCluster* cluster = KZelCluster::Create(mManager, "cluster");
        cluster->SetLinkMode(mode);
        for (const auto& weight : weights)
            cluster->AddControlPointIndex(weight.first, weight.second);
        EXPECT_TRUE(skin->AddCluster(cluster));
        return cluster;
    }
    static std::map<int, double> WeightsOf(const KZelCluster* cluster)
    {
        std::map<int, double> weights;
        for (int i = 0; i < cluster->GetControlPointIndicesCount(); ++i)
            weights[cluster->GetControlPointIndices()[i]] = cluster->GetControlPointWeights()[i];
        return weights;
    }
    /// A plain mesh (the converter copies only meshes of its own class) of the polygons over
    /// points 0 to points - 1, all zero unless positions are given.
    KZelMesh* MakeMesh(const Polygons& polygons, int points, const std::vector<KZelVector4>& positions = {})
    {
        KZelMesh* mesh = Make<KZelMesh>("mesh");
        if (!mesh)
            return nullptr;
        mesh->InitControlPoints(points);
        for (size_t i = 0; i < positions.size(); ++i)
            mesh->SetControlPointAt(positions[i], static_cast<int>(i));
        for (const std::vector<int>& polygon : polygons) {
            mesh->BeginPolygon();
            for (int corner : polygon)
                mesh->AddPolygon(corner);
        }
        return mesh;
    }

    /// A square of side 1 in the plane z = 0 over points 0 to 3, wound counterclockwise about
    /// +z, with more squares to the right when asked for (points 2 and 3 shared).
    KZelMesh* MakeSquares(int count = 1)
    {
        std::vector<KZelVector4> positions;
        for (int i = 0; i <= count; ++i) {
            positions.push_back(KZelVector4(i, 0, 0));
            positions.push_back(KZelVector4(i, 1, 0));
        }
        Polygons polygons;
        for (int i = 0; i < count; ++i)
            polygons.push_back({2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1});
        return MakeMesh(polygons, 2 * count + 2, positions);
    }

    /// The element of layer 0 in the slot, made with the modes and values when missing.
    KZelLayerElement* AddElement(KZelLayerContainer* mesh, const zelconversion::KSlot& slot,
                                 KZelLayerElement::EMappingMode mapping, KZelLayerElement::EReferenceMode reference,
                                 const std::vector<double>& direct, const std::vector<double>& indices = {})
    {
        if (mesh->GetLayerCount() == 0)
            mesh->CreateLayer();
        KZelLayer* layer = mesh->GetLayer(0);
        KZelLayerElement* element = layer->GetLayerElementOfType(slot.mType, slot.mUV);
        if (!element)
            element = layer->CreateLayerElementOfType(slot.mType, slot.mUV);
        element->SetMappingMode(mapping);
        element->SetReferenceMode(reference);
        const zelconversion::KElementArrays arrays = zelconversion::ArraysOf(layer, slot);
        Fill(arrays.mDirect, direct);
        Fill(arrays.mIndex, indices);
        return element;
    }

    static std::vector<double> DirectOf(const KZelLayerContainer* mesh, const zelconversion::KSlot& slot,
                                        int layer = 0)
    {
        return Firsts(zelconversion::ArraysOf(mesh->GetLayer(layer), slot).mDirect);
    }
    static std::vector<double> IndexOf(const KZelLayerContainer* mesh, const zelconversion::KSlot& slot,
                                       int layer = 0)
    {
        return Firsts(zelconversion::ArraysOf(mesh->GetLayer(layer), slot).mIndex);
    }

    /// Whether the manager still holds the object (a destroyed one is never read).
    bool Alive(const KZelObject* object) const
    {
        for (int i = 0; i < mManager->GetObjectCount(); ++i) {
            if (mManager->GetObject(i) == object)
                return true;
        }
        return false;
    }

    /// The polygon-vertex position each edge starts at, found from its directed pair of points;
    /// -1 for a pair that runs from no corner or from several.
    static std::vector<int> EdgePositions(const KZelMesh* mesh)
    {
        std::vector<int> positions;
        for (int e = 0; e < mesh->GetMeshEdgeCount(); ++e) {
            int a = -1;
            int b = -1;
            mesh->GetMeshEdgeVertices(e, a, b);
            int found = -1;
            int position = 0;
            for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
                const int size = mesh->GetPolygonSize(p);
                for (int k = 0; k < size; ++k, ++position) {
                    if (mesh->GetPolygonVertex(p, k) == a && mesh->GetPolygonVertex(p, (k + 1) % size) == b)
                        found = found == -1 ? position : -2;
                }
            }
            positions.push_back(found < 0 ? -1 : found);
        }
        return positions;
    }

    /// Twice the signed area of a triangle of control points in the plane of the axes
    /// perpendicular to the given one, seen from its positive side.
    static double TwiceArea(const KZelMesh* mesh, int polygon, int axis = 2)
    {
        const int u = (axis + 1) % 3;
        const int v = (axis + 2) % 3;
        const KZelVector4 a = mesh->GetControlPointAt(mesh->GetPolygonVertex(polygon, 0));
        const KZelVector4 b = mesh->GetControlPointAt(mesh->GetPolygonVertex(polygon, 1));
        const KZelVector4 c = mesh->GetControlPointAt(mesh->GetPolygonVertex(polygon, 2));
        return (b[u] - a[u]) * (c[v] - a[v]) - (b[v] - a[v]) * (c[u] - a[u]);
    }
};

} // namespace zeltest

#endif
