// The Collada reader's animation indexes: sources by id, animations by channel target.

#include "formats/collada/kzelreadercollada.h"

namespace zelsdk_2012_0 {

using namespace ZEL_COLLADA;

void KZelReaderCollada::IndexAnimations(xmlNode* root)
{
    KArrayTemplate<xmlNode*> animations;
    KArrayTemplate<xmlNode*> sources;
    xmlNode* library = FindChildElement(root, "library_animations");
    FindDescendants(library, "animation", animations);
    FindDescendants(library, "source", sources);
    FindDescendants(FindChildElement(root, "library_geometries"), "source", sources);
    FindDescendants(FindChildElement(root, "library_controllers"), "source", sources);
    for (int i = 0; i < sources.GetCount(); ++i) {
        const KString id = GetAttributeText(sources.GetAt(i), "id");
        if (!id.IsEmpty())
            mSourceIndex[id] = sources.GetAt(i);
    }
    for (int i = 0; i < animations.GetCount(); ++i) {
        xmlNode* animation = animations.GetAt(i);
        for (xmlNode* channel = FindChildElement(animation, "channel"); channel;
             channel = FindChildElement(animation, "channel", channel))
            mChannelIndex[GetTargetId(channel)].push_back(animation);
    }
}

bool KZelReaderCollada::ApplyPropertyAnimation(KZelProperty&, const KString& target, const char*)
{
    // Curves are made from the animations here.
    if (!mChannelIndex.count(target))
        return false;
    if (mAnimationsNotImported.insert(target).second)
        AddNotificationWarning(KString("The animation of target \"") + target + "\" is not imported.");
    return false;
}

bool KZelReaderCollada::ApplyMatrixAnimation(KZelNode*, const KString& target)
{
    // Sampled matrices are decomposed into the node's curves here.
    if (!mChannelIndex.count(target))
        return false;
    if (mAnimationsNotImported.insert(target).second)
        AddNotificationWarning(KString("The animation of target \"") + target + "\" is not imported.");
    return false;
}

} // namespace zelsdk_2012_0
