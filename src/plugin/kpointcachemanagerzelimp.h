#ifndef ZEL_PLUGIN_KPOINTCACHEMANAGERZELIMP_H
#define ZEL_PLUGIN_KPOINTCACHEMANAGERZELIMP_H
// Internal: not part of the interface.

#include "plugin/host/kdeformer.h"
#include "plugin/host/kgematrix.h"

#include <map>
#include <vector>

namespace zelsdk_2012_0 {
class KZelCache;
class KZelScene;
}

class KModelPolymesh;

/// The last answer to the question asked when a recorded cache's file exists: 1 "New Name",
/// 2 "Overwrite", 3 "Cancel". It lasts across recordings.
extern int ZelAM_PointCacheOverwriteAnswer;

/// What is recorded of one mesh.
struct KPointCacheRecord
{
    /// Null once the mesh is gone.
    KModelPolymesh* GetMesh() const;

    HdlKPlug mMesh;
    /// x, y, z of the points and normals of the last frame captured, exactly that frame's.
    std::vector<float> mPoints;
    std::vector<float> mNormals;
    /// The union of the boxes of every frame captured so far; empty (lower above upper) at first.
    float mLower[3];
    float mUpper[3];
    /// The mesh's own cache; null in a multi-channel recording (and when it failed to open).
    zelsdk_2012_0::KZelCache* mCache = nullptr;
    int mPositionsChannel = -1;
    int mNormalsChannel = -1;
    int mBoxChannel = -1;
    /// The cache's file once closed; empty when it was not completed.
    KString mFileName;
    KgeAMatrix mTransform;
    KgeAMatrix mOffset;
    KTime mLastTime = KTime(KTime::kMinusInfinite);
    int mFrameCounter = 0;
    /// Points were captured since the last sample was written.
    bool mCaptured = false;
    /// A write of this record's samples failed.
    bool mWriteFailed = false;

    explicit KPointCacheRecord(KModelPolymesh* mesh);
};

/// The plug-in's point-cache manager; entered in the host's class system at load, it answers
/// the host's class queries from its statics.
class KPointCacheManagerZelImp : public KPointCacheManager
{
public:
    /// 0 until the load-time set-up enters the class.
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    /// Never incremented.
    static int InstanceCount;
    static KPropertyLookupMap& PropertyLookupMap();

    explicit KPointCacheManagerZelImp(const char* name);
    /// Destroys the SDK scene with every cache made in it.
    ~KPointCacheManagerZelImp() override;
    KPointCacheManagerZelImp(const KPointCacheManagerZelImp&) = delete;
    KPointCacheManagerZelImp& operator=(const KPointCacheManagerZelImp&) = delete;

    /// Deletes the manager when the host made it with new (kObjectAllocatedByNew), else only
    /// runs Destruct.
    void Destroy(int reserved);
    using KPlug::Destroy;

    /// The SDK scene that holds the caches of the plug-in's cache files, made on first use.
    zelsdk_2012_0::KZelScene* GetSdkScene();
    /// Destroys the SDK scene (and its caches); a later GetSdkScene makes a new one.
    void Destruct();
    /// Makes, opens and returns a cache file for the file at path (taken by the main entity
    /// when connect is set, else the caller's); null with the reason in message (when given):
    /// a missing file, or a cache of the same base name already in the scene. A file that exists
    /// but does not open gives null and no message.
    KPointCacheFile* LoadCacheFile(const char* path, KString* message, bool connect);
    /// Asks for cache files ("*.xml;*.pc2", starting at path, else at the last folder used) and
    /// loads them, last chosen first, into the main entity; several only when list is given,
    /// which then receives every file loaded. One error box per file that fails. The folder of
    /// the first chosen file becomes the last folder used. The file loaded last, or null.
    KPointCacheFile* ImportCache(const char* path, KGenericObjectList* list);
    KPointCacheFile* ImportOneCache(const char* path) { return ImportCache(path, nullptr); }
    /// Deletes every point-cache deformer of the selected meshes in one undo transaction
    /// "Delete Point Cache"; none when there is nothing to delete.
    void DeleteCache();
    // Recording: the host's transport calls StartRecording before recording a take,
    // PreparePlay and PostStop around playback, the two captures for every recorded mesh it
    // evaluates and UpdateRecording once a frame.

    /// Chooses the save folder and the file names; false when nothing is to be recorded, the
    /// folder dialog is cancelled, "Cancel" answers a file-exists question or a mesh's name
    /// makes no safe file name. Else the caches are made at the timing manager's next callbacks.
    bool StartRecording() override;
    /// The file to record base to in folder: folder/base_index.extension with base cleaned to
    /// a plain file name; when it exists and answer is below 3, asks (unless dontAsk) whether
    /// to take a new name (1: the next free index), overwrite (2) or cancel (3). Empty for a
    /// name that cleaning cannot make safe.
    KString MakeCacheFileName(const char* folder, const char* base, const char* extension, int index, int& answer,
                              bool& dontAsk);
    /// The timing manager's one-shot callback: makes and opens the caches and the records.
    void PrepareRecordingCaches();
    void PreparePlay() override;
    void PostStop() override;
    bool CaptureModelTransform(KObject* object, const KEvaluateInfo* info) override;
    /// points and normals: count vertices of four floats; normals may be null.
    KObject* CaptureDeformedPoints(KObject* object, const float* points, const float* normals, int count) override;
    void UpdateRecording() override;
    /// The id under which PrepareRecordingCaches waits for the timing manager.
    static constexpr int kPrepareCallbackId = 0x123125;
    int GetRecordCount() const { return static_cast<int>(mRecords.size()); }
    /// Null outside 0 to count - 1.
    const KPointCacheRecord* GetRecord(int index) const;
    bool IsRecording() const { return mRecording; }

    /// Switches the point-cache deformers of the selected meshes on or off, in one undo
    /// transaction "Enable Point Cache" / "Disable Point Cache"; none when nothing changes.
    void EnableCache(bool enable);
    /// Counts the SDK scenes destroyed in this process: a cache made under another count is gone.
    static int GetSdkSceneGeneration();

    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    int GetClassInstanceCount() const override { return InstanceCount; }
    KProperty* FastFindPropertyByName(const char* name) const
    {
        return KObject::FastFindPropertyByName(name, PropertyLookupMap());
    }

private:
    static void PrepareCallback(void* manager);
    /// Closes and destroys every recording cache and forgets the records.
    void DropRecords();
    void WriteSample(zelsdk_2012_0::KZelCache* cache, KPointCacheRecord& record, KTime time);
    void FinishRecording();
    void AttachRecords();
    /// Collects a recording problem for the next box.
    void Report(const KString& text);
    void ShowReports();

    zelsdk_2012_0::KZelScene* mSdkScene = nullptr;
    std::vector<KPointCacheRecord> mRecords;
    zelsdk_2012_0::KZelCache* mMultiChannelCache = nullptr;
    KString mMultiChannelFileName;
    std::map<const KObject*, KString> mRecordFileNames;
    bool mFinishPending = false;
    bool mStartPending = false;
    bool mRecording = false;
    int mInterval = 1;
    bool mMultiChannel = false;
    std::vector<KString> mReports;
};

#endif
