// The version-6 reader's takes: one animation stack a selected take, its channels read by the
// curve engine and moved onto the properties' curve nodes layer by layer, its time warps as
// curves of their own, its layer names and its import offset.

#include "animation/filters/kfcurvefiltertimeshiftandscale.h"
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
#include "formats/native/kzelnativetakes.h"
#include "formats/native/kzelreaderzel6content.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzeldocument.h"
#include "scene/kzelnode.h"
#include "scene/kzelnodeattribute.h"
#include "scene/kzelscene.h"
#include "scene/kzeltakeinfo.h"
#include "scene/kzelthumbnail.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

typedef KZelReaderZel6Impl Reader;

/// "Transform" channels nest; a file cannot make the reader recurse without end.
constexpr int kMaxChannelDepth = 32;

/// The kinds of channel records, in the order they are read.
const char* const kChannelKinds[] = {"Model",      "Shader",     "Renderer", "Texture", "Material",    "Constraint",
                                     "Video",      "Device",     "Instrument", "Set",   "Story Take", "GenericObject"};

KTime LargestTime() { return KTime(std::numeric_limits<int64_t>::max()); }
KTime SmallestTime() { return KTime(-std::numeric_limits<int64_t>::max()); }

/// The curves of one engine node moved into one animation curve node, which is also tied to the
/// scene's curve of the engine's time warp when curves are given.
void TransferChannelCurves(Reader& reader, KFCurveNode& engine, unsigned channels, KZelAnimCurveNode& curveNode,
                           KSet* curves)
{
    if (KZelAnimCurve* warp = KZelTimeWarpCurve(engine, &reader.mTimeWarpNodes, curves))
        curveNode.ConnectSrcObject(warp);
    KZelCopyEngineCurves(engine, channels, curveNode);
}

/// The engine node's curves onto the property's curve nodes: its base onto curveNode, each of
/// its layers k onto the curve node of the stack's layer k, made "Layer1", "Layer2"... when
/// missing. The engine goes with curveNode's tree afterwards.
void TransferLayeredCurves(Reader& reader, KZelProperty& property, KZelAnimStack& stack,
                           KZelAnimCurveNode& curveNode, KFCurveNode& engine, KSet* curves)
{
    const unsigned channels = curveNode.GetChannelsCount();
    TransferChannelCurves(reader, engine, channels, curveNode, curves);
    for (int k = 1; KFCurveNode* layerNode = engine.GetLayerNode(k); ++k) {
        KZelAnimLayer* layer = KZelCheckedCast<KZelAnimLayer>(stack.GetSrcObject(KZelAnimLayer::ClassId, k));
        if (!layer) {
            const std::string name = "Layer" + std::to_string(k);
            layer = KZelAnimLayer::Create(property.GetZelObject() ? property.GetZelObject()->GetScene() : nullptr,
                                          name.c_str());
            if (!layer)
                break;
            stack.AddMember(layer);
        }
        KZelAnimCurveNode* layerCurveNode = property.GetCurveNode(layer, true);
        if (layerCurveNode && layerCurveNode->GetChannelsCount() == channels)
            TransferChannelCurves(reader, *layerNode, channels, *layerCurveNode, curves);
    }
    curveNode.ReleaseKFCurveNode();
}

/// The channels waiting for their object's bake, of that curve node.
std::vector<KZelReaderZel6Impl::LayeredChannel>::iterator FindLayered(Reader& reader, const KZelAnimCurveNode* curveNode)
{
    return std::find_if(reader.mLayeredChannels.begin(), reader.mLayeredChannels.end(),
                        [curveNode](const KZelReaderZel6Impl::LayeredChannel& c) { return c.mCurveNode == curveNode; });
}

/// The open channel's engine node read into the property's curve node on the current layer.
/// A layered node, when the take's layers and time warps are to be merged, waits on the curve
/// node for its object's bake; any other is moved onto the curve nodes at once.
void ReadChannelCurves(Reader& reader, KZelProperty& property, KZelAnimStack* stack, KSet* curves)
{
    KZelAnimLayer* base = reader.mCurrentLayer;
    if (!stack || !base)
        return;
    KZelAnimCurveNode* curveNode = property.GetCurveNode(base, true);
    if (!curveNode || curveNode->GetChannelsCount() == 0)
        return;
    // A channel stored again is read into the same tree: what waited of it is replaced.
    const auto waiting = FindLayered(reader, curveNode);
    if (waiting != reader.mLayeredChannels.end())
        reader.mLayeredChannels.erase(waiting);
    KFCurveNode* engine = curveNode->GetKFCurveNode(false);
    if (!engine)
        return;
    engine->ZelInternalRetrieve(reader.mZel, false, false, false);
    if (engine->LayerGet() && reader.BoolOption("Merge_Layer_and_Timewarp", false)) {
        reader.mLayeredChannels.push_back({curveNode, engine, property, stack, curves});
        return;
    }
    TransferLayeredCurves(reader, property, *stack, *curveNode, *engine, curves);
}

/// The channels that waited for a bake and were not baked, moved as they were read.
void TransferWaitingChannels(Reader& reader)
{
    std::vector<KZelReaderZel6Impl::LayeredChannel> waiting;
    waiting.swap(reader.mLayeredChannels);
    for (KZelReaderZel6Impl::LayeredChannel& c : waiting)
        TransferLayeredCurves(reader, c.mProperty, *c.mStack, *c.mCurveNode, *c.mEngine, c.mCurves);
}

KZelTakeInfo* FindTakeInfo(Reader& reader, const KString& name)
{
    for (int i = 0; i < reader.mTakeInfos.GetCount(); ++i) {
        KZelTakeInfo* info = reader.mTakeInfos[i];
        if (info && info->mName == name)
            return info;
    }
    return nullptr;
}

/// The object a channel record animates: by its full name, a node unless the name is of one of
/// the object kinds whose records animate the object itself.
KZelObject* ChannelTarget(Reader& reader, const KString& fullName)
{
    KZelObject* object = reader.FindObject(fullName);
    const char* const kinds[] = {"Constraint::", "GenericNode::", "Texture::", "Material::"};
    for (const char* kind : kinds) {
        if (std::strstr(fullName.Buffer(), kind))
            return object;
    }
    return KZelCheckedCast<KZelNode>(object);
}

void ReadChannelRecord(Reader& reader, KZelAnimStack& stack)
{
    KZel& zel = *reader.mZel;
    const KString fullName(zel.FieldReadS());
    KZelObject* target = ChannelTarget(reader, fullName);
    if (target && zel.FieldReadBlockBegin()) {
        KZel6Content::ReadTakeChannels(reader, target, &stack, false);
        // The channels of a node's attribute are read with the node: they are baked with it.
        KZelNode* node = KZelCheckedCast<KZelNode>(target);
        for (KZelObject* object : {target, node ? static_cast<KZelObject*>(node->GetNodeAttribute()) : nullptr}) {
            if (object && !reader.mLayeredChannels.empty())
                KZel6Content::BakeLayeredCurves(reader, *object);
        }
        TransferWaitingChannels(reader);
        zel.FieldReadBlockEnd();
    }
}

/// The channel records of the take's block, grouped by kind in the fixed order, then those
/// named by the registered classes' file types.
void ReadChannelRecords(Reader& reader, KZelAnimStack& stack)
{
    KZel& zel = *reader.mZel;
    std::vector<KString> kinds;
    for (const char* kind : kChannelKinds)
        kinds.emplace_back(kind);
    for (kZelClassId id = reader.mManager.GetNextZelClass(kZelClassId()); id.IsValid();
         id = reader.mManager.GetNextZelClass(id)) {
        const char* type = id.GetZelFileTypeName();
        if (!type || !*type)
            continue;
        bool known = false;
        for (const KString& kind : kinds)
            known = known || kind.CompareNoCase(type) == 0;
        if (!known)
            kinds.emplace_back(type);
    }
    for (const KString& kind : kinds) {
        while (zel.FieldReadBegin(kind.Buffer())) {
            ReadChannelRecord(reader, stack);
            zel.FieldReadEnd();
        }
    }
}

/// One take's block into its stack: layer names, time warps, thumbnail, channels.
void ReadTakeContent(Reader& reader, KZelScene& scene, KZelAnimStack& stack, KZelTakeInfo& info)
{
    KZel6Content::ReadLayerNames(reader, info);
    KSet* curves = scene.AddTakeTimeWarpSet(info.mImportName.Buffer());
    if (!curves)
        curves = scene.GetTakeTimeWarpSet(info.mImportName.Buffer());
    KZel6Content::ReleaseTimeWarps(reader);
    KZel6Content::ReadTimeWarps(reader, curves, scene);
    KFCurve_SetTWSet(&reader.mTimeWarpNodes);
    struct Release
    {
        Reader& mReader;
        ~Release() { KZel6Content::ReleaseTimeWarps(mReader); }
    } release{reader};

    // The take header read the same block's thumbnail already.
    if (!info.GetTakeThumbnail()) {
        if (KZelThumbnail* thumbnail = KZel6Content::ReadThumbnailRecord(reader))
            info.SetTakeThumbnail(thumbnail);
    }
    stack.SetTakeThumbnail(info.GetTakeThumbnail());
    ReadChannelRecords(reader, stack);
    (void)curves;
}

/// The layers made for the take, from the first made on, get the names the take gives their
/// ids (a layer's id is its place in the stack), as first names too: the name they were made
/// under only stood in.
void NameMadeLayers(KZelAnimStack& stack, int firstMade, const KZelTakeInfo& info)
{
    for (int i = 0; i < info.mLayerInfoList.GetCount(); ++i) {
        const KLayerInfo* named = info.mLayerInfoList[i];
        KZelObject* layer = named && named->mId >= firstMade ? stack.GetSrcObject(KZelAnimLayer::ClassId, named->mId)
                                                             : nullptr;
        if (layer && !named->mName.IsEmpty())
            layer->SetInitialName(named->mName.Buffer());
    }
}

/// One take into its stack, made or found; false without one.
bool ReadTake(Reader& reader, KZelScene& scene, KZelTakeInfo& info)
{
    KZelAnimStack* stack =
        KZelCheckedCast<KZelAnimStack>(scene.FindSrcObject(KZelAnimStack::ClassId, info.mName.Buffer(), 0));
    if (!stack)
        stack = KZelAnimStack::Create(&scene, info.mName.Buffer());
    if (!stack)
        return false;
    stack->Reset(&info);
    const int kept = stack->GetSrcObjectCount(KZelAnimLayer::ClassId);
    KZelAnimLayer* layer = KZelCheckedCast<KZelAnimLayer>(stack->GetSrcObject(KZelAnimLayer::ClassId, 0));
    if (!layer) {
        layer = KZelAnimLayer::Create(&scene, "Layer0");
        if (!layer)
            return false;
        stack->AddMember(layer);
    }
    reader.mCurrentLayer = layer;
    // A take's "FileName" is never opened: its block holds the channels.
    ReadTakeContent(reader, scene, *stack, info);
    reader.mCurrentLayer = nullptr;
    NameMadeLayers(*stack, kept, info);
    return KZel6Content::ShiftTakeAnimation(&scene, stack, info.mImportOffsetType, info.mImportOffset);
}

} // namespace

bool KZel6Content::ReadTakes(KZelReaderZel6Impl& reader, KZelDocument& document)
{
    KZelScene* scene = KZelCheckedCast<KZelScene>(&document);
    if (!scene)
        return true;
    KZel& zel = *reader.mZel;
    bool ok = true;
    if (zel.FieldReadBegin("Takes")) {
        if (zel.FieldReadBlockBegin()) {
            while (zel.FieldReadBegin("Take")) {
                const KString name(zel.FieldReadS());
                KZelTakeInfo* info = name.IsEmpty() ? nullptr : FindTakeInfo(reader, name);
                if (info && info->mSelect && zel.FieldReadBlockBegin()) {
                    const bool read = ReadTake(reader, *scene, *info);
                    zel.FieldReadBlockEnd();
                    if (read)
                        document.SetTakeInfo(*info);
                    else
                        ok = false;
                }
                zel.FieldReadEnd();
            }
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }
    const KString current =
        reader.StringOption("Import|AdvOptGrp|FileFormat|Zel|Current_Take_Name", KString());
    if (!current.IsEmpty() && document.GetTakeInfo(current))
        document.ActiveAnimStackName.Set(current);
    return ok;
}

void KZel6Content::BakeLayeredCurves(KZelReaderZel6Impl& reader, KZelObject& object)
{
    KZelAnimLayer* layer = reader.mCurrentLayer;
    if (!layer)
        return;
    KZelProperty root = object.GetRootProperty();
    root.BeginCreateOrFindProperty();
    for (KZelProperty property = object.GetFirstProperty(); property.IsValid();
         property = object.GetNextProperty(property)) {
        // The curve-engine node a layered channel left on its curve node, as read.
        const auto waiting = FindLayered(reader, property.GetCurveNode(layer, false));
        if (waiting == reader.mLayeredChannels.end())
            continue;
        KZelReaderZel6Impl::LayeredChannel channel = *waiting;
        reader.mLayeredChannels.erase(waiting);
        // Plotted, the base curves stand for the layers and the warp; unplotted (no span to
        // sample, or too long a one), the channel keeps them as stored.
        if (!KZelMergeLayersAndTimeWarps(*channel.mEngine)) {
            TransferLayeredCurves(reader, channel.mProperty, *channel.mStack, *channel.mCurveNode, *channel.mEngine,
                                  channel.mCurves);
            continue;
        }
        TransferChannelCurves(reader, *channel.mEngine, channel.mCurveNode->GetChannelsCount(), *channel.mCurveNode,
                              channel.mCurves);
        channel.mCurveNode->ReleaseKFCurveNode();
        KZelReduceMergedKeys(*channel.mCurveNode);
    }
    root.EndCreateOrFindProperty();
}

void KZel6Content::ReadTakeChannels(KZelReaderZel6Impl& reader, KZelObject* object, KZelAnimStack* stack,
                                    bool insideTransform, int depth)
{
    if (!object || depth > kMaxChannelDepth)
        return;
    KZel& zel = *reader.mZel;
    KZelScene* scene = object->GetScene();
    KSet* curves = nullptr;
    if (scene && stack)
        curves = scene->GetTakeTimeWarpSet(stack->GetName());
    while (zel.FieldReadBegin("Channel")) {
        const KString name(zel.FieldReadS());
        if (name == "Transform") {
            if (zel.FieldReadBlockBegin()) {
                ReadTakeChannels(reader, object, stack, true, depth + 1);
                zel.FieldReadBlockEnd();
            }
        } else {
            const char* propertyName = name.Buffer();
            if (insideTransform) {
                if (name == "T")
                    propertyName = "Lcl Translation";
                else if (name == "R")
                    propertyName = "Lcl Rotation";
                else if (name == "S")
                    propertyName = "Lcl Scaling";
            }
            KZelProperty root = object->GetRootProperty();
            root.BeginCreateOrFindProperty();
            KZelProperty property = object->FindProperty(propertyName, true);
            if (!property.IsValid()) {
                KZelNode* node = KZelCheckedCast<KZelNode>(object);
                if (KZelNodeAttribute* attribute = node ? node->GetNodeAttribute() : nullptr)
                    property = attribute->FindProperty(propertyName, true);
            }
            root.EndCreateOrFindProperty();
            if (property.IsValid())
                ReadChannelCurves(reader, property, stack, curves);
        }
        zel.FieldReadEnd();
    }
}

bool KZel6Content::ShiftTakeAnimation(KZelScene* scene, KZelAnimStack* stack, int offsetKind, KTime offset)
{
    if (!scene || !stack)
        return true;
    KTime shift = offset;
    if (offsetKind != 1) {
        KTimeSpan span(LargestTime(), SmallestTime());
        // A node's interval covers the nodes below it: the tops of the trees cover them all.
        for (int i = 0; i < scene->GetNodeCount(); ++i) {
            KZelNode* node = scene->GetNode(i);
            if (node && !node->GetParent())
                node->GetAnimationInterval(span, stack, 0);
        }
        // Nothing animated: nothing to measure from, nothing moves.
        if (span.GetStart() > span.GetStop())
            return true;
        shift = offset - span.GetStart();
    }
    if (shift == KTime(0))
        return true;
    KZelAnimCurveFilterTSS filter;
    filter.SetShift(shift);
    // Every curve of the stack moves: those of textures, materials and other objects too.
    KArrayTemplate<KZelAnimCurve*> curves;
    GetAllAnimCurves(stack, curves);
    // A curve connected twice is listed twice: each moves once.
    std::vector<KZelAnimCurve*> seen;
    for (int i = 0; i < curves.GetCount(); ++i) {
        KZelAnimCurve* curve = curves[i];
        if (!curve || std::find(seen.begin(), seen.end(), curve) != seen.end())
            continue;
        seen.push_back(curve);
        filter.Apply(*curve);
    }
    const KTimeSpan local = stack->GetLocalTimeSpan();
    stack->SetLocalTimeSpan(KTimeSpan(local.GetStart() + shift, local.GetStop() + shift));
    return true;
}

void KZel6Content::ReadTimeWarps(KZelReaderZel6Impl& reader, KSet* curves, KZelScene& scene)
{
    KZel& zel = *reader.mZel;
    if (!zel.FieldReadBegin("TimeWarps"))
        return;
    if (zel.FieldReadBlockBegin()) {
        zel.FieldReadI("Version", 0);
        while (zel.FieldReadBegin("TW")) {
            const int id = zel.FieldReadI();
            if (zel.FieldReadBlockBegin()) {
                KFCurveNode* node = KFCurveNodeCreate(reader.mZel, false, false);
                if (node) {
                    node->IncReferenceCount();
                    if (!reader.mTimeWarpNodes.Add(reinterpret_cast<uint64_t>(node), static_cast<uint64_t>(id))) {
                        if (node->DecReferenceCount() <= 0)
                            node->Destroy();
                        node = nullptr;
                    }
                }
                if (node) {
                    KZelAnimCurve* curve = KZelAnimCurve::Create(&scene, node->GetTimeWarpName());
                    KFCurve* source = node->FCurveGet();
                    KFCurve* own = curve ? curve->GetKFCurve() : nullptr;
                    if (own && source && own != source) {
                        own->CopyFrom(*source, true);
                        curve->SetPreExtrapolation(
                            static_cast<KZelAnimCurve::EExtrapolationType>(source->GetPreExtrapolation()));
                        curve->SetPreExtrapolationCount(source->GetPreExtrapolationCount());
                        curve->SetPostExtrapolation(
                            static_cast<KZelAnimCurve::EExtrapolationType>(source->GetPostExtrapolation()));
                        curve->SetPostExtrapolationCount(source->GetPostExtrapolationCount());
                    }
                    if (curve && curves)
                        curves->Add(reinterpret_cast<uint64_t>(curve), static_cast<uint64_t>(id));
                }
                zel.FieldReadBlockEnd();
            }
            zel.FieldReadEnd();
        }
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
}

void KZel6Content::ReleaseTimeWarps(KZelReaderZel6Impl& reader)
{
    KFCurve_SetTWSet(nullptr);
    for (int i = 0; i < reader.mTimeWarpNodes.GetCount(); ++i) {
        uint64_t item = 0;
        reader.mTimeWarpNodes.GetFromIndex(i, &item);
        KFCurveNode* node = reinterpret_cast<KFCurveNode*>(item);
        if (node && node->DecReferenceCount() <= 0)
            node->Destroy();
    }
    reader.mTimeWarpNodes.Clear();
}

void KZel6Content::ReadLayerNames(KZelReaderZel6Impl& reader, KZelTakeInfo& info)
{
    KZel& zel = *reader.mZel;
    if (!zel.FieldReadBegin("LayerNames"))
        return;
    const bool block = zel.FieldReadBlockBegin();
    if (block) {
        zel.FieldReadI("Version", 0);
        while (zel.FieldReadBegin("LN")) {
            KLayerInfo* layer = ZelSdkAllocObject<KLayerInfo>();
            if (layer) {
                layer->mId = zel.FieldReadI();
                layer->mName = zel.FieldReadS();
                if (info.mLayerInfoList.Add(layer) < 0)
                    ZelSdkFreeObject(layer);
            }
            zel.FieldReadEnd();
        }
        info.mCurrentLayer = zel.FieldReadI("CurrentLayer", -1);
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
}

} // namespace zelsdk_2012_0
