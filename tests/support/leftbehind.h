#ifndef ZEL_TESTS_SUPPORT_LEFTBEHIND_H
#define ZEL_TESTS_SUPPORT_LEFTBEHIND_H

// The promise of the checks that read input after input into one scene of one manager: once
// the scene is emptied, the manager holds as many objects as before the first input. Nothing
// one input made can then reach the next, and a fuzzer sees no memory kept from input to input
// (which it would take for a leak, and stop looking for leaks).

#include "manager/kzelsdkmanager.h"
#include "scene/kzelscene.h"

#include <string>

namespace zeltest {

/// The manager's object count once the scene is emptied (a new scene holds one more object
/// than an emptied one); 0 without a scene.
inline int ObjectsOfEmptyScene(zelsdk_2012_0::KZelScene* scene)
{
    if (!scene)
        return 0;
    scene->Clear();
    return scene->GetZelSdkManager()->GetObjectCount();
}

/// Empty when the manager holds objectsAtStart objects, else how many more or fewer it holds.
inline std::string ObjectsLeftBehind(const zelsdk_2012_0::KZelSdkManager& manager, int objectsAtStart)
{
    const int now = manager.GetObjectCount();
    if (now == objectsAtStart)
        return "";
    return "an input leaves " + std::to_string(now - objectsAtStart) + " objects behind for the next";
}

} // namespace zeltest

#endif
