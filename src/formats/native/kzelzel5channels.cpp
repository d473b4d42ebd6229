// The channel records of version-5 files. A model section carries the default values of its
// node's transform, visibility and attribute properties as curve-engine "Channel" records,
// lists its animated channels by name and describes its user properties; takes carry the
// animated channels themselves, which come back onto the properties through the same
// application step.

#include "formats/native/kzelzel5channels.h"

#include "animation/kfcurve.h"
#include "animation/kfcurvenode.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "core/kzelsceneutility.h"
#include "fileio/kzel.h"
#include "formats/native/kzelnativetakes.h"
#include "geometry/kzelsurfacematerial.h"
#include "object/kdatatype.h"
#include "object/kzeldatatype.h"
#include "object/kzelproperty.h"
#include "object/zeltypes.h"
#include "scene/kzelmarker.h"
#include "scene/kzelnode.h"
#include "scene/kzelconversionutils.h"
#include "scene/kzelnodeattribute.h"
#include "scene/kzelscene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

/// Destroys a curve-engine tree made here; nothing for null.
struct TreeDeleter
{
    void operator()(KFCurveNode* node) const
    {
        if (node)
            node->Destroy();
    }
};
typedef std::unique_ptr<KFCurveNode, TreeDeleter> Tree;

/// The typed curve nodes a model section's records are built on, and their curve-engine
/// trees lent to a temporary tree. Everything goes again when it ends: saving leaves the
/// scene's objects as they were.
class ChannelCollector
{
public:
    explicit ChannelCollector(KZelScene& scene) : mScene(scene) {}
    ~ChannelCollector()
    {
        // The lent trees leave their parents before anything is destroyed.
        for (const Lent& lent : mLent) {
            const int index = lent.mParent->Find(lent.mNode);
            if (index >= 0)
                lent.mParent->Remove(index);
        }
        for (KZelAnimCurveNode* node : mCurveNodes) {
            node->ReleaseKFCurveNode();
            node->Destroy();
        }
    }
    ChannelCollector(const ChannelCollector&) = delete;
    ChannelCollector& operator=(const ChannelCollector&) = delete;

    /// The property's current value as a curve-engine tree under parent.
    void Add(KZelProperty property, KFCurveNode& parent)
    {
        if (!property.IsValid())
            return;
        KZelAnimCurveNode* node = KZelAnimCurveNode::CreateTypedCurveNode(property, &mScene);
        if (!node)
            return;
        mCurveNodes.push_back(node);
        if (KFCurveNode* tree = node->GetKFCurveNode()) {
            parent.Add(tree);
            mLent.push_back({&parent, tree});
        }
    }

private:
    struct Lent
    {
        KFCurveNode* mParent;
        KFCurveNode* mNode;
    };
    KZelScene& mScene;
    std::vector<KZelAnimCurveNode*> mCurveNodes;
    std::vector<Lent> mLent;
};

KFCurve::ZelStoreVersionID StoreVersion(const KZel& zel)
{
    return zel.IsBeforeVersion6() ? KFCurve::eZelStoreVersion4004 : KFCurve::eZelStoreVersion4005;
}

/// Some property of the object of that data type's name is animated by a curve node holding
/// at least one curve.
bool HasCurveFor(const KZelObject* object, const KDataType* type)
{
    if (!object || !type)
        return false;
    for (KZelProperty p = object->GetFirstProperty(); p.IsValid(); p = object->GetNextProperty(p)) {
        if (std::strcmp(p.GetPropertyDataType().GetName(), type->GetName()) != 0)
            continue;
        for (int i = 0; i < p.GetSrcObjectCount(KZelAnimCurveNode::ClassId); ++i) {
            KZelAnimCurveNode* node = static_cast<KZelAnimCurveNode*>(p.GetSrcObject(KZelAnimCurveNode::ClassId, i));
            for (unsigned int c = 0; node && c < node->GetChannelsCount(); ++c) {
                if (node->GetCurveCount(c) > 0)
                    return true;
            }
        }
    }
    return false;
}

/// A curve for the data type on the node, or on its attribute (which holds the marker's own
/// properties).
bool NodeHasCurveFor(KZelNode& node, const KDataType* type)
{
    return HasCurveFor(&node, type) || HasCurveFor(node.GetNodeAttribute(), type);
}

/// A colour channel of the node's property, or else of its attribute's, has keys.
bool ColorAnimated(KZelNode& node, const char* property)
{
    for (KZelObject* owner : {static_cast<KZelObject*>(&node), static_cast<KZelObject*>(node.GetNodeAttribute())}) {
        for (const char* channel : {"X", "Y", "Z"}) {
            if (owner && IsChannelAnimated(owner, property, channel))
                return true;
        }
    }
    return false;
}

bool IsUserProperty(const KZelProperty& property) { return property.GetFlag(ZelPropertyFlags::eZelUser); }

/// The channels of the property's value: one per component of a vector or matrix, else one.
int ComponentCount(const KZelProperty& property)
{
    switch (property.GetPropertyDataType().GetType()) {
    case eZelTypeDouble2:
        return 2;
    case eZelTypeDouble3:
        return 3;
    case eZelTypeDouble4:
        return 4;
    case eZelTypeDouble44:
        return 16;
    default:
        return 1;
    }
}

/// A curve node made before the property took its stored value would otherwise evaluate
/// its unkeyed channels at the old value.
void SetChannelDefault(KZelAnimCurveNode& curveNode, unsigned int channel, double value)
{
    KZelProperty property = zelconversion::Channel(curveNode, channel);
    zelconversion::SetChannelValue(property, value);
}

/// The curve node's curve of that channel (made when missing) becomes a copy of source.
void CopyCurve(KZelAnimCurveNode& curveNode, unsigned int channel, KFCurve& source)
{
    KZelAnimCurve* curve = curveNode.GetCurve(channel);
    if (!curve)
        curve = curveNode.CreateCurve(curveNode.GetName(), channel);
    KFCurve* target = curve ? curve->GetKFCurve() : nullptr;
    if (!target)
        return;
    target->CopyFrom(source, true);
    // The curve object keeps its own extrapolation and hands it to the function curve.
    curve->SetPreExtrapolation(static_cast<KZelAnimCurve::EExtrapolationType>(source.GetPreExtrapolation()));
    curve->SetPreExtrapolationCount(source.GetPreExtrapolationCount());
    curve->SetPostExtrapolation(static_cast<KZelAnimCurve::EExtrapolationType>(source.GetPostExtrapolation()));
    curve->SetPostExtrapolationCount(source.GetPostExtrapolationCount());
}

/// "Value" in the form the "UserProperty" reader takes back; nothing for other types.
void WriteUserValue(KZel& zel, const KZelProperty& property)
{
    const KZelDataType type = property.GetPropertyDataType();
    const EZelType valueType = type.GetType();
    if (type == DTColor3 || type == DTColor4 || valueType == eZelTypeDouble3 || valueType == eZelTypeDouble4) {
        zelVectorTemplate3<double> value;
        if (property.Get(&value, eZelTypeDouble3)) {
            const double values[3] = {value[0], value[1], value[2]};
            zel.FieldWrite3D("Value", values);
        }
        return;
    }
    switch (valueType) {
    case eZelTypeBool: {
        bool value = false;
        if (property.Get(&value, eZelTypeBool))
            zel.FieldWriteB("Value", value);
        break;
    }
    case eZelTypeInt: {
        int value = 0;
        if (property.Get(&value, eZelTypeInt))
            zel.FieldWriteI("Value", value);
        break;
    }
    case eZelTypeFloat:
    case eZelTypeDouble: {
        double value = 0;
        if (property.Get(&value, eZelTypeDouble))
            zel.FieldWriteD("Value", value);
        break;
    }
    default:
        break;
    }
}

} // namespace

KString KZel5StripTypeSuffix(const char* name)
{
    KString result(name ? name : "");
    for (const KZelDataType* type : {&DTBool, &DTDouble, &DTColor3, &DTInteger, &DTDouble3}) {
        const KString suffix = KString(" (") + type->GetName() + ")";
        const size_t length = result.GetLen();
        const size_t cut = suffix.GetLen();
        if (length >= cut && std::strcmp(result.Buffer() + length - cut, suffix.Buffer()) == 0)
            return result.Left(length - cut);
    }
    return result;
}

void KZel5WriteModelChannels(KZel& zel, KZelNode& node)
{
    KZelScene* scene = node.GetScene();
    if (!scene)
        return;
    Tree temp(KFCurveNodeCreate("temp"));
    KFCurveNode* transform = KFCurveNodeCreate("Transform");
    if (!temp || !transform) {
        if (transform)
            transform->Destroy();
        return;
    }
    temp->Add(transform);
    ChannelCollector collector(*scene);
    for (const char* name : {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"})
        collector.Add(node.FindProperty(name), *transform);
    collector.Add(node.FindProperty("Visibility"), *temp);
    if (KZelNodeAttribute* attribute = node.GetNodeAttribute()) {
        for (KZelProperty p = attribute->GetFirstProperty(); p.IsValid(); p = attribute->GetNextProperty(p))
            collector.Add(p, *temp);
    }
    for (int i = 0; i < temp->GetCount(); ++i)
        temp->Get(i)->ZelStore(&zel, true, true, true, "Channel", true, StoreVersion(zel));
}

void KZel5WriteAnimatedPropertyLists(KZel& zel, KZelNode& node)
{
    std::vector<KString> internal = {"mTranslationProperty", "mRotationProperty", "mScalingProperty"};
    std::vector<KString> names = {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"};
    auto add = [&](const char* internalName, const char* name) {
        internal.push_back(internalName);
        names.push_back(name);
    };
    if (NodeHasCurveFor(node, KDataTypeVisibility::DataType))
        add("mVisibilityProperty", "Visibility");
    // Only the first kind the node has is looked at: light, switcher, camera, marker.
    if (node.GetLight()) {
        if (ColorAnimated(node, "Color"))
            add("mLightColor", "Color");
    } else if (node.GetCameraSwitcher()) {
    } else if (node.GetCamera()) {
        if (ColorAnimated(node, "BackgroundColor"))
            add("mBackColorProperty", "BackgroundColor");
    } else if (KZelMarker* marker = node.GetMarker()) {
        if (marker->GetType() == KZelMarker::eMarkerOptical && NodeHasCurveFor(node, KDataTypeOcclusion::DataType))
            add("Occlusion", "Occlusion");
        if (marker->GetType() == KZelMarker::eMarkerIKEffector) {
            if (NodeHasCurveFor(node, KDataTypeIKReachTranslation::DataType))
                add("IK Reach Translation", "IK Reach Translation");
            if (NodeHasCurveFor(node, KDataTypeIKReachRotation::DataType))
                add("IK Reach Rotation", "IK Reach Rotation");
        }
    }
    for (KZelProperty p = node.GetFirstProperty(); p.IsValid(); p = node.GetNextProperty(p)) {
        if (IsUserProperty(p)) {
            const KString name = KZel5StripTypeSuffix(p.GetCStrName());
            internal.push_back(name);
            names.push_back(name);
        }
    }
    for (const std::vector<KString>* list : {&internal, &names}) {
        zel.FieldWriteBegin(list == &internal ? "AnimatedProperty" : "Animated");
        for (const KString& value : *list)
            zel.FieldWriteS(value.Buffer());
        zel.FieldWriteEnd();
    }

    for (KZelProperty p = node.GetFirstProperty(); p.IsValid(); p = node.GetNextProperty(p)) {
        if (!IsUserProperty(p))
            continue;
        zel.FieldWriteBegin("UserProperty");
        zel.FieldWriteBlockBegin();
        zel.FieldWriteS("Name", KZel5StripTypeSuffix(p.GetCStrName()).Buffer());
        zel.FieldWriteS("Type", p.GetPropertyDataType().GetName());
        zel.FieldWriteS("Label", p.GetLabel(false).Buffer());
        WriteUserValue(zel, p);
        const double infinity = std::numeric_limits<double>::infinity();
        if (p.HasMinLimit() && p.GetMinLimit() > -infinity)
            zel.FieldWriteD("Min", p.GetMinLimit());
        if (p.HasMaxLimit() && p.GetMaxLimit() < infinity)
            zel.FieldWriteD("Max", p.GetMaxLimit());
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
}

namespace {

/// Whether the node's curve or a curve below it has keys.
bool HasKeys(const KFCurveNode& node)
{
    if (node.FCurveGet() && node.FCurveGet()->KeyGetCount() > 0)
        return true;
    for (int i = 0; i < node.GetCount(); ++i) {
        const KFCurveNode* child = node.Get(i);
        if (child && child->FCurveGet() && child->FCurveGet()->KeyGetCount() > 0)
            return true;
    }
    return false;
}

} // namespace

namespace {

/// The property from the stored channel found for it, as KZel5ApplyChannelToProperty says.
void ApplyChannel(KFCurveNode& found, KZelProperty& property, const KZel5TakeChannels* take)
{
    KZelAnimLayer* layer = take ? take->mLayer : nullptr;
    // The stored layers and time warp go into the base curves before anything is taken from them.
    const bool merged = layer && take->mMerge && KZelMergeLayersAndTimeWarps(found);

    KZelAnimCurveNode* curveNode = nullptr;
    bool made = false;
    if (layer) {
        curveNode = property.GetCurveNode(layer, false);
        if (!curveNode) {
            // Files of this version keep no animatable flags: a stored channel with keys was
            // animated where it was written.
            if (HasKeys(found))
                property.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
            curveNode = property.GetCurveNode(layer, true);
            made = curveNode != nullptr;
        }
    }
    const int children = found.GetCount();
    const int count = curveNode ? static_cast<int>(curveNode->GetChannelsCount()) : children;
    // Without a curve node the property's value says how many channels it has.
    const int needed = curveNode ? count : ComponentCount(property);

    std::vector<double> values;
    if (children > 0) {
        for (int i = 0; i < count && i < children; ++i) {
            KFCurve* curve = found.Get(i)->FCurveGet();
            if (!curve)
                break;
            values.push_back(curve->GetValue());
        }
        // Fewer usable stored channels than the property has: nothing is taken, so no
        // property is left half set.
        if (static_cast<int>(values.size()) < count || children < needed) {
            if (made)
                curveNode->Destroy();
            return;
        }
        if (curveNode) {
            for (int i = 0; i < count; ++i) {
                KFCurve* curve = found.Get(i)->FCurveGet();
                if (curve->KeyGetCount() > 0)
                    CopyCurve(*curveNode, static_cast<unsigned int>(i), *curve);
                SetChannelDefault(*curveNode, static_cast<unsigned int>(i), values[static_cast<size_t>(i)]);
            }
        }
        KZelSetPropertyValues(property, values);
    } else {
        KFCurve* curve = found.FCurveGet();
        if (!curve)
            return;
        const double value = curve->GetValue();
        property.Set(&value, eZelTypeDouble);
        if (curveNode && curve->KeyGetCount() > 0)
            CopyCurve(*curveNode, 0, *curve);
        if (curveNode)
            SetChannelDefault(*curveNode, 0, value);
    }
    if (!curveNode)
        return;
    if (KZelAnimCurve* warp = KZelTimeWarpCurve(found, take->mWarpNodes, take->mWarpCurves))
        curveNode->ConnectSrcObject(warp);
    if (merged)
        KZelReduceMergedKeys(*curveNode);
}

/// A material's "Shininess" channel as it was before the writer scaled its keys; onto
/// "ShininessExponent" when the material has no "Shininess" and the block no channel of that
/// property.
void ApplyShininess(KFCurveNode& tree, KZelObject& material, const KZel5TakeChannels& take)
{
    KFCurveNode* found = tree.FindRecursive("Shininess");
    KFCurve* curve = found ? found->FCurveGet() : nullptr;
    if (!curve)
        return;
    curve->KeyScaleValueAndTangeant(false, 0.01f);
    if (material.FindProperty("Shininess", true).IsValid() || tree.FindRecursive(KZelSurfaceMaterial::sShininess))
        return;
    KZelProperty exponent = material.FindProperty(KZelSurfaceMaterial::sShininess, true);
    if (exponent.IsValid())
        ApplyChannel(*found, exponent, &take);
}

/// The names a tree's nodes answer to, as hashes without regard to case: most of an object's
/// properties have no stored channel, and this tells so without a walk of the tree for each.
/// A hash found only says the tree must be searched.
class ChannelNames
{
public:
    explicit ChannelNames(const KFCurveNode& tree)
    {
        std::vector<const KFCurveNode*> pending{&tree};
        while (!pending.empty()) {
            const KFCurveNode* node = pending.back();
            pending.pop_back();
            for (int i = 0; i < node->GetCount(); ++i) {
                const KFCurveNode* child = node->Get(i);
                mHashes.push_back(Hash(child->GetName()));
                const KDataType* type = child->GetDataType();
                mTranslation |= type == KDataTypeLclTranslation::DataType;
                mRotation |= type == KDataTypeLclRotation::DataType;
                mScaling |= type == KDataTypeLclScaling::DataType;
                pending.push_back(child);
            }
        }
        std::sort(mHashes.begin(), mHashes.end());
    }

    /// False when no node of the tree can answer the search for the name.
    bool MayHold(const char* name) const
    {
        if ((mTranslation && std::strcmp(name, "T") == 0) || (mRotation && std::strcmp(name, "R") == 0) ||
            (mScaling && std::strcmp(name, "S") == 0))
            return true;
        return std::binary_search(mHashes.begin(), mHashes.end(), Hash(name));
    }

private:
    static uint64_t Hash(const char* name)
    {
        uint64_t hash = 1469598103934665603ULL;
        for (; name && *name; ++name) {
            const unsigned char c = static_cast<unsigned char>(*name);
            hash = (hash ^ ((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c)) * 1099511628211ULL;
        }
        return hash;
    }

    std::vector<uint64_t> mHashes;
    bool mTranslation = false;
    bool mRotation = false;
    bool mScaling = false;
};

} // namespace

void KZel5ApplyChannelToProperty(KFCurveNode& tree, KZelProperty& property, const KZel5TakeChannels* take)
{
    if (!property.IsValid())
        return;
    // The name is only searched for, before anything changes the property.
    const char* name = KZelAnimCurveNode::CurveNodeNameFrom(property.GetCStrName());
    if (KFCurveNode* found = *name ? tree.FindRecursive(name) : nullptr)
        ApplyChannel(*found, property, take);
}

void KZel5ReadObjectChannels(KZel& zel, KZelObject& object, const KZel5TakeChannels* take)
{
    Tree temp(KFCurveNodeCreate("temp"));
    if (!temp)
        return;
    while (KFCurveNodeCreate(&zel, temp.get(), !take, true, false)) {
    }
    if (take && take->mShininess)
        ApplyShininess(*temp, object, *take);
    // No stored channel finds any property.
    if (temp->GetCount() == 0)
        return;
    // Applying a channel changes curves and may drop layers; it adds no node the names miss.
    const ChannelNames names(*temp);
    for (KZelProperty p = object.GetFirstProperty(); p.IsValid(); p = object.GetNextProperty(p)) {
        if (names.MayHold(KZelAnimCurveNode::CurveNodeNameFrom(p.GetCStrName())))
            KZel5ApplyChannelToProperty(*temp, p, take);
    }
}

} // namespace zelsdk_2012_0
