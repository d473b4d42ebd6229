/*
 * Checks the file layer from its error values up to the process-wide factory, mostly against real
 * files. A test prepares the disk with std::filesystem or WriteBytes, calls File or a transport,
 * compares the code of the returned Error, where 0 is success, and then looks at the disk again
 * without going through File. Each ScratchFolder belongs to one test, so no scratch files pass
 * between tests. The factories registered near the end are the exception to that separation, since
 * they stay for the rest of the run.
 */
#include "components/vqCache/vqfile.h"

#include "components/vqCache/vqfilename.h"
#include "components/vqCache/vqfiletransport.h"
#include "components/vqCache/vqlocalfiletransport.h"
#include "core/kdynarray.h"
#include "platform/accounts.h"
#include "platform/files.h"
#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using vqOS::File;
using vqOS::FileInfo;
using vqString::IString;
using vqUtil::Error;
using zeltest::ReadBytes;
using zeltest::ScratchFolder;
using zeltest::WriteBytes;
namespace fs = std::filesystem;

namespace {

IString Wide(const std::string& utf8) { return IString(utf8.c_str(), vqString::kEncodingUTF8); }
std::string Utf8(const IString& text) { return text.AsUTF8(); }

// Gives a set because the order of directory entries is not fixed. A name listed twice is merged
// and goes unnoticed. The cast holds only for lists with the element type that NameList sets.
std::set<std::string> Names(const KDynArray& list)
{
    std::set<std::string> names;
    for (int i = 0; i < list.mCount; ++i)
        names.insert(Utf8(static_cast<const IString*>(list.mData)[i]));
    return names;
}

// The element type has to be set before the list is passed on: ListDirectory answers code 4 to a
// list of another type.
KDynArray NameList()
{
    KDynArray list;
    list.mType = &vqString::IStringArrayType;
    return list;
}

// One name of 5000 characters goes past both the 255 byte limit for a name and the 4096 byte limit
// for a path that are usual on Linux.
std::string TooLong(const ScratchFolder& scratch) { return scratch.Path() + "/" + std::string(5000, 'x'); }

} // namespace

// ---------------------------------------------------------------------------------------------

TEST(VqErrorTest, CodesAloneCarryTheFileLayerText)
{
    // Message() gives an empty string for code 0 where MessageText() gives null, so only the first
    // can be used as a string without a check.
    EXPECT_STREQ(Error(0).Message(), "");
    EXPECT_EQ(Error(0).MessageText(), nullptr);
    EXPECT_STREQ(Error(8).Message(), "File is not open");
    EXPECT_STREQ(Error(19).Message(), "Cannot become the parent of a root directory");
    EXPECT_STREQ(Error(14).Message(), "ErrSyscall");
    // 19 still has a text, so 20 and -1 probe just outside both ends of the known codes.
    EXPECT_EQ(Error(20).MessageText(), nullptr);
    EXPECT_EQ(Error(-1).MessageText(), nullptr);
    EXPECT_EQ(Error().Code(), 0);
}

TEST(VqErrorTest, MessagesAreFormattedAndCompared)
{
    // %s takes narrow text and %S wide text in both widths of format, so the same arguments give
    // equal errors whichever format is used.
    const Error narrow(4, "%s and %S", "narrow", L"wide");
    EXPECT_STREQ(narrow.Message(), "narrow and wide");
    const Error wide(4, L"%s and %S", "narrow", L"wide");
    EXPECT_TRUE(narrow == wide);
    // The code counts in the comparison too: the texts are the same here, but 4 is not 5.
    EXPECT_FALSE(narrow == Error(5, "narrow and wide"));
    EXPECT_TRUE(Error(3, "") == Error(3, static_cast<const char*>(nullptr)));
    EXPECT_EQ(Error(3, "").MessageText(), nullptr) << "an empty format leaves no message";
    // Both sides have code 3, yet an empty message is not the same as giving no message at all.
    EXPECT_TRUE(Error(3, "") != Error(3));

    Error copy(narrow);
    Error assigned;
    assigned = copy;
    EXPECT_TRUE(assigned == narrow);
    // Assigning through the alias is a self-assignment. An operator that released its own text
    // before copying would lose the message here.
    Error& alias = assigned;
    assigned = alias;
    EXPECT_STREQ(assigned.Message(), "narrow and wide");
    // Swap has to exchange the text along with the code: 4 moves to other, and assigned is left
    // with the text of code 9.
    Error other(9);
    other.Swap(assigned);
    EXPECT_EQ(other.Code(), 4);
    EXPECT_STREQ(assigned.Message(), "File is open");
}

TEST(VqErrorTest, SystemErrorTexts)
{
    // The numbers are errno values in spite of the function's name, so the text has to match
    // strerror.
    EXPECT_EQ(Utf8(vqUtil::Win32ErrorText(ENOENT)), std::string(std::strerror(ENOENT)));
    EXPECT_EQ(Utf8(vqUtil::Win32ErrorText(123456)), "An unknown WIN32 error occurred: 123456");
    // errno is set directly before the call, as any library call in between could change it.
    errno = EACCES;
    EXPECT_EQ(Utf8(vqUtil::LastWin32ErrorText()), std::string(std::strerror(EACCES)));
}

// ---------------------------------------------------------------------------------------------

TEST(VqFileTest, OperationsThatNeedAClosedFileRefuseAnOpenOne)
{
    ScratchFolder scratch;
    WriteBytes(scratch / "a", "abc");
    File file(Wide(scratch / "a"));
    // This file is never created; it only serves as the target for the rename and the copies.
    File other(Wide(scratch / "b"));
    ASSERT_TRUE(file.IsValid());
    EXPECT_EQ(file.Close().Code(), 8);
    ASSERT_EQ(file.Open(vqOS::kOpenRead).Code(), 0);
    EXPECT_TRUE(file.IsOpen());
    // The calls in the braces run from left to right while the file stays open. Several would
    // change the disk if they were carried out, which is why the bytes are read again at the end.
    for (const Error& refused : {file.Open(vqOS::kOpenRead), file.Rename(other), file.Remove(0), file.MakeDirectory(),
                                 file.MakeDirectories(), file.CopyTo(other), file.SetMode(1), file.Reserved7()})
        EXPECT_EQ(refused.Code(), 9);
    EXPECT_EQ(file.Close().Code(), 0);
    // Once the file is closed the same call gets past the open check and answers -1 instead of 9.
    EXPECT_EQ(file.SetMode(3).Code(), -1);
    EXPECT_STREQ(file.SetMode(3).Message(), "This function is not implemented. mode=3");
    EXPECT_STREQ(file.Reserved7().Message(), "This function is not implemented.");
    EXPECT_EQ(ReadBytes(scratch / "a"), "abc");
}

TEST(VqFileTest, OpenFlagsChooseTheModeText)
{
    // The flags are bits. 4 gives "rb" and 8 gives "wb"; adding 1 to 4 turns the b into a t, while
    // adding 2 to 4 or 0x20 to 8 changes nothing. 4 and 8 together give "r+b", which updates a
    // file without emptying it.
    const struct
    {
        int flags;
        const char* mode;
    } cases[] = {{4, "rb"}, {8, "wb"}, {0x10, "a+b"}, {5, "rt"}, {4 | 8, "r+b"}, {6, "rb"}, {0x28, "wb"}};
    for (const auto& c : cases)
        EXPECT_EQ(vqOS::LocalOpenModeText(c.flags), c.mode) << c.flags;
}

TEST(VqFileTest, ReadingWritingAppendingAndUpdating)
{
    ScratchFolder scratch;
    const std::string path = scratch / "f";
    File file(Wide(path));
    EXPECT_EQ(file.Open(vqOS::kOpenRead).Code(), 18) << "a missing file";
    size_t count = 0;
    // Opening for writing creates the file that the read just above could not find.
    ASSERT_EQ(file.Open(vqOS::kOpenWrite).Code(), 0);
    EXPECT_EQ(file.Write("hello", 5, count).Code(), 0);
    EXPECT_EQ(count, 5u);
    ASSERT_EQ(file.Close().Code(), 0);
    ASSERT_EQ(file.Open(vqOS::kOpenAppend).Code(), 0);
    EXPECT_EQ(file.Write("!", 1, count).Code(), 0);
    file.Close();
    // Reading and writing together must keep the contents: J replaces the first byte of "hello!"
    // and gives "Jello!". A plain write mode would have left only "J".
    ASSERT_EQ(file.Open(vqOS::kOpenRead | vqOS::kOpenWrite).Code(), 0);
    EXPECT_EQ(file.Write("J", 1, count).Code(), 0);
    file.Close();
    EXPECT_EQ(ReadBytes(path), "Jello!");

    char buffer[16] = {};
    ASSERT_EQ(file.Open(vqOS::kOpenRead).Code(), 0);
    EXPECT_EQ(file.Read(buffer, 4, count).Code(), 0);
    // Four of the six bytes are already read, so asking for 16 gives the last 2 along with code 3.
    // A caller has to use count even when the code is not 0.
    EXPECT_EQ(file.Read(buffer, 16, count).Code(), 3) << "the end of the file";
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(file.Write("x", 1, count).Code(), 4) << "opened for reading only";
    file.Close();
    EXPECT_EQ(file.Read(buffer, 1, count).Code(), 4) << "not open";
}

TEST(VqFileTest, BytesThatCannotBeWrittenFailTheClose)
{
    // On Linux /dev/full can be opened for writing, but each write to it fails as if the disk were
    // full.
    File full(IString(L"/dev/full"));
    ASSERT_EQ(full.Open(vqOS::kOpenWrite).Code(), 0);
    size_t count = 0;
    // The result is left unchecked because a buffered write may accept the bytes and meet the
    // error only when they are flushed. Close is the last chance to report the loss.
    full.Write("data", 4, count);
    EXPECT_EQ(full.Close().Code(), 4);
}

TEST(VqFileTest, ReadBytesWantsEveryByteAskedFor)
{
    ScratchFolder scratch;
    WriteBytes(scratch / "ten", "0123456789");
    char buffer[32];
    const std::string path = scratch / "ten";
    EXPECT_EQ(File::ReadBytes(path.c_str(), buffer, 10), 10);
    // The answer is all or nothing: asking for 20 of the ten bytes gives -1, not 10. Asking for 0
    // is a success that gives 0.
    EXPECT_EQ(File::ReadBytes(path.c_str(), buffer, 20), -1);
    EXPECT_EQ(File::ReadBytes(path.c_str(), buffer, 0), 0);
    EXPECT_EQ(File::ReadBytes(path.c_str(), nullptr, 4), -1);
    EXPECT_EQ(File::ReadBytes(path.c_str(), buffer, -1), -1);
    EXPECT_EQ(File::ReadBytes((scratch / "missing").c_str(), buffer, 4), -1);
    EXPECT_EQ(File::ReadBytes(Wide(path).Data(), buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    // Linux lets a folder be opened for reading, so the failure may come only from the read
    // itself.
    EXPECT_EQ(File::ReadBytes(scratch.Path().c_str(), buffer, 4), -1) << "a folder";
}

TEST(VqFileTest, ListingGivesTheDotEntriesFirstAndRefusesFiles)
{
    ScratchFolder scratch;
    fs::create_directory(scratch / "empty");
    WriteBytes(scratch / "file", "");
    File empty(Wide(scratch / "empty"));
    KDynArray list = NameList();
    ASSERT_EQ(empty.ListDirectory(list, false).Code(), 0);
    // Even an empty folder has two entries, so a count of 0 does not mean an empty folder.
    ASSERT_EQ(list.mCount, 2);
    EXPECT_EQ(Utf8(static_cast<const IString*>(list.mData)[0]), ".");
    EXPECT_EQ(Utf8(static_cast<const IString*>(list.mData)[1]), "..");

    File plain(Wide(scratch / "file"));
    EXPECT_EQ(plain.ListDirectory(list, false).Code(), 10);
    EXPECT_EQ(list.mCount, 2) << "the list is left as it was";

    // With true the names come with their folder in front, and the slash already at the end of the
    // path must not be doubled. The bare "." and ".." of the first listing would also turn up in
    // the set if the list were not emptied before it is filled.
    File withSlash(Wide(scratch.Path() + "/"));
    ASSERT_EQ(withSlash.ListDirectory(list, true).Code(), 0);
    EXPECT_EQ(Names(list), (std::set<std::string>{scratch / ".", scratch / "..", scratch / "empty", scratch / "file"}));

    // Strings must not be put in an array whose operations are meant for pointers, so the type is
    // checked and the list stays empty.
    KDynArray wrongType;
    wrongType.mType = &KDynArrayPointerOps;
    EXPECT_EQ(withSlash.ListDirectory(wrongType, false).Code(), 4);
    EXPECT_EQ(wrongType.mCount, 0);
}

TEST(VqFileTest, AFolderThatVanishesBeforeItIsListedGivesAnError)
{
    ScratchFolder scratch;
    fs::create_directory(scratch / "gone");
    File folder(Wide(scratch / "gone"));
    // Asking first makes sure the object has seen the folder while it existed. Whatever it learned
    // then must not turn the later failure into a successful empty listing.
    ASSERT_TRUE(folder.IsDirectory());
    fs::remove(scratch / "gone");
    KDynArray list = NameList();
    EXPECT_EQ(folder.ListDirectory(list, false).Code(), 4);
    EXPECT_EQ(list.mCount, 0);
}

TEST(VqFileTest, CopyingOntoItselfAndFromNothing)
{
    ScratchFolder scratch;
    WriteBytes(scratch / "a", "abc");
    WriteBytes(scratch / "kept", "old");
    File a(Wide(scratch / "a"));
    File same(Wide(scratch / "a"));
    // The two objects are separate but name the same file. Copying would open the source for
    // writing and empty it before it was read, so code 7 comes back instead.
    EXPECT_EQ(a.CopyTo(same).Code(), 7);
    EXPECT_FALSE(File::Copy((scratch / "a").c_str(), (scratch / "a").c_str()));
    File missing(Wide(scratch / "missing"));
    File kept(Wide(scratch / "kept"));
    // The source has to be found unreadable before the destination is opened for writing, or "old"
    // would already be gone.
    EXPECT_EQ(missing.CopyTo(kept).Code(), 18);
    EXPECT_EQ(ReadBytes(scratch / "kept"), "old") << "a source that cannot be read leaves the destination";
    EXPECT_TRUE(File::Copy(Wide(scratch / "a").Data(), Wide(scratch / "kept").Data()));
    EXPECT_EQ(ReadBytes(scratch / "kept"), "abc");
    EXPECT_EQ(File::Copy((scratch / "a").c_str(), (scratch / "no/such/folder/x").c_str()), false);
}

TEST(VqFileTest, CopyingAFolderCopiesItsTreeAndKeepsLinksToFoldersAsLinks)
{
    ScratchFolder scratch;
    fs::create_directories(scratch / "src/sub");
    WriteBytes(scratch / "src/one", "1");
    WriteBytes(scratch / "src/sub/two", "22");
    // The link points back at the folder being copied, so a copy that followed it would never come
    // to an end.
    fs::create_directory_symlink(scratch.Path() + "/src", scratch / "src/loop");
    File source(Wide(scratch / "src"));
    File destination(Wide(scratch / "dst"));
    ASSERT_EQ(source.CopyTo(destination).Code(), 0);
    EXPECT_EQ(ReadBytes(scratch / "dst/one"), "1");
    EXPECT_EQ(ReadBytes(scratch / "dst/sub/two"), "22");
    EXPECT_TRUE(fs::is_symlink(scratch / "dst/loop"));
    // The target is carried over as it stands, so the copied link leads to the source tree and not
    // to the new one.
    EXPECT_EQ(fs::read_symlink(scratch / "dst/loop"), fs::path(scratch / "src"));
}

TEST(VqFileTest, RenamingMovesInPlaceAndRefusesWhatIsNotThere)
{
    ScratchFolder scratch;
    WriteBytes(scratch / "a", "abc");
    fs::create_directory(scratch / "folder");
    File a(Wide(scratch / "a"));
    File b(Wide(scratch / "b"));
    File missing(Wide(scratch / "missing"));
    EXPECT_EQ(missing.Rename(b).Code(), 2);
    // Renaming a file to its own name gives 7, the code that copying onto itself gives too.
    EXPECT_EQ(a.Rename(a).Code(), 7);
    ASSERT_EQ(a.Rename(b).Code(), 0);
    EXPECT_FALSE(fs::exists(scratch / "a"));
    EXPECT_EQ(ReadBytes(scratch / "b"), "abc");

    File folder(Wide(scratch / "folder"));
    // The refusal must also leave the source alone, so the bytes of b are read once more.
    EXPECT_NE(b.Rename(folder).Code(), 0) << "a file does not replace a folder";
    EXPECT_EQ(ReadBytes(scratch / "b"), "abc");
}

TEST(VqFileTest, RemovingFilesFoldersAndTrees)
{
    ScratchFolder scratch;
    fs::create_directories(scratch / "tree/sub");
    WriteBytes(scratch / "tree/sub/f", "x");
    WriteBytes(scratch / "file", "x");
    File tree(Wide(scratch / "tree"));
    // With kRemoveOnlyThis a folder that still has entries is refused with 13 and left whole; with
    // 0 the same call takes the tree below it as well.
    EXPECT_EQ(tree.Remove(vqOS::kRemoveOnlyThis).Code(), 13);
    EXPECT_TRUE(fs::exists(scratch / "tree/sub/f"));
    EXPECT_EQ(tree.Remove(0).Code(), 0);
    EXPECT_FALSE(fs::exists(scratch / "tree"));
    File file(Wide(scratch / "file"));
    EXPECT_EQ(file.Remove(0).Code(), 0);
    EXPECT_EQ(file.Remove(0).Code(), 4) << "nothing left to remove";
}

// A link inside a tree is removed itself; what it points at stays whole.
TEST(VqFileTest, RemovingATreeNeverFollowsItsLinks)
{
    ScratchFolder scratch;
    fs::create_directories(scratch / "outside/deep");
    WriteBytes(scratch / "outside/deep/keep", "k");
    fs::create_directories(scratch / "tree/sub");
    // One link leads to a folder and lies a level down, the other leads to a file and lies at the
    // top. A walk that asked about the target instead of the link would go into the outside folder
    // and delete the kept file.
    fs::create_directory_symlink(scratch / "outside", scratch / "tree/sub/rootlink");
    fs::create_symlink(scratch / "outside/deep/keep", scratch / "tree/filelink");
    File tree(Wide(scratch / "tree"));
    EXPECT_EQ(tree.Remove(0).Code(), 0);
    // symlink_status looks at the path itself. Plain exists follows links and would answer false
    // for a link left behind with its target gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(scratch / "tree")));
    EXPECT_EQ(ReadBytes(scratch / "outside/deep/keep"), "k");

    fs::create_directory_symlink(scratch / "outside", scratch / "toplink");
    File link(Wide(scratch / "toplink"));
    // IsDirectory follows the link and Remove does not, so a true answer here must not be taken as
    // leave to empty the folder behind it.
    EXPECT_TRUE(link.IsDirectory());
    EXPECT_EQ(link.Remove(0).Code(), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(scratch / "toplink")));
    EXPECT_EQ(ReadBytes(scratch / "outside/deep/keep"), "k");
}

TEST(VqFileTest, FoldersAreMadeWithTheirParents)
{
    ScratchFolder scratch;
    // The doubled slash and the one at the end must not count as folders with empty names.
    File nested(Wide(scratch / "a//b/c/"));
    EXPECT_EQ(nested.MakeDirectories().Code(), 0);
    EXPECT_TRUE(fs::is_directory(scratch / "a/b/c"));
    // MakeDirectories succeeds when the folder is already there, while MakeDirectory answers 2 in
    // that case.
    EXPECT_EQ(nested.MakeDirectories().Code(), 0);
    File one(Wide(scratch / "a"));
    EXPECT_EQ(one.MakeDirectory().Code(), 2);
    // A plain file stands where a parent folder is needed, so nothing can be made below it.
    WriteBytes(scratch / "blocker", "");
    File blocked(Wide(scratch / "blocker/x/y"));
    EXPECT_NE(blocked.MakeDirectories().Code(), 0);
}

TEST(VqFileTest, InformationAboutFilesAndFolders)
{
    ScratchFolder scratch;
    WriteBytes(scratch / "f", "12345");
    FileInfo info;
    ASSERT_EQ(File::GetFileInfo(Wide(scratch / "f"), info).Code(), 0);
    EXPECT_TRUE(info.mExists && info.mReadable && info.mWritable && info.mIsFile);
    EXPECT_FALSE(info.mIsDirectory || info.mReserved1 || info.mReserved2);
    EXPECT_EQ(info.mSize, 5u);
    // The exact time is unknown to the test, so a lower bound has to do; a field left at zero
    // would fail it.
    EXPECT_GT(info.mModificationTime, 1500000000);
    EXPECT_GT(info.mCreationTime, 1500000000);

    ASSERT_EQ(File::GetFileInfo(vqOS::Filename(Wide(scratch.Path())), info).Code(), 0);
    EXPECT_TRUE(info.mIsDirectory);
    // A missing path is still a success with code 0, so callers must look at mExists. The same
    // info is used again, which shows that the flags of the folder before it are cleared.
    ASSERT_EQ(File::GetFileInfo(Wide(scratch / "missing"), info).Code(), 0);
    EXPECT_FALSE(info.mExists || info.mReadable || info.mWritable);

    EXPECT_TRUE(File::Exists((scratch / "f").c_str()));
    EXPECT_TRUE(File::Exists(Wide(scratch / "f").Data()));
    EXPECT_FALSE(File::Exists((scratch / "missing").c_str()));
    EXPECT_TRUE(File::ExistsNormalized((scratch.Path() + "//f").c_str()));
    EXPECT_TRUE(File::IsWritable((scratch / "f").c_str()));
    EXPECT_FALSE(File::IsWritable(Wide(scratch / "missing").Data()));
}

TEST(VqFileTest, ASparseFileReportsItsFullSize)
{
    ScratchFolder scratch;
    WriteBytes(scratch / "sparse", "");
    // The cast widens before the shift, which would overflow an int. The size is 5368709127 bytes;
    // cut to 32 bits it would read 1073741831. Growing the file writes no data, so it needs hardly
    // any disk space where sparse files are supported.
    const uintmax_t size = (uintmax_t(5) << 30) + 7;
    fs::resize_file(scratch / "sparse", size);
    FileInfo info;
    ASSERT_EQ(File::GetFileInfo(Wide(scratch / "sparse"), info).Code(), 0);
    EXPECT_EQ(info.mSize, size);
}

TEST(VqFileTest, OwnerAndGroupAreThePlainNames)
{
    ScratchFolder scratch;
    WriteBytes(scratch / "f", "");
    File file(Wide(scratch / "f"));
    FileInfo info;
    // The second argument asks for the owner and group as well.
    ASSERT_EQ(file.GetFileInfo(info, true).Code(), 0);
    EXPECT_STREQ(info.mOwner.Data(), platform::UserName(platform::CurrentUserId()).c_str());
    EXPECT_STREQ(info.mGroup.Data(), platform::GroupName(platform::CurrentGroupId()).c_str());
    File missing(Wide(scratch / "missing"));
    vqOS::FileTransport* transport = missing.GetTransport();
    // info still holds the names from the query above, so a failed query has to replace them with
    // "Unknown" and not leave another file's owner in place.
    const Error failed = transport->GetOwner(info);
    EXPECT_EQ(failed.Code(), -1);
    EXPECT_EQ(std::string(failed.Message()), "Failed to query Owner/Group of " + (scratch / "missing"));
    EXPECT_STREQ(info.mOwner.Data(), "Unknown");
    EXPECT_STREQ(info.mGroup.Data(), "Unknown");
}

TEST(VqFileTest, PathsTheSystemCannotTakeAreRefused)
{
    ScratchFolder scratch;
    File longPath(Wide(TooLong(scratch)));
    KDynArray list = NameList();
    FileInfo info;
    // The same path goes through one operation after another. Those that return an Error answer
    // 12, while IsDirectory can only say false.
    EXPECT_EQ(longPath.Open(vqOS::kOpenWrite).Code(), 12);
    EXPECT_EQ(longPath.GetTransport()->ListDirectory(list, false).Code(), 12);
    EXPECT_EQ(longPath.GetFileInfo(info, false).Code(), 12);
    EXPECT_EQ(longPath.MakeDirectory().Code(), 12);
    EXPECT_EQ(longPath.MakeDirectories().Code(), 12);
    EXPECT_EQ(longPath.GetTransport()->Remove().Code(), 12);
    EXPECT_FALSE(longPath.IsDirectory());
    // 300 characters break the limit for a single name even when the path as a whole is short
    // enough.
    File longName(Wide(scratch / std::string(300, 'n')));
    EXPECT_EQ(longName.Open(vqOS::kOpenWrite).Code(), 12) << "one name longer than the system takes";

    WriteBytes(scratch / "a", "secret");
    // The length of 6 is given because the text starts with a NUL, where a C string would end. Cut
    // there, the path would name the existing file a and open it.
    File withNul(Wide(scratch / "a") + IString(L"\0/../b", 6));
    EXPECT_EQ(withNul.Open(vqOS::kOpenRead).Code(), 4) << "a NUL would cut the path short";
}

TEST(VqFileTest, ReservedDeviceNames)
{
    // Case, folder and extension do not matter: "dir/LPT9.log" comes down to LPT9. The rest must
    // match as a whole, so CONSOLE, COMX and a bare LPT are ordinary names, and so is COM0.
    const struct
    {
        const wchar_t* path;
        bool reserved;
    } cases[] = {
        {L"com1.txt", true}, {L"Nul", true},     {L"dir/LPT9.log", true}, {L"aux", true},
        {L"COM0", false},    {L"LPT", false},    {L"CONSOLE", false},     {L"COMX", false},
        {L"prn.", true},     {L"readme", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(File::IsReservedDeviceName(vqOS::Filename(IString(c.path))), c.reserved) << c.path;
}

TEST(VqFileTest, LocalTransportsSplitTheirPathAndReadFileUrls)
{
    // The directory keeps its last slash, unlike the one Filename gives. A file URL loses all
    // three slashes before a drive letter but keeps one as the root in "/tmp/x". "files:/x" only
    // resembles such a URL and stays as it is.
    const struct
    {
        const wchar_t* given;
        const wchar_t* path;
        const wchar_t* directory;
        const wchar_t* name;
    } cases[] = {
        {L"C:\\dir\\a.txt", L"C:/dir/a.txt", L"C:/dir/", L"a.txt"},
        {L"a.txt", L"a.txt", L"", L""},
        {L"file:///C:/x", L"C:/x", L"C:/", L"x"},
        {L"file:///tmp/x", L"/tmp/x", L"/tmp/", L"x"},
        {L"files:/x", L"files:/x", L"files:/", L"x"},
    };
    vqOS::LocalFileTransportFactory factory;
    for (const auto& c : cases) {
        std::unique_ptr<vqOS::FileTransport> transport(factory.Create(IString(c.given)));
        EXPECT_EQ(std::wstring(transport->GetPath().Data()), c.path) << c.given;
        EXPECT_EQ(std::wstring(transport->GetDirectory().Data()), c.directory) << c.given;
        EXPECT_EQ(std::wstring(transport->GetName().Data()), c.name) << c.given;
        EXPECT_EQ(transport->GetSeparator(), L'/');
        EXPECT_EQ(std::wstring(transport->GetTransportName().Data()), L"LocalFileTransport");
    }
}

// A transport made from UTF-8 text, narrow or in a CString, names the same file as one made
// from the wide text, and reaches it on the disk.
TEST(VqFileTest, LocalTransportsTakeTheirPathAsNarrowOrWideText)
{
    ScratchFolder scratch;
    const std::string folder = scratch / "d\xC3\xA9j\xC3\xA0";
    fs::create_directory(folder);
    WriteBytes(folder + "/\xE2\x82\xAC.txt", "euro");
    // The narrow forms are given with backslashes, so they have to be both decoded and normalized
    // to match the wide path.
    const std::string windowsStyle = scratch.Path() + "\\d\xC3\xA9j\xC3\xA0\\\xE2\x82\xAC.txt";
    const IString wide = Wide(folder + "/\xE2\x82\xAC.txt");

    std::vector<std::unique_ptr<vqOS::LocalFileTransport>> transports;
    transports.emplace_back(new vqOS::LocalFileTransport(wide));
    transports.emplace_back(new vqOS::LocalFileTransport(vqString::CString(windowsStyle.c_str())));
    transports.emplace_back(new vqOS::LocalFileTransport(windowsStyle.c_str()));
    for (const auto& transport : transports) {
        EXPECT_EQ(Utf8(transport->GetPath()), folder + "/\xE2\x82\xAC.txt");
        EXPECT_EQ(Utf8(transport->GetName()), "\xE2\x82\xAC.txt");
        ASSERT_EQ(transport->Open(vqOS::kOpenRead).Code(), 0);
        char text[8] = {};
        size_t count = 0;
        // Eight bytes are asked for and the file has four, so the end of the file is reported
        // together with a count of 4.
        EXPECT_EQ(transport->Read(text, sizeof text, count).Code(), 3);
        EXPECT_EQ(std::string(text, count), "euro");
        EXPECT_EQ(transport->Close().Code(), 0);
    }

    // Bytes that are no UTF-8 name no file by accident, and no text names no file at all.
    vqOS::LocalFileTransport broken((folder + "/\xE2\x82.txt").c_str());
    // The cut-off sequence becomes the replacement character U+FFFD, whose UTF-8 form is EF BF BD.
    // The name therefore differs from the real file's, and opening it finds nothing.
    EXPECT_EQ(Utf8(broken.GetName()), "\xEF\xBF\xBD.txt");
    EXPECT_EQ(broken.Open(vqOS::kOpenRead).Code(), 18);
    // The cast selects the narrow constructor, as a bare nullptr would also fit other pointer
    // types.
    vqOS::LocalFileTransport none(static_cast<const char*>(nullptr));
    EXPECT_TRUE(none.GetPath().IsEmpty());
    EXPECT_NE(none.Open(vqOS::kOpenRead).Code(), 0);
}

namespace {

// Takes only paths that start with its prefix, and tells which it was.
class PrefixFactory : public vqOS::FileTransportFactory
{
public:
    PrefixFactory(const wchar_t* prefix, const wchar_t* tag) : mPrefix(prefix), mTag(tag) {}
    vqOS::FileTransport* Create(const IString& path) override
    {
        // Find gives the position of the match, so only 0 means the path starts with the prefix.
        // Null passes the path on to the next factory.
        if (path.Find(mPrefix) != 0)
            return nullptr;
        // The transport is made from the tag and not from the path, so GetPath later tells which
        // factory answered.
        return vqOS::LocalFileTransportFactory().Create(mTag);
    }

private:
    IString mPrefix;
    IString mTag;
};

} // namespace

TEST(VqFileTest, RegisteredFactoriesAreAskedInOrderBeforeTheLocalOne)
{
    // The process-wide factory keeps what is registered, so these stay for the whole run.
    static PrefixFactory first(L"zeltest-first:", L"first");
    // This prefix also fits "zeltest-first:x". Only the order of registration decides that path,
    // which is what makes the order visible.
    static PrefixFactory second(L"zeltest-", L"second");
    vqOS::FileFactory& factory = vqOS::FileFactory::Instance();
    EXPECT_EQ(&factory, &vqOS::FileFactory::Instance());
    factory.RegisterTransportFactory(&first);
    factory.RegisterTransportFactory(&second);
    // Registering null must not disturb the lookups below.
    factory.RegisterTransportFactory(nullptr);
    std::unique_ptr<File> a(factory.CreateFile("zeltest-first:x"));
    std::unique_ptr<File> b(factory.CreateFile(vqString::CString("zeltest-other")));
    // Neither prefix fits, so the path reaches the local factory unchanged.
    std::unique_ptr<vqOS::FileTransport> c(factory.CreateTransport(IString(L"plain")));
    EXPECT_EQ(Utf8(a->GetPath()), "first");
    EXPECT_EQ(Utf8(b->GetPath()), "second");
    EXPECT_EQ(Utf8(c->GetPath()), "plain");
}

TEST(VqFileTest, NarrowPathsOfTheFactoryAreUtf8)
{
    ScratchFolder scratch;
    const std::string path = scratch / "caf\xC3\xA9.txt";
    WriteBytes(path, "x");
    std::unique_ptr<File> file(vqOS::FileFactory::Instance().CreateFile(path.c_str()));
    FileInfo info;
    ASSERT_EQ(file->GetFileInfo(info, false).Code(), 0);
    EXPECT_TRUE(info.mExists);
    KDynArray list = NameList();
    File folder(Wide(scratch.Path()));
    ASSERT_EQ(folder.ListDirectory(list, false).Code(), 0);
    // The name has to come back from the listing as the same UTF-8 bytes that went in, so both
    // directions of the conversion are checked.
    EXPECT_EQ(Names(list).count("caf\xC3\xA9.txt"), 1u);
}

TEST(VqFileTest, AFileWithoutTransportAnswersWithoutTouchingAnything)
{
    // The cast picks the constructor that takes a transport.
    File none(static_cast<vqOS::FileTransport*>(nullptr));
    KDynArray list = NameList();
    FileInfo info;
    size_t count = 0;
    EXPECT_FALSE(none.IsValid());
    EXPECT_FALSE(none.IsOpen());
    EXPECT_FALSE(none.IsDirectory());
    EXPECT_EQ(none.Open(vqOS::kOpenRead).Code(), 1);
    EXPECT_EQ(none.Read(nullptr, 0, count).Code(), 1);
    EXPECT_EQ(none.ListDirectory(list, false).Code(), 1);
    // Source and target are the same object, yet the answer is 1 and not 7: the missing transport
    // is noticed before the paths are compared.
    EXPECT_EQ(none.CopyTo(none).Code(), 1);
    EXPECT_EQ(none.GetFileInfo(info, true).Code(), 1);
    EXPECT_TRUE(none.GetPath().IsEmpty());
}
