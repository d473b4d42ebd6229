/*
 * Creates, edits and evaluates the animation of a clip, in two modes chosen by IsReadOnly. A
 * read-only clip finds an SDK animation stack by take name and evaluates SDK curve nodes or the
 * scene's evaluator. An editable clip keeps its keys in host curve nodes, which hang on the user
 * data pointer of SDK curve nodes. CreateAnimationNode hands out one kind or the other as a void
 * pointer, so EvaluateChannel must get it back from a clip in the same mode. Key edits widen the
 * clip's own time span and raise mChangeCounter.
 */
#include "plugin/kzelmotionclip.h"

#include "plugin/host/kdatatype.h"
#include "plugin/host/kfcurve.h"
#include "plugin/host/kfcurvecolor.h"
#include "plugin/host/kproperty.h"
#include "plugin/zelam.h"
#include "plugin/zelamdatatypes.h"
#include "plugin/zelamtimes.h"

#include "animation/kfcurve.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimevaluator.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "geometry/kzelgeometry.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <algorithm>
#include <vector>

namespace sdk = zelsdk_2012_0;

namespace {

// CreateHostCurveNode registers this on its curves with the clip as the raw context pointer, so
// the clip must still be alive whenever such a curve raises an event.
void CountChange(KFCurve*, int, int, void* clip) { ++static_cast<KZelMotionClip*>(clip)->mChangeCounter; }

// Recurses down to the nodes that carry a curve. A node without one passes the ETI on to its
// children, layer by layer, until LayerGet returns null; a null child ends in the first test.
void ApplyCurveETI(KFCurveNode* node, void* eti)
{
    if (!node)
        return;
    for (int layer = 0; KFCurveNode* layerNode = node->LayerGet(layer); ++layer) {
        if (KFCurve* curve = layerNode->FCurveGet()) {
            curve->SetETI(eti);
            curve->SetVisibility(true, true, true, -1);
        } else {
            for (int i = 0; i < layerNode->GetCount(); ++i)
                ApplyCurveETI(layerNode->Get(i), eti);
        }
    }
}

} // namespace

// Gives null for an editable clip, which makes GetTimeSpan, SetStart and SetStop fall back to the
// clip's own values. A take name that matches no stack also gives null, not the current stack; the
// current stack answers just for a null or empty name.
sdk::KZelAnimStack* KZelMotionClip::FindAnimStack(const char* takeName) const
{
    sdk::KZelScene* scene = GetScene();
    if (!IsReadOnly() || !scene)
        return nullptr;
    if (takeName && *takeName) {
        sdk::KZelObject* stack = scene->FindSrcObject(sdk::KZelAnimStack::ClassId, takeName);
        return stack && stack->Is(sdk::KZelAnimStack::ClassId) ? static_cast<sdk::KZelAnimStack*>(stack) : nullptr;
    }
    return mCurrentStack;
}

// True means that the evaluator's context has changed, not that the take was found. EvaluateLinks
// relies on this to drop its evaluation hints, which belong to the previous stack. Selecting the
// stack already in use returns false and leaves the hints valid.
bool KZelMotionClip::SelectAnimStack(const char* takeName)
{
    sdk::KZelScene* scene = GetScene();
    sdk::KZelAnimEvaluator* evaluator = scene ? scene->GetEvaluator() : nullptr;
    if (!evaluator)
        return false;
    sdk::KZelAnimStack* stack = FindAnimStack(takeName);
    if (stack == evaluator->GetContext())
        return false;
    evaluator->SetContext(stack);
    return true;
}

// Without a current stack, start and stop are left as the caller set them.
bool KZelMotionClip::ReadStackTimeSpan(KTime& start, KTime& stop) const
{
    if (!mCurrentStack)
        return false;
    const sdk::KTimeSpan span = mCurrentStack->GetLocalTimeSpan();
    start = ZelAM_ToHostTime(span.GetStart());
    stop = ZelAM_ToHostTime(span.GetStop());
    return true;
}

// Moves each end outwards only. With a clip span of 10 to 50, a node spanning 5 to 40 gives 5 to
// 50. A node that reports no span changes nothing.
void KZelMotionClip::WidenTimeSpan(KFCurveNode* node)
{
    KTimeSpan span;
    if (!node || !node->GetTimeSpan(span))
        return;
    if (span.GetStart() < GetStartValue())
        SetStartValue(span.GetStart());
    if (GetStopValue() < span.GetStop())
        SetStopValue(span.GetStop());
}

// Builds the host node from the data type, then sets up each curve found under it. The caller
// receives a raw pointer and has to store or delete it; CreateAnimationNode stores it on the SDK
// curve node.
KFCurveNode* KZelMotionClip::CreateHostCurveNode(const char* name, const KDataType* type, KProperty* property)
{
    if (!type)
        return nullptr;
    KFCurveNode* node = FCurveNodeCreateFromDataType(*type, name);
    std::vector<KFCurve*> curves;
    node->CollectCurves(curves);
    const KFCurveColorSet* colors = KFCurveColor_GetManager()->GetColorSet("KDefaultColor", "Default Vector");
    for (size_t i = 0; i < curves.size(); ++i) {
        KFCurve* curve = curves[i];
        curve->SetETI(mCurveETI);
        if (mCurveETI)
            curve->SetVisibility(true, true, true, -1);
        // A host property would give its own colour; the clip's curves take the default set.
        if (colors && colors->GetColor(static_cast<int>(i)))
            curve->SetColor(colors->GetColor(static_cast<int>(i)));
        // Each setter is followed by its own extrapolation event. CountChange is registered after
        // these events, so setting up a curve does not count as a change to the clip.
        curve->SetPreExtrapolation(1);
        curve->CallbackAddEvent(KFCurve::kEventExtrapolation, -1);
        curve->SetPostExtrapolation(1);
        curve->CallbackAddEvent(KFCurve::kEventExtrapolation, -1);
        curve->SetPreExtrapolationCount(-1);
        curve->CallbackAddEvent(KFCurve::kEventExtrapolation, -1);
        curve->SetPostExtrapolationCount(-1);
        curve->CallbackAddEvent(KFCurve::kEventExtrapolation, -1);
        curve->CallbackRegister(CountChange, this);
    }
    node->SetProperty(property);
    return node;
}

// Finds the property by name and type on the node first, then on its attributes, and takes the
// first match. If none has it, a new property is exported to the node. The editable path then
// returns the host node already attached, or makes one if create is set, so repeated calls for one
// property share a single host node.
void* KZelMotionClip::CreateAnimationNode(int index, IConnector* connector, bool create, bool takeCurrentValue,
                                          const char* takeName)
{
    sdk::KZelNode* node = GetNode(index);
    if (!node || !connector)
        return nullptr;
    const sdk::KZelDataType type = ZelAM_ToZelDataType(&connector->GetDataType());
    sdk::KZelProperty property;
    std::vector<sdk::KZelObject*> objects{node};
    for (int i = 0; i < node->GetNodeAttributeCount(); ++i)
        objects.push_back(node->GetNodeAttributeByIndex(i));
    for (sdk::KZelObject* object : objects) {
        if (!object)
            continue;
        property = object->FindProperty(connector->GetName(), type, true);
        if (property.IsValid())
            break;
    }
    if (!property.IsValid())
        property = ZelAM::ExportNewProperty(node, connector);
    if (!property.IsValid())
        return nullptr;
    sdk::KZelAnimStack* stack = FindAnimStack(takeName);
    sdk::KZelAnimCurveNode* curveNode =
        IsReadOnly() ? property.GetCurveNode(false, stack ? stack->GetName() : "") : StoryCurveNode(property);
    // A read-only clip gets the SDK curve node, and null if the property has no animation in the
    // stack. The steps below, which attach host nodes, are for editable clips.
    if (IsReadOnly())
        return curveNode && curveNode->IsAnimated(false) ? curveNode : nullptr;
    if (!property.GetFlag(sdk::ZelPropertyFlags::eZelAnimatable))
        return nullptr;
    if (curveNode && curveNode->GetUserDataPtr())
        return curveNode->GetUserDataPtr();
    if (!create)
        return nullptr;
    // An SDK curve node can exist without a host node, for example after DeleteAnimationNode. It
    // is then reused, and a new one is created in the story layer only when there is none.
    if (!curveNode) {
        sdk::KZelAnimLayer* layer = StoryLayer();
        curveNode = layer ? property.CreateCurveNode(layer) : nullptr;
        if (!curveNode)
            return nullptr;
    }
    KFCurveNode* hostNode = CreateHostCurveNode(connector->GetName(), &connector->GetDataType(), connector);
    if (!hostNode)
        return nullptr;
    // One double per component, at least one, starting at zero. Raw data is copied only when its
    // size matches exactly: three doubles are 24 bytes and fit. A single value of another size,
    // such as a 4-byte integer, goes through GetDouble instead. Other layouts stay zero, because
    // copying them would misread the bytes.
    std::vector<double> values(static_cast<size_t>(std::max(connector->GetDataType().GetComponentCount(), 1)), 0.0);
    if (takeCurrentValue) {
        const size_t size = connector->GetDataType().GetRawSize();
        if (size == values.size() * sizeof(double))
            connector->GetRawData(values.data(), size);
        else if (values.size() == 1)
            values[0] = connector->GetDouble();
    }
    // Sets the node's candidate value, which is not a key yet. Keys come from the CandidateKey
    // call in AddKey.
    hostNode->CandidateSet(KTime(0), values.data(), static_cast<int>(values.size()));
    curveNode->SetUserDataPtr(hostNode);
    return hostNode;
}

// Deletes the host node but leaves the SDK curve node in place with a null pointer, ready for
// CreateAnimationNode to fill again. Pointers handed out earlier for this property dangle
// afterwards. The first object that has the property ends the search, even when there was nothing
// to delete.
void KZelMotionClip::DeleteAnimationNode(int index, IConnector* connector)
{
    sdk::KZelNode* node = GetNode(index);
    if (!node || !connector || IsReadOnly())
        return;
    const sdk::KZelDataType type = ZelAM_ToZelDataType(&connector->GetDataType());
    std::vector<sdk::KZelObject*> objects{node};
    for (int i = 0; i < node->GetNodeAttributeCount(); ++i)
        objects.push_back(node->GetNodeAttributeByIndex(i));
    for (sdk::KZelObject* object : objects) {
        sdk::KZelProperty property = object ? object->FindProperty(connector->GetName(), type, true) : sdk::KZelProperty();
        if (!property.IsValid())
            continue;
        if (!property.GetFlag(sdk::ZelPropertyFlags::eZelAnimatable))
            return;
        sdk::KZelAnimCurveNode* curveNode = StoryCurveNode(property);
        if (curveNode && curveNode->GetUserDataPtr()) {
            delete static_cast<KFCurveNode*>(curveNode->GetUserDataPtr());
            curveNode->SetUserDataPtr(nullptr);
        }
        return;
    }
}

// The value is stored before the mode is tested, so host curves created later pick it up in
// CreateHostCurveNode. Host curves that already exist in an editable clip are updated here.
void KZelMotionClip::SetCurveETI(void* eti)
{
    mCurveETI = eti;
    sdk::KZelScene* scene = GetScene();
    if (IsReadOnly() || !scene)
        return;
    for (int i = 0; i < scene->GetNodeCount(); ++i)
        ForEachCurveProperty(scene->GetNode(i), [&](sdk::KZelProperty& property) {
            if (sdk::KZelAnimCurveNode* curveNode = StoryCurveNode(property))
                ApplyCurveETI(static_cast<KFCurveNode*>(curveNode->GetUserDataPtr()), eti);
        });
}

// Turns the node's candidate value into keys, then stretches the clip's span to cover them. The
// counter is raised here as well as by CountChange, so compare it for a difference rather than
// reading it as a number of keys.
void KZelMotionClip::AddKey(KFCurveNode* node)
{
    if (!node)
        return;
    node->CandidateKey(KTime(KTime::kInfinite));
    WidenTimeSpan(node);
    ++mChangeCounter;
}

// The span can grow here but never shrinks: removing the last key at 50 leaves a clip that stops
// at 50 as it is.
void KZelMotionClip::DeleteKey(KFCurveNode* node, KTime time)
{
    if (!node)
        return;
    node->DeleteKey(time);
    WidenTimeSpan(node);
    ++mChangeCounter;
}

// Always succeeds. Where no stack is found, the span is the clip's own start and stop values.
bool KZelMotionClip::GetTimeSpan(KTimeSpan& span, const char* takeName) const
{
    if (sdk::KZelAnimStack* stack = FindAnimStack(takeName)) {
        span = ZelAM_ToHostTimeSpan(stack->GetLocalTimeSpan());
        return true;
    }
    span.Set(GetStartValue(), GetStopValue());
    return true;
}

bool KZelMotionClip::SetStart(KTime time, const char* takeName)
{
    // GetLocalTimeSpan is read into a local copy, so the span must be written back. Reading it
    // first keeps the stop while the start changes. The two ends are not checked against each
    // other.
    if (sdk::KZelAnimStack* stack = FindAnimStack(takeName)) {
        sdk::KTimeSpan span = stack->GetLocalTimeSpan();
        span.SetStart(ZelAM_ToZelTime(time));
        stack->SetLocalTimeSpan(span);
    } else {
        SetStartValue(time);
    }
    return true;
}

bool KZelMotionClip::SetStop(KTime time, const char* takeName)
{
    if (sdk::KZelAnimStack* stack = FindAnimStack(takeName)) {
        sdk::KTimeSpan span = stack->GetLocalTimeSpan();
        span.SetStop(ZelAM_ToZelTime(time));
        stack->SetLocalTimeSpan(span);
    } else {
        SetStopValue(time);
    }
    return true;
}

const char* KZelMotionClip::GetTakeName(int index) const
{
    // Index -1 asks for the current stack. Without one it falls through to the range test and
    // gives null, like any index outside the scene's stacks.
    if (index == -1 && mCurrentStack)
        return mCurrentStack->GetName();
    sdk::KZelScene* scene = GetScene();
    if (!scene || index < 0 || index >= scene->GetSrcObjectCount(sdk::KZelAnimStack::ClassId))
        return nullptr;
    return scene->GetSrcObject(sdk::KZelAnimStack::ClassId, index)->GetName();
}

// A null node or null values also returns true and leaves values untouched, so the result does not
// tell whether anything was written. For a host node, values needs room for one double per curve
// collected under it.
bool KZelMotionClip::EvaluateChannel(KTime time, void* animationNode, int*, double* values)
{
    if (!animationNode || !values)
        return true;
    if (IsReadOnly()) {
        static_cast<sdk::KZelAnimCurveNode*>(animationNode)->Evaluate(values, ZelAM_ToZelTime(time));
    } else {
        auto* node = static_cast<KFCurveNode*>(animationNode);
        std::vector<KFCurve*> curves;
        node->CollectCurves(curves);
        node->GeneralEvaluate(values, static_cast<int>(curves.size()), time);
    }
    return true;
}

// An editable clip reads its three host nodes and ignores the root, offset and shape arguments. A
// read-only clip evaluates through the SDK, and only the root node, when localOnly is off, can
// take the offset into account.
bool KZelMotionClip::EvaluateTransform(KTime time, int index, int*, int rootIndex, bool localOnly, bool throughGlobal,
                                       const KgeAMatrix& offset, double translation[3], double rotation[3],
                                       double scaling[3], float* shapeWeights, int shapeWeightCount)
{
    sdk::KZelNode* node = GetNode(index);
    if (!node)
        return false;
    if (!IsReadOnly()) {
        struct Channel
        {
            sdk::KZelProperty* mProperty;
            double* mOut;
        } channels[] = {{&node->LclTranslation, translation}, {&node->LclRotation, rotation},
                        {&node->LclScaling, scaling}};
        for (const Channel& channel : channels) {
            sdk::KZelAnimCurveNode* curveNode = StoryCurveNode(*channel.mProperty);
            auto* hostNode = curveNode ? static_cast<KFCurveNode*>(curveNode->GetUserDataPtr()) : nullptr;
            // A channel without a host node keeps what the caller put in its output, so callers
            // should fill in the property's static values first.
            if (hostNode && channel.mOut)
                hostNode->Evaluate(channel.mOut, 3, time);
        }
        return true;
    }
    const sdk::KTime at = ZelAM_ToZelTime(time);
    sdk::KZelVector4 t;
    sdk::KZelVector4 r;
    sdk::KZelVector4 s;
    if (index != rootIndex || localOnly) {
        const sdk::KZelXMatrix local = node->EvaluateLocalTransform(at);
        t = local.GetT();
        r = local.GetR();
        s = local.GetS();
    } else if (sdk::KZelAnimEvaluator* evaluator = GetScene()->GetEvaluator()) {
        int hint = -1;
        // The offset applies to the global transform, so the root is evaluated globally, combined
        // with the offset, and turned back into local translation, rotation and scaling. The
        // operand order matches the one ComputeMatchOffset uses to apply an offset.
        if (throughGlobal) {
            const sdk::KZelXMatrix& global = evaluator->GetNodeGlobalTransformFast(node, hint, at);
            KgeAMatrix product;
            KgeAMatrix g;
            for (int row = 0; row < 4; ++row)
                for (int column = 0; column < 4; ++column)
                    g.mData[row][column] = global.Get(row, column);
            KgeAMatrixMult(product, offset, g);
            sdk::KZelXMatrix combined;
            for (int row = 0; row < 4; ++row)
                for (int column = 0; column < 4; ++column)
                    combined.Double44()[row][column] = product.mData[row][column];
            evaluator->ComputeLocalTRSFromGlobal(t, r, s, node, hint, combined, at, sdk::KZelNode::eSourcePivot, false,
                                                 false);
        } else {
            t = evaluator->GetNodeLocalTranslationFast(node, hint, at);
            r = evaluator->GetNodeLocalRotationFast(node, hint, at);
            s = evaluator->GetNodeLocalScalingFast(node, hint, at);
        }
    }
    for (int k = 0; k < 3; ++k) {
        if (translation)
            translation[k] = t[k];
        if (rotation)
            rotation[k] = r[k];
        if (scaling)
            scaling[k] = s[k];
    }
    sdk::KZelGeometry* geometry = node->GetGeometry();
    if (geometry && shapeWeights) {
        // Limited by both the shapes and the caller's array: 5 shapes and room for 3 give 3
        // weights. The max keeps a negative count from making an invalid range for fill. Weights
        // start at zero, so shapes without a curve, or a clip without a current stack, report 0.
        const int count = std::min(geometry->GetShapeCount(), shapeWeightCount);
        std::fill(shapeWeights, shapeWeights + std::max(count, 0), 0.0f);
        sdk::KZelAnimLayer* layer =
            mCurrentStack ? static_cast<sdk::KZelAnimLayer*>(mCurrentStack->GetSrcObject(sdk::KZelAnimLayer::ClassId, 0))
                          : nullptr;
        for (int k = 0; k < count && layer; ++k)
            if (sdk::KZelAnimCurve* channel = geometry->GetShapeChannel(k, layer, false))
                shapeWeights[k] = channel->Evaluate(at);
    }
    return true;
}
