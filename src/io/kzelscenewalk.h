#ifndef ZEL_IO_KZELSCENEWALK_H
#define ZEL_IO_KZELSCENEWALK_H

// Internal: not part of the interface.

#include "object/kzelcriteria.h"
#include "scene/kzelscene.h"

#include <vector>

namespace zelsdk_2012_0 {

/// The classes whose objects the renaming of a scene visits, in order: node, node attribute,
/// pose, global settings, surface material, texture, video, deformer, sub-deformer and
/// constraint.
const std::vector<const kZelClassId*>& SceneClassesA();
/// The same, with animation layers first and selection sets last.
const std::vector<const kZelClassId*>& SceneClassesB();
/// Whether the object is a shape (a node attribute that a few formats leave unrenamed).
bool IsShapeObject(const KZelObject* object);

/// Calls the action for each member of the scene of the class or a class derived from it,
/// by index; the count is read again before each step, as an action may change the scene.
template <class Action>
void ForEachSceneObject(KZelScene* scene, const kZelClassId& classId, Action action)
{
    // By the class, not a criteria of it: a criteria given is combined anew on each call, and
    // the scene's connection point then finds no view it remembers for it.
    for (int i = 0; i < scene->GetSrcObjectCount(classId); ++i) {
        if (KZelObject* object = scene->GetSrcObject(classId, i))
            action(object);
    }
}

} // namespace zelsdk_2012_0

#endif
