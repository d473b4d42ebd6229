#include "assets/kzelpreviewmanager.h"

namespace zelsdk_2012_0 {

KZelPreviewManager::KZelPreviewManager(KZelSdkManager&) {}

KZelPreviewManager::~KZelPreviewManager() = default;

} // namespace zelsdk_2012_0
