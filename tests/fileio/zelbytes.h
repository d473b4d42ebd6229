#ifndef ZEL_TESTS_FILEIO_ZELBYTES_H
#define ZEL_TESTS_FILEIO_ZELBYTES_H

// Builds the bytes of native scene files by hand, from the layout alone, so that the engine's
// output can be compared byte for byte. Nothing here calls the engine.

#include "core/kdatetime.h"
#include "fileio/kzelscrambling.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace zeltest {

inline std::string U32(uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

inline std::string BigEndian(uint64_t value, int size)
{
    std::string bytes(static_cast<size_t>(size), '\0');
    for (int i = 0; i < size; ++i)
        bytes[static_cast<size_t>(size - 1 - i)] = static_cast<char>(value >> (8 * i));
    return bytes;
}

inline std::string LittleEndian(uint64_t value, int size)
{
    std::string bytes(static_cast<size_t>(size), '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

// One binary value: its type code and payload.
inline std::string ValueI(int32_t value) { return "I" + LittleEndian(static_cast<uint32_t>(value), 4); }
inline std::string ValueL(int64_t value) { return "L" + LittleEndian(static_cast<uint64_t>(value), 8); }
inline std::string ValueY(int16_t value) { return "Y" + LittleEndian(static_cast<uint16_t>(value), 2); }
inline std::string ValueZ(uint8_t value) { return "Z" + LittleEndian(value, 1); }
inline std::string ValueC(char value) { return std::string("C") + value; }
inline std::string ValueD(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return "D" + LittleEndian(bits, 8);
}
inline std::string ValueF(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return "F" + LittleEndian(bits, 4);
}
/// A text stored as it is (the caller rearranges a "::" text).
inline std::string ValueS(const std::string& stored) { return "S" + U32(static_cast<uint32_t>(stored.size())) + stored; }
inline std::string ValueR(const std::string& raw) { return "R" + U32(static_cast<uint32_t>(raw.size())) + raw; }

/// A record: its name, its values, and its nested block when it opened one.
struct Rec
{
    std::string name;
    std::vector<std::string> values;
    bool block = false;
    std::vector<Rec> children;
};

inline Rec Field(std::string name, std::vector<std::string> values = {})
{
    return Rec{std::move(name), std::move(values), false, {}};
}

inline Rec Block(std::string name, std::vector<std::string> values, std::vector<Rec> children)
{
    return Rec{std::move(name), std::move(values), true, std::move(children)};
}

inline const std::string kNullRecord(13, '\0');

/// The records of one level laid out from start, each end offset pointing at the next; a
/// nested block ends with its null record. The level's own null record is not added. A file
/// of the other byte order has big-endian header words (its values are given big-endian).
inline std::string Level(uint32_t start, const std::vector<Rec>& records, bool bigEndian = false)
{
    const auto word = [bigEndian](uint32_t value) { return bigEndian ? BigEndian(value, 4) : U32(value); };
    std::string out;
    for (const Rec& record : records) {
        const uint32_t at = start + static_cast<uint32_t>(out.size());
        std::string values;
        for (const std::string& value : record.values)
            values += value;
        std::string body = record.name + values;
        if (record.block) {
            const uint32_t blockStart = at + 13 + static_cast<uint32_t>(body.size());
            body += Level(blockStart, record.children, bigEndian) + kNullRecord;
        }
        const uint32_t end = at + 13 + static_cast<uint32_t>(body.size());
        out += word(end) + word(static_cast<uint32_t>(record.values.size())) +
               word(static_cast<uint32_t>(values.size())) + std::string(1, static_cast<char>(record.name.size())) +
               body;
    }
    return out;
}

inline std::string BinaryHeader(uint32_t word)
{
    return std::string("Quorvel ZEL Binary  ") + std::string("\0\x1A\0", 3) + U32(word);
}

inline const char kClosingMagic[] = "\xf8\x5a\x8c\x6a\xde\xf5\xd9\x7e\xec\xe9\x0c\xe3\x75\x8f\x29\x0b";

/// Padding to the next multiple of 16 (16 when already there), the 128-byte block and the magic.
inline std::string ExtensionCode(uint32_t position, uint32_t sectionStart, uint32_t version)
{
    const uint32_t padding = 16 - position % 16;
    const uint32_t blockStart = position + padding;
    const uint32_t offset = (sectionStart != 0 && sectionStart < position) ? blockStart - sectionStart : 0;
    return std::string(padding, '\0') + U32(offset) + U32(version) + std::string(120, '\0') +
           std::string(kClosingMagic, 16);
}

// The values derived from the creation time, computed from the fixed tables.

inline std::string MangledTime(const zelsdk_2012_0::kLocalTime& t)
{
    using namespace zelsdk_2012_0::scrambling;
    const int values[7] = {t.mYear, t.mMonth, t.mDay, t.mHour, t.mMinute, t.mSecond, t.mMilliSecond / 10};
    std::string text;
    for (const TimeFieldLayout& layout : kTimeLayout) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%0*d", layout.digits, values[layout.field]);
        text += digits;
    }
    return text;
}

inline std::string ChainBytes(const std::string& x, const std::string& k)
{
    std::string y(16, '\0');
    unsigned char previous = zelsdk_2012_0::scrambling::kChainStart;
    for (int i = 0; i < 16; ++i) {
        y[i] = static_cast<char>(static_cast<unsigned char>(x[i]) ^ static_cast<unsigned char>(k[i]) ^ previous);
        previous = static_cast<unsigned char>(y[i]);
    }
    return y;
}

inline std::string Table(const unsigned char (&table)[16])
{
    return std::string(reinterpret_cast<const char*>(table), 16);
}

inline std::string FileIdOf(const zelsdk_2012_0::kLocalTime& t)
{
    return ChainBytes(Table(zelsdk_2012_0::scrambling::kIdentifierTable), MangledTime(t));
}

inline std::string SourceCheckOf(const zelsdk_2012_0::kLocalTime& t)
{
    const std::string m = MangledTime(t);
    return ChainBytes(ChainBytes(FileIdOf(t), Table(zelsdk_2012_0::scrambling::kSourceCheckTable)), m);
}

inline std::string CreationTimeText(const zelsdk_2012_0::kLocalTime& t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d:%03d", t.mYear, t.mMonth, t.mDay, t.mHour,
                  t.mMinute, t.mSecond, t.mMilliSecond);
    return text;
}

/// The extended header block of a binary file written without header information.
inline Rec ExtendedHeader(int version, const zelsdk_2012_0::kLocalTime& t, std::vector<Rec> resolution = {})
{
    std::vector<Rec> children = {Field("ZELHeaderVersion", {ValueI(1003)}), Field("ZELVersion", {ValueI(version)}),
                                 Field("EncryptionType", {ValueI(0)})};
    for (Rec& r : resolution)
        children.push_back(std::move(r));
    children.push_back(Block("CreationTimeStamp", {},
                             {Field("Version", {ValueI(1000)}), Field("Year", {ValueI(t.mYear)}),
                              Field("Month", {ValueI(t.mMonth)}), Field("Day", {ValueI(t.mDay)}),
                              Field("Hour", {ValueI(t.mHour)}), Field("Minute", {ValueI(t.mMinute)}),
                              Field("Second", {ValueI(t.mSecond)}), Field("Millisecond", {ValueI(t.mMilliSecond)})}));
    children.push_back(Field("Creator", {ValueS("ZEL SDK/ZEL Plugins version 2012.0")}));
    return Block("ZELHeaderExtension", {}, std::move(children));
}

inline std::vector<Rec> SectionHeader(const zelsdk_2012_0::kLocalTime& t)
{
    return {Field("FileId", {ValueR(FileIdOf(t))}), Field("CreationTime", {ValueS(CreationTimeText(t))}),
            Field("Creator", {ValueS("ZEL SDK/ZEL Plugins version 2012.0 build=20110110")})};
}

/// A whole binary file of one main section holding the given records, with the given
/// extended header block and the section header and footer of the creation time t.
inline std::string BinaryFileWith(const Rec& extendedHeader, int version, const zelsdk_2012_0::kLocalTime& t,
                                  const std::vector<Rec>& records)
{
    const std::string header = BinaryHeader(version < 6000 ? 3000 : static_cast<uint32_t>(version));
    std::vector<Rec> top = {extendedHeader};
    for (const Rec& r : SectionHeader(t))
        top.push_back(r);
    for (const Rec& r : records)
        top.push_back(r);
    std::string file = header + Level(static_cast<uint32_t>(header.size()), top) + kNullRecord;
    file += SourceCheckOf(t);
    file += ExtensionCode(static_cast<uint32_t>(file.size()), 0, static_cast<uint32_t>(version));
    return file;
}

/// A whole binary file of one main section holding the given records, as a new engine writes
/// it with the creation time t and no header information.
inline std::string BinaryFile(int version, const zelsdk_2012_0::kLocalTime& t, const std::vector<Rec>& records,
                              const std::vector<Rec>& resolution = {})
{
    return BinaryFileWith(ExtendedHeader(version, t, resolution), version, t, records);
}

} // namespace zeltest

#endif
