// A scene of one mesh of 1,000,000 triangles, with normals by control point and UVs by
// polygon vertex, written by the version-6 writer in binary and in ASCII; as the baseline in
// the same run, the field engine writes the same values as plain fields, straight from the
// mesh's arrays. The ratio is the writer's time over the baseline's.
// Also a tiny scene (eight nodes with two user properties each and a small mesh) written whole
// many times: there the file's fixed parts and every object's properties are the cost.

#include "benchsupport.h"
#include "fileio/kzel.h"
#include "fileio/kzelfileheaderinfo.h"
#include "core/kzelmemoryallocator.h"
#include "formats/native/kzelwriterzel6.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzelmesh.h"
#include "io/kzelexporter.h"
#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeldatatype.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

using namespace zelsdk_2012_0;

namespace {

// Members are initialised in the order declared, so the manager must stay first and the scene
// ahead of the mesh, whose initialiser adds the grid to it.
struct Scene
{
    KZelSdkManager* mManager = KZelSdkManager::Create();
    KZelIOSettings* mSettings = KZelIOSettings::Create(mManager, "IOSRoot");
    KZelExporter* mExporter = KZelExporter::Create(mManager, "bench");
    KZelScene* mScene = KZelScene::Create(mManager, "scene");
    KZelMesh* mMesh = zelbench::AddGrid(mScene);

    Scene() { mExporter->SetIOSettings(mSettings); }
    ~Scene() { mManager->Destroy(); }
};

/// An engine writing into memory, in the version-6 header.
struct Engine
{
    explicit Engine(bool binary)
    {
        // The header has to carry the version before ProjectCreate takes it. The null path goes
        // with Close, which collects the result as a block of memory.
        KZelFileHeaderInfo header;
        header.mFileVersion = 6100;
        mZel.ProjectCreate(nullptr, 0, nullptr, binary, false, &header);
    }
    /// The bytes written.
    uint32_t Close()
    {
        void* block = nullptr;
        uint32_t size = 0;
        // The finished block is handed over to this function, which wants only its size and so
        // frees it at once with the SDK's own deallocator. Call Close once, after the last field
        // is ended.
        mZel.ProjectClose(&block, &size);
        ZelSdkFree(block);
        return size;
    }
    KZel mZel;
};

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The writer's whole file of the scene.
double WriteScene(Scene& scene, bool binary, uint64_t& bytes)
{
    // Engine and writer are set up before the clock starts, so the time covers preparing the
    // scene, writing it, putting it back and closing the engine.
    Engine engine(binary);
    KZelWriterZel6 writer(*scene.mManager, *scene.mExporter, 0);
    writer.SetWriteMode(binary ? 1 : 0);
    writer.SetFileExportVersion("ZEL201000");
    const auto start = std::chrono::steady_clock::now();
    writer.PreprocessScene(*scene.mScene);
    // Passing the engine makes the writer write into it, which is why no FileCreate or FileClose
    // is needed here.
    writer.Write(scene.mScene, &engine.mZel);
    writer.PostprocessScene(*scene.mScene);
    // The bytes add up over the iterations; Measure divides them by the number of runs.
    bytes += engine.Close();
    return Seconds(start);
}

/// The same geometry values as plain fields, from the mesh's arrays.
double WriteFields(Scene& scene, bool binary, uint64_t& bytes)
{
    // Set up outside the time and closed inside it, as in WriteScene, so that the two times can be
    // compared.
    Engine engine(binary);
    KZel& zel = engine.mZel;
    KZelMesh& mesh = *scene.mMesh;
    const auto start = std::chrono::steady_clock::now();
    zel.FieldWriteBegin("Vertices");
    const KZelVector4* points = mesh.GetControlPoints();
    // Only x, y and z are written; the fourth component of a control point is left out, as it is
    // for the normals below.
    for (int i = 0; i < mesh.GetControlPointsCount(); ++i) {
        zel.FieldWriteD(points[i][0]);
        zel.FieldWriteD(points[i][1]);
        zel.FieldWriteD(points[i][2]);
    }
    zel.FieldWriteEnd();
    zel.FieldWriteBegin("PolygonVertexIndex");
    const int* vertices = mesh.GetPolygonVertices();
    // The last corner of each triangle is written as its complement, which marks the polygon's
    // end: 0, 1, 5 becomes 0, 1, -6. The complement also works for vertex 0, which becomes -1,
    // where a minus sign would be lost. The test on i % 3 holds only while the mesh is all
    // triangles.
    for (int i = 0; i < mesh.GetPolygonVertexCount(); ++i)
        zel.FieldWriteI(i % 3 == 2 ? ~vertices[i] : vertices[i]);
    zel.FieldWriteEnd();
    const KZelLayer* layer = mesh.GetLayer(0);
    zel.FieldWriteBegin("Normals");
    // Taken by reference, so that no copy of the array adds to the baseline's time.
    const auto& normals = layer->GetNormals()->GetDirectArray();
    for (int i = 0; i < normals.GetCount(); ++i) {
        const KZelVector4& normal = normals[i];
        zel.FieldWriteD(normal[0]);
        zel.FieldWriteD(normal[1]);
        zel.FieldWriteD(normal[2]);
    }
    zel.FieldWriteEnd();
    // Direct values and indices go out as two separate fields, so a UV shared by several corners
    // is written once and only its index repeats.
    const KZelLayerElementUV* uvs = layer->GetUVs();
    zel.FieldWriteBegin("UV");
    for (int i = 0; i < uvs->GetDirectArray().GetCount(); ++i) {
        const KZelVector2& uv = uvs->GetDirectArray()[i];
        zel.FieldWriteD(uv[0]);
        zel.FieldWriteD(uv[1]);
    }
    zel.FieldWriteEnd();
    zel.FieldWriteBegin("UVIndex");
    for (int i = 0; i < uvs->GetIndexArray().GetCount(); ++i)
        zel.FieldWriteI(uvs->GetIndexArray()[i]);
    zel.FieldWriteEnd();
    bytes += engine.Close();
    return Seconds(start);
}

void Measure(benchmark::State& state, bool binary)
{
    // Built at the first call and shared by the binary and the ASCII run, so adding the grid is
    // outside both loops.
    static Scene scene;
    double written = 0.0, baseline = 0.0;
    uint64_t writerBytes = 0, fieldBytes = 0;
    for (auto _ : state) {
        written += WriteScene(scene, binary, writerBytes);
        baseline += WriteFields(scene, binary, fieldBytes);
    }
    const double runs = double(state.iterations());
    state.counters["writer_ms"] = written / runs * 1e3;
    state.counters["fields_ms"] = baseline / runs * 1e3;
    // Decimal megabytes of a single file: three runs of 90,000,000 bytes each give 270,000,000 / 3
    // / 1e6 = 90.
    state.counters["writer_MB"] = double(writerBytes) / runs / 1e6;
    state.counters["fields_MB"] = double(fieldBytes) / runs / 1e6;
    state.counters["ratio"] = written / baseline;
}

void BM_WriteMillionTrianglesBinary(benchmark::State& state) { Measure(state, true); }
void BM_WriteMillionTrianglesAscii(benchmark::State& state) { Measure(state, false); }

/// Eight nodes with a text and a number of their own, and a mesh of one quad on a ninth.
struct SmallScene
{
    KZelSdkManager* mManager = KZelSdkManager::Create();
    KZelIOSettings* mSettings = KZelIOSettings::Create(mManager, "IOSRoot");
    KZelExporter* mExporter = KZelExporter::Create(mManager, "bench");
    KZelScene* mScene = KZelScene::Create(mManager, "scene");

    SmallScene()
    {
        mExporter->SetIOSettings(mSettings);
        for (int i = 0; i < 8; ++i) {
            KZelNode* node = KZelNode::Create(mScene, (KString("node") + i).Buffer());
            mScene->GetRootNode()->AddChild(node);
            KZelTypedProperty<KString> text(KZelProperty::Create(node, DTString, "Text"));
            text.ModifyFlag(ZelPropertyFlags::eZelUser, true);
            text.Set(KString("value"));
            KZelProperty number = KZelProperty::Create(node, DTDouble, "Value");
            number.ModifyFlag(ZelPropertyFlags::eZelUser, true);
            number.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
            // Set reads the number through a pointer, so the variable's type has to agree with
            // eZelTypeDouble. The node with i = 3 gets 1.5.
            const double value = 0.5 * i;
            number.Set(&value, eZelTypeDouble, false);
        }
        KZelMesh* mesh = KZelMesh::Create(mScene, "quad");
        mesh->InitControlPoints(4);
        // Bit 0 of i is x and bit 1 is y, so the points are (0,0), (1,0), (0,1) and (1,1).
        for (int i = 0; i < 4; ++i)
            mesh->SetControlPointAt(KZelVector4(i & 1, i >> 1, 0.0), i);
        mesh->BeginPolygon();
        // Points 2 and 3 change places so that the outline goes round the square; in the order 0,
        // 1, 2, 3 it would cross itself.
        for (int i : {0, 1, 3, 2})
            mesh->AddPolygon(i);
        mesh->EndPolygon();
        KZelNode* node = KZelNode::Create(mScene, "quad");
        node->SetNodeAttribute(mesh);
        mScene->GetRootNode()->AddChild(node);
    }
    ~SmallScene() { mManager->Destroy(); }
};

void MeasureSmall(benchmark::State& state, bool binary)
{
    static SmallScene scene;
    uint64_t bytes = 0;
    for (auto _ : state) {
        // There is no clock of its own here: the library times the whole body, so making the
        // engine and the writer counts too, unlike in WriteScene.
        Engine engine(binary);
        KZelWriterZel6 writer(*scene.mManager, *scene.mExporter, 0);
        writer.SetWriteMode(binary ? 1 : 0);
        writer.SetFileExportVersion("ZEL201000");
        writer.PreprocessScene(*scene.mScene);
        writer.Write(scene.mScene, &engine.mZel);
        writer.PostprocessScene(*scene.mScene);
        bytes += engine.Close();
    }
    state.counters["bytes"] = double(bytes) / double(state.iterations());
}

void BM_WriteSmallSceneBinary(benchmark::State& state) { MeasureSmall(state, true); }
void BM_WriteSmallSceneAscii(benchmark::State& state) { MeasureSmall(state, false); }

} // namespace

// The small scene leaves the number of iterations to the library, while the large one below fixes
// it at three because each write is long.
BENCHMARK(BM_WriteSmallSceneBinary)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteSmallSceneAscii)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteMillionTrianglesBinary)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteMillionTrianglesAscii)->Unit(benchmark::kMillisecond)->Iterations(3);
