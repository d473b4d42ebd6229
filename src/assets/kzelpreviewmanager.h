#ifndef ZEL_ASSETS_KZELPREVIEWMANAGER_H
#define ZEL_ASSETS_KZELPREVIEWMANAGER_H

namespace zelsdk_2012_0 {

class KZelSdkManager;

/// The previews of one manager's objects; every manager holds one, made with it.
class KZelPreviewManager
{
public:
    explicit KZelPreviewManager(KZelSdkManager& manager);
    ~KZelPreviewManager();

    /// The copy serves the same manager; it holds nothing else yet.
    KZelPreviewManager(const KZelPreviewManager&) = default;
    KZelPreviewManager& operator=(const KZelPreviewManager&) = default;

    KZelSdkManager& GetSdkManager() const { return *mSdkManager; }

private:
    KZelSdkManager* mSdkManager;
};

} // namespace zelsdk_2012_0

#endif
