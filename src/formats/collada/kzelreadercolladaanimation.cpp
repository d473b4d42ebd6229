// The Collada reader's animations: the indexes of sources and channel targets, the curves of
// animated properties and matrices, and the stacks and layers that receive them.

#include "formats/collada/kzelreadercollada.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "formats/collada/zelcolladaanimation.h"
#include "object/kzelproperty.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "scene/kzelsystemunit.h"

#include <cmath>
#include <string>

namespace zelsdk_2012_0 {

using namespace ZEL_COLLADA;

namespace {

KString Quoted(const KString& text) { return KString("\"") + text + "\""; }

// A stack named after the take with its layer "Layer0", in the scene.
KZelAnimLayer* NewTake(KZelScene* scene, const KString& name)
{
    // A null stack skips the layer, so a failure at any step comes back as null. GetAnimationLayer
    // stores that null and therefore tries again at its next call.
    KZelAnimStack* stack = KZelAnimStack::Create(scene, name.Buffer());
    KZelAnimLayer* layer = stack ? KZelAnimLayer::Create(scene, "Layer0") : nullptr;
    if (layer && !stack->AddMember(layer)) {
        layer->Destroy();
        layer = nullptr;
    }
    return layer;
}

// The curve of the property's channel (the first for null) on the layer, made with its curve
// node when missing; null for a property that cannot be animated. index receives the channel's.
KZelAnimCurve* ChannelCurve(KZelProperty& property, KZelAnimLayer* layer, const char* channel, int& index)
{
    // Tested before the curve node is asked for, because GetCurveNode is told to make a missing
    // node and a property that cannot be animated must not get one. On this path index is not
    // written, which is why ToChannelCurve starts it at -1.
    if (!property.GetFlag(ZelPropertyFlags::eZelAnimatable))
        return nullptr;
    KZelAnimCurveNode* node = property.GetCurveNode(layer, true);
    index = node ? node->GetChannelIndex(channel) : -1;
    if (index < 0)
        return nullptr;
    // A curve that is already there is used again, so two animations of one channel on the same
    // layer go to the same curve.
    KZelAnimCurve* curve = node->GetCurve(static_cast<unsigned int>(index), 0, nullptr);
    return curve ? curve : node->CreateCurve(node->GetName(), static_cast<unsigned int>(index));
}

// The animation's component as the keys of the channel's curve, each raised by the offset of
// that channel (none past the third).
void ToChannelCurve(AnimationElement& animation, KZelProperty& property, KZelAnimLayer* layer, const char* channel,
                    int component, double factor, const double* offset)
{
    int index = -1;
    KZelAnimCurve* curve = ChannelCurve(property, layer, channel, index);
    animation.ToCurve(curve, component, factor);
    // The offset goes on after ToCurve has had the factor, so it is not scaled itself: it must
    // already be in the property's own unit. It is chosen by the channel's index in the curve
    // node, not by the component of the animation.
    if (!curve || !offset || index < 0 || index > 2 || offset[index] == 0.0)
        return;
    for (int key = 0; key < curve->KeyGetCount(); ++key)
        curve->KeyIncValue(key, static_cast<float>(offset[index]));
}

} // namespace

// Has to run before any animation is applied: ApplyPropertyAnimation and ApplyMatrixAnimation find
// their elements in mChannelIndex, and ReadAnimation hands mSourceIndex on to resolve the sources.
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
        // Sources without an ID cannot be referred to and are left out. When two share an ID, the
        // one indexed later replaces the earlier.
        const KString id = GetAttributeText(sources.GetAt(i), "id");
        if (!id.IsEmpty())
            mSourceIndex[id] = sources.GetAt(i);
    }
    for (int i = 0; i < animations.GetCount(); ++i) {
        xmlNode* animation = animations.GetAt(i);
        // Only the channels directly under the animation count here, since nested animations have
        // entries of their own in the list. An animation with channels to two targets is filed
        // under both, and a target can collect several animations.
        for (xmlNode* channel = FindChildElement(animation, "channel"); channel;
             channel = FindChildElement(animation, "channel", channel))
            mChannelIndex[GetTargetId(channel)].push_back(animation);
    }
}

// The first clip that holds the ID wins, even if later ones hold it too. Takes are made on first
// use, so a clip whose animations are never applied adds no stack to the scene. An ID in no clip
// goes to the shared default take.
KZelAnimLayer* KZelReaderCollada::GetAnimationLayer(const KString& animationId)
{
    for (ClipRecord& clip : mClips) {
        if (!clip.mAnimations.count(animationId))
            continue;
        if (!clip.mLayer)
            clip.mLayer = NewTake(mScene, clip.mName);
        return clip.mLayer;
    }
    if (!mDefaultAnimLayer)
        mDefaultAnimLayer = NewTake(mScene, "Take 001");
    return mDefaultAnimLayer;
}

KZelAnimLayer* KZelReaderCollada::GetAnimationLayer(xmlNode* animation)
{
    // A clip instances an animation with the animations nested in it.
    for (xmlNode* element = animation; IsElement(element, "animation"); element = element->parent) {
        // The nearest element with an ID in a clip decides. If a clip lists "walk" and the
        // animation is "leg" nested in it, "leg" matches nothing and its parent "walk" leads to
        // the clip's layer.
        const KString id = GetAttributeText(element, "id");
        for (const ClipRecord& clip : mClips)
            if (!id.IsEmpty() && clip.mAnimations.count(id))
                return GetAnimationLayer(id);
    }
    return GetAnimationLayer(GetAttributeText(animation, "id"));
}

// Gives the number that turns lengths of the animation into the document's unit, 1 when the
// animation names no unit. With metres in a document of centimetres the factor is 100, and a key
// of 1.5 becomes 150.
double KZelReaderCollada::LengthFactor(AnimationElement& animation)
{
    KZelSystemUnit* unit = animation.GetUnit();
    if (!unit)
        return 1.0;
    const KZelSystemUnit documentUnit =
        mGlobalSettings ? mGlobalSettings->GetSystemUnit() : mScene->GetGlobalSettings().GetSystemUnit();
    const double factor = unit->GetConversionFactorTo(documentUnit);
    // A factor of 0 would flatten the curve, a negative one would mirror it, and one that is not
    // finite would spoil each key.
    if (std::isfinite(factor) && factor > 0.0)
        return factor;
    AddNotificationWarning(KString("The unit of the animation element with ID ") + Quoted(*animation.GetID()) +
                           " is not usable: its values are read as they are.");
    return 1.0;
}

// Each element is parsed once and kept, however many targets ask for it. The map holds pointers,
// so the returned reference stays good while further animations are added.
AnimationElement& KZelReaderCollada::ReadAnimation(xmlNode* element)
{
    std::unique_ptr<AnimationElement>& animation = mAnimations[element];
    if (!animation) {
        animation = std::make_unique<AnimationElement>(mManager);
        animation->FromCOLLADA(element, mSourceIndex);
    }
    return *animation;
}

// A request is granted whole or not at all, and a refused one leaves the count as it was: with a
// limit of 1000 and 900 taken, asking for 300 fails and the count stays 900. The error is reported
// once.
bool KZelReaderCollada::TakeAnimationKeys(int64_t keys)
{
    if (mAnimationKeysMade + keys <= mMaxAnimationKeys) {
        mAnimationKeysMade += keys;
        return true;
    }
    if (!mAnimationLimitReported)
        AddNotificationError(KString("The animations of the document make more than ") +
                             KString(std::to_string(mMaxAnimationKeys).c_str()) + " keys: the other animations are not imported.");
    mAnimationLimitReported = true;
    return false;
}

// True means that the target has channels, even if none of them held usable keys. False comes for
// a target without channels, or as soon as one animation cannot be taken; curves made from earlier
// animations then stay.
bool KZelReaderCollada::ApplyPropertyAnimation(KZelProperty& property, const KString& target, const char* channel,
                                               EAnimatedValue kind, const double* offset)
{
    const auto found = mChannelIndex.find(target);
    if (found == mChannelIndex.end())
        return false;
    static const char* const kChannels[3] = {"X", "Y", "Z"};
    for (xmlNode* element : found->second) {
        AnimationElement& animation = ReadAnimation(element);
        if (animation.GetUsableKeyCount() == 0)
            continue;
        const int stride = animation.GetOutputStride();
        if (stride != 1 && stride != 3) {
            AddNotificationWarning(KString("The animation element with ID ") + Quoted(*animation.GetID()) + " holds " +
                                   KString(stride) + " values per key, which the target " + Quoted(target) +
                                   " cannot take: it is not imported.");
            return false;
        }
        // Each component makes its own curve, so 40 keys of three values cost 120. The cast comes
        // before the product to keep it from overflowing an int.
        if (!TakeAnimationKeys(static_cast<int64_t>(animation.GetUsableKeyCount()) * (stride == 1 ? 1 : 3)))
            return false;
        // Asked for only after the checks above, so that a refused animation does not create an
        // empty take.
        KZelAnimLayer* layer = GetAnimationLayer(element);
        if (!layer)
            return false;
        // Only lengths follow the unit of the animation's own asset: angles, colours and
        // fractions have none.
        const double factor = kind == eAnimatedPercent ? 100.0 : kind == eAnimatedLength ? LengthFactor(animation) : 1.0;
        if (stride == 1) {
            ToChannelCurve(animation, property, layer, channel, 0, factor, offset);
            continue;
        }
        // Three values fill X, Y and Z in order, and the channel passed by the caller plays no
        // part.
        for (int component = 0; component < 3; ++component)
            ToChannelCurve(animation, property, layer, kChannels[component], component, factor, offset);
    }
    return true;
}

// Unlike ApplyPropertyAnimation, this skips an animation of the wrong size and goes on with the
// next, and it returns true even when the key limit stops it: the result only says whether the
// target has channels.
bool KZelReaderCollada::ApplyMatrixAnimation(KZelNode* node, const KString& target)
{
    const auto found = mChannelIndex.find(target);
    if (found == mChannelIndex.end())
        return false;
    for (xmlNode* element : found->second) {
        AnimationElement& animation = ReadAnimation(element);
        if (animation.GetUsableKeyCount() == 0)
            continue;
        if (animation.GetOutputStride() != 16) {
            AddNotificationWarning(KString("The animation element with ID ") + Quoted(*animation.GetID()) + " holds " +
                                   KString(animation.GetOutputStride()) + " values per key where the matrix of target " +
                                   Quoted(target) + " needs 16: it is not imported.");
            continue;
        }
        // A matrix key counts as nine against the limit, not as its 16 values: 20 keys take 180.
        if (!TakeAnimationKeys(static_cast<int64_t>(animation.GetUsableKeyCount()) * 9))
            return true;
        animation.ToTransformCurves(node, GetAnimationLayer(element), LengthFactor(animation));
    }
    return true;
}

} // namespace zelsdk_2012_0
