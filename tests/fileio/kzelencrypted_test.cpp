// Encrypted scene files through the engine: the key block, the enciphered part, the checksum
// test on opening.

#include "fileio/kzel.h"

#include "core/kzelmemoryallocator.h"
#include "fileio/kchainedfile.h"
#include "fileio/kcrcfile.h"
#include "fileio/kzelscrambling.h"
#include "fileio/kencryptedfile.h"
#include "fileio/kzelfileheaderinfo.h"
#include "support/regressions.h"
#include "support/scratchfolder.h"
#include "support/zelencryptedinput.h"
#include "support/zelreadall.h"
#include "zelbytes.h"
#include "zelfixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace zelsdk_2012_0;
using namespace zeltest;

namespace {

void WriteRecords(KZel& engine)
{
    engine.FieldWriteI("Count", 42);
    engine.FieldWriteC("Name", "a scene");
    engine.FieldWriteBegin("Node");
    engine.FieldWriteS("Model::Cube");
    engine.FieldWriteBlockBegin();
    engine.FieldWriteD("Size", 2.5);
    const int values[5] = {1, 2, 3, 4, 5};
    engine.FieldWriteBegin("Values");
    engine.FieldWriteArrayI(5, values);
    engine.FieldWriteEnd();
    engine.FieldWriteBlockEnd();
    engine.FieldWriteEnd();
}

std::string Written(bool encrypted, void* block = nullptr, unsigned int size = 0)
{
    KZel engine;
    engine.SetClock(&FixedClock);
    engine.Zel7Support(true);
    EXPECT_TRUE(engine.ProjectCreate(block, size, nullptr, true, encrypted)) << engine.GetLastErrorString();
    EXPECT_EQ(engine.IsEncrypted(), encrypted);
    WriteRecords(engine);
    engine.ProjectCloseSection();
    EXPECT_TRUE(engine.ProjectCreateExtensionSection());
    engine.FieldWriteI("Extension", 7);
    bool closed = false;
    const std::string bytes = CloseToBytes(engine, &closed);
    EXPECT_TRUE(closed);
    return bytes;
}

bool Open(KZel& engine, std::string& bytes, bool checkCrc)
{
    engine.Zel7Support(true);
    return engine.ProjectOpen(bytes.empty() ? nullptr : &bytes[0], static_cast<uint32_t>(bytes.size()), nullptr,
                              checkCrc, true);
}

// What a full read of the file gives back.
std::pair<uint64_t, uint64_t> ReadBack(const std::string& bytes)
{
    KZel engine;
    engine.Zel7Support(true);
    ReadAll reader(engine);
    EXPECT_TRUE(reader.Open(bytes)) << engine.GetLastErrorString();
    EXPECT_EQ(reader.Broken(), "");
    return {reader.Sum(), reader.Values()};
}

// The file with its checksum appended, as a checksum layer in write mode leaves it.
std::string WithChecksum(const std::string& bytes)
{
    void* block = ZelSdkMalloc(bytes.size());
    std::memcpy(block, bytes.data(), bytes.size());
    KChainedFile bottom;
    bottom.Open(block, static_cast<uint32_t>(bytes.size()), true);
    bottom.Seek(kSeekEnd, 0);
    KCrcFile checksum(0, &bottom, KChainedFile::eWrite, false);
    EXPECT_TRUE(checksum.Close());
    uint32_t size = 0;
    void* grown = bottom.GetMemoryFileInfo(size);
    const std::string result(static_cast<const char*>(grown), size);
    ZelSdkFree(grown);
    return result;
}

/// Where the plain file's main section begins: the encrypted file's clear part ends there.
size_t ClearPartEnd() { return Written(false).find("FileId") - 13; }

/// The encrypted file's key block follows the extended header's closing null record.
size_t KeyBlockStart() { return ClearPartEnd() + 13; }

} // namespace

TEST(KZelEncrypted, ReadsBackWhatThePlainFileHolds)
{
    const std::string plain = Written(false);
    const std::string encrypted = Written(true);
    EXPECT_EQ(ReadBack(encrypted), ReadBack(plain));

    // The clear part is the plain file's up to where its section begins, but for the
    // encryption flag; a null record closes it, the key block follows, then the enciphered
    // rest, in whole blocks.
    const size_t section = ClearPartEnd();
    const size_t flag = plain.find("EncryptionType") + std::strlen("EncryptionType");
    ASSERT_LT(flag, section);
    std::string clear = encrypted.substr(0, section);
    EXPECT_EQ(clear.substr(flag, 5), ValueI(1));
    clear.replace(flag, 5, ValueI(0));
    EXPECT_EQ(clear, plain.substr(0, section));
    EXPECT_EQ(encrypted.substr(section, 13), std::string(13, '\0'));
    const size_t keyBlock = KeyBlockStart();
    const size_t enciphered = keyBlock + scrambling::kKeyBlockSize;
    EXPECT_EQ((encrypted.size() - enciphered) % 16, 0u);
    EXPECT_GE(encrypted.size() - enciphered, plain.size() - section);
    const std::string rest = encrypted.substr(enciphered);
    for (const char* text : {"FileId", "CreationTime", "Count", "Model", "Extension"})
        EXPECT_EQ(rest.find(text), std::string::npos) << text;

    // Every file has a key of its own.
    const std::string again = Written(true);
    EXPECT_NE(again.substr(keyBlock, scrambling::kKeyBlockSize), encrypted.substr(keyBlock, scrambling::kKeyBlockSize));
    EXPECT_EQ(ReadBack(again), ReadBack(plain));

    KZel engine;
    std::string bytes = encrypted;
    ASSERT_TRUE(Open(engine, bytes, false));
    EXPECT_TRUE(engine.IsEncrypted());
    EXPECT_EQ(engine.ProjectGetExtensionSectionCount(), 1);
    EXPECT_EQ(engine.FieldReadI("Count", 0), 42);
}

TEST(KZelEncrypted, ACallersBlockEndsAtTheLastWholeBlock)
{
    const size_t capacity = 1 << 16;
    void* block = ZelSdkMalloc(capacity);
    std::memset(block, 0x55, capacity);
    const std::string bytes = Written(true, block, static_cast<unsigned int>(capacity)); // frees the block
    ASSERT_LT(bytes.size(), capacity);
    EXPECT_EQ(ReadBack(bytes), ReadBack(Written(false)));
}

TEST(KZelEncrypted, OnDisk)
{
    ScratchFolder folder;
    const std::string path = folder / "secret.zel";
    WriteBytes(path, "old");
    {
        KZel engine;
        engine.SetClock(&FixedClock);
        engine.Zel7Support(true);
        ASSERT_TRUE(engine.ProjectCreate(path.c_str(), nullptr, true, true)) << engine.GetLastErrorString();
        WriteRecords(engine);
        EXPECT_TRUE(engine.ProjectClose());
    }
    KZel engine;
    engine.Zel7Support(true);
    ASSERT_TRUE(engine.ProjectOpen(path.c_str(), nullptr, false, true)) << engine.GetLastErrorString();
    EXPECT_TRUE(engine.IsEncrypted());
    EXPECT_EQ(engine.FieldReadI("Count", 0), 42);
    EXPECT_TRUE(engine.FieldReadBegin("Node"));
    EXPECT_TRUE(engine.FieldReadBlockBegin());
    EXPECT_EQ(engine.FieldReadD("Size", 0.0), 2.5);
    engine.ProjectClose();

    // An ASCII file is never encrypted.
    KZel ascii;
    EXPECT_TRUE(ascii.ProjectCreate(path.c_str(), nullptr, false, true));
    EXPECT_FALSE(ascii.IsEncrypted());
    EXPECT_TRUE(ascii.ProjectClose());
}

TEST(KZelEncrypted, ChecksumOnOpening)
{
    const std::string encrypted = Written(true);
    const std::string file = WithChecksum(encrypted);
    ASSERT_EQ(file.size(), encrypted.size() + 4);
    {
        std::string bytes = file;
        KZel engine;
        ASSERT_TRUE(Open(engine, bytes, true)) << engine.GetLastErrorString();
        EXPECT_EQ(engine.FieldReadI("Count", 0), 42);
        EXPECT_TRUE(engine.CheckCRC());
    }
    // Without a trailer the test fails; not asking for it opens the file.
    {
        std::string bytes = encrypted;
        KZel engine;
        EXPECT_FALSE(Open(engine, bytes, true));
        EXPECT_EQ(engine.GetLastErrorID(), KZel::eCrcCheckFailed);
        EXPECT_STREQ(engine.GetLastErrorString(), "CRC check failed");
        EXPECT_TRUE(Open(engine, bytes, false));
    }
    // Any byte changed fails the open; from the key block on, it is the checksum that fails.
    const size_t keyBlock = KeyBlockStart();
    for (size_t at = 0; at < file.size(); ++at) {
        std::string bytes = file;
        bytes[at] = static_cast<char>(bytes[at] ^ 0xFF);
        KZel engine;
        EXPECT_FALSE(Open(engine, bytes, true)) << at;
        EXPECT_GE(engine.GetLastErrorID(), 0) << at;
        if (at >= keyBlock) {
            EXPECT_EQ(engine.GetLastErrorID(), KZel::eCrcCheckFailed) << at;
        }
    }
}

TEST(KZelEncrypted, AChecksumFoundIsNoPartOfTheLastSection)
{
    // The checksum makes the last block a short one; wherever the blocks begin, the footers are
    // still found and with them the extension sections.
    for (int length = 0; length < 16; ++length) {
        KZel writer;
        writer.SetClock(&FixedClock);
        KZelFileHeaderInfo info;
        info.mDefaultRenderResolution.mIsValid = true;
        info.mDefaultRenderResolution.mResolutionMode = "Fixed";
        info.mDefaultRenderResolution.mCameraName = KString('c', static_cast<size_t>(length));
        ASSERT_TRUE(writer.ProjectCreate(nullptr, 0, nullptr, true, true, &info));
        writer.FieldWriteI("Main", 1);
        writer.ProjectCloseSection();
        ASSERT_TRUE(writer.ProjectCreateExtensionSection());
        writer.FieldWriteI("Extension", 2);
        std::string bytes = WithChecksum(CloseToBytes(writer));
        KZel engine;
        ASSERT_TRUE(Open(engine, bytes, true)) << length;
        EXPECT_EQ(engine.ProjectGetExtensionSectionCount(), 1) << length;
        engine.ProjectCloseSection();
        ASSERT_TRUE(engine.ProjectOpenExtensionSection(0)) << length;
        EXPECT_EQ(engine.FieldReadI("Extension", 0), 2);
    }
}

TEST(KZelEncrypted, ChecksumIsOnlyForEncryptedFilesBeingRead)
{
    // Without a trailer, these files open with the test asked for: it reads nothing.
    for (const bool binary : {true, false}) {
        KZel writer;
        ASSERT_TRUE(CreateInMemory(writer, binary));
        writer.FieldWriteI("Count", 1);
        EXPECT_TRUE(writer.CheckCRC()); // a project being written
        std::string bytes = CloseToBytes(writer);
        KZel engine;
        ASSERT_TRUE(Open(engine, bytes, true)) << binary;
        EXPECT_TRUE(engine.CheckCRC());
        EXPECT_EQ(engine.FieldReadI("Count", 0), 1);
    }
    KZel idle;
    EXPECT_TRUE(idle.CheckCRC());
}

TEST(KZelEncrypted, CutKeyBlock)
{
    const std::string encrypted = Written(true);
    const size_t keyBlock = KeyBlockStart();
    for (const size_t cut : {keyBlock, keyBlock + 1, keyBlock + 100, keyBlock + scrambling::kKeyBlockSize - 1}) {
        std::string bytes = encrypted.substr(0, cut);
        KZel engine;
        EXPECT_FALSE(Open(engine, bytes, false)) << cut;
        EXPECT_EQ(engine.GetLastErrorID(), KZel::eFileCorrupted) << cut;
    }
    // With the key block whole but nothing after it, there is no section to read.
    std::string bytes = encrypted.substr(0, keyBlock + scrambling::kKeyBlockSize);
    KZel engine;
    EXPECT_FALSE(Open(engine, bytes, false));
    EXPECT_GE(engine.GetLastErrorID(), 0);
}

TEST(KZelEncrypted, KeyBlockNeedsAnOpenFile)
{
    KZel engine;
    char key[16];
    EXPECT_FALSE(engine.WriteEncryptionKey(key));
    EXPECT_FALSE(engine.ReadEncryptionKey(key));
}

TEST(KZelEncrypted, FilesWhoseKeyBlockFollowsTheExtendedHeaderStillRead)
{
    // Files written before the extended header had its closing null record: the key block
    // right after the header. Their enciphered records are those of a plain file whose main
    // section begins where theirs does, a key block later: one whose camera name is longer
    // by as many characters as the key block has bytes.
    const auto plain = [](size_t nameLength) {
        KZel engine;
        engine.SetClock(&FixedClock);
        engine.Zel7Support(true);
        KZelFileHeaderInfo info;
        info.mDefaultRenderResolution.mIsValid = true;
        info.mDefaultRenderResolution.mResolutionMode = "Fixed";
        info.mDefaultRenderResolution.mCameraName = KString('c', nameLength);
        EXPECT_TRUE(engine.ProjectCreate(nullptr, 0, nullptr, true, false, &info));
        WriteRecords(engine);
        return CloseToBytes(engine);
    };
    const std::string shorter = plain(1);
    const std::string longer = plain(1 + scrambling::kKeyBlockSize);
    const size_t clear = shorter.find("FileId") - 13;
    ASSERT_EQ(longer.find("FileId") - 13, clear + scrambling::kKeyBlockSize);
    std::string prefix = shorter.substr(0, clear);
    const size_t flag = prefix.find("EncryptionType") + std::strlen("EncryptionType");
    prefix.replace(flag, 5, ValueI(1));
    const std::string input = std::string(1, '\2') + static_cast<char>(clear & 0xFF) + static_cast<char>(clear >> 8) +
                              prefix + longer.substr(clear + scrambling::kKeyBlockSize);
    const EncryptedInput composed = ComposeEncrypted(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    KZel engine;
    engine.Zel7Support(true);
    ReadAll reader(engine);
    ASSERT_TRUE(reader.Open(composed.mFile, false)) << engine.GetLastErrorString();
    EXPECT_EQ(std::make_pair(reader.Sum(), reader.Values()), ReadBack(longer));
}

TEST(KZelEncrypted, ComposedFuzzInputs)
{
    // The encrypted target's composed form: the clear part, then the plain records, which it
    // enciphers behind a key block of its own.
    const std::string encrypted = Written(true);
    const size_t keyBlock = KeyBlockStart();
    const size_t start = keyBlock + scrambling::kKeyBlockSize;
    std::string tail(encrypted.size() - start, '\0');
    {
        std::string copy = encrypted;
        KChainedFile bottom;
        bottom.Open(&copy[0], static_cast<uint32_t>(copy.size()), false);
        bottom.SetPosition(static_cast<long>(start));
        KEncryptedFile layer(encrypted.data() + keyBlock + scrambling::kKeyOffset, static_cast<int>(start), &bottom,
                             KChainedFile::eRead, false);
        ASSERT_EQ(layer.Read(&tail[0], tail.size()), tail.size());
    }
    for (const uint8_t flags : {2, 7}) {
        std::string input = std::string(1, static_cast<char>(flags)) + static_cast<char>(keyBlock & 0xFF) +
                            static_cast<char>(keyBlock >> 8) + encrypted.substr(0, keyBlock) + tail;
        const EncryptedInput composed =
            ComposeEncrypted(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        EXPECT_EQ(composed.mCheckCrc, flags == 7);
        KZel engine;
        engine.Zel7Support(true);
        ReadAll reader(engine);
        EXPECT_TRUE(reader.Open(composed.mFile, composed.mCheckCrc)) << engine.GetLastErrorString();
        EXPECT_EQ(std::make_pair(reader.Sum(), reader.Values()), ReadBack(Written(false)));
    }
    for (const RegressionInput& input : RegressionInputs("fileio", "zelencrypted")) {
        const EncryptedInput composed =
            ComposeEncrypted(reinterpret_cast<const uint8_t*>(input.mBytes.data()), input.mBytes.size());
        KZel engine;
        engine.Zel7Support(true);
        ReadAll reader(engine);
        reader.Open(composed.mFile, composed.mCheckCrc);
        EXPECT_EQ(reader.Broken(), "") << input.mName;
    }
}
