// Curves cross as whole key blocks: the host's curves keep their keys in the SDK's curve
// engine, so the layouts agree.

#include "plugin/zelamcurves.h"

#include "animation/kfcurve.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvekfcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "object/kzelproperty.h"
#include "plugin/host/kfcurve.h"
#include "plugin/host/kscene.h"
#include "scene/kzelconversionutils.h"

#include <algorithm>
#include <vector>

namespace sdk = zelsdk_2012_0;
using Def = sdk::KZelAnimCurveDef;

namespace {

// Gets the engine curve behind an SDK curve. The class test must come before the cast, because
// other curve classes have no such inner curve; those and a null pointer give null.
sdk::KFCurve* InnerCurve(sdk::KZelAnimCurve* curve)
{
    if (!curve || !curve->Is(sdk::KZelAnimCurveKFCurve::ClassId))
        return nullptr;
    return static_cast<sdk::KZelAnimCurveKFCurve*>(curve)->GetKFCurve();
}

// Reads the static value of a channel as a float, and gives 0 if the channel does not exist.
float ChannelFloat(sdk::KZelAnimCurveNode& node, unsigned channel)
{
    const sdk::KZelProperty property = sdk::zelconversion::Channel(node, channel);
    float value = 0.0f;
    if (property.IsValid())
        property.Get(&value, sdk::eZelTypeFloat);
    return value;
}

// The node's channels in order, each found from the one before, as zelconversion::Channel
// finds them one by one: the export sets every channel of every node it makes.
class ChannelWalk
{
public:
    explicit ChannelWalk(const sdk::KZelAnimCurveNode& node) : mNext(node.FindProperty("d").GetChild()) {}
    sdk::KZelProperty Next()
    {
        // Hands out the current channel and moves on to its sibling. Past the last channel the
        // stored property is invalid and stays so, and further calls keep returning invalid
        // properties.
        const sdk::KZelProperty channel = mNext;
        if (mNext.IsValid())
            mNext = mNext.GetSibling();
        return channel;
    }

private:
    sdk::KZelProperty mNext;
};

void ExportChannel(sdk::KZelAnimCurveNode& sdkNode, KFCurve* hostCurve, unsigned channel,
                   sdk::KZelProperty channelProperty)
{
    const float value = hostCurve ? hostCurve->GetValue() : 0.0f;
    // An SDK curve is made only when there are keys. A curve without keys is carried by the
    // channel's static value alone, which is written below in both cases.
    if (hostCurve && hostCurve->KeyGetCount() > 0)
        ZelAM_ExportCurve(sdkNode.CreateCurve(sdkNode.GetName(), channel), hostCurve, true);
    if (channelProperty.IsValid())
        channelProperty.Set(&value, sdk::eZelTypeFloat);
}

// With an SDK curve present its keys are imported. Without one the channel's static value becomes
// the host curve's value, whatever copyDefault says.
void ImportChannel(KFCurve* hostCurve, sdk::KZelAnimCurveNode& sdkNode, unsigned channel, bool copyDefault)
{
    if (!hostCurve)
        return;
    if (sdk::KZelAnimCurve* curve = sdkNode.GetCurve(channel, 0, nullptr))
        ZelAM_ImportCurve(hostCurve, curve, copyDefault);
    else
        hostCurve->SetValue(ChannelFloat(sdkNode, channel));
}

// Replaces a value that is not in the kept list: Pick(3, {2, 4, 8, 14}, 4) gives 4, while 8 stays
// 8.
unsigned Pick(unsigned value, std::initializer_list<unsigned> kept, unsigned otherwise)
{
    return std::find(kept.begin(), kept.end(), value) != kept.end() ? value : otherwise;
}

} // namespace

// Checks for the inner curve before writing anything, so a curve of another class is left
// untouched, its extrapolation included. A null sdkCurve, such as from a failed creation, ends
// here as well.
void ZelAM_ExportCurve(sdk::KZelAnimCurve* sdkCurve, KFCurve* hostCurve, bool copyDefault)
{
    sdk::KFCurve* inner = InnerCurve(sdkCurve);
    if (!inner || !hostCurve)
        return;
    using Extrapolation = sdk::KZelAnimCurveBase::EExtrapolationType;
    sdkCurve->SetPreExtrapolation(static_cast<Extrapolation>(hostCurve->GetPreExtrapolation()));
    sdkCurve->SetPreExtrapolationCount(static_cast<uint32_t>(hostCurve->GetPreExtrapolationCount()));
    sdkCurve->SetPostExtrapolation(static_cast<Extrapolation>(hostCurve->GetPostExtrapolation()));
    sdkCurve->SetPostExtrapolationCount(static_cast<uint32_t>(hostCurve->GetPostExtrapolationCount()));
    // The blocks are passed untyped together with the key count, so this works only while both key
    // layouts are identical.
    inner->CopyExternalPriKeyAndAttr(hostCurve->GetKeyBlocks(), hostCurve->KeyGetCount());
    if (copyDefault)
        inner->SetValue(hostCurve->GetValue());
}

void ZelAM_ImportCurve(KFCurve* hostCurve, sdk::KZelAnimCurve* sdkCurve, bool copyDefault)
{
    if (!hostCurve || !sdkCurve)
        return;
    hostCurve->SetPreExtrapolation(static_cast<int>(sdkCurve->GetPreExtrapolation()));
    // Each of the four extrapolation setters is followed by its own event, so listeners are told
    // after every single change.
    hostCurve->CallbackAddEvent(KFCurve::kEventExtrapolation, -1);
    hostCurve->SetPreExtrapolationCount(static_cast<int>(sdkCurve->GetPreExtrapolationCount()));
    hostCurve->CallbackAddEvent(KFCurve::kEventExtrapolation, -1);
    hostCurve->SetPostExtrapolation(static_cast<int>(sdkCurve->GetPostExtrapolation()));
    hostCurve->CallbackAddEvent(KFCurve::kEventExtrapolation, -1);
    hostCurve->SetPostExtrapolationCount(static_cast<int>(sdkCurve->GetPostExtrapolationCount()));
    hostCurve->CallbackAddEvent(KFCurve::kEventExtrapolation, -1);
    // Looked up only after the extrapolation has been imported. A curve without an inner curve
    // therefore still passes on its extrapolation, but no keys and no value.
    sdk::KFCurve* inner = InnerCurve(sdkCurve);
    if (!inner)
        return;
    hostCurve->CopyExternalPriKeyAndAttr(reinterpret_cast<void**>(inner->GetPriFCurveKeysList()),
                                         inner->KeyGetCount());
    if (copyDefault)
        hostCurve->SetValue(inner->GetValue());
}

void ZelAM_ExportCurveNode(sdk::KZelAnimCurveNode* sdkNode, KFCurveNode* hostNode)
{
    if (!sdkNode || !hostNode)
        return;
    // Next() has to be called once for each channel in order, even for a channel without a host
    // curve, or the properties would no longer match the channel numbers.
    ChannelWalk channels(*sdkNode);
    // A node without children holds its curve itself, and that curve goes to channel 0.
    if (hostNode->GetCount() == 0) {
        ExportChannel(*sdkNode, hostNode->FCurveGet(), 0, channels.Next());
        return;
    }
    for (int i = 0; i < hostNode->GetCount(); ++i)
        ExportChannel(*sdkNode, hostNode->Get(i)->FCurveGet(), static_cast<unsigned>(i), channels.Next());
}

void ZelAM_ImportCurveNode(KFCurveNode* hostNode, sdk::KZelAnimCurveNode* sdkNode, bool copyDefault)
{
    if (!hostNode || !sdkNode)
        return;
    // If the node has a curve of its own, only channel 0 is imported and any child nodes are not
    // looked at.
    if (KFCurve* own = hostNode->FCurveGet()) {
        ImportChannel(own, *sdkNode, 0, copyDefault);
        return;
    }
    // Limits the loop to channels that exist on both sides. The inner max matters because a count
    // of -1 would turn into a huge unsigned number.
    const unsigned channels =
        std::min(sdkNode->GetChannelsCount(), static_cast<unsigned>(std::max(hostNode->GetCount(), 0)));
    for (unsigned i = 0; i < channels; ++i)
        ImportChannel(hostNode->Get(static_cast<int>(i))->FCurveGet(), *sdkNode, i, copyDefault);
}

// Sets the type of each curve node on the layer from the layer's accumulation modes. It does
// nothing when the caller says the types are already set.
void ZelAM_UpdateLayerNodeTypes(KAnimationLayer* layer, bool layerTypesSet)
{
    if (!layer || layerTypesSet)
        return;
    const int layerId = layer->GetLayerInfo().GetLayerID();
    std::vector<KFCurveNode*> nodes;
    BCORE_LayerGetFCurveNodes(layerId, nodes, nullptr);
    // Accumulation mode 1 selects type 5 for rotation and 6 for scaling; with other modes they are
    // 2 and 3. Nodes that are neither rotation nor scaling get type 1 below.
    const int rotationType = layer->GetRotationAccumulationMode() == 1 ? 5 : 2;
    const int scalingType = layer->GetScalingAccumulationMode() == 1 ? 6 : 3;
    for (KFCurveNode* node : nodes) {
        KFCurveNode* layerNode = node ? node->GetLayerNode(layerId) : nullptr;
        if (!layerNode)
            continue;
        if (layerNode->IsRotationLayerType())
            layerNode->SetLayerType(rotationType);
        else if (layerNode->IsScalingLayerType())
            layerNode->SetLayerType(scalingType);
        else
            layerNode->SetLayerType(1);
    }
    layer->BlendModeSet(layer->BlendModeGet());
}

// Copies keys between two engine curves with the same block copy as the import. The static value
// is copied only on request, and extrapolation is not touched.
void ZelAM_CopyCurveKeys(sdk::KFCurve* target, sdk::KFCurve* source, bool copyDefault)
{
    if (!target || !source)
        return;
    target->CopyExternalPriKeyAndAttr(reinterpret_cast<void**>(source->GetPriFCurveKeysList()), source->KeyGetCount());
    if (copyDefault)
        target->SetValue(source->GetValue());
}

// Returns a key made with new, which the caller owns. ZelAM_ToHostKey deletes the key it is given
// and can serve as the counterpart.
sdk::KZelAnimCurveKey* ZelAM_ToZelKey(const sdk::KFCurveKey& hostKey)
{
    auto* key = new sdk::KZelAnimCurveKey(hostKey.GetTime(), hostKey.GetValue());
    // An interpolation outside the four known values falls back to 4, and such a key then returns
    // before the tangent part, which applies only to 8.
    const unsigned interpolation = Pick(hostKey.GetInterpolation(), {2, 4, 8, 14}, 4);
    key->SetInterpolation(static_cast<Def::EInterpolationType>(interpolation));
    if (interpolation == 2)
        key->SetConstantMode(static_cast<Def::EConstantMode>(hostKey.mFlags & 0x100));
    if (interpolation != 8)
        return key;
    const unsigned tangent = hostKey.mFlags & 0x7F00;
    // 0x800 and 0x900 both become 0x900, the listed modes stay as they are, and the rest become
    // 0x100, for example 0x500 or 0.
    const unsigned mode = (tangent == 0x800 || tangent == 0x900)
                              ? 0x900
                              : Pick(tangent, {0x200, 0x400, 0xC00, 0x1000, 0x2000, 0x6000}, 0x100);
    key->SetTangentMode(static_cast<Def::ETangentMode>(mode));
    // Such a key is described fully by tension, continuity and bias, so it returns before weights,
    // velocities and visibility are set.
    if ((hostKey.mFlags & 0xF00) == 0x200) {
        key->SetTCB(hostKey.GetTime(), hostKey.GetValue(), hostKey.GetDataFloat(sdk::KFCURVEKEY_TCB_TENSION),
                    hostKey.GetDataFloat(sdk::KFCURVEKEY_TCB_CONTINUITY),
                    hostKey.GetDataFloat(sdk::KFCURVEKEY_TCB_BIAS));
        return key;
    }
    // The mask leaves four possible values, three of them listed and the fourth equal to the
    // fallback, so each maps to itself. The velocity and visibility picks below work the same way.
    key->SetTangentWeightMode(
        static_cast<Def::EWeightedMode>(Pick(hostKey.mFlags & 0x3000000, {0, 0x1000000, 0x2000000}, 0x3000000)),
        Def::eWeightOnBoth);
    key->SetTangentVelocityMode(
        static_cast<Def::EVelocityMode>(Pick(hostKey.mFlags & 0x30000000, {0, 0x10000000, 0x20000000}, 0x30000000)),
        Def::eVelocityOnBoth);
    key->SetTangentVisibility(
        static_cast<Def::ETangentVisibility>(Pick(hostKey.mFlags & 0x300000, {0, 0x100000, 0x200000}, 0x300000)));
    return key;
}

namespace {

// The two forms of the curve-engine key: bits written as they are, or through the key's own
// setters (which add the time-independent bit to an automatic cubic tangent and reset weights
// and velocities when a key becomes cubic).
sdk::KFCurveKey CurveKeyOf(const sdk::KFCurveKey& hostKey, bool standardSetters)
{
    sdk::KFCurveKey key;
    key.SetValue(hostKey.GetValue());
    key.SetTime(hostKey.GetTime());
    const unsigned interpolation = hostKey.GetInterpolation();
    // The setter may change further bits of the key, while the other branch clears only bits 1 to
    // 3 and puts the interpolation there. The following steps must come later, since they write on
    // top of the flags left here.
    if (standardSetters)
        key.SetInterpolation(interpolation);
    else
        key.mFlags = (key.mFlags & ~0x0Eu) | interpolation;
    if (interpolation == 2)
        key.mFlags = (key.mFlags & ~0x100u) | (hostKey.mFlags & 0x100);
    if (interpolation != 8)
        return key;
    if (standardSetters)
        key.SetTangeantMode(hostKey.mFlags & 0x7F00);
    else
        key.mFlags = (key.mFlags & ~0x7F00u) | (hostKey.mFlags & 0x7F00);
    if ((hostKey.mFlags & 0x200) != 0) {
        key.SetTCB(hostKey.GetTime(), hostKey.GetValue(), hostKey.GetDataFloat(sdk::KFCURVEKEY_TCB_TENSION),
                   hostKey.GetDataFloat(sdk::KFCURVEKEY_TCB_CONTINUITY),
                   hostKey.GetDataFloat(sdk::KFCURVEKEY_TCB_BIAS));
        return key;
    }
    const unsigned copied = 0x3000000 | 0x30000000 | 0x300000;
    // Clears the weight, velocity and visibility bits before copying the host's, so that nothing
    // set earlier by the key's own setters is mixed in.
    key.mFlags = (key.mFlags & ~copied) | (hostKey.mFlags & copied);
    // Makes sure that bit 0x800 is present after the setter path. On the raw path the tangent bits
    // were copied as they are, so it is already set.
    if ((hostKey.mFlags & 0xF00) == 0x800)
        key.mFlags |= 0x800;
    return key;
}

} // namespace

sdk::KFCurveKey ZelAM_ToCurveKey(const sdk::KFCurveKey& hostKey) { return CurveKeyOf(hostKey, false); }

sdk::KFCurveKey ZelAM_ToCurveKeyStandard(const sdk::KFCurveKey& hostKey) { return CurveKeyOf(hostKey, true); }

// Takes ownership of the key and deletes it, so the caller must not use the pointer afterwards.
// Only time, value and interpolation are passed on; a null key gives a default one.
sdk::KFCurveKey ZelAM_ToHostKey(sdk::KZelAnimCurveKey* sdkKey)
{
    sdk::KFCurveKey key;
    if (!sdkKey)
        return key;
    key.Set(sdkKey->GetTime(), sdkKey->GetValue(), static_cast<unsigned>(sdkKey->GetInterpolation()));
    delete sdkKey;
    return key;
}
