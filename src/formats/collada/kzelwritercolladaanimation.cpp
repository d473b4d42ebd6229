// The Collada writer's animations: node transforms as keyed curves or sampled matrices, and
// the keyed curves of visibility, lights, cameras and blend-shape weights.

#include "formats/collada/kzelwritercollada.h"

#include "animation/kfcurve.h"
#include "animation/kzelanimcurve.h"
#include "core/kstringlist.h"
#include "core/kzelsceneutility.h"
#include "formats/collada/zelcolladaanimation.h"
#include "formats/collada/zelcolladabuilders.h"
#include "formats/collada/zelcolladautils.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelgeometry.h"
#include "math/kzelxmatrix.h"
#include "scene/kzelcamera.h"
#include "scene/kzellight.h"
#include "scene/kzelnode.h"

#include <cmath>
#include <vector>

namespace zelsdk_2012_0 {

using namespace ZEL_COLLADA;

namespace {

// Turns the keyed animation of a node tree into Collada "animation" elements. The walk picks nodes
// with something animated and hands each to ExportNodeAnimation, which collects its results in two
// detached elements and moves them into the animation library only when they hold something.
// Transforms go out either as one animation per curve or, in the single-matrix form, as a sampled
// local matrix; the other curves pass through ExportCurveAnimation. The members mAnimLayer and
// mAnimStack decide which curves and what time span are read, so they must be chosen first.
// ClaimId keeps ids unique, and mAnimatedTargets stops curves of a shared light or camera from
// being written twice.
typedef KZelAnimCurveDef D;

// libxml2 takes unsigned characters, so this only reinterprets the pointer. Nothing is copied, and
// the text must outlive the call it is passed to.
const xmlChar* Xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// Builds the parameter names of a source from literals, so that a call can give them in place.
KStringList Names(std::initializer_list<const char*> names)
{
    KStringList list;
    for (const char* name : names)
        list.Add(name);
    return list;
}

// The sampler and channel of an animation whose sources are written.
void AppendSampler(xmlNode* animation, const KString& samplerId, const KString& target,
                   std::initializer_list<std::pair<const char*, KString>> inputs)
{
    // The sampler has to come before the channel, and both after the sources, because Collada
    // fixes the order of an animation's children. The channel refers to the sampler by URI,
    // whereas its target is a plain path such as "node/visibility".
    xmlNode* sampler = AppendChildElement(animation, "sampler");
    AppendAttribute(sampler, "id", samplerId);
    for (const auto& input : inputs)
        AddInput(sampler, input.first, input.second.Buffer(), -1, -1);
    xmlNode* channel = AppendChildElement(animation, "channel");
    AppendAttribute(channel, "source", MakeURI(samplerId));
    AppendAttribute(channel, "target", target);
}

// Whether any blend-shape channel of the node's geometry is animated.
bool HasAnimatedShapes(KZelNodeAttribute* attribute)
{
    // The type test must come before the cast below: only a mesh attribute is treated as a
    // geometry with deformers, and a null attribute ends here.
    if (!attribute || attribute->GetAttributeType() != KZelNodeAttribute::eAttributeMesh)
        return false;
    KZelGeometry* geometry = static_cast<KZelGeometry*>(attribute);
    for (int b = 0; b < geometry->GetDeformerCount(KZelDeformer::eBlendShape); ++b) {
        KZelBlendShape* blendShape = static_cast<KZelBlendShape*>(geometry->GetDeformer(b, KZelDeformer::eBlendShape));
        for (int c = 0; blendShape && c < blendShape->GetBlendShapeChannelCount(); ++c)
            if (IsAnimated(blendShape->GetBlendShapeChannel(c)))
                return true;
    }
    return false;
}

} // namespace

// A null node writes nothing and still answers true. Nodes without animation are passed over, but
// their children are visited all the same.
bool KZelWriterCollada::ExportAnimationRecursive(KZelNode* node)
{
    // Depth first with a stack of its own: a scene may be deeper than the call stack allows.
    std::vector<KZelNode*> pending;
    if (node)
        pending.push_back(node);
    while (!pending.empty()) {
        KZelNode* current = pending.back();
        pending.pop_back();
        KZelNodeAttribute* attribute = current->GetNodeAttribute();
        if (IsAnimated(current) || IsAnimated(attribute) || HasAnimatedShapes(attribute))
            ExportNodeAnimation(current);
        // Children are pushed last to first because the stack pops the newest entry. With children
        // A and B, B is pushed before A, so A and its whole subtree are written before B.
        for (int i = current->GetChildCount() - 1; i >= 0; --i)
            pending.push_back(current->GetChild(i));
    }
    return true;
}

// Both containers stay outside the document while they are filled, so a node whose curves all turn
// out too short leaves no trace in it. From there on, each path must either hand the containers'
// contents to the library or free them.
void KZelWriterCollada::ExportNodeAnimation(KZelNode* node)
{
    const KString name = WrittenName(node);
    // The root node has no element: its animations keep its name.
    KString nodeId = GetObjectId(node);
    if (nodeId.IsEmpty())
        nodeId = name;
    // The node's own animation element, and the transform channels that follow it in the
    // library; each is put in the document only when it holds something, since an empty
    // animation is no valid one.
    xmlNode* element = xmlNewNode(nullptr, Xml("animation"));
    // This element is only a holder for the transform animations. Its children are moved out at
    // the end and it is freed itself, so it never appears in the document.
    xmlNode* channels = xmlNewNode(nullptr, Xml("animations"));
    // Either allocation can fail alone; xmlFreeNode accepts null, so both can be freed without
    // testing which one succeeded.
    if (!element || !channels) {
        xmlFreeNode(element);
        xmlFreeNode(channels);
        return;
    }
    // Hands this writer's ClaimId to the animation builder, so that ids made there share one set
    // with those made here and cannot collide with them.
    const AnimationElement::IdClaim claim = [this](const KString& wanted) { return ClaimId(wanted); };

    if (!mSingleMatrix) {
        struct Row
        {
            KZelTypedProperty<zelVectorTemplate3<double>>* mProperty;
            const char* mChannel;
            const char* mTarget;
        };
        // Each row pairs a property's channel with the target it drives, in Collada's form of a
        // sid and a member. The targets hold only as long as the node's transform elements carry
        // these sids, so a change to one side needs the same change to the other.
        const Row rows[] = {
            {&node->LclTranslation, "X", "translate.X"}, {&node->LclTranslation, "Y", "translate.Y"},
            {&node->LclTranslation, "Z", "translate.Z"}, {&node->LclRotation, "X", "rotateX.ANGLE"},
            {&node->LclRotation, "Y", "rotateY.ANGLE"},  {&node->LclRotation, "Z", "rotateZ.ANGLE"},
            {&node->LclScaling, "X", "scale.X"},         {&node->LclScaling, "Y", "scale.Y"},
            {&node->LclScaling, "Z", "scale.Z"},
        };
        for (const Row& row : rows) {
            KZelAnimCurve* curve = row.mProperty->GetCurve<KZelAnimCurve>(mAnimLayer, row.mChannel, false);
            // Same limit of two keys as in ExportCurveAnimation; these curves do not pass through
            // that method, so the test is repeated here.
            if (!curve || curve->KeyGetCount() < 2)
                continue;
            AnimationElement animation;
            animation.FromCurve(curve, 1.0);
            animation.ToCOLLADA(channels, nodeId.Buffer(), row.mTarget, claim);
        }
    } else if (IsTranslationAnimated(node) || IsRotationAnimated(node) || IsScalingAnimated(node)) {
        // One matrix replaces all nine channels, so it is written once if any of translation,
        // rotation or scaling is animated.
        ExportSampledMatrix(element, node, nodeId);
    }

    // The curve may be null here and in the calls below: ExportCurveAnimation counts a null curve
    // as having no keys and writes nothing.
    ExportCurveAnimation(element, node->Visibility.GetCurve<KZelAnimCurve>(mAnimLayer, nullptr, false),
                         nodeId + "-visibility", "", nodeId + "/visibility", false);
    KZelNodeAttribute* attribute = node->GetNodeAttribute();
    // The -1 stands for a node without attribute, so that the branches below, which cast the
    // attribute, are not entered with a null pointer.
    const int type = attribute ? attribute->GetAttributeType() : -1;
    if (type == KZelNodeAttribute::eAttributeLight) {
        KZelLight* light = static_cast<KZelLight*>(attribute);
        const KString id = GetObjectId(light);
        // The colour curves are looked up by X, Y and Z but written as R, G and B. For a light
        // with id "lamp", the Y curve takes the base "lamp-color", the member "G" and the target
        // "lamp/color.G".
        static const char* const kChannels[3][2] = {{"X", "R"}, {"Y", "G"}, {"Z", "B"}};
        for (const auto& channel : kChannels)
            ExportCurveAnimation(element, light->Color.GetCurve<KZelAnimCurve>(mAnimLayer, channel[0], false),
                                 id + "-color", channel[1], id + "/color." + channel[1], false);
        // Intensity is held in per cent, so a key of 50 is written as 0.5.
        ExportCurveAnimation(element, light->Intensity.GetCurve<KZelAnimCurve>(mAnimLayer, nullptr, false),
                             id + "-intensity", "", id + "/intensity", true);
        // Only a spot light's element holds the angle.
        if (light->LightType.Get() == KZelLight::eSpotLight)
            ExportCurveAnimation(element, light->ConeAngle.GetCurve<KZelAnimCurve>(mAnimLayer, nullptr, false),
                                 id + "-angle", "", id + "/angle", false);
    } else if (type == KZelNodeAttribute::eAttributeCamera) {
        KZelCamera* camera = static_cast<KZelCamera*>(attribute);
        const KString id = GetObjectId(camera);
        // The angle's name serves both as part of the ids and as the last part of the target: for
        // a camera "cam" and "xfov", the base is "cam-xfov" and the target "cam/xfov".
        auto write = [&](KZelAnimCurve* curve, const char* angle) {
            ExportCurveAnimation(element, curve, id + "-" + angle, "", id + "/" + angle, false);
        };
        // The curves go to the angle the camera element holds (see ExportCamera).
        if (camera->ProjectionType.Get() != KZelCamera::eORTHOGONAL) {
            switch (camera->GetApertureMode()) {
            case KZelCamera::eHORIZONTAL_AND_VERTICAL:
                write(camera->FieldOfViewX.GetCurve<KZelAnimCurve>(mAnimLayer, nullptr, false), "xfov");
                write(camera->FieldOfViewY.GetCurve<KZelAnimCurve>(mAnimLayer, nullptr, false), "yfov");
                break;
            case KZelCamera::eVERTICAL:
                write(camera->FieldOfView.GetCurve<KZelAnimCurve>(mAnimLayer, nullptr, false), "yfov");
                break;
            case KZelCamera::eFOCAL_LENGTH: {
                KZelAnimCurve* focal = camera->FocalLength.GetCurve<KZelAnimCurve>(mAnimLayer, nullptr, false);
                // The temporary curve is made only when the focal length has enough keys to be
                // written, which also keeps the warning from appearing for a curve that would be
                // dropped.
                KZelAnimCurve* converted =
                    focal && focal->KeyGetCount() >= 2 ? KZelAnimCurve::Create(mManager, "tmpFOV") : nullptr;
                if (converted) {
                    ConvertFocalLengthCurve(converted, focal, camera);
                    AddNotificationWarning("Camera Focal Length converted to Field Of View");
                    write(converted, "xfov");
                    // The curve can go at once, because ExportCurveAnimation has already read its
                    // keys into arrays of its own.
                    converted->Destroy();
                }
                break;
            }
            default:
                write(camera->FieldOfView.GetCurve<KZelAnimCurve>(mAnimLayer, nullptr, false), "xfov");
                break;
            }
        }
    } else if (type == KZelNodeAttribute::eAttributeMesh) {
        KZelGeometry* geometry = static_cast<KZelGeometry*>(attribute);
        for (int b = 0; b < geometry->GetDeformerCount(KZelDeformer::eBlendShape); ++b) {
            KZelBlendShape* blendShape =
                static_cast<KZelBlendShape*>(geometry->GetDeformer(b, KZelDeformer::eBlendShape));
            for (int c = 0; blendShape && c < blendShape->GetBlendShapeChannelCount(); ++c) {
                const auto target = mMorphWeightTargets.find(blendShape->GetBlendShapeChannel(c));
                // A channel without an entry has no weight in a written morph, so there is nothing
                // its animation could aim at.
                if (target == mMorphWeightTargets.end())
                    continue;
                // Collada addresses one weight by its index in the weights of the morph.
                const int open = target->second.Find("(");
                // The base of the ids is the target up to its opening parenthesis, so the index
                // stays out of them; this relies on each stored target having one. Channels of one
                // morph then share a base and are told apart by the member, for example
                // "Weight_0_2" for channel 2 of blend shape 0. Weights are in per cent: 100
                // becomes 1.
                ExportCurveAnimation(element, geometry->GetShapeChannel(b, c, mAnimLayer, false),
                                     target->second.Left(static_cast<size_t>(open)),
                                     KString("Weight_") + KString(b) + "_" + KString(c), target->second, true);
            }
        }
    }

    // Both answers are taken before anything moves, and the library is asked for only if one is
    // true, since GetLibrary creates the element on first use.
    const bool own = element->children != nullptr;
    const bool transforms = channels->children != nullptr;
    if (own || transforms) {
        xmlNode* library = GetLibrary(eLibraryAnimations);
        if (own) {
            xmlNewProp(element, Xml("id"), Xml(ClaimId(name + "-anim").Buffer()));
            xmlNewProp(element, Xml("name"), Xml(name.Buffer()));
            xmlAddChild(library, element);
            // The library owns the element now. Clearing the pointer keeps the xmlFreeNode below
            // from freeing a node that is part of the document.
            element = nullptr;
        }
        // Takes the first child until none is left. Unlinking changes the list, so the loop reads
        // the head anew each time rather than following sibling pointers; the order of the
        // children is kept.
        while (xmlNode* child = channels->children) {
            xmlUnlinkNode(child);
            xmlAddChild(library, child);
        }
    }
    xmlFreeNode(element);
    xmlFreeNode(channels);
}

bool KZelWriterCollada::ExportCurveAnimation(xmlNode* parent, KZelAnimCurve* curve, const KString& base,
                                             const KString& member, const KString& target, bool percent)
{
    const int count = curve ? curve->KeyGetCount() : 0;
    // The order of the two tests matters: a curve with too few keys must not enter its target in
    // mAnimatedTargets, or a later usable curve for that target would be refused.
    if (count < 2 || !mAnimatedTargets.insert(target).second)
        return false;
    const double scale = percent ? 0.01 : 1.0;
    KArrayTemplate<double> times, values, inTangents, outTangents;
    KStringList interpolations;
    // All times are gathered first because the right tangent of a key needs the time of the key
    // after it.
    for (int i = 0; i < count; ++i)
        times.Add(curve->KeyGetTime(i).GetSecondDouble());
    for (int i = 0; i < count; ++i) {
        values.Add(curve->KeyGetValue(i) * scale);
        // A tangent is written as the change in value over its part of the interval: slope times
        // weight times the seconds to the neighbouring key. A slope of 30 per second with weight
        // 0.5 and keys 2 seconds apart gives 30, or 0.3 for a per-cent curve. The first key has no
        // left neighbour and the last no right one, so they get 0 there, which also keeps the
        // index within the array.
        inTangents.Add(i == 0 ? 0.0
                              : curve->KeyGetLeftDerivative(i) * curve->KeyGetLeftTangentWeight(i) *
                                    (times[i] - times[i - 1]) * scale);
        outTangents.Add(i + 1 == count ? 0.0
                                       : curve->KeyGetRightDerivative(i) * curve->KeyGetRightTangentWeight(i) *
                                             (times[i + 1] - times[i]) * scale);
        // Curves hold only these three; anything else is written linear so that every source
        // keeps one entry per key.
        const D::EInterpolationType type = curve->KeyGetInterpolation(i);
        interpolations.Add(type == D::eKeyStep ? "STEP" : type == D::eKeyCubic ? "BEZIER" : "LINEAR");
    }
    xmlNode* animation = AppendChildElement(parent, "animation");
    // ClaimId may add a suffix, so the sources and the sampler's inputs must both use the returned
    // ids and not the wanted ones.
    const KString input = ClaimId(base + "-animation-input" + member);
    const KString output = ClaimId(base + "-animation-output" + member);
    const KString inTangent = ClaimId(base + "-animation-intan" + member);
    const KString outTangent = ClaimId(base + "-animation-outtan" + member);
    const KString interpolation = ClaimId(base + "-animation-interpolation" + member);
    const KStringList valueNames = Names({member.Buffer()});
    AddDoubleSource(animation, input, Names({"TIME"}), times, true);
    AddDoubleSource(animation, output, valueNames, values, true);
    AddDoubleSource(animation, inTangent, valueNames, inTangents, true);
    AddDoubleSource(animation, outTangent, valueNames, outTangents, true);
    AddNameSource(animation, interpolation, interpolations, "name", true);
    AppendSampler(animation, ClaimId(base + "-animation" + member), target,
                  {{"INPUT", input},
                   {"OUTPUT", output},
                   {"IN_TANGENT", inTangent},
                   {"OUT_TANGENT", outTangent},
                   {"INTERPOLATION", interpolation}});
    return true;
}

// Samples run from the start of the node's animation to its end in equal steps, with the last step
// shortened if needed so that the end itself is always sampled.
void KZelWriterCollada::ExportSampledMatrix(xmlNode* parent, KZelNode* node, const KString& nodeId)
{
    const KString target = nodeId + "/matrix";
    // The span begins inverted, with its start after its stop, so one that is never filled in is
    // caught by the comparison below. The target is claimed last, so a node without a usable
    // interval does not use it up.
    KTimeSpan span(kTimeInfinite, KTime(kTimeMinusInfinite.Get() + 1));
    if (!node->GetAnimationInterval(span, mAnimStack, 0) || span.GetStart() > span.GetStop() ||
        !mAnimatedTargets.insert(target).second)
        return;
    const int64_t start = span.GetStart().Get();
    // The subtraction is done unsigned because the distance between two far-apart 64-bit times can
    // exceed the signed range.
    const uint64_t length = static_cast<uint64_t>(span.GetStop().Get()) - static_cast<uint64_t>(start);
    // A period of zero or less becomes 1, since it is used as a divisor below.
    uint64_t period = mSamplingPeriod.Get() > 0 ? static_cast<uint64_t>(mSamplingPeriod.Get()) : 1;
    const uint64_t most = static_cast<uint64_t>(mMaxSampledMatrices);
    // One sample per period begun before the stop, and one on the stop: the last key's pose.
    if (length / period + (length % period != 0 ? 1 : 0) >= most) {
        // Evenly over the whole span rather than cut short.
        period = length / (most - 1) + (length % (most - 1) != 0 ? 1 : 0);
        AddNotificationWarning(KString("The animation of node ") + node->GetName() + " is sampled " +
                               KString(mMaxSampledMatrices) + " times, fewer than the export frame rate asks.");
    }

    KArrayTemplate<double> times;
    KArrayTemplate<KZelXMatrix> matrices;
    KStringList interpolations;
    KZelNode* parentNode = node->GetParent();
    const auto sample = [&](uint64_t offset) {
        const KTime time(static_cast<int64_t>(static_cast<uint64_t>(start) + offset));
        times.Add(time.GetSecondDouble());
        interpolations.Add("LINEAR");
        const KZelXMatrix global = node->EvaluateGlobalTransform(time, KZelNode::eDestinationPivot, false, false);
        // The local matrix is the inverse of the parent's global matrix times the node's own, in
        // that order. The parent is evaluated at the same time for every sample, since it may be
        // moving too; a node without parent uses its global matrix as it is.
        matrices.Add(parentNode ? parentNode->EvaluateGlobalTransform(time, KZelNode::eDestinationPivot, false, false)
                                          .Inverse() *
                                      global
                                : global);
    };
    // The remaining distance is compared before the period is added, so the offset cannot wrap
    // around. The loop stops short of the end, which the call after it samples exactly once; a
    // span of length zero gives that single sample.
    for (uint64_t offset = 0; offset < length; offset = length - offset > period ? offset + period : length)
        sample(offset);
    sample(length);

    const KString name = WrittenName(node);
    xmlNode* animation = AppendChildElement(parent, "animation");
    // These ids derive from the node's written name, while the target uses its id. Two nodes of
    // the same name still get distinct ids through ClaimId.
    const KString input = ClaimId(name + "-Matrix-animation-input");
    const KString output = ClaimId(name + "-Matrix-animation-output-transform");
    const KString interpolation = ClaimId(name + "-Interpolations");
    AddDoubleSource(animation, input, Names({"TIME"}), times, true);
    AddMatrixSource(animation, output, matrices);
    AddNameSource(animation, interpolation, interpolations, "name", true);
    AppendSampler(animation, ClaimId(name + "-Matrix-animation-transform"), target,
                  {{"INPUT", input}, {"OUTPUT", output}, {"INTERPOLATION", interpolation}});
}

// The angle does not follow the focal length linearly, so slopes cannot be copied or scaled by a
// constant. Each key's value is converted, and user-set cubic slopes are worked out anew from
// converted values.
void KZelWriterCollada::ConvertFocalLengthCurve(KZelAnimCurve* fieldOfView, KZelAnimCurve* focalLength,
                                                KZelCamera* camera)
{
    if (!fieldOfView || !focalLength || !camera)
        return;
    const auto angle = [camera](double focal) { return camera->ComputeFieldOfView(focal); };
    KFCurve* source = focalLength->GetKFCurve();
    KFCurve* destination = fieldOfView->GetKFCurve();
    // Converts the value the curve itself holds, apart from its keys.
    if (source && destination)
        destination->SetValue(static_cast<float>(angle(source->GetValue())));
    const int count = focalLength->KeyGetCount();
    for (int i = 0; i < count; ++i) {
        const KTime time = focalLength->KeyGetTime(i);
        const double value = focalLength->KeyGetValue(i);
        int last = 0;
        const int index = fieldOfView->KeyAdd(time, &last);
        // A key that could not be added is left out, and the remaining ones are still converted.
        if (index < 0)
            continue;
        fieldOfView->KeySetValue(index, static_cast<float>(angle(value)));
        fieldOfView->KeySetInterpolation(index, focalLength->KeyGetInterpolation(i));
        // Only cubic keys with user-set slopes have their derivatives set here; for other keys the
        // value and the interpolation are all that is carried over.
        if (focalLength->KeyGetInterpolation(i) != D::eKeyCubic ||
            !(focalLength->KeyGetTangentMode(i, false) & D::eSlopeUser))
            continue;
        const double t = time.GetSecondDouble();
        if (i + 1 < count) {
            const double dt = focalLength->KeyGetTime(i + 1).GetSecondDouble() - t;
            // The length in seconds of the right tangent's handle, taken as the difference of two
            // times so that it is the step left after rounding. It can be 0, for a weight of 0 for
            // instance, and is then skipped because it is a divisor.
            const double j = (t + focalLength->KeyGetRightTangentWeight(i) * dt) - t;
            if (j != 0.0)
                fieldOfView->KeySetRightDerivative(
                    index, static_cast<float>(
                               (angle(value + j * focalLength->KeyGetRightDerivative(i)) - angle(value)) / j));
        }
        if (i > 0) {
            const double dt = t - focalLength->KeyGetTime(i - 1).GetSecondDouble();
            const double j = t - (t - focalLength->KeyGetLeftTangentWeight(i) * dt);
            if (j != 0.0)
                fieldOfView->KeySetLeftDerivative(
                    index, static_cast<float>((angle(value) - angle(value - j * focalLength->KeyGetLeftDerivative(i))) / j));
        }
    }
}

} // namespace zelsdk_2012_0
