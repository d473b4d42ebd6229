#include "object/kzelplug.h"

namespace zelsdk_2012_0 {

std::atomic<bool> KZelPlug::sgWipeMode(false);

} // namespace zelsdk_2012_0
