/*
 * Builds a point cache deformer, a point cache file and a recording manager whose settings live in
 * named properties rather than plain members. Each constructor creates its properties and writes
 * the defaults that matter, and the accessors then go through a stored pointer or look the
 * property up by name. The manager also holds handles to the models to record and registers itself
 * nowhere: SetTheOne sets the one shared pointer that TheOne returns.
 */
#include "plugin/host/kdeformer.h"

#include "plugin/host/kdatatype.h"
#include "plugin/host/kfilepath.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kproperty.h"

KDeformerPointCache::KDeformerPointCache(const char* fullName)
    : KDeformer(fullName), mActive(PropertyCreate("Active", KDataTypeBool::DataType, 0)),
      mChannelIndex(PropertyCreate("ChannelIndex", KDataTypeInteger::DataType, 0))
{
    mActive->SetInt(1);
}

KPointCacheFile::KPointCacheFile(const char* fullName)
    : KObject(fullName),
      mFileName(PropertyCreate("FileName", KDataTypeString::DataType, 0)),
      mChannelCount(PropertyCreate("ChannelCount", KDataTypeInteger::DataType, 0)),
      mStart(PropertyCreate("Start", KDataTypeTime::DataType, 0)),
      mStop(PropertyCreate("Stop", KDataTypeTime::DataType, 0)),
      mSpeed(PropertyCreate("Speed", KDataTypeNumber::DataType, 0)),
      mOffset(PropertyCreate("Offset", KDataTypeTime::DataType, 0)),
      mFreeRunning(PropertyCreate("FreeRunning", KDataTypeBool::DataType, 0)),
      mLoop(PropertyCreate("Loop", KDataTypeBool::DataType, 0))
{
    mSpeed->SetDouble(1.0);
}

void KPointCacheFile::SetFolder(KString folder)
{
    mFolder = folder;
    // Derived here, so the two folders change together; code that assigns mFolder directly has to
    // update the parent as well.
    mParentFolder = ExtractDirectory(folder.Buffer());
}

KString KPointCacheFile::GetCacheFileName() const { return mFileName->GetString(); }

void KPointCacheFile::CacheFileNameSet(const char* path) { mFileName->SetString(path ? path : ""); }

void KPointCacheFile::FreeRunningSet(bool on) { mFreeRunning->SetInt(on ? 1 : 0); }

namespace {
KPointCacheManager* gPointCacheManager = nullptr;
}

KPointCacheManager::KPointCacheManager(const char* fullName)
    : KObject(fullName ? fullName : ""),
      mOneFilePerFrame(PropertyCreate("OneFilePerFrame", KDataTypeBool::DataType, 0))
{
    // These names are the keys that GetSetting and SetSetting look up, so renaming one here
    // silently turns its setting into an unknown name.
    for (const char* name : {"RecordInWorldSpace", "CreateNewModels", "KeepDeformationFlag", "AlwaysAskSaveFolder",
                             "RecordNormals", "RecordBoundingBox", "MultiChannelFile"})
        PropertyCreate(name, KDataTypeBool::DataType, 0);
    PropertyCreate("RecordingInterval", KDataTypeInteger::DataType, 0)->SetInt(1);
    PropertyCreate("SaveFolder", KDataTypeString::DataType, 0);
}

bool KPointCacheManager::GetSetting(const char* name) const
{
    const KProperty* property = FindPropertyByName(name);
    // The type is compared by the address of its descriptor. GetSetting("RecordingInterval")
    // therefore answers false although that integer starts at 1.
    return property && &property->GetDataType() == &KDataTypeBool::DataType && property->GetInt() != 0;
}

void KPointCacheManager::SetSetting(const char* name, bool on)
{
    KProperty* property = FindPropertyByName(name);
    // An unknown name or a property that is not a bool is ignored, so this cannot overwrite the
    // interval with 0 or 1.
    if (property && &property->GetDataType() == &KDataTypeBool::DataType)
        property->SetInt(on ? 1 : 0);
}

// The lookup result is used unchecked, here and in the three accessors below; they depend on the
// constructor having created these properties under exactly these names.
int KPointCacheManager::GetRecordingInterval() const { return FindPropertyByName("RecordingInterval")->GetInt(); }

void KPointCacheManager::SetRecordingInterval(int interval) { FindPropertyByName("RecordingInterval")->SetInt(interval); }

KString KPointCacheManager::GetSaveFolder() const { return FindPropertyByName("SaveFolder")->GetString(); }

void KPointCacheManager::SetSaveFolder(const char* folder)
{
    FindPropertyByName("SaveFolder")->SetString(folder ? folder : "");
}

KObject* KPointCacheManager::GetModelToRecord(int index) const
{
    return index >= 0 && index < GetModelsToRecordCount()
               ? static_cast<KObject*>(mModelsToRecord[static_cast<size_t>(index)].HKPlug())
               : nullptr;
}

void KPointCacheManager::AddModelToRecord(KObject* model)
{
    if (model)
        mModelsToRecord.push_back(model->GetPlugHdl());
}

bool KPointCacheManager::SomethingToRecord() const
{
    for (int i = 0; i < GetModelsToRecordCount(); ++i) {
        const KObject* model = GetModelToRecord(i);
        // An entry can be null here, so the class test must come second. A list without a polygon
        // mesh counts as nothing to record.
        if (model && model->Is(KModelPolymesh::ClassId))
            return true;
    }
    return false;
}

KPointCacheManager::~KPointCacheManager()
{
    // Only the registered manager clears the pointer; destroying another one leaves the
    // registration as it was.
    if (gPointCacheManager == this)
        gPointCacheManager = nullptr;
}

KPointCacheManager* KPointCacheManager::TheOne() { return gPointCacheManager; }

void KPointCacheManager::SetTheOne(KPointCacheManager* manager) { gPointCacheManager = manager; }

bool KPointCacheManager::GetOneFilePerFrame() const { return mOneFilePerFrame->GetInt() != 0; }
