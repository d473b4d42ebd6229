// The older, flat interface of a geometry's shapes over its blend shapes, their
// percentages and curves, and the shape names of the older file versions.

#include "geometry/kzelgeometry.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "core/kzelmemoryallocator.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelshape.h"
#include "object/kzeldatatype.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// The leading space belongs to the suffix: "Smile" becomes "Smile (Shape)". CreateShapeChannelName
// both appends this text and tests for it.
const char* const kShapeSuffix = " (Shape)";

/// One flat index: a target and the channel that holds it.
struct FlatShape
{
    KZelBlendShapeChannel* mChannel;
    KZelShape* mTarget;
};

// b counts blend shape deformers only, not all deformers of the geometry. Outside that range, or
// when the cast fails, the answer is null.
KZelBlendShape* BlendShapeAt(const KZelGeometry& geometry, int b)
{
    if (b < 0 || b >= geometry.GetDeformerCount(KZelDeformer::eBlendShape))
        return nullptr;
    return KZelCheckedCast<KZelBlendShape>(geometry.GetDeformer(b, KZelDeformer::eBlendShape));
}

// A bad blend shape and a missing channel both come back as null, so callers report either one
// with the same eIndexOutOfRange.
KZelBlendShapeChannel* ChannelAt(const KZelGeometry& geometry, int b, int c)
{
    KZelBlendShape* blendShape = BlendShapeAt(geometry, b);
    return blendShape ? blendShape->GetBlendShapeChannel(c) : nullptr;
}

// The nesting of these loops defines the flat index: blend shape first, then channel, then target.
// If blend shape 0 has one channel with two targets and one with a single target, those are 0, 1
// and 2, and the first target of blend shape 1 is 3. The list is built anew on each call, so an
// index holds only until a blend shape, channel or target is added or removed.
std::vector<FlatShape> FlatShapes(const KZelGeometry& geometry)
{
    std::vector<FlatShape> shapes;
    for (int b = 0; b < geometry.GetDeformerCount(KZelDeformer::eBlendShape); ++b) {
        KZelBlendShape* blendShape = BlendShapeAt(geometry, b);
        // A deformer that is null after the cast ends this loop at once and uses up no flat index;
        // the test on channel below does the same for a null channel.
        for (int c = 0; blendShape && c < blendShape->GetBlendShapeChannelCount(); ++c) {
            KZelBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
            for (int t = 0; channel && t < channel->GetTargetShapeCount(); ++t)
                shapes.push_back(FlatShape{channel, channel->GetTargetShape(t)});
        }
    }
    return shapes;
}

/// Flat index k; {null, null} outside.
FlatShape FlatShapeAt(const KZelGeometry& geometry, int k)
{
    // The whole list is built to answer one index, so a caller that loops over k walks all the
    // shapes again for each k.
    const std::vector<FlatShape> shapes = FlatShapes(geometry);
    return k >= 0 && k < static_cast<int>(shapes.size()) ? shapes[k] : FlatShape{nullptr, nullptr};
}

// The comparison is exact and case-sensitive. A null target or a null name matches nothing, so
// callers may pass either.
bool IsNamed(const KZelShape* target, const char* name)
{
    return target && name && std::strcmp(target->GetName(), name) == 0;
}

// The percentage belongs to the channel, not to the target, so the targets of one channel share
// one curve. With create false the answer may be null, and no error is recorded here.
KZelAnimCurve* PercentCurve(KZelBlendShapeChannel* channel, KZelAnimLayer* layer, bool create)
{
    return channel ? channel->DeformPercent.GetCurve<KZelAnimCurve>(layer, nullptr, create) : nullptr;
}

/// "Shape 01" and so on, from the flat index.
KString NumberedName(int k, const char* suffix)
{
    // The longest text is "Shape " with 6 characters, an index of 10 digits, the 8 characters of
    // the suffix and the closing zero, 25 in all. The number is padded to at least two digits: k =
    // 0 gives "Shape 01" and k = 99 gives "Shape 100".
    char text[32];
    std::snprintf(text, sizeof(text), "Shape %02d%s", k + 1, suffix);
    return KString(text);
}

// Takes the stack as a plain object because that is how the scene lookups hand it out. A null
// stack gives a null layer, so the lookup can be passed in untested.
KZelAnimLayer* FirstLayerOf(const KZelObject* stack)
{
    return stack ? KZelCheckedCast<KZelAnimLayer>(stack->GetSrcObject(KZelAnimLayer::ClassId)) : nullptr;
}

/// The first layer of the stack named takeName in the scene of the geometry's first node.
KZelAnimLayer* TakeLayerOf(const KZelGeometry& geometry, const KString& takeName)
{
    // A missing node, scene or stack ends in the same null, so callers need a single test on the
    // layer.
    KZelNode* node = geometry.GetNode(0);
    KZelScene* scene = node ? node->GetScene() : nullptr;
    return FirstLayerOf(scene ? scene->FindSrcObject(KZelAnimStack::ClassId, takeName.Buffer()) : nullptr);
}

/// The property named after the shape, else its channel's percentage.
KZelProperty ShapePropertyOf(const KZelGeometry& geometry, const FlatShape& shape, const char* name)
{
    // A null or empty name skips the search and goes straight to the channel. The result is
    // invalid only when no property has the name and the channel gives none either, so callers
    // still have to test it.
    KZelProperty property = name && *name ? geometry.FindProperty(name) : KZelProperty();
    if (!property.IsValid() && shape.mChannel)
        property = shape.mChannel->DeformPercent;
    return property;
}

// The list owns its strings. An index past the end appends the text instead of leaving a gap:
// index 3 on an empty list lands at 0. Text and index therefore agree only when the list is filled
// in rising order.
void SetOwnedString(KArrayTemplate<KString*>& list, int index, const KString& text)
{
    // The copy is made before the old string is freed, so a failed allocation leaves the existing
    // entry usable.
    KString* copy = ZelSdkAllocObject<KString>(text);
    if (!copy)
        return;
    if (index < list.GetCount()) {
        ZelSdkFreeObject(list[index]);
        list[index] = copy;
    } else if (list.Add(copy) < 0) {
        // A negative answer means the list did not take the pointer, so nothing else would free
        // the copy.
        ZelSdkFreeObject(copy);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// By blend shape and channel

int KZelGeometry::GetShapeCount(int b, int c) const
{
    // An invalid index gives -1, which keeps it apart from 0, the answer for a channel that exists
    // but has no targets.
    const KZelBlendShapeChannel* channel = ChannelAt(*this, b, c);
    if (!channel) {
        mError.SetLastErrorID(eIndexOutOfRange);
        return -1;
    }
    return channel->GetTargetShapeCount();
}

bool KZelGeometry::AddShape(int b, int c, KZelShape* shape, double fullWeight)
{
    // The shape is tested before the indices, so a null shape with a bad index reports
    // eNullParameter. This overload adds to an existing channel and, unlike the one that takes a
    // name, creates no blend shape, channel or property.
    if (!shape) {
        mError.SetLastErrorID(eNullParameter);
        return false;
    }
    KZelBlendShapeChannel* channel = ChannelAt(*this, b, c);
    if (!channel) {
        mError.SetLastErrorID(eIndexOutOfRange);
        return false;
    }
    return channel->AddTargetShape(shape, fullWeight);
}

KZelShape* KZelGeometry::GetShape(int b, int c, int k)
{
    KZelBlendShapeChannel* channel = ChannelAt(*this, b, c);
    KZelShape* target = channel ? channel->GetTargetShape(k) : nullptr;
    if (!target)
        mError.SetLastErrorID(eIndexOutOfRange);
    return target;
}

// The cast lets both versions share one lookup, which changes nothing in the geometry but the
// recorded error.
const KZelShape* KZelGeometry::GetShape(int b, int c, int k) const
{
    return const_cast<KZelGeometry*>(this)->GetShape(b, c, k);
}

KZelAnimCurve* KZelGeometry::GetShapeChannel(int b, int c, KZelAnimLayer* layer, bool create)
{
    // The layer is tested before the indices here. A null answer for a valid channel without a
    // curve on this layer records no error.
    if (!layer) {
        mError.SetLastErrorID(eShapeNoCurveFound);
        return nullptr;
    }
    KZelBlendShapeChannel* channel = ChannelAt(*this, b, c);
    if (!channel) {
        mError.SetLastErrorID(eIndexOutOfRange);
        return nullptr;
    }
    return PercentCurve(channel, layer, create);
}

// ---------------------------------------------------------------------------------------
// By flat index and by name

int KZelGeometry::GetShapeCount() const { return static_cast<int>(FlatShapes(*this).size()); }

KZelShape* KZelGeometry::GetShape(int k)
{
    KZelShape* target = FlatShapeAt(*this, k).mTarget;
    if (!target)
        mError.SetLastErrorID(eIndexOutOfRange);
    return target;
}

const KZelShape* KZelGeometry::GetShape(int k) const { return const_cast<KZelGeometry*>(this)->GetShape(k); }

const char* KZelGeometry::GetShapeName(int k) const
{
    // GetShape records the error for an index outside the range, so a null name needs no handling
    // of its own.
    const KZelShape* target = GetShape(k);
    return target ? target->GetName() : nullptr;
}

KZelAnimCurve* KZelGeometry::GetShapeChannel(int k, KZelAnimLayer* layer, bool create)
{
    // The index is tested before the layer, the reverse of the overload by blend shape and
    // channel: a bad index with a null layer gives eIndexOutOfRange here and eShapeNoCurveFound
    // there.
    const FlatShape shape = FlatShapeAt(*this, k);
    if (!shape.mTarget) {
        mError.SetLastErrorID(eIndexOutOfRange);
        return nullptr;
    }
    if (!layer) {
        mError.SetLastErrorID(eShapeNoCurveFound);
        return nullptr;
    }
    return PercentCurve(shape.mChannel, layer, create);
}

KZelAnimCurve* KZelGeometry::GetShapeChannel(const char* name, KZelAnimLayer* layer, bool create)
{
    // The first shape with the name decides, in flat order, even if its channel has no curve and
    // the answer is null. A null layer lets no shape match, so it ends in the same error as an
    // unknown name.
    for (const FlatShape& shape : FlatShapes(*this)) {
        if (layer && IsNamed(shape.mTarget, name))
            return PercentCurve(shape.mChannel, layer, create);
    }
    mError.SetLastErrorID(eShapeNoCurveFound);
    return nullptr;
}

// Only a bad index records an error. A geometry without a scene, or a scene without a stack or
// layer, just gives null.
KFCurve* KZelGeometry::GetShapeChannel(int k, bool create, const char* takeName)
{
    const FlatShape shape = FlatShapeAt(*this, k);
    if (!shape.mTarget) {
        mError.SetLastErrorID(eIndexOutOfRange);
        return nullptr;
    }
    KZelScene* scene = GetScene();
    if (!scene)
        return nullptr;
    // The name is a preference, not a condition: with a null name, or one that no stack has, the
    // scene's first stack is used.
    KZelObject* stack = takeName ? scene->FindSrcObject(KZelAnimStack::ClassId, takeName) : nullptr;
    if (!stack)
        stack = scene->GetSrcObject(KZelAnimStack::ClassId);
    KZelAnimLayer* layer = FirstLayerOf(stack);
    KZelAnimCurve* curve = layer ? PercentCurve(shape.mChannel, layer, create) : nullptr;
    return curve ? curve->GetKFCurve() : nullptr;
}

// ---------------------------------------------------------------------------------------
// Adding by name

int KZelGeometry::AddShape(KZelShape* shape, const char* name)
{
    if (!shape) {
        mError.SetLastErrorID(eNullParameter);
        return -1;
    }
    // Blanks at both ends are dropped before the name is used, so " Smile " clashes with "Smile"
    // and a name of blanks alone is rejected as empty.
    KString trimmed = KString(name).UnPad(KString::ePadBoth);
    if (trimmed.IsEmpty()) {
        mError.SetLastErrorID(eShapeInvalidName);
        return -1;
    }
    // New shapes go to the first blend shape, which is created when the geometry has none.
    KZelBlendShape* blendShape = BlendShapeAt(*this, 0);
    if (!blendShape) {
        blendShape = KZelBlendShape::Create(GetZelSdkManager(), "");
        // A blend shape that could not be attached is destroyed here, since the geometry does not
        // hold it.
        if (blendShape && AddDeformer(blendShape) < 0) {
            blendShape->Destroy();
            blendShape = nullptr;
        }
    }
    if (!blendShape) {
        mError.SetLastErrorID(eUnknownError);
        return -1;
    }
    // The search covers the channels of this blend shape only, and only the first target of each.
    // All of it runs before the channel is created, so a rejected shape leaves no channel or
    // property behind.
    for (int c = 0; c < blendShape->GetBlendShapeChannelCount(); ++c) {
        const KZelBlendShapeChannel* existing = blendShape->GetBlendShapeChannel(c);
        // A channel without targets has no name to clash with.
        const KZelShape* first =
            existing && existing->GetTargetShapeCount() > 0 ? existing->GetTargetShape(0) : nullptr;
        if (IsNamed(first, trimmed.Buffer())) {
            mError.SetLastErrorID(eShapeNameClash);
            return -1;
        }
        // Reached only when the names differ. Adding a shape again under its present name reports
        // eShapeNameClash; adding it again under another name reports eShapeAlreadyAdded.
        if (first && first == shape) {
            mError.SetLastErrorID(eShapeAlreadyAdded);
            return -1;
        }
    }
    KZelBlendShapeChannel* channel = KZelBlendShapeChannel::Create(GetZelSdkManager(), "");
    // The steps run left to right and stop at the first failure, so the channel may be null,
    // unattached or attached but empty when the cleanup runs. The shape becomes the channel's only
    // target, with a full weight of 100.
    if (!channel || !blendShape->AddBlendShapeChannel(channel) || !channel->AddTargetShape(shape, 100.0)) {
        if (channel)
            channel->Destroy();
        mError.SetLastErrorID(eUnknownError);
        return -1;
    }
    // The property comes after the channel is complete, so a failed add does not leave one behind.
    CreateShapeChannelProperties(trimmed);
    static_cast<KZelObject*>(shape)->SetDocument(GetDocument());
    // The shape's own index: with several blend shapes it is not the last one.
    const std::vector<FlatShape> shapes = FlatShapes(*this);
    // Both channel and shape must match, since the same shape may also be a target under another
    // blend shape. With two shapes in the first blend shape and three in the second, a channel
    // appended to the first gives index 2, and the three later shapes move from 2..4 to 3..5.
    for (size_t k = 0; k < shapes.size(); ++k) {
        if (shapes[k].mChannel == channel && shapes[k].mTarget == shape)
            return static_cast<int>(k);
    }
    return static_cast<int>(shapes.size()) - 1;
}

void KZelGeometry::CreateShapeChannelProperties(KString& name)
{
    // A property that already has this name is kept with its value, so calling this again for the
    // same name changes nothing.
    if (FindProperty(name.Buffer()).IsValid())
        return;
    KZelProperty property = KZelProperty::Create(this, DTDouble, name.Buffer());
    if (!property.IsValid())
        return;
    property.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
    // Set receives an address and a type tag, so the variable must really be a double to match
    // eZelTypeDouble.
    const double zero = 0.0;
    property.Set(&zero, eZelTypeDouble, false);
}

// k = 2 gives "Shape 03 (Shape)"; a negative k gives an empty string.
KString KZelGeometry::CreateShapeChannelName(int k) { return k < 0 ? KString() : NumberedName(k, kShapeSuffix); }

// Only blanks at the end are removed, and the suffix is not added twice: "Smile " becomes "Smile
// (Shape)", and "Smile (Shape)" comes back unchanged.
KString KZelGeometry::CreateShapeChannelName(KString name)
{
    KString trimmed = name.UnPad(KString::ePadRight);
    const size_t length = trimmed.GetLen();
    const size_t suffix = std::strlen(kShapeSuffix);
    // The length test has to come first: for "Smile", 5 characters against the suffix's 8, the
    // pointer would start 3 characters before the text.
    if (length >= suffix && std::strcmp(trimmed.Buffer() + length - suffix, kShapeSuffix) == 0)
        return trimmed;
    return trimmed + kShapeSuffix;
}

// ---------------------------------------------------------------------------------------
// Default-shape values

void KZelGeometry::SetDefaultShape(int k, double percent) { SetDefaultShape(FlatShapeAt(*this, k).mChannel, percent); }

// Sets the channel of the first shape with the name, in flat order. An unknown name changes
// nothing and records no error.
void KZelGeometry::SetDefaultShape(const char* name, double percent)
{
    for (const FlatShape& shape : FlatShapes(*this)) {
        if (IsNamed(shape.mTarget, name)) {
            SetDefaultShape(shape.mChannel, percent);
            return;
        }
    }
}

// The other overloads end here, so a lookup that found no channel is dropped silently. The value
// applies to the whole channel and so to each of its targets.
void KZelGeometry::SetDefaultShape(KZelBlendShapeChannel* channel, double percent)
{
    if (channel)
        channel->DeformPercent.Set(percent);
}

void KZelGeometry::SetDefaultShape(int b, int c, double percent)
{
    KZelBlendShape* blendShape = KZelCheckedCast<KZelBlendShape>(GetDeformer(b, KZelDeformer::eBlendShape));
    SetDefaultShape(blendShape ? blendShape->GetBlendShapeChannel(c) : nullptr, percent);
}

double KZelGeometry::GetDefaultShape(int k) const { return GetDefaultShape(FlatShapeAt(*this, k).mChannel); }

double KZelGeometry::GetDefaultShape(const char* name) const
{
    KZelBlendShapeChannel* last = nullptr;
    // The walk goes on past a match, so among shapes of the same name the last one in flat order
    // supplies the value, while SetDefaultShape by name uses the first.
    for (const FlatShape& shape : FlatShapes(*this)) {
        if (IsNamed(shape.mTarget, name))
            last = shape.mChannel;
    }
    return GetDefaultShape(last);
}

// A missing channel reads as 0.0, the same as a channel at zero percent. A caller that must tell
// the two apart has to look the shape up first.
double KZelGeometry::GetDefaultShape(KZelBlendShapeChannel* channel) const
{
    return channel ? channel->DeformPercent.Get() : 0.0;
}

double KZelGeometry::GetDefaultShape(int b, int c) const
{
    KZelBlendShape* blendShape = KZelCheckedCast<KZelBlendShape>(GetDeformer(b, KZelDeformer::eBlendShape));
    return GetDefaultShape(blendShape ? blendShape->GetBlendShapeChannel(c) : nullptr);
}

// ---------------------------------------------------------------------------------------
// Duplicated shape animation

void KZelGeometry::CleanShapeChannels(KZelAnimLayer* layer)
{
    if (!GetNode(0))
        return;
    // Cleaning removes curve nodes, not shapes, so a count taken once stays right for the loop.
    const int count = GetShapeCount();
    for (int k = 0; k < count; ++k)
        CleanShapeChannel(layer, k);
}

// Merges two curve nodes of one shape on the given layer. For "Smile" at k = 0, the node of the
// property "Smile" is kept and takes over the curves found under "Smile (Shape)" or, if there is
// no such property, under "Shape 01 (Shape)". Meshes are left alone, and no node is created on the
// way.
void KZelGeometry::CleanShapeChannel(KZelAnimLayer* layer, int k)
{
    if (!layer || GetAttributeType() == eAttributeMesh)
        return;
    const KZelShape* target = FlatShapeAt(*this, k).mTarget;
    const KString name(target ? target->GetName() : "");
    KZelProperty named = name.IsEmpty() ? KZelProperty() : FindProperty(name.Buffer());
    // Without a node to receive the curves nothing is touched, as the other property may then hold
    // the shape's only animation.
    KZelAnimCurveNode* keep = named.IsValid() ? named.GetCurveNode(layer, false) : nullptr;
    if (!keep)
        return;
    KZelProperty channelProperty = FindProperty(CreateShapeChannelName(name).Buffer());
    if (!channelProperty.IsValid())
        channelProperty = FindProperty(CreateShapeChannelName(k).Buffer());
    // A shape already named "Smile (Shape)" keeps that text as its channel name, so both searches
    // find the same property. Without the comparison its only node would count as its own
    // duplicate and be destroyed.
    KZelAnimCurveNode* duplicate = channelProperty.IsValid() && channelProperty != named
                                       ? channelProperty.GetCurveNode(layer, false)
                                       : nullptr;
    if (!duplicate)
        return;
    const unsigned int channels = duplicate->GetChannelsCount();
    // Curves go from channel j to the same channel j, which makes sense only when both nodes have
    // the same number of channels.
    if (channels == keep->GetChannelsCount()) {
        for (unsigned int j = 0; j < channels; ++j) {
            // The curves are gathered before the first one is connected, so the loop over the
            // duplicate does not depend on what connecting does to its curve list.
            std::vector<KZelAnimCurve*> curves;
            for (int i = 0; i < duplicate->GetCurveCount(j); ++i)
                curves.push_back(duplicate->GetCurve(j, static_cast<unsigned int>(i)));
            for (KZelAnimCurve* curve : curves) {
                if (curve)
                    keep->ConnectToChannel(curve, j);
            }
        }
    }
    // This must stay after the loop, which still reads the curves through the duplicate.
    duplicate->Destroy();
}

// ---------------------------------------------------------------------------------------
// Older-format names

void KZelGeometry::ConvertShapeNamesToV5Format(KString takeName)
{
    if (!GetNode(0))
        return;
    const int count = GetShapeCount();
    // The order must rise from 0: past its end, a saved-name list appends, and the revert later
    // reads each name back by the same k.
    for (int k = 0; k < count; ++k)
        ConvertShapeNamesToV5Format(takeName, k);
}

// Saves three names for the shape, then renames the shape and its curve node. For "Smile" at k = 0
// a mesh saves "Smile", "Smile" and "Smile (Shape)"; another geometry saves "Smile", "Shape 01"
// and "Shape 01 (Shape)". The second is what the shape is called afterwards, so a mesh shape keeps
// its name.
void KZelGeometry::ConvertShapeNamesToV5Format(KString takeName, int k)
{
    if (takeName.IsEmpty())
        return;
    const FlatShape shape = FlatShapeAt(*this, k);
    if (!shape.mTarget)
        return;
    const KString name(shape.mTarget->GetName());
    // Name and property are both fetched before SetName, since the property is searched under the
    // shape's original name.
    KZelProperty property = ShapePropertyOf(*this, shape, name.Buffer());
    if (!property.IsValid())
        return;
    const bool mesh = GetAttributeType() == eAttributeMesh;
    const KString older = mesh ? name : NumberedName(k, "");
    const KString channelName = mesh ? CreateShapeChannelName(name) : CreateShapeChannelName(k);
    // The names are saved before anything is renamed, because the revert has no other source for
    // the original. They are saved even when the take has no curve node to rename.
    SetOwnedString(mShapeNames, k, name);
    SetOwnedString(mOlderShapeNames, k, older);
    SetOwnedString(mShapeChannelNames, k, channelName);
    shape.mTarget->SetName(older.Buffer());
    KZelAnimLayer* layer = TakeLayerOf(*this, takeName);
    if (KZelAnimCurveNode* curveNode = layer ? property.GetCurveNode(layer, false) : nullptr)
        curveNode->SetName(name.Buffer());
}

void KZelGeometry::RevertShapeNamesToV6Format(KString takeName)
{
    if (!GetNode(0))
        return;
    const int count = GetShapeCount();
    for (int k = 0; k < count; ++k)
        RevertShapeNamesToV6Format(takeName, k);
}

void KZelGeometry::RevertShapeNamesToV6Format(KString takeName, int k)
{
    // Nothing happens unless all three lists reach k, so a revert without an earlier conversion,
    // or after ClearTemporaryShapeNames, leaves the names alone.
    if (takeName.IsEmpty() || k < 0 || k >= mShapeNames.GetCount() || k >= mOlderShapeNames.GetCount() ||
        k >= mShapeChannelNames.GetCount())
        return;
    const FlatShape shape = FlatShapeAt(*this, k);
    if (!shape.mTarget)
        return;
    // The shape still has its older name at this point, so the search uses that one and falls back
    // to the channel's percentage.
    KZelProperty property = ShapePropertyOf(*this, shape, shape.mTarget->GetName());
    KZelAnimLayer* layer = TakeLayerOf(*this, takeName);
    KZelAnimCurveNode* curveNode = layer && property.IsValid() ? property.GetCurveNode(layer, false) : nullptr;
    // The shape and its curve node are renamed together or not at all.
    if (!curveNode)
        return;
    shape.mTarget->SetName(mShapeNames[k]->Buffer());
    curveNode->SetName(mShapeChannelNames[k]->Buffer());
}

void KZelGeometry::ClearTemporaryShapeNames()
{
    for (KArrayTemplate<KString*>* list : {&mShapeNames, &mOlderShapeNames, &mShapeChannelNames}) {
        // Each string leaves its list before it is freed, so the lists end up empty and hold no
        // freed pointers, and calling this again does nothing.
        while (list->GetCount() > 0)
            ZelSdkFreeObject(list->RemoveLast());
    }
}

} // namespace zelsdk_2012_0
