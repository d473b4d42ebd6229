/*
 * Stores the content of objects in a temporary file through the peripheral and reads it back,
 * checking the file's bytes, its permissions and its removal as well as the restored text. The
 * objects are fakes: the peripheral gets them as opaque pointers and reaches them through a table
 * of three functions, which the fixture installs before a test and withdraws afterwards. A store
 * writes a block by way of WriteTo, and a restore finds the object's live block and hands the
 * stream to ReadFrom, which leaves the result in the fake. Failures are provoked by flags on the
 * fake, by cutting the file short and by an unusable temporary folder. The last part exercises the
 * stream's states and stores from several threads.
 */
#include "core/kzelperipheral.h"

#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::ReadBytes;
namespace fs = std::filesystem;

namespace {

// Stands in for an object of the object core: only the peripheral's three calls reach it.
struct FakeObject
{
    std::string content;
    bool loaded = true;
    bool failWrite = false;
    std::string restored;
};

// The pointer is only carried through and cast back by AsFake. A fake is not a KZelObject, so
// nothing may call a member of one through it.
KZelObject* AsObject(FakeObject& fake) { return reinterpret_cast<KZelObject*>(&fake); }
FakeObject& AsFake(KZelObject* object) { return *reinterpret_cast<FakeObject*>(object); }

bool IsLoaded(KZelObject* object) { return AsFake(object).loaded; }

bool WriteTo(KZelObject* object, KZelStream& stream)
{
    const FakeObject& fake = AsFake(object);
    // The content is written as a four-byte length followed by the bytes, the layout ReadFrom
    // expects.
    const int32_t size = static_cast<int32_t>(fake.content.size());
    if (stream.Write(&size, 4) != 4)
        return false;
    if (fake.failWrite) { // half the content, as a full disk would leave it
        stream.Write(fake.content.data(), size / 2);
        return false;
    }
    return stream.Write(fake.content.data(), size) == size;
}

bool ReadFrom(KZelObject* object, KZelStream& stream)
{
    int32_t size = 0;
    // The length comes from a file that may be cut or damaged, so it is checked before memory is
    // reserved for it; anything over 1048576 bytes is refused.
    if (stream.Read(&size, 4) != 4 || size < 0 || size > (1 << 20))
        return false;
    std::string content(static_cast<size_t>(size), '\0');
    if (size > 0 && stream.Read(&content[0], size) != size)
        return false;
    // Set only after the whole content has arrived, so a failed read leaves restored as it was.
    // The truncation test depends on this.
    AsFake(object).restored = content;
    return true;
}

// Filled by position: the loaded check, then the writer, then the reader.
const KZelContentAccess kAccess = {&IsLoaded, &WriteTo, &ReadFrom};

class PeripheralTest : public testing::Test
{
protected:
    void SetUp() override { KZelSetContentAccess(&kAccess); }
    void TearDown() override { KZelSetContentAccess(nullptr); }
};

unsigned Permissions(const std::string& path)
{
    // Masking with perms::all keeps the nine read, write and execute bits and drops set-id and
    // sticky bits, so the result compares directly with 0600 or 0700.
    return static_cast<unsigned>(fs::status(path).permissions() & fs::perms::all);
}

} // namespace

TEST_F(PeripheralTest, StoringTwiceRestoresTheSecondBlock)
{
    TempFilePeripheral peripheral;
    FakeObject object;
    object.content = "first";
    ASSERT_TRUE(peripheral.StoreContent(AsObject(object)));
    object.content = "second!";
    ASSERT_TRUE(peripheral.StoreContent(AsObject(object)));

    const std::string file = ReadBytes(peripheral.GetStream().GetFileName().Buffer());
    // A block is one flag byte, a four-byte length and the content. "first" takes 10 bytes and
    // "second!" 12, so the file has 22: the second store appends and does not overwrite.
    ASSERT_EQ(file.size(), (1 + 4 + 5) + (1 + 4 + 7u));
    EXPECT_EQ(static_cast<unsigned char>(file[0]), 254) << "the first block is retired";
    // Offset 10 is where the second block starts; its flag still marks it as live.
    EXPECT_EQ(static_cast<unsigned char>(file[10]), 255);

    // Restoring twice shows that a restore does not use up the record.
    for (int i = 0; i < 2; ++i) {
        object.restored.clear();
        EXPECT_TRUE(peripheral.RestoreContent(AsObject(object)));
        EXPECT_EQ(object.restored, "second!");
    }
}

TEST_F(PeripheralTest, AFailedStoreKeepsTheOldContent)
{
    TempFilePeripheral peripheral;
    FakeObject object;
    object.content = "good content";
    ASSERT_TRUE(peripheral.StoreContent(AsObject(object)));
    object.content = "replacement that fails";
    object.failWrite = true;
    // By the time the writer fails, the length and 11 of the 22 content bytes have been written.
    // The old block must still be the one that a restore finds.
    EXPECT_FALSE(peripheral.StoreContent(AsObject(object)));
    EXPECT_TRUE(peripheral.RestoreContent(AsObject(object)));
    EXPECT_EQ(object.restored, "good content");

    FakeObject never;
    never.content = "x";
    never.failWrite = true;
    EXPECT_FALSE(peripheral.StoreContent(AsObject(never)));
    EXPECT_FALSE(peripheral.RestoreContent(AsObject(never))) << "a failed first store keeps no record";
}

TEST_F(PeripheralTest, WhatCannotBeStoredOrRestored)
{
    TempFilePeripheral peripheral;
    FakeObject unloaded;
    unloaded.loaded = false;
    EXPECT_FALSE(peripheral.StoreContent(AsObject(unloaded)));
    EXPECT_FALSE(peripheral.StoreContent(nullptr));
    EXPECT_FALSE(peripheral.RestoreContent(nullptr));
    // Loaded but never stored: it can be stored, yet there is no record to restore from.
    FakeObject stranger;
    EXPECT_FALSE(peripheral.RestoreContent(AsObject(stranger)));
    EXPECT_TRUE(peripheral.CanStore(AsObject(stranger)));
    EXPECT_FALSE(peripheral.CanRestore(nullptr));

    KZelSetContentAccess(nullptr);
    stranger.content = "c";
    EXPECT_FALSE(peripheral.StoreContent(AsObject(stranger))) << "no object core to ask";
}

TEST_F(PeripheralTest, ClearRemovesTheFileAndEveryRecord)
{
    TempFilePeripheral peripheral;
    FakeObject object;
    object.content = "c";
    ASSERT_TRUE(peripheral.StoreContent(AsObject(object)));
    // The name is copied now because Clear moves the stream on to a new file with another name.
    const std::string oldFile = peripheral.GetStream().GetFileName().Buffer();
    ASSERT_TRUE(fs::exists(oldFile));
    peripheral.Clear();
    EXPECT_FALSE(fs::exists(oldFile));
    EXPECT_FALSE(fs::exists(fs::path(oldFile).parent_path())) << "the private folder goes too";
    EXPECT_FALSE(peripheral.RestoreContent(AsObject(object)));
    // Clear leaves the stream open on a fresh file, so the peripheral can go on storing.
    EXPECT_EQ(peripheral.GetStream().GetState(), KZelTempFileStream::eOpen);
    EXPECT_NE(std::string(peripheral.GetStream().GetFileName().Buffer()), oldFile);
}

TEST_F(PeripheralTest, TruncatedStoreFilesFailCleanly)
{
    // The whole block is 1 + 4 + 7 = 12 bytes. Keeping 0 loses even the flag, 3 cuts into the
    // length, and 7 leaves two of the seven content bytes.
    for (uintmax_t keep : {0u, 3u, 7u}) {
        TempFilePeripheral peripheral;
        FakeObject object;
        object.content = "content";
        ASSERT_TRUE(peripheral.StoreContent(AsObject(object)));
        fs::resize_file(peripheral.GetStream().GetFileName().Buffer(), keep);
        EXPECT_FALSE(peripheral.RestoreContent(AsObject(object))) << keep;
        EXPECT_EQ(object.restored, "") << keep;
    }
}

TEST_F(PeripheralTest, TheFileIsPrivateAndRemovedWithThePeripheral)
{
    // Declared outside the block so the name is still there after the peripheral, its stream and
    // the file are gone.
    std::string file;
    {
        TempFilePeripheral peripheral;
        FakeObject object;
        object.content = "c";
        ASSERT_TRUE(peripheral.StoreContent(AsObject(object)));
        file = peripheral.GetStream().GetFileName().Buffer();
        // rfind with start position 0 can match only at the beginning, which makes this a prefix
        // test.
        EXPECT_EQ(fs::path(file).filename().string().rfind("tolp", 0), 0u);
        EXPECT_EQ(Permissions(file), 0600u);
        EXPECT_EQ(Permissions(fs::path(file).parent_path()), 0700u);
    }
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(fs::path(file).parent_path()));
}

TEST_F(PeripheralTest, NoTemporaryFolderMeansNoStore)
{
    const char* old = std::getenv("TMPDIR");
    // Copied before setenv runs, since changing the variable may invalidate the pointer from
    // getenv. Afterwards old only tells whether the variable was set at all.
    const std::string saved = old ? old : "";
    setenv("TMPDIR", "/nonexistent/zel-no-such-folder", 1);
    TempFilePeripheral peripheral;
    FakeObject object;
    object.content = "c";
    EXPECT_FALSE(peripheral.StoreContent(AsObject(object)));
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST_F(PeripheralTest, NullPeripheralDropsContent)
{
    FakeObject object;
    ASSERT_NE(NULL_PERIPHERAL, nullptr);
    // The null peripheral reports success but keeps nothing, so the restore that follows has to
    // fail.
    EXPECT_TRUE(NULL_PERIPHERAL->StoreContent(AsObject(object)));
    EXPECT_FALSE(NULL_PERIPHERAL->RestoreContent(AsObject(object)));
    EXPECT_TRUE(NULL_PERIPHERAL->CanStore(AsObject(object)));
    EXPECT_FALSE(NULL_PERIPHERAL->CanRestore(AsObject(object)));

    ASSERT_NE(TMPFILE_PERIPHERAL, nullptr);
    object.content = "shared";
    EXPECT_TRUE(TMPFILE_PERIPHERAL->StoreContent(AsObject(object)));
    EXPECT_TRUE(TMPFILE_PERIPHERAL->RestoreContent(AsObject(object)));
    EXPECT_EQ(object.restored, "shared");
    // This peripheral is shared and outlives the test; without Clear it would keep a record for a
    // local object that is about to disappear.
    TMPFILE_PERIPHERAL->Clear();
}

TEST(KZelTempFileStreamTest, States)
{
    KZelTempFileStream stream;
    char byte = 'x';
    EXPECT_EQ(stream.GetState(), KZelTempFileStream::eNeverOpened);
    // A stream that is not open transfers nothing and answers 0, as it does for the negative size
    // further down.
    EXPECT_EQ(stream.Write(&byte, 1), 0);
    ASSERT_TRUE(stream.Open());
    EXPECT_TRUE(stream.Open());
    EXPECT_EQ(stream.GetState(), KZelTempFileStream::eOpen);
    EXPECT_EQ(stream.Write(&byte, -1), 0);
    EXPECT_EQ(stream.Write(&byte, 1), 1);
    ASSERT_TRUE(stream.SeekTo(0));
    EXPECT_EQ(stream.Read(&byte, 1), 1);
    const std::string first = stream.GetFileName().Buffer();
    EXPECT_TRUE(stream.Close());
    // Close returns to the state before the first Open, whereas CloseAndRemove ends in eRemoved
    // and also empties the file name.
    EXPECT_EQ(stream.GetState(), KZelTempFileStream::eNeverOpened);
    ASSERT_TRUE(stream.Open());
    EXPECT_FALSE(fs::exists(first)) << "a reopened stream does not leave its old file behind";
    EXPECT_TRUE(stream.CloseAndRemove());
    EXPECT_EQ(stream.GetState(), KZelTempFileStream::eRemoved);
    EXPECT_TRUE(stream.GetFileName().IsEmpty());
    KZelStream base;
    EXPECT_FALSE(base.Open());
    EXPECT_EQ(base.Read(&byte, 1), 0);
}

TEST_F(PeripheralTest, ConcurrencyOfStoresFromSeveralThreads)
{
    TempFilePeripheral peripheral;
    // Sized once and never grown, so the object addresses given to the peripheral stay valid. Each
    // thread touches only its own element here and in restored, so just the peripheral is shared.
    std::vector<FakeObject> objects(8);
    std::vector<std::thread> threads;
    std::vector<int> restored(objects.size(), 0);
    for (size_t t = 0; t < objects.size(); ++t) {
        // t is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                // Length and letter tell the blocks apart: thread 0 starts with an empty string,
                // thread 7 ends with 89 times 'h'. A block mixed up between threads would not
                // compare equal.
                objects[t].content = std::string(t * 10 + static_cast<size_t>(round), static_cast<char>('a' + t));
                if (peripheral.StoreContent(AsObject(objects[t])) && peripheral.RestoreContent(AsObject(objects[t])) &&
                    objects[t].restored == objects[t].content)
                    ++restored[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (size_t t = 0; t < objects.size(); ++t)
        EXPECT_EQ(restored[t], 20) << t;
}
