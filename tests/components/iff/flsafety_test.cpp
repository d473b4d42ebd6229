/*
 * Checks which names are taken as plain files and which start programs. FlOpenPlain, vqIffFile
 * and, while name forms are off, FlOpen have to treat names such as "pipe:" or "drv:" literally;
 * the pipe tests turn the forms on and expect commands, drivers and compress filters to run. Small
 * scripts in a scratch folder leave a marker file or echo their arguments, so what ran can be seen
 * from files and output. Where children may have been started, NoChildLeft confirms that none
 * remains.
 */
#include "components/iff/FLIB/flfile.h"
#include "components/iff/FLIB/vqifffile.h"
#include "core/kzelmemoryallocator.h"

#include "components/iff/ifftestbytes.h"
#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <filesystem>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using namespace ifftest;
using zeltest::ReadBytes;
using zeltest::ScratchFolder;
using zeltest::WriteBytes;

namespace {

/// Runs in the folder, with HOME there, for its lifetime.
class ScopedFolderAndHome
{
public:
    // The old folder and HOME are read in the initialiser list, before the body changes either.
    // The optional keeps an unset HOME apart from an empty one, so the destructor can unset it
    // again.
    explicit ScopedFolderAndHome(const std::string& folder)
        : mFolder(std::filesystem::current_path()), mHome(platform::GetEnvironmentValue("HOME"))
    {
        std::filesystem::current_path(folder);
        platform::SetEnvironmentValue("HOME", folder.c_str());
    }
    ~ScopedFolderAndHome()
    {
        std::filesystem::current_path(mFolder);
        if (mHome)
            platform::SetEnvironmentValue("HOME", mHome->c_str());
        else
            platform::UnsetEnvironmentValue("HOME");
    }

private:
    std::filesystem::path mFolder;
    std::optional<std::string> mHome;
};

void WriteScript(const std::string& path, const std::string& body)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteBytes(path, "#!/bin/sh\n" + body + "\n");
    // Without execute permission the script could not be started as a driver or a command.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// Reads until a call returns zero. A short piece does not end the loop, which matters for pipes,
// where data arrives in parts.
std::string ReadAll(FlFile* file)
{
    std::string bytes;
    char piece[256];
    size_t got;
    while ((got = FlRead(file, piece, sizeof piece)) > 0)
        bytes.append(piece, got);
    return bytes;
}

/// A compress-format stream that holds the text as literal codes (9 bits each, low bits first).
std::string CompressLiterally(const std::string& text)
{
    // 1F 9D marks compress data; 90 sets block mode and a limit of 16 bits per code. Codes stay
    // nine bits wide only until the decoder's table fills up, so this suits short texts.
    std::string bytes = "\x1F\x9D\x90";
    uint32_t bits = 0;
    int count = 0;
    for (const unsigned char c : text) {
        // Each code goes in above the bits still waiting. For "un", 0x75 goes out whole and leaves
        // one zero bit; 0x6E then sits one place higher and goes out as 0xDC, with two bits left
        // over.
        bits |= static_cast<uint32_t>(c) << count;
        count += 9;
        while (count >= 8) {
            bytes += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    }
    // Fewer than eight bits remain here, and zeros fill up the last byte.
    if (count > 0)
        bytes += static_cast<char>(bits & 0xFF);
    return bytes;
}

// ECHILD means the process has no child at all. A result of 0 would mean that one is still
// running, a positive one that a child had ended and nobody had waited for it. WNOHANG keeps the
// check from blocking.
bool NoChildLeft() { return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

} // namespace

TEST(FlSafetyTest, PlainEntryPointNeverRunsProgramsOrReadsDescriptors)
{
    ScratchFolder folder;
    const std::string pwned = folder / "pwned";
    // The same script is planted in three places a lookup might try, so running drv from any of
    // them would create the marker file.
    WriteScript(folder / "drivers/drv", "touch " + pwned);
    WriteScript(folder / "drv", "touch " + pwned);
    WriteScript(folder / ".flib/drivers/drv", "touch " + pwned);
    ScopedFolderAndHome inFolder(folder.Path());
    const std::vector<std::string> names = {"|touch " + pwned, "pipe:touch " + pwned, "drv:x", "fd:0",
                                            "mem:4096,16",     "x.Z",                 "mmap:y", "stdin"};
    // The cache's entry point, and the general one while name forms are off (the default).
    for (const bool nameForms : {false, true})
        for (const bool plain : {true, false}) {
            // The general call with forms on is the one combination that may run programs; the
            // pipe tests cover it.
            if (nameForms && !plain)
                continue;
            // When it is not null, the object keeps the forms on until the end of this pass.
            std::unique_ptr<ScopedNameForms> forms(nameForms ? new ScopedNameForms : nullptr);
            for (const std::string& name : names) {
                SCOPED_TRACE(name + (plain ? " plain" : " general") + (nameForms ? " forms on" : ""));
                std::filesystem::remove(name);
                FlFile* file = plain ? FlOpenPlain(name.c_str(), "w") : FlOpen(name.c_str(), "w");
                // The two command names contain the marker's absolute path. Taken literally they
                // lead through folders that do not exist, so opening them for writing fails; the
                // other names become files in the current folder.
                const bool literal = name.find('/') == std::string::npos;
                ASSERT_EQ(file != nullptr, literal);
                if (!file)
                    continue;
                // The data starts with the two bytes that mark compress data, yet it has to come
                // back unchanged instead of going through a filter.
                ASSERT_EQ(FlWrite(file, "\x1F\x9D plain", 8), 8u);
                ASSERT_EQ(FlClose(file), 0);
                EXPECT_EQ(ReadBytes(name), "\x1F\x9D plain");
                file = plain ? FlOpenPlain(name.c_str(), "r") : FlOpen(name.c_str(), "r");
                ASSERT_NE(file, nullptr);
                EXPECT_EQ(ReadAll(file), "\x1F\x9D plain");
                FlClose(file);
            }
        }
    vqIffFile object;
    EXPECT_FALSE(object.Open(("|touch " + pwned).c_str(), "r"));
    // The loop above left a file with this name, so the open succeeds without the driver being
    // run.
    EXPECT_TRUE(object.Open("drv:x", "r"));
    EXPECT_FALSE(std::filesystem::exists(pwned));
    EXPECT_TRUE(NoChildLeft());
}

TEST(FlSafetyTest, PlainEntryPointRefusesFifosWithoutWaiting)
{
    ScratchFolder folder;
    const std::string fifo = folder / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Nobody writes to the FIFO, so an ordinary blocking open would wait here for good.
    EXPECT_EQ(FlOpenPlain(fifo.c_str(), "r"), nullptr);
    EXPECT_EQ(FlGetError(), kFlErrNotAFile);
    EXPECT_EQ(FlOpenPlain(folder.Path().c_str(), "r"), nullptr);
}

TEST(FlSafetyTest, DriversComeOnlyFromAbsoluteConfiguredFolders)
{
    ScratchFolder folder;
    WriteScript(folder / "drivers/here", "echo here");
    WriteScript(folder / "here", "echo here");
    ScopedFolderAndHome inFolder(folder.Path());
    // Both scripts can be reached from the current folder, which must not count as a place for
    // drivers.
    EXPECT_EQ(FlFindDriver("here"), nullptr);
    WriteScript(folder / ".flib/drivers/tape", "echo \"$1 $2\"");
    char* found = FlFindDriver("tape");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found), folder / ".flib/drivers/");
    // The folder name is the caller's to free.
    ZelSdkFree(found);
    // Names with a slash, a leading dot or a space, and the empty name, are refused; "/bin/sh"
    // shows that this holds even where the program exists.
    for (const char* name : {"../tape", "/bin/sh", ".tape", "", "ta pe"})
        EXPECT_EQ(FlFindDriver(name), nullptr) << name;
    FlList* folders = FlLibraryPath("drivers");
    // A relative entry would make the drivers found depend on the current folder.
    for (FlNode* node = FlFirstNode(folders); node; node = node->next)
        EXPECT_EQ(node->name[0], '/') << node->name;
    FlFreePathList(folders);
}

TEST(FlPipeTest, CommandsDriversAndFiltersWhenTurnedOn)
{
    ScratchFolder folder;
    WriteBytes(folder / "f", "file content\n");
    WriteScript(folder / ".flib/drivers/tape", "echo \"$1 $2\"");
    ScopedFolderAndHome inFolder(folder.Path());
    ScopedNameForms forms;

    // Both spellings mean the same command, and FlFileName gives the "pipe:" form for either.
    for (const std::string& name : std::vector<std::string>{"pipe:cat " + folder / "f", "|cat " + folder / "f"}) {
        SCOPED_TRACE(name);
        FlFile* file = FlOpen(name.c_str(), "r");
        ASSERT_NE(file, nullptr);
        EXPECT_STREQ(FlFileName(file), ("pipe:cat " + folder / "f").c_str());
        EXPECT_EQ(ReadAll(file), "file content\n");
        // Close gives the command's result, 0 here, and has waited for the child by the time it
        // returns.
        EXPECT_EQ(FlClose(file), 0);
        EXPECT_TRUE(NoChildLeft());
    }

    FlFile* driven = FlOpen("tape:x.iff", "r");
    ASSERT_NE(driven, nullptr);
    // The script echoes its two arguments, so the driver receives the word "read" and the part of
    // the name after the colon.
    EXPECT_EQ(ReadAll(driven), "read x.iff\n");
    EXPECT_EQ(FlClose(driven), 0);
    EXPECT_TRUE(NoChildLeft());

    // Without a driver of that name the whole name is a file.
    FlFile* literal = FlOpen("disk:x.iff", "w");
    ASSERT_NE(literal, nullptr);
    FlClose(literal);
    EXPECT_TRUE(std::filesystem::exists(folder / "disk:x.iff"));

    // The name has no ".Z", so only the first bytes of the content can make the open pick the
    // unpacking filter.
    WriteBytes(folder / "packed", CompressLiterally("unpacked text\n"));
    FlFile* packed = FlOpen("packed", "r");
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(ReadAll(packed), "unpacked text\n");
    EXPECT_EQ(FlClose(packed), 0);
    EXPECT_TRUE(NoChildLeft());

    // A program that cannot start is an error, and nothing is left behind.
    EXPECT_EQ(FlOpen("pipe:/nonexistent/program", "r"), nullptr);
    EXPECT_EQ(FlGetError(), kFlErrSystem);
    EXPECT_EQ(FlSystem("true"), 0);
    EXPECT_EQ(FlSystem("/nonexistent/program"), -1);
    EXPECT_TRUE(NoChildLeft());
}

TEST(FlPipeTest, WritingThroughTheCompressFilter)
{
    ScratchFolder folder;
    // A stand-in that marks what it passes on, found along PATH like the real program.
    WriteScript(folder / "bin/compress", "printf 'Z:'; cat");
    const auto path = platform::GetEnvironmentValue("PATH");
    // The scratch folder goes first so that its script is found before an installed compress; the
    // old path stays behind it because the script needs cat.
    platform::SetEnvironmentValue("PATH", (folder / "bin:" + path.value_or("/usr/bin:/bin")).c_str());
    {
        ScopedNameForms forms;
        FlFile* file = FlOpen((folder / "out.Z").c_str(), "w");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(FlWrite(file, "payload", 7), 7u);
        EXPECT_EQ(FlClose(file), 0);
        // With the filter off, ".Z" is just part of the name and the bytes go out as given. The
        // option belongs to the library, so it is switched on again below.
        FlSetOption(kFlOptionCompressFilter, 0);
        file = FlOpen((folder / "raw.Z").c_str(), "w");
        EXPECT_EQ(FlWrite(file, "payload", 7), 7u);
        EXPECT_EQ(FlClose(file), 0);
        FlSetOption(kFlOptionCompressFilter, 1);
    }
    platform::SetEnvironmentValue("PATH", path.value_or("").c_str());
    // The "Z:" in front proves that the data went through the script, and close must have waited
    // for the script's output to be complete.
    EXPECT_EQ(ReadBytes(folder / "out.Z"), "Z:payload");
    EXPECT_EQ(ReadBytes(folder / "raw.Z"), "payload");
    EXPECT_TRUE(NoChildLeft());
}

TEST(FlPipeConcurrency, FiltersRelayDataThatHasNoDescriptor)
{
    // Reading: a memory image holds the compressed bytes; a relay thread feeds the filter.
    std::string packed = CompressLiterally("relayed text\n");
    FlFile* file = FlOpenMemory(&packed[0], packed.size(), "r");
    ASSERT_NE(file, nullptr);
    // The new file takes over the one passed in: the pointer is replaced, and a single close ends
    // both.
    file = FlOpenFilter("zcat", "r", file);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ReadAll(file), "relayed text\n");
    EXPECT_EQ(FlClose(file), 0);

    // Writing: what the filter writes reaches the memory image through a relay.
    char image[16] = {};
    file = FlOpenMemory(image, sizeof image, "w");
    file = FlOpenFilter("cat", "w", file);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(FlWrite(file, "into memory", 11), 11u);
    // The image is compared right after this, so close may not return before the relay has
    // delivered the last bytes.
    EXPECT_EQ(FlClose(file), 0);
    EXPECT_EQ(std::string(image, 11), "into memory");
    EXPECT_TRUE(NoChildLeft());
}
