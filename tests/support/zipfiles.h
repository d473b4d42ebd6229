/*
 * Builds small ZIP archives in memory and reads back their directories, using strings as byte
 * buffers throughout. The writer makes one pass over the entries, growing the local records and
 * the central directory side by side, then joins them and adds the end record. The lister goes the
 * other way: it finds the end record, follows its offset to the central directory and steps
 * through the entries there, without looking at the local headers or the data. Both rest on a pair
 * of little-endian helpers.
 */
#ifndef ZEL_TESTS_SUPPORT_ZIPFILES_H
#define ZEL_TESTS_SUPPORT_ZIPFILES_H

#include <cstdint>
#include <string>
#include <vector>

namespace zeltest {

/// One entry of a hand-made archive; a declared size of -1 declares the data's own.
struct ZipEntry
{
    std::string mName;
    std::string mData;
    int64_t mDeclaredSize = -1;
};

// Works bit by bit without a table: 0u - (crc & 1u) is all ones when the low bit is set and zero
// otherwise, so the polynomial is mixed in without a branch. Empty data gives 0.
inline uint32_t ZipCrc32(const std::string& data)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

namespace zipdetail {
// Appends the low bytes of the value, lowest first, and drops the rest: 0x0102 in 2 bytes becomes
// 02 01, and 65536 in 2 bytes becomes 00 00.
inline void Put(std::string& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}
// Bytes past the end of the input count as zero, so a truncated archive gives small numbers
// instead of an out-of-range read.
inline uint64_t Take(const std::string& in, size_t at, int bytes)
{
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(at + i < in.size() ? in[at + i] : 0);
    return value;
}
} // namespace zipdetail

/// An archive of stored (uncompressed) entries in the given order, as any archiver writes
/// them; names are taken as they are, separators and all.
inline std::string MakeStoredZip(const std::vector<ZipEntry>& entries)
{
    using zipdetail::Put;
    std::string out;
    std::string central;
    for (const ZipEntry& entry : entries) {
        // A declared size changes the headers alone: "abc" declared as 10 has 10 in its four size
        // fields, yet three bytes of data follow and the checksum covers those three.
        const uint64_t size = entry.mDeclaredSize >= 0 ? static_cast<uint64_t>(entry.mDeclaredSize) : entry.mData.size();
        const uint32_t crc = ZipCrc32(entry.mData);
        // Taken before the local header is appended, because the directory entry must point at the
        // header's first byte.
        const uint64_t offset = out.size();
        Put(out, 0x04034b50, 4);
        Put(out, 20, 2);
        Put(out, 0, 2);
        Put(out, 0, 2); // stored
        Put(out, 0, 2);
        Put(out, 0x21, 2); // 1980-01-01
        Put(out, crc, 4);
        Put(out, size, 4);
        Put(out, size, 4);
        Put(out, entry.mName.size(), 2);
        Put(out, 0, 2);
        out += entry.mName;
        out += entry.mData;

        Put(central, 0x02014b50, 4);
        Put(central, 20, 2);
        Put(central, 20, 2);
        Put(central, 0, 2);
        Put(central, 0, 2);
        Put(central, 0, 2);
        Put(central, 0x21, 2);
        Put(central, crc, 4);
        Put(central, size, 4);
        Put(central, size, 4);
        Put(central, entry.mName.size(), 2);
        Put(central, 0, 2);
        Put(central, 0, 2);
        Put(central, 0, 2);
        Put(central, 0, 2);
        Put(central, 0, 4);
        Put(central, offset, 4);
        central += entry.mName;
    }
    const uint64_t centralOffset = out.size();
    out += central;
    Put(out, 0x06054b50, 4);
    Put(out, 0, 2);
    Put(out, 0, 2);
    Put(out, entries.size(), 2);
    Put(out, entries.size(), 2);
    Put(out, central.size(), 4);
    Put(out, centralOffset, 4);
    Put(out, 0, 2);
    return out;
}

/// What the central directory says of one entry.
struct ZipListing
{
    std::string mName;
    int mMethod = 0;
    uint64_t mCompressedSize = 0;
    uint64_t mSize = 0;
    uint32_t mExternalAttributes = 0;
    bool mHasExtra = false;
    bool mHasComment = false;
};

/// The entries of an archive in directory order; empty when no directory end is found.
inline std::vector<ZipListing> ListZip(const std::string& archive)
{
    using zipdetail::Take;
    std::vector<ZipListing> listing;
    const size_t end = archive.rfind(std::string("PK\x05\x06", 4));
    if (end == std::string::npos)
        return listing;
    const uint64_t count = Take(archive, end + 10, 2);
    size_t at = static_cast<size_t>(Take(archive, end + 16, 4));
    // 46 is the length of an entry's fixed part, which must fit whole; this also keeps the substr
    // below from throwing, and a name cut off by the end comes out shorter.
    for (uint64_t i = 0; i < count && at + 46 <= archive.size(); ++i) {
        if (Take(archive, at, 4) != 0x02014b50)
            break;
        ZipListing item;
        item.mMethod = static_cast<int>(Take(archive, at + 10, 2));
        item.mCompressedSize = Take(archive, at + 20, 4);
        item.mSize = Take(archive, at + 24, 4);
        const size_t nameLength = static_cast<size_t>(Take(archive, at + 28, 2));
        const size_t extraLength = static_cast<size_t>(Take(archive, at + 30, 2));
        const size_t commentLength = static_cast<size_t>(Take(archive, at + 32, 2));
        item.mExternalAttributes = static_cast<uint32_t>(Take(archive, at + 38, 4));
        item.mName = archive.substr(at + 46, nameLength);
        item.mHasExtra = extraLength > 0;
        item.mHasComment = commentLength > 0;
        listing.push_back(item);
        at += 46 + nameLength + extraLength + commentLength;
    }
    return listing;
}

} // namespace zeltest

#endif
