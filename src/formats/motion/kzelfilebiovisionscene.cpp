// A BVH hierarchy made into a skeleton in a scene, and its frame lines made into keys.

#include "formats/motion/kzelfilebiovision.h"

#include "animation/kfcurve.h"
#include "core/kstring.h"
#include "core/kzelmemoryallocator.h"
#include "formats/motion/kzelmotionoptions.h"
#include "formats/motion/kzelmotionscene.h"
#include "io/kzeliosettings.h"
#include "math/kgekernels.h"
#include "math/kgetransformutils.h"
#include "math/kgevector.h"
#include "math/kmeuler.h"
#include "scene/kzellimitsutilities.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <cmath>

namespace zelsdk_2012_0 {

namespace {

// Turns the joint records of a parsed BVH file into limb nodes with animation curves, then reads
// the frame lines into keys on those curves. CreateNodes has to run before ReadFrames, since it
// fills the node and curve pointers of each joint. For every frame, ReadFrames hands each joint
// its slice of the line; ApplyChannels turns the slice into a translation and X-Y-Z angles, and
// SetFrameKeys writes them at the frame's time. The curve array of a joint holds translation first
// and rotation from index 3.
enum ECurve
{
    eTranslationX = 0,
    eRotationX = 3
};

const int kPositionChannels = 3;

zelVectorTemplate3<double> Triple(const double* v) { return zelVectorTemplate3<double>(v[0], v[1], v[2]); }

/// The rotation limits that point a joint at its only child: the X axis turned onto the
/// child's offset.
void SetBoneLimits(KBVHJoint& joint)
{
    // Works on the limits of the joint's node, so mNode must be set. The offsets of the children
    // are already known, because the whole hierarchy is read before any node is made.
    KZelLimitsUtilities limits(&joint.mNode->GetLimits());
    limits.SetAuto(KZelLimitsUtilities::eLimitTranslation, false);
    limits.SetDefault(KZelLimitsUtilities::eLimitTranslation, joint.mOffset);
    if (joint.mEndSite) {
        limits.SetAuto(KZelLimitsUtilities::eLimitRotation, false);
        return;
    }
    // With several children there is no single direction to point at, so the rotation limits are
    // left as they are.
    if (joint.mChildren.GetCount() != 1)
        return;
    const KZelVector4& child = joint.mChildren[0]->mOffset;
    const double length = std::sqrt(child[0] * child[0] + child[1] * child[1] + child[2] * child[2]);
    // Guards the division below: a child at the same place gives no direction. The negated test
    // also stops a NaN length. A child at (0, 3, 4) has length 5 and gives the direction (0, 0.6,
    // 0.8).
    if (!(length > 0.0))
        return;
    KgeQuaternion q;
    KgeSetQuaternion(q, KgeTVector(child[0] / length, child[1] / length, child[2] / length));
    // A scalar part of 0 means a half turn. It is set to the half turn about Z, which takes the X
    // axis to negative X.
    if (std::fabs(q[3]) < 1e-9)
        q = KgeQuaternion(0.0, 0.0, 1.0, 0.0);
    double m[16];
    KgeMatrixIdentity(m);
    KgeQuaternionToRMatrix(m, q);
    double e[3];
    KgeRMatrixToEulerXYZ(e, m);
    const KZelVector4 angles(e[0], e[1], e[2], 0.0);
    limits.SetAuto(KZelLimitsUtilities::eLimitRotation, false);
    limits.SetDefault(KZelLimitsUtilities::eLimitRotation, angles);
    limits.SetRotationAxis(angles);
    limits.SetRotationType(KZelLimitsUtilities::eRotationSpheric);
    limits.SetMin(KZelLimitsUtilities::eLimitRotation, KZelVector4(-180.0, -150.0, -150.0, 0.0));
    limits.SetMax(KZelLimitsUtilities::eLimitRotation, KZelVector4(180.0, 150.0, 150.0, 0.0));
}

} // namespace

// ---------------------------------------------------------------------------------------
// Joints

void KBVHJoint::ApplyChannels(const double* values)
{
    mTranslation = mOffset;
    double m[16];
    KgeMatrixIdentity(m);
    for (int k = 0; k < mChannelCount; ++k) {
        const int code = mChannels[k];
        const double v = values[k];
        if (code < kPositionChannels) {
            // A position channel replaces that component of the offset instead of adding to it;
            // components without a channel keep the offset.
            mTranslation[code] = v;
            continue;
        }
        double r[16];
        KgeMatrixIdentity(r);
        // Each rotation channel becomes a matrix of its own with the other two angles at 0, so
        // code 4 with value 30 gives (0, 30, 0). Multiplying them one by one keeps the order of
        // the file, which a single X-Y-Z conversion would lose.
        const double angles[3] = {code == 3 ? v : 0.0, code == 4 ? v : 0.0, code == 5 ? v : 0.0};
        KgeEulerXYZToRMatrix(r, angles);
        KgeRMatrixMult(m, m, r);
    }
    KgeRMatrixToEulerXYZ(mRotation, m);
}

void KBVHJoint::SetFrameKeys(int index, KTime time)
{
    if (mChannelCount == 6) {
        for (int i = 0; i < 3; ++i)
            motionscene::SetKey(mCurves[eTranslationX + i], index, time, mTranslation[i]);
    }
    // The same rotation can be written with different angles. After 179 degrees, a value of -179
    // is better keyed as 181, or the curve would swing back through almost a full turn. Frame 0
    // has nothing to compare with.
    if (index > 0)
        KmEulerClosest(mRotation, mRotation, mPreviousRotation, KmEulerAxis[0]);
    for (int i = 0; i < 3; ++i) {
        // The adjusted angle is kept, not the one from the matrix, so a joint that goes on turning
        // can pass 180 degrees. Frames must therefore come in order.
        mPreviousRotation[i] = mRotation[i];
        motionscene::SetKey(mCurves[eRotationX + i], index, time, mRotation[i]);
    }
}

// ---------------------------------------------------------------------------------------
// Scene

bool KZelFileBiovision::CreateNodes(KZelSdkManager* manager, KZelScene* scene, KZelNode* parent, const char* takeName)
{
    if (!manager || !scene || !parent)
        return false;
    scene->CreateAnimStack(takeName);
    scene->ActiveAnimStackName.Set(KString(takeName));
    // NewJoint lists a parent before its children, so the parent's node already exists when a
    // child is attached to it.
    for (int i = 0; i < mJoints.GetCount(); ++i) {
        KBVHJoint& joint = *mJoints[i];
        KString name(joint.mName);
        // End Site records all carry the name "End". The parent's name tells their nodes apart:
        // under Head the node becomes Head_End.
        if (joint.mEndSite && joint.mParent) {
            name = joint.mParent->mName;
            name += "_End";
        }
        joint.mNode = motionscene::CreateLimbNode(manager, name.Buffer());
        if (!joint.mNode)
            return false;
        if (joint.mParent) {
            joint.mTranslation = joint.mOffset;
            joint.mParent->mNode->AddChild(joint.mNode);
        } else {
            joint.mTranslation = KZelVector4(0.0, 0.0, 0.0, 1.0);
            parent->AddChild(joint.mNode);
        }
        joint.mNode->LclTranslation.Set(
            zelVectorTemplate3<double>(joint.mTranslation[0], joint.mTranslation[1], joint.mTranslation[2]));
        joint.mNode->LclRotation.Set(Triple(joint.mRotation));
        if (!motionscene::GetTakeCurves(joint.mNode->LclTranslation, takeName, joint.mCurves + eTranslationX) ||
            !motionscene::GetTakeCurves(joint.mNode->LclRotation, takeName, joint.mCurves + eRotationX))
            return false;
        if (joint.mParent)
            SetBoneLimits(joint);
    }
    return true;
}

bool KZelFileBiovision::ReadFrames()
{
    KZelIOSettings* settings = GetIOSettings();
    const int frames = motionscene::ImportFrameCount(settings, mFrameCount);
    KTime time = settings ? settings->GetKTimeProp(motionoption::kImportStart, KTime()) : KTime();
    const KTime step = settings ? settings->mImportMotionInfo.GetFrameDuration() : KTime();

    const int reserved = motionscene::ReservedKeys(frames, GetReadSize(), mChannelTotal);
    for (int j = 0; j < mJoints.GetCount(); ++j) {
        KBVHJoint& joint = *mJoints[j];
        if (joint.mEndSite)
            continue;
        // The same six-channel test appears in SetFrameKeys and in the closing loop below. The
        // three must agree, so that the curves begun here are the ones that get keys and are
        // ended.
        for (int c = joint.mChannelCount == 6 ? eTranslationX : eRotationX; c < 6; ++c)
            motionscene::BeginKeys(joint.mCurves[c], reserved);
    }

    // The extra element keeps the size above 0 when the hierarchy has no channels.
    double* values = static_cast<double*>(ZelSdkMalloc(sizeof(double) * static_cast<size_t>(mChannelTotal + 1)));
    int read = 0;
    while (values && read < frames) {
        // A missing or short line ends the reading, but the frames before it keep their keys and
        // the curves are still ended and filtered below.
        if (!NextLine() || !ReadOneFrame(values, mChannelTotal))
            break;
        const double* cursor = values;
        for (int j = 0; j < mJoints.GetCount(); ++j) {
            KBVHJoint& joint = *mJoints[j];
            if (joint.mEndSite)
                continue;
            joint.ApplyChannels(cursor);
            joint.SetFrameKeys(read, time);
            // The values have no names, so the position on the line decides whose they are. With
            // channel counts 6, 3 and 3 the joints start at values 0, 6 and 9.
            cursor += joint.mChannelCount;
        }
        time += step;
        ++read;
    }
    ZelSdkFree(values);

    for (int j = 0; j < mJoints.GetCount(); ++j) {
        KBVHJoint& joint = *mJoints[j];
        if (joint.mEndSite)
            continue;
        if (joint.mChannelCount == 6) {
            for (int c = eTranslationX; c < eRotationX; ++c)
                motionscene::EndKeys(joint.mCurves[c]);
            motionscene::FilterTranslation(joint.mCurves + eTranslationX);
        }
        for (int c = eRotationX; c < 6; ++c)
            motionscene::EndKeys(joint.mCurves[c]);
        motionscene::FilterRotation(joint.mCurves + eRotationX);
    }
    return read == frames;
}

} // namespace zelsdk_2012_0
