#ifndef ZEL_TESTS_FORMATS_ZEL6_WRITER_FIXTURE_H
#define ZEL_TESTS_FORMATS_ZEL6_WRITER_FIXTURE_H

// Scenes written by the version-6 writer and read back: as ASCII text, whose order and
// comments show, and through the field engine, whose records show values and types.

#include "zel7_writer_fixture.h"

#include "formats/native/kzelwriterzel6.h"
#include "io/kzeliopluginregistry.h"
#include "manager/kzelsdkmanager.h"

#include <string>
#include <vector>

namespace zel6writertest {

using namespace zelsdk_2012_0;
using namespace zeltest;
using zel7writertest::Count;
using zel7writertest::CustomThing;
using zel7writertest::FindLine;
using zel7writertest::Lines;
using zel7writertest::ReadBack;
using zel7writertest::TemplatedThing;

/// Write modes of the writer.
constexpr int kAscii = 0;
constexpr int kBinary = 1;
constexpr int kEncrypted = 2;

/// A manager, export settings and a scratch folder; Write saves a document with a writer of
/// its own and answers the file's bytes.
class Zel6WriterTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ManagerTest::SetUp());
        mSettings = KZelIOSettings::Create(mManager, "IOSRoot");
        mExporter = KZelExporter::Create(mManager, "exporter");
        ASSERT_NE(mSettings, nullptr);
        ASSERT_NE(mExporter, nullptr);
        mExporter->SetIOSettings(mSettings);
        mScene = KZelScene::Create(mManager, "Scene");
        ASSERT_NE(mScene, nullptr);
    }
    void TearDown() override
    {
        if (mExporter)
            mExporter->Destroy();
        if (mSettings)
            mSettings->Destroy();
        ManagerTest::TearDown();
    }

    /// CustomThing as "CustomType", TemplatedThing as "TemplatedType".
    void RegisterCustomClasses()
    {
        CustomThing::ClassId = mManager->Internal_RegisterZelClass("CustomThing", KZelObject::ClassId,
                                                                   &CustomThing::SdkManagerCreate, "CustomType", "");
        TemplatedThing::ClassId = mManager->Internal_RegisterZelClass(
            "TemplatedThing", CustomThing::ClassId, &TemplatedThing::SdkManagerCreate, "TemplatedType", "");
        ASSERT_TRUE(CustomThing::ClassId.IsValid());
        ASSERT_TRUE(TemplatedThing::ClassId.IsValid());
    }

    std::string Path(const char* name) const { return mFolder / name; }

    /// The whole file written by a new writer: FileCreate, Write, FileClose.
    std::string Write(KZelDocument* document, int mode = kAscii, const char* version = "ZEL201000",
                      const char* name = "scene.zel")
    {
        KZelWriterZel6 writer(*mManager, *mExporter, 0);
        writer.SetWriteMode(mode);
        writer.SetFileExportVersion(version);
        const std::string path = Path(name);
        std::vector<char> buffer(path.begin(), path.end());
        buffer.push_back('\0');
        EXPECT_TRUE(writer.FileCreate(buffer.data()));
        mWritten = writer.Write(document);
        mErrorId = writer.GetLastErrorID();
        mClosed = writer.FileClose();
        return ReadBytes(path);
    }

    /// The registry's id of the version-6 writer's sub-format: 0 binary, 1 ASCII, 2 encrypted.
    int WriterId(int subFormat) const
    {
        const char* const descriptions[] = {"ZEL 6.0 binary (*.zel)", "ZEL 6.0 ascii (*.zel)",
                                            "ZEL 6.0 encrypted (*.zel)"};
        return mManager->GetIOPluginRegistry()->FindWriterIDByDescription(descriptions[subFormat]);
    }

    /// The option under "Export|AdvOptGrp|Zel|".
    void Option(const char* name, bool value)
    {
        mSettings->SetBoolProp((std::string("Export|AdvOptGrp|Zel|") + name).c_str(), value);
    }

    KZelNode* AddNode(const char* name, KZelNode* parent = nullptr)
    {
        KZelNode* node = KZelNode::Create(mScene, name);
        (parent ? parent : mScene->GetRootNode())->AddChild(node);
        return node;
    }

    ScratchFolder mFolder;
    KZelIOSettings* mSettings = nullptr;
    KZelExporter* mExporter = nullptr;
    KZelScene* mScene = nullptr;
    bool mWritten = false;
    bool mClosed = false;
    int mErrorId = -1;
};

/// The lines of the block of the first record whose line starts (after its indentation) with
/// the prefix, without their common indentation; empty when there is none.
inline std::vector<std::string> Block(const std::string& text, const std::string& prefix, int from = 0)
{
    const std::vector<std::string> lines = Lines(text);
    const int at = FindLine(lines, prefix, from);
    std::vector<std::string> block;
    if (at < 0)
        return block;
    const size_t indent = lines[at].find_first_not_of(' ') + 4;
    for (int i = at + 1; i < static_cast<int>(lines.size()); ++i) {
        const std::string& line = lines[i];
        const size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos && first < indent)
            break;
        block.push_back(line.size() >= indent ? line.substr(indent) : std::string());
    }
    return block;
}

/// The lines of a block that start a record of their own (not nested further).
inline std::vector<std::string> TopLines(const std::vector<std::string>& block)
{
    std::vector<std::string> top;
    for (const std::string& line : block) {
        if (!line.empty() && line[0] != ' ' && line[0] != '}' && line[0] != ';')
            top.push_back(line);
    }
    return top;
}

} // namespace zel6writertest

#endif
