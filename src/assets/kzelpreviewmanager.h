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

    KZelPreviewManager(const KZelPreviewManager&) = delete;
    KZelPreviewManager& operator=(const KZelPreviewManager&) = delete;
};

} // namespace zelsdk_2012_0

#endif
