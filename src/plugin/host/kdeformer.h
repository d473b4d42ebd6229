#ifndef ZEL_PLUGIN_HOST_KDEFORMER_H
#define ZEL_PLUGIN_HOST_KDEFORMER_H
// Internal: not part of the interface.

#include "plugin/host/kobject.h"
#include "plugin/host/ktime.h"

#include <vector>

class KEvaluateInfo;

/// A host deformer of a model's geometry.
class KDeformer : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;
};

/// A part of a deformer that acts on its own (a skin's cluster links).
class KSubDeformer : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;
};

/// The host's deformer that plays a point cache.
class KDeformerPointCache : public KDeformer
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    explicit KDeformerPointCache(const char* fullName = "");
    /// A new deformer without a name, in no scene yet.
    static KDeformerPointCache* Create() { return new KDeformerPointCache(""); }
    /// Whether the deformer plays its cache; on when made.
    KProperty* GetActiveProperty() const { return mActive; }
    /// The channel of its cache file that the deformer plays ("ChannelIndex", 0 when made).
    KProperty* GetChannelIndexProperty() const { return mChannelIndex; }

private:
    KProperty* mActive;
    KProperty* mChannelIndex;
};

/// A point-cache file as the host's deformers play it. The host keeps its folder, its flags
/// and its properties; a plug-in answers the reading operations (the defaults here are the
/// answers of a file that never opens).
class KPointCacheFile : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    explicit KPointCacheFile(const char* fullName = "");

    virtual bool Open(int /*mode*/) { return false; }
    virtual bool IsOpen() const { return mOpened; }
    virtual bool ReadDouble(int, KTime, double*, unsigned&) { return false; }
    virtual bool ReadFloat(int, KTime, float*, unsigned&) { return false; }
    virtual int GetChannelIndex(const char*) { return -1; }
    virtual KString GetChannelName(int) { return KString(); }
    virtual int GetChannelDataType(int) { return 0; }
    virtual int GetDataFileCount() { return 0; }
    virtual KString GetDataFileName(int) { return KString(); }
    /// Keeps the folder the cache files are looked for in, and its parent.
    virtual void SetFolder(KString folder);
    virtual int GetChannelCount() { return 0; }
    virtual KTime GetAnimationStart(int) { return KTime(); }
    virtual KTime GetAnimationStop(int) { return KTime(); }
    virtual bool IsRegularSampling(int) { return true; }
    virtual double GetReservedValue() { return 0.0; }
    virtual unsigned GetChannelPointCount(int) { return 0; }

    const KString& GetFolder() const { return mFolder; }
    const KString& GetParentFolder() const { return mParentFolder; }
    bool IsPC2() const { return mPC2; }

    /// The cache file as the scene stores it (a full path when the manager makes the object).
    KProperty* GetFileNameProperty() const { return mFileName; }
    KString GetCacheFileName() const;
    void CacheFileNameSet(const char* path);
    KProperty* GetChannelCountProperty() const { return mChannelCount; }
    KProperty* GetStartProperty() const { return mStart; }
    KProperty* GetStopProperty() const { return mStop; }
    KProperty* GetSpeedProperty() const { return mSpeed; }
    KProperty* GetOffsetProperty() const { return mOffset; }
    KProperty* GetFreeRunningProperty() const { return mFreeRunning; }
    KProperty* GetLoopProperty() const { return mLoop; }
    void FreeRunningSet(bool on);

protected:
    bool mOpened = false;
    bool mPC2 = false;
    KString mFolder;
    KString mParentFolder;

private:
    KProperty* mFileName;
    KProperty* mChannelCount;
    KProperty* mStart;
    KProperty* mStop;
    KProperty* mSpeed;
    KProperty* mOffset;
    KProperty* mFreeRunning;
    KProperty* mLoop;
};

/// The host's manager of the point caches of a scene; plug-ins derive their own.
class KPointCacheManager : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    explicit KPointCacheManager(const char* fullName = "");
    ~KPointCacheManager() override;

    /// The manager the host made through the bridge factory; null before it made one.
    static KPointCacheManager* TheOne();
    /// The host hands over (or, with null, withdraws) its manager; a destroyed manager withdraws itself.
    static void SetTheOne(KPointCacheManager* manager);

    /// Recorded caches use one data file per frame.
    bool GetOneFilePerFrame() const;
    KProperty* GetOneFilePerFrameProperty() const { return mOneFilePerFrame; }

    // Recording settings, shown to the user as properties: the bools "RecordInWorldSpace",
    // "CreateNewModels", "KeepDeformationFlag", "AlwaysAskSaveFolder", "RecordNormals",
    // "RecordBoundingBox", "MultiChannelFile" and "OneFilePerFrame" (all off when made), the int
    // "RecordingInterval" (1) and the string "SaveFolder" (empty).
    /// A bool setting of that name; false for any other name.
    bool GetSetting(const char* name) const;
    void SetSetting(const char* name, bool on);
    int GetRecordingInterval() const;
    void SetRecordingInterval(int interval);
    KString GetSaveFolder() const;
    void SetSaveFolder(const char* folder);
    /// The meshes to record, in order; an object gone since answers null.
    int GetModelsToRecordCount() const { return static_cast<int>(mModelsToRecord.size()); }
    KObject* GetModelToRecord(int index) const;
    void AddModelToRecord(KObject* model);
    void ClearModelsToRecord() { mModelsToRecord.clear(); }
    /// The first object of the new models' parent list; null for none or once gone.
    KObject* GetNewModelsParent() const { return static_cast<KObject*>(mNewModelsParent.HKPlug()); }
    void SetNewModelsParent(KObject* parent) { mNewModelsParent = parent ? parent->GetPlugHdl() : HdlKPlug(); }
    /// Whether a mesh is listed to record.
    bool SomethingToRecord() const;

    // What the host's transport and evaluation call; a plug-in's manager records.
    virtual void PreparePlay() {}
    virtual void PostStop() {}
    virtual bool StartRecording() { return false; }
    virtual void UpdateRecording() {}
    virtual bool CaptureModelTransform(KObject*, const KEvaluateInfo*) { return true; }
    /// Points and normals: count vertices of four floats (x, y, z, w).
    virtual KObject* CaptureDeformedPoints(KObject* object, const float*, const float*, int) { return object; }

private:
    KProperty* mOneFilePerFrame;
    std::vector<HdlKPlug> mModelsToRecord;
    HdlKPlug mNewModelsParent;
};

#endif
