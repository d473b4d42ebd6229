/*
 * Drives a marker import whose file format is supplied by a subclass through CreateFileObject.
 * FileOpen must succeed first; GetReadOptions may then publish the header's values as settings,
 * and Read goes through header, names, frames and footer before it builds nodes and animation. The
 * samples are therefore complete in memory before the scene is touched, and a file that fails
 * midway adds no nodes to it. Read owns the names and samples until it returns, while the nodes
 * pass to the scene once they are inserted.
 */
#include "formats/motion/kzelreadermotionbase.h"

#include "animation/kfcurve.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "core/kpath.h"
#include "core/kzelmemoryallocator.h"
#include "formats/motion/kzelfilemotionbase.h"
#include "formats/motion/kzelmotionoptions.h"
#include "formats/motion/kzelmotionscene.h"
#include "formats/motion/kzelopticaloptions.h"
#include "formats/motion/kzeluniquenameobjectlist.h"
#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"
#include "manager/kzelusernotification.h"
#include "math/kzelvector4.h"
#include "scene/kzelmarker.h"
#include "scene/kzelnode.h"
#include "scene/kzelopticalreference.h"
#include "scene/kzelscene.h"
#include "scene/kzeltakeinfo.h"

#include <cstdint>

namespace zelsdk_2012_0 {

namespace {

const float kTangentWeight = 0.3333333f;

/// The channel curves of the property on the layer, made when missing; false when any cannot
/// be had.
bool LayerCurves(KZelProperty& property, KZelAnimLayer* layer, unsigned int channels, KFCurve** curves)
{
    KZelAnimCurveNode* curveNode = property.GetCurveNode(layer, true);
    if (!curveNode)
        return false;
    for (unsigned int channel = 0; channel < channels; ++channel) {
        // Existing curves are reused. On false, entries filled earlier stay filled, so callers
        // must drop the whole array.
        KZelAnimCurve* curve = curveNode->GetCurve(channel);
        if (!curve)
            curve = curveNode->CreateCurve(curveNode->GetName(), channel);
        curves[channel] = curve ? curve->GetKFCurve() : nullptr;
        if (!curves[channel])
            return false;
    }
    return true;
}

/// The layer of the take's stack, made (stack and layer) when missing.
KZelAnimLayer* TakeLayer(KZelScene& scene, const char* takeName)
{
    const auto find = [&scene, takeName]() -> KZelAnimStack* {
        for (int i = 0, count = scene.GetSrcObjectCount(KZelAnimStack::ClassId); i < count; ++i) {
            KZelAnimStack* stack = static_cast<KZelAnimStack*>(scene.GetSrcObject(KZelAnimStack::ClassId, i));
            if (stack && KString(stack->GetName()) == takeName)
                return stack;
        }
        return nullptr;
    };
    // A stack already bearing the name is reused, so importing the same file name twice writes to
    // one stack. CreateAnimStack's result is not used; the second lookup decides whether a stack
    // exists.
    KZelAnimStack* stack = find();
    if (!stack) {
        scene.CreateAnimStack(takeName);
        stack = find();
    }
    if (!stack)
        return nullptr;
    KZelAnimLayer* layer = static_cast<KZelAnimLayer*>(stack->GetSrcObject(KZelAnimLayer::ClassId, 0));
    if (!layer) {
        layer = KZelAnimLayer::Create(&scene, "Layer0");
        if (layer && !stack->AddMember(layer))
            return nullptr;
    }
    return layer;
}

// Occlusion is a switch, so the key holds its value until the next one; blending would produce
// values between 0 and 1.
void SetConstantKey(KFCurve* curve, int index, KTime time, double value)
{
    curve->KeySet(index, time, static_cast<float>(value), KFCURVE_INTERPOLATION_CONSTANT, KFCURVE_TANGEANT_AUTO, 0.0f,
                  0.0f, 0, kTangentWeight, kTangentWeight, 0.0f, 0.0f);
}

} // namespace

KZelReaderMotionBase::KZelReaderMotionBase(KZelSdkManager& manager, int id) : KZelReader(manager, id) {}

KZelReaderMotionBase::~KZelReaderMotionBase()
{
    if (mFile)
        FileClose();
}

// Closes an earlier file first and clears mOptionsRead, so Read does not take the previous file's
// options as valid for this one. The name is stored after a successful open, and the take name is
// later derived from it.
bool KZelReaderMotionBase::FileOpen(char* fileName)
{
    if (mFile)
        FileClose();
    mFile = fileName ? CreateFileObject(fileName) : nullptr;
    mOptionsRead = false;
    if (!mFile) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    mFileName = fileName;
    return true;
}

bool KZelReaderMotionBase::FileClose()
{
    if (!mFile) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    ZelSdkFreeObject(mFile);
    mFile = nullptr;
    mFileName.Empty();
    return true;
}

bool KZelReaderMotionBase::IsFileOpen() { return mFile != nullptr; }

bool KZelReaderMotionBase::GetReadOptions(bool)
{
    if (!mFile) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    int markerCount = 0;
    KTime start;
    int frameCount = 0;
    double frameRate = 0.0;
    double scale = 1.0;
    if (!mFile->ReadHeader(markerCount, start, frameCount, frameRate, scale)) {
        mError.SetLastErrorID(eFileCorrupted);
        return false;
    }
    // The order matters: SetReadOptions may replace what the header gave, as a subclass that takes
    // the start from elsewhere does.
    TakeHeaderOptions(start, frameCount, frameRate);
    SetReadOptions();
    mOptionsRead = true;
    return true;
}

void KZelReaderMotionBase::TakeHeaderOptions(KTime start, int frameCount, double frameRate)
{
    KZelIOSettings* settings = GetIOSettings();
    if (!settings)
        return;
    settings->SetKTimeProp(motionoption::kImportStart, start);
    settings->SetIntProp(motionoption::kImportFrameCount, frameCount);
    // The rate also chooses the import's time mode, so that a mode left by an earlier
    // import never keys this file at another rate.
    settings->mImportMotionInfo.SetTimeMode(KTime::eTimeModeDefault, frameRate);
}

bool KZelReaderMotionBase::Read(KZelDocument* document)
{
    if (!document) {
        mError.SetLastErrorID(eStreamOptionsNotSet);
        return false;
    }
    KZelScene* scene = dynamic_cast<KZelScene*>(document);
    if (!scene) {
        mError.SetLastErrorID(eInvalidDocumentHandle);
        return false;
    }
    if (!mFile) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    int markerCount = 0;
    KTime fileStart;
    int fileFrames = 0;
    double frameRate = 0.0;
    double scale = 1.0;
    if (!mFile->ReadHeader(markerCount, fileStart, fileFrames, frameRate, scale)) {
        mError.SetLastErrorID(eFileCorrupted);
        return false;
    }
    // A file without markers counts as a success and leaves scene and settings alone.
    if (markerCount <= 0)
        return true;
    // Without the options step, the read takes the whole file as that step would offer it.
    if (!mOptionsRead)
        TakeHeaderOptions(fileStart, fileFrames, frameRate);

    KZelIOSettings* settings = GetIOSettings();
    const int frames = motionscene::ImportFrameCount(settings, fileFrames);
    KTime start = fileStart;
    KTime period;
    if (settings) {
        // With settings, the start and the key spacing come from them and may differ from the
        // header. Without settings the rate gives the spacing: 120 frames a second makes a period
        // of 1/120 second.
        start = settings->GetKTimeProp(motionoption::kImportStart, KTime());
        period = settings->mImportMotionInfo.GetFrameDuration();
    } else if (frameRate > 0.0) {
        period.SetSecondDouble(1.0 / frameRate);
    }
    const bool actorPrefix = !settings || settings->GetBoolProp(motionoption::kImportActorPrefix, true);
    const bool rename = !settings || settings->GetBoolProp(motionoption::kImportRenameDuplicateNames, true);
    const bool exactZero = !settings || settings->GetBoolProp(motionoption::kImportExactZeroAsOccluded, true);
    const bool holdOccluded = !settings || settings->GetBoolProp(motionoption::kImportSetOccludedToLastValidPos, true);

    KArrayTemplate<KString*> names;
    KMarkerFrames samples;
    // Shared exit for failures before the nodes go in: frees the names and samples gathered so far
    // and reports a corrupted file. Both arrays hold plain pointers, so a bare return would leak
    // them.
    const auto fail = [&]() {
        DestroyNames(names);
        DestroySamples(samples);
        mError.SetLastErrorID(eFileCorrupted);
        return false;
    };
    if (!CreateNameArray(names, markerCount) || !mFile->ReadAnimationHeader(names, actorPrefix))
        return fail();
    if (rename)
        MakeNamesUnique(names);

    // Frames may carry more entries than the header announced. The largest surplus becomes extra
    // nodes: with 40 markers and one frame of 43 entries, extra is 3.
    int extra = 0;
    for (int f = 0; f < frames; ++f) {
        KMarkerFrame* frame = ZelSdkAllocObject<KMarkerFrame>();
        if (!frame)
            return fail();
        // Until Add succeeds the frame is not in samples, so it must be freed here; fail() would
        // miss it.
        if (samples.Add(frame) < 0) {
            ZelSdkFreeObject(frame);
            return fail();
        }
        KTime time;
        int number = 0;
        if (!mFile->ReadAnimationFrame(*frame, markerCount, time, number, period, exactZero))
            return fail();
        if (frame->GetCount() - markerCount > extra)
            extra = frame->GetCount() - markerCount;
        // The previous frame has already been filled in, so a position carries through a run: if
        // frame 5 is valid and 6 and 7 are occluded, 7 gets frame 5's position by way of 6. Frame
        // 0 has no predecessor and keeps what was read.
        if (f > 0 && holdOccluded)
            UpdateOccludedAnimationData(*frame, *samples[f - 1]);
    }
    if (!mFile->ReadFooter())
        return fail();

    KArrayTemplate<KZelNode*> nodes;
    if (!CreateNodeArray(nodes, names, extra))
        return fail();
    if (!InsertNodeArrayInScene(*scene, nodes)) {
        // The error is set, with the duplicate names.
        DestroyNames(names);
        DestroySamples(samples);
        return false;
    }

    const KString takeName = KZelExtractFileName(mFileName.Buffer(), false);
    CreateAnimation(*scene, nodes, takeName.Buffer(), samples, scale, start, period, frames);
    // Both ends are keyed frames, so 10 frames span 9 periods; with no frames the span is empty at
    // start.
    KTime stop = start;
    if (frames > 0)
        stop += period * (frames - 1);
    KZelTakeInfo info;
    info.mName = takeName;
    info.mLocalTimeSpan.Set(start, stop);
    info.mReferenceTimeSpan.Set(start, stop);
    scene->SetTakeInfo(info);
    scene->ActiveAnimStackName.Set(takeName);
    motionscene::TakeImportTimeMode(scene, settings);
    DestroyNames(names);
    DestroySamples(samples);
    return true;
}

void KZelReaderMotionBase::MakeNamesUnique(KArrayTemplate<KString*>& names)
{
    KZelUniqueNameObjectList list(8, 64);
    KString renamed;
    for (int i = 0; i < names.GetCount(); ++i) {
        KString& name = *names[i];
        // Index plus one serves as an identity and is not dereferenced here; without the one, the
        // first name would get a null tag.
        const void* tag = reinterpret_cast<const void*>(static_cast<uintptr_t>(i) + 1);
        // An empty name is stored as a blank one, so that it becomes "Default" like any
        // name of blanks and still gets a name of its own.
        list.AddObject(name.IsEmpty() ? " " : name.Buffer(), tag);
        const char* unique = list.GetNameByObject(tag);
        if (!unique || name == unique)
            continue;
        renamed += name;
        renamed += "  -->  ";
        renamed += unique;
        renamed += "\n";
        name = unique;
    }
    // Renames are collected first so that the user gets one message with a line per changed name,
    // and none when nothing changed.
    if (!renamed.IsEmpty()) {
        KString text("Some objects have been renamed due to naming conflicts:\n");
        text += renamed;
        text += "\n\n";
        Notify(text);
    }
}

void KZelReaderMotionBase::Notify(const KString& text)
{
    KZelUserNotification* notification = mManager ? mManager->GetUserNotification() : nullptr;
    if (notification)
        notification->AddDetail(KZelUserNotification::eFileIONotification, text);
}

// Builds the subtree detached and links it to the root as the last step, so a failure before that
// leaves the root without a half-built import. On false the error is set, the nodes are destroyed
// and the array is empty.
bool KZelReaderMotionBase::InsertNodeArrayInScene(KZelScene& scene, KArrayTemplate<KZelNode*>& nodes)
{
    const bool optical = !GetIOSettings() || GetIOSettings()->GetBoolProp(motionoption::kImportAsOpticalSegments, true);
    KString name(mNodePrefix);
    name += optical ? ":optical" : ":reference";
    KZelNode* reference = KZelNode::Create(mManager, name.Buffer());
    KZelOpticalReference* attribute = reference ? KZelOpticalReference::Create(mManager, "") : nullptr;
    bool inserted = attribute != nullptr;
    if (attribute)
        reference->SetNodeAttribute(attribute);
    for (int i = 0; inserted && i < nodes.GetCount(); ++i)
        inserted = reference->AddChild(nodes[i]);
    if (inserted) {
        KString duplicates = motionscene::DuplicateNamesText(mFileName.Buffer());
        // Names that clash here reject the whole import; switching off the rename option lets
        // duplicates inside the file get this far.
        inserted = CheckDuplicateNodeNames(reference, duplicates);
        if (!inserted) {
            mError.SetLastError(eFileCorrupted, duplicates.Buffer());
            Notify(duplicates);
        }
    } else {
        mError.SetLastErrorID(eFileCorrupted);
    }
    if (inserted && !scene.GetRootNode()->AddChild(reference)) {
        inserted = false;
        mError.SetLastErrorID(eFileCorrupted);
    }
    if (inserted)
        return true;
    // Nodes are destroyed one by one since those after a failed AddChild do not hang under
    // reference and would survive its destruction.
    for (int i = 0; i < nodes.GetCount(); ++i)
        nodes[i]->Destroy(true);
    nodes.Clear();
    if (reference)
        reference->Destroy(true);
    return false;
}

void KZelReaderMotionBase::UpdateOccludedAnimationData(KMarkerFrame& current, const KMarkerFrame& previous)
{
    for (int j = 0; j < current.GetCount() && j < previous.GetCount(); ++j) {
        KZelVector4& sample = current[j];
        // Exactly 1.0 in the fourth component marks an occluded sample. It stays set, so the
        // marker is still keyed as occluded although it now holds a position: after (7, 8, 9, 0),
        // a sample (0, 0, 0, 1) becomes (7, 8, 9, 1).
        if (sample[3] != 1.0)
            continue;
        sample[0] = previous[j][0];
        sample[1] = previous[j][1];
        sample[2] = previous[j][2];
    }
}

bool KZelReaderMotionBase::CreateNameArray(KArrayTemplate<KString*>& names, int count)
{
    for (int i = 0; i < count; ++i) {
        KString* name = ZelSdkAllocObject<KString>();
        if (!name)
            return false;
        if (names.Add(name) < 0) {
            ZelSdkFreeObject(name);
            return false;
        }
    }
    return true;
}

bool KZelReaderMotionBase::CreateNodeArray(KArrayTemplate<KZelNode*>& nodes, KArrayTemplate<KString*>& names,
                                           int extra)
{
    const int named = names.GetCount();
    for (int i = 0; i < named + extra; ++i) {
        KString name;
        if (i < named) {
            name = *names[i];
        } else {
            // Surplus entries have no name in the file, so they are numbered by position: after 40
            // names the first is "*Unnamed_41".
            name = "*Unnamed_";
            name += i + 1;
        }
        KZelNode* node = KZelNode::Create(mManager, name.Buffer());
        KZelMarker* marker = node ? KZelMarker::Create(mManager, "") : nullptr;
        if (marker) {
            marker->SetType(KZelMarker::eMarkerOptical);
            node->SetNodeAttribute(marker);
        }
        // All or nothing: one failure destroys the nodes already made and empties the array. The
        // current node is not in the array yet, so it is destroyed separately.
        if (!marker || nodes.Add(node) < 0) {
            if (node)
                node->Destroy(true);
            for (int k = 0; k < nodes.GetCount(); ++k)
                nodes[k]->Destroy(true);
            nodes.Clear();
            return false;
        }
    }
    return true;
}

void KZelReaderMotionBase::CreateAnimation(KZelScene& scene, KArrayTemplate<KZelNode*>& nodes, const char* takeName,
                                           KMarkerFrames& samples, double scale, KTime start, KTime period,
                                           int frames)
{
    KZelAnimLayer* layer = TakeLayer(scene, takeName);
    if (!layer)
        return;
    if (frames > samples.GetCount())
        frames = samples.GetCount();
    for (int i = 0; i < nodes.GetCount(); ++i) {
        KZelNode* node = nodes[i];
        KFCurve* translation[3] = {nullptr, nullptr, nullptr};
        // Translation curves are required, and a marker without them gets no keys; the occlusion
        // curve is optional.
        if (!LayerCurves(node->LclTranslation, layer, 3, translation))
            continue;
        KFCurve* occlusion = nullptr;
        KZelMarker* marker = node->GetMarker();
        if (KZelProperty* property = marker ? marker->GetOcclusion() : nullptr) {
            KZelProperty handle(*property);
            if (!LayerCurves(handle, layer, 1, &occlusion))
                occlusion = nullptr;
        }
        for (KFCurve* curve : translation)
            motionscene::BeginKeys(curve);
        if (occlusion)
            motionscene::BeginKeys(occlusion);
        KTime time = start;
        for (int j = 0; j < frames; ++j, time += period) {
            KMarkerFrame& frame = *samples[j];
            // A frame with fewer entries than there are nodes still keys the missing ones, as
            // occluded at the origin, so that key index j matches the frame on each curve.
            KZelVector4 sample(0.0, 0.0, 0.0, 1.0);
            if (i < frame.GetCount()) {
                // Scaling happens in place, so a set of samples may go through this method once; a
                // second pass would apply the scale twice.
                KZelVector4& entry = frame[i];
                entry[0] *= scale;
                entry[1] *= scale;
                entry[2] *= scale;
                sample = entry;
            }
            for (int c = 0; c < 3; ++c)
                motionscene::SetKey(translation[c], j, time, sample[c]);
            if (occlusion)
                SetConstantKey(occlusion, j, time, sample[3]);
        }
        for (KFCurve* curve : translation)
            motionscene::EndKeys(curve);
        if (occlusion)
            motionscene::EndKeys(occlusion);
    }
}

// The array holds pointers, so the frames are freed one by one; Clear leaves it empty, and a
// second call frees nothing.
void KZelReaderMotionBase::DestroySamples(KMarkerFrames& samples)
{
    for (int i = 0; i < samples.GetCount(); ++i)
        ZelSdkFreeObject(samples[i]);
    samples.Clear();
}

void KZelReaderMotionBase::DestroyNames(KArrayTemplate<KString*>& names)
{
    for (int i = 0; i < names.GetCount(); ++i)
        ZelSdkFreeObject(names[i]);
    names.Clear();
}

} // namespace zelsdk_2012_0
