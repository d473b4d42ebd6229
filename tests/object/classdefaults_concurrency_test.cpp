// Managers on different threads share the class defaults of every object class.

#include "propertypagefixture.h"

#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"
#include "scene/kzelcamera.h"
#include "scene/kzelscene.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace zeltest {

namespace {

using namespace zelsdk_2012_0;

/// Makes and drops, on a manager of its own, what a reading thread makes; false when a class
/// default came out different from what one thread alone sees.
bool MakeAndDrop(int rounds)
{
    bool same = true;
    for (int round = 0; round < rounds; ++round) {
        KZelSdkManager* manager = KZelSdkManager::Create();
        if (!manager)
            return false;
        KZelIOSettings* settings = KZelIOSettings::Create(manager, "IOSRoot");
        KZelScene* scene = KZelScene::Create(manager, "Scene");
        KZelCamera* camera = KZelCamera::Create(manager, "Camera");
        scene->Clear();
        same = same && settings && camera && camera->FieldOfView.GetMaxLimit() == 179.0 &&
               camera->FieldOfView.GetMinLimit() == 1.0 && camera->AspectRatioMode.GetEnumCount() == 5 &&
               camera->FocalLength.Get() > 0.0;
        // The last instance of a class drops its class default: overlapping rounds build it
        // again on one thread while the other uses it.
        manager->Destroy();
    }
    return same;
}

TEST(ClassDefaultsConcurrency, TwoManagersMakeObjectsAtOnce)
{
    bool same[2] = {false, false};
    std::thread threads[2];
    for (int i = 0; i < 2; ++i) {
        threads[i] = std::thread([&same, i] { same[i] = MakeAndDrop(40); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_TRUE(same[0]);
    EXPECT_TRUE(same[1]);
}

// Objects of one class search their properties on several threads at once: their name caches
// share the names of the class page, which the first of them builds.
class PropertyPageConcurrency : public PropertyPageTest
{
};

TEST_F(PropertyPageConcurrency, InstancesFillTheirNameCachesAtOnce)
{
    Page* base = Track(Page::Create("Class", eZelTypeNone));
    std::vector<std::string> names;
    std::vector<int> ids;
    for (int i = 0; i < 64; ++i) {
        names.push_back("Property" + std::to_string(i));
        ids.push_back(base->Add(0, names.back().c_str(), eZelTypeDouble));
    }
    constexpr int kThreads = 4;
    std::vector<Page*> instances;
    for (int i = 0; i < kThreads; ++i)
        instances.push_back(Track(Page::Create(base)));
    const auto searchAll = [&](Page* page, int rounds) {
        bool same = true;
        for (int round = 0; round < rounds; ++round) {
            page->BeginCreateOrFindProperty();
            for (size_t i = 0; i < names.size(); ++i)
                same = same && page->FastFind(0, names[i].c_str(), nullptr, true) == ids[i];
            page->EndCreateOrFindProperty();
        }
        return same;
    };
    bool same[kThreads] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] { same[i] = searchAll(instances[i], 20); });
    for (std::thread& thread : threads)
        thread.join();
    for (bool each : same)
        EXPECT_TRUE(each);
}

} // namespace

} // namespace zeltest
