// The animation questions asked of scene objects. Like the dumper, these read objects and
// their curve nodes; only this file looks up at them.

#include "core/kzelsceneutility.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "object/kzelobject.h"
#include "object/kzeltypedproperty.h"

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

} // namespace zelsdk_2012_0
