/*
 * Keeps the animated channels of a property as children of one compound property, connects curves
 * to them and turns a time into channel values. A channel's position among its siblings is its
 * index throughout: for curves, for search hints and for tree nodes. Evaluation asks the first
 * curve of each channel, unless quaternion interpolation is on; then it goes through a
 * function-curve tree built from the same channels. That tree mixes function curves lent by
 * connected curves with ones it made itself, and mOwnership tells them apart, so it is sized
 * before the tree is filled and read before the tree is cleared.
 */
#include "animation/kzelanimcurvenode.h"

#include "animation/kfcurve.h"
#include "animation/kfcurvenode.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvekfcurve.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "manager/kzelsdkmanager.h"
#include "object/kdatatype.h"
#include "object/kzeldatatype.h"
#include "scene/kzelscene.h"

#include <algorithm>
#include <cstring>

namespace zelsdk_2012_0 {

namespace {

const char* const kChannelRootName = "d";

const char* const kVector2Channels[] = {"X", "Y"};
const char* const kVector3Channels[] = {"X", "Y", "Z"};
const char* const kVector4Channels[] = {"X", "Y", "Z", "W"};
// The names are hexadecimal digits, so the channel at index 10 is "A" and the one at index 15 is
// "F".
const char* const kMatrixChannels[] = {"0", "1", "2", "3", "4", "5", "6", "7",
                                       "8", "9", "A", "B", "C", "D", "E", "F"};
// Bounds the stack buffer in CreateTypedCurveNode, so it must not be smaller than the largest
// count ChannelsOf returns, which is 16 for the matrix.
const int kMaxChannels = 16;

/// The channels made for a value type; none for a type that gets one channel like the
/// property.
struct ChannelSet
{
    const char* const* mNames;
    int mCount;
};

ChannelSet ChannelsOf(EZelType type)
{
    switch (type) {
    case eZelTypeDouble2:
        return {kVector2Channels, 2};
    case eZelTypeDouble3:
        return {kVector3Channels, 3};
    case eZelTypeDouble4:
        return {kVector4Channels, 4};
    case eZelTypeDouble44:
        return {kMatrixChannels, 16};
    default:
        return {nullptr, 0};
    }
}

// Copies count doubles straight out of the value's buffer, so count must not exceed the number of
// components V holds. Callers get both from the same type through ChannelsOf.
template <typename V>
void ReadComponents(const KZelProperty& property, EZelType type, double* out, int count)
{
    V value;
    if (!property.Get(&value, type))
        value = V();
    const double* components = value.Buffer();
    std::copy(components, components + count, out);
}

/// The property's value as doubles, zero when it cannot be read.
void ReadComponents(const KZelProperty& property, EZelType type, double* out, int count)
{
    switch (type) {
    case eZelTypeDouble2:
        return ReadComponents<zelVectorTemplate2<double>>(property, type, out, count);
    case eZelTypeDouble3:
        return ReadComponents<zelVectorTemplate3<double>>(property, type, out, count);
    case eZelTypeDouble4:
        return ReadComponents<zelVectorTemplate4<double>>(property, type, out, count);
    // Stands for the matrix type. This holds because CreateTypedCurveNode returns early for a type
    // without a channel set and never gets here with one.
    default:
        return ReadComponents<zelDouble44>(property, type, out, count);
    }
}

// Tells the layer type from the data type or, failing that, from the short node name, so a plain
// vector property on a node named "T" still gives 1. The order matters: a node named "R" gives 2
// before the quaternion type is looked at. The numbers are the ones LegacyTypeOf later matches
// against the KFCurveNode layer types.
int LayerTypeOf(const KZelDataType& type, const char* nodeName)
{
    if (type == DTLocalTranslation || std::strcmp(nodeName, "T") == 0)
        return 1;
    if (type == DTLocalRotation || std::strcmp(nodeName, "R") == 0)
        return 2;
    if (type == DTLocalQuaternion)
        return 4;
    if (type == DTLocalScaling || std::strcmp(nodeName, "S") == 0)
        return 3;
    return 0;
}

/// The channel's value as a double; 0 when it cannot be read as one.
double ChannelValue(const KZelProperty& channel)
{
    double value = 0.0;
    if (!channel.Get(&value, eZelTypeDouble))
        return 0.0;
    return value;
}

KZelProperty MakeChannel(const KZelProperty& channels, const KZelDataType& type, const char* name, bool checkForDuplicate)
{
    KZelProperty channel = KZelProperty::Create(channels, type, name, "", checkForDuplicate);
    channel.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
    return channel;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Creation

bool KZelAnimCurveNode::ConstructProperties(bool forceSet)
{
    const bool base = KZelObject::ConstructProperties(forceSet);
    // The compound is the parent of all channels. It is created even when the base class reports
    // failure, and the result is true only if both steps worked.
    mChannels = KZelProperty::Create(this, DTCompound, kChannelRootName, "", true);
    return base && mChannels.IsValid();
}

// Shortens the three local transform names and hands any other name back as the same pointer, so
// the result lives only as long as the argument. Null becomes an empty string, which Find treats
// as no match.
const char* KZelAnimCurveNode::CurveNodeNameFrom(const char* name)
{
    if (!name)
        return "";
    if (std::strcmp(name, "Lcl Translation") == 0)
        return "T";
    if (std::strcmp(name, "Lcl Rotation") == 0)
        return "R";
    if (std::strcmp(name, "Lcl Scaling") == 0)
        return "S";
    return name;
}

KZelAnimCurveNode* KZelAnimCurveNode::CreateTypedCurveNode(KZelProperty& property, KZelScene* scene)
{
    if (!scene || !property.IsValid())
        return nullptr;
    // Held in a local for the whole function because name may point into its buffer.
    const KString propertyName = property.GetName();
    const char* name = CurveNodeNameFrom(propertyName.Buffer());
    KZelAnimCurveNode* node = Create(static_cast<KZelObject*>(scene), name);
    if (!node)
        return nullptr;

    const KZelDataType type = property.GetPropertyDataType();
    node->mLayerType = LayerTypeOf(type, name);
    const ChannelSet set = ChannelsOf(type.GetType());
    // The names of a set differ, so a name is met again only among channels the node's class
    // made: a new node mostly has none, and the look-ups would all miss.
    const bool inherited = node->mChannels.GetChild().IsValid();
    // A type without a set gets a single channel of the property's own type and name, and its
    // value is copied whole instead of component by component.
    if (set.mCount == 0) {
        node->mTypedChannelCount = 1;
        MakeChannel(node->mChannels, type, propertyName.Buffer(), inherited).CopyValue(property);
        return node;
    }
    double components[kMaxChannels];
    ReadComponents(property, type.GetType(), components, set.mCount);
    // Records how many channels belong to the type, so that ResetChannels can tell them from
    // channels added later. A three-component property gives 3, with indices 0 to 2 kept.
    node->mTypedChannelCount = static_cast<uint8_t>(set.mCount);
    for (int i = 0; i < set.mCount; ++i)
        MakeChannel(node->mChannels, DTDouble, set.mNames[i], inherited).Set(&components[i], eZelTypeDouble, true);
    return node;
}

KZelObject& KZelAnimCurveNode::Copy(const KZelObject& other)
{
    if (!Copyable(other))
        return *this;
    KZelObject::Copy(other);
    const KZelAnimCurveNode& source = static_cast<const KZelAnimCurveNode&>(other);
    // Must travel with the channels: ResetChannels uses this count to decide which of them to
    // keep.
    mTypedChannelCount = source.mTypedChannelCount;
    mChannels.CopyValue(source.mChannels);
    mQuaternionInterpolation = source.mQuaternionInterpolation;
    return *this;
}

// ---------------------------------------------------------------------------------------
// Channels

unsigned int KZelAnimCurveNode::GetChannelsCount() const
{
    unsigned int count = 0;
    for (KZelProperty channel = mChannels.GetChild(); channel.IsValid(); channel = channel.GetSibling())
        ++count;
    return count;
}

// Null or an empty name means the first channel and gives 0 without checking that one exists; an
// unknown name gives -1. GetChannel by name differs for the empty string, which gives an invalid
// property there.
int KZelAnimCurveNode::GetChannelIndex(const char* name) const
{
    if (!name || !*name)
        return 0;
    int index = 0;
    for (KZelProperty channel = mChannels.GetChild(); channel.IsValid(); channel = channel.GetSibling(), ++index) {
        if (std::strcmp(channel.GetCStrName(), name) == 0)
            return index;
    }
    return -1;
}

KString KZelAnimCurveNode::GetChannelName(int index) const
{
    // A negative index is caught before the cast, which would turn it into a huge unsigned one.
    return index < 0 ? KString() : GetChannel(static_cast<unsigned int>(index)).GetName();
}

// Walks the sibling chain, so the cost grows with the index. An index past the end stops at the
// first invalid sibling and returns that, which callers test with IsValid.
KZelProperty KZelAnimCurveNode::GetChannel(unsigned int index) const
{
    KZelProperty channel = mChannels.GetChild();
    for (unsigned int i = 0; i < index && channel.IsValid(); ++i)
        channel = channel.GetSibling();
    return channel;
}

KZelProperty KZelAnimCurveNode::GetChannel(const char* name)
{
    if (!name)
        return mChannels.GetChild();
    if (!*name)
        return KZelProperty();
    // The begin and end calls bracket the search and have to stay paired, so nothing may return
    // between them.
    mChannels.BeginCreateOrFindProperty();
    const KZelProperty channel = mChannels.Find(name, true);
    mChannels.EndCreateOrFindProperty();
    return channel;
}

void KZelAnimCurveNode::ResetChannels()
{
    // The channels are collected first because destroying one during the walk would break the
    // sibling chain being followed. With a typed count of 3 and five channels, those at indices 3
    // and 4 go.
    std::vector<KZelProperty> extra;
    for (KZelProperty channel = GetChannel(mTypedChannelCount); channel.IsValid(); channel = channel.GetSibling())
        extra.push_back(channel);
    for (KZelProperty& channel : extra)
        channel.Destroy();
}

bool KZelAnimCurveNode::ConnectToChannel(KZelAnimCurve* curve, unsigned int channel, bool inFront)
{
    return ConnectToChannel(GetChannel(channel), curve, inFront);
}

bool KZelAnimCurveNode::ConnectToChannel(KZelAnimCurve* curve, const char* channel, bool inFront)
{
    return ConnectToChannel(GetChannel(channel), curve, inFront);
}

// Position matters because evaluation, the animation test and the interval all use the first curve
// of a channel. With A and B connected, adding C in front disconnects both, connects C, then
// reconnects them, giving C, A, B. The result reports on C alone.
bool KZelAnimCurveNode::ConnectToChannel(KZelProperty channel, KZelAnimCurve* curve, bool inFront)
{
    if (!channel.IsValid() || !curve)
        return false;
    if (!inFront)
        return channel.ConnectSrcObject(curve);
    // Connections only append: the others leave and come back behind the new first curve.
    std::vector<KZelObject*> others;
    // The list is complete before anything is disconnected, since disconnecting changes the
    // indices being read.
    for (int i = 0, count = channel.GetSrcObjectCount(); i < count; ++i)
        others.push_back(channel.GetSrcObject(i));
    for (KZelObject* other : others)
        channel.DisconnectSrcObject(other);
    const bool connected = channel.ConnectSrcObject(curve);
    for (KZelObject* other : others)
        channel.ConnectSrcObject(other);
    return connected;
}

bool KZelAnimCurveNode::DisconnectFromChannel(KZelAnimCurve* curve, unsigned int channel)
{
    KZelProperty property = GetChannel(channel);
    return curve && property.IsValid() && property.DisconnectSrcObject(curve);
}

KZelAnimCurve* KZelAnimCurveNode::CurveOf(const KZelProperty& channel, int index)
{
    KZelObject* curve = channel.GetSrcObject(KZelAnimCurve::ClassId, index);
    return curve && curve->Is(KZelAnimCurve::ClassId) ? static_cast<KZelAnimCurve*>(curve) : nullptr;
}

// ---------------------------------------------------------------------------------------
// The node tree and its curves

bool KZelAnimCurveNode::Enter(Path& path) const
{
    if (std::find(path.begin(), path.end(), this) != path.end())
        return false;
    path.push_back(this);
    return true;
}

KZelAnimCurveNode* KZelAnimCurveNode::Find(const char* name)
{
    const KString mapped(CurveNodeNameFrom(name));
    if (mapped.IsEmpty())
        return nullptr;
    if (mapped.Find(GetName()) == 0)
        return this;
    Path path;
    return FindBelow(mapped, path);
}

KZelAnimCurveNode* KZelAnimCurveNode::FindBelow(const KString& mapped, Path& path)
{
    // The node's own name goes through the same mapping, so a node called "Lcl Rotation" is found
    // by "R" as well as by its full name.
    if (mapped == CurveNodeNameFrom(GetName()))
        return this;
    if (!Enter(path))
        return nullptr;
    for (int i = 0; i < GetSrcObjectCount(ClassId); ++i) {
        auto* child = static_cast<KZelAnimCurveNode*>(GetSrcObject(ClassId, i));
        if (KZelAnimCurveNode* found = child ? child->FindBelow(mapped, path) : nullptr)
            return found;
    }
    path.pop_back();
    return nullptr;
}

// When Find has no match, including for a null or empty name, the count is taken from this node
// instead. GetCurve falls back the same way, so an index below this count is valid there for the
// same arguments. CreateCurve does not fall back and returns null.
int KZelAnimCurveNode::GetCurveCount(unsigned int channel, const char* nodeName)
{
    KZelAnimCurveNode* found = Find(nodeName);
    const KZelProperty property = (found ? found : this)->GetChannel(channel);
    return property.IsValid() ? property.GetSrcObjectCount(KZelAnimCurve::ClassId) : 0;
}

KZelAnimCurve* KZelAnimCurveNode::GetCurve(unsigned int channel, unsigned int index, const char* nodeName)
{
    KZelAnimCurveNode* found = Find(nodeName);
    const KZelProperty property = (found ? found : this)->GetChannel(channel);
    if (!property.IsValid() || index >= static_cast<unsigned int>(property.GetSrcObjectCount(KZelAnimCurve::ClassId)))
        return nullptr;
    return CurveOf(property, static_cast<int>(index));
}

KZelAnimCurve* KZelAnimCurveNode::CreateCurve(const char* nodeName, unsigned int channel)
{
    if (!nodeName || !*nodeName || !GetZelSdkManager())
        return nullptr;
    KZelAnimCurveNode* found = Find(nodeName);
    if (!found)
        return nullptr;
    // Node and channel are both settled before the curve is created, so a failed look-up leaves no
    // unconnected curve in the scene.
    KZelProperty property = found->GetChannel(channel);
    if (!property.IsValid())
        return nullptr;
    KZelAnimCurve* curve = KZelAnimCurve::Create(GetScene(), "");
    if (!curve)
        return nullptr;
    // The new curve goes behind any already on the channel, so an earlier one stays first and
    // keeps driving evaluation. The function curve then takes over the channel's present value.
    property.ConnectSrcObject(curve);
    SyncKFCurveValue(curve, ChannelValue(property));
    return curve;
}

KZelAnimCurve* KZelAnimCurveNode::CreateCurve(const char* nodeName, const char* channel)
{
    // The name is a channel of the node the curve goes to, which may be one below this.
    KZelAnimCurveNode* found = Find(nodeName);
    // A null or empty channel name picks index 0 here, while an unknown one gives -1 and no curve.
    const int index = found ? found->GetChannelIndex(channel) : -1;
    return index < 0 ? nullptr : CreateCurve(nodeName, static_cast<unsigned int>(index));
}

// A composite node only groups others: it has child nodes but neither curves connected to the node
// itself nor channels.
bool KZelAnimCurveNode::IsComposite() const
{
    return GetSrcObjectCount(ClassId) > 0 && GetSrcObjectCount(KZelAnimCurve::ClassId) == 0 &&
           !mChannels.GetChild().IsValid();
}

bool KZelAnimCurveNode::IsAnimated(bool recurse) const
{
    Path path;
    return IsAnimated(recurse, path);
}

// A channel counts as animated when its first curve has at least one key; a connected curve
// without keys does not count. With recurse set, the child nodes are asked first and the first hit
// ends the search.
bool KZelAnimCurveNode::IsAnimated(bool recurse, Path& path) const
{
    if (!recurse && IsComposite())
        return false;
    if (!Enter(path))
        return false;
    if (recurse) {
        for (int i = 0; i < GetSrcObjectCount(ClassId); ++i) {
            auto* child = static_cast<const KZelAnimCurveNode*>(GetSrcObject(ClassId, i));
            if (child && child->IsAnimated(true, path))
                return true;
        }
    }
    for (KZelProperty channel = mChannels.GetChild(); channel.IsValid(); channel = channel.GetSibling()) {
        const KZelAnimCurve* curve = CurveOf(channel, 0);
        if (curve && curve->KeyGetCount() > 0)
            return true;
    }
    return false;
}

bool KZelAnimCurveNode::GetAnimationInterval(KTimeSpan& span) const
{
    Path path;
    return GetAnimationInterval(span, path);
}

// Widens the span it is given by the interval of each channel's first curve, here and in the nodes
// below. The span is not reset, so what the caller passes in is part of the result. The return
// value tells whether any curve had an interval.
bool KZelAnimCurveNode::GetAnimationInterval(KTimeSpan& span, Path& path) const
{
    if (!Enter(path))
        return false;
    bool found = false;
    for (int i = 0; i < GetSrcObjectCount(ClassId); ++i) {
        auto* child = static_cast<const KZelAnimCurveNode*>(GetSrcObject(ClassId, i));
        if (child && child->GetAnimationInterval(span, path))
            found = true;
    }
    for (KZelProperty channel = mChannels.GetChild(); channel.IsValid(); channel = channel.GetSibling()) {
        KZelAnimCurve* curve = CurveOf(channel, 0);
        KTimeSpan local(0, 0);
        if (curve && curve->GetTimeInterval(local)) {
            span.UnionAssignment(local);
            found = true;
        }
    }
    return found;
}

bool KZelAnimCurveNode::GetAnimationInterval(KTime& start, KTime& stop) const
{
    // The incoming start and stop seed the span, so they must be set before the call; they are
    // written back even when no interval was found.
    KTimeSpan span(start, stop);
    const bool found = GetAnimationInterval(span);
    start = span.GetStart();
    stop = span.GetStop();
    return found;
}

// ---------------------------------------------------------------------------------------
// Quaternion interpolation and layer type

bool KZelAnimCurveNode::SetQuaternionInterpolation(unsigned short mode)
{
    // Modes 0 to 4 are accepted, and 0 makes Evaluate go channel by channel. A root that exists is
    // told at once; otherwise GetKFCurveNode passes the stored mode on when it creates a rotation
    // root.
    if (mode > 4)
        return false;
    mQuaternionInterpolation = mode;
    if (mKFCurveNode)
        mKFCurveNode->SetUseQuaternion(mode);
    return true;
}

// Goes by the data type alone, not the node name as LayerTypeOf does. The layer type is read when
// the tree's root is created, so an existing root keeps the old one until ReleaseKFCurveNode has
// run.
void KZelAnimCurveNode::SetKFCurveNodeLayerType(KZelProperty& property)
{
    const KZelDataType type = property.GetPropertyDataType();
    if (type == DTLocalTranslation)
        mLayerType = 1;
    else if (type == DTLocalRotation)
        mLayerType = 2;
    else if (type == DTLocalQuaternion)
        mLayerType = 4;
    else if (type == DTLocalScaling)
        mLayerType = 3;
    else
        mLayerType = 0;
}

// ---------------------------------------------------------------------------------------
// Evaluation and the function-curve tree

namespace {

KDataType* LegacyTypeOf(int layerType)
{
    switch (layerType) {
    case KFCurveNode::eLayerTypeAdd:
        return KDataTypeTranslation::DataType;
    case KFCurveNode::eLayerTypeEulerXYZ:
    case KFCurveNode::eLayerTypeQuat:
        return KDataTypeLclRotation::DataType;
    case KFCurveNode::eLayerTypeMult:
        return KDataTypeScaling::DataType;
    default:
        return KDataTypeNumber::DataType;
    }
}

/// The function curve of the implementation over the curve engine; null for any other curve.
KZelAnimCurveKFCurve* EngineCurve(KZelAnimCurve* curve) { return dynamic_cast<KZelAnimCurveKFCurve*>(curve); }

/// The tree node that holds channel index: the root when it has no children.
KFCurveNode* TreeNodeOf(KFCurveNode* root, int index)
{
    if (root->GetCount() == 0)
        return index == 0 ? root : nullptr;
    return root->Get(index);
}

} // namespace

KZelAnimCurveNode::~KZelAnimCurveNode()
{
    // Destruct normally has released the tree by now, which leaves the pointer null.
    if (mKFCurveNode)
        ReleaseKFCurveNode();
}

void KZelAnimCurveNode::Destruct(bool recursive, bool dependents)
{
    mHints.clear();
    mHints.shrink_to_fit();
    // Comes before the base class because releasing the tree walks the channels and their curves
    // to find out which function curves were lent.
    ReleaseKFCurveNode();
    KZelObjectClass<KZelAnimCurveNode, KZelObject>::Destruct(recursive, dependents);
}

// Writes one double per channel, so values must have room for GetChannelsCount entries; null is
// ignored.
void KZelAnimCurveNode::Evaluate(double* values, KTime time)
{
    if (!values)
        return;
    const unsigned int count = GetChannelsCount();
    // Sized once, at the first evaluation that finds channels. A channel added after that lies
    // past the end and is evaluated without a hint.
    if (mHints.empty() && count > 0)
        mHints.assign(count, 0);
    if (mQuaternionInterpolation != 0) {
        // A tree that no longer holds what the channels lend (a curve destroyed, replaced
        // or added) is built again rather than read.
        if (!TreeMatchesChannels())
            GetKFCurveNode(false);
        if (mKFCurveNode) {
            // The tree may write more values than there are channels (a quaternion's fourth).
            std::vector<double> all(std::max<size_t>(count + 4, 16), 0.0);
            mKFCurveNode->GeneralEvaluate(all.data(), time, nullptr, true);
            // Only the channels' own values leave the buffer. With 3 channels it holds max(3 + 4,
            // 16) = 16 doubles, with 16 channels 20, and the caller gets 3 or 16 of them.
            std::copy(all.begin(), all.begin() + count, values);
            return;
        }
    }
    unsigned int i = 0;
    // Also the way out when quaternion interpolation is on but no tree could be made. A channel
    // without a curve yields its own stored value.
    for (KZelProperty channel = mChannels.GetChild(); channel.IsValid(); channel = channel.GetSibling(), ++i) {
        KZelAnimCurve* curve = CurveOf(channel, 0);
        int* hint = i < mHints.size() ? &mHints[i] : nullptr;
        values[i] = curve ? static_cast<double>(curve->Evaluate(time, hint)) : ChannelValue(channel);
    }
}

// Lends the function curve of the channel's first curve if it has one over the engine, otherwise
// makes one and marks it as owned by the tree. mOwnership must already cover index. Either way the
// curve receives the channel's value narrowed to float, so 0.1 arrives as about 0.100000001.
KFCurve* KZelAnimCurveNode::TreeCurveOf(const KZelProperty& channel, unsigned int index)
{
    KFCurve* curve = nullptr;
    if (KZelAnimCurveKFCurve* lender = EngineCurve(CurveOf(channel, 0))) {
        curve = lender->GetKFCurve();
    } else {
        curve = KFCurveCreate();
        if (curve)
            mOwnership[index] = 1;
    }
    if (curve && channel.IsValid())
        curve->SetValue(static_cast<float>(ChannelValue(channel)));
    return curve;
}

// Rebuilds the contents on every call, even with doNotCreate, which merely stops a missing root
// from being made. The root pointer stays the same across calls, but child nodes from an earlier
// call are gone.
KFCurveNode* KZelAnimCurveNode::GetKFCurveNode(bool doNotCreate)
{
    if (!mKFCurveNode && !doNotCreate) {
        KDataType* type = LegacyTypeOf(mLayerType);
        mKFCurveNode = KFCurveNodeCreate(GetName(), type, mLayerType, 0);
        if (mKFCurveNode && type == KDataTypeLclRotation::DataType)
            mKFCurveNode->SetUseQuaternion(mQuaternionInterpolation);
    }
    ResetKFCurveNode();
    if (!mKFCurveNode)
        return nullptr;
    const unsigned int count = GetChannelsCount();
    // Must follow ResetKFCurveNode, which still needs the old flags, and precede TreeCurveOf,
    // which sets the new ones.
    mOwnership.assign(count, 0);
    // A single channel has no child node: its curve sits on the root itself, which is why
    // TreeNodeOf and TreeMatchesChannels treat this case apart.
    if (count == 1) {
        const KZelProperty channel = mChannels.GetChild();
        mKFCurveNode->FCurveSet(TreeCurveOf(channel, 0), false);
        return mKFCurveNode;
    }
    unsigned int i = 0;
    for (KZelProperty channel = mChannels.GetChild(); channel.IsValid(); channel = channel.GetSibling(), ++i) {
        // Children stay in step with the channels: the first one that cannot be made ends
        // the tree there.
        KFCurveNode* child = KFCurveNodeCreate(channel.GetCStrName(), KDataTypeNumber::DataType, 0, 0);
        if (!child)
            break;
        child->FCurveSet(TreeCurveOf(channel, i), false);
        mKFCurveNode->Add(child);
    }
    return mKFCurveNode;
}

void KZelAnimCurveNode::ResetKFCurveNode()
{
    if (!mKFCurveNode)
        return;
    // At least one pass is made, so a root without children is checked for a curve of its own.
    const int count = std::max(mKFCurveNode->GetCount(), 1);
    KZelProperty channel = mChannels.GetChild();
    for (int i = 0; i < count; ++i, channel = channel.GetSibling()) {
        KFCurveNode* node = TreeNodeOf(mKFCurveNode, i);
        if (!node || !node->FCurveGet())
            continue;
        // What a curve lends goes back to it; what the tree made stays for Clear to destroy.
        KZelAnimCurveKFCurve* lender = channel.IsValid() ? EngineCurve(CurveOf(channel, 0)) : nullptr;
        const bool lent = lender && lender->GetKFCurve() == node->FCurveGet();
        // A node past the channels (a quaternion's W) was made by the tree itself, curve and all.
        const bool owned = static_cast<size_t>(i) < mOwnership.size() ? mOwnership[static_cast<size_t>(i)] != 0
                                                                       : !channel.IsValid();
        // Takes out what Clear must not destroy. With three channels and a curve on the second
        // only, the flags are 1, 0, 1: the second node's curve is detached, the other two stay and
        // go with the tree. A curve whose ownership was released has flag 0 and is detached as
        // well.
        if (lent || !owned)
            node->FCurveSet(nullptr, false);
    }
    mOwnership.clear();
    if (KFCurveNode* timeWarp = mKFCurveNode->TimeWarpGet()) {
        // The extra reference holds the time warp while the root lets go of it, and is dropped
        // afterwards. Detaching it before Clear keeps it out of what Clear takes down.
        timeWarp->IncReferenceCount();
        mKFCurveNode->TimeWarpSet(nullptr);
        timeWarp->DecReferenceCount();
    }
    mKFCurveNode->Clear();
    // The totals the root remembers from its last evaluation belonged to the curves just let go.
    mKFCurveNode->CandidateClear();
}

void KZelAnimCurveNode::ReleaseKFCurveNode()
{
    // Lent curves have to be out of the tree before Destroy. With no tree both steps do nothing,
    // so calling this twice is harmless.
    ResetKFCurveNode();
    if (mKFCurveNode)
        mKFCurveNode->Destroy(0);
    mKFCurveNode = nullptr;
}

// Tells the tree that a function curve it made now belongs to someone else, so the next reset
// detaches it instead of destroying it. TreeMatchesChannels then reports a mismatch if no
// connected curve lends it, which makes the next quaternion evaluation rebuild the tree. An index
// out of range is ignored.
void KZelAnimCurveNode::ReleaseOwnershipOfKFCurve(int channel)
{
    if (channel >= 0 && static_cast<size_t>(channel) < mOwnership.size())
        mOwnership[static_cast<size_t>(channel)] = 0;
}

// The opposite direction to TreeCurveOf: the function curve's value is written into the channel.
// The connected curve's function takes precedence over the one in the tree, and a channel with
// neither keeps its value.
void KZelAnimCurveNode::SyncChannelsWithKFCurve()
{
    int i = 0;
    for (KZelProperty channel = mChannels.GetChild(); channel.IsValid(); channel = channel.GetSibling(), ++i) {
        const KFCurve* source = nullptr;
        if (KZelAnimCurve* curve = CurveOf(channel, 0); KZelAnimCurveKFCurve* engine = EngineCurve(curve))
            source = engine->GetKFCurve();
        else if (mKFCurveNode && mKFCurveNode->Get(i))
            source = mKFCurveNode->Get(i)->FCurveGet();
        if (!source)
            continue;
        const double value = source->GetValue();
        channel.Set(&value, eZelTypeDouble, true);
    }
}

// Does nothing for null or for a curve that is not over the engine, since EngineCurve gives null
// for both.
void KZelAnimCurveNode::SyncKFCurveValue(KZelAnimCurve* curve, double value)
{
    KZelAnimCurveKFCurve* engine = EngineCurve(curve);
    if (KFCurve* function = engine ? engine->GetKFCurve() : nullptr)
        function->SetValue(static_cast<float>(value));
}

// Decides whether Evaluate may read the tree as it stands. Each channel with a lender must hold
// exactly that lender's function curve, flagged as not owned; each one without must hold a curve
// flagged as owned. Connecting a curve to a bare channel therefore fails the test even though the
// number of nodes is unchanged.
bool KZelAnimCurveNode::TreeMatchesChannels() const
{
    if (!mKFCurveNode)
        return false;
    const unsigned int count = GetChannelsCount();
    if (mOwnership.size() != count || (count != 1 && static_cast<unsigned int>(mKFCurveNode->GetCount()) != count))
        return false;
    int i = 0;
    for (KZelProperty channel = mChannels.GetChild(); channel.IsValid(); channel = channel.GetSibling(), ++i) {
        const KFCurve* held = TreeNodeOf(mKFCurveNode, i)->FCurveGet();
        KZelAnimCurveKFCurve* lender = EngineCurve(CurveOf(channel, 0));
        const bool matches = lender ? mOwnership[static_cast<size_t>(i)] == 0 && lender->GetKFCurve() == held
                                    : mOwnership[static_cast<size_t>(i)] != 0 && held;
        if (!matches)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// All the curves of a stack

namespace {

// Takes every curve on a channel, not just the first one that evaluation uses. Channels holding 1,
// 2 and 0 curves add three entries, in channel order.
void AddCurvesOf(KZelAnimCurveNode* node, KArrayTemplate<KZelAnimCurve*>& curves)
{
    const unsigned int channels = node->GetChannelsCount();
    for (unsigned int k = 0; k < channels; ++k) {
        const int count = node->GetCurveCount(k);
        for (int l = 0; l < count; ++l)
            curves.Add(node->GetCurve(k, static_cast<unsigned int>(l)));
    }
}

} // namespace

void GetAllAnimCurves(KZelAnimStack* stack, KArrayTemplate<KZelAnimCurve*>& curves)
{
    // Returns before the clear, so a null stack leaves the caller's array as it was.
    if (!stack)
        return;
    curves.Clear();
    for (int i = 0; i < stack->GetSrcObjectCount(KZelAnimLayer::ClassId); ++i) {
        KZelObject* layer = stack->GetSrcObject(KZelAnimLayer::ClassId, i);
        for (int j = 0; layer && j < layer->GetSrcObjectCount(KZelAnimCurveNode::ClassId); ++j) {
            auto* node = static_cast<KZelAnimCurveNode*>(layer->GetSrcObject(KZelAnimCurveNode::ClassId, j));
            if (node)
                AddCurvesOf(node, curves);
        }
    }
}

// Narrows the collection to the curve nodes that the object's properties have on the stack's
// layers. Curves come out layer by layer and, within a layer, in property order. A null object or
// stack leaves the array untouched.
void GetAllAnimCurves(KZelObject* object, KZelAnimStack* stack, KArrayTemplate<KZelAnimCurve*>& curves)
{
    if (!object || !stack)
        return;
    curves.Clear();
    KZelProperty& root = object->GetRootProperty();
    // Stays open across all layers and is closed on the same root property after the loops, so an
    // early return inside them would leave it unbalanced.
    root.BeginCreateOrFindProperty();
    for (int i = 0; i < stack->GetSrcObjectCount(KZelAnimLayer::ClassId); ++i) {
        auto* layer = static_cast<KZelAnimLayer*>(stack->GetSrcObject(KZelAnimLayer::ClassId, i));
        for (KZelProperty property = object->GetFirstProperty(); layer && property.IsValid();
             property = object->GetNextProperty(property)) {
            if (KZelAnimCurveNode* node = property.GetCurveNode(layer, false))
                AddCurvesOf(node, curves);
        }
    }
    root.EndCreateOrFindProperty();
}

} // namespace zelsdk_2012_0
