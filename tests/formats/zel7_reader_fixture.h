#ifndef ZEL_TESTS_FORMATS_ZEL7_READER_FIXTURE_H
#define ZEL_TESTS_FORMATS_ZEL7_READER_FIXTURE_H

// Version-7 files read back: files of the writer, and files made record by record with the
// field engine, whose every record the test chooses; read through the importer, as callers
// do, or through a reader of the test's own, step by step.

#include "zel7_writer_fixture.h"

#include "../support/scenecompare.h"

#include "core/kfile.h"
#include "fileio/kzelfileheaderinfo.h"
#include "formats/native/kzelreaderzel7.h"
#include "io/kzelimporter.h"
#include "manager/kzelsdkmanager.h"

#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace zel7readertest {

using namespace zelsdk_2012_0;
using namespace zeltest;
using namespace zel7writertest;

/// Writes the records the test gives into a file of that version: header (with the camera
/// resolution given, when valid), then them.
inline std::string MakeFile(const std::string& path, const std::function<void(KZel&)>& records, bool binary = false,
                            int version = 7200, const KDefaultRenderResolution& resolution = KDefaultRenderResolution())
{
    KZel zel;
    zel.Zel7Support(true);
    KZelFileHeaderInfo info;
    info.mFileVersion = version;
    info.mDefaultRenderResolution = resolution;
    zel.ProjectCreateDirect(path.c_str(), nullptr, binary, false, &info);
    records(zel);
    zel.ProjectClose();
    return path;
}

/// The file of that path with its version changed to another (the engine writes only the
/// versions it knows): the header's and the extended header's.
inline void SetFileVersion(const std::string& path, int version)
{
    std::string bytes = ReadBytes(path);
    const size_t ascii = bytes.find("ZELVersion: ");
    if (ascii != std::string::npos) {
        const size_t end = bytes.find('\n', ascii);
        bytes.replace(ascii, end - ascii, "ZELVersion: " + std::to_string(version));
        const std::string banner = " ZEL " + std::to_string(version / 1000) + "." + std::to_string(version % 1000 / 100) +
                                   "." + std::to_string(version % 100) + " project file";
        const size_t first = bytes.find(" ZEL ");
        bytes.replace(first, bytes.find('\n', first) - first, banner);
    } else {
        const auto put = [&](size_t at) {
            for (int i = 0; i < 4; ++i)
                bytes[at + i] = static_cast<char>((version >> (8 * i)) & 0xFF);
        };
        put(23);
        const size_t field = bytes.find("ZELVersion");
        put(field + 11);
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

/// A "P" record with its four texts and the values the caller writes after them.
inline void WriteP(KZel& zel, const char* name, const char* type, const char* dataType, const char* flags,
                   const std::function<void()>& values = [] {})
{
    zel.FieldWriteBegin("P");
    zel.FieldWriteS(name);
    zel.FieldWriteS(type);
    zel.FieldWriteS(dataType);
    zel.FieldWriteS(flags);
    values();
    zel.FieldWriteEnd();
}

/// "Documents" with the scene alone, its root node under id 0.
inline void WriteSceneDocument(KZel& zel, const char* name = "Scene")
{
    zel.FieldWriteBegin("Documents");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Count", 1);
    zel.FieldWriteBegin("Document");
    zel.FieldWriteLL(1000);
    zel.FieldWriteS(name);
    zel.FieldWriteS("Scene");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteLL("RootNode", 0);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

/// "Definitions" listing the types, without templates.
inline void WriteDefinitions(KZel& zel, std::initializer_list<const char*> types)
{
    zel.FieldWriteBegin("Definitions");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Version", 100);
    for (const char* type : types) {
        zel.FieldWriteBegin("ObjectType");
        zel.FieldWriteS(type);
        zel.FieldWriteBlockBegin();
        zel.FieldWriteI("Count", 1);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

/// An object record's header and block, the content written by the caller.
inline void WriteObject(KZel& zel, const char* type, int64_t id, const char* name, const char* subType,
                        const std::function<void()>& content = [] {}, const char* referenceTo = nullptr,
                        const int64_t* document = nullptr)
{
    zel.FieldWriteBegin(type);
    zel.FieldWriteLL(id);
    zel.FieldWriteS(name);
    zel.FieldWriteS(subType);
    if (referenceTo) {
        zel.FieldWriteS("ReferenceTo");
        zel.FieldWriteS(referenceTo);
    }
    if (document) {
        zel.FieldWriteS("Doc");
        zel.FieldWriteLL(*document);
    }
    zel.FieldWriteBlockBegin();
    content();
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

/// A "C" record of the kind with its values, written by the caller.
inline void WriteLink(KZel& zel, const char* kind, const std::function<void()>& values)
{
    zel.FieldWriteBegin("C");
    zel.FieldWriteS(kind);
    values();
    zel.FieldWriteEnd();
}

/// Import settings filled as an application fills them, an importer, and the writer's fixture.
class Zel7ReaderTest : public Zel7WriterTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Zel7WriterTest::SetUp());
        mManager->FillCommonIOSettings(*mSettings, true);
        mManager->FillCommonIOSettings(*mSettings, false);
        mManager->FillIOSettingsForReadersRegistered(*mSettings);
        mManager->FillIOSettingsForWritersRegistered(*mSettings);
        mImporter = KZelImporter::Create(mManager, "importer");
        ASSERT_NE(mImporter, nullptr);
    }
    void TearDown() override
    {
        if (mImporter)
            mImporter->Destroy();
        Zel7WriterTest::TearDown();
    }

    /// "Import|AdvOptGrp|FileFormat|Zel|" + name.
    void ImportOption(const char* name, bool value)
    {
        mSettings->SetBoolProp((std::string("Import|AdvOptGrp|FileFormat|Zel|") + name).c_str(), value);
    }

    /// The file read by the importer into a new scene; null, with mImportError, when it failed.
    KZelScene* Import(const std::string& path, const char* sceneName = "Read")
    {
        KZelScene* scene = KZelScene::Create(mManager, sceneName);
        mImported = mImporter->Initialize(path.c_str(), -1, mSettings) && mImporter->Import(scene);
        mImportError = mImporter->GetLastErrorID();
        return scene;
    }

    /// The written scene (binary or ASCII) read back, compared with the original.
    std::vector<std::string> RoundTrip(int mode, const SceneCompareOptions& options = SceneCompareOptions(),
                                       const char* version = "ZEL201200")
    {
        const std::string name = std::string("roundtrip") + std::to_string(mode) + ".zel";
        Write(mScene, mode, version, name.c_str());
        EXPECT_TRUE(mWritten);
        KZelScene* read = Import(Path(name.c_str()));
        EXPECT_TRUE(mImported) << mImporter->GetLastErrorString();
        SceneComparer comparer(options);
        return comparer.Compare(*mScene, *read);
    }

    /// A reader of the test's own, on the importer's settings.
    std::unique_ptr<KZelReaderZel7> MakeReader()
    {
        mImporter->SetIOSettings(mSettings);
        return std::unique_ptr<KZelReaderZel7>(new KZelReaderZel7(*mManager, *mImporter, 0));
    }

    static bool Open(KZelReaderZel7& reader, const std::string& path)
    {
        std::vector<char> name(path.begin(), path.end());
        name.push_back('\0');
        return reader.FileOpen(name.data());
    }

    KZelImporter* mImporter = nullptr;
    bool mImported = false;
    int mImportError = -1;
};

} // namespace zel7readertest

#endif
