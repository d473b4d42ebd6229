#ifndef ZEL_ASSETS_PIPES_KZELNAMEDPIPEINTERNAL_H
#define ZEL_ASSETS_PIPES_KZELNAMEDPIPEINTERNAL_H
// Internal: not part of the interface.

#include "assets/pipes/kzelnamedpipe.h"

namespace zelsdk_2012_0 {

/// How long the pipe's server Open waits for its client: 30000 ms unless changed; -1 waits
/// without limit.
void SetNamedPipeServerWait(KZelNamedPipe& pipe, int milliseconds);

/// Opens two pipes as the two ends of one connection that has no name, closing what they
/// held. False, both closed, when it cannot be made.
bool ConnectNamedPipePair(KZelNamedPipe& first, KZelNamedPipe& second);

} // namespace zelsdk_2012_0

#endif
