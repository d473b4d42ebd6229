#ifndef ZEL_SCENE_KZELROOTNODEUTILITY_H
#define ZEL_SCENE_KZELROOTNODEUTILITY_H

#include "scene/kzelsystemunit.h"

namespace zelsdk_2012_0 {

class KZelAxisSystem;
class KZelNode;
class KZelScene;

/// Conversion root nodes: a node under the scene's root that carries a whole axis-system and
/// unit conversion for everything below it, so that a scene takes another system and unit
/// without its nodes changing, and can be given back.
class KZelRootNodeUtility
{
public:
    /// The name of every conversion root.
    static const char* sZelRootNodePrefix;

    /// The node's name holds "Zel_Root".
    static bool IsZelRootNode(KZelNode* node);
    /// Converts the children of every conversion root back, moves them under the scene's
    /// root and destroys the conversion roots. False for a null scene or root node.
    static bool RemoveAllZelRoots(KZelScene* scene);
    /// Replaces the conversion roots by one carrying the axis system and unit, unless the
    /// scene already has both. False for a null scene or when removal fails.
    static bool InsertZelRoot(KZelScene* scene, const KZelAxisSystem& axisSystem, const KZelSystemUnit& unit,
                              const KZelSystemUnit::KZelUnitConversionOptions& options =
                                  KZelSystemUnit::DefaultConversionOptions);

protected:
    KZelRootNodeUtility() = default;
    ~KZelRootNodeUtility() = default;
};

} // namespace zelsdk_2012_0

#endif
