// The engine object and the project life cycle.

#include "fileio/kzel.h"

#include "core/kdir.h"
#include "support/scopedallocationhooks.h"
#include "support/scratchfolder.h"
#include "zelbytes.h"
#include "zelfixture.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::kFixedTime;

namespace {

// Gives bare names, sorted because directory_iterator promises no order. Hidden files are
// included, so a temporary file left behind shows up in the comparisons.
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Writes one plain number and one nested object into a project the caller has already created.
// What is begun ends in reverse order: object, block, field. Closing the project is left to the
// caller.
void WriteSmallProject(KZel& engine)
{
    engine.FieldWriteI("Version", 100);
    engine.FieldWriteBegin("Objects");
    engine.FieldWriteBlockBegin();
    engine.FieldWriteObjectBegin("Model", "Model::Scene", "Null");
    engine.FieldWriteD("Scale", 2.5);
    engine.FieldWriteObjectEnd();
    engine.FieldWriteBlockEnd();
    engine.FieldWriteEnd();
}

// Lowers the largest file this process may write, making writes past it fail as on a full disk.
class ScopedFileSizeLimit
{
public:
    // The limit holds for the whole process, so it covers every file written until the destructor
    // runs, not just the engine's.
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &mOld);
        // By default SIGXFSZ ends the process when a write passes the limit; ignored, it lets the
        // write fail with an error instead.
        mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit changes. Lowering the hard one could not be undone by a process
        // without privileges.
        rlimit limit = mOld;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit()
    {
        // The limit goes back before the handler, so the signal's old action is never in force
        // together with the low limit.
        setrlimit(RLIMIT_FSIZE, &mOld);
        std::signal(SIGXFSZ, mOldHandler);
    }

private:
    rlimit mOld{};
    void (*mOldHandler)(int) = nullptr;
};

} // namespace

TEST(KZel, Defaults)
{
    KZel engine;
    EXPECT_EQ(engine.GetFileVersionNumber(), 7200u);
    EXPECT_EQ(engine.CacheSize(), 8u);
    EXPECT_EQ(engine.CompressMinimumSize(), 1024);
    EXPECT_EQ(engine.CompressLevel(), 3);
    EXPECT_FALSE(engine.CompressArrays());
    EXPECT_FALSE(engine.Zel7Support());
    EXPECT_EQ(engine.ProjectGetCurrentSection(), -1);
    EXPECT_EQ(engine.ProjectGetCurrentSectionMode(), 0);
    // -1 is the state without an error; the failing tests below expect 4, 5 or 11.
    EXPECT_EQ(engine.GetLastErrorID(), -1);
    EXPECT_STREQ(engine.GetLastErrorString(), "");
    EXPECT_FALSE(engine.IsBinary());
    EXPECT_FALSE(engine.IsEncrypted());
    EXPECT_FALSE(engine.IsEmbedded());
    EXPECT_FALSE(engine.IsPasswordProtected());
    EXPECT_FALSE(engine.GetHaveLoadedEmbededFile());
    EXPECT_FALSE(engine.IsBeforeVersion6());
    EXPECT_EQ(engine.ProjectGetXRefManager(), nullptr);
    EXPECT_STREQ(engine.GetFilename(), "");
    EXPECT_EQ(engine.ProjectGetExtensionSectionCount(), 0);
    // Starts at 1 so that the reset to 0 can be seen.
    uint32_t size = 1;
    EXPECT_EQ(engine.GetMemoryFileInfo(size), nullptr);
    EXPECT_EQ(size, 0u);

    // The request is remembered but has no effect while Zel7Support is off: the getter says false
    // here and true once support is turned on, with no second call.
    engine.CompressArrays(true);
    EXPECT_FALSE(engine.CompressArrays());
    engine.Zel7Support(true);
    EXPECT_TRUE(engine.CompressArrays());
    EXPECT_EQ(engine.GetError().GetErrorCount(), 13);
    EXPECT_STREQ(engine.GetError().GetErrorString(11), "No space left on device");
}

TEST(KZel, SettingsOutliveProjects)
{
    KZel engine;
    engine.CacheSize(0);
    engine.Zel7Support(true);
    engine.CompressArrays(true);
    engine.CompressMinimumSize(4096);
    engine.CompressLevel(9);
    engine.SetIsBeforeVersion6(true);
    ASSERT_TRUE(zeltest::CreateInMemory(engine, true));
    EXPECT_TRUE(engine.IsBinary());
    EXPECT_TRUE(engine.ProjectClose());
    // Binary or text belongs to the project and falls back to false at the close, while the
    // settings checked below belong to the engine and stay.
    EXPECT_FALSE(engine.IsBinary());
    EXPECT_EQ(engine.GetFileVersionNumber(), 7200u);
    EXPECT_EQ(engine.CacheSize(), 0u);
    EXPECT_TRUE(engine.CompressArrays());
    EXPECT_EQ(engine.CompressMinimumSize(), 4096);
    EXPECT_EQ(engine.CompressLevel(), 9);
    EXPECT_TRUE(engine.IsBeforeVersion6());
}

TEST(KZel, NamesOfCreatedFiles)
{
    struct Case
    {
        const char* given;
        const char* created;
    };
    // The endings .zel, in either case, and .tmp are kept. Other names get .zel added at the end,
    // not put in place of what is there, so scene.txt becomes scene.txt.zel.
    for (const Case& c : {Case{"scene", "scene.zel"}, Case{"scene.tmp", "scene.tmp"}, Case{"scene.ZEL", "scene.ZEL"},
                          Case{"scene.txt", "scene.txt.zel"}}) {
        SCOPED_TRACE(c.given);
        zeltest::ScratchFolder folder;
        KZel engine;
        engine.CacheSize(0); // a plain file: the cache makes no difference to names
        ASSERT_TRUE(engine.ProjectCreate((folder / c.given).c_str(), nullptr, true, false));
        // The engine reports the name as given, without folder or added ending: for scene it says
        // scene, while scene.zel is on disk.
        EXPECT_STREQ(engine.GetFilename(), c.given);
        EXPECT_TRUE(engine.ProjectClose());
        EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{c.created});
    }
}

TEST(KZel, TemporaryNames)
{
    struct Case
    {
        const char* name;
        const char* temporary;
    };
    KZel engine;
    // An ending of .zel is replaced, whatever its case, and other names get .tmp added. That is
    // why scene.tmp becomes scene.tmp.tmp: a file must not be its own temporary twin.
    for (const Case& c : {Case{"scene.zel", "scene.tmp"}, Case{"scene", "scene.tmp"}, Case{"dir/scene.ZEL", "dir/scene.tmp"},
                          Case{"scene.tmp", "scene.tmp.tmp"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(engine.GetTmpProjectName(c.name), c.temporary);
    }
}

TEST(KZel, AFileProjectAndAMemoryProjectHoldTheSameBytes)
{
    zeltest::ScratchFolder folder;
    const std::string path = folder / "scene.zel";
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary);
        KZel onDisk;
        // The creation time is part of the file, so both engines must see the same one for the
        // bytes to match.
        onDisk.SetClock(&zeltest::FixedClock);
        ASSERT_TRUE(onDisk.ProjectCreate(path.c_str(), nullptr, binary, false));
        WriteSmallProject(onDisk);
        ASSERT_TRUE(onDisk.ProjectClose());

        void* block = nullptr;
        uint32_t size = 0;
        {
            KZel inMemory;
            ASSERT_TRUE(zeltest::CreateInMemory(inMemory, binary));
            WriteSmallProject(inMemory);
            // Passing both addresses takes the block over from the engine, so from here on the
            // test has to free it.
            ASSERT_TRUE(inMemory.ProjectClose(&block, &size));
        }
        // The block outlives the engine.
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(std::string(static_cast<char*>(block), size), zeltest::ReadBytes(path));
        ZelSdkFree(block);
    }
}

TEST(KZel, TheClockMakesOutputRepeatable)
{
    KZel engine;
    ASSERT_TRUE(zeltest::CreateInMemory(engine, true));
    const std::string first = zeltest::CloseToBytes(engine);
    // The same engine is used again, so the comparison also shows that nothing of the first
    // project carries over into the second.
    ASSERT_TRUE(zeltest::CreateInMemory(engine, true));
    EXPECT_EQ(zeltest::CloseToBytes(engine), first);
    // The creation time can still be read after the close; ProjectCreateDirect makes use of that
    // further down. The last group of digits is milliseconds.
    EXPECT_EQ(std::string(engine.GetCreationTime().Buffer()), "2011-01-10 13:45:30:250");
}

TEST(KZel, ACreatedBlockHandsOutOnlyWhatWasWritten)
{
    // A caller's block larger than the file: the size handed out is the bytes written.
    void* given = ZelSdkMalloc(100000);
    KZel engine;
    engine.SetClock(&zeltest::FixedClock);
    ASSERT_TRUE(engine.ProjectCreate(given, 100000, nullptr, true, false));
    void* block = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(engine.ProjectClose(&block, &size));
    // The same address means the file fitted into the block given and was not moved to a new one.
    // The size is then the length of the file, not the 100000 bytes of the block.
    EXPECT_EQ(block, given);
    EXPECT_EQ(std::string(static_cast<char*>(block), size), zeltest::BinaryFile(7200, kFixedTime, {}));
    ZelSdkFree(block);
}

TEST(KZel, ABlockNobodyTookIsFreed)
{
    // Leak checking shows the grown block is released with the project.
    KZel engine;
    ASSERT_TRUE(zeltest::CreateInMemory(engine, true));
    WriteSmallProject(engine);
    // No addresses are passed, so nobody takes the block and the engine has to free it. The second
    // project is dropped by ProjectReset without a close and needs the same release.
    EXPECT_TRUE(engine.ProjectClose());
    ASSERT_TRUE(zeltest::CreateInMemory(engine, false));
    engine.ProjectReset();
}

TEST(KZel, CreateDirectKeepsNameAndCreationTime)
{
    zeltest::ScratchFolder folder;
    const std::string path = folder / "direct.txt";
    KZel engine;
    engine.SetClock(&zeltest::FixedClock);
    ASSERT_TRUE(engine.ProjectCreateDirect(path.c_str(), nullptr, true, false));
    // Unlike ProjectCreate, the direct form adds no ending: the file on disk is direct.txt as
    // well.
    EXPECT_STREQ(engine.GetFilename(), "direct.txt");
    ASSERT_TRUE(engine.ProjectClose());
    // A new engine holds no creation time: the clock is not asked.
    kLocalTime zero;
    EXPECT_EQ(zeltest::ReadBytes(path), zeltest::BinaryFile(7200, zero, {}));

    // This project is here only for its creation time. Creating it asks the clock, the engine
    // keeps the answer after the close, and the direct project that follows writes that time
    // instead of zeros.
    ASSERT_TRUE(zeltest::CreateInMemory(engine, true));
    engine.ProjectClose();
    ASSERT_TRUE(engine.ProjectCreateDirect(path.c_str(), nullptr, true, false));
    ASSERT_TRUE(engine.ProjectClose());
    EXPECT_EQ(zeltest::ReadBytes(path), zeltest::BinaryFile(7200, kFixedTime, {}));
}

TEST(KZel, TheOldFileStaysUntilTheNewOneIsComplete)
{
    zeltest::ScratchFolder folder;
    const std::string path = folder / "scene.zel";
    zeltest::WriteBytes(path, "old scene");
    KZel engine;
    ASSERT_TRUE(engine.ProjectCreate(path.c_str(), nullptr, true, false));
    WriteSmallProject(engine);
    EXPECT_EQ(zeltest::ReadBytes(path), "old scene");
    EXPECT_EQ(FolderEntries(folder.Path()).size(), 2u); // the target and its hidden twin
    // Until this call all output goes to the twin. The close puts the twin in the target's place,
    // which leaves one entry in the folder.
    ASSERT_TRUE(engine.ProjectClose());
    EXPECT_NE(zeltest::ReadBytes(path), "old scene");
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"scene.zel"});
}

TEST(KZel, AFailedProjectLeavesTheOldFile)
{
    zeltest::ScratchFolder folder;
    const std::string path = folder / "scene.zel";
    zeltest::WriteBytes(path, "old scene");
    {
        KZel engine;
        ASSERT_TRUE(engine.ProjectCreate(path.c_str(), nullptr, false, false));
        engine.FieldWriteI(1); // refused: no field is open
        // One refused write is enough to fail the whole project, so the close returns false and
        // does not replace the target.
        EXPECT_FALSE(engine.ProjectClose());
    }
    {
        // Dropped before it was closed: never completed, never in place.
        KZel engine;
        ASSERT_TRUE(engine.ProjectCreate(path.c_str(), nullptr, true, false));
        WriteSmallProject(engine);
        // Needed before the scope ends: the destructor completes a project that is still open, and
        // that would replace the old file.
        engine.ProjectClear();
    }
    EXPECT_EQ(zeltest::ReadBytes(path), "old scene");
    // A single entry shows that both failed projects also removed their hidden twins.
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"scene.zel"});
}

TEST(KZel, AProjectLeftOpenIsCompletedByTheDestructor)
{
    zeltest::ScratchFolder folder;
    const std::string path = folder / "scene.zel";
    {
        KZel engine;
        engine.SetClock(&zeltest::FixedClock);
        // Left open on purpose. The end of the scope destroys the engine, and the result must
        // equal an empty project that was closed in the usual way.
        ASSERT_TRUE(engine.ProjectCreate(path.c_str(), nullptr, true, false));
    }
    EXPECT_EQ(zeltest::ReadBytes(path), zeltest::BinaryFile(7200, kFixedTime, {}));
}

TEST(KZel, FoldersThatCannotTakeTheFile)
{
    zeltest::ScratchFolder folder;
    zeltest::WriteBytes(folder / "plain", "a file, not a folder");
    // The first path lies in a folder that does not exist, the second treats a plain file as a
    // folder. Neither depends on permissions, so both fail for a privileged user too.
    for (const std::string& path : {folder / "missing/scene.zel", folder / "plain/scene.zel"}) {
        SCOPED_TRACE(path);
        KZel engine;
        // Setting up the project succeeds because no file is made yet. The bad folder shows only
        // when the header is begun.
        EXPECT_TRUE(engine.ProjectCreateEmpty(path.c_str(), nullptr, 7200, true, false));
        EXPECT_FALSE(engine.ProjectWrite_BeginFileHeader());
        EXPECT_EQ(engine.GetLastErrorID(), 4);
        EXPECT_EQ(std::string(engine.GetLastErrorString()), "Unable to create file " + path);
        EXPECT_FALSE(engine.ProjectClose());
    }
    KZel unnamed;
    // The cast selects the overload that takes a path, as ProjectCreate also accepts a memory
    // block first.
    EXPECT_FALSE(unnamed.ProjectCreate(static_cast<const char*>(nullptr), nullptr, true, false));
    EXPECT_EQ(unnamed.GetLastErrorID(), 4);
}

TEST(KZel, ATargetThatCannotBeReplaced)
{
    zeltest::ScratchFolder folder;
    const std::string path = folder / "taken.zel";
    // A folder with content stands at the target's name. The twin can be created beside it, so
    // creation succeeds, and the failure comes at the close, when a file cannot be renamed over a
    // folder.
    std::filesystem::create_directory(path);
    zeltest::WriteBytes(path + "/inside", "x");
    KZel engine;
    ASSERT_TRUE(engine.ProjectCreate(path.c_str(), nullptr, true, false));
    EXPECT_FALSE(engine.ProjectClose());
    EXPECT_EQ(engine.GetLastErrorID(), 4);
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"taken.zel"});
    EXPECT_EQ(zeltest::ReadBytes(path + "/inside"), "x");
}

TEST(KZel, FailedWritesAreErrors)
{
    {
        // Memory that cannot grow.
        KZel engine;
        ASSERT_TRUE(zeltest::CreateInMemory(engine, true));
        // Installed after the project was created, so it is the growth for the 100000 bytes that
        // fails and not the creation.
        zeltest::ScopedAllocationHooks refuse(0);
        engine.FieldWriteR("Big", std::string(100000, 'b').data(), 100000);
        EXPECT_EQ(engine.GetLastErrorID(), 11);
        EXPECT_STREQ(engine.GetLastErrorString(), "No space left on device");
        // Starts as true, so the check passes only if closing stored false.
        bool closed = true;
        zeltest::CloseToBytes(engine, &closed);
        EXPECT_FALSE(closed);
    }
    {
        // A disk that fills up: the cache fails to flush when the project closes.
        zeltest::ScratchFolder folder;
        const std::string path = folder / "full.zel";
        zeltest::WriteBytes(path, "old scene");
        KZel engine;
        ASSERT_TRUE(engine.ProjectCreate(path.c_str(), nullptr, true, false));
        engine.FieldWriteR("Data", std::string(3000, 'd').data(), 3000);
        // The 3000 bytes still sit in the default cache of 8 KiB, so no error shows until the
        // close flushes them against a limit of 1000. Declared last, the limit is lifted before
        // the engine and the folder clean up.
        ScopedFileSizeLimit limit(1000);
        EXPECT_EQ(engine.GetLastErrorID(), -1);
        EXPECT_FALSE(engine.ProjectClose());
        EXPECT_EQ(engine.GetLastErrorID(), 11);
        EXPECT_EQ(zeltest::ReadBytes(path), "old scene");
    }
    {
        // A disk that fills up while records are written.
        zeltest::ScratchFolder folder;
        const std::string path = folder / "full.zel";
        KZel engine;
        // Without the cache the failure does not wait for the close: two fields of 2000 bytes each
        // pass the limit of 1000, and the error is there after the second.
        engine.CacheSize(0);
        ASSERT_TRUE(engine.ProjectCreate(path.c_str(), nullptr, false, false));
        ScopedFileSizeLimit limit(1000);
        const std::string data(2000, 'd');
        engine.FieldWriteS("Data", data.c_str());
        engine.FieldWriteS("More", data.c_str());
        EXPECT_EQ(engine.GetLastErrorID(), 11);
        EXPECT_FALSE(engine.ProjectClose());
        // There was no older file, so nothing may stand at the target's name, not even a partial
        // one.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST(KZel, AStaleDataFolderGoesWhenItsFileIsReplaced)
{
    struct Case
    {
        const char* name;     // created
        const char* folder;   // present beforehand
        const char* file;     // in the folder
        bool removed;
    };
    // The folder goes only if its name is the target's with .zld as the ending and it holds
    // Project.txt or Project.bin. Other content keeps it, and so does a name with two dots. A
    // project created as scene.tmp leaves the folder of scene.zel alone.
    const Case cases[] = {{"scene.zel", "scene.zld", "Project.txt", true},
                          {"scene.zel", "scene.zld", "Project.bin", true},
                          {"scene", "scene.zld", "Project.txt", true},
                          {"scene.zel", "scene.zld", "notes.txt", false},
                          {"scene.zel", "scene..zld", "Project.txt", false},
                          {"scene.tmp", "scene.zld", "Project.txt", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.folder + "/" + c.file);
        zeltest::ScratchFolder folder;
        std::filesystem::create_directory(folder / c.folder);
        zeltest::WriteBytes(folder / c.folder + "/" + c.file, "data");
        KZel engine;
        ASSERT_TRUE(engine.ProjectCreate((folder / c.name).c_str(), nullptr, true, false));
        EXPECT_EQ(std::filesystem::exists(folder / c.folder), true); // nothing goes before the close
        ASSERT_TRUE(engine.ProjectClose());
        EXPECT_EQ(std::filesystem::exists(folder / c.folder), !c.removed);
    }
}

TEST(KZel, DataDirectory)
{
    zeltest::ScratchFolder folder;
    KZel engine;
    EXPECT_TRUE(engine.GetDataDirectory(false).IsEmpty()); // no project
    ASSERT_TRUE(engine.ProjectCreateEmpty((folder / "scene.zel").c_str(), nullptr, 7200, true, false));
    // With false the call only asks, and the answer is empty while the folder is missing. With
    // true it creates the folder, after which false finds it too.
    EXPECT_TRUE(engine.GetDataDirectory(false).IsEmpty());
    const std::string expected = folder / "scene.zld/";
    EXPECT_EQ(std::string(engine.GetDataDirectory(true).Buffer()), expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected));
    EXPECT_EQ(std::string(engine.GetDataDirectory(false).Buffer()), expected);
    EXPECT_EQ(engine.GetLastErrorID(), -1);
    engine.ProjectClear();

    zeltest::WriteBytes(folder / "plain", "x");
    ASSERT_TRUE(engine.ProjectCreateEmpty((folder / "plain/scene.zel").c_str(), nullptr, 7200, true, false));
    // The path comes back even though the folder could not be made, because plain is a file. Only
    // error 5 tells the caller, so a path that is not empty is no proof of a folder.
    EXPECT_EQ(std::string(engine.GetDataDirectory(true).Buffer()), folder / "plain/scene.zld/");
    EXPECT_EQ(engine.GetLastErrorID(), 5);
    EXPECT_EQ(std::string(engine.GetLastErrorString()), "Unable to create directory " + folder / "plain/scene.zld/");
}

TEST(KZel, CloseOfAnIdleEngine)
{
    KZel engine;
    // Values the engine has no reason to produce, so a close that wrote null or 0 with no project
    // open would be noticed.
    void* block = &engine;
    uint32_t size = 5;
    EXPECT_TRUE(engine.ProjectClose(&block, &size));
    EXPECT_EQ(block, &engine);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(engine.GetLastErrorID(), -1);
}

TEST(KZel, SwapFromTheTemporaryTwin)
{
    zeltest::ScratchFolder folder;
    const std::string final = folder / "scene.zel";
    const std::string temporary = folder / "scene.tmp";
    KZel engine;
    KString message;

    // Both there: one rename, and the older data folder goes.
    zeltest::WriteBytes(final, "old");
    zeltest::WriteBytes(temporary, "new");
    std::filesystem::create_directory(folder / "scene.zld");
    zeltest::WriteBytes(folder / "scene.zld/Project.txt", "older");
    // The name is given without an ending and stands for scene.zel, with scene.tmp as its twin.
    EXPECT_TRUE(engine.SwapFromTmpProject((folder / "scene").c_str(), &message));
    EXPECT_EQ(zeltest::ReadBytes(final), "new");
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"scene.zel"});

    // Only the twin: renamed.
    std::filesystem::remove(final);
    zeltest::WriteBytes(temporary, "newer");
    // The message is optional: null is accepted.
    EXPECT_TRUE(engine.SwapFromTmpProject(final.c_str(), nullptr));
    EXPECT_EQ(zeltest::ReadBytes(final), "newer");

    // A read-only final file is not overwritten, and the twin stays.
    zeltest::WriteBytes(temporary, "newest");
    // On POSIX systems a rename needs write permission on the folder, not on the file it replaces.
    // The refusal therefore has to come from a check of the file itself, made before the rename.
    std::filesystem::permissions(final, std::filesystem::perms::owner_read);
    EXPECT_FALSE(engine.SwapFromTmpProject(final.c_str(), &message));
    EXPECT_EQ(std::string(message.Buffer()), "Can't overwrite " + final + ". File is read-only.");
    EXPECT_EQ(zeltest::ReadBytes(final), "newer");
    EXPECT_EQ(zeltest::ReadBytes(temporary), "newest");
    // Restored so that the next case fails for want of a twin and not because the file is
    // read-only.
    std::filesystem::permissions(final, std::filesystem::perms::owner_all);

    // The final file there but no twin: the final file stays.
    std::filesystem::remove(temporary);
    EXPECT_FALSE(engine.SwapFromTmpProject(final.c_str(), &message));
    EXPECT_EQ(zeltest::ReadBytes(final), "newer");

    // Neither.
    std::filesystem::remove(final);
    EXPECT_FALSE(engine.SwapFromTmpProject(final.c_str(), &message));
    EXPECT_EQ(std::string(message.Buffer()), "Failed at renaming the new saved " + temporary + " file to " + final +
                                                 "   Current saved file will be named " + temporary);
}

TEST(KZel, AnEngineWithoutItsRecordRefusesEverything)
{
    // Installed before the engine is constructed, so the engine cannot allocate its own record and
    // starts out with an error.
    zeltest::ScopedAllocationHooks refuse(0);
    KZel engine;
    // The ID is the same 11 as for a full device, but the text differs, so only the string tells
    // the two apart.
    EXPECT_EQ(engine.GetLastErrorID(), 11);
    EXPECT_STREQ(engine.GetLastErrorString(), "Out of memory");
    EXPECT_FALSE(engine.ProjectCreate(nullptr, 0, nullptr, true, false));
    // Calls without a result must also return quietly. The setter is ignored, which is why the
    // getter still says false.
    engine.FieldWriteI("A", 1);
    engine.Zel7Support(true);
    EXPECT_FALSE(engine.Zel7Support());
    EXPECT_FALSE(engine.ProjectClose());
}
