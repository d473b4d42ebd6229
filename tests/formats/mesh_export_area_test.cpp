// Polygons that every mesh writer must cut into triangles - a ring walked in and out along a
// bridge edge, concave outlines, a quad folded along its diagonal - written with the default
// settings, read back, and measured: the triangles read back cover what the polygons covered.

#include "objdxftestsupport.h"

#include "../support/mesharea.h"

#include "formats/mesh/3ds/kzelwriter3ds.h"
#include "io/kzeliopluginregistry.h"

#include <cmath>
#include <string>
#include <vector>

namespace zeltest {
namespace {

/// One polygon on a node of its own, and the area it covers.
struct Shape
{
    std::string mName;
    std::vector<KZelVector4> mPoints;
    std::vector<int> mCorners;
    double mArea;
};

double TriangleArea(const KZelVector4& a, const KZelVector4& b, const KZelVector4& c)
{
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    return std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2;
}

/// The area of a planar outline in the plane z = 0, by the shoelace formula: a stretch walked
/// there and back adds nothing.
double PlaneArea(const std::vector<KZelVector4>& points, const std::vector<int>& corners)
{
    double twice = 0.0;
    for (size_t k = 0; k < corners.size(); ++k) {
        const KZelVector4& p = points[static_cast<size_t>(corners[k])];
        const KZelVector4& q = points[static_cast<size_t>(corners[(k + 1) % corners.size()])];
        twice += p[0] * q[1] - q[0] * p[1];
    }
    return std::fabs(twice) / 2;
}

/// A ring of 40 points round and 20 inside, on whole numbers, as one polygon: around the
/// outside, in along the bridge from outer point 0 to inner point 0, around the inside the
/// other way, and out along the bridge again. Both ends of the bridge are corners twice, the
/// second time on a point of their own, as files hold them.
Shape Ring()
{
    Shape ring{"Ring", {}, {}, 0.0};
    const int outer = 40, inner = 20;
    for (int i = 0; i < outer; ++i)
        ring.mPoints.push_back(KZelVector4(std::round(100 * std::cos(2 * M_PI * i / outer)),
                                           std::round(100 * std::sin(2 * M_PI * i / outer)), 0));
    for (int i = 0; i < inner; ++i)
        ring.mPoints.push_back(KZelVector4(std::round(50 * std::cos(2 * M_PI * i / inner)),
                                           std::round(50 * std::sin(2 * M_PI * i / inner)), 0));
    ring.mPoints.push_back(ring.mPoints[0]);
    ring.mPoints.push_back(ring.mPoints[outer]);
    for (int i = 0; i < outer; ++i)
        ring.mCorners.push_back(i);
    ring.mCorners.push_back(outer + inner);
    ring.mCorners.push_back(outer);
    for (int i = inner - 1; i >= 1; --i)
        ring.mCorners.push_back(outer + i);
    ring.mCorners.push_back(outer + inner + 1);
    ring.mArea = PlaneArea(ring.mPoints, ring.mCorners);
    return ring;
}

std::vector<Shape> Shapes()
{
    std::vector<Shape> shapes{Ring()};
    // An L and a five-pointed star with whole-number corners.
    Shape ell{"Ell", {{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}}, {0, 1, 2, 3, 4, 5}, 0.0};
    Shape star{"Star",
               {{0, 10, 0}, {-3, 4, 0}, {-10, 3, 0}, {-5, -2, 0}, {-6, -9, 0}, {0, -5, 0}, {6, -9, 0}, {5, -2, 0},
                {10, 3, 0}, {3, 4, 0}},
               {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
               0.0};
    for (Shape* shape : {&ell, &star}) {
        shape->mArea = PlaneArea(shape->mPoints, shape->mCorners);
        shapes.push_back(*shape);
    }
    // A quad folded along its diagonal 0-2: the half 0, 1, 2 lies flat, the half 2, 3, 0 is
    // turned up past the first, so that seen along the quad's normal its outline crosses
    // itself. Its surface is its two halves.
    Shape fold{"Fold", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {3, 1, 1}}, {0, 1, 2, 3}, 0.0};
    const std::vector<KZelVector4>& q = fold.mPoints;
    fold.mArea = TriangleArea(q[0], q[1], q[2]) + TriangleArea(q[2], q[3], q[0]);
    shapes.push_back(fold);
    return shapes;
}

class MeshExportAreaTest : public ObjDxfTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ObjDxfTest::SetUp());
        mManager->GetIOPluginRegistry()->FillIOSettingsForWritersRegistered(*mSettings);
        for (const Shape& shape : Shapes())
            MeshNode(shape.mName.c_str(), shape.mPoints, {shape.mCorners});
    }
    /// The scene written by the exporter for the file's extension, or by the 3DS writer,
    /// which the exporter does not choose.
    bool ExportShapes(const std::string& extension)
    {
        const std::string path = Path("shapes." + extension);
        return extension == "3ds" ? WriteFile<KZelWriter3DS>(path, mScene).mOk : Export(mScene, path);
    }
};

TEST_F(MeshExportAreaTest, EveryMeshWriterKeepsTheAreaOfItsPolygons)
{
    const std::vector<Shape> shapes = Shapes();
    ASSERT_GE(shapes[0].mCorners.size(), 60u);
    for (const char* extension : {"obj", "dxf", "dae", "3ds"}) {
        SCOPED_TRACE(extension);
        ASSERT_TRUE(ExportShapes(extension));
        KZelScene* back = Import(Path(std::string("shapes.") + extension));
        ASSERT_NE(back, nullptr);
        for (const Shape& shape : shapes) {
            KZelNode* node = back->GetRootNode()->FindChild(shape.mName.c_str(), true);
            ASSERT_NE(node, nullptr) << shape.mName;
            EXPECT_NEAR(MeshArea(node), shape.mArea, 1e-6 * shape.mArea) << shape.mName;
            if (shape.mCorners.size() == 4) {
                EXPECT_EQ(MeshPolygonCount(node), 2) << shape.mName;
            }
        }
    }
}

} // namespace
} // namespace zeltest
