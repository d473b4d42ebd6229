// A Collada mesh of 30,000 points whose 90,000 coordinates are each followed by a comment,
// so that its array's text reaches the reader in 90,000 pieces, imported against the same
// file without the comments. Joining the pieces should cost little beside reading the
// numbers: the ratio says how much the pieces cost.

#include "benchsupport.h"
#include "geometry/kzelmesh.h"
#include "manager/kzelsdkmanager.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

using namespace zelsdk_2012_0;

namespace {

constexpr int kPoints = 30000;

// The document, with each coordinate followed by the comment when one is given.
std::string Document(const std::string& comment)
{
    std::string positions, corners;
    for (int i = 0; i < 3 * kPoints; ++i)
        positions += std::to_string(i / 3) + (i % 3 == 1 ? ".5 " : ".25 ") + comment;
    for (int i = 0; i < kPoints; ++i)
        corners += std::to_string(i) + " ";
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
           "<library_geometries><geometry id=\"g\"><mesh><source id=\"pos\"><float_array id=\"pa\" count=\"" +
           std::to_string(3 * kPoints) + "\">" + positions +
           "</float_array><technique_common><accessor source=\"#pa\" count=\"" + std::to_string(kPoints) +
           "\" stride=\"3\"/></technique_common></source><vertices id=\"v\"><input semantic=\"POSITION\" "
           "source=\"#pos\"/></vertices><triangles count=\"" +
           std::to_string(kPoints / 3) + "\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>" + corners +
           "</p></triangles></mesh></geometry></library_geometries>\n"
           "<library_visual_scenes><visual_scene id=\"VS\"><node id=\"n\"><instance_geometry url=\"#g\"/></node>"
           "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#VS\"/></scene>\n"
           "</COLLADA>\n";
}

bool WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
    return static_cast<bool>(file.flush());
}

// Our reader's whole import of the file into a scene of its own: false unless it made the
// mesh with every point.
bool Import(KZelSdkManager& manager, std::string path, double& seconds)
{
    KZelScene* scene = KZelScene::Create(&manager, "");
    const bool read = zelbench::ImportCollada(manager, path, scene, seconds);
    KZelNode* root = scene->GetRootNode();
    const KZelMesh* mesh = root->GetChildCount() == 1 ? root->GetChild(0)->GetMesh() : nullptr;
    const bool whole = read && mesh && mesh->GetControlPointsCount() == kPoints;
    scene->Destroy();
    return whole;
}

void BM_ColladaArrayBrokenByComments(benchmark::State& state)
{
    zelbench::KeepFreedMemory();
    static KZelSdkManager* const manager = KZelSdkManager::Create();
    static const zelbench::ScratchFolder folder;
    static const std::string commented = folder.File("commented.dae");
    static const std::string plain = folder.File("plain.dae");
    static const bool written = WriteFile(commented, Document("<!--c-->")) && WriteFile(plain, Document(""));
    if (!written) {
        state.SkipWithError("the files could not be written");
        return;
    }
    double commentedSeconds = 0.0, plainSeconds = 0.0;
    for (auto _ : state) {
        // Each file twice, in mirrored order, so that neither always runs on the other's heap.
        const bool read = Import(*manager, commented, commentedSeconds) && Import(*manager, plain, plainSeconds) &&
                          Import(*manager, plain, plainSeconds) && Import(*manager, commented, commentedSeconds);
        if (!read) {
            state.SkipWithError("an import failed");
            return;
        }
    }
    const double runs = 2.0 * double(state.iterations());
    state.counters["commented_ms"] = commentedSeconds / runs * 1e3;
    state.counters["plain_ms"] = plainSeconds / runs * 1e3;
    state.counters["ratio"] = commentedSeconds / plainSeconds;
}

} // namespace

BENCHMARK(BM_ColladaArrayBrokenByComments)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);
