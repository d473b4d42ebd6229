#include "components/vqCache/vqcachefileinterface.h"

namespace zelsdk_2012_0 {

vqCacheFileInterface::~vqCacheFileInterface() = default;

} // namespace zelsdk_2012_0
