/*
 * Runs the path functions over tables of inputs and expected texts, with the input printed when a
 * row fails. Cleaning is the base for much of the rest: it resolves dots and writes slashes, and
 * the full and contained paths come out in that form, while the extracting functions keep the
 * separators as given. Much of the expected behaviour lies in the refusals, where a function
 * answers false or an empty text and still leaves a defined output.
 */
#include "core/kpath.h"

#include "support/pathchecks.h"
#include "support/regressions.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

struct TextCase
{
    const char* input;
    const char* expected;
};

} // namespace

// Paths on this system: "/" and "\" both separate on input, "/" is written, and a path is
// absolute when it begins with a separator ("//server/share" for a network path) or a drive.

TEST(KPathTest, CleanResolvesDotsAndWritesSlashes)
{
    // A ".." removes the name before it. When none is left, a relative path keeps it, so "a/../.."
    // gives "..", while a rooted one has nowhere to go and gives an empty text.
    const TextCase cases[] = {
        {"C:/a/./b/../c/", "C:/a/c"},
        {"../x/./y", "../x/y"},
        {"//server/share/a", "//server/share/a"},
        {"\\\\server\\share\\a", "//server/share/a"},
        {"/a/b", "/a/b"},          // a leading separator stays absolute here
        {"\\a\\\\b\\", "/a/b"},
        {"C:/..", ""},             // above its root: no path
        {"/..", ""},
        {"", ""},
        {"C:", "C:/"},
        {"C:foo\\bar", "C:/foo/bar"},
        {"a/../..", ".."},
        {"./a/../../b/./c", "../b/c"},
        {"/", "/"},
        {".", ""},
        {"a//b///c", "a/b/c"},
        {"./b:8", "./b:8"},        // a relative name that looks like a drive stays relative
        {"a/../C:/etc/passwd", "./C:/etc/passwd"},
        {"../C:x", "../C:x"},
        {"b:8", "b:/8"},           // a real drive path
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(KCleanPath(c.input), c.expected) << c.input;
        // Cleaning must be stable: "a/../C:/etc/passwd" keeps a "./" in front, since a bare
        // "C:/etc/passwd" would be read as a drive path the second time.
        EXPECT_EQ(KCleanPath(c.expected), c.expected) << "cleaning again changes " << c.expected;
    }
    EXPECT_EQ(KCleanPath(nullptr), "");
}

TEST(KPathTest, LongPathsAreNeverCut)
{
    std::string path = "/root";
    // The 3000 folders add 16890 characters, so a fixed buffer of usual path length somewhere on
    // the way would show as a cut text.
    for (int i = 0; i < 3000; ++i)
        path += "/d" + std::to_string(i);
    const std::string messy = path + "/./x/../";
    EXPECT_EQ(std::string(KCleanPath(messy.c_str()).Buffer()), path);
    EXPECT_EQ(std::string(ExtractFileName((path + "/f.txt").c_str()).Buffer()), "f.txt");
    EXPECT_EQ(std::string(ExtractDirectory((path + "/f.txt").c_str()).Buffer()), path);
}

TEST(KPathTest, ExtractNamesAndExtensions)
{
    // The extension starts after the last dot of the last name: "f.tar.gz" splits into "f.tar" and
    // "gz", while the dot in "a.b/c" belongs to a folder and does not count.
    const struct
    {
        const char* path;
        const char* withExtension;
        const char* withoutExtension;
        const char* extension;
    } cases[] = {
        {"C:\\d/e\\f.tar.gz", "f.tar.gz", "f.tar", "gz"},
        {"name", "name", "name", ""},
        {"a.b/c", "c", "c", ""},
        {"a.b\\c", "c", "c", ""},
        {".profile", ".profile", "", "profile"},
        {"/dir/", "", "", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFileName(c.path, true), c.withExtension) << c.path;
        EXPECT_EQ(ExtractFileName(c.path, false), c.withoutExtension) << c.path;
        EXPECT_EQ(ExtractFileExtension(c.path), c.extension) << c.path;
    }
    EXPECT_TRUE(TestFileExtension("scene.ZEL", "zel"));
    EXPECT_FALSE(TestFileExtension("scene.zel", ".zel"));
    EXPECT_FALSE(TestFileExtension("dir.zel/scene", "zel"));
}

TEST(KPathTest, ExtractFolders)
{
    // The two functions differ for a path without a separator: ExtractDirectory answers the path
    // itself, ExtractDirectoryFromFilePath an empty text.
    const struct
    {
        const char* path;
        const char* directory;
        const char* fromFilePath;
    } cases[] = {
        {"file.txt", "file.txt", ""},
        {"a/b.txt", "a", "a"},
        {"a/b\\c", "a", "a"},       // a "/" wins over a later "\"
        {"a\\b\\c", "a\\b", "a\\b"},
        {"/file", "/", "/"},         // the root stays a folder
        {"C:\\x\\y", "C:\\x", "C:\\x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractDirectory(c.path), c.directory) << c.path;
        EXPECT_EQ(ExtractDirectoryFromFilePath(c.path), c.fromFilePath) << c.path;
    }
}

TEST(KPathTest, ExtractDrives)
{
    // A network drive is the server and share with the separators as written. Before a colon a
    // single letter is accepted, so "ab:c" has no drive.
    const TextCase cases[] = {
        {"C:/x", "C:"},
        {"c:", "c:"},
        {"\\\\srv\\share\\dir\\f", "\\\\srv\\share"},
        {"//srv/share/dir/f", "//srv/share"},
        {"\\\\srv\\share\\", "\\\\srv\\share"},
        {"\\\\srv\\share", "\\\\srv\\share"}, // exactly three separators: the whole path
        {"\\\\srv", ""},
        {"/usr/lib", ""},
        {"relative/x", ""},
        {"ab:c", ""},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(ExtractDrive(c.input), c.expected) << c.input;
}

TEST(KPathTest, ExtractParentDirectoryWalksFromTheStart)
{
    // Levels count from 0 after the drive or share, and the last name counts as well:
    // "C:/a/b/c.txt" gives a, b, c.txt and then an empty text at level 3.
    const struct
    {
        const char* path;
        int level;
        const char* expected;
    } cases[] = {
        {"C:/a/b/c.txt", 0, "a"},     {"C:/a/b/c.txt", 1, "b"}, {"C:/a/b/c.txt", 2, "c.txt"},
        {"C:/a/b/c.txt", 3, ""},      {"C:/a/b/c.txt", -1, "C:/a/b"},
        {"C:\\a\\b", 0, "a"},         {"/a/b", 0, "a"},         {"//srv/share/x/y", 0, "x"},
        {"\\\\srv\\share\\x", 1, ""}, {"\\\\srv\\share", 0, ""}, {"a/b", -7, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtractParentDirectory(c.path, c.level), c.expected) << c.path << " " << c.level;
}

TEST(KPathTest, NameAndIndex)
{
    // The last pair of parentheses is split off when it ends the text, so "B(1)(2)" gives "B(1)"
    // and 2. A number too large stops at INT_MAX, and one without digits gives 0.
    const struct
    {
        const char* text;
        const char* name;
        int index;
    } cases[] = {
        {"Box(3)", "Box", 3},        {"Box (3)", "Box ", 3},     {"", "", 0},
        {"Box", "Box", 0},           {"Box(-2)", "Box", -2},     {"Box(x)", "Box", 0},
        {"a(1)b", "a(1)b", 0},       {"B(1)(2)", "B(1)", 2},     {"Box(99999999999)", "Box", INT_MAX},
        {"Box( 7z)", "Box", 7},
    };
    for (const auto& c : cases) {
        KString name("junk");
        int index = -99;
        GetNameAndIndex(c.text, name, index);
        EXPECT_EQ(name, c.name) << c.text;
        EXPECT_EQ(index, c.index) << c.text;
    }
}

TEST(KPathTest, JoiningAndChanging)
{
    EXPECT_EQ(ChangeFileExtension("dir.old/file", ".bak"), "dir.old/file.bak");
    EXPECT_EQ(ChangeFileExtension("a/b.txt", ".obj"), "a/b.obj");
    const struct
    {
        const char* folder;
        const char* name;
        const char* joined;
    } cases[] = {
        {"/out", "a.obj", "/out/a.obj"}, {"/out/", "a", "/out/a"}, {"out\\", "a", "out\\a"},
        {"", "a", "a"},                  // never the root folder
        {"/out", "/etc/x", "/etc/x"},     {"/out", "C:\\x", "C:\\x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeFullPathNoClean(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
    EXPECT_EQ(MakeFullPath("/out/./sub", "../a.obj"), "/out/a.obj");
    EXPECT_EQ(KZelMakeFullPath("C:\\out", "x\\y.png"), "C:/out/x/y.png");
}

TEST(KPathTest, RelativeOrAbsolute)
{
    // A single letter with a colon counts as a drive even without a separator, so "a:b" is not
    // relative but "ab:c" is.
    const struct
    {
        const char* path;
        bool relative;
    } cases[] = {{"a/b", true}, {"", true}, {"a:b", false}, {"ab:c", true}, {"/a", false},
                 {"\\a", false}, {"C:x", false}, {"\\\\srv\\s", false}, {nullptr, false}};
    for (const auto& c : cases)
        EXPECT_EQ(GetIsRelativePath(c.path), c.relative) << (c.path ? c.path : "null");
}

TEST(KPathTest, ContainedJoinRefusesNamesThatLeaveTheFolder)
{
    // The name is judged after cleaning: "a/../b" stays inside as "b", while "a/../../x" becomes
    // "../x" and is refused. In "a/C:x" the colon is not in the first name, so it makes no drive.
    const struct
    {
        const char* name;
        const char* joined; // null: refused
    } cases[] = {
        {"a/b.png", "/out/a/b.png"}, {"a\\b.png", "/out/a/b.png"}, {"a/../b", "/out/b"},
        {"../x", nullptr},           {"..\\x", nullptr},           {"/etc/x", nullptr},
        {"\\etc\\x", nullptr},       {"C:\\x", nullptr},           {"\\\\srv\\s\\x", nullptr},
        {"a/../../x", nullptr},      {"", nullptr},                {".", nullptr},
        {"a/..", nullptr},           {"./..", nullptr},
        {"./C:x", nullptr},          {"a/../C:/etc/passwd", nullptr}, // drives once cleaned
        {"a/C:x", "/out/a/C:x"},     {"./a", "/out/a"},
    };
    for (const auto& c : cases) {
        // A refusal must clear the output, so a caller that ignores the answer is not left with an
        // old path.
        KString joined("junk");
        EXPECT_EQ(KMakeContainedPath("/out", c.name, joined), c.joined != nullptr) << c.name;
        EXPECT_EQ(joined, c.joined ? c.joined : "") << c.name;
    }
    KString joined;
    EXPECT_FALSE(KMakeContainedPath("/out", nullptr, joined));
    EXPECT_FALSE(KMakeContainedPath("/..", "x", joined)) << "a folder above its root";
    EXPECT_FALSE(KMakeContainedPath("C:..", "x", joined));
    // The "/.." above also cleans to an empty text but is refused, so the two kinds of empty
    // folder must be told apart.
    EXPECT_TRUE(KMakeContainedPath("", "x", joined)) << "the current folder";
    EXPECT_EQ(joined, "x");
}

TEST(KPathTest, TranslateSubPath)
{
    char out[64];
    // The part behind the old file's folder moves behind the new file's folder: "/old/base/" is
    // cut off, and "sub/f.txt" is put after "/new/place/".
    EXPECT_TRUE(KTranslateSubPath(out, "/old/base/sub/f.txt", "/old/base/scene.zel", "/new/place/scene.zel", sizeof out));
    EXPECT_STREQ(out, "/new/place/sub/f.txt");
    EXPECT_TRUE(KTranslateSubPath(out, "/old/base/f.txt", "/old/base", "/n/x", sizeof out));
    EXPECT_STREQ(out, "/n/f.txt");
    // A new path that ends in a separator or has no folder is refused, and the output then holds
    // the path unchanged.
    EXPECT_FALSE(KTranslateSubPath(out, "/old/f.txt", "/old/s.zel", "/new/", sizeof out));
    EXPECT_STREQ(out, "/old/f.txt");
    EXPECT_FALSE(KTranslateSubPath(out, "/old/f.txt", "/old/s.zel", "plain", sizeof out));
    EXPECT_STREQ(out, "/old/f.txt");
    EXPECT_FALSE(KTranslateSubPath(out, "", "/old/", "/new/x", sizeof out));
    char small[8] = "keep";
    // Neither the result of 20 characters nor the unchanged path of 19 fits into 8, so the buffer
    // is left empty rather than holding a cut path.
    EXPECT_FALSE(KTranslateSubPath(small, "/old/base/sub/f.txt", "/old/base/s", "/new/place/s", sizeof small));
    EXPECT_STREQ(small, "") << "never past the buffer";
}

TEST(KPathTest, RelativePaths)
{
    // The first path names a file, so its folder counts: from "/p/a/b" two steps up reach "/p",
    // then "c/g.y" follows. Across drives the target itself is answered.
    const struct
    {
        const char* from;
        const char* to;
        const char* path;
        const char* filePath;
    } cases[] = {
        {"/p/a/b/f.x", "/p/c/g.y", "../../c/g.y", "../../c/g.y"},
        {"C:/p/a/b/f.x", "C:\\p\\c\\g.y", "../../c/g.y", "../../c/g.y"},
        {"/p/f.x", "/p/g.y", "g.y", "g.y"},
        {"/p/f.x", "/p/q/r/g.y", "q/r/g.y", "q/r/g.y"},
        {"C:/p/f", "D:/q/g", "D:/q/g", "D:/q/g"},
        {"/p/A/f", "/p/a/g", "g", "g"}, // folder names compare case ignored
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetRelativePath(c.from, c.to), c.path) << c.from << " -> " << c.to;
        EXPECT_EQ(GetRelativeFilePath(c.from, c.to), c.filePath) << c.from << " -> " << c.to;
    }
}

TEST(KPathTest, FullPathsStartAtTheCurrentFolder)
{
    const KString current = KGetCurrentDirectory();
    ASSERT_FALSE(current.IsEmpty());
    EXPECT_EQ(KFullPath("a/./b/../c"), KCleanPath((current + "/a/c").Buffer()));
    EXPECT_EQ(KFullPath("/x/../y"), "/y");
    EXPECT_EQ(KZelGetCurrentDirectory(), current);
}

TEST(KPathTest, WideCleanWorksInPlaceAndNeverOverflows)
{
    wchar_t path[32] = L"C:\\a\\.\\b\\..\\c";
    KCleanPathW(path, path, 32);
    EXPECT_STREQ(path, L"C:/a/c");
    wchar_t small[4] = L"xyz";
    // The path needs 9 characters with its end and the buffer has 4, so the old text must give way
    // to an empty one.
    KCleanPathW(small, L"/abc/def", 4);
    EXPECT_STREQ(small, L"");
    wchar_t out[16];
    KCleanPathW(out, L"\\\\srv\\sh\\..\\x", 16);
    EXPECT_STREQ(out, L"//srv/x");
}

// Inputs that once failed the fuzz target: a folder, a zero byte and a name. Each keeps the
// promises the target checks.
TEST(KPathTest, FuzzRegressionsKeepThePathPromises)
{
    const std::vector<zeltest::RegressionInput> inputs = zeltest::RegressionInputs("core", "path");
    // Without this, a set of inputs that is not found would let the test pass without checking a
    // thing.
    ASSERT_FALSE(inputs.empty());
    for (const zeltest::RegressionInput& input : inputs) {
        // The first zero byte separates folder and name. Without one the whole input is the
        // folder, since substr up to npos takes everything, and the name is empty.
        const size_t split = input.mBytes.find('\0');
        const std::string folder = input.mBytes.substr(0, split);
        const std::string name = split == std::string::npos ? std::string() : input.mBytes.substr(split + 1);
        EXPECT_EQ(zeltest::PathPromiseBroken(folder.c_str(), name.c_str()), "") << input.mName;
    }
}
