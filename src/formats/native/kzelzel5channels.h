#ifndef ZEL_FORMATS_NATIVE_KZELZEL5CHANNELS_H
#define ZEL_FORMATS_NATIVE_KZELZEL5CHANNELS_H
// Internal: not part of the interface.

#include "core/kstring.h"

namespace zelsdk_2012_0 {

class KFCurveNode;
class KSet;
class KZel;
class KZelAnimLayer;
class KZelNode;
class KZelObject;
class KZelProperty;

// The channel records of version-5 model sections and takes: "Channel" fields stored by the
// curve engine, the "AnimatedProperty"/"Animated" name lists and the "UserProperty" blocks.

/// The name without a trailing " (Bool)"-style suffix of the five basic data types (their
/// names exactly); other names unchanged.
KString KZel5StripTypeSuffix(const char* name);

/// The default-only "Channel" records of a model section: "Transform" (local translation,
/// rotation, scaling), "Visibility", then every property of the node attribute. Nothing for
/// a node outside a scene. The curve nodes made for it are gone again afterwards.
void KZel5WriteModelChannels(KZel& zel, KZelNode& node);

/// "AnimatedProperty" and "Animated" (the animated channels by internal and by property
/// name, always beginning with the three transforms), then one "UserProperty" block per user
/// property of the node.
void KZel5WriteAnimatedPropertyLists(KZel& zel, KZelNode& node);

/// What the channels of one object of a take go into.
struct KZel5TakeChannels
{
    /// The take's layer, which receives the properties' curve nodes.
    KZelAnimLayer* mLayer = nullptr;
    /// Layered and time-warped channels become plain curves.
    bool mMerge = false;
    /// The take's time warps: each warp node read with its identifier, and the scene's curves by
    /// identifier. The curve node of a channel played through a warp takes the warp's curve.
    const KSet* mWarpNodes = nullptr;
    const KSet* mWarpCurves = nullptr;
    /// The object is a material: its "Shininess" keys were stored 100 times larger.
    bool mShininess = false;
};

/// One property from the channel of its name found anywhere in tree. Without a take only the
/// property's value is set (1, 2, 3, 4 or 16 stored children, or one curve of its own);
/// otherwise the property's curve node on the take's layer is found or made and keyed curves
/// are copied into it. A stored channel with fewer children than the property's channels, or a
/// child without curve, sets nothing.
void KZel5ApplyChannelToProperty(KFCurveNode& tree, KZelProperty& property, const KZel5TakeChannels* take = nullptr);

/// Every "Channel" record of the current block into a temporary tree, then every property of
/// the object from it (as KZel5ApplyChannelToProperty); the tree is destroyed afterwards.
/// Model sections pass no take. A material's "Shininess" channel lands on its "Shininess"
/// property, else on "ShininessExponent" (what the material record's "Shininess" holds) when no
/// channel of that name is stored.
void KZel5ReadObjectChannels(KZel& zel, KZelObject& object, const KZel5TakeChannels* take = nullptr);

} // namespace zelsdk_2012_0

#endif
