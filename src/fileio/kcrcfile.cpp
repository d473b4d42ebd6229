/*
 * Computes a table-driven checksum over the whole file and uses it to seal or verify that file.
 * The constructor builds the table, and ReadCrc reads the file through it for both CheckCrc and
 * Close. A file being written must therefore be readable too.
 */
#include "fileio/kcrcfile.h"

#include <vector>

namespace zelsdk_2012_0 {

namespace {

constexpr uint32_t kPolynomial = 0x04C11DB7u;
// What the checksum of a file followed by its own complemented checksum always comes to.
constexpr uint32_t kResidue = 0xC704DD7Bu;
constexpr uint64_t kChunk = 1 << 16;

} // namespace

KCrcFile::KCrcFile(int start, KChainedFile* next, EMode mode, bool ownsNext)
    : KChainedFile(start, next, mode, ownsNext)
{
    MakeCrcTable();
}

void KCrcFile::MakeCrcTable()
{
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t crc = n << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ kPolynomial : crc << 1;
        mTable[n] = crc;
    }
}

uint32_t KCrcFile::ReadCrc()
{
    const long remembered = GetPosition();
    SetPosition(0);
    uint32_t crc = 0xFFFFFFFFu;
    std::vector<unsigned char> chunk(kChunk);
    for (;;) {
        const uint64_t read = Read(chunk.data(), kChunk);
        // The top byte of crc combined with one data byte stays within 0 to 255, so the table
        // index is in range.
        for (uint64_t i = 0; i < read; ++i)
            crc = (crc << 8) ^ mTable[(crc >> 24) ^ chunk[i]];
        // A short read marks the end. A file of exactly 65536 bytes takes a second pass that reads
        // 0.
        if (read < kChunk)
            break;
    }
    // Close relies on this: the trailer goes where the writer stood.
    SetPosition(remembered);
    return crc;
}

bool KCrcFile::CheckCrc() { return GetMode() == eRead && ReadCrc() == kResidue; }

bool KCrcFile::Close()
{
    bool appended = true;
    if (GetMode() == eWrite) {
        const uint32_t crc = ~ReadCrc();
        const unsigned char trailer[4] = {static_cast<unsigned char>(crc >> 24), static_cast<unsigned char>(crc >> 16),
                                          static_cast<unsigned char>(crc >> 8), static_cast<unsigned char>(crc)};
        appended = Write(trailer, sizeof trailer) == sizeof trailer;
    }
    // The base close stands first so that it runs even if the trailer failed.
    return KChainedFile::Close() && appended;
}

} // namespace zelsdk_2012_0
