#ifndef ZEL_TESTS_SUPPORT_EVENTNAMEREGISTRY_H
#define ZEL_TESTS_SUPPORT_EVENTNAMEREGISTRY_H

// Scenes watch some of their objects through the objects' emitters, so a scene's first
// property change names an event type, which fills the process-wide registry of event names
// for good. A test that counts every block given back fills it before it starts counting.

#include "manager/kzelsdkmanager.h"
#include "scene/kzelscene.h"

#include <gtest/gtest.h>

namespace zeltest {

inline void FillEventNameRegistry()
{
    zelsdk_2012_0::KZelSdkManager* manager = zelsdk_2012_0::KZelSdkManager::Create();
    ASSERT_NE(manager, nullptr);
    zelsdk_2012_0::KZelScene::Create(manager, "first");
    manager->Destroy();
}

} // namespace zeltest

#endif
