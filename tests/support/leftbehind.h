#ifndef ZEL_TESTS_SUPPORT_LEFTBEHIND_H
#define ZEL_TESTS_SUPPORT_LEFTBEHIND_H

// The promise of the checks that read input after input into one scene of one manager: once
// the scene is emptied, the manager holds as many objects as before the first input. Nothing
// one input made can then reach the next, and a fuzzer sees no memory kept from input to input
// (which it would take for a leak, and stop looking for leaks).

#include "core/kpointermap.h"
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

/// The objects a manager holds when an input starts: Left() is ObjectsLeftBehind against their
/// count, and DestroyOthers() takes away what the input left on purpose.
class ObjectsAtStart
{
public:
    explicit ObjectsAtStart(zelsdk_2012_0::KZelSdkManager& manager)
        : mManager(manager), mCount(manager.GetObjectCount())
    {
        for (int i = 0; i < manager.GetObjectCount(); ++i)
            mKept.Emplace(manager.GetObject(i), true);
    }

    std::string Left() const { return ObjectsLeftBehind(mManager, mCount); }

    /// Destroys, newest first, every object made since, but those spared. Destroying one may
    /// take others along, so the walk starts again after each.
    template <typename Spared>
    void DestroyOthers(Spared spared) const
    {
        for (int i = mManager.GetObjectCount() - 1; i >= 0; --i) {
            zelsdk_2012_0::KZelObject* object = mManager.GetObject(i);
            if (object && !mKept.Find(object) && !spared(object)) {
                object->Destroy();
                i = mManager.GetObjectCount();
            }
        }
    }
    void DestroyOthers() const
    {
        DestroyOthers([](const zelsdk_2012_0::KZelObject*) { return false; });
    }

private:
    zelsdk_2012_0::KZelSdkManager& mManager;
    const int mCount;
    // Destroying objects leaves the manager's lists in address order, so what was there is
    // known by identity, not by position (and looked up without counting probes, which
    // follow addresses that differ from run to run).
    zelsdk_2012_0::KPointerMap<zelsdk_2012_0::KZelObject, bool> mKept;
};

} // namespace zeltest

#endif
