#ifndef ZEL_TESTS_SUPPORT_ZELENCRYPTEDINPUT_H
#define ZEL_TESTS_SUPPORT_ZELENCRYPTEDINPUT_H

// Turns a fuzz input into an encrypted scene file, so that mutations reach the records behind
// the deciphering layer and not only their enciphered bytes. The first byte chooses: bit 0
// asks the engine for the checksum test; bit 1 composes the file: two bytes (little-endian)
// give the length of a clear prefix, which the input holds next, then come a fixed key block
// and the rest of the input enciphered with its key; bit 2 appends the checksum
// trailer to a composed file. Without bit 1 the rest of the input is the file as it is. The
// encrypted target and the suite that replays its inputs share this.

#include "core/kzelmemoryallocator.h"
#include "fileio/kchainedfile.h"
#include "fileio/kcrcfile.h"
#include "fileio/kencryptedfile.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace zeltest {

struct EncryptedInput
{
    bool mCheckCrc = false;
    std::string mFile;
};

inline EncryptedInput ComposeEncrypted(const uint8_t* data, size_t size)
{
    using namespace zelsdk_2012_0;
    EncryptedInput input;
    if (size == 0)
        return input;
    const uint8_t flags = data[0];
    input.mCheckCrc = (flags & 1) != 0;
    if (!(flags & 2) || size < 3) {
        input.mFile.assign(reinterpret_cast<const char*>(data + 1), size - 1);
        return input;
    }
    const size_t prefix = std::min<size_t>(static_cast<size_t>(data[1] | data[2] << 8), size - 3);
    const char* rest = reinterpret_cast<const char*>(data + 3);
    KChainedFile bottom;
    bottom.Open(nullptr, 0, true);
    bottom.Write(rest, prefix);
    // Not zeros: a reader takes 13 zero bytes after the extended header for a null record.
    const std::string keyBlock(160, '\x5A');
    bottom.Write(keyBlock.data(), keyBlock.size());
    {
        KEncryptedFile layer(keyBlock.data() + 38, static_cast<int>(prefix + keyBlock.size()), &bottom,
                             KChainedFile::eWrite, false);
        layer.Write(rest + prefix, size - 3 - prefix);
        layer.Close();
    }
    if (flags & 4) {
        bottom.Seek(kSeekEnd, 0);
        KCrcFile checksum(0, &bottom, KChainedFile::eWrite, false);
        checksum.Close();
    }
    uint32_t length = 0;
    void* block = bottom.GetMemoryFileInfo(length);
    input.mFile.assign(static_cast<const char*>(block), length);
    ZelSdkFree(block);
    return input;
}

} // namespace zeltest

#endif
