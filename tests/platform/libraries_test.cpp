/*
 * Loads small fixture libraries from scratch folders, looks up a symbol and calls it, then checks
 * which libraries are refused. A refusal depends on the path, the content, the owner, and the
 * write permissions of the file and its folder. After each failure LibraryError holds the reason,
 * which the tests search for a telling part.
 */
#include "platform/libraries.h"

#include "support/fixturelibraries.h"
#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace zelsdk_2012_0::platform;
using zeltest::CopyFixtureLibrary;
using zeltest::ScratchFolder;
using zeltest::WriteBytes;
namespace fs = std::filesystem;

TEST(PlatformLibrariesTest, OpensFindsAndCloses)
{
    ScratchFolder folder;
    CopyFixtureLibrary("plain", folder / "plain.so");
    void* library = OpenLibrary((folder / "plain.so").c_str());
    ASSERT_NE(library, nullptr) << LibraryError();

    typedef int (*AnswerFunc)();
    AnswerFunc answer = reinterpret_cast<AnswerFunc>(FindLibrarySymbol(library, "ZelFixtureAnswer"));
    ASSERT_NE(answer, nullptr);
    // The function has to be called before CloseLibrary, since its address is good only while the
    // library is loaded.
    EXPECT_EQ(answer(), 42);

    EXPECT_EQ(FindLibrarySymbol(library, "NoSuchSymbol"), nullptr);
    EXPECT_NE(LibraryError().find("NoSuchSymbol"), std::string::npos) << LibraryError();
    EXPECT_EQ(FindLibrarySymbol(library, ""), nullptr);
    EXPECT_EQ(FindLibrarySymbol(library, nullptr), nullptr);
    EXPECT_EQ(FindLibrarySymbol(nullptr, "ZelFixtureAnswer"), nullptr);

    EXPECT_TRUE(CloseLibrary(library));
    EXPECT_FALSE(CloseLibrary(nullptr));
}

TEST(PlatformLibrariesTest, RefusalsSayWhy)
{
    ScratchFolder folder;
    WriteBytes(folder / "text.so", "not a library");
    CopyFixtureLibrary("plain", folder / "open.so");
    // The same fixture loads in the test above, so the added write permission is what gets it
    // refused.
    fs::permissions(folder / "open.so", fs::perms::others_write, fs::perm_options::add);
    fs::create_directory(folder / "shared");
    CopyFixtureLibrary("plain", folder / "shared/plain.so");
    // The library in here keeps its own permissions; the folder alone is the reason, since whoever
    // may write to it could swap the file.
    fs::permissions(folder / "shared", fs::perms::group_write, fs::perm_options::add);

    // A bare name such as libc.so.6 would make dlopen search the system's library folders, so a
    // path needs a slash.
    const struct
    {
        const char* label;
        std::string path;
        const char* reason; // a part of the text LibraryError answers
    } cases[] = {
        {"empty", "", "no library path"},
        {"no slash", "libc.so.6", "holding \"/\""},
        {"missing", folder / "missing.so", "No such file"},
        {"not a library", folder / "text.so", "text.so"},
        {"writable by others", folder / "open.so", "written by others"},
        {"folder writable by its group", folder / "shared/plain.so", "folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        void* library = OpenLibrary(c.path.c_str());
        EXPECT_EQ(library, nullptr);
        // A library that was loaded against expectation is closed again, so that it does not
        // disturb the cases after it.
        if (library)
            CloseLibrary(library);
        EXPECT_NE(LibraryError().find(c.reason), std::string::npos) << LibraryError();
    }
    EXPECT_EQ(OpenLibrary(nullptr), nullptr);
    EXPECT_EQ(LibraryError(), "no library path");
}

TEST(PlatformLibrariesTest, ALibraryOfAnotherUserIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a file away";
    ScratchFolder folder;
    CopyFixtureLibrary("plain", folder / "theirs.so");
    // The new owner is neither root nor the user running the test, who is root here; those two are
    // the owners accepted.
    ASSERT_EQ(chown((folder / "theirs.so").c_str(), 12345, 12345), 0);
    EXPECT_EQ(OpenLibrary((folder / "theirs.so").c_str()), nullptr);
    EXPECT_NE(LibraryError().find("neither the user nor root"), std::string::npos) << LibraryError();
}
