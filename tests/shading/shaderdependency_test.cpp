// Gathering a binding table's shader files with everything they include.

#include "../support/managerfixture.h"
#include "../support/regressions.h"
#include "../support/scratchfolder.h"
#include "../support/shaderincludechecks.h"

#include "core/kdir.h"
#include "object/kzelcollection.h"
#include "shading/kzelbindingtable.h"
#include "shading/kzelprocessorshaderdependency.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::ReadBytes;
using zeltest::ScratchFolder;
using zeltest::WriteBytes;

namespace {

namespace fs = std::filesystem;

// Runs a real processor on files in a scratch folder. A test writes shaders, puts their paths into
// the table, processes it, then compares the table's new paths and the copies under the
// processor's root.
class ShaderDependencyTest : public zeltest::ManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(zeltest::ManagerTest::SetUp());
        mTable = KZelBindingTable::Create(mManager, "table");
        mShaders = KZelProcessorShaderDependency::Create(mManager, "shaders");
        ASSERT_TRUE(mTable && mShaders);
    }
    void TearDown() override
    {
        // Null when a test has destroyed the processor itself or SetUp failed early. It goes
        // before the base tears down, while the manager it was made with is still there.
        if (mShaders)
            mShaders->Destroy();
        zeltest::ManagerTest::TearDown();
    }

    /// Writes the file, its folders made.
    std::string File(const std::string& name, const std::string& content)
    {
        // The name may carry folders, as in "inc/b.h"; they are made below the scratch folder, and
        // folders already there are no error.
        const std::string path = mFolder / name;
        fs::create_directories(fs::path(path).parent_path());
        WriteBytes(path, content);
        return path;
    }

    // Sets the table's list of paths, separated by '|'. A successful run replaces the list with
    // the paths of the copies, so a test that processes the originals again has to call this
    // again.
    void Describe(const std::string& urls) { mTable->DescAbsoluteURL.Set(KString(urls.c_str())); }
    std::string Described() const { return mTable->DescAbsoluteURL.Get().Buffer(); }
    // Empty after ClearProcessedFiles; a successful run on a table leaves the folder of the copies
    // here.
    std::string Root() const { return mShaders->RootProcessPath.Get().Buffer(); }

    static std::vector<std::string> Split(const std::string& urls)
    {
        std::vector<std::string> parts;
        std::istringstream split(urls);
        std::string part;
        // "a|b" gives two parts and an empty string gives none; a '|' at the very end adds no
        // empty part.
        while (std::getline(split, part, '|'))
            parts.push_back(part);
        return parts;
    }

    // Names only, without going into subfolders. A set, because the order in which a directory is
    // read is unspecified.
    static std::set<std::string> Files(const std::string& folder)
    {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Members are destroyed after TearDown has run, so the originals are still there while the
    // processor cleans up.
    ScratchFolder mFolder;
    KZelBindingTable* mTable = nullptr;
    KZelProcessorShaderDependency* mShaders = nullptr;
};

TEST_F(ShaderDependencyTest, IncludedHeaderIsListedAfterItsShader)
{
    const std::string shader = File("a.fx", "#include \"inc/b.h\"\nfloat4 main;\n");
    File("inc/b.h", "float x;\n");
    Describe(shader);
    EXPECT_TRUE(mShaders->ProcessObject(mTable));

    const std::string root = Root();
    const std::string temp = kGetTempPath().Buffer();
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(root.rfind(temp + "zel.shader.temp.", 0), 0u) << root;
    EXPECT_EQ(root.back(), '/');
    // The mask drops the special bits such as set-uid; what remains must be 0700, which gives
    // group and others no access.
    EXPECT_EQ(fs::status(root).permissions() & fs::perms::all, fs::perms::owner_all);
    // Copies lie side by side in the root whatever folder they came from, which is why the
    // directive for "inc/b.h" has to be rewritten to "b.h" in the copy.
    EXPECT_EQ(Described(), root + "a.fx|" + root + "b.h");
    EXPECT_EQ(ReadBytes(root + "a.fx"), "#include \"b.h\"\nfloat4 main;\n");
    EXPECT_EQ(ReadBytes(root + "b.h"), "float x;\n");
    EXPECT_EQ(ReadBytes(shader), "#include \"inc/b.h\"\nfloat4 main;\n") << "the original is read only";
}

TEST_F(ShaderDependencyTest, MutualIncludesAreCopiedOnceAndNameEachOther)
{
    const std::string a = File("a.fx", "#include \"sub/b.fx\"\n");
    // Names a.fx twice while a.fx is itself still being followed: the cycle must end, and both
    // directives must get the name of the one copy.
    File("sub/b.fx", "#include \"../a.fx\"\n#include \"../a.fx\"\n");
    Describe(a);
    EXPECT_TRUE(mShaders->ProcessObject(mTable));
    const std::string root = Root();
    EXPECT_EQ(Files(root), (std::set<std::string>{"a.fx", "b.fx"}));
    EXPECT_EQ(ReadBytes(root + "a.fx"), "#include \"b.fx\"\n");
    EXPECT_EQ(ReadBytes(root + "b.fx"), "#include \"a.fx\"\n#include \"a.fx\"\n");
    EXPECT_EQ(Described(), root + "a.fx|" + root + "b.fx");
}

TEST_F(ShaderDependencyTest, OnlyExactDirectivesAreFollowedAndAllBecomeQuoted)
{
    // Only the lower-case "#include" without a space after '#' counts. A tab may follow it, and
    // comes out as a single space in the copy.
    const std::string shader = File("a.fx", "#include <x.h>\n# include \"y.h\"\n#INCLUDE \"z.h\"\n"
                                            "#include\t<x.h>\n/* #include \"w.h\" */\n");
    // All four headers exist, so y.h and z.h are absent from the copies because their directives
    // were not recognised, not because the files could not be found.
    for (const char* header : {"x.h", "y.h", "z.h", "w.h"})
        File(header, "int i;\n");
    Describe(shader);
    EXPECT_TRUE(mShaders->ProcessObject(mTable));
    const std::string root = Root();
    EXPECT_EQ(Files(root), (std::set<std::string>{"a.fx", "x.h", "w.h"})) << "comments are not understood";
    EXPECT_EQ(ReadBytes(root + "a.fx"), "#include \"x.h\"\n# include \"y.h\"\n#INCLUDE \"z.h\"\n"
                                        "#include \"x.h\"\n/* #include \"w.h\" */\n");
}

TEST_F(ShaderDependencyTest, NamesAlreadyTakenAreNumbered)
{
    const std::string first = File("one/shader.fx", "1");
    const std::string second = File("two/shader.fx", "2");
    const std::string common = File("one/common", "c");
    const std::string other = File("two/common", "d");
    Describe(first + "|" + second + "|" + common + "|" + other);
    EXPECT_TRUE(mShaders->ProcessObject(mTable));
    const std::string root = Root();
    // The number goes between the stem and the extension: the second shader.fx becomes shader1.fx.
    // A name without an extension gets the dot all the same, so the second common becomes
    // "common1.".
    EXPECT_EQ(Described(), root + "shader.fx|" + root + "shader1.fx|" + root + "common|" + root + "common1.");
    EXPECT_EQ(ReadBytes(root + "shader1.fx"), "2");

    // A second table finds the first one's copies and numbers its own past them.
    KZelBindingTable* again = KZelBindingTable::Create(mManager, "again");
    // The same original as before, yet it is copied anew: shader.fx and shader1.fx are taken in
    // the shared root, so this copy becomes shader2.fx.
    again->DescAbsoluteURL.Set(KString(first.c_str()));
    EXPECT_TRUE(mShaders->ProcessObject(again));
    EXPECT_EQ(std::string(again->DescAbsoluteURL.Get().Buffer()), root + "shader2.fx");
}

TEST_F(ShaderDependencyTest, SharedHeaderIsCopiedAndListedOnce)
{
    // common.h is reached twice, from here and through b.h, but must have one copy and one entry.
    const std::string a = File("a.fx", "#include \"common.h\"\n#include \"b.h\"\n");
    File("b.h", "#include \"common.h\"\n");
    File("common.h", "float c;\n");
    Describe(a);
    EXPECT_TRUE(mShaders->ProcessObject(mTable));
    const std::string root = Root();
    const std::vector<std::string> listed = Split(Described());
    // ASSERT, because the lines below index into the list.
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0], root + "a.fx");
    // The table's own file must come first; the order of the two headers is left open by comparing
    // them as a set.
    EXPECT_EQ(std::set<std::string>(listed.begin() + 1, listed.end()),
              (std::set<std::string>{root + "b.h", root + "common.h"}));
}

TEST_F(ShaderDependencyTest, MissingFileFailsTheTableButTheOthersAreCopied)
{
    const std::string a = File("a.fx", "float a;\n");
    // The missing file stands first, so the copy of a.fx shows that the run goes on after a
    // failure.
    const std::string urls = mFolder / "gone.fx" + "|" + a;
    Describe(urls);
    EXPECT_FALSE(mShaders->ProcessObject(mTable));
    // On failure the table keeps the list it had, although one copy was made.
    EXPECT_EQ(Described(), urls);
    EXPECT_EQ(Files(Root()), std::set<std::string>{"a.fx"});

    Describe("");
    // An empty list is a failure, whereas an object that is no binding table, or a null one, is
    // passed over with true.
    EXPECT_FALSE(mShaders->ProcessObject(mTable));
    KZelCollection* notATable = KZelCollection::Create(mManager, "plain");
    EXPECT_TRUE(mShaders->ProcessObject(notATable));
    EXPECT_TRUE(mShaders->ProcessObject(nullptr));
}

TEST_F(ShaderDependencyTest, UnresolvedIncludeLeavesTheFileAsItIs)
{
    // The header that can be found stands on both sides of the one that can't, so the failing
    // directive is met with one include before it and one after.
    const std::string text = "#include \"b.h\"\n#include \"nowhere.h\"\n#include \"b.h\"\n";
    const std::string a = File("a.fx", text);
    File("b.h", "float b;\n");
    Describe(a);
    EXPECT_TRUE(mShaders->ProcessObject(mTable));
    const std::string root = Root();
    // A missing header does not fail the table, but it keeps even the b.h that was found out of
    // the list.
    EXPECT_EQ(Described(), root + "a.fx");
    EXPECT_EQ(ReadBytes(root + "a.fx"), text);
}

TEST_F(ShaderDependencyTest, HostileDirectivesEndWithoutHarm)
{
    // Three broken directives: a name without delimiters, a quote that never closes, and a keyword
    // right at the end of the text.
    const std::string a = File("a.fx", "#include b.h\nfloat a;\n#include \"never closed\n#include");
    File("b.h", "float b;\n");
    // A header that includes the folder it lies in, and one that names the empty name.
    const std::string c = File("c.fx", "#include \"./\"\n");
    const std::string d = File("d.fx", "#include \"\"\n");
    Describe(a + "|" + c + "|" + d);
    EXPECT_FALSE(mShaders->ProcessObject(mTable)) << "a folder is no file";
    const std::string root = Root();
    EXPECT_EQ(Files(root), (std::set<std::string>{"a.fx", "c.fx", "d.fx"}));
    // None of the broken directives is rewritten: the copy matches the original byte for byte.
    EXPECT_EQ(ReadBytes(root + "a.fx"), ReadBytes(a));
}

TEST_F(ShaderDependencyTest, HugeFileIsNeitherScannedNorCut)
{
    std::string text = "#include \"b.h\"\n";
    // Pads with spaces to 5242880 bytes, which is 5 * 1024 * 1024, the size from which a file is
    // copied whole but not searched for includes.
    text.resize(5242880, ' ');
    const std::string a = File("a.fx", text);
    File("b.h", "float b;\n");
    // The directive with its line break is 15 characters long, so the padding brings this file to
    // 5242879 bytes, just under the limit.
    const std::string small = File("small.fx", "#include \"b.h\"\n" + std::string(5242879 - 15, ' '));
    Describe(a + "|" + small);
    EXPECT_TRUE(mShaders->ProcessObject(mTable));
    const std::string root = Root();
    EXPECT_EQ(ReadBytes(root + "a.fx"), text);
    const std::vector<std::string> listed = Split(Described());
    ASSERT_EQ(listed.size(), 3u) << "the file one byte shorter is scanned";
    EXPECT_EQ(listed[0], root + "a.fx");
    EXPECT_EQ(listed[1], root + "small.fx");
    // b.h can come only from small.fx, as a.fx was not searched. Included files follow all of the
    // table's own.
    EXPECT_EQ(listed[2], root + "b.h");
}

TEST_F(ShaderDependencyTest, IncludeChainsDeeperThanCompilersAllowFail)
{
    // h0 includes h1, which includes h2, and so on: h201 lies 201 levels down.
    const int depth = 201;
    // Writes h0.h to h200.h, each including the next; h201.h below ends the chain.
    for (int i = 0; i < depth; ++i)
        File("h" + std::to_string(i) + ".h", "#include \"h" + std::to_string(i + 1) + ".h\"\n");
    File("h" + std::to_string(depth) + ".h", "float end;\n");
    Describe(mFolder / "h0.h");
    EXPECT_FALSE(mShaders->ProcessObject(mTable));
    // h0.h to h200.h make 201 copies. So a file 200 levels below the table's own is still taken,
    // and the one at level 201 fails the table.
    EXPECT_EQ(Files(Root()).size(), 201u);
    EXPECT_EQ(Files(Root()).count("h201.h"), 0u);
}

TEST_F(ShaderDependencyTest, CleanUpRemovesOnlyWhatTheProcessorMade)
{
    const std::string a = File("a.fx", "#include \"b.h\"\n");
    File("b.h", "float b;\n");
    const std::string outside = File("outside/keep.txt", "keep");
    Describe(a);
    EXPECT_TRUE(mShaders->ProcessObject(mTable));
    // Kept now, because the processor can't be asked for its root once it is destroyed.
    const std::string made = Root();
    // Something of another's inside the folder that links out of it is not followed.
    fs::create_directory_symlink(mFolder / "outside", made + "link");
    mShaders->Destroy();
    // Keeps TearDown from destroying the processor a second time.
    mShaders = nullptr;
    // The whole folder goes, the link in it included, while the file the link led to is untouched.
    EXPECT_FALSE(fs::exists(made));
    EXPECT_EQ(ReadBytes(outside), "keep");

    // A folder the caller gives stays, with what else it holds.
    const std::string given = mFolder / "given";
    fs::create_directories(given);
    WriteBytes(given + "/mine.txt", "mine");
    KZelProcessorShaderDependency* shaders = KZelProcessorShaderDependency::Create(mManager, "given");
    // Set before the first table is processed and without a closing slash; the listed paths show
    // that the separator is added.
    shaders->RootProcessPath.Set(KString(given.c_str()));
    // The table still lists copies that went with the first processor, so it needs the original
    // path again.
    Describe(a);
    EXPECT_TRUE(shaders->ProcessObject(mTable));
    EXPECT_EQ(Described(), given + "/a.fx|" + given + "/b.h") << "copies go inside the folder";
    shaders->Destroy();
    // Both copies are gone, but the folder and the file that was there before remain.
    EXPECT_EQ(Files(given), std::set<std::string>{"mine.txt"});

    // Without clean-up the copies stay.
    KZelProcessorShaderDependency* keeping = KZelProcessorShaderDependency::Create(mManager, "keeping");
    // Clean-up is on unless switched off, as the first processor showed.
    keeping->CleanupOnDestroy.Set(false);
    Describe(a);
    EXPECT_TRUE(keeping->ProcessObject(mTable));
    const std::string kept = keeping->RootProcessPath.Get().Buffer();
    keeping->Destroy();
    EXPECT_EQ(Files(kept), (std::set<std::string>{"a.fx", "b.h"}));
    // With clean-up off nothing else removes this folder, so the test does it.
    fs::remove_all(kept);
}

TEST_F(ShaderDependencyTest, ClearingEmptiesTheRootAndTheNextTableMakesAnother)
{
    const std::string a = File("a.fx", "float a;\n");
    Describe(a);
    EXPECT_TRUE(mShaders->ProcessObject(mTable));
    const std::string first = Root();
    // Deletes the copies and their folder while the processor lives on, ready for another table.
    mShaders->ClearProcessedFiles();
    EXPECT_EQ(Root(), "");
    EXPECT_FALSE(fs::exists(first));
    // Needed again: the table lists a copy that has just been deleted.
    Describe(a);
    EXPECT_TRUE(mShaders->ProcessObject(mTable));
    EXPECT_NE(Root(), "");
    EXPECT_TRUE(fs::exists(Root() + "a.fx"));
}

// The inputs of the fuzz target: its seeds and every input that once failed, read as the
// target reads them (a mode byte, the shader up to a zero byte, the header).
TEST_F(ShaderDependencyTest, FuzzInputsKeepThePromises)
{
    std::vector<zeltest::RegressionInput> inputs = zeltest::RegressionInputs("shading", "shaderincludes");
    // The iterator throws if this folder is missing, so lost seeds fail the test instead of going
    // unnoticed.
    const fs::path seeds = fs::path(ZEL_SOURCE_DIR) / ".." / "fuzz" / "corpus" / "shaderincludes";
    for (const fs::directory_entry& entry : fs::directory_iterator(seeds))
        inputs.push_back({entry.path().filename().string(), ReadBytes(entry.path().string())});
    // Without this, an empty list would let the loop pass with nothing checked.
    ASSERT_FALSE(inputs.empty());
    for (const zeltest::RegressionInput& input : inputs) {
        const std::string& bytes = input.mBytes;
        // An empty input counts as mode 0 with an empty shader and header. The cast keeps bytes
        // from 0x80 up positive where char is signed.
        const uint8_t mode = bytes.empty() ? 0 : static_cast<uint8_t>(bytes[0]);
        const std::string rest = bytes.empty() ? std::string() : bytes.substr(1);
        // The bytes 1, 'a', 'b', 0, 'c' give mode 1, shader "ab" and header "c". With no zero
        // byte, end is npos and the shader takes all the rest.
        const size_t end = rest.find('\0');
        const std::string shader = rest.substr(0, end);
        // The npos case must be handled apart: npos + 1 wraps to 0, and substr(0) would return the
        // whole shader as the header.
        const std::string header = end == std::string::npos ? std::string() : rest.substr(end + 1);
        // The check answers with a text, empty when all went well, so a failure prints what broke
        // next to the input's name. All inputs share one manager and one scratch folder.
        EXPECT_EQ(zeltest::CheckShaderIncludes(*mManager, mFolder.Path(), mode, shader, header), "") << input.mName;
    }
}

} // namespace
