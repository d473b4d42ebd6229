#ifndef ZEL_SCENE_KZELENVIRONMENT_H
#define ZEL_SCENE_KZELENVIRONMENT_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// The environment of a scene, as shading implementations see it.
class KZelEnvironment : public KZelObjectClass<KZelEnvironment, KZelObject>
{
public:
    /// The bool "ProvidesLighting" that readers and applications may add; false without it.
    bool ProvidesLighting() const;

protected:
    friend class KZelObjectClass<KZelEnvironment, KZelObject>;
    KZelEnvironment(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelEnvironment, KZelObject>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
