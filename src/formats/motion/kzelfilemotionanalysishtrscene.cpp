// An HTR hierarchy made into a skeleton with a rest pose, and its frame sections made into
// keys converted through the hierarchy.

#include "formats/motion/kzelfilemotionanalysishtr.h"

#include "animation/kfcurve.h"
#include "core/kstring.h"
#include "core/kzelmemoryallocator.h"
#include "formats/motion/kzelhtrindex.h"
#include "formats/motion/kzelmotionoptions.h"
#include "formats/motion/kzelmotionscene.h"
#include "io/kzeliosettings.h"
#include "math/kgekernels.h"
#include "math/kmeuler.h"
#include "math/kzelmatrix.h"
#include "scene/kzellimitsutilities.h"
#include "scene/kzelnode.h"
#include "scene/kzelpose.h"
#include "scene/kzelscene.h"

#include <cstring>
#include <string>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// Offsets into KZelHtrSegment::mCurves, where three axes follow each group's start: rotation Y is
// eRotationX + 1, slot 4.
enum ECurve
{
    eTranslationX = 0,
    eRotationX = 3,
    eScalingX = 6,
    eCurveCount = 9
};

zelVectorTemplate3<double> Triple(const KZelVector4& v) { return zelVectorTemplate3<double>(v[0], v[1], v[2]); }

// The angles are taken in XYZ order whatever order the file uses, because the matrix already holds
// the finished rotation. Only rotation is read; the fourth component is 0.
KZelVector4 EulerXYZ(const double* m)
{
    double angles[3];
    KgeRMatrixToEulerXYZ(angles, m);
    return KZelVector4(angles[0], angles[1], angles[2], 0.0);
}

/// The end node's translation and limits: a bone of length along the direction.
void PlaceEnd(KZelNode* end, const KZelVector4& direction)
{
    // The same vector is stored twice, as the local translation that places the node and as the
    // default translation of its limits, so both have to be set together.
    KZelLimitsUtilities limits(&end->GetLimits());
    limits.SetAuto(KZelLimitsUtilities::eLimitTranslation, false);
    limits.SetAuto(KZelLimitsUtilities::eLimitRotation, false);
    limits.SetEnable(KZelLimitsUtilities::eLimitTranslation, true);
    end->LclTranslation.Set(Triple(direction));
    limits.SetDefault(KZelLimitsUtilities::eLimitTranslation, direction);
}

/// Whether every record reaches a root within limit levels (the root being level 1); a loop
/// of parents never does.
bool NestingWithin(const std::vector<int>& parentOf, int limit)
{
    // An entry is the index of the parent record, or -1 for the root. With limit 256, a chain of
    // 256 records passes and a 257th fails. In a loop of parents the index never turns negative,
    // so the level count is what ends the walk.
    for (int start = 0; start < static_cast<int>(parentOf.size()); ++start) {
        int levels = 1;
        for (int i = parentOf[static_cast<size_t>(start)]; i >= 0; i = parentOf[static_cast<size_t>(i)]) {
            if (++levels > limit)
                return false;
        }
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Segment keys

void KZelHtrSegment::BeginKeys(int count)
{
    // Slots stay null until CreateNodes has fetched the curves, so empty ones are skipped here and
    // in the two methods below.
    for (KFCurve* curve : mCurves) {
        if (curve)
            motionscene::BeginKeys(curve, count);
    }
}

void KZelHtrSegment::EndKeys()
{
    for (KFCurve* curve : mCurves) {
        if (curve)
            motionscene::EndKeys(curve);
    }
}

void KZelHtrSegment::SetFrameKeys(int index, KTime time, const double* translation, const double* rotation,
                                  const double* scaling)
{
    // The slot number selects both array and axis: c = 5 gives values[1][2], the rotation about Z.
    const double* values[3] = {translation, rotation, scaling};
    for (int c = 0; c < eCurveCount; ++c) {
        if (mCurves[c])
            motionscene::SetKey(mCurves[c], index, time, values[c / 3][c % 3]);
    }
}

// ---------------------------------------------------------------------------------------
// Scene

bool KZelFileMotionAnalysisHtr::CreateNodes(KZelSdkManager* manager, KZelDocument* document, KZelNode* parent,
                                            const char* takeName)
{
    // A document that is not a scene turns into null here and is refused by the check below, along
    // with a null one.
    KZelScene* scene = dynamic_cast<KZelScene*>(document);
    const int count = mSegments.GetCount();
    if (!manager || !scene || !parent || count == 0)
        return false;
    KZelIOSettings* settings = GetIOSettings();
    // Without settings both options count as true. ReadFrameLine uses the same defaults, and the
    // two must agree, or the base position would be applied twice or not at all.
    const bool baseTInOffset = !settings || settings->GetBoolProp(motionoption::kHtrBaseTInOffset, true);
    const bool baseRInPrerotation = !settings || settings->GetBoolProp(motionoption::kHtrBaseRInPrerotation, true);

    // This first index serves the parent name lookups below; this call has made no nodes yet.
    BuildIndex();
    if (!mIndex)
        return false;
    // Parents are found among all records, so a parent may be listed after its children.
    std::vector<int> parentOf(static_cast<size_t>(count), -1);
    mRootSegment = -1;
    for (int i = 0; i < count; ++i) {
        // Any parent name that matches no record makes its segment a root, whether the file wrote
        // "GLOBAL" or a name it never lists. A second such segment ends the call.
        const auto found = mIndex->mByName.find(mSegments[i]->mParentName);
        if (found != mIndex->mByName.end()) {
            parentOf[static_cast<size_t>(i)] = found->second;
        } else if (mRootSegment >= 0) {
            return false;
        } else {
            mRootSegment = i;
        }
    }
    // No root at all means that every record has a parent, which is only possible with a loop. A
    // loop standing beside a proper root is caught by the nesting check.
    if (mRootSegment < 0 || !NestingWithin(parentOf, motionoption::kMaxNesting))
        return false;
    // Nodes are made once the hierarchy is known to hold: a refused file leaves none behind.
    for (int i = 0; i < count; ++i) {
        mSegments[i]->mNode = motionscene::CreateLimbNode(manager, mSegments[i]->mName);
        if (!mSegments[i]->mNode)
            return false;
    }
    // Built again now that the records have nodes, because ConvertFrame goes from a node to its
    // record through FindSegmentByNode.
    BuildIndex();
    if (!mIndex)
        return false;
    // The segments are linked among themselves first and the root is hung below the parent last,
    // so a failure while linking leaves the parent without a new child.
    for (int i = 0; i < count; ++i) {
        const int p = parentOf[static_cast<size_t>(i)];
        if (p >= 0 && !mSegments[p]->mNode->AddChild(mSegments[i]->mNode))
            return false;
    }
    if (!parent->AddChild(mSegments[mRootSegment]->mNode))
        return false;

    for (int i = 0; i < count; ++i) {
        KZelHtrSegment& segment = *mSegments[i];
        KZelNode* node = segment.mNode;
        // The base translation goes to one of two places. In the offset it leaves the local
        // translation free for the frame values alone; in the local translation it shares the
        // channel with the keys, so ReadFrameLine has to add it to every key.
        if (baseTInOffset)
            node->SetRotationOffset(KZelNode::eSourcePivot, segment.mBaseTranslation);
        else
            node->LclTranslation.Set(Triple(segment.mBaseTranslation));
        const KZelVector4 euler = EulerXYZ(segment.mBaseRotation);
        // The same choice for the base rotation: kept apart as a pre-rotation, or held in the
        // local rotation and multiplied into every key by ReadFrameLine.
        if (baseRInPrerotation) {
            node->SetRotationActive(true);
            node->SetPreRotation(KZelNode::eSourcePivot, euler);
        } else {
            node->LclRotation.Set(Triple(euler));
        }
        // Done once, before the first curves are asked for by this take name.
        if (i == 0) {
            scene->CreateAnimStack(takeName);
            scene->ActiveAnimStackName.Set(KString(takeName));
        }
        if (!motionscene::GetTakeCurves(node->LclTranslation, takeName, segment.mCurves + eTranslationX) ||
            !motionscene::GetTakeCurves(node->LclRotation, takeName, segment.mCurves + eRotationX) ||
            !motionscene::GetTakeCurves(node->LclScaling, takeName, segment.mCurves + eScalingX))
            return false;
    }

    // Leaves can only be told once all links are in place, hence a loop of its own. The end nodes
    // get no record in mSegments; ConvertFrame knows them by their having no children.
    for (int i = 0; i < count; ++i) {
        KZelHtrSegment& segment = *mSegments[i];
        if (segment.mNode->GetChildCount() > 0)
            continue;
        KString name(segment.mName);
        name += "_End";
        KZelNode* end = motionscene::CreateLimbNode(manager, name.Buffer());
        if (!end || !segment.mNode->AddChild(end))
            return false;
        SetEndSite(&segment);
    }
    return true;
}

void KZelFileMotionAnalysisHtr::SetEndSite(KZelHtrSegment* segment)
{
    // The first child is taken as the end node, so this suits leaf segments, to which CreateNodes
    // has just added one. Without a node or a child nothing happens.
    KZelNode* end = segment && segment->mNode ? segment->mNode->GetChild(0) : nullptr;
    if (!end)
        return;
    const double length = KZelLimitsUtilities(&segment->mNode->GetLimits()).GetAxisLength();
    KZelVector4 direction(0.0, 0.0, 0.0, 1.0);
    // An axis outside 0 to 2 falls back to 1, which is Y. Axis 2 with a length of 10 gives (0, 0,
    // 10). ConvertFrame places the end node anew when it handles frame 0.
    direction[mBoneLengthAxis >= 0 && mBoneLengthAxis < 3 ? mBoneLengthAxis : 1] = length;
    PlaceEnd(end, direction);
}

bool KZelFileMotionAnalysisHtr::ReadFrames(KZelNode*)
{
    // CreateNodes has to succeed first, since it sets the root and the index that the conversion
    // below relies on.
    if (mDataType != 0 || mRootSegment < 0 || !mIndex)
        return false;
    KZelIOSettings* settings = GetIOSettings();
    // The number of frames to import can be lower than the file's count; the lines left over are
    // skipped further down.
    const int frames = motionscene::ImportFrameCount(settings, mFrameCount);
    const KTime start = settings ? settings->GetKTimeProp(motionoption::kImportStart, KTime()) : KTime();
    const KTime step = settings ? settings->mImportMotionInfo.GetFrameDuration() : KTime();

    for (int s = 0; s < mSegments.GetCount(); ++s) {
        // ReadMain leaves the first section's line current, so only later sections need a step
        // forward.
        if (s > 0 && !NextLine())
            return false;
        // Sections may come in any order, as the name in the brackets picks the record. A section
        // given twice takes the place of another one, whose segment then has no keys and fails in
        // ConvertFrame.
        KZelHtrSegment* segment = ReadFrameHeader();
        if (!segment)
            return false;
        // A frame line holds the frame number and seven values.
        segment->BeginKeys(motionscene::ReservedKeys(frames, GetReadSize(), 8 * mSegments.GetCount()));
        bool read = true;
        KTime time = start;
        for (int j = 0; j < frames && read; ++j) {
            read = NextLine() && ReadFrameLine(segment, j, time);
            time += step;
        }
        // Unwanted frames are still stepped over, or the next section header would be looked for
        // among them: with 300 frames in the file and 100 imported, 200 lines are passed.
        for (long long rest = static_cast<long long>(mFrameCount) - frames; rest > 0 && read; --rest)
            read = NextLine();
        // Comes before the check of read, so that every BeginKeys has its EndKeys even when a line
        // failed.
        segment->EndKeys();
        if (!read)
            return false;
    }

    // The file goes segment by segment but the conversion goes down the hierarchy frame by frame,
    // so it can start only when all sections are read. The root's parent transform is the
    // identity.
    double identity[16];
    KgeMatrixIdentity(identity);
    for (int f = 0; f < frames; ++f) {
        if (!ConvertFrame(mSegments[mRootSegment]->mNode, identity, f))
            return false;
    }

    // Filtering comes last because ConvertFrame finds keys by frame index and overwrites their
    // values.
    for (int s = 0; s < mSegments.GetCount(); ++s) {
        KZelHtrSegment& segment = *mSegments[s];
        motionscene::FilterRotation(segment.mCurves + eRotationX);
        motionscene::FilterTranslation(segment.mCurves + eTranslationX);
    }
    return true;
}

KZelHtrSegment* KZelFileMotionAnalysisHtr::SegmentOfSection(const char* word) const
{
    // "[Hips]" has length 6, so the 4 characters from index 1 are the name. The length check keeps
    // length - 1 and length - 2 from wrapping around on a shorter word.
    const size_t length = std::strlen(word);
    if (length < 2 || word[0] != '[' || word[length - 1] != ']')
        return nullptr;
    return FindSegment(std::string(word + 1, length - 2).c_str());
}

KZelHtrSegment* KZelFileMotionAnalysisHtr::ReadFrameHeader()
{
    // The whole word: a section of a 255-character name is longer than a name.
    const char* position = *this;
    // Sized by the text left at the read position plus the terminator, or a single character when
    // there is no text.
    std::vector<char> word(position ? std::strlen(position) + 1 : 1);
    if (!GetString(word.data(), static_cast<int>(word.size()) - 1)) {
        Error("Can't read frame name");
        return nullptr;
    }
    return SegmentOfSection(word.data());
}

bool KZelFileMotionAnalysisHtr::ReadFrameLine(KZelHtrSegment* segment, int index, KTime time)
{
    // Indexed by the step number that goes into failed; step 0, the frame number, has an empty
    // text.
    static const char* const kMessages[] = {"", "Can't read frame translation", "Can't read frame rotation",
                                            "Can't read frame scaling"};
    int frame = 0;
    double translation[3];
    double rotation[3];
    double scaling = 0.0;
    int failed = -1;
    // The values must be read in the order of the line. The frame number is only read to get past
    // it: the key's place is the index that ReadFrames counts.
    if (!GetInteger(frame))
        failed = 0;
    else if (!GetVector(translation))
        failed = 1;
    else if (!GetVector(rotation))
        failed = 2;
    else if (!GetDouble(scaling))
        failed = 3;
    if (failed >= 0) {
        ReportAfter(kMessages, 4, failed);
        return false;
    }
    KZelIOSettings* settings = GetIOSettings();
    // Turns file lengths into scene units: with the initial factors 0.1 and 1.0, a value of 250
    // becomes 25. The angles become degrees, as the matrix function below needs them.
    const double lengthScale = mLengthFactor / mScaleFactor;
    for (int i = 0; i < 3; ++i) {
        translation[i] *= lengthScale;
        rotation[i] *= mAngleFactor;
    }
    // The base is added after the scaling because it is already in scene units: a base of 10 and a
    // scaled value of 2 give a key of 12.
    if (settings && !settings->GetBoolProp(motionoption::kHtrBaseTInOffset, true)) {
        for (int i = 0; i < 3; ++i)
            translation[i] += segment->mBaseTranslation[i];
    }
    double m[16];
    htrdetail::FileEulerToMatrix(m, rotation, mRotationOrderCode);
    // Base rotation first, frame rotation second; rotations do not commute, so swapping them would
    // give another pose.
    if (settings && !settings->GetBoolProp(motionoption::kHtrBaseRInPrerotation, true))
        KgeRMatrixMult(m, segment->mBaseRotation, m);
    // The keys hold XYZ angles whatever the file's order, and ConvertFrame builds its matrix from
    // them in that same order.
    KgeRMatrixToEulerXYZ(rotation, m);
    const double unit[3] = {1.0, 1.0, 1.0};
    segment->SetFrameKeys(index, time, translation, rotation, unit);
    return true;
}

bool KZelFileMotionAnalysisHtr::ConvertFrame(KZelNode* node, const double* parentGlobal, int index)
{
    if (!node)
        return false;
    // Tested before the record lookup, because an end node has no record and would make the whole
    // conversion fail.
    if (node->GetChildCount() == 0) {
        // An end node lies along its segment's rotation axis; the same for every frame.
        if (index == 0 && node->GetParent()) {
            const KZelLimitsUtilities parentLimits(&node->GetParent()->GetLimits());
            const KZelVector4 axis = parentLimits.GetRotationAxis();
            double m[16];
            KgeMatrixIdentity(m);
            KgeEulerXYZToRMatrix(m, axis[0], axis[1], axis[2]);
            const double length = parentLimits.GetAxisLength();
            // The first matrix row is the turned X axis. Angles of zero leave it at (1, 0, 0), so
            // a length of 10 gives (10, 0, 0).
            PlaceEnd(node, KZelVector4(m[0] * length, m[1] * length, m[2] * length, 1.0));
        }
        return true;
    }
    KZelHtrSegment* segment = FindSegmentByNode(node);
    if (!segment)
        return false;
    double values[6];
    for (int c = 0; c < 6; ++c) {
        // A segment whose frame section was missing has no key here.
        KFCurve* curve = segment->mCurves[c];
        if (!curve || curve->KeyGetCount() <= index)
            return false;
        values[c] = curve->KeyGetValue(index);
    }
    // Rotation fills the upper 3x3 part and translation elements 12 to 14, the layout that is read
    // back below.
    double local[16];
    KgeMatrixIdentity(local);
    KgeEulerXYZToRMatrix(local, values[3], values[4], values[5]);
    local[12] = values[0];
    local[13] = values[1];
    local[14] = values[2];
    double global[16];
    KgeMatrixIdentity(global);
    // The global transform has two uses: the keys are derived again from it relative to the
    // parent, and the children receive it as their parent transform.
    KgeAMatrixMult(global, parentGlobal, local);
    double back[16];
    KgeMatrixIdentity(back);
    KgeAMatrixMultInverse(back, parentGlobal, global);
    double angles[3];
    KgeAMatrixToEulerXYZ(angles, back);
    for (int c = 0; c < 3; ++c) {
        // The key that was read above is overwritten in place, so the number of keys and their
        // times stay as ReadFrames left them.
        segment->mCurves[eTranslationX + c]->KeySetValue(index, static_cast<float>(back[12 + c]));
        segment->mCurves[eRotationX + c]->KeySetValue(index, static_cast<float>(angles[c]));
    }
    // The depth of this recursion is bounded, since CreateNodes refuses a hierarchy nested beyond
    // kMaxNesting.
    for (int i = 0; i < node->GetChildCount(); ++i) {
        if (!ConvertFrame(node->GetChild(i), global, index))
            return false;
    }
    return true;
}

bool KZelFileMotionAnalysisHtr::CreateRestPose(KZelSdkManager* manager, KZelScene* scene, const char* name)
{
    if (!manager || !scene)
        return false;
    KString poseName(name ? name : "");
    poseName += "_RESTPOSE";
    KZelPose* pose = KZelPose::Create(manager, poseName.Buffer());
    if (!pose)
        return false;
    const KZelVector4 unit(1.0, 1.0, 1.0, 1.0);
    // Needs the nodes from CreateNodes. End nodes have no record and so are not part of the pose.
    for (int i = 0; i < mSegments.GetCount(); ++i) {
        const KZelHtrSegment& segment = *mSegments[i];
        const KZelMatrix matrix(segment.mBaseTranslation, EulerXYZ(segment.mBaseRotation), unit);
        // A negative result means that the node was not taken; the half-filled pose is then
        // destroyed and never reaches the scene.
        if (pose->Add(segment.mNode, matrix, true, true) < 0) {
            pose->Destroy();
            return false;
        }
    }
    return scene->AddPose(pose);
}

KZelPose* KZelFileMotionAnalysisHtr::FindRestPose(KZelScene* scene, const char* name)
{
    if (!scene)
        return nullptr;
    // Has to build the name exactly as CreateRestPose does: "walk" becomes "walk_RESTPOSE", and a
    // null name leaves the suffix alone.
    KString wanted(name ? name : "");
    wanted += "_RESTPOSE";
    for (int i = 0; i < scene->GetPoseCount(); ++i) {
        KZelPose* pose = scene->GetPose(i);
        if (pose && wanted == pose->GetName())
            return pose;
    }
    return nullptr;
}

} // namespace zelsdk_2012_0
