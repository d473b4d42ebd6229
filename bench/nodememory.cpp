// Heap bytes a node costs: a bare node, a node with a null attribute, and one with its null
// attribute linked under a parent, 4,000 of each made in a scene that already holds one of
// every class (so no class default is counted). The figures are counters, in bytes per node;
// the time is that of making them.

#include "manager/kzelsdkmanager.h"
#include "scene/kzelnode.h"
#include "scene/kzelnull.h"
#include "scene/kzelscene.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

constexpr int kNodes = 4000;

size_t HeapInUse() { return mallinfo2().uordblks; }

enum Shape { eBare, eWithNull, eWithNullAndParent };

KZelNode* MakeNode(KZelScene* scene, const std::string& name, Shape shape)
{
    KZelNode* node = KZelNode::Create(scene, name.c_str());
    if (shape != eBare)
        node->SetNodeAttribute(KZelNull::Create(scene, (name + "Null").c_str()));
    if (shape == eWithNullAndParent)
        scene->GetRootNode()->AddChild(node);
    return node;
}

void BM_NodeHeapBytes(benchmark::State& state)
{
    const Shape shape = static_cast<Shape>(state.range(0));
    KZelSdkManager* manager = KZelSdkManager::Create();
    KZelScene* scene = KZelScene::Create(manager, "Scene");
    MakeNode(scene, "First", eWithNullAndParent);
    std::vector<std::string> names;
    for (int i = 0; i < kNodes; ++i)
        names.push_back("Node" + std::to_string(i));
    std::vector<KZelNode*> made(kNodes);
    double bytes = 0.0;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        for (int i = 0; i < kNodes; ++i)
            made[i] = MakeNode(scene, names[i], shape);
        state.PauseTiming();
        bytes = static_cast<double>(HeapInUse() - before) / kNodes;
        for (KZelNode* node : made) {
            if (KZelNodeAttribute* attribute = node->GetNodeAttribute())
                attribute->Destroy();
            node->Destroy();
        }
        state.ResumeTiming();
    }
    scene->Destroy();
    manager->Destroy();
    state.counters["bytes_per_node"] = bytes;
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_NodeHeapBytes)
    ->ArgName("shape")
    ->Arg(eBare)
    ->Arg(eWithNull)
    ->Arg(eWithNullAndParent)
    ->Unit(benchmark::kMillisecond);

} // namespace
