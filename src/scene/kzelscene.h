#ifndef ZEL_SCENE_KZELSCENE_H
#define ZEL_SCENE_KZELSCENE_H

#include "manager/kzelobjectclass.h"
#include "scene/kzeldocument.h"

namespace zelsdk_2012_0 {

class KZelPose;

/// The document of a scene: its objects are its source objects.
class KZelScene : public KZelObjectClass<KZelScene, KZelDocument>
{
public:
    // Poses: the scene's members of class KZelPose, in connection order.
    /// Connects the pose to the scene; false for null or a refused connection.
    bool AddPose(KZelPose* pose);
    /// Disconnects the pose without destroying it; false when it is not one of the scene's.
    bool RemovePose(KZelPose* pose);
    bool RemovePose(int index);
    int GetPoseCount() const;
    /// Null outside 0 to count - 1.
    KZelPose* GetPose(int index) const;

    /// Destroys the scene at once, with its members and every object reachable from them
    /// that nothing outside keeps connected; what survives is cut loose from what goes. The
    /// manager's lists are updated in one pass when the scene is gone. The pointer is invalid
    /// afterwards.
    void ForceKill();

protected:
    friend class KZelObjectClass<KZelScene, KZelDocument>;
    KZelScene(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelScene, KZelDocument>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
