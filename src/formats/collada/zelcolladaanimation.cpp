// One Collada animation between the document and animation curves.

#include "formats/collada/zelcolladaanimation.h"

#include "animation/kzelanimcurve.h"
#include "core/ktime.h"
#include "formats/collada/zelcolladabuilders.h"
#include "formats/collada/zelcolladasource.h"
#include "formats/collada/zelcolladautils.h"
#include "math/kzelvector4.h"
#include "math/kzelxmatrix.h"
#include "scene/kzelnode.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace zelsdk_2012_0 {
namespace ZEL_COLLADA {

namespace {

typedef KZelAnimCurveDef D;

const double kThird = 1.0 / 3.0;
// Ticks of the time unit per second, and the largest time a key may have.
const double kTicksPerSecond = 46186158000.0;
// At this rate the limit is about 199 million seconds.
const double kLargestTicks = 9.2e18;

KString Quoted(const KString& text) { return KString("\"") + text + "\""; }

// A slope or weight the curve can hold; one that is no number becomes the fallback.
float Finite(double value, double fallback)
{
    // The test comes after narrowing, so a double such as 1e39, finite in itself but beyond the
    // range of float, takes the fallback too.
    const float narrowed = static_cast<float>(value);
    return std::isfinite(narrowed) ? narrowed : static_cast<float>(fallback);
}

// The place of a component in a tangent set of that stride, and whether the set holds
// control points (time, value) rather than one number per component; -1 where the stride
// leaves the component no place.
int TangentPlace(int stride, int outputStride, int component, bool& controlPoints)
{
    controlPoints = false;
    if (stride <= 0 || outputStride <= 0)
        return -1;
    // A stride of 1, or one equal to the output stride, means plain numbers; another stride is
    // read as pairs. With output stride 3, stride 6 gives 6 / 3 = 2 entries per component, so
    // component 2 has its time at place 4 and its value at 5. With stride 1 all components share
    // place 0.
    controlPoints = stride != 1 && stride != outputStride;
    const int place = stride == 1 ? 0 : (stride / outputStride) * component;
    return place + (controlPoints ? 1 : 0) < stride ? place : -1;
}

// Values of a source read one after the other into an array of count items.
template <typename T>
std::vector<T> ReadItems(SourceElementContentAccessor<T>& source, int count, KZelSdkManager* manager)
{
    std::vector<T> values(static_cast<size_t>(count) * static_cast<size_t>(std::max(source.mStride, 0)));
    if (!values.empty())
        source.GetArray(values.data(), static_cast<int>(values.size()), 0, 1, 1, 0, 1, 1, T(), manager);
    return values;
}

} // namespace

AnimationElement::AnimationElement(KZelSdkManager* manager) : mManager(manager) {}

AnimationElement::~AnimationElement() = default;

void AnimationElement::Warn(const KString& text) const
{
    if (mManager)
        AddNotificationWarning(mManager, text);
}

void AnimationElement::FromCOLLADA(xmlNode* animation, const std::map<KString, xmlNode*>& sources)
{
    if (animation)
        mElement = animation;
    // Cleared before the first early return, so a read that finds no sampler or sources leaves no
    // keys from the read before, and ToCurve and ToTransformCurves then change nothing.
    mKeyCount = mOutputStride = mInterpolationStride = mInTangentStride = mOutTangentStride = 0;
    mInputArray.clear();
    mOutputArray.clear();
    mInterpolationArray.clear();
    mInTangentArray.clear();
    mOutTangentArray.clear();
    mKeys.clear();

    xmlNode* channel = FindChildElement(mElement, "channel");
    // The way goes from the channel's source to the sampler with that id, and from the sampler's
    // inputs, by semantic, to the source elements.
    xmlNode* sampler = channel ? FindChildElementByAttribute(mElement, "id", GetSourceId(channel).Buffer(), "") : nullptr;
    xmlNode* inputSource = FindInputSource(sampler, "INPUT", sources);
    xmlNode* outputSource = FindInputSource(sampler, "OUTPUT", sources);
    if (!inputSource || !outputSource)
        return;
    xmlNode* interpolationSource = FindInputSource(sampler, "INTERPOLATION", sources);
    xmlNode* inTangentSource = FindInputSource(sampler, "IN_TANGENT", sources);
    xmlNode* outTangentSource = FindInputSource(sampler, "OUT_TANGENT", sources);
    SourceElementContentAccessor<double> input(inputSource);
    SourceElementContentAccessor<double> output(outputSource);
    SourceElementContentAccessor<KString> interpolation(interpolationSource);
    SourceElementContentAccessor<double> inTangent(inTangentSource);
    SourceElementContentAccessor<double> outTangent(outTangentSource);

    // Every source speaks of the same keys: only those all of them hold are read.
    int count = std::min(input.mCount, output.mCount);
    // Kept beside count to notice a mismatch: 10 times, 10 values and 9 in-tangents give count 9
    // and most 10, which brings the warning.
    int most = std::max(input.mCount, output.mCount);
    const std::pair<xmlNode*, int> optional[] = {{interpolationSource, interpolation.mCount},
                                                 {inTangentSource, inTangent.mCount},
                                                 {outTangentSource, outTangent.mCount}};
    for (const auto& source : optional) {
        // A missing source must not take part, or its count could pull the number of keys down.
        if (!source.first)
            continue;
        count = std::min(count, source.second);
        most = std::max(most, source.second);
    }
    if (count != most)
        Warn(KString("The sources of the animation element with ID ") + Quoted(*GetID()) +
             " hold different numbers of keys: " + KString(count) + " keys are read.");
    mKeyCount = count;
    mOutputStride = output.mStride;

    mInputArray.assign(static_cast<size_t>(count), 0.0);
    // One time per key is stored, so this array is indexed by key alone; the others are indexed by
    // key times stride plus a place.
    if (count > 0)
        input.GetArray(mInputArray.data(), count, 0, 1, std::max(input.mStride, 1), 0, 1, 1, 0.0, mManager);
    mOutputArray = ReadItems(output, count, mManager);
    // A missing source keeps stride 0 and an empty array, which later reads as LINEAR for names
    // and as no tangents.
    if (interpolationSource) {
        mInterpolationStride = interpolation.mStride;
        mInterpolationArray = ReadItems(interpolation, count, mManager);
    }
    if (inTangentSource) {
        mInTangentStride = inTangent.mStride;
        mInTangentArray = ReadItems(inTangent, count, mManager);
    }
    if (outTangentSource) {
        mOutTangentStride = outTangent.mStride;
        mOutTangentArray = ReadItems(outTangent, count, mManager);
    }

    // A curve holds its keys in time order, one key per time.
    int refused = 0;
    // The time of the last key kept, not of the last key seen. Times 0, 5, 1, 2, 6 keep the keys
    // 0, 1 and 4: both 1 and 2 are measured against 5 and refused.
    KTime previous;
    for (int i = 0; i < count; ++i) {
        const double seconds = mInputArray[static_cast<size_t>(i)];
        KTime time;
        time.SetSecondDouble(seconds);
        // The finite test is needed besides the range test, because a comparison with NaN is
        // false. Times are compared as KTime, so two different seconds that convert to the same
        // KTime count as one time.
        if (!std::isfinite(seconds) || std::fabs(seconds * kTicksPerSecond) >= kLargestTicks ||
            (!mKeys.empty() && time <= previous)) {
            ++refused;
            continue;
        }
        // These are indices into the arrays, which keep the refused entries too. Code that walks
        // the usable keys has to go through mKeys.
        mKeys.push_back(i);
        previous = time;
    }
    if (refused > 0)
        Warn(KString("The animation element with ID ") + Quoted(*GetID()) + " has " + KString(refused) +
             " keys whose time is no number or not later than the key before: they are not read.");
}

KString AnimationElement::InterpolationOf(int key, int component) const
{
    if (mInterpolationArray.empty() || mInterpolationStride <= 0)
        return "LINEAR";
    // One name per key, or one per component of the key.
    const int place = component < mInterpolationStride ? component : 0;
    // With stride 3, the name for component 2 of key 4 is entry 4 * 3 + 2 = 14; with stride 1 all
    // components share entry 4.
    return mInterpolationArray[static_cast<size_t>(key) * mInterpolationStride + place];
}

// A cubic key describes the segment to its right: its own right slope and weight, and the left
// slope and weight of the key after it. That is why in-tangents are read from next while
// out-tangents are read from key.
void AnimationElement::ToCurve(KZelAnimCurve* curve, int component, double factor)
{
    const int count = static_cast<int>(mKeys.size());
    // Tested before the curve is touched, so a refused call leaves its old keys. The component
    // test also keeps the lookups in mOutputArray inside the key's own group.
    if (!curve || count == 0 || component < 0 || component >= mOutputStride)
        return;
    const auto value = [&](int key) { return mOutputArray[static_cast<size_t>(key) * mOutputStride + component]; };
    const auto time = [&](int key) { return mInputArray[static_cast<size_t>(key)]; };
    bool inPoints = false, outPoints = false;
    const int inPlace = TangentPlace(mInTangentStride, mOutputStride, component, inPoints);
    const int outPlace = TangentPlace(mOutTangentStride, mOutputStride, component, outPoints);
    const bool inTangents = !mInTangentArray.empty() && inPlace >= 0;
    const bool outTangents = !mOutTangentArray.empty() && outPlace >= 0;
    // Offset 0 is the plain number or the time of a control point, offset 1 the value of that
    // point. It may be called only when inTangents holds, as inPlace can be -1 otherwise.
    const auto inEntry = [&](int key, int offset) {
        return mInTangentArray[static_cast<size_t>(key) * mInTangentStride + inPlace + offset];
    };
    const auto outEntry = [&](int key, int offset) {
        return mOutTangentArray[static_cast<size_t>(key) * mOutTangentStride + outPlace + offset];
    };

    // Names already reported in this call, so that an unknown name on a thousand keys gives one
    // warning.
    std::set<KString> warned;
    // No return stands between this and KeyModifyEnd, so the pair stays matched; a new early exit
    // from the loop has to keep it so.
    curve->KeyModifyBegin();
    curve->KeyClear();
    curve->ResizeKeyBuffer(count);
    for (int position = 0; position < count; ++position) {
        const int key = mKeys[static_cast<size_t>(position)];
        const int next = position + 1 < count ? mKeys[static_cast<size_t>(position) + 1] : -1;
        KTime keyTime;
        keyTime.SetSecondDouble(time(key));
        const float keyValue = static_cast<float>(factor * value(key));
        KString name = InterpolationOf(key, component);
        if (name != "LINEAR" && name != "STEP" && name != "BEZIER" && name != "HERMITE") {
            if (warned.insert(name).second)
                Warn(KString("This interpolation type is not supported: ") + name + " It will be interpreted as BEZIER.");
            name = "BEZIER";
        }
        if (name == "LINEAR" || name == "STEP" || (!inTangents && !outTangents)) {
            // A BEZIER or HERMITE key without tangents on either side becomes cubic with automatic
            // slopes, as there is nothing to compute a slope from.
            const D::EInterpolationType type = name == "LINEAR" ? D::eKeyLinear
                                               : name == "STEP" ? D::eKeyStep
                                                                : D::eKeyCubic;
            curve->KeySet(position, keyTime, keyValue, type, D::eSlopeAuto, 0.0f, 0.0f, D::eWeightOff,
                          static_cast<float>(kThird), static_cast<float>(kThird), 0.0f, 0.0f);
            if (type == D::eKeyStep)
                curve->KeySetConstantMode(position, D::eStepHold);
            continue;
        }

        // The last key keeps these defaults: it has no segment after it, so both branches below
        // are passed by and it is stored with slopes 0, weights of one third and weighting off.
        double right = 0.0, nextLeft = 0.0, rightWeight = kThird, nextLeftWeight = kThird;
        int weighted = D::eWeightOff;
        const double dt = next >= 0 ? time(next) - time(key) : 0.0;
        if (next >= 0 && dt > 0.0 && name == "BEZIER") {
            // Arriving at a LINEAR key, the segment ends along the chord: from 2 to 6 over 2
            // seconds the slope is 2, whatever in-tangent the document holds.
            if (InterpolationOf(next, component) == "LINEAR") {
                nextLeft = factor * (value(next) - value(key)) / dt;
            } else if (inTangents) {
                if (!inPoints) {
                    // A plain number is taken as the value change over one third of the segment:
                    // 0.5 in a segment of 1.5 seconds gives the slope 0.5 / 0.5 = 1.
                    nextLeft = factor * inEntry(next, 0) / (dt * kThird);
                } else {
                    // The control point lies before the next key. With a key at 0 s and the next
                    // at 2 s with value 10, the point (1.5, 8) gives dx = 0.5, slope 2 / 0.5 = 4
                    // and weight 0.5 / 2 = 0.25. A point at the key's own time would mean dividing
                    // by zero, so slope and weight become 0.
                    const double dx = time(next) - inEntry(next, 0);
                    nextLeft = std::fabs(dx) < 2.220446049250313e-16 ? 0.0 : factor * (value(next) - inEntry(next, 1)) / dx;
                    nextLeftWeight = std::fabs(dx) < 2.220446049250313e-16 ? 0.0 : dx / dt;
                }
                weighted |= D::eWeightOnNextLeft;
            }
            if (outTangents) {
                if (!outPoints) {
                    right = factor * outEntry(key, 0) / (dt * kThird);
                } else {
                    // The mirror of the in-tangent, measured forward from the key: from (0, 0) the
                    // point (0.5, 1) in a segment of 2 seconds gives slope 2 and weight 0.25.
                    const double dx = outEntry(key, 0) - time(key);
                    right = std::fabs(dx) < 2.220446049250313e-16 ? 0.0 : factor * (outEntry(key, 1) - value(key)) / dx;
                    rightWeight = std::fabs(dx) < 2.220446049250313e-16 ? 0.0 : dx / dt;
                }
                weighted |= D::eWeightOnRight;
            }
        } else if (next >= 0 && dt > 0.0) {
            const double chord = factor * (value(next) - value(key)) / dt;
            if (inTangents) {
                nextLeft = chord * inEntry(next, 0);
                weighted |= D::eWeightOnNextLeft;
            }
            if (outTangents) {
                right = chord * outEntry(key, 0);
                weighted |= D::eWeightOnRight;
            }
        }
        // A slope that does not fit a float falls back to 0 and such a weight to one third, so
        // neither reaches the curve as infinity or NaN.
        curve->KeySet(position, keyTime, keyValue, D::eKeyCubic, D::eSlopeUser, Finite(right, 0.0),
                      Finite(nextLeft, 0.0), static_cast<D::EWeightedMode>(weighted), Finite(rightWeight, kThird),
                      Finite(nextLeftWeight, kThird), 0.0f, 0.0f);
    }
    curve->KeyModifyEnd();
}

bool AnimationElement::ToTransformCurves(KZelNode* node, KZelAnimLayer* layer, double factor)
{
    const int count = static_cast<int>(mKeys.size());
    if (!node || !layer || mOutputStride != 16 || count == 0)
        return false;
    KZelTypedProperty<zelVectorTemplate3<double>>* properties[3] = {&node->LclTranslation, &node->LclRotation, &node->LclScaling};
    static const char* const kChannels[3] = {"X", "Y", "Z"};
    KZelAnimCurve* curves[9] = {};
    for (int i = 0; i < 9; ++i) {
        // i / 3 picks the property and i % 3 the axis, so 5 is rotation Z. All nine curves are
        // fetched before the first is cleared, so a failure here leaves their keys in place.
        curves[i] = properties[i / 3]->GetCurve<KZelAnimCurve>(layer, kChannels[i % 3], true);
        if (!curves[i])
            return false;
    }
    for (KZelAnimCurve* curve : curves) {
        curve->KeyModifyBegin();
        curve->KeyClear();
        curve->ResizeKeyBuffer(count);
    }
    for (int position = 0; position < count; ++position) {
        const int key = mKeys[static_cast<size_t>(position)];
        // The sixteen values are listed row by row: key 2, row 1, column 3 is entry 2 * 16 + 1 * 4
        // + 3 = 39.
        KZelXMatrix stored;
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                stored.Double44()[row][column] = mOutputArray[static_cast<size_t>(key) * 16 + row * 4 + column];
        // The document's matrix keeps its translation in the last column.
        const KZelXMatrix matrix = stored.Transpose();
        const KZelVector4 parts[3] = {matrix.GetT(), matrix.GetR(), matrix.GetS()};
        KTime time;
        time.SetSecondDouble(mInputArray[static_cast<size_t>(key)]);
        for (int i = 0; i < 9; ++i) {
            // The parts stand in the order of properties, so i / 3 serves both. The factor applies
            // to translations alone; rotations and scalings have no unit of length.
            const double scaled = parts[i / 3][i % 3] * (i < 3 ? factor : 1.0);
            // The document's interpolation names and tangents play no part here: matrix keys
            // become linear keys.
            curves[i]->KeySet(position, time, static_cast<float>(scaled), D::eKeyLinear, D::eSlopeAuto, 0.0f, 0.0f,
                              D::eWeightOff, static_cast<float>(kThird), static_cast<float>(kThird), 0.0f, 0.0f);
        }
    }
    for (KZelAnimCurve* curve : curves)
        curve->KeyModifyEnd();
    return true;
}

void AnimationElement::FromCurve(KZelAnimCurve* curve, double factor)
{
    const int count = curve ? curve->KeyGetCount() : 0;
    mKeyCount = count;
    mOutputStride = mInterpolationStride = 1;
    mInTangentStride = mOutTangentStride = 0;
    mInputArray.assign(static_cast<size_t>(count), 0.0);
    mOutputArray.assign(static_cast<size_t>(count), 0.0);
    mInterpolationArray.assign(static_cast<size_t>(count), KString());
    mInTangentArray.clear();
    mOutTangentArray.clear();
    mKeys.clear();
    bool cubic = false;
    for (int i = 0; i < count; ++i) {
        mKeys.push_back(i);
        mInputArray[static_cast<size_t>(i)] = curve->KeyGetTime(i).GetSecondDouble();
        // Divides where ToCurve multiplies, so factor must not be 0.
        mOutputArray[static_cast<size_t>(i)] = curve->KeyGetValue(i) / factor;
        const D::EInterpolationType type = curve->KeyGetInterpolation(i);
        // Curves hold only these three; anything else is written linear so that every
        // source keeps one entry per key.
        mInterpolationArray[static_cast<size_t>(i)] = type == D::eKeyStep ? "STEP" : type == D::eKeyCubic ? "BEZIER" : "LINEAR";
        cubic = cubic || type == D::eKeyCubic;
    }
    // Without a cubic key the tangent arrays stay empty, and ToCOLLADA then writes no tangent
    // sources.
    if (!cubic)
        return;
    // Pairs of time and value, held for all keys once one is cubic, so that the tangent sources
    // have as many entries as the times.
    mInTangentArray.assign(static_cast<size_t>(count) * 2, 0.0);
    mOutTangentArray.assign(static_cast<size_t>(count) * 2, 0.0);
    for (int i = 0; i < count; ++i) {
        const double t = mInputArray[static_cast<size_t>(i)];
        const double v = mOutputArray[static_cast<size_t>(i)];
        if (i > 0) {
            // Turns slope and weight back into a control point, undoing the steps of ToCurve: a
            // key at 2 s with value 10, dt = 2, weight 0.25, slope 4 and factor 1 gives the time 2
            // - 0.25 * 2 = 1.5 and the value 10 - 4 * 2 * 0.25 = 8.
            const double dt = t - mInputArray[static_cast<size_t>(i) - 1];
            const double w = curve->KeyGetLeftTangentWeight(i);
            const double d = curve->KeyGetLeftDerivative(i);
            mInTangentArray[static_cast<size_t>(i) * 2] = t - w * dt;
            mInTangentArray[static_cast<size_t>(i) * 2 + 1] = v - (d / factor) * dt * w;
        }
        if (i + 1 < count) {
            const double dt = mInputArray[static_cast<size_t>(i) + 1] - t;
            const double w = curve->KeyGetRightTangentWeight(i);
            const double d = curve->KeyGetRightDerivative(i);
            mOutTangentArray[static_cast<size_t>(i) * 2] = t + w * dt;
            mOutTangentArray[static_cast<size_t>(i) * 2 + 1] = v + (d / factor) * dt * w;
        }
    }
}

// Writes the sources, then the sampler that names them by semantic, then the channel that ties the
// sampler to its target. Values and names are written with stride 1 and tangents with stride 2,
// the layout FromCurve produces.
xmlNode* AnimationElement::ToCOLLADA(xmlNode* parent, const char* nodeName, const char* target, const IdClaim& claim)
{
    if (!parent)
        return nullptr;
    // claim may answer another id than the one wanted, so the references below use the ids it
    // returned.
    const auto id = [&claim](const KString& wanted) { return claim ? claim(wanted) : wanted; };
    xmlNode* animation = AppendChildElement(parent, "animation");
    // For node Cube and target translate.X the ids start with Cube-translate.X, as in
    // Cube-translate.X-input, while the channel's target reads Cube/translate.X.
    const KString base = KString(nodeName) + "-" + target;
    struct Input
    {
        const char* mSemantic;
        KString mSource;
    };
    std::vector<Input> inputs;
    const int count = mKeyCount;
    const KString input = id(base + "-input");
    AddSourceElement(animation, input, mInputArray.data(), count, 1);
    const KString output = id(base + "-output");
    AddSourceElement(animation, output, mOutputArray.data(), count, 1);
    const KString interpolation = id(base + "-interpolation");
    AddSourceElement(animation, interpolation, mInterpolationArray.data(), count, 1);
    inputs.push_back({"INPUT", input});
    inputs.push_back({"OUTPUT", output});
    inputs.push_back({"INTERPOLATION", interpolation});
    if (!mInTangentArray.empty()) {
        const KString inTangent = id(base + "-intan");
        AddSourceElement(animation, inTangent, mInTangentArray.data(), count, 2);
        inputs.push_back({"IN_TANGENT", inTangent});
    }
    if (!mOutTangentArray.empty()) {
        const KString outTangent = id(base + "-outtan");
        AddSourceElement(animation, outTangent, mOutTangentArray.data(), count, 2);
        inputs.push_back({"OUT_TANGENT", outTangent});
    }
    const KString samplerId = id(base);
    xmlNode* sampler = AppendChildElement(animation, "sampler");
    AppendAttribute(sampler, "id", samplerId);
    for (const Input& entry : inputs) {
        xmlNode* element = AppendChildElement(sampler, "input");
        AppendAttribute(element, "semantic", entry.mSemantic);
        AppendAttribute(element, "source", MakeURI(entry.mSource));
    }
    xmlNode* channel = AppendChildElement(animation, "channel");
    AppendAttribute(channel, "source", MakeURI(samplerId));
    AppendAttribute(channel, "target", KString(nodeName) + "/" + target);
    return animation;
}

} // namespace ZEL_COLLADA
} // namespace zelsdk_2012_0
