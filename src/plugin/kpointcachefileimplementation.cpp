/*
 * Answers the host's point-cache queries from one SDK cache that lives in the point-cache
 * manager's SDK scene. Open makes that cache, names and opens its file and resets the playback
 * properties; the queries then forward to it, or give a fixed neutral answer while the file is
 * closed. Destroying the manager's scene takes its caches along, so the cache pointer is kept with
 * the scene generation it was made under, and GetCache compares the two before the pointer is used
 * or destroyed.
 */
#include "plugin/kpointcachefileimplementation.h"

#include "cache/kzelcache.h"
#include "plugin/host/kfilepath.h"
#include "plugin/host/kproperty.h"
#include "plugin/host/ktime.h"
#include "plugin/kpointcachemanagerzelimp.h"
#include "scene/kzelscene.h"

#include <cctype>
#include <mutex>

namespace sdk = zelsdk_2012_0;

namespace {

// Every query of every cache file in the process goes through this one lock: the caches share
// the cache library underneath. Opening, the folder and destruction run without it.
std::mutex gPointCacheLock;

bool EqualNoCase(const char* a, const char* b)
{
    // The loop ends with the shorter string, so the last comparison is true only when both end
    // together: "pc2" against "pc" leaves '2' against the terminator.
    for (; *a && *b; ++a, ++b) {
        // The casts matter: tolower is undefined for a negative char other than EOF.
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    }
    return *a == *b;
}

KString Host(const sdk::KString& text) { return KString(text.Buffer(), text.GetLen()); }

// The property gets the address of a 64-bit tick count, so this serves only properties whose raw
// value is a time.
void SetTime(KProperty* property, int64_t ticks) { property->SetRawData(&ticks); }

} // namespace

KPointCacheFileImplementation::KPointCacheFileImplementation(const char* fullName) : KPointCacheFile(fullName) {}

KPointCacheFileImplementation::~KPointCacheFileImplementation() { Destruct(); }

sdk::KZelCache* KPointCacheFileImplementation::GetCache() const
{
    // A cache made in a scene the manager has since destroyed went with it.
    return mGeneration == KPointCacheManagerZelImp::GetSdkSceneGeneration() ? mCache : nullptr;
}

void KPointCacheFileImplementation::Destruct()
{
    // GetCache is null for a cache that went with its scene, so a dead pointer is not destroyed
    // again. The members are reset either way, which makes a repeated call harmless.
    if (sdk::KZelCache* cache = GetCache())
        cache->Destroy(false, false);
    mCache = nullptr;
    mOpened = false;
}

bool KPointCacheFileImplementation::Open(int mode)
{
    // A repeated Open keeps the cache and the property values; Destruct has to run first for the
    // file to be opened afresh.
    if (mOpened)
        return true;
    // "A" is only a placeholder name: cutting the last character off the joined path leaves its
    // folder part. The length test keeps an empty result from asking for -1 characters.
    KString folder = MakeFullPath(mFolder.Buffer(), "A");
    folder = KString(folder.Buffer(), folder.GetLen() > 0 ? folder.GetLen() - 1 : 0);
    const KString path = GetCacheFileName();
    const KString nameWithExtension = ExtractFileName(path.Buffer(), true);
    const KString name = ExtractFileName(path.Buffer(), false);
    const KString extension = ExtractFileExtension(path.Buffer());

    KPointCacheManager* manager = KPointCacheManager::TheOne();
    // A pointer from a destroyed scene is dropped here, so that the next step makes a new cache in
    // the current scene.
    if (!GetCache())
        mCache = nullptr;
    // The class test is what makes the cast below valid. A cache left by an Open that failed
    // earlier is used again.
    if (!mCache && manager && manager->Is(KPointCacheManagerZelImp::ClassId)) {
        sdk::KZelScene* scene = static_cast<KPointCacheManagerZelImp*>(manager)->GetSdkScene();
        mCache = scene ? sdk::KZelCache::Create(scene, name.Buffer()) : nullptr;
        mGeneration = KPointCacheManagerZelImp::GetSdkSceneGeneration();
    }
    // Without the plug-in's manager there is no scene for a cache: the file stays closed.
    if (!mCache)
        return false;

    mCache->SetCacheFileName(path.Buffer(), MakeFullPath(folder.Buffer(), nameWithExtension.Buffer()).Buffer());
    mPC2 = EqualNoCase(extension.Buffer(), "pc2");
    // The conversion has to come before the open, because the format set below is eQM for PC2
    // files as well.
    if (mPC2 && mode != 2) {
        const bool perFrame = manager && manager->GetOneFilePerFrame();
        mCache->ConvertFromPC2ToQM(perFrame ? sdk::KZelCache::eOneFilePerFrame : sdk::KZelCache::eSingleFile,
                                   KTime_GetFrameRate(KTime_GetGlobalTimeMode()));
    }
    mCache->SetCacheFileFormat(sdk::KZelCache::eQM);
    mOpened = mCache->OpenFileForRead();
    if (!mOpened)
        return false;

    mCache->EnableMultiChannelFetching(true);
    SetTime(GetStartProperty(), 0);
    const int count = mCache->GetChannelCount();
    GetChannelCountProperty()->SetInt(count);
    // Starts one above the smallest 64-bit value, so that an ordinary stop time replaces it.
    // Channel stops of 100, 250 and 80 give 250.
    sdk::KTime latest(static_cast<int64_t>(0x8000000000000001ULL));
    sdk::KTime start(0);
    sdk::KTime stop(static_cast<int64_t>(0x8000000000000001ULL));
    for (int channel = count - 1; channel >= 0; --channel) {
        mCache->GetAnimationRange(channel, start, stop);
        if (stop.Get() > latest.Get())
            latest = stop;
    }
    KTime hostStop;
    hostStop.SetSecondDouble(latest.GetSecondDouble());
    SetTime(GetStopProperty(), hostStop.Get());
    SetTime(GetOffsetProperty(), 0);
    GetSpeedProperty()->SetDouble(1.0);
    GetFreeRunningProperty()->SetInt(0);
    GetLoopProperty()->SetInt(0);
    return mOpened;
}

bool KPointCacheFileImplementation::ReadDouble(int channel, KTime time, double* buffer, unsigned& pointCount)
{
    if (!Ready())
        return false;
    std::lock_guard<std::mutex> lock(gPointCacheLock);
    // Host ticks become SDK ticks unchanged, so both time types must count in the same unit.
    sdk::KTime at(time.Get());
    return mCache->Read(channel, at, buffer, pointCount);
}

bool KPointCacheFileImplementation::ReadFloat(int channel, KTime time, float* buffer, unsigned& pointCount)
{
    if (!Ready())
        return false;
    std::lock_guard<std::mutex> lock(gPointCacheLock);
    sdk::KTime at(time.Get());
    return mCache->Read(channel, at, buffer, pointCount);
}

int KPointCacheFileImplementation::GetChannelIndex(const char* name)
{
    // A missing name means channel 0, even while the file is closed; only a real name gets -1
    // then.
    if (!name || !*name)
        return 0;
    if (!Ready())
        return -1;
    std::lock_guard<std::mutex> lock(gPointCacheLock);
    return mCache->GetChannelIndex(name);
}

KString KPointCacheFileImplementation::GetChannelName(int channel)
{
    // The lock comes before the checks because the range test already asks the cache. It asks
    // mCache directly, since this class's GetChannelCount would lock the same non-recursive mutex
    // a second time.
    std::lock_guard<std::mutex> lock(gPointCacheLock);
    if (!Ready() || channel < 0 || channel >= mCache->GetChannelCount())
        return KString();
    sdk::KString name;
    if (!mCache->GetChannelName(channel, name))
        return KString();
    return Host(name);
}

int KPointCacheFileImplementation::GetChannelDataType(int channel)
{
    if (!Ready() || channel < 0)
        return 0;
    std::lock_guard<std::mutex> lock(gPointCacheLock);
    // The result of the call is not looked at, so this value stands when the cache leaves type
    // alone.
    sdk::KZelCache::EQMDataType type = sdk::KZelCache::eUnknownData;
    mCache->GetChannelDataType(channel, type);
    return type;
}

int KPointCacheFileImplementation::GetDataFileCount()
{
    if (!Ready())
        return 0;
    std::lock_guard<std::mutex> lock(gPointCacheLock);
    return mCache->GetCacheDataFileCount();
}

KString KPointCacheFileImplementation::GetDataFileName(int index)
{
    if (!Ready())
        return KString();
    std::lock_guard<std::mutex> lock(gPointCacheLock);
    sdk::KString relative, absolute;
    if (!mCache->GetCacheDataFileName(index, relative, absolute))
        return KString();
    // Only the name and extension of the absolute path are returned, without its folder.
    return ExtractFileName(absolute.Buffer(), true);
}

int KPointCacheFileImplementation::GetChannelCount()
{
    if (!Ready())
        return 0;
    std::lock_guard<std::mutex> lock(gPointCacheLock);
    return mCache->GetChannelCount();
}

KTime KPointCacheFileImplementation::GetAnimationStart(int channel)
{
    if (!Ready() || channel < 0)
        return KTime();
    std::lock_guard<std::mutex> lock(gPointCacheLock);
    sdk::KTime start(0), stop(0);
    mCache->GetAnimationRange(channel, start, stop);
    return KTime(start.Get());
}

KTime KPointCacheFileImplementation::GetAnimationStop(int channel)
{
    if (!Ready() || channel < 0)
        return KTime();
    std::lock_guard<std::mutex> lock(gPointCacheLock);
    sdk::KTime start(0), stop(0);
    mCache->GetAnimationRange(channel, start, stop);
    return KTime(stop.Get());
}

bool KPointCacheFileImplementation::IsRegularSampling(int channel)
{
    if (!Ready())
        return true;
    std::lock_guard<std::mutex> lock(gPointCacheLock);
    // A channel the cache refuses has no known sampling: it counts as regular, like a closed file.
    sdk::KZelCache::EQMSamplingType type = sdk::KZelCache::eSamplingRegular;
    mCache->GetChannelSamplingType(channel, type);
    return type == sdk::KZelCache::eSamplingRegular;
}

unsigned KPointCacheFileImplementation::GetChannelPointCount(int channel)
{
    if (!Ready())
        return 0;
    std::lock_guard<std::mutex> lock(gPointCacheLock);
    // The cache gives a point count for one time, so the count at the channel's start is returned;
    // a different count later in the range does not show.
    sdk::KTime start(0), stop(0);
    mCache->GetAnimationRange(channel, start, stop);
    unsigned count = 0;
    mCache->GetChannelPointCount(channel, start, count);
    return count;
}
