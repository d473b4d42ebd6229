// The animation questions asked of scene objects, and the scene-wide mesh repair. Like the
// dumper, these read objects, their curve nodes and the scene's nodes; only this file looks
// up at them.

#include "core/kzelsceneutility.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "geometry/kzelmesh.h"
#include "object/kzelobject.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <vector>

namespace zelsdk_2012_0 {

namespace {

/// Property look-ups on the object run inside one create-or-find scope of its root.
class KZelLookupScope
{
public:
    explicit KZelLookupScope(KZelObject& object) : mRoot(object.GetRootProperty())
    {
        mRoot.BeginCreateOrFindProperty();
    }
    ~KZelLookupScope() { mRoot.EndCreateOrFindProperty(); }

private:
    KZelLookupScope(const KZelLookupScope&) = delete;
    KZelLookupScope& operator=(const KZelLookupScope&) = delete;

    KZelProperty& mRoot;
};

/// The first curve node that animates the property, when it is animatable.
KZelAnimCurveNode* CurveNodeOf(const KZelProperty& property)
{
    if (!property.IsValid() || !property.GetFlag(ZelPropertyFlags::eZelAnimatable))
        return nullptr;
    return KZelCheckedCast<KZelAnimCurveNode>(property.GetSrcObject(KZelAnimCurveNode::ClassId, 0));
}

bool IsKeyed(KZelAnimCurveNode& node, unsigned int channel)
{
    const KZelAnimCurve* curve = node.GetCurve(channel, 0);
    return curve && curve->KeyGetCount() > 0;
}

} // namespace

bool IsAnimated(KZelObject* object)
{
    if (!object)
        return false;
    const KZelLookupScope scope(*object);
    for (KZelProperty p = object->GetFirstProperty(); p.IsValid(); p = object->GetNextProperty(p)) {
        KZelAnimCurveNode* node = CurveNodeOf(p);
        for (unsigned int channel = 0; node && channel < node->GetChannelsCount(); ++channel) {
            if (IsKeyed(*node, channel))
                return true;
        }
    }
    return false;
}

bool IsChannelAnimated(KZelObject* object, const char* propertyName, const char* channelName)
{
    if (!object || !propertyName)
        return false;
    const KZelLookupScope scope(*object);
    KZelAnimCurveNode* node = CurveNodeOf(object->FindProperty(propertyName, true));
    const int channel = node ? node->GetChannelIndex(channelName) : -1;
    return channel >= 0 && IsKeyed(*node, static_cast<unsigned int>(channel));
}

KArrayTemplate<KZelNode*> RemoveBadPolygonsFromMeshes(KZelScene* scene)
{
    KArrayTemplate<KZelNode*> changed;
    // A stack rather than recursion: hierarchies from files can be deep.
    std::vector<KZelNode*> pending;
    if (scene && scene->GetRootNode())
        pending.push_back(scene->GetRootNode());
    while (!pending.empty()) {
        KZelNode* node = pending.back();
        pending.pop_back();
        KZelMesh* mesh = node->GetMesh();
        if (mesh && mesh->RemoveBadPolygons() > 0)
            changed.Add(node);
        for (int i = node->GetChildCount(false) - 1; i >= 0; --i) {
            if (KZelNode* child = node->GetChild(i))
                pending.push_back(child);
        }
    }
    return changed;
}

} // namespace zelsdk_2012_0
