#include "geometry/kzelvideo.h"

namespace zelsdk_2012_0 {

namespace {

const char* kVideoErrors[] = {"Error"};

} // namespace

KError KZelVideo::smError(kVideoErrors, 1);

} // namespace zelsdk_2012_0
