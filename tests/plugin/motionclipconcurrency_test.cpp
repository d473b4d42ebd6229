/*
 * Evaluates the character links of two clips at the same time, with a separate scene, state and
 * result flag for each thread. Scenes and character bases are prepared on the main thread first,
 * and the flags are read after both joins.
 */
#include "plugin/motionclipfixture.h"

#include "plugin/host/kcharacterbase.h"

#include "scene/kzelcharacter.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <thread>

namespace sdk = zelsdk_2012_0;

namespace {

using MotionClipConcurrency = MotionClipTest;

ClipPtr CharacterClip(const std::string& path)
{
    ClipPtr clip = NewClip();
    clip->mFileName = path.c_str();
    EXPECT_TRUE(clip->LoadScene());
    sdk::KZelScene* scene = clip->GetScene();
    sdk::KZelCharacter* character = scene->GetCharacter(scene->CreateCharacter("Walker"));
    sdk::KZelCharacterLink link;
    link.mNode = clip->GetNode(KZelSceneNodeIndexByName(scene, "Hips"));
    character->SetCharacterLink(sdk::eCharacterHips, link);
    link.mNode = clip->GetNode(KZelSceneNodeIndexByName(scene, "Chest"));
    character->SetCharacterLink(sdk::eCharacterSpine, link);
    character->Characterize.Set(true);
    // Asking for the base here builds it before the threads start, so they find it ready.
    EXPECT_NE(clip->GetCharacterBase(), nullptr);
    return clip;
}

TEST_F(MotionClipConcurrency, TwoClipsEvaluateLinksFromTwoThreads)
{
    ClipPtr first = CharacterClip(WriteFile("first.bvh", WalkBvh()));
    ClipPtr second = CharacterClip(WriteFile("second.bvh", WalkBvh()));
    auto run = [](KZelMotionClip* clip, bool* ok) {
        KCharacterState state;
        state.mRecords.resize(KZelMotionClip::kLinkCount);
        // Cycles through frames 0, 1 and 2. The call stands left of the && so that it still runs
        // after an earlier failure, while the flag stays false.
        for (int frame = 0; frame < 200; ++frame)
            *ok = clip->EvaluateCharacterLinks(&state, KTime(KTime::kOneSecond / 30 * (frame % 3)), "") && *ok;
    };
    bool ok1 = true;
    bool ok2 = true;
    std::thread a(run, first.get(), &ok1);
    std::thread b(run, second.get(), &ok2);
    a.join();
    b.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
}

} // namespace
