/*
 * Gives mesh tests a mesh class whose protected state can be read, a fixture that registers that
 * class, and helpers that build meshes and read them back as nested vectors. Registration happens
 * in SetUp, so such meshes can be made from the test body on. Building goes from point count to
 * positions to polygons; reading returns plain values to compare with literals.
 */
#ifndef ZEL_TESTS_GEOMETRY_KZELMESHTESTSUPPORT_H
#define ZEL_TESTS_GEOMETRY_KZELMESHTESTSUPPORT_H

#include "kzelgeometrytestsupport.h"

#include "geometry/kzellayer.h"
#include "geometry/kzelmesh.h"

#include <random>
#include <utility>
#include <vector>

namespace zeltest {

// One inner vector of point indices per polygon, in corner order.
typedef std::vector<std::vector<int>> Polygons;
// An edge's start and end point; the order is its direction.
typedef std::pair<int, int> Pair;

/// A mesh whose protected parts a test can read.
class OpenMesh : public KZelObjectClass<OpenMesh, KZelMesh>
{
public:
    using KZelMesh::FindPolygonIndex;
    using KZelMesh::GetBadPolyIndices;
    using KZelMesh::IsBadPoly;

    // Copies the flat corner index at which each edge starts; the copy stays as it was when the
    // mesh changes.
    std::vector<int> Edges() const
    {
        return std::vector<int>(mEdgeArray.GetArray(), mEdgeArray.GetArray() + mEdgeArray.GetCount());
    }

protected:
    // Lets the class template call the protected constructor below when it creates an object.
    friend class KZelObjectClass<OpenMesh, KZelMesh>;
    OpenMesh(KZelSdkManager& manager, const char* name) : KZelObjectClass<OpenMesh, KZelMesh>(manager, name) {}
};

class MeshFixture : public GeometryTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp ends just that function; the wrapper makes it end this
        // one too, before mManager is used.
        ASSERT_NO_FATAL_FAILURE(GeometryTest::SetUp());
        OpenMesh::ClassId = mManager->Internal_RegisterZelClass("OpenMesh", KZelMesh::ClassId,
                                                                &OpenMesh::SdkManagerCreate, nullptr, nullptr);
        ASSERT_TRUE(OpenMesh::ClassId.IsValid());
    }

    /// A mesh of the polygons over points 0 to points - 1 (all zero unless positions are
    /// given).
    OpenMesh* MakeMesh(const Polygons& polygons, int points, const std::vector<KZelVector4>& positions = {})
    {
        return MakeMeshOf<OpenMesh>(polygons, points, positions);
    }

    // T may be another mesh class. Nothing here holds the corners inside 0 to points - 1, so tests
    // can ask for polygons that point outside; the positions should not outnumber the points.
    template <class T>
    T* MakeMeshOf(const Polygons& polygons, int points, const std::vector<KZelVector4>& positions)
    {
        T* mesh = Make<T>("mesh");
        if (!mesh)
            return nullptr;
        mesh->InitControlPoints(points);
        for (size_t i = 0; i < positions.size(); ++i)
            mesh->SetControlPointAt(positions[i], static_cast<int>(i));
        // An empty list still begins a polygon, which gives one without corners.
        for (const std::vector<int>& polygon : polygons) {
            mesh->BeginPolygon();
            for (int corner : polygon)
                mesh->AddPolygon(corner);
        }
        return mesh;
    }

    /// A unit cube: 8 points, 6 quads wound counter-clockwise seen from outside.
    OpenMesh* MakeCube()
    {
        std::vector<KZelVector4> positions;
        // Bits 0, 1 and 2 of the index are x, y and z, so point 6 is (0, 1, 1).
        for (int i = 0; i < 8; ++i)
            positions.push_back(KZelVector4(i & 1, (i >> 1) & 1, (i >> 2) & 1));
        return MakeMesh({{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}}, 8,
                        positions);
    }

    template <typename T>
    T* Element(KZelMesh* mesh, KZelLayerElement::ELayerElementType type, KZelLayerElement::EMappingMode mapping,
               KZelLayerElement::EReferenceMode reference)
    {
        if (mesh->GetLayerCount() == 0)
            mesh->CreateLayer();
        // The cast is unchecked, so T has to be the class that belongs to the type. The flag is
        // true from eDiffuseTextures up, where the tests expect KZelLayerElementUV. The caller
        // fills the arrays.
        T* element = static_cast<T*>(mesh->GetLayer(0)->CreateLayerElementOfType(
            type, type >= KZelLayerElement::eDiffuseTextures));
        element->SetMappingMode(mapping);
        element->SetReferenceMode(reference);
        return element;
    }

    static std::vector<int> Corners(const KZelMesh* mesh, int polygon)
    {
        std::vector<int> corners;
        for (int k = 0; k < mesh->GetPolygonSize(polygon); ++k)
            corners.push_back(mesh->GetPolygonVertex(polygon, k));
        return corners;
    }
    static Polygons AllCorners(const KZelMesh* mesh)
    {
        Polygons polygons;
        for (int p = 0; p < mesh->GetPolygonCount(); ++p)
            polygons.push_back(Corners(mesh, p));
        return polygons;
    }
    /// Each edge's start and end points.
    static std::vector<Pair> EdgeEnds(const KZelMesh* mesh)
    {
        // Direction is kept; a caller that counts undirected edges has to order the pair itself.
        std::vector<Pair> ends;
        for (int e = 0; e < mesh->GetMeshEdgeCount(); ++e) {
            Pair pair;
            mesh->GetMeshEdgeVertices(e, pair.first, pair.second);
            ends.push_back(pair);
        }
        return ends;
    }

    /// Polygons of 0 to 5 corners over a few points, so that edges are shared, repeated and
    /// degenerate.
    static Polygons RandomPolygons(std::mt19937& random, int count, int points)
    {
        // Both bounds are inclusive, so points must be at least 1. Over 6 points a five-corner
        // polygon has distinct corners in about 9 of 100 draws (720 of 7776), so repeats are
        // common.
        std::uniform_int_distribution<int> size(0, 5);
        std::uniform_int_distribution<int> point(0, points - 1);
        Polygons polygons(static_cast<size_t>(count));
        for (std::vector<int>& polygon : polygons) {
            polygon.resize(static_cast<size_t>(size(random)));
            for (int& corner : polygon)
                corner = point(random);
        }
        return polygons;
    }
};

} // namespace zeltest

#endif
