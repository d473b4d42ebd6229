#include "io/kzelxrefmanager.h"

namespace zelsdk_2012_0 {

KZelXRefManager::KZelXRefManager() = default;

KZelXRefManager::~KZelXRefManager() = default;

} // namespace zelsdk_2012_0
