#ifndef ZEL_TESTS_FORMATS_ZEL7_WRITER_FIXTURE_H
#define ZEL_TESTS_FORMATS_ZEL7_WRITER_FIXTURE_H

// Scenes written by the version-7 writer and read back: as ASCII text, whose order and
// comments show, and through the field engine, whose records show values and types.

#include "../support/managerfixture.h"
#include "../support/scratchfolder.h"

#include "fileio/kzel.h"
#include "formats/native/kzelwriterzel7.h"
#include "io/kzelexporter.h"
#include "io/kzeliosettings.h"
#include "manager/kzelobjectclass.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <functional>
#include <string>
#include <vector>

// Everything here lives in a namespace of its own: the formats suite gathers the tests of
// several formats in one program.
namespace zel7writertest {

using namespace zelsdk_2012_0;
using namespace zeltest;

/// A class of the caller's own, which no record family knows: written generically.
class CustomThing : public KZelObjectClass<CustomThing, KZelObject>
{
protected:
    friend class KZelObjectClass<CustomThing, KZelObject>;
    CustomThing(KZelSdkManager& manager, const char* name) : KZelObjectClass<CustomThing, KZelObject>(manager, name) {}
};

/// A custom class with two properties of its own: "Kept", an int of default 1, and "Unsaved",
/// which carries the flag that keeps a property out of files.
class TemplatedThing : public KZelObjectClass<TemplatedThing, CustomThing>
{
public:
    KZelTypedProperty<int> Kept;
    KZelTypedProperty<int> Unsaved;

protected:
    friend class KZelObjectClass<TemplatedThing, CustomThing>;
    TemplatedThing(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<TemplatedThing, CustomThing>(manager, name)
    {
    }
    bool ConstructProperties(bool forceSet) override
    {
        Kept.InitWithDefault(this, "Kept", DTInteger, 1, forceSet);
        Unsaved.InitWithDefault(this, "Unsaved", DTInteger, 2, forceSet, ZelPropertyFlags::eZelNotSavable);
        return true;
    }
};

/// Write modes of the writer.
constexpr int kAscii = 0;
constexpr int kBinary = 1;
constexpr int kEncrypted = 2;

/// A manager, export settings and a scratch folder; Write saves a document with a writer of
/// its own and answers the file's bytes.
class Zel7WriterTest : public ManagerTest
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
    template <typename T>
    T* Make(const char* name, KZelObject* container = nullptr)
    {
        return static_cast<T*>(mManager->CreateNewObjectFromClassId(T::ClassId, name, container ? container : mScene));
    }

    std::string Path(const char* name) const { return mFolder / name; }

    /// The whole file written by a new writer: FileCreate, Write, FileClose.
    std::string Write(KZelDocument* document, int mode = kAscii, const char* version = "ZEL201200",
                      const char* name = "scene.zel")
    {
        KZelWriterZel7 writer(*mManager, *mExporter, mode, 0);
        writer.SetFileExportVersion(version);
        const std::string path = Path(name);
        std::vector<char> buffer(path.begin(), path.end());
        buffer.push_back('\0');
        EXPECT_TRUE(writer.FileCreate(buffer.data()));
        mWritten = writer.Write(document);
        mErrorId = writer.GetLastErrorID();
        writer.FileClose();
        return ReadBytes(path);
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
    int mErrorId = -1;
};

/// The lines of a text, without their line feeds.
inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

/// The position of the first line that starts (after its indentation) with the prefix, from
/// the given line on; -1 when none does.
inline int FindLine(const std::vector<std::string>& lines, const std::string& prefix, int from = 0)
{
    for (int i = from; i < static_cast<int>(lines.size()); ++i) {
        const size_t first = lines[i].find_first_not_of(' ');
        if (first != std::string::npos && lines[i].compare(first, prefix.size(), prefix) == 0)
            return i;
    }
    return -1;
}

/// How many times the text holds the part.
inline int Count(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

/// A file opened from its bytes with the field engine, for the test to walk.
class ReadBack
{
public:
    explicit ReadBack(const std::string& bytes) : mBytes(bytes)
    {
        mZel.Zel7Support(true);
        mOpened = mZel.ProjectOpen(mBytes.empty() ? nullptr : &mBytes[0], static_cast<uint32_t>(mBytes.size()),
                                   nullptr, false, true);
    }
    ~ReadBack() { mZel.ProjectClose(); }
    ReadBack(const ReadBack&) = delete;
    ReadBack& operator=(const ReadBack&) = delete;

    bool Opened() const { return mOpened; }
    KZel& Zel() { return mZel; }

    /// Enters the blocks of the named records, each the first of its name (or "name#k" for
    /// the k-th), from the top level; false when one is missing.
    bool Enter(const std::vector<std::string>& path)
    {
        for (const std::string& step : path) {
            const size_t hash = step.find('#');
            const std::string name = step.substr(0, hash);
            const int instance = hash == std::string::npos ? 0 : std::stoi(step.substr(hash + 1));
            if (!mZel.FieldReadBegin(name.c_str(), instance) || !mZel.FieldReadBlockBegin())
                return false;
            ++mDepth;
        }
        return true;
    }
    /// Back to the top level.
    void Leave()
    {
        for (; mDepth > 0; --mDepth) {
            mZel.FieldReadBlockEnd();
            mZel.FieldReadEnd();
        }
    }

private:
    std::string mBytes;
    KZel mZel;
    bool mOpened = false;
    int mDepth = 0;
};

} // namespace zel7writertest

#endif
