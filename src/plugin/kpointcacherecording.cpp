// Recording the deformation of meshes into new point caches while the host's transport
// records, and attaching the caches to the scene once it stops.

#include "cache/kzelcache.h"
#include "plugin/host/kconfigfile.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kfilepath.h"
#include "plugin/host/kfilepopup.h"
#include "plugin/host/kmessagehandler.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kobjectregistry.h"
#include "plugin/host/kproperty.h"
#include "plugin/host/kundomanager.h"
#include "plugin/kpointcachemanagerzelimp.h"
#include "scene/kzelscene.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace sdk = zelsdk_2012_0;

// StartRecording puts a cancel back to 1. A 3 left here would cancel the next recording that meets
// an existing file, without asking.
int ZelAM_PointCacheOverwriteAnswer = 1;

namespace {

constexpr float kLargest = std::numeric_limits<float>::max();

/// The channel names of a mesh: its label with "_pc", ":" made "_".
std::string ChannelBase(const KObject& mesh)
{
    // "hero:body" gives "hero_body_pc". StartRecording builds file names from this base and
    // PrepareRecordingCaches the channel names.
    std::string base = std::string(mesh.GetObjectLabelName().Buffer()) + "_pc";
    for (char& c : base) {
        if (c == ':')
            c = '_';
    }
    return base;
}

/// The text as a plain file name: separators and the characters no file name may hold become "_".
std::string CleanFileName(std::string name)
{
    for (char& c : name) {
        // strchr also finds the terminator of the list, so the second test keeps a zero character
        // from being replaced. "a b/c" becomes "a_b_c".
        if (std::strchr(" \t\\/:*?\"<>|", c) && c != '\0')
            c = '_';
    }
    return name;
}

sdk::KTime SdkTime(KTime time) { return sdk::KTime(time.Get()); }

/// The mesh's transform times the inverse of its recording offset, whose three axis rows are
/// taken as orthogonal (as the host makes them).
KgeAMatrix RecordingMatrix(const KgeAMatrix& transform, const KgeAMatrix& offset)
{
    // With orthogonal rows the inverse is the transpose with each row divided by its squared
    // length: the row (2, 0, 0) has the square 4 and becomes the column (0.5, 0, 0). A zero row
    // gives a zero column instead of a division by zero.
    double inverse[3][3];
    for (int k = 0; k < 3; ++k) {
        const double* row = offset.mData[k];
        const double squared = row[0] * row[0] + row[1] * row[1] + row[2] * row[2];
        for (int j = 0; j < 3; ++j)
            inverse[j][k] = squared != 0.0 ? row[j] / squared : 0.0;
    }
    KgeAMatrix result;
    // Points are row vectors here: rows 0 to 2 hold the axes and row 3 the translation, so
    // transform stands on the left of the inverse.
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k) {
            double sum = 0.0;
            for (int j = 0; j < 3; ++j)
                sum += transform.mData[i][j] * inverse[j][k];
            result.mData[i][k] = sum;
        }
        result.mData[i][3] = 0.0;
    }
    // The translation is the difference of the two positions taken through the inverse. With
    // transform at x = 5, the offset at x = 1 and an offset x axis of length 2, it is (5 - 1) *
    // 0.5 = 2.
    for (int k = 0; k < 3; ++k) {
        double sum = 0.0;
        for (int j = 0; j < 3; ++j)
            sum += (transform.mData[3][j] - offset.mData[3][j]) * inverse[j][k];
        result.mData[3][k] = sum;
    }
    result.mData[3][3] = 1.0;
    return result;
}

/// x, y, z of count host vertices (four floats each), moved by matrix when given.
void TakeVertices(const float* vertices, int count, const KgeAMatrix* matrix, std::vector<float>& out)
{
    // Resizing to this frame's count leaves no points of a longer earlier frame at the end.
    out.resize(static_cast<size_t>(count) * 3);
    for (int i = 0; i < count; ++i) {
        const float* v = vertices + static_cast<size_t>(i) * 4;
        float* o = out.data() + static_cast<size_t>(i) * 3;
        if (!matrix) {
            // The fourth float of a host vertex is dropped.
            o[0] = v[0], o[1] = v[1], o[2] = v[2];
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            o[k] = static_cast<float>(v[0] * matrix->mData[0][k] + v[1] * matrix->mData[1][k] +
                                      v[2] * matrix->mData[2][k] + matrix->mData[3][k]);
        }
    }
}

int Interval(const KPointCacheManager& manager)
{
    const int interval = manager.GetRecordingInterval();
    // Record counters start at 0 and are compared with the interval for equality. An interval of 0
    // would match before a frame was counted and a negative one never, so both become 1, which
    // records each frame.
    return interval < 2 ? 1 : interval;
}

} // namespace

void KPointCacheManagerZelImp::PrepareCallback(void* manager)
{
    // The pointer is the "this" that StartRecording registered, of exactly this class; registering
    // a base pointer instead could make the cast wrong.
    static_cast<KPointCacheManagerZelImp*>(manager)->PrepareRecordingCaches();
}

// The bounds start inverted, so the first point captured replaces both. The mesh is kept as a
// handle because it may be deleted while the record lives.
KPointCacheRecord::KPointCacheRecord(KModelPolymesh* mesh)
    : mMesh(mesh ? mesh->GetPlugHdl() : HdlKPlug()), mLower{kLargest, kLargest, kLargest},
      mUpper{-kLargest, -kLargest, -kLargest}
{
}

KModelPolymesh* KPointCacheRecord::GetMesh() const { return static_cast<KModelPolymesh*>(mMesh.HKPlug()); }

const KPointCacheRecord* KPointCacheManagerZelImp::GetRecord(int index) const
{
    return index >= 0 && index < GetRecordCount() ? &mRecords[static_cast<size_t>(index)] : nullptr;
}

void KPointCacheManagerZelImp::Report(const KString& text) { mReports.push_back(text); }

void KPointCacheManagerZelImp::ShowReports()
{
    // Problems are gathered first, so that a recording of many meshes raises one box instead of
    // one for each mesh; with none gathered no box appears.
    if (mReports.empty())
        return;
    KString text;
    for (const KString& line : mReports)
        text = text.IsEmpty() ? line : text + "\n" + line.Buffer();
    // The text already holds the lines; emptying the list keeps them out of the next report.
    mReports.clear();
    KtDisplayMessage("Point Cache Recording", text.Buffer(), "Ok", nullptr, nullptr, 0, 0);
}

KString KPointCacheManagerZelImp::MakeCacheFileName(const char* folder, const char* base, const char* extension,
                                                    int index, int& answer, bool& dontAsk)
{
    const std::string plain = CleanFileName(base ? base : "");
    // Cleaned, the name holds no separator; ".." would still name a file outside the folder's
    // own names when it is the whole name, and is refused anywhere.
    if (plain.empty() || plain.find("..") != std::string::npos)
        return KString();
    const std::string root = folder ? folder : "";
    auto nameAt = [&](int i) {
        return KString((root + "/" + plain + "_" + std::to_string(i) + "." + (extension ? extension : "")).c_str());
    };
    KString name = nameAt(index);
    // The caller passes the same answer and dontAsk for every mesh of a recording. Once dontAsk is
    // set, the earlier answer settles each further existing file silently. "Overwrite" returns the
    // existing name unchanged, and "Cancel" is seen by the caller only through answer, not through
    // an empty name.
    if (FileExist(name.Buffer()) && answer < 3) {
        if (!dontAsk) {
            const KString text = KString("Point Cache file name '") + name.Buffer() + "' " + " exists, do you want to?";
            answer = KtDisplayMessageWithCheckBox("Warning", text.Buffer(), "New Name", "Overwrite", "Cancel",
                                                  "Don't ask me again.", dontAsk);
            // A closed box cancels.
            if (answer < 1 || answer > 3)
                answer = 3;
        }
        // With base_0 and base_1 on disk and index 0, this ends at base_2. The index is a copy, so
        // the caller's value stays.
        while (answer == 1 && FileExist(name.Buffer()))
            name = nameAt(++index);
    }
    return name;
}

bool KPointCacheManagerZelImp::StartRecording()
{
    if (!SomethingToRecord())
        return false;
    KConfigFile history("@History.txt", true);
    // The folder is the manager's own if it exists, else the last one used. The dialog appears
    // when neither exists or when the setting asks for it each time.
    KString folder = GetSaveFolder();
    if (folder.IsEmpty() || !KDirectoryExist(folder.Buffer())) {
        folder = history.Get("PointCache", "LastPath", "");
        SetSaveFolder(folder.Buffer());
    }
    if (folder.IsEmpty() || !KDirectoryExist(folder.Buffer()) || GetSetting("AlwaysAskSaveFolder")) {
        KtDirectoryPopup* dialog = KtDirectoryPopupCreate();
        dialog->SetCaption("Choose Point Cache Save Folder");
        dialog->SetPath(folder.Buffer());
        const bool chosen = dialog->Show();
        // The path is taken before the dialog is destroyed, but it is stored only when the user
        // confirmed it.
        folder = dialog->GetPath();
        dialog->Destroy();
        if (!chosen)
            return false;
        SetSaveFolder(folder.Buffer());
        history.Set("PointCache", "LastPath", folder.Buffer());
    }

    mRecordFileNames.clear();
    mInterval = Interval(*this);
    mMultiChannel = GetSetting("MultiChannelFile");
    // The checkbox counts for one recording only, while the answer itself lasts into later ones.
    bool dontAsk = false;
    bool result = true;
    int& answer = ZelAM_PointCacheOverwriteAnswer;
    for (int i = 0; i < GetModelsToRecordCount(); ++i) {
        KObject* mesh = GetModelToRecord(i);
        if (!mesh || !mesh->Is(KModelPolymesh::ClassId))
            continue;
        // In multi-channel mode one file serves all meshes, so its base name is fixed and the loop
        // ends after the first mesh.
        const std::string base = mMultiChannel ? std::string("MultiChannel") : ChannelBase(*mesh);
        const KString name = MakeCacheFileName(folder.Buffer(), base.c_str(), "xml", 0, answer, dontAsk);
        if (name.IsEmpty()) {
            // An empty name means cleaning could not make the base usable. Nothing is registered
            // yet, so the recording simply does not start.
            Report(KString("No safe point cache file name can be made of '") + base.c_str() + "'.");
            ShowReports();
            return false;
        }
        if (mMultiChannel) {
            mMultiChannelFileName = name;
            if (answer >= 3) {
                answer = 1;
                result = false;
            }
            break;
        }
        // Cancelling for one mesh cancels the whole recording: the names chosen so far are left
        // unused and are cleared by the next start.
        if (answer >= 3) {
            answer = 1;
            return false;
        }
        // The name waits under the mesh's pointer until PrepareRecordingCaches looks it up.
        mRecordFileNames[mesh] = name;
    }
    if (result) {
        // No cache exists yet after this call; only the names are settled. Destruct removes the
        // callback if it has not run by then.
        KTimingManager::TheOne().RegisterCallback(kPrepareCallbackId, this, PrepareCallback, 0x7fffffff);
    }
    return result;
}

void KPointCacheManagerZelImp::DropRecords()
{
    // In multi-channel mode the records hold no cache of their own, and the shared one is closed
    // after this loop. No cache file object is made for anything dropped here.
    for (KPointCacheRecord& record : mRecords) {
        if (record.mCache) {
            record.mCache->CloseFile();
            record.mCache->Destroy(false, false);
        }
    }
    mRecords.clear();
    if (mMultiChannelCache) {
        mMultiChannelCache->CloseFile();
        mMultiChannelCache->Destroy(false, false);
        mMultiChannelCache = nullptr;
    }
    mRecording = mStartPending = mFinishPending = false;
}

void KPointCacheManagerZelImp::PrepareRecordingCaches()
{
    // Unregistering first is what makes the callback one-shot; left in place, it would add the
    // same meshes again at each later call.
    KTimingManager::TheOne().UnregisterCallback(kPrepareCallbackId, this, PrepareCallback);
    // Caches prepared for a recording whose playback never ran are dropped, not attached to
    // a later one.
    if (!mRecording && !mFinishPending)
        DropRecords();
    // The settings are read again, since this runs later than StartRecording, which read them to
    // choose the names.
    mInterval = Interval(*this);
    mMultiChannel = GetSetting("MultiChannelFile");
    const bool normals = GetSetting("RecordNormals");
    const bool box = GetSetting("RecordBoundingBox");
    const bool keepDeformation = GetSetting("KeepDeformationFlag");
    const auto fileCount = GetOneFilePerFrame() ? sdk::KZelCache::eOneFilePerFrame : sdk::KZelCache::eSingleFile;
    const double frameRate = KTime_GetFrameRate(KTime_GetGlobalTimeMode());
    sdk::KZelScene* scene = GetSdkScene();
    bool first = true;

    for (int i = 0; i < GetModelsToRecordCount(); ++i) {
        KObject* object = GetModelToRecord(i);
        if (!object || !object->Is(KModelPolymesh::ClassId))
            continue;
        auto* mesh = static_cast<KModelPolymesh*>(object);
        const std::string base = ChannelBase(*mesh);
        KPointCacheRecord record(mesh);
        sdk::KZelCache* target = nullptr;
        // Opening a file for writing also creates its first channel, so the first mesh opens the
        // shared file and the later ones add channels to it. If the open fails the shared pointer
        // is null, and every mesh gets a record whose channels stay -1.
        if (mMultiChannel && first) {
            mMultiChannelCache = sdk::KZelCache::Create(scene, "MultiChannelPCFile");
            mMultiChannelCache->SetCacheFileName("", mMultiChannelFileName.Buffer());
            mMultiChannelCache->SetCacheFileFormat(sdk::KZelCache::eQM);
            if (!mMultiChannelCache->OpenFileForWrite(fileCount, frameRate, base.c_str(),
                                                      sdk::KZelCache::eFloatVectorArray, "positions")) {
                Report(KString("Point cache file '") + mMultiChannelFileName.Buffer() + "' cannot be written.");
                mMultiChannelCache->Destroy(false, false);
                mMultiChannelCache = nullptr;
            } else {
                // The open call returns no channel index, so it is looked up by name.
                record.mPositionsChannel = mMultiChannelCache->GetChannelIndex(base.c_str());
            }
            target = mMultiChannelCache;
        } else if (mMultiChannel) {
            target = mMultiChannelCache;
            unsigned index = 0;
            if (target && target->AddChannel(base.c_str(), sdk::KZelCache::eFloatVectorArray, "positions", index))
                record.mPositionsChannel = static_cast<int>(index);
            else if (target)
                Report(KString("Point cache channel '") + base.c_str() + "' cannot be added.");
        } else {
            // A mesh that had no name chosen in StartRecording gets an empty one, which the test
            // below reports without trying to open a file.
            const auto found = mRecordFileNames.find(mesh);
            const KString name = found != mRecordFileNames.end() ? found->second : KString();
            target = sdk::KZelCache::Create(scene, mesh->GetObjectLabelName().Buffer());
            target->SetCacheFileName("", name.Buffer());
            target->SetCacheFileFormat(sdk::KZelCache::eQM);
            if (name.IsEmpty() ||
                !target->OpenFileForWrite(fileCount, frameRate, base.c_str(), sdk::KZelCache::eFloatVectorArray,
                                          "Points")) {
                Report(KString("Point cache file '") + name.Buffer() + "' cannot be written.");
                target->Destroy(false, false);
                // The mesh gets no record, so it is neither captured nor attached, and its
                // deformation flag stays as it was.
                continue;
            }
            record.mCache = target;
            record.mPositionsChannel = target->GetChannelIndex(base.c_str());
        }
        first = false;
        record.mOffset = mesh->GetPointCacheRecordingOffsetMatrix();
        // A failure to add the box or normals channel is reported, but the positions are still
        // recorded: the index stays -1 and the capture and write steps pass over that channel.
        if (target && box) {
            unsigned index = 0;
            if (target->AddChannel((base + "_AABBOX_SU").c_str(), sdk::KZelCache::eFloatVectorArray,
                                   "AABBox(summed up)", index))
                record.mBoxChannel = static_cast<int>(index);
            else
                Report(KString("Point cache channel '") + (base + "_AABBOX_SU").c_str() + "' cannot be added.");
        }
        if (target && normals) {
            unsigned index = 0;
            if (target->AddChannel((base + "_Normal").c_str(), sdk::KZelCache::eFloatVectorArray, "normals", index))
                record.mNormalsChannel = static_cast<int>(index);
            else
                Report(KString("Point cache channel '") + (base + "_Normal").c_str() + "' cannot be added.");
        }
        // Cleared for the time of the recording; AttachRecords sets the flag again when it
        // connects the new deformer to this mesh.
        if (!keepDeformation)
            mesh->ModelSetPointCacheDeformationFlag(false);
        mRecords.push_back(std::move(record));
    }
    mRecordFileNames.clear();
    ShowReports();
}

void KPointCacheManagerZelImp::PreparePlay()
{
    KPointCacheManager::PreparePlay();
    // Only noted here: the next UpdateRecording turns recording on. Playback without recording
    // also clears a request left from before.
    mStartPending = KTimingManager::TheOne().IsRecording();
}

void KPointCacheManagerZelImp::PostStop()
{
    KPointCacheManager::PostStop();
    // The files are not closed here but by the next UpdateRecording. After playback that recorded
    // nothing the flag becomes false and no finish follows.
    mFinishPending = mRecording;
    mRecording = false;
}

bool KPointCacheManagerZelImp::CaptureModelTransform(KObject* object, const KEvaluateInfo* info)
{
    if (!mRecording || !object || !info)
        return true;
    for (auto record = mRecords.rbegin(); record != mRecords.rend(); ++record) {
        if (record->GetMesh() != object)
            continue;
        const KTime time = info->GetTime();
        // A mesh may be evaluated several times in a frame; only the first time counts the frame
        // and takes the transform. mLastTime starts at minus infinity, so the first frame is
        // counted too.
        if (record->mLastTime.GetFrame() != time.GetFrame()) {
            static_cast<KModelPolymesh*>(object)->GetTransformMatrix(record->mTransform, true);
            record->mLastTime = time;
            ++record->mFrameCounter;
        }
        break;
    }
    return true;
}

KObject* KPointCacheManagerZelImp::CaptureDeformedPoints(KObject* object, const float* points, const float* normals,
                                                         int count)
{
    if (!mRecording || !object || count < 0 || (count > 0 && !points))
        return object;
    const bool worldSpace = GetSetting("RecordInWorldSpace");
    for (auto record = mRecords.rbegin(); record != mRecords.rend(); ++record) {
        // Depends on CaptureModelTransform having run earlier in the frame, which supplies the
        // transform and raises the counter. With an interval of 3, frames 10, 11 and 12 bring the
        // counter to 3, so the points of frame 12 are taken; after the write resets it, frame 15
        // is next.
        if (record->GetMesh() != object || record->mFrameCounter != mInterval)
            continue;
        const KgeAMatrix matrix = RecordingMatrix(record->mTransform, record->mOffset);
        const KgeAMatrix* move = worldSpace ? &matrix : nullptr;
        if (record->mPositionsChannel >= 0) {
            // A further evaluation in the same frame overwrites the points, so the last one before
            // UpdateRecording is what gets written.
            TakeVertices(points, count, move, record->mPoints);
            record->mCaptured = true;
        }
        if (record->mBoxChannel >= 0) {
            // The index modulo 3 picks the axis. The box only grows: points (1, 5, 0) and then (3,
            // 2, 0) give lower (1, 2, 0) and upper (3, 5, 0). It encloses the points as stored, in
            // whichever space they were taken.
            for (size_t i = 0; i < record->mPoints.size(); ++i) {
                record->mLower[i % 3] = std::min(record->mLower[i % 3], record->mPoints[i]);
                record->mUpper[i % 3] = std::max(record->mUpper[i % 3], record->mPoints[i]);
            }
        }
        if (record->mNormalsChannel >= 0 && normals)
            TakeVertices(normals, count, move, record->mNormals);
    }
    return object;
}

void KPointCacheManagerZelImp::WriteSample(sdk::KZelCache* cache, KPointCacheRecord& record, KTime time)
{
    // The counter is reset before any return. Otherwise a mesh without a capture or a writable
    // cache would count past the interval, and the test for equality would not match again.
    record.mFrameCounter = 0;
    if (!cache || !record.mCaptured)
        return;
    record.mCaptured = false;
    sdk::KTime at = SdkTime(time);
    bool written = true;
    if (record.mPositionsChannel >= 0) {
        written = cache->Write(record.mPositionsChannel, at, record.mPoints.data(),
                               static_cast<unsigned>(record.mPoints.size() / 3)) &&
                  written;
    }
    if (record.mBoxChannel >= 0) {
        // The box is stored as two vectors, the lower corner and then the upper one, hence the
        // count of 2 below.
        float corners[6] = {record.mLower[0], record.mLower[1], record.mLower[2],
                            record.mUpper[0], record.mUpper[1], record.mUpper[2]};
        // The write stands before "written" on purpose: the other way round, a failed positions
        // write would short-circuit the expression and skip this channel.
        written = cache->Write(record.mBoxChannel, at, corners, 2) && written;
    }
    if (record.mNormalsChannel >= 0 && !record.mNormals.empty()) {
        written = cache->Write(record.mNormalsChannel, at, record.mNormals.data(),
                               static_cast<unsigned>(record.mNormals.size() / 3)) &&
                  written;
    }
    if (!written)
        record.mWriteFailed = true;
}

void KPointCacheManagerZelImp::UpdateRecording()
{
    // The update after PreparePlay only switches recording on, because captures are ignored until
    // then and there is nothing to write. Without records recording stays off.
    if (mStartPending) {
        mStartPending = false;
        mRecording = !mRecords.empty();
        return;
    }
    if (mRecording) {
        if (mMultiChannel) {
            // The first record's counter and time decide for all meshes, so that every channel of
            // the shared file gets its sample at the same time.
            if (!mRecords.empty() && mRecords.front().mFrameCounter == mInterval) {
                const KTime time = mRecords.front().mLastTime;
                sdk::KTime at = SdkTime(time);
                // One begin and end pair encloses the writes of all channels for this time.
                const bool begun = mMultiChannelCache && mMultiChannelCache->BeginWriteAt(at);
                for (auto record = mRecords.rbegin(); record != mRecords.rend(); ++record) {
                    if (!begun && mMultiChannelCache)
                        record->mWriteFailed = true;
                    // Called even without a usable cache, since it also resets the record's
                    // counter.
                    WriteSample(begun ? mMultiChannelCache : nullptr, *record, time);
                }
                // Marking one record is enough: FinishRecording treats the shared file as failed
                // as soon as any record has failed.
                if (begun && !mMultiChannelCache->EndWriteAt())
                    mRecords.front().mWriteFailed = true;
            }
            return;
        }
        for (auto record = mRecords.rbegin(); record != mRecords.rend(); ++record) {
            // With separate files each mesh follows its own counter, so meshes may be written at
            // different frames.
            if (record->mFrameCounter != mInterval)
                continue;
            sdk::KTime at = SdkTime(record->mLastTime);
            const bool begun = record->mCache && record->mCache->BeginWriteAt(at);
            WriteSample(begun ? record->mCache : nullptr, *record, record->mLastTime);
            // EndWriteAt is called only after a successful begin, which also implies that the
            // cache exists.
            if (!begun || !record->mCache->EndWriteAt())
                record->mWriteFailed = record->mWriteFailed || record->mCache != nullptr;
        }
        return;
    }
    // Reached only once recording is off, so the files are finished in the update that follows
    // PostStop.
    if (mFinishPending) {
        mFinishPending = false;
        FinishRecording();
    }
}

void KPointCacheManagerZelImp::FinishRecording()
{
    auto close = [this](sdk::KZelCache* cache, bool failed, KString& fileName) {
        const bool closed = cache->CloseFile();
        sdk::KString relative, absolute;
        // The name has to be read before the cache is destroyed. It is kept for the report even on
        // failure and emptied afterwards, which is how AttachRecords knows not to attach the file.
        cache->GetCacheFileName(relative, absolute);
        cache->Destroy(false, false);
        fileName = KString(absolute.Buffer());
        if (failed || !closed) {
            Report(KString("Point cache file '") + fileName.Buffer() + "' could not be completed.");
            fileName.Empty();
        }
    };
    if (mMultiChannel) {
        bool failed = false;
        // All channels share one file, so one failed record fails the recording of every mesh.
        for (const KPointCacheRecord& record : mRecords)
            failed = failed || record.mWriteFailed;
        if (mMultiChannelCache)
            close(mMultiChannelCache, failed, mMultiChannelFileName);
        else
            mMultiChannelFileName.Empty();
        mMultiChannelCache = nullptr;
    } else {
        for (auto record = mRecords.rbegin(); record != mRecords.rend(); ++record) {
            if (record->mCache)
                close(record->mCache, record->mWriteFailed, record->mFileName);
            // The cache is destroyed by now; a pointer kept here would be used again by
            // DropRecords.
            record->mCache = nullptr;
        }
    }
    // Comes after the closing, so the cache file objects made there name finished files.
    AttachRecords();
    ShowReports();
}

void KPointCacheManagerZelImp::AttachRecords()
{
    KUndoManager& undo = KUndoManager::TheOne();
    KEntity* entity = KEntity_GetMain();
    // One transaction encloses files, deformers and models, so a single undo takes back the whole
    // attachment.
    undo.TransactionBegin("Attach Recorded Point Cache");

    KObject* chosenParent = GetNewModelsParent();
    KModel* parent = chosenParent && chosenParent->Is(KModel::ClassId) ? static_cast<KModel*>(chosenParent) : nullptr;
    const bool newModels = GetSetting("CreateNewModels");
    const bool worldSpace = GetSetting("RecordInWorldSpace");
    // One null model collects all the new models of this recording when no usable parent was
    // chosen.
    if (newModels && !parent) {
        parent = KModelNull::Create("PCRoot");
        entity->ObjectAdd(parent);
        undo.UndoableCreate(parent);
    }

    auto makeFile = [&](const char* createName, const char* fullName, const KString& path) -> KPointCacheFile* {
        IObject* created = Object_Create("ZelStorable/Cache", "Default", nullptr, createName, nullptr, 0);
        auto* file = dynamic_cast<KPointCacheFile*>(created);
        if (!file) {
            if (created)
                created->Destroy();
            return nullptr;
        }
        // Unlike LoadCacheFile, this neither opens the file nor refuses a base name already in the
        // scene.
        file->SetObjectFullName(fullName);
        file->SetFolder(ExtractDirectoryFromFilePath(path.Buffer()));
        file->CacheFileNameSet(path.Buffer());
        entity->ObjectAdd(file);
        undo.UndoableCreate(file);
        return file;
    };

    // Made once for all meshes; each deformer then picks its mesh's channel by index. It stays
    // null with separate files or when the shared file was not completed.
    KPointCacheFile* shared = nullptr;
    if (mMultiChannel && !mMultiChannelFileName.IsEmpty())
        shared = makeFile("MultiChannelPCFile", "MultiChannelPCFile", mMultiChannelFileName);

    for (KPointCacheRecord& record : mRecords) {
        KModelPolymesh* mesh = record.GetMesh();
        if (!mesh)
            continue;
        const std::string full = mesh->GetObjectFullName().Buffer();
        // Cleared for each mesh that still exists, also for those that get no cache below, because
        // the offset was for this recording.
        mesh->ClearPointCacheRecordingOffsetMatrix();
        KPointCacheFile* file = shared;
        if (!mMultiChannel && !record.mFileName.IsEmpty())
            file = makeFile(full.c_str(), (full + "_PCFile").c_str(), record.mFileName);
        // A cache that was not completed has nothing to play: the mesh keeps what it had.
        if (!file || record.mPositionsChannel < 0)
            continue;
        // The old deformer is disconnected rather than deleted, so undo can connect it again.
        if (mesh->ModelHasPointCacheDeformer())
            undo.UndoableDisconnect(mesh->ObjectGet(KDeformerPointCache::ClassId, 0), mesh);
        KDeformerPointCache* deformer = KDeformerPointCache::Create();
        deformer->SetObjectFullName((full + "_PCDeformer").c_str());
        entity->ObjectAdd(deformer);
        undo.UndoableCreate(deformer);
        undo.UndoableConnect(file, deformer);
        deformer->GetChannelIndexProperty()->SetInt(record.mPositionsChannel);

        if (newModels) {
            const std::string name = full + "_pc";
            KModelPolymesh* made = nullptr;
            // Points recorded in world space already carry the mesh's transform, so a new model
            // takes over only the geometry. Points in the mesh's own space still need that
            // transform, so there the mesh is cloned.
            if (worldSpace) {
                made = KModelPolymesh::Create(name.c_str(), 0, true);
                made->CopyGeometry(*mesh);
            } else {
                made = mesh->Clone(name.c_str());
            }
            made->SetShown(true);
            made->SetPickable(true);
            made->SetTransformable(true);
            entity->ObjectAdd(made);
            parent->AddChild(made);
            undo.UndoableCreate(made);
            undo.UndoableConnect(deformer, made);
        } else {
            undo.UndoableConnect(deformer, mesh);
            // Set only when the mesh itself is to play the cache; with new models the recorded
            // mesh keeps the flag as the preparation left it.
            mesh->ModelSetPointCacheDeformationFlag(true);
        }
    }
    // FinishRecording has destroyed the caches, so the records own nothing any more and can simply
    // be cleared.
    mRecords.clear();
    ClearModelsToRecord();
    undo.TransactionEnd();
}
