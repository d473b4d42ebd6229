#ifndef ZEL_TESTS_SUPPORT_ZELREADCHECK_H
#define ZEL_TESTS_SUPPORT_ZELREADCHECK_H

// The frame the native readers' checks share: arbitrary bytes read the way the importer drives
// a reader (open from a stream, options, read into a scene, close), then what the read made is
// destroyed and the scratch folder emptied. Whatever the bytes, an open and a read either succeed
// or say why, the caller's stream stays open and embedded files go nowhere but the extraction
// folder. Each format's check adds its own promises through the hooks.

#include "leftbehind.h"
#include "scratchfolder.h"

#include "core/kfile.h"
#include "io/kzelimporter.h"
#include "io/kzeliosettings.h"
#include "io/kzelreader.h"
#include "manager/kzelsdkmanager.h"
#include "scene/kzelscene.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace zeltest {

class ZelReadCheck
{
public:
    explicit ZelReadCheck(zelsdk_2012_0::KZelSdkManager& manager)
        : mManager(manager), mSettings(zelsdk_2012_0::KZelIOSettings::Create(&manager, "IOSRoot")),
          mImporter(zelsdk_2012_0::KZelImporter::Create(&manager, "check")),
          mScene(zelsdk_2012_0::KZelScene::Create(&manager, "Scene"))
    {
        if (mSettings) {
            manager.FillCommonIOSettings(*mSettings, true);
            manager.FillIOSettingsForReadersRegistered(*mSettings);
        }
        if (mImporter)
            mImporter->SetIOSettings(mSettings);
        if (mScene)
            mScene->Clear();
    }
    virtual ~ZelReadCheck()
    {
        if (mScene)
            mScene->Destroy();
        if (mImporter)
            mImporter->Destroy();
        if (mSettings)
            mSettings->Destroy();
    }
    ZelReadCheck(const ZelReadCheck&) = delete;
    ZelReadCheck& operator=(const ZelReadCheck&) = delete;

    /// Sets an import option under "Import|AdvOptGrp|FileFormat|Zel|" for the reads that follow.
    void SetNativeOption(const char* name, bool value)
    {
        if (mSettings)
            mSettings->SetBoolProp((std::string("Import|AdvOptGrp|FileFormat|Zel|") + name).c_str(), value);
    }

protected:
    /// After the reader is made, before it opens the file.
    virtual void BeforeOpen() {}
    /// After the read into the scene, the file still open; empty when the format's promises held.
    virtual std::string AfterRead(zelsdk_2012_0::KZelReader&) { return ""; }
    /// After the close, when every shared promise held; the bytes read and the bytes given.
    virtual std::string AfterClose(const std::string&, const std::string&) { return ""; }

    /// Whether the checks open the bytes by name: those whose size has bit 1 set, so that
    /// both roads meet the same bytes.
    static bool OpensByName(const std::string& bytes) { return (bytes.size() & 2) != 0; }

    /// Empty when every promise held, else the first one broken. Opened by name, the bytes
    /// are the file "scene.zel" of a folder of their own (InputFolder, where a check may put
    /// files the scene names) and the open-time parses are asked for (global settings,
    /// statistics); else they are read from a stream.
    template <typename Reader>
    std::string RunWith(const std::string& bytes, bool byName)
    {
        if (!mSettings || !mImporter || !mScene)
            return "the check has its settings, importer and scene";
        const ObjectsAtStart objectsAtStart(mManager);
        mSceneGiven = false;
        std::string broken;
        {
            // The stream outlives the reader that reads it.
            std::string copy = bytes;
            zelsdk_2012_0::KMemoryFile stream;
            Reader reader(mManager, *mImporter, 0);
            BeforeOpen();
            if (byName)
                broken = ReadByName(reader, bytes);
            else if (stream.Open(copy.empty() ? nullptr : &copy[0], copy.size(), copy.empty()))
                broken = ReadFromStream(reader, stream, copy, bytes);
        }
        const std::string left = LeftBehind(objectsAtStart);
        if (broken.empty())
            broken = left;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(mFolder.Path(), ignored))
            std::filesystem::remove_all(entry.path(), ignored);
        return broken;
    }

    /// Where the input file is written for an open by name.
    const std::string& InputFolder() const { return mInputFolder.Path(); }

    zelsdk_2012_0::KZelSdkManager& mManager;
    zelsdk_2012_0::KZelIOSettings* mSettings;
    zelsdk_2012_0::KZelImporter* mImporter;
    zelsdk_2012_0::KZelScene* mScene;

private:
    /// Reads the copy of the bytes through the open stream.
    template <typename Reader>
    std::string ReadFromStream(Reader& reader, zelsdk_2012_0::KMemoryFile& stream, const std::string& copy,
                               const std::string& bytes)
    {
        if (!reader.FileOpen(&stream))
            return reader.GetLastErrorID() < 0 ? "a file that does not open says why" : "";
        std::string broken = ReadOpened(reader);
        if (broken.empty() && !stream.IsOpened())
            broken = "the caller's stream stays open";
        return broken.empty() ? AfterClose(copy, bytes) : broken;
    }

    template <typename Reader>
    std::string ReadByName(Reader& reader, const std::string& bytes)
    {
        using zelsdk_2012_0::KZelReader;
        std::string path = mInputFolder / "scene.zel";
        WriteBytes(path, bytes);
        const auto flags = static_cast<KZelReader::EFileOpenSpecialFlags>(KZelReader::eParseForGlobalSettings |
                                                                          KZelReader::eParseForStatistics);
        // Through the base: not every reader names the overload that takes the flags.
        if (!static_cast<KZelReader&>(reader).FileOpen(&path[0], flags))
            return reader.GetLastErrorID() < 0 ? "a file that does not open says why" : "";
        const std::string broken = ReadOpened(reader);
        return broken.empty() ? AfterClose(ReadBytes(path), bytes) : broken;
    }

    /// Reads the open file into the scene, checks and closes it.
    std::string ReadOpened(zelsdk_2012_0::KZelReader& reader)
    {
        const std::string media = mFolder / "media";
        reader.SetEmbeddingExtractionFolder((media + "/").c_str());
        reader.GetReadOptions(true);
        std::string broken;
        mSceneGiven = true;
        if (!reader.Read(mScene) && reader.GetLastErrorID() < 0)
            broken = "a read that fails says why";
        const std::string own = AfterRead(reader);
        if (broken.empty())
            broken = own;
        reader.FileClose();
        return broken.empty() ? OnlyInMedia(media) : broken;
    }

    /// Empties the scene and destroys what the read made outside it (documents, information,
    /// thumbnails, and the members of documents the scene held, which the emptying lets go);
    /// empty when the manager is back to what it held before the read. A scene no reader was
    /// given is as the last emptying left it: emptying it again would only reset its cameras
    /// (and an object added to it anyway is still counted).
    std::string LeftBehind(const ObjectsAtStart& objectsAtStart)
    {
        if (mSceneGiven)
            mScene->Clear();
        objectsAtStart.DestroyOthers([this](const zelsdk_2012_0::KZelObject* object) {
            return object == mScene || object->GetRootDocument() == mScene;
        });
        return objectsAtStart.Left();
    }

    /// Nothing but the media folder in the scratch folder.
    std::string OnlyInMedia(const std::string& media) const
    {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(mFolder.Path(), ignored)) {
            if (entry.path() != std::filesystem::path(media))
                return "embedded files stay in the media folder: " + entry.path().string();
        }
        return "";
    }

    ScratchFolder mFolder;
    ScratchFolder mInputFolder;
    bool mSceneGiven = false; // a reader was handed the scene in this run
};

} // namespace zeltest

#endif
