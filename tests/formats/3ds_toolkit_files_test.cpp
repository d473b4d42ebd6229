// The 3DS toolkit's lowest layer: errors, open files, the chunk catalogue and its dumps.

#include "3ds_toolkit_support.h"

#include "formats/mesh/3ds/toolkit/chunkcatalog3ds.h"
#include "formats/mesh/3ds/toolkit/chunkid3ds.h"
#include "formats/mesh/3ds/toolkit/chunknode3ds.h"
#include "formats/mesh/3ds/toolkit/values3ds.h"
#include "support/decimalcommalocale.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace zelsdk_2012_0;
using namespace ftk3dstest;
namespace fs = std::filesystem;

namespace {

// The dump functions print only to a FILE, so the text takes a detour through an anonymous
// temporary file that is read back whole. The parameter is a plain function pointer, so a lambda
// passed here must capture nothing; tests that dump an object make it static for that reason.
std::string Captured(void (*print)(std::FILE*))
{
    std::FILE* stream = std::tmpfile();
    print(stream);
    // A stream opened for update needs a reposition between writing and reading, and the reading
    // has to start at the first byte.
    std::rewind(stream);
    std::string text;
    // The character is held in an int so that a byte 0xFF stays distinct from EOF.
    for (int c; (c = std::fgetc(stream)) != EOF;)
        text.push_back(static_cast<char>(c));
    std::fclose(stream);
    return text;
}

// Joins before returning, so the body may use the caller's locals by reference, and whatever the
// thread did is visible to the caller afterwards.
template <class F>
void OnFreshThread(F&& body)
{
    std::thread thread(body);
    thread.join();
}

using Ftk3dsFilesTest = ToolkitTest;

} // namespace

// Each thread has an error list of its own; a fresh thread starts with an empty one.
TEST(Ftk3dsErrorsConcurrency, TheListFillsItsSlotsThenItsOverflowSlotPerThread)
{
    OnFreshThread([] {
        // Codes 1 to 19 land in slots 0 to 18 in the order raised, so slot 4, say, holds code 5.
        for (int code = 1; code <= 19; ++code)
            FtkRaiseError(code);
        const ftkerror3ds* list = FtkErrorList();
        for (int slot = 0; slot < 19; ++slot)
            EXPECT_EQ(list[slot].code, slot + 1);
        EXPECT_EQ(list[19].code, 0) << "slot 19 only ends the list";
        EXPECT_EQ(list[kFtkErrorSlots].code, 0);

        // With the list full, the first further error is kept in the overflow slot under its own
        // code. A second one replaces it with N_ERRORS, since one slot can no longer tell which
        // errors were lost.
        FtkRaiseError(ERR_READING_FILE);
        EXPECT_EQ(list[kFtkErrorSlots].code, ERR_READING_FILE);
        FtkRaiseError(ERR_NO_MEM);
        EXPECT_EQ(list[kFtkErrorSlots].code, N_ERRORS);
        EXPECT_STREQ(list[kFtkErrorSlots].text, "N_ERRORS: More errors were reported then could be recorded.");

        // The inner thread runs while the outer list is full, so a list shared between threads
        // would show up here as a pending error.
        OnFreshThread([] {
            EXPECT_FALSE(FtkErrorPending()) << "another thread's errors are not this one's";
            EXPECT_EQ(FtkErrorList()[0].code, 0);
        });

        // Slot 18 holds code 19, so that text must stand at offset 0 of the dump.
        const std::string dump = Captured(FtkDumpErrors);
        EXPECT_EQ(dump.find(FtkErrorText(19)), 0u) << "dumped from the last slot down";
        EXPECT_EQ(dump.find("N_ERRORS"), std::string::npos) << "the overflow slot is not dumped";

        FtkClearErrors();
        EXPECT_FALSE(FtkErrorPending());
        EXPECT_EQ(list[0].code, 0);
        EXPECT_EQ(list[kFtkErrorSlots].code, N_ERRORS) << "clearing keeps the overflow slot";
        FtkRaiseError(0);
        EXPECT_FALSE(FtkErrorPending()) << "code 0 is no error";
    });
}

// Both threads run the whole cycle of create, open, write, close and release 20 times at once,
// each on a name of its own. The folder is declared before the threads and so outlives them.
TEST(Ftk3dsErrorsConcurrency, TwoThreadsReadAndWriteTheirOwnFiles)
{
    zeltest::ScratchFolder folder;
    std::vector<std::thread> threads;
    // Sized before any thread starts and never resized, so each thread can fill its own element
    // without a lock.
    std::vector<std::string> written(2);
    for (int t = 0; t < 2; ++t) {
        // The thread number is captured by value because the loop changes it while the threads
        // run.
        threads.emplace_back([&, t] {
            const std::string name = folder / ("t" + std::to_string(t) + ".3ds");
            for (int round = 0; round < 20; ++round) {
                chunkdb3ds* database = nullptr;
                FtkCreateDatabase(&database);
                FtkInitDatabaseKind(database, kDbMeshFile);
                ftkfile3ds* file = FtkOpenFile(name.c_str(), "wb");
                FtkWriteDatabase(file, database);
                FtkCloseFile(file);
                FtkReleaseDatabase(&database);
            }
            // The error list belongs to the thread, so it has to be checked in here; after the
            // join the main thread would see only its own.
            EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
            written[t] = zeltest::ReadBytes(name);
            FtkCloseAllFiles();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(written[0].size(), 51u);
    EXPECT_EQ(written[0], written[1]);
}

// Codes without a text, negative ones included, share one fallback text instead of giving null.
TEST(Ftk3dsErrors, TextsNameTheirCode)
{
    EXPECT_STREQ(FtkErrorText(0), "NO_FTK_ERRORS: No errors are pending");
    EXPECT_STREQ(FtkErrorText(ERR_READING_FILE), "ERR_READING_FILE: Error occurred while reading file");
    EXPECT_STREQ(FtkErrorText(ERR_TOO_MANY_FILES),
                 "ERR_TOO_MANY_FILES: The toolkit has reached its maximum open file limit of 252 files.");
    for (int code : {20, 21, 23, -1})
        EXPECT_STREQ(FtkErrorText(code), "Unknown error code was encountered") << code;
}

// In "bwr" the w comes before the r, so the file opens for writing; "b+" has neither and is
// refused with 10. A text of 30 characters is still within the limit and fails only for lacking
// both letters, while one of 31 reports 18 first and then 10.
TEST_F(Ftk3dsFilesTest, ModeTextsChooseByTheirFirstReadOrWrite)
{
    const std::string name = WriteFile("a.3ds", "x");
    struct Case
    {
        const char* mode;
        uint32_t opened; // 0: refused
        const char* errors;
    } const cases[] = {
        {"rb", kFtkReadMode, ""},
        {"bwr", kFtkWriteMode, ""},
        {"b+", 0, "10"},
        {"", 0, "10"},
        {"123456789012345678901234567890", 0, "10"},
        {"1234567890123456789012345678901", 0, "18 10"},
    };
    for (const Case& c : cases) {
        // An error left by the case before would refuse the next open whatever its mode text.
        Reset();
        ftkfile3ds* file = FtkOpenFile(name.c_str(), c.mode);
        EXPECT_EQ(file ? file->mode : 0u, c.opened) << c.mode;
        EXPECT_EQ(ErrorCodes(), c.errors) << c.mode;
    }
}

// "rb" and "r" both choose read mode, so a record is matched by name and chosen mode, not by the
// mode text. The high water of 1 shows that no second slot was taken.
TEST_F(Ftk3dsFilesTest, OneNameOpenedTwiceInOneModeIsOneRecord)
{
    const std::string name = WriteFile("a.3ds", "x");
    ftkfile3ds* first = FtkOpenFile(name.c_str(), "rb");
    ftkfile3ds* second = FtkOpenFile(name.c_str(), "r");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first);
    EXPECT_EQ(FtkFileHighWater(), 1);
    EXPECT_EQ(FtkFindFile(name.c_str()), first);
}

TEST_F(Ftk3dsFilesTest, TheTableHolds252FilesAndReusesFreedSlots)
{
    std::vector<ftkfile3ds*> files;
    for (int i = 0; i < kFtkMaxFiles; ++i) {
        // Each file needs a name of its own, because a repeated name in the same mode would answer
        // the existing record and the table would never fill.
        files.push_back(FtkOpenFile(WriteFile("f" + std::to_string(i), "x").c_str(), "rb"));
        ASSERT_NE(files.back(), nullptr) << i;
    }
    EXPECT_EQ(FtkOpenFile(WriteFile("extra", "x").c_str(), "rb"), nullptr);
    EXPECT_EQ(ErrorCodes(), "19");

    // The pending 19 has to go first, or the next open would be refused even with a slot free.
    FtkClearErrors();
    FtkCloseFile(files[7]);
    ftkfile3ds* again = FtkOpenFile(Path("extra").c_str(), "rb");
    ASSERT_NE(again, nullptr);
    // The new record takes the gap in the middle of the table, and the high water stays at 252.
    EXPECT_EQ(again->index, 7);
    EXPECT_EQ(FtkFileHighWater(), kFtkMaxFiles);
}

TEST_F(Ftk3dsFilesTest, NothingOpensWhileAnErrorIsPending)
{
    const std::string name = WriteFile("a.3ds", "x");
    FtkRaiseError(ERR_INVALID_DATA);
    EXPECT_EQ(FtkOpenFile(name.c_str(), "rb"), nullptr);
    // The 3 was raised by hand; the refused open adds its 10 behind it.
    EXPECT_EQ(ErrorCodes(), "3 10");
    FtkClearErrors();
    EXPECT_NE(FtkOpenFile(name.c_str(), "rb"), nullptr) << "a cleared list lets the next job start";
}

TEST_F(Ftk3dsFilesTest, MissingFilesFoldersAndPipesDoNotOpenForReading)
{
    fs::create_directory(Path("folder"));
    // The device /dev/zero exists but is no regular file, and reading it would never reach an end.
    for (const std::string& name : {Path("missing.3ds"), Path("folder"), std::string("/dev/zero")}) {
        Reset();
        EXPECT_EQ(FtkOpenFile(name.c_str(), "rb"), nullptr) << name;
        EXPECT_EQ(ErrorCodes(), "11") << name;
        EXPECT_EQ(FtkFindFile(name.c_str()), nullptr) << "a failed open leaves no record";
    }
}

TEST_F(Ftk3dsFilesTest, AWrittenFileReplacesItsNameOnlyWhenClosedWithoutError)
{
    const std::string name = WriteFile("scene.3ds", "old");
    // The old file gets a particular set of permissions so that the last check can tell whether
    // the replacement took them over.
    fs::permissions(name, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    ftkfile3ds* failed = FtkOpenFile(name.c_str(), "wb");
    ASSERT_NE(failed, nullptr);
    FtkSetCurrentFile(failed);
    FtkWriteLong(0x12345678);
    EXPECT_EQ(zeltest::ReadBytes(name), "old") << "nothing reaches the name while writing";
    // An error raised by hand stands in for a failed write: closing with an error pending drops
    // the new content.
    FtkRaiseError(ERR_WRITING_DATABASE);
    FtkCloseFile(failed);
    EXPECT_EQ(zeltest::ReadBytes(name), "old") << "a failed write leaves the old file";
    EXPECT_EQ(std::distance(fs::directory_iterator(mFolder.Path()), fs::directory_iterator()), 1)
        << "and no temporary file";

    FtkClearErrors();
    ftkfile3ds* file = FtkOpenFile(name.c_str(), "wb");
    FtkSetCurrentFile(file);
    // Longs are written low byte first, so 0x34333231 becomes the bytes 31 32 33 34, which read
    // "1234".
    FtkWriteLong(0x34333231);
    FtkCloseFile(file);
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
    EXPECT_EQ(zeltest::ReadBytes(name), "1234");
    EXPECT_EQ(fs::status(name).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(Ftk3dsFilesTest, AReaderKeepsTheOldContentWhileItsNameIsRewritten)
{
    const std::string name = WriteFile("scene.3ds", "abcdef");
    ftkfile3ds* reader = FtkOpenFile(name.c_str(), "rb");
    ftkfile3ds* writer = FtkOpenFile(name.c_str(), "wb");
    ASSERT_NE(reader, nullptr);
    ASSERT_NE(writer, nullptr);
    EXPECT_NE(writer, reader);
    // Two records now share the name, and the mode decides which of them an open answers.
    EXPECT_EQ(FtkOpenFile(name.c_str(), "rb"), reader);
    FtkSetCurrentFile(writer);
    FtkWriteLong(0x34333231);
    FtkCloseFile(writer);
    EXPECT_EQ(zeltest::ReadBytes(name), "1234");

    FtkSetCurrentFile(reader);
    // Offset 4 lies past the end of the new four-byte file, so only the old content can supply the
    // "ef" read next.
    FtkSeekCurrent(4);
    EXPECT_EQ(FtkReadShort(), 'e' | 'f' << 8) << "the reader's descriptor still holds the old file";
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
}

// The name does not exist before the writer closes, so the read fails with 11 just as for a
// missing file.
TEST_F(Ftk3dsFilesTest, ANameBeingWrittenDoesNotOpenForReading)
{
    const std::string name = Path("scene.3ds");
    ftkfile3ds* writer = FtkOpenFile(name.c_str(), "wb");
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(FtkOpenFile(name.c_str(), "rb"), nullptr);
    EXPECT_EQ(ErrorCodes(), "11");
    EXPECT_EQ(FtkFindFile(name.c_str()), writer) << "the writer's record is left alone";
}

TEST_F(Ftk3dsFilesTest, ClosingTheCurrentFileLeavesNoCurrentFile)
{
    ftkfile3ds* file = FtkOpenFile(WriteFile("a.3ds", "abcd").c_str(), "rb");
    FtkSetCurrentFile(file);
    FtkCloseFile(file);
    EXPECT_EQ(FtkCurrentFile(), nullptr);
    EXPECT_EQ(FtkCurrentIndex(), kFtkNoFile);
    // A read without a current file answers 0 and reports 13 instead of using the closed record.
    EXPECT_EQ(FtkReadLong(), 0u);
    EXPECT_EQ(ErrorCodes(), "13");
}

TEST_F(Ftk3dsFilesTest, CurrentFileNamesAndTextLimits)
{
    ftkfile3ds* file = FtkOpenFile(WriteFile("a.3ds", "x").c_str(), "rb");
    FtkSetCurrentIndex(200);
    EXPECT_EQ(FtkCurrentFile(), nullptr) << "an index of no file changes nothing";
    FtkSetCurrentIndex(file->index);
    EXPECT_EQ(FtkCurrentFile(), file);

    // A name of 512 characters is the longest accepted. One of 513 is refused with 18 and leaves
    // the earlier name whole rather than cut short.
    FtkNameCurrentFile(std::string(512, 'n').c_str());
    EXPECT_EQ(std::string(file->name), std::string(512, 'n'));
    FtkNameCurrentFile(std::string(513, 'm').c_str());
    EXPECT_EQ(std::string(file->name), std::string(512, 'n'));
    EXPECT_EQ(ErrorCodes(), "18");

    FtkClearErrors();
    EXPECT_EQ(FtkBoundedLength("abc", 3), 3u);
    EXPECT_EQ(FtkBoundedLength("abcd", 3), 0u);
    EXPECT_EQ(FtkBoundedLength(nullptr, 3), 0u);
    EXPECT_EQ(ErrorCodes(), "18 2");
}

TEST(Ftk3dsCatalogue, NamesAndIndents)
{
    EXPECT_STREQ(FtkChunkName(M3DMAGIC), "M3DMAGIC");
    EXPECT_STREQ(FtkChunkName(0x0001), "UNKNOWN_CHUNK");
    // The trailing space is part of the catalogue's text, here and in the next name.
    EXPECT_STREQ(FtkChunkName(0xCA60), "C_AUTO_WELD ");
    EXPECT_STREQ(FtkChunkName(0xCAA0), "C_SMOOTH_ANG ");
    EXPECT_STREQ(FtkChunkName(0x0000), "NULL_CHUNK");
    EXPECT_STREQ(FtkChunkName(0xFFFF), "DUMMY");
    // Cut to 16 bits this id would be 0 and answer NULL_CHUNK, so the lookup must see the full
    // value.
    EXPECT_STREQ(FtkChunkName(0x10000), "UNKNOWN_CHUNK");
    EXPECT_STREQ(FtkIndentText(0), "");
    EXPECT_STREQ(FtkIndentText(1), "|  ");
    // Each level adds three characters, so 14 levels give 42; deeper levels get the same text as
    // 14.
    EXPECT_EQ(std::string(FtkIndentText(14)).size(), 42u);
    EXPECT_STREQ(FtkIndentText(20), FtkIndentText(14));
}

TEST(Ftk3dsCatalogue, DumpsPrintTheSetSplineValuesUnderAnyLocale)
{
    zeltest::DecimalCommaLocale comma;
    // Without a locale that writes a decimal comma the test would prove nothing, so it stops here.
    ASSERT_TRUE(comma.Active());
    // Only tension and ease to are flagged, so 0.50 and 0.25 are printed and the three values of
    // 1.0 are left out.
    static keyheader3ds key{7, kKeyUsesTension | kKeyUsesEaseTo, 0.5f, 1.0f, 1.0f, 0.25f, 1.0f};
    EXPECT_EQ(Captured([](std::FILE* stream) { FtkDumpKeyHeader(stream, &key, 1); }),
              "|  Frame 7, Tens 0.50, Ease to 0.25\n");
    // A length of 70000 needs more than 16 bits and is 0x11170, printed with eight hex digits.
    static chunknode3ds chunk{MDATA, 70000, 0, nullptr, nullptr, nullptr, kFtkNoFile, kFtkNoFile};
    EXPECT_EQ(Captured([](std::FILE* stream) { FtkDumpChunkHeader(stream, &chunk, 0); }),
              "\nChunk MDATA (3d3dH) \nLength is 70000 (00011170H) \n");
}
