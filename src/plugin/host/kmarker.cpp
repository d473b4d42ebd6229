// The host's markers: their animatable extras, and copying a marker's motion into an
// optical segment (the host's optical library).

#include "plugin/host/kconstraintanimation.h"
#include "plugin/host/kdatatype.h"
#include "plugin/host/kfcurve.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kproperty.h"
#include "plugin/host/kscene.h"

#include <algorithm>
#include <limits>

KModelMarker::KModelMarker(const char* name, int kind) : KModel(name), mKind(kind)
{
    const uint32_t animatable = kPropertyAnimatable;
    mOcclusion = PropertyCreate("Occlusion", KDataTypeOcclusion::DataType, animatable, true);
    mIKReachTranslation = PropertyCreate("IK Reach Translation", KDataTypeIKReachTranslation::DataType, animatable, true);
    mIKReachRotation = PropertyCreate("IK Reach Rotation", KDataTypeIKReachRotation::DataType, animatable, true);
}

// Replaces the segment's samples as a whole. An index out of range is ignored without a report, so
// a caller that needs to know must check it first.
void KModelOptical::SetSegment(int index, bool assigned, const std::vector<KSample>& samples)
{
    if (index < 0 || index >= GetSegmentCount())
        return;
    KSegment& segment = mSegments[static_cast<size_t>(index)];
    segment.mAssigned = assigned;
    segment.mSamples = samples;
}

namespace {

// The first and last key times of the node's curves; false without keys.
bool KeySpan(const KFCurveNode* node, int64_t& first, int64_t& last)
{
    // The caller passes first and last in as the largest and smallest int64_t, since this function
    // only widens the span.
    bool any = false;
    auto widen = [&](const KFCurve* curve) {
        if (!curve || curve->KeyGetCount() == 0)
            return;
        // Reads just the end keys of a curve, which relies on its keys being in time order.
        first = std::min(first, curve->KeyGetTime(0).Get());
        last = std::max(last, curve->KeyGetTime(curve->KeyGetCount() - 1).Get());
        any = true;
    };
    // Covers the node's own curve and those of its direct children, no deeper.
    widen(node->FCurveGet());
    for (int i = 0; i < node->GetCount(); ++i)
        widen(node->Get(i)->FCurveGet());
    return any;
}

} // namespace

// Samples the marker's translation and occlusion over the span of its translation keys and stores
// the result as the segment's data. The segment is written only at the end, so a refused call
// leaves it as it was.
bool CopyToOpticalSegment(KModelOptical* optical, int segment, KModelMarker* marker, KTake* take, KTime frameDuration)
{
    if (!optical || !marker || !take || segment < 0 || segment >= optical->GetSegmentCount())
        return false;
    const int base = KFCurveLayerInfo::Base.GetLayerID();
    KFCurveNode* translation = take->GetAnimationNode(marker->GetLclTranslationProperty(), base, false);
    int64_t first = std::numeric_limits<int64_t>::max();
    int64_t last = std::numeric_limits<int64_t>::min();
    // The span comes from translation alone: without such keys there is nothing to copy, and
    // occlusion keys outside the span add no samples.
    if (!translation || !KeySpan(translation, first, last))
        return false;
    KFCurveNode* occlusion = take->GetAnimationNode(marker->GetOcclusionProperty(), base, false);
    // Stands in for every sample when the take has no occlusion node.
    const double staticOcclusion = marker->GetOcclusionProperty()->GetDouble();
    // Without a frame duration the span's ends are the only samples.
    const int64_t step = frameDuration.Get() > 0 ? frameDuration.Get() : std::max<int64_t>(last - first, 1);
    // A frame duration far below the span (a broken rate) would ask for more samples than
    // any capture holds.
    constexpr int64_t kMaxSamples = int64_t(1) << 22;
    // The unsigned difference stays right even when first is far below zero and last far above it.
    // For keys from 0 to 100 and a step of 30 the quotient is 3, well under the limit of 4194304.
    if ((static_cast<uint64_t>(last) - static_cast<uint64_t>(first)) / static_cast<uint64_t>(step) >=
        static_cast<uint64_t>(kMaxSamples))
        return false;
    std::vector<KModelOptical::KSample> samples;
    // With keys from 0 to 100 and a step of 30 the samples fall at 0, 30, 60, 90 and 100. A single
    // key gives one sample.
    for (int64_t time = first;;) {
        double xyz[3] = {0, 0, 0};
        translation->Evaluate(xyz, 3, KTime(time));
        double occluded = staticOcclusion;
        if (occlusion)
            occlusion->Evaluate(&occluded, 1, KTime(time));
        samples.push_back({KTime(time), xyz[0], xyz[1], xyz[2], occluded});
        if (time >= last)
            break;
        // The last sample falls on the last key.
        const uint64_t left = static_cast<uint64_t>(last) - static_cast<uint64_t>(time);
        // Comparing the step with what is left, before adding, keeps time from running past last
        // or overflowing.
        time = static_cast<uint64_t>(step) >= left ? last : time + step;
    }
    optical->SetSegment(segment, true, samples);
    return true;
}

namespace {

// Carries over the curve's own value and the time and value of its keys, nothing else about them.
void CopyKeys(const KFCurve* from, KFCurve* to)
{
    if (!from || !to)
        return;
    to->SetValue(from->GetValue());
    for (int i = 0; i < from->KeyGetCount(); ++i)
        to->KeyAdd(from->KeyGetTime(i), from->KeyGetValue(i));
}

} // namespace

// Builds a new node from the take's base layer and keeps no pointer to it, so the caller holds the
// only one. Keys added to the copy do not reach the take.
KFCurveNode* KConstraint_GetAnimationNode(KObject* constraint, KProperty* output, KTake* take)
{
    // The output must belong to this very constraint; a property of another object is refused.
    if (!constraint || !output || !take || !constraint->IQuery(kInterfaceConstraint, 0) ||
        output->GetOwnerObject() != constraint)
        return nullptr;
    KFCurveNode* source = take->GetAnimationNode(output, KFCurveLayerInfo::Base.GetLayerID(), false);
    if (!source)
        return nullptr;
    auto* copy = new KFCurveNode(source->GetName());
    copy->SetLayerType(source->GetLayerType());
    if (source->FCurveGet())
        CopyKeys(source->FCurveGet(), copy->FCurveCreate());
    // One level of children is copied, each with its name and curve; children below them are left
    // out.
    for (int i = 0; i < source->GetCount(); ++i) {
        auto* child = new KFCurveNode(source->Get(i)->GetName());
        if (source->Get(i)->FCurveGet())
            CopyKeys(source->Get(i)->FCurveGet(), child->FCurveCreate());
        copy->Add(child);
    }
    return copy;
}
