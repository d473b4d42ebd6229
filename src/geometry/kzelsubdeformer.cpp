/*
 * Builds the type-flag list that concrete sub-deformers share.
 */
#include "geometry/kzelsubdeformer.h"

#include "geometry/kzeldeformerutils.h"

namespace zelsdk_2012_0 {

KStringList KZelSubDeformer::SubDeformerTypeFlags() { return ZelTypeFlagsOf("SubDeformer"); }

} // namespace zelsdk_2012_0
