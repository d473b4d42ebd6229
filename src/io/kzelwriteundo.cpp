/*
 * Lets a write change a document and puts the document back afterwards. The Keep methods note the
 * present state and push a step onto mSteps; Undo, which the destructor also runs, takes the steps
 * newest first, then destroys the objects made since construction and resets the evaluators that
 * ChangeCurves noted. State must therefore be kept before it is changed. Where noting values is
 * not enough, copies of curves, geometries or layer elements stand in during the write and the
 * originals return on Undo. The steps hold plain references and pointers, so the kept objects must
 * outlive them.
 */
#include "io/kzelwriteundo.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimevaluator.h"
#include "animation/kzelanimstack.h"
#include "core/kzelmemoryallocator.h"
#include "geometry/conversion/kzelgeometryconverterinternal.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayercontainer.h"
#include "geometry/kzelsurfacematerial.h"
#include "geometry/kzelvideo.h"
#include "manager/kzelsdkmanager.h"
#include "math/kzellimits.h"
#include "object/kzelproperty.h"
#include "object/kzelpropertyhandle.h"
#include "object/zeltypes.h"
#include "scene/kzeldocument.h"
#include "scene/kzelnode.h"
#include "scene/kzelnodeprivate.h"
#include "scene/kzelobjectwatch.h"
#include "scene/kzelscene.h"
#include "scene/kzeltakeinfo.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <utility>

namespace zelsdk_2012_0 {

std::vector<KZelObject*> KZelWriteUndo::Objects(KZelDocument& document)
{
    std::vector<KZelObject*> objects;
    std::vector<KZelDocument*> pending{&document};
    std::vector<KZelDocument*> seen;
    while (!pending.empty()) {
        KZelDocument* current = pending.back();
        pending.pop_back();
        // Documents can be reached by more than one path, or contain each other through
        // connections. Without this test such a document would be listed twice or the loop would
        // not end.
        if (std::find(seen.begin(), seen.end(), current) != seen.end())
            continue;
        seen.push_back(current);
        objects.push_back(current);
        for (int i = 0; i < current->GetSrcObjectCount(); ++i) {
            KZelObject* object = current->GetSrcObject(i);
            // An inner document is not listed here but when its turn comes in the outer loop,
            // followed by its own members. A plain object connected to two documents is listed
            // once for each.
            if (KZelDocument* inner = KZelCheckedCast<KZelDocument>(object))
                pending.push_back(inner);
            else if (object)
                objects.push_back(object);
        }
    }
    return objects;
}

/// One property's value, whatever its type, whether it was the property's own, and its flags.
class KZelKeptProperties::KValue
{
public:
    // The type is read once and decides from then on which member of Value is used. Without flags,
    // mFlagsKept is 0: the two flag arrays stay unfilled, and Restore does not read them.
    KValue(const KZelProperty& property, bool flags)
        : mProperty(property), mType(property.GetPropertyDataType().GetType()),
          mInherit(property.GetValueInheritType()), mFlagsKept(flags ? kFlagCount : 0)
    {
        Read(mProperty, mValue);
        for (int bit = 0; bit < mFlagsKept; ++bit) {
            mFlags[bit] = mProperty.GetFlag(Flag(bit));
            mFlagInherit[bit] = mProperty.GetFlagInheritType(Flag(bit));
        }
    }

    // Puts back the value, then the inherit type, then the flags, so that the later steps correct
    // what writing the value may have changed. Each is written only where it differs, which leaves
    // an untouched property alone.
    void Restore()
    {
        Value current;
        Read(mProperty, current);
        if (!Same(current, mValue))
            Write();
        if (mProperty.GetValueInheritType() != mInherit)
            mProperty.SetValueInheritType(mInherit);
        // An animated write marks the property animated.
        for (int bit = 0; bit < mFlagsKept; ++bit) {
            if (mProperty.GetFlag(Flag(bit)) != mFlags[bit])
                mProperty.ModifyFlag(Flag(bit), mFlags[bit]);
            if (mProperty.GetFlagInheritType(Flag(bit)) != mFlagInherit[bit])
                mProperty.SetFlagInheritType(Flag(bit), mFlagInherit[bit]);
        }
    }

private:
    static constexpr int kFlagCount = 15;
    // Turns a bit number into its flag: 0 gives 1, 3 gives 8, and 14, the last one kept, gives
    // 16384.
    static ZelPropertyFlags::eZelPropertyFlags Flag(int bit)
    {
        return static_cast<ZelPropertyFlags::eZelPropertyFlags>(1 << bit);
    }

    /// Plain types as bytes; the others in their own kinds.
    struct Value
    {
        // Large enough for any type that Plain() accepts. It starts at zero, so two reads that
        // fill nothing compare as equal.
        unsigned char mBytes[sizeof(zelDouble44)] = {};
        KString mText;
        zelBlob mBlob;
        zelDistance mDistance;
    };

    // Types that are neither plain nor one of the three special kinds (references, types beyond
    // the table, types larger than the buffer) have no value kept: Read and Write pass them over
    // and Same calls them equal, so only their inherit type and flags are restored. The range test
    // must come before the size table is indexed.
    bool Plain() const
    {
        return mType != eZelTypeString && mType != eZelTypeBlob && mType != eZelTypeDistance &&
               mType != eZelTypeReference && mType < kZelTypeCount && zelTypeSizes[mType] <= sizeof(zelDouble44);
    }

    void Read(const KZelProperty& property, Value& value) const
    {
        if (mType == eZelTypeString)
            property.Get(&value.mText, mType);
        else if (mType == eZelTypeBlob)
            property.Get(&value.mBlob, mType);
        else if (mType == eZelTypeDistance)
            property.Get(&value.mDistance, mType);
        else if (Plain())
            property.Get(value.mBytes, mType);
    }

    bool Same(const Value& a, const Value& b) const
    {
        if (mType == eZelTypeString)
            return a.mText == b.mText;
        if (mType == eZelTypeBlob)
            return a.mBlob == b.mBlob;
        if (mType == eZelTypeDistance)
            return a.mDistance == b.mDistance;
        // Bytes are compared, not numbers: 0.0 and -0.0 differ and lead to a write, while a NaN
        // with the same bits counts as unchanged.
        return !Plain() || std::memcmp(a.mBytes, b.mBytes, zelTypeSizes[mType]) == 0;
    }

    void Write()
    {
        if (mType == eZelTypeString)
            mProperty.Set(&mValue.mText, mType);
        else if (mType == eZelTypeBlob)
            mProperty.Set(&mValue.mBlob, mType);
        else if (mType == eZelTypeDistance)
            mProperty.Set(&mValue.mDistance, mType);
        else if (Plain())
            mProperty.Set(mValue.mBytes, mType);
    }

    KZelProperty mProperty;
    EZelType mType;
    KZelInheritType mInherit;
    int mFlagsKept;
    Value mValue;
    bool mFlags[kFlagCount];
    KZelInheritType mFlagInherit[kFlagCount];
};

KZelKeptProperties::KZelKeptProperties(KZelObject& object, bool flags)
{
    // Only the properties present now are noted. One that is added later stays on the object when
    // the values are restored.
    for (KZelProperty p = object.GetFirstProperty(); p.IsValid(); p = object.GetNextProperty(p))
        mValues.emplace_back(p, flags);
}

KZelKeptProperties::~KZelKeptProperties() = default;

void KZelKeptProperties::Restore()
{
    for (KValue& value : mValues)
        value.Restore();
}

namespace {

/// The sources of a property (objects and properties alike), in their order.
std::vector<KZelProperty> SourcesOf(const KZelProperty& property)
{
    const KZelPropertyHandle& handle = property.GetPropertyHandle();
    std::vector<KZelProperty> sources;
    for (int i = 0; i < handle.GetSrcCount(nullptr); ++i)
        sources.emplace_back(handle.GetSrc(nullptr, i));
    return sources;
}

/// The destinations of a property, in their order.
std::vector<KZelProperty> DestinationsOf(const KZelProperty& property)
{
    const KZelPropertyHandle& handle = property.GetPropertyHandle();
    std::vector<KZelProperty> destinations;
    for (int i = 0; i < handle.GetDstCount(nullptr); ++i)
        destinations.emplace_back(handle.GetDst(nullptr, i));
    return destinations;
}

/// Whether the source is an object rather than one of its properties.
bool IsObject(const KZelProperty& source)
{
    const KZelObject* object = source.GetZelObject();
    // Connections between objects run through their root properties, so a source stands for a
    // whole object exactly when it is its object's root.
    return object && source.GetPropertyHandle().Is(object->GetRootProperty().GetPropertyHandle());
}

// Searches from the given index on and compares handles, not values; -1 when the property is not
// there. Starting later lets the callers skip the part of a list that is already in order.
int IndexOf(const std::vector<KZelProperty>& list, const KZelProperty& wanted, int from = 0)
{
    for (size_t i = static_cast<size_t>(from); i < list.size(); ++i) {
        if (list[i].GetPropertyHandle().Is(wanted.GetPropertyHandle()))
            return static_cast<int>(i);
    }
    return -1;
}

/// The property's sources become the kept ones, in their kept order: what came since is
/// disconnected, what went is connected again, and then the list is put in order.
void RestoreSources(KZelProperty property, const std::vector<KZelProperty>& kept)
{
    KZelPropertyHandle handle = property.GetPropertyHandle();
    // A snapshot of the list: disconnecting changes the property's own list while the loop runs.
    const std::vector<KZelProperty> came = SourcesOf(property);
    for (auto source = came.rbegin(); source != came.rend(); ++source) {
        if (IndexOf(kept, *source) >= 0)
            continue;
        if (IsObject(*source))
            property.DisconnectSrcObject(source->GetZelObject());
        else
            property.DisconnectSrcProperty(*source);
    }
    for (const KZelProperty& source : kept) {
        // A source that stayed connected is left alone; connecting only what is missing keeps the
        // changes to other lists small.
        if (handle.IsConnectedSrc(source.GetPropertyHandle()))
            continue;
        if (IsObject(source))
            property.ConnectSrcObject(source.GetZelObject());
        else
            property.ConnectSrcProperty(source);
    }
    std::vector<KZelProperty> current = SourcesOf(property);
    // The local list repeats each move, so that its indices stay true without reading the
    // connections again. With A B C kept and C A B present, A moves from 1 to 0 (A C B), then B
    // from 2 to 1 (A B C), and C is already in place. A source that could not be connected again
    // gives -1 and is passed over.
    for (int next = 0; next < static_cast<int>(kept.size()); ++next) {
        const int at = IndexOf(current, kept[static_cast<size_t>(next)], next);
        if (at > next && handle.MoveSrc(at, next))
            std::rotate(current.begin() + next, current.begin() + at, current.begin() + at + 1);
    }
}

/// The kept destinations that the property still has come first again, in their kept order;
/// the others (what the write connected, which other steps take away) follow.
void RestoreDestinations(KZelProperty property, const std::vector<KZelProperty>& kept)
{
    KZelPropertyHandle handle = property.GetPropertyHandle();
    std::vector<KZelProperty> current = DestinationsOf(property);
    int next = 0;
    // The target place moves on only for a destination that is found, so a lost one leaves no gap.
    // With X Y Z kept and W X Z present, X goes to 0 (X W Z), Y is passed over, and Z goes to 1 (X
    // Z W).
    for (const KZelProperty& destination : kept) {
        const int at = IndexOf(current, destination, next);
        if (at < 0)
            continue;
        if (at > next && handle.MoveDst(at, next))
            std::rotate(current.begin() + next, current.begin() + at, current.begin() + at + 1);
        ++next;
    }
}

/// One slot of a layer: a kind of element, and for a texture channel its UVs or textures.
struct LayerSlot
{
    KZelLayerElement::ELayerElementType mType;
    bool mUVs;
};

bool IsChannel(int type)
{
    return type >= KZelLayerElement::LAYERELEMENT_TYPE_TEXTURE_START_INDEX &&
           type <= KZelLayerElement::LAYERELEMENT_TYPE_TEXTURE_END_INDEX;
}

/// Every slot of a layer: the kinds, then each texture channel's UVs and textures.
const std::vector<LayerSlot>& LayerSlots()
{
    static const std::vector<LayerSlot> slots = [] {
        std::vector<LayerSlot> all;
        for (int type = KZelLayerElement::eNormal; type <= KZelLayerElement::LAYERELEMENT_TYPE_TEXTURE_END_INDEX; ++type) {
            const auto kind = static_cast<KZelLayerElement::ELayerElementType>(type);
            all.push_back({kind, false});
            // A texture channel takes two slots, its textures and its UVs; the other kinds take
            // one.
            if (IsChannel(type))
                all.push_back({kind, true});
        }
        return all;
    }();
    return slots;
}

/// A new element of the owner with the source's name and values.
template <typename T>
T* CopyOf(const KZelLayerElement& source, KZelLayerContainer& owner)
{
    // The cast below is not checked, so the caller must know from the slot that the source is a T.
    // When no element can be made the answer is null, which the callers pass on to the layer as an
    // empty slot.
    T* copy = T::Create(&owner, source.GetName());
    if (copy)
        *copy = static_cast<const T&>(source);
    return copy;
}

/// The node and every node below it, parents first.
std::vector<KZelNode*> NodesBelow(KZelNode* root)
{
    std::vector<KZelNode*> nodes;
    std::vector<KZelNode*> pending{root};
    while (!pending.empty()) {
        KZelNode* node = pending.back();
        pending.pop_back();
        // A null root gives an empty list, and null children are dropped here too.
        if (!node)
            continue;
        nodes.push_back(node);
        for (int i = node->GetChildCount() - 1; i >= 0; --i)
            pending.push_back(node->GetChild(i));
    }
    return nodes;
}

} // namespace

// The namespace is kept apart from the name: a renaming that leaves one behind makes the next
// renaming strip the name.
struct KZelKeptNames::KName
{
    // Not owned, and it must still live when the names are restored.
    KZelObject* mObject;
    KString mName;
    KString mNameSpace;
};

KZelKeptNames::KZelKeptNames(const std::vector<KZelObject*>& objects)
{
    mNames.reserve(objects.size());
    // The name is copied into a string of its own, as the text that GetName points to belongs to
    // the object and changes with it.
    for (KZelObject* object : objects)
        mNames.push_back({object, KString(object->GetName()), object->GetNameSpaceOnly()});
}

KZelKeptNames::~KZelKeptNames() = default;

void KZelKeptNames::Restore() const
{
    for (const KName& entry : mNames) {
        // Only names that differ are set. An object listed twice is therefore restored at its
        // first entry and left alone at the second.
        if (entry.mName != entry.mObject->GetName())
            entry.mObject->SetName(entry.mName.Buffer());
        if (entry.mNameSpace != entry.mObject->GetNameSpaceOnly())
            entry.mObject->SetNameSpace(entry.mNameSpace);
    }
}

struct KZelKeptTakeInfos::KTake
{
    // Not owned. Its address is what tells a kept description from one the write added.
    KZelTakeInfo* mInfo;
    KTimeSpan mLocal;
    KTimeSpan mReference;
};

struct KZelKeptTakeInfos::KStack
{
    KZelAnimStack* mStack;
    std::shared_ptr<KZelKeptProperties> mProperties;
    // Only the pointer is kept, not a copy of the picture.
    KZelThumbnail* mThumbnail;
};

KZelKeptTakeInfos::KZelKeptTakeInfos(KZelDocument& document) : mDocument(document)
{
    for (int i = 0; i < document.mTakeInfos.GetCount(); ++i) {
        KZelTakeInfo* info = document.mTakeInfos[i];
        mTakes.push_back({info, info->mLocalTimeSpan, info->mReferenceTimeSpan});
    }
    // Storing a description resets its stack from it.
    for (int i = 0; i < document.GetSrcObjectCount(KZelAnimStack::ClassId); ++i) {
        if (auto* stack = KZelCheckedCast<KZelAnimStack>(document.GetSrcObject(KZelAnimStack::ClassId, i)))
            mStacks.push_back({stack, std::make_shared<KZelKeptProperties>(*stack), stack->GetTakeThumbnail()});
    }
}

KZelKeptTakeInfos::~KZelKeptTakeInfos() = default;

void KZelKeptTakeInfos::Restore()
{
    KArrayTemplate<KZelTakeInfo*>& infos = mDocument.mTakeInfos;
    // Backwards, as removing an entry shifts those after it. What the write added is taken out of
    // the document and freed.
    for (int i = infos.GetCount() - 1; i >= 0; --i) {
        const bool kept = std::any_of(mTakes.begin(), mTakes.end(),
                                      [&](const KTake& take) { return take.mInfo == infos[i]; });
        if (!kept)
            ZelSdkFreeObject(infos.RemoveAt(i));
    }
    // The kept descriptions are written through their old addresses, so the write may change or
    // add descriptions but must not free the ones it found.
    for (const KTake& take : mTakes) {
        take.mInfo->mLocalTimeSpan = take.mLocal;
        take.mInfo->mReferenceTimeSpan = take.mReference;
    }
    // The stacks come after the descriptions, so their own values have the last word.
    for (const KStack& stack : mStacks) {
        stack.mProperties->Restore();
        stack.mStack->SetTakeThumbnail(stack.mThumbnail);
    }
}

KZelWriteUndo::KZelWriteUndo(KZelSdkManager& manager) : mManager(manager), mFirstNewId(0)
{
    // Ids only grow: whatever is made from now on has a larger one than anything there is.
    for (int i = 0; i < manager.GetObjectCount(); ++i) {
        // One above the largest id in use: with 41 as the largest, objects from 42 on count as
        // made by the write. The undo must therefore be constructed before the write makes
        // anything.
        if (const KZelObject* object = manager.GetObject(i))
            mFirstNewId = std::max(mFirstNewId, object->GetUniqueID() + 1);
    }
}

// Leaving the scope undoes whatever has not been undone yet. mFirstNewId does not move, so objects
// made after an earlier call of Undo are destroyed here as well.
KZelWriteUndo::~KZelWriteUndo() { Undo(); }

void KZelWriteUndo::Add(std::function<void()> step) { mSteps.push_back(std::move(step)); }

// Runs the change at once and records nothing to reverse it: the curves concerned must have been
// kept before. What it adds is the reset of the evaluator, now and again at the end of Undo.
void KZelWriteUndo::ChangeCurves(KZelScene& scene, const std::function<void()>& change)
{
    change();
    KZelAnimEvaluator* evaluator = scene.GetEvaluator();
    if (!evaluator)
        return;
    // Results worked out before the change would otherwise still be served from the old curves.
    evaluator->ResetEvaluationState();
    // Watched rather than pointed to, as the evaluator may be gone by the time Undo comes to reset
    // it.
    auto watch = std::make_shared<KZelObjectWatchOf<KZelAnimEvaluator>>();
    watch->Set(evaluator);
    mEvaluators.push_back(std::move(watch));
}

void KZelWriteUndo::KeepNames(KZelDocument& document) { KeepNames(Objects(document)); }

void KZelWriteUndo::KeepNames(const std::vector<KZelObject*>& objects)
{
    // Shared, so that copying the step copies a pointer and not the whole list of names.
    std::shared_ptr<const KZelKeptNames> names = std::make_shared<KZelKeptNames>(objects);
    Add([names] { names->Restore(); });
}

void KZelWriteUndo::KeepSources(KZelObject& object) { KeepSources(object.GetRootProperty()); }

void KZelWriteUndo::KeepSources(const KZelProperty& property)
{
    std::vector<KZelProperty> kept = SourcesOf(property);
    // A source connected again lists the property last among its destinations: each source's
    // order is put back after the sources are.
    for (const KZelProperty& source : kept)
        KeepDestinations(source);
    // Pushed after the steps for the destinations, because Undo runs backwards: first the sources
    // are connected again, then each source's own order is put right.
    Add([property, kept = std::move(kept)] { RestoreSources(property, kept); });
}

void KZelWriteUndo::KeepDestinations(const KZelProperty& property)
{
    const KZelPropertyHandle& handle = property.GetPropertyHandle();
    // Only the first request for a property is noted. Its step lies below those of all later
    // KeepSources calls and so runs after them. When two nodes share a material, the material's
    // order is restored once both nodes have been reconnected.
    if (!mDestinationsKept.emplace(handle.GetPage(), handle.GetId()).second)
        return;
    Add([property, kept = DestinationsOf(property)] { RestoreDestinations(property, kept); });
}

void KZelWriteUndo::KeepProperties(KZelObject& object)
{
    Add([kept = std::make_shared<KZelKeptProperties>(object)] { kept->Restore(); });
}

void KZelWriteUndo::KeepFileNames(KZelFileTexture& texture)
{
    KeepProperties(texture);
    // These two names are members beside the properties, so KeepProperties does not cover them.
    // The strings are captured by value, the texture by reference.
    Add([&texture, file = texture.mFileName, relative = texture.mRelativeFileName] {
        texture.mFileName = file;
        texture.mRelativeFileName = relative;
    });
}

void KZelWriteUndo::KeepFileNames(KZelVideo& video)
{
    // The file name is the "Path" property.
    KeepProperties(video);
    Add([&video, relative = video.mRelativeFileName] { video.mRelativeFileName = relative; });
}

void KZelWriteUndo::KeepPivots(KZelNode& node)
{
    // The pivot table hangs on mPrivate; without it there is no state to note or to put back.
    if (!node.mPrivate)
        return;
    // The values go back through the setters, which keep the transform model current; the
    // states and whether a set held its defaults only the table itself can take back.
    struct Set
    {
        int32_t mState;
        bool mHoldsDefaults;
        ERotationOrder mOrder;
        bool mLimitOnly;
        EQuaternionInterpolation mQuaternion;
        bool mUseQuaternion;
        // In the order of the list that fills it below: rotation offset and pivot, pre- and
        // post-rotation, scaling offset and pivot, then geometric translation, rotation and
        // scaling. The step that restores them uses the same indices 0 to 8, so both places must
        // change together.
        KZelVector4 mVectors[9];
    };
    std::vector<Set> sets;
    for (int s = 0; s < 2; ++s) {
        const auto set = static_cast<KZelNode::EPivotSet>(s);
        const KZelNode::KPivotSetTable::KSet& entry = node.mPrivate->mPivots.mSets[s];
        Set kept{entry.mState, entry.mHoldsDefaults, eEulerXYZ, node.GetUseRotationSpaceForLimitOnly(set),
                 node.GetQuaternionInterpolation(set), node.GetUseQuaternionForInterpolation(set),
                 {node.GetRotationOffset(set), node.GetRotationPivot(set), node.GetPreRotation(set),
                  node.GetPostRotation(set), node.GetScalingOffset(set), node.GetScalingPivot(set),
                  node.GetGeometricTranslation(set), node.GetGeometricRotation(set), node.GetGeometricScaling(set)}};
        // The order comes back through an argument, so it replaces the XYZ that the line above put
        // in as a start value.
        node.GetRotationOrder(set, kept.mOrder);
        sets.push_back(kept);
    }
    Add([&node, sets] {
        for (int s = 0; s < 2; ++s) {
            const auto set = static_cast<KZelNode::EPivotSet>(s);
            const Set& kept = sets[static_cast<size_t>(s)];
            node.SetRotationOrder(set, kept.mOrder);
            node.SetUseRotationSpaceForLimitOnly(set, kept.mLimitOnly);
            node.SetQuaternionInterpolation(set, kept.mQuaternion);
            node.SetUseQuaternionForInterpolation(set, kept.mUseQuaternion);
            node.SetRotationOffset(set, kept.mVectors[0]);
            node.SetRotationPivot(set, kept.mVectors[1]);
            node.SetPreRotation(set, kept.mVectors[2]);
            node.SetPostRotation(set, kept.mVectors[3]);
            node.SetScalingOffset(set, kept.mVectors[4]);
            node.SetScalingPivot(set, kept.mVectors[5]);
            node.SetGeometricTranslation(set, kept.mVectors[6]);
            node.SetGeometricRotation(set, kept.mVectors[7]);
            node.SetGeometricScaling(set, kept.mVectors[8]);
            KZelNode::KPivotSetTable::KSet& entry = node.mPrivate->mPivots.mSets[s];
            // Written after the setters, which may themselves alter the state and the mark for
            // defaults. The record, when there is one, carries the state a second time and has to
            // agree with the table.
            entry.mState = kept.mState;
            entry.mHoldsDefaults = kept.mHoldsDefaults;
            if (entry.mRecord)
                entry.mRecord->mPivotState = kept.mState;
        }
    });
}

void KZelWriteUndo::KeepLimits(KZelNode& node)
{
    // The limits are copied as a whole, and the step assigns them back through the reference that
    // GetLimits returns.
    Add([&node, kept = KZelNodeLimits(node.GetLimits())] { node.GetLimits() = kept; });
}

void KZelWriteUndo::KeepTransforms(KZelNode* root)
{
    for (KZelNode* node : NodesBelow(root)) {
        // Undo takes these in reverse: the connections and curves of the properties first, then
        // the property values, then limits and pivots. The values are thus put back while the
        // node's own sources are connected again.
        KeepPivots(*node);
        KeepLimits(*node);
        KeepProperties(*node);
        for (KZelProperty p = node->GetFirstProperty(); p.IsValid(); p = node->GetNextProperty(p)) {
            // A property without object sources has no curve node to keep; its value is already
            // noted by KeepProperties above.
            if (p.GetSrcObjectCount() == 0)
                continue;
            KeepSources(p);
            for (int i = 0; i < p.GetSrcObjectCount(KZelAnimCurveNode::ClassId); ++i) {
                if (auto* curveNode = KZelCheckedCast<KZelAnimCurveNode>(p.GetSrcObject(KZelAnimCurveNode::ClassId, i)))
                    KeepCurves(*curveNode);
            }
        }
    }
}

void KZelWriteUndo::KeepCurves(KZelAnimCurveNode& curveNode)
{
    KeepProperties(curveNode);
    for (KZelProperty p = curveNode.GetFirstProperty(); p.IsValid(); p = curveNode.GetNextProperty(p)) {
        if (p.GetSrcObjectCount() == 0)
            continue;
        KeepSources(p);
        StandInCurves(p);
    }
}

void KZelWriteUndo::StandInCurves(KZelProperty& channel)
{
    KZelPropertyHandle handle = channel.GetPropertyHandle();
    // The loop runs over a snapshot, as each exchange below changes the channel's own list.
    const std::vector<KZelProperty> sources = SourcesOf(channel);
    for (size_t at = 0; at < sources.size(); ++at) {
        auto* curve = IsObject(sources[at]) ? KZelCheckedCast<KZelAnimCurve>(sources[at].GetZelObject()) : nullptr;
        if (!curve)
            continue;
        // In the curve's scene, where the filters make their working curves.
        KZelScene* scene = curve->GetScene();
        KZelAnimCurve* copy =
            scene ? KZelAnimCurve::Create(scene, curve->GetName()) : KZelAnimCurve::Create(&mManager, curve->GetName());
        // When no copy can be made the channel keeps its original curve, and the loop goes on with
        // the next source.
        if (!copy)
            continue;
        copy->CopyFrom(*curve, true);
        // A new connection lands at the end of the list, so it is moved to where the original was.
        // With c0 c1 c2 and c0 replaced, the list goes from c1 c2 copy to copy c1 c2, and the
        // later indices still fit. The copies need no step of their own: their ids are new, so
        // Undo destroys them.
        if (channel.DisconnectSrcObject(curve) && channel.ConnectSrcObject(copy))
            handle.MoveSrc(handle.GetSrcCount(nullptr) - 1, static_cast<int>(at));
    }
}

void KZelWriteUndo::KeepLayers(KZelLayerContainer& container)
{
    typedef KZelLayerElement E;
    std::vector<KZelLayer*> layers(container.mLayerArray.GetArray(),
                                   container.mLayerArray.GetArray() + container.mLayerArray.GetCount());
    std::vector<KZelLayerElement*> elements(container.mLayerElements.GetArray(),
                                            container.mLayerElements.GetArray() + container.mLayerElements.GetCount());
    // Only the arrays of pointers are emptied. The layers and elements live on in the two vectors
    // above, and the container is then filled anew for the write.
    container.mLayerArray.Clear();
    container.mLayerElements.Clear();
    // The material and texture elements are copied: the write rewrites them. The others,
    // the bulk of a large mesh, are lent: the write only moves them from slot to slot.
    std::vector<KZelLayerElement*> lent;
    for (KZelLayer* layer : layers) {
        const int index = container.CreateLayer();
        // Without a further layer the write sees only those made so far; the undo step still gives
        // back the whole original list.
        if (index < 0)
            break;
        KZelLayer& copy = *container.mLayerArray[index];
        for (const LayerSlot& slot : LayerSlots()) {
            KZelLayerElement* element = layer->GetLayerElementOfType(slot.mType, slot.mUVs);
            if (!element || slot.mType == E::eUVSet)
                continue;
            if (slot.mType == E::eMaterial)
                copy.SetMaterials(CopyOf<KZelLayerElementMaterial>(*element, container));
            else if (!slot.mUVs && IsChannel(slot.mType))
                copy.SetTextures(slot.mType, CopyOf<KZelLayerElementTexture>(*element, container));
            else {
                copy.SetLayerElementOfType(element, slot.mType, slot.mUVs);
                lent.push_back(element);
            }
        }
        copy.SetUVs(copy.GetUVs(E::eDiffuseTextures), E::eDiffuseTextures);
        // A copied material list mirrors no node until told which: the container's first.
        if (auto* materials = copy.GetMaterials()) {
            materials->SetInstance(0);
            if (materials->GetReferenceMode() != E::eIndex)
                static_cast<KZelLayerElementTemplate<KZelSurfaceMaterial*>*>(materials)->GetDirectArray().GetCount();
        }
    }
    Add([&container, layers, elements, lent] {
        // The lent elements go back to their own layers, wherever the write put them.
        auto isLent = [&lent](const KZelLayerElement* element) {
            return element && std::find(lent.begin(), lent.end(), element) != lent.end();
        };
        // Every slot of every layer is searched, as the write may have moved an element to another
        // slot or layer.
        for (int i = 0; i < container.GetLayerCount(); ++i) {
            KZelLayer& layer = *container.mLayerArray[i];
            for (const LayerSlot& slot : LayerSlots()) {
                if (isLent(layer.GetLayerElementOfType(slot.mType, slot.mUVs)))
                    layer.SetLayerElementOfType(nullptr, slot.mType, slot.mUVs);
            }
        }
        for (KZelLayerElement* element : lent)
            container.RemoveFromLayerElementsList(element);
        container.ReleaseLayersAndElements();
        // The container is empty at this point, so adding layers and elements in the noted order
        // gives exactly the old arrays.
        for (KZelLayer* layer : layers)
            container.mLayerArray.Add(layer);
        for (KZelLayerElement* element : elements)
            container.mLayerElements.Add(element);
    });
}

// Puts a clone in the place of the node's geometry, so that the write can convert or change it in
// place. Answers false, with the node untouched, when there is no geometry or it cannot be cloned.
bool KZelWriteUndo::StandIn(KZelNode& node)
{
    KZelGeometry* geometry = node.GetGeometry();
    KZelGeometry* copy = geometry ? KZelCheckedCast<KZelGeometry>(geometry->Clone(KZelObject::eZelCloneCopy)) : nullptr;
    if (!copy)
        return false;
    // The animation of the blend shape channels is carried over to the clone in a separate step.
    CopyBlendShapeChannelAnimation(node.GetScene(), geometry, copy);
    std::vector<KZelNodeAttribute*> attributes;
    for (int i = 0; i < node.GetNodeAttributeCount(); ++i)
        attributes.push_back(node.GetNodeAttributeByIndex(i));
    const int defaultIndex = node.GetDefaultNodeAttributeIndex();
    // Noted while the original is still connected, and pushed before the step below. Undo
    // therefore exchanges the geometries first and puts the order of the node's sources right
    // afterwards.
    KeepSources(node);
    Add([&node, geometry, attributes, defaultIndex] {
        // Whatever the write left in the geometry's place (the copy, or what a conversion
        // made of it) is the write's; the node's own geometry takes its place again.
        for (int i = node.GetNodeAttributeCount() - 1; i >= 0; --i) {
            KZelNodeAttribute* attribute = node.GetNodeAttributeByIndex(i);
            if (std::find(attributes.begin(), attributes.end(), attribute) == attributes.end())
                node.RemoveNodeAttributeByIndex(i);
        }
        node.AddNodeAttribute(geometry);
        // Set last: the index counts from the old list of attributes, so the geometry has to be
        // back on the node first.
        node.SetDefaultNodeAttributeIndex(defaultIndex);
    });
    // Only the geometry steps aside: other attributes of the node stay where they are.
    node.RemoveNodeAttribute(geometry);
    node.AddNodeAttribute(copy);
    node.SetNodeAttribute(copy);
    return true;
}

// Chooses between two ways of shielding a geometry. Nodes for which the predicate answers true, or
// all nodes when none is given, get a full clone; the others keep their geometry and only have its
// layers replaced, which spares copying a large mesh. A node without geometry goes to StandIn as
// well, which does nothing for it.
void KZelWriteUndo::KeepGeometries(KZelScene& scene, const std::function<bool(KZelNode&)>& changedInPlace)
{
    std::vector<KZelGeometry*> lent;
    std::unordered_set<KZelGeometry*> seen;
    for (KZelNode* node : NodesBelow(scene.GetRootNode())) {
        KZelGeometry* geometry = node->GetGeometry();
        if (!geometry || !changedInPlace || changedInPlace(*node)) {
            StandIn(*node);
            continue;
        }
        KeepSources(*node);
        // A geometry that several nodes show steps aside once.
        if (seen.insert(geometry).second)
            lent.push_back(geometry);
    }
    // The layers go back before the nodes' sources are put in their order: giving a geometry
    // its elements back reconnects what they name.
    for (KZelGeometry* geometry : lent)
        KeepLayers(*geometry);
    // The texture connections are kept for all materials of the scene, whichever way the
    // geometries took.
    for (int i = 0; i < scene.GetMaterialCount(); ++i) {
        if (KZelSurfaceMaterial* material = scene.GetMaterial(i))
            KeepTextures(*material);
    }
}

void KZelWriteUndo::KeepTextures(KZelSurfaceMaterial& material)
{
    for (const char* channel : KZelLayerElement::TEXTURE_CHANNEL_NAMES) {
        const KZelProperty property = material.FindProperty(channel, true);
        // A material has only the channels of its kind; the names it does not know are passed
        // over.
        if (property.IsValid())
            KeepSources(property);
    }
}

void KZelWriteUndo::Undo()
{
    while (!mSteps.empty()) {
        // Taken off the list before it runs, so that a step cannot run twice and the list may
        // change during the call.
        std::function<void()> step = std::move(mSteps.back());
        mSteps.pop_back();
        step();
    }
    DestroyNewObjects();
    // What the evaluators found during the write are the write's curve nodes.
    for (const auto& watch : mEvaluators) {
        // Null when the evaluator has been destroyed in the meantime.
        if (KZelAnimEvaluator* evaluator = watch->Get())
            evaluator->ResetEvaluationState();
    }
    mEvaluators.clear();
}

void KZelWriteUndo::DestroyNewObjects()
{
    // Destroying one object may take others along: each is watched, and destroyed only while
    // it still lives, the newest first.
    std::vector<std::unique_ptr<KZelObjectWatch>> made;
    // First collect, then destroy: destroying an object changes the manager's list, and an index
    // into it would skip entries.
    for (int i = 0; i < mManager.GetObjectCount(); ++i) {
        KZelObject* object = mManager.GetObject(i);
        // The scene's evaluator is made when first asked for, and the scene keeps it.
        if (!object || object->GetUniqueID() < mFirstNewId || object->Is(KZelAnimEvaluator::ClassId))
            continue;
        made.emplace_back(new KZelObjectWatch);
        made.back()->Set(object);
    }
    // Nothing has been destroyed yet, so every watch still answers with its object here. Ids 57,
    // 60 and 58 are sorted to 60, 58, 57.
    std::sort(made.begin(), made.end(), [](const auto& a, const auto& b) {
        return a->Get()->GetUniqueID() > b->Get()->GetUniqueID();
    });
    for (const auto& watch : made) {
        // Null when an earlier object took this one with it; destroying it again through a plain
        // pointer would touch freed memory.
        if (KZelObject* object = watch->Get())
            object->Destroy();
    }
}

} // namespace zelsdk_2012_0
