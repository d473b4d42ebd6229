#ifndef ZEL_GEOMETRY_KZELLAYERSTREAM_H
#define ZEL_GEOMETRY_KZELLAYERSTREAM_H
// Internal: not part of the interface.

#include <cstddef>
#include <cstdint>

namespace zelsdk_2012_0 {

class KZelStream;

// The records of layer and element content streams: 4-byte little-endian ints and raw
// bytes. Each answers false when fewer bytes than asked move.
bool ZelLayerWriteInt(KZelStream& stream, int32_t value);
bool ZelLayerWriteBytes(KZelStream& stream, const void* data, size_t size);
/// Content reads take the stream as const, as the object interface does; KZelStream reads
/// are not const, so every read goes through here.
bool ZelLayerReadInt(const KZelStream& stream, int32_t& value);
bool ZelLayerReadBytes(const KZelStream& stream, void* data, size_t size);

} // namespace zelsdk_2012_0

#endif
