#ifndef ZEL_TESTS_FORMATS_ZEL6_READER_FIXTURE_H
#define ZEL_TESTS_FORMATS_ZEL6_READER_FIXTURE_H

// Version-6 files read back: files of the version-6 writer, and files made record by record
// with the field engine, each in ASCII and binary; read through the importer, as callers do,
// or through a reader of the test's own, step by step.

#include "zel6_writer_fixture.h"

#include "../support/scenecompare.h"

#include "fileio/kzelfileheaderinfo.h"
#include "formats/native/kzelreaderzel6.h"
#include "io/kzelimporter.h"
#include "manager/kzelsdkmanager.h"
#include "scene/kzelglobalsettings.h"

#include <functional>
#include <memory>
#include <string>

namespace zel6readertest {

using namespace zelsdk_2012_0;
using namespace zeltest;
using namespace zel6writertest;

/// Writes a version-6 file of the records the test gives: header, then them.
inline std::string MakeFile6(const std::string& path, const std::function<void(KZel&)>& records, bool binary)
{
    KZel zel;
    KZelFileHeaderInfo info;
    info.mFileVersion = 6100;
    zel.ProjectCreateDirect(path.c_str(), nullptr, binary, false, &info);
    records(zel);
    zel.ProjectClose();
    return path;
}

/// A "Property" record with its texts and the values the caller writes after them; without a
/// data-type name for "Properties60".
inline void WriteProperty(KZel& zel, const char* name, const char* type, const char* dataType, const char* flags,
                          const std::function<void()>& values = [] {})
{
    zel.FieldWriteBegin("Property");
    zel.FieldWriteS(name);
    zel.FieldWriteS(type);
    if (dataType)
        zel.FieldWriteS(dataType);
    zel.FieldWriteS(flags);
    values();
    zel.FieldWriteEnd();
}

/// A property block of that form around the caller's records.
inline void WriteBlock(KZel& zel, const char* form, const std::function<void()>& records)
{
    zel.FieldWriteBegin(form);
    zel.FieldWriteBlockBegin();
    records();
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

/// "Definitions" listing the types, each with the count given (1 by default) and no template.
inline void WriteDefinitions6(KZel& zel, std::initializer_list<const char*> types)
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

/// An object header ("Model::Arm", sub-type, optional reference) and block with the caller's
/// content.
inline void WriteObject6(KZel& zel, const char* type, const char* fullName, const char* subType,
                         const std::function<void()>& content = [] {}, const char* referenceTo = nullptr)
{
    zel.FieldWriteBegin(type);
    zel.FieldWriteS(fullName);
    zel.FieldWriteS(subType);
    if (referenceTo) {
        zel.FieldWriteS("ReferenceTo");
        zel.FieldWriteS(referenceTo);
    }
    zel.FieldWriteBlockBegin();
    content();
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

/// "Objects" around the caller's records.
inline void WriteObjects6(KZel& zel, const std::function<void()>& records)
{
    zel.FieldWriteBegin("Objects");
    zel.FieldWriteBlockBegin();
    records();
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

/// Import settings filled as an application fills them, an importer, and the writer's fixture.
class Zel6ReaderTest : public Zel6WriterTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Zel6WriterTest::SetUp());
        mManager->FillCommonIOSettings(*mSettings, true);
        mManager->FillCommonIOSettings(*mSettings, false);
        mManager->FillIOSettingsForReadersRegistered(*mSettings);
        mManager->FillIOSettingsForWritersRegistered(*mSettings);
        mImporter = KZelImporter::Create(mManager, "importer");
        ASSERT_NE(mImporter, nullptr);
        mImporter->SetIOSettings(mSettings);
        // A file stores the frame rate a mode stands for, which reads back as that mode: the
        // scenes written start with a concrete one.
        if (mScene)
            mScene->GetGlobalSettings().SetTimeMode(KTime::eTimeMode30);
    }
    void TearDown() override
    {
        if (mImporter)
            mImporter->Destroy();
        Zel6WriterTest::TearDown();
    }

    /// "Import|AdvOptGrp|FileFormat|Zel|" + name.
    void ImportOption(const char* name, bool value)
    {
        mSettings->SetBoolProp((std::string("Import|AdvOptGrp|FileFormat|Zel|") + name).c_str(), value);
    }
    int IntOption(const char* name)
    {
        return mSettings->GetIntProp((std::string("Import|AdvOptGrp|FileFormat|Zel|") + name).c_str(), -1);
    }
    bool BoolOption(const char* name)
    {
        return mSettings->GetBoolProp((std::string("Import|AdvOptGrp|FileFormat|Zel|") + name).c_str(), false);
    }
    std::string StringOption(const char* name)
    {
        return mSettings->GetStringProp((std::string("Import|AdvOptGrp|FileFormat|Zel|") + name).c_str(), "?").Buffer();
    }

    /// The file read by the importer into a new scene; mImported and mImportError say how.
    KZelScene* Import(const std::string& path, const char* sceneName = "Read")
    {
        KZelScene* scene = KZelScene::Create(mManager, sceneName);
        mImported = mImporter->Initialize(path.c_str(), -1, mSettings) && mImporter->Import(scene);
        mImportError = mImporter->GetLastErrorID();
        return scene;
    }

    /// A reader of the test's own, on the importer's settings.
    std::unique_ptr<KZelReaderZel6> MakeReader()
    {
        mImporter->SetIOSettings(mSettings);
        return std::unique_ptr<KZelReaderZel6>(new KZelReaderZel6(*mManager, *mImporter, 0));
    }

    static bool Open(KZelReaderZel6& reader, const std::string& path)
    {
        std::vector<char> name(path.begin(), path.end());
        name.push_back('\0');
        return reader.FileOpen(name.data());
    }

    /// The file opened and read by a reader of the test's own into a new scene (or the
    /// document given); null when it did not open.
    KZelDocument* ReadWith(KZelReaderZel6& reader, const std::string& path, KZelDocument* document = nullptr)
    {
        if (!Open(reader, path))
            return nullptr;
        reader.GetReadOptions(true);
        KZelDocument* target = document ? document : KZelScene::Create(mManager, "Read");
        mRead = reader.Read(target);
        return target;
    }

    KZelImporter* mImporter = nullptr;
    bool mImported = false;
    bool mRead = false;
    int mImportError = -1;
};

/// The object of that class and name among the document's members; null when none.
inline KZelObject* Member(KZelDocument& document, const kZelClassId& classId, const char* name)
{
    for (int i = 0; i < document.GetSrcObjectCount(classId); ++i) {
        KZelObject* object = document.GetSrcObject(classId, i);
        if (object && std::string(object->GetName()) == name)
            return object;
    }
    return nullptr;
}

} // namespace zel6readertest

#endif
