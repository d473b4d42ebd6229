// A node scaled to nothing along one axis flattens its mesh into a plane: every writer that
// keeps where the mesh stands must put each of its corners back in the same place.

#include "../support/managerfixture.h"
#include "../support/meshcorners.h"
#include "../support/scratchfolder.h"

#include "geometry/kzelmesh.h"
#include "io/kzelexporter.h"
#include "io/kzelimporter.h"
#include "io/kzeliopluginregistry.h"
#include "io/kzeliosettings.h"
#include "math/kzelxmatrix.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zeltest {
namespace {

using namespace zelsdk_2012_0;

// A pyramid of four triangles, its apex at the origin, on a node moved by 4 along X, turned
// by 30 degrees about Y and scaled by 2, 0 and 1.
const char kFlatNode[] = R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
<asset><unit name="centimeter" meter="0.01"/><up_axis>Y_UP</up_axis></asset>
<library_geometries><geometry id="Pyramid-mesh" name="Pyramid"><mesh>
<source id="Pyramid-positions"><float_array id="Pyramid-positions-array" count="12">0 0 0 1 0 0 0 1 0 0 0 1</float_array>
<technique_common><accessor source="#Pyramid-positions-array" count="4" stride="3">
<param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
</accessor></technique_common></source>
<vertices id="Pyramid-vertices"><input semantic="POSITION" source="#Pyramid-positions"/></vertices>
<triangles count="4"><input semantic="VERTEX" source="#Pyramid-vertices" offset="0"/>
<p>0 2 1 0 1 3 0 3 2 1 2 3</p></triangles>
</mesh></geometry></library_geometries>
<library_visual_scenes><visual_scene id="VS" name="VS">
<node id="Pyramid" name="Pyramid">
<translate sid="translate">4 0 0</translate>
<rotate sid="rotateY">0 1 0 30</rotate>
<scale sid="scale">2 0 1</scale>
<instance_geometry url="#Pyramid-mesh"/>
</node>
</visual_scene></library_visual_scenes>
<scene><instance_visual_scene url="#VS"/></scene>
</COLLADA>
)";

/// Where a corner of the pyramid lies in the world: scaled, then turned about Y, then moved.
KZelVector4 Placed(const double (&corner)[3])
{
    const double turn = 30.0 * 0.017453292519943295;
    const double x = 2.0 * corner[0], z = corner[2];
    return KZelVector4(x * std::cos(turn) + z * std::sin(turn) + 4.0, 0.0, z * std::cos(turn) - x * std::sin(turn));
}

class FlatScalingTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ManagerTest::SetUp());
        mSettings = KZelIOSettings::Create(mManager, "IOSRoot");
    }
    void TearDown() override
    {
        mSettings->Destroy();
        ManagerTest::TearDown();
    }

    /// A file of any format read through the importer, which picks the reader by the extension.
    KZelScene* Import(const std::string& path) { return zeltest::ImportedScene(mManager, mSettings, path); }

    /// The scene written by the registry's writer of the file's extension.
    bool Export(KZelScene* scene, const std::string& path, const std::string& extension)
    {
        const KZelIOPluginRegistry* registry = mManager->GetIOPluginRegistry();
        int id = 0;
        while (id < registry->GetWriterFormatCount() && extension != registry->GetWriterFormatExtension(id))
            ++id;
        KZelExporter* exporter = KZelExporter::Create(mManager, "exporter");
        const bool done = exporter->Initialize(path.c_str(), id, mSettings) && exporter->Export(scene);
        EXPECT_TRUE(done) << path << ": " << exporter->GetLastErrorString();
        exporter->Destroy();
        return done;
    }

    ScratchFolder mFolder;
    KZelIOSettings* mSettings = nullptr;
};

TEST_F(FlatScalingTest, EveryCornerKeepsItsPlaceThroughColladaThreeDSAndObj)
{
    const std::string source = mFolder / "flat.dae";
    WriteBytes(source, kFlatNode);
    KZelScene* original = Import(source);
    std::vector<KZelVector4> before;
    GlobalCorners(original->GetRootNode(), before);
    ASSERT_EQ(before.size(), 12u);

    const double kPyramid[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::vector<KZelVector4> placed;
    for (const auto& corner : kPyramid)
        placed.push_back(Placed(corner));
    EXPECT_LE(FarthestCorner(before, placed), 1e-9) << "as read";
    EXPECT_LE(FarthestCorner(placed, before), 1e-9) << "as read";

    struct Case
    {
        const char* mName;
        const char* mWriter;
        const char* mFile;
        bool mSingleMatrix;
        double mTolerance; ///< a 3DS file keeps single-precision floats
    };
    const Case cases[] = {
        {"Collada, one matrix a node", "dae", "matrix.dae", true, 1e-4},
        {"Collada, a stack of elements", "dae", "stack.dae", false, 1e-4},
        {"3DS", "3ds", "flat.3ds", true, 1e-3},
        {"OBJ", "obj", "flat.obj", true, 1e-4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        mSettings->SetBoolProp("Export|AdvOptGrp|Collada|SingleMatrix", c.mSingleMatrix);
        const std::string path = mFolder / c.mFile;
        if (!Export(original, path, c.mWriter))
            continue;
        KZelScene* back = Import(path);
        std::vector<KZelVector4> after;
        GlobalCorners(back->GetRootNode(), after);
        back->Destroy();
        EXPECT_EQ(after.size(), before.size());
        EXPECT_LE(FarthestCorner(before, after), c.mTolerance);
        EXPECT_LE(FarthestCorner(after, before), c.mTolerance);
    }
    original->Destroy();
}

} // namespace
} // namespace zeltest
