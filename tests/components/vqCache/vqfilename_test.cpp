/*
 * Checks how Filename normalizes, splits and joins paths, mostly with tables of wide text that
 * need no disk. A path is normalized for the separator its object holds, and the parts are then
 * read from the result, so the expected values show slashes where the input had backslashes. Only
 * the last test touches the disk and the current folder of the process.
 */
#include "components/vqCache/vqfilename.h"

#include "platform/folders.h"
#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace zelsdk_2012_0;
using vqOS::Filename;
using vqString::IString;

namespace {

// Passing the length keeps characters after an embedded NUL in the comparison.
std::wstring Text(const IString& s) { return std::wstring(s.Data(), s.Length()); }

std::wstring Normalized(const wchar_t* path, wchar_t separator = Filename::Separator)
{
    return Text(Filename(IString(path), separator).Path());
}

} // namespace

// The rules of the separators: '/' separates, '\' from elsewhere becomes '/', a "//server"
// prefix, a drive root and a lone separator survive, and "/../" is resolved where it can be.
TEST(VqFilenameTest, NormalizationTable)
{
    // "/../" is resolved only with a slash on both sides, so "a/b/.." stays whole. In
    // "a/b/../../c" the first one removes b and the second removes a, which leaves "c". With no
    // folder left to remove the ".." is kept, as in "a/../../x", but at the root it is dropped:
    // "/../x" gives "/x".
    const struct
    {
        const wchar_t* path;
        const wchar_t* normalized;
    } cases[] = {
        {L"a//b/c/", L"a/b/c"},
        {L"a\\b\\\\c\\", L"a/b/c"},
        {L"C:\\", L"C:/"},
        {L"C:\\dir\\", L"C:/dir"},
        {L"/", L"/"},
        {L"\\", L"/"},
        {L"//", L"/"},
        {L"\\\\srv\\\\share", L"//srv/share"},
        {L"\\\\server\\", L"//server/"},
        {L"///x", L"//x"},
        {L"a/b/../c", L"a/c"},
        {L"a\\b\\..\\c", L"a/c"},
        {L"./../x", L"../x"},
        {L"../../x", L"../../x"},
        {L"a/b/..", L"a/b/.."},
        {L"a/b/../../c", L"c"},
        {L"a/../../x", L"../x"},
        {L"./../../x", L"../../x"},
        {L"x/./y", L"x/./y"},
        {L"/../x", L"/x"},
        {L"/a/../../x", L"/x"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Normalized(c.path), c.normalized) << c.path;
}

TEST(VqFilenameTest, ABackslashSeparatorKeepsTheOtherPlatformsForms)
{
    EXPECT_EQ(Normalized(L"a/b//c/", L'\\'), L"a\\b\\c");
    EXPECT_EQ(Normalized(L"C:\\dir\\..\\x", L'\\'), L"C:\\x");
    // With this separator a single leading one is not enough to be absolute, while "/x" is
    // absolute with the default.
    EXPECT_FALSE(Filename(IString(L"\\dir"), L'\\').IsAbsolute());
    EXPECT_TRUE(Filename(IString(L"\\\\srv\\share"), L'\\').IsAbsolute());
}

TEST(VqFilenameTest, AbsolutePaths)
{
    // A drive letter makes a path absolute only with a separator after it: "C:dir" depends on the
    // current folder of that drive.
    const struct
    {
        const wchar_t* path;
        bool absolute;
    } cases[] = {
        {L"/x", true},         {L"/", true},     {L"C:\\dir", true}, {L"\\\\srv\\share", true},
        {L"C:dir", false},     {L"dir", false},  {L"", false},       {L"./x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Filename(IString(c.path)).IsAbsolute(), c.absolute) << c.path;
}

TEST(VqFilenameTest, SplitTable)
{
    // The extension starts after the last dot, so ".profile" has an empty base and "name." an
    // empty extension. The directory has no slash at its end unless it is a root such as "/" or
    // "C:/". A lone server name is both volume and directory and leaves no name.
    const struct
    {
        const wchar_t* path;
        const wchar_t* volume;
        const wchar_t* directory;
        const wchar_t* name;
        const wchar_t* base;
        const wchar_t* extension;
    } cases[] = {
        {L"archive.tar.gz", L"", L"", L"archive.tar.gz", L"archive.tar", L"gz"},
        {L"C:\\dir\\file.txt", L"C:", L"C:/dir", L"file.txt", L"file", L"txt"},
        {L"C:\\file.txt", L"C:", L"C:/", L"file.txt", L"file", L"txt"},
        {L"\\\\srv\\share\\a\\b.txt", L"//srv/share", L"//srv/share/a", L"b.txt", L"b", L"txt"},
        {L"\\\\srv\\share\\b.txt", L"//srv/share", L"//srv/share", L"b.txt", L"b", L"txt"},
        {L"\\\\srv", L"//srv", L"//srv", L"", L"", L""},
        {L"/home/.profile", L"", L"/home", L".profile", L"", L"profile"},
        {L"/x", L"", L"/", L"x", L"x", L""},
        {L"/", L"", L"/", L"", L"", L""},
        {L"a.b.c", L"", L"", L"a.b.c", L"a.b", L"c"},
        {L"name.", L"", L"", L"name.", L"name", L""},
        {L"dir/.", L"", L"dir", L".", L"", L""},
        {L"", L"", L"", L"", L"", L""},
    };
    for (const auto& c : cases) {
        const Filename f{IString(c.path)};
        EXPECT_EQ(Text(f.Volume()), c.volume) << c.path;
        EXPECT_EQ(Text(f.Directory()), c.directory) << c.path;
        EXPECT_EQ(Text(f.Name()), c.name) << c.path;
        EXPECT_EQ(Text(f.BaseName()), c.base) << c.path;
        EXPECT_EQ(Text(f.Extension()), c.extension) << c.path;
    }
}

TEST(VqFilenameTest, ComponentsComeInVolumeDirectoryNameBaseExtensionOrder)
{
    KDynArray parts = Filename(IString(L"C:/d/n.e")).Components();
    // This has to stop the test on failure, since the loop below reads five elements without
    // looking at the count.
    ASSERT_EQ(parts.mCount, 5);
    const IString* texts = static_cast<const IString*>(parts.mData);
    const wchar_t* expected[] = {L"C:", L"C:/d", L"n.e", L"n", L"e"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Text(texts[i]), expected[i]);
}

TEST(VqFilenameTest, Joining)
{
    // No separator is put after a bare drive, so "C:" and "x" give "C:x". Doubled and trailing
    // slashes go away and "../" is resolved across the seam. Join leaves backslashes alone: "a\b"
    // and "c" give "a\b/c".
    const struct
    {
        const wchar_t* folder;
        const wchar_t* name;
        const wchar_t* joined;
    } cases[] = {
        {L"", L"", L""},           {L"C:", L"x", L"C:x"},         {L"C:/dir", L"x", L"C:/dir/x"},
        {L"", L"x", L"x"},         {L"dir/", L"", L"dir"},        {L"a/", L"/b/", L"a/b"},
        {L"a/b", L"../c", L"a/c"}, {L"a\\b", L"c", L"a\\b/c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(Filename::Join(IString(c.folder), IString(c.name))), c.joined) << c.folder << " + " << c.name;
    EXPECT_EQ(Text(Filename::Join(IString(L"a"), IString(L"b"), IString(L"c"))), L"a/b/c");
    EXPECT_EQ(Text(Filename::Join(IString(L"a"), IString(L"b"), IString(L"c"), IString(L"d"))), L"a/b/c/d");
    EXPECT_EQ(Text(Filename(IString(L"dir"), IString(L"f.txt")).Path()), L"dir/f.txt");
    EXPECT_EQ(Text(Filename(Filename(IString(L"dir")), Filename(IString(L"f"))).Path()), L"dir/f");
}

TEST(VqFilenameTest, CopiesAssignmentsAndNewPathsDropTheOldParts)
{
    Filename f(IString(L"a\\b"), L'\\');
    // Reading a part before the path changes makes sure that parts split from the old path cannot
    // show up in later answers.
    EXPECT_EQ(Text(f.Name()), L"b");
    f.SetPath(IString(L"x\\y.z"));
    EXPECT_EQ(Text(f.Extension()), L"z");
    const Filename copy(f);
    EXPECT_EQ(Text(copy.Path()), L"x\\y.z");
    // With '/' as separator the text has nothing to split at, so all of it is the name.
    EXPECT_EQ(Text(copy.Name()), L"x\\y.z") << "a copy splits with the default separator";
    Filename assigned;
    assigned = f;
    EXPECT_EQ(Text(assigned.Name()), L"y.z") << "assignment takes the separator too";
    // Assigning text keeps the separator the object has, so the '/' before r becomes a backslash.
    assigned = IString(L"p\\q/r");
    EXPECT_EQ(Text(assigned.Path()), L"p\\q\\r");
}

TEST(VqFilenameTest, NarrowHelpersAnswerStrings)
{
    EXPECT_STREQ(Filename::GetVolume("C:\\d\\n.e").Data(), "C:");
    EXPECT_STREQ(Filename::GetDirectory("C:\\d\\n.e").Data(), "C:/d");
    EXPECT_STREQ(Filename::GetName("C:\\d\\n.e").Data(), "n.e");
    EXPECT_STREQ(Filename::GetBaseName("C:\\d\\n.e").Data(), "n");
    EXPECT_STREQ(Filename::GetExtension("C:\\d\\n.e").Data(), "e");
    EXPECT_STREQ(Filename::JoinPaths("a", "b").Data(), "a/b");
    // Positions count from 0, so the last slash of "a/b/c" is at 3. Null text is answered like
    // text without a match.
    EXPECT_EQ(Filename::LastIndexOf(L'/', L"a/b/c"), 3u);
    EXPECT_EQ(Filename::LastIndexOf(L'/', L"abc"), IString::npos);
    EXPECT_EQ(Filename::LastIndexOf(L'/', nullptr), IString::npos);
}

TEST(VqFilenameTest, FoldersAreMadeOnceAndBecomeCurrent)
{
    zeltest::ScratchFolder scratch;
    const std::string made = scratch / "made";
    EXPECT_TRUE(Filename::MakeDirectory(made.c_str()));
    EXPECT_FALSE(Filename::MakeDirectory(made.c_str())) << "it exists now";
    // Only the last folder of a path is made, so missing parents are a failure here.
    EXPECT_FALSE(Filename(IString((scratch / "no/such/parent").c_str(), vqString::kEncodingUTF8)).MakeDirectory());

    // The current folder belongs to the whole process. It is put back before the results are
    // compared, so a failed comparison cannot leave later tests in the scratch folder.
    const std::string previous = platform::CurrentFolder();
    const Filename target(IString(made.c_str(), vqString::kEncodingUTF8));
    ASSERT_TRUE(target.SetAsCurrentDirectory());
    Filename current;
    current.SetToCurrentDirectory();
    platform::SetCurrentFolder(previous.c_str());
    // The system reports the current folder with its links resolved, so the expected path is
    // resolved as well.
    EXPECT_EQ(std::string(current.Path().AsUTF8()), std::filesystem::canonical(made).string());
    EXPECT_FALSE(Filename(IString(L"/no/such/folder")).SetAsCurrentDirectory());
}
