// What every read pays before it reads a byte: making a scene (its root node, global settings
// and the producer cameras with their nodes), emptying it and destroying it.
//
// A class default lives while an object of its class does: a process that keeps a scene
// (a reader given the same scene again) builds the camera's and node's class defaults once,
// one that makes each scene afresh builds them again with its first camera and node. Both
// are measured.

#include "manager/kzelsdkmanager.h"
#include "scene/kzelcamera.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace zelsdk_2012_0;

namespace {

void AddNodes(KZelScene* scene, int count)
{
    for (int i = 0; i < count; ++i) {
        KZelNode* node = KZelNode::Create(scene, ("Node" + std::to_string(i)).c_str());
        if (i % 2 == 0)
            node->SetNodeAttribute(KZelCamera::Create(scene, ("Camera" + std::to_string(i)).c_str()));
        scene->GetRootNode()->AddChild(node);
    }
}

/// One scene's life; apart, so that an instruction count (callgrind's --toggle-collect) can
/// take it alone.
[[gnu::noinline]] void CreateClearDestroy(KZelSdkManager* manager, int nodes)
{
    KZelScene* scene = KZelScene::Create(manager, "Scene");
    AddNodes(scene, nodes);
    scene->Clear();
    scene->Destroy();
}

/// Create, Clear and Destroy of one scene per iteration, with `range(0)` nodes (every other
/// one with a camera) added before the clear; with `range(1)`, another scene lives in the
/// manager throughout, so the class defaults are kept.
void BM_SceneCreateClearDestroy(benchmark::State& state)
{
    KZelSdkManager* manager = KZelSdkManager::Create();
    const int nodes = static_cast<int>(state.range(0));
    KZelScene* kept = state.range(1) ? KZelScene::Create(manager, "Kept") : nullptr;
    CreateClearDestroy(manager, nodes);
    for (auto _ : state)
        CreateClearDestroy(manager, nodes);
    if (kept)
        kept->Destroy();
    manager->Destroy();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SceneCreateClearDestroy)
    ->ArgNames({"nodes", "kept"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({8, 1})
    ->Unit(benchmark::kMicrosecond);

/// Clear alone of a scene that is kept, as a reader given the same scene again empties it.
void BM_SceneClear(benchmark::State& state)
{
    KZelSdkManager* manager = KZelSdkManager::Create();
    KZelScene* scene = KZelScene::Create(manager, "Scene");
    for (auto _ : state)
        scene->Clear();
    scene->Destroy();
    manager->Destroy();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SceneClear)->Unit(benchmark::kMicrosecond);

} // namespace
