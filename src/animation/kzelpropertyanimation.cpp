// The curve-node and curve look-ups of properties. They live with the animation classes
// they walk, which the property core below them does not know.

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "object/kzelproperty.h"
#include "scene/kzelscene.h"

#include <cstring>

namespace zelsdk_2012_0 {

namespace {

// Null when the source at that index is missing or is not a curve node.
KZelAnimCurveNode* CurveNodeAt(const KZelProperty& property, int index)
{
    KZelObject* object = property.GetSrcObject(KZelAnimCurveNode::ClassId, index);
    return object && object->Is(KZelAnimCurveNode::ClassId) ? static_cast<KZelAnimCurveNode*>(object) : nullptr;
}

/// The take's stack: the one named takeName, or the first for a null or empty name.
KZelAnimStack* StackOf(KZelScene* scene, const char* takeName)
{
    KZelObject* stack = takeName && *takeName ? scene->FindSrcObject(KZelAnimStack::ClassId, takeName)
                                              : scene->GetSrcObject(KZelAnimStack::ClassId, 0);
    return stack && stack->Is(KZelAnimStack::ClassId) ? static_cast<KZelAnimStack*>(stack) : nullptr;
}

} // namespace

// The layer does the work and its conditions apply: an invalid or not animatable property gives
// null, as does a null layer.
KZelAnimCurveNode* KZelProperty::CreateCurveNode(KZelAnimLayer* layer)
{
    return layer ? layer->CreateCurveNode(*this) : nullptr;
}

// Finds the property's first source that is also a member of the layer. Membership is asked of the
// layer, so nodes of other layers on the same property are passed over.
KZelAnimCurveNode* KZelProperty::GetCurveNode(KZelAnimLayer* layer, bool createAsNeeded)
{
    if (!IsValid() || !layer)
        return nullptr;
    const int count = GetSrcObjectCount(KZelAnimCurveNode::ClassId);
    for (int i = 0; i < count; ++i) {
        KZelObject* source = GetSrcObject(KZelAnimCurveNode::ClassId, i);
        if (!source || !layer->IsMember(source))
            continue;
        // A member that is not a curve node ends the search, and the result is then the same as
        // when nothing was found.
        if (!source->Is(KZelAnimCurveNode::ClassId))
            break;
        return static_cast<KZelAnimCurveNode*>(source);
    }
    return createAsNeeded ? layer->CreateCurveNode(*this) : nullptr;
}

KZelAnimCurveNode* KZelProperty::GetCurveNode(bool createAsNeeded, const char* takeName)
{
    KZelObject* owner = GetZelObject();
    KZelScene* scene = owner ? owner->GetScene() : nullptr;
    if (!scene)
        return nullptr;
    // A take name that matches no stack gives null even when creation is asked for; no stack is
    // made here.
    KZelAnimStack* stack = StackOf(scene, takeName);
    if (!stack)
        return nullptr;
    // A layer's own property, such as its weight, is looked up on that layer itself; properties of
    // other objects use the stack's base layer.
    KZelObject* layer = owner->Is(KZelAnimLayer::ClassId) ? owner : stack->GetSrcObject(KZelAnimLayer::ClassId, 0);
    if (!layer || !layer->Is(KZelAnimLayer::ClassId))
        return nullptr;
    return GetCurveNode(static_cast<KZelAnimLayer*>(layer), createAsNeeded);
}

// Works in two stages, first the node by name and then the curve by channel. Creation can step in
// at either stage, so one call may make both.
KZelAnimCurve* KZelProperty::GetCurve(KZelAnimLayer* layer, const char* curveNodeName, const char* channel,
                                      bool createAsNeeded)
{
    if (!IsValid() || !GetFlag(ZelPropertyFlags::eZelAnimatable) || !curveNodeName || !*curveNodeName || !layer)
        return nullptr;
    KZelAnimCurveNode* node = nullptr;
    // Counted again at every step: a look-up may change the connections.
    for (int i = 0; !node && i < GetSrcObjectCount(KZelAnimCurveNode::ClassId); ++i) {
        KZelAnimCurveNode* candidate = CurveNodeAt(*this, i);
        if (!candidate || !layer->IsMember(candidate))
            continue;
        // The name may be that of the connected node or of one its Find returns; the loop ends at
        // the first hit.
        node = std::strcmp(candidate->GetName(), curveNodeName) == 0 ? candidate : candidate->Find(curveNodeName);
    }
    if (!node && createAsNeeded)
        node = layer->CreateCurveNode(*this);
    if (!node)
        return nullptr;
    const int channelIndex = node->GetChannelIndex(channel);
    // An unknown channel ends the call before any curve is made, whatever createAsNeeded says.
    if (channelIndex < 0)
        return nullptr;
    // Index 0 asks for the channel's first curve; one is created only when there is none.
    KZelAnimCurve* curve = node->GetCurve(static_cast<unsigned int>(channelIndex), 0, curveNodeName);
    if (!curve && createAsNeeded)
        curve = node->CreateCurve(curveNodeName, channel);
    return curve;
}

} // namespace zelsdk_2012_0
