#include "assets/kzelpreviewmanager.h"

namespace zelsdk_2012_0 {

KZelPreviewManager::KZelPreviewManager(KZelSdkManager& manager) : mSdkManager(&manager) {}

KZelPreviewManager::~KZelPreviewManager() = default;

} // namespace zelsdk_2012_0
