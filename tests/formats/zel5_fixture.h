#ifndef ZEL_TESTS_FORMATS_ZEL5_FIXTURE_H
#define ZEL_TESTS_FORMATS_ZEL5_FIXTURE_H

// Version-5 files: written by the version-5 writer, or made record by record with the field
// engine, whose every record and version the test chooses; read by a version-5 reader of
// the test's own.

#include "zel6_writer_fixture.h"
#include "zel7_reader_fixture.h"

#include "fileio/kzelfileheaderinfo.h"
#include "formats/native/kzelreaderzel.h"
#include "formats/native/kzelreaderzelimpl.h"
#include "formats/native/kzelwriterzel.h"
#include "io/kzelbuiltinformats.h"
#include "io/kzelimporter.h"
#include "scene/kzelnode.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace zel5test {

using namespace zelsdk_2012_0;
using namespace zeltest;
using zel6writertest::kAscii;
using zel6writertest::kBinary;
using zel7readertest::SetFileVersion;
using zel7writertest::Count;
using zel7writertest::ReadBack;

/// A writable copy of a path for the calls that take char*.
inline std::vector<char> Chars(const std::string& text)
{
    std::vector<char> chars(text.begin(), text.end());
    chars.push_back('\0');
    return chars;
}

/// A file of that version (major, minor and revision as the engine numbers them: 5801 is
/// 5.8.1) holding the records the test writes; summary, when given, fills an extension
/// section after the main one (binary files only). Binary files repeat their version at the
/// end of each section: only ASCII ones take a version other than 5800.
inline std::string Make5(const std::string& path, int version, const std::function<void(KZel&)>& records,
                         bool binary = true, const std::function<void(KZel&)>& summary = nullptr)
{
    KZel zel;
    KZelFileHeaderInfo info;
    info.mFileVersion = 5800;
    zel.ProjectCreateDirect(path.c_str(), nullptr, binary, false, &info);
    records(zel);
    if (summary) {
        zel.ProjectCloseSection();
        if (zel.ProjectCreateExtensionSection(false)) {
            summary(zel);
            zel.ProjectCloseSection();
        }
    }
    zel.ProjectClose();
    if (version != 5800 && !binary)
        SetFileVersion(path, version);
    return path;
}

/// "Definitions" with one "ObjectType" a type.
inline void WriteDefinitions(KZel& zel, std::initializer_list<const char*> types)
{
    zel.FieldWriteBegin("Definitions");
    zel.FieldWriteBlockBegin();
    for (const char* type : types) {
        zel.FieldWriteBegin("ObjectType");
        zel.FieldWriteS(type);
        zel.FieldWriteEnd();
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

/// One object field of the version-6 layout, its block filled by content.
inline void WriteObject(KZel& zel, const char* type, const char* fullName, const char* subType,
                        const std::function<void()>& content = [] {})
{
    zel.FieldWriteBegin(type);
    zel.FieldWriteS(fullName);
    zel.FieldWriteS(subType);
    zel.FieldWriteBlockBegin();
    content();
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

/// A block field without values.
inline void WriteBlock(KZel& zel, const char* name, const std::function<void()>& content)
{
    zel.FieldWriteBegin(name);
    zel.FieldWriteBlockBegin();
    content();
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

class Zel5Test : public zel6writertest::Zel6WriterTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Zel6WriterTest::SetUp());
        // The native option groups, as the registry gives them.
        FillZelImportOptions(*mSettings);
        FillZelExportOptions(*mSettings);
        mImporter = KZelImporter::Create(mManager, "importer");
        ASSERT_NE(mImporter, nullptr);
        mImporter->SetIOSettings(mSettings);
        mRead = KZelScene::Create(mManager, "Read");
        ASSERT_NE(mRead, nullptr);
    }
    void TearDown() override
    {
        if (mImporter)
            mImporter->Destroy();
        Zel6WriterTest::TearDown();
    }

    std::unique_ptr<KZelReaderZel> MakeReader()
    {
        return std::make_unique<KZelReaderZel>(*mManager, *mImporter, 0);
    }

    static bool Open(KZelReaderZel& reader, const std::string& path)
    {
        std::vector<char> chars = Chars(path);
        return reader.FileOpen(chars.data());
    }

    /// Opens the file, asks for its options and reads it into mRead.
    bool Read5(const std::string& path, KZelReaderZel* reader = nullptr)
    {
        std::unique_ptr<KZelReaderZel> own;
        if (!reader) {
            own = MakeReader();
            reader = own.get();
        }
        if (!Open(*reader, path))
            return false;
        reader->GetReadOptions(true);
        const bool read = reader->Read(mRead);
        mReadError = reader->GetLastErrorID();
        return read;
    }

    /// The scene written into a file of its own by the version-5 writer; the file's bytes.
    std::string Write5(KZelScene* scene, int mode = kBinary, const char* name = "five.zel",
                       const char* version = nullptr)
    {
        KZelWriterZel writer(*mManager, *mExporter, 0);
        writer.SetWriteMode(mode);
        if (version)
            writer.SetFileExportVersion(version);
        const std::string path = Path(name);
        std::vector<char> chars = Chars(path);
        EXPECT_TRUE(writer.FileCreate(chars.data()));
        mWritten = writer.Write(scene);
        mErrorId = writer.GetLastErrorID();
        mClosed = writer.FileClose();
        return ReadBytes(path);
    }

    void ImportOption(const char* name, bool value)
    {
        mSettings->SetBoolProp((std::string("Import|AdvOptGrp|FileFormat|Zel|") + name).c_str(), value);
    }
    int ImportInt(const char* name, int fallback = -1)
    {
        return mSettings->GetIntProp((std::string("Import|AdvOptGrp|FileFormat|Zel|") + name).c_str(), fallback);
    }
    bool ImportBool(const char* name, bool fallback)
    {
        return mSettings->GetBoolProp((std::string("Import|AdvOptGrp|FileFormat|Zel|") + name).c_str(), fallback);
    }

    KZelImporter* mImporter = nullptr;
    KZelScene* mRead = nullptr;
    int mReadError = -1;
};

} // namespace zel5test

#endif
