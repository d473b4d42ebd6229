#ifndef ZEL_FILEIO_KCRCFILE_H
#define ZEL_FILEIO_KCRCFILE_H

#include "fileio/kchainedfile.h"

#include <cstdint>

namespace zelsdk_2012_0 {

/// The checksum of a whole file: CRC-32 with the parameters known as CRC-32/BZIP2 (polynomial
/// 0x04C11DB7, most significant bit first, start and final complement 0xFFFFFFFF). A layer in
/// write mode appends the checksum, most significant byte first, when it closes; a layer in
/// read mode checks a file that ends with one.
class KCrcFile : public KChainedFile
{
public:
    KCrcFile(int start, KChainedFile* next, EMode mode, bool ownsNext);

    /// In read mode: whether the whole file, its 4-byte checksum included, leaves the residue
    /// of a correct one. False in any other mode.
    bool CheckCrc();
    /// In write mode, first appends the checksum of the whole file at the current position.
    bool Close() override;

private:
    void MakeCrcTable();
    /// The running checksum of the whole file, not complemented; the position stays.
    uint32_t ReadCrc();

    uint32_t mTable[256];
};

} // namespace zelsdk_2012_0

#endif
