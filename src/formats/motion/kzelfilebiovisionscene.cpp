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
#include <new>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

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
    KZelLimitsUtilities limits(&joint.mNode->GetLimits());
    limits.SetAuto(KZelLimitsUtilities::eLimitTranslation, false);
    limits.SetDefault(KZelLimitsUtilities::eLimitTranslation, joint.mOffset);
    if (joint.mEndSite) {
        limits.SetAuto(KZelLimitsUtilities::eLimitRotation, false);
        return;
    }
    if (joint.mChildren.GetCount() != 1)
        return;
    const KZelVector4& child = joint.mChildren[0]->mOffset;
    const double length = std::sqrt(child[0] * child[0] + child[1] * child[1] + child[2] * child[2]);
    if (!(length > 0.0))
        return;
    KgeQuaternion q;
    KgeSetQuaternion(q, KgeTVector(child[0] / length, child[1] / length, child[2] / length));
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

/// The rotation channels composed in file order, one matrix product per channel.
void MultiplyChannels(const int* codes, const double* values, int count, double* m)
{
    KgeMatrixIdentity(m);
    for (int k = 0; k < count; ++k) {
        if (codes[k] < kPositionChannels)
            continue;
        double r[16];
        KgeMatrixIdentity(r);
        double angles[3] = {0.0, 0.0, 0.0};
        angles[codes[k] - kPositionChannels] = values[k];
        KgeEulerXYZToRMatrix(r, angles);
        KgeRMatrixMult(m, m, r);
    }
}

/// The same rotation turned one axis at a time: only the signs of zero entries can differ
/// from MultiplyChannels. False for a value that is not finite.
bool TurnChannels(const int* codes, const double* values, int count, double* m)
{
    int axes[6];
    double angles[6];
    int turns = 0;
    for (int k = 0; k < count; ++k) {
        if (codes[k] < kPositionChannels)
            continue;
        if (!std::isfinite(values[k]))
            return false;
        axes[turns] = codes[k] - kPositionChannels;
        angles[turns++] = values[k];
    }
    KgeRMatrixFromAxisTurns(m, axes, angles, turns);
    return true;
}

/// Whether KgeRMatrixToEulerXYZ would read a zero entry of m, whose sign picks the angle.
bool ReadsAZero(const double* m)
{
    if (m[2] >= 0.999999)
        return m[9] == 0.0 || m[8] == 0.0;
    if (m[2] <= -0.999999)
        return m[4] == 0.0 || m[5] == 0.0;
    return m[6] == 0.0 || m[10] == 0.0 || m[2] == 0.0 || m[1] == 0.0 || m[0] == 0.0;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Joints

void KBVHJoint::ApplyChannels(const double* values)
{
    mTranslation = mOffset;
    for (int k = 0; k < mChannelCount; ++k) {
        if (mChannels[k] < kPositionChannels)
            mTranslation[mChannels[k]] = values[k];
    }
    double m[16];
    if (!TurnChannels(mChannels, values, mChannelCount, m) || ReadsAZero(m))
        MultiplyChannels(mChannels, values, mChannelCount, m);
    KgeRMatrixToEulerXYZ(mRotation, m);
}

void KBVHJoint::SetFrameKeys(int index)
{
    if (mChannelCount == 6) {
        for (int i = 0; i < 3; ++i)
            mKeys[eTranslationX + i].push_back(static_cast<float>(mTranslation[i]));
    }
    if (index > 0)
        KmEulerClosest(mRotation, mRotation, mPreviousRotation, KmEulerAxis[0]);
    for (int i = 0; i < 3; ++i) {
        mPreviousRotation[i] = mRotation[i];
        mKeys[eRotationX + i].push_back(static_cast<float>(mRotation[i]));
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
    for (int i = 0; i < mJoints.GetCount(); ++i) {
        KBVHJoint& joint = *mJoints[i];
        KString name(joint.mName);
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
    const KTime start = settings ? settings->GetKTimeProp(motionoption::kImportStart, KTime()) : KTime();
    const KTime step = settings ? settings->mImportMotionInfo.GetFrameDuration() : KTime();

    const int reserved = motionscene::ReservedKeys(frames, GetReadSize(), mChannelTotal);
    for (int j = 0; j < mJoints.GetCount(); ++j) {
        KBVHJoint& joint = *mJoints[j];
        if (joint.mEndSite)
            continue;
        for (int c = joint.mChannelCount == 6 ? eTranslationX : eRotationX; c < 6; ++c)
            motionscene::BeginKeys(joint.mCurves[c], reserved);
    }
    std::vector<KTime> times;
    const int read = ReadFrameLines(frames, reserved, start, step, times);
    return EndFrames(times) && read == frames;
}

int KZelFileBiovision::ReadFrameLines(int frames, int reserved, KTime time, KTime step, std::vector<KTime>& times)
{
    double* values = static_cast<double*>(ZelSdkMalloc(sizeof(double) * static_cast<size_t>(mChannelTotal + 1)));
    int read = 0;
    try {
        times.reserve(static_cast<size_t>(reserved));
        for (int j = 0; j < mJoints.GetCount(); ++j) {
            for (std::vector<float>& keys : mJoints[j]->mKeys)
                keys.reserve(mJoints[j]->mEndSite ? 0 : static_cast<size_t>(reserved));
        }
        while (values && read < frames) {
            if (!NextLine() || !ReadOneFrame(values, mChannelTotal))
                break;
            const double* cursor = values;
            for (int j = 0; j < mJoints.GetCount(); ++j) {
                KBVHJoint& joint = *mJoints[j];
                if (joint.mEndSite)
                    continue;
                joint.ApplyChannels(cursor);
                joint.SetFrameKeys(read);
                cursor += joint.mChannelCount;
            }
            // A frame whose keys could not all be kept is not read.
            times.push_back(time);
            time += step;
            ++read;
        }
    } catch (const std::bad_alloc&) {
        read = -1;
    }
    ZelSdkFree(values);
    return read;
}

bool KZelFileBiovision::EndFrames(const std::vector<KTime>& times)
{
    bool kept = true;
    for (int j = 0; j < mJoints.GetCount(); ++j) {
        KBVHJoint& joint = *mJoints[j];
        if (joint.mEndSite)
            continue;
        for (int c = joint.mChannelCount == 6 ? eTranslationX : eRotationX; c < 6; ++c) {
            kept = motionscene::AppendKeys(joint.mCurves[c], times, joint.mKeys[c]) && kept;
            std::vector<float>().swap(joint.mKeys[c]);
            motionscene::EndKeys(joint.mCurves[c]);
        }
        if (joint.mChannelCount == 6)
            motionscene::FilterTranslation(joint.mCurves + eTranslationX);
        motionscene::FilterRotation(joint.mCurves + eRotationX);
    }
    return kept;
}

} // namespace zelsdk_2012_0
