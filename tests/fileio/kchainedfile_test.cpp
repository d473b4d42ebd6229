/*
 * Checks that a KChainedFile, alone or stacked on a second layer, carries reads, writes, seeks and
 * errors to whatever lies at the bottom: a file on disk, a memory block or a KFile supplied by the
 * caller. The disk tests that write close the layer before comparing bytes in a scratch folder,
 * because a cache may hold bytes back until then. Memory tests look at the block through
 * GetMemoryFileInfo and free it themselves where the layer allocated it. A KFile subclass with a
 * byte budget plays the full disk, and the last test pins what a layer answers before it is
 * opened.
 */
#include "fileio/kchainedfile.h"

#include "core/kzelmemoryallocator.h"
#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace zelsdk_2012_0;

namespace {

// A file whose writes stop after a budget of bytes, as a full disk does; it never reports an
// error of its own, so only the layer can see the loss.
class ShortWritingFile : public KFile
{
public:
    // Nothing is opened here, so the mode is set by hand; a layer opened on a kWrite file goes to
    // eWrite.
    explicit ShortWritingFile(uint64_t budget) : mBudget(budget) { mFileMode = kWrite; }
    uint64_t Write(const void* data, uint64_t count) override
    {
        // Takes at most what is left: with a budget of 6, two writes of 4 take 4 and then 2, and
        // later ones take 0.
        const uint64_t taken = count < mBudget ? count : mBudget;
        mBudget -= taken;
        mWritten.append(static_cast<const char*>(data), static_cast<size_t>(taken));
        return taken;
    }
    bool IsOpened() const override { return true; }
    int GetError() override { return 0; }

    std::string mWritten;
    // Set by the destructor if the test supplies it, which shows whether a layer deleted a file it
    // does not own. The flag must outlive this object.
    bool* mDestroyed = nullptr;
    ~ShortWritingFile() override
    {
        if (mDestroyed)
            *mDestroyed = true;
    }

private:
    uint64_t mBudget;
};

} // namespace

TEST(KChainedFile, ModeFollowsTheOpening)
{
    zeltest::ScratchFolder folder;
    const std::string path = folder / "layer.bin";
    zeltest::WriteBytes(path, "content");
    struct Case
    {
        const char* modeText;
        KChainedFile::EMode mode;
    };
    // Although r+b allows writing, the layer counts it as read.
    for (const Case& c : {Case{"rb", KChainedFile::eRead}, Case{"r+b", KChainedFile::eRead},
                          Case{"w+b", KChainedFile::eWrite}}) {
        SCOPED_TRACE(c.modeText);
        KChainedFile layer;
        EXPECT_EQ(layer.GetMode(), KChainedFile::eClosed);
        ASSERT_TRUE(layer.Open(path.c_str(), c.modeText, 8));
        EXPECT_EQ(layer.GetMode(), c.mode);
        EXPECT_TRUE(layer.Close());
        EXPECT_EQ(layer.GetMode(), KChainedFile::eClosed);
    }
    KChainedFile missing;
    EXPECT_FALSE(missing.Open((folder / "none/x").c_str(), "rb", 8));
    EXPECT_EQ(missing.GetMode(), KChainedFile::eClosed);
    EXPECT_FALSE(missing.IsOpened());
}

TEST(KChainedFile, CallerFileModesAndOwnership)
{
    struct Case
    {
        kFileMode fileMode;
        KChainedFile::EMode mode;
    };
    zeltest::ScratchFolder folder;
    const std::string path = folder / "f";
    zeltest::WriteBytes(path, "x");
    // kReadWrite gives eWrite here, while the mode text r+b above gives eRead: the two ways of
    // opening decide differently.
    for (const Case& c : {Case{kRead, KChainedFile::eRead}, Case{kWrite, KChainedFile::eWrite},
                          Case{kReadWrite, KChainedFile::eWrite}, Case{kAppend, KChainedFile::eWrite}}) {
        SCOPED_TRACE(c.fileMode);
        KFile file;
        ASSERT_TRUE(file.Open(path.c_str(), c.fileMode, false));
        {
            // Destroyed without a Close, so the check after the scope covers the destructor.
            KChainedFile layer;
            EXPECT_TRUE(layer.Open(&file));
            EXPECT_EQ(layer.GetMode(), c.mode);
        }
        EXPECT_TRUE(file.IsOpened()); // the caller's file outlives the layer
    }
    KChainedFile layer;
    EXPECT_FALSE(layer.Open(static_cast<KFile*>(nullptr)));
}

TEST(KChainedFile, TwoLayersForwardToTheFileObject)
{
    zeltest::ScratchFolder folder;
    const std::string path = folder / "stack.bin";
    // Comes from new because the last constructor argument below, true, makes the top layer delete
    // it.
    KChainedFile* bottom = new KChainedFile();
    {
        KChainedFile top(0, bottom, KChainedFile::eClosed, true);
        ASSERT_TRUE(top.Open(path.c_str(), "w+b", 8));
        EXPECT_EQ(top.Write("0123456789", 10), 10u);
        EXPECT_EQ(top.GetPosition(), 10);
        top.Seek(kSeekBegin, 2);
        EXPECT_EQ(top.GetPosition(), 2);
        top.Seek(kSeekEnd, 0);
        EXPECT_EQ(top.GetPosition(), 10);
        EXPECT_EQ(top.Truncate(4), 0);
        // The position was 10, beyond the new end at 4, so it has to move back before reading.
        // Asking for 8 bytes then gives 4, and the zeroed buffer terminates them for the
        // comparison.
        top.SetPosition(0);
        char read[8] = {};
        EXPECT_EQ(top.Read(read, 8), 4u);
        EXPECT_STREQ(read, "0123");
        EXPECT_STREQ(top.GetFullFileName(), path.c_str());
        uint32_t size = 7;
        EXPECT_EQ(top.GetMemoryFileInfo(size), nullptr);
        EXPECT_EQ(size, 0u);
        EXPECT_TRUE(top.Close());
    }
    // The top layer owned the bottom one; the file is complete and closed.
    EXPECT_EQ(zeltest::ReadBytes(path), "0123");
}

TEST(KChainedFile, EveryCacheSizeKeepsTheBytes)
{
    zeltest::ScratchFolder folder;
    const std::string path = folder / "cache.bin";
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += static_cast<char>('a' + i % 26);
    // 0 is a plain file; 1 KiB is smaller than the text, 8 KiB larger.
    for (unsigned int cacheSize : {0u, 1u, 8u}) {
        SCOPED_TRACE(cacheSize);
        KChainedFile layer;
        ASSERT_TRUE(layer.Open(path.c_str(), "w+b", cacheSize));
        EXPECT_EQ(layer.Write(text.data(), text.size()), text.size());
        // Goes back over bytes the cache may still hold: 10 and 11 change and the length stays
        // 3000. The seek to the end must then find 3000, so that the last write adds byte 3001.
        layer.SetPosition(10);
        layer.Write("XY", 2);
        layer.Seek(kSeekEnd, 0);
        layer.Write("!", 1);
        EXPECT_EQ(layer.GetError(), 0);
        EXPECT_TRUE(layer.Close());
        std::string expected = text + "!";
        expected.replace(10, 2, "XY");
        EXPECT_EQ(zeltest::ReadBytes(path), expected);
    }
}

TEST(KChainedFile, MemoryBlockGrowsAndIsHandedOut)
{
    KChainedFile layer;
    ASSERT_TRUE(layer.Open(nullptr, 0, true));
    EXPECT_EQ(layer.GetMode(), KChainedFile::eRead); // memory files count as read, written or not
    const std::string text(5000, 'x');
    EXPECT_EQ(layer.Write(text.data(), text.size()), text.size());
    EXPECT_EQ(layer.GetError(), 0);
    uint32_t size = 0;
    void* block = layer.GetMemoryFileInfo(size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 5000u);
    EXPECT_EQ(std::string(static_cast<char*>(block), size), text);
    // Close leaves a block that was handed out alone, so the test frees it.
    layer.Close();
    ZelSdkFree(block);

    KChainedFile fixed;
    char buffer[4] = {};
    ASSERT_TRUE(fixed.Open(buffer, sizeof buffer, false));
    EXPECT_EQ(fixed.Write("abcdef", 6), 4u);
    EXPECT_NE(fixed.GetError(), 0); // a fixed block that is full is a failed write
    fixed.ClearError();
    EXPECT_EQ(fixed.GetError(), 0);
}

TEST(KChainedFile, ShortWritesAreErrorsAtEveryLayer)
{
    // Declared before the file, so it still exists when the file's destructor writes to it.
    bool destroyed = false;
    ShortWritingFile file(6);
    file.mDestroyed = &destroyed;
    {
        KChainedFile* bottom = new KChainedFile();
        KChainedFile top(0, bottom, KChainedFile::eClosed, true);
        ASSERT_TRUE(top.Open(&file));
        EXPECT_EQ(top.Write("1234", 4), 4u);
        EXPECT_EQ(top.GetError(), 0);
        EXPECT_EQ(top.Write("5678", 4), 2u);
        EXPECT_NE(top.GetError(), 0);
        // Cleared so that the next error can only come from Format, whose single character meets a
        // spent budget.
        top.ClearError();
        EXPECT_EQ(top.GetError(), 0);
        top.Format("%d", 1);
        EXPECT_NE(top.GetError(), 0);
    }
    // Both layers are gone by now, yet the file passed to Open was left to its owner.
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(file.mWritten, "123456");
}

TEST(KChainedFile, FormatWritesTheTextAlone)
{
    KChainedFile layer;
    ASSERT_TRUE(layer.Open(nullptr, 0, true));
    // The block must hold 103 bytes, 100 and then 3; a terminating zero written after either text
    // would break the comparison.
    const std::string hundred(100, 'h');
    layer.Format("%s", hundred.c_str());
    layer.Format("%.1f", 2.5);
    uint32_t size = 0;
    void* block = layer.GetMemoryFileInfo(size);
    EXPECT_EQ(std::string(static_cast<char*>(block), size), hundred + "2.5");
    ZelSdkFree(block);
}

TEST(KChainedFile, ReadStringReadsLines)
{
    char text[] = "first\nsecond\n";
    KChainedFile layer;
    ASSERT_TRUE(layer.Open(text, sizeof text - 1, false));
    // Room for three characters and the terminator, so the first line comes in two parts and the
    // second call goes on where the first stopped.
    char line[4];
    ASSERT_NE(layer.ReadString(line, sizeof line), nullptr);
    EXPECT_STREQ(line, "fir");
    char rest[16];
    ASSERT_NE(layer.ReadString(rest, sizeof rest), nullptr);
    EXPECT_STREQ(rest, "st\n");
    ASSERT_NE(layer.ReadString(rest, sizeof rest), nullptr);
    EXPECT_STREQ(rest, "second\n");
    EXPECT_EQ(layer.ReadString(rest, sizeof rest), nullptr);
    EXPECT_TRUE(layer.EndOfFile());
}

TEST(KChainedFile, UnopenedLayerDoesNothing)
{
    KChainedFile layer;
    char data[4];
    EXPECT_FALSE(layer.IsOpened());
    EXPECT_EQ(layer.Read(data, 4), 0u);
    EXPECT_EQ(layer.Write("ab", 2), 0u);
    EXPECT_EQ(layer.ReadString(data, 4), nullptr);
    EXPECT_EQ(layer.Truncate(0), -1);
    EXPECT_STREQ(layer.GetFullFileName(), "");
    EXPECT_TRUE(layer.Close());
}
