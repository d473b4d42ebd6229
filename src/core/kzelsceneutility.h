#ifndef ZEL_CORE_KZELSCENEUTILITY_H
#define ZEL_CORE_KZELSCENEUTILITY_H

#include "core/karraytemplate.h"

namespace zelsdk_2012_0 {

class KZelNode;
class KZelObject;
class KZelScene;

/// Whether an animatable property of the object has a curve with at least one key on a
/// channel of its first curve node; false for a null object.
bool IsAnimated(KZelObject* object);

/// Whether the object's animatable property of that name has a keyed first curve on the
/// channel of that name of its first curve node (a null or empty channel name is the first
/// channel); false for a null object or property name.
bool IsChannelAnimated(KZelObject* object, const char* propertyName, const char* channelName);

/// Removes the polygons that use a control point twice from every mesh of the scene: the
/// nodes whose mesh lost some, a node before its children; empty for a null scene.
KArrayTemplate<KZelNode*> RemoveBadPolygonsFromMeshes(KZelScene* scene);

} // namespace zelsdk_2012_0

#endif
