/*
 * Moves raw bytes and 32-bit integers to and from a stream whose calls count bytes in an int. Both
 * byte functions hand a small lambda to MoveChunked, which splits the size into chunks, and the
 * integer functions build on them with a fixed byte order. A short move ends the call with false,
 * and chunks moved before it are not taken back.
 */
#include "geometry/kzellayerstream.h"

#include "core/kzelstream.h"

#include <algorithm>

namespace zelsdk_2012_0 {

namespace {

// A stream moves at most INT_MAX bytes a call.
const size_t kMaxChunk = 1u << 30;

} // namespace

namespace {

// Moves size bytes through move(bytes, chunk) in chunks a stream call can take.
template <typename Byte, typename Move>
bool MoveChunked(Byte* bytes, size_t size, Move move)
{
    // A size of 0 answers true without touching the stream.
    while (size > 0) {
        const int chunk = static_cast<int>(std::min(size, kMaxChunk));
        if (move(bytes, chunk) != chunk)
            return false;
        bytes += chunk;
        size -= static_cast<size_t>(chunk);
    }
    return true;
}

} // namespace

bool ZelLayerWriteBytes(KZelStream& stream, const void* data, size_t size)
{
    return MoveChunked(static_cast<const char*>(data), size,
                       [&stream](const char* bytes, int chunk) { return stream.Write(bytes, chunk); });
}

bool ZelLayerReadBytes(const KZelStream& stream, void* data, size_t size)
{
    KZelStream& source = const_cast<KZelStream&>(stream);
    return MoveChunked(static_cast<char*>(data), size,
                       [&source](char* bytes, int chunk) { return source.Read(bytes, chunk); });
}

bool ZelLayerWriteInt(KZelStream& stream, int32_t value)
{
    // Shifting the unsigned value fixes the byte order whatever the machine uses: 258 is written
    // as 2, 1, 0, 0.
    const uint32_t bits = static_cast<uint32_t>(value);
    const unsigned char bytes[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                    static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
    return ZelLayerWriteBytes(stream, bytes, sizeof(bytes));
}

bool ZelLayerReadInt(const KZelStream& stream, int32_t& value)
{
    unsigned char bytes[4];
    // The caller's value is assigned after all four bytes have arrived, so a failed read leaves it
    // unchanged.
    if (!ZelLayerReadBytes(stream, bytes, sizeof(bytes)))
        return false;
    const uint32_t bits = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                          (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    value = static_cast<int32_t>(bits);
    return true;
}

} // namespace zelsdk_2012_0
