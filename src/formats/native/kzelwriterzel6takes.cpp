// The version-6 writer's takes section: one take per animation stack, with its spans, its
// time warps and the channels of the objects its first layer animates, stored by the curve
// engine.

#include "animation/kfcurve.h"
#include "animation/kfcurvenode.h"
#include "animation/kfcurveplot.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvekfcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "core/kset.h"
#include "core/kzelmemoryallocator.h"
#include "fileio/kzel.h"
#include "formats/native/kzelwriterzel6impl.h"
#include "geometry/kzeltexture.h"
#include "geometry/kzelsurfacematerial.h"
#include "io/kzelrenamingstrategyutilities.h"
#include "object/kdatatype.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzelconstraint.h"
#include "scene/kzelgenericnode.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "scene/kzeltakeinfo.h"
#include "scene/kzelthumbnail.h"

#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// Gives each animation stack a take name that is unique in the file, then writes the selected
// stacks one after another. Within a take the time warps must come before the channels:
// WriteTimeWarps lends each warp curve to a new node and keeps that node in mTimeWarpSet under its
// number, and LinkTimeWarp looks the nodes up there when channels are stored. ReleaseTimeWarps
// takes the curves back after each take, so the scene keeps them. A stack without a layer or
// description is skipped and makes the result false, but the others are still written.
constexpr KFCurve::ZelStoreVersionID kStoreVersion = KFCurve::eZelStoreVersion4005;

void WriteAnimationBanner(KZel& zel, const char* title, bool emptyAfter = false)
{
    zel.WriteComments("");
    zel.WriteComments(title);
    zel.WriteComments(KString('-', 52).Buffer());
    if (emptyAfter)
        zel.WriteComments("");
}

/// Start at the largest time, stop at the smallest: unites with any span into that span.
KTimeSpan EmptySpan()
{
    // The start lies after the stop, a state no real span has, and WriteTakes uses it to see that
    // nothing was united into the span.
    return KTimeSpan(KTime(std::numeric_limits<int64_t>::max()), KTime(-std::numeric_limits<int64_t>::max()));
}

// Only a span with both ends at zero counts as unset; one from zero to two seconds is kept as it
// is.
bool Unset(const KTimeSpan& span) { return span.GetStart() == KTime(0) && span.GetStop() == KTime(0); }

/// A key on the first curve of one channel of a curve node of the object's properties in the
/// layer; none is made.
bool IsAnimatedInLayer(KZelObject* object, KZelAnimLayer& layer)
{
    // Null counts as not animated, so a node's missing attribute can be passed in directly.
    if (!object)
        return false;
    KZelProperty root = object->GetRootProperty();
    // The walk over the properties stands between this call and its End partner. The loop
    // therefore stops through the flag rather than by returning, which would skip the End call.
    root.BeginCreateOrFindProperty();
    bool animated = false;
    for (KZelProperty property = object->GetFirstProperty(); property.IsValid() && !animated;
         property = object->GetNextProperty(property)) {
        const KZelAnimCurveNode* curveNode = property.GetCurveNode(&layer, false);
        animated = curveNode && curveNode->IsAnimated(false);
    }
    root.EndCreateOrFindProperty();
    return animated;
}

/// The camera switcher's node, when the scene has a switcher attached to one.
KZelNode* SwitcherNode(KZelScene& scene)
{
    // Null for a missing switcher as well as for one without a node; the callers test only the
    // node.
    KZelCameraSwitcher* switcher = scene.GlobalCameraSettings().GetCameraSwitcher();
    return switcher ? switcher->GetNode(0) : nullptr;
}

/// The take's description as the scene holds it: the stack's own values, so that storing it
/// (which resets the stack from it) changes nothing of the stack.
KZelTakeInfo InfoFromStack(const KString& name, const KZelAnimStack& stack)
{
    // Both names are set to the given one. A stack without a valid description property leaves the
    // description as it was constructed, and WriteTakes writes no Comments field for an empty one.
    KZelTakeInfo info;
    info.mName = name;
    info.mImportName = name;
    const KZelProperty description = stack.FindProperty("Description");
    if (description.IsValid())
        info.mDescription = KZelTypedProperty<KString>(description).Get();
    info.mLocalTimeSpan = stack.GetLocalTimeSpan();
    info.mReferenceTimeSpan = stack.GetReferenceTimeSpan();
    info.SetTakeThumbnail(stack.GetTakeThumbnail());
    return info;
}

/// The layer's name under id 0, the only layer a take holds.
void WriteLayerName(KZel& zel, const KZelAnimLayer& layer)
{
    zel.FieldWriteBegin("LayerNames");
    zel.FieldWriteBlockBegin();
    // The current layer below is 0 as well, so it refers to the one entry written here.
    zel.FieldWriteI("Version", 100);
    zel.FieldWriteBegin("LN");
    zel.FieldWriteI(0);
    zel.FieldWriteS(layer.GetName());
    zel.FieldWriteEnd();
    zel.FieldWriteI("CurrentLayer", 0);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

} // namespace

// Pairs each stack with its name in the file, in document order. The first stack of a name keeps
// it, and later ones get an encoded variant.
std::vector<KZelWriterZel6Impl::Take> KZelWriterZel6Impl::Takes(KZelDocument& document)
{
    std::vector<Take> takes;
    // All own names are collected before any is given out, so a variant made for an early stack
    // cannot take the name of a later one.
    std::set<std::string> stackNames;
    const int count = document.GetSrcObjectCount(KZelAnimStack::ClassId);
    for (int i = 0; i < count; ++i)
        stackNames.insert(document.GetSrcObject(KZelAnimStack::ClassId, i)->GetName());
    std::set<std::string> given;
    for (int i = 0; i < count; ++i) {
        KZelAnimStack* stack = static_cast<KZelAnimStack*>(document.GetSrcObject(KZelAnimStack::ClassId, i));
        const KString own(stack->GetName());
        KString name = own;
        // Runs until the name is neither empty nor already given. If two stacks are called Walk,
        // the second finds Walk given and is encoded with repeat 1. Should that result be some
        // stack's own name, it is emptied, which forces another round with repeat 2. An unnamed
        // stack enters the loop at once for the same reason.
        for (int repeat = 1; name.IsEmpty() || given.count(name.Buffer()) > 0; ++repeat) {
            // Each round starts again from the stack's own name, so the variants do not pile up on
            // one another.
            name = own;
            KZelRenamingStrategyUtilities::EncodeDuplicate(name, repeat);
            if (stackNames.count(name.Buffer()) > 0)
                name = KString();
        }
        given.insert(name.Buffer());
        takes.push_back(Take{stack, name});
    }
    return takes;
}

// Translates a scene stack name into the name in the file. With several stacks of one name the
// first decides, and a name that matches no stack comes back unchanged.
KString KZelWriterZel6Impl::TakeName(const std::vector<Take>& takes, const KString& stackName)
{
    for (const Take& take : takes) {
        if (stackName == take.mStack->GetName())
            return take.mName;
    }
    return stackName;
}

// Finds the description that goes with a take, and builds a missing one only when make is true.
// The returned pointer leads into the document or into mRenamedTakeInfos, so callers can change
// the entry but do not own it.
KZelTakeInfo* KZelWriterZel6Impl::TakeInfo(KZelDocument& document, const Take& take, bool make)
{
    const KString own(take.mStack->GetName());
    if (take.mName == own) {
        KZelTakeInfo* info = document.GetTakeInfo(own);
        // The document is asked again after storing, so the pointer leads to its entry and not to
        // the temporary passed in.
        if (!info && make && document.SetTakeInfo(InfoFromStack(own, *take.mStack)))
            info = document.GetTakeInfo(own);
        return info;
    }
    // Renamed takes are kept under their new name, outside the document, whose descriptions are
    // looked up by the stack's own name.
    const auto found = mRenamedTakeInfos.find(take.mName.Buffer());
    if (found != mRenamedTakeInfos.end())
        return &found->second;
    if (!make)
        return nullptr;
    // The document's description of the name belongs to the first stack of that name.
    const bool first = document.FindSrcObject(KZelAnimStack::ClassId, own.Buffer(), 0) == take.mStack;
    const KZelTakeInfo* stored = first ? document.GetTakeInfo(own) : nullptr;
    // Either way this is a copy, so the new names set below do not reach the document's
    // description.
    KZelTakeInfo info = stored ? *stored : InfoFromStack(own, *take.mStack);
    info.mName = take.mName;
    info.mImportName = take.mName;
    return &mRenamedTakeInfos.emplace(take.mName.Buffer(), info).first->second;
}

bool KZelWriterZel6Impl::WriteTakes(KZelDocument& document)
{
    KZelScene* scene = KZelCheckedCast<KZelScene>(&document);
    // Anything but a scene is refused before the section begins, so nothing is written for it.
    if (!scene)
        return false;
    KZel& zel = *mZel;
    // This array, the two below it and the counts share one index k and must keep the same order
    // and length. The special case k == 2 in the banner call depends on it too: it stands for the
    // materials.
    const kZelClassId* const entryClasses[] = {&KZelGenericNode::ClassId, &KZelTexture::ClassId,
                                               &KZelSurfaceMaterial::ClassId, &KZelConstraint::ClassId};
    const char* const entryKinds[] = {"GenericNode", "Texture", "Material", "Constraint"};
    const char* const entryTitles[] = {"Generic nodes animation", "Textures animation", "Materials animation",
                                       "Constraints animation"};
    int counts[4];
    for (int k = 0; k < 4; ++k)
        counts[k] = document.GetSrcObjectCount(*entryClasses[k]);

    zel.WriteComments("Takes and animation section");
    zel.WriteComments(KString('-', 52).Buffer());
    zel.WriteComments("");
    zel.FieldWriteBegin("Takes");
    zel.FieldWriteBlockBegin();
    const std::vector<Take> takes = Takes(document);
    // The active stack is named as its take is in the file, so the value still matches if that
    // take was renamed.
    zel.FieldWriteS("Current", TakeName(takes, document.ActiveAnimStackName.Get()));

    KSet timeWarps;
    // The member points at a local set for the length of this method, which is why it is cleared
    // before the end. Leaving the method in between would keep a dangling pointer.
    mTimeWarpSet = &timeWarps;
    KZelNode* switcherNode = SwitcherNode(*scene);
    bool whole = true;
    for (const Take& take : takes) {
        const KString& name = take.mName;
        // A take named Default is passed over without affecting the result.
        if (name == "Default")
            continue;
        // The stack and its layer first: a take without them is left out before it begins.
        KZelAnimStack* stack = take.mStack;
        KZelAnimLayer* layer = static_cast<KZelAnimLayer*>(stack->GetSrcObject(KZelAnimLayer::ClassId, 0));
        if (!layer) {
            whole = false;
            continue;
        }
        KZelTakeInfo* info = TakeInfo(document, take, true);
        if (!info) {
            whole = false;
            continue;
        }
        // An unselected take is left out on purpose, so whole keeps its value.
        if (!info->mSelect)
            continue;

        zel.FieldWriteBegin("Take");
        zel.FieldWriteS(name);
        zel.FieldWriteBlockBegin();
        zel.FieldWriteS("FileName", KZelTakeFileName(name));
        // One unset span is enough to measure the animation, but only spans that are unset are
        // replaced. With a local span of 0 to 0, a reference span of 1 to 3 seconds and animation
        // from 0 to 5, the local span becomes 0 to 5 and the reference span stays.
        if (Unset(info->mLocalTimeSpan) || Unset(info->mReferenceTimeSpan)) {
            KTimeSpan span = EmptySpan();
            if (switcherNode) {
                KTimeSpan switcher = EmptySpan();
                switcherNode->GetAnimationInterval(switcher, stack, 0);
                span.UnionAssignment(switcher);
            }
            if (KZelNode* root = scene->GetRootNode()) {
                KTimeSpan nodes = EmptySpan();
                root->GetAnimationInterval(nodes, stack, 0);
                span.UnionAssignment(nodes);
            }
            // Still reversed means that neither the switcher nor the node tree gave an interval;
            // the take then gets one second from zero.
            if (span.GetStart() > span.GetStop()) {
                KTime second;
                second.SetTime(0, 0, 1);
                span = KTimeSpan(KTime(0), second);
            }
            // This changes the stored description itself, so the measured span stays there after
            // the write.
            if (Unset(info->mLocalTimeSpan))
                info->mLocalTimeSpan = span;
            if (Unset(info->mReferenceTimeSpan))
                info->mReferenceTimeSpan = span;
        }
        zel.FieldWriteTS("LocalTime", info->mLocalTimeSpan);
        zel.FieldWriteTS("ReferenceTime", info->mReferenceTimeSpan);
        if (!info->mDescription.IsEmpty())
            zel.FieldWriteS("Comments", info->mDescription);
        WriteLayerName(zel, *layer);
        // Has to come before any channels, since these can only refer to warps already in the set.
        WriteTimeWarps(*scene, *stack);
        // Written only when a writer for thumbnails is registered and the take has one; otherwise
        // the field is simply absent.
        KZelThumbnail* thumbnail = info->GetTakeThumbnail();
        if (KZel6RecordWriter write = KZel6RecordFamilies::TakeThumbnail(); write && thumbnail)
            write(*this, *thumbnail);

        WriteAnimationBanner(zel, "Models animation");
        // The switcher's channels go straight into the take, without a Model field around them. No
        // test for animation is needed, since an object without curve nodes writes nothing.
        if (switcherNode)
            WriteObjectChannels(switcherNode, *layer);
        WriteModelsAnimation(document, *layer);
        for (int k = 0; k < 4; ++k) {
            WriteAnimationBanner(zel, entryTitles[k], k == 2);
            for (int j = 0; j < counts[k]; ++j) {
                KZelObject* object = document.GetSrcObject(*entryClasses[k], j);
                // The banner above is written even if every object of the kind is passed over
                // here.
                if (!IsAnimatedInLayer(object, *layer))
                    continue;
                zel.FieldWriteBegin(entryKinds[k]);
                zel.FieldWriteS(object->GetNameWithNameSpacePrefix());
                zel.FieldWriteBlockBegin();
                zel.FieldWriteD("Version", 1.1);
                WriteObjectChannels(object, *layer);
                zel.FieldWriteBlockEnd();
                zel.FieldWriteEnd();
            }
        }
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
        // Empties the set between takes, so a number used by the next stack cannot find a warp of
        // this one.
        ReleaseTimeWarps();
    }
    ReleaseTimeWarps();
    mTimeWarpSet = nullptr;
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return whole;
}

// Stores the stack's warps, each under its number, and leaves their nodes in mTimeWarpSet for the
// channels that follow. Having no warps is a success and writes no field.
bool KZelWriterZel6Impl::WriteTimeWarps(KZelScene& scene, KZelAnimStack& stack)
{
    // Looked up by the stack's own name, not by the take name, because the scene does not know the
    // renamed ones.
    KSet* set = scene.GetTakeTimeWarpSet(stack.GetName());
    if (!set || set->GetCount() == 0 || !mTimeWarpSet)
        return true;
    KZel& zel = *mZel;
    zel.FieldWriteBegin("TimeWarps");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Version", 100);
    for (int i = 0; i < set->GetCount(); ++i) {
        uint64_t item = 0;
        // The call returns the warp's number and puts the object's address, stored as an integer,
        // into item. Entries that are no such curve or have no function are skipped.
        const int number = static_cast<int>(set->GetFromIndex(i, &item));
        KZelAnimCurveKFCurve* curve = KZelCheckedCast<KZelAnimCurveKFCurve>(reinterpret_cast<KZelObject*>(item));
        KFCurve* function = curve ? curve->GetKFCurve() : nullptr;
        if (!function)
            continue;
        KString name(curve->GetName());
        // An unnamed curve is named after its position in the set: the entry at index 2 becomes
        // TimeWarp2.
        if (name.IsEmpty()) {
            name = "TimeWarp";
            name += i;
        }
        KFCurveNode* node = KFCurveNodeCreate("", name.Buffer(), "TimeWarp", 0, 0);
        if (!node)
            continue;
        // The curve is lent: ReleaseTimeWarps takes it back before the node goes.
        node->FCurveSet(function, false);
        // This reference belongs to the set; ReleaseTimeWarps gives it up again.
        node->IncReferenceCount();
        // If the set refuses the node, ReleaseTimeWarps will not see it, so the curve is taken
        // back and the node destroyed right here.
        if (!mTimeWarpSet->Add(reinterpret_cast<uint64_t>(node), static_cast<uint64_t>(number))) {
            node->FCurveSet(nullptr, false);
            node->Destroy();
            continue;
        }
        zel.FieldWriteBegin("TW");
        zel.FieldWriteI(number);
        zel.FieldWriteBlockBegin();
        node->ZelStore(mZel, false, true, false, "Channel", true, kStoreVersion, mTimeWarpSet);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return true;
}

// Undoes the lending done by WriteTimeWarps. It does nothing without a set or with an empty one,
// so it can be called again.
void KZelWriterZel6Impl::ReleaseTimeWarps()
{
    if (!mTimeWarpSet)
        return;
    for (int i = 0; i < mTimeWarpSet->GetCount(); ++i) {
        uint64_t item = 0;
        mTimeWarpSet->GetFromIndex(i, &item);
        KFCurveNode* node = reinterpret_cast<KFCurveNode*>(item);
        // Detached first, so that destroying the node leaves the scene's curve alone.
        node->FCurveSet(nullptr, false);
        // A node that something else still holds a reference to stays alive, without its curve.
        if (node->DecReferenceCount() <= 0)
            node->Destroy();
    }
    mTimeWarpSet->Clear();
}

// Writes a Model field for each node that is animated itself or whose attribute is. Both sets of
// channels go into that one field, so animation of the attribute alone still appears under the
// node's name.
void KZelWriterZel6Impl::WriteModelsAnimation(KZelDocument& document, KZelAnimLayer& layer)
{
    KZel& zel = *mZel;
    for (int i = 0; i < document.GetSrcObjectCount(KZelNode::ClassId); ++i) {
        KZelNode* node = static_cast<KZelNode*>(document.GetSrcObject(KZelNode::ClassId, i));
        KZelNodeAttribute* attribute = node ? node->GetNodeAttribute() : nullptr;
        if (!node || !(IsAnimatedInLayer(node, layer) || IsAnimatedInLayer(attribute, layer)))
            continue;
        zel.FieldWriteBegin("Model");
        zel.FieldWriteS(node->GetNameWithNameSpacePrefix());
        zel.FieldWriteBlockBegin();
        zel.FieldWriteD("Version", 1.1);
        WriteObjectChannels(node, layer);
        // The attribute may be missing when only the node is animated.
        if (attribute)
            WriteObjectChannels(attribute, layer);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
}

// Stores the object's curve nodes in the layer in two passes: first the three transforms, grouped
// in one Transform channel, then every other property on its own. Existing curve nodes are used
// and none are created.
bool KZelWriterZel6Impl::WriteObjectChannels(KZelObject* object, KZelAnimLayer& layer)
{
    if (!object)
        return true;
    KZel& zel = *mZel;
    const char* const transformNames[] = {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"};
    KZelProperty transforms[3];
    KZelAnimCurveNode* curveNodes[3] = {nullptr, nullptr, nullptr};
    KFCurveNode* nodes[3] = {nullptr, nullptr, nullptr};
    bool any = false;
    for (int t = 0; t < 3; ++t) {
        transforms[t] = object->FindProperty(transformNames[t], true);
        curveNodes[t] = transforms[t].IsValid() ? transforms[t].GetCurveNode(&layer, false) : nullptr;
        nodes[t] = curveNodes[t] ? curveNodes[t]->GetKFCurveNode() : nullptr;
        // The Transform channel is opened only if at least one of the three has a node, so an
        // object without them gets no empty group.
        any = any || nodes[t];
    }
    if (any) {
        zel.FieldWriteBegin("Channel");
        zel.FieldWriteC("Transform");
        zel.FieldWriteBlockBegin();
        // Warps have to be linked before the nodes are stored, because storing is what writes the
        // reference.
        for (int t = 0; t < 3; ++t)
            LinkTimeWarp(curveNodes[t], nodes[t]);
        for (int t = 0; t < 3; ++t) {
            if (nodes[t])
                nodes[t]->ZelStore(mZel, false, true, true, "Channel", true, kStoreVersion, mTimeWarpSet);
        }
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
    // Released only after storing, since the nodes array still points at what GetKFCurveNode gave.
    // A curve node is released even if it gave no node.
    for (int t = 0; t < 3; ++t) {
        if (curveNodes[t])
            curveNodes[t]->ReleaseKFCurveNode();
    }

    for (KZelProperty property = object->GetFirstProperty(); property.IsValid();
         property = object->GetNextProperty(property)) {
        // The transforms were stored in the group above and would otherwise appear twice.
        if (property == transforms[0] || property == transforms[1] || property == transforms[2])
            continue;
        KZelAnimCurveNode* curveNode = property.GetCurveNode(&layer, false);
        if (!curveNode)
            continue;
        if (KFCurveNode* node = curveNode->GetKFCurveNode()) {
            LinkTimeWarp(curveNode, node);
            node->ZelStore(mZel, false, true, true, "Channel", true, kStoreVersion, mTimeWarpSet);
        }
        curveNode->ReleaseKFCurveNode();
    }
    return true;
}

// Connects a channel's node to the warp node already written for this take. It goes from the
// scene's warp curve to its number, and from the number to the node in mTimeWarpSet; if any link
// is missing, the channel is left without a warp.
void KZelWriterZel6Impl::LinkTimeWarp(KZelAnimCurveNode* curveNode, KFCurveNode* node)
{
    if (!curveNode || !node || !mTimeWarpSet)
        return;
    // A curve connected directly to the curve node is taken as its warp.
    const KZelObject* warp = curveNode->GetSrcObject(KZelAnimCurve::ClassId, 0);
    KZelScene* scene = curveNode->GetScene();
    // The way to the scene's set leads from the curve node to its layer and on to the stack, whose
    // name is the same key WriteTimeWarps used.
    const KZelObject* layer = curveNode->GetDstObject(KZelAnimLayer::ClassId, 0);
    const KZelObject* stack = layer ? layer->GetDstObject(KZelAnimStack::ClassId, 0) : nullptr;
    KSet* set = warp && scene && stack ? scene->GetTakeTimeWarpSet(stack->GetName()) : nullptr;
    if (!set)
        return;
    for (int i = 0; i < set->GetCount(); ++i) {
        uint64_t item = 0;
        const uint64_t number = set->GetFromIndex(i, &item);
        // Matched by address. If the warp is stored under number 3, the node that WriteTimeWarps
        // added under 3 is the one to link. A warp it skipped gives null, and nothing is set.
        if (item != reinterpret_cast<uint64_t>(warp))
            continue;
        if (KFCurveNode* written = KFCurve_FindTWFromNickNumber(static_cast<int>(number), *mTimeWarpSet))
            node->TimeWarpSet(written);
        return;
    }
}

} // namespace zelsdk_2012_0
