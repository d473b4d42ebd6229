#include "manager/kzelsdkmanager.h"

namespace zelsdk_2012_0 {

// The SDK's own object classes are not built yet, so there are none to register.
void KZelSdkManager::ClassInit() {}

void KZelSdkManager::ClassRelease() { ReleaseClassRegistry(); }

} // namespace zelsdk_2012_0
