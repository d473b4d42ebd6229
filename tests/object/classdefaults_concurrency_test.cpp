// Managers on different threads share the class defaults of every object class.

#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"
#include "scene/kzelcamera.h"
#include "scene/kzelscene.h"

#include <gtest/gtest.h>

#include <thread>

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

} // namespace

} // namespace zeltest
