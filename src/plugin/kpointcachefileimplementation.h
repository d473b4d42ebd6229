#ifndef ZEL_PLUGIN_KPOINTCACHEFILEIMPLEMENTATION_H
#define ZEL_PLUGIN_KPOINTCACHEFILEIMPLEMENTATION_H
// Internal: not part of the interface.

#include "plugin/host/kdeformer.h"

namespace zelsdk_2012_0 {
class KZelCache;
}

/// The host's point-cache file served by one SDK cache, made in the point-cache manager's SDK
/// scene on the first Open. The queries of every such file in the process share one lock.
class KPointCacheFileImplementation : public KPointCacheFile
{
public:
    explicit KPointCacheFileImplementation(const char* fullName = "");
    /// Destroys the SDK cache.
    ~KPointCacheFileImplementation() override;
    KPointCacheFileImplementation(const KPointCacheFileImplementation&) = delete;
    KPointCacheFileImplementation& operator=(const KPointCacheFileImplementation&) = delete;

    /// Mode 2 skips the PC2 conversion call.
    bool Open(int mode) override;
    bool IsOpen() const override { return mOpened; }
    bool ReadDouble(int channel, KTime time, double* buffer, unsigned& pointCount) override;
    bool ReadFloat(int channel, KTime time, float* buffer, unsigned& pointCount) override;
    int GetChannelIndex(const char* name) override;
    KString GetChannelName(int channel) override;
    int GetChannelDataType(int channel) override;
    int GetDataFileCount() override;
    KString GetDataFileName(int index) override;
    int GetChannelCount() override;
    KTime GetAnimationStart(int channel) override;
    KTime GetAnimationStop(int channel) override;
    bool IsRegularSampling(int channel) override;
    double GetReservedValue() override { return 0.0; }
    unsigned GetChannelPointCount(int channel) override;
    /// Destroys the SDK cache and forgets it.
    void Destruct();

    /// The SDK cache; null before the first Open (and when no plug-in manager serves).
    zelsdk_2012_0::KZelCache* GetCache() const;

private:
    /// Open, and its cache still alive.
    bool Ready() const { return mOpened && GetCache(); }

    zelsdk_2012_0::KZelCache* mCache = nullptr;
    int mGeneration = 0;
};

#endif
