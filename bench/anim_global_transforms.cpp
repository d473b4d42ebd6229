// Global transforms of 1,000 animated nodes (100 chains of 10) over 100 frames, asked with
// the callers' index hints and, as the baseline in the same run, without them.

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimevaluator.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "core/ktime.h"
#include "manager/kzelsdkmanager.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

// Builds an animated scene once, then in each benchmark iteration walks it twice through the
// scene's one evaluator, first with hints and then without. Both walks visit the same nodes in the
// same order at the same times, so their summed seconds can be compared directly. The evaluation
// state is reset before each walk.
constexpr int kChains = 100;
constexpr int kDepth = 10;
constexpr int kFrames = 100;

KTime Frame(int frame)
{
    KTime time;
    // The divisor is a double, so frames keep their fractions: frame 15 is 0.5 s, where integer
    // division would give 0.
    time.SetSecondDouble(frame / 30.0);
    return time;
}

// Every channel of the property gets a wavy curve with a key every ten frames.
void Animate(KZelProperty& property, KZelAnimLayer* layer, int seed)
{
    KZelAnimCurveNode* node = property.GetCurveNode(layer, true);
    for (unsigned channel = 0; node && channel < node->GetChannelsCount(); ++channel) {
        KZelAnimCurve* curve = node->CreateCurve(node->GetName(), channel);
        if (!curve)
            continue;
        curve->KeyModifyBegin();
        // The bound is inclusive: 11 keys, at frames 0 to 100. Run stops at frame 99, so no sample
        // falls past the last key.
        for (int frame = 0; frame <= kFrames; frame += 10) {
            KZelAnimCurveKey key(Frame(frame));
            // Channel and seed only shift the phase, and values stay within -20 to 20. Frame 10
            // with channel 0 and seed 0 gives sin(1) * 20, about 16.8.
            key.Set(Frame(frame), float(std::sin(frame * 0.1 + channel + seed) * 20.0));
            curve->KeyAdd(Frame(frame), key);
        }
        curve->KeyModifyEnd();
    }
}

struct Scene
{
    // Must stay declared before mScene, whose initialiser uses it.
    KZelSdkManager* mManager = KZelSdkManager::Create();
    KZelScene* mScene = KZelScene::Create(mManager, "scene");
    std::vector<KZelNode*> mNodes;

    Scene()
    {
        KZelAnimStack* stack = KZelAnimStack::Create(mScene, "Take 001");
        KZelAnimLayer* base = KZelAnimLayer::Create(stack, "BaseLayer");
        for (int chain = 0; chain < kChains; ++chain) {
            KZelNode* parent = mScene->GetRootNode();
            for (int level = 0; level < kDepth; ++level) {
                KZelNode* node = KZelNode::Create(mScene, "node");
                parent->AddChild(node);
                // Read before the push_back below, so it is the node's own index: chain 5, level 7
                // gives 57.
                const int seed = int(mNodes.size());
                Animate(node->LclTranslation, base, seed);
                Animate(node->LclRotation, base, seed + 1);
                mNodes.push_back(node);
                // The next node hangs under this one, so mNodes lists every parent before its
                // child.
                parent = node;
            }
        }
    }
    ~Scene() { mManager->Destroy(); }
};

// Seconds for every node at every frame; hints null asks without them.
double Run(Scene& scene, std::vector<int>* hints, double& checksum)
{
    KZelAnimEvaluator* evaluator = scene.mScene->GetEvaluator();
    evaluator->ResetEvaluationState();
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < kFrames; ++frame) {
        const KTime time = Frame(frame);
        for (size_t i = 0; i < scene.mNodes.size(); ++i) {
            const KZelXMatrix& global = hints ? evaluator->GetNodeGlobalTransformFast(scene.mNodes[i], (*hints)[i], time)
                                              : evaluator->GetNodeGlobalTransform(scene.mNodes[i], time);
            // Summing one element uses every result, so the calls can't be dropped as unused.
            checksum += global.Get(3, 0);
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_GlobalTransformsOfAnimatedNodes(benchmark::State& state)
{
    Scene scene;
    double hinted = 0.0, searched = 0.0, checksum = 0.0;
    for (auto _ : state) {
        // Hints are only good for the cache that gave them.
        std::vector<int> hints(scene.mNodes.size(), -1);
        hinted += Run(scene, &hints, checksum);
        searched += Run(scene, nullptr, checksum);
    }
    benchmark::DoNotOptimize(checksum);
    // Each iteration adds 100 * 1,000 = 100,000 queries per walk, so 0.05 s of walking reports as
    // 500 ns.
    const double runs = double(state.iterations()) * kFrames * double(scene.mNodes.size());
    state.counters["hinted_ns"] = hinted / runs * 1e9;
    state.counters["searched_ns"] = searched / runs * 1e9;
    // Below 1 means the hints save time.
    state.counters["ratio"] = hinted / searched;
}

} // namespace

BENCHMARK(BM_GlobalTransformsOfAnimatedNodes)->Unit(benchmark::kMillisecond);
