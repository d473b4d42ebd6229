// Embedded media: storing media files in "Content" records, extracting them safely, the
// media and template folders beside a scene, and paths against the scene's folder.

#include "fileio/kzel.h"

#include "core/kdir.h"
#include "io/kzelxrefmanager.h"
#include "support/scratchfolder.h"
#include "zelfixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using namespace zeltest;
namespace fs = std::filesystem;

namespace {

// The product by 31 repeats every 256 bytes; the slowly growing i / 251 breaks that repeat, so a
// piece that is lost, doubled or swapped shows up in a comparison. With seed 1, byte 0 is 7, byte
// 256 is 8 and byte 524288, where the second ASCII piece begins, is 47.
std::string Pattern(size_t size, int seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + static_cast<size_t>(seed) * 7 + i / 251) & 0xFF);
    return bytes;
}

// A memory scene with one "Content" record per media file, each embedded by its path.
std::string SceneWith(bool binary, const std::vector<std::string>& media)
{
    KZel engine;
    EXPECT_TRUE(CreateInMemory(engine, binary));
    for (const std::string& path : media) {
        // The record is begun and ended around each file even if the engine writes nothing into
        // it, so instance i always stands for media[i]. StoredOncePerProjectWithCase depends on
        // this for its third, empty record.
        engine.FieldWriteBegin("Content");
        // The relative name is empty, so the file can only be found by its full path.
        EXPECT_TRUE(engine.FieldWriteEmbeddedFile(path.c_str(), "")) << path;
        engine.FieldWriteEnd();
    }
    return CloseToBytes(engine);
}

// Passes the engine a writable pointer into the caller's string. Each test declares that string
// before the engine, so it outlives the engine; keep that order in new tests.
bool Open(KZel& engine, std::string& bytes)
{
    engine.Zel7Support(true);
    return engine.ProjectOpen(&bytes[0], static_cast<uint32_t>(bytes.size()), nullptr, false, true);
}

// What one FieldReadEmbeddedFile call gave back, kept together so that tests can check refusals
// and successes alike.
struct Extracted
{
    bool found = false;
    // True when the call made a new file, false on a refusal and also when an earlier copy is
    // handed out again; found tells those two apart.
    bool created = false;
    // The path of the extracted file on success; on a refusal, the stored name exactly as it was
    // passed in.
    std::string fileName;
    std::string relative;
};

// Selects the record by its index and extracts it, leaving the record open. A later call simply
// selects again, even the same instance after its values were read. A null folder leaves the
// choice of place to the engine.
Extracted Extract(KZel& engine, int instance, const std::string& storedName, const char* folder,
                  const std::string& relative = "tex/stored.png")
{
    Extracted result;
    KString name(storedName.c_str());
    KString relativeName(relative.c_str());
    // EXPECT and not ASSERT, since a fatal assertion returns without a value and is not allowed in
    // a function that returns one.
    EXPECT_TRUE(engine.FieldReadBegin("Content", instance));
    // Both names go in as stored and come out as the engine changed them, hence the local KString
    // copies instead of the const arguments.
    result.found = engine.FieldReadEmbeddedFile(name, relativeName, folder, &result.created);
    result.fileName = name.Buffer();
    result.relative = relativeName.Buffer();
    return result;
}

// A scene on disk with nothing in it, opened.
void OpenEmptyScene(KZel& engine, const std::string& path)
{
    // The scene has to be a real file, because a scene opened from memory has no folder to resolve
    // paths against. A failed ASSERT here only leaves this helper, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    KZel writer;
    ASSERT_TRUE(writer.ProjectCreate(path.c_str(), nullptr, true, false));
    // The writer is closed before the same path is opened for reading, so that the reader meets a
    // finished file.
    ASSERT_TRUE(writer.ProjectClose());
    engine.Zel7Support(true);
    ASSERT_TRUE(engine.ProjectOpen(path.c_str(), nullptr, false, true));
}

// Computes the expected folder name independently of the engine: the Adler-32 of the lower-cased
// text in upper-case hex without leading zeros. For "A" the sum runs over 'a' (97), both halves
// become 98, and the result is "620062", not "00620062".
std::string Adler32Hex(const std::string& text)
{
    std::string lower = text;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can hold for bytes outside ASCII.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The inner call with Z_NULL returns the checksum's starting value, 1; starting from 0 would
    // give other sums.
    const uLong sum = adler32(adler32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(lower.data()),
                              static_cast<uInt>(lower.size()));
    char hex[16];
    std::snprintf(hex, sizeof hex, "%lX", static_cast<unsigned long>(sum));
    return hex;
}

} // namespace

TEST(KZelMedia, LargeFileInPieces)
{
    ScratchFolder folder;
    const std::string source = folder / "big.bin";
    // The size is two pieces of 524288 bytes plus one byte, so the ASCII form must end with a
    // piece of a single byte, where an error of one in the splitting would show.
    const std::string bytes = Pattern(1048577, 1);
    WriteBytes(source, bytes);
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary);
        std::string scene = SceneWith(binary, {source});
        KZel engine;
        ASSERT_TRUE(Open(engine, scene)) << engine.GetLastErrorString();
        ASSERT_TRUE(engine.FieldReadBegin("Content"));
        // ASCII: one Base64 value per piece; binary: the whole file in one raw value.
        const std::vector<int> sizes = binary ? std::vector<int>{1048577} : std::vector<int>{524288, 524288, 1};
        ASSERT_EQ(engine.FieldReadGetCount(), static_cast<int>(sizes.size()));
        size_t offset = 0;
        for (const int expected : sizes) {
            int size = 0;
            const void* piece = engine.FieldReadR(&size);
            // Must stop the test on a mismatch, since the next statement reads size bytes from the
            // piece.
            ASSERT_EQ(size, expected);
            EXPECT_EQ(std::string(static_cast<const char*>(piece), static_cast<size_t>(size)),
                      bytes.substr(offset, static_cast<size_t>(size)));
            offset += static_cast<size_t>(size);
        }
        const std::string out = folder / (binary ? "binary" : "ascii");
        // The values were all read above; Extract selects the record anew, and the whole file must
        // still come out.
        const Extracted extracted = Extract(engine, 0, source, out.c_str());
        ASSERT_TRUE(extracted.found);
        EXPECT_TRUE(extracted.created);
        EXPECT_EQ(extracted.fileName, out + "/big.bin");
        EXPECT_EQ(ReadBytes(extracted.fileName), bytes);
        EXPECT_TRUE(engine.GetHaveLoadedEmbededFile());
    }
}

// Media files are told apart by path with letter case: "wood.png" and "Wood.png" are both stored,
// while the repeat of the first is not. The test needs a file system that respects case, or the
// second WriteBytes would replace the first file.
TEST(KZelMedia, StoredOncePerProjectWithCase)
{
    ScratchFolder folder;
    const std::string lower = folder / "wood.png";
    const std::string upper = folder / "Wood.png";
    WriteBytes(lower, "lower");
    WriteBytes(upper, "upper");
    for (const bool binary : {true, false}) {
        std::string scene = SceneWith(binary, {lower, upper, lower});
        KZel engine;
        ASSERT_TRUE(Open(engine, scene));
        ASSERT_EQ(engine.FieldGetInstanceCount("Content"), 3);
        ASSERT_TRUE(engine.FieldReadBegin("Content", 2));
        EXPECT_EQ(engine.FieldReadGetCount(), 0) << binary; // the second time, nothing is written
        const std::string out = folder / (binary ? "binary" : "ascii");
        EXPECT_EQ(ReadBytes(Extract(engine, 0, lower, out.c_str()).fileName), "lower");
        const Extracted second = Extract(engine, 1, upper, out.c_str());
        // The name differs from "wood.png" only in case and so counts as free: the file lands
        // directly in the folder and not in a numbered one.
        EXPECT_EQ(second.fileName, out + "/Wood.png");
        EXPECT_EQ(ReadBytes(second.fileName), "upper");
    }
}

TEST(KZelMedia, SameNameFromTwoFoldersGoesToNumberedFolders)
{
    ScratchFolder folder;
    std::vector<std::string> sources;
    for (const char* sub : {"a", "b", "c"}) {
        fs::create_directory(folder / sub);
        sources.push_back(folder / (std::string(sub) + "/wood.png"));
        WriteBytes(sources.back(), std::string("from ") + sub);
    }
    std::string scene = SceneWith(true, sources);
    KZel engine;
    ASSERT_TRUE(Open(engine, scene));
    const std::string out = folder / "F";
    // These hold only if the instances are extracted in order by one engine. The first takes the
    // plain name; the second finds it taken and goes to 1; the third finds both taken and goes to
    // 2.
    const char* expected[] = {"/wood.png", "/1/wood.png", "/2/wood.png"};
    for (int i = 0; i < 3; ++i) {
        const Extracted extracted = Extract(engine, i, sources[static_cast<size_t>(i)], out.c_str());
        ASSERT_TRUE(extracted.found);
        EXPECT_TRUE(extracted.created);
        EXPECT_EQ(extracted.fileName, out + expected[i]);
        EXPECT_EQ(ReadBytes(extracted.fileName), ReadBytes(sources[static_cast<size_t>(i)]));
    }
    // The same media file again in this project: the copy made before.
    const Extracted again = Extract(engine, 1, sources[1], out.c_str());
    EXPECT_TRUE(again.found);
    // The three sources share their file name, so the earlier copy must be found by the full
    // stored name, sources[1]. Matching by the last part alone could hand out the copy from folder
    // a.
    EXPECT_FALSE(again.created);
    EXPECT_EQ(again.fileName, out + "/1/wood.png");
}

// Each round puts something in the way inside a fresh target folder, then extracts with a fresh
// engine, so no copy remembered from an earlier round can be reused. The engine must step on to
// the next free numbered folder and leave what was there, and everything outside, untouched.
TEST(KZelMedia, NothingPlantedIsFollowedOrOverwritten)
{
    ScratchFolder folder;
    const std::string source = folder / "wood.png";
    WriteBytes(source, "media");
    std::string scene = SceneWith(true, {source});
    const std::string outside = folder / "outside";
    fs::create_directory(outside);
    const std::string victim = outside + "/victim";

    struct Plant
    {
        const char* name;
        // A plain function pointer, so the lambdas cannot capture; all the paths they may need
        // come in as arguments. They return void, which is what allows ASSERT inside them, though
        // a failure there ends only the lambda.
        void (*plant)(const std::string& F, const std::string& victim, const std::string& outside);
        const char* expected;
    } plants[] = {
        {"a file", [](const std::string& F, const std::string&, const std::string&) { WriteBytes(F + "/wood.png", "mine"); },
         "/1/wood.png"},
        {"a link to a file",
         [](const std::string& F, const std::string& v, const std::string&) {
             ASSERT_EQ(symlink(v.c_str(), (F + "/wood.png").c_str()), 0);
         },
         "/1/wood.png"},
        {"a dangling link",
         [](const std::string& F, const std::string&, const std::string& o) {
             // A check that follows links would report this name as free, and creating the file
             // through it would make outside/new. The name has to count as taken although its
             // target does not exist.
             ASSERT_EQ(symlink((o + "/new").c_str(), (F + "/wood.png").c_str()), 0);
         },
         "/1/wood.png"},
        {"a link as the numbered folder",
         [](const std::string& F, const std::string&, const std::string& o) {
             WriteBytes(F + "/wood.png", "mine");
             // The plain name is taken, so folder 1 comes next, but it leads to outside. Writing
             // through it would create outside/wood.png, so the expected place is folder 2.
             ASSERT_EQ(symlink(o.c_str(), (F + "/1").c_str()), 0);
         },
         "/2/wood.png"},
    };
    int round = 0;
    for (const Plant& p : plants) {
        SCOPED_TRACE(p.name);
        WriteBytes(victim, "keep");
        const std::string F = folder / ("F" + std::to_string(round++));
        fs::create_directory(F);
        p.plant(F, victim, outside);
        KZel engine;
        ASSERT_TRUE(Open(engine, scene));
        // No such file needs to exist: the stored path only supplies the name wood.png.
        const Extracted extracted = Extract(engine, 0, "/elsewhere/wood.png", F.c_str());
        ASSERT_TRUE(extracted.found);
        EXPECT_TRUE(extracted.created);
        EXPECT_EQ(extracted.fileName, F + p.expected);
        EXPECT_EQ(ReadBytes(extracted.fileName), "media");
        EXPECT_EQ(ReadBytes(victim), "keep");
        EXPECT_FALSE(fs::exists(outside + "/new"));
        EXPECT_FALSE(fs::exists(outside + "/wood.png"));
        // symlink_status looks at the entry itself, so this check runs only for the two cases that
        // planted a regular file and is skipped where wood.png is a link.
        if (fs::is_regular_file(fs::symlink_status(F + "/wood.png"))) {
            EXPECT_EQ(ReadBytes(F + "/wood.png"), "mine");
        }
    }
}

TEST(KZelMedia, StoredNamesAreReducedToAPlainName)
{
    ScratchFolder folder;
    const std::string source = folder / "wood.png";
    WriteBytes(source, "media");
    std::string scene = SceneWith(true, {source});
    const std::string F = folder / "F";
    KZel engine;
    ASSERT_TRUE(Open(engine, scene));
    // Each of these has no usable last part: it is empty, as in "dir/", or a dot name, as in
    // "a/..". The refusal must change neither name, and the same engine goes on to extract the
    // valid names below.
    for (const char* refused : {"", ".", "..", "a/..", "dir/", "/"}) {
        const Extracted extracted = Extract(engine, 0, refused, F.c_str(), "rel");
        EXPECT_FALSE(extracted.found) << refused;
        EXPECT_FALSE(extracted.created) << refused;
        EXPECT_EQ(extracted.fileName, refused);
        EXPECT_EQ(extracted.relative, "rel");
    }
    EXPECT_TRUE(!fs::exists(F) || fs::is_empty(F));
    // Only the last part is kept, and a backslash separates parts too, although it is an ordinary
    // character in file names here. So "..\\..\\evil.png" becomes evil.png directly in F.
    for (const char* stored : {"a/../../x", "..\\..\\evil.png", "C:\\textures\\win.png"}) {
        const Extracted extracted = Extract(engine, 0, stored, F.c_str());
        ASSERT_TRUE(extracted.found) << stored;
        EXPECT_EQ(fs::path(extracted.fileName).parent_path(), fs::path(F)) << stored;
    }
    EXPECT_TRUE(fs::exists(F + "/x"));
    EXPECT_TRUE(fs::exists(F + "/evil.png"));
    EXPECT_TRUE(fs::exists(F + "/win.png"));
    // This is where "a/../../x" would end up if it were joined to F and resolved: up from a, then
    // up from F.
    EXPECT_FALSE(fs::exists(folder / "x"));
}

// An empty media file is still media: it extracts as a file of zero bytes. ContentThatIsNoMedia
// checks the opposite, that a record with no value at all is not found, so the two must stay
// distinguishable.
TEST(KZelMedia, EmptyMediaFile)
{
    ScratchFolder folder;
    const std::string source = folder / "empty.txt";
    WriteBytes(source, "");
    for (const bool binary : {true, false}) {
        std::string scene = SceneWith(binary, {source});
        KZel engine;
        ASSERT_TRUE(Open(engine, scene));
        const std::string F = folder / (binary ? "binary" : "ascii");
        const Extracted extracted = Extract(engine, 0, source, F.c_str());
        ASSERT_TRUE(extracted.found) << binary;
        EXPECT_TRUE(extracted.created);
        EXPECT_TRUE(fs::is_regular_file(extracted.fileName));
        EXPECT_EQ(fs::file_size(extracted.fileName), 0u);
    }
}

// Instance 0 holds an integer and instance 1 holds no value. Neither is an error of the scene: the
// extraction reports nothing found, keeps the name and leaves the last error at -1.
TEST(KZelMedia, ContentThatIsNoMedia)
{
    ScratchFolder folder;
    KZel writer;
    ASSERT_TRUE(CreateInMemory(writer, true));
    writer.FieldWriteI("Content", 5);
    writer.FieldWriteBegin("Content");
    writer.FieldWriteEnd();
    std::string scene = CloseToBytes(writer);
    KZel engine;
    ASSERT_TRUE(Open(engine, scene));
    const std::string F = folder / "F";
    for (int instance = 0; instance < 2; ++instance) {
        const Extracted extracted = Extract(engine, instance, "/x/wood.png", F.c_str(), "rel");
        EXPECT_FALSE(extracted.found);
        EXPECT_FALSE(extracted.created);
        EXPECT_EQ(extracted.fileName, "/x/wood.png");
    }
    EXPECT_FALSE(fs::exists(F + "/wood.png")); // the file begun is removed again
    EXPECT_EQ(engine.GetLastErrorID(), -1);
}

TEST(KZelMedia, OnlyRegularFilesAreStored)
{
    ScratchFolder folder;
    const std::string pipe = folder / "pipe";
    // Opening a pipe for reading normally waits for a writer, so an engine that opened it like a
    // regular file would hang this test instead of failing it.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    KZel engine;
    ASSERT_TRUE(CreateInMemory(engine, true));
    for (const std::string& path : {folder.Path(), pipe, folder / "missing", std::string("/dev/null")}) {
        engine.FieldWriteBegin("Content");
        // The same path is given as full and relative name, so the second attempt cannot succeed
        // where the first was refused.
        EXPECT_FALSE(engine.FieldWriteEmbeddedFile(path.c_str(), path.c_str())) << path;
        engine.FieldWriteEnd();
    }
    EXPECT_EQ(engine.GetLastErrorID(), -1); // the writer goes on
    // The relative name is tried when the full one does not open.
    WriteBytes(folder / "found", "bytes");
    engine.FieldWriteBegin("Content");
    EXPECT_TRUE(engine.FieldWriteEmbeddedFile("/nowhere/found", (folder / "found").c_str()));
    engine.FieldWriteEnd();
    std::string scene = CloseToBytes(engine);
    KZel reader;
    ASSERT_TRUE(Open(reader, scene));
    // The four refused files left empty records behind, so the stored one is the fifth, at index
    // 4.
    EXPECT_EQ(reader.FieldGetInstanceCount("Content"), 5);
    ASSERT_TRUE(reader.FieldReadBegin("Content", 4));
    int size = 0;
    const void* bytes = reader.FieldReadR(&size);
    EXPECT_EQ(std::string(static_cast<const char*>(bytes), static_cast<size_t>(size)), "bytes");

    // Outside an open record, nothing is written, as for any value.
    KZel outside;
    ASSERT_TRUE(CreateInMemory(outside, true));
    EXPECT_FALSE(outside.FieldWriteEmbeddedFile((folder / "found").c_str(), ""));
    // Unlike a file that cannot be stored, which leaves the last error at -1, writing with no
    // record open does set an error.
    EXPECT_EQ(outside.GetLastErrorID(), KZel::eInvalidData);
    outside.ProjectClose();
}

TEST(KZelMedia, FallbackToAPrivateTemporaryFolder)
{
    ScratchFolder folder;
    const std::string source = folder / "wood.png";
    WriteBytes(source, "media");
    std::string scene = SceneWith(true, {source});
    const std::string notAFolder = folder / "file";
    WriteBytes(notAFolder, "x");
    // A scene from memory has no folder of its own; a folder that cannot hold files is passed by.
    for (const char* extractFolder : {static_cast<const char*>(nullptr), notAFolder.c_str()}) {
        KZel engine;
        ASSERT_TRUE(Open(engine, scene));
        const Extracted extracted = Extract(engine, 0, source, extractFolder);
        ASSERT_TRUE(extracted.found);
        EXPECT_TRUE(extracted.created);
        const fs::path made = fs::path(extracted.fileName).parent_path();
        // Compares the folders themselves and not their spelling, so a trailing slash or a link in
        // the temporary path does not matter.
        EXPECT_TRUE(fs::equivalent(made.parent_path(), fs::path(kGetTempPath().Buffer())));
        // Only the owner may read, write or enter the folder, mode 0700; the mask leaves special
        // bits out of the comparison.
        EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_EQ(ReadBytes(extracted.fileName), "media");
        // The folder lies outside the scratch folder, so the test has to remove it itself.
        fs::remove_all(made);
    }
}

// Walks through the places a media folder can be, by precedence: a folder already chosen, one the
// caller names, the embedded-file project, then beside the scene. Each block uses a new engine,
// because an engine keeps the folder it has once chosen.
TEST(KZelMedia, MediaFolders)
{
    ScratchFolder folder;
    const std::string source = folder / "wood.png";
    WriteBytes(source, "media");
    const std::string path = folder / "Scene.zel";
    {
        KZel engine;
        ASSERT_TRUE(engine.ProjectCreate(path.c_str(), nullptr, true, false));
        engine.FieldWriteBegin("Content");
        EXPECT_TRUE(engine.FieldWriteEmbeddedFile(source.c_str(), ""));
        engine.FieldWriteEnd();
        ASSERT_TRUE(engine.ProjectClose());
    }
    // Without projects: beside the scene.
    {
        KZel engine;
        engine.Zel7Support(true);
        ASSERT_TRUE(engine.ProjectOpen(path.c_str(), nullptr, false, true));
        const Extracted extracted = Extract(engine, 0, source, nullptr);
        EXPECT_EQ(extracted.fileName, folder / "Scene.zlm/wood.png");
        EXPECT_EQ(extracted.relative, "Scene.zlm/wood.png");
        EXPECT_EQ(std::string(engine.GetEmbeddingExtractionFolder()), folder / "Scene.zlm/");
    }
    // Under the embedded-file project: a folder named by the checksum of the scene's name.
    KZelXRefManager manager;
    const std::string projects = folder / "projects";
    ASSERT_TRUE(manager.AddXRefProject(KZelXRefManager::sEmbeddedFileProject, projects.c_str()));
    {
        KZel engine;
        engine.Zel7Support(true);
        engine.ProjectSetXRefManager(&manager);
        ASSERT_TRUE(engine.ProjectOpen(path.c_str(), nullptr, false, true));
        const Extracted extracted = Extract(engine, 0, source, nullptr);
        EXPECT_EQ(extracted.fileName, projects + "/" + Adler32Hex(path) + "/Scene.zlm/wood.png");
        EXPECT_EQ(ReadBytes(extracted.fileName), "media");
    }
    // A folder the caller chose wins; a folder already chosen stays.
    {
        KZel engine;
        engine.Zel7Support(true);
        engine.ProjectSetXRefManager(&manager);
        ASSERT_TRUE(engine.ProjectOpen(path.c_str(), nullptr, false, true));
        fs::create_directory(folder / "mine");
        // The folder x is never created, so "mine/./x/.." must be resolved as text to mine; asking
        // the file system would fail.
        const KString chosen = engine.GetMediaDirectory(true, (folder / "mine/./x/..").c_str());
        EXPECT_EQ(std::string(chosen.Buffer()), folder / "mine/Scene.zlm/");
        KString again;
        // The manager has an embedded-file project, which would otherwise be used; the answer
        // stays the folder chosen above.
        EXPECT_TRUE(engine.ProjectCreateEmbeddedFolder(manager, again, nullptr));
        EXPECT_EQ(std::string(again.Buffer()), std::string(chosen.Buffer()));
        // A folder set directly is returned as given, without an added slash or a check that it
        // exists.
        engine.SetEmbeddingExtractionFolder("given");
        EXPECT_STREQ(engine.GetEmbeddingExtractionFolder(), "given");
    }
    // Without the first project, the temporary one comes after the folder beside the scene.
    KZelXRefManager temporaryOnly;
    ASSERT_TRUE(temporaryOnly.AddXRefProject(KZelXRefManager::sTemporaryFileProject, projects.c_str()));
    {
        KZel engine;
        engine.Zel7Support(true);
        ASSERT_TRUE(engine.ProjectOpen(path.c_str(), nullptr, false, true));
        KString chosen;
        EXPECT_TRUE(engine.ProjectCreateEmbeddedFolder(temporaryOnly, chosen, nullptr));
        EXPECT_EQ(std::string(chosen.Buffer()), folder / "Scene.zlm/");
    }
}

TEST(KZelMedia, ContainerTemplateFolders)
{
    ScratchFolder folder;
    KZel engine;
    ASSERT_NO_FATAL_FAILURE(OpenEmptyScene(engine, folder / "scene.zel"));
    // Has to come before the calls with true: those choose a folder, after which this would no
    // longer show the state with none chosen.
    EXPECT_EQ(std::string(engine.GetContainerTemplateDirectory("a.b.c", false).Buffer()), ""); // none chosen
    EXPECT_EQ(std::string(engine.GetContainerTemplateDirectory("a.b.c", true).Buffer()),
              folder / "scene.zlm/templates/a/b");
    EXPECT_TRUE(fs::is_directory(folder / "scene.zlm/templates/a/b"));
    // The last part after a dot names the template itself and gets no folder, so "a.b.c" gives a/b
    // and a name without dots gives the templates folder.
    EXPECT_EQ(std::string(engine.GetContainerTemplateDirectory("single", true).Buffer()),
              folder / "scene.zlm/templates");
    // Only dots may separate the parts; a name with a slash or backslash is refused whole, with an
    // empty result, instead of being cut down as stored media names are.
    for (const char* refused : {"a/b.c", "..\\x.c", "x/../../y.z"})
        EXPECT_EQ(std::string(engine.GetContainerTemplateDirectory(refused, true).Buffer()), "") << refused;
    EXPECT_FALSE(fs::exists(folder / "y"));
}

TEST(KZelMedia, PathsAgainstTheScenesFolder)
{
    ScratchFolder folder;
    KZel engine;
    ASSERT_NO_FATAL_FAILURE(OpenEmptyScene(engine, folder / "scene.zel"));
    // The folder tex does not exist, so the ".." is resolved as text, without asking the file
    // system.
    const std::string full = engine.GetFullPath("tex/../wood.png");
    EXPECT_EQ(full, folder / "wood.png");
    EXPECT_EQ(std::string(engine.GetFullFilePath("tex/../wood.png")), full);
    EXPECT_EQ(std::string(engine.GetFullPath("/abs/x.png")), "/abs/x.png");
    EXPECT_EQ(std::string(engine.GetRelativeFilePath((folder / "tex/wood.png").c_str())), "tex/wood.png");
}
