#ifndef ZEL_COMPONENTS_VQCACHE_VQIFFTAG_H
#define ZEL_COMPONENTS_VQCACHE_VQIFFTAG_H

#include <cstdint>

namespace zelsdk_2012_0 {

/// A chunk or group tag of an IFF file: four characters as one 32-bit value, the first in
/// the most significant byte, the way the file stores them big-endian.
class vqIffTag
{
public:
    constexpr vqIffTag() : mValue(0) {}
    constexpr explicit vqIffTag(uint32_t value) : mValue(value) {}
    constexpr vqIffTag(char a, char b, char c, char d)
        : mValue(Byte(a) << 24 | Byte(b) << 16 | Byte(c) << 8 | Byte(d))
    {
    }
    /// The first four characters of a text that holds at least four.
    constexpr explicit vqIffTag(const char* text) : vqIffTag(text[0], text[1], text[2], text[3]) {}

    constexpr vqIffTag& operator=(uint32_t value)
    {
        mValue = value;
        return *this;
    }
    constexpr uint32_t Value() const { return mValue; }
    constexpr bool operator==(const vqIffTag& other) const { return mValue == other.mValue; }
    constexpr bool operator!=(const vqIffTag& other) const { return mValue != other.mValue; }

    /// Reverses the byte order of a 32-bit value in place.
    static constexpr void SwapBytes(uint32_t& value)
    {
        value = (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
    }

private:
    static constexpr uint32_t Byte(char c) { return static_cast<uint32_t>(static_cast<unsigned char>(c)); }

    uint32_t mValue;
};

/// The chunk tags of the cache data files.
namespace vqCacheChunkTags {
/// The type of the header group.
constexpr vqIffTag kCache("CACH");
constexpr vqIffTag kVersion("VRSN");
constexpr vqIffTag kStartTime("STIM");
constexpr vqIffTag kEndTime("ETIM");
/// The type of a channel group, as written.
constexpr vqIffTag kChannelGroup("MYCH");
/// The other type of a channel group found in data files; read like kChannelGroup.
constexpr vqIffTag kChannelGroupAlternate("TQCH");
constexpr vqIffTag kChannelName("CHNM");
constexpr vqIffTag kTime("TIME");
/// Element count of the array that follows.
constexpr vqIffTag kSize("SIZE");
constexpr vqIffTag kDoubleArray("DBLA");
constexpr vqIffTag kDoubleVectorArray("DVCA");
constexpr vqIffTag kFloatArray("FBCA");
constexpr vqIffTag kFloatVectorArray("FVCA");
constexpr vqIffTag kIntArray("INTA");
constexpr vqIffTag kInt("INT3");
/// One byte, 'T' or 'F'.
constexpr vqIffTag kBool("BOOL");
} // namespace vqCacheChunkTags

} // namespace zelsdk_2012_0

#endif
