// A motion clip's character links evaluated per frame for a full character, against evaluating
// the same nodes' global transforms directly through the SDK evaluator, timed in the same run.

#include "plugin/host/kcharacterbase.h"
#include "plugin/host/khost.h"
#include "plugin/host/klib.h"
#include "plugin/kzelmotionclip.h"
#include "plugin/zelamsdkmanager.h"

#include "animation/kzelanimevaluator.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace sdk = zelsdk_2012_0;

namespace {

// Writes a small BVH file, loads it as a motion clip, links its joints to a character's slots, and
// then times two ways of getting the same motion for every frame. One way asks the clip for the
// character's links. The other asks the scene's evaluator for each linked node's global transform.
// Both run in every benchmark iteration and add to separate totals, which become microseconds per
// frame and a ratio once the clip is gone.
constexpr int kJoints = 60;
constexpr int kFrames = 120;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A chain of joints under the hips, every joint turning a little each frame.
std::string Skeleton()
{
    std::string text = "HIERARCHY\nROOT Joint0\n{\n OFFSET 0 0 0\n"
                       " CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n";
    for (int j = 1; j < kJoints; ++j)
        text += " JOINT Joint" + std::to_string(j) + "\n {\n OFFSET 0 2 0\n CHANNELS 3 Zrotation Xrotation Yrotation\n";
    text += " End Site\n {\n OFFSET 0 1 0\n }\n";
    // Each joint opened its brace inside the one before, so all the closing braces come together
    // here, one per joint with the root's included.
    for (int j = 0; j < kJoints; ++j)
        text += " }\n";
    text += "MOTION\nFrames: " + std::to_string(kFrames) + "\nFrame Time: 0.033333\n";
    // A row must hold as many numbers as the hierarchy has channels: 3 positions and 60 x 3
    // rotations make 183, the same as 6 for the root and 59 x 3 for the rest.
    for (int f = 0; f < kFrames; ++f) {
        text += std::to_string(f * 0.1) + " 90 0";
        for (int j = 0; j < kJoints; ++j)
            text += " " + std::to_string(std::sin(f * 0.1 + j)) + " " + std::to_string(j % 7) + " 1";
        text += "\n";
    }
    return text;
}

void BM_CharacterLinksAgainstEvaluator(benchmark::State& state)
{
    KHost_Reset();
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "zel-bench-motionclip";
    std::filesystem::create_directories(home);
    KLib_SetUserDirectory(home.string().c_str());
    const std::string path = (home / "chain.bvh").string();
    // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
    // closed before the clip reads it.
    std::ofstream(path) << Skeleton();

    // Declared outside the block because its size is reported after the clip is destroyed; the
    // pointers themselves are used only inside.
    std::vector<sdk::KZelNode*> linked;
    double links = 0.0, direct = 0.0;
    {
        KZelMotionClip clip("bench");
        clip.mFileName = path.c_str();
        if (!clip.LoadScene()) {
            state.SkipWithError("the clip did not load");
            return;
        }
        sdk::KZelScene* scene = clip.GetScene();
        sdk::KZelCharacter* character = scene->GetCharacter(scene->CreateCharacter("Walker"));
        // Every character slot that has a skeleton place gets a joint, in slot order.
        int joint = 0;
        // The joint number advances only when a slot accepts the link. If slot 1 refuses Joint1,
        // slot 2 is offered Joint1 next, so no joint is skipped.
        for (int id = 0; id < sdk::eCharacterLastNodeId && joint < kJoints; ++id) {
            sdk::KZelCharacterLink link;
            link.mNode = clip.GetNode(KZelSceneNodeIndexByName(scene, ("Joint" + std::to_string(joint)).c_str()));
            if (character->SetCharacterLink(static_cast<sdk::ECharacterNodeId>(id), link))
                ++joint;
        }
        character->Characterize.Set(true);
        clip.GetCharacterBase();
        for (sdk::KZelNode* node : clip.GetModelLinks())
            if (node)
                linked.push_back(node);
        KCharacterState characterState;
        // Sized ahead of the timed loops, so this allocation is not counted.
        characterState.mRecords.resize(KZelMotionClip::kLinkCount);
        sdk::KZelAnimEvaluator* evaluator = scene->GetEvaluator();
        const int64_t frame = ::KTime::kOneSecond / 30;
        for (auto _ : state) {
            auto start = std::chrono::steady_clock::now();
            for (int f = 0; f < kFrames; ++f)
                benchmark::DoNotOptimize(clip.EvaluateCharacterLinks(&characterState, KTime(f * frame), ""));
            links += Seconds(start);

            start = std::chrono::steady_clock::now();
            for (int f = 0; f < kFrames; ++f)
                for (sdk::KZelNode* node : linked)
                    benchmark::DoNotOptimize(evaluator->GetNodeGlobalTransform(node, sdk::KTime(f * frame)).Get(3, 0));
            direct += Seconds(start);
        }
        clip.Destroy(0);
    }
    // Five iterations of 120 frames give 600, so a total of 0.006 s is reported as 10 us per
    // frame.
    const double frames = static_cast<double>(state.iterations()) * kFrames;
    state.counters["linked_nodes"] = static_cast<double>(linked.size());
    state.counters["links_us_per_frame"] = links / frames * 1e6;
    state.counters["evaluator_us_per_frame"] = direct / frames * 1e6;
    state.counters["ratio"] = direct > 0.0 ? links / direct : 0.0;
    ZelAM_ReleaseSdkManager();
    KLib_SetUserDirectory(nullptr);
}
BENCHMARK(BM_CharacterLinksAgainstEvaluator)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
