// Projects of one ASCII file that open it one after another take its text once, and never a
// text the file no longer holds.

#include "fileio/kzeltextshare.h"

#include "fileio/kchainedfile.h"
#include "fileio/kzel.h"
#include "fileio/kzelfieldlist.h"
#include "platform/files.h"
#include "support/scratchfolder.h"
#include "zelfixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

using namespace zelsdk_2012_0;
using namespace zeltest;

namespace {

// An ASCII file whose value lies in a nested block, so that reading it walks nested lines.
std::string AsciiFile(int value)
{
    KZel engine;
    EXPECT_TRUE(CreateInMemory(engine, false));
    engine.FieldWriteBegin("Outer");
    engine.FieldWriteBlockBegin();
    engine.FieldWriteI("Value", value);
    engine.FieldWriteBlockEnd();
    engine.FieldWriteEnd();
    return CloseToBytes(engine);
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The nested value of the file, read by a project of its own; -1 when it cannot be read.
int ReadValue(const std::string& path)
{
    KZel engine;
    engine.Zel7Support(true);
    if (!engine.ProjectOpenDirect(path.c_str(), nullptr, false, true) || !engine.FieldReadBegin("Outer") ||
        !engine.FieldReadBlockBegin())
        return -1;
    const int value = engine.FieldReadI("Value", -1);
    engine.FieldReadBlockEnd();
    engine.FieldReadEnd();
    engine.ProjectClose();
    return value;
}

struct TextOf
{
    explicit TextOf(const std::string& path) { file.Open(path.c_str(), "r", 0); }
    // The text a project opening the file now would read: loaded already when it was shared.
    std::unique_ptr<KZelAsciiText> Take(const std::string& path)
    {
        return std::unique_ptr<KZelAsciiText>(KZelTextShare::Take(path.c_str(), &file));
    }
    KChainedFile file;
};

} // namespace

TEST(KZelTextShare, TheNextProjectOfAnUnchangedFileTakesTheText)
{
    ScratchFolder folder;
    const std::string path = folder / "scene.zel";
    const std::string bytes = AsciiFile(1111);
    WriteFile(path, bytes);

    EXPECT_EQ(ReadValue(path), 1111);
    EXPECT_EQ(TextOf(path).Take(path)->Size(), 0u) << "kept without a share";

    KZelTextShare share;
    EXPECT_EQ(ReadValue(path), 1111);
    TextOf taker(path);
    const std::unique_ptr<KZelAsciiText> text = taker.Take(path);
    EXPECT_EQ(text->Size(), bytes.size());
    ASSERT_TRUE(text->Load());
    EXPECT_EQ(std::string(text->Bytes(), text->Size()), bytes);
    EXPECT_EQ(TextOf(path).Take(path)->Size(), 0u) << "taken twice";

    // A project on another name finds nothing.
    EXPECT_EQ(ReadValue(path), 1111);
    const std::string other = folder / "other.zel";
    WriteFile(other, bytes);
    EXPECT_EQ(TextOf(other).Take(other)->Size(), 0u);
}

TEST(KZelTextShare, AProjectOfAMemoryBlockLeavesNoText)
{
    ScratchFolder folder;
    const std::string path = folder / "scene.zel";
    std::string bytes = AsciiFile(1111);
    WriteFile(path, bytes);
    KZelTextShare share;
    KZel engine;
    engine.Zel7Support(true);
    ASSERT_TRUE(engine.ProjectOpen(&bytes[0], static_cast<uint32_t>(bytes.size()), nullptr, false, true));
    EXPECT_EQ(engine.FieldGetInstanceCount("Outer"), 1);
    engine.ProjectClose();
    EXPECT_EQ(TextOf(path).Take(path)->Size(), 0u);
}

TEST(KZelTextShare, AChangedFileIsReadAgain)
{
    struct Case
    {
        const char* name;
        int next;
        bool replaced; // by a new file renamed over it, else rewritten in place
        bool sameTimes;
    };
    const Case cases[] = {
        {"rewritten in place, same length", 2222, false, false},
        {"rewritten in place, longer", 222222, false, false},
        {"replaced, same length and times", 2222, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const std::string path = folder / "scene.zel";
        WriteFile(path, AsciiFile(1111));
        constexpr int64_t kTime = 1300000000;
        ASSERT_TRUE(platform::SetFileTimes(path.c_str(), kTime));

        KZelTextShare share;
        EXPECT_EQ(ReadValue(path), 1111);
        if (c.replaced) {
            const std::string next = folder / "next.zel";
            WriteFile(next, AsciiFile(c.next));
            ASSERT_TRUE(platform::RenamePath(next.c_str(), path.c_str()));
        } else {
            WriteFile(path, AsciiFile(c.next));
        }
        // Only the file itself tells the replaced one apart; a rewrite has a time of its own.
        ASSERT_TRUE(platform::SetFileTimes(path.c_str(), c.sameTimes ? kTime : kTime + 10));
        EXPECT_EQ(ReadValue(path), c.next);
    }
}
