#include "plugin/host/kdeformer.h"

#include "plugin/host/kdatatype.h"
#include "plugin/host/kfilepath.h"
#include "plugin/host/kproperty.h"

KDeformerPointCache::KDeformerPointCache(const char* fullName)
    : KDeformer(fullName), mActive(PropertyCreate("Active", KDataTypeBool::DataType, 0))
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
}

KPointCacheManager::~KPointCacheManager()
{
    if (gPointCacheManager == this)
        gPointCacheManager = nullptr;
}

KPointCacheManager* KPointCacheManager::TheOne() { return gPointCacheManager; }

void KPointCacheManager::SetTheOne(KPointCacheManager* manager) { gPointCacheManager = manager; }

bool KPointCacheManager::GetOneFilePerFrame() const { return mOneFilePerFrame->GetInt() != 0; }
