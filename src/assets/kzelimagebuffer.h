#ifndef ZEL_ASSETS_KZELIMAGEBUFFER_H
#define ZEL_ASSETS_KZELIMAGEBUFFER_H
// Internal: not part of the interface.

#include <cstdint>

namespace zelsdk_2012_0 {

class KZelImage;

/// The bytes the image's pixels take by its properties, computed in 64 bits; 0 when it has
/// none (a side of 0 or less, an unknown encoding) or when they would exceed limit.
uint64_t KZelImageBufferBytes(const KZelImage& image, uint64_t limit);

/// Frees buffer and, unless bytes is 0, allocates a zero-filled one of that many bytes; null
/// when there is none. Through the allocation hooks.
void* KZelImageReplaceBuffer(void* buffer, uint64_t bytes);

/// The source indexes first..last that output index `output` takes when `sources` indexes are
/// resampled to `outputs` with a filter of that support, as the resizes compute them.
void KZelImageFilterSpan(int outputs, int sources, double support, int output, int& first, int& last);

} // namespace zelsdk_2012_0

#endif
