// The enciphering and checksum layers on their own, over memory files.

#include "fileio/kcrcfile.h"
#include "fileio/kencryptedfile.h"
#include "fileio/kzeltwofish.h"

#include "core/kzelmemoryallocator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace zelsdk_2012_0;

namespace {

const char kKey[17] = "0123456789abcdef";

std::string Hex(const unsigned char* bytes, size_t size)
{
    std::string text;
    char digits[3];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
        text += digits;
    }
    return text;
}

// A growable memory file at the bottom of a stack, whose block it frees.
class MemoryBottom : public KChainedFile
{
public:
    explicit MemoryBottom(const std::string& bytes = std::string())
    {
        void* block = bytes.empty() ? nullptr : ZelSdkMalloc(bytes.size());
        if (block)
            std::memcpy(block, bytes.data(), bytes.size());
        Open(block, static_cast<uint32_t>(bytes.size()), true);
    }
    ~MemoryBottom() override
    {
        uint32_t size = 0;
        ZelSdkFree(GetMemoryFileInfo(size));
    }
    std::string Bytes()
    {
        uint32_t size = 0;
        const void* block = GetMemoryFileInfo(size);
        return block ? std::string(static_cast<const char*>(block), size) : std::string();
    }
};

// Passes everything down and counts how often the position below is set.
class SeekCounter : public KChainedFile
{
public:
    explicit SeekCounter(KChainedFile* next) : KChainedFile(0, next, eRead, false) {}
    void SetPosition(long position) override
    {
        ++mSeeks;
        KChainedFile::SetPosition(position);
    }
    int mSeeks = 0;
};

// The bytes from start on, enciphered with kKey; the prefix stays in clear.
std::string Enciphered(const std::string& prefix, const std::string& plain)
{
    MemoryBottom bottom;
    bottom.Write(prefix.data(), prefix.size());
    KEncryptedFile layer(kKey, static_cast<int>(prefix.size()), &bottom, KChainedFile::eWrite, false);
    EXPECT_EQ(layer.Write(plain.data(), plain.size()), plain.size());
    EXPECT_TRUE(layer.Close());
    return bottom.Bytes();
}

std::string Deciphered(const std::string& file, int start, uint64_t count)
{
    MemoryBottom bottom(file);
    bottom.SetPosition(start);
    KEncryptedFile layer(kKey, start, &bottom, KChainedFile::eRead, false);
    std::string out(count, '\0');
    out.resize(layer.Read(&out[0], count));
    return out;
}

} // namespace

TEST(KZelTwofish, PublishedVector)
{
    const unsigned char zeroKey[16] = {};
    KZelTwofish cipher;
    ASSERT_TRUE(cipher.SetKey(zeroKey));
    unsigned char block[16] = {};
    cipher.Encrypt(block, block);
    EXPECT_EQ(Hex(block, 16), "9F589F5CF6122C32B6BFEC2F2AE8C35A");
    cipher.Decrypt(block, block);
    EXPECT_EQ(Hex(block, 16), std::string(32, '0'));
}

TEST(KEncryptedFile, WholeBlocksAfterTheStart)
{
    const std::string prefix = "clear";
    const std::string plain = "twenty bytes of text";
    const std::string file = Enciphered(prefix, plain);
    ASSERT_EQ(file.size(), prefix.size() + 32); // two blocks
    EXPECT_EQ(file.substr(0, prefix.size()), prefix);
    EXPECT_EQ(file.substr(prefix.size()).find("twenty"), std::string::npos);

    // Read back: the 20 bytes, then the zeros that filled the second block.
    EXPECT_EQ(Deciphered(file, 5, 20), plain);
    EXPECT_EQ(Deciphered(file, 5, 100), plain + std::string(12, '\0')); // stops at the last block

    // Each block is enciphered on its own: equal blocks give equal bytes.
    const std::string twice = Enciphered("", std::string(32, 'x'));
    EXPECT_EQ(twice.substr(0, 16), twice.substr(16, 16));
}

TEST(KEncryptedFile, RewritingPartOfABlockKeepsTheRest)
{
    const std::string original = "0123456789abcdefghijklmnopqrstuv";
    const std::string file = Enciphered("", original);
    MemoryBottom bottom(file);
    {
        KEncryptedFile layer(kKey, 0, &bottom, KChainedFile::eWrite, false);
        layer.SetPosition(20);
        EXPECT_EQ(layer.Write("WXYZ", 4), 4u);
        EXPECT_TRUE(layer.Close());
    }
    const std::string changed = bottom.Bytes();
    ASSERT_EQ(changed.size(), 32u);
    EXPECT_EQ(changed.substr(0, 16), file.substr(0, 16)); // the other block is not touched
    EXPECT_EQ(Deciphered(changed, 0, 32), "0123456789abcdefghijWXYZopqrstuv");
}

TEST(KEncryptedFile, PositionsAndTheLayerBelow)
{
    std::string plain;
    for (int i = 0; i < 8 * 16; ++i)
        plain += static_cast<char>('a' + i % 26);
    const std::string file = Enciphered("head", plain);
    MemoryBottom bottom(file);
    SeekCounter counter(&bottom);
    counter.SetPosition(4);
    KEncryptedFile layer(kKey, 4, &counter, KChainedFile::eRead, false);

    layer.Seek(kSeekEnd, 0);
    EXPECT_EQ(layer.GetPosition(), static_cast<long>(file.size())); // the physical end

    char bytes[16];
    layer.SetPosition(4 + 5 * 16);
    counter.mSeeks = 0;
    ASSERT_EQ(layer.Read(bytes, 16), 16u);
    EXPECT_EQ(std::string(bytes, 16), plain.substr(80, 16));
    EXPECT_EQ(counter.mSeeks, 1);
    // Block 6 follows block 5 below: no seek.
    ASSERT_EQ(layer.Read(bytes, 16), 16u);
    EXPECT_EQ(std::string(bytes, 16), plain.substr(96, 16));
    EXPECT_EQ(counter.mSeeks, 1);
    // Back to block 0: a seek again.
    layer.SetPosition(4 + 3);
    const int before = counter.mSeeks;
    ASSERT_EQ(layer.Read(bytes, 4), 4u);
    EXPECT_EQ(std::string(bytes, 4), plain.substr(3, 4));
    EXPECT_EQ(counter.mSeeks, before + 1);

    // Nothing lies before the start.
    layer.SetPosition(0);
    EXPECT_EQ(layer.Read(bytes, 4), 0u);
}

TEST(KEncryptedFile, LinesAndFormattedText)
{
    MemoryBottom bottom;
    {
        KEncryptedFile layer(kKey, 0, &bottom, KChainedFile::eWrite, false);
        layer.Format("%d lines\n%s", 2, "last");
        EXPECT_TRUE(layer.Close());
    }
    EXPECT_EQ(bottom.Bytes().find("lines"), std::string::npos);
    bottom.SetPosition(0);
    KEncryptedFile layer(kKey, 0, &bottom, KChainedFile::eRead, false);
    char line[32];
    ASSERT_NE(layer.ReadString(line, sizeof line), nullptr);
    EXPECT_STREQ(line, "2 lines\n");
    ASSERT_NE(layer.ReadString(line, 3), nullptr); // at most size - 1 bytes
    EXPECT_STREQ(line, "la");
    ASSERT_NE(layer.ReadString(line, 1), nullptr);
    EXPECT_STREQ(line, "");
    layer.SetPosition(32); // past the last block: the line is cut and there is none
    EXPECT_EQ(layer.ReadString(line, sizeof line), nullptr);
    EXPECT_STREQ(line, "");
}

TEST(KCrcFile, ChecksumTrailer)
{
    // The published check value of CRC-32/BZIP2, appended most significant byte first.
    MemoryBottom bottom("123456789");
    bottom.Seek(kSeekEnd, 0);
    KCrcFile writer(0, &bottom, KChainedFile::eWrite, false);
    EXPECT_TRUE(writer.Close());
    const std::string file = bottom.Bytes();
    EXPECT_EQ(file, std::string("123456789\xFC\x89\x19\x18", 13));

    for (size_t at = 0; at <= file.size(); ++at) {
        std::string bytes = file;
        if (at < file.size())
            bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
        MemoryBottom below(bytes);
        below.SetPosition(3);
        KCrcFile checker(0, &below, KChainedFile::eRead, false);
        EXPECT_EQ(checker.CheckCrc(), at == file.size()) << at;
        EXPECT_EQ(below.GetPosition(), 3); // the position stays
    }
    // Only a layer in read mode checks.
    MemoryBottom below(file);
    EXPECT_FALSE(KCrcFile(0, &below, KChainedFile::eWrite, false).CheckCrc());
}
