// Renamings of many colliding names, compared with the results kept under
// tests/io/written/: the name strategies one name at a time, the scene renamer through every
// mode, and the scene strategies of the native and motion formats encoding and decoding a
// whole scene. Names repeat dozens of times, differ only in letter case, or already carry the
// marks and counts a renaming adds, so that every path of the registries is taken.

#include "../support/keptfiles.h"
#include "../support/managerfixture.h"

#include "geometry/kzelsurfacematerial.h"
#include "io/kzelrenamingstrategy.h"
#include "io/kzelrenamingstrategybase.h"
#include "io/kzelscenerenamer.h"
#include "scene/kname.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

/// Names as large scenes have them: repeats, case variants, marks and counts already present,
/// characters the formats replace, and namespaces.
std::vector<std::string> CollidingNames()
{
    const char* const stems[] = {"Arm", "arm", "ARM", "Arm_ncl1_2", "Arm1", "Leg:Upper", "leg:upper",
                                 "Hip-Joint", "3rd", "my arm", "Spine_ncl2_u1", "a::b::Arm"};
    std::vector<std::string> names;
    for (int round = 0; round < 21; ++round) {
        for (const char* stem : stems)
            names.push_back(round % 3 == 0 ? std::string(stem) : std::string(stem) + std::to_string(round % 7));
    }
    return names;
}

std::string Renamed(KRenamingStrategy& strategy, const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& text : names) {
        KName name(text.c_str());
        strategy.Rename(name);
        out += text + " -> " + name.GetCurrentName() + "\n";
    }
    return out;
}

class RenamingResults : public zeltest::ManagerTest
{
protected:
    /// Nodes in chains of five under the root, each with a material of the same name.
    KZelScene* MakeScene()
    {
        KZelScene* scene = KZelScene::Create(mManager, "scene");
        KZelNode* parent = scene->GetRootNode();
        int index = 0;
        for (const std::string& name : CollidingNames()) {
            KZelNode* node = KZelNode::Create(scene, name.c_str());
            (index++ % 5 == 0 ? scene->GetRootNode() : parent)->AddChild(node);
            parent = node;
            KZelSurfaceMaterial::Create(scene, name.c_str());
        }
        return scene;
    }

    static std::string Names(KZelScene* scene, const std::string& title)
    {
        std::string out = "== " + title + "\n";
        for (int i = 0; i < scene->GetSrcObjectCount(); ++i) {
            KZelObject* object = scene->GetSrcObject(i);
            out += std::string(object->GetNameWithNameSpacePrefix().Buffer()) + "\n";
        }
        return out;
    }
};

TEST_F(RenamingResults, NameStrategiesGiveTheKeptNames)
{
    const std::vector<std::string> names = CollidingNames();
    std::string out = "== number\n";
    KNumberRenamingStrategy number;
    out += Renamed(number, names);
    const KZelRenamingStrategy::EClashType clashes[] = {KZelRenamingStrategy::eSolveAllClashes,
                                                         KZelRenamingStrategy::eSolveDuplicateClashes,
                                                         KZelRenamingStrategy::eSolveCaseClashes};
    for (KZelRenamingStrategy::EClashType clash : clashes) {
        for (bool caseSensitive : {false, true}) {
            out += "== to native, clashes " + std::to_string(clash) + ", case " + std::to_string(caseSensitive) + "\n";
            KZelRenamingStrategy toNative(KZelRenamingStrategy::eToZEL, false);
            toNative.SetClashSoverType(clash);
            toNative.SetCaseSensibility(caseSensitive);
            toNative.SetReplaceNonAlphaNum(true);
            toNative.SetFirstNotNum(true);
            out += Renamed(toNative, names);
        }
    }
    out += "== from native\n";
    KZelRenamingStrategy fromNative(KZelRenamingStrategy::eFromZEL, false);
    out += Renamed(fromNative, names);
    EXPECT_TRUE(zeltest::IsTheKeptFile(out, zeltest::KeptPath("io", "renamed-names.txt")));
}

TEST_F(RenamingResults, SceneRenamerModesGiveTheKeptNames)
{
    KZelScene* scene = MakeScene();
    std::string out = Names(scene, "made");
    for (int mode = 1; mode <= 17; ++mode) {
        KZelSceneRenamer(scene).RenameFor(static_cast<KZelSceneRenamer::ERenamingMode>(mode));
        out += Names(scene, "mode " + std::to_string(mode));
    }
    EXPECT_TRUE(zeltest::IsTheKeptFile(out, zeltest::KeptPath("io", "renamed-scene.txt")));
    scene->Destroy();
}

TEST_F(RenamingResults, SceneStrategiesGiveTheKeptNames)
{
    std::vector<std::pair<const char*, std::unique_ptr<KZelRenamingStrategyBase>>> strategies;
    strategies.emplace_back("zel5", std::make_unique<KZelRenamingStrategyZel5>());
    strategies.emplace_back("zel6", std::make_unique<KZelRenamingStrategyZel6>());
    strategies.emplace_back("tamo", std::make_unique<KZelRenamingStrategyTamo>());
    strategies.emplace_back("bvh", std::make_unique<KZelRenamingStrategyBvh>());
    std::string out;
    for (auto& [title, strategy] : strategies) {
        KZelScene* scene = MakeScene();
        strategy->EncodeScene(scene);
        out += Names(scene, std::string(title) + " encoded");
        strategy->DecodeScene(scene);
        out += Names(scene, std::string(title) + " decoded");
        scene->Destroy();
    }
    EXPECT_TRUE(zeltest::IsTheKeptFile(out, zeltest::KeptPath("io", "renamed-strategies.txt")));
}

} // namespace
