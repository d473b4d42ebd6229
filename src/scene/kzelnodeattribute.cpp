/*
 * Finds the nodes holding an attribute by querying its destination objects on each call, and sets
 * up its colour property.
 */
#include "scene/kzelnodeattribute.h"

#include "object/kzeldatatype.h"
#include "scene/kzelnode.h"

namespace zelsdk_2012_0 {

const char* KZelNodeAttribute::sColor = "Color";
const zelVectorTemplate3<double> KZelNodeAttribute::sDefaultColor(0.8, 0.8, 0.8);

int KZelNodeAttribute::GetNodeCount() const { return GetDstObjectCount(KZelNode::ClassId); }

KZelNode* KZelNodeAttribute::GetNode(int index) const
{
    if (index < 0 || index >= GetNodeCount())
        return nullptr;
    // The index counts only destinations of the node class, matching the count checked above.
    return KZelCheckedCast<KZelNode>(GetDstObject(KZelNode::ClassId, index));
}

// A subclass that overrides this must call it, or this set-up of Color is skipped.
bool KZelNodeAttribute::ConstructProperties(bool forceSet)
{
    KZelObjectClass<KZelNodeAttribute, KZelObject>::ConstructProperties(forceSet);
    Color.InitWithDefault(mBindings, this, sColor, DTColor3, sDefaultColor, forceSet);
    return true;
}

} // namespace zelsdk_2012_0
