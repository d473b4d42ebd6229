// The plug-in's table of property pairs as an import fills it: every property of one object
// registered, then each looked up. All the keys share the object's page and differ in the id
// only, so the time per property stays flat as the object grows only when the key's hash
// spreads the ids.

#include "manager/kzelsdkmanager.h"
#include "object/kzeldatatype.h"
#include "plugin/zelamobjectmaps.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace sdk = zelsdk_2012_0;

namespace {

void BM_PropertyPairsOfOneObject(benchmark::State& state)
{
    sdk::KZelSdkManager* manager = sdk::KZelSdkManager::Create();
    sdk::KZelScene* scene = sdk::KZelScene::Create(manager, "");
    sdk::KZelNode* node = sdk::KZelNode::Create(scene, "many");
    std::vector<sdk::KZelProperty> properties;
    for (int i = 0; i < state.range(0); ++i)
        properties.push_back(sdk::KZelProperty::Create(node, sdk::DTDouble, ("p" + std::to_string(i)).c_str()));
    ZelAM_PropertyPairs pairs;
    for (auto _ : state) {
        pairs.Clear();
        for (const sdk::KZelProperty& property : properties)
            pairs.Add(ZelAM_PropertyPair{property, nullptr});
        for (const sdk::KZelProperty& property : properties)
            benchmark::DoNotOptimize(pairs.FindProperty(property));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    manager->Destroy();
}
BENCHMARK(BM_PropertyPairsOfOneObject)->RangeMultiplier(8)->Range(64, 4096);

} // namespace
